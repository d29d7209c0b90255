#include "core/class_db.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/rid.h"
#include "core/script_language.h"

#include "tests/core/test_script_instance.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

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
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);

	// A plain object: reachable while it lives, as a plain object value.
	Object *plain = memnew(Object);
	weak->set_obj(plain);
	EXPECT_EQ(weak->get_target(), plain);
	Variant got = weak->get_ref();
	EXPECT_FALSE(got.is_ref());
	EXPECT_EQ((Object *)got, plain);
	memdelete(plain);
	EXPECT_EQ(weak->get_target(), nullptr);
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);
	got = Variant();

	// A held Reference: a counted value, and no count of its own.
	Ref<Counted> strong;
	strong.instance();
	weak->set_ref(strong);
	EXPECT_EQ(strong->reference_get_count(), 1u);
	{
		// Scripts reach it through the bound method.
		const Variant held = weak->call("get_ref");
		EXPECT_TRUE(held.is_ref());
		EXPECT_EQ((Object *)held, strong.ptr());
		EXPECT_EQ(strong->reference_get_count(), 2u);
	}
	EXPECT_EQ(strong->reference_get_count(), 1u);
	strong.unref();
	EXPECT_EQ(Counted::alive, 0);
	EXPECT_EQ(weak->get_target(), nullptr);
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);

	weak->set_ref(Ref<Reference>());
	weak->set_obj(nullptr);
	EXPECT_EQ(weak->get_target(), nullptr);
}

// A target whose count reached 0 (its deletion refused) gives an object
// value that holds nothing.
TEST_F(ReferenceTest, WeakRefToADyingReferenceGivesAnEmptyObjectValue) {
	Ref<Clingy> r;
	r.instance();
	Clingy *raw = r.ptr();
	Ref<WeakRef> weak;
	weak.instance();
	weak->set_obj(raw);
	r.unref();
	ASSERT_EQ(raw->reference_get_count(), 0u);

	const Variant got = weak->get_ref();
	EXPECT_EQ(got.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)got, nullptr);
	EXPECT_EQ(raw->reference_get_count(), 0u);

	raw->refuse = false;
	memdelete(raw);
}

// A weak reference to a Reference that no handle held yet must not take over
// its birth count: the value it gives out would otherwise become the only
// owner and delete the object under its creator.
TEST_F(ReferenceTest, WeakRefDoesNotTakeOverTheBirthCount) {
	Counted *raw = memnew(Counted);
	Ref<WeakRef> weak;
	weak.instance();
	weak->set_obj(raw);

	{
		const Variant got = weak->get_ref();
		ASSERT_EQ((Object *)got, raw);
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

// Scripts count through the three bound methods; the count itself is not
// bound.
TEST_F(ReferenceTest, CountingMethodsAreBound) {
	Ref<Counted> r;
	r.instance();
	List<MethodInfo> methods;
	ClassDB::get_method_list("Reference", &methods, true);
	std::vector<std::string> names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		names.push_back(u8(E->get().name));
		EXPECT_EQ(E->get().return_info.type, Variant::BOOL) << names.back();
		EXPECT_TRUE(E->get().arguments.empty()) << names.back();
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "init_ref", "reference", "unreference" }));

	EXPECT_EQ(r->call("reference"), Variant(true));
	EXPECT_EQ(r->reference_get_count(), 2u);
	EXPECT_EQ(r->call("unreference"), Variant(false));
	EXPECT_EQ(r->call("init_ref"), Variant(true)); // The birth count is long gone.
	EXPECT_EQ(r->reference_get_count(), 2u);
	EXPECT_TRUE(r->unreference() == false);
	EXPECT_EQ(r->reference_get_count(), 1u);

	Variant::CallError ce;
	r->call("reference_get_count", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
}

// Writes each count hook it is asked to a shared log and answers with
// `allow` when the count falls.
std::vector<std::string> hook_log;

class HookInstance : public TestScriptInstance {
public:
	bool allow = true;
	virtual void refcount_incremented() override { hook_log.push_back("script +"); }
	virtual bool refcount_decremented() override {
		hook_log.push_back("script -");
		return allow;
	}
};

class HookLanguage : public ScriptLanguage {
public:
	std::string name;
	bool allow = true;
	int token = 0;

	virtual String get_name() const override { return String(name.c_str()); }
	virtual void init() override {}
	virtual void finish() override {}
	virtual void *alloc_instance_binding_data(Object *p_object) override { return &token; }
	virtual void refcount_incremented_instance_binding(Object *p_object) override { hook_log.push_back(name + " +"); }
	virtual bool refcount_decremented_instance_binding(Object *p_object) override {
		hook_log.push_back(name + " -");
		return allow;
	}
};

// The script instance and every language with a binding hear of the step
// from 1 to 2 and of the falls to 1 and 0, in language order; at 0 any of
// them keeps the object alive, and all are asked even after a veto.
TEST_F(ReferenceTest, ScriptHooksHearTheLowCountsAndCanVeto) {
	HookLanguage first;
	first.name = "first";
	HookLanguage second;
	second.name = "second";
	HookLanguage unbound;
	unbound.name = "unbound";
	ScriptServer::register_language(&first);
	ScriptServer::register_language(&unbound);
	ScriptServer::register_language(&second);

	Counted *raw = memnew(Counted);
	HookInstance *instance = memnew(HookInstance);
	raw->set_script_instance(instance);
	raw->get_script_instance_binding(0);
	raw->get_script_instance_binding(2);

	hook_log.clear();
	Ref<Counted> a(raw); // 1 to 2, back to 1: the birth count given back.
	EXPECT_EQ(hook_log, (std::vector<std::string>{ "script +", "first +", "second +", "script -", "first -", "second -" }));

	hook_log.clear();
	{
		// 1 to 2, then 2 to 3 and 3 to 4 and back, where nobody is told.
		Ref<Counted> b = a;
		Ref<Counted> c = a;
		EXPECT_TRUE(raw->reference());
		EXPECT_FALSE(raw->unreference());
	} // 3 to 2, then 2 to 1.
	EXPECT_EQ(hook_log, (std::vector<std::string>{ "script +", "first +", "second +", "script -", "first -", "second -" }));

	// At 1 a veto changes nothing; at 0 one veto is enough, the later hooks
	// are still asked, and the handle that dropped the last count empties
	// while the object stays.
	first.allow = false;
	hook_log.clear();
	EXPECT_TRUE(raw->reference());
	EXPECT_FALSE(raw->unreference());
	a.unref();
	EXPECT_TRUE(a.is_null());
	EXPECT_EQ(raw->reference_get_count(), 0u);
	EXPECT_EQ(Counted::alive, 1);
	EXPECT_EQ(hook_log, (std::vector<std::string>{ "script +", "first +", "second +", "script -", "first -", "second -", "script -", "first -", "second -" }));

	// The script instance's own answer counts too.
	Counted *kept = memnew(Counted);
	HookInstance *keeper = memnew(HookInstance);
	keeper->allow = false;
	kept->set_script_instance(keeper);
	Ref<Counted> kept_holder(kept);
	kept_holder.unref();
	EXPECT_EQ(Counted::alive, 2);
	EXPECT_EQ(kept->reference_get_count(), 0u);

	memdelete(raw);
	memdelete(kept);
	EXPECT_EQ(Counted::alive, 0);

	ScriptServer::unregister_language(&second);
	ScriptServer::unregister_language(&unbound);
	ScriptServer::unregister_language(&first);
}

// Once the languages are finished only the script instance is told.
TEST_F(ReferenceTest, FinishedLanguagesHearNoCountHooks) {
	EXPECT_EXIT(
	    {
		    HookLanguage language;
		    language.name = "language";
		    ScriptServer::register_language(&language);
		    Counted *raw = memnew(Counted);
		    raw->set_script_instance(memnew(HookInstance));
		    raw->get_script_instance_binding(0);
		    ScriptServer::finish_languages();
		    hook_log.clear();
		    {
			    Ref<Counted> r(raw);
		    }
		    std::string joined;
		    for (const std::string &entry : hook_log) {
			    joined += entry + ";";
		    }
		    fprintf(stderr, "hooks %s alive %d\n", joined.c_str(), int(Counted::alive));
		    _exit(0);
	    },
	    ::testing::ExitedWithCode(0), "hooks script \\+;script -;script -; alive 0");
}

// A RefPtr gives the RID of a resource it holds, and the empty RID for any
// other reference.
class RidResource : public Resource {
	QNCLASS(RidResource, Resource);

public:
	RID rid;
	virtual RID get_rid() const override { return rid; }
};

TEST_F(ReferenceTest, RefPtrGivesTheRidOfAResource) {
	RID_Data record;
	RID_Owner<RID_Data> owner;
	Ref<RidResource> res;
	res.instance();
	res->rid = owner.make_rid(&record);
	ASSERT_TRUE(res->rid.is_valid());

	const RefPtr held = res;
	EXPECT_EQ(held.get_rid(), res->rid);
	EXPECT_EQ(RID(Variant(held)), res->rid);

	Ref<Counted> plain;
	plain.instance();
	const RefPtr other = plain;
	EXPECT_EQ(other.get_rid(), RID());
	EXPECT_EQ(RefPtr().get_rid(), RID());
	owner.free(res->rid);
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
