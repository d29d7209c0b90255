#ifndef RASTER_FIXTURE_H
#define RASTER_FIXTURE_H

// The tests' set-up for the raster server: an engine and settings store,
// the recording rasterizer installed as the renderer, and a
// VisualServerRaster built on it.

#include "core/engine.h"
#include "core/project_settings.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_raster.h"
#include "servers/visual/visual_server_viewport.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"
#include "tests/servers/recording_rasterizer.h"

#include <gtest/gtest.h>

class RasterTest : public ::testing::Test {
protected:
	TestOS os;
	Engine *engine = nullptr;
	ProjectSettings *settings = nullptr;
	VisualServerRaster *vs = nullptr;
	RecordingRasterizer *rasterizer = nullptr;
	RasterLog *log = nullptr;

	void SetUp() override {
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		settings = memnew(ProjectSettings);
		Rasterizer::set_create_func(&RecordingRasterizer::_create);
		vs = memnew(VisualServerRaster);
		rasterizer = static_cast<RecordingRasterizer *>(VSG::rasterizer);
		log = &rasterizer->own_log;
		VisualServerRaster::changes[0] = 0;
		VisualServerRaster::changes[1] = 0;
	}

	void TearDown() override {
		memdelete(vs);
		Rasterizer::set_create_func(nullptr);
		memdelete(settings);
		if (engine) {
			memdelete(engine);
		}
	}

	VisualServerCanvas::Item *item(RID p_rid) { return VSG::canvas->canvas_item_owner.getornull(p_rid); }
	RasterizerCanvas::Light *light(RID p_rid) { return VSG::canvas->canvas_light_owner.getornull(p_rid); }
	RasterizerCanvas::LightOccluderInstance *occluder(RID p_rid) { return VSG::canvas->canvas_light_occluder_owner.getornull(p_rid); }
	VisualServerCanvas::LightOccluderPolygon *polygon(RID p_rid) { return VSG::canvas->canvas_light_occluder_polygon_owner.getornull(p_rid); }
	VisualServerViewport::Viewport *viewport(RID p_rid) { return VSG::viewport->viewport_owner.getornull(p_rid); }

	// A canvas on an active 100 x 100 viewport attached to a screen.
	RID make_viewport(RID p_canvas, int p_w = 100, int p_h = 100) {
		RID vp = vs->viewport_create();
		vs->viewport_set_size(vp, p_w, p_h);
		vs->viewport_attach_to_screen(vp, Rect2(0, 0, p_w, p_h));
		vs->viewport_set_active(vp, true);
		if (p_canvas.is_valid()) {
			vs->viewport_attach_canvas(vp, p_canvas);
		}
		return vp;
	}

	RID rect_item(RID p_parent, const Rect2 &p_rect = Rect2(0, 0, 10, 10)) {
		RID ci = vs->canvas_item_create();
		vs->canvas_item_set_parent(ci, p_parent);
		vs->canvas_item_add_rect(ci, p_rect, Color(1, 1, 1));
		return ci;
	}

	// The items handed to the renderer, in draw order, with their z.
	std::vector<std::pair<int, RasterizerCanvas::Item *>> drawn() const {
		std::vector<std::pair<int, RasterizerCanvas::Item *>> out;
		for (const RasterLog::Batch &b : log->batches) {
			for (RasterizerCanvas::Item *it : b.items) {
				out.push_back({ b.z, it });
			}
		}
		return out;
	}
};

#endif // RASTER_FIXTURE_H
