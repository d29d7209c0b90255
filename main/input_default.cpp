#include "main/input_default.h"

#include "core/engine.h"
#include "core/input_map.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/print_string.h"

namespace {

// The frame counters an action records; zero without an engine.
void _engine_frames(uint64_t *r_physics, uint64_t *r_idle) {
	const Engine *engine = Engine::get_singleton();
	*r_physics = engine ? engine->get_physics_frames() : 0;
	*r_idle = engine ? engine->get_idle_frames() : 0;
}

bool _has_action(const StringName &p_action) {
	const InputMap *map = InputMap::get_singleton();
	return map && map->has_action(p_action);
}

String _action_missing_message(const StringName &p_action) {
	const InputMap *map = InputMap::get_singleton();
	return map ? map->suggest_actions(p_action) : String("No InputMap exists.");
}

uint64_t _ticks_usec() {
	const OS *os = OS::get_singleton();
	return os ? os->get_ticks_usec() : 0;
}

} // namespace

// --- Speed tracking ----------------------------------------------------------

void InputDefault::SpeedTrack::update(const Vector2 &p_delta_p) {
	const uint64_t tick = _ticks_usec();
	const uint32_t tdiff = uint32_t(tick - last_tick);
	const float delta_t = float(tdiff / 1000000.0);
	last_tick = tick;

	accum += p_delta_p;
	accum_t += delta_t;

	if (accum_t > max_ref_frame * 10) {
		accum_t = max_ref_frame * 10;
	}

	while (accum_t >= min_ref_frame) {
		const float slice_t = min_ref_frame / accum_t;
		const Vector2 slice = accum * slice_t;
		accum = accum - slice;
		accum_t -= min_ref_frame;

		speed = (slice / min_ref_frame).linear_interpolate(speed, min_ref_frame / max_ref_frame);
	}
}

void InputDefault::SpeedTrack::reset() {
	last_tick = _ticks_usec();
	speed = Vector2();
	accum_t = 0;
}

InputDefault::SpeedTrack::SpeedTrack() {
	reset();
}

// --- Queries -------------------------------------------------------------------

bool InputDefault::is_key_pressed(int p_scancode) const {
	MutexLock<Mutex> lock(_lock);
	return keys_pressed.has(p_scancode);
}

bool InputDefault::is_physical_key_pressed(int p_scancode) const {
	MutexLock<Mutex> lock(_lock);
	return physical_keys_pressed.has(p_scancode);
}

bool InputDefault::is_mouse_button_pressed(int p_button) const {
	// The mask has one bit per button from 1 to 32; other indices are
	// never held.
	if (p_button < 1 || p_button > 32) {
		return false;
	}
	MutexLock<Mutex> lock(_lock);
	return (uint32_t(mouse_button_mask) & (1u << (p_button - 1))) != 0;
}

bool InputDefault::is_joy_button_pressed(int p_device, int p_button) const {
	MutexLock<Mutex> lock(_lock);
	return joy_buttons_pressed.has(joy_key(p_device, p_button));
}

const InputDefault::ActionState *InputDefault::_find_action(const StringName &p_action, bool p_exact) const {
	const Map<StringName, ActionState>::Element *E = action_state.find(p_action);
	if (!E || (p_exact && !E->get().exact)) {
		return nullptr;
	}
	return &E->get();
}

bool InputDefault::_is_action_just(const StringName &p_action, bool p_exact, bool p_pressed) const {
	const ActionState *action = _find_action(p_action, p_exact);
	if (!action || action->pressed != p_pressed) {
		return false;
	}
	// Only during the step (physics or idle) in which the change was seen.
	const Engine *engine = Engine::get_singleton();
	if (engine && engine->is_in_physics_frame()) {
		return action->physics_frame == engine->get_physics_frames();
	}
	return action->idle_frame == (engine ? engine->get_idle_frames() : 0);
}

bool InputDefault::is_action_pressed(const StringName &p_action, bool p_exact) const {
	ERR_FAIL_COND_V_MSG(!_has_action(p_action), false, _action_missing_message(p_action));
	const ActionState *action = _find_action(p_action, p_exact);
	return action && action->pressed;
}

bool InputDefault::is_action_just_pressed(const StringName &p_action, bool p_exact) const {
	ERR_FAIL_COND_V_MSG(!_has_action(p_action), false, _action_missing_message(p_action));
	return _is_action_just(p_action, p_exact, true);
}

bool InputDefault::is_action_just_released(const StringName &p_action, bool p_exact) const {
	ERR_FAIL_COND_V_MSG(!_has_action(p_action), false, _action_missing_message(p_action));
	return _is_action_just(p_action, p_exact, false);
}

float InputDefault::get_action_strength(const StringName &p_action, bool p_exact) const {
	ERR_FAIL_COND_V_MSG(!_has_action(p_action), 0.0f, _action_missing_message(p_action));
	const ActionState *action = _find_action(p_action, p_exact);
	return action ? action->strength : 0.0f;
}

float InputDefault::get_action_raw_strength(const StringName &p_action, bool p_exact) const {
	ERR_FAIL_COND_V_MSG(!_has_action(p_action), 0.0f, _action_missing_message(p_action));
	const ActionState *action = _find_action(p_action, p_exact);
	return action ? action->raw_strength : 0.0f;
}

float InputDefault::get_joy_axis(int p_device, int p_axis) const {
	MutexLock<Mutex> lock(_lock);
	const Map<int, float>::Element *E = _joy_axis.find(joy_key(p_device, p_axis));
	return E ? E->get() : 0.0f;
}

void InputDefault::set_joy_axis(int p_device, int p_axis, float p_value) {
	MutexLock<Mutex> lock(_lock);
	_joy_axis[joy_key(p_device, p_axis)] = p_value;
}

Vector3 InputDefault::get_gravity() const {
	MutexLock<Mutex> lock(_lock);
	return gravity;
}

Vector3 InputDefault::get_accelerometer() const {
	MutexLock<Mutex> lock(_lock);
	return accelerometer;
}

Vector3 InputDefault::get_magnetometer() const {
	MutexLock<Mutex> lock(_lock);
	return magnetometer;
}

Vector3 InputDefault::get_gyroscope() const {
	MutexLock<Mutex> lock(_lock);
	return gyroscope;
}

void InputDefault::set_gravity(const Vector3 &p_gravity) {
	MutexLock<Mutex> lock(_lock);
	gravity = p_gravity;
}

void InputDefault::set_accelerometer(const Vector3 &p_accel) {
	MutexLock<Mutex> lock(_lock);
	accelerometer = p_accel;
}

void InputDefault::set_magnetometer(const Vector3 &p_magnetometer) {
	MutexLock<Mutex> lock(_lock);
	magnetometer = p_magnetometer;
}

void InputDefault::set_gyroscope(const Vector3 &p_gyroscope) {
	MutexLock<Mutex> lock(_lock);
	gyroscope = p_gyroscope;
}

Point2 InputDefault::get_mouse_position() const {
	return mouse_pos;
}

void InputDefault::set_mouse_position(const Point2 &p_posf) {
	mouse_pos = p_posf;
}

Point2 InputDefault::get_last_mouse_speed() const {
	return mouse_speed_track.speed;
}

int InputDefault::get_mouse_button_mask() const {
	return mouse_button_mask;
}

void InputDefault::warp_mouse_position(const Vector2 &p_to) {
	OS *os = OS::get_singleton();
	ERR_FAIL_NULL(os);
	os->warp_mouse_position(p_to);
}

Vector2i InputDefault::warp_mouse_motion(const Ref<InputEventMouseMotion> &p_motion, const Rect2 &p_rect) {
	ERR_FAIL_COND_V(p_motion.is_null(), Vector2i());
	bool warp = false;
	Vector2 warp_to;
	const Vector2i rel = _warp_motion_in_area(p_motion->get_relative(), p_motion->get_global_position(), p_rect, &warp, &warp_to);
	if (warp) {
		warp_mouse_position(warp_to);
	}
	return rel;
}

void InputDefault::action_press(const StringName &p_action, float p_strength) {
	ActionState action;
	_engine_frames(&action.physics_frame, &action.idle_frame);
	action.pressed = true;
	action.exact = true;
	action.strength = p_strength;
	action.raw_strength = p_strength;
	action_state[p_action] = action;
}

void InputDefault::action_release(const StringName &p_action) {
	ActionState action;
	_engine_frames(&action.physics_frame, &action.idle_frame);
	action.pressed = false;
	action.exact = true;
	action_state[p_action] = action;
}

void InputDefault::set_main_loop(MainLoop *p_main_loop) {
	main_loop = p_main_loop;
}

void InputDefault::set_emulate_touch_from_mouse(bool p_emulate) {
	emulate_touch_from_mouse = p_emulate;
}

bool InputDefault::is_emulating_touch_from_mouse() const {
	return emulate_touch_from_mouse;
}

void InputDefault::set_emulate_mouse_from_touch(bool p_emulate) {
	emulate_mouse_from_touch = p_emulate;
}

bool InputDefault::is_emulating_mouse_from_touch() const {
	return emulate_mouse_from_touch;
}

Input::CursorShape InputDefault::get_default_cursor_shape() const {
	return default_shape;
}

void InputDefault::set_default_cursor_shape(CursorShape p_shape) {
	if (default_shape == p_shape) {
		return;
	}
	default_shape = p_shape;
	// A motion in place lets the controls under the pointer choose their
	// cursor again.
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(mouse_pos);
	mm->set_global_position(mouse_pos);
	parse_input_event(mm);
}

Input::CursorShape InputDefault::get_current_cursor_shape() const {
	const OS *os = OS::get_singleton();
	ERR_FAIL_NULL_V(os, CURSOR_ARROW);
	return (CursorShape)os->get_cursor_shape();
}

void InputDefault::set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) {
	if (Engine::get_singleton() && Engine::get_singleton()->is_editor_hint()) {
		return;
	}
	ERR_FAIL_INDEX(p_shape, Input::CURSOR_MAX);
	OS *os = OS::get_singleton();
	ERR_FAIL_NULL(os);
	os->set_custom_mouse_cursor(p_cursor, (OS::CursorShape)p_shape, p_hotspot);
}

// --- The event path --------------------------------------------------------------

void InputDefault::parse_input_event(const Ref<InputEvent> &p_event) {
	MutexLock<Mutex> lock(_lock);
	ERR_FAIL_COND(p_event.is_null());

	if (use_accumulated_input) {
		if (buffered_events.empty() || !buffered_events.back()->get()->accumulate(p_event)) {
			buffered_events.push_back(p_event);
		}
	} else if (use_input_buffering) {
		buffered_events.push_back(p_event);
	} else {
		_parse_input_event_impl(p_event, false);
	}
}

void InputDefault::flush_buffered_events() {
	MutexLock<Mutex> lock(_lock);
	while (buffered_events.front()) {
		// Taken out before it is handled: an event a handler feeds in must
		// not be merged into the one already on its way.
		const Ref<InputEvent> event = buffered_events.front()->get();
		buffered_events.pop_front();
		_parse_input_event_impl(event, false);
	}
}

bool InputDefault::is_using_input_buffering() {
	return use_input_buffering;
}

void InputDefault::set_use_input_buffering(bool p_enable) {
	use_input_buffering = p_enable;
}

bool InputDefault::is_using_accumulated_input() {
	return use_accumulated_input;
}

void InputDefault::set_use_accumulated_input(bool p_enable) {
	use_accumulated_input = p_enable;
}

void InputDefault::_parse_input_event_impl(const Ref<InputEvent> &p_event, bool p_is_emulated) {
	// Called with the state lock held.
	InputEvent *event = p_event.ptr();

	if (const InputEventKey *k = input_event_cast<InputEventKey>(event)) {
		if (!k->is_echo() && k->get_scancode() != 0) {
			if (k->is_pressed()) {
				keys_pressed.insert(k->get_scancode());
			} else {
				keys_pressed.erase(k->get_scancode());
			}
		}
		if (!k->is_echo() && k->get_physical_scancode() != 0) {
			if (k->is_pressed()) {
				physical_keys_pressed.insert(k->get_physical_scancode());
			} else {
				physical_keys_pressed.erase(k->get_physical_scancode());
			}
		}
	}

	if (const InputEventMouseButton *mb = input_event_cast<InputEventMouseButton>(event)) {
		const int index = mb->get_button_index();
		if (index >= 1 && index <= 32) {
			const uint32_t bit = 1u << (index - 1);
			mouse_button_mask = int(mb->is_pressed() ? (uint32_t(mouse_button_mask) | bit) : (uint32_t(mouse_button_mask) & ~bit));
		}
		mouse_pos = mb->get_global_position();

		if (main_loop && emulate_touch_from_mouse && !p_is_emulated && index == 1) {
			Ref<InputEventScreenTouch> touch_event;
			touch_event.instance();
			touch_event->set_pressed(mb->is_pressed());
			touch_event->set_position(mb->get_position());
			main_loop->input_event(touch_event);
		}
	}

	if (const InputEventMouseMotion *mm = input_event_cast<InputEventMouseMotion>(event)) {
		const Vector2 pos = mm->get_global_position();
		mouse_pos = pos;
		mouse_speed_track.update(mm->get_relative());

		if (main_loop && emulate_touch_from_mouse && !p_is_emulated && (mm->get_button_mask() & 1)) {
			Ref<InputEventScreenDrag> drag_event;
			drag_event.instance();
			drag_event->set_position(pos);
			drag_event->set_relative(mm->get_relative());
			drag_event->set_speed(get_last_mouse_speed());
			main_loop->input_event(drag_event);
		}
	}

	if (const InputEventScreenTouch *st = input_event_cast<InputEventScreenTouch>(event)) {
		if (st->is_pressed()) {
			SpeedTrack &track = touch_speed_track[st->get_index()];
			track.reset();
		} else {
			touch_speed_track.erase(st->get_index());
		}

		if (emulate_mouse_from_touch) {
			bool translate = false;
			if (st->is_pressed()) {
				if (mouse_from_touch_index == -1) {
					translate = true;
					mouse_from_touch_index = st->get_index();
				}
			} else if (st->get_index() == mouse_from_touch_index) {
				translate = true;
				mouse_from_touch_index = -1;
			}

			if (translate) {
				Ref<InputEventMouseButton> button_event;
				button_event.instance();
				button_event->set_device(InputEvent::DEVICE_ID_TOUCH_MOUSE);
				button_event->set_position(st->get_position());
				button_event->set_global_position(st->get_position());
				button_event->set_pressed(st->is_pressed());
				button_event->set_button_index(BUTTON_LEFT);
				if (st->is_pressed()) {
					button_event->set_button_mask(mouse_button_mask | BUTTON_MASK_LEFT);
				} else {
					button_event->set_button_mask(mouse_button_mask & ~BUTTON_MASK_LEFT);
				}
				_parse_input_event_impl(button_event, true);
			}
		}
	}

	if (const InputEventScreenDrag *sd_const = input_event_cast<InputEventScreenDrag>(event)) {
		// The drag carries the speed measured here to the main loop.
		InputEventScreenDrag *sd = const_cast<InputEventScreenDrag *>(sd_const);
		SpeedTrack &track = touch_speed_track[sd->get_index()];
		track.update(sd->get_relative());
		sd->set_speed(track.speed);

		if (emulate_mouse_from_touch && sd->get_index() == mouse_from_touch_index) {
			Ref<InputEventMouseMotion> motion_event;
			motion_event.instance();
			motion_event->set_device(InputEvent::DEVICE_ID_TOUCH_MOUSE);
			motion_event->set_position(sd->get_position());
			motion_event->set_global_position(sd->get_position());
			motion_event->set_relative(sd->get_relative());
			motion_event->set_speed(sd->get_speed());
			motion_event->set_button_mask(mouse_button_mask);
			motion_event->set_pressure(1.0f);
			_parse_input_event_impl(motion_event, true);
		}
	}

	if (const InputEventJoypadButton *jb = input_event_cast<InputEventJoypadButton>(event)) {
		const int c = joy_key(jb->get_device(), jb->get_button_index());
		if (jb->is_pressed()) {
			joy_buttons_pressed.insert(c);
		} else {
			joy_buttons_pressed.erase(c);
		}
	}

	if (const InputEventJoypadMotion *jm = input_event_cast<InputEventJoypadMotion>(event)) {
		set_joy_axis(jm->get_device(), jm->get_axis(), jm->get_axis_value());
	}

	_update_actions(p_event);

	if (main_loop) {
		main_loop->input_event(p_event);
	}
}

void InputDefault::_update_actions(const Ref<InputEvent> &p_event) {
	const InputMap *map = InputMap::get_singleton();
	if (!map) {
		return;
	}
	const bool echo = p_event->is_echo();
	for (const Map<StringName, InputMap::Action>::Element *E = map->get_action_map().front(); E; E = E->next()) {
		// One look-up gives what the event says of the action: whether it
		// matches, its pressed state and both strengths.
		bool pressed = false;
		float strength = 0.0f;
		float raw_strength = 0.0f;
		if (!map->event_get_action_status(p_event, E->key(), false, &pressed, &strength, &raw_strength)) {
			continue;
		}
		Map<StringName, ActionState>::Element *S = action_state.find(E->key());
		const bool was_pressed = S && S->get().pressed;
		if (!echo && was_pressed != pressed) {
			ActionState action;
			_engine_frames(&action.physics_frame, &action.idle_frame);
			action.pressed = pressed;
			action.exact = map->event_is_action(p_event, E->key(), true);
			if (S) {
				S->get() = action;
			} else {
				S = action_state.insert(E->key(), action);
			}
		}
		if (!S) {
			S = action_state.insert(E->key(), ActionState());
		}
		S->get().strength = strength;
		S->get().raw_strength = raw_strength;
	}
}

void InputDefault::ensure_touch_mouse_raised() {
	MutexLock<Mutex> lock(_lock);
	if (mouse_from_touch_index == -1) {
		return;
	}
	mouse_from_touch_index = -1;

	Ref<InputEventMouseButton> button_event;
	button_event.instance();
	button_event->set_device(InputEvent::DEVICE_ID_TOUCH_MOUSE);
	button_event->set_position(mouse_pos);
	button_event->set_global_position(mouse_pos);
	button_event->set_pressed(false);
	button_event->set_button_index(BUTTON_LEFT);
	button_event->set_button_mask(mouse_button_mask & ~BUTTON_MASK_LEFT);
	_parse_input_event_impl(button_event, true);
}

void InputDefault::release_pressed_events() {
	flush_buffered_events();

	{
		MutexLock<Mutex> lock(_lock);
		keys_pressed.clear();
		physical_keys_pressed.clear();
		joy_buttons_pressed.clear();
		_joy_axis.clear();
	}

	// Released by name, so collect the held ones first.
	Vector<StringName> held;
	for (const Map<StringName, ActionState>::Element *E = action_state.front(); E; E = E->next()) {
		if (E->get().pressed) {
			held.push_back(E->key());
		}
	}
	for (int i = 0; i < held.size(); i++) {
		action_release(held[i]);
	}
}

InputDefault::InputDefault() {
	_fill_mapping_database();
}

InputDefault::~InputDefault() {
}
