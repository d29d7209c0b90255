#ifndef JOYPAD_LINUX_H
#define JOYPAD_LINUX_H

#include "core/ustring.h"
#include "core/vector.h"

#include <cstdint>

class InputDefault;

// The joypad driver of the Linux layer: finds game controllers among the
// kernel's evdev devices (/dev/input/event*), follows them being plugged in
// and out through inotify on that folder, gives each a device id and a
// GUID, reports their buttons, axes and hats to InputDefault as raw input
// once per frame, and plays the vibration games ask for as an FF_RUMBLE
// effect. Everything runs on the main thread, inside the constructor and
// process_joypads.
class JoypadLinux {
public:
	// Event codes the kernel can report, per kind.
	static const int KEY_CODES = 0x300;
	static const int ABS_CODES = 0x40;

	// What a device says about itself.
	struct DeviceInfo {
		String name;
		uint16_t bustype = 0;
		uint16_t vendor = 0;
		uint16_t product = 0;
		uint16_t version = 0;
		bool keys[KEY_CODES] = {};
		bool abs[ABS_CODES] = {};
		int abs_min[ABS_CODES] = {};
		int abs_max[ABS_CODES] = {};
		int abs_value[ABS_CODES] = {};
		bool rumble = false;
	};

	// The GUID of a device: bus, vendor, product and version as four
	// little-endian 32-bit words in hexadecimal, or, without a vendor or a
	// product, "05000000" and the first 12 characters of the name.
	static String make_guid(const DeviceInfo &p_info);
	// Whether the capabilities are those of a joypad: absolute axes and
	// joystick or gamepad buttons (not a touchpad, a tablet or a keyboard).
	static bool is_joypad(const DeviceInfo &p_info);

private:
	struct Joypad {
		int fd = -1;
		int id = -1;
		String path;
		// Device button and axis numbers by event code, -1 for none.
		int16_t key_map[KEY_CODES];
		int8_t abs_map[ABS_CODES];
		int abs_min[ABS_CODES] = {};
		int abs_max[ABS_CODES] = {};
		int hat_mask = 0;
		bool rumble = false;
		int ff_effect_id = -1;
		uint64_t ff_timestamp = 0;
	};

	InputDefault *input = nullptr;
	String device_dir;
	int watch_fd = -1;
	Vector<Joypad *> joypads;

	void _scan_devices();
	void _process_hotplug();
	void _open_joypad(const String &p_path);
	void _close_joypad(int p_index);
	bool _configure_joypad(Joypad *p_joypad, const DeviceInfo &p_info);
	// Reads every pending event; false when the device is gone.
	bool _read_events(Joypad *p_joypad);
	void _report_axis(Joypad *p_joypad, int p_code, int p_value);
	void _report_hat(Joypad *p_joypad, int p_code, int p_value);
	int _find_path(const String &p_path) const;

protected:
	// The device behind a path, opened non-blocking (read-write when
	// allowed, for rumble); -1 when it cannot be opened.
	virtual int _open_device(const String &p_path);
	// Identity and capabilities of an opened device; false when it cannot
	// be asked.
	virtual bool _query_device(int p_fd, DeviceInfo &r_info);
	// Uploads (or, with an id, updates) the rumble effect; the effect's id,
	// or -1 on failure.
	virtual int _upload_rumble(int p_fd, int p_effect_id, uint16_t p_strong, uint16_t p_weak, uint16_t p_length_msec);

	// Reports the devices already present. Separate from the constructor so
	// that a subclass's hooks are in place.
	void _start();

public:
	void process_joypads();
	void joypad_vibration_start(int p_id, float p_weak_magnitude, float p_strong_magnitude, float p_duration, uint64_t p_timestamp);
	void joypad_vibration_stop(int p_id, uint64_t p_timestamp);
	int get_joy_index(int p_id) const;

	// Joypads are looked for in p_device_dir (the kernel's folder unless a
	// test gives another); with p_start false the caller runs _start.
	JoypadLinux(InputDefault *p_input, const String &p_device_dir = "/dev/input", bool p_start = true);
	virtual ~JoypadLinux();
};

#endif // JOYPAD_LINUX_H
