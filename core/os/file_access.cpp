#include "core/os/file_access.h"

#include "core/crypto/crypto_core.h"
#include "core/os/os.h"
#include "core/project_settings.h"

#include <string.h>

FileAccess::CreateFunc FileAccess::create_func[ACCESS_MAX] = {};
FileAccess::FileCloseFailNotify FileAccess::close_fail_notify = nullptr;
bool FileAccess::backup_save = false;
FileAccess::PackHooks FileAccess::pack_hooks;

bool FileAccess::_pack_active() {
	return pack_hooks.is_active && pack_hooks.is_active();
}

FileAccess *FileAccess::create(AccessType p_access) {
	ERR_FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	ERR_FAIL_COND_V_MSG(!create_func[p_access], nullptr, "No file access class is registered for this access type.");

	FileAccess *ret = create_func[p_access]();
	ret->_set_access_type(p_access);
	return ret;
}

FileAccess *FileAccess::create_for_path(const String &p_path) {
	if (p_path.begins_with("res://")) {
		return create(ACCESS_RESOURCES);
	} else if (p_path.begins_with("user://")) {
		return create(ACCESS_USERDATA);
	}
	return create(ACCESS_FILESYSTEM);
}

FileAccess::CreateFunc FileAccess::get_create_func(AccessType p_access) {
	ERR_FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	return create_func[p_access];
}

void FileAccess::_set_access_type(AccessType p_access) {
	_access_type = p_access;
}

Error FileAccess::reopen(const String &p_path, int p_mode_flags) {
	return _open(p_path, p_mode_flags);
}

FileAccess *FileAccess::open(const String &p_path, int p_mode_flags, Error *r_error) {
	// Reads are served from the loaded packs first; writes always go to the
	// class registered for the path kind.
	if (!(p_mode_flags & WRITE) && _pack_active() && pack_hooks.try_open_file) {
		FileAccess *ret = pack_hooks.try_open_file(p_path);
		if (ret) {
			if (r_error) {
				*r_error = OK;
			}
			return ret;
		}
	}

	FileAccess *ret = create_for_path(p_path);
	if (!ret) {
		// No class is registered for the path kind (already reported).
		if (r_error) {
			*r_error = ERR_UNCONFIGURED;
		}
		return nullptr;
	}

	Error err = ret->_open(p_path, p_mode_flags);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		memdelete(ret);
		ret = nullptr;
	}
	return ret;
}

bool FileAccess::exists(const String &p_name) {
	if (_pack_active() && pack_hooks.has_file && pack_hooks.has_file(p_name)) {
		return true;
	}

	FileAccess *f = open(p_name, READ);
	if (!f) {
		return false;
	}
	memdelete(f);
	return true;
}

// A path inside a loaded pack has no host time or permissions.
static bool _is_in_pack(const FileAccess::PackHooks &p_hooks, const String &p_path) {
	return (p_hooks.has_file && p_hooks.has_file(p_path)) || (p_hooks.has_dir && p_hooks.has_dir(p_path));
}

uint64_t FileAccess::get_modified_time(const String &p_file) {
	if (_pack_active() && _is_in_pack(pack_hooks, p_file)) {
		return 0;
	}

	FileAccess *fa = create_for_path(p_file);
	ERR_FAIL_COND_V_MSG(!fa, 0, "Cannot create FileAccess for path '" + p_file + "'.");

	uint64_t mt = fa->_get_modified_time(p_file);
	memdelete(fa);
	return mt;
}

uint32_t FileAccess::get_unix_permissions(const String &p_file) {
	if (_pack_active() && _is_in_pack(pack_hooks, p_file)) {
		return 0;
	}

	FileAccess *fa = create_for_path(p_file);
	ERR_FAIL_COND_V_MSG(!fa, 0, "Cannot create FileAccess for path '" + p_file + "'.");

	uint32_t mt = fa->_get_unix_permissions(p_file);
	memdelete(fa);
	return mt;
}

Error FileAccess::set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	if (_pack_active() && _is_in_pack(pack_hooks, p_file)) {
		return ERR_UNAVAILABLE;
	}

	FileAccess *fa = create_for_path(p_file);
	ERR_FAIL_COND_V_MSG(!fa, ERR_CANT_CREATE, "Cannot create FileAccess for path '" + p_file + "'.");

	Error err = fa->_set_unix_permissions(p_file, p_permissions);
	memdelete(fa);
	return err;
}

// The part of a virtual path after its prefix, normalised so that it cannot
// climb above the root: empty and "." parts go, a ".." takes the part before
// it along, and a ".." with nothing before it is dropped.
static String _simplify_below_root(const String &p_rest) {
	Vector<String> parts = p_rest.split("/", false);
	Vector<String> kept;
	for (int i = 0; i < parts.size(); i++) {
		const String &part = parts[i];
		if (part == ".") {
			continue;
		}
		if (part == "..") {
			if (kept.size()) {
				kept.resize(kept.size() - 1);
			}
			continue;
		}
		kept.push_back(part);
	}
	String ret;
	for (int i = 0; i < kept.size(); i++) {
		if (i > 0) {
			ret += "/";
		}
		ret += kept[i];
	}
	return ret;
}

bool map_virtual_path(const String &p_path, bool p_resources, String &r_path) {
	const char *prefix = p_resources ? "res://" : "user://";
	if (!p_path.begins_with(prefix)) {
		return false;
	}
	const int prefix_len = p_resources ? 6 : 7;
	String rest = _simplify_below_root(p_path.substr(prefix_len, p_path.length() - prefix_len));
	String root;
	if (p_resources) {
		root = ProjectSettings::get_singleton()->get_resource_path();
	} else if (OS::get_singleton()) {
		root = OS::get_singleton()->get_user_data_dir();
	}
	// Only the prefix is replaced: after simplification any later "res:/"
	// is part of a file name, not a root.
	r_path = root.empty() ? rest : root + "/" + rest;
	return true;
}

String FileAccess::fix_path(const String &p_path) const {
	String r_path = p_path.replace("\\", "/");

	switch (_access_type) {
		case ACCESS_RESOURCES: {
			String mapped;
			if (ProjectSettings::get_singleton() && map_virtual_path(r_path, true, mapped)) {
				return mapped;
			}
		} break;
		case ACCESS_USERDATA: {
			String mapped;
			if (map_virtual_path(r_path, false, mapped)) {
				return mapped;
			}
		} break;
		case ACCESS_FILESYSTEM:
		case ACCESS_MAX: {
			// The host path is the caller's to choose.
		} break;
	}

	return r_path;
}

// Integers are composed from the next smaller width through the virtual
// reads, so a class that supplies only get_8/store_8 gets both byte orders.

uint16_t FileAccess::get_16() const {
	uint8_t a = get_8();
	uint8_t b = get_8();
	if (endian_swap) {
		SWAP(a, b);
	}
	return (uint16_t)((uint16_t(b) << 8) | a);
}

uint32_t FileAccess::get_32() const {
	uint16_t a = get_16();
	uint16_t b = get_16();
	if (endian_swap) {
		SWAP(a, b);
	}
	return (uint32_t(b) << 16) | a;
}

uint64_t FileAccess::get_64() const {
	uint32_t a = get_32();
	uint32_t b = get_32();
	if (endian_swap) {
		SWAP(a, b);
	}
	return (uint64_t(b) << 32) | a;
}

float FileAccess::get_float() const {
	uint32_t bits = get_32();
	float f;
	memcpy(&f, &bits, sizeof(f));
	return f;
}

double FileAccess::get_double() const {
	uint64_t bits = get_64();
	double d;
	memcpy(&d, &bits, sizeof(d));
	return d;
}

real_t FileAccess::get_real() const {
	return get_float();
}

void FileAccess::store_16(uint16_t p_dest) {
	uint8_t a = p_dest & 0xFF;
	uint8_t b = p_dest >> 8;
	if (endian_swap) {
		SWAP(a, b);
	}
	store_8(a);
	store_8(b);
}

void FileAccess::store_32(uint32_t p_dest) {
	uint16_t a = p_dest & 0xFFFF;
	uint16_t b = p_dest >> 16;
	if (endian_swap) {
		SWAP(a, b);
	}
	store_16(a);
	store_16(b);
}

void FileAccess::store_64(uint64_t p_dest) {
	uint32_t a = p_dest & 0xFFFFFFFF;
	uint32_t b = p_dest >> 32;
	if (endian_swap) {
		SWAP(a, b);
	}
	store_32(a);
	store_32(b);
}

void FileAccess::store_float(float p_dest) {
	uint32_t bits;
	memcpy(&bits, &p_dest, sizeof(bits));
	store_32(bits);
}

void FileAccess::store_double(double p_dest) {
	uint64_t bits;
	memcpy(&bits, &p_dest, sizeof(bits));
	store_64(bits);
}

void FileAccess::store_real(real_t p_real) {
	store_float(p_real);
}

int64_t FileAccess::get_buffer(uint8_t *p_dst, int64_t p_length) const {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);

	int64_t i = 0;
	for (i = 0; i < p_length; i++) {
		if (eof_reached()) {
			break;
		}
		p_dst[i] = get_8();
	}
	return i;
}

void FileAccess::store_buffer(const uint8_t *p_src, int64_t p_length) {
	ERR_FAIL_COND(!p_src && p_length > 0);

	for (int64_t i = 0; i < p_length; i++) {
		store_8(p_src[i]);
	}
}

bool FileAccess::LineBuffer::grow() {
	if (written >= max_capacity) {
		return false;
	}
	// Computed in 64 bits and capped, so the size never wraps around.
	uint64_t wanted = uint64_t(written) + 1;
	uint64_t new_capacity = 1;
	while (new_capacity < wanted) {
		new_capacity <<= 1;
	}
	if (new_capacity > uint64_t(max_capacity)) {
		new_capacity = max_capacity;
	}
	if (vector.resize((int)new_capacity) != OK) {
		return false;
	}
	if (buffer == stack_buffer) {
		memcpy(vector.ptrw(), stack_buffer, written);
	}
	buffer = vector.ptrw();
	capacity = vector.size();
	ERR_FAIL_COND_V(written >= capacity, false);
	return true;
}

FileAccess::LineBuffer::LineBuffer(int64_t p_max_capacity)
    : max_capacity(MAX(MIN(p_max_capacity, (int64_t)INT32_MAX), (int64_t)sizeof(stack_buffer))) {
}

void FileAccess::LineBuffer::push_back(char c) {
	if (written >= capacity) {
		ERR_FAIL_COND(!grow());
	}
	buffer[written++] = c;
}

void FileAccess::LineBuffer::append(const char *p_data, int64_t p_count) {
	while (p_count > 0) {
		if (written >= capacity) {
			ERR_FAIL_COND(!grow());
		}
		const int64_t n = MIN(p_count, capacity - written);
		memcpy(buffer + written, p_data, size_t(n));
		written += n;
		p_data += n;
		p_count -= n;
	}
}

String FileAccess::get_line() const {
	LineBuffer line;

	while (true) {
		// The bytes the file holds in memory are searched in place; taking
		// them is the same as reading them one by one, short of the end.
		const uint8_t *held = nullptr;
		const int64_t count = _held_bytes(&held);
		if (count > 0) {
			const uint8_t *stop = (const uint8_t *)memchr(held, '\n', size_t(count));
			const int64_t searched = stop ? stop - held : count;
			const uint8_t *zero = (const uint8_t *)memchr(held, 0, size_t(searched));
			if (zero) {
				stop = zero;
			}
			const int64_t len = stop ? stop - held : count;
			// The line without its carriage returns.
			int64_t from = 0;
			while (from < len) {
				const uint8_t *cr = (const uint8_t *)memchr(held + from, '\r', size_t(len - from));
				const int64_t run_end = cr ? cr - held : len;
				line.append((const char *)held + from, run_end - from);
				from = run_end + 1;
			}
			_skip_held(stop ? len + 1 : len);
			if (stop) {
				break;
			}
			continue;
		}
		const uint8_t c = get_8();
		if (eof_reached() || c == '\n' || c == '\0') {
			break;
		}
		if (c != '\r') {
			line.push_back(c);
		}
	}

	// No zero byte can be inside: it ends the line.
	return String::utf8(line.get_data(), (int)line.size());
}

String FileAccess::get_token() const {
	LineBuffer token;

	uint8_t c = get_8();

	while (!eof_reached()) {
		if (c <= ' ') {
			if (token.size()) {
				break;
			}
		} else {
			token.push_back(c);
		}
		c = get_8();
	}

	return String::utf8(token.get_data(), (int)token.size());
}

Vector<String> FileAccess::get_csv_line(const String &p_delim) const {
	ERR_FAIL_COND_V_MSG(p_delim.length() != 1, Vector<String>(), "Only single character delimiters are supported to parse CSV lines.");
	ERR_FAIL_COND_V_MSG(p_delim[0] == '"', Vector<String>(), "The double quotation mark character (\") is not supported as a delimiter for CSV lines.");

	// A line whose quotes are not balanced continues on the next line.
	String line;
	int qc = 0;
	do {
		if (eof_reached()) {
			break;
		}
		String l = get_line() + "\n";
		for (int i = 0; i < l.length(); i++) {
			if (l[i] == '"') {
				qc++;
			}
		}
		line += l;
	} while (qc % 2);

	// The final newline.
	if (line.length()) {
		line = line.substr(0, line.length() - 1);
	}

	Vector<String> strings;

	bool in_quote = false;
	String current;
	const CharType delim = p_delim[0];
	for (int i = 0; i < line.length(); i++) {
		CharType c = line[i];
		if (!in_quote && c == delim) {
			strings.push_back(current);
			current = String();
		} else if (c == '"') {
			if (in_quote && i + 1 < line.length() && line[i + 1] == '"') {
				current += '"';
				i++;
			} else {
				in_quote = !in_quote;
			}
		} else {
			current += c;
		}
	}
	strings.push_back(current);

	return strings;
}

String FileAccess::get_as_utf8_string(bool p_skip_cr) const {
	// The buffer holds the bytes and a terminating zero.
	uint64_t file_len = get_len();
	ERR_FAIL_COND_V_MSG(file_len >= uint64_t(MAX_BUFFER_SIZE), String(), "File too large to be read as a string.");
	int64_t len = file_len;

	Vector<uint8_t> source;
	ERR_FAIL_COND_V(source.resize(len + 1) != OK, String());

	uint8_t *w = source.ptrw();
	int64_t r = get_buffer(w, len);
	ERR_FAIL_COND_V(r != len, String());
	w[len] = 0;

	String s;
	if (s.parse_utf8((const char *)w, -1, p_skip_cr)) {
		return String();
	}
	return s;
}

void FileAccess::store_string(const String &p_string) {
	if (p_string.length() == 0) {
		return;
	}

	CharString cs = p_string.utf8();
	store_buffer((const uint8_t *)cs.get_data(), cs.length());
}

void FileAccess::store_line(const String &p_line) {
	store_string(p_line);
	store_8('\n');
}

void FileAccess::store_csv_line(const Vector<String> &p_values, const String &p_delim) {
	ERR_FAIL_COND(p_delim.length() != 1);

	String line = "";
	int size = p_values.size();
	for (int i = 0; i < size; ++i) {
		String value = p_values[i];

		if (value.find("\"") != -1 || value.find(p_delim) != -1 || value.find("\n") != -1) {
			value = "\"" + value.replace("\"", "\"\"") + "\"";
		}
		if (i < size - 1) {
			value += p_delim;
		}

		line += value;
	}

	store_line(line);
}

void FileAccess::store_pascal_string(const String &p_string) {
	CharString cs = p_string.utf8();
	store_32(cs.length());
	store_buffer((const uint8_t *)cs.get_data(), cs.length());
}

String FileAccess::get_pascal_string() {
	uint32_t sl = get_32();

	// The count comes from the file: it must neither size an impossible
	// buffer nor let the decoder see bytes that were not read.
	ERR_FAIL_COND_V_MSG(sl > uint32_t(MAX_BUFFER_SIZE), String(), "Invalid string length " + itos(sl) + ".");
	uint64_t pos = get_position();
	uint64_t len = get_len();
	ERR_FAIL_COND_V_MSG(pos > len || sl > len - pos, String(), "String length " + itos(sl) + " runs past the end of the file.");

	Vector<uint8_t> buf;
	ERR_FAIL_COND_V(buf.resize(sl) != OK, String());
	int64_t r = get_buffer(buf.ptrw(), sl);
	ERR_FAIL_COND_V_MSG(r != (int64_t)sl, String(), "Read " + itos(r) + " of " + itos(sl) + " string bytes.");

	// Decoded up to the first zero byte.
	const char *data = (const char *)buf.ptr();
	int n = sl ? (int)strnlen(data, sl) : 0;
	return String::utf8(data, n);
}

Vector<uint8_t> FileAccess::get_file_as_array(const String &p_path, Error *r_error) {
	FileAccess *f = FileAccess::open(p_path, READ, r_error);
	if (!f) {
		if (r_error) { // If an error can be returned, leave the reporting to the caller.
			return Vector<uint8_t>();
		}
		ERR_FAIL_V_MSG(Vector<uint8_t>(), "Can't open file from path '" + String(p_path) + "'.");
	}

	Vector<uint8_t> data;
	uint64_t len = f->get_len();
	Error err = OK;
	if (len > uint64_t(MAX_BUFFER_SIZE) || data.resize(len) != OK) {
		err = ERR_OUT_OF_MEMORY;
	} else if (f->get_buffer(data.ptrw(), len) != (int64_t)len) {
		// A short read must not pass for the whole file.
		err = ERR_FILE_CANT_READ;
	}
	memdelete(f);

	if (err != OK) {
		if (r_error) {
			*r_error = err;
			return Vector<uint8_t>();
		}
		ERR_FAIL_V_MSG(Vector<uint8_t>(), "Can't read the whole file from path '" + String(p_path) + "'.");
	}

	return data;
}

String FileAccess::get_file_as_string(const String &p_path, Error *r_error) {
	Error err;
	Vector<uint8_t> array = get_file_as_array(p_path, &err);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		if (r_error) {
			return String();
		}
		ERR_FAIL_V_MSG(String(), "Can't get file as string from path '" + String(p_path) + "'.");
	}

	String ret;
	ret.parse_utf8((const char *)array.ptr(), array.size());
	return ret;
}

// Digests read 32 KiB chunks; reading stops after a chunk shorter than 4 KiB.
template <class Context>
static void _digest_file(FileAccess *p_file, Context &p_ctx) {
	unsigned char step[32768];

	while (true) {
		int64_t br = p_file->get_buffer(step, 32768);
		if (br > 0) {
			p_ctx.update(step, br);
		}
		if (br < 4096) {
			break;
		}
	}
}

String FileAccess::get_md5(const String &p_file) {
	FileAccess *f = FileAccess::open(p_file, READ);
	if (!f) {
		return String();
	}

	CryptoCore::MD5Context ctx;
	ctx.start();
	_digest_file(f, ctx);
	unsigned char hash[16];
	ctx.finish(hash);

	memdelete(f);

	return String::md5(hash);
}

String FileAccess::get_multiple_md5(const Vector<String> &p_file) {
	CryptoCore::MD5Context ctx;
	ctx.start();

	for (int i = 0; i < p_file.size(); i++) {
		FileAccess *f = FileAccess::open(p_file[i], READ);
		ERR_CONTINUE(!f);

		_digest_file(f, ctx);
		memdelete(f);
	}

	unsigned char hash[16];
	ctx.finish(hash);

	return String::md5(hash);
}

String FileAccess::get_sha256(const String &p_file) {
	FileAccess *f = FileAccess::open(p_file, READ);
	if (!f) {
		return String();
	}

	CryptoCore::SHA256Context ctx;
	ctx.start();
	_digest_file(f, ctx);
	unsigned char hash[32];
	ctx.finish(hash);

	memdelete(f);

	return String::hex_encode_buffer(hash, 32);
}
