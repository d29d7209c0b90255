#ifndef INPUT_TEST_UTILS_H
#define INPUT_TEST_UTILS_H

// Shared by the input tests: the event classes entered in the class
// registry, a few event makers, and a small test double of the input
// singleton (the platform layer's implementation comes later).

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/input_map.h"
#include "core/map.h"
#include "core/os/input.h"
#include "core/os/input_event.h"

#include <string>
#include <vector>

inline void setup_input_classes() {
	if (!CoreStringNames::get_singleton()) {
		CoreStringNames::create();
	}
	ClassDB::register_class<Resource>();
	register_input_event_classes();
	ClassDB::register_class<InputMap>();
}

// A counted handle as a value, for calls by name.
template <class T>
Variant var(const Ref<T> &p_ref) {
	return Variant(RefPtr(p_ref));
}

// Sets the modifier flags of a KEY_MASK_* combination.
inline void set_modifiers(InputEventWithModifiers *p_event, uint32_t p_modifiers) {
	p_event->set_shift(p_modifiers & KEY_MASK_SHIFT);
	p_event->set_alt(p_modifiers & KEY_MASK_ALT);
	p_event->set_metakey(p_modifiers & KEY_MASK_META);
	p_event->set_control(p_modifiers & KEY_MASK_CTRL);
}

inline Ref<InputEventKey> make_key(uint32_t p_scancode, bool p_pressed = false, uint32_t p_modifiers = 0) {
	Ref<InputEventKey> k;
	k.instance();
	k->set_scancode(p_scancode);
	k->set_pressed(p_pressed);
	set_modifiers(k.ptr(), p_modifiers);
	return k;
}

inline Ref<InputEventMouseButton> make_mouse_button(int p_index, bool p_pressed = false, uint32_t p_modifiers = 0) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_button_index(p_index);
	mb->set_pressed(p_pressed);
	set_modifiers(mb.ptr(), p_modifiers);
	return mb;
}

inline Ref<InputEventJoypadButton> make_joy_button(int p_index, bool p_pressed = false) {
	Ref<InputEventJoypadButton> jb;
	jb.instance();
	jb->set_button_index(p_index);
	jb->set_pressed(p_pressed);
	return jb;
}

inline Ref<InputEventJoypadMotion> make_joy_motion(int p_axis, float p_value) {
	Ref<InputEventJoypadMotion> jm;
	jm.instance();
	jm->set_axis(p_axis);
	jm->set_axis_value(p_value);
	return jm;
}

inline Ref<InputEventAction> make_action(const StringName &p_action, bool p_pressed, float p_strength = 1.0f) {
	Ref<InputEventAction> a;
	a.instance();
	a->set_action(p_action);
	a->set_pressed(p_pressed);
	a->set_strength(p_strength);
	return a;
}

// Keeps the events it is given and the pressed state of actions; every
// other query answers a neutral value.
class TestInput : public Input {
	QNCLASS(TestInput, Input);

public:
	struct ActionState {
		bool pressed = false;
		float strength = 0.0f;
		float raw_strength = 0.0f;
	};
	Map<StringName, ActionState> actions;
	std::vector<Ref<InputEvent>> events;
	std::vector<std::string> released;

	virtual bool is_key_pressed(int p_scancode) const override { return false; }
	virtual bool is_physical_key_pressed(int p_scancode) const override { return false; }
	virtual bool is_mouse_button_pressed(int p_button) const override { return false; }
	virtual bool is_joy_button_pressed(int p_device, int p_button) const override { return false; }
	virtual bool is_action_pressed(const StringName &p_action, bool p_exact = false) const override {
		const Map<StringName, ActionState>::Element *E = actions.find(p_action);
		return E && E->get().pressed;
	}
	virtual bool is_action_just_pressed(const StringName &p_action, bool p_exact = false) const override { return false; }
	virtual bool is_action_just_released(const StringName &p_action, bool p_exact = false) const override { return false; }
	virtual float get_action_strength(const StringName &p_action, bool p_exact = false) const override {
		const Map<StringName, ActionState>::Element *E = actions.find(p_action);
		return E ? E->get().strength : 0.0f;
	}
	virtual float get_action_raw_strength(const StringName &p_action, bool p_exact = false) const override {
		const Map<StringName, ActionState>::Element *E = actions.find(p_action);
		return E ? E->get().raw_strength : 0.0f;
	}
	virtual float get_joy_axis(int p_device, int p_axis) const override { return 0.0f; }
	virtual String get_joy_name(int p_idx) override { return String(); }
	virtual Array get_connected_joypads() override { return Array(); }
	virtual void joy_connection_changed(int p_idx, bool p_connected, String p_name, String p_guid) override {}
	virtual void add_joy_mapping(String p_mapping, bool p_update_existing = false) override {}
	virtual void remove_joy_mapping(String p_guid) override {}
	virtual bool is_joy_known(int p_device) override { return false; }
	virtual String get_joy_guid(int p_device) const override { return String(); }
	virtual Vector2 get_joy_vibration_strength(int p_device) override { return Vector2(); }
	virtual float get_joy_vibration_duration(int p_device) override { return 0.0f; }
	virtual uint64_t get_joy_vibration_timestamp(int p_device) override { return 0; }
	virtual void start_joy_vibration(int p_device, float p_weak_magnitude, float p_strong_magnitude, float p_duration = 0) override {}
	virtual void stop_joy_vibration(int p_device) override {}
	virtual void vibrate_handheld(int p_duration_ms = 500) override {}
	virtual Point2 get_mouse_position() const override { return Point2(); }
	virtual Point2 get_last_mouse_speed() const override { return Point2(); }
	virtual int get_mouse_button_mask() const override { return 0; }
	virtual void warp_mouse_position(const Vector2 &p_to) override {}
	// Uses the shared computation, reporting where it would warp.
	bool warped = false;
	Vector2 warped_to;
	virtual Vector2i warp_mouse_motion(const Ref<InputEventMouseMotion> &p_motion, const Rect2 &p_rect) override {
		return _warp_motion_in_area(p_motion->get_relative(), p_motion->get_global_position(), p_rect, &warped, &warped_to);
	}
	virtual Vector3 get_gravity() const override { return Vector3(); }
	virtual Vector3 get_accelerometer() const override { return Vector3(); }
	virtual Vector3 get_magnetometer() const override { return Vector3(); }
	virtual Vector3 get_gyroscope() const override { return Vector3(); }
	virtual void set_gravity(const Vector3 &p_gravity) override {}
	virtual void set_accelerometer(const Vector3 &p_accel) override {}
	virtual void set_magnetometer(const Vector3 &p_magnetometer) override {}
	virtual void set_gyroscope(const Vector3 &p_gyroscope) override {}
	virtual void action_press(const StringName &p_action, float p_strength = 1.f) override {
		ActionState &s = actions[p_action];
		s.pressed = true;
		s.strength = p_strength;
		s.raw_strength = p_strength;
	}
	virtual void action_release(const StringName &p_action) override {
		actions[p_action] = ActionState();
		// Spelled out: the fuzz targets use this double without test_utils.h.
		released.push_back(String(p_action).utf8().get_data());
	}
	virtual bool is_emulating_touch_from_mouse() const override { return false; }
	virtual bool is_emulating_mouse_from_touch() const override { return false; }
	virtual CursorShape get_default_cursor_shape() const override { return CURSOR_ARROW; }
	virtual void set_default_cursor_shape(CursorShape p_shape) override {}
	virtual CursorShape get_current_cursor_shape() const override { return CURSOR_ARROW; }
	virtual void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape = CURSOR_ARROW, const Vector2 &p_hotspot = Vector2()) override {}
	virtual String get_joy_button_string(int p_button) override { return joy_button_get_name(p_button); }
	virtual String get_joy_axis_string(int p_axis) override { return joy_axis_get_name(p_axis); }
	virtual int get_joy_button_index_from_string(String p_button) override { return joy_button_find_by_name(p_button); }
	virtual int get_joy_axis_index_from_string(String p_axis) override { return joy_axis_find_by_name(p_axis); }
	// Records the event and, like an implementation, sets the state of every
	// action the map matches it to.
	virtual void parse_input_event(const Ref<InputEvent> &p_event) override {
		events.push_back(p_event);
		InputMap *map = InputMap::get_singleton();
		if (!map || p_event.is_null()) {
			return;
		}
		for (const Map<StringName, InputMap::Action>::Element *E = map->get_action_map().front(); E; E = E->next()) {
			ActionState s;
			if (map->event_get_action_status(p_event, E->key(), false, &s.pressed, &s.strength, &s.raw_strength)) {
				actions[E->key()] = s;
			}
		}
	}
	virtual void flush_buffered_events() override {}
	virtual bool is_using_input_buffering() override { return false; }
	virtual void set_use_input_buffering(bool p_enable) override {}
	virtual bool is_using_accumulated_input() override { return false; }
	virtual void set_use_accumulated_input(bool p_enable) override {}
};

#endif // INPUT_TEST_UTILS_H
