#ifndef FILE_ACCESS_MEMORY_H
#define FILE_ACCESS_MEMORY_H

#include "core/os/file_access.h"

// A file over bytes already in memory: a caller's buffer (open_custom) or an
// array registered under a path name. The file never grows; writes land
// inside the existing bytes.
class FileAccessMemory : public FileAccess {
	uint8_t *data = nullptr; // Not owned; null while closed.
	uint64_t length = 0;
	mutable uint64_t pos = 0; // May run past length.

protected:
	virtual Error _open(const String &p_path, int p_mode_flags) override; // The mode flags are ignored.
	virtual uint64_t _get_modified_time(const String &p_file) override { return 0; }
	virtual uint32_t _get_unix_permissions(const String &p_file) override { return 0; }
	virtual Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override { return FAILED; }
	virtual int64_t _held_bytes(const uint8_t **r_bytes) const override;
	virtual void _skip_held(int64_t p_count) const override { pos += uint64_t(p_count); }

public:
	// Stores a copy of the bytes under the name, replacing an earlier entry.
	static void register_file(const String &p_name, const Vector<uint8_t> &p_data);
	// Frees the registry and every registered array.
	static void cleanup();
	// A new closed memory file; the creator for the file-access table.
	static FileAccess *create();

	// Serves the caller's buffer, which must outlive the use. Always OK.
	virtual Error open_custom(const uint8_t *p_data, uint64_t p_len);

	virtual void close() override;
	virtual bool is_open() const override;

	virtual void seek(uint64_t p_position) override;
	virtual void seek_end(int64_t p_position) override;
	virtual uint64_t get_position() const override;
	virtual uint64_t get_len() const override;

	virtual bool eof_reached() const override;

	virtual uint8_t get_8() const override;
	virtual int64_t get_buffer(uint8_t *p_dst, int64_t p_length) const override;

	virtual Error get_error() const override;

	virtual void flush() override;
	virtual void store_8(uint8_t p_byte) override;
	virtual void store_buffer(const uint8_t *p_src, int64_t p_length) override;

	virtual bool file_exists(const String &p_name) override;

	FileAccessMemory() {}
};

#endif // FILE_ACCESS_MEMORY_H
