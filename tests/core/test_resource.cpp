#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/os/file_access.h"
#include "core/resource.h"
#include "core/script_language.h"

#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_bindings.h"
#include "tests/core/test_os.h"
#include "tests/core/test_script_instance.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Resources, their paths in the cache, copies, owners and local-to-scene
// copies. The classes here are prefixed "Rst".

namespace {

const uint32_t ALWAYS_DUPLICATE = 1u << 21;

class RstItem : public Resource {
	QNCLASS(RstItem, Resource);

public:
	int value = 0;
	Ref<Resource> sub;
	Ref<Resource> always;
	Array arr;
	Dictionary dict;
	int path_changes = 0;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	void set_sub(const Ref<Resource> &p_sub) { sub = p_sub; }
	Ref<Resource> get_sub() const { return sub; }
	void set_always(const Ref<Resource> &p_always) { always = p_always; }
	Ref<Resource> get_always() const { return always; }
	void set_arr(const Array &p_arr) { arr = p_arr; }
	Array get_arr() const { return arr; }
	void set_dict(const Dictionary &p_dict) { dict = p_dict; }
	Dictionary get_dict() const { return dict; }

protected:
	virtual void _resource_path_changed() override { path_changes++; }

	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_value", "value"), &RstItem::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &RstItem::get_value);
		ClassDB::bind_method(D_METHOD("set_sub", "sub"), &RstItem::set_sub);
		ClassDB::bind_method(D_METHOD("get_sub"), &RstItem::get_sub);
		ClassDB::bind_method(D_METHOD("set_always", "always"), &RstItem::set_always);
		ClassDB::bind_method(D_METHOD("get_always"), &RstItem::get_always);
		ClassDB::bind_method(D_METHOD("set_arr", "arr"), &RstItem::set_arr);
		ClassDB::bind_method(D_METHOD("get_arr"), &RstItem::get_arr);
		ClassDB::bind_method(D_METHOD("set_dict", "dict"), &RstItem::set_dict);
		ClassDB::bind_method(D_METHOD("get_dict"), &RstItem::get_dict);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "sub", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_sub", "get_sub");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "always", PROPERTY_HINT_RESOURCE_TYPE, "Resource", PROPERTY_USAGE_DEFAULT | ALWAYS_DUPLICATE), "set_always", "get_always");
		ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "arr"), "set_arr", "get_arr");
		ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "dict"), "set_dict", "get_dict");
	}
};

// Known to the registry but not creatable by name.
class RstUncreatable : public Resource {
	QNCLASS(RstUncreatable, Resource);
};

// Hears signals, resource changes and change notifications.
class RstReceiver : public Object {
	QNCLASS(RstReceiver, Object);

public:
	int changed_count = 0;
	std::vector<Resource *> resource_changes;
	std::vector<std::string> receptor_calls; // The property names.

	void on_changed() { changed_count++; }
	void resource_changed(const Ref<Resource> &p_res) { resource_changes.push_back(p_res.ptr()); }

protected:
	virtual void _changed_callback(Object *p_changed, const char *p_prop) override { receptor_calls.push_back(p_prop); }

	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_changed"), &RstReceiver::on_changed);
		ClassDB::bind_method(D_METHOD("resource_changed", "resource"), &RstReceiver::resource_changed);
	}
};

Ref<RstItem> item(int p_value = 0) {
	Ref<RstItem> r(memnew(RstItem));
	r->value = p_value;
	return r;
}

bool same(const Array &p_a, const Array &p_b) {
	return p_a.id() == p_b.id();
}

Variant var(const Ref<Resource> &p_res) {
	return Variant(RefPtr(p_res));
}

Resource *res_of(const Variant &p_value) {
	return Ref<Resource>(RefPtr(p_value)).ptr();
}

class ResourceTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
		ClassDB::register_class<Resource>();
		ClassDB::register_class<RstItem>();
		ClassDB::register_class<RstReceiver>();
		RstUncreatable::initialize_class();
	}

	void TearDown() override {
		Resource::_get_local_scene_func = nullptr;
	}
};

// --- paths and the cache ---

TEST_F(ResourceTest, PathsEnterAndLeaveTheCache) {
	RstReceiver *receptor = memnew(RstReceiver);
	Ref<RstItem> a = item();
	a->add_change_receptor(receptor);

	EXPECT_FALSE(ResourceCache::has("res://rst/a.res"));
	EXPECT_EQ(ResourceCache::get("res://rst/a.res"), nullptr);

	a->set_path("res://rst/a.res");
	EXPECT_EQ(u8(a->get_path()), "res://rst/a.res");
	EXPECT_TRUE(ResourceCache::has("res://rst/a.res"));
	EXPECT_EQ(ResourceCache::get("res://rst/a.res"), a.ptr());
	EXPECT_EQ(receptor->receptor_calls, std::vector<std::string>{ "resource_path" });
	EXPECT_EQ(a->path_changes, 1);
	EXPECT_TRUE(a->is_edited());

	// The same path again: no notification, cache unchanged.
	a->set_path("res://rst/a.res");
	EXPECT_EQ(receptor->receptor_calls.size(), 1u);
	EXPECT_EQ(a->path_changes, 1);

	// A new path moves the entry.
	a->set_path("res://rst/b.res");
	EXPECT_FALSE(ResourceCache::has("res://rst/a.res"));
	EXPECT_EQ(ResourceCache::get("res://rst/b.res"), a.ptr());

	// The empty path leaves the cache but still notifies.
	a->set_path("");
	EXPECT_FALSE(ResourceCache::has("res://rst/b.res"));
	EXPECT_EQ(receptor->receptor_calls.size(), 3u);
	EXPECT_EQ(a->path_changes, 3);

	// A new name is announced under its own property.
	a->set_edited(false);
	a->set_name("named");
	EXPECT_TRUE(a->is_edited());
	EXPECT_EQ(receptor->receptor_calls, (std::vector<std::string>{ "resource_path", "resource_path", "resource_path", "resource_name" }));

	// Dropping the last Ref removes the entry.
	a->set_path("res://rst/c.res");
	a->remove_change_receptor(receptor);
	a.unref();
	EXPECT_FALSE(ResourceCache::has("res://rst/c.res"));
	memdelete(receptor);
}

TEST_F(ResourceTest, ASecondHolderIsRefusedUnlessItTakesOver) {
	Ref<RstItem> a = item();
	Ref<RstItem> b = item();
	a->set_path("res://rst/shared.res");
	a->set_name("first");

	{
		ErrorCapture errors;
		b->set_path("res://rst/shared.res");
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"exists\" is true.");
		EXPECT_EQ(errors.last().message, "Another resource is loaded from path 'res://rst/shared.res' (possible cyclic resource inclusion).");
	}
	EXPECT_EQ(u8(b->get_path()), "");
	EXPECT_EQ(b->path_changes, 0);
	EXPECT_EQ(ResourceCache::get("res://rst/shared.res"), a.ptr());

	// Take-over through the script-facing method.
	Variant::CallError ce;
	Variant path = "res://rst/shared.res";
	const Variant *args[] = { &path };
	b->call("take_over_path", args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(ResourceCache::get("res://rst/shared.res"), b.ptr());
	EXPECT_EQ(u8(a->get_name()), "");
	EXPECT_EQ(u8(a->get_path()), "res://rst/shared.res");

	// The previous holder going away leaves the new holder's entry alone.
	a.unref();
	EXPECT_EQ(ResourceCache::get("res://rst/shared.res"), b.ptr());
	b.unref();
	EXPECT_FALSE(ResourceCache::has("res://rst/shared.res"));
}

TEST_F(ResourceTest, CacheListingDumpAndClear) {
	std::string dir = make_temp_dir("quarn_resource");
	ASSERT_FALSE(dir.empty());
	FileAccessUnix::make_default_unix();

	int base = ResourceCache::get_cached_resource_count();
	Ref<RstItem> a = item(1);
	Ref<RstItem> b = item(2);
	Ref<Resource> c(memnew(Resource));
	a->set_path("res://rst/list_a.res");
	b->set_path("res://rst/list_b.res");
	c->set_path("res://rst/list_c.res");
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), base + 3);

	List<Ref<Resource>> cached;
	ResourceCache::get_cached_resources(&cached);
	int found = 0;
	for (const List<Ref<Resource>>::Element *E = cached.front(); E; E = E->next()) {
		found += (E->get() == a || E->get() == b || E->get() == c) ? 1 : 0;
	}
	EXPECT_EQ(found, 3);
	EXPECT_EQ(a->reference_get_count(), 2u);
	cached.clear();
	EXPECT_EQ(a->reference_get_count(), 1u);

	auto read = [](const std::string &p_path) {
		std::string out;
		FILE *f = fopen(p_path.c_str(), "rb");
		if (f) {
			char buf[4096];
			size_t n;
			while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
				out.append(buf, n);
			}
			fclose(f);
		}
		return out;
	};

	ASSERT_EQ(base, 0) << "other resources are cached; the dump below lists only these";
	std::string full = dir + "/full.txt";
	ResourceCache::dump(full.c_str(), false);
	std::string text = read(full);
	// One line per resource in map order, then the counts by class name.
	for (const char *line : { "RstItem: res://rst/list_a.res\n", "RstItem: res://rst/list_b.res\n", "Resource: res://rst/list_c.res\n" }) {
		EXPECT_NE(text.find(line), std::string::npos) << line;
	}
	EXPECT_EQ(text.substr(text.size() - std::string("Resource count: 1\nRstItem count: 2\n").size()), "Resource count: 1\nRstItem count: 2\n");
	EXPECT_EQ(text.size(), std::string("RstItem: res://rst/list_a.res\nRstItem: res://rst/list_b.res\nResource: res://rst/list_c.res\nResource count: 1\nRstItem count: 2\n").size());

	std::string brief = dir + "/short.txt";
	ResourceCache::dump(brief.c_str(), true);
	EXPECT_EQ(read(brief), "Resource count: 1\nRstItem count: 2\n");

	{
		ErrorCapture errors;
		std::string bad = dir + "/missing/dump.txt";
		ResourceCache::dump(bad.c_str(), false);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"!f\" is true.");
		EXPECT_EQ(errors.last().message, "Cannot create file at path '" + bad + "'.");
	}
	// The lock was released: a writer gets through.
	c->set_path("res://rst/list_c2.res");
	EXPECT_TRUE(ResourceCache::has("res://rst/list_c2.res"));

	// Without a file nothing is written.
	ResourceCache::dump(nullptr, false);

	{
		TestOS os;
		PrintCapture printed;
		ErrorCapture errors;
		os.set_stdout_verbose(true);
		ResourceCache::clear();
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Resources still in use at exit (run with --verbose for details).");
		std::vector<std::string> expected = { "Resource still in use: res://rst/list_a.res (RstItem)", "Resource still in use: res://rst/list_b.res (RstItem)", "Resource still in use: res://rst/list_c2.res (Resource)" };
		std::vector<std::string> got = printed.lines;
		std::sort(got.begin(), got.end());
		EXPECT_EQ(got, expected);
	}
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
	EXPECT_FALSE(ResourceCache::has("res://rst/list_a.res"));

	// Quiet without verbose output; a resource destroyed after the clear
	// finds no entry to remove.
	{
		TestOS os;
		PrintCapture printed;
		ErrorCapture errors;
		a->set_path("res://rst/list_again.res");
		ResourceCache::clear();
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_TRUE(printed.lines.empty());
	}
	a.unref();
	b.unref();
	c.unref();
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);

	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
}

// Several threads name, look up, list and drop resources at once; every
// entry is gone at the end and nothing is left dangling.
TEST_F(ResourceTest, CacheIsSafeAcrossThreads) {
	const int threads = 4;
	const int rounds = 200;
	int base = ResourceCache::get_cached_resource_count();
	std::atomic<bool> stop{ false };
	std::atomic<int> failures{ 0 };

	std::thread lister([&]() {
		while (!stop.load()) {
			List<Ref<Resource>> cached;
			ResourceCache::get_cached_resources(&cached);
			ResourceCache::dump(nullptr, false);
			ResourceCache::get_cached_resource_count();
		}
	});

	std::vector<std::thread> workers;
	for (int t = 0; t < threads; t++) {
		workers.emplace_back([&, t]() {
			for (int i = 0; i < rounds; i++) {
				String path = "res://rst/thread_" + itos(t) + "_" + itos(i) + ".res";
				Ref<RstItem> r = item(i);
				r->set_path(path);
				Ref<Resource> again = ResourceCache::get_ref(path);
				if (again != r) {
					failures++;
				}
				// Another thread's path: may or may not be there.
				ResourceCache::get_ref("res://rst/thread_" + itos((t + 1) % threads) + "_" + itos(i) + ".res");
				r->set_path(path + ".moved");
				if (ResourceCache::has(path)) {
					failures++;
				}
			}
		});
	}
	for (std::thread &w : workers) {
		w.join();
	}
	stop = true;
	lister.join();

	EXPECT_EQ(failures.load(), 0);
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), base);
}

// --- copies ---

TEST_F(ResourceTest, DuplicateSharesOrCopiesByFlagAndUsage) {
	Ref<RstItem> s1 = item(11);
	Ref<RstItem> s2 = item(12);
	Ref<RstItem> s3 = item(13);
	Ref<RstItem> src = item(7);
	src->set_name("src");
	src->set_local_to_scene(true);
	src->set_path("res://rst/dup.res");
	src->sub = s1;
	src->always = s2;
	Array nested;
	nested.push_back(2);
	src->arr.push_back(1);
	src->arr.push_back(nested);
	src->arr.push_back(var(s3));
	src->dict["r"] = var(s3);
	src->dict["k"] = nested;

	Ref<RstItem> shallow = src->duplicate(false);
	ASSERT_TRUE(shallow.is_valid());
	EXPECT_EQ(shallow->value, 7);
	EXPECT_EQ(u8(shallow->get_name()), "src");
	EXPECT_TRUE(shallow->is_local_to_scene());
	EXPECT_EQ(u8(shallow->get_path()), "");
	EXPECT_EQ(shallow->sub, s1); // Shared.
	ASSERT_TRUE(shallow->always.is_valid());
	EXPECT_NE(shallow->always, s2); // Copied despite the flag.
	EXPECT_EQ(Ref<RstItem>(shallow->always)->value, 12);
	// The array is copied, its nested array and its resource shared.
	EXPECT_FALSE(same(shallow->arr, src->arr));
	EXPECT_TRUE(same(Array(shallow->arr[1]), nested));
	EXPECT_EQ(res_of(shallow->arr[2]), s3.ptr());
	EXPECT_EQ(res_of(shallow->dict["r"]), s3.ptr());
	EXPECT_TRUE(same(Array(shallow->dict["k"]), nested));

	Ref<RstItem> deep = src->duplicate(true);
	ASSERT_TRUE(deep.is_valid());
	ASSERT_TRUE(deep->sub.is_valid());
	EXPECT_NE(deep->sub, s1);
	EXPECT_EQ(Ref<RstItem>(deep->sub)->value, 11);
	EXPECT_FALSE(same(Array(deep->arr[1]), nested));
	EXPECT_EQ(int(Array(deep->arr[1])[0]), 2);
	EXPECT_FALSE(same(Array(deep->dict["k"]), nested));
	// Resources inside containers stay shared even in a deep copy.
	EXPECT_EQ(res_of(deep->arr[2]), s3.ptr());
	EXPECT_EQ(res_of(deep->dict["r"]), s3.ptr());

	// A deep copy leaves an empty sub-resource empty.
	Ref<RstItem> bare = item(1);
	Ref<RstItem> bare_copy = bare->duplicate(true);
	EXPECT_TRUE(bare_copy->sub.is_null());

	// The script-facing form with its default.
	Variant::CallError ce;
	Variant copy = src->call("duplicate", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	Ref<RstItem> script_copy = Ref<Resource>(RefPtr(copy));
	ASSERT_TRUE(script_copy.is_valid());
	EXPECT_EQ(script_copy->sub, s1);

	// A class that cannot be created gives an empty copy.
	Ref<RstUncreatable> unc(memnew(RstUncreatable));
	ErrorCapture errors;
	EXPECT_TRUE(unc->duplicate().is_null());
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].message, "Class 'RstUncreatable' or its base class cannot be instantiated.");
	EXPECT_EQ(errors.records[1].error, "Condition \"r.is_null()\" is true. Returned: Ref<Resource>()");
	src->set_path("");
}

TEST_F(ResourceTest, LocalToSceneCopies) {
	std::vector<std::string> log;
	Node *scene = reinterpret_cast<Node *>(0x1000); // Only compared, never used.
	Ref<RstItem> local = item(5);
	local->set_local_to_scene(true);
	Ref<RstItem> shared = item(6);
	Ref<RstItem> src = item(1);
	src->sub = local;
	src->always = local;
	src->arr.push_back(var(shared));

	Map<Ref<Resource>, Ref<Resource>> remap;
	Ref<RstItem> copy = src->duplicate_for_local_scene(scene, remap);
	ASSERT_TRUE(copy.is_valid());
	EXPECT_EQ(copy->get_local_scene(), scene);
	ASSERT_TRUE(copy->sub.is_valid());
	EXPECT_NE(copy->sub, local);
	EXPECT_EQ(copy->sub, copy->always); // One copy used twice.
	EXPECT_EQ(copy->sub->get_local_scene(), scene);
	EXPECT_EQ(Ref<RstItem>(copy->sub)->value, 5);
	EXPECT_TRUE(same(copy->arr, src->arr));
	EXPECT_EQ(remap.size(), 1);
	EXPECT_EQ(remap[local], copy->sub);

	Map<Ref<Resource>, Ref<Resource>> configured;
	src->configure_for_local_scene(scene, configured);
	EXPECT_EQ(src->get_local_scene(), scene);
	EXPECT_EQ(local->get_local_scene(), scene);
	EXPECT_EQ(configured.size(), 1);
	EXPECT_EQ(configured[local], local);
	EXPECT_EQ(shared->get_local_scene(), nullptr);

	// Without a scene of its own, the editor's hook answers.
	Resource::_get_local_scene_func = []() { return reinterpret_cast<Node *>(0x2000); };
	EXPECT_EQ(shared->get_local_scene(), reinterpret_cast<Node *>(0x2000));
	EXPECT_EQ(local->get_local_scene(), scene);

	// setup_local_to_scene runs the script's hook when there is one.
	shared->setup_local_to_scene(); // No script: nothing.
	TestScriptInstance *si = memnew(TestScriptInstance);
	si->log = &log;
	si->methods["_setup_local_to_scene"] = [&](const Variant **, int p_count, Variant::CallError &) {
		log.push_back("args " + std::to_string(p_count));
		return Variant();
	};
	shared->set_script_instance(si);
	shared->setup_local_to_scene();
	EXPECT_EQ(log, (std::vector<std::string>{ "script call _setup_local_to_scene", "args 0" }));
}

// --- signals, owners and editor services ---

TEST_F(ResourceTest, ChangedSignalAndOwners) {
	Ref<RstItem> r = item();
	RstReceiver *receiver = memnew(RstReceiver);
	ASSERT_EQ(r->connect("changed", receiver, "on_changed"), OK);
	r->emit_changed();
	r->set_name("renamed"); // Does not emit "changed".
	EXPECT_EQ(receiver->changed_count, 1);

	RstReceiver *gone = memnew(RstReceiver);
	r->register_owner(gone);
	r->register_owner(receiver);
	r->register_owner(receiver);
	memdelete(gone);
	{
		ErrorCapture errors;
		r->notify_change_to_owners();
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"!obj\" is true. Continuing.");
		EXPECT_EQ(errors.last().message, "Object was deleted, while still owning a resource.");
	}
	EXPECT_EQ(receiver->resource_changes, (std::vector<Resource *>{ r.ptr() }));

	r->unregister_owner(receiver);
	r->unregister_owner(receiver); // Absent: nothing.
	{
		ErrorCapture errors;
		r->notify_change_to_owners();
		EXPECT_EQ(errors.count(), 1u); // The deleted owner stays listed.
	}
	EXPECT_EQ(receiver->resource_changes.size(), 1u);

	{
		ErrorCapture errors;
		r.unref();
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Resource is still owned.");
		EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
	}
	memdelete(receiver);
}

TEST_F(ResourceTest, EditedVersionHashCoversSubresources) {
	Ref<Resource> plain(memnew(Resource));
	EXPECT_EQ(plain->hash_edited_version(), 177573u + plain->get_edited_version());

	Ref<RstItem> sub = item();
	Ref<RstItem> r = item();
	r->sub = sub;
	uint32_t sub_hash = sub->hash_edited_version();
	EXPECT_EQ(r->hash_edited_version(), (177573u + r->get_edited_version()) * 33u + sub_hash);

	// Editing the sub-resource changes the holder's hash.
	uint32_t before = r->hash_edited_version();
	sub->set_edited(true);
	EXPECT_NE(r->hash_edited_version(), before);
}

TEST_F(ResourceTest, IdsForPathsAndRemapMembership) {
	Ref<RstItem> r = item();
	r->set_path("res://rst/ids.res");
	EXPECT_EQ(r->get_id_for_path("res://rst/scene.tscn"), -1);
	r->set_id_for_path("res://rst/scene.tscn", 4);
	EXPECT_EQ(r->get_id_for_path("res://rst/scene.tscn"), 4);
	EXPECT_EQ(r->get_id_for_path("res://rst/other.tscn"), -1);
	r->set_id_for_path("res://rst/scene.tscn", -1);
	EXPECT_EQ(r->get_id_for_path("res://rst/scene.tscn"), -1);

	EXPECT_FALSE(r->is_translation_remapped());
	r->set_as_translation_remapped(true);
	r->set_as_translation_remapped(true);
	EXPECT_TRUE(r->is_translation_remapped());
	EXPECT_EQ(Resource::get_remapped_list().first()->self(), r.ptr());
	r->set_as_translation_remapped(false);
	EXPECT_TRUE(Resource::get_remapped_list().empty());
	r->set_as_translation_remapped(true);
	r.unref(); // Leaves the list on destruction.
	EXPECT_TRUE(Resource::get_remapped_list().empty());
}

TEST_F(ResourceTest, Registration) {
	expect_bound_methods("Resource", {
	                                     { "set_path", { "path" } },
	                                     { "take_over_path", { "path" } },
	                                     { "get_path", {} },
	                                     { "set_name", { "name" } },
	                                     { "get_name", {} },
	                                     { "get_rid", {} },
	                                     { "set_local_to_scene", { "enable" } },
	                                     { "is_local_to_scene", {} },
	                                     { "get_local_scene", {} },
	                                     { "setup_local_to_scene", {} },
	                                     { "emit_changed", {} },
	                                     { "duplicate", { "subresources" }, { false } },
	                                 });
	// The one method a script may define, listed first.
	List<MethodInfo> methods;
	ClassDB::get_method_list("Resource", &methods, true);
	ASSERT_FALSE(methods.empty());
	EXPECT_EQ(u8(methods.front()->get().name), "_setup_local_to_scene");
	EXPECT_EQ(methods.size(), 13);
	EXPECT_TRUE(ClassDB::has_signal("Resource", "changed"));
	EXPECT_EQ(ClassDB::get_parent_class("Resource"), StringName("Reference"));

	Ref<Resource> r(memnew(Resource));
	List<PropertyInfo> props;
	r->get_property_list(&props);
	std::vector<std::pair<std::string, uint32_t>> mine;
	bool in_resource = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_CATEGORY) {
			in_resource = E->get().name == "Resource";
			continue;
		}
		// Object's own "script" follows the class levels.
		if (in_resource && E->get().name != "script") {
			mine.push_back({ u8(E->get().name), E->get().usage });
		}
	}
	EXPECT_EQ(mine, (std::vector<std::pair<std::string, uint32_t>>{ { "Resource", uint32_t(PROPERTY_USAGE_GROUP) }, { "resource_local_to_scene", uint32_t(PROPERTY_USAGE_DEFAULT) }, { "resource_path", uint32_t(PROPERTY_USAGE_EDITOR) }, { "resource_name", uint32_t(PROPERTY_USAGE_DEFAULT) } }));

	// Properties through the registry.
	r->set("resource_name", "named");
	r->set("resource_local_to_scene", true);
	EXPECT_EQ(u8(r->get_name()), "named");
	EXPECT_TRUE(r->is_local_to_scene());
	EXPECT_EQ(r->get_rid(), RID());
	EXPECT_EQ(u8(r->get_base_extension()), "res");
	EXPECT_TRUE(r->is_class("Resource") && r->is_class("Reference") && r->is_class("Object"));
}

} // namespace
