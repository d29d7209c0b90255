#ifndef VISUAL_SERVER_VIEWPORT_H
#define VISUAL_SERVER_VIEWPORT_H

// Viewports: a render target with what is drawn into it each frame (3D
// through the scene server, attached canvases with their lights and
// occluders) and where the result goes (a screen rectangle). draw_viewports
// draws every active viewport once per frame.

#include "core/map.h"
#include "core/rid.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual_server.h"

class VisualServerViewport {
public:
	// The canvas records of the canvas server derive from this, so that a
	// viewport can hold them without knowing the canvas server.
	struct CanvasBase : public RID_Data {
	};

	struct CanvasKey {
		int64_t stacking = 0;
		RID canvas;
		bool operator<(const CanvasKey &p_other) const {
			if (stacking == p_other.stacking) {
				return canvas < p_other.canvas;
			}
			return stacking < p_other.stacking;
		}
		int get_layer() const { return int(stacking >> 32); }
		CanvasKey() {}
		CanvasKey(const RID &p_canvas, int p_layer, int p_sublayer)
		    : canvas(p_canvas) {
			int64_t sign = p_layer < 0 ? -1 : 1;
			stacking = sign * (((int64_t)ABS(p_layer)) << 32) + p_sublayer;
		}
	};

	struct Viewport : public RID_Data {
		struct CanvasData {
			CanvasBase *canvas = nullptr;
			Transform2D transform;
			int layer = 0;
			int sublayer = 0;
		};

		RID self;
		RID parent;
		bool use_arvr = false;
		Size2i size;
		RID camera;
		RID scenario;
		VS::ViewportUpdateMode update_mode = VS::VIEWPORT_UPDATE_WHEN_VISIBLE;
		RID render_target;
		int screen = 0;
		Rect2 screen_rect;
		bool render_direct_to_screen = false;
		bool hide_scenario = false;
		bool hide_canvas = false;
		bool disable_environment = false;
		bool disable_3d = false;
		bool disable_3d_by_usage = false;
		bool keep_3d_linear = false;
		RID shadow_atlas;
		int shadow_atlas_size = 0;
		int render_info[VS::VIEWPORT_RENDER_INFO_MAX] = {};
		VS::ViewportDebugDraw debug_draw = VS::VIEWPORT_DEBUG_DRAW_DISABLED;
		VS::ViewportClearMode clear_mode = VS::VIEWPORT_CLEAR_ALWAYS;
		bool transparent_background = false;
		Transform2D global_canvas_transform;
		Map<RID, CanvasData> canvas_map;
	};

	mutable RID_Owner<Viewport> viewport_owner;
	Vector<Viewport *> active_viewports;
	Color clear_color = Color(0, 0, 0, 1);

private:
	Transform2D _compose_canvas_transform(Viewport *p_viewport, VisualServerViewport::CanvasBase *p_canvas, const Viewport::CanvasData &p_data, const Vector2 &p_vp_size) const;
	void _draw_3d(Viewport *p_viewport, int p_eye);
	void _draw_viewport(Viewport *p_viewport, int p_eye);

public:
	RID viewport_create();
	void viewport_set_use_arvr(RID p_viewport, bool p_use_arvr);
	void viewport_set_size(RID p_viewport, int p_width, int p_height);
	void viewport_set_active(RID p_viewport, bool p_active);
	void viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport);
	void viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect = Rect2(), int p_screen = 0);
	void viewport_set_render_direct_to_screen(RID p_viewport, bool p_enable);
	void viewport_detach(RID p_viewport);
	void viewport_set_update_mode(RID p_viewport, VS::ViewportUpdateMode p_mode);
	void viewport_set_vflip(RID p_viewport, bool p_enable);
	void viewport_set_clear_mode(RID p_viewport, VS::ViewportClearMode p_clear_mode);
	RID viewport_get_texture(RID p_viewport) const;
	void viewport_set_hide_scenario(RID p_viewport, bool p_hide);
	void viewport_set_hide_canvas(RID p_viewport, bool p_hide);
	void viewport_set_disable_environment(RID p_viewport, bool p_disable);
	void viewport_set_disable_3d(RID p_viewport, bool p_disable);
	void viewport_set_keep_3d_linear(RID p_viewport, bool p_keep_3d_linear);
	void viewport_attach_camera(RID p_viewport, RID p_camera);
	void viewport_set_scenario(RID p_viewport, RID p_scenario);
	void viewport_attach_canvas(RID p_viewport, RID p_canvas);
	void viewport_remove_canvas(RID p_viewport, RID p_canvas);
	void viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_offset);
	void viewport_set_transparent_background(RID p_viewport, bool p_enabled);
	void viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform);
	void viewport_set_canvas_stacking(RID p_viewport, RID p_canvas, int p_layer, int p_sublayer);
	void viewport_set_shadow_atlas_size(RID p_viewport, int p_size);
	void viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdiv);
	void viewport_set_msaa(RID p_viewport, VS::ViewportMSAA p_msaa);
	void viewport_set_use_fxaa(RID p_viewport, bool p_fxaa);
	void viewport_set_use_debanding(RID p_viewport, bool p_debanding);
	void viewport_set_sharpen_intensity(RID p_viewport, float p_intensity);
	void viewport_set_hdr(RID p_viewport, bool p_enabled);
	void viewport_set_use_32_bpc_depth(RID p_viewport, bool p_enabled);
	void viewport_set_usage(RID p_viewport, VS::ViewportUsage p_usage);
	virtual int viewport_get_render_info(RID p_viewport, VS::ViewportRenderInfo p_info);
	virtual void viewport_set_debug_draw(RID p_viewport, VS::ViewportDebugDraw p_draw);

	void set_default_clear_color(const Color &p_color);
	bool free(RID p_rid);
	void draw_viewports();

	virtual ~VisualServerViewport();
};

#endif // VISUAL_SERVER_VIEWPORT_H
