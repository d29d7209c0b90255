// Records canvas polygon and triangle-array commands with random points,
// indices, colours, UVs, bones, weights and counts on a raster server over
// the recording renderer, then measures the item's rect (which walks the
// bones against the skeleton) and renders it. A recorded command must keep
// every index and its draw count within the arrays it carries.

#include "core/engine.h"
#include "core/project_settings.h"
#include "fuzz/fuzz_common.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/servers/recording_rasterizer.h"

#include <stdint.h>
#include <string.h>

namespace {

struct Reader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;

	uint8_t byte() { return pos < size ? data[pos++] : 0; }
	int small() { return int(int8_t(byte())); }
	float real() {
		if (byte() & 1) {
			uint32_t bits = 0;
			for (int i = 0; i < 4; i++) {
				bits |= uint32_t(byte()) << (8 * i);
			}
			float f;
			memcpy(&f, &bits, 4);
			return f;
		}
		return float(small());
	}
	// A length near p_near most of the time, so that the count checks pass
	// and the later ones are reached.
	int length(int p_near) {
		const uint8_t b = byte();
		return (b & 3) ? p_near * (b & 3) / 2 + (b >> 6) - 1 : (b >> 2);
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static VisualServerRaster *server = nullptr;
	static RecordingRasterizer *rasterizer = nullptr;
	static RID canvas, viewport, skeleton;
	if (!server) {
		fuzz_silence_engine();
		memnew(Engine);
		memnew(ProjectSettings);
		Rasterizer::set_create_func(&RecordingRasterizer::_create);
		server = memnew(VisualServerRaster);
		rasterizer = static_cast<RecordingRasterizer *>(VSG::rasterizer);
		canvas = server->canvas_create();
		viewport = server->viewport_create();
		server->viewport_set_size(viewport, 64, 64);
		server->viewport_set_update_mode(viewport, VS::VIEWPORT_UPDATE_ALWAYS);
		server->viewport_set_active(viewport, true);
		server->viewport_attach_canvas(viewport, canvas);
		skeleton = rasterizer->own_log.mint();
	}
	RasterLog &log = rasterizer->own_log;
	log.clear();

	Reader r{ p_data, p_size };
	const RID ci = server->canvas_item_create();
	server->canvas_item_set_parent(ci, canvas);
	log.bone_counts[skeleton] = r.byte() & 7;
	if (r.byte() & 1) {
		server->canvas_item_attach_skeleton(ci, skeleton);
	}

	const int commands = 1 + (r.byte() & 3);
	for (int c = 0; c < commands; c++) {
		const int points_count = r.byte() & 31;
		Vector<Point2> points;
		for (int i = 0; i < points_count; i++) {
			points.push_back(Vector2(r.real(), r.real()));
		}
		Vector<Color> colors;
		colors.resize(MAX(0, r.length(points_count)));
		Vector<Point2> uvs;
		uvs.resize(MAX(0, r.length(points_count)));
		if (r.byte() & 1) {
			server->canvas_item_add_polygon(ci, points, colors, uvs);
			continue;
		}
		Vector<int> indices;
		const int index_count = MAX(0, r.length(points_count));
		for (int i = 0; i < index_count; i++) {
			indices.push_back(r.small());
		}
		Vector<int> bones;
		const int bone_count = MAX(0, r.length(points_count * 4));
		for (int i = 0; i < bone_count; i++) {
			bones.push_back(r.small());
		}
		Vector<float> weights;
		const int weight_count = MAX(0, r.length(points_count * 4));
		for (int i = 0; i < weight_count; i++) {
			weights.push_back(r.real());
		}
		server->canvas_item_add_triangle_array(ci, indices, points, colors, uvs, bones, weights, RID(), r.small());
	}

	VisualServerCanvas::Item *item = VSG::canvas->canvas_item_owner.getornull(ci);
	for (int i = 0; i < item->commands.size(); i++) {
		if (item->commands[i]->type != RasterizerCanvas::Item::Command::TYPE_POLYGON) {
			continue;
		}
		const RasterizerCanvas::Item::CommandPolygon *p = static_cast<RasterizerCanvas::Item::CommandPolygon *>(item->commands[i]);
		const int vc = p->points.size();
		for (int j = 0; j < p->indices.size(); j++) {
			FUZZ_CHECK(p->indices[j] >= 0 && p->indices[j] < vc);
		}
		FUZZ_CHECK(p->count >= 0 && p->count <= (p->indices.empty() ? vc : p->indices.size()));
	}
	item->get_rect();
	server->draw(false, 0);
	server->free(ci);
	return 0;
}
