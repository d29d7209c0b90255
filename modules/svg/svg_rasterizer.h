#ifndef SVG_RASTERIZER_H
#define SVG_RASTERIZER_H

#include "modules/svg/svg_document.h"

// Anti-aliased rendering of a parsed document into RGBA8 pixels (not
// premultiplied), drawn over transparent black. Each rasterizer keeps its
// own scratch buffers: renders on several threads use one each.
class SVGRasterizer {
public:
	struct Edge {
		float x0, y0, x1, y1;
		int dir;
	};

	// Document point (x, y) lands on pixel (x * scale + tx, y * scale + ty).
	void rasterize(const svg::Document *p_document, float p_tx, float p_ty, float p_scale, unsigned char *r_pixels, int p_width, int p_height, int p_stride);

private:
	std::vector<float> points; // Flattened polyline of the current path.
	std::vector<Edge> edges;
	std::vector<float> coverage;
	std::vector<uint8_t> premultiplied;
	int width = 0;
	int height = 0;

	void flatten_cubic(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, int p_depth);
	void flatten_path(const svg::Path &p_path, float p_tx, float p_ty, float p_scale);
	void add_edge(float x0, float y0, float x1, float y1);
	void add_polygon(const float *p_points, int p_count);
	void add_stroke(bool p_closed, const svg::Shape &p_shape, float p_width);
	void add_round(float cx, float cy, float r);
	void fill(const svg::Paint &p_paint, bool p_even_odd, float p_tx, float p_ty, float p_scale);
};

#endif // SVG_RASTERIZER_H
