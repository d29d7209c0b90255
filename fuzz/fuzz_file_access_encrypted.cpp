// Opens arbitrary bytes as an encrypted file and reads it fully; also
// encrypts arbitrary content, reads it back (which must give the same bytes)
// and reads it again after the length field was replaced by the input's.
// The first byte chooses which of the three.

#include "core/io/file_access_encrypted.h"
#include "core/io/file_access_memory.h"
#include "core/print_string.h"
#include "drivers/unix/file_access_unix.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

static Vector<uint8_t> _key() {
	Vector<uint8_t> key;
	for (int i = 0; i < 32; i++) {
		key.push_back(uint8_t(i * 7 + 1));
	}
	return key;
}

static std::string _temp_path() {
	return fuzz_temp_path("quarn_fuzz_encrypted_") + std::to_string(getpid()) + ".bin";
}

// Parses the bytes as an encrypted file over memory; on success reads the
// content in pieces, with seeks, and returns it.
static bool _parse(const uint8_t *p_data, size_t p_size, std::string &r_content) {
	FileAccessMemory *base = memnew(FileAccessMemory);
	base->open_custom(p_data, p_size);
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	if (fae->open_and_parse(base, _key(), FileAccessEncrypted::MODE_READ) != OK) {
		memdelete(fae);
		memdelete(base); // Still the caller's after a failed open.
		return false;
	}

	const uint64_t len = fae->get_len();
	FUZZ_CHECK(len <= p_size);
	r_content.assign(len, '\0');
	uint64_t at = 0;
	while (at < len) {
		if (at % 3 == 0) {
			r_content[at] = (char)fae->get_8();
			at++;
		} else {
			const int64_t got = fae->get_buffer((uint8_t *)&r_content[at], 37);
			FUZZ_CHECK(got >= 0 && uint64_t(got) <= len - at);
			at += got;
		}
	}
	FUZZ_CHECK(fae->get_position() == len);
	FUZZ_CHECK(fae->get_8() == 0 && fae->eof_reached());
	fae->seek(len + 100);
	FUZZ_CHECK(fae->get_position() == len);
	fae->seek_end(-int64_t(len) - 1);
	FUZZ_CHECK(fae->get_position() == 0);
	memdelete(fae); // Closes and frees the base.
	return true;
}

static std::string _encrypt_to_file(const uint8_t *p_data, size_t p_size) {
	const std::string path = _temp_path();
	FileAccess *base = FileAccess::open(String(path.c_str()), FileAccess::WRITE);
	FUZZ_CHECK(base != nullptr);
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	FUZZ_CHECK(fae->open_and_parse(base, _key(), FileAccessEncrypted::MODE_WRITE_AES256) == OK);
	// Written in two parts with an overwrite, to cover both store paths.
	const size_t half = p_size / 2;
	fae->store_buffer(p_data, half);
	if (half > 0) {
		fae->seek(half - 1);
		fae->store_8(p_data[half - 1]);
	}
	fae->store_buffer(p_data + half, p_size - half);
	memdelete(fae);

	FILE *f = fopen(path.c_str(), "rb");
	FUZZ_CHECK(f != nullptr);
	std::string bytes;
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
		bytes.append(buf, n);
	}
	fclose(f);
	unlink(path.c_str());
	FUZZ_CHECK(bytes.size() == 32 + ((p_size + 15) & ~size_t(15)));
	return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool ready = false;
	if (!ready) {
		fuzz_silence_engine();
		FileAccessUnix::make_default_unix();
		ready = true;
	}
	if (p_size < 1 || p_size > 65536) {
		return 0;
	}

	const int mode = p_data[0] % 3;
	const uint8_t *rest = p_data + 1;
	const size_t rest_size = p_size - 1;
	std::string content;

	if (mode == 0) {
		_parse(rest, rest_size, content);
	} else if (mode == 1) {
		const std::string file = _encrypt_to_file(rest, rest_size);
		FUZZ_CHECK(_parse((const uint8_t *)file.data(), file.size(), content));
		FUZZ_CHECK(content == std::string((const char *)rest, rest_size));
	} else if (rest_size >= 8) {
		// A valid file whose length field is the input's first 8 bytes: it
		// opens only when the field is unchanged.
		std::string file = _encrypt_to_file(rest + 8, rest_size - 8);
		uint64_t original = 0;
		memcpy(&original, &file[24], 8);
		memcpy(&file[24], rest, 8);
		uint64_t forged = 0;
		memcpy(&forged, rest, 8);
		const bool opened = _parse((const uint8_t *)file.data(), file.size(), content);
		if (forged == original) {
			FUZZ_CHECK(opened && content == std::string((const char *)rest + 8, rest_size - 8));
		} else if (opened) {
			// Only a shorter length whose prefix has the same digest, i.e. an
			// MD5 collision, could open.
			FUZZ_CHECK(forged < original);
		}
	}
	return 0;
}
