#ifndef STREAM_PEER_BUFFER_H
#define STREAM_PEER_BUFFER_H

#include "core/io/stream_peer.h"

// A stream over an in-memory byte array with one position for reading and
// writing; nothing waits. The array is shared copy-on-write with arrays
// handed in and out, so those never change under a later write.
class StreamPeerBuffer : public StreamPeer {
	QNCLASS(StreamPeerBuffer, StreamPeer);

	PoolVector<uint8_t> data;
	int pointer = 0;

protected:
	static void _bind_methods();

public:
	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;

	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;

	int get_available_bytes() const override;

	void seek(int p_pos);
	int get_size() const;
	int get_position() const;
	void resize(int p_size);

	void set_data_array(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> get_data_array() const;

	void clear();

	Ref<StreamPeerBuffer> duplicate() const;

	StreamPeerBuffer() {}
};

#endif // STREAM_PEER_BUFFER_H
