// Loads arbitrary bytes as a ZIP pack, then walks the packed directory tree
// and reads every listed file through FileAccess, with seeks back, forward
// and past either end. A file that opens must never deliver more than its
// stated length, and no entry may be filed outside res://.

#include "core/error_macros.h"
#include "core/io/file_access_pack.h"
#include "core/io/file_access_zip.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "core/ustring.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#define _check(m_cond)                                                                     \
	if (!(m_cond)) {                                                                       \
		fprintf(stderr, "fuzz_zip_pack: check failed: %s (line %d)\n", #m_cond, __LINE__); \
		abort();                                                                           \
	} else                                                                                 \
		((void)0)

static String pack_path;

static void _read_file(const String &p_path) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return;
	}
	const uint64_t len = f->get_len();
	uint8_t buf[4096];
	uint64_t total = 0;
	// Declared sizes come from the archive: read a bounded amount.
	for (int i = 0; i < 64; i++) {
		const int64_t r = f->get_buffer(buf, sizeof(buf));
		if (r < 0) {
			break;
		}
		_check(r <= (int64_t)sizeof(buf));
		total += r;
		_check(total <= len);
		if (r < (int64_t)sizeof(buf)) {
			_check(f->eof_reached());
			break;
		}
	}

	f->seek(3);
	_check(f->get_position() <= len);
	f->get_8();
	f->seek(0);
	f->get_32();
	f->seek(len + 7);
	_check(f->get_position() <= len);
	f->seek_end(-1);
	f->get_8();
	f->seek(1);
	f->get_line();
	f->get_error();
	memdelete(f);
}

static void _walk(DirAccess *p_da, int p_depth) {
	if (p_depth > 64) {
		return;
	}
	Vector<String> dirs;
	Vector<String> files;
	_check(p_da->list_dir_begin() == OK);
	for (String n = p_da->get_next(); n != ""; n = p_da->get_next()) {
		if (p_da->current_is_dir()) {
			dirs.push_back(n);
		} else {
			files.push_back(n);
		}
	}
	p_da->list_dir_end();

	const String here = p_da->get_current_dir();
	_check(here.begins_with("res://"));
	for (int i = 0; i < files.size(); i++) {
		_check(files[i] != ".." && files[i].find("/") == -1);
		_read_file(here.plus_file(files[i]));
	}
	for (int i = 0; i < dirs.size(); i++) {
		_check(dirs[i] != "..");
		if (p_da->change_dir(dirs[i]) != OK) {
			continue;
		}
		if (p_da->get_current_dir() != here) {
			_walk(p_da, p_depth + 1);
		}
		p_da->change_dir(here);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialized = false;
	if (!initialized) {
		_print_line_enabled = false;
		_print_error_enabled = false;
		static OS_Linux os; // Errors go to its logger, silenced above.
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		char tmpl[] = "/tmp/fuzz_zip_pack_XXXXXX.zip";
		int fd = mkstemps(tmpl, 4);
		if (fd < 0) {
			abort();
		}
		close(fd);
		pack_path = String(tmpl);
		initialized = true;
	}

	FILE *out = fopen(pack_path.utf8().get_data(), "wb");
	if (!out) {
		abort();
	}
	if (p_size) {
		fwrite(p_data, 1, p_size, out);
	}
	fclose(out);

	PackedData *pd = memnew(PackedData);
	pd->add_pack_source(ZipArchive::get_singleton());
	pd->add_pack(pack_path, false, 0);

	DirAccessPack da;
	_walk(&da, 0);
	memdelete(pd);
	return 0;
}
