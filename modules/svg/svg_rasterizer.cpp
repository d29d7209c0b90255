#include "modules/svg/svg_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Sub-scanlines per pixel row; across a row coverage is exact.
const int SUBSAMPLES = 5;
// Largest distance, in pixels, between a curve and its flattened form.
const float TOLERANCE = 0.25f;
// Coordinates are kept within this range before they become indices.
const float COORD_LIMIT = 1e7f;

inline float limit(float v) {
	return std::isfinite(v) ? std::clamp(v, -COORD_LIMIT, COORD_LIMIT) : 0.0f;
}

} // namespace

void SVGRasterizer::flatten_cubic(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, int p_depth) {
	const float dx = x3 - x0, dy = y3 - y0;
	const float chord2 = dx * dx + dy * dy;
	bool flat;
	if (chord2 > 1e-6f) {
		// Control points within the tolerance of the chord.
		const float d1 = std::fabs((x1 - x3) * dy - (y1 - y3) * dx);
		const float d2 = std::fabs((x2 - x3) * dy - (y2 - y3) * dx);
		flat = (d1 + d2) * (d1 + d2) <= TOLERANCE * TOLERANCE * chord2;
	} else {
		// A loop back to its start: flat only when its controls stay close.
		flat = std::fabs(x1 - x0) + std::fabs(y1 - y0) + std::fabs(x2 - x0) + std::fabs(y2 - y0) <= TOLERANCE;
	}
	if (flat || p_depth >= 10) {
		points.push_back(x3);
		points.push_back(y3);
		return;
	}
	const float x01 = (x0 + x1) * 0.5f, y01 = (y0 + y1) * 0.5f;
	const float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
	const float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
	const float xa = (x01 + x12) * 0.5f, ya = (y01 + y12) * 0.5f;
	const float xb = (x12 + x23) * 0.5f, yb = (y12 + y23) * 0.5f;
	const float xm = (xa + xb) * 0.5f, ym = (ya + yb) * 0.5f;
	flatten_cubic(x0, y0, x01, y01, xa, ya, xm, ym, p_depth + 1);
	flatten_cubic(xm, ym, xb, yb, x23, y23, x3, y3, p_depth + 1);
}

void SVGRasterizer::flatten_path(const svg::Path &p_path, float p_tx, float p_ty, float p_scale) {
	points.clear();
	const std::vector<float> &p = p_path.points;
	if (p.size() < 2) {
		return;
	}
	auto px = [&](size_t i) { return limit(p[i] * p_scale + p_tx); };
	auto py = [&](size_t i) { return limit(p[i] * p_scale + p_ty); };
	points.push_back(px(0));
	points.push_back(py(1));
	for (size_t i = 2; i + 5 < p.size(); i += 6) {
		flatten_cubic(px(i - 2), py(i - 1), px(i), py(i + 1), px(i + 2), py(i + 3), px(i + 4), py(i + 5), 0);
	}
	// Consecutive repeats carry no direction.
	size_t out = 2;
	for (size_t i = 2; i + 1 < points.size(); i += 2) {
		if (std::fabs(points[i] - points[out - 2]) > 1e-4f || std::fabs(points[i + 1] - points[out - 1]) > 1e-4f) {
			points[out] = points[i];
			points[out + 1] = points[i + 1];
			out += 2;
		}
	}
	points.resize(out);
}

void SVGRasterizer::add_edge(float x0, float y0, float x1, float y1) {
	if (y0 == y1) {
		return; // Crosses no sub-scanline.
	}
	Edge e;
	if (y0 < y1) {
		e = { x0, y0, x1, y1, 1 };
	} else {
		e = { x1, y1, x0, y0, -1 };
	}
	edges.push_back(e);
}

// A closed polygon turned to positive orientation, so that pieces of one
// stroke add up under the non-zero rule instead of cancelling.
void SVGRasterizer::add_polygon(const float *p_points, int p_count) {
	double area = 0;
	for (int i = 0; i < p_count; i++) {
		const int j = (i + 1) % p_count;
		area += double(p_points[i * 2]) * p_points[j * 2 + 1] - double(p_points[j * 2]) * p_points[i * 2 + 1];
	}
	for (int i = 0; i < p_count; i++) {
		const int j = (i + 1) % p_count;
		if (area >= 0) {
			add_edge(p_points[i * 2], p_points[i * 2 + 1], p_points[j * 2], p_points[j * 2 + 1]);
		} else {
			add_edge(p_points[j * 2], p_points[j * 2 + 1], p_points[i * 2], p_points[i * 2 + 1]);
		}
	}
}

void SVGRasterizer::add_round(float cx, float cy, float r) {
	const int segments = std::clamp(int(r * 2) + 8, 8, 128);
	float poly[128 * 2];
	for (int i = 0; i < segments; i++) {
		const float a = float(i) * 2.0f * float(M_PI) / segments;
		poly[i * 2] = cx + std::cos(a) * r;
		poly[i * 2 + 1] = cy + std::sin(a) * r;
	}
	add_polygon(poly, segments);
}

void SVGRasterizer::add_stroke(bool p_closed, const svg::Shape &p_shape, float p_width) {
	int n = int(points.size() / 2);
	if (p_closed && n > 2 && std::fabs(points[0] - points[(n - 1) * 2]) < 1e-4f && std::fabs(points[1] - points[(n - 1) * 2 + 1]) < 1e-4f) {
		n--; // The closing point repeats the first.
	}
	if (n == 0) {
		return;
	}
	const float hw = p_width * 0.5f;
	const float *p = points.data();
	if (n == 1) {
		if (p_shape.cap == svg::CAP_ROUND) {
			add_round(p[0], p[1], hw);
		} else if (p_shape.cap == svg::CAP_SQUARE) {
			const float sq[8] = { p[0] - hw, p[1] - hw, p[0] + hw, p[1] - hw, p[0] + hw, p[1] + hw, p[0] - hw, p[1] + hw };
			add_polygon(sq, 4);
		}
		return;
	}
	auto direction = [&](int a, int b, float &r_x, float &r_y) {
		const float dx = p[b * 2] - p[a * 2], dy = p[b * 2 + 1] - p[a * 2 + 1];
		const float len = std::sqrt(dx * dx + dy * dy);
		r_x = len > 0 ? dx / len : 1;
		r_y = len > 0 ? dy / len : 0;
	};
	const int segments = p_closed ? n : n - 1;
	for (int i = 0; i < segments; i++) {
		const int j = (i + 1) % n;
		float dx, dy;
		direction(i, j, dx, dy);
		const float nx = -dy * hw, ny = dx * hw;
		const float quad[8] = { p[i * 2] + nx, p[i * 2 + 1] + ny, p[j * 2] + nx, p[j * 2 + 1] + ny, p[j * 2] - nx, p[j * 2 + 1] - ny, p[i * 2] - nx, p[i * 2 + 1] - ny };
		add_polygon(quad, 4);
	}
	// Joins.
	for (int v = p_closed ? 0 : 1; v < (p_closed ? n : n - 1); v++) {
		const int prev = (v + n - 1) % n, next = (v + 1) % n;
		float d1x, d1y, d2x, d2y;
		direction(prev, v, d1x, d1y);
		direction(v, next, d2x, d2y);
		const float cross = d1x * d2y - d1y * d2x;
		const float dot = d1x * d2x + d1y * d2y;
		if (std::fabs(cross) < 1e-6f && dot > 0) {
			continue; // Straight on.
		}
		const float vx = p[v * 2], vy = p[v * 2 + 1];
		if (p_shape.join == svg::JOIN_ROUND) {
			add_round(vx, vy, hw);
			continue;
		}
		// The outer side is opposite to the turn.
		const float side = cross > 0 ? -1.0f : 1.0f;
		const float n1x = -d1y * side, n1y = d1x * side;
		const float n2x = -d2y * side, n2y = d2x * side;
		float mx = n1x + n2x, my = n1y + n2y;
		const float mlen = std::sqrt(mx * mx + my * my);
		const float cos_half = mlen > 1e-6f ? (mx * n1x + my * n1y) / mlen : 0;
		if (p_shape.join == svg::JOIN_MITER && cos_half > 1e-6f && 1.0f / cos_half <= p_shape.miter_limit) {
			mx = mx / mlen * hw / cos_half;
			my = my / mlen * hw / cos_half;
			const float miter[8] = { vx, vy, vx + n1x * hw, vy + n1y * hw, vx + mx, vy + my, vx + n2x * hw, vy + n2y * hw };
			add_polygon(miter, 4);
		} else {
			const float bevel[6] = { vx, vy, vx + n1x * hw, vy + n1y * hw, vx + n2x * hw, vy + n2y * hw };
			add_polygon(bevel, 3);
		}
	}
	if (p_closed) {
		return;
	}
	// Caps: the start looks back along the first segment, the end forward
	// along the last.
	for (int end = 0; end < 2; end++) {
		const int at = end ? n - 1 : 0;
		float dx, dy;
		if (end) {
			direction(n - 2, n - 1, dx, dy);
		} else {
			direction(1, 0, dx, dy);
		}
		const float x = p[at * 2], y = p[at * 2 + 1];
		if (p_shape.cap == svg::CAP_ROUND) {
			add_round(x, y, hw);
		} else if (p_shape.cap == svg::CAP_SQUARE) {
			const float nx = -dy * hw, ny = dx * hw;
			const float sq[8] = { x + nx, y + ny, x + nx + dx * hw, y + ny + dy * hw, x - nx + dx * hw, y - ny + dy * hw, x - nx, y - ny };
			add_polygon(sq, 4);
		}
	}
}

void SVGRasterizer::fill(const svg::Paint &p_paint, bool p_even_odd, float p_tx, float p_ty, float p_scale) {
	if (edges.empty()) {
		return;
	}
	// The paint as premultiplied colours: one for a solid paint, 256 along
	// a gradient.
	float lut[256][4];
	const bool gradient = p_paint.type == svg::PAINT_LINEAR_GRADIENT || p_paint.type == svg::PAINT_RADIAL_GRADIENT;
	auto unpack = [](uint32_t c, float *r_rgba) {
		for (int k = 0; k < 4; k++) {
			r_rgba[k] = float((c >> (8 * k)) & 255);
		}
	};
	if (gradient) {
		const std::vector<svg::GradientStop> &stops = p_paint.stops;
		for (int i = 0; i < 256; i++) {
			const float t = i / 255.0f;
			float c[4];
			if (t <= stops.front().offset) {
				unpack(stops.front().color, c);
			} else if (t >= stops.back().offset) {
				unpack(stops.back().color, c);
			} else {
				size_t k = 1;
				while (k < stops.size() - 1 && stops[k].offset < t) {
					k++;
				}
				float a[4], b[4];
				unpack(stops[k - 1].color, a);
				unpack(stops[k].color, b);
				const float span = stops[k].offset - stops[k - 1].offset;
				const float f = span > 0 ? (t - stops[k - 1].offset) / span : 1.0f;
				for (int j = 0; j < 4; j++) {
					c[j] = a[j] + (b[j] - a[j]) * f;
				}
			}
			for (int j = 0; j < 3; j++) {
				lut[i][j] = c[j] * c[3] / 255.0f;
			}
			lut[i][3] = c[3];
		}
	} else {
		unpack(p_paint.color, lut[0]);
		for (int j = 0; j < 3; j++) {
			lut[0][j] = lut[0][j] * lut[0][3] / 255.0f;
		}
	}

	std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.y0 < b.y0; });
	float y_max = edges[0].y1;
	for (const Edge &e : edges) {
		y_max = std::max(y_max, e.y1);
	}
	const int row_start = std::max(0, int(std::floor(edges[0].y0)));
	const int row_end = std::min(height - 1, int(std::ceil(y_max)));
	std::vector<Edge> active;
	std::vector<std::pair<float, int>> crossings;
	size_t next_edge = 0;
	const float *g = p_paint.to_gradient;
	for (int y = row_start; y <= row_end; y++) {
		int span_min = width, span_max = -1;
		for (int s = 0; s < SUBSAMPLES; s++) {
			const float sy = y + (s + 0.5f) / SUBSAMPLES;
			while (next_edge < edges.size() && edges[next_edge].y0 <= sy) {
				active.push_back(edges[next_edge++]);
			}
			crossings.clear();
			size_t keep = 0;
			for (size_t i = 0; i < active.size(); i++) {
				const Edge &e = active[i];
				if (e.y1 <= sy) {
					continue; // Ended above: dropped.
				}
				active[keep++] = e;
				const float x = e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
				crossings.emplace_back(x, e.dir);
			}
			active.resize(keep);
			std::sort(crossings.begin(), crossings.end());
			int winding = 0;
			for (size_t i = 0; i + 1 < crossings.size(); i++) {
				winding += crossings[i].second;
				const bool inside = p_even_odd ? (winding & 1) != 0 : winding != 0;
				if (!inside) {
					continue;
				}
				float xa = std::max(crossings[i].first, 0.0f);
				float xb = std::min(crossings[i + 1].first, float(width));
				if (xb <= xa) {
					continue;
				}
				const int ia = int(xa), ib = int(xb);
				const float w = 1.0f / SUBSAMPLES;
				if (ia == ib) {
					coverage[ia] += (xb - xa) * w;
				} else {
					coverage[ia] += (ia + 1 - xa) * w;
					for (int k = ia + 1; k < ib; k++) {
						coverage[k] += w;
					}
					if (ib < width) {
						coverage[ib] += (xb - ib) * w;
					}
				}
				span_min = std::min(span_min, ia);
				span_max = std::max(span_max, std::min(ib, width - 1));
			}
		}
		for (int x = span_min; x <= span_max; x++) {
			const float c = std::min(coverage[x], 1.0f);
			coverage[x] = 0;
			if (c <= 0) {
				continue;
			}
			const float *color = lut[0];
			if (gradient) {
				const float dx = (x + 0.5f - p_tx) / p_scale, dy = (y + 0.5f - p_ty) / p_scale;
				const float gx = g[0] * dx + g[2] * dy + g[4];
				const float gy = g[1] * dx + g[3] * dy + g[5];
				float t = p_paint.type == svg::PAINT_LINEAR_GRADIENT ? gx : std::sqrt(gx * gx + gy * gy);
				if (!std::isfinite(t)) {
					t = 0;
				}
				if (p_paint.spread == svg::SPREAD_REPEAT) {
					t -= std::floor(t);
				} else if (p_paint.spread == svg::SPREAD_REFLECT) {
					t = std::fmod(std::fabs(t), 2.0f);
					t = t > 1 ? 2 - t : t;
				}
				color = lut[int(std::clamp(t, 0.0f, 1.0f) * 255.0f + 0.5f)];
			}
			uint8_t *d = &premultiplied[(size_t(y) * width + x) * 4];
			const float keep = 1.0f - color[3] * c / 255.0f;
			for (int k = 0; k < 4; k++) {
				d[k] = uint8_t(std::min(255.0f, color[k] * c + d[k] * keep + 0.5f));
			}
		}
	}
	edges.clear();
}

void SVGRasterizer::rasterize(const svg::Document *p_document, float p_tx, float p_ty, float p_scale, unsigned char *r_pixels, int p_width, int p_height, int p_stride) {
	if (!p_document || p_width < 1 || p_height < 1 || !(p_scale > 0) || !std::isfinite(p_scale)) {
		return;
	}
	width = p_width;
	height = p_height;
	premultiplied.assign(size_t(width) * height * 4, 0);
	coverage.assign(size_t(width) + 1, 0.0f);
	for (const svg::Shape &shape : p_document->shapes) {
		if (shape.fill.type != svg::PAINT_NONE) {
			edges.clear();
			for (const svg::Path &path : shape.paths) {
				flatten_path(path, p_tx, p_ty, p_scale);
				const int n = int(points.size() / 2);
				for (int i = 0; i < n && n > 1; i++) {
					const int j = (i + 1) % n; // Fills close every path.
					add_edge(points[i * 2], points[i * 2 + 1], points[j * 2], points[j * 2 + 1]);
				}
			}
			fill(shape.fill, shape.even_odd, p_tx, p_ty, p_scale);
		}
		const float stroke_width = shape.stroke_width * p_scale;
		if (shape.stroke.type != svg::PAINT_NONE && stroke_width > 0.01f && std::isfinite(stroke_width)) {
			edges.clear();
			for (const svg::Path &path : shape.paths) {
				flatten_path(path, p_tx, p_ty, p_scale);
				add_stroke(path.closed, shape, std::min(stroke_width, COORD_LIMIT));
			}
			fill(shape.stroke, false, p_tx, p_ty, p_scale);
		}
	}
	// Back to straight colour.
	for (int y = 0; y < height; y++) {
		const uint8_t *src = &premultiplied[size_t(y) * width * 4];
		unsigned char *dst = r_pixels + size_t(y) * p_stride;
		for (int x = 0; x < width; x++) {
			const int a = src[x * 4 + 3];
			for (int k = 0; k < 3; k++) {
				dst[x * 4 + k] = a ? uint8_t(std::min(255, (src[x * 4 + k] * 255 + a / 2) / a)) : 0;
			}
			dst[x * 4 + 3] = uint8_t(a);
		}
	}
}
