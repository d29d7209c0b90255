#ifndef DIR_ACCESS_UNIX_H
#define DIR_ACCESS_UNIX_H

#include "core/os/dir_access.h"

#include <dirent.h>

// Host directories through the POSIX directory functions. The current
// directory is kept as an absolute host path of this object (the process's
// working directory is never changed); a handle for "res://" or "user://"
// never leaves the host folder that its root stands for.
class DirAccessUnix : public DirAccess {
	DIR *dir_stream = nullptr;
	bool _cisdir = false;
	bool _cishidden = false;

	static String _process_dir();
	static String _absolute(const String &p_host_path);
	String _root_host() const;
	static bool _is_within(const String &p_path, const String &p_root);

protected:
	String current_dir; // Absolute host path, without "." or ".." parts.

	// The host path of a path argument: relative paths are resolved against
	// the current directory, virtual ones against their root.
	String _host_path(const String &p_path);

public:
	virtual Error list_dir_begin() override;
	virtual String get_next() override;
	virtual bool current_is_dir() const override;
	virtual bool current_is_hidden() const override;
	virtual void list_dir_end() override;

	virtual int get_drive_count() override;
	virtual String get_drive(int p_drive) override;
	virtual bool drives_are_shortcuts() override;

	virtual Error change_dir(String p_dir) override;
	virtual String get_current_dir() override;

	virtual Error make_dir(String p_dir) override;

	virtual bool file_exists(String p_file) override;
	virtual bool dir_exists(String p_dir) override;
	virtual uint64_t get_space_left() override;

	virtual Error rename(String p_from, String p_to) override;
	virtual Error remove(String p_name) override;

	virtual bool is_link(String p_file) override;
	virtual String read_link(String p_file) override;
	virtual Error create_link(String p_source, String p_target) override;

	virtual String get_filesystem_type() const override;

	// Registers this class for all three access types.
	static void make_default_unix();

	DirAccessUnix();
	virtual ~DirAccessUnix();
};

#endif // DIR_ACCESS_UNIX_H
