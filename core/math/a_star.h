#ifndef A_STAR_H
#define A_STAR_H

#include "core/array.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/oa_hash_map.h"
#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/set.h"
#include "core/vector.h"

// A graph of points in 3D space, each with a caller-chosen non-negative id,
// a weight scale that multiplies the cost of every move into the point and an
// enabled flag, joined by one-way or two-way connections; the cheapest route
// between two points is found with A*. The two cost functions are virtual so
// that a subclass (and later an attached script) can replace them.
//
// One object serves one caller at a time. A cost function may read the graph
// and move or re-weight points, but the operations that would free points or
// rebuild the neighbour maps the running search walks (remove_point, clear,
// connect_points, disconnect_points) and a second search on the same graph
// are refused while a search runs.
class AStar : public Reference {
	QNCLASS(AStar, Reference);

	friend class AStar2D;

	struct Point {
		Point()
		    : neighbours(4u),
		      incoming_only(4u) {}

		int id = 0;
		Vector3 position;
		real_t weight_scale = 1;
		bool enabled = true;

		OAHashMap<int, Point *> neighbours;
		// Points with a connection to this one and none back from it.
		OAHashMap<int, Point *> incoming_only;

		// Search state; meaningful only while opened_in_pass equals the
		// owner's search_pass, so nothing is cleared between searches.
		Point *came_from = nullptr;
		real_t g_score = 0;
		real_t f_score = 0;
		uint64_t opened_in_pass = 0;
		uint64_t closed_in_pass = 0;
	};

	// Heap order of the open list: the front is the point with the lowest
	// f_score and, among equal ones, the highest g_score.
	struct SortPoints {
		_FORCE_INLINE_ bool operator()(const Point *A, const Point *B) const {
			if (A->f_score > B->f_score) {
				return true;
			} else if (A->f_score < B->f_score) {
				return false;
			} else {
				return A->g_score < B->g_score;
			}
		}
	};

	// One record per connected pair, whatever the direction(s).
	struct Segment {
		int32_t low_id = 0;
		int32_t high_id = 0;
		uint8_t direction = NONE;

		enum {
			NONE = 0,
			FORWARD = 1,  // From low_id to high_id.
			BACKWARD = 2, // From high_id to low_id.
			BIDIRECTIONAL = FORWARD | BACKWARD
		};

		// high_id in the upper 32 bits, low_id in the lower ones.
		_FORCE_INLINE_ uint64_t key() const {
			return ((uint64_t)(uint32_t)high_id << 32) | (uint64_t)(uint32_t)low_id;
		}

		_FORCE_INLINE_ bool operator<(const Segment &p_s) const { return key() < p_s.key(); }

		Segment() {}
		// The segment of the ordered pair (from, to), with the direction of
		// a connection from p_from to p_to.
		Segment(int p_from, int p_to) {
			if (p_from < p_to) {
				low_id = p_from;
				high_id = p_to;
				direction = FORWARD;
			} else {
				low_id = p_to;
				high_id = p_from;
				direction = BACKWARD;
			}
		}
	};

	int free_id_hint = 0;
	uint64_t search_pass = 1;

	OAHashMap<int, Point *> points;
	Set<Segment> segments;

	// True while a search runs over this graph (including one of an
	// AStar2D that owns it).
	bool solving = false;

	void _delete_points();

	// The search, calling the cost functions of p_costs (this object, or the
	// AStar2D that owns it) through their virtual table.
	template <class T>
	bool _solve_for(T *p_costs, Point *p_begin_point, Point *p_end_point);

	bool _solve(Point *p_begin_point, Point *p_end_point);

	// The script face of get_points: the ids as a generic array.
	Array _get_points_array();

protected:
	static void _bind_methods();

public:
	// Link direction flags of a segment.
	enum {
		LINK_NONE = Segment::NONE,
		LINK_LOW_TO_HIGH = Segment::FORWARD,
		LINK_HIGH_TO_LOW = Segment::BACKWARD,
		LINK_BOTH = Segment::BIDIRECTIONAL,
	};

	int get_available_point_id();

	void add_point(int p_id, const Vector3 &p_pos, real_t p_weight_scale = 1);
	Vector3 get_point_position(int p_id) const;
	void set_point_position(int p_id, const Vector3 &p_pos);
	real_t get_point_weight_scale(int p_id) const;
	void set_point_weight_scale(int p_id, real_t p_weight_scale);
	void remove_point(int p_id);
	bool has_point(int p_id) const;
	PoolVector<int> get_point_connections(int p_id);
	// Every id in the slot order of the point map.
	Vector<int> get_points();

	void set_point_disabled(int p_id, bool p_disabled = true);
	bool is_point_disabled(int p_id) const;

	void connect_points(int p_id, int p_with_id, bool p_bidirectional = true);
	void disconnect_points(int p_id, int p_with_id, bool p_bidirectional = true);
	bool are_points_connected(int p_id, int p_with_id, bool p_bidirectional = true) const;

	int get_point_count() const;
	int get_point_capacity() const;
	void reserve_space(int p_num_nodes);
	void clear();

	int get_closest_point(const Vector3 &p_point, bool p_include_disabled = false) const;
	Vector3 get_closest_position_in_segment(const Vector3 &p_point) const;

	PoolVector<Vector3> get_point_path(int p_from_id, int p_to_id);
	PoolVector<int> get_id_path(int p_from_id, int p_to_id);

	// Estimated cost from p_from_id to p_to_id (the end of the search) and
	// cost of the move from p_from_id to its neighbour p_to_id, before the
	// weight scale of p_to_id. Both default to the straight-line distance.
	virtual real_t _estimate_cost(int p_from_id, int p_to_id);
	virtual real_t _compute_cost(int p_from_id, int p_to_id);

	AStar();
	~AStar() override;
};

// The A* search for points in the plane. It is not a kind of AStar: it owns
// one as its graph (positions stored with z = 0), forwards the graph editing
// to it, and runs the search itself so that its own cost functions are used.
class AStar2D : public Reference {
	QNCLASS(AStar2D, Reference);

	friend class AStar;

	AStar graph;

	bool _solve(AStar::Point *p_begin_point, AStar::Point *p_end_point);

	Array _get_points_array();

protected:
	static void _bind_methods();

public:
	int get_available_point_id();

	void add_point(int p_id, const Vector2 &p_pos, real_t p_weight_scale = 1);
	Vector2 get_point_position(int p_id) const;
	void set_point_position(int p_id, const Vector2 &p_pos);
	real_t get_point_weight_scale(int p_id) const;
	void set_point_weight_scale(int p_id, real_t p_weight_scale);
	void remove_point(int p_id);
	bool has_point(int p_id) const;
	PoolVector<int> get_point_connections(int p_id);
	Vector<int> get_points();

	void set_point_disabled(int p_id, bool p_disabled = true);
	bool is_point_disabled(int p_id) const;

	void connect_points(int p_id, int p_with_id, bool p_bidirectional = true);
	void disconnect_points(int p_id, int p_with_id, bool p_bidirectional = true);
	bool are_points_connected(int p_id, int p_with_id, bool p_bidirectional = true) const;

	int get_point_count() const;
	int get_point_capacity() const;
	void reserve_space(int p_num_nodes);
	void clear();

	int get_closest_point(const Vector2 &p_point, bool p_include_disabled = false) const;
	Vector2 get_closest_position_in_segment(const Vector2 &p_point) const;

	PoolVector<Vector2> get_point_path(int p_from_id, int p_to_id);
	PoolVector<int> get_id_path(int p_from_id, int p_to_id);

	virtual real_t _estimate_cost(int p_from_id, int p_to_id);
	virtual real_t _compute_cost(int p_from_id, int p_to_id);

	AStar2D();
	~AStar2D() override;
};

#endif // A_STAR_H
