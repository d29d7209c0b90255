// Feeds arbitrary bytes to the MIDI parser as a run of packets (the first
// byte of each chunk gives the next packet's length) and checks every event
// it delivers: a MIDI event of device 0 with a known message kind, a channel
// of 0 to 15 (0 for system messages) and data fields within 7 bits (14 for a
// pitch bend), and never more events than bytes.

#include "core/error_macros.h"
#include "core/os/midi_driver.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/string_name.h"
#include "platform/linux/os_linux.h"
#include "tests/core/os/input_test_utils.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define _check(m_cond)                                                                        \
	if (!(m_cond)) {                                                                          \
		fprintf(stderr, "fuzz_midi_parser: check failed: %s (line %d)\n", #m_cond, __LINE__); \
		abort();                                                                              \
	} else                                                                                    \
		((void)0)

static void _check_event(const Ref<InputEvent> &p_event) {
	const InputEventMIDI *m = Object::cast_to<InputEventMIDI>(p_event.ptr());
	_check(m != nullptr);
	_check(m->get_device() == 0);
	const int message = m->get_message();
	const bool channel_message = message >= MIDI_MESSAGE_NOTE_OFF && message <= MIDI_MESSAGE_PITCH_BEND;
	_check(channel_message || (message >= 0xF0 && message <= 0xFF));
	_check(m->get_channel() >= 0 && m->get_channel() <= (channel_message ? 15 : 0));
	const int pitch_limit = message == MIDI_MESSAGE_PITCH_BEND ? 16383 : 127;
	_check(m->get_pitch() >= 0 && m->get_pitch() <= pitch_limit);
	const int fields[] = { m->get_velocity(), m->get_instrument(), m->get_pressure(), m->get_controller_number(), m->get_controller_value() };
	for (int f : fields) {
		_check(f >= 0 && f <= 127);
	}
	if (!channel_message) {
		_check(m->get_pitch() == 0 && m->get_velocity() == 0 && m->get_controller_value() == 0);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static TestInput *input = nullptr;
	if (!input) {
		_print_line_enabled = false;
		_print_error_enabled = false;
		memnew(OS_Linux);
		StringName::setup();
		input = memnew(TestInput);
	}
	if (p_size > 4096) {
		return 0;
	}

	size_t pos = 0;
	while (pos < p_size) {
		const size_t length = MIN(size_t(p_data[pos]) % 32, p_size - pos - 1);
		pos++;
		std::vector<uint8_t> packet(p_data + pos, p_data + pos + length);
		MIDIDriver::receive_input_packet(0, packet.data(), uint32_t(length));
		_check(input->events.size() <= length);
		for (const Ref<InputEvent> &e : input->events) {
			_check_event(e);
		}
		input->events.clear();
		pos += length;
	}
	return 0;
}
