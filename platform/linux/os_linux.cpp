#include "platform/linux/os_linux.h"

#include "core/os/main_loop.h"

void OS_Linux::initialize_core() {
	// Threads, the host file and directory classes and the clocks.
	OS_Unix::initialize_core();
}

Error OS_Linux::initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) {
	// Stand-in until window layer: open the window and its GL context; until
	// then the request is only remembered, so that the video-mode and
	// window-size queries report it.
	current_videomode = p_desired;
	video_driver_index = (p_video_driver >= 0 && p_video_driver < VIDEO_DRIVER_MAX) ? p_video_driver : VIDEO_DRIVER_GLES3;
	return OK;
}

void OS_Linux::set_main_loop(MainLoop *p_main_loop) {
	// Stand-in until input state layer: hand the main loop to the Input
	// implementation too (InputDefault::set_main_loop).
	main_loop = p_main_loop;
}

void OS_Linux::delete_main_loop() {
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
	// The name that Linux feature tags, setting overrides ("X11.64") and the
	// Linux exporter use.
	return "X11";
}

bool OS_Linux::can_draw() const {
	return false;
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

OS_Linux::OS_Linux() {
}
