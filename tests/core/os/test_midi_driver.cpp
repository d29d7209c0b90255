#include "core/os/midi_driver.h"

#include "tests/core/os/input_test_utils.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <initializer_list>

// MIDI bytes into MIDI events.

namespace {

class TestMIDIDriver : public MIDIDriver {
public:
	virtual Error open() override { return OK; }
	virtual void close() override {}
};

class MIDIDriverTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { setup_input_classes(); }

	TestInput *input = nullptr;

	void SetUp() override {
		input = memnew(TestInput);
		// Running status is process-wide: a tune request cancels whatever an
		// earlier case left, and its own event is dropped.
		send({ 0xF6 });
		input->events.clear();
	}
	void TearDown() override { memdelete(input); }

	void send(std::initializer_list<uint8_t> p_bytes) {
		std::vector<uint8_t> bytes(p_bytes);
		MIDIDriver::receive_input_packet(0, bytes.data(), uint32_t(bytes.size()));
	}

	// Each delivered event as "message channel pitch velocity instrument
	// pressure controller_number controller_value".
	std::vector<std::string> received() {
		std::vector<std::string> out;
		for (const Ref<InputEvent> &e : input->events) {
			Ref<InputEventMIDI> m = e;
			if (m.is_null()) {
				out.push_back("not a MIDI event");
				continue;
			}
			EXPECT_EQ(m->get_device(), 0);
			char text[128];
			snprintf(text, sizeof(text), "%d %d %d %d %d %d %d %d", m->get_message(), m->get_channel(), m->get_pitch(), m->get_velocity(), m->get_instrument(), m->get_pressure(), m->get_controller_number(), m->get_controller_value());
			out.push_back(text);
		}
		input->events.clear();
		return out;
	}
};

using Events = std::vector<std::string>;

TEST_F(MIDIDriverTest, ChannelMessages) {
	struct Case {
		std::vector<uint8_t> bytes;
		Events events;
	};
	const Case cases[] = {
		{ { 0x90, 0x3C, 0x40 }, { "9 0 60 64 0 0 0 0" } },
		// Velocity 0 is a note off.
		{ { 0x90, 0x3C, 0x00 }, { "8 0 60 0 0 0 0 0" } },
		{ { 0x8F, 0x01, 0x02 }, { "8 15 1 2 0 0 0 0" } },
		{ { 0xA4, 0x10, 0x20 }, { "10 4 16 0 0 32 0 0" } },
		{ { 0xB0, 0x07, 0x64 }, { "11 0 0 0 0 0 7 100" } },
		{ { 0xC5, 0x07 }, { "12 5 0 0 7 0 0 0" } },
		{ { 0xD1, 0x55 }, { "13 1 0 0 0 85 0 0" } },
		{ { 0xE2, 0x01, 0x02 }, { "14 2 257 0 0 0 0 0" } },
		{ { 0xE0, 0x7F, 0x7F }, { "14 0 16383 0 0 0 0 0" } },
		// Cut short: delivered with its channel and message only, and a
		// note on without velocity stays a note on.
		{ { 0x93 }, { "9 3 0 0 0 0 0 0" } },
		{ { 0x93, 0x40 }, { "9 3 0 0 0 0 0 0" } },
		{ { 0xC5 }, { "12 5 0 0 0 0 0 0" } },
		// Nothing in the packet, nothing delivered.
		{ {}, {} },
	};
	for (const Case &c : cases) {
		std::vector<uint8_t> bytes = c.bytes;
		MIDIDriver::receive_input_packet(0, bytes.data(), uint32_t(bytes.size()));
		EXPECT_EQ(received(), c.events) << std::hex << (c.bytes.empty() ? 0 : int(c.bytes[0]));
	}
}

TEST_F(MIDIDriverTest, RunningStatusAcrossPacketsAndWithinOne) {
	send({ 0x91, 0x40, 0x7F });
	send({ 0x40, 0x00 });
	EXPECT_EQ(received(), (Events{ "9 1 64 127 0 0 0 0", "8 1 64 0 0 0 0 0" }));

	// Every message of a packet is delivered, running status included.
	send({ 0x90, 0x3C, 0x40, 0x3E, 0x40 });
	EXPECT_EQ(received(), (Events{ "9 0 60 64 0 0 0 0", "9 0 62 64 0 0 0 0" }));
	send({ 0x90, 0x3C, 0x40, 0xB2, 0x01, 0x02, 0x03, 0x04, 0xC1, 0x05, 0x06 });
	EXPECT_EQ(received(), (Events{ "9 0 60 64 0 0 0 0", "11 2 0 0 0 0 1 2", "11 2 0 0 0 0 3 4", "12 1 0 0 5 0 0 0", "12 1 0 0 6 0 0 0" }));

	// Running status spans drivers and sources: it is one value, here the
	// program change of the last packet.
	TestMIDIDriver other;
	send({ 0x10, 0x20 });
	EXPECT_EQ(received(), (Events{ "12 1 0 0 16 0 0 0", "12 1 0 0 32 0 0 0" }));
}

TEST_F(MIDIDriverTest, DataWithoutStatusIsIgnored) {
	send({ 0x10, 0x20, 0x30 });
	EXPECT_TRUE(received().empty());
}

TEST_F(MIDIDriverTest, RealTimeBytesInterleaveAndKeepRunningStatus) {
	send({ 0xF8 });
	EXPECT_EQ(received(), Events{ "248 0 0 0 0 0 0 0" });

	// A clock between the bytes of a note does not break the note...
	send({ 0x92, 0x3C, 0xF8, 0x40 });
	EXPECT_EQ(received(), (Events{ "248 0 0 0 0 0 0 0", "9 2 60 64 0 0 0 0" }));
	// ...nor end running status.
	send({ 0xFE });
	send({ 0x3E, 0x00 });
	EXPECT_EQ(received(), (Events{ "254 0 0 0 0 0 0 0", "8 2 62 0 0 0 0 0" }));
	send({ 0xFA, 0xFB, 0xFC, 0xFF });
	EXPECT_EQ(received(), (Events{ "250 0 0 0 0 0 0 0", "251 0 0 0 0 0 0 0", "252 0 0 0 0 0 0 0", "255 0 0 0 0 0 0 0" }));
}

TEST_F(MIDIDriverTest, SystemMessagesSkipTheirDataAndCancelRunningStatus) {
	send({ 0x90, 0x3C, 0x40 });
	received();
	// Song position: the data is not read, and not taken for notes.
	send({ 0xF2, 0x10, 0x20 });
	EXPECT_EQ(received(), Events{ "242 0 0 0 0 0 0 0" });
	send({ 0x3C, 0x40 });
	EXPECT_TRUE(received().empty());

	send({ 0xF1, 0x10, 0xF3, 0x05, 0xF6 });
	EXPECT_EQ(received(), (Events{ "241 0 0 0 0 0 0 0", "243 0 0 0 0 0 0 0", "246 0 0 0 0 0 0 0" }));
}

TEST_F(MIDIDriverTest, SystemExclusiveIsOneEventWithItsDataSkipped) {
	send({ 0xF0, 0x7E, 0x00, 0x09, 0x01, 0xF7, 0x91, 0x30, 0x10 });
	EXPECT_EQ(received(), (Events{ "240 0 0 0 0 0 0 0", "9 1 48 16 0 0 0 0" }));
	// Real-time bytes inside it are still delivered; another status byte
	// ends it.
	send({ 0xF0, 0x01, 0xF8, 0x02, 0x80, 0x05, 0x06 });
	EXPECT_EQ(received(), (Events{ "240 0 0 0 0 0 0 0", "248 0 0 0 0 0 0 0", "8 0 5 6 0 0 0 0" }));
	// A sysex continued in the next packet adds nothing; an end of
	// exclusive outside one is a message of its own.
	send({ 0xF0, 0x01 });
	send({ 0x02, 0x03, 0xF7 });
	EXPECT_EQ(received(), Events{ "240 0 0 0 0 0 0 0" });
	send({ 0xF7 });
	EXPECT_EQ(received(), Events{ "247 0 0 0 0 0 0 0" });
}

TEST_F(MIDIDriverTest, StatusBytesAreNeverTakenForData) {
	// 0x80 and 0x90 are status bytes: the first note is cut short, the
	// second too, and no field holds a value above 127.
	send({ 0x90, 0x80, 0x90 });
	EXPECT_EQ(received(), (Events{ "9 0 0 0 0 0 0 0", "8 0 0 0 0 0 0 0", "9 0 0 0 0 0 0 0" }));
}

TEST_F(MIDIDriverTest, EventTextAndDriverSingleton) {
	Ref<InputEventMIDI> m;
	m.instance();
	EXPECT_EQ(u8(m->as_text()), "InputEventMIDI : channel=(0), message=(0)");
	m->set_channel(3);
	m->set_message(MIDI_MESSAGE_CONTROL_CHANGE);
	EXPECT_EQ(u8(m->as_text()), "InputEventMIDI : channel=(3), message=(11)");

	{
		TestMIDIDriver first;
		EXPECT_EQ(MIDIDriver::get_singleton(), &first);
		EXPECT_EQ(first.get_connected_inputs().size(), 0);
		{
			TestMIDIDriver second;
			EXPECT_EQ(MIDIDriver::get_singleton(), &second);
			first.set_singleton();
			EXPECT_EQ(MIDIDriver::get_singleton(), &first);
		}
		EXPECT_EQ(MIDIDriver::get_singleton(), &first);
	}
	EXPECT_EQ(MIDIDriver::get_singleton(), nullptr);
}

TEST_F(MIDIDriverTest, NoInputSingletonDropsEvents) {
	memdelete(input);
	input = nullptr;
	send({ 0x90, 0x3C, 0x40 });
	input = memnew(TestInput);
	EXPECT_TRUE(received().empty());
}

} // namespace
