#include "platform/linux/os_linux.h"

#include "core/error_macros.h"
#include "core/os/main_loop.h"
#include "main/input_default.h"
#include "main/main.h"
#include "platform/linux/joypad_linux.h"

void OS_Linux::initialize_core() {
	// Threads, the host file and directory classes and the clocks.
	OS_Unix::initialize_core();
}

Error OS_Linux::initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) {
	if (!is_no_window_mode_enabled()) {
		// Stand-in until window layer: connect to the X display and create the
		// window with its GL context; until then there is no window to open.
		void *window_object = nullptr;
		ERR_FAIL_COND_V(window_object == nullptr, ERR_UNAVAILABLE);
	}

	// Stand-in until window layer: the surfaceless GL context of no-window
	// mode, the visual server and the renderer choice.
	// Stand-in until audio driver layer: AudioDriverManager::initialize(p_audio_driver).
	current_videomode = p_desired;
	video_driver_index = (p_video_driver >= 0 && p_video_driver < VIDEO_DRIVER_MAX) ? p_video_driver : VIDEO_DRIVER_GLES3;

	// A second initialisation keeps the input state it has.
	if (!input) {
		input = memnew(InputDefault);
		joypad = memnew(JoypadLinux(input));
	}
	// Stand-in until power layer: the power reader.
	return OK;
}

void OS_Linux::set_main_loop(MainLoop *p_main_loop) {
	main_loop = p_main_loop;
	if (input) {
		input->set_main_loop(p_main_loop);
	}
}

void OS_Linux::delete_main_loop() {
	if (input) {
		input->set_main_loop(nullptr);
	}
	if (main_loop) {
		memdelete(main_loop);
	}
	main_loop = nullptr;
}

MainLoop *OS_Linux::get_main_loop() const {
	return main_loop;
}

void OS_Linux::finalize() {
	delete_main_loop();
	_delete_input();
}

void OS_Linux::_delete_input() {
	if (joypad) {
		memdelete(joypad);
		joypad = nullptr;
	}
	if (input) {
		memdelete(input);
		input = nullptr;
	}
}

void OS_Linux::finalize_core() {
	OS_Unix::finalize_core();
}

bool OS_Linux::_check_internal_feature_support(const String &p_feature) {
	return p_feature == "pc";
}

Point2 OS_Linux::get_mouse_position() const {
	return Point2();
}

int OS_Linux::get_mouse_button_state() const {
	return 0;
}

void OS_Linux::set_window_title(const String &p_title) {
}

void OS_Linux::set_video_mode(const VideoMode &p_video_mode, int p_screen) {
}

OS::VideoMode OS_Linux::get_video_mode(int p_screen) const {
	return current_videomode;
}

void OS_Linux::get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const {
}

int OS_Linux::get_current_video_driver() const {
	return video_driver_index;
}

Size2 OS_Linux::get_window_size() const {
	return Size2(current_videomode.width, current_videomode.height);
}

String OS_Linux::get_name() const {
	// Also the feature tag of setting overrides such as "game/width.Linux".
	return "Linux";
}

bool OS_Linux::can_draw() const {
	return false;
}

String OS_Linux::get_joy_guid(int p_device) const {
	if (!input) {
		return OS_Unix::get_joy_guid(p_device);
	}
	return input->get_joy_guid_remapped(p_device);
}

void OS_Linux::force_process_input() {
	if (input) {
		input->flush_buffered_events();
	}
	if (joypad) {
		joypad->process_joypads();
	}
}

String OS_Linux::_xdg_dir(const char *p_var, const char *p_fallback) const {
	// The rules ignore a relative path in the variable.
	if (has_environment(p_var)) {
		String dir = get_environment(p_var);
		if (dir.begins_with("/")) {
			return dir;
		}
	}
	if (has_environment("HOME")) {
		String home = get_environment("HOME");
		if (!home.empty()) {
			return home.plus_file(p_fallback);
		}
	}
	return ".";
}

String OS_Linux::get_data_path() const {
	return _xdg_dir("XDG_DATA_HOME", ".local/share");
}

String OS_Linux::get_config_path() const {
	return _xdg_dir("XDG_CONFIG_HOME", ".config");
}

String OS_Linux::get_cache_path() const {
	return _xdg_dir("XDG_CACHE_HOME", ".cache");
}

void OS_Linux::run() {
	if (!main_loop) {
		return;
	}

	main_loop->init();

	// Stand-in until window layer: each pass first drains the X events and
	// pushes the key events queued during the drain.
	while (true) {
		force_process_input();
		if (Main::iteration()) {
			break;
		}
	}

	main_loop->finish();
}

OS_Linux::OS_Linux() {
}

OS_Linux::~OS_Linux() {
	// What initialize made, when finalize did not run.
	_delete_input();
}
