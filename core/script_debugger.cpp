#include "core/script_debugger.h"

ScriptDebugger *ScriptDebugger::singleton = nullptr;

void ScriptDebugger::insert_breakpoint(int p_line, const StringName &p_source) {
	breakpoints[p_line].insert(p_source);
}

void ScriptDebugger::remove_breakpoint(int p_line, const StringName &p_source) {
	Map<int, Set<StringName>>::Element *E = breakpoints.find(p_line);
	if (!E) {
		return;
	}
	E->get().erase(p_source);
	if (E->get().empty()) {
		breakpoints.erase(p_line);
	}
}

bool ScriptDebugger::is_breakpoint(int p_line, const StringName &p_source) const {
	const Map<int, Set<StringName>>::Element *E = breakpoints.find(p_line);
	if (!E) {
		return false;
	}
	return E->get().has(p_source);
}

bool ScriptDebugger::is_breakpoint_line(int p_line) const {
	return breakpoints.has(p_line);
}

String ScriptDebugger::breakpoint_find_source(const String &p_source) const {
	return p_source;
}

void ScriptDebugger::clear_breakpoints() {
	breakpoints.clear();
}

ScriptDebugger::ScriptDebugger()
    : lines_left(-1),
      depth(-1) {
	singleton = this;
}

ScriptDebugger::~ScriptDebugger() {
	// Another debugger may have replaced this one; leave it reachable.
	if (singleton == this) {
		singleton = nullptr;
	}
	breakpoints.clear();
}
