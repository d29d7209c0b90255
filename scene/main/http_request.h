#ifndef HTTP_REQUEST_H
#define HTTP_REQUEST_H

#include "core/io/http_client.h"
#include "core/os/thread.h"
#include "core/safe_refcount.h"
#include "scene/main/node.h"

class FileAccess;
class Timer;

// One HTTP request at a time, reported through "request_completed". The
// client is stepped once per frame from the internal process notification,
// or by a worker thread of its own; either way the result reaches the main
// thread through a deferred call of "_request_done".
class HTTPRequest : public Node {
	QNCLASS(HTTPRequest, Node);

public:
	enum Result : int {
		RESULT_SUCCESS,
		RESULT_CHUNKED_BODY_SIZE_MISMATCH,
		RESULT_CANT_CONNECT,
		RESULT_CANT_RESOLVE,
		RESULT_CONNECTION_ERROR,
		RESULT_SSL_HANDSHAKE_ERROR,
		RESULT_NO_RESPONSE,
		RESULT_BODY_SIZE_LIMIT_EXCEEDED,
		RESULT_REQUEST_FAILED,
		RESULT_DOWNLOAD_FILE_CANT_OPEN,
		RESULT_DOWNLOAD_FILE_WRITE_ERROR,
		RESULT_REDIRECT_LIMIT_REACHED,
		RESULT_TIMEOUT,
	};

private:
	Ref<HTTPClient> client;
	Timer *timer = nullptr;
	bool requesting = false;
	SafeFlag use_threads;
	Thread thread;
	SafeFlag thread_request_quit;

	String host;
	int port = 80;
	bool use_ssl = false;
	bool validate_ssl = false;
	String request_string;
	HTTPClient::Method method = HTTPClient::METHOD_GET;
	Vector<String> headers;
	PoolVector<uint8_t> request_data;

	bool request_sent = false;
	bool got_response = false;
	int response_code = 0;
	PoolVector<String> response_headers;
	PoolVector<uint8_t> body;
	// 64-bit, so that a body past 2 GiB still meets the size limit.
	int64_t body_len = -1;
	SafeNumeric<int64_t> downloaded;
	int body_size_limit = -1;
	int max_redirects = 8;
	int redirections = 0;

	String download_file;
	FileAccess *file = nullptr;
	double timeout = 0;

	Error _parse_url(const String &p_url);
	Error _request();
	bool _update_connection();
	bool _handle_response(bool *r_ret);
	void _defer_done(int p_result, int p_code, const PoolVector<String> &p_headers, const PoolVector<uint8_t> &p_body);
	// A result whose status code, headers and body are those of no response.
	void _defer_failure(Result p_result);
	void _close_file();

	void _redirect_request(const String &p_new_url);
	void _request_done(int p_status, int p_code, const PoolVector<String> &p_headers, const PoolVector<uint8_t> &p_data);
	void _timeout();

	static void _thread_func(void *p_userdata);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Error request(const String &p_url, const PoolVector<String> &p_custom_headers = PoolVector<String>(), bool p_ssl_validate_domain = true, HTTPClient::Method p_method = HTTPClient::METHOD_GET, const String &p_request_data = "");
	Error request_raw(const String &p_url, const PoolVector<String> &p_custom_headers = PoolVector<String>(), bool p_ssl_validate_domain = true, HTTPClient::Method p_method = HTTPClient::METHOD_GET, const PoolVector<uint8_t> &p_request_data_raw = PoolVector<uint8_t>());
	void cancel_request();
	HTTPClient::Status get_http_client_status() const;

	void set_use_threads(bool p_use);
	bool is_using_threads() const;

	void set_download_file(const String &p_file);
	String get_download_file() const;

	void set_download_chunk_size(int p_chunk_size);
	int get_download_chunk_size() const;

	void set_body_size_limit(int p_bytes);
	int get_body_size_limit() const;

	void set_max_redirects(int p_max);
	int get_max_redirects() const;

	void set_timeout(double p_timeout);
	double get_timeout() const;

	int64_t get_downloaded_bytes() const;
	int64_t get_body_size() const;

	void set_http_proxy(const String &p_host, int p_port);
	void set_https_proxy(const String &p_host, int p_port);

	HTTPRequest();
	~HTTPRequest() override;
};

VARIANT_ENUM_CAST(HTTPRequest::Result);

#endif // HTTP_REQUEST_H
