#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/engine.h"
#include "core/io/config_file.h"
#include "core/project_settings.h"
#include "core/script_language.h"

#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_os.h"
#include "tests/core/test_script_instance.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Scripts, script instances, placeholders, the language registry and the
// global script classes. The classes here are prefixed "Sl".

namespace {

const uint32_t SCRIPT_DEFAULT_VALUE = 1 << 17;

// A language that writes what it is asked to a shared log.
class SlLanguage : public ScriptLanguage {
public:
	std::string name;
	std::vector<std::string> *log = nullptr;

	explicit SlLanguage(const std::string &p_name = "Sl", std::vector<std::string> *p_log = nullptr)
	    : name(p_name), log(p_log) {}

	void note(const std::string &p_what) {
		if (log) {
			log->push_back(name + " " + p_what);
		}
	}
	virtual String get_name() const override { return String(name.c_str()); }
	virtual void init() override { note("init"); }
	virtual void finish() override { note("finish"); }
	virtual void thread_enter() override { note("thread_enter"); }
	virtual void thread_exit() override { note("thread_exit"); }
};

// A script whose declarations the test sets. It makes TestScriptInstance
// objects when it can be instanced, and placeholders otherwise.
class SlScript : public Script {
	QNCLASS(SlScript, Script);

public:
	bool instanceable = false;
	bool tool = false;
	bool valid = true;
	bool fallback = false;
	String code;
	List<PropertyInfo> props;
	Map<StringName, Variant> defaults;
	Map<StringName, Variant> consts;
	List<MethodInfo> methods;
	List<MethodInfo> signals;
	ScriptLanguage *language = nullptr;

	int creates = 0;
	int last_keep_state = -1;
	std::vector<PlaceHolderScriptInstance *> erased;
	// Called with the owner while the instance is made.
	void (*on_create)(Object *) = nullptr;

	virtual bool can_instance() const override { return instanceable; }
	virtual Ref<Script> get_base_script() const override { return Ref<Script>(); }
	virtual bool inherits_script(const Ref<Script> &p_script) const override { return p_script.ptr() == this; }
	virtual StringName get_instance_base_type() const override { return "Object"; }
	virtual ScriptInstance *instance_create(Object *p_this) override {
		creates++;
		if (on_create) {
			on_create(p_this);
		}
		TestScriptInstance *si = memnew(TestScriptInstance);
		si->script = RefPtr(Ref<Script>(this));
		return si;
	}
	virtual PlaceHolderScriptInstance *placeholder_instance_create(Object *p_this) override {
		PlaceHolderScriptInstance *ph = memnew(PlaceHolderScriptInstance(language, Ref<Script>(this), p_this));
		ph->update(props, defaults);
		return ph;
	}
	virtual bool instance_has(const Object *p_this) const override { return p_this && p_this->get_script_instance() && Ref<Script>(p_this->get_script()).ptr() == this; }
	virtual bool has_source_code() const override { return !code.empty(); }
	virtual String get_source_code() const override { return code; }
	virtual void set_source_code(const String &p_code) override { code = p_code; }
	virtual Error reload(bool p_keep_state) override {
		last_keep_state = p_keep_state;
		return p_keep_state ? ERR_ALREADY_IN_USE : OK;
	}
	virtual bool has_method(const StringName &p_method) const override {
		for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
			if (E->get().name == String(p_method)) {
				return true;
			}
		}
		return false;
	}
	virtual MethodInfo get_method_info(const StringName &p_method) const override { return MethodInfo(p_method); }
	virtual bool is_tool() const override { return tool; }
	virtual bool is_valid() const override { return valid; }
	virtual ScriptLanguage *get_language() const override { return language; }
	virtual bool has_script_signal(const StringName &p_signal) const override {
		for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
			if (E->get().name == String(p_signal)) {
				return true;
			}
		}
		return false;
	}
	virtual void get_script_signal_list(List<MethodInfo> *r_signals) const override {
		for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
			r_signals->push_back(E->get());
		}
	}
	virtual bool get_property_default_value(const StringName &p_property, Variant &r_value) const override {
		const Map<StringName, Variant>::Element *E = defaults.find(p_property);
		if (!E) {
			return false;
		}
		r_value = E->value();
		return true;
	}
	virtual void get_script_method_list(List<MethodInfo> *p_list) const override {
		for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
			p_list->push_back(E->get());
		}
	}
	virtual void get_script_property_list(List<PropertyInfo> *p_list) const override {
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			p_list->push_back(E->get());
		}
	}
	virtual void get_constants(Map<StringName, Variant> *p_constants) override {
		for (const Map<StringName, Variant>::Element *E = consts.front(); E; E = E->next()) {
			(*p_constants)[E->key()] = E->value();
		}
	}
	virtual bool uses_placeholder_fallback() const override { return fallback; }

	// Declares an exported property with its default.
	void declare(const char *p_name, const Variant &p_default) {
		props.push_back(PropertyInfo(p_default.get_type(), p_name));
		defaults[p_name] = p_default;
	}

protected:
	virtual void _placeholder_erased(PlaceHolderScriptInstance *p_placeholder) override { erased.push_back(p_placeholder); }
};

// Hears "script_changed" and change notifications.
class SlHost : public Object {
	QNCLASS(SlHost, Object);

public:
	int scripts_changed = 0;
	int receptor_calls = 0;

	void on_script_changed() { scripts_changed++; }
	int native() { return 7; }

protected:
	virtual void _changed_callback(Object *p_changed, const char *p_prop) override { receptor_calls++; }

	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_script_changed"), &SlHost::on_script_changed);
		ClassDB::bind_method(D_METHOD("native"), &SlHost::native);
		ADD_SIGNAL(MethodInfo("native_signal"));
	}
};

class ScriptLanguageTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
		ClassDB::register_class<Resource>();
		ClassDB::register_virtual_class<Script>();
		ClassDB::register_class<SlScript>();
		ClassDB::register_class<SlHost>();
	}

	Ref<SlScript> make_script() {
		Ref<SlScript> s;
		s.instance();
		return s;
	}

	static std::vector<std::string> names(const List<PropertyInfo> &p_list) {
		std::vector<std::string> out;
		for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
			out.push_back(u8(E->get().name) + ":" + std::to_string(E->get().usage));
		}
		return out;
	}
};

// --- script instances ---

TEST_F(ScriptLanguageTest, CallPacksLeadingArgumentsUpToTheFirstNil) {
	TestScriptInstance si;
	std::vector<int> seen;
	si.methods["m"] = [&seen](const Variant **p_args, int p_count, Variant::CallError &) {
		for (int i = 0; i < p_count; i++) {
			seen.push_back(int(*p_args[i]));
		}
		return Variant(p_count);
	};
	struct Case {
		std::vector<Variant> args;
		std::vector<int> passed;
	};
	const std::vector<Case> cases = {
		{ {}, {} },
		{ { 1, 2 }, { 1, 2 } },
		{ { 1, Variant(), 3 }, { 1 } },
		{ { Variant(), 2 }, {} },
		{ { 1, 2, 3, 4, 5, 6, 7, 8 }, { 1, 2, 3, 4, 5, 6, 7, 8 } },
	};
	for (const Case &c : cases) {
		std::vector<Variant> a = c.args;
		a.resize(8);
		seen.clear();
		Variant ret = si.call("m", a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
		EXPECT_EQ(seen, c.passed);
		EXPECT_EQ(int(ret), int(c.passed.size()));
		seen.clear();
		si.call_multilevel("m", a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
		EXPECT_EQ(seen, c.passed);
	}
}

TEST_F(ScriptLanguageTest, PropertyStateTakesStoredPropertiesThatAnswer) {
	TestScriptInstance si;
	si.properties["kept"] = 1;
	si.properties["editor_only"] = 2;
	si.properties["also"] = String("x");
	si.property_list.push_back(PropertyInfo(Variant::INT, "kept", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
	si.property_list.push_back(PropertyInfo(Variant::INT, "editor_only", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
	si.property_list.push_back(PropertyInfo(Variant::INT, "unanswered", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT));
	si.property_list.push_back(PropertyInfo(Variant::STRING, "also", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT));

	List<std::pair<StringName, Variant>> state;
	state.push_back({ StringName("before"), Variant(0) });
	si.get_property_state(state);
	std::vector<std::string> got;
	for (const List<std::pair<StringName, Variant>>::Element *E = state.front(); E; E = E->next()) {
		got.push_back(u8(E->get().first) + "=" + u8(E->get().second));
	}
	EXPECT_EQ(got, (std::vector<std::string>{ "before=0", "kept=1", "also=x" }));
}

// --- placeholders ---

TEST_F(ScriptLanguageTest, PlaceholderKeepsOnlyValuesThatDifferFromDefaults) {
	SlLanguage language;
	Ref<SlScript> s = make_script();
	s->language = &language;
	s->declare("speed", 10);
	s->declare("label", String("a"));
	s->consts["LIMIT"] = 99;

	PlaceHolderScriptInstance *ph = s->placeholder_instance_create(nullptr);
	EXPECT_TRUE(ph->is_placeholder_instance());
	EXPECT_EQ(ph->get_language(), &language);
	EXPECT_TRUE(ph->get_script() == RefPtr(s));
	EXPECT_EQ(ph->get_owner_object(), nullptr);

	// Every declared property reads as its default and is marked so.
	Variant v;
	EXPECT_TRUE(ph->get("speed", v));
	EXPECT_EQ(int(v), 10);
	EXPECT_TRUE(ph->get("LIMIT", v));
	EXPECT_EQ(int(v), 99);
	EXPECT_FALSE(ph->get("unknown", v));
	List<PropertyInfo> list;
	ph->get_property_list(&list);
	const std::string dflt = std::to_string(PROPERTY_USAGE_DEFAULT | SCRIPT_DEFAULT_VALUE);
	EXPECT_EQ(names(list), (std::vector<std::string>{ "speed:" + dflt, "label:" + dflt }));

	// A value that differs is stored: the mark goes and its type is known.
	bool valid = false;
	EXPECT_EQ(ph->get_property_type("speed", &valid), Variant::NIL);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(ph->set("speed", 25));
	EXPECT_TRUE(ph->get("speed", v));
	EXPECT_EQ(int(v), 25);
	EXPECT_EQ(ph->get_property_type("speed", &valid), Variant::INT);
	EXPECT_TRUE(valid);
	EXPECT_EQ(ph->get_property_type("LIMIT", &valid), Variant::INT);
	EXPECT_TRUE(valid);
	list.clear();
	ph->get_property_list(&list);
	EXPECT_EQ(names(list), (std::vector<std::string>{ "speed:" + std::to_string(PROPERTY_USAGE_DEFAULT), "label:" + dflt }));

	// Back to the default removes it again; get still answers the default.
	EXPECT_TRUE(ph->set("speed", 10));
	EXPECT_EQ(ph->get_property_type("speed", &valid), Variant::NIL);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(ph->get("speed", v));
	EXPECT_EQ(int(v), 10);
	list.clear();
	ph->get_property_list(&list);
	EXPECT_EQ(names(list), (std::vector<std::string>{ "speed:" + dflt, "label:" + dflt }));

	// Writing the default of an unstored property stores nothing.
	EXPECT_TRUE(ph->set("label", String("a")));
	EXPECT_EQ(ph->get_property_type("label", &valid), Variant::NIL);

	// Undeclared properties are refused, and the fallback declines them.
	EXPECT_FALSE(ph->set("unknown", 1));
	valid = true;
	ph->property_set_fallback("unknown", 1, &valid);
	EXPECT_FALSE(valid);
	valid = true;
	EXPECT_EQ(ph->property_get_fallback("speed", &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);

	memdelete(ph);
	ASSERT_EQ(s->erased.size(), 1u);
	EXPECT_EQ(s->erased[0], ph);
}

TEST_F(ScriptLanguageTest, PlaceholderCallsFailSoTheClassAnswers) {
	Ref<SlScript> s = make_script();
	s->methods.push_back(MethodInfo("scripted"));
	PlaceHolderScriptInstance ph(nullptr, s, nullptr);

	Variant::CallError ce;
	const Variant arg = 5;
	const Variant *args[1] = { &arg };
	EXPECT_EQ(ph.call("scripted", args, 1, ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(ph.call("scripted", 1, 2).get_type(), Variant::NIL);

	// Without the fallback the script's methods are listed.
	EXPECT_TRUE(ph.has_method("scripted"));
	EXPECT_FALSE(ph.has_method("other"));
	List<MethodInfo> methods;
	ph.get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(u8(methods.front()->get().name), "scripted");

	// On an object, the call goes on to the bound method.
	Engine *created = Engine::get_singleton() ? nullptr : memnew(Engine);
	const bool was_editor = Engine::get_singleton()->is_editor_hint();
	Engine::get_singleton()->set_editor_hint(true);
	SlHost *host = memnew(SlHost);
	host->set_script(s);
	ASSERT_NE(host->get_script_instance(), nullptr);
	EXPECT_TRUE(host->get_script_instance()->is_placeholder_instance());
	EXPECT_EQ(int(host->call("native")), 7);
	memdelete(host);
	Engine::get_singleton()->set_editor_hint(was_editor);
	if (created) {
		memdelete(created);
	}
}

TEST_F(ScriptLanguageTest, PlaceholderUpdateFollowsTheScript) {
	Ref<SlScript> s = make_script();
	s->declare("kept", 1);
	s->declare("retyped", 2);
	s->declare("dropped", 3);
	s->declare("reset", 4);
	PlaceHolderScriptInstance *ph = s->placeholder_instance_create(nullptr);
	ASSERT_TRUE(ph->set("kept", 10));
	ASSERT_TRUE(ph->set("retyped", 20));
	ASSERT_TRUE(ph->set("dropped", 30));
	ASSERT_TRUE(ph->set("reset", 40));

	// The new declaration: "retyped" is now a String, "dropped" is gone,
	// "reset" has the stored value as its new default, "fresh" is new.
	List<PropertyInfo> props;
	props.push_back(PropertyInfo(Variant::INT, "kept"));
	props.push_back(PropertyInfo(Variant::STRING, "retyped"));
	props.push_back(PropertyInfo(Variant::INT, "reset"));
	props.push_back(PropertyInfo(Variant::INT, "fresh"));
	Map<StringName, Variant> defaults;
	defaults["kept"] = 1;
	defaults["retyped"] = String("two");
	defaults["reset"] = 40;
	defaults["fresh"] = 5;
	s->props = props;
	s->defaults = defaults;
	s->consts["K"] = 1;
	ph->update(props, defaults);

	bool valid = false;
	Variant v;
	// A value that still fits stays.
	EXPECT_EQ(ph->get_property_type("kept", &valid), Variant::INT);
	ASSERT_TRUE(ph->get("kept", v));
	EXPECT_EQ(int(v), 10);
	// A value of the old type is replaced by the new default, which then
	// equals the default and is not stored.
	EXPECT_EQ(ph->get_property_type("retyped", &valid), Variant::NIL);
	EXPECT_FALSE(valid);
	ASSERT_TRUE(ph->get("retyped", v));
	EXPECT_EQ(u8(v), "two");
	// A property that disappeared is dropped; one equal to its default too.
	EXPECT_FALSE(ph->get("dropped", v));
	EXPECT_EQ(ph->get_property_type("reset", &valid), Variant::NIL);
	EXPECT_EQ(ph->get_property_type("fresh", &valid), Variant::NIL);
	// The constants are read again.
	EXPECT_EQ(ph->get_property_type("K", &valid), Variant::INT);
	EXPECT_TRUE(valid);

	List<PropertyInfo> list;
	ph->get_property_list(&list);
	const std::string dflt = std::to_string(PROPERTY_USAGE_DEFAULT | SCRIPT_DEFAULT_VALUE);
	EXPECT_EQ(names(list), (std::vector<std::string>{ "kept:" + std::to_string(PROPERTY_USAGE_DEFAULT), "retyped:" + dflt, "reset:" + dflt, "fresh:" + dflt }));
	memdelete(ph);
}

TEST_F(ScriptLanguageTest, PlaceholderUpdateNotifiesItsOwner) {
	Engine *created = Engine::get_singleton() ? nullptr : memnew(Engine);
	const bool was_editor = Engine::get_singleton()->is_editor_hint();
	Engine::get_singleton()->set_editor_hint(true);

	Ref<SlScript> s = make_script();
	s->declare("speed", 1);
	SlHost *host = memnew(SlHost);
	SlHost *receptor = memnew(SlHost);
	host->set_script(s);
	host->add_change_receptor(receptor);
	host->set_edited(false);

	PlaceHolderScriptInstance *ph = static_cast<PlaceHolderScriptInstance *>(host->get_script_instance());
	ASSERT_TRUE(ph && ph->is_placeholder_instance());
	EXPECT_EQ(ph->get_owner_object(), host);
	ph->update(s->props, s->defaults);
	EXPECT_TRUE(host->is_edited());
	EXPECT_EQ(receptor->receptor_calls, 1);

	// Through the object: the placeholder answers the script's properties.
	bool valid = false;
	host->set("speed", 8, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(int(host->get("speed")), 8);

	// A placeholder that is not the owner's instance does not notify it.
	PlaceHolderScriptInstance other(nullptr, s, host);
	other.update(s->props, s->defaults);
	EXPECT_EQ(receptor->receptor_calls, 1);

	host->remove_change_receptor(receptor);
	memdelete(receptor);
	memdelete(host);
	Engine::get_singleton()->set_editor_hint(was_editor);
	if (created) {
		memdelete(created);
	}
}

TEST_F(ScriptLanguageTest, PlaceholderFallbackRecordsEveryWrite) {
	Ref<SlScript> s = make_script();
	s->fallback = true;
	s->declare("declared", 1);
	s->methods.push_back(MethodInfo("scripted"));
	s->consts["C"] = String("c");
	PlaceHolderScriptInstance *ph = s->placeholder_instance_create(nullptr);

	// Writes go to the fallback, never to set.
	EXPECT_FALSE(ph->set("declared", 2));
	Variant v;
	EXPECT_FALSE(ph->get("declared", v));

	bool valid = true;
	ph->property_set_fallback("extra", 3.5, &valid);
	EXPECT_FALSE(valid); // Recorded, but reported as not set.
	ph->property_set_fallback("extra", 4.5, &valid);
	ph->property_set_fallback("declared", 2, &valid);
	EXPECT_FALSE(valid);

	valid = false;
	EXPECT_DOUBLE_EQ(double(ph->property_get_fallback("extra", &valid)), 4.5);
	EXPECT_TRUE(valid);
	valid = false;
	EXPECT_EQ(u8(ph->property_get_fallback("C", &valid)), "c");
	EXPECT_TRUE(valid);
	EXPECT_EQ(ph->property_get_fallback("never", &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(ph->get("extra", v));
	EXPECT_DOUBLE_EQ(double(v), 4.5);

	// The new name is listed once with usage 8197; nothing is marked default.
	List<PropertyInfo> list;
	ph->get_property_list(&list);
	EXPECT_EQ(names(list), (std::vector<std::string>{ "declared:" + std::to_string(PROPERTY_USAGE_DEFAULT), "extra:8197" }));
	EXPECT_EQ(list.back()->get().type, Variant::REAL);

	// Methods are hidden.
	EXPECT_FALSE(ph->has_method("scripted"));
	List<MethodInfo> methods;
	ph->get_method_list(&methods);
	EXPECT_TRUE(methods.empty());
	memdelete(ph);
}

// --- attaching scripts to objects ---

TEST_F(ScriptLanguageTest, AttachingMakesAnInstanceOnlyWhenTheScriptCanRun) {
	Engine *created = Engine::get_singleton() ? nullptr : memnew(Engine);
	Engine *engine = Engine::get_singleton();
	const bool was_editor = engine->is_editor_hint();

	struct Case {
		bool instanceable;
		bool editor;
		const char *expected; // "running", "placeholder" or "none".
	};
	const Case cases[] = {
		{ true, false, "running" },
		{ true, true, "running" },
		{ false, true, "placeholder" },
		{ false, false, "none" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		engine->set_editor_hint(c.editor);
		Ref<SlScript> s = make_script();
		s->instanceable = c.instanceable;
		SlHost *host = memnew(SlHost);
		ASSERT_EQ(host->connect("script_changed", host, "on_script_changed"), OK);

		host->set_script(s);
		EXPECT_TRUE(host->get_script() == RefPtr(s));
		EXPECT_EQ(host->scripts_changed, 1);
		ScriptInstance *si = host->get_script_instance();
		const std::string kind = !si ? "none" : (si->is_placeholder_instance() ? "placeholder" : "running");
		EXPECT_EQ(kind, c.expected);
		EXPECT_EQ(s->creates, c.instanceable ? 1 : 0);

		// The same script again changes nothing.
		host->set_script(s);
		EXPECT_EQ(host->get_script_instance(), si);
		EXPECT_EQ(host->scripts_changed, 1);

		// Detaching deletes the instance; a placeholder tells its script.
		host->set_script(RefPtr());
		EXPECT_EQ(host->get_script_instance(), nullptr);
		EXPECT_TRUE(host->get_script().is_null());
		EXPECT_EQ(host->scripts_changed, 2);
		EXPECT_EQ(s->erased.size(), std::string(c.expected) == "placeholder" ? 1u : 0u);
		memdelete(host);
	}
	engine->set_editor_hint(was_editor);
	if (created) {
		memdelete(created);
	}
}

TEST_F(ScriptLanguageTest, TheOwnerIsLockedWhileTheInstanceIsMade) {
	Ref<SlScript> s = make_script();
	s->instanceable = true;
	s->on_create = [](Object *p_owner) {
		// A free now would pull the object out from under set_script.
		Variant::CallError ce;
		p_owner->call("free", nullptr, 0, ce);
	};
	SlHost *host = memnew(SlHost);
	ErrorCapture errors;
	host->set_script(s);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Object is locked and can't be freed.");
	EXPECT_NE(host->get_script_instance(), nullptr);
	memdelete(host);
}

TEST_F(ScriptLanguageTest, ScriptSignalsBelongToTheObject) {
	Ref<SlScript> s = make_script();
	s->signals.push_back(MethodInfo("scripted_signal"));
	SlHost *host = memnew(SlHost);
	SlHost *target = memnew(SlHost);
	host->set_script(s);

	EXPECT_TRUE(host->has_signal("scripted_signal"));
	EXPECT_TRUE(host->has_signal("native_signal"));
	EXPECT_FALSE(host->has_signal("nothing"));
	List<MethodInfo> signals;
	host->get_signal_list(&signals);
	ASSERT_FALSE(signals.empty());
	// The script's signals come first.
	EXPECT_EQ(u8(signals.front()->get().name), "scripted_signal");

	EXPECT_EQ(host->connect("scripted_signal", target, "on_script_changed"), OK);
	EXPECT_EQ(host->emit_signal("scripted_signal"), OK);
	EXPECT_EQ(target->scripts_changed, 1);

	// An unknown signal is refused while the script is valid; a script that
	// failed to load does not block connections.
	{
		ErrorCapture errors;
		EXPECT_EQ(host->connect("unknown", target, "on_script_changed"), ERR_INVALID_PARAMETER);
		EXPECT_EQ(errors.count(), 1u);
	}
	s->valid = false;
	EXPECT_EQ(host->connect("unknown", target, "on_script_changed"), OK);

	memdelete(host);
	memdelete(target);
}

TEST_F(ScriptLanguageTest, CallErrorTextsNameTheScriptFile) {
	struct Case {
		const char *path;
		const char *expected;
	};
	const Case cases[] = {
		{ "res://dir/mover.sl", "'SlHost(mover.sl)::nope': Method not found." },
		{ "", "'SlHost::nope': Method not found." },
		{ "res://pack.res::3", "'SlHost::nope': Method not found." },
	};
	for (const Case &c : cases) {
		Ref<SlScript> s = make_script();
		s->set_path(c.path);
		SlHost *host = memnew(SlHost);
		host->set_script(s);
		Variant::CallError ce;
		ce.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		EXPECT_EQ(u8(Variant::get_call_error_text(host, "nope", nullptr, 0, ce)), c.expected);
		memdelete(host);
	}
}

// --- the script-facing methods of Script ---

TEST_F(ScriptLanguageTest, ScriptFacingMethods) {
	Ref<SlScript> s = make_script();
	s->declare("speed", 3);
	s->methods.push_back(MethodInfo("run"));
	s->signals.push_back(MethodInfo("done"));
	s->consts["A"] = 1;
	s->consts["B"] = String("b");
	s->tool = true;
	Object *o = s.ptr();

	EXPECT_FALSE(s->editor_can_reload_from_file());
	EXPECT_EQ(bool(o->call("is_tool")), true);
	EXPECT_EQ(bool(o->call("can_instance")), false);
	EXPECT_EQ(u8(o->call("get_instance_base_type")), "Object");
	EXPECT_EQ(bool(o->call("has_script_signal", "done")), true);
	EXPECT_EQ(bool(o->call("has_script_signal", "other")), false);

	// "reload" defaults keep_state to false.
	EXPECT_EQ(int(o->call("reload")), int(OK));
	EXPECT_EQ(s->last_keep_state, 0);
	EXPECT_EQ(int(o->call("reload", true)), int(ERR_ALREADY_IN_USE));
	EXPECT_EQ(s->last_keep_state, 1);

	// "source_code" is a property, neither stored nor shown.
	bool valid = false;
	o->set("source_code", String("pass"), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(u8(o->call("get_source_code")), "pass");
	EXPECT_TRUE(bool(o->call("has_source_code")));
	List<PropertyInfo> plist;
	o->get_property_list(&plist);
	bool listed = false;
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (E->get().name == "source_code") {
			listed = true;
			EXPECT_EQ(E->get().usage, 0u);
			EXPECT_EQ(E->get().type, Variant::STRING);
		}
	}
	EXPECT_TRUE(listed);

	EXPECT_EQ(int(o->call("get_property_default_value", "speed")), 3);
	EXPECT_EQ(o->call("get_property_default_value", "missing").get_type(), Variant::NIL);

	Array props = o->call("get_script_property_list");
	ASSERT_EQ(props.size(), 1);
	EXPECT_EQ(u8(Dictionary(props[0])["name"]), "speed");
	EXPECT_EQ(int(Dictionary(props[0])["type"]), int(Variant::INT));
	Array methods = o->call("get_script_method_list");
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(u8(Dictionary(methods[0])["name"]), "run");
	Array signals = o->call("get_script_signal_list");
	ASSERT_EQ(signals.size(), 1);
	EXPECT_EQ(u8(Dictionary(signals[0])["name"]), "done");

	Dictionary constants = o->call("get_script_constant_map");
	EXPECT_EQ(constants.size(), 2);
	EXPECT_EQ(int(constants["A"]), 1);
	EXPECT_EQ(u8(constants["B"]), "b");
	EXPECT_EQ(Variant(constants.keys()[0]).get_type(), Variant::STRING);
	s->consts.clear();
	EXPECT_TRUE(Dictionary(o->call("get_script_constant_map")).empty());

	// instance_has goes to the script's own answer.
	SlHost *host = memnew(SlHost);
	EXPECT_FALSE(bool(o->call("instance_has", host)));
	s->instanceable = true;
	host->set_script(s);
	EXPECT_TRUE(bool(o->call("instance_has", host)));
	memdelete(host);

	EXPECT_TRUE(ClassDB::class_exists("Script"));
	EXPECT_FALSE(ClassDB::can_instance("Script"));
}

// --- the language registry ---

TEST(ScriptLanguageRegistryTest, StartAndThreadHooksRunInIndexOrder) {
	std::vector<std::string> log;
	SlLanguage a("a", &log), b("b", &log), c("c", &log);
	const int before = ScriptServer::get_language_count();
	ScriptServer::register_language(&a);
	ScriptServer::register_language(&b);
	ScriptServer::register_language(&c);
	ScriptServer::unregister_language(&a); // c moves to a's index.

	ScriptServer::init_languages();
	ScriptServer::thread_enter();
	ScriptServer::thread_exit();
	EXPECT_EQ(log, (std::vector<std::string>{ "c init", "b init", "c thread_enter", "b thread_enter", "c thread_exit", "b thread_exit" }));

	ScriptServer::unregister_language(&b);
	ScriptServer::unregister_language(&c);
	EXPECT_EQ(ScriptServer::get_language_count(), before);

	// With nothing registered the hooks do nothing.
	log.clear();
	ScriptServer::thread_enter();
	EXPECT_TRUE(log.empty());
}

TEST(ScriptLanguageRegistryTest, FinishingStopsTheLanguagesAndEmptiesTheClasses) {
	// In a child: finishing the languages is for good.
	EXPECT_EXIT(
	    {
		    std::vector<std::string> log;
		    SlLanguage a("a", &log);
		    SlLanguage b("b", &log);
		    ScriptServer::register_language(&a);
		    ScriptServer::register_language(&b);
		    ScriptServer::add_global_class("Mover", "Node", "a", "res://mover.sl");
		    ScriptServer::finish_languages();
		    fprintf(stderr, "%s,%s finished=%d classes=%d\n", log[0].c_str(), log[1].c_str(), int(ScriptServer::are_languages_finished()), int(ScriptServer::is_global_class("Mover")));
		    _exit(0);
	    },
	    ::testing::ExitedWithCode(0), "a finish,b finish finished=1 classes=0");
}

TEST(ScriptLanguageRegistryTest, Switches) {
	EXPECT_TRUE(ScriptServer::is_scripting_enabled());
	ScriptServer::set_scripting_enabled(false);
	EXPECT_FALSE(ScriptServer::is_scripting_enabled());
	ScriptServer::set_scripting_enabled(true);
	EXPECT_FALSE(ScriptServer::is_reload_scripts_on_save_enabled());
	ScriptServer::set_reload_scripts_on_save(true);
	EXPECT_TRUE(ScriptServer::is_reload_scripts_on_save_enabled());
	ScriptServer::set_reload_scripts_on_save(false);
}

// --- global script classes ---

// Project settings kept in a real settings file, with a count of saves.
class GlobalScriptClassTest : public ::testing::Test {
protected:
	TestOS os;
	std::string dir;
	ProjectSettings *settings = nullptr;

	static void SetUpTestSuite() {
		ClassDB::register_class<ConfigFile>();
	}

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_script");
		ASSERT_FALSE(dir.empty());
		settings = memnew(ProjectSettings);
		settings->set_resource_path(String::utf8(dir.c_str()));
		ScriptServer::global_classes_clear();
	}

	void TearDown() override {
		ScriptServer::global_classes_clear();
		if (settings) {
			memdelete(settings);
		}
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	// Whether the project file was written since the last call.
	bool saved() {
		const std::string path = dir + "/project.quarn";
		const bool exists = std::filesystem::exists(path);
		std::error_code ec;
		std::filesystem::remove(path, ec);
		return exists;
	}

	static std::vector<std::string> class_list() {
		List<StringName> list;
		ScriptServer::get_global_class_list(&list);
		std::vector<std::string> out;
		for (const List<StringName>::Element *E = list.front(); E; E = E->next()) {
			out.push_back(u8(E->get()));
		}
		return out;
	}
};

TEST_F(GlobalScriptClassTest, QueriesWalkTheInheritanceChain) {
	ScriptServer::add_global_class("C", "B", "sl", "res://c.sl");
	ScriptServer::add_global_class("B", "A", "sl", "res://b.sl");
	ScriptServer::add_global_class("A", "Node", "other", "res://a.other");

	EXPECT_TRUE(ScriptServer::is_global_class("B"));
	EXPECT_FALSE(ScriptServer::is_global_class("Node"));
	EXPECT_EQ(u8(ScriptServer::get_global_class_base("C")), "B");
	EXPECT_EQ(u8(ScriptServer::get_global_class_native_base("C")), "Node");
	EXPECT_EQ(u8(ScriptServer::get_global_class_path("A")), "res://a.other");
	EXPECT_EQ(u8(ScriptServer::get_global_class_language("A")), "other");

	// Adding again replaces the entry; removing an absent one is silent.
	ScriptServer::add_global_class("A", "Resource", "sl", "res://a2.sl");
	EXPECT_EQ(u8(ScriptServer::get_global_class_native_base("C")), "Resource");
	EXPECT_EQ(u8(ScriptServer::get_global_class_path("A")), "res://a2.sl");
	ScriptServer::remove_global_class("A");
	ScriptServer::remove_global_class("A");
	EXPECT_FALSE(ScriptServer::is_global_class("A"));
	EXPECT_EQ(u8(ScriptServer::get_global_class_native_base("C")), "A");

	// Names that are not global classes report and answer empty.
	ErrorCapture errors;
	EXPECT_TRUE(ScriptServer::get_global_class_language("Node") == StringName());
	EXPECT_EQ(u8(ScriptServer::get_global_class_path("Node")), "");
	EXPECT_EQ(u8(ScriptServer::get_global_class_base("Node")), "");
	EXPECT_EQ(u8(ScriptServer::get_global_class_native_base("Node")), "");
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!global_classes.has(p_class)\" is true. Returned: StringName()", "" },
	                             { "Condition \"!global_classes.has(p_class)\" is true. Returned: String()", "" },
	                             { "Condition \"!global_classes.has(p_class)\" is true. Returned: String()", "" },
	                             { "Condition \"!global_classes.has(p_class)\" is true. Returned: String()", "" },
	                         }));
}

TEST_F(GlobalScriptClassTest, CyclesAreRefused) {
	const std::string cond = "Condition \"p_class == p_base || (global_classes.has(p_base) && get_global_class_native_base(p_base) == p_class)\" is true.";
	ErrorCapture errors;
	ScriptServer::add_global_class("Self", "Self", "sl", "res://self.sl");
	EXPECT_FALSE(ScriptServer::is_global_class("Self"));

	ScriptServer::add_global_class("B", "A", "sl", "res://b.sl");
	ScriptServer::add_global_class("A", "B", "sl", "res://a.sl");
	EXPECT_FALSE(ScriptServer::is_global_class("A"));
	EXPECT_EQ(lines(errors), (ErrorLines{ { cond, "Cyclic inheritance in script class." }, { cond, "Cyclic inheritance in script class." } }));
	errors.clear();

	// A class declared again with a base below it would close a longer loop
	// that the walk up the chain would follow for ever: refused too, and
	// the previous entry stays.
	ScriptServer::add_global_class("A", "Node", "sl", "res://a.sl");
	ScriptServer::add_global_class("C", "B", "sl", "res://c.sl");
	ScriptServer::add_global_class("A", "C", "sl", "res://a_new.sl");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Cyclic inheritance in script class.");
	EXPECT_EQ(u8(ScriptServer::get_global_class_base("A")), "Node");
	EXPECT_EQ(u8(ScriptServer::get_global_class_path("A")), "res://a.sl");
	EXPECT_EQ(u8(ScriptServer::get_global_class_native_base("C")), "Node");
}

TEST_F(GlobalScriptClassTest, ListIsSortedByCodePointAndAppended) {
	for (const char *name : { "zeta", "Beta", "alpha", "Alpha", "_under" }) {
		ScriptServer::add_global_class(name, "Node", "sl", "res://x.sl");
	}
	List<StringName> list;
	list.push_back("existing");
	ScriptServer::get_global_class_list(&list);
	std::vector<std::string> got;
	for (const List<StringName>::Element *E = list.front(); E; E = E->next()) {
		got.push_back(u8(E->get()));
	}
	EXPECT_EQ(got, (std::vector<std::string>{ "existing", "Alpha", "Beta", "_under", "alpha", "zeta" }));
}

TEST_F(GlobalScriptClassTest, SavedTableLoadsBackAtStart) {
	ScriptServer::add_global_class("Mover", "Node", "sl", "res://mover.sl");
	ScriptServer::add_global_class("Enemy", "Mover", "sl", "res://enemy.sl");
	ScriptServer::save_global_classes();
	ASSERT_TRUE(std::filesystem::exists(dir + "/project.quarn"));

	// The setting is an array of dictionaries in list order, keys in order.
	Array arr = settings->get_setting("_global_script_classes");
	ASSERT_EQ(arr.size(), 2);
	std::vector<std::string> got;
	for (int i = 0; i < arr.size(); i++) {
		Dictionary d = arr[i];
		Array keys = d.keys();
		for (int k = 0; k < keys.size(); k++) {
			got.push_back(u8(keys[k]) + "=" + u8(d[keys[k]]));
		}
	}
	EXPECT_EQ(got, (std::vector<std::string>{
	                   "class=Enemy", "language=sl", "path=res://enemy.sl", "base=Mover",
	                   "class=Mover", "language=sl", "path=res://mover.sl", "base=Node" }));

	// A fresh start loads the project file and reads the table back.
	ScriptServer::global_classes_clear();
	memdelete(settings);
	settings = memnew(ProjectSettings);
	ASSERT_EQ(settings->setup(String::utf8(dir.c_str()), String()), OK);
	ScriptServer::init_languages();
	EXPECT_EQ(class_list(), (std::vector<std::string>{ "Enemy", "Mover" }));
	EXPECT_EQ(u8(ScriptServer::get_global_class_base("Enemy")), "Mover");
	EXPECT_EQ(u8(ScriptServer::get_global_class_path("Mover")), "res://mover.sl");
	EXPECT_EQ(u8(ScriptServer::get_global_class_language("Mover")), "sl");
}

TEST_F(GlobalScriptClassTest, SavingWritesOnlyChanges) {
	// An empty table with no setting writes nothing.
	ScriptServer::save_global_classes();
	EXPECT_FALSE(saved());
	EXPECT_FALSE(settings->has_setting("_global_script_classes"));

	ScriptServer::add_global_class("Mover", "Node", "sl", "res://mover.sl");
	ScriptServer::save_global_classes();
	EXPECT_TRUE(saved());
	ScriptServer::save_global_classes();
	EXPECT_FALSE(saved());

	ScriptServer::add_global_class("Mover", "Node2D", "sl", "res://mover.sl");
	ScriptServer::save_global_classes();
	EXPECT_TRUE(saved());
	EXPECT_EQ(u8(Dictionary(Array(settings->get_setting("_global_script_classes"))[0])["base"]), "Node2D");

	// Emptying the table removes the setting and saves.
	ScriptServer::global_classes_clear();
	ScriptServer::save_global_classes();
	EXPECT_TRUE(saved());
	EXPECT_FALSE(settings->has_setting("_global_script_classes"));
}

TEST_F(GlobalScriptClassTest, MalformedSettingLoadsWhatIsComplete) {
	Array entries;
	Dictionary good;
	good["class"] = "Good";
	good["language"] = "sl";
	good["path"] = "res://good.sl";
	good["base"] = "Node";
	entries.push_back(good);
	Dictionary partial = good.duplicate();
	partial["class"] = "Partial";
	partial.erase("path");
	entries.push_back(partial);
	entries.push_back(42);
	entries.push_back(String("text"));
	Dictionary self = good.duplicate();
	self["class"] = "Node"; // Its own base: refused with an error line.
	entries.push_back(self);
	settings->set_setting("_global_script_classes", entries);

	ScriptServer::add_global_class("Stale", "Node", "sl", "res://stale.sl");
	ErrorCapture errors;
	ScriptServer::init_languages();
	EXPECT_EQ(class_list(), (std::vector<std::string>{ "Good" }));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Cyclic inheritance in script class.");

	// A setting that is not an array loads nothing.
	settings->set_setting("_global_script_classes", String("broken"));
	ScriptServer::init_languages();
	EXPECT_TRUE(class_list().empty());
}

TEST_F(GlobalScriptClassTest, NoProjectSettingsNoSetting) {
	memdelete(settings);
	settings = nullptr;
	ScriptServer::add_global_class("Mover", "Node", "sl", "res://mover.sl");
	ErrorCapture errors;
	ScriptServer::save_global_classes();
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Parameter \"settings\" is null.");
	// Start-up with no settings just empties the table.
	ScriptServer::init_languages();
	EXPECT_TRUE(class_list().empty());
	EXPECT_FALSE(saved());
}

} // namespace
