#ifndef RW_LOCK_H
#define RW_LOCK_H

#include "core/error_list.h"
#include "core/typedefs.h"

#include <shared_mutex>

// Shared readers, one exclusive writer. Not recursive: a thread must not take
// it again while holding it.
class RWLock {
	mutable std::shared_timed_mutex mutex;

public:
	void read_lock() const { mutex.lock_shared(); }
	void read_unlock() const { mutex.unlock_shared(); }
	// OK when taken, ERR_BUSY when a writer holds it; never blocks.
	Error read_try_lock() const { return mutex.try_lock_shared() ? OK : ERR_BUSY; }

	void write_lock() { mutex.lock(); }
	void write_unlock() { mutex.unlock(); }
	Error write_try_lock() { return mutex.try_lock() ? OK : ERR_BUSY; }
};

class RWLockRead {
	const RWLock &lock;

public:
	explicit RWLockRead(const RWLock &p_lock) :
			lock(p_lock) { lock.read_lock(); }
	~RWLockRead() { lock.read_unlock(); }
	RWLockRead(const RWLockRead &) = delete;
	RWLockRead &operator=(const RWLockRead &) = delete;
};

class RWLockWrite {
	RWLock &lock;

public:
	explicit RWLockWrite(RWLock &p_lock) :
			lock(p_lock) { lock.write_lock(); }
	~RWLockWrite() { lock.write_unlock(); }
	RWLockWrite(const RWLockWrite &) = delete;
	RWLockWrite &operator=(const RWLockWrite &) = delete;
};

#endif // RW_LOCK_H
