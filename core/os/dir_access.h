#ifndef DIR_ACCESS_H
#define DIR_ACCESS_H

#include "core/error_list.h"
#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/typedefs.h"
#include "core/ustring.h"

// The abstract directory handle. A handle has a current directory against
// which relative paths are resolved; it lists that directory, creates,
// renames and removes entries and answers existence queries for project
// paths ("res://"), per-user data paths ("user://") and host paths.
// Concrete classes supply the primitives; the recursive operations and
// copies are built here from them.
class DirAccess {
public:
	enum AccessType : int {
		ACCESS_RESOURCES,
		ACCESS_USERDATA,
		ACCESS_FILESYSTEM,
		ACCESS_MAX
	};

	typedef DirAccess *(*CreateFunc)();

private:
	AccessType _access_type = ACCESS_FILESYSTEM;
	static CreateFunc create_func[ACCESS_MAX];

	Error _copy_dir(DirAccess *p_target_da, String p_to, int p_chmod_flags, bool p_copy_links);

	template <class T>
	static DirAccess *_create_builtin() {
		return memnew(T);
	}

protected:
	// The virtual root of this handle ("res://", "user://" or empty) and the
	// host directory it stands for (empty for host paths).
	virtual String _get_root_string() const;
	String _get_root_path() const;

public:
	// The host path for a path argument. A "res://" or "user://" path
	// cannot climb above its root through "..".
	String fix_path(String p_path) const;

	virtual Error list_dir_begin() = 0;
	// The empty string ends the listing.
	virtual String get_next() = 0;
	virtual bool current_is_dir() const = 0;
	virtual bool current_is_hidden() const = 0;
	virtual void list_dir_end() = 0;

	virtual int get_drive_count() = 0;
	virtual String get_drive(int p_drive) = 0;
	virtual int get_current_drive();
	virtual bool drives_are_shortcuts();

	virtual Error change_dir(String p_dir) = 0;
	virtual String get_current_dir() = 0;
	virtual String get_current_dir_without_drive();

	// An existing directory gives ERR_ALREADY_EXISTS.
	virtual Error make_dir(String p_dir) = 0;
	virtual Error make_dir_recursive(String p_dir);
	// Removes everything below the current directory, keeping it.
	virtual Error erase_contents_recursive();

	virtual bool file_exists(String p_file) = 0;
	virtual bool dir_exists(String p_dir) = 0;
	virtual uint64_t get_space_left() = 0;

	// Copies one file; p_chmod_flags -1 leaves the permissions to the host.
	virtual Error copy(String p_from, String p_to, int p_chmod_flags = -1);
	virtual Error rename(String p_from, String p_to) = 0;
	virtual Error remove(String p_name) = 0;

	virtual bool is_link(String p_file) = 0;
	virtual String read_link(String p_file) = 0;
	// Makes p_target a link to p_source.
	virtual Error create_link(String p_source, String p_target) = 0;

	virtual String get_filesystem_type() const = 0;

	AccessType get_access_type() const { return _access_type; }

	// Copies the directory p_from into p_to (made when missing), recursively.
	// The current directory is the same afterwards, also on failure.
	Error copy_dir(String p_from, String p_to, int p_chmod_flags = -1, bool p_copy_links = false);

	// The caller owns the handles these return (normally through DirAccessRef).
	static DirAccess *create(AccessType p_access);
	static DirAccess *create_for_path(const String &p_path);
	static DirAccess *open(const String &p_path, Error *r_error = nullptr);

	static String get_full_path(const String &p_path, AccessType p_access);
	// Whether a directory exists at the path.
	static bool exists(String p_dir);

	static CreateFunc get_create_func(AccessType p_access);

	template <class T>
	static void make_default(AccessType p_access) {
		ERR_FAIL_INDEX(p_access, ACCESS_MAX);
		create_func[p_access] = _create_builtin<T>;
	}

	DirAccess() {}
	virtual ~DirAccess() {}
};

// Holds one directory handle for a scope and deletes it at the end. Not
// copyable: two holders would delete the same handle.
struct DirAccessRef {
	DirAccess *f;

	_FORCE_INLINE_ DirAccess *operator->() { return f; }
	operator bool() const { return f != nullptr; }
	operator DirAccess *() { return f; }

	DirAccessRef(DirAccess *da) { f = da; }
	DirAccessRef(const DirAccessRef &) = delete;
	DirAccessRef &operator=(const DirAccessRef &) = delete;
	~DirAccessRef() {
		if (f) {
			memdelete(f);
		}
	}
};

#endif // DIR_ACCESS_H
