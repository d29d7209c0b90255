#include "core/script_debugger_local.h"

#include "core/os/os.h"
#include "core/print_string.h"
#include "core/sort_array.h"

#include <cmath>

ScriptDebuggerLocal::QuitRequestFunc ScriptDebuggerLocal::quit_request_func = nullptr;

namespace {

enum {
	PROFILE_TABLE_SIZE = 32768,
	REPORT_INTERVAL_USEC = 1000000,
};

struct ProfileInfoSort {
	bool operator()(const ScriptLanguage::ProfilingInfo &p_a, const ScriptLanguage::ProfilingInfo &p_b) const {
		return p_a.total_usec > p_b.total_usec;
	}
};

// The truncated percentage of p_part in p_whole. A zero whole (no frame
// time yet, no script time at all) would divide by zero, and a value past
// the integer range cannot be converted: both give 0.
String _percent(float p_part, float p_whole) {
	if (!(p_whole > 0)) {
		return "0";
	}
	float pct = p_part * 100 / p_whole;
	if (!std::isfinite(pct) || std::fabs(pct) >= 9.0e18f) {
		return "0";
	}
	return itos(int64_t(pct));
}

float _usec_to_s(uint64_t p_usec) {
	return float(double(p_usec) / 1000000.0);
}

} // namespace

// --- break loop ---

void ScriptDebuggerLocal::_print_frame_line(ScriptLanguage *p_script, int p_frame) const {
	print_line("*Frame " + itos(p_frame) + " - " + p_script->debug_get_stack_level_source(p_frame) + ":" + itos(p_script->debug_get_stack_level_line(p_frame)) + " in function '" + p_script->debug_get_stack_level_function(p_frame) + "'");
}

void ScriptDebuggerLocal::_print_break_header(ScriptLanguage *p_script, int p_frame) const {
	print_line("\nDebugger Break, Reason: '" + p_script->debug_get_error() + "'");
	_print_frame_line(p_script, p_frame);
	print_line("Enter \"help\" for assistance.");
}

void ScriptDebuggerLocal::_print_breakpoints() const {
	const Map<int, Set<StringName>> &table = get_breakpoints();
	if (table.empty()) {
		print_line("No Breakpoints.");
		return;
	}
	print_line("Breakpoint(s): " + itos(table.size()));
	for (const Map<int, Set<StringName>>::Element *E = table.front(); E; E = E->next()) {
		// A line never keeps an empty set, so there is always a first one.
		print_line("\t" + String(E->get().front()->get()) + ":" + itos(E->key()));
	}
}

void ScriptDebuggerLocal::_print_help() const {
	print_line("Built-In Debugger command list:\n");
	print_line("\tc,continue\t\t Continue execution.");
	print_line("\tbt,backtrace\t\t Show stack trace (frames).");
	print_line("\tfr,frame <frame>:\t Change current frame.");
	print_line("\tlv,locals\t\t Show local variables for current frame.");
	print_line("\tmv,members\t\t Show member variables for \"this\" in frame.");
	print_line("\tgv,globals\t\t Show global variables.");
	print_line("\tp,print <expr>\t\t Execute and print variable in expression.");
	print_line("\ts,step\t\t\t Step to next line.");
	print_line("\tn,next\t\t\t Next line.");
	print_line("\tfin,finish\t\t Step out of current frame.");
	print_line("\tbr,break [source:line]\t List all breakpoints or place a breakpoint.");
	print_line("\tdelete [source:line]:\t Delete one/all breakpoints.");
	print_line("\tset [key=value]:\t List all options, or set one.");
	print_line("\tq,quit\t\t\t Quit application.");
}

void ScriptDebuggerLocal::_request_quit_application() {
	if (quit_request_func) {
		quit_request_func(-1);
		return;
	}
	// No scene tree (a script's own main loop): only the exit code the quit
	// asked for is set.
	if (OS::get_singleton()) {
		OS::get_singleton()->set_exit_code(-1);
	}
}

void ScriptDebuggerLocal::debug(ScriptLanguage *p_script, bool p_can_continue, bool p_is_error_breakpoint) {
	ERR_FAIL_NULL(p_script);
	OS *os = OS::get_singleton();
	// Without the OS layer there is no terminal to talk to.
	ERR_FAIL_NULL(os);

	if (!finish_target_function.empty()) {
		if (p_script->debug_get_stack_level_function(0) != finish_target_function) {
			// Keep stepping, silently, until the caller's function runs.
			set_depth(0);
			set_lines_left(1);
			return;
		}
		finish_target_function = String();
	}

	_print_break_header(p_script, 0);
	int current_frame = 0;
	const int total_frames = p_script->debug_get_stack_level_count();

	while (true) {
		os->print("debug> ");
		String raw = os->get_stdin_string(true);
		if (raw.empty()) {
			// End of input (an empty line still holds its line end): nobody
			// is left to answer, so prompting again would never end. Go on
			// running as with "continue".
			return;
		}
		String line = raw.strip_edges();
		const String variable_prefix = options["variable_prefix"];
		const int word_count = line.get_slice_count(" ");

		if (line == "") {
			_print_break_header(p_script, current_frame);

		} else if (line == "c" || line == "continue") {
			return;

		} else if (line == "bt" || line == "breakpoint") {
			for (int i = 0; i < total_frames; i++) {
				print_line(String(i == current_frame ? "*" : " ") + "Frame " + itos(i) + " - " + p_script->debug_get_stack_level_source(i) + ":" + itos(p_script->debug_get_stack_level_line(i)) + " in function '" + p_script->debug_get_stack_level_function(i) + "'");
			}

		} else if (line.begins_with("fr")) { // Also "frame".
			if (word_count == 1) {
				_print_frame_line(p_script, current_frame);
			} else {
				int frame = line.get_slicec(' ', 1).to_int();
				if (frame < 0 || frame >= total_frames) {
					print_line("Error: Invalid frame.");
				} else {
					current_frame = frame;
					_print_frame_line(p_script, current_frame);
				}
			}

		} else if (line.begins_with("set")) {
			if (word_count == 1) {
				for (const Map<String, String>::Element *E = options.front(); E; E = E->next()) {
					print_line("\t" + E->key() + "=" + E->get());
				}
			} else {
				String key_value = line.get_slicec(' ', 1);
				int value_pos = key_value.find("=");
				if (value_pos == -1) {
					print_line("Error: Invalid set format. Use: set key=value");
				} else {
					String key = key_value.left(value_pos);
					Map<String, String>::Element *E = options.find(key);
					if (!E) {
						print_line("Error: Unknown option " + key);
					} else {
						// Lets a tab be entered as backslash-t.
						E->get() = key_value.substr(value_pos + 1).replace("\\t", "\t");
					}
				}
			}

		} else if (line == "lv" || line == "locals") {
			List<String> names;
			List<Variant> values;
			p_script->debug_get_stack_level_locals(current_frame, &names, &values, -1, -1);
			print_variables(names, values, variable_prefix);

		} else if (line == "gv" || line == "globals") {
			List<String> names;
			List<Variant> values;
			p_script->debug_get_globals(&names, &values, -1, -1);
			print_variables(names, values, variable_prefix);

		} else if (line == "mv" || line == "members") {
			List<String> names;
			List<Variant> values;
			p_script->debug_get_stack_level_members(current_frame, &names, &values, -1, -1);
			print_variables(names, values, variable_prefix);

		} else if (line.begins_with("p")) { // Also "print".
			if (word_count == 1) {
				print_line("Usage: print <expre>");
			} else {
				print_line(p_script->debug_parse_stack_level_expression(current_frame, line.get_slicec(' ', 1), -1, -1));
			}

		} else if (line == "s" || line == "step") {
			set_depth(-1);
			set_lines_left(1);
			return;

		} else if (line == "n" || line == "next") {
			set_depth(0);
			set_lines_left(1);
			return;

		} else if (line == "fin" || line == "finish") {
			String current_function = p_script->debug_get_stack_level_function(0);
			for (int i = 0; i < total_frames; i++) {
				finish_target_function = p_script->debug_get_stack_level_function(i);
				if (finish_target_function != current_function) {
					set_depth(0);
					set_lines_left(1);
					return;
				}
			}
			print_line("Error: Reached last frame.");
			finish_target_function = String();

		} else if (line.begins_with("br")) { // Also "break".
			if (word_count == 1) {
				_print_breakpoints();
			} else {
				std::pair<String, int> bp = to_breakpoint(line);
				if (!bp.first.empty()) {
					insert_breakpoint(bp.second, bp.first);
					print_line("Added breakpoint at " + bp.first + ":" + itos(bp.second));
				}
			}

		} else if (line == "q" || line == "quit") {
			clear_breakpoints();
			set_depth(-1);
			set_lines_left(-1);
			_request_quit_application();
			return;

		} else if (line.begins_with("delete")) {
			if (word_count == 1) {
				clear_breakpoints();
			} else {
				std::pair<String, int> bp = to_breakpoint(line);
				if (!bp.first.empty()) {
					remove_breakpoint(bp.second, bp.first);
					print_line("Removed breakpoint at " + bp.first + ":" + itos(bp.second));
				}
			}

		} else if (line == "h" || line == "help") {
			_print_help();

		} else {
			print_line("Error: Invalid command, enter \"help\" for assistance.");
		}
	}
}

void ScriptDebuggerLocal::print_variables(const List<String> &p_names, const List<Variant> &p_values, const String &p_variable_prefix) {
	const List<String>::Element *N = p_names.front();
	const List<Variant>::Element *V = p_values.front();
	for (; N && V; N = N->next(), V = V->next()) {
		String value = V->get();
		if (p_variable_prefix.empty()) {
			print_line(N->get() + ": " + value);
		} else {
			print_line(N->get() + ":");
			Vector<String> lines = value.split("\n");
			for (int i = 0; i < lines.size(); i++) {
				print_line(p_variable_prefix + lines[i]);
			}
		}
	}
}

std::pair<String, int> ScriptDebuggerLocal::to_breakpoint(const String &p_line) {
	String breakpoint = p_line.get_slicec(' ', 1);
	int sep = breakpoint.rfind(":");
	if (sep == -1) {
		print_line("Error: Invalid breakpoint format. Expected [source:line]");
		return std::pair<String, int>(String(), 0);
	}
	String source = breakpoint_find_source(breakpoint.left(sep).strip_edges());
	// to_int passes over the colon itself.
	int line = breakpoint.substr(sep).strip_edges().to_int();
	return std::pair<String, int>(source, line);
}

// --- errors ---

void ScriptDebuggerLocal::send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) {
	print_line("ERROR: '" + (p_descr.empty() ? p_err : p_descr) + "'");
}

// --- profiler ---

int ScriptDebuggerLocal::_fill_profile_table(bool p_accumulated) {
	const int capacity = profile_table.size();
	ScriptLanguage::ProfilingInfo *table = profile_table.ptrw();
	int count = 0;
	for (int i = 0; i < ScriptServer::get_language_count() && count < capacity; i++) {
		ScriptLanguage *lang = ScriptServer::get_language(i);
		if (!lang) {
			continue;
		}
		int room = capacity - count;
		int written = p_accumulated ? lang->profiling_get_accumulated_data(table + count, room) : lang->profiling_get_frame_data(table + count, room);
		// A language that claims more than it was given room for would make
		// the report read past the table.
		ERR_CONTINUE(written < 0 || written > room);
		count += written;
	}
	SortArray<ScriptLanguage::ProfilingInfo, ProfileInfoSort> sort;
	sort.sort(table, count);
	return count;
}

void ScriptDebuggerLocal::_print_frame_report(int p_count) {
	const ScriptLanguage::ProfilingInfo *table = profile_table.ptr();
	uint64_t script_usec = 0;
	for (int i = 0; i < p_count; i++) {
		script_usec += table[i].self_usec;
	}
	const float script_time = _usec_to_s(script_usec);
	const float frame_time = frame_time_s;

	print_line("FRAME: total: " + rtos(frame_time) + " script: " + rtos(script_time) + "/" + _percent(script_time, frame_time) + " %");

	for (int i = 0; i < p_count; i++) {
		const float total = _usec_to_s(table[i].total_usec);
		const float self = _usec_to_s(table[i].self_usec);
		print_line(itos(i) + ":" + String(table[i].function_signature));
		print_line("\ttotal: " + rtos(total) + "/" + _percent(total, frame_time) + " % \tself: " + rtos(self) + "/" + _percent(self, frame_time) + " % tcalls: " + itos(table[i].calls));
	}
}

void ScriptDebuggerLocal::idle_poll() {
	if (!profiling) {
		return;
	}
	OS *os = OS::get_singleton();
	ERR_FAIL_NULL(os);
	uint64_t now = os->get_ticks_usec();
	if (now < last_report_usec || now - last_report_usec < REPORT_INTERVAL_USEC) {
		return;
	}
	last_report_usec = now;
	_print_frame_report(_fill_profile_table(false));
}

void ScriptDebuggerLocal::profiling_start() {
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->profiling_start();
	}
	print_line("BEGIN PROFILING");
	profiling = true;
	profile_table.resize(PROFILE_TABLE_SIZE);
	frame_time_s = 0;
	idle_time_s = 0;
	physics_time_s = 0;
	physics_frame_time_s = 0;
}

void ScriptDebuggerLocal::profiling_end() {
	const int count = _fill_profile_table(true);
	const ScriptLanguage::ProfilingInfo *table = profile_table.ptr();
	uint64_t script_usec = 0;
	for (int i = 0; i < count; i++) {
		script_usec += table[i].self_usec;
	}
	const float total_time = _usec_to_s(script_usec);

	for (int i = 0; i < count; i++) {
		const float total = _usec_to_s(table[i].total_usec);
		const float self = _usec_to_s(table[i].self_usec);
		print_line(itos(i) + ":" + String(table[i].function_signature));
		print_line("\ttotal_ms: " + rtos(total) + "\tself_ms: " + rtos(self) + "total%: " + _percent(total, total_time) + "\tself%: " + _percent(self, total_time) + "\tcalls: " + itos(table[i].calls));
	}

	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->profiling_stop();
	}
	profiling = false;
}

void ScriptDebuggerLocal::profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) {
	frame_time_s = p_frame_time;
	idle_time_s = p_idle_time;
	physics_time_s = p_physics_time;
	physics_frame_time_s = p_physics_frame_time;
}

ScriptDebuggerLocal::ScriptDebuggerLocal() {
	last_report_usec = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
	options["variable_prefix"] = "";
}
