#ifndef FILE_ACCESS_ZIP_H
#define FILE_ACCESS_ZIP_H

#include "core/io/file_access_pack.h"
#include "core/map.h"
#include "core/os/file_access.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <ioapi.h>
#include <unzip.h>

// minizip's table of file callbacks with allocation callbacks beside it.
// It converts to the plain table, so it can be handed to unzOpen2 and
// zipOpen2 as it is; a minizip that allocates through the table finds the
// two members after the file callbacks.
struct ZipFileFuncs : public zlib_filefunc_def {
	alloc_func alloc_mem = nullptr;
	free_func free_mem = nullptr;
};

// Callbacks over one FileAccess slot owned by the caller (p_file): every
// callback works on the file in that slot, whatever stream minizip passes,
// so one table serves one open ZIP file at a time. A mode with the write
// bit creates the file, or opens it for reading and writing when minizip
// asks for an existing one (adding to an archive); any other mode reads.
ZipFileFuncs zipio_create_io_from_file(FileAccess **p_file);

voidpf zipio_open(voidpf p_opaque, const char *p_fname, int p_mode);
uLong zipio_read(voidpf p_opaque, voidpf p_stream, void *p_buf, uLong p_size);
uLong zipio_write(voidpf p_opaque, voidpf p_stream, const void *p_buf, uLong p_size);
long zipio_tell(voidpf p_opaque, voidpf p_stream);
long zipio_seek(voidpf p_opaque, voidpf p_stream, uLong p_offset, int p_origin);
int zipio_close(voidpf p_opaque, voidpf p_stream);
int zipio_testerror(voidpf p_opaque, voidpf p_stream);
voidpf zipio_alloc(voidpf p_opaque, uInt p_items, uInt p_size);
void zipio_free(voidpf p_opaque, voidpf p_address);

// ZIP archives ("zip", "pcz") as resource packs: every entry is served as
// "res://" followed by its name and read through FileAccessZip, which
// decompresses as it reads. Archives are read through FileAccess, so they
// may themselves lie in "res://" (in another pack) or "user://".
class ZipArchive : public PackSource {
	friend class FileAccessZip;

public:
	struct Package {
		String path;              // As given to try_open_pack.
		unzFile handle = nullptr; // Open while the source lives.
	};

	struct Entry {
		int package = -1;
		unz64_file_pos position = { 0, 0 }; // Where the entry lies in the central directory.
	};

private:
	static ZipArchive *instance;

	Vector<Package> packages;
	Map<String, Entry> entries;

	// The table every archive of the packs is read through.
	static ZipFileFuncs _pack_io();

public:
	// Created on first use; the packed-data catalogue deletes it once it is
	// registered there.
	static ZipArchive *get_singleton();

	virtual bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) override;
	// Null when the entry cannot be opened (the reason is reported).
	virtual FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) override;

	bool file_exists(const String &p_name) const;

	// A handle of its own on the entry's archive, with the entry open as its
	// current file; null on failure. Close it with close_handle.
	unzFile get_file_handle(const String &p_file) const;
	static void close_handle(unzFile p_file);

	ZipArchive();
	virtual ~ZipArchive();
};

// One entry of a ZIP pack, read-only. Deflated entries are decompressed as
// they are read; seeking back in one restarts the decompression.
class FileAccessZip : public FileAccess {
	unzFile handle = nullptr;
	unz_file_info64 info = {};
	mutable bool at_eof = false;

	// Read position in the uncompressed data.
	mutable uint64_t pos = 0;
	// A stored entry is read straight from the archive, so that it can be
	// repositioned at once.
	FileAccess *stored = nullptr;
	uint64_t stored_start = 0;

	bool _restart();
	void _skip_to(uint64_t p_position);

protected:
	virtual uint32_t _get_unix_permissions(const String &p_file) override { return 0; }
	virtual Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override { return FAILED; }
	virtual Error _open(const String &p_path, int p_mode_flags) override;
	virtual uint64_t _get_modified_time(const String &p_file) override { return 0; }

public:
	virtual void close() override;
	virtual bool is_open() const override;

	// Positions past the end of the entry stop at its end.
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

	// The record is not used: the path names the entry.
	FileAccessZip(const String &p_path, const PackedData::PackedFile &p_file);
	virtual ~FileAccessZip();
};

#endif // FILE_ACCESS_ZIP_H
