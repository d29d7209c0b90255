#ifndef MIDI_DRIVER_H
#define MIDI_DRIVER_H

#include "core/variant.h"

// The base of the platform's MIDI driver: it opens the system's MIDI inputs
// and hands every packet it receives to receive_input_packet, which turns
// the MIDI messages into InputEventMIDI events for the input singleton.
class MIDIDriver {
	static MIDIDriver *singleton;
	// The status byte that running status continues: shared by every driver
	// and source, as one delivering thread feeds all of them.
	static uint8_t last_status_byte;
	// Inside a system exclusive message, whose data may span packets.
	static bool in_system_exclusive;

public:
	// The driver made (or set) last; null when none exists.
	static MIDIDriver *get_singleton();
	void set_singleton();

	virtual Error open() = 0;
	virtual void close() = 0;

	virtual PoolStringArray get_connected_inputs();

	// Parses every message of the packet, in order, and delivers one event
	// per message: channel messages (with running status), system common
	// messages and real-time bytes, which may come between the bytes of
	// another message and leave running status alone. System exclusive data
	// is skipped. A message cut short is delivered with the fields it has.
	// The time stamp is not used.
	static void receive_input_packet(uint64_t timestamp, uint8_t *data, uint32_t length);

	MIDIDriver();
	// Clears the singleton when it is this driver.
	virtual ~MIDIDriver();
};

#endif // MIDI_DRIVER_H
