#include "core/os/thread_work_pool.h"

#include "core/os/os.h"
#include "core/ustring.h"

#include <thread>

// The default worker count: the OS layer's (one per processor on a platform
// that reports its processors). Before an OS layer exists, the standard
// library's processor count stands in.
static int _default_thread_count() {
	if (OS::get_singleton()) {
		return MAX(OS::get_singleton()->get_default_worker_count(), 1);
	}
	const unsigned int count = std::thread::hardware_concurrency();
	return count > 0 ? int(count) : 1;
}

void ThreadWorkPool::_thread_function(void *p_user) {
	ThreadData *thread = static_cast<ThreadData *>(p_user);
	while (true) {
		thread->start.wait();
		if (thread->exit.load()) {
			return;
		}
		thread->work->work();
		thread->completed.post();
	}
}

void ThreadWorkPool::init(int p_count) {
	ERR_FAIL_COND(threads != nullptr);

	if (p_count < 0) {
		p_count = _default_thread_count();
	}

	thread_count = uint32_t(p_count);
	if (thread_count == 0) {
		return;
	}
	threads = memnew_arr(ThreadData, thread_count);
	if (!threads) {
		thread_count = 0;
		ERR_FAIL_MSG("Can't allocate the worker records of the thread pool.");
	}

	for (uint32_t i = 0; i < thread_count; i++) {
		threads[i].exit.store(false);
		threads[i].thread.start(&ThreadWorkPool::_thread_function, &threads[i]);
		if (!threads[i].thread.is_started()) {
			// A worker that never started would never answer its start
			// semaphore, and end_work would wait for it forever: the pool
			// keeps only the workers it has.
			ERR_PRINT("Thread pool: only " + itos(i) + " of " + itos(thread_count) + " worker threads could be started.");
			thread_count = i;
			break;
		}
	}

	if (thread_count == 0) {
		memdelete_arr(threads);
		threads = nullptr;
	}
}

void ThreadWorkPool::_begin_work(BaseWork *p_work, int p_elements) {
	index.store(0);

	p_work->index = &index;
	p_work->max_elements = uint32_t(p_elements);
	current_work = p_work;

	threads_working = MIN(uint32_t(p_elements), thread_count);

	for (uint32_t i = 0; i < threads_working; i++) {
		threads[i].work = p_work;
		threads[i].start.post();
	}
}

void ThreadWorkPool::end_work() {
	ERR_FAIL_COND(current_work == nullptr);

	for (uint32_t i = 0; i < threads_working; i++) {
		threads[i].completed.wait();
		threads[i].work = nullptr;
	}

	threads_working = 0;
	memdelete(current_work);
	current_work = nullptr;
}

void ThreadWorkPool::finish() {
	if (threads == nullptr) {
		return;
	}
	if (current_work) {
		// A job begun but never ended: let it finish, or its record would
		// leak.
		end_work();
	}

	for (uint32_t i = 0; i < thread_count; i++) {
		threads[i].exit.store(true);
		threads[i].start.post();
	}
	for (uint32_t i = 0; i < thread_count; i++) {
		threads[i].thread.wait_to_finish();
	}

	memdelete_arr(threads);
	threads = nullptr;
	thread_count = 0;
}

ThreadWorkPool::~ThreadWorkPool() {
	finish();
}
