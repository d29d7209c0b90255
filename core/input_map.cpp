#include "core/input_map.h"

#include "core/class_db.h"
#include "core/os/input.h"
#include "core/project_settings.h"

InputMap *InputMap::singleton = nullptr;

// Never reset, so ids keep growing across load_from_globals.
static int next_action_id = 1;

void InputMap::_bind_methods() {
	ClassDB::bind_method(D_METHOD("has_action", "action"), &InputMap::has_action);
	ClassDB::bind_method(D_METHOD("get_actions"), &InputMap::_get_actions);
	ClassDB::bind_method(D_METHOD("add_action", "action", "deadzone"), &InputMap::add_action, DEFVAL(0.5f));
	ClassDB::bind_method(D_METHOD("erase_action", "action"), &InputMap::erase_action);

	ClassDB::bind_method(D_METHOD("action_set_deadzone", "action", "deadzone"), &InputMap::action_set_deadzone);
	ClassDB::bind_method(D_METHOD("action_get_deadzone", "action"), &InputMap::action_get_deadzone);
	ClassDB::bind_method(D_METHOD("action_add_event", "action", "event"), &InputMap::action_add_event);
	ClassDB::bind_method(D_METHOD("action_has_event", "action", "event"), &InputMap::action_has_event);
	ClassDB::bind_method(D_METHOD("action_erase_event", "action", "event"), &InputMap::action_erase_event);
	ClassDB::bind_method(D_METHOD("action_erase_events", "action"), &InputMap::action_erase_events);
	ClassDB::bind_method(D_METHOD("get_action_list", "action"), &InputMap::_get_action_list);
	ClassDB::bind_method(D_METHOD("event_is_action", "event", "action", "exact_match"), &InputMap::event_is_action, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("load_from_globals"), &InputMap::load_from_globals);
}

String InputMap::suggest_actions(const StringName &p_action) const {
	StringName best_match;
	float closest_similarity = 0.0f;
	const String action = p_action;

	// Strictly greater: on a tie the earlier name in map order stays, and a
	// score of 0 never suggests anything.
	for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
		const float similarity = String(E->key()).similarity(action);
		if (similarity > closest_similarity) {
			closest_similarity = similarity;
			best_match = E->key();
		}
	}

	String error_message = vformat("The InputMap action \"%s\" doesn't exist.", action);
	if (closest_similarity >= 0.4f) {
		error_message += vformat(" Did you mean \"%s\"?", String(best_match));
	}
	return error_message;
}

void InputMap::add_action(const StringName &p_action, float p_deadzone) {
	ERR_FAIL_COND_MSG(input_map.has(p_action), "InputMap already has action \"" + String(p_action) + "\".");
	ERR_FAIL_COND_MSG(p_deadzone < 0.0f, "The dead zone of an action must not be negative.");
	Action &action = input_map[p_action];
	action.id = next_action_id++;
	action.deadzone = p_deadzone;
}

void InputMap::erase_action(const StringName &p_action) {
	ERR_FAIL_COND_MSG(!input_map.has(p_action), suggest_actions(p_action));
	input_map.erase(p_action);
}

Array InputMap::_get_actions() {
	Array ret;
	for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
		ret.push_back(String(E->key()));
	}
	return ret;
}

List<StringName> InputMap::get_actions() const {
	List<StringName> actions;
	for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
		actions.push_back(E->key());
	}
	return actions;
}

List<Ref<InputEvent>>::Element *InputMap::_find_event(Action &p_action, const Ref<InputEvent> &p_event, bool p_exact_match, bool *p_pressed, float *p_strength, float *p_raw_strength) const {
	ERR_FAIL_COND_V(!p_event.is_valid(), nullptr);

	const int device = p_event->get_device();
	for (List<Ref<InputEvent>>::Element *E = p_action.inputs.front(); E; E = E->next()) {
		const Ref<InputEvent> &stored = E->get();
		// One-sided: a stored event of every device meets any incoming one,
		// an incoming event of device -1 meets only stored ones of -1.
		const int stored_device = stored->get_device();
		if (stored_device != ALL_DEVICES && stored_device != device) {
			continue;
		}
		if (stored->action_match(p_event, p_exact_match, p_pressed, p_strength, p_raw_strength, p_action.deadzone)) {
			return E;
		}
	}
	return nullptr;
}

bool InputMap::has_action(const StringName &p_action) const {
	return input_map.has(p_action);
}

float InputMap::action_get_deadzone(const StringName &p_action) {
	ERR_FAIL_COND_V_MSG(!input_map.has(p_action), 0.0f, suggest_actions(p_action));
	return input_map[p_action].deadzone;
}

void InputMap::action_set_deadzone(const StringName &p_action, float p_deadzone) {
	ERR_FAIL_COND_MSG(!input_map.has(p_action), suggest_actions(p_action));
	ERR_FAIL_COND_MSG(p_deadzone < 0.0f, "The dead zone of an action must not be negative.");
	input_map[p_action].deadzone = p_deadzone;
}

void InputMap::action_add_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND_MSG(p_event.is_null(), "It's not a reference to a valid InputEvent object.");
	ERR_FAIL_COND_MSG(!input_map.has(p_action), suggest_actions(p_action));
	Action &action = input_map[p_action];
	if (_find_event(action, p_event, true)) {
		return; // An exact twin is stored already.
	}
	action.inputs.push_back(p_event);
}

bool InputMap::action_has_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND_V_MSG(!input_map.has(p_action), false, suggest_actions(p_action));
	return _find_event(input_map[p_action], p_event, true) != nullptr;
}

void InputMap::action_erase_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND_MSG(!input_map.has(p_action), suggest_actions(p_action));

	Action &action = input_map[p_action];
	List<Ref<InputEvent>>::Element *E = _find_event(action, p_event, true);
	if (!E) {
		return;
	}
	action.inputs.erase(E);
	// The removed event may be what holds the action down; its release would
	// no longer match. Without an input singleton nothing is held.
	Input *input = Input::get_singleton();
	if (input && input->is_action_pressed(p_action)) {
		input->action_release(p_action);
	}
}

void InputMap::action_erase_events(const StringName &p_action) {
	ERR_FAIL_COND_MSG(!input_map.has(p_action), suggest_actions(p_action));
	input_map[p_action].inputs.clear();
}

Array InputMap::_get_action_list(const StringName &p_action) {
	Array ret;
	const List<Ref<InputEvent>> *al = get_action_list(p_action);
	if (al) {
		for (const List<Ref<InputEvent>>::Element *E = al->front(); E; E = E->next()) {
			ret.push_back(Variant(RefPtr(E->get())));
		}
	}
	return ret;
}

const List<Ref<InputEvent>> *InputMap::get_action_list(const StringName &p_action) {
	const Map<StringName, Action>::Element *E = input_map.find(p_action);
	if (!E) {
		return nullptr;
	}
	return &E->get().inputs;
}

bool InputMap::event_is_action(const Ref<InputEvent> &p_event, const StringName &p_action, bool p_exact_match) const {
	return event_get_action_status(p_event, p_action, p_exact_match);
}

bool InputMap::event_get_action_status(const Ref<InputEvent> &p_event, const StringName &p_action, bool p_exact_match, bool *p_pressed, float *p_strength, float *p_raw_strength) const {
	Map<StringName, Action>::Element *E = input_map.find(p_action);
	ERR_FAIL_COND_V_MSG(!E, false, suggest_actions(p_action));

	// An action event names its action: the stored events, the dead zone and
	// the device take no part. Its raw strength is left for the caller.
	const InputEventAction *action_event = input_event_cast<InputEventAction>(p_event.ptr());
	if (action_event) {
		const bool pressed = action_event->is_pressed();
		if (p_pressed) {
			*p_pressed = pressed;
		}
		if (p_strength) {
			*p_strength = pressed ? action_event->get_strength() : 0.0f;
		}
		return action_event->get_action() == p_action;
	}

	bool pressed = false;
	float strength = 0.0f;
	float raw_strength = 0.0f;
	if (!_find_event(E->get(), p_event, p_exact_match, &pressed, &strength, &raw_strength)) {
		return false;
	}
	if (p_pressed) {
		*p_pressed = pressed;
	}
	if (p_strength) {
		*p_strength = strength;
	}
	if (p_raw_strength) {
		*p_raw_strength = raw_strength;
	}
	return true;
}

const Map<StringName, InputMap::Action> &InputMap::get_action_map() const {
	return input_map;
}

void InputMap::_release_held_actions() {
	Input *input = Input::get_singleton();
	if (!input) {
		return;
	}
	for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
		if (input->is_action_pressed(E->key())) {
			input->action_release(E->key());
		}
	}
}

void InputMap::load_from_globals() {
	_release_held_actions();
	input_map.clear();

	// Malformed settings give what they can, without a message.
	const List<String> settings = get_action_settings();
	for (const List<String>::Element *E = settings.front(); E; E = E->next()) {
		const String name = E->get().substr(6, E->get().length());
		const Dictionary action = ProjectSettings::get_singleton()->get_setting(E->get());
		const float deadzone = action.has("deadzone") ? float(action.get_valid("deadzone")) : 0.5f;
		const Array events = action.get_valid("events");

		add_action(name, deadzone);
		for (int i = 0; i < events.size(); i++) {
			const Ref<InputEvent> event = RefPtr(events[i]);
			if (event.is_null()) {
				continue;
			}
			action_add_event(name, event);
		}
	}
}

List<String> InputMap::get_action_settings() {
	List<String> names;
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		return names;
	}
	List<PropertyInfo> properties;
	settings->get_property_list(&properties);
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		// Exactly this prefix: "input_devices/..." holds no actions.
		if (E->get().name.begins_with("input/")) {
			names.push_back(E->get().name);
		}
	}
	return names;
}

void InputMap::load_default() {
	struct DefaultKey {
		const char *action;
		uint32_t scancode;
		bool shift;
	};
	// Keys only: the project's own defaults add joypad buttons.
	static const DefaultKey keys[] = {
		{ "ui_accept", KEY_ENTER, false },
		{ "ui_accept", KEY_KP_ENTER, false },
		{ "ui_accept", KEY_SPACE, false },
		{ "ui_select", KEY_SPACE, false },
		{ "ui_cancel", KEY_ESCAPE, false },
		{ "ui_focus_next", KEY_TAB, false },
		{ "ui_focus_prev", KEY_TAB, true },
		{ "ui_left", KEY_LEFT, false },
		{ "ui_right", KEY_RIGHT, false },
		{ "ui_up", KEY_UP, false },
		{ "ui_down", KEY_DOWN, false },
		{ "ui_page_up", KEY_PAGEUP, false },
		{ "ui_page_down", KEY_PAGEDOWN, false },
		{ "ui_home", KEY_HOME, false },
		{ "ui_end", KEY_END, false },
	};

	const char *previous = nullptr;
	for (const DefaultKey &k : keys) {
		const StringName action = StaticCString::create(k.action);
		if (k.action != previous) {
			add_action(action);
			previous = k.action;
		}
		Ref<InputEventKey> key;
		key.instance();
		key->set_scancode(k.scancode);
		key->set_shift(k.shift);
		action_add_event(action, key);
	}
}

InputMap::InputMap() {
	ERR_FAIL_COND_MSG(singleton, "Singleton in InputMap already exist.");
	singleton = this;
}

InputMap::~InputMap() {
	// Cleared so that the pointer never outlives the map; a second map that
	// was refused as singleton leaves the first in place.
	if (singleton == this) {
		singleton = nullptr;
	}
}
