#ifndef PACKET_PEER_H
#define PACKET_PEER_H

#include "core/object.h"
#include "core/pool_vector.h"
#include "core/reference.h"

// The base of every connection that moves whole packets. Subclasses supply
// the four transport operations; the base adds packets as byte arrays and
// packets that each carry one encoded Variant.
class PacketPeer : public Reference {
	QNCLASS(PacketPeer, Reference);

	Variant _bnd_get_var(bool p_allow_objects = false);

	static void _bind_methods();

	Error _put_packet(const PoolVector<uint8_t> &p_buffer);
	PoolVector<uint8_t> _get_packet();
	Error _get_packet_error() const;

	mutable Error last_get_error = OK;

	bool allow_object_decoding = false;

	int encode_buffer_max_size = 8 * 1024 * 1024;
	PoolVector<uint8_t> encode_buffer;

public:
	virtual int get_available_packet_count() const = 0;
	// The bytes stay the peer's; each subclass says how long they live.
	virtual Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) = 0;
	virtual Error put_packet(const uint8_t *p_buffer, int p_buffer_size) = 0;

	virtual int get_max_packet_size() const = 0;

	virtual Error get_packet_buffer(PoolVector<uint8_t> &r_buffer);
	virtual Error put_packet_buffer(const PoolVector<uint8_t> &p_buffer);

	virtual Error get_var(Variant &r_variant, bool p_allow_objects = false);
	virtual Error put_var(const Variant &p_packet, bool p_full_objects = false);

	void set_allow_object_decoding(bool p_enable);
	bool is_object_decoding_allowed() const;

	void set_encode_buffer_max_size(int p_max_size);
	int get_encode_buffer_max_size() const;

	PacketPeer() {}
	~PacketPeer() override {}
};

#endif // PACKET_PEER_H
