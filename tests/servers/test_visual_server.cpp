// The rendering server interface's own parts: singleton and flags, the
// rendering settings its constructor registers, the built-in resources and
// helpers made from its operations, and its script face.

#include "tests/servers/visual_server_fixture.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "main/performance.h"
#include "servers/register_server_types.h"
#include "tests/core/test_bindings.h"

#include <map>
#include <string>
#include <vector>

namespace {

// --- Singleton, factory and flags ---

TEST_F(VisualServerTest, SingletonFollowsConstructionAndDestruction) {
	EXPECT_EQ(VisualServer::get_singleton(), nullptr);
	RecordingVisualServer *first = make_server();
	EXPECT_EQ(VisualServer::get_singleton(), first);

	// A wrapping server constructed second takes over; destroying either
	// one leaves no server.
	RecordingVisualServer *second = memnew(RecordingVisualServer);
	EXPECT_EQ(VisualServer::get_singleton(), second);
	memdelete(second);
	EXPECT_EQ(VisualServer::get_singleton(), nullptr);

	EXPECT_EQ(u8(first->get_class()), "VisualServer");
	EXPECT_TRUE(first->is_class("VisualServer"));
	EXPECT_TRUE(first->is_class("Object"));
}

TEST_F(VisualServerTest, CreateRefusesWhileAServerExists) {
	// No factory: null, silently.
	{
		ErrorCapture errors;
		EXPECT_EQ(VisualServer::create(), nullptr);
		EXPECT_EQ(errors.count(), 0u);
	}
	RecordingVisualServer *server = make_server();
	ErrorCapture errors;
	EXPECT_EQ(VisualServer::create(), nullptr);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"singleton\" is true. Returned: nullptr");
	EXPECT_EQ(errors.last().function, "create");
	EXPECT_EQ(VisualServer::get_singleton(), server);
}

TEST_F(VisualServerTest, FlagsStartAsConstructionSetsThem) {
	RecordingVisualServer *server = make_server();
	EXPECT_TRUE(server->is_render_loop_enabled());
	EXPECT_FALSE(server->is_force_shader_fallbacks_enabled());
	server->set_render_loop_enabled(false);
	EXPECT_FALSE(server->is_render_loop_enabled());
	server->set_force_shader_fallbacks_enabled(true);
	EXPECT_TRUE(server->is_force_shader_fallbacks_enabled());
}

TEST_F(VisualServerTest, ShaderFallbacksFollowTheSettingOutsideTheEditor) {
	_GLOBAL_DEF("rendering/gles3/shaders/debug_shader_fallbacks", true);
	const bool was_editor = Engine::get_singleton()->is_editor_hint();

	Engine::get_singleton()->set_editor_hint(true);
	RecordingVisualServer *in_editor = make_server();
	EXPECT_FALSE(in_editor->is_force_shader_fallbacks_enabled());
	memdelete(in_editor);
	vs = nullptr;

	Engine::get_singleton()->set_editor_hint(false);
	RecordingVisualServer *in_game = make_server();
	EXPECT_TRUE(in_game->is_force_shader_fallbacks_enabled());
	Engine::get_singleton()->set_editor_hint(was_editor);
}

// --- Rendering settings ---

struct ExpectedSetting {
	const char *key;
	Variant value;
	bool restart;
	// Editor info: -1 for none.
	int hint;
	const char *hint_string;
	Variant::Type info_type;
};

const char *const SUBDIV = "Disabled,1 Shadow,4 Shadows,16 Shadows,64 Shadows,256 Shadows,1024 Shadows";
const int NONE = -1;
const int RANGE = PROPERTY_HINT_RANGE;
const int ENUM = PROPERTY_HINT_ENUM;

// Every registration, in registration order.
const std::vector<ExpectedSetting> &expected_settings() {
	static const std::vector<ExpectedSetting> table = {
		{ "rendering/vram_compression/import_bptc", false, true, NONE, "", Variant::NIL },
		{ "rendering/vram_compression/import_s3tc", true, true, NONE, "", Variant::NIL },
		{ "rendering/vram_compression/import_etc", false, true, NONE, "", Variant::NIL },
		{ "rendering/vram_compression/import_etc2", true, true, NONE, "", Variant::NIL },
		{ "rendering/vram_compression/import_pvrtc", false, true, NONE, "", Variant::NIL },
		{ "rendering/misc/lossless_compression/force_png", false, false, NONE, "", Variant::NIL },
		{ "rendering/misc/lossless_compression/webp_compression_level", 2, false, RANGE, "0,9,1", Variant::INT },
		{ "rendering/limits/time/time_rollover_secs", 3600, false, RANGE, "0,10000,1,or_greater", Variant::REAL },
		{ "rendering/quality/directional_shadow/size", 4096, false, RANGE, "256,16384,256", Variant::INT },
		{ "rendering/quality/directional_shadow/size.mobile", 2048, false, NONE, "", Variant::NIL },
		{ "rendering/quality/shadow_atlas/size", 4096, true, RANGE, "256,16384,256", Variant::INT },
		{ "rendering/quality/shadow_atlas/size.mobile", 2048, false, NONE, "", Variant::NIL },
		{ "rendering/quality/shadow_atlas/cubemap_size", 512, true, RANGE, "64,16384,64", Variant::INT },
		{ "rendering/quality/shadow_atlas/quadrant_0_subdiv", 1, false, ENUM, SUBDIV, Variant::INT },
		{ "rendering/quality/shadow_atlas/quadrant_1_subdiv", 2, false, ENUM, SUBDIV, Variant::INT },
		{ "rendering/quality/shadow_atlas/quadrant_2_subdiv", 3, false, ENUM, SUBDIV, Variant::INT },
		{ "rendering/quality/shadow_atlas/quadrant_3_subdiv", 4, false, ENUM, SUBDIV, Variant::INT },
		{ "rendering/quality/shadows/filter_mode", 1, false, ENUM, "Disabled,PCF5,PCF13", Variant::INT },
		{ "rendering/quality/shadows/filter_mode.mobile", 0, false, NONE, "", Variant::NIL },
		{ "rendering/quality/reflections/texture_array_reflections", true, false, NONE, "", Variant::NIL },
		{ "rendering/quality/reflections/texture_array_reflections.mobile", false, false, NONE, "", Variant::NIL },
		{ "rendering/quality/reflections/high_quality_ggx", true, false, NONE, "", Variant::NIL },
		{ "rendering/quality/reflections/high_quality_ggx.mobile", false, false, NONE, "", Variant::NIL },
		{ "rendering/quality/reflections/irradiance_max_size", 128, false, RANGE, "32,2048", Variant::INT },
		{ "rendering/quality/shading/force_vertex_shading", false, false, NONE, "", Variant::NIL },
		{ "rendering/quality/shading/force_vertex_shading.mobile", true, false, NONE, "", Variant::NIL },
		{ "rendering/quality/shading/force_lambert_over_burley", false, false, NONE, "", Variant::NIL },
		{ "rendering/quality/shading/force_lambert_over_burley.mobile", true, false, NONE, "", Variant::NIL },
		{ "rendering/quality/shading/force_blinn_over_ggx", false, false, NONE, "", Variant::NIL },
		{ "rendering/quality/shading/force_blinn_over_ggx.mobile", true, false, NONE, "", Variant::NIL },
		{ "rendering/misc/mesh_storage/split_stream", false, true, NONE, "", Variant::NIL },
		{ "rendering/quality/shading/use_physical_light_attenuation", false, true, NONE, "", Variant::NIL },
		{ "rendering/quality/depth_prepass/enable", true, false, NONE, "", Variant::NIL },
		{ "rendering/quality/depth_prepass/disable_for_vendors", "PowerVR,Mali,Adreno,Apple", false, NONE, "", Variant::NIL },
		{ "rendering/quality/filters/anisotropic_filter_level", 4, false, RANGE, "1,16,1", Variant::INT },
		{ "rendering/quality/filters/use_nearest_mipmap_filter", false, false, NONE, "", Variant::NIL },
		{ "rendering/quality/skinning/software_skinning_fallback", true, false, NONE, "", Variant::NIL },
		{ "rendering/quality/skinning/force_software_skinning", false, false, NONE, "", Variant::NIL },
		{ "rendering/quality/spatial_partitioning/render_tree_balance", 0.0, false, RANGE, "0.0,1.0,0.01", Variant::REAL },
		{ "rendering/2d/options/use_software_skinning", true, true, NONE, "", Variant::NIL },
		{ "rendering/2d/options/ninepatch_mode", 1, true, ENUM, "Fixed,Scaling", Variant::INT },
		{ "rendering/2d/opengl/batching_send_null", 0, true, ENUM, "Default (On),Off,On", Variant::INT },
		{ "rendering/2d/opengl/batching_stream", 0, true, ENUM, "Default (Off),Off,On", Variant::INT },
		{ "rendering/2d/opengl/legacy_orphan_buffers", 0, true, ENUM, "Default (On),Off,On", Variant::INT },
		{ "rendering/2d/opengl/legacy_stream", 0, true, ENUM, "Default (On),Off,On", Variant::INT },
		{ "rendering/batching/options/use_batching", true, false, NONE, "", Variant::NIL },
		{ "rendering/batching/options/use_batching_in_editor", true, true, NONE, "", Variant::NIL },
		{ "rendering/batching/options/single_rect_fallback", false, false, NONE, "", Variant::NIL },
		{ "rendering/batching/parameters/max_join_item_commands", 16, false, RANGE, "0,65535", Variant::INT },
		{ "rendering/batching/parameters/colored_vertex_format_threshold", 0.25, false, RANGE, "0.0,1.0,0.01", Variant::REAL },
		{ "rendering/batching/lights/scissor_area_threshold", 1.0, false, RANGE, "0.0,1.0", Variant::REAL },
		{ "rendering/batching/lights/max_join_items", 32, false, RANGE, "0,512", Variant::INT },
		{ "rendering/batching/parameters/batch_buffer_size", 16384, false, RANGE, "1024,65535,1024", Variant::INT },
		{ "rendering/batching/parameters/item_reordering_lookahead", 4, false, RANGE, "0,256", Variant::INT },
		{ "rendering/batching/debug/flash_batching", false, false, NONE, "", Variant::NIL },
		{ "rendering/batching/debug/diagnose_frame", false, false, NONE, "", Variant::NIL },
		{ "rendering/gles2/compatibility/disable_half_float", false, false, NONE, "", Variant::NIL },
		{ "rendering/gles2/compatibility/disable_half_float.iOS", true, false, NONE, "", Variant::NIL },
		{ "rendering/gles2/compatibility/enable_high_float.Android", false, false, NONE, "", Variant::NIL },
		{ "rendering/batching/precision/uv_contract", false, false, NONE, "", Variant::NIL },
		{ "rendering/batching/precision/uv_contract_amount", 100, false, RANGE, "0,10000", Variant::INT },
		{ "rendering/portals/pvs/use_simple_pvs", false, false, NONE, "", Variant::NIL },
		{ "rendering/portals/pvs/pvs_logging", false, false, NONE, "", Variant::NIL },
		{ "rendering/portals/gameplay/use_signals", true, false, NONE, "", Variant::NIL },
		{ "rendering/portals/optimize/remove_danglers", true, false, NONE, "", Variant::NIL },
		{ "rendering/portals/debug/logging", true, false, NONE, "", Variant::NIL },
		{ "rendering/portals/advanced/flip_imported_portals", false, false, NONE, "", Variant::NIL },
		{ "rendering/misc/occlusion_culling/max_active_spheres", 8, false, RANGE, "0,64", Variant::INT },
		{ "rendering/misc/occlusion_culling/max_active_polygons", 8, false, RANGE, "0,64", Variant::INT },
		{ "rendering/gles3/shaders/shader_compilation_mode", 0, false, ENUM, "Synchronous,Asynchronous,Asynchronous + Cache", Variant::INT },
		{ "rendering/gles3/shaders/shader_compilation_mode.mobile", 0, false, NONE, "", Variant::NIL },
		{ "rendering/gles3/shaders/shader_compilation_mode.web", 0, false, NONE, "", Variant::NIL },
		{ "rendering/gles3/shaders/max_simultaneous_compiles", 2, false, RANGE, "1,8,1", Variant::INT },
		{ "rendering/gles3/shaders/max_simultaneous_compiles.mobile", 1, false, NONE, "", Variant::NIL },
		{ "rendering/gles3/shaders/max_simultaneous_compiles.web", 1, false, NONE, "", Variant::NIL },
		{ "rendering/gles3/shaders/log_active_async_compiles_count", false, false, NONE, "", Variant::NIL },
		{ "rendering/gles3/shaders/shader_cache_size_mb", 512, false, RANGE, "128,4096,128", Variant::INT },
		{ "rendering/gles3/shaders/shader_cache_size_mb.mobile", 128, false, NONE, "", Variant::NIL },
		{ "rendering/gles3/shaders/shader_cache_size_mb.web", 128, false, NONE, "", Variant::NIL },
	};
	return table;
}

std::map<std::string, PropertyInfo> listed_settings(ProjectSettings *p_settings) {
	List<PropertyInfo> list;
	p_settings->get_property_list(&list);
	std::map<std::string, PropertyInfo> out;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		out[u8(E->get().name)] = E->get();
	}
	return out;
}

TEST_F(VisualServerTest, ConstructionRegistersEveryRenderingSetting) {
	make_server();
	const std::vector<ExpectedSetting> &table = expected_settings();
	ASSERT_EQ(table.size(), 79u);
	const std::map<std::string, PropertyInfo> listed = listed_settings(settings);

	int previous_order = -1;
	for (const ExpectedSetting &s : table) {
		SCOPED_TRACE(s.key);
		ASSERT_TRUE(settings->has_setting(s.key));
		const Variant value = settings->get_setting(s.key);
		EXPECT_EQ(value.get_type(), s.value.get_type());
		EXPECT_EQ(text(value), text(s.value));
		EXPECT_EQ(text(settings->property_get_revert(s.key)), text(s.value));

		const int order = settings->get_order(s.key);
		EXPECT_GT(order, previous_order);
		previous_order = order;

		auto it = listed.find(s.key);
		ASSERT_NE(it, listed.end());
		const PropertyInfo &info = it->second;
		EXPECT_EQ(bool(info.usage & PROPERTY_USAGE_RESTART_IF_CHANGED), s.restart);
		// A feature variant is listed with its key's editor info.
		const bool variant = String(s.key).get_file().find(".") >= 0;
		if (s.hint == NONE && !variant) {
			EXPECT_EQ(info.hint, PROPERTY_HINT_NONE);
			EXPECT_EQ(info.type, s.value.get_type());
		} else if (s.hint != NONE) {
			EXPECT_EQ(int(info.hint), s.hint);
			EXPECT_EQ(u8(info.hint_string), s.hint_string);
			EXPECT_EQ(info.type, s.info_type);
		}
	}
}

TEST_F(VisualServerTest, ProjectValuesSurviveConstruction) {
	settings->set_setting("rendering/quality/directional_shadow/size", 8192);
	make_server();
	EXPECT_EQ(int(settings->get_setting("rendering/quality/directional_shadow/size")), 8192);
	EXPECT_EQ(int(settings->property_get_revert("rendering/quality/directional_shadow/size")), 4096);

	// A second construction (the render-thread wrapper) changes nothing.
	const int order = settings->get_order("rendering/quality/shadow_atlas/size");
	RecordingVisualServer *second = memnew(RecordingVisualServer);
	EXPECT_EQ(settings->get_order("rendering/quality/shadow_atlas/size"), order);
	EXPECT_EQ(int(settings->get_setting("rendering/quality/directional_shadow/size")), 8192);
	memdelete(second);
}

TEST_F(VisualServerTest, FeatureVariantsOverrideOnTheirPlatform) {
	struct Case {
		const char *features;
		const char *key;
		const char *expected;
	};
	const Case cases[] = {
		{ nullptr, "rendering/quality/shadows/filter_mode", "1" },
		{ "mobile", "rendering/quality/shadows/filter_mode", "0" },
		{ nullptr, "rendering/quality/shading/force_vertex_shading", "False" },
		{ "mobile", "rendering/quality/shading/force_vertex_shading", "True" },
		{ nullptr, "rendering/gles3/shaders/max_simultaneous_compiles", "2" },
		{ "mobile", "rendering/gles3/shaders/max_simultaneous_compiles", "1" },
		{ "web", "rendering/gles3/shaders/max_simultaneous_compiles", "1" },
		{ nullptr, "rendering/gles2/compatibility/disable_half_float", "False" },
		{ "iOS", "rendering/gles2/compatibility/disable_half_float", "True" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.key) + " with " + (c.features ? c.features : "no features"));
		TearDown();
		SetUp();
		make_server(c.features);
		EXPECT_EQ(text(settings->get_setting(c.key)), c.expected);
	}
	// The Android variant exists though its key does not.
	EXPECT_TRUE(settings->has_setting("rendering/gles2/compatibility/enable_high_float.Android"));
	EXPECT_FALSE(settings->has_setting("rendering/gles2/compatibility/enable_high_float"));
}

// --- Built-in resources and helpers ---

TEST_F(VisualServerTest, TestTextureIsTheGridPatternMadeOnce) {
	RecordingVisualServer *server = make_server();
	const RID tex = server->get_test_texture();
	ASSERT_TRUE(tex.is_valid());
	EXPECT_EQ(server->get_test_texture(), tex);

	const RecordingVisualServer::Texture &t = server->textures[tex];
	EXPECT_EQ(t.width, 256);
	EXPECT_EQ(t.height, 256);
	EXPECT_EQ(t.depth, 0);
	EXPECT_EQ(t.format, Image::FORMAT_RGB8);
	EXPECT_EQ(t.type, VisualServer::TEXTURE_TYPE_2D);
	EXPECT_EQ(t.flags, 7u);
	EXPECT_EQ(t.layer, 0);
	ASSERT_TRUE(t.image.is_valid());
	EXPECT_FALSE(t.image->has_mipmaps());

	const PoolVector<uint8_t> data = t.image->get_data();
	ASSERT_EQ(data.size(), 256 * 256 * 3);
	auto pixel = [&](int x, int y) {
		const int o = (y * 256 + x) * 3;
		return std::vector<int>{ data[o], data[o + 1], data[o + 2] };
	};
	EXPECT_EQ(pixel(0, 0), (std::vector<int>{ 0, 255, 0 }));
	EXPECT_EQ(pixel(2, 2), (std::vector<int>{ 253, 2, 2 }));
	EXPECT_EQ(pixel(32, 5), (std::vector<int>{ 5, 237, 32 }));
	EXPECT_EQ(pixel(255, 255), (std::vector<int>{ 0, 255, 255 }));
}

TEST_F(VisualServerTest, WhiteTextureIsFourByFourWhite) {
	RecordingVisualServer *server = make_server();
	const RID tex = server->get_white_texture();
	EXPECT_EQ(server->get_white_texture(), tex);
	const RecordingVisualServer::Texture &t = server->textures[tex];
	EXPECT_EQ(t.width, 4);
	EXPECT_EQ(t.height, 4);
	EXPECT_EQ(t.flags, 7u);
	ASSERT_TRUE(t.image.is_valid());
	EXPECT_EQ(elements(t.image->get_data()), std::vector<uint8_t>(48, 255));
	EXPECT_EQ(std::count(server->calls.begin(), server->calls.end(), "texture_create"), 1);
}

TEST_F(VisualServerTest, TextureFromImageRefusesANullImage) {
	RecordingVisualServer *server = make_server();
	ErrorCapture errors;
	EXPECT_FALSE(server->texture_create_from_image(Ref<Image>()).is_valid());
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"!p_image.is_valid()\" is true. Returned: RID()", "" } }));
	EXPECT_TRUE(server->calls.empty());
}

TEST_F(VisualServerTest, TestCubeHasSixFacesOfOctahedralNormals) {
	RecordingVisualServer *server = make_server();
	const RID cube = server->get_test_cube();
	ASSERT_EQ(server->meshes[cube].size(), 1);
	const RecordingVisualServer::Surface &s = server->meshes[cube][0];
	EXPECT_EQ(s.vertex_count, 36);
	EXPECT_EQ(s.index_count, 36);
	EXPECT_EQ(s.primitive, VisualServer::PRIMITIVE_TRIANGLES);
	EXPECT_EQ(s.format, uint32_t(VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_NORMAL | VS::ARRAY_FORMAT_TANGENT | VS::ARRAY_FORMAT_TEX_UV | VS::ARRAY_FORMAT_INDEX | VS::ARRAY_COMPRESS_DEFAULT));
	EXPECT_EQ(text(s.aabb.position), "-1, -1, -1");
	EXPECT_FLOAT_EQ(s.aabb.size.x, 2.00001f);
	EXPECT_EQ(s.material, server->get_test_material());
	// 12 bytes of position, 2 + 2 of octahedral normal and tangent, 4 of
	// half UV.
	EXPECT_EQ(server->mesh_surface_get_format_stride(s.format, 36, 36, VS::ARRAY_VERTEX), 20u);

	const Array arrays = server->mesh_surface_get_arrays(cube, 0);
	const PoolVector<Vector3> vertices = arrays[VS::ARRAY_VERTEX];
	const PoolVector<Vector3> normals = arrays[VS::ARRAY_NORMAL];
	const PoolVector<Vector2> uvs = arrays[VS::ARRAY_TEX_UV];
	EXPECT_EQ(text(vertices[0]), "1, 1, 1");
	EXPECT_EQ(text(vertices[1]), "1, 1, -1");
	EXPECT_EQ(text(vertices[2]), "1, -1, -1");
	EXPECT_EQ(text(vertices[18]), "-1, 1, -1");
	EXPECT_EQ(text(vertices[35]), "1, -1, -1");
	EXPECT_EQ(text(normals[20]), "-1, 0, 0");
	EXPECT_EQ(text(uvs[2]), "1, 1");
	const PoolVector<int> indices = arrays[VS::ARRAY_INDEX];
	EXPECT_EQ(indices[35], 35);
}

TEST_F(VisualServerTest, SphereMeshStartsAtTheSouthPole) {
	RecordingVisualServer *server = make_server();
	const RID mesh = server->make_sphere_mesh(2, 3, 2.0);
	ASSERT_EQ(server->meshes[mesh].size(), 1);
	const RecordingVisualServer::Surface &s = server->meshes[mesh][0];
	EXPECT_EQ(s.vertex_count, 36);
	EXPECT_EQ(s.index_count, 0);
	const Array arrays = server->mesh_surface_get_arrays(mesh, 0);
	const PoolVector<Vector3> vertices = arrays[VS::ARRAY_VERTEX];
	EXPECT_NEAR(vertices[0].x, 0, 1e-6);
	EXPECT_NEAR(vertices[0].y, -2, 1e-6);
	EXPECT_NEAR(vertices[0].z, 0, 1e-6);

	ErrorCapture errors;
	const RID empty = server->make_sphere_mesh(0, 3, 1.0);
	EXPECT_EQ(server->meshes[empty].size(), 0);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"array_len == 0\" is true.", "" } }));
}

TEST_F(VisualServerTest, MeshDataFacesBecomeTriangleFans) {
	RecordingVisualServer *server = make_server();
	Geometry::MeshData data;
	for (int i = 0; i < 5; i++) {
		data.vertices.push_back(Vector3(i, 0, 0));
	}
	Geometry::MeshData::Face face;
	face.plane = Plane(Vector3(0, 1, 0), 0);
	for (int i = 0; i < 5; i++) {
		face.indices.push_back(i);
	}
	data.faces.push_back(face);
	Geometry::MeshData::Face small;
	small.indices.push_back(0);
	small.indices.push_back(1);
	data.faces.push_back(small);

	const RID mesh = server->mesh_create();
	server->mesh_add_surface_from_mesh_data(mesh, data);
	const Array arrays = server->mesh_surface_get_arrays(mesh, 0);
	const PoolVector<Vector3> vertices = arrays[VS::ARRAY_VERTEX];
	std::vector<float> xs;
	for (int i = 0; i < vertices.size(); i++) {
		xs.push_back(vertices[i].x);
	}
	EXPECT_EQ(xs, (std::vector<float>{ 0, 1, 2, 0, 2, 3, 0, 3, 4 }));
	const PoolVector<Vector3> normals = arrays[VS::ARRAY_NORMAL];
	EXPECT_EQ(text(normals[4]), "0, 1, 0");

	// A face index past the vertex list is reported and left out.
	Geometry::MeshData broken = data;
	broken.faces.write[0].indices.write[2] = 9;
	const RID other = server->mesh_create();
	ErrorCapture errors;
	server->mesh_add_surface_from_mesh_data(other, broken);
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].message, "Mesh data face index out of the vertex list.");
	// Only the triangle (0, 3, 4) remains.
	EXPECT_EQ(server->mesh_surface_get_array_len(other, 0), 3);
}

TEST_F(VisualServerTest, InstanceCreate2SetsBaseScenarioAndGlobalPortalMode) {
	RecordingVisualServer *server = make_server();
	const RID base = server->mesh_create();
	const RID scenario = server->scenario_create();
	const RID instance = server->instance_create2(base, scenario);
	const RecordingVisualServer::Instance &i = server->instances[instance];
	EXPECT_EQ(i.base, base);
	EXPECT_EQ(i.scenario, scenario);
	EXPECT_EQ(i.portal_mode, 3);

	server->immediate_vertex_2d(RID(), Vector2(1, 2));
	ASSERT_EQ(server->immediate_vertices.size(), 1u);
	EXPECT_EQ(text(server->immediate_vertices[0]), "1, 2, 0");
}

TEST_F(VisualServerTest, FreeInternalRidsFreesOnlyWhatWasMade) {
	RecordingVisualServer *server = make_server();
	server->_free_internal_rids();
	EXPECT_TRUE(server->freed.empty());
	const RID white = server->get_white_texture();
	server->_free_internal_rids();
	EXPECT_EQ(server->freed, std::vector<RID>{ white });
	// The handle stays cached.
	EXPECT_EQ(server->get_white_texture(), white);
}

TEST_F(VisualServerTest, ScriptAdaptersConvertResults) {
	RecordingVisualServer *server = make_server();
	VisualServer::TextureInfo info;
	info.texture = server->texture_create();
	info.width = 4;
	info.height = 2;
	info.depth = 1;
	info.format = Image::FORMAT_RGBA8;
	info.bytes = 32;
	info.path = "res://a.png";
	server->texture_usage.push_back(info);
	const Array usage = server->_texture_debug_usage_bind();
	ASSERT_EQ(usage.size(), 1);
	const Dictionary d = usage[0];
	EXPECT_EQ(text(d.keys()), "[texture, width, height, depth, format, bytes, path]");
	EXPECT_EQ(int(d["width"]), 4);
	EXPECT_EQ(int(d["format"]), int(Image::FORMAT_RGBA8));
	EXPECT_EQ(text(d["path"]), "res://a.png");

	server->cull_result.push_back(ObjectID(42));
	server->cull_result.push_back(ObjectID(0xFFFFFFFF0ull));
	const Array ids = server->_instances_cull_aabb_bind(AABB());
	EXPECT_EQ(text(ids), "[42, 68719476720]");
	EXPECT_EQ(text(server->_instances_cull_ray_bind(Vector3(), Vector3(1, 0, 0))), "[42, 68719476720]");

	Array planes;
	planes.push_back(Plane(Vector3(1, 0, 0), 2));
	EXPECT_EQ(server->_instances_cull_convex_bind(planes).size(), 2);
	ASSERT_EQ(server->last_cull_planes.size(), 1);
	EXPECT_EQ(server->last_cull_planes[0].d, 2);

	planes.push_back(Vector3());
	server->calls.clear();
	ErrorCapture errors;
	EXPECT_EQ(server->_instances_cull_convex_bind(planes).size(), 0);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"v.get_type() != Variant::PLANE\" is true. Returned: Array()", "" } }));
	EXPECT_TRUE(server->calls.empty());

	server->shader_params.push_back(PropertyInfo(Variant::REAL, "speed"));
	const Array params = server->_shader_get_param_list_bind(RID());
	ASSERT_EQ(params.size(), 1);
	EXPECT_EQ(text(Dictionary(params[0])["name"]), "speed");
}

// --- Registration and readers ---

TEST_F(VisualServerTest, RegistrationPublishesTheClassAndTheRunningServer) {
	register_server_types();
	EXPECT_TRUE(ClassDB::class_exists("VisualServer"));
	EXPECT_TRUE(ClassDB::is_class_exposed("VisualServer"));
	EXPECT_FALSE(ClassDB::can_instance("VisualServer"));

	// The fixture's own engine, so that the published pointer goes with it.
	ASSERT_NE(engine, nullptr);
	register_server_singletons();
	EXPECT_FALSE(Engine::get_singleton()->has_singleton("VisualServer"));
	RecordingVisualServer *server = make_server();
	register_server_singletons();
	EXPECT_EQ(Engine::get_singleton()->get_singleton_object("VisualServer"), server);
	unregister_server_types();
}

class CountingServer : public RecordingVisualServer {
public:
	uint64_t get_render_info(RenderInfo p_info) override { return 100 + p_info; }
};

TEST_F(VisualServerTest, PerformanceReadsTheServersRenderCounters) {
	Performance perf;
	EXPECT_EQ(perf.get_monitor(Performance::RENDER_DRAW_CALLS_IN_FRAME), 0.0f);
	vs = memnew(CountingServer);
	const std::pair<Performance::Monitor, int> pairs[] = {
		{ Performance::RENDER_OBJECTS_IN_FRAME, VS::INFO_OBJECTS_IN_FRAME },
		{ Performance::RENDER_VERTICES_IN_FRAME, VS::INFO_VERTICES_IN_FRAME },
		{ Performance::RENDER_MATERIAL_CHANGES_IN_FRAME, VS::INFO_MATERIAL_CHANGES_IN_FRAME },
		{ Performance::RENDER_SHADER_CHANGES_IN_FRAME, VS::INFO_SHADER_CHANGES_IN_FRAME },
		{ Performance::RENDER_SURFACE_CHANGES_IN_FRAME, VS::INFO_SURFACE_CHANGES_IN_FRAME },
		{ Performance::RENDER_DRAW_CALLS_IN_FRAME, VS::INFO_DRAW_CALLS_IN_FRAME },
		{ Performance::RENDER_2D_ITEMS_IN_FRAME, VS::INFO_2D_ITEMS_IN_FRAME },
		{ Performance::RENDER_2D_DRAW_CALLS_IN_FRAME, VS::INFO_2D_DRAW_CALLS_IN_FRAME },
		{ Performance::RENDER_VIDEO_MEM_USED, VS::INFO_VIDEO_MEM_USED },
		{ Performance::RENDER_TEXTURE_MEM_USED, VS::INFO_TEXTURE_MEM_USED },
		{ Performance::RENDER_VERTEX_MEM_USED, VS::INFO_VERTEX_MEM_USED },
		{ Performance::RENDER_USAGE_VIDEO_MEM_TOTAL, VS::INFO_USAGE_VIDEO_MEM_TOTAL },
	};
	for (const auto &p : pairs) {
		EXPECT_EQ(perf.get_monitor(p.first), float(100 + p.second)) << p.first;
	}
}

} // namespace
