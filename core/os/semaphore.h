#ifndef SEMAPHORE_H
#define SEMAPHORE_H

#include "core/typedefs.h"

#include <condition_variable>
#include <mutex>

// Counting semaphore. The count starts at 0, so a fresh semaphore blocks its
// first waiter until someone posts.
class Semaphore {
	mutable std::mutex mutex;
	mutable std::condition_variable condition;
	mutable uint64_t count = 0;

public:
	_ALWAYS_INLINE_ void post() const {
		std::lock_guard<std::mutex> lock(mutex);
		count++;
		condition.notify_one();
	}

	_ALWAYS_INLINE_ void wait() const {
		std::unique_lock<std::mutex> lock(mutex);
		// Spurious wake-ups go back to waiting.
		while (!count) {
			condition.wait(lock);
		}
		count--;
	}

	// Takes one without blocking; false when the count is 0.
	_ALWAYS_INLINE_ bool try_wait() const {
		std::lock_guard<std::mutex> lock(mutex);
		if (count) {
			count--;
			return true;
		}
		return false;
	}
};

#endif // SEMAPHORE_H
