#ifndef UDP_SERVER_H
#define UDP_SERVER_H

#include "core/io/net_socket.h"
#include "core/io/packet_peer_udp.h"

// UDP in the shape of a TCP server: one socket, one PacketPeerUDP per remote
// address and port. A new remote becomes a pending peer until taken; only
// `poll` reads the socket.
class UDPServer : public Reference {
	QNCLASS(UDPServer, Reference);

protected:
	static void _bind_methods();

	struct Peer {
		PacketPeerUDP *peer = nullptr;
		IP_Address ip;
		uint16_t port = 0;

		bool operator==(const Peer &p_other) const {
			return (ip == p_other.ip && port == p_other.port);
		}
	};
	uint8_t recv_buffer[PacketPeerUDP::PACKET_BUFFER_SIZE];

	List<Peer> peers;
	List<Peer> pending;
	int max_pending_connections = 16;

	Ref<NetSocket> _sock;

public:
	void remove_peer(IP_Address p_ip, int p_port);
	Error listen(uint16_t p_port, const IP_Address &p_bind_address = IP_Address("*"));
	Error poll();
	bool is_listening() const;
	bool is_connection_available() const;
	void set_max_pending_connections(int p_max);
	int get_max_pending_connections() const;
	Ref<PacketPeerUDP> take_connection();

	void stop();

	UDPServer();
	~UDPServer() override;
};

#endif // UDP_SERVER_H
