#include "core/array.h"

#include "core/hashfuncs.h"
#include "core/math/math_funcs.h"
#include "core/recursion_guard.h"
#include "core/sort_array.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

class ArrayData {
public:
	SafeRefCount refcount;
	Vector<Variant> array;
};

namespace {

// The arrays whose hash, deep comparison or deep copy is under way on this
// thread. An array met again inside itself, directly or through nested
// containers, ends the walk there instead of recursing without end.
thread_local RecursionGuard::Stack _array_hashing;
thread_local RecursionGuard::Stack _array_comparing;
thread_local RecursionGuard::Stack _array_duplicating;

// What a bad index hands out in place of an element: reset on every use so
// that nothing written through it is ever read back.
Variant &_bad_index_scratch() {
	static thread_local Variant scratch;
	scratch = Variant();
	return scratch;
}

} // namespace

void Array::_ref(const Array &p_from) const {
	ArrayData *_fp = p_from._p;

	ERR_FAIL_COND(!_fp); // Should not happen: every handle has a record.

	if (_fp == _p) {
		return; // Already shared.
	}

	// Raise the source first: p_from may live inside this handle's record,
	// which the release below can destroy.
	bool success = _fp->refcount.ref();

	ERR_FAIL_COND(!success); // The source is being destroyed.

	_unref();

	_p = _fp;
}

void Array::_unref() const {
	if (!_p) {
		return;
	}

	if (_p->refcount.unref()) {
		memdelete(_p);
	}
	_p = nullptr;
}

Variant &Array::operator[](int p_idx) {
	ERR_FAIL_INDEX_V(p_idx, _p->array.size(), _bad_index_scratch());
	return _p->array.write[p_idx];
}

const Variant &Array::operator[](int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, _p->array.size(), _bad_index_scratch());
	return _p->array[p_idx];
}

int Array::size() const {
	return _p->array.size();
}

bool Array::empty() const {
	return _p->array.empty();
}

void Array::clear() {
	_p->array.clear();
}

bool Array::operator==(const Array &p_array) const {
	return _p == p_array._p;
}

bool Array::deep_equal(const Array &p_array, int p_recursion_count) const {
	ERR_FAIL_COND_V_MSG(p_recursion_count > 100, true, "Max recursion reached");

	if (_p == p_array._p) {
		return true;
	}
	const Vector<Variant> &a1 = _p->array;
	const Vector<Variant> &a2 = p_array._p->array;
	const int size = a1.size();
	if (size != a2.size()) {
		return false;
	}

	// The same pair met again further down: a cycle, and everything compared
	// on the way there was equal.
	if (RecursionGuard::find(_array_comparing, _p, p_array._p)) {
		return true;
	}
	RecursionGuard guard(_array_comparing, _p, p_array._p);

	for (int i = 0; i < size; i++) {
		if (!a1[i].deep_equal(a2[i], p_recursion_count + 1)) {
			return false;
		}
	}
	return true;
}

uint32_t Array::hash() const {
	uint32_t h = hash_djb2_one_32(0);

	// An array met again inside itself adds nothing more.
	if (RecursionGuard::find(_array_hashing, _p)) {
		return h;
	}
	RecursionGuard guard(_array_hashing, _p);

	for (int i = 0; i < _p->array.size(); i++) {
		h = hash_djb2_one_32(_p->array[i].hash(), h);
	}
	return h;
}

Array &Array::operator=(const Array &p_array) {
	_ref(p_array);
	return *this;
}

void Array::push_back(const Variant &p_value) {
	// Vector takes its argument by value: an element of this very array is
	// copied before the storage moves.
	_p->array.push_back(p_value);
}

void Array::push_back(Variant &&p_value) {
	_p->array.push_back(std::move(p_value));
}

void Array::append_array(const Array &p_array) {
	// A copy of the other vector shares its buffer; the growth below gives
	// this record a private buffer, so appending an array to itself appends
	// its elements as they were.
	const Vector<Variant> other = p_array._p->array;
	_p->array.append_array(other);
}

Error Array::resize(int p_new_size) {
	return _p->array.resize(p_new_size);
}

void Array::insert(int p_pos, const Variant &p_value) {
	_p->array.insert(p_pos, p_value);
}

void Array::fill(const Variant &p_value) {
	const Variant value = p_value; // p_value may be one of the elements.
	const int n = _p->array.size();
	if (n == 0) {
		return;
	}
	Variant *w = _p->array.ptrw();
	for (int i = 0; i < n; i++) {
		w[i] = value;
	}
}

void Array::erase(const Variant &p_value) {
	_p->array.erase(p_value);
}

Variant Array::front() const {
	ERR_FAIL_COND_V_MSG(_p->array.size() == 0, Variant(), "Can't take value from empty array.");
	return _p->array[0];
}

Variant Array::back() const {
	ERR_FAIL_COND_V_MSG(_p->array.size() == 0, Variant(), "Can't take value from empty array.");
	return _p->array[_p->array.size() - 1];
}

int Array::find(const Variant &p_value, int p_from) const {
	return _p->array.find(p_value, p_from);
}

int Array::rfind(const Variant &p_value, int p_from) const {
	const int n = _p->array.size();
	if (n == 0) {
		return -1;
	}

	if (p_from < 0) {
		// Relative to the end.
		p_from = n + p_from;
	}
	if (p_from < 0 || p_from >= n) {
		// Still out of range: search the whole array.
		p_from = n - 1;
	}

	for (int i = p_from; i >= 0; i--) {
		if (_p->array[i] == p_value) {
			return i;
		}
	}

	return -1;
}

int Array::find_last(const Variant &p_value) const {
	return rfind(p_value);
}

int Array::count(const Variant &p_value) const {
	const int n = _p->array.size();
	int amount = 0;
	for (int i = 0; i < n; i++) {
		if (_p->array[i] == p_value) {
			amount++;
		}
	}
	return amount;
}

bool Array::has(const Variant &p_value) const {
	return _p->array.find(p_value, 0) != -1;
}

void Array::remove(int p_pos) {
	_p->array.remove(p_pos);
}

void Array::set(int p_idx, const Variant &p_value) {
	ERR_FAIL_INDEX(p_idx, _p->array.size());
	_p->array.set(p_idx, p_value);
}

const Variant &Array::get(int p_idx) const {
	return operator[](p_idx);
}

Array Array::duplicate(bool p_deep) const {
	if (p_deep) {
		// A record met again inside its own deep copy gets that copy, so a
		// cyclic array copies into the same cycle.
		const RecursionGuard *in_progress = RecursionGuard::find(_array_duplicating, _p);
		if (in_progress) {
			return *static_cast<Array *>(in_progress->get_data());
		}
	}

	Array new_arr;
	const int element_count = size();
	if (new_arr.resize(element_count) != OK) {
		return new_arr; // The vector reported why.
	}

	if (!p_deep) {
		Variant *w = element_count ? new_arr._p->array.ptrw() : nullptr;
		for (int i = 0; i < element_count; i++) {
			w[i] = _p->array[i];
		}
		return new_arr;
	}

	RecursionGuard guard(_array_duplicating, _p, nullptr, &new_arr);
	for (int i = 0; i < element_count; i++) {
		new_arr._p->array.write[i] = _p->array[i].duplicate(true);
	}
	return new_arr;
}

Array Array::slice(int p_begin, int p_end, int p_step, bool p_deep) const {
	Array new_arr;

	ERR_FAIL_COND_V_MSG(p_step == 0, new_arr, "Array slice step size cannot be zero.");

	const int n = size();
	if (n == 0) {
		return new_arr;
	}

	if (p_step > 0) {
		if (p_begin >= n || p_end < -n) {
			return new_arr;
		}
	} else {
		if (p_begin < -n || p_end >= n) {
			return new_arr;
		}
	}

	int begin = CLAMP(p_begin, -n, n - 1);
	if (begin < 0) {
		begin += n;
	}
	int end = CLAMP(p_end, -n, n - 1);
	if (end < 0) {
		end += n;
	}

	// Counted in 64 bits: a large step would overflow begin + step.
	int64_t result_size = 0;
	if (p_step > 0 && begin <= end) {
		result_size = (int64_t(end) - begin) / p_step + 1;
	} else if (p_step < 0 && begin >= end) {
		result_size = (int64_t(begin) - end) / -int64_t(p_step) + 1;
	}
	if (result_size == 0) {
		return new_arr;
	}

	if (new_arr.resize(int(result_size)) != OK) {
		return new_arr;
	}
	for (int64_t i = 0; i < result_size; i++) {
		const Variant &src = _p->array[int(begin + i * p_step)];
		new_arr._p->array.write[int(i)] = p_deep ? src.duplicate(true) : src;
	}

	return new_arr;
}

void Array::shuffle() {
	const int n = _p->array.size();
	if (n < 2) {
		return;
	}
	Variant *data = _p->array.ptrw();
	for (int i = n - 1; i >= 1; i--) {
		const int j = int(Math::rand() % uint32_t(i + 1));
		SWAP(data[j], data[i]);
	}
}

Array &Array::invert() {
	_p->array.invert();
	return *this;
}

void Array::push_front(const Variant &p_value) {
	_p->array.insert(0, p_value);
}

Variant Array::pop_back() {
	if (!_p->array.empty()) {
		const int n = _p->array.size() - 1;
		const Variant ret = _p->array.get(n);
		_p->array.resize(n);
		return ret;
	}
	return Variant();
}

Variant Array::pop_front() {
	if (!_p->array.empty()) {
		const Variant ret = _p->array.get(0);
		_p->array.remove(0);
		return ret;
	}
	return Variant();
}

Variant Array::pop_at(int p_pos) {
	if (_p->array.empty()) {
		return Variant(); // Silent, like the other pops.
	}

	if (p_pos < 0) {
		// Relative offset from the end.
		p_pos = _p->array.size() + p_pos;
	}

	ERR_FAIL_INDEX_V_MSG(
	    p_pos,
	    _p->array.size(),
	    Variant(),
	    "The calculated index " + itos(p_pos) + " is out of bounds (the array has " + itos(_p->array.size()) +
	        " elements). Leaving the array untouched and returning `null`.");

	const Variant ret = _p->array.get(p_pos);
	_p->array.remove(p_pos);
	return ret;
}

// Keeps the current extreme and replaces it with each later element that
// compares p_op against it; an uncomparable pair gives NIL.
static Variant _array_extreme(const Vector<Variant> &p_array, Variant::Operator p_op) {
	Variant current;
	for (int i = 0; i < p_array.size(); i++) {
		if (i == 0) {
			current = p_array[0];
			continue;
		}
		const Variant test = p_array[i];
		Variant ret;
		bool valid = true;
		Variant::evaluate(p_op, test, current, ret, valid);
		if (!valid) {
			return Variant(); // Not a valid comparison.
		}
		if (ret.booleanize()) {
			current = test;
		}
	}
	return current;
}

Variant Array::min() const {
	return _array_extreme(_p->array, Variant::OP_LESS);
}

Variant Array::max() const {
	return _array_extreme(_p->array, Variant::OP_GREATER);
}

// The value less-than: a pair that cannot be ordered counts as not less.
struct _ArrayVariantSort {
	_FORCE_INLINE_ bool operator()(const Variant &p_l, const Variant &p_r) const {
		bool valid = false;
		Variant res;
		Variant::evaluate(Variant::OP_LESS, p_l, p_r, res, valid);
		return valid && res.booleanize();
	}
};

Array &Array::sort() {
	// The comparison runs no script code, so the storage is sorted in place.
	_p->array.sort_custom<_ArrayVariantSort>();
	return *this;
}

// The first position whose element is not less than p_value (p_before), or
// the first whose element is greater than it.
template <class Less>
static int _bisect(const Vector<Variant> &p_array, const Variant &p_value, bool p_before, const Less &p_less) {
	int lo = 0;
	int hi = p_array.size();
	while (lo < hi) {
		const int mid = lo + (hi - lo) / 2; // (lo + hi) / 2 without overflow.
		if (p_before) {
			if (p_less(p_array[mid], p_value)) {
				lo = mid + 1;
			} else {
				hi = mid;
			}
		} else {
			if (p_less(p_value, p_array[mid])) {
				hi = mid;
			} else {
				lo = mid + 1;
			}
		}
	}
	return lo;
}

int Array::bsearch(const Variant &p_value, bool p_before) {
	return _bisect(_p->array, p_value, p_before, _ArrayVariantSort());
}

const void *Array::id() const {
	return _p;
}

Array::Array(const Array &p_from) {
	_p = nullptr;
	_ref(p_from);
	if (!_p) {
		// The source could not be shared: start from an empty record rather
		// than leave this handle without one.
		_p = memnew(ArrayData);
		CRASH_COND_MSG(!_p, "Out of memory.");
		_p->refcount.init();
	}
}

Array::Array() {
	_p = memnew(ArrayData);
	CRASH_COND_MSG(!_p, "Out of memory.");
	_p->refcount.init();
}

Array::~Array() {
	_unref();
}
