// Loads arbitrary bytes as a resource pack (a pack file of its own, one at
// an offset, one appended to an executable or in an ELF section), then walks
// the packed directory tree and reads every listed file through FileAccess,
// with seeks past either end. A pack that loads must only list files that
// can be read within their stated length.

#include "core/error_macros.h"
#include "core/io/file_access_pack.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "core/ustring.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "fuzz/fuzz_common.h"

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
	uint8_t buf[512];
	uint64_t total = 0;
	while (true) {
		int64_t r = f->get_buffer(buf, sizeof(buf));
		FUZZ_CHECK(r >= 0 && r <= (int64_t)sizeof(buf));
		total += r;
		if (r < (int64_t)sizeof(buf)) {
			break;
		}
	}
	FUZZ_CHECK(total == len);
	FUZZ_CHECK(f->eof_reached() || len % sizeof(buf) == 0);

	f->seek(len + 5);
	FUZZ_CHECK(f->get_8() == 0);
	f->seek_end(-1);
	f->get_8();
	f->seek(0);
	f->get_32();
	f->get_line();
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
	for (int i = 0; i < files.size(); i++) {
		const String full = here.plus_file(files[i]);
		_read_file(full);
		p_da->file_exists(full);
	}
	for (int i = 0; i < dirs.size(); i++) {
		// Names such as "." or "" are listed but lead nowhere new.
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
		std::string tmpl = fuzz_temp_path("fuzz_pck_reader_XXXXXX");
		int fd = mkstemp(&tmpl[0]);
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
	pd->add_pack(pack_path, false, 0);
	// The first byte also chooses an offset at which a pack may start.
	if (p_size > 0 && p_data[0] < 64) {
		pd->add_pack(pack_path, true, p_data[0]);
	}

	DirAccessPack da;
	_walk(&da, 0);
	pd->has_dir("res://a/..");
	memdelete(pd);
	return 0;
}
