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
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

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
		FUZZ_CHECK(r <= (int64_t)sizeof(buf));
		total += r;
		FUZZ_CHECK(total <= len);
		if (r < (int64_t)sizeof(buf)) {
			FUZZ_CHECK(f->eof_reached());
			break;
		}
	}

	f->seek(3);
	FUZZ_CHECK(f->get_position() <= len);
	f->get_8();
	f->seek(0);
	f->get_32();
	f->seek(len + 7);
	FUZZ_CHECK(f->get_position() <= len);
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
	FUZZ_CHECK(p_da->list_dir_begin() == OK);
	for (String n = p_da->get_next(); n != ""; n = p_da->get_next()) {
		if (p_da->current_is_dir()) {
			dirs.push_back(n);
		} else {
			files.push_back(n);
		}
	}
	p_da->list_dir_end();

	const String here = p_da->get_current_dir();
	FUZZ_CHECK(here.begins_with("res://"));
	for (int i = 0; i < files.size(); i++) {
		FUZZ_CHECK(files[i] != ".." && files[i].find("/") == -1);
		_read_file(here.plus_file(files[i]));
	}
	for (int i = 0; i < dirs.size(); i++) {
		FUZZ_CHECK(dirs[i] != "..");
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
		fuzz_silence_engine();
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		std::string tmpl = fuzz_temp_path("fuzz_zip_pack_XXXXXX.zip");
		int fd = mkstemps(&tmpl[0], 4);
		if (fd < 0) {
			abort();
		}
		close(fd);
		pack_path = String::utf8(tmpl.c_str());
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
