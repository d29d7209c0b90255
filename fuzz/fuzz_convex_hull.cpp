// Builds the convex hull of arbitrary bytes read as a point cloud, and
// checks that the result is a consistent closed surface: records in reverse
// pairs, rings and face loops that close, every mesh edge once and used by
// two faces, Euler's formula. The first byte picks how the rest becomes
// points (raw floats with NaN, infinities and huge values; small integers,
// which give many duplicates, coplanar and collinear sets; points flattened
// onto a plane or a line) and a shrink to try.

#include "core/error_macros.h"
#include "core/math/convex_hull.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <cmath>
#include <map>
#include <set>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <utility>
#include <vector>

static int error_lines = 0;
static int warning_lines = 0;
static std::string first_error;

static void _count_error(void *, const char *, const char *, int, const char *p_error, const char *, ErrorHandlerType p_type) {
	if (p_type == ERR_HANDLER_WARNING) {
		warning_lines++;
		return;
	}
	if (error_lines == 0) {
		first_error = p_error ? p_error : "";
	}
	error_lines++;
}

static bool _finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

static std::vector<Vector3> _points(uint8_t p_mode, const uint8_t *p_data, size_t p_size) {
	std::vector<Vector3> out;
	switch (p_mode % 4) {
		case 0: { // Raw floats: anything, NaN and infinity included.
			for (size_t i = 0; i + 12 <= p_size; i += 12) {
				float f[3];
				memcpy(f, p_data + i, 12);
				out.push_back(Vector3(f[0], f[1], f[2]));
			}
		} break;
		case 1: { // Small integers: duplicates, coplanar and collinear runs.
			for (size_t i = 0; i + 3 <= p_size; i += 3) {
				out.push_back(Vector3(int8_t(p_data[i]) % 5, int8_t(p_data[i + 1]) % 5, int8_t(p_data[i + 2]) % 5));
			}
		} break;
		case 2: { // 16-bit integers, flattened onto a plane or a line.
			const int flat = p_mode / 4 % 4;
			for (size_t i = 0; i + 6 <= p_size; i += 6) {
				int16_t v[3];
				memcpy(v, p_data + i, 6);
				Vector3 p(v[0], v[1], v[2]);
				if (flat >= 1) {
					p.z = 7;
				}
				if (flat >= 2) {
					p.y = p.x * 0.5f;
				}
				if (flat == 3) {
					p = Vector3(p.x, p.x, p.x) * 1e-3f; // A tilted line.
				}
				out.push_back(p);
			}
		} break;
		case 3: { // Points on a sphere of a scale picked by the data.
			const float scale = float(1 << (p_mode / 4 % 32)) * 1e-6f;
			for (size_t i = 0; i + 4 <= p_size; i += 4) {
				const float a = p_data[i] * (6.2831853f / 256) + p_data[i + 2] * 1e-4f;
				const float b = p_data[i + 1] * (3.1415926f / 256) + p_data[i + 3] * 1e-4f;
				out.push_back(Vector3(Math::cos(a) * Math::sin(b), Math::cos(b), Math::sin(a) * Math::sin(b)) * scale);
			}
		} break;
	}
	return out;
}

// The flat records: reverse pairs, vertex rings and face loops that close,
// every edge on exactly one face.
static void _check_records(const ConvexHullComputer &p_ch) {
	const int edge_count = int(p_ch.edges.size());
	FUZZ_CHECK(edge_count % 2 == 0);
	for (int i = 0; i < edge_count; i++) {
		const ConvexHullComputer::Edge &e = p_ch.edges[i];
		FUZZ_CHECK(e.reverse_offset == ((i % 2 == 0) ? 1 : -1));
		FUZZ_CHECK(e.target_index >= 0 && e.target_index < p_ch.vertices.size());
		FUZZ_CHECK(e.get_source_vertex() != e.get_target_vertex());
		const ConvexHullComputer::Edge *r = &e;
		int steps = 0;
		do {
			const int index = int(r - &p_ch.edges[0]);
			FUZZ_CHECK(index >= 0 && index < edge_count);
			FUZZ_CHECK(r->get_source_vertex() == e.get_source_vertex());
			r = r->get_next_edge_of_vertex();
			steps++;
			FUZZ_CHECK(steps <= edge_count);
		} while (r != &e);
	}
	std::vector<uint8_t> seen(size_t(edge_count), 0);
	for (uint32_t f = 0; f < p_ch.faces.size(); f++) {
		FUZZ_CHECK(p_ch.faces[f] >= 0 && p_ch.faces[f] < edge_count);
		const ConvexHullComputer::Edge *start = &p_ch.edges[p_ch.faces[f]];
		const ConvexHullComputer::Edge *e = start;
		int steps = 0;
		do {
			const int index = int(e - &p_ch.edges[0]);
			FUZZ_CHECK(index >= 0 && index < edge_count);
			FUZZ_CHECK(!seen[index]);
			seen[index] = 1;
			e = e->get_next_edge_of_face();
			steps++;
			FUZZ_CHECK(steps <= edge_count);
		} while (e != start);
	}
	for (int i = 0; i < edge_count; i++) {
		FUZZ_CHECK(seen[i]);
	}
}

static void _check_mesh(const Geometry::MeshData &p_mesh) {
	const int v = p_mesh.vertices.size();
	const int e = p_mesh.edges.size();
	const int f = p_mesh.faces.size();
	FUZZ_CHECK(v >= 1);
	std::set<std::pair<int, int>> edges;
	for (int i = 0; i < e; i++) {
		const Geometry::MeshData::Edge &edge = p_mesh.edges[i];
		FUZZ_CHECK(edge.a >= 0 && edge.a < edge.b && edge.b < v);
		FUZZ_CHECK(edges.insert(std::make_pair(edge.a, edge.b)).second);
	}
	for (int i = 0; i < v; i++) {
		FUZZ_CHECK(_finite(p_mesh.vertices[i]));
	}
	bool solid = f > 0;
	std::map<std::pair<int, int>, int> directed;
	for (int i = 0; i < f; i++) {
		const Geometry::MeshData::Face &face = p_mesh.faces[i];
		const int n = face.indices.size();
		FUZZ_CHECK(n >= 2);
		solid = solid && n >= 3;
		for (int k = 0; k < n; k++) {
			const int a = face.indices[k];
			const int b = face.indices[(k + 1) % n];
			FUZZ_CHECK(a >= 0 && a < v);
			FUZZ_CHECK(edges.count(std::make_pair(MIN(a, b), MAX(a, b))) == 1);
			directed[std::make_pair(a, b)]++;
		}
	}
	if (v == 1) {
		FUZZ_CHECK(e == 0 && f == 0);
	} else if (v == 2) {
		FUZZ_CHECK(e == 1 && f == 1);
	} else {
		FUZZ_CHECK(solid);
		FUZZ_CHECK(v - e + f == 2);
		for (const std::pair<int, int> &edge : edges) {
			FUZZ_CHECK(directed[edge] == 1);
			FUZZ_CHECK(directed[std::make_pair(edge.second, edge.first)] == 1);
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		static ErrorHandlerList counter;
		counter.errfunc = _count_error;
		add_error_handler(&counter);
		initialised = true;
	}

	if (p_size < 2 || p_size > 8192) {
		return 0;
	}
	const uint8_t mode = p_data[0];
	const uint8_t shrink = p_data[1];
	const std::vector<Vector3> points = _points(mode, p_data + 2, p_size - 2);

	bool valid = true;
	for (const Vector3 &p : points) {
		valid = valid && _finite(p);
	}
	if (valid && !points.empty()) {
		Vector3 lo = points[0];
		Vector3 hi = points[0];
		for (const Vector3 &p : points) {
			for (int axis = 0; axis < 3; axis++) {
				lo[axis] = MIN(lo[axis], p[axis]);
				hi[axis] = MAX(hi[axis], p[axis]);
			}
		}
		valid = _finite(hi - lo);
	}

	error_lines = 0;
	warning_lines = 0;
	Geometry::MeshData mesh;
	const Error err = ConvexHullComputer::convex_hull(points.data(), int32_t(points.size()), mesh);
	if (points.empty()) {
		FUZZ_CHECK(err == FAILED);
		FUZZ_CHECK(error_lines == 0);
		return 0;
	}
	if (!valid) {
		FUZZ_CHECK(err == ERR_INVALID_PARAMETER);
		FUZZ_CHECK(error_lines == 1);
		FUZZ_CHECK(mesh.vertices.size() == 0 && mesh.faces.size() == 0 && mesh.edges.size() == 0);
		return 0;
	}
	FUZZ_CHECK(err == OK);
	FUZZ_CHECK(error_lines == 0);
	_check_mesh(mesh);
	FUZZ_CHECK(warning_lines == (mesh.vertices.size() == 2 ? 1 : 0));

	// Shrinking: bit 7 asks for a clamp (a share of the centre-to-face
	// distance), the rest is the distance as a share of the extent.
	if (shrink) {
		Vector3 lo = points[0];
		Vector3 hi = points[0];
		for (const Vector3 &p : points) {
			for (int axis = 0; axis < 3; axis++) {
				lo[axis] = MIN(lo[axis], p[axis]);
				hi[axis] = MAX(hi[axis], p[axis]);
			}
		}
		const real_t amount = (hi - lo).length() * real_t(shrink & 0x7F) / 64;
		const real_t clamp = (shrink & 0x80) ? real_t(shrink & 0x0F) / 15 : 0;
		ConvexHullComputer ch;
		error_lines = 0;
		const real_t result = ch.compute(points.data(), int32_t(points.size()), amount, clamp);
		FUZZ_CHECK(error_lines == 0);
		if (result < 0) {
			FUZZ_CHECK(ch.vertices.size() == 0 && ch.edges.size() == 0 && ch.faces.size() == 0);
		} else {
			FUZZ_CHECK(!(result > amount)); // The amount may be NaN for huge extents.
			FUZZ_CHECK(ch.vertices.size() >= 1);
			_check_records(ch);
		}
	}
	return 0;
}
