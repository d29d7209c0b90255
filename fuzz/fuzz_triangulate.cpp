// Reads arbitrary bytes as a 2D outline for ear clipping and as a 3D point
// cloud for QuickHull, and checks what both promise about their results:
// index ranges and counts, untouched outputs on failure, hull vertices taken
// from the input.

#include "core/error_macros.h"
#include "core/map.h"
#include "core/math/aabb.h"
#include "core/math/quick_hull.h"
#include "core/math/triangulate.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Names the failed check, so that a crash report says which promise broke.
// The first byte picks how numbers are read: raw floats reach NaN, infinity
// and extreme values; small integers give the duplicates, collinear runs and
// flat sets that stress both algorithms.
class NumberReader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;
	uint8_t mode;

public:
	bool has_more() const {
		return pos + (mode == 0 ? 4 : 1) <= size;
	}

	real_t next() {
		switch (mode) {
			case 0: {
				float f;
				memcpy(&f, data + pos, 4);
				pos += 4;
				return f;
			}
			case 1:
				return real_t(int8_t(data[pos++]));
			default:
				return real_t(data[pos++] % 8) * 0.5f;
		}
	}

	NumberReader(const uint8_t *p_data, size_t p_size)
	    : data(p_data + 1), size(p_size - 1), mode(p_data[0] % 3) {}
};

static void _fuzz_triangulate(const uint8_t *p_data, size_t p_size) {
	NumberReader reader(p_data, p_size);
	Vector<Vector2> outline;
	while (reader.has_more() && outline.size() < 96) {
		const real_t x = reader.next();
		if (!reader.has_more()) {
			break;
		}
		outline.push_back(Vector2(x, reader.next()));
	}

	(void)Triangulate::get_area(outline);

	Vector<int> result;
	result.push_back(-7); // Triangulate appends after what is there.
	const bool ok = Triangulate::triangulate(outline, result);
	const int n = outline.size();

	FUZZ_CHECK(result.size() >= 1 && result[0] == -7);
	FUZZ_CHECK((result.size() - 1) % 3 == 0);
	if (n < 3) {
		FUZZ_CHECK(!ok);
		FUZZ_CHECK(result.size() == 1);
		return;
	}
	// Every cut removes one corner, down to the last two.
	FUZZ_CHECK(result.size() - 1 <= 3 * (n - 2));
	if (ok) {
		FUZZ_CHECK(result.size() - 1 == 3 * (n - 2));
	}
	for (int i = 1; i < result.size(); i += 3) {
		for (int k = 0; k < 3; k++) {
			FUZZ_CHECK(result[i + k] >= 0 && result[i + k] < n);
		}
		FUZZ_CHECK(result[i] != result[i + 1] && result[i + 1] != result[i + 2] && result[i] != result[i + 2]);
	}
}

static void _fuzz_quick_hull(const uint8_t *p_data, size_t p_size) {
	NumberReader reader(p_data, p_size);
	Vector<Vector3> cloud;
	while (reader.has_more() && cloud.size() < 128) {
		real_t c[3];
		int got = 0;
		while (got < 3 && reader.has_more()) {
			c[got++] = reader.next();
		}
		if (got < 3) {
			break;
		}
		cloud.push_back(Vector3(c[0], c[1], c[2]));
	}

	Geometry::MeshData mesh;
	mesh.vertices.push_back(Vector3(-1234, 5, 6));
	const Error err = QuickHull::build(cloud, mesh, 0.0001);

	if (err != OK) {
		FUZZ_CHECK(err == ERR_CANT_CREATE || err == ERR_INVALID_PARAMETER || err == ERR_BUG);
		FUZZ_CHECK(mesh.vertices.size() == 1 && mesh.vertices[0] == Vector3(-1234, 5, 6));
		FUZZ_CHECK(mesh.faces.size() == 0 && mesh.edges.size() == 0);
		return;
	}

	// A hull has volume: at least a tetrahedron.
	const int vc = mesh.vertices.size();
	FUZZ_CHECK(vc >= 4 && vc <= cloud.size());
	FUZZ_CHECK(mesh.faces.size() >= 4);
	FUZZ_CHECK(mesh.edges.size() >= 6);
	for (int i = 0; i < vc; i++) {
		FUZZ_CHECK(cloud.find(mesh.vertices[i]) != -1);
	}
	for (int f = 0; f < mesh.faces.size(); f++) {
		const Vector<int> &idx = mesh.faces[f].indices;
		FUZZ_CHECK(idx.size() >= 3);
		for (int i = 0; i < idx.size(); i++) {
			FUZZ_CHECK(idx[i] >= 0 && idx[i] < vc);
		}
	}
	for (int e = 0; e < mesh.edges.size(); e++) {
		FUZZ_CHECK(mesh.edges[e].a >= 0 && mesh.edges[e].a < vc);
		FUZZ_CHECK(mesh.edges[e].b >= 0 && mesh.edges[e].b < vc);
	}

	// On the small integer grids float error stays tiny, so the hull must
	// be a closed surface of simple polygons (every edge between two faces
	// that run it in opposite directions), hold every input point (up to a
	// generous share of the tolerance) and face away from its centre.
	if (p_data[0] % 3 != 0) {
		Map<uint64_t, int> sides; // Directed side (from << 32 | to) -> uses.
		for (int f = 0; f < mesh.faces.size(); f++) {
			const Vector<int> &idx = mesh.faces[f].indices;
			for (int i = 0; i < idx.size(); i++) {
				for (int j = i + 1; j < idx.size(); j++) {
					FUZZ_CHECK(idx[i] != idx[j]);
				}
				const uint64_t key = (uint64_t(idx[i]) << 32) | uint64_t(idx[(i + 1) % idx.size()]);
				sides[key]++;
			}
		}
		for (Map<uint64_t, int>::Element *E = sides.front(); E; E = E->next()) {
			FUZZ_CHECK(E->get() == 1);
			const uint64_t reverse = (E->key() >> 32) | (E->key() << 32);
			FUZZ_CHECK(sides.has(reverse));
		}
		FUZZ_CHECK(int(sides.size()) == 2 * mesh.edges.size());
		for (int e = 0; e < mesh.edges.size(); e++) {
			FUZZ_CHECK(sides.has((uint64_t(mesh.edges[e].a) << 32) | uint64_t(mesh.edges[e].b)));
		}

		AABB box;
		box.create_from_points(cloud);
		const real_t slack = 0.01f * (box.size.x + box.size.y + box.size.z);
		Vector3 centre;
		for (int i = 0; i < vc; i++) {
			centre += mesh.vertices[i];
		}
		centre /= real_t(vc);
		for (int f = 0; f < mesh.faces.size(); f++) {
			const Plane &plane = mesh.faces[f].plane;
			FUZZ_CHECK(plane.distance_to(centre) < 0);
			for (int i = 0; i < cloud.size(); i++) {
				FUZZ_CHECK(plane.distance_to(cloud[i]) <= slack);
			}
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		initialised = true;
	}

	if (p_size < 1 || p_size > 4096) {
		return 0;
	}

	_fuzz_triangulate(p_data, p_size);
	_fuzz_quick_hull(p_data, p_size);
	return 0;
}
