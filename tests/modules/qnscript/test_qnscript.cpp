#include "tests/modules/qnscript/qnscript_test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qnscript_test;

namespace {

class QNScriptTablesTest : public QNScriptTest {
protected:
	// A chain root <- mid <- leaf, each declaring variables as the compiler
	// numbers them: the base's slots copied first, then its own.
	Ref<QNScript> root, mid, leaf;

	static void declare(const Ref<QNScript> &p_script, const char *p_name, Variant::Type p_type) {
		QNScript::MemberSlot slot;
		slot.index = p_script->member_indices.size();
		p_script->member_indices[StringName(p_name)] = slot;
		p_script->member_properties[StringName(p_name)] = PropertyInfo(p_type, p_name, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_SCRIPT_VARIABLE);
		p_script->members.insert(p_name);
	}
	static void extend(const Ref<QNScript> &p_script, const Ref<QNScript> &p_base) {
		p_script->base = p_base;
		p_script->base_direct = p_base.ptr();
		p_script->member_indices = p_base->member_indices;
	}
	// A function of p_script returning p_value; static or not.
	F *method(const Ref<QNScript> &p_script, const char *p_name, bool p_static, const Variant &p_value) {
		Asm a(p_name);
		a.ret(a.k(p_value));
		F *f = a.done(0);
		f->_static = p_static;
		f->_script = p_script.ptr();
		p_script->member_functions[StringName(p_name)] = f;
		return f;
	}

	void SetUp() override {
		QNScriptTest::SetUp();
		root.instance();
		mid.instance();
		leaf.instance();
		declare(root, "zeta", Variant::INT);
		declare(root, "alpha", Variant::STRING);
		extend(mid, root);
		declare(mid, "mid_b", Variant::REAL);
		extend(leaf, mid);
		declare(leaf, "yy", Variant::BOOL);
		declare(leaf, "aa", Variant::BOOL);
	}
	void TearDown() override {
		leaf = Ref<QNScript>();
		mid = Ref<QNScript>();
		root = Ref<QNScript>();
		QNScriptTest::TearDown();
	}
};

std::vector<std::string> names(const List<PropertyInfo> &p_list) {
	std::vector<std::string> out;
	for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(u8(E->get().name));
	}
	return out;
}

TEST_F(QNScriptTablesTest, SlotsAndPropertyListFollowTheChain) {
	EXPECT_EQ(leaf->member_indices[StringName("zeta")].index, 0);
	EXPECT_EQ(leaf->member_indices[StringName("mid_b")].index, 2);
	EXPECT_EQ(leaf->member_indices[StringName("yy")].index, 3);
	EXPECT_EQ(leaf->member_indices[StringName("aa")].index, 4);
	List<PropertyInfo> props;
	leaf->get_script_property_list(&props);
	EXPECT_EQ(names(props), (std::vector<std::string>{ "zeta", "alpha", "mid_b", "yy", "aa" }));

	EXPECT_EQ(String(leaf->debug_get_member_by_index(3)), "yy");
	EXPECT_EQ(String(leaf->debug_get_member_by_index(5)), "<error>");

	// A described variable without a slot is skipped with an error line.
	mid->member_properties[StringName("ghost")] = PropertyInfo(Variant::INT, "ghost");
	ErrorCapture cap;
	List<PropertyInfo> again;
	leaf->get_script_property_list(&again);
	EXPECT_EQ(names(again), (std::vector<std::string>{ "zeta", "alpha", "mid_b", "yy", "aa" }));
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Condition \"!sptr->member_indices.has(E->key())\" is true. Continuing.", "" } }));
}

TEST_F(QNScriptTablesTest, MethodsAndStaticCalls) {
	method(root, "helper", true, "from root");
	method(root, "instance_only", false, 1);
	F *own = method(leaf, "own", false, 2);
	QNScriptDataType int_type;
	int_type.has_type = true;
	int_type.kind = QNScriptDataType::BUILTIN;
	int_type.builtin_type = Variant::INT;
	own->_argument_count = 2;
	own->argument_types.push_back(int_type);
	own->argument_types.push_back(QNScriptDataType());
	own->return_type = int_type;

	EXPECT_FALSE(leaf->has_method("helper"));
	EXPECT_TRUE(leaf->has_method("own"));
	List<MethodInfo> methods;
	leaf->get_script_method_list(&methods);
	std::vector<std::string> method_names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		method_names.push_back(u8(E->get().name));
	}
	ASSERT_EQ(method_names.size(), 3u);
	EXPECT_EQ(method_names[0], "own");

	MethodInfo mi = leaf->get_method_info("own");
	EXPECT_EQ(u8(mi.name), "own");
	ASSERT_EQ(mi.arguments.size(), 2);
	EXPECT_EQ(mi.arguments.front()->get().type, Variant::INT);
	EXPECT_EQ(mi.arguments.back()->get().type, Variant::NIL);
	EXPECT_EQ(mi.arguments.back()->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_MEANS_ANY));
	EXPECT_EQ(mi.return_info.type, Variant::INT);
	EXPECT_TRUE(leaf->get_method_info("helper").name.empty());

	Variant::CallError err;
	EXPECT_EQ(leaf->call("helper", nullptr, 0, err), Variant("from root"));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	ErrorCapture cap;
	err.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
	EXPECT_EQ(leaf->call("instance_only", nullptr, 0, err).get_type(), Variant::NIL);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Condition \"!E->get()->is_static()\" is true. Returned: Variant()", "Can't call non-static function 'instance_only' in script." } }));
}

TEST_F(QNScriptTablesTest, PropertyHooksFindConstantsAndInnerClasses) {
	Ref<QNScript> inner;
	inner.instance();
	root->constants[StringName("LIMIT")] = 10;
	root->subclasses[StringName("Inner")] = inner;
	leaf->set_source_code("var a");
	Variant v;
	EXPECT_TRUE(leaf->get("LIMIT") == Variant(10));
	EXPECT_EQ(leaf->get("Inner").operator Object *(), inner.ptr());
	EXPECT_EQ(leaf->get("script/source"), Variant("var a"));
	bool valid = true;
	leaf->get("nothing", &valid);
	EXPECT_FALSE(valid);
	// A constant of that name wins over the source.
	root->constants[StringName("script/source")] = "shadowed";
	EXPECT_EQ(leaf->get("script/source"), Variant("shadowed"));

	// Setting the source is handled even when the class cannot rebuild.
	mid->set("script/source", "var b", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(u8(mid->get_source_code()), "var b");
	EXPECT_TRUE(mid->source_changed);
	mid->set("other", 1, &valid);
	EXPECT_FALSE(valid);

	List<PropertyInfo> list;
	leaf->get_property_list(&list);
	bool found = false;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().name == "script/source") {
			found = true;
			EXPECT_EQ(E->get().type, Variant::STRING);
			EXPECT_EQ(E->get().usage, 1048581u);
		}
	}
	EXPECT_TRUE(found);
}

TEST_F(QNScriptTablesTest, ChainQueries) {
	EXPECT_TRUE(leaf->inherits_script(root));
	EXPECT_TRUE(leaf->inherits_script(leaf));
	EXPECT_FALSE(root->inherits_script(leaf));
	EXPECT_FALSE(leaf->inherits_script(Ref<Script>()));
	EXPECT_EQ(leaf->get_base_script().ptr(), mid.ptr());
	EXPECT_TRUE(root->get_base_script().is_null());

	root->native = memnew(QNScriptNativeClass("Node"));
	root->valid = true;
	mid->valid = true;
	EXPECT_EQ(leaf->get_instance_base_type(), StringName("Node"));
	mid->valid = false;
	EXPECT_EQ(leaf->get_instance_base_type(), StringName());

	Vector<StringName> hit_args;
	hit_args.push_back("power");
	root->signals[StringName("hit")] = hit_args;
	EXPECT_TRUE(leaf->has_script_signal("hit"));
	EXPECT_FALSE(leaf->has_script_signal("miss"));
	List<MethodInfo> sigs;
	leaf->get_script_signal_list(&sigs);
	ASSERT_EQ(sigs.size(), 1);
	EXPECT_EQ(u8(sigs.front()->get().name), "hit");
	EXPECT_EQ(u8(sigs.front()->get().arguments.front()->get().name), "power");
	EXPECT_EQ(sigs.front()->get().arguments.front()->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));

	leaf->member_lines[StringName("yy")] = 7;
	EXPECT_EQ(leaf->get_member_line("yy"), 7);
	EXPECT_EQ(leaf->get_member_line("zz"), -1);

	leaf->constants[StringName("K")] = 1;
	leaf->get_constants(nullptr);
	leaf->get_members(nullptr);
	Map<StringName, Variant> consts;
	leaf->get_constants(&consts);
	EXPECT_EQ(consts.size(), 1);
	Set<StringName> members;
	leaf->get_members(&members);
	EXPECT_EQ(members.size(), 2);
	EXPECT_TRUE(members.has("yy"));

	root->exported_defaults[StringName("speed")] = 3;
	leaf->editor_base = root;
	Variant def;
	EXPECT_TRUE(leaf->get_property_default_value("speed", def));
	EXPECT_EQ(def, Variant(3));
	EXPECT_FALSE(leaf->get_property_default_value("none", def));

	EXPECT_FALSE(leaf->has_source_code());
	EXPECT_FALSE(leaf->can_instance());
	EXPECT_FALSE(leaf->is_tool());
	EXPECT_EQ(leaf->get_language(), lang);
	EXPECT_FALSE(leaf->instance_has(nullptr));
}

} // namespace
