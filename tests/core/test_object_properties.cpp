#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/method_bind.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/script_language.h"

#include "tests/core/test_script_instance.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Property access, metadata, scripts and bindings of Object. The classes here
// are prefixed "Opr"; every question a provider is asked goes to opr_log.

namespace {

std::vector<std::string> opr_log;

std::vector<std::string> names(const List<PropertyInfo> &p_list) {
	std::vector<std::string> out;
	for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(u8(E->get().name));
	}
	return out;
}

Vector<StringName> path(std::initializer_list<const char *> p_names) {
	Vector<StringName> out;
	for (const char *n : p_names) {
		out.push_back(StringName(n));
	}
	return out;
}

const PropertyInfo *find_property(const List<PropertyInfo> &p_list, const char *p_name) {
	for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
		if (E->get().name == p_name) {
			return &E->get();
		}
	}
	return nullptr;
}

class OprBase : public Object {
	QNCLASS(OprBase, Object);

public:
	int speed = 0;
	Vector2 position;
	int position_writes = 0;
	Dictionary dict;
	String caption;
	int slots[4] = { 10, 11, 12, 13 };

	void set_speed(int p_speed) {
		opr_log.push_back("set_speed");
		speed = p_speed;
	}
	int get_speed() const { return speed; }
	void set_position(const Vector2 &p_position) {
		position_writes++;
		position = p_position;
	}
	Vector2 get_position() const { return position; }
	void set_dict(const Dictionary &p_dict) { dict = p_dict; }
	Dictionary get_dict() const { return dict; }
	void set_caption(const String &p_caption) { caption = p_caption; }
	String get_caption() const { return caption; }
	void set_slot(int p_index, int p_value) { slots[p_index] = p_value; }
	int get_slot(int p_index) const { return slots[p_index]; }

	// Keyed access takes the one key "keyed".
	Variant keyed_value = 7;
	virtual Variant getvar(const Variant &p_key, bool *r_valid) const override {
		opr_log.push_back("getvar " + u8(p_key));
		bool valid = String(p_key) == "keyed";
		if (r_valid) {
			*r_valid = valid;
		}
		return valid ? keyed_value : Variant();
	}
	virtual void setvar(const Variant &p_key, const Variant &p_value, bool *r_valid) override {
		opr_log.push_back("setvar " + u8(p_key));
		bool valid = String(p_key) == "keyed";
		if (valid) {
			keyed_value = p_value;
		}
		if (r_valid) {
			*r_valid = valid;
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_speed", "speed"), &OprBase::set_speed);
		ClassDB::bind_method(D_METHOD("get_speed"), &OprBase::get_speed);
		ClassDB::bind_method(D_METHOD("set_position", "position"), &OprBase::set_position);
		ClassDB::bind_method(D_METHOD("get_position"), &OprBase::get_position);
		ClassDB::bind_method(D_METHOD("set_dict", "dict"), &OprBase::set_dict);
		ClassDB::bind_method(D_METHOD("get_dict"), &OprBase::get_dict);
		ClassDB::bind_method(D_METHOD("set_caption", "caption"), &OprBase::set_caption);
		ClassDB::bind_method(D_METHOD("get_caption"), &OprBase::get_caption);
		ClassDB::bind_method(D_METHOD("set_slot", "index", "value"), &OprBase::set_slot);
		ClassDB::bind_method(D_METHOD("get_slot", "index"), &OprBase::get_slot);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "speed"), "set_speed", "get_speed");
		ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
		ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "dict"), "set_dict", "get_dict");
		ADD_PROPERTY(PropertyInfo(Variant::STRING, "caption", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT_INTL), "set_caption", "get_caption");
		ADD_PROPERTYI(PropertyInfo(Variant::INT, "slot_2"), "set_slot", "get_slot", 2);
	}

	bool _set(const StringName &p_name, const Variant &p_value) {
		opr_log.push_back("OprBase._set " + u8(p_name));
		return p_name == "base_hook" || p_name == "both_hooks";
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		opr_log.push_back("OprBase._get " + u8(p_name));
		if (p_name == "base_hook" || p_name == "both_hooks") {
			r_ret = "from base";
			return true;
		}
		return false;
	}
};

class OprDerived : public OprBase {
	QNCLASS(OprDerived, OprBase);

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		opr_log.push_back("OprDerived._set " + u8(p_name));
		return p_name == "derived_hook" || p_name == "both_hooks";
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		opr_log.push_back("OprDerived._get " + u8(p_name));
		if (p_name == "derived_hook" || p_name == "both_hooks") {
			r_ret = "from derived";
			return true;
		}
		return false;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::STRING, "derived_hook"));
	}
};

// Stands for a script resource: any counted object.
class OprFakeScript : public Reference {
	QNCLASS(OprFakeScript, Reference);
};

// Counts the change callbacks it is sent.
class OprReceptor : public Object {
	QNCLASS(OprReceptor, Object);

public:
	std::vector<std::pair<Object *, std::string>> changes;
	int scripts_changed = 0;
	void on_script_changed() { scripts_changed++; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_script_changed"), &OprReceptor::on_script_changed);
	}

	virtual void _changed_callback(Object *p_changed, const char *p_prop) override {
		changes.push_back({ p_changed, p_prop });
	}
};

class OprLanguage : public ScriptLanguage {
public:
	int allocs = 0;
	bool give = true;
	std::vector<void *> freed;
	int token = 0;

	virtual String get_name() const override { return "OprLanguage"; }
	virtual void init() override {}
	virtual void finish() override {}
	virtual void *alloc_instance_binding_data(Object *p_object) override {
		allocs++;
		return give ? &token : nullptr;
	}
	virtual void free_instance_binding_data(void *p_data) override { freed.push_back(p_data); }
};

class ObjectPropertiesTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		// As at start-up: the object model compares its names with these.
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
	}

	OprDerived *obj = nullptr;
	TestScriptInstance *script_instance = nullptr;

	void SetUp() override {
		opr_log.clear();
		obj = memnew(OprDerived);
	}
	void TearDown() override { memdelete(obj); }

	// Attaches a logging script instance owned by obj.
	TestScriptInstance *attach_script() {
		script_instance = memnew(TestScriptInstance);
		script_instance->log = &opr_log;
		obj->set_script_instance(script_instance);
		return script_instance;
	}
};

// --- the order of providers ---

TEST_F(ObjectPropertiesTest, UnhandledNameAsksEveryProviderInOrder) {
	attach_script();
	EXPECT_FALSE(obj->is_edited());

	bool valid = true;
	obj->set("nobody", 1, &valid);
	EXPECT_FALSE(valid);
	// Marked edited although nobody took the write.
	EXPECT_TRUE(obj->is_edited());
	EXPECT_EQ(opr_log, (std::vector<std::string>{ "script set nobody", "OprBase._set nobody", "OprDerived._set nobody", "setvar nobody", "fallback set nobody" }));

	opr_log.clear();
	valid = true;
	Variant v = obj->get("nobody", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(v.get_type(), Variant::NIL);
	EXPECT_EQ(opr_log, (std::vector<std::string>{ "script get nobody", "OprBase._get nobody", "OprDerived._get nobody", "getvar nobody", "fallback get nobody" }));

	// A null validity flag is allowed at every step.
	obj->set("nobody", 1);
	EXPECT_EQ(obj->get("nobody").get_type(), Variant::NIL);
}

TEST_F(ObjectPropertiesTest, FirstProviderThatHandlesANameWins) {
	TestScriptInstance *si = attach_script();
	si->properties["speed"] = 99; // The script shadows the class property.
	si->fallback_accepts = true;
	si->fallback_value = "fallback";

	struct Case {
		const char *name;
		Variant value;
		std::vector<std::string> set_log;
	};
	const Case cases[] = {
		{ "speed", 5, { "script set speed" } },
		{ "base_hook", "x", { "script set base_hook", "OprBase._set base_hook" } },
		// The root class's hook runs first and takes it.
		{ "both_hooks", "x", { "script set both_hooks", "OprBase._set both_hooks" } },
		{ "derived_hook", "x", { "script set derived_hook", "OprBase._set derived_hook", "OprDerived._set derived_hook" } },
		{ "keyed", 8, { "script set keyed", "OprBase._set keyed", "OprDerived._set keyed", "setvar keyed" } },
		{ "loose", "y", { "script set loose", "OprBase._set loose", "OprDerived._set loose", "setvar loose", "fallback set loose" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		opr_log.clear();
		bool valid = false;
		obj->set(c.name, c.value, &valid);
		EXPECT_TRUE(valid);
		EXPECT_EQ(opr_log, c.set_log);
	}
	EXPECT_EQ(int(si->properties["speed"]), 5);
	EXPECT_EQ(obj->speed, 0);
	EXPECT_EQ(int(obj->keyed_value), 8);
	EXPECT_EQ(u8(si->fallback_value), "y");

	EXPECT_EQ(int(obj->get("speed")), 5);
	EXPECT_EQ(u8(obj->get("both_hooks")), "from base");
	EXPECT_EQ(u8(obj->get("derived_hook")), "from derived");
	EXPECT_EQ(int(obj->get("keyed")), 8);
	EXPECT_EQ(u8(obj->get("loose")), "y");

	// Without the script the class's setter answers, with its call's outcome.
	obj->set_script_instance(nullptr);
	opr_log.clear();
	bool valid = false;
	obj->set("speed", 6, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(opr_log, (std::vector<std::string>{ "set_speed" }));
	EXPECT_EQ(int(obj->get("speed")), 6);
	// A value the setter cannot take reaches nobody else.
	opr_log.clear();
	obj->set("speed", Vector2(), &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(opr_log.empty());
	// A class constant reads as a property.
	EXPECT_EQ(int(obj->get("NOTIFICATION_PREDELETE", &valid)), 1);
	EXPECT_TRUE(valid);
}

TEST_F(ObjectPropertiesTest, IndexedPropertyGetterIsCalledByName) {
	EXPECT_EQ(int(obj->get("slot_2")), 12);
	obj->set("slot_2", 42);
	EXPECT_EQ(obj->slots[2], 42);

	// By name, so a script method of that name answers instead.
	TestScriptInstance *si = attach_script();
	si->methods["get_slot"] = [](const Variant **p_args, int p_argcount, Variant::CallError &) {
		return Variant(1000 + int(*p_args[0]) * 10 + p_argcount);
	};
	EXPECT_EQ(int(obj->get("slot_2")), 1021);
}

// --- "script", "__meta__" and the property list ---

TEST_F(ObjectPropertiesTest, MetaPropertyIsTheDictionary) {
	bool valid = false;
	Variant meta = obj->get("__meta__", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(meta.get_type(), Variant::DICTIONARY);
	EXPECT_TRUE(Dictionary(meta).empty());

	List<PropertyInfo> plist;
	obj->get_property_list(&plist);
	EXPECT_EQ(find_property(plist, "__meta__"), nullptr);

	// A shallow copy: the outer dictionary is the object's own, the inner
	// containers are shared.
	Dictionary d;
	Array inner;
	d["a"] = inner;
	obj->set("__meta__", d, &valid);
	EXPECT_TRUE(valid);
	d["b"] = 2;
	inner.push_back(5);
	EXPECT_FALSE(obj->has_meta("b"));
	EXPECT_EQ(Array(obj->get_meta("a")).size(), 1);

	// Reads share the object's dictionary.
	Dictionary shared = obj->get("__meta__");
	shared["c"] = 3;
	EXPECT_EQ(int(obj->get_meta("c")), 3);

	plist.clear();
	obj->get_property_list(&plist);
	const PropertyInfo *entry = find_property(plist, "__meta__");
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->type, Variant::DICTIONARY);
	EXPECT_EQ(entry->usage, 0x100005u);
	EXPECT_EQ(&plist.back()->get(), entry);
}

TEST_F(ObjectPropertiesTest, PropertyListOrder) {
	List<PropertyInfo> plist;
	obj->get_property_list(&plist);
	EXPECT_EQ(names(plist), (std::vector<std::string>{ "OprBase", "speed", "position", "dict", "caption", "slot_2", "OprDerived", "derived_hook", "script" }));
	const PropertyInfo *script = find_property(plist, "script");
	EXPECT_EQ(script->type, Variant::OBJECT);
	EXPECT_EQ(script->hint, PROPERTY_HINT_RESOURCE_TYPE);
	EXPECT_EQ(u8(script->hint_string), "Script");
	EXPECT_EQ(script->usage, uint32_t(PROPERTY_USAGE_DEFAULT));

	TestScriptInstance *si = attach_script();
	si->property_list.push_back(PropertyInfo(Variant::INT, "script_var"));
	obj->set_meta("m", 1);

	plist.clear();
	obj->get_property_list(&plist);
	EXPECT_EQ(names(plist), (std::vector<std::string>{ "OprBase", "speed", "position", "dict", "caption", "slot_2", "OprDerived", "derived_hook", "script", "__meta__", "Script Variables", "script_var" }));
	const PropertyInfo *category = find_property(plist, "Script Variables");
	EXPECT_EQ(category->type, Variant::NIL);
	EXPECT_EQ(category->usage, uint32_t(PROPERTY_USAGE_CATEGORY));

	plist.clear();
	obj->get_property_list(&plist, true);
	EXPECT_EQ(names(plist), (std::vector<std::string>{ "Script Variables", "script_var", "OprDerived", "derived_hook", "OprBase", "speed", "position", "dict", "caption", "slot_2", "script", "__meta__" }));
}

TEST_F(ObjectPropertiesTest, TranslatableStringsAreTheMarkedNonEmptyProperties) {
	List<String> strings;
	obj->get_translatable_strings(&strings);
	EXPECT_EQ(strings.size(), 0);

	obj->caption = "Hello";
	obj->get_translatable_strings(&strings);
	ASSERT_EQ(strings.size(), 1);
	EXPECT_EQ(u8(strings.front()->get()), "Hello");
}

TEST_F(ObjectPropertiesTest, InternalResourcePathsAreCleared) {
	Ref<Resource> inside, as_key, own_file, nested;
	inside.instance();
	as_key.instance();
	own_file.instance();
	nested.instance();
	inside->set_path("res://scene.tscn::1");
	as_key->set_path("res://scene.tscn::2");
	own_file->set_path("res://own.tres");
	nested->set_path("res://other.tscn::7");

	auto value = [](const Ref<Resource> &p_resource) { return Variant(RefPtr(p_resource)); };
	Array list;
	list.push_back(value(own_file));
	list.push_back(value(nested));
	Dictionary d;
	d["inside"] = value(inside);
	d[value(as_key)] = list;
	obj->dict = d;
	obj->set_meta("also", value(nested));

	obj->clear_internal_resource_paths();
	EXPECT_EQ(u8(inside->get_path()), "");
	EXPECT_EQ(u8(as_key->get_path()), "");
	EXPECT_EQ(u8(nested->get_path()), "");
	EXPECT_EQ(u8(own_file->get_path()), "res://own.tres");
	EXPECT_FALSE(ResourceCache::has("res://scene.tscn::1"));
}

// --- property paths and static types ---

TEST_F(ObjectPropertiesTest, PathsWriteComponentsBackThroughTheSetter) {
	obj->position = Vector2(1, 2);
	const Vector<StringName> y_path = path({ "position", "y" });

	bool valid = false;
	EXPECT_EQ(float(obj->get_indexed(y_path, &valid)), 2.0f);
	EXPECT_TRUE(valid);

	obj->set_indexed(y_path, 5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(obj->position, Vector2(1, 5));
	EXPECT_EQ(obj->position_writes, 1);

	// Two levels down: the dictionary is shared, so the write reaches it.
	Dictionary d;
	d["v"] = Vector2(3, 4);
	obj->dict = d;
	const Vector<StringName> deep = path({ "dict", "v", "x" });
	EXPECT_EQ(float(obj->get_indexed(deep)), 3.0f);
	obj->set_indexed(deep, 9, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Vector2(d["v"]), Vector2(9, 4));

	// Failures: no names, a missing root, a missing member.
	Vector<StringName> none;
	valid = true;
	EXPECT_EQ(obj->get_indexed(none, &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	valid = true;
	obj->set_indexed(none, 1, &valid);
	EXPECT_FALSE(valid);

	const Vector<StringName> missing_member = path({ "position", "q" });
	valid = true;
	EXPECT_EQ(obj->get_indexed(missing_member, &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	obj->set_indexed(missing_member, 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(obj->position_writes, 1);

	const Vector<StringName> missing_root = path({ "nothing", "x" });
	valid = true;
	obj->set_indexed(missing_root, 1, &valid);
	EXPECT_FALSE(valid);
	obj->set_indexed(missing_root, 1); // No flag given: a local one serves.

	// One name is a plain write.
	obj->set_indexed(path({ "speed" }), 4, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(obj->speed, 4);
}

TEST_F(ObjectPropertiesTest, StaticPropertyTypes) {
	struct Case {
		std::vector<const char *> path;
		bool valid;
		Variant::Type type;
	};
	const Case cases[] = {
		{ { "position" }, true, Variant::VECTOR2 },
		{ { "position", "x" }, true, Variant::REAL },
		{ { "position", "q" }, false, Variant::NIL },
		// Members of containers have no static type, even when present.
		{ { "dict", "v" }, false, Variant::NIL },
		{ { "script_var" }, false, Variant::NIL },
		{ {}, false, Variant::NIL },
	};
	for (const Case &c : cases) {
		Vector<StringName> names;
		for (const char *n : c.path) {
			names.push_back(StringName(n));
		}
		bool valid = !c.valid;
		EXPECT_EQ(obj->get_static_property_type_indexed(names, &valid), c.type) << (c.path.empty() ? "" : c.path[0]);
		EXPECT_EQ(valid, c.valid);
	}
	obj->dict["v"] = 1;
	bool valid = true;
	EXPECT_EQ(obj->get_static_property_type_indexed(path({ "dict", "v" }), &valid), Variant::NIL);
	EXPECT_FALSE(valid);

	// The class first, then the script instance.
	TestScriptInstance *si = attach_script();
	si->property_types["script_var"] = Variant::COLOR;
	si->property_types["speed"] = Variant::STRING;
	EXPECT_EQ(obj->get_static_property_type("script_var", &valid), Variant::COLOR);
	EXPECT_TRUE(valid);
	EXPECT_EQ(obj->get_static_property_type("speed", &valid), Variant::INT);
	EXPECT_EQ(obj->get_static_property_type_indexed(path({ "script_var", "r" }), &valid), Variant::REAL);
	EXPECT_TRUE(valid);
	EXPECT_EQ(obj->get_static_property_type("none", &valid), Variant::NIL);
	EXPECT_FALSE(valid);
}

// --- metadata ---

TEST_F(ObjectPropertiesTest, Metadata) {
	ErrorCapture errors;

	obj->set_meta("b", 1);
	obj->set_meta("a", "two");
	obj->set_meta("c", 3.5);
	obj->set_meta("b", 10); // Keeps its place.
	List<String> keys;
	obj->get_meta_list(&keys);
	std::vector<std::string> order;
	for (const List<String>::Element *E = keys.front(); E; E = E->next()) {
		order.push_back(u8(E->get()));
	}
	EXPECT_EQ(order, (std::vector<std::string>{ "b", "a", "c" }));
	EXPECT_EQ(int(obj->get_meta("b")), 10);
	EXPECT_TRUE(obj->has_meta("a"));

	// A NIL value erases; removing a missing key is silent.
	obj->set_meta("a", Variant());
	EXPECT_FALSE(obj->has_meta("a"));
	obj->remove_meta("c");
	obj->remove_meta("never");
	EXPECT_FALSE(obj->has_meta("c"));
	EXPECT_EQ(errors.count(), 0u);

	// Defaults other than NIL are silent, 0, false and "" included.
	EXPECT_EQ(int(obj->get_meta("a", 0)), 0);
	EXPECT_EQ(obj->get_meta("a", false).get_type(), Variant::BOOL);
	EXPECT_EQ(obj->get_meta("a", "").get_type(), Variant::STRING);
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_EQ(obj->get_meta("a").get_type(), Variant::NIL);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Method failed. Returning: Variant()", "The object does not have any 'meta' values with the key 'a'." } }));
	EXPECT_EQ(errors.last().function, "get_meta");
}

// --- scripts ---

TEST_F(ObjectPropertiesTest, ScriptAndInstance) {
	Ref<OprFakeScript> fake;
	fake.instance();
	RefPtr script_ref = fake;

	OprReceptor *receptor = memnew(OprReceptor);
	obj->add_change_receptor(receptor);
	ASSERT_EQ(obj->connect("script_changed", receptor, "on_script_changed"), OK);

	bool destroyed = false;
	TestScriptInstance *si = memnew(TestScriptInstance);
	si->script = script_ref;
	si->destroyed = &destroyed;
	obj->set_script_instance(si);
	// The script becomes the instance's; nothing is notified.
	EXPECT_TRUE(obj->get_script() == script_ref);
	EXPECT_EQ(obj->get_script_instance(), si);
	EXPECT_TRUE(receptor->changes.empty());

	// The same script again changes nothing.
	obj->set_edited(false);
	obj->set_script(script_ref);
	EXPECT_FALSE(destroyed);
	EXPECT_FALSE(obj->is_edited());
	EXPECT_TRUE(receptor->changes.empty());
	EXPECT_EQ(receptor->scripts_changed, 0);

	// "script" reads as the reference and takes a null value as removal.
	bool valid = false;
	EXPECT_TRUE(RefPtr(obj->get("script", &valid)) == script_ref);
	EXPECT_TRUE(valid);
	obj->set("script", Variant(), &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(destroyed);
	EXPECT_EQ(obj->get_script_instance(), nullptr);
	EXPECT_TRUE(obj->get_script().is_null());
	EXPECT_TRUE(obj->is_edited());
	ASSERT_EQ(receptor->changes.size(), 1u);
	EXPECT_EQ(receptor->changes[0].first, obj);
	EXPECT_EQ(receptor->changes[0].second, "");
	EXPECT_EQ(receptor->scripts_changed, 1);

	// A reference that is not a script is kept, with no instance made.
	obj->set_script(script_ref);
	EXPECT_TRUE(obj->get_script() == script_ref);
	EXPECT_EQ(obj->get_script_instance(), nullptr);
	EXPECT_EQ(receptor->changes.size(), 2u);
	EXPECT_EQ(receptor->scripts_changed, 2);
	obj->set_script(RefPtr());
	EXPECT_EQ(receptor->scripts_changed, 3);

	// Replacing the instance deletes the old one; null clears the script.
	bool first_gone = false;
	TestScriptInstance *first = memnew(TestScriptInstance);
	first->script = script_ref;
	first->destroyed = &first_gone;
	obj->set_script_instance(first);
	obj->set_script_instance(first); // The current one: nothing.
	EXPECT_FALSE(first_gone);
	obj->set_script_instance(nullptr);
	EXPECT_TRUE(first_gone);
	EXPECT_TRUE(obj->get_script().is_null());

	// The object deletes its instance with itself.
	bool owned_gone = false;
	OprBase *other = memnew(OprBase);
	TestScriptInstance *owned = memnew(TestScriptInstance);
	owned->destroyed = &owned_gone;
	other->set_script_instance(owned);
	memdelete(other);
	EXPECT_TRUE(owned_gone);

	// Receptors can be removed; an absent one is ignored.
	obj->remove_change_receptor(receptor);
	obj->remove_change_receptor(receptor);
	obj->property_list_changed_notify();
	EXPECT_EQ(receptor->changes.size(), 3u);
	memdelete(receptor);
}

TEST_F(ObjectPropertiesTest, ScriptAndInstanceTogether) {
	ErrorCapture errors;
	Ref<OprFakeScript> fake;
	fake.instance();
	RefPtr script_ref = fake;

	TestScriptInstance *si = memnew(TestScriptInstance);
	obj->set_script_and_instance(RefPtr(), si);
	obj->set_script_and_instance(script_ref, nullptr);
	EXPECT_EQ(obj->get_script_instance(), nullptr);
	EXPECT_EQ(errors.count(), 2u);

	obj->set_script_and_instance(script_ref, si);
	EXPECT_EQ(obj->get_script_instance(), si);
	EXPECT_TRUE(obj->get_script() == script_ref);
	EXPECT_FALSE(obj->is_edited());

	// Refused on an object that has either: the caller keeps the instance.
	TestScriptInstance *spare = memnew(TestScriptInstance);
	obj->set_script_and_instance(script_ref, spare);
	EXPECT_EQ(obj->get_script_instance(), si);
	memdelete(spare);

	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"p_script.is_null()\" is true.", "" },
	                             { "Condition \"!p_instance\" is true.", "" },
	                             { "Condition \"script_instance != nullptr || !script.is_null()\" is true.", "" },
	                         }));
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.function, "set_script_and_instance");
	}
}

// --- per-language bindings ---

TEST_F(ObjectPropertiesTest, ScriptLanguageBindings) {
	ErrorCapture errors;
	OprLanguage language;
	ScriptServer::register_language(&language);
	ASSERT_EQ(ScriptServer::get_language_count(), 1);

	EXPECT_FALSE(obj->has_script_instance_binding(0));
	void *data = obj->get_script_instance_binding(0);
	EXPECT_EQ(data, &language.token);
	EXPECT_EQ(obj->get_script_instance_binding(0), data); // Not asked again.
	EXPECT_EQ(language.allocs, 1);
	EXPECT_TRUE(obj->has_script_instance_binding(0));

	// A language that keeps nothing leaves the slot empty.
	OprBase *other = memnew(OprBase);
	language.give = false;
	EXPECT_EQ(other->get_script_instance_binding(0), nullptr);
	EXPECT_FALSE(other->has_script_instance_binding(0));
	language.give = true;

	// No language at index 1: the server reports it.
	EXPECT_EQ(other->get_script_instance_binding(1), nullptr);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Index p_idx = 1 is out of bounds (_language_count = 1).", "" } }));
	errors.clear();

	EXPECT_EQ(obj->get_script_instance_binding(8), nullptr);
	EXPECT_EQ(obj->get_script_instance_binding(-1), nullptr);
	EXPECT_FALSE(obj->has_script_instance_binding(-1));
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Index p_script_language_index = 8 is out of bounds (MAX_SCRIPT_INSTANCE_BINDINGS = 8).", "" },
	                             { "Index p_script_language_index = -1 is out of bounds (MAX_SCRIPT_INSTANCE_BINDINGS = 8).", "" },
	                             { "Index p_script_language_index = -1 is out of bounds (MAX_SCRIPT_INSTANCE_BINDINGS = 8).", "" },
	                         }));
	EXPECT_EQ(errors.records[0].function, "get_script_instance_binding");

	// A slot set from outside is freed by the language with the object.
	int outside = 0;
	other->set_script_instance_binding(0, &outside);
	EXPECT_EQ(other->get_script_instance_binding(0), &outside);
	memdelete(other);
	memdelete(obj);
	obj = memnew(OprDerived);
	EXPECT_EQ(language.freed, (std::vector<void *>{ &outside, &language.token }));

	ScriptServer::unregister_language(&language);
	EXPECT_EQ(ScriptServer::get_language_count(), 0);
}

void report_to_stderr(void *, const char *, const char *, int, const char *p_error, const char *, ErrorHandlerType) {
	fprintf(stderr, "reported: %s\n", p_error);
}

TEST_F(ObjectPropertiesTest, SettingABindingTwiceIsFatal) {
	EXPECT_DEATH(
	    {
		    ErrorHandlerList handler;
		    handler.errfunc = report_to_stderr;
		    add_error_handler(&handler);
		    int a = 0;
		    obj->set_script_instance_binding(3, &a);
		    obj->set_script_instance_binding(3, &a);
	    },
	    "reported: FATAL: Condition \"_script_instance_bindings\\[p_script_language_index\\] != nullptr\" is true\\.");
}

TEST_F(ObjectPropertiesTest, FinishedLanguagesAreNotAskedToFreeBindings) {
	EXPECT_EXIT(
	    {
		    OprLanguage language;
		    ScriptServer::register_language(&language);
		    obj->get_script_instance_binding(0);
		    ScriptServer::finish_languages();
		    memdelete(obj);
		    obj = nullptr;
		    fprintf(stderr, "freed %d\n", int(language.freed.size()));
		    _exit(0);
	    },
	    ::testing::ExitedWithCode(0), "freed 0");
}

TEST(ScriptServerTest, LanguageRegistry) {
	OprLanguage a, b, c;
	ScriptServer::register_language(&a);
	ScriptServer::register_language(&b);
	ScriptServer::register_language(&c);
	ScriptServer::unregister_language(&a);
	// The last one moves into the freed index; the others keep theirs.
	EXPECT_EQ(ScriptServer::get_language_count(), 2);
	EXPECT_EQ(ScriptServer::get_language(0), &c);
	EXPECT_EQ(ScriptServer::get_language(1), &b);
	ScriptServer::unregister_language(&a); // Not registered: ignored.
	EXPECT_EQ(ScriptServer::get_language_count(), 2);

	ErrorCapture errors;
	EXPECT_EQ(ScriptServer::get_language(-1), nullptr);
	EXPECT_EQ(ScriptServer::get_language(2), nullptr);
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Index p_idx = -1 is out of bounds (_language_count = 2).", "" },
	                             { "Index p_idx = 2 is out of bounds (_language_count = 2).", "" },
	                         }));
	errors.clear();

	std::vector<OprLanguage> more(15);
	for (OprLanguage &l : more) {
		ScriptServer::register_language(&l);
	}
	EXPECT_EQ(ScriptServer::get_language_count(), 16);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"_language_count >= MAX_LANGUAGES\" is true.", "" } }));
	EXPECT_EQ(ScriptServer::get_language(15), &more[13]);

	for (OprLanguage &l : more) {
		ScriptServer::unregister_language(&l);
	}
	ScriptServer::unregister_language(&b);
	ScriptServer::unregister_language(&c);
	EXPECT_EQ(ScriptServer::get_language_count(), 0);
}

// --- editor state ---

TEST_F(ObjectPropertiesTest, EditedStateAndSections) {
	EXPECT_EQ(obj->get_edited_version(), 0u);
	obj->set_edited(false);
	EXPECT_EQ(obj->get_edited_version(), 1u);
	obj->editor_set_section_unfold("Transform", true);
	EXPECT_TRUE(obj->is_edited());
	EXPECT_EQ(obj->get_edited_version(), 2u);
	EXPECT_TRUE(obj->editor_is_section_unfolded("Transform"));
	obj->editor_set_section_unfold("Transform", false);
	EXPECT_FALSE(obj->editor_is_section_unfolded("Transform"));
	EXPECT_EQ(obj->get_edited_version(), 3u);

	EXPECT_TRUE(obj->can_translate_messages());
	obj->set_message_translation(false);
	EXPECT_FALSE(obj->can_translate_messages());
	EXPECT_EQ(u8(obj->tr("Quit")), "Quit");
}

} // namespace
