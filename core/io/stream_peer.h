#ifndef STREAM_PEER_H
#define STREAM_PEER_H

#include "core/reference.h"

// The engine's abstract byte stream: five transfers that each concrete
// stream implements, and on top of them the typed value encoding (integers,
// floats, length-prefixed strings and encoded values) in the stream's byte
// order.
class StreamPeer : public Reference {
	QNCLASS(StreamPeer, Reference);

protected:
	static void _bind_methods();

	// Bindings.
	Error _put_data(const PoolVector<uint8_t> &p_data);
	Array _put_partial_data(const PoolVector<uint8_t> &p_data);

	Array _get_data(int p_bytes);
	Array _get_partial_data(int p_bytes);

	bool big_endian = false;

	// Reads a length-prefixed record's p_bytes bytes into r_data. The length
	// comes from the peer, so the buffer grows with what arrives (in chunks
	// of at most what was already read, and at least 64 KiB) instead of
	// being allocated whole up front.
	Error _get_bounded(Vector<uint8_t> &r_data, int p_bytes);

public:
	// Sends all bytes, waiting as the stream needs.
	virtual Error put_data(const uint8_t *p_data, int p_bytes) = 0;
	// Sends what the stream takes now; r_sent says how much.
	virtual Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) = 0;

	// Fills exactly p_bytes, waiting as the stream needs.
	virtual Error get_data(uint8_t *p_buffer, int p_bytes) = 0;
	// Copies what is available now, up to p_bytes; r_received says how much.
	virtual Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) = 0;

	virtual int get_available_bytes() const = 0;

	void set_big_endian(bool p_enable);
	bool is_big_endian_enabled() const;

	void put_8(int8_t p_val);
	void put_u8(uint8_t p_val);
	void put_16(int16_t p_val);
	void put_u16(uint16_t p_val);
	void put_32(int32_t p_val);
	void put_u32(uint32_t p_val);
	void put_64(int64_t p_val);
	void put_u64(uint64_t p_val);
	void put_float(float p_val);
	void put_double(double p_val);
	void put_string(const String &p_string);
	void put_utf8_string(const String &p_string);
	void put_var(const Variant &p_variant, bool p_full_objects = false);

	uint8_t get_u8();
	int8_t get_8();
	uint16_t get_u16();
	int16_t get_16();
	uint32_t get_u32();
	int32_t get_32();
	uint64_t get_u64();
	int64_t get_64();
	float get_float();
	double get_double();
	String get_string(int p_bytes = -1);
	String get_utf8_string(int p_bytes = -1);
	Variant get_var(bool p_allow_objects = false);

	StreamPeer() {}
};

#endif // STREAM_PEER_H
