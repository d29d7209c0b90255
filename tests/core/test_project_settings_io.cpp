// Finding and loading a project (folders, packs, overrides) and the text and
// binary settings files, on real files in a temporary folder.

#include "core/variant_writer.h"
#include "tests/core/test_project_settings.h"

#include "core/class_db.h"
#include "core/input_map.h"
#include "core/io/config_file.h"
#include "core/io/file_access_pack.h"
#include "core/io/marshalls.h"
#include "core/variant_writer.h"
#include "core/io/pck_packer.h"
#include "core/os/keyboard.h"
#include "core/variant_parser.h"
#include "core/variant_writer.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace project_settings_test {
namespace {

const char *const HEADER = "; Engine configuration file.\n"
                           "; It's best edited using the editor UI and not directly,\n"
                           "; since the parameters that go here are not all obvious.\n"
                           ";\n"
                           "; Format:\n"
                           ";   [section] ; section goes between []\n"
                           ";   param=value ; assign values to parameters\n"
                           "\n";

void put32(std::string &r_out, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_out += char((p_value >> (i * 8)) & 0xFF);
	}
}

std::string encoded(const Variant &p_value) {
	int len = 0;
	EXPECT_EQ(encode_variant(p_value, nullptr, len, true), OK);
	std::string out(size_t(len), '\0');
	EXPECT_EQ(encode_variant(p_value, (uint8_t *)&out[0], len, true), OK);
	return out;
}

// A binary settings file made byte by byte.
std::string binary_file(const std::vector<std::pair<std::string, std::string>> &p_entries) {
	std::string out = "ECFG";
	put32(out, uint32_t(p_entries.size()));
	for (const auto &e : p_entries) {
		put32(out, uint32_t(e.first.size()));
		out += e.first;
		put32(out, uint32_t(e.second.size()));
		out += e.second;
	}
	return out;
}

class ProjectLoadTest : public ProjectSettingsTest {
protected:
	PackedData *packs = nullptr;

	static void SetUpTestSuite() {
		ProjectSettingsTest::SetUpTestSuite();
		ClassDB::register_class<ConfigFile>();
	}

	void TearDown() override {
		if (packs) {
			memdelete(packs);
		}
		ProjectSettingsTest::TearDown();
	}

	// A pack file holding the given files under "res://".
	std::string make_pack(const std::string &p_rel, const std::vector<std::pair<std::string, std::string>> &p_files) {
		Ref<PCKPacker> packer;
		packer.instance();
		const std::string pck = dir + "/" + p_rel;
		std::filesystem::create_directories(std::filesystem::path(pck).parent_path());
		EXPECT_EQ(packer->pck_start(U(pck)), OK);
		for (size_t i = 0; i < p_files.size(); i++) {
			const std::string src = write("pack_src/" + std::to_string(i), p_files[i].second);
			EXPECT_EQ(packer->add_file(U("res://" + p_files[i].first), U(src)), OK);
		}
		EXPECT_EQ(packer->flush(), OK);
		return pck;
	}

	Error setup(const std::string &p_path, const std::string &p_main_pack = "", bool p_upwards = false, bool p_ignore_override = false) {
		return ps->setup(U(p_path), U(p_main_pack), p_upwards, p_ignore_override);
	}
};

// --- folders ---

TEST_F(ProjectLoadTest, FolderWithTextProjectAndOverride) {
	write("proj/project.quarn", std::string(HEADER) + "config_version=4\n\nname_only=1\n\n[application]\n\nconfig/name=\"Demo\"\n\n[display]\n\nwindow/size/width=1280\nwindow/size/width.Linux=1600\n");
	write("proj/override.cfg", "[display]\nwindow/size/height=720\n[game]\nfrom_override=true\n");

	ASSERT_EQ(setup(dir + "/proj"), OK);
	EXPECT_EQ(S(ps->get_resource_path()), dir + "/proj");
	EXPECT_EQ(S(ps->get_setting("application/config/name")), "Demo");
	EXPECT_EQ(int(ps->get_setting("name_only")), 1);
	EXPECT_EQ(int(ps->get_setting("display/window/size/width")), 1600);
	EXPECT_EQ(int(ps->get_setting("display/window/size/height")), 720);
	EXPECT_TRUE(bool(ps->get_setting("game/from_override")));
	EXPECT_FALSE(ps->is_using_datapack());
	// Loaded values keep their built-in defaults and places.
	EXPECT_EQ(ps->get_order("display/window/size/width"), 9);
	EXPECT_EQ(int(ps->property_get_revert("display/window/size/width")), 1024);
	EXPECT_EQ(S(ps->get_project_data_path()), "res://.import");
	EXPECT_EQ(ps->get_last_saved_time(), FileAccess::get_modified_time(U(dir + "/proj/project.quarn")));
	EXPECT_NE(ps->get_last_saved_time(), 0u);
}

TEST_F(ProjectLoadTest, EditorNeverReadsTheOverride) {
	write("proj/project.quarn", "[game]\nvalue=1\n");
	write("proj/override.cfg", "[game]\nvalue=2\n");
	ASSERT_EQ(setup(dir + "/proj", "", false, true), OK);
	EXPECT_EQ(int(ps->get_setting("game/value")), 1);
}

TEST_F(ProjectLoadTest, ProjectNamedOverrideIsReadLast) {
	const std::string extra = write("extra.cfg", "[game]\nvalue=3\n");
	write("proj/project.quarn", "[application]\nconfig/project_settings_override=\"" + extra + "\"\n[game]\nvalue=1\n");
	write("proj/override.cfg", "[game]\nvalue=2\n");
	ASSERT_EQ(setup(dir + "/proj"), OK);
	EXPECT_EQ(int(ps->get_setting("game/value")), 3);
}

TEST_F(ProjectLoadTest, BinaryWinsOverText) {
	write("proj/project.binary", binary_file({ { "game/value", encoded(2) }, { "game/only_binary", encoded(true) } }));
	write("proj/project.quarn", "[game]\nvalue=1\nonly_text=1\n");
	ASSERT_EQ(setup(dir + "/proj"), OK);
	EXPECT_EQ(int(ps->get_setting("game/value")), 2);
	EXPECT_TRUE(ps->has_setting("game/only_binary"));
	EXPECT_FALSE(ps->has_setting("game/only_text"));
}

TEST_F(ProjectLoadTest, BadBinaryHeaderFallsBackToText) {
	const std::string binary = write("proj/project.binary", "NOPE0000");
	write("proj/project.quarn", "[game]\nvalue=1\n");
	ErrorCapture errors;
	ASSERT_EQ(setup(dir + "/proj"), OK);
	EXPECT_EQ(int(ps->get_setting("game/value")), 1);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Method failed. Returning: ERR_FILE_CORRUPT");
	EXPECT_EQ(errors.records[0].message, "Corrupted header in binary project.binary (not ECFG).");
	EXPECT_EQ(errors.records[1].error, "Couldn't load file '" + binary + "', error code 16.");
}

TEST_F(ProjectLoadTest, ConfigVersions) {
	// Too new: refused.
	const std::string newer = write("newer/project.quarn", "config_version=5\n[game]\nvalue=1\n");
	{
		ErrorCapture errors;
		EXPECT_EQ(setup(dir + "/newer"), ERR_FILE_CANT_OPEN);
		ASSERT_EQ(errors.count(), 2u);
		EXPECT_EQ(errors.records[0].error, "Method failed. Returning: ERR_FILE_CANT_OPEN");
		EXPECT_EQ(errors.records[0].message, "Can't open project at '" + newer + "', its `config_version` (5) is from a more recent and incompatible version of the engine. Expected config version: 4.");
		EXPECT_EQ(errors.records[1].error, "Couldn't load file '" + newer + "', error code 12.");
	}

	// Old action lists become dictionaries with a dead zone.
	fresh_store();
	write("old/project.quarn", "config_version=3\n[input]\njump=[1, 2]\nodd=5\n[game]\nlist=[1]\nconfig_version=9\n");
	ASSERT_EQ(setup(dir + "/old"), OK);
	const Dictionary jump = ps->get_setting("input/jump");
	EXPECT_EQ(jump.keys().size(), 2);
	EXPECT_EQ(jump["deadzone"].get_type(), Variant::REAL);
	EXPECT_EQ(double(jump["deadzone"]), 0.5);
	EXPECT_EQ(Array(jump["events"]).size(), 2);
	EXPECT_EQ(int(ps->get_setting("input/odd")), 5);
	EXPECT_EQ(ps->get_setting("game/list").get_type(), Variant::ARRAY);
	// Inside a section it is an ordinary setting.
	EXPECT_EQ(int(ps->get_setting("game/config_version")), 9);

	// From version 4 on nothing is upgraded.
	fresh_store();
	write("current/project.quarn", "config_version=4\n[input]\njump=[1, 2]\n");
	ASSERT_EQ(setup(dir + "/current"), OK);
	EXPECT_EQ(ps->get_setting("input/jump").get_type(), Variant::ARRAY);
}

TEST_F(ProjectLoadTest, UpwardSearch) {
	write("proj/project.quarn", "[game]\nvalue=1\n");
	std::filesystem::create_directories(dir + "/proj/a/b");

	EXPECT_EQ(setup(dir + "/proj/a/b"), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(S(ps->get_resource_path()), dir + "/proj/a/b");
	EXPECT_FALSE(ps->has_setting("game/value"));
	// A failed search still sets the data folder and the compression values.
	EXPECT_EQ(S(ps->get_project_data_dir_name()), ".import");

	fresh_store();
	ASSERT_EQ(setup(dir + "/proj/a/b", "", true), OK);
	EXPECT_EQ(S(ps->get_resource_path()), dir + "/proj");
	EXPECT_EQ(int(ps->get_setting("game/value")), 1);
}

TEST_F(ProjectLoadTest, UnusableProjectFileStopsTheUpwardSearch) {
	write("proj/project.quarn", "[game]\nvalue=1\n");
	// A project file that exists but cannot be read as one.
	std::filesystem::create_directories(dir + "/proj/sub/project.quarn");
	ErrorCapture errors;
	EXPECT_EQ(setup(dir + "/proj/sub", "", true), ERR_FILE_CANT_OPEN);
	EXPECT_FALSE(ps->has_setting("game/value"));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Couldn't load file '" + dir + "/proj/sub/project.quarn', error code 12.");

	// So does a broken binary file without a text one.
	fresh_store();
	write("proj/bin/project.binary", "ECFG\xff\xff\xff\xff");
	EXPECT_EQ(setup(dir + "/proj/bin", "", true), ERR_FILE_CORRUPT);
	EXPECT_FALSE(ps->has_setting("game/value"));
}

TEST_F(ProjectLoadTest, ParseErrorKeepsWhatWasRead) {
	const std::string path = write("proj/project.quarn", "[game]\na=1\nb=\"unterminated\n");
	ErrorCapture errors;
	EXPECT_NE(setup(dir + "/proj"), OK);
	EXPECT_EQ(int(ps->get_setting("game/a")), 1);
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].error.rfind("Error parsing " + path + " at line ", 0), 0u) << errors.records[0].error;
	EXPECT_NE(errors.records[0].error.find(" File might be corrupted."), std::string::npos);
}

TEST_F(ProjectLoadTest, CompressionSettingsAreAppliedInRange) {
	write("proj/project.quarn", "[compression]\nformats/zstd/compression_level=7\nformats/zstd/long_distance_matching=true\nformats/zstd/window_log_size=99\nformats/zlib/compression_level=-5\nformats/gzip/compression_level=9\n");
	ErrorCapture errors;
	ASSERT_EQ(setup(dir + "/proj"), OK);
	EXPECT_EQ(Compression::zstd_level, 7);
	EXPECT_TRUE(Compression::zstd_long_distance_matching);
	EXPECT_EQ(Compression::gzip_level, 9);
	// Out of range: the codecs would refuse them; the current ones stay.
	EXPECT_EQ(Compression::zstd_window_log_size, saved_window);
	EXPECT_EQ(Compression::zlib_level, saved_zlib);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Project setting \"compression/formats/zstd/window_log_size\" must be an integer from 10 to 30; keeping " + std::to_string(saved_window) + ".");
	EXPECT_EQ(errors.records[1].error, "Project setting \"compression/formats/zlib/compression_level\" must be an integer from -1 to 9; keeping " + std::to_string(saved_zlib) + ".");
}

TEST_F(ProjectLoadTest, CustomFeaturesInTextFiles) {
	// The head line written by the saver gives features back; the same key
	// quoted is a setting of its own.
	write("proj/project.quarn", "config_version=4\ncustom_features=\"demo,full\"\n\n\"custom_features\"=\"a setting\"\n\"config_version\"=7\n[game]\nmode=\"base\"\nmode.demo=\"demo\"\n");
	ASSERT_EQ(setup(dir + "/proj"), OK);
	EXPECT_TRUE(ps->has_custom_feature("demo"));
	EXPECT_TRUE(ps->has_custom_feature("full"));
	EXPECT_EQ(S(ps->get_setting("game/mode")), "demo");
	EXPECT_EQ(S(ps->get_setting("custom_features")), "a setting");
	EXPECT_EQ(int(ps->get_setting("config_version")), 7);
}

TEST_F(ProjectLoadTest, OldActionFormsAreUpgradedAndLoadIntoTheActionMap) {
	write("proj/project.quarn", "config_version=3\n[input]\njump=[ InputEvent( KEY, 65, S ), Object(InputEventJoypadButton,\"button_index\":3) ]\nfire={\n\"deadzone\": 0.2,\n\"events\": [ Object(InputEventKey,\"scancode\":70) ]\n}\n");
	ASSERT_EQ(setup(dir + "/proj"), OK);
	const Dictionary jump = ps->get_setting("input/jump");
	EXPECT_EQ(double(jump["deadzone"]), 0.5);
	const Array events = jump["events"];
	ASSERT_EQ(events.size(), 2);
	const Ref<InputEventKey> key = RefPtr(events[0]);
	ASSERT_TRUE(key.is_valid());
	EXPECT_EQ(key->get_scancode(), uint32_t(KEY_A));
	EXPECT_TRUE(key->get_shift());
	const Ref<InputEventJoypadButton> button = RefPtr(events[1]);
	ASSERT_TRUE(button.is_valid());
	EXPECT_EQ(button->get_button_index(), 3);

	// The action map reads them, after the built-in ones, in the store's
	// order.
	InputMap *map = memnew(InputMap);
	map->load_from_globals();
	EXPECT_TRUE(map->has_action("ui_accept"));
	EXPECT_FLOAT_EQ(map->action_get_deadzone("jump"), 0.5f);
	EXPECT_EQ(map->get_action_list("jump")->size(), 2);
	EXPECT_FLOAT_EQ(map->action_get_deadzone("fire"), 0.2f);
	Ref<InputEventKey> press;
	press.instance();
	press->set_scancode(KEY_F);
	press->set_pressed(true);
	EXPECT_TRUE(map->event_is_action(press, "fire"));
	EXPECT_FALSE(map->event_is_action(press, "jump"));
	memdelete(map);
}

// --- packs ---

TEST_F(ProjectLoadTest, MainPack) {
	packs = memnew(PackedData);
	const std::string pck = make_pack("packs/game.pck", { { "project.quarn", "[game]\nvalue=1\nfrom=\"pack\"\n" } });
	write("packs/override.cfg", "[game]\nvalue=2\n");
	ps->set_resource_path(U(dir + "/elsewhere"));

	ASSERT_EQ(setup("", pck), OK);
	EXPECT_TRUE(ps->is_using_datapack());
	EXPECT_EQ(S(ps->get_setting("game/from")), "pack");
	EXPECT_EQ(int(ps->get_setting("game/value")), 2);
	// "res://" is the pack's: the folder is left as it was.
	EXPECT_EQ(S(ps->get_resource_path()), dir + "/elsewhere");
	// Directory access under "res://" lists the pack.
	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	EXPECT_NE(dynamic_cast<DirAccessPack *>(da.f), nullptr);
	EXPECT_TRUE(da->file_exists("project.quarn"));

	// The editor reads no override.
	fresh_store();
	ASSERT_EQ(setup("", pck, false, true), OK);
	EXPECT_EQ(int(ps->get_setting("game/value")), 1);
}

TEST_F(ProjectLoadTest, MainPackThatCannotBeOpenedFailsAtOnce) {
	packs = memnew(PackedData);
	write("proj/project.quarn", "[game]\nvalue=1\n");
	ErrorCapture errors;
	const std::string missing = dir + "/missing.pck";
	EXPECT_EQ(setup(dir + "/proj", missing), ERR_CANT_OPEN);
	EXPECT_FALSE(ps->has_setting("game/value"));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!ok\" is true. Returned: ERR_CANT_OPEN");
	EXPECT_EQ(errors.last().message, "Cannot open resource pack '" + missing + "'.");

	// With pack loading disabled the pack is refused the same way.
	fresh_store();
	const std::string pck = make_pack("game.pck", { { "project.quarn", "[game]\nvalue=1\n" } });
	packs->set_disabled(true);
	EXPECT_EQ(setup("", pck), ERR_CANT_OPEN);
	EXPECT_FALSE(ps->is_using_datapack());
}

TEST_F(ProjectLoadTest, PackBesideTheExecutable) {
	packs = memnew(PackedData);
	os.executable_path = U(dir + "/bin/game.x86_64");
	write("bin/game.x86_64", "not an executable with a pack");
	make_pack("bin/game.x86_64.pck", { { "project.binary", binary_file({ { "game/from", encoded("full name") } }) } });
	write("bin/override.cfg", "[game]\nextra=1\n");

	ASSERT_EQ(setup(dir + "/proj"), OK);
	EXPECT_EQ(S(ps->get_setting("game/from")), "full name");
	EXPECT_TRUE(ps->has_setting("game/extra"));
	EXPECT_TRUE(ps->is_using_datapack());

	// The name without its extension comes first in each folder.
	memdelete(packs);
	packs = memnew(PackedData);
	fresh_store();
	make_pack("bin/game.pck", { { "project.binary", binary_file({ { "game/from", encoded("base name") } }) } });
	ASSERT_EQ(setup(dir + "/proj"), OK);
	EXPECT_EQ(S(ps->get_setting("game/from")), "base name");
}

TEST_F(ProjectLoadTest, PackInTheWorkingFolderIsForGamesOnly) {
	packs = memnew(PackedData);
	os.executable_path = U(dir + "/bin/game");
	make_pack("work/game.pck", { { "project.quarn", "[game]\nfrom=\"pack\"\n" } });
	write("proj/project.quarn", "[game]\nfrom=\"folder\"\n");

	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	ASSERT_EQ(chdir((dir + "/work").c_str()), 0);
	const Error game = setup(dir + "/proj");
	const std::string game_from = S(ps->get_setting("game/from"));
	memdelete(packs);
	packs = memnew(PackedData);
	fresh_store();
	const Error editor = setup(dir + "/proj", "", false, true);
	const std::string editor_from = S(ps->get_setting("game/from"));
	ASSERT_EQ(chdir(cwd), 0);

	EXPECT_EQ(game, OK);
	EXPECT_EQ(game_from, "pack");
	// The editor edits the folder it was given.
	EXPECT_EQ(editor, OK);
	EXPECT_EQ(editor_from, "folder");
	EXPECT_FALSE(ps->is_using_datapack());
}

// --- the binary reader on hostile files ---

TEST_F(ProjectLoadTest, TruncatedBinaryFilesFail) {
	const std::string whole = binary_file({ { "game/a", encoded(1) }, { "game/name", encoded("a longer value") }, { "game/list", encoded(Array()) } });
	for (size_t len = 0; len < whole.size(); len++) {
		fresh_store();
		write("proj/project.binary", whole.substr(0, len));
		ErrorCapture errors;
		EXPECT_NE(setup(dir + "/proj"), OK) << len;
		EXPECT_GE(errors.count(), 1u) << len;
	}
	fresh_store();
	write("proj/project.binary", whole);
	ASSERT_EQ(setup(dir + "/proj"), OK);
	EXPECT_EQ(S(ps->get_setting("game/name")), "a longer value");
}

TEST_F(ProjectLoadTest, HostileCountsAndLengths) {
	struct Case {
		const char *what;
		std::string bytes;
		const char *message;
	};
	std::string huge_count = "ECFG";
	put32(huge_count, 0xFFFFFFFF);
	std::string huge_key = "ECFG";
	put32(huge_key, 1);
	put32(huge_key, 0xFFFFFFF0);
	put32(huge_key, 0);
	std::string huge_value = "ECFG";
	put32(huge_value, 1);
	put32(huge_value, 1);
	huge_value += "k";
	put32(huge_value, 0x7FFFFFF0);
	put32(huge_value, 0);
	const Case cases[] = {
		{ "count", huge_count, "Corrupted binary project settings file '%s': it cannot hold 4294967295 entries." },
		{ "key", huge_key, "Truncated binary project settings file '%s'." },
		{ "value", huge_value, "Truncated binary project settings file '%s'." },
	};
	for (const Case &c : cases) {
		fresh_store();
		const std::string path = write("proj/project.binary", c.bytes);
		ErrorCapture errors;
		EXPECT_EQ(setup(dir + "/proj"), ERR_FILE_CORRUPT) << c.what;
		ASSERT_GE(errors.count(), 1u) << c.what;
		EXPECT_EQ(errors.records[0].message, S(vformat(c.message, U(path)))) << c.what;
	}
}

TEST_F(ProjectLoadTest, BinaryObjectsOnlyOfInputEventClasses) {
	Ref<ConfigFile> config_ref;
	config_ref.instance();
	const Variant config = RefPtr(config_ref);
	Array nested;
	nested.push_back(1);
	nested.push_back(config);
	Dictionary in_dict;
	in_dict["x"] = config;
	// The events of an action are made.
	Ref<InputEventKey> key;
	key.instance();
	key->set_scancode(KEY_SPACE);
	Array events;
	events.push_back(RefPtr(key));
	Dictionary action;
	action["deadzone"] = 0.25;
	action["events"] = events;
	const std::string path = write("proj/project.binary", binary_file({
	                                                          { "input/jump", encoded(action) },
	                                                          { "game/before", encoded(1) },
	                                                          { "game/object", encoded(config) },
	                                                          { "game/nested", encoded(nested) },
	                                                          { "game/in_dict", encoded(in_dict) },
	                                                          { "game/after", encoded(2) },
	                                                      }));
	ErrorCapture errors;
	ASSERT_EQ(setup(dir + "/proj"), OK);
	EXPECT_EQ(int(ps->get_setting("game/before")), 1);
	EXPECT_EQ(int(ps->get_setting("game/after")), 2);
	EXPECT_FALSE(ps->has_setting("game/object"));
	EXPECT_FALSE(ps->has_setting("game/nested"));
	EXPECT_FALSE(ps->has_setting("game/in_dict"));
	const Array loaded = Dictionary(ps->get_setting("input/jump"))["events"];
	ASSERT_EQ(loaded.size(), 1);
	const Ref<InputEventKey> loaded_key = RefPtr(loaded[0]);
	ASSERT_TRUE(loaded_key.is_valid());
	EXPECT_EQ(loaded_key->get_scancode(), uint32_t(KEY_SPACE));
	// The class is refused before anything is made, at any depth.
	std::vector<std::string> messages;
	for (const ErrorRecord &r : errors.records) {
		messages.push_back(r.message);
	}
	const std::string refused = "Objects of class 'ConfigFile' are not accepted here.";
	const std::string container = "Error when trying to decode Variant.";
	EXPECT_EQ(messages, (std::vector<std::string>{
	                        refused, "Error decoding property: game/object.",
	                        refused, container, "Error decoding property: game/nested.",
	                        refused, container, "Error decoding property: game/in_dict." }));
	EXPECT_EQ(errors.records[1].error, "Condition \"err != OK\" is true. Continuing.");
}

TEST_F(ProjectLoadTest, BinaryCustomFeaturesComeBeforeTaggedSettings) {
	write("proj/project.binary", binary_file({ { "_custom_features", encoded("demo") }, { "game/mode", encoded("base") }, { "game/mode.demo", encoded("demo") } }));
	ASSERT_EQ(setup(dir + "/proj"), OK);
	EXPECT_TRUE(ps->has_custom_feature("demo"));
	EXPECT_FALSE(ps->has_setting("_custom_features"));
	EXPECT_EQ(S(ps->get_setting("game/mode")), "demo");
}

// --- saving ---

TEST_F(ProjectLoadTest, SavingOnlyDefaultsWritesTheHead) {
	const std::string path = dir + "/a.quarn";
	ASSERT_EQ(ps->save_custom(U(path)), OK);
	EXPECT_EQ(read(path), std::string(HEADER) + "config_version=4\n\n");
}

TEST_F(ProjectLoadTest, TextLayout) {
	ps->set_setting("top", 1);
	ps->set_setting("b_section/k", 2);
	ps->set_setting("a_section/second", "x");
	ps->set_setting("a_section/first", true);
	ps->set_order("a_section/first", 10);
	ps->set_setting("application/config/name", "Demo");
	ps->set_setting("sec/key with space", 1);
	ps->set_setting("sec/k=v", 2);
	ps->set_setting("game/hidden", 1);
	ps->set_hide_from_editor("game/hidden", true);
	const std::string path = dir + "/project.quarn";
	ASSERT_EQ(ps->save_custom(U(path)), OK);
	EXPECT_EQ(read(path), std::string(HEADER) +
	                          "config_version=4\n"
	                          "\n"
	                          "top=1\n"
	                          "\n"
	                          "[a_section]\n"
	                          "\n"
	                          "first=true\n"
	                          "second=\"x\"\n"
	                          "\n"
	                          "[application]\n"
	                          "\n"
	                          "config/name=\"Demo\"\n"
	                          "\n"
	                          "[b_section]\n"
	                          "\n"
	                          "k=2\n"
	                          "\n"
	                          "[sec]\n"
	                          "\n"
	                          "\"key with space\"=1\n"
	                          "\"k=v\"=2\n");
	EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

	// A hidden setting is written when the custom settings name it; a
	// custom setting the store lacks comes after all others, by name.
	ProjectSettings::CustomMap custom;
	custom["game/hidden"] = 5;
	custom["zzz/b"] = 1;
	custom["aaa/a"] = 2;
	custom["top"] = 9;
	Vector<String> features;
	features.push_back(" demo ");
	features.push_back("fu\"ll");
	ASSERT_EQ(ps->save_custom(U(path), custom, features, false), OK);
	EXPECT_EQ(read(path), std::string(HEADER) +
	                          "config_version=4\n"
	                          "custom_features=\"demo,full\"\n"
	                          "\n"
	                          "top=9\n"
	                          "\n"
	                          "[aaa]\n"
	                          "\n"
	                          "a=2\n"
	                          "\n"
	                          "[game]\n"
	                          "\n"
	                          "hidden=5\n"
	                          "\n"
	                          "[zzz]\n"
	                          "\n"
	                          "b=1\n");
}

TEST_F(ProjectLoadTest, BinaryLayout) {
	ps->set_setting("top", 1);
	ps->set_setting("b/k", "v");
	Vector<String> features;
	features.push_back("demo");
	const std::string path = dir + "/project.binary";
	ASSERT_EQ(ps->save_custom(U(path), ProjectSettings::CustomMap(), features), OK);
	EXPECT_EQ(read(path), binary_file({ { "_custom_features", encoded("demo") }, { "top", encoded(1) }, { "b/k", encoded("v") } }));
}

TEST_F(ProjectLoadTest, SaveErrors) {
	ErrorCapture errors;
	EXPECT_EQ(ps->save_custom(""), ERR_INVALID_PARAMETER);
	EXPECT_EQ(errors.last().error, "Condition \"p_path == \"\"\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(errors.last().message, "Project settings save path cannot be empty.");

	const std::string other = dir + "/settings.cfg";
	EXPECT_EQ(ps->save_custom(U(other)), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(errors.last().error, "Method failed. Returning: ERR_FILE_UNRECOGNIZED");
	EXPECT_EQ(errors.last().message, "Unknown config file format: " + other + ".");
	EXPECT_FALSE(std::filesystem::exists(other));

	const std::string nowhere = dir + "/missing/project.quarn";
	EXPECT_NE(ps->save_custom(U(nowhere)), OK);
	EXPECT_EQ(errors.last().error, "Condition \"err != OK\" is true. Returned: err");
	EXPECT_EQ(errors.last().message, "Couldn't save project.quarn - " + nowhere + ".");
	const std::string nowhere_bin = dir + "/missing/project.binary";
	EXPECT_NE(ps->save_custom(U(nowhere_bin)), OK);
	EXPECT_EQ(errors.last().message, "Couldn't save project.binary at " + nowhere_bin + ".");

	// "override.cfg" is text; the extension is not enough.
	EXPECT_EQ(ps->save_custom(U(dir + "/override.cfg")), OK);
	EXPECT_EQ(read(dir + "/override.cfg").rfind(HEADER, 0), 0u);
}

TEST_F(ProjectLoadTest, FailedSavesKeepThePreviousFile) {
	const std::string text = write("project.quarn", "previous text");
	const std::string binary = write("project.binary", "previous binary");

	// A value too deep to encode.
	Array deep;
	for (int i = 0; i < Variant::MAX_RECURSION_DEPTH + 10; i++) {
		Array outer;
		outer.push_back(deep);
		deep = outer;
	}
	ps->set_setting("game/deep", deep);
	{
		ErrorCapture errors;
		EXPECT_EQ(ps->save_custom(U(binary)), ERR_INVALID_DATA);
		EXPECT_EQ(errors.last().message, "Error when trying to encode Variant.");
	}
	EXPECT_EQ(read(binary), "previous binary");
	EXPECT_FALSE(std::filesystem::exists(binary + ".tmp"));
	ps->set_setting("game/deep", Variant());

	// Writes that the file system refuses: a file size limit.
	String big;
	for (int i = 0; i < 2000; i++) {
		big += "0123456789abcdef0123456789abcdef";
	}
	ps->set_setting("game/big", big);
	struct rlimit old_limit;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
	void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
	struct rlimit limit = old_limit;
	limit.rlim_cur = 16384;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
	Error text_err, binary_err;
	{
		ErrorCapture errors;
		text_err = ps->save_custom(U(text));
		binary_err = ps->save_custom(U(binary));
	}
	setrlimit(RLIMIT_FSIZE, &old_limit);
	signal(SIGXFSZ, old_handler);
	EXPECT_EQ(text_err, ERR_FILE_CANT_WRITE);
	EXPECT_EQ(binary_err, ERR_FILE_CANT_WRITE);
	EXPECT_EQ(read(text), "previous text");
	EXPECT_EQ(read(binary), "previous binary");
	EXPECT_FALSE(std::filesystem::exists(text + ".tmp"));
	EXPECT_FALSE(std::filesystem::exists(binary + ".tmp"));

	// A target that cannot be replaced.
	std::filesystem::create_directories(dir + "/blocked.quarn");
	ErrorCapture errors;
	EXPECT_EQ(ps->save_custom(U(dir + "/blocked.quarn")), ERR_FILE_CANT_WRITE);
	EXPECT_TRUE(std::filesystem::is_directory(dir + "/blocked.quarn"));
	EXPECT_FALSE(std::filesystem::exists(dir + "/blocked.quarn.tmp"));
}

TEST_F(ProjectLoadTest, SaveWritesTheProjectFile) {
	write("proj/project.quarn", "[game]\nvalue=1\n");
	ASSERT_EQ(setup(dir + "/proj"), OK);
	ps->set_setting("game/value", 2);
	ASSERT_EQ(int(ps->call("save")), OK);
	EXPECT_EQ(read(dir + "/proj/project.quarn"), std::string(HEADER) + "config_version=4\n\n[game]\n\nvalue=2\n");
	EXPECT_EQ(ps->get_last_saved_time(), FileAccess::get_modified_time(U(dir + "/proj/project.quarn")));

	// The script form saves the current settings in either format.
	ASSERT_EQ(int(ps->call("save_custom", U(dir + "/copy.binary"))), OK);
	EXPECT_EQ(read(dir + "/copy.binary").substr(0, 4), "ECFG");
	EXPECT_EQ(int(ps->call("save_custom", U(dir + "/copy.json"))), ERR_FILE_UNRECOGNIZED);
}

// Settings that the text form must carry through its quoting rules and the
// binary form as they are.
void add_hostile_settings(ProjectSettings *p_ps) {
	Dictionary dict;
	dict["key \"quoted\""] = Vector2(1.5, -2);
	dict[3] = Color(0.25, 0.5, 1, 0.75);
	Array list;
	list.push_back(dict);
	list.push_back(PoolStringArray());
	list.push_back(String("line\nbreak \\ back"));
	list.push_back(int64_t(9007199254740993LL));
	list.push_back(-0.125);

	Ref<InputEventKey> key;
	key.instance();
	key->set_scancode(KEY_TAB);
	key->set_shift(true);
	Ref<InputEventJoypadButton> button;
	button.instance();
	button->set_button_index(JOY_DPAD_UP);
	Array events;
	events.push_back(RefPtr(key));
	events.push_back(RefPtr(button));
	Dictionary action;
	action["deadzone"] = 0.25;
	action["events"] = events;

	const std::pair<const char *, Variant> settings[] = {
		{ "input/custom_action", action },
		{ "application/config/name", String::utf8("Quote \" back\\slash\nnew line\ttab \xc3\xbc\xc3\xaf \xe2\x9c\x93 \xf0\x9d\x84\x9e") },
		{ "top_level", 42 },
		{ "config_version", 7 },
		{ "custom_features", "not features" },
		{ "a]b/c", 1 },
		{ " lead/x", 2 },
		{ "trail /x", 3 },
		{ "/x", 4 },
		{ "new\nline/x", 5 },
		{ "[open/x", 6 },
		{ "semi;colon/x", 7 },
		{ "sec/key with space", 8 },
		{ "sec/k=v", 9 },
		{ "sec/q\"uote", 10 },
		{ "sec/semi;colon", 11 },
		{ "sec/[bracket]", 12 },
		{ "sec/", 13 },
		{ "sec/back\\slash", 14 },
		{ "sec/deeper/path", 15 },
		{ "sec/list", list },
		{ "sec/empty", "" },
		{ "sec/false", false },
		{ "sec/dotted.mobile", 16 },
	};
	for (const auto &s : settings) {
		p_ps->set_setting(String::utf8(s.first), s.second);
	}
	p_ps->set_setting(String::utf8("\xc3\xbcml\xc3\xa4ut/\xc3\xa9t\xc3\xa9"), 17);
}

TEST_F(ProjectLoadTest, SaveLoadSaveIsByteIdentical) {
	for (const char *format : { "quarn", "binary" }) {
		SCOPED_TRACE(format);
		std::error_code ec;
		std::filesystem::remove_all(dir + "/first", ec);
		std::filesystem::create_directories(dir + "/first");
		fresh_store();
		add_hostile_settings(ps);
		Vector<String> features;
		features.push_back("demo");
		features.push_back("full");
		const std::string first = dir + "/first/project." + format;
		ASSERT_EQ(ps->save_custom(U(first), ProjectSettings::CustomMap(), features), OK);

		ProjectSettings *original = ps;
		ps = nullptr;
		// The original's values, read before a second store may exist.
		List<PropertyInfo> list;
		original->get_property_list(&list);
		std::vector<std::pair<String, Variant>> values;
		for (const PropertyInfo *info : setting_entries(list)) {
			values.emplace_back(info->name, original->get_setting(info->name));
		}
		memdelete(original);

		ps = memnew(ProjectSettings);
		ErrorCapture errors;
		ASSERT_EQ(setup(dir + "/first"), OK);
		EXPECT_EQ(errors.count(), 0u);
		for (const auto &v : values) {
			ASSERT_TRUE(ps->has_setting(v.first)) << S(v.first);
			const Variant loaded = ps->get_setting(v.first);
			EXPECT_EQ(loaded.get_type(), v.second.get_type()) << S(v.first);
			// The text form: objects by class and properties, not by id.
			String loaded_text, original_text;
			VariantWriter::write_to_string(loaded, loaded_text);
			VariantWriter::write_to_string(v.second, original_text);
			EXPECT_EQ(S(loaded_text), S(original_text)) << S(v.first);
		}
		EXPECT_TRUE(ps->has_custom_feature("demo"));
		EXPECT_TRUE(ps->has_custom_feature("full"));

		const std::string second = dir + "/second." + format;
		ASSERT_EQ(ps->save_custom(U(second), ProjectSettings::CustomMap(), features), OK);
		EXPECT_EQ(read(second), read(first));
	}
}

} // namespace
} // namespace project_settings_test
