// Types arbitrary lines into the command-line debugger's break loop, as a
// user at the terminal would: each input line is one answer to the
// "debug> " prompt. The loop must take one line per prompt, end when the
// input ends, and keep its breakpoints consistent with what it reports.

#include "fuzz/fuzz_common.h"

#include "core/script_debugger_local.h"
#include "core/script_language.h"
#include "core/string_name.h"

#include <stdint.h>

// The terminal: the input's lines, then the end of input.
class FuzzConsoleOS : public OS_Linux {
public:
	Vector<String> lines;
	int next = 0;

	virtual String get_stdin_string(bool p_block) override {
		if (next >= lines.size()) {
			return String();
		}
		return lines[next++] + "\n";
	}
};

// A language stopped at a break: three frames whose order turns with each
// break, so that a pending "finish" always meets another function.
class FuzzDebugLanguage : public ScriptLanguage {
	static const int FRAMES = 3;

public:
	int turn = 0;

	virtual String get_name() const override { return "FuzzDebugLanguage"; }
	virtual void init() override {}
	virtual void finish() override {}

	virtual String debug_get_error() const override { return "Breakpoint"; }
	virtual int debug_get_stack_level_count() const override { return FRAMES; }
	virtual int debug_get_stack_level_line(int p_level) const override { return 10 * (p_level + 1); }
	virtual String debug_get_stack_level_function(int p_level) const override { return "f" + itos((p_level + turn) % FRAMES); }
	virtual String debug_get_stack_level_source(int p_level) const override { return "res://s" + itos(p_level) + ".qn"; }
	virtual void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {
		p_locals->push_back("text");
		p_values->push_back("two\nlines");
		p_locals->push_back("level");
		p_values->push_back(p_level);
	}
	virtual void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {
		p_members->push_back("member");
		p_values->push_back(Vector2(1, 2));
	}
	virtual void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {
		p_globals->push_back("global");
		p_values->push_back(Variant());
	}
	virtual String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems, int p_max_depth) override {
		return p_expression;
	}
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static FuzzConsoleOS *os = nullptr;
	static FuzzDebugLanguage *language = nullptr;
	static ScriptDebuggerLocal *debugger = nullptr;
	if (!os) {
		os = memnew(FuzzConsoleOS);
		fuzz_silence_engine();
		StringName::setup();
		language = new FuzzDebugLanguage;
		debugger = memnew(ScriptDebuggerLocal);
	}
	if (p_size > 4096) {
		return 0;
	}

	os->lines = String::utf8((const char *)p_data, int(p_size)).split("\n");
	os->next = 0;
	debugger->clear_breakpoints();

	int breaks = 0;
	while (os->next < os->lines.size()) {
		const int before = os->next;
		debugger->debug(language);
		language->turn++;
		// A break either reads at least one line or is passed over while a
		// "finish" waits for another function, which the turning stack
		// brings within three breaks.
		FUZZ_CHECK(os->next > before || ++breaks <= 3);
		if (os->next > before) {
			breaks = 0;
		}
	}
	// Once the input has ended, a break reads the end and returns at once.
	debugger->debug(language);
	FUZZ_CHECK(os->next == os->lines.size());

	// Every listed breakpoint line holds at least one source.
	const Map<int, Set<StringName>> &table = debugger->get_breakpoints();
	for (const Map<int, Set<StringName>>::Element *E = table.front(); E; E = E->next()) {
		FUZZ_CHECK(!E->get().empty());
	}
	return 0;
}
