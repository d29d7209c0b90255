#include "core/os/mutex.h"

#include <new>

// Built on first use and never destroyed, so that errors reported by static
// initialisers and destructors (in any link order) can still take the lock.
static Mutex &_get_global_mutex() {
	alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
	static Mutex *global_mutex = new (storage) Mutex;
	return *global_mutex;
}

void _global_lock() {
	_get_global_mutex().lock();
}

void _global_unlock() {
	_get_global_mutex().unlock();
}
