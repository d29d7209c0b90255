// Opens a block-compressed file over arbitrary bytes, served from memory,
// and reads all of it, by buffers, by bytes and after seeks. Corrupt headers
// and blocks must be refused or reported, never trusted: no allocation
// beyond what the bytes can describe, no read outside any buffer.

#include "core/io/file_access_compressed.h"
#include "core/io/file_access_memory.h"
#include "core/print_string.h"
#include "fuzz/fuzz_common.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

// Reading stops after this many bytes: a small input may describe a large
// (but bounded) content, and the fuzzer should move on.
static constexpr uint64_t MAX_READ = 4 << 20;

static void _read_all(FileAccessCompressed &p_file, const uint8_t *p_data, size_t p_size) {
	const uint64_t len = p_file.get_len();
	std::vector<uint8_t> buf(65536);
	uint64_t done = 0;
	// Buffer sizes from the input, so that reads straddle blocks in many ways.
	size_t k = 0;
	while (done < len && done < MAX_READ) {
		const int64_t want = 1 + (p_size ? p_data[k++ % p_size] : 0) * 97;
		const int64_t got = p_file.get_buffer(buf.data(), want);
		if (got < 0) {
			break; // A corrupt block, reported.
		}
		if (got > want) {
			abort();
		}
		done += uint64_t(got);
		if (got < want) {
			break;
		}
	}
	p_file.get_8();
	if (len > 0) {
		for (size_t i = 0; i < 8 && i < p_size; i++) {
			const uint64_t pos = (uint64_t(p_data[i]) * 2654435761u) % (len + 1);
			p_file.seek(pos);
			if (p_file.get_position() > len) {
				abort();
			}
			for (int j = 0; j < 40; j++) {
				p_file.get_8();
			}
		}
		p_file.seek_end(-1);
		p_file.get_8();
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialized = false;
	if (!initialized) {
		fuzz_silence_engine();
		FileAccess::make_default<FileAccessMemory>(FileAccess::ACCESS_FILESYSTEM);
		initialized = true;
	}
	if (p_size > (1 << 20)) {
		return 0;
	}

	if (p_size >= 4 && memcmp(p_data, "QCMP", 4) == 0) {
		// Through the file registry and the magic check.
		Vector<uint8_t> bytes;
		bytes.resize(int(p_size));
		memcpy(bytes.ptrw(), p_data, p_size);
		FileAccessMemory::register_file("fuzz.qcmp", bytes);
		FileAccessCompressed file;
		if (file.reopen("fuzz.qcmp", FileAccess::READ) == OK) {
			_read_all(file, p_data, p_size);
		}
		file.close();
		FileAccessMemory::cleanup();
	} else {
		// Everything after a magic that the caller has already checked.
		std::vector<uint8_t> exact(p_data, p_data + p_size);
		FileAccessMemory *base = memnew(FileAccessMemory);
		base->open_custom(exact.data(), exact.size());
		FileAccessCompressed file;
		if (file.open_after_magic(base) == OK) {
			_read_all(file, p_data, p_size);
		} else {
			memdelete(base);
		}
	}
	return 0;
}
