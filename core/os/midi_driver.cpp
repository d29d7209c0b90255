#include "core/os/midi_driver.h"

#include "core/os/input.h"

MIDIDriver *MIDIDriver::singleton = nullptr;
uint8_t MIDIDriver::last_status_byte = 0;
bool MIDIDriver::in_system_exclusive = false;

MIDIDriver *MIDIDriver::get_singleton() {
	return singleton;
}

void MIDIDriver::set_singleton() {
	singleton = this;
}

PoolStringArray MIDIDriver::get_connected_inputs() {
	return PoolStringArray();
}

namespace {

// The number of data bytes a message takes after its status byte.
int _data_length(int p_message) {
	switch (p_message) {
		case MIDI_MESSAGE_NOTE_OFF:
		case MIDI_MESSAGE_NOTE_ON:
		case MIDI_MESSAGE_AFTERTOUCH:
		case MIDI_MESSAGE_CONTROL_CHANGE:
		case MIDI_MESSAGE_PITCH_BEND:
		case MIDI_MESSAGE_SONG_POSITION_POINTER:
			return 2;
		case MIDI_MESSAGE_PROGRAM_CHANGE:
		case MIDI_MESSAGE_CHANNEL_PRESSURE:
		case MIDI_MESSAGE_QUARTER_FRAME:
		case MIDI_MESSAGE_SONG_SELECT:
			return 1;
		default:
			return 0;
	}
}

// One message being assembled from the bytes of a packet.
struct PendingMessage {
	Ref<InputEventMIDI> event;
	uint8_t data[2] = { 0, 0 };
	int length = 0; // Data bytes the message takes.
	int count = 0;  // Data bytes read so far.

	void start(int p_channel, int p_message) {
		event.instance();
		event->set_channel(p_channel);
		event->set_message(p_message);
		length = _data_length(p_message);
		count = 0;
	}

	bool is_complete() const { return count >= length; }

	// Fills the fields from the data bytes (all of them or none: a message
	// cut short keeps only its channel and message), hands the event to the
	// input singleton and forgets it.
	void deliver() {
		if (is_complete()) {
			switch (event->get_message()) {
				case MIDI_MESSAGE_NOTE_OFF:
				case MIDI_MESSAGE_NOTE_ON:
					event->set_pitch(data[0]);
					event->set_velocity(data[1]);
					// A note on with velocity 0 is how running status sends
					// a note off.
					if (event->get_message() == MIDI_MESSAGE_NOTE_ON && data[1] == 0) {
						event->set_message(MIDI_MESSAGE_NOTE_OFF);
					}
					break;
				case MIDI_MESSAGE_AFTERTOUCH:
					event->set_pitch(data[0]);
					event->set_pressure(data[1]);
					break;
				case MIDI_MESSAGE_CONTROL_CHANGE:
					event->set_controller_number(data[0]);
					event->set_controller_value(data[1]);
					break;
				case MIDI_MESSAGE_PROGRAM_CHANGE:
					event->set_instrument(data[0]);
					break;
				case MIDI_MESSAGE_CHANNEL_PRESSURE:
					event->set_pressure(data[0]);
					break;
				case MIDI_MESSAGE_PITCH_BEND:
					event->set_pitch(data[0] | (data[1] << 7));
					break;
				default:
					// The data of system messages is not read.
					break;
			}
		}
		// Packets arrive only while the inputs are open, which needs the
		// input singleton; without one there is nobody to deliver to.
		Input *input = Input::get_singleton();
		if (input) {
			input->parse_input_event(event);
		}
		event.unref();
	}
};

} // namespace

void MIDIDriver::receive_input_packet(uint64_t timestamp, uint8_t *data, uint32_t length) {
	ERR_FAIL_COND(!data && length > 0);

	PendingMessage pending;

	for (uint32_t i = 0; i < length; i++) {
		const uint8_t byte = data[i];

		if (byte >= 0xF8) {
			// Real-time: a message of its own that may come between the bytes
			// of another one, and leaves running status as it was.
			PendingMessage real_time;
			real_time.start(0, byte);
			real_time.deliver();
			continue;
		}

		if (byte & 0x80) {
			// Any other status byte ends the message in progress.
			if (pending.event.is_valid()) {
				pending.deliver();
			}
			const bool ends_system_exclusive = in_system_exclusive && byte == 0xF7;
			in_system_exclusive = false;
			if (byte < 0xF0) {
				last_status_byte = byte;
				pending.start(byte & 0x0F, byte >> 4);
				continue;
			}
			// System common messages cancel running status.
			last_status_byte = 0;
			if (ends_system_exclusive) {
				continue; // The end of exclusive belongs to its message.
			}
			pending.start(0, byte);
			in_system_exclusive = byte == MIDI_MESSAGE_SYSTEM_EXCLUSIVE;
			if (pending.is_complete()) {
				pending.deliver();
			}
			continue;
		}

		// A data byte.
		if (in_system_exclusive) {
			continue;
		}
		if (pending.event.is_null()) {
			if (last_status_byte == 0) {
				continue; // No status to continue: nothing to make of it.
			}
			pending.start(last_status_byte & 0x0F, last_status_byte >> 4);
		}
		pending.data[pending.count++] = byte;
		if (pending.is_complete()) {
			pending.deliver();
		}
	}

	if (pending.event.is_valid()) {
		pending.deliver();
	}
}

MIDIDriver::MIDIDriver() {
	set_singleton();
}

MIDIDriver::~MIDIDriver() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
