#include "main/default_controller_mappings.h"
#include "main/input_default.h"

#include "tests/main/input_default_fixture.h"

#include <cmath>
#include <cstdlib>

// The joypad half of the default input: the mapping text and database, the
// look-ups by GUID, the translation of raw reports, connections and the
// vibration requests.

namespace {

// Records the connection signal's arguments.
class JoySignalSink : public Object {
	QNCLASS(JoySignalSink, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("changed", "device", "connected"), &JoySignalSink::changed);
	}

public:
	std::vector<std::string> calls;
	void changed(int p_device, bool p_connected) {
		calls.push_back(std::to_string(p_device) + (p_connected ? " on" : " off"));
	}
};

// One event as text: "B6+" / "B6-" for buttons, "A6=0.6" for axes, each
// with "@device" when the device is not 0.
std::string describe(const Ref<InputEvent> &p_event) {
	std::string out;
	if (const InputEventJoypadButton *jb = input_event_cast<InputEventJoypadButton>(p_event.ptr())) {
		out = "B" + std::to_string(jb->get_button_index()) + (jb->is_pressed() ? "+" : "-");
	} else if (const InputEventJoypadMotion *jm = input_event_cast<InputEventJoypadMotion>(p_event.ptr())) {
		char value[32];
		snprintf(value, sizeof(value), "%g", double(jm->get_axis_value()));
		out = "A" + std::to_string(jm->get_axis()) + "=" + value;
	} else {
		out = u8(p_event->get_class());
	}
	if (p_event->get_device() != 0) {
		out += "@" + std::to_string(p_event->get_device());
	}
	return out;
}

std::string binding_text(const InputDefault::JoyBinding &p_b) {
	static const char *const kinds = "bah";
	std::string out = std::string(1, p_b.output_type == InputDefault::TYPE_BUTTON ? 'B' : 'A') + std::to_string(p_b.output_index);
	if (p_b.output_type == InputDefault::TYPE_AXIS && p_b.output_axis_range != 0) {
		out += p_b.output_axis_range > 0 ? "+" : "-";
	}
	out += "<" + std::string(1, kinds[p_b.input_type]) + std::to_string(p_b.input_index);
	if (p_b.input_type == InputDefault::TYPE_HAT) {
		out += "." + std::to_string(p_b.input_range_or_mask);
	} else if (p_b.input_type == InputDefault::TYPE_AXIS) {
		out += p_b.input_range_or_mask > 0 ? "+" : (p_b.input_range_or_mask < 0 ? "-" : "");
		out += p_b.input_invert ? "~" : "";
	}
	return out;
}

class JoypadTest : public InputDefaultTest {
protected:
	int builtin = 0;

	void SetUp() override {
		InputDefaultTest::SetUp();
		unbuffered();
		builtin = input->get_mapping_count();
	}
	std::vector<std::string> events() {
		std::vector<std::string> out;
		for (const Ref<InputEvent> &e : loop->events) {
			out.push_back(describe(e));
		}
		loop->events.clear();
		return out;
	}
	std::vector<std::string> last_bindings() {
		std::vector<std::string> out;
		const InputDefault::JoyDeviceMapping &m = input->get_mapping(input->get_mapping_count() - 1);
		for (int i = 0; i < m.bindings.size(); i++) {
			out.push_back(binding_text(m.bindings[i]));
		}
		return out;
	}
	// Connects device 0 with a mapping of its own.
	void connect_mapped(const char *p_bindings, int p_device = 0) {
		const String guid = "feedfacefeedfacefeedface0000000" + itos(p_device);
		input->add_joy_mapping(guid + ",Test Pad," + p_bindings);
		input->joy_connection_changed(p_device, true, "Raw Pad", guid);
		loop->events.clear();
	}
};

typedef std::vector<std::string> Texts;

} // namespace

TEST_F(JoypadTest, MappingLinesAndTheirErrors) {
	struct Case {
		const char *line;
		bool added;
		Texts bindings;
		ErrorLines errors;
	};
	const Case cases[] = {
		{ "onlyguid", false, {}, {} },
		{ "g,Only Name", true, {}, {} },
		{ "g,n,a:b0,,b:b1", true, { "B0<b0", "B1<b1" }, {} },
		{ "g,n, left x : a 1 ~ ,start:b11", true, { "A0<a1~", "B11<b11" }, {} },
		{ "g,n,dpleft:-a0,dpdown:h0.4,righty:a3~,-leftx:+a2,+rightx:a4", true, { "B14<a0-", "B13<h0.4", "A3<a3~", "A0-<a2+", "A2+<a4" }, {} },
		{ "g,n,platform:Linux,hint:SDL_X:=1,a:b0", true, { "B0<b0" }, {} },
		{ "g,n,nosuchoutput:b1,b:b2", true, { "B1<b2" }, {} },
		{ "g,n,a:1,b:b1", true, { "B1<b1" }, { { "Condition \"output.length() < 1 || input.length() < 2\" is true. Continuing.", "Invalid device mapping entry \"a:1\" in mapping:\ng,n,a:1,b:b1" } } },
		{ "g,n,:b1", true, {}, { { "Condition \"output.length() < 1 || input.length() < 2\" is true. Continuing.", "Invalid device mapping entry \":b1\" in mapping:\ng,n,:b1" } } },
		{ "g,n,+:a0", true, {}, { { "Condition \"output.length() < 2\" is true. Continuing.", "Invalid output entry \"+:a0\" in mapping:\ng,n,+:a0" } } },
		{ "g,n,a:12,x:b2", true, { "B2<b2" }, { { "Condition \"true\" is true. Continuing.", "Unrecognized input string \"12\" in mapping:\ng,n,a:12,x:b2" } } },
		{ "g,n,dpup:h0.10", true, {}, { { "Condition \"input.length() != 4 || input[2] != '.'\" is true. Continuing.", "Invalid had input \"h0.10\" in mapping:\ng,n,dpup:h0.10" } } },
		// A sign and a "~" can leave nothing of the input.
		{ "g,n,a:-~", true, {}, { { "Condition \"true\" is true. Continuing.", "Unrecognized input string \"\" in mapping:\ng,n,a:-~" } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		const int before = input->get_mapping_count();
		ErrorCapture errors;
		input->parse_mapping(c.line);
		EXPECT_EQ(lines(errors), c.errors);
		ASSERT_EQ(input->get_mapping_count(), before + (c.added ? 1 : 0));
		if (c.added) {
			EXPECT_EQ(last_bindings(), c.bindings);
		}
	}
	EXPECT_EQ(u8(input->get_mapping(input->get_mapping_count() - 1).uid), "g");
	EXPECT_EQ(u8(input->get_mapping(builtin).name), "Only Name");
}

TEST_F(JoypadTest, BuiltInDatabaseAndEnvironment) {
	// The macOS lines first, then SDL's Linux lines; every one reads cleanly.
	EXPECT_GT(builtin, 100);
	EXPECT_EQ(u8(input->get_mapping(0).uid), "030000008f0e00000300000009010000");
	EXPECT_EQ(u8(input->get_mapping(4).name), "Logitech RumblePad 2");
	EXPECT_EQ(String(DefaultControllerMappings::linux_source_version).begins_with("SDL 2."), true);
	int linux_lines = 0;
	for (int i = 0; DefaultControllerMappings::mappings[i]; i++) {
		linux_lines += String(DefaultControllerMappings::mappings[i]).find("platform:Linux") != -1;
	}
	EXPECT_EQ(linux_lines, builtin - 5);

	setenv("SDL_GAMECONTROLLERCONFIG", "envguid1,Env Pad,a:b3\n\nenvguid2,Env Pad 2,b:b4\nbad", 1);
	ErrorCapture errors;
	InputDefault *with_env = memnew(InputDefault);
	unsetenv("SDL_GAMECONTROLLERCONFIG");
	EXPECT_EQ(errors.count(), 0u);
	ASSERT_EQ(with_env->get_mapping_count(), builtin + 2);
	EXPECT_EQ(u8(with_env->get_mapping(builtin).name), "Env Pad");
	EXPECT_EQ(u8(with_env->get_mapping(builtin + 1).uid), "envguid2");
	memdelete(with_env);
}

TEST_F(JoypadTest, ConnectionsPickTheLastMatchingMapping) {
	ClassDB::register_class<JoySignalSink>();
	JoySignalSink *sink = memnew(JoySignalSink);
	ASSERT_EQ(input->connect("joy_connection_changed", sink, "changed"), OK);

	// A built-in line renames the device.
	input->joy_connection_changed(0, true, "Some Pad", "030000006d04000018c2000000010000");
	EXPECT_EQ(u8(input->get_joy_name(0)), "Logitech RumblePad 2");
	EXPECT_EQ(u8(input->get_joy_guid_remapped(0)), "030000006d04000018c2000000010000");
	EXPECT_TRUE(input->is_joy_mapped(0));

	// Two lines of one guid: the later one wins.
	input->add_joy_mapping("dupguid,First,a:b0");
	input->add_joy_mapping("dupguid,Second,a:b1");
	input->joy_connection_changed(1, true, "Raw", "dupguid");
	EXPECT_EQ(u8(input->get_joy_name(1)), "Second");
	input->joy_button(1, 1, true);
	EXPECT_EQ(events(), (Texts{ "B0+@1" }));

	// Without a guid one is made from the name's first 16 characters.
	input->joy_connection_changed(2, true, "Pad", "");
	EXPECT_EQ(u8(input->get_joy_guid_remapped(2)), "506164");
	input->joy_connection_changed(3, true, "A Name Longer Than Sixteen", "");
	EXPECT_EQ(u8(input->get_joy_guid_remapped(3)), "41204e616d65204c6f6e676572205468");
	EXPECT_FALSE(input->is_joy_mapped(2));
	EXPECT_EQ(text(input->get_connected_joypads()), "[0, 1, 2, 3]");

	input->joy_connection_changed(1, false, "", "");
	EXPECT_EQ(u8(input->get_joy_name(1)), "");
	EXPECT_EQ(text(input->get_connected_joypads()), "[0, 2, 3]");
	EXPECT_EQ(input->get_unused_joy_id(), 1);
	EXPECT_EQ(sink->calls, (Texts{ "0 on", "1 on", "2 on", "3 on", "1 off" }));

	ErrorCapture errors;
	EXPECT_EQ(u8(input->get_joy_guid_remapped(9)), "");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].error, "Condition \"!joy_names.has(p_device)\" is true. Returned: \"\"");
	memdelete(sink);
}

TEST_F(JoypadTest, SixteenIdsAtMost) {
	for (int i = 0; i < InputDefault::JOYPADS_MAX; i++) {
		EXPECT_EQ(input->get_unused_joy_id(), i);
		input->joy_connection_changed(i, true, "Pad", "");
	}
	EXPECT_EQ(input->get_unused_joy_id(), -1);
	input->joy_connection_changed(7, false, "", "");
	EXPECT_EQ(input->get_unused_joy_id(), 7);
}

TEST_F(JoypadTest, RemovingMappingsKeepsOtherDevicesOnTheirOwn) {
	input->add_joy_mapping("gone,Gone,a:b0");
	input->add_joy_mapping("stays,Stays,b:b0");
	input->add_joy_mapping("gone,Gone Again,x:b0");
	input->add_joy_mapping("fallback,Fallback,y:b0");
	input->set_fallback_mapping("fallback");
	input->joy_connection_changed(0, true, "P0", "gone");
	input->joy_connection_changed(1, true, "P1", "stays");
	input->joy_connection_changed(2, true, "P2", "unknown");
	EXPECT_FALSE(input->is_joy_mapped(2));

	input->remove_joy_mapping("gone");
	EXPECT_EQ(input->get_mapping_count(), builtin + 2);
	EXPECT_FALSE(input->is_joy_mapped(0));
	EXPECT_TRUE(input->is_joy_mapped(1));
	for (int device = 0; device < 3; device++) {
		input->joy_button(device, 0, true);
	}
	// Device 0 unmapped, 1 still on "Stays" (b), 2 still on the fallback (y).
	EXPECT_EQ(events(), (Texts{ "B0+", "B1+@1", "B3+@2" }));

	// A mapping added for a connected guid takes over when asked to.
	input->add_joy_mapping("stays,Stays 2,start:b5", true);
	input->joy_button(1, 5, true);
	EXPECT_EQ(events(), (Texts{ "B11+@1" }));

	input->remove_joy_mapping("fallback");
	input->joy_button(2, 0, false);
	EXPECT_EQ(events(), (Texts{ "B0-@2" }));
}

TEST_F(JoypadTest, UnmappedReportsPassThroughOncePerChange) {
	input->joy_button(0, 3, true);
	input->joy_button(0, 3, true);
	input->joy_axis(0, 2, 0.25f);
	input->joy_axis(0, 2, 0.25f);
	input->joy_axis(0, 2, NAN);
	input->joy_hat(0, InputDefault::HAT_MASK_UP);
	input->joy_button(0, 3, false);
	EXPECT_EQ(events(), (Texts{ "B3+", "A2=0.25", "B12+", "B3-" }));
	EXPECT_FLOAT_EQ(input->get_joy_axis(0, 2), 0.25f);

	ErrorCapture errors;
	input->joy_button(0, JOY_BUTTON_MAX, true);
	input->joy_button(0, -1, true);
	input->joy_axis(0, JOY_AXIS_MAX, 1.0f);
	EXPECT_EQ(errors.errors(), (Texts{ "Index p_button = 128 is out of bounds (JOY_BUTTON_MAX = 128).",
	                               "Index p_button = -1 is out of bounds (JOY_BUTTON_MAX = 128).",
	                               "Index p_axis = 10 is out of bounds (JOY_AXIS_MAX = 10)." }));
	EXPECT_TRUE(events().empty());
}

TEST_F(JoypadTest, TriggerFromAFullAxis) {
	connect_mapped("lefttrigger:a5");
	struct Case {
		float value;
		Texts events;
	};
	const Case cases[] = {
		{ -1.0f, { "A6=0" } },
		{ 1.0f, { "A6=1", "B6+" } },
		{ 0.2f, { "A6=0.6", "B6-" } },
		{ 0.6f, { "A6=0.8", "B6+" } },
		{ 0.8f, { "A6=0.9" } },
	};
	for (const Case &c : cases) {
		input->joy_axis(0, 5, c.value);
		EXPECT_EQ(events(), c.events) << c.value;
	}
}

TEST_F(JoypadTest, AxisTranslations) {
	connect_mapped("dpdown:+a1,dpup:-a1,righty:a3~,-leftx:+a2,+rightx:-a4,leftx:h0.8,lefttrigger:b7,-lefty:b8");
	struct Case {
		int axis;
		float value;
		Texts events;
	};
	const Case cases[] = {
		// Two half axes drive the D-pad; moving straight across releases
		// the other side in the same report.
		{ 1, -1.0f, { "B12+" } },
		{ 1, 1.0f, { "B13+", "B12-" } },
		{ 1, 0.3f, { "B13-" } },
		// An inverted stick axis.
		{ 3, 0.5f, { "A3=-0.5" } },
		// Positive input half onto a negative output half, and the reverse.
		{ 2, 0.25f, { "A0=-0.75" } },
		{ 2, -0.25f, {} },
		{ 4, -0.5f, { "A2=0.5" } },
		// An axis with no binding gives nothing.
		{ 7, 1.0f, {} },
	};
	for (const Case &c : cases) {
		input->joy_axis(0, c.axis, c.value);
		EXPECT_EQ(events(), c.events) << c.axis << " " << c.value;
	}

	// Buttons onto a trigger (also an axis) and onto a negative half axis.
	input->joy_button(0, 7, true);
	input->joy_button(0, 8, true);
	input->joy_button(0, 8, false);
	input->joy_button(0, 9, true);
	EXPECT_EQ(events(), (Texts{ "A6=1", "B6+", "A1=-1", "A1=0" }));
}

TEST_F(JoypadTest, HatTranslations) {
	connect_mapped("a:b0", 0);
	input->joy_hat(0, InputDefault::HAT_MASK_UP);
	input->joy_hat(0, InputDefault::HAT_MASK_UP | InputDefault::HAT_MASK_RIGHT);
	input->joy_hat(0, InputDefault::HAT_MASK_RIGHT);
	input->joy_hat(0, InputDefault::HAT_MASK_RIGHT);
	input->joy_hat(0, InputDefault::HAT_MASK_CENTER);
	EXPECT_EQ(events(), (Texts{ "B12+", "B15+", "B12-", "B15-" }));

	// Hat directions onto half axes, and a later binding of a direction
	// replacing an earlier one.
	connect_mapped("+leftx:h0.2,-leftx:h0.8,dpup:h0.1,guide:h0.1", 1);
	input->joy_hat(1, InputDefault::HAT_MASK_RIGHT);
	input->joy_hat(1, InputDefault::HAT_MASK_LEFT | InputDefault::HAT_MASK_UP);
	input->joy_hat(1, InputDefault::HAT_MASK_CENTER);
	EXPECT_EQ(events(), (Texts{ "A0=1@1", "B16+@1", "A0=0@1", "A0=-1@1", "B16-@1", "A0=0@1" }));
}

TEST_F(JoypadTest, DisconnectingReleasesSilently) {
	input->joy_connection_changed(4, true, "Pad", "");
	input->joy_button(4, 2, true);
	input->joy_axis(4, 1, 0.5f);
	ASSERT_TRUE(input->is_joy_button_pressed(4, 2));
	loop->events.clear();
	input->joy_connection_changed(4, false, "", "");
	EXPECT_TRUE(events().empty());
	EXPECT_FALSE(input->is_joy_button_pressed(4, 2));
	EXPECT_EQ(input->get_joy_axis(4, 1), 0.0f);
	// A new connection starts from released states.
	input->joy_connection_changed(4, true, "Pad", "");
	input->joy_button(4, 2, true);
	EXPECT_EQ(events(), (Texts{ "B2+@4" }));
}

TEST_F(JoypadTest, VibrationRequests) {
	EXPECT_EQ(input->get_joy_vibration_strength(0), Vector2());
	EXPECT_EQ(input->get_joy_vibration_timestamp(0), 0u);

	input->start_joy_vibration(0, 0.3f, 0.8f, 2.5f);
	EXPECT_EQ(input->get_joy_vibration_strength(0), Vector2(0.3f, 0.8f));
	EXPECT_FLOAT_EQ(input->get_joy_vibration_duration(0), 2.5f);
	const uint64_t started = input->get_joy_vibration_timestamp(0);
	EXPECT_GT(started, 0u);

	for (float bad : { 1.5f, -0.1f }) {
		input->start_joy_vibration(0, bad, 0.5f, 1.0f);
		input->start_joy_vibration(0, 0.5f, bad, 1.0f);
	}
	EXPECT_EQ(input->get_joy_vibration_strength(0), Vector2(0.3f, 0.8f));
	EXPECT_EQ(input->get_joy_vibration_timestamp(0), started);

	input->stop_joy_vibration(0);
	EXPECT_EQ(input->get_joy_vibration_strength(0), Vector2());
	EXPECT_EQ(input->get_joy_vibration_duration(0), 0.0f);
	EXPECT_GE(input->get_joy_vibration_timestamp(0), started);
}

TEST_F(JoypadTest, ButtonAndAxisNames) {
	EXPECT_EQ(input->get_joy_axis_index_from_string("L2"), 6);
	EXPECT_EQ(input->get_joy_button_index_from_string("L2"), 6);
	EXPECT_EQ(input->get_joy_axis_index_from_string(""), 4);
	EXPECT_EQ(input->get_joy_button_index_from_string("Touchpad"), 22);
	EXPECT_EQ(u8(input->get_joy_button_string(0)), "Face Button Bottom");
	EXPECT_EQ(u8(input->get_joy_button_string(23)), "");
	EXPECT_EQ(u8(input->get_joy_axis_string(3)), "Right Stick Y");

	ErrorCapture errors;
	EXPECT_EQ(input->get_joy_button_index_from_string("Left Stick X"), -1);
	EXPECT_EQ(input->get_joy_button_index_from_string(""), -1);
	EXPECT_EQ(input->get_joy_axis_index_from_string("Select"), -1);
	EXPECT_EQ(u8(input->get_joy_button_string(128)), "");
	EXPECT_EQ(u8(input->get_joy_axis_string(-1)), "");
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Method failed. Returning: -1", "Could not find a button index matching the string \"Left Stick X\"." },
	                             { "Method failed. Returning: -1", "Could not find a button index matching the string \"\"." },
	                             { "Method failed. Returning: -1", "Could not find an axis index matching the string \"Select\"." },
	                             { "Index p_button = 128 is out of bounds (JOY_BUTTON_MAX = 128).", "" },
	                             { "Index p_axis = -1 is out of bounds (JOY_AXIS_MAX = 10).", "" },
	                         }));

	// The OS answers the guid and whether the device is known.
	EXPECT_EQ(u8(input->get_joy_guid(0)), "Default Joypad");
	EXPECT_TRUE(input->is_joy_known(0));
}
