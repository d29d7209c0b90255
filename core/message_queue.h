#ifndef MESSAGE_QUEUE_H
#define MESSAGE_QUEUE_H

#include "core/object_id.h"
#include "core/os/mutex.h"
#include "core/string_name.h"
#include "core/variant.h"

#include <atomic>

class Object;

// The process-wide queue of deferred work for objects: method calls,
// property sets and notifications that run at the next flush. Messages name
// their target by id, so a target freed meanwhile is skipped. One fixed-size
// buffer, filled front to back and emptied only by a complete flush; what is
// pushed while a flush runs (by a delivered message or by another thread) is
// delivered by that same flush.
//
// Any thread may push. A flush holds the lock only while it reads a message
// header, never while it delivers, and only one flush runs at a time.
class MessageQueue {
public:
	enum {
		MESSAGE_CALL = 0,
		MESSAGE_NOTIFICATION = 1,
		MESSAGE_SET = 2,
		MESSAGE_KIND_MASK = 0x3fff,
		MESSAGE_SHOW_ERROR = 0x4000, // Report a failed call.
	};

	// The default capacity, in KiB, of "memory/limits/message_queue/max_size_kb".
	static constexpr int DEFAULT_QUEUE_SIZE_KB = 4096;

private:
	// Followed in the buffer by its argument values: `count` for a call, one
	// for a set, none for a notification.
	struct Message {
		ObjectID instance_id = 0;
		StringName target; // Method, property, or empty for notifications.
		uint16_t kind = 0;
		int16_t count = 0; // Arguments of a call, 1 for a set, the code of a notification.
	};

	static MessageQueue *singleton;

	Mutex mutex;
	uint8_t *buffer = nullptr;
	uint32_t buffer_end = 0;
	// Read without the lock by get_max_buffer_usage and is_flushing.
	std::atomic<uint32_t> max_buffer_usage{ 0 };
	uint32_t buffer_size = 0;
	std::atomic<bool> flushing{ false };
	// Where a running flush has read up to: the messages before it are being
	// delivered or are destroyed already. 0 when no flush runs.
	uint32_t flush_read_pos = 0;

	void _init(uint32_t p_buffer_size);
	static uint32_t _message_size(const Message *p_message);
	void _call_function(Object *p_target, const StringName &p_func, const Variant *p_args, int p_argcount, bool p_show_error);
	// The class name of the target for the overflow lines; empty when gone.
	static String _target_type(ObjectID p_id);

public:
	_FORCE_INLINE_ static MessageQueue *get_singleton() { return singleton; }

	// OK or ERR_OUT_OF_MEMORY (nothing is queued then).
	Error push_call(ObjectID p_id, const StringName &p_method, const Variant **p_args, int p_argcount, bool p_show_error = false);
	// Queue the leading arguments that are not NIL; failed calls are not
	// reported.
	Error push_call(ObjectID p_id, const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	Error push_call(Object *p_object, const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	Error push_set(ObjectID p_id, const StringName &p_prop, const Variant &p_value);
	Error push_set(Object *p_object, const StringName &p_prop, const Variant &p_value);
	// Codes below 0 are refused with ERR_INVALID_PARAMETER.
	Error push_notification(ObjectID p_id, int p_notification);
	Error push_notification(Object *p_object, int p_notification);

	// Delivers every queued message in push order, then empties the queue.
	void flush();
	// Prints what is queued: bytes, messages to freed targets, and counts per
	// property, method and notification code. The messages that a running
	// flush has taken already are not counted.
	void statistics();

	uint32_t get_max_buffer_usage() const { return max_buffer_usage.load(std::memory_order_relaxed); }
	bool is_flushing() const { return flushing.load(std::memory_order_relaxed); }
	// Capacity in bytes; a message may never fill it exactly.
	uint32_t get_buffer_size() const { return buffer_size; }

	// Capacity from "memory/limits/message_queue/max_size_kb" (KiB).
	MessageQueue();
	// Capacity given in bytes (embedding and tests).
	explicit MessageQueue(uint32_t p_buffer_size);
	~MessageQueue();

	MessageQueue(const MessageQueue &) = delete;
	MessageQueue &operator=(const MessageQueue &) = delete;
};

#endif // MESSAGE_QUEUE_H
