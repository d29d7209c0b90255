#include "servers/visual_server.h"

#include "core/engine.h"
#include "core/project_settings.h"
#include "core/property_info.h"

#include <cmath>

VisualServer *VisualServer::singleton = nullptr;
VisualServer *(*VisualServer::create_func)() = nullptr;

VisualServer *VisualServer::get_singleton() {
	return singleton;
}

VisualServer *VisualServer::create() {
	ERR_FAIL_COND_V(singleton, nullptr);
	if (create_func) {
		return create_func();
	}
	return nullptr;
}

bool VisualServer::is_render_loop_enabled() const {
	return render_loop_enabled;
}

void VisualServer::set_render_loop_enabled(bool p_enabled) {
	render_loop_enabled = p_enabled;
}

bool VisualServer::is_force_shader_fallbacks_enabled() const {
	return force_shader_fallbacks;
}

void VisualServer::set_force_shader_fallbacks_enabled(bool p_enabled) {
	force_shader_fallbacks = p_enabled;
}

// --- Rendering project settings ---

namespace {

// One registration of a rendering setting. A variant ("key.tag") carries no
// property info and never the restart mark. `info_type` is the type shown by
// the settings editor; NIL means the default's own type.
struct RenderingSetting {
	const char *key;
	Variant (*make_default)();
	bool restart;
	PropertyHint hint;
	const char *hint_string;
	Variant::Type info_type;
};

#define QN_RS_PLAIN(m_key, m_value, m_restart)                                                         \
	{                                                                                                  \
		m_key, []() { return Variant(m_value); }, m_restart, PROPERTY_HINT_NONE, nullptr, Variant::NIL \
	}
#define QN_RS(m_key, m_value, m_restart, m_hint, m_hint_string)                                  \
	{                                                                                            \
		m_key, []() { return Variant(m_value); }, m_restart, m_hint, m_hint_string, Variant::NIL \
	}

const char *const SHADOW_SUBDIV_ITEMS = "Disabled,1 Shadow,4 Shadows,16 Shadows,64 Shadows,256 Shadows,1024 Shadows";

// In registration order: the settings store numbers keys in the order they
// are first defined, and the editor lists them by that number. The shader
// fallback switch is read between the occlusion-culling and the GLES3
// shader keys (RENDERING_SETTINGS_BEFORE_FALLBACK_READ).
const RenderingSetting RENDERING_SETTINGS[] = {
	QN_RS_PLAIN("rendering/vram_compression/import_bptc", false, true),
	QN_RS_PLAIN("rendering/vram_compression/import_s3tc", true, true),
	QN_RS_PLAIN("rendering/vram_compression/import_etc", false, true),
	QN_RS_PLAIN("rendering/vram_compression/import_etc2", true, true),
	QN_RS_PLAIN("rendering/vram_compression/import_pvrtc", false, true),
	QN_RS_PLAIN("rendering/misc/lossless_compression/force_png", false, false),
	QN_RS("rendering/misc/lossless_compression/webp_compression_level", 2, false, PROPERTY_HINT_RANGE, "0,9,1"),
	// An integer default shown as a float: the renderers read it as one.
	{ "rendering/limits/time/time_rollover_secs", []() { return Variant(3600); }, false, PROPERTY_HINT_RANGE, "0,10000,1,or_greater", Variant::REAL },
	QN_RS("rendering/quality/directional_shadow/size", 4096, false, PROPERTY_HINT_RANGE, "256,16384,256"),
	QN_RS_PLAIN("rendering/quality/directional_shadow/size.mobile", 2048, false),
	QN_RS("rendering/quality/shadow_atlas/size", 4096, true, PROPERTY_HINT_RANGE, "256,16384,256"),
	QN_RS_PLAIN("rendering/quality/shadow_atlas/size.mobile", 2048, false),
	QN_RS("rendering/quality/shadow_atlas/cubemap_size", 512, true, PROPERTY_HINT_RANGE, "64,16384,64"),
	QN_RS("rendering/quality/shadow_atlas/quadrant_0_subdiv", 1, false, PROPERTY_HINT_ENUM, SHADOW_SUBDIV_ITEMS),
	QN_RS("rendering/quality/shadow_atlas/quadrant_1_subdiv", 2, false, PROPERTY_HINT_ENUM, SHADOW_SUBDIV_ITEMS),
	QN_RS("rendering/quality/shadow_atlas/quadrant_2_subdiv", 3, false, PROPERTY_HINT_ENUM, SHADOW_SUBDIV_ITEMS),
	QN_RS("rendering/quality/shadow_atlas/quadrant_3_subdiv", 4, false, PROPERTY_HINT_ENUM, SHADOW_SUBDIV_ITEMS),
	QN_RS("rendering/quality/shadows/filter_mode", 1, false, PROPERTY_HINT_ENUM, "Disabled,PCF5,PCF13"),
	QN_RS_PLAIN("rendering/quality/shadows/filter_mode.mobile", 0, false),
	QN_RS_PLAIN("rendering/quality/reflections/texture_array_reflections", true, false),
	QN_RS_PLAIN("rendering/quality/reflections/texture_array_reflections.mobile", false, false),
	QN_RS_PLAIN("rendering/quality/reflections/high_quality_ggx", true, false),
	QN_RS_PLAIN("rendering/quality/reflections/high_quality_ggx.mobile", false, false),
	QN_RS("rendering/quality/reflections/irradiance_max_size", 128, false, PROPERTY_HINT_RANGE, "32,2048"),
	QN_RS_PLAIN("rendering/quality/shading/force_vertex_shading", false, false),
	QN_RS_PLAIN("rendering/quality/shading/force_vertex_shading.mobile", true, false),
	QN_RS_PLAIN("rendering/quality/shading/force_lambert_over_burley", false, false),
	QN_RS_PLAIN("rendering/quality/shading/force_lambert_over_burley.mobile", true, false),
	QN_RS_PLAIN("rendering/quality/shading/force_blinn_over_ggx", false, false),
	QN_RS_PLAIN("rendering/quality/shading/force_blinn_over_ggx.mobile", true, false),
	QN_RS_PLAIN("rendering/misc/mesh_storage/split_stream", false, true),
	QN_RS_PLAIN("rendering/quality/shading/use_physical_light_attenuation", false, true),
	QN_RS_PLAIN("rendering/quality/depth_prepass/enable", true, false),
	QN_RS_PLAIN("rendering/quality/depth_prepass/disable_for_vendors", "PowerVR,Mali,Adreno,Apple", false),
	QN_RS("rendering/quality/filters/anisotropic_filter_level", 4, false, PROPERTY_HINT_RANGE, "1,16,1"),
	QN_RS_PLAIN("rendering/quality/filters/use_nearest_mipmap_filter", false, false),
	QN_RS_PLAIN("rendering/quality/skinning/software_skinning_fallback", true, false),
	QN_RS_PLAIN("rendering/quality/skinning/force_software_skinning", false, false),
	QN_RS("rendering/quality/spatial_partitioning/render_tree_balance", 0.0, false, PROPERTY_HINT_RANGE, "0.0,1.0,0.01"),
	QN_RS_PLAIN("rendering/2d/options/use_software_skinning", true, true),
	QN_RS("rendering/2d/options/ninepatch_mode", 1, true, PROPERTY_HINT_ENUM, "Fixed,Scaling"),
	QN_RS("rendering/2d/opengl/batching_send_null", 0, true, PROPERTY_HINT_ENUM, "Default (On),Off,On"),
	QN_RS("rendering/2d/opengl/batching_stream", 0, true, PROPERTY_HINT_ENUM, "Default (Off),Off,On"),
	QN_RS("rendering/2d/opengl/legacy_orphan_buffers", 0, true, PROPERTY_HINT_ENUM, "Default (On),Off,On"),
	QN_RS("rendering/2d/opengl/legacy_stream", 0, true, PROPERTY_HINT_ENUM, "Default (On),Off,On"),
	QN_RS_PLAIN("rendering/batching/options/use_batching", true, false),
	QN_RS_PLAIN("rendering/batching/options/use_batching_in_editor", true, true),
	QN_RS_PLAIN("rendering/batching/options/single_rect_fallback", false, false),
	QN_RS("rendering/batching/parameters/max_join_item_commands", 16, false, PROPERTY_HINT_RANGE, "0,65535"),
	QN_RS("rendering/batching/parameters/colored_vertex_format_threshold", 0.25, false, PROPERTY_HINT_RANGE, "0.0,1.0,0.01"),
	QN_RS("rendering/batching/lights/scissor_area_threshold", 1.0, false, PROPERTY_HINT_RANGE, "0.0,1.0"),
	QN_RS("rendering/batching/lights/max_join_items", 32, false, PROPERTY_HINT_RANGE, "0,512"),
	QN_RS("rendering/batching/parameters/batch_buffer_size", 16384, false, PROPERTY_HINT_RANGE, "1024,65535,1024"),
	QN_RS("rendering/batching/parameters/item_reordering_lookahead", 4, false, PROPERTY_HINT_RANGE, "0,256"),
	QN_RS_PLAIN("rendering/batching/debug/flash_batching", false, false),
	QN_RS_PLAIN("rendering/batching/debug/diagnose_frame", false, false),
	QN_RS_PLAIN("rendering/gles2/compatibility/disable_half_float", false, false),
	QN_RS_PLAIN("rendering/gles2/compatibility/disable_half_float.iOS", true, false),
	QN_RS_PLAIN("rendering/gles2/compatibility/enable_high_float.Android", false, false),
	QN_RS_PLAIN("rendering/batching/precision/uv_contract", false, false),
	QN_RS("rendering/batching/precision/uv_contract_amount", 100, false, PROPERTY_HINT_RANGE, "0,10000"),
	QN_RS_PLAIN("rendering/portals/pvs/use_simple_pvs", false, false),
	QN_RS_PLAIN("rendering/portals/pvs/pvs_logging", false, false),
	QN_RS_PLAIN("rendering/portals/gameplay/use_signals", true, false),
	QN_RS_PLAIN("rendering/portals/optimize/remove_danglers", true, false),
	QN_RS_PLAIN("rendering/portals/debug/logging", true, false),
	QN_RS_PLAIN("rendering/portals/advanced/flip_imported_portals", false, false),
	QN_RS("rendering/misc/occlusion_culling/max_active_spheres", 8, false, PROPERTY_HINT_RANGE, "0,64"),
	QN_RS("rendering/misc/occlusion_culling/max_active_polygons", 8, false, PROPERTY_HINT_RANGE, "0,64"),
	QN_RS("rendering/gles3/shaders/shader_compilation_mode", 0, false, PROPERTY_HINT_ENUM, "Synchronous,Asynchronous,Asynchronous + Cache"),
	QN_RS_PLAIN("rendering/gles3/shaders/shader_compilation_mode.mobile", 0, false),
	QN_RS_PLAIN("rendering/gles3/shaders/shader_compilation_mode.web", 0, false),
	QN_RS("rendering/gles3/shaders/max_simultaneous_compiles", 2, false, PROPERTY_HINT_RANGE, "1,8,1"),
	QN_RS_PLAIN("rendering/gles3/shaders/max_simultaneous_compiles.mobile", 1, false),
	QN_RS_PLAIN("rendering/gles3/shaders/max_simultaneous_compiles.web", 1, false),
	QN_RS_PLAIN("rendering/gles3/shaders/log_active_async_compiles_count", false, false),
	QN_RS("rendering/gles3/shaders/shader_cache_size_mb", 512, false, PROPERTY_HINT_RANGE, "128,4096,128"),
	QN_RS_PLAIN("rendering/gles3/shaders/shader_cache_size_mb.mobile", 128, false),
	QN_RS_PLAIN("rendering/gles3/shaders/shader_cache_size_mb.web", 128, false),
};

#undef QN_RS
#undef QN_RS_PLAIN

const int RENDERING_SETTING_COUNT = int(sizeof(RENDERING_SETTINGS) / sizeof(RENDERING_SETTINGS[0]));
const int RENDERING_SETTINGS_BEFORE_FALLBACK_READ = 69;

// Defines settings [p_from, p_to); a key's editor info follows its variants.
void _define_rendering_settings(int p_from, int p_to) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	int pending = -1;
	for (int i = p_from; i < p_to; i++) {
		const RenderingSetting &s = RENDERING_SETTINGS[i];
		_GLOBAL_DEF(s.key, s.make_default(), s.restart, false);
		if (s.hint != PROPERTY_HINT_NONE) {
			pending = i;
		}
		const bool next_is_variant = i + 1 < p_to && pending >= 0 && String(RENDERING_SETTINGS[i + 1].key).begins_with(String(RENDERING_SETTINGS[pending].key) + ".");
		if (pending >= 0 && !next_is_variant) {
			const RenderingSetting &p = RENDERING_SETTINGS[pending];
			const Variant::Type type = p.info_type != Variant::NIL ? p.info_type : p.make_default().get_type();
			settings->set_custom_property_info(p.key, PropertyInfo(type, p.key, p.hint, p.hint_string));
			pending = -1;
		}
	}
}

} // namespace

VisualServer::VisualServer() {
	singleton = this;

	_define_rendering_settings(0, RENDERING_SETTINGS_BEFORE_FALLBACK_READ);
	if (!Engine::get_singleton()->is_editor_hint()) {
		force_shader_fallbacks = ProjectSettings::get_singleton()->get("rendering/gles3/shaders/debug_shader_fallbacks");
	}
	_define_rendering_settings(RENDERING_SETTINGS_BEFORE_FALLBACK_READ, RENDERING_SETTING_COUNT);
}

VisualServer::~VisualServer() {
	singleton = nullptr;
}

// --- Built-in resources and helpers ---

RID VisualServer::texture_create_from_image(const Ref<Image> &p_image, uint32_t p_flags) {
	ERR_FAIL_COND_V(!p_image.is_valid(), RID());
	RID texture = texture_create();
	texture_allocate(texture, p_image->get_width(), p_image->get_height(), 0, p_image->get_format(), TEXTURE_TYPE_2D, p_flags);
	ERR_FAIL_COND_V(!texture.is_valid(), texture);
	texture_set_data(texture, p_image, 0);
	return texture;
}

RID VisualServer::get_test_texture() {
	if (test_texture.is_valid()) {
		return test_texture;
	}

	const int size = 256;
	PoolVector<uint8_t> data;
	data.resize(size * size * 3);
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (int y = 0; y < size; y++) {
			for (int x = 0; x < size; x++) {
				const int m = 255 - (x + y) / 2;
				const bool grid = x % 32 < 2 || y % 32 < 2;
				uint8_t *px = &w[(y * size + x) * 3];
				if (grid) {
					px[0] = uint8_t(y);
					px[1] = uint8_t(m);
					px[2] = uint8_t(x);
				} else {
					px[0] = uint8_t(m);
					px[1] = uint8_t(x);
					px[2] = uint8_t(y);
				}
			}
		}
	}

	Ref<Image> image = memnew(Image(size, size, false, Image::FORMAT_RGB8, data));
	test_texture = texture_create_from_image(image, TEXTURE_FLAGS_DEFAULT);
	return test_texture;
}

RID VisualServer::get_white_texture() {
	if (white_texture.is_valid()) {
		return white_texture;
	}

	PoolVector<uint8_t> data;
	data.resize(4 * 4 * 3);
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < 4 * 4 * 3; i++) {
			w[i] = 255;
		}
	}
	Ref<Image> image = memnew(Image(4, 4, false, Image::FORMAT_RGB8, data));
	white_texture = texture_create();
	texture_allocate(white_texture, 4, 4, 0, Image::FORMAT_RGB8, TEXTURE_TYPE_2D, TEXTURE_FLAGS_DEFAULT);
	texture_set_data(white_texture, image, 0);
	return white_texture;
}

RID VisualServer::_make_test_cube() {
	PoolVector<Vector3> vertices;
	PoolVector<Vector3> normals;
	PoolVector<float> tangents;
	PoolVector<Vector3> uvs;

	static const int CORNER_ORDER[6] = { 0, 1, 2, 2, 3, 0 };
	static const float CORNERS[4][3] = { { 1, 1, 1 }, { 1, 1, -1 }, { 1, -1, -1 }, { 1, -1, 1 } };
	static const Vector3 CORNER_UV[4] = { Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0) };

	for (int face = 0; face < 6; face++) {
		// Face f lies across the axes (f, f + 1, f + 2) mod 3; the back three
		// faces mirror the front ones with their corner order reversed.
		const int axis0 = face % 3;
		const int axis1 = (face + 1) % 3;
		const int axis2 = (face + 2) % 3;
		const float sign = face < 3 ? 1 : -1;

		Vector3 normal;
		normal[axis0] = sign;

		for (int k = 0; k < 6; k++) {
			const int corner = CORNER_ORDER[k];
			const float *c = face < 3 ? CORNERS[corner] : CORNERS[3 - corner];
			Vector3 v;
			v[axis0] = c[0] * sign;
			v[axis1] = c[1] * sign;
			v[axis2] = c[2] * sign;

			vertices.push_back(v);
			normals.push_back(normal);
			tangents.push_back(normal.y);
			tangents.push_back(normal.z);
			tangents.push_back(normal.x);
			tangents.push_back(1.0);
			uvs.push_back(CORNER_UV[corner]);
		}
	}

	RID test_cube = mesh_create();

	PoolVector<int> indices;
	indices.resize(vertices.size());
	{
		PoolVector<int>::Write w = indices.write();
		for (int i = 0; i < vertices.size(); i++) {
			w[i] = i;
		}
	}

	Array d;
	d.resize(ARRAY_MAX);
	d[ARRAY_NORMAL] = normals;
	d[ARRAY_TANGENT] = tangents;
	d[ARRAY_TEX_UV] = uvs;
	d[ARRAY_VERTEX] = vertices;
	d[ARRAY_INDEX] = indices;

	mesh_add_surface_from_arrays(test_cube, PRIMITIVE_TRIANGLES, d, Array(), ARRAY_COMPRESS_DEFAULT);
	mesh_surface_set_material(test_cube, 0, test_material);

	return test_cube;
}

RID VisualServer::make_sphere_mesh(int p_lats, int p_lons, float p_radius) {
	PoolVector<Vector3> vertices;
	PoolVector<Vector3> normals;

	for (int i = 1; i <= p_lats; i++) {
		const double lat0 = Math_PI * (-0.5 + double(i - 1) / p_lats);
		const double z0 = std::sin(lat0);
		const double zr0 = std::cos(lat0);

		const double lat1 = Math_PI * (-0.5 + double(i) / p_lats);
		const double z1 = std::sin(lat1);
		const double zr1 = std::cos(lat1);

		for (int j = p_lons; j >= 1; j--) {
			const double lng0 = 2 * Math_PI * double(j - 1) / p_lons;
			const double x0 = std::cos(lng0);
			const double y0 = std::sin(lng0);

			const double lng1 = 2 * Math_PI * double(j) / p_lons;
			const double x1 = std::cos(lng1);
			const double y1 = std::sin(lng1);

			const Vector3 v[4] = {
				Vector3(x1 * zr0, z0, y1 * zr0),
				Vector3(x1 * zr1, z1, y1 * zr1),
				Vector3(x0 * zr1, z1, y0 * zr1),
				Vector3(x0 * zr0, z0, y0 * zr0),
			};
			static const int ORDER[6] = { 0, 1, 2, 2, 3, 0 };
			for (int k = 0; k < 6; k++) {
				normals.push_back(v[ORDER[k]]);
				vertices.push_back(v[ORDER[k]] * p_radius);
			}
		}
	}

	RID mesh = mesh_create();
	Array d;
	d.resize(ARRAY_MAX);
	d[ARRAY_VERTEX] = vertices;
	d[ARRAY_NORMAL] = normals;
	mesh_add_surface_from_arrays(mesh, PRIMITIVE_TRIANGLES, d, Array(), ARRAY_COMPRESS_DEFAULT);
	return mesh;
}

void VisualServer::mesh_add_surface_from_mesh_data(RID p_mesh, const Geometry::MeshData &p_mesh_data) {
	PoolVector<Vector3> vertices;
	PoolVector<Vector3> normals;
	const int vertex_count = p_mesh_data.vertices.size();

	for (int i = 0; i < p_mesh_data.faces.size(); i++) {
		const Geometry::MeshData::Face &f = p_mesh_data.faces[i];
		for (int j = 2; j < f.indices.size(); j++) {
			const int corners[3] = { f.indices[0], f.indices[j - 1], f.indices[j] };
			// A face index outside the vertex list is a broken description:
			// report it and leave that triangle out.
			bool valid = true;
			for (int k = 0; k < 3; k++) {
				if (corners[k] < 0 || corners[k] >= vertex_count) {
					valid = false;
				}
			}
			ERR_CONTINUE_MSG(!valid, "Mesh data face index out of the vertex list.");
			for (int k = 0; k < 3; k++) {
				vertices.push_back(p_mesh_data.vertices[corners[k]]);
				normals.push_back(f.plane.normal);
			}
		}
	}

	Array d;
	d.resize(ARRAY_MAX);
	d[ARRAY_VERTEX] = vertices;
	d[ARRAY_NORMAL] = normals;
	mesh_add_surface_from_arrays(p_mesh, PRIMITIVE_TRIANGLES, d, Array(), ARRAY_COMPRESS_DEFAULT);
}

void VisualServer::mesh_add_surface_from_planes(RID p_mesh, const PoolVector<Plane> &p_planes) {
	const Geometry::MeshData mdata = Geometry::build_convex_mesh(p_planes);
	mesh_add_surface_from_mesh_data(p_mesh, mdata);
}

void VisualServer::immediate_vertex_2d(RID p_immediate, const Vector2 &p_vertex) {
	immediate_vertex(p_immediate, Vector3(p_vertex.x, p_vertex.y, 0));
}

RID VisualServer::instance_create2(RID p_base, RID p_scenario) {
	RID instance = instance_create();
	instance_set_base(instance, p_base);
	instance_set_scenario(instance, p_scenario);
	instance_set_portal_mode(instance, INSTANCE_PORTAL_MODE_GLOBAL);
	return instance;
}

void VisualServer::_free_internal_rids() {
	if (test_texture.is_valid()) {
		free(test_texture);
	}
	if (white_texture.is_valid()) {
		free(white_texture);
	}
	if (test_material.is_valid()) {
		free(test_material);
	}
}

// --- Script adapters ---

Array VisualServer::_texture_debug_usage_bind() {
	List<TextureInfo> list;
	texture_debug_usage(&list);
	Array arr;
	for (const List<TextureInfo>::Element *E = list.front(); E; E = E->next()) {
		const TextureInfo &info = E->get();
		Dictionary dict;
		dict["texture"] = info.texture;
		dict["width"] = info.width;
		dict["height"] = info.height;
		dict["depth"] = info.depth;
		dict["format"] = int(info.format);
		dict["bytes"] = info.bytes;
		dict["path"] = info.path;
		arr.push_back(dict);
	}
	return arr;
}

Array VisualServer::_shader_get_param_list_bind(RID p_shader) const {
	List<PropertyInfo> l;
	shader_get_param_list(p_shader, &l);
	return convert_property_list(&l);
}

static Array _object_ids_to_array(const Vector<ObjectID> &p_ids) {
	Array arr;
	arr.resize(p_ids.size());
	for (int i = 0; i < p_ids.size(); i++) {
		arr[i] = p_ids[i];
	}
	return arr;
}

Array VisualServer::_instances_cull_aabb_bind(const AABB &p_aabb, RID p_scenario) const {
	return _object_ids_to_array(instances_cull_aabb(p_aabb, p_scenario));
}

Array VisualServer::_instances_cull_ray_bind(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const {
	return _object_ids_to_array(instances_cull_ray(p_from, p_to, p_scenario));
}

Array VisualServer::_instances_cull_convex_bind(const Array &p_convex, RID p_scenario) const {
	Vector<Plane> planes;
	for (int i = 0; i < p_convex.size(); ++i) {
		const Variant &v = p_convex[i];
		ERR_FAIL_COND_V(v.get_type() != Variant::PLANE, Array());
		planes.push_back(v);
	}
	return _object_ids_to_array(instances_cull_convex(planes, p_scenario));
}

Array VisualServer::_mesh_surface_get_skeleton_aabb_bind(RID p_mesh, int p_surface) const {
	const Vector<AABB> vec = mesh_surface_get_skeleton_aabb(p_mesh, p_surface);
	Array arr;
	for (int i = 0; i < vec.size(); i++) {
		arr.push_back(vec[i]);
	}
	return arr;
}
