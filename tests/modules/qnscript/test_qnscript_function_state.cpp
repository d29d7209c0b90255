#include "modules/qnscript/qnscript_function_state.h"
#include "tests/modules/qnscript/qnscript_test_utils.h"

#include "core/array.h"
#include "core/method_bind.h"
#include "core/script_debugger.h"
#include "core/variant_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace qnscript_test;

// The engine class of the yielding scripts' objects.
class YieldHost : public Object {
	QNCLASS(YieldHost, Object);
};

// Counts its live objects, so that a test sees when saved stack values are
// released.
class YieldTracked : public Reference {
	QNCLASS(YieldTracked, Reference);

public:
	static int live;
	YieldTracked() { live++; }
	~YieldTracked() override { live--; }
};
int YieldTracked::live = 0;

namespace {

const char *const PATH = "res://yielder.qn";

// Line numbers below refer to this text.
const char *const YIELDER = "extends YieldHost\n" // 1
                            "signal ping\n"
                            "var trail = []\n"
                            "func worker(keep = null):\n"
                            "\ttrail.append(\"before\")\n" // 5
                            "\tvar got = yield()\n"
                            "\ttrail.append(got)\n"
                            "\treturn got\n"
                            "func drive():\n"
                            "\tvar s = worker()\n" // 10
                            "\ttrail.append(\"suspended\")\n"
                            "\treturn s.resume(5)\n"
                            "func twice():\n"
                            "\tvar a = yield()\n"
                            "\tvar b = yield()\n" // 15
                            "\treturn a + b\n"
                            "func nothing():\n"
                            "\tyield()\n"
                            "func on_done(r = \"no argument\"):\n"
                            "\ttrail.append([\"completed\", r])\n" // 20
                            "func wait_ping():\n"
                            "\tvar got = yield(self, \"ping\")\n"
                            "\ttrail.append(got)\n"
                            "\treturn \"woke\"\n"
                            "func wait_on(obj, sig):\n" // 25
                            "\tyield(obj, sig)\n"
                            "\treturn \"never\"\n"
                            "func make_inner():\n"
                            "\treturn Inner.new()\n"
                            "class Inner:\n" // 30
                            "\tfunc w():\n"
                            "\t\tyield()\n"
                            "\t\treturn 1\n";

class QNScriptFunctionStateTest : public QNScriptTest {
protected:
	Ref<QNScript> script;
	std::vector<Object *> objects;

	static void SetUpTestSuite() {
		register_variant_methods();
	}
	void SetUp() override {
		QNScriptTest::SetUp();
		ClassDB::register_class<Reference>();
		ClassDB::register_class<YieldHost>();
		ClassDB::register_class<YieldTracked>();
		ClassDB::register_virtual_class<QNScriptFunctionState>();
		for (const char *name : { "Reference", "YieldHost" }) {
			lang->add_global_constant(name, Variant(memnew(QNScriptNativeClass(name))));
		}
		script = compiled(YIELDER);
	}
	void TearDown() override {
		for (Object *o : objects) {
			memdelete(o);
		}
		script.unref();
		QNScriptTest::TearDown();
	}

	static Ref<QNScript> compiled(const char *p_source) {
		Ref<QNScript> s;
		s.instance();
		s->set_path(PATH);
		s->path = PATH;
		s->set_source_code(p_source);
		EXPECT_EQ(s->reload(), OK);
		return s;
	}
	Object *object() {
		Object *o = memnew(YieldHost);
		objects.push_back(o);
		o->set_script(RefPtr(script));
		EXPECT_NE(o->get_script_instance(), nullptr);
		return o;
	}
	void free_object(Object *p_object) {
		objects.erase(std::find(objects.begin(), objects.end(), p_object));
		memdelete(p_object);
	}
	static Ref<QNScriptFunctionState> state_of(const Variant &p_value) {
		return Ref<QNScriptFunctionState>(Object::cast_to<QNScriptFunctionState>(p_value.operator Object *()));
	}
	static std::string log_of(Object *p_object) {
		return u8(p_object->get("trail").operator String());
	}
};

// --- plain yield and resume ---

TEST_F(QNScriptFunctionStateTest, YieldSuspendsAndResumeContinuesWithTheValue) {
	Object *o = object();
	const Variant v = o->call("worker");
	Ref<QNScriptFunctionState> s = state_of(v);
	ASSERT_TRUE(s.is_valid());
	EXPECT_EQ(log_of(o), "[before]");
	EXPECT_TRUE(s->is_valid());
	EXPECT_TRUE(s->is_valid(true));

	// The argument of resume is the value of the yield, and the function's
	// return value comes back.
	EXPECT_EQ(s->call("resume", 5), Variant(5));
	EXPECT_EQ(log_of(o), "[before, 5]");
	EXPECT_FALSE(s->is_valid());
	EXPECT_FALSE(s->is_valid(true));

	// Without an argument the yield gives nil.
	Ref<QNScriptFunctionState> s2 = state_of(o->call("worker"));
	ASSERT_TRUE(s2.is_valid());
	EXPECT_EQ(s2->call("resume"), Variant());
	EXPECT_EQ(log_of(o), "[before, 5, before, Null]");

	// A state is resumed at most once.
	ErrorCapture cap;
	EXPECT_EQ(s->resume(7), Variant());
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Condition \"!function\" is true. Returned: Variant()", "" } }));
	EXPECT_EQ(log_of(o), "[before, 5, before, Null]");
}

TEST_F(QNScriptFunctionStateTest, ScriptsResumeWhatTheyGetBack) {
	Object *o = object();
	EXPECT_EQ(o->call("drive"), Variant(5));
	EXPECT_EQ(log_of(o), "[before, suspended, 5]");
}

TEST_F(QNScriptFunctionStateTest, CompletedIsEmittedOnceOnTheFirstState) {
	Object *o = object();
	Ref<QNScriptFunctionState> first = state_of(o->call("twice"));
	ASSERT_TRUE(first.is_valid());
	ASSERT_EQ(first->connect("completed", o, "on_done"), OK);

	// A second yield gives a new state; nothing has completed yet.
	Ref<QNScriptFunctionState> second = state_of(first->resume(1));
	ASSERT_TRUE(second.is_valid());
	EXPECT_NE(second.ptr(), first.ptr());
	EXPECT_FALSE(first->is_valid());
	EXPECT_TRUE(second->is_valid(true));
	EXPECT_EQ(log_of(o), "[]");

	EXPECT_EQ(second->resume(2), Variant(3));
	EXPECT_EQ(log_of(o), "[[completed, 3]]");

	// A function that returns nil completes with no argument.
	Ref<QNScriptFunctionState> nothing = state_of(o->call("nothing"));
	ASSERT_TRUE(nothing.is_valid());
	ASSERT_EQ(nothing->connect("completed", o, "on_done"), OK);
	EXPECT_EQ(nothing->resume(), Variant());
	EXPECT_EQ(log_of(o), "[[completed, 3], [completed, no argument]]");
}

// --- yield on a signal ---

TEST_F(QNScriptFunctionStateTest, SignalEmissionResumesWithItsArguments) {
	struct Case {
		std::vector<Variant> args;
		const char *log;
	};
	const Case cases[] = {
		{ {}, "[Null, [completed, woke]]" },
		{ { 7 }, "[7, [completed, woke]]" },
		{ { 1, "two", 3.5 }, "[[1, two, 3.5], [completed, woke]]" },
	};
	for (const Case &c : cases) {
		Object *o = object();
		Ref<QNScriptFunctionState> s = state_of(o->call("wait_ping"));
		ASSERT_TRUE(s.is_valid());
		ASSERT_EQ(s->connect("completed", o, "on_done"), OK);
		// The connection holds the state while it waits.
		QNScriptFunctionState *waiting = s.ptr();
		const ObjectID id = waiting->get_instance_id();
		s.unref();
		ASSERT_NE(ObjectDB::get_instance(id), nullptr);
		std::vector<const Variant *> ptrs;
		for (const Variant &a : c.args) {
			ptrs.push_back(&a);
		}
		EXPECT_EQ(o->emit_signal("ping", ptrs.data(), int(ptrs.size())), OK);
		EXPECT_EQ(log_of(o), c.log);
		// One-shot: the connection, and with it the state, are gone.
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(o->emit_signal("ping", ptrs.data(), int(ptrs.size())), OK);
		EXPECT_EQ(log_of(o), c.log);
	}
}

TEST_F(QNScriptFunctionStateTest, SignalYieldErrorsStillReturnTheState) {
	Object *freed = memnew(Object);
	const Variant freed_value = freed;
	memdelete(freed);
	Object *target = object();
	struct Case {
		Variant object;
		Variant signal;
		const char *text;
	};
	const Case cases[] = {
		{ Variant((Object *)nullptr), "ping", "First argument of yield() is null." },
		{ 5, "ping", "First argument of yield() not of type object." },
		{ freed_value, "ping", "First argument of yield() is a previously freed instance." },
		{ Variant(target), "", "Second argument of yield() is an empty string (for signal name)." },
		{ Variant(target), 3, "Second argument of yield() not a string (for signal name)." },
	};
	for (const Case &c : cases) {
		Object *o = object();
		ErrorCapture cap;
		const Variant ret = o->call("wait_on", c.object, c.signal);
		EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "wait_on", PATH, 26, c.text } })) << c.text;
		Ref<QNScriptFunctionState> s = state_of(ret);
		ASSERT_TRUE(s.is_valid()) << c.text;
		// The state stays pending: resuming it runs the rest.
		EXPECT_TRUE(s->is_valid(true));
		EXPECT_EQ(s->resume(), Variant("never"));
	}

	// A signal the object does not have: the connection's own error, then
	// the yield's.
	Object *o = object();
	ErrorCapture cap;
	Ref<QNScriptFunctionState> s = state_of(o->call("wait_on", Variant(target), "no_such_signal"));
	EXPECT_TRUE(s.is_valid());
	ASSERT_EQ(cap.records.size(), 2u);
	EXPECT_NE(cap.records[0].type, ERR_HANDLER_SCRIPT);
	EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "wait_on", PATH, 26, "Error connecting to signal: no_such_signal during yield()." } }));
}

TEST_F(QNScriptFunctionStateTest, SignalCallbackChecksItsArguments) {
	Object *o = object();
	Ref<QNScriptFunctionState> s = state_of(o->call("worker"));
	ASSERT_TRUE(s.is_valid());
	Variant::CallError err;
	EXPECT_EQ(s->call("_signal_callback", nullptr, 0, err), Variant());
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(err.argument, 1);

	const Variant a = 1, not_a_state = 2;
	const Variant *args[2] = { &a, &not_a_state };
	EXPECT_EQ(s->call("_signal_callback", args, 2, err), Variant());
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(err.argument, 1);
	EXPECT_EQ(err.expected, Variant::OBJECT);
	EXPECT_TRUE(s->is_valid());

	// The last argument is the state: the one before it is the value.
	const Variant self = Variant(RefPtr(s));
	const Variant *good[2] = { &a, &self };
	EXPECT_EQ(s->call("_signal_callback", good, 2, err), Variant(1));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
}

// --- states whose instance or script went away ---

TEST_F(QNScriptFunctionStateTest, ResumeAfterTheInstanceWasFreed) {
	Object *o = object();
	const Variant tracked = Variant(memnew(YieldTracked));
	ASSERT_EQ(YieldTracked::live, 1);
	Ref<QNScriptFunctionState> s = state_of(o->call("worker", tracked));
	ASSERT_TRUE(s.is_valid());
	free_object(o);
	// Detached: the saved values were released with the instance.
	EXPECT_TRUE(s->is_valid());
	EXPECT_FALSE(s->is_valid(true));

	ErrorCapture cap;
	EXPECT_EQ(s->resume(1), Variant());
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Method failed. Returning: Variant()", "Resumed function 'worker()' after yield, but class instance is gone. At script: res://yielder.qn:6" } }));
	// Nothing ran and nothing changed.
	EXPECT_TRUE(s->is_valid());
}

TEST_F(QNScriptFunctionStateTest, SavedValuesGoWithTheInstanceAndTheScript) {
	{
		Object *o = object();
		Ref<QNScriptFunctionState> s = state_of(o->call("worker", Variant(memnew(YieldTracked))));
		ASSERT_TRUE(s.is_valid());
		EXPECT_EQ(YieldTracked::live, 1);
		free_object(o);
		EXPECT_EQ(YieldTracked::live, 0);
	}
	{
		Object *o = object();
		Ref<QNScriptFunctionState> s = state_of(o->call("worker", Variant(memnew(YieldTracked))));
		ASSERT_TRUE(s.is_valid());
		EXPECT_EQ(YieldTracked::live, 1);
		ASSERT_EQ(script->reload(true), OK);
		EXPECT_EQ(YieldTracked::live, 0);
		EXPECT_FALSE(s->is_valid(true));
	}
}

TEST_F(QNScriptFunctionStateTest, ResumeAfterReloadReportsTheScriptGone) {
	Object *o = object();
	Ref<QNScriptFunctionState> s = state_of(o->call("worker"));
	ASSERT_TRUE(s.is_valid());
	ASSERT_EQ(script->reload(true), OK);
	EXPECT_TRUE(s->is_valid());
	EXPECT_FALSE(s->is_valid(true));
	ErrorCapture cap;
	EXPECT_EQ(s->resume(1), Variant());
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Method failed. Returning: Variant()", "Resumed function 'worker()' after yield, but script is gone. At script: res://yielder.qn:6" } }));
	EXPECT_EQ(log_of(o), "[before]");
}

TEST_F(QNScriptFunctionStateTest, RecompilingAFunctionAbandonsItsStatesEvenWhenTheCompileFails) {
	Object *o = object();
	Ref<QNScriptFunctionState> outer = state_of(o->call("worker"));
	const Variant inner = o->call("make_inner");
	ASSERT_NE(inner.operator Object *(), nullptr);
	Ref<QNScriptFunctionState> in_inner = state_of(inner.operator Object *()->call("w"));
	ASSERT_TRUE(outer.is_valid() && in_inner.is_valid());

	// The inner class is kept by a reload that keeps state, but its
	// functions are compiled anew.
	script->set_source_code(YIELDER);
	ASSERT_EQ(script->reload(true), OK);
	ErrorCapture cap;
	EXPECT_EQ(in_inner->resume(), Variant());
	EXPECT_EQ(cap.count(), 1u);
	EXPECT_FALSE(in_inner->is_valid(true));

	// A compile that fails has already dropped the old functions.
	Ref<QNScriptFunctionState> again = state_of(o->call("worker"));
	ASSERT_TRUE(again.is_valid());
	script->set_source_code("extends YieldHost\nvar trail = []\nvar a setget , get_a\nfunc get_a():\n\treturn self.a + 1\n");
	ErrorCapture cap2;
	EXPECT_EQ(script->reload(true), ERR_COMPILATION_FAILED);
	EXPECT_FALSE(again->is_valid(true));
	EXPECT_EQ(again->resume(), Variant());
	EXPECT_EQ(cap2.last().message, "Resumed function 'worker()' after yield, but script is gone. At script: res://yielder.qn:6");
}

// --- the debugger's call stack ---

TEST_F(QNScriptFunctionStateTest, ResumedCallsLeaveTheDebuggerStackBalanced) {
	NullDebugger debugger;
	ScriptDebugger::singleton = &debugger;
	Object *o = object();
	Ref<QNScriptFunctionState> first = state_of(o->call("twice"));
	EXPECT_EQ(lang->_debug_call_stack_pos, 0);
	Ref<QNScriptFunctionState> second = state_of(first->resume(1));
	EXPECT_EQ(lang->_debug_call_stack_pos, 0);
	EXPECT_EQ(second->resume(2), Variant(3));
	EXPECT_EQ(lang->_debug_call_stack_pos, 0);
	ScriptDebugger::singleton = nullptr;
}

// --- hand-made bytecode ---

TEST_F(QNScriptFunctionStateTest, ResumeOpcodeOutsideAResumeAndShortYields) {
	// A fresh call that meets the resume opcode.
	F *f = keep(Asm("r").w({ F::OPCODE_YIELD_RESUME, stk(0) }).end().done(1));
	ErrorCapture cap;
	EXPECT_EQ(run(f), Variant());
	EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "r", "<built-in>", 0, "Invalid Resume (bug?)" } }));

	// Each yield needs the resume opcode behind it.
	struct Case {
		std::vector<int> code;
		const char *condition;
		int opcode;
	};
	const Case cases[] = {
		{ { F::OPCODE_YIELD }, "Condition ' (ip + 2) > _code_size ' is true. Breaking..:", F::OPCODE_YIELD },
		{ { F::OPCODE_YIELD_SIGNAL, SELF, stk(0) }, "Condition ' (ip + 4) > _code_size ' is true. Breaking..:", F::OPCODE_YIELD_SIGNAL },
		{ { F::OPCODE_YIELD_RESUME }, "Condition ' (ip + 2) > _code_size ' is true. Breaking..:", F::OPCODE_YIELD_RESUME },
	};
	for (const Case &c : cases) {
		Asm a("y");
		for (int word : c.code) {
			a.w({ word });
		}
		F *g = keep(a.done(1));
		ErrorCapture cap2;
		EXPECT_EQ(run(g), Variant());
		ASSERT_EQ(cap2.records.size(), 2u) << c.condition;
		EXPECT_EQ(cap2.records[0].error, c.condition);
		EXPECT_EQ(cap2.records[1].error, "Internal script error! Opcode: " + std::to_string(c.opcode) + " (please report).");
	}
}

TEST_F(QNScriptFunctionStateTest, TheClassAsScriptsSeeIt) {
	EXPECT_TRUE(ClassDB::class_exists("QNScriptFunctionState"));
	EXPECT_FALSE(ClassDB::can_instance("QNScriptFunctionState"));
	EXPECT_EQ(ClassDB::instance("QNScriptFunctionState"), nullptr);
	EXPECT_TRUE(ClassDB::is_parent_class("QNScriptFunctionState", "Reference"));
	for (const char *m : { "resume", "is_valid", "_signal_callback" }) {
		EXPECT_TRUE(ClassDB::has_method("QNScriptFunctionState", m)) << m;
	}
	MethodInfo completed;
	ASSERT_TRUE(ClassDB::get_signal("QNScriptFunctionState", "completed", &completed));
	ASSERT_EQ(completed.arguments.size(), 1);
	const PropertyInfo &arg = completed.arguments.front()->get();
	EXPECT_EQ(u8(arg.name), "result");
	EXPECT_EQ(arg.type, Variant::NIL);
	EXPECT_EQ(arg.usage, 0x80000u);
}

} // namespace
