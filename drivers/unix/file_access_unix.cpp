#include "drivers/unix/file_access_unix.h"

#include "core/print_string.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

void FileAccessUnix::check_errors() const {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");

	if (feof(f)) {
		last_error = ERR_FILE_EOF;
	} else if (ferror(f)) {
		last_error = ERR_FILE_CANT_READ;
	}
}

// The stream may switch between reading and writing only after a positioning
// call; a seek to the current position is one that changes nothing.
bool FileAccessUnix::_prepare_read() const {
	if (last_op == OP_WRITE) {
		if (fseeko(f, 0, SEEK_CUR) != 0) {
			last_error = ERR_FILE_CANT_READ;
			return false;
		}
	}
	last_op = OP_READ;
	return true;
}

bool FileAccessUnix::_prepare_write() {
	if (last_op == OP_READ) {
		if (fseeko(f, 0, SEEK_CUR) != 0) {
			last_error = ERR_FILE_CANT_WRITE;
			return false;
		}
	}
	last_op = OP_WRITE;
	return true;
}

static Error _error_from_errno(int p_errno) {
	switch (p_errno) {
		case ENOENT:
			return ERR_FILE_NOT_FOUND;
		case EACCES:
		case EPERM:
			return ERR_FILE_NO_PERMISSION;
		default:
			return ERR_FILE_CANT_OPEN;
	}
}

Error FileAccessUnix::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_COND_V_MSG(f, ERR_ALREADY_IN_USE, "File is already in use.");

	const char *mode_string;
	switch (p_mode_flags) {
		case READ:
			mode_string = "rb";
			break;
		case WRITE:
			mode_string = "wb";
			break;
		case READ_WRITE:
			mode_string = "rb+";
			break;
		case WRITE_READ:
			mode_string = "wb+";
			break;
		default:
			return ERR_INVALID_PARAMETER;
	}

	path_src = p_path;
	path = fix_path(p_path);
	save_path = "";

	// Directories, devices and pipes are not files to open.
	struct stat st;
	if (stat(path.utf8().get_data(), &st) == 0 && !S_ISREG(st.st_mode)) {
		return ERR_FILE_CANT_OPEN;
	}

	String open_path = path;
	if (is_save_and_swap_enabled() && p_mode_flags == WRITE) {
		save_path = path;
		open_path = path + ".tmp";
	}

	f = fopen(open_path.utf8().get_data(), mode_string);
	if (f == nullptr) {
		last_error = _error_from_errno(errno);
		save_path = "";
		return last_error;
	}

	// Child processes must not inherit the handle.
	int fd = fileno(f);
	if (fd != -1) {
		int opts = fcntl(fd, F_GETFD);
		if (opts != -1) {
			fcntl(fd, F_SETFD, opts | FD_CLOEXEC);
		}
	}

	flags = p_mode_flags;
	last_error = OK;
	last_op = OP_NONE;
	return OK;
}

void FileAccessUnix::close() {
	if (!f) {
		return;
	}

	// A write that failed, now or while the buffer is flushed, leaves the
	// file incomplete.
	bool write_failed = (flags & WRITE) && ferror(f);
	if (fclose(f) != 0 && (flags & WRITE)) {
		write_failed = true;
	}
	f = nullptr;
	flags = 0;
	last_op = OP_NONE;

	if (save_path != "") {
		String target = save_path;
		save_path = "";
		String tmp = target + ".tmp";
		if (write_failed) {
			// The target keeps its previous content rather than a truncated one.
			unlink(tmp.utf8().get_data());
			if (close_fail_notify) {
				close_fail_notify(target);
			}
			ERR_FAIL_MSG("Cannot finish writing '" + tmp + "'; '" + target + "' keeps its previous content.");
		}
		int rename_error = rename(tmp.utf8().get_data(), target.utf8().get_data());
		if (rename_error != 0 && close_fail_notify) {
			close_fail_notify(target);
		}
		ERR_FAIL_COND_MSG(rename_error != 0, "Cannot move the saved file over '" + target + "'; its new content stays in '" + tmp + "'.");
		return;
	}

	ERR_FAIL_COND_MSG(write_failed, "Cannot finish writing '" + path + "'.");
}

bool FileAccessUnix::is_open() const {
	return f != nullptr;
}

String FileAccessUnix::get_path() const {
	return path_src;
}

String FileAccessUnix::get_path_absolute() const {
	return path;
}

void FileAccessUnix::seek(uint64_t p_position) {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");

	last_error = OK;
	last_op = OP_NONE;
	if (p_position > (uint64_t)INT64_MAX || fseeko(f, (off_t)p_position, SEEK_SET) != 0) {
		check_errors();
	}
}

void FileAccessUnix::seek_end(int64_t p_position) {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");

	last_error = OK;
	last_op = OP_NONE;
	if (fseeko(f, (off_t)p_position, SEEK_END) != 0) {
		check_errors();
	}
}

uint64_t FileAccessUnix::get_position() const {
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");

	off_t pos = ftello(f);
	if (pos < 0) {
		check_errors();
		ERR_FAIL_V(0);
	}
	return pos;
}

uint64_t FileAccessUnix::get_len() const {
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");

	// Seeking also counts buffered writes, which the host does not see yet.
	off_t pos = ftello(f);
	ERR_FAIL_COND_V(pos < 0, 0);
	ERR_FAIL_COND_V(fseeko(f, 0, SEEK_END) != 0, 0);
	off_t size = ftello(f);
	ERR_FAIL_COND_V(size < 0, 0);
	ERR_FAIL_COND_V(fseeko(f, pos, SEEK_SET) != 0, 0);
	last_op = OP_NONE;

	return size;
}

bool FileAccessUnix::eof_reached() const {
	ERR_FAIL_COND_V_MSG(!f, true, "File must be opened before use.");

	// Nothing more can be read from a file without read access or after a
	// failed read; readers that loop until the end must stop there too.
	if (!(flags & READ)) {
		return true;
	}
	return last_error == ERR_FILE_EOF || last_error == ERR_FILE_CANT_READ;
}

uint8_t FileAccessUnix::get_8() const {
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");
	ERR_FAIL_COND_V_MSG(!(flags & READ), 0, "File has not been opened in read mode.");

	if (!_prepare_read()) {
		return 0;
	}
	int c = fgetc(f);
	if (c == EOF) {
		check_errors();
		return 0;
	}
	return (uint8_t)c;
}

uint64_t FileAccessUnix::_get_integer(int p_length) const {
	if (!_prepare_read()) {
		return 0;
	}
	uint8_t bytes[8] = {};
	bool buffered = false;
#ifdef __GLIBC__
	// A value that lies whole in the C library's buffer is taken from it in
	// place (see _read_line_unlocked); fread costs several times more.
	if (f->_IO_read_end - f->_IO_read_ptr >= p_length) {
		memcpy(bytes, f->_IO_read_ptr, size_t(p_length));
		f->_IO_read_ptr += p_length;
		buffered = true;
	}
#endif
	if (!buffered && fread(bytes, 1, size_t(p_length), f) < size_t(p_length)) {
		check_errors();
	}
	uint64_t value = 0;
	for (int i = 0; i < p_length; i++) {
		const int shift = get_endian_swap() ? (p_length - 1 - i) * 8 : i * 8;
		value |= uint64_t(bytes[i]) << shift;
	}
	return value;
}

// A file that cannot be read goes through the byte reads, which report it
// as they always did.

uint16_t FileAccessUnix::get_16() const {
	if (!f || !(flags & READ)) {
		return FileAccess::get_16();
	}
	return uint16_t(_get_integer(2));
}

uint32_t FileAccessUnix::get_32() const {
	if (!f || !(flags & READ)) {
		return FileAccess::get_32();
	}
	return uint32_t(_get_integer(4));
}

uint64_t FileAccessUnix::get_64() const {
	if (!f || !(flags & READ)) {
		return FileAccess::get_64();
	}
	return _get_integer(8);
}

// Appends p_count bytes to the line without its carriage returns.
static void _append_without_cr(FileAccess::LineBuffer &r_line, const char *p_data, size_t p_count) {
	while (p_count) {
		const char *cr = (const char *)memchr(p_data, '\r', p_count);
		const size_t run = cr ? size_t(cr - p_data) : p_count;
		r_line.append(p_data, int64_t(run));
		if (!cr) {
			return;
		}
		p_data += run + 1;
		p_count -= run + 1;
	}
}

// Reads the rest of the line (up to a line feed or a zero byte, both
// consumed and left out, and without carriage returns) into r_line, with the
// stream locked by the caller. Returns the byte that ended the line, or EOF.
static int _read_line_unlocked(FILE *p_file, FileAccess::LineBuffer &r_line) {
#ifdef __GLIBC__
	// The bytes the C library has buffered are searched in place, as the
	// portable-library helpers for this C library do: a line costs a few
	// memchr calls instead of one getc per byte.
	while (true) {
		char *start = p_file->_IO_read_ptr;
		const size_t avail = size_t(p_file->_IO_read_end - start);
		if (avail) {
			const char *stop = (const char *)memchr(start, '\n', avail);
			size_t run = stop ? size_t(stop - start) : avail;
			const char *zero = (const char *)memchr(start, 0, run);
			if (zero) {
				stop = zero;
				run = size_t(zero - start);
			}
			_append_without_cr(r_line, start, run);
			if (stop) {
				p_file->_IO_read_ptr = start + run + 1;
				return (unsigned char)*stop;
			}
			p_file->_IO_read_ptr = start + run;
		}
		// Nothing buffered: one byte through the C library refills it.
		const int c = getc_unlocked(p_file);
		if (c == EOF || c == '\n' || c == '\0') {
			return c;
		}
		if (c != '\r') {
			r_line.push_back(char(c));
		}
	}
#else
	int c;
	while ((c = getc_unlocked(p_file)) != EOF) {
		if (c == '\n' || c == '\0') {
			return c;
		}
		if (c != '\r') {
			r_line.push_back(char(c));
		}
	}
	return EOF;
#endif
}

String FileAccessUnix::get_line() const {
	if (!f || !(flags & READ)) {
		return FileAccess::get_line();
	}
	if (!_prepare_read()) {
		return String();
	}
	LineBuffer line;
	// One lock of the stream for the whole line.
	flockfile(f);
	const int c = _read_line_unlocked(f, line);
	funlockfile(f);
	if (c == EOF) {
		check_errors();
	}
	return String::utf8(line.get_data(), int(line.size()));
}

int64_t FileAccessUnix::get_buffer(uint8_t *p_dst, int64_t p_length) const {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	ERR_FAIL_COND_V_MSG(!f, -1, "File must be opened before use.");
	ERR_FAIL_COND_V_MSG(!(flags & READ), -1, "File has not been opened in read mode.");

	if (p_length <= 0) {
		return 0;
	}
	if (!_prepare_read()) {
		return 0;
	}
	size_t read = fread(p_dst, 1, (size_t)p_length, f);
	check_errors();
	return (int64_t)read;
}

Error FileAccessUnix::get_error() const {
	return last_error;
}

void FileAccessUnix::flush() {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	// Flushing an input stream would move the host file position.
	if ((flags & WRITE) && fflush(f) != 0) {
		// Buffered writes fail only here: the caller learns it from
		// get_error before it trusts the file.
		last_error = ERR_FILE_CANT_WRITE;
	}
}

void FileAccessUnix::store_8(uint8_t p_dest) {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	ERR_FAIL_COND_MSG(!(flags & WRITE), "File has not been opened in write mode.");

	if (!_prepare_write()) {
		return;
	}
	if (fwrite(&p_dest, 1, 1, f) != 1) {
		last_error = ERR_FILE_CANT_WRITE;
		ERR_FAIL_MSG("Cannot write to '" + path + "'.");
	}
}

void FileAccessUnix::store_buffer(const uint8_t *p_src, int64_t p_length) {
	ERR_FAIL_COND(!p_src && p_length > 0);
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	ERR_FAIL_COND_MSG(!(flags & WRITE), "File has not been opened in write mode.");

	if (p_length <= 0) {
		return;
	}
	if (!_prepare_write()) {
		return;
	}
	if (fwrite(p_src, 1, (size_t)p_length, f) != (size_t)p_length) {
		last_error = ERR_FILE_CANT_WRITE;
		ERR_FAIL_MSG("Cannot write to '" + path + "'.");
	}
}

bool FileAccessUnix::file_exists(const String &p_path) {
	String filename = fix_path(p_path);
	struct stat st;
	if (stat(filename.utf8().get_data(), &st) != 0) {
		return false;
	}
	return S_ISREG(st.st_mode);
}

uint64_t FileAccessUnix::_get_modified_time(const String &p_file) {
	String file = fix_path(p_file);
	struct stat st;
	if (stat(file.utf8().get_data(), &st) != 0) {
		print_verbose("Failed to get modified time for: " + p_file);
		return 0;
	}
	return st.st_mtime;
}

uint32_t FileAccessUnix::_get_unix_permissions(const String &p_file) {
	String file = fix_path(p_file);
	struct stat st;
	if (stat(file.utf8().get_data(), &st) != 0) {
		ERR_FAIL_V_MSG(0, "Failed to get unix permissions for: " + p_file + ".");
	}
	// The permission, sticky and set-group-id bits; set-user-id is not
	// reported.
	return st.st_mode & 0x7FF;
}

Error FileAccessUnix::_set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	String file = fix_path(p_file);
	if (chmod(file.utf8().get_data(), p_permissions) != 0) {
		return FAILED;
	}
	return OK;
}

void FileAccessUnix::make_default_unix() {
	make_default<FileAccessUnix>(ACCESS_RESOURCES);
	make_default<FileAccessUnix>(ACCESS_USERDATA);
	make_default<FileAccessUnix>(ACCESS_FILESYSTEM);
}

FileAccessUnix::~FileAccessUnix() {
	close();
}
