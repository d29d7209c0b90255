#ifndef MUTEX_H
#define MUTEX_H

#include "core/error_list.h"
#include "core/typedefs.h"

#include <mutex>

// Thin wrapper over a standard mutex type: the engine uses it over a
// recursive mutex (`Mutex`) and over a plain one (`BinaryMutex`) for short
// sections that never re-enter.
template <class StdMutexT>
class MutexImpl {
	mutable StdMutexT mutex;

public:
	_ALWAYS_INLINE_ void lock() const { mutex.lock(); }
	_ALWAYS_INLINE_ void unlock() const { mutex.unlock(); }
	// OK when taken, ERR_BUSY when held elsewhere; never blocks.
	_ALWAYS_INLINE_ Error try_lock() const { return mutex.try_lock() ? OK : ERR_BUSY; }
};

template <class MutexT>
class MutexLock {
	const MutexT &mutex;

public:
	_ALWAYS_INLINE_ explicit MutexLock(const MutexT &p_mutex) :
			mutex(p_mutex) { mutex.lock(); }
	_ALWAYS_INLINE_ ~MutexLock() { mutex.unlock(); }
	MutexLock(const MutexLock &) = delete;
	MutexLock &operator=(const MutexLock &) = delete;
};

// Classes rather than aliases, so that headers which only name them (static
// members, pointers) can declare them without including <mutex>.
class Mutex final : public MutexImpl<std::recursive_mutex> {};
class BinaryMutex final : public MutexImpl<std::mutex> {};

// The process-wide recursive lock: class registration and the error and
// print handler chains.
void _global_lock();
void _global_unlock();

struct _GlobalLock {
	_GlobalLock() { _global_lock(); }
	~_GlobalLock() { _global_unlock(); }
};

#define GLOBAL_LOCK_FUNCTION _GlobalLock _global_lock_;

#endif // MUTEX_H
