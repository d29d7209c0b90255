// The script face of AStar and AStar2D: the bound methods with their
// argument names and defaults, calls by name, and the two cost functions a
// script may replace.

#include "core/class_db.h"
#include "core/math/a_star.h"
#include "core/reference.h"

#include "tests/core/test_script_instance.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class AStarBindTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ClassDB::register_class<AStar>();
		ClassDB::register_class<AStar2D>();
	}

	static Variant call(Object *p_obj, const char *p_method, std::vector<Variant> p_args, Variant::CallError &r_error) {
		std::vector<const Variant *> ptrs;
		for (const Variant &v : p_args) {
			ptrs.push_back(&v);
		}
		return p_obj->call(p_method, ptrs.data(), (int)ptrs.size(), r_error);
	}
};

// "name: type = default" for every argument of a bound method.
std::string signature(MethodBind *p_bind) {
	std::string out;
	const int defaults_from = p_bind->get_argument_count() - p_bind->get_default_argument_count();
	for (int i = 0; i < p_bind->get_argument_count(); i++) {
		const PropertyInfo info = p_bind->get_argument_info(i);
		out += (i ? ", " : "") + u8(info.name) + ": " + u8(Variant::get_type_name(info.type));
		if (i >= defaults_from) {
			const Variant def = p_bind->get_default_argument(i);
			out += " = " + u8(def) + " (" + u8(Variant::get_type_name(def.get_type())) + ")";
		}
	}
	out += " -> " + u8(Variant::get_type_name(p_bind->get_return_info().type));
	return out;
}

TEST_F(AStarBindTest, BoundMethodsOfBothClasses) {
	// %V is the class's vector type, %P its pool array of positions.
	struct Method {
		const char *name;
		const char *signature;
	};
	const Method methods[] = {
		{ "get_available_point_id", " -> int" },
		{ "add_point", "id: int, position: %V, weight_scale: float = 1 (float) -> Nil" },
		{ "get_point_position", "id: int -> %V" },
		{ "set_point_position", "id: int, position: %V -> Nil" },
		{ "get_point_weight_scale", "id: int -> float" },
		{ "set_point_weight_scale", "id: int, weight_scale: float -> Nil" },
		{ "remove_point", "id: int -> Nil" },
		{ "has_point", "id: int -> bool" },
		{ "get_point_connections", "id: int -> PoolIntArray" },
		{ "get_points", " -> Array" },
		{ "set_point_disabled", "id: int, disabled: bool = True (bool) -> Nil" },
		{ "is_point_disabled", "id: int -> bool" },
		{ "connect_points", "id: int, to_id: int, bidirectional: bool = True (bool) -> Nil" },
		{ "disconnect_points", "id: int, to_id: int, bidirectional: bool = True (bool) -> Nil" },
		{ "are_points_connected", "id: int, to_id: int, bidirectional: bool = True (bool) -> bool" },
		{ "get_point_count", " -> int" },
		{ "get_point_capacity", " -> int" },
		{ "reserve_space", "num_nodes: int -> Nil" },
		{ "clear", " -> Nil" },
		{ "get_closest_point", "to_position: %V, include_disabled: bool = False (bool) -> int" },
		{ "get_closest_position_in_segment", "to_position: %V -> %V" },
		{ "get_point_path", "from_id: int, to_id: int -> %P" },
		{ "get_id_path", "from_id: int, to_id: int -> PoolIntArray" },
	};
	struct Class {
		const char *name;
		const char *vector;
		const char *pool;
	};
	const Class classes[] = { { "AStar", "Vector3", "PoolVector3Array" }, { "AStar2D", "Vector2", "PoolVector2Array" } };
	for (const Class &c : classes) {
		SCOPED_TRACE(c.name);
		List<MethodInfo> own;
		ClassDB::get_method_list(c.name, &own, true);
		int bound = 0;
		for (const List<MethodInfo>::Element *E = own.front(); E; E = E->next()) {
			const MethodInfo &mi = E->get();
			bound += ClassDB::get_method(c.name, mi.name) ? 1 : 0;
		}
		EXPECT_EQ(bound, 23);
		for (const Method &m : methods) {
			SCOPED_TRACE(m.name);
			MethodBind *bind = ClassDB::get_method(c.name, m.name);
			ASSERT_NE(bind, nullptr);
			std::string expected = m.signature;
			for (size_t at; (at = expected.find("%V")) != std::string::npos;) {
				expected.replace(at, 2, c.vector);
			}
			for (size_t at; (at = expected.find("%P")) != std::string::npos;) {
				expected.replace(at, 2, c.pool);
			}
			EXPECT_EQ(signature(bind), expected);
		}

		// The two cost functions a script may define.
		List<MethodInfo> virtuals;
		ClassDB::get_virtual_methods(c.name, &virtuals, true);
		std::vector<std::string> seen;
		for (const List<MethodInfo>::Element *E = virtuals.front(); E; E = E->next()) {
			const MethodInfo &mi = E->get();
			std::string text = u8(mi.name) + "(";
			for (const List<PropertyInfo>::Element *A = mi.arguments.front(); A; A = A->next()) {
				const PropertyInfo &arg = A->get();
				text += u8(arg.name) + ":" + u8(Variant::get_type_name(arg.type)) + " ";
			}
			seen.push_back(text + ") -> " + u8(Variant::get_type_name(mi.return_info.type)));
		}
		EXPECT_EQ(seen, (std::vector<std::string>{ "_estimate_cost(from_id:int to_id:int ) -> float", "_compute_cost(from_id:int to_id:int ) -> float" }));
	}
}

TEST_F(AStarBindTest, CallsByNameUseTheDefaults) {
	Ref<AStar2D> astar;
	astar.instance();
	Variant::CallError ce;
	call(astar.ptr(), "add_point", { 1, Vector2(0, 0) }, ce);
	ASSERT_EQ(ce.error, Variant::CallError::CALL_OK);
	call(astar.ptr(), "add_point", { 2, Vector2(3, 4), 2.5 }, ce);
	call(astar.ptr(), "add_point", { 3, Vector2(6, 0) }, ce);
	EXPECT_EQ(float(call(astar.ptr(), "get_point_weight_scale", { 1 }, ce)), 1.0f);
	EXPECT_EQ(float(call(astar.ptr(), "get_point_weight_scale", { 2 }, ce)), 2.5f);

	call(astar.ptr(), "connect_points", { 1, 2 }, ce);
	call(astar.ptr(), "connect_points", { 2, 3, false }, ce);
	EXPECT_TRUE(bool(call(astar.ptr(), "are_points_connected", { 2, 1, false }, ce)));
	EXPECT_FALSE(bool(call(astar.ptr(), "are_points_connected", { 3, 2, false }, ce)));

	const Variant path = call(astar.ptr(), "get_point_path", { 1, 3 }, ce);
	ASSERT_EQ(path.get_type(), Variant::POOL_VECTOR2_ARRAY);
	EXPECT_EQ(u8(path), "[(0, 0), (3, 4), (6, 0)]");
	const Variant points = call(astar.ptr(), "get_points", {}, ce);
	ASSERT_EQ(points.get_type(), Variant::ARRAY);
	EXPECT_EQ(Array(points).size(), 3);

	call(astar.ptr(), "set_point_disabled", { 3 }, ce);
	EXPECT_TRUE(bool(call(astar.ptr(), "is_point_disabled", { 3 }, ce)));
	EXPECT_EQ(int(call(astar.ptr(), "get_closest_point", { Vector2(6, 0) }, ce)), 2);
	EXPECT_EQ(int(call(astar.ptr(), "get_closest_point", { Vector2(6, 0), true }, ce)), 3);

	// The binding refuses bad calls before the operation runs.
	call(astar.ptr(), "get_point_path", { 1 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	call(astar.ptr(), "add_point", { 4, Array() }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.argument, 1);
	EXPECT_EQ(astar->get_point_count(), 3);
}

// A script cost makes the long way round cheaper than the straight line:
// 1 -> 2 -> 3 (the detour) against 1 -> 3 (direct).
template <class A, class V>
void check_script_costs(const V &p_p1, const V &p_p2, const V &p_p3) {
	Ref<A> astar;
	astar.instance();
	astar->add_point(1, p_p1);
	astar->add_point(2, p_p2);
	astar->add_point(3, p_p3);
	astar->connect_points(1, 2);
	astar->connect_points(2, 3);
	astar->connect_points(1, 3);
	ASSERT_EQ(astar->get_id_path(1, 3).size(), 2);

	TestScriptInstance *si = memnew(TestScriptInstance);
	std::vector<std::pair<int, int>> asked;
	si->methods["_compute_cost"] = [&asked](const Variant **p_args, int p_argcount, Variant::CallError &) -> Variant {
		EXPECT_EQ(p_argcount, 2);
		EXPECT_EQ(p_args[0]->get_type(), Variant::INT);
		const int from = *p_args[0];
		const int to = *p_args[1];
		asked.push_back({ from, to });
		return (from == 1 && to == 3) || (from == 3 && to == 1) ? 100.0 : 1.0;
	};
	astar->set_script_instance(si);

	const PoolVector<int> path = astar->get_id_path(1, 3);
	ASSERT_EQ(path.size(), 3);
	EXPECT_EQ(path[1], 2);
	EXPECT_FALSE(asked.empty());
	// Only the move cost was replaced; the estimate stays the distance.
	EXPECT_EQ(astar->_estimate_cost(1, 3), p_p1.distance_to(p_p3));

	// The ids are not looked up when the script answers.
	ErrorCapture errors;
	EXPECT_EQ(astar->_compute_cost(1, 99), 1.0f);
	EXPECT_EQ(errors.count(), 0u);

	si->methods["_estimate_cost"] = [](const Variant **, int, Variant::CallError &) -> Variant { return "7.5"; };
	EXPECT_EQ(astar->_estimate_cost(5, 6), 7.5f);
}

TEST_F(AStarBindTest, ScriptCostsReplaceTheDefaults) {
	{
		SCOPED_TRACE("AStar");
		check_script_costs<AStar>(Vector3(0, 0, 0), Vector3(5, 5, 0), Vector3(1, 0, 0));
	}
	{
		SCOPED_TRACE("AStar2D");
		check_script_costs<AStar2D>(Vector2(0, 0), Vector2(5, 5), Vector2(1, 0));
	}
}

} // namespace
