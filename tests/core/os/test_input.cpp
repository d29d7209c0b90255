#include "core/os/input.h"

#include "core/project_settings.h"
#include "tests/core/os/input_test_utils.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

// What Input itself does: the singleton, the mouse mode hand-over, axes and
// vectors, the mouse-warp computation and the script interface.

namespace {

// Keeps the mouse mode it is given, as a platform layer does.
class ModeOS : public TestOS {
public:
	MouseMode mode = MOUSE_MODE_VISIBLE;
	int sets = 0;
	virtual void set_mouse_mode(MouseMode p_mode) override {
		mode = p_mode;
		sets++;
	}
	virtual MouseMode get_mouse_mode() const override { return mode; }
};

class InputTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		setup_input_classes();
		ClassDB::register_virtual_class<Input>();
	}

	InputMap *map = nullptr;
	TestInput *input = nullptr;

	void SetUp() override {
		map = memnew(InputMap);
		input = memnew(TestInput);
	}
	void TearDown() override {
		if (input) {
			memdelete(input);
		}
		memdelete(map);
	}
};

TEST_F(InputTest, SingletonFollowsTheImplementation) {
	EXPECT_EQ(Input::get_singleton(), input);
	TestInput *second = memnew(TestInput);
	EXPECT_EQ(Input::get_singleton(), second);
	memdelete(second);
	EXPECT_EQ(Input::get_singleton(), nullptr);
	memdelete(input);
	input = nullptr;
	EXPECT_EQ(Input::get_singleton(), nullptr);
}

TEST_F(InputTest, MouseModeLivesInTheOSLayer) {
	ModeOS os;
	input->set_mouse_mode(Input::MOUSE_MODE_CAPTURED);
	EXPECT_EQ(os.mode, OS::MOUSE_MODE_CAPTURED);
	EXPECT_EQ(input->get_mouse_mode(), Input::MOUSE_MODE_CAPTURED);

	ErrorCapture errors;
	input->set_mouse_mode(Input::MouseMode(4));
	input->set_mouse_mode(Input::MouseMode(-1));
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Index (int)p_mode = 4 is out of bounds (4 = 4).");
	EXPECT_EQ(errors.records[1].error, "Index (int)p_mode = -1 is out of bounds (4 = 4).");
	EXPECT_EQ(os.sets, 1);
	EXPECT_EQ(input->get_mouse_mode(), Input::MOUSE_MODE_CAPTURED);

	// The property reaches the same calls.
	input->set("mouse_mode", 3);
	EXPECT_EQ(os.mode, OS::MOUSE_MODE_CONFINED);
	EXPECT_EQ(input->get("mouse_mode"), Variant(3));
}

TEST_F(InputTest, AxisAndVector) {
	input->action_press("right", 1.0f);
	input->action_press("left", 0.25f);
	EXPECT_FLOAT_EQ(input->get_axis("left", "right"), 0.75f);

	for (const char *a : { "nx", "px", "ny", "py" }) {
		map->add_action(a, 0.5f);
	}
	EXPECT_EQ(input->get_vector("nx", "px", "ny", "py"), Vector2());
	EXPECT_EQ(input->get_vector("nx", "px", "ny", "py", 0.0f), Vector2());
	input->action_press("px", 1.0f);
	EXPECT_EQ(input->get_vector("nx", "px", "ny", "py"), Vector2(1, 0));
	input->action_press("px", 0.75f);
	EXPECT_EQ(input->get_vector("nx", "px", "ny", "py"), Vector2(0.5f, 0));
	// Dead zone from the actions: the mean of 0.5, 0.5, 0.5 and 0.1.
	map->action_set_deadzone("py", 0.1f);
	input->action_press("px", 0.4f);
	const Vector2 v = input->get_vector("nx", "px", "ny", "py");
	EXPECT_FLOAT_EQ(v.x, (0.4f - 0.4f) / 0.6f);
	input->action_press("px", 0.7f);
	EXPECT_FLOAT_EQ(input->get_vector("nx", "px", "ny", "py").x, 0.5f);
	// Beyond length 1 the vector is normalised; a dead zone of 1 never
	// divides by zero.
	input->action_press("px", 1.0f);
	input->action_press("py", 1.0f);
	const Vector2 diagonal = input->get_vector("nx", "px", "ny", "py", 1.0f);
	EXPECT_FLOAT_EQ(diagonal.x, 1.0f / Math::sqrt(2.0f));
	EXPECT_FLOAT_EQ(diagonal.y, 1.0f / Math::sqrt(2.0f));
	input->action_release("py");
	EXPECT_EQ(input->get_vector("nx", "px", "ny", "py", 1.0f), Vector2());

	// A script call passes -1: the actions' dead zones.
	input->action_press("px", 0.4f);
	EXPECT_EQ(input->call("get_vector", "nx", "px", "ny", "py"), Variant(Vector2()));
}

TEST_F(InputTest, MouseWarpFoldsIntoTheArea) {
	Ref<InputEventMouseMotion> motion;
	motion.instance();
	const Rect2 area(10, 10, 100, 50);

	// Inside the area: no warp, small movements unchanged.
	motion->set_global_position(Vector2(50, 30));
	motion->set_relative(Vector2(3, -4));
	EXPECT_EQ(input->warp_mouse_motion(motion, area), Vector2i(3, -4));
	EXPECT_FALSE(input->warped);

	// Out past the right and the bottom: warped back by one size each.
	motion->set_global_position(Vector2(115, 65));
	EXPECT_EQ(input->warp_mouse_motion(motion, area), Vector2i(3, -4));
	EXPECT_TRUE(input->warped);
	EXPECT_EQ(input->warped_to, Vector2(15, 15));

	// A jump of more than half the area is taken as a former warp.
	motion->set_global_position(Vector2(50, 30));
	motion->set_relative(Vector2(-97, 48));
	EXPECT_EQ(input->warp_mouse_motion(motion, area), Vector2i(3, -2));

	// An empty area never warps and never divides by zero.
	motion->set_global_position(Vector2(500, -500));
	motion->set_relative(Vector2(7, -8));
	EXPECT_EQ(input->warp_mouse_motion(motion, Rect2(10, 10, 0, 0)), Vector2i(7, -8));
	EXPECT_FALSE(input->warped);
	// An empty axis is left alone while the other one folds.
	EXPECT_EQ(input->warp_mouse_motion(motion, Rect2(0, 0, 0, 100)), Vector2i(7, -8));
	EXPECT_TRUE(input->warped);
	EXPECT_EQ(input->warped_to, Vector2(500, 0));
	// Coordinates far outside the integer range saturate instead of
	// overflowing.
	motion->set_global_position(Vector2(1e30f, -1e30f));
	motion->set_relative(Vector2(Math_NAN, 1e30f));
	input->warp_mouse_motion(motion, area);
}

TEST_F(InputTest, ArgumentOptionsOnlyForActionArguments) {
	struct Case {
		const char *method;
		int index;
		bool offers;
	};
	const Case cases[] = {
		{ "get_vector", 4, false }, { "get_axis", 2, false }, { "action_press", 1, false }, { "is_key_pressed", 0, false },
		{ "get_vector", 3, true }, { "get_axis", -1, true }, { "is_action_pressed", 0, true }, { "get_action_raw_strength", 0, true }
	};
	// Without a settings store there is nothing to offer.
	for (const Case &c : cases) {
		List<String> options;
		input->get_argument_options(c.method, c.index, &options);
		EXPECT_TRUE(options.empty()) << c.method;
	}

	// The project's actions, quoted, in the store's order, appended.
	ProjectSettings *settings = memnew(ProjectSettings);
	settings->set_setting("input/jump", Dictionary());
	settings->set_setting("input_devices/x", 1);
	std::vector<std::string> actions = { "kept" };
	for (const List<String>::Element *E = settings->get_input_presets().front(); E; E = E->next()) {
		actions.push_back("\"" + u8(E->get()).substr(6) + "\"");
	}
	actions.push_back("\"jump\"");
	for (const Case &c : cases) {
		List<String> options;
		options.push_back("kept");
		input->get_argument_options(c.method, c.index, &options);
		std::vector<std::string> got;
		for (const List<String>::Element *E = options.front(); E; E = E->next()) {
			got.push_back(u8(E->get()));
		}
		EXPECT_EQ(got, c.offers ? actions : std::vector<std::string>{ "kept" }) << c.method << " " << c.index;
	}
	memdelete(settings);
}

TEST_F(InputTest, ScriptInterface) {
	EXPECT_TRUE(ClassDB::class_exists("Input"));
	EXPECT_FALSE(ClassDB::can_instance("Input"));

	struct Default {
		const char *method;
		int argument;
		Variant value;
	};
	const Default defaults[] = {
		{ "is_action_pressed", 1, false },
		{ "get_vector", 4, -1.0 },
		{ "add_joy_mapping", 1, false },
		{ "start_joy_vibration", 3, 0 },
		{ "vibrate_handheld", 0, 500 },
		{ "action_press", 1, 1.0 },
		{ "set_default_cursor_shape", 0, 0 },
		{ "set_custom_mouse_cursor", 1, 0 },
		{ "set_custom_mouse_cursor", 2, Vector2() },
	};
	for (const Default &d : defaults) {
		const MethodBind *m = ClassDB::get_method("Input", d.method);
		ASSERT_NE(m, nullptr) << d.method;
		EXPECT_EQ(m->get_default_argument(d.argument), d.value) << d.method;
		EXPECT_EQ(m->get_default_argument(d.argument).get_type(), d.value.get_type()) << d.method;
	}
	for (const char *unbound : { "get_mouse_position", "warp_mouse_motion", "get_joy_vibration_timestamp", "is_using_input_buffering", "is_emulating_touch_from_mouse", "get_default_cursor_shape" }) {
		EXPECT_EQ(ClassDB::get_method("Input", unbound), nullptr) << unbound;
	}

	bool valid = false;
	EXPECT_EQ(ClassDB::get_integer_constant("Input", "MOUSE_MODE_CAPTURED", &valid), 2);
	EXPECT_TRUE(valid);
	EXPECT_EQ(ClassDB::get_integer_constant("Input", "CURSOR_HELP", &valid), 16);
	ClassDB::get_integer_constant("Input", "CURSOR_MAX", &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(ClassDB::has_signal("Input", "joy_connection_changed"));

	// Calls by name reach the implementation.
	input->call("action_press", "boost");
	EXPECT_EQ(input->get_action_strength("boost"), 1.0f);
	input->call("parse_input_event", var(make_key(KEY_A, true)));
	ASSERT_EQ(input->events.size(), 1u);
	EXPECT_EQ(u8(input->events[0]->as_text()), "A");
}

} // namespace
