#include "core/object.h"
#include "core/os/memory.h"
#include "core/reference.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// What the probes saw, in order: "<class>:<notification>" from each level's
// _notification and "~<class> sees <name>" from each destructor.
std::vector<std::string> probe_log;

class ProbeBase : public Object {
	QNCLASS(ProbeBase, Object);

protected:
	void _notification(int p_what) { probe_log.push_back("ProbeBase:" + std::to_string(p_what)); }

public:
	~ProbeBase() override { probe_log.push_back("~ProbeBase sees " + u8(get_class_name())); }
};

// Declares no _notification of its own: the chain must skip this level, not
// run ProbeBase's twice.
class ProbeMiddle : public ProbeBase {
	QNCLASS(ProbeMiddle, ProbeBase);
};

class ProbeDerived : public ProbeMiddle {
	QNCLASS(ProbeDerived, ProbeMiddle);

protected:
	void _notification(int p_what) { probe_log.push_back("ProbeDerived:" + std::to_string(p_what)); }

public:
	~ProbeDerived() override { probe_log.push_back("~ProbeDerived sees " + u8(get_class_name())); }
};

// No class declaration: answers as its declared ancestor.
class ProbeUndeclared : public ProbeDerived {};

// Refuses its deletion while `refuse` is set.
class Stubborn : public Object {
	QNCLASS(Stubborn, Object);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_PREDELETE) {
			predeletes++;
			if (refuse) {
				_refuse_deletion();
			}
		}
	}

public:
	bool refuse = true;
	int predeletes = 0;
};

class ObjectTest : public ::testing::Test {
protected:
	void SetUp() override { probe_log.clear(); }
};

TEST_F(ObjectTest, NotificationsRunDownTheClassChainAroundConstructionAndDeletion) {
	ProbeDerived *p = memnew(ProbeDerived);
	// Post-initialise: base class first; the middle level has no hook.
	EXPECT_EQ(probe_log, (std::vector<std::string>{ "ProbeBase:0", "ProbeDerived:0" }));

	probe_log.clear();
	memdelete(p);
	// Pre-delete: most derived first, then the destructors, each of which
	// sees the name of its own class.
	EXPECT_EQ(probe_log, (std::vector<std::string>{ "ProbeDerived:1", "ProbeBase:1", "~ProbeDerived sees ProbeDerived", "~ProbeBase sees ProbeBase" }));
}

TEST_F(ObjectTest, NotificationCanBeSentEitherWay) {
	ProbeDerived *p = memnew(ProbeDerived);
	probe_log.clear();
	p->notification(42);
	p->notification(43, true);
	EXPECT_EQ(probe_log, (std::vector<std::string>{ "ProbeBase:42", "ProbeDerived:42", "ProbeDerived:43", "ProbeBase:43" }));
	memdelete(p);
}

TEST_F(ObjectTest, ClassDeclarationAnswers) {
	ProbeDerived *p = memnew(ProbeDerived);
	const Object *o = p;

	EXPECT_EQ(u8(o->get_class()), "ProbeDerived");
	EXPECT_EQ(u8(o->get_class_name()), "ProbeDerived");
	EXPECT_EQ(u8(o->get_class_name_for_saving()), "ProbeDerived");
	EXPECT_EQ(u8(ProbeDerived::get_class_static()), "ProbeDerived");
	EXPECT_EQ(u8(ProbeDerived::get_parent_class_static()), "ProbeMiddle");
	EXPECT_EQ(u8(ProbeBase::get_parent_class_static()), "Object");
	EXPECT_EQ(u8(Object::get_parent_class_static()), "");

	for (const char *name : { "ProbeDerived", "ProbeMiddle", "ProbeBase", "Object" }) {
		EXPECT_TRUE(o->is_class(name)) << name;
	}
	for (const char *name : { "probederived", "Reference", "ProbeUndeclared", "" }) {
		EXPECT_FALSE(o->is_class(name)) << name;
	}

	EXPECT_TRUE(o->matches_class_pointer(ProbeDerived::get_class_ptr_static()));
	EXPECT_TRUE(o->matches_class_pointer(ProbeBase::get_class_ptr_static()));
	EXPECT_TRUE(o->matches_class_pointer(Object::get_class_ptr_static()));
	EXPECT_FALSE(o->matches_class_pointer(Reference::get_class_ptr_static()));
	EXPECT_NE(ProbeDerived::get_class_ptr_static(), ProbeMiddle::get_class_ptr_static());

	EXPECT_EQ(Object::cast_to<ProbeBase>(p), p);
	EXPECT_EQ(Object::cast_to<Reference>(p), nullptr);
	EXPECT_EQ(Object::cast_to<ProbeUndeclared>(p), nullptr);
	EXPECT_EQ(Object::cast_to<ProbeBase>((Object *)nullptr), nullptr);
	EXPECT_FALSE(o->is_reference());

	memdelete(p);
}

TEST_F(ObjectTest, ClassWithoutDeclarationAnswersAsItsAncestor) {
	ProbeUndeclared *p = memnew(ProbeUndeclared);
	EXPECT_EQ(u8(p->get_class()), "ProbeDerived");
	EXPECT_EQ(u8(p->get_class_name()), "ProbeDerived");
	EXPECT_FALSE(p->is_class("ProbeUndeclared"));
	// The run-time cast still knows the real class.
	EXPECT_EQ(Object::cast_to<ProbeUndeclared>(static_cast<Object *>(p)), p);
	memdelete(p);
}

TEST_F(ObjectTest, ObjectNotMadeByMemnewGetsNoPostInitialisation) {
	ObjectID id;
	{
		ProbeDerived local;
		EXPECT_TRUE(probe_log.empty());
		id = local.get_instance_id();
		EXPECT_NE(id, 0u);
		EXPECT_EQ(ObjectDB::get_instance(id), &local);
		EXPECT_EQ(u8(local.get_class_name()), "ProbeDerived");
	}
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	// Destruction without memdelete: no pre-delete notification.
	EXPECT_EQ(probe_log, (std::vector<std::string>{ "~ProbeDerived sees ProbeDerived", "~ProbeBase sees ProbeBase" }));
}

TEST_F(ObjectTest, RefusedDeletionLeavesTheObjectLive) {
	Stubborn *s = memnew(Stubborn);
	ObjectID id = s->get_instance_id();

	memdelete(s);
	EXPECT_EQ(s->predeletes, 1);
	EXPECT_EQ(ObjectDB::get_instance(id), s);
	EXPECT_EQ(u8(s->get_class_name()), "Stubborn");
	EXPECT_EQ(s->get_instance_id(), id);

	// A second deletion asks again.
	s->refuse = false;
	memdelete(s);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST_F(ObjectTest, IdsAreConsecutiveAndNeverReused) {
	Object *a = memnew(Object);
	Object *b = memnew(Object);
	ObjectID a_id = a->get_instance_id();
	ObjectID b_id = b->get_instance_id();
	EXPECT_GE(a_id, 2u);
	EXPECT_EQ(b_id, a_id + 1);

	memdelete(a);
	Object *c = memnew(Object);
	EXPECT_EQ(c->get_instance_id(), b_id + 1);
	EXPECT_EQ(ObjectDB::get_instance(a_id), nullptr);
	EXPECT_EQ(ObjectDB::get_instance(b_id), b);

	memdelete(b);
	memdelete(c);
}

TEST_F(ObjectTest, ToStringNamesClassAndId) {
	ProbeBase *p = memnew(ProbeBase);
	EXPECT_EQ(u8(p->to_string()), "[ProbeBase:" + std::to_string(p->get_instance_id()) + "]");
	memdelete(p);
}

// The record outlives the object while holders keep it, reads null once the
// object is gone, keeps the id, and is freed exactly once.
TEST_F(ObjectTest, LivenessRecordOutlivesItsObject) {
	memdelete(memnew(Object)); // Interns the class name before counting.
	const uint64_t allocations = Memory::get_alloc_count();

	Object *o = memnew(Object);
	ObjectID id = o->get_instance_id();
	LivenessRecord *r1 = o->_use_rc();
	LivenessRecord *r2 = o->_use_rc();
	ASSERT_EQ(r1, r2);
	EXPECT_EQ(r1->users.get(), 3u);
	EXPECT_EQ(r1->object.load(), o);
	EXPECT_EQ(r1->instance_id, id);

	memdelete(o);
	EXPECT_EQ(r1->object.load(std::memory_order_acquire), nullptr);
	EXPECT_EQ(r1->instance_id, id);
	EXPECT_EQ(r1->users.get(), 2u);

	LivenessRecord::release(r1);
	EXPECT_EQ(r2->users.get(), 1u);
	LivenessRecord::release(r2);
	EXPECT_EQ(Memory::get_alloc_count(), allocations);
}

TEST_F(ObjectTest, LivenessRecordWithoutHoldersGoesWithTheObject) {
	memdelete(memnew(Object));
	const uint64_t allocations = Memory::get_alloc_count();

	Object *o = memnew(Object);
	LivenessRecord *record = o->_use_rc();
	LivenessRecord::release(record);
	EXPECT_EQ(record->users.get(), 1u); // The object's own count keeps it.
	EXPECT_EQ(o->_use_rc(), record);
	LivenessRecord::release(record);
	memdelete(o);
	EXPECT_EQ(Memory::get_alloc_count(), allocations);
}

TEST_F(ObjectTest, ConcurrentFirstUseMakesOneLivenessRecord) {
	const int threads = 8;
	const int calls = 1000;
	Object *o = memnew(Object);

	std::vector<std::vector<LivenessRecord *>> got(threads);
	std::vector<std::thread> workers;
	for (int t = 0; t < threads; t++) {
		workers.emplace_back([&, t]() {
			for (int i = 0; i < calls; i++) {
				got[t].push_back(o->_use_rc());
			}
		});
	}
	for (std::thread &w : workers) {
		w.join();
	}

	LivenessRecord *record = got[0][0];
	EXPECT_EQ(record->users.get(), uint32_t(1 + threads * calls));
	for (int t = 0; t < threads; t++) {
		for (LivenessRecord *r : got[t]) {
			ASSERT_EQ(r, record);
			LivenessRecord::release(r);
		}
	}
	EXPECT_EQ(record->users.get(), 1u);
	memdelete(o);
}

} // namespace
