#ifndef STREAM_PEER_TCP_H
#define STREAM_PEER_TCP_H

#include "core/io/ip.h"
#include "core/io/ip_address.h"
#include "core/io/net_socket.h"
#include "core/io/stream_peer.h"

// A TCP connection as a byte stream. Made by connecting (`connect_to_host`)
// or by a TCP_Server around an accepted connection (`accept_socket`). The
// socket is non-blocking; the status advances only inside `get_status`,
// reads and writes.
class StreamPeerTCP : public StreamPeer {
	QNCLASS(StreamPeerTCP, StreamPeer);

public:
	enum Status : int {
		STATUS_NONE,
		STATUS_CONNECTING,
		STATUS_CONNECTED,
		STATUS_ERROR,
	};

protected:
	Ref<NetSocket> _sock;
	uint64_t timeout = 0;
	Status status = STATUS_NONE;
	IP_Address peer_host;
	uint16_t peer_port = 0;

	Error _connect(const String &p_address, int p_port);
	Error _poll_connection();
	// A wait of the blocking forms: OK once the socket is ready, else the
	// connection is closed and the result is FAILED (also when the peer
	// stays silent for the whole time-out).
	Error _wait_ready(NetSocket::PollType p_type);
	Error write(const uint8_t *p_data, int p_bytes, int &r_sent, bool p_block);
	Error read(uint8_t *p_buffer, int p_bytes, int &r_received, bool p_block);

	static void _bind_methods();

public:
	void accept_socket(Ref<NetSocket> p_sock, IP_Address p_host, uint16_t p_port);

	Error connect_to_host(const IP_Address &p_host, uint16_t p_port);
	bool is_connected_to_host() const;
	IP_Address get_connected_host() const;
	uint16_t get_connected_port() const;
	void disconnect_from_host();

	int get_available_bytes() const override;
	Status get_status();

	void set_no_delay(bool p_enabled);

	// Read and write.
	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;

	// Milliseconds a connection attempt may take, and the longest a blocking
	// transfer waits without progress.
	static uint64_t get_timeout_msec();

	StreamPeerTCP();
	~StreamPeerTCP() override;
};

VARIANT_ENUM_CAST(StreamPeerTCP::Status)

#endif // STREAM_PEER_TCP_H
