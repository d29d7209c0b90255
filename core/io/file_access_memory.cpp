#include "core/io/file_access_memory.h"

#include "core/map.h"
#include "core/os/os.h"
#include "core/project_settings.h"

#include <string.h>

// Registered arrays by path; null until the first registration.
static Map<String, Vector<uint8_t>> *files = nullptr;

// The host form of a "res://" or "user://" name, as the project settings
// globalise paths; other names are kept.
static String _globalize_path(const String &p_path) {
	if (p_path.begins_with("res://")) {
		const String resource_path = ProjectSettings::get_singleton()->get_resource_path();
		if (resource_path != "") {
			return p_path.replace("res:/", resource_path);
		}
		return p_path.replace("res://", "");
	}
	if (p_path.begins_with("user://")) {
		const String data_dir = OS::get_singleton() ? OS::get_singleton()->get_user_data_dir() : String();
		if (data_dir != "") {
			return p_path.replace("user:/", data_dir);
		}
		return p_path.replace("user://", "");
	}
	return p_path;
}

void FileAccessMemory::register_file(const String &p_name, const Vector<uint8_t> &p_data) {
	if (!files) {
		files = memnew((Map<String, Vector<uint8_t>>));
	}

	String name;
	if (ProjectSettings::get_singleton()) {
		name = _globalize_path(p_name);
	} else {
		name = p_name;
	}

	(*files)[name] = p_data;
}

void FileAccessMemory::cleanup() {
	if (!files) {
		return;
	}
	memdelete(files);
	files = nullptr;
}

FileAccess *FileAccessMemory::create() {
	return memnew(FileAccessMemory);
}

bool FileAccessMemory::file_exists(const String &p_name) {
	String name = fix_path(p_name);
	return files && (files->find(name) != nullptr);
}

Error FileAccessMemory::open_custom(const uint8_t *p_data, uint64_t p_len) {
	// Writes go into the caller's buffer, which this class treats as its own.
	data = const_cast<uint8_t *>(p_data);
	length = p_len;
	pos = 0;
	return OK;
}

Error FileAccessMemory::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_COND_V(!files, ERR_FILE_NOT_FOUND);

	String name = fix_path(p_path);

	Map<String, Vector<uint8_t>>::Element *E = files->find(name);
	ERR_FAIL_COND_V_MSG(!E, ERR_FILE_NOT_FOUND, "Can't find file '" + p_path + "'.");

	// A private copy first: writes must not reach other copies of the array.
	data = E->get().ptrw();
	length = E->get().size();
	pos = 0;

	return OK;
}

void FileAccessMemory::close() {
	data = nullptr;
}

bool FileAccessMemory::is_open() const {
	return data != nullptr;
}

void FileAccessMemory::seek(uint64_t p_position) {
	ERR_FAIL_COND(!data);
	pos = p_position;
}

void FileAccessMemory::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!data);
	pos = length + p_position;
}

uint64_t FileAccessMemory::get_position() const {
	ERR_FAIL_COND_V(!data, 0);
	return pos;
}

uint64_t FileAccessMemory::get_len() const {
	ERR_FAIL_COND_V(!data, 0);
	return length;
}

bool FileAccessMemory::eof_reached() const {
	return pos > length;
}

int64_t FileAccessMemory::_held_bytes(const uint8_t **r_bytes) const {
	if (!data || pos >= length) {
		return 0;
	}
	*r_bytes = data + pos;
	return int64_t(length - pos);
}

uint8_t FileAccessMemory::get_8() const {
	ERR_FAIL_COND_V(!data, 0);

	uint8_t ret = 0;
	if (pos < length) {
		ret = data[pos];
	}
	++pos;

	return ret;
}

int64_t FileAccessMemory::get_buffer(uint8_t *p_dst, int64_t p_length) const {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	ERR_FAIL_COND_V(!data, -1);
	if (p_length <= 0) {
		return 0;
	}

	const uint64_t available = pos < length ? length - pos : 0;
	const uint64_t count = MIN(uint64_t(p_length), available);
	if (count < uint64_t(p_length)) {
		WARN_PRINT("Reading less data than requested");
	}

	if (count > 0) {
		memcpy(p_dst, &data[pos], count);
	}
	pos += p_length;

	return int64_t(count);
}

Error FileAccessMemory::get_error() const {
	return pos >= length ? ERR_FILE_EOF : OK;
}

void FileAccessMemory::flush() {
	ERR_FAIL_COND(!data);
}

void FileAccessMemory::store_8(uint8_t p_byte) {
	ERR_FAIL_COND(!data);
	ERR_FAIL_COND(pos >= length);
	data[pos++] = p_byte;
}

void FileAccessMemory::store_buffer(const uint8_t *p_src, int64_t p_length) {
	ERR_FAIL_COND(!p_src && p_length > 0);
	ERR_FAIL_COND(!data);
	if (p_length <= 0) {
		return;
	}

	const uint64_t room = pos < length ? length - pos : 0;
	const uint64_t count = MIN(uint64_t(p_length), room);
	if (count < uint64_t(p_length)) {
		WARN_PRINT("Writing less data than requested");
	}

	if (count > 0) {
		memcpy(&data[pos], p_src, count);
	}
	pos += p_length;
}
