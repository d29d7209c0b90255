#ifndef TCP_SERVER_H
#define TCP_SERVER_H

#include "core/io/ip.h"
#include "core/io/net_socket.h"
#include "core/io/stream_peer.h"
#include "core/io/stream_peer_tcp.h"

// Listens on a TCP port and hands out each incoming connection as a
// StreamPeerTCP. Never blocks: the owner polls `is_connection_available`.
class TCP_Server : public Reference {
	QNCLASS(TCP_Server, Reference);

protected:
	enum {
		MAX_PENDING_CONNECTIONS = 8
	};

	Ref<NetSocket> _sock;
	static void _bind_methods();

public:
	Error listen(uint16_t p_port, const IP_Address &p_bind_address = IP_Address("*"));
	bool is_listening() const;
	bool is_connection_available() const;
	Ref<StreamPeerTCP> take_connection();

	// Closes the listening socket; connections already taken stay open.
	void stop();

	TCP_Server();
	~TCP_Server() override;
};

#endif // TCP_SERVER_H
