#include "core/message_queue.h"

#include "core/map.h"
#include "core/object.h"
#include "core/print_string.h"
#include "core/project_settings.h"

#include <new>

MessageQueue *MessageQueue::singleton = nullptr;

static_assert(sizeof(Variant) == 24, "a queued argument takes 24 bytes");

// The buffer size in KiB, from the project settings when they exist.
static int _queue_size_kb_setting() {
	const char *setting = "memory/limits/message_queue/max_size_kb";
	const int size_kb = _GLOBAL_DEF(setting, MessageQueue::DEFAULT_QUEUE_SIZE_KB, true);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info(setting, PropertyInfo(Variant::INT, setting, PROPERTY_HINT_RANGE, "1024,4096,1,or_greater"));
	}
	// The size in bytes must fit 32 bits.
	if (size_kb < 1 || size_kb > int(UINT32_MAX / 1024)) {
		ERR_PRINT("Message queue size of " + itos(size_kb) + " KiB is out of range; using " + itos(MessageQueue::DEFAULT_QUEUE_SIZE_KB) + " KiB.");
		return MessageQueue::DEFAULT_QUEUE_SIZE_KB;
	}
	return size_kb;
}

// The leading arguments that are not NIL.
static int _count_leading(const Variant *const *p_candidates, const Variant **r_args) {
	int argc = 0;
	for (int i = 0; i < 8; i++) {
		if (p_candidates[i]->get_type() == Variant::NIL) {
			break;
		}
		r_args[argc++] = p_candidates[i];
	}
	return argc;
}

uint32_t MessageQueue::_message_size(const Message *p_message) {
	switch (p_message->kind & MESSAGE_KIND_MASK) {
		case MESSAGE_NOTIFICATION:
			return sizeof(Message);
		default:
			return sizeof(Message) + sizeof(Variant) * uint32_t(p_message->count);
	}
}

String MessageQueue::_target_type(ObjectID p_id) {
	Object *object = ObjectDB::get_instance(p_id);
	return object ? object->get_class() : String();
}

// --- pushing ---

Error MessageQueue::push_call(ObjectID p_id, const StringName &p_method, const Variant **p_args, int p_argcount, bool p_show_error) {
	MutexLock<Mutex> lock(mutex);

	// The count field holds 16 bits: a longer call cannot be queued.
	ERR_FAIL_COND_V(p_argcount < 0 || p_argcount > 32767, ERR_INVALID_PARAMETER);

	uint64_t room_needed = sizeof(Message) + sizeof(Variant) * uint64_t(p_argcount);

	// The buffer is never filled to exactly its capacity.
	if (uint64_t(buffer_end) + room_needed >= buffer_size) {
		print_line("Failed method: " + _target_type(p_id) + ":" + p_method + " target ID: " + itos(p_id));
		statistics();
		ERR_FAIL_V_MSG(ERR_OUT_OF_MEMORY, "Message queue out of memory. Try increasing 'memory/limits/message_queue/max_size_kb' in project settings.");
	}

	Message *msg = memnew_placement(&buffer[buffer_end], Message);
	msg->instance_id = p_id;
	msg->target = p_method;
	msg->kind = MESSAGE_CALL;
	if (p_show_error) {
		msg->kind |= MESSAGE_SHOW_ERROR;
	}
	msg->count = int16_t(p_argcount);

	buffer_end += sizeof(Message);

	for (int i = 0; i < p_argcount; i++) {
		Variant *v = memnew_placement(&buffer[buffer_end], Variant);
		buffer_end += sizeof(Variant);
		*v = *p_args[i];
	}

	return OK;
}

Error MessageQueue::push_call(ObjectID p_id, const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	const Variant *candidates[8] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8 };
	const Variant *args[8];
	int argc = _count_leading(candidates, args);
	return push_call(p_id, p_method, args, argc);
}

Error MessageQueue::push_call(Object *p_object, const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	ERR_FAIL_NULL_V(p_object, ERR_INVALID_PARAMETER);
	return push_call(p_object->get_instance_id(), p_method, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5, p_arg6, p_arg7, p_arg8);
}

Error MessageQueue::push_set(ObjectID p_id, const StringName &p_prop, const Variant &p_value) {
	MutexLock<Mutex> lock(mutex);

	uint64_t room_needed = sizeof(Message) + sizeof(Variant);

	if (uint64_t(buffer_end) + room_needed >= buffer_size) {
		print_line("Failed set: " + _target_type(p_id) + ":" + p_prop + " target ID: " + itos(p_id));
		statistics();
		ERR_FAIL_V_MSG(ERR_OUT_OF_MEMORY, "Message queue out of memory. Try increasing 'memory/limits/message_queue/max_size_kb' in project settings.");
	}

	Message *msg = memnew_placement(&buffer[buffer_end], Message);
	msg->instance_id = p_id;
	msg->target = p_prop;
	msg->kind = MESSAGE_SET;
	msg->count = 1;

	buffer_end += sizeof(Message);

	Variant *v = memnew_placement(&buffer[buffer_end], Variant);
	buffer_end += sizeof(Variant);
	*v = p_value;

	return OK;
}

Error MessageQueue::push_set(Object *p_object, const StringName &p_prop, const Variant &p_value) {
	ERR_FAIL_NULL_V(p_object, ERR_INVALID_PARAMETER);
	return push_set(p_object->get_instance_id(), p_prop, p_value);
}

Error MessageQueue::push_notification(ObjectID p_id, int p_notification) {
	MutexLock<Mutex> lock(mutex);

	ERR_FAIL_COND_V(p_notification < 0, ERR_INVALID_PARAMETER);
	// The code field holds 16 bits: a larger code would arrive as another.
	ERR_FAIL_COND_V(p_notification > 32767, ERR_INVALID_PARAMETER);

	uint64_t room_needed = sizeof(Message);

	if (uint64_t(buffer_end) + room_needed >= buffer_size) {
		print_line("Failed notification: " + itos(p_notification) + " target ID: " + itos(p_id));
		statistics();
		ERR_FAIL_V_MSG(ERR_OUT_OF_MEMORY, "Message queue out of memory. Try increasing 'memory/limits/message_queue/max_size_kb' in project settings.");
	}

	Message *msg = memnew_placement(&buffer[buffer_end], Message);
	msg->instance_id = p_id;
	msg->kind = MESSAGE_NOTIFICATION;
	msg->count = int16_t(p_notification);

	buffer_end += sizeof(Message);

	return OK;
}

Error MessageQueue::push_notification(Object *p_object, int p_notification) {
	ERR_FAIL_NULL_V(p_object, ERR_INVALID_PARAMETER);
	return push_notification(p_object->get_instance_id(), p_notification);
}

// --- statistics ---

void MessageQueue::statistics() {
	// The lock is recursive, so the pushes call this while they hold it. A
	// flush destroys the messages it has taken without the lock: the walk
	// starts behind them.
	MutexLock<Mutex> lock(mutex);

	Map<StringName, int> set_count;
	Map<int, int> notify_count;
	Map<StringName, int> call_count;
	int null_count = 0;

	uint32_t read_pos = flush_read_pos;
	while (read_pos < buffer_end) {
		Message *message = reinterpret_cast<Message *>(&buffer[read_pos]);

		Object *target = ObjectDB::get_instance(message->instance_id);

		if (target != nullptr) {
			switch (message->kind & MESSAGE_KIND_MASK) {
				case MESSAGE_CALL: {
					if (!call_count.has(message->target)) {
						call_count[message->target] = 0;
					}
					call_count[message->target]++;
				} break;
				case MESSAGE_NOTIFICATION: {
					if (!notify_count.has(message->count)) {
						notify_count[message->count] = 0;
					}
					notify_count[message->count]++;
				} break;
				case MESSAGE_SET: {
					if (!set_count.has(message->target)) {
						set_count[message->target] = 0;
					}
					set_count[message->target]++;
				} break;
			}
		} else {
			// The object was deleted.
			print_line("Object was deleted while awaiting a callback");
			null_count++;
		}

		read_pos += _message_size(message);
	}

	print_line("TOTAL BYTES: " + itos(buffer_end));
	print_line("NULL count: " + itos(null_count));

	for (Map<StringName, int>::Element *E = set_count.front(); E; E = E->next()) {
		print_line("SET " + E->key() + ": " + itos(E->get()));
	}

	for (Map<StringName, int>::Element *E = call_count.front(); E; E = E->next()) {
		print_line("CALL " + E->key() + ": " + itos(E->get()));
	}

	for (Map<int, int>::Element *E = notify_count.front(); E; E = E->next()) {
		print_line("NOTIFY " + itos(E->key()) + ": " + itos(E->get()));
	}
}

// --- flushing ---

void MessageQueue::_call_function(Object *p_target, const StringName &p_func, const Variant *p_args, int p_argcount, bool p_show_error) {
	const Variant *small[8];
	Vector<const Variant *> large;
	const Variant **argptrs = small;
	if (p_argcount > 8) {
		large.resize(p_argcount);
		argptrs = large.ptrw();
	}
	for (int i = 0; i < p_argcount; i++) {
		argptrs[i] = &p_args[i];
	}

	Variant::CallError ce;
	p_target->call(p_func, argptrs, p_argcount, ce);
	if (p_show_error && ce.error != Variant::CallError::CALL_OK) {
		ERR_PRINT("Error calling deferred method: " + Variant::get_call_error_text(p_target, p_func, argptrs, p_argcount, ce) + ".");
	}
}

namespace {
// Holds the queue's lock while `held` is set; releases it on every way out.
struct FlushLock {
	Mutex &mutex;
	bool held = true;
	explicit FlushLock(Mutex &p_mutex) :
			mutex(p_mutex) { mutex.lock(); }
	void lock() {
		mutex.lock();
		held = true;
	}
	void unlock() {
		held = false;
		mutex.unlock();
	}
	~FlushLock() {
		if (held) {
			mutex.unlock();
		}
	}
};
} // namespace

void MessageQueue::flush() {
	FlushLock lock(mutex);

	// Under the lock: other threads may be pushing.
	if (buffer_end > max_buffer_usage.load(std::memory_order_relaxed)) {
		max_buffer_usage.store(buffer_end, std::memory_order_relaxed);
	}

	// A flush from a delivered message or from another thread: the running
	// one delivers everything.
	ERR_FAIL_COND(flushing);
	flushing.store(true, std::memory_order_relaxed);

	uint32_t read_pos = 0;

	// The end is read afresh before each message: what delivered messages
	// and other threads push meanwhile is delivered too.
	while (read_pos < buffer_end) {
		// The buffer never moves and nothing but a flush reclaims it, so the
		// message stays put while it is delivered without the lock.
		Message *message = reinterpret_cast<Message *>(&buffer[read_pos]);
		read_pos += _message_size(message);
		flush_read_pos = read_pos;

		lock.unlock();

		Object *target = ObjectDB::get_instance(message->instance_id);

		if (target != nullptr) {
			switch (message->kind & MESSAGE_KIND_MASK) {
				case MESSAGE_CALL: {
					Variant *args = reinterpret_cast<Variant *>(message + 1);
					_call_function(target, message->target, args, message->count, message->kind & MESSAGE_SHOW_ERROR);
				} break;
				case MESSAGE_NOTIFICATION: {
					target->notification(message->count);
				} break;
				case MESSAGE_SET: {
					Variant *arg = reinterpret_cast<Variant *>(message + 1);
					target->set(message->target, *arg);
				} break;
			}
		}

		// A freed target's arguments are released all the same.
		if ((message->kind & MESSAGE_KIND_MASK) != MESSAGE_NOTIFICATION) {
			Variant *args = reinterpret_cast<Variant *>(message + 1);
			for (int i = 0; i < message->count; i++) {
				args[i].~Variant();
			}
		}
		message->~Message();

		lock.lock();
	}

	buffer_end = 0;
	flush_read_pos = 0;
	flushing.store(false, std::memory_order_relaxed);
}

// --- lifetime ---

void MessageQueue::_init(uint32_t p_buffer_size) {
	singleton = this;

	buffer_size = p_buffer_size;
	if (buffer_size) {
		buffer = static_cast<uint8_t *>(memalloc(buffer_size));
		if (!buffer) {
			// The allocator has said why; a queue without a buffer refuses
			// every message.
			buffer_size = 0;
		}
	}
}

MessageQueue::MessageQueue() {
	// A second queue stays without a buffer and refuses every message.
	ERR_FAIL_COND_MSG(singleton != nullptr, "A MessageQueue singleton already exists.");
	_init(uint32_t(_queue_size_kb_setting()) * 1024);
}

MessageQueue::MessageQueue(uint32_t p_buffer_size) {
	ERR_FAIL_COND_MSG(singleton != nullptr, "A MessageQueue singleton already exists.");
	_init(p_buffer_size);
}

MessageQueue::~MessageQueue() {
	uint32_t read_pos = 0;

	while (read_pos < buffer_end) {
		Message *message = reinterpret_cast<Message *>(&buffer[read_pos]);
		Variant *args = reinterpret_cast<Variant *>(message + 1);
		int argc = (message->kind & MESSAGE_KIND_MASK) == MESSAGE_NOTIFICATION ? 0 : message->count;
		read_pos += _message_size(message);

		for (int i = 0; i < argc; i++) {
			args[i].~Variant();
		}
		message->~Message();
	}

	if (singleton == this) {
		singleton = nullptr;
	}
	if (buffer) {
		memfree(buffer);
	}
}
