#ifndef THREAD_WORK_POOL_H
#define THREAD_WORK_POOL_H

#include "core/os/memory.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"

#include <atomic>

// A fixed set of worker threads that run one indexed job at a time: each
// woken worker claims element indices one by one from a shared atomic counter
// until the job is exhausted, so every index is handed out exactly once.
// Driven by one controlling thread: init, then jobs (run_work, or begin_work
// followed by exactly one end_work), then finish.
class ThreadWorkPool {
	std::atomic<uint32_t> index;

	struct BaseWork {
		std::atomic<uint32_t> *index = nullptr;
		uint32_t max_elements = 0;
		virtual void work() = 0;
		virtual ~BaseWork() = default;
	};

	template <class C, class M, class U>
	struct Work : public BaseWork {
		C *instance;
		M method;
		U userdata;

		virtual void work() override {
			while (true) {
				// Only atomicity matters: each index goes to one worker.
				const uint32_t work_index = index->fetch_add(1, std::memory_order_relaxed);
				if (work_index >= max_elements) {
					break;
				}
				(instance->*method)(work_index, userdata);
			}
		}
	};

	struct ThreadData {
		Thread thread;
		Semaphore start;
		Semaphore completed;
		std::atomic<bool> exit;
		BaseWork *work = nullptr; // Not owned.

		ThreadData()
		    : exit(false) {}
	};

	ThreadData *threads = nullptr;
	uint32_t thread_count = 0;
	uint32_t threads_working = 0;
	BaseWork *current_work = nullptr; // Owned from begin_work to end_work.

	static void _thread_function(void *p_user);
	void _begin_work(BaseWork *p_work, int p_elements);

public:
	// Starts the workers: p_count of them, or with a negative count one per
	// processor.
	void init(int p_count = -1);

	// Starts a job over the element indices 0 to p_elements - 1 and returns
	// at once; end_work waits for it.
	template <class C, class M, class U>
	void begin_work(int p_elements, C *p_instance, M p_method, U p_userdata) {
		ERR_FAIL_COND(!threads);
		ERR_FAIL_COND(current_work != nullptr);
		// A negative count would turn into billions of indices.
		ERR_FAIL_COND(p_elements < 0);

		Work<C, M, U> *w = memnew((Work<C, M, U>));
		ERR_FAIL_NULL(w);
		w->instance = p_instance;
		w->userdata = p_userdata;
		w->method = p_method;
		_begin_work(w, p_elements);
	}

	void end_work();

	// With one element, runs it on the calling thread without waking a
	// worker; with none, does nothing.
	template <class C, class M, class U>
	void run_work(int p_elements, C *p_instance, M p_method, U p_userdata) {
		if (p_elements <= 0) {
			// A negative count is a caller error; reported, nothing runs.
			ERR_FAIL_COND(p_elements < 0);
			return;
		}
		if (p_elements == 1) {
			(p_instance->*p_method)(0, p_userdata);
			return;
		}
		begin_work(p_elements, p_instance, p_method, p_userdata);
		end_work();
	}

	int get_thread_count() const { return int(thread_count); }

	// Stops and joins every worker; does nothing when not initialised.
	void finish();

	ThreadWorkPool()
	    : index(0) {}
	~ThreadWorkPool();

	ThreadWorkPool(const ThreadWorkPool &) = delete;
	ThreadWorkPool &operator=(const ThreadWorkPool &) = delete;
};

#endif // THREAD_WORK_POOL_H
