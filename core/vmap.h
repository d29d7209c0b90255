#ifndef VMAP_H
#define VMAP_H

#include "core/cowdata.h"
#include "core/typedefs.h"

// A small sorted map kept as one copy-on-write array of key and value pairs
// in ascending key order: copies share the array until one of them is
// written, which makes a copy a cheap snapshot. Lookups halve the searched
// range; insertions and removals shift the later pairs.
template <class T, class V>
class VMap {
public:
	struct Pair {
		T key;
		V value;

		Pair() {}
		Pair(const T &p_key, const V &p_value) :
				key(p_key), value(p_value) {}
	};

private:
	CowData<Pair> _cowdata;

	// The index of the key when present (r_exact true); otherwise the index
	// at which it would be inserted.
	_FORCE_INLINE_ int _find(const T &p_val, bool &r_exact) const {
		r_exact = false;
		if (_cowdata.empty()) {
			return 0;
		}

		int low = 0;
		int high = _cowdata.size() - 1;
		const Pair *a = _cowdata.ptr();
		int middle = 0;

		while (low <= high) {
			middle = (low + high) / 2;

			if (p_val < a[middle].key) {
				high = middle - 1;
			} else if (a[middle].key < p_val) {
				low = middle + 1;
			} else {
				r_exact = true;
				return middle;
			}
		}

		// Not found: the insertion point is just after the last probe when
		// that probe is smaller.
		if (a[middle].key < p_val) {
			middle++;
		}
		return middle;
	}

	_FORCE_INLINE_ int _find_exact(const T &p_val) const {
		bool exact;
		int pos = _find(p_val, exact);
		return exact ? pos : -1;
	}

public:
	// Inserts or replaces; returns the pair's index, or -1 when the array
	// could not grow.
	int insert(const T &p_key, const V &p_val) {
		bool exact;
		int pos = _find(p_key, exact);
		if (exact) {
			_cowdata.get_m(pos).value = p_val;
			return pos;
		}
		if (_cowdata.insert(pos, Pair(p_key, p_val)) != OK) {
			return -1;
		}
		return pos;
	}

	bool has(const T &p_val) const { return _find_exact(p_val) != -1; }

	void erase(const T &p_val) {
		int pos = _find_exact(p_val);
		if (pos < 0) {
			return;
		}
		_cowdata.remove(pos);
	}

	int find(const T &p_val) const { return _find_exact(p_val); }
	int find_nearest(const T &p_val) const {
		bool exact;
		return _find(p_val, exact);
	}

	_FORCE_INLINE_ int size() const { return _cowdata.size(); }
	_FORCE_INLINE_ bool empty() const { return _cowdata.empty(); }

	// Read access never copies a shared array.
	const Pair *get_array() const { return _cowdata.ptr(); }
	// Write access takes a private copy of a shared array first.
	Pair *get_array_w() { return _cowdata.ptrw(); }

	const V &getv(int p_index) const { return _cowdata.get(p_index).value; }
	V &getv_w(int p_index) { return _cowdata.get_m(p_index).value; }
	const T &getk(int p_index) const { return _cowdata.get(p_index).key; }

	// Null when absent. The write form takes a private copy first.
	const V *getptr(const T &p_key) const {
		int pos = _find_exact(p_key);
		return pos < 0 ? nullptr : &_cowdata.get(pos).value;
	}
	V *getptr(const T &p_key) {
		int pos = _find_exact(p_key);
		return pos < 0 ? nullptr : &_cowdata.get_m(pos).value;
	}

	void clear() { _cowdata.resize(0); }

	_FORCE_INLINE_ VMap() {}
	_FORCE_INLINE_ VMap(const VMap &p_from) { _cowdata._ref(p_from._cowdata); }
	inline VMap &operator=(const VMap &p_from) {
		_cowdata._ref(p_from._cowdata);
		return *this;
	}
};

#endif // VMAP_H
