#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/os/input_event.h"
#include "core/os/main_loop.h"
#include "core/resource.h"

#include "tests/core/test_bindings.h"
#include "tests/core/test_script_instance.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The main loop base: with no script it does nothing; with one, every
// operation forwards to the script's method of the same purpose.

namespace {

class MainLoopTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
		ClassDB::register_class<MainLoop>();
	}

	std::vector<std::string> log;
	MainLoop *loop = nullptr;
	Ref<Resource> script; // Stands in for the script the instance belongs to.

	void SetUp() override {
		loop = memnew(MainLoop);
		script = Ref<Resource>(memnew(Resource));
	}
	void TearDown() override {
		memdelete(loop);
	}

	// Each method logs its arguments as text and answers p_result.
	TestScriptInstance *attach(const Variant &p_result = Variant()) {
		TestScriptInstance *si = memnew(TestScriptInstance);
		si->log = &log;
		si->script = RefPtr(script);
		for (const char *name : { "_input_event", "_input_text", "_initialize", "_iteration", "_idle", "_finalize", "_drop_files", "_global_menu_action" }) {
			std::string n = name;
			si->methods[n] = [this, n, p_result](const Variant **p_args, int p_count, Variant::CallError &) {
				std::string line = n + "(";
				for (int i = 0; i < p_count; i++) {
					line += (i ? ", " : "") + std::string(Variant::get_type_name(p_args[i]->get_type()).utf8().get_data()) + " " + u8(String(*p_args[i]));
				}
				log.push_back(line + ")");
				return p_result;
			};
		}
		loop->set_script_instance(si);
		log.clear();
		return si;
	}
};

TEST_F(MainLoopTest, WithoutAScriptNothingHappens) {
	loop->init();
	EXPECT_FALSE(loop->iteration(0.5f));
	EXPECT_FALSE(loop->idle(0.5f));
	loop->input_text("a");
	loop->input_event(Ref<InputEvent>());
	loop->drop_files(Vector<String>(), 0);
	loop->global_menu_action(1, 2);
	loop->iteration_end();
	loop->finish();
	EXPECT_TRUE(loop->get_script().is_null());
	EXPECT_EQ(loop->get_script_instance(), nullptr);
}

TEST_F(MainLoopTest, OperationsForwardToTheScript) {
	attach(true);
	Vector<String> files;
	files.push_back("/a.png");
	files.push_back("/b.png");
	Ref<InputEvent> event(memnew(InputEventKey));
	event->set_name("ev");

	loop->init();
	EXPECT_TRUE(loop->iteration(0.25f));
	EXPECT_TRUE(loop->idle(0.5f));
	loop->input_text("hi");
	loop->input_event(event);
	loop->drop_files(files, 2);
	loop->global_menu_action("id", "meta");
	// A nil id stops the argument list before the meta.
	loop->global_menu_action(Variant(), "meta");

	ASSERT_EQ(log.size(), 16u);
	std::vector<std::string> calls;
	for (size_t i = 1; i < log.size(); i += 2) {
		calls.push_back(log[i]);
	}
	EXPECT_EQ(calls[0], "_initialize()");
	EXPECT_EQ(calls[1], "_iteration(float 0.25)");
	EXPECT_EQ(calls[2], "_idle(float 0.5)");
	EXPECT_EQ(calls[3], "_input_text(String hi)");
	EXPECT_EQ(calls[4].substr(0, 20), "_input_event(Object ");
	EXPECT_EQ(calls[5], "_drop_files(PoolStringArray [/a.png, /b.png], int 2)");
	EXPECT_EQ(calls[6], "_global_menu_action(String id, String meta)");
	EXPECT_EQ(calls[7], "_global_menu_action()");
}

TEST_F(MainLoopTest, ResultsConvertToBool) {
	// Nil keeps the program running; a false-like value too.
	attach(Variant());
	EXPECT_FALSE(loop->iteration(0.1f));
	EXPECT_FALSE(loop->idle(0.1f));
	attach(0);
	EXPECT_FALSE(loop->idle(0.1f));
	attach(1);
	EXPECT_TRUE(loop->idle(0.1f));
	// A script without the method answers false.
	TestScriptInstance *si = attach(true);
	si->methods.erase("_idle");
	EXPECT_FALSE(loop->idle(0.1f));
}

TEST_F(MainLoopTest, FinishRunsTheScriptThenDetachesIt) {
	TestScriptInstance *si = attach();
	bool destroyed = false;
	si->destroyed = &destroyed;
	bool had_instance = false;
	si->methods["_finalize"] = [&](const Variant **, int, Variant::CallError &) {
		had_instance = loop->get_script_instance() != nullptr;
		return Variant();
	};
	loop->finish();
	EXPECT_TRUE(had_instance);
	EXPECT_TRUE(destroyed);
	EXPECT_EQ(loop->get_script_instance(), nullptr);
	EXPECT_TRUE(loop->get_script().is_null());
}

TEST_F(MainLoopTest, InitAttachesTheInitScript) {
	Ref<Resource> init_script(memnew(Resource));
	loop->set_init_script(RefPtr(init_script));
	loop->set_init_script(RefPtr(init_script)); // The same again: one reference.
	EXPECT_EQ(init_script->reference_get_count(), 2u);
	EXPECT_EQ(Ref<Resource>(loop->get_init_script()), init_script);

	loop->init();
	EXPECT_EQ(Ref<Resource>(loop->get_script()), init_script);

	// Replacing releases the previous one.
	loop->set_init_script(RefPtr());
	EXPECT_EQ(init_script->reference_get_count(), 2u); // This Ref and the object's script.
}

TEST_F(MainLoopTest, NotificationsReachTheScript) {
	TestScriptInstance *si = attach();
	(void)si;
	loop->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
	EXPECT_EQ(log, (std::vector<std::string>{ "script notification 1006" }));
}

TEST_F(MainLoopTest, Registration) {
	EXPECT_EQ(ClassDB::get_parent_class("MainLoop"), StringName("Object"));
	Object *made = ClassDB::instance("MainLoop");
	ASSERT_NE(made, nullptr);
	EXPECT_TRUE(made->is_class("MainLoop"));
	memdelete(made);

	expect_bound_methods("MainLoop", {
	                                     { "input_event", { "event" } },
	                                     { "input_text", { "text" } },
	                                     { "init", {} },
	                                     { "iteration", { "delta" } },
	                                     { "idle", { "delta" } },
	                                     { "finish", {} },
	                                 });
	List<MethodInfo> methods;
	ClassDB::get_method_list("MainLoop", &methods, true);
	std::vector<std::string> names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		names.push_back(u8(E->get().name));
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "_input_event", "_input_text", "_initialize", "_iteration", "_idle", "_drop_files", "_finalize", "_global_menu_action", "input_event", "input_text", "init", "iteration", "idle", "finish" }));
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		const MethodInfo &mi = E->get();
		if (mi.name == "_input_event" || mi.name == "input_event") {
			ASSERT_EQ(mi.arguments.size(), 1);
			EXPECT_EQ(mi.arguments[0].hint, PROPERTY_HINT_RESOURCE_TYPE);
			EXPECT_EQ(u8(mi.arguments[0].hint_string), "InputEvent");
		} else if (mi.name == "_idle") {
			EXPECT_EQ(mi.return_info.type, Variant::BOOL);
			EXPECT_EQ(mi.arguments[0].type, Variant::REAL);
		}
	}
	EXPECT_EQ(ClassDB::get_method("MainLoop", "iteration")->get_argument_type(-1), Variant::BOOL);

	const std::vector<std::pair<const char *, int>> constants = {
		{ "NOTIFICATION_WM_MOUSE_ENTER", 1002 }, { "NOTIFICATION_WM_MOUSE_EXIT", 1003 }, { "NOTIFICATION_WM_FOCUS_IN", 1004 },
		{ "NOTIFICATION_WM_FOCUS_OUT", 1005 }, { "NOTIFICATION_WM_QUIT_REQUEST", 1006 }, { "NOTIFICATION_WM_GO_BACK_REQUEST", 1007 },
		{ "NOTIFICATION_WM_UNFOCUS_REQUEST", 1008 }, { "NOTIFICATION_OS_MEMORY_WARNING", 1009 }, { "NOTIFICATION_TRANSLATION_CHANGED", 1010 },
		{ "NOTIFICATION_WM_ABOUT", 1011 }, { "NOTIFICATION_CRASH", 1012 }, { "NOTIFICATION_OS_IME_UPDATE", 1013 },
		{ "NOTIFICATION_APP_RESUMED", 1014 }, { "NOTIFICATION_APP_PAUSED", 1015 }
	};
	for (const auto &c : constants) {
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("MainLoop", c.first, &found), c.second) << c.first;
		EXPECT_TRUE(found) << c.first;
		EXPECT_EQ(u8(String(ClassDB::get_integer_constant_enum("MainLoop", c.first))), "") << c.first;
	}

	MethodInfo signal;
	ASSERT_TRUE(ClassDB::get_signal("MainLoop", "on_request_permissions_result", &signal));
	ASSERT_EQ(signal.arguments.size(), 2);
	EXPECT_EQ(u8(signal.arguments[0].name), "permission");
	EXPECT_EQ(signal.arguments[1].type, Variant::BOOL);

	// The script-facing calls reach the virtual operations.
	attach(true);
	Variant::CallError ce;
	Variant delta = 0.5;
	const Variant *args[] = { &delta };
	EXPECT_EQ(loop->call("idle", args, 1, ce), Variant(true));
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
}

} // namespace
