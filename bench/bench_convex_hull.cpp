// The exact convex hull beside Qhull (reentrant library, default options,
// which merge coplanar facets as the engine does) on the same random clouds:
// points filling a ball, where few are hull vertices, and points on a
// sphere, where nearly all are. The engine side builds the full mesh data
// (faces with planes, edges, vertices); the Qhull side builds its facet and
// vertex lists. Qhull takes doubles, so its copy of the input is made once,
// outside the timing.

#include "core/math/convex_hull.h"
#include "core/math/random_pcg.h"

#include <benchmark/benchmark.h>
#include <libqhull_r/libqhull_r.h>

#include <stdio.h>
#include <vector>

namespace {

std::vector<Vector3> cloud(int p_count, bool p_on_sphere) {
	RandomPCG rng(p_on_sphere ? 2 : 1);
	std::vector<Vector3> out;
	out.reserve(size_t(p_count));
	while (int(out.size()) < p_count) {
		Vector3 p(rng.randf() * 2 - 1, rng.randf() * 2 - 1, rng.randf() * 2 - 1);
		const real_t len = p.length();
		if (len > 1 || len < 1e-3f) {
			continue;
		}
		out.push_back(p_on_sphere ? p / len : p);
	}
	return out;
}

const std::vector<Vector3> &input(int p_count, bool p_on_sphere) {
	static std::vector<Vector3> clouds[2][2];
	std::vector<Vector3> &c = clouds[p_count > 1000 ? 1 : 0][p_on_sphere ? 1 : 0];
	if (c.empty()) {
		c = cloud(p_count, p_on_sphere);
	}
	return c;
}

void run_quarn(benchmark::State &state, bool p_on_sphere) {
	const std::vector<Vector3> &points = input(int(state.range(0)), p_on_sphere);
	int faces = 0;
	for (auto _ : state) {
		Geometry::MeshData mesh;
		ConvexHullComputer::convex_hull(points.data(), int32_t(points.size()), mesh);
		faces = mesh.faces.size();
		benchmark::DoNotOptimize(mesh.vertices.ptr());
	}
	state.counters["faces"] = faces;
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void run_qhull(benchmark::State &state, bool p_on_sphere) {
	const std::vector<Vector3> &points = input(int(state.range(0)), p_on_sphere);
	std::vector<coordT> coords;
	for (const Vector3 &p : points) {
		coords.push_back(p.x);
		coords.push_back(p.y);
		coords.push_back(p.z);
	}
	int faces = 0;
	char options[] = "qhull";
	for (auto _ : state) {
		qhT qh_qh;
		qhT *qh = &qh_qh;
		qh_zero(qh, stderr);
		const int exitcode = qh_new_qhull(qh, 3, int(points.size()), coords.data(), False, options, nullptr, stderr);
		if (exitcode) {
			state.SkipWithError("qhull failed");
		}
		faces = qh->num_facets;
		benchmark::DoNotOptimize(qh->facet_list);
		qh_freeqhull(qh, !qh_ALL);
		int curlong, totlong;
		qh_memfreeshort(qh, &curlong, &totlong);
	}
	state.counters["faces"] = faces;
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ConvexHullInBall_Quarn(benchmark::State &state) {
	run_quarn(state, false);
}
void BM_ConvexHullInBall_Qhull(benchmark::State &state) {
	run_qhull(state, false);
}
void BM_ConvexHullOnSphere_Quarn(benchmark::State &state) {
	run_quarn(state, true);
}
void BM_ConvexHullOnSphere_Qhull(benchmark::State &state) {
	run_qhull(state, true);
}

BENCHMARK(BM_ConvexHullInBall_Quarn)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvexHullInBall_Qhull)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvexHullOnSphere_Quarn)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvexHullOnSphere_Qhull)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
