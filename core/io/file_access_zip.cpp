#include "core/io/file_access_zip.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <string.h>

//////////////////////////////////////////////////////////////////
// Callbacks of the ZIP pack table: the stream is the FileAccess that open
// returned.

static voidpf quarn_open(voidpf p_opaque, const char *p_fname, int p_mode) {
	if (p_mode & ZLIB_FILEFUNC_MODE_WRITE) {
		return nullptr;
	}

	FileAccess *f = FileAccess::open(String::utf8(p_fname), FileAccess::READ);
	ERR_FAIL_COND_V(!f, nullptr);

	return f;
}

static uLong quarn_read(voidpf p_opaque, voidpf p_stream, void *p_buf, uLong p_size) {
	FileAccess *f = (FileAccess *)p_stream;
	const int64_t read = f->get_buffer((uint8_t *)p_buf, (int64_t)p_size);
	return read < 0 ? 0 : (uLong)read;
}

static uLong quarn_write(voidpf p_opaque, voidpf p_stream, const void *p_buf, uLong p_size) {
	return 0;
}

static long quarn_tell(voidpf p_opaque, voidpf p_stream) {
	FileAccess *f = (FileAccess *)p_stream;
	return (long)f->get_position();
}

// Positions wrap as unsigned numbers, so a negative offset given as uLong
// still moves back.
static uint64_t _seek_target(FileAccess *p_file, uLong p_offset, int p_origin) {
	switch (p_origin) {
		case ZLIB_FILEFUNC_SEEK_CUR:
			return p_file->get_position() + p_offset;
		case ZLIB_FILEFUNC_SEEK_END:
			return p_file->get_len() + p_offset;
		default:
			return p_offset;
	}
}

static long quarn_seek(voidpf p_opaque, voidpf p_stream, uLong p_offset, int p_origin) {
	FileAccess *f = (FileAccess *)p_stream;
	f->seek(_seek_target(f, p_offset, p_origin));
	return 0;
}

static int quarn_close(voidpf p_opaque, voidpf p_stream) {
	FileAccess *f = (FileAccess *)p_stream;
	f->close();
	memdelete(f);
	return 0;
}

static int quarn_testerror(voidpf p_opaque, voidpf p_stream) {
	FileAccess *f = (FileAccess *)p_stream;
	return f->get_error() != OK ? 1 : 0;
}

static voidpf quarn_alloc(voidpf p_opaque, uInt p_items, uInt p_size) {
	// Both counts are 32-bit, so their product fits in 64 bits.
	return Memory::alloc_static((size_t)p_items * (size_t)p_size);
}

static void quarn_free(voidpf p_opaque, voidpf p_address) {
	if (p_address) {
		Memory::free_static(p_address);
	}
}

//////////////////////////////////////////////////////////////////
// The general table over a caller's FileAccess slot.

voidpf zipio_open(voidpf p_opaque, const char *p_fname, int p_mode) {
	FileAccess **fa = (FileAccess **)p_opaque;
	ERR_FAIL_NULL_V(fa, nullptr);
	// A second file would take the slot of the first, which stays in use.
	ERR_FAIL_COND_V_MSG(*fa != nullptr, nullptr, "A ZIP file is already open through this table.");

	String fname;
	fname.parse_utf8(p_fname);

	int file_access_mode = FileAccess::READ;
	if (p_mode & ZLIB_FILEFUNC_MODE_WRITE) {
		// Adding to an existing archive reads it first and must keep it.
		const bool existing = (p_mode & ZLIB_FILEFUNC_MODE_EXISTING) && (p_mode & ZLIB_FILEFUNC_MODE_READ);
		file_access_mode = existing ? FileAccess::READ_WRITE : FileAccess::WRITE;
	}

	*fa = FileAccess::open(fname, file_access_mode);
	if (!*fa) {
		return nullptr;
	}
	return p_opaque;
}

uLong zipio_read(voidpf p_opaque, voidpf p_stream, void *p_buf, uLong p_size) {
	FileAccess **fa = (FileAccess **)p_opaque;
	ERR_FAIL_COND_V(!fa || !*fa, 0);

	const int64_t read = (*fa)->get_buffer((uint8_t *)p_buf, (int64_t)p_size);
	return read < 0 ? 0 : (uLong)read;
}

uLong zipio_write(voidpf p_opaque, voidpf p_stream, const void *p_buf, uLong p_size) {
	FileAccess **fa = (FileAccess **)p_opaque;
	ERR_FAIL_COND_V(!fa || !*fa, 0);

	(*fa)->store_buffer((const uint8_t *)p_buf, (int64_t)p_size);
	// A failed write must reach minizip, or it finishes a broken archive.
	if ((*fa)->get_error() == ERR_FILE_CANT_WRITE) {
		return 0;
	}
	return p_size;
}

long zipio_tell(voidpf p_opaque, voidpf p_stream) {
	FileAccess **fa = (FileAccess **)p_opaque;
	ERR_FAIL_COND_V(!fa || !*fa, -1);

	return (long)(*fa)->get_position();
}

long zipio_seek(voidpf p_opaque, voidpf p_stream, uLong p_offset, int p_origin) {
	FileAccess **fa = (FileAccess **)p_opaque;
	ERR_FAIL_COND_V(!fa || !*fa, -1);

	(*fa)->seek(_seek_target(*fa, p_offset, p_origin));
	return 0;
}

int zipio_close(voidpf p_opaque, voidpf p_stream) {
	FileAccess **fa = (FileAccess **)p_opaque;
	if (fa && *fa) {
		(*fa)->close();
		memdelete(*fa);
		*fa = nullptr;
	}
	return 0;
}

int zipio_testerror(voidpf p_opaque, voidpf p_stream) {
	FileAccess **fa = (FileAccess **)p_opaque;
	if (!fa || !*fa) {
		return 0;
	}
	return (*fa)->get_error() != OK ? 1 : 0;
}

voidpf zipio_alloc(voidpf p_opaque, uInt p_items, uInt p_size) {
	const size_t bytes = (size_t)p_items * (size_t)p_size;
	voidpf ptr = Memory::alloc_static(bytes);
	if (ptr) {
		memset(ptr, 0, bytes);
	}
	return ptr;
}

void zipio_free(voidpf p_opaque, voidpf p_address) {
	if (p_address) {
		Memory::free_static(p_address);
	}
}

ZipFileFuncs zipio_create_io_from_file(FileAccess **p_file) {
	ZipFileFuncs io;
	io.opaque = p_file;
	io.zopen_file = zipio_open;
	io.zread_file = zipio_read;
	io.zwrite_file = zipio_write;
	io.ztell_file = zipio_tell;
	io.zseek_file = zipio_seek;
	io.zclose_file = zipio_close;
	io.zerror_file = zipio_testerror;
	io.alloc_mem = zipio_alloc;
	io.free_mem = zipio_free;
	return io;
}

//////////////////////////////////////////////////////////////////

ZipArchive *ZipArchive::instance = nullptr;

// Entries may hold archives, and an archive may be named by one of its own
// entries' paths: opening such an entry would open the archive through the
// catalogue, which opens the entry again, forever. Past this depth the whole
// chain of opens fails and the outermost reports it once.
static thread_local int zip_open_depth = 0;
static thread_local bool zip_open_loop = false;
static constexpr int ZIP_OPEN_MAX_DEPTH = 16;

// The longest name a ZIP directory entry can hold (a 16-bit length).
static constexpr int ZIP_NAME_MAX = 0xFFFF;

ZipFileFuncs ZipArchive::_pack_io() {
	ZipFileFuncs io;
	io.opaque = nullptr;
	io.zopen_file = quarn_open;
	io.zread_file = quarn_read;
	io.zwrite_file = quarn_write;
	io.ztell_file = quarn_tell;
	io.zseek_file = quarn_seek;
	io.zclose_file = quarn_close;
	io.zerror_file = quarn_testerror;
	io.alloc_mem = quarn_alloc;
	io.free_mem = quarn_free;
	return io;
}

ZipArchive *ZipArchive::get_singleton() {
	if (!instance) {
		memnew(ZipArchive);
	}
	return instance;
}

void ZipArchive::close_handle(unzFile p_file) {
	ERR_FAIL_COND_MSG(!p_file, "Cannot close a file if none is open.");
	unzCloseCurrentFile(p_file);
	unzClose(p_file);
}

unzFile ZipArchive::get_file_handle(const String &p_file) const {
	ERR_FAIL_COND_V_MSG(!file_exists(p_file), nullptr, "File '" + p_file + " doesn't exist.");

	const Entry &e = entries[p_file];
	ERR_FAIL_INDEX_V(e.package, packages.size(), nullptr);
	const String &archive = packages[e.package].path;

	ZipFileFuncs io = _pack_io();
	unzFile pkg = unzOpen2(archive.utf8().get_data(), &io);
	ERR_FAIL_COND_V_MSG(!pkg, nullptr, "Cannot open file '" + archive + "'.");

	unz64_file_pos position = e.position;
	if (unzGoToFilePos64(pkg, &position) != UNZ_OK || unzOpenCurrentFile(pkg) != UNZ_OK) {
		unzClose(pkg);
		ERR_FAIL_V(nullptr);
	}

	return pkg;
}

bool ZipArchive::try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) {
	ERR_FAIL_COND_V_MSG(p_offset != 0, false, "Invalid PCK data. Note that loading files with a non-zero offset isn't supported with ZIP archives.");

	const String ext = p_path.get_extension().to_lower();
	if (ext != "zip" && ext != "pcz") {
		return false;
	}

	PackedData *pd = PackedData::get_singleton();
	ERR_FAIL_NULL_V(pd, false);

	ZipFileFuncs io = _pack_io();
	unzFile zfile = unzOpen2(p_path.utf8().get_data(), &io);
	ERR_FAIL_COND_V(!zfile, false);

	unz_global_info64 gi;
	int err = unzGetGlobalInfo64(zfile, &gi);
	if (err != UNZ_OK) {
		unzClose(zfile);
		ERR_FAIL_COND_V(err != UNZ_OK, false);
	}

	Package pkg;
	pkg.path = p_path;
	pkg.handle = zfile;
	packages.push_back(pkg);
	const int pkg_num = packages.size() - 1;

	static const uint8_t zero_md5[16] = {};

	Vector<char> name_buf;
	ERR_FAIL_COND_V(name_buf.resize(ZIP_NAME_MAX + 1) != OK, true);
	char *name = name_buf.ptrw();

	for (uint64_t i = 0; i < gi.number_entry; i++) {
		// The entry count comes from the archive: the walk ends where the
		// directory really does.
		if (i > 0) {
			err = unzGoToNextFile(zfile);
			ERR_BREAK_MSG(err != UNZ_OK, "Cannot read past entry " + itos(i) + " of '" + p_path + "'; the entries after it are left out.");
		}

		unz_file_info64 info;
		err = unzGetCurrentFileInfo64(zfile, &info, name, ZIP_NAME_MAX + 1, nullptr, 0, nullptr, 0);
		ERR_CONTINUE(err != UNZ_OK);

		// The name is never cut: minizip ends it with a zero as it fits.
		name[MIN((uint64_t)info.size_filename, (uint64_t)ZIP_NAME_MAX)] = 0;
		ERR_CONTINUE_MSG(strlen(name) != info.size_filename, "ZIP entry name with a zero byte in '" + p_path + "' is left out.");

		String fname;
		ERR_CONTINUE_MSG(fname.parse_utf8(name), "ZIP entry name that is not UTF-8 in '" + p_path + "' is left out.");

		String path;
		ERR_CONTINUE_MSG(!PackedData::make_safe_path("res://" + fname, path), "ZIP entry '" + fname + "' of '" + p_path + "' would lie outside res://; it is left out.");

		Entry e;
		e.package = pkg_num;
		ERR_CONTINUE(unzGetFilePos64(zfile, &e.position) != UNZ_OK);
		// The entry read must be the one whose record the catalogue keeps:
		// an earlier archive's stays unless this one replaces it.
		if (p_replace_files || !entries.has(path)) {
			entries[path] = e;
		}

		// Offset 1 keeps the record servable; size and digest are unused.
		pd->add_path(p_path, path, 1, 0, zero_md5, this, p_replace_files);
	}

	return true;
}

FileAccess *ZipArchive::get_file(const String &p_path, PackedData::PackedFile *p_file) {
	if (zip_open_depth >= ZIP_OPEN_MAX_DEPTH) {
		zip_open_loop = true;
		return nullptr;
	}

	zip_open_depth++;
	FileAccessZip *f = memnew(FileAccessZip(p_path, *p_file));
	zip_open_depth--;

	if (zip_open_loop) {
		memdelete(f);
		if (zip_open_depth == 0) {
			zip_open_loop = false;
			ERR_FAIL_V_MSG(nullptr, "Packs refer to each other in a loop: cannot open '" + p_path + "'.");
		}
		return nullptr;
	}

	// A file that cannot be read must not pass for an opened one.
	if (!f->is_open()) {
		memdelete(f);
		return nullptr;
	}
	return f;
}

bool ZipArchive::file_exists(const String &p_name) const {
	return entries.has(p_name);
}

ZipArchive::ZipArchive() {
	instance = this;
}

ZipArchive::~ZipArchive() {
	for (int i = 0; i < packages.size(); i++) {
		if (packages[i].handle) {
			unzClose(packages[i].handle);
		}
	}
	packages.clear();
	entries.clear();

	if (instance == this) {
		instance = nullptr;
	}
}

//////////////////////////////////////////////////////////////////

// Decompression runs through minizip in reads of at most this many bytes,
// so that a count always fits its 32-bit length and its int result.
static constexpr int64_t ZIP_READ_CHUNK = 1 << 30;
// Data decompressed and dropped per step while seeking.
static constexpr uint64_t ZIP_SKIP_STEP = 512;

Error FileAccessZip::_open(const String &p_path, int p_mode_flags) {
	close();

	ERR_FAIL_COND_V(p_mode_flags & FileAccess::WRITE, FAILED);

	// Never created from here: an instance made now would have no owner.
	ZipArchive *arch = ZipArchive::instance;
	unzFile zfile = arch ? arch->get_file_handle(p_path) : nullptr;
	ERR_FAIL_COND_V(!zfile, FAILED);

	int err = unzGetCurrentFileInfo64(zfile, &info, nullptr, 0, nullptr, 0, nullptr, 0);
	if (err != UNZ_OK) {
		ZipArchive::close_handle(zfile);
		ERR_FAIL_COND_V(err != UNZ_OK, FAILED);
	}

	// Without a password minizip would hand out the encrypted bytes.
	if (info.flag & 1) {
		ZipArchive::close_handle(zfile);
		ERR_FAIL_V_MSG(FAILED, "Encrypted ZIP entries are not supported: '" + p_path + "'.");
	}

	if (info.compression_method == 0) {
		if (info.compressed_size != info.uncompressed_size) {
			ZipArchive::close_handle(zfile);
			ERR_FAIL_V_MSG(FAILED, "Stored ZIP entry '" + p_path + "' has two different sizes.");
		}
		// After opening a stored entry minizip stands at its first data byte.
		stored_start = unzGetCurrentFileZStreamPos64(zfile);
		const String &archive = arch->packages[arch->entries[p_path].package].path;
		stored = FileAccess::open(archive, FileAccess::READ);
		if (!stored || stored_start == 0) {
			ZipArchive::close_handle(zfile);
			if (stored) {
				memdelete(stored);
				stored = nullptr;
			}
			ERR_FAIL_V_MSG(FAILED, "Cannot read the stored ZIP entry '" + p_path + "' from '" + archive + "'.");
		}
		stored->seek(stored_start);
	}

	handle = zfile;
	at_eof = false;
	pos = 0;
	return OK;
}

void FileAccessZip::close() {
	if (handle) {
		ZipArchive::close_handle(handle);
		handle = nullptr;
	}
	if (stored) {
		memdelete(stored);
		stored = nullptr;
	}
	stored_start = 0;
	pos = 0;
}

bool FileAccessZip::is_open() const {
	return handle != nullptr;
}

bool FileAccessZip::_restart() {
	unzCloseCurrentFile(handle);
	pos = 0;
	const int err = unzOpenCurrentFile(handle);
	ERR_FAIL_COND_V_MSG(err != UNZ_OK, false, "Cannot restart the decompression of the ZIP entry.");
	return true;
}

void FileAccessZip::_skip_to(uint64_t p_position) {
	uint8_t buf[ZIP_SKIP_STEP];
	while (pos < p_position) {
		const unsigned step = (unsigned)MIN(p_position - pos, ZIP_SKIP_STEP);
		const int read = unzReadCurrentFile(handle, buf, step);
		ERR_FAIL_COND_MSG(read < 0, "Cannot decompress the ZIP entry up to the position sought.");
		if (read == 0) {
			// The end of the entry: the position stays there.
			return;
		}
		pos += read;
	}
}

void FileAccessZip::seek(uint64_t p_position) {
	unzFile zfile = handle;
	ERR_FAIL_COND(!zfile);

	if (stored) {
		pos = MIN(p_position, (uint64_t)info.uncompressed_size);
		stored->seek(stored_start + pos);
		return;
	}

	if (p_position < pos && !_restart()) {
		return;
	}
	_skip_to(p_position);
}

void FileAccessZip::seek_end(int64_t p_position) {
	unzFile zfile = handle;
	ERR_FAIL_COND(!zfile);
	seek(info.uncompressed_size + (uint64_t)p_position);
}

uint64_t FileAccessZip::get_position() const {
	unzFile zfile = handle;
	ERR_FAIL_COND_V(!zfile, 0);
	return pos;
}

uint64_t FileAccessZip::get_len() const {
	unzFile zfile = handle;
	ERR_FAIL_COND_V(!zfile, 0);
	return info.uncompressed_size;
}

bool FileAccessZip::eof_reached() const {
	unzFile zfile = handle;
	ERR_FAIL_COND_V(!zfile, true);
	return at_eof;
}

uint8_t FileAccessZip::get_8() const {
	uint8_t ret = 0;
	get_buffer(&ret, 1);
	return ret;
}

int64_t FileAccessZip::get_buffer(uint8_t *p_dst, int64_t p_length) const {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	unzFile zfile = handle;
	ERR_FAIL_COND_V(!zfile, -1);

	if (stored) {
		at_eof = pos >= info.uncompressed_size;
	} else {
		at_eof = unzeof(zfile) != 0;
	}
	if (at_eof || p_length <= 0) {
		return 0;
	}

	int64_t read = 0;
	if (stored) {
		const uint64_t to_read = MIN((uint64_t)p_length, info.uncompressed_size - pos);
		read = stored->get_buffer(p_dst, (int64_t)to_read);
		if (read < (int64_t)to_read) {
			// The archive ended early; the next read starts from here.
			read = MAX(read, (int64_t)0);
			stored->seek(stored_start + pos + read);
		}
	} else {
		while (read < p_length) {
			const unsigned step = (unsigned)MIN(p_length - read, ZIP_READ_CHUNK);
			const int r = unzReadCurrentFile(zfile, p_dst + read, step);
			if (r < 0) {
				// Bytes already delivered are returned; the error comes back
				// with the next read.
				if (read == 0) {
					read = r;
				}
				break;
			}
			read += r;
			if ((unsigned)r < step) {
				break;
			}
		}
	}

	ERR_FAIL_COND_V(read < 0, read);

	pos += read;
	if (read < p_length) {
		at_eof = true;
	}
	return read;
}

Error FileAccessZip::get_error() const {
	if (!handle) {
		return ERR_UNCONFIGURED;
	}
	if (eof_reached()) {
		return ERR_FILE_EOF;
	}
	return OK;
}

void FileAccessZip::flush() {
	ERR_FAIL();
}

void FileAccessZip::store_8(uint8_t p_dest) {
	ERR_FAIL();
}

bool FileAccessZip::file_exists(const String &p_name) {
	return false;
}

FileAccessZip::FileAccessZip(const String &p_path, const PackedData::PackedFile &p_file) {
	_open(p_path, FileAccess::READ);
}

FileAccessZip::~FileAccessZip() {
	close();
}
