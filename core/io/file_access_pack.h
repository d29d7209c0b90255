#ifndef FILE_ACCESS_PACK_H
#define FILE_ACCESS_PACK_H

#include "core/list.h"
#include "core/map.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/set.h"
#include "core/ustring.h"
#include "core/vector.h"

// PCK pack format: the magic "QNPC" read as a little-endian 32-bit number,
// the one format version the reader accepts, and the engine version that
// writers store (packs from a newer engine are refused).
#define PACK_HEADER_MAGIC 0x43504E51
#define PACK_FORMAT_VERSION 1
#define PACK_ENGINE_MAJOR 3
#define PACK_ENGINE_MINOR 5
#define PACK_ENGINE_PATCH 2

class PackSource;

// The process-wide catalogue of the files served from resource packs.
// Every loaded pack registers one record per file (which file on disk holds
// the bytes, where, and which pack source reads them) and files its path in
// a tree of directories under "res://". FileAccess asks the catalogue before
// the disk whenever it opens a file for reading.
class PackedData {
	friend class FileAccessPack;
	friend class DirAccessPack;

public:
	struct PackedFile {
		String pack;         // The file holding the data, as given to add_pack.
		uint64_t offset = 0; // 0: no data that can be served.
		uint64_t size = 0;
		uint8_t md5[16] = {};
		PackSource *src = nullptr;
	};

	// The MD5 digest of the path's UTF-8 bytes as two little-endian halves.
	// Paths are hashed exactly as given.
	struct PathKey {
		uint64_t a = 0;
		uint64_t b = 0;

		bool operator<(const PathKey &p_right) const {
			if (a == p_right.a) {
				return b < p_right.b;
			}
			return a < p_right.a;
		}

		PathKey() {}
		explicit PathKey(const String &p_path);
	};

	struct PackedDir {
		PackedDir *parent = nullptr;
		String name;
		Map<String, PackedDir *> subdirs;
		Set<String> files;
	};

private:
	static PackedData *singleton;

	Map<PathKey, PackedFile> files;
	Vector<PackSource *> sources;
	PackedDir *root = nullptr;
	bool disabled = false;

	void _free_packed_dirs(PackedDir *p_dir);

	static bool _hook_is_active();
	static FileAccess *_hook_try_open_file(const String &p_path);
	static bool _hook_has_file(const String &p_path);
	static bool _hook_has_dir(const String &p_path);

public:
	static PackedData *get_singleton() { return singleton; }

	// The path under which a packed file is filed: "res://" and the path in
	// the project ("res://" is added when missing). False for a path that
	// would name something outside "res://": absolute, with a scheme or
	// drive, or with a ".." part.
	static bool make_safe_path(const String &p_path, String &r_path);

	// Takes ownership; a null source is ignored.
	void add_pack_source(PackSource *p_source);
	// Offers the file to each source in turn; ERR_FILE_UNRECOGNIZED when
	// none takes it.
	Error add_pack(const String &p_path, bool p_replace_files, uint64_t p_offset);
	// p_md5 points to 16 bytes.
	void add_path(const String &p_pkg_path, const String &p_path, uint64_t p_ofs, uint64_t p_size, const uint8_t *p_md5, PackSource *p_src, bool p_replace_files);

	void set_disabled(bool p_disabled) { disabled = p_disabled; }
	bool is_disabled() const { return disabled; }

	// A reader for the packed file, or null (no record, a record without
	// data, or a source that cannot open it). The caller owns the result.
	FileAccess *try_open_file(const String &p_path);
	bool has_file(const String &p_path);
	bool has_dir(const String &p_path);

	PackedData();
	~PackedData();
};

// One pack format: recognises a pack, registers its files, opens them.
class PackSource {
public:
	virtual bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) = 0;
	// The caller owns the result; null when the file cannot be opened.
	virtual FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) = 0;
	virtual ~PackSource() {}
};

// PCK packs: a file of their own, appended to an executable (found through
// the trailer at the file's end), or in an executable's "pck" section.
class PackedSourcePCK : public PackSource {
public:
	virtual bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) override;
	virtual FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) override;

	// The file offset of the ELF section with this name, 0 when the file is
	// not ELF or has no such section.
	static uint64_t find_elf_section_offset(FileAccess *p_file, const String &p_name);
};

// Reads one packed file: a range of bytes inside a larger file. Read-only.
class FileAccessPack : public FileAccess {
	PackedData::PackedFile entry;
	mutable uint64_t pos = 0;
	mutable bool eof = false;
	FileAccess *pack_file = nullptr;

protected:
	virtual uint32_t _get_unix_permissions(const String &p_file) override { return 0; }
	virtual Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override { return FAILED; }
	virtual Error _open(const String &p_path, int p_mode_flags) override;
	virtual uint64_t _get_modified_time(const String &p_file) override { return 0; }

public:
	virtual void close() override;
	virtual bool is_open() const override;

	virtual void seek(uint64_t p_position) override;
	virtual void seek_end(int64_t p_position = 0) override;
	virtual uint64_t get_position() const override;
	virtual uint64_t get_len() const override;

	virtual bool eof_reached() const override;

	virtual uint8_t get_8() const override;
	virtual int64_t get_buffer(uint8_t *p_dst, int64_t p_length) const override;

	virtual void set_endian_swap(bool p_swap) override;

	virtual Error get_error() const override;

	virtual void flush() override;
	virtual void store_8(uint8_t p_dest) override;
	virtual void store_buffer(const uint8_t *p_src, int64_t p_length) override;

	virtual bool file_exists(const String &p_name) override;

	// p_path is not used; the record says where the bytes are.
	FileAccessPack(const String &p_path, const PackedData::PackedFile &p_file);
	virtual ~FileAccessPack();
};

// Walks the catalogue's directory tree. Read-only: nothing can be made,
// renamed or removed.
class DirAccessPack : public DirAccess {
	PackedData::PackedDir *current = nullptr;

	List<String> pending_dirs;
	List<String> pending_files;
	bool last_was_dir = false;

	PackedData::PackedDir *_find_dir(const String &p_dir) const;
	String _current_rel_path() const;

public:
	virtual Error list_dir_begin() override;
	virtual String get_next() override;
	virtual bool current_is_dir() const override;
	virtual bool current_is_hidden() const override;
	virtual void list_dir_end() override;

	virtual int get_drive_count() override;
	virtual String get_drive(int p_drive) override;

	virtual Error change_dir(String p_dir) override;
	virtual String get_current_dir() override;

	virtual Error make_dir(String p_dir) override;

	virtual bool file_exists(String p_file) override;
	virtual bool dir_exists(String p_dir) override;
	virtual uint64_t get_space_left() override;

	virtual Error rename(String p_from, String p_to) override;
	virtual Error remove(String p_name) override;

	virtual bool is_link(String p_file) override { return false; }
	virtual String read_link(String p_file) override { return p_file; }
	virtual Error create_link(String p_source, String p_target) override { return FAILED; }

	virtual String get_filesystem_type() const override;

	DirAccessPack();
	virtual ~DirAccessPack() {}
};

#endif // FILE_ACCESS_PACK_H
