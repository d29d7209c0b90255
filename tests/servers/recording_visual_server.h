#ifndef RECORDING_VISUAL_SERVER_H
#define RECORDING_VISUAL_SERVER_H

// A test double of the rendering server interface: it mints RIDs, keeps the
// mesh surfaces and textures handed to it so that the base class's packing,
// unpacking and built-in resources can be checked, and records the name of
// every other operation called. Used by the tests, the fuzz targets and the
// benchmarks; never part of the engine.

#include "core/image.h"
#include "core/list.h"
#include "core/map.h"
#include "core/rid.h"
#include "servers/visual_server.h"

#include <algorithm>
#include <string>
#include <vector>

class RecordingVisualServer : public VisualServer {
public:
	struct Surface {
		uint32_t format = 0;
		PrimitiveType primitive = PRIMITIVE_POINTS;
		PoolVector<uint8_t> vertex;
		int vertex_count = 0;
		PoolVector<uint8_t> index;
		int index_count = 0;
		AABB aabb;
		Vector<PoolVector<uint8_t>> blend_shapes;
		Vector<AABB> bone_aabbs;
		RID material;
	};

	struct Texture {
		int width = 0;
		int height = 0;
		int depth = 0;
		Image::Format format = Image::FORMAT_L8;
		TextureType type = TEXTURE_TYPE_2D;
		uint32_t flags = 0;
		Ref<Image> image;
		int layer = -1;
	};

	struct Instance {
		RID base;
		RID scenario;
		int portal_mode = -1;
	};

private:
	struct Record : public RID_Data {};
	mutable RID_Owner<Record> owner;
	std::vector<Record *> records;

	RID _make_rid() {
		Record *r = memnew(Record);
		records.push_back(r);
		return owner.make_rid(r);
	}

	const Surface *_surface(RID p_mesh, int p_surface) const {
		const Map<RID, Vector<Surface>>::Element *E = meshes.find(p_mesh);
		if (!E || p_surface < 0 || p_surface >= E->get().size()) {
			return nullptr;
		}
		return &E->get()[p_surface];
	}

public:
	mutable std::vector<std::string> calls;
	struct BootImage {
		Ref<Image> image;
		Color color;
		bool scale = false;
		bool use_filter = false;
	};
	std::vector<BootImage> boot_images;
	std::vector<Color> clear_colors;
	Map<RID, Vector<Surface>> meshes;
	Map<RID, Texture> textures;
	Map<RID, Instance> instances;
	std::vector<RID> freed;
	std::vector<Vector3> immediate_vertices;
	List<TextureInfo> texture_usage;
	List<PropertyInfo> shader_params;
	Vector<ObjectID> cull_result;
	Vector<Plane> last_cull_planes;
	RID test_cube;

	RecordingVisualServer() {}
	~RecordingVisualServer() override {
		for (Record *r : records) {
			memdelete(r);
		}
	}

	// The handle of the built-in test material, which nothing creates.
	RID get_test_material() const { return test_material; }

	RID texture_create() override {
		calls.push_back("texture_create");
		RID rid = _make_rid();
		textures[rid] = Texture();
		return rid;
	}
	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth_3d, Image::Format p_format, TextureType p_type, uint32_t p_flags) override {
		calls.push_back("texture_allocate");
		if (!textures.has(p_texture)) {
			return;
		}
		Texture &t = textures[p_texture];
		t.width = p_width;
		t.height = p_height;
		t.depth = p_depth_3d;
		t.format = p_format;
		t.type = p_type;
		t.flags = p_flags;
	}
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override {
		calls.push_back("texture_set_data");
		if (!textures.has(p_texture)) {
			return;
		}
		textures[p_texture].image = p_image;
		textures[p_texture].layer = p_layer;
	}
	void texture_debug_usage(List<TextureInfo> *r_info) override {
		calls.push_back("texture_debug_usage");
		for (const List<TextureInfo>::Element *E = texture_usage.front(); E; E = E->next()) {
			r_info->push_back(E->get());
		}
	}
	void shader_get_param_list(RID, List<PropertyInfo> *p_param_list) const override {
		calls.push_back("shader_get_param_list");
		for (const List<PropertyInfo>::Element *E = shader_params.front(); E; E = E->next()) {
			p_param_list->push_back(E->get());
		}
	}

	RID mesh_create() override {
		calls.push_back("mesh_create");
		RID rid = _make_rid();
		meshes[rid] = Vector<Surface>();
		return rid;
	}
	void mesh_add_surface(RID p_mesh, uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) override {
		calls.push_back("mesh_add_surface");
		if (!meshes.has(p_mesh)) {
			return;
		}
		Surface s;
		s.format = p_format;
		s.primitive = p_primitive;
		s.vertex = p_array;
		s.vertex_count = p_vertex_count;
		s.index = p_index_array;
		s.index_count = p_index_count;
		s.aabb = p_aabb;
		s.blend_shapes = p_blend_shapes;
		s.bone_aabbs = p_bone_aabbs;
		meshes[p_mesh].push_back(s);
	}
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override {
		calls.push_back("mesh_surface_set_material");
		if (_surface(p_mesh, p_surface)) {
			meshes[p_mesh].ptrw()[p_surface].material = p_material;
		}
	}
	int mesh_get_surface_count(RID p_mesh) const override {
		calls.push_back("mesh_get_surface_count");
		const Map<RID, Vector<Surface>>::Element *E = meshes.find(p_mesh);
		return E ? E->get().size() : 0;
	}
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override {
		calls.push_back("mesh_surface_get_array");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->vertex : PoolVector<uint8_t>();
	}
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) const override {
		calls.push_back("mesh_surface_get_array_len");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->vertex_count : 0;
	}
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override {
		calls.push_back("mesh_surface_get_index_array");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->index : PoolVector<uint8_t>();
	}
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const override {
		calls.push_back("mesh_surface_get_array_index_len");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->index_count : 0;
	}
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const override {
		calls.push_back("mesh_surface_get_format");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->format : 0;
	}
	PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const override {
		calls.push_back("mesh_surface_get_primitive_type");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->primitive : PRIMITIVE_MAX;
	}
	AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const override {
		calls.push_back("mesh_surface_get_aabb");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->aabb : AABB();
	}
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override {
		calls.push_back("mesh_surface_get_blend_shapes");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->blend_shapes : Vector<PoolVector<uint8_t>>();
	}
	Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const override {
		calls.push_back("mesh_surface_get_skeleton_aabb");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->bone_aabbs : Vector<AABB>();
	}

	void immediate_vertex(RID, const Vector3 &p_vertex) override {
		calls.push_back("immediate_vertex");
		immediate_vertices.push_back(p_vertex);
	}

	RID instance_create() override {
		calls.push_back("instance_create");
		RID rid = _make_rid();
		instances[rid] = Instance();
		return rid;
	}
	void instance_set_base(RID p_instance, RID p_base) override {
		calls.push_back("instance_set_base");
		instances[p_instance].base = p_base;
	}
	void instance_set_scenario(RID p_instance, RID p_scenario) override {
		calls.push_back("instance_set_scenario");
		instances[p_instance].scenario = p_scenario;
	}
	void instance_set_portal_mode(RID p_instance, InstancePortalMode p_mode) override {
		calls.push_back("instance_set_portal_mode");
		instances[p_instance].portal_mode = p_mode;
	}
	Vector<ObjectID> instances_cull_aabb(const AABB &, RID) const override {
		calls.push_back("instances_cull_aabb");
		return cull_result;
	}
	Vector<ObjectID> instances_cull_ray(const Vector3 &, const Vector3 &, RID) const override {
		calls.push_back("instances_cull_ray");
		return cull_result;
	}
	Vector<ObjectID> instances_cull_convex(const Vector<Plane> &p_convex, RID) const override {
		calls.push_back("instances_cull_convex");
		const_cast<RecordingVisualServer *>(this)->last_cull_planes = p_convex;
		return cull_result;
	}

	void free(RID p_rid) override {
		calls.push_back("free");
		freed.push_back(p_rid);
		if (owner.owns(p_rid)) {
			Record *r = owner.get(p_rid);
			owner.free(p_rid);
			records.erase(std::find(records.begin(), records.end(), r));
			memdelete(r);
		}
	}
	RID get_test_cube() override {
		calls.push_back("get_test_cube");
		if (!test_cube.is_valid()) {
			test_cube = _make_test_cube();
		}
		return test_cube;
	}

	// Every other operation only records its name.
	void texture_set_data_partial(RID, const Ref<Image> &, int, int, int, int, int, int, int, int) override { calls.push_back("texture_set_data_partial"); }
	Ref<Image> texture_get_data(RID, int) const override {
		calls.push_back("texture_get_data");
		return Ref<Image>();
	}
	void texture_set_flags(RID, uint32_t) override { calls.push_back("texture_set_flags"); }
	uint32_t texture_get_flags(RID) const override {
		calls.push_back("texture_get_flags");
		return uint32_t();
	}
	Image::Format texture_get_format(RID) const override {
		calls.push_back("texture_get_format");
		return Image::Format();
	}
	TextureType texture_get_type(RID) const override {
		calls.push_back("texture_get_type");
		return TextureType();
	}
	uint32_t texture_get_texid(RID) const override {
		calls.push_back("texture_get_texid");
		return uint32_t();
	}
	uint32_t texture_get_width(RID) const override {
		calls.push_back("texture_get_width");
		return uint32_t();
	}
	uint32_t texture_get_height(RID) const override {
		calls.push_back("texture_get_height");
		return uint32_t();
	}
	uint32_t texture_get_depth(RID) const override {
		calls.push_back("texture_get_depth");
		return uint32_t();
	}
	void texture_set_size_override(RID, int, int, int) override { calls.push_back("texture_set_size_override"); }
	void texture_bind(RID, uint32_t) override { calls.push_back("texture_bind"); }
	void texture_set_path(RID, const String &) override { calls.push_back("texture_set_path"); }
	String texture_get_path(RID) const override {
		calls.push_back("texture_get_path");
		return String();
	}
	void texture_set_shrink_all_x2_on_set_data(bool) override { calls.push_back("texture_set_shrink_all_x2_on_set_data"); }
	void texture_set_detect_3d_callback(RID, TextureDetectCallback, void *) override { calls.push_back("texture_set_detect_3d_callback"); }
	void texture_set_detect_srgb_callback(RID, TextureDetectCallback, void *) override { calls.push_back("texture_set_detect_srgb_callback"); }
	void texture_set_detect_normal_callback(RID, TextureDetectCallback, void *) override { calls.push_back("texture_set_detect_normal_callback"); }
	void textures_keep_original(bool) override { calls.push_back("textures_keep_original"); }
	void texture_set_proxy(RID, RID) override { calls.push_back("texture_set_proxy"); }
	void texture_set_force_redraw_if_visible(RID, bool) override { calls.push_back("texture_set_force_redraw_if_visible"); }
	RID sky_create() override {
		calls.push_back("sky_create");
		return _make_rid();
	}
	void sky_set_texture(RID, RID, int) override { calls.push_back("sky_set_texture"); }
	RID shader_create() override {
		calls.push_back("shader_create");
		return _make_rid();
	}
	void shader_set_code(RID, const String &) override { calls.push_back("shader_set_code"); }
	String shader_get_code(RID) const override {
		calls.push_back("shader_get_code");
		return String();
	}
	void shader_set_default_texture_param(RID, const StringName &, RID) override { calls.push_back("shader_set_default_texture_param"); }
	RID shader_get_default_texture_param(RID, const StringName &) const override {
		calls.push_back("shader_get_default_texture_param");
		return RID();
	}
	void shader_add_custom_define(RID, const String &) override { calls.push_back("shader_add_custom_define"); }
	void shader_get_custom_defines(RID, Vector<String> *) const override { calls.push_back("shader_get_custom_defines"); }
	void shader_remove_custom_define(RID, const String &) override { calls.push_back("shader_remove_custom_define"); }
	void set_shader_async_hidden_forbidden(bool) override { calls.push_back("set_shader_async_hidden_forbidden"); }
	RID material_create() override {
		calls.push_back("material_create");
		return _make_rid();
	}
	void material_set_shader(RID, RID) override { calls.push_back("material_set_shader"); }
	RID material_get_shader(RID) const override {
		calls.push_back("material_get_shader");
		return RID();
	}
	void material_set_param(RID, const StringName &, const Variant &) override { calls.push_back("material_set_param"); }
	Variant material_get_param(RID, const StringName &) const override {
		calls.push_back("material_get_param");
		return Variant();
	}
	Variant material_get_param_default(RID, const StringName &) const override {
		calls.push_back("material_get_param_default");
		return Variant();
	}
	void material_set_render_priority(RID, int) override { calls.push_back("material_set_render_priority"); }
	void material_set_line_width(RID, float) override { calls.push_back("material_set_line_width"); }
	void material_set_next_pass(RID, RID) override { calls.push_back("material_set_next_pass"); }
	void mesh_set_blend_shape_count(RID, int) override { calls.push_back("mesh_set_blend_shape_count"); }
	int mesh_get_blend_shape_count(RID) const override {
		calls.push_back("mesh_get_blend_shape_count");
		return int();
	}
	void mesh_set_blend_shape_mode(RID, BlendShapeMode) override { calls.push_back("mesh_set_blend_shape_mode"); }
	BlendShapeMode mesh_get_blend_shape_mode(RID) const override {
		calls.push_back("mesh_get_blend_shape_mode");
		return BlendShapeMode();
	}
	void mesh_surface_update_region(RID, int, int, const PoolVector<uint8_t> &) override { calls.push_back("mesh_surface_update_region"); }
	RID mesh_surface_get_material(RID, int) const override {
		calls.push_back("mesh_surface_get_material");
		return RID();
	}
	void mesh_remove_surface(RID, int) override { calls.push_back("mesh_remove_surface"); }
	void mesh_set_custom_aabb(RID, const AABB &) override { calls.push_back("mesh_set_custom_aabb"); }
	AABB mesh_get_custom_aabb(RID) const override {
		calls.push_back("mesh_get_custom_aabb");
		return AABB();
	}
	void mesh_clear(RID) override { calls.push_back("mesh_clear"); }
	RID multimesh_create() override {
		calls.push_back("multimesh_create");
		return _make_rid();
	}
	void multimesh_allocate(RID, int, MultimeshTransformFormat, MultimeshColorFormat, MultimeshCustomDataFormat) override { calls.push_back("multimesh_allocate"); }
	int multimesh_get_instance_count(RID) const override {
		calls.push_back("multimesh_get_instance_count");
		return int();
	}
	void multimesh_set_mesh(RID, RID) override { calls.push_back("multimesh_set_mesh"); }
	void multimesh_instance_set_transform(RID, int, const Transform &) override { calls.push_back("multimesh_instance_set_transform"); }
	void multimesh_instance_set_transform_2d(RID, int, const Transform2D &) override { calls.push_back("multimesh_instance_set_transform_2d"); }
	void multimesh_instance_set_color(RID, int, const Color &) override { calls.push_back("multimesh_instance_set_color"); }
	void multimesh_instance_set_custom_data(RID, int, const Color &) override { calls.push_back("multimesh_instance_set_custom_data"); }
	RID multimesh_get_mesh(RID) const override {
		calls.push_back("multimesh_get_mesh");
		return RID();
	}
	AABB multimesh_get_aabb(RID) const override {
		calls.push_back("multimesh_get_aabb");
		return AABB();
	}
	Transform multimesh_instance_get_transform(RID, int) const override {
		calls.push_back("multimesh_instance_get_transform");
		return Transform();
	}
	Transform2D multimesh_instance_get_transform_2d(RID, int) const override {
		calls.push_back("multimesh_instance_get_transform_2d");
		return Transform2D();
	}
	Color multimesh_instance_get_color(RID, int) const override {
		calls.push_back("multimesh_instance_get_color");
		return Color();
	}
	Color multimesh_instance_get_custom_data(RID, int) const override {
		calls.push_back("multimesh_instance_get_custom_data");
		return Color();
	}
	void multimesh_set_as_bulk_array(RID, const PoolVector<float> &) override { calls.push_back("multimesh_set_as_bulk_array"); }
	void multimesh_set_as_bulk_array_interpolated(RID, const PoolVector<float> &, const PoolVector<float> &) override { calls.push_back("multimesh_set_as_bulk_array_interpolated"); }
	void multimesh_set_physics_interpolated(RID, bool) override { calls.push_back("multimesh_set_physics_interpolated"); }
	void multimesh_set_physics_interpolation_quality(RID, int) override { calls.push_back("multimesh_set_physics_interpolation_quality"); }
	void multimesh_instance_reset_physics_interpolation(RID, int) override { calls.push_back("multimesh_instance_reset_physics_interpolation"); }
	void multimesh_set_visible_instances(RID, int) override { calls.push_back("multimesh_set_visible_instances"); }
	int multimesh_get_visible_instances(RID) const override {
		calls.push_back("multimesh_get_visible_instances");
		return int();
	}
	RID immediate_create() override {
		calls.push_back("immediate_create");
		return _make_rid();
	}
	void immediate_begin(RID, PrimitiveType, RID) override { calls.push_back("immediate_begin"); }
	void immediate_normal(RID, const Vector3 &) override { calls.push_back("immediate_normal"); }
	void immediate_tangent(RID, const Plane &) override { calls.push_back("immediate_tangent"); }
	void immediate_color(RID, const Color &) override { calls.push_back("immediate_color"); }
	void immediate_uv(RID, const Vector2 &) override { calls.push_back("immediate_uv"); }
	void immediate_uv2(RID, const Vector2 &) override { calls.push_back("immediate_uv2"); }
	void immediate_end(RID) override { calls.push_back("immediate_end"); }
	void immediate_clear(RID) override { calls.push_back("immediate_clear"); }
	void immediate_set_material(RID, RID) override { calls.push_back("immediate_set_material"); }
	RID immediate_get_material(RID) const override {
		calls.push_back("immediate_get_material");
		return RID();
	}
	RID skeleton_create() override {
		calls.push_back("skeleton_create");
		return _make_rid();
	}
	void skeleton_allocate(RID, int, bool) override { calls.push_back("skeleton_allocate"); }
	int skeleton_get_bone_count(RID) const override {
		calls.push_back("skeleton_get_bone_count");
		return int();
	}
	void skeleton_bone_set_transform(RID, int, const Transform &) override { calls.push_back("skeleton_bone_set_transform"); }
	Transform skeleton_bone_get_transform(RID, int) const override {
		calls.push_back("skeleton_bone_get_transform");
		return Transform();
	}
	void skeleton_bone_set_transform_2d(RID, int, const Transform2D &) override { calls.push_back("skeleton_bone_set_transform_2d"); }
	Transform2D skeleton_bone_get_transform_2d(RID, int) const override {
		calls.push_back("skeleton_bone_get_transform_2d");
		return Transform2D();
	}
	void skeleton_set_base_transform_2d(RID, const Transform2D &) override { calls.push_back("skeleton_set_base_transform_2d"); }
	RID directional_light_create() override {
		calls.push_back("directional_light_create");
		return _make_rid();
	}
	RID omni_light_create() override {
		calls.push_back("omni_light_create");
		return _make_rid();
	}
	RID spot_light_create() override {
		calls.push_back("spot_light_create");
		return _make_rid();
	}
	void light_set_color(RID, const Color &) override { calls.push_back("light_set_color"); }
	void light_set_param(RID, LightParam, float) override { calls.push_back("light_set_param"); }
	void light_set_shadow(RID, bool) override { calls.push_back("light_set_shadow"); }
	void light_set_shadow_color(RID, const Color &) override { calls.push_back("light_set_shadow_color"); }
	void light_set_projector(RID, RID) override { calls.push_back("light_set_projector"); }
	void light_set_negative(RID, bool) override { calls.push_back("light_set_negative"); }
	void light_set_cull_mask(RID, uint32_t) override { calls.push_back("light_set_cull_mask"); }
	void light_set_reverse_cull_face_mode(RID, bool) override { calls.push_back("light_set_reverse_cull_face_mode"); }
	void light_set_use_gi(RID, bool) override { calls.push_back("light_set_use_gi"); }
	void light_set_bake_mode(RID, LightBakeMode) override { calls.push_back("light_set_bake_mode"); }
	void light_omni_set_shadow_mode(RID, LightOmniShadowMode) override { calls.push_back("light_omni_set_shadow_mode"); }
	void light_omni_set_shadow_detail(RID, LightOmniShadowDetail) override { calls.push_back("light_omni_set_shadow_detail"); }
	void light_directional_set_shadow_mode(RID, LightDirectionalShadowMode) override { calls.push_back("light_directional_set_shadow_mode"); }
	void light_directional_set_blend_splits(RID, bool) override { calls.push_back("light_directional_set_blend_splits"); }
	void light_directional_set_shadow_depth_range_mode(RID, LightDirectionalShadowDepthRangeMode) override { calls.push_back("light_directional_set_shadow_depth_range_mode"); }
	RID reflection_probe_create() override {
		calls.push_back("reflection_probe_create");
		return _make_rid();
	}
	void reflection_probe_set_update_mode(RID, ReflectionProbeUpdateMode) override { calls.push_back("reflection_probe_set_update_mode"); }
	void reflection_probe_set_intensity(RID, float) override { calls.push_back("reflection_probe_set_intensity"); }
	void reflection_probe_set_interior_ambient(RID, const Color &) override { calls.push_back("reflection_probe_set_interior_ambient"); }
	void reflection_probe_set_interior_ambient_energy(RID, float) override { calls.push_back("reflection_probe_set_interior_ambient_energy"); }
	void reflection_probe_set_interior_ambient_probe_contribution(RID, float) override { calls.push_back("reflection_probe_set_interior_ambient_probe_contribution"); }
	void reflection_probe_set_max_distance(RID, float) override { calls.push_back("reflection_probe_set_max_distance"); }
	void reflection_probe_set_extents(RID, const Vector3 &) override { calls.push_back("reflection_probe_set_extents"); }
	void reflection_probe_set_origin_offset(RID, const Vector3 &) override { calls.push_back("reflection_probe_set_origin_offset"); }
	void reflection_probe_set_as_interior(RID, bool) override { calls.push_back("reflection_probe_set_as_interior"); }
	void reflection_probe_set_enable_box_projection(RID, bool) override { calls.push_back("reflection_probe_set_enable_box_projection"); }
	void reflection_probe_set_enable_shadows(RID, bool) override { calls.push_back("reflection_probe_set_enable_shadows"); }
	void reflection_probe_set_cull_mask(RID, uint32_t) override { calls.push_back("reflection_probe_set_cull_mask"); }
	void reflection_probe_set_resolution(RID, int) override { calls.push_back("reflection_probe_set_resolution"); }
	RID gi_probe_create() override {
		calls.push_back("gi_probe_create");
		return _make_rid();
	}
	void gi_probe_set_bounds(RID, const AABB &) override { calls.push_back("gi_probe_set_bounds"); }
	AABB gi_probe_get_bounds(RID) const override {
		calls.push_back("gi_probe_get_bounds");
		return AABB();
	}
	void gi_probe_set_cell_size(RID, float) override { calls.push_back("gi_probe_set_cell_size"); }
	float gi_probe_get_cell_size(RID) const override {
		calls.push_back("gi_probe_get_cell_size");
		return float();
	}
	void gi_probe_set_to_cell_xform(RID, const Transform &) override { calls.push_back("gi_probe_set_to_cell_xform"); }
	Transform gi_probe_get_to_cell_xform(RID) const override {
		calls.push_back("gi_probe_get_to_cell_xform");
		return Transform();
	}
	void gi_probe_set_dynamic_data(RID, const PoolVector<int> &) override { calls.push_back("gi_probe_set_dynamic_data"); }
	PoolVector<int> gi_probe_get_dynamic_data(RID) const override {
		calls.push_back("gi_probe_get_dynamic_data");
		return PoolVector<int>();
	}
	void gi_probe_set_dynamic_range(RID, int) override { calls.push_back("gi_probe_set_dynamic_range"); }
	int gi_probe_get_dynamic_range(RID) const override {
		calls.push_back("gi_probe_get_dynamic_range");
		return int();
	}
	void gi_probe_set_energy(RID, float) override { calls.push_back("gi_probe_set_energy"); }
	float gi_probe_get_energy(RID) const override {
		calls.push_back("gi_probe_get_energy");
		return float();
	}
	void gi_probe_set_bias(RID, float) override { calls.push_back("gi_probe_set_bias"); }
	float gi_probe_get_bias(RID) const override {
		calls.push_back("gi_probe_get_bias");
		return float();
	}
	void gi_probe_set_normal_bias(RID, float) override { calls.push_back("gi_probe_set_normal_bias"); }
	float gi_probe_get_normal_bias(RID) const override {
		calls.push_back("gi_probe_get_normal_bias");
		return float();
	}
	void gi_probe_set_propagation(RID, float) override { calls.push_back("gi_probe_set_propagation"); }
	float gi_probe_get_propagation(RID) const override {
		calls.push_back("gi_probe_get_propagation");
		return float();
	}
	void gi_probe_set_interior(RID, bool) override { calls.push_back("gi_probe_set_interior"); }
	bool gi_probe_is_interior(RID) const override {
		calls.push_back("gi_probe_is_interior");
		return bool();
	}
	void gi_probe_set_compress(RID, bool) override { calls.push_back("gi_probe_set_compress"); }
	bool gi_probe_is_compressed(RID) const override {
		calls.push_back("gi_probe_is_compressed");
		return bool();
	}
	RID lightmap_capture_create() override {
		calls.push_back("lightmap_capture_create");
		return _make_rid();
	}
	void lightmap_capture_set_bounds(RID, const AABB &) override { calls.push_back("lightmap_capture_set_bounds"); }
	AABB lightmap_capture_get_bounds(RID) const override {
		calls.push_back("lightmap_capture_get_bounds");
		return AABB();
	}
	void lightmap_capture_set_octree(RID, const PoolVector<uint8_t> &) override { calls.push_back("lightmap_capture_set_octree"); }
	void lightmap_capture_set_octree_cell_transform(RID, const Transform &) override { calls.push_back("lightmap_capture_set_octree_cell_transform"); }
	Transform lightmap_capture_get_octree_cell_transform(RID) const override {
		calls.push_back("lightmap_capture_get_octree_cell_transform");
		return Transform();
	}
	void lightmap_capture_set_octree_cell_subdiv(RID, int) override { calls.push_back("lightmap_capture_set_octree_cell_subdiv"); }
	int lightmap_capture_get_octree_cell_subdiv(RID) const override {
		calls.push_back("lightmap_capture_get_octree_cell_subdiv");
		return int();
	}
	PoolVector<uint8_t> lightmap_capture_get_octree(RID) const override {
		calls.push_back("lightmap_capture_get_octree");
		return PoolVector<uint8_t>();
	}
	void lightmap_capture_set_energy(RID, float) override { calls.push_back("lightmap_capture_set_energy"); }
	float lightmap_capture_get_energy(RID) const override {
		calls.push_back("lightmap_capture_get_energy");
		return float();
	}
	void lightmap_capture_set_interior(RID, bool) override { calls.push_back("lightmap_capture_set_interior"); }
	bool lightmap_capture_is_interior(RID) const override {
		calls.push_back("lightmap_capture_is_interior");
		return bool();
	}
	RID particles_create() override {
		calls.push_back("particles_create");
		return _make_rid();
	}
	void particles_set_emitting(RID, bool) override { calls.push_back("particles_set_emitting"); }
	bool particles_get_emitting(RID) override {
		calls.push_back("particles_get_emitting");
		return bool();
	}
	void particles_set_amount(RID, int) override { calls.push_back("particles_set_amount"); }
	void particles_set_lifetime(RID, float) override { calls.push_back("particles_set_lifetime"); }
	void particles_set_one_shot(RID, bool) override { calls.push_back("particles_set_one_shot"); }
	void particles_set_pre_process_time(RID, float) override { calls.push_back("particles_set_pre_process_time"); }
	void particles_set_explosiveness_ratio(RID, float) override { calls.push_back("particles_set_explosiveness_ratio"); }
	void particles_set_randomness_ratio(RID, float) override { calls.push_back("particles_set_randomness_ratio"); }
	void particles_set_custom_aabb(RID, const AABB &) override { calls.push_back("particles_set_custom_aabb"); }
	void particles_set_speed_scale(RID, float) override { calls.push_back("particles_set_speed_scale"); }
	void particles_set_use_local_coordinates(RID, bool) override { calls.push_back("particles_set_use_local_coordinates"); }
	void particles_set_process_material(RID, RID) override { calls.push_back("particles_set_process_material"); }
	void particles_set_fixed_fps(RID, int) override { calls.push_back("particles_set_fixed_fps"); }
	void particles_set_fractional_delta(RID, bool) override { calls.push_back("particles_set_fractional_delta"); }
	bool particles_is_inactive(RID) override {
		calls.push_back("particles_is_inactive");
		return bool();
	}
	void particles_request_process(RID) override { calls.push_back("particles_request_process"); }
	void particles_restart(RID) override { calls.push_back("particles_restart"); }
	void particles_set_draw_order(RID, ParticlesDrawOrder) override { calls.push_back("particles_set_draw_order"); }
	void particles_set_draw_passes(RID, int) override { calls.push_back("particles_set_draw_passes"); }
	void particles_set_draw_pass_mesh(RID, int, RID) override { calls.push_back("particles_set_draw_pass_mesh"); }
	AABB particles_get_current_aabb(RID) override {
		calls.push_back("particles_get_current_aabb");
		return AABB();
	}
	void particles_set_emission_transform(RID, const Transform &) override { calls.push_back("particles_set_emission_transform"); }
	RID camera_create() override {
		calls.push_back("camera_create");
		return _make_rid();
	}
	void camera_set_perspective(RID, float, float, float) override { calls.push_back("camera_set_perspective"); }
	void camera_set_orthogonal(RID, float, float, float) override { calls.push_back("camera_set_orthogonal"); }
	void camera_set_frustum(RID, float, Vector2, float, float) override { calls.push_back("camera_set_frustum"); }
	void camera_set_transform(RID, const Transform &) override { calls.push_back("camera_set_transform"); }
	void camera_set_interpolated(RID, bool) override { calls.push_back("camera_set_interpolated"); }
	void camera_reset_physics_interpolation(RID) override { calls.push_back("camera_reset_physics_interpolation"); }
	void camera_set_cull_mask(RID, uint32_t) override { calls.push_back("camera_set_cull_mask"); }
	void camera_set_environment(RID, RID) override { calls.push_back("camera_set_environment"); }
	void camera_set_use_vertical_aspect(RID, bool) override { calls.push_back("camera_set_use_vertical_aspect"); }
	RID viewport_create() override {
		calls.push_back("viewport_create");
		return _make_rid();
	}
	void viewport_set_use_arvr(RID, bool) override { calls.push_back("viewport_set_use_arvr"); }
	void viewport_set_size(RID, int, int) override { calls.push_back("viewport_set_size"); }
	void viewport_set_active(RID, bool) override { calls.push_back("viewport_set_active"); }
	void viewport_set_parent_viewport(RID, RID) override { calls.push_back("viewport_set_parent_viewport"); }
	void viewport_attach_to_screen(RID, const Rect2 &, int) override { calls.push_back("viewport_attach_to_screen"); }
	void viewport_set_render_direct_to_screen(RID, bool) override { calls.push_back("viewport_set_render_direct_to_screen"); }
	void viewport_detach(RID) override { calls.push_back("viewport_detach"); }
	void viewport_set_update_mode(RID, ViewportUpdateMode) override { calls.push_back("viewport_set_update_mode"); }
	void viewport_set_vflip(RID, bool) override { calls.push_back("viewport_set_vflip"); }
	void viewport_set_clear_mode(RID, ViewportClearMode) override { calls.push_back("viewport_set_clear_mode"); }
	RID viewport_get_texture(RID) const override {
		calls.push_back("viewport_get_texture");
		return RID();
	}
	void viewport_set_hide_scenario(RID, bool) override { calls.push_back("viewport_set_hide_scenario"); }
	void viewport_set_hide_canvas(RID, bool) override { calls.push_back("viewport_set_hide_canvas"); }
	void viewport_set_disable_environment(RID, bool) override { calls.push_back("viewport_set_disable_environment"); }
	void viewport_set_disable_3d(RID, bool) override { calls.push_back("viewport_set_disable_3d"); }
	void viewport_set_keep_3d_linear(RID, bool) override { calls.push_back("viewport_set_keep_3d_linear"); }
	void viewport_attach_camera(RID, RID) override { calls.push_back("viewport_attach_camera"); }
	void viewport_set_scenario(RID, RID) override { calls.push_back("viewport_set_scenario"); }
	void viewport_attach_canvas(RID, RID) override { calls.push_back("viewport_attach_canvas"); }
	void viewport_remove_canvas(RID, RID) override { calls.push_back("viewport_remove_canvas"); }
	void viewport_set_canvas_transform(RID, RID, const Transform2D &) override { calls.push_back("viewport_set_canvas_transform"); }
	void viewport_set_transparent_background(RID, bool) override { calls.push_back("viewport_set_transparent_background"); }
	void viewport_set_global_canvas_transform(RID, const Transform2D &) override { calls.push_back("viewport_set_global_canvas_transform"); }
	void viewport_set_canvas_stacking(RID, RID, int, int) override { calls.push_back("viewport_set_canvas_stacking"); }
	void viewport_set_shadow_atlas_size(RID, int) override { calls.push_back("viewport_set_shadow_atlas_size"); }
	void viewport_set_shadow_atlas_quadrant_subdivision(RID, int, int) override { calls.push_back("viewport_set_shadow_atlas_quadrant_subdivision"); }
	void viewport_set_msaa(RID, ViewportMSAA) override { calls.push_back("viewport_set_msaa"); }
	void viewport_set_use_fxaa(RID, bool) override { calls.push_back("viewport_set_use_fxaa"); }
	void viewport_set_use_debanding(RID, bool) override { calls.push_back("viewport_set_use_debanding"); }
	void viewport_set_sharpen_intensity(RID, float) override { calls.push_back("viewport_set_sharpen_intensity"); }
	void viewport_set_hdr(RID, bool) override { calls.push_back("viewport_set_hdr"); }
	void viewport_set_use_32_bpc_depth(RID, bool) override { calls.push_back("viewport_set_use_32_bpc_depth"); }
	void viewport_set_usage(RID, ViewportUsage) override { calls.push_back("viewport_set_usage"); }
	int viewport_get_render_info(RID, ViewportRenderInfo) override {
		calls.push_back("viewport_get_render_info");
		return int();
	}
	void viewport_set_debug_draw(RID, ViewportDebugDraw) override { calls.push_back("viewport_set_debug_draw"); }
	RID environment_create() override {
		calls.push_back("environment_create");
		return _make_rid();
	}
	void environment_set_background(RID, EnvironmentBG) override { calls.push_back("environment_set_background"); }
	void environment_set_sky(RID, RID) override { calls.push_back("environment_set_sky"); }
	void environment_set_sky_custom_fov(RID, float) override { calls.push_back("environment_set_sky_custom_fov"); }
	void environment_set_sky_orientation(RID, const Basis &) override { calls.push_back("environment_set_sky_orientation"); }
	void environment_set_bg_color(RID, const Color &) override { calls.push_back("environment_set_bg_color"); }
	void environment_set_bg_energy(RID, float) override { calls.push_back("environment_set_bg_energy"); }
	void environment_set_canvas_max_layer(RID, int) override { calls.push_back("environment_set_canvas_max_layer"); }
	void environment_set_ambient_light(RID, const Color &, float, float) override { calls.push_back("environment_set_ambient_light"); }
	void environment_set_camera_feed_id(RID, int) override { calls.push_back("environment_set_camera_feed_id"); }
	void environment_set_dof_blur_near(RID, bool, float, float, float, EnvironmentDOFBlurQuality) override { calls.push_back("environment_set_dof_blur_near"); }
	void environment_set_dof_blur_far(RID, bool, float, float, float, EnvironmentDOFBlurQuality) override { calls.push_back("environment_set_dof_blur_far"); }
	void environment_set_glow(RID, bool, int, float, float, float, EnvironmentGlowBlendMode, float, float, float, bool, bool) override { calls.push_back("environment_set_glow"); }
	void environment_set_tonemap(RID, EnvironmentToneMapper, float, float, bool, float, float, float, float) override { calls.push_back("environment_set_tonemap"); }
	void environment_set_adjustment(RID, bool, float, float, float, RID) override { calls.push_back("environment_set_adjustment"); }
	void environment_set_ssr(RID, bool, int, float, float, float, bool) override { calls.push_back("environment_set_ssr"); }
	void environment_set_ssao(RID, bool, float, float, float, float, float, float, float, const Color &, EnvironmentSSAOQuality, EnvironmentSSAOBlur, float) override { calls.push_back("environment_set_ssao"); }
	void environment_set_fog(RID, bool, const Color &, const Color &, float) override { calls.push_back("environment_set_fog"); }
	void environment_set_fog_depth(RID, bool, float, float, float, bool, float) override { calls.push_back("environment_set_fog_depth"); }
	void environment_set_fog_height(RID, bool, float, float, float) override { calls.push_back("environment_set_fog_height"); }
	void set_physics_interpolation_enabled(bool) override { calls.push_back("set_physics_interpolation_enabled"); }
	RID scenario_create() override {
		calls.push_back("scenario_create");
		return _make_rid();
	}
	void scenario_set_debug(RID, ScenarioDebugMode) override { calls.push_back("scenario_set_debug"); }
	void scenario_set_environment(RID, RID) override { calls.push_back("scenario_set_environment"); }
	void scenario_set_reflection_atlas_size(RID, int, int) override { calls.push_back("scenario_set_reflection_atlas_size"); }
	void scenario_set_fallback_environment(RID, RID) override { calls.push_back("scenario_set_fallback_environment"); }
	void instance_set_layer_mask(RID, uint32_t) override { calls.push_back("instance_set_layer_mask"); }
	void instance_set_pivot_data(RID, float, bool) override { calls.push_back("instance_set_pivot_data"); }
	void instance_set_transform(RID, const Transform &) override { calls.push_back("instance_set_transform"); }
	void instance_set_interpolated(RID, bool) override { calls.push_back("instance_set_interpolated"); }
	void instance_reset_physics_interpolation(RID) override { calls.push_back("instance_reset_physics_interpolation"); }
	void instance_attach_object_instance_id(RID, ObjectID) override { calls.push_back("instance_attach_object_instance_id"); }
	void instance_set_blend_shape_weight(RID, int, float) override { calls.push_back("instance_set_blend_shape_weight"); }
	void instance_set_surface_material(RID, int, RID) override { calls.push_back("instance_set_surface_material"); }
	void instance_set_visible(RID, bool) override { calls.push_back("instance_set_visible"); }
	void instance_set_use_lightmap(RID, RID, RID, int, const Rect2 &) override { calls.push_back("instance_set_use_lightmap"); }
	void instance_set_custom_aabb(RID, AABB) override { calls.push_back("instance_set_custom_aabb"); }
	void instance_attach_skeleton(RID, RID) override { calls.push_back("instance_attach_skeleton"); }
	void instance_set_exterior(RID, bool) override { calls.push_back("instance_set_exterior"); }
	void instance_set_extra_visibility_margin(RID, float) override { calls.push_back("instance_set_extra_visibility_margin"); }
	RID ghost_create() override {
		calls.push_back("ghost_create");
		return _make_rid();
	}
	void ghost_set_scenario(RID, RID, ObjectID, const AABB &) override { calls.push_back("ghost_set_scenario"); }
	void ghost_update(RID, const AABB &) override { calls.push_back("ghost_update"); }
	RID portal_create() override {
		calls.push_back("portal_create");
		return _make_rid();
	}
	void portal_set_scenario(RID, RID) override { calls.push_back("portal_set_scenario"); }
	void portal_set_geometry(RID, const Vector<Vector3> &, float) override { calls.push_back("portal_set_geometry"); }
	void portal_link(RID, RID, RID, bool) override { calls.push_back("portal_link"); }
	void portal_set_active(RID, bool) override { calls.push_back("portal_set_active"); }
	RID roomgroup_create() override {
		calls.push_back("roomgroup_create");
		return _make_rid();
	}
	void roomgroup_prepare(RID, ObjectID) override { calls.push_back("roomgroup_prepare"); }
	void roomgroup_set_scenario(RID, RID) override { calls.push_back("roomgroup_set_scenario"); }
	void roomgroup_add_room(RID, RID) override { calls.push_back("roomgroup_add_room"); }
	RID occluder_instance_create() override {
		calls.push_back("occluder_instance_create");
		return _make_rid();
	}
	void occluder_instance_set_scenario(RID, RID) override { calls.push_back("occluder_instance_set_scenario"); }
	void occluder_instance_link_resource(RID, RID) override { calls.push_back("occluder_instance_link_resource"); }
	void occluder_instance_set_transform(RID, const Transform &) override { calls.push_back("occluder_instance_set_transform"); }
	void occluder_instance_set_active(RID, bool) override { calls.push_back("occluder_instance_set_active"); }
	RID occluder_resource_create() override {
		calls.push_back("occluder_resource_create");
		return _make_rid();
	}
	void occluder_resource_prepare(RID, OccluderType) override { calls.push_back("occluder_resource_prepare"); }
	void occluder_resource_spheres_update(RID, const Vector<Plane> &) override { calls.push_back("occluder_resource_spheres_update"); }
	void occluder_resource_mesh_update(RID, const Geometry::OccluderMeshData &) override { calls.push_back("occluder_resource_mesh_update"); }
	void set_use_occlusion_culling(bool) override { calls.push_back("set_use_occlusion_culling"); }
	Geometry::MeshData occlusion_debug_get_current_polys(RID) const override {
		calls.push_back("occlusion_debug_get_current_polys");
		return Geometry::MeshData();
	}
	RID room_create() override {
		calls.push_back("room_create");
		return _make_rid();
	}
	void room_set_scenario(RID, RID) override { calls.push_back("room_set_scenario"); }
	void room_add_instance(RID, RID, const AABB &, const Vector<Vector3> &) override { calls.push_back("room_add_instance"); }
	void room_add_ghost(RID, ObjectID, const AABB &) override { calls.push_back("room_add_ghost"); }
	void room_set_bound(RID, ObjectID, const Vector<Plane> &, const AABB &, const Vector<Vector3> &) override { calls.push_back("room_set_bound"); }
	void room_prepare(RID, int32_t) override { calls.push_back("room_prepare"); }
	void rooms_and_portals_clear(RID) override { calls.push_back("rooms_and_portals_clear"); }
	void rooms_unload(RID, String) override { calls.push_back("rooms_unload"); }
	void rooms_finalize(RID, bool, bool, bool, bool, String, bool, bool) override { calls.push_back("rooms_finalize"); }
	void rooms_override_camera(RID, bool, const Vector3 &, const Vector<Plane> *) override { calls.push_back("rooms_override_camera"); }
	void rooms_set_active(RID, bool) override { calls.push_back("rooms_set_active"); }
	void rooms_set_params(RID, int, real_t) override { calls.push_back("rooms_set_params"); }
	void rooms_set_debug_feature(RID, RoomsDebugFeature, bool) override { calls.push_back("rooms_set_debug_feature"); }
	void rooms_update_gameplay_monitor(RID, const Vector<Vector3> &) override { calls.push_back("rooms_update_gameplay_monitor"); }
	bool rooms_is_loaded(RID) const override {
		calls.push_back("rooms_is_loaded");
		return bool();
	}
	void callbacks_register(VisualServerCallbacks *) override { calls.push_back("callbacks_register"); }
	void instance_geometry_set_flag(RID, InstanceFlags, bool) override { calls.push_back("instance_geometry_set_flag"); }
	void instance_geometry_set_cast_shadows_setting(RID, ShadowCastingSetting) override { calls.push_back("instance_geometry_set_cast_shadows_setting"); }
	void instance_geometry_set_material_override(RID, RID) override { calls.push_back("instance_geometry_set_material_override"); }
	void instance_geometry_set_material_overlay(RID, RID) override { calls.push_back("instance_geometry_set_material_overlay"); }
	void instance_geometry_set_draw_range(RID, float, float, float, float) override { calls.push_back("instance_geometry_set_draw_range"); }
	void instance_geometry_set_as_instance_lod(RID, RID) override { calls.push_back("instance_geometry_set_as_instance_lod"); }
	RID canvas_create() override {
		calls.push_back("canvas_create");
		return _make_rid();
	}
	void canvas_set_item_mirroring(RID, RID, const Point2 &) override { calls.push_back("canvas_set_item_mirroring"); }
	void canvas_set_modulate(RID, const Color &) override { calls.push_back("canvas_set_modulate"); }
	void canvas_set_parent(RID, RID, float) override { calls.push_back("canvas_set_parent"); }
	void canvas_set_disable_scale(bool) override { calls.push_back("canvas_set_disable_scale"); }
	RID canvas_item_create() override {
		calls.push_back("canvas_item_create");
		return _make_rid();
	}
	void canvas_item_set_parent(RID, RID) override { calls.push_back("canvas_item_set_parent"); }
	void canvas_item_set_visible(RID, bool) override { calls.push_back("canvas_item_set_visible"); }
	void canvas_item_set_light_mask(RID, int) override { calls.push_back("canvas_item_set_light_mask"); }
	void canvas_item_set_update_when_visible(RID, bool) override { calls.push_back("canvas_item_set_update_when_visible"); }
	void canvas_item_set_transform(RID, const Transform2D &) override { calls.push_back("canvas_item_set_transform"); }
	void canvas_item_set_clip(RID, bool) override { calls.push_back("canvas_item_set_clip"); }
	void canvas_item_set_distance_field_mode(RID, bool) override { calls.push_back("canvas_item_set_distance_field_mode"); }
	void canvas_item_set_custom_rect(RID, bool, const Rect2 &) override { calls.push_back("canvas_item_set_custom_rect"); }
	void canvas_item_set_modulate(RID, const Color &) override { calls.push_back("canvas_item_set_modulate"); }
	void canvas_item_set_self_modulate(RID, const Color &) override { calls.push_back("canvas_item_set_self_modulate"); }
	void canvas_item_set_draw_behind_parent(RID, bool) override { calls.push_back("canvas_item_set_draw_behind_parent"); }
	void canvas_item_add_line(RID, const Point2 &, const Point2 &, const Color &, float, bool) override { calls.push_back("canvas_item_add_line"); }
	void canvas_item_add_polyline(RID, const Vector<Point2> &, const Vector<Color> &, float, bool) override { calls.push_back("canvas_item_add_polyline"); }
	void canvas_item_add_multiline(RID, const Vector<Point2> &, const Vector<Color> &, float, bool) override { calls.push_back("canvas_item_add_multiline"); }
	void canvas_item_add_rect(RID, const Rect2 &, const Color &) override { calls.push_back("canvas_item_add_rect"); }
	void canvas_item_add_circle(RID, const Point2 &, float, const Color &) override { calls.push_back("canvas_item_add_circle"); }
	void canvas_item_add_texture_rect(RID, const Rect2 &, RID, bool, const Color &, bool, RID) override { calls.push_back("canvas_item_add_texture_rect"); }
	void canvas_item_add_texture_rect_region(RID, const Rect2 &, RID, const Rect2 &, const Color &, bool, RID, bool) override { calls.push_back("canvas_item_add_texture_rect_region"); }
	void canvas_item_add_nine_patch(RID, const Rect2 &, const Rect2 &, RID, const Vector2 &, const Vector2 &, NinePatchAxisMode, NinePatchAxisMode, bool, const Color &, RID) override { calls.push_back("canvas_item_add_nine_patch"); }
	void canvas_item_add_primitive(RID, const Vector<Point2> &, const Vector<Color> &, const Vector<Point2> &, RID, float, RID) override { calls.push_back("canvas_item_add_primitive"); }
	void canvas_item_add_polygon(RID, const Vector<Point2> &, const Vector<Color> &, const Vector<Point2> &, RID, RID, bool) override { calls.push_back("canvas_item_add_polygon"); }
	void canvas_item_add_triangle_array(RID, const Vector<int> &, const Vector<Point2> &, const Vector<Color> &, const Vector<Point2> &, const Vector<int> &, const Vector<float> &, RID, int, RID, bool, bool) override { calls.push_back("canvas_item_add_triangle_array"); }
	void canvas_item_add_mesh(RID, const RID &, const Transform2D &, const Color &, RID, RID) override { calls.push_back("canvas_item_add_mesh"); }
	void canvas_item_add_multimesh(RID, RID, RID, RID) override { calls.push_back("canvas_item_add_multimesh"); }
	void canvas_item_add_particles(RID, RID, RID, RID) override { calls.push_back("canvas_item_add_particles"); }
	void canvas_item_add_set_transform(RID, const Transform2D &) override { calls.push_back("canvas_item_add_set_transform"); }
	void canvas_item_add_clip_ignore(RID, bool) override { calls.push_back("canvas_item_add_clip_ignore"); }
	void canvas_item_set_sort_children_by_y(RID, bool) override { calls.push_back("canvas_item_set_sort_children_by_y"); }
	void canvas_item_set_z_index(RID, int) override { calls.push_back("canvas_item_set_z_index"); }
	void canvas_item_set_z_as_relative_to_parent(RID, bool) override { calls.push_back("canvas_item_set_z_as_relative_to_parent"); }
	void canvas_item_set_copy_to_backbuffer(RID, bool, const Rect2 &) override { calls.push_back("canvas_item_set_copy_to_backbuffer"); }
	void canvas_item_attach_skeleton(RID, RID) override { calls.push_back("canvas_item_attach_skeleton"); }
	void canvas_item_clear(RID) override { calls.push_back("canvas_item_clear"); }
	void canvas_item_set_draw_index(RID, int) override { calls.push_back("canvas_item_set_draw_index"); }
	void canvas_item_set_material(RID, RID) override { calls.push_back("canvas_item_set_material"); }
	void canvas_item_set_use_parent_material(RID, bool) override { calls.push_back("canvas_item_set_use_parent_material"); }
	RID canvas_light_create() override {
		calls.push_back("canvas_light_create");
		return _make_rid();
	}
	void canvas_light_attach_to_canvas(RID, RID) override { calls.push_back("canvas_light_attach_to_canvas"); }
	void canvas_light_set_enabled(RID, bool) override { calls.push_back("canvas_light_set_enabled"); }
	void canvas_light_set_scale(RID, float) override { calls.push_back("canvas_light_set_scale"); }
	void canvas_light_set_transform(RID, const Transform2D &) override { calls.push_back("canvas_light_set_transform"); }
	void canvas_light_set_texture(RID, RID) override { calls.push_back("canvas_light_set_texture"); }
	void canvas_light_set_texture_offset(RID, const Vector2 &) override { calls.push_back("canvas_light_set_texture_offset"); }
	void canvas_light_set_color(RID, const Color &) override { calls.push_back("canvas_light_set_color"); }
	void canvas_light_set_height(RID, float) override { calls.push_back("canvas_light_set_height"); }
	void canvas_light_set_energy(RID, float) override { calls.push_back("canvas_light_set_energy"); }
	void canvas_light_set_z_range(RID, int, int) override { calls.push_back("canvas_light_set_z_range"); }
	void canvas_light_set_layer_range(RID, int, int) override { calls.push_back("canvas_light_set_layer_range"); }
	void canvas_light_set_item_cull_mask(RID, int) override { calls.push_back("canvas_light_set_item_cull_mask"); }
	void canvas_light_set_item_shadow_cull_mask(RID, int) override { calls.push_back("canvas_light_set_item_shadow_cull_mask"); }
	void canvas_light_set_mode(RID, CanvasLightMode) override { calls.push_back("canvas_light_set_mode"); }
	void canvas_light_set_shadow_enabled(RID, bool) override { calls.push_back("canvas_light_set_shadow_enabled"); }
	void canvas_light_set_shadow_buffer_size(RID, int) override { calls.push_back("canvas_light_set_shadow_buffer_size"); }
	void canvas_light_set_shadow_gradient_length(RID, float) override { calls.push_back("canvas_light_set_shadow_gradient_length"); }
	void canvas_light_set_shadow_filter(RID, CanvasLightShadowFilter) override { calls.push_back("canvas_light_set_shadow_filter"); }
	void canvas_light_set_shadow_color(RID, const Color &) override { calls.push_back("canvas_light_set_shadow_color"); }
	void canvas_light_set_shadow_smooth(RID, float) override { calls.push_back("canvas_light_set_shadow_smooth"); }
	RID canvas_light_occluder_create() override {
		calls.push_back("canvas_light_occluder_create");
		return _make_rid();
	}
	void canvas_light_occluder_attach_to_canvas(RID, RID) override { calls.push_back("canvas_light_occluder_attach_to_canvas"); }
	void canvas_light_occluder_set_enabled(RID, bool) override { calls.push_back("canvas_light_occluder_set_enabled"); }
	void canvas_light_occluder_set_polygon(RID, RID) override { calls.push_back("canvas_light_occluder_set_polygon"); }
	void canvas_light_occluder_set_transform(RID, const Transform2D &) override { calls.push_back("canvas_light_occluder_set_transform"); }
	void canvas_light_occluder_set_light_mask(RID, int) override { calls.push_back("canvas_light_occluder_set_light_mask"); }
	RID canvas_occluder_polygon_create() override {
		calls.push_back("canvas_occluder_polygon_create");
		return _make_rid();
	}
	void canvas_occluder_polygon_set_shape(RID, const PoolVector<Vector2> &, bool) override { calls.push_back("canvas_occluder_polygon_set_shape"); }
	void canvas_occluder_polygon_set_shape_as_lines(RID, const PoolVector<Vector2> &) override { calls.push_back("canvas_occluder_polygon_set_shape_as_lines"); }
	void canvas_occluder_polygon_set_cull_mode(RID, CanvasOccluderPolygonCullMode) override { calls.push_back("canvas_occluder_polygon_set_cull_mode"); }
	void black_bars_set_margins(int, int, int, int) override { calls.push_back("black_bars_set_margins"); }
	void black_bars_set_images(RID, RID, RID, RID) override { calls.push_back("black_bars_set_images"); }
	void request_frame_drawn_callback(Object *, const StringName &, const Variant &) override { calls.push_back("request_frame_drawn_callback"); }
	void draw(bool, double) override { calls.push_back("draw"); }
	void sync() override { calls.push_back("sync"); }
	bool has_changed(ChangedPriority) const override {
		calls.push_back("has_changed");
		return bool();
	}
	void init() override { calls.push_back("init"); }
	void finish() override { calls.push_back("finish"); }
	void tick() override { calls.push_back("tick"); }
	void pre_draw(bool) override { calls.push_back("pre_draw"); }
	uint64_t get_render_info(RenderInfo) override {
		calls.push_back("get_render_info");
		return uint64_t();
	}
	String get_video_adapter_name() const override {
		calls.push_back("get_video_adapter_name");
		return String();
	}
	String get_video_adapter_vendor() const override {
		calls.push_back("get_video_adapter_vendor");
		return String();
	}
	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter) override {
		calls.push_back("set_boot_image");
		boot_images.push_back({ p_image, p_color, p_scale, p_use_filter });
	}
	void set_default_clear_color(const Color &p_color) override {
		calls.push_back("set_default_clear_color");
		clear_colors.push_back(p_color);
	}
	void set_shader_time_scale(float) override { calls.push_back("set_shader_time_scale"); }
	bool has_feature(Features) const override {
		calls.push_back("has_feature");
		return bool();
	}
	bool has_os_feature(const String &) const override {
		calls.push_back("has_os_feature");
		return bool();
	}
	void set_debug_generate_wireframes(bool) override { calls.push_back("set_debug_generate_wireframes"); }
	void call_set_use_vsync(bool) override { calls.push_back("call_set_use_vsync"); }
	bool is_low_end() const override {
		calls.push_back("is_low_end");
		return bool();
	}
};

#endif // RECORDING_VISUAL_SERVER_H
