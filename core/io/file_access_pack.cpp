#include "core/io/file_access_pack.h"

#include "core/os/os.h"
#include "core/print_string.h"

#include <string.h>

// Header: magic, format version, engine major, minor and patch, sixteen
// reserved words, entry count.
static constexpr uint64_t PACK_HEADER_SIZE = 88;
// The smallest directory entry: length, no path, offset, size, digest.
static constexpr uint64_t PACK_ENTRY_MIN_SIZE = 4 + 8 + 8 + 16;
// Trailer of a pack appended to an executable: pack size and magic.
static constexpr uint64_t PACK_TRAILER_SIZE = 12;

PackedData *PackedData::singleton = nullptr;

PackedData::PathKey::PathKey(const String &p_path) {
	Vector<uint8_t> digest = p_path.md5_buffer();
	const uint8_t *d = digest.ptr();
	for (int i = 0; i < 8; i++) {
		a |= uint64_t(d[i]) << (i * 8);
		b |= uint64_t(d[8 + i]) << (i * 8);
	}
}

bool PackedData::make_safe_path(const String &p_path, String &r_path) {
	String rest = p_path.begins_with("res://") ? p_path.substr(6, p_path.length() - 6) : p_path;

	if (rest.begins_with("/") || rest.begins_with("\\") || rest.find(":/") != -1 || rest.find(":\\") != -1) {
		return false;
	}
	// Backslashes separate too wherever these paths are taken apart.
	Vector<String> parts = rest.replace("\\", "/").split("/");
	for (int i = 0; i < parts.size(); i++) {
		if (parts[i] == "..") {
			return false;
		}
	}

	r_path = "res://" + rest;
	return true;
}

void PackedData::add_path(const String &p_pkg_path, const String &p_path, uint64_t p_ofs, uint64_t p_size, const uint8_t *p_md5, PackSource *p_src, bool p_replace_files) {
	ERR_FAIL_NULL(p_md5);

	// A pack must not shadow files outside the project.
	String path;
	ERR_FAIL_COND_MSG(!make_safe_path(p_path, path), "Packed path is outside res://: '" + p_path + "'.");

	PathKey pmd5(path);
	bool exists = files.has(pmd5);

	if (!exists || p_replace_files) {
		PackedFile pf;
		pf.pack = p_pkg_path;
		pf.offset = p_ofs;
		pf.size = p_size;
		memcpy(pf.md5, p_md5, 16);
		pf.src = p_src;
		files[pmd5] = pf;
	}

	if (exists) {
		// A replaced record keeps its place in the tree.
		return;
	}

	String rel = path.replace_first("res://", "");
	PackedDir *cd = root;

	if (rel.find("/") != -1) {
		Vector<String> ds = rel.get_base_dir().split("/");
		for (int j = 0; j < ds.size(); j++) {
			Map<String, PackedDir *>::Element *E = cd->subdirs.find(ds[j]);
			if (E) {
				cd = E->get();
			} else {
				PackedDir *pd = memnew(PackedDir);
				pd->name = ds[j];
				pd->parent = cd;
				cd->subdirs[pd->name] = pd;
				cd = pd;
			}
		}
	}

	String filename = path.get_file();
	// A path that ends in "/" makes directories but no file.
	if (filename != "") {
		cd->files.insert(filename);
	}
}

void PackedData::add_pack_source(PackSource *p_source) {
	if (p_source != nullptr) {
		sources.push_back(p_source);
	}
}

Error PackedData::add_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) {
	for (int i = 0; i < sources.size(); i++) {
		if (sources[i]->try_open_pack(p_path, p_replace_files, p_offset)) {
			return OK;
		}
	}
	return ERR_FILE_UNRECOGNIZED;
}

FileAccess *PackedData::try_open_file(const String &p_path) {
	Map<PathKey, PackedFile>::Element *E = files.find(PathKey(p_path));
	if (!E) {
		return nullptr;
	}
	if (E->get().offset == 0 || !E->get().src) {
		return nullptr;
	}
	return E->get().src->get_file(p_path, &E->get());
}

bool PackedData::has_file(const String &p_path) {
	return files.has(PathKey(p_path));
}

bool PackedData::has_dir(const String &p_path) {
	DirAccessPack da;
	return da.change_dir(p_path) == OK;
}

bool PackedData::_hook_is_active() {
	return singleton && !singleton->disabled;
}

FileAccess *PackedData::_hook_try_open_file(const String &p_path) {
	return singleton ? singleton->try_open_file(p_path) : nullptr;
}

bool PackedData::_hook_has_file(const String &p_path) {
	return singleton && singleton->has_file(p_path);
}

bool PackedData::_hook_has_dir(const String &p_path) {
	return singleton && singleton->has_dir(p_path);
}

void PackedData::_free_packed_dirs(PackedDir *p_dir) {
	for (Map<String, PackedDir *>::Element *E = p_dir->subdirs.front(); E; E = E->next()) {
		_free_packed_dirs(E->get());
	}
	memdelete(p_dir);
}

PackedData::PackedData() {
	singleton = this;
	root = memnew(PackedDir);
	disabled = false;
	add_pack_source(memnew(PackedSourcePCK));

	FileAccess::PackHooks hooks;
	hooks.is_active = _hook_is_active;
	hooks.try_open_file = _hook_try_open_file;
	hooks.has_file = _hook_has_file;
	hooks.has_dir = _hook_has_dir;
	FileAccess::set_pack_hooks(hooks);
}

PackedData::~PackedData() {
	if (singleton == this) {
		FileAccess::set_pack_hooks(FileAccess::PackHooks());
		singleton = nullptr;
	}
	for (int i = 0; i < sources.size(); i++) {
		memdelete(sources[i]);
	}
	_free_packed_dirs(root);
	root = nullptr;
	files.clear();
}

//////////////////////////////////////////////////////////////////

// Reads the section headers with bounds taken from the file itself, so a
// damaged header can only make the search fail.
uint64_t PackedSourcePCK::find_elf_section_offset(FileAccess *p_file, const String &p_name) {
	ERR_FAIL_NULL_V(p_file, 0);

	const uint64_t len = p_file->get_len();
	if (len < 52) {
		return 0;
	}

	uint8_t ident[16];
	p_file->seek(0);
	if (p_file->get_buffer(ident, 16) != 16) {
		return 0;
	}
	if (ident[0] != 0x7F || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F') {
		return 0;
	}
	const bool is_64 = ident[4] == 2;
	if (ident[4] != 1 && ident[4] != 2) {
		return 0;
	}
	if (ident[5] != 1 && ident[5] != 2) {
		return 0;
	}
	if (is_64 && len < 64) {
		return 0;
	}

	const bool was_swapped = p_file->get_endian_swap();
	p_file->set_endian_swap(ident[5] == 2);

	uint64_t shoff;
	uint32_t shentsize, shnum, shstrndx;
	if (is_64) {
		p_file->seek(0x28);
		shoff = p_file->get_64();
		p_file->seek(0x3A);
	} else {
		p_file->seek(0x20);
		shoff = p_file->get_32();
		p_file->seek(0x2E);
	}
	shentsize = p_file->get_16();
	shnum = p_file->get_16();
	shstrndx = p_file->get_16();

	const uint32_t min_entsize = is_64 ? 0x40 : 0x28;
	const uint64_t name_ofs = 0;
	const uint64_t link_ofs = is_64 ? 0x28 : 0x18;
	const uint64_t offset_ofs = is_64 ? 0x18 : 0x10;
	const uint64_t size_ofs = is_64 ? 0x20 : 0x14;

	uint64_t result = 0;
	CharString wanted = p_name.utf8();
	const uint64_t wanted_len = wanted.length() + 1; // With its terminating zero.

	auto read_word = [&](uint64_t p_pos) -> uint64_t {
		p_file->seek(p_pos);
		return is_64 ? p_file->get_64() : p_file->get_32();
	};

	do {
		if (shoff == 0 || shoff >= len || shentsize < min_entsize) {
			break;
		}
		// Counts too large for the header fields live in the first section.
		if (shnum == 0) {
			shnum = (uint32_t)MIN(read_word(shoff + size_ofs), (uint64_t)UINT32_MAX);
		}
		if (shstrndx == 0xFFFF) {
			p_file->seek(shoff + link_ofs);
			shstrndx = p_file->get_32();
		}
		if (shnum == 0 || shnum > (len - shoff) / shentsize || shstrndx >= shnum) {
			break;
		}

		const uint64_t strtab = shoff + uint64_t(shstrndx) * shentsize;
		const uint64_t str_ofs = read_word(strtab + offset_ofs);
		const uint64_t str_size = read_word(strtab + size_ofs);
		if (str_ofs >= len || str_size > len - str_ofs) {
			break;
		}

		Vector<uint8_t> name;
		if (name.resize((int)wanted_len) != OK) {
			break;
		}
		for (uint32_t i = 0; i < shnum; i++) {
			const uint64_t sh = shoff + uint64_t(i) * shentsize;
			p_file->seek(sh + name_ofs);
			const uint64_t sh_name = p_file->get_32();
			if (sh_name >= str_size || wanted_len > str_size - sh_name) {
				continue;
			}
			p_file->seek(str_ofs + sh_name);
			if (p_file->get_buffer(name.ptrw(), wanted_len) != (int64_t)wanted_len) {
				continue;
			}
			if (memcmp(name.ptr(), wanted.get_data(), wanted_len) == 0) {
				result = read_word(sh + offset_ofs);
				break;
			}
		}
	} while (false);

	p_file->set_endian_swap(was_swapped);
	return result;
}

namespace {
struct PackEntry {
	String path;
	uint64_t offset = 0;
	uint64_t size = 0;
	uint8_t md5[16] = {};
};
} // namespace

bool PackedSourcePCK::try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) {
	PackedData *pd = PackedData::get_singleton();
	ERR_FAIL_NULL_V(pd, false);

	FileAccessRef f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return false;
	}

	const uint64_t file_len = f->get_len();
	uint64_t pack_start = p_offset;

	f->seek(p_offset);
	uint32_t magic = f->get_32();

	if (magic != PACK_HEADER_MAGIC) {
		// With an offset the pack must start there; no search.
		if (p_offset != 0) {
			ERR_FAIL_V_MSG(false, "Loading self-contained executable with offset not supported.");
		}

		// The pack may lie in the executable's pack section, a few bytes
		// after where the section starts.
		// The platform knows the section of its own executable; any other
		// ELF file handed in is searched for a section named "pck".
		bool found = false;
		uint64_t section = OS::get_singleton() ? OS::get_singleton()->get_embedded_pck_offset() : 0;
		if (section == 0) {
			section = find_elf_section_offset(f.f, "pck");
		}
		if (section != 0) {
			for (uint64_t i = 0; i < 8; i++) {
				f->seek(section + i);
				if (f->get_32() == PACK_HEADER_MAGIC) {
					pack_start = section + i;
					print_verbose("PCK header found in executable pck section, loading from offset 0x" + String::num_int64(pack_start, 16));
					found = true;
					break;
				}
			}
		}

		// Or be appended to it, with a trailer at the very end.
		if (!found) {
			f->seek_end();
			const uint64_t len = f->get_position();
			if (len < PACK_TRAILER_SIZE) {
				return false;
			}
			f->seek(len - 4);
			if (f->get_32() != PACK_HEADER_MAGIC) {
				return false;
			}
			f->seek(len - PACK_TRAILER_SIZE);
			const uint64_t ds = f->get_64();
			ERR_FAIL_COND_V_MSG(ds > len - PACK_TRAILER_SIZE, false, "Pack size " + itos((int64_t)ds) + " in the trailer of '" + p_path + "' is larger than the file.");
			f->seek(len - PACK_TRAILER_SIZE - ds);
			if (f->get_32() != PACK_HEADER_MAGIC) {
				return false;
			}
			pack_start = len - PACK_TRAILER_SIZE - ds;
			print_verbose("PCK header found at the end of executable, loading from offset 0x" + String::num_int64(pack_start, 16));
		}
	}

	ERR_FAIL_COND_V_MSG(pack_start > file_len || file_len - pack_start < PACK_HEADER_SIZE, false, "Pack header of '" + p_path + "' is truncated.");

	const uint32_t version = f->get_32();
	const uint32_t ver_major = f->get_32();
	const uint32_t ver_minor = f->get_32();
	f->get_32(); // Patch version: any.

	if (version != PACK_FORMAT_VERSION) {
		ERR_FAIL_V_MSG(false, "Pack version unsupported: " + itos(version) + ".");
	}
	if (ver_major > PACK_ENGINE_MAJOR || (ver_major == PACK_ENGINE_MAJOR && ver_minor > PACK_ENGINE_MINOR)) {
		ERR_FAIL_V_MSG(false, "Pack created with a newer version of the engine: " + itos(ver_major) + "." + itos(ver_minor) + ".");
	}

	for (int i = 0; i < 16; i++) {
		f->get_32(); // Reserved.
	}

	const int32_t file_count = (int32_t)f->get_32();
	const uint64_t entry_count = file_count < 1 ? 0 : (uint64_t)file_count;

	// Every number of the directory is checked against the file before
	// anything is registered: a damaged pack registers nothing.
	const uint64_t dir_start = f->get_position();
	ERR_FAIL_COND_V_MSG(entry_count > (file_len - dir_start) / PACK_ENTRY_MIN_SIZE, false, "Pack entry count " + itos(entry_count) + " does not fit in '" + p_path + "'.");

	Vector<PackEntry> entries;
	for (uint64_t i = 0; i < entry_count; i++) {
		const uint64_t left = file_len - f->get_position();
		ERR_FAIL_COND_V_MSG(left < PACK_ENTRY_MIN_SIZE, false, "Pack directory runs past the end of '" + p_path + "'.");

		const uint32_t sl = f->get_32();
		ERR_FAIL_COND_V_MSG(sl > left - PACK_ENTRY_MIN_SIZE, false, "Pack entry path length " + itos(sl) + " runs past the end of '" + p_path + "'.");

		Vector<uint8_t> cs;
		ERR_FAIL_COND_V(cs.resize(sl + 1) != OK, false);
		ERR_FAIL_COND_V(f->get_buffer(cs.ptrw(), sl) != (int64_t)sl, false);
		cs.ptrw()[sl] = 0;

		PackEntry e;
		// The path ends at the first zero byte: writers may pad it.
		const bool invalid_utf8 = e.path.parse_utf8((const char *)cs.ptr());
		ERR_FAIL_COND_V_MSG(invalid_utf8, false, "Pack entry path is not valid UTF-8 in '" + p_path + "'.");

		String safe_path;
		const bool safe = PackedData::make_safe_path(e.path, safe_path);
		ERR_FAIL_COND_V_MSG(!safe, false, "Pack entry path is outside res://: '" + e.path + "' in '" + p_path + "'.");
		e.path = safe_path;

		const uint64_t stored_offset = f->get_64();
		e.size = f->get_64();
		ERR_FAIL_COND_V(f->get_buffer(e.md5, 16) != 16, false);

		e.offset = stored_offset + p_offset;
		const bool outside = stored_offset > UINT64_MAX - p_offset || e.offset > file_len || e.size > file_len - e.offset;
		ERR_FAIL_COND_V_MSG(outside, false, "Pack entry '" + e.path + "' lies outside '" + p_path + "'.");

		entries.push_back(e);
	}

	for (int i = 0; i < entries.size(); i++) {
		const PackEntry &e = entries[i];
		pd->add_path(p_path, e.path, e.offset, e.size, e.md5, this, p_replace_files);
	}

	return true;
}

FileAccess *PackedSourcePCK::get_file(const String &p_path, PackedData::PackedFile *p_file) {
	FileAccessPack *fa = memnew(FileAccessPack(p_path, *p_file));
	// A file that cannot be read must not pass for an opened one.
	if (!fa->is_open()) {
		memdelete(fa);
		return nullptr;
	}
	return fa;
}

//////////////////////////////////////////////////////////////////

// Packs may be served from packs. A pack that is served from itself, or
// packs that serve each other, would open one another forever: past this
// depth the whole chain of opens fails and the outermost reports it once.
static thread_local int pack_open_depth = 0;
static thread_local bool pack_open_loop = false;
static constexpr int PACK_OPEN_MAX_DEPTH = 16;

FileAccessPack::FileAccessPack(const String &p_path, const PackedData::PackedFile &p_file)
    : entry(p_file) {
	if (pack_open_depth >= PACK_OPEN_MAX_DEPTH) {
		pack_open_loop = true;
		return;
	}

	pack_open_depth++;
	FileAccess *f = FileAccess::open(entry.pack, FileAccess::READ);
	pack_open_depth--;

	if (pack_open_loop) {
		if (f) {
			memdelete(f);
		}
		if (pack_open_depth == 0) {
			pack_open_loop = false;
			ERR_FAIL_MSG("Packs refer to each other in a loop: cannot open '" + String(entry.pack) + "'.");
		}
		return;
	}

	ERR_FAIL_COND_MSG(!f, "Can't open pack-referenced file '" + String(entry.pack) + "'.");

	pack_file = f;
	pack_file->seek(entry.offset);
	pos = 0;
	eof = false;
}

Error FileAccessPack::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_V(ERR_UNAVAILABLE);
}

void FileAccessPack::close() {
	if (pack_file) {
		pack_file->close();
	}
}

bool FileAccessPack::is_open() const {
	return pack_file && pack_file->is_open();
}

void FileAccessPack::seek(uint64_t p_position) {
	eof = p_position > entry.size;
	pos = p_position;
	if (pack_file) {
		pack_file->seek(entry.offset + p_position);
	}
}

void FileAccessPack::seek_end(int64_t p_position) {
	seek(entry.size + p_position);
}

uint64_t FileAccessPack::get_position() const {
	return pos;
}

uint64_t FileAccessPack::get_len() const {
	return entry.size;
}

bool FileAccessPack::eof_reached() const {
	return eof;
}

uint8_t FileAccessPack::get_8() const {
	if (pos >= entry.size || !pack_file) {
		eof = true;
		return 0;
	}
	pos++;
	return pack_file->get_8();
}

int64_t FileAccessPack::get_buffer(uint8_t *p_dst, int64_t p_length) const {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);

	if (eof || p_length < 0) {
		return 0;
	}

	int64_t to_read = p_length;
	if (pos > entry.size || uint64_t(to_read) > entry.size - pos) {
		eof = true;
		to_read = pos > entry.size ? 0 : int64_t(entry.size - pos);
	}

	// The position moves by the requested length, past the end after a
	// short read.
	pos += p_length;

	if (to_read < 1 || !pack_file) {
		return 0;
	}
	int64_t read = pack_file->get_buffer(p_dst, to_read);
	if (read < to_read) {
		// The pack file itself ended early.
		eof = true;
	}
	return read < 0 ? 0 : read;
}

void FileAccessPack::set_endian_swap(bool p_swap) {
	FileAccess::set_endian_swap(p_swap);
	if (pack_file) {
		pack_file->set_endian_swap(p_swap);
	}
}

Error FileAccessPack::get_error() const {
	if (eof) {
		return ERR_FILE_EOF;
	}
	return OK;
}

void FileAccessPack::flush() {
	ERR_FAIL();
}

void FileAccessPack::store_8(uint8_t p_dest) {
	ERR_FAIL();
}

void FileAccessPack::store_buffer(const uint8_t *p_src, int64_t p_length) {
	ERR_FAIL();
}

bool FileAccessPack::file_exists(const String &p_name) {
	return false;
}

FileAccessPack::~FileAccessPack() {
	if (pack_file) {
		memdelete(pack_file);
	}
}

//////////////////////////////////////////////////////////////////

DirAccessPack::DirAccessPack() {
	PackedData *pd = PackedData::get_singleton();
	ERR_FAIL_COND_MSG(!pd, "The packed data catalogue does not exist.");
	current = pd->root;
}

String DirAccessPack::_current_rel_path() const {
	String p;
	for (const PackedData::PackedDir *d = current; d && d->parent; d = d->parent) {
		p = p.empty() ? d->name : d->name + "/" + p;
	}
	return p;
}

PackedData::PackedDir *DirAccessPack::_find_dir(const String &p_dir) const {
	PackedData *pd = PackedData::get_singleton();
	if (!pd || !current) {
		return nullptr;
	}

	if (p_dir == "..") {
		return current->parent;
	}

	String nd = p_dir.replace("\\", "/");
	bool absolute = false;
	if (nd.begins_with("res://")) {
		nd = nd.replace_first("res://", "");
		absolute = true;
	} else if (nd.begins_with("/")) {
		absolute = true;
	}

	// The names from the top down to the directory meant, worked out from
	// the text first: "." stays, ".." goes up (and stays at the top), and
	// repeated "/" count once. A relative path starts from the current
	// directory, so its ".." parts climb from there.
	Vector<String> names;
	if (!absolute) {
		for (const PackedData::PackedDir *d = current; d && d->parent; d = d->parent) {
			names.push_back(d->name);
		}
		names.invert();
	}
	Vector<String> parts = nd.split("/", false);
	for (int i = 0; i < parts.size(); i++) {
		const String &p = parts[i];
		if (p == ".") {
			continue;
		} else if (p == "..") {
			if (names.size()) {
				names.resize(names.size() - 1);
			}
		} else {
			names.push_back(p);
		}
	}

	PackedData::PackedDir *pdir = pd->root;
	for (int i = 0; i < names.size(); i++) {
		Map<String, PackedData::PackedDir *>::Element *E = pdir->subdirs.find(names[i]);
		if (!E) {
			return nullptr;
		}
		pdir = E->get();
	}
	return pdir;
}

Error DirAccessPack::list_dir_begin() {
	list_dir_end();
	if (!current) {
		return ERR_UNCONFIGURED;
	}

	for (Map<String, PackedData::PackedDir *>::Element *E = current->subdirs.front(); E; E = E->next()) {
		pending_dirs.push_back(E->key());
	}
	for (Set<String>::Element *E = current->files.front(); E; E = E->next()) {
		pending_files.push_back(E->get());
	}
	return OK;
}

String DirAccessPack::get_next() {
	if (pending_dirs.size()) {
		last_was_dir = true;
		String r = pending_dirs.front()->get();
		pending_dirs.pop_front();
		return r;
	} else if (pending_files.size()) {
		last_was_dir = false;
		String r = pending_files.front()->get();
		pending_files.pop_front();
		return r;
	}
	return "";
}

bool DirAccessPack::current_is_dir() const {
	return last_was_dir;
}

bool DirAccessPack::current_is_hidden() const {
	return false;
}

void DirAccessPack::list_dir_end() {
	pending_dirs.clear();
	pending_files.clear();
}

int DirAccessPack::get_drive_count() {
	return 0;
}

String DirAccessPack::get_drive(int p_drive) {
	return "";
}

Error DirAccessPack::change_dir(String p_dir) {
	PackedData::PackedDir *pd = _find_dir(p_dir);
	if (!pd) {
		return ERR_INVALID_PARAMETER;
	}
	current = pd;
	return OK;
}

String DirAccessPack::get_current_dir() {
	return "res://" + _current_rel_path();
}

Error DirAccessPack::make_dir(String p_dir) {
	return ERR_UNAVAILABLE;
}

// Paths stay virtual here: the tree is the "res://" of the packs, whatever
// host folder the project settings name.
bool DirAccessPack::file_exists(String p_file) {
	PackedData::PackedDir *pd = _find_dir(p_file.get_base_dir());
	if (!pd) {
		return false;
	}
	return pd->files.has(p_file.get_file());
}

bool DirAccessPack::dir_exists(String p_dir) {
	return _find_dir(p_dir) != nullptr;
}

uint64_t DirAccessPack::get_space_left() {
	return 0;
}

Error DirAccessPack::rename(String p_from, String p_to) {
	return ERR_UNAVAILABLE;
}

Error DirAccessPack::remove(String p_name) {
	return ERR_UNAVAILABLE;
}

String DirAccessPack::get_filesystem_type() const {
	return "PCK";
}
