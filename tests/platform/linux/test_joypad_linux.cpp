#include "platform/linux/joypad_linux.h"

#include "tests/main/input_default_fixture.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>

// Last: its KEY_* macros would rename the engine's key constants.
#include <linux/input.h>

// The Linux joypad driver over stand-in devices: each device node is a file
// in a temporary folder, and opening it gives one end of a socket pair whose
// other end the test writes kernel input records into and reads the rumble
// records from.

namespace {

class FakeJoypads : public JoypadLinux {
public:
	std::map<std::string, DeviceInfo> devices;
	std::map<std::string, int> test_ends;
	std::map<int, std::string> paths;
	std::vector<std::string> uploads;

	virtual int _open_device(const String &p_path) override {
		const std::string path = u8(p_path);
		if (!devices.count(path)) {
			return -1;
		}
		int fds[2];
		if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
			return -1;
		}
		if (test_ends.count(path)) {
			close(test_ends[path]);
		}
		test_ends[path] = fds[1];
		paths[fds[0]] = path;
		return fds[0];
	}
	virtual bool _query_device(int p_fd, DeviceInfo &r_info) override {
		r_info = devices[paths[p_fd]];
		return true;
	}
	virtual int _upload_rumble(int p_fd, int p_effect_id, uint16_t p_strong, uint16_t p_weak, uint16_t p_length_msec) override {
		uploads.push_back(std::to_string(p_effect_id) + " " + std::to_string(p_strong) + " " + std::to_string(p_weak) + " " + std::to_string(p_length_msec));
		return p_effect_id < 0 ? 7 : p_effect_id;
	}

	void start() { _start(); }

	// Writes kernel records to the device's stream.
	void send(const std::string &p_path, std::initializer_list<std::array<int, 3>> p_events) {
		for (const std::array<int, 3> &e : p_events) {
			struct input_event ev = {};
			ev.type = uint16_t(e[0]);
			ev.code = uint16_t(e[1]);
			ev.value = e[2];
			ASSERT_EQ(write(test_ends[p_path], &ev, sizeof(ev)), ssize_t(sizeof(ev)));
		}
	}
	// The EV_FF records the driver wrote: "code=value".
	std::vector<std::string> rumble_writes(const std::string &p_path) {
		std::vector<std::string> out;
		struct input_event ev;
		while (read(test_ends[p_path], &ev, sizeof(ev)) == ssize_t(sizeof(ev))) {
			out.push_back(std::to_string(ev.type == EV_FF ? ev.code : -1) + "=" + std::to_string(ev.value));
		}
		return out;
	}

	FakeJoypads(InputDefault *p_input, const String &p_dir)
	    : JoypadLinux(p_input, p_dir, false) {}
	~FakeJoypads() {
		for (const auto &end : test_ends) {
			close(end.second);
		}
	}
};

JoypadLinux::DeviceInfo gamepad(const char *p_name, uint16_t p_vendor = 0x1234, uint16_t p_product = 0x5678, uint16_t p_version = 0x0111) {
	JoypadLinux::DeviceInfo info;
	info.name = p_name;
	info.bustype = BUS_USB;
	info.vendor = p_vendor;
	info.product = p_product;
	info.version = p_version;
	for (int code : { BTN_SOUTH, BTN_EAST, BTN_START, BTN_TRIGGER_HAPPY1, BTN_0 }) {
		info.keys[code] = true;
	}
	const int ranges[][4] = {
		// code, min, max, value now
		{ ABS_X, 0, 255, 128 },
		{ ABS_Y, -32768, 32767, 0 },
		{ ABS_RZ, 0, 0, 0 },
		{ ABS_HAT0X, -1, 1, 0 },
		{ ABS_HAT0Y, -1, 1, 0 },
	};
	for (const auto &r : ranges) {
		info.abs[r[0]] = true;
		info.abs_min[r[0]] = r[1];
		info.abs_max[r[0]] = r[2];
		info.abs_value[r[0]] = r[3];
	}
	return info;
}

void touch_file(const std::string &p_path) {
	std::ofstream(p_path).put('\n');
}

class JoypadLinuxTest : public InputDefaultTest {
protected:
	std::string dir;
	FakeJoypads *joypads = nullptr;

	void SetUp() override {
		InputDefaultTest::SetUp();
		unbuffered();
		dir = make_temp_dir("quarn_joypads");
		ASSERT_FALSE(dir.empty());
		joypads = new FakeJoypads(input, String::utf8(dir.c_str()));
	}
	void TearDown() override {
		delete joypads;
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
		InputDefaultTest::TearDown();
	}
	std::string node(const char *p_name) { return dir + "/" + p_name; }
	// Adds a device node to the folder.
	void plug(const char *p_name, const JoypadLinux::DeviceInfo &p_info) {
		joypads->devices[node(p_name)] = p_info;
		touch_file(node(p_name));
	}
	std::vector<std::string> events() {
		std::vector<std::string> out;
		for (const Ref<InputEvent> &e : loop->events) {
			if (const InputEventJoypadButton *jb = input_event_cast<InputEventJoypadButton>(e.ptr())) {
				out.push_back("B" + std::to_string(jb->get_button_index()) + (jb->is_pressed() ? "+" : "-"));
			} else if (const InputEventJoypadMotion *jm = input_event_cast<InputEventJoypadMotion>(e.ptr())) {
				char value[32];
				snprintf(value, sizeof(value), "%.4g", double(jm->get_axis_value()));
				out.push_back("A" + std::to_string(jm->get_axis()) + "=" + value);
			}
		}
		loop->events.clear();
		return out;
	}
};

typedef std::vector<std::string> Texts;

} // namespace

TEST(JoypadLinuxIdentity, Guids) {
	struct Case {
		uint16_t bus, vendor, product, version;
		const char *name;
		const char *guid;
	};
	const Case cases[] = {
		{ BUS_USB, 0x045E, 0x0B13, 0x0513, "Xbox Wireless Controller", "030000005e040000130b000013050000" },
		{ BUS_BLUETOOTH, 0x057E, 0x2009, 0x0001, "Pro Controller", "050000007e0500000920000001000000" },
		{ BUS_USB, 0, 0x0B13, 1, "Pad", "05000000506164000000000000000000" },
		{ BUS_USB, 0x045E, 0, 1, "A Name Longer Than Twelve", "0500000041204e616d65204c6f6e6765" },
	};
	for (const Case &c : cases) {
		JoypadLinux::DeviceInfo info;
		info.bustype = c.bus;
		info.vendor = c.vendor;
		info.product = c.product;
		info.version = c.version;
		info.name = c.name;
		EXPECT_EQ(u8(JoypadLinux::make_guid(info)), c.guid) << c.name;
	}
}

TEST(JoypadLinuxIdentity, OnlyJoypadsCount) {
	EXPECT_TRUE(JoypadLinux::is_joypad(gamepad("Pad")));

	JoypadLinux::DeviceInfo touchpad;
	touchpad.abs[ABS_X] = touchpad.abs[ABS_Y] = true;
	touchpad.keys[BTN_TOUCH] = touchpad.keys[BTN_LEFT] = touchpad.keys[BTN_TOOL_FINGER] = true;
	EXPECT_FALSE(JoypadLinux::is_joypad(touchpad));

	JoypadLinux::DeviceInfo keyboard;
	keyboard.keys[KEY_A] = keyboard.keys[KEY_ENTER] = true;
	EXPECT_FALSE(JoypadLinux::is_joypad(keyboard));

	JoypadLinux::DeviceInfo wheel;
	wheel.abs[ABS_GAS] = true;
	wheel.keys[BTN_TRIGGER_HAPPY3] = true;
	EXPECT_TRUE(JoypadLinux::is_joypad(wheel));
}

TEST_F(JoypadLinuxTest, PadsPresentAtStartAreAnnounced) {
	plug("event3", gamepad("Second"));
	plug("event2", gamepad("First", 0x045E, 0x028E, 0x0110));
	JoypadLinux::DeviceInfo touchpad;
	touchpad.abs[ABS_X] = true;
	touchpad.keys[BTN_TOUCH] = true;
	plug("event4", touchpad);
	plug("mouse0", gamepad("Not an event node"));

	joypads->start();
	EXPECT_EQ(text(input->get_connected_joypads()), "[0, 1]");
	// Known to the built-in database (its Linux lines): renamed.
	EXPECT_EQ(u8(input->get_joy_guid_remapped(0)), "030000005e0400008e02000010010000");
	EXPECT_TRUE(input->is_joy_mapped(0));
	EXPECT_EQ(u8(input->get_joy_name(1)), "Second");
	EXPECT_EQ(u8(input->get_joy_guid_remapped(1)), "03000000341200007856000011010000");
	EXPECT_FALSE(input->is_joy_mapped(1));
	// The state at connection: the X axis a little right of centre.
	EXPECT_NEAR(input->get_joy_axis(1, 0), 2.0 * 128 / 255 - 1, 1e-6);
}

TEST_F(JoypadLinuxTest, EventStreamBecomesRawReports) {
	plug("event0", gamepad("Pad"));
	joypads->start();
	loop->events.clear();
	const std::string pad = node("event0");

	// Buttons: joystick and gamepad codes first, then the numbered ones.
	joypads->send(pad, { { EV_KEY, BTN_SOUTH, 1 }, { EV_KEY, BTN_START, 1 }, { EV_KEY, BTN_TRIGGER_HAPPY1, 1 }, { EV_KEY, BTN_0, 1 }, { EV_SYN, SYN_REPORT, 0 } });
	joypads->send(pad, { { EV_KEY, BTN_START, 2 }, { EV_KEY, BTN_SOUTH, 0 } });
	joypads->process_joypads();
	EXPECT_EQ(events(), (Texts{ "B0+", "B2+", "B3+", "B4+", "B0-" }));
	EXPECT_TRUE(input->is_joy_button_pressed(0, 2));

	// Axes scaled over their range, which widens to values read outside it;
	// an axis without a range reads 0.
	joypads->send(pad, { { EV_ABS, ABS_X, 255 }, { EV_ABS, ABS_Y, -32768 }, { EV_ABS, ABS_X, 300 }, { EV_ABS, ABS_X, 255 }, { EV_ABS, ABS_RZ, 0 } });
	joypads->process_joypads();
	EXPECT_EQ(events(), (Texts{ "A0=1", "A1=-1", "A0=0.7" }));
	joypads->send(pad, { { EV_ABS, ABS_RZ, 4 } });
	joypads->process_joypads();
	EXPECT_EQ(events(), (Texts{ "A2=1" }));

	// Hat axes make one hat of four directions.
	joypads->send(pad, { { EV_ABS, ABS_HAT0Y, -1 }, { EV_ABS, ABS_HAT0X, 1 }, { EV_ABS, ABS_HAT0Y, 0 }, { EV_ABS, ABS_HAT0X, 0 } });
	joypads->process_joypads();
	EXPECT_EQ(events(), (Texts{ "B12+", "B15+", "B12-", "B15-" }));

	// Nothing pending: nothing happens.
	joypads->process_joypads();
	EXPECT_TRUE(events().empty());
}

TEST_F(JoypadLinuxTest, PluggingInAndOut) {
	joypads->start();
	EXPECT_EQ(text(input->get_connected_joypads()), "[]");

	plug("event7", gamepad("Late"));
	joypads->process_joypads();
	EXPECT_EQ(text(input->get_connected_joypads()), "[0]");
	EXPECT_EQ(u8(input->get_joy_name(0)), "Late");

	plug("event8", gamepad("Later"));
	joypads->process_joypads();
	EXPECT_EQ(text(input->get_connected_joypads()), "[0, 1]");

	// Removed node: disconnected, its id free for the next pad.
	std::remove(node("event7").c_str());
	joypads->process_joypads();
	EXPECT_EQ(text(input->get_connected_joypads()), "[1]");
	EXPECT_EQ(input->get_unused_joy_id(), 0);

	// A device whose stream ends is gone too.
	close(joypads->test_ends[node("event8")]);
	joypads->test_ends.erase(node("event8"));
	joypads->process_joypads();
	EXPECT_EQ(text(input->get_connected_joypads()), "[]");
}

TEST_F(JoypadLinuxTest, SixteenPadsAtMost) {
	for (int i = 0; i < 17; i++) {
		plug(("event" + std::to_string(10 + i)).c_str(), gamepad("Pad"));
	}
	ErrorCapture errors;
	joypads->start();
	EXPECT_EQ(input->get_connected_joypads().size(), 16);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].error, "Condition \"id == -1\" is true. Returned: false");
}

TEST_F(JoypadLinuxTest, RumblePlaysRequestsOnce) {
	// An older request waits for the pad that connects on its id.
	input->start_joy_vibration(0, 0.3f, 0.8f, 0.5f);

	JoypadLinux::DeviceInfo info = gamepad("Rumble Pad");
	info.rumble = true;
	plug("event0", info);
	JoypadLinux::DeviceInfo plain = gamepad("Plain Pad");
	plug("event1", plain);
	joypads->start();
	const std::string pad = node("event0");

	joypads->process_joypads();
	EXPECT_EQ(joypads->uploads, (Texts{ "-1 52428 19660 500" }));
	EXPECT_EQ(joypads->rumble_writes(pad), (Texts{ "7=1" }));

	// Played once per request.
	joypads->process_joypads();
	EXPECT_EQ(joypads->uploads.size(), 1u);

	// A later request updates the same effect; (0, 0) stops it.
	input->start_joy_vibration(0, 1.0f, 0.0f, 0.0f);
	joypads->process_joypads();
	EXPECT_EQ(joypads->uploads.back(), "7 0 65535 0");
	EXPECT_EQ(joypads->rumble_writes(pad), (Texts{ "7=1" }));
	input->stop_joy_vibration(0);
	joypads->process_joypads();
	EXPECT_EQ(joypads->rumble_writes(pad), (Texts{ "7=0" }));

	// A pad without rumble never plays.
	input->start_joy_vibration(1, 1.0f, 1.0f, 1.0f);
	joypads->process_joypads();
	EXPECT_EQ(joypads->uploads.size(), 2u);
	EXPECT_TRUE(joypads->rumble_writes(node("event1")).empty());
}
