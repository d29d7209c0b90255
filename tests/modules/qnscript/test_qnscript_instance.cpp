#include "modules/qnscript/qnscript_compiler.h"
#include "modules/qnscript/qnscript_functions.h"
#include "tests/modules/qnscript/qnscript_test_utils.h"
#include "tests/modules/qnscript/qnscript_tree_builder.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/variant_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qnscript_test;

// The engine class of the compiled scripts' instances.
class InstanceHost : public Object {
	QNCLASS(InstanceHost, Object);
};

namespace {

typedef QP::ClassNode QClass;

class QNScriptInstanceTest : public QNScriptTest {
protected:
	TreeBuilder t;
	Ref<QNScript> script;
	std::vector<Object *> owners;

	static void SetUpTestSuite() {
		register_variant_methods();
	}
	void SetUp() override {
		QNScriptTest::SetUp();
		ClassDB::register_class<Reference>();
		ClassDB::register_class<InstanceHost>();
		for (const char *name : { "Reference", "InstanceHost" }) {
			lang->add_global_constant(name, Variant(memnew(QNScriptNativeClass(name))));
		}
		script.instance();
		t.root->base_type = TreeBuilder::native_type("InstanceHost");
	}
	void TearDown() override {
		for (Object *o : owners) {
			memdelete(o);
		}
		script = Ref<QNScript>();
		QNScriptTest::TearDown();
	}

	Error compile(TreeBuilder &p_tree, bool p_keep_state = false) {
		QNScriptCompiler compiler;
		const Error err = compiler.compile(&p_tree.parser, script.ptr(), p_keep_state);
		EXPECT_EQ(err, OK) << u8(compiler.get_error());
		return err;
	}
	// A new InstanceHost carrying the compiled script (the inner class
	// p_inner when given); its instance, null when none was made.
	QNScriptInstance *attach_new(const char *p_inner = nullptr) {
		Object *o = memnew(InstanceHost);
		owners.push_back(o);
		Ref<QNScript> s = p_inner ? script->subclasses[p_inner] : script;
		o->set_script(RefPtr(s));
		return static_cast<QNScriptInstance *>(o->get_script_instance());
	}
	// "trail.append(p_text)" as a statement.
	QOp *note(const char *p_text) { return t.call(t.id("trail"), "append", { t.k(p_text) }); }
	// A base class and a class extending it, both inner classes of the root.
	std::pair<QClass *, QClass *> chain() {
		QClass *base = t.inner(t.root, "Base");
		base->base_type = TreeBuilder::native_type("InstanceHost");
		QClass *derived = t.inner(t.root, "Derived");
		TreeBuilder::extends(derived, base);
		t.member(base, "trail", t.array({}));
		return { base, derived };
	}
	static Array trail(QNScriptInstance *p_si) {
		Variant v;
		EXPECT_TRUE(p_si->get("trail", v));
		return v;
	}
};

TEST_F(QNScriptInstanceTest, SetAndGetOfMembers) {
	t.member(t.root, "hp", t.k(5)).data_type = TreeBuilder::builtin_type(Variant::INT);
	t.member(t.root, "any");
	// shown's setter stores its argument plus one; its getter doubles it.
	QP::ClassNode::Member &shown = t.member(t.root, "shown", t.k(1));
	shown.setter = "set_shown";
	shown.getter = "get_shown";
	t.func("set_shown", { "v" }, t.block({ t.assign(t.id("shown"), t.op(QOp::OP_ADD, { t.id("v"), t.k(1) })) }));
	t.func("get_shown", {}, t.block({ t.ret(t.op(QOp::OP_MUL, { t.id("shown"), t.k(2) })) }));
	QP::ClassNode::Member &broken = t.member(t.root, "broken", t.k(7));
	broken.setter = "no_such_setter";
	broken.getter = "no_such_getter";
	ASSERT_EQ(compile(t), OK);

	QNScriptInstance *si = attach_new();
	ASSERT_NE(si, nullptr);
	Variant v;
	// Exact type, strict conversion, refused conversion.
	EXPECT_TRUE(si->set("hp", 9));
	EXPECT_TRUE(si->get("hp", v));
	EXPECT_EQ(v, Variant(9));
	EXPECT_TRUE(si->set("hp", 2.75));
	EXPECT_EQ(si->member_values[0], Variant(2));
	EXPECT_FALSE(si->set("hp", Array()));
	EXPECT_EQ(si->member_values[0], Variant(2));
	EXPECT_TRUE(si->set("any", "text"));
	EXPECT_EQ(si->member_values[1], Variant("text"));

	EXPECT_TRUE(si->set("shown", 10));
	EXPECT_EQ(si->member_values[2], Variant(11));
	EXPECT_TRUE(si->get("shown", v));
	EXPECT_EQ(v, Variant(22));

	// A missing setter refuses; a missing getter reads the stored value.
	EXPECT_FALSE(si->set("broken", 1));
	EXPECT_TRUE(si->get("broken", v));
	EXPECT_EQ(v, Variant(7));
	EXPECT_FALSE(si->set("nothing", 1));
	EXPECT_FALSE(si->get("nothing", v));

	// The owner's own property access reaches the instance.
	Object *owner = si->get_owner_object();
	owner->set("hp", 4);
	EXPECT_EQ(owner->get("hp"), Variant(4));
	bool valid = false;
	EXPECT_EQ(si->get_property_type("hp", &valid), Variant::INT);
	EXPECT_TRUE(valid);
	EXPECT_EQ(si->get_property_type("nothing", &valid), Variant::NIL);
	EXPECT_FALSE(valid);
}

TEST_F(QNScriptInstanceTest, SetAndGetFallBackThroughTheChain) {
	std::pair<QClass *, QClass *> c = chain();
	t.constant(c.first, "LIMIT", t.k(3));
	// Base: _set records the name and accepts; _get answers every name.
	t.func(c.first, "_set", { "name", "value" }, t.block({ note("base"), t.ret(t.k(true)) }));
	t.func(c.first, "_get", { "name" }, t.block({ t.ret(t.k("from _get")) }));
	// Derived: _set declines with a value that is not true.
	t.func(c.second, "_set", { "name", "value" }, t.block({ note("derived"), t.ret(t.k(1)) }));
	ASSERT_EQ(compile(t), OK);

	QNScriptInstance *si = attach_new("Derived");
	ASSERT_NE(si, nullptr);
	EXPECT_TRUE(si->set("unknown", 1));
	Array expected;
	expected.push_back("derived");
	expected.push_back("base");
	EXPECT_EQ(Variant(trail(si)), Variant(expected));

	// A constant of the base wins over _get.
	Variant v;
	EXPECT_TRUE(si->get("LIMIT", v));
	EXPECT_EQ(v, Variant(3));
	EXPECT_TRUE(si->get("other", v));
	EXPECT_EQ(v, Variant("from _get"));
}

TEST_F(QNScriptInstanceTest, CallsNotificationsAndMultilevelOrder) {
	std::pair<QClass *, QClass *> c = chain();
	t.func(c.first, "f", {}, t.block({ note("base f") }));
	t.func(c.second, "f", {}, t.block({ note("derived f") }));
	t.func(c.first, "_notification", { "what" }, t.block({ t.call(t.id("trail"), "append", { t.id("what") }) }));
	t.func(c.second, "_notification", { "what" }, t.block({ t.call(t.id("trail"), "append", { t.op(QOp::OP_ADD, { t.id("what"), t.k(100) }) }) }));
	t.func(c.first, "two", { "a", "b" }, t.block({ t.ret(t.op(QOp::OP_ADD, { t.id("a"), t.id("b") })) }));
	c.first->functions[0]->rpc_mode = 1;
	ASSERT_EQ(compile(t), OK);

	QNScriptInstance *si = attach_new("Derived");
	ASSERT_NE(si, nullptr);
	const Variant **none = nullptr;
	si->call_multilevel("f", none, 0);
	si->call_multilevel_reversed("f", none, 0);
	si->notification(7);
	Array expected;
	for (const Variant &e : { Variant("derived f"), Variant("base f"), Variant("base f"), Variant("derived f"), Variant(107), Variant(7) }) {
		expected.push_back(e);
	}
	EXPECT_EQ(Variant(trail(si)), Variant(expected));

	// A call runs the most derived function; a missing one is an invalid method.
	Variant::CallError err;
	const Variant a = 2, b = 3;
	const Variant *args[2] = { &a, &b };
	EXPECT_EQ(si->call("two", args, 2, err), Variant(5));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	si->call("missing", args, 0, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_TRUE(si->has_method("two"));
	EXPECT_FALSE(si->has_method("missing"));

	List<MethodInfo> methods;
	si->get_method_list(&methods);
	bool found = false;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		if (E->get().name == "two") {
			found = true;
			EXPECT_EQ(E->get().flags, uint32_t(METHOD_FLAGS_DEFAULT | METHOD_FLAG_FROM_SCRIPT));
			ASSERT_EQ(E->get().arguments.size(), 2);
			EXPECT_EQ(u8(E->get().arguments.front()->get().name), "arg0");
			EXPECT_EQ(u8(E->get().arguments.back()->get().name), "arg1");
			EXPECT_EQ(E->get().arguments.back()->get().type, Variant::NIL);
			EXPECT_EQ(E->get().arguments.back()->get().usage, 7u);
		}
	}
	EXPECT_TRUE(found);
	// The derived f has no mode: the base's remote mode answers.
	EXPECT_EQ(si->get_rpc_mode("f"), MultiplayerAPI::RPC_MODE_REMOTE);
	EXPECT_EQ(si->get_rpc_mode("two"), MultiplayerAPI::RPC_MODE_DISABLED);
}

TEST_F(QNScriptInstanceTest, PropertyListsAndTheirErrors) {
	std::pair<QClass *, QClass *> c = chain();
	t.member(c.first, "b1");
	t.member(c.second, "d1");
	QP::DictionaryNode *good = t.dict({ { t.k("name"), t.k("extra") }, { t.k("type"), t.k(int(Variant::INT)) }, { t.k("usage"), t.k(3) } });
	QP::DictionaryNode *base_good = t.dict({ { t.k("name"), t.k("from_base") }, { t.k("type"), t.k(int(Variant::STRING)) } });
	QP::ArrayNode *list = t.array({ good,
	    t.dict({ { t.k("type"), t.k(1) } }),
	    t.dict({ { t.k("name"), t.k("x") } }),
	    t.dict({ { t.k("name"), t.k("x") }, { t.k("type"), t.k(27) } }),
	    t.dict({ { t.k("name"), t.k("") }, { t.k("type"), t.k(1) } }) });
	t.func(c.second, "_get_property_list", {}, t.block({ t.ret(list) }));
	t.func(c.first, "_get_property_list", {}, t.block({ t.ret(t.array({ base_good })) }));
	// The root class gives a Dictionary instead of an array.
	t.member(t.root, "r1");
	t.func(t.root, "_get_property_list", {}, t.block({ t.ret(t.dict({})) }));
	ASSERT_EQ(compile(t), OK);

	QNScriptInstance *si = attach_new("Derived");
	ASSERT_NE(si, nullptr);
	List<PropertyInfo> props;
	ErrorCapture cap;
	si->get_property_list(&props);
	EXPECT_EQ(lines(cap), (ErrorLines{
	                          { "Condition \"!d.has(\"name\")\" is true. Continuing.", "" },
	                          { "Condition \"!d.has(\"type\")\" is true. Continuing.", "" },
	                          { "Condition \"pinfo.type < 0 || pinfo.type >= Variant::VARIANT_MAX\" is true. Continuing.", "" },
	                          { "Condition \"pinfo.name == \"\"\" is true. Continuing.", "" },
	                      }));
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		names.push_back(u8(E->get().name));
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "trail", "b1", "d1", "extra", "from_base" }));
	EXPECT_EQ(props.back()->get().usage, 7u);
	EXPECT_EQ(props.back()->prev()->get().usage, 3u);

	QNScriptInstance *root = attach_new();
	ASSERT_NE(root, nullptr);
	List<PropertyInfo> none;
	ErrorCapture cap2;
	root->get_property_list(&none);
	EXPECT_TRUE(none.empty());
	EXPECT_EQ(lines(cap2), (ErrorLines{ { "Condition \"ret.get_type() != Variant::ARRAY\" is true.", "Wrong type for _get_property_list, must be an array of dictionaries." } }));
}

TEST_F(QNScriptInstanceTest, ToString) {
	QClass *text = t.inner(t.root, "Text");
	text->base_type = TreeBuilder::native_type("InstanceHost");
	t.func(text, "_to_string", {}, t.block({ t.ret(t.k("I am text")) }));
	QClass *number = t.inner(t.root, "Number");
	number->base_type = TreeBuilder::native_type("InstanceHost");
	t.func(number, "_to_string", {}, t.block({ t.ret(t.k(5)) }));
	ASSERT_EQ(compile(t), OK);

	bool valid = false;
	EXPECT_EQ(u8(attach_new("Text")->to_string(&valid)), "I am text");
	EXPECT_TRUE(valid);
	EXPECT_EQ(u8(attach_new("Text")->get_owner_object()->to_string()), "I am text");
	ErrorCapture cap;
	EXPECT_EQ(u8(attach_new("Number")->to_string(&valid)), "");
	EXPECT_FALSE(valid);
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Method failed. Returning: String()", "Wrong type for _to_string, must be a String." } }));
	valid = true;
	EXPECT_EQ(u8(attach_new()->to_string(&valid)), "");
	EXPECT_FALSE(valid);
	EXPECT_EQ(u8(attach_new()->to_string(nullptr)), "");
}

TEST_F(QNScriptInstanceTest, KeepStateRecompileCarriesValuesByName) {
	t.member(t.root, "a", t.k(1));
	t.member(t.root, "b", t.k(2));
	t.member(t.root, "c", t.k(3));
	ASSERT_EQ(compile(t), OK);
	QNScriptInstance *si = attach_new();
	ASSERT_NE(si, nullptr);
	si->set("b", "kept b");
	si->set("c", "kept c");

	// The next version drops a and adds d.
	TreeBuilder next;
	next.root->base_type = TreeBuilder::native_type("InstanceHost");
	next.member(next.root, "b", next.k(20));
	next.member(next.root, "c", next.k(30));
	next.member(next.root, "d", next.k(40));
	ASSERT_EQ(compile(next, true), OK);
	EXPECT_EQ(si->member_values.size(), 3);
	Variant v;
	EXPECT_TRUE(si->get("b", v));
	EXPECT_EQ(v, Variant("kept b"));
	EXPECT_TRUE(si->get("c", v));
	EXPECT_EQ(v, Variant("kept c"));
	EXPECT_TRUE(si->get("d", v));
	EXPECT_EQ(v.get_type(), Variant::NIL);
	EXPECT_FALSE(si->get("a", v));
	EXPECT_EQ(si->member_index_cache.size(), 3);
	EXPECT_EQ(si->member_index_cache["d"], 2);
}

// --- instancing ---

TEST_F(QNScriptInstanceTest, AttachingMakesAnInitialisedInstance) {
	t.member(t.root, "hp", t.k(30));
	t.member(t.root, "later");
	ASSERT_EQ(compile(t), OK);
	QNScriptInstance *si = attach_new();
	ASSERT_NE(si, nullptr);
	Object *owner = si->get_owner_object();
	EXPECT_EQ(si->script.ptr(), script.ptr());
	EXPECT_FALSE(si->owner_is_reference);
	EXPECT_EQ(si->member_values.size(), 2);
	EXPECT_EQ(si->member_values[0], Variant(30));
	EXPECT_EQ(si->member_index_cache["later"], 1);
	EXPECT_TRUE(script->instance_has(owner));
	EXPECT_EQ(Ref<Script>(owner->get_script()).ptr(), script.ptr());

	// Detaching destroys the instance and forgets the owner.
	owner->set_script(RefPtr());
	EXPECT_EQ(owner->get_script_instance(), nullptr);
	EXPECT_FALSE(script->instance_has(owner));
}

TEST_F(QNScriptInstanceTest, AttachingToAnObjectOfAnotherClassIsRefused) {
	ASSERT_EQ(compile(t), OK);
	Ref<Reference> other;
	other.instance();
	ErrorCapture cap;
	other->set_script(RefPtr(script));
	EXPECT_EQ(other->get_script_instance(), nullptr);
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Method failed. Returning: nullptr", "Script inherits from native type 'InstanceHost', so it can't be instanced in object of type 'Reference'." } }));
	EXPECT_FALSE(script->instance_has(other.ptr()));
}

TEST_F(QNScriptInstanceTest, NewMakesObjectsWithInstances) {
	// _init(hp) stores its argument.
	t.member(t.root, "hp");
	t.func("_init", { "v" }, t.block({ t.assign(t.id("hp"), t.id("v")) }));
	QClass *ref = t.inner(t.root, "Counted");
	ref->base_type = TreeBuilder::native_type("Reference");
	t.member(ref, "n", t.k(1));
	ASSERT_EQ(compile(t), OK);

	Variant::CallError err;
	const Variant hp = 12;
	const Variant *args[1] = { &hp };
	Variant made = script->call("new", args, 1, err);
	ASSERT_EQ(err.error, Variant::CallError::CALL_OK);
	Object *o = made;
	ASSERT_NE(o, nullptr);
	owners.push_back(o);
	EXPECT_EQ(o->get_class(), "InstanceHost");
	EXPECT_EQ(o->get("hp"), Variant(12));
	EXPECT_TRUE(script->instance_has(o));

	// A Reference comes back counted and dies with its last reference.
	Variant counted = script->subclasses["Counted"]->call("new", args, 0, err);
	ASSERT_EQ(err.error, Variant::CallError::CALL_OK);
	Ref<Reference> r = RefPtr(counted);
	ASSERT_TRUE(r.is_valid());
	EXPECT_EQ(r->get("n"), Variant(1));
	EXPECT_TRUE(static_cast<QNScriptInstance *>(r->get_script_instance())->owner_is_reference);
	const ObjectID id = r->get_instance_id();
	r = Ref<Reference>();
	counted = Variant();
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_TRUE(script->subclasses["Counted"]->instances.empty());
}

TEST_F(QNScriptInstanceTest, FailedInitialisersAndUnmakeableScripts) {
	t.func("_init", { "v" }, t.block({}));
	ASSERT_EQ(compile(t), OK);

	// new without the initializer's argument: the object is freed.
	Variant::CallError err;
	const int before = ObjectDB::get_object_count();
	ErrorCapture cap;
	EXPECT_EQ(script->call("new", nullptr, 0, err).get_type(), Variant::NIL);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ObjectDB::get_object_count(), before);
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Condition \"r_error.error != Variant::CallError::CALL_OK\" is true. Returned: nullptr", "" } }));
	EXPECT_TRUE(script->instances.empty());

	// Attaching runs the initializer without arguments: the object stays,
	// without a script.
	QNScriptInstance *si = attach_new();
	EXPECT_EQ(si, nullptr);
	EXPECT_TRUE(Ref<Script>(owners.back()->get_script()).is_null());
	EXPECT_TRUE(script->instances.empty());

	// An invalid script makes nothing.
	script->valid = false;
	EXPECT_EQ(script->call("new", nullptr, 0, err).get_type(), Variant::NIL);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(ObjectDB::get_object_count(), before + 1);

	// An engine class that cannot be made.
	script->valid = true;
	script->native = Ref<QNScriptNativeClass>(memnew(QNScriptNativeClass("NoSuchClass")));
	ErrorCapture cap2;
	EXPECT_EQ(script->call("new", nullptr, 0, err).get_type(), Variant::NIL);
	ASSERT_FALSE(cap2.records.empty());
	EXPECT_EQ(cap2.last().error, "Condition \"!owner\" is true. Returned: Variant()");
	EXPECT_EQ(cap2.last().message, "Can't inherit from a virtual class.");
}

TEST_F(QNScriptInstanceTest, InstanceDictionariesRoundTrip) {
	t.member(t.root, "hp", t.k(1));
	t.member(t.root, "name", t.k("none"));
	QClass *inner = t.inner(t.root, "Part");
	inner->base_type = TreeBuilder::native_type("InstanceHost");
	t.member(inner, "size", t.k(2));
	// The script is found through the resource cache under its path.
	script->set_path("res://dict_owner.qn");
	script->path = "res://dict_owner.qn";
	ASSERT_EQ(compile(t), OK);

	QNScriptInstance *si = attach_new("Part");
	ASSERT_NE(si, nullptr);
	si->set("size", 40);
	Variant d;
	Variant::CallError err;
	const Variant owner_value = si->get_owner_object();
	const Variant *args[1] = { &owner_value };
	QNScriptFunctions::call(QNScriptFunctions::INST2DICT, args, 1, d, err);
	ASSERT_EQ(err.error, Variant::CallError::CALL_OK);

	// The copy is a new object of the same inner class with the values of
	// the dictionary, members missing from it keeping their initial values.
	Dictionary dict = d;
	dict["unknown"] = 5;
	const Variant dict_value = dict;
	const Variant *dict_args[1] = { &dict_value };
	Variant made;
	QNScriptFunctions::call(QNScriptFunctions::DICT2INST, dict_args, 1, made, err);
	ASSERT_EQ(err.error, Variant::CallError::CALL_OK);
	Object *copy = made;
	ASSERT_NE(copy, nullptr);
	owners.push_back(copy);
	EXPECT_NE(copy, si->get_owner_object());
	EXPECT_EQ(copy->get("size"), Variant(40));
	ASSERT_NE(copy->get_script_instance(), nullptr);
	EXPECT_EQ(static_cast<QNScriptInstance *>(copy->get_script_instance())->script.ptr(), script->subclasses["Part"].ptr());

	Dictionary outer;
	outer["@path"] = "res://dict_owner.qn";
	outer["hp"] = 8;
	const Variant outer_value = outer;
	const Variant *outer_args[1] = { &outer_value };
	QNScriptFunctions::call(QNScriptFunctions::DICT2INST, outer_args, 1, made, err);
	ASSERT_EQ(err.error, Variant::CallError::CALL_OK);
	copy = made;
	ASSERT_NE(copy, nullptr);
	owners.push_back(copy);
	EXPECT_EQ(copy->get("hp"), Variant(8));
	EXPECT_EQ(copy->get("name"), Variant("none"));
}

TEST_F(QNScriptInstanceTest, EditorPlaceholdersFollowTheSource) {
	// In the editor a script that cannot run gets a placeholder.
	Engine *engine = memnew(Engine);
	engine->set_editor_hint(true);
	script->set_source_code("\"unterminated");
	Object *o = memnew(InstanceHost);
	owners.push_back(o);
	o->set_script(RefPtr(script));
	ASSERT_NE(o->get_script_instance(), nullptr);
	EXPECT_TRUE(o->get_script_instance()->is_placeholder_instance());
	EXPECT_EQ(script->placeholders.size(), 1);
	// The source did not parse: the placeholder falls back, and later
	// updates do nothing until the source changes.
	EXPECT_TRUE(script->uses_placeholder_fallback());
	EXPECT_FALSE(script->_update_exports());
	EXPECT_TRUE(script->uses_placeholder_fallback());
	script->set_source_code("");
	EXPECT_TRUE(script->_update_exports());
	EXPECT_FALSE(script->uses_placeholder_fallback());
	EXPECT_FALSE(script->_update_exports());

	o->set_script(RefPtr());
	EXPECT_TRUE(script->placeholders.empty());
	memdelete(engine);
}

} // namespace
