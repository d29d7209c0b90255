#ifndef PACKET_PEER_UDP_H
#define PACKET_PEER_UDP_H

#include "core/io/ip.h"
#include "core/io/net_socket.h"
#include "core/io/packet_peer.h"
#include "core/ring_buffer.h"

class UDPServer;

// UDP datagrams as packets. A free peer has a socket of its own (listening,
// sending to a destination, or connected to one host); a peer handed out by
// a UDPServer shares the server's socket and receives what the server routes
// to it. Received datagrams queue as records in a ring: source address (16
// bytes), source port (4), payload length (4), payload.
class PacketPeerUDP : public PacketPeer {
	QNCLASS(PacketPeerUDP, PacketPeer);

public:
	// The largest datagram taken in, and so the largest queued payload.
	enum {
		PACKET_BUFFER_SIZE = 65536
	};

protected:
	RingBuffer<uint8_t> rb;
	uint8_t recv_buffer[PACKET_BUFFER_SIZE];
	uint8_t packet_buffer[PACKET_BUFFER_SIZE];
	IP_Address packet_ip;
	int packet_port = 0;
	int queue_count = 0;

	IP_Address peer_addr;
	int peer_port = 0;
	bool connected = false;
	bool blocking = true;
	bool broadcast = false;
	UDPServer *udp_server = nullptr;
	Ref<NetSocket> _sock;

	static void _bind_methods();

	String _get_packet_ip() const;

	Error _set_dest_address(const String &p_address, int p_port);
	Error _poll();
	void _discard_queue();

public:
	void set_blocking_mode(bool p_enable);

	Error listen(int p_port, const IP_Address &p_bind_address = IP_Address("*"), int p_recv_buffer_size = 65536);
	void close();
	Error wait();
	bool is_listening() const;

	// The shared-socket pair is UDPServer's.
	Error connect_shared_socket(Ref<NetSocket> p_sock, IP_Address p_ip, uint16_t p_port, UDPServer *p_server);
	void disconnect_shared_socket();
	// Queues one datagram; ERR_OUT_OF_MEMORY when the ring lacks room.
	Error store_packet(IP_Address p_ip, uint32_t p_port, uint8_t *p_buf, int p_buf_size);
	Error connect_to_host(const IP_Address &p_host, int p_port);
	bool is_connected_to_host() const;

	IP_Address get_packet_address() const;
	int get_packet_port() const;
	void set_dest_address(const IP_Address &p_address, int p_port);

	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	int get_available_packet_count() const override;
	int get_max_packet_size() const override;
	void set_broadcast_enabled(bool p_enabled);
	Error join_multicast_group(IP_Address p_multi_address, String p_if_name);
	Error leave_multicast_group(IP_Address p_multi_address, String p_if_name);

	PacketPeerUDP();
	~PacketPeerUDP() override;
};

#endif // PACKET_PEER_UDP_H
