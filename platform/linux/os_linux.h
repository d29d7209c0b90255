#ifndef OS_LINUX_H
#define OS_LINUX_H

#include "core/map.h"
#include "core/math/vector2.h"
#include "core/reference.h"
#include "core/vector.h"
#include "drivers/alsa/audio_driver_alsa.h"
#include "drivers/alsamidi/midi_driver_alsamidi.h"
#include "drivers/unix/os_unix.h"
#include "platform/linux/crash_handler_linux.h"

class Image;
class InputDefault;
class InputEvent;
class JoypadLinux;
class PowerLinux;

// Xlib and EGL handles, kept opaque here so that their headers (whose macros
// clash with engine names) stay in the few files that talk to the system.
struct _XDisplay;
struct _XIM;
struct _XIC;
union _XEvent;

// The Linux platform layer: an X11 window with an EGL context, or, in
// no-window mode, no X connection and a surfaceless EGL context.
class OS_Linux : public OS_Unix {
public:
	// One key of the keyboard, queued during the event drain and turned
	// into key events after it (so that text the input method commits
	// right after a key press travels on that key's event).
	struct BufferedKeyEvent {
		uint32_t modifier_state = 0; // X modifier state bits.
		bool pressed = false;
		bool echo = false;
		// True: a plain key event whose character belongs to it; false:
		// part of a text-input sequence.
		bool raw = false;
		uint32_t scancode = 0;
		uint32_t physical_scancode = 0;
		uint32_t unicode = 0;
	};

	// Atoms the window layer uses, looked up once at initialisation.
	struct Atoms {
		unsigned long wm_protocols = 0;
		unsigned long wm_delete_window = 0;
		unsigned long wm_state = 0;
		unsigned long net_wm_name = 0;
		unsigned long net_wm_icon = 0;
		unsigned long net_wm_state = 0;
		unsigned long net_wm_state_fullscreen = 0;
		unsigned long net_wm_state_above = 0;
		unsigned long net_wm_state_max_vert = 0;
		unsigned long net_wm_state_max_horz = 0;
		unsigned long net_wm_state_hidden = 0;
		unsigned long net_wm_state_demands_attention = 0;
		unsigned long net_active_window = 0;
		unsigned long net_frame_extents = 0;
		unsigned long motif_wm_hints = 0;
		unsigned long utf8_string = 0;
		unsigned long xdnd_aware = 0;
		unsigned long xdnd_enter = 0;
		unsigned long xdnd_position = 0;
		unsigned long xdnd_status = 0;
		unsigned long xdnd_type_list = 0;
		unsigned long xdnd_action_copy = 0;
		unsigned long xdnd_drop = 0;
		unsigned long xdnd_leave = 0;
		unsigned long xdnd_finished = 0;
		unsigned long xdnd_selection = 0;
		unsigned long text_uri_list = 0;
	};

protected:
	// The global menus, kept as data: this platform has no menu bar or dock
	// to show them in, so no item can be chosen either.
	struct GlobalMenuItem {
		String label; // Empty: a separator.
		Variant id;
		Variant meta;
	};
	Map<String, Vector<GlobalMenuItem>> global_menus;
	// Menu names in the order they were first made ("_dock" never enters).
	List<String> global_menu_order;

private:
	MainLoop *main_loop = nullptr;
	// Made by initialize, deleted by finalize.
	InputDefault *input = nullptr;
	JoypadLinux *joypad = nullptr;

	void _delete_input();
	int video_driver_index = VIDEO_DRIVER_GLES3;

	// Registered with the audio driver manager while this object lives.
	AudioDriverALSA driver_alsa;
	MIDIDriverALSAMidi driver_alsamidi;
	CrashHandler crash_handler;
	// Made by initialize; lives as long as this object.
	PowerLinux *power_manager = nullptr;
	// The driver manager chose a driver (by this object's initialize).
	bool audio_initialized = false;
	// Stops every registered audio driver's mixing and releases its device.
	void _finish_audio_drivers();

	// The folder named by an XDG base-directory variable when it holds an
	// absolute path, else p_fallback below the home folder ("." without one).
	String _xdg_dir(const char *p_var, const char *p_fallback) const;

	// --- X display, window and GL contexts ---
	_XDisplay *x11_display = nullptr;
	unsigned long x11_window = 0;
	unsigned long x11_colormap = 0;
	_XIM *xim = nullptr;
	_XIC *xic = nullptr;
	Atoms atoms;
	int xrandr_event_base = -1;
	void *egl_display = nullptr;
	void *egl_config = nullptr;
	void *egl_surface = nullptr;
	void *egl_context = nullptr;
	void *egl_context_offscreen = nullptr;
	bool egl_x11 = false; // The EGL display belongs to the X connection.

	Error _create_gl_contexts(int p_video_driver);
	// A coordinate or size as the X protocol carries it (16 bits): values
	// past the range give its ends, NaN gives 0 (or the nearest end).
	static int _x11_int(real_t p_value, int p_min, int p_max);
	void _destroy_window();

	// --- Window state ---
	Vector2 window_size = Vector2(1024, 600);
	Point2 window_position; // Content origin in root coordinates, from the last configure.
	Vector2 min_window_size, max_window_size;
	Point2 restore_position;
	Vector2 restore_size;
	bool in_fullscreen = false;
	bool resizable = false;
	bool borderless = false;
	bool on_top = false;
	bool minimized = false;
	bool maximized = false;
	bool window_focused = true;
	bool window_mapped = false;
	String window_title;

	// Screens origin and maximum scale, recomputed when the screens change.
	mutable bool screens_origin_valid = false;
	mutable Point2 screens_origin;
	struct ScreenInfo {
		Point2 position; // Root coordinates.
		Size2 size;
		Size2 size_mm;
		float refresh_rate = 0;
	};
	mutable Vector<ScreenInfo> screens;
	mutable bool screens_valid = false;
	const Vector<ScreenInfo> &_get_screens() const;
	void _invalidate_screens();

	void _update_size_hints();
	void _update_window();
	void _set_wm_state(unsigned long p_state, unsigned long p_state2, bool p_enabled);
	bool _has_wm_state(unsigned long p_state) const;
	void _set_motif_borderless(bool p_borderless);
	bool _read_motif_borderless() const;

	// --- Events (pointer, keys, window) ---
	int mouse_x = 0, mouse_y = 0;
	int mouse_button_mask = 0;
	Point2 last_motion_position;
	bool last_motion_valid = false;
	unsigned long last_click_time = 0;
	int last_click_button = 0;
	Point2 last_click_position;
	bool ignore_next_center_motion = false;
	Vector<BufferedKeyEvent> key_event_buffer;
	int key_event_count = 0;
	uint8_t keys_down[32] = {}; // One bit per X key code, for echo.
	bool ime_active = false;
	Point2 ime_position;
	// The part of the window that takes pointer input (all of it when
	// empty), applied at the next event pass.
	Vector<Vector2> passthrough_polygon;
	bool passthrough_changed = false;
	void _apply_passthrough();

	// The keyboard layouts are the XKB groups: the group's name, and the
	// layout code the symbols name gives it ("us", "fr" ...).
	struct KeyboardLayoutInfo {
		String name;
		String language;
	};
	mutable Vector<KeyboardLayoutInfo> kbd_layouts;
	void _update_keyboard_layouts() const;
	// The engine key the current group gives an X key code (keypad keys
	// and keys without a known symbol by their position).
	uint32_t _layout_keycode(unsigned int p_x11_keycode, unsigned int p_group) const;
	unsigned int _current_group() const;

	// The drag and drop in progress: its source window, protocol version
	// and whether it offers a URI list.
	unsigned long xdnd_source = 0;
	int xdnd_version = 0;
	bool xdnd_accepted = false;
	void _handle_xdnd_message(_XEvent *p_event);
	void _send_xdnd_message(unsigned long p_type, long p_data1, long p_data2, long p_data3, long p_data4);
	void _receive_dropped_files(_XEvent *p_event);

	void _queue_key_event(const BufferedKeyEvent &p_event);
	void _handle_key_event(_XEvent *p_event);
	void _handle_button_event(_XEvent *p_event);
	void _handle_motion_event(_XEvent *p_event);
	void _handle_event(_XEvent *p_event);
	void _push_mouse_button(int p_button, bool p_pressed, unsigned int p_state, bool p_doubleclick);
	Point2 _window_center() const;

	// --- Mouse modes and cursors ---
	MouseMode mouse_mode = MOUSE_MODE_VISIBLE;
	CursorShape cursor_shape = CURSOR_ARROW;
	unsigned long cursors[CURSOR_MAX] = {};
	// Cursors made from textures, by shape, and the resource and hotspot
	// each was made from.
	unsigned long custom_cursors[CURSOR_MAX] = {};
	Map<CursorShape, Vector<Variant>> custom_cursor_cache;
	unsigned long null_cursor = 0;
	bool mouse_grabbed = false;
	void _refresh_cursor();
	void _apply_cursor();
	bool _grab_pointer(bool p_confine);

public:
	virtual void initialize_core() override;
	virtual Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override;
	virtual void set_main_loop(MainLoop *p_main_loop) override;
	virtual void delete_main_loop() override;
	virtual void finalize() override;
	virtual void finalize_core() override;

	virtual bool _check_internal_feature_support(const String &p_feature) override;

	virtual void global_menu_add_item(const String &p_menu, const String &p_label, const Variant &p_id, const Variant &p_meta) override;
	virtual void global_menu_add_separator(const String &p_menu) override;
	virtual void global_menu_remove_item(const String &p_menu, int p_idx) override;
	virtual void global_menu_clear(const String &p_menu) override;

	virtual void set_mouse_mode(MouseMode p_mode) override;
	virtual MouseMode get_mouse_mode() const override;
	virtual void warp_mouse_position(const Point2 &p_to) override;
	virtual Point2 get_mouse_position() const override;
	virtual int get_mouse_button_state() const override;
	virtual void set_window_title(const String &p_title) override;
	virtual void set_window_mouse_passthrough(const PoolVector<Vector2> &p_region) override;

	virtual void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) override;
	virtual VideoMode get_video_mode(int p_screen = 0) const override;
	virtual void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const override;
	virtual int get_current_video_driver() const override;

	virtual bool is_offscreen_gl_available() const override;
	virtual void set_offscreen_gl_current(bool p_current) override;

	virtual int get_screen_count() const override;
	virtual int get_current_screen() const override;
	virtual void set_current_screen(int p_screen) override;
	virtual Point2 get_screen_position(int p_screen = -1) const override;
	virtual Size2 get_screen_size(int p_screen = -1) const override;
	virtual int get_screen_dpi(int p_screen = -1) const override;
	virtual float get_screen_scale(int p_screen = -1) const override;
	virtual float get_screen_max_scale() const override;
	virtual float get_screen_refresh_rate(int p_screen = -1) const override;
	virtual Point2 get_window_position() const override;
	virtual void set_window_position(const Point2 &p_position) override;
	virtual Size2 get_max_window_size() const override;
	virtual Size2 get_min_window_size() const override;
	virtual Size2 get_window_size() const override;
	virtual Size2 get_real_window_size() const override;
	virtual void set_min_window_size(const Size2 p_size) override;
	virtual void set_max_window_size(const Size2 p_size) override;
	virtual void set_window_size(const Size2 p_size) override;
	virtual void set_window_fullscreen(bool p_enabled) override;
	virtual bool is_window_fullscreen() const override;
	virtual void set_window_resizable(bool p_enabled) override;
	virtual bool is_window_resizable() const override;
	virtual void set_window_minimized(bool p_enabled) override;
	virtual bool is_window_minimized() const override;
	virtual void set_window_maximized(bool p_enabled) override;
	virtual bool is_window_maximized() const override;
	virtual void set_window_always_on_top(bool p_enabled) override;
	virtual bool is_window_always_on_top() const override;
	virtual bool is_window_focused() const override;
	virtual void request_attention() override;
	virtual void set_borderless_window(bool p_borderless) override;
	virtual bool get_borderless_window() override;
	virtual void move_window_to_foreground() override;
	virtual void set_ime_active(const bool p_active) override;
	virtual LatinKeyboardVariant get_latin_keyboard_variant() const override;
	virtual int keyboard_get_layout_count() const override;
	virtual int keyboard_get_current_layout() const override;
	virtual void keyboard_set_current_layout(int p_index) override;
	virtual String keyboard_get_layout_language(int p_index) const override;
	virtual String keyboard_get_layout_name(int p_index) const override;
	virtual uint32_t keyboard_get_scancode_from_physical(uint32_t p_scancode) const override;
	virtual void set_ime_position(const Point2 &p_pos) override;

	virtual String get_name() const override;
	virtual MainLoop *get_main_loop() const override;

	virtual void disable_crash_handler() override;
	virtual bool is_disable_crash_handler() const override;

	virtual PowerState get_power_state() override;
	virtual int get_power_seconds_left() override;
	virtual int get_power_percent_left() override;

	virtual bool can_draw() const override;

	virtual void release_rendering_thread() override;
	virtual void make_rendering_thread() override;
	virtual void swap_buffers() override;
	virtual void set_icon(const Ref<Image> &p_icon) override;
	virtual void set_native_icon(const String &p_filename) override;
	virtual void _set_use_vsync(bool p_enable) override;

	virtual void set_cursor_shape(CursorShape p_shape) override;
	virtual CursorShape get_cursor_shape() const override;
	virtual void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override;

	// The GUID of the joypad record, as the mapping database knows it.
	virtual String get_joy_guid(int p_device) const override;
	// Drains the pending window events, then polls the joypads.
	virtual void force_process_input() override;

	// Per-user folders of the XDG base-directory rules: XDG_DATA_HOME
	// (~/.local/share), XDG_CONFIG_HOME (~/.config), XDG_CACHE_HOME
	// (~/.cache).
	virtual String get_data_path() const override;
	virtual String get_config_path() const override;
	virtual String get_cache_path() const override;

	// Whether the pointer is held inside the window (captured or confined).
	virtual bool is_mouse_grab_enabled() const;

	// One event pass: drain every pending X event without waiting, turn the
	// queued key records into key events, flush the buffered input.
	void process_events();
	// Turns the key records queued since the last pass into key events.
	void process_key_events();
	// Hands one event to the input state.
	void push_input(const Ref<InputEvent> &p_event);

	// The X connection and window (null and 0 without a window), for the
	// rasterizer's swap chain and for tests that drive the server.
	_XDisplay *get_x11_display() const { return x11_display; }
	unsigned long get_x11_window() const { return x11_window; }
	// The context the GL calls of this thread go to, or null.
	void *get_gl_context() const { return egl_context; }

	// Runs frames until the main loop asks to quit.
	void run();

	OS_Linux();
	virtual ~OS_Linux();
};

#endif // OS_LINUX_H
