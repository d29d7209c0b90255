// Drives the HTTP client's response head and body decoders with a server
// answer from the input, over a scripted stream that hands the answer out in
// pieces whose sizes the input also picks. The first byte chooses the
// request (GET or HEAD), blocking mode and the body piece size.

#include "core/io/http_client.h"
#include "core/string_name.h"
#include "fuzz/fuzz_common.h"

#include <stdint.h>
#include <string.h>

namespace {

class ScriptedStream : public StreamPeer {
	const uint8_t *data = nullptr;
	int size = 0;
	int pos = 0;
	uint32_t split = 1;

public:
	void setup(const uint8_t *p_data, int p_size, uint32_t p_split) {
		data = p_data;
		size = p_size;
		pos = 0;
		split = p_split | 1;
	}
	Error put_data(const uint8_t *p_data, int p_bytes) override { return OK; }
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return OK;
	}
	Error get_data(uint8_t *p_buffer, int p_bytes) override {
		int got = 0;
		const Error err = get_partial_data(p_buffer, p_bytes, got);
		return err == OK && got == p_bytes ? OK : ERR_FILE_EOF;
	}
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = 0;
		if (pos >= size) {
			return ERR_FILE_EOF;
		}
		// Pieces of varying size, the way a socket hands them out.
		split = split * 1103515245u + 12345u;
		int n = MIN(p_bytes, MIN(size - pos, int(1 + (split >> 16) % 512)));
		memcpy(p_buffer, data + pos, n);
		pos += n;
		r_received = n;
		return OK;
	}
	int get_available_bytes() const override { return size - pos; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		StringName::setup();
		initialised = true;
	}
	if (p_size < 2 || p_size > 1 << 20) {
		return 0;
	}

	const uint8_t mode = p_data[0];
	Ref<ScriptedStream> stream;
	stream.instance();
	stream->setup(p_data + 2, int(p_size - 2), p_data[1]);

	Ref<HTTPClient> client;
	client.instance();
	client->set_blocking_mode(mode & 1);
	client->set_read_chunk_size(256 << ((mode >> 1) & 7));
	client->set_connection(stream);
	FUZZ_CHECK(client->request((mode & 16) ? HTTPClient::METHOD_HEAD : HTTPClient::METHOD_GET, "/", Vector<String>()) == OK);

	// Every poll and read takes at least one byte or ends the state, so these
	// bounds are never the reason a run stops early on valid input.
	for (size_t i = 0; i < p_size + 2 && client->get_status() == HTTPClient::STATUS_REQUESTING; i++) {
		client->poll();
	}
	int64_t body = 0;
	for (size_t i = 0; i < p_size + 2 && client->get_status() == HTTPClient::STATUS_BODY; i++) {
		body += client->read_response_body_chunk().size();
	}
	FUZZ_CHECK(body <= int64_t(p_size));
	List<String> headers;
	client->get_response_headers(&headers);
	const HTTPClient::Status st = client->get_status();
	FUZZ_CHECK(st >= HTTPClient::STATUS_DISCONNECTED && st <= HTTPClient::STATUS_SSL_HANDSHAKE_ERROR);
	return 0;
}
