#ifndef ARRAY_H
#define ARRAY_H

#include "core/typedefs.h"

class Variant;
class ArrayData;

// The ordered sequence of values. A handle on one shared, reference-counted
// record: copies and assignments share it and every change is seen through
// all handles; only duplicate() and slice() make an independent array.
class Array {
	mutable ArrayData *_p;

	// Shares p_from's record (assignment and copy construction).
	void _ref(const Array &p_from) const;
	void _unref() const;

public:
	// Element access. The index must lie in [0, size()); a bad index is
	// reported and gives a scratch value instead of touching the storage.
	Variant &operator[](int p_idx);
	const Variant &operator[](int p_idx) const;
	void set(int p_idx, const Variant &p_value);
	const Variant &get(int p_idx) const;

	int size() const;
	bool empty() const;
	void clear();

	// Identity: true only for handles on the same record.
	bool operator==(const Array &p_array) const;
	bool deep_equal(const Array &p_array, int p_recursion_count = 0) const;

	uint32_t hash() const;
	Array &operator=(const Array &p_array);

	void push_back(const Variant &p_value);
	void push_back(Variant &&p_value);
	_FORCE_INLINE_ void append(const Variant &p_value) { push_back(p_value); }
	void append_array(const Array &p_array);
	Error resize(int p_new_size);

	void insert(int p_pos, const Variant &p_value);
	void remove(int p_pos);
	void fill(const Variant &p_value);

	Variant front() const;
	Variant back() const;

	// Ordering by the value less-than. bsearch gives the insertion position
	// of p_value in an array sorted that way: in front of equal elements
	// with p_before, behind them otherwise.
	Array &sort();
	int bsearch(const Variant &p_value, bool p_before = true);
	// sort_custom and bsearch_custom (ordering by a method of an object) come
	// here, with Object::call.

	void shuffle();
	Array &invert();

	int find(const Variant &p_value, int p_from = 0) const;
	int rfind(const Variant &p_value, int p_from = -1) const;
	int find_last(const Variant &p_value) const;
	int count(const Variant &p_value) const;
	bool has(const Variant &p_value) const;

	void erase(const Variant &p_value);

	void push_front(const Variant &p_value);
	Variant pop_back();
	Variant pop_front();
	Variant pop_at(int p_pos);

	Array duplicate(bool p_deep = false) const;
	// p_end is inclusive; negative indices count from the end.
	Array slice(int p_begin, int p_end, int p_step = 1, bool p_deep = false) const;

	Variant min() const;
	Variant max() const;

	// The address of the shared record, to recognise an array inside itself.
	const void *id() const;

	Array(const Array &p_from);
	Array();
	~Array();
};

#endif // ARRAY_H
