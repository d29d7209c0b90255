#ifndef MIDI_DRIVER_ALSAMIDI_H
#define MIDI_DRIVER_ALSAMIDI_H

#include "core/os/midi_driver.h"
#include "core/os/thread.h"
#include "core/vector.h"

#include <atomic>

// alsa-lib's types, kept opaque so that its headers stay in the source.
struct _snd_seq;
struct snd_seq_event;

// MIDI input from the ALSA sequencer: a client "Quarn" with one input port
// "Quarn Input", connected by open to every readable port present then. A
// thread of the driver hands each event's MIDI bytes to
// receive_input_packet.
class MIDIDriverALSAMidi : public MIDIDriver {
	struct Source {
		int client = 0;
		int port = 0;
		String name;
	};

	_snd_seq *seq = nullptr;
	int port_in = -1;
	Vector<Source> connected_sources;

	Thread thread;
	std::atomic<bool> exit_thread;
	// Wakes the thread out of its wait when the driver closes.
	int wake_pipe[2] = { -1, -1 };

	static void thread_func(void *p_udata);

public:
	// The MIDI bytes of one sequencer event, at most p_max of them; 0 for
	// an event that carries no MIDI message (system exclusive data and the
	// sequencer's own events included).
	static int event_to_bytes(const snd_seq_event *p_event, uint8_t *r_bytes, int p_max);

	virtual Error open() override;
	virtual void close() override;
	virtual PoolStringArray get_connected_inputs() override;

	// The sequencer address of the input port (-1 when closed), so that
	// another client can send to it.
	int get_client_id() const;
	int get_port() const { return port_in; }

	MIDIDriverALSAMidi();
	virtual ~MIDIDriverALSAMidi();
};

#endif // MIDI_DRIVER_ALSAMIDI_H
