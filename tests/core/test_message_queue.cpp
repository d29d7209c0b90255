#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/object.h"
#include "core/reference.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> mq_log;

class MqTarget : public Object {
	QNCLASS(MqTarget, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "record", &MqTarget::_record, MethodInfo("record"));
		ClassDB::bind_method(D_METHOD("take_int", "value"), &MqTarget::take_int);
		ClassDB::bind_method(D_METHOD("count"), &MqTarget::count);
	}

	void _notification(int p_what) {
		if (p_what >= 100) {
			mq_log.push_back("notify(" + std::to_string(p_what) + ")");
		}
	}

	bool _set(const StringName &p_name, const Variant &p_value) {
		mq_log.push_back("set " + u8(p_name) + "=" + u8(p_value));
		return true;
	}

public:
	std::function<void()> on_record;
	std::atomic<int> counted{ 0 };

	Variant _record(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_OK;
		std::string entry = "record(";
		for (int i = 0; i < p_argcount; i++) {
			entry += (i ? ", " : "") + u8(String(*p_args[i]));
		}
		mq_log.push_back(entry + ")");
		if (on_record) {
			on_record();
		}
		return Variant();
	}
	void take_int(int p_value) { mq_log.push_back("take_int(" + std::to_string(p_value) + ")"); }
	// Used from many threads at once: touches nothing but an atomic.
	void count() { counted++; }
};

// Counts live instances, to see that queued arguments are released.
class MqPayload : public Reference {
	QNCLASS(MqPayload, Reference);

public:
	static std::atomic<int> alive;
	MqPayload() { alive++; }
	~MqPayload() { alive--; }
};
std::atomic<int> MqPayload::alive{ 0 };

class MessageQueueTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ClassDB::register_class<MqTarget>();
		ClassDB::register_class<MqPayload>();
	}

	void SetUp() override {
		mq_log.clear();
		if (MessageQueue::get_singleton()) {
			GTEST_SKIP() << "a message queue outlives the tests of this process";
		}
	}
};

// What statistics() printed, as lines.
std::vector<std::string> statistics_of(MessageQueue &p_queue) {
	PrintCapture prints;
	p_queue.statistics();
	return prints.lines;
}

TEST_F(MessageQueueTest, DeliversCallsSetsAndNotificationsInPushOrder) {
	MessageQueue queue(4096);
	ASSERT_EQ(MessageQueue::get_singleton(), &queue);
	MqTarget *t = memnew(MqTarget);

	// The fixed-argument form stops at the first NIL.
	EXPECT_EQ(queue.push_call(t->get_instance_id(), "record", 1, Variant(), 3), OK);
	EXPECT_EQ(queue.push_set(t, "speed", 2.5), OK);
	EXPECT_EQ(queue.push_notification(t, 321), OK);
	EXPECT_EQ(queue.push_call(t, "take_int", 9), OK);
	Variant a = "a", b = Variant(), c = 7;
	const Variant *args[] = { &a, &b, &c };
	EXPECT_EQ(queue.push_call(t->get_instance_id(), "record", args, 3, true), OK); // NIL passes here.

	EXPECT_TRUE(mq_log.empty());
	// Sets, then calls, then notifications; names in name-table order.
	const bool record_first = StringName("record") < StringName("take_int");
	std::vector<std::string> stats = { "TOTAL BYTES: 264", "NULL count: 0", "SET speed: 1",
		record_first ? "CALL record: 2" : "CALL take_int: 1", record_first ? "CALL take_int: 1" : "CALL record: 2", "NOTIFY 321: 1" };
	EXPECT_EQ(statistics_of(queue), stats);

	queue.flush();
	std::vector<std::string> expected = { "record(1)", "set speed=2.5", "notify(321)", "take_int(9)", "record(a, Null, 7)" };
	EXPECT_EQ(mq_log, expected);
	EXPECT_EQ(queue.get_max_buffer_usage(), 264u); // 48 + 48 + 24 + 48 + 96.
	EXPECT_FALSE(queue.is_flushing());
	EXPECT_EQ(statistics_of(queue)[0], "TOTAL BYTES: 0");

	memdelete(t);
}

TEST_F(MessageQueueTest, MaxBufferUsageAfterOneSet) {
	MessageQueue queue(4096);
	MqTarget *t = memnew(MqTarget);
	queue.push_set(t, "x", 1);
	queue.flush();
	EXPECT_EQ(queue.get_max_buffer_usage(), 48u);
	memdelete(t);
}

TEST_F(MessageQueueTest, ABufferIsNeverFilledExactly) {
	MessageQueue queue(96);
	MqTarget *t = memnew(MqTarget);
	const std::string id = std::to_string(t->get_instance_id());

	ASSERT_EQ(queue.push_call(t, "record", 1, 2), OK); // 72 bytes.
	ErrorCapture errors;
	PrintCapture prints;
	EXPECT_EQ(queue.push_notification(t, 5), ERR_OUT_OF_MEMORY); // Would reach exactly 96.
	std::vector<std::string> expected = { "Failed notification: 5 target ID: " + id, "TOTAL BYTES: 72", "NULL count: 0", "CALL record: 1" };
	EXPECT_EQ(prints.lines, expected);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Method failed. Returning: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(errors.last().message, "Message queue out of memory. Try increasing 'memory/limits/message_queue/max_size_kb' in project settings.");
	EXPECT_EQ(errors.last().function, "push_notification");
	EXPECT_EQ(errors.last().file, "core/message_queue.cpp");

	prints.lines.clear();
	EXPECT_EQ(queue.push_set(t, "speed", 1), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(prints.lines[0], "Failed set: MqTarget:speed target ID: " + id);
	EXPECT_EQ(errors.last().function, "push_set");

	// The earlier message stays queued.
	queue.flush();
	EXPECT_EQ(mq_log, std::vector<std::string>{ "record(1, 2)" });

	// After the flush the whole buffer is free again: 72 bytes fit.
	EXPECT_EQ(queue.push_call(t, "record", 3, 4), OK);
	queue.flush();
	memdelete(t);
}

TEST_F(MessageQueueTest, FreedTargetsAreSkippedAndCountedAsNull) {
	MessageQueue queue(72);
	MqTarget *t = memnew(MqTarget);
	const ObjectID id = t->get_instance_id();
	{
		Ref<MqPayload> payload;
		payload.instance();
		ASSERT_EQ(queue.push_call(id, "record", Variant(payload.ptr())), OK);
	}
	EXPECT_EQ(MqPayload::alive.load(), 1); // Held by the queue.
	memdelete(t);

	ErrorCapture errors;
	PrintCapture prints;
	EXPECT_EQ(queue.push_call(id, "take_int", 1), ERR_OUT_OF_MEMORY);
	std::vector<std::string> expected = { "Failed method: :take_int target ID: " + std::to_string(id), "Object was deleted while awaiting a callback", "TOTAL BYTES: 48", "NULL count: 1" };
	EXPECT_EQ(prints.lines, expected);
	EXPECT_EQ(errors.last().function, "push_call");

	queue.flush();
	EXPECT_TRUE(mq_log.empty());
	EXPECT_EQ(MqPayload::alive.load(), 0); // Released all the same.
}

TEST_F(MessageQueueTest, UndeliveredMessagesAreReleasedWithTheQueue) {
	{
		MessageQueue queue(4096);
		MqTarget *t = memnew(MqTarget);
		Ref<MqPayload> payload;
		payload.instance();
		queue.push_call(t, "record", Variant(payload.ptr()), Variant(payload.ptr()));
		queue.push_set(t, "p", Variant(payload.ptr()));
		payload.unref();
		EXPECT_EQ(MqPayload::alive.load(), 1);
		memdelete(t);
	}
	EXPECT_EQ(MqPayload::alive.load(), 0);
	EXPECT_TRUE(mq_log.empty());
	EXPECT_EQ(MessageQueue::get_singleton(), nullptr);
}

TEST_F(MessageQueueTest, NotificationCodesOutsideTheFieldAreRefused) {
	MessageQueue queue(4096);
	MqTarget *t = memnew(MqTarget);
	ErrorCapture errors;

	EXPECT_EQ(queue.push_notification(t, -1), ERR_INVALID_PARAMETER);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_notification < 0\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(errors.last().function, "push_notification");
	// Would arrive as a negative code.
	EXPECT_EQ(queue.push_notification(t, 40000), ERR_INVALID_PARAMETER);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(queue.push_notification(t, 32767), OK);

	queue.flush();
	EXPECT_EQ(mq_log, std::vector<std::string>{ "notify(32767)" });
	memdelete(t);
}

TEST_F(MessageQueueTest, MessagesPushedDuringAFlushAreDeliveredByIt) {
	MessageQueue queue(4096);
	MqTarget *t = memnew(MqTarget);
	int remaining = 3;
	t->on_record = [&]() {
		if (remaining-- > 0) {
			queue.push_call(t, "record", remaining);
		}
	};
	queue.push_call(t, "record", 100);
	queue.flush();
	std::vector<std::string> expected = { "record(100)", "record(2)", "record(1)", "record(0)" };
	EXPECT_EQ(mq_log, expected);
	EXPECT_EQ(statistics_of(queue)[0], "TOTAL BYTES: 0");
	// The usage is taken when a flush starts: one message then.
	EXPECT_EQ(queue.get_max_buffer_usage(), 48u);
	memdelete(t);
}

TEST_F(MessageQueueTest, StatisticsDuringAFlushSkipTakenMessages) {
	MessageQueue queue(120);
	MqTarget *t = memnew(MqTarget);
	const std::string id = std::to_string(t->get_instance_id());
	Error overflow = OK;
	std::vector<std::string> printed;
	t->on_record = [&]() {
		// The delivered message is destroyed without the lock; the report
		// must not read it.
		PrintCapture prints;
		ErrorCapture errors;
		overflow = queue.push_call(t, "record", 1, 2, 3); // 96 more bytes.
		printed = prints.lines;
		t->on_record = nullptr;
	};
	queue.push_call(t, "record");
	queue.push_call(t, "take_int");
	queue.flush();

	EXPECT_EQ(overflow, ERR_OUT_OF_MEMORY);
	std::vector<std::string> expected = { "Failed method: MqTarget:record target ID: " + id, "TOTAL BYTES: 48", "NULL count: 0", "CALL take_int: 1" };
	EXPECT_EQ(printed, expected);
	memdelete(t);
}

TEST_F(MessageQueueTest, AFlushInsideAFlushIsRefused) {
	MessageQueue queue(4096);
	MqTarget *t = memnew(MqTarget);
	ErrorCapture errors;
	bool inner_saw_flushing = false;
	t->on_record = [&]() {
		inner_saw_flushing = queue.is_flushing();
		queue.flush();
		t->on_record = nullptr;
	};
	queue.push_call(t, "record", 1);
	queue.push_call(t, "record", 2);
	queue.flush();

	EXPECT_TRUE(inner_saw_flushing);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"flushing\" is true.");
	EXPECT_EQ(errors.last().function, "flush");
	EXPECT_EQ(mq_log, (std::vector<std::string>{ "record(1)", "record(2)" }));

	// The lock is free afterwards: another thread can push.
	std::thread pusher([&]() { queue.push_call(t, "record", 3); });
	pusher.join();
	queue.flush();
	EXPECT_EQ(mq_log.back(), "record(3)");
	memdelete(t);
}

TEST_F(MessageQueueTest, FailedCallsAreReportedOnlyWithTheShowErrorFlag) {
	MessageQueue queue(4096);
	MqTarget *t = memnew(MqTarget);
	Variant one = 1, two = 2;
	const Variant *args[] = { &one, &two };
	ErrorCapture errors;

	queue.push_call(t->get_instance_id(), "take_int", args, 2, false);
	queue.push_call(t, "no_such_method");
	queue.flush();
	EXPECT_EQ(errors.count(), 0u);

	queue.push_call(t->get_instance_id(), "take_int", args, 2, true);
	queue.flush();
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Error calling deferred method: 'MqTarget::take_int': Method expected 1 arguments, but called with 2..");
	EXPECT_EQ(errors.last().function, "_call_function");
	memdelete(t);
}

TEST_F(MessageQueueTest, ASecondQueueIsRefused) {
	MessageQueue queue(4096);
	ErrorCapture errors;
	{
		MessageQueue second(4096);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"singleton != nullptr\" is true.");
		EXPECT_EQ(errors.last().message, "A MessageQueue singleton already exists.");
		EXPECT_EQ(errors.last().function, "MessageQueue");
		EXPECT_EQ(second.get_buffer_size(), 0u);
		PrintCapture prints;
		EXPECT_EQ(second.push_notification(ObjectID(1), 1), ERR_OUT_OF_MEMORY);
	}
	EXPECT_EQ(MessageQueue::get_singleton(), &queue);
}

TEST_F(MessageQueueTest, DefaultCapacityComesFromTheSetting) {
	MessageQueue queue;
	// The setting's default, 4096 KiB.
	EXPECT_EQ(queue.get_buffer_size(), 4194304u);
}

// Several threads push while one flushes over and over: every message is
// delivered exactly once.
TEST_F(MessageQueueTest, StressPushesFromThreadsDuringFlushes) {
	MessageQueue queue(1024 * 1024);
	const int threads = 4;
	const int per_thread = 20000;
	std::vector<MqTarget *> targets;
	for (int i = 0; i < threads; i++) {
		targets.push_back(memnew(MqTarget));
	}

	std::atomic<int> pushed{ 0 };
	std::atomic<int> done{ 0 };
	std::vector<std::thread> workers;
	for (int i = 0; i < threads; i++) {
		workers.emplace_back([&, i]() {
			for (int n = 0; n < per_thread; n++) {
				// A full buffer refuses; try again after the next flush.
				while (queue.push_call(targets[i], "count") != OK) {
					std::this_thread::yield();
				}
				pushed++;
			}
			done++;
		});
	}

	{
		PrintCapture silence; // Overflow reports while the buffer is full.
		ErrorCapture errors;
		while (done.load() < threads) {
			queue.flush();
		}
		queue.flush();
		for (std::thread &w : workers) {
			w.join();
		}
		queue.flush();
	}

	int delivered = 0;
	for (MqTarget *t : targets) {
		EXPECT_EQ(t->counted.load(), per_thread);
		delivered += t->counted.load();
		memdelete(t);
	}
	EXPECT_EQ(delivered, pushed.load());
}

} // namespace
