// MIDI input from the ALSA sequencer.

#include "drivers/alsamidi/midi_driver_alsamidi.h"

#include "tests/core/os/input_test_utils.h"
#include "tests/core/test_utils.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

snd_seq_event_t note_event(int p_type, int p_channel, int p_note, int p_velocity) {
	snd_seq_event_t ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = p_type;
	ev.data.note.channel = p_channel;
	ev.data.note.note = p_note;
	ev.data.note.velocity = p_velocity;
	return ev;
}

snd_seq_event_t control_event(int p_type, int p_channel, int p_param, int p_value) {
	snd_seq_event_t ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = p_type;
	ev.data.control.channel = p_channel;
	ev.data.control.param = p_param;
	ev.data.control.value = p_value;
	return ev;
}

bool has_sequencer() {
	return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

} // namespace

TEST(MIDIDriverALSAMidi, SequencerEventsBecomeMIDIBytes) {
	struct Case {
		snd_seq_event_t event;
		std::vector<uint8_t> bytes;
	};
	const Case cases[] = {
		{ note_event(SND_SEQ_EVENT_NOTEON, 3, 60, 100), { 0x93, 60, 100 } },
		{ note_event(SND_SEQ_EVENT_NOTEOFF, 0, 61, 0), { 0x80, 61, 0 } },
		{ note_event(SND_SEQ_EVENT_KEYPRESS, 15, 62, 5), { 0xAF, 62, 5 } },
		{ control_event(SND_SEQ_EVENT_CONTROLLER, 1, 7, 127), { 0xB1, 7, 127 } },
		{ control_event(SND_SEQ_EVENT_PGMCHANGE, 2, 0, 42), { 0xC2, 42 } },
		{ control_event(SND_SEQ_EVENT_CHANPRESS, 4, 0, 9), { 0xD4, 9 } },
		// Bends are signed around the centre; the ends are clamped.
		{ control_event(SND_SEQ_EVENT_PITCHBEND, 0, 0, 0), { 0xE0, 0x00, 0x40 } },
		{ control_event(SND_SEQ_EVENT_PITCHBEND, 0, 0, -8192), { 0xE0, 0x00, 0x00 } },
		{ control_event(SND_SEQ_EVENT_PITCHBEND, 0, 0, 8191), { 0xE0, 0x7F, 0x7F } },
		{ control_event(SND_SEQ_EVENT_PITCHBEND, 0, 0, 99999), { 0xE0, 0x7F, 0x7F } },
		{ control_event(SND_SEQ_EVENT_SONGPOS, 0, 0, 300), { 0xF2, 300 & 0x7F, 300 >> 7 } },
		{ control_event(SND_SEQ_EVENT_SONGSEL, 0, 0, 5), { 0xF3, 5 } },
		{ control_event(SND_SEQ_EVENT_QFRAME, 0, 0, 0x21), { 0xF1, 0x21 } },
		{ control_event(SND_SEQ_EVENT_CLOCK, 0, 0, 0), { 0xF8 } },
		{ control_event(SND_SEQ_EVENT_START, 0, 0, 0), { 0xFA } },
		{ control_event(SND_SEQ_EVENT_STOP, 0, 0, 0), { 0xFC } },
		// The sequencer's own notices carry no MIDI message.
		{ control_event(SND_SEQ_EVENT_PORT_SUBSCRIBED, 0, 0, 0), {} },
		{ control_event(SND_SEQ_EVENT_SYSEX, 0, 0, 0), {} },
	};
	for (const Case &c : cases) {
		uint8_t bytes[3] = {};
		const int n = MIDIDriverALSAMidi::event_to_bytes(&c.event, bytes, 3);
		EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + n), c.bytes) << int(c.event.type);
	}
	// Too little room: nothing.
	uint8_t one[1];
	const snd_seq_event_t on = note_event(SND_SEQ_EVENT_NOTEON, 0, 60, 1);
	EXPECT_EQ(MIDIDriverALSAMidi::event_to_bytes(&on, one, 1), 0);
}

TEST(MIDIDriverALSAMidi, ClosedDriverListsNothing) {
	MIDIDriverALSAMidi driver;
	EXPECT_EQ(MIDIDriver::get_singleton(), &driver);
	EXPECT_EQ(driver.get_connected_inputs().size(), 0);
	EXPECT_EQ(driver.get_client_id(), -1);
	driver.close();
	driver.close();
	EXPECT_EQ(driver.get_port(), -1);
}

TEST(MIDIDriverALSAMidi, WithoutASequencerOpenFails) {
	if (has_sequencer()) {
		GTEST_SKIP() << "this machine has a sequencer (/dev/snd/seq)";
	}
	MIDIDriverALSAMidi driver;
	ErrorCapture errors;
	EXPECT_EQ(driver.open(), ERR_CANT_OPEN);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "snd_seq_open failed, code: -2");
	EXPECT_EQ(driver.get_client_id(), -1);
	driver.close();
}

TEST(MIDIDriverALSAMidi, EventsOfAnotherClientArrive) {
	if (!has_sequencer()) {
		GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq is missing: the kernel's snd-seq module is not loaded)";
	}
	setup_input_classes();
	TestInput *input = memnew(TestInput);

	// A sender with one readable port, present before the driver opens.
	snd_seq_t *sender = nullptr;
	ASSERT_GE(snd_seq_open(&sender, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
	snd_seq_set_client_name(sender, "Quarn Test Sender");
	const int sender_port = snd_seq_create_simple_port(sender, "Test Keys", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
	ASSERT_GE(sender_port, 0);

	MIDIDriverALSAMidi driver;
	ASSERT_EQ(driver.open(), OK);
	// A second open starts over: one client, one connection per source.
	ASSERT_EQ(driver.open(), OK);
	const std::vector<String> inputs = elements(driver.get_connected_inputs());
	EXPECT_NE(std::find(inputs.begin(), inputs.end(), String("Test Keys")), inputs.end());

	snd_seq_event_t ev = note_event(SND_SEQ_EVENT_NOTEON, 2, 64, 90);
	snd_seq_ev_set_source(&ev, sender_port);
	snd_seq_ev_set_subs(&ev);
	snd_seq_ev_set_direct(&ev);
	ASSERT_GE(snd_seq_event_output_direct(sender, &ev), 0);

	for (int i = 0; i < 200 && input->events.empty(); i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	driver.close();
	ASSERT_EQ(input->events.size(), 1u);
	Ref<InputEventMIDI> m = input->events[0];
	ASSERT_TRUE(m.is_valid());
	EXPECT_EQ(m->get_message(), 9);
	EXPECT_EQ(m->get_channel(), 2);
	EXPECT_EQ(m->get_pitch(), 64);
	EXPECT_EQ(m->get_velocity(), 90);

	snd_seq_close(sender);
	memdelete(input);
}
