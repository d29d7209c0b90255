#include "core/io/packet_peer_stream.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "core/project_settings.h"


void PacketPeerStream::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_stream_peer", "peer"), &PacketPeerStream::set_stream_peer);
	ClassDB::bind_method(D_METHOD("get_stream_peer"), &PacketPeerStream::get_stream_peer);
	ClassDB::bind_method(D_METHOD("set_input_buffer_max_size", "max_size_bytes"), &PacketPeerStream::set_input_buffer_max_size);
	ClassDB::bind_method(D_METHOD("set_output_buffer_max_size", "max_size_bytes"), &PacketPeerStream::set_output_buffer_max_size);
	ClassDB::bind_method(D_METHOD("get_input_buffer_max_size"), &PacketPeerStream::get_input_buffer_max_size);
	ClassDB::bind_method(D_METHOD("get_output_buffer_max_size"), &PacketPeerStream::get_output_buffer_max_size);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "input_buffer_max_size"), "set_input_buffer_max_size", "get_input_buffer_max_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "output_buffer_max_size"), "set_output_buffer_max_size", "get_output_buffer_max_size");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "stream_peer", PROPERTY_HINT_RESOURCE_TYPE, "StreamPeer", 0), "set_stream_peer", "get_stream_peer");
}

void PacketPeerStream::_skip_oversized() const {
	while (true) {
		if (skip_left) {
			skip_left -= uint32_t(ring_buffer.advance_read(int(MIN(skip_left, uint32_t(ring_buffer.data_left())))));
			if (skip_left) {
				return;
			}
		}
		if (ring_buffer.data_left() < 4) {
			return;
		}
		uint8_t lbuf[4];
		ring_buffer.copy(lbuf, 0, 4);
		const uint32_t len = decode_uint32(lbuf);
		const int64_t largest = int64_t(ring_buffer.size()) - 5;
		if (int64_t(len) <= largest) {
			return;
		}
		ERR_PRINT("Dropped a packet of " + uitos(len) + " bytes: the input buffer takes at most " + itos(largest) + ".");
		ring_buffer.advance_read(4);
		skip_left = len;
	}
}

Error PacketPeerStream::_poll_buffer() const {
	ERR_FAIL_COND_V(peer.is_null(), ERR_UNCONFIGURED);

	_skip_oversized();

	int read = 0;
	ERR_FAIL_COND_V(input_buffer.size() < ring_buffer.space_left(), ERR_UNAVAILABLE);
	Error err = peer->get_partial_data(input_buffer.ptrw(), ring_buffer.space_left(), read);
	if (err) {
		return err;
	}
	if (read == 0) {
		return OK;
	}

	int w = ring_buffer.write(&input_buffer[0], read);
	ERR_FAIL_COND_V(w != read, ERR_BUG);

	_skip_oversized();
	return OK;
}

int PacketPeerStream::get_available_packet_count() const {
	_poll_buffer();

	uint32_t remaining = ring_buffer.data_left();

	int ofs = 0;
	int count = 0;

	while (remaining >= 4) {
		uint8_t lbuf[4];
		ring_buffer.copy(lbuf, ofs, 4);
		uint32_t len = decode_uint32(lbuf);
		remaining -= 4;
		ofs += 4;
		if (len > remaining) {
			break;
		}
		remaining -= len;
		ofs += len;
		count++;
	}

	return count;
}

Error PacketPeerStream::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	ERR_FAIL_COND_V(peer.is_null(), ERR_UNCONFIGURED);
	_poll_buffer();

	int remaining = ring_buffer.data_left();
	ERR_FAIL_COND_V(remaining < 4, ERR_UNAVAILABLE);
	uint8_t lbuf[4];
	ring_buffer.copy(lbuf, 0, 4);
	remaining -= 4;
	uint32_t len = decode_uint32(lbuf);
	ERR_FAIL_COND_V(remaining < (int)len, ERR_UNAVAILABLE);

	ERR_FAIL_COND_V(input_buffer.size() < (int)len, ERR_UNAVAILABLE);
	ring_buffer.read(lbuf, 4);
	ring_buffer.read(input_buffer.ptrw(), len);

	*r_buffer = &input_buffer[0];
	r_buffer_size = len;
	return OK;
}

Error PacketPeerStream::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	ERR_FAIL_COND_V(peer.is_null(), ERR_UNCONFIGURED);
	Error err = _poll_buffer();

	if (err) {
		return err;
	}

	if (p_buffer_size == 0) {
		return OK;
	}

	ERR_FAIL_COND_V(p_buffer_size < 0, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_buffer_size + 4 > output_buffer.size(), ERR_INVALID_PARAMETER);

	encode_uint32(p_buffer_size, output_buffer.ptrw());
	uint8_t *dst = &output_buffer.write[4];
	for (int i = 0; i < p_buffer_size; i++) {
		dst[i] = p_buffer[i];
	}

	return peer->put_data(&output_buffer[0], p_buffer_size + 4);
}

int PacketPeerStream::get_max_packet_size() const {
	return output_buffer.size();
}

void PacketPeerStream::set_stream_peer(const Ref<StreamPeer> &p_peer) {
	if (p_peer.ptr() != peer.ptr()) {
		// Bytes of the old stream mean nothing on the new one.
		ring_buffer.advance_read(ring_buffer.data_left());
		skip_left = 0;
	}

	peer = p_peer;
}

Ref<StreamPeer> PacketPeerStream::get_stream_peer() const {
	return peer;
}

void PacketPeerStream::set_input_buffer_max_size(int p_max_size) {
	ERR_FAIL_COND_MSG(p_max_size < 0, "Max size of input buffer size cannot be smaller than 0.");
	ERR_FAIL_COND_MSG(p_max_size > MAX_BUFFER_SIZE - 4, "Max size of input buffer cannot exceed 1073741820 bytes.");
	ERR_FAIL_COND_MSG(ring_buffer.data_left(), "Buffer in use, resizing would cause loss of data.");
	const uint32_t size = next_power_of_2(uint32_t(p_max_size) + 4);
	ring_buffer.resize(__builtin_ctz(size));
	input_buffer.resize(int(size));
}

int PacketPeerStream::get_input_buffer_max_size() const {
	// The ring keeps one byte free, so the largest payload it can hold is its
	// size less the header and that byte.
	return MAX(0, input_buffer.size() - 5);
}

void PacketPeerStream::set_output_buffer_max_size(int p_max_size) {
	ERR_FAIL_COND_MSG(p_max_size > MAX_BUFFER_SIZE - 4, "Max size of output buffer cannot exceed 1073741820 bytes.");
	output_buffer.resize(p_max_size + 4 > 0 ? next_power_of_2(p_max_size + 4) : 0);
}

int PacketPeerStream::get_output_buffer_max_size() const {
	return output_buffer.size() - 4;
}

PacketPeerStream::PacketPeerStream() {
	// Read once per stream; without a store (tools, tests) the registered
	// default.
	const ProjectSettings *ps = ProjectSettings::get_singleton();
	const Variant power = ps ? ps->get_setting("network/limits/packet_peer_stream/max_buffer_po2") : Variant();
	int rbsize = power.get_type() == Variant::NIL ? 16 : int(power);
	if (rbsize < 0) {
		ERR_PRINT("Packet stream buffers cannot be smaller than one byte.");
		rbsize = 0;
	} else if (rbsize > RingBuffer<uint8_t>::MAX_POWER) {
		ERR_PRINT("Packet stream buffers are limited to 2^30 bytes.");
		rbsize = RingBuffer<uint8_t>::MAX_POWER;
	}
	ring_buffer.resize(rbsize);
	input_buffer.resize(1 << rbsize);
	output_buffer.resize(1 << rbsize);
}

PacketPeerStream::~PacketPeerStream() {
}
