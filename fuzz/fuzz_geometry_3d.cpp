// Arbitrary bytes as planes or triangles for the 3D geometry tools: convex
// meshes from planes, their corner points, volume and overlap, mesh
// separation and wrapping. None may crash, hang or break the mesh invariant
// (every index names a vertex).
//
// Byte 0: bits 0-1 choose the operation, bit 2 how numbers are read: raw
// floats (NaN, infinities and huge values included) or one signed byte each,
// in quarters (so that shared corners and edges are easy to reach).

#include "core/math/geometry.h"
#include "core/print_string.h"
#include "fuzz/fuzz_common.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Reader {
	const uint8_t *data;
	size_t size;
	bool quantized;

	size_t numbers_left() const { return quantized ? size : size / 4; }

	real_t next() {
		if (quantized) {
			const int8_t b = int8_t(*data);
			data++;
			size--;
			return real_t(b) / 4;
		}
		float f;
		memcpy(&f, data, 4);
		data += 4;
		size -= 4;
		return f;
	}

	Vector3 next_vector() {
		const real_t x = next();
		const real_t y = next();
		const real_t z = next();
		return Vector3(x, y, z);
	}
};

void check_mesh(const Geometry::MeshData &p_md) {
	const int vertex_count = p_md.vertices.size();
	for (int i = 0; i < p_md.faces.size(); i++) {
		const Vector<int> &indices = p_md.faces[i].indices;
		if (indices.size() < 3) {
			abort();
		}
		for (int j = 0; j < indices.size(); j++) {
			if (indices[j] < 0 || indices[j] >= vertex_count) {
				abort();
			}
		}
	}
	for (int i = 0; i < p_md.edges.size(); i++) {
		const Geometry::MeshData::Edge &e = p_md.edges[i];
		if (e.a < 0 || e.a >= vertex_count || e.b < 0 || e.b >= vertex_count) {
			abort();
		}
	}
}

void fuzz_planes(Reader &p_reader) {
	PoolVector<Plane> planes;
	while (p_reader.numbers_left() >= 4 && planes.size() < 96) {
		Vector3 normal = p_reader.next_vector();
		const real_t d = p_reader.next();
		if (p_reader.quantized) {
			normal.normalize(); // Unit normals, as callers give.
		}
		planes.push_back(Plane(normal, d));
	}
	const int count = planes.size();

	Geometry::MeshData md = Geometry::build_convex_mesh(planes);
	check_mesh(md);
	Geometry::calculate_convex_hull_volume(md);
	md.optimize_vertices();
	check_mesh(md);
	Geometry::calculate_convex_hull_volume(md);

	PoolVector<Plane>::Read r = planes.read();
	const Plane *p = r.ptr();
	// Fourth power in the count: a few dozen planes, as the callers use.
	const int corner_count = MIN(count, 32);
	const Vector<Vector3> points = Geometry::compute_convex_mesh_points(p, corner_count, CMP_EPSILON);
	if (corner_count >= 3 && points.size() > corner_count * (corner_count - 1) * (corner_count - 2) / 6) {
		abort(); // At most one point per triple.
	}

	const int half = count / 2;
	Geometry::convex_hull_intersects_convex_hull(p, half, p + half, count - half);
	if (md.vertices.size() >= 2) {
		Vector3 point, normal;
		Geometry::segment_intersects_convex(md.vertices[0], md.vertices[md.vertices.size() - 1], p, count, &point, &normal);
	}
}

PoolVector<Face3> read_faces(Reader &p_reader, int p_max) {
	PoolVector<Face3> faces;
	while (p_reader.numbers_left() >= 9 && faces.size() < p_max) {
		const Vector3 a = p_reader.next_vector();
		const Vector3 b = p_reader.next_vector();
		const Vector3 c = p_reader.next_vector();
		faces.push_back(Face3(a, b, c));
	}
	return faces;
}

void fuzz_separate(Reader &p_reader) {
	const PoolVector<Face3> faces = read_faces(p_reader, 256);
	const PoolVector<PoolVector<Face3>> objects = Geometry::separate_objects(faces);
	int total = 0;
	for (int i = 0; i < objects.size(); i++) {
		if (objects[i].size() == 0) {
			abort(); // Every group holds the triangle that started it.
		}
		total += objects[i].size();
	}
	if (total > faces.size()) {
		abort();
	}
}

void fuzz_wrap(Reader &p_reader) {
	const PoolVector<Face3> faces = read_faces(p_reader, 24);
	real_t error = -1;
	const PoolVector<Face3> wrapped = Geometry::wrap_geometry(faces, &error);
	// At most 20 x 20 x 20 cells of six sides, two triangles each.
	if (wrapped.size() > 20 * 20 * 20 * 12 || wrapped.size() % 2 != 0) {
		abort();
	}
	if (error == -1) {
		abort();
	}
	Geometry::separate_objects(wrapped.size() <= 512 ? wrapped : PoolVector<Face3>());
}

void fuzz_tests(Reader &p_reader) {
	while (p_reader.numbers_left() >= 15) {
		const Vector3 from = p_reader.next_vector();
		const Vector3 to = p_reader.next_vector();
		const Vector3 a = p_reader.next_vector();
		const Vector3 b = p_reader.next_vector();
		const Vector3 c = p_reader.next_vector();
		Vector3 point;
		Geometry::ray_intersects_triangle(from, to - from, a, b, c, &point);
		Geometry::segment_intersects_triangle(from, to, a, b, c, &point);
		const Face3 face(a, b, c);
		face.intersects_segment(from, to);

		// Plane builders with small counts taken from the same numbers.
		const real_t v = a.x;
		const int n = (v == v && v > -8 && v < 64) ? int(v) : 3;
		const Vector3::Axis axis = Vector3::Axis((unsigned(b.x == b.x && b.x > 0 && b.x < 1e6f ? b.x : 0)) % 3);
		const PoolVector<Plane> planes = Geometry::build_capsule_planes(c.x, c.y, n, n / 4, axis);
		Geometry::build_sphere_planes(c.z, n / 4, n, axis);
		Geometry::build_cylinder_planes(c.x, c.z, n, axis);
		PoolVector<Plane>::Read r = planes.read();
		Geometry::segment_intersects_convex(from, to, r.ptr(), planes.size(), &point, &point);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialized = false;
	if (!initialized) {
		fuzz_silence_engine();
		MemoryPool::setup();
		initialized = true;
	}

	if (p_size < 1 || p_size > 4096) {
		return 0;
	}

	Reader reader{ p_data + 1, p_size - 1, (p_data[0] & 4) != 0 };
	switch (p_data[0] & 3) {
		case 0:
			fuzz_planes(reader);
			break;
		case 1:
			fuzz_separate(reader);
			break;
		case 2:
			fuzz_wrap(reader);
			break;
		default:
			fuzz_tests(reader);
			break;
	}
	return 0;
}
