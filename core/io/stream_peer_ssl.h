#ifndef STREAM_PEER_SSL_H
#define STREAM_PEER_SSL_H

#include "core/crypto/crypto.h"
#include "core/io/stream_peer.h"
#include "core/type_info.h"

// A TLS connection over another stream, offered as a stream of plain bytes.
// Only the interface: the TLS module installs the implementation.
class StreamPeerSSL : public StreamPeer {
	QNCLASS(StreamPeerSSL, StreamPeer);

protected:
	static void _bind_methods();

	bool blocking_handshake = true;

public:
	enum Status : int {
		STATUS_DISCONNECTED,
		STATUS_HANDSHAKING,
		STATUS_CONNECTED,
		STATUS_ERROR,
		STATUS_ERROR_HOSTNAME_MISMATCH
	};

	// Filled by the implementation module.
	static StreamPeerSSL *(*_create)();
	static bool available;

	void set_blocking_handshake_enabled(bool p_enabled);
	bool is_blocking_handshake_enabled() const;

	virtual void poll() = 0;
	virtual Error accept_stream(Ref<StreamPeer> p_base, Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain = Ref<X509Certificate>()) = 0;
	virtual Error connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs = true, const String &p_for_hostname = String(), Ref<X509Certificate> p_valid_cert = Ref<X509Certificate>()) = 0;
	virtual Status get_status() const = 0;
	virtual void disconnect_from_stream() = 0;

	static StreamPeerSSL *create();
	static bool is_available();

	StreamPeerSSL() {}
};

VARIANT_ENUM_CAST(StreamPeerSSL::Status)

#endif // STREAM_PEER_SSL_H
