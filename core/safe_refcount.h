#ifndef SAFE_REFCOUNT_H
#define SAFE_REFCOUNT_H

#include "core/typedefs.h"

#include <atomic>
#include <type_traits>

// Atomic counters. Layout-compatible with the plain integer they wrap, so a
// SafeNumeric can live in raw memory (the copy-on-write block header).

template <class T>
class SafeNumeric {
	std::atomic<T> value;

	static_assert(std::atomic<T>::is_always_lock_free, "SafeNumeric needs a lock-free atomic");

public:
	_ALWAYS_INLINE_ void set(T p_value) { value.store(p_value, std::memory_order_release); }
	_ALWAYS_INLINE_ T get() const { return value.load(std::memory_order_acquire); }
	_ALWAYS_INLINE_ T increment() { return value.fetch_add(1, std::memory_order_acq_rel) + 1; }
	// Returns the value before the increment.
	_ALWAYS_INLINE_ T postincrement() { return value.fetch_add(1, std::memory_order_acq_rel); }
	_ALWAYS_INLINE_ T decrement() { return value.fetch_sub(1, std::memory_order_acq_rel) - 1; }
	// Returns the value before the decrement.
	_ALWAYS_INLINE_ T postdecrement() { return value.fetch_sub(1, std::memory_order_acq_rel); }
	_ALWAYS_INLINE_ T add(T p_value) { return value.fetch_add(p_value, std::memory_order_acq_rel) + p_value; }
	_ALWAYS_INLINE_ T postadd(T p_value) { return value.fetch_add(p_value, std::memory_order_acq_rel); }
	_ALWAYS_INLINE_ T sub(T p_value) { return value.fetch_sub(p_value, std::memory_order_acq_rel) - p_value; }
	_ALWAYS_INLINE_ T postsub(T p_value) { return value.fetch_sub(p_value, std::memory_order_acq_rel); }

	// Raises the stored value to p_value unless it is already at least that.
	_ALWAYS_INLINE_ T exchange_if_greater(T p_value) {
		T tmp = value.load(std::memory_order_acquire);
		while (tmp < p_value && !value.compare_exchange_weak(tmp, p_value, std::memory_order_acq_rel)) {
		}
		return p_value > tmp ? p_value : tmp;
	}

	// Increments unless the value is 0 (an object being destroyed); returns
	// the new value, or 0 when nothing was taken.
	_ALWAYS_INLINE_ T conditional_increment() {
		T c = value.load(std::memory_order_acquire);
		while (true) {
			// 0: being destroyed. The maximum: one more would wrap to 0 and
			// let the holders free it while still in use.
			if (c == 0 || c == static_cast<T>(~static_cast<T>(0))) {
				return 0;
			}
			if (value.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) {
				return c + 1;
			}
		}
	}

	// constexpr so that static counters (the allocator's) are set before any
	// dynamic initialiser can allocate.
	constexpr explicit SafeNumeric(T p_value = static_cast<T>(0)) :
			value(p_value) {}
};

class SafeFlag {
	std::atomic_bool flag;

public:
	_ALWAYS_INLINE_ bool is_set() const { return flag.load(std::memory_order_acquire); }
	_ALWAYS_INLINE_ void set() { flag.store(true, std::memory_order_release); }
	_ALWAYS_INLINE_ void clear() { flag.store(false, std::memory_order_release); }
	_ALWAYS_INLINE_ void set_to(bool p_value) { flag.store(p_value, std::memory_order_release); }
	constexpr explicit SafeFlag(bool p_value = false) :
			flag(p_value) {}
};

// A reference count for objects shared between threads.
class SafeRefCount {
	SafeNumeric<uint32_t> count;

public:
	_ALWAYS_INLINE_ bool ref() { return count.conditional_increment() != 0; } // true on success
	_ALWAYS_INLINE_ uint32_t refval() { return count.conditional_increment(); } // 0 on failure
	_ALWAYS_INLINE_ bool unref() { return count.decrement() == 0; } // true when it reached 0
	_ALWAYS_INLINE_ uint32_t unrefval() { return count.decrement(); }
	_ALWAYS_INLINE_ uint32_t get() const { return count.get(); }
	_ALWAYS_INLINE_ void init(uint32_t p_value = 1) { count.set(p_value); }
};

#endif // SAFE_REFCOUNT_H
