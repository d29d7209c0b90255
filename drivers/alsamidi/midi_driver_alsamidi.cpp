#include "drivers/alsamidi/midi_driver_alsamidi.h"

#include "core/error_macros.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

int MIDIDriverALSAMidi::event_to_bytes(const snd_seq_event *p_event, uint8_t *r_bytes, int p_max) {
	uint8_t b[3] = { 0, 0, 0 };
	int n = 0;
	const snd_seq_ev_note_t &note = p_event->data.note;
	const snd_seq_ev_ctrl_t &ctrl = p_event->data.control;
	switch (p_event->type) {
		case SND_SEQ_EVENT_NOTEOFF:
			n = 3, b[0] = 0x80 | (note.channel & 0x0F), b[1] = note.note & 0x7F, b[2] = note.velocity & 0x7F;
			break;
		case SND_SEQ_EVENT_NOTEON:
			n = 3, b[0] = 0x90 | (note.channel & 0x0F), b[1] = note.note & 0x7F, b[2] = note.velocity & 0x7F;
			break;
		case SND_SEQ_EVENT_KEYPRESS:
			n = 3, b[0] = 0xA0 | (note.channel & 0x0F), b[1] = note.note & 0x7F, b[2] = note.velocity & 0x7F;
			break;
		case SND_SEQ_EVENT_CONTROLLER:
			n = 3, b[0] = 0xB0 | (ctrl.channel & 0x0F), b[1] = ctrl.param & 0x7F, b[2] = ctrl.value & 0x7F;
			break;
		case SND_SEQ_EVENT_PGMCHANGE:
			n = 2, b[0] = 0xC0 | (ctrl.channel & 0x0F), b[1] = ctrl.value & 0x7F;
			break;
		case SND_SEQ_EVENT_CHANPRESS:
			n = 2, b[0] = 0xD0 | (ctrl.channel & 0x0F), b[1] = ctrl.value & 0x7F;
			break;
		case SND_SEQ_EVENT_PITCHBEND: {
			// The sequencer carries the bend signed around the centre.
			const int value = CLAMP(ctrl.value + 8192, 0, 16383);
			n = 3, b[0] = 0xE0 | (ctrl.channel & 0x0F), b[1] = value & 0x7F, b[2] = (value >> 7) & 0x7F;
		} break;
		case SND_SEQ_EVENT_QFRAME:
			n = 2, b[0] = 0xF1, b[1] = ctrl.value & 0x7F;
			break;
		case SND_SEQ_EVENT_SONGPOS:
			n = 3, b[0] = 0xF2, b[1] = ctrl.value & 0x7F, b[2] = (ctrl.value >> 7) & 0x7F;
			break;
		case SND_SEQ_EVENT_SONGSEL:
			n = 2, b[0] = 0xF3, b[1] = ctrl.value & 0x7F;
			break;
		case SND_SEQ_EVENT_TUNE_REQUEST:
			n = 1, b[0] = 0xF6;
			break;
		case SND_SEQ_EVENT_CLOCK:
			n = 1, b[0] = 0xF8;
			break;
		case SND_SEQ_EVENT_START:
			n = 1, b[0] = 0xFA;
			break;
		case SND_SEQ_EVENT_CONTINUE:
			n = 1, b[0] = 0xFB;
			break;
		case SND_SEQ_EVENT_STOP:
			n = 1, b[0] = 0xFC;
			break;
		case SND_SEQ_EVENT_SENSING:
			n = 1, b[0] = 0xFE;
			break;
		case SND_SEQ_EVENT_RESET:
			n = 1, b[0] = 0xFF;
			break;
		default:
			return 0;
	}
	if (n > p_max) {
		return 0;
	}
	for (int i = 0; i < n; i++) {
		r_bytes[i] = b[i];
	}
	return n;
}

void MIDIDriverALSAMidi::thread_func(void *p_udata) {
	MIDIDriverALSAMidi *md = static_cast<MIDIDriverALSAMidi *>(p_udata);
	const int count = snd_seq_poll_descriptors_count(md->seq, POLLIN);
	const int total = count + 1;
	struct pollfd fds[16];
	if (total > 16) {
		ERR_PRINT("ALSA: too many sequencer descriptors to wait on.");
		return;
	}
	snd_seq_poll_descriptors(md->seq, fds, count, POLLIN);
	fds[count].fd = md->wake_pipe[0];
	fds[count].events = POLLIN;
	fds[count].revents = 0;

	while (!md->exit_thread.load(std::memory_order_acquire)) {
		if (poll(fds, total, -1) < 0) {
			continue;
		}
		if (md->exit_thread.load(std::memory_order_acquire)) {
			break;
		}
		snd_seq_event_t *event = nullptr;
		// Non-blocking: every event that came, then back to the wait.
		while (snd_seq_event_input(md->seq, &event) >= 0 && event) {
			uint8_t bytes[3];
			const int n = event_to_bytes(event, bytes, 3);
			if (n > 0) {
				receive_input_packet(0, bytes, n);
			}
		}
	}
}

Error MIDIDriverALSAMidi::open() {
	// Opening again would leave the first client open and deliver every
	// event twice: the first is closed.
	close();

	snd_seq_t *handle = nullptr;
	int status = snd_seq_open(&handle, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
	if (status < 0) {
		ERR_PRINT("snd_seq_open failed, code: " + itos(status));
		return ERR_CANT_OPEN;
	}
	seq = handle;
	snd_seq_set_client_name(seq, "Quarn");

	status = snd_seq_create_simple_port(seq, "Quarn Input", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
	if (status < 0) {
		// The client stays until close.
		ERR_PRINT("snd_seq_create_simple_port failed, code: " + itos(status));
		return ERR_CANT_OPEN;
	}
	port_in = status;

	// Every readable port present now; ports that appear later are
	// connected by the next open.
	const int self = snd_seq_client_id(seq);
	snd_seq_client_info_t *client_info = nullptr;
	snd_seq_port_info_t *port_info = nullptr;
	snd_seq_client_info_alloca(&client_info);
	snd_seq_port_info_alloca(&port_info);
	snd_seq_client_info_set_client(client_info, -1);
	while (snd_seq_query_next_client(seq, client_info) >= 0) {
		const int client = snd_seq_client_info_get_client(client_info);
		// The system client announces ports and timers, not music.
		if (client == self || client == SND_SEQ_CLIENT_SYSTEM) {
			continue;
		}
		snd_seq_port_info_set_client(port_info, client);
		snd_seq_port_info_set_port(port_info, -1);
		while (snd_seq_query_next_port(seq, port_info) >= 0) {
			const unsigned int caps = snd_seq_port_info_get_capability(port_info);
			const unsigned int wanted = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
			if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) {
				continue;
			}
			Source source;
			source.client = client;
			source.port = snd_seq_port_info_get_port(port_info);
			source.name = String::utf8(snd_seq_port_info_get_name(port_info));
			snd_seq_connect_from(seq, port_in, source.client, source.port);
			connected_sources.push_back(source);
		}
	}

	if (pipe2(wake_pipe, O_CLOEXEC) != 0) {
		wake_pipe[0] = wake_pipe[1] = -1;
		ERR_PRINT("ALSA: cannot create the MIDI thread's wake pipe.");
		return ERR_CANT_OPEN;
	}
	exit_thread.store(false, std::memory_order_release);
	thread.start(MIDIDriverALSAMidi::thread_func, this);
	return OK;
}

void MIDIDriverALSAMidi::close() {
	exit_thread.store(true, std::memory_order_release);
	if (thread.is_started()) {
		const char wake = 1;
		ssize_t written = write(wake_pipe[1], &wake, 1);
		(void)written;
		thread.wait_to_finish();
	}
	for (int i = 0; i < 2; i++) {
		if (wake_pipe[i] >= 0) {
			::close(wake_pipe[i]);
			wake_pipe[i] = -1;
		}
	}
	if (seq) {
		for (int i = 0; i < connected_sources.size(); i++) {
			snd_seq_disconnect_from(seq, port_in, connected_sources[i].client, connected_sources[i].port);
		}
		if (port_in >= 0) {
			snd_seq_delete_simple_port(seq, port_in);
		}
		snd_seq_close(seq);
		seq = nullptr;
	}
	connected_sources.clear();
	port_in = -1;
}

PoolStringArray MIDIDriverALSAMidi::get_connected_inputs() {
	PoolStringArray list;
	for (int i = 0; i < connected_sources.size(); i++) {
		list.push_back(connected_sources[i].name);
	}
	return list;
}

int MIDIDriverALSAMidi::get_client_id() const {
	return seq ? snd_seq_client_id(seq) : -1;
}

MIDIDriverALSAMidi::MIDIDriverALSAMidi()
    : exit_thread(false) {
}

MIDIDriverALSAMidi::~MIDIDriverALSAMidi() {
	close();
}
