#include "scene/resources/resource_format_text.h"

#include "tests/scene/resources/scene_test_fixture.h"

#include <string>
#include <vector>

// Text scene and resource files: byte-exact round trips of the fixtures in
// tests/data/scene_text, the loader's stages and messages for broken files,
// the saver's choices, and the type, dependency and renaming queries.

namespace {

// The last parse error line reported, or empty.
std::string last_parse_error(const ErrorCapture &p_capture) {
	for (auto it = p_capture.records.rbegin(); it != p_capture.records.rend(); ++it) {
		if (it->error.find(" - Parse Error: ") != std::string::npos) {
			return it->error;
		}
	}
	return std::string();
}

bool has_error(const ErrorCapture &p_capture, const std::string &p_text) {
	for (const ErrorRecord &r : p_capture.records) {
		if (r.error == p_text || r.message == p_text) {
			return true;
		}
	}
	return false;
}

const char *const ROUND_TRIP_FILES[] = {
	"ext/shared.tres", // a plain resource
	"item.tres",       // a multi-line dictionary and string
	"item_subs.tres",  // external and sub-resources, escaped strings
	"sub/inst.tscn",   // a small scene
	"base.tscn",       // an instanced sub-scene
	"scene_full.tscn", // escaped names, quoted property names, index, groups, connections, placeholders, editable paths
	"inherited.tscn",  // an inherited scene
};

} // namespace

TEST_F(SceneTextTest, SaveAfterLoadGivesTheSameBytes) {
	copy_fixtures();
	for (const char *name : ROUND_TRIP_FILES) {
		SCOPED_TRACE(name);
		const std::string original = read_file(name);
		ASSERT_FALSE(original.empty());
		const String path = "res://" + String(name);
		Ref<Resource> res = ResourceLoader::load(path);
		ASSERT_TRUE(res.is_valid());
		ASSERT_EQ(ResourceSaver::save(path, res), OK);
		EXPECT_EQ(read_file(name), original);
		EXPECT_FALSE(exists(std::string(name) + ".tmp"));
	}
}

TEST_F(SceneTextTest, LoadedSceneHoldsTheFileContent) {
	copy_fixtures();
	Ref<PackedScene> scene = ResourceLoader::load("res://scene_full.tscn");
	ASSERT_TRUE(scene.is_valid());
	Ref<SceneState> state = scene->get_state();
	EXPECT_EQ(state->get_path(), "res://scene_full.tscn");
	ASSERT_EQ(state->get_node_count(), 7);

	EXPECT_EQ(String(state->get_node_name(1)), "A \"quoted\"");
	EXPECT_EQ(String(state->get_node_path(1)), "./A \"quoted\"");
	Vector<StringName> groups = state->get_node_groups(1);
	ASSERT_EQ(groups.size(), 2);
	EXPECT_EQ(String(groups[0]), "g\"1");
	EXPECT_EQ(state->get_node_index(2), 3);
	EXPECT_EQ(String(state->get_node_property_name(0, 0)), "quoted name");

	// Instanced sub-scene, a node inside it (no owner), a placeholder.
	EXPECT_TRUE(state->get_node_instance(3).is_valid());
	EXPECT_EQ(String(state->get_node_type(4)), "");
	EXPECT_TRUE(state->get_node_owner_path(4).is_empty());
	EXPECT_EQ(String(state->get_node_owner_path(1)), ".");
	EXPECT_TRUE(state->is_node_instance_placeholder(5));
	EXPECT_EQ(state->get_node_instance_placeholder(5), "res://sub/inst.tscn");
	EXPECT_TRUE(state->get_node_instance(5).is_null());

	ASSERT_EQ(state->get_connection_count(), 2);
	EXPECT_EQ(state->get_connection_flags(0), 3);
	EXPECT_EQ(text(state->get_connection_binds(0)), "[1, two]");
	EXPECT_EQ(state->get_connection_flags(1), 2);
	EXPECT_EQ(String(state->get_connection_target(1)), "A \"quoted\"/B");
	ASSERT_EQ(state->get_editable_instances().size(), 1);

	Ref<PackedScene> inherited = ResourceLoader::load("res://inherited.tscn");
	ASSERT_TRUE(inherited.is_valid());
	Ref<SceneState> istate = inherited->get_state();
	ASSERT_TRUE(istate->get_base_scene_state().is_valid());
	EXPECT_EQ(istate->get_base_scene_state()->get_path(), "res://base.tscn");
	EXPECT_EQ(istate->get_node_instance(0), istate->get_node_instance(0));
	EXPECT_TRUE(istate->get_node_instance(0).is_valid());
}

TEST_F(SceneTextTest, ResourceFileStagesFollowLoadSteps) {
	copy_fixtures();
	write_file("two_ext.tres", "[qn_resource type=\"TxtItem\" load_steps=4 format=2]\n\n"
	                           "[ext_resource path=\"res://ext/shared.tres\" type=\"TxtItem\" id=1]\n"
	                           "[ext_resource id=2 type=\"TxtItem\" path=\"shared.tres\"]\n\n"
	                           "[sub_resource type=\"TxtItem\" id=1]\nvalue = 3\n\n"
	                           "[resource]\n; a comment line\ndata = [ ExtResource( 1 ), ExtResource( 2 ), SubResource( 1 ) ]\nvalue = 9");
	write_file("shared.tres", "[qn_resource type=\"TxtItem\" format=2]\n\n[resource]\nvalue = 8\n");
	Ref<ResourceInteractiveLoader> ria = ResourceLoader::load_interactive("res://two_ext.tres");
	ASSERT_TRUE(ria.is_valid());
	EXPECT_EQ(ria->get_stage_count(), 4);
	for (int i = 1; i <= 3; i++) {
		EXPECT_EQ(ria->poll(), OK);
		EXPECT_EQ(ria->get_stage(), i);
	}
	EXPECT_EQ(ria->poll(), ERR_FILE_EOF);
	EXPECT_EQ(ria->get_stage(), 4);
	Ref<TxtItem> item = ria->get_resource();
	ASSERT_TRUE(item.is_valid());
	EXPECT_EQ(item->value, 9); // The last line ends without a line feed.
	const Array data = item->data;
	ASSERT_EQ(data.size(), 3);
	EXPECT_EQ(Ref<TxtItem>(RefPtr(data[0]))->value, 42);
	EXPECT_EQ(Ref<TxtItem>(RefPtr(data[1]))->value, 8); // Relative to the file.
	Ref<TxtItem> sub = RefPtr(data[2]);
	EXPECT_EQ(sub->value, 3);
	EXPECT_EQ(sub->get_path(), "res://two_ext.tres::1");
	EXPECT_EQ(ria->poll(), ERR_FILE_EOF); // Final.
}

struct BrokenCase {
	const char *what;
	const char *content;
	Error result;
	const char *parse_error; // Empty: no parse error line.
};

TEST_F(SceneTextTest, BrokenFilesFailWithTheirMessage) {
	write_file("ext/shared.tres", "[qn_resource type=\"TxtItem\" format=2]\n\n[resource]\nvalue = 1\n");
	const BrokenCase cases[] = {
		{ "header only", "[qn_scene format=2]\n", ERR_FILE_CORRUPT, "res://bad.tscn:2 - Parse Error: Unexpected end of file" },
		{ "newer format", "[qn_scene format=3]\n\n[node name=\"A\" type=\"Node\"]\n", ERR_PARSE_ERROR, "res://bad.tscn:1 - Parse Error: Saved with newer format version" },
		{ "unknown header", "[qn_other format=2]\n", ERR_PARSE_ERROR, "res://bad.tscn:1 - Parse Error: Unrecognized file type: qn_other" },
		{ "resource without type", "[qn_resource format=2]\n\n[resource]\n", ERR_PARSE_ERROR, "res://bad.tscn:1 - Parse Error: Missing 'type' field in 'qn_resource' tag" },
		{ "ext without path", "[qn_scene format=2]\n\n[ext_resource type=\"TxtItem\" id=1]\n", ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Missing 'path' in external resource tag" },
		{ "ext without id", "[qn_scene format=2]\n\n[ext_resource path=\"res://ext/shared.tres\" type=\"TxtItem\"]\n", ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Missing 'id' in external resource tag" },
		{ "property after ext", "[qn_scene format=2]\n\n[ext_resource path=\"res://ext/shared.tres\" type=\"TxtItem\" id=1]\nvalue = 1\n", ERR_PARSE_ERROR, "res://bad.tscn:4 - Parse Error: Expected '['" },
		{ "reference before its tag", "[qn_resource type=\"TxtItem\" format=2]\n\n[resource]\nsub = ExtResource( 2 )\n", ERR_PARSE_ERROR, "res://bad.tscn:4 - Parse Error: Can't load cached ext-resource #2" },
		{ "quoted id", "[qn_resource type=\"TxtItem\" format=2]\n\n[resource]\nsub = SubResource( \"1\" )\n", ERR_PARSE_ERROR, "res://bad.tscn:4 - Parse Error: Expected number (sub-resource index)" },
		{ "node in resource file", "[qn_resource type=\"TxtItem\" format=2]\n\n[node name=\"A\"]\n", ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: found the 'node' tag on a resource file!" },
		{ "resource in scene file", "[qn_scene format=2]\n\n[resource]\n", ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: found the 'resource' tag on a scene file!" },
		{ "tag after resource", "[qn_resource type=\"TxtItem\" format=2]\n\n[resource]\nvalue = 1\n\n[resource]\n", ERR_FILE_CORRUPT, "res://bad.tscn:6 - Parse Error: Extra tag found when parsing main resource file" },
		{ "unknown tag", "[qn_scene format=2]\n\n[thing]\n", ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Unknown tag in file: thing" },
		{ "placeholder root", "[qn_scene format=2]\n\n[node name=\"A\" instance_placeholder=\"res://x.tscn\"]\n", ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Instance Placeholder can't be used for inheritance." },
		{ "not a resource", "[qn_scene format=2]\n\n[sub_resource type=\"TxtPlain\" id=1]\n", ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Can't create sub resource of type, because not a resource: TxtPlain" },
		{ "sub without id", "[qn_scene format=2]\n\n[sub_resource type=\"TxtItem\"]\n", ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Missing 'id' in sub_resource tag" },
		{ "editable without path", "[qn_scene format=2]\n\n[node name=\"A\" type=\"Node\"]\n\n[editable]\n", ERR_FILE_CORRUPT, "res://bad.tscn:5 - Parse Error: missing 'path' field from editable tag" },
		{ "missing ext file", "[qn_scene format=2]\n\n[ext_resource path=\"res://missing.tres\" type=\"TxtItem\" id=1]\n", ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: [ext_resource] referenced nonexistent resource at: res://missing.tres" },
		{ "path out of the project", "[qn_scene format=2]\n\n[ext_resource path=\"../../outside.tres\" type=\"TxtItem\" id=1]\n", ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: [ext_resource] path leads outside the project and user folders: ../../outside.tres" },
		{ "connection without method", "[qn_scene format=2]\n\n[node name=\"A\" type=\"Node\"]\n\n[connection signal=\"s\" from=\".\" to=\".\"]\n", ERR_FILE_CORRUPT, "" },
	};
	for (const BrokenCase &c : cases) {
		SCOPED_TRACE(c.what);
		write_file("bad.tscn", c.content);
		ErrorCapture capture;
		Ref<ResourceInteractiveLoader> ria = loader->load_interactive("res://bad.tscn");
		ASSERT_TRUE(ria.is_valid());
		EXPECT_EQ(ria->wait(), c.result);
		EXPECT_EQ(ria->poll(), c.result); // The error is sticky.
		EXPECT_TRUE(ria->get_resource().is_null());
		EXPECT_EQ(last_parse_error(capture), c.parse_error);
	}
}

TEST_F(SceneTextTest, SubResourceReferencedBeforeItsSectionFails) {
	write_file("bad.tres", "[qn_resource type=\"TxtItem\" format=2]\n\n[sub_resource type=\"TxtItem\" id=1]\nsub = SubResource( 2 )\n\n[sub_resource type=\"TxtItem\" id=2]\n");
	ErrorCapture capture;
	Ref<ResourceInteractiveLoader> ria = loader->load_interactive("res://bad.tres");
	EXPECT_EQ(ria->wait(), ERR_INVALID_PARAMETER);
	EXPECT_TRUE(has_error(capture, "Condition \"!int_resources.has(index)\" is true. Returned: ERR_INVALID_PARAMETER"));
}

TEST_F(SceneTextTest, MissingExternalResourceWithoutAbortLoadsAsNull) {
	write_file("soft.tres", "[qn_resource type=\"TxtItem\" format=2]\n\n[ext_resource path=\"res://gone.tres\" type=\"TxtItem\" id=1]\n\n[resource]\nsub = ExtResource( 1 )\nvalue = 2\n");
	ResourceLoader::set_abort_on_missing_resources(false);
	ErrorCapture capture;
	Ref<TxtItem> item = ResourceLoader::load("res://soft.tres");
	ASSERT_TRUE(item.is_valid());
	EXPECT_EQ(item->value, 2);
	EXPECT_TRUE(item->sub.is_null());
	EXPECT_TRUE(has_error(capture, "Couldn't load external resource: res://gone.tres"));
}

TEST_F(SceneTextTest, NodeFieldsReadAsDocumented) {
	write_file("s.tscn", "[qn_scene type=\"Ignored\" format=1]\n\n"
	                     "[node name=\"R\" type=\"Node\"]\n\n"
	                     "[node name=\"A\" type=\"Node\" parent=\".\" index=2]\n"
	                     "bare name with spaces = 1\n\n"
	                     "[node name=\"B\" parent=\"A\"]\n\n"
	                     "[node name=\"C\" type=\"Node\" parent=\"A\" index=\"4\"]\n\n"
	                     "[connection signal=\"s\" from=\"A\" to=\"A/C\" method=\"m\" flags=0]\n");
	Ref<PackedScene> scene = ResourceLoader::load("res://s.tscn");
	ASSERT_TRUE(scene.is_valid());
	Ref<SceneState> state = scene->get_state();
	ASSERT_EQ(state->get_node_count(), 4);
	EXPECT_EQ(state->get_node_index(1), 2);
	EXPECT_EQ(state->get_node_index(3), 4);
	EXPECT_EQ(String(state->get_node_property_name(1, 0)), "barenamewithspaces");
	EXPECT_TRUE(state->get_node_owner_path(2).is_empty()); // No type, no instance.
	EXPECT_EQ(String(state->get_node_owner_path(3)), ".");
	EXPECT_EQ(String(state->get_node_path(3)), "./A/C");
	EXPECT_EQ(state->get_connection_flags(0), 0);
}

TEST_F(SceneTextTest, NodeWithoutNameOrTypeReadsEmptyAndSaves) {
	// A hand-written file may leave both out: the queries answer empty and
	// the saver writes the node back instead of reading outside the names.
	write_file("s.tscn", "[qn_scene format=2]\n\n[node name=\"R\" type=\"Node\"]\n\n[node parent=\".\"]\n");
	Ref<PackedScene> scene = ResourceLoader::load("res://s.tscn");
	ASSERT_TRUE(scene.is_valid());
	Ref<SceneState> state = scene->get_state();
	ASSERT_EQ(state->get_node_count(), 2);
	EXPECT_EQ(String(state->get_node_name(1)), "");
	EXPECT_EQ(String(state->get_node_type(1)), "");
	ASSERT_EQ(ResourceSaver::save("res://t.tscn", scene), OK);
	EXPECT_EQ(read_file("t.tscn"), "[qn_scene format=2]\n\n[node name=\"R\" type=\"Node\"]\n\n[node name=\"\" parent=\".\"]\n");
}

TEST_F(SceneTextTest, SaverLayoutOfAPlainResourceAndFlags) {
	Ref<TxtItem> item(memnew(TxtItem));
	item->value = 3;
	ASSERT_EQ(ResourceSaver::save("res://plain.tres", item), OK);
	EXPECT_EQ(read_file("plain.tres"), "[qn_resource type=\"TxtItem\" format=2]\n\n[resource]\nvalue = 3\ndata = null\n");

	// A path ending in ".tscn" with a resource that is not a scene is a
	// resource file; an empty scene has no load_steps.
	ASSERT_EQ(saver->save("res://odd.tscn", item), OK);
	EXPECT_EQ(read_file("odd.tscn"), read_file("plain.tres"));
	Ref<PackedScene> empty(memnew(PackedScene));
	ASSERT_EQ(ResourceSaver::save("res://empty.tscn", empty), OK);
	EXPECT_EQ(read_file("empty.tscn"), "[qn_scene format=2]\n\n");

	EXPECT_EQ(saver->save("res://x.sct", item), ERR_FILE_UNRECOGNIZED);
	List<String> exts;
	saver->get_recognized_extensions(item, &exts);
	saver->get_recognized_extensions(empty, &exts);
	ASSERT_EQ(exts.size(), 2);
	EXPECT_EQ(exts.front()->get(), "tres");
	EXPECT_EQ(exts.back()->get(), "tscn");
}

TEST_F(SceneTextTest, FailedSaveKeepsThePreviousFile) {
	write_file("keep.tres", "old content\n");
	std::filesystem::create_directories(host("keep.tres.tmp"));
	Ref<TxtItem> item(memnew(TxtItem));
	ErrorCapture capture;
	EXPECT_EQ(ResourceSaver::save("res://keep.tres", item), ERR_CANT_OPEN);
	EXPECT_EQ(read_file("keep.tres"), "old content\n");
	EXPECT_TRUE(has_error(capture, "Cannot save file 'res://keep.tres'."));
}

TEST_F(SceneTextTest, CycleAmongInternalResourcesEnds) {
	Ref<TxtItem> a(memnew(TxtItem));
	Ref<TxtItem> b(memnew(TxtItem));
	a->value = 1;
	b->value = 2;
	a->sub = b;
	b->sub = a;
	Ref<TxtItem> main(memnew(TxtItem));
	main->sub = a;
	ErrorCapture capture;
	ASSERT_EQ(ResourceSaver::save("res://ring.tres", main), OK);
	EXPECT_TRUE(has_error(capture, "Cyclic reference among the resources saved to 'res://ring.tres': the reference that closes the cycle is saved as null."));
	// Break the ring so that the objects can be freed.
	b->sub.unref();

	Ref<TxtItem> back = ResourceLoader::load("res://ring.tres", "", true);
	ASSERT_TRUE(back.is_valid());
	Ref<TxtItem> ba = back->sub;
	ASSERT_TRUE(ba.is_valid());
	EXPECT_EQ(ba->value, 1);
	Ref<TxtItem> bb = ba->sub;
	ASSERT_TRUE(bb.is_valid());
	EXPECT_EQ(bb->value, 2);
	EXPECT_TRUE(bb->sub.is_null());
}

TEST_F(SceneTextTest, BundledResourcesGetDistinctIds) {
	Ref<TxtItem> x1(memnew(TxtItem));
	Ref<TxtItem> x2(memnew(TxtItem));
	x1->set_path("res://x1.tres");
	x2->set_path("res://x2.tres");
	x1->set_subindex(1);
	x2->set_subindex(1);
	x1->value = 10;
	x2->value = 20;
	Ref<TxtItem> main(memnew(TxtItem));
	Array pair;
	pair.push_back(var(x1));
	pair.push_back(var(x2));
	main->data = pair;
	ASSERT_EQ(ResourceSaver::save("res://bundle.tres", main, ResourceSaver::FLAG_BUNDLE_RESOURCES), OK);
	const std::string saved = read_file("bundle.tres");
	EXPECT_NE(saved.find("[sub_resource type=\"TxtItem\" id=1]"), std::string::npos);
	EXPECT_NE(saved.find("[sub_resource type=\"TxtItem\" id=2]"), std::string::npos);

	Ref<TxtItem> back = ResourceLoader::load("res://bundle.tres", "", true);
	ASSERT_TRUE(back.is_valid());
	const Array data = back->data;
	ASSERT_EQ(data.size(), 2);
	EXPECT_EQ(Ref<TxtItem>(RefPtr(data[0]))->value + Ref<TxtItem>(RefPtr(data[1]))->value, 30);
	EXPECT_NE(RefPtr(data[0]), RefPtr(data[1]));
}

TEST_F(SceneTextTest, QuotesInPathsAndTypesStayReadable) {
	write_file("ext/q\"u.tres", "[qn_resource type=\"TxtItem\" format=2]\n\n[resource]\nvalue = 5\n");
	Ref<TxtItem> ext = ResourceLoader::load("res://ext/q\"u.tres");
	ASSERT_TRUE(ext.is_valid());
	Ref<TxtItem> main(memnew(TxtItem));
	main->sub = ext;
	ASSERT_EQ(ResourceSaver::save("res://quote.tres", main), OK);
	const std::string saved = read_file("quote.tres");
	EXPECT_NE(saved.find("[ext_resource path=\"res://ext/q\\\"u.tres\" type=\"TxtItem\" id=1]"), std::string::npos);
	Ref<TxtItem> back = ResourceLoader::load("res://quote.tres", "", true);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->sub, Ref<Resource>(ext));

	// Renaming keeps the escaped form.
	ASSERT_EQ(loader->rename_dependencies("res://quote.tres", Map<String, String>()), OK);
	EXPECT_EQ(read_file("quote.tres"), saved);
}

TEST_F(SceneTextTest, RenameWithEmptyMapKeepsTheBytes) {
	copy_fixtures();
	for (const char *name : ROUND_TRIP_FILES) {
		SCOPED_TRACE(name);
		const std::string original = read_file(name);
		EXPECT_EQ(loader->rename_dependencies("res://" + String(name), Map<String, String>()), OK);
		EXPECT_EQ(read_file(name), original);
		EXPECT_FALSE(exists(std::string(name) + ".depren"));
	}
}

TEST_F(SceneTextTest, RenameRewritesMovedPaths) {
	write_file("d/s.tscn", "[qn_scene load_steps=4 format=2]\n\n"
	                       "[ext_resource path=\"tex.tres\" type=\"TxtItem\" id=1]\n"
	                       "; dropped comment\n"
	                       "[ext_resource path=\"user://u.tres\" type=\"TxtItem\" id=2 extra=1]\n"
	                       "[ext_resource path=\"res://abs.tres\" type=\"TxtItem\" id=3]\n\n"
	                       "[node name=\"R\" type=\"Node\"]\n");
	Map<String, String> map;
	map["res://d/tex.tres"] = "res://d/t/tex.tres";
	map["user://u.tres"] = "user://v.tres";
	map["res://abs.tres"] = "res://moved/abs.tres";
	ASSERT_EQ(loader->rename_dependencies("res://d/s.tscn", map), OK);
	EXPECT_EQ(read_file("d/s.tscn"), "[qn_scene load_steps=4 format=2]\n\n"
	                                 "[ext_resource path=\"t/tex.tres\" type=\"TxtItem\" id=1]\n"
	                                 "[ext_resource path=\"user://v.tres\" type=\"TxtItem\" id=2]\n"
	                                 "[ext_resource path=\"res://moved/abs.tres\" type=\"TxtItem\" id=3]\n\n"
	                                 "[node name=\"R\" type=\"Node\"]\n");
}

TEST_F(SceneTextTest, RenameLeavesFilesWithoutExternalsOrWithBadTagsAlone) {
	const std::string none = "[qn_scene format=2]\n\n[node name=\"R\" type=\"Node\"]\n";
	write_file("none.tscn", none);
	EXPECT_EQ(loader->rename_dependencies("res://none.tscn", Map<String, String>()), OK);
	EXPECT_EQ(read_file("none.tscn"), none);
	EXPECT_FALSE(exists("none.tscn.depren"));

	const std::string bad = "[qn_scene format=2]\n\n[ext_resource path=\"a.tres\" type=\"TxtItem\" id=1]\n[ext_resource path=\"b.tres\" id=2]\n";
	write_file("bad.tscn", bad);
	ErrorCapture capture;
	EXPECT_EQ(loader->rename_dependencies("res://bad.tscn", Map<String, String>()), ERR_FILE_CORRUPT);
	EXPECT_EQ(read_file("bad.tscn"), bad);
	EXPECT_FALSE(exists("bad.tscn.depren"));
	EXPECT_TRUE(has_error(capture, "Method failed. Returning: error"));

	EXPECT_EQ(loader->rename_dependencies("res://nothing.tscn", Map<String, String>()), ERR_CANT_OPEN);
}

TEST_F(SceneTextTest, ResourceTypeAndDependencies) {
	write_file("a.tres", "[qn_resource type=\"TxtItem\" format=2]\n\n[resource]\n");
	write_file("scene_as.tres", "[qn_scene format=2]\n\n[node name=\"R\" type=\"Node\"]\n");
	write_file("new.tres", "[qn_resource type=\"TxtItem\" format=3]\n");
	EXPECT_EQ(loader->get_resource_type("res://a.tres"), "TxtItem");
	EXPECT_EQ(loader->get_resource_type("res://scene_as.tres"), "PackedScene");
	EXPECT_EQ(loader->get_resource_type("res://MISSING.TSCN"), "PackedScene");
	EXPECT_EQ(loader->get_resource_type("res://a.res"), "");
	{
		ErrorCapture capture;
		EXPECT_EQ(loader->get_resource_type("res://new.tres"), "");
		EXPECT_EQ(last_parse_error(capture), "res://new.tres:1 - Parse Error: Saved with newer format version");
	}

	write_file("d/deps.tscn", "[qn_scene format=2]\n\n"
	                          "[ext_resource path=\"near.tres\" type=\"TxtItem\" id=1]\n"
	                          "[ext_resource path=\"res://far.tres\" type=\"Texture\" id=2]\n\n"
	                          "[node name=\"R\" type=\"Node\"]\n\n"
	                          "[ext_resource path=\"res://late.tres\" type=\"TxtItem\" id=3]\n");
	List<String> deps;
	loader->get_dependencies("res://d/deps.tscn", &deps, true);
	ASSERT_EQ(deps.size(), 2);
	EXPECT_EQ(deps.front()->get(), "res://d/near.tres::TxtItem");
	EXPECT_EQ(deps.back()->get(), "res://far.tres::Texture");

	List<String> exts;
	loader->get_recognized_extensions_for_type("PackedScene", &exts);
	ASSERT_EQ(exts.size(), 1);
	EXPECT_EQ(exts.front()->get(), "tscn");
	exts.clear();
	loader->get_recognized_extensions_for_type("Resource", &exts);
	EXPECT_EQ(exts.size(), 2);
	exts.clear();
	loader->get_recognized_extensions_for_type("TxtItem", &exts);
	ASSERT_EQ(exts.size(), 1);
	EXPECT_EQ(exts.front()->get(), "tres");
}
