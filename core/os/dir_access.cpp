#include "core/os/dir_access.h"

#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/vector.h"

DirAccess::CreateFunc DirAccess::create_func[ACCESS_MAX] = {};

String DirAccess::_get_root_string() const {
	switch (_access_type) {
		case ACCESS_RESOURCES:
			return "res://";
		case ACCESS_USERDATA:
			return "user://";
		default:
			return "";
	}
}

String DirAccess::_get_root_path() const {
	switch (_access_type) {
		case ACCESS_RESOURCES:
			return ProjectSettings::get_singleton() ? ProjectSettings::get_singleton()->get_resource_path() : String();
		case ACCESS_USERDATA:
			return OS::get_singleton() ? OS::get_singleton()->get_user_data_dir() : String();
		default:
			return "";
	}
}

int DirAccess::get_current_drive() {
	String path = get_current_dir().to_lower();
	for (int i = 0; i < get_drive_count(); i++) {
		String d = get_drive(i).to_lower();
		if (path.begins_with(d)) {
			return i;
		}
	}
	return 0;
}

bool DirAccess::drives_are_shortcuts() {
	return false;
}

String DirAccess::get_current_dir_without_drive() {
	return get_current_dir();
}

String DirAccess::fix_path(String p_path) const {
	switch (_access_type) {
		case ACCESS_RESOURCES: {
			String mapped;
			if (ProjectSettings::get_singleton() && map_virtual_path(p_path, true, mapped)) {
				return mapped;
			}
		} break;
		case ACCESS_USERDATA: {
			String mapped;
			if (map_virtual_path(p_path, false, mapped)) {
				return mapped;
			}
		} break;
		case ACCESS_FILESYSTEM:
		case ACCESS_MAX: {
			// The host path is the caller's to choose.
		} break;
	}
	return p_path;
}

Error DirAccess::make_dir_recursive(String p_dir) {
	if (p_dir.length() < 1) {
		return OK;
	}

	String full_dir;
	if (p_dir.is_rel_path()) {
		full_dir = get_current_dir().plus_file(p_dir);
	} else {
		full_dir = p_dir;
	}
	full_dir = full_dir.replace("\\", "/");

	// The base is the part taken to exist already.
	String base;
	if (full_dir.begins_with("res://")) {
		base = "res://";
	} else if (full_dir.begins_with("user://")) {
		base = "user://";
	} else if (full_dir.is_network_share_path()) {
		int pos = full_dir.find("/", 2);
		ERR_FAIL_COND_V(pos < 0, ERR_INVALID_PARAMETER);
		pos = full_dir.find("/", pos + 1);
		ERR_FAIL_COND_V(pos < 0, ERR_INVALID_PARAMETER);
		base = full_dir.substr(0, pos + 1);
	} else if (full_dir.begins_with("/")) {
		base = "/";
	} else if (full_dir.find(":/") != -1) {
		base = full_dir.substr(0, full_dir.find(":/") + 2);
	} else {
		ERR_FAIL_V(ERR_INVALID_PARAMETER);
	}

	full_dir = full_dir.replace_first(base, "").simplify_path();
	Vector<String> subdirs = full_dir.split("/", false);

	String curpath = base;
	for (int i = 0; i < subdirs.size(); i++) {
		curpath = curpath.plus_file(subdirs[i]);
		Error err = make_dir(curpath);
		if (err != OK && err != ERR_ALREADY_EXISTS) {
			ERR_FAIL_V_MSG(err, "Could not create directory: " + curpath);
		}
	}

	return OK;
}

Error DirAccess::erase_contents_recursive() {
	Vector<String> dirs;
	Vector<String> files;

	list_dir_begin();
	String n = get_next();
	while (n != String()) {
		if (n != "." && n != "..") {
			// A link to a directory is removed itself; following it would
			// erase what it points to, possibly outside this tree.
			if (current_is_dir() && !is_link(get_current_dir().plus_file(n))) {
				dirs.push_back(n);
			} else {
				files.push_back(n);
			}
		}
		n = get_next();
	}
	list_dir_end();

	for (int i = 0; i < dirs.size(); i++) {
		const String &d = dirs[i];
		Error err = change_dir(d);
		if (err != OK) {
			return err;
		}
		err = erase_contents_recursive();
		if (err != OK) {
			change_dir("..");
			return err;
		}
		err = change_dir("..");
		if (err != OK) {
			return err;
		}
		err = remove(get_current_dir().plus_file(d));
		if (err != OK) {
			return err;
		}
	}

	for (int i = 0; i < files.size(); i++) {
		Error err = remove(get_current_dir().plus_file(files[i]));
		if (err != OK) {
			return err;
		}
	}

	return OK;
}

Error DirAccess::copy(String p_from, String p_to, int p_chmod_flags) {
	Error err;
	FileAccessRef fsrc = FileAccess::open(p_from, FileAccess::READ, &err);
	ERR_FAIL_COND_V_MSG(err != OK, err, "Failed to open " + p_from);

	FileAccessRef fdst = FileAccess::open(p_to, FileAccess::WRITE, &err);
	ERR_FAIL_COND_V_MSG(err != OK, err, "Failed to open " + p_to);

	fsrc->seek_end(0);
	uint64_t size = fsrc->get_position();
	fsrc->seek(0);
	err = OK;

	const uint64_t buffer_size = MIN(size * sizeof(uint8_t), (uint64_t)65536);
	Vector<uint8_t> buffer;
	if (buffer.resize((int)buffer_size) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	uint8_t *w = buffer.ptrw();

	while (size > 0) {
		if (fsrc->get_error() != OK) {
			err = fsrc->get_error();
			break;
		}
		if (fdst->get_error() != OK) {
			err = fdst->get_error();
			break;
		}

		int64_t bytes_read = fsrc->get_buffer(w, MIN(size, buffer_size));
		if (bytes_read <= 0) {
			err = FAILED;
			break;
		}
		fdst->store_buffer(w, bytes_read);
		size -= bytes_read;
	}

	if (err == OK && p_chmod_flags != -1) {
		fdst->close();
		err = FileAccess::set_unix_permissions(p_to, p_chmod_flags);
		// A host without permission bits still has the copy.
		if (err == ERR_UNAVAILABLE) {
			err = OK;
		}
	}

	return err;
}

Error DirAccess::_copy_dir(DirAccess *p_target_da, String p_to, int p_chmod_flags, bool p_copy_links) {
	Vector<String> dirs;

	String curdir = get_current_dir();
	list_dir_begin();
	String n = get_next();
	while (n != String()) {
		if (n != "." && n != "..") {
			if (p_copy_links && is_link(get_current_dir().plus_file(n))) {
				// Made by the target handle, which knows the target's path kind.
				p_target_da->create_link(read_link(get_current_dir().plus_file(n)), p_to + n);
			} else if (current_is_dir()) {
				dirs.push_back(n);
			} else {
				const String &rel_path = n;
				if (!n.is_rel_path()) {
					list_dir_end();
					return ERR_BUG;
				}
				Error err = copy(get_current_dir().plus_file(n), p_to + rel_path, p_chmod_flags);
				if (err) {
					list_dir_end();
					return err;
				}
			}
		}
		n = get_next();
	}
	list_dir_end();

	for (int i = 0; i < dirs.size(); i++) {
		const String &rel_path = dirs[i];
		String target_dir = p_to + rel_path;
		if (!p_target_da->dir_exists(target_dir)) {
			Error err = p_target_da->make_dir(target_dir);
			ERR_FAIL_COND_V_MSG(err != OK, err, "Cannot create directory '" + target_dir + "'.");
		}

		Error err = change_dir(rel_path);
		ERR_FAIL_COND_V_MSG(err != OK, err, "Cannot change current directory to '" + rel_path + "'.");

		err = _copy_dir(p_target_da, p_to + rel_path + "/", p_chmod_flags, p_copy_links);
		if (err) {
			change_dir("..");
			ERR_FAIL_V_MSG(err, "Failed to copy recursively.");
		}
		err = change_dir("..");
		ERR_FAIL_COND_V_MSG(err != OK, err, "Failed to go back.");
	}

	return OK;
}

Error DirAccess::copy_dir(String p_from, String p_to, int p_chmod_flags, bool p_copy_links) {
	ERR_FAIL_COND_V_MSG(!dir_exists(p_from), ERR_FILE_NOT_FOUND, "Source directory doesn't exist.");

	DirAccess *target_da = DirAccess::create_for_path(p_to);
	ERR_FAIL_COND_V_MSG(!target_da, ERR_CANT_CREATE, "Cannot create DirAccess for path '" + p_to + "'.");

	if (!target_da->dir_exists(p_to)) {
		Error err = target_da->make_dir_recursive(p_to);
		if (err) {
			memdelete(target_da);
		}
		ERR_FAIL_COND_V_MSG(err != OK, err, "Cannot create directory '" + p_to + "'.");
	}

	if (!p_to.ends_with("/")) {
		p_to = p_to + "/";
	}

	String prev_dir = get_current_dir();
	Error err = change_dir(p_from);
	if (err == OK) {
		err = _copy_dir(target_da, p_to, p_chmod_flags, p_copy_links);
	}
	// A source this handle sees but cannot enter (outside its root) must not
	// make the copy walk the current directory instead.
	change_dir(prev_dir);

	memdelete(target_da);
	return err;
}

DirAccess *DirAccess::create(AccessType p_access) {
	ERR_FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	if (!create_func[p_access]) {
		return nullptr;
	}

	DirAccess *da = create_func[p_access]();
	if (da) {
		da->_access_type = p_access;
		// A virtual root is where a new handle starts.
		if (p_access == ACCESS_RESOURCES) {
			da->change_dir("res://");
		} else if (p_access == ACCESS_USERDATA) {
			da->change_dir("user://");
		}
	}
	return da;
}

DirAccess *DirAccess::create_for_path(const String &p_path) {
	if (p_path.begins_with("res://")) {
		return create(ACCESS_RESOURCES);
	} else if (p_path.begins_with("user://")) {
		return create(ACCESS_USERDATA);
	}

	if (!create_func[ACCESS_FILESYSTEM]) {
		return nullptr;
	}
	DirAccess *da = create_func[ACCESS_FILESYSTEM]();
	if (da) {
		da->_access_type = ACCESS_FILESYSTEM;
	}
	return da;
}

DirAccess *DirAccess::open(const String &p_path, Error *r_error) {
	DirAccess *da = create_for_path(p_path);
	ERR_FAIL_COND_V_MSG(!da, nullptr, "Cannot create DirAccess for path '" + p_path + "'.");

	Error err = da->change_dir(p_path);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		memdelete(da);
		return nullptr;
	}
	return da;
}

String DirAccess::get_full_path(const String &p_path, AccessType p_access) {
	DirAccess *d = DirAccess::create(p_access);
	if (!d) {
		return p_path;
	}

	d->change_dir(p_path);
	String full = d->get_current_dir();
	memdelete(d);
	return full;
}

bool DirAccess::exists(String p_dir) {
	DirAccess *da = DirAccess::create_for_path(p_dir);
	ERR_FAIL_COND_V_MSG(!da, false, "Cannot create DirAccess for path '" + p_dir + "'.");

	bool valid = da->change_dir(p_dir) == OK;
	memdelete(da);
	return valid;
}

DirAccess::CreateFunc DirAccess::get_create_func(AccessType p_access) {
	ERR_FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	return create_func[p_access];
}
