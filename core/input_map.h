#ifndef INPUT_MAP_H
#define INPUT_MAP_H

#include "core/list.h"
#include "core/map.h"
#include "core/object.h"
#include "core/os/input_event.h"

// The named input actions: each holds a dead zone and the events that
// trigger it. An incoming event is the action when one of the stored events
// matches it (its class's action_match). Filled once at start-up, from the
// project's "input/" settings or from the built-in user-interface set.
class InputMap : public Object {
	QNCLASS(InputMap, Object);

public:
	// A stored event of this device matches events of every device.
	static const int ALL_DEVICES = -1;

	struct Action {
		int id = 0; // Creation stamp, increasing over the whole process.
		float deadzone = 0;
		List<Ref<InputEvent>> inputs;
	};

private:
	static InputMap *singleton;

	// Keyed by name identity, so every walk follows that order rather than
	// the alphabet or creation.
	mutable Map<StringName, Action> input_map;

	List<Ref<InputEvent>>::Element *_find_event(Action &p_action, const Ref<InputEvent> &p_event, bool p_exact_match, bool *p_pressed = nullptr, float *p_strength = nullptr, float *p_raw_strength = nullptr) const;

	Array _get_action_list(const StringName &p_action);
	Array _get_actions();

	// Releases, in the input singleton, every action of the map it reports
	// held.
	void _release_held_actions();

protected:
	static void _bind_methods();

public:
	static InputMap *get_singleton() { return singleton; }

	bool has_action(const StringName &p_action) const;
	List<StringName> get_actions() const;
	// A negative dead zone is refused: a resting axis would read as pressed.
	void add_action(const StringName &p_action, float p_deadzone = 0.5);
	void erase_action(const StringName &p_action);

	float action_get_deadzone(const StringName &p_action);
	void action_set_deadzone(const StringName &p_action, float p_deadzone);
	// Appends the event unless a stored one matches it exactly.
	void action_add_event(const StringName &p_action, const Ref<InputEvent> &p_event);
	bool action_has_event(const StringName &p_action, const Ref<InputEvent> &p_event);
	// Removes the first stored event that matches exactly, and releases the
	// action in the input singleton when it is held there.
	void action_erase_event(const StringName &p_action, const Ref<InputEvent> &p_event);
	void action_erase_events(const StringName &p_action);

	// The action's events, or null (silently) for a missing action.
	const List<Ref<InputEvent>> *get_action_list(const StringName &p_action);
	bool event_is_action(const Ref<InputEvent> &p_event, const StringName &p_action, bool p_exact_match = false) const;
	// Whether the event is the action; on a match the outputs that are not
	// null receive its pressed state and strengths.
	bool event_get_action_status(const Ref<InputEvent> &p_event, const StringName &p_action, bool p_exact_match = false, bool *p_pressed = nullptr, float *p_strength = nullptr, float *p_raw_strength = nullptr) const;

	const Map<StringName, Action> &get_action_map() const;
	// Replaces every action by those of the project's "input/" settings;
	// actions held in the input singleton are released first, since their
	// release event may match nothing afterwards.
	void load_from_globals();
	// The names of the project's "input/" settings in the store's order
	// (none without a store); the action is the text after "input/".
	static List<String> get_action_settings();
	// Adds the built-in user-interface actions (keys only).
	void load_default();

	// The error text for a missing action, with the closest name when one
	// is close enough.
	String suggest_actions(const StringName &p_action) const;

	InputMap();
	~InputMap();
};

#endif // INPUT_MAP_H
