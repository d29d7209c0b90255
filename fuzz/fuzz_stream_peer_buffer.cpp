// Drives the byte-buffer stream with arbitrary bytes: the first bytes pick a
// sequence of typed reads (integers, floats, the length-prefixed strings and
// encoded values, with either byte order and objects refused or allowed),
// the rest is the stream. Announced lengths come from the input, so a
// reader that allocated what a prefix claims would run out of memory here.

#include "core/io/stream_peer_buffer.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/string_name.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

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
	if (p_size < 1 || p_size > 1 << 20) {
		return 0;
	}

	const int ops = p_data[0] % 16;
	if (p_size < size_t(1 + ops)) {
		return 0;
	}
	PoolVector<uint8_t> bytes;
	bytes.resize(int(p_size - 1 - ops));
	if (bytes.size()) {
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), p_data + 1 + ops, bytes.size());
	}

	Ref<StreamPeerBuffer> spb;
	spb.instance();
	spb->set_data_array(bytes);
	for (int i = 0; i < ops; i++) {
		const uint8_t op = p_data[1 + i];
		spb->set_big_endian(op & 0x80);
		switch (op & 0x0F) {
			case 0:
				spb->get_8();
				break;
			case 1:
				spb->get_u16();
				break;
			case 2:
				spb->get_32();
				break;
			case 3:
				spb->get_u64();
				break;
			case 4:
				spb->get_float();
				break;
			case 5:
				spb->get_double();
				break;
			case 6:
				spb->get_string();
				break;
			case 7:
				spb->get_utf8_string();
				break;
			case 8:
				spb->get_var(false);
				break;
			case 9:
				spb->get_var(true);
				break;
			case 10:
				spb->get_string(op >> 4);
				break;
			case 11:
				spb->get_utf8_string(op >> 4);
				break;
			case 12:
				spb->seek(op >> 4);
				break;
			default: {
				int got = 0;
				uint8_t buf[16];
				spb->get_partial_data(buf, op >> 4, got);
				if (got < 0 || got > (op >> 4)) {
					abort();
				}
			} break;
		}
		// The position never leaves the array.
		if (spb->get_position() < 0 || spb->get_position() > spb->get_size()) {
			abort();
		}
	}
	return 0;
}
