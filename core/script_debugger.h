#ifndef SCRIPT_DEBUGGER_H
#define SCRIPT_DEBUGGER_H

#include "core/array.h"
#include "core/error_macros.h"
#include "core/map.h"
#include "core/reference.h"
#include "core/safe_refcount.h"
#include "core/script_language.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/vector.h"

class MultiplayerAPI;

// The process-wide debugger through which script languages stop at
// breakpoints, step and report errors, and through which the servers report
// profiling data. It keeps what every debugger shares: the breakpoint table,
// the stepping counters and the language that caused the last break; talking
// to a user is left to the subclasses.
class ScriptDebugger {
	// Read and written by the interpreters on every line, from any thread
	// that runs script code, and by the terminal interrupt handler: atomic.
	SafeNumeric<int> lines_left;
	SafeNumeric<int> depth;

	// Line -> sources with a breakpoint on it; no line maps to an empty set.
	Map<int, Set<StringName>> breakpoints;

	ScriptLanguage *break_language = nullptr; // Not owned.

public:
	// Null when the engine runs without a debugger.
	static ScriptDebugger *singleton;
	_FORCE_INLINE_ static ScriptDebugger *get_singleton() { return singleton; }

	// Interpreters count lines down while this is positive.
	void set_lines_left(int p_left) { lines_left.set(p_left); }
	int get_lines_left() const { return lines_left.get(); }

	// Call depth relative to where stepping began; -1 turns depth off.
	void set_depth(int p_depth) { depth.set(p_depth); }
	int get_depth() const { return depth.get(); }

	void insert_breakpoint(int p_line, const StringName &p_source);
	void remove_breakpoint(int p_line, const StringName &p_source);
	bool is_breakpoint(int p_line, const StringName &p_source) const;
	bool is_breakpoint_line(int p_line) const;
	// Sources are compared exactly as written; no normalising.
	String breakpoint_find_source(const String &p_source) const;
	void clear_breakpoints();
	const Map<int, Set<StringName>> &get_breakpoints() const { return breakpoints; }

	void set_break_language(ScriptLanguage *p_lang) { break_language = p_lang; }
	ScriptLanguage *get_break_language() const { return break_language; }

	// Entered on the main thread from inside the running script; returns
	// when execution is to resume.
	virtual void debug(ScriptLanguage *p_script, bool p_can_continue = true, bool p_is_error_breakpoint = false) = 0;
	// Once per frame, from the main loop.
	virtual void idle_poll() {}
	// After every executed script line.
	virtual void line_poll() {}

	virtual void send_message(const String &p_message, const Array &p_args) = 0;
	virtual void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) = 0;

	virtual bool is_remote_debugging() const { return false; }
	virtual void request_quit() {}
	virtual void set_multiplayer(const Ref<MultiplayerAPI> &p_multiplayer) {}

	virtual bool is_profiling() const = 0;
	virtual void add_profiling_frame_data(const StringName &p_name, const Array &p_data) = 0;
	virtual void profiling_start() = 0;
	virtual void profiling_end() = 0;
	// Seconds.
	virtual void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) = 0;

	ScriptDebugger();
	virtual ~ScriptDebugger();
};

#endif // SCRIPT_DEBUGGER_H
