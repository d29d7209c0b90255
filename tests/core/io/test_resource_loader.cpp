#include "core/io/resource_loader.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/resource_importer.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_os.h"
#include "tests/core/test_script_instance.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <functional>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The classes here are prefixed "Rld". The loader reads ".rldt" files: the
// whole text becomes the resource's text; a text "load:<path>" loads that
// path from inside the load (to make cycles); a missing file fails with
// ERR_FILE_NOT_FOUND. The staged loader reads ".rlds" files step by step.

namespace {

class RldItem : public Resource {
	QNCLASS(RldItem, Resource);

public:
	String text;
	// Records reloads; may run an action (to drop other resources).
	std::vector<std::string> *reload_log = nullptr;
	std::function<void()> on_reload;

	void reload_from_file() override {
		if (reload_log) {
			reload_log->push_back(std::string(text.utf8().get_data()));
		}
		if (on_reload) {
			on_reload();
		}
	}
};

class RldTextLoader : public ResourceFormatLoader {
	QNCLASS(RldTextLoader, ResourceFormatLoader);

public:
	String extension = "rldt";
	int loads = 0;
	std::vector<std::string> seen; // "path|original"
	Error inner_error = OK;
	Ref<Resource> inner_result;
	String renamed_path;
	Map<String, String> renamed;

	std::mutex record_mutex; // Threads share the loader.

	Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error) override {
		{
			std::lock_guard<std::mutex> lock(record_mutex);
			loads++;
			seen.push_back(u8(p_path) + "|" + u8(p_original_path));
		}
		FileAccessRef f = FileAccess::open(p_path, FileAccess::READ);
		if (!f) {
			if (r_error) {
				*r_error = ERR_FILE_NOT_FOUND;
			}
			return Ref<Resource>();
		}
		Ref<RldItem> item = memnew(RldItem);
		item->text = f->get_as_utf8_string();
		if (item->text.begins_with("load:")) {
			inner_result = ResourceLoader::load(item->text.substr(5, item->text.length() - 5), "", false, &inner_error);
		}
		if (r_error) {
			*r_error = OK;
		}
		return item;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back(extension); }
	bool handles_type(const String &p_type) const override { return p_type == "RldItem" || p_type == "Resource"; }
	String get_resource_type(const String &p_path) const override { return p_path.get_extension().nocasecmp_to(extension) == 0 ? "RldItem" : ""; }
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) override {
		p_dependencies->push_back(String(extension) + ":" + p_path + (p_add_types ? "::RldItem" : ""));
	}
	Error rename_dependencies(const String &p_path, const Map<String, String> &p_map) override {
		renamed_path = p_path;
		renamed = p_map;
		return ERR_BUSY;
	}
};

// Loads in as many stages as the file's text is long; a "!" fails its
// stage with ERR_FILE_CORRUPT.
class RldStagedLoad : public ResourceInteractiveLoader {
	QNCLASS(RldStagedLoad, ResourceInteractiveLoader);

public:
	String text;
	int stage = 0;
	String local_path;
	bool remapped = false;
	Ref<RldItem> item;

	void set_local_path(const String &p_local_path) override { local_path = p_local_path; }
	Ref<Resource> get_resource() override { return item; }
	Error poll() override {
		if (stage >= text.length()) {
			return ERR_FILE_EOF;
		}
		if (text[stage] == '!') {
			return ERR_FILE_CORRUPT;
		}
		stage++;
		if (stage == text.length()) {
			item = memnew(RldItem);
			item->text = text;
		}
		return OK;
	}
	int get_stage() const override { return stage; }
	int get_stage_count() const override { return text.length(); }
	void set_translation_remapped(bool p_remapped) override { remapped = p_remapped; }
};

class RldStagedLoader : public ResourceFormatLoader {
	QNCLASS(RldStagedLoader, ResourceFormatLoader);

public:
	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path, Error *r_error) override {
		FileAccessRef f = FileAccess::open(p_path, FileAccess::READ);
		if (!f) {
			return Ref<ResourceInteractiveLoader>();
		}
		Ref<RldStagedLoad> l = memnew(RldStagedLoad);
		l->text = f->get_as_utf8_string();
		return l;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("rlds"); }
};

// Overrides neither load form.
class RldHollowLoader : public ResourceFormatLoader {
	QNCLASS(RldHollowLoader, ResourceFormatLoader);

public:
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("rldh"); }
};

// A script whose instances answer with the given methods.
class RldScript : public Script {
	QNCLASS(RldScript, Script);

public:
	StringName base = "ResourceFormatLoader";
	std::map<std::string, TestScriptInstance::Method> methods;

	bool can_instance() const override { return true; }
	Ref<Script> get_base_script() const override { return Ref<Script>(); }
	bool inherits_script(const Ref<Script> &p_script) const override { return p_script.ptr() == this; }
	StringName get_instance_base_type() const override { return base; }
	ScriptInstance *instance_create(Object *p_this) override {
		TestScriptInstance *si = memnew(TestScriptInstance);
		si->script = RefPtr(Ref<Script>(this));
		si->methods = methods;
		return si;
	}
	bool instance_has(const Object *p_this) const override { return false; }
	bool has_source_code() const override { return false; }
	String get_source_code() const override { return String(); }
	void set_source_code(const String &p_code) override {}
	Error reload(bool p_keep_state) override { return OK; }
	bool has_method(const StringName &p_method) const override { return methods.count(std::string(String(p_method).utf8().get_data())) != 0; }
	MethodInfo get_method_info(const StringName &p_method) const override { return MethodInfo(p_method); }
	bool is_tool() const override { return false; }
	bool is_valid() const override { return true; }
	ScriptLanguage *get_language() const override { return nullptr; }
	bool has_script_signal(const StringName &p_signal) const override { return false; }
	void get_script_signal_list(List<MethodInfo> *r_signals) const override {}
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override { return false; }
	void get_script_method_list(List<MethodInfo> *p_list) const override {}
	void get_script_property_list(List<PropertyInfo> *p_list) const override {}
};

// A loader class that cannot be made by name.
class RldAbstractLoader : public ResourceFormatLoader {
	QNCLASS(RldAbstractLoader, ResourceFormatLoader);
};


std::vector<std::string> g_callback_paths;
void _record_load(Ref<Resource> p_resource, const String &p_path) {
	g_callback_paths.push_back(u8(p_path) + " -> " + u8(p_resource->get_path()));
}

class ResourceLoaderTest : public ::testing::Test {
protected:
	TestOS os;
	ProjectSettings *settings = nullptr;
	std::string dir;
	std::vector<Ref<ResourceFormatLoader>> registered;

	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
		ClassDB::register_class<Resource>();
		ClassDB::register_class<RldItem>();
		ClassDB::register_class<ResourceFormatLoader>();
		ClassDB::register_virtual_class<ResourceInteractiveLoader>();
		ClassDB::register_class<ResourceInteractiveLoaderDefault>();
		ClassDB::register_class<RldTextLoader>();
		ClassDB::register_class<RldStagedLoader>();
		ClassDB::register_class<RldHollowLoader>();
		ClassDB::register_virtual_class<Script>();
		ClassDB::register_class<RldScript>();
		ClassDB::register_virtual_class<RldAbstractLoader>();
	}

	void SetUp() override {
		// Localising a host path enters its folder through the file-system
		// directory class, which no other test may be trusted to have set.
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_resource_loader");
		ASSERT_FALSE(dir.empty());
		std::filesystem::create_directories(dir + "/project");
		std::filesystem::create_directories(dir + "/user");
		settings = memnew(ProjectSettings);
		settings->set_resource_path(String::utf8((dir + "/project").c_str()));
		os.user_data_dir = String::utf8((dir + "/user").c_str());
		g_callback_paths.clear();
	}

	void TearDown() override {
		while (ResourceLoader::get_loader_count() > 0) {
			ResourceLoader::remove_resource_format_loader(ResourceLoader::get_loader(0));
		}
		registered.clear();
		ResourceLoader::clear_path_remaps();
		ResourceLoader::clear_translation_remaps();
		ResourceLoader::set_load_callback(nullptr);
		ResourceLoader::set_timestamp_on_load(false);
		if (settings) { // Not made when SetUp stopped early.
			memdelete(settings);
			settings = nullptr;
		}
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	template <class T>
	Ref<T> add(bool p_front = false) {
		Ref<T> l = memnew(T);
		ResourceLoader::add_resource_format_loader(l, p_front);
		return l;
	}

	// A file of the project (under res://).
	void write(const std::string &p_name, const std::string &p_text) {
		std::filesystem::path p = std::filesystem::path(dir) / "project" / p_name;
		std::filesystem::create_directories(p.parent_path());
		std::ofstream(p, std::ios::binary) << p_text;
	}

	static std::string text_of(const Ref<Resource> &p_res) {
		Ref<RldItem> item = p_res;
		return item.is_valid() ? u8(item->text) : std::string("<null>");
	}
};

// --- the load entry ---

TEST_F(ResourceLoaderTest, LoadLocalisesCachesStampsAndReportsToTheHook) {
	Ref<RldTextLoader> l = add<RldTextLoader>();
	write("a.rldt", "hello");
	ResourceLoader::set_load_callback(_record_load);

	Error err = FAILED;
	Ref<Resource> first = ResourceLoader::load("a.rldt", "", false, &err);
	ASSERT_TRUE(first.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(text_of(first), "hello");
	EXPECT_EQ(u8(first->get_path()), "res://a.rldt");
	EXPECT_FALSE(first->is_edited());
	EXPECT_EQ(l->seen, std::vector<std::string>{ "res://a.rldt|res://a.rldt" });

	// Cached: the same object, through any spelling of the path, without
	// asking the loader again and without calling the hook.
	const String host_path = String::utf8((dir + "/project/a.rldt").c_str());
	for (const String &p : { String("res://a.rldt"), String("res://./x/../a.rldt"), host_path }) {
		err = FAILED;
		EXPECT_EQ(ResourceLoader::load(p, "", false, &err), first) << u8(p);
		EXPECT_EQ(err, OK);
	}
	EXPECT_EQ(l->loads, 1);

	// Without the cache the file is read again into a new object that gets
	// no path.
	Ref<Resource> fresh = ResourceLoader::load("res://a.rldt", "", true, &err);
	ASSERT_TRUE(fresh.is_valid());
	EXPECT_NE(fresh, first);
	EXPECT_TRUE(fresh->get_path().empty());
	EXPECT_EQ(l->loads, 2);

	// The hook sees the caller's own spelling.
	EXPECT_EQ(g_callback_paths, (std::vector<std::string>{ "a.rldt -> res://a.rldt", "res://a.rldt -> " }));
}

TEST_F(ResourceLoaderTest, FailuresReportTheirLinesAndErrors) {
	add<RldTextLoader>();
	write("present.unknown", "x");

	struct Case {
		const char *path;
		Error error;
		const char *condition;
		const char *message;
	};
	const Case cases[] = {
		{ "res://present.unknown", ERR_CANT_OPEN, "Method failed. Returning: RES()", "No loader found for resource: res://present.unknown." },
		{ "res://absent.unknown", ERR_CANT_OPEN, "Condition \"!file_check->file_exists(p_path)\" is true. Returned: RES()", "Resource file not found: res://absent.unknown." },
		// The loader recognized the extension and said why it failed.
		{ "res://absent.rldt", ERR_FILE_NOT_FOUND, "Condition \"found\" is true. Returned: RES()", "Failed loading resource: res://absent.rldt. Make sure resources have been imported by opening the project in the editor at least once." },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		Error err = OK;
		EXPECT_TRUE(ResourceLoader::load(c.path, "", false, &err).is_null()) << c.path;
		EXPECT_EQ(err, c.error) << c.path;
		ASSERT_EQ(errors.count(), 1u) << c.path;
		EXPECT_EQ(errors.last().error, c.condition);
		EXPECT_EQ(errors.last().message, c.message);
		// The failed load left no loading-map entry behind.
		errors.clear();
		ResourceLoader::load(c.path);
		EXPECT_EQ(errors.last().error, c.condition) << c.path;
	}
}

TEST_F(ResourceLoaderTest, PathsLeavingTheProjectOrUserFolderAreRefused) {
	Ref<RldTextLoader> l = add<RldTextLoader>();
	// A file just outside the project folder that a climbing path would reach.
	std::ofstream(dir + "/secret.rldt") << "secret";
	std::ofstream(dir + "/user/../secret2.rldt") << "secret";

	for (const char *path : { "res://../secret.rldt", "../secret.rldt", "res://a/../../secret.rldt", "user://../secret2.rldt", "user://x/../../../secret.rldt" }) {
		ErrorCapture errors;
		Error err = OK;
		EXPECT_TRUE(ResourceLoader::load(path, "", false, &err).is_null()) << path;
		EXPECT_EQ(err, ERR_FILE_BAD_PATH) << path;
		ASSERT_EQ(errors.count(), 1u) << path;
		EXPECT_EQ(errors.last().message, "Refusing path '" + std::string(path) + "': it leads outside the project and user folders.");
		EXPECT_TRUE(ResourceLoader::load_interactive(path).is_null());
		EXPECT_FALSE(ResourceLoader::exists(path));
	}
	EXPECT_EQ(l->loads, 0);

	// ".." that stays inside the root is fine.
	write("d/a.rldt", "inside");
	EXPECT_EQ(text_of(ResourceLoader::load("res://d/../d/a.rldt")), "inside");
}

TEST_F(ResourceLoaderTest, ALoadOfItselfOnTheSameThreadIsACycle) {
	Ref<RldTextLoader> l = add<RldTextLoader>();
	write("c.rldt", "load:res://c.rldt");

	ErrorCapture errors;
	Error err = FAILED;
	Ref<Resource> res = ResourceLoader::load("res://c.rldt", "", false, &err);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(text_of(res), "load:res://c.rldt");
	EXPECT_EQ(u8(res->get_path()), "res://c.rldt");
	EXPECT_TRUE(l->inner_result.is_null());
	EXPECT_EQ(l->inner_error, ERR_CANT_OPEN);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!success\" is true. Returned: RES()");
	EXPECT_EQ(errors.last().message, "Resource: 'res://c.rldt' is already being loaded. Cyclic reference?");
}

TEST_F(ResourceLoaderTest, InteractiveLoadsHoldTheLoadingMapUntilReleased) {
	add<RldTextLoader>();
	add<RldStagedLoader>();
	write("a.rldt", "A");
	write("s.rlds", "abc");

	Ref<Resource> a = ResourceLoader::load("res://a.rldt");
	ASSERT_TRUE(a.is_valid());

	Error err = OK;
	Ref<ResourceInteractiveLoader> cached = ResourceLoader::load_interactive("res://a.rldt", "", false, &err);
	ASSERT_TRUE(cached.is_valid());
	EXPECT_EQ(err, ERR_CANT_OPEN); // Left as it was for a cached path.
	EXPECT_EQ(cached->poll(), ERR_FILE_EOF);
	EXPECT_EQ(cached->get_stage(), 1);
	EXPECT_EQ(cached->get_stage_count(), 1);
	EXPECT_EQ(cached->get_resource(), a);

	{
		ErrorCapture errors;
		EXPECT_TRUE(ResourceLoader::load("res://a.rldt").is_null());
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "Resource: 'res://a.rldt' is already being loaded. Cyclic reference?");
	}

	// Another thread is not a cycle: it gets the cached object.
	Ref<Resource> other_thread;
	std::thread t([&]() { other_thread = ResourceLoader::load("res://a.rldt"); });
	t.join();
	EXPECT_EQ(other_thread, a);

	cached.unref();
	EXPECT_EQ(ResourceLoader::load("res://a.rldt"), a);

	// A staged format: every stage polled, then the resource.
	Ref<ResourceInteractiveLoader> staged = ResourceLoader::load_interactive("s.rlds");
	ASSERT_TRUE(staged.is_valid());
	Ref<RldStagedLoad> sl = staged;
	EXPECT_EQ(u8(sl->local_path), "res://s.rlds");
	EXPECT_EQ(staged->get_stage_count(), 3);
	EXPECT_EQ(staged->poll(), OK);
	EXPECT_EQ(staged->get_stage(), 1);
	EXPECT_EQ(staged->wait(), ERR_FILE_EOF);
	EXPECT_EQ(text_of(staged->get_resource()), "abc");
	// load_interactive does not stamp the path; that is the format's job.
	EXPECT_TRUE(staged->get_resource()->get_path().empty());
}

TEST_F(ResourceLoaderTest, ThreadsLoadConcurrentlyWithoutFalseCycles) {
	add<RldTextLoader>();
	const int threads = 4;
	for (int t = 0; t < threads; t++) {
		write("t" + std::to_string(t) + ".rldt", std::to_string(t));
	}

	ErrorCapture errors;
	std::vector<std::thread> workers;
	std::vector<int> failures(threads, 0);
	for (int t = 0; t < threads; t++) {
		workers.emplace_back([t, &failures]() {
			const String path = String("res://t") + itos(t) + ".rldt";
			for (int i = 0; i < 50; i++) {
				// Uncached loads of the same path on several threads, and
				// cached loads of this thread's own path.
				Ref<RldItem> shared = ResourceLoader::load("res://t0.rldt", "", true);
				Ref<RldItem> own = ResourceLoader::load(path);
				if (shared.is_null() || own.is_null() || own->text != itos(t)) {
					failures[t]++;
				}
			}
		});
	}
	for (std::thread &w : workers) {
		w.join();
	}
	EXPECT_EQ(failures, std::vector<int>(threads, 0));
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(ResourceLoaderTest, TheBaseLoadDrivesAnInteractiveLoader) {
	add<RldStagedLoader>();
	write("s.rlds", "xyz");
	write("f.rlds", "a!b");

	Error err = FAILED;
	Ref<Resource> res = ResourceLoader::load("res://s.rlds", "", false, &err);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(text_of(res), "xyz");
	EXPECT_EQ(u8(res->get_path()), "res://s.rlds");

	ErrorCapture errors;
	EXPECT_TRUE(ResourceLoader::load("res://f.rlds", "", false, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"err != OK\" is true. Returned: RES()");
	EXPECT_EQ(errors.records[0].message, "Failed to load resource 'res://f.rlds'.");
	EXPECT_EQ(errors.records[1].error, "Condition \"found\" is true. Returned: RES()");

	// Interactive failures name the loader outcome.
	errors.clear();
	EXPECT_TRUE(ResourceLoader::load_interactive("res://none.rlds").is_null());
	EXPECT_TRUE(ResourceLoader::load_interactive("res://none.zzz").is_null());
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"found\" is true. Returned: Ref<ResourceInteractiveLoader>()");
	EXPECT_EQ(errors.records[0].message, "Failed loading resource: res://none.rlds.");
	EXPECT_EQ(errors.records[1].error, "Method failed. Returning: Ref<ResourceInteractiveLoader>()");
	EXPECT_EQ(errors.records[1].message, "No loader found for resource: res://none.zzz.");
}

TEST_F(ResourceLoaderTest, ALoaderOverridingNeitherLoadFormFailsInsteadOfRecursing) {
	add<RldHollowLoader>();
	write("h.rldh", "x");

	ErrorCapture errors;
	EXPECT_TRUE(ResourceLoader::load("res://h.rldh").is_null());
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].message, "Format loader 'RldHollowLoader' overrides neither load nor load_interactive.");
	EXPECT_TRUE(ResourceLoader::load_interactive("res://h.rldh").is_null());
}

// --- the registry ---

TEST_F(ResourceLoaderTest, RegistryOrderLimitAndRemoval) {
	auto names = []() {
		std::vector<std::string> out;
		for (int i = 0; i < ResourceLoader::get_loader_count(); i++) {
			Ref<RldTextLoader> t = ResourceLoader::get_loader(i);
			out.push_back(t.is_valid() ? u8(t->extension) : u8(ResourceLoader::get_loader(i)->get_class()));
		}
		return out;
	};
	Ref<RldTextLoader> a = add<RldTextLoader>();
	a->extension = "a";
	Ref<RldTextLoader> b = add<RldTextLoader>();
	b->extension = "b";
	Ref<RldTextLoader> front = add<RldTextLoader>(true);
	front->extension = "front";
	EXPECT_EQ(names(), (std::vector<std::string>{ "front", "a", "b" }));
	ResourceLoader::remove_resource_format_loader(front);
	EXPECT_EQ(names(), (std::vector<std::string>{ "a", "b" }));

	ErrorCapture errors;
	ResourceLoader::add_resource_format_loader(Ref<ResourceFormatLoader>());
	ResourceLoader::remove_resource_format_loader(Ref<ResourceFormatLoader>());
	ResourceLoader::remove_resource_format_loader(front);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"p_format_loader.is_null()\" is true.", "Condition \"p_format_loader.is_null()\" is true.", "Condition \"i >= loader_count\" is true." }));
	EXPECT_EQ(names(), (std::vector<std::string>{ "a", "b" }));

	// Fill to 64: the 65th is refused and nothing moves.
	while (ResourceLoader::get_loader_count() < 64) {
		add<RldHollowLoader>();
	}
	errors.clear();
	Ref<RldTextLoader> extra = add<RldTextLoader>(true);
	EXPECT_EQ(errors.errors(), std::vector<std::string>{ "Condition \"loader_count >= MAX_LOADERS\" is true." });
	EXPECT_EQ(ResourceLoader::get_loader(0), a);
	ResourceLoader::remove_resource_format_loader(ResourceLoader::get_loader(63));
	ResourceLoader::add_resource_format_loader(extra);
	EXPECT_EQ(ResourceLoader::get_loader(63), extra);
	EXPECT_EQ(ResourceLoader::get_loader_count(), 64);
}

TEST_F(ResourceLoaderTest, QueriesAskTheRecognizingLoaders) {
	Ref<RldTextLoader> first = add<RldTextLoader>();
	Ref<RldTextLoader> second = add<RldTextLoader>();
	second->extension = "RLDT"; // Extensions match ignoring case.
	Ref<RldTextLoader> other = add<RldTextLoader>();
	other->extension = "zzz";
	write("a.rldt", "x");
	write("remapped.rldt.remap", "[remap]\npath=\"res://a.rldt\"\n");

	List<String> deps;
	ResourceLoader::get_dependencies("res://remapped.rldt", &deps, true);
	std::vector<std::string> got;
	for (const List<String>::Element *E = deps.front(); E; E = E->next()) {
		got.push_back(u8(E->get()));
	}
	// Every recognizing loader, given the remapped path.
	EXPECT_EQ(got, (std::vector<std::string>{ "rldt:res://a.rldt::RldItem", "RLDT:res://a.rldt::RldItem" }));

	Map<String, String> renames;
	renames["res://old.rldt"] = "res://new.rldt";
	EXPECT_EQ(ResourceLoader::rename_dependencies("res://remapped.rldt", renames), ERR_BUSY);
	EXPECT_EQ(u8(first->renamed_path), "res://a.rldt");
	EXPECT_EQ(first->renamed.size(), 1);
	EXPECT_TRUE(second->renamed_path.empty()); // Only the first.
	EXPECT_EQ(ResourceLoader::rename_dependencies("res://x.unknown", renames), OK);

	EXPECT_EQ(u8(ResourceLoader::get_resource_type("a.rldt")), "RldItem");
	EXPECT_EQ(u8(ResourceLoader::get_resource_type("a.unknown")), "");

	EXPECT_TRUE(ResourceLoader::exists("a.rldt"));
	EXPECT_TRUE(ResourceLoader::exists("remapped.rldt"));
	EXPECT_FALSE(ResourceLoader::exists("b.rldt"));
	EXPECT_FALSE(ResourceLoader::exists("a.rldt", "Texture")); // No loader handles the type.
	EXPECT_TRUE(ResourceLoader::exists("a.rldt", "RldItem"));

	List<String> exts;
	ResourceLoader::get_recognized_extensions_for_type("RldItem", &exts);
	EXPECT_EQ(exts.size(), 3);
	exts.clear();
	ResourceLoader::get_recognized_extensions_for_type("Texture", &exts);
	EXPECT_EQ(exts.size(), 0);

	// Base answers of the import queries when no import loader is there.
	EXPECT_TRUE(ResourceLoader::is_import_valid("a.rldt"));
	EXPECT_FALSE(ResourceLoader::is_import_valid("a.unknown"));
	EXPECT_FALSE(ResourceLoader::is_imported("a.rldt"));
	EXPECT_EQ(ResourceLoader::get_import_order("a.rldt"), 0);
	EXPECT_EQ(u8(ResourceLoader::get_import_group_file("a.rldt")), "");
}

TEST_F(ResourceLoaderTest, FinalizeReportsLoadsStillOpen) {
	add<RldTextLoader>();
	write("a.rldt", "A");
	Ref<Resource> a = ResourceLoader::load("a.rldt");
	Ref<ResourceInteractiveLoader> open = ResourceLoader::load_interactive("a.rldt");
	ASSERT_TRUE(open.is_valid());

	ErrorCapture errors;
	ResourceLoader::finalize();
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Exited while resource is being loaded: res://a.rldt");
	errors.clear();
	ResourceLoader::finalize();
	EXPECT_EQ(errors.count(), 0u);
	open.unref(); // Its entry is already gone; nothing to report.
	EXPECT_EQ(ResourceLoader::load("a.rldt"), a);
}

// --- remaps ---

TEST_F(ResourceLoaderTest, RemapFiles) {
	add<RldTextLoader>();
	write("r.rldt", "original");
	write("target.rldt", "target");
	std::ofstream(dir + "/outside.rldt") << "outside";

	struct Case {
		const char *remap;
		const char *loaded;
		const char *error_message; // Empty: no error line.
	};
	const std::string host_target = dir + "/outside.rldt";
	const std::string host_remap = "[remap]\npath=\"" + host_target + "\"\n";
	const std::string host_error = "Refusing remap file 'res://r.rldt.remap': its path '" + host_target + "' leads outside the project and user folders.";
	const Case cases[] = {
		{ "[remap]\n\npath=\"res://target.rldt\"\nother=1\n", "target", "" },
		{ "; comment\n[remap]\npath=\"res://target.rldt\"\n", "target", "" },
		{ "[remap]\nother=1\npath=\"res://target.rldt\"\n", "original", "" },
		{ "[other]\npath=\"res://target.rldt\"\n", "original", "" },
		{ "path=\"res://target.rldt\"\n", "target", "" },
		{ "[remap]\npath=\"res://target.rldt\n", "original", "*" },
		{ "[remap]\n\npath=\"res://../outside.rldt\"\n", "original", "Refusing remap file 'res://r.rldt.remap': its path 'res://../outside.rldt' leads outside the project and user folders." },
		{ host_remap.c_str(), "original", host_error.c_str() },
	};
	for (const Case &c : cases) {
		write("r.rldt.remap", c.remap);
		ErrorCapture errors;
		EXPECT_EQ(text_of(ResourceLoader::load("res://r.rldt", "", true)), c.loaded) << c.remap;
		EXPECT_EQ(u8(ResourceLoader::path_remap("res://r.rldt")), std::string(c.loaded) == "target" ? "res://target.rldt" : "res://r.rldt");
		if (c.error_message[0] == 0) {
			EXPECT_EQ(errors.count(), 0u) << c.remap;
		} else if (c.error_message[0] == '*') {
			ASSERT_GE(errors.count(), 1u);
			EXPECT_EQ(errors.records[0].error.rfind("Parse error: res://r.rldt.remap:2 error: ", 0), 0u) << errors.records[0].error;
			EXPECT_EQ(errors.records[0].error.back(), '.');
		} else {
			ASSERT_GE(errors.count(), 1u) << c.remap;
			EXPECT_EQ(errors.records[0].error, c.error_message);
		}
	}
}

TEST_F(ResourceLoaderTest, PathRemapsFromSettings) {
	add<RldTextLoader>();
	write("a.rldt", "a");
	write("b.rldt", "b");
	write("c.rldt", "c");
	write("b.rldt.remap", "[remap]\npath=\"res://c.rldt\"\n");

	{
		ErrorCapture errors;
		PoolStringArray odd;
		odd.push_back("res://a.rldt");
		odd.push_back("res://b.rldt");
		odd.push_back("res://x.rldt");
		ResourceLoader::set_path_remaps(odd);
		EXPECT_EQ(errors.errors(), std::vector<std::string>{ "Condition \"rc & 1\" is true." });
		EXPECT_EQ(u8(ResourceLoader::path_remap("res://a.rldt")), "res://a.rldt");
	}

	PoolStringArray pairs;
	for (const char *p : { "res://a.rldt", "res://c.rldt", "res://a.rldt", "res://b.rldt", "res://x.rldt", "/etc/passwd" }) {
		pairs.push_back(p);
	}
	ResourceLoader::set_path_remaps(pairs);
	// The later pair wins; its target's own remap file is not followed.
	EXPECT_EQ(text_of(ResourceLoader::load("res://a.rldt")), "b");

	ErrorCapture errors;
	EXPECT_EQ(u8(ResourceLoader::path_remap("res://x.rldt")), "res://x.rldt");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Refusing path remap of 'res://x.rldt' to '/etc/passwd': it leads outside the project and user folders.");

	ResourceLoader::clear_path_remaps();
	EXPECT_EQ(u8(ResourceLoader::path_remap("res://a.rldt")), "res://a.rldt");
}

TEST_F(ResourceLoaderTest, TranslationRemapsFollowTheLocale) {
	add<RldTextLoader>();
	write("hello.rldt", "default");
	write("hello.pt.rldt", "pt");
	write("hello.pt_BR.rldt", "pt_BR");
	write("other.rldt", "other");

	Dictionary remaps;
	Array list;
	list.push_back("res://hello.pt.rldt:pt");
	list.push_back("res://hello.pt_BR.rldt:  pt_BR ");
	list.push_back("no colon here");
	remaps["res://hello.rldt"] = list;
	ResourceLoader::set_translation_remaps(remaps);

	const std::pair<const char *, const char *> cases[] = {
		{ "pt_BR", "pt_BR" },
		{ "pt_PT", "pt" },
		{ "pt", "pt" },
		{ "de", "default" },
	};
	for (const auto &c : cases) {
		os.locale = c.first;
		ErrorCapture errors;
		Ref<Resource> res = ResourceLoader::load("res://hello.rldt", "", true);
		EXPECT_EQ(text_of(res), c.second) << c.first;
		ASSERT_TRUE(res.is_valid());
		EXPECT_TRUE(res->is_translation_remapped()) << c.first;
		EXPECT_EQ(errors.count(), 0u);
		res->set_as_translation_remapped(false);
	}

	// Cached loads stay flagged; an unlisted path is not.
	os.locale = "pt_BR";
	Ref<Resource> cached = ResourceLoader::load("res://hello.rldt");
	EXPECT_TRUE(cached->is_translation_remapped());
	EXPECT_EQ(u8(cached->get_path()), "res://hello.rldt");
	EXPECT_FALSE(ResourceLoader::load("res://other.rldt")->is_translation_remapped());

	// Clearing the remaps unflags what was loaded through them.
	ResourceLoader::clear_translation_remaps();
	EXPECT_FALSE(cached->is_translation_remapped());
	EXPECT_EQ(u8(ResourceLoader::path_remap("res://hello.rldt")), "res://hello.rldt");
}

TEST_F(ResourceLoaderTest, TheTranslationServerLocaleIsFollowedWhileItExists) {
	add<RldTextLoader>();
	write("hello.rldt", "default");
	write("hello.de.rldt", "de");
	Dictionary remaps;
	Array list;
	list.push_back("res://hello.de.rldt:de");
	remaps["res://hello.rldt"] = list;
	ResourceLoader::set_translation_remaps(remaps);
	os.locale = "fr";

	TranslationServer *server = memnew(TranslationServer);
	server->set_locale("de");
	EXPECT_EQ(text_of(ResourceLoader::load("res://hello.rldt", "", true)), "de");
	memdelete(server);
	// Without a server the OS locale stands in.
	EXPECT_EQ(text_of(ResourceLoader::load("res://hello.rldt", "", true)), "default");
}

TEST_F(ResourceLoaderTest, AnInvalidLocaleSkipsEveryRemap) {
	add<RldTextLoader>();
	write("hello.rldt", "default");
	write("hello.pt.rldt", "pt");
	write("hello.rldt.remap", "[remap]\npath=\"res://hello.pt.rldt\"\n");
	Dictionary remaps;
	Array list;
	list.push_back("res://hello.pt.rldt:p");
	remaps["res://hello.rldt"] = list;
	ResourceLoader::set_translation_remaps(remaps);

	for (const char *locale : { "", "p" }) {
		os.locale = locale;
		ErrorCapture errors;
		Ref<Resource> res = ResourceLoader::load("res://hello.rldt", "", true);
		EXPECT_EQ(text_of(res), "default");
		EXPECT_FALSE(res->is_translation_remapped());
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"locale.length() < 2\" is true. Returned: p_path");
		EXPECT_EQ(errors.last().message, "Could not remap path 'res://hello.rldt' for translation as configured locale '" + std::string(locale) + "' is invalid.");
	}
}

TEST_F(ResourceLoaderTest, TranslationRemapsToHostPathsAreRefused) {
	add<RldTextLoader>();
	write("hello.rldt", "default");
	Dictionary remaps;
	Array list;
	list.push_back("/tmp/elsewhere.rldt:en");
	remaps["res://hello.rldt"] = list;
	ResourceLoader::set_translation_remaps(remaps);
	os.locale = "en";

	ErrorCapture errors;
	EXPECT_EQ(text_of(ResourceLoader::load("res://hello.rldt")), "default");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Refusing translation remap of 'res://hello.rldt' to '/tmp/elsewhere.rldt': it leads outside the project and user folders.");
}

TEST_F(ResourceLoaderTest, ALocaleChangeReloadsTheRemappedResources) {
	add<RldTextLoader>();
	for (const char *name : { "one", "two", "three" }) {
		write(std::string(name) + ".rldt", name);
	}
	Dictionary remaps;
	remaps["res://one.rldt"] = Array();
	remaps["res://two.rldt"] = Array();
	ResourceLoader::set_translation_remaps(remaps);

	std::vector<std::string> reloads;
	Ref<RldItem> one = ResourceLoader::load("res://one.rldt");
	Ref<RldItem> two = ResourceLoader::load("res://two.rldt");
	Ref<RldItem> three = ResourceLoader::load("res://three.rldt");
	for (RldItem *r : { one.ptr(), two.ptr(), three.ptr() }) {
		r->reload_log = &reloads;
	}
	// Most recently flagged first; the unlisted path is not reloaded.
	ResourceLoader::reload_translation_remaps();
	EXPECT_EQ(reloads, (std::vector<std::string>{ "two", "one" }));

	// A resource released while the walk runs (as by another thread) is
	// not used after it was freed: the walk holds its own reference.
	reloads.clear();
	two->on_reload = [&]() { one.unref(); };
	ResourceLoader::reload_translation_remaps();
	EXPECT_EQ(reloads, (std::vector<std::string>{ "two", "one" }));

	// After clearing, nothing is reloaded any more.
	reloads.clear();
	two->on_reload = nullptr;
	ResourceLoader::clear_translation_remaps();
	ResourceLoader::reload_translation_remaps();
	EXPECT_TRUE(reloads.empty());
	EXPECT_FALSE(two->is_translation_remapped());
}

// --- loaders supplied by scripts ---

class ResourceLoaderScriptTest : public ResourceLoaderTest {
protected:
	Ref<Resource> script;
	std::vector<std::string> log;

	// A plain loader object with a script instance defining the methods.
	Ref<ResourceFormatLoader> scripted(std::map<std::string, TestScriptInstance::Method> p_methods) {
		Ref<ResourceFormatLoader> l = memnew(ResourceFormatLoader);
		TestScriptInstance *si = memnew(TestScriptInstance);
		si->log = &log;
		si->script = RefPtr(script);
		si->methods = p_methods;
		l->set_script_instance(si);
		return l;
	}

	static TestScriptInstance::Method returns(const Variant &p_value) {
		return [p_value](const Variant **, int, Variant::CallError &) { return p_value; };
	}

	void SetUp() override {
		ResourceLoaderTest::SetUp();
		script = Ref<Resource>(memnew(Resource));
		script->set_path("res://loader.script");
	}

	void TearDown() override {
		ResourceLoaderTest::TearDown();
		script.unref();
	}
};

TEST_F(ResourceLoaderScriptTest, ScriptMethodsAnswerTheBaseOperations) {
	PoolStringArray exts;
	exts.push_back("rlsc");
	Ref<RldItem> made = memnew(RldItem);
	std::vector<std::string> load_args;
	Dictionary renames_seen;
	Ref<ResourceFormatLoader> l = scripted({
	    { "get_recognized_extensions", returns(exts) },
	    { "load", [&](const Variant **a, int n, Variant::CallError &) { load_args = { u8(*a[0]), u8(*a[1]) }; return Variant(RefPtr(made)); } },
	    { "get_resource_type", returns("RldItem") },
	    { "get_dependencies", [&](const Variant **a, int n, Variant::CallError &) {
		     PoolStringArray d;
		     d.push_back(String(*a[0]) + (bool(*a[1]) ? "+types" : ""));
		     return Variant(d);
	     } },
	    { "rename_dependencies", [&](const Variant **a, int n, Variant::CallError &) { renames_seen = *a[1]; return Variant(ERR_LOCKED); } },
	});
	ResourceLoader::add_resource_format_loader(l);
	write("x.rlsc", "");

	Error err = FAILED;
	Ref<Resource> res = ResourceLoader::load("x.rlsc", "", false, &err);
	EXPECT_EQ(res, made);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(u8(res->get_path()), "res://x.rlsc");
	EXPECT_EQ(load_args, (std::vector<std::string>{ "res://x.rlsc", "res://x.rlsc" }));

	// No "handles_type": only an empty type hint recognizes the extension.
	EXPECT_TRUE(l->recognize_path("res://x.rlsc"));
	EXPECT_FALSE(l->recognize_path("res://x.rlsc", "RldItem"));
	EXPECT_FALSE(l->handles_type("RldItem"));

	EXPECT_EQ(u8(ResourceLoader::get_resource_type("res://x.rlsc")), "RldItem");
	List<String> deps;
	ResourceLoader::get_dependencies("res://x.rlsc", &deps, true);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(u8(deps.front()->get()), "res://x.rlsc+types");

	Map<String, String> renames;
	renames["res://old.png"] = "res://new.png";
	renames["res://a.png"] = "res://b.png";
	EXPECT_EQ(ResourceLoader::rename_dependencies("res://x.rlsc", renames), ERR_LOCKED);
	ASSERT_EQ(renames_seen.size(), 2);
	EXPECT_EQ(u8(renames_seen["res://old.png"]), "res://new.png");
	EXPECT_EQ(u8(renames_seen.get_key_at_index(0)), "res://a.png"); // Map order.

	// Asked afresh on every call: a method added later is used at once.
	TestScriptInstance *si = static_cast<TestScriptInstance *>(l->get_script_instance());
	si->methods["handles_type"] = [](const Variant **a, int, Variant::CallError &) { return Variant(String(*a[0]) == "RldItem"); };
	EXPECT_TRUE(l->recognize_path("res://x.rlsc", "RldItem"));
}

TEST_F(ResourceLoaderScriptTest, AnIntegerAnswerToLoadIsAnError) {
	PoolStringArray exts;
	exts.push_back("rlsc");
	Ref<ResourceFormatLoader> l = scripted({ { "get_recognized_extensions", returns(exts) }, { "load", returns(7) } });
	ResourceLoader::add_resource_format_loader(l);
	write("x.rlsc", "");

	ErrorCapture errors;
	Error err = OK;
	EXPECT_TRUE(ResourceLoader::load("res://x.rlsc", "", false, &err).is_null());
	EXPECT_EQ(err, (Error)7);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Failed loading resource: res://x.rlsc. Make sure resources have been imported by opening the project in the editor at least once.");

	// A nil answer is a null resource with OK; a nil extension list adds none.
	Ref<ResourceFormatLoader> nil = scripted({ { "load", returns(Variant()) }, { "get_recognized_extensions", returns(Variant()) } });
	err = FAILED;
	EXPECT_TRUE(nil->load("res://x.rlsc", "res://x.rlsc", &err).is_null());
	EXPECT_EQ(err, OK);
	List<String> none;
	nil->get_recognized_extensions(&none);
	EXPECT_EQ(none.size(), 0);
}

TEST_F(ResourceLoaderScriptTest, CustomLoadersAreFoundByScriptPathAndRemovedTogether) {
	Ref<RldTextLoader> engine_a = add<RldTextLoader>();
	Ref<ResourceFormatLoader> custom = scripted({});
	ResourceLoader::add_resource_format_loader(custom);
	Ref<RldTextLoader> engine_b = add<RldTextLoader>();
	engine_b->extension = "b";
	Ref<ResourceFormatLoader> custom2 = scripted({});
	ResourceLoader::add_resource_format_loader(custom2);

	// Registered under this script path already: refused without a message.
	{
		ErrorCapture errors;
		EXPECT_FALSE(ResourceLoader::add_custom_resource_format_loader("res://loader.script"));
		EXPECT_EQ(errors.count(), 0u);
	}
	// A path that does not hold a script.
	{
		write("plain.rldt", "x");
		ErrorCapture errors;
		EXPECT_FALSE(ResourceLoader::add_custom_resource_format_loader("res://plain.rldt"));
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"!res->is_class(\"Script\")\" is true. Returned: false");
	}
	// A path that loads nothing.
	{
		ErrorCapture errors;
		EXPECT_FALSE(ResourceLoader::add_custom_resource_format_loader("res://none.rldt"));
		EXPECT_EQ(errors.last().error, "Condition \"res.is_null()\" is true. Returned: false");
	}

	ResourceLoader::remove_custom_resource_format_loader("res://elsewhere.script");
	EXPECT_EQ(ResourceLoader::get_loader_count(), 4);
	ResourceLoader::remove_custom_resource_format_loader("res://loader.script");
	EXPECT_EQ(ResourceLoader::get_loader_count(), 3);
	EXPECT_EQ(ResourceLoader::get_loader(1), engine_b);

	ResourceLoader::add_resource_format_loader(custom);
	ResourceLoader::remove_custom_loaders();
	ASSERT_EQ(ResourceLoader::get_loader_count(), 2);
	EXPECT_EQ(ResourceLoader::get_loader(0), engine_a);
	EXPECT_EQ(ResourceLoader::get_loader(1), engine_b);
}

TEST_F(ResourceLoaderScriptTest, GlobalScriptClassesBecomeRegisteredLoaders) {
	Ref<RldTextLoader> engine = add<RldTextLoader>();
	PoolStringArray exts;
	exts.push_back("rlsc");
	Ref<RldItem> made = memnew(RldItem);
	made->text = "scripted";

	auto make_script = [&](const char *p_path, const char *p_base) {
		Ref<RldScript> s = memnew(RldScript);
		s->base = p_base;
		s->methods["get_recognized_extensions"] = returns(exts);
		s->methods["load"] = returns(RefPtr(made));
		s->set_path(p_path); // Cached: loading the path gives this script.
		return s;
	};
	Ref<RldScript> good = make_script("res://good.script", "ResourceFormatLoader");
	Ref<RldScript> wrong = make_script("res://wrong.script", "Resource");
	Ref<RldScript> abstract = make_script("res://abstract.script", "RldAbstractLoader");
	write("plain.rldt", "plain");

	ScriptServer::add_global_class("RldBase", "ResourceFormatLoader", "Rld", "res://good.script");
	// A subclass of a global class counts by its native base.
	ScriptServer::add_global_class("RldDerived", "RldBase", "Rld", "res://good.script");
	ScriptServer::add_global_class("RldNotALoader", "Resource", "Rld", "res://plain.rldt");
	ScriptServer::add_global_class("RldPlain", "ResourceFormatLoader", "Rld", "res://plain.rldt");

	ErrorCapture errors;
	ResourceLoader::add_custom_loaders();
	ASSERT_EQ(ResourceLoader::get_loader_count(), 2);
	EXPECT_EQ(ResourceLoader::get_loader(0), engine);
	Ref<ResourceFormatLoader> custom = ResourceLoader::get_loader(1);
	EXPECT_EQ(Ref<Script>(custom->get_script()), good);
	// RldPlain's path is not a script; RldDerived repeats a registered path.
	EXPECT_EQ(errors.errors(), std::vector<std::string>{ "Condition \"!res->is_class(\"Script\")\" is true. Returned: false" });

	write("x.rlsc", "");
	Error err = FAILED;
	EXPECT_EQ(ResourceLoader::load("res://x.rlsc", "", false, &err), made);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(u8(made->get_path()), "res://x.rlsc");

	errors.clear();
	EXPECT_FALSE(ResourceLoader::add_custom_resource_format_loader("res://wrong.script"));
	EXPECT_FALSE(ResourceLoader::add_custom_resource_format_loader("res://abstract.script"));
	// The class registry reports the failed creation first.
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.records[0].error, "Condition \"!valid_type\" is true. Returned: false");
	EXPECT_EQ(errors.records[0].message, "Script does not inherit a CustomResourceLoader: res://wrong.script.");
	EXPECT_EQ(errors.records[2].error, "Condition \"obj == nullptr\" is true. Returned: false");
	EXPECT_EQ(errors.records[2].message, "Cannot instance script as custom resource loader, expected 'ResourceFormatLoader' inheritance, got: RldAbstractLoader.");

	// Replaced as the editor does after a script-class update.
	ScriptServer::remove_global_class("RldBase");
	ScriptServer::remove_global_class("RldDerived");
	errors.clear();
	ResourceLoader::remove_custom_loaders();
	ResourceLoader::add_custom_loaders();
	EXPECT_EQ(ResourceLoader::get_loader_count(), 1);
	EXPECT_EQ(ResourceLoader::get_loader(0), engine);

	ScriptServer::global_classes_clear();
}

} // namespace
