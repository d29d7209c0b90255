#include "core/os/thread.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/script_language.h"
#include "core/ustring.h"

#include <type_traits>

// Threads are created with the native call rather than std::thread: the
// engine builds without exceptions, and std::thread reports a refused
// creation only by throwing, which would end the process. The engine ID is
// still the standard library's hash of its thread identifier, made from the
// native handle.
static_assert(std::is_constructible<std::thread::id, pthread_t>::value, "The standard thread identifier must be constructible from the native handle.");

Thread::SetNameFunc Thread::set_name_func = nullptr;
Thread::SetPriorityFunc Thread::set_priority_func = nullptr;
Thread::InitFunc Thread::init_func = nullptr;
Thread::TermFunc Thread::term_func = nullptr;

// Runs during static initialisation, that is on the main thread.
Thread::ID Thread::main_thread_id = Thread::_thread_id_hash(std::this_thread::get_id());

thread_local Thread::ID Thread::caller_id = 0;
thread_local bool Thread::caller_id_cached = false;

namespace {
// What a new thread needs; copied into it so that the caller's settings
// object need not outlive start().
struct ThreadStartData {
	Thread::Settings settings;
	Thread::Callback callback = nullptr;
	void *userdata = nullptr;
};
} // namespace

Thread::ID Thread::_thread_id_hash(const std::thread::id &p_native_id) {
	return std::hash<std::thread::id>()(p_native_id);
}

void Thread::_set_platform_funcs(SetNameFunc p_set_name_func, SetPriorityFunc p_set_priority_func, InitFunc p_init_func, TermFunc p_term_func) {
	set_name_func = p_set_name_func;
	set_priority_func = p_set_priority_func;
	init_func = p_init_func;
	term_func = p_term_func;
}

void *Thread::_thread_entry(void *p_start_data) {
	ThreadStartData *data = static_cast<ThreadStartData *>(p_start_data);
	const Settings settings = data->settings;
	const Callback cb = data->callback;
	void *userdata = data->userdata;
	memdelete(data);

	callback(settings, cb, userdata);
	return nullptr;
}

// The thread does not touch its Thread object: a detached thread may outlive
// it.
void Thread::callback(const Settings &p_settings, Callback p_callback, void *p_userdata) {
	caller_id = _thread_id_hash(std::this_thread::get_id());
	caller_id_cached = true;

	if (set_priority_func) {
		set_priority_func(p_settings.priority);
	}
	if (init_func) {
		init_func();
	}

	ScriptServer::thread_enter();
	p_callback(p_userdata);
	ScriptServer::thread_exit();

	if (term_func) {
		term_func();
	}
}

Error Thread::set_name(const String &p_name) {
	if (set_name_func) {
		return set_name_func(p_name);
	}
	return ERR_UNAVAILABLE;
}

void Thread::start(Thread::Callback p_callback, void *p_user, const Settings &p_settings) {
	if (is_started()) {
		WARN_PRINT("A Thread object has been re-started without wait_to_finish() having been called on it. Please do so to ensure correct cleanup of the thread.");
		// The old thread runs on, unobserved.
		pthread_detach(thread);
		thread = pthread_t();
		id = _thread_id_hash(std::thread::id());
	}

	ThreadStartData *data = memnew(ThreadStartData);
	ERR_FAIL_NULL_MSG(data, "Out of memory while starting a thread.");
	data->settings = p_settings;
	data->callback = p_callback;
	data->userdata = p_user;

	// Default attributes, so the default stack size.
	pthread_t new_thread = pthread_t();
	const int err = pthread_create(&new_thread, nullptr, &Thread::_thread_entry, data);
	if (err != 0) {
		memdelete(data);
	}
	ERR_FAIL_COND_MSG(err != 0, "Can't create a thread (system error " + itos(err) + "); the Thread was not started.");

	thread = new_thread;
	id = _thread_id_hash(std::thread::id(new_thread));
}

bool Thread::is_started() const {
	return id != _thread_id_hash(std::thread::id());
}

void Thread::wait_to_finish() {
	if (!is_started()) {
		return;
	}
	ERR_FAIL_COND_MSG(id == get_caller_id(), "A Thread can't wait for itself to finish.");
	const int err = pthread_join(thread, nullptr);
	thread = pthread_t();
	id = _thread_id_hash(std::thread::id());
	ERR_FAIL_COND_MSG(err != 0, "Can't join a thread (system error " + itos(err) + ").");
}

Thread::~Thread() {
	if (is_started()) {
		WARN_PRINT("A Thread object has been destroyed without wait_to_finish() having been called on it. Please do so to ensure correct cleanup of the thread.");
		// The thread runs on, unobserved.
		pthread_detach(thread);
	}
}
