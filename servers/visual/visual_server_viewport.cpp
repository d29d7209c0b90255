#include "servers/visual/visual_server_viewport.h"

#include "core/engine.h"
#include "core/project_settings.h"
#include "core/sort_array.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"

static inline bool _rect_all_zero(const Rect2 &p_rect) {
	return p_rect.position.x == 0 && p_rect.position.y == 0 && p_rect.size.x == 0 && p_rect.size.y == 0;
}

Transform2D VisualServerViewport::_compose_canvas_transform(Viewport *p_viewport, CanvasBase *p_canvas, const Viewport::CanvasData &p_data, const Vector2 &p_vp_size) const {
	VisualServerCanvas::Canvas *canvas = static_cast<VisualServerCanvas::Canvas *>(p_canvas);
	Transform2D xf = p_viewport->global_canvas_transform;
	float scale = 1.0;
	if (p_viewport->canvas_map.has(canvas->parent)) {
		xf = xf * p_viewport->canvas_map[canvas->parent].transform;
		scale = canvas->parent_scale;
	}
	xf = xf * p_data.transform;

	if (scale != 1.0 && !VSG::canvas->scale_disabled) {
		const Vector2 pivot = p_vp_size * 0.5;
		Transform2D xfpivot;
		xfpivot.set_origin(pivot);
		Transform2D xfscale;
		xfscale.scale(Vector2(scale, scale));

		xf = xfpivot.affine_inverse() * xf;
		xf = xfscale * xf;
		xf = xfpivot * xf;
	}
	return xf;
}

void VisualServerViewport::_draw_3d(Viewport *p_viewport, int p_eye) {
	// Stand-in until 3D scene server: render_camera(camera, scenario, size, shadow_atlas), or its AR/VR form with the primary interface and p_eye.
}

void VisualServerViewport::_draw_viewport(Viewport *p_viewport, int p_eye) {
	// Stand-in until 3D scene server: when the scene server knows the scenario, its environment decides the canvas background (ENV_BG_CANVAS) and the background layer limit.
	bool scenario_draw_canvas_bg = false;
	const int scenario_canvas_max_layer = 0;

	// Stand-in until 3D scene server: 3D is possible only for a camera the scene server knows.
	const bool camera_known = false;
	const bool can_draw_3d = camera_known && !p_viewport->disable_3d && !p_viewport->disable_3d_by_usage;

	if (p_viewport->clear_mode != VS::VIEWPORT_CLEAR_NEVER) {
		VSG::rasterizer->clear_render_target(p_viewport->transparent_background ? Color(0, 0, 0, 0) : clear_color);
		if (p_viewport->clear_mode == VS::VIEWPORT_CLEAR_ONLY_NEXT_FRAME) {
			p_viewport->clear_mode = VS::VIEWPORT_CLEAR_NEVER;
		}
	}

	if (!scenario_draw_canvas_bg && can_draw_3d) {
		_draw_3d(p_viewport, p_eye);
	}

	if (p_viewport->hide_canvas) {
		return;
	}

	int i = 0;
	Map<CanvasKey, Viewport::CanvasData *> canvas_map;

	const Rect2 clip_rect(0, 0, p_viewport->size.x, p_viewport->size.y);
	RasterizerCanvas::Light *lights = nullptr;
	RasterizerCanvas::Light *lights_with_shadow = nullptr;
	RasterizerCanvas::Light *lights_with_mask = nullptr;
	Rect2 shadow_rect;

	for (Map<RID, Viewport::CanvasData>::Element *E = p_viewport->canvas_map.front(); E; E = E->next()) {
		VisualServerCanvas::Canvas *canvas = static_cast<VisualServerCanvas::Canvas *>(E->get().canvas);
		const Transform2D xf = _compose_canvas_transform(p_viewport, canvas, E->get(), clip_rect.size);

		for (Set<RasterizerCanvas::Light *>::Element *F = canvas->lights.front(); F; F = F->next()) {
			RasterizerCanvas::Light *cl = F->get();
			if (!cl->enabled || !cl->texture.is_valid()) {
				continue;
			}
			Size2 tsize = VSG::storage->texture_size_with_proxy(cl->texture);
			if (tsize.x == 0 || tsize.y == 0) {
				continue;
			}
			tsize *= cl->scale;

			const Vector2 offset = tsize / 2.0;
			cl->light_rect = Rect2(-offset + cl->texture_offset, tsize);
			cl->final_transform = xf * cl->xform;

			if (clip_rect.intersects_transformed(cl->final_transform, cl->light_rect)) {
				cl->next_in_viewport = lights;
				cl->cached_texture = nullptr;
				Transform2D scale;
				scale.scale(cl->light_rect.size);
				scale.elements[2] = cl->light_rect.position;
				cl->shader_transform = (cl->final_transform * scale).affine_inverse();
				cl->shader_position = cl->final_transform.get_origin();

				if (cl->shadow_buffer.is_valid()) {
					cl->next_shadowed = lights_with_shadow;
					if (lights_with_shadow == nullptr) {
						shadow_rect = cl->final_transform.xform(cl->light_rect);
					} else {
						shadow_rect = shadow_rect.merge(cl->final_transform.xform(cl->light_rect));
					}
					lights_with_shadow = cl;
					cl->shadow_radius = cl->light_rect.size.length();
				}
				if (cl->mode == VS::CANVAS_LIGHT_MODE_MASK) {
					cl->next_masking = lights_with_mask;
					lights_with_mask = cl;
				}
				lights = cl;
			}
			VSG::canvas_render->light_internal_update(cl->light_internal, cl);
		}

		canvas_map[CanvasKey(E->key(), E->get().layer, E->get().sublayer)] = &E->get();
	}

	if (lights_with_shadow) {
		RasterizerCanvas::LightOccluderInstance *occluders = nullptr;
		for (Map<RID, Viewport::CanvasData>::Element *E = p_viewport->canvas_map.front(); E; E = E->next()) {
			VisualServerCanvas::Canvas *canvas = static_cast<VisualServerCanvas::Canvas *>(E->get().canvas);
			const Transform2D xf = _compose_canvas_transform(p_viewport, canvas, E->get(), clip_rect.size);
			for (Set<RasterizerCanvas::LightOccluderInstance *>::Element *F = canvas->occluders.front(); F; F = F->next()) {
				if (!F->get()->enabled) {
					continue;
				}
				F->get()->final_transform = xf * F->get()->xform;
				if (shadow_rect.intersects_transformed(F->get()->final_transform, F->get()->polygon_bounds)) {
					F->get()->next_occluder = occluders;
					occluders = F->get();
				}
			}
		}
		for (RasterizerCanvas::Light *light = lights_with_shadow; light; light = light->next_shadowed) {
			VSG::canvas_render->canvas_light_shadow_buffer_update(light->shadow_buffer, light->final_transform.affine_inverse(), light->item_shadow_cull_mask, light->shadow_radius / 1000.0f, (float)(light->shadow_radius * 1.1), occluders, &light->shadow_matrix);
		}
	}

	VSG::rasterizer->restore_render_target(!scenario_draw_canvas_bg && can_draw_3d);

	if (scenario_draw_canvas_bg && canvas_map.front() && canvas_map.front()->key().get_layer() > scenario_canvas_max_layer) {
		if (!can_draw_3d) {
			// Stand-in until 3D scene server: render_empty_scene(scenario, shadow_atlas).
		} else {
			_draw_3d(p_viewport, p_eye);
		}
		scenario_draw_canvas_bg = false;
	}

	for (Map<CanvasKey, Viewport::CanvasData *>::Element *E = canvas_map.front(); E; E = E->next()) {
		VisualServerCanvas::Canvas *canvas = static_cast<VisualServerCanvas::Canvas *>(E->get()->canvas);
		const Transform2D xform = _compose_canvas_transform(p_viewport, canvas, *E->get(), clip_rect.size);

		RasterizerCanvas::Light *canvas_lights = nullptr;
		for (RasterizerCanvas::Light *ptr = lights; ptr; ptr = ptr->next_in_viewport) {
			if (E->get()->layer >= ptr->min_layer && E->get()->layer <= ptr->max_layer) {
				ptr->next_in_layer = canvas_lights;
				canvas_lights = ptr;
			}
		}

		VSG::canvas->render_canvas(canvas, xform, canvas_lights, lights_with_mask, clip_rect, E->get()->layer);
		i++;

		if (scenario_draw_canvas_bg && E->key().get_layer() >= scenario_canvas_max_layer) {
			if (!can_draw_3d) {
				// Stand-in until 3D scene server: render_empty_scene(scenario, shadow_atlas).
			} else {
				_draw_3d(p_viewport, p_eye);
			}
			scenario_draw_canvas_bg = false;
		}
	}

	if (scenario_draw_canvas_bg) {
		if (!can_draw_3d) {
			// Stand-in until 3D scene server: render_empty_scene(scenario, shadow_atlas).
		} else {
			_draw_3d(p_viewport, p_eye);
		}
	}
}

// A child viewport before its parent; viewports without a screen before
// those with one.
struct ViewportSort {
	_FORCE_INLINE_ bool operator()(const VisualServerViewport::Viewport *p_left, const VisualServerViewport::Viewport *p_right) const {
		const bool left_to_screen = p_left->screen_rect.size != Size2();
		const bool right_to_screen = p_right->screen_rect.size != Size2();
		if (left_to_screen == right_to_screen) {
			return p_left->parent == p_right->self;
		}
		return right_to_screen;
	}
};

void VisualServerViewport::draw_viewports() {
	// Stand-in until AR/VR server layer: take the primary interface and call ARVRServer::_process().

	if (Engine::get_singleton()->is_editor_hint()) {
		clear_color = GLOBAL_GET("rendering/environment/default_clear_color");
	}

	if (active_viewports.size() > 1) {
		SortArray<Viewport *, ViewportSort> sorter;
		sorter.sort(active_viewports.ptrw(), active_viewports.size());
	}

	for (int i = 0; i < active_viewports.size(); i++) {
		Viewport *vp = active_viewports[i];

		if (vp->update_mode == VS::VIEWPORT_UPDATE_DISABLED) {
			continue;
		}
		ERR_CONTINUE(!vp->render_target.is_valid());

		if (vp->use_arvr) {
			// Stand-in until AR/VR server layer: the size follows the primary interface's render target size.
			vp->size = Size2i(0, 0);
		}

		const bool visible = !_rect_all_zero(vp->screen_rect) || vp->update_mode == VS::VIEWPORT_UPDATE_ALWAYS || vp->update_mode == VS::VIEWPORT_UPDATE_ONCE || (vp->update_mode == VS::VIEWPORT_UPDATE_WHEN_VISIBLE && VSG::storage->render_target_was_used(vp->render_target));
		if (!visible) {
			continue;
		}
		if (vp->size.x < 2 || vp->size.y < 2) {
			continue;
		}

		VSG::storage->render_target_clear_used(vp->render_target);

		// Without a primary AR/VR interface every viewport takes the plain path.
		VSG::storage->render_target_set_external_texture(vp->render_target, 0, 0);
		VSG::rasterizer->set_current_render_target(vp->render_target);
		VSG::scene_render->set_debug_draw_mode(vp->debug_draw);
		VSG::storage->render_info_begin_capture();

		_draw_viewport(vp, 0);

		VSG::storage->render_info_end_capture();
		static const VS::RenderInfo captured[VS::VIEWPORT_RENDER_INFO_MAX] = {
			VS::INFO_OBJECTS_IN_FRAME,
			VS::INFO_VERTICES_IN_FRAME,
			VS::INFO_MATERIAL_CHANGES_IN_FRAME,
			VS::INFO_SHADER_CHANGES_IN_FRAME,
			VS::INFO_SURFACE_CHANGES_IN_FRAME,
			VS::INFO_DRAW_CALLS_IN_FRAME,
			VS::INFO_2D_ITEMS_IN_FRAME,
			VS::INFO_2D_DRAW_CALLS_IN_FRAME,
		};
		for (int j = 0; j < VS::VIEWPORT_RENDER_INFO_MAX; j++) {
			vp->render_info[j] = VSG::storage->get_captured_render_info(captured[j]);
		}

		if (!_rect_all_zero(vp->screen_rect) && !(vp->render_direct_to_screen && VSG::rasterizer->is_low_end())) {
			VSG::rasterizer->set_current_render_target(RID());
			VSG::rasterizer->blit_render_target_to_screen(vp->render_target, vp->screen_rect, vp->screen);
		}

		if (vp->update_mode == VS::VIEWPORT_UPDATE_ONCE) {
			vp->update_mode = VS::VIEWPORT_UPDATE_DISABLED;
		}
		VSG::scene_render->set_debug_draw_mode(VS::VIEWPORT_DEBUG_DRAW_DISABLED);
	}
}

RID VisualServerViewport::viewport_create() {
	Viewport *viewport = memnew(Viewport);
	RID rid = viewport_owner.make_rid(viewport);
	viewport->self = rid;
	viewport->render_target = VSG::storage->render_target_create();
	viewport->shadow_atlas = VSG::scene_render->shadow_atlas_create();
	return rid;
}

void VisualServerViewport::viewport_set_use_arvr(RID p_viewport, bool p_use_arvr) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	if (viewport->use_arvr == p_use_arvr) {
		return;
	}
	viewport->use_arvr = p_use_arvr;
	if (!viewport->use_arvr && viewport->size.x >= 1 && viewport->size.y >= 1) {
		VSG::storage->render_target_set_size(viewport->render_target, viewport->size.x, viewport->size.y);
	}
}

void VisualServerViewport::viewport_set_size(RID p_viewport, int p_width, int p_height) {
	ERR_FAIL_COND(p_width < 0 && p_height < 0);
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->size = Size2i(p_width, p_height);
	if (!viewport->use_arvr) {
		VSG::storage->render_target_set_size(viewport->render_target, p_width, p_height);
	}
}

void VisualServerViewport::viewport_set_active(RID p_viewport, bool p_active) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	if (p_active) {
		ERR_FAIL_COND_MSG(active_viewports.find(viewport) != -1, "Can't make active a Viewport that is already active.");
		active_viewports.push_back(viewport);
	} else {
		active_viewports.erase(viewport);
	}
}

void VisualServerViewport::viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->parent = p_parent_viewport;
}

void VisualServerViewport::viewport_set_clear_mode(RID p_viewport, VS::ViewportClearMode p_clear_mode) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->clear_mode = p_clear_mode;
}

static void _render_target_to_rect(RID p_render_target, const Rect2 &p_rect) {
	VSG::storage->render_target_set_size(p_render_target, (int)p_rect.size.x, (int)p_rect.size.y);
	VSG::storage->render_target_set_position(p_render_target, (int)p_rect.position.x, (int)p_rect.position.y);
}

static void _render_target_to_own(RID p_render_target, const Size2i &p_size) {
	VSG::storage->render_target_set_position(p_render_target, 0, 0);
	VSG::storage->render_target_set_size(p_render_target, p_size.x, p_size.y);
}

void VisualServerViewport::viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect, int p_screen) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	// Only the low-end renderer draws such a viewport straight into the
	// screen, so only there does the render target follow the rectangle.
	if (VSG::rasterizer->is_low_end() && viewport->render_direct_to_screen) {
		_render_target_to_rect(viewport->render_target, p_rect);
	}
	viewport->screen_rect = p_rect;
	viewport->screen = p_screen;
}

void VisualServerViewport::viewport_set_render_direct_to_screen(RID p_viewport, bool p_enable) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	if (p_enable == viewport->render_direct_to_screen) {
		return;
	}
	if (!p_enable) {
		_render_target_to_own(viewport->render_target, viewport->size);
	}
	VSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_DIRECT_TO_SCREEN, p_enable);
	viewport->render_direct_to_screen = p_enable;
	if (VSG::rasterizer->is_low_end() && !_rect_all_zero(viewport->screen_rect) && p_enable) {
		_render_target_to_rect(viewport->render_target, viewport->screen_rect);
	}
}

void VisualServerViewport::viewport_detach(RID p_viewport) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	if (VSG::rasterizer->is_low_end() && viewport->render_direct_to_screen) {
		_render_target_to_own(viewport->render_target, viewport->size);
	}
	viewport->screen_rect = Rect2();
	viewport->screen = 0;
}

void VisualServerViewport::viewport_set_update_mode(RID p_viewport, VS::ViewportUpdateMode p_mode) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->update_mode = p_mode;
}

void VisualServerViewport::viewport_set_vflip(RID p_viewport, bool p_enable) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_VFLIP, p_enable);
}

RID VisualServerViewport::viewport_get_texture(RID p_viewport) const {
	const Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND_V(!viewport, RID());
	return VSG::storage->render_target_get_texture(viewport->render_target);
}

void VisualServerViewport::viewport_set_hide_scenario(RID p_viewport, bool p_hide) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->hide_scenario = p_hide;
}

void VisualServerViewport::viewport_set_hide_canvas(RID p_viewport, bool p_hide) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->hide_canvas = p_hide;
}

void VisualServerViewport::viewport_set_disable_environment(RID p_viewport, bool p_disable) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->disable_environment = p_disable;
}

void VisualServerViewport::viewport_set_disable_3d(RID p_viewport, bool p_disable) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->disable_3d = p_disable;
}

void VisualServerViewport::viewport_set_keep_3d_linear(RID p_viewport, bool p_keep_3d_linear) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->keep_3d_linear = p_keep_3d_linear;
	VSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_KEEP_3D_LINEAR, p_keep_3d_linear);
}

void VisualServerViewport::viewport_attach_camera(RID p_viewport, RID p_camera) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->camera = p_camera;
}

void VisualServerViewport::viewport_set_scenario(RID p_viewport, RID p_scenario) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->scenario = p_scenario;
}

void VisualServerViewport::viewport_attach_canvas(RID p_viewport, RID p_canvas) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	ERR_FAIL_COND(viewport->canvas_map.has(p_canvas));
	VisualServerCanvas::Canvas *canvas = VSG::canvas->canvas_owner.getornull(p_canvas);
	ERR_FAIL_COND(!canvas);

	canvas->viewports.insert(p_viewport);
	Viewport::CanvasData &data = viewport->canvas_map[p_canvas];
	data.canvas = canvas;
	data.transform = Transform2D();
	data.layer = 0;
	data.sublayer = 0;
}

void VisualServerViewport::viewport_remove_canvas(RID p_viewport, RID p_canvas) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VisualServerCanvas::Canvas *canvas = VSG::canvas->canvas_owner.getornull(p_canvas);
	ERR_FAIL_COND(!canvas);

	viewport->canvas_map.erase(p_canvas);
	canvas->viewports.erase(p_viewport);
}

void VisualServerViewport::viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_offset) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	ERR_FAIL_COND(!viewport->canvas_map.has(p_canvas));
	viewport->canvas_map[p_canvas].transform = p_offset;
}

void VisualServerViewport::viewport_set_transparent_background(RID p_viewport, bool p_enabled) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_TRANSPARENT, p_enabled);
	viewport->transparent_background = p_enabled;
}

void VisualServerViewport::viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->global_canvas_transform = p_transform;
}

void VisualServerViewport::viewport_set_canvas_stacking(RID p_viewport, RID p_canvas, int p_layer, int p_sublayer) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	ERR_FAIL_COND(!viewport->canvas_map.has(p_canvas));
	viewport->canvas_map[p_canvas].layer = p_layer;
	viewport->canvas_map[p_canvas].sublayer = p_sublayer;
}

void VisualServerViewport::viewport_set_shadow_atlas_size(RID p_viewport, int p_size) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->shadow_atlas_size = p_size;
	VSG::scene_render->shadow_atlas_set_size(viewport->shadow_atlas, viewport->shadow_atlas_size);
}

void VisualServerViewport::viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdiv) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VSG::scene_render->shadow_atlas_set_quadrant_subdivision(viewport->shadow_atlas, p_quadrant, p_subdiv);
}

void VisualServerViewport::viewport_set_msaa(RID p_viewport, VS::ViewportMSAA p_msaa) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VSG::storage->render_target_set_msaa(viewport->render_target, p_msaa);
}

void VisualServerViewport::viewport_set_use_fxaa(RID p_viewport, bool p_fxaa) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VSG::storage->render_target_set_use_fxaa(viewport->render_target, p_fxaa);
}

void VisualServerViewport::viewport_set_use_debanding(RID p_viewport, bool p_debanding) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VSG::storage->render_target_set_use_debanding(viewport->render_target, p_debanding);
}

void VisualServerViewport::viewport_set_sharpen_intensity(RID p_viewport, float p_intensity) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VSG::storage->render_target_set_sharpen_intensity(viewport->render_target, p_intensity);
}

void VisualServerViewport::viewport_set_hdr(RID p_viewport, bool p_enabled) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_HDR, p_enabled);
}

void VisualServerViewport::viewport_set_use_32_bpc_depth(RID p_viewport, bool p_enabled) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_USE_32_BPC_DEPTH, p_enabled);
}

void VisualServerViewport::viewport_set_usage(RID p_viewport, VS::ViewportUsage p_usage) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	// Flags per usage: no 3D, no 3D effects, no sampling.
	static const bool flags[4][3] = {
		{ true, true, false },
		{ true, true, true },
		{ false, false, false },
		{ false, true, false },
	};
	if (p_usage < 0 || p_usage > 3) {
		return;
	}
	VSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_NO_3D, flags[p_usage][0]);
	VSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_NO_3D_EFFECTS, flags[p_usage][1]);
	VSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_NO_SAMPLING, flags[p_usage][2]);
	viewport->disable_3d_by_usage = flags[p_usage][0];
}

int VisualServerViewport::viewport_get_render_info(RID p_viewport, VS::ViewportRenderInfo p_info) {
	ERR_FAIL_INDEX_V(p_info, VS::VIEWPORT_RENDER_INFO_MAX, -1);
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	if (!viewport) {
		return 0;
	}
	return viewport->render_info[p_info];
}

void VisualServerViewport::viewport_set_debug_draw(RID p_viewport, VS::ViewportDebugDraw p_draw) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->debug_draw = p_draw;
}

bool VisualServerViewport::free(RID p_rid) {
	if (!viewport_owner.owns(p_rid)) {
		return false;
	}
	Viewport *viewport = viewport_owner.getornull(p_rid);

	VSG::storage->free(viewport->render_target);
	VSG::scene_render->free(viewport->shadow_atlas);

	while (viewport->canvas_map.front()) {
		const RID canvas = viewport->canvas_map.front()->key();
		viewport_remove_canvas(p_rid, canvas);
		// A canvas the canvas server no longer holds must not stall the loop.
		viewport->canvas_map.erase(canvas);
	}
	viewport_set_scenario(p_rid, RID());
	active_viewports.erase(viewport);

	viewport_owner.free(p_rid);
	memdelete(viewport);
	return true;
}

void VisualServerViewport::set_default_clear_color(const Color &p_color) {
	clear_color = p_color;
}

// Viewports still registered when the server goes are released with it.
VisualServerViewport::~VisualServerViewport() {
	List<RID> owned;
	viewport_owner.get_owned_list(&owned);
	for (List<RID>::Element *E = owned.front(); E; E = E->next()) {
		Viewport *viewport = viewport_owner.getornull(E->get());
		viewport_owner.free(E->get());
		memdelete(viewport);
	}
}
