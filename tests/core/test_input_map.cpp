#include "core/input_map.h"
#include "core/project_settings.h"

#include "tests/core/os/input_test_utils.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

// The action map and the action queries of events.

namespace {

class InputMapTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { setup_input_classes(); }

	InputMap *map = nullptr;

	void SetUp() override { map = memnew(InputMap); }
	void TearDown() override { memdelete(map); }

	std::vector<std::string> events_of(const char *p_action) {
		std::vector<std::string> out;
		const List<Ref<InputEvent>> *list = map->get_action_list(p_action);
		if (list) {
			for (const List<Ref<InputEvent>>::Element *E = list->front(); E; E = E->next()) {
				out.push_back(u8(E->get()->as_text()));
			}
		}
		return out;
	}
};

struct Status {
	bool matched = false;
	bool pressed = false;
	float strength = -1.0f;
	float raw_strength = -1.0f;
};

Status status(InputMap *p_map, const Ref<InputEvent> &p_event, const char *p_action, bool p_exact = false) {
	Status s;
	s.matched = p_map->event_get_action_status(p_event, p_action, p_exact, &s.pressed, &s.strength, &s.raw_strength);
	return s;
}

TEST_F(InputMapTest, SingletonIsTheFirstMapAndNeverDangles) {
	EXPECT_EQ(InputMap::get_singleton(), map);
	ErrorCapture errors;
	InputMap *second = memnew(InputMap);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"singleton\" is true.");
	EXPECT_EQ(errors.last().message, "Singleton in InputMap already exist.");
	EXPECT_EQ(InputMap::get_singleton(), map);
	memdelete(second);
	EXPECT_EQ(InputMap::get_singleton(), map);
	memdelete(map);
	EXPECT_EQ(InputMap::get_singleton(), nullptr);
	map = memnew(InputMap);
	EXPECT_EQ(InputMap::get_singleton(), map);
}

TEST_F(InputMapTest, EveryEventKindAgainstItsAction) {
	map->add_action("jump", 0.5f);
	map->action_add_event("jump", make_key(KEY_SPACE));
	map->action_add_event("jump", make_mouse_button(BUTTON_LEFT));
	map->action_add_event("jump", make_joy_button(JOY_XBOX_A));
	map->add_action("right", 0.25f);
	map->action_add_event("right", make_joy_motion(JOY_ANALOG_LX, 1.0f));
	map->add_action("left", 0.25f);
	map->action_add_event("left", make_joy_motion(JOY_ANALOG_LX, -1.0f));

	struct Case {
		Ref<InputEvent> event;
		const char *action;
		bool matched;
		bool pressed;
		float strength;
		float raw_strength;
	};
	const Case cases[] = {
		{ make_key(KEY_SPACE, true), "jump", true, true, 1.0f, 1.0f },
		{ make_key(KEY_SPACE, false), "jump", true, false, 0.0f, 0.0f },
		{ make_key(KEY_SPACE, true, KEY_MASK_SHIFT), "jump", true, true, 1.0f, 1.0f },
		{ make_key(KEY_ENTER, true), "jump", false, false, -1.0f, -1.0f },
		{ make_mouse_button(BUTTON_LEFT, true), "jump", true, true, 1.0f, 1.0f },
		{ make_mouse_button(BUTTON_RIGHT, true), "jump", false, false, -1.0f, -1.0f },
		{ make_joy_button(JOY_XBOX_A, true), "jump", true, true, 1.0f, 1.0f },
		{ make_joy_button(JOY_XBOX_B, true), "jump", false, false, -1.0f, -1.0f },
		// The dead zone rescales the strength; the raw strength keeps the value.
		{ make_joy_motion(JOY_ANALOG_LX, 0.625f), "right", true, true, 0.5f, 0.625f },
		{ make_joy_motion(JOY_ANALOG_LX, 0.2f), "right", true, false, 0.0f, 0.2f },
		{ make_joy_motion(JOY_ANALOG_LX, 0.625f), "left", true, false, 0.0f, 0.0f },
		{ make_joy_motion(JOY_ANALOG_LX, -1.0f), "left", true, true, 1.0f, 1.0f },
		{ make_joy_motion(JOY_ANALOG_LY, 1.0f), "right", false, false, -1.0f, -1.0f },
		// An action event answers for itself, whatever the action holds; its
		// raw strength is not written.
		{ make_action("jump", true, 0.7f), "jump", true, true, 0.7f, -1.0f },
		{ make_action("jump", false, 0.7f), "jump", true, false, 0.0f, -1.0f },
		{ make_action("jump", true, 0.7f), "right", false, true, 0.7f, -1.0f },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		const Case &c = cases[i];
		const Status s = status(map, c.event, c.action);
		EXPECT_EQ(s.matched, c.matched) << "case " << i;
		EXPECT_EQ(s.pressed, c.pressed) << "case " << i;
		EXPECT_FLOAT_EQ(s.strength, c.strength) << "case " << i;
		EXPECT_FLOAT_EQ(s.raw_strength, c.raw_strength) << "case " << i;
		EXPECT_EQ(map->event_is_action(c.event, c.action), c.matched) << "case " << i;
	}

	// Touch, drag, motion, gestures and MIDI are never actions.
	Ref<InputEventScreenTouch> touch;
	touch.instance();
	touch->set_pressed(true);
	Ref<InputEventMouseMotion> motion;
	motion.instance();
	Ref<InputEventMIDI> midi;
	midi.instance();
	for (const Ref<InputEvent> &e : { Ref<InputEvent>(touch), Ref<InputEvent>(motion), Ref<InputEvent>(midi) }) {
		EXPECT_FALSE(map->event_is_action(e, "jump"));
	}
}

TEST_F(InputMapTest, ExactMatchingThroughTheMap) {
	map->add_action("save");
	map->action_add_event("save", make_key(KEY_S, false, KEY_MASK_CTRL));
	EXPECT_TRUE(map->event_is_action(make_key(KEY_S, true, KEY_MASK_CTRL | KEY_MASK_SHIFT), "save"));
	EXPECT_FALSE(map->event_is_action(make_key(KEY_S, true, KEY_MASK_CTRL | KEY_MASK_SHIFT), "save", true));
	EXPECT_TRUE(map->event_is_action(make_key(KEY_S, true, KEY_MASK_CTRL), "save", true));
}

TEST_F(InputMapTest, DevicesAreMatchedOneSided) {
	map->add_action("any");
	Ref<InputEventJoypadButton> all = make_joy_button(0);
	all->set_device(InputMap::ALL_DEVICES);
	map->action_add_event("any", all);
	map->add_action("first");
	map->action_add_event("first", make_joy_button(0));

	Ref<InputEventJoypadButton> pad3 = make_joy_button(0, true);
	pad3->set_device(3);
	Ref<InputEventJoypadButton> pad_all = make_joy_button(0, true);
	pad_all->set_device(-1);
	EXPECT_TRUE(map->event_is_action(pad3, "any"));
	EXPECT_FALSE(map->event_is_action(pad3, "first"));
	EXPECT_TRUE(map->event_is_action(pad_all, "any"));
	EXPECT_FALSE(map->event_is_action(pad_all, "first"));
	EXPECT_TRUE(map->event_is_action(make_joy_button(0, true), "first"));
}

TEST_F(InputMapTest, AddingActionsAndEvents) {
	map->add_action("a", 0.2f);
	const int first_id = map->get_action_map().find("a")->get().id;
	ErrorCapture errors;
	map->add_action("a", 0.9f);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"input_map.has(p_action)\" is true.");
	EXPECT_EQ(errors.last().message, "InputMap already has action \"a\".");
	EXPECT_FLOAT_EQ(map->action_get_deadzone("a"), 0.2f);
	EXPECT_EQ(map->get_action_map().find("a")->get().id, first_id);

	map->add_action("b");
	EXPECT_EQ(map->get_action_map().find("b")->get().id, first_id + 1);
	EXPECT_FLOAT_EQ(map->action_get_deadzone("b"), 0.5f);

	// An exact twin is not stored twice, silently.
	errors.clear();
	map->action_add_event("a", make_key(KEY_X));
	map->action_add_event("a", make_key(KEY_X, true));
	map->action_add_event("a", make_key(KEY_X, false, KEY_MASK_ALT));
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(events_of("a").size(), 2u);
	EXPECT_TRUE(map->action_has_event("a", make_key(KEY_X)));
	EXPECT_FALSE(map->action_has_event("a", make_key(KEY_Y)));

	map->action_add_event("a", Ref<InputEvent>());
	map->action_add_event("missing", Ref<InputEvent>());
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].message, "It's not a reference to a valid InputEvent object.");
	EXPECT_EQ(errors.records[1].message, "It's not a reference to a valid InputEvent object.");

	EXPECT_EQ(map->get_action_list("missing"), nullptr);
	EXPECT_EQ(map->call("get_action_list", "missing"), Variant(Array()));
	EXPECT_FALSE(map->has_action("missing"));
	EXPECT_EQ(errors.count(), 2u);
}

TEST_F(InputMapTest, NegativeDeadZonesAreRefused) {
	ErrorCapture errors;
	map->add_action("stick", -0.5f);
	EXPECT_FALSE(map->has_action("stick"));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_deadzone < 0.0f\" is true.");
	EXPECT_EQ(errors.last().message, "The dead zone of an action must not be negative.");

	map->add_action("stick", 0.0f);
	map->action_set_deadzone("stick", -0.1f);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(map->action_get_deadzone("stick"), 0.0f);

	// With a dead zone of 0 a resting axis on the action's side is pressed
	// with no strength; a negative one would also have pressed the other
	// side's rest.
	map->action_add_event("stick", make_joy_motion(0, 1.0f));
	const Status s = status(map, make_joy_motion(0, -0.3f), "stick");
	EXPECT_TRUE(s.matched);
	EXPECT_FALSE(s.pressed);
}

TEST_F(InputMapTest, MissingActionsAreReportedWithASuggestion) {
	map->add_action("ui_accept");
	map->add_action("ui_cancel");
	struct Case {
		const char *asked;
		const char *message;
	};
	const Case cases[] = {
		{ "ui_acept", "The InputMap action \"ui_acept\" doesn't exist. Did you mean \"ui_accept\"?" },
		{ "jump", "The InputMap action \"jump\" doesn't exist." },
		{ "x", "The InputMap action \"x\" doesn't exist." },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(map->suggest_actions(c.asked)), c.message);
	}

	ErrorCapture errors;
	EXPECT_FALSE(map->event_is_action(make_key(KEY_A, true), "ui_acept"));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!E\" is true. Returned: false");
	EXPECT_EQ(errors.last().message, cases[0].message);

	errors.clear();
	map->erase_action("jump");
	map->action_set_deadzone("jump", 0.1f);
	map->action_erase_event("jump", make_key(KEY_A));
	map->action_erase_events("jump");
	EXPECT_EQ(map->action_get_deadzone("jump"), 0.0f);
	EXPECT_FALSE(map->action_has_event("jump", make_key(KEY_A)));
	map->action_add_event("jump", make_key(KEY_A));
	ASSERT_EQ(errors.count(), 7u);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.message, cases[1].message);
	}
	EXPECT_EQ(errors.records[0].error, "Condition \"!input_map.has(p_action)\" is true.");

	// An empty map suggests nothing.
	map->erase_action("ui_accept");
	map->erase_action("ui_cancel");
	EXPECT_EQ(u8(map->suggest_actions("ui_acept")), "The InputMap action \"ui_acept\" doesn't exist.");
}

TEST_F(InputMapTest, WalksFollowNameIdentityOrder) {
	const char *names[] = { "zeta", "alpha", "mid", "beta" };
	for (const char *n : names) {
		map->add_action(n);
	}
	std::vector<StringName> expected;
	for (const char *n : names) {
		expected.push_back(StringName(n));
	}
	std::sort(expected.begin(), expected.end());
	List<StringName> actions = map->get_actions();
	Array bound = map->call("get_actions");
	ASSERT_EQ(actions.size(), 4);
	ASSERT_EQ(bound.size(), 4);
	int i = 0;
	for (const List<StringName>::Element *E = actions.front(); E; E = E->next(), i++) {
		EXPECT_EQ(E->get(), expected[i]);
		EXPECT_EQ(bound[i], Variant(String(expected[i])));
	}
}

TEST_F(InputMapTest, ErasingAnEventReleasesTheHeldAction) {
	TestInput *input = memnew(TestInput);
	map->add_action("fire");
	map->action_add_event("fire", make_key(KEY_F));
	map->action_add_event("fire", make_joy_button(7));
	map->add_action("other");
	map->action_add_event("other", make_key(KEY_O));

	input->parse_input_event(make_key(KEY_F, true));
	input->parse_input_event(make_key(KEY_O, true));
	EXPECT_TRUE(input->is_action_pressed("fire"));

	// Nothing matches: nothing happens.
	map->action_erase_event("fire", make_key(KEY_G));
	EXPECT_TRUE(input->is_action_pressed("fire"));
	EXPECT_TRUE(input->released.empty());

	map->action_erase_event("fire", make_joy_button(7));
	EXPECT_EQ(events_of("fire"), std::vector<std::string>{ "F" });
	EXPECT_FALSE(input->is_action_pressed("fire"));
	EXPECT_EQ(input->released, std::vector<std::string>{ "fire" });

	// Emptying the list or erasing the action releases nothing.
	map->action_erase_events("other");
	map->erase_action("other");
	EXPECT_TRUE(input->is_action_pressed("other"));
	EXPECT_EQ(input->released.size(), 1u);

	memdelete(input);
	// Without an input singleton erasing still works.
	EXPECT_EQ(Input::get_singleton(), nullptr);
	map->action_erase_event("fire", make_key(KEY_F));
	EXPECT_TRUE(events_of("fire").empty());
}

TEST_F(InputMapTest, LoadingReleasesHeldActionsAndKeepsCounting) {
	TestInput *input = memnew(TestInput);
	map->add_action("hold");
	map->action_add_event("hold", make_key(KEY_H));
	const int last_id = map->get_action_map().find("hold")->get().id;
	input->parse_input_event(make_key(KEY_H, true));
	ASSERT_TRUE(input->is_action_pressed("hold"));

	map->load_from_globals();
	EXPECT_FALSE(map->has_action("hold"));
	EXPECT_FALSE(input->is_action_pressed("hold"));
	EXPECT_EQ(input->released, std::vector<std::string>{ "hold" });

	map->add_action("after");
	EXPECT_GT(map->get_action_map().find("after")->get().id, last_id);
	memdelete(input);
}

TEST_F(InputMapTest, LoadFromTheProjectSettings) {
	ProjectSettings *settings = memnew(ProjectSettings);
	Dictionary custom;
	custom["deadzone"] = 0.2;
	Array events;
	events.push_back(var(make_key(KEY_J)));
	events.push_back(Variant());
	events.push_back(5);
	events.push_back(var(make_key(KEY_J))); // An exact duplicate.
	custom["events"] = events;
	settings->set_setting("input/custom", custom);
	Array only_events;
	only_events.push_back(var(make_key(KEY_K)));
	settings->set_setting("input/array_only", only_events);
	settings->set_setting("input/nested/name", Dictionary());
	settings->set_setting("input_devices/pointing/emulate_touch_from_mouse", false);

	map->add_action("stale");
	map->load_from_globals();
	EXPECT_FALSE(map->has_action("stale"));
	EXPECT_FALSE(map->has_action("pointing/emulate_touch_from_mouse"));
	EXPECT_EQ(map->get_actions().size(), 16);

	// The built-in ones with their joypad buttons, as the store holds them.
	EXPECT_EQ(events_of("ui_accept"), (std::vector<std::string>{ "Enter", "Kp Enter", "Space", "InputEventJoypadButton : button_index=0, pressed=false, pressure=0" }));
	EXPECT_FLOAT_EQ(map->action_get_deadzone("custom"), 0.2f);
	EXPECT_EQ(events_of("custom"), std::vector<std::string>{ "J" });
	// A value that is no dictionary gives an action with no events.
	EXPECT_FLOAT_EQ(map->action_get_deadzone("array_only"), 0.5f);
	EXPECT_TRUE(events_of("array_only").empty());
	EXPECT_FLOAT_EQ(map->action_get_deadzone("nested/name"), 0.5f);

	// Actions are made in the store's order: the ids say so.
	const int accept_id = map->get_action_map().find("ui_accept")->get().id;
	const int end_id = map->get_action_map().find("ui_end")->get().id;
	const int custom_id = map->get_action_map().find("custom")->get().id;
	EXPECT_EQ(end_id, accept_id + 12);
	EXPECT_EQ(custom_id, end_id + 1);
	memdelete(settings);
}

TEST_F(InputMapTest, DefaultActions) {
	map->load_default();
	const char *names[] = { "ui_accept", "ui_select", "ui_cancel", "ui_focus_next", "ui_focus_prev", "ui_left", "ui_right", "ui_up", "ui_down", "ui_page_up", "ui_page_down", "ui_home", "ui_end" };
	EXPECT_EQ(map->get_actions().size(), 13);
	int previous_id = 0;
	for (const char *n : names) {
		ASSERT_TRUE(map->has_action(n)) << n;
		EXPECT_FLOAT_EQ(map->action_get_deadzone(n), 0.5f);
		const int id = map->get_action_map().find(n)->get().id;
		EXPECT_GT(id, previous_id) << n;
		previous_id = id;
		for (const List<Ref<InputEvent>>::Element *E = map->get_action_list(n)->front(); E; E = E->next()) {
			EXPECT_TRUE(E->get()->is_class("InputEventKey")) << n;
			EXPECT_EQ(E->get()->get_device(), 0);
		}
	}
	EXPECT_EQ(events_of("ui_accept"), (std::vector<std::string>{ "Enter", "Kp Enter", "Space" }));
	EXPECT_EQ(events_of("ui_select"), std::vector<std::string>{ "Space" });
	EXPECT_EQ(events_of("ui_focus_prev"), std::vector<std::string>{ "Shift+Tab" });
	EXPECT_EQ(events_of("ui_focus_next"), std::vector<std::string>{ "Tab" });
	EXPECT_EQ(events_of("ui_end"), std::vector<std::string>{ "End" });

	// One Space press is both actions.
	EXPECT_TRUE(map->event_is_action(make_key(KEY_SPACE, true), "ui_accept"));
	EXPECT_TRUE(map->event_is_action(make_key(KEY_SPACE, true), "ui_select"));

	ErrorCapture errors;
	map->load_default();
	ASSERT_EQ(errors.count(), 13u);
	EXPECT_EQ(errors.records[0].message, "InputMap already has action \"ui_accept\".");
	EXPECT_EQ(events_of("ui_accept").size(), 3u);
}

TEST_F(InputMapTest, EventActionQueries) {
	map->add_action("jump");
	map->action_add_event("jump", make_key(KEY_SPACE));
	map->add_action("throttle", 0.5f);
	map->action_add_event("throttle", make_joy_motion(JOY_ANALOG_R2, 1.0f));

	Ref<InputEventKey> echo = make_key(KEY_SPACE, true);
	echo->set_echo(true);
	EXPECT_FALSE(echo->is_action_pressed("jump"));
	EXPECT_TRUE(echo->is_action_pressed("jump", true));
	EXPECT_FALSE(echo->is_action_released("jump"));
	EXPECT_TRUE(echo->is_action("jump"));

	Ref<InputEventKey> up = make_key(KEY_SPACE, false);
	EXPECT_FALSE(up->is_action_pressed("jump"));
	EXPECT_TRUE(up->is_action_released("jump"));
	EXPECT_EQ(up->get_action_strength("jump"), 0.0f);

	Ref<InputEventJoypadMotion> half = make_joy_motion(JOY_ANALOG_R2, 0.75f);
	EXPECT_FLOAT_EQ(half->get_action_strength("throttle"), 0.5f);
	EXPECT_FLOAT_EQ(half->get_action_raw_strength("throttle"), 0.75f);
	EXPECT_TRUE(half->is_action_pressed("throttle"));

	Ref<InputEventAction> action = make_action("throttle", true, 0.7f);
	EXPECT_FLOAT_EQ(action->get_action_strength("throttle"), 0.7f);
	EXPECT_EQ(action->get_action_raw_strength("throttle"), 0.0f);
	EXPECT_TRUE(action->is_action_pressed("throttle"));
	EXPECT_FALSE(action->is_action("jump"));

	// A script call compares without exact matching by default.
	Ref<InputEventKey> shifted = make_key(KEY_SPACE, true, KEY_MASK_SHIFT);
	EXPECT_EQ(shifted->call("is_action", "jump"), Variant(true));
	EXPECT_EQ(shifted->call("is_action", "jump", true), Variant(false));

	ErrorCapture errors;
	EXPECT_FALSE(up->is_action_pressed("jmp"));
	EXPECT_FALSE(up->is_action_released("jmp"));
	EXPECT_EQ(up->get_action_strength("jmp"), 0.0f);
	EXPECT_EQ(up->get_action_raw_strength("jmp"), 0.0f);
	EXPECT_FALSE(up->is_action("jmp"));
	EXPECT_EQ(errors.count(), 5u);
	errors.clear();
	EXPECT_FALSE(make_key(KEY_Q, true)->is_action_pressed("jump"));
	EXPECT_EQ(errors.count(), 0u);

	// An action event shortcut is any event the map binds to the action.
	EXPECT_TRUE(make_action("jump", false)->shortcut_match(make_key(KEY_SPACE, true)));
	EXPECT_TRUE(make_action("jump", false)->shortcut_match(make_action("jump", false)));
	EXPECT_FALSE(make_action("jump", false)->shortcut_match(make_key(KEY_X, true)));
}

TEST_F(InputMapTest, ScriptInterface) {
	map->call("add_action", "dash");
	EXPECT_EQ(map->call("action_get_deadzone", "dash"), Variant(0.5f));
	map->call("action_add_event", "dash", var(make_key(KEY_D)));
	EXPECT_EQ(map->call("has_action", "dash"), Variant(true));
	EXPECT_EQ(map->call("event_is_action", var(make_key(KEY_D, true, KEY_MASK_ALT)), "dash"), Variant(true));
	EXPECT_EQ(map->call("event_is_action", var(make_key(KEY_D, true, KEY_MASK_ALT)), "dash", true), Variant(false));
	Array list = map->call("get_action_list", "dash");
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(u8(Ref<InputEvent>(list[0])->as_text()), "D");
	EXPECT_EQ(ClassDB::get_method("InputMap", "load_default"), nullptr);
	EXPECT_EQ(ClassDB::get_method("InputMap", "suggest_actions"), nullptr);
}

} // namespace
