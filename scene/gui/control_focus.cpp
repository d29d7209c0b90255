// The searches that move the keyboard focus: in tree order (next and
// previous) and by direction, each overridable by explicit node paths.

#include "scene/gui/control.h"

#include "scene/main/viewport.h"

// A child that the tree-order walk may enter: a visible control that is not
// a focus cycle of its own.
static Control *_focus_candidate(Node *p_node) {
	Control *c = Object::cast_to<Control>(p_node);
	if (!c || !c->is_visible_in_tree() || c->is_set_as_toplevel()) {
		return nullptr;
	}
	return c;
}

// The first candidate after p_from in tree order, climbing out of parents
// whose later children hold none.
Control *Control::_next_control(Control *p_from) const {
	if (p_from->is_set_as_toplevel()) {
		return nullptr;
	}
	Control *parent = Object::cast_to<Control>(p_from->get_parent());
	if (!parent) {
		return nullptr;
	}
	const int next = p_from->get_position_in_parent();
	ERR_FAIL_INDEX_V(next, parent->get_child_count(), nullptr);
	for (int i = next + 1; i < parent->get_child_count(); i++) {
		if (Control *c = _focus_candidate(parent->get_child(i))) {
			return c;
		}
	}
	return _next_control(parent);
}

// The deepest last candidate under p_from; p_from itself when it has none.
Control *Control::_prev_control(Control *p_from) const {
	for (int i = p_from->get_child_count() - 1; i >= 0; i--) {
		if (Control *c = _focus_candidate(p_from->get_child(i))) {
			return _prev_control(c);
		}
	}
	return p_from;
}

Control *Control::find_next_valid_focus() const {
	Control *self = const_cast<Control *>(this);
	if (!data.focus_next.is_empty()) {
		Node *n = get_node(data.focus_next);
		if (!n) {
			return nullptr;
		}
		Control *c = Object::cast_to<Control>(n);
		ERR_FAIL_COND_V_MSG(!c, nullptr, "Next focus node is not a control: " + n->get_name() + ".");
		if (c->is_visible() && c->get_focus_mode() != FOCUS_NONE) {
			return c;
		}
	}

	Control *from = self;
	// A walk that wraps around twice has visited the whole cycle without
	// meeting this control again (it is hidden): nothing to move to.
	int wraps = 0;
	while (true) {
		Control *candidate = nullptr;
		for (int i = 0; i < from->get_child_count(); i++) {
			if ((candidate = _focus_candidate(from->get_child(i)))) {
				break;
			}
		}
		if (!candidate) {
			candidate = _next_control(from);
		}
		if (!candidate) {
			if (++wraps > 1) {
				return nullptr;
			}
			// The root of this control's focus cycle.
			Node *n = self;
			while (n) {
				Control *c = Object::cast_to<Control>(n);
				if (!c) {
					break;
				}
				if (c->is_set_as_toplevel()) {
					candidate = c;
					break;
				}
				n = n->get_parent();
			}
			if (!candidate) {
				for (Control *c = self; c; c = c->data.parent) {
					if (c->data.SI || c->data.RI) {
						candidate = c;
						break;
					}
				}
			}
			if (!candidate) {
				return nullptr;
			}
		}
		if (candidate == from || candidate == self) {
			return data.focus_mode == FOCUS_ALL ? candidate : nullptr;
		}
		if (candidate->data.focus_mode == FOCUS_ALL) {
			return candidate;
		}
		from = candidate;
	}
}

Control *Control::find_prev_valid_focus() const {
	Control *self = const_cast<Control *>(this);
	if (!data.focus_prev.is_empty()) {
		Node *n = get_node(data.focus_prev);
		if (!n) {
			return nullptr;
		}
		Control *c = Object::cast_to<Control>(n);
		ERR_FAIL_COND_V_MSG(!c, nullptr, "Previous focus node is not a control: " + n->get_name() + ".");
		if (c->is_visible() && c->get_focus_mode() != FOCUS_NONE) {
			return c;
		}
	}

	Control *from = self;
	// As above: a second pass through the cycle's root means this control
	// is not reachable in it.
	int wraps = 0;
	while (true) {
		Control *candidate = nullptr;
		Control *parent = Object::cast_to<Control>(from->get_parent());
		if (from->is_set_as_toplevel() || !parent) {
			if (++wraps > 1) {
				return nullptr;
			}
			candidate = _prev_control(from);
		} else {
			for (int i = from->get_position_in_parent() - 1; i >= 0; i--) {
				if (Control *c = _focus_candidate(parent->get_child(i))) {
					candidate = _prev_control(c);
					break;
				}
			}
			if (!candidate) {
				candidate = parent;
			}
		}
		if (candidate == from || candidate == self) {
			return data.focus_mode == FOCUS_ALL ? candidate : nullptr;
		}
		if (candidate->data.focus_mode == FOCUS_ALL) {
			return candidate;
		}
		from = candidate;
	}
}

// Distance between the closest points of the segments p1-q1 and p2-q2.
static float _segment_distance(const Vector2 &p1, const Vector2 &q1, const Vector2 &p2, const Vector2 &q2) {
	const Vector2 d1 = q1 - p1;
	const Vector2 d2 = q2 - p2;
	const Vector2 r = p1 - p2;
	const real_t a = d1.dot(d1);
	const real_t e = d2.dot(d2);
	const real_t f = d2.dot(r);
	real_t s;
	real_t t;
	if (a <= CMP_EPSILON && e <= CMP_EPSILON) {
		return (p1 - p2).length();
	}
	if (a <= CMP_EPSILON) {
		s = 0;
		t = CLAMP(f / e, 0, 1);
	} else {
		const real_t c = d1.dot(r);
		if (e <= CMP_EPSILON) {
			t = 0;
			s = CLAMP(-c / a, 0, 1);
		} else {
			const real_t b = d1.dot(d2);
			const real_t denom = a * e - b * b;
			s = denom != 0 ? CLAMP((b * f - c * e) / denom, 0, 1) : 0;
			t = (b * s + f) / e;
			if (t < 0) {
				t = 0;
				s = CLAMP(-c / a, 0, 1);
			} else if (t > 1) {
				t = 1;
				s = CLAMP((b - c) / a, 0, 1);
			}
		}
	}
	return ((p1 + d1 * s) - (p2 + d2 * t)).length();
}

Control *Control::_get_focus_neighbour(Margin p_margin, int p_count) {
	ERR_FAIL_INDEX_V((int)p_margin, 4, nullptr);
	if (p_count >= 512) {
		return nullptr;
	}
	if (!data.focus_neighbour[p_margin].is_empty()) {
		Node *n = get_node(data.focus_neighbour[p_margin]);
		if (!n) {
			return nullptr;
		}
		Control *c = Object::cast_to<Control>(n);
		ERR_FAIL_COND_V_MSG(!c, nullptr, "Neighbor focus node is not a control: " + n->get_name() + ".");
		if (c->is_visible() && c->get_focus_mode() != FOCUS_NONE) {
			return c;
		}
		return c->_get_focus_neighbour(p_margin, p_count + 1);
	}

	const Transform2D xform = get_global_transform();
	const Point2 points[4] = {
		xform.xform(Point2()),
		xform.xform(Point2(data.size_cache.x, 0)),
		xform.xform(data.size_cache),
		xform.xform(Point2(0, data.size_cache.y)),
	};
	static const Vector2 dirs[4] = { Vector2(-1, 0), Vector2(0, -1), Vector2(1, 0), Vector2(0, 1) };
	const Vector2 dir = dirs[p_margin];

	float max_dist = -1e7;
	for (int i = 0; i < 4; i++) {
		const float d = dir.dot(points[i]);
		if (d > max_dist) {
			max_dist = d;
		}
	}

	Control *base = nullptr;
	for (Node *n = this; n; n = n->get_parent()) {
		Control *c = Object::cast_to<Control>(n);
		if (c && (c->data.SI || c->data.RI)) {
			base = c;
			break;
		}
	}
	if (!base) {
		return nullptr;
	}
	float closest_dist = 1e7;
	Control *closest = nullptr;
	_window_find_focus_neighbour(dir, base, points, max_dist, closest_dist, &closest);
	return closest;
}

void Control::_window_find_focus_neighbour(const Vector2 &p_dir, Node *p_at, const Point2 *p_points, float p_min, float &r_closest_dist, Control **r_closest) {
	if (Object::cast_to<Viewport>(p_at)) {
		return;
	}
	Control *c = Object::cast_to<Control>(p_at);
	if (c && c != this && c->get_focus_mode() == FOCUS_ALL && c->is_visible_in_tree()) {
		const Transform2D xform = c->get_global_transform();
		const Point2 points[4] = {
			xform.xform(Point2()),
			xform.xform(Point2(c->data.size_cache.x, 0)),
			xform.xform(c->data.size_cache),
			xform.xform(Point2(0, c->data.size_cache.y)),
		};
		float min = 1e7;
		for (int i = 0; i < 4; i++) {
			const float d = p_dir.dot(points[i]);
			if (d < min) {
				min = d;
			}
		}
		if (double(min) > double(p_min) - 0.00001) {
			for (int i = 0; i < 4; i++) {
				for (int j = 0; j < 4; j++) {
					const float d = _segment_distance(p_points[i], p_points[(i + 1) % 4], points[j], points[(j + 1) % 4]);
					if (d < r_closest_dist) {
						r_closest_dist = d;
						*r_closest = c;
					}
				}
			}
		}
	}
	for (int i = 0; i < p_at->get_child_count(); i++) {
		Node *child = p_at->get_child(i);
		Control *child_control = Object::cast_to<Control>(child);
		if (child_control && child_control->data.SI) {
			continue;
		}
		_window_find_focus_neighbour(p_dir, child, p_points, p_min, r_closest_dist, r_closest);
	}
}
