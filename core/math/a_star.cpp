#include "core/math/a_star.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "core/script_language.h"
#include "core/sort_array.h"
#include "core/ustring.h"

#include <cstdint>

namespace {

// Asks the script attached to p_owner for a cost, when the script defines
// p_method; the ids are then not looked up. The name is interned only for
// objects that have a script, so plain searches pay nothing for it.
bool _script_cost(Object *p_owner, const char *p_method, int p_from_id, int p_to_id, real_t &r_cost) {
	ScriptInstance *script = p_owner->get_script_instance();
	if (!script) {
		return false;
	}
	const StringName method(p_method);
	if (!script->has_method(method)) {
		return false;
	}
	r_cost = float(script->call(method, p_from_id, p_to_id));
	return true;
}

// The text "%f" gives a real number in the engine's printf-like formatting:
// six decimals, the sign in front.
String _real_text(double p_value) {
	String text = String::num(Math::abs(p_value), 6);
	if (!Math::is_nan(p_value) && !Math::is_inf(p_value)) {
		text = text.pad_decimals(6);
	}
	if (p_value < 0) {
		text = "-" + text;
	}
	return text;
}

// Fills the "%d" and "%f" placeholders of an error message in order. Only
// failure paths build messages, so this costs nothing on success.
String _fmt(const char *p_format, const String &p_first, const String &p_second = String()) {
	String out;
	int filled = 0;
	for (const char *c = p_format; *c; c++) {
		if (c[0] == '%' && (c[1] == 'd' || c[1] == 'f')) {
			out += filled == 0 ? p_first : p_second;
			filled++;
			c++;
			continue;
		}
		out += (CharType)(uint8_t)*c;
	}
	return out;
}

String _fmt(const char *p_format, int64_t p_value) {
	return _fmt(p_format, itos(p_value));
}

const char *const SEARCH_RUNNING = "Can't change the graph's points or connections while a path search on it is running.";
const char *const NESTED_SEARCH = "Can't start a path search while another one on the same graph is running.";

} // namespace

// --- AStar ---

int AStar::get_available_point_id() {
	if (points.has(free_id_hint)) {
		int cur_new_id = free_id_hint;
		do {
			// Past the largest id the search wraps to 0 rather than
			// overflowing into negative ids, which are never valid.
			cur_new_id = cur_new_id == INT32_MAX ? 0 : cur_new_id + 1;
		} while (points.has(cur_new_id));
		free_id_hint = cur_new_id;
	}
	return free_id_hint;
}

void AStar::add_point(int p_id, const Vector3 &p_pos, real_t p_weight_scale) {
	ERR_FAIL_COND_MSG(p_id < 0, _fmt("Can't add a point with negative id: %d.", p_id));
	ERR_FAIL_COND_MSG(p_weight_scale < 0, _fmt("Can't add a point with weight scale less than 0.0: %f.", _real_text(p_weight_scale)));

	Point *found_pt;
	bool p_exists = points.lookup(p_id, found_pt);

	if (!p_exists) {
		Point *pt = memnew(Point);
		ERR_FAIL_NULL(pt);
		pt->id = p_id;
		pt->position = p_pos;
		pt->weight_scale = p_weight_scale;
		if (!points.set(p_id, pt)) {
			memdelete(pt);
		}
	} else {
		found_pt->position = p_pos;
		found_pt->weight_scale = p_weight_scale;
	}
}

Vector3 AStar::get_point_position(int p_id) const {
	Point *p;
	bool p_exists = points.lookup(p_id, p);
	ERR_FAIL_COND_V_MSG(!p_exists, Vector3(), _fmt("Can't get point's position. Point with id: %d doesn't exist.", p_id));

	return p->position;
}

void AStar::set_point_position(int p_id, const Vector3 &p_pos) {
	Point *p;
	bool p_exists = points.lookup(p_id, p);
	ERR_FAIL_COND_MSG(!p_exists, _fmt("Can't set point's position. Point with id: %d doesn't exist.", p_id));

	p->position = p_pos;
}

real_t AStar::get_point_weight_scale(int p_id) const {
	Point *p;
	bool p_exists = points.lookup(p_id, p);
	ERR_FAIL_COND_V_MSG(!p_exists, 0, _fmt("Can't get point's weight scale. Point with id: %d doesn't exist.", p_id));

	return p->weight_scale;
}

void AStar::set_point_weight_scale(int p_id, real_t p_weight_scale) {
	Point *p;
	bool p_exists = points.lookup(p_id, p);
	ERR_FAIL_COND_MSG(!p_exists, _fmt("Can't set point's weight scale. Point with id: %d doesn't exist.", p_id));
	ERR_FAIL_COND_MSG(p_weight_scale < 0, _fmt("Can't set point's weight scale less than 0.0: %f.", _real_text(p_weight_scale)));

	p->weight_scale = p_weight_scale;
}

void AStar::remove_point(int p_id) {
	ERR_FAIL_COND_MSG(solving, SEARCH_RUNNING);

	Point *p;
	bool p_exists = points.lookup(p_id, p);
	ERR_FAIL_COND_MSG(!p_exists, _fmt("Can't remove point. Point with id: %d doesn't exist.", p_id));

	for (OAHashMap<int, Point *>::Iterator it = p->neighbours.iter(); it.valid; it = p->neighbours.next_iter(it)) {
		Segment s(p_id, (*it.key));
		segments.erase(s);

		(*it.value)->neighbours.remove(p->id);
		(*it.value)->incoming_only.remove(p->id);
	}

	for (OAHashMap<int, Point *>::Iterator it = p->incoming_only.iter(); it.valid; it = p->incoming_only.next_iter(it)) {
		Segment s(p_id, (*it.key));
		segments.erase(s);

		(*it.value)->neighbours.remove(p->id);
		(*it.value)->incoming_only.remove(p->id);
	}

	memdelete(p);
	points.remove(p_id);
	free_id_hint = p_id;
}

bool AStar::has_point(int p_id) const {
	return points.has(p_id);
}

PoolVector<int> AStar::get_point_connections(int p_id) {
	Point *p;
	bool p_exists = points.lookup(p_id, p);
	ERR_FAIL_COND_V_MSG(!p_exists, PoolVector<int>(), _fmt("Can't get point's connections. Point with id: %d doesn't exist.", p_id));

	PoolVector<int> point_list;
	const int count = (int)p->neighbours.get_num_elements();
	if (count == 0 || point_list.resize(count) != OK) {
		return point_list;
	}
	PoolVector<int>::Write w = point_list.write();
	if (!w.ptr()) {
		return PoolVector<int>();
	}
	int idx = 0;
	for (OAHashMap<int, Point *>::Iterator it = p->neighbours.iter(); it.valid; it = p->neighbours.next_iter(it)) {
		w[idx++] = (*it.key);
	}
	return point_list;
}

Vector<int> AStar::get_points() {
	Vector<int> point_list;
	if (point_list.resize((int)points.get_num_elements()) != OK) {
		return Vector<int>();
	}
	int *w = point_list.ptrw();
	int idx = 0;
	for (OAHashMap<int, Point *>::Iterator it = points.iter(); it.valid; it = points.next_iter(it)) {
		w[idx++] = *(it.key);
	}
	return point_list;
}

void AStar::set_point_disabled(int p_id, bool p_disabled) {
	Point *p;
	bool p_exists = points.lookup(p_id, p);
	ERR_FAIL_COND_MSG(!p_exists, _fmt("Can't set if point is disabled. Point with id: %d doesn't exist.", p_id));

	p->enabled = !p_disabled;
}

bool AStar::is_point_disabled(int p_id) const {
	Point *p;
	bool p_exists = points.lookup(p_id, p);
	ERR_FAIL_COND_V_MSG(!p_exists, false, _fmt("Can't get if point is disabled. Point with id: %d doesn't exist.", p_id));

	return !p->enabled;
}

void AStar::connect_points(int p_id, int p_with_id, bool p_bidirectional) {
	ERR_FAIL_COND_MSG(p_id == p_with_id, _fmt("Can't connect point with id: %d to itself.", p_id));
	ERR_FAIL_COND_MSG(solving, SEARCH_RUNNING);

	Point *a;
	bool from_exists = points.lookup(p_id, a);
	ERR_FAIL_COND_MSG(!from_exists, _fmt("Can't connect points. Point with id: %d doesn't exist.", p_id));

	Point *b;
	bool to_exists = points.lookup(p_with_id, b);
	ERR_FAIL_COND_MSG(!to_exists, _fmt("Can't connect points. Point with id: %d doesn't exist.", p_with_id));

	a->neighbours.set(b->id, b);

	if (p_bidirectional) {
		b->neighbours.set(a->id, a);
	} else {
		b->incoming_only.set(a->id, a);
	}

	Segment s(p_id, p_with_id);
	if (p_bidirectional) {
		s.direction = Segment::BIDIRECTIONAL;
	}

	Set<Segment>::Element *element = segments.find(s);
	if (element != nullptr) {
		s.direction |= element->get().direction;
		if (s.direction == Segment::BIDIRECTIONAL) {
			// Two opposite one-way connections make one two-way connection.
			a->incoming_only.remove(b->id);
			b->incoming_only.remove(a->id);
		}
		segments.erase(s); // Equal keys: removes the stored one.
	}

	segments.insert(s);
}

void AStar::disconnect_points(int p_id, int p_with_id, bool p_bidirectional) {
	ERR_FAIL_COND_MSG(solving, SEARCH_RUNNING);

	Point *a;
	bool a_exists = points.lookup(p_id, a);
	ERR_FAIL_COND_MSG(!a_exists, _fmt("Can't disconnect points. Point with id: %d doesn't exist.", p_id));

	Point *b;
	bool b_exists = points.lookup(p_with_id, b);
	ERR_FAIL_COND_MSG(!b_exists, _fmt("Can't disconnect points. Point with id: %d doesn't exist.", p_with_id));

	Segment s(p_id, p_with_id);
	int remove_direction = p_bidirectional ? (int)Segment::BIDIRECTIONAL : (int)s.direction;

	Set<Segment>::Element *element = segments.find(s);
	if (element == nullptr) {
		return;
	}

	const int stored_direction = element->get().direction;
	// The direction that remains.
	s.direction = stored_direction & ~remove_direction;

	a->neighbours.remove(b->id);
	if (p_bidirectional) {
		b->neighbours.remove(a->id);
		if (stored_direction != Segment::BIDIRECTIONAL) {
			a->incoming_only.remove(b->id);
			b->incoming_only.remove(a->id);
		}
	} else {
		if (s.direction == Segment::NONE) {
			b->incoming_only.remove(a->id);
		} else {
			// A connection from b to a remains.
			a->incoming_only.set(b->id, b);
		}
	}

	segments.erase(s);
	if (s.direction != Segment::NONE) {
		segments.insert(s);
	}
}

bool AStar::are_points_connected(int p_id, int p_with_id, bool p_bidirectional) const {
	Segment s(p_id, p_with_id);
	const Set<Segment>::Element *element = segments.find(s);

	return element != nullptr &&
	       (p_bidirectional || (element->get().direction & s.direction) == s.direction);
}

int AStar::get_point_count() const {
	return (int)points.get_num_elements();
}

int AStar::get_point_capacity() const {
	return (int)points.get_capacity();
}

void AStar::reserve_space(int p_num_nodes) {
	ERR_FAIL_COND_MSG(p_num_nodes <= 0, _fmt("New capacity must be greater than 0, new was: %d.", p_num_nodes));
	ERR_FAIL_COND_MSG((uint32_t)p_num_nodes < points.get_capacity(), _fmt("New capacity must be greater than current capacity: %d, new was: %d.", itos(points.get_capacity()), itos(p_num_nodes)));
	points.reserve(p_num_nodes);
}

void AStar::_delete_points() {
	for (OAHashMap<int, Point *>::Iterator it = points.iter(); it.valid; it = points.next_iter(it)) {
		memdelete(*(it.value));
	}
	segments.clear();
	points.clear();
}

void AStar::clear() {
	ERR_FAIL_COND_MSG(solving, SEARCH_RUNNING);

	free_id_hint = 0;
	_delete_points();
}

int AStar::get_closest_point(const Vector3 &p_point, bool p_include_disabled) const {
	int closest_id = -1;
	real_t closest_dist = 1e20;

	for (OAHashMap<int, Point *>::Iterator it = points.iter(); it.valid; it = points.next_iter(it)) {
		if (!p_include_disabled && !(*it.value)->enabled) {
			continue; // Disabled points should not be considered.
		}

		// Keep the closest point's ID, and in case of multiple closest IDs,
		// the smallest one (makes it deterministic).
		real_t d = p_point.distance_squared_to((*it.value)->position);
		int id = *(it.key);
		if (d <= closest_dist) {
			if (d == closest_dist && id > closest_id) { // Keep lowest ID.
				continue;
			}
			closest_dist = d;
			closest_id = id;
		}
	}

	return closest_id;
}

Vector3 AStar::get_closest_position_in_segment(const Vector3 &p_point) const {
	real_t closest_dist = 1e20;
	Vector3 closest_point;

	for (const Set<Segment>::Element *E = segments.front(); E; E = E->next()) {
		Point *from_point = nullptr, *to_point = nullptr;
		points.lookup(E->get().low_id, from_point);
		points.lookup(E->get().high_id, to_point);

		if (!(from_point && to_point && from_point->enabled && to_point->enabled)) {
			continue;
		}

		const Vector3 &a = from_point->position;
		const Vector3 &b = to_point->position;
		Vector3 n = b - a;
		real_t l2 = n.length_squared();
		Vector3 p;
		if (l2 < 1e-20) {
			p = a; // Both ends at one place.
		} else {
			real_t d = n.dot(p_point - a) / l2;
			if (d <= 0.0) {
				p = a;
			} else if (d >= 1.0) {
				p = b;
			} else {
				p = a + n * d;
			}
		}

		real_t dist = p_point.distance_squared_to(p);
		if (dist < closest_dist) {
			closest_point = p;
			closest_dist = dist;
		}
	}

	return closest_point;
}

template <class T>
bool AStar::_solve_for(T *p_costs, Point *begin_point, Point *end_point) {
	search_pass++;

	if (!end_point->enabled) {
		return false;
	}

	bool found_route = false;

	Vector<Point *> open_list;
	SortArray<Point *, SortPoints> sorter;

	begin_point->g_score = 0;
	begin_point->f_score = p_costs->_estimate_cost(begin_point->id, end_point->id);
	open_list.push_back(begin_point);

	while (!open_list.empty()) {
		Point *p = open_list[0]; // The currently processed point.

		if (p == end_point) {
			found_route = true;
			break;
		}

		sorter.pop_heap(0, open_list.size(), open_list.ptrw()); // Remove the current point from the open list.
		open_list.resize(open_list.size() - 1);
		p->closed_in_pass = search_pass; // Mark the point as closed.

		for (OAHashMap<int, Point *>::Iterator it = p->neighbours.iter(); it.valid; it = p->neighbours.next_iter(it)) {
			Point *e = *(it.value); // The neighbour point.

			if (!e->enabled || e->closed_in_pass == search_pass) {
				continue;
			}

			real_t tentative_g_score = p->g_score + p_costs->_compute_cost(p->id, e->id) * e->weight_scale;

			bool new_point = false;

			if (e->opened_in_pass != search_pass) { // The point wasn't inside the open list.
				e->opened_in_pass = search_pass;
				open_list.push_back(e);
				new_point = true;
			} else if (tentative_g_score >= e->g_score) { // The new path is worse than the previous.
				continue;
			}

			e->came_from = p;
			e->g_score = tentative_g_score;
			e->f_score = e->g_score + p_costs->_estimate_cost(e->id, end_point->id);

			if (new_point) { // The position of the new points is already known.
				sorter.push_heap(0, open_list.size() - 1, 0, e, open_list.ptrw());
			} else {
				sorter.push_heap(0, open_list.find(e), 0, e, open_list.ptrw());
			}
		}
	}

	return found_route;
}

bool AStar::_solve(Point *p_begin_point, Point *p_end_point) {
	solving = true;
	bool found = _solve_for(this, p_begin_point, p_end_point);
	solving = false;
	return found;
}

real_t AStar::_estimate_cost(int p_from_id, int p_to_id) {
	real_t script_cost = 0;
	if (_script_cost(this, "_estimate_cost", p_from_id, p_to_id, script_cost)) {
		return script_cost;
	}

	Point *from_point;
	bool from_exists = points.lookup(p_from_id, from_point);
	ERR_FAIL_COND_V_MSG(!from_exists, 0, _fmt("Can't estimate cost. Point with id: %d doesn't exist.", p_from_id));

	Point *to_point;
	bool to_exists = points.lookup(p_to_id, to_point);
	ERR_FAIL_COND_V_MSG(!to_exists, 0, _fmt("Can't estimate cost. Point with id: %d doesn't exist.", p_to_id));

	return from_point->position.distance_to(to_point->position);
}

real_t AStar::_compute_cost(int p_from_id, int p_to_id) {
	real_t script_cost = 0;
	if (_script_cost(this, "_compute_cost", p_from_id, p_to_id, script_cost)) {
		return script_cost;
	}

	Point *from_point;
	bool from_exists = points.lookup(p_from_id, from_point);
	ERR_FAIL_COND_V_MSG(!from_exists, 0, _fmt("Can't compute cost. Point with id: %d doesn't exist.", p_from_id));

	Point *to_point;
	bool to_exists = points.lookup(p_to_id, to_point);
	ERR_FAIL_COND_V_MSG(!to_exists, 0, _fmt("Can't compute cost. Point with id: %d doesn't exist.", p_to_id));

	return from_point->position.distance_to(to_point->position);
}

namespace {

// The route that ends at p_end, followed back through came_from to p_begin,
// as one value a point from p_begin on; empty when it cannot be allocated.
template <class T, class P, class F>
PoolVector<T> _route(const P *p_begin, const P *p_end, F p_value_of) {
	int pc = 1;
	for (const P *p = p_end; p != p_begin; p = p->came_from) {
		pc++;
	}

	PoolVector<T> path;
	if (path.resize(pc) != OK) {
		return PoolVector<T>();
	}
	typename PoolVector<T>::Write w = path.write();
	if (!w.ptr()) {
		return PoolVector<T>();
	}
	const P *p = p_end;
	for (int idx = pc - 1; idx >= 0; idx--) {
		w[idx] = p_value_of(p);
		p = p->came_from;
	}
	return path;
}

} // namespace

PoolVector<Vector3> AStar::get_point_path(int p_from_id, int p_to_id) {
	Point *a;
	bool from_exists = points.lookup(p_from_id, a);
	ERR_FAIL_COND_V_MSG(!from_exists, PoolVector<Vector3>(), _fmt("Can't get point path. Point with id: %d doesn't exist.", p_from_id));

	Point *b;
	bool to_exists = points.lookup(p_to_id, b);
	ERR_FAIL_COND_V_MSG(!to_exists, PoolVector<Vector3>(), _fmt("Can't get point path. Point with id: %d doesn't exist.", p_to_id));

	if (a == b) {
		PoolVector<Vector3> ret;
		ret.push_back(a->position);
		return ret;
	}

	ERR_FAIL_COND_V_MSG(solving, PoolVector<Vector3>(), NESTED_SEARCH);

	Point *begin_point = a;
	Point *end_point = b;

	if (!_solve(begin_point, end_point)) {
		return PoolVector<Vector3>();
	}

	return _route<Vector3>(begin_point, end_point, [](const AStar::Point *p) { return p->position; });
}

PoolVector<int> AStar::get_id_path(int p_from_id, int p_to_id) {
	Point *a;
	bool from_exists = points.lookup(p_from_id, a);
	ERR_FAIL_COND_V_MSG(!from_exists, PoolVector<int>(), _fmt("Can't get id path. Point with id: %d doesn't exist.", p_from_id));

	Point *b;
	bool to_exists = points.lookup(p_to_id, b);
	ERR_FAIL_COND_V_MSG(!to_exists, PoolVector<int>(), _fmt("Can't get id path. Point with id: %d doesn't exist.", p_to_id));

	if (a == b) {
		PoolVector<int> ret;
		ret.push_back(a->id);
		return ret;
	}

	ERR_FAIL_COND_V_MSG(solving, PoolVector<int>(), NESTED_SEARCH);

	Point *begin_point = a;
	Point *end_point = b;

	if (!_solve(begin_point, end_point)) {
		return PoolVector<int>();
	}

	return _route<int>(begin_point, end_point, [](const AStar::Point *p) { return p->id; });
}

AStar::AStar()
    : points(64u) {
}

AStar::~AStar() {
	free_id_hint = 0;
	_delete_points();
}

// --- AStar2D ---

int AStar2D::get_available_point_id() {
	return graph.get_available_point_id();
}

void AStar2D::add_point(int p_id, const Vector2 &p_pos, real_t p_weight_scale) {
	graph.add_point(p_id, Vector3(p_pos.x, p_pos.y, 0), p_weight_scale);
}

Vector2 AStar2D::get_point_position(int p_id) const {
	Vector3 p = graph.get_point_position(p_id);
	return Vector2(p.x, p.y);
}

void AStar2D::set_point_position(int p_id, const Vector2 &p_pos) {
	graph.set_point_position(p_id, Vector3(p_pos.x, p_pos.y, 0));
}

real_t AStar2D::get_point_weight_scale(int p_id) const {
	return graph.get_point_weight_scale(p_id);
}

void AStar2D::set_point_weight_scale(int p_id, real_t p_weight_scale) {
	graph.set_point_weight_scale(p_id, p_weight_scale);
}

void AStar2D::remove_point(int p_id) {
	graph.remove_point(p_id);
}

bool AStar2D::has_point(int p_id) const {
	return graph.has_point(p_id);
}

PoolVector<int> AStar2D::get_point_connections(int p_id) {
	return graph.get_point_connections(p_id);
}

Vector<int> AStar2D::get_points() {
	return graph.get_points();
}

void AStar2D::set_point_disabled(int p_id, bool p_disabled) {
	graph.set_point_disabled(p_id, p_disabled);
}

bool AStar2D::is_point_disabled(int p_id) const {
	return graph.is_point_disabled(p_id);
}

void AStar2D::connect_points(int p_id, int p_with_id, bool p_bidirectional) {
	graph.connect_points(p_id, p_with_id, p_bidirectional);
}

void AStar2D::disconnect_points(int p_id, int p_with_id, bool p_bidirectional) {
	graph.disconnect_points(p_id, p_with_id, p_bidirectional);
}

bool AStar2D::are_points_connected(int p_id, int p_with_id, bool p_bidirectional) const {
	return graph.are_points_connected(p_id, p_with_id, p_bidirectional);
}

int AStar2D::get_point_count() const {
	return graph.get_point_count();
}

int AStar2D::get_point_capacity() const {
	return graph.get_point_capacity();
}

void AStar2D::clear() {
	graph.clear();
}

void AStar2D::reserve_space(int p_num_nodes) {
	graph.reserve_space(p_num_nodes);
}

int AStar2D::get_closest_point(const Vector2 &p_point, bool p_include_disabled) const {
	const Vector3 point(p_point.x, p_point.y, 0);
	int closest_id = -1;
	real_t closest_dist = 1e20;

	for (OAHashMap<int, AStar::Point *>::Iterator it = graph.points.iter(); it.valid; it = graph.points.next_iter(it)) {
		if (!p_include_disabled && !(*it.value)->enabled) {
			continue;
		}

		real_t d = point.distance_squared_to((*it.value)->position);
		int id = *(it.key);
		if (d <= closest_dist) {
			if (d == closest_dist && id > closest_id) { // Keep lowest ID.
				continue;
			}
			closest_dist = d;
			closest_id = id;
		}
	}

	return closest_id;
}

Vector2 AStar2D::get_closest_position_in_segment(const Vector2 &p_point) const {
	Vector3 p = graph.get_closest_position_in_segment(Vector3(p_point.x, p_point.y, 0));
	return Vector2(p.x, p.y);
}

real_t AStar2D::_estimate_cost(int p_from_id, int p_to_id) {
	real_t script_cost = 0;
	if (_script_cost(this, "_estimate_cost", p_from_id, p_to_id, script_cost)) {
		return script_cost;
	}

	AStar::Point *from_point;
	bool from_exists = graph.points.lookup(p_from_id, from_point);
	ERR_FAIL_COND_V_MSG(!from_exists, 0, _fmt("Can't estimate cost. Point with id: %d doesn't exist.", p_from_id));

	AStar::Point *to_point;
	bool to_exists = graph.points.lookup(p_to_id, to_point);
	ERR_FAIL_COND_V_MSG(!to_exists, 0, _fmt("Can't estimate cost. Point with id: %d doesn't exist.", p_to_id));

	return from_point->position.distance_to(to_point->position);
}

real_t AStar2D::_compute_cost(int p_from_id, int p_to_id) {
	real_t script_cost = 0;
	if (_script_cost(this, "_compute_cost", p_from_id, p_to_id, script_cost)) {
		return script_cost;
	}

	AStar::Point *from_point;
	bool from_exists = graph.points.lookup(p_from_id, from_point);
	ERR_FAIL_COND_V_MSG(!from_exists, 0, _fmt("Can't compute cost. Point with id: %d doesn't exist.", p_from_id));

	AStar::Point *to_point;
	bool to_exists = graph.points.lookup(p_to_id, to_point);
	ERR_FAIL_COND_V_MSG(!to_exists, 0, _fmt("Can't compute cost. Point with id: %d doesn't exist.", p_to_id));

	return from_point->position.distance_to(to_point->position);
}

bool AStar2D::_solve(AStar::Point *p_begin_point, AStar::Point *p_end_point) {
	graph.solving = true;
	bool found = graph._solve_for(this, p_begin_point, p_end_point);
	graph.solving = false;
	return found;
}

PoolVector<Vector2> AStar2D::get_point_path(int p_from_id, int p_to_id) {
	AStar::Point *a;
	bool from_exists = graph.points.lookup(p_from_id, a);
	ERR_FAIL_COND_V_MSG(!from_exists, PoolVector<Vector2>(), _fmt("Can't get point path. Point with id: %d doesn't exist.", p_from_id));

	AStar::Point *b;
	bool to_exists = graph.points.lookup(p_to_id, b);
	ERR_FAIL_COND_V_MSG(!to_exists, PoolVector<Vector2>(), _fmt("Can't get point path. Point with id: %d doesn't exist.", p_to_id));

	if (a == b) {
		PoolVector<Vector2> ret;
		ret.push_back(Vector2(a->position.x, a->position.y));
		return ret;
	}

	ERR_FAIL_COND_V_MSG(graph.solving, PoolVector<Vector2>(), NESTED_SEARCH);

	AStar::Point *begin_point = a;
	AStar::Point *end_point = b;

	if (!_solve(begin_point, end_point)) {
		return PoolVector<Vector2>();
	}

	return _route<Vector2>(begin_point, end_point, [](const AStar::Point *p) { return Vector2(p->position.x, p->position.y); });
}

PoolVector<int> AStar2D::get_id_path(int p_from_id, int p_to_id) {
	AStar::Point *a;
	bool from_exists = graph.points.lookup(p_from_id, a);
	ERR_FAIL_COND_V_MSG(!from_exists, PoolVector<int>(), _fmt("Can't get id path. Point with id: %d doesn't exist.", p_from_id));

	AStar::Point *b;
	bool to_exists = graph.points.lookup(p_to_id, b);
	ERR_FAIL_COND_V_MSG(!to_exists, PoolVector<int>(), _fmt("Can't get id path. Point with id: %d doesn't exist.", p_to_id));

	if (a == b) {
		PoolVector<int> ret;
		ret.push_back(a->id);
		return ret;
	}

	ERR_FAIL_COND_V_MSG(graph.solving, PoolVector<int>(), NESTED_SEARCH);

	AStar::Point *begin_point = a;
	AStar::Point *end_point = b;

	if (!_solve(begin_point, end_point)) {
		return PoolVector<int>();
	}

	return _route<int>(begin_point, end_point, [](const AStar::Point *p) { return p->id; });
}

AStar2D::AStar2D() {
}

AStar2D::~AStar2D() {
}

namespace {

// AStar and AStar2D show scripts the same methods under the same names; only
// the position type differs. The ids getter is private, so its owner passes it.
template <class T>
void _bind_astar_methods(Array (T::*p_get_points_array)()) {
	ClassDB::bind_method(D_METHOD("get_available_point_id"), &T::get_available_point_id);
	ClassDB::bind_method(D_METHOD("add_point", "id", "position", "weight_scale"), &T::add_point, DEFVAL(1.0));
	ClassDB::bind_method(D_METHOD("get_point_position", "id"), &T::get_point_position);
	ClassDB::bind_method(D_METHOD("set_point_position", "id", "position"), &T::set_point_position);
	ClassDB::bind_method(D_METHOD("get_point_weight_scale", "id"), &T::get_point_weight_scale);
	ClassDB::bind_method(D_METHOD("set_point_weight_scale", "id", "weight_scale"), &T::set_point_weight_scale);
	ClassDB::bind_method(D_METHOD("remove_point", "id"), &T::remove_point);
	ClassDB::bind_method(D_METHOD("has_point", "id"), &T::has_point);
	ClassDB::bind_method(D_METHOD("get_point_connections", "id"), &T::get_point_connections);
	ClassDB::bind_method(D_METHOD("get_points"), p_get_points_array);

	ClassDB::bind_method(D_METHOD("set_point_disabled", "id", "disabled"), &T::set_point_disabled, DEFVAL(true));
	ClassDB::bind_method(D_METHOD("is_point_disabled", "id"), &T::is_point_disabled);

	ClassDB::bind_method(D_METHOD("connect_points", "id", "to_id", "bidirectional"), &T::connect_points, DEFVAL(true));
	ClassDB::bind_method(D_METHOD("disconnect_points", "id", "to_id", "bidirectional"), &T::disconnect_points, DEFVAL(true));
	ClassDB::bind_method(D_METHOD("are_points_connected", "id", "to_id", "bidirectional"), &T::are_points_connected, DEFVAL(true));

	ClassDB::bind_method(D_METHOD("get_point_count"), &T::get_point_count);
	ClassDB::bind_method(D_METHOD("get_point_capacity"), &T::get_point_capacity);
	ClassDB::bind_method(D_METHOD("reserve_space", "num_nodes"), &T::reserve_space);
	ClassDB::bind_method(D_METHOD("clear"), &T::clear);

	ClassDB::bind_method(D_METHOD("get_closest_point", "to_position", "include_disabled"), &T::get_closest_point, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_closest_position_in_segment", "to_position"), &T::get_closest_position_in_segment);

	ClassDB::bind_method(D_METHOD("get_point_path", "from_id", "to_id"), &T::get_point_path);
	ClassDB::bind_method(D_METHOD("get_id_path", "from_id", "to_id"), &T::get_id_path);

	// Cost functions a script extending the class may define.
	ClassDB::add_virtual_method(T::get_class_static(), MethodInfo(Variant::REAL, "_estimate_cost", PropertyInfo(Variant::INT, "from_id"), PropertyInfo(Variant::INT, "to_id")));
	ClassDB::add_virtual_method(T::get_class_static(), MethodInfo(Variant::REAL, "_compute_cost", PropertyInfo(Variant::INT, "from_id"), PropertyInfo(Variant::INT, "to_id")));
}

Array _ids_to_array(const Vector<int> &p_ids) {
	Array result;
	result.resize(p_ids.size());
	for (int i = 0; i < p_ids.size(); i++) {
		result[i] = p_ids[i];
	}
	return result;
}

} // namespace

Array AStar::_get_points_array() {
	return _ids_to_array(get_points());
}

void AStar::_bind_methods() {
	_bind_astar_methods<AStar>(&AStar::_get_points_array);
}

Array AStar2D::_get_points_array() {
	return _ids_to_array(get_points());
}

void AStar2D::_bind_methods() {
	_bind_astar_methods<AStar2D>(&AStar2D::_get_points_array);
}
