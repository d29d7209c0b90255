// Feeds arbitrary bytes, cut into pieces whose sizes come from the input, to
// the packet framing, with a small input buffer so that oversized frames are
// common. Every packet taken must fit the buffer, and once the whole stream
// is in, the frames the framing hands out must be those a plain walk of the
// same bytes finds (oversized ones dropped).

#include "core/io/marshalls.h"
#include "core/io/packet_peer_stream.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/string_name.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

class PieceStream : public StreamPeer {
public:
	const uint8_t *data = nullptr;
	size_t size = 0;
	size_t pos = 0;
	const uint8_t *cuts = nullptr;
	size_t cut_count = 0;
	size_t cut = 0;

	Error put_data(const uint8_t *p_data, int p_bytes) override { return OK; }
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return OK;
	}
	Error get_data(uint8_t *p_buffer, int p_bytes) override { return ERR_UNAVAILABLE; }
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		size_t piece = cut < cut_count ? cuts[cut++] : size - pos;
		piece = piece < size - pos ? piece : size - pos;
		piece = piece < size_t(p_bytes) ? piece : size_t(p_bytes);
		memcpy(p_buffer, data + pos, piece);
		pos += piece;
		r_received = int(piece);
		return OK;
	}
	int get_available_bytes() const override { return int(size - pos); }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		_print_line_enabled = false;
		_print_error_enabled = false;
		memnew(OS_Linux);
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		StringName::setup();
		initialised = true;
	}
	if (p_size < 2 || p_size > 1 << 16) {
		return 0;
	}
	const size_t cut_count = p_data[0];
	if (p_size < 1 + cut_count) {
		return 0;
	}

	Ref<PieceStream> stream = Ref<PieceStream>(memnew(PieceStream));
	stream->cuts = p_data + 1;
	stream->cut_count = cut_count;
	stream->data = p_data + 1 + cut_count;
	stream->size = p_size - 1 - cut_count;

	// The frames a plain walk finds: with a 64-byte ring, payloads up to 59.
	const uint32_t largest = 59;
	std::vector<std::vector<uint8_t>> expected;
	for (size_t at = 0; at + 4 <= stream->size;) {
		const uint32_t len = decode_uint32(stream->data + at);
		at += 4;
		if (uint64_t(at) + len > stream->size) {
			break;
		}
		if (len <= largest) {
			expected.emplace_back(stream->data + at, stream->data + at + len);
		}
		at += len;
	}

	Ref<PacketPeerStream> pps;
	pps.instance();
	pps->set_input_buffer_max_size(60);
	pps->set_stream_peer(stream);
	size_t taken = 0;
	for (int guard = 0; guard < 100000; guard++) {
		const int count = pps->get_available_packet_count();
		for (int i = 0; i < count; i++) {
			const uint8_t *packet = nullptr;
			int len = -1;
			if (pps->get_packet(&packet, len) != OK || len < 0 || uint32_t(len) > largest) {
				abort();
			}
			if (taken >= expected.size() || expected[taken].size() != size_t(len) || (len && memcmp(expected[taken].data(), packet, len))) {
				abort();
			}
			taken++;
		}
		if (stream->pos == stream->size && count == 0 && stream->cut >= cut_count) {
			break;
		}
	}
	if (taken != expected.size()) {
		abort();
	}
	return 0;
}
