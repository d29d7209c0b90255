#ifndef OS_LINUX_H
#define OS_LINUX_H

#include "drivers/unix/os_unix.h"

class InputDefault;
class JoypadLinux;

// The Linux platform layer.
// Stand-in until window layer: headless only; without "--no-window" no
// window can be opened yet, and with it the display and input queries
// answer neutrally, nothing is drawn, and the video mode asked for is only
// remembered.
class OS_Linux : public OS_Unix {
	MainLoop *main_loop = nullptr;
	// Made by initialize, deleted by finalize.
	InputDefault *input = nullptr;
	JoypadLinux *joypad = nullptr;

	void _delete_input();
	VideoMode current_videomode;
	int video_driver_index = VIDEO_DRIVER_GLES3;

	// The folder named by an XDG base-directory variable when it holds an
	// absolute path, else p_fallback below the home folder ("." without one).
	String _xdg_dir(const char *p_var, const char *p_fallback) const;

public:
	virtual void initialize_core() override;
	virtual Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override;
	virtual void set_main_loop(MainLoop *p_main_loop) override;
	virtual void delete_main_loop() override;
	virtual void finalize() override;
	virtual void finalize_core() override;

	virtual bool _check_internal_feature_support(const String &p_feature) override;

	virtual Point2 get_mouse_position() const override;
	virtual int get_mouse_button_state() const override;
	virtual void set_window_title(const String &p_title) override;

	virtual void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) override;
	virtual VideoMode get_video_mode(int p_screen = 0) const override;
	virtual void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const override;
	virtual int get_current_video_driver() const override;

	virtual Size2 get_window_size() const override;

	virtual String get_name() const override;
	virtual MainLoop *get_main_loop() const override;

	virtual bool can_draw() const override;

	// The GUID of the joypad record, as the mapping database knows it.
	virtual String get_joy_guid(int p_device) const override;
	// Handles pending input outside the run loop: buffered events, then the
	// joypads.
	virtual void force_process_input() override;

	// Per-user folders of the XDG base-directory rules: XDG_DATA_HOME
	// (~/.local/share), XDG_CONFIG_HOME (~/.config), XDG_CACHE_HOME
	// (~/.cache).
	virtual String get_data_path() const override;
	virtual String get_config_path() const override;
	virtual String get_cache_path() const override;

	// Runs frames until the main loop asks to quit.
	void run();

	OS_Linux();
	virtual ~OS_Linux();
};

#endif // OS_LINUX_H
