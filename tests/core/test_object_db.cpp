#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "core/resource.h"

#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Stands in for the scene layer's Node: the leak report names any leaked
// object of a class called "Node" through that class's "get_name" bind.
namespace leak_scene {
class Node : public Object {
	QNCLASS(Node, Object);

public:
	String get_name() const { return "Probe"; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("get_name"), &Node::get_name);
	}
};
} // namespace leak_scene

namespace {

class LeakProbe : public Object {
	QNCLASS(LeakProbe, Object);
};

class StressObject : public Object {
	QNCLASS(StressObject, Object);
};

class ObjectDBTest : public ::testing::Test {};

std::vector<Object *> walked;
void collect_object(Object *p_object) {
	walked.push_back(p_object);
}

// Runs p_body in a newly started copy of the test program, where no object
// has been made yet and the database is untouched by other tests. p_body
// returns what went wrong, or an empty text.
void run_in_fresh_process(const std::function<std::string()> &p_body) {
	const std::string style = GTEST_FLAG_GET(death_test_style);
	// "threadsafe" starts the program anew instead of forking this one.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
	    {
		    // Names, as start-up sets them up; the new copy starts without.
		    ensure_name_table();
		    std::string failure = p_body();
		    fputs(failure.c_str(), stderr);
		    std::exit(failure.empty() ? 0 : 1);
	    },
	    ::testing::ExitedWithCode(0), "");
	GTEST_FLAG_SET(death_test_style, style);
}

#define FRESH_CHECK(m_cond)                                  \
	if (!(m_cond)) {                                         \
		failure += std::string("failed: ") + #m_cond + "\n"; \
	} else                                                   \
		((void)0)

TEST_F(ObjectDBTest, LookupsCountingAndWalking) {
	const int base_count = ObjectDB::get_object_count();
	Object *a = memnew(Object);
	Object *b = memnew(LeakProbe);
	Object *c = memnew(Object);
	EXPECT_EQ(ObjectDB::get_object_count(), base_count + 3);

	EXPECT_EQ(ObjectDB::get_instance(b->get_instance_id()), b);
	EXPECT_TRUE(ObjectDB::is_registered_pointer(b));
	EXPECT_TRUE(ObjectDB::instance_validate(b));
	EXPECT_EQ(ObjectDB::get_instance(0), nullptr);
	EXPECT_EQ(ObjectDB::get_instance(c->get_instance_id() + 1000), nullptr);
	int not_an_object = 0;
	EXPECT_FALSE(ObjectDB::is_registered_pointer(reinterpret_cast<Object *>(&not_an_object)));

	walked.clear();
	ObjectDB::debug_objects(collect_object);
	EXPECT_EQ(int(walked.size()), base_count + 3);
	for (Object *o : { a, b, c }) {
		EXPECT_EQ(std::count(walked.begin(), walked.end(), o), 1);
	}

	ObjectID b_id = b->get_instance_id();
	memdelete(b);
	EXPECT_EQ(ObjectDB::get_object_count(), base_count + 2);
	EXPECT_EQ(ObjectDB::get_instance(b_id), nullptr);

	memdelete(a);
	memdelete(c);
	EXPECT_EQ(ObjectDB::get_object_count(), base_count);
}

TEST_F(ObjectDBTest, RegisteringTwiceIsRefused) {
	Object *a = memnew(Object);
	ObjectID a_id = a->get_instance_id();
	{
		ErrorCapture errors;
		EXPECT_EQ(ObjectDB::add_instance(a), 0u);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"p_object->get_instance_id() != 0\" is true. Returned: 0");
		EXPECT_EQ(errors.last().function, "add_instance");
		EXPECT_EQ(errors.last().file, "core/object.cpp");
	}
	EXPECT_EQ(ObjectDB::get_instance(a_id), a);

	// The counter did not move.
	Object *b = memnew(Object);
	EXPECT_EQ(b->get_instance_id(), a_id + 1);
	memdelete(a);
	memdelete(b);
}

TEST_F(ObjectDBTest, RemovedObjectIsNoLongerFound) {
	Object *a = memnew(Object);
	ObjectID a_id = a->get_instance_id();
	const int count = ObjectDB::get_object_count();

	ErrorCapture errors;
	ObjectDB::remove_instance(a);
	EXPECT_EQ(ObjectDB::get_instance(a_id), nullptr);
	EXPECT_FALSE(ObjectDB::is_registered_pointer(a));
	EXPECT_EQ(ObjectDB::get_object_count(), count - 1);
	EXPECT_EQ(a->get_instance_id(), a_id); // Only the destructor clears it.

	// Removing again, and the destructor's own removal, change nothing.
	ObjectDB::remove_instance(a);
	memdelete(a);
	EXPECT_EQ(ObjectDB::get_object_count(), count - 1);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(ObjectDBTest, FirstObjectOfTheProcessGetsIdTwo) {
	run_in_fresh_process([]() {
		std::string failure;
		Object *first = memnew(Object);
		Object *second = memnew(LeakProbe);
		FRESH_CHECK(first->get_instance_id() == 2);
		FRESH_CHECK(second->get_instance_id() == 3);
		memdelete(first);
		Object *third = memnew(Object);
		FRESH_CHECK(third->get_instance_id() == 4);
		memdelete(second);
		memdelete(third);
		return failure;
	});
}

TEST_F(ObjectDBTest, CleanupWithNothingLeakedPrintsNothing) {
	run_in_fresh_process([]() {
		std::string failure;
		TestOS os;
		os.set_stdout_verbose(true);
		ErrorCapture errors;
		PrintCapture prints;
		memdelete(memnew(Object));
		ObjectDB::cleanup();
		FRESH_CHECK(errors.count() == 0);
		FRESH_CHECK(prints.lines.empty());
		FRESH_CHECK(os.logger->out.empty());
		FRESH_CHECK(os.logger->err.empty());
		return failure;
	});
}

TEST_F(ObjectDBTest, CleanupWarnsOfLeaksWithoutDetailsUnlessVerbose) {
	run_in_fresh_process([]() {
		std::string failure;
		TestOS os;
		ErrorCapture errors;
		PrintCapture prints;
		Object *leaked = memnew(LeakProbe);
		ObjectDB::cleanup();

		FRESH_CHECK(errors.count() == 1);
		if (errors.count() == 1) {
			FRESH_CHECK(errors.last().error == "ObjectDB instances leaked at exit (run with --verbose for details).");
			FRESH_CHECK(errors.last().message.empty());
			FRESH_CHECK(errors.last().function == "cleanup");
			FRESH_CHECK(errors.last().type == ERR_HANDLER_WARNING);
		}
		FRESH_CHECK(prints.lines.empty());
		FRESH_CHECK(ObjectDB::get_object_count() == 0);
		FRESH_CHECK(ObjectDB::get_instance(2) == nullptr);
		FRESH_CHECK(!ObjectDB::is_registered_pointer(leaked));

		// The leaked object itself was neither destroyed nor freed.
		FRESH_CHECK(u8(leaked->get_class()) == "LeakProbe");
		memdelete(leaked);
		FRESH_CHECK(errors.count() == 1);
		return failure;
	});
}

TEST_F(ObjectDBTest, VerboseCleanupListsEachLeakedObjectThenTheHint) {
	run_in_fresh_process([]() {
		std::string failure;
		TestOS os;
		os.set_stdout_verbose(true);
		ErrorCapture errors;
		PrintCapture prints;
		Object *plain = memnew(Object);
		Object *probe = memnew(LeakProbe);
		Object *more = memnew(LeakProbe);
		memdelete(more);

		// The lines follow the database's own order.
		walked.clear();
		ObjectDB::debug_objects(collect_object);
		std::vector<std::string> expected;
		for (Object *o : walked) {
			expected.push_back("Leaked instance: " + u8(o->get_class()) + ":" + std::to_string(o->get_instance_id()));
		}
		expected.push_back("Hint: Leaked instances typically happen when nodes are removed from the scene tree (with `remove_child()`) but not freed (with `free()` or `queue_free()`).");

		ObjectDB::cleanup();

		FRESH_CHECK(walked.size() == 2);
		FRESH_CHECK(std::count(expected.begin(), expected.end(), "Leaked instance: Object:2") == 1);
		FRESH_CHECK(std::count(expected.begin(), expected.end(), "Leaked instance: LeakProbe:3") == 1);
		FRESH_CHECK(prints.lines == expected);
		FRESH_CHECK(errors.count() == 1);
		if (errors.count() == 1) {
			FRESH_CHECK(errors.last().error == "ObjectDB instances leaked at exit (run with --verbose for details).");
			FRESH_CHECK(errors.last().type == ERR_HANDLER_WARNING);
		}
		// The lines reach standard output through the OS layer too.
		std::string out;
		for (const std::string &line : expected) {
			out += line + "\n";
		}
		FRESH_CHECK(os.logger->out == out);

		memdelete(plain);
		memdelete(probe);
		FRESH_CHECK(prints.lines.size() == expected.size());
		return failure;
	});
}

// Nodes and resources get their name or path after the id, read through
// their classes' binds.
TEST_F(ObjectDBTest, VerboseCleanupNamesLeakedNodesAndResources) {
	run_in_fresh_process([]() {
		std::string failure;
		TestOS os;
		os.set_stdout_verbose(true);
		CoreStringNames::create();
		ClassDB::register_class<Resource>();
		ErrorCapture errors;
		PrintCapture prints;
		Object *node = memnew(leak_scene::Node);
		Resource *res = memnew(Resource);
		res->set_path("res://leaked.tres");
		Resource *unsaved = memnew(Resource);
		const std::string node_id = std::to_string(node->get_instance_id());
		const std::string res_id = std::to_string(res->get_instance_id());
		const std::string unsaved_id = std::to_string(unsaved->get_instance_id());

		ObjectDB::cleanup();

		FRESH_CHECK(prints.lines.size() == 4);
		for (const std::string &line : { "Leaked instance: Node:" + node_id + " - Node name: Probe", "Leaked instance: Resource:" + res_id + " - Resource path: res://leaked.tres", "Leaked instance: Resource:" + unsaved_id + " - Resource path: " }) {
			if (std::count(prints.lines.begin(), prints.lines.end(), line) != 1) {
				failure += "missing line: " + line + "\n";
			}
		}
		FRESH_CHECK(errors.count() == 1);
		memdelete(node);
		memdelete(res);
		memdelete(unsaved);
		return failure;
	});
}

// 10^5 objects made on four threads and freed in random order by whichever
// thread draws them, while the threads look ids up and hold liveness records
// of objects that other threads free.
TEST_F(ObjectDBTest, StressObjectsMadeAndFreedAcrossThreads) {
	const int threads = 4;
	const int per_thread = 25000;
	const int base_count = ObjectDB::get_object_count();

	// The one-time class set-up is not meant to run on two threads at once.
	memdelete(memnew(StressObject));

	std::mutex pool_mutex;
	std::vector<Object *> pool;
	std::vector<std::vector<ObjectID>> ids(threads);
	std::vector<std::vector<LivenessRecord *>> records(threads);
	std::atomic<int> failures{ 0 };

	auto worker = [&](int t) {
		std::mt19937 rng(7919 * (t + 1));
		int created = 0;
		while (true) {
			if (created < per_thread && rng() % 3 != 0) {
				Object *o = (rng() & 1) ? memnew(Object) : memnew(StressObject);
				ObjectID id = o->get_instance_id();
				ids[t].push_back(id);
				if (ObjectDB::get_instance(id) != o) {
					failures++;
				}
				if (rng() % 8 == 0) {
					records[t].push_back(o->_use_rc());
				}
				std::lock_guard<std::mutex> lock(pool_mutex);
				pool.push_back(o);
				created++;
				continue;
			}

			Object *victim = nullptr;
			{
				std::lock_guard<std::mutex> lock(pool_mutex);
				if (pool.empty()) {
					if (created == per_thread) {
						break;
					}
					continue;
				}
				size_t index = rng() % pool.size();
				victim = pool[index];
				pool[index] = pool.back();
				pool.pop_back();
			}
			ObjectID id = victim->get_instance_id();
			if (id == 0 || ObjectDB::get_instance(id) != victim) {
				failures++;
			}
			memdelete(victim);
			if (ObjectDB::get_instance(id) != nullptr) {
				failures++;
			}
		}
	};

	std::vector<std::thread> workers;
	for (int t = 0; t < threads; t++) {
		workers.emplace_back(worker, t);
	}
	for (std::thread &w : workers) {
		w.join();
	}

	EXPECT_EQ(failures.load(), 0);
	EXPECT_TRUE(pool.empty());
	EXPECT_EQ(ObjectDB::get_object_count(), base_count);

	std::vector<ObjectID> all;
	for (const std::vector<ObjectID> &list : ids) {
		all.insert(all.end(), list.begin(), list.end());
	}
	ASSERT_EQ(all.size(), size_t(threads * per_thread));
	std::sort(all.begin(), all.end());
	EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an id was handed out twice";
	EXPECT_GE(all.front(), 2u);
	// Every id was handed out once in a row of consecutive values, and none
	// resolves any more.
	EXPECT_EQ(all.back() - all.front(), ObjectID(all.size() - 1));
	int still_found = 0;
	for (ObjectID id : all) {
		still_found += ObjectDB::get_instance(id) != nullptr;
	}
	EXPECT_EQ(still_found, 0);

	int live_records = 0;
	for (const std::vector<LivenessRecord *> &list : records) {
		for (LivenessRecord *r : list) {
			live_records += r->object.load(std::memory_order_acquire) != nullptr;
			EXPECT_EQ(r->users.get(), 1u);
			EXPECT_TRUE(std::binary_search(all.begin(), all.end(), r->instance_id));
			LivenessRecord::release(r);
		}
	}
	EXPECT_EQ(live_records, 0);
}

} // namespace
