#ifndef THREAD_H
#define THREAD_H

#include "core/typedefs.h"

#include <pthread.h>

#include <thread>

class String;

// A native thread started by the engine. Adds a 64-bit engine thread ID that
// any thread can ask for cheaply, start settings with a priority, and the
// platform hooks (naming, priority, per-thread set-up and tear-down) that run
// in every started thread.
class Thread {
	// Start-up may name another thread the main one.
	friend class Main;

public:
	typedef void (*Callback)(void *p_userdata);

	typedef uint64_t ID;

	enum Priority {
		PRIORITY_LOW,
		PRIORITY_NORMAL,
		PRIORITY_HIGH,
	};

	struct Settings {
		Priority priority;
		Settings() { priority = PRIORITY_NORMAL; }
	};

	typedef Error (*SetNameFunc)(const String &p_name);
	typedef void (*SetPriorityFunc)(Priority p_priority);
	typedef void (*InitFunc)();
	typedef void (*TermFunc)();

private:
	// The not-started value while idle (the hash of the empty native
	// identifier); every test of whether the object is started compares
	// against it.
	ID id = _thread_id_hash(std::thread::id());
	// Empty (zero) while idle.
	pthread_t thread = pthread_t();

	static SetNameFunc set_name_func;
	static SetPriorityFunc set_priority_func;
	static InitFunc init_func;
	static TermFunc term_func;

	static ID main_thread_id;

	// Each thread hashes its own identifier at most once.
	static thread_local ID caller_id;
	static thread_local bool caller_id_cached;

	static void *_thread_entry(void *p_start_data);
	static void callback(const Settings &p_settings, Callback p_callback, void *p_userdata);

public:
	// The engine ID of a native thread identifier; the empty identifier has
	// its own fixed value, the ID of a Thread that is not started.
	static ID _thread_id_hash(const std::thread::id &p_native_id);

	// Stores the platform hooks; the platform layer calls it once at
	// start-up, before any engine thread starts.
	static void _set_platform_funcs(SetNameFunc p_set_name_func, SetPriorityFunc p_set_priority_func = nullptr, InitFunc p_init_func = nullptr, TermFunc p_term_func = nullptr);

	_FORCE_INLINE_ ID get_id() const { return id; }

	// The engine ID of the calling thread, served from thread-local storage
	// after the first call.
	_FORCE_INLINE_ static ID get_caller_id() {
		if (likely(caller_id_cached)) {
			return caller_id;
		}
		caller_id = _thread_id_hash(std::this_thread::get_id());
		caller_id_cached = true;
		return caller_id;
	}

	// The engine ID of the thread that ran the program's static
	// initialisation.
	_FORCE_INLINE_ static ID get_main_id() { return main_thread_id; }

	// Names the calling thread through the platform hook; ERR_UNAVAILABLE
	// when none is registered.
	static Error set_name(const String &p_name);

	// Runs p_callback(p_user) on a new native thread. When the system refuses
	// to create one, an error is reported and the object stays not started.
	void start(Thread::Callback p_callback, void *p_user, const Settings &p_settings = Settings());
	// True from start until wait_to_finish returns, even after the callback
	// has returned.
	bool is_started() const;
	// Joins the thread and makes the object not started again.
	void wait_to_finish();

	Thread() {}
	~Thread();

	Thread(const Thread &) = delete;
	Thread &operator=(const Thread &) = delete;
};

#endif // THREAD_H
