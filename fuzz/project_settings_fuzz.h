#ifndef PROJECT_SETTINGS_FUZZ_H
#define PROJECT_SETTINGS_FUZZ_H

// What the project settings fuzz targets share: the one-time set-up, a work
// folder, and the round trip that every loaded project must survive.

#include "core/class_db.h"
#include "core/io/config_file.h"
#include "core/os/file_access.h"
#include "core/os/input_event.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/string_name.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "platform/linux/os_linux.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#define _ps_check(m_cond)                                                                          \
	if (!(m_cond)) {                                                                               \
		fprintf(stderr, "project settings fuzz: check failed: %s (line %d)\n", #m_cond, __LINE__); \
		abort();                                                                                   \
	} else                                                                                         \
		((void)0)

// Sets up once; returns the work folder, which holds one folder per step.
inline const std::string &_ps_fuzz_init() {
	static std::string work;
	if (work.empty()) {
		_print_line_enabled = false;
		_print_error_enabled = false;
		memnew(OS_Linux);
		StringName::setup();
		MemoryPool::setup();
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		// The classes objects in settings may name: the binary reader makes
		// only the input events, the text reader any of them.
		ClassDB::register_class<Resource>();
		register_input_event_classes();
		ClassDB::register_class<ConfigFile>();
		const char *tmp = getenv("TMPDIR");
		std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_project_settings_XXXXXX";
		_ps_check(mkdtemp(&tmpl[0]) != nullptr);
		work = tmpl;
		for (const char *sub : { "/in", "/a", "/b" }) {
			_ps_check(mkdir((work + sub).c_str(), 0700) == 0);
		}
	}
	return work;
}

inline std::string _ps_file_bytes(const std::string &p_path) {
	const Vector<uint8_t> bytes = FileAccess::get_file_as_array(String::utf8(p_path.c_str()));
	return std::string((const char *)bytes.ptr(), size_t(bytes.size()));
}

inline void _ps_write(const std::string &p_path, const uint8_t *p_data, size_t p_size) {
	FILE *f = fopen(p_path.c_str(), "wb");
	_ps_check(f != nullptr);
	_ps_check(fwrite(p_data, 1, p_size, f) == p_size);
	fclose(f);
}

// A store as the editor uses it: every setting under its own name.
inline ProjectSettings *_ps_store() {
	ProjectSettings *ps = memnew(ProjectSettings);
	ps->set_disable_feature_overrides(true);
	return ps;
}

// Loads the project in <work>/in, saves it to <work>/a, loads that and saves
// it to <work>/b: whatever loaded must save, the saved file must load, and
// the second save must equal the first.
inline void _ps_round_trip(const std::string &p_work, const char *p_file) {
	ProjectSettings *ps = _ps_store();
	const Error loaded = ps->setup(String::utf8((p_work + "/in").c_str()), String());
	if (loaded != OK) {
		memdelete(ps);
		return;
	}
	const std::string first = p_work + "/a/" + p_file;
	_ps_check(ps->save_custom(String::utf8(first.c_str())) == OK);
	memdelete(ps);

	ps = _ps_store();
	const Error again = ps->setup(String::utf8((p_work + "/a").c_str()), String());
	if (again != OK) {
		fprintf(stderr, "saved file does not load:\n%s\n", _ps_file_bytes(first).c_str());
	}
	_ps_check(again == OK);
	const std::string second = p_work + "/b/" + p_file;
	_ps_check(ps->save_custom(String::utf8(second.c_str())) == OK);
	memdelete(ps);

	const std::string a = _ps_file_bytes(first);
	const std::string b = _ps_file_bytes(second);
	if (a != b) {
		fprintf(stderr, "unstable:\n%s\n---\n%s\n", a.c_str(), b.c_str());
	}
	_ps_check(a == b);
	unlink(first.c_str());
	unlink(second.c_str());
}

#endif // PROJECT_SETTINGS_FUZZ_H
