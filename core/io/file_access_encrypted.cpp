#include "core/io/file_access_encrypted.h"

#include "core/crypto/crypto_core.h"
#include "core/error_macros.h"

#include <string.h>

static const uint32_t ENCRYPTED_HEADER_MAGIC = 0x43454E51; // "QNEC" little-endian.
static const int ENCRYPTED_HEADER_SIZE = 32;

static uint32_t _decode_u32(const uint8_t *p_bytes) {
	return uint32_t(p_bytes[0]) | (uint32_t(p_bytes[1]) << 8) | (uint32_t(p_bytes[2]) << 16) | (uint32_t(p_bytes[3]) << 24);
}

static uint64_t _decode_u64(const uint8_t *p_bytes) {
	return uint64_t(_decode_u32(p_bytes)) | (uint64_t(_decode_u32(p_bytes + 4)) << 32);
}

static void _encode_u32(uint32_t p_value, uint8_t *r_bytes) {
	for (int i = 0; i < 4; i++) {
		r_bytes[i] = uint8_t(p_value >> (i * 8));
	}
}

static void _encode_u64(uint64_t p_value, uint8_t *r_bytes) {
	_encode_u32(uint32_t(p_value), r_bytes);
	_encode_u32(uint32_t(p_value >> 32), r_bytes + 4);
}

Error FileAccessEncrypted::open_and_parse(FileAccess *p_base, const Vector<uint8_t> &p_key, Mode p_mode) {
	ERR_FAIL_COND_V_MSG(file != nullptr, ERR_ALREADY_IN_USE, "Can't open file while another file from path '" + file->get_path_absolute() + "' is open.");
	ERR_FAIL_COND_V(p_key.size() != 32, ERR_INVALID_PARAMETER);
	ERR_FAIL_NULL_V(p_base, ERR_INVALID_PARAMETER);
	ERR_FAIL_INDEX_V(p_mode, MODE_MAX, ERR_INVALID_PARAMETER);

	pos = 0;
	eofn = false;
	// Leftovers of an earlier failed read-mode open.
	data.clear();

	if (p_mode == MODE_WRITE_AES256) {
		writing = true;
		file = p_base;
		mode = p_mode;
		key = p_key;
		return OK;
	}

	writing = false;
	key = p_key;

	// The header is decoded here, not through the base file's typed reads,
	// so that the base's byte-order switch cannot change the format.
	uint8_t header[ENCRYPTED_HEADER_SIZE] = {};
	const int64_t header_read = p_base->get_buffer(header, ENCRYPTED_HEADER_SIZE);

	const uint32_t magic = _decode_u32(header);
	ERR_FAIL_COND_V(magic != 0x43454E51, ERR_FILE_UNRECOGNIZED);

	{
		const uint32_t mode = _decode_u32(header + 4);
		ERR_FAIL_UNSIGNED_INDEX_V(mode, MODE_MAX, ERR_FILE_CORRUPT);
		ERR_FAIL_COND_V(mode == 0, ERR_FILE_CORRUPT);
	}

	ERR_FAIL_COND_V_MSG(header_read != ENCRYPTED_HEADER_SIZE, ERR_FILE_CORRUPT, "The encrypted file's header is truncated.");

	unsigned char md5d[16];
	memcpy(md5d, header + 8, 16);
	length = _decode_u64(header + 24);

	// 128 bits: a forged length near 2^64 must not wrap around and pass.
	const unsigned __int128 base = p_base->get_position();
	ERR_FAIL_COND_V(p_base->get_len() < base + length, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V_MSG(length > (uint64_t)MAX_CONTENT_LENGTH, ERR_OUT_OF_MEMORY, "Encrypted files of 2 GiB and more are not supported.");
	data_offset = (uint64_t)base;

	const int64_t ds = int64_t((length + 15) & ~uint64_t(15));
	ERR_FAIL_COND_V(data.resize(int(ds)) != OK, ERR_OUT_OF_MEMORY);
	const int64_t blen = p_base->get_buffer(data.ptrw(), ds);
	ERR_FAIL_COND_V(blen != ds, ERR_FILE_CORRUPT);

	{
		CryptoCore::AESContext ctx;
		ERR_FAIL_COND_V(ctx.set_decode_key(key.ptr(), 256) != OK, ERR_BUG);
		uint8_t *w = data.ptrw();
		for (int64_t i = 0; i < ds; i += 16) {
			ctx.decrypt_ecb(&w[i], &w[i]);
		}
	}

	data.resize(int(length));

	unsigned char hash[16];
	ERR_FAIL_COND_V(CryptoCore::md5(data.ptr(), data.size(), hash) != OK, ERR_BUG);
	ERR_FAIL_COND_V_MSG(String::md5(hash) != String::md5(md5d), ERR_FILE_CORRUPT, "The MD5 sum of the decrypted file does not match the expected value. It could be that the file is corrupt, or that the provided decryption key is invalid.");

	mode = MODE_READ;
	file = p_base;
	return OK;
}

Error FileAccessEncrypted::open_and_parse_password(FileAccess *p_base, const String &p_key, Mode p_mode) {
	const String cs = p_key.md5_text();
	ERR_FAIL_COND_V(cs.length() != 32, ERR_INVALID_PARAMETER);
	Vector<uint8_t> key_md5;
	key_md5.resize(32);
	for (int i = 0; i < 32; i++) {
		key_md5.write[i] = uint8_t(cs[i]);
	}

	return open_and_parse(p_base, key_md5, p_mode);
}

Error FileAccessEncrypted::_open(const String &p_path, int p_mode_flags) {
	return OK;
}

void FileAccessEncrypted::close() {
	if (!file) {
		return;
	}

	if (writing) {
		unsigned char hash[16];
		ERR_FAIL_COND(CryptoCore::md5(data.ptr(), data.size(), hash) != OK);

		const int64_t len = data.size();
		const int64_t ds = (len + 15) & ~int64_t(15);
		Vector<uint8_t> compressed;
		ERR_FAIL_COND(compressed.resize(int(ds)) != OK);
		uint8_t *w = compressed.ptrw();
		if (ds > 0) {
			memset(w, 0, ds);
			memcpy(w, data.ptr(), len);
		}

		{
			CryptoCore::AESContext ctx;
			ERR_FAIL_COND(ctx.set_encode_key(key.ptr(), 256) != OK);
			for (int64_t i = 0; i < ds; i += 16) {
				ctx.encrypt_ecb(&w[i], &w[i]);
			}
		}

		uint8_t header[ENCRYPTED_HEADER_SIZE];
		_encode_u32(ENCRYPTED_HEADER_MAGIC, header);
		_encode_u32(uint32_t(mode), header + 4);
		memcpy(header + 8, hash, 16);
		_encode_u64(uint64_t(len), header + 24);
		file->store_buffer(header, ENCRYPTED_HEADER_SIZE);
		file->store_buffer(compressed.ptr(), ds);
	}

	file->close();
	memdelete(file);
	file = nullptr;
	data = Vector<uint8_t>();
	key = Vector<uint8_t>();
}

bool FileAccessEncrypted::is_open() const {
	return file != nullptr;
}

String FileAccessEncrypted::get_path() const {
	if (file) {
		return file->get_path();
	}
	return "";
}

String FileAccessEncrypted::get_path_absolute() const {
	if (file) {
		return file->get_path_absolute();
	}
	return "";
}

void FileAccessEncrypted::seek(uint64_t p_position) {
	ERR_FAIL_COND_MSG(!file, "File must be opened before use.");
	if (p_position > uint64_t(data.size())) {
		p_position = data.size();
	}

	pos = p_position;
	eofn = false;
}

void FileAccessEncrypted::seek_end(int64_t p_position) {
	ERR_FAIL_COND_MSG(!file, "File must be opened before use.");
	// Before the start stops at the start, as past the end stops at the end.
	const int64_t target = int64_t(data.size()) + p_position;
	seek(target < 0 ? 0 : uint64_t(target));
}

uint64_t FileAccessEncrypted::get_position() const {
	ERR_FAIL_COND_V_MSG(!file, 0, "File must be opened before use.");
	return pos;
}

uint64_t FileAccessEncrypted::get_len() const {
	ERR_FAIL_COND_V_MSG(!file, 0, "File must be opened before use.");
	return data.size();
}

bool FileAccessEncrypted::eof_reached() const {
	return eofn;
}

int64_t FileAccessEncrypted::_held_bytes(const uint8_t **r_bytes) const {
	if (!file || writing || pos >= uint64_t(data.size())) {
		return 0;
	}
	*r_bytes = data.ptr() + pos;
	return int64_t(uint64_t(data.size()) - pos);
}

uint8_t FileAccessEncrypted::get_8() const {
	ERR_FAIL_COND_V_MSG(!file, 0, "File must be opened before use.");
	ERR_FAIL_COND_V_MSG(writing, 0, "File has not been opened in read mode.");
	if (pos >= uint64_t(data.size())) {
		eofn = true;
		return 0;
	}

	uint8_t b = data[pos];
	pos++;
	return b;
}

int64_t FileAccessEncrypted::get_buffer(uint8_t *p_dst, int64_t p_length) const {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	ERR_FAIL_COND_V_MSG(!file, -1, "File must be opened before use.");
	ERR_FAIL_COND_V_MSG(writing, -1, "File has not been opened in read mode.");
	if (p_length <= 0) {
		return 0;
	}

	const uint64_t left = uint64_t(data.size()) - pos;
	const int64_t to_copy = uint64_t(p_length) < left ? p_length : int64_t(left);
	if (to_copy > 0) {
		memcpy(p_dst, data.ptr() + pos, to_copy);
	}
	pos += to_copy;

	if (to_copy < p_length) {
		eofn = true;
	}

	return to_copy;
}

Error FileAccessEncrypted::get_error() const {
	return eofn ? ERR_FILE_EOF : OK;
}

void FileAccessEncrypted::store_buffer(const uint8_t *p_src, int64_t p_length) {
	ERR_FAIL_COND_MSG(!file, "File must be opened before use.");
	ERR_FAIL_COND_MSG(!writing, "File has not been opened in write mode.");
	ERR_FAIL_COND(!p_src && p_length > 0);
	if (p_length <= 0) {
		return;
	}
	ERR_FAIL_COND_MSG(p_length > MAX_CONTENT_LENGTH || int64_t(pos) > MAX_CONTENT_LENGTH - p_length, "Encrypted files of 2 GiB and more are not supported.");

	if (pos < uint64_t(data.size())) {
		for (int64_t i = 0; i < p_length; i++) {
			store_8(p_src[i]);
		}
	} else if (pos == uint64_t(data.size())) {
		ERR_FAIL_COND(data.resize(int(pos + p_length)) != OK);
		memcpy(data.ptrw() + pos, p_src, p_length);
		pos += p_length;
	}
}

void FileAccessEncrypted::flush() {
	ERR_FAIL_COND_MSG(!file, "File must be opened before use.");
	ERR_FAIL_COND_MSG(!writing, "File has not been opened in write mode.");

	// Everything is written at close.
}

void FileAccessEncrypted::store_8(uint8_t p_dest) {
	ERR_FAIL_COND_MSG(!file, "File must be opened before use.");
	ERR_FAIL_COND_MSG(!writing, "File has not been opened in write mode.");

	if (pos < uint64_t(data.size())) {
		data.write[pos] = p_dest;
		pos++;
	} else if (pos == uint64_t(data.size())) {
		ERR_FAIL_COND_MSG(int64_t(pos) >= MAX_CONTENT_LENGTH, "Encrypted files of 2 GiB and more are not supported.");
		data.push_back(p_dest);
		pos++;
	}
}

bool FileAccessEncrypted::file_exists(const String &p_name) {
	FileAccess *fa = FileAccess::open(p_name, FileAccess::READ);
	if (!fa) {
		return false;
	}
	memdelete(fa);
	return true;
}

uint64_t FileAccessEncrypted::_get_modified_time(const String &p_file) {
	return 0;
}

uint32_t FileAccessEncrypted::_get_unix_permissions(const String &p_file) {
	return 0;
}

Error FileAccessEncrypted::_set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	ERR_PRINT("Setting UNIX permissions on encrypted files is not implemented yet.");
	return ERR_UNAVAILABLE;
}

FileAccessEncrypted::~FileAccessEncrypted() {
	if (file) {
		close();
	}
}
