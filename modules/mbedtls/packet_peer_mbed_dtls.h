#ifndef PACKET_PEER_MBED_DTLS_H
#define PACKET_PEER_MBED_DTLS_H

#include "core/io/packet_peer_dtls.h"
#include "modules/mbedtls/ssl_context_mbedtls.h"

#include <mbedtls/timing.h>

// A DTLS client or server connection with one remote endpoint, over a
// PacketPeerUDP. Reports itself to scripts as PacketPeerDTLS.
class PacketPeerMbedDTLS : public PacketPeerDTLS {
private:
	enum {
		PACKET_BUFFER_SIZE = 65536
	};

	uint8_t packet_buffer[PACKET_BUFFER_SIZE];

	Status status = STATUS_DISCONNECTED;
	Ref<PacketPeerUDP> base;

	static PacketPeerDTLS *_create_func();

	static int bio_recv(void *p_ctx, unsigned char *p_buf, size_t p_len);
	static int bio_send(void *p_ctx, const unsigned char *p_buf, size_t p_len);
	void _cleanup();

protected:
	Ref<SSLContextMbedTLS> ssl_ctx;
	mbedtls_timing_delay_context timer;

	Error _do_handshake();
	int _set_cookie();

public:
	void poll() override;
	Error accept_peer(Ref<PacketPeerUDP> p_base, Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert = Ref<X509Certificate>(), Ref<X509Certificate> p_ca_chain = Ref<X509Certificate>(), Ref<CookieContextMbedTLS> p_cookies = Ref<CookieContextMbedTLS>());
	Error connect_to_peer(Ref<PacketPeerUDP> p_base, bool p_validate_certs = true, const String &p_for_hostname = String(), Ref<X509Certificate> p_ca_certs = Ref<X509Certificate>()) override;
	Status get_status() const override;

	void disconnect_from_peer() override;

	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;

	int get_available_packet_count() const override;
	int get_max_packet_size() const override;

	static void initialize_dtls();
	static void finalize_dtls();

	PacketPeerMbedDTLS();
	~PacketPeerMbedDTLS() override;
};

#endif // PACKET_PEER_MBED_DTLS_H
