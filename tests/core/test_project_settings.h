#ifndef TEST_PROJECT_SETTINGS_H
#define TEST_PROJECT_SETTINGS_H

// The fixture of the project settings tests: a fresh store with its
// built-in defaults, the host file classes, and a temporary folder for
// project folders, packs and saved files.

#include "core/class_db.h"
#include "core/io/compression.h"
#include "core/os/input_event.h"
#include "core/project_settings.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace project_settings_test {

inline std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

inline String U(const std::string &p_str) {
	return String::utf8(p_str.c_str(), int(p_str.size()));
}

// The entries of a property list that are the store's settings: those after
// its "ProjectSettings" category, without the object's own "script".
inline std::vector<const PropertyInfo *> setting_entries(const List<PropertyInfo> &p_list) {
	std::vector<const PropertyInfo *> out;
	bool in_store = false;
	for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
		const PropertyInfo &info = E->get();
		if (info.usage & PROPERTY_USAGE_CATEGORY) {
			in_store = info.name == "ProjectSettings";
		} else if (in_store && !(info.name == "script" && info.hint == PROPERTY_HINT_RESOURCE_TYPE)) {
			out.push_back(&info);
		}
	}
	return out;
}

// An OS whose executable lives where a test says, so that the search for a
// pack beside it looks in the test's folder.
class SettingsOS : public TestOS {
public:
	String executable_path;
	virtual String get_executable_path() const override { return executable_path; }
};

class ProjectSettingsTest : public ::testing::Test {
protected:
	SettingsOS os;
	ProjectSettings *ps = nullptr;
	std::string dir; // Canonical: the host reports folders that way.

	// The process-wide values that set-up assigns, restored afterwards.
	bool saved_ldm = Compression::zstd_long_distance_matching;
	int saved_zstd = Compression::zstd_level;
	int saved_window = Compression::zstd_window_log_size;
	int saved_zlib = Compression::zlib_level;
	int saved_gzip = Compression::gzip_level;

	static void SetUpTestSuite() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		// The action settings hold input events.
		ClassDB::register_class<Resource>();
		register_input_event_classes();
	}

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		const char *tmp = getenv("TMPDIR");
		std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/quarn_settings_XXXXXX";
		ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
		dir = std::filesystem::canonical(tmpl).string();
		os.user_data_dir = U(dir + "/user");
		// No pack beside an executable that does not exist.
		os.executable_path = U(dir + "/no_such_bin/game.x86_64");
		ps = memnew(ProjectSettings);
	}

	void TearDown() override {
		if (ps) {
			memdelete(ps);
		}
		DirAccessUnix::make_default_unix();
		Compression::zstd_long_distance_matching = saved_ldm;
		Compression::zstd_level = saved_zstd;
		Compression::zstd_window_log_size = saved_window;
		Compression::zlib_level = saved_zlib;
		Compression::gzip_level = saved_gzip;
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	// A store as start-up makes it, replacing the fixture's.
	void fresh_store() {
		memdelete(ps);
		ps = memnew(ProjectSettings);
	}

	std::string write(const std::string &p_rel, const std::string &p_bytes) {
		const std::string path = dir + "/" + p_rel;
		std::filesystem::create_directories(std::filesystem::path(path).parent_path());
		std::ofstream out(path, std::ios::binary);
		out << p_bytes;
		return path;
	}

	static std::string read(const std::string &p_path) {
		std::ifstream in(p_path, std::ios::binary);
		if (!in) {
			return "<missing>";
		}
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}
};

} // namespace project_settings_test

#endif // TEST_PROJECT_SETTINGS_H
