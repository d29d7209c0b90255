// The script call stack as the command-line debugger sees it: scripts that
// break (line breakpoints, the breakpoint statement, runtime and parse
// errors) under ScriptDebuggerLocal, driven by typed commands.

#include "tests/core/test_console_os.h"
#include "tests/modules/qnscript/qnscript_test_utils.h"

#include "core/engine.h"
#include "core/global_constants.h"
#include "core/script_debugger_local.h"
#include "core/variant_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace qnscript_test;

// The engine class of the debugged scripts' objects.
class DebugHost : public Object {
	QNCLASS(DebugHost, Object);
};

namespace {

const char *const PATH = "res://dbg.qn";

// Line numbers below refer to this text.
const char *const SOURCE = "extends DebugHost\n" // 1
                           "var hp = 10\n"
                           "var label = \"bob\"\n"
                           "func outer(a):\n"
                           "\tvar x = a + 1\n" // 5
                           "\tif x > 0:\n"
                           "\t\tvar inner = x * 2\n"
                           "\t\tbreakpoint\n"
                           "\tvar y = helper(x)\n"
                           "\treturn y\n" // 10
                           "func helper(b):\n"
                           "\tvar c = b * 3\n"
                           "\treturn c\n"
                           "static func fails(v):\n"
                           "\tvar w = v\n" // 15
                           "\treturn w.nothing_here()\n";

typedef std::vector<std::string> Lines;

class QNScriptDebuggerTest : public QNScriptTest {
protected:
	ConsoleOS os;
	ScriptDebuggerLocal *debugger = nullptr;
	Ref<QNScript> script;
	Object *host = nullptr;

	static void SetUpTestSuite() {
		register_variant_methods();
	}
	void SetUp() override {
		QNScriptTest::SetUp();
		debugger = memnew(ScriptDebuggerLocal);
		// The language sizes its call stack for the debugger it finds.
		make_language();
		ClassDB::register_class<Reference>();
		ClassDB::register_class<DebugHost>();
		lang->add_global_constant("DebugHost", Variant(memnew(QNScriptNativeClass("DebugHost"))));
		script.instance();
		script->set_path(PATH);
		script->path = PATH;
		script->set_source_code(SOURCE);
		ASSERT_EQ(script->reload(), OK);
		host = memnew(DebugHost);
		host->set_script(RefPtr(script));
		ASSERT_NE(host->get_script_instance(), nullptr);
	}
	void TearDown() override {
		memdelete(host);
		script.unref();
		memdelete(debugger);
		QNScriptTest::TearDown();
	}

	// Calls p_method of the host (of p_target when given) with the typed
	// commands; returns the printed lines and
	// the call's result.
	Lines run(const char *p_method, std::initializer_list<Variant> p_args, std::initializer_list<const char *> p_typed, Variant *r_ret = nullptr, Object *p_target = nullptr) {
		os.type(p_typed);
		std::vector<Variant> args(p_args);
		std::vector<const Variant *> ptrs;
		for (const Variant &a : args) {
			ptrs.push_back(&a);
		}
		PrintCapture capture;
		Variant::CallError err;
		Variant ret = (p_target ? p_target : host)->call(p_method, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		if (r_ret) {
			*r_ret = ret;
		}
		return capture.lines;
	}

	// Lines p_from to p_to of p_lines (inclusive), sorted: member and global
	// tables list in their name table's order, which follows interning.
	static Lines sorted(const Lines &p_lines, size_t p_from, size_t p_to) {
		Lines part(p_lines.begin() + p_from, p_lines.begin() + p_to + 1);
		std::sort(part.begin(), part.end());
		return part;
	}
};

TEST_F(QNScriptDebuggerTest, BreakpointStatementShowsStackLocalsAndMembers) {
	Variant ret;
	const Lines out = run("outer", { 4 }, { "bt", "lv", "mv", "p x", "c" }, &ret);
	ASSERT_EQ(out.size(), 10u);
	EXPECT_EQ(Lines(out.begin(), out.begin() + 7), (Lines{
	                                                   "\nDebugger Break, Reason: 'Breakpoint Statement'",
	                                                   "*Frame 0 - res://dbg.qn:8 in function 'outer'",
	                                                   "Enter \"help\" for assistance.",
	                                                   "*Frame 0 - res://dbg.qn:8 in function 'outer'",
	                                                   // In the order they came into scope.
	                                                   "a: 4",
	                                                   "x: 5",
	                                                   "inner: 10",
	                                               }));
	EXPECT_EQ(sorted(out, 7, 8), (Lines{ "hp: 10", "label: bob" }));
	// Expressions are not evaluated: an empty line.
	EXPECT_EQ(out[9], "");
	// The call goes on after "continue".
	EXPECT_EQ(int(ret), 15);
}

TEST_F(QNScriptDebuggerTest, LineBreakpointInACalleeListsBothLevels) {
	debugger->insert_breakpoint(13, PATH);
	const Lines out = run("outer", { 1 }, { "c", "bt", "lv", "fr 1", "lv", "fr 2", "c" });
	// The breakpoint statement first, then the line breakpoint in helper.
	ASSERT_GE(out.size(), 3u);
	EXPECT_EQ(Lines(out.begin() + 3, out.end()), (Lines{
	                                                 "\nDebugger Break, Reason: 'Breakpoint'",
	                                                 "*Frame 0 - res://dbg.qn:13 in function 'helper'",
	                                                 "Enter \"help\" for assistance.",
	                                                 "*Frame 0 - res://dbg.qn:13 in function 'helper'",
	                                                 " Frame 1 - res://dbg.qn:9 in function 'outer'",
	                                                 "b: 2",
	                                                 "c: 6",
	                                                 "*Frame 1 - res://dbg.qn:9 in function 'outer'",
	                                                 // y is declared on the level's current line: not yet listed;
	                                                 // inner's block has closed.
	                                                 "a: 1",
	                                                 "x: 2",
	                                                 "Error: Invalid frame.",
	                                             }));
}

TEST_F(QNScriptDebuggerTest, RuntimeErrorOfAStaticFunctionBreaksWithoutMembers) {
	ErrorCapture errors;
	Variant ret = 1;
	const Lines out = run("fails", { 7 }, { "lv", "mv", "c" }, &ret, script.ptr());
	EXPECT_EQ(out, (Lines{
	                   "\nDebugger Break, Reason: 'Invalid call. Nonexistent function 'nothing_here' in base 'int'.'",
	                   "*Frame 0 - res://dbg.qn:16 in function 'fails'",
	                   "Enter \"help\" for assistance.",
	                   "v: 7",
	                   "w: 7",
	               }));
	// The debugger took the error: no script error line of its own.
	EXPECT_TRUE(script_errors(errors).empty());
	EXPECT_EQ(ret.get_type(), Variant::NIL);
	EXPECT_EQ(lang->debug_get_stack_level_instance(0), nullptr);
}

TEST_F(QNScriptDebuggerTest, QueriesAfterTheBreakAndOutsideTheStack) {
	// After the break the running view has no levels left: every level is an
	// index error with the neutral answer.
	run("outer", { 4 }, { "c" });
	EXPECT_EQ(u8(lang->debug_get_error()), "Breakpoint Statement");
	EXPECT_EQ(lang->debug_get_stack_level_count(), 0);
	ErrorCapture errors;
	List<String> names;
	List<Variant> values;
	EXPECT_EQ(lang->debug_get_stack_level_line(0), -1);
	EXPECT_EQ(u8(lang->debug_get_stack_level_function(0)), "");
	EXPECT_EQ(u8(lang->debug_get_stack_level_source(-1)), "");
	EXPECT_EQ(lang->debug_get_stack_level_instance(3), nullptr);
	lang->debug_get_stack_level_locals(0, &names, &values);
	lang->debug_get_stack_level_members(0, &names, &values);
	EXPECT_TRUE(names.empty());
	EXPECT_TRUE(values.empty());
	ASSERT_EQ(errors.records.size(), 6u);
	EXPECT_EQ(errors.records[0].error, "Index p_level = 0 is out of bounds (_debug_call_stack_pos = 0).");
	EXPECT_EQ(errors.records[2].error, "Index p_level = -1 is out of bounds (_debug_call_stack_pos = 0).");
	EXPECT_EQ(u8(lang->debug_parse_stack_level_expression(0, "hp + 1")), "");
}

TEST_F(QNScriptDebuggerTest, ParseErrorIsOneLevelWithoutLocals) {
	Ref<QNScript> broken;
	broken.instance();
	broken->set_path("res://broken.qn");
	broken->path = "res://broken.qn";
	broken->set_source_code("extends DebugHost\nfunc f():\n\tvar = 3\n");
	os.type({ "bt", "lv", "mv", "fr 0", "c" });
	PrintCapture capture;
	ErrorCapture errors;
	EXPECT_EQ(broken->reload(), ERR_PARSE_ERROR);
	ASSERT_GE(capture.lines.size(), 1u);
	const std::string reason = capture.lines[0];
	EXPECT_EQ(reason.rfind("\nDebugger Break, Reason: 'Parser Error: ", 0), 0u) << reason;
	EXPECT_EQ(Lines(capture.lines.begin() + 1, capture.lines.end()), (Lines{
	                                                                     "*Frame 0 - res://broken.qn:3 in function ''",
	                                                                     "Enter \"help\" for assistance.",
	                                                                     "*Frame 0 - res://broken.qn:3 in function ''",
	                                                                     "*Frame 0 - res://broken.qn:3 in function ''",
	                                                                 }));
	// Any level answers with the parse error's line and file.
	EXPECT_EQ(lang->debug_get_stack_level_count(), 1);
	EXPECT_EQ(lang->debug_get_stack_level_line(5), 3);
	EXPECT_EQ(u8(lang->debug_get_stack_level_source(0)), "res://broken.qn");
	EXPECT_EQ(lang->debug_get_stack_level_instance(0), nullptr);
}

TEST_F(QNScriptDebuggerTest, GlobalsLeaveOutClassesConstantsAndWrappers) {
	const bool own_constants = GlobalConstants::get_global_constant_count() == 0;
	if (own_constants) {
		register_global_constants();
	}
	ASSERT_EQ(Engine::get_singleton(), nullptr);
	Engine *engine = memnew(Engine);
	Object *single = memnew(Object);
	engine->add_singleton(Engine::Singleton("Single", single));
	lang->add_global_constant("Single", single);
	lang->add_global_constant("Global", 42);
	lang->add_global_constant("Other", "text");
	lang->add_global_constant("PI", 3.0);
	lang->add_global_constant("KEY_A", 65);
	lang->add_global_constant("Reference", 1);
	lang->add_global_constant("Wrapped", Variant(memnew(QNScriptNativeClass("Wrapped"))));
	os.type({ "gv", "c" });
	ErrorCapture errors; // The header asks for a level the empty stack lacks.
	PrintCapture capture;
	lang->debug_break("Breakpoint", true);
	if (own_constants) {
		unregister_global_constants();
	}
	memdelete(engine);
	memdelete(single);
	ASSERT_EQ(capture.lines.size(), 5u) << ::testing::PrintToString(capture.lines);
	EXPECT_EQ(sorted(capture.lines, 3, 4), (Lines{ "Global: 42", "Other: text" }));
}

TEST_F(QNScriptDebuggerTest, BreaksOffTheMainThreadAreRefused) {
	run("outer", { 4 }, { "c" });
	bool entered = true;
	bool parse_entered = true;
	std::thread other([&]() {
		entered = lang->debug_break("Elsewhere", true);
		parse_entered = lang->debug_break_parse("res://x.qn", 2, "Parser Error: x");
	});
	other.join();
	EXPECT_FALSE(entered);
	EXPECT_FALSE(parse_entered);
	// Nothing was read from the terminal, and the last break's state stays.
	EXPECT_EQ(os.reads, 1);
	EXPECT_EQ(u8(lang->debug_get_error()), "Breakpoint Statement");
	EXPECT_EQ(lang->_debug_parse_err_line, -1);
}

} // namespace
