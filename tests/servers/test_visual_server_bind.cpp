// The script face of the rendering server: every bound method with its
// argument names, defaults and constness, in registration order; the
// property, the 230 constants of its enumerations and its signals; and how
// calls by name reach the installed server.

#include "tests/servers/visual_server_fixture.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "tests/core/test_bindings.h"

#include <string>
#include <vector>

namespace {

// Records the arguments of the calls whose defaults the tests check.
class ArgumentRecordingServer : public RecordingVisualServer {
public:
	bool swap_buffers = false;
	double frame_step = -1;
	int priority = -1;

	void draw(bool p_swap_buffers, double p_frame_step) override {
		calls.push_back("draw");
		swap_buffers = p_swap_buffers;
		frame_step = p_frame_step;
	}
	bool has_changed(ChangedPriority p_priority) const override {
		const_cast<ArgumentRecordingServer *>(this)->priority = p_priority;
		return true;
	}
};

class VisualServerBindTest : public VisualServerTest {
protected:
	ArgumentRecordingServer *server = nullptr;

	void SetUp() override {
		VisualServerTest::SetUp();
		server = memnew(ArgumentRecordingServer);
		vs = server;
	}

	Variant call(const char *p_method, std::vector<Variant> p_args, Variant::CallError *r_error = nullptr) {
		std::vector<const Variant *> ptrs;
		for (const Variant &a : p_args) {
			ptrs.push_back(&a);
		}
		Variant::CallError ce;
		Variant ret = server->call(p_method, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), ce);
		if (r_error) {
			*r_error = ce;
		}
		return ret;
	}
};

TEST_F(VisualServerBindTest, MethodsAreBoundInOrderWithTheirArgumentsAndDefaults) {
	const std::vector<BoundMethod> expected = {
		{ "force_sync", {}, {}, BoundMethod::NOT_CONST },
		{ "force_draw", { "swap_buffers", "frame_step" }, { Variant(true), Variant(0.0) }, BoundMethod::NOT_CONST },
		{ "sync", {}, {}, BoundMethod::NOT_CONST },
		{ "draw", { "swap_buffers", "frame_step" }, { Variant(true), Variant(0.0) }, BoundMethod::NOT_CONST },
		{ "texture_create", {}, {}, BoundMethod::NOT_CONST },
		{ "texture_create_from_image", { "image", "flags" }, { Variant(7) }, BoundMethod::NOT_CONST },
		{ "texture_allocate", { "texture", "width", "height", "depth_3d", "format", "type", "flags" }, { Variant(7) }, BoundMethod::NOT_CONST },
		{ "texture_set_data", { "texture", "image", "layer" }, { Variant(0) }, BoundMethod::NOT_CONST },
		{ "texture_set_data_partial", { "texture", "image", "src_x", "src_y", "src_w", "src_h", "dst_x", "dst_y", "dst_mip", "layer" }, { Variant(0) }, BoundMethod::NOT_CONST },
		{ "texture_get_data", { "texture", "cube_side" }, { Variant(0) }, BoundMethod::CONST },
		{ "texture_set_flags", { "texture", "flags" }, {}, BoundMethod::NOT_CONST },
		{ "texture_get_flags", { "texture" }, {}, BoundMethod::CONST },
		{ "texture_get_format", { "texture" }, {}, BoundMethod::CONST },
		{ "texture_get_type", { "texture" }, {}, BoundMethod::CONST },
		{ "texture_get_texid", { "texture" }, {}, BoundMethod::CONST },
		{ "texture_get_width", { "texture" }, {}, BoundMethod::CONST },
		{ "texture_get_height", { "texture" }, {}, BoundMethod::CONST },
		{ "texture_get_depth", { "texture" }, {}, BoundMethod::CONST },
		{ "texture_set_size_override", { "texture", "width", "height", "depth" }, {}, BoundMethod::NOT_CONST },
		{ "texture_set_path", { "texture", "path" }, {}, BoundMethod::NOT_CONST },
		{ "texture_get_path", { "texture" }, {}, BoundMethod::CONST },
		{ "texture_set_shrink_all_x2_on_set_data", { "shrink" }, {}, BoundMethod::NOT_CONST },
		{ "texture_set_proxy", { "proxy", "base" }, {}, BoundMethod::NOT_CONST },
		{ "texture_bind", { "texture", "number" }, {}, BoundMethod::NOT_CONST },
		{ "texture_debug_usage", {}, {}, BoundMethod::NOT_CONST },
		{ "textures_keep_original", { "enable" }, {}, BoundMethod::NOT_CONST },
		{ "sky_create", {}, {}, BoundMethod::NOT_CONST },
		{ "sky_set_texture", { "sky", "cube_map", "radiance_size" }, {}, BoundMethod::NOT_CONST },
		{ "shader_create", {}, {}, BoundMethod::NOT_CONST },
		{ "shader_set_code", { "shader", "code" }, {}, BoundMethod::NOT_CONST },
		{ "shader_get_code", { "shader" }, {}, BoundMethod::CONST },
		{ "shader_get_param_list", { "shader" }, {}, BoundMethod::CONST },
		{ "shader_set_default_texture_param", { "shader", "name", "texture" }, {}, BoundMethod::NOT_CONST },
		{ "shader_get_default_texture_param", { "shader", "name" }, {}, BoundMethod::CONST },
		{ "set_shader_async_hidden_forbidden", { "forbidden" }, {}, BoundMethod::NOT_CONST },
		{ "material_create", {}, {}, BoundMethod::NOT_CONST },
		{ "material_set_shader", { "shader_material", "shader" }, {}, BoundMethod::NOT_CONST },
		{ "material_get_shader", { "shader_material" }, {}, BoundMethod::CONST },
		{ "material_set_param", { "material", "parameter", "value" }, {}, BoundMethod::NOT_CONST },
		{ "material_get_param", { "material", "parameter" }, {}, BoundMethod::CONST },
		{ "material_get_param_default", { "material", "parameter" }, {}, BoundMethod::CONST },
		{ "material_set_render_priority", { "material", "priority" }, {}, BoundMethod::NOT_CONST },
		{ "material_set_line_width", { "material", "width" }, {}, BoundMethod::NOT_CONST },
		{ "material_set_next_pass", { "material", "next_material" }, {}, BoundMethod::NOT_CONST },
		{ "mesh_create", {}, {}, BoundMethod::NOT_CONST },
		{ "mesh_surface_get_format_offset", { "format", "vertex_len", "index_len", "array_index" }, {}, BoundMethod::CONST },
		{ "mesh_surface_get_format_stride", { "format", "vertex_len", "index_len", "array_index" }, {}, BoundMethod::CONST },
		{ "mesh_add_surface_from_arrays", { "mesh", "primitive", "arrays", "blend_shapes", "compress_format" }, { Variant(Array()), Variant(2194432) }, BoundMethod::NOT_CONST },
		{ "mesh_set_blend_shape_count", { "mesh", "amount" }, {}, BoundMethod::NOT_CONST },
		{ "mesh_get_blend_shape_count", { "mesh" }, {}, BoundMethod::CONST },
		{ "mesh_set_blend_shape_mode", { "mesh", "mode" }, {}, BoundMethod::NOT_CONST },
		{ "mesh_get_blend_shape_mode", { "mesh" }, {}, BoundMethod::CONST },
		{ "mesh_surface_update_region", { "mesh", "surface", "offset", "data" }, {}, BoundMethod::NOT_CONST },
		{ "mesh_surface_set_material", { "mesh", "surface", "material" }, {}, BoundMethod::NOT_CONST },
		{ "mesh_surface_get_material", { "mesh", "surface" }, {}, BoundMethod::CONST },
		{ "mesh_surface_get_array_len", { "mesh", "surface" }, {}, BoundMethod::CONST },
		{ "mesh_surface_get_array_index_len", { "mesh", "surface" }, {}, BoundMethod::CONST },
		{ "mesh_surface_get_array", { "mesh", "surface" }, {}, BoundMethod::CONST },
		{ "mesh_surface_get_index_array", { "mesh", "surface" }, {}, BoundMethod::CONST },
		{ "mesh_surface_get_arrays", { "mesh", "surface" }, {}, BoundMethod::CONST },
		{ "mesh_surface_get_blend_shape_arrays", { "mesh", "surface" }, {}, BoundMethod::CONST },
		{ "mesh_surface_get_format", { "mesh", "surface" }, {}, BoundMethod::CONST },
		{ "mesh_surface_get_primitive_type", { "mesh", "surface" }, {}, BoundMethod::CONST },
		{ "mesh_surface_get_aabb", { "mesh", "surface" }, {}, BoundMethod::CONST },
		{ "mesh_surface_get_skeleton_aabb", { "mesh", "surface" }, {}, BoundMethod::CONST },
		{ "mesh_remove_surface", { "mesh", "index" }, {}, BoundMethod::NOT_CONST },
		{ "mesh_get_surface_count", { "mesh" }, {}, BoundMethod::CONST },
		{ "mesh_set_custom_aabb", { "mesh", "aabb" }, {}, BoundMethod::NOT_CONST },
		{ "mesh_get_custom_aabb", { "mesh" }, {}, BoundMethod::CONST },
		{ "mesh_clear", { "mesh" }, {}, BoundMethod::NOT_CONST },
		{ "multimesh_create", {}, {}, BoundMethod::NOT_CONST },
		{ "multimesh_allocate", { "multimesh", "instances", "transform_format", "color_format", "custom_data_format" }, { Variant(0) }, BoundMethod::NOT_CONST },
		{ "multimesh_get_instance_count", { "multimesh" }, {}, BoundMethod::CONST },
		{ "multimesh_set_mesh", { "multimesh", "mesh" }, {}, BoundMethod::NOT_CONST },
		{ "multimesh_instance_set_transform", { "multimesh", "index", "transform" }, {}, BoundMethod::NOT_CONST },
		{ "multimesh_instance_set_transform_2d", { "multimesh", "index", "transform" }, {}, BoundMethod::NOT_CONST },
		{ "multimesh_instance_set_color", { "multimesh", "index", "color" }, {}, BoundMethod::NOT_CONST },
		{ "multimesh_instance_set_custom_data", { "multimesh", "index", "custom_data" }, {}, BoundMethod::NOT_CONST },
		{ "multimesh_get_mesh", { "multimesh" }, {}, BoundMethod::CONST },
		{ "multimesh_get_aabb", { "multimesh" }, {}, BoundMethod::CONST },
		{ "multimesh_instance_get_transform", { "multimesh", "index" }, {}, BoundMethod::CONST },
		{ "multimesh_instance_get_transform_2d", { "multimesh", "index" }, {}, BoundMethod::CONST },
		{ "multimesh_instance_get_color", { "multimesh", "index" }, {}, BoundMethod::CONST },
		{ "multimesh_instance_get_custom_data", { "multimesh", "index" }, {}, BoundMethod::CONST },
		{ "multimesh_set_visible_instances", { "multimesh", "visible" }, {}, BoundMethod::NOT_CONST },
		{ "multimesh_get_visible_instances", { "multimesh" }, {}, BoundMethod::CONST },
		{ "multimesh_set_as_bulk_array", { "multimesh", "array" }, {}, BoundMethod::NOT_CONST },
		{ "immediate_create", {}, {}, BoundMethod::NOT_CONST },
		{ "immediate_begin", { "immediate", "primitive", "texture" }, { Variant(RID()) }, BoundMethod::NOT_CONST },
		{ "immediate_vertex", { "immediate", "vertex" }, {}, BoundMethod::NOT_CONST },
		{ "immediate_vertex_2d", { "immediate", "vertex" }, {}, BoundMethod::NOT_CONST },
		{ "immediate_normal", { "immediate", "normal" }, {}, BoundMethod::NOT_CONST },
		{ "immediate_tangent", { "immediate", "tangent" }, {}, BoundMethod::NOT_CONST },
		{ "immediate_color", { "immediate", "color" }, {}, BoundMethod::NOT_CONST },
		{ "immediate_uv", { "immediate", "tex_uv" }, {}, BoundMethod::NOT_CONST },
		{ "immediate_uv2", { "immediate", "tex_uv" }, {}, BoundMethod::NOT_CONST },
		{ "immediate_end", { "immediate" }, {}, BoundMethod::NOT_CONST },
		{ "immediate_clear", { "immediate" }, {}, BoundMethod::NOT_CONST },
		{ "immediate_set_material", { "immediate", "material" }, {}, BoundMethod::NOT_CONST },
		{ "immediate_get_material", { "immediate" }, {}, BoundMethod::CONST },
		{ "skeleton_create", {}, {}, BoundMethod::NOT_CONST },
		{ "skeleton_allocate", { "skeleton", "bones", "is_2d_skeleton" }, { Variant(false) }, BoundMethod::NOT_CONST },
		{ "skeleton_get_bone_count", { "skeleton" }, {}, BoundMethod::CONST },
		{ "skeleton_bone_set_transform", { "skeleton", "bone", "transform" }, {}, BoundMethod::NOT_CONST },
		{ "skeleton_bone_get_transform", { "skeleton", "bone" }, {}, BoundMethod::CONST },
		{ "skeleton_bone_set_transform_2d", { "skeleton", "bone", "transform" }, {}, BoundMethod::NOT_CONST },
		{ "skeleton_bone_get_transform_2d", { "skeleton", "bone" }, {}, BoundMethod::CONST },
		{ "directional_light_create", {}, {}, BoundMethod::NOT_CONST },
		{ "omni_light_create", {}, {}, BoundMethod::NOT_CONST },
		{ "spot_light_create", {}, {}, BoundMethod::NOT_CONST },
		{ "light_set_color", { "light", "color" }, {}, BoundMethod::NOT_CONST },
		{ "light_set_param", { "light", "param", "value" }, {}, BoundMethod::NOT_CONST },
		{ "light_set_shadow", { "light", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "light_set_shadow_color", { "light", "color" }, {}, BoundMethod::NOT_CONST },
		{ "light_set_projector", { "light", "texture" }, {}, BoundMethod::NOT_CONST },
		{ "light_set_negative", { "light", "enable" }, {}, BoundMethod::NOT_CONST },
		{ "light_set_cull_mask", { "light", "mask" }, {}, BoundMethod::NOT_CONST },
		{ "light_set_reverse_cull_face_mode", { "light", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "light_set_use_gi", { "light", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "light_set_bake_mode", { "light", "bake_mode" }, {}, BoundMethod::NOT_CONST },
		{ "light_omni_set_shadow_mode", { "light", "mode" }, {}, BoundMethod::NOT_CONST },
		{ "light_omni_set_shadow_detail", { "light", "detail" }, {}, BoundMethod::NOT_CONST },
		{ "light_directional_set_shadow_mode", { "light", "mode" }, {}, BoundMethod::NOT_CONST },
		{ "light_directional_set_blend_splits", { "light", "enable" }, {}, BoundMethod::NOT_CONST },
		{ "light_directional_set_shadow_depth_range_mode", { "light", "range_mode" }, {}, BoundMethod::NOT_CONST },
		{ "reflection_probe_create", {}, {}, BoundMethod::NOT_CONST },
		{ "reflection_probe_set_update_mode", { "probe", "mode" }, {}, BoundMethod::NOT_CONST },
		{ "reflection_probe_set_intensity", { "probe", "intensity" }, {}, BoundMethod::NOT_CONST },
		{ "reflection_probe_set_interior_ambient", { "probe", "color" }, {}, BoundMethod::NOT_CONST },
		{ "reflection_probe_set_interior_ambient_energy", { "probe", "energy" }, {}, BoundMethod::NOT_CONST },
		{ "reflection_probe_set_interior_ambient_probe_contribution", { "probe", "contrib" }, {}, BoundMethod::NOT_CONST },
		{ "reflection_probe_set_max_distance", { "probe", "distance" }, {}, BoundMethod::NOT_CONST },
		{ "reflection_probe_set_extents", { "probe", "extents" }, {}, BoundMethod::NOT_CONST },
		{ "reflection_probe_set_origin_offset", { "probe", "offset" }, {}, BoundMethod::NOT_CONST },
		{ "reflection_probe_set_as_interior", { "probe", "enable" }, {}, BoundMethod::NOT_CONST },
		{ "reflection_probe_set_enable_box_projection", { "probe", "enable" }, {}, BoundMethod::NOT_CONST },
		{ "reflection_probe_set_enable_shadows", { "probe", "enable" }, {}, BoundMethod::NOT_CONST },
		{ "reflection_probe_set_cull_mask", { "probe", "layers" }, {}, BoundMethod::NOT_CONST },
		{ "gi_probe_create", {}, {}, BoundMethod::NOT_CONST },
		{ "gi_probe_set_bounds", { "probe", "bounds" }, {}, BoundMethod::NOT_CONST },
		{ "gi_probe_get_bounds", { "probe" }, {}, BoundMethod::CONST },
		{ "gi_probe_set_cell_size", { "probe", "range" }, {}, BoundMethod::NOT_CONST },
		{ "gi_probe_get_cell_size", { "probe" }, {}, BoundMethod::CONST },
		{ "gi_probe_set_to_cell_xform", { "probe", "xform" }, {}, BoundMethod::NOT_CONST },
		{ "gi_probe_get_to_cell_xform", { "probe" }, {}, BoundMethod::CONST },
		{ "gi_probe_set_dynamic_data", { "probe", "data" }, {}, BoundMethod::NOT_CONST },
		{ "gi_probe_get_dynamic_data", { "probe" }, {}, BoundMethod::CONST },
		{ "gi_probe_set_dynamic_range", { "probe", "range" }, {}, BoundMethod::NOT_CONST },
		{ "gi_probe_get_dynamic_range", { "probe" }, {}, BoundMethod::CONST },
		{ "gi_probe_set_energy", { "probe", "energy" }, {}, BoundMethod::NOT_CONST },
		{ "gi_probe_get_energy", { "probe" }, {}, BoundMethod::CONST },
		{ "gi_probe_set_bias", { "probe", "bias" }, {}, BoundMethod::NOT_CONST },
		{ "gi_probe_get_bias", { "probe" }, {}, BoundMethod::CONST },
		{ "gi_probe_set_normal_bias", { "probe", "bias" }, {}, BoundMethod::NOT_CONST },
		{ "gi_probe_get_normal_bias", { "probe" }, {}, BoundMethod::CONST },
		{ "gi_probe_set_propagation", { "probe", "propagation" }, {}, BoundMethod::NOT_CONST },
		{ "gi_probe_get_propagation", { "probe" }, {}, BoundMethod::CONST },
		{ "gi_probe_set_interior", { "probe", "enable" }, {}, BoundMethod::NOT_CONST },
		{ "gi_probe_is_interior", { "probe" }, {}, BoundMethod::CONST },
		{ "gi_probe_set_compress", { "probe", "enable" }, {}, BoundMethod::NOT_CONST },
		{ "gi_probe_is_compressed", { "probe" }, {}, BoundMethod::CONST },
		{ "lightmap_capture_create", {}, {}, BoundMethod::NOT_CONST },
		{ "lightmap_capture_set_bounds", { "capture", "bounds" }, {}, BoundMethod::NOT_CONST },
		{ "lightmap_capture_get_bounds", { "capture" }, {}, BoundMethod::CONST },
		{ "lightmap_capture_set_octree", { "capture", "octree" }, {}, BoundMethod::NOT_CONST },
		{ "lightmap_capture_set_octree_cell_transform", { "capture", "xform" }, {}, BoundMethod::NOT_CONST },
		{ "lightmap_capture_get_octree_cell_transform", { "capture" }, {}, BoundMethod::CONST },
		{ "lightmap_capture_set_octree_cell_subdiv", { "capture", "subdiv" }, {}, BoundMethod::NOT_CONST },
		{ "lightmap_capture_get_octree_cell_subdiv", { "capture" }, {}, BoundMethod::CONST },
		{ "lightmap_capture_get_octree", { "capture" }, {}, BoundMethod::CONST },
		{ "lightmap_capture_set_energy", { "capture", "energy" }, {}, BoundMethod::NOT_CONST },
		{ "lightmap_capture_get_energy", { "capture" }, {}, BoundMethod::CONST },
		{ "lightmap_capture_set_interior", { "capture", "interior" }, {}, BoundMethod::NOT_CONST },
		{ "lightmap_capture_is_interior", { "capture" }, {}, BoundMethod::CONST },
		{ "particles_create", {}, {}, BoundMethod::NOT_CONST },
		{ "particles_set_emitting", { "particles", "emitting" }, {}, BoundMethod::NOT_CONST },
		{ "particles_get_emitting", { "particles" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_amount", { "particles", "amount" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_lifetime", { "particles", "lifetime" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_one_shot", { "particles", "one_shot" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_pre_process_time", { "particles", "time" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_explosiveness_ratio", { "particles", "ratio" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_randomness_ratio", { "particles", "ratio" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_custom_aabb", { "particles", "aabb" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_speed_scale", { "particles", "scale" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_use_local_coordinates", { "particles", "enable" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_process_material", { "particles", "material" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_fixed_fps", { "particles", "fps" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_fractional_delta", { "particles", "enable" }, {}, BoundMethod::NOT_CONST },
		{ "particles_is_inactive", { "particles" }, {}, BoundMethod::NOT_CONST },
		{ "particles_request_process", { "particles" }, {}, BoundMethod::NOT_CONST },
		{ "particles_restart", { "particles" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_draw_order", { "particles", "order" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_draw_passes", { "particles", "count" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_draw_pass_mesh", { "particles", "pass", "mesh" }, {}, BoundMethod::NOT_CONST },
		{ "particles_get_current_aabb", { "particles" }, {}, BoundMethod::NOT_CONST },
		{ "particles_set_emission_transform", { "particles", "transform" }, {}, BoundMethod::NOT_CONST },
		{ "camera_create", {}, {}, BoundMethod::NOT_CONST },
		{ "camera_set_perspective", { "camera", "fovy_degrees", "z_near", "z_far" }, {}, BoundMethod::NOT_CONST },
		{ "camera_set_orthogonal", { "camera", "size", "z_near", "z_far" }, {}, BoundMethod::NOT_CONST },
		{ "camera_set_frustum", { "camera", "size", "offset", "z_near", "z_far" }, {}, BoundMethod::NOT_CONST },
		{ "camera_set_transform", { "camera", "transform" }, {}, BoundMethod::NOT_CONST },
		{ "camera_set_cull_mask", { "camera", "layers" }, {}, BoundMethod::NOT_CONST },
		{ "camera_set_environment", { "camera", "env" }, {}, BoundMethod::NOT_CONST },
		{ "camera_set_use_vertical_aspect", { "camera", "enable" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_create", {}, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_use_arvr", { "viewport", "use_arvr" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_size", { "viewport", "width", "height" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_active", { "viewport", "active" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_parent_viewport", { "viewport", "parent_viewport" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_attach_to_screen", { "viewport", "rect", "screen" }, { Variant(Rect2(0, 0, 0, 0)), Variant(0) }, BoundMethod::NOT_CONST },
		{ "viewport_set_render_direct_to_screen", { "viewport", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_detach", { "viewport" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_update_mode", { "viewport", "update_mode" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_vflip", { "viewport", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_clear_mode", { "viewport", "clear_mode" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_get_texture", { "viewport" }, {}, BoundMethod::CONST },
		{ "viewport_set_hide_scenario", { "viewport", "hidden" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_hide_canvas", { "viewport", "hidden" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_disable_environment", { "viewport", "disabled" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_disable_3d", { "viewport", "disabled" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_attach_camera", { "viewport", "camera" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_scenario", { "viewport", "scenario" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_attach_canvas", { "viewport", "canvas" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_remove_canvas", { "viewport", "canvas" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_canvas_transform", { "viewport", "canvas", "offset" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_transparent_background", { "viewport", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_global_canvas_transform", { "viewport", "transform" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_canvas_stacking", { "viewport", "canvas", "layer", "sublayer" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_shadow_atlas_size", { "viewport", "size" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_shadow_atlas_quadrant_subdivision", { "viewport", "quadrant", "subdivision" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_msaa", { "viewport", "msaa" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_use_fxaa", { "viewport", "fxaa" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_use_debanding", { "viewport", "debanding" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_sharpen_intensity", { "viewport", "intensity" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_hdr", { "viewport", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_use_32_bpc_depth", { "viewport", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_usage", { "viewport", "usage" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_get_render_info", { "viewport", "info" }, {}, BoundMethod::NOT_CONST },
		{ "viewport_set_debug_draw", { "viewport", "draw" }, {}, BoundMethod::NOT_CONST },
		{ "environment_create", {}, {}, BoundMethod::NOT_CONST },
		{ "environment_set_background", { "env", "bg" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_sky", { "env", "sky" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_sky_custom_fov", { "env", "scale" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_sky_orientation", { "env", "orientation" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_bg_color", { "env", "color" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_bg_energy", { "env", "energy" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_canvas_max_layer", { "env", "max_layer" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_ambient_light", { "env", "color", "energy", "sky_contibution" }, { Variant(1.0), Variant(0.0) }, BoundMethod::NOT_CONST },
		{ "environment_set_dof_blur_near", { "env", "enable", "distance", "transition", "far_amount", "quality" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_dof_blur_far", { "env", "enable", "distance", "transition", "far_amount", "quality" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_glow", { "env", "enable", "level_flags", "intensity", "strength", "bloom_threshold", "blend_mode", "hdr_bleed_threshold", "hdr_bleed_scale", "hdr_luminance_cap", "bicubic_upscale", "high_quality" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_tonemap", { "env", "tone_mapper", "exposure", "white", "auto_exposure", "min_luminance", "max_luminance", "auto_exp_speed", "auto_exp_grey" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_adjustment", { "env", "enable", "brightness", "contrast", "saturation", "ramp" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_ssr", { "env", "enable", "max_steps", "fade_in", "fade_out", "depth_tolerance", "roughness" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_ssao", { "env", "enable", "radius", "intensity", "radius2", "intensity2", "bias", "light_affect", "ao_channel_affect", "color", "quality", "blur", "bilateral_sharpness" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_fog", { "env", "enable", "color", "sun_color", "sun_amount" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_fog_depth", { "env", "enable", "depth_begin", "depth_end", "depth_curve", "transmit", "transmit_curve" }, {}, BoundMethod::NOT_CONST },
		{ "environment_set_fog_height", { "env", "enable", "min_height", "max_height", "height_curve" }, {}, BoundMethod::NOT_CONST },
		{ "scenario_create", {}, {}, BoundMethod::NOT_CONST },
		{ "scenario_set_debug", { "scenario", "debug_mode" }, {}, BoundMethod::NOT_CONST },
		{ "scenario_set_environment", { "scenario", "environment" }, {}, BoundMethod::NOT_CONST },
		{ "scenario_set_reflection_atlas_size", { "scenario", "size", "subdiv" }, {}, BoundMethod::NOT_CONST },
		{ "scenario_set_fallback_environment", { "scenario", "environment" }, {}, BoundMethod::NOT_CONST },
		{ "instance_create2", { "base", "scenario" }, {}, BoundMethod::NOT_CONST },
		{ "instance_create", {}, {}, BoundMethod::NOT_CONST },
		{ "instance_set_base", { "instance", "base" }, {}, BoundMethod::NOT_CONST },
		{ "instance_set_scenario", { "instance", "scenario" }, {}, BoundMethod::NOT_CONST },
		{ "instance_set_layer_mask", { "instance", "mask" }, {}, BoundMethod::NOT_CONST },
		{ "instance_set_transform", { "instance", "transform" }, {}, BoundMethod::NOT_CONST },
		{ "instance_attach_object_instance_id", { "instance", "id" }, {}, BoundMethod::NOT_CONST },
		{ "instance_set_blend_shape_weight", { "instance", "shape", "weight" }, {}, BoundMethod::NOT_CONST },
		{ "instance_set_surface_material", { "instance", "surface", "material" }, {}, BoundMethod::NOT_CONST },
		{ "instance_set_visible", { "instance", "visible" }, {}, BoundMethod::NOT_CONST },
		{ "instance_set_use_lightmap", { "instance", "lightmap_instance", "lightmap", "lightmap_slice", "lightmap_uv_rect" }, { Variant(-1), Variant(Rect2(0, 0, 1, 1)) }, BoundMethod::NOT_CONST },
		{ "instance_set_custom_aabb", { "instance", "aabb" }, {}, BoundMethod::NOT_CONST },
		{ "instance_attach_skeleton", { "instance", "skeleton" }, {}, BoundMethod::NOT_CONST },
		{ "instance_set_exterior", { "instance", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "instance_set_extra_visibility_margin", { "instance", "margin" }, {}, BoundMethod::NOT_CONST },
		{ "instance_geometry_set_flag", { "instance", "flag", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "instance_geometry_set_cast_shadows_setting", { "instance", "shadow_casting_setting" }, {}, BoundMethod::NOT_CONST },
		{ "instance_geometry_set_material_override", { "instance", "material" }, {}, BoundMethod::NOT_CONST },
		{ "instance_geometry_set_material_overlay", { "instance", "material" }, {}, BoundMethod::NOT_CONST },
		{ "instance_geometry_set_draw_range", { "instance", "min", "max", "min_margin", "max_margin" }, {}, BoundMethod::NOT_CONST },
		{ "instance_geometry_set_as_instance_lod", { "instance", "as_lod_of_instance" }, {}, BoundMethod::NOT_CONST },
		{ "instances_cull_aabb", { "aabb", "scenario" }, { Variant(RID()) }, BoundMethod::CONST },
		{ "instances_cull_ray", { "from", "to", "scenario" }, { Variant(RID()) }, BoundMethod::CONST },
		{ "instances_cull_convex", { "convex", "scenario" }, { Variant(RID()) }, BoundMethod::CONST },
		{ "canvas_create", {}, {}, BoundMethod::NOT_CONST },
		{ "canvas_set_item_mirroring", { "canvas", "item", "mirroring" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_set_modulate", { "canvas", "color" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_create", {}, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_parent", { "item", "parent" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_visible", { "item", "visible" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_light_mask", { "item", "mask" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_transform", { "item", "transform" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_clip", { "item", "clip" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_distance_field_mode", { "item", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_custom_rect", { "item", "use_custom_rect", "rect" }, { Variant(Rect2(0, 0, 0, 0)) }, BoundMethod::NOT_CONST },
		{ "canvas_item_set_modulate", { "item", "color" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_self_modulate", { "item", "color" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_draw_behind_parent", { "item", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_add_line", { "item", "from", "to", "color", "width", "antialiased" }, { Variant(1.0), Variant(false) }, BoundMethod::NOT_CONST },
		{ "canvas_item_add_polyline", { "item", "points", "colors", "width", "antialiased" }, { Variant(1.0), Variant(false) }, BoundMethod::NOT_CONST },
		{ "canvas_item_add_rect", { "item", "rect", "color" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_add_circle", { "item", "pos", "radius", "color" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_add_texture_rect", { "item", "rect", "texture", "tile", "modulate", "transpose", "normal_map" }, { Variant(false), Variant(Color(1, 1, 1, 1)), Variant(false), Variant(RID()) }, BoundMethod::NOT_CONST },
		{ "canvas_item_add_texture_rect_region", { "item", "rect", "texture", "src_rect", "modulate", "transpose", "normal_map", "clip_uv" }, { Variant(Color(1, 1, 1, 1)), Variant(false), Variant(RID()), Variant(true) }, BoundMethod::NOT_CONST },
		{ "canvas_item_add_nine_patch", { "item", "rect", "source", "texture", "topleft", "bottomright", "x_axis_mode", "y_axis_mode", "draw_center", "modulate", "normal_map" }, { Variant(0), Variant(0), Variant(true), Variant(Color(1, 1, 1, 1)), Variant(RID()) }, BoundMethod::NOT_CONST },
		{ "canvas_item_add_primitive", { "item", "points", "colors", "uvs", "texture", "width", "normal_map" }, { Variant(1.0), Variant(RID()) }, BoundMethod::NOT_CONST },
		{ "canvas_item_add_polygon", { "item", "points", "colors", "uvs", "texture", "normal_map", "antialiased" }, { Variant(PoolVector2Array()), Variant(RID()), Variant(RID()), Variant(false) }, BoundMethod::NOT_CONST },
		{ "canvas_item_add_triangle_array", { "item", "indices", "points", "colors", "uvs", "bones", "weights", "texture", "count", "normal_map", "antialiased", "antialiasing_use_indices" }, { Variant(PoolVector2Array()), Variant(PoolIntArray()), Variant(PoolRealArray()), Variant(RID()), Variant(-1), Variant(RID()), Variant(false), Variant(false) }, BoundMethod::NOT_CONST },
		{ "canvas_item_add_mesh", { "item", "mesh", "transform", "modulate", "texture", "normal_map" }, { Variant(Transform2D()), Variant(Color(1, 1, 1, 1)), Variant(RID()), Variant(RID()) }, BoundMethod::NOT_CONST },
		{ "canvas_item_add_multimesh", { "item", "mesh", "texture", "normal_map" }, { Variant(RID()) }, BoundMethod::NOT_CONST },
		{ "canvas_item_add_particles", { "item", "particles", "texture", "normal_map" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_add_set_transform", { "item", "transform" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_add_clip_ignore", { "item", "ignore" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_sort_children_by_y", { "item", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_z_index", { "item", "z_index" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_z_as_relative_to_parent", { "item", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_copy_to_backbuffer", { "item", "enabled", "rect" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_clear", { "item" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_draw_index", { "item", "index" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_material", { "item", "material" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_item_set_use_parent_material", { "item", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_create", {}, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_attach_to_canvas", { "light", "canvas" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_enabled", { "light", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_scale", { "light", "scale" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_transform", { "light", "transform" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_texture", { "light", "texture" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_texture_offset", { "light", "offset" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_color", { "light", "color" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_height", { "light", "height" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_energy", { "light", "energy" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_z_range", { "light", "min_z", "max_z" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_layer_range", { "light", "min_layer", "max_layer" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_item_cull_mask", { "light", "mask" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_item_shadow_cull_mask", { "light", "mask" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_mode", { "light", "mode" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_shadow_enabled", { "light", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_shadow_buffer_size", { "light", "size" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_shadow_gradient_length", { "light", "length" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_shadow_filter", { "light", "filter" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_shadow_color", { "light", "color" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_set_shadow_smooth", { "light", "smooth" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_occluder_create", {}, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_occluder_attach_to_canvas", { "occluder", "canvas" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_occluder_set_enabled", { "occluder", "enabled" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_occluder_set_polygon", { "occluder", "polygon" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_occluder_set_transform", { "occluder", "transform" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_light_occluder_set_light_mask", { "occluder", "mask" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_occluder_polygon_create", {}, {}, BoundMethod::NOT_CONST },
		{ "canvas_occluder_polygon_set_shape", { "occluder_polygon", "shape", "closed" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_occluder_polygon_set_shape_as_lines", { "occluder_polygon", "shape" }, {}, BoundMethod::NOT_CONST },
		{ "canvas_occluder_polygon_set_cull_mode", { "occluder_polygon", "mode" }, {}, BoundMethod::NOT_CONST },
		{ "black_bars_set_margins", { "left", "top", "right", "bottom" }, {}, BoundMethod::NOT_CONST },
		{ "black_bars_set_images", { "left", "top", "right", "bottom" }, {}, BoundMethod::NOT_CONST },
		{ "free_rid", { "rid" }, {}, BoundMethod::NOT_CONST },
		{ "request_frame_drawn_callback", { "where", "method", "userdata" }, {}, BoundMethod::NOT_CONST },
		{ "has_changed", { "queried_priority" }, { Variant(0) }, BoundMethod::CONST },
		{ "init", {}, {}, BoundMethod::NOT_CONST },
		{ "finish", {}, {}, BoundMethod::NOT_CONST },
		{ "get_render_info", { "info" }, {}, BoundMethod::NOT_CONST },
		{ "get_video_adapter_name", {}, {}, BoundMethod::CONST },
		{ "get_video_adapter_vendor", {}, {}, BoundMethod::CONST },
		{ "make_sphere_mesh", { "latitudes", "longitudes", "radius" }, {}, BoundMethod::NOT_CONST },
		{ "get_test_cube", {}, {}, BoundMethod::NOT_CONST },
		{ "get_test_texture", {}, {}, BoundMethod::NOT_CONST },
		{ "get_white_texture", {}, {}, BoundMethod::NOT_CONST },
		{ "set_boot_image", { "image", "color", "scale", "use_filter" }, { Variant(true) }, BoundMethod::NOT_CONST },
		{ "set_default_clear_color", { "color" }, {}, BoundMethod::NOT_CONST },
		{ "set_shader_time_scale", { "scale" }, {}, BoundMethod::NOT_CONST },
		{ "has_feature", { "feature" }, {}, BoundMethod::CONST },
		{ "has_os_feature", { "feature" }, {}, BoundMethod::CONST },
		{ "set_debug_generate_wireframes", { "generate" }, {}, BoundMethod::NOT_CONST },
		{ "set_use_occlusion_culling", { "enable" }, {}, BoundMethod::NOT_CONST },
		{ "is_render_loop_enabled", {}, {}, BoundMethod::CONST },
		{ "set_render_loop_enabled", { "enabled" }, {}, BoundMethod::NOT_CONST },
	};
	ASSERT_EQ(expected.size(), 379u);
	expect_bound_methods("VisualServer", expected);
	EXPECT_FALSE(ClassDB::has_method("VisualServer", "free", true));
	EXPECT_FALSE(ClassDB::has_method("VisualServer", "tick", true));
	EXPECT_FALSE(ClassDB::has_method("VisualServer", "set_force_shader_fallbacks_enabled", true));
}

TEST_F(VisualServerBindTest, ArgumentsAndResultsCarryTheirScriptTypes) {
	MethodBind *mode = ClassDB::get_method("VisualServer", "mesh_set_blend_shape_mode");
	ASSERT_TRUE(mode);
	const PropertyInfo arg = mode->get_argument_info(1);
	EXPECT_EQ(arg.type, Variant::INT);
	EXPECT_EQ(u8(arg.class_name), "VisualServer.BlendShapeMode");
	EXPECT_EQ(arg.usage, 0x40007u);
	EXPECT_EQ(u8(ClassDB::get_method("VisualServer", "texture_get_format")->get_return_info().class_name), "Image.Format");

	struct Width {
		const char *method;
		int argument; // -1: the result
		ArgumentMetadata meta;
	};
	const Width widths[] = {
		{ "texture_get_flags", -1, META_UINT32 },
		{ "texture_allocate", 6, META_UINT32 },
		{ "get_render_info", -1, META_UINT64 },
		{ "instance_attach_object_instance_id", 1, META_UINT64 },
		{ "draw", 1, META_DOUBLE },
		{ "light_set_param", 2, META_FLOAT },
		{ "texture_set_data", 2, META_INT32 },
		{ "texture_set_data", 1, META_NONE },
	};
	for (const Width &w : widths) {
		SCOPED_TRACE(std::string(w.method) + " " + std::to_string(w.argument));
		MethodBind *bind = ClassDB::get_method("VisualServer", w.method);
		ASSERT_TRUE(bind);
		EXPECT_EQ(bind->argument_metadata_at(w.argument), w.meta);
	}
}

TEST_F(VisualServerBindTest, PropertyConstantsAndSignals) {
	EXPECT_EQ(u8(ClassDB::get_property_setter("VisualServer", "render_loop_enabled")), "set_render_loop_enabled");
	EXPECT_EQ(u8(ClassDB::get_property_getter("VisualServer", "render_loop_enabled")), "is_render_loop_enabled");
	EXPECT_EQ(ClassDB::get_property_type("VisualServer", "render_loop_enabled"), Variant::BOOL);
	server->set("render_loop_enabled", false);
	EXPECT_FALSE(server->is_render_loop_enabled());

	struct Constant {
		const char *enumeration;
		const char *name;
		int value;
	};
	const std::vector<Constant> constants = {
		{ "", "NO_INDEX_ARRAY", -1 },
		{ "", "ARRAY_WEIGHTS_SIZE", 4 },
		{ "", "CANVAS_ITEM_Z_MIN", -4096 },
		{ "", "CANVAS_ITEM_Z_MAX", 4096 },
		{ "", "MAX_GLOW_LEVELS", 7 },
		{ "", "MAX_CURSORS", 8 },
		{ "", "MATERIAL_RENDER_PRIORITY_MIN", -128 },
		{ "", "MATERIAL_RENDER_PRIORITY_MAX", 127 },
		{ "CubeMapSide", "CUBEMAP_LEFT", 0 },
		{ "CubeMapSide", "CUBEMAP_RIGHT", 1 },
		{ "CubeMapSide", "CUBEMAP_BOTTOM", 2 },
		{ "CubeMapSide", "CUBEMAP_TOP", 3 },
		{ "CubeMapSide", "CUBEMAP_FRONT", 4 },
		{ "CubeMapSide", "CUBEMAP_BACK", 5 },
		{ "TextureType", "TEXTURE_TYPE_2D", 0 },
		{ "TextureType", "TEXTURE_TYPE_CUBEMAP", 2 },
		{ "TextureType", "TEXTURE_TYPE_2D_ARRAY", 3 },
		{ "TextureType", "TEXTURE_TYPE_3D", 4 },
		{ "TextureFlags", "TEXTURE_FLAG_MIPMAPS", 1 },
		{ "TextureFlags", "TEXTURE_FLAG_REPEAT", 2 },
		{ "TextureFlags", "TEXTURE_FLAG_FILTER", 4 },
		{ "TextureFlags", "TEXTURE_FLAG_ANISOTROPIC_FILTER", 8 },
		{ "TextureFlags", "TEXTURE_FLAG_CONVERT_TO_LINEAR", 16 },
		{ "TextureFlags", "TEXTURE_FLAG_MIRRORED_REPEAT", 32 },
		{ "TextureFlags", "TEXTURE_FLAG_USED_FOR_STREAMING", 2048 },
		{ "TextureFlags", "TEXTURE_FLAGS_DEFAULT", 7 },
		{ "ShaderMode", "SHADER_SPATIAL", 0 },
		{ "ShaderMode", "SHADER_CANVAS_ITEM", 1 },
		{ "ShaderMode", "SHADER_PARTICLES", 2 },
		{ "ShaderMode", "SHADER_MAX", 3 },
		{ "ArrayType", "ARRAY_VERTEX", 0 },
		{ "ArrayType", "ARRAY_NORMAL", 1 },
		{ "ArrayType", "ARRAY_TANGENT", 2 },
		{ "ArrayType", "ARRAY_COLOR", 3 },
		{ "ArrayType", "ARRAY_TEX_UV", 4 },
		{ "ArrayType", "ARRAY_TEX_UV2", 5 },
		{ "ArrayType", "ARRAY_BONES", 6 },
		{ "ArrayType", "ARRAY_WEIGHTS", 7 },
		{ "ArrayType", "ARRAY_INDEX", 8 },
		{ "ArrayType", "ARRAY_MAX", 9 },
		{ "ArrayFormat", "ARRAY_FORMAT_VERTEX", 1 },
		{ "ArrayFormat", "ARRAY_FORMAT_NORMAL", 2 },
		{ "ArrayFormat", "ARRAY_FORMAT_TANGENT", 4 },
		{ "ArrayFormat", "ARRAY_FORMAT_COLOR", 8 },
		{ "ArrayFormat", "ARRAY_FORMAT_TEX_UV", 16 },
		{ "ArrayFormat", "ARRAY_FORMAT_TEX_UV2", 32 },
		{ "ArrayFormat", "ARRAY_FORMAT_BONES", 64 },
		{ "ArrayFormat", "ARRAY_FORMAT_WEIGHTS", 128 },
		{ "ArrayFormat", "ARRAY_FORMAT_INDEX", 256 },
		{ "ArrayFormat", "ARRAY_COMPRESS_VERTEX", 512 },
		{ "ArrayFormat", "ARRAY_COMPRESS_NORMAL", 1024 },
		{ "ArrayFormat", "ARRAY_COMPRESS_TANGENT", 2048 },
		{ "ArrayFormat", "ARRAY_COMPRESS_COLOR", 4096 },
		{ "ArrayFormat", "ARRAY_COMPRESS_TEX_UV", 8192 },
		{ "ArrayFormat", "ARRAY_COMPRESS_TEX_UV2", 16384 },
		{ "ArrayFormat", "ARRAY_COMPRESS_BONES", 32768 },
		{ "ArrayFormat", "ARRAY_COMPRESS_WEIGHTS", 65536 },
		{ "ArrayFormat", "ARRAY_COMPRESS_INDEX", 131072 },
		{ "ArrayFormat", "ARRAY_FLAG_USE_2D_VERTICES", 262144 },
		{ "ArrayFormat", "ARRAY_FLAG_USE_16_BIT_BONES", 524288 },
		{ "ArrayFormat", "ARRAY_FLAG_USE_OCTAHEDRAL_COMPRESSION", 2097152 },
		{ "ArrayFormat", "ARRAY_COMPRESS_DEFAULT", 2194432 },
		{ "PrimitiveType", "PRIMITIVE_POINTS", 0 },
		{ "PrimitiveType", "PRIMITIVE_LINES", 1 },
		{ "PrimitiveType", "PRIMITIVE_LINE_STRIP", 2 },
		{ "PrimitiveType", "PRIMITIVE_LINE_LOOP", 3 },
		{ "PrimitiveType", "PRIMITIVE_TRIANGLES", 4 },
		{ "PrimitiveType", "PRIMITIVE_TRIANGLE_STRIP", 5 },
		{ "PrimitiveType", "PRIMITIVE_TRIANGLE_FAN", 6 },
		{ "PrimitiveType", "PRIMITIVE_MAX", 7 },
		{ "BlendShapeMode", "BLEND_SHAPE_MODE_NORMALIZED", 0 },
		{ "BlendShapeMode", "BLEND_SHAPE_MODE_RELATIVE", 1 },
		{ "LightType", "LIGHT_DIRECTIONAL", 0 },
		{ "LightType", "LIGHT_OMNI", 1 },
		{ "LightType", "LIGHT_SPOT", 2 },
		{ "LightParam", "LIGHT_PARAM_ENERGY", 0 },
		{ "LightParam", "LIGHT_PARAM_INDIRECT_ENERGY", 1 },
		{ "LightParam", "LIGHT_PARAM_SIZE", 2 },
		{ "LightParam", "LIGHT_PARAM_SPECULAR", 3 },
		{ "LightParam", "LIGHT_PARAM_RANGE", 4 },
		{ "LightParam", "LIGHT_PARAM_ATTENUATION", 5 },
		{ "LightParam", "LIGHT_PARAM_SPOT_ANGLE", 6 },
		{ "LightParam", "LIGHT_PARAM_SPOT_ATTENUATION", 7 },
		{ "LightParam", "LIGHT_PARAM_CONTACT_SHADOW_SIZE", 8 },
		{ "LightParam", "LIGHT_PARAM_SHADOW_MAX_DISTANCE", 9 },
		{ "LightParam", "LIGHT_PARAM_SHADOW_SPLIT_1_OFFSET", 10 },
		{ "LightParam", "LIGHT_PARAM_SHADOW_SPLIT_2_OFFSET", 11 },
		{ "LightParam", "LIGHT_PARAM_SHADOW_SPLIT_3_OFFSET", 12 },
		{ "LightParam", "LIGHT_PARAM_SHADOW_NORMAL_BIAS", 13 },
		{ "LightParam", "LIGHT_PARAM_SHADOW_BIAS", 14 },
		{ "LightParam", "LIGHT_PARAM_SHADOW_BIAS_SPLIT_SCALE", 15 },
		{ "LightParam", "LIGHT_PARAM_MAX", 16 },
		{ "LightBakeMode", "LIGHT_BAKE_DISABLED", 0 },
		{ "LightBakeMode", "LIGHT_BAKE_INDIRECT", 1 },
		{ "LightBakeMode", "LIGHT_BAKE_ALL", 2 },
		{ "LightOmniShadowMode", "LIGHT_OMNI_SHADOW_DUAL_PARABOLOID", 0 },
		{ "LightOmniShadowMode", "LIGHT_OMNI_SHADOW_CUBE", 1 },
		{ "LightOmniShadowDetail", "LIGHT_OMNI_SHADOW_DETAIL_VERTICAL", 0 },
		{ "LightOmniShadowDetail", "LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL", 1 },
		{ "LightDirectionalShadowMode", "LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL", 0 },
		{ "LightDirectionalShadowMode", "LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS", 1 },
		{ "LightDirectionalShadowMode", "LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS", 2 },
		{ "LightDirectionalShadowDepthRangeMode", "LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE", 0 },
		{ "LightDirectionalShadowDepthRangeMode", "LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED", 1 },
		{ "ViewportUpdateMode", "VIEWPORT_UPDATE_DISABLED", 0 },
		{ "ViewportUpdateMode", "VIEWPORT_UPDATE_ONCE", 1 },
		{ "ViewportUpdateMode", "VIEWPORT_UPDATE_WHEN_VISIBLE", 2 },
		{ "ViewportUpdateMode", "VIEWPORT_UPDATE_ALWAYS", 3 },
		{ "ViewportClearMode", "VIEWPORT_CLEAR_ALWAYS", 0 },
		{ "ViewportClearMode", "VIEWPORT_CLEAR_NEVER", 1 },
		{ "ViewportClearMode", "VIEWPORT_CLEAR_ONLY_NEXT_FRAME", 2 },
		{ "ViewportMSAA", "VIEWPORT_MSAA_DISABLED", 0 },
		{ "ViewportMSAA", "VIEWPORT_MSAA_2X", 1 },
		{ "ViewportMSAA", "VIEWPORT_MSAA_4X", 2 },
		{ "ViewportMSAA", "VIEWPORT_MSAA_8X", 3 },
		{ "ViewportMSAA", "VIEWPORT_MSAA_16X", 4 },
		{ "ViewportMSAA", "VIEWPORT_MSAA_EXT_2X", 5 },
		{ "ViewportMSAA", "VIEWPORT_MSAA_EXT_4X", 6 },
		{ "ViewportUsage", "VIEWPORT_USAGE_2D", 0 },
		{ "ViewportUsage", "VIEWPORT_USAGE_2D_NO_SAMPLING", 1 },
		{ "ViewportUsage", "VIEWPORT_USAGE_3D", 2 },
		{ "ViewportUsage", "VIEWPORT_USAGE_3D_NO_EFFECTS", 3 },
		{ "ViewportRenderInfo", "VIEWPORT_RENDER_INFO_OBJECTS_IN_FRAME", 0 },
		{ "ViewportRenderInfo", "VIEWPORT_RENDER_INFO_VERTICES_IN_FRAME", 1 },
		{ "ViewportRenderInfo", "VIEWPORT_RENDER_INFO_MATERIAL_CHANGES_IN_FRAME", 2 },
		{ "ViewportRenderInfo", "VIEWPORT_RENDER_INFO_SHADER_CHANGES_IN_FRAME", 3 },
		{ "ViewportRenderInfo", "VIEWPORT_RENDER_INFO_SURFACE_CHANGES_IN_FRAME", 4 },
		{ "ViewportRenderInfo", "VIEWPORT_RENDER_INFO_DRAW_CALLS_IN_FRAME", 5 },
		{ "ViewportRenderInfo", "VIEWPORT_RENDER_INFO_2D_ITEMS_IN_FRAME", 6 },
		{ "ViewportRenderInfo", "VIEWPORT_RENDER_INFO_2D_DRAW_CALLS_IN_FRAME", 7 },
		{ "ViewportRenderInfo", "VIEWPORT_RENDER_INFO_MAX", 8 },
		{ "ViewportDebugDraw", "VIEWPORT_DEBUG_DRAW_DISABLED", 0 },
		{ "ViewportDebugDraw", "VIEWPORT_DEBUG_DRAW_UNSHADED", 1 },
		{ "ViewportDebugDraw", "VIEWPORT_DEBUG_DRAW_OVERDRAW", 2 },
		{ "ViewportDebugDraw", "VIEWPORT_DEBUG_DRAW_WIREFRAME", 3 },
		{ "ScenarioDebugMode", "SCENARIO_DEBUG_DISABLED", 0 },
		{ "ScenarioDebugMode", "SCENARIO_DEBUG_WIREFRAME", 1 },
		{ "ScenarioDebugMode", "SCENARIO_DEBUG_OVERDRAW", 2 },
		{ "ScenarioDebugMode", "SCENARIO_DEBUG_SHADELESS", 3 },
		{ "InstanceType", "INSTANCE_NONE", 0 },
		{ "InstanceType", "INSTANCE_MESH", 1 },
		{ "InstanceType", "INSTANCE_MULTIMESH", 2 },
		{ "InstanceType", "INSTANCE_IMMEDIATE", 3 },
		{ "InstanceType", "INSTANCE_PARTICLES", 4 },
		{ "InstanceType", "INSTANCE_LIGHT", 5 },
		{ "InstanceType", "INSTANCE_REFLECTION_PROBE", 6 },
		{ "InstanceType", "INSTANCE_GI_PROBE", 7 },
		{ "InstanceType", "INSTANCE_LIGHTMAP_CAPTURE", 8 },
		{ "InstanceType", "INSTANCE_MAX", 9 },
		{ "InstanceType", "INSTANCE_GEOMETRY_MASK", 30 },
		{ "InstanceFlags", "INSTANCE_FLAG_USE_BAKED_LIGHT", 0 },
		{ "InstanceFlags", "INSTANCE_FLAG_DRAW_NEXT_FRAME_IF_VISIBLE", 1 },
		{ "InstanceFlags", "INSTANCE_FLAG_MAX", 2 },
		{ "ShadowCastingSetting", "SHADOW_CASTING_SETTING_OFF", 0 },
		{ "ShadowCastingSetting", "SHADOW_CASTING_SETTING_ON", 1 },
		{ "ShadowCastingSetting", "SHADOW_CASTING_SETTING_DOUBLE_SIDED", 2 },
		{ "ShadowCastingSetting", "SHADOW_CASTING_SETTING_SHADOWS_ONLY", 3 },
		{ "NinePatchAxisMode", "NINE_PATCH_STRETCH", 0 },
		{ "NinePatchAxisMode", "NINE_PATCH_TILE", 1 },
		{ "NinePatchAxisMode", "NINE_PATCH_TILE_FIT", 2 },
		{ "CanvasLightMode", "CANVAS_LIGHT_MODE_ADD", 0 },
		{ "CanvasLightMode", "CANVAS_LIGHT_MODE_SUB", 1 },
		{ "CanvasLightMode", "CANVAS_LIGHT_MODE_MIX", 2 },
		{ "CanvasLightMode", "CANVAS_LIGHT_MODE_MASK", 3 },
		{ "CanvasLightShadowFilter", "CANVAS_LIGHT_FILTER_NONE", 0 },
		{ "CanvasLightShadowFilter", "CANVAS_LIGHT_FILTER_PCF3", 1 },
		{ "CanvasLightShadowFilter", "CANVAS_LIGHT_FILTER_PCF5", 2 },
		{ "CanvasLightShadowFilter", "CANVAS_LIGHT_FILTER_PCF7", 3 },
		{ "CanvasLightShadowFilter", "CANVAS_LIGHT_FILTER_PCF9", 4 },
		{ "CanvasLightShadowFilter", "CANVAS_LIGHT_FILTER_PCF13", 5 },
		{ "CanvasOccluderPolygonCullMode", "CANVAS_OCCLUDER_POLYGON_CULL_DISABLED", 0 },
		{ "CanvasOccluderPolygonCullMode", "CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE", 1 },
		{ "CanvasOccluderPolygonCullMode", "CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE", 2 },
		{ "RenderInfo", "INFO_OBJECTS_IN_FRAME", 0 },
		{ "RenderInfo", "INFO_VERTICES_IN_FRAME", 1 },
		{ "RenderInfo", "INFO_MATERIAL_CHANGES_IN_FRAME", 2 },
		{ "RenderInfo", "INFO_SHADER_CHANGES_IN_FRAME", 3 },
		{ "RenderInfo", "INFO_SHADER_COMPILES_IN_FRAME", 4 },
		{ "RenderInfo", "INFO_SURFACE_CHANGES_IN_FRAME", 5 },
		{ "RenderInfo", "INFO_DRAW_CALLS_IN_FRAME", 6 },
		{ "RenderInfo", "INFO_2D_ITEMS_IN_FRAME", 7 },
		{ "RenderInfo", "INFO_2D_DRAW_CALLS_IN_FRAME", 8 },
		{ "RenderInfo", "INFO_USAGE_VIDEO_MEM_TOTAL", 9 },
		{ "RenderInfo", "INFO_VIDEO_MEM_USED", 10 },
		{ "RenderInfo", "INFO_TEXTURE_MEM_USED", 11 },
		{ "RenderInfo", "INFO_VERTEX_MEM_USED", 12 },
		{ "Features", "FEATURE_SHADERS", 0 },
		{ "Features", "FEATURE_MULTITHREADED", 1 },
		{ "MultimeshTransformFormat", "MULTIMESH_TRANSFORM_2D", 0 },
		{ "MultimeshTransformFormat", "MULTIMESH_TRANSFORM_3D", 1 },
		{ "MultimeshColorFormat", "MULTIMESH_COLOR_NONE", 0 },
		{ "MultimeshColorFormat", "MULTIMESH_COLOR_8BIT", 1 },
		{ "MultimeshColorFormat", "MULTIMESH_COLOR_FLOAT", 2 },
		{ "MultimeshCustomDataFormat", "MULTIMESH_CUSTOM_DATA_NONE", 0 },
		{ "MultimeshCustomDataFormat", "MULTIMESH_CUSTOM_DATA_8BIT", 1 },
		{ "MultimeshCustomDataFormat", "MULTIMESH_CUSTOM_DATA_FLOAT", 2 },
		{ "ReflectionProbeUpdateMode", "REFLECTION_PROBE_UPDATE_ONCE", 0 },
		{ "ReflectionProbeUpdateMode", "REFLECTION_PROBE_UPDATE_ALWAYS", 1 },
		{ "ParticlesDrawOrder", "PARTICLES_DRAW_ORDER_INDEX", 0 },
		{ "ParticlesDrawOrder", "PARTICLES_DRAW_ORDER_LIFETIME", 1 },
		{ "ParticlesDrawOrder", "PARTICLES_DRAW_ORDER_VIEW_DEPTH", 2 },
		{ "EnvironmentBG", "ENV_BG_CLEAR_COLOR", 0 },
		{ "EnvironmentBG", "ENV_BG_COLOR", 1 },
		{ "EnvironmentBG", "ENV_BG_SKY", 2 },
		{ "EnvironmentBG", "ENV_BG_COLOR_SKY", 3 },
		{ "EnvironmentBG", "ENV_BG_CANVAS", 4 },
		{ "EnvironmentBG", "ENV_BG_KEEP", 5 },
		{ "EnvironmentBG", "ENV_BG_MAX", 7 },
		{ "EnvironmentDOFBlurQuality", "ENV_DOF_BLUR_QUALITY_LOW", 0 },
		{ "EnvironmentDOFBlurQuality", "ENV_DOF_BLUR_QUALITY_MEDIUM", 1 },
		{ "EnvironmentDOFBlurQuality", "ENV_DOF_BLUR_QUALITY_HIGH", 2 },
		{ "EnvironmentGlowBlendMode", "GLOW_BLEND_MODE_ADDITIVE", 0 },
		{ "EnvironmentGlowBlendMode", "GLOW_BLEND_MODE_SCREEN", 1 },
		{ "EnvironmentGlowBlendMode", "GLOW_BLEND_MODE_SOFTLIGHT", 2 },
		{ "EnvironmentGlowBlendMode", "GLOW_BLEND_MODE_REPLACE", 3 },
		{ "EnvironmentToneMapper", "ENV_TONE_MAPPER_LINEAR", 0 },
		{ "EnvironmentToneMapper", "ENV_TONE_MAPPER_REINHARD", 1 },
		{ "EnvironmentToneMapper", "ENV_TONE_MAPPER_FILMIC", 2 },
		{ "EnvironmentToneMapper", "ENV_TONE_MAPPER_ACES", 3 },
		{ "EnvironmentToneMapper", "ENV_TONE_MAPPER_ACES_FITTED", 4 },
		{ "EnvironmentSSAOQuality", "ENV_SSAO_QUALITY_LOW", 0 },
		{ "EnvironmentSSAOQuality", "ENV_SSAO_QUALITY_MEDIUM", 1 },
		{ "EnvironmentSSAOQuality", "ENV_SSAO_QUALITY_HIGH", 2 },
		{ "EnvironmentSSAOBlur", "ENV_SSAO_BLUR_DISABLED", 0 },
		{ "EnvironmentSSAOBlur", "ENV_SSAO_BLUR_1x1", 1 },
		{ "EnvironmentSSAOBlur", "ENV_SSAO_BLUR_2x2", 2 },
		{ "EnvironmentSSAOBlur", "ENV_SSAO_BLUR_3x3", 3 },
		{ "ChangedPriority", "CHANGED_PRIORITY_ANY", 0 },
		{ "ChangedPriority", "CHANGED_PRIORITY_LOW", 1 },
		{ "ChangedPriority", "CHANGED_PRIORITY_HIGH", 2 },
	};
	ASSERT_EQ(constants.size(), 230u);

	List<String> names;
	ClassDB::get_integer_constant_list("VisualServer", &names, true);
	std::vector<std::string> listed;
	for (const List<String>::Element *E = names.front(); E; E = E->next()) {
		listed.push_back(u8(E->get()));
	}
	std::vector<std::string> expected_names;
	for (const Constant &c : constants) {
		SCOPED_TRACE(c.name);
		expected_names.push_back(c.name);
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("VisualServer", c.name, &found), c.value);
		EXPECT_TRUE(found);
		EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("VisualServer", c.name, true)), c.enumeration);
	}
	EXPECT_EQ(listed, expected_names);

	List<StringName> enums;
	ClassDB::get_enum_list("VisualServer", &enums, true);
	EXPECT_EQ(enums.size(), 43);
	List<StringName> cube;
	ClassDB::get_enum_constants("VisualServer", "CubeMapSide", &cube, true);
	std::vector<std::string> cube_names;
	for (const List<StringName>::Element *E = cube.front(); E; E = E->next()) {
		cube_names.push_back(u8(E->get()));
	}
	EXPECT_EQ(cube_names, (std::vector<std::string>{ "CUBEMAP_LEFT", "CUBEMAP_RIGHT", "CUBEMAP_BOTTOM", "CUBEMAP_TOP", "CUBEMAP_FRONT", "CUBEMAP_BACK" }));

	List<MethodInfo> signals;
	ClassDB::get_signal_list("VisualServer", &signals, true);
	std::vector<std::string> signal_names;
	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		signal_names.push_back(u8(E->get().name));
		EXPECT_TRUE(E->get().arguments.empty());
	}
	std::sort(signal_names.begin(), signal_names.end());
	EXPECT_EQ(signal_names, (std::vector<std::string>{ "frame_post_draw", "frame_pre_draw" }));
}

TEST_F(VisualServerBindTest, CallsByNameReachTheInstalledServer) {
	// Both names of draw use the defaults.
	for (const char *name : { "force_draw", "draw" }) {
		server->swap_buffers = false;
		server->frame_step = -1;
		call(name, {});
		EXPECT_TRUE(server->swap_buffers);
		EXPECT_EQ(server->frame_step, 0.0);
	}
	server->calls.clear();
	call("force_sync", {});
	call("sync", {});
	EXPECT_EQ(server->calls, (std::vector<std::string>{ "sync", "sync" }));

	EXPECT_EQ(call("has_changed", {}).operator bool(), true);
	EXPECT_EQ(server->priority, 0);

	const RID texture = server->texture_create();
	call("texture_allocate", { texture, 4, 4, 0, int(Image::FORMAT_RGB8), int(VS::TEXTURE_TYPE_2D) });
	EXPECT_EQ(server->textures[texture].flags, 7u);

	const RID mesh = server->mesh_create();
	Array arrays;
	arrays.resize(VS::ARRAY_MAX);
	PoolVector<Vector3> points;
	points.push_back(Vector3(1, 2, 3));
	arrays[VS::ARRAY_VERTEX] = points;
	call("mesh_add_surface_from_arrays", { mesh, int(VS::PRIMITIVE_POINTS), arrays });
	ASSERT_EQ(server->meshes[mesh].size(), 1);
	EXPECT_EQ(server->meshes[mesh][0].format, uint32_t(VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_COMPRESS_DEFAULT));
	EXPECT_EQ(server->meshes[mesh][0].blend_shapes.size(), 0);

	call("free_rid", { mesh });
	EXPECT_EQ(server->freed, std::vector<RID>{ mesh });

	Variant::CallError ce;
	call("texture_set_flags", { texture }, &ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.argument, 2);
	call("sync", { 1 }, &ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(ce.argument, 0);
}

} // namespace
