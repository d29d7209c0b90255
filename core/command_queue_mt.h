#ifndef COMMAND_QUEUE_MT_H
#define COMMAND_QUEUE_MT_H

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "core/safe_refcount.h"
#include "core/typedefs.h"

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

// Carries method calls from the threads that use a server to the one thread
// that runs it. Each call is built in place, as a command record, in a fixed
// ring; the consumer runs them in push order. A command's bytes are given
// back lazily: only after it has run, and only by the next writer that needs
// room.
//
// Ring slots start at multiples of 8: a 32-bit size word (the record size S,
// rounded up to 8, shifted left by 1, bit 0 set while the command is queued
// or running), then the record 8 bytes after the slot start. A size word with
// S = 0 is a wrap marker: 1 until the reader passes it, then 0.
class CommandQueueMT {
public:
	// One per synchronous push in progress: the pusher sleeps on `sem` until
	// the consumer has run its command.
	struct SyncSlot {
		Semaphore sem;
		SafeFlag in_use; // Cleared by the pusher after its wait, without the lock.
	};

	enum {
		SYNC_SLOTS = 8,
		DEFAULT_QUEUE_SIZE_KB = 256,
		// Positions are kept shifted left by one in 32 bits.
		MAX_QUEUE_SIZE_KB = 1 << 20,
	};

private:
	// The command record family: one type per target signature, generated
	// from the method pointer type.
	struct QueuedCommand {
		virtual void run() = 0;
		virtual void signal_done() {}
		virtual ~QueuedCommand() {}
	};

	template <class M>
	struct _MethodTraits;

#define _CQMT_METHOD_TRAITS(m_qualifiers)                         \
	template <class C, class R, class... P>                       \
	struct _MethodTraits<R (C::*)(P...) m_qualifiers> {           \
		typedef R Return;                                         \
		typedef std::tuple<typename std::decay<P>::type...> Args; \
		static constexpr size_t arg_count = sizeof...(P);         \
	};
	_CQMT_METHOD_TRAITS()
	_CQMT_METHOD_TRAITS(const)
	_CQMT_METHOD_TRAITS(noexcept)
	_CQMT_METHOD_TRAITS(const noexcept)
#undef _CQMT_METHOD_TRAITS

	// Arguments are copied into the record as the target method's parameter
	// types (decayed), so a pushed literal or temporary never dangles.
	template <class T, class M, class Args>
	struct CommandAsync : public QueuedCommand {
		T *instance;
		M method;
		Args args;

		template <class... A>
		CommandAsync(T *p_instance, M p_method, A &&...p_args)
		    : instance(p_instance), method(p_method), args(std::forward<A>(p_args)...) {}

		virtual void run() override {
			std::apply([this](auto &...p_a) { (instance->*method)(p_a...); }, args);
		}
	};

	template <class T, class M, class Args>
	struct CommandSync : public QueuedCommand {
		SyncSlot *sync_slot;
		T *instance;
		M method;
		Args args;

		template <class... A>
		CommandSync(SyncSlot *p_slot, T *p_instance, M p_method, A &&...p_args)
		    : sync_slot(p_slot), instance(p_instance), method(p_method), args(std::forward<A>(p_args)...) {}

		virtual void run() override {
			std::apply([this](auto &...p_a) { (instance->*method)(p_a...); }, args);
		}
		virtual void signal_done() override { sync_slot->sem.post(); }
	};

	template <class T, class M, class R, class Args>
	struct CommandRet : public QueuedCommand {
		SyncSlot *sync_slot;
		R *ret;
		T *instance;
		M method;
		Args args;

		template <class... A>
		CommandRet(SyncSlot *p_slot, R *p_ret, T *p_instance, M p_method, A &&...p_args)
		    : sync_slot(p_slot), ret(p_ret), instance(p_instance), method(p_method), args(std::forward<A>(p_args)...) {}

		virtual void run() override {
			*ret = std::apply([this](auto &...p_a) { return (instance->*method)(p_a...); }, args);
		}
		virtual void signal_done() override { sync_slot->sem.post(); }
	};

	uint8_t *command_mem = nullptr;
	uint32_t read_state = 0;
	uint32_t write_state = 0;
	uint32_t dealloc_ptr = 0;
	uint32_t command_mem_size = 0;
	SyncSlot sync_slots[SYNC_SLOTS];
	Mutex mutex;
	Semaphore *sync = nullptr;

	_FORCE_INLINE_ uint32_t _read_ptr() const {
		return read_state >> 1;
	}
	_FORCE_INLINE_ uint32_t _write_ptr() const {
		return write_state >> 1;
	}
	_FORCE_INLINE_ uint32_t *_size_word(uint32_t p_pos) {
		return reinterpret_cast<uint32_t *>(command_mem + p_pos);
	}

	// Reserves a slot and builds the command in it, with the lock held.
	// Answers null when the ring has no room now; r_refused is set when the
	// command can never be placed, so waiting for room would be useless.
	template <class CMD, class... A>
	CMD *allocate(bool &r_refused, A &&...p_args) {
		static_assert(alignof(CMD) <= 8, "Command records are placed at 8-byte boundaries.");
		r_refused = false;
		const uint32_t size = (uint32_t(sizeof(CMD)) + 7) & ~uint32_t(7);
		const uint32_t alloc_size = size + 8;
		if (alloc_size * 2 + sizeof(uint32_t) > command_mem_size) {
			r_refused = true;
		}
		ERR_FAIL_COND_V(alloc_size * 2 + sizeof(uint32_t) > command_mem_size, nullptr);

		while (true) {
			uint32_t write_ptr = _write_ptr();
			if (write_ptr >= dealloc_ptr) {
				// Free space runs to the end of the ring.
				if ((command_mem_size - write_ptr) >= alloc_size + sizeof(uint32_t)) {
					break;
				}
				if (dealloc_ptr == 0) {
					// Wrapping now would let the write position reach the
					// reclaim position.
					if (dealloc_one()) {
						continue;
					}
					return nullptr;
				}
				if ((command_mem_size - write_ptr) < 8) {
					r_refused = true;
				}
				ERR_FAIL_COND_V((command_mem_size - write_ptr) < 8, nullptr);
				*_size_word(write_ptr) = 1;          // Wrap marker, not yet passed.
				write_state = (write_state & 1) ^ 1; // Position 0, epoch flipped.
				if (sync) {
					sync->post();
				}
				continue;
			}
			// Free space runs up to the reclaim position; it must stay
			// strictly ahead, or a full ring would read as empty.
			if ((dealloc_ptr - write_ptr) > alloc_size) {
				break;
			}
			if (dealloc_one()) {
				continue;
			}
			return nullptr;
		}

		const uint32_t write_ptr = _write_ptr();
		*_size_word(write_ptr) = (size << 1) | 1;
		CMD *cmd = ::new (static_cast<void *>(command_mem + write_ptr + 8)) CMD(std::forward<A>(p_args)...);
		write_state = ((write_ptr + alloc_size) << 1) | (write_state & 1);
		return cmd;
	}

	// Takes the lock and builds the command, waiting while the ring is full.
	// Answers with the lock held, or null, without the lock, when the command
	// can never be placed.
	template <class CMD, class... A>
	CMD *_allocate_and_lock(A &&...p_args) {
		while (true) {
			lock();
			bool refused = false;
			CMD *cmd = allocate<CMD>(refused, std::forward<A>(p_args)...);
			if (cmd) {
				return cmd;
			}
			unlock();
			if (refused) {
				return nullptr;
			}
			wait_for_flush();
		}
	}

	void _release_sync_slot(SyncSlot *p_slot) {
		p_slot->in_use.clear();
	}
	void _destroy_pending();

	template <class T, class M, class R, class Tuple, size_t... I>
	void _push_and_ret(T *p_instance, M p_method, R *r_ret, Tuple &p_refs, std::index_sequence<I...>) {
		typedef CommandRet<T, M, R, typename _MethodTraits<M>::Args> CMD;
		SyncSlot *slot = _alloc_sync_sem();
		CMD *cmd = _allocate_and_lock<CMD>(slot, r_ret, p_instance, p_method, std::forward<typename std::tuple_element<I, Tuple>::type>(std::get<I>(p_refs))...);
		if (!cmd) {
			_release_sync_slot(slot);
			return;
		}
		unlock();
		if (sync) {
			sync->post();
		}
		slot->sem.wait();
		_release_sync_slot(slot);
	}

public:
	void lock() {
		mutex.lock();
	}
	void unlock() {
		mutex.unlock();
	}
	void wait_for_flush();
	// Claims a free sync slot, sleeping while all of them are in use.
	SyncSlot *_alloc_sync_sem();
	// Reclaims the oldest finished slot, with the lock held; true when it
	// reclaimed one.
	bool dealloc_one();

	// Queues p_instance->p_method(p_args...) and returns at once. A command
	// too large for the ring is refused with an error line.
	template <class T, class M, class... A>
	void push(T *p_instance, M p_method, A &&...p_args) {
		static_assert(sizeof...(A) == _MethodTraits<M>::arg_count, "push takes exactly the method's arguments.");
		typedef CommandAsync<T, M, typename _MethodTraits<M>::Args> CMD;
		CMD *cmd = _allocate_and_lock<CMD>(p_instance, p_method, std::forward<A>(p_args)...);
		if (!cmd) {
			return;
		}
		unlock();
		if (sync) {
			sync->post();
		}
	}

	// Queues the call and returns after the consumer has run it.
	template <class T, class M, class... A>
	void push_and_sync(T *p_instance, M p_method, A &&...p_args) {
		static_assert(sizeof...(A) == _MethodTraits<M>::arg_count, "push_and_sync takes exactly the method's arguments.");
		typedef CommandSync<T, M, typename _MethodTraits<M>::Args> CMD;
		SyncSlot *slot = _alloc_sync_sem();
		CMD *cmd = _allocate_and_lock<CMD>(slot, p_instance, p_method, std::forward<A>(p_args)...);
		if (!cmd) {
			_release_sync_slot(slot);
			return;
		}
		unlock();
		if (sync) {
			sync->post();
		}
		slot->sem.wait();
		_release_sync_slot(slot);
	}

	// push_and_ret(instance, method, arguments..., &result): queues the call
	// and returns after the consumer has stored its result in *result. A
	// refused command leaves *result untouched.
	template <class T, class M, class... A>
	void push_and_ret(T *p_instance, M p_method, A &&...p_args) {
		static_assert(sizeof...(A) == _MethodTraits<M>::arg_count + 1, "push_and_ret takes the method's arguments, then a pointer to the result.");
		static_assert(!std::is_void<typename _MethodTraits<M>::Return>::value, "push_and_ret needs a method that returns a value.");
		auto refs = std::forward_as_tuple(std::forward<A>(p_args)...);
		auto r_ret = std::get<sizeof...(A) - 1>(refs);
		static_assert(std::is_pointer<decltype(r_ret)>::value, "The last argument of push_and_ret is a pointer to the result.");
		_push_and_ret(p_instance, p_method, r_ret, refs, std::make_index_sequence<sizeof...(A) - 1>());
	}

	// Runs the oldest command; false when the queue was empty. With p_lock
	// the command runs outside the lock.
	bool flush_one(bool p_lock = true);
	// Runs every queued command, all with the lock held.
	void flush_all();
	// Waits for a wake-up of the server semaphore, then runs at most one
	// command.
	void wait_and_flush_one();

	explicit CommandQueueMT(bool p_sync);
	// A queue with a ring of p_queue_size_kb KiB instead of the project's
	// setting.
	CommandQueueMT(bool p_sync, uint32_t p_queue_size_kb);
	~CommandQueueMT();

	CommandQueueMT(const CommandQueueMT &) = delete;
	CommandQueueMT &operator=(const CommandQueueMT &) = delete;
};

#endif // COMMAND_QUEUE_MT_H
