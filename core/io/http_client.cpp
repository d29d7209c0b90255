#include "core/io/http_client.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/io/stream_peer_ssl.h"
#include "core/os/os.h"
#include "core/version.h"

const char *HTTPClient::_methods[METHOD_MAX + 1] = {
	"GET",
	"HEAD",
	"POST",
	"PUT",
	"DELETE",
	"OPTIONS",
	"TRACE",
	"CONNECT",
	"PATCH",
	nullptr,
};

namespace {

// CR and LF end a line of the request head and NUL ends the text early, so
// any of them in caller data would let that data add headers or whole
// requests of its own.
bool _has_line_break(const String &p_text) {
	const CharType *s = p_text.ptr();
	for (int i = 0; i < p_text.length(); i++) {
		if (s[i] == '\r' || s[i] == '\n' || s[i] == 0) {
			return true;
		}
	}
	return false;
}

bool _headers_have_line_break(const Vector<String> &p_headers) {
	for (int i = 0; i < p_headers.size(); i++) {
		if (_has_line_break(p_headers[i])) {
			return true;
		}
	}
	return false;
}

// A Content-Length value: one or more decimal digits that fit a signed 64-bit
// integer. Anything else (a sign, letters among the digits, an empty value)
// leaves the body's end unknown.
bool _parse_content_length(const String &p_text, int64_t &r_value) {
	if (p_text.empty()) {
		return false;
	}
	int64_t value = 0;
	const CharType *s = p_text.ptr();
	for (int i = 0; i < p_text.length(); i++) {
		if (s[i] < '0' || s[i] > '9') {
			return false;
		}
		const int digit = int(s[i] - '0');
		if (value > (INT64_MAX - digit) / 10) {
			return false;
		}
		value = value * 10 + digit;
	}
	r_value = value;
	return true;
}

bool _ends_with_crlf(const Vector<uint8_t> &p_buf) {
	const int n = p_buf.size();
	return n >= 2 && p_buf[n - 2] == '\r' && p_buf[n - 1] == '\n';
}

int _hex_digit(uint8_t p_c) {
	if (p_c >= '0' && p_c <= '9') {
		return p_c - '0';
	}
	if (p_c >= 'a' && p_c <= 'f') {
		return p_c - 'a' + 10;
	}
	if (p_c >= 'A' && p_c <= 'F') {
		return p_c - 'A' + 10;
	}
	return -1;
}

} // namespace

Error HTTPClient::connect_to_host(const String &p_host, int p_port, bool p_ssl, bool p_verify_host) {
	close();

	conn_port = p_port;
	conn_host = p_host;
	address_candidates.clear();
	use_ssl = p_ssl;
	verify_host = p_verify_host;

	const String host_lower = conn_host.to_lower();
	if (host_lower.begins_with("http://")) {
		conn_host = conn_host.substr(7, conn_host.length() - 7);
	} else if (host_lower.begins_with("https://")) {
		use_ssl = true;
		conn_host = conn_host.substr(8, conn_host.length() - 8);
	}

	ERR_FAIL_COND_V(conn_host.length() < HOST_MIN_LEN, ERR_INVALID_PARAMETER);
	// The host is written into the Host header (and, through an HTTP proxy,
	// into the request line).
	ERR_FAIL_COND_V_MSG(_has_line_break(conn_host), ERR_INVALID_PARAMETER, "The host must not hold line breaks.");

	if (conn_port < 0) {
		conn_port = use_ssl ? PORT_HTTPS : PORT_HTTP;
	}

	connection = tcp_peer;

	if (use_ssl && https_proxy_port != -1) {
		tunnel_client.instance();
		dial_host = https_proxy_host;
		dial_port = https_proxy_port;
	} else if (!use_ssl && http_proxy_port != -1) {
		dial_host = http_proxy_host;
		dial_port = http_proxy_port;
	} else {
		dial_host = conn_host;
		dial_port = conn_port;
	}

	if (dial_host.is_valid_ip_address()) {
		const Error err = tcp_peer->connect_to_host(IP_Address(dial_host), uint16_t(dial_port));
		if (err) {
			status = STATUS_CANT_CONNECT;
			return err;
		}
		status = STATUS_CONNECTING;
		return OK;
	}

	IP *ip = IP::get_singleton();
	resolving = ip ? ip->resolve_hostname_queue_item(dial_host, IP::TYPE_ANY) : IP::RESOLVER_INVALID_ID;
	if (resolving == IP::RESOLVER_INVALID_ID) {
		status = STATUS_CANT_RESOLVE;
		return ERR_CANT_RESOLVE;
	}
	status = STATUS_RESOLVING;
	return OK;
}

void HTTPClient::set_connection(const Ref<StreamPeer> &p_connection) {
	ERR_FAIL_COND_MSG(p_connection.is_null(), "Connection is not a reference to a valid StreamPeer object.");

	if (use_ssl && !p_connection->is_class("StreamPeerSSL")) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"Object::cast_to<StreamPeerSSL>(p_connection.ptr())\" is null.", "Connection is not a reference to a valid StreamPeerSSL object.");
		return;
	}

	if (connection == p_connection) {
		return;
	}

	close();
	connection = p_connection;
	status = STATUS_CONNECTED;
}

Ref<StreamPeer> HTTPClient::get_connection() const {
	return connection;
}

bool HTTPClient::_check_request_url(Method p_method, const String &p_url) {
	if (_has_line_break(p_url)) {
		return false;
	}
	switch (p_method) {
		case METHOD_CONNECT: {
			// A host, a colon and a port.
			const int pos = p_url.find_char(':');
			return pos > 0 && pos < p_url.length() - 1;
		}
		case METHOD_OPTIONS: {
			if (p_url == "*") {
				return true;
			}
			[[fallthrough]];
		}
		default:
			return p_url.begins_with("/") || p_url.begins_with("http://") || p_url.begins_with("https://");
	}
}

String HTTPClient::_compose_head(Method p_method, const String &p_url, const Vector<String> &p_headers, int p_body_size) const {
	String uri = p_url;
	if (!use_ssl && http_proxy_port != -1) {
		uri = "http://" + conn_host + ":" + itos(conn_port) + p_url;
	}

	String request = String(_methods[p_method]) + " " + uri + " HTTP/1.1\r\n";
	bool add_host = true;
	bool add_clen = p_body_size > 0;
	bool add_uagent = true;
	bool add_accept = true;
	for (int i = 0; i < p_headers.size(); i++) {
		const String &header = p_headers[i];
		request += header + "\r\n";
		if (add_host && header.findn("Host:") == 0) {
			add_host = false;
		}
		if (add_clen && header.findn("Content-Length:") == 0) {
			add_clen = false;
		}
		if (add_uagent && header.findn("User-Agent:") == 0) {
			add_uagent = false;
		}
		if (add_accept && header.findn("Accept:") == 0) {
			add_accept = false;
		}
	}
	if (add_host) {
		if ((use_ssl && conn_port == PORT_HTTPS) || (!use_ssl && conn_port == PORT_HTTP)) {
			// Don't append the standard ports.
			request += "Host: " + conn_host + "\r\n";
		} else {
			request += "Host: " + conn_host + ":" + itos(conn_port) + "\r\n";
		}
	}
	if (add_clen) {
		request += "Content-Length: " + itos(p_body_size) + "\r\n";
	}
	if (add_uagent) {
		OS *os = OS::get_singleton();
		const String platform = os ? os->get_name() : String("Unknown");
		request += "User-Agent: QuarnEngine/" + itos(VERSION_MAJOR) + "." + itos(VERSION_MINOR) + "." + itos(VERSION_PATCH) + "." VERSION_STATUS "." VERSION_BUILD " (" + platform + ")\r\n";
	}
	if (add_accept) {
		request += "Accept: */*\r\n";
	}
	request += "\r\n";
	return request;
}

Error HTTPClient::_request(Method p_method, const String &p_url, const Vector<String> &p_headers, const uint8_t *p_body, int p_body_size) {
	ERR_FAIL_INDEX_V(p_method, METHOD_MAX, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!_check_request_url(p_method, p_url), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V_MSG(_headers_have_line_break(p_headers), ERR_INVALID_PARAMETER, "Request headers must not hold line breaks.");
	ERR_FAIL_COND_V(status != STATUS_CONNECTED, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(connection.is_null(), ERR_INVALID_DATA);

	const CharString head = _compose_head(p_method, p_url, p_headers, p_body_size).utf8();
	const int head_size = head.length();
	// Head and body go out in one write.
	Vector<uint8_t> data;
	data.resize(head_size + p_body_size);
	uint8_t *w = data.ptrw();
	memcpy(w, head.get_data(), head_size);
	if (p_body_size > 0) {
		memcpy(w + head_size, p_body, p_body_size);
	}

	const Error err = connection->put_data(data.ptr(), data.size());
	if (err) {
		close();
		status = STATUS_CONNECTION_ERROR;
		return err;
	}

	status = STATUS_REQUESTING;
	is_head_request = p_method == METHOD_HEAD;
	is_connect_request = p_method == METHOD_CONNECT;
	return OK;
}

Error HTTPClient::request_raw(Method p_method, const String &p_url, const Vector<String> &p_headers, const PoolVector<uint8_t> &p_body) {
	PoolVector<uint8_t>::Read r = p_body.read();
	return _request(p_method, p_url, p_headers, r.ptr(), p_body.size());
}

Error HTTPClient::request(Method p_method, const String &p_url, const Vector<String> &p_headers, const String &p_body) {
	const CharString body = p_body.utf8();
	return _request(p_method, p_url, p_headers, (const uint8_t *)body.get_data(), body.length());
}

void HTTPClient::close() {
	if (tcp_peer->get_status() != StreamPeerTCP::STATUS_NONE) {
		tcp_peer->disconnect_from_host();
	}

	connection.unref();
	tunnel_client.unref();
	status = STATUS_DISCONNECTED;
	is_head_request = false;
	is_connect_request = false;

	if (resolving != IP::RESOLVER_INVALID_ID) {
		IP *ip = IP::get_singleton();
		if (ip) {
			ip->erase_resolve_item(resolving);
		}
		resolving = IP::RESOLVER_INVALID_ID;
	}

	address_candidates.clear();
	response_headers.clear();
	response_head.clear();
	chunk_buffer.clear();
	body_length = -1;
	body_bytes_left = 0;
	chunk_bytes_left = 0;
	in_chunk_trailer = false;
	read_until_close = false;
	response_code = 0;
	tls_handshaking = false;
}

// Starts the TCP connection to the first candidate that takes it. The
// candidates are consumed from the front.
Error HTTPClient::_start_connection_to_candidate() {
	Error err = ERR_BUG;
	while (address_candidates.size()) {
		const IP_Address addr = IP_Address(String(address_candidates.pop_front()));
		err = tcp_peer->connect_to_host(addr, uint16_t(dial_port));
		if (err == OK) {
			return OK;
		}
	}
	return err;
}

Error HTTPClient::_poll_resolving() {
	ERR_FAIL_COND_V(resolving == IP::RESOLVER_INVALID_ID, ERR_BUG);

	IP *ip = IP::get_singleton();
	const IP::ResolverStatus rstatus = ip ? ip->get_resolve_item_status(resolving) : IP::RESOLVER_STATUS_NONE;
	switch (rstatus) {
		case IP::RESOLVER_STATUS_WAITING:
			return OK;
		case IP::RESOLVER_STATUS_DONE: {
			address_candidates = ip->get_resolve_item_addresses(resolving);
			ip->erase_resolve_item(resolving);
			resolving = IP::RESOLVER_INVALID_ID;
			const Error err = _start_connection_to_candidate();
			if (err) {
				status = STATUS_CANT_CONNECT;
				return err;
			}
			status = STATUS_CONNECTING;
			return OK;
		}
		case IP::RESOLVER_STATUS_NONE:
		case IP::RESOLVER_STATUS_ERROR:
		default: {
			if (ip) {
				ip->erase_resolve_item(resolving);
			}
			resolving = IP::RESOLVER_INVALID_ID;
			close();
			status = STATUS_CANT_RESOLVE;
			return ERR_CANT_RESOLVE;
		}
	}
}

Error HTTPClient::_poll_connecting() {
	const StreamPeerTCP::Status s = tcp_peer->get_status();
	switch (s) {
		case StreamPeerTCP::STATUS_CONNECTING:
			return OK;
		case StreamPeerTCP::STATUS_CONNECTED: {
			if (!use_ssl) {
				address_candidates.clear();
				status = STATUS_CONNECTED;
				return OK;
			}
			if (tunnel_client.is_valid()) {
				return _poll_tunnel();
			}
			return _poll_tls();
		}
		case StreamPeerTCP::STATUS_NONE:
		case StreamPeerTCP::STATUS_ERROR:
		default: {
			Error err = ERR_CANT_CONNECT;
			while (address_candidates.size() > 0) {
				tcp_peer->disconnect_from_host();
				const IP_Address addr = IP_Address(String(address_candidates.pop_front()));
				err = tcp_peer->connect_to_host(addr, uint16_t(dial_port));
				if (err == OK) {
					return OK;
				}
			}
			close();
			status = STATUS_CANT_CONNECT;
			return err;
		}
	}
}

Error HTTPClient::_poll_tunnel() {
	Error err = tunnel_client->poll();
	if (err == ERR_UNCONFIGURED) {
		tunnel_client->set_connection(tcp_peer);
		const String target = conn_host + ":" + itos(conn_port);
		Vector<String> headers;
		headers.push_back("Host: " + target);
		err = tunnel_client->request(METHOD_CONNECT, target, headers);
		if (err != OK) {
			status = STATUS_CANT_CONNECT;
			return err;
		}
	} else if (err != OK) {
		status = STATUS_CANT_CONNECT;
		return err;
	}

	switch (tunnel_client->get_status()) {
		case STATUS_DISCONNECTED:
		case STATUS_RESOLVING:
		case STATUS_CONNECTING: {
			status = STATUS_CANT_CONNECT;
			ERR_FAIL_V(ERR_BUG);
		}
		case STATUS_REQUESTING:
			return OK;
		case STATUS_BODY:
			tunnel_client->read_response_body_chunk();
			return OK;
		case STATUS_CONNECTED: {
			if (tunnel_client->get_response_code() == RESPONSE_OK) {
				tunnel_client.unref();
				return OK;
			}
			status = STATUS_CANT_CONNECT;
			return ERR_CANT_CONNECT;
		}
		case STATUS_CANT_RESOLVE:
		case STATUS_CANT_CONNECT:
		case STATUS_CONNECTION_ERROR:
		case STATUS_SSL_HANDSHAKE_ERROR:
		default:
			status = STATUS_CANT_CONNECT;
			return ERR_CANT_CONNECT;
	}
}

Error HTTPClient::_poll_tls() {
	Ref<StreamPeerSSL> tls;
	if (!tls_handshaking) {
		// No TLS implementation means no handshake can start: the client ends
		// as a failed handshake does.
		tls = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		if (tls.is_null()) {
			close();
			status = STATUS_SSL_HANDSHAKE_ERROR;
			return ERR_CANT_CONNECT;
		}
		tls->set_blocking_handshake_enabled(false);
		if (tls->connect_to_stream(tcp_peer, verify_host, conn_host) != OK) {
			close();
			status = STATUS_SSL_HANDSHAKE_ERROR;
			return ERR_CANT_CONNECT;
		}
		connection = tls;
		tls_handshaking = true;
	} else {
		tls = connection;
		if (tls.is_null()) {
			close();
			status = STATUS_SSL_HANDSHAKE_ERROR;
			return ERR_CANT_CONNECT;
		}
		tls->poll();
	}

	switch (tls->get_status()) {
		case StreamPeerSSL::STATUS_CONNECTED:
			tls_handshaking = false;
			address_candidates.clear();
			status = STATUS_CONNECTED;
			return OK;
		case StreamPeerSSL::STATUS_HANDSHAKING:
			return OK;
		default:
			close();
			status = STATUS_SSL_HANDSHAKE_ERROR;
			return ERR_CANT_CONNECT;
	}
}

Error HTTPClient::_poll_liveness() {
	if (use_ssl) {
		Ref<StreamPeerSSL> tls = connection;
		if (tls.is_valid()) {
			tls->poll();
		}
		if (tls.is_null() || tls->get_status() != StreamPeerSSL::STATUS_CONNECTED) {
			status = STATUS_CONNECTION_ERROR;
			return ERR_CONNECTION_ERROR;
		}
		return OK;
	}

	// The stream to judge is the one in use: the client's own TCP peer, or
	// the TCP peer handed in with set_connection (a tunnel client is handed
	// its outer client's). Another kind of stream has no connection state to
	// ask, and is taken to be up.
	StreamPeerTCP *tcp = Object::cast_to<StreamPeerTCP>(connection.ptr());
	if (connection.is_null()) {
		tcp = tcp_peer.ptr();
	}
	if (!tcp || tcp->get_status() == StreamPeerTCP::STATUS_CONNECTED) {
		return OK;
	}

	if (status == STATUS_BODY && read_until_close && tcp->get_status() == StreamPeerTCP::STATUS_NONE) {
		// The server closed a body framed by its closing, after every byte of
		// it had been read: that is the body's end, not a failure.
		close();
		return OK;
	}

	status = STATUS_CONNECTION_ERROR;
	return ERR_CONNECTION_ERROR;
}

Error HTTPClient::_poll_response_head() {
	while (true) {
		uint8_t byte;
		int rec = 0;
		const Error err = _get_http_data(&byte, 1, rec);
		if (err != OK) {
			close();
			status = STATUS_CONNECTION_ERROR;
			return ERR_CONNECTION_ERROR;
		}
		if (rec == 0) {
			// Continued at the next poll.
			return OK;
		}

		if (response_head.size() >= RESPONSE_HEAD_MAX) {
			ERR_PRINT("HTTP response head larger than " + itos(RESPONSE_HEAD_MAX) + " bytes.");
			close();
			status = STATUS_CONNECTION_ERROR;
			return ERR_CONNECTION_ERROR;
		}
		response_head.push_back(byte);
		const int rs = response_head.size();
		if ((rs >= 2 && response_head[rs - 2] == '\n' && response_head[rs - 1] == '\n') ||
		    (rs >= 4 && response_head[rs - 4] == '\r' && response_head[rs - 3] == '\n' && response_head[rs - 2] == '\r' && response_head[rs - 1] == '\n')) {
			return _parse_response_head();
		}
	}
}

Error HTTPClient::_parse_response_head() {
	String response;
	// Up to the first zero byte, as a C text would end.
	int text_len = 0;
	while (text_len < response_head.size() && response_head[text_len] != 0) {
		text_len++;
	}
	response.parse_utf8((const char *)response_head.ptr(), text_len);
	const Vector<String> responses = response.split("\n");

	chunked = false;
	body_length = -1;
	body_bytes_left = 0;
	chunk_bytes_left = 0;
	in_chunk_trailer = false;
	read_until_close = false;
	response_head.clear();
	response_headers.clear();
	response_code = RESPONSE_OK;
	// An HTTP/1.0 server closes after its response unless it says it keeps
	// the connection, so its body may run until the close.
	const bool http_1_0 = !responses.empty() && responses[0].begins_with("HTTP/1.0");
	bool close_header = false;
	bool keep_alive_header = false;
	bool bad_length = false;

	for (int i = 0; i < responses.size(); i++) {
		const String header = responses[i].strip_edges();
		if (header.empty()) {
			continue;
		}
		const String s = header.to_lower();
		if (s.begins_with("content-length:")) {
			int64_t length = 0;
			const String value = s.substr(s.find_char(':') + 1).strip_edges();
			// A second, differing length makes the end of the body ambiguous.
			if (!_parse_content_length(value, length) || (body_length != -1 && body_length != length)) {
				bad_length = true;
			} else {
				body_length = length;
				body_bytes_left = length;
			}
		} else if (s.begins_with("transfer-encoding:")) {
			const String encoding = header.substr(header.find_char(':') + 1).strip_edges();
			if (encoding == "chunked") {
				chunked = true;
			}
		} else if (s.begins_with("connection: close")) {
			close_header = true;
		} else if (s.begins_with("connection: keep-alive")) {
			keep_alive_header = true;
		}

		if (i == 0 && responses[i].begins_with("HTTP")) {
			response_code = responses[i].get_slice(" ", 1).to_int();
		} else {
			response_headers.push_back(header);
		}
	}
	const bool keep_alive = !close_header && (!http_1_0 || keep_alive_header);

	if (bad_length) {
		// A length that cannot be read leaves the body's end unknown, and
		// reading on would take the next response for this one's body.
		ERR_PRINT("HTTP Invalid Content-Length.");
		close();
		status = STATUS_CONNECTION_ERROR;
		return ERR_CONNECTION_ERROR;
	}

	if (is_head_request || (is_connect_request && response_code / 100 == 2)) {
		// No body follows, whatever the head says: a HEAD response describes
		// the body it leaves out, and a tunnel accepted by the proxy carries
		// the tunnelled bytes next.
		body_length = 0;
		body_bytes_left = 0;
		chunked = false;
		status = STATUS_BODY;
	} else if (body_length != -1 || chunked) {
		status = STATUS_BODY;
	} else if (!keep_alive) {
		read_until_close = true;
		status = STATUS_BODY;
	} else {
		status = STATUS_CONNECTED;
	}
	return OK;
}

Error HTTPClient::poll() {
	switch (status) {
		case STATUS_DISCONNECTED:
			return ERR_UNCONFIGURED;
		case STATUS_RESOLVING:
			return _poll_resolving();
		case STATUS_CANT_RESOLVE:
			return ERR_CANT_RESOLVE;
		case STATUS_CONNECTING:
			return _poll_connecting();
		case STATUS_CANT_CONNECT:
			return ERR_CANT_CONNECT;
		case STATUS_CONNECTED:
		case STATUS_BODY:
			return _poll_liveness();
		case STATUS_REQUESTING:
			return _poll_response_head();
		case STATUS_CONNECTION_ERROR:
		case STATUS_SSL_HANDSHAKE_ERROR:
		default:
			return ERR_CONNECTION_ERROR;
	}
}

Error HTTPClient::_get_http_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	if (!blocking_mode) {
		r_received = 0;
		return connection->get_partial_data(p_buffer, p_bytes, r_received);
	}

	r_received = 0;
	while (r_received < p_bytes) {
		int read = 0;
		const Error err = connection->get_partial_data(p_buffer + r_received, p_bytes - r_received, read);
		if (err == ERR_FILE_EOF) {
			r_received += read;
			return err;
		}
		if (err != OK) {
			return err;
		}
		r_received += read;
	}
	return OK;
}

bool HTTPClient::_chunk_step(PoolVector<uint8_t> &r_result, Error &r_err) {
	if (in_chunk_trailer) {
		uint8_t b;
		int rec = 0;
		r_err = _get_http_data(&b, 1, rec);
		if (rec == 0) {
			return false;
		}
		chunk_buffer.push_back(b);
		if (_ends_with_crlf(chunk_buffer)) {
			const bool end = chunk_buffer.size() == 2;
			chunk_buffer.clear();
			if (end) {
				in_chunk_trailer = false;
				status = STATUS_CONNECTED;
				return false;
			}
			// A trailer line: dropped.
		}
		return r_err == OK;
	}

	if (chunk_bytes_left == 0) {
		uint8_t b;
		int rec = 0;
		r_err = _get_http_data(&b, 1, rec);
		if (rec == 0) {
			return false;
		}
		chunk_buffer.push_back(b);

		if (chunk_buffer.size() > 32) {
			ERR_PRINT("HTTP Invalid chunk hex len");
			status = STATUS_CONNECTION_ERROR;
			return false;
		}

		if (chunk_buffer.size() > 2 && _ends_with_crlf(chunk_buffer)) {
			int len = 0;
			for (int i = 0; i < chunk_buffer.size() - 2; i++) {
				const int v = _hex_digit(chunk_buffer[i]);
				if (v < 0) {
					ERR_PRINT("HTTP Chunk len not in hex!!");
					status = STATUS_CONNECTION_ERROR;
					return false;
				}
				len = len * 16 + v;
				if (len > (1 << 24)) {
					ERR_PRINT("HTTP Chunk too big!! >16mb");
					status = STATUS_CONNECTION_ERROR;
					return false;
				}
			}

			if (len == 0) {
				// The last chunk; its trailer is read by the next call.
				in_chunk_trailer = true;
				chunk_buffer.clear();
				return false;
			}

			chunk_bytes_left = len + 2;
			chunk_buffer.resize(chunk_bytes_left);
		}
		return r_err == OK;
	}

	int rec = 0;
	r_err = _get_http_data(chunk_buffer.ptrw() + chunk_buffer.size() - chunk_bytes_left, chunk_bytes_left, rec);
	if (rec == 0) {
		return false;
	}
	chunk_bytes_left -= rec;

	if (chunk_bytes_left > 0) {
		// The chunk goes on at the next call.
		return false;
	}

	if (!_ends_with_crlf(chunk_buffer)) {
		ERR_PRINT("HTTP Invalid chunk terminator (not \\r\\n)");
		status = STATUS_CONNECTION_ERROR;
		return false;
	}

	const int data_size = chunk_buffer.size() - 2;
	r_result.resize(data_size);
	{
		PoolVector<uint8_t>::Write w = r_result.write();
		memcpy(w.ptr(), chunk_buffer.ptr(), data_size);
	}
	chunk_buffer.clear();
	return false;
}

PoolVector<uint8_t> HTTPClient::read_response_body_chunk() {
	ERR_FAIL_COND_V(status != STATUS_BODY, PoolByteArray());

	PoolVector<uint8_t> ret;
	Error err = OK;

	if (chunked) {
		while (_chunk_step(ret, err)) {
		}
	} else {
		const int64_t to_read = read_until_close ? read_chunk_size : MIN(body_bytes_left, int64_t(read_chunk_size));
		ret.resize(int(to_read));
		int64_t filled = 0;
		{
			PoolVector<uint8_t>::Write w = ret.write();
			while (filled < to_read) {
				int rec = 0;
				err = _get_http_data(w.ptr() + filled, int(to_read - filled), rec);
				filled += rec;
				if (!read_until_close) {
					body_bytes_left -= rec;
				}
				if (rec == 0 || err != OK) {
					break;
				}
			}
		}
		if (filled < to_read) {
			ret.resize(int(filled));
		}
	}

	if (err != OK) {
		close();
		status = err == ERR_FILE_EOF ? STATUS_DISCONNECTED : STATUS_CONNECTION_ERROR;
	} else if (!chunked && !read_until_close && body_bytes_left == 0) {
		status = STATUS_CONNECTED;
	}

	return ret;
}

HTTPClient::Status HTTPClient::get_status() const {
	return status;
}

bool HTTPClient::has_response() const {
	return response_headers.size() != 0;
}

bool HTTPClient::is_response_chunked() const {
	return chunked;
}

int HTTPClient::get_response_code() const {
	return response_code;
}

Error HTTPClient::get_response_headers(List<String> *r_response) {
	if (!response_headers.size()) {
		return ERR_INVALID_PARAMETER;
	}
	for (int i = 0; i < response_headers.size(); i++) {
		r_response->push_back(response_headers[i]);
	}
	response_headers.clear();
	return OK;
}

int64_t HTTPClient::get_response_body_length() const {
	return body_length;
}

void HTTPClient::set_blocking_mode(bool p_enable) {
	blocking_mode = p_enable;
}

bool HTTPClient::is_blocking_mode_enabled() const {
	return blocking_mode;
}

void HTTPClient::set_read_chunk_size(int p_size) {
	ERR_FAIL_COND(p_size < 256 || p_size > (1 << 24));
	read_chunk_size = p_size;
}

int HTTPClient::get_read_chunk_size() const {
	return read_chunk_size;
}

void HTTPClient::set_http_proxy(const String &p_host, int p_port) {
	if (p_host.empty() || p_port == -1) {
		http_proxy_host = "";
		http_proxy_port = -1;
	} else {
		http_proxy_host = p_host;
		http_proxy_port = p_port;
	}
}

void HTTPClient::set_https_proxy(const String &p_host, int p_port) {
	if (p_host.empty() || p_port == -1) {
		https_proxy_host = "";
		https_proxy_port = -1;
	} else {
		https_proxy_host = p_host;
		https_proxy_port = p_port;
	}
}

String HTTPClient::query_string_from_dict(const Dictionary &p_dict) {
	String query = "";
	for (const Variant *key = p_dict.next(); key; key = p_dict.next(key)) {
		const String encoded_key = String(*key).http_escape();
		const Variant &value = p_dict[*key];
		switch (value.get_type()) {
			case Variant::ARRAY: {
				const Array values = value;
				for (int i = 0; i < values.size(); i++) {
					query += "&" + encoded_key + "=" + String(values[i]).http_escape();
				}
				break;
			}
			case Variant::NIL: {
				query += "&" + encoded_key;
				break;
			}
			default: {
				query += "&" + encoded_key + "=" + String(value).http_escape();
			}
		}
	}
	return query.empty() ? query : query.substr(1);
}

PoolStringArray HTTPClient::_get_response_headers() {
	List<String> rh;
	get_response_headers(&rh);
	PoolStringArray ret;
	ret.resize(rh.size());
	int idx = 0;
	for (const List<String>::Element *E = rh.front(); E; E = E->next()) {
		ret.set(idx++, E->get());
	}
	return ret;
}

Dictionary HTTPClient::_get_response_headers_as_dictionary() {
	List<String> rh;
	get_response_headers(&rh);
	Dictionary ret;
	for (const List<String>::Element *E = rh.front(); E; E = E->next()) {
		const String &s = E->get();
		const int sp = s.find_char(':');
		if (sp == -1) {
			continue;
		}
		const String key = s.substr(0, sp).strip_edges();
		const String value = s.substr(sp + 1).strip_edges();
		ret[key] = value;
	}
	return ret;
}

Error HTTPClient::_request_raw(Method p_method, const String &p_url, const PoolVector<String> &p_headers, const PoolVector<uint8_t> &p_body) {
	Vector<String> headers;
	headers.resize(p_headers.size());
	PoolVector<String>::Read r = p_headers.read();
	for (int i = 0; i < p_headers.size(); i++) {
		headers.write[i] = r[i];
	}
	return request_raw(p_method, p_url, headers, p_body);
}

Error HTTPClient::_request_bind(Method p_method, const String &p_url, const PoolVector<String> &p_headers, const String &p_body) {
	Vector<String> headers;
	headers.resize(p_headers.size());
	PoolVector<String>::Read r = p_headers.read();
	for (int i = 0; i < p_headers.size(); i++) {
		headers.write[i] = r[i];
	}
	return request(p_method, p_url, headers, p_body);
}

void HTTPClient::_bind_methods() {
	ClassDB::bind_method(D_METHOD("connect_to_host", "host", "port", "use_ssl", "verify_host"), &HTTPClient::connect_to_host, DEFVAL(-1), DEFVAL(false), DEFVAL(true));
	ClassDB::bind_method(D_METHOD("set_connection", "connection"), &HTTPClient::set_connection);
	ClassDB::bind_method(D_METHOD("get_connection"), &HTTPClient::get_connection);
	ClassDB::bind_method(D_METHOD("request_raw", "method", "url", "headers", "body"), &HTTPClient::_request_raw);
	ClassDB::bind_method(D_METHOD("request", "method", "url", "headers", "body"), &HTTPClient::_request_bind, DEFVAL(String()));
	ClassDB::bind_method(D_METHOD("close"), &HTTPClient::close);

	ClassDB::bind_method(D_METHOD("has_response"), &HTTPClient::has_response);
	ClassDB::bind_method(D_METHOD("is_response_chunked"), &HTTPClient::is_response_chunked);
	ClassDB::bind_method(D_METHOD("get_response_code"), &HTTPClient::get_response_code);
	ClassDB::bind_method(D_METHOD("get_response_headers"), &HTTPClient::_get_response_headers);
	ClassDB::bind_method(D_METHOD("get_response_headers_as_dictionary"), &HTTPClient::_get_response_headers_as_dictionary);
	ClassDB::bind_method(D_METHOD("get_response_body_length"), &HTTPClient::get_response_body_length);
	ClassDB::bind_method(D_METHOD("read_response_body_chunk"), &HTTPClient::read_response_body_chunk);
	ClassDB::bind_method(D_METHOD("set_read_chunk_size", "bytes"), &HTTPClient::set_read_chunk_size);
	ClassDB::bind_method(D_METHOD("get_read_chunk_size"), &HTTPClient::get_read_chunk_size);

	ClassDB::bind_method(D_METHOD("set_blocking_mode", "enabled"), &HTTPClient::set_blocking_mode);
	ClassDB::bind_method(D_METHOD("is_blocking_mode_enabled"), &HTTPClient::is_blocking_mode_enabled);

	ClassDB::bind_method(D_METHOD("get_status"), &HTTPClient::get_status);
	ClassDB::bind_method(D_METHOD("poll"), &HTTPClient::poll);

	ClassDB::bind_method(D_METHOD("set_http_proxy", "host", "port"), &HTTPClient::set_http_proxy);
	ClassDB::bind_method(D_METHOD("set_https_proxy", "host", "port"), &HTTPClient::set_https_proxy);

	ClassDB::bind_method(D_METHOD("query_string_from_dict", "fields"), &HTTPClient::query_string_from_dict);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "blocking_mode_enabled"), "set_blocking_mode", "is_blocking_mode_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "connection", PROPERTY_HINT_RESOURCE_TYPE, "StreamPeer", 0), "set_connection", "get_connection");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "read_chunk_size", PROPERTY_HINT_RANGE, "256,16777216"), "set_read_chunk_size", "get_read_chunk_size");

	BIND_ENUM_CONSTANT(METHOD_GET);
	BIND_ENUM_CONSTANT(METHOD_HEAD);
	BIND_ENUM_CONSTANT(METHOD_POST);
	BIND_ENUM_CONSTANT(METHOD_PUT);
	BIND_ENUM_CONSTANT(METHOD_DELETE);
	BIND_ENUM_CONSTANT(METHOD_OPTIONS);
	BIND_ENUM_CONSTANT(METHOD_TRACE);
	BIND_ENUM_CONSTANT(METHOD_CONNECT);
	BIND_ENUM_CONSTANT(METHOD_PATCH);
	BIND_ENUM_CONSTANT(METHOD_MAX);

	BIND_ENUM_CONSTANT(STATUS_DISCONNECTED);
	BIND_ENUM_CONSTANT(STATUS_RESOLVING);
	BIND_ENUM_CONSTANT(STATUS_CANT_RESOLVE);
	BIND_ENUM_CONSTANT(STATUS_CONNECTING);
	BIND_ENUM_CONSTANT(STATUS_CANT_CONNECT);
	BIND_ENUM_CONSTANT(STATUS_CONNECTED);
	BIND_ENUM_CONSTANT(STATUS_REQUESTING);
	BIND_ENUM_CONSTANT(STATUS_BODY);
	BIND_ENUM_CONSTANT(STATUS_CONNECTION_ERROR);
	BIND_ENUM_CONSTANT(STATUS_SSL_HANDSHAKE_ERROR);

	BIND_ENUM_CONSTANT(RESPONSE_CONTINUE);
	BIND_ENUM_CONSTANT(RESPONSE_SWITCHING_PROTOCOLS);
	BIND_ENUM_CONSTANT(RESPONSE_PROCESSING);
	BIND_ENUM_CONSTANT(RESPONSE_OK);
	BIND_ENUM_CONSTANT(RESPONSE_CREATED);
	BIND_ENUM_CONSTANT(RESPONSE_ACCEPTED);
	BIND_ENUM_CONSTANT(RESPONSE_NON_AUTHORITATIVE_INFORMATION);
	BIND_ENUM_CONSTANT(RESPONSE_NO_CONTENT);
	BIND_ENUM_CONSTANT(RESPONSE_RESET_CONTENT);
	BIND_ENUM_CONSTANT(RESPONSE_PARTIAL_CONTENT);
	BIND_ENUM_CONSTANT(RESPONSE_MULTI_STATUS);
	BIND_ENUM_CONSTANT(RESPONSE_ALREADY_REPORTED);
	BIND_ENUM_CONSTANT(RESPONSE_IM_USED);
	BIND_ENUM_CONSTANT(RESPONSE_MULTIPLE_CHOICES);
	BIND_ENUM_CONSTANT(RESPONSE_MOVED_PERMANENTLY);
	BIND_ENUM_CONSTANT(RESPONSE_FOUND);
	BIND_ENUM_CONSTANT(RESPONSE_SEE_OTHER);
	BIND_ENUM_CONSTANT(RESPONSE_NOT_MODIFIED);
	BIND_ENUM_CONSTANT(RESPONSE_USE_PROXY);
	BIND_ENUM_CONSTANT(RESPONSE_SWITCH_PROXY);
	BIND_ENUM_CONSTANT(RESPONSE_TEMPORARY_REDIRECT);
	BIND_ENUM_CONSTANT(RESPONSE_PERMANENT_REDIRECT);
	BIND_ENUM_CONSTANT(RESPONSE_BAD_REQUEST);
	BIND_ENUM_CONSTANT(RESPONSE_UNAUTHORIZED);
	BIND_ENUM_CONSTANT(RESPONSE_PAYMENT_REQUIRED);
	BIND_ENUM_CONSTANT(RESPONSE_FORBIDDEN);
	BIND_ENUM_CONSTANT(RESPONSE_NOT_FOUND);
	BIND_ENUM_CONSTANT(RESPONSE_METHOD_NOT_ALLOWED);
	BIND_ENUM_CONSTANT(RESPONSE_NOT_ACCEPTABLE);
	BIND_ENUM_CONSTANT(RESPONSE_PROXY_AUTHENTICATION_REQUIRED);
	BIND_ENUM_CONSTANT(RESPONSE_REQUEST_TIMEOUT);
	BIND_ENUM_CONSTANT(RESPONSE_CONFLICT);
	BIND_ENUM_CONSTANT(RESPONSE_GONE);
	BIND_ENUM_CONSTANT(RESPONSE_LENGTH_REQUIRED);
	BIND_ENUM_CONSTANT(RESPONSE_PRECONDITION_FAILED);
	BIND_ENUM_CONSTANT(RESPONSE_REQUEST_ENTITY_TOO_LARGE);
	BIND_ENUM_CONSTANT(RESPONSE_REQUEST_URI_TOO_LONG);
	BIND_ENUM_CONSTANT(RESPONSE_UNSUPPORTED_MEDIA_TYPE);
	BIND_ENUM_CONSTANT(RESPONSE_REQUESTED_RANGE_NOT_SATISFIABLE);
	BIND_ENUM_CONSTANT(RESPONSE_EXPECTATION_FAILED);
	BIND_ENUM_CONSTANT(RESPONSE_IM_A_TEAPOT);
	BIND_ENUM_CONSTANT(RESPONSE_MISDIRECTED_REQUEST);
	BIND_ENUM_CONSTANT(RESPONSE_UNPROCESSABLE_ENTITY);
	BIND_ENUM_CONSTANT(RESPONSE_LOCKED);
	BIND_ENUM_CONSTANT(RESPONSE_FAILED_DEPENDENCY);
	BIND_ENUM_CONSTANT(RESPONSE_UPGRADE_REQUIRED);
	BIND_ENUM_CONSTANT(RESPONSE_PRECONDITION_REQUIRED);
	BIND_ENUM_CONSTANT(RESPONSE_TOO_MANY_REQUESTS);
	BIND_ENUM_CONSTANT(RESPONSE_REQUEST_HEADER_FIELDS_TOO_LARGE);
	BIND_ENUM_CONSTANT(RESPONSE_UNAVAILABLE_FOR_LEGAL_REASONS);
	BIND_ENUM_CONSTANT(RESPONSE_INTERNAL_SERVER_ERROR);
	BIND_ENUM_CONSTANT(RESPONSE_NOT_IMPLEMENTED);
	BIND_ENUM_CONSTANT(RESPONSE_BAD_GATEWAY);
	BIND_ENUM_CONSTANT(RESPONSE_SERVICE_UNAVAILABLE);
	BIND_ENUM_CONSTANT(RESPONSE_GATEWAY_TIMEOUT);
	BIND_ENUM_CONSTANT(RESPONSE_HTTP_VERSION_NOT_SUPPORTED);
	BIND_ENUM_CONSTANT(RESPONSE_VARIANT_ALSO_NEGOTIATES);
	BIND_ENUM_CONSTANT(RESPONSE_INSUFFICIENT_STORAGE);
	BIND_ENUM_CONSTANT(RESPONSE_LOOP_DETECTED);
	BIND_ENUM_CONSTANT(RESPONSE_NOT_EXTENDED);
	BIND_ENUM_CONSTANT(RESPONSE_NETWORK_AUTH_REQUIRED);
}

HTTPClient::HTTPClient() {
	tcp_peer.instance();
}

HTTPClient::~HTTPClient() {
	close();
}
