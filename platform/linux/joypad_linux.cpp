#include "platform/linux/joypad_linux.h"

#include "core/error_macros.h"
#include "main/input_default.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

// Last: its KEY_* and BTN_* macros would rename the engine's key constants.
// This file is compiled on its own (not in a unity batch) for that reason.
#include <linux/input.h>

static_assert(JoypadLinux::KEY_CODES == KEY_CNT, "one slot per key code");
static_assert(JoypadLinux::ABS_CODES == ABS_CNT, "one slot per axis code");

namespace {

bool _test_bit(const unsigned long *p_bits, int p_bit) {
	const int word_bits = int(sizeof(unsigned long) * 8);
	return (p_bits[p_bit / word_bits] >> (p_bit % word_bits)) & 1UL;
}

uint32_t _swap32(uint32_t p_value) {
	return ((p_value & 0xFF) << 24) | ((p_value & 0xFF00) << 8) | ((p_value >> 8) & 0xFF00) | (p_value >> 24);
}

bool _is_hat(int p_code) {
	return p_code >= ABS_HAT0X && p_code <= ABS_HAT3Y;
}

bool _is_event_node(const char *p_name) {
	return strncmp(p_name, "event", 5) == 0;
}

} // namespace

// --- Identity -------------------------------------------------------------------

String JoypadLinux::make_guid(const DeviceInfo &p_info) {
	char guid[33];
	if (p_info.vendor && p_info.product) {
		// The bus takes the first word (USB: 03000000), as the mapping
		// database's Linux lines do; each 16-bit value is written in its
		// little-endian byte order.
		snprintf(guid, sizeof(guid), "%08x%08x%08x%08x", _swap32(p_info.bustype), _swap32(p_info.vendor), _swap32(p_info.product), _swap32(p_info.version));
		return guid;
	}
	String out = "05000000";
	const CharString name = p_info.name.utf8();
	for (int i = 0; i < 12; i++) {
		const uint8_t c = i < name.length() ? uint8_t(name[i]) : 0;
		snprintf(guid, sizeof(guid), "%02x", c);
		out += guid;
	}
	return out;
}

bool JoypadLinux::is_joypad(const DeviceInfo &p_info) {
	const bool axes = p_info.abs[ABS_X] || p_info.abs[ABS_Y] || p_info.abs[ABS_HAT0X] || p_info.abs[ABS_GAS] || p_info.abs[ABS_RUDDER];
	if (!axes) {
		return false;
	}
	// Joystick and gamepad buttons, the extra ones, or the numbered ones;
	// mouse and touch buttons do not count.
	for (int code = BTN_JOYSTICK; code < BTN_DIGI; code++) {
		if (p_info.keys[code]) {
			return true;
		}
	}
	for (int code = BTN_TRIGGER_HAPPY; code < KEY_CNT; code++) {
		if (p_info.keys[code]) {
			return true;
		}
	}
	for (int code = BTN_0; code <= BTN_9; code++) {
		if (p_info.keys[code]) {
			return true;
		}
	}
	return false;
}

// --- Device access (overridden by tests) ------------------------------------------

int JoypadLinux::_open_device(const String &p_path) {
	const CharString path = p_path.utf8();
	int fd = open(path.get_data(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		// Without write access the pad still works, without rumble.
		fd = open(path.get_data(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	}
	return fd;
}

bool JoypadLinux::_query_device(int p_fd, DeviceInfo &r_info) {
	const int word_bits = int(sizeof(unsigned long) * 8);
	unsigned long evbit[(EV_CNT + word_bits - 1) / word_bits] = {};
	unsigned long keybit[(KEY_CNT + word_bits - 1) / word_bits] = {};
	unsigned long absbit[(ABS_CNT + word_bits - 1) / word_bits] = {};
	unsigned long ffbit[(FF_CNT + word_bits - 1) / word_bits] = {};
	if (ioctl(p_fd, EVIOCGBIT(0, sizeof(evbit)), evbit) < 0) {
		return false;
	}
	if (_test_bit(evbit, EV_KEY) && ioctl(p_fd, EVIOCGBIT(EV_KEY, sizeof(keybit)), keybit) < 0) {
		return false;
	}
	if (_test_bit(evbit, EV_ABS) && ioctl(p_fd, EVIOCGBIT(EV_ABS, sizeof(absbit)), absbit) < 0) {
		return false;
	}
	for (int code = 0; code < KEY_CNT; code++) {
		r_info.keys[code] = _test_bit(keybit, code);
	}
	for (int code = 0; code < ABS_CNT; code++) {
		if (!_test_bit(absbit, code)) {
			continue;
		}
		struct input_absinfo info;
		if (ioctl(p_fd, EVIOCGABS(code), &info) < 0) {
			continue;
		}
		r_info.abs[code] = true;
		r_info.abs_min[code] = info.minimum;
		r_info.abs_max[code] = info.maximum;
		r_info.abs_value[code] = info.value;
	}

	char name[256] = {};
	if (ioctl(p_fd, EVIOCGNAME(sizeof(name) - 1), name) >= 0) {
		r_info.name.parse_utf8(name);
	}
	struct input_id id;
	if (ioctl(p_fd, EVIOCGID, &id) >= 0) {
		r_info.bustype = id.bustype;
		r_info.vendor = id.vendor;
		r_info.product = id.product;
		r_info.version = id.version;
	}
	r_info.rumble = _test_bit(evbit, EV_FF) && ioctl(p_fd, EVIOCGBIT(EV_FF, sizeof(ffbit)), ffbit) >= 0 && _test_bit(ffbit, FF_RUMBLE);
	return true;
}

int JoypadLinux::_upload_rumble(int p_fd, int p_effect_id, uint16_t p_strong, uint16_t p_weak, uint16_t p_length_msec) {
	struct ff_effect effect;
	memset(&effect, 0, sizeof(effect));
	effect.type = FF_RUMBLE;
	effect.id = int16_t(p_effect_id);
	effect.u.rumble.strong_magnitude = p_strong;
	effect.u.rumble.weak_magnitude = p_weak;
	effect.replay.length = p_length_msec;
	if (ioctl(p_fd, EVIOCSFF, &effect) < 0) {
		return -1;
	}
	return effect.id;
}

// --- Devices coming and going --------------------------------------------------------

int JoypadLinux::_find_path(const String &p_path) const {
	for (int i = 0; i < joypads.size(); i++) {
		if (joypads[i]->path == p_path) {
			return i;
		}
	}
	return -1;
}

int JoypadLinux::get_joy_index(int p_id) const {
	for (int i = 0; i < joypads.size(); i++) {
		if (joypads[i]->id == p_id) {
			return i;
		}
	}
	return -1;
}

void JoypadLinux::_scan_devices() {
	DIR *dir = opendir(device_dir.utf8().get_data());
	if (!dir) {
		return;
	}
	// Sorted, so pads present at start get their ids in name order.
	Vector<String> names;
	while (struct dirent *entry = readdir(dir)) {
		if (_is_event_node(entry->d_name)) {
			names.push_back(String::utf8(entry->d_name));
		}
	}
	closedir(dir);
	names.sort();
	for (int i = 0; i < names.size(); i++) {
		_open_joypad(device_dir.plus_file(names[i]));
	}
}

void JoypadLinux::_open_joypad(const String &p_path) {
	if (_find_path(p_path) != -1) {
		return;
	}
	const int fd = _open_device(p_path);
	if (fd < 0) {
		return;
	}
	DeviceInfo *info = memnew(DeviceInfo);
	Joypad *joypad = memnew(Joypad);
	joypad->fd = fd;
	joypad->path = p_path;
	if (_query_device(fd, *info) && is_joypad(*info) && _configure_joypad(joypad, *info)) {
		joypads.push_back(joypad);
		// The state the pad is in now, as the first poll of a pad would see it.
		for (int code = 0; code < ABS_CODES; code++) {
			if (!info->abs[code]) {
				continue;
			}
			if (_is_hat(code)) {
				_report_hat(joypad, code, info->abs_value[code]);
			} else {
				_report_axis(joypad, code, info->abs_value[code]);
			}
		}
	} else {
		close(fd);
		memdelete(joypad);
	}
	memdelete(info);
}

bool JoypadLinux::_configure_joypad(Joypad *p_joypad, const DeviceInfo &p_info) {
	const int id = input->get_unused_joy_id();
	ERR_FAIL_COND_V(id == -1, false);
	p_joypad->id = id;

	// Numbered as the mapping database's Linux lines expect: joystick and
	// gamepad buttons first (from BTN_JOYSTICK up), then the miscellaneous
	// ones below them; axes in code order with the hats left out.
	int buttons = 0;
	for (int code = 0; code < KEY_CODES; code++) {
		p_joypad->key_map[code] = -1;
	}
	for (int code = BTN_JOYSTICK; code < KEY_CNT; code++) {
		if (p_info.keys[code]) {
			p_joypad->key_map[code] = int16_t(buttons++);
		}
	}
	for (int code = BTN_MISC; code < BTN_JOYSTICK; code++) {
		if (p_info.keys[code]) {
			p_joypad->key_map[code] = int16_t(buttons++);
		}
	}
	int axes = 0;
	for (int code = 0; code < ABS_CODES; code++) {
		p_joypad->abs_map[code] = -1;
		p_joypad->abs_min[code] = p_info.abs_min[code];
		p_joypad->abs_max[code] = p_info.abs_max[code];
		if (p_info.abs[code] && !_is_hat(code) && axes < 127) {
			p_joypad->abs_map[code] = int8_t(axes++);
		}
	}
	p_joypad->rumble = p_info.rumble;

	const String name = p_info.name.empty() ? String("Unidentified Joypad") : p_info.name;
	input->joy_connection_changed(id, true, name, make_guid(p_info));
	return true;
}

void JoypadLinux::_close_joypad(int p_index) {
	Joypad *joypad = joypads[p_index];
	input->joy_connection_changed(joypad->id, false, "", "");
	close(joypad->fd);
	memdelete(joypad);
	joypads.remove(p_index);
}

void JoypadLinux::_process_hotplug() {
	if (watch_fd < 0) {
		return;
	}
	alignas(struct inotify_event) char buffer[4096];
	while (true) {
		const ssize_t len = read(watch_fd, buffer, sizeof(buffer));
		if (len <= 0) {
			return;
		}
		for (ssize_t offset = 0; offset + ssize_t(sizeof(struct inotify_event)) <= len;) {
			const struct inotify_event *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
			offset += ssize_t(sizeof(struct inotify_event)) + event->len;
			if (!event->len || !_is_event_node(event->name)) {
				continue;
			}
			const String path = device_dir.plus_file(String::utf8(event->name));
			if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
				const int index = _find_path(path);
				if (index != -1) {
					_close_joypad(index);
				}
			} else {
				// The node appears before its permissions are set, so a
				// change of attributes is another chance to open it.
				_open_joypad(path);
			}
		}
	}
}

// --- Per-frame poll ------------------------------------------------------------------

void JoypadLinux::_report_axis(Joypad *p_joypad, int p_code, int p_value) {
	const int axis = p_joypad->abs_map[p_code];
	if (axis < 0 || axis >= JOY_AXIS_MAX) {
		return;
	}
	// The range widens to any value read outside it.
	int &min = p_joypad->abs_min[p_code];
	int &max = p_joypad->abs_max[p_code];
	if (p_value < min) {
		min = p_value;
	}
	if (p_value > max) {
		max = p_value;
	}
	// An axis without a range has no position to report.
	const float value = max == min ? 0.0f : float(2.0 * (double(p_value) - min) / (double(max) - min) - 1.0);
	input->joy_axis(p_joypad->id, axis, value);
}

void JoypadLinux::_report_hat(Joypad *p_joypad, int p_code, int p_value) {
	// Every hat of a pad reports to the same hat.
	const bool horizontal = ((p_code - ABS_HAT0X) % 2) == 0;
	const int negative = horizontal ? InputDefault::HAT_MASK_LEFT : InputDefault::HAT_MASK_UP;
	const int positive = horizontal ? InputDefault::HAT_MASK_RIGHT : InputDefault::HAT_MASK_DOWN;
	int mask = p_joypad->hat_mask & ~(negative | positive);
	if (p_value < 0) {
		mask |= negative;
	} else if (p_value > 0) {
		mask |= positive;
	}
	p_joypad->hat_mask = mask;
	input->joy_hat(p_joypad->id, mask);
}

bool JoypadLinux::_read_events(Joypad *p_joypad) {
	struct input_event events[32];
	while (true) {
		const ssize_t len = read(p_joypad->fd, events, sizeof(events));
		if (len < 0) {
			// Nothing more for now; a removed device answers ENODEV.
			return errno == EAGAIN || errno == EINTR;
		}
		if (len == 0) {
			return false;
		}
		const int count = int(len / ssize_t(sizeof(struct input_event)));
		for (int i = 0; i < count; i++) {
			const struct input_event &ev = events[i];
			if (ev.type == EV_KEY && ev.code < KEY_CODES) {
				const int button = p_joypad->key_map[ev.code];
				if (button >= 0 && button < JOY_BUTTON_MAX) {
					// 2 is the kernel's auto-repeat: still held.
					input->joy_button(p_joypad->id, button, ev.value != 0);
				}
			} else if (ev.type == EV_ABS && ev.code < ABS_CODES) {
				if (_is_hat(ev.code)) {
					_report_hat(p_joypad, ev.code, ev.value);
				} else {
					_report_axis(p_joypad, ev.code, ev.value);
				}
			}
		}
	}
}

void JoypadLinux::process_joypads() {
	_process_hotplug();

	for (int i = 0; i < joypads.size(); i++) {
		Joypad *joypad = joypads[i];
		if (!_read_events(joypad)) {
			_close_joypad(i);
			i--;
			continue;
		}

		if (!joypad->rumble) {
			continue;
		}
		const uint64_t timestamp = input->get_joy_vibration_timestamp(joypad->id);
		if (timestamp > joypad->ff_timestamp) {
			const Vector2 strength = input->get_joy_vibration_strength(joypad->id);
			const float duration = input->get_joy_vibration_duration(joypad->id);
			if (strength.x == 0 && strength.y == 0) {
				joypad_vibration_stop(joypad->id, timestamp);
			} else {
				joypad_vibration_start(joypad->id, strength.x, strength.y, duration, timestamp);
			}
		}
	}
}

// --- Rumble ----------------------------------------------------------------------------

void JoypadLinux::joypad_vibration_start(int p_id, float p_weak_magnitude, float p_strong_magnitude, float p_duration, uint64_t p_timestamp) {
	const int index = get_joy_index(p_id);
	if (index == -1) {
		return;
	}
	Joypad *joypad = joypads[index];
	joypad->ff_timestamp = p_timestamp;
	// The kernel's rumble has both motors: each magnitude drives its own.
	// 0 ms plays until stopped; longer than the field holds is capped.
	const double length = CLAMP(double(p_duration) * 1000.0, 0.0, 65535.0);
	const int effect = _upload_rumble(joypad->fd, joypad->ff_effect_id, uint16_t(CLAMP(p_strong_magnitude, 0.0f, 1.0f) * 0xFFFF), uint16_t(CLAMP(p_weak_magnitude, 0.0f, 1.0f) * 0xFFFF), uint16_t(length));
	if (effect < 0) {
		return;
	}
	joypad->ff_effect_id = effect;

	struct input_event play;
	memset(&play, 0, sizeof(play));
	play.type = EV_FF;
	play.code = uint16_t(effect);
	play.value = 1;
	if (write(joypad->fd, &play, sizeof(play)) < 0) {
		// A pad opened read-only cannot rumble; it keeps working otherwise.
		return;
	}
}

void JoypadLinux::joypad_vibration_stop(int p_id, uint64_t p_timestamp) {
	const int index = get_joy_index(p_id);
	if (index == -1) {
		return;
	}
	Joypad *joypad = joypads[index];
	joypad->ff_timestamp = p_timestamp;
	if (joypad->ff_effect_id < 0) {
		return;
	}
	struct input_event stop;
	memset(&stop, 0, sizeof(stop));
	stop.type = EV_FF;
	stop.code = uint16_t(joypad->ff_effect_id);
	stop.value = 0;
	if (write(joypad->fd, &stop, sizeof(stop)) < 0) {
		return;
	}
}

// --- Life ----------------------------------------------------------------------------------

void JoypadLinux::_start() {
	// Watched before the scan, so no pad slips between the two.
	watch_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (watch_fd >= 0 && inotify_add_watch(watch_fd, device_dir.utf8().get_data(), IN_CREATE | IN_ATTRIB | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
		close(watch_fd);
		watch_fd = -1;
	}
	_scan_devices();
}

JoypadLinux::JoypadLinux(InputDefault *p_input, const String &p_device_dir, bool p_start)
    : input(p_input),
      device_dir(p_device_dir) {
	if (p_start) {
		_start();
	}
}

JoypadLinux::~JoypadLinux() {
	for (int i = 0; i < joypads.size(); i++) {
		close(joypads[i]->fd);
		memdelete(joypads[i]);
	}
	joypads.clear();
	if (watch_fd >= 0) {
		close(watch_fd);
	}
}
