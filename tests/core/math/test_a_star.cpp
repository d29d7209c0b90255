#include "core/math/a_star.h"

#include "core/pool_vector.h"
#include "core/string_name.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<int> ids(const PoolVector<int> &p_path) {
	std::vector<int> out;
	PoolVector<int>::Read r = p_path.read();
	for (int i = 0; i < p_path.size(); i++) {
		out.push_back(r[i]);
	}
	return out;
}

std::vector<int> ids(const Vector<int> &p_list) {
	std::vector<int> out;
	for (int i = 0; i < p_list.size(); i++) {
		out.push_back(p_list[i]);
	}
	return out;
}

// Paths come back as pool arrays, which need a memory pool; objects keep
// their class name as an interned name.
class AStarTest : public ::testing::Test {
protected:
	bool own_pool = false;

	void SetUp() override {
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
			own_pool = true;
		}
	}

	void TearDown() override {
		if (own_pool) {
			MemoryPool::cleanup();
		}
	}
};

void expect_error(const ErrorRecord &p_record, const char *p_function, const char *p_error, const char *p_message) {
	EXPECT_EQ(p_record.function, p_function);
	EXPECT_EQ(p_record.file, "core/math/a_star.cpp");
	EXPECT_EQ(p_record.error, p_error);
	EXPECT_EQ(p_record.message, p_message);
}

// The graph of the engine's own A* check: A(0), B(1), C(2), X(3), every
// connection two-way, and a move from A to C ten times dearer than any other.
class ABCX : public AStar {
public:
	enum { A,
		B,
		C,
		X };

	ABCX() {
		add_point(A, Vector3(0, 0, 0));
		add_point(B, Vector3(1, 0, 0));
		add_point(C, Vector3(0, 1, 0));
		add_point(X, Vector3(0, 0, 1));
		connect_points(A, B);
		connect_points(A, C);
		connect_points(B, C);
		connect_points(X, A);
	}

	real_t _compute_cost(int p_from, int p_to) override {
		if (p_from == A && p_to == C) {
			return 1000;
		}
		return 100;
	}
};

TEST_F(AStarTest, NewObjectState) {
	AStar a;
	EXPECT_EQ(a.get_point_capacity(), 64);
	EXPECT_EQ(a.get_point_count(), 0);
	EXPECT_EQ(a.get_available_point_id(), 0);
	EXPECT_EQ(a.get_closest_point(Vector3(1, 2, 3)), -1);
	EXPECT_EQ(a.get_closest_position_in_segment(Vector3(1, 2, 3)), Vector3());
	EXPECT_TRUE(a.get_points().empty());

	AStar2D b;
	EXPECT_EQ(b.get_point_capacity(), 64);
	EXPECT_EQ(b.get_point_count(), 0);
	EXPECT_EQ(b.get_closest_point(Vector2(1, 2)), -1);
	EXPECT_EQ(b.get_closest_position_in_segment(Vector2(1, 2)), Vector2());
}

TEST_F(AStarTest, AddingAnExistingIdMovesAndReweightsButKeepsTheRest) {
	AStar a;
	a.add_point(1, Vector3(0, 0, 0));
	a.add_point(2, Vector3(1, 0, 0));
	a.connect_points(1, 2, false);
	a.set_point_disabled(1);

	a.add_point(1, Vector3(5, 6, 7), 3);
	EXPECT_EQ(a.get_point_count(), 2);
	EXPECT_EQ(a.get_point_position(1), Vector3(5, 6, 7));
	EXPECT_EQ(a.get_point_weight_scale(1), 3);
	EXPECT_TRUE(a.is_point_disabled(1));
	EXPECT_EQ(ids(a.get_point_connections(1)), std::vector<int>({ 2 }));
	EXPECT_TRUE(a.are_points_connected(1, 2, false));

	a.set_point_position(2, Vector3(-1, -2, -3));
	a.set_point_weight_scale(2, 0.5);
	EXPECT_EQ(a.get_point_position(2), Vector3(-1, -2, -3));
	EXPECT_EQ(a.get_point_weight_scale(2), 0.5f);
}

TEST_F(AStarTest, CapacityGrowthAndReserve) {
	ErrorCapture errors;
	AStar a;
	for (int i = 0; i < 57; i++) {
		a.add_point(i, Vector3());
	}
	EXPECT_EQ(a.get_point_capacity(), 64);
	a.add_point(57, Vector3());
	EXPECT_EQ(a.get_point_capacity(), 128);
	EXPECT_EQ(a.get_point_count(), 58);

	// clear keeps the capacity; every id can be found again after a rebuild.
	a.clear();
	EXPECT_EQ(a.get_point_capacity(), 128);
	EXPECT_EQ(a.get_point_count(), 0);

	AStar b;
	b.reserve_space(64);
	EXPECT_EQ(b.get_point_capacity(), 64);
	for (int i = 0; i < 50; i++) {
		b.add_point(i * 7, Vector3((real_t)i, 0, 0));
	}
	b.reserve_space(100);
	EXPECT_EQ(b.get_point_capacity(), 100);
	for (int i = 0; i < 50; i++) {
		ASSERT_TRUE(b.has_point(i * 7)) << i;
		EXPECT_EQ(b.get_point_position(i * 7), Vector3((real_t)i, 0, 0));
	}
	EXPECT_TRUE(errors.records.empty());

	b.reserve_space(10);
	b.reserve_space(0);
	b.reserve_space(-5);
	EXPECT_EQ(b.get_point_capacity(), 100);
	ASSERT_EQ(errors.count(), 3u);
	expect_error(errors.records[0], "reserve_space", "Condition \"(uint32_t)p_num_nodes < points.get_capacity()\" is true.", "New capacity must be greater than current capacity: 100, new was: 10.");
	expect_error(errors.records[1], "reserve_space", "Condition \"p_num_nodes <= 0\" is true.", "New capacity must be greater than 0, new was: 0.");
	expect_error(errors.records[2], "reserve_space", "Condition \"p_num_nodes <= 0\" is true.", "New capacity must be greater than 0, new was: -5.");
}

TEST_F(AStarTest, AvailableIdFollowsTheHint) {
	AStar a;
	for (int i = 0; i < 8; i++) {
		a.add_point(i, Vector3());
	}
	EXPECT_EQ(a.get_available_point_id(), 8);

	a.remove_point(2);
	a.remove_point(5);
	EXPECT_EQ(a.get_available_point_id(), 5); // 2 is free but below the hint.
	a.add_point(5, Vector3());
	EXPECT_EQ(a.get_available_point_id(), 8);
	a.add_point(9, Vector3());
	EXPECT_EQ(a.get_available_point_id(), 8); // Remembered, still free.
	a.add_point(8, Vector3());
	EXPECT_EQ(a.get_available_point_id(), 10);

	a.clear();
	EXPECT_EQ(a.get_available_point_id(), 0);
}

TEST_F(AStarTest, AvailableIdWrapsInsteadOfOverflowing) {
	AStar a;
	a.add_point(0, Vector3());
	a.add_point(1, Vector3());
	a.add_point(INT32_MAX, Vector3());
	a.remove_point(INT32_MAX);
	EXPECT_EQ(a.get_available_point_id(), INT32_MAX);
	a.add_point(INT32_MAX, Vector3());
	EXPECT_EQ(a.get_available_point_id(), 2);
}

TEST_F(AStarTest, IterationOrderIsTheSlotOrder) {
	AStar a;
	// Ids hash to themselves: 65 takes slot 1, so 1 moves on to slot 2.
	a.add_point(3, Vector3());
	a.add_point(65, Vector3());
	a.add_point(1, Vector3());
	EXPECT_EQ(ids(a.get_points()), std::vector<int>({ 65, 1, 3 }));

	// A neighbour map starts with 4 slots: 5 in 1, 6 in 2, 2 pushed to 3.
	a.add_point(2, Vector3());
	a.add_point(5, Vector3());
	a.add_point(6, Vector3());
	a.connect_points(1, 6);
	a.connect_points(1, 2);
	a.connect_points(1, 5);
	EXPECT_EQ(ids(a.get_point_connections(1)), std::vector<int>({ 5, 6, 2 }));
}

TEST_F(AStarTest, OneWayAndTwoWayConnections) {
	AStar a;
	a.add_point(1, Vector3(0, 0, 0));
	a.add_point(2, Vector3(1, 0, 0));

	a.connect_points(1, 2, false);
	EXPECT_TRUE(a.are_points_connected(1, 2, false));
	EXPECT_TRUE(a.are_points_connected(2, 1, true));
	EXPECT_FALSE(a.are_points_connected(2, 1, false));
	EXPECT_TRUE(a.get_point_connections(2).empty());
	EXPECT_TRUE(a.get_id_path(2, 1).empty());
	EXPECT_EQ(ids(a.get_id_path(1, 2)), std::vector<int>({ 1, 2 }));

	// The opposite one-way connection makes one two-way connection.
	a.connect_points(2, 1, false);
	EXPECT_TRUE(a.are_points_connected(1, 2, false));
	EXPECT_TRUE(a.are_points_connected(2, 1, false));
	EXPECT_EQ(ids(a.get_point_connections(1)), std::vector<int>({ 2 }));
	EXPECT_EQ(ids(a.get_point_connections(2)), std::vector<int>({ 1 }));

	// Removing one direction of it leaves the other.
	a.disconnect_points(1, 2, false);
	EXPECT_FALSE(a.are_points_connected(1, 2, false));
	EXPECT_TRUE(a.are_points_connected(2, 1, false));
	EXPECT_TRUE(a.get_point_connections(1).empty());
	EXPECT_EQ(ids(a.get_id_path(2, 1)), std::vector<int>({ 2, 1 }));
	EXPECT_TRUE(a.get_id_path(1, 2).empty());

	// Removing the last direction leaves no segment; removing again is silent.
	ErrorCapture errors;
	a.disconnect_points(2, 1, false);
	EXPECT_FALSE(a.are_points_connected(1, 2, true));
	EXPECT_EQ(a.get_closest_position_in_segment(Vector3(0.5, 1, 0)), Vector3());
	a.disconnect_points(2, 1, true);
	a.disconnect_points(2, 2, true);
	EXPECT_TRUE(errors.records.empty());
	EXPECT_FALSE(a.are_points_connected(5, 6)); // Missing ids: plain false.
}

// The edit sequence of the engine's own add/remove check, with the number of
// outgoing connections expected after each edit.
TEST_F(AStarTest, EditSequenceKeepsConnectionCounts) {
	AStar a;
	a.add_point(1, Vector3(0, 0, 0));
	a.add_point(2, Vector3(0, 1, 0));
	a.add_point(3, Vector3(1, 1, 0));
	a.add_point(4, Vector3(2, 0, 0));
	a.connect_points(1, 2, true);
	a.connect_points(1, 3, true);
	a.connect_points(1, 4, false);

	EXPECT_TRUE(a.are_points_connected(2, 1, true));
	EXPECT_TRUE(a.are_points_connected(4, 1, true));
	EXPECT_TRUE(a.are_points_connected(2, 1, false));
	EXPECT_FALSE(a.are_points_connected(4, 1, false));

	struct Step {
		std::function<void(AStar &)> edit;
		std::vector<std::pair<int, int>> counts; // (point, outgoing connections)
	};
	const std::vector<Step> steps = {
		{ [](AStar &g) { g.disconnect_points(1, 2, true); }, { { 1, 2 }, { 2, 0 } } },
		{ [](AStar &g) { g.disconnect_points(4, 1, false); }, { { 1, 2 }, { 4, 0 } } },
		{ [](AStar &g) { g.disconnect_points(4, 1, true); }, { { 1, 1 }, { 4, 0 } } },
		{ [](AStar &g) { g.connect_points(2, 3, false); }, { { 2, 1 }, { 3, 1 } } },
		{ [](AStar &g) { g.connect_points(2, 3, true); }, { { 2, 1 }, { 3, 2 } } },
		{ [](AStar &g) { g.disconnect_points(2, 3, false); }, { { 2, 0 }, { 3, 2 } } },
		{ [](AStar &g) { g.connect_points(4, 3, true); }, { { 3, 3 }, { 4, 1 } } },
		{ [](AStar &g) { g.disconnect_points(3, 4, false); }, { { 3, 2 }, { 4, 1 } } },
		{ [](AStar &g) { g.remove_point(3); }, { { 1, 0 }, { 2, 0 }, { 4, 0 } } },
	};
	for (size_t i = 0; i < steps.size(); i++) {
		steps[i].edit(a);
		for (const std::pair<int, int> &c : steps[i].counts) {
			EXPECT_EQ(a.get_point_connections(c.first).size(), c.second) << "step " << i << ", point " << c.first;
		}
	}
	for (int j : { 1, 2, 4 }) {
		EXPECT_FALSE(a.are_points_connected(3, j, true)) << j;
	}

	// A one-way connection is a segment too; exact projections.
	a.add_point(0, Vector3(0, -1, 0));
	a.add_point(3, Vector3(2, 1, 0));
	a.connect_points(2, 3, true);
	EXPECT_EQ(a.get_closest_position_in_segment(Vector3(0.5, 0.5, 0)), Vector3(0.5, 1, 0));

	a.connect_points(3, 4, true);
	a.connect_points(0, 3, true);
	a.connect_points(1, 4, true);
	a.disconnect_points(1, 4, false);
	a.disconnect_points(4, 3, false);
	a.disconnect_points(3, 4, false);
	EXPECT_EQ(a.get_closest_position_in_segment(Vector3(2, 0.5, 0)), Vector3(1.75, 0.75, 0));
	EXPECT_EQ(a.get_closest_position_in_segment(Vector3(-1, 0.2, 0)), Vector3(0, 0, 0));
	EXPECT_EQ(a.get_closest_position_in_segment(Vector3(3, 2, 0)), Vector3(2, 1, 0));
}

TEST_F(AStarTest, RemovingAPointDropsItsConnectionsBothWays) {
	AStar a;
	for (int i = 0; i < 4; i++) {
		a.add_point(i, Vector3((real_t)i, 0, 0));
	}
	a.connect_points(0, 1, false);
	a.connect_points(1, 2, true);
	a.connect_points(3, 1, false);
	a.connect_points(2, 3, true);
	EXPECT_EQ(ids(a.get_id_path(0, 3)), std::vector<int>({ 0, 1, 2, 3 }));

	a.remove_point(1);
	EXPECT_FALSE(a.has_point(1));
	EXPECT_TRUE(a.get_point_connections(0).empty());
	EXPECT_EQ(ids(a.get_point_connections(2)), std::vector<int>({ 3 }));
	EXPECT_EQ(ids(a.get_point_connections(3)), std::vector<int>({ 2 }));
	for (int j : { 0, 2, 3 }) {
		EXPECT_FALSE(a.are_points_connected(1, j, true)) << j;
		EXPECT_FALSE(a.are_points_connected(j, 1, true)) << j;
	}
	EXPECT_TRUE(a.get_id_path(0, 3).empty());

	// The id comes back as a fresh point: nothing of the old one survives.
	a.add_point(1, Vector3(1, 0, 0));
	EXPECT_TRUE(a.get_point_connections(1).empty());
	EXPECT_FALSE(a.is_point_disabled(1));
	EXPECT_TRUE(a.get_id_path(0, 3).empty());
	a.connect_points(0, 1);
	a.connect_points(1, 2);
	EXPECT_EQ(ids(a.get_id_path(0, 3)), std::vector<int>({ 0, 1, 2, 3 }));
}

TEST_F(AStarTest, DisabledPoints) {
	AStar a;
	// A line 0 - 1 - 2, and 3 off to the side on a detour 0 - 3 - 2.
	a.add_point(0, Vector3(0, 0, 0));
	a.add_point(1, Vector3(1, 0, 0));
	a.add_point(2, Vector3(2, 0, 0));
	a.add_point(3, Vector3(1, 5, 0));
	a.connect_points(0, 1);
	a.connect_points(1, 2);

	a.set_point_disabled(2);
	EXPECT_TRUE(a.get_id_path(0, 2).empty());                           // End disabled.
	EXPECT_EQ(ids(a.get_id_path(2, 2)), std::vector<int>({ 2 }));       // To itself: always.
	EXPECT_EQ(ids(a.get_id_path(2, 0)), std::vector<int>({ 2, 1, 0 })); // Start disabled.
	a.set_point_disabled(2, false);

	a.set_point_disabled(1);
	EXPECT_TRUE(a.get_id_path(0, 2).empty()); // The only route.
	a.connect_points(0, 3);
	a.connect_points(3, 2);
	EXPECT_EQ(ids(a.get_id_path(0, 2)), std::vector<int>({ 0, 3, 2 }));

	// Point 1 is nearest but disabled; segments with a disabled end do not count.
	EXPECT_EQ(a.get_closest_point(Vector3(1, 0.1f, 0)), 0);
	EXPECT_EQ(a.get_closest_point(Vector3(1, 0.1f, 0), true), 1);
	EXPECT_EQ(a.get_closest_position_in_segment(Vector3(1, -1, 0)), Vector3(0, 0, 0));

	EXPECT_EQ(a.get_point_path(0, 0).size(), 1);
	EXPECT_EQ(a.get_point_path(0, 0)[0], Vector3(0, 0, 0));
}

TEST_F(AStarTest, ClosestPointAndSegmentTies) {
	AStar a;
	a.add_point(7, Vector3(1, 0, 0));
	a.add_point(3, Vector3(-1, 0, 0));
	a.add_point(5, Vector3(0, 1, 0));
	EXPECT_EQ(a.get_closest_point(Vector3()), 3); // Three at distance 1.
	EXPECT_EQ(a.get_closest_point(Vector3(0.9f, 0, 0)), 7);

	// A segment whose ends share a position gives that position.
	AStar b;
	b.add_point(0, Vector3(4, 4, 4));
	b.add_point(1, Vector3(4, 4, 4));
	b.connect_points(0, 1);
	EXPECT_EQ(b.get_closest_position_in_segment(Vector3(0, 0, 0)), Vector3(4, 4, 4));

	// Two segments equally close: the first in key order wins, and keys
	// order by the higher id first: (1, 2) comes before (0, 5).
	AStar c;
	c.add_point(0, Vector3(-1, 1, 0));
	c.add_point(5, Vector3(1, 1, 0));
	c.add_point(1, Vector3(-1, -1, 0));
	c.add_point(2, Vector3(1, -1, 0));
	c.connect_points(0, 5);
	c.connect_points(2, 1);
	EXPECT_EQ(c.get_closest_position_in_segment(Vector3()), Vector3(0, -1, 0));
}

TEST_F(AStarTest, WeightScaleAppliesToMovesIntoThePoint) {
	AStar a;
	// Two equally long routes from 0 to 3: through 1 or through 2.
	a.add_point(0, Vector3(0, 0, 0));
	a.add_point(1, Vector3(1, 1, 0));
	a.add_point(2, Vector3(1, -1, 0));
	a.add_point(3, Vector3(2, 0, 0));
	a.connect_points(0, 1);
	a.connect_points(1, 3);
	a.connect_points(0, 2);
	a.connect_points(2, 3);

	a.set_point_weight_scale(1, 2);
	EXPECT_EQ(ids(a.get_id_path(0, 3)), std::vector<int>({ 0, 2, 3 }));
	a.set_point_weight_scale(1, 1);
	a.set_point_weight_scale(2, 2);
	EXPECT_EQ(ids(a.get_id_path(0, 3)), std::vector<int>({ 0, 1, 3 }));

	// Weight 0 is accepted: a long move into that point is free.
	AStar b;
	b.add_point(0, Vector3(0, 0, 0));
	b.add_point(1, Vector3(1, 0, 0));
	b.add_point(2, Vector3(2, 1, 0), 0);
	b.add_point(3, Vector3(2, 0, 0));
	b.connect_points(0, 1);
	b.connect_points(1, 3);
	b.connect_points(0, 2);
	b.connect_points(2, 3);
	EXPECT_EQ(ids(b.get_id_path(0, 3)), std::vector<int>({ 0, 2, 3 }));
}

TEST_F(AStarTest, PointPathFollowsTheIdPath) {
	AStar a;
	a.add_point(10, Vector3(0, 0, 0));
	a.add_point(20, Vector3(0, 3, 0));
	a.add_point(30, Vector3(4, 3, 0));
	a.connect_points(10, 20);
	a.connect_points(20, 30);
	PoolVector<Vector3> path = a.get_point_path(10, 30);
	ASSERT_EQ(path.size(), 3);
	EXPECT_EQ(path[0], Vector3(0, 0, 0));
	EXPECT_EQ(path[1], Vector3(0, 3, 0));
	EXPECT_EQ(path[2], Vector3(4, 3, 0));
	EXPECT_EQ(ids(a.get_id_path(30, 10)), std::vector<int>({ 30, 20, 10 }));

	// Disconnected parts: no route, no error.
	ErrorCapture errors;
	a.add_point(40, Vector3(1, 1, 1));
	EXPECT_TRUE(a.get_point_path(10, 40).empty());
	EXPECT_TRUE(a.get_id_path(40, 10).empty());
	EXPECT_TRUE(errors.records.empty());
}

TEST_F(AStarTest, OverriddenCostsChooseTheRoute) {
	ABCX g;
	EXPECT_EQ(ids(g.get_id_path(ABCX::A, ABCX::C)), std::vector<int>({ 0, 1, 2 }));
	EXPECT_EQ(ids(g.get_id_path(ABCX::X, ABCX::C)), std::vector<int>({ 3, 0, 1, 2 }));
	// The reverse move from C to A keeps the plain cost of 100.
	EXPECT_EQ(ids(g.get_id_path(ABCX::C, ABCX::A)), std::vector<int>({ 2, 0 }));
}

// An estimate that is not a lower bound shows that the search calls the
// overridden one: a huge estimate for point 1 steers the search around it.
TEST_F(AStarTest, OverriddenEstimateIsUsed) {
	class Steer : public AStar {
	public:
		real_t _estimate_cost(int p_from, int p_to) override {
			return p_from == 1 ? 1000 : AStar::_estimate_cost(p_from, p_to);
		}
	} g;
	g.add_point(0, Vector3(0, 0, 0));
	g.add_point(1, Vector3(1, 0, 0));
	g.add_point(2, Vector3(1, 3, 0));
	g.add_point(3, Vector3(2, 0, 0));
	g.connect_points(0, 1);
	g.connect_points(1, 3);
	g.connect_points(0, 2);
	g.connect_points(2, 3);
	EXPECT_EQ(ids(g.get_id_path(0, 3)), std::vector<int>({ 0, 2, 3 }));
}

TEST_F(AStarTest, FailedChecksReportOneLineAndChangeNothing) {
	AStar a;
	a.add_point(1, Vector3(1, 2, 3), 2);
	a.add_point(2, Vector3(4, 5, 6));

	struct Row {
		std::function<void(AStar &)> call;
		const char *function;
		const char *error;
		const char *message;
	};
	const std::vector<Row> rows = {
		{ [](AStar &g) { g.add_point(-1, Vector3()); }, "add_point", "Condition \"p_id < 0\" is true.", "Can't add a point with negative id: -1." },
		{ [](AStar &g) { g.add_point(-1, Vector3(), -1); }, "add_point", "Condition \"p_id < 0\" is true.", "Can't add a point with negative id: -1." },
		{ [](AStar &g) { g.add_point(1, Vector3(), -0.5); }, "add_point", "Condition \"p_weight_scale < 0\" is true.", "Can't add a point with weight scale less than 0.0: -0.500000." },
		{ [](AStar &g) { EXPECT_EQ(g.get_point_position(9), Vector3()); }, "get_point_position", "Condition \"!p_exists\" is true. Returned: Vector3()", "Can't get point's position. Point with id: 9 doesn't exist." },
		{ [](AStar &g) { g.set_point_position(9, Vector3()); }, "set_point_position", "Condition \"!p_exists\" is true.", "Can't set point's position. Point with id: 9 doesn't exist." },
		{ [](AStar &g) { EXPECT_EQ(g.get_point_weight_scale(9), 0); }, "get_point_weight_scale", "Condition \"!p_exists\" is true. Returned: 0", "Can't get point's weight scale. Point with id: 9 doesn't exist." },
		{ [](AStar &g) { g.set_point_weight_scale(9, -1); }, "set_point_weight_scale", "Condition \"!p_exists\" is true.", "Can't set point's weight scale. Point with id: 9 doesn't exist." },
		{ [](AStar &g) { g.set_point_weight_scale(1, -2.25); }, "set_point_weight_scale", "Condition \"p_weight_scale < 0\" is true.", "Can't set point's weight scale less than 0.0: -2.250000." },
		{ [](AStar &g) { g.remove_point(9); }, "remove_point", "Condition \"!p_exists\" is true.", "Can't remove point. Point with id: 9 doesn't exist." },
		{ [](AStar &g) { g.connect_points(9, 9); }, "connect_points", "Condition \"p_id == p_with_id\" is true.", "Can't connect point with id: 9 to itself." },
		{ [](AStar &g) { g.connect_points(9, 2); }, "connect_points", "Condition \"!from_exists\" is true.", "Can't connect points. Point with id: 9 doesn't exist." },
		{ [](AStar &g) { g.connect_points(1, 8); }, "connect_points", "Condition \"!to_exists\" is true.", "Can't connect points. Point with id: 8 doesn't exist." },
		{ [](AStar &g) { g.disconnect_points(9, 8); }, "disconnect_points", "Condition \"!a_exists\" is true.", "Can't disconnect points. Point with id: 9 doesn't exist." },
		{ [](AStar &g) { g.disconnect_points(1, 8); }, "disconnect_points", "Condition \"!b_exists\" is true.", "Can't disconnect points. Point with id: 8 doesn't exist." },
		{ [](AStar &g) { EXPECT_TRUE(g.get_point_connections(9).empty()); }, "get_point_connections", "Condition \"!p_exists\" is true. Returned: PoolVector<int>()", "Can't get point's connections. Point with id: 9 doesn't exist." },
		{ [](AStar &g) { g.set_point_disabled(9); }, "set_point_disabled", "Condition \"!p_exists\" is true.", "Can't set if point is disabled. Point with id: 9 doesn't exist." },
		{ [](AStar &g) { EXPECT_FALSE(g.is_point_disabled(9)); }, "is_point_disabled", "Condition \"!p_exists\" is true. Returned: false", "Can't get if point is disabled. Point with id: 9 doesn't exist." },
		{ [](AStar &g) { EXPECT_EQ(g._estimate_cost(9, 1), 0); }, "_estimate_cost", "Condition \"!from_exists\" is true. Returned: 0", "Can't estimate cost. Point with id: 9 doesn't exist." },
		{ [](AStar &g) { EXPECT_EQ(g._estimate_cost(1, 8), 0); }, "_estimate_cost", "Condition \"!to_exists\" is true. Returned: 0", "Can't estimate cost. Point with id: 8 doesn't exist." },
		{ [](AStar &g) { EXPECT_EQ(g._compute_cost(9, 1), 0); }, "_compute_cost", "Condition \"!from_exists\" is true. Returned: 0", "Can't compute cost. Point with id: 9 doesn't exist." },
		{ [](AStar &g) { EXPECT_EQ(g._compute_cost(1, 8), 0); }, "_compute_cost", "Condition \"!to_exists\" is true. Returned: 0", "Can't compute cost. Point with id: 8 doesn't exist." },
		{ [](AStar &g) { EXPECT_TRUE(g.get_point_path(9, 1).empty()); }, "get_point_path", "Condition \"!from_exists\" is true. Returned: PoolVector<Vector3>()", "Can't get point path. Point with id: 9 doesn't exist." },
		{ [](AStar &g) { EXPECT_TRUE(g.get_point_path(1, 8).empty()); }, "get_point_path", "Condition \"!to_exists\" is true. Returned: PoolVector<Vector3>()", "Can't get point path. Point with id: 8 doesn't exist." },
		{ [](AStar &g) { EXPECT_TRUE(g.get_id_path(9, 1).empty()); }, "get_id_path", "Condition \"!from_exists\" is true. Returned: PoolVector<int>()", "Can't get id path. Point with id: 9 doesn't exist." },
		{ [](AStar &g) { EXPECT_TRUE(g.get_id_path(1, 8).empty()); }, "get_id_path", "Condition \"!to_exists\" is true. Returned: PoolVector<int>()", "Can't get id path. Point with id: 8 doesn't exist." },
	};
	for (size_t i = 0; i < rows.size(); i++) {
		ErrorCapture errors;
		rows[i].call(a);
		ASSERT_EQ(errors.count(), 1u) << "row " << i;
		SCOPED_TRACE("row " + std::to_string(i));
		expect_error(errors.last(), rows[i].function, rows[i].error, rows[i].message);
	}

	// Nothing changed.
	EXPECT_EQ(a.get_point_count(), 2);
	EXPECT_EQ(a.get_point_position(1), Vector3(1, 2, 3));
	EXPECT_EQ(a.get_point_weight_scale(1), 2);
	EXPECT_FALSE(a.is_point_disabled(1));
	EXPECT_FALSE(a.are_points_connected(1, 2));
}

// A cost function that edits the graph or starts another search on it would
// free points or maps the running search walks: those calls are refused.
TEST_F(AStarTest, CostFunctionCannotEditTheGraphDuringASearch) {
	class Meddler : public AStar {
	public:
		int calls = 0;
		real_t _compute_cost(int p_from, int p_to) override {
			calls++;
			remove_point(p_to);
			clear();
			connect_points(p_from, 50);
			disconnect_points(p_from, p_to);
			EXPECT_TRUE(get_id_path(p_from, 2).empty());
			EXPECT_TRUE(get_point_path(p_from, 2).empty());
			add_point(60, Vector3()); // Growing the point map is harmless.
			return AStar::_compute_cost(p_from, p_to);
		}
	} g;
	g.add_point(0, Vector3(0, 0, 0));
	g.add_point(1, Vector3(1, 0, 0));
	g.add_point(2, Vector3(2, 0, 0));
	g.add_point(50, Vector3(9, 9, 9));
	g.connect_points(0, 1);
	g.connect_points(1, 2);

	ErrorCapture errors;
	EXPECT_EQ(ids(g.get_id_path(0, 2)), std::vector<int>({ 0, 1, 2 }));
	EXPECT_EQ(g.calls, 2);
	ASSERT_EQ(errors.count(), 12u);
	const char *const edit = "Can't change the graph's points or connections while a path search on it is running.";
	const char *const nested = "Can't start a path search while another one on the same graph is running.";
	expect_error(errors.records[0], "remove_point", "Condition \"solving\" is true.", edit);
	expect_error(errors.records[1], "clear", "Condition \"solving\" is true.", edit);
	expect_error(errors.records[2], "connect_points", "Condition \"solving\" is true.", edit);
	expect_error(errors.records[3], "disconnect_points", "Condition \"solving\" is true.", edit);
	expect_error(errors.records[4], "get_id_path", "Condition \"solving\" is true. Returned: PoolVector<int>()", nested);
	expect_error(errors.records[5], "get_point_path", "Condition \"solving\" is true. Returned: PoolVector<Vector3>()", nested);

	// After the search the graph is editable again and intact.
	errors.clear();
	EXPECT_TRUE(g.has_point(60));
	g.remove_point(60);
	EXPECT_TRUE(errors.records.empty());
	EXPECT_EQ(g.get_point_count(), 4);
	EXPECT_TRUE(g.are_points_connected(0, 1, false));
	EXPECT_TRUE(g.are_points_connected(1, 2, false));
	EXPECT_FALSE(g.are_points_connected(0, 50));
}

// Every path on random graphs, with random edits, removals and id reuse,
// against Floyd-Warshall distances: a path exists exactly when the target is
// reachable, uses only existing directed edges, and is as short.
TEST_F(AStarTest, RandomGraphsMatchFloydWarshall) {
	const int N = 30;
	std::mt19937 rng(1234);
	auto coord = [&]() { return (real_t)(rng() % 100); };

	for (int test = 0; test < 60; test++) {
		AStar a;
		Vector3 pos[N];
		bool adj[N][N] = {};
		for (int u = 0; u < N; u++) {
			pos[u] = Vector3(coord(), coord(), coord());
			a.add_point(u, pos[u]);
		}
		for (int i = 0; i < 1000; i++) {
			int u = rng() % N;
			int v = rng() % (N - 1);
			if (v == u) {
				v = N - 1;
			}
			uint32_t op = rng();
			bool two_way = op & 1;
			switch ((op >> 1) % 9) {
				case 0:
				case 1:
				case 2:
				case 3:
				case 4:
				case 5:
					a.connect_points(u, v, two_way);
					adj[u][v] = true;
					adj[v][u] = adj[v][u] || two_way;
					break;
				case 6:
				case 7:
					a.disconnect_points(u, v, two_way);
					adj[u][v] = false;
					adj[v][u] = adj[v][u] && !two_way;
					break;
				default:
					a.remove_point(u);
					pos[u] = Vector3(coord(), coord(), coord());
					a.add_point(u, pos[u]);
					for (int k = 0; k < N; k++) {
						adj[u][k] = adj[k][u] = false;
					}
					break;
			}
		}

		float dist[N][N];
		for (int u = 0; u < N; u++) {
			for (int v = 0; v < N; v++) {
				dist[u][v] = (u == v || adj[u][v]) ? pos[u].distance_to(pos[v]) : INFINITY;
			}
		}
		for (int w = 0; w < N; w++) {
			for (int u = 0; u < N; u++) {
				for (int v = 0; v < N; v++) {
					if (dist[u][v] > dist[u][w] + dist[w][v]) {
						dist[u][v] = dist[u][w] + dist[w][v];
					}
				}
			}
		}

		for (int u = 0; u < N; u++) {
			for (int v = 0; v < N; v++) {
				if (u == v) {
					continue;
				}
				std::vector<int> path = ids(a.get_id_path(u, v));
				if (std::isinf(dist[u][v])) {
					ASSERT_TRUE(path.empty()) << "graph " << test << ": " << u << " -> " << v;
					continue;
				}
				ASSERT_GE(path.size(), 2u) << "graph " << test << ": " << u << " -> " << v;
				ASSERT_EQ(path.front(), u);
				ASSERT_EQ(path.back(), v);
				float length = 0;
				for (size_t k = 0; k + 1 < path.size(); k++) {
					ASSERT_TRUE(adj[path[k]][path[k + 1]]) << "graph " << test << ": edge " << path[k] << " -> " << path[k + 1];
					ASSERT_TRUE(a.are_points_connected(path[k], path[k + 1], false));
					length += pos[path[k]].distance_to(pos[path[k + 1]]);
				}
				ASSERT_NEAR(length, dist[u][v], std::max(std::fabs(dist[u][v]) * 1e-5f, 1e-5f)) << "graph " << test << ": " << u << " -> " << v;
			}
		}
	}
}

// --- AStar2D ---

TEST_F(AStarTest, AStar2DStoresPlanePositions) {
	AStar2D a;
	a.add_point(1, Vector2(3, 4));
	EXPECT_EQ(a.get_point_position(1), Vector2(3, 4));
	EXPECT_EQ(a.get_point_weight_scale(1), 1);
	a.add_point(2, Vector2(7, 4), 2);
	a.connect_points(1, 2);
	EXPECT_EQ(a.get_closest_position_in_segment(Vector2(5, 10)), Vector2(5, 4));
	EXPECT_EQ(a.get_closest_position_in_segment(Vector2(-5, 0)), Vector2(3, 4));
	EXPECT_EQ(a.get_closest_point(Vector2(6, 6)), 2);
	a.set_point_disabled(2);
	EXPECT_EQ(a.get_closest_point(Vector2(6, 6)), 1);
	EXPECT_EQ(a.get_closest_point(Vector2(6, 6), true), 2);
	a.set_point_disabled(2, false);

	a.set_point_position(2, Vector2(3, 8));
	PoolVector<Vector2> path = a.get_point_path(1, 2);
	ASSERT_EQ(path.size(), 2);
	EXPECT_EQ(path[0], Vector2(3, 4));
	EXPECT_EQ(path[1], Vector2(3, 8));
	EXPECT_EQ(a.get_point_path(2, 2).size(), 1);
	EXPECT_EQ(a.get_point_path(2, 2)[0], Vector2(3, 8));
	EXPECT_EQ(ids(a.get_id_path(2, 1)), std::vector<int>({ 2, 1 }));

	EXPECT_TRUE(a.are_points_connected(2, 1));
	a.disconnect_points(1, 2);
	EXPECT_FALSE(a.are_points_connected(2, 1));
	EXPECT_EQ(a.get_available_point_id(), 0);
	a.remove_point(1);
	EXPECT_EQ(ids(a.get_points()), std::vector<int>({ 2 }));
	EXPECT_EQ(a.get_available_point_id(), 1);
	a.reserve_space(200);
	EXPECT_EQ(a.get_point_capacity(), 200);
	a.clear();
	EXPECT_EQ(a.get_point_count(), 0);
}

TEST_F(AStarTest, AStar2DClassAndErrors) {
	AStar2D a;
	EXPECT_EQ(a.get_class(), "AStar2D");
	EXPECT_TRUE(a.is_class("AStar2D"));
	EXPECT_TRUE(a.is_class("Reference"));
	EXPECT_TRUE(a.is_class("Object"));
	EXPECT_FALSE(a.is_class("AStar"));

	a.add_point(1, Vector2());
	ErrorCapture errors;
	EXPECT_EQ(a.get_point_position(5), Vector2());
	EXPECT_TRUE(a.get_point_path(5, 1).empty());
	EXPECT_TRUE(a.get_point_path(1, 6).empty());
	EXPECT_TRUE(a.get_id_path(1, 6).empty());
	EXPECT_EQ(a._compute_cost(1, 6), 0);
	a.add_point(-3, Vector2());
	ASSERT_EQ(errors.count(), 6u);
	expect_error(errors.records[0], "get_point_position", "Condition \"!p_exists\" is true. Returned: Vector3()", "Can't get point's position. Point with id: 5 doesn't exist.");
	expect_error(errors.records[1], "get_point_path", "Condition \"!from_exists\" is true. Returned: PoolVector<Vector2>()", "Can't get point path. Point with id: 5 doesn't exist.");
	expect_error(errors.records[2], "get_point_path", "Condition \"!to_exists\" is true. Returned: PoolVector<Vector2>()", "Can't get point path. Point with id: 6 doesn't exist.");
	expect_error(errors.records[3], "get_id_path", "Condition \"!to_exists\" is true. Returned: PoolVector<int>()", "Can't get id path. Point with id: 6 doesn't exist.");
	expect_error(errors.records[4], "_compute_cost", "Condition \"!to_exists\" is true. Returned: 0", "Can't compute cost. Point with id: 6 doesn't exist.");
	expect_error(errors.records[5], "add_point", "Condition \"p_id < 0\" is true.", "Can't add a point with negative id: -3.");
}

// The 2D search uses the AStar2D object's own cost functions, on the search
// state of its graph.
TEST_F(AStarTest, AStar2DSearchUsesItsOwnCosts) {
	class Toll : public AStar2D {
	public:
		int toll_point = -1;
		int estimates = 0;
		real_t _compute_cost(int p_from, int p_to) override {
			return p_to == toll_point ? 100 : AStar2D::_compute_cost(p_from, p_to);
		}
		real_t _estimate_cost(int p_from, int p_to) override {
			estimates++;
			return AStar2D::_estimate_cost(p_from, p_to);
		}
	} a;
	a.add_point(0, Vector2(0, 0));
	a.add_point(1, Vector2(1, 0));
	a.add_point(2, Vector2(1, 2));
	a.add_point(3, Vector2(2, 0));
	a.connect_points(0, 1);
	a.connect_points(1, 3);
	a.connect_points(0, 2);
	a.connect_points(2, 3);

	EXPECT_EQ(ids(a.get_id_path(0, 3)), std::vector<int>({ 0, 1, 3 }));
	EXPECT_GT(a.estimates, 0);
	a.toll_point = 1;
	EXPECT_EQ(ids(a.get_id_path(0, 3)), std::vector<int>({ 0, 2, 3 }));
	PoolVector<Vector2> path = a.get_point_path(3, 0);
	ASSERT_EQ(path.size(), 3);
	EXPECT_EQ(path[1], Vector2(1, 2));

	// Searches on the 2D object refuse edits from its cost function too.
	class Meddler2D : public AStar2D {
	public:
		real_t _compute_cost(int p_from, int p_to) override {
			remove_point(p_to);
			return AStar2D::_compute_cost(p_from, p_to);
		}
	} m;
	m.add_point(0, Vector2(0, 0));
	m.add_point(1, Vector2(1, 0));
	m.connect_points(0, 1);
	ErrorCapture errors;
	EXPECT_EQ(ids(m.get_id_path(0, 1)), std::vector<int>({ 0, 1 }));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "remove_point");
	EXPECT_TRUE(m.has_point(1));
}

} // namespace
