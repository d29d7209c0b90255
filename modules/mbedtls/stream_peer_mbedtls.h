#ifndef STREAM_PEER_MBEDTLS_H
#define STREAM_PEER_MBEDTLS_H

#include "core/io/stream_peer_ssl.h"
#include "modules/mbedtls/ssl_context_mbedtls.h"

// A TLS client or server connection over any stream (in practice TCP).
// Reports itself to scripts as StreamPeerSSL.
class StreamPeerMbedTLS : public StreamPeerSSL {
private:
	Status status = STATUS_DISCONNECTED;

	Ref<StreamPeer> base;

	static StreamPeerSSL *_create_func();

	static int bio_recv(void *p_ctx, unsigned char *p_buf, size_t p_len);
	static int bio_send(void *p_ctx, const unsigned char *p_buf, size_t p_len);
	void _cleanup();

protected:
	Ref<SSLContextMbedTLS> ssl_ctx;

	Error _do_handshake();

public:
	void poll() override;
	Error accept_stream(Ref<StreamPeer> p_base, Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain = Ref<X509Certificate>()) override;
	Error connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs = true, const String &p_for_hostname = String(), Ref<X509Certificate> p_valid_cert = Ref<X509Certificate>()) override;
	Status get_status() const override;

	void disconnect_from_stream() override;

	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;

	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;

	int get_available_bytes() const override;

	static void initialize_ssl();
	static void finalize_ssl();

	StreamPeerMbedTLS();
	~StreamPeerMbedTLS() override;
};

#endif // STREAM_PEER_MBEDTLS_H
