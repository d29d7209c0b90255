// InputDefault's joypad half: the mapping database and its text, the
// translation of raw joypad reports into engine events, connections and the
// vibration requests.

#include "main/input_default.h"

#include "core/os/os.h"
#include "core/print_string.h"
#include "main/default_controller_mappings.h"

#include <cmath>

namespace {

const char *const joy_button_output_names[] = {
	"a",
	"b",
	"x",
	"y",
	"leftshoulder",
	"rightshoulder",
	"lefttrigger",
	"righttrigger",
	"leftstick",
	"rightstick",
	"back",
	"start",
	"dpup",
	"dpdown",
	"dpleft",
	"dpright",
	"guide",
	"misc1",
	"paddle1",
	"paddle2",
	"paddle3",
	"paddle4",
	"touchpad",
};
const int joy_button_output_count = sizeof(joy_button_output_names) / sizeof(joy_button_output_names[0]);

const char *const joy_axis_output_names[] = {
	"leftx",
	"lefty",
	"rightx",
	"righty",
};
const int joy_axis_output_count = sizeof(joy_axis_output_names) / sizeof(joy_axis_output_names[0]);

int _find_output(const char *const *p_names, int p_count, const String &p_name) {
	for (int i = 0; i < p_count; i++) {
		if (p_name == p_names[i]) {
			return i;
		}
	}
	return -1;
}

bool _is_dpad(int p_button) {
	return p_button >= JOY_DPAD_UP && p_button <= JOY_DPAD_RIGHT;
}

int _dpad_opposite(int p_button) {
	switch (p_button) {
		case JOY_DPAD_UP:
			return JOY_DPAD_DOWN;
		case JOY_DPAD_DOWN:
			return JOY_DPAD_UP;
		case JOY_DPAD_LEFT:
			return JOY_DPAD_RIGHT;
		default:
			return JOY_DPAD_LEFT;
	}
}

} // namespace

// --- The mapping database ----------------------------------------------------------

void InputDefault::_fill_mapping_database() {
	for (int i = 0; DefaultControllerMappings::mappings[i]; i++) {
		parse_mapping(DefaultControllerMappings::mappings[i]);
	}

	const OS *os = OS::get_singleton();
	const String env_mapping = os ? os->get_environment("SDL_GAMECONTROLLERCONFIG") : String();
	if (!env_mapping.empty()) {
		const Vector<String> entries = env_mapping.split("\n");
		for (int i = 0; i < entries.size(); i++) {
			if (entries[i].empty()) {
				continue;
			}
			parse_mapping(entries[i]);
		}
	}
}

void InputDefault::parse_mapping(String p_mapping) {
	MutexLock<Mutex> lock(_lock);

	const Vector<String> entry = p_mapping.split(",");
	if (entry.size() < 2) {
		return;
	}

	JoyDeviceMapping mapping;
	mapping.uid = entry[0];
	mapping.name = entry[1];

	for (int idx = 2; idx < entry.size(); idx++) {
		if (entry[idx].empty()) {
			continue;
		}

		String output = entry[idx].get_slice(":", 0).replace(" ", "");
		String input = entry[idx].get_slice(":", 1).replace(" ", "");
		ERR_CONTINUE_MSG(output.length() < 1 || input.length() < 2,
		    vformat("Invalid device mapping entry \"%s\" in mapping:\n%s", entry[idx], p_mapping));

		if (output == "platform" || output == "hint") {
			continue;
		}

		JoyAxisRange output_range = FULL_AXIS;
		if (output[0] == '+' || output[0] == '-') {
			ERR_CONTINUE_MSG(output.length() < 2,
			    vformat("Invalid output entry \"%s\" in mapping:\n%s", entry[idx], p_mapping));
			if (output[0] == '+') {
				output_range = POSITIVE_HALF_AXIS;
			} else {
				output_range = NEGATIVE_HALF_AXIS;
			}
			output = output.right(1);
		}

		JoyAxisRange input_range = FULL_AXIS;
		if (input[0] == '+') {
			input_range = POSITIVE_HALF_AXIS;
			input = input.right(1);
		} else if (input[0] == '-') {
			input_range = NEGATIVE_HALF_AXIS;
			input = input.right(1);
		}
		bool invert_axis = false;
		if (!input.empty() && input[input.length() - 1] == '~') {
			invert_axis = true;
			input = input.left(input.length() - 1);
		}

		const int button = _find_output(joy_button_output_names, joy_button_output_count, output);
		const int axis = _find_output(joy_axis_output_names, joy_axis_output_count, output);
		if (button == -1 && axis == -1) {
			print_verbose(vformat("Unrecognized output string \"%s\" in mapping:\n%s", output, p_mapping));
		}
		ERR_CONTINUE_MSG(button != -1 && axis != -1,
		    vformat("Output string \"%s\" matched both button and axis in mapping:\n%s", output, p_mapping));

		JoyBinding binding;
		if (button != -1) {
			binding.output_type = TYPE_BUTTON;
			binding.output_index = button;
		} else if (axis != -1) {
			binding.output_type = TYPE_AXIS;
			binding.output_index = axis;
			binding.output_axis_range = output_range;
		} else {
			continue;
		}

		// A sign and a "~" may have left nothing to read.
		const CharType input_kind = input.empty() ? 0 : input[0];
		switch (input_kind) {
			case 'b':
				binding.input_type = TYPE_BUTTON;
				binding.input_index = input.right(1).to_int();
				break;
			case 'a':
				binding.input_type = TYPE_AXIS;
				binding.input_index = input.right(1).to_int();
				binding.input_range_or_mask = input_range;
				binding.input_invert = invert_axis;
				break;
			case 'h':
				ERR_CONTINUE_MSG(input.length() != 4 || input[2] != '.',
				    vformat("Invalid had input \"%s\" in mapping:\n%s", input, p_mapping));
				binding.input_type = TYPE_HAT;
				binding.input_index = input.substr(1, 1).to_int();
				binding.input_range_or_mask = input.substr(3, 1).to_int();
				break;
			default:
				ERR_CONTINUE_MSG(true, vformat("Unrecognized input string \"%s\" in mapping:\n%s", input, p_mapping));
		}

		mapping.bindings.push_back(binding);
	}

	map_db.push_back(mapping);
}

void InputDefault::add_joy_mapping(String p_mapping, bool p_update_existing) {
	parse_mapping(p_mapping);
	if (p_update_existing) {
		const String uid = p_mapping.get_slice(",", 0);
		for (Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
			if (E->get().uid == uid) {
				E->get().mapping = map_db.size() - 1;
			}
		}
	}
}

void InputDefault::remove_joy_mapping(String p_guid) {
	// Indices held elsewhere follow the entries that stay, so none points
	// past the database or at another device's mapping afterwards.
	for (int i = map_db.size() - 1; i >= 0; i--) {
		if (p_guid != map_db[i].uid) {
			continue;
		}
		map_db.remove(i);
		for (Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
			if (E->get().mapping == i) {
				E->get().mapping = -1;
			} else if (E->get().mapping > i) {
				E->get().mapping--;
			}
		}
		if (fallback_mapping == i) {
			fallback_mapping = -1;
		} else if (fallback_mapping > i) {
			fallback_mapping--;
		}
	}
	for (Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
		if (E->get().uid == p_guid) {
			E->get().mapping = -1;
		}
	}
}

void InputDefault::set_fallback_mapping(String p_guid) {
	for (int i = 0; i < map_db.size(); i++) {
		if (map_db[i].uid == p_guid) {
			fallback_mapping = i;
			return;
		}
	}
}

bool InputDefault::is_joy_mapped(int p_device) {
	const Map<int, Joypad>::Element *E = joy_names.find(p_device);
	return E && E->get().mapping != -1 && E->get().mapping != fallback_mapping;
}

String InputDefault::get_joy_guid_remapped(int p_device) const {
	ERR_FAIL_COND_V(!joy_names.has(p_device), "");
	return joy_names[p_device].uid;
}

bool InputDefault::is_joy_known(int p_device) {
	OS *os = OS::get_singleton();
	ERR_FAIL_NULL_V(os, false);
	return os->is_joy_known(p_device);
}

String InputDefault::get_joy_guid(int p_device) const {
	const OS *os = OS::get_singleton();
	ERR_FAIL_NULL_V(os, String());
	return os->get_joy_guid(p_device);
}

String InputDefault::get_joy_button_string(int p_button) {
	ERR_FAIL_INDEX_V(p_button, JOY_BUTTON_MAX, "");
	return joy_button_get_name(p_button);
}

String InputDefault::get_joy_axis_string(int p_axis) {
	ERR_FAIL_INDEX_V(p_axis, JOY_AXIS_MAX, "");
	return joy_axis_get_name(p_axis);
}

int InputDefault::get_joy_button_index_from_string(String p_button) {
	for (int i = 0; i < joy_button_output_count; i++) {
		if (p_button == joy_button_get_name(i)) {
			return i;
		}
	}
	ERR_FAIL_V_MSG(-1, vformat("Could not find a button index matching the string \"%s\".", p_button));
}

int InputDefault::get_joy_axis_index_from_string(String p_axis) {
	// Unnamed axes read "", so the empty text finds the first of them.
	for (int i = 0; i < JOY_AXIS_MAX; i++) {
		if (p_axis == joy_axis_get_name(i)) {
			return i;
		}
	}
	ERR_FAIL_V_MSG(-1, vformat("Could not find an axis index matching the string \"%s\".", p_axis));
}

// --- Connections ------------------------------------------------------------------

void InputDefault::joy_connection_changed(int p_idx, bool p_connected, String p_name, String p_guid) {
	MutexLock<Mutex> lock(_lock);

	Joypad js;
	js.connected = p_connected;
	if (p_connected) {
		String uidname = p_guid;
		if (p_guid.empty()) {
			const int uidlen = MIN(p_name.length(), 16);
			for (int i = 0; i < uidlen; i++) {
				uidname += String::num_int64(uint8_t(p_name[i]), 16).lpad(2, "0");
			}
		}
		js.uid = uidname;
		js.name = p_name;
		int mapping = fallback_mapping;
		for (int i = 0; i < map_db.size(); i++) {
			if (js.uid == map_db[i].uid) {
				mapping = i;
				js.name = map_db[i].name;
			}
		}
		js.mapping = mapping;
	} else {
		for (int i = 0; i < JOY_BUTTON_MAX; i++) {
			if (i < JOY_AXIS_MAX) {
				set_joy_axis(p_idx, i, 0.0f);
			}
			joy_buttons_pressed.erase(joy_key(p_idx, i));
		}
	}
	joy_names[p_idx] = js;

	emit_signal("joy_connection_changed", p_idx, p_connected);
}

String InputDefault::get_joy_name(int p_idx) {
	MutexLock<Mutex> lock(_lock);
	return joy_names[p_idx].name;
}

Array InputDefault::get_connected_joypads() {
	Array ret;
	for (const Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
		if (E->get().connected) {
			ret.push_back(E->key());
		}
	}
	return ret;
}

int InputDefault::get_unused_joy_id() {
	for (int i = 0; i < JOYPADS_MAX; i++) {
		const Map<int, Joypad>::Element *E = joy_names.find(i);
		if (!E || !E->get().connected) {
			return i;
		}
	}
	return -1;
}

// --- Raw reports ----------------------------------------------------------------------

const InputDefault::JoyDeviceMapping *InputDefault::_get_mapping(int p_index) const {
	if (p_index < 0 || p_index >= map_db.size()) {
		return nullptr;
	}
	return &map_db[p_index];
}

void InputDefault::_button_event(int p_device, int p_index, bool p_pressed) {
	Ref<InputEventJoypadButton> ievent;
	ievent.instance();
	ievent->set_device(p_device);
	ievent->set_button_index(p_index);
	ievent->set_pressed(p_pressed);
	parse_input_event(ievent);
}

void InputDefault::_axis_event(int p_device, int p_axis, float p_value) {
	Ref<InputEventJoypadMotion> ievent;
	ievent.instance();
	ievent->set_device(p_device);
	ievent->set_axis(p_axis);
	ievent->set_axis_value(p_value);
	parse_input_event(ievent);
}

void InputDefault::joy_button(int p_device, int p_button, bool p_pressed) {
	MutexLock<Mutex> lock(_lock);
	ERR_FAIL_INDEX(p_button, JOY_BUTTON_MAX);
	Joypad &joy = joy_names[p_device];
	if (joy.last_buttons[p_button] == p_pressed) {
		return;
	}
	joy.last_buttons[p_button] = p_pressed;

	const JoyDeviceMapping *mapping = _get_mapping(joy.mapping);
	if (!mapping) {
		_button_event(p_device, p_button, p_pressed);
		return;
	}

	const JoyEvent map = _get_mapped_button_event(*mapping, p_button);
	if (map.type == TYPE_BUTTON) {
		if (map.index == JOY_L2 || map.index == JOY_R2) {
			_axis_event(p_device, map.index, p_pressed ? 1.0f : 0.0f);
		}
		_button_event(p_device, map.index, p_pressed);
	} else if (map.type == TYPE_AXIS) {
		_axis_event(p_device, map.index, p_pressed ? map.value : 0.0f);
	}
}

void InputDefault::joy_axis(int p_device, int p_axis, float p_value) {
	MutexLock<Mutex> lock(_lock);
	ERR_FAIL_INDEX(p_axis, JOY_AXIS_MAX);
	// A NaN would differ from every stored value and be passed on at each
	// report; a driver's bad read is dropped instead.
	if (std::isnan(p_value)) {
		return;
	}
	Joypad &joy = joy_names[p_device];
	if (joy.last_axis[p_axis] == p_value) {
		return;
	}
	joy.last_axis[p_axis] = p_value;

	const JoyDeviceMapping *mapping = _get_mapping(joy.mapping);
	if (!mapping) {
		_axis_event(p_device, p_axis, p_value);
		return;
	}

	const JoyEvent map = _get_mapped_axis_event(*mapping, p_axis, p_value);
	if (map.type == TYPE_BUTTON) {
		if (map.index == JOY_L2 || map.index == JOY_R2) {
			// Triggers are also axes, from 0 at rest to 1.
			_axis_event(p_device, map.index, p_value * 0.5f + 0.5f);
		}
		const bool pressed = map.value > 0.5f;
		if (pressed != joy_buttons_pressed.has(joy_key(p_device, map.index))) {
			_button_event(p_device, map.index, pressed);
		}
		// An axis moving straight from one end to the other lets go of the
		// opposite direction.
		if (_is_dpad(map.index)) {
			const int opposite = _dpad_opposite(map.index);
			if (joy_buttons_pressed.has(joy_key(p_device, opposite))) {
				_button_event(p_device, opposite, false);
			}
		}
	} else if (map.type == TYPE_AXIS) {
		_axis_event(p_device, map.index, map.value);
	}
}

void InputDefault::joy_hat(int p_device, int p_val) {
	MutexLock<Mutex> lock(_lock);
	Joypad &joy = joy_names[p_device];

	JoyEvent map[HAT_MAX];
	map[HAT_UP].type = TYPE_BUTTON;
	map[HAT_UP].index = JOY_DPAD_UP;
	map[HAT_RIGHT].type = TYPE_BUTTON;
	map[HAT_RIGHT].index = JOY_DPAD_RIGHT;
	map[HAT_DOWN].type = TYPE_BUTTON;
	map[HAT_DOWN].index = JOY_DPAD_DOWN;
	map[HAT_LEFT].type = TYPE_BUTTON;
	map[HAT_LEFT].index = JOY_DPAD_LEFT;

	const JoyDeviceMapping *mapping = _get_mapping(joy.mapping);
	if (mapping) {
		_get_mapped_hat_events(*mapping, 0, map);
	}

	const int cur_val = joy.hat_current;
	for (int hat_direction = 0, hat_mask = 1; hat_direction < HAT_MAX; hat_direction++, hat_mask <<= 1) {
		if ((p_val & hat_mask) == (cur_val & hat_mask)) {
			continue;
		}
		const bool set = (p_val & hat_mask) != 0;
		if (map[hat_direction].type == TYPE_BUTTON) {
			_button_event(p_device, map[hat_direction].index, set);
		} else if (map[hat_direction].type == TYPE_AXIS) {
			_axis_event(p_device, map[hat_direction].index, set ? map[hat_direction].value : 0.0f);
		}
	}

	joy.hat_current = p_val;
}

InputDefault::JoyEvent InputDefault::_get_mapped_button_event(const JoyDeviceMapping &p_mapping, int p_button) const {
	JoyEvent event;
	for (int i = 0; i < p_mapping.bindings.size(); i++) {
		const JoyBinding &binding = p_mapping.bindings[i];
		if (binding.input_type != TYPE_BUTTON || binding.input_index != p_button) {
			continue;
		}
		event.type = binding.output_type;
		event.index = binding.output_index;
		if (binding.output_type == TYPE_AXIS) {
			event.value = binding.output_axis_range == NEGATIVE_HALF_AXIS ? -1.0f : 1.0f;
		}
		return event;
	}
	return event;
}

InputDefault::JoyEvent InputDefault::_get_mapped_axis_event(const JoyDeviceMapping &p_mapping, int p_axis, float p_value) const {
	JoyEvent event;
	for (int i = 0; i < p_mapping.bindings.size(); i++) {
		const JoyBinding &binding = p_mapping.bindings[i];
		if (binding.input_type != TYPE_AXIS || binding.input_index != p_axis) {
			continue;
		}
		const float value = binding.input_invert ? -p_value : p_value;
		const int range = binding.input_range_or_mask;
		if (range == POSITIVE_HALF_AXIS && value < 0.0f) {
			continue;
		}
		if (range == NEGATIVE_HALF_AXIS && value >= 0.0f) {
			continue;
		}

		float shifted;
		if (range == POSITIVE_HALF_AXIS) {
			shifted = value;
		} else if (range == NEGATIVE_HALF_AXIS) {
			shifted = value + 1.0f;
		} else {
			shifted = (value + 1.0f) / 2.0f;
		}

		event.type = binding.output_type;
		event.index = binding.output_index;
		if (binding.output_type == TYPE_BUTTON) {
			if (range == POSITIVE_HALF_AXIS) {
				event.value = shifted;
			} else if (range == NEGATIVE_HALF_AXIS) {
				event.value = 1.0f - shifted;
			} else {
				event.value = shifted * 2.0f - 1.0f;
			}
		} else if (binding.output_type == TYPE_AXIS) {
			if (binding.output_axis_range == range) {
				event.value = value;
			} else if (binding.output_axis_range == POSITIVE_HALF_AXIS) {
				event.value = shifted;
			} else if (binding.output_axis_range == NEGATIVE_HALF_AXIS) {
				event.value = shifted - 1.0f;
			} else {
				event.value = shifted * 2.0f - 1.0f;
			}
		}
		return event;
	}
	return event;
}

void InputDefault::_get_mapped_hat_events(const JoyDeviceMapping &p_mapping, int p_hat, JoyEvent r_events[HAT_MAX]) const {
	for (int i = 0; i < p_mapping.bindings.size(); i++) {
		const JoyBinding &binding = p_mapping.bindings[i];
		if (binding.input_type != TYPE_HAT || binding.input_index != p_hat) {
			continue;
		}

		int hat_direction;
		switch (binding.input_range_or_mask) {
			case HAT_MASK_UP:
				hat_direction = HAT_UP;
				break;
			case HAT_MASK_RIGHT:
				hat_direction = HAT_RIGHT;
				break;
			case HAT_MASK_DOWN:
				hat_direction = HAT_DOWN;
				break;
			case HAT_MASK_LEFT:
				hat_direction = HAT_LEFT;
				break;
			default:
				ERR_PRINT_ONCE("Joypad button mapping error.");
				continue;
		}

		r_events[hat_direction].type = binding.output_type;
		r_events[hat_direction].index = binding.output_index;
		if (binding.output_type == TYPE_AXIS) {
			r_events[hat_direction].value = binding.output_axis_range == NEGATIVE_HALF_AXIS ? -1.0f : 1.0f;
		}
	}
}

// --- Vibration ----------------------------------------------------------------------

void InputDefault::start_joy_vibration(int p_device, float p_weak_magnitude, float p_strong_magnitude, float p_duration) {
	MutexLock<Mutex> lock(_lock);
	if (p_weak_magnitude < 0.f || p_weak_magnitude > 1.f || p_strong_magnitude < 0.f || p_strong_magnitude > 1.f) {
		return;
	}
	Vibration vibration;
	vibration.weak_magnitude = p_weak_magnitude;
	vibration.strong_magnitude = p_strong_magnitude;
	vibration.duration = p_duration;
	vibration.timestamp = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
	joy_vibration[p_device] = vibration;
}

void InputDefault::stop_joy_vibration(int p_device) {
	MutexLock<Mutex> lock(_lock);
	Vibration vibration;
	vibration.timestamp = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
	joy_vibration[p_device] = vibration;
}

void InputDefault::vibrate_handheld(int p_duration_ms) {
	OS *os = OS::get_singleton();
	ERR_FAIL_NULL(os);
	os->vibrate_handheld(p_duration_ms);
}

Vector2 InputDefault::get_joy_vibration_strength(int p_device) {
	const Map<int, Vibration>::Element *E = joy_vibration.find(p_device);
	return E ? Vector2(E->get().weak_magnitude, E->get().strong_magnitude) : Vector2();
}

float InputDefault::get_joy_vibration_duration(int p_device) {
	const Map<int, Vibration>::Element *E = joy_vibration.find(p_device);
	return E ? E->get().duration : 0.0f;
}

uint64_t InputDefault::get_joy_vibration_timestamp(int p_device) {
	const Map<int, Vibration>::Element *E = joy_vibration.find(p_device);
	return E ? E->get().timestamp : 0;
}
