#include "core/io/resource_saver.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "core/resource.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_os.h"
#include "tests/core/test_script_instance.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Saving through the registry of format savers: choice by recognition and
// extension, order and fall-back, the flags, the path during and after a
// save, the edited flag, the modified time, the save hook, script savers and
// the registry's limits. Test classes here are prefixed "Svt".

namespace {

String U(const std::string &p_str) {
	return String::utf8(p_str.c_str());
}

class SvtItem : public Resource {
	QNCLASS(SvtItem, Resource);

public:
	int value = 0;
};

class SvtOther : public Resource {
	QNCLASS(SvtOther, Resource);
};

// A script whose instances answer the methods it is given.
class SvtScript : public Script {
	QNCLASS(SvtScript, Script);

public:
	StringName base;
	std::map<std::string, TestScriptInstance::Method> methods;

	virtual bool can_instance() const override { return true; }
	virtual Ref<Script> get_base_script() const override { return Ref<Script>(); }
	virtual bool inherits_script(const Ref<Script> &p_script) const override { return false; }
	virtual StringName get_instance_base_type() const override { return base; }
	virtual ScriptInstance *instance_create(Object *p_this) override {
		TestScriptInstance *si = memnew(TestScriptInstance);
		si->script = RefPtr(Ref<Script>(this));
		si->methods = methods;
		return si;
	}
	virtual bool instance_has(const Object *p_this) const override { return false; }
	virtual bool has_source_code() const override { return false; }
	virtual String get_source_code() const override { return String(); }
	virtual void set_source_code(const String &p_code) override {}
	virtual Error reload(bool p_keep_state) override { return OK; }
	virtual bool has_method(const StringName &p_method) const override { return methods.count(u8(p_method)) != 0; }
	virtual MethodInfo get_method_info(const StringName &p_method) const override { return MethodInfo(); }
	virtual bool is_tool() const override { return false; }
	virtual bool is_valid() const override { return true; }
	virtual ScriptLanguage *get_language() const override { return nullptr; }
	virtual bool has_script_signal(const StringName &p_signal) const override { return false; }
	virtual void get_script_signal_list(List<MethodInfo> *r_signals) const override {}
	virtual bool get_property_default_value(const StringName &p_property, Variant &r_value) const override { return false; }
	virtual void get_script_method_list(List<MethodInfo> *p_list) const override {}
	virtual void get_script_property_list(List<PropertyInfo> *p_list) const override {}
};

// Writes "<name>:<value>" for SvtItem resources to the path it is given.
class SvtSaver : public ResourceFormatSaver {
	QNCLASS(SvtSaver, ResourceFormatSaver);

public:
	std::string name;
	std::vector<std::string> extensions;
	Error result = OK;        // Returned without writing when not OK.
	time_t forced_mtime = 0;  // Set on the written file when not 0.
	std::vector<std::string> *log = nullptr;
	std::string res_root; // The host folder of "res://".

	// What the last save saw.
	std::string seen_path;
	std::string seen_resource_path;
	uint32_t seen_flags = 0;

	virtual Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) override {
		if (log) {
			log->push_back(name + " save");
		}
		seen_path = u8(p_path);
		seen_resource_path = u8(p_resource->get_path());
		seen_flags = p_flags;
		if (result != OK) {
			return result;
		}
		Error err;
		FileAccessRef f = FileAccess::open(p_path, FileAccess::WRITE, &err);
		if (!f) {
			return err;
		}
		Ref<SvtItem> item = p_resource;
		f->store_string(U(name + ":" + std::to_string(item->value)));
		f->close();
		if (forced_mtime) {
			struct utimbuf times = { forced_mtime, forced_mtime };
			std::string host_path = u8(p_path);
			if (host_path.rfind("res://", 0) == 0) {
				host_path = res_root + "/" + host_path.substr(6);
			}
			utime(host_path.c_str(), &times);
		}
		return OK;
	}

	virtual bool recognize(const Ref<Resource> &p_resource) const override {
		if (log) {
			log->push_back(name + " recognize");
		}
		return Object::cast_to<SvtItem>(p_resource.ptr()) != nullptr;
	}

	virtual void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override {
		if (log) {
			log->push_back(name + " extensions");
		}
		for (const std::string &e : extensions) {
			p_extensions->push_back(U(e));
		}
	}
};

std::vector<std::pair<Ref<Resource>, std::string>> saved_hook_calls;

void record_save(Ref<Resource> p_resource, const String &p_path) {
	saved_hook_calls.push_back({ p_resource, u8(p_path) });
}

class ResourceSaverTest : public ::testing::Test {
protected:
	TestOS os;
	ProjectSettings ps;
	std::string dir;
	// Before the savers, which write to it until they are freed.
	std::vector<std::string> log;
	std::vector<Ref<ResourceFormatSaver>> added;

	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
		ClassDB::register_class<ResourceFormatSaver>();
		SvtItem::initialize_class();
		SvtOther::initialize_class();
		SvtSaver::initialize_class();
		SvtScript::initialize_class();
	}

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_saver");
		ASSERT_FALSE(dir.empty());
		ASSERT_EQ(mkdir((dir + "/res").c_str(), 0755), 0);
		ps.set_resource_path(U(dir + "/res"));
		os.user_data_dir = U(dir + "/user");
		saved_hook_calls.clear();
	}

	void TearDown() override {
		for (const Ref<ResourceFormatSaver> &s : added) {
			ResourceSaver::remove_resource_format_saver(s);
		}
		ResourceSaver::set_save_callback(nullptr);
		ResourceSaver::set_timestamp_on_save(false);
		saved_hook_calls.clear();
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	Ref<SvtSaver> add(const std::string &p_name, std::vector<std::string> p_extensions, bool p_at_front = false) {
		Ref<SvtSaver> s;
		s.instance();
		s->name = p_name;
		s->extensions = p_extensions;
		s->log = &log;
		s->res_root = dir + "/res";
		ResourceSaver::add_resource_format_saver(s, p_at_front);
		added.push_back(s);
		return s;
	}

	std::string host(const std::string &p_rel) { return dir + "/res/" + p_rel; }

	std::string read(const std::string &p_host_path) {
		std::ifstream in(p_host_path, std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}

	bool exists(const std::string &p_host_path) { return std::filesystem::exists(p_host_path); }
};

Ref<SvtItem> item(int p_value) {
	Ref<SvtItem> r;
	r.instance();
	r->value = p_value;
	return r;
}

// --- choosing the saver ---

TEST_F(ResourceSaverTest, ChoosesByRecognitionAndExtension) {
	add("text", { "svt", "txt" });
	add("bin", { "svb" });

	struct Case {
		const char *file;
		Error result;
		const char *content; // Empty: no file written.
	};
	const Case cases[] = {
		{ "a.svt", OK, "text:5" },
		{ "b.SVT", OK, "text:5" }, // the extension's case is ignored
		{ "c.txt", OK, "text:5" },
		{ "d.svb", OK, "bin:5" },
		{ "e.unknown", ERR_FILE_UNRECOGNIZED, "" },
		{ "noext", ERR_FILE_UNRECOGNIZED, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		ErrorCapture errors;
		PrintCapture prints;
		EXPECT_EQ(ResourceSaver::save(U("res://" + std::string(c.file)), item(5)), c.result);
		EXPECT_EQ(read(host(c.file)), c.content);
		EXPECT_EQ(errors.count(), 0u);
		EXPECT_TRUE(prints.lines.empty());
	}

	// A resource that no saver recognizes is refused even for a listed
	// extension.
	Ref<SvtOther> other;
	other.instance();
	EXPECT_EQ(ResourceSaver::save("res://other.svt", other), ERR_FILE_UNRECOGNIZED);
	EXPECT_FALSE(exists(host("other.svt")));
}

TEST_F(ResourceSaverTest, FirstSaverWinsAndFailuresFallThrough) {
	Ref<SvtSaver> first = add("first", { "svt" });
	Ref<SvtSaver> second = add("second", { "svt" });

	EXPECT_EQ(ResourceSaver::save("res://a.svt", item(1)), OK);
	EXPECT_EQ(read(host("a.svt")), "first:1");
	EXPECT_EQ(log, (std::vector<std::string>{ "first recognize", "first extensions", "first save" }));

	// The first fails: the second is tried and its result stands.
	log.clear();
	first->result = ERR_FILE_CANT_WRITE;
	EXPECT_EQ(ResourceSaver::save("res://b.svt", item(2)), OK);
	EXPECT_EQ(read(host("b.svt")), "second:2");
	EXPECT_EQ(log, (std::vector<std::string>{ "first recognize", "first extensions", "first save", "second recognize", "second extensions", "second save" }));

	// Both fail: the last error is returned.
	second->result = ERR_FILE_NO_PERMISSION;
	EXPECT_EQ(ResourceSaver::save("res://c.svt", item(3)), ERR_FILE_NO_PERMISSION);
	EXPECT_FALSE(exists(host("c.svt")));

	// A saver put at the front is asked first.
	first->result = OK;
	second->result = OK;
	add("front", { "svt" }, true);
	EXPECT_EQ(ResourceSaver::save("res://d.svt", item(4)), OK);
	EXPECT_EQ(read(host("d.svt")), "front:4");
}

TEST_F(ResourceSaverTest, FlagsAndPathReachTheSaverUnchanged) {
	Ref<SvtSaver> s = add("text", { "svt" });
	const std::string host_path = host("./flags.svt");
	const uint32_t flags = ResourceSaver::FLAG_RELATIVE_PATHS | ResourceSaver::FLAG_COMPRESS | ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS;
	EXPECT_EQ(ResourceSaver::save(U(host_path), item(9), flags), OK);
	EXPECT_EQ(s->seen_flags, flags);
	EXPECT_EQ(s->seen_path, host_path);
	EXPECT_EQ(read(host("flags.svt")), "text:9");
}

// --- what a save does to the resource ---

TEST_F(ResourceSaverTest, ChangePathFlagLendsTheTargetPathForTheSave) {
	Ref<SvtSaver> s = add("text", { "svt" });

	struct Case {
		std::string target;         // As passed to save.
		uint32_t flags;
		std::string path_during;    // The resource's path while the saver runs.
		Error saver_result;
	};
	const Case cases[] = {
		{ "res://dir/../moved.svt", ResourceSaver::FLAG_CHANGE_PATH, "res://moved.svt", OK },
		{ host("inside.svt"), ResourceSaver::FLAG_CHANGE_PATH, "res://inside.svt", OK },
		{ "res://plain.svt", 0, "res://old.svt", OK },
		{ "res://failing.svt", ResourceSaver::FLAG_CHANGE_PATH, "res://failing.svt", ERR_FILE_CANT_WRITE },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.target);
		Ref<SvtItem> r = item(1);
		r->set_path("res://old.svt");
		r->set_edited(true);
		s->result = c.saver_result;
		EXPECT_EQ(ResourceSaver::save(U(c.target), r, c.flags), c.saver_result);
		EXPECT_EQ(s->seen_resource_path, c.path_during);
		EXPECT_EQ(s->seen_path, c.target);
		// Afterwards the resource has its old path again, also after a
		// failed save, and the cache agrees.
		EXPECT_EQ(u8(r->get_path()), "res://old.svt");
		EXPECT_EQ(ResourceCache::get("res://old.svt"), r.ptr());
		// Putting the path back does not leave a saved resource edited.
		EXPECT_EQ(r->is_edited(), c.saver_result != OK);
		EXPECT_FALSE(ResourceCache::has(U(c.path_during)) && c.path_during != "res://old.svt");
	}
}

TEST_F(ResourceSaverTest, SuccessClearsTheEditedFlagAndStampsTheTime) {
	Ref<SvtSaver> s = add("text", { "svt" });
	s->forced_mtime = 1234567;

	// Without the timestamp switch the time stays as it was.
	Ref<SvtItem> r = item(1);
	r->set_edited(true);
	EXPECT_EQ(ResourceSaver::save("res://a.svt", r), OK);
	EXPECT_FALSE(r->is_edited());
	EXPECT_EQ(r->get_modified_time(), 0u);

	ResourceSaver::set_timestamp_on_save(true);
	r->set_edited(true);
	EXPECT_EQ(ResourceSaver::save("res://b.svt", r), OK);
	EXPECT_FALSE(r->is_edited());
	EXPECT_EQ(r->get_modified_time(), 1234567u);
	EXPECT_EQ(r->get_modified_time(), FileAccess::get_modified_time("res://b.svt"));

	// A failed save leaves both alone.
	s->result = ERR_FILE_CANT_WRITE;
	s->forced_mtime = 7654321;
	r->set_edited(true);
	EXPECT_EQ(ResourceSaver::save("res://c.svt", r), ERR_FILE_CANT_WRITE);
	EXPECT_TRUE(r->is_edited());
	EXPECT_EQ(r->get_modified_time(), 1234567u);
}

TEST_F(ResourceSaverTest, SaveHookHearsSuccessfulProjectSavesOnly) {
	Ref<SvtSaver> s = add("text", { "svt" });
	ResourceSaver::set_save_callback(record_save);
	Ref<SvtItem> r = item(3);

	EXPECT_EQ(ResourceSaver::save("res://hooked.svt", r), OK);
	EXPECT_EQ(ResourceSaver::save(U(host("host.svt")), r), OK); // host path: no hook
	EXPECT_EQ(read(host("host.svt")), "text:3");
	s->result = ERR_FILE_CANT_WRITE;
	EXPECT_EQ(ResourceSaver::save("res://failed.svt", r), ERR_FILE_CANT_WRITE);

	ASSERT_EQ(saved_hook_calls.size(), 1u);
	EXPECT_EQ(saved_hook_calls[0].first.ptr(), r.ptr());
	EXPECT_EQ(saved_hook_calls[0].second, "res://hooked.svt");
}

// --- the registry ---

TEST_F(ResourceSaverTest, RegistryOrderRemovalAndErrors) {
	const int base = ResourceSaver::get_saver_count();
	Ref<SvtSaver> a = add("a", { "sa" });
	Ref<SvtSaver> b = add("b", { "sb", "sx" });
	Ref<SvtSaver> c = add("c", { "sc" });
	Ref<SvtSaver> front = add("front", { "sf" }, true);

	ASSERT_EQ(ResourceSaver::get_saver_count(), base + 4);
	EXPECT_EQ(ResourceSaver::get_saver(0), Ref<ResourceFormatSaver>(front));
	EXPECT_EQ(ResourceSaver::get_saver(base + 1), Ref<ResourceFormatSaver>(a));
	EXPECT_EQ(ResourceSaver::get_saver(base + 3), Ref<ResourceFormatSaver>(c));
	EXPECT_TRUE(ResourceSaver::get_saver(base + 4).is_null());
	EXPECT_TRUE(ResourceSaver::get_saver(-1).is_null());

	// Every saver lists its extensions, in registry order, without a
	// recognition test.
	Ref<SvtOther> other;
	other.instance();
	log.clear();
	List<String> exts;
	ResourceSaver::get_recognized_extensions(other, &exts);
	std::vector<std::string> got;
	for (const List<String>::Element *E = exts.front(); E; E = E->next()) {
		got.push_back(u8(E->get()));
	}
	EXPECT_EQ(got, (std::vector<std::string>{ "sf", "sa", "sb", "sx", "sc" }));
	EXPECT_EQ(std::count(log.begin(), log.end(), "a recognize"), 0);

	// Removal keeps the order of the rest.
	ResourceSaver::remove_resource_format_saver(b);
	ASSERT_EQ(ResourceSaver::get_saver_count(), base + 3);
	EXPECT_EQ(ResourceSaver::get_saver(base + 1), Ref<ResourceFormatSaver>(a));
	EXPECT_EQ(ResourceSaver::get_saver(base + 2), Ref<ResourceFormatSaver>(c));

	ErrorCapture errors;
	ResourceSaver::remove_resource_format_saver(b);
	ResourceSaver::add_resource_format_saver(Ref<ResourceFormatSaver>());
	ResourceSaver::remove_resource_format_saver(Ref<ResourceFormatSaver>());
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.records[0].error, "Condition \"i >= saver_count\" is true.");
	EXPECT_EQ(errors.records[1].error, "Condition \"p_format_saver.is_null()\" is true.");
	EXPECT_EQ(errors.records[1].message, "It's not a reference to a valid ResourceFormatSaver object.");
	EXPECT_EQ(errors.records[2].error, "Condition \"p_format_saver.is_null()\" is true.");
	EXPECT_EQ(errors.records[2].message, "It's not a reference to a valid ResourceFormatSaver object.");
	EXPECT_EQ(ResourceSaver::get_saver_count(), base + 3);
}

TEST_F(ResourceSaverTest, RegistryHoldsAtMostSixtyFourSavers) {
	while (ResourceSaver::get_saver_count() < 64) {
		add("filler", { "fill" });
	}
	Ref<SvtSaver> extra;
	extra.instance();
	ErrorCapture errors;
	ResourceSaver::add_resource_format_saver(extra);
	ResourceSaver::add_resource_format_saver(extra, true);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"saver_count >= MAX_SAVERS\" is true.");
	EXPECT_EQ(errors.records[1].error, "Condition \"saver_count >= MAX_SAVERS\" is true.");
	EXPECT_EQ(ResourceSaver::get_saver_count(), 64);
	EXPECT_NE(ResourceSaver::get_saver(0), Ref<ResourceFormatSaver>(extra));
	EXPECT_NE(ResourceSaver::get_saver(63), Ref<ResourceFormatSaver>(extra));
	// Only the registry's own references remain with the savers.
	EXPECT_EQ(extra->reference_get_count(), 1);
}

// --- savers supplied by scripts ---

class ResourceSaverScriptTest : public ResourceSaverTest {
protected:
	// A plain ResourceFormatSaver whose script instance answers the given
	// methods; its script is a resource with the given path.
	Ref<ResourceFormatSaver> scripted(const std::string &p_script_path, TestScriptInstance **r_instance = nullptr) {
		Ref<ResourceFormatSaver> s;
		s.instance();
		TestScriptInstance *si = memnew(TestScriptInstance);
		Ref<SvtScript> script;
		script.instance();
		script->set_path(U(p_script_path));
		si->script = RefPtr(script);
		si->log = &log;
		s->set_script_instance(si);
		if (r_instance) {
			*r_instance = si;
		}
		return s;
	}
};

TEST_F(ResourceSaverScriptTest, BaseOperationsAskTheScript) {
	// Without a script: the neutral answers.
	Ref<ResourceFormatSaver> plain;
	plain.instance();
	List<String> exts;
	EXPECT_FALSE(plain->recognize(item(1)));
	plain->get_recognized_extensions(item(1), &exts);
	EXPECT_EQ(exts.size(), 0);
	EXPECT_EQ(plain->save("res://x.svs", item(1), 0), ERR_METHOD_NOT_FOUND);

	TestScriptInstance *si = nullptr;
	Ref<ResourceFormatSaver> s = scripted("res://saver_script.res", &si);
	std::vector<Variant> save_args;
	si->methods["recognize"] = [](const Variant **p_args, int p_argcount, Variant::CallError &) -> Variant {
		return p_argcount == 1 && Ref<SvtItem>(RefPtr(*p_args[0])).is_valid();
	};
	si->methods["get_recognized_extensions"] = [](const Variant **, int, Variant::CallError &) -> Variant {
		PoolStringArray out;
		out.push_back("svs");
		out.push_back("SVQ");
		return out;
	};
	ResourceSaver::add_resource_format_saver(s);
	added.push_back(s);

	// A script saver without "save".
	EXPECT_EQ(ResourceSaver::save("res://a.svs", item(1)), ERR_METHOD_NOT_FOUND);

	si->methods["save"] = [&save_args](const Variant **p_args, int p_argcount, Variant::CallError &) -> Variant {
		for (int i = 0; i < p_argcount; i++) {
			save_args.push_back(*p_args[i]);
		}
		return int(ERR_BUSY);
	};
	Ref<SvtItem> r = item(2);
	EXPECT_EQ(ResourceSaver::save("res://b.svq", r, ResourceSaver::FLAG_BUNDLE_RESOURCES), ERR_BUSY);
	ASSERT_EQ(save_args.size(), 3u);
	EXPECT_EQ(save_args[0], Variant("res://b.svq"));
	EXPECT_EQ(Ref<Resource>(RefPtr(save_args[1])).ptr(), r.ptr());
	EXPECT_EQ(save_args[2], Variant(2));

	// Not recognized by the script: not asked to save.
	log.clear();
	Ref<SvtOther> other;
	other.instance();
	EXPECT_EQ(ResourceSaver::save("res://c.svs", other), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(std::count(log.begin(), log.end(), "script call save"), 0);
	EXPECT_EQ(std::count(log.begin(), log.end(), "script call recognize"), 1);
}

TEST_F(ResourceSaverScriptTest, CustomSaversAreRemovedByScriptPath) {
	Ref<SvtSaver> native = add("native", { "svt" });
	Ref<ResourceFormatSaver> one = scripted("res://one_saver.res");
	Ref<ResourceFormatSaver> two = scripted("res://two_saver.res");
	Ref<ResourceFormatSaver> three = scripted("res://three_saver.res");
	for (const Ref<ResourceFormatSaver> &s : { one, two, three }) {
		ResourceSaver::add_resource_format_saver(s);
		added.push_back(s);
	}
	const int base = ResourceSaver::get_saver_count() - 4;

	ResourceSaver::remove_custom_resource_format_saver("res://two_saver.res");
	ASSERT_EQ(ResourceSaver::get_saver_count(), base + 3);
	EXPECT_EQ(ResourceSaver::get_saver(base + 1), one);
	EXPECT_EQ(ResourceSaver::get_saver(base + 2), three);

	// An unknown script path changes nothing and says nothing.
	{
		ErrorCapture errors;
		ResourceSaver::remove_custom_resource_format_saver("res://nobody.res");
		EXPECT_EQ(errors.count(), 0u);
		EXPECT_EQ(ResourceSaver::get_saver_count(), base + 3);
	}

	ResourceSaver::remove_custom_savers();
	ASSERT_EQ(ResourceSaver::get_saver_count(), base + 1);
	EXPECT_EQ(ResourceSaver::get_saver(base), Ref<ResourceFormatSaver>(native));
}

TEST_F(ResourceSaverScriptTest, VirtualMethodsAreDeclared) {
	List<MethodInfo> methods;
	ClassDB::get_virtual_methods("ResourceFormatSaver", &methods, true);
	std::vector<std::string> names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		names.push_back(u8(E->get().name));
		const MethodInfo &mi = E->get();
		if (mi.name == "save") {
			ASSERT_EQ(mi.arguments.size(), 3);
			EXPECT_EQ(u8(mi.arguments[0].name), "path");
			EXPECT_EQ(mi.arguments[0].type, Variant::STRING);
			EXPECT_EQ(mi.arguments[1].type, Variant::OBJECT);
			EXPECT_EQ(mi.arguments[1].hint, PROPERTY_HINT_RESOURCE_TYPE);
			EXPECT_EQ(u8(mi.arguments[1].hint_string), "Resource");
			EXPECT_EQ(u8(mi.arguments[2].name), "flags");
			EXPECT_EQ(mi.return_info.type, Variant::INT);
		} else if (mi.name == "get_recognized_extensions") {
			EXPECT_EQ(mi.return_info.type, Variant::POOL_STRING_ARRAY);
		} else if (mi.name == "recognize") {
			EXPECT_EQ(mi.return_info.type, Variant::BOOL);
		}
	}
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{ "get_recognized_extensions", "recognize", "save" }));
}

// --- savers named by global script classes ---

// Serves the resources a test puts under "res://…svscript" paths.
class SvtScriptLoader : public ResourceFormatLoader {
	QNCLASS(SvtScriptLoader, ResourceFormatLoader);

public:
	std::map<std::string, Ref<Resource>> resources;

	virtual Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error) override {
		auto it = resources.find(u8(p_path));
		if (r_error) {
			*r_error = it == resources.end() ? ERR_FILE_NOT_FOUND : OK;
		}
		return it == resources.end() ? Ref<Resource>() : it->second;
	}
	virtual void get_recognized_extensions(List<String> *p_extensions) const override {
		p_extensions->push_back("svscript");
	}
};

// Creatable and derived from ResourceFormatSaver, but not creatable by name.
class SvtUncreatableSaver : public ResourceFormatSaver {
	QNCLASS(SvtUncreatableSaver, ResourceFormatSaver);
};

class ResourceSaverCustomTest : public ResourceSaverTest {
protected:
	Ref<SvtScriptLoader> loader;
	std::vector<std::string> global_classes;

	static void SetUpTestSuite() {
		ResourceSaverTest::SetUpTestSuite();
		SvtScriptLoader::initialize_class();
		SvtUncreatableSaver::initialize_class();
	}

	void SetUp() override {
		ResourceSaverTest::SetUp();
		loader.instance();
		ResourceLoader::add_resource_format_loader(loader);
	}

	void TearDown() override {
		ResourceSaver::remove_custom_savers();
		for (const std::string &c : global_classes) {
			ScriptServer::remove_global_class(StringName(U(c)));
		}
		ResourceLoader::remove_resource_format_loader(loader);
		loader->resources.clear();
		loader.unref();
		ResourceSaverTest::TearDown();
	}

	// A script saving "<tag>:<value>" for every SvtItem to "svc" paths.
	Ref<SvtScript> saver_script(const std::string &p_path, const std::string &p_base, const std::string &p_tag) {
		Ref<SvtScript> script;
		script.instance();
		script->base = StringName(U(p_base));
		script->methods["recognize"] = [](const Variant **p_args, int p_argcount, Variant::CallError &) -> Variant {
			return Ref<SvtItem>(RefPtr(*p_args[0])).is_valid();
		};
		script->methods["get_recognized_extensions"] = [](const Variant **, int, Variant::CallError &) -> Variant {
			PoolStringArray out;
			out.push_back("svc");
			return out;
		};
		script->methods["save"] = [p_tag](const Variant **p_args, int p_argcount, Variant::CallError &) -> Variant {
			FileAccessRef f = FileAccess::open(*p_args[0], FileAccess::WRITE);
			if (!f) {
				return int(ERR_CANT_OPEN);
			}
			Ref<SvtItem> item = Ref<Resource>(RefPtr(*p_args[1]));
			f->store_string(U(p_tag + ":" + std::to_string(item->value)));
			return int(OK);
		};
		loader->resources[p_path] = script;
		return script;
	}

	void global_class(const std::string &p_name, const std::string &p_base, const std::string &p_path) {
		ScriptServer::add_global_class(StringName(U(p_name)), StringName(U(p_base)), StringName("SvtLang"), U(p_path));
		global_classes.push_back(p_name);
	}
};

TEST_F(ResourceSaverCustomTest, GlobalClassesDerivedFromTheSaverBecomeSavers) {
	const int base = ResourceSaver::get_saver_count();
	saver_script("res://first.svscript", "ResourceFormatSaver", "first");
	saver_script("res://second.svscript", "ResourceFormatSaver", "second");
	saver_script("res://plain.svscript", "Resource", "plain");
	global_class("SvtB", "ResourceFormatSaver", "res://second.svscript");
	global_class("SvtA", "ResourceFormatSaver", "res://first.svscript");
	global_class("SvtPlain", "Resource", "res://plain.svscript");
	// A global class deriving from another one counts by its native base.
	global_class("SvtC", "SvtA", "res://first.svscript");

	ResourceSaver::add_custom_savers();
	// In class-name order; the second class on the same script is not added
	// twice.
	ASSERT_EQ(ResourceSaver::get_saver_count(), base + 2);
	EXPECT_EQ(ResourceSaver::save("res://out.svc", item(4)), OK);
	EXPECT_EQ(read(host("out.svc")), "first:4");

	// Adding again changes nothing.
	EXPECT_FALSE(ResourceSaver::add_custom_resource_format_saver("res://first.svscript"));
	ResourceSaver::add_custom_savers();
	EXPECT_EQ(ResourceSaver::get_saver_count(), base + 2);

	ResourceSaver::remove_custom_resource_format_saver("res://first.svscript");
	EXPECT_EQ(ResourceSaver::save("res://out2.svc", item(5)), OK);
	EXPECT_EQ(read(host("out2.svc")), "second:5");

	ResourceSaver::remove_custom_savers();
	EXPECT_EQ(ResourceSaver::get_saver_count(), base);
	EXPECT_EQ(ResourceSaver::save("res://out3.svc", item(6)), ERR_FILE_UNRECOGNIZED);
}

TEST_F(ResourceSaverCustomTest, UnusableScriptsAreRefused) {
	Ref<SvtOther> not_a_script;
	not_a_script.instance();
	loader->resources["res://thing.svscript"] = not_a_script;
	saver_script("res://wrong_base.svscript", "Resource", "x");
	saver_script("res://uncreatable.svscript", "SvtUncreatableSaver", "x");

	struct Case {
		const char *path;
		std::string error;
		std::string message;
	};
	const Case cases[] = {
		{ "res://missing.svscript", "Condition \"res.is_null()\" is true. Returned: false", "" },
		{ "res://thing.svscript", "Condition \"!res->is_class(\"Script\")\" is true. Returned: false", "" },
		{ "res://wrong_base.svscript", "Condition \"!valid_type\" is true. Returned: false", "Script does not inherit a CustomResourceSaver: res://wrong_base.svscript." },
		{ "res://uncreatable.svscript", "Condition \"obj == nullptr\" is true. Returned: false", "Cannot instance script as custom resource saver, expected 'ResourceFormatSaver' inheritance, got: SvtUncreatableSaver." },
	};
	const int base = ResourceSaver::get_saver_count();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		ErrorCapture errors;
		EXPECT_FALSE(ResourceSaver::add_custom_resource_format_saver(c.path));
		ASSERT_GE(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, c.error);
		EXPECT_EQ(errors.last().message, c.message);
		EXPECT_EQ(ResourceSaver::get_saver_count(), base);
	}
}

} // namespace
