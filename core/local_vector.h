#ifndef LOCAL_VECTOR_H
#define LOCAL_VECTOR_H

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// A growable array owned by one holder (no sharing, no copy on write), for
// the hot inner loops where Vector's reference count and private-copy checks
// cost too much. Count and capacity are 32-bit.
template <class T, class U = uint32_t>
class LocalVector {
	U count = 0;
	U capacity = 0;
	T *data = nullptr;

	void _grow_to(U p_capacity) {
		if (p_capacity <= capacity) {
			return;
		}
		// Elements move with a byte copy, as in the engine's other containers;
		// types stored here must not point into themselves.
		data = (T *)memrealloc(data, size_t(p_capacity) * sizeof(T));
		CRASH_COND_MSG(!data, "Out of memory");
		capacity = p_capacity;
	}

	void _grow_for(U p_count) {
		if (p_count <= capacity) {
			return;
		}
		U new_capacity = capacity ? capacity : 1;
		while (new_capacity < p_count) {
			new_capacity <<= 1;
		}
		_grow_to(new_capacity);
	}

public:
	_FORCE_INLINE_ T *ptr() { return data; }
	_FORCE_INLINE_ const T *ptr() const { return data; }
	_FORCE_INLINE_ U size() const { return count; }
	_FORCE_INLINE_ bool empty() const { return count == 0; }
	_FORCE_INLINE_ U get_capacity() const { return capacity; }

	_FORCE_INLINE_ void push_back(const T &p_elem) {
		if (unlikely(count == capacity)) {
			_grow_to(capacity ? capacity << 1 : 1);
		}
		memnew_placement(&data[count++], T(p_elem));
	}

	void remove(U p_index) {
		ERR_FAIL_UNSIGNED_INDEX(p_index, count);
		for (U i = p_index; i + 1 < count; i++) {
			data[i] = std::move(data[i + 1]);
		}
		count--;
		data[count].~T();
	}

	// Fills the hole with the last element: O(1), order not kept.
	void remove_unordered(U p_index) {
		ERR_FAIL_UNSIGNED_INDEX(p_index, count);
		count--;
		if (count > p_index) {
			data[p_index] = std::move(data[count]);
		}
		data[count].~T();
	}

	void erase(const T &p_val) {
		int64_t idx = find(p_val);
		if (idx >= 0) {
			remove(U(idx));
		}
	}

	void invert() {
		for (U i = 0; i < count / 2; i++) {
			std::swap(data[i], data[count - i - 1]);
		}
	}

	// Keeps the buffer for reuse.
	void clear() { resize(0); }

	// Frees the buffer as well.
	void reset() {
		clear();
		if (data) {
			memfree(data);
			data = nullptr;
			capacity = 0;
		}
	}

	void reserve(U p_size) { _grow_to(p_size); }

	void resize(U p_size) {
		if (p_size < count) {
			if (!std::is_trivially_destructible<T>::value) {
				for (U i = p_size; i < count; i++) {
					data[i].~T();
				}
			}
			count = p_size;
		} else if (p_size > count) {
			_grow_for(p_size);
			for (U i = count; i < p_size; i++) {
				memnew_placement(&data[i], T);
			}
			count = p_size;
		}
	}

	void insert(U p_pos, const T &p_val) {
		ERR_FAIL_UNSIGNED_INDEX(p_pos, count + 1);
		if (p_pos == count) {
			push_back(p_val);
			return;
		}
		T copy = p_val; // p_val may live inside this array
		resize(count + 1);
		for (U i = count - 1; i > p_pos; i--) {
			data[i] = std::move(data[i - 1]);
		}
		data[p_pos] = std::move(copy);
	}

	int64_t find(const T &p_val, U p_from = 0) const {
		for (U i = p_from; i < count; i++) {
			if (data[i] == p_val) {
				return int64_t(i);
			}
		}
		return -1;
	}

	_FORCE_INLINE_ const T &operator[](U p_index) const {
		CRASH_BAD_UNSIGNED_INDEX(p_index, count);
		return data[p_index];
	}
	_FORCE_INLINE_ T &operator[](U p_index) {
		CRASH_BAD_UNSIGNED_INDEX(p_index, count);
		return data[p_index];
	}

	LocalVector() {}
	LocalVector(std::initializer_list<T> p_init) {
		reserve(U(p_init.size()));
		for (const T &element : p_init) {
			push_back(element);
		}
	}
	LocalVector(const LocalVector &p_from) {
		reserve(p_from.size());
		for (U i = 0; i < p_from.count; i++) {
			push_back(p_from.data[i]);
		}
	}
	LocalVector(LocalVector &&p_from) :
			count(p_from.count), capacity(p_from.capacity), data(p_from.data) {
		p_from.count = 0;
		p_from.capacity = 0;
		p_from.data = nullptr;
	}
	LocalVector &operator=(const LocalVector &p_from) {
		if (this == &p_from) {
			return *this;
		}
		resize(0);
		reserve(p_from.size());
		for (U i = 0; i < p_from.count; i++) {
			push_back(p_from.data[i]);
		}
		return *this;
	}
	LocalVector &operator=(LocalVector &&p_from) {
		if (this == &p_from) {
			return *this;
		}
		reset();
		count = p_from.count;
		capacity = p_from.capacity;
		data = p_from.data;
		p_from.count = 0;
		p_from.capacity = 0;
		p_from.data = nullptr;
		return *this;
	}
	~LocalVector() { reset(); }
};

#endif // LOCAL_VECTOR_H
