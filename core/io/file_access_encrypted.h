#ifndef FILE_ACCESS_ENCRYPTED_H
#define FILE_ACCESS_ENCRYPTED_H

#include "core/os/file_access.h"
#include "core/vector.h"

// A file whose content is stored AES-256 encrypted in the "QNEC" container:
//
//   offset  size  field
//   0       4     magic 0x43454E51 ("QNEC"), unsigned 32-bit little-endian
//   4       4     mode, unsigned 32-bit: always 1 (AES-256)
//   8       16    MD5 digest of the plain content
//   24      8     plain length in bytes, unsigned 64-bit
//   32      ...   the plain content padded with zero bytes to a multiple of
//                 16, each 16-byte block encrypted on its own (ECB)
//
// It wraps a base file that the caller has opened, holds the whole plain
// content in memory, decrypts everything when opened for reading and
// encrypts everything when closed after writing.
//
// This is obfuscation, not strong protection, and stays so because saved
// files and exported projects use the format: ECB shows equal plain blocks as
// equal cipher blocks, a password key is its unsalted MD5 text, and the MD5
// of the plain content is stored in clear, so a guessed content can be
// confirmed without the key.
class FileAccessEncrypted : public FileAccess {
public:
	enum Mode {
		MODE_READ,
		MODE_WRITE_AES256,
		MODE_MAX
	};

	// The largest plain content: its padded size must fit the 32-bit signed
	// sizes of the in-memory array.
	static const int64_t MAX_CONTENT_LENGTH = INT32_MAX - 15;

private:
	Mode mode = MODE_MAX;
	Vector<uint8_t> key;
	bool writing = false;
	FileAccess *file = nullptr;
	uint64_t data_offset = 0; // Where the encrypted blocks start in the base file.
	uint64_t length = 0;
	Vector<uint8_t> data;
	mutable uint64_t pos = 0;
	mutable bool eofn = false;

protected:
	virtual uint32_t _get_unix_permissions(const String &p_file) override;
	virtual Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override;
	virtual uint64_t _get_modified_time(const String &p_file) override;
	// Does nothing: an encrypted file opens only through open_and_parse.
	virtual Error _open(const String &p_path, int p_mode_flags) override;
	virtual int64_t _held_bytes(const uint8_t **r_bytes) const override;
	virtual void _skip_held(int64_t p_count) const override { pos += uint64_t(p_count); }

public:
	// Opens over the already opened base file with a 32-byte key. In write
	// mode the base file is taken at once; in read mode the whole content is
	// read and checked first, and the base file is taken only on success (on
	// failure it stays the caller's to close and free).
	Error open_and_parse(FileAccess *p_base, const Vector<uint8_t> &p_key, Mode p_mode);
	// The same with the key made from a password: the 32 ASCII characters of
	// the MD5 text of its UTF-8 bytes.
	Error open_and_parse_password(FileAccess *p_base, const String &p_key, Mode p_mode);

	// Writes the whole file when open for writing, then closes and frees the
	// base file.
	virtual void close() override;
	virtual bool is_open() const override;

	virtual String get_path() const override;
	virtual String get_path_absolute() const override;

	// Past the end stops at the end.
	virtual void seek(uint64_t p_position) override;
	virtual void seek_end(int64_t p_position = 0) override;
	virtual uint64_t get_position() const override;
	virtual uint64_t get_len() const override;

	virtual bool eof_reached() const override;

	virtual uint8_t get_8() const override;
	virtual int64_t get_buffer(uint8_t *p_dst, int64_t p_length) const override;

	virtual Error get_error() const override;

	// Nothing reaches the base file before close.
	virtual void flush() override;
	virtual void store_8(uint8_t p_dest) override;
	virtual void store_buffer(const uint8_t *p_src, int64_t p_length) override;

	virtual bool file_exists(const String &p_name) override;

	FileAccessEncrypted() {}
	virtual ~FileAccessEncrypted();
};

#endif // FILE_ACCESS_ENCRYPTED_H
