#ifndef MAIN_H
#define MAIN_H

#include "core/error_list.h"
#include "core/typedefs.h"
#include "core/ustring.h"

#include <stdint.h>

// Start-up, the frame and shut-down of the whole engine: setup (command
// line, core singletons, project settings, then the second phase with the
// OS layer and the servers), start (a command-line tool or the main loop),
// one frame per call of iteration, and cleanup in reverse. Main thread only.
class Main {
	static int32_t iterating;
	static uint64_t last_ticks;
	static uint32_t frame;
	static uint32_t frames;
	static bool force_redraw_requested;
	static int32_t hide_print_fps_attempts;

public:
	static bool agile_input_event_flushing;

	static bool is_project_manager();
	static void print_help(const char *p_binary);
	static String full_version_string();

	static Error setup(const char *execpath, int argc, char *argv[], bool p_second_phase = true);
	static Error setup2(uint64_t p_main_tid_override = 0);
	// Part of setup2, after the settings it reads are defined.
	static void show_boot_splash();
	static bool start();

	// One frame; true when the program should leave its run loop.
	static bool iteration();
	static void force_redraw();
	static bool is_iterating();

	static void cleanup(bool p_force = false);
};

#endif // MAIN_H
