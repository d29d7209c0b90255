// Start-up and shut-down of the core. Each case runs in a fresh child
// process (a re-run of this test binary with only that case), because
// shut-down empties the class registry and the name table that every other
// test of this executable uses.

#include "core/bind/core_bind.h"
#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/crypto/crypto.h"
#include "core/engine.h"
#include "core/global_constants.h"
#include "core/io/image_loader.h"
#include "core/io/ip.h"
#include "core/io/json.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_importer.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/translation_loader_po.h"
#include "core/math/a_star.h"
#include "core/os/time.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"
#include "core/register_core_types.h"
#include "core/string_name.h"
#include "modules/register_module_types.h"

#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Problems found by a child, printed to its error stream for the parent's
// failure message.
struct Problems {
	std::string text;
	void check(bool p_ok, const std::string &p_what) {
		if (!p_ok) {
			text += "FAILED: " + p_what + "\n";
		}
	}
	void finish() {
		fprintf(stderr, "%s%s\n", text.c_str(), text.empty() ? "child checks passed" : "");
		fflush(stderr);
		_exit(text.empty() ? 0 : 1);
	}
};

// The test environment sets up a memory pool before any case; start-up
// makes its own, as at program start.
void drop_test_pool() {
	if (MemoryPool::allocs && MemoryPool::allocs_used == 0) {
		MemoryPool::cleanup();
	}
}

class RegisterCoreTypesTest : public ::testing::Test {
protected:
	void SetUp() override {
		// Re-run the binary for the child: it starts with nothing set up.
		GTEST_FLAG_SET(death_test_style, "threadsafe");
	}
};

void start_up_and_shut_down() {
	Problems p;
	TestOS os;
	// As at start-up: the OS layer installs the platform's resolver and
	// sockets before the core types are registered.
	os.initialize_core();
	drop_test_pool();
	ErrorCapture errors;
	Engine *engine = memnew(Engine);

	register_core_types();
	p.check(MemoryPool::alloc_count == 65536, "memory pool of 65536 records");
	p.check(StringName::is_configured(), "name table set up");
	p.check(CoreStringNames::get_singleton() != nullptr, "core names made");
	p.check(Variant(String("abc")).has_method("length"), "built-in method table filled");
	p.check(GlobalConstants::get_global_constant_count() == 551, "global constants filled");
	p.check(_JSON::get_singleton() != nullptr, "JSON service object made");
	p.check(_OS::get_singleton() != nullptr && _Marshalls::get_singleton() != nullptr, "OS and Marshalls wrappers made");

	// Creatable classes instance by name, in their own class.
	const char *creatable[] = { "Object", "Reference", "WeakRef", "Resource", "FuncRef", "MainLoop", "UndoRedo", "Image", "TriangleMesh", "XMLParser", "ConfigFile", "PCKPacker", "AStar", "AStar2D", "EncodedObjectAsID", "RandomNumberGenerator", "JSONParseResult", "InputEventKey", "InputEventMouseButton", "InputEventMouseMotion", "InputEventJoypadButton", "InputEventJoypadMotion", "InputEventScreenDrag", "InputEventScreenTouch", "InputEventAction", "InputEventMagnifyGesture", "InputEventPanGesture", "InputEventMIDI", "StreamPeerBuffer", "StreamPeerTCP", "TCP_Server", "PacketPeerUDP", "UDPServer", "PacketPeerStream", "NetworkedMultiplayerCustom", "MultiplayerAPI", "_File", "_Directory", "_Thread", "_Mutex", "_Semaphore" };
	for (const char *name : creatable) {
		p.check(ClassDB::class_exists(name) && ClassDB::is_class_exposed(name) && ClassDB::can_instance(name), std::string(name) + " registered and creatable");
		Object *obj = ClassDB::instance(name);
		p.check(obj && u8(obj->get_class()) == name, std::string(name) + " instanced by name");
		if (obj && !obj->is_class("Reference")) {
			memdelete(obj);
		} else if (obj) {
			Ref<Reference> hold(Object::cast_to<Reference>(obj));
		}
	}
	p.check(ClassDB::get_method("AStar2D", "get_point_path") != nullptr, "class methods bound at registration");

	// Registered but not creatable by name.
	const char *virtual_classes[] = { "Script", "IP", "StreamPeer", "PacketPeer", "NetworkedMultiplayerPeer", "ResourceInteractiveLoader", "PackedDataContainerRef", "ResourceImporter", "InputEvent", "InputEventWithModifiers", "InputEventMouse", "InputEventGesture" };
	for (const char *name : virtual_classes) {
		p.check(ClassDB::class_exists(name) && !ClassDB::can_instance(name), std::string(name) + " registered, not creatable");
	}
	for (const char *name : { "Translation", "PHashTranslation", "ResourceFormatLoader", "ResourceFormatSaver", "PackedDataContainer" }) {
		p.check(ClassDB::can_instance(name), std::string(name) + " creatable");
	}

	// The core formats, in the order the lists are searched. They have no
	// class of their own: to the registry and to scripts they are plain
	// loaders and savers.
	auto loader_kind = [](Object *p_loader) {
		if (Object::cast_to<TranslationLoaderPO>(p_loader)) {
			return "(po) ";
		}
		if (Object::cast_to<ResourceFormatLoaderBinary>(p_loader)) {
			return "(binary) ";
		}
		if (Object::cast_to<ResourceFormatImporter>(p_loader)) {
			return "(import) ";
		}
		if (Object::cast_to<ResourceFormatLoaderCrypto>(p_loader)) {
			return "(crypto) ";
		}
		return Object::cast_to<ResourceFormatLoaderImage>(p_loader) ? "(image) " : "(?) ";
	};
	std::string loaders;
	for (int i = 0; i < ResourceLoader::get_loader_count(); i++) {
		Object *l = ResourceLoader::get_loader(i).ptr();
		loaders += u8(l->get_class()) + loader_kind(l);
	}
	p.check(loaders == "ResourceFormatLoader(po) ResourceFormatLoader(binary) ResourceFormatLoader(import) ResourceFormatLoader(image) ResourceFormatLoader(crypto) ", "loader order, got: " + loaders);
	std::string savers;
	for (int i = 0; i < ResourceSaver::get_saver_count(); i++) {
		Object *s = ResourceSaver::get_saver(i).ptr();
		savers += u8(s->get_class()) + (Object::cast_to<ResourceFormatSaverBinary>(s) ? "(binary) " : Object::cast_to<ResourceFormatSaverCrypto>(s) ? "(crypto) "
		                                                                                                                                            : "(?) ");
	}
	p.check(savers == "ResourceFormatSaver(binary) ResourceFormatSaver(crypto) ", "saver order, got: " + savers);
	for (const char *name : { "TranslationLoaderPO", "ResourceFormatLoaderBinary", "ResourceFormatImporter", "ResourceFormatLoaderImage", "ResourceFormatSaverBinary", "ResourceFormatLoaderCrypto", "ResourceFormatSaverCrypto" }) {
		p.check(!ClassDB::class_exists(name), std::string(name) + " not in the registry");
	}

	// The registration hooks record the base class of each resource extension.
	List<String> res_ext, tr_ext;
	ClassDB::get_extensions_for_type("Resource", &res_ext);
	ClassDB::get_extensions_for_type("Translation", &tr_ext);
	p.check(res_ext.find("res") != nullptr, "\"res\" belongs to Resource");
	p.check(tr_ext.find("translation") != nullptr, "\"translation\" belongs to Translation");

	register_module_types();
	p.check(ClassDB::class_exists("RegEx") && ClassDB::can_instance("RegEx"), "module classes registered");

	// Start-up makes the store before the core settings join it.
	ProjectSettings *settings = memnew(ProjectSettings);
	register_core_settings();
	struct CoreSetting {
		const char *name;
		Variant value;
		int usage;
		const char *hint_string;
	};
	const CoreSetting core_settings[] = {
		{ "network/limits/tcp/connect_timeout_seconds", 30, 3, "1,1800,1" },
		{ "network/limits/packet_peer_stream/max_buffer_po2", 16, 3 | 4096, "0,64,1,or_greater" },
		{ "network/ssl/certificates", "", 3, "*.crt" },
	};
	List<PropertyInfo> setting_list;
	settings->get_property_list(&setting_list);
	for (const CoreSetting &c : core_settings) {
		p.check(settings->get_setting(c.name) == c.value && settings->property_get_revert(c.name) == c.value, std::string("default of ") + c.name);
		const List<PropertyInfo>::Element *E = setting_list.front();
		while (E && E->get().name != c.name) {
			E = E->next();
		}
		p.check(E && int(E->get().usage) == c.usage && E->get().hint_string == c.hint_string, std::string("hint and usage of ") + c.name);
	}

	register_core_singletons();
	p.check(ClassDB::is_class_exposed("Time") && ClassDB::is_class_exposed("_JSON") && ClassDB::is_class_exposed("Expression"), "singleton classes registered");
	p.check(ClassDB::class_exists("Input") && !ClassDB::can_instance("Input") && ClassDB::can_instance("InputMap"), "Input virtual, InputMap creatable");
	// Scripts reach the one store; the registry cannot make a second one.
	p.check(ClassDB::class_exists("ProjectSettings") && !ClassDB::can_instance("ProjectSettings"), "ProjectSettings registered without a creator");
	const size_t errors_before = errors.count();
	p.check(ClassDB::instance("ProjectSettings") == nullptr && errors.count() == errors_before + 1 && errors.last().message == "Class 'ProjectSettings' or its base class cannot be instantiated.", "a second store is refused with an error line");
	if (errors.count() > errors_before) {
		errors.records.pop_back();
	}
	List<Engine::Singleton> singletons;
	engine->get_singletons(&singletons);
	std::string published;
	for (const List<Engine::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		const Engine::Singleton &s = E->get();
		published += u8(s.name) + (s.ptr ? " " : "(null) ");
	}
	// No translation server, input or action map was made: their names are
	// published as null.
	p.check(published == "ProjectSettings IP Geometry ResourceLoader ResourceSaver OS Engine ClassDB Marshalls TranslationServer(null) Input(null) InputMap(null) JSON Time ", "published singletons in order, got: " + published);
	p.check(engine->get_singleton_object("ProjectSettings") == settings, "ProjectSettings is the store");
	p.check(engine->get_singleton_object("IP") == IP::get_singleton() && IP::get_singleton()->get_class() == "IP_Unix", "IP is the platform resolver");
	p.check(engine->get_singleton_object("JSON") == _JSON::get_singleton(), "JSON is the service object");
	p.check(engine->get_singleton_object("OS") == _OS::get_singleton() && engine->get_singleton_object("Marshalls") == _Marshalls::get_singleton(), "OS and Marshalls are the wrappers");
	p.check(engine->get_singleton_object("Engine") == _Engine::get_singleton() && engine->get_singleton_object("ClassDB")->get_class() == "_ClassDB", "Engine and ClassDB are the wrappers");
	p.check(engine->get_singleton_object("Time") == Time::get_singleton(), "Time is the Time singleton");
	p.check(engine->get_singleton_object("Geometry") == _Geometry::get_singleton() && _Geometry::get_singleton()->get_class() == "_Geometry", "Geometry is the wrapper");
	p.check(engine->get_singleton_object("Geometry")->call("is_polygon_clockwise", Variant(Vector<Vector2>())) == Variant(false), "Geometry callable by name");
	p.check(engine->get_singleton_object("Time")->call("get_offset_string_from_offset_minutes", 90) == Variant("+01:30"), "Time callable by name");

	p.check(errors.count() == 0, "start-up printed no error (" + std::to_string(errors.count()) + ")");
	for (const ErrorRecord &r : errors.records) {
		p.check(false, "error line " + r.function + ": " + r.error + " " + r.message);
	}

	// The start-up sequence deletes these before the core goes down.
	unregister_module_types();
	memdelete(Time::get_singleton());
	memdelete(settings);
	memdelete(engine);

	errors.clear();
	unregister_core_types();
	p.check(errors.count() == 0, "shut-down printed no error (leaked objects or records)");
	for (const ErrorRecord &r : errors.records) {
		p.check(false, "error line " + r.function + ": " + r.error + " " + r.message);
	}
	p.check(_JSON::get_singleton() == nullptr, "JSON service object deleted");
	p.check(_OS::get_singleton() == nullptr && _Marshalls::get_singleton() == nullptr, "OS and Marshalls wrappers deleted");
	p.check(IP::get_singleton() == nullptr, "resolver deleted");
	p.check(_Geometry::get_singleton() == nullptr, "Geometry wrapper deleted");
	p.check(CoreStringNames::get_singleton() == nullptr, "core names destroyed");
	p.check(ClassDB::classes.size() == 0, "class registry emptied");
	p.check(MemoryPool::allocs == nullptr, "memory pool freed");
	p.check(!Variant(String("abc")).has_method("length"), "built-in method table freed");
	p.check(GlobalConstants::get_global_constant_count() == 0, "global constants emptied");
	p.check(ResourceLoader::get_loader_count() == 0 && ResourceSaver::get_saver_count() == 0, "core formats removed");

	// A second shut-down must not free the service objects again.
	MemoryPool::setup(16);
	unregister_core_types();
	p.finish();
}

TEST_F(RegisterCoreTypesTest, StartUpAndShutDown) {
	EXPECT_EXIT(start_up_and_shut_down(), ::testing::ExitedWithCode(0), "child checks passed");
}

void singletons_without_engine() {
	Problems p;
	TestOS os;
	drop_test_pool();
	register_core_types();
	ErrorCapture errors;
	register_core_singletons();
	p.check(errors.count() == 1, "one error line");
	if (errors.count()) {
		p.check(errors.last().error == "Parameter \"engine\" is null.", "names the missing engine: " + errors.last().error);
	}
	p.finish();
}

TEST_F(RegisterCoreTypesTest, SingletonsWithoutEngineAreRefused) {
	EXPECT_EXIT(singletons_without_engine(), ::testing::ExitedWithCode(0), "child checks passed");
}

} // namespace
