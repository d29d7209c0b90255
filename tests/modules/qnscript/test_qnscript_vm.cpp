#include "tests/modules/qnscript/qnscript_test_utils.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/method_bind.h"
#include "core/script_debugger.h"
#include "core/variant_call.h"
#include "tests/core/test_os.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

using namespace qnscript_test;

namespace {

const char *const INTERNAL_0 = "Internal script error! Opcode: 0 (please report).";

// An object whose property reads run a function again, so that a script
// can recurse without the call opcodes.
class Recurser : public Object {
	QNCLASS(Recurser, Object);

public:
	F *func = nullptr;
	int depth = 0;
	int deepest = 0;

protected:
	bool _get(const StringName &p_name, Variant &r_ret) const {
		Recurser *self = const_cast<Recurser *>(this);
		self->depth++;
		if (self->depth > self->deepest) {
			self->deepest = self->depth;
		}
		Variant::CallError err;
		r_ret = func->call(nullptr, nullptr, 0, err);
		self->depth--;
		return true;
	}
};

// A class with a property that can be read but not written.
class ReadOnlyProp : public Object {
	QNCLASS(ReadOnlyProp, Object);

public:
	int get_size() const { return 7; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("get_size"), &ReadOnlyProp::get_size);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "size"), "", "get_size");
	}
};

// Records the debugger's breaks.
class RecordingDebugger : public NullDebugger {
public:
	std::vector<std::string> breaks; // "<error text>|<can continue>|<error break>"
	virtual void debug(ScriptLanguage *p_script, bool p_can_continue, bool p_is_error_breakpoint) override {
		breaks.push_back(u8(p_script->debug_get_error()) + "|" + (p_can_continue ? "1" : "0") + "|" + (p_is_error_breakpoint ? "1" : "0"));
	}
};

class QNScriptVMTest : public QNScriptTest {};

// --- the frame: entry, arguments, exits ---

TEST_F(QNScriptVMTest, NoCodeReturnsNilAndLeavesTheCallErrorAlone) {
	F *f = keep(memnew(F));
	Variant::CallError err;
	err.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	EXPECT_EQ(f->call(nullptr, nullptr, 0, err).get_type(), Variant::NIL);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
}

TEST_F(QNScriptVMTest, ArgumentCountsAndDefaultArguments) {
	// f(a, b, c = 30): the default-value code stores 30 in slot 2; the body
	// returns a + c.
	Asm a;
	int thirty = a.k(30);
	a.w({ F::OPCODE_JUMP_TO_DEF_ARGUMENT });
	int def_c = a.pos();
	a.w({ F::OPCODE_ASSIGN, var(2), thirty });
	int body = a.pos();
	a.w({ F::OPCODE_OPERATOR, Variant::OP_ADD, var(0), var(2), stk(3) }).ret(stk(3));
	a.f->default_arguments.push_back(body);
	a.f->default_arguments.push_back(def_c);
	F *f = keep(a.done(4, 3));
	EXPECT_EQ(f->get_default_argument_count(), 1);

	Variant::CallError err;
	EXPECT_EQ(run(f, { 1, 2, 3, 4 }, &err).get_type(), Variant::NIL);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(err.argument, 3);
	run(f, { 1 }, &err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(err.argument, 2);
	EXPECT_EQ(run(f, { 1, 2 }, &err), Variant(31));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(run(f, { 1, 2, 5 }, &err), Variant(6));
}

TEST_F(QNScriptVMTest, LargeFramesAndMissingDefaultTable) {
	// A frame too large for the machine stack still runs.
	Asm a;
	a.w({ F::OPCODE_ASSIGN, stk(999), a.k("far") }).ret(stk(999));
	EXPECT_EQ(run(keep(a.done(1000))), Variant("far"));

	// Entering default-argument code without a default table ends the call.
	Asm b;
	b.w({ F::OPCODE_JUMP_TO_DEF_ARGUMENT, F::OPCODE_END });
	ErrorCapture cap;
	EXPECT_EQ(run(keep(b.done(0))).get_type(), Variant::NIL);
	ASSERT_EQ(script_errors(cap).size(), 1u);
	EXPECT_EQ(script_errors(cap)[0].text, "Internal script error! Opcode: 32 (please report).");
}

TEST_F(QNScriptVMTest, TypedArguments) {
	Asm a;
	a.ret(var(0));
	F *f = keep(a.done(1, 1));
	QNScriptDataType t;
	t.has_type = true;
	f->argument_types.push_back(t);

	struct Case {
		QNScriptDataType::Kind kind;
		Variant::Type builtin;
		Variant arg;
		Variant::CallError::Error error;
		Variant::Type expected; // Of the call error, or of the result.
		Variant result;
	};
	const Case cases[] = {
		// A float argument takes an int, converted.
		{ QNScriptDataType::BUILTIN, Variant::REAL, 3, Variant::CallError::CALL_OK, Variant::REAL, 3.0 },
		{ QNScriptDataType::BUILTIN, Variant::INT, "x", Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, Variant::INT, Variant() },
		// Class types admit nil, so a wrong value arrives as nil.
		{ QNScriptDataType::NATIVE, Variant::NIL, 5, Variant::CallError::CALL_OK, Variant::NIL, Variant() },
		{ QNScriptDataType::UNINITIALIZED, Variant::NIL, 5, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, Variant::OBJECT, Variant() },
	};
	for (const Case &c : cases) {
		f->argument_types.write[0].kind = c.kind;
		f->argument_types.write[0].builtin_type = c.builtin;
		f->argument_types.write[0].native_type = "Node";
		Variant::CallError err;
		Variant ret = run(f, { c.arg }, &err);
		EXPECT_EQ(err.error, c.error) << text(c.arg);
		if (c.error == Variant::CallError::CALL_OK) {
			EXPECT_EQ(ret.get_type(), c.expected);
			EXPECT_EQ(ret, c.result);
		} else {
			EXPECT_EQ(err.argument, 0);
			EXPECT_EQ(err.expected, c.expected);
		}
	}
}

TEST_F(QNScriptVMTest, RuntimeErrorNamesFileFunctionAndLine) {
	Asm a("divide");
	a.line(12).w({ F::OPCODE_OPERATOR, Variant::OP_DIVIDE, a.k(1), a.k(0), stk(0) }).end();
	F *f = keep(a.done(1));

	ErrorCapture cap;
	Variant::CallError err;
	EXPECT_EQ(run(f, {}, &err).get_type(), Variant::NIL);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	ASSERT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "divide", "<built-in>", 12, "Division By Zero in operator '/'." } }));

	// The script's path names the file; a named instance script also names
	// the class.
	Ref<QNScript> s;
	s.instance();
	s->path = "res://calc.qn";
	s->valid = true;
	s->name = "Calc";
	f->_script = s.ptr();
	cap.clear();
	run(f);
	EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "divide", "res://calc.qn", 12, "Division By Zero in operator '/'." } }));
	Object *owner = memnew(Object);
	TestInstance *si = attach(owner, s);
	cap.clear();
	run(f, {}, nullptr, si);
	EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "Calc.divide", "res://calc.qn", 12, "Division By Zero in operator '/'." } }));
	memdelete(owner);
}

TEST_F(QNScriptVMTest, AddressResolutionFailures) {
	struct Case {
		int address;
		std::vector<std::string> engine;
		std::string script_error;
	};
	const Case cases[] = {
		{ int(0x0A000000), { "Method failed. Returning: nullptr | Bad code! (unknown addressing mode)." }, INTERNAL_0 },
		{ -1, { "Method failed. Returning: nullptr | Bad code! (unknown addressing mode)." }, INTERNAL_0 },
		{ SELF, {}, "Cannot access self without instance." },
		{ member(0), {}, "Cannot access member without instance." },
		{ stk(2), { "Index address = 2 is out of bounds (_stack_size = 2)." }, INTERNAL_0 },
		{ addr(F::ADDR_TYPE_LOCAL_CONSTANT, 1), { "Index address = 1 is out of bounds (_constant_count = 1)." }, INTERNAL_0 },
		{ addr(F::ADDR_TYPE_NAMED_GLOBAL, 0), {}, "Autoload singleton 'Gone' has been removed." },
		{ addr(F::ADDR_TYPE_CLASS_CONSTANT, 0), { "Method failed. Returning: nullptr | QNScriptCompiler bug." }, INTERNAL_0 },
	};
	for (const Case &c : cases) {
		Asm a;
		a.k(1);
		a.name("Missing");
		a.f->named_globals.push_back("Gone");
		a.line(3).w({ F::OPCODE_OPERATOR, Variant::OP_ADD, c.address, stk(0), stk(1) }).end();
		F *f = keep(a.done(2));
		ErrorCapture cap;
		run(f);
		EXPECT_EQ(engine_errors(cap), c.engine) << c.address;
		EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 3, c.script_error } })) << c.address;
	}
}

TEST_F(QNScriptVMTest, NilSelfClassAndGlobalAddresses) {
	lang->add_global_constant("ANSWER", 42);
	lang->add_named_global_constant("Game", "autoload");
	Ref<QNScript> s;
	s.instance();
	Object *owner = memnew(Object);
	TestInstance *si = attach(owner, s, 1);
	si->member_values.write[0] = "m";
	const int global = addr(F::ADDR_TYPE_GLOBAL, lang->get_global_map()[StringName("ANSWER")]);
	struct Case {
		int address;
		Variant expected;
	};
	const Case cases[] = {
		{ NIL_ADDR, Variant() },
		{ int(0x09000000), Variant() },
		{ SELF, Variant(owner) },
		{ addr(F::ADDR_TYPE_CLASS), Variant(s.ptr()) },
		{ member(0), "m" },
		{ global, 42 },
		{ addr(F::ADDR_TYPE_NAMED_GLOBAL, 0), "autoload" },
	};
	for (const Case &c : cases) {
		Asm a;
		a.f->named_globals.push_back("Game");
		a.ret(c.address);
		F *f = keep(a.done(0));
		EXPECT_EQ(run(f, {}, nullptr, si), c.expected) << c.address;
	}
	memdelete(owner);
}

TEST_F(QNScriptVMTest, ClassConstantsSearchOuterThenBaseClasses) {
	Ref<QNScript> outer, base, inner;
	outer.instance();
	base.instance();
	inner.instance();
	inner->outer_script = outer.ptr();
	inner->base = base;
	inner->base_direct = base.ptr();
	outer->constants[StringName("X")] = "outer";
	base->constants[StringName("X")] = "base";
	base->constants[StringName("Y")] = "base-y";
	Asm a;
	int x = a.name("X");
	int y = a.name("Y");
	a.w({ F::OPCODE_ASSIGN, stk(0), addr(F::ADDR_TYPE_CLASS_CONSTANT, x) });
	a.w({ F::OPCODE_OPERATOR, Variant::OP_ADD, stk(0), addr(F::ADDR_TYPE_CLASS_CONSTANT, y), stk(0) }).ret(stk(0));
	F *f = keep(a.done(1));
	f->_script = inner.ptr();
	EXPECT_EQ(run(f), Variant("outerbase-y"));
}

TEST_F(QNScriptVMTest, BadOpcodeWordsAndTruncatedCode) {
	struct Case {
		std::vector<int> code;
		std::string engine;
		std::string script_error;
	};
	const Case cases[] = {
		{ { 40 }, "", "Internal script error! Opcode: 40 (please report)." },
		{ { -3 }, "", "Internal script error! Opcode: -3 (please report)." },
		// OPCODE_RETURN without its operand.
		{ { F::OPCODE_RETURN }, "Condition ' (ip + 2) > _code_size ' is true. Breaking..:", "Internal script error! Opcode: 33 (please report)." },
		{ { F::OPCODE_ASSIGN, stk(0) }, "Condition ' (ip + 3) > _code_size ' is true. Breaking..:", "Internal script error! Opcode: 9 (please report)." },
	};
	for (const Case &c : cases) {
		Asm a;
		for (int word : c.code) {
			a.w({ word });
		}
		F *f = keep(a.done(1));
		ErrorCapture cap;
		EXPECT_EQ(run(f).get_type(), Variant::NIL);
		std::vector<std::string> expected_engine;
		if (!c.engine.empty()) {
			expected_engine.push_back(c.engine);
		}
		EXPECT_EQ(engine_errors(cap), expected_engine);
		ASSERT_EQ(script_errors(cap).size(), 1u);
		EXPECT_EQ(script_errors(cap)[0].text, c.script_error);
		if (!c.engine.empty()) {
			EXPECT_EQ(cap.records[0].function, "call");
			EXPECT_EQ(cap.records[0].file, "modules/qnscript/qnscript_function.cpp");
		}
	}
}

// --- recursion bound ---

TEST_F(QNScriptVMTest, RunawayRecursionEndsWithAScriptError) {
	struct Case {
		int setting;
		int depth;
	};
	for (const Case &c : { Case{ 8, 8 }, Case{ 0, 1 }, Case{ -5, 1 } }) {
		make_language(c.setting);
		EXPECT_EQ(lang->get_max_call_depth(), c.depth);
		Recurser *r = memnew(Recurser);
		Asm a("recurse");
		int field = a.name("again");
		a.line(4).w({ F::OPCODE_GET_NAMED, a.k(r), field, stk(0) }).end();
		r->func = keep(a.done(1));
		ErrorCapture cap;
		Variant::CallError err;
		EXPECT_EQ(r->func->call(nullptr, nullptr, 0, err).get_type(), Variant::NIL);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(r->deepest, c.depth);
		EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "recurse", "<built-in>", 0, "Stack Overflow (Stack Size: " + std::to_string(c.depth) + ")" } }));
		memdelete(r);
	}
}

// Runs p_body on a thread with a stack of p_bytes and waits for it.
void run_with_stack(size_t p_bytes, const std::function<void()> &p_body) {
	pthread_attr_t attr;
	pthread_attr_init(&attr);
	pthread_attr_setstacksize(&attr, p_bytes);
	pthread_t thread;
	auto entry = [](void *p_ud) -> void * {
		(*static_cast<const std::function<void()> *>(p_ud))();
		return nullptr;
	};
	ASSERT_EQ(pthread_create(&thread, &attr, entry, const_cast<std::function<void()> *>(&p_body)), 0);
	pthread_join(thread, nullptr);
	pthread_attr_destroy(&attr);
}

TEST_F(QNScriptVMTest, DefaultRecursionBoundFitsTheMachineStack) {
	Recurser *r = memnew(Recurser);
	Asm a("recurse");
	a.w({ F::OPCODE_GET_NAMED, a.k(r), a.name("again"), stk(0) }).end();
	r->func = keep(a.done(1));
	ErrorCapture cap;
	// The usual main-thread stack of 8 MiB; the sanitizers' redzones make
	// every frame several times larger, so their builds get the same margin.
	size_t stack = size_t(8) << 20;
#if defined(__SANITIZE_ADDRESS__)
	stack *= 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
	stack *= 4;
#endif
#endif
	run_with_stack(stack, [&]() { run(r->func); });
	EXPECT_EQ(r->deepest, 1024);
	EXPECT_EQ(script_errors(cap).size(), 1u);
	memdelete(r);
}

// --- debugger and profiler hooks ---

TEST_F(QNScriptVMTest, DebuggerCallStackStepsAndBreaks) {
	RecordingDebugger debugger;
	ScriptDebugger::singleton = &debugger;
	make_language(2);
	ASSERT_EQ(lang->_debug_max_call_stack, 2);

	Ref<QNScript> s;
	s.instance();
	s->path = "res://dbg.qn";
	Recurser *r = memnew(Recurser);
	Asm a("probe");
	a.line(5).w({ F::OPCODE_BREAKPOINT }).line(6).w({ F::OPCODE_GET_NAMED, a.k(r), a.name("again"), stk(0) }).end();
	r->func = keep(a.done(1));
	r->func->_script = s.ptr();
	r->func->source = "res://dbg.qn";
	debugger.insert_breakpoint(6, "res://dbg.qn");

	ErrorCapture cap;
	run(r->func);
	// Two levels run with records, the third ends with the overflow; each
	// level breaks at its statement and at the line breakpoint.
	EXPECT_EQ(debugger.breaks, (std::vector<std::string>{
	                               "Breakpoint Statement|1|1",
	                               "Breakpoint|1|0",
	                               "Breakpoint Statement|1|1",
	                               "Breakpoint|1|0",
	                               "Stack Overflow (Stack Size: 2)|0|1",
	                           }));
	EXPECT_EQ(r->deepest, 2);
	EXPECT_EQ(lang->_debug_call_stack_pos, 0);
	EXPECT_TRUE(script_errors(cap).empty());

	// Stepping into a call stops at its first line; stepping over one (depth
	// 0 outside, so 1 inside) counts none of its lines.
	debugger.breaks.clear();
	debugger.clear_breakpoints();
	Asm b("step");
	b.line(1).line(2).end();
	F *g = keep(b.done(0));
	debugger.set_depth(-1);
	debugger.set_lines_left(1);
	run(g);
	EXPECT_EQ(debugger.breaks, (std::vector<std::string>{ "Breakpoint|1|0" }));
	EXPECT_EQ(debugger.get_lines_left(), 0);
	debugger.breaks.clear();
	debugger.set_depth(0);
	debugger.set_lines_left(1);
	run(g);
	EXPECT_TRUE(debugger.breaks.empty());
	EXPECT_EQ(debugger.get_lines_left(), 1);
	EXPECT_EQ(debugger.get_depth(), 0);
	debugger.set_lines_left(-1);
	debugger.set_depth(-1);

	memdelete(r);
	make_language();
	ScriptDebugger::singleton = nullptr;
}

TEST_F(QNScriptVMTest, ProfilingCountsCallsPerFrame) {
	TestOS os; // The profiler's clock.
	Asm a;
	a.end();
	F *f = keep(a.done(0));
	f->profile.signature = "res://p.qn::f";
	run(f);
	EXPECT_EQ(f->profile.call_count, 0u);
	lang->profiling_start();
	run(f);
	run(f);
	EXPECT_EQ(f->profile.call_count, 2u);
	EXPECT_EQ(f->profile.frame_call_count, 2u);
	ScriptLanguage::ProfilingInfo info[4];
	EXPECT_EQ(lang->profiling_get_frame_data(info, 4), 0);
	lang->frame();
	ASSERT_EQ(lang->profiling_get_frame_data(info, 4), 1);
	EXPECT_EQ(info[0].calls, 2u);
	EXPECT_EQ(String(info[0].function_signature), "res://p.qn::f");
	lang->frame();
	EXPECT_EQ(lang->profiling_get_frame_data(info, 4), 0);
	EXPECT_GE(lang->profiling_get_accumulated_data(info, 4), 1);
	EXPECT_EQ(lang->profiling_get_accumulated_data(info, 0), 0);
	lang->profiling_stop();
	run(f);
	EXPECT_EQ(f->profile.call_count, 2u);
}

// --- control flow ---

TEST_F(QNScriptVMTest, LoopWithConditionalJumps) {
	// i = 0; s = 0; while i < 10: i += 1; s += i
	Asm a;
	int zero = a.k(0), one = a.k(1), ten = a.k(10);
	a.w({ F::OPCODE_ASSIGN, var(0), zero, F::OPCODE_ASSIGN, var(1), zero });
	int top = a.pos();
	a.w({ F::OPCODE_OPERATOR, Variant::OP_LESS, var(0), ten, stk(2) });
	int jump = a.pos();
	a.w({ F::OPCODE_JUMP_IF_NOT, stk(2), 0 });
	a.w({ F::OPCODE_OPERATOR, Variant::OP_ADD, var(0), one, var(0) });
	a.w({ F::OPCODE_OPERATOR, Variant::OP_ADD, var(1), var(0), var(1) });
	a.w({ F::OPCODE_JUMP, top });
	a.words[jump + 2] = a.pos();
	a.ret(var(1));
	EXPECT_EQ(run(keep(a.done(3))), Variant(55));
}

TEST_F(QNScriptVMTest, JumpTargets) {
	struct Case {
		std::vector<int> code;
		bool fails;
	};
	// Code size 3 in every case; the condition slot holds false.
	const Case cases[] = {
		{ { F::OPCODE_JUMP, -1, F::OPCODE_END }, true },
		{ { F::OPCODE_JUMP, 4, F::OPCODE_END }, true },
		{ { F::OPCODE_JUMP_IF, stk(0), -1, F::OPCODE_END }, false },
		{ { F::OPCODE_JUMP_IF_NOT, stk(0), -1, F::OPCODE_END }, true },
		{ { F::OPCODE_JUMP, 2, F::OPCODE_END }, false },
	};
	for (const Case &c : cases) {
		Asm a;
		for (int word : c.code) {
			a.w({ word });
		}
		ErrorCapture cap;
		run(keep(a.done(1)));
		EXPECT_EQ(engine_errors(cap), c.fails ? std::vector<std::string>{ "Condition ' to < 0 || to > _code_size ' is true. Breaking..:" } : std::vector<std::string>{}) << c.code[1];
	}
	// A target at the code size ends the call instead of running past it.
	Asm a;
	a.w({ F::OPCODE_JUMP, 2 });
	ErrorCapture cap;
	run(keep(a.done(0)));
	EXPECT_TRUE(engine_errors(cap).empty());
	ASSERT_EQ(script_errors(cap).size(), 1u);
	EXPECT_EQ(script_errors(cap)[0].text, "Internal script error! Opcode: 29 (please report).");
}

TEST_F(QNScriptVMTest, AssertionTexts) {
	struct Case {
		Variant condition;
		bool message;
		Variant message_value;
		const char *error; // Null: passes.
	};
	const Case cases[] = {
		{ true, true, "never read", nullptr },
		{ false, false, Variant(), "Assertion failed." },
		{ false, true, "x is wrong", "Assertion failed: x is wrong" },
		{ false, true, "", "Assertion failed." },
		{ 0, true, 12, "Assertion failed: 12" },
	};
	for (const Case &c : cases) {
		Asm a;
		int cond = a.k(c.condition);
		int msg = c.message ? a.k(c.message_value) : 0;
		a.line(9).w({ F::OPCODE_ASSERT, cond, msg }).ret(a.k("after"));
		ErrorCapture cap;
		Variant ret = run(keep(a.done(0)));
		if (c.error) {
			EXPECT_EQ(ret.get_type(), Variant::NIL);
			EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 9, c.error } }));
		} else {
			EXPECT_EQ(ret, Variant("after"));
			EXPECT_TRUE(cap.records.empty());
		}
	}
}

TEST_F(QNScriptVMTest, BreakpointWithoutDebuggerAndEndReturnNil) {
	Asm a;
	a.w({ F::OPCODE_BREAKPOINT }).ret(a.k(1));
	EXPECT_EQ(run(keep(a.done(0))), Variant(1));
	Asm b;
	b.end();
	Variant::CallError err;
	EXPECT_EQ(run(keep(b.done(0)), {}, &err).get_type(), Variant::NIL);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
}

// --- operators and type tests ---

TEST_F(QNScriptVMTest, Operators) {
	struct Case {
		Variant::Operator op;
		Variant a;
		Variant b;
		Variant result;
		const char *error; // Null: succeeds.
	};
	const Case cases[] = {
		{ Variant::OP_ADD, 2, 3, 5, nullptr },
		{ Variant::OP_MULTIPLY, 2.5, 2, 5.0, nullptr },
		{ Variant::OP_NEGATE, 4, 4, -4, nullptr },
		{ Variant::OP_LESS, 1, 2, true, nullptr },
		// Integers wrap as the evaluator wraps them.
		{ Variant::OP_ADD, int64_t(INT64_MAX), 1, int64_t(INT64_MIN), nullptr },
		{ Variant::OP_SUBTRACT, int64_t(INT64_MIN), 1, int64_t(INT64_MAX), nullptr },
		{ Variant::OP_GREATER_EQUAL, 3, 3, true, nullptr },
		{ Variant::OP_NOT_EQUAL, 3, 3, false, nullptr },
		{ Variant::OP_EQUAL, 3, 3.0, true, nullptr },
		{ Variant::OP_DIVIDE, 1, 0, Variant(), "Division By Zero in operator '/'." },
		{ Variant::OP_MODULE, 1, 0, Variant(), "Division By Zero in operator '%'." },
		{ Variant::OP_ADD, 1, "a", Variant(), "Invalid operands 'int' and 'String' in operator '+'." },
	};
	for (const Case &c : cases) {
		Asm a;
		a.w({ F::OPCODE_ASSIGN, stk(0), a.k("untouched") });
		a.w({ F::OPCODE_OPERATOR, c.op, a.k(c.a), a.k(c.b), stk(0) }).ret(stk(0));
		ErrorCapture cap;
		Variant ret = run(keep(a.done(1)));
		if (c.error) {
			EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, c.error } }));
		} else {
			EXPECT_EQ(ret, c.result) << u8(Variant::get_operator_name(c.op));
			EXPECT_EQ(ret.get_type(), c.result.get_type());
		}
	}
	// The destination may be an operand.
	Asm a;
	a.w({ F::OPCODE_ASSIGN, stk(0), a.k(6) });
	a.w({ F::OPCODE_OPERATOR, Variant::OP_SUBTRACT, stk(0), a.k(1), stk(0) }).ret(stk(0));
	EXPECT_EQ(run(keep(a.done(1))), Variant(5));
	// An operator number past the list fails before any operand resolves.
	Asm b;
	b.w({ F::OPCODE_OPERATOR, Variant::OP_MAX, -1, -1, -1 }).end();
	ErrorCapture cap;
	run(keep(b.done(0)));
	EXPECT_EQ(engine_errors(cap), (std::vector<std::string>{ "Condition ' op >= Variant::OP_MAX ' is true. Breaking..:" }));
}

TEST_F(QNScriptVMTest, IsTests) {
	Ref<QNScript> base, derived, other;
	base.instance();
	derived.instance();
	other.instance();
	derived->base = base;
	derived->base_direct = base.ptr();
	Object *plain = memnew(Object);
	Object *scripted = memnew(Object);
	attach(scripted, derived);
	Object *freed = memnew(Object);
	Variant freed_value = freed;
	memdelete(freed);
	Ref<QNScriptNativeClass> object_class = memnew(QNScriptNativeClass("Object"));
	Ref<QNScriptNativeClass> reference_class = memnew(QNScriptNativeClass("Reference"));
	ClassDB::register_class<Reference>();

	struct Case {
		Variant a;
		Variant b;
		Variant result;
		const char *error;
	};
	const Case cases[] = {
		{ 5, v(object_class), false, nullptr },
		{ 5, Variant((Object *)nullptr), false, nullptr },
		{ Variant(), v(object_class), false, nullptr },
		{ plain, v(object_class), true, nullptr },
		{ plain, v(reference_class), false, nullptr },
		{ scripted, v(base), true, nullptr },
		{ scripted, v(derived), true, nullptr },
		{ scripted, v(other), false, nullptr },
		{ plain, v(base), false, nullptr },
		{ plain, Variant(), Variant(), "Right operand of 'is' is not a class." },
		{ plain, Variant((Object *)nullptr), Variant(), "Right operand of 'is' is null." },
		{ plain, plain, Variant(), "Right operand of 'is' is not a class (type: 'Object')." },
		{ freed_value, v(object_class), Variant(), "Left operand of 'is' was already freed." },
	};
	for (const Case &c : cases) {
		Asm a;
		a.w({ F::OPCODE_EXTENDS_TEST, a.k(c.a), a.k(c.b), stk(0) }).ret(stk(0));
		ErrorCapture cap;
		Variant ret = run(keep(a.done(1)));
		if (c.error) {
			EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, c.error } }));
		} else {
			EXPECT_TRUE(cap.records.empty());
			EXPECT_EQ(ret, c.result);
		}
	}
	memdelete(plain);
	memdelete(scripted);

	struct BuiltinCase {
		Variant value;
		int type;
		Variant result;
	};
	for (const BuiltinCase &c : { BuiltinCase{ 1, Variant::INT, true }, BuiltinCase{ 1, Variant::REAL, false }, BuiltinCase{ Variant(), Variant::NIL, true } }) {
		Asm a;
		a.w({ F::OPCODE_IS_BUILTIN, a.k(c.value), c.type, stk(0) }).ret(stk(0));
		EXPECT_EQ(run(keep(a.done(1))), c.result);
	}
	Asm a;
	a.w({ F::OPCODE_IS_BUILTIN, a.k(1), Variant::VARIANT_MAX, stk(0) }).end();
	ErrorCapture cap;
	run(keep(a.done(1)));
	EXPECT_EQ(engine_errors(cap), (std::vector<std::string>{ "Condition ' var_type < 0 || var_type >= Variant::VARIANT_MAX ' is true. Breaking..:" }));
}

// --- property and index access ---

TEST_F(QNScriptVMTest, IndexAccess) {
	Array arr;
	arr.push_back(1);
	arr.push_back(2);
	arr.push_back(3);
	struct Case {
		Variant base;
		Variant index;
		const char *error;
	};
	const Case cases[] = {
		{ arr, 5, "Invalid get index '5' (on base: 'Array')." },
		{ arr, "", "Invalid get index of type 'String' (on base: 'Array')." },
		{ Dictionary(), Variant(), "Invalid get index 'Null' (on base: 'Dictionary')." },
	};
	for (const Case &c : cases) {
		Asm a;
		a.w({ F::OPCODE_GET, a.k(c.base), a.k(c.index), stk(0) }).end();
		ErrorCapture cap;
		run(keep(a.done(1)));
		EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, c.error } }));
	}

	// d[k] = 7 adds the key; then read it back through the same slot.
	Asm a;
	a.w({ F::OPCODE_ASSIGN, stk(0), a.k(Dictionary()) });
	int key = a.k("k");
	a.w({ F::OPCODE_SET, stk(0), key, a.k(7) });
	a.w({ F::OPCODE_GET, stk(0), key, stk(0) }).ret(stk(0));
	EXPECT_EQ(run(keep(a.done(1))), Variant(7));

	Asm b;
	b.w({ F::OPCODE_SET, b.k(5), b.k(0), b.k("v") }).end();
	ErrorCapture cap;
	run(keep(b.done(0)));
	EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, "Invalid set index '0' (on base: 'int') with value of type 'String'" } }));
}

TEST_F(QNScriptVMTest, NamedAccess) {
	ReadOnlyProp *object = memnew(ReadOnlyProp);
	// v.x = 4 on a vector in a local changes the local.
	Asm a;
	a.w({ F::OPCODE_ASSIGN, var(0), a.k(Vector2(1, 2)) });
	a.w({ F::OPCODE_SET_NAMED, var(0), a.name("x"), a.k(4) }).ret(var(0));
	EXPECT_EQ(run(keep(a.done(1))), Variant(Vector2(4, 2)));

	struct Case {
		int opcode;
		Variant base;
		const char *name;
		const char *error;
	};
	const Case cases[] = {
		{ F::OPCODE_SET_NAMED, 3, "x", "Invalid set index 'x' (on base: 'int') with value of type 'int'." },
		{ F::OPCODE_GET_NAMED, Vector2(), "nope", "Invalid get index 'nope' (on base: 'Vector2')." },
		{ F::OPCODE_GET_NAMED, object, "get_size", "Invalid get index 'get_size' (on base: 'ReadOnlyProp'). Did you mean '.get_size()' or funcref(obj, \"get_size\") ?" },
	};
	for (const Case &c : cases) {
		Asm b;
		int base = b.k(c.base);
		int n = b.name(c.name);
		if (c.opcode == F::OPCODE_SET_NAMED) {
			b.w({ F::OPCODE_SET_NAMED, base, n, b.k(1) }).end();
		} else {
			b.w({ F::OPCODE_GET_NAMED, base, n, stk(0) }).end();
		}
		ErrorCapture cap;
		run(keep(b.done(1)));
		EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, c.error } }));
	}

	// A name index past the table fails after the address operands.
	for (int opcode : { int(F::OPCODE_SET_NAMED), int(F::OPCODE_GET_NAMED) }) {
		Asm b;
		b.w({ opcode, stk(0), 0, stk(0) }).end();
		ErrorCapture cap;
		run(keep(b.done(1)));
		EXPECT_EQ(engine_errors(cap), (std::vector<std::string>{ "Condition ' indexname < 0 || indexname >= _global_names_count ' is true. Breaking..:" }));
	}
	memdelete(object);
}

TEST_F(QNScriptVMTest, OwnerMemberAccess) {
	Ref<QNScript> s;
	s.instance();
	ReadOnlyProp *owner = memnew(ReadOnlyProp);
	TestInstance *si = attach(owner, s);

	Asm a;
	a.w({ F::OPCODE_GET_MEMBER, a.name("size"), stk(0) }).ret(stk(0));
	F *get_size = keep(a.done(1));
	EXPECT_EQ(run(get_size, {}, nullptr, si), Variant(7));

	struct Case {
		int opcode;
		const char *name;
		bool with_instance;
		const char *error;
	};
	const Case cases[] = {
		{ F::OPCODE_GET_MEMBER, "nope", true, "Internal error getting property: nope" },
		{ F::OPCODE_SET_MEMBER, "nope", true, "Internal error setting property: nope" },
		{ F::OPCODE_SET_MEMBER, "size", true, "Error setting property 'size' with value of type int." },
		// A static function has no owner to reach.
		{ F::OPCODE_GET_MEMBER, "size", false, "Cannot access member without instance." },
		{ F::OPCODE_SET_MEMBER, "size", false, "Cannot access member without instance." },
	};
	for (const Case &c : cases) {
		Asm b;
		int n = b.name(c.name);
		b.w({ c.opcode, n, c.opcode == F::OPCODE_SET_MEMBER ? b.k(1) : stk(0) }).end();
		ErrorCapture cap;
		run(keep(b.done(1)), {}, nullptr, c.with_instance ? si : nullptr);
		EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, c.error } })) << c.name;
	}
	// The name index is checked before the operand resolves.
	Asm b;
	b.w({ F::OPCODE_GET_MEMBER, 3, -1 }).end();
	ErrorCapture cap;
	run(keep(b.done(0)), {}, nullptr, si);
	EXPECT_EQ(engine_errors(cap), (std::vector<std::string>{ "Condition ' indexname < 0 || indexname >= _global_names_count ' is true. Breaking..:" }));
	memdelete(owner);
}

// --- assignments ---

TEST_F(QNScriptVMTest, TypedBuiltinAssignments) {
	struct Case {
		Variant value;
		Variant::Type type;
		Variant result;
		const char *error;
	};
	const Case cases[] = {
		{ 3, Variant::REAL, 3.0, nullptr },
		{ 2.75, Variant::INT, 2, nullptr },
		{ NodePath("a/b"), Variant::STRING, "a/b", nullptr },
		{ "5", Variant::INT, Variant(), "Trying to assign value of type 'String' to a variable of type 'int'." },
		{ Variant(), Variant::INT, Variant(), "Trying to assign value of type 'Nil' to a variable of type 'int'." },
		{ "x", Variant::VECTOR2, Variant(), "Trying to assign value of type 'String' to a variable of type 'Vector2'." },
	};
	for (const Case &c : cases) {
		Asm a;
		a.w({ F::OPCODE_ASSIGN, stk(0), a.k("old") });
		a.w({ F::OPCODE_ASSIGN_TYPED_BUILTIN, c.type, stk(0), a.k(c.value) }).ret(stk(0));
		ErrorCapture cap;
		Variant ret = run(keep(a.done(1)));
		if (c.error) {
			EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, c.error } }));
		} else {
			EXPECT_EQ(ret.get_type(), c.type);
			EXPECT_EQ(ret, c.result);
		}
	}
	Asm a;
	a.w({ F::OPCODE_ASSIGN_TYPED_BUILTIN, Variant::VARIANT_MAX, stk(0), stk(0) }).end();
	ErrorCapture cap;
	run(keep(a.done(1)));
	EXPECT_EQ(engine_errors(cap), (std::vector<std::string>{ "Condition ' var_type < 0 || var_type >= Variant::VARIANT_MAX ' is true. Breaking..:" }));

	// The plain forms: no type test, and true/false replace whatever was there.
	Asm b;
	b.w({ F::OPCODE_ASSIGN, stk(0), b.k(Array()), F::OPCODE_ASSIGN_TRUE, stk(0) }).ret(stk(0));
	EXPECT_EQ(run(keep(b.done(1))), Variant(true));
	Asm d;
	d.w({ F::OPCODE_ASSIGN_FALSE, stk(0) }).ret(stk(0));
	EXPECT_EQ(run(keep(d.done(1))), Variant(false));
}

TEST_F(QNScriptVMTest, TypedClassAssignments) {
	ClassDB::register_class<Reference>();
	Ref<QNScriptNativeClass> reference_class = memnew(QNScriptNativeClass("Reference"));
	Ref<QNScript> declared, derived, unrelated;
	declared.instance();
	derived.instance();
	unrelated.instance();
	declared->set_path("res://scripts/declared.qn");
	unrelated->set_path("res://other.qn");
	derived->base = declared;
	derived->base_direct = declared.ptr();
	Ref<Reference> ref;
	ref.instance();
	Object *plain = memnew(Object);
	Object *of_derived = memnew(Object);
	attach(of_derived, derived);
	Object *of_unrelated = memnew(Object);
	attach(of_unrelated, unrelated);

	struct Case {
		int opcode;
		Variant type;
		Variant value;
		const char *error;
	};
	const Case cases[] = {
		{ F::OPCODE_ASSIGN_TYPED_NATIVE, v(reference_class), v(ref), nullptr },
		{ F::OPCODE_ASSIGN_TYPED_NATIVE, v(reference_class), Variant(), nullptr },
		{ F::OPCODE_ASSIGN_TYPED_NATIVE, v(reference_class), plain, "Trying to assign value of type 'Object' to a variable of type 'Reference'." },
		{ F::OPCODE_ASSIGN_TYPED_NATIVE, v(reference_class), 4, "Trying to assign value of type 'int' to a variable of type 'Reference'." },
		{ F::OPCODE_ASSIGN_TYPED_SCRIPT, v(declared), of_derived, nullptr },
		{ F::OPCODE_ASSIGN_TYPED_SCRIPT, v(declared), Variant(), nullptr },
		{ F::OPCODE_ASSIGN_TYPED_SCRIPT, v(declared), 4, "Trying to assign a non-object value to a variable of type 'declared.qn'." },
		{ F::OPCODE_ASSIGN_TYPED_SCRIPT, v(declared), plain, "Trying to assign value of type 'Object' to a variable of type 'declared.qn'." },
		{ F::OPCODE_ASSIGN_TYPED_SCRIPT, v(declared), of_unrelated, "Trying to assign value of type 'other.qn' to a variable of type 'declared.qn'." },
	};
	for (const Case &c : cases) {
		Asm a;
		a.w({ c.opcode, a.k(c.type), stk(0), a.k(c.value) }).ret(stk(0));
		ErrorCapture cap;
		Variant ret = run(keep(a.done(1)));
		if (c.error) {
			EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, c.error } }));
		} else {
			EXPECT_TRUE(cap.records.empty());
			EXPECT_EQ(ret, c.value);
		}
	}
	// A class operand that is no class.
	for (int opcode : { int(F::OPCODE_ASSIGN_TYPED_NATIVE), int(F::OPCODE_ASSIGN_TYPED_SCRIPT) }) {
		Asm a;
		a.w({ opcode, a.k(3), stk(0), stk(0) }).end();
		ErrorCapture cap;
		run(keep(a.done(1)));
		EXPECT_EQ(engine_errors(cap), (std::vector<std::string>{ opcode == F::OPCODE_ASSIGN_TYPED_NATIVE ? "Condition ' !nc ' is true. Breaking..:" : "Condition ' !base_type ' is true. Breaking..:" }));
	}
	memdelete(plain);
	memdelete(of_derived);
	memdelete(of_unrelated);
}

} // namespace

// --- calls ---

// An engine class with one bound method, for calls that reach ClassDB.
class Callee : public Object {
	QNCLASS(Callee, Object);

public:
	int twice(int p_value) { return p_value * 2; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("twice", "value"), &Callee::twice);
	}
};

class QNScriptCallTest : public QNScriptTest {
protected:
	static void SetUpTestSuite() {
		register_variant_methods();
	}
	void SetUp() override {
		QNScriptTest::SetUp();
		ClassDB::register_class<Reference>();
		ClassDB::register_class<Callee>();
	}
};

// fib(n) as a static function of p_script: n < 2 returns n, else the sum of
// two calls of itself through the script object.
F *assemble_fib(const Ref<QNScript> &p_script) {
	Asm a("fib");
	const int one = a.k(1);
	const int two = a.k(2);
	const int fib = a.name("fib");
	const int cls = addr(F::ADDR_TYPE_CLASS);
	a.w({ F::OPCODE_OPERATOR, Variant::OP_LESS, var(0), two, stk(1) });
	const int jump = a.pos();
	a.w({ F::OPCODE_JUMP_IF_NOT, stk(1), 0 }).ret(var(0));
	a.words[jump + 2] = a.pos();
	a.w({ F::OPCODE_OPERATOR, Variant::OP_SUBTRACT, var(0), one, stk(1) });
	a.w({ F::OPCODE_CALL_RETURN, 1, cls, fib, stk(1), stk(2) });
	a.w({ F::OPCODE_OPERATOR, Variant::OP_SUBTRACT, var(0), two, stk(1) });
	a.w({ F::OPCODE_CALL_RETURN, 1, cls, fib, stk(1), stk(3) });
	a.w({ F::OPCODE_OPERATOR, Variant::OP_ADD, stk(2), stk(3), stk(2) }).ret(stk(2));
	F *f = a.done(4, 1, 1);
	f->_static = true;
	f->_script = p_script.ptr();
	p_script->member_functions[StringName("fib")] = f;
	return f;
}

TEST_F(QNScriptCallTest, StaticRecursionThroughTheScriptObject) {
	Ref<QNScript> s;
	s.instance();
	F *fib = assemble_fib(s); // The script owns its functions.
	EXPECT_EQ(run(fib, { 10 }), Variant(55));
	EXPECT_EQ(run(fib, { 20 }), Variant(6765));
}

TEST_F(QNScriptCallTest, MethodCallResultsAndDestinations) {
	Ref<QNScript> s;
	s.instance();
	Object *owner = memnew(Object);
	TestInstance *si = attach(owner, s, 1);
	// CALL_RETURN stores the result; CALL never writes its destination.
	for (int opcode : { int(F::OPCODE_CALL_RETURN), int(F::OPCODE_CALL) }) {
		si->member_values.write[0] = "old";
		Asm a;
		a.w({ opcode, 0, a.k("abcd"), a.name("length"), member(0) }).ret(member(0));
		EXPECT_EQ(run(keep(a.done(0)), {}, nullptr, si), opcode == F::OPCODE_CALL ? Variant("old") : Variant(4));
	}
	// Arguments reach the callee by pointer, in order.
	Callee *callee = memnew(Callee);
	Asm a;
	a.w({ F::OPCODE_CALL_RETURN, 1, a.k(callee), a.name("twice"), a.k(21), stk(0) }).ret(stk(0));
	EXPECT_EQ(run(keep(a.done(1, 0, 1))), Variant(42));
	// A failed CALL_RETURN leaves its destination as it was.
	si->member_values.write[0] = "old";
	Asm b;
	b.w({ F::OPCODE_CALL_RETURN, 0, b.k(5), b.name("nope"), member(0) }).end();
	ErrorCapture cap;
	run(keep(b.done(0)), {}, nullptr, si);
	EXPECT_EQ(si->member_values[0], Variant("old"));
	memdelete(callee);
	memdelete(owner);
}

TEST_F(QNScriptCallTest, MethodCallErrorTexts) {
	Callee *callee = memnew(Callee);
	Callee *freed = memnew(Callee);
	const Variant freed_value = freed;
	memdelete(freed);
	Ref<Reference> ref;
	ref.instance();
	struct Case {
		Variant base;
		const char *method;
		std::vector<Variant> args;
		std::string text;
		std::vector<std::string> engine;
	};
	const Case cases[] = {
		{ 5, "nope", {}, "Invalid call. Nonexistent function 'nope' in base 'int'.", {} },
		{ "abc", "length", { 1 }, "Invalid call to function 'length' in base 'String'. Expected 0 arguments.", {} },
		{ callee, "twice", { "x" }, "Invalid type in function 'twice' in base 'Callee'. Cannot convert argument 1 from String to int.", {} },
		{ callee, "call", { "twice", "x" }, "Invalid type in function 'twice (via call)' in base 'Callee'. Cannot convert argument 2 from String to int.", {} },
		{ callee, "free", { 1 }, "Invalid call to function 'free' in base 'Callee'. Expected 0 arguments.", {} },
		{ 5, "free", {}, "Invalid call. Nonexistent function 'free' in base 'int'.", {} },
		{ v(ref), "free", {}, "Attempted to free a reference.", { "Method failed. Returning: Variant() | Can't 'free' a reference." } },
		{ freed_value, "twice", { 1 }, "Attempt to call function 'twice' in base 'previously freed instance' on a null instance.", { "Attempted method call on a deleted object." } },
	};
	for (const Case &c : cases) {
		Asm a;
		std::vector<int> words = { F::OPCODE_CALL, int(c.args.size()), a.k(c.base), a.name(c.method) };
		for (const Variant &arg : c.args) {
			words.push_back(a.k(arg));
		}
		words.push_back(stk(0));
		for (int word : words) {
			a.w({ word });
		}
		a.end();
		ErrorCapture cap;
		run(keep(a.done(1, 0, 2)));
		EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, c.text } })) << c.method;
		EXPECT_EQ(engine_errors(cap), c.engine) << c.method;
	}
	memdelete(callee);
}

TEST_F(QNScriptCallTest, CallInstructionChecks) {
	struct Case {
		std::vector<int> code;
		std::string engine;
		int opcode;
	};
	const int k = addr(F::ADDR_TYPE_LOCAL_CONSTANT, 0);
	const Case cases[] = {
		{ { F::OPCODE_CALL, 0, k }, "Condition ' (ip + 4) > _code_size ' is true. Breaking..:", 21 },
		{ { F::OPCODE_CALL_RETURN, 0, k, 1, stk(0) }, "Condition ' nameg < 0 || nameg >= _global_names_count ' is true. Breaking..:", 22 },
		{ { F::OPCODE_CALL, -1, k, 0, stk(0) }, "Condition ' argc < 0 ' is true. Breaking..:", 21 },
		{ { F::OPCODE_CALL, 1, k, 0, stk(0) }, "Condition ' (ip + argc + 1) > _code_size ' is true. Breaking..:", 21 },
		// More arguments than the frame has pointer slots for.
		{ { F::OPCODE_CALL, 3, k, 0, k, k, k, stk(0) }, "Condition ' argc > _call_size ' is true. Breaking..:", 21 },
		{ { F::OPCODE_CALL_SELF_BASE, 0 }, "Condition ' (ip + 3) > _code_size ' is true. Breaking..:", 25 },
		{ { F::OPCODE_CALL_SELF_BASE, 0, 1, k }, "Condition ' (ip + 3 + argc + 1) > _code_size ' is true. Breaking..:", 25 },
		{ { F::OPCODE_CALL_SELF }, "", 24 },
	};
	for (const Case &c : cases) {
		Asm a;
		a.k(1);
		a.name("length");
		for (int word : c.code) {
			a.w({ word });
		}
		ErrorCapture cap;
		run(keep(a.done(1, 0, 2)));
		EXPECT_EQ(engine_errors(cap), c.engine.empty() ? std::vector<std::string>() : std::vector<std::string>{ c.engine });
		EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, "Internal script error! Opcode: " + std::to_string(c.opcode) + " (please report)." } }));
	}
	Asm a;
	a.w({ F::OPCODE_CALL_SELF_BASE, 0, 0, stk(0) }).end();
	ErrorCapture cap;
	run(keep(a.done(1)));
	EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, "compiler bug, function name not found" } }));
}

TEST_F(QNScriptCallTest, ParentCallsSearchFromTheFunctionsOwnScript) {
	Ref<QNScriptNativeClass> callee_class = memnew(QNScriptNativeClass("Callee"));
	Ref<QNScript> root, mid, leaf;
	root.instance();
	mid.instance();
	leaf.instance();
	root->native = callee_class;
	mid->base = root;
	mid->base_direct = root.ptr();
	leaf->base = mid;
	leaf->base_direct = mid.ptr();
	auto returning = [&](const Ref<QNScript> &p_script, const char *p_name, const Variant &p_value) {
		Asm a(p_name);
		a.ret(a.k(p_value));
		F *f = a.done(0);
		f->_script = p_script.ptr();
		p_script->member_functions[StringName(p_name)] = f;
	};
	returning(root, "hello", "root");
	returning(mid, "hello", "mid");
	returning(leaf, "hello", "leaf");

	Callee *owner = memnew(Callee);
	TestInstance *si = attach(owner, leaf, 1);
	struct Case {
		Ref<QNScript> script;
		const char *method;
		int argc;
		Variant result;
		std::string error;
	};
	const Case cases[] = {
		{ leaf, "hello", 0, "mid", "" },
		// A function inherited from mid searches from mid's base.
		{ mid, "hello", 0, "root", "" },
		{ root, "hello", 0, "untouched", "Invalid call. Nonexistent function 'hello'." },
		// The engine class at the root.
		{ leaf, "twice", 1, 42, "" },
		{ leaf, "twice", 0, "untouched", "Invalid call to function 'twice'. Expected 1 arguments." },
		// No base defines _init: nothing runs and nothing is written.
		{ leaf, "_init", 0, "untouched", "" },
		{ leaf, "nope", 0, "untouched", "Invalid call. Nonexistent function 'nope'." },
	};
	for (const Case &c : cases) {
		si->member_values.write[0] = "untouched";
		Asm a;
		const int n = a.name(c.method);
		if (c.argc) {
			a.w({ F::OPCODE_CALL_SELF_BASE, n, 1, a.k(21), member(0) });
		} else {
			a.w({ F::OPCODE_CALL_SELF_BASE, n, 0, member(0) });
		}
		a.end();
		F *f = keep(a.done(0, 0, 1));
		f->_script = c.script.ptr();
		ErrorCapture cap;
		run(f, {}, nullptr, si);
		if (c.error.empty()) {
			EXPECT_TRUE(cap.records.empty()) << c.method;
			EXPECT_EQ(si->member_values[0], c.result) << c.method;
		} else {
			EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, c.error } })) << c.method;
		}
	}
	// A static function has no object for the engine method.
	Asm a;
	a.w({ F::OPCODE_CALL_SELF_BASE, a.name("twice"), 1, a.k(1), stk(0) }).end();
	F *f = keep(a.done(1, 0, 1));
	f->_script = leaf.ptr();
	ErrorCapture cap;
	run(f);
	EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, "Attempt to call function 'twice' on a null instance." } }));
	memdelete(owner);
}

// --- casts ---

TEST_F(QNScriptCallTest, BuiltinCasts) {
	Object *freed = memnew(Object);
	const Variant freed_value = freed;
	memdelete(freed);
	struct Case {
		Variant value;
		int type;
		Variant result;
		const char *error;
	};
	const Case cases[] = {
		{ 12, Variant::STRING, "12", nullptr },
		{ "34", Variant::INT, 34, nullptr },
		{ Dictionary(), Variant::INT, Variant(), "Invalid cast: could not convert value to 'int'." },
		{ Variant(), Variant::INT, Variant(), "Invalid cast: could not convert value to 'int'." },
		{ freed_value, Variant::INT, Variant(), "Trying to cast a deleted object." },
	};
	Ref<QNScript> s;
	s.instance();
	Object *owner = memnew(Object);
	TestInstance *si = attach(owner, s, 1);
	for (const Case &c : cases) {
		si->member_values.write[0] = "old";
		Asm a;
		a.w({ F::OPCODE_CAST_TO_BUILTIN, c.type, a.k(c.value), member(0) }).ret(member(0));
		ErrorCapture cap;
		Variant ret = run(keep(a.done(0)), {}, nullptr, si);
		if (c.error) {
			EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, c.error } }));
			// A failed construction leaves Nil behind.
			EXPECT_EQ(si->member_values[0].get_type(), Variant::NIL);
		} else {
			EXPECT_EQ(ret.get_type(), c.result.get_type());
			EXPECT_EQ(ret, c.result);
		}
	}
	si->member_values.write[0] = "old";
	Asm a;
	a.w({ F::OPCODE_CAST_TO_BUILTIN, Variant::VARIANT_MAX, a.k(1), member(0) }).end();
	ErrorCapture cap;
	run(keep(a.done(0)), {}, nullptr, si);
	EXPECT_EQ(engine_errors(cap), (std::vector<std::string>{ "Condition ' to_type < 0 || to_type >= Variant::VARIANT_MAX ' is true. Breaking..:" }));
	EXPECT_EQ(si->member_values[0], Variant("old"));
	memdelete(owner);
}

TEST_F(QNScriptCallTest, ClassCasts) {
	Ref<QNScriptNativeClass> reference_class = memnew(QNScriptNativeClass("Reference"));
	Ref<QNScriptNativeClass> callee_class = memnew(QNScriptNativeClass("Callee"));
	Ref<QNScript> declared, derived, unrelated;
	declared.instance();
	derived.instance();
	unrelated.instance();
	declared->set_path("res://declared.qn");
	derived->base = declared;
	derived->base_direct = declared.ptr();
	Ref<Reference> ref;
	ref.instance();
	Object *plain = memnew(Object);
	Object *of_derived = memnew(Object);
	attach(of_derived, derived);
	Object *of_unrelated = memnew(Object);
	attach(of_unrelated, unrelated);
	Object *freed = memnew(Object);
	const Variant freed_value = freed;
	memdelete(freed);
	const Variant null_object = Variant((Object *)nullptr);

	struct Case {
		int opcode;
		Variant type;
		Variant value;
		Variant result;
		const char *error;
	};
	const Case cases[] = {
		{ F::OPCODE_CAST_TO_NATIVE, v(reference_class), v(ref), v(ref), nullptr },
		{ F::OPCODE_CAST_TO_NATIVE, v(callee_class), v(ref), Variant(), nullptr },
		{ F::OPCODE_CAST_TO_NATIVE, v(reference_class), Variant(), Variant(), nullptr },
		{ F::OPCODE_CAST_TO_NATIVE, v(reference_class), null_object, null_object, nullptr },
		{ F::OPCODE_CAST_TO_NATIVE, v(reference_class), 4, Variant(), "Invalid cast: can't convert a non-object value to an object type." },
		{ F::OPCODE_CAST_TO_NATIVE, v(reference_class), freed_value, Variant(), "Trying to cast a deleted object." },
		{ F::OPCODE_CAST_TO_SCRIPT, v(declared), of_derived, of_derived, nullptr },
		{ F::OPCODE_CAST_TO_SCRIPT, v(declared), of_unrelated, Variant(), nullptr },
		{ F::OPCODE_CAST_TO_SCRIPT, v(declared), plain, Variant(), nullptr },
		{ F::OPCODE_CAST_TO_SCRIPT, v(declared), null_object, Variant(), nullptr },
		{ F::OPCODE_CAST_TO_SCRIPT, v(declared), 4, Variant(), "Trying to assign a non-object value to a variable of type 'declared.qn'." },
		{ F::OPCODE_CAST_TO_SCRIPT, v(declared), freed_value, Variant(), "Trying to cast a deleted object." },
	};
	for (const Case &c : cases) {
		Asm a;
		a.w({ F::OPCODE_ASSIGN, stk(0), a.k("old") });
		a.w({ c.opcode, a.k(c.type), a.k(c.value), stk(0) }).ret(stk(0));
		ErrorCapture cap;
		Variant ret = run(keep(a.done(1)));
		if (c.error) {
			EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, c.error } }));
		} else {
			EXPECT_TRUE(cap.records.empty());
			EXPECT_EQ(ret.get_type(), c.result.get_type());
			EXPECT_EQ(ret, c.result);
		}
	}
	for (int opcode : { int(F::OPCODE_CAST_TO_NATIVE), int(F::OPCODE_CAST_TO_SCRIPT) }) {
		Asm a;
		a.w({ opcode, a.k(3), stk(0), stk(0) }).end();
		ErrorCapture cap;
		run(keep(a.done(1)));
		EXPECT_EQ(engine_errors(cap), (std::vector<std::string>{ opcode == F::OPCODE_CAST_TO_NATIVE ? "Condition ' !nc ' is true. Breaking..:" : "Condition ' !base_type ' is true. Breaking..:" }));
	}
	memdelete(plain);
	memdelete(of_derived);
	memdelete(of_unrelated);
}

// --- construction ---

TEST_F(QNScriptCallTest, ValueConstruction) {
	struct Case {
		int type;
		std::vector<Variant> args;
		Variant result;
		const char *error;
	};
	const Case cases[] = {
		{ Variant::VECTOR2, {}, Vector2(), nullptr },
		{ Variant::VECTOR2, { 1, 2.5 }, Vector2(1, 2.5), nullptr },
		{ Variant::VECTOR2, { 1, 2, 3 }, Variant(), "Invalid call. Nonexistent 'Vector2' constructor." },
		{ Variant::VECTOR2, { 1, Dictionary() }, Variant(), "Invalid type in 'Vector2' constructor. Cannot convert argument 2 from Dictionary to float." },
		{ 99, {}, Variant(), "Invalid call. Nonexistent '' constructor." },
	};
	Ref<QNScript> s;
	s.instance();
	Object *owner = memnew(Object);
	TestInstance *si = attach(owner, s, 1);
	for (const Case &c : cases) {
		si->member_values.write[0] = "old";
		Asm a;
		std::vector<int> words = { F::OPCODE_CONSTRUCT, c.type, int(c.args.size()) };
		for (const Variant &arg : c.args) {
			words.push_back(a.k(arg));
		}
		words.push_back(member(0));
		for (int word : words) {
			a.w({ word });
		}
		a.ret(member(0));
		ErrorCapture cap;
		Variant ret = run(keep(a.done(0, 0, 3)), {}, nullptr, si);
		if (c.error) {
			EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, c.error } }));
			EXPECT_EQ(si->member_values[0].get_type(), Variant::NIL);
		} else {
			EXPECT_TRUE(cap.records.empty());
			EXPECT_EQ(ret, c.result);
		}
	}
	// The destination may be one of the arguments.
	Asm a;
	a.w({ F::OPCODE_ASSIGN, stk(0), a.k(3) });
	a.w({ F::OPCODE_CONSTRUCT, Variant::VECTOR2, 2, stk(0), stk(0), stk(0) }).ret(stk(0));
	EXPECT_EQ(run(keep(a.done(1, 0, 2))), Variant(Vector2(3, 3)));
	memdelete(owner);
}

TEST_F(QNScriptCallTest, ArrayAndDictionaryLiterals) {
	// A literal run twice gives two arrays; elements share containers.
	Array inner;
	Asm a;
	const int inner_k = a.k(inner);
	a.w({ F::OPCODE_CONSTRUCT_ARRAY, 2, a.k(1), inner_k, stk(0) });
	a.w({ F::OPCODE_CONSTRUCT_ARRAY, 0, stk(1) });
	a.w({ F::OPCODE_CONSTRUCT_ARRAY, 0, stk(2) });
	a.w({ F::OPCODE_CONSTRUCT_ARRAY, 3, stk(0), stk(1), stk(2), stk(3) }).ret(stk(3));
	Array out = run(keep(a.done(4)));
	ASSERT_EQ(out.size(), 3);
	Array first = out[0];
	ASSERT_EQ(first.size(), 2);
	EXPECT_EQ(first[0], Variant(1));
	Array(first[1]).push_back(7);
	EXPECT_EQ(inner.size(), 1);
	Array(out[1]).push_back(1);
	EXPECT_EQ(Array(out[2]).size(), 0);

	// Later equal keys replace the value and keep the first position.
	Asm d;
	d.w({ F::OPCODE_CONSTRUCT_DICTIONARY, 3, d.k(1), d.k("a"), d.k(2), d.k("b"), d.k(1), d.k("c"), stk(0) }).ret(stk(0));
	Dictionary dict = run(keep(d.done(1)));
	ASSERT_EQ(dict.size(), 2);
	EXPECT_EQ(dict.get_key_at_index(0), Variant(1));
	EXPECT_EQ(dict.get_key_at_index(1), Variant(2));
	EXPECT_EQ(dict[1], Variant("c"));
	EXPECT_EQ(dict[2], Variant("b"));
	Asm e;
	e.w({ F::OPCODE_CONSTRUCT_DICTIONARY, 0, stk(0) }).ret(stk(0));
	EXPECT_EQ(run(keep(e.done(1))).get_type(), Variant::DICTIONARY);

	// An element that does not resolve ends the call.
	Asm b;
	b.w({ F::OPCODE_CONSTRUCT_ARRAY, 1, SELF, stk(0) }).end();
	ErrorCapture cap;
	run(keep(b.done(1)));
	EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, "Cannot access self without instance." } }));
	struct Case {
		std::vector<int> code;
		std::string engine;
	};
	const Case cases[] = {
		{ { F::OPCODE_CONSTRUCT_ARRAY, 2, stk(0) }, "Condition ' (ip + argc + 3) > _code_size ' is true. Breaking..:" },
		{ { F::OPCODE_CONSTRUCT_DICTIONARY, 1, stk(0), stk(0) }, "Condition ' (ip + argc * 2 + 3) > _code_size ' is true. Breaking..:" },
		{ { F::OPCODE_CONSTRUCT, Variant::INT, 1, stk(0) }, "Condition ' (ip + argc + 4) > _code_size ' is true. Breaking..:" },
		{ { F::OPCODE_CONSTRUCT, Variant::INT, 3, stk(0), stk(0), stk(0), stk(0) }, "Condition ' argc < 0 || argc > _call_size ' is true. Breaking..:" },
	};
	for (const Case &c : cases) {
		Asm x;
		for (int word : c.code) {
			x.w({ word });
		}
		ErrorCapture cap2;
		run(keep(x.done(1, 0, 2)));
		EXPECT_EQ(engine_errors(cap2), (std::vector<std::string>{ c.engine }));
	}
}

// --- iteration ---

// for x in container: acc += "|" + String(x), then "/" + the last x: the
// loop shape the compiler emits.
Variant iterate_text(std::vector<F *> &r_keep, const Variant &p_container) {
	Asm a;
	const int acc = stk(0), counter = stk(1), container = stk(2), it = stk(3);
	a.w({ F::OPCODE_ASSIGN, acc, a.k("") });
	a.w({ F::OPCODE_ASSIGN, it, a.k("kept") });
	a.w({ F::OPCODE_ASSIGN, container, a.k(p_container) });
	const int begin = a.pos();
	a.w({ F::OPCODE_ITERATE_BEGIN, counter, container, 0, it });
	const int to_body = a.pos();
	a.w({ F::OPCODE_JUMP, 0 });
	const int target = a.pos();
	a.w({ F::OPCODE_JUMP, 0 });
	const int next = a.pos();
	a.w({ F::OPCODE_ITERATE, counter, container, target, it });
	a.words[begin + 3] = target;
	a.words[to_body + 1] = a.pos();
	a.w({ F::OPCODE_OPERATOR, Variant::OP_ADD, acc, a.k("|"), acc });
	a.w({ F::OPCODE_CAST_TO_BUILTIN, Variant::STRING, it, stk(4) });
	a.w({ F::OPCODE_OPERATOR, Variant::OP_ADD, acc, stk(4), acc });
	a.w({ F::OPCODE_JUMP, next });
	a.words[target + 1] = a.pos();
	a.w({ F::OPCODE_OPERATOR, Variant::OP_ADD, acc, a.k("/"), acc });
	a.w({ F::OPCODE_CAST_TO_BUILTIN, Variant::STRING, it, stk(4) });
	a.w({ F::OPCODE_OPERATOR, Variant::OP_ADD, acc, stk(4), acc }).ret(acc);
	F *f = a.done(5);
	r_keep.push_back(f);
	return run(f);
}

TEST_F(QNScriptCallTest, ForLoopsOverContainers) {
	Array one;
	one.push_back("e");
	Dictionary dict;
	dict["b"] = 1;
	dict["a"] = 2;
	struct Case {
		Variant container;
		const char *text;
	};
	const Case cases[] = {
		{ 3, "|0|1|2/2" },
		{ 2.5, "|0|1|2/2" },
		{ 0, "/kept" },
		{ -2, "/kept" },
		{ Array(), "/kept" },
		{ "", "/kept" },
		{ Dictionary(), "/kept" },
		{ one, "|e/e" },
		{ "ab", "|a|b/b" },
		{ dict, "|b|a/a" },
	};
	for (const Case &c : cases) {
		ErrorCapture cap;
		EXPECT_EQ(iterate_text(functions, c.container), Variant(c.text)) << c.text;
		EXPECT_TRUE(cap.records.empty());
	}
	for (const Variant &bad : { Variant(), Variant(true), Variant(Color()) }) {
		ErrorCapture cap;
		iterate_text(functions, bad);
		EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, "Unable to iterate on object of type '" + u8(Variant::get_type_name(bad.get_type())) + "'." } }));
	}
	// Targets outside the code.
	for (int opcode : { int(F::OPCODE_ITERATE_BEGIN), int(F::OPCODE_ITERATE) }) {
		Asm a;
		a.w({ F::OPCODE_ASSIGN, stk(0), a.k(0) });
		a.w({ opcode, stk(0), a.k(opcode == F::OPCODE_ITERATE ? 1 : 0), -1, stk(1), F::OPCODE_END, F::OPCODE_END, F::OPCODE_END });
		ErrorCapture cap;
		run(keep(a.done(2)));
		EXPECT_EQ(engine_errors(cap), (std::vector<std::string>{ "Condition ' jumpto < 0 || jumpto > _code_size ' is true. Breaking..:" }));
		EXPECT_EQ(script_errors(cap), (std::vector<ScriptError>{ { "f", "<built-in>", 0, "Internal script error! Opcode: " + std::to_string(opcode) + " (please report)." } }));
	}
	// ITERATE_BEGIN wants room for the loop behind it.
	Asm a;
	a.w({ F::OPCODE_ITERATE_BEGIN, stk(0), stk(0), 0, stk(0), F::OPCODE_END });
	ErrorCapture cap;
	run(keep(a.done(1)));
	EXPECT_EQ(engine_errors(cap), (std::vector<std::string>{ "Condition ' (ip + 8) > _code_size ' is true. Breaking..:" }));
}
