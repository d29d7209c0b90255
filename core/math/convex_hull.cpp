#include "core/math/convex_hull.h"

#include "core/error_macros.h"
#include "core/math/aabb.h"
#include "core/math/math_funcs.h"
#include "core/os/memory.h"
#include "core/sort_array.h"

#include <cmath>
#include <new>

// Consistency checks of the hull structure: a failed one prints an error
// line and the work carries on, as the structure it guards stays usable.
#define CHULL_ASSERT(m_cond)                                                                          \
	if (unlikely(!(m_cond))) {                                                                        \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Assertion \"" _STR(m_cond) "\" failed."); \
	} else                                                                                            \
		((void)0)

namespace {

typedef unsigned __int128 uint128;

// Grid coordinates lie within +-GRID_EXTENT, which keeps every projection
// test within 32-bit products and every cross or dot product of differences
// within 64 bits.
const int32_t GRID_EXTENT = 10216;

// Float to int32, truncated toward zero, saturating instead of overflowing.
_FORCE_INLINE_ int32_t _trunc_to_int32(real_t p_value) {
	if (p_value != p_value) {
		return 0;
	}
	if (p_value >= 2147483520.0f) {
		return INT32_MAX;
	}
	if (p_value <= -2147483648.0f) {
		return INT32_MIN;
	}
	return (int32_t)p_value;
}

// Wrapping int32 arithmetic: the results are exact for every consistent
// hull; the wrap only keeps inconsistent input free of undefined behaviour.
_FORCE_INLINE_ int32_t _add32(int32_t a, int32_t b) {
	return int32_t(uint32_t(a) + uint32_t(b));
}
_FORCE_INLINE_ int32_t _sub32(int32_t a, int32_t b) {
	return int32_t(uint32_t(a) - uint32_t(b));
}
_FORCE_INLINE_ int64_t _mul64(int64_t a, int64_t b) {
	return int64_t(uint64_t(a) * uint64_t(b));
}
_FORCE_INLINE_ int64_t _add64(int64_t a, int64_t b) {
	return int64_t(uint64_t(a) + uint64_t(b));
}
_FORCE_INLINE_ int64_t _sub64(int64_t a, int64_t b) {
	return int64_t(uint64_t(a) - uint64_t(b));
}

// Two's-complement 128-bit integer.
class Int128 {
public:
	uint64_t low = 0;
	int64_t high = 0;

	Int128() {}
	Int128(uint64_t p_low, int64_t p_high)
	    : low(p_low), high(p_high) {}

	static _FORCE_INLINE_ Int128 from_int64(int64_t p_value) {
		return Int128(uint64_t(p_value), p_value < 0 ? -1 : 0);
	}
	static _FORCE_INLINE_ Int128 from_uint64(uint64_t p_value) {
		return Int128(p_value, 0);
	}
	static _FORCE_INLINE_ Int128 from_bits(uint128 p_bits) {
		return Int128(uint64_t(p_bits), int64_t(uint64_t(p_bits >> 64)));
	}
	_FORCE_INLINE_ uint128 bits() const {
		return (uint128(uint64_t(high)) << 64) | low;
	}

	static _FORCE_INLINE_ Int128 mul(int64_t a, int64_t b) {
		return from_bits(uint128(__int128(a) * __int128(b)));
	}
	static _FORCE_INLINE_ Int128 mul(uint64_t a, uint64_t b) {
		return from_bits(uint128(a) * uint128(b));
	}

	_FORCE_INLINE_ Int128 operator-() const { return from_bits(-bits()); }
	_FORCE_INLINE_ Int128 operator+(const Int128 &b) const { return from_bits(bits() + b.bits()); }
	_FORCE_INLINE_ Int128 operator-(const Int128 &b) const { return from_bits(bits() - b.bits()); }
	_FORCE_INLINE_ Int128 &operator+=(const Int128 &b) {
		*this = *this + b;
		return *this;
	}
	// Modulo 2^128: the same as multiplying the magnitudes and applying the
	// sign.
	_FORCE_INLINE_ Int128 operator*(int64_t b) const { return from_bits(bits() * uint128(__int128(b))); }

	_FORCE_INLINE_ int get_sign() const {
		return (high < 0) ? -1 : ((high || low) ? 1 : 0);
	}

	// Unsigned comparison of the 128 bits.
	_FORCE_INLINE_ int ucmp(const Int128 &b) const {
		if (uint64_t(high) < uint64_t(b.high)) {
			return -1;
		}
		if (uint64_t(high) > uint64_t(b.high)) {
			return 1;
		}
		if (low < b.low) {
			return -1;
		}
		if (low > b.low) {
			return 1;
		}
		return 0;
	}

	real_t to_scalar() const {
		if (high >= 0) {
			return real_t(uint64_t(high)) * (real_t(0x100000000LL) * real_t(0x100000000LL)) + real_t(low);
		}
		return -(-*this).to_scalar();
	}
};

// Unsigned 128 x 128 bit product as two 128-bit halves.
_FORCE_INLINE_ void _mul_256(uint128 a, uint128 b, uint128 &r_high, uint128 &r_low) {
	const uint64_t a0 = uint64_t(a);
	const uint64_t a1 = uint64_t(a >> 64);
	const uint64_t b0 = uint64_t(b);
	const uint64_t b1 = uint64_t(b >> 64);
	const uint128 p00 = uint128(a0) * b0;
	const uint128 p01 = uint128(a0) * b1;
	const uint128 p10 = uint128(a1) * b0;
	const uint128 p11 = uint128(a1) * b1;
	const uint128 mid = (p00 >> 64) + uint64_t(p01) + uint64_t(p10);
	r_low = (mid << 64) | uint64_t(p00);
	r_high = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
}

_FORCE_INLINE_ int _cmp_256(uint128 p_high0, uint128 p_low0, uint128 p_high1, uint128 p_low1) {
	if (p_high0 != p_high1) {
		return p_high0 < p_high1 ? -1 : 1;
	}
	if (p_low0 != p_low1) {
		return p_low0 < p_low1 ? -1 : 1;
	}
	return 0;
}

// sign x numerator / denominator. A zero denominator with a negative sign is
// negative infinity; zero over zero is undefined.
class Rational64 {
	uint64_t numerator = 0;
	uint64_t denominator = 0;
	int sign = 0;

public:
	Rational64(int64_t p_numerator, int64_t p_denominator) {
		if (p_numerator > 0) {
			sign = 1;
			numerator = uint64_t(p_numerator);
		} else if (p_numerator < 0) {
			sign = -1;
			numerator = -uint64_t(p_numerator);
		} else {
			sign = 0;
			numerator = 0;
		}
		if (p_denominator > 0) {
			denominator = uint64_t(p_denominator);
		} else if (p_denominator < 0) {
			sign = -sign;
			denominator = -uint64_t(p_denominator);
		} else {
			denominator = 0;
		}
	}

	bool is_negative_infinity() const { return (sign < 0) && (denominator == 0); }
	bool is_nan() const { return (sign == 0) && (denominator == 0); }

	int compare(const Rational64 &b) const {
		if (sign != b.sign) {
			return sign - b.sign;
		} else if (sign == 0) {
			return 0;
		}
		const uint128 left = uint128(numerator) * b.denominator;
		const uint128 right = uint128(denominator) * b.numerator;
		const int cmp = (left < right) ? -1 : ((left > right) ? 1 : 0);
		return cmp * sign;
	}
};

class Rational128 {
	Int128 numerator;
	Int128 denominator;
	int sign = 0;
	bool is_int64 = false;

	_FORCE_INLINE_ int64_t _int64_value() const {
		return int64_t(sign < 0 ? -numerator.low : numerator.low);
	}

public:
	explicit Rational128(int64_t p_value) {
		if (p_value > 0) {
			sign = 1;
			numerator = Int128::from_uint64(uint64_t(p_value));
		} else if (p_value < 0) {
			sign = -1;
			numerator = Int128::from_uint64(-uint64_t(p_value));
		} else {
			sign = 0;
			numerator = Int128::from_uint64(0);
		}
		denominator = Int128::from_uint64(1);
		is_int64 = true;
	}

	Rational128(const Int128 &p_numerator, const Int128 &p_denominator) {
		sign = p_numerator.get_sign();
		numerator = sign >= 0 ? p_numerator : -p_numerator;
		const int dsign = p_denominator.get_sign();
		if (dsign >= 0) {
			denominator = p_denominator;
		} else {
			sign = -sign;
			denominator = -p_denominator;
		}
		is_int64 = false;
	}

	int compare(const Rational128 &b) const {
		if (sign != b.sign) {
			return sign - b.sign;
		} else if (sign == 0) {
			return 0;
		}
		if (is_int64) {
			return -b.compare(_int64_value());
		}
		uint128 nbd_high, nbd_low, dbn_high, dbn_low;
		_mul_256(numerator.bits(), b.denominator.bits(), nbd_high, nbd_low);
		_mul_256(denominator.bits(), b.numerator.bits(), dbn_high, dbn_low);
		return _cmp_256(nbd_high, nbd_low, dbn_high, dbn_low) * sign;
	}

	int compare(int64_t b) const {
		if (is_int64) {
			const int64_t a = _int64_value();
			return (a > b) ? 1 : ((a < b) ? -1 : 0);
		}
		uint64_t magnitude;
		if (b > 0) {
			if (sign <= 0) {
				return -1;
			}
			magnitude = uint64_t(b);
		} else if (b < 0) {
			if (sign >= 0) {
				return 1;
			}
			magnitude = -uint64_t(b);
		} else {
			return sign;
		}
		return numerator.ucmp(Int128::from_bits(denominator.bits() * magnitude)) * sign;
	}
};

struct Point64 {
	int64_t x = 0;
	int64_t y = 0;
	int64_t z = 0;

	Point64() {}
	Point64(int64_t p_x, int64_t p_y, int64_t p_z)
	    : x(p_x), y(p_y), z(p_z) {}

	bool is_zero() const { return (x == 0) && (y == 0) && (z == 0); }
	int64_t dot(const Point64 &b) const {
		return _add64(_add64(_mul64(x, b.x), _mul64(y, b.y)), _mul64(z, b.z));
	}
};

struct Point32 {
	int32_t x = 0;
	int32_t y = 0;
	int32_t z = 0;
	int32_t index = -1;

	Point32() {}
	Point32(int32_t p_x, int32_t p_y, int32_t p_z)
	    : x(p_x), y(p_y), z(p_z) {}

	bool operator==(const Point32 &b) const { return (x == b.x) && (y == b.y) && (z == b.z); }
	bool operator!=(const Point32 &b) const { return (x != b.x) || (y != b.y) || (z != b.z); }
	bool is_zero() const { return (x == 0) && (y == 0) && (z == 0); }

	Point32 operator+(const Point32 &b) const { return Point32(_add32(x, b.x), _add32(y, b.y), _add32(z, b.z)); }
	Point32 operator-(const Point32 &b) const { return Point32(_sub32(x, b.x), _sub32(y, b.y), _sub32(z, b.z)); }

	Point64 cross(const Point32 &b) const {
		return Point64(int64_t(y) * b.z - int64_t(z) * b.y, int64_t(z) * b.x - int64_t(x) * b.z, int64_t(x) * b.y - int64_t(y) * b.x);
	}
	Point64 cross(const Point64 &b) const {
		return Point64(_sub64(_mul64(y, b.z), _mul64(z, b.y)), _sub64(_mul64(z, b.x), _mul64(x, b.z)), _sub64(_mul64(x, b.y), _mul64(y, b.x)));
	}
	int64_t dot(const Point32 &b) const {
		return _add64(_add64(int64_t(x) * b.x, int64_t(y) * b.y), int64_t(z) * b.z);
	}
	int64_t dot(const Point64 &b) const {
		return _add64(_add64(_mul64(x, b.x), _mul64(y, b.y)), _mul64(z, b.z));
	}
};

// An exact point: each coordinate is its numerator over denominator.
struct PointRational {
	Int128 x;
	Int128 y;
	Int128 z;
	Int128 denominator;

	real_t xvalue() const { return x.to_scalar() / denominator.to_scalar(); }
	real_t yvalue() const { return y.to_scalar() / denominator.to_scalar(); }
	real_t zvalue() const { return z.to_scalar() / denominator.to_scalar(); }
};

// Records of one type taken from pages of PAGE_SIZE records. A freed record
// goes back to the free list at once and is handed out again first; reset()
// gives every page back, records in use included.
template <class T, uint32_t PAGE_SIZE = 4096>
class RecordPool {
	LocalVector<T *> pages;
	LocalVector<T *> free_list;
	uint32_t page_used = PAGE_SIZE; // Records handed out from the last page.

public:
	_FORCE_INLINE_ T *alloc() {
		T *record;
		if (free_list.size() > 0) {
			record = free_list[free_list.size() - 1];
			free_list.resize(free_list.size() - 1);
		} else {
			if (unlikely(page_used == PAGE_SIZE)) {
				pages.push_back((T *)memalloc(sizeof(T) * PAGE_SIZE));
				page_used = 0;
			}
			record = pages[pages.size() - 1] + page_used++;
		}
		return new (record) T;
	}

	_FORCE_INLINE_ void free(T *p_record) {
		free_list.push_back(p_record);
	}

	void reset() {
		for (uint32_t i = 0; i < pages.size(); i++) {
			memfree(pages[i]);
		}
		pages.reset();
		free_list.reset();
		page_used = PAGE_SIZE;
	}

	~RecordPool() { reset(); }
};

struct PointComparator {
	_FORCE_INLINE_ bool operator()(const Point32 &p, const Point32 &q) const {
		return (p.y < q.y) || ((p.y == q.y) && ((p.x < q.x) || ((p.x == q.x) && (p.z < q.z))));
	}
};

class ConvexHullInternal {
public:
	class Edge;
	class Face;

	class Vertex {
	public:
		Vertex *next = nullptr;
		Vertex *prev = nullptr;
		Edge *edges = nullptr;
		Face *nearby_head = nullptr;
		Face *nearby_tail = nullptr;
		PointRational exact_point;
		Point32 point;
		int32_t copy = -1;

		Point32 operator-(const Vertex &b) const { return point - b.point; }

		Rational128 dot(const Point64 &b) const {
			if (point.index >= 0) {
				return Rational128(point.dot(b));
			}
			const Int128 sum = exact_point.x * b.x + exact_point.y * b.y + exact_point.z * b.z;
			return Rational128(sum, exact_point.denominator);
		}

		real_t xvalue() const { return (point.index >= 0) ? real_t(point.x) : exact_point.xvalue(); }
		real_t yvalue() const { return (point.index >= 0) ? real_t(point.y) : exact_point.yvalue(); }
		real_t zvalue() const { return (point.index >= 0) ? real_t(point.z) : exact_point.zvalue(); }

		void receive_nearby_faces(Vertex *p_src);
	};

	class Edge {
	public:
		Edge *next = nullptr;
		Edge *prev = nullptr;
		Edge *reverse = nullptr;
		Vertex *target = nullptr;
		Face *face = nullptr;
		int32_t copy = 0;

		void link(Edge *n) {
			CHULL_ASSERT(reverse->target == n->reverse->target);
			next = n;
			n->prev = this;
		}
	};

	class Face {
	public:
		Vertex *nearby_vertex = nullptr;
		Face *next_nearby = nullptr;
		Point32 base_point;
		Point32 span0;
		Point32 span1;

		void init(Vertex *p_a, const Vertex *p_b, const Vertex *p_c) {
			nearby_vertex = p_a;
			base_point = p_a->point;
			span0 = *p_b - *p_a;
			span1 = *p_c - *p_a;
			if (p_a->nearby_tail) {
				p_a->nearby_tail->next_nearby = this;
			} else {
				p_a->nearby_head = this;
			}
			p_a->nearby_tail = this;
		}

		Point64 get_normal() const { return span0.cross(span1); }
	};

	struct IntermediateHull {
		Vertex *least_xy = nullptr;
		Vertex *greatest_xy = nullptr;
		Vertex *least_yx = nullptr;
		Vertex *greatest_yx = nullptr;
	};

	enum Orientation {
		ORIENTATION_NONE,
		ORIENTATION_CLOCKWISE,
		ORIENTATION_COUNTER_CLOCKWISE
	};

	Vector3 grid_scale;
	Vector3 origin_corner;
	RecordPool<Vertex> vertex_pages;
	RecordPool<Edge> edge_pages;
	RecordPool<Face> face_pages;
	LocalVector<Vertex *> input_vertices;
	int32_t merge_mark = 0;
	int32_t thin_axis = 0;
	int32_t mid_axis = 0;
	int32_t long_axis = 0;
	int32_t live_edge_pairs = 0;
	int32_t peak_edge_pairs = 0;
	Vertex *start_vertex = nullptr;

	Orientation get_orientation(const Edge *p_prev, const Edge *p_next, const Point32 &p_s, const Point32 &p_t);
	Edge *find_max_angle(bool p_ccw, const Vertex *p_start, const Point32 &p_s, const Point64 &p_rxs, const Point64 &p_sxrxs, Rational64 &p_min_cot);
	void find_edge_for_coplanar_faces(Vertex *p_c0, Vertex *p_c1, Edge *&p_e0, Edge *&p_e1);

	Edge *new_edge_pair(Vertex *p_from, Vertex *p_to);
	void remove_edge_pair(Edge *p_edge);

	bool merge_projection(IntermediateHull &p_h0, IntermediateHull &p_h1, Vertex *&r_c0, Vertex *&r_c1);
	void merge(IntermediateHull &p_h0, IntermediateHull &p_h1);
	void compute_internal(int32_t p_start, int32_t p_end, IntermediateHull &r_result);

	Vector3 to_qn_vector(const Point32 &p_v) const;
	Vector3 get_qn_normal(const Face *p_face) const;
	bool shift_face(Face *p_face, real_t p_amount, LocalVector<Vertex *> p_stack);

	void compute(const Vector3 *p_coords, int32_t p_count);
	Vector3 get_coordinates(const Vertex *p_v) const;
	real_t shrink(real_t p_amount, real_t p_clamp_amount);
};

} // namespace

void ConvexHullInternal::Vertex::receive_nearby_faces(Vertex *p_src) {
	if (nearby_tail) {
		nearby_tail->next_nearby = p_src->nearby_head;
	} else {
		nearby_head = p_src->nearby_head;
	}
	if (p_src->nearby_tail) {
		nearby_tail = p_src->nearby_tail;
	}
	for (Face *f = p_src->nearby_head; f; f = f->next_nearby) {
		CHULL_ASSERT(f->nearby_vertex == p_src);
		f->nearby_vertex = this;
	}
	p_src->nearby_head = nullptr;
	p_src->nearby_tail = nullptr;
}

ConvexHullInternal::Edge *ConvexHullInternal::new_edge_pair(Vertex *p_from, Vertex *p_to) {
	CHULL_ASSERT(p_from && p_to);
	Edge *e = edge_pages.alloc();
	Edge *r = edge_pages.alloc();
	e->reverse = r;
	r->reverse = e;
	e->copy = merge_mark;
	r->copy = merge_mark;
	e->target = p_to;
	r->target = p_from;
	e->face = nullptr;
	r->face = nullptr;
	live_edge_pairs++;
	if (live_edge_pairs > peak_edge_pairs) {
		peak_edge_pairs = live_edge_pairs;
	}
	return e;
}

void ConvexHullInternal::remove_edge_pair(Edge *p_edge) {
	Edge *n = p_edge->next;
	Edge *r = p_edge->reverse;

	CHULL_ASSERT(p_edge->target && r->target);

	if (n != p_edge) {
		n->prev = p_edge->prev;
		p_edge->prev->next = n;
		r->target->edges = n;
	} else {
		r->target->edges = nullptr;
	}

	n = r->next;

	if (n != r) {
		n->prev = r->prev;
		r->prev->next = n;
		p_edge->target->edges = n;
	} else {
		p_edge->target->edges = nullptr;
	}

	edge_pages.free(p_edge);
	edge_pages.free(r);
	live_edge_pairs--;
}

void ConvexHullInternal::compute_internal(int32_t p_start, int32_t p_end, IntermediateHull &r_result) {
	const int32_t n = p_end - p_start;
	switch (n) {
		case 0:
			r_result.least_xy = nullptr;
			r_result.greatest_xy = nullptr;
			r_result.least_yx = nullptr;
			r_result.greatest_yx = nullptr;
			return;
		case 2: {
			Vertex *v = input_vertices[p_start];
			Vertex *w = input_vertices[p_start + 1];
			if (v->point != w->point) {
				const int32_t dx = v->point.x - w->point.x;
				const int32_t dy = v->point.y - w->point.y;

				if ((dx == 0) && (dy == 0)) {
					// One above the other: only the lower one is on the
					// projection's outline.
					CHULL_ASSERT(v->point.z < w->point.z);
					v->next = v;
					v->prev = v;
					r_result.least_xy = v;
					r_result.greatest_xy = v;
					r_result.least_yx = v;
					r_result.greatest_yx = v;
				} else {
					v->next = w;
					v->prev = w;
					w->next = v;
					w->prev = v;

					if ((dx < 0) || ((dx == 0) && (dy < 0))) {
						r_result.least_xy = v;
						r_result.greatest_xy = w;
					} else {
						r_result.least_xy = w;
						r_result.greatest_xy = v;
					}

					if ((dy < 0) || ((dy == 0) && (dx < 0))) {
						r_result.least_yx = v;
						r_result.greatest_yx = w;
					} else {
						r_result.least_yx = w;
						r_result.greatest_yx = v;
					}
				}

				Edge *e = new_edge_pair(v, w);
				e->link(e);
				v->edges = e;

				e = e->reverse;
				e->link(e);
				w->edges = e;

				return;
			}
			// Two equal points are one vertex.
			[[fallthrough]];
		}
		case 1: {
			Vertex *v = input_vertices[p_start];
			v->edges = nullptr;
			v->next = v;
			v->prev = v;

			r_result.least_xy = v;
			r_result.greatest_xy = v;
			r_result.least_yx = v;
			r_result.greatest_yx = v;
			return;
		}
	}

	const int32_t split0 = p_start + n / 2;
	const Point32 p = input_vertices[split0 - 1]->point;
	int32_t split1 = split0;
	// Runs of equal points are never split, and the repeats are dropped.
	while ((split1 < p_end) && (input_vertices[split1]->point == p)) {
		split1++;
	}
	compute_internal(p_start, split0, r_result);
	IntermediateHull hull1;
	compute_internal(split1, p_end, hull1);
	merge(r_result, hull1);
}

ConvexHullInternal::Orientation ConvexHullInternal::get_orientation(const Edge *p_prev, const Edge *p_next, const Point32 &p_s, const Point32 &p_t) {
	CHULL_ASSERT(p_prev->reverse->target == p_next->reverse->target);
	if (p_prev->next == p_next) {
		if (p_prev->prev == p_next) {
			const Point64 n = p_t.cross(p_s);
			const Point64 m = (*p_prev->target - *p_next->reverse->target).cross(*p_next->target - *p_next->reverse->target);
			CHULL_ASSERT(!m.is_zero());
			const int64_t dot = n.dot(m);
			CHULL_ASSERT(dot != 0);
			return (dot > 0) ? ORIENTATION_COUNTER_CLOCKWISE : ORIENTATION_CLOCKWISE;
		}
		return ORIENTATION_COUNTER_CLOCKWISE;
	} else if (p_prev->prev == p_next) {
		return ORIENTATION_CLOCKWISE;
	} else {
		return ORIENTATION_NONE;
	}
}

ConvexHullInternal::Edge *ConvexHullInternal::find_max_angle(bool p_ccw, const Vertex *p_start, const Point32 &p_s, const Point64 &p_rxs, const Point64 &p_sxrxs, Rational64 &p_min_cot) {
	Edge *min_edge = nullptr;

	Edge *e = p_start->edges;
	if (e) {
		do {
			// Edges made by the running merge are not candidates.
			if (e->copy > merge_mark) {
				const Point32 t = *e->target - *p_start;
				const Rational64 cot(t.dot(p_sxrxs), t.dot(p_rxs));
				if (cot.is_nan()) {
					CHULL_ASSERT(p_ccw ? (t.dot(p_s) < 0) : (t.dot(p_s) > 0));
				} else {
					int cmp;
					if (min_edge == nullptr) {
						p_min_cot = cot;
						min_edge = e;
					} else if ((cmp = cot.compare(p_min_cot)) < 0) {
						p_min_cot = cot;
						min_edge = e;
					} else if ((cmp == 0) && (p_ccw == (get_orientation(min_edge, e, p_s, t) == ORIENTATION_COUNTER_CLOCKWISE))) {
						min_edge = e;
					}
				}
			}
			e = e->next;
		} while (e != p_start->edges);
	}
	return min_edge;
}

void ConvexHullInternal::find_edge_for_coplanar_faces(Vertex *p_c0, Vertex *p_c1, Edge *&p_e0, Edge *&p_e1) {
	Edge *start0 = p_e0;
	Edge *start1 = p_e1;
	Point32 et0 = start0 ? start0->target->point : p_c0->point;
	Point32 et1 = start1 ? start1->target->point : p_c1->point;
	const Point32 s = p_c1->point - p_c0->point;
	const Point64 normal = ((start0 ? start0 : start1)->target->point - p_c0->point).cross(s);
	const int64_t dist = p_c0->point.dot(normal);
	CHULL_ASSERT(!start1 || (start1->target->point.dot(normal) == dist));
	const Point64 perp = s.cross(normal);
	CHULL_ASSERT(!perp.is_zero());

	int64_t max_dot0 = et0.dot(perp);
	if (p_e0) {
		while (true) {
			Edge *e = p_e0->reverse->prev;
			if (e->target->point.dot(normal) < dist) {
				break;
			}
			CHULL_ASSERT(e->target->point.dot(normal) == dist);
			if (e->copy == merge_mark) {
				break;
			}
			const int64_t dot = e->target->point.dot(perp);
			if (dot <= max_dot0) {
				break;
			}
			max_dot0 = dot;
			p_e0 = e;
			et0 = e->target->point;
		}
	}

	int64_t max_dot1 = et1.dot(perp);
	if (p_e1) {
		while (true) {
			Edge *e = p_e1->reverse->next;
			if (e->target->point.dot(normal) < dist) {
				break;
			}
			CHULL_ASSERT(e->target->point.dot(normal) == dist);
			if (e->copy == merge_mark) {
				break;
			}
			const int64_t dot = e->target->point.dot(perp);
			if (dot <= max_dot1) {
				break;
			}
			max_dot1 = dot;
			p_e1 = e;
			et1 = e->target->point;
		}
	}

	int64_t dx = _sub64(max_dot1, max_dot0);
	if (dx > 0) {
		while (true) {
			const int64_t dy = (et1 - et0).dot(s);

			if (p_e0) {
				Edge *f0 = p_e0->next->reverse;
				if (f0->copy > merge_mark) {
					const int64_t dx0 = (f0->target->point - et0).dot(perp);
					const int64_t dy0 = (f0->target->point - et0).dot(s);
					if ((dx0 == 0) ? (dy0 < 0) : ((dx0 < 0) && (Rational64(dy0, dx0).compare(Rational64(dy, dx)) >= 0))) {
						et0 = f0->target->point;
						dx = (et1 - et0).dot(perp);
						p_e0 = (p_e0 == start0) ? nullptr : f0;
						continue;
					}
				}
			}

			if (p_e1) {
				Edge *f1 = p_e1->reverse->next;
				if (f1->copy > merge_mark) {
					const Point32 d1 = f1->target->point - et1;
					if (d1.dot(normal) == 0) {
						const int64_t dx1 = d1.dot(perp);
						const int64_t dy1 = d1.dot(s);
						const int64_t dxn = (f1->target->point - et0).dot(perp);
						if ((dxn > 0) && ((dx1 == 0) ? (dy1 < 0) : ((dx1 < 0) && (Rational64(dy1, dx1).compare(Rational64(dy, dx)) > 0)))) {
							p_e1 = f1;
							et1 = p_e1->target->point;
							dx = dxn;
							continue;
						}
					} else {
						CHULL_ASSERT((p_e1 == start1) && (d1.dot(normal) < 0));
					}
				}
			}

			break;
		}
	} else if (dx < 0) {
		while (true) {
			const int64_t dy = (et1 - et0).dot(s);

			if (p_e1) {
				Edge *f1 = p_e1->prev->reverse;
				if (f1->copy > merge_mark) {
					const int64_t dx1 = (f1->target->point - et1).dot(perp);
					const int64_t dy1 = (f1->target->point - et1).dot(s);
					if ((dx1 == 0) ? (dy1 > 0) : ((dx1 < 0) && (Rational64(dy1, dx1).compare(Rational64(dy, dx)) <= 0))) {
						et1 = f1->target->point;
						dx = (et1 - et0).dot(perp);
						p_e1 = (p_e1 == start1) ? nullptr : f1;
						continue;
					}
				}
			}

			if (p_e0) {
				Edge *f0 = p_e0->reverse->prev;
				if (f0->copy > merge_mark) {
					const Point32 d0 = f0->target->point - et0;
					if (d0.dot(normal) == 0) {
						const int64_t dx0 = d0.dot(perp);
						const int64_t dy0 = d0.dot(s);
						const int64_t dxn = (et1 - f0->target->point).dot(perp);
						if ((dxn < 0) && ((dx0 == 0) ? (dy0 > 0) : ((dx0 < 0) && (Rational64(dy0, dx0).compare(Rational64(dy, dx)) < 0)))) {
							p_e0 = f0;
							et0 = p_e0->target->point;
							dx = dxn;
							continue;
						}
					} else {
						CHULL_ASSERT((p_e0 == start0) && (d0.dot(normal) < 0));
					}
				}
			}

			break;
		}
	}
}

bool ConvexHullInternal::merge_projection(IntermediateHull &p_h0, IntermediateHull &p_h1, Vertex *&r_c0, Vertex *&r_c1) {
	Vertex *v0 = p_h0.greatest_yx;
	Vertex *v1 = p_h1.least_yx;
	if ((v0->point.x == v1->point.x) && (v0->point.y == v1->point.y)) {
		CHULL_ASSERT(v0->point.z < v1->point.z);
		Vertex *v1p = v1->prev;
		if (v1p == v1) {
			r_c0 = v0;
			if (v1->edges) {
				CHULL_ASSERT(v1->edges->next == v1->edges);
				v1 = v1->edges->target;
				CHULL_ASSERT(v1->edges->next == v1->edges);
			}
			r_c1 = v1;
			return false;
		}
		Vertex *v1n = v1->next;
		v1p->next = v1n;
		v1n->prev = v1p;
		if (v1 == p_h1.least_xy) {
			if ((v1n->point.x < v1p->point.x) || ((v1n->point.x == v1p->point.x) && (v1n->point.y < v1p->point.y))) {
				p_h1.least_xy = v1n;
			} else {
				p_h1.least_xy = v1p;
			}
		}
		if (v1 == p_h1.greatest_xy) {
			if ((v1n->point.x > v1p->point.x) || ((v1n->point.x == v1p->point.x) && (v1n->point.y > v1p->point.y))) {
				p_h1.greatest_xy = v1n;
			} else {
				p_h1.greatest_xy = v1p;
			}
		}
	}

	v0 = p_h0.greatest_xy;
	v1 = p_h1.greatest_xy;
	Vertex *v00 = nullptr;
	Vertex *v10 = nullptr;
	int32_t sign = 1;

	for (int side = 0; side <= 1; side++) {
		int32_t dx = (v1->point.x - v0->point.x) * sign;
		if (dx > 0) {
			while (true) {
				const int32_t dy = v1->point.y - v0->point.y;

				Vertex *w0 = side ? v0->next : v0->prev;
				if (w0 != v0) {
					const int32_t dx0 = (w0->point.x - v0->point.x) * sign;
					const int32_t dy0 = w0->point.y - v0->point.y;
					if ((dy0 <= 0) && ((dx0 == 0) || ((dx0 < 0) && (dy0 * dx <= dy * dx0)))) {
						v0 = w0;
						dx = (v1->point.x - v0->point.x) * sign;
						continue;
					}
				}

				Vertex *w1 = side ? v1->next : v1->prev;
				if (w1 != v1) {
					const int32_t dx1 = (w1->point.x - v1->point.x) * sign;
					const int32_t dy1 = w1->point.y - v1->point.y;
					const int32_t dxn = (w1->point.x - v0->point.x) * sign;
					if ((dxn > 0) && (dy1 < 0) && ((dx1 == 0) || ((dx1 < 0) && (dy1 * dx < dy * dx1)))) {
						v1 = w1;
						dx = dxn;
						continue;
					}
				}

				break;
			}
		} else if (dx < 0) {
			while (true) {
				const int32_t dy = v1->point.y - v0->point.y;

				Vertex *w1 = side ? v1->prev : v1->next;
				if (w1 != v1) {
					const int32_t dx1 = (w1->point.x - v1->point.x) * sign;
					const int32_t dy1 = w1->point.y - v1->point.y;
					if ((dy1 >= 0) && ((dx1 == 0) || ((dx1 < 0) && (dy1 * dx <= dy * dx1)))) {
						v1 = w1;
						dx = (v1->point.x - v0->point.x) * sign;
						continue;
					}
				}

				Vertex *w0 = side ? v0->prev : v0->next;
				if (w0 != v0) {
					const int32_t dx0 = (w0->point.x - v0->point.x) * sign;
					const int32_t dy0 = w0->point.y - v0->point.y;
					const int32_t dxn = (v1->point.x - w0->point.x) * sign;
					if ((dxn < 0) && (dy0 > 0) && ((dx0 == 0) || ((dx0 < 0) && (dy0 * dx < dy * dx0)))) {
						v0 = w0;
						dx = dxn;
						continue;
					}
				}

				break;
			}
		} else {
			const int32_t x = v0->point.x;
			int32_t y0 = v0->point.y;
			Vertex *w0 = v0;
			Vertex *t;
			while (((t = side ? w0->next : w0->prev) != v0) && (t->point.x == x) && (t->point.y <= y0)) {
				w0 = t;
				y0 = t->point.y;
			}
			v0 = w0;

			int32_t y1 = v1->point.y;
			Vertex *w1 = v1;
			while (((t = side ? w1->prev : w1->next) != v1) && (t->point.x == x) && (t->point.y >= y1)) {
				w1 = t;
				y1 = t->point.y;
			}
			v1 = w1;
		}

		if (side == 0) {
			v00 = v0;
			v10 = v1;

			v0 = p_h0.least_xy;
			v1 = p_h1.least_xy;
			sign = -1;
		}
	}

	v0->prev = v1;
	v1->next = v0;

	v00->next = v10;
	v10->prev = v00;

	if (p_h1.least_xy->point.x < p_h0.least_xy->point.x) {
		p_h0.least_xy = p_h1.least_xy;
	}
	if (p_h1.greatest_xy->point.x >= p_h0.greatest_xy->point.x) {
		p_h0.greatest_xy = p_h1.greatest_xy;
	}

	p_h0.greatest_yx = p_h1.greatest_yx;

	r_c0 = v00;
	r_c1 = v10;

	return true;
}

void ConvexHullInternal::merge(IntermediateHull &p_h0, IntermediateHull &p_h1) {
	if (!p_h1.greatest_xy) {
		return;
	}
	if (!p_h0.greatest_xy) {
		p_h0 = p_h1;
		return;
	}

	merge_mark--;

	Vertex *c0 = nullptr;
	Edge *to_prev0 = nullptr;
	Edge *first_new0 = nullptr;
	Edge *pending_head0 = nullptr;
	Edge *pending_tail0 = nullptr;
	Vertex *c1 = nullptr;
	Edge *to_prev1 = nullptr;
	Edge *first_new1 = nullptr;
	Edge *pending_head1 = nullptr;
	Edge *pending_tail1 = nullptr;
	Point32 prev_point;

	if (merge_projection(p_h0, p_h1, c0, c1)) {
		const Point32 s = *c1 - *c0;
		const Point64 normal = Point32(0, 0, -1).cross(s);
		const Point64 t = s.cross(normal);
		CHULL_ASSERT(!t.is_zero());

		Edge *e = c0->edges;
		Edge *start0 = nullptr;
		if (e) {
			do {
				const int64_t dot = (*e->target - *c0).dot(normal);
				CHULL_ASSERT(dot <= 0);
				if ((dot == 0) && ((*e->target - *c0).dot(t) > 0)) {
					if (!start0 || (get_orientation(start0, e, s, Point32(0, 0, -1)) == ORIENTATION_CLOCKWISE)) {
						start0 = e;
					}
				}
				e = e->next;
			} while (e != c0->edges);
		}

		e = c1->edges;
		Edge *start1 = nullptr;
		if (e) {
			do {
				const int64_t dot = (*e->target - *c1).dot(normal);
				CHULL_ASSERT(dot <= 0);
				if ((dot == 0) && ((*e->target - *c1).dot(t) > 0)) {
					if (!start1 || (get_orientation(start1, e, s, Point32(0, 0, -1)) == ORIENTATION_COUNTER_CLOCKWISE)) {
						start1 = e;
					}
				}
				e = e->next;
			} while (e != c1->edges);
		}

		if (start0 || start1) {
			find_edge_for_coplanar_faces(c0, c1, start0, start1);
			if (start0) {
				c0 = start0->target;
			}
			if (start1) {
				c1 = start1->target;
			}
		}

		prev_point = c1->point;
		prev_point.z++;
	} else {
		prev_point = c1->point;
		prev_point.x++;
	}

	Vertex *first0 = c0;
	Vertex *first1 = c1;
	bool first_run = true;

	while (true) {
		const Point32 s = *c1 - *c0;
		const Point32 r = prev_point - c0->point;
		const Point64 rxs = r.cross(s);
		const Point64 sxrxs = s.cross(rxs);

		Rational64 min_cot0(0, 0);
		Edge *min0 = find_max_angle(false, c0, s, rxs, sxrxs, min_cot0);
		Rational64 min_cot1(0, 0);
		Edge *min1 = find_max_angle(true, c1, s, rxs, sxrxs, min_cot1);
		if (!min0 && !min1) {
			Edge *e = new_edge_pair(c0, c1);
			e->link(e);
			c0->edges = e;

			e = e->reverse;
			e->link(e);
			c1->edges = e;
			return;
		} else {
			const int cmp = !min0 ? 1 : (!min1 ? -1 : min_cot0.compare(min_cot1));
			if (first_run || ((cmp >= 0) ? !min_cot1.is_negative_infinity() : !min_cot0.is_negative_infinity())) {
				Edge *e = new_edge_pair(c0, c1);
				if (pending_tail0) {
					pending_tail0->prev = e;
				} else {
					pending_head0 = e;
				}
				e->next = pending_tail0;
				pending_tail0 = e;

				e = e->reverse;
				if (pending_tail1) {
					pending_tail1->next = e;
				} else {
					pending_head1 = e;
				}
				e->prev = pending_tail1;
				pending_tail1 = e;
			}

			Edge *e0 = min0;
			Edge *e1 = min1;

			if (cmp == 0) {
				find_edge_for_coplanar_faces(c0, c1, e0, e1);
			}

			if ((cmp >= 0) && e1) {
				if (to_prev1) {
					for (Edge *e = to_prev1->next, *n = nullptr; e != min1; e = n) {
						n = e->next;
						remove_edge_pair(e);
					}
				}

				if (pending_tail1) {
					if (to_prev1) {
						to_prev1->link(pending_head1);
					} else {
						min1->prev->link(pending_head1);
						first_new1 = pending_head1;
					}
					pending_tail1->link(min1);
					pending_head1 = nullptr;
					pending_tail1 = nullptr;
				} else if (!to_prev1) {
					first_new1 = min1;
				}

				prev_point = c1->point;
				c1 = e1->target;
				to_prev1 = e1->reverse;
			}

			if ((cmp <= 0) && e0) {
				if (to_prev0) {
					for (Edge *e = to_prev0->prev, *n = nullptr; e != min0; e = n) {
						n = e->prev;
						remove_edge_pair(e);
					}
				}

				if (pending_tail0) {
					if (to_prev0) {
						pending_head0->link(to_prev0);
					} else {
						pending_head0->link(min0->next);
						first_new0 = pending_head0;
					}
					min0->link(pending_tail0);
					pending_head0 = nullptr;
					pending_tail0 = nullptr;
				} else if (!to_prev0) {
					first_new0 = min0;
				}

				prev_point = c0->point;
				c0 = e0->target;
				to_prev0 = e0->reverse;
			}
		}

		if ((c0 == first0) && (c1 == first1)) {
			// The band is closed.
			if (to_prev0 == nullptr) {
				pending_head0->link(pending_tail0);
				c0->edges = pending_tail0;
			} else {
				for (Edge *e = to_prev0->prev, *n = nullptr; e != first_new0; e = n) {
					n = e->prev;
					remove_edge_pair(e);
				}
				if (pending_tail0) {
					pending_head0->link(to_prev0);
					first_new0->link(pending_tail0);
				}
			}

			if (to_prev1 == nullptr) {
				pending_tail1->link(pending_head1);
				c1->edges = pending_tail1;
			} else {
				for (Edge *e = to_prev1->next, *n = nullptr; e != first_new1; e = n) {
					n = e->next;
					remove_edge_pair(e);
				}
				if (pending_tail1) {
					to_prev1->link(pending_head1);
					pending_tail1->link(first_new1);
				}
			}

			return;
		}

		first_run = false;
	}
}

void ConvexHullInternal::compute(const Vector3 *p_coords, int32_t p_count) {
	AABB aabb;
	if (p_count > 0) {
		aabb.position = p_coords[0];
		for (int32_t i = 1; i < p_count; i++) {
			aabb.expand_to(p_coords[i]);
		}
	}

	Vector3 s = aabb.size;
	long_axis = s.max_axis();
	thin_axis = s.min_axis();
	if (thin_axis == long_axis) {
		thin_axis = (long_axis + 1) % 3;
	}
	mid_axis = 3 - long_axis - thin_axis;

	s /= real_t(GRID_EXTENT);
	if (((mid_axis + 1) % 3) != long_axis) {
		// Keeps the grid's handedness that of the input space.
		s *= -1;
	}

	grid_scale = s;
	origin_corner = aabb.position;

	// An axis of tiny extent can have a grid step whose reciprocal overflows;
	// such an axis is divided in double precision instead.
	bool divide[3] = { false, false, false };
	for (int i = 0; i < 3; i++) {
		if (s[i] != 0) {
			s[i] = real_t(1) / s[i];
			if (unlikely(!std::isfinite(s[i]))) {
				divide[i] = true;
			}
		}
	}

	LocalVector<Point32> points;
	points.resize(uint32_t(MAX(p_count, 0)));
	for (int32_t i = 0; i < p_count; i++) {
		const Vector3 offset = p_coords[i] - origin_corner;
		Vector3 p;
		for (int axis = 0; axis < 3; axis++) {
			real_t q = unlikely(divide[axis]) ? real_t(double(offset[axis]) / double(grid_scale[axis])) : offset[axis] * s[axis];
			q = CLAMP(q, real_t(-GRID_EXTENT), real_t(GRID_EXTENT));
			p[axis] = q;
		}
		points[i].x = _trunc_to_int32(p[mid_axis]);
		points[i].y = _trunc_to_int32(p[long_axis]);
		points[i].z = _trunc_to_int32(p[thin_axis]);
		points[i].index = i;
	}

	SortArray<Point32, PointComparator> sorter;
	sorter.sort(points.ptr(), int(points.size()));

	vertex_pages.reset();
	input_vertices.resize(points.size());
	for (uint32_t i = 0; i < points.size(); i++) {
		Vertex *v = vertex_pages.alloc();
		v->edges = nullptr;
		v->point = points[i];
		v->copy = -1;
		input_vertices[i] = v;
	}

	points.reset();

	edge_pages.reset();

	live_edge_pairs = 0;
	peak_edge_pairs = 0;

	merge_mark = -3;

	IntermediateHull hull;
	compute_internal(0, p_count, hull);
	start_vertex = hull.least_xy;
}

Vector3 ConvexHullInternal::to_qn_vector(const Point32 &p_v) const {
	Vector3 p;
	p[mid_axis] = real_t(p_v.x);
	p[long_axis] = real_t(p_v.y);
	p[thin_axis] = real_t(p_v.z);
	return p * grid_scale;
}

Vector3 ConvexHullInternal::get_qn_normal(const Face *p_face) const {
	return to_qn_vector(p_face->span0).cross(to_qn_vector(p_face->span1)).normalized();
}

Vector3 ConvexHullInternal::get_coordinates(const Vertex *p_v) const {
	Vector3 p;
	p[mid_axis] = p_v->xvalue();
	p[long_axis] = p_v->yvalue();
	p[thin_axis] = p_v->zvalue();
	return p * grid_scale + origin_corner;
}

real_t ConvexHullInternal::shrink(real_t p_amount, real_t p_clamp_amount) {
	if (!start_vertex) {
		return 0;
	}
	int32_t stamp = --merge_mark;
	LocalVector<Vertex *> stack;
	start_vertex->copy = stamp;
	stack.push_back(start_vertex);
	LocalVector<Face *> faces;

	const Point32 ref = start_vertex->point;
	Int128 hull_center_x;
	Int128 hull_center_y;
	Int128 hull_center_z;
	Int128 volume;

	while (stack.size() > 0) {
		Vertex *v = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		Edge *e = v->edges;
		if (e) {
			do {
				if (e->target->copy != stamp) {
					e->target->copy = stamp;
					stack.push_back(e->target);
				}
				if (e->copy != stamp) {
					Face *face = face_pages.alloc();
					face->init(e->target, e->reverse->prev->target, v);
					faces.push_back(face);
					Edge *f = e;

					Vertex *a = nullptr;
					Vertex *b = nullptr;
					do {
						if (a && b) {
							const int64_t vol = (v->point - ref).dot((a->point - ref).cross(b->point - ref));
							CHULL_ASSERT(vol >= 0);
							const Point32 c = v->point + a->point + b->point + ref;
							hull_center_x += Int128::mul(vol, int64_t(c.x));
							hull_center_y += Int128::mul(vol, int64_t(c.y));
							hull_center_z += Int128::mul(vol, int64_t(c.z));
							volume += Int128::from_int64(vol);
						}

						CHULL_ASSERT(f->copy != stamp);
						f->copy = stamp;
						f->face = face;

						a = b;
						b = f->target;

						f = f->reverse->prev;
					} while (f != e);
				}
				e = e->next;
			} while (e != v->edges);
		}
	}

	if (volume.get_sign() <= 0) {
		return 0;
	}

	Vector3 hull_center;
	hull_center[mid_axis] = hull_center_x.to_scalar();
	hull_center[long_axis] = hull_center_y.to_scalar();
	hull_center[thin_axis] = hull_center_z.to_scalar();
	hull_center /= 4 * volume.to_scalar();
	hull_center *= grid_scale;

	const uint32_t face_count = faces.size();

	if (p_clamp_amount > 0) {
		real_t min_dist = 3.4028235e38f;
		for (uint32_t i = 0; i < face_count; i++) {
			const Vector3 normal = get_qn_normal(faces[i]);
			const real_t dist = normal.dot(to_qn_vector(faces[i]->base_point) - hull_center);
			if (dist < min_dist) {
				min_dist = dist;
			}
		}

		if (min_dist <= 0) {
			return 0;
		}

		p_amount = MIN(p_amount, min_dist * p_clamp_amount);
	}

	// A fixed shuffle keeps the result the same from run to run.
	uint32_t seed = 243703;
	for (uint32_t i = 0; i < face_count; i++, seed = 1664525 * seed + 1013904223) {
		SWAP(faces[i], faces[seed % face_count]);
	}

	for (uint32_t i = 0; i < face_count; i++) {
		if (!shift_face(faces[i], p_amount, stack)) {
			return -p_amount;
		}
	}

	return p_amount;
}

bool ConvexHullInternal::shift_face(Face *p_face, real_t p_amount, LocalVector<Vertex *> p_stack) {
	Vector3 orig_shift = get_qn_normal(p_face) * -p_amount;
	if (grid_scale[0] != 0) {
		orig_shift[0] /= grid_scale[0];
	}
	if (grid_scale[1] != 0) {
		orig_shift[1] /= grid_scale[1];
	}
	if (grid_scale[2] != 0) {
		orig_shift[2] /= grid_scale[2];
	}
	// A shrink that succeeds moves no face by more than half the hull's
	// extent along any axis, so a longer shift can only fail; it is refused
	// before it can overflow the grid arithmetic.
	for (int i = 0; i < 3; i++) {
		if (!(Math::abs(orig_shift[i]) <= real_t(GRID_EXTENT))) {
			return false;
		}
	}
	const Point32 shift = Point32((int32_t)orig_shift[mid_axis], (int32_t)orig_shift[long_axis], (int32_t)orig_shift[thin_axis]);
	if (shift.is_zero()) {
		return true;
	}
	const Point64 normal = p_face->get_normal();
	const int64_t orig_dot = p_face->base_point.dot(normal);
	const Point32 shifted_origin = p_face->base_point + shift;
	const int64_t shifted_dot = shifted_origin.dot(normal);
	CHULL_ASSERT(shifted_dot <= orig_dot);
	if (shifted_dot >= orig_dot) {
		return false;
	}

	// Find an edge that crosses the shifted plane upward.
	Edge *intersection = nullptr;

	Edge *start_edge = p_face->nearby_vertex->edges;
	if (!start_edge) {
		return false;
	}
	Rational128 opt_dot = p_face->nearby_vertex->dot(normal);
	int cmp = opt_dot.compare(shifted_dot);
	if (cmp >= 0) {
		Edge *e = start_edge;
		do {
			Vertex *t = e->target;
			const Rational128 dot = t->dot(normal);
			CHULL_ASSERT(dot.compare(orig_dot) <= 0);
			if (dot.compare(opt_dot) < 0) {
				const int c = dot.compare(shifted_dot);
				opt_dot = dot;
				e = e->reverse;
				start_edge = e;
				if (c < 0) {
					intersection = e;
					break;
				}
				cmp = c;
			}
			e = e->prev;
		} while (e != start_edge);

		if (!intersection) {
			return false;
		}
	} else {
		Edge *e = start_edge;
		do {
			Vertex *t = e->target;
			const Rational128 dot = t->dot(normal);
			CHULL_ASSERT(dot.compare(orig_dot) <= 0);
			if (dot.compare(opt_dot) > 0) {
				cmp = dot.compare(shifted_dot);
				if (cmp >= 0) {
					intersection = e;
					break;
				}
				opt_dot = dot;
				e = e->reverse;
				start_edge = e;
			}
			e = e->prev;
		} while (e != start_edge);

		if (!intersection) {
			// The plane cuts nothing.
			return true;
		}
	}

	if (cmp == 0) {
		Edge *e = intersection->reverse->next;
		while (e->target->dot(normal).compare(shifted_dot) <= 0) {
			e = e->next;
			if (e == intersection->reverse) {
				return true;
			}
		}
	}

	Edge *first_intersection = nullptr;
	Edge *face_edge = nullptr;
	Edge *first_face_edge = nullptr;
	int prev_cmp = cmp;

	// Every turn passes one crossing edge, and there are never more crossings
	// than edges: a longer walk means the structure is inconsistent.
	int64_t turns_left = 2 * int64_t(live_edge_pairs) + 16;

	while (true) {
		if (unlikely(--turns_left < 0)) {
			return false;
		}
		prev_cmp = cmp;
		Edge *prev_face_edge = face_edge;
		if (cmp == 0) {
			Edge *e = intersection->reverse->next;
			start_edge = e;
			while (true) {
				if (e->target->dot(normal).compare(shifted_dot) >= 0) {
					break;
				}
				intersection = e->reverse;
				e = e->next;
				if (e == start_edge) {
					return true;
				}
			}
		}

		if (!first_intersection) {
			first_intersection = intersection;
		} else if (intersection == first_intersection) {
			break;
		}

		Edge *prev_intersection = intersection;

		Edge *e = intersection->reverse;
		while (true) {
			e = e->reverse->prev;
			CHULL_ASSERT(e != intersection->reverse);
			if (unlikely(e == intersection->reverse)) {
				// Round the face without finding the way out: inconsistent.
				return false;
			}
			cmp = e->target->dot(normal).compare(shifted_dot);
			if (cmp >= 0) {
				intersection = e;
				break;
			}
		}

		if (cmp > 0) {
			Vertex *removed = intersection->target;
			e = intersection->reverse;
			if (e->prev == e) {
				removed->edges = nullptr;
			} else {
				removed->edges = e->prev;
				e->prev->link(e->next);
				e->link(e);
			}

			const Point64 n0 = intersection->face->get_normal();
			const Point64 n1 = intersection->reverse->face->get_normal();
			const int64_t m00 = p_face->span0.dot(n0);
			const int64_t m01 = p_face->span1.dot(n0);
			const int64_t m10 = p_face->span0.dot(n1);
			const int64_t m11 = p_face->span1.dot(n1);
			const int64_t r0 = (intersection->face->base_point - shifted_origin).dot(n0);
			const int64_t r1 = (intersection->reverse->face->base_point - shifted_origin).dot(n1);
			const Int128 det = Int128::mul(m00, m11) - Int128::mul(m01, m10);
			CHULL_ASSERT(det.get_sign() != 0);
			if (unlikely(det.get_sign() == 0)) {
				// The new corner would have no position.
				return false;
			}

			const Int128 a0 = Int128::mul(r0, m11) - Int128::mul(r1, m01);
			const Int128 a1 = Int128::mul(r1, m00) - Int128::mul(r0, m10);

			Vertex *v = vertex_pages.alloc();
			v->point.index = -1;
			v->copy = -1;
			v->exact_point.x = a0 * p_face->span0.x + a1 * p_face->span1.x + det * shifted_origin.x;
			v->exact_point.y = a0 * p_face->span0.y + a1 * p_face->span1.y + det * shifted_origin.y;
			v->exact_point.z = a0 * p_face->span0.z + a1 * p_face->span1.z + det * shifted_origin.z;
			v->exact_point.denominator = det;
			v->point.x = _trunc_to_int32(v->exact_point.xvalue());
			v->point.y = _trunc_to_int32(v->exact_point.yvalue());
			v->point.z = _trunc_to_int32(v->exact_point.zvalue());
			intersection->target = v;
			v->edges = e;

			p_stack.push_back(v);
			p_stack.push_back(removed);
			p_stack.push_back(nullptr);
		}

		if (cmp || prev_cmp || (prev_intersection->reverse->next->target != intersection->target)) {
			face_edge = new_edge_pair(prev_intersection->target, intersection->target);
			if (prev_cmp == 0) {
				face_edge->link(prev_intersection->reverse->next);
			}
			if ((prev_cmp == 0) || prev_face_edge) {
				prev_intersection->reverse->link(face_edge);
			}
			if (cmp == 0) {
				intersection->reverse->prev->link(face_edge->reverse);
			}
			face_edge->reverse->link(intersection->reverse);
		} else {
			face_edge = prev_intersection->reverse->next;
		}

		if (prev_face_edge) {
			if (prev_cmp > 0) {
				face_edge->link(prev_face_edge->reverse);
			} else if (face_edge != prev_face_edge->reverse) {
				p_stack.push_back(prev_face_edge->target);
				while (face_edge->next != prev_face_edge->reverse) {
					Vertex *removed = face_edge->next->target;
					remove_edge_pair(face_edge->next);
					p_stack.push_back(removed);
				}
				p_stack.push_back(nullptr);
			}
		}
		face_edge->face = p_face;
		face_edge->reverse->face = intersection->face;

		if (!first_face_edge) {
			first_face_edge = face_edge;
		}
	}

	if (prev_cmp > 0) {
		first_face_edge->reverse->target = face_edge->target;
		first_intersection->reverse->link(first_face_edge);
		first_face_edge->link(face_edge->reverse);
	} else if (first_face_edge != face_edge->reverse) {
		p_stack.push_back(face_edge->target);
		while (first_face_edge->next != face_edge->reverse) {
			Vertex *removed = first_face_edge->next->target;
			remove_edge_pair(first_face_edge->next);
			p_stack.push_back(removed);
		}
		p_stack.push_back(nullptr);
	}

	CHULL_ASSERT(p_stack.size() > 0);
	if (unlikely(p_stack.size() == 0)) {
		return false;
	}
	start_vertex = p_stack[0];

	uint32_t pos = 0;
	while (pos < p_stack.size()) {
		const uint32_t end = p_stack.size();
		while (pos < end) {
			Vertex *kept = p_stack[pos++];
			bool deeper = false;
			Vertex *removed;
			while ((removed = p_stack[pos++]) != nullptr) {
				kept->receive_nearby_faces(removed);
				while (removed->edges) {
					if (!deeper) {
						deeper = true;
						p_stack.push_back(kept);
					}
					p_stack.push_back(removed->edges->target);
					remove_edge_pair(removed->edges);
				}
			}
			if (deeper) {
				p_stack.push_back(nullptr);
			}
		}
	}
	p_stack.resize(0);
	p_face->base_point = shifted_origin;
	p_face->base_point.index = -1;

	return true;
}

namespace {

// Numbers a vertex the first time it is reached and queues it.
int32_t _get_vertex_copy(ConvexHullInternal::Vertex *p_vertex, LocalVector<ConvexHullInternal::Vertex *> &p_vertices) {
	int32_t index = p_vertex->copy;
	if (index < 0) {
		index = int32_t(p_vertices.size());
		p_vertex->copy = index;
		p_vertices.push_back(p_vertex);
	}
	return index;
}

// Finite coordinates whose bounding box also has a finite size: anything
// else cannot be placed on the grid.
bool _is_valid_input(const Vector3 *p_points, int32_t p_count) {
	if (p_count <= 0) {
		return true;
	}
	Vector3 lo = p_points[0];
	Vector3 hi = p_points[0];
	for (int32_t i = 0; i < p_count; i++) {
		const Vector3 &p = p_points[i];
		for (int axis = 0; axis < 3; axis++) {
			if (!std::isfinite(p[axis])) {
				return false;
			}
			lo[axis] = MIN(lo[axis], p[axis]);
			hi[axis] = MAX(hi[axis], p[axis]);
		}
	}
	const Vector3 size = hi - lo;
	return std::isfinite(size.x) && std::isfinite(size.y) && std::isfinite(size.z);
}

} // namespace

real_t ConvexHullComputer::compute(const Vector3 *p_coords, int32_t p_count, real_t p_shrink, real_t p_shrink_clamp) {
	vertices.clear();
	edges.clear();
	faces.clear();

	ERR_FAIL_COND_V(p_count < 0, 0);
	if (p_count == 0) {
		return 0;
	}
	ERR_FAIL_NULL_V(p_coords, 0);
	ERR_FAIL_COND_V_MSG(!_is_valid_input(p_coords, p_count), 0, "Convex hull points must have finite coordinates within a finite extent.");

	ConvexHullInternal hull;
	hull.compute(p_coords, p_count);

	real_t shift = 0;
	if ((p_shrink > 0) && ((shift = hull.shrink(p_shrink, p_shrink_clamp)) < 0)) {
		vertices.clear();
		edges.clear();
		faces.clear();
		return shift;
	}

	vertices.clear();
	edges.clear();
	faces.clear();

	LocalVector<ConvexHullInternal::Vertex *> old_vertices;
	_get_vertex_copy(hull.start_vertex, old_vertices);
	uint32_t copied = 0;
	while (copied < old_vertices.size()) {
		ConvexHullInternal::Vertex *v = old_vertices[copied];
		vertices.push_back(hull.get_coordinates(v));
		ConvexHullInternal::Edge *first_edge = v->edges;
		if (first_edge) {
			int32_t first_copy = -1;
			int32_t prev_copy = -1;
			ConvexHullInternal::Edge *e = first_edge;
			do {
				if (e->copy < 0) {
					const int32_t s = int32_t(edges.size());
					edges.push_back(Edge());
					edges.push_back(Edge());
					Edge *c = &edges[s];
					Edge *r = &edges[s + 1];
					e->copy = s;
					e->reverse->copy = s + 1;
					c->reverse_offset = 1;
					r->reverse_offset = -1;
					c->target_index = _get_vertex_copy(e->target, old_vertices);
					r->target_index = int32_t(copied);
				}
				if (prev_copy >= 0) {
					edges[e->copy].next_offset = prev_copy - e->copy;
				} else {
					first_copy = e->copy;
				}
				prev_copy = e->copy;
				e = e->next;
			} while (e != first_edge);
			edges[first_copy].next_offset = prev_copy - first_copy;
		}
		copied++;
	}

	for (uint32_t i = 0; i < copied; i++) {
		ConvexHullInternal::Vertex *v = old_vertices[i];
		ConvexHullInternal::Edge *first_edge = v->edges;
		if (first_edge) {
			ConvexHullInternal::Edge *e = first_edge;
			do {
				if (e->copy >= 0) {
					faces.push_back(e->copy);
					ConvexHullInternal::Edge *f = e;
					do {
						f->copy = -1;
						f = f->reverse->prev;
					} while (f != e);
				}
				e = e->next;
			} while (e != first_edge);
		}
	}

	return shift;
}

Error ConvexHullComputer::convex_hull(const Vector3 *p_points, int32_t p_point_count, Geometry::MeshData &r_mesh) {
	r_mesh = Geometry::MeshData();

	ERR_FAIL_COND_V(p_point_count < 0, ERR_INVALID_PARAMETER);
	if (p_point_count == 0) {
		return FAILED;
	}
	ERR_FAIL_NULL_V(p_points, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V_MSG(!_is_valid_input(p_points, p_point_count), ERR_INVALID_PARAMETER, "Convex hull points must have finite coordinates within a finite extent.");

	ConvexHullComputer ch;
	ch.compute(p_points, p_point_count, -1.0, -1.0);

	r_mesh.vertices = ch.vertices;

	// Every undirected edge once, from its lower to its higher index.
	r_mesh.edges.resize(int(ch.edges.size() / 2));
	uint32_t edges_copied = 0;
	for (uint32_t i = 0; i < ch.edges.size(); i++) {
		const uint32_t a = uint32_t(ch.edges[i].get_source_vertex());
		const uint32_t b = uint32_t(ch.edges[i].get_target_vertex());
		if (a < b) {
			ERR_BREAK(edges_copied >= (uint32_t)r_mesh.edges.size());
			r_mesh.edges.write[edges_copied].a = int(a);
			r_mesh.edges.write[edges_copied].b = int(b);
			edges_copied++;
		}
	}

	if (edges_copied != (uint32_t)r_mesh.edges.size()) {
		ERR_PRINT("Invalid edge count.");
	}

	r_mesh.faces.resize(int(ch.faces.size()));
	for (uint32_t i = 0; i < ch.faces.size(); i++) {
		const Edge *e_start = &ch.edges[ch.faces[i]];
		const Edge *e = e_start;
		Geometry::MeshData::Face &face = r_mesh.faces.write[i];

		do {
			face.indices.push_back(e->get_target_vertex());
			e = e->get_next_edge_of_face();
		} while (e != e_start);

		// The boundary runs counterclockwise seen from outside; faces are
		// wanted clockwise, starting at the same index.
		const int n = face.indices.size();
		int *indices = face.indices.ptrw();
		for (int k = 0; k < (n - 1) / 2; k++) {
			SWAP(indices[k + 1], indices[n - 1 - k]);
		}

		if (n >= 3) {
			face.plane = Plane(r_mesh.vertices[face.indices[0]], r_mesh.vertices[face.indices[1]], r_mesh.vertices[face.indices[2]]);
		} else {
			WARN_PRINT("Too few vertices per face.");
		}
	}

	return OK;
}

Error ConvexHullComputer::convex_hull(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh) {
	return convex_hull(p_points.ptr(), p_points.size(), r_mesh);
}

Error ConvexHullComputer::convex_hull(const PoolVector<Vector3> &p_points, Geometry::MeshData &r_mesh) {
	PoolVector<Vector3>::Read r = p_points.read();
	return convex_hull(r.ptr(), p_points.size(), r_mesh);
}
