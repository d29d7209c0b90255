#ifndef SCRIPT_DEBUGGER_LOCAL_H
#define SCRIPT_DEBUGGER_LOCAL_H

#include "core/list.h"
#include "core/map.h"
#include "core/script_debugger.h"
#include "core/variant.h"

#include <utility>

// The debugger that runs in the terminal: on a break it holds the script on
// its stack and runs an interactive command loop on standard input and
// output (through the OS layer's console read and print, so another OS layer
// can stand in for the terminal). It is also the command-line profiler.
class ScriptDebuggerLocal : public ScriptDebugger {
public:
	// Asks the running program to quit with the exit code. Installed by the
	// main loop that can quit (the scene tree); without one, "quit" only
	// sets the exit code.
	typedef void (*QuitRequestFunc)(int p_exit_code);

private:
	bool profiling = false;
	// Seconds; only the frame time is read.
	float frame_time_s = 0;
	float idle_time_s = 0;
	float physics_time_s = 0;
	float physics_frame_time_s = 0;
	uint64_t last_report_usec = 0;
	// A pending "finish": keep stepping until this function runs.
	String finish_target_function;
	// Changeable by "set", never extended by it.
	Map<String, String> options;
	Vector<ScriptLanguage::ProfilingInfo> profile_table;

	static QuitRequestFunc quit_request_func;

	void _print_frame_line(ScriptLanguage *p_script, int p_frame) const;
	void _print_break_header(ScriptLanguage *p_script, int p_frame) const;
	void _print_breakpoints() const;
	void _print_help() const;
	void _request_quit_application();
	// Fills the table from every language with either the last frame's or
	// the accumulated data, sorted by total time, largest first; returns the
	// entry count.
	int _fill_profile_table(bool p_accumulated);
	void _print_frame_report(int p_count);

public:
	virtual void debug(ScriptLanguage *p_script, bool p_can_continue = true, bool p_is_error_breakpoint = false) override;
	void print_variables(const List<String> &p_names, const List<Variant> &p_values, const String &p_variable_prefix);
	// (source, line); an empty source when the argument is malformed.
	std::pair<String, int> to_breakpoint(const String &p_line);

	virtual void idle_poll() override;

	virtual void send_message(const String &p_message, const Array &p_args) override {}
	virtual void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override;

	virtual bool is_profiling() const override { return profiling; }
	virtual void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override {}
	virtual void profiling_start() override;
	virtual void profiling_end() override;
	virtual void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override;

	static void set_quit_request_function(QuitRequestFunc p_func) { quit_request_func = p_func; }
	static QuitRequestFunc get_quit_request_function() { return quit_request_func; }

	ScriptDebuggerLocal();
};

#endif // SCRIPT_DEBUGGER_LOCAL_H
