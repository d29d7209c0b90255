// 2D geometry beside well-known peers on the same input:
// - Delaunay triangulation of random points in a square beside Qhull's
//   Delaunay mode (reentrant library, "d Qt Qbb": triangulated output,
//   paraboloid scaled to the points); the engine's incremental construction
//   keeps a fixed triangle order that its callers rely on.
// - Triangulation of a star-shaped simple polygon beside the GLU tessellator
//   (triangles only, through the edge-flag callback); the engine cuts ears.
// - The 2D convex hull beside Qhull in two dimensions.
// Qhull and GLU take doubles: their copies of the input are made once,
// outside the timing.

#include "core/math/geometry.h"
#include "core/math/random_pcg.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <libqhull_r/libqhull_r.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <vector>

namespace {

Vector<Vector2> random_points(int p_count, uint64_t p_seed) {
	RandomPCG rng(p_seed);
	Vector<Vector2> out;
	out.resize(p_count);
	for (int i = 0; i < p_count; i++) {
		out.set(i, Vector2(rng.randf(), rng.randf()));
	}
	return out;
}

// Corners at even angles, at random distances from the centre: simple, and
// with many reflex corners.
Vector<Vector2> star_polygon(int p_count) {
	RandomPCG rng(3);
	Vector<Vector2> out;
	out.resize(p_count);
	for (int i = 0; i < p_count; i++) {
		const double angle = 2 * M_PI * i / p_count;
		const double radius = 0.5 + 0.5 * rng.randf();
		out.set(i, Vector2(float(cos(angle) * radius), float(sin(angle) * radius)));
	}
	return out;
}

std::vector<coordT> as_doubles(const Vector<Vector2> &p_points) {
	std::vector<coordT> coords;
	for (int i = 0; i < p_points.size(); i++) {
		coords.push_back(p_points[i].x);
		coords.push_back(p_points[i].y);
	}
	return coords;
}

// Runs Qhull with the options; returns the number of facets that count
// (lower Delaunay facets, or hull edges), -1 on failure.
int run_qhull(const std::vector<coordT> &p_coords, const char *p_options, bool p_delaunay) {
	qhT qh_qh;
	qhT *qh = &qh_qh;
	qh_zero(qh, stderr);
	char options[64];
	snprintf(options, sizeof(options), "%s", p_options);
	int count = -1;
	if (!qh_new_qhull(qh, 2, int(p_coords.size() / 2), const_cast<coordT *>(p_coords.data()), False, options, nullptr, stderr)) {
		count = 0;
		for (facetT *facet = qh->facet_list; facet && facet->next; facet = facet->next) {
			if (!p_delaunay || !facet->upperdelaunay) {
				count++;
			}
		}
	}
	qh_freeqhull(qh, !qh_ALL);
	int curlong, totlong;
	qh_memfreeshort(qh, &curlong, &totlong);
	return count;
}

void BM_Delaunay2D_Quarn(benchmark::State &state) {
	const Vector<Vector2> points = random_points(int(state.range(0)), 1);
	int triangles = 0;
	for (auto _ : state) {
		Vector<int> tri = Geometry::triangulate_delaunay_2d(points);
		triangles = tri.size() / 3;
		benchmark::DoNotOptimize(tri.ptr());
	}
	state.counters["triangles"] = triangles;
}

void BM_Delaunay2D_Qhull(benchmark::State &state) {
	const std::vector<coordT> coords = as_doubles(random_points(int(state.range(0)), 1));
	int triangles = 0;
	for (auto _ : state) {
		triangles = run_qhull(coords, "qhull d Qt Qbb", true);
		if (triangles < 0) {
			state.SkipWithError("qhull failed");
		}
	}
	state.counters["triangles"] = triangles;
}

void BM_ConvexHull2D_Quarn(benchmark::State &state) {
	const Vector<Vector2> points = random_points(int(state.range(0)), 2);
	int vertices = 0;
	for (auto _ : state) {
		Vector<Vector2> hull = Geometry::convex_hull_2d(points);
		vertices = hull.size() - 1; // The first point comes again at the end.
		benchmark::DoNotOptimize(hull.ptr());
	}
	state.counters["vertices"] = vertices;
}

void BM_ConvexHull2D_Qhull(benchmark::State &state) {
	const std::vector<coordT> coords = as_doubles(random_points(int(state.range(0)), 2));
	int vertices = 0;
	for (auto _ : state) {
		vertices = run_qhull(coords, "qhull", false);
		if (vertices < 0) {
			state.SkipWithError("qhull failed");
		}
	}
	state.counters["vertices"] = vertices;
}

void BM_TriangulatePolygon_Quarn(benchmark::State &state) {
	const Vector<Vector2> polygon = star_polygon(int(state.range(0)));
	int triangles = 0;
	for (auto _ : state) {
		Vector<int> tri = Geometry::triangulate_polygon(polygon);
		triangles = tri.size() / 3;
		benchmark::DoNotOptimize(tri.ptr());
	}
	state.counters["triangles"] = triangles;
}

struct TessOutput {
	std::vector<intptr_t> indices;
};

void GLAPIENTRY tess_vertex(void *p_vertex, void *p_data) {
	static_cast<TessOutput *>(p_data)->indices.push_back(reinterpret_cast<intptr_t>(p_vertex));
}
// Setting an edge-flag callback makes the tessellator give plain triangles.
void GLAPIENTRY tess_edge_flag(GLboolean, void *) {}
void GLAPIENTRY tess_begin(GLenum, void *) {}
void GLAPIENTRY tess_end(void *) {}

void BM_TriangulatePolygon_GLU(benchmark::State &state) {
	const Vector<Vector2> polygon = star_polygon(int(state.range(0)));
	std::vector<GLdouble> coords;
	for (int i = 0; i < polygon.size(); i++) {
		coords.push_back(polygon[i].x);
		coords.push_back(polygon[i].y);
		coords.push_back(0);
	}
	int triangles = 0;
	for (auto _ : state) {
		TessOutput out;
		out.indices.reserve(size_t(polygon.size()) * 3);
		GLUtesselator *tess = gluNewTess();
		gluTessCallback(tess, GLU_TESS_BEGIN_DATA, (_GLUfuncptr)tess_begin);
		gluTessCallback(tess, GLU_TESS_VERTEX_DATA, (_GLUfuncptr)tess_vertex);
		gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, (_GLUfuncptr)tess_edge_flag);
		gluTessCallback(tess, GLU_TESS_END_DATA, (_GLUfuncptr)tess_end);
		gluTessNormal(tess, 0, 0, 1);
		gluTessBeginPolygon(tess, &out);
		gluTessBeginContour(tess);
		for (int i = 0; i < polygon.size(); i++) {
			gluTessVertex(tess, &coords[size_t(i) * 3], reinterpret_cast<void *>(intptr_t(i)));
		}
		gluTessEndContour(tess);
		gluTessEndPolygon(tess);
		gluDeleteTess(tess);
		triangles = int(out.indices.size() / 3);
		benchmark::DoNotOptimize(out.indices.data());
	}
	state.counters["triangles"] = triangles;
}

BENCHMARK(BM_Delaunay2D_Quarn)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delaunay2D_Qhull)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvexHull2D_Quarn)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvexHull2D_Qhull)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TriangulatePolygon_Quarn)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TriangulatePolygon_GLU)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
