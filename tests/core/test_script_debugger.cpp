#include "core/script_debugger.h"
#include "core/script_debugger_local.h"

#include "core/script_language.h"
#include "tests/core/test_console_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

struct TestFrame {
	const char *source;
	const char *function;
	int line;
	std::vector<std::pair<const char *, Variant>> locals;
	std::vector<std::pair<const char *, Variant>> members;
};

// A language that answers the debugging and profiling queries from plain
// tables, and records what it was asked.
class DebugTestLanguage : public ScriptLanguage {
public:
	String error = "Breakpoint";
	std::vector<TestFrame> frames;
	std::vector<std::pair<const char *, Variant>> globals;
	std::vector<std::string> evaluated; // "<level>:<expression>"

	std::vector<ProfilingInfo> frame_data;
	std::vector<ProfilingInfo> accumulated_data;
	int extra_claimed = 0; // Added to the count the profiling queries answer.
	std::vector<int> capacities_given;
	int starts = 0;
	int stops = 0;

	virtual String get_name() const override { return "DebugTestLanguage"; }
	virtual void init() override {}
	virtual void finish() override {}

	virtual String debug_get_error() const override { return error; }
	virtual int debug_get_stack_level_count() const override { return int(frames.size()); }
	virtual int debug_get_stack_level_line(int p_level) const override { return _frame(p_level) ? _frame(p_level)->line : -1; }
	virtual String debug_get_stack_level_function(int p_level) const override { return _frame(p_level) ? _frame(p_level)->function : ""; }
	virtual String debug_get_stack_level_source(int p_level) const override { return _frame(p_level) ? _frame(p_level)->source : ""; }
	virtual void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {
		if (_frame(p_level)) {
			_fill(_frame(p_level)->locals, p_locals, p_values);
		}
	}
	virtual void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {
		if (_frame(p_level)) {
			_fill(_frame(p_level)->members, p_members, p_values);
		}
	}
	virtual void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {
		_fill(globals, p_globals, p_values);
	}
	virtual String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems, int p_max_depth) override {
		evaluated.push_back(std::to_string(p_level) + ":" + p_expression.utf8().get_data());
		return "value of " + p_expression;
	}

	virtual void profiling_start() override { starts++; }
	virtual void profiling_stop() override { stops++; }
	virtual int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) override { return _copy(accumulated_data, p_info_arr, p_info_max); }
	virtual int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) override { return _copy(frame_data, p_info_arr, p_info_max); }

private:
	const TestFrame *_frame(int p_level) const {
		return p_level >= 0 && p_level < int(frames.size()) ? &frames[p_level] : nullptr;
	}
	static void _fill(const std::vector<std::pair<const char *, Variant>> &p_from, List<String> *r_names, List<Variant> *r_values) {
		for (const std::pair<const char *, Variant> &v : p_from) {
			r_names->push_back(v.first);
			r_values->push_back(v.second);
		}
	}
	int _copy(const std::vector<ProfilingInfo> &p_from, ProfilingInfo *r_to, int p_max) {
		capacities_given.push_back(p_max);
		int n = 0;
		for (; n < int(p_from.size()) && n < p_max; n++) {
			r_to[n] = p_from[n];
		}
		return n + extra_claimed;
	}
};

ScriptLanguage::ProfilingInfo profile(const char *p_signature, uint64_t p_calls, uint64_t p_total_usec, uint64_t p_self_usec) {
	ScriptLanguage::ProfilingInfo info;
	info.function_signature = p_signature;
	info.calls = p_calls;
	info.total_usec = p_total_usec;
	info.self_usec = p_self_usec;
	return info;
}

int quit_requests = 0;
int quit_exit_code = 0;
void record_quit(int p_exit_code) {
	quit_requests++;
	quit_exit_code = p_exit_code;
}

using Lines = std::vector<std::string>;

class ScriptDebuggerTest : public ::testing::Test {
protected:
	ConsoleOS os;
	DebugTestLanguage lang;

	void SetUp() override {
		lang.frames = {
			{ "res://player.qn", "_process", 12, { { "speed", Variant(3) }, { "name", Variant("bob") } }, { { "hp", Variant(10) } } },
			{ "res://player.qn", "_physics", 40, { { "delta", Variant(0.5) } }, {} },
			{ "res://main.qn", "_ready", 7, {}, {} },
		};
		lang.globals = { { "Global", Variant(true) } };
		quit_requests = 0;
		quit_exit_code = 0;
		ScriptDebuggerLocal::set_quit_request_function(nullptr);
	}

	// Runs one break with the typed lines; returns what print_line printed.
	Lines run(ScriptDebuggerLocal &p_debugger, std::initializer_list<const char *> p_lines) {
		os.type(p_lines);
		PrintCapture capture;
		p_debugger.debug(&lang);
		return capture.lines;
	}

	// The three lines printed when a break starts, for frame 0 of the default
	// stack.
	static Lines header() {
		return { "\nDebugger Break, Reason: 'Breakpoint'", "*Frame 0 - res://player.qn:12 in function '_process'", "Enter \"help\" for assistance." };
	}
	static Lines with_header(const Lines &p_rest) {
		Lines all = header();
		all.insert(all.end(), p_rest.begin(), p_rest.end());
		return all;
	}
};

// --- the breakpoint table and counters of the base ---

TEST_F(ScriptDebuggerTest, ConstructionSetsSingletonAndNeutralState) {
	ASSERT_EQ(ScriptDebugger::get_singleton(), nullptr);
	{
		ScriptDebuggerLocal debugger;
		EXPECT_EQ(ScriptDebugger::get_singleton(), &debugger);
		EXPECT_EQ(debugger.get_lines_left(), -1);
		EXPECT_EQ(debugger.get_depth(), -1);
		EXPECT_EQ(debugger.get_break_language(), nullptr);
		EXPECT_FALSE(debugger.is_remote_debugging());
		EXPECT_FALSE(debugger.is_profiling());
		EXPECT_TRUE(debugger.get_breakpoints().empty());

		debugger.set_lines_left(1);
		debugger.set_depth(0);
		debugger.set_break_language(&lang);
		EXPECT_EQ(debugger.get_lines_left(), 1);
		EXPECT_EQ(debugger.get_depth(), 0);
		EXPECT_EQ(debugger.get_break_language(), &lang);
	}
	EXPECT_EQ(ScriptDebugger::get_singleton(), nullptr);
}

TEST_F(ScriptDebuggerTest, BreakpointsPerLineAndSource) {
	ScriptDebuggerLocal debugger;
	ErrorCapture errors;
	const StringName a = "res://a.qn";
	const StringName b = "res://b.qn";

	EXPECT_FALSE(debugger.is_breakpoint_line(10));
	EXPECT_FALSE(debugger.is_breakpoint(10, a));

	debugger.insert_breakpoint(10, a);
	debugger.insert_breakpoint(10, a); // A repeat changes nothing.
	debugger.insert_breakpoint(10, b);
	debugger.insert_breakpoint(3, b);
	EXPECT_TRUE(debugger.is_breakpoint(10, a));
	EXPECT_TRUE(debugger.is_breakpoint(10, b));
	EXPECT_FALSE(debugger.is_breakpoint(3, a)); // Only the other script stops there.
	EXPECT_FALSE(debugger.is_breakpoint(11, a));
	ASSERT_EQ(debugger.get_breakpoints().size(), 2);
	EXPECT_EQ(debugger.get_breakpoints().front()->key(), 3); // Ordered by line.
	EXPECT_EQ(debugger.get_breakpoints().find(10)->get().size(), 2);

	debugger.remove_breakpoint(10, a);
	EXPECT_FALSE(debugger.is_breakpoint(10, a));
	EXPECT_TRUE(debugger.is_breakpoint_line(10));
	debugger.remove_breakpoint(10, b);
	EXPECT_FALSE(debugger.is_breakpoint_line(10));
	EXPECT_EQ(debugger.get_breakpoints().find(10), nullptr); // No empty set left behind.

	// Absent pairs and lines: nothing changes, nothing is reported.
	debugger.remove_breakpoint(3, a);
	debugger.remove_breakpoint(99, a);
	EXPECT_TRUE(debugger.is_breakpoint(3, b));
	EXPECT_EQ(errors.count(), 0u);

	debugger.clear_breakpoints();
	EXPECT_TRUE(debugger.get_breakpoints().empty());
	EXPECT_FALSE(debugger.is_breakpoint_line(3));
}

TEST_F(ScriptDebuggerTest, BreakpointSourcesAreNotNormalised) {
	ScriptDebuggerLocal debugger;
	for (const char *source : { "res://a.qn", "a.qn", "res://x/../a.qn", "RES://A.QN", "" }) {
		EXPECT_EQ(debugger.breakpoint_find_source(source), source);
	}

	// A breakpoint matches only the path written exactly.
	debugger.insert_breakpoint(5, StringName("res://x/../a.qn"));
	EXPECT_FALSE(debugger.is_breakpoint(5, StringName("res://a.qn")));
}

// --- the break loop ---

TEST_F(ScriptDebuggerTest, PromptHeaderAndContinue) {
	ScriptDebuggerLocal debugger;
	os.type({ "", "   ", "c" });
	PrintCapture capture;
	debugger.debug(&lang);

	// An empty (or blank) line reprints the header.
	Lines expected = header();
	Lines again = header();
	expected.insert(expected.end(), again.begin(), again.end());
	expected.insert(expected.end(), again.begin(), again.end());
	EXPECT_EQ(capture.lines, expected);
	EXPECT_EQ(os.reads, 3);
	// The prompt has no line end; the header lines do.
	const std::string &out = os.logger->out;
	EXPECT_EQ(out.substr(out.size() - 7), "debug> ");
	EXPECT_EQ(out.rfind("Enter \"help\" for assistance.\ndebug> "), out.size() - 36);
	EXPECT_EQ(os.input.size(), 0u);

	// "continue" also resumes, leaving the counters alone.
	EXPECT_EQ(run(debugger, { "continue", "c" }), header());
	EXPECT_EQ(os.input.size(), 1u);
	EXPECT_EQ(debugger.get_lines_left(), -1);
	EXPECT_EQ(debugger.get_depth(), -1);
}

TEST_F(ScriptDebuggerTest, EndOfInputResumes) {
	ScriptDebuggerLocal debugger;
	PrintCapture capture;
	debugger.debug(&lang); // Nothing typed: the input has ended.
	EXPECT_EQ(capture.lines, header());
	EXPECT_EQ(os.reads, 1);
}

TEST_F(ScriptDebuggerTest, ReasonComesFromTheLanguage) {
	ScriptDebuggerLocal debugger;
	lang.error = "Invalid call. Nonexistent function 'x'.";
	Lines lines = run(debugger, { "c" });
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines[0], "\nDebugger Break, Reason: 'Invalid call. Nonexistent function 'x'.'");
}

TEST_F(ScriptDebuggerTest, BacktraceAndFrameSelection) {
	ScriptDebuggerLocal debugger;
	const Lines bt0 = {
		"*Frame 0 - res://player.qn:12 in function '_process'",
		" Frame 1 - res://player.qn:40 in function '_physics'",
		" Frame 2 - res://main.qn:7 in function '_ready'",
	};
	const Lines bt1 = {
		" Frame 0 - res://player.qn:12 in function '_process'",
		"*Frame 1 - res://player.qn:40 in function '_physics'",
		" Frame 2 - res://main.qn:7 in function '_ready'",
	};
	Lines expected = header();
	expected.insert(expected.end(), bt0.begin(), bt0.end());                    // bt
	expected.push_back("Error: Invalid frame.");                                // fr 5
	expected.push_back("Error: Invalid frame.");                                // fr 3: one past the last
	expected.push_back("Error: Invalid frame.");                                // fr -1
	expected.insert(expected.end(), bt0.begin(), bt0.end());                    // still frame 0
	expected.push_back("*Frame 1 - res://player.qn:40 in function '_physics'"); // frame 1
	expected.push_back("*Frame 1 - res://player.qn:40 in function '_physics'"); // fr
	expected.insert(expected.end(), bt1.begin(), bt1.end());                    // breakpoint
	expected.push_back("delta: 0.5");                                           // lv lists frame 1
	expected.push_back("\nDebugger Break, Reason: 'Breakpoint'");               // "" uses the current frame
	expected.push_back("*Frame 1 - res://player.qn:40 in function '_physics'");
	expected.push_back("Enter \"help\" for assistance.");
	expected.push_back("*Frame 0 - res://player.qn:12 in function '_process'"); // fr x reads as 0
	EXPECT_EQ(run(debugger, { "bt", "fr 5", "fr 3", "fr -1", "bt", "frame 1", "fr", "breakpoint", "lv", "", "fr x", "c" }), expected);
}

TEST_F(ScriptDebuggerTest, VariableListings) {
	ScriptDebuggerLocal debugger;
	lang.frames[0].locals.push_back({ "text", Variant("one\n\nthree") });
	EXPECT_EQ(run(debugger, { "lv", "locals", "mv", "members", "gv", "globals", "c" }),
	    with_header({ "speed: 3", "name: bob", "text: one\n\nthree",
	        "speed: 3", "name: bob", "text: one\n\nthree",
	        "hp: 10", "hp: 10", "Global: True", "Global: True" }));

	// A prefix puts every line of a value on its own line behind it; a
	// backslash-t in the set command stands for a tab.
	EXPECT_EQ(run(debugger, { "set variable_prefix=\\t>", "lv", "c" }),
	    with_header({ "speed:", "\t>3", "name:", "\t>bob", "text:", "\t>one", "\t>", "\t>three" }));
	EXPECT_EQ(run(debugger, { "set", "set variable_prefix=", "lv", "c" }),
	    with_header({ "\tvariable_prefix=\t>", "speed: 3", "name: bob", "text: one\n\nthree" }));
}

TEST_F(ScriptDebuggerTest, PrintVariablesDirectly) {
	ScriptDebuggerLocal debugger;
	List<String> names;
	List<Variant> values;
	names.push_back("a");
	names.push_back("b");
	values.push_back(Variant(1.5));
	values.push_back(Variant("x\ny"));
	PrintCapture capture;
	debugger.print_variables(names, values, "");
	debugger.print_variables(names, values, "  ");
	EXPECT_EQ(capture.lines, (Lines{ "a: 1.5", "b: x\ny", "a:", "  1.5", "b:", "  x", "  y" }));
}

TEST_F(ScriptDebuggerTest, SetOptions) {
	ScriptDebuggerLocal debugger;
	EXPECT_EQ(run(debugger, { "set", "set color=red", "set variable_prefix", "set =x", "set variable_prefix=a=b", "set", "c" }),
	    with_header({ "\tvariable_prefix=",
	        "Error: Unknown option color",
	        "Error: Invalid set format. Use: set key=value",
	        "Error: Unknown option ",
	        "\tvariable_prefix=a=b" }));
}

TEST_F(ScriptDebuggerTest, PrintEvaluatesInCurrentFrame) {
	ScriptDebuggerLocal debugger;
	EXPECT_EQ(run(debugger, { "p", "print", "p speed", "fr 2", "print hp + 1", "c" }),
	    with_header({ "Usage: print <expre>", "Usage: print <expre>", "value of speed",
	        "*Frame 2 - res://main.qn:7 in function '_ready'", "value of hp" }));
	// Only the first word after the command is evaluated.
	EXPECT_EQ(lang.evaluated, (std::vector<std::string>{ "0:speed", "2:hp" }));
}

TEST_F(ScriptDebuggerTest, ResumingCommandsSetTheCounters) {
	struct Case {
		const char *command;
		int depth;
		int lines_left;
	};
	const Case cases[] = {
		{ "s", -1, 1 },
		{ "step", -1, 1 },
		{ "n", 0, 1 },
		{ "next", 0, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.command);
		ScriptDebuggerLocal debugger;
		debugger.set_depth(7);
		debugger.set_lines_left(7);
		EXPECT_EQ(run(debugger, { c.command, "c" }), header());
		EXPECT_EQ(os.input.size(), 1u); // Returned right after the command.
		EXPECT_EQ(debugger.get_depth(), c.depth);
		EXPECT_EQ(debugger.get_lines_left(), c.lines_left);
		os.input.clear();
	}
}

TEST_F(ScriptDebuggerTest, QuitClearsBreakpointsAndAsksToQuit) {
	for (const char *command : { "q", "quit" }) {
		SCOPED_TRACE(command);
		ScriptDebuggerLocal::set_quit_request_function(record_quit);
		quit_requests = 0;
		ScriptDebuggerLocal debugger;
		debugger.insert_breakpoint(3, StringName("res://a.qn"));
		debugger.set_depth(0);
		debugger.set_lines_left(1);
		EXPECT_EQ(run(debugger, { command, "c" }), header());
		EXPECT_EQ(os.input.size(), 1u);
		EXPECT_TRUE(debugger.get_breakpoints().empty());
		EXPECT_EQ(debugger.get_depth(), -1);
		EXPECT_EQ(debugger.get_lines_left(), -1);
		EXPECT_EQ(quit_requests, 1);
		EXPECT_EQ(quit_exit_code, -1);
		os.input.clear();
	}

	// With no main loop that can quit, the exit code is still set.
	ScriptDebuggerLocal::set_quit_request_function(nullptr);
	ScriptDebuggerLocal debugger;
	run(debugger, { "q" });
	EXPECT_EQ(os.get_exit_code(), -1);
}

TEST_F(ScriptDebuggerTest, BreakCommandsManageBreakpoints) {
	ScriptDebuggerLocal debugger;
	EXPECT_EQ(run(debugger, { "br", "br res://player.qn:12", "break  res://main.qn : 3", "break res://main.qn:30", "br res://player.qn:12", "br nocolon", "br :4", "br", "c" }),
	    with_header({ "No Breakpoints.",
	        "Added breakpoint at res://player.qn:12",
	        // Words are split at single spaces: the second word is empty.
	        "Error: Invalid breakpoint format. Expected [source:line]",
	        "Added breakpoint at res://main.qn:30",
	        "Added breakpoint at res://player.qn:12",
	        "Error: Invalid breakpoint format. Expected [source:line]",
	        "Breakpoint(s): 2",
	        "\tres://player.qn:12",
	        "\tres://main.qn:30" }));
	EXPECT_TRUE(debugger.is_breakpoint(12, StringName("res://player.qn")));
	EXPECT_TRUE(debugger.is_breakpoint(30, StringName("res://main.qn")));
	EXPECT_EQ(debugger.get_breakpoints().size(), 2);

	// The last colon splits; a Windows-style drive colon stays in the source.
	std::pair<String, int> bp;
	{
		PrintCapture capture;
		bp = debugger.to_breakpoint("br C:/game/a.qn:8");
		EXPECT_TRUE(capture.lines.empty());
	}
	EXPECT_EQ(bp.first, "C:/game/a.qn");
	EXPECT_EQ(bp.second, 8);
	bp = debugger.to_breakpoint("br res://a.qn:");
	EXPECT_EQ(bp.first, "res://a.qn");
	EXPECT_EQ(bp.second, 0);
	// Without a line number the scheme's colon is the last one.
	bp = debugger.to_breakpoint("br res://a.qn");
	EXPECT_EQ(bp.first, "res");
	EXPECT_EQ(bp.second, 0);
	{
		PrintCapture capture;
		bp = debugger.to_breakpoint("br a.qn");
		EXPECT_EQ(capture.lines, Lines{ "Error: Invalid breakpoint format. Expected [source:line]" });
	}
	EXPECT_EQ(bp.first, "");
	EXPECT_EQ(bp.second, 0);
}

TEST_F(ScriptDebuggerTest, BreakpointListingShowsEachLineOnce) {
	ScriptDebuggerLocal debugger;
	const StringName a = "res://a.qn";
	const StringName b = "res://b.qn";
	debugger.insert_breakpoint(20, a);
	debugger.insert_breakpoint(20, b);
	debugger.insert_breakpoint(4, b);
	Lines lines = run(debugger, { "br", "c" });
	ASSERT_EQ(lines.size(), 6u);
	EXPECT_EQ(lines[3], "Breakpoint(s): 2");
	EXPECT_EQ(lines[4], "\tres://b.qn:4");
	// One of the two sources of line 20: the first of the set's order.
	const String first = debugger.get_breakpoints().find(20)->get().front()->get();
	EXPECT_EQ(lines[5], std::string(("\t" + first + ":20").utf8().get_data()));
}

TEST_F(ScriptDebuggerTest, DeleteCommand) {
	ScriptDebuggerLocal debugger;
	debugger.insert_breakpoint(12, StringName("res://a.qn"));
	debugger.insert_breakpoint(13, StringName("res://a.qn"));
	EXPECT_EQ(run(debugger, { "delete res://a.qn:12", "delete res://a.qn:99", "delete nocolon", "br", "c" }),
	    with_header({ "Removed breakpoint at res://a.qn:12",
	        // Reported also when there was no such breakpoint.
	        "Removed breakpoint at res://a.qn:99",
	        "Error: Invalid breakpoint format. Expected [source:line]",
	        "Breakpoint(s): 1",
	        "\tres://a.qn:13" }));

	// Alone it clears them all, silently.
	EXPECT_EQ(run(debugger, { "delete", "br", "c" }), with_header({ "No Breakpoints." }));
}

TEST_F(ScriptDebuggerTest, FinishStepsOutToTheCaller) {
	ScriptDebuggerLocal debugger;
	// Frames 0 and 1 run the same function (recursion); frame 2 is the caller.
	lang.frames[1].function = "_process";
	EXPECT_EQ(run(debugger, { "finish", "c" }), header());
	EXPECT_EQ(os.input.size(), 1u);
	EXPECT_EQ(debugger.get_depth(), 0);
	EXPECT_EQ(debugger.get_lines_left(), 1);
	os.input.clear();

	// Lines still in the finished function: resume silently, keep stepping.
	debugger.set_depth(-1);
	debugger.set_lines_left(0);
	EXPECT_EQ(run(debugger, { "c" }), Lines());
	EXPECT_EQ(os.input.size(), 1u);
	EXPECT_EQ(debugger.get_depth(), 0);
	EXPECT_EQ(debugger.get_lines_left(), 1);
	os.input.clear();

	// The caller's function is reached: a normal break.
	lang.frames.erase(lang.frames.begin(), lang.frames.begin() + 2);
	EXPECT_EQ(run(debugger, { "c" }), Lines({ "\nDebugger Break, Reason: 'Breakpoint'", "*Frame 0 - res://main.qn:7 in function '_ready'", "Enter \"help\" for assistance." }));
	// The finish is over: the next break stops at once.
	lang.frames[0].function = "_other";
	EXPECT_EQ(run(debugger, { "c" }).size(), 3u);
}

TEST_F(ScriptDebuggerTest, FinishWithoutCallerStaysInTheLoop) {
	ScriptDebuggerLocal debugger;
	lang.frames.resize(1);
	EXPECT_EQ(run(debugger, { "fin", "c" }), with_header({ "Error: Reached last frame." }));
	EXPECT_EQ(os.input.size(), 0u);
	// Nothing is pending: the next break with another function stops.
	lang.frames[0].function = "_other";
	EXPECT_EQ(run(debugger, { "c" }).size(), 3u);
}

TEST_F(ScriptDebuggerTest, CommandMatchingOrder) {
	// Prefix rules take any line that begins with their letters; the order of
	// the rules decides between them.
	struct Case {
		const char *line;
		Lines output;
	};
	const Case cases[] = {
		{ "frog", { "*Frame 0 - res://player.qn:12 in function '_process'" } },
		{ "brave", { "No Breakpoints." } },
		{ "setup", { "\tvariable_prefix=" } },
		{ "pwd", { "Usage: print <expre>" } },
		{ "backtrace", { "Error: Invalid command, enter \"help\" for assistance." } },
		{ "xyz", { "Error: Invalid command, enter \"help\" for assistance." } },
		{ "cont", { "Error: Invalid command, enter \"help\" for assistance." } },
		{ "deletex", {} }, // "delete" alone: clears silently.
		{ "  bt  ", { "*Frame 0 - res://player.qn:12 in function '_process'", " Frame 1 - res://player.qn:40 in function '_physics'", " Frame 2 - res://main.qn:7 in function '_ready'" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		ScriptDebuggerLocal debugger;
		EXPECT_EQ(run(debugger, { c.line, "c" }), with_header(c.output));
		EXPECT_EQ(os.input.size(), 0u);
	}
}

TEST_F(ScriptDebuggerTest, Help) {
	ScriptDebuggerLocal debugger;
	const Lines help = {
		"Built-In Debugger command list:\n",
		"\tc,continue\t\t Continue execution.",
		"\tbt,backtrace\t\t Show stack trace (frames).",
		"\tfr,frame <frame>:\t Change current frame.",
		"\tlv,locals\t\t Show local variables for current frame.",
		"\tmv,members\t\t Show member variables for \"this\" in frame.",
		"\tgv,globals\t\t Show global variables.",
		"\tp,print <expr>\t\t Execute and print variable in expression.",
		"\ts,step\t\t\t Step to next line.",
		"\tn,next\t\t\t Next line.",
		"\tfin,finish\t\t Step out of current frame.",
		"\tbr,break [source:line]\t List all breakpoints or place a breakpoint.",
		"\tdelete [source:line]:\t Delete one/all breakpoints.",
		"\tset [key=value]:\t List all options, or set one.",
		"\tq,quit\t\t\t Quit application.",
	};
	Lines both = help;
	both.insert(both.end(), help.begin(), help.end());
	EXPECT_EQ(run(debugger, { "h", "help", "c" }), with_header(both));
}

TEST_F(ScriptDebuggerTest, NullLanguageIsRefused) {
	ScriptDebuggerLocal debugger;
	os.type({ "c" });
	ErrorCapture errors;
	debugger.debug(nullptr);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Parameter \"p_script\" is null.");
	EXPECT_EQ(os.reads, 0);
}

// --- errors ---

TEST_F(ScriptDebuggerTest, SendErrorPrintsOneLine) {
	ScriptDebuggerLocal debugger;
	struct Case {
		const char *error;
		const char *description;
		const char *line;
	};
	const Case cases[] = {
		{ "Condition failed", "The variable is unused.", "ERROR: 'The variable is unused.'" },
		{ "Condition failed", "", "ERROR: 'Condition failed'" },
		{ "", "", "ERROR: ''" },
	};
	for (const Case &c : cases) {
		PrintCapture capture;
		debugger.send_error("f", "res://a.qn", 3, c.error, c.description, ERR_HANDLER_WARNING, Vector<ScriptLanguage::StackInfo>());
		EXPECT_EQ(capture.lines, Lines{ c.line });
	}
}

// --- profiler ---

class ScriptDebuggerProfilerTest : public ScriptDebuggerTest {
protected:
	DebugTestLanguage second;

	void SetUp() override {
		ScriptDebuggerTest::SetUp();
		ASSERT_EQ(ScriptServer::get_language_count(), 0);
		ScriptServer::register_language(&lang);
		ScriptServer::register_language(&second);
	}
	void TearDown() override {
		ScriptServer::unregister_language(&second);
		ScriptServer::unregister_language(&lang);
	}

	Lines poll_at(ScriptDebuggerLocal &p_debugger, uint64_t p_ticks) {
		os.ticks = p_ticks;
		PrintCapture capture;
		p_debugger.idle_poll();
		return capture.lines;
	}
};

TEST_F(ScriptDebuggerProfilerTest, StartAndPerSecondReport) {
	os.ticks = 5000000;
	ScriptDebuggerLocal debugger;
	lang.frame_data = { profile("a.qn::small", 3, 125000, 62500), profile("a.qn::big", 1, 375000, 250000) };
	second.frame_data = { profile("b.qn::mid", 2, 250000, 125000) };

	// Not profiling: nothing, however long it has been.
	EXPECT_EQ(poll_at(debugger, 9000000), Lines());

	{
		PrintCapture capture;
		debugger.profiling_start();
		EXPECT_EQ(capture.lines, Lines{ "BEGIN PROFILING" });
	}
	EXPECT_TRUE(debugger.is_profiling());
	EXPECT_EQ(lang.starts, 1);
	EXPECT_EQ(second.starts, 1);
	debugger.profiling_set_frame_times(1.0f, 0.25f, 0.125f, 0.0625f);

	// Reports come at most once a second, timed from construction.
	EXPECT_EQ(poll_at(debugger, 5999999), Lines());
	EXPECT_TRUE(lang.capacities_given.empty());
	EXPECT_EQ(poll_at(debugger, 6000000), (Lines{
	                                          "FRAME: total: 1 script: 0.4375/43 %",
	                                          "0:a.qn::big",
	                                          "\ttotal: 0.375/37 % \tself: 0.25/25 % tcalls: 1",
	                                          "1:b.qn::mid",
	                                          "\ttotal: 0.25/25 % \tself: 0.125/12 % tcalls: 2",
	                                          "2:a.qn::small",
	                                          "\ttotal: 0.125/12 % \tself: 0.0625/6 % tcalls: 3",
	                                      }));
	// The second language fills the table after the first one's entries.
	EXPECT_EQ(lang.capacities_given, std::vector<int>{ 32768 });
	EXPECT_EQ(second.capacities_given, std::vector<int>{ 32766 });

	// The next report waits a second from the last one.
	EXPECT_EQ(poll_at(debugger, 6999999), Lines());
	lang.frame_data.clear();
	second.frame_data.clear();
	EXPECT_EQ(poll_at(debugger, 7000000), Lines{ "FRAME: total: 1 script: 0/0 %" });
}

TEST_F(ScriptDebuggerProfilerTest, ZeroFrameTimeGivesZeroPercent) {
	os.ticks = 0;
	ScriptDebuggerLocal debugger;
	debugger.profiling_start();
	lang.frame_data = { profile("f", 1, 500000, 500000) };
	// No frame times set since the start: they are 0.
	EXPECT_EQ(poll_at(debugger, 1000000), (Lines{
	                                          "FRAME: total: 0 script: 0.5/0 %",
	                                          "0:f",
	                                          "\ttotal: 0.5/0 % \tself: 0.5/0 % tcalls: 1",
	                                      }));
}

TEST_F(ScriptDebuggerProfilerTest, OverclaimingLanguageIsIgnored) {
	os.ticks = 0;
	ScriptDebuggerLocal debugger;
	debugger.profiling_start();
	debugger.profiling_set_frame_times(1.0f, 0, 0, 0);
	lang.frame_data = { profile("bad", 1, 500000, 500000) };
	lang.extra_claimed = 40000; // More than the room it was given.
	second.frame_data = { profile("good", 1, 250000, 250000) };
	ErrorCapture errors;
	EXPECT_EQ(poll_at(debugger, 1000000), (Lines{
	                                          "FRAME: total: 1 script: 0.25/25 %",
	                                          "0:good",
	                                          "\ttotal: 0.25/25 % \tself: 0.25/25 % tcalls: 1",
	                                      }));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"written < 0 || written > room\" is true. Continuing.");
}

TEST_F(ScriptDebuggerProfilerTest, EndPrintsAccumulatedSummary) {
	ScriptDebuggerLocal debugger;
	debugger.profiling_start();
	lang.accumulated_data = { profile("a.qn::f", 10, 250000, 250000) };
	second.accumulated_data = { profile("b.qn::g", 4, 1000000, 750000) };
	// The last frame's data is not what the summary reads.
	lang.frame_data = { profile("frame only", 1, 1, 1) };

	PrintCapture capture;
	debugger.profiling_end();
	EXPECT_EQ(capture.lines, (Lines{
	                             "0:b.qn::g",
	                             "\ttotal_ms: 1\tself_ms: 0.75total%: 100\tself%: 75\tcalls: 4",
	                             "1:a.qn::f",
	                             "\ttotal_ms: 0.25\tself_ms: 0.25total%: 25\tself%: 25\tcalls: 10",
	                         }));
	EXPECT_EQ(lang.stops, 1);
	EXPECT_EQ(second.stops, 1);
	EXPECT_FALSE(debugger.is_profiling());

	// No script time at all: percentages of nothing are 0.
	lang.accumulated_data = { profile("idle", 2, 0, 0) };
	second.accumulated_data.clear();
	capture.lines.clear();
	debugger.profiling_end();
	EXPECT_EQ(capture.lines, (Lines{ "0:idle", "\ttotal_ms: 0\tself_ms: 0total%: 0\tself%: 0\tcalls: 2" }));
}

} // namespace
