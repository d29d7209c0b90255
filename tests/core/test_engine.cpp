#include "core/engine.h"

#include "core/object.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/version.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> keys_of(const Dictionary &p_dict) {
	std::vector<std::string> out;
	Array keys = p_dict.keys();
	for (int i = 0; i < keys.size(); i++) {
		out.push_back(u8(keys[i]));
	}
	return out;
}

class EngineTest : public ::testing::Test {};

TEST_F(EngineTest, NewEngineDefaults) {
	Engine engine;
	EXPECT_EQ(Engine::get_singleton(), &engine);
	EXPECT_EQ(engine.get_iterations_per_second(), 60);
	EXPECT_EQ(engine.get_physics_jitter_fix(), 0.5f);
	EXPECT_EQ(engine.get_frames_per_second(), 1.0f);
	EXPECT_EQ(engine.get_target_fps(), 0);
	EXPECT_EQ(engine.get_time_scale(), 1.0f);
	EXPECT_EQ(engine.get_frame_delay(), 0u);
	EXPECT_EQ(engine.get_frames_drawn(), 0u);
	EXPECT_EQ(engine.get_physics_frames(), 0u);
	EXPECT_EQ(engine.get_idle_frames(), 0u);
	EXPECT_EQ(engine.get_frame_ticks(), 0u);
	EXPECT_EQ(engine.get_frame_step(), 0.0f);
	EXPECT_EQ(engine.get_physics_interpolation_fraction(), 0.0f);
	EXPECT_FALSE(engine.is_in_physics_frame());
	EXPECT_FALSE(engine.get_use_pixel_snap());
	EXPECT_FALSE(engine.is_portals_active());
	EXPECT_FALSE(engine.is_editor_hint());
	EXPECT_TRUE(engine.is_printing_error_messages());
}

TEST_F(EngineTest, SingletonPointerDoesNotOutliveTheEngine) {
	{
		Engine engine;
		ASSERT_EQ(Engine::get_singleton(), &engine);
	}
	EXPECT_EQ(Engine::get_singleton(), nullptr);
}

TEST_F(EngineTest, KnobsClampOrRefuse) {
	Engine engine;
	ErrorCapture errors;
	engine.set_iterations_per_second(0);
	engine.set_iterations_per_second(-10);
	EXPECT_EQ(engine.get_iterations_per_second(), 60);
	ASSERT_EQ(errors.count(), 2u);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.error, "Condition \"p_ips <= 0\" is true.");
		EXPECT_EQ(r.message, "Engine iterations per second must be greater than 0.");
		EXPECT_EQ(r.function, "set_iterations_per_second");
		EXPECT_EQ(r.file, "core/engine.cpp");
	}
	errors.clear();

	engine.set_iterations_per_second(144);
	EXPECT_EQ(engine.get_iterations_per_second(), 144);

	engine.set_target_fps(-5);
	EXPECT_EQ(engine.get_target_fps(), 0);
	engine.set_target_fps(30);
	EXPECT_EQ(engine.get_target_fps(), 30);

	engine.set_physics_jitter_fix(-1);
	EXPECT_EQ(engine.get_physics_jitter_fix(), 0.0f);
	engine.set_physics_jitter_fix(2.5f);
	EXPECT_EQ(engine.get_physics_jitter_fix(), 2.5f);

	engine.set_time_scale(-3.0f); // Any value is kept.
	EXPECT_EQ(engine.get_time_scale(), -3.0f);
	engine.set_frame_delay(4000000000u);
	EXPECT_EQ(engine.get_frame_delay(), 4000000000u);

	engine.set_editor_hint(true);
	EXPECT_TRUE(engine.is_editor_hint());
	engine.set_portals_active(true);
	EXPECT_TRUE(engine.is_portals_active());
	EXPECT_TRUE(errors.records.empty());
}

TEST_F(EngineTest, PrintErrorMessagesSwitch) {
	Engine engine;
	PrintCapture prints;
	engine.set_print_error_messages(false);
	EXPECT_FALSE(engine.is_printing_error_messages());
	EXPECT_FALSE(_print_error_enabled);
	print_error("hidden");
	engine.set_print_error_messages(true);
	EXPECT_TRUE(_print_error_enabled);
	print_error("shown");
	EXPECT_EQ(prints.lines, (std::vector<std::string>{ "shown" }));
}

TEST_F(EngineTest, SingletonRegistry) {
	Engine engine;
	Object *first = memnew(Object);
	Object *second = memnew(Object);
	Object *other = memnew(Object);

	engine.add_singleton(Engine::Singleton("Thing", first));
	engine.add_singleton(Engine::Singleton("Other", other));
	engine.add_singleton(Engine::Singleton("Thing", second));

	EXPECT_TRUE(engine.has_singleton("Thing"));
	EXPECT_EQ(engine.get_singleton_object("Thing"), second); // The later one.
	EXPECT_EQ(engine.get_singleton_object("Other"), other);

	// Every record, in registration order, appended to what the list holds.
	List<Engine::Singleton> list;
	list.push_back(Engine::Singleton("Already", nullptr));
	engine.get_singletons(&list);
	std::vector<std::pair<std::string, Object *>> seen;
	for (const List<Engine::Singleton>::Element *E = list.front(); E; E = E->next()) {
		seen.push_back({ u8(E->get().name), E->get().ptr });
	}
	EXPECT_EQ(seen, (std::vector<std::pair<std::string, Object *>>{
	                    { "Already", nullptr }, { "Thing", first }, { "Other", other }, { "Thing", second } }));

	ErrorCapture errors;
	EXPECT_FALSE(engine.has_singleton("Nope")); // Silently.
	EXPECT_TRUE(errors.records.empty());
	EXPECT_EQ(engine.get_singleton_object("Nope"), nullptr);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!E\" is true. Returned: nullptr");
	EXPECT_EQ(errors.last().message, "Failed to retrieve non-existent singleton 'Nope'.");

	memdelete(first);
	memdelete(second);
	memdelete(other);
}

TEST_F(EngineTest, UnheldReferenceSingletonWarns) {
	Reference *loose = memnew(Reference);
	{
		ErrorCapture errors;
		Engine::Singleton record("Loose", loose);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "You must use Ref<> to ensure the lifetime of a Reference object intended to be used as a singleton.");
	}
	Ref<Reference> held(loose); // Takes the birth count; frees it at the end.
	Object *plain = memnew(Object);
	{
		ErrorCapture errors;
		Engine::Singleton with_ref("Held", held.ptr());
		Engine::Singleton with_plain("Plain", plain);
		EXPECT_EQ(errors.count(), 0u);
	}
	memdelete(plain);
}

TEST_F(EngineTest, VersionInfo) {
	Engine engine;
	Dictionary info = engine.get_version_info();
	EXPECT_EQ(keys_of(info), (std::vector<std::string>{ "major", "minor", "patch", "hex", "status", "build", "year", "hash", "string" }));
	EXPECT_EQ(info["major"], Variant(3));
	EXPECT_EQ(info["minor"], Variant(5));
	EXPECT_EQ(info["patch"], Variant(2));
	EXPECT_EQ(info["hex"], Variant(197890));
	EXPECT_EQ(info["status"], Variant("stable"));
	EXPECT_EQ(info["build"], Variant("official"));
	EXPECT_EQ(info["year"], Variant(2023));
	EXPECT_EQ(u8(info["string"]), "3.5.2-stable (official)");
	EXPECT_EQ(u8(info["hash"]), std::string(VERSION_HASH).empty() ? "unknown" : VERSION_HASH);

	// Patch 0 drops the third number; an empty hash reads "unknown".
	Dictionary zero = Engine::make_version_info(4, 1, 0, "beta", "custom_build", 2024, "");
	EXPECT_EQ(u8(zero["string"]), "4.1-beta (custom_build)");
	EXPECT_EQ(zero["hex"], Variant(0x040100));
	EXPECT_EQ(u8(zero["hash"]), "unknown");
	const char *hash = "0123456789abcdef0123456789abcdef01234567";
	EXPECT_EQ(u8(Engine::make_version_info(3, 5, 2, "stable", "official", 2023, hash)["hash"]), hash);
}

TEST_F(EngineTest, CreditsStructure) {
	Engine engine;
	Dictionary authors = engine.get_author_info();
	EXPECT_EQ(keys_of(authors), (std::vector<std::string>{ "lead_developers", "project_managers", "founders", "developers" }));
	EXPECT_GT(Array(authors["lead_developers"]).size(), 0);

	Dictionary donors = engine.get_donor_info();
	EXPECT_EQ(keys_of(donors), (std::vector<std::string>{ "platinum_sponsors", "gold_sponsors", "silver_sponsors", "bronze_sponsors", "mini_sponsors", "gold_donors", "silver_donors", "bronze_donors" }));
	for (const std::string &key : keys_of(donors)) {
		EXPECT_EQ(donors[String(key.c_str())].get_type(), Variant::ARRAY) << key;
	}

	// Every licence identifier that a component names has its text.
	Dictionary licenses = engine.get_license_info();
	std::set<std::string> license_ids;
	for (const std::string &id : keys_of(licenses)) {
		license_ids.insert(id);
		EXPECT_GT(String(licenses[String(id.c_str())]).length(), 100) << id;
	}

	Array components = engine.get_copyright_info();
	ASSERT_GT(components.size(), 0);
	std::set<std::string> names;
	for (int i = 0; i < components.size(); i++) {
		Dictionary component = components[i];
		EXPECT_EQ(keys_of(component), (std::vector<std::string>{ "name", "parts" }));
		names.insert(u8(component["name"]));
		Array parts = component["parts"];
		ASSERT_GT(parts.size(), 0);
		for (int j = 0; j < parts.size(); j++) {
			Dictionary part = parts[j];
			EXPECT_EQ(keys_of(part), (std::vector<std::string>{ "files", "copyright", "license" }));
			EXPECT_GT(Array(part["files"]).size(), 0);
			EXPECT_GT(Array(part["copyright"]).size(), 0);
			const String expression = part["license"];
			Vector<String> ids = expression.replace(" or ", " and ").split(" and ");
			for (int k = 0; k < ids.size(); k++) {
				EXPECT_EQ(license_ids.count(u8(ids[k])), 1u) << u8(expression);
			}
		}
	}
	// The regular-expression library the engine links is credited.
	EXPECT_EQ(names.count("PCRE2"), 1u);

	EXPECT_NE(u8(engine.get_license_text()), "");
}

} // namespace
