#include "core/undo_redo.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/resource.h"

#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The undo and redo history. Classes here are prefixed "Ur"; what the
// targets run goes to ur_log.

namespace {

std::vector<std::string> ur_log;

class UrTarget : public Object {
	QNCLASS(UrTarget, Object);

public:
	int value = 0;

	// Logs "record(a, b, ...)" with the arguments it got.
	Variant _record(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_OK;
		std::string line = "record(";
		for (int i = 0; i < p_argcount; i++) {
			line += (i ? ", " : "") + u8(p_args[i]->operator String());
		}
		ur_log.push_back(line + ")");
		return Variant();
	}
	void set_value(int p_value) {
		value = p_value;
		ur_log.push_back("value=" + std::to_string(p_value));
	}
	int get_value() const { return value; }
	void on_version() { ur_log.push_back("version_changed"); }
	// Clears the history that is running this very call.
	UndoRedo *history = nullptr;
	void wipe_history() {
		ur_log.push_back("wipe");
		history->clear_history(false);
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "record", &UrTarget::_record, MethodInfo("record"));
		ClassDB::bind_method(D_METHOD("set_value", "value"), &UrTarget::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &UrTarget::get_value);
		ClassDB::bind_method(D_METHOD("on_version"), &UrTarget::on_version);
		ClassDB::bind_method(D_METHOD("wipe_history"), &UrTarget::wipe_history);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}
};

// Counts the live instances, to see what the history frees.
class UrProbe : public Object {
	QNCLASS(UrProbe, Object);

public:
	static int alive;
	UrProbe() { alive++; }
	~UrProbe() override { alive--; }
};
int UrProbe::alive = 0;

class UrRef : public Reference {
	QNCLASS(UrRef, Reference);

public:
	static int alive;
	int value = 0;
	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	UrRef() { alive++; }
	~UrRef() override { alive--; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_value", "value"), &UrRef::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &UrRef::get_value);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}
};
int UrRef::alive = 0;

// A platform layer whose clock the test sets.
class UrClockOS : public TestOS {
public:
	uint64_t now_usec = 1000000;
	virtual uint64_t get_ticks_usec() const override { return now_usec; }
	void advance_msec(uint64_t p_msec) { now_usec += p_msec * 1000; }
};

class UndoRedoTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
		ClassDB::register_class<UndoRedo>();
	}

	UrClockOS os;
	UndoRedo *ur = nullptr;
	UrTarget *t = nullptr;

	void SetUp() override {
		ur = memnew(UndoRedo);
		t = memnew(UrTarget);
		ur_log.clear();
		UrProbe::alive = 0;
		UrRef::alive = 0;
	}
	void TearDown() override {
		if (ur) {
			memdelete(ur);
		}
		memdelete(t);
		EXPECT_EQ(UrProbe::alive, 0);
		EXPECT_EQ(UrRef::alive, 0);
	}

	// One committed action that records "do <tag>" and "undo <tag>".
	void simple_action(const char *p_name, const char *p_tag, UndoRedo::MergeMode p_mode = UndoRedo::MERGE_DISABLE) {
		ur->create_action(p_name, p_mode);
		ur->add_do_method(t, "record", String("do ") + p_tag);
		ur->add_undo_method(t, "record", String("undo ") + p_tag);
		ur->commit_action();
	}

	int history_depth() {
		int n = 0;
		while (ur->undo()) {
			n++;
		}
		for (int i = 0; i < n; i++) {
			ur->redo();
		}
		return n;
	}
};

typedef std::vector<std::string> Log;

// --- performing, undoing and redoing ---

TEST_F(UndoRedoTest, CommitPerformsDoSideAndUndoRedoWalkTheHistory) {
	ErrorCapture errors;
	EXPECT_FALSE(ur->has_undo());
	EXPECT_FALSE(ur->undo());
	EXPECT_FALSE(ur->redo());
	EXPECT_EQ(ur->get_version(), 1u);

	t->value = 1;
	ur->create_action("Move");
	ur->add_do_method(t, "record", "do1");
	ur->add_do_property(t, "value", 5);
	ur->add_do_method(t, "record", "do2");
	ur->add_undo_method(t, "record", "undo1");
	ur->add_undo_property(t, "value", 1);
	ur->add_undo_method(t, "record", "undo2");
	EXPECT_TRUE(ur_log.empty()); // Recorded, not performed.
	ur->commit_action();
	EXPECT_EQ(ur_log, (Log{ "record(do1)", "value=5", "record(do2)" }));
	EXPECT_EQ(ur->get_version(), 2u);
	EXPECT_TRUE(ur->has_undo());
	EXPECT_FALSE(ur->has_redo());
	EXPECT_EQ(u8(ur->get_current_action_name()), "Move");

	// Undo operations run in the order they were added.
	ur_log.clear();
	EXPECT_TRUE(ur->undo());
	EXPECT_EQ(ur_log, (Log{ "record(undo1)", "value=1", "record(undo2)" }));
	EXPECT_EQ(ur->get_version(), 1u);
	EXPECT_FALSE(ur->has_undo());
	EXPECT_TRUE(ur->has_redo());
	EXPECT_EQ(u8(ur->get_current_action_name()), "");
	EXPECT_FALSE(ur->undo());
	EXPECT_EQ(ur->get_version(), 1u);

	ur_log.clear();
	EXPECT_TRUE(ur->redo());
	EXPECT_EQ(ur_log, (Log{ "record(do1)", "value=5", "record(do2)" }));
	EXPECT_EQ(ur->get_version(), 2u);
	EXPECT_FALSE(ur->redo());
	EXPECT_EQ(ur->get_version(), 2u);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(UndoRedoTest, VersionsReturnWithTheStateAndNewActionDiscardsRedoSide) {
	simple_action("A", "a");
	simple_action("B", "b");
	EXPECT_EQ(ur->get_version(), 3u);
	ur->undo();
	ur->undo();
	EXPECT_EQ(ur->get_version(), 1u);
	ur->redo();
	EXPECT_EQ(ur->get_version(), 2u);
	EXPECT_EQ(u8(ur->get_current_action_name()), "A");

	// A new action drops "B" from the redo side.
	simple_action("C", "c");
	EXPECT_EQ(ur->get_version(), 3u);
	EXPECT_FALSE(ur->has_redo());
	EXPECT_EQ(history_depth(), 2);
	ur_log.clear();
	ur->undo();
	ur->undo();
	EXPECT_EQ(ur_log, (Log{ "record(undo c)", "record(undo a)" }));
}

TEST_F(UndoRedoTest, NilArgumentEndsTheArgumentList) {
	ur->create_action("Args");
	ur->add_do_method(t, "record", 1, Variant(), 3);
	ur->add_do_method(t, "record", "a", "b", "c", "d", "e", "f", "g", "h");
	ur->commit_action();
	EXPECT_EQ(ur_log, (Log{ "record(1)", "record(a, b, c, d, e, f, g, h)" }));
}

TEST_F(UndoRedoTest, NestedActionsCommitOnceAtTheOuterLevel) {
	ur->create_action("Outer");
	ur->add_do_method(t, "record", "outer");
	ur->create_action("Inner", UndoRedo::MERGE_ALL);
	ur->add_do_method(t, "record", "inner");
	ur->commit_action();
	EXPECT_TRUE(ur_log.empty());
	EXPECT_EQ(ur->get_version(), 1u);
	ur->commit_action();
	EXPECT_EQ(ur_log, (Log{ "record(outer)", "record(inner)" }));
	EXPECT_EQ(u8(ur->get_current_action_name()), "Outer");
	EXPECT_EQ(history_depth(), 1);
}

TEST_F(UndoRedoTest, FailedCallIsReportedAndTheOtherOperationsRun) {
	ErrorCapture errors;
	ur->create_action("Bad");
	ur->add_do_method(t, "missing", 7);
	ur->add_do_method(t, "record", "after");
	ur->commit_action();
	EXPECT_EQ(ur_log, (Log{ "record(after)" }));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Error calling method from signal 'missing': 'UrTarget::missing': Method not found.");
	EXPECT_EQ(errors.last().function, "_process_operation_list");
	EXPECT_EQ(errors.last().file, "core/undo_redo.cpp");
}

// --- merging ---

TEST_F(UndoRedoTest, MergeEndsKeepsFirstUndoSideAndLastDoSide) {
	ErrorCapture errors;
	simple_action("Drag", "1", UndoRedo::MERGE_ENDS);
	EXPECT_EQ(ur->get_version(), 2u);
	os.advance_msec(500);
	ur_log.clear();
	// The undo adders add nothing during such a merge.
	simple_action("Drag", "2", UndoRedo::MERGE_ENDS);
	EXPECT_EQ(ur_log, (Log{ "record(do 2)" }));
	EXPECT_EQ(ur->get_version(), 2u);
	EXPECT_EQ(history_depth(), 1);

	ur_log.clear();
	ur->undo();
	EXPECT_EQ(ur_log, (Log{ "record(undo 1)" }));
	ur_log.clear();
	ur->redo();
	EXPECT_EQ(ur_log, (Log{ "record(do 2)" }));
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(UndoRedoTest, MergeAllKeepsEveryOperationAndRerunsTheDoSide) {
	simple_action("Paint", "1", UndoRedo::MERGE_ALL);
	os.advance_msec(799);
	ur_log.clear();
	simple_action("Paint", "2", UndoRedo::MERGE_ALL);
	EXPECT_EQ(ur_log, (Log{ "record(do 1)", "record(do 2)" }));
	EXPECT_EQ(ur->get_version(), 2u);
	EXPECT_EQ(history_depth(), 1);
	ur_log.clear();
	ur->undo();
	EXPECT_EQ(ur_log, (Log{ "record(undo 1)", "record(undo 2)" }));
}

TEST_F(UndoRedoTest, MergeWindowIsMeasuredFromTheLastMerge) {
	simple_action("Paint", "1", UndoRedo::MERGE_ALL);
	os.advance_msec(600);
	simple_action("Paint", "2", UndoRedo::MERGE_ALL);
	os.advance_msec(600); // 1200 ms after the first, 600 after the last merge.
	simple_action("Paint", "3", UndoRedo::MERGE_ALL);
	EXPECT_EQ(history_depth(), 1);
}

TEST_F(UndoRedoTest, ActionsThatDoNotMergeGiveTwoEntries) {
	struct Case {
		const char *second_name;
		UndoRedo::MergeMode first_mode;
		UndoRedo::MergeMode second_mode;
		uint64_t gap_msec;
	};
	const Case cases[] = {
		{ "Drag", UndoRedo::MERGE_ENDS, UndoRedo::MERGE_ENDS, 800 },
		{ "Drag", UndoRedo::MERGE_ALL, UndoRedo::MERGE_ALL, 1500 },
		{ "Other", UndoRedo::MERGE_ENDS, UndoRedo::MERGE_ENDS, 100 },
		{ "Drag", UndoRedo::MERGE_ENDS, UndoRedo::MERGE_DISABLE, 100 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.second_name) + " after " + std::to_string(c.gap_msec) + " ms");
		ur->clear_history();
		simple_action("Drag", "1", c.first_mode);
		os.advance_msec(c.gap_msec);
		const uint64_t before = ur->get_version();
		simple_action(c.second_name, "2", c.second_mode);
		EXPECT_EQ(ur->get_version(), before + 1);
		EXPECT_EQ(history_depth(), 2);
	}
}

TEST_F(UndoRedoTest, MergeOntoAnUndoneActionDoesNotHappen) {
	simple_action("Drag", "1", UndoRedo::MERGE_ENDS);
	ur->undo();
	simple_action("Drag", "2", UndoRedo::MERGE_ENDS);
	EXPECT_EQ(history_depth(), 1);
	ur_log.clear();
	ur->undo();
	EXPECT_EQ(ur_log, (Log{ "record(undo 2)" }));
}

// --- references and freed targets ---

TEST_F(UndoRedoTest, DoSideReferencesAreFreedWhenDiscardedFromTheRedoSide) {
	UrProbe *created = memnew(UrProbe);
	ur->create_action("Add");
	ur->add_do_method(created, "set_meta", "k", 1);
	ur->add_do_reference(created);
	ur->commit_action();
	ur->undo();
	EXPECT_EQ(UrProbe::alive, 1); // Still wanted by the redo side.
	simple_action("Next", "n");
	EXPECT_EQ(UrProbe::alive, 0);
}

TEST_F(UndoRedoTest, UndoSideReferencesAreFreedWhenTheHistoryIsCleared) {
	UrProbe *removed = memnew(UrProbe);
	ur->create_action("Remove");
	ur->add_undo_reference(removed);
	ur->commit_action();
	ur->clear_history(false);
	EXPECT_EQ(UrProbe::alive, 0);
	EXPECT_FALSE(ur->has_undo());
	EXPECT_FALSE(ur->has_redo());
}

TEST_F(UndoRedoTest, MergeEndsFreesTheReplacedDoSideReferences) {
	UrProbe *first = memnew(UrProbe);
	ur->create_action("Drag", UndoRedo::MERGE_ENDS);
	ur->add_do_reference(first);
	ur->commit_action();
	ur->create_action("Drag", UndoRedo::MERGE_ENDS);
	EXPECT_EQ(UrProbe::alive, 0);
	ur->commit_action();
}

TEST_F(UndoRedoTest, CountedTargetsAreHeldAndOnlyReleased) {
	{
		Ref<UrRef> r;
		r.instance();
		ur->create_action("Set");
		ur->add_do_property(r.ptr(), "value", 9);
		ur->add_undo_property(r.ptr(), "value", 0);
		ur->commit_action();
		EXPECT_EQ(r->value, 9);
		EXPECT_EQ(r->reference_get_count(), 3u); // Ours and one per operation.
	}
	EXPECT_EQ(UrRef::alive, 1); // The history keeps it for undo.
	EXPECT_TRUE(ur->undo());
	ur->clear_history();
	EXPECT_EQ(UrRef::alive, 0);

	// A counted object handed over by reference is released, not deleted
	// under its other holders.
	Ref<UrRef> kept;
	kept.instance();
	ur->create_action("Hand over");
	ur->add_undo_reference(kept.ptr());
	ur->commit_action();
	ur->clear_history();
	EXPECT_EQ(UrRef::alive, 1);
	EXPECT_EQ(kept->reference_get_count(), 1u);
}

TEST_F(UndoRedoTest, FreedTargetsAreSkippedSilently) {
	ErrorCapture errors;
	UrTarget *gone = memnew(UrTarget);
	ur->create_action("Two");
	ur->add_do_method(t, "record", "kept");
	ur->add_undo_method(gone, "record", "lost");
	ur->add_undo_property(gone, "value", 3);
	ur->add_undo_method(t, "record", "kept undo");
	ur->commit_action();
	memdelete(gone);
	ur_log.clear();
	EXPECT_TRUE(ur->undo());
	EXPECT_EQ(ur_log, (Log{ "record(kept undo)" }));
	EXPECT_EQ(errors.count(), 0u);
}

// Logs "method Class.name(a,b)" with the arguments before the first NIL.
TEST_F(UndoRedoTest, HistoryClearedByAPerformedMethod) {
	ErrorCapture errors;
	t->history = ur;
	for (bool on_undo : { false, true }) {
		SCOPED_TRACE(on_undo ? "during undo" : "during commit");
		ur_log.clear();
		ur->create_action("Wipe");
		ur->add_do_method(t, "record", "before");
		if (on_undo) {
			ur->add_undo_method(t, "wipe_history");
		} else {
			ur->add_do_method(t, "wipe_history");
		}
		ur->add_do_method(t, "record", "after");
		ur->add_undo_method(t, "record", "undone");
		ur->commit_action();
		if (on_undo) {
			EXPECT_TRUE(ur->undo());
		}
		// The walk finishes on its own copy; the history stays usable.
		EXPECT_EQ(ur_log.back(), on_undo ? "record(undone)" : "record(after)");
		EXPECT_FALSE(ur->has_undo());
		EXPECT_FALSE(ur->has_redo());
		EXPECT_FALSE(ur->undo());
		EXPECT_FALSE(ur->redo());
		simple_action("Later", "l");
		EXPECT_EQ(history_depth(), 1);
		ur->clear_history(false);
	}
	EXPECT_EQ(errors.count(), 0u);
}

void ur_method_seen(void *p_ud, Object *p_base, const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &, const Variant &, const Variant &, const Variant &, const Variant &) {
	std::string line = "method " + u8(p_base->get_class()) + "." + u8(p_name) + "(";
	const Variant *args[3] = { &p_arg1, &p_arg2, &p_arg3 };
	for (int i = 0; i < 3 && args[i]->get_type() != Variant::NIL; i++) {
		line += (i ? "," : "") + u8(*args[i]);
	}
	static_cast<Log *>(p_ud)->push_back(line + ")");
}

void ur_property_seen(void *p_ud, Object *p_base, const StringName &p_name, const Variant &p_value) {
	static_cast<Log *>(p_ud)->push_back("property " + u8(p_name) + "=" + u8(p_value));
}

void ur_commit_seen(void *p_ud, const String &p_name) {
	static_cast<Log *>(p_ud)->push_back("commit " + u8(p_name));
}

TEST_F(UndoRedoTest, TargetThatFreesItselfIsNotTouchedAfterwards) {
	// "free" deletes the target inside the call; the notify callback must
	// not receive the dangling pointer.
	Log seen;
	ur->set_method_notify_callback(ur_method_seen, &seen);
	UrProbe *doomed = memnew(UrProbe);
	ur->create_action("Free");
	ur->add_do_method(doomed, "free");
	ur->add_do_method(t, "record", "x");
	ur->commit_action();
	EXPECT_EQ(UrProbe::alive, 0);
	EXPECT_EQ(seen, (Log{ "method UrTarget.record(x)" }));
}

TEST_F(UndoRedoTest, OpenActionAtDestructionStillFreesWhatItOwns) {
	ErrorCapture errors;
	UrProbe *created = memnew(UrProbe);
	ur->create_action("Unfinished");
	ur->add_do_reference(created);
	memdelete(ur);
	ur = nullptr;
	EXPECT_EQ(UrProbe::alive, 0);
	EXPECT_EQ(errors.count(), 0u);
}

// --- callbacks, signal and version ---

TEST_F(UndoRedoTest, NotifyCallbacksFollowEachPerformedOperation) {
	Log seen;
	ur->set_commit_notify_callback(ur_commit_seen, &seen);
	ur->set_method_notify_callback(ur_method_seen, &seen);
	ur->set_property_notify_callback(ur_property_seen, &seen);
	ur->create_action("Edit");
	ur->add_do_method(t, "record", 1, 2);
	ur->add_do_property(t, "value", 4);
	ur->add_undo_property(t, "value", 0);
	ur->commit_action();
	EXPECT_EQ(seen, (Log{ "method UrTarget.record(1,2)", "property value=4", "commit Edit" }));
	seen.clear();
	ur->undo();
	EXPECT_EQ(seen, (Log{ "property value=0" }));
}

TEST_F(UndoRedoTest, OperationsOnResourcesMarkThemEdited) {
	Ref<Resource> res;
	res.instance();
	EXPECT_FALSE(res->is_edited());
	// Metadata writes do not mark by themselves: the mark is the history's.
	res->set_meta("k", 0);
	ASSERT_FALSE(res->is_edited());
	ur->create_action("Tag");
	ur->add_do_method(res.ptr(), "set_meta", "k", 1);
	ur->add_undo_method(res.ptr(), "set_meta", "k", 0);
	ur->commit_action();
	EXPECT_TRUE(res->is_edited());
	EXPECT_EQ(int(res->get_meta("k")), 1);
	res->set_edited(false);
	ur->undo();
	EXPECT_TRUE(res->is_edited());
	EXPECT_EQ(int(res->get_meta("k")), 0);

	// A plain object gets no mark.
	ur->create_action("Tag plain");
	ur->add_do_method(t, "set_meta", "k", 1);
	ur->commit_action();
	EXPECT_FALSE(t->is_edited());
	ur->clear_history();
}

TEST_F(UndoRedoTest, IsCommittingOnlyWhileTheCommitPerforms) {
	// The target asks the history while it runs.
	struct Seen {
		static void method(void *p_ud, Object *, const StringName &, const Variant &, const Variant &, const Variant &, const Variant &, const Variant &, const Variant &, const Variant &, const Variant &) {
			UndoRedo *u = static_cast<UndoRedo *>(p_ud);
			ur_log.push_back(std::string("committing ") + (u->is_committing_action() ? "yes" : "no"));
		}
	};
	ur->set_method_notify_callback(Seen::method, ur);
	simple_action("A", "a");
	ur->undo();
	EXPECT_FALSE(ur->is_committing_action());
	EXPECT_EQ(ur_log, (Log{ "record(do a)", "committing yes", "record(undo a)", "committing no" }));
}

TEST_F(UndoRedoTest, VersionChangedSignal) {
	ASSERT_EQ(ur->connect("version_changed", t, "on_version"), OK);
	simple_action("A", "a");
	ur->undo();
	ur->redo();
	EXPECT_EQ(ur_log, (Log{ "record(do a)", "version_changed", "record(undo a)", "version_changed", "record(do a)", "version_changed" }));

	ur_log.clear();
	EXPECT_FALSE(ur->redo()); // Nothing happens, nothing is told.
	ur->clear_history(false);
	EXPECT_TRUE(ur_log.empty());
	EXPECT_EQ(ur->get_version(), 2u);
	ur->clear_history(true);
	EXPECT_EQ(ur_log, (Log{ "version_changed" }));
	EXPECT_EQ(ur->get_version(), 3u);

	// Destruction clears once more.
	ur_log.clear();
	memdelete(ur);
	ur = nullptr;
	EXPECT_EQ(ur_log, (Log{ "version_changed" }));
}

// --- misuse ---

TEST_F(UndoRedoTest, MisuseIsReportedAndChangesNothing) {
	ErrorCapture errors;
	ur->add_do_method(nullptr, "record");
	ur->add_undo_method(t, "record");
	ur->add_do_property(t, "value", 1);
	ur->add_undo_property(nullptr, "value", 1);
	ur->add_do_reference(t);
	ur->add_undo_reference(t);
	ur->commit_action();
	const std::vector<std::pair<std::string, std::string>> expected = {
		{ "add_do_method", "Condition \"p_object == nullptr\" is true." },
		{ "add_undo_method", "Condition \"action_level <= 0\" is true." },
		{ "add_do_property", "Condition \"action_level <= 0\" is true." },
		{ "add_undo_property", "Condition \"p_object == nullptr\" is true." },
		{ "add_do_reference", "Condition \"action_level <= 0\" is true." },
		{ "add_undo_reference", "Condition \"action_level <= 0\" is true." },
		{ "commit_action", "Condition \"action_level <= 0\" is true." },
	};
	ASSERT_EQ(errors.count(), expected.size());
	for (size_t i = 0; i < expected.size(); i++) {
		EXPECT_EQ(errors.records[i].function, expected[i].first);
		EXPECT_EQ(errors.records[i].error, expected[i].second);
		EXPECT_EQ(errors.records[i].file, "core/undo_redo.cpp");
	}
	EXPECT_FALSE(ur->has_undo());
	EXPECT_EQ(ur->get_version(), 1u);

	// While an action is open, the history refuses to move.
	simple_action("Done", "d");
	errors.clear();
	ur->create_action("Open");
	EXPECT_FALSE(ur->undo());
	EXPECT_FALSE(ur->redo());
	ur->clear_history();
	EXPECT_EQ(u8(ur->get_current_action_name()), "");
	const std::vector<std::pair<std::string, std::string>> open_expected = {
		{ "undo", "Condition \"action_level > 0\" is true. Returned: false" },
		{ "redo", "Condition \"action_level > 0\" is true. Returned: false" },
		{ "clear_history", "Condition \"action_level > 0\" is true." },
		{ "get_current_action_name", "Condition \"action_level > 0\" is true. Returned: \"\"" },
	};
	ASSERT_EQ(errors.count(), open_expected.size());
	for (size_t i = 0; i < open_expected.size(); i++) {
		EXPECT_EQ(errors.records[i].function, open_expected[i].first);
		EXPECT_EQ(errors.records[i].error, open_expected[i].second);
	}
	ur->commit_action(); // An empty action.
	EXPECT_EQ(history_depth(), 2);
}

// --- script-facing interface ---

TEST_F(UndoRedoTest, BoundInterface) {
	ErrorCapture errors;
	EXPECT_TRUE(ClassDB::can_instance("UndoRedo"));
	EXPECT_EQ(String(ClassDB::get_parent_class("UndoRedo")), String("Object"));
	EXPECT_TRUE(ClassDB::has_signal("UndoRedo", "version_changed"));
	EXPECT_EQ(ClassDB::get_integer_constant("UndoRedo", "MERGE_ALL"), 2);
	// Filed under the bare enumeration name; arguments carry the dotted one.
	EXPECT_EQ(String(ClassDB::get_integer_constant_enum("UndoRedo", "MERGE_ENDS")), String("MergeMode"));
	EXPECT_TRUE(ClassDB::has_method("UndoRedo", "is_commiting_action"));
	EXPECT_FALSE(ClassDB::has_method("UndoRedo", "is_committing_action"));
	{
		MethodBind *create = ClassDB::get_method("UndoRedo", "create_action");
		ASSERT_TRUE(create);
		const PropertyInfo mode = create->get_argument_info(1);
		EXPECT_EQ(String(mode.name), String("merge_mode"));
		EXPECT_EQ(mode.type, Variant::INT);
		EXPECT_EQ(String(mode.class_name), String("UndoRedo.MergeMode"));
		EXPECT_EQ(create->get_default_argument(1), Variant(0));
		MethodBind *add = ClassDB::get_method("UndoRedo", "add_do_method");
		ASSERT_TRUE(add);
		EXPECT_TRUE(add->takes_varargs());
		EXPECT_EQ(String(add->get_argument_info(0).name), String("object"));
		EXPECT_EQ(String(add->get_argument_info(1).name), String("method"));
		EXPECT_TRUE(ClassDB::get_method("UndoRedo", "get_version")->is_const());
	}

	struct Case {
		std::vector<Variant> args;
		Variant::CallError::Error error;
		int argument;
		Variant::Type expected;
	};
	const Case cases[] = {
		{ { Variant(t) }, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 0, Variant::NIL },
		{ { 5, "record" }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::OBJECT },
		{ { Variant(t), 5 }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::STRING },
	};
	for (const char *method : { "add_do_method", "add_undo_method" }) {
		for (const Case &c : cases) {
			std::vector<const Variant *> ptrs;
			for (const Variant &v : c.args) {
				ptrs.push_back(&v);
			}
			Variant::CallError ce;
			ur->call(method, ptrs.data(), int(ptrs.size()), ce);
			EXPECT_EQ(ce.error, c.error) << method;
			EXPECT_EQ(ce.argument, c.argument) << method;
			if (c.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) {
				EXPECT_EQ(ce.expected, c.expected) << method;
			}
		}
	}
	EXPECT_EQ(errors.count(), 0u);

	// A whole action through the bound names; merge_mode defaults to 0.
	ur->call("create_action", "Scripted");
	Variant::CallError ce;
	std::vector<Variant> args = { Variant(t), "record", 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	std::vector<const Variant *> ptrs;
	for (const Variant &v : args) {
		ptrs.push_back(&v);
	}
	Variant ret = ur->call("add_do_method", ptrs.data(), int(ptrs.size()), ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(ret.get_type(), Variant::NIL);
	ur->call("add_undo_property", Variant(t), "value", 3);
	ur->call("commit_action");
	EXPECT_EQ(ur_log, (Log{ "record(1, 2, 3, 4, 5, 6, 7, 8)" })); // The ninth is dropped.
	EXPECT_EQ(u8(ur->call("get_current_action_name")), "Scripted");
	EXPECT_EQ(int64_t(ur->call("get_version")), 2);
	EXPECT_TRUE(bool(ur->call("undo")));
	EXPECT_EQ(t->value, 3);
	EXPECT_TRUE(bool(ur->call("has_redo")));
	ur->call("clear_history");
	EXPECT_EQ(int64_t(ur->call("get_version")), 2);
	EXPECT_EQ(errors.count(), 0u);
}

} // namespace
