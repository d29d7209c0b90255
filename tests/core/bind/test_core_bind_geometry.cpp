// The script singleton "Geometry": its bound methods and enumerations, and
// what scripts get back from each method through the bound-method records:
// result types, orders of returned points, error lines and refusals.

#include "core/bind/core_bind.h"
#include "core/class_db.h"
#include "core/math/geometry.h"
#include "tests/core/test_bindings.h"
#include "tests/core/test_environment.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class GeometryBindTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ensure_name_table();
		ClassDB::register_class<_Geometry>();
	}

	_Geometry *geometry = nullptr;

	void SetUp() override { geometry = memnew(_Geometry); }
	void TearDown() override { memdelete(geometry); }

	// A call by name, as scripts make it; fails the test on a call error.
	Variant call(const char *p_method, std::vector<Variant> p_args) {
		Variant::CallError ce;
		Variant ret = call_checked(p_method, p_args, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << p_method;
		return ret;
	}

	Variant call_checked(const char *p_method, const std::vector<Variant> &p_args, Variant::CallError &r_error) {
		std::vector<const Variant *> ptrs;
		for (const Variant &v : p_args) {
			ptrs.push_back(&v);
		}
		return geometry->call(p_method, ptrs.data(), (int)ptrs.size(), r_error);
	}
};

Variant v2s(std::initializer_list<Vector2> p_items) {
	return pool<Vector2>(p_items);
}

Variant v3s(std::initializer_list<Vector3> p_items) {
	return pool<Vector3>(p_items);
}

Variant ints(std::initializer_list<int> p_items) {
	return pool<int>(p_items);
}

std::string type_of(const Variant &p_value) {
	return u8(Variant::get_type_name(p_value.get_type()));
}

// The Variant's text with its type, so that a null differs from an empty
// array and a Vector2 from its text.
std::string shown(const Variant &p_value) {
	return type_of(p_value) + " " + text(p_value);
}

// --- the class ---

TEST_F(GeometryBindTest, BoundMethodsInRegistrationOrder) {
	const BoundMethod::Constness C = BoundMethod::CONST, N = BoundMethod::NOT_CONST;
	expect_bound_methods("_Geometry", {
	                                      { "build_box_planes", { "extents" }, {}, N },
	                                      { "build_cylinder_planes", { "radius", "height", "sides", "axis" }, { 2 }, N },
	                                      { "build_capsule_planes", { "radius", "height", "sides", "lats", "axis" }, { 2 }, N },
	                                      { "is_point_in_circle", { "point", "circle_position", "circle_radius" }, {}, N },
	                                      { "segment_intersects_circle", { "segment_from", "segment_to", "circle_position", "circle_radius" }, {}, N },
	                                      { "segment_intersects_segment_2d", { "from_a", "to_a", "from_b", "to_b" }, {}, N },
	                                      { "line_intersects_line_2d", { "from_a", "dir_a", "from_b", "dir_b" }, {}, N },
	                                      { "get_closest_points_between_segments_2d", { "p1", "q1", "p2", "q2" }, {}, N },
	                                      { "get_closest_points_between_segments", { "p1", "p2", "q1", "q2" }, {}, N },
	                                      { "get_closest_point_to_segment_2d", { "point", "s1", "s2" }, {}, N },
	                                      { "get_closest_point_to_segment", { "point", "s1", "s2" }, {}, N },
	                                      { "get_closest_point_to_segment_uncapped_2d", { "point", "s1", "s2" }, {}, N },
	                                      { "get_closest_point_to_segment_uncapped", { "point", "s1", "s2" }, {}, N },
	                                      { "get_uv84_normal_bit", { "normal" }, {}, N },
	                                      { "ray_intersects_triangle", { "from", "dir", "a", "b", "c" }, {}, N },
	                                      { "segment_intersects_triangle", { "from", "to", "a", "b", "c" }, {}, N },
	                                      { "segment_intersects_sphere", { "from", "to", "sphere_position", "sphere_radius" }, {}, N },
	                                      { "segment_intersects_cylinder", { "from", "to", "height", "radius" }, {}, N },
	                                      { "segment_intersects_convex", { "from", "to", "planes" }, {}, N },
	                                      { "point_is_inside_triangle", { "point", "a", "b", "c" }, {}, C },
	                                      { "is_polygon_clockwise", { "polygon" }, {}, N },
	                                      { "is_point_in_polygon", { "point", "polygon" }, {}, N },
	                                      { "triangulate_polygon", { "polygon" }, {}, N },
	                                      { "triangulate_delaunay_2d", { "points" }, {}, N },
	                                      { "convex_hull_2d", { "points" }, {}, N },
	                                      { "clip_polygon", { "points", "plane" }, {}, N },
	                                      { "merge_polygons_2d", { "polygon_a", "polygon_b" }, {}, N },
	                                      { "clip_polygons_2d", { "polygon_a", "polygon_b" }, {}, N },
	                                      { "intersect_polygons_2d", { "polygon_a", "polygon_b" }, {}, N },
	                                      { "exclude_polygons_2d", { "polygon_a", "polygon_b" }, {}, N },
	                                      { "clip_polyline_with_polygon_2d", { "polyline", "polygon" }, {}, N },
	                                      { "intersect_polyline_with_polygon_2d", { "polyline", "polygon" }, {}, N },
	                                      { "offset_polygon_2d", { "polygon", "delta", "join_type" }, { 0 }, N },
	                                      { "offset_polyline_2d", { "polyline", "delta", "join_type", "end_type" }, { 0, 3 }, N },
	                                      { "make_atlas", { "sizes" }, {}, N },
	                                  });
}

TEST_F(GeometryBindTest, ArgumentAndResultTypes) {
	const struct {
		const char *method;
		std::vector<Variant::Type> types; // The result first.
	} cases[] = {
		{ "build_box_planes", { Variant::ARRAY, Variant::VECTOR3 } },
		{ "build_capsule_planes", { Variant::ARRAY, Variant::REAL, Variant::REAL, Variant::INT, Variant::INT, Variant::INT } },
		{ "segment_intersects_circle", { Variant::REAL, Variant::VECTOR2, Variant::VECTOR2, Variant::VECTOR2, Variant::REAL } },
		{ "line_intersects_line_2d", { Variant::NIL, Variant::VECTOR2, Variant::VECTOR2, Variant::VECTOR2, Variant::VECTOR2 } },
		{ "get_closest_points_between_segments", { Variant::POOL_VECTOR3_ARRAY, Variant::VECTOR3, Variant::VECTOR3, Variant::VECTOR3, Variant::VECTOR3 } },
		{ "get_uv84_normal_bit", { Variant::INT, Variant::VECTOR3 } },
		{ "segment_intersects_convex", { Variant::POOL_VECTOR3_ARRAY, Variant::VECTOR3, Variant::VECTOR3, Variant::ARRAY } },
		{ "is_point_in_polygon", { Variant::BOOL, Variant::VECTOR2, Variant::POOL_VECTOR2_ARRAY } },
		{ "triangulate_delaunay_2d", { Variant::POOL_INT_ARRAY, Variant::POOL_VECTOR2_ARRAY } },
		{ "clip_polygon", { Variant::POOL_VECTOR3_ARRAY, Variant::POOL_VECTOR3_ARRAY, Variant::PLANE } },
		{ "offset_polyline_2d", { Variant::ARRAY, Variant::POOL_VECTOR2_ARRAY, Variant::REAL, Variant::INT, Variant::INT } },
		{ "make_atlas", { Variant::DICTIONARY, Variant::POOL_VECTOR2_ARRAY } },
	};
	for (const auto &c : cases) {
		MethodBind *bind = ClassDB::get_method("_Geometry", c.method);
		ASSERT_NE(bind, nullptr) << c.method;
		std::vector<Variant::Type> types;
		for (int i = -1; i < bind->get_argument_count(); i++) {
			types.push_back(bind->get_argument_type(i));
		}
		EXPECT_EQ(types, c.types) << c.method;
	}

	// Enumerations are ints that carry their enum's name.
	const struct {
		const char *method;
		int arg;
		const char *class_name;
	} enums[] = {
		{ "build_cylinder_planes", 3, "Vector3.Axis" },
		{ "build_capsule_planes", 4, "Vector3.Axis" },
		{ "offset_polygon_2d", 2, "_Geometry.PolyJoinType" },
		{ "offset_polyline_2d", 2, "_Geometry.PolyJoinType" },
		{ "offset_polyline_2d", 3, "_Geometry.PolyEndType" },
	};
	for (const auto &e : enums) {
		PropertyInfo info = ClassDB::get_method("_Geometry", e.method)->get_argument_info(e.arg);
		EXPECT_EQ(u8(info.class_name), e.class_name) << e.method;
		EXPECT_EQ(info.usage, 262151u) << e.method;
	}
}

TEST_F(GeometryBindTest, EnumConstants) {
	List<String> constants;
	ClassDB::get_integer_constant_list("_Geometry", &constants, true);
	std::vector<std::string> got;
	for (const List<String>::Element *E = constants.front(); E; E = E->next()) {
		const StringName name = E->get();
		got.push_back(u8(E->get()) + "=" + std::to_string(ClassDB::get_integer_constant("_Geometry", name)) + " " + u8(ClassDB::get_integer_constant_enum("_Geometry", name, true)));
	}
	EXPECT_EQ(got, std::vector<std::string>({
	                   "OPERATION_UNION=0 PolyBooleanOperation",
	                   "OPERATION_DIFFERENCE=1 PolyBooleanOperation",
	                   "OPERATION_INTERSECTION=2 PolyBooleanOperation",
	                   "OPERATION_XOR=3 PolyBooleanOperation",
	                   "JOIN_SQUARE=0 PolyJoinType",
	                   "JOIN_ROUND=1 PolyJoinType",
	                   "JOIN_MITER=2 PolyJoinType",
	                   "END_POLYGON=0 PolyEndType",
	                   "END_JOINED=1 PolyEndType",
	                   "END_BUTT=2 PolyEndType",
	                   "END_SQUARE=3 PolyEndType",
	                   "END_ROUND=4 PolyEndType",
	               }));
}

TEST_F(GeometryBindTest, ScriptMadeInstanceLeavesThePublishedOneAlone) {
	// The fixture's instance is the published one.
	ASSERT_EQ(_Geometry::get_singleton(), geometry);
	Object *made = ClassDB::instance("_Geometry");
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(u8(made->get_class()), "_Geometry");
	EXPECT_FALSE(made->is_class("Reference"));
	EXPECT_EQ(_Geometry::get_singleton(), geometry);
	memdelete(made);
	EXPECT_EQ(_Geometry::get_singleton(), geometry);
}

TEST_F(GeometryBindTest, RecordRefusesBadCalls) {
	Variant::CallError ce;
	call_checked("make_atlas", {}, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.argument, 1);
	call_checked("offset_polygon_2d", { v2s({}), 1, 0, 0 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(ce.argument, 3);
	call_checked("is_point_in_circle", { Vector2(), Variant(), 1 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.argument, 1);
	EXPECT_EQ(ce.expected, Variant::VECTOR2);
}

// --- 3D ---

TEST_F(GeometryBindTest, PlaneBuilders) {
	Variant box = call("build_box_planes", { Vector3(1, 2, 3) });
	ASSERT_EQ(box.get_type(), Variant::ARRAY);
	Array planes = box;
	const Plane expected[] = { Plane(1, 0, 0, 1), Plane(-1, 0, 0, 1), Plane(0, 1, 0, 2), Plane(0, -1, 0, 2), Plane(0, 0, 1, 3), Plane(0, 0, -1, 3) };
	ASSERT_EQ(planes.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(planes[i].get_type(), Variant::PLANE);
		EXPECT_EQ(Plane(planes[i]), expected[i]) << i;
	}
	EXPECT_EQ(Array(call("build_cylinder_planes", { 1, 2, 8 })).size(), 10);
	EXPECT_EQ(Array(call("build_capsule_planes", { 1, 2, 8, 2 })).size(), 40);
	EXPECT_EQ(Array(call("build_capsule_planes", { 1, 2, 0, 2 })).size(), 0);
	// The default axis is Z: the last two planes are the caps.
	Array cylinder = call("build_cylinder_planes", { 1, 2, 8 });
	EXPECT_EQ(Plane(cylinder[8]), Plane(0, 0, 1, 1));
	EXPECT_EQ(Plane(cylinder[9]), Plane(0, 0, -1, 1));

	ErrorCapture errors;
	Variant bad = call("build_cylinder_planes", { 1, 2, 8, 3 });
	EXPECT_EQ(bad.get_type(), Variant::ARRAY);
	EXPECT_EQ(Array(bad).size(), 0);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "build_cylinder_planes");
}

TEST_F(GeometryBindTest, PointAndSegmentQueries3D) {
	EXPECT_EQ(shown(call("get_closest_points_between_segments", { Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, -1, 1), Vector3(0, 1, 1) })),
	    shown(v3s({ Vector3(0, 0, 0), Vector3(0, 0, 1) })));
	// Parallel segments give finite points.
	Variant parallel = call("get_closest_points_between_segments", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0.5, 1, 0), Vector3(2, 1, 0) });
	EXPECT_EQ(shown(parallel), shown(v3s({ Vector3(0.5, 0, 0), Vector3(0.5, 1, 0) })));

	EXPECT_EQ(call("get_closest_point_to_segment", { Vector3(5, 1, 0), Vector3(0, 0, 0), Vector3(2, 0, 0) }), Variant(Vector3(2, 0, 0)));
	EXPECT_EQ(call("get_closest_point_to_segment", { Vector3(5, 1, 0), Vector3(1, 1, 1), Vector3(1, 1, 1) }), Variant(Vector3(1, 1, 1)));
	EXPECT_EQ(call("get_closest_point_to_segment_uncapped", { Vector3(5, 1, 0), Vector3(0, 0, 0), Vector3(2, 0, 0) }), Variant(Vector3(5, 0, 0)));
	EXPECT_EQ(call("get_uv84_normal_bit", { Vector3(0, 1, 0) }), Variant(24));
	EXPECT_EQ(call("get_uv84_normal_bit", { Vector3(0, -1, 0) }), Variant(25));
	EXPECT_EQ(call("get_uv84_normal_bit", { Vector3(0, 0, 1) }), Variant(12));
}

TEST_F(GeometryBindTest, HitsAgainstTrianglesAndSolids) {
	const Vector3 a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
	const struct {
		const char *method;
		std::vector<Variant> args;
		std::string result;
	} cases[] = {
		{ "ray_intersects_triangle", { Vector3(0.5, 0.5, 5), Vector3(0, 0, -1), a, b, c }, shown(Vector3(0.5, 0.5, 0)) },
		{ "ray_intersects_triangle", { Vector3(0.5, 0.5, -5), Vector3(0, 0, 1), a, b, c }, shown(Vector3(0.5, 0.5, 0)) },        // Either face.
		{ "ray_intersects_triangle", { Vector3(0.5, 0.5, 0), Vector3(0, 0, -1), a, b, c }, "Nil Null" },                         // Starts on it.
		{ "ray_intersects_triangle", { Vector3(0.5, 0.5, 5), Vector3(0, 0, 1), a, b, c }, "Nil Null" },                          // Points away.
		{ "ray_intersects_triangle", { Vector3(0.5, 0.5, 5), Vector3(1, 0, 0), a, b, c }, "Nil Null" },                          // Parallel.
		{ "segment_intersects_triangle", { Vector3(0.5, 0.5, 1), Vector3(0.5, 0.5, 0), a, b, c }, shown(Vector3(0.5, 0.5, 0)) }, // Ends on it.
		{ "segment_intersects_triangle", { Vector3(0.5, 0.5, 2), Vector3(0.5, 0.5, 1), a, b, c }, "Nil Null" },                  // Stops short.
		{ "segment_intersects_sphere", { Vector3(-5, 0, 0), Vector3(5, 0, 0), Vector3(0, 0, 0), 1 }, shown(v3s({ Vector3(-1, 0, 0), Vector3(-1, 0, 0) })) },
		{ "segment_intersects_sphere", { Vector3(0, 0, 0), Vector3(5, 0, 0), Vector3(0, 0, 0), 1 }, shown(v3s({})) },
		{ "segment_intersects_cylinder", { Vector3(0, 0, 10), Vector3(0, 0, -10), 2, 1 }, shown(v3s({ Vector3(0, 0, 1), Vector3(0, 0, 1) })) },
		{ "segment_intersects_cylinder", { Vector3(5, 0, 0), Vector3(-5, 0, 0), 2, 1 }, shown(v3s({ Vector3(1, 0, 0), Vector3(1, 0, 0) })) },
		{ "segment_intersects_cylinder", { Vector3(5, 3, 0), Vector3(-5, 3, 0), 2, 1 }, shown(v3s({})) },
	};
	for (const auto &t : cases) {
		EXPECT_EQ(shown(call(t.method, t.args)), t.result) << t.method << " " << text(t.args[0]);
	}
}

TEST_F(GeometryBindTest, SegmentAgainstConvexFromAnArrayOfPlanes) {
	Variant box = call("build_box_planes", { Vector3(1, 1, 1) });
	EXPECT_EQ(shown(call("segment_intersects_convex", { Vector3(5, 0, 0), Vector3(-5, 0, 0), box })), shown(v3s({ Vector3(1, 0, 0), Vector3(1, 0, 0) })));
	EXPECT_EQ(shown(call("segment_intersects_convex", { Vector3(0, 0, 0), Vector3(5, 0, 0), box })), shown(v3s({}))); // Starts inside.
	EXPECT_EQ(shown(call("segment_intersects_convex", { Vector3(5, 0, 0), Vector3(3, 0, 0), box })), shown(v3s({}))); // Stops short.
	EXPECT_EQ(shown(call("segment_intersects_convex", { Vector3(5, 0, 0), Vector3(-5, 0, 0), Array() })), shown(v3s({})));
	// Through an edge: +X and +Y are entered at the same distance, and the
	// earlier plane in the list gives the normal.
	EXPECT_EQ(shown(call("segment_intersects_convex", { Vector3(3, 3, 0), Vector3(-3, -3, 0), box })), shown(v3s({ Vector3(1, 1, 0), Vector3(1, 0, 0) })));
}

TEST_F(GeometryBindTest, ClipPolygon) {
	const Plane plane(Vector3(1, 0, 0), 1);
	EXPECT_EQ(shown(call("clip_polygon", { v3s({ Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0) }), plane })),
	    shown(v3s({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 2, 0) })));
	EXPECT_EQ(shown(call("clip_polygon", { v3s({ Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(2, 2, 0) }), plane })), shown(v3s({})));
	EXPECT_EQ(shown(call("clip_polygon", { v3s({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 2, 0) }), plane })),
	    shown(v3s({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 2, 0) })));
}

// --- 2D ---

TEST_F(GeometryBindTest, CirclesLinesAndClosestPoints2D) {
	EXPECT_EQ(call("is_point_in_circle", { Vector2(1, 0), Vector2(0, 0), 1 }), Variant(true));
	EXPECT_EQ(call("segment_intersects_circle", { Vector2(-2, 0), Vector2(2, 0), Vector2(0, 0), 1 }), Variant(0.25));
	EXPECT_EQ(call("segment_intersects_circle", { Vector2(0, 0), Vector2(2, 0), Vector2(0, 0), 1 }), Variant(0.5));
	EXPECT_EQ(call("segment_intersects_circle", { Vector2(-0.5, 0), Vector2(0.5, 0), Vector2(0, 0), 1 }), Variant(-1.0));
	EXPECT_EQ(shown(call("segment_intersects_segment_2d", { Vector2(0, 0), Vector2(2, 0), Vector2(1, -1), Vector2(1, 1) })), shown(Vector2(1, 0)));
	EXPECT_EQ(shown(call("segment_intersects_segment_2d", { Vector2(0, 0), Vector2(2, 0), Vector2(0, 1), Vector2(2, 1) })), "Nil Null");
	EXPECT_EQ(shown(call("line_intersects_line_2d", { Vector2(0, 0), Vector2(1, 1), Vector2(2, 0), Vector2(-1, 1) })), shown(Vector2(1, 1)));
	EXPECT_EQ(shown(call("line_intersects_line_2d", { Vector2(0, 0), Vector2(1, 1), Vector2(0, 1), Vector2(2, 2) })), "Nil Null");
	EXPECT_EQ(shown(call("line_intersects_line_2d", { Vector2(0, 0), Vector2(), Vector2(0, 1), Vector2(2, 2) })), "Nil Null");
	EXPECT_EQ(shown(call("get_closest_points_between_segments_2d", { Vector2(0, 0), Vector2(2, 0), Vector2(1, 1), Vector2(1, 3) })), shown(v2s({ Vector2(1, 0), Vector2(1, 1) })));
	EXPECT_EQ(shown(call("get_closest_points_between_segments_2d", { Vector2(3, 4), Vector2(3, 4), Vector2(5, 6), Vector2(5, 6) })), shown(v2s({ Vector2(3, 4), Vector2(5, 6) })));
	EXPECT_EQ(call("get_closest_point_to_segment_2d", { Vector2(-1, 3), Vector2(0, 0), Vector2(2, 0) }), Variant(Vector2(0, 0)));
	EXPECT_EQ(call("get_closest_point_to_segment_uncapped_2d", { Vector2(-1, 3), Vector2(0, 0), Vector2(2, 0) }), Variant(Vector2(-1, 0)));
}

TEST_F(GeometryBindTest, PolygonPredicatesAndTriangulation) {
	const Variant ccw = v2s({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
	const Variant cw = v2s({ Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0) });
	EXPECT_EQ(call("point_is_inside_triangle", { Vector2(0.25, 0.25), Vector2(0, 0), Vector2(1, 0), Vector2(0, 1) }), Variant(true));
	EXPECT_EQ(call("point_is_inside_triangle", { Vector2(5, 5), Vector2(1, 1), Vector2(1, 1), Vector2(1, 1) }), Variant(true));
	EXPECT_EQ(call("is_polygon_clockwise", { ccw }), Variant(false));
	EXPECT_EQ(call("is_polygon_clockwise", { cw }), Variant(true));
	EXPECT_EQ(call("is_point_in_polygon", { Vector2(0.5, 0.5), ccw }), Variant(true));
	EXPECT_EQ(call("is_point_in_polygon", { Vector2(1.5, 0.5), ccw }), Variant(false));
	EXPECT_EQ(call("is_point_in_polygon", { Vector2(0.5, 0.5), v2s({ Vector2(0, 0), Vector2(1, 1) }) }), Variant(false));

	EXPECT_EQ(shown(call("triangulate_polygon", { ccw })), shown(ints({ 3, 0, 1, 1, 2, 3 })));
	EXPECT_EQ(shown(call("triangulate_polygon", { cw })), shown(ints({ 0, 3, 2, 2, 1, 0 })));
	EXPECT_EQ(shown(call("triangulate_polygon", { v2s({ Vector2(0, 0), Vector2(1, 1), Vector2(1, 0), Vector2(0, 1) }) })), shown(ints({})));
	EXPECT_EQ(shown(call("triangulate_delaunay_2d", { v2s({ Vector2(0, 0), Vector2(1, 0), Vector2(2, 0) }) })), shown(ints({})));
	EXPECT_EQ(shown(call("triangulate_delaunay_2d", { v2s({ Vector2(0, 0), Vector2(1, 0) }) })), shown(ints({})));
	Vector<int> square = call("triangulate_delaunay_2d", { ccw });
	EXPECT_EQ(square.size(), 6);

	EXPECT_EQ(shown(call("convex_hull_2d", { v2s({ Vector2(1, 1), Vector2(0, 1), Vector2(1, 0), Vector2(0, 0) }) })),
	    shown(v2s({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1), Vector2(0, 0) })));
	EXPECT_EQ(shown(call("convex_hull_2d", { v2s({ Vector2(0, 0), Vector2(1, 0), Vector2(2, 0) }) })), shown(v2s({ Vector2(0, 0), Vector2(2, 0), Vector2(0, 0) })));
	EXPECT_EQ(shown(call("convex_hull_2d", { v2s({}) })), shown(v2s({})));
}

TEST_F(GeometryBindTest, BooleansAndOffsetsGiveArraysOfPolygons) {
	const Variant unit = v2s({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
	const Variant big = v2s({ Vector2(-1, -1), Vector2(2, -1), Vector2(2, 2), Vector2(-1, 2) });
	const Variant shifted = v2s({ Vector2(0.5, 0), Vector2(1.5, 0), Vector2(1.5, 1), Vector2(0.5, 1) });

	const char *methods[] = { "merge_polygons_2d", "clip_polygons_2d", "intersect_polygons_2d", "exclude_polygons_2d" };
	const int counts[] = { 1, 1, 1, 2 };
	for (int m = 0; m < 4; m++) {
		Variant r = call(methods[m], { unit, shifted });
		ASSERT_EQ(r.get_type(), Variant::ARRAY) << methods[m];
		Array polygons = r;
		EXPECT_EQ(polygons.size(), counts[m]) << methods[m];
		for (int i = 0; i < polygons.size(); i++) {
			EXPECT_EQ(polygons[i].get_type(), Variant::POOL_VECTOR2_ARRAY) << methods[m];
		}
	}
	EXPECT_EQ(Array(call("clip_polygons_2d", { unit, big })).size(), 0);
	// A hole: Clipper's outer polygon and the hole.
	EXPECT_EQ(Array(call("clip_polygons_2d", { big, unit })).size(), 2);

	Array cut = call("clip_polyline_with_polygon_2d", { v2s({ Vector2(-1, 0.5), Vector2(2, 0.5) }), unit });
	EXPECT_EQ(cut.size(), 2);
	Array inside = call("intersect_polyline_with_polygon_2d", { v2s({ Vector2(-1, 0.5), Vector2(2, 0.5) }), unit });
	ASSERT_EQ(inside.size(), 1);
	EXPECT_EQ(PoolVector<Vector2>(inside[0]).size(), 2);

	Array grown = call("offset_polygon_2d", { unit, 0.5, 2 });
	ASSERT_EQ(grown.size(), 1);
	PoolVector<Vector2> square = grown[0];
	ASSERT_EQ(square.size(), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(Math::is_equal_approx(Math::abs(square[i].x - 0.5f), 1.0f) && Math::is_equal_approx(Math::abs(square[i].y - 0.5f), 1.0f)) << text(square[i]);
	}
	// Defaults: join 0 for polygons; join 0 and end 3 for polylines.
	EXPECT_EQ(shown(call("offset_polygon_2d", { unit, 0.5 })), shown(call("offset_polygon_2d", { unit, 0.5, 0 })));
	const Variant line = v2s({ Vector2(0, 0), Vector2(10, 0) });
	EXPECT_EQ(shown(call("offset_polyline_2d", { line, 1 })), shown(call("offset_polyline_2d", { line, 1, 0, 3 })));
	EXPECT_NE(shown(call("offset_polyline_2d", { line, 1 })), shown(call("offset_polyline_2d", { line, 1, 0, 2 })));

	ErrorCapture errors;
	Variant refused = call("offset_polyline_2d", { line, 1, 0, 0 });
	EXPECT_EQ(refused.get_type(), Variant::ARRAY);
	EXPECT_EQ(Array(refused).size(), 0);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "offset_polyline_2d");
	EXPECT_EQ(errors.last().file, "./core/math/geometry.h");
	EXPECT_EQ(errors.last().error, "Condition \"p_end_type == END_POLYGON\" is true. Returned: Vector<Vector<Point2>>()");
	EXPECT_EQ(errors.last().message, "Attempt to offset a polyline like a polygon (use offset_polygon_2d instead).");
}

TEST_F(GeometryBindTest, UnusableCoordinatesAreRefusedWithAnErrorLine) {
	const Variant unit = v2s({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
	const std::vector<Variant> bad = {
		v2s({ Vector2(0, 0), Vector2(NAN, 0), Vector2(1, 1) }),
		v2s({ Vector2(0, 0), Vector2(INFINITY, 0), Vector2(1, 1) }),
		v2s({ Vector2(0, 0), Vector2(0, -1e30f), Vector2(1, 1) }),
	};
	for (const Variant &polygon : bad) {
		ErrorCapture errors;
		EXPECT_EQ(shown(call("merge_polygons_2d", { polygon, unit })), "Array []") << text(polygon);
		EXPECT_EQ(shown(call("intersect_polyline_with_polygon_2d", { unit, polygon })), "Array []") << text(polygon);
		EXPECT_EQ(shown(call("offset_polygon_2d", { polygon, 1 })), "Array []") << text(polygon);
		EXPECT_EQ(errors.count(), 3u);
	}
	ErrorCapture errors;
	EXPECT_EQ(shown(call("offset_polygon_2d", { unit, 1e30 })), "Array []");
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(GeometryBindTest, MakeAtlas) {
	Dictionary three = call("make_atlas", { v2s({ Vector2(4, 4), Vector2(4.9, 4.9), Vector2(4, 4) }) });
	EXPECT_EQ(text(three.keys()), "[points, size]");
	EXPECT_EQ(shown(three["points"]), shown(v2s({ Vector2(0, 0), Vector2(4, 0), Vector2(4, 4) })));
	EXPECT_EQ(shown(three["size"]), shown(Vector2(8, 8)));

	Dictionary one = call("make_atlas", { v2s({ Vector2(10, 10) }) });
	EXPECT_EQ(shown(one["points"]), shown(v2s({ Vector2(0, 0) })));
	EXPECT_EQ(shown(one["size"]), shown(Vector2(10, 10)));

	const struct {
		const char *name;
		Variant sizes;
		const char *error;
		const char *message;
	} refused[] = {
		{ "no sizes", v2s({}), "Condition \"p_rects.size() == 0\" is true.", "" },
		{ "width truncated to 0", v2s({ Vector2(0.5, 4) }), "Condition \"p_rects[i].width <= 0\" is true.", "" },
		{ "negative height", v2s({ Vector2(3, -2) }), "Condition \"p_rects[i].height <= 0\" is true.", "" },
		{ "NaN", v2s({ Vector2(NAN, 4) }), "Condition \"p_rects[i].width <= 0\" is true.", "" },
		{ "wider than 4096", v2s({ Vector2(5000, 4) }), "Condition \"widest > ATLAS_MAX_WIDTH\" is true.", "Rectangles wider than 4096 can't be placed in an atlas." },
		{ "beyond the int range", v2s({ Vector2(1e30f, 4) }), "Condition \"widest > ATLAS_MAX_WIDTH\" is true.", "Rectangles wider than 4096 can't be placed in an atlas." },
	};
	for (const auto &r : refused) {
		SCOPED_TRACE(r.name);
		ErrorCapture errors;
		Dictionary d = call("make_atlas", { r.sizes });
		EXPECT_EQ(text(d.keys()), "[points, size]");
		EXPECT_EQ(shown(d["points"]), shown(v2s({})));
		EXPECT_EQ(shown(d["size"]), shown(Vector2()));
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().function, "make_atlas");
		EXPECT_EQ(errors.last().error, r.error);
		EXPECT_EQ(errors.last().message, r.message);
	}
}

} // namespace
