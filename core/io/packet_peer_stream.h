#ifndef PACKET_PEER_STREAM_H
#define PACKET_PEER_STREAM_H

#include "core/io/packet_peer.h"
#include "core/io/stream_peer.h"
#include "core/ring_buffer.h"

// Packets framed over a byte stream: a 32-bit little-endian payload length,
// then the payload. Input is pulled without blocking into a fixed ring and
// cut into packets there; each outgoing frame is written whole with one
// blocking stream write.
class PacketPeerStream : public PacketPeer {
	QNCLASS(PacketPeerStream, PacketPeer);

	// The largest ring; capacities are counted in 32-bit ints.
	static const int MAX_BUFFER_SIZE = 1 << RingBuffer<uint8_t>::MAX_POWER;

	// The payload bytes of an oversized frame not yet dropped.
	mutable uint32_t skip_left = 0;

	mutable Ref<StreamPeer> peer;
	mutable RingBuffer<uint8_t> ring_buffer;
	mutable Vector<uint8_t> input_buffer;
	mutable Vector<uint8_t> output_buffer;

	Error _poll_buffer() const;
	// A frame at the front that announces more than the ring can ever hold
	// is dropped as its bytes arrive (with one error line), so that the link
	// goes on with the frames behind it instead of stalling.
	void _skip_oversized() const;

protected:
	static void _bind_methods();

public:
	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;

	int get_max_packet_size() const override;

	void set_stream_peer(const Ref<StreamPeer> &p_peer);
	Ref<StreamPeer> get_stream_peer() const;
	void set_input_buffer_max_size(int p_max_size);
	int get_input_buffer_max_size() const;
	void set_output_buffer_max_size(int p_max_size);
	int get_output_buffer_max_size() const;

	PacketPeerStream();
	~PacketPeerStream() override;
};

#endif // PACKET_PEER_STREAM_H
