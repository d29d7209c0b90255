#include "drivers/unix/dir_access_unix.h"

#include "core/error_macros.h"
#include "core/os/mutex.h"
#include "core/vector.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

static String _from_host_name(const char *p_name) {
	String s;
	if (s.parse_utf8(p_name)) {
		// Not UTF-8: keep the bytes as they are, one character each.
		s = String(p_name);
	}
	return s;
}

String DirAccessUnix::_process_dir() {
	Vector<char> buf;
	size_t size = 4096;
	while (true) {
		if (buf.resize((int)size) != OK) {
			return "/";
		}
		if (getcwd(buf.ptrw(), size) != nullptr) {
			return _from_host_name(buf.ptr());
		}
		if (errno != ERANGE || size > (1 << 20)) {
			return "/";
		}
		size *= 2;
	}
}

// Absolute and without "." or ".." parts, so that prefixes can be compared.
String DirAccessUnix::_absolute(const String &p_host_path) {
	String path = p_host_path;
	if (!path.begins_with("/")) {
		path = _process_dir().plus_file(path);
	}
	path = path.simplify_path();
	return path.empty() ? String("/") : path;
}

String DirAccessUnix::_root_host() const {
	String root = _get_root_path();
	if (root.empty()) {
		return root;
	}
	return _absolute(root);
}

bool DirAccessUnix::_is_within(const String &p_path, const String &p_root) {
	if (p_path == p_root) {
		return true;
	}
	return p_path.begins_with(p_root.ends_with("/") ? p_root : p_root + "/");
}

String DirAccessUnix::_host_path(const String &p_path) {
	String path = p_path;
	if (path.is_rel_path()) {
		// Joined in virtual form, so that ".." stays below a virtual root.
		path = get_current_dir().plus_file(path);
	}
	return fix_path(path);
}

Error DirAccessUnix::list_dir_begin() {
	list_dir_end();

	dir_stream = opendir(current_dir.utf8().get_data());
	if (!dir_stream) {
		return ERR_CANT_OPEN;
	}
	return OK;
}

String DirAccessUnix::get_next() {
	if (!dir_stream) {
		return "";
	}

	dirent *entry = readdir(dir_stream);
	if (entry == nullptr) {
		list_dir_end();
		return "";
	}

	String fname = _from_host_name(entry->d_name);

	if (entry->d_type == DT_DIR) {
		_cisdir = true;
	} else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
		// A link counts as what it points to.
		String f = current_dir.plus_file(fname);
		struct stat flags;
		_cisdir = stat(f.utf8().get_data(), &flags) == 0 && S_ISDIR(flags.st_mode);
	} else {
		_cisdir = false;
	}

	_cishidden = fname != "." && fname != ".." && fname.begins_with(".");

	return fname;
}

bool DirAccessUnix::current_is_dir() const {
	return _cisdir;
}

bool DirAccessUnix::current_is_hidden() const {
	return _cishidden;
}

void DirAccessUnix::list_dir_end() {
	if (dir_stream) {
		closedir(dir_stream);
	}
	dir_stream = nullptr;
	_cisdir = false;
	_cishidden = false;
}

// The "drives" of a file dialog: the root, the home folder and the desktop's
// bookmarked folders, sorted. Built afresh on every call: callers ask rarely.
static Vector<String> _drive_list() {
	Vector<String> list;
	list.push_back("/");

	const char *home = getenv("HOME");
	if (home) {
		const String h = _from_host_name(home);
		if (list.find(h) == -1) {
			list.push_back(h);
		}

		char path[1024];
		snprintf(path, sizeof(path), "%s/.config/gtk-3.0/bookmarks", home);
		FILE *fd = fopen(path, "re");
		if (fd) {
			char line[1024];
			while (fgets(line, sizeof(line), fd)) {
				if (strncmp(line, "file://", 7) != 0) {
					continue;
				}
				// The path, then an optional label after a space.
				String rest = String(line + 7).strip_edges();
				const String first = rest.get_slice(" ", 0);
				if (first.empty()) {
					continue;
				}
				const String decoded = first.percent_decode();
				if (list.find(decoded) == -1) {
					list.push_back(decoded);
				}
			}
			fclose(fd);
		}
	}

	list.sort();
	return list;
}

int DirAccessUnix::get_drive_count() {
	return _drive_list().size();
}

String DirAccessUnix::get_drive(int p_drive) {
	const Vector<String> list = _drive_list();
	ERR_FAIL_INDEX_V(p_drive, list.size(), "");
	return list[p_drive];
}

bool DirAccessUnix::drives_are_shortcuts() {
	return true;
}

Error DirAccessUnix::change_dir(String p_dir) {
	GLOBAL_LOCK_FUNCTION

	String target = _absolute(_host_path(p_dir));

	struct stat st;
	if (stat(target.utf8().get_data(), &st) != 0 || !S_ISDIR(st.st_mode)) {
		return ERR_INVALID_PARAMETER;
	}

	// A host path outside the folder of a virtual root is not reachable
	// from a handle for that root.
	String root = _root_host();
	if (!root.empty() && !_is_within(target, root)) {
		return ERR_INVALID_PARAMETER;
	}

	current_dir = target;
	return OK;
}

String DirAccessUnix::get_current_dir() {
	String root = _root_host();
	if (!root.empty() && _is_within(current_dir, root)) {
		String rest = current_dir.substr(root.length(), current_dir.length() - root.length());
		while (rest.begins_with("/")) {
			rest = rest.substr(1, rest.length() - 1);
		}
		return _get_root_string() + rest;
	}
	return current_dir;
}

Error DirAccessUnix::make_dir(String p_dir) {
	GLOBAL_LOCK_FUNCTION

	String path = _host_path(p_dir);
	CharString cs = path.utf8();
	if (mkdir(cs.get_data(), S_IRWXU | S_IRWXG | S_IROTH | S_IXOTH) == 0) {
		return OK;
	}

	// Only a directory in the way counts as already made; a file there
	// means the directory cannot be made.
	if (errno == EEXIST) {
		struct stat st;
		if (stat(cs.get_data(), &st) == 0 && S_ISDIR(st.st_mode)) {
			return ERR_ALREADY_EXISTS;
		}
	}
	return ERR_CANT_CREATE;
}

bool DirAccessUnix::file_exists(String p_file) {
	GLOBAL_LOCK_FUNCTION

	String path = _host_path(p_file);
	struct stat flags;
	if (stat(path.utf8().get_data(), &flags) != 0) {
		return false;
	}
	return !S_ISDIR(flags.st_mode);
}

bool DirAccessUnix::dir_exists(String p_dir) {
	GLOBAL_LOCK_FUNCTION

	String path = _host_path(p_dir);
	struct stat flags;
	if (stat(path.utf8().get_data(), &flags) != 0) {
		return false;
	}
	return S_ISDIR(flags.st_mode);
}

uint64_t DirAccessUnix::get_space_left() {
	struct statvfs vfs;
	if (statvfs(current_dir.utf8().get_data(), &vfs) != 0) {
		return 0;
	}
	return (uint64_t)vfs.f_bavail * (uint64_t)vfs.f_frsize;
}

Error DirAccessUnix::rename(String p_from, String p_to) {
	String from = _host_path(p_from);
	String to = _host_path(p_to);
	return ::rename(from.utf8().get_data(), to.utf8().get_data()) == 0 ? OK : FAILED;
}

Error DirAccessUnix::remove(String p_name) {
	String path = _host_path(p_name);
	CharString cs = path.utf8();

	// A link is removed itself, also when it points to a directory.
	struct stat flags;
	if (lstat(cs.get_data(), &flags) != 0) {
		return FAILED;
	}
	int err = S_ISDIR(flags.st_mode) ? rmdir(cs.get_data()) : unlink(cs.get_data());
	return err == 0 ? OK : FAILED;
}

// A trailing "/" would make the host follow the link.
static String _without_trailing_slash(const String &p_path) {
	String path = p_path;
	while (path.length() > 1 && path.ends_with("/")) {
		path = path.substr(0, path.length() - 1);
	}
	return path;
}

bool DirAccessUnix::is_link(String p_file) {
	String path = _without_trailing_slash(_host_path(p_file));
	struct stat flags;
	if (lstat(path.utf8().get_data(), &flags) != 0) {
		return false;
	}
	return S_ISLNK(flags.st_mode);
}

String DirAccessUnix::read_link(String p_file) {
	String path = _without_trailing_slash(_host_path(p_file));
	char buf[PATH_MAX + 1];
	ssize_t len = readlink(path.utf8().get_data(), buf, PATH_MAX);
	if (len <= 0) {
		return p_file;
	}
	buf[len] = 0;
	return _from_host_name(buf);
}

Error DirAccessUnix::create_link(String p_source, String p_target) {
	// The link's text is kept as given (a relative link stays relative),
	// except that a virtual path becomes its host path.
	String source = fix_path(p_source);
	String target = _host_path(p_target);
	return symlink(source.utf8().get_data(), target.utf8().get_data()) == 0 ? OK : FAILED;
}

String DirAccessUnix::get_filesystem_type() const {
	struct statfs fs;
	if (statfs(current_dir.utf8().get_data(), &fs) != 0) {
		return "";
	}
	switch ((uint64_t)fs.f_type) {
		case 0xEF53:
			return "EXT4";
		case 0x01021994:
			return "TMPFS";
		case 0x9123683E:
			return "BTRFS";
		case 0x58465342:
			return "XFS";
		case 0x2FC12FC1:
			return "ZFS";
		case 0x6969:
			return "NFS";
		case 0x794C7630:
			return "OVERLAYFS";
		case 0x4D44:
			return "FAT";
		case 0x5346544E:
			return "NTFS";
		case 0x9FA0:
			return "PROC";
		default:
			return "";
	}
}

void DirAccessUnix::make_default_unix() {
	make_default<DirAccessUnix>(ACCESS_RESOURCES);
	make_default<DirAccessUnix>(ACCESS_USERDATA);
	make_default<DirAccessUnix>(ACCESS_FILESYSTEM);
}

DirAccessUnix::DirAccessUnix() {
	current_dir = _absolute(_process_dir());
}

DirAccessUnix::~DirAccessUnix() {
	list_dir_end();
}
