#ifndef FILE_ACCESS_COMPRESSED_H
#define FILE_ACCESS_COMPRESSED_H

#include "core/io/compression.h"
#include "core/os/file_access.h"

// A file whose content is cut into blocks of a fixed uncompressed size, each
// compressed on its own, behind a table of the compressed sizes, so that a
// reader can seek anywhere by decompressing one block. It wraps a base file,
// which it owns from a successful open to close.
//
// Layout (unsigned 32-bit little-endian integers): magic (4 bytes), mode,
// block size, total size, the compressed size of each of the
// total / block size + 1 blocks, the blocks back to back, the magic again.
class FileAccessCompressed : public FileAccess {
	Compression::Mode cmode = Compression::MODE_ZSTD;
	String magic = "QCMP";
	uint32_t block_size = 0; // Not valid for writing: writers configure one.

	FileAccess *f = nullptr;
	bool writing = false;

	// Writing: the whole content, compressed at close.
	uint64_t write_pos = 0;
	uint64_t write_max = 0;
	Vector<uint8_t> write_buffer;
	uint32_t write_buffer_size = 0; // Capacity of write_buffer.

	// Reading.
	struct ReadBlock {
		uint32_t csize = 0;
		uint64_t offset = 0;
	};
	uint64_t read_total = 0;
	Vector<ReadBlock> read_blocks;
	mutable Vector<uint8_t> comp_buffer;  // As large as the largest compressed block.
	mutable Vector<uint8_t> block_buffer; // The current block decompressed.
	mutable int64_t read_block = 0;
	mutable int read_block_size = 0;   // Valid bytes of the current block.
	mutable int read_pos = 0;          // Position inside the current block.
	mutable bool block_loaded = false; // False after the current block failed to decompress.
	mutable bool at_end = false;
	mutable bool read_eof = false;

	int _block_length(int64_t p_index) const;
	int _load_block(int64_t p_index, bool p_seek) const;
	uint64_t _read_position() const;

protected:
	// The current block's bytes, short of its last (whose reading loads the
	// next block or ends the file).
	virtual int64_t _held_bytes(const uint8_t **r_bytes) const override;
	virtual void _skip_held(int64_t p_count) const override { read_pos += int(p_count); }
	virtual Error _open(const String &p_path, int p_mode_flags) override;
	virtual uint64_t _get_modified_time(const String &p_file) override;
	virtual uint32_t _get_unix_permissions(const String &p_file) override;
	virtual Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override;

public:
	// For the next open. The magic is reduced to ASCII and cut or padded with
	// spaces to 4 characters.
	void configure(const String &p_magic, Compression::Mode p_mode = Compression::MODE_ZSTD, uint32_t p_block_size = 4096);

	// Opens for reading from a base file positioned just past the magic. On
	// success this file owns the base; on failure it keeps no hold on it.
	Error open_after_magic(FileAccess *p_base);

	virtual void close() override;
	virtual bool is_open() const override;

	virtual String get_path() const override;
	virtual String get_path_absolute() const override;

	virtual void seek(uint64_t p_position) override;
	virtual void seek_end(int64_t p_position = 0) override;
	virtual uint64_t get_position() const override;
	virtual uint64_t get_len() const override;

	virtual bool eof_reached() const override;

	virtual uint8_t get_8() const override;
	virtual int64_t get_buffer(uint8_t *p_dst, int64_t p_length) const override;

	virtual Error get_error() const override;

	virtual void flush() override;
	virtual void store_8(uint8_t p_dest) override;

	virtual bool file_exists(const String &p_name) override;

	FileAccessCompressed() {}
	virtual ~FileAccessCompressed();
};

#endif // FILE_ACCESS_COMPRESSED_H
