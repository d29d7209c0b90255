#include "core/io/resource_importer.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

// The classes here are prefixed "Rim". Imported files are ".rimt" text
// files read by a small loader; the importers only describe themselves.

namespace {

class RimItem : public Resource {
	QNCLASS(RimItem, Resource);

public:
	String text;
};

class RimLoader : public ResourceFormatLoader {
	QNCLASS(RimLoader, ResourceFormatLoader);

public:
	std::vector<std::string> type_hints;

	Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error) override {
		FileAccessRef f = FileAccess::open(p_path, FileAccess::READ);
		if (!f) {
			if (r_error) {
				*r_error = ERR_FILE_NOT_FOUND;
			}
			return Ref<Resource>();
		}
		Ref<RimItem> item = memnew(RimItem);
		item->text = f->get_as_utf8_string();
		if (r_error) {
			*r_error = OK;
		}
		return item;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("rimt"); }
	bool recognize_path(const String &p_path, const String &p_for_type) const override {
		const_cast<RimLoader *>(this)->type_hints.push_back(u8(p_for_type));
		return ResourceFormatLoader::recognize_path(p_path, "");
	}
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) override {
		p_dependencies->push_back("dep of " + p_path);
	}
};

class RimImporter : public ResourceImporter {
	QNCLASS(RimImporter, ResourceImporter);

public:
	String name;
	std::vector<String> extensions;
	float priority = 1.0;
	String resource_type = "RimItem";
	String settings_string;
	bool settings_valid = true;
	int order = 0;

	String get_importer_name() const override { return name; }
	String get_visible_name() const override { return name; }
	void get_recognized_extensions(List<String> *p_extensions) const override {
		for (const String &e : extensions) {
			p_extensions->push_back(e);
		}
	}
	String get_save_extension() const override { return "rimt"; }
	String get_resource_type() const override { return resource_type; }
	float get_priority() const override { return priority; }
	int get_import_order() const override { return order; }
	void get_import_options(List<ImportOption> *r_options, int p_preset) const override {}
	bool get_option_visibility(const String &p_option, const Map<StringName, Variant> &p_options) const override { return true; }
	Error import(const String &p_source_file, const String &p_save_path, const Map<StringName, Variant> &p_options, List<String> *r_platform_variants, List<String> *r_gen_files, Variant *r_metadata) override { return OK; }
	bool are_import_settings_valid(const String &p_path) const override { return settings_valid; }
	String get_import_settings_string() const override { return settings_string; }
};

std::set<std::string> g_features;
bool _has_feature(const String &p_feature) {
	return g_features.count(u8(p_feature)) != 0;
}

class ResourceImporterTest : public ::testing::Test {
protected:
	TestOS os;
	ProjectSettings *settings = nullptr;
	std::string dir;
	Ref<ResourceFormatImporter> importer;
	Ref<RimLoader> loader;

	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
		ClassDB::register_class<Resource>();
		ClassDB::register_class<RimItem>();
		ClassDB::register_class<ResourceFormatLoader>();
		ClassDB::register_class<ResourceFormatImporter>();
		ClassDB::register_virtual_class<ResourceImporter>();
		ClassDB::register_class<RimLoader>();
		ClassDB::register_class<RimImporter>();
	}

	void SetUp() override {
		// Loading a project enters its folder through the file-system
		// directory class, which no other test may be trusted to have set.
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_resource_importer");
		ASSERT_FALSE(dir.empty());
		std::filesystem::create_directories(dir + "/project/.import");
		settings = memnew(ProjectSettings);
		settings->set_resource_path(String::utf8((dir + "/project").c_str()));
		g_features.clear();
		os.set_has_server_feature_callback(_has_feature);

		loader = memnew(RimLoader);
		importer = memnew(ResourceFormatImporter);
		ResourceLoader::add_resource_format_loader(loader);
		ResourceLoader::add_resource_format_loader(importer);
	}

	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(importer);
		ResourceLoader::remove_resource_format_loader(loader);
		ResourceLoader::set_timestamp_on_load(false);
		importer.unref();
		loader.unref();
		if (settings) { // Not made when SetUp stopped early.
			memdelete(settings);
			settings = nullptr;
		}
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	void write(const std::string &p_name, const std::string &p_text) {
		std::filesystem::path p = std::filesystem::path(dir) / "project" / p_name;
		std::filesystem::create_directories(p.parent_path());
		std::ofstream(p, std::ios::binary) << p_text;
	}

	Ref<RimImporter> add_importer(const char *p_name, std::vector<String> p_extensions, float p_priority = 1.0) {
		Ref<RimImporter> imp = memnew(RimImporter);
		imp->name = p_name;
		imp->extensions = p_extensions;
		imp->priority = p_priority;
		importer->add_importer(imp);
		return imp;
	}
};

// --- reading descriptions ---

TEST_F(ResourceImporterTest, DescriptionsChooseTheImportedFile) {
	write(".import/a.plain.rimt", "plain");
	write(".import/a.s3tc.rimt", "s3tc");
	write(".import/a.etc2.rimt", "etc2");
	write("a.png", "source");

	const std::string variants = "[remap]\n\nimporter=\"rim\"\ntype=\"RimItem\"\npath.s3tc=\"res://.import/a.s3tc.rimt\"\npath.etc2=\"res://.import/a.etc2.rimt\"\n\n[deps]\n\nsource_file=\"res://a.png\"\n";
	struct Case {
		std::string description;
		std::set<std::string> features;
		Error error;
		const char *loaded; // The imported file's text, or empty for none.
	};
	const Case cases[] = {
		{ variants, { "s3tc", "etc2" }, OK, "s3tc" },
		{ variants, { "etc2" }, OK, "etc2" },
		// Neither feature and no plain path: the "deps" section ends the read.
		{ variants, {}, ERR_FILE_CORRUPT, "" },
		// A plain path first wins over a later enabled variant.
		{ "[remap]\nimporter=\"rim\"\ntype=\"RimItem\"\npath=\"res://.import/a.plain.rimt\"\npath.s3tc=\"res://.import/a.s3tc.rimt\"\n[deps]\n", { "s3tc" }, OK, "plain" },
		// No type before the next section.
		{ "[remap]\npath=\"res://.import/a.plain.rimt\"\n[deps]\n", {}, ERR_FILE_CORRUPT, "" },
		// Host paths and climbing paths are never loaded.
		{ "[remap]\ntype=\"RimItem\"\npath=\"" + dir + "/project/.import/a.plain.rimt\"\n[deps]\n", {}, ERR_FILE_BAD_PATH, "" },
		{ "[remap]\ntype=\"RimItem\"\npath=\"res://../project/.import/a.plain.rimt\"\n", {}, ERR_FILE_BAD_PATH, "" },
	};
	for (const Case &c : cases) {
		write("a.png.import", c.description);
		g_features = c.features;
		ErrorCapture errors;
		Error err = FAILED;
		Ref<RimItem> res = ResourceLoader::load("res://a.png", "", true, &err);
		EXPECT_EQ(err, c.error) << c.description;
		if (c.loaded[0]) {
			ASSERT_TRUE(res.is_valid()) << c.description;
			EXPECT_EQ(u8(res->text), c.loaded);
			EXPECT_EQ(u8(res->get_import_path()), u8(importer->get_internal_resource_path("res://a.png")));
			EXPECT_EQ(errors.count(), 0u);
		} else {
			EXPECT_TRUE(res.is_null()) << c.description;
			ASSERT_GE(errors.count(), 1u);
			EXPECT_EQ(errors.last().error, "Condition \"found\" is true. Returned: RES()");
			if (c.error == ERR_FILE_BAD_PATH) {
				EXPECT_EQ(errors.records[0].error.rfind("Refusing import description 'res://a.png.import': its path '", 0), 0u) << errors.records[0].error;
			}
			EXPECT_EQ(u8(importer->get_internal_resource_path("res://a.png")), "");
		}
	}
}

TEST_F(ResourceImporterTest, DescriptionQueries) {
	struct Case {
		const char *description;
		bool valid;
		const char *type;
		const char *group;
		const char *metadata;
	};
	const Case cases[] = {
		{ "[remap]\nimporter=\"rim\"\ntype=\"RimItem\"\npath=\"res://.import/x.rimt\"\ngroup_file=\"res://g.atlas\"\nmetadata={\n\"k\": 3\n}\n[deps]\n", true, "RimItem", "res://g.atlas", "{k:3}" },
		{ "[remap]\nimporter=\"rim\"\ntype=\"RimItem\"\ngroup_file=\"res://g.atlas\"\nvalid=false\n[deps]\n", false, "", "", "" },
		// Ends inside "remap" without a path: read as OK.
		{ "[remap]\nimporter=\"rim\"\ntype=\"RimItem\"\n", true, "RimItem", "", "" },
		{ "[remap]\ntype=\"RimItem\"\npath=\"res://x\"\nvalid=true\n", true, "RimItem", "", "" },
	};
	for (const Case &c : cases) {
		write("x.png.import", c.description);
		EXPECT_EQ(importer->is_import_valid("res://x.png"), c.valid) << c.description;
		EXPECT_EQ(u8(importer->get_resource_type("res://x.png")), c.type) << c.description;
		EXPECT_EQ(u8(importer->get_import_group_file("res://x.png")), c.group) << c.description;
		const Variant meta = importer->get_resource_metadata("res://x.png");
		EXPECT_EQ(meta.get_type() == Variant::NIL ? std::string() : u8(meta.operator String()), c.metadata);
	}

	// Without a description every answer is neutral.
	EXPECT_FALSE(importer->is_import_valid("res://none.png"));
	EXPECT_FALSE(importer->recognize_path("res://none.png"));
	EXPECT_FALSE(importer->is_imported("res://none.png"));
	EXPECT_EQ(u8(importer->get_resource_type("res://none.png")), "");
	EXPECT_EQ(importer->get_resource_metadata("res://none.png").get_type(), Variant::NIL);
	EXPECT_TRUE(importer->recognize_path("res://x.png", "AnyType"));
	EXPECT_TRUE(importer->handles_type("NoImporterMakesThis"));
}

TEST_F(ResourceImporterTest, SyntaxErrorsNameTheFileAndLine) {
	write("s.png.import", "[remap]\n\nimporter=\"rim\"\ntype=@\n");
	ErrorCapture errors;
	EXPECT_EQ(u8(importer->get_resource_type("res://s.png")), "");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error.rfind("ResourceFormatImporter::load - res://s.png.import:3 error: ", 0), 0u) << errors.last().error;
	// The validity flag stays where reading stopped.
	EXPECT_TRUE(importer->is_import_valid("res://s.png"));

	errors.clear();
	List<String> paths;
	importer->get_internal_resource_path_list("res://s.png", &paths);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error.rfind("ResourceFormatImporter::get_internal_resource_path_list - res://s.png.import:3 error: ", 0), 0u) << errors.last().error;
}

TEST_F(ResourceImporterTest, InternalPathListNamesEveryProjectPath) {
	write("t.png.import", "[remap]\npath.s3tc=\"res://.import/t.s3tc.rimt\"\ntype=\"RimItem\"\npath=\"res://.import/t.rimt\"\npath.etc=\"/etc/passwd\"\npath.etc2=\"user://t.etc2.rimt\"\n[deps]\npath=\"res://ignored\"\n");
	ErrorCapture errors;
	List<String> paths;
	importer->get_internal_resource_path_list("res://t.png", &paths);
	std::vector<std::string> got;
	for (const List<String>::Element *E = paths.front(); E; E = E->next()) {
		got.push_back(u8(E->get()));
	}
	EXPECT_EQ(got, (std::vector<std::string>{ "res://.import/t.s3tc.rimt", "res://.import/t.rimt", "user://t.etc2.rimt" }));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Refusing import description 'res://t.png.import': its path '/etc/passwd' leads outside the project and user folders.");

	paths.clear();
	importer->get_internal_resource_path_list("res://none.png", &paths);
	EXPECT_EQ(paths.size(), 0);
}

// --- loading through a description ---

TEST_F(ResourceImporterTest, LoadingASourceReadsTheImportedFile) {
	write("icon.png", "source bytes");
	write(".import/icon.png-1.rimt", "imported");
	write("icon.png.import", "[remap]\n\nimporter=\"rim\"\ntype=\"RimItem\"\npath=\"res://.import/icon.png-1.rimt\"\n\n[deps]\n\nsource_file=\"res://icon.png\"\ndest_files=[ \"res://.import/icon.png-1.rimt\" ]\n\n[params]\n\nflag=true\n");
	// The source is older than the imported file.
	const std::string source = dir + "/project/icon.png";
	struct utimbuf old_times = { 1000000, 1000000 };
	ASSERT_EQ(utime(source.c_str(), &old_times), 0);
	ResourceLoader::set_timestamp_on_load(true);

	Error err = FAILED;
	Ref<RimItem> res = ResourceLoader::load("icon.png", "", false, &err);
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(u8(res->text), "imported");
	EXPECT_EQ(u8(res->get_path()), "res://icon.png");
	EXPECT_EQ(u8(res->get_import_path()), "res://.import/icon.png-1.rimt");
	const uint64_t imported_time = FileAccess::get_modified_time("res://.import/icon.png-1.rimt");
	EXPECT_NE(imported_time, 1000000u);
	EXPECT_EQ(res->get_modified_time(), imported_time);
	// The description's type is the hint given to the loaders.
	EXPECT_EQ(loader->type_hints.back(), "RimItem");

	EXPECT_EQ(u8(ResourceLoader::import_remap("res://icon.png")), "res://.import/icon.png-1.rimt");
	EXPECT_EQ(u8(ResourceLoader::import_remap("res://other.png")), "res://other.png");
	EXPECT_TRUE(ResourceLoader::is_imported("res://icon.png"));
	EXPECT_TRUE(ResourceLoader::exists("res://icon.png"));
	EXPECT_EQ(u8(ResourceLoader::get_resource_type("res://icon.png")), "RimItem");

	List<String> deps;
	ResourceLoader::get_dependencies("res://icon.png", &deps);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(u8(deps.front()->get()), "dep of res://.import/icon.png-1.rimt");

	// A missing description fails the load with the open's error.
	Error direct = OK;
	EXPECT_TRUE(importer->load("res://other.png", "", &direct).is_null());
	EXPECT_EQ(direct, ERR_FILE_NOT_FOUND);
}

TEST_F(ResourceImporterTest, DescriptionsNamingImportedSourcesAreNotFollowed) {
	// A description naming its own source, and two naming each other.
	write("self.rimt", "self");
	write("self.rimt.import", "[remap]\ntype=\"RimItem\"\npath=\"res://self.rimt\"\n");
	write("a.png.import", "[remap]\ntype=\"RimItem\"\npath=\"res://b.png\"\n");
	write("b.png.import", "[remap]\ntype=\"RimItem\"\npath=\"res://a.png\"\n");

	// The importer is tried after the plain loader for ".rimt", so move it
	// in front to make it answer first.
	ResourceLoader::remove_resource_format_loader(importer);
	ResourceLoader::add_resource_format_loader(importer, true);

	for (const char *path : { "res://self.rimt", "res://a.png" }) {
		ErrorCapture errors;
		Error err = OK;
		Ref<Resource> res = ResourceLoader::load(path, "", true, &err);
		if (std::string(path) == "res://self.rimt") {
			// The plain loader still reads the file itself.
			ASSERT_TRUE(res.is_valid());
			EXPECT_EQ(err, OK);
		} else {
			EXPECT_TRUE(res.is_null());
			EXPECT_EQ(err, ERR_CYCLIC_LINK);
		}
		ASSERT_GE(errors.count(), 1u);
		EXPECT_EQ(errors.records[0].message, "Import description '" + std::string(path) + ".import' names '" + (std::string(path) == "res://a.png" ? "res://b.png" : path) + "', which is itself an imported source.");
	}
}

// --- the importer registry ---

TEST_F(ResourceImporterTest, ImportersByNameExtensionAndType) {
	Ref<RimImporter> first = add_importer("first", { "png", "jpg" });
	Ref<RimImporter> second = add_importer("second", { "png", "svg", "png" });
	Ref<RimImporter> never = add_importer("never", { "bmp" }, 0.0);
	Ref<RimImporter> other = add_importer("other", { "wav" });
	other->resource_type = "Resource";

	EXPECT_EQ(importer->get_importer_by_name("second"), second);
	EXPECT_TRUE(importer->get_importer_by_name("none").is_null());

	// Ties keep the first registered; a priority of 0 is never chosen.
	EXPECT_EQ(importer->get_importer_by_extension("PNG"), first);
	second->priority = 2.0;
	EXPECT_EQ(importer->get_importer_by_extension("png"), second);
	EXPECT_TRUE(importer->get_importer_by_extension("bmp").is_null());
	EXPECT_TRUE(importer->get_importer_by_extension("tga").is_null());

	List<Ref<ResourceImporter>> for_png;
	importer->get_importers_for_extension("Png", &for_png);
	std::vector<std::string> names;
	for (const List<Ref<ResourceImporter>>::Element *E = for_png.front(); E; E = E->next()) {
		names.push_back(u8(E->get()->get_importer_name()));
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "first", "second", "second" }));

	auto extensions = [&](const char *p_type) {
		List<String> exts;
		importer->get_recognized_extensions_for_type(p_type, &exts);
		std::vector<std::string> out;
		for (const List<String>::Element *E = exts.front(); E; E = E->next()) {
			out.push_back(u8(E->get()));
		}
		return out;
	};
	EXPECT_EQ(extensions(""), (std::vector<std::string>{ "png", "jpg", "svg", "bmp", "wav" }));
	EXPECT_EQ(extensions("RimItem"), (std::vector<std::string>{ "png", "jpg", "svg", "bmp" }));
	EXPECT_EQ(extensions("Resource"), (std::vector<std::string>{ "png", "jpg", "svg", "bmp", "wav" }));
	EXPECT_EQ(extensions("Node"), std::vector<std::string>{});

	importer->remove_importer(second);
	EXPECT_EQ(importer->get_importer_by_extension("svg"), Ref<ResourceImporter>());
	List<Ref<ResourceImporter>> all;
	importer->get_importers(&all);
	EXPECT_EQ(all.size(), 3);
}

TEST_F(ResourceImporterTest, ImportOrderFollowsTheDescriptionOrTheExtension) {
	Ref<RimImporter> scenes = add_importer("scenes", { "glb" });
	scenes->order = ResourceImporter::IMPORT_ORDER_SCENE;
	Ref<RimImporter> images = add_importer("images", { "png" });
	images->order = 7;

	write("model.png.import", "[remap]\nimporter=\"scenes\"\ntype=\"RimItem\"\npath=\"res://x\"\n");
	EXPECT_EQ(importer->get_import_order("res://model.png"), 100); // By the named importer.
	EXPECT_EQ(importer->get_import_order("res://free.PNG"), 7); // No description: by extension.
	EXPECT_EQ(importer->get_import_order("res://free.txt"), 0);
	write("bad.glb.import", "[remap]\nimporter=\"scenes\"\n[deps]\n");
	EXPECT_EQ(importer->get_import_order("res://bad.glb"), 0); // Unreadable description.
	EXPECT_EQ(ResourceLoader::get_import_order("res://model.png"), 100);
}

TEST_F(ResourceImporterTest, ImportSettingsHashAndValidity) {
	Ref<RimImporter> beta = add_importer("beta", { "b" });
	beta->settings_string = "B2";
	Ref<RimImporter> alpha = add_importer("alpha", { "a" });
	alpha->settings_string = "A1";
	EXPECT_EQ(u8(importer->get_import_settings_hash()), "c8201f6f1af1873c5f6cdea8ba5ea9a7"); // md5(":alpha:A1:beta:B2")

	importer->remove_importer(beta);
	importer->add_importer(beta);
	EXPECT_EQ(u8(importer->get_import_settings_hash()), "c8201f6f1af1873c5f6cdea8ba5ea9a7");

	write("v.a.import", "[remap]\nimporter=\"alpha\"\ntype=\"RimItem\"\npath=\"res://x\"\n");
	EXPECT_TRUE(importer->are_import_settings_valid("res://v.a"));
	alpha->settings_valid = false;
	EXPECT_FALSE(importer->are_import_settings_valid("res://v.a"));
	write("v.a.import", "[remap]\nimporter=\"gone\"\ntype=\"RimItem\"\npath=\"res://x\"\n");
	EXPECT_TRUE(importer->are_import_settings_valid("res://v.a")); // No importer of that name.
	write("v.a.import", "[remap]\nimporter=\"gone\"\nvalid=false\n");
	EXPECT_FALSE(importer->are_import_settings_valid("res://v.a"));
	EXPECT_FALSE(importer->are_import_settings_valid("res://missing.a"));
}

TEST_F(ResourceImporterTest, ImportBasePathAndBoundConstants) {
	// The data folder is the one the loaded project names.
	write("project.quarn", "");
	ASSERT_EQ(settings->setup(String::utf8((dir + "/project").c_str()), String()), OK);
	EXPECT_EQ(u8(importer->get_import_base_path("res://icon.png")), "res://.import/icon.png-487276ed1e3a0c39cad0279d744ee560");
	write("project.quarn", "[application]\nconfig/use_hidden_project_data_directory=false\n");
	memdelete(settings);
	settings = memnew(ProjectSettings);
	ASSERT_EQ(settings->setup(String::utf8((dir + "/project").c_str()), String()), OK);
	EXPECT_EQ(u8(importer->get_import_base_path("res://icon.png")), "res://import/icon.png-487276ed1e3a0c39cad0279d744ee560");

	bool ok = false;
	EXPECT_EQ(ClassDB::get_integer_constant("ResourceImporter", "IMPORT_ORDER_SCENE", &ok), 100);
	EXPECT_TRUE(ok);
	EXPECT_EQ(ClassDB::get_integer_constant("ResourceImporter", "IMPORT_ORDER_DEFAULT", &ok), 0);
	EXPECT_EQ(ResourceFormatImporter::get_singleton(), importer.ptr());
}

} // namespace
