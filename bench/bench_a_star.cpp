// A* from corner to corner of a 256 x 256 4-connected grid (unit steps, the
// straight-line distance as the estimate) whose seven walls leave one gap
// each, alternately at the bottom and the top, so the route snakes through
// the grid and the estimate misleads the search for most of the way. The
// engine's AStar beside Boost.Graph's astar_search on the same grid; the
// graphs are built once, each iteration is one search plus reading the
// route back. Both must find routes of the same cost, checked before timing.

#include "core/math/a_star.h"
#include "core/pool_vector.h"
#include "core/string_name.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int SIDE = 256;
const int GAP = 4;

int cell(int p_x, int p_y) {
	return p_y * SIDE + p_x;
}

// Walls at x = 32, 64, ..., 224; the gap of the odd walls is at the bottom
// rows, that of the even ones at the top rows.
bool is_wall(int p_x, int p_y) {
	if (p_x == 0 || p_x % 32 != 0) {
		return false;
	}
	bool gap_at_top = (p_x / 32) % 2 == 0;
	return gap_at_top ? p_y >= GAP : p_y < SIDE - GAP;
}

const int START = cell(0, 0);
const int GOAL = cell(SIDE - 1, SIDE - 1);

// --- Engine ---

struct QuarnGrid {
	AStar graph;

	QuarnGrid() {
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		graph.reserve_space(SIDE * SIDE * 2);
		for (int y = 0; y < SIDE; y++) {
			for (int x = 0; x < SIDE; x++) {
				if (!is_wall(x, y)) {
					graph.add_point(cell(x, y), Vector3((real_t)x, (real_t)y, 0));
				}
			}
		}
		for (int y = 0; y < SIDE; y++) {
			for (int x = 0; x < SIDE; x++) {
				if (is_wall(x, y)) {
					continue;
				}
				if (x + 1 < SIDE && !is_wall(x + 1, y)) {
					graph.connect_points(cell(x, y), cell(x + 1, y));
				}
				if (y + 1 < SIDE && !is_wall(x, y + 1)) {
					graph.connect_points(cell(x, y), cell(x, y + 1));
				}
			}
		}
	}

	double route_cost() {
		PoolVector<int> path = graph.get_id_path(START, GOAL);
		double cost = 0;
		for (int i = 0; i + 1 < path.size(); i++) {
			cost += graph.get_point_position(path[i]).distance_to(graph.get_point_position(path[i + 1]));
		}
		return path.empty() ? -1 : cost;
	}
};

QuarnGrid &quarn_grid() {
	static QuarnGrid g;
	return g;
}

// --- Boost.Graph ---

typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
    boost::property<boost::edge_weight_t, float>>
    BoostGraph;
typedef boost::graph_traits<BoostGraph>::vertex_descriptor BoostVertex;

struct FoundGoal {};

// Stops the search when the goal leaves the queue, as the engine's does.
class GoalVisitor : public boost::default_astar_visitor {
	BoostVertex goal;

public:
	explicit GoalVisitor(BoostVertex p_goal)
	    : goal(p_goal) {}
	template <class G>
	void examine_vertex(BoostVertex p_u, const G &) {
		if (p_u == goal) {
			throw FoundGoal();
		}
	}
};

class StraightLine : public boost::astar_heuristic<BoostGraph, float> {
	float gx, gy;

public:
	explicit StraightLine(BoostVertex p_goal)
	    : gx((float)(p_goal % SIDE)), gy((float)(p_goal / SIDE)) {}
	float operator()(BoostVertex p_u) const {
		float dx = (float)(p_u % SIDE) - gx;
		float dy = (float)(p_u / SIDE) - gy;
		return std::sqrt(dx * dx + dy * dy);
	}
};

struct BoostGrid {
	BoostGraph graph{ SIDE * SIDE };
	std::vector<BoostVertex> pred;
	std::vector<float> dist;

	BoostGrid()
	    : pred(SIDE * SIDE), dist(SIDE * SIDE) {
		for (int y = 0; y < SIDE; y++) {
			for (int x = 0; x < SIDE; x++) {
				if (is_wall(x, y)) {
					continue;
				}
				if (x + 1 < SIDE && !is_wall(x + 1, y)) {
					boost::add_edge(cell(x, y), cell(x + 1, y), 1.0f, graph);
				}
				if (y + 1 < SIDE && !is_wall(x, y + 1)) {
					boost::add_edge(cell(x, y), cell(x, y + 1), 1.0f, graph);
				}
			}
		}
	}

	// The route from START to GOAL, goal first; empty when there is none.
	void search(std::vector<BoostVertex> &r_route) {
		r_route.clear();
		bool found = false;
		try {
			boost::astar_search(graph, START, StraightLine(GOAL),
			    boost::predecessor_map(boost::make_iterator_property_map(pred.begin(), boost::get(boost::vertex_index, graph)))
			        .distance_map(boost::make_iterator_property_map(dist.begin(), boost::get(boost::vertex_index, graph)))
			        .visitor(GoalVisitor(GOAL)));
		} catch (FoundGoal) {
			found = true;
		}
		if (!found) {
			return;
		}
		for (BoostVertex v = GOAL; v != (BoostVertex)START; v = pred[v]) {
			r_route.push_back(v);
		}
		r_route.push_back(START);
	}

	double route_cost() {
		std::vector<BoostVertex> route;
		search(route);
		return route.empty() ? -1 : (double)dist[GOAL];
	}
};

BoostGrid &boost_grid() {
	static BoostGrid g;
	return g;
}

// Both find a route and of the same cost; checked once, before any timing.
// The cost is reported beside the times.
bool same_cost(benchmark::State &state) {
	static int verdict = -1;
	static double cost = 0;
	if (verdict < 0) {
		double q = quarn_grid().route_cost();
		double b = boost_grid().route_cost();
		verdict = (q > 0 && std::fabs(q - b) < 1e-3) ? 1 : 0;
		cost = q;
		if (!verdict) {
			fprintf(stderr, "A* route costs differ: engine %f, Boost.Graph %f\n", q, b);
		}
	}
	if (!verdict) {
		state.SkipWithError("the two searches found routes of different cost");
		return false;
	}
	state.counters["route_cost"] = cost;
	return true;
}

void BM_AStarGrid256_Quarn(benchmark::State &state) {
	QuarnGrid &g = quarn_grid();
	if (!same_cost(state)) {
		return;
	}
	for (auto _ : state) {
		PoolVector<int> path = g.graph.get_id_path(START, GOAL);
		benchmark::DoNotOptimize(path.size());
	}
}
BENCHMARK(BM_AStarGrid256_Quarn)->Unit(benchmark::kMillisecond);

void BM_AStarGrid256_BoostGraph(benchmark::State &state) {
	BoostGrid &g = boost_grid();
	if (!same_cost(state)) {
		return;
	}
	std::vector<BoostVertex> route;
	for (auto _ : state) {
		g.search(route);
		benchmark::DoNotOptimize(route.size());
	}
}
BENCHMARK(BM_AStarGrid256_BoostGraph)->Unit(benchmark::kMillisecond);

} // namespace
