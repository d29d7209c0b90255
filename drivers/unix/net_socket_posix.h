#ifndef NET_SOCKET_POSIX_H
#define NET_SOCKET_POSIX_H

#include "core/io/net_socket.h"

struct sockaddr_storage;

// NetSocket over POSIX sockets. Every descriptor is close-on-exec, and since
// Linux has no per-socket no-SIGPIPE option every send passes MSG_NOSIGNAL.
class NetSocketPosix : public NetSocket {
private:
	int _sock = -1;
	IP::Type _ip_type = IP::TYPE_NONE;
	bool _is_stream = false;

	enum NetError : int {
		ERR_NET_WOULD_BLOCK,
		ERR_NET_IS_CONNECTED,
		ERR_NET_IN_PROGRESS,
		ERR_NET_OTHER
	};

	NetError _get_socket_error() const;
	void _set_socket(int p_sock, IP::Type p_ip_type, bool p_is_stream);
	Error _change_multicast_group(IP_Address p_ip, String p_if_name, bool p_add);

protected:
	static NetSocket *_create_func();

	bool _can_use_ip(const IP_Address &p_ip, const bool p_for_bind) const;

public:
	static void make_default();
	static void cleanup();
	static void _set_ip_port(struct sockaddr_storage *p_addr, IP_Address &r_ip, uint16_t &r_port);
	static size_t _set_addr_storage(struct sockaddr_storage *p_addr, const IP_Address &p_ip, uint16_t p_port, IP::Type p_ip_type);

	Error open(Type p_sock_type, IP::Type &ip_type) override;
	void close() override;
	Error bind(IP_Address p_addr, uint16_t p_port) override;
	Error listen(int p_max_pending) override;
	Error connect_to_host(IP_Address p_host, uint16_t p_port) override;
	Error poll(PollType p_type, int timeout) const override;
	Error recv(uint8_t *p_buffer, int p_len, int &r_read) override;
	Error recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port, bool p_peek = false) override;
	Error send(const uint8_t *p_buffer, int p_len, int &r_sent) override;
	Error sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) override;
	Ref<NetSocket> accept(IP_Address &r_ip, uint16_t &r_port) override;

	bool is_open() const override;
	int get_available_bytes() const override;

	Error set_broadcasting_enabled(bool p_enabled) override;
	void set_blocking_enabled(bool p_enabled) override;
	void set_ipv6_only_enabled(bool p_enabled) override;
	void set_tcp_no_delay_enabled(bool p_enabled) override;
	void set_reuse_address_enabled(bool p_enabled) override;
	void set_reuse_port_enabled(bool p_enabled) override;
	Error join_multicast_group(const IP_Address &p_multi_address, String p_if_name) override;
	Error leave_multicast_group(const IP_Address &p_multi_address, String p_if_name) override;

	NetSocketPosix();
	~NetSocketPosix() override;
};

#endif // NET_SOCKET_POSIX_H
