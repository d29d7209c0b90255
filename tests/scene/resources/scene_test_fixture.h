#ifndef SCENE_TEST_FIXTURE_H
#define SCENE_TEST_FIXTURE_H

// A temporary project with the text format plug-ins registered, and the
// small resource class "TxtItem" that the text-format fixtures use.

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/project_settings.h"
#include "core/resource.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/text_file.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

class TxtItem : public Resource {
	QNCLASS(TxtItem, Resource);

public:
	int value = 0;
	Variant data;
	Ref<Resource> sub;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	void set_data(const Variant &p_data) { data = p_data; }
	Variant get_data() const { return data; }
	void set_sub(const Ref<Resource> &p_sub) { sub = p_sub; }
	Ref<Resource> get_sub() const { return sub; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_value", "value"), &TxtItem::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &TxtItem::get_value);
		ClassDB::bind_method(D_METHOD("set_data", "data"), &TxtItem::set_data);
		ClassDB::bind_method(D_METHOD("get_data"), &TxtItem::get_data);
		ClassDB::bind_method(D_METHOD("set_sub", "sub"), &TxtItem::set_sub);
		ClassDB::bind_method(D_METHOD("get_sub"), &TxtItem::get_sub);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
		ADD_PROPERTY(PropertyInfo(Variant::NIL, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_MEANS_ANY), "set_data", "get_data");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "sub", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_sub", "get_sub");
	}
};

// Registered, creatable, and not a resource.
class TxtPlain : public Object {
	QNCLASS(TxtPlain, Object);
};

inline String U(const std::string &p_str) {
	return String::utf8(p_str.c_str());
}

inline Variant var(const Ref<Resource> &p_res) {
	return Variant(RefPtr(p_res));
}

class SceneTextTest : public ::testing::Test {
protected:
	TestOS os;
	ProjectSettings ps;
	std::string dir;
	Ref<ResourceFormatLoaderText> loader;
	Ref<ResourceFormatSaverText> saver;

	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
		ClassDB::register_class<Resource>();
		ClassDB::register_class<TxtItem>();
		ClassDB::register_class<TxtPlain>();
		ClassDB::register_class<TextFile>();
		ClassDB::register_virtual_class<SceneState>();
		ClassDB::register_class<PackedScene>();
		ClassDB::add_resource_base_extension("res", "Resource");
		ClassDB::add_resource_base_extension("scn", "PackedScene");
		ResourceInteractiveLoaderText::initialize_class();
		ResourceFormatLoaderText::initialize_class();
		ResourceFormatSaverText::initialize_class();
	}

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_scene_text");
		ASSERT_FALSE(dir.empty());
		ps.set_resource_path(U(dir));
		std::filesystem::create_directories(dir + "/user");
		os.user_data_dir = U(dir + "/user");
		loader.instance();
		saver.instance();
		ResourceLoader::add_resource_format_loader(loader, true);
		ResourceSaver::add_resource_format_saver(saver, true);
		ResourceLoader::set_abort_on_missing_resources(true);
	}

	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(loader);
		ResourceSaver::remove_resource_format_saver(saver);
		ResourceLoader::set_abort_on_missing_resources(true);
		ResourceLoader::set_dependency_error_notify_func(nullptr, nullptr);
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	std::string host(const std::string &p_name) const { return dir + "/" + p_name; }

	void write_file(const std::string &p_name, const std::string &p_text) {
		std::filesystem::create_directories(std::filesystem::path(host(p_name)).parent_path());
		FILE *f = fopen(host(p_name).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		if (!p_text.empty()) {
			ASSERT_EQ(fwrite(p_text.data(), 1, p_text.size(), f), p_text.size());
		}
		fclose(f);
	}

	std::string read_file(const std::string &p_name) const {
		std::string out;
		FILE *f = fopen(host(p_name).c_str(), "rb");
		if (!f) {
			return out;
		}
		char buf[4096];
		size_t n;
		while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
			out.append(buf, n);
		}
		fclose(f);
		return out;
	}

	bool exists(const std::string &p_name) const { return std::filesystem::exists(host(p_name)); }

	// The fixture files of tests/data/scene_text, copied into the project.
	void copy_fixtures() {
		const char *data = getenv("QUARN_TEST_DATA");
		ASSERT_NE(data, nullptr);
		std::filesystem::copy(std::string(data) + "/scene_text", dir, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
	}
};

#endif // SCENE_TEST_FIXTURE_H
