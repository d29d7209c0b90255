#ifndef FILE_ACCESS_UNIX_H
#define FILE_ACCESS_UNIX_H

#include "core/os/file_access.h"

#include <stdio.h>

// Host files through the platform's buffered file functions.
class FileAccessUnix : public FileAccess {
	FILE *f = nullptr;
	int flags = 0;
	mutable Error last_error = OK;
	// The C library needs a positioning call between a write and a read (and
	// between a read and a write) on the same stream.
	enum LastOp {
		OP_NONE,
		OP_READ,
		OP_WRITE,
	};
	mutable LastOp last_op = OP_NONE;

	String path;      // Host path of the target.
	String path_src;  // Path as given to open.
	String save_path; // Target of a save-and-swap; the data goes to save_path + ".tmp" until close.

	void check_errors() const;
	bool _prepare_read() const;
	bool _prepare_write();

protected:
	virtual Error _open(const String &p_path, int p_mode_flags) override;
	virtual uint64_t _get_modified_time(const String &p_file) override;
	virtual uint32_t _get_unix_permissions(const String &p_file) override;
	virtual Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override;

public:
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
	// The wider reads and lines read the stream directly: one call each, not
	// one virtual get_8 (and its checks) per byte. Same bytes, same result.
	virtual uint16_t get_16() const override;
	virtual uint32_t get_32() const override;
	virtual uint64_t get_64() const override;
	virtual String get_line() const override;
	virtual int64_t get_buffer(uint8_t *p_dst, int64_t p_length) const override;

	virtual Error get_error() const override;

private:
	// Reads p_length (at most 8) bytes as one little-endian value (big-endian
	// with endian_swap); missing bytes at the end read as zero.
	uint64_t _get_integer(int p_length) const;

public:
	virtual void flush() override;
	virtual void store_8(uint8_t p_dest) override;
	virtual void store_buffer(const uint8_t *p_src, int64_t p_length) override;

	virtual bool file_exists(const String &p_path) override;

	// Registers this class for all three access types.
	static void make_default_unix();

	FileAccessUnix() {}
	virtual ~FileAccessUnix();
};

#endif // FILE_ACCESS_UNIX_H
