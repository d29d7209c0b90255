#include "core/object.h"
#include "core/reference.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts its live instances, so that a test sees exactly when one is deleted.
class Counted : public Reference {
	QNCLASS(Counted, Reference);

public:
	static std::atomic<int> alive;
	Counted() { alive++; }
	~Counted() override { alive--; }
};
std::atomic<int> Counted::alive{ 0 };

class CountedChild : public Counted {
	QNCLASS(CountedChild, Counted);
};

class Sibling : public Reference {
	QNCLASS(Sibling, Reference);

public:
	static int alive;
	Sibling() { alive++; }
	~Sibling() override { alive--; }
};
int Sibling::alive = 0;

// A singly linked chain in which each node is held only by its predecessor.
class ChainNode : public Counted {
	QNCLASS(ChainNode, Counted);

public:
	Ref<ChainNode> next;
};

class Clingy : public Counted {
	QNCLASS(Clingy, Counted);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_PREDELETE && refuse) {
			_refuse_deletion();
		}
	}

public:
	bool refuse = true;
};

class ReferenceTest : public ::testing::Test {
protected:
	void SetUp() override {
		Counted::alive = 0;
		Sibling::alive = 0;
	}
};

TEST_F(ReferenceTest, BirthCountIsTakenOverByTheFirstHandle) {
	Counted *raw = memnew(Counted);
	EXPECT_EQ(raw->reference_get_count(), 1u);
	{
		Ref<Counted> first(raw);
		EXPECT_EQ(raw->reference_get_count(), 1u);
		Ref<Counted> second(raw);
		EXPECT_EQ(raw->reference_get_count(), 2u);
		Ref<Counted> copy = first;
		EXPECT_EQ(raw->reference_get_count(), 3u);
		first.unref();
		EXPECT_TRUE(first.is_null());
		EXPECT_EQ(raw->reference_get_count(), 2u);
		EXPECT_EQ(Counted::alive, 1);
	}
	// The last handle deleted it.
	EXPECT_EQ(Counted::alive, 0);
}

TEST_F(ReferenceTest, InstanceLeavesOneCountAndTheOnlyHandleDeletes) {
	Ref<Counted> r;
	EXPECT_TRUE(r.is_null());
	r.instance();
	ASSERT_TRUE(r.is_valid());
	EXPECT_EQ(r->reference_get_count(), 1u);
	EXPECT_EQ(Counted::alive, 1);

	Counted *old = r.ptr();
	r.instance(); // Replaces, deleting the old one.
	EXPECT_NE(r.ptr(), old);
	EXPECT_EQ(r->reference_get_count(), 1u);
	EXPECT_EQ(Counted::alive, 1);

	r.unref();
	EXPECT_EQ(Counted::alive, 0);
	r.unref(); // Releasing an empty handle does nothing.
}

TEST_F(ReferenceTest, NeverHeldReferenceIsDeletedExplicitly) {
	Counted *raw = memnew(Counted);
	EXPECT_TRUE(raw->is_reference());
	EXPECT_EQ(u8(raw->get_class()), "Counted");
	EXPECT_TRUE(raw->is_class("Reference"));
	EXPECT_EQ(u8(Reference::get_parent_class_static()), "Object");
	memdelete(raw);
	EXPECT_EQ(Counted::alive, 0);
}

TEST_F(ReferenceTest, CountsStepByStep) {
	Counted *raw = memnew(Counted);
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(raw->reference());
	}
	EXPECT_EQ(raw->reference_get_count(), 5u);
	EXPECT_FALSE(raw->unreference()); // 5 to 4
	EXPECT_FALSE(raw->unreference());
	EXPECT_FALSE(raw->unreference());
	EXPECT_FALSE(raw->unreference()); // 2 to 1
	EXPECT_TRUE(raw->unreference());  // 1 to 0: the caller must delete.
	EXPECT_EQ(raw->reference_get_count(), 0u);

	// A count of 0 is final.
	EXPECT_FALSE(raw->reference());
	EXPECT_FALSE(raw->init_ref());
	EXPECT_EQ(raw->reference_get_count(), 0u);
	Ref<Counted> late(raw);
	EXPECT_TRUE(late.is_null());

	memdelete(raw);
	EXPECT_EQ(Counted::alive, 0);
}

TEST_F(ReferenceTest, AssigningTheSameObjectChangesNoCount) {
	Ref<Counted> a;
	a.instance();
	Ref<Counted> b = a;
	EXPECT_EQ(a->reference_get_count(), 2u);

	Ref<Counted> &alias = a;
	a = alias;
	a = b;
	Ref<Reference> as_base = a;
	EXPECT_EQ(a->reference_get_count(), 3u);
	as_base = a;
	as_base = b;
	EXPECT_EQ(a->reference_get_count(), 3u);

	EXPECT_TRUE(a == b);
	EXPECT_TRUE(a == b.ptr());
	EXPECT_FALSE(a != b);
}

TEST_F(ReferenceTest, HandlesCastBetweenClasses) {
	Ref<Counted> base = Ref<CountedChild>(memnew(CountedChild));
	ASSERT_TRUE(base.is_valid());
	EXPECT_EQ(base->reference_get_count(), 1u);

	// Down-cast to the object's own class.
	Ref<CountedChild> down = base;
	ASSERT_TRUE(down.is_valid());
	EXPECT_EQ(down.ptr(), base.ptr());
	EXPECT_EQ(base->reference_get_count(), 2u);

	// A sibling class gets nothing, and assigning it releases what it held.
	Ref<Sibling> sibling(memnew(Sibling));
	EXPECT_EQ(Sibling::alive, 1);
	Ref<Sibling> from_base = base;
	EXPECT_TRUE(from_base.is_null());
	sibling = base;
	EXPECT_TRUE(sibling.is_null());
	EXPECT_EQ(Sibling::alive, 0);
	EXPECT_EQ(base->reference_get_count(), 2u);

	// A parent-class object does not pass as the child class.
	Ref<CountedChild> wrong = Ref<Counted>(memnew(Counted));
	EXPECT_TRUE(wrong.is_null());
	EXPECT_EQ(Counted::alive, 1); // Only the CountedChild is left.

	// Assigning from an empty handle of another class empties this one.
	down = Ref<Sibling>();
	EXPECT_TRUE(down.is_null());
	EXPECT_EQ(base->reference_get_count(), 1u);

	base.unref();
	EXPECT_EQ(Counted::alive, 0);
}

TEST_F(ReferenceTest, RefPtrErasesTheClass) {
	Ref<CountedChild> child;
	child.instance();
	{
		RefPtr p = child;
		EXPECT_FALSE(p.is_null());
		EXPECT_EQ(p.ptr(), child.ptr());
		EXPECT_EQ(child->reference_get_count(), 2u);

		RefPtr q = p;
		EXPECT_TRUE(p == q);
		EXPECT_EQ(child->reference_get_count(), 3u);

		Ref<Counted> back(p);
		EXPECT_EQ(back.ptr(), child.ptr());
		Ref<Sibling> wrong(p);
		EXPECT_TRUE(wrong.is_null());
		EXPECT_EQ(child->reference_get_count(), 4u);

		Ref<Sibling> sibling(memnew(Sibling));
		sibling = p;
		EXPECT_TRUE(sibling.is_null());
		EXPECT_EQ(Sibling::alive, 0);

		RefPtr empty;
		EXPECT_TRUE(empty.is_null());
		EXPECT_TRUE(empty != p);
		back = empty;
		EXPECT_TRUE(back.is_null());
		q = empty;
		EXPECT_TRUE(q.is_null());
		p.unref();
		EXPECT_TRUE(p.is_null());
		EXPECT_EQ(child->reference_get_count(), 1u);
	}

	// A RefPtr that holds the last count deletes on release.
	RefPtr last = child;
	child.unref();
	EXPECT_EQ(Counted::alive, 1);
	last.unref();
	EXPECT_EQ(Counted::alive, 0);
}

// Walking a chain with `cur = cur->next` drops the current node while its
// `next` handle is the source of the assignment; the new count must be taken
// before the old node goes.
TEST_F(ReferenceTest, AssigningFromAMemberOfTheHeldObject) {
	auto make_chain = []() {
		Ref<ChainNode> head;
		head.instance();
		head->next.instance();
		head->next->next.instance();
		return head;
	};

	Ref<ChainNode> cur = make_chain();
	int steps = 0;
	while (cur.is_valid()) {
		cur = cur->next;
		steps++;
	}
	EXPECT_EQ(steps, 3);
	EXPECT_EQ(Counted::alive, 0);

	// The same through the converting assignment and through RefPtr.
	Ref<Counted> as_base = make_chain();
	as_base = Object::cast_to<ChainNode>(as_base.ptr())->next;
	EXPECT_EQ(Counted::alive, 2);
	RefPtr erased = as_base;
	as_base.unref();
	Ref<ChainNode> node(erased);
	erased = node->next;
	node = erased;
	EXPECT_EQ(Counted::alive, 1);
	erased.unref();
	node.unref();
	EXPECT_EQ(Counted::alive, 0);
}

TEST_F(ReferenceTest, RefusedDeletionKeepsTheObjectWithCountZero) {
	Ref<Clingy> r;
	r.instance();
	Clingy *raw = r.ptr();
	ObjectID id = raw->get_instance_id();

	r.unref();
	EXPECT_TRUE(r.is_null());
	EXPECT_EQ(Counted::alive, 1);
	EXPECT_EQ(ObjectDB::get_instance(id), raw);
	EXPECT_EQ(raw->reference_get_count(), 0u);
	EXPECT_FALSE(raw->reference());

	raw->refuse = false;
	memdelete(raw);
	EXPECT_EQ(Counted::alive, 0);
}

TEST_F(ReferenceTest, WeakRefFollowsItsTarget) {
	Ref<WeakRef> weak;
	weak.instance();
	EXPECT_EQ(u8(weak->get_class()), "WeakRef");
	EXPECT_TRUE(weak->is_class("Reference"));
	EXPECT_EQ(weak->get_target(), nullptr);
	EXPECT_TRUE(weak->get_target_reference().is_null());

	// A plain object: reachable while it lives, no counted handle.
	Object *plain = memnew(Object);
	weak->set_obj(plain);
	EXPECT_EQ(weak->get_target(), plain);
	EXPECT_TRUE(weak->get_target_reference().is_null());
	memdelete(plain);
	EXPECT_EQ(weak->get_target(), nullptr);

	// A held Reference: a counted handle, and no count of its own.
	Ref<Counted> strong;
	strong.instance();
	weak->set_ref(strong);
	EXPECT_EQ(strong->reference_get_count(), 1u);
	{
		Ref<Reference> got = weak->get_target_reference();
		EXPECT_EQ(got.ptr(), strong.ptr());
		EXPECT_EQ(strong->reference_get_count(), 2u);
	}
	EXPECT_EQ(strong->reference_get_count(), 1u);
	strong.unref();
	EXPECT_EQ(Counted::alive, 0);
	EXPECT_EQ(weak->get_target(), nullptr);
	EXPECT_TRUE(weak->get_target_reference().is_null());

	weak->set_ref(Ref<Reference>());
	weak->set_obj(nullptr);
	EXPECT_EQ(weak->get_target(), nullptr);
}

// A weak reference to a Reference that no handle held yet must not take over
// its birth count: the handle it gives out would otherwise become the only
// owner and delete the object under its creator.
TEST_F(ReferenceTest, WeakRefDoesNotTakeOverTheBirthCount) {
	Counted *raw = memnew(Counted);
	Ref<WeakRef> weak;
	weak.instance();
	weak->set_obj(raw);

	{
		Ref<Reference> got = weak->get_target_reference();
		ASSERT_EQ(got.ptr(), raw);
		EXPECT_EQ(raw->reference_get_count(), 2u);
	}
	EXPECT_EQ(Counted::alive, 1);
	EXPECT_EQ(raw->reference_get_count(), 1u);

	// The creator's first handle still takes the birth count, and is the one
	// that deletes.
	Ref<Counted> owner(raw);
	EXPECT_EQ(raw->reference_get_count(), 1u);
	owner.unref();
	EXPECT_EQ(Counted::alive, 0);
}

// Handles copied, assigned and released on four threads at once; objects are
// created on one thread and deleted on whichever drops the last count.
TEST_F(ReferenceTest, StressHandlesSharedAcrossThreads) {
	const int threads = 4;
	const int iterations = 40000;
	const int slot_count = 32;

	memdelete(memnew(Counted)); // One-time class set-up on this thread.

	std::vector<Ref<Counted>> slots(slot_count);
	std::vector<std::mutex> slot_mutex(slot_count);
	for (Ref<Counted> &s : slots) {
		s.instance();
	}
	std::atomic<int> failures{ 0 };

	auto worker = [&](int t) {
		std::mt19937 rng(104729 * (t + 1));
		std::vector<Ref<Counted>> held;
		for (int i = 0; i < iterations; i++) {
			int slot = rng() % slot_count;
			switch (rng() % 5) {
				case 0: { // Copy out of a shared slot.
					std::lock_guard<std::mutex> lock(slot_mutex[slot]);
					held.push_back(slots[slot]);
				} break;
				case 1: { // Put a new object in, dropping the old one.
					Ref<Counted> fresh;
					fresh.instance();
					std::lock_guard<std::mutex> lock(slot_mutex[slot]);
					slots[slot] = fresh;
				} break;
				case 2: { // Put one this thread holds in.
					if (!held.empty()) {
						Ref<Counted> mine = held[rng() % held.size()];
						std::lock_guard<std::mutex> lock(slot_mutex[slot]);
						slots[slot] = mine;
					}
				} break;
				case 3: { // Round trip through the class-erased handle.
					if (!held.empty()) {
						const Ref<Counted> &mine = held[rng() % held.size()];
						RefPtr erased = mine;
						Ref<Reference> base(erased);
						Ref<Counted> back = base;
						if (back != mine || mine->reference_get_count() < 4) {
							failures++;
						}
					}
				} break;
				default: { // Let one go.
					if (!held.empty()) {
						size_t index = rng() % held.size();
						held[index] = held.back();
						held.pop_back();
					}
				}
			}
			if (held.size() > 16) {
				held.erase(held.begin(), held.begin() + 8);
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

	// Only the slots hold counts now: each object's count is the number of
	// slots that hold it.
	std::map<Counted *, uint32_t> holders;
	for (const Ref<Counted> &s : slots) {
		holders[s.ptr()]++;
	}
	EXPECT_EQ(Counted::alive, int(holders.size()));
	for (const std::pair<Counted *const, uint32_t> &h : holders) {
		EXPECT_EQ(h.first->reference_get_count(), h.second);
	}

	slots.clear();
	EXPECT_EQ(Counted::alive, 0);
}

} // namespace
