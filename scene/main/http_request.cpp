#include "scene/main/http_request.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "scene/main/timer.h"

HTTPRequest::HTTPRequest() {
	client.instance();
	timer = memnew(Timer);
	timer->set_one_shot(true);
	timer->connect("timeout", this, "_timeout");
	add_child(timer);
}

HTTPRequest::~HTTPRequest() {
	// Leaving the tree has cancelled a running request and joined its worker;
	// a node freed outside a tree may still hold the file or the worker.
	if (thread.is_started()) {
		thread_request_quit.set();
		thread.wait_to_finish();
	}
	_close_file();
}

void HTTPRequest::_close_file() {
	if (file) {
		file->close();
		memdelete(file);
		file = nullptr;
	}
}

Error HTTPRequest::_request() {
	return client->connect_to_host(host, port, use_ssl, validate_ssl);
}

Error HTTPRequest::_parse_url(const String &p_url) {
	use_ssl = false;
	request_string = String();
	port = 80;
	request_sent = false;
	got_response = false;
	body_len = -1;
	body.resize(0);
	downloaded.set(0);
	redirections = 0;

	String scheme;
	const Error err = p_url.parse_url(scheme, host, port, request_string);
	ERR_FAIL_COND_V_MSG(err != OK, err, "Error parsing URL: " + p_url + ".");

	if (scheme == "https://") {
		use_ssl = true;
	} else if (scheme != "http://") {
		ERR_FAIL_V_MSG(ERR_INVALID_PARAMETER, "Invalid URL scheme: " + scheme + ".");
	}

	if (port == 0) {
		port = use_ssl ? 443 : 80;
	}
	if (request_string.empty()) {
		request_string = "/";
	}
	return OK;
}

Error HTTPRequest::request(const String &p_url, const PoolVector<String> &p_custom_headers, bool p_ssl_validate_domain, HTTPClient::Method p_method, const String &p_request_data) {
	// UTF-8 without the terminating zero.
	const CharString utf8 = p_request_data.utf8();
	PoolVector<uint8_t> raw;
	if (utf8.length()) {
		raw.resize(utf8.length());
		PoolVector<uint8_t>::Write w = raw.write();
		memcpy(w.ptr(), utf8.get_data(), utf8.length());
	}
	return request_raw(p_url, p_custom_headers, p_ssl_validate_domain, p_method, raw);
}

Error HTTPRequest::request_raw(const String &p_url, const PoolVector<String> &p_custom_headers, bool p_ssl_validate_domain, HTTPClient::Method p_method, const PoolVector<uint8_t> &p_request_data_raw) {
	ERR_FAIL_COND_V(!is_inside_tree(), ERR_UNCONFIGURED);
	ERR_FAIL_COND_V_MSG(requesting, ERR_BUSY, "HTTPRequest is processing a request. Wait for completion or cancel it before attempting a new one.");

	if (timeout > 0) {
		timer->stop();
		timer->start(timeout);
	}

	method = p_method;

	const Error err = _parse_url(p_url);
	if (err) {
		// No request started, so no timeout may be reported for it.
		timer->stop();
		return err;
	}

	validate_ssl = p_ssl_validate_domain;
	headers.resize(p_custom_headers.size());
	{
		PoolVector<String>::Read r = p_custom_headers.read();
		for (int i = 0; i < p_custom_headers.size(); i++) {
			headers.write[i] = r[i];
		}
	}
	request_data = p_request_data_raw;

	requesting = true;

	if (use_threads.is_set()) {
		thread_request_quit.clear();
		// The worker keeps the client non-blocking as well: its blocking
		// reads wait inside the client for bytes that a silent server never
		// sends, where a cancel or the timeout could not stop them.
		client->set_blocking_mode(false);
		thread.start(_thread_func, this);
	} else {
		client->set_blocking_mode(false);
		if (_request() != OK) {
			_defer_failure(RESULT_CANT_CONNECT);
			return ERR_CANT_CONNECT;
		}
		set_process_internal(true);
	}
	return OK;
}

void HTTPRequest::_thread_func(void *p_userdata) {
	HTTPRequest *hr = static_cast<HTTPRequest *>(p_userdata);
	if (hr->_request() != OK) {
		hr->_defer_failure(RESULT_CANT_CONNECT);
		return;
	}
	while (!hr->thread_request_quit.is_set()) {
		if (hr->_update_connection()) {
			break;
		}
		OS::get_singleton()->delay_usec(1);
	}
}

void HTTPRequest::cancel_request() {
	timer->stop();

	if (!requesting) {
		return;
	}

	if (use_threads.is_set()) {
		thread_request_quit.set();
		if (thread.is_started()) {
			thread.wait_to_finish();
		}
	} else {
		set_process_internal(false);
	}

	_close_file();
	client->close();
	body.resize(0);
	got_response = false;
	response_code = -1;
	request_sent = false;
	requesting = false;
}

void HTTPRequest::_defer_done(int p_result, int p_code, const PoolVector<String> &p_headers, const PoolVector<uint8_t> &p_body) {
	call_deferred("_request_done", p_result, p_code, p_headers, p_body);
}

void HTTPRequest::_defer_failure(Result p_result) {
	_defer_done(p_result, 0, PoolVector<String>(), PoolVector<uint8_t>());
}

bool HTTPRequest::_handle_response(bool *r_ret) {
	if (!client->has_response()) {
		_defer_failure(RESULT_NO_RESPONSE);
		*r_ret = true;
		return true;
	}

	got_response = true;
	response_code = client->get_response_code();
	List<String> rheaders;
	client->get_response_headers(&rheaders);
	response_headers.resize(0);
	downloaded.set(0);
	for (List<String>::Element *E = rheaders.front(); E; E = E->next()) {
		response_headers.push_back(E->get());
	}

	if (response_code != 301 && response_code != 302) {
		return false; // 303, 307, 308 and the rest are final.
	}

	if (max_redirects >= 0 && redirections >= max_redirects) {
		_defer_done(RESULT_REDIRECT_LIMIT_REACHED, response_code, response_headers, PoolVector<uint8_t>());
		*r_ret = true;
		return true;
	}

	String new_request;
	for (List<String>::Element *E = rheaders.front(); E; E = E->next()) {
		if (E->get().to_lower().begins_with("location: ")) {
			new_request = E->get().substr(9, E->get().length()).strip_edges();
		}
	}
	if (new_request.empty()) {
		return false; // Without a location the redirect is the final response.
	}

	const bool absolute = new_request.begins_with("http");
	if (absolute && use_ssl) {
		// A redirect must not move a request made over TLS to plain text.
		String scheme, new_host, new_path;
		int new_port = 0;
		new_request.parse_url(scheme, new_host, new_port, new_path);
		if (scheme != "https://") {
			ERR_PRINT("Refused to follow a redirect from HTTPS to another scheme: " + new_request + ".");
			return false;
		}
	}

	const String old_host = host;
	const int old_port = port;
	const bool old_ssl = use_ssl;
	client->close();
	const int new_redirs = redirections + 1;
	if (absolute) {
		_parse_url(new_request);
	} else {
		request_string = new_request;
	}
	if (host != old_host || port != old_port || use_ssl != old_ssl) {
		// The caller's credentials were meant for the first server only.
		for (int i = headers.size() - 1; i >= 0; i--) {
			const String name = headers[i].get_slice(":", 0).strip_edges().to_lower();
			if (name == "authorization" || name == "cookie") {
				headers.remove(i);
			}
		}
	}

	const Error err = client->connect_to_host(host, port, use_ssl, validate_ssl);
	if (err == OK) {
		request_sent = false;
		got_response = false;
		body_len = -1;
		body.resize(0);
		downloaded.set(0);
		redirections = new_redirs;
		*r_ret = false;
		return true;
	}
	return false;
}

bool HTTPRequest::_update_connection() {
	switch (client->get_status()) {
		case HTTPClient::STATUS_DISCONNECTED: {
			_defer_failure(RESULT_CANT_CONNECT);
			return true;
		}
		case HTTPClient::STATUS_RESOLVING:
		case HTTPClient::STATUS_CONNECTING:
		case HTTPClient::STATUS_REQUESTING: {
			client->poll();
			return false;
		}
		case HTTPClient::STATUS_CANT_RESOLVE: {
			_defer_failure(RESULT_CANT_RESOLVE);
			return true;
		}
		case HTTPClient::STATUS_CANT_CONNECT: {
			_defer_failure(RESULT_CANT_CONNECT);
			return true;
		}
		case HTTPClient::STATUS_CONNECTION_ERROR: {
			_defer_failure(RESULT_CONNECTION_ERROR);
			return true;
		}
		case HTTPClient::STATUS_SSL_HANDSHAKE_ERROR: {
			_defer_failure(RESULT_SSL_HANDSHAKE_ERROR);
			return true;
		}
		case HTTPClient::STATUS_CONNECTED: {
			if (!request_sent) {
				if (client->request_raw(method, request_string, headers, request_data) != OK) {
					_defer_failure(RESULT_CONNECTION_ERROR);
					return true;
				}
				request_sent = true;
				return false;
			}
			if (!got_response) {
				bool ret_value;
				if (_handle_response(&ret_value)) {
					return ret_value;
				}
				_defer_done(RESULT_SUCCESS, response_code, response_headers, PoolVector<uint8_t>());
				return true;
			}
			if (body_len < 0) {
				// A chunked or open-ended body has ended.
				_defer_done(RESULT_SUCCESS, response_code, response_headers, body);
				return true;
			}
			_defer_done(RESULT_CHUNKED_BODY_SIZE_MISMATCH, response_code, response_headers, PoolVector<uint8_t>());
			return true;
		}
		case HTTPClient::STATUS_BODY: {
			if (!got_response) {
				bool ret_value;
				if (_handle_response(&ret_value)) {
					return ret_value;
				}
				if (!client->is_response_chunked() && client->get_response_body_length() == 0) {
					_defer_done(RESULT_SUCCESS, response_code, response_headers, PoolVector<uint8_t>());
					return true;
				}
				body_len = client->get_response_body_length();
				if (body_size_limit >= 0 && body_len > body_size_limit) {
					_defer_done(RESULT_BODY_SIZE_LIMIT_EXCEEDED, response_code, response_headers, PoolVector<uint8_t>());
					return true;
				}
				if (!download_file.empty()) {
					file = FileAccess::open(download_file, FileAccess::WRITE);
					if (!file) {
						_defer_done(RESULT_DOWNLOAD_FILE_CANT_OPEN, response_code, response_headers, PoolVector<uint8_t>());
						return true;
					}
				}
			}

			client->poll();
			if (client->get_status() != HTTPClient::STATUS_BODY) {
				return false; // The next step handles the new status.
			}

			const PoolVector<uint8_t> chunk = client->read_response_body_chunk();
			if (chunk.size()) {
				downloaded.add(chunk.size());
				if (file) {
					PoolVector<uint8_t>::Read r = chunk.read();
					file->store_buffer(r.ptr(), chunk.size());
					if (file->get_error() != OK) {
						_defer_done(RESULT_DOWNLOAD_FILE_WRITE_ERROR, response_code, response_headers, PoolVector<uint8_t>());
						return true;
					}
				} else {
					body.append_array(chunk);
				}
			}

			if (body_size_limit >= 0 && downloaded.get() > body_size_limit) {
				_defer_done(RESULT_BODY_SIZE_LIMIT_EXCEEDED, response_code, response_headers, PoolVector<uint8_t>());
				return true;
			}

			if (body_len < 0) {
				if (client->get_status() == HTTPClient::STATUS_DISCONNECTED) {
					// The server closed a body whose length it did not announce.
					_defer_done(RESULT_SUCCESS, response_code, response_headers, body);
					return true;
				}
				return false; // A chunked body ends back in STATUS_CONNECTED.
			}
			if (downloaded.get() == body_len) {
				_defer_done(RESULT_SUCCESS, response_code, response_headers, body);
				return true;
			}
			return false;
		}
		default: {
			ERR_FAIL_V(false);
		}
	}
}

void HTTPRequest::_request_done(int p_status, int p_code, const PoolVector<String> &p_headers, const PoolVector<uint8_t> &p_data) {
	cancel_request();
	emit_signal("request_completed", p_status, p_code, p_headers, p_data);
}

void HTTPRequest::_notification(int p_what) {
	if (p_what == NOTIFICATION_INTERNAL_PROCESS) {
		if (use_threads.is_set()) {
			return;
		}
		if (_update_connection()) {
			set_process_internal(false);
		}
	}
	if (p_what == NOTIFICATION_EXIT_TREE) {
		if (requesting) {
			cancel_request();
		}
	}
}

void HTTPRequest::set_use_threads(bool p_use) {
	ERR_FAIL_COND(get_http_client_status() != HTTPClient::STATUS_DISCONNECTED);
	use_threads.set_to(p_use);
}

bool HTTPRequest::is_using_threads() const {
	return use_threads.is_set();
}

void HTTPRequest::set_body_size_limit(int p_bytes) {
	ERR_FAIL_COND(get_http_client_status() != HTTPClient::STATUS_DISCONNECTED);
	body_size_limit = p_bytes;
}

int HTTPRequest::get_body_size_limit() const {
	return body_size_limit;
}

void HTTPRequest::set_download_file(const String &p_file) {
	ERR_FAIL_COND(get_http_client_status() != HTTPClient::STATUS_DISCONNECTED);
	download_file = p_file;
}

String HTTPRequest::get_download_file() const {
	return download_file;
}

void HTTPRequest::set_download_chunk_size(int p_chunk_size) {
	ERR_FAIL_COND(get_http_client_status() != HTTPClient::STATUS_DISCONNECTED);
	client->set_read_chunk_size(p_chunk_size);
}

int HTTPRequest::get_download_chunk_size() const {
	return client->get_read_chunk_size();
}

HTTPClient::Status HTTPRequest::get_http_client_status() const {
	return client->get_status();
}

void HTTPRequest::set_max_redirects(int p_max) {
	max_redirects = p_max;
}

int HTTPRequest::get_max_redirects() const {
	return max_redirects;
}

int64_t HTTPRequest::get_downloaded_bytes() const {
	return downloaded.get();
}

int64_t HTTPRequest::get_body_size() const {
	return body_len;
}

void HTTPRequest::set_timeout(double p_timeout) {
	if (Math::abs(p_timeout) < 0.00001) {
		timeout = 0;
	} else {
		ERR_FAIL_COND(p_timeout < 0.0);
		timeout = p_timeout;
	}
}

double HTTPRequest::get_timeout() const {
	return timeout;
}

void HTTPRequest::_timeout() {
	cancel_request();
	_defer_failure(RESULT_TIMEOUT);
}

void HTTPRequest::_redirect_request(const String &p_new_url) {
}

void HTTPRequest::set_http_proxy(const String &p_host, int p_port) {
	client->set_http_proxy(p_host, p_port);
}

void HTTPRequest::set_https_proxy(const String &p_host, int p_port) {
	client->set_https_proxy(p_host, p_port);
}

void HTTPRequest::_bind_methods() {
	ClassDB::bind_method(D_METHOD("request_raw", "url", "custom_headers", "ssl_validate_domain", "method", "request_data_raw"), &HTTPRequest::request_raw, DEFVAL(PoolStringArray()), DEFVAL(true), DEFVAL(HTTPClient::METHOD_GET), DEFVAL(PoolByteArray()));
	ClassDB::bind_method(D_METHOD("request", "url", "custom_headers", "ssl_validate_domain", "method", "request_data"), &HTTPRequest::request, DEFVAL(PoolStringArray()), DEFVAL(true), DEFVAL(HTTPClient::METHOD_GET), DEFVAL(String()));
	ClassDB::bind_method(D_METHOD("cancel_request"), &HTTPRequest::cancel_request);

	ClassDB::bind_method(D_METHOD("get_http_client_status"), &HTTPRequest::get_http_client_status);

	ClassDB::bind_method(D_METHOD("set_use_threads", "enable"), &HTTPRequest::set_use_threads);
	ClassDB::bind_method(D_METHOD("is_using_threads"), &HTTPRequest::is_using_threads);

	ClassDB::bind_method(D_METHOD("set_body_size_limit", "bytes"), &HTTPRequest::set_body_size_limit);
	ClassDB::bind_method(D_METHOD("get_body_size_limit"), &HTTPRequest::get_body_size_limit);

	ClassDB::bind_method(D_METHOD("set_max_redirects", "amount"), &HTTPRequest::set_max_redirects);
	ClassDB::bind_method(D_METHOD("get_max_redirects"), &HTTPRequest::get_max_redirects);

	ClassDB::bind_method(D_METHOD("set_download_file", "path"), &HTTPRequest::set_download_file);
	ClassDB::bind_method(D_METHOD("get_download_file"), &HTTPRequest::get_download_file);

	ClassDB::bind_method(D_METHOD("get_downloaded_bytes"), &HTTPRequest::get_downloaded_bytes);
	ClassDB::bind_method(D_METHOD("get_body_size"), &HTTPRequest::get_body_size);

	ClassDB::bind_method(D_METHOD("_redirect_request"), &HTTPRequest::_redirect_request);
	ClassDB::bind_method(D_METHOD("_request_done"), &HTTPRequest::_request_done);

	ClassDB::bind_method(D_METHOD("set_timeout", "timeout"), &HTTPRequest::set_timeout);
	ClassDB::bind_method(D_METHOD("get_timeout"), &HTTPRequest::get_timeout);

	ClassDB::bind_method(D_METHOD("set_download_chunk_size", "chunk_size"), &HTTPRequest::set_download_chunk_size);
	ClassDB::bind_method(D_METHOD("get_download_chunk_size"), &HTTPRequest::get_download_chunk_size);

	ClassDB::bind_method(D_METHOD("set_http_proxy", "host", "port"), &HTTPRequest::set_http_proxy);
	ClassDB::bind_method(D_METHOD("set_https_proxy", "host", "port"), &HTTPRequest::set_https_proxy);

	ClassDB::bind_method(D_METHOD("_timeout"), &HTTPRequest::_timeout);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "download_file", PROPERTY_HINT_FILE), "set_download_file", "get_download_file");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "download_chunk_size", PROPERTY_HINT_RANGE, "256,16777216"), "set_download_chunk_size", "get_download_chunk_size");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_threads"), "set_use_threads", "is_using_threads");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "body_size_limit", PROPERTY_HINT_RANGE, "-1,2000000000"), "set_body_size_limit", "get_body_size_limit");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_redirects", PROPERTY_HINT_RANGE, "-1,64"), "set_max_redirects", "get_max_redirects");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "timeout", PROPERTY_HINT_RANGE, "0,3600,0.1,or_greater"), "set_timeout", "get_timeout");

	ADD_SIGNAL(MethodInfo("request_completed", PropertyInfo(Variant::INT, "result"), PropertyInfo(Variant::INT, "response_code"), PropertyInfo(Variant::POOL_STRING_ARRAY, "headers"), PropertyInfo(Variant::POOL_BYTE_ARRAY, "body")));

	BIND_ENUM_CONSTANT(RESULT_SUCCESS);
	BIND_ENUM_CONSTANT(RESULT_CHUNKED_BODY_SIZE_MISMATCH);
	BIND_ENUM_CONSTANT(RESULT_CANT_CONNECT);
	BIND_ENUM_CONSTANT(RESULT_CANT_RESOLVE);
	BIND_ENUM_CONSTANT(RESULT_CONNECTION_ERROR);
	BIND_ENUM_CONSTANT(RESULT_SSL_HANDSHAKE_ERROR);
	BIND_ENUM_CONSTANT(RESULT_NO_RESPONSE);
	BIND_ENUM_CONSTANT(RESULT_BODY_SIZE_LIMIT_EXCEEDED);
	BIND_ENUM_CONSTANT(RESULT_REQUEST_FAILED);
	BIND_ENUM_CONSTANT(RESULT_DOWNLOAD_FILE_CANT_OPEN);
	BIND_ENUM_CONSTANT(RESULT_DOWNLOAD_FILE_WRITE_ERROR);
	BIND_ENUM_CONSTANT(RESULT_REDIRECT_LIMIT_REACHED);
	BIND_ENUM_CONSTANT(RESULT_TIMEOUT);
}
