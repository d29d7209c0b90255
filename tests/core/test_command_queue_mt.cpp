#include "core/command_queue_mt.h"
#include "core/reference.h"
#include "core/ustring.h"
#include "core/vector.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Large enough that a 1 KiB ring holds only four of its commands (each slot
// is a little under 256 bytes), small enough that two always fit.
struct Blob {
	int id = 0;
	char payload[196] = {};
};

// Far too large for a 1 KiB ring: no slot of it can ever fit.
struct Huge {
	char payload[600] = {};
};

// The consumer side. Only the consuming thread runs these methods, so the
// plain containers need no lock; tests read them after joining.
class Target {
public:
	std::vector<int> ran;
	std::vector<std::string> texts;
	std::vector<int> per_producer[4];
	std::atomic<int> done[4] = {};
	std::atomic<int> count{ 0 };
	bool exit = false;

	void add(int p_value) {
		ran.push_back(p_value);
		count++;
	}
	void add_blob(Blob p_blob) { add(p_blob.id); }
	void add_huge(const Huge &p_huge) { add(-1); }
	int describe_huge(const Huge &p_huge) { return 1; }
	void join_texts(const String &p_a, const String &p_b) { texts.push_back(std::string((p_a + p_b).utf8().get_data())); }
	void sum_vector(const Vector<int> &p_values) {
		int sum = 0;
		for (int i = 0; i < p_values.size(); i++) {
			sum += p_values[i];
		}
		add(sum);
	}
	void hold(const Ref<Reference> &p_ref) { add(int(p_ref->reference_get_count())); }
	int square(int p_value) const { return p_value * p_value; }
	String describe(const String &p_name, int p_n) { return p_name + ":" + itos(p_n); }
	std::thread::id where() { return std::this_thread::get_id(); }
	void record(int p_producer, int p_seq) {
		per_producer[p_producer].push_back(p_seq);
		done[p_producer] = p_seq + 1;
		count++;
	}
	void quit() { exit = true; }
};

// Runs p_fn on its own thread and gives it p_seconds to return. A call that
// never returns (a queue that waits for room it cannot get) would otherwise
// hang the whole run until the test timeout.
template <class F>
void must_finish(const char *p_what, F p_fn, int p_seconds = 20) {
	std::atomic<bool> finished{ false };
	std::thread t([&] {
		p_fn();
		finished = true;
	});
	const Clock::time_point deadline = Clock::now() + std::chrono::seconds(p_seconds);
	while (!finished && Clock::now() < deadline) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	if (!finished) {
		fprintf(stderr, "%s did not return within %d s\n", p_what, p_seconds);
		std::abort();
	}
	t.join();
}

template <class C>
bool wait_until(C p_cond, int p_ms = 20000) {
	const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(p_ms);
	while (!p_cond()) {
		if (Clock::now() >= deadline) {
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

void server_loop(CommandQueueMT *p_queue, Target *p_target) {
	while (!p_target->exit) {
		p_queue->wait_and_flush_one();
	}
	p_queue->flush_all();
}

// References need the name table.
class CommandQueueMTTest : public ::testing::Test {};

} // namespace

TEST_F(CommandQueueMTTest, WithoutServerThreadCommandsWaitForFlushAllAndRunInOrder) {
	CommandQueueMT queue(false);
	Target t;
	Vector<int> values;
	values.push_back(2);
	values.push_back(3);

	queue.push(&t, &Target::add, 1);
	queue.push(&t, &Target::join_texts, "ab", String("cd")); // The literal is copied as a String.
	queue.push(&t, &Target::sum_vector, values);
	values.write[0] = 100; // The command holds its own copy.
	queue.push(&t, &Target::add, 4);
	EXPECT_TRUE(t.ran.empty());

	queue.lock();
	EXPECT_FALSE(queue.dealloc_one()); // The oldest command has not run yet.
	queue.unlock();

	queue.flush_all();
	EXPECT_EQ(t.ran, (std::vector<int>{ 1, 5, 4 }));
	EXPECT_EQ(t.texts, (std::vector<std::string>{ "abcd" }));
	EXPECT_FALSE(queue.flush_one());

	// Run slots are reclaimed only when a writer asks for room.
	queue.lock();
	int reclaimed = 0;
	while (queue.dealloc_one()) {
		reclaimed++;
	}
	queue.unlock();
	EXPECT_EQ(reclaimed, 4);
}

TEST_F(CommandQueueMTTest, RingWrapsManyTimesWithoutLosingOrReorderingCommands) {
	CommandQueueMT queue(false, 1);
	Target t;
	// At most two commands pending, the reader one behind the writer: every
	// wrap happens while unread commands sit before the end of the ring.
	const int total = 200;
	std::vector<int> expected;
	must_finish("pushing into a wrapping ring", [&] {
		for (int i = 0; i < total; i++) {
			Blob b;
			b.id = i;
			queue.push(&t, &Target::add_blob, b);
			if (i >= 1) {
				EXPECT_TRUE(queue.flush_one(i % 2 == 0));
			}
		}
		queue.flush_all();
	});
	for (int i = 0; i < total; i++) {
		expected.push_back(i);
	}
	EXPECT_EQ(t.ran, expected);
	EXPECT_FALSE(queue.flush_one());
}

TEST_F(CommandQueueMTTest, WrapPostsAnExtraWakeUpThatRunsNothing) {
	CommandQueueMT queue(true, 1);
	Target t;
	// Four slots fill the 1 KiB ring to within a few bytes of its end.
	for (int i = 0; i < 4; i++) {
		Blob b;
		b.id = i;
		queue.push(&t, &Target::add_blob, b);
	}
	must_finish("draining four commands", [&] {
		for (int i = 0; i < 4; i++) {
			queue.wait_and_flush_one();
		}
	});
	// The fifth goes to offset 0 behind a wrap marker: one post for the
	// wrap, one for the push.
	Blob b;
	b.id = 4;
	queue.push(&t, &Target::add_blob, b);
	must_finish("the wrapped command", [&] { queue.wait_and_flush_one(); });
	EXPECT_EQ(t.ran, (std::vector<int>{ 0, 1, 2, 3, 4 }));
	must_finish("the wrap's wake-up", [&] { queue.wait_and_flush_one(); });
	EXPECT_EQ(t.ran.size(), 5u);
	EXPECT_FALSE(queue.flush_one());
}

TEST_F(CommandQueueMTTest, FullRingBlocksThePusherUntilTheConsumerRuns) {
	CommandQueueMT queue(false, 1);
	Target t;
	const int total = 10;
	std::atomic<int> pushed{ 0 };
	std::thread pusher([&] {
		for (int i = 0; i < total; i++) {
			Blob b;
			b.id = i;
			queue.push(&t, &Target::add_blob, b);
			pushed++;
		}
	});

	// The pusher stalls once the ring is full, and stays stalled.
	int stalled_at = -1;
	ASSERT_TRUE(wait_until([&] {
		int before = pushed;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		if (pushed == before && before > 0) {
			stalled_at = before;
			return true;
		}
		return false;
	}));
	EXPECT_GE(stalled_at, 2);
	EXPECT_LT(stalled_at, total);
	EXPECT_TRUE(t.ran.empty());

	// Running commands one at a time frees room and lets it finish.
	ASSERT_TRUE(wait_until([&] {
		queue.flush_one();
		return pushed == total;
	}));
	pusher.join();
	queue.flush_all();
	std::vector<int> expected;
	for (int i = 0; i < total; i++) {
		expected.push_back(i);
	}
	EXPECT_EQ(t.ran, expected);
}

TEST_F(CommandQueueMTTest, CommandThatCanNeverFitIsRefusedWithoutBlocking) {
	CommandQueueMT queue(false, 1);
	Target t;
	ErrorCapture errors;
	Huge h;
	int result = -7;

	must_finish("refused pushes", [&] {
		queue.push(&t, &Target::add_huge, h);
		// Each refused synchronous push gives its sync slot back: more than
		// eight in a row would otherwise wait for a slot forever.
		for (int i = 0; i < 9; i++) {
			queue.push_and_sync(&t, &Target::add_huge, h);
		}
		queue.push_and_ret(&t, &Target::describe_huge, h, &result);
	});
	ASSERT_EQ(errors.count(), 11u);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.error, "Condition \"alloc_size * 2 + sizeof(uint32_t) > command_mem_size\" is true. Returned: nullptr");
		EXPECT_EQ(r.function, "allocate");
		EXPECT_EQ(r.file, "./core/command_queue_mt.h");
	}
	EXPECT_EQ(result, -7);
	queue.flush_all();
	EXPECT_TRUE(t.ran.empty());

	// The queue still works for commands that fit.
	queue.push(&t, &Target::add, 9);
	queue.flush_all();
	EXPECT_EQ(t.ran, (std::vector<int>{ 9 }));
}

TEST_F(CommandQueueMTTest, WaitAndFlushOneIsRefusedWithoutServerSemaphore) {
	CommandQueueMT queue(false);
	Target t;
	queue.push(&t, &Target::add, 1);
	ErrorCapture errors;
	queue.wait_and_flush_one();
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!sync\" is true.");
	EXPECT_EQ(errors.last().function, "wait_and_flush_one");
	EXPECT_TRUE(t.ran.empty());
	queue.flush_all();
	EXPECT_EQ(t.ran, (std::vector<int>{ 1 }));
}

TEST_F(CommandQueueMTTest, OutOfRangeSizeIsClampedWithAnErrorLine) {
	ErrorCapture errors;
	CommandQueueMT queue(false, 0);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Command queue size of 0 KiB is out of range; clamped to 1 to 1048576 KiB.");
	Target t;
	Blob b;
	b.id = 3;
	queue.push(&t, &Target::add_blob, b); // Fits the 1 KiB minimum.
	queue.flush_all();
	EXPECT_EQ(t.ran, (std::vector<int>{ 3 }));
}

TEST_F(CommandQueueMTTest, RefArgumentIsHeldUntilTheCommandIsDestroyed) {
	Target t;
	Ref<Reference> ref(memnew(Reference));
	{
		CommandQueueMT queue(false);
		queue.push(&t, &Target::hold, ref);
		EXPECT_EQ(ref->reference_get_count(), 2u);
		queue.flush_all();
		EXPECT_EQ(t.ran, (std::vector<int>{ 2 }));
		EXPECT_EQ(ref->reference_get_count(), 1u);

		// Left in the ring when the queue goes away: not run, but released.
		queue.push(&t, &Target::hold, ref);
		queue.push(&t, &Target::hold, ref);
		EXPECT_EQ(ref->reference_get_count(), 3u);
	}
	EXPECT_EQ(t.ran.size(), 1u);
	EXPECT_EQ(ref->reference_get_count(), 1u);
}

TEST_F(CommandQueueMTTest, SynchronousPushesReturnResultsComputedOnTheServerThread) {
	CommandQueueMT queue(true);
	Target t;
	std::thread server(server_loop, &queue, &t);

	int squared = 0;
	queue.push_and_ret(&t, &Target::square, 12, &squared);
	EXPECT_EQ(squared, 144);
	String text;
	queue.push_and_ret(&t, &Target::describe, "count", 3, &text);
	EXPECT_EQ(std::string(text.utf8().get_data()), "count:3");
	std::thread::id ran_on;
	queue.push_and_ret(&t, &Target::where, &ran_on);
	EXPECT_EQ(ran_on, server.get_id());
	EXPECT_NE(ran_on, std::this_thread::get_id());

	queue.push(&t, &Target::add, 5);
	queue.push_and_sync(&t, &Target::add, 6);
	EXPECT_EQ(t.count.load(), 2); // The earlier asynchronous one ran first.

	queue.push(&t, &Target::quit);
	server.join();
	EXPECT_EQ(t.ran, (std::vector<int>{ 5, 6 }));
}

TEST_F(CommandQueueMTTest, FourPushersAndAServerThreadThroughASmallRing) {
	// A 4 KiB ring, so the pushers wrap it many times and often find it full.
	CommandQueueMT queue(true, 4);
	Target t;
	Ref<Reference> shared(memnew(Reference));
	std::thread server(server_loop, &queue, &t);

	const int per_pusher = 1500;
	std::atomic<int> failures{ 0 };
	std::vector<std::thread> pushers;
	for (int p = 0; p < 4; p++) {
		pushers.emplace_back([&, p] {
			for (int i = 0; i < per_pusher; i++) {
				if (i % 97 == 0) {
					int r = -1;
					queue.push_and_ret(&t, &Target::square, i, &r);
					if (r != i * i) {
						failures++;
					}
				} else if (i % 131 == 0) {
					queue.push_and_sync(&t, &Target::record, p, i);
					// Everything this pusher queued before has run too.
					if (t.done[p] != i + 1) {
						failures++;
					}
					continue;
				} else if (i % 10 == 0) {
					queue.push(&t, &Target::hold, shared);
				}
				queue.push(&t, &Target::record, p, i);
			}
		});
	}
	for (std::thread &th : pushers) {
		th.join();
	}
	queue.push(&t, &Target::quit);
	server.join();

	EXPECT_EQ(failures.load(), 0);
	std::vector<int> expected;
	for (int i = 0; i < per_pusher; i++) {
		expected.push_back(i);
	}
	for (int p = 0; p < 4; p++) {
		EXPECT_EQ(t.per_producer[p], expected) << "pusher " << p;
	}
	EXPECT_FALSE(queue.flush_one());
	EXPECT_EQ(shared->reference_get_count(), 1u);
}

TEST_F(CommandQueueMTTest, NinthSimultaneousSynchronousPushWaitsForAFreeSlot) {
	CommandQueueMT queue(false);
	Target t;
	std::vector<std::thread> pushers;
	std::atomic<int> returned{ 0 };
	for (int i = 0; i < 9; i++) {
		pushers.emplace_back([&, i] {
			queue.push_and_sync(&t, &Target::add, i);
			returned++;
		});
	}
	// Give all nine time to reach the queue; nobody consumes meanwhile.
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	EXPECT_EQ(returned.load(), 0);

	queue.flush_all();
	ASSERT_EQ(t.ran.size(), 8u); // The ninth had no slot, so nothing queued.
	ASSERT_TRUE(wait_until([&] { return returned >= 8; }));

	// A finished pusher's slot lets the ninth in.
	ASSERT_TRUE(wait_until([&] {
		queue.flush_all();
		return t.ran.size() == 9;
	}));
	for (std::thread &th : pushers) {
		th.join();
	}
	EXPECT_EQ(returned.load(), 9);
	std::vector<int> sorted = t.ran;
	std::sort(sorted.begin(), sorted.end());
	EXPECT_EQ(sorted, (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
}
