#ifndef INPUT_DEFAULT_H
#define INPUT_DEFAULT_H

#include "core/list.h"
#include "core/map.h"
#include "core/os/input.h"
#include "core/os/mutex.h"
#include "core/set.h"
#include "core/vector.h"

class MainLoop;

// The input state of the process: every event enters through
// parse_input_event, updates the held keys, buttons, axes and actions, and
// reaches the main loop once. Also emulates touch from the mouse and the
// mouse from touch, buffers and merges events until a flush, turns raw
// joypad reports into engine joypad events through the mapping database,
// and keeps the vibration games ask for until the joypad driver plays it.
class InputDefault : public Input {
	QNCLASS(InputDefault, Input);

public:
	// Estimates a pointer's speed over fixed slices of time, so one long or
	// one very short interval between events does not swing the estimate.
	struct SpeedTrack {
		uint64_t last_tick = 0;
		Vector2 speed;
		Vector2 accum;
		float accum_t = 0.0f;
		float min_ref_frame = 0.1f;
		float max_ref_frame = 0.3f;

		void update(const Vector2 &p_delta_p);
		void reset();
		SpeedTrack();
	};

	// kind: 0 button, 1 axis, 2 hat, 3 none.
	struct JoyEvent {
		int type = TYPE_MAX;
		int index = 0;
		float value = 0.0f;
	};

	enum JoyType {
		TYPE_BUTTON,
		TYPE_AXIS,
		TYPE_HAT,
		TYPE_MAX,
	};

	// Halves of an axis a binding reads or writes.
	enum JoyAxisRange {
		NEGATIVE_HALF_AXIS = -1,
		FULL_AXIS = 0,
		POSITIVE_HALF_AXIS = 1
	};

	struct JoyBinding {
		int input_type = TYPE_BUTTON;
		int input_index = 0;
		// The axis range, or the hat's direction mask.
		int input_range_or_mask = FULL_AXIS;
		bool input_invert = false;
		int output_type = TYPE_BUTTON;
		int output_index = 0;
		int output_axis_range = FULL_AXIS;
	};

	struct JoyDeviceMapping {
		String uid;
		String name;
		Vector<JoyBinding> bindings;
	};

	enum HatMask {
		HAT_MASK_CENTER = 0,
		HAT_MASK_UP = 1,
		HAT_MASK_RIGHT = 2,
		HAT_MASK_DOWN = 4,
		HAT_MASK_LEFT = 8,
	};

	enum HatDir {
		HAT_UP,
		HAT_RIGHT,
		HAT_DOWN,
		HAT_LEFT,
		HAT_MAX,
	};

	// Joypad ids handed out to drivers.
	static const int JOYPADS_MAX = 16;

private:
	struct ActionState {
		uint64_t physics_frame = 0;
		uint64_t idle_frame = 0;
		bool pressed = false;
		bool exact = false;
		float strength = 0.0f;
		float raw_strength = 0.0f;
	};

	struct Joypad {
		StringName name;
		StringName uid;
		bool connected = false;
		bool last_buttons[JOY_BUTTON_MAX] = {};
		float last_axis[JOY_AXIS_MAX] = {};
		int mapping = -1;
		int hat_current = 0;
	};

	struct Vibration {
		float weak_magnitude = 0.0f;
		float strong_magnitude = 0.0f;
		float duration = 0.0f;
		uint64_t timestamp = 0;
	};

	Mutex _lock;

	int mouse_button_mask = 0;
	Set<int> physical_keys_pressed;
	Set<int> keys_pressed;
	Set<int> joy_buttons_pressed;
	Map<int, float> _joy_axis;
	Vector3 gravity;
	Vector3 accelerometer;
	Vector3 magnetometer;
	Vector3 gyroscope;
	Vector2 mouse_pos;
	MainLoop *main_loop = nullptr;

	Map<StringName, ActionState> action_state;

	bool emulate_touch_from_mouse = false;
	bool emulate_mouse_from_touch = false;
	int mouse_from_touch_index = -1;

	SpeedTrack mouse_speed_track;
	Map<int, SpeedTrack> touch_speed_track;
	Map<int, Joypad> joy_names;
	int fallback_mapping = -1;

	CursorShape default_shape = CURSOR_ARROW;

	Vector<JoyDeviceMapping> map_db;

	List<Ref<InputEvent>> buffered_events;
	bool use_input_buffering = false;
	bool use_accumulated_input = true;

	Map<int, Vibration> joy_vibration;

	// The action's state, or null when it has none or exact is asked and
	// its last change was not exact.
	const ActionState *_find_action(const StringName &p_action, bool p_exact) const;
	bool _is_action_just(const StringName &p_action, bool p_exact, bool p_pressed) const;

	void _parse_input_event_impl(const Ref<InputEvent> &p_event, bool p_is_emulated);
	void _update_actions(const Ref<InputEvent> &p_event);

	// The mapping of a joypad record, or null when it has none or its index
	// no longer points into the database.
	const JoyDeviceMapping *_get_mapping(int p_index) const;
	JoyEvent _get_mapped_button_event(const JoyDeviceMapping &p_mapping, int p_button) const;
	JoyEvent _get_mapped_axis_event(const JoyDeviceMapping &p_mapping, int p_axis, float p_value) const;
	void _get_mapped_hat_events(const JoyDeviceMapping &p_mapping, int p_hat, JoyEvent r_events[HAT_MAX]) const;

	void _button_event(int p_device, int p_index, bool p_pressed);
	void _axis_event(int p_device, int p_axis, float p_value);

	void _fill_mapping_database();

public:
	// Holds for every key of the joypad button and axis stores.
	static int joy_key(int p_device, int p_index) {
		return int((uint32_t(p_device) << 20) + uint32_t(p_index));
	}

	virtual bool is_key_pressed(int p_scancode) const override;
	virtual bool is_physical_key_pressed(int p_scancode) const override;
	virtual bool is_mouse_button_pressed(int p_button) const override;
	virtual bool is_joy_button_pressed(int p_device, int p_button) const override;
	virtual bool is_action_pressed(const StringName &p_action, bool p_exact = false) const override;
	virtual bool is_action_just_pressed(const StringName &p_action, bool p_exact = false) const override;
	virtual bool is_action_just_released(const StringName &p_action, bool p_exact = false) const override;
	virtual float get_action_strength(const StringName &p_action, bool p_exact = false) const override;
	virtual float get_action_raw_strength(const StringName &p_action, bool p_exact = false) const override;

	virtual float get_joy_axis(int p_device, int p_axis) const override;
	virtual String get_joy_name(int p_idx) override;
	virtual Array get_connected_joypads() override;
	virtual void joy_connection_changed(int p_idx, bool p_connected, String p_name, String p_guid = "") override;
	virtual void add_joy_mapping(String p_mapping, bool p_update_existing = false) override;
	virtual void remove_joy_mapping(String p_guid) override;
	virtual bool is_joy_known(int p_device) override;
	virtual String get_joy_guid(int p_device) const override;
	virtual Vector2 get_joy_vibration_strength(int p_device) override;
	virtual float get_joy_vibration_duration(int p_device) override;
	virtual uint64_t get_joy_vibration_timestamp(int p_device) override;
	virtual void start_joy_vibration(int p_device, float p_weak_magnitude, float p_strong_magnitude, float p_duration = 0) override;
	virtual void stop_joy_vibration(int p_device) override;
	virtual void vibrate_handheld(int p_duration_ms = 500) override;

	virtual Point2 get_mouse_position() const override;
	virtual Point2 get_last_mouse_speed() const override;
	virtual int get_mouse_button_mask() const override;

	virtual void warp_mouse_position(const Vector2 &p_to) override;
	virtual Vector2i warp_mouse_motion(const Ref<InputEventMouseMotion> &p_motion, const Rect2 &p_rect) override;

	virtual Vector3 get_gravity() const override;
	virtual Vector3 get_accelerometer() const override;
	virtual Vector3 get_magnetometer() const override;
	virtual Vector3 get_gyroscope() const override;
	virtual void set_gravity(const Vector3 &p_gravity) override;
	virtual void set_accelerometer(const Vector3 &p_accel) override;
	virtual void set_magnetometer(const Vector3 &p_magnetometer) override;
	virtual void set_gyroscope(const Vector3 &p_gyroscope) override;

	virtual void action_press(const StringName &p_action, float p_strength = 1.f) override;
	virtual void action_release(const StringName &p_action) override;

	virtual bool is_emulating_touch_from_mouse() const override;
	virtual bool is_emulating_mouse_from_touch() const override;

	virtual CursorShape get_default_cursor_shape() const override;
	virtual void set_default_cursor_shape(CursorShape p_shape) override;
	virtual CursorShape get_current_cursor_shape() const override;
	virtual void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape = CURSOR_ARROW, const Vector2 &p_hotspot = Vector2()) override;

	virtual String get_joy_button_string(int p_button) override;
	virtual String get_joy_axis_string(int p_axis) override;
	virtual int get_joy_button_index_from_string(String p_button) override;
	virtual int get_joy_axis_index_from_string(String p_axis) override;

	virtual void parse_input_event(const Ref<InputEvent> &p_event) override;
	virtual void flush_buffered_events() override;
	virtual bool is_using_input_buffering() override;
	virtual void set_use_input_buffering(bool p_enable) override;
	virtual bool is_using_accumulated_input() override;
	virtual void set_use_accumulated_input(bool p_enable) override;

	// Returns keys, joypad buttons and axes and actions to the released
	// state, as when the window loses track of what is held.
	virtual void release_pressed_events();

	void set_mouse_position(const Point2 &p_posf);
	void set_main_loop(MainLoop *p_main_loop);
	void set_emulate_touch_from_mouse(bool p_emulate);
	void set_emulate_mouse_from_touch(bool p_emulate);
	// Lifts the emulated left button a finger still holds.
	void ensure_touch_mouse_raised();
	void set_joy_axis(int p_device, int p_axis, float p_value);
	void iteration(float p_step) {}

	// Raw reports of joypad drivers.
	void joy_button(int p_device, int p_button, bool p_pressed);
	void joy_axis(int p_device, int p_axis, float p_value);
	void joy_hat(int p_device, int p_val);
	int get_unused_joy_id();

	// The mapping database.
	void parse_mapping(String p_mapping);
	void set_fallback_mapping(String p_guid);
	bool is_joy_mapped(int p_device);
	String get_joy_guid_remapped(int p_device) const;
	int get_mapping_count() const { return map_db.size(); }
	const JoyDeviceMapping &get_mapping(int p_index) const { return map_db[p_index]; }

	InputDefault();
	~InputDefault();
};

#endif // INPUT_DEFAULT_H
