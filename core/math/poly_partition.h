#ifndef POLY_PARTITION_H
#define POLY_PARTITION_H

#include "core/list.h"
#include "core/math/vector2.h"
#include "core/vector.h"

// A polygon for the convex partition: its points in order, the last joined
// to the first.
class PartitionPolygon {
	Vector<Vector2> points;

public:
	enum Orientation {
		ORIENTATION_CW = -1,
		ORIENTATION_NONE = 0,
		ORIENTATION_CCW = 1,
	};

	// Room for p_count points, all at the origin.
	void init(int p_count);
	int get_point_count() const { return points.size(); }
	const Vector2 &get_point(int p_index) const { return points[p_index]; }
	void set_point(int p_index, const Vector2 &p_point) { points.set(p_index, p_point); }
	const Vector<Vector2> &get_points() const { return points; }

	// Winding in a y-up frame, by the sign of the shoelace sum.
	Orientation get_orientation() const;
	// Reverses the points when the winding differs; a polygon of zero area
	// has no winding and is left as it is.
	void set_orientation(Orientation p_orientation);
	void invert() { points.invert(); }

	PartitionPolygon() {}
	explicit PartitionPolygon(const Vector<Vector2> &p_points)
	    : points(p_points) {}
};

class PolyPartition {
	PolyPartition() = delete;

public:
	// Hertel-Mehlhorn convex partition of counterclockwise polygons: a polygon
	// without a reflex vertex is kept whole; any other is cut into triangles
	// by ear clipping and neighbouring pieces are merged as long as the
	// union stays convex. Appends the pieces, counterclockwise, to r_parts.
	// Returns false (leaving r_parts as it was) when a polygon has fewer than
	// three points or no ear can be found, as happens for self-crossing or
	// clockwise outlines.
	static bool convex_partition_hm(const PartitionPolygon &p_polygon, List<PartitionPolygon> &r_parts);
	static bool convex_partition_hm(const List<PartitionPolygon> &p_polygons, List<PartitionPolygon> &r_parts);

	// Ear clipping of one counterclockwise polygon into counterclockwise
	// triangles, appended to r_triangles as triplets of point indices.
	// Repeated points and zero-width spikes are passed over (they cover
	// nothing). Returns false, leaving r_triangles as it was, when it gets
	// stuck (no ear left), when what remains winds clockwise, or when no
	// triangle comes out.
	static bool triangulate_ec(const PartitionPolygon &p_polygon, Vector<int> &r_triangles);
};

#endif // POLY_PARTITION_H
