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
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"
#include "tests/core/os/input_test_utils.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static void _check_event(const Ref<InputEvent> &p_event) {
	const InputEventMIDI *m = Object::cast_to<InputEventMIDI>(p_event.ptr());
	FUZZ_CHECK(m != nullptr);
	FUZZ_CHECK(m->get_device() == 0);
	const int message = m->get_message();
	const bool channel_message = message >= MIDI_MESSAGE_NOTE_OFF && message <= MIDI_MESSAGE_PITCH_BEND;
	FUZZ_CHECK(channel_message || (message >= 0xF0 && message <= 0xFF));
	FUZZ_CHECK(m->get_channel() >= 0 && m->get_channel() <= (channel_message ? 15 : 0));
	const int pitch_limit = message == MIDI_MESSAGE_PITCH_BEND ? 16383 : 127;
	FUZZ_CHECK(m->get_pitch() >= 0 && m->get_pitch() <= pitch_limit);
	const int fields[] = { m->get_velocity(), m->get_instrument(), m->get_pressure(), m->get_controller_number(), m->get_controller_value() };
	for (int f : fields) {
		FUZZ_CHECK(f >= 0 && f <= 127);
	}
	if (!channel_message) {
		FUZZ_CHECK(m->get_pitch() == 0 && m->get_velocity() == 0 && m->get_controller_value() == 0);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static TestInput *input = nullptr;
	if (!input) {
		fuzz_silence_engine();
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
		FUZZ_CHECK(input->events.size() <= length);
		for (const Ref<InputEvent> &e : input->events) {
			_check_event(e);
		}
		input->events.clear();
		pos += length;
	}
	return 0;
}
