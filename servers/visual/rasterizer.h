#ifndef RASTERIZER_H
#define RASTERIZER_H

// The four interfaces a renderer implements behind the raster server: the
// root (frames, render targets, the screen), the storage of every GPU
// resource, the 3D scene renderer and the 2D canvas renderer. The canvas
// records declared here are the contract between the canvas server, which
// builds them, and every 2D renderer, which draws them.

#include "core/local_vector.h"
#include "core/math/camera_matrix.h"
#include "core/math/rect2.h"
#include "core/math/transform_2d.h"
#include "core/rid.h"
#include "servers/visual_server.h"

class RasterizerScene {
public:
	// The renderer-facing part of a 3D instance; the 3D scene server derives
	// from it and owns its fields.
	class InstanceBase : public RID_Data {
	public:
		virtual ~InstanceBase() {}
	};

	virtual RID shadow_atlas_create() = 0;
	virtual void shadow_atlas_set_size(RID p_rid, int p_arg1) = 0;
	virtual void shadow_atlas_set_quadrant_subdivision(RID p_rid, int p_arg1, int p_arg2) = 0;
	virtual bool shadow_atlas_update_light(RID p_rid, RID p_arg1, float p_arg2, uint64_t p_arg3) = 0;
	virtual int get_directional_light_shadow_size(RID p_rid) = 0;
	virtual void set_directional_shadow_count(int p_arg0) = 0;
	virtual RID environment_create() = 0;
	virtual void environment_set_background(RID p_env, VS::EnvironmentBG p_bg) = 0;
	virtual void environment_set_sky(RID p_env, RID p_sky) = 0;
	virtual void environment_set_sky_custom_fov(RID p_env, float p_scale) = 0;
	virtual void environment_set_sky_orientation(RID p_env, const Basis &p_orientation) = 0;
	virtual void environment_set_bg_color(RID p_env, const Color &p_color) = 0;
	virtual void environment_set_bg_energy(RID p_env, float p_energy) = 0;
	virtual void environment_set_canvas_max_layer(RID p_env, int p_max_layer) = 0;
	virtual void environment_set_ambient_light(RID p_env, const Color &p_color, float p_energy, float p_sky_contribution) = 0;
	virtual void environment_set_camera_feed_id(RID p_env, int p_camera_feed_id) = 0;
	virtual void environment_set_dof_blur_near(RID p_env, bool p_enable, float p_distance, float p_transition, float p_far_amount, VS::EnvironmentDOFBlurQuality p_quality) = 0;
	virtual void environment_set_dof_blur_far(RID p_env, bool p_enable, float p_distance, float p_transition, float p_far_amount, VS::EnvironmentDOFBlurQuality p_quality) = 0;
	virtual void environment_set_glow(RID p_env, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, VS::EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale, bool p_high_quality) = 0;
	virtual void environment_set_fog(RID p_rid, bool p_arg1, float p_arg2, float p_arg3, RID p_arg4) = 0;
	virtual void environment_set_ssr(RID p_env, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) = 0;
	virtual void environment_set_ssao(RID p_env, bool p_enable, float p_radius, float p_intensity, float p_radius2, float p_intensity2, float p_bias, float p_light_affect, float p_ao_channel_affect, const Color &p_color, VS::EnvironmentSSAOQuality p_quality, VS::EnvironmentSSAOBlur p_blur, float p_bilateral_sharpness) = 0;
	virtual void environment_set_tonemap(RID p_env, VS::EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_min_luminance, float p_max_luminance, float p_auto_exp_speed, float p_auto_exp_grey) = 0;
	virtual void environment_set_adjustment(RID p_env, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_ramp) = 0;
	virtual void environment_set_fog(RID p_env, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) = 0;
	virtual void environment_set_fog_depth(RID p_env, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit, float p_transmit_curve) = 0;
	virtual void environment_set_fog_height(RID p_env, bool p_enable, float p_min_height, float p_max_height, float p_height_curve) = 0;
	virtual bool is_environment(RID p_rid) = 0;
	virtual VS::EnvironmentBG environment_get_background(RID p_rid) = 0;
	virtual int environment_get_canvas_max_layer(RID p_rid) = 0;
	virtual RID light_instance_create(RID p_rid) = 0;
	virtual void light_instance_set_transform(RID p_rid, const Transform &p_arg1) = 0;
	virtual void light_instance_set_shadow_transform(RID p_rid, const CameraMatrix &p_arg1, const Transform &p_arg2, float p_arg3, float p_arg4, int p_arg5, float p_arg6) = 0;
	virtual void light_instance_mark_visible(RID p_rid) = 0;
	virtual bool is_omni_shadow_cube_supported() = 0;
	virtual RID reflection_atlas_create() = 0;
	virtual void reflection_atlas_set_size(RID p_rid, int p_arg1) = 0;
	virtual void reflection_atlas_set_subdivision(RID p_rid, int p_arg1) = 0;
	virtual RID reflection_probe_instance_create(RID p_rid) = 0;
	virtual void reflection_probe_instance_set_transform(RID p_rid, const Transform &p_arg1) = 0;
	virtual void reflection_probe_release_atlas_index(RID p_rid) = 0;
	virtual bool reflection_probe_instance_needs_redraw(RID p_rid) = 0;
	virtual bool reflection_probe_instance_has_reflection(RID p_rid) = 0;
	virtual bool reflection_probe_instance_begin_render(RID p_rid, RID p_arg1) = 0;
	virtual bool reflection_probe_instance_postprocess_step(RID p_rid) = 0;
	virtual RID gi_probe_instance_create() = 0;
	virtual void gi_probe_instance_set_light_data(RID p_rid, RID p_arg1, RID p_arg2) = 0;
	virtual void gi_probe_instance_set_transform_to_data(RID p_rid, const Transform &p_arg1) = 0;
	virtual void gi_probe_instance_set_bounds(RID p_rid, const Vector3 &p_arg1) = 0;
	virtual void render_scene(const Transform &p_arg0, const CameraMatrix &p_arg1, int p_arg2, bool p_arg3, RasterizerScene::InstanceBase **p_arg4, int p_arg5, RID *p_arg6, int p_arg7, RID *p_arg8, int p_arg9, RID p_arg10, RID p_arg11, RID p_arg12, RID p_arg13, int p_arg14) = 0;
	virtual void render_shadow(RID p_rid, RID p_arg1, int p_arg2, RasterizerScene::InstanceBase **p_arg3, int p_arg4) = 0;
	virtual void set_scene_pass(uint64_t p_arg0) = 0;
	virtual void set_debug_draw_mode(VS::ViewportDebugDraw p_arg0) = 0;
	virtual bool free(RID p_rid) = 0;

	virtual ~RasterizerScene() {}
};

class RasterizerStorage {
public:
	enum RenderTargetFlags {
		RENDER_TARGET_VFLIP,
		RENDER_TARGET_TRANSPARENT,
		RENDER_TARGET_NO_3D_EFFECTS,
		RENDER_TARGET_NO_3D,
		RENDER_TARGET_NO_SAMPLING,
		RENDER_TARGET_HDR,
		RENDER_TARGET_KEEP_3D_LINEAR,
		RENDER_TARGET_DIRECT_TO_SCREEN,
		RENDER_TARGET_USE_32_BPC_DEPTH,
		RENDER_TARGET_FLAG_MAX
	};

	enum GIProbeCompression {
		GI_PROBE_UNCOMPRESSED,
		GI_PROBE_S3TC,
		GI_PROBE_ETC2
	};

	// Interpolation state of one multimesh between physics ticks; the
	// renderer keeps one per multimesh and hands it out through
	// _multimesh_get_interpolator. The three arrays share the bulk-array
	// layout: _stride floats per instance, transform then colour then
	// custom data.
	struct MMInterpolator {
		VS::MultimeshTransformFormat _transform_format = VS::MULTIMESH_TRANSFORM_3D;
		VS::MultimeshColorFormat _color_format = VS::MULTIMESH_COLOR_NONE;
		VS::MultimeshCustomDataFormat _data_format = VS::MULTIMESH_CUSTOM_DATA_NONE;
		int _stride = 0;
		int _vf_size_xform = 0;
		int _vf_size_color = 0;
		int _vf_size_data = 0;
		int _num_instances = 0;
		int quality = 0; // 0: every float blended linearly; 1: transforms as transforms.
		bool interpolated = false;
		bool on_interpolate_list = false;
		bool on_transform_list = false;
		PoolVector<float> _data_prev;
		PoolVector<float> _data_curr;
		PoolVector<float> _data_interpolated;
	};

	// The multimeshes the frame update blends, and those written during the
	// current and the previous tick interval.
	struct InterpolationData {
		LocalVector<RID> interpolate_update_list;
		LocalVector<RID> transform_update_lists[2];
		LocalVector<RID> *current_transform_update_list = &transform_update_lists[0];
		LocalVector<RID> *previous_transform_update_list = &transform_update_lists[1];

		// Called by the renderer's storage when it frees a multimesh.
		void notify_free_multimesh(RID p_rid);
	} interpolation_data;

	static RasterizerStorage *base_singleton;

	virtual RID texture_create() = 0;
	virtual void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth_3d, Image::Format p_format, VS::TextureType p_type, uint32_t p_flags) = 0;
	virtual void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) = 0;
	virtual void texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int p_src_x, int p_src_y, int p_src_w, int p_src_h, int p_dst_x, int p_dst_y, int p_dst_mip, int p_layer) = 0;
	virtual Ref<Image> texture_get_data(RID p_texture, int p_cube_side) const = 0;
	virtual void texture_set_flags(RID p_texture, uint32_t p_flags) = 0;
	virtual uint32_t texture_get_flags(RID p_texture) const = 0;
	virtual Image::Format texture_get_format(RID p_texture) const = 0;
	virtual VS::TextureType texture_get_type(RID p_texture) const = 0;
	virtual uint32_t texture_get_texid(RID p_texture) const = 0;
	virtual uint32_t texture_get_width(RID p_texture) const = 0;
	virtual uint32_t texture_get_height(RID p_texture) const = 0;
	virtual uint32_t texture_get_depth(RID p_texture) const = 0;
	virtual void texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) = 0;
	virtual void texture_bind(RID p_texture, uint32_t p_texture_no) = 0;
	virtual void texture_set_path(RID p_texture, const String &p_path) = 0;
	virtual String texture_get_path(RID p_texture) const = 0;
	virtual void texture_set_shrink_all_x2_on_set_data(bool p_enable) = 0;
	virtual void texture_debug_usage(List<VS::TextureInfo> *r_info) = 0;
	virtual RID texture_create_radiance_cubemap(RID p_rid, int p_arg1) const = 0;
	virtual void texture_set_detect_3d_callback(RID p_texture, VS::TextureDetectCallback p_callback, void *p_userdata) = 0;
	virtual void texture_set_detect_srgb_callback(RID p_texture, VS::TextureDetectCallback p_callback, void *p_userdata) = 0;
	virtual void texture_set_detect_normal_callback(RID p_texture, VS::TextureDetectCallback p_callback, void *p_userdata) = 0;
	virtual void textures_keep_original(bool p_enable) = 0;
	virtual void texture_set_proxy(RID p_proxy, RID p_base) = 0;
	virtual Size2 texture_size_with_proxy(RID p_rid) const = 0;
	virtual void texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) = 0;
	virtual RID sky_create() = 0;
	virtual void sky_set_texture(RID p_sky, RID p_cube_map, int p_radiance_size) = 0;
	virtual RID shader_create() = 0;
	virtual void shader_set_code(RID p_shader, const String &p_code) = 0;
	virtual String shader_get_code(RID p_shader) const = 0;
	virtual void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) const = 0;
	virtual void shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) = 0;
	virtual RID shader_get_default_texture_param(RID p_shader, const StringName &p_name) const = 0;
	virtual void shader_add_custom_define(RID p_shader, const String &p_define) = 0;
	virtual void shader_get_custom_defines(RID p_shader, Vector<String> *p_defines) const = 0;
	virtual void shader_remove_custom_define(RID p_shader, const String &p_define) = 0;
	virtual void set_shader_async_hidden_forbidden(bool p_forbidden) = 0;
	virtual bool is_shader_async_hidden_forbidden() = 0;
	virtual RID material_create() = 0;
	virtual void material_set_render_priority(RID p_material, int p_priority) = 0;
	virtual void material_set_shader(RID p_shader_material, RID p_shader) = 0;
	virtual RID material_get_shader(RID p_shader_material) const = 0;
	virtual void material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) = 0;
	virtual Variant material_get_param(RID p_material, const StringName &p_param) const = 0;
	virtual Variant material_get_param_default(RID p_material, const StringName &p_param) const = 0;
	virtual void material_set_line_width(RID p_material, float p_width) = 0;
	virtual void material_set_next_pass(RID p_material, RID p_next_material) = 0;
	virtual bool material_is_animated(RID p_rid) = 0;
	virtual bool material_casts_shadows(RID p_rid) = 0;
	virtual bool material_uses_tangents(RID p_rid);
	virtual bool material_uses_ensure_correct_normals(RID p_rid);
	virtual void material_add_instance_owner(RID p_rid, RasterizerScene::InstanceBase *p_arg1) = 0;
	virtual void material_remove_instance_owner(RID p_rid, RasterizerScene::InstanceBase *p_arg1) = 0;
	virtual RID mesh_create() = 0;
	virtual void mesh_add_surface(RID p_mesh, uint32_t p_format, VS::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) = 0;
	virtual void mesh_set_blend_shape_count(RID p_mesh, int p_amount) = 0;
	virtual int mesh_get_blend_shape_count(RID p_mesh) const = 0;
	virtual void mesh_set_blend_shape_mode(RID p_mesh, VS::BlendShapeMode p_mode) = 0;
	virtual VS::BlendShapeMode mesh_get_blend_shape_mode(RID p_mesh) const = 0;
	virtual void mesh_set_blend_shape_values(RID p_rid, const PoolVector<float> &p_arg1) = 0;
	virtual PoolVector<float> mesh_get_blend_shape_values(RID p_rid) const = 0;
	virtual void mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) = 0;
	virtual void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) = 0;
	virtual RID mesh_surface_get_material(RID p_mesh, int p_surface) const = 0;
	virtual int mesh_surface_get_array_len(RID p_mesh, int p_surface) const = 0;
	virtual int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const = 0;
	virtual PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const = 0;
	virtual PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const = 0;
	virtual uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const = 0;
	virtual VS::PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const = 0;
	virtual AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const = 0;
	virtual Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const = 0;
	virtual Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const = 0;
	virtual void mesh_remove_surface(RID p_mesh, int p_index) = 0;
	virtual int mesh_get_surface_count(RID p_mesh) const = 0;
	virtual void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) = 0;
	virtual AABB mesh_get_custom_aabb(RID p_mesh) const = 0;
	virtual AABB mesh_get_aabb(RID p_rid, RID p_arg1) const = 0;
	virtual void mesh_clear(RID p_mesh) = 0;
	virtual RID multimesh_create();
	virtual void multimesh_allocate(RID p_multimesh, int p_instances, VS::MultimeshTransformFormat p_transform_format, VS::MultimeshColorFormat p_color_format, VS::MultimeshCustomDataFormat p_data_format);
	virtual int multimesh_get_instance_count(RID p_multimesh) const;
	virtual void multimesh_set_mesh(RID p_multimesh, RID p_mesh);
	virtual void multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform);
	virtual void multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform);
	virtual void multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color);
	virtual void multimesh_instance_set_custom_data(RID p_multimesh, int p_index, const Color &p_color);
	virtual RID multimesh_get_mesh(RID p_multimesh) const;
	virtual Transform multimesh_instance_get_transform(RID p_multimesh, int p_index) const;
	virtual Transform2D multimesh_instance_get_transform_2d(RID p_multimesh, int p_index) const;
	virtual Color multimesh_instance_get_color(RID p_multimesh, int p_index) const;
	virtual Color multimesh_instance_get_custom_data(RID p_multimesh, int p_index) const;
	virtual void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_array);
	virtual void multimesh_set_as_bulk_array_interpolated(RID p_multimesh, const PoolVector<float> &p_array, const PoolVector<float> &p_array_prev);
	virtual void multimesh_set_physics_interpolated(RID p_multimesh, bool p_interpolated);
	virtual void multimesh_set_physics_interpolation_quality(RID p_multimesh, int p_quality);
	virtual void multimesh_instance_reset_physics_interpolation(RID p_multimesh, int p_index);
	virtual void multimesh_set_visible_instances(RID p_multimesh, int p_visible);
	virtual int multimesh_get_visible_instances(RID p_multimesh) const;
	virtual AABB multimesh_get_aabb(RID p_multimesh) const;
	// Once per physics tick and once per frame, by the 3D scene server while
	// its physics interpolation is on.
	void update_interpolation_tick(bool p_process = true);
	void update_interpolation_frame(bool p_process = true);
	virtual RID _multimesh_create() = 0;
	virtual void _multimesh_allocate(RID p_rid, int p_arg1, VS::MultimeshTransformFormat p_arg2, VS::MultimeshColorFormat p_arg3, VS::MultimeshCustomDataFormat p_arg4) = 0;
	virtual int _multimesh_get_instance_count(RID p_rid) const = 0;
	virtual void _multimesh_set_mesh(RID p_rid, RID p_arg1) = 0;
	virtual void _multimesh_instance_set_transform(RID p_rid, int p_arg1, const Transform &p_arg2) = 0;
	virtual void _multimesh_instance_set_transform_2d(RID p_rid, int p_arg1, const Transform2D &p_arg2) = 0;
	virtual void _multimesh_instance_set_color(RID p_rid, int p_arg1, const Color &p_arg2) = 0;
	virtual void _multimesh_instance_set_custom_data(RID p_rid, int p_arg1, const Color &p_arg2) = 0;
	virtual RID _multimesh_get_mesh(RID p_rid) const = 0;
	virtual Transform _multimesh_instance_get_transform(RID p_rid, int p_arg1) const = 0;
	virtual Transform2D _multimesh_instance_get_transform_2d(RID p_rid, int p_arg1) const = 0;
	virtual Color _multimesh_instance_get_color(RID p_rid, int p_arg1) const = 0;
	virtual Color _multimesh_instance_get_custom_data(RID p_rid, int p_arg1) const = 0;
	virtual void _multimesh_set_as_bulk_array(RID p_rid, const PoolVector<float> &p_arg1) = 0;
	virtual void _multimesh_set_visible_instances(RID p_rid, int p_arg1) = 0;
	virtual int _multimesh_get_visible_instances(RID p_rid) const = 0;
	virtual AABB _multimesh_get_aabb(RID p_rid) const = 0;
	virtual MMInterpolator *_multimesh_get_interpolator(RID p_rid) const = 0;

private:
	void _multimesh_add_to_interpolation_lists(RID p_multimesh, MMInterpolator &r_mmi);

public:
	virtual RID immediate_create() = 0;
	virtual void immediate_begin(RID p_immediate, VS::PrimitiveType p_primitive, RID p_texture) = 0;
	virtual void immediate_vertex(RID p_immediate, const Vector3 &p_vertex) = 0;
	virtual void immediate_normal(RID p_immediate, const Vector3 &p_normal) = 0;
	virtual void immediate_tangent(RID p_immediate, const Plane &p_tangent) = 0;
	virtual void immediate_color(RID p_immediate, const Color &p_color) = 0;
	virtual void immediate_uv(RID p_immediate, const Vector2 &tex_uv) = 0;
	virtual void immediate_uv2(RID p_immediate, const Vector2 &tex_uv) = 0;
	virtual void immediate_end(RID p_immediate) = 0;
	virtual void immediate_clear(RID p_immediate) = 0;
	virtual void immediate_set_material(RID p_immediate, RID p_material) = 0;
	virtual RID immediate_get_material(RID p_immediate) const = 0;
	virtual AABB immediate_get_aabb(RID p_rid) const = 0;
	virtual RID skeleton_create() = 0;
	virtual void skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) = 0;
	virtual int skeleton_get_bone_count(RID p_skeleton) const = 0;
	virtual void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) = 0;
	virtual Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) const = 0;
	virtual void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) = 0;
	virtual Transform2D skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const = 0;
	virtual void skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_base_transform) = 0;
	virtual uint32_t skeleton_get_revision(RID p_rid) const = 0;
	virtual RID light_create(VS::LightType p_arg0) = 0;
	virtual void light_set_color(RID p_light, const Color &p_color) = 0;
	virtual void light_set_param(RID p_light, VS::LightParam p_param, float p_value) = 0;
	virtual void light_set_shadow(RID p_light, bool p_enabled) = 0;
	virtual void light_set_shadow_color(RID p_light, const Color &p_color) = 0;
	virtual void light_set_projector(RID p_light, RID p_texture) = 0;
	virtual void light_set_negative(RID p_light, bool p_enable) = 0;
	virtual void light_set_cull_mask(RID p_light, uint32_t p_mask) = 0;
	virtual void light_set_reverse_cull_face_mode(RID p_light, bool p_enabled) = 0;
	virtual void light_set_use_gi(RID p_light, bool p_enabled) = 0;
	virtual void light_set_bake_mode(RID p_light, VS::LightBakeMode p_bake_mode) = 0;
	virtual void light_omni_set_shadow_mode(RID p_light, VS::LightOmniShadowMode p_mode) = 0;
	virtual void light_omni_set_shadow_detail(RID p_light, VS::LightOmniShadowDetail p_detail) = 0;
	virtual void light_directional_set_shadow_mode(RID p_light, VS::LightDirectionalShadowMode p_mode) = 0;
	virtual void light_directional_set_blend_splits(RID p_light, bool p_enable) = 0;
	virtual bool light_directional_get_blend_splits(RID p_rid) const = 0;
	virtual void light_directional_set_shadow_depth_range_mode(RID p_light, VS::LightDirectionalShadowDepthRangeMode p_range_mode) = 0;
	virtual VS::LightDirectionalShadowDepthRangeMode light_directional_get_shadow_depth_range_mode(RID p_rid) const = 0;
	virtual VS::LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_rid) = 0;
	virtual VS::LightOmniShadowMode light_omni_get_shadow_mode(RID p_rid) = 0;
	virtual bool light_has_shadow(RID p_rid) const = 0;
	virtual VS::LightType light_get_type(RID p_rid) const = 0;
	virtual AABB light_get_aabb(RID p_rid) const = 0;
	virtual float light_get_param(RID p_rid, VS::LightParam p_arg1) = 0;
	virtual Color light_get_color(RID p_rid) = 0;
	virtual bool light_get_use_gi(RID p_rid) = 0;
	virtual VS::LightBakeMode light_get_bake_mode(RID p_rid) = 0;
	virtual uint64_t light_get_version(RID p_rid) const = 0;
	virtual RID reflection_probe_create() = 0;
	virtual void reflection_probe_set_update_mode(RID p_probe, VS::ReflectionProbeUpdateMode p_mode) = 0;
	virtual void reflection_probe_set_resolution(RID p_probe, int p_resolution) = 0;
	virtual void reflection_probe_set_intensity(RID p_probe, float p_intensity) = 0;
	virtual void reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color) = 0;
	virtual void reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) = 0;
	virtual void reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contrib) = 0;
	virtual void reflection_probe_set_max_distance(RID p_probe, float p_distance) = 0;
	virtual void reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) = 0;
	virtual void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) = 0;
	virtual void reflection_probe_set_as_interior(RID p_probe, bool p_enable) = 0;
	virtual void reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) = 0;
	virtual void reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) = 0;
	virtual void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_layers) = 0;
	virtual AABB reflection_probe_get_aabb(RID p_rid) const = 0;
	virtual VS::ReflectionProbeUpdateMode reflection_probe_get_update_mode(RID p_rid) const = 0;
	virtual uint32_t reflection_probe_get_cull_mask(RID p_rid) const = 0;
	virtual Vector3 reflection_probe_get_extents(RID p_rid) const = 0;
	virtual Vector3 reflection_probe_get_origin_offset(RID p_rid) const = 0;
	virtual float reflection_probe_get_origin_max_distance(RID p_rid) const = 0;
	virtual bool reflection_probe_renders_shadows(RID p_rid) const = 0;
	virtual void instance_add_skeleton(RID p_rid, RasterizerScene::InstanceBase *p_arg1) = 0;
	virtual void instance_remove_skeleton(RID p_rid, RasterizerScene::InstanceBase *p_arg1) = 0;
	virtual void instance_add_dependency(RID p_rid, RasterizerScene::InstanceBase *p_arg1) = 0;
	virtual void instance_remove_dependency(RID p_rid, RasterizerScene::InstanceBase *p_arg1) = 0;
	virtual RID gi_probe_create() = 0;
	virtual void gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) = 0;
	virtual AABB gi_probe_get_bounds(RID p_probe) const = 0;
	virtual void gi_probe_set_cell_size(RID p_probe, float p_range) = 0;
	virtual float gi_probe_get_cell_size(RID p_probe) const = 0;
	virtual void gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_xform) = 0;
	virtual Transform gi_probe_get_to_cell_xform(RID p_probe) const = 0;
	virtual void gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) = 0;
	virtual PoolVector<int> gi_probe_get_dynamic_data(RID p_probe) const = 0;
	virtual void gi_probe_set_dynamic_range(RID p_probe, int p_range) = 0;
	virtual int gi_probe_get_dynamic_range(RID p_probe) const = 0;
	virtual void gi_probe_set_energy(RID p_probe, float p_energy) = 0;
	virtual float gi_probe_get_energy(RID p_probe) const = 0;
	virtual void gi_probe_set_bias(RID p_probe, float p_bias) = 0;
	virtual float gi_probe_get_bias(RID p_probe) const = 0;
	virtual void gi_probe_set_normal_bias(RID p_probe, float p_bias) = 0;
	virtual float gi_probe_get_normal_bias(RID p_probe) const = 0;
	virtual void gi_probe_set_propagation(RID p_probe, float p_range) = 0;
	virtual float gi_probe_get_propagation(RID p_probe) const = 0;
	virtual void gi_probe_set_interior(RID p_probe, bool p_enable) = 0;
	virtual bool gi_probe_is_interior(RID p_probe) const = 0;
	virtual void gi_probe_set_compress(RID p_probe, bool p_enable) = 0;
	virtual bool gi_probe_is_compressed(RID p_probe) const = 0;
	virtual uint32_t gi_probe_get_version(RID p_rid) = 0;
	virtual RID gi_probe_dynamic_data_create(int p_arg0, int p_arg1, int p_arg2, GIProbeCompression p_arg3) = 0;
	virtual void gi_probe_dynamic_data_update(RID p_rid, int p_arg1, int p_arg2, int p_arg3, const void *p_arg4) = 0;
	virtual RID lightmap_capture_create() = 0;
	virtual void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) = 0;
	virtual AABB lightmap_capture_get_bounds(RID p_capture) const = 0;
	virtual void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) = 0;
	virtual PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const = 0;
	virtual void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_xform) = 0;
	virtual Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const = 0;
	virtual void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdiv) = 0;
	virtual int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const = 0;
	virtual void lightmap_capture_set_energy(RID p_capture, float p_energy) = 0;
	virtual float lightmap_capture_get_energy(RID p_capture) const = 0;
	virtual void lightmap_capture_set_interior(RID p_capture, bool p_interior) = 0;
	virtual bool lightmap_capture_is_interior(RID p_capture) const = 0;
	virtual const PoolVector<uint8_t> *lightmap_capture_get_octree_ptr(RID p_rid) const = 0;
	virtual RID particles_create() = 0;
	virtual void particles_set_emitting(RID p_particles, bool p_emitting) = 0;
	virtual bool particles_get_emitting(RID p_particles) = 0;
	virtual void particles_set_amount(RID p_particles, int p_amount) = 0;
	virtual void particles_set_lifetime(RID p_particles, float p_lifetime) = 0;
	virtual void particles_set_one_shot(RID p_particles, bool p_one_shot) = 0;
	virtual void particles_set_pre_process_time(RID p_particles, float p_time) = 0;
	virtual void particles_set_explosiveness_ratio(RID p_particles, float p_ratio) = 0;
	virtual void particles_set_randomness_ratio(RID p_particles, float p_ratio) = 0;
	virtual void particles_set_custom_aabb(RID p_particles, const AABB &p_aabb) = 0;
	virtual void particles_set_speed_scale(RID p_particles, float p_scale) = 0;
	virtual void particles_set_use_local_coordinates(RID p_particles, bool p_enable) = 0;
	virtual void particles_set_process_material(RID p_particles, RID p_material) = 0;
	virtual void particles_set_fixed_fps(RID p_particles, int p_fps) = 0;
	virtual void particles_set_fractional_delta(RID p_particles, bool p_enable) = 0;
	virtual void particles_restart(RID p_particles) = 0;
	virtual bool particles_is_inactive(RID p_particles) = 0;
	virtual void particles_set_draw_order(RID p_particles, VS::ParticlesDrawOrder p_order) = 0;
	virtual void particles_set_draw_passes(RID p_particles, int p_count) = 0;
	virtual void particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) = 0;
	virtual void particles_request_process(RID p_particles) = 0;
	virtual AABB particles_get_current_aabb(RID p_particles) = 0;
	virtual AABB particles_get_aabb(RID p_rid) const = 0;
	virtual void particles_set_emission_transform(RID p_particles, const Transform &p_transform) = 0;
	virtual int particles_get_draw_passes(RID p_rid) const = 0;
	virtual RID particles_get_draw_pass_mesh(RID p_rid, int p_arg1) const = 0;
	virtual RID render_target_create() = 0;
	virtual void render_target_set_position(RID p_rid, int p_arg1, int p_arg2) = 0;
	virtual void render_target_set_size(RID p_rid, int p_arg1, int p_arg2) = 0;
	virtual RID render_target_get_texture(RID p_rid) const = 0;
	virtual uint32_t render_target_get_depth_texture_id(RID p_rid) const = 0;
	virtual void render_target_set_external_texture(RID p_rid, uint32_t p_arg1, uint32_t p_arg2) = 0;
	virtual void render_target_set_flag(RID p_rid, RenderTargetFlags p_arg1, bool p_arg2) = 0;
	virtual bool render_target_was_used(RID p_rid) = 0;
	virtual void render_target_clear_used(RID p_rid) = 0;
	virtual void render_target_set_msaa(RID p_rid, VS::ViewportMSAA p_arg1) = 0;
	virtual void render_target_set_use_fxaa(RID p_rid, bool p_arg1) = 0;
	virtual void render_target_set_use_debanding(RID p_rid, bool p_arg1) = 0;
	virtual void render_target_set_sharpen_intensity(RID p_rid, float p_arg1) = 0;
	virtual RID canvas_light_shadow_buffer_create(int p_arg0) = 0;
	virtual RID canvas_light_occluder_create() = 0;
	virtual void canvas_light_occluder_set_polylines(RID p_rid, const PoolVector<Vector2> &p_arg1) = 0;
	virtual VS::InstanceType get_base_type(RID p_rid) const = 0;
	virtual bool free(RID p_rid) = 0;
	virtual bool has_os_feature(const String &p_arg0) const = 0;
	virtual void update_dirty_resources() = 0;
	virtual void set_debug_generate_wireframes(bool p_arg0) = 0;
	virtual void render_info_begin_capture() = 0;
	virtual void render_info_end_capture() = 0;
	virtual int get_captured_render_info(VS::RenderInfo p_arg0) = 0;
	virtual uint64_t get_render_info(VS::RenderInfo p_arg0) = 0;
	virtual String get_video_adapter_name() const = 0;
	virtual String get_video_adapter_vendor() const = 0;

	RasterizerStorage();
	virtual ~RasterizerStorage() {}
};

class RasterizerCanvas {
public:
	enum CanvasRectFlags {
		RECT_FLAG_REGION = 1,
		RECT_FLAG_TILE = 2,
		RECT_FLAG_FLIP_H = 4,
		RECT_FLAG_FLIP_V = 8,
		RECT_FLAG_TRANSPOSE = 16,
		RECT_FLAG_CLIP_UV = 32
	};

	struct Light : public RID_Data {
		bool enabled = true;
		Color color = Color(1, 1, 1, 1);
		Transform2D xform;
		float height = 0;
		float energy = 1;
		float scale = 1;
		int min_z = -1024;
		int max_z = 1024;
		int min_layer = 0;
		int max_layer = 0;
		int item_cull_mask = 1;
		int item_shadow_cull_mask = 1;
		VS::CanvasLightMode mode = VS::CANVAS_LIGHT_MODE_ADD;
		RID texture;
		Vector2 texture_offset;
		RID canvas;
		RID shadow_buffer;
		int shadow_buffer_size = 2048;
		float shadow_gradient_length = 0;
		VS::CanvasLightShadowFilter shadow_filter = VS::CANVAS_LIGHT_FILTER_NONE;
		Color shadow_color = Color(0, 0, 0, 0);
		float shadow_smoothing = 0;

		void *cached_texture = nullptr;
		Rect2 light_rect;
		Transform2D final_transform;
		float shadow_radius = 0;
		CameraMatrix shadow_matrix;
		Transform2D shader_transform;
		Vector2 shader_position;
		Light *next_shadowed = nullptr;
		Light *next_in_viewport = nullptr;
		Light *next_in_layer = nullptr;
		Light *next_masking = nullptr;
		RID light_internal;
	};

	struct LightOccluderInstance : public RID_Data {
		bool enabled = true;
		RID canvas;
		RID polygon;
		RID storage_occluder;
		Rect2 polygon_bounds;
		Transform2D xform;
		Transform2D final_transform;
		int light_mask = 1;
		VS::CanvasOccluderPolygonCullMode polygon_cull_mode = VS::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;
		LightOccluderInstance *next_occluder = nullptr;
	};

	struct Item : public RID_Data {
		struct Command {
			enum Type {
				TYPE_LINE,
				TYPE_POLYLINE,
				TYPE_RECT,
				TYPE_NINEPATCH,
				TYPE_PRIMITIVE,
				TYPE_POLYGON,
				TYPE_MESH,
				TYPE_MULTIMESH,
				TYPE_PARTICLES,
				TYPE_CIRCLE,
				TYPE_TRANSFORM,
				TYPE_CLIP_IGNORE,
			};
			int type;
			explicit Command(Type p_type)
			    : type(p_type) {}
			virtual ~Command() {}
		};

		struct CommandLine : public Command {
			Point2 from, to;
			Color color;
			float width = 1;
			bool antialiased = false;
			CommandLine()
			    : Command(TYPE_LINE) {}
		};

		struct CommandPolyLine : public Command {
			bool antialiased = false;
			bool multiline = false;
			Vector<Point2> triangles;
			Vector<Color> triangle_colors;
			Vector<Point2> lines;
			Vector<Color> line_colors;
			CommandPolyLine()
			    : Command(TYPE_POLYLINE) {}
		};

		struct CommandRect : public Command {
			Rect2 rect;
			RID texture;
			RID normal_map;
			Color modulate;
			Rect2 source;
			uint8_t flags = 0;
			CommandRect()
			    : Command(TYPE_RECT) {}
		};

		struct CommandNinePatch : public Command {
			Rect2 rect;
			Rect2 source;
			RID texture;
			RID normal_map;
			float margin[4] = { 0, 0, 0, 0 };
			bool draw_center = true;
			Color color;
			VS::NinePatchAxisMode axis_x = VS::NINE_PATCH_STRETCH;
			VS::NinePatchAxisMode axis_y = VS::NINE_PATCH_STRETCH;
			CommandNinePatch()
			    : Command(TYPE_NINEPATCH) {}
		};

		struct CommandPrimitive : public Command {
			Vector<Point2> points;
			Vector<Point2> uvs;
			Vector<Color> colors;
			RID texture;
			RID normal_map;
			float width = 1;
			CommandPrimitive()
			    : Command(TYPE_PRIMITIVE) {}
		};

		struct CommandPolygon : public Command {
			Vector<int> indices;
			Vector<Point2> points;
			Vector<Point2> uvs;
			Vector<Color> colors;
			Vector<int> bones;
			Vector<float> weights;
			RID texture;
			RID normal_map;
			int count = 0;
			bool antialiased = false;
			bool antialiasing_use_indices = false;
			CommandPolygon()
			    : Command(TYPE_POLYGON) {}
		};

		struct CommandMesh : public Command {
			RID mesh;
			RID texture;
			RID normal_map;
			Transform2D transform;
			Color modulate;
			CommandMesh()
			    : Command(TYPE_MESH) {}
		};

		struct CommandMultiMesh : public Command {
			RID multimesh;
			RID texture;
			RID normal_map;
			CommandMultiMesh()
			    : Command(TYPE_MULTIMESH) {}
		};

		struct CommandParticles : public Command {
			RID particles;
			RID texture;
			RID normal_map;
			CommandParticles()
			    : Command(TYPE_PARTICLES) {}
		};

		struct CommandCircle : public Command {
			Point2 pos;
			float radius = 0;
			Color color;
			CommandCircle()
			    : Command(TYPE_CIRCLE) {}
		};

		struct CommandTransform : public Command {
			Transform2D xform;
			CommandTransform()
			    : Command(TYPE_TRANSFORM) {}
		};

		struct CommandClipIgnore : public Command {
			bool ignore = false;
			CommandClipIgnore()
			    : Command(TYPE_CLIP_IGNORE) {}
		};

		struct CopyBackBuffer {
			Rect2 rect;
			Rect2 screen_rect;
			bool full = false;
		};

		Transform2D xform;
		bool clip : 1;
		bool visible : 1;
		bool draw_behind_parent : 1;
		bool update_when_visible : 1;
		bool distance_field : 1;
		bool light_masked : 1;
		bool custom_rect : 1;
		mutable bool rect_dirty : 1;

		Vector<Command *> commands;
		mutable Rect2 rect;
		RID material;
		RID skeleton;
		int light_mask = 1;
		mutable uint32_t skeleton_revision = 0;

		Item *next = nullptr;
		CopyBackBuffer *copy_back_buffer = nullptr;
		Color final_modulate = Color(1, 1, 1, 1);
		Transform2D final_transform;
		Rect2 final_clip_rect;
		Item *final_clip_owner = nullptr;
		Item *material_owner = nullptr;
		Rect2 global_rect_cache;

		// The local bounds of the commands, recomputed only when marked
		// dirty, when the item wants updating whenever visible, or when the
		// attached skeleton changed.
		const Rect2 &get_rect() const;

		// Deletes the commands and the back-buffer request.
		void clear_commands();

		Item()
		    : clip(false), visible(true), draw_behind_parent(false), update_when_visible(false), distance_field(false), light_masked(false), custom_rect(false), rect_dirty(true) {}
		virtual ~Item();
	};

	virtual RID light_internal_create() = 0;
	virtual void light_internal_update(RID p_light_internal, Light *p_light) = 0;
	virtual void light_internal_free(RID p_light_internal) = 0;

	virtual void canvas_begin() = 0;
	virtual void canvas_end() = 0;

	virtual void canvas_render_items_begin(const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) = 0;
	virtual void canvas_render_items_end() = 0;
	virtual void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) = 0;
	virtual void canvas_debug_viewport_shadows(Light *p_lights_with_shadow) = 0;

	virtual void canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) = 0;

	virtual void reset_canvas() = 0;

	virtual void draw_window_margins(int *p_margins, RID *p_margin_textures) = 0;

	virtual ~RasterizerCanvas() {}
};

class Rasterizer {
protected:
	static Rasterizer *(*_create_func)();

public:
	static Rasterizer *create();
	static void set_create_func(Rasterizer *(*p_func)());

	virtual RasterizerStorage *get_storage() = 0;
	virtual RasterizerCanvas *get_canvas() = 0;
	virtual RasterizerScene *get_scene() = 0;
	virtual void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter) = 0;
	virtual void set_shader_time_scale(float p_scale) = 0;
	virtual void initialize() = 0;
	virtual void begin_frame(double p_frame_step) = 0;
	virtual void set_current_render_target(RID p_render_target) = 0;
	virtual void restore_render_target(bool p_arg0) = 0;
	virtual void clear_render_target(const Color &p_color) = 0;
	virtual void blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rectangle, int p_screen_index) = 0;
	virtual void output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rectangle, float p_arg2, float p_arg3, const Vector2 &p_arg4, float p_arg5) = 0;
	virtual void end_frame(bool p_swap_buffers) = 0;
	virtual void finalize() = 0;
	virtual bool is_low_end() const = 0;

	virtual ~Rasterizer() {}
};

#endif // RASTERIZER_H
