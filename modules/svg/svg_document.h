#ifndef SVG_DOCUMENT_H
#define SVG_DOCUMENT_H

#include <stdint.h>

#include <memory>
#include <vector>

// A parsed SVG document reduced to what the rasteriser draws: shapes made
// of cubic Bezier paths in document pixels (every transform applied), each
// with a fill and a stroke paint.
//
// Colour words hold red in bits 0-7, green 8-15, blue 16-23 and alpha
// 24-31.

namespace svg {

struct GradientStop {
	uint32_t color = 0;
	float offset = 0;
};

enum PaintType {
	PAINT_NONE,
	PAINT_COLOR,
	PAINT_LINEAR_GRADIENT,
	PAINT_RADIAL_GRADIENT,
};

enum Spread {
	SPREAD_PAD,
	SPREAD_REFLECT,
	SPREAD_REPEAT,
};

struct Paint {
	PaintType type = PAINT_NONE;
	uint32_t color = 0;
	// Gradients: stops in offset order, and the map from document pixels to
	// gradient space (x along a linear gradient from 0 to 1; the distance
	// from the centre in radii for a radial one).
	std::vector<GradientStop> stops;
	float to_gradient[6] = { 1, 0, 0, 1, 0, 0 };
	Spread spread = SPREAD_PAD;
};

enum LineJoin {
	JOIN_MITER,
	JOIN_ROUND,
	JOIN_BEVEL,
};

enum LineCap {
	CAP_BUTT,
	CAP_ROUND,
	CAP_SQUARE,
};

// Start point, then three points per cubic segment.
struct Path {
	std::vector<float> points;
	bool closed = false;
};

struct Shape {
	Paint fill;
	Paint stroke;
	float stroke_width = 1;
	float miter_limit = 4;
	LineJoin join = JOIN_MITER;
	LineCap cap = CAP_BUTT;
	bool even_odd = false;
	std::vector<Path> paths;
};

struct Document {
	float width = 0;
	float height = 0;
	std::vector<Shape> shapes;
};

// Parses zero-terminated SVG text; null when it holds no <svg> element.
std::unique_ptr<Document> parse(const char *p_text);

} // namespace svg

#endif // SVG_DOCUMENT_H
