#ifndef FILE_ACCESS_H
#define FILE_ACCESS_H

#include "core/os/memory.h"
#include "core/typedefs.h"
#include "core/ustring.h"
#include "core/vector.h"

// The abstract file handle through which the engine reads and writes files by
// path. A path is a project path ("res://"), a per-user data path ("user://")
// or a host path. Concrete classes supply the raw byte operations; everything
// typed or textual is built here from them.
// Maps a "res://" (p_resources) or "user://" path onto the host folder it
// stands for, after resolving "." and ".." below the root so that the result
// cannot leave it. Returns false, leaving r_path alone, for any other path.
bool map_virtual_path(const String &p_path, bool p_resources, String &r_path);

class FileAccess {
public:
	enum AccessType : int {
		ACCESS_RESOURCES,
		ACCESS_USERDATA,
		ACCESS_FILESYSTEM,
		ACCESS_MAX
	};

	// Only these four values are valid. The WRITE bit marks every writing mode.
	enum ModeFlags {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3,
		WRITE_READ = 7,
	};

	typedef void (*FileCloseFailNotify)(const String &);
	typedef FileAccess *(*CreateFunc)();

	// The pack catalogue serves reads of the files that loaded packs hold
	// before the disk is touched. It installs these hooks when it is made and
	// clears them when it goes; until then every entry is null and paths go
	// straight to the registered creators.
	struct PackHooks {
		// True while the catalogue exists and is not disabled.
		bool (*is_active)() = nullptr;
		// A handle on the pack member at the path, or null.
		FileAccess *(*try_open_file)(const String &p_path) = nullptr;
		// Whether a pack holds the file (removed records included) or directory.
		bool (*has_file)(const String &p_path) = nullptr;
		bool (*has_dir)(const String &p_path) = nullptr;
	};

private:
	bool endian_swap = false;
	AccessType _access_type = ACCESS_FILESYSTEM;

	static CreateFunc create_func[ACCESS_MAX];
	static bool backup_save;
	static PackHooks pack_hooks;

	template <class T>
	static FileAccess *_create_builtin() {
		return memnew(T);
	}

	static bool _pack_active();

protected:
	static FileCloseFailNotify close_fail_notify;

	AccessType get_access_type() const { return _access_type; }

	// The bytes from the read position on that the file holds in memory
	// (their count, 0 for none or a kind that does not tell), for readers
	// that take many at once: only bytes that get_8 would return with no
	// effect besides moving on.
	virtual int64_t _held_bytes(const uint8_t **r_bytes) const { return 0; }
	// Moves past p_count held bytes, as as many get_8 calls would.
	virtual void _skip_held(int64_t p_count) const {}

	virtual uint32_t _get_unix_permissions(const String &p_file) = 0;
	virtual Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) = 0;

	virtual uint64_t _get_modified_time(const String &p_file) = 0;
	virtual Error _open(const String &p_path, int p_mode_flags) = 0; // Opens this object on the path.
	virtual void _set_access_type(AccessType p_access);

public:
	static void set_file_close_fail_notify_callback(FileCloseFailNotify p_cbk) { close_fail_notify = p_cbk; }
	static FileCloseFailNotify get_file_close_fail_notify_callback() { return close_fail_notify; }

	// The host path that a concrete class opens for this object's access type.
	String fix_path(const String &p_path) const;

	virtual void close() = 0;
	virtual bool is_open() const = 0;

	virtual String get_path() const { return ""; }
	virtual String get_path_absolute() const { return ""; }

	virtual void seek(uint64_t p_position) = 0;
	virtual void seek_end(int64_t p_position = 0) = 0;
	virtual uint64_t get_position() const = 0;
	virtual uint64_t get_len() const = 0;

	virtual bool eof_reached() const = 0;

	virtual uint8_t get_8() const = 0;
	virtual uint16_t get_16() const;
	virtual uint32_t get_32() const;
	virtual uint64_t get_64() const;

	virtual float get_float() const;
	virtual double get_double() const;
	virtual real_t get_real() const;

	// Returns the number of bytes stored, or -1 for a null buffer.
	virtual int64_t get_buffer(uint8_t *p_dst, int64_t p_length) const;
	// Reads through the bytes a file kind holds in memory (_held_bytes)
	// where it can, else a byte at a time.
	virtual String get_line() const;
	virtual String get_token() const;
	virtual Vector<String> get_csv_line(const String &p_delim = ",") const;
	virtual String get_as_utf8_string(bool p_skip_cr = false) const;

	// When set, multi-byte values are read and written big-endian.
	virtual void set_endian_swap(bool p_swap) { endian_swap = p_swap; }
	inline bool get_endian_swap() const { return endian_swap; }

	virtual Error get_error() const = 0;

	virtual void flush() = 0;
	virtual void store_8(uint8_t p_dest) = 0;
	virtual void store_16(uint16_t p_dest);
	virtual void store_32(uint32_t p_dest);
	virtual void store_64(uint64_t p_dest);

	virtual void store_float(float p_dest);
	virtual void store_double(double p_dest);
	virtual void store_real(real_t p_real);

	virtual void store_string(const String &p_string);
	virtual void store_line(const String &p_line);
	virtual void store_csv_line(const Vector<String> &p_values, const String &p_delim = ",");

	virtual void store_pascal_string(const String &p_string);
	virtual String get_pascal_string();

	virtual void store_buffer(const uint8_t *p_src, int64_t p_length);

	virtual bool file_exists(const String &p_name) = 0;

	virtual Error reopen(const String &p_path, int p_mode_flags);

	// Nothing is opened: the object is only made for the path kind.
	static FileAccess *create(AccessType p_access);
	static FileAccess *create_for_path(const String &p_path);
	// The caller owns the result (normally through FileAccessRef).
	static FileAccess *open(const String &p_path, int p_mode_flags, Error *r_error = nullptr);
	static CreateFunc get_create_func(AccessType p_access);
	static bool exists(const String &p_name);
	static uint64_t get_modified_time(const String &p_file);
	static uint32_t get_unix_permissions(const String &p_file);
	static Error set_unix_permissions(const String &p_file, uint32_t p_permissions);

	// When on, a host file opened for WRITE alone is written under a
	// temporary name and moved over the target when it is closed.
	static void set_save_and_swap(bool p_enable) { backup_save = p_enable; }
	static bool is_save_and_swap_enabled() { return backup_save; }

	static String get_md5(const String &p_file);
	static String get_sha256(const String &p_file);
	static String get_multiple_md5(const Vector<String> &p_file);

	static Vector<uint8_t> get_file_as_array(const String &p_path, Error *r_error = nullptr);
	static String get_file_as_string(const String &p_path, Error *r_error = nullptr);

	template <class T>
	static void make_default(AccessType p_access) {
		ERR_FAIL_INDEX(p_access, ACCESS_MAX);
		create_func[p_access] = _create_builtin<T>;
	}

	static void set_pack_hooks(const PackHooks &p_hooks) { pack_hooks = p_hooks; }
	static const PackHooks &get_pack_hooks() { return pack_hooks; }

	// Collects the bytes of one line or token: 256 bytes inline, then a
	// heap buffer that grows to the next power of two above its fill, never
	// beyond p_max_capacity bytes (at least 256, at most INT32_MAX). A byte
	// that does not fit is dropped with an error line.
	class LineBuffer {
		Vector<char> vector;
		char stack_buffer[256];

		char *buffer = stack_buffer;
		int64_t capacity = sizeof(stack_buffer);
		int64_t written = 0;
		int64_t max_capacity;

		bool grow();

	public:
		explicit LineBuffer(int64_t p_max_capacity = INT32_MAX);
		LineBuffer(const LineBuffer &) = delete;
		LineBuffer &operator=(const LineBuffer &) = delete;

		void push_back(char c);
		// p_count bytes at once; what does not fit is refused like push_back
		// refuses a byte.
		void append(const char *p_data, int64_t p_count);
		const char *get_data() const { return buffer; }
		int64_t size() const { return written; }
	};

	FileAccess() {}
	virtual ~FileAccess() {}
};

// Holds one file for a scope and deletes it at the end. Not copyable: two
// holders would delete the same file.
struct FileAccessRef {
	FileAccess *f;

	_FORCE_INLINE_ FileAccess *operator->() { return f; }
	operator bool() const { return f != nullptr; }
	operator FileAccess *() { return f; }

	FileAccessRef(FileAccess *fa) { f = fa; }
	FileAccessRef(const FileAccessRef &) = delete;
	FileAccessRef &operator=(const FileAccessRef &) = delete;
	~FileAccessRef() {
		if (f) {
			memdelete(f);
		}
	}
};

#endif // FILE_ACCESS_H
