#ifndef HASH_MAP_H
#define HASH_MAP_H

#include "core/error_macros.h"
#include "core/hashfuncs.h"
#include "core/list.h"
#include "core/os/memory.h"

#include <new>

// The engine's unordered key-to-data table: separate chaining over a
// power-of-two array of bucket heads. The array is created with
// 2^MIN_HASH_TABLE_POWER buckets on the first insertion, grows when there are
// more than RELATIONSHIP elements per bucket on average, shrinks when there
// are fewer than half that, and is freed with the last element.
//
// Each element is allocated by itself and never moves while it lives, so
// pointers to keys and data stay valid; only the order of the chains changes
// on a rehash. Iteration (next, get_key_list, get_key_value_ptr_array) runs
// bucket by bucket, each chain newest first.
//
// An erase may shrink the table, which reorders the walk; to erase while
// walking, collect the keys first (get_key_list) or erase the first key
// repeatedly.
template <class TKey, class TData, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<TKey>, uint8_t MIN_HASH_TABLE_POWER = 3, uint8_t RELATIONSHIP = 8>
class HashMap {
public:
	struct Pair {
		TKey key;
		TData data;

		Pair() {}
		Pair(const TKey &p_key) :
				key(p_key), data() {}
		Pair(const TKey &p_key, const TData &p_data) :
				key(p_key), data(p_data) {}
	};

	struct Element {
	private:
		friend class HashMap;

		uint32_t hash = 0;
		Element *next = nullptr;
		Pair pair;

		Element(uint32_t p_hash, const TKey &p_key) :
				hash(p_hash), pair(p_key) {}

	public:
		_FORCE_INLINE_ const TKey &key() const { return pair.key; }
		_FORCE_INLINE_ TData &value() { return pair.data; }
		_FORCE_INLINE_ const TData &value() const { return pair.data; }
		_FORCE_INLINE_ const Pair &get_pair() const { return pair; }
	};

private:
	Element **hash_table = nullptr;
	uint8_t hash_table_power = 0;
	uint32_t elements = 0;

	_FORCE_INLINE_ uint32_t _mask() const { return (uint32_t(1) << hash_table_power) - 1; }

	void make_hash_table() {
		ERR_FAIL_COND(hash_table);

		hash_table = memnew_arr(Element *, (uint64_t(1) << MIN_HASH_TABLE_POWER));
		if (!hash_table) {
			// The allocation printed its line; the map stays tableless and
			// the insertion that asked for the table fails.
			return;
		}
		for (int i = 0; i < (1 << MIN_HASH_TABLE_POWER); i++) {
			hash_table[i] = nullptr;
		}
		hash_table_power = MIN_HASH_TABLE_POWER;
		elements = 0;
	}

	void check_hash_table() {
		int new_hash_table_power = -1;

		if ((uint64_t)elements > (uint64_t(1) << hash_table_power) * RELATIONSHIP) {
			// More than RELATIONSHIP per bucket on average: grow.
			new_hash_table_power = hash_table_power + 1;
			while ((uint64_t)elements > (uint64_t(1) << new_hash_table_power) * RELATIONSHIP) {
				new_hash_table_power++;
			}
		} else if (hash_table_power > MIN_HASH_TABLE_POWER && (uint64_t)elements < (uint64_t(1) << (hash_table_power - 1)) * RELATIONSHIP) {
			// Fewer than half of RELATIONSHIP per bucket: shrink.
			new_hash_table_power = hash_table_power - 1;
			while (new_hash_table_power > MIN_HASH_TABLE_POWER && (uint64_t)elements < (uint64_t(1) << (new_hash_table_power - 1)) * RELATIONSHIP) {
				new_hash_table_power--;
			}
		}

		if (new_hash_table_power == -1) {
			return;
		}

		Element **new_hash_table = memnew_arr(Element *, (uint64_t(1) << new_hash_table_power));
		ERR_FAIL_COND_MSG(!new_hash_table, "Out of memory.");

		const uint32_t new_mask = (uint32_t(1) << new_hash_table_power) - 1;
		for (uint32_t i = 0; i <= new_mask; i++) {
			new_hash_table[i] = nullptr;
		}

		// Each element moves by its stored hash: keys are never hashed again.
		const uint32_t old_count = uint32_t(1) << hash_table_power;
		for (uint32_t i = 0; i < old_count; i++) {
			while (hash_table[i]) {
				Element *se = hash_table[i];
				hash_table[i] = se->next;
				uint32_t new_pos = se->hash & new_mask;
				se->next = new_hash_table[new_pos];
				new_hash_table[new_pos] = se;
			}
		}

		memdelete_arr(hash_table);
		hash_table = new_hash_table;
		hash_table_power = (uint8_t)new_hash_table_power;
	}

	// Compares the stored hash first, the keys only on a hash match.
	_FORCE_INLINE_ Element *get_element(const TKey &p_key, uint32_t p_hash) const {
		if (!hash_table) {
			return nullptr;
		}
		Element *e = hash_table[p_hash & _mask()];
		while (e) {
			if (e->hash == p_hash && Comparator::compare(e->pair.key, p_key)) {
				return e;
			}
			e = e->next;
		}
		return nullptr;
	}

	_FORCE_INLINE_ Element *get_element(const TKey &p_key) const {
		if (!hash_table) {
			return nullptr;
		}
		return get_element(p_key, Hasher::hash(p_key));
	}

	// The caller has hashed the key (once per operation).
	Element *create_element(const TKey &p_key, uint32_t p_hash) {
		void *mem = Memory::alloc_static(sizeof(Element), false);
		Element *e = mem ? new (mem) Element(p_hash, p_key) : nullptr;
		ERR_FAIL_COND_V_MSG(!e, nullptr, "Out of memory.");

		uint32_t index = p_hash & _mask();
		e->next = hash_table[index];
		hash_table[index] = e;
		elements++;
		return e;
	}

	// Finds the key or creates its element with default data; null only when
	// the table or the element cannot be allocated.
	Element *_find_or_create(const TKey &p_key) {
		const uint32_t hash = Hasher::hash(p_key);
		Element *e = nullptr;
		if (!hash_table) {
			make_hash_table();
			if (!hash_table) {
				return nullptr;
			}
		} else {
			e = get_element(p_key, hash);
		}

		if (!e) {
			e = create_element(p_key, hash);
			if (!e) {
				if (elements == 0) {
					// An empty map owns no array.
					memdelete_arr(hash_table);
					hash_table = nullptr;
					hash_table_power = 0;
				}
				return nullptr;
			}
			check_hash_table();
		}
		return e;
	}

	static void _free_element(Element *p_element) {
		p_element->~Element();
		Memory::free_static(p_element, false);
	}

	void copy_from(const HashMap &p_t) {
		if (&p_t == this) {
			return;
		}
		clear();
		if (!p_t.hash_table || p_t.hash_table_power == 0) {
			return;
		}

		const uint32_t count = uint32_t(1) << p_t.hash_table_power;
		hash_table = memnew_arr(Element *, count);
		ERR_FAIL_COND_MSG(!hash_table, "Out of memory.");
		hash_table_power = p_t.hash_table_power;
		for (uint32_t i = 0; i < count; i++) {
			hash_table[i] = nullptr;
		}

		// Each chain keeps its order, so the copy iterates like the source.
		for (uint32_t i = 0; i < count; i++) {
			Element **tail = &hash_table[i];
			for (const Element *src = p_t.hash_table[i]; src; src = src->next) {
				void *mem = Memory::alloc_static(sizeof(Element), false);
				if (!mem) {
					ERR_PRINT("Out of memory.");
					return;
				}
				Element *e = new (mem) Element(src->hash, src->pair.key);
				e->pair.data = src->pair.data;
				*tail = e;
				tail = &e->next;
				elements++;
			}
		}
	}

public:
	_FORCE_INLINE_ int size() const { return (int)elements; }
	_FORCE_INLINE_ bool empty() const { return elements == 0; }

	// Inserts the key or overwrites its data. Returns the element, or null
	// when it could not be allocated.
	Element *set(const TKey &p_key, const TData &p_data) {
		Element *e = _find_or_create(p_key);
		if (!e) {
			return nullptr;
		}
		e->pair.data = p_data;
		return e;
	}

	Element *set(const Pair &p_pair) {
		return set(p_pair.key, p_pair.data);
	}

	bool has(const TKey &p_key) const {
		return getptr(p_key) != nullptr;
	}

	// The data of a key that must be present: an absent key is fatal.
	const TData &get(const TKey &p_key) const {
		const TData *res = getptr(p_key);
		CRASH_COND_MSG(!res, "Map key not found.");
		return *res;
	}

	TData &get(const TKey &p_key) {
		TData *res = getptr(p_key);
		CRASH_COND_MSG(!res, "Map key not found.");
		return *res;
	}

	_FORCE_INLINE_ TData *getptr(const TKey &p_key) {
		Element *e = get_element(p_key);
		return e ? &e->pair.data : nullptr;
	}

	_FORCE_INLINE_ const TData *getptr(const TKey &p_key) const {
		const Element *e = get_element(p_key);
		return e ? &e->pair.data : nullptr;
	}

	// The stored pair of a key, or null.
	_FORCE_INLINE_ Pair *find(const TKey &p_key) {
		Element *e = get_element(p_key);
		return e ? &e->pair : nullptr;
	}

	_FORCE_INLINE_ const Pair *find(const TKey &p_key) const {
		const Element *e = get_element(p_key);
		return e ? &e->pair : nullptr;
	}

	bool erase(const TKey &p_key) {
		if (!hash_table) {
			return false;
		}

		uint32_t hash = Hasher::hash(p_key);
		uint32_t index = hash & _mask();

		Element *e = hash_table[index];
		Element *p = nullptr;
		while (e) {
			if (e->hash == hash && Comparator::compare(e->pair.key, p_key)) {
				if (p) {
					p->next = e->next;
				} else {
					hash_table[index] = e->next;
				}
				// p_key may be the key stored in e: not read after this.
				_free_element(e);
				elements--;

				if (elements == 0) {
					memdelete_arr(hash_table);
					hash_table = nullptr;
					hash_table_power = 0;
					elements = 0;
				} else {
					check_hash_table();
				}
				return true;
			}
			p = e;
			e = e->next;
		}
		return false;
	}

	// Inserts the key with default data when absent. Allocation failure of a
	// new element is fatal.
	TData &operator[](const TKey &p_key) {
		Element *e = _find_or_create(p_key);
		CRASH_COND(!e);
		return e->pair.data;
	}

	// Iteration: next(nullptr) gives the first key, next(key) the one after
	// it; null ends the walk. The key must be in the map.
	const TKey *next(const TKey *p_key) const {
		uint32_t start = 0;
		if (p_key) {
			const Element *e = get_element(*p_key);
			ERR_FAIL_COND_V_MSG(!e, nullptr, "Invalid key supplied.");
			if (e->next) {
				return &e->next->pair.key;
			}
			start = (e->hash & _mask()) + 1;
		} else if (!hash_table) {
			return nullptr;
		}

		const uint32_t count = uint32_t(1) << hash_table_power;
		for (uint32_t i = start; i < count; i++) {
			if (hash_table[i]) {
				return &hash_table[i]->pair.key;
			}
		}
		return nullptr;
	}

	void clear() {
		if (hash_table) {
			const uint32_t count = uint32_t(1) << hash_table_power;
			for (uint32_t i = 0; i < count; i++) {
				while (hash_table[i]) {
					Element *e = hash_table[i];
					hash_table[i] = e->next;
					_free_element(e);
				}
			}
			memdelete_arr(hash_table);
		}
		hash_table = nullptr;
		hash_table_power = 0;
		elements = 0;
	}

	// Fills p_pairs (room for size() entries) in iteration order; returns
	// the number written.
	int get_key_value_ptr_array(const Pair **p_pairs) const {
		if (unlikely(!hash_table)) {
			return 0;
		}
		int index = 0;
		const uint32_t count = uint32_t(1) << hash_table_power;
		for (uint32_t i = 0; i < count; i++) {
			for (const Element *e = hash_table[i]; e; e = e->next) {
				p_pairs[index++] = &e->pair;
			}
		}
		return index;
	}

	// Appends every key in iteration order.
	void get_key_list(List<TKey> *p_keys) const {
		if (unlikely(!hash_table)) {
			return;
		}
		const uint32_t count = uint32_t(1) << hash_table_power;
		for (uint32_t i = 0; i < count; i++) {
			for (const Element *e = hash_table[i]; e; e = e->next) {
				p_keys->push_back(e->pair.key);
			}
		}
	}

	HashMap &operator=(const HashMap &p_table) {
		copy_from(p_table);
		return *this;
	}

	// constexpr: maps in static storage (ObjectDB's) are ready before any
	// dynamic initialiser runs.
	constexpr HashMap() {}
	HashMap(const HashMap &p_table) { copy_from(p_table); }
	~HashMap() { clear(); }
};

#endif // HASH_MAP_H
