#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "core/os/thread_work_pool.h"
#include "core/script_language.h"

#include "drivers/unix/thread_posix.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every blocking step of these tests is bounded: a watchdog ends the whole
// test program with a message instead of letting a hung thread eat CI's time.
class Watchdog {
	std::mutex mutex;
	std::condition_variable cond;
	bool done = false;
	std::thread thread;

public:
	explicit Watchdog(const char *p_what, int p_seconds = 60) {
		thread = std::thread([this, p_what, p_seconds] {
			std::unique_lock<std::mutex> lock(mutex);
			if (!cond.wait_for(lock, std::chrono::seconds(p_seconds), [this] { return done; })) {
				fprintf(stderr, "%s: timed out after %d s (a thread is stuck)\n", p_what, p_seconds);
				fflush(stderr);
				std::abort();
			}
		});
	}
	~Watchdog() {
		{
			std::lock_guard<std::mutex> lock(mutex);
			done = true;
		}
		cond.notify_all();
		thread.join();
	}
};

// Waits for one post, giving up after the timeout.
bool wait_for(const Semaphore &p_sem, int p_milliseconds = 10000) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(p_milliseconds);
	while (!p_sem.try_wait()) {
		if (std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	}
	return true;
}

const Thread::ID NOT_STARTED_ID = Thread::_thread_id_hash(std::thread::id());

const char *RESTART_WARNING = "A Thread object has been re-started without wait_to_finish() having been called on it. Please do so to ensure correct cleanup of the thread.";
const char *DESTROY_WARNING = "A Thread object has been destroyed without wait_to_finish() having been called on it. Please do so to ensure correct cleanup of the thread.";

} // namespace

// --- Thread IDs ---

TEST(Thread, CallerIdOfMainAndStartedThreads) {
	Watchdog watchdog("Thread.CallerIdOfMainAndStartedThreads");

	// gtest runs the tests on the thread that ran static initialisation.
	EXPECT_EQ(Thread::get_caller_id(), Thread::get_main_id());
	EXPECT_NE(Thread::get_main_id(), NOT_STARTED_ID);

	// Threads not started by the engine get IDs of their own too.
	Thread::ID foreign_id = 0;
	std::thread foreign([&foreign_id] { foreign_id = Thread::get_caller_id(); });
	foreign.join();
	EXPECT_NE(foreign_id, Thread::get_main_id());
	EXPECT_NE(foreign_id, NOT_STARTED_ID);

	// Eight threads alive at once: every ID is its own, and each thread sees
	// the ID its Thread object holds.
	static const int count = 8;
	struct Slot {
		Semaphore *ready;
		Semaphore *release;
		Thread::ID seen = 0;
		Thread::ID seen_again = 0;
	};
	Semaphore ready;
	Semaphore release;
	Slot slots[count];
	Thread threads[count];
	for (int i = 0; i < count; i++) {
		slots[i].ready = &ready;
		slots[i].release = &release;
		threads[i].start([](void *p_slot) {
			Slot *slot = static_cast<Slot *>(p_slot);
			slot->seen = Thread::get_caller_id();
			slot->seen_again = Thread::get_caller_id();
			slot->ready->post();
			slot->release->wait();
		},
		    &slots[i]);
		EXPECT_TRUE(threads[i].is_started());
	}
	for (int i = 0; i < count; i++) {
		ASSERT_TRUE(wait_for(ready));
	}

	std::set<Thread::ID> ids;
	for (int i = 0; i < count; i++) {
		EXPECT_EQ(slots[i].seen, threads[i].get_id());
		EXPECT_EQ(slots[i].seen_again, slots[i].seen);
		EXPECT_NE(slots[i].seen, Thread::get_main_id());
		EXPECT_NE(slots[i].seen, NOT_STARTED_ID);
		ids.insert(slots[i].seen);
	}
	EXPECT_EQ(ids.size(), size_t(count));

	for (int i = 0; i < count; i++) {
		release.post();
	}
	for (int i = 0; i < count; i++) {
		threads[i].wait_to_finish();
		EXPECT_FALSE(threads[i].is_started());
		EXPECT_EQ(threads[i].get_id(), NOT_STARTED_ID);
	}
	// Still the main thread's ID after all that.
	EXPECT_EQ(Thread::get_caller_id(), Thread::get_main_id());
}

// --- Thread life cycle ---

TEST(Thread, LifeCycle) {
	Watchdog watchdog("Thread.LifeCycle");
	ErrorCapture errors;

	// Never started: waiting returns at once and says nothing.
	Thread idle;
	EXPECT_FALSE(idle.is_started());
	EXPECT_EQ(idle.get_id(), NOT_STARTED_ID);
	idle.wait_to_finish();
	EXPECT_EQ(errors.count(), 0u);

	// A callback that has returned still counts as started until waited for.
	static Semaphore returned;
	Thread t;
	t.start([](void *) { returned.post(); }, nullptr);
	ASSERT_TRUE(wait_for(returned));
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_TRUE(t.is_started());
	t.wait_to_finish();
	EXPECT_FALSE(t.is_started());

	// The object can be started again after a wait.
	std::atomic<int> runs(0);
	t.start([](void *p_runs) { static_cast<std::atomic<int> *>(p_runs)->fetch_add(1); }, &runs);
	t.wait_to_finish();
	EXPECT_EQ(runs.load(), 1);
	EXPECT_EQ(errors.count(), 0u);
}

TEST(Thread, WaitingForItselfIsRefused) {
	Watchdog watchdog("Thread.WaitingForItselfIsRefused");
	ErrorCapture errors;

	struct Self {
		Thread thread;
		Semaphore go;
		bool started_after = false;
	} self;
	self.thread.start([](void *p_self) {
		Self *s = static_cast<Self *>(p_self);
		// Let start() finish recording the ID before looking at it.
		s->go.wait();
		s->thread.wait_to_finish();
		s->started_after = s->thread.is_started();
	},
	    &self);
	self.go.post();

	// The refused wait must come back; the watchdog ends the run otherwise.
	while (errors.count() == 0) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_TRUE(self.thread.is_started());
	self.thread.wait_to_finish();
	EXPECT_FALSE(self.thread.is_started());
	EXPECT_TRUE(self.started_after);

	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"id == get_caller_id()\" is true.");
	EXPECT_EQ(errors.last().message, "A Thread can't wait for itself to finish.");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_ERROR);
}

// Threads that the tests leave detached talk through static semaphores, which
// outlive them.
static Semaphore detached_release;
static Semaphore detached_done;
static std::atomic<Thread::ID> detached_seen_id(0);

static void _detached_body(void *) {
	detached_seen_id.store(Thread::get_caller_id());
	detached_release.wait();
	detached_done.post();
}

TEST(Thread, RestartDetachesTheOldThread) {
	Watchdog watchdog("Thread.RestartDetachesTheOldThread");
	ErrorCapture errors;

	Thread t;
	t.start(_detached_body, nullptr);
	const Thread::ID old_id = t.get_id();

	static std::atomic<Thread::ID> new_seen_id(0);
	t.start([](void *) { new_seen_id.store(Thread::get_caller_id()); }, nullptr);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, RESTART_WARNING);
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);

	// The object now reports the new thread.
	EXPECT_TRUE(t.is_started());
	EXPECT_NE(t.get_id(), old_id);
	t.wait_to_finish();
	EXPECT_NE(new_seen_id.load(), Thread::ID(0));

	// The old thread ran on, unobserved.
	detached_release.post();
	ASSERT_TRUE(wait_for(detached_done));
	EXPECT_EQ(detached_seen_id.load(), old_id);
	EXPECT_EQ(errors.count(), 1u);
}

TEST(Thread, DestroyedWhileStartedDetaches) {
	Watchdog watchdog("Thread.DestroyedWhileStartedDetaches");
	ErrorCapture errors;
	{
		Thread t;
		t.start(_detached_body, nullptr);
	}
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, DESTROY_WARNING);
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);

	detached_release.post();
	ASSERT_TRUE(wait_for(detached_done));
}

// --- Platform hooks and names ---

namespace {
std::mutex hook_mutex;
std::vector<std::string> hook_events;

void record(const std::string &p_event) {
	std::lock_guard<std::mutex> lock(hook_mutex);
	hook_events.push_back(p_event);
}

// Hears every engine thread start and end.
class ThreadHookLanguage : public ScriptLanguage {
public:
	virtual String get_name() const override { return "ThreadHookLanguage"; }
	virtual void init() override {}
	virtual void finish() override {}
	virtual void thread_enter() override { record("enter"); }
	virtual void thread_exit() override { record("exit"); }
};
} // namespace

TEST(Thread, PlatformHooksRunAroundTheCallback) {
	Watchdog watchdog("Thread.PlatformHooksRunAroundTheCallback");
	hook_events.clear();
	Thread::_set_platform_funcs(
	    nullptr,
	    [](Thread::Priority p_priority) { record("priority " + std::to_string(int(p_priority))); },
	    [] { record("init"); },
	    [] { record("term"); });

	// The script languages hear of the thread inside the platform's hooks.
	ThreadHookLanguage language;
	ScriptServer::register_language(&language);
	Thread::Settings settings;
	EXPECT_EQ(settings.priority, Thread::PRIORITY_NORMAL);
	settings.priority = Thread::PRIORITY_HIGH;
	Thread t;
	t.start([](void *) { record("callback"); }, nullptr, settings);
	t.wait_to_finish();
	ScriptServer::unregister_language(&language);

	Thread low;
	low.start([](void *) {}, nullptr, Thread::Settings());
	low.wait_to_finish();

	// Without a naming hook, naming is unavailable.
	EXPECT_EQ(Thread::set_name("nameless"), ERR_UNAVAILABLE);

	init_thread_posix();

	std::vector<std::string> expected = { "priority 2", "init", "enter", "callback", "exit", "term", "priority 1", "init", "term" };
	EXPECT_EQ(hook_events, expected);
}

TEST(Thread, NamesReachThePlatform) {
	Watchdog watchdog("Thread.NamesReachThePlatform");
	init_thread_posix();

	struct NameCase {
		std::string name;
		std::string expected;
	};
	// Linux keeps at most 15 bytes; names are cut at a character boundary.
	const std::vector<NameCase> cases = {
		{ "render", "render" },
		{ "exactly15bytes!", "exactly15bytes!" },
		{ "a-very-long-thread-name", "a-very-long-thr" },
		{ "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4", "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4" },
		{ "abcdefghijklmn\xe2\x82\xac", "abcdefghijklmn" },
		{ "", "" },
	};
	for (const NameCase &c : cases) {
		SCOPED_TRACE(c.name);
		struct Data {
			String name;
			Error err = FAILED;
			char seen[64] = { 0 };
		} data;
		data.name = String::utf8(c.name.data(), int(c.name.size()));
		Thread t;
		t.start([](void *p_data) {
			Data *d = static_cast<Data *>(p_data);
			d->err = Thread::set_name(d->name);
			pthread_getname_np(pthread_self(), d->seen, sizeof(d->seen));
		},
		    &data);
		t.wait_to_finish();
		EXPECT_EQ(data.err, OK);
		EXPECT_EQ(std::string(data.seen), c.expected);
	}
}

// --- Semaphore ---

TEST(Semaphore, CountsPostsWithoutBlocking) {
	Semaphore sem;
	EXPECT_FALSE(sem.try_wait());
	sem.post();
	EXPECT_TRUE(sem.try_wait());
	EXPECT_FALSE(sem.try_wait());
	sem.post();
	sem.post();
	sem.post();
	EXPECT_TRUE(sem.try_wait());
	sem.wait(); // Does not block: the count is 2.
	EXPECT_TRUE(sem.try_wait());
	EXPECT_FALSE(sem.try_wait());
}

TEST(Semaphore, AcrossThreads) {
	Watchdog watchdog("Semaphore.AcrossThreads");

	// A waiter on a fresh semaphore blocks until the first post.
	struct Blocked {
		Semaphore gate;
		Semaphore done;
		std::atomic<bool> passed{ false };
	} blocked;
	Thread waiter;
	waiter.start([](void *p_data) {
		Blocked *b = static_cast<Blocked *>(p_data);
		b->gate.wait();
		b->passed.store(true);
		b->done.post();
	},
	    &blocked);
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_FALSE(blocked.passed.load());
	blocked.gate.post();
	ASSERT_TRUE(wait_for(blocked.done));
	EXPECT_TRUE(blocked.passed.load());
	waiter.wait_to_finish();

	// Producers and consumers: every post is taken exactly once.
	static const int per_producer = 2000;
	static const int producers = 3;
	static const int consumers = 3;
	struct Shared {
		Semaphore items;
		std::atomic<int> taken{ 0 };
		std::atomic<int> try_taken{ 0 };
	} shared;
	Thread producer_threads[producers];
	Thread consumer_threads[consumers];
	for (int i = 0; i < consumers; i++) {
		consumer_threads[i].start([](void *p_shared) {
			Shared *s = static_cast<Shared *>(p_shared);
			for (int j = 0; j < per_producer; j++) {
				s->items.wait();
				s->taken.fetch_add(1);
			}
		},
		    &shared);
	}
	for (int i = 0; i < producers; i++) {
		producer_threads[i].start([](void *p_shared) {
			Shared *s = static_cast<Shared *>(p_shared);
			for (int j = 0; j < per_producer; j++) {
				s->items.post();
			}
		},
		    &shared);
	}
	for (int i = 0; i < producers; i++) {
		producer_threads[i].wait_to_finish();
	}
	for (int i = 0; i < consumers; i++) {
		consumer_threads[i].wait_to_finish();
	}
	EXPECT_EQ(shared.taken.load(), producers * per_producer);
	EXPECT_FALSE(shared.items.try_wait());
}

// --- Work pool ---

namespace {

struct PoolJob {
	static const int max_elements = 1000;
	std::atomic<int> calls[max_elements];
	std::mutex ids_mutex;
	std::set<Thread::ID> ids;

	PoolJob() { reset(); }
	void reset() {
		for (int i = 0; i < max_elements; i++) {
			calls[i].store(0);
		}
		std::lock_guard<std::mutex> lock(ids_mutex);
		ids.clear();
	}

	void work(uint32_t p_index, int *p_extra) {
		calls[p_index].fetch_add(1 + *p_extra);
		std::lock_guard<std::mutex> lock(ids_mutex);
		ids.insert(Thread::get_caller_id());
	}

	// Every index below p_count called exactly once, none above.
	::testing::AssertionResult each_once(int p_count) {
		for (int i = 0; i < max_elements; i++) {
			const int expected = i < p_count ? 1 : 0;
			if (calls[i].load() != expected) {
				return ::testing::AssertionFailure() << "index " << i << " was called " << calls[i].load() << " times";
			}
		}
		return ::testing::AssertionSuccess();
	}
};

} // namespace

TEST(ThreadWorkPool, IndexedJobOnEveryProcessor) {
	Watchdog watchdog("ThreadWorkPool.IndexedJobOnEveryProcessor", 120);
	ErrorCapture errors;

	// Before an OS layer exists the standard library counts the processors.
	if (!OS::get_singleton()) {
		ThreadWorkPool early;
		early.init(-1);
		EXPECT_EQ(early.get_thread_count(), int(std::max(1u, std::thread::hardware_concurrency())));
	}

	// With one, a negative count means the OS layer's default: one worker per
	// processor.
	TestOS os;
	ThreadWorkPool pool;
	EXPECT_EQ(pool.get_thread_count(), 0);
	pool.init(-1);
	EXPECT_EQ(pool.get_thread_count(), os.get_processor_count());
	EXPECT_EQ(pool.get_thread_count(), os.get_default_worker_count());

	PoolJob job;
	int extra = 0;
	std::set<Thread::ID> all_ids;
	for (int round = 0; round < 100; round++) {
		job.reset();
		const int elements = 2 + (round * 37) % (PoolJob::max_elements - 1);
		pool.run_work(elements, &job, &PoolJob::work, &extra);
		ASSERT_TRUE(job.each_once(elements)) << "round " << round << ", " << elements << " elements";
		// The controlling thread only waits.
		EXPECT_EQ(job.ids.count(Thread::get_main_id()), 0u);
		EXPECT_LE(job.ids.size(), size_t(std::min<int>(elements, pool.get_thread_count())));
		all_ids.insert(job.ids.begin(), job.ids.end());
	}
	EXPECT_LE(all_ids.size(), size_t(pool.get_thread_count()));

	pool.finish();
	EXPECT_EQ(pool.get_thread_count(), 0);
	EXPECT_EQ(errors.count(), 0u);
}

TEST(ThreadWorkPool, WokenWorkersRunInParallel) {
	Watchdog watchdog("ThreadWorkPool.WokenWorkersRunInParallel");

	// Each of three elements waits until all three are running: only three
	// different workers can get past.
	struct Barrier {
		std::mutex mutex;
		std::condition_variable cond;
		int arrived = 0;
		std::set<Thread::ID> ids;
		bool timed_out = false;

		void work(uint32_t p_index, int p_parties) {
			std::unique_lock<std::mutex> lock(mutex);
			arrived++;
			ids.insert(Thread::get_caller_id());
			cond.notify_all();
			if (!cond.wait_for(lock, std::chrono::seconds(10), [this, p_parties] { return arrived >= p_parties; })) {
				timed_out = true;
			}
		}
	} barrier;

	ThreadWorkPool pool;
	pool.init(8);
	EXPECT_EQ(pool.get_thread_count(), 8);
	pool.run_work(3, &barrier, &Barrier::work, 3);
	EXPECT_FALSE(barrier.timed_out);
	EXPECT_EQ(barrier.arrived, 3);
	EXPECT_EQ(barrier.ids.size(), 3u);
	EXPECT_EQ(barrier.ids.count(Thread::get_main_id()), 0u);

	// 100 elements on 8 workers: each index exactly once.
	PoolJob job;
	int extra = 0;
	pool.begin_work(100, &job, &PoolJob::work, &extra);
	pool.end_work();
	EXPECT_TRUE(job.each_once(100));
}

TEST(ThreadWorkPool, SmallJobsRunInline) {
	Watchdog watchdog("ThreadWorkPool.SmallJobsRunInline");
	ThreadWorkPool pool;
	pool.init(4);

	PoolJob job;
	int extra = 0;
	pool.run_work(0, &job, &PoolJob::work, &extra);
	EXPECT_TRUE(job.each_once(0));
	EXPECT_TRUE(job.ids.empty());

	pool.run_work(1, &job, &PoolJob::work, &extra);
	EXPECT_TRUE(job.each_once(1));
	ASSERT_EQ(job.ids.size(), 1u);
	EXPECT_EQ(*job.ids.begin(), Thread::get_main_id());

	// Inline even without workers.
	ThreadWorkPool empty;
	job.reset();
	empty.run_work(1, &job, &PoolJob::work, &extra);
	EXPECT_TRUE(job.each_once(1));
}

TEST(ThreadWorkPool, Misuse) {
	Watchdog watchdog("ThreadWorkPool.Misuse");
	ErrorCapture errors;
	PoolJob job;
	int extra = 0;

	// finish on a pool never initialised does nothing.
	ThreadWorkPool never;
	never.finish();
	EXPECT_EQ(errors.count(), 0u);

	// init(0): no workers, so no job can begin.
	ThreadWorkPool none;
	none.init(0);
	EXPECT_EQ(none.get_thread_count(), 0);
	none.begin_work(5, &job, &PoolJob::work, &extra);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!threads\" is true.");
	none.end_work();
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last().error, "Condition \"current_work == nullptr\" is true.");
	EXPECT_TRUE(job.each_once(0));

	ThreadWorkPool pool;
	pool.init(2);
	errors.clear();
	pool.init(6);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"threads != nullptr\" is true.");
	EXPECT_EQ(pool.get_thread_count(), 2);

	// A second begin_work while a job runs is refused; the first job runs on.
	errors.clear();
	int other_extra = 1;
	pool.begin_work(50, &job, &PoolJob::work, &extra);
	pool.begin_work(50, &job, &PoolJob::work, &other_extra);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"current_work != nullptr\" is true.");
	pool.end_work();
	EXPECT_TRUE(job.each_once(50));

	// A negative element count would be billions of indices: refused.
	errors.clear();
	job.reset();
	pool.begin_work(-1, &job, &PoolJob::work, &extra);
	pool.run_work(-5, &job, &PoolJob::work, &extra);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"p_elements < 0\" is true.");
	EXPECT_EQ(errors.records[1].error, "Condition \"p_elements < 0\" is true.");
	EXPECT_TRUE(job.each_once(0));

	// finish twice does nothing the second time; the pool can start again.
	errors.clear();
	pool.finish();
	pool.finish();
	EXPECT_EQ(pool.get_thread_count(), 0);
	pool.init(3);
	EXPECT_EQ(pool.get_thread_count(), 3);
	job.reset();
	pool.run_work(20, &job, &PoolJob::work, &extra);
	EXPECT_TRUE(job.each_once(20));
	EXPECT_EQ(errors.count(), 0u);
}

TEST(ThreadWorkPool, DestroyedWithAJobStillRunning) {
	Watchdog watchdog("ThreadWorkPool.DestroyedWithAJobStillRunning");
	PoolJob job;
	int extra = 0;
	{
		ThreadWorkPool pool;
		pool.init(4);
		pool.begin_work(500, &job, &PoolJob::work, &extra);
		// No end_work: the destructor finishes the job before stopping.
	}
	EXPECT_TRUE(job.each_once(500));
}

// --- Refused thread creation ---

// In a child process limited to no new threads (an unprivileged user with a
// process limit of 0), start() must report the failure and leave the object
// not started, and the pool must end up without workers instead of waiting
// forever for workers that never ran.
TEST(Thread, RefusedCreationIsReported) {
	if (geteuid() != 0) {
		GTEST_SKIP() << "needs root to switch to an unprivileged user";
	}
	fflush(stdout);
	fflush(stderr);
	const pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		struct rlimit limit = { 0, 0 };
		if (setrlimit(RLIMIT_NPROC, &limit) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
			_exit(10);
		}
		int code = 0;
		{
			ErrorCapture errors;
			Thread t;
			t.start([](void *) {}, nullptr);
			if (t.is_started()) {
				code = 11;
			} else if (errors.count() != 1 || errors.last().error != "Condition \"err != 0\" is true." || errors.last().message.find("Can't create a thread") != 0) {
				code = 12;
			}
			t.wait_to_finish();

			errors.clear();
			ThreadWorkPool pool;
			pool.init(4);
			if (code == 0 && pool.get_thread_count() != 0) {
				code = 13;
			}
			PoolJob job;
			int extra = 0;
			// Refused at once instead of hanging (begin_work and end_work each
			// report).
			pool.run_work(10, &job, &PoolJob::work, &extra);
			if (code == 0 && (!job.each_once(0) || errors.count() != 4)) {
				code = 14;
			}
		}
		_exit(code);
	}

	int status = 0;
	pid_t done = 0;
	for (int i = 0; i < 3000 && done == 0; i++) {
		done = waitpid(pid, &status, WNOHANG);
		if (done == 0) {
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	}
	if (done == 0) {
		kill(pid, SIGKILL);
		waitpid(pid, &status, 0);
		FAIL() << "the child process hung";
	}
	ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
	EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not drop privileges; 11: started anyway; 12: wrong error line; 13: pool has workers; 14: job ran or wrong error count";
}
