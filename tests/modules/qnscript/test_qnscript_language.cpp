#include "tests/modules/qnscript/qnscript_test_utils.h"

#include "core/engine.h"
#include "core/global_constants.h"
#include "core/script_debugger.h"
#include "modules/qnscript/qnscript_functions.h"
#include "modules/qnscript/register_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace qnscript_test;

namespace {

class QNScriptLanguageTest : public QNScriptTest {};

// Engine classes with and without a leading underscore, to check the
// global names made from them.
class _QNDirHelper : public Object {
	QNCLASS(_QNDirHelper, Object);
};
class _QNTakenHelper : public Object {
	QNCLASS(_QNTakenHelper, Object);
};
class QNTakenHelper : public Object {
	QNCLASS(QNTakenHelper, Object);
};

Variant global(QNScriptLanguage *p_lang, const char *p_name) {
	const Map<StringName, int>::Element *E = p_lang->get_global_map().find(StringName(p_name));
	return E ? p_lang->get_global_array()[E->get()] : Variant("<absent>");
}

TEST_F(QNScriptLanguageTest, IdentityAndSettings) {
	EXPECT_EQ(QNScriptLanguage::get_singleton(), lang);
	EXPECT_EQ(u8(lang->get_name()), "QNScript");
	EXPECT_EQ(u8(lang->get_type()), "QNScript");
	EXPECT_EQ(u8(lang->get_extension()), "qn");
	EXPECT_EQ(lang->execute_file("res://x.qn"), OK);
	EXPECT_TRUE(lang->handles_global_class_type("QNScript"));
	EXPECT_FALSE(lang->handles_global_class_type("Script"));
	EXPECT_TRUE(lang->supports_file_inheritance());
	EXPECT_EQ(lang->strings._init, StringName("_init"));
	EXPECT_EQ(lang->strings._script_source, StringName("script/source"));

	const struct {
		const char *name;
		Variant value;
	} defaults[] = {
		{ "debug/settings/qnscript/max_call_stack", 1024 },
		{ "debug/qnscript/warnings/enable", true },
		{ "debug/qnscript/warnings/treat_warnings_as_errors", false },
		{ "debug/qnscript/warnings/exclude_addons", true },
		{ "debug/qnscript/completion/autocomplete_setters_and_getters", false },
		// One per warning code: the unsafe ones and unused class variables off.
		{ "debug/qnscript/warnings/unassigned_variable", true },
		{ "debug/qnscript/warnings/unused_class_variable", false },
		{ "debug/qnscript/warnings/unused_argument", true },
		{ "debug/qnscript/warnings/unsafe_property_access", false },
		{ "debug/qnscript/warnings/unsafe_call_argument", false },
		{ "debug/qnscript/warnings/export_hint_type_mistmatch", true },
	};
	for (const auto &d : defaults) {
		EXPECT_EQ(settings->get_setting(d.name), d.value) << d.name;
	}
	// Without a debugger there is no call-stack array.
	EXPECT_EQ(lang->_debug_max_call_stack, 0);
	EXPECT_EQ(lang->_call_stack, nullptr);
	EXPECT_EQ(lang->_debug_parse_err_line, -1);

	ErrorCapture cap;
	QNScriptLanguage *second = memnew(QNScriptLanguage);
	EXPECT_EQ(QNScriptLanguage::get_singleton(), lang);
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Condition \"singleton\" is true.", "" } }));
	memdelete(second);
	EXPECT_EQ(QNScriptLanguage::get_singleton(), lang);
}

TEST_F(QNScriptLanguageTest, DebuggerSizesTheCallStackAndClampsTheSetting) {
	NullDebugger debugger;
	ScriptDebugger::singleton = &debugger;
	for (int setting : { 3, 0, -2 }) {
		make_language(setting);
		const int expected = setting < 1 ? 1 : setting;
		EXPECT_EQ(lang->_debug_max_call_stack, expected);
		EXPECT_EQ(lang->get_max_call_depth(), expected);
		EXPECT_NE(lang->_call_stack, nullptr);
	}
	ScriptDebugger::singleton = nullptr;
}

TEST_F(QNScriptLanguageTest, GlobalsKeepTheirIndex) {
	lang->add_global_constant("A", 1);
	lang->add_global_constant("B", 2);
	const int index_a = lang->get_global_map()[StringName("A")];
	const int size = lang->get_global_array_size();
	lang->add_global_constant("A", 10);
	EXPECT_EQ(lang->get_global_map()[StringName("A")], index_a);
	EXPECT_EQ(lang->get_global_array_size(), size);
	EXPECT_EQ(lang->get_global_array()[index_a], Variant(10));

	lang->add_named_global_constant("Game", 1);
	lang->add_named_global_constant("Game", 2);
	EXPECT_EQ(lang->get_named_globals_map()[StringName("Game")], Variant(2));
	lang->remove_named_global_constant("Game");
	EXPECT_FALSE(lang->get_named_globals_map().has("Game"));
	ErrorCapture cap;
	lang->remove_named_global_constant("Game");
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Condition \"!named_globals.has(p_name)\" is true.", "" } }));
}

TEST_F(QNScriptLanguageTest, InitFillsConstantsClassesAndSingletons) {
	ClassDB::register_class<_QNDirHelper>();
	ClassDB::register_class<_QNTakenHelper>();
	ClassDB::register_class<QNTakenHelper>();
	ASSERT_EQ(Engine::get_singleton(), nullptr);
	Engine *engine = memnew(Engine);
	Object *single = memnew(Object);
	Engine::get_singleton()->add_singleton(Engine::Singleton("QNTestSingleton", single));

	const bool own_constants = GlobalConstants::get_global_constant_count() == 0;
	if (own_constants) {
		register_global_constants();
	}
	lang->init();
	ASSERT_GT(GlobalConstants::get_global_constant_count(), 0);
	const char *first = GlobalConstants::get_global_constant_name(0);
	EXPECT_EQ(global(lang, first), Variant(int64_t(GlobalConstants::get_global_constant_value(0))));
	EXPECT_EQ(lang->get_global_map()[StringName(first)], 0);

	EXPECT_EQ(global(lang, "PI").get_type(), Variant::REAL);
	EXPECT_EQ(double(global(lang, "PI")), 3.141592653589793);
	EXPECT_EQ(double(global(lang, "TAU")), 6.283185307179586);
	EXPECT_TRUE(std::isinf(double(global(lang, "INF"))));
	EXPECT_GT(double(global(lang, "INF")), 1e300);
	Variant nan = global(lang, "NAN");
	EXPECT_TRUE(std::isnan(double(nan)));

	Ref<QNScriptNativeClass> dir = RefPtr(global(lang, "QNDirHelper"));
	ASSERT_TRUE(dir.is_valid());
	EXPECT_EQ(dir->get_name(), StringName("_QNDirHelper"));
	EXPECT_EQ(global(lang, "_QNDirHelper"), Variant("<absent>"));
	// The class without the underscore keeps the name.
	Ref<QNScriptNativeClass> taken = RefPtr(global(lang, "QNTakenHelper"));
	ASSERT_TRUE(taken.is_valid());
	EXPECT_EQ(taken->get_name(), StringName("QNTakenHelper"));

	EXPECT_EQ(global(lang, "QNTestSingleton"), Variant(single));

	memdelete(engine);
	memdelete(single);
	if (own_constants) {
		unregister_global_constants();
	}
}

TEST_F(QNScriptLanguageTest, NativeClassWrapper) {
	ClassDB::register_class<Reference>();
	ClassDB::register_class<QNTakenHelper>();
	Ref<QNScriptNativeClass> nc = memnew(QNScriptNativeClass("QNTakenHelper"));
	Variant made = nc->_new();
	Object *obj = made;
	ASSERT_NE(obj, nullptr);
	EXPECT_EQ(u8(obj->get_class()), "QNTakenHelper");
	memdelete(obj);

	Ref<QNScriptNativeClass> ref_class = memnew(QNScriptNativeClass("Reference"));
	Variant ref_made = ref_class->_new();
	Ref<Reference> held = RefPtr(ref_made);
	ASSERT_TRUE(held.is_valid());
	EXPECT_EQ(held->reference_get_count(), 2); // The value and this handle.

	Ref<QNScriptNativeClass> missing = memnew(QNScriptNativeClass("NoSuchClassAnywhere"));
	ErrorCapture cap;
	EXPECT_EQ(missing->_new().get_type(), Variant::NIL);
	ASSERT_FALSE(cap.records.empty());
	EXPECT_EQ(cap.last().error, "Condition \"!o\" is true. Returned: Variant()");
	EXPECT_EQ(cap.last().message, "Class type: 'NoSuchClassAnywhere' is not instantiable.");
}

TEST_F(QNScriptLanguageTest, KeywordLists) {
	List<String> words;
	lang->get_reserved_words(&words);
	std::vector<std::string> got;
	for (const List<String>::Element *E = words.front(); E; E = E->next()) {
		got.push_back(u8(E->get()));
	}
	// The 53 keywords, then the 91 built-in functions in id order.
	ASSERT_EQ(got.size(), 144u);
	EXPECT_EQ(got[0], "and");
	EXPECT_EQ(got[13], "self");
	EXPECT_EQ(got[52], "puppetsync");
	EXPECT_EQ(got[53], "sin");
	EXPECT_EQ(got[143], "deep_equal");
	EXPECT_EQ(std::count(got.begin(), got.end(), "while"), 1);

	for (const char *w : { "break", "continue", "elif", "else", "if", "for", "match", "pass", "return", "while" }) {
		EXPECT_TRUE(lang->is_control_flow_keyword(w)) << w;
	}
	for (const char *w : { "If", "whiles", "func", "", "yield" }) {
		EXPECT_FALSE(lang->is_control_flow_keyword(w)) << w;
	}
}

TEST_F(QNScriptLanguageTest, PublicFunctionsAndConstants) {
	List<MethodInfo> funcs;
	lang->get_public_functions(&funcs);
	ASSERT_EQ(funcs.size(), 94);
	EXPECT_EQ(u8(funcs.front()->get().name), "sin");
	EXPECT_EQ(u8(funcs.front()->get().name), u8(QNScriptFunctions::get_info(QNScriptFunctions::Function(0)).name));
	const MethodInfo &preload = funcs.back()->prev()->prev()->get();
	const MethodInfo &yield = funcs.back()->prev()->get();
	const MethodInfo &assert_info = funcs.back()->get();
	EXPECT_EQ(u8(preload.name), "preload");
	ASSERT_EQ(preload.arguments.size(), 1);
	EXPECT_EQ(preload.arguments.front()->get().type, Variant::STRING);
	EXPECT_EQ(u8(preload.arguments.front()->get().name), "path");
	EXPECT_EQ(preload.return_info.type, Variant::OBJECT);
	EXPECT_EQ(preload.return_info.hint, PROPERTY_HINT_RESOURCE_TYPE);
	EXPECT_EQ(u8(preload.return_info.hint_string), "Resource");
	EXPECT_TRUE(preload.default_arguments.empty());

	EXPECT_EQ(u8(yield.name), "yield");
	ASSERT_EQ(yield.arguments.size(), 2);
	EXPECT_EQ(yield.arguments.front()->get().type, Variant::OBJECT);
	EXPECT_EQ(u8(yield.arguments.back()->get().name), "signal");
	ASSERT_EQ(yield.default_arguments.size(), 2);
	EXPECT_EQ(yield.default_arguments[0].get_type(), Variant::NIL);
	EXPECT_EQ(yield.default_arguments[1], Variant(String()));
	EXPECT_EQ(u8(yield.return_info.hint_string), "QNScriptFunctionState");

	EXPECT_EQ(u8(assert_info.name), "assert");
	ASSERT_EQ(assert_info.arguments.size(), 2);
	EXPECT_EQ(assert_info.arguments.front()->get().type, Variant::BOOL);
	EXPECT_EQ(assert_info.default_arguments.size(), 1);
	EXPECT_EQ(assert_info.return_info.type, Variant::NIL);
	EXPECT_EQ(assert_info.return_info.usage, uint32_t(PROPERTY_USAGE_DEFAULT));

	// Appends only: two calls give both lists.
	List<std::pair<String, Variant>> consts;
	lang->get_public_constants(&consts);
	lang->get_public_constants(&consts);
	ASSERT_EQ(consts.size(), 8);
	std::vector<std::string> names;
	for (const List<std::pair<String, Variant>>::Element *E = consts.front(); E; E = E->next()) {
		names.push_back(u8(E->get().first));
		EXPECT_EQ(E->get().second.get_type(), Variant::REAL);
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "PI", "TAU", "INF", "NAN", "PI", "TAU", "INF", "NAN" }));
	EXPECT_EQ(double(consts.front()->get().second), 3.141592653589793);
	EXPECT_EQ(double(consts.front()->next()->get().second), 6.283185307179586);
	EXPECT_TRUE(std::isinf(double(consts.front()->next()->next()->get().second)));
	const double nan = consts.back()->get().second;
	EXPECT_NE(nan, nan);
}

TEST_F(QNScriptLanguageTest, OrphanSubclassesAreTakenOnce) {
	Ref<QNScript> inner;
	inner.instance();
	lang->add_orphan_subclass("res://a.qn::Inner", inner->get_instance_id());
	EXPECT_EQ(lang->get_orphan_subclass("res://a.qn::Inner").ptr(), inner.ptr());
	EXPECT_TRUE(lang->get_orphan_subclass("res://a.qn::Inner").is_null());
	EXPECT_TRUE(lang->get_orphan_subclass("res://never.qn::X").is_null());
	// A dead or foreign object gives null.
	Object *other = memnew(Object);
	lang->add_orphan_subclass("res://b.qn::Other", other->get_instance_id());
	EXPECT_TRUE(lang->get_orphan_subclass("res://b.qn::Other").is_null());
	memdelete(other);
}

TEST_F(QNScriptLanguageTest, ScriptsAndFunctionsJoinTheLanguageLists) {
	EXPECT_TRUE(lang->script_list.empty());
	{
		Ref<QNScript> s;
		s.instance();
		EXPECT_EQ(lang->script_list.first()->self(), s.ptr());
		F *f = memnew(F);
		EXPECT_EQ(lang->function_list.first()->self(), f);
		EXPECT_EQ(String(f->get_name()), "<anonymous>");
		memdelete(f);
		EXPECT_TRUE(lang->function_list.empty());
	}
	EXPECT_TRUE(lang->script_list.empty());
}

TEST_F(QNScriptLanguageTest, DestructionBreaksReferencesBetweenScripts) {
	// Two scripts that name each other as argument and member types keep
	// each other alive until the language goes.
	Ref<QNScript> a, b;
	a.instance();
	b.instance();
	{
		F *fa = memnew(F);
		QNScriptDataType ta;
		ta.has_type = true;
		ta.kind = QNScriptDataType::QNSCRIPT;
		ta.script_type = b.ptr();
		ta.script_type_ref = b;
		fa->argument_types.push_back(ta);
		fa->return_type = ta;
		a->member_functions[StringName("f")] = fa;
		QNScript::MemberSlot slot;
		slot.data_type.script_type = a.ptr();
		slot.data_type.script_type_ref = a;
		b->member_indices[StringName("m")] = slot;
	}
	const ObjectID ida = a->get_instance_id();
	const ObjectID idb = b->get_instance_id();
	a = Ref<QNScript>();
	b = Ref<QNScript>();
	EXPECT_NE(ObjectDB::get_instance(ida), nullptr);
	memdelete(lang);
	lang = nullptr;
	EXPECT_EQ(ObjectDB::get_instance(ida), nullptr);
	EXPECT_EQ(ObjectDB::get_instance(idb), nullptr);
	make_language();
}

TEST_F(QNScriptLanguageTest, CurrentStackInfoWithoutDebuggerIsEmpty) {
	EXPECT_EQ(lang->debug_get_current_stack_info().size(), 0);
	EXPECT_FALSE(lang->debug_break("Breakpoint", true));
}

TEST_F(QNScriptLanguageTest, GlobalClassNameOfAnUnreadableFileIsEmpty) {
	String base = "untouched";
	String icon = "untouched";
	EXPECT_EQ(u8(lang->get_global_class_name("/nonexistent/dir/x.qn", &base, &icon)), "");
	EXPECT_EQ(u8(base), "untouched");
	EXPECT_EQ(u8(icon), "untouched");
}

TEST_F(QNScriptLanguageTest, ModuleRegistration) {
	memdelete(lang);
	lang = nullptr;
	const int before = ScriptServer::get_language_count();
	register_qnscript_types();
	ASSERT_EQ(ScriptServer::get_language_count(), before + 1);
	ScriptLanguage *registered = ScriptServer::get_language(before);
	EXPECT_EQ(registered, QNScriptLanguage::get_singleton());
	EXPECT_EQ(u8(registered->get_name()), "QNScript");

	Object *made = ClassDB::instance("QNScript");
	QNScript *script = Object::cast_to<QNScript>(made);
	ASSERT_NE(script, nullptr);
	Ref<QNScript> held(script);
	EXPECT_FALSE(held->is_valid());
	EXPECT_FALSE(held->can_instance());
	EXPECT_EQ(held->get_language(), registered);
	held = Ref<QNScript>();

	unregister_qnscript_types();
	EXPECT_EQ(ScriptServer::get_language_count(), before);
	EXPECT_EQ(QNScriptLanguage::get_singleton(), nullptr);
	make_language();
}

} // namespace
