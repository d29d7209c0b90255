#ifndef RECORDING_RASTERIZER_H
#define RECORDING_RASTERIZER_H

// A test double of the renderer behind the raster server: its four parts
// mint RIDs, record every call with its arguments in one shared log (so the
// order across storage, canvas renderer and root is visible) and answer the
// queries the canvas and viewport servers make from values a test sets.
// Used by the tests, the fuzz targets and the benchmarks; never part of
// the engine.

#include "core/rid.h"
#include "servers/visual/rasterizer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace raster_log {

inline std::string _arg(const RID &p_rid) {
	return p_rid.is_valid() ? "#" + std::to_string(p_rid.get_id()) : "null";
}
inline std::string _arg(bool p_value) {
	return p_value ? "true" : "false";
}
inline std::string _num(double p_value) {
	char buf[64];
	snprintf(buf, sizeof(buf), "%g", p_value);
	return buf;
}
inline std::string _arg(const Vector2 &p_v) {
	return "(" + _num(p_v.x) + ", " + _num(p_v.y) + ")";
}
inline std::string _arg(const Color &p_c) {
	return "(" + _num(p_c.r) + ", " + _num(p_c.g) + ", " + _num(p_c.b) + ", " + _num(p_c.a) + ")";
}
inline std::string _arg(const Rect2 &p_r) {
	return "[" + _arg(p_r.position) + ", " + _arg(p_r.size) + "]";
}
inline std::string _arg(const Transform2D &p_t) {
	return "[" + _arg(p_t.elements[0]) + ", " + _arg(p_t.elements[1]) + ", " + _arg(p_t.elements[2]) + "]";
}
inline std::string _arg(const String &p_s) {
	return p_s.utf8().get_data();
}
template <class T>
inline std::string _arg(const T &p_value) {
	if constexpr (std::is_enum<T>::value) {
		return std::to_string((long long)p_value);
	} else if constexpr (std::is_integral<T>::value) {
		return std::to_string(p_value);
	} else if constexpr (std::is_floating_point<T>::value) {
		return _num(p_value);
	} else {
		return "?";
	}
}

} // namespace raster_log

// What every part writes into and what a test reads and sets.
struct RasterLog {
	struct Call {
		std::string name;
		std::vector<std::string> args;
		std::string text() const {
			std::string s = name + "(";
			for (size_t i = 0; i < args.size(); i++) {
				s += (i ? ", " : "") + args[i];
			}
			return s + ")";
		}
	};
	// One canvas_render_items call: the z and the bucket's items in order.
	struct Batch {
		int z = 0;
		std::vector<RasterizerCanvas::Item *> items;
		RasterizerCanvas::Light *lights = nullptr;
		Transform2D transform;
	};
	struct ShadowUpdate {
		RID buffer;
		float near = 0;
		float far = 0;
		int mask = 0;
		std::vector<RasterizerCanvas::LightOccluderInstance *> occluders;
	};

	struct Record : public RID_Data {};
	RID_Owner<Record> owner;
	std::vector<Record *> records;

	std::vector<Call> calls;
	std::vector<Batch> batches;
	std::vector<ShadowUpdate> shadow_updates;
	std::vector<RasterizerCanvas::Light *> light_updates;
	int margins[4] = { 0, 0, 0, 0 };
	RID margin_images[4];

	// Answers.
	bool low_end = false;
	bool target_used = false;
	std::map<RID, Size2> texture_sizes;
	std::map<RID, int> bone_counts;
	std::map<RID, uint32_t> skeleton_revisions;
	std::map<RID, AABB> aabbs;
	int captured_info[16] = {};
	// One interpolation record per multimesh, as a renderer keeps it in its
	// multimesh record, and the last bulk array each multimesh received.
	std::map<RID, RasterizerStorage::MMInterpolator> interpolators;
	std::map<RID, PoolVector<float>> bulk_arrays;
	int skeleton_revision_queries = 0;

	RID mint() {
		Record *r = memnew(Record);
		records.push_back(r);
		return owner.make_rid(r);
	}
	bool release(RID p_rid) {
		if (!owner.owns(p_rid)) {
			return false;
		}
		owner.free(p_rid);
		return true;
	}
	void rec(const char *p_name, std::vector<std::string> p_args) {
		calls.push_back({ p_name, std::move(p_args) });
	}
	// The log as text, one call a line, keeping only the names given (all
	// when none are).
	std::vector<std::string> texts(const std::vector<std::string> &p_only = {}) const {
		std::vector<std::string> out;
		for (const Call &c : calls) {
			if (p_only.empty() || std::find(p_only.begin(), p_only.end(), c.name) != p_only.end()) {
				out.push_back(c.text());
			}
		}
		return out;
	}
	int count(const std::string &p_name) const {
		int n = 0;
		for (const Call &c : calls) {
			n += c.name == p_name;
		}
		return n;
	}
	void clear() {
		calls.clear();
		batches.clear();
		shadow_updates.clear();
		light_updates.clear();
	}
	~RasterLog() {
		for (Record *r : records) {
			memdelete(r);
		}
	}
};

#define RASTER_REC_BASE                                                    \
	RasterLog *log;                                                        \
	void _rec(const char *p_name, std::vector<std::string> p_args) const { \
		log->rec(p_name, std::move(p_args));                               \
	}                                                                      \
	RID _mint() const {                                                    \
		return log->mint();                                                \
	}

using raster_log::_arg;

class RecordingRasterizerScene : public RasterizerScene {
public:
	RASTER_REC_BASE
	explicit RecordingRasterizerScene(RasterLog *p_log)
	    : log(p_log) {}

	RID shadow_atlas_create() override {
		_rec("shadow_atlas_create", {});
		return _mint();
	}
	bool free(RID p_rid) override {
		_rec("scene_render.free", { _arg(p_rid) });
		return log->release(p_rid);
	}

	void shadow_atlas_set_size(RID p_rid, int p_arg1) override { _rec("shadow_atlas_set_size", { _arg(p_rid), _arg(p_arg1) }); }
	void shadow_atlas_set_quadrant_subdivision(RID p_rid, int p_arg1, int p_arg2) override { _rec("shadow_atlas_set_quadrant_subdivision", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2) }); }
	bool shadow_atlas_update_light(RID p_rid, RID p_arg1, float p_arg2, uint64_t p_arg3) override {
		_rec("shadow_atlas_update_light", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2), _arg(p_arg3) });
		return bool();
	}
	int get_directional_light_shadow_size(RID p_rid) override {
		_rec("get_directional_light_shadow_size", { _arg(p_rid) });
		return int();
	}
	void set_directional_shadow_count(int p_arg0) override { _rec("set_directional_shadow_count", { _arg(p_arg0) }); }
	RID environment_create() override {
		_rec("environment_create", {});
		return _mint();
	}
	void environment_set_background(RID p_env, VS::EnvironmentBG p_bg) override { _rec("environment_set_background", { _arg(p_env), _arg(p_bg) }); }
	void environment_set_sky(RID p_env, RID p_sky) override { _rec("environment_set_sky", { _arg(p_env), _arg(p_sky) }); }
	void environment_set_sky_custom_fov(RID p_env, float p_scale) override { _rec("environment_set_sky_custom_fov", { _arg(p_env), _arg(p_scale) }); }
	void environment_set_sky_orientation(RID p_env, const Basis &p_orientation) override { _rec("environment_set_sky_orientation", { _arg(p_env), _arg(p_orientation) }); }
	void environment_set_bg_color(RID p_env, const Color &p_color) override { _rec("environment_set_bg_color", { _arg(p_env), _arg(p_color) }); }
	void environment_set_bg_energy(RID p_env, float p_energy) override { _rec("environment_set_bg_energy", { _arg(p_env), _arg(p_energy) }); }
	void environment_set_canvas_max_layer(RID p_env, int p_max_layer) override { _rec("environment_set_canvas_max_layer", { _arg(p_env), _arg(p_max_layer) }); }
	void environment_set_ambient_light(RID p_env, const Color &p_color, float p_energy, float p_sky_contribution) override { _rec("environment_set_ambient_light", { _arg(p_env), _arg(p_color), _arg(p_energy), _arg(p_sky_contribution) }); }
	void environment_set_camera_feed_id(RID p_env, int p_camera_feed_id) override { _rec("environment_set_camera_feed_id", { _arg(p_env), _arg(p_camera_feed_id) }); }
	void environment_set_dof_blur_near(RID p_env, bool p_enable, float p_distance, float p_transition, float p_far_amount, VS::EnvironmentDOFBlurQuality p_quality) override { _rec("environment_set_dof_blur_near", { _arg(p_env), _arg(p_enable), _arg(p_distance), _arg(p_transition), _arg(p_far_amount), _arg(p_quality) }); }
	void environment_set_dof_blur_far(RID p_env, bool p_enable, float p_distance, float p_transition, float p_far_amount, VS::EnvironmentDOFBlurQuality p_quality) override { _rec("environment_set_dof_blur_far", { _arg(p_env), _arg(p_enable), _arg(p_distance), _arg(p_transition), _arg(p_far_amount), _arg(p_quality) }); }
	void environment_set_glow(RID p_env, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, VS::EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale, bool p_high_quality) override { _rec("environment_set_glow", { _arg(p_env), _arg(p_enable), _arg(p_level_flags), _arg(p_intensity), _arg(p_strength), _arg(p_bloom_threshold), _arg(p_blend_mode), _arg(p_hdr_bleed_threshold), _arg(p_hdr_bleed_scale), _arg(p_hdr_luminance_cap), _arg(p_bicubic_upscale), _arg(p_high_quality) }); }
	void environment_set_fog(RID p_rid, bool p_arg1, float p_arg2, float p_arg3, RID p_arg4) override { _rec("environment_set_fog", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2), _arg(p_arg3), _arg(p_arg4) }); }
	void environment_set_ssr(RID p_env, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) override { _rec("environment_set_ssr", { _arg(p_env), _arg(p_enable), _arg(p_max_steps), _arg(p_fade_in), _arg(p_fade_out), _arg(p_depth_tolerance), _arg(p_roughness) }); }
	void environment_set_ssao(RID p_env, bool p_enable, float p_radius, float p_intensity, float p_radius2, float p_intensity2, float p_bias, float p_light_affect, float p_ao_channel_affect, const Color &p_color, VS::EnvironmentSSAOQuality p_quality, VS::EnvironmentSSAOBlur p_blur, float p_bilateral_sharpness) override { _rec("environment_set_ssao", { _arg(p_env), _arg(p_enable), _arg(p_radius), _arg(p_intensity), _arg(p_radius2), _arg(p_intensity2), _arg(p_bias), _arg(p_light_affect), _arg(p_ao_channel_affect), _arg(p_color), _arg(p_quality), _arg(p_blur), _arg(p_bilateral_sharpness) }); }
	void environment_set_tonemap(RID p_env, VS::EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_min_luminance, float p_max_luminance, float p_auto_exp_speed, float p_auto_exp_grey) override { _rec("environment_set_tonemap", { _arg(p_env), _arg(p_tone_mapper), _arg(p_exposure), _arg(p_white), _arg(p_auto_exposure), _arg(p_min_luminance), _arg(p_max_luminance), _arg(p_auto_exp_speed), _arg(p_auto_exp_grey) }); }
	void environment_set_adjustment(RID p_env, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_ramp) override { _rec("environment_set_adjustment", { _arg(p_env), _arg(p_enable), _arg(p_brightness), _arg(p_contrast), _arg(p_saturation), _arg(p_ramp) }); }
	void environment_set_fog(RID p_env, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) override { _rec("environment_set_fog", { _arg(p_env), _arg(p_enable), _arg(p_color), _arg(p_sun_color), _arg(p_sun_amount) }); }
	void environment_set_fog_depth(RID p_env, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit, float p_transmit_curve) override { _rec("environment_set_fog_depth", { _arg(p_env), _arg(p_enable), _arg(p_depth_begin), _arg(p_depth_end), _arg(p_depth_curve), _arg(p_transmit), _arg(p_transmit_curve) }); }
	void environment_set_fog_height(RID p_env, bool p_enable, float p_min_height, float p_max_height, float p_height_curve) override { _rec("environment_set_fog_height", { _arg(p_env), _arg(p_enable), _arg(p_min_height), _arg(p_max_height), _arg(p_height_curve) }); }
	bool is_environment(RID p_rid) override {
		_rec("is_environment", { _arg(p_rid) });
		return bool();
	}
	VS::EnvironmentBG environment_get_background(RID p_rid) override {
		_rec("environment_get_background", { _arg(p_rid) });
		return VS::EnvironmentBG();
	}
	int environment_get_canvas_max_layer(RID p_rid) override {
		_rec("environment_get_canvas_max_layer", { _arg(p_rid) });
		return int();
	}
	RID light_instance_create(RID p_rid) override {
		_rec("light_instance_create", { _arg(p_rid) });
		return _mint();
	}
	void light_instance_set_transform(RID p_rid, const Transform &p_arg1) override { _rec("light_instance_set_transform", { _arg(p_rid), _arg(p_arg1) }); }
	void light_instance_set_shadow_transform(RID p_rid, const CameraMatrix &p_arg1, const Transform &p_arg2, float p_arg3, float p_arg4, int p_arg5, float p_arg6) override { _rec("light_instance_set_shadow_transform", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2), _arg(p_arg3), _arg(p_arg4), _arg(p_arg5), _arg(p_arg6) }); }
	void light_instance_mark_visible(RID p_rid) override { _rec("light_instance_mark_visible", { _arg(p_rid) }); }
	bool is_omni_shadow_cube_supported() override {
		_rec("is_omni_shadow_cube_supported", {});
		return bool();
	}
	RID reflection_atlas_create() override {
		_rec("reflection_atlas_create", {});
		return _mint();
	}
	void reflection_atlas_set_size(RID p_rid, int p_arg1) override { _rec("reflection_atlas_set_size", { _arg(p_rid), _arg(p_arg1) }); }
	void reflection_atlas_set_subdivision(RID p_rid, int p_arg1) override { _rec("reflection_atlas_set_subdivision", { _arg(p_rid), _arg(p_arg1) }); }
	RID reflection_probe_instance_create(RID p_rid) override {
		_rec("reflection_probe_instance_create", { _arg(p_rid) });
		return _mint();
	}
	void reflection_probe_instance_set_transform(RID p_rid, const Transform &p_arg1) override { _rec("reflection_probe_instance_set_transform", { _arg(p_rid), _arg(p_arg1) }); }
	void reflection_probe_release_atlas_index(RID p_rid) override { _rec("reflection_probe_release_atlas_index", { _arg(p_rid) }); }
	bool reflection_probe_instance_needs_redraw(RID p_rid) override {
		_rec("reflection_probe_instance_needs_redraw", { _arg(p_rid) });
		return bool();
	}
	bool reflection_probe_instance_has_reflection(RID p_rid) override {
		_rec("reflection_probe_instance_has_reflection", { _arg(p_rid) });
		return bool();
	}
	bool reflection_probe_instance_begin_render(RID p_rid, RID p_arg1) override {
		_rec("reflection_probe_instance_begin_render", { _arg(p_rid), _arg(p_arg1) });
		return bool();
	}
	bool reflection_probe_instance_postprocess_step(RID p_rid) override {
		_rec("reflection_probe_instance_postprocess_step", { _arg(p_rid) });
		return bool();
	}
	RID gi_probe_instance_create() override {
		_rec("gi_probe_instance_create", {});
		return _mint();
	}
	void gi_probe_instance_set_light_data(RID p_rid, RID p_arg1, RID p_arg2) override { _rec("gi_probe_instance_set_light_data", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2) }); }
	void gi_probe_instance_set_transform_to_data(RID p_rid, const Transform &p_arg1) override { _rec("gi_probe_instance_set_transform_to_data", { _arg(p_rid), _arg(p_arg1) }); }
	void gi_probe_instance_set_bounds(RID p_rid, const Vector3 &p_arg1) override { _rec("gi_probe_instance_set_bounds", { _arg(p_rid), _arg(p_arg1) }); }
	void render_scene(const Transform &p_arg0, const CameraMatrix &p_arg1, int p_arg2, bool p_arg3, RasterizerScene::InstanceBase **p_arg4, int p_arg5, RID *p_arg6, int p_arg7, RID *p_arg8, int p_arg9, RID p_arg10, RID p_arg11, RID p_arg12, RID p_arg13, int p_arg14) override { _rec("render_scene", { _arg(p_arg0), _arg(p_arg1), _arg(p_arg2), _arg(p_arg3), _arg(p_arg4), _arg(p_arg5), _arg(p_arg6), _arg(p_arg7), _arg(p_arg8), _arg(p_arg9), _arg(p_arg10), _arg(p_arg11), _arg(p_arg12), _arg(p_arg13), _arg(p_arg14) }); }
	void render_shadow(RID p_rid, RID p_arg1, int p_arg2, RasterizerScene::InstanceBase **p_arg3, int p_arg4) override { _rec("render_shadow", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2), _arg(p_arg3), _arg(p_arg4) }); }
	void set_scene_pass(uint64_t p_arg0) override { _rec("set_scene_pass", { _arg(p_arg0) }); }
	void set_debug_draw_mode(VS::ViewportDebugDraw p_arg0) override { _rec("set_debug_draw_mode", { _arg(p_arg0) }); }
};

class RecordingRasterizerStorage : public RasterizerStorage {
public:
	RASTER_REC_BASE
	explicit RecordingRasterizerStorage(RasterLog *p_log)
	    : log(p_log) {}

	RID texture_create() override {
		_rec("texture_create", {});
		return _mint();
	}
	RID shader_create() override {
		_rec("shader_create", {});
		return _mint();
	}
	RID material_create() override {
		_rec("material_create", {});
		return _mint();
	}
	RID mesh_create() override {
		_rec("mesh_create", {});
		return _mint();
	}
	RID _multimesh_create() override {
		_rec("_multimesh_create", {});
		RID rid = _mint();
		log->interpolators[rid];
		return rid;
	}
	RID skeleton_create() override {
		_rec("skeleton_create", {});
		return _mint();
	}
	RID render_target_create() override {
		_rec("render_target_create", {});
		return _mint();
	}
	RID render_target_get_texture(RID p_rid) const override {
		_rec("render_target_get_texture", { _arg(p_rid) });
		return RID();
	}
	RID canvas_light_shadow_buffer_create(int p_size) override {
		_rec("canvas_light_shadow_buffer_create", { _arg(p_size) });
		return _mint();
	}
	RID canvas_light_occluder_create() override {
		_rec("canvas_light_occluder_create", {});
		return _mint();
	}
	bool free(RID p_rid) override {
		_rec("storage.free", { _arg(p_rid) });
		if (log->interpolators.erase(p_rid)) {
			interpolation_data.notify_free_multimesh(p_rid);
		}
		return log->release(p_rid);
	}
	Size2 texture_size_with_proxy(RID p_rid) const override {
		_rec("texture_size_with_proxy", { _arg(p_rid) });
		auto it = log->texture_sizes.find(p_rid);
		return it == log->texture_sizes.end() ? Size2() : it->second;
	}
	bool render_target_was_used(RID p_rid) override {
		_rec("render_target_was_used", { _arg(p_rid) });
		return log->target_used;
	}
	uint32_t skeleton_get_revision(RID p_rid) const override {
		log->skeleton_revision_queries++;
		auto it = log->skeleton_revisions.find(p_rid);
		return it == log->skeleton_revisions.end() ? 0 : it->second;
	}
	int skeleton_get_bone_count(RID p_rid) const override {
		auto it = log->bone_counts.find(p_rid);
		return it == log->bone_counts.end() ? 0 : it->second;
	}
	Transform2D skeleton_bone_get_transform_2d(RID p_rid, int p_bone) const override {
		return Transform2D();
	}
	AABB mesh_get_aabb(RID p_rid, RID p_skeleton) const override {
		auto it = log->aabbs.find(p_rid);
		return it == log->aabbs.end() ? AABB() : it->second;
	}
	AABB _multimesh_get_aabb(RID p_rid) const override {
		auto it = log->aabbs.find(p_rid);
		return it == log->aabbs.end() ? AABB() : it->second;
	}
	AABB particles_get_aabb(RID p_rid) const override {
		auto it = log->aabbs.find(p_rid);
		return it == log->aabbs.end() ? AABB() : it->second;
	}
	int get_captured_render_info(VS::RenderInfo p_info) override {
		_rec("get_captured_render_info", { _arg(p_info) });
		return log->captured_info[p_info];
	}
	MMInterpolator *_multimesh_get_interpolator(RID p_rid) const override {
		auto it = log->interpolators.find(p_rid);
		return it == log->interpolators.end() ? nullptr : &it->second;
	}

	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth_3d, Image::Format p_format, VS::TextureType p_type, uint32_t p_flags) override { _rec("texture_allocate", { _arg(p_texture), _arg(p_width), _arg(p_height), _arg(p_depth_3d), _arg(p_format), _arg(p_type), _arg(p_flags) }); }
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override { _rec("texture_set_data", { _arg(p_texture), _arg(p_image), _arg(p_layer) }); }
	void texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int p_src_x, int p_src_y, int p_src_w, int p_src_h, int p_dst_x, int p_dst_y, int p_dst_mip, int p_layer) override { _rec("texture_set_data_partial", { _arg(p_texture), _arg(p_image), _arg(p_src_x), _arg(p_src_y), _arg(p_src_w), _arg(p_src_h), _arg(p_dst_x), _arg(p_dst_y), _arg(p_dst_mip), _arg(p_layer) }); }
	Ref<Image> texture_get_data(RID p_texture, int p_cube_side) const override {
		_rec("texture_get_data", { _arg(p_texture), _arg(p_cube_side) });
		return Ref<Image>();
	}
	void texture_set_flags(RID p_texture, uint32_t p_flags) override { _rec("texture_set_flags", { _arg(p_texture), _arg(p_flags) }); }
	uint32_t texture_get_flags(RID p_texture) const override {
		_rec("texture_get_flags", { _arg(p_texture) });
		return uint32_t();
	}
	Image::Format texture_get_format(RID p_texture) const override {
		_rec("texture_get_format", { _arg(p_texture) });
		return Image::Format();
	}
	VS::TextureType texture_get_type(RID p_texture) const override {
		_rec("texture_get_type", { _arg(p_texture) });
		return VS::TextureType();
	}
	uint32_t texture_get_texid(RID p_texture) const override {
		_rec("texture_get_texid", { _arg(p_texture) });
		return uint32_t();
	}
	uint32_t texture_get_width(RID p_texture) const override {
		_rec("texture_get_width", { _arg(p_texture) });
		return uint32_t();
	}
	uint32_t texture_get_height(RID p_texture) const override {
		_rec("texture_get_height", { _arg(p_texture) });
		return uint32_t();
	}
	uint32_t texture_get_depth(RID p_texture) const override {
		_rec("texture_get_depth", { _arg(p_texture) });
		return uint32_t();
	}
	void texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) override { _rec("texture_set_size_override", { _arg(p_texture), _arg(p_width), _arg(p_height), _arg(p_depth) }); }
	void texture_bind(RID p_texture, uint32_t p_texture_no) override { _rec("texture_bind", { _arg(p_texture), _arg(p_texture_no) }); }
	void texture_set_path(RID p_texture, const String &p_path) override { _rec("texture_set_path", { _arg(p_texture), _arg(p_path) }); }
	String texture_get_path(RID p_texture) const override {
		_rec("texture_get_path", { _arg(p_texture) });
		return String();
	}
	void texture_set_shrink_all_x2_on_set_data(bool p_enable) override { _rec("texture_set_shrink_all_x2_on_set_data", { _arg(p_enable) }); }
	void texture_debug_usage(List<VS::TextureInfo> *r_info) override { _rec("texture_debug_usage", { _arg(r_info) }); }
	RID texture_create_radiance_cubemap(RID p_rid, int p_arg1) const override {
		_rec("texture_create_radiance_cubemap", { _arg(p_rid), _arg(p_arg1) });
		return _mint();
	}
	void texture_set_detect_3d_callback(RID p_texture, VS::TextureDetectCallback p_callback, void *p_userdata) override { _rec("texture_set_detect_3d_callback", { _arg(p_texture), _arg(p_callback), _arg(p_userdata) }); }
	void texture_set_detect_srgb_callback(RID p_texture, VS::TextureDetectCallback p_callback, void *p_userdata) override { _rec("texture_set_detect_srgb_callback", { _arg(p_texture), _arg(p_callback), _arg(p_userdata) }); }
	void texture_set_detect_normal_callback(RID p_texture, VS::TextureDetectCallback p_callback, void *p_userdata) override { _rec("texture_set_detect_normal_callback", { _arg(p_texture), _arg(p_callback), _arg(p_userdata) }); }
	void textures_keep_original(bool p_enable) override { _rec("textures_keep_original", { _arg(p_enable) }); }
	void texture_set_proxy(RID p_proxy, RID p_base) override { _rec("texture_set_proxy", { _arg(p_proxy), _arg(p_base) }); }
	void texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) override { _rec("texture_set_force_redraw_if_visible", { _arg(p_texture), _arg(p_enable) }); }
	RID sky_create() override {
		_rec("sky_create", {});
		return _mint();
	}
	void sky_set_texture(RID p_sky, RID p_cube_map, int p_radiance_size) override { _rec("sky_set_texture", { _arg(p_sky), _arg(p_cube_map), _arg(p_radiance_size) }); }
	void shader_set_code(RID p_shader, const String &p_code) override { _rec("shader_set_code", { _arg(p_shader), _arg(p_code) }); }
	String shader_get_code(RID p_shader) const override {
		_rec("shader_get_code", { _arg(p_shader) });
		return String();
	}
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) const override { _rec("shader_get_param_list", { _arg(p_shader), _arg(p_param_list) }); }
	void shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) override { _rec("shader_set_default_texture_param", { _arg(p_shader), _arg(p_name), _arg(p_texture) }); }
	RID shader_get_default_texture_param(RID p_shader, const StringName &p_name) const override {
		_rec("shader_get_default_texture_param", { _arg(p_shader), _arg(p_name) });
		return _mint();
	}
	void shader_add_custom_define(RID p_shader, const String &p_define) override { _rec("shader_add_custom_define", { _arg(p_shader), _arg(p_define) }); }
	void shader_get_custom_defines(RID p_shader, Vector<String> *p_defines) const override { _rec("shader_get_custom_defines", { _arg(p_shader), _arg(p_defines) }); }
	void shader_remove_custom_define(RID p_shader, const String &p_define) override { _rec("shader_remove_custom_define", { _arg(p_shader), _arg(p_define) }); }
	void set_shader_async_hidden_forbidden(bool p_forbidden) override { _rec("set_shader_async_hidden_forbidden", { _arg(p_forbidden) }); }
	bool is_shader_async_hidden_forbidden() override {
		_rec("is_shader_async_hidden_forbidden", {});
		return bool();
	}
	void material_set_render_priority(RID p_material, int p_priority) override { _rec("material_set_render_priority", { _arg(p_material), _arg(p_priority) }); }
	void material_set_shader(RID p_shader_material, RID p_shader) override { _rec("material_set_shader", { _arg(p_shader_material), _arg(p_shader) }); }
	RID material_get_shader(RID p_shader_material) const override {
		_rec("material_get_shader", { _arg(p_shader_material) });
		return _mint();
	}
	void material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) override { _rec("material_set_param", { _arg(p_material), _arg(p_param), _arg(p_value) }); }
	Variant material_get_param(RID p_material, const StringName &p_param) const override {
		_rec("material_get_param", { _arg(p_material), _arg(p_param) });
		return Variant();
	}
	Variant material_get_param_default(RID p_material, const StringName &p_param) const override {
		_rec("material_get_param_default", { _arg(p_material), _arg(p_param) });
		return Variant();
	}
	void material_set_line_width(RID p_material, float p_width) override { _rec("material_set_line_width", { _arg(p_material), _arg(p_width) }); }
	void material_set_next_pass(RID p_material, RID p_next_material) override { _rec("material_set_next_pass", { _arg(p_material), _arg(p_next_material) }); }
	bool material_is_animated(RID p_rid) override {
		_rec("material_is_animated", { _arg(p_rid) });
		return bool();
	}
	bool material_casts_shadows(RID p_rid) override {
		_rec("material_casts_shadows", { _arg(p_rid) });
		return bool();
	}
	void material_add_instance_owner(RID p_rid, RasterizerScene::InstanceBase *p_arg1) override { _rec("material_add_instance_owner", { _arg(p_rid), _arg(p_arg1) }); }
	void material_remove_instance_owner(RID p_rid, RasterizerScene::InstanceBase *p_arg1) override { _rec("material_remove_instance_owner", { _arg(p_rid), _arg(p_arg1) }); }
	void mesh_add_surface(RID p_mesh, uint32_t p_format, VS::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) override { _rec("mesh_add_surface", { _arg(p_mesh), _arg(p_format), _arg(p_primitive), _arg(p_array), _arg(p_vertex_count), _arg(p_index_array), _arg(p_index_count), _arg(p_aabb), _arg(p_blend_shapes), _arg(p_bone_aabbs) }); }
	void mesh_set_blend_shape_count(RID p_mesh, int p_amount) override { _rec("mesh_set_blend_shape_count", { _arg(p_mesh), _arg(p_amount) }); }
	int mesh_get_blend_shape_count(RID p_mesh) const override {
		_rec("mesh_get_blend_shape_count", { _arg(p_mesh) });
		return int();
	}
	void mesh_set_blend_shape_mode(RID p_mesh, VS::BlendShapeMode p_mode) override { _rec("mesh_set_blend_shape_mode", { _arg(p_mesh), _arg(p_mode) }); }
	VS::BlendShapeMode mesh_get_blend_shape_mode(RID p_mesh) const override {
		_rec("mesh_get_blend_shape_mode", { _arg(p_mesh) });
		return VS::BlendShapeMode();
	}
	void mesh_set_blend_shape_values(RID p_rid, const PoolVector<float> &p_arg1) override { _rec("mesh_set_blend_shape_values", { _arg(p_rid), _arg(p_arg1) }); }
	PoolVector<float> mesh_get_blend_shape_values(RID p_rid) const override {
		_rec("mesh_get_blend_shape_values", { _arg(p_rid) });
		return PoolVector<float>();
	}
	void mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) override { _rec("mesh_surface_update_region", { _arg(p_mesh), _arg(p_surface), _arg(p_offset), _arg(p_data) }); }
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override { _rec("mesh_surface_set_material", { _arg(p_mesh), _arg(p_surface), _arg(p_material) }); }
	RID mesh_surface_get_material(RID p_mesh, int p_surface) const override {
		_rec("mesh_surface_get_material", { _arg(p_mesh), _arg(p_surface) });
		return _mint();
	}
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) const override {
		_rec("mesh_surface_get_array_len", { _arg(p_mesh), _arg(p_surface) });
		return int();
	}
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const override {
		_rec("mesh_surface_get_array_index_len", { _arg(p_mesh), _arg(p_surface) });
		return int();
	}
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override {
		_rec("mesh_surface_get_array", { _arg(p_mesh), _arg(p_surface) });
		return PoolVector<uint8_t>();
	}
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override {
		_rec("mesh_surface_get_index_array", { _arg(p_mesh), _arg(p_surface) });
		return PoolVector<uint8_t>();
	}
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const override {
		_rec("mesh_surface_get_format", { _arg(p_mesh), _arg(p_surface) });
		return uint32_t();
	}
	VS::PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const override {
		_rec("mesh_surface_get_primitive_type", { _arg(p_mesh), _arg(p_surface) });
		return VS::PrimitiveType();
	}
	AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const override {
		_rec("mesh_surface_get_aabb", { _arg(p_mesh), _arg(p_surface) });
		return AABB();
	}
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override {
		_rec("mesh_surface_get_blend_shapes", { _arg(p_mesh), _arg(p_surface) });
		return Vector<PoolVector<uint8_t>>();
	}
	Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const override {
		_rec("mesh_surface_get_skeleton_aabb", { _arg(p_mesh), _arg(p_surface) });
		return Vector<AABB>();
	}
	void mesh_remove_surface(RID p_mesh, int p_index) override { _rec("mesh_remove_surface", { _arg(p_mesh), _arg(p_index) }); }
	int mesh_get_surface_count(RID p_mesh) const override {
		_rec("mesh_get_surface_count", { _arg(p_mesh) });
		return int();
	}
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) override { _rec("mesh_set_custom_aabb", { _arg(p_mesh), _arg(p_aabb) }); }
	AABB mesh_get_custom_aabb(RID p_mesh) const override {
		_rec("mesh_get_custom_aabb", { _arg(p_mesh) });
		return AABB();
	}
	void mesh_clear(RID p_mesh) override { _rec("mesh_clear", { _arg(p_mesh) }); }
	void _multimesh_allocate(RID p_rid, int p_arg1, VS::MultimeshTransformFormat p_arg2, VS::MultimeshColorFormat p_arg3, VS::MultimeshCustomDataFormat p_arg4) override { _rec("_multimesh_allocate", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2), _arg(p_arg3), _arg(p_arg4) }); }
	int _multimesh_get_instance_count(RID p_rid) const override {
		_rec("_multimesh_get_instance_count", { _arg(p_rid) });
		return int();
	}
	void _multimesh_set_mesh(RID p_rid, RID p_arg1) override { _rec("_multimesh_set_mesh", { _arg(p_rid), _arg(p_arg1) }); }
	void _multimesh_instance_set_transform(RID p_rid, int p_arg1, const Transform &p_arg2) override { _rec("_multimesh_instance_set_transform", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2) }); }
	void _multimesh_instance_set_transform_2d(RID p_rid, int p_arg1, const Transform2D &p_arg2) override { _rec("_multimesh_instance_set_transform_2d", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2) }); }
	void _multimesh_instance_set_color(RID p_rid, int p_arg1, const Color &p_arg2) override { _rec("_multimesh_instance_set_color", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2) }); }
	void _multimesh_instance_set_custom_data(RID p_rid, int p_arg1, const Color &p_arg2) override { _rec("_multimesh_instance_set_custom_data", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2) }); }
	RID _multimesh_get_mesh(RID p_rid) const override {
		_rec("_multimesh_get_mesh", { _arg(p_rid) });
		return _mint();
	}
	Transform _multimesh_instance_get_transform(RID p_rid, int p_arg1) const override {
		_rec("_multimesh_instance_get_transform", { _arg(p_rid), _arg(p_arg1) });
		return Transform();
	}
	Transform2D _multimesh_instance_get_transform_2d(RID p_rid, int p_arg1) const override {
		_rec("_multimesh_instance_get_transform_2d", { _arg(p_rid), _arg(p_arg1) });
		return Transform2D();
	}
	Color _multimesh_instance_get_color(RID p_rid, int p_arg1) const override {
		_rec("_multimesh_instance_get_color", { _arg(p_rid), _arg(p_arg1) });
		return Color();
	}
	Color _multimesh_instance_get_custom_data(RID p_rid, int p_arg1) const override {
		_rec("_multimesh_instance_get_custom_data", { _arg(p_rid), _arg(p_arg1) });
		return Color();
	}
	void _multimesh_set_as_bulk_array(RID p_rid, const PoolVector<float> &p_arg1) override {
		_rec("_multimesh_set_as_bulk_array", { _arg(p_rid), std::to_string(p_arg1.size()) });
		log->bulk_arrays[p_rid] = p_arg1;
	}
	void _multimesh_set_visible_instances(RID p_rid, int p_arg1) override { _rec("_multimesh_set_visible_instances", { _arg(p_rid), _arg(p_arg1) }); }
	int _multimesh_get_visible_instances(RID p_rid) const override {
		_rec("_multimesh_get_visible_instances", { _arg(p_rid) });
		return int();
	}
	RID immediate_create() override {
		_rec("immediate_create", {});
		return _mint();
	}
	void immediate_begin(RID p_immediate, VS::PrimitiveType p_primitive, RID p_texture) override { _rec("immediate_begin", { _arg(p_immediate), _arg(p_primitive), _arg(p_texture) }); }
	void immediate_vertex(RID p_immediate, const Vector3 &p_vertex) override { _rec("immediate_vertex", { _arg(p_immediate), _arg(p_vertex) }); }
	void immediate_normal(RID p_immediate, const Vector3 &p_normal) override { _rec("immediate_normal", { _arg(p_immediate), _arg(p_normal) }); }
	void immediate_tangent(RID p_immediate, const Plane &p_tangent) override { _rec("immediate_tangent", { _arg(p_immediate), _arg(p_tangent) }); }
	void immediate_color(RID p_immediate, const Color &p_color) override { _rec("immediate_color", { _arg(p_immediate), _arg(p_color) }); }
	void immediate_uv(RID p_immediate, const Vector2 &tex_uv) override { _rec("immediate_uv", { _arg(p_immediate), _arg(tex_uv) }); }
	void immediate_uv2(RID p_immediate, const Vector2 &tex_uv) override { _rec("immediate_uv2", { _arg(p_immediate), _arg(tex_uv) }); }
	void immediate_end(RID p_immediate) override { _rec("immediate_end", { _arg(p_immediate) }); }
	void immediate_clear(RID p_immediate) override { _rec("immediate_clear", { _arg(p_immediate) }); }
	void immediate_set_material(RID p_immediate, RID p_material) override { _rec("immediate_set_material", { _arg(p_immediate), _arg(p_material) }); }
	RID immediate_get_material(RID p_immediate) const override {
		_rec("immediate_get_material", { _arg(p_immediate) });
		return _mint();
	}
	AABB immediate_get_aabb(RID p_rid) const override {
		_rec("immediate_get_aabb", { _arg(p_rid) });
		return AABB();
	}
	void skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) override { _rec("skeleton_allocate", { _arg(p_skeleton), _arg(p_bones), _arg(p_2d_skeleton) }); }
	void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) override { _rec("skeleton_bone_set_transform", { _arg(p_skeleton), _arg(p_bone), _arg(p_transform) }); }
	Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) const override {
		_rec("skeleton_bone_get_transform", { _arg(p_skeleton), _arg(p_bone) });
		return Transform();
	}
	void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) override { _rec("skeleton_bone_set_transform_2d", { _arg(p_skeleton), _arg(p_bone), _arg(p_transform) }); }
	void skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_base_transform) override { _rec("skeleton_set_base_transform_2d", { _arg(p_skeleton), _arg(p_base_transform) }); }
	RID light_create(VS::LightType p_arg0) override {
		_rec("light_create", { _arg(p_arg0) });
		return _mint();
	}
	void light_set_color(RID p_light, const Color &p_color) override { _rec("light_set_color", { _arg(p_light), _arg(p_color) }); }
	void light_set_param(RID p_light, VS::LightParam p_param, float p_value) override { _rec("light_set_param", { _arg(p_light), _arg(p_param), _arg(p_value) }); }
	void light_set_shadow(RID p_light, bool p_enabled) override { _rec("light_set_shadow", { _arg(p_light), _arg(p_enabled) }); }
	void light_set_shadow_color(RID p_light, const Color &p_color) override { _rec("light_set_shadow_color", { _arg(p_light), _arg(p_color) }); }
	void light_set_projector(RID p_light, RID p_texture) override { _rec("light_set_projector", { _arg(p_light), _arg(p_texture) }); }
	void light_set_negative(RID p_light, bool p_enable) override { _rec("light_set_negative", { _arg(p_light), _arg(p_enable) }); }
	void light_set_cull_mask(RID p_light, uint32_t p_mask) override { _rec("light_set_cull_mask", { _arg(p_light), _arg(p_mask) }); }
	void light_set_reverse_cull_face_mode(RID p_light, bool p_enabled) override { _rec("light_set_reverse_cull_face_mode", { _arg(p_light), _arg(p_enabled) }); }
	void light_set_use_gi(RID p_light, bool p_enabled) override { _rec("light_set_use_gi", { _arg(p_light), _arg(p_enabled) }); }
	void light_set_bake_mode(RID p_light, VS::LightBakeMode p_bake_mode) override { _rec("light_set_bake_mode", { _arg(p_light), _arg(p_bake_mode) }); }
	void light_omni_set_shadow_mode(RID p_light, VS::LightOmniShadowMode p_mode) override { _rec("light_omni_set_shadow_mode", { _arg(p_light), _arg(p_mode) }); }
	void light_omni_set_shadow_detail(RID p_light, VS::LightOmniShadowDetail p_detail) override { _rec("light_omni_set_shadow_detail", { _arg(p_light), _arg(p_detail) }); }
	void light_directional_set_shadow_mode(RID p_light, VS::LightDirectionalShadowMode p_mode) override { _rec("light_directional_set_shadow_mode", { _arg(p_light), _arg(p_mode) }); }
	void light_directional_set_blend_splits(RID p_light, bool p_enable) override { _rec("light_directional_set_blend_splits", { _arg(p_light), _arg(p_enable) }); }
	bool light_directional_get_blend_splits(RID p_rid) const override {
		_rec("light_directional_get_blend_splits", { _arg(p_rid) });
		return bool();
	}
	void light_directional_set_shadow_depth_range_mode(RID p_light, VS::LightDirectionalShadowDepthRangeMode p_range_mode) override { _rec("light_directional_set_shadow_depth_range_mode", { _arg(p_light), _arg(p_range_mode) }); }
	VS::LightDirectionalShadowDepthRangeMode light_directional_get_shadow_depth_range_mode(RID p_rid) const override {
		_rec("light_directional_get_shadow_depth_range_mode", { _arg(p_rid) });
		return VS::LightDirectionalShadowDepthRangeMode();
	}
	VS::LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_rid) override {
		_rec("light_directional_get_shadow_mode", { _arg(p_rid) });
		return VS::LightDirectionalShadowMode();
	}
	VS::LightOmniShadowMode light_omni_get_shadow_mode(RID p_rid) override {
		_rec("light_omni_get_shadow_mode", { _arg(p_rid) });
		return VS::LightOmniShadowMode();
	}
	bool light_has_shadow(RID p_rid) const override {
		_rec("light_has_shadow", { _arg(p_rid) });
		return bool();
	}
	VS::LightType light_get_type(RID p_rid) const override {
		_rec("light_get_type", { _arg(p_rid) });
		return VS::LightType();
	}
	AABB light_get_aabb(RID p_rid) const override {
		_rec("light_get_aabb", { _arg(p_rid) });
		return AABB();
	}
	float light_get_param(RID p_rid, VS::LightParam p_arg1) override {
		_rec("light_get_param", { _arg(p_rid), _arg(p_arg1) });
		return float();
	}
	Color light_get_color(RID p_rid) override {
		_rec("light_get_color", { _arg(p_rid) });
		return Color();
	}
	bool light_get_use_gi(RID p_rid) override {
		_rec("light_get_use_gi", { _arg(p_rid) });
		return bool();
	}
	VS::LightBakeMode light_get_bake_mode(RID p_rid) override {
		_rec("light_get_bake_mode", { _arg(p_rid) });
		return VS::LightBakeMode();
	}
	uint64_t light_get_version(RID p_rid) const override {
		_rec("light_get_version", { _arg(p_rid) });
		return uint64_t();
	}
	RID reflection_probe_create() override {
		_rec("reflection_probe_create", {});
		return _mint();
	}
	void reflection_probe_set_update_mode(RID p_probe, VS::ReflectionProbeUpdateMode p_mode) override { _rec("reflection_probe_set_update_mode", { _arg(p_probe), _arg(p_mode) }); }
	void reflection_probe_set_resolution(RID p_probe, int p_resolution) override { _rec("reflection_probe_set_resolution", { _arg(p_probe), _arg(p_resolution) }); }
	void reflection_probe_set_intensity(RID p_probe, float p_intensity) override { _rec("reflection_probe_set_intensity", { _arg(p_probe), _arg(p_intensity) }); }
	void reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color) override { _rec("reflection_probe_set_interior_ambient", { _arg(p_probe), _arg(p_color) }); }
	void reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) override { _rec("reflection_probe_set_interior_ambient_energy", { _arg(p_probe), _arg(p_energy) }); }
	void reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contrib) override { _rec("reflection_probe_set_interior_ambient_probe_contribution", { _arg(p_probe), _arg(p_contrib) }); }
	void reflection_probe_set_max_distance(RID p_probe, float p_distance) override { _rec("reflection_probe_set_max_distance", { _arg(p_probe), _arg(p_distance) }); }
	void reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) override { _rec("reflection_probe_set_extents", { _arg(p_probe), _arg(p_extents) }); }
	void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) override { _rec("reflection_probe_set_origin_offset", { _arg(p_probe), _arg(p_offset) }); }
	void reflection_probe_set_as_interior(RID p_probe, bool p_enable) override { _rec("reflection_probe_set_as_interior", { _arg(p_probe), _arg(p_enable) }); }
	void reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) override { _rec("reflection_probe_set_enable_box_projection", { _arg(p_probe), _arg(p_enable) }); }
	void reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) override { _rec("reflection_probe_set_enable_shadows", { _arg(p_probe), _arg(p_enable) }); }
	void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_layers) override { _rec("reflection_probe_set_cull_mask", { _arg(p_probe), _arg(p_layers) }); }
	AABB reflection_probe_get_aabb(RID p_rid) const override {
		_rec("reflection_probe_get_aabb", { _arg(p_rid) });
		return AABB();
	}
	VS::ReflectionProbeUpdateMode reflection_probe_get_update_mode(RID p_rid) const override {
		_rec("reflection_probe_get_update_mode", { _arg(p_rid) });
		return VS::ReflectionProbeUpdateMode();
	}
	uint32_t reflection_probe_get_cull_mask(RID p_rid) const override {
		_rec("reflection_probe_get_cull_mask", { _arg(p_rid) });
		return uint32_t();
	}
	Vector3 reflection_probe_get_extents(RID p_rid) const override {
		_rec("reflection_probe_get_extents", { _arg(p_rid) });
		return Vector3();
	}
	Vector3 reflection_probe_get_origin_offset(RID p_rid) const override {
		_rec("reflection_probe_get_origin_offset", { _arg(p_rid) });
		return Vector3();
	}
	float reflection_probe_get_origin_max_distance(RID p_rid) const override {
		_rec("reflection_probe_get_origin_max_distance", { _arg(p_rid) });
		return float();
	}
	bool reflection_probe_renders_shadows(RID p_rid) const override {
		_rec("reflection_probe_renders_shadows", { _arg(p_rid) });
		return bool();
	}
	void instance_add_skeleton(RID p_rid, RasterizerScene::InstanceBase *p_arg1) override { _rec("instance_add_skeleton", { _arg(p_rid), _arg(p_arg1) }); }
	void instance_remove_skeleton(RID p_rid, RasterizerScene::InstanceBase *p_arg1) override { _rec("instance_remove_skeleton", { _arg(p_rid), _arg(p_arg1) }); }
	void instance_add_dependency(RID p_rid, RasterizerScene::InstanceBase *p_arg1) override { _rec("instance_add_dependency", { _arg(p_rid), _arg(p_arg1) }); }
	void instance_remove_dependency(RID p_rid, RasterizerScene::InstanceBase *p_arg1) override { _rec("instance_remove_dependency", { _arg(p_rid), _arg(p_arg1) }); }
	RID gi_probe_create() override {
		_rec("gi_probe_create", {});
		return _mint();
	}
	void gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) override { _rec("gi_probe_set_bounds", { _arg(p_probe), _arg(p_bounds) }); }
	AABB gi_probe_get_bounds(RID p_probe) const override {
		_rec("gi_probe_get_bounds", { _arg(p_probe) });
		return AABB();
	}
	void gi_probe_set_cell_size(RID p_probe, float p_range) override { _rec("gi_probe_set_cell_size", { _arg(p_probe), _arg(p_range) }); }
	float gi_probe_get_cell_size(RID p_probe) const override {
		_rec("gi_probe_get_cell_size", { _arg(p_probe) });
		return float();
	}
	void gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_xform) override { _rec("gi_probe_set_to_cell_xform", { _arg(p_probe), _arg(p_xform) }); }
	Transform gi_probe_get_to_cell_xform(RID p_probe) const override {
		_rec("gi_probe_get_to_cell_xform", { _arg(p_probe) });
		return Transform();
	}
	void gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) override { _rec("gi_probe_set_dynamic_data", { _arg(p_probe), _arg(p_data) }); }
	PoolVector<int> gi_probe_get_dynamic_data(RID p_probe) const override {
		_rec("gi_probe_get_dynamic_data", { _arg(p_probe) });
		return PoolVector<int>();
	}
	void gi_probe_set_dynamic_range(RID p_probe, int p_range) override { _rec("gi_probe_set_dynamic_range", { _arg(p_probe), _arg(p_range) }); }
	int gi_probe_get_dynamic_range(RID p_probe) const override {
		_rec("gi_probe_get_dynamic_range", { _arg(p_probe) });
		return int();
	}
	void gi_probe_set_energy(RID p_probe, float p_energy) override { _rec("gi_probe_set_energy", { _arg(p_probe), _arg(p_energy) }); }
	float gi_probe_get_energy(RID p_probe) const override {
		_rec("gi_probe_get_energy", { _arg(p_probe) });
		return float();
	}
	void gi_probe_set_bias(RID p_probe, float p_bias) override { _rec("gi_probe_set_bias", { _arg(p_probe), _arg(p_bias) }); }
	float gi_probe_get_bias(RID p_probe) const override {
		_rec("gi_probe_get_bias", { _arg(p_probe) });
		return float();
	}
	void gi_probe_set_normal_bias(RID p_probe, float p_bias) override { _rec("gi_probe_set_normal_bias", { _arg(p_probe), _arg(p_bias) }); }
	float gi_probe_get_normal_bias(RID p_probe) const override {
		_rec("gi_probe_get_normal_bias", { _arg(p_probe) });
		return float();
	}
	void gi_probe_set_propagation(RID p_probe, float p_range) override { _rec("gi_probe_set_propagation", { _arg(p_probe), _arg(p_range) }); }
	float gi_probe_get_propagation(RID p_probe) const override {
		_rec("gi_probe_get_propagation", { _arg(p_probe) });
		return float();
	}
	void gi_probe_set_interior(RID p_probe, bool p_enable) override { _rec("gi_probe_set_interior", { _arg(p_probe), _arg(p_enable) }); }
	bool gi_probe_is_interior(RID p_probe) const override {
		_rec("gi_probe_is_interior", { _arg(p_probe) });
		return bool();
	}
	void gi_probe_set_compress(RID p_probe, bool p_enable) override { _rec("gi_probe_set_compress", { _arg(p_probe), _arg(p_enable) }); }
	bool gi_probe_is_compressed(RID p_probe) const override {
		_rec("gi_probe_is_compressed", { _arg(p_probe) });
		return bool();
	}
	uint32_t gi_probe_get_version(RID p_rid) override {
		_rec("gi_probe_get_version", { _arg(p_rid) });
		return uint32_t();
	}
	RID gi_probe_dynamic_data_create(int p_arg0, int p_arg1, int p_arg2, GIProbeCompression p_arg3) override {
		_rec("gi_probe_dynamic_data_create", { _arg(p_arg0), _arg(p_arg1), _arg(p_arg2), _arg(p_arg3) });
		return _mint();
	}
	void gi_probe_dynamic_data_update(RID p_rid, int p_arg1, int p_arg2, int p_arg3, const void *p_arg4) override { _rec("gi_probe_dynamic_data_update", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2), _arg(p_arg3), _arg(p_arg4) }); }
	RID lightmap_capture_create() override {
		_rec("lightmap_capture_create", {});
		return _mint();
	}
	void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) override { _rec("lightmap_capture_set_bounds", { _arg(p_capture), _arg(p_bounds) }); }
	AABB lightmap_capture_get_bounds(RID p_capture) const override {
		_rec("lightmap_capture_get_bounds", { _arg(p_capture) });
		return AABB();
	}
	void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) override { _rec("lightmap_capture_set_octree", { _arg(p_capture), _arg(p_octree) }); }
	PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const override {
		_rec("lightmap_capture_get_octree", { _arg(p_capture) });
		return PoolVector<uint8_t>();
	}
	void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_xform) override { _rec("lightmap_capture_set_octree_cell_transform", { _arg(p_capture), _arg(p_xform) }); }
	Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const override {
		_rec("lightmap_capture_get_octree_cell_transform", { _arg(p_capture) });
		return Transform();
	}
	void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdiv) override { _rec("lightmap_capture_set_octree_cell_subdiv", { _arg(p_capture), _arg(p_subdiv) }); }
	int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const override {
		_rec("lightmap_capture_get_octree_cell_subdiv", { _arg(p_capture) });
		return int();
	}
	void lightmap_capture_set_energy(RID p_capture, float p_energy) override { _rec("lightmap_capture_set_energy", { _arg(p_capture), _arg(p_energy) }); }
	float lightmap_capture_get_energy(RID p_capture) const override {
		_rec("lightmap_capture_get_energy", { _arg(p_capture) });
		return float();
	}
	void lightmap_capture_set_interior(RID p_capture, bool p_interior) override { _rec("lightmap_capture_set_interior", { _arg(p_capture), _arg(p_interior) }); }
	bool lightmap_capture_is_interior(RID p_capture) const override {
		_rec("lightmap_capture_is_interior", { _arg(p_capture) });
		return bool();
	}
	const PoolVector<uint8_t> *lightmap_capture_get_octree_ptr(RID p_rid) const override {
		_rec("lightmap_capture_get_octree_ptr", { _arg(p_rid) });
		return nullptr;
	}
	RID particles_create() override {
		_rec("particles_create", {});
		return _mint();
	}
	void particles_set_emitting(RID p_particles, bool p_emitting) override { _rec("particles_set_emitting", { _arg(p_particles), _arg(p_emitting) }); }
	bool particles_get_emitting(RID p_particles) override {
		_rec("particles_get_emitting", { _arg(p_particles) });
		return bool();
	}
	void particles_set_amount(RID p_particles, int p_amount) override { _rec("particles_set_amount", { _arg(p_particles), _arg(p_amount) }); }
	void particles_set_lifetime(RID p_particles, float p_lifetime) override { _rec("particles_set_lifetime", { _arg(p_particles), _arg(p_lifetime) }); }
	void particles_set_one_shot(RID p_particles, bool p_one_shot) override { _rec("particles_set_one_shot", { _arg(p_particles), _arg(p_one_shot) }); }
	void particles_set_pre_process_time(RID p_particles, float p_time) override { _rec("particles_set_pre_process_time", { _arg(p_particles), _arg(p_time) }); }
	void particles_set_explosiveness_ratio(RID p_particles, float p_ratio) override { _rec("particles_set_explosiveness_ratio", { _arg(p_particles), _arg(p_ratio) }); }
	void particles_set_randomness_ratio(RID p_particles, float p_ratio) override { _rec("particles_set_randomness_ratio", { _arg(p_particles), _arg(p_ratio) }); }
	void particles_set_custom_aabb(RID p_particles, const AABB &p_aabb) override { _rec("particles_set_custom_aabb", { _arg(p_particles), _arg(p_aabb) }); }
	void particles_set_speed_scale(RID p_particles, float p_scale) override { _rec("particles_set_speed_scale", { _arg(p_particles), _arg(p_scale) }); }
	void particles_set_use_local_coordinates(RID p_particles, bool p_enable) override { _rec("particles_set_use_local_coordinates", { _arg(p_particles), _arg(p_enable) }); }
	void particles_set_process_material(RID p_particles, RID p_material) override { _rec("particles_set_process_material", { _arg(p_particles), _arg(p_material) }); }
	void particles_set_fixed_fps(RID p_particles, int p_fps) override { _rec("particles_set_fixed_fps", { _arg(p_particles), _arg(p_fps) }); }
	void particles_set_fractional_delta(RID p_particles, bool p_enable) override { _rec("particles_set_fractional_delta", { _arg(p_particles), _arg(p_enable) }); }
	void particles_restart(RID p_particles) override { _rec("particles_restart", { _arg(p_particles) }); }
	bool particles_is_inactive(RID p_particles) override {
		_rec("particles_is_inactive", { _arg(p_particles) });
		return bool();
	}
	void particles_set_draw_order(RID p_particles, VS::ParticlesDrawOrder p_order) override { _rec("particles_set_draw_order", { _arg(p_particles), _arg(p_order) }); }
	void particles_set_draw_passes(RID p_particles, int p_count) override { _rec("particles_set_draw_passes", { _arg(p_particles), _arg(p_count) }); }
	void particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) override { _rec("particles_set_draw_pass_mesh", { _arg(p_particles), _arg(p_pass), _arg(p_mesh) }); }
	void particles_request_process(RID p_particles) override { _rec("particles_request_process", { _arg(p_particles) }); }
	AABB particles_get_current_aabb(RID p_particles) override {
		_rec("particles_get_current_aabb", { _arg(p_particles) });
		return AABB();
	}
	void particles_set_emission_transform(RID p_particles, const Transform &p_transform) override { _rec("particles_set_emission_transform", { _arg(p_particles), _arg(p_transform) }); }
	int particles_get_draw_passes(RID p_rid) const override {
		_rec("particles_get_draw_passes", { _arg(p_rid) });
		return int();
	}
	RID particles_get_draw_pass_mesh(RID p_rid, int p_arg1) const override {
		_rec("particles_get_draw_pass_mesh", { _arg(p_rid), _arg(p_arg1) });
		return _mint();
	}
	void render_target_set_position(RID p_rid, int p_arg1, int p_arg2) override { _rec("render_target_set_position", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2) }); }
	void render_target_set_size(RID p_rid, int p_arg1, int p_arg2) override { _rec("render_target_set_size", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2) }); }
	uint32_t render_target_get_depth_texture_id(RID p_rid) const override {
		_rec("render_target_get_depth_texture_id", { _arg(p_rid) });
		return uint32_t();
	}
	void render_target_set_external_texture(RID p_rid, uint32_t p_arg1, uint32_t p_arg2) override { _rec("render_target_set_external_texture", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2) }); }
	void render_target_set_flag(RID p_rid, RenderTargetFlags p_arg1, bool p_arg2) override { _rec("render_target_set_flag", { _arg(p_rid), _arg(p_arg1), _arg(p_arg2) }); }
	void render_target_clear_used(RID p_rid) override { _rec("render_target_clear_used", { _arg(p_rid) }); }
	void render_target_set_msaa(RID p_rid, VS::ViewportMSAA p_arg1) override { _rec("render_target_set_msaa", { _arg(p_rid), _arg(p_arg1) }); }
	void render_target_set_use_fxaa(RID p_rid, bool p_arg1) override { _rec("render_target_set_use_fxaa", { _arg(p_rid), _arg(p_arg1) }); }
	void render_target_set_use_debanding(RID p_rid, bool p_arg1) override { _rec("render_target_set_use_debanding", { _arg(p_rid), _arg(p_arg1) }); }
	void render_target_set_sharpen_intensity(RID p_rid, float p_arg1) override { _rec("render_target_set_sharpen_intensity", { _arg(p_rid), _arg(p_arg1) }); }
	void canvas_light_occluder_set_polylines(RID p_rid, const PoolVector<Vector2> &p_arg1) override { _rec("canvas_light_occluder_set_polylines", { _arg(p_rid), _arg(p_arg1) }); }
	VS::InstanceType get_base_type(RID p_rid) const override {
		_rec("get_base_type", { _arg(p_rid) });
		return VS::InstanceType();
	}
	bool has_os_feature(const String &p_arg0) const override {
		_rec("has_os_feature", { _arg(p_arg0) });
		return bool();
	}
	void update_dirty_resources() override { _rec("update_dirty_resources", {}); }
	void set_debug_generate_wireframes(bool p_arg0) override { _rec("set_debug_generate_wireframes", { _arg(p_arg0) }); }
	void render_info_begin_capture() override { _rec("render_info_begin_capture", {}); }
	void render_info_end_capture() override { _rec("render_info_end_capture", {}); }
	uint64_t get_render_info(VS::RenderInfo p_arg0) override {
		_rec("get_render_info", { _arg(p_arg0) });
		return uint64_t();
	}
	String get_video_adapter_name() const override {
		_rec("get_video_adapter_name", {});
		return String();
	}
	String get_video_adapter_vendor() const override {
		_rec("get_video_adapter_vendor", {});
		return String();
	}
};

class RecordingRasterizerCanvas : public RasterizerCanvas {
public:
	RASTER_REC_BASE
	explicit RecordingRasterizerCanvas(RasterLog *p_log)
	    : log(p_log) {}

	RID light_internal_create() override {
		_rec("light_internal_create", {});
		return _mint();
	}
	void light_internal_update(RID p_rid, Light *p_light) override {
		_rec("light_internal_update", { _arg(p_rid) });
		log->light_updates.push_back(p_light);
	}
	void canvas_render_items_begin(const Color &p_modulate, Light *p_light, const Transform2D &p_transform) override {
		_rec("canvas_render_items_begin", { _arg(p_modulate), _arg(p_transform) });
	}
	void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_transform) override {
		_rec("canvas_render_items", { _arg(p_z), _arg(p_modulate) });
		RasterLog::Batch b;
		b.z = p_z;
		b.lights = p_light;
		b.transform = p_transform;
		for (Item *it = p_item_list; it; it = it->next) {
			b.items.push_back(it);
		}
		log->batches.push_back(b);
	}
	void canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) override {
		_rec("canvas_light_shadow_buffer_update", { _arg(p_buffer), _arg(p_light_mask), _arg(p_near), _arg(p_far) });
		RasterLog::ShadowUpdate u;
		u.buffer = p_buffer;
		u.near = p_near;
		u.far = p_far;
		u.mask = p_light_mask;
		for (LightOccluderInstance *o = p_occluders; o; o = o->next_occluder) {
			u.occluders.push_back(o);
		}
		log->shadow_updates.push_back(u);
	}
	void draw_window_margins(int *p_margins, RID *p_margin_textures) override {
		_rec("draw_window_margins", { _arg(p_margins[0]), _arg(p_margins[1]), _arg(p_margins[2]), _arg(p_margins[3]) });
		for (int i = 0; i < 4; i++) {
			log->margins[i] = p_margins[i];
			log->margin_images[i] = p_margin_textures[i];
		}
	}

	void light_internal_free(RID p_light_internal) override { _rec("light_internal_free", { _arg(p_light_internal) }); }
	void canvas_begin() override { _rec("canvas_begin", {}); }
	void canvas_end() override { _rec("canvas_end", {}); }
	void canvas_render_items_end() override { _rec("canvas_render_items_end", {}); }
	void canvas_debug_viewport_shadows(Light *p_lights_with_shadow) override { _rec("canvas_debug_viewport_shadows", { _arg(p_lights_with_shadow) }); }
	void reset_canvas() override { _rec("reset_canvas", {}); }
};

class RecordingRasterizer : public Rasterizer {
public:
	RasterLog own_log;
	RASTER_REC_BASE
	RecordingRasterizerStorage storage;
	RecordingRasterizerCanvas canvas;
	RecordingRasterizerScene scene;

	RecordingRasterizer()
	    : log(&own_log), storage(&own_log), canvas(&own_log), scene(&own_log) {}

	RasterizerStorage *get_storage() override { return &storage; }
	RasterizerCanvas *get_canvas() override { return &canvas; }
	RasterizerScene *get_scene() override { return &scene; }
	bool is_low_end() const override { return log->low_end; }

	static Rasterizer *_create() { return memnew(RecordingRasterizer); }

	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter) override { _rec("set_boot_image", { _arg(p_image), _arg(p_color), _arg(p_scale), _arg(p_use_filter) }); }
	void set_shader_time_scale(float p_scale) override { _rec("set_shader_time_scale", { _arg(p_scale) }); }
	void initialize() override { _rec("initialize", {}); }
	void begin_frame(double p_frame_step) override { _rec("begin_frame", { _arg(p_frame_step) }); }
	void set_current_render_target(RID p_render_target) override { _rec("set_current_render_target", { _arg(p_render_target) }); }
	void restore_render_target(bool p_arg0) override { _rec("restore_render_target", { _arg(p_arg0) }); }
	void clear_render_target(const Color &p_color) override { _rec("clear_render_target", { _arg(p_color) }); }
	void blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rectangle, int p_screen_index) override { _rec("blit_render_target_to_screen", { _arg(p_render_target), _arg(p_screen_rectangle), _arg(p_screen_index) }); }
	void output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rectangle, float p_arg2, float p_arg3, const Vector2 &p_arg4, float p_arg5) override { _rec("output_lens_distorted_to_screen", { _arg(p_render_target), _arg(p_screen_rectangle), _arg(p_arg2), _arg(p_arg3), _arg(p_arg4), _arg(p_arg5) }); }
	void end_frame(bool p_swap_buffers) override { _rec("end_frame", { _arg(p_swap_buffers) }); }
	void finalize() override { _rec("finalize", {}); }
};

#undef RASTER_REC_BASE

#endif // RECORDING_RASTERIZER_H
