#ifndef HASH_MAP_H
#define HASH_MAP_H

#include "core/error_macros.h"
#include "core/hashfuncs.h"
#include "core/list.h"
#include "core/os/memory.h"
#include "core/slot_pool.h"

#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <type_traits>

// The engine's unordered key-to-data table. Its order is that of a chained
// table over 2^power buckets (bucket = hash & (2^power - 1)): created with
// 2^MIN_HASH_TABLE_POWER buckets on the first insertion, grown when there
// are more than RELATIONSHIP elements per bucket on average, shrunk when
// there are fewer than half that, and freed with the last element. A new key
// goes to the head of its bucket; a rehash moves the elements bucket by
// bucket, head first, onto the heads of their new buckets.
//
// That order is kept without chains: the index is one array of (hash, id)
// slots sorted by bucket, each bucket's run in chain order and starting at
// or after the bucket's home slot (bucket << home_shift). The index has 2 to
// 4 slots for each element, so a run is a few neighbouring slots: a lookup
// reads one or two cache lines of hashes and compares a key only where the
// hash matches. The last slot is always empty and ends every scan.
//
// The elements live in a SlotPool and never move while they live, so
// pointers to keys and data stay valid; only the walk order changes on a
// rehash. Iteration (next, get_key_list, get_key_value_ptr_array) runs
// bucket by bucket, each bucket newest first.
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
		Pair(const TKey &p_key)
		    : key(p_key), data() {}
		Pair(const TKey &p_key, const TData &p_data)
		    : key(p_key), data(p_data) {}
	};

	struct Element {
	private:
		friend class HashMap;

		Pair pair;

		Element(const TKey &p_key)
		    : pair(p_key) {}

	public:
		Element(const Element &p_other) = default;

		_FORCE_INLINE_ const TKey &key() const { return pair.key; }
		_FORCE_INLINE_ TData &value() { return pair.data; }
		_FORCE_INLINE_ const TData &value() const { return pair.data; }
		_FORCE_INLINE_ const Pair &get_pair() const { return pair; }
	};

private:
	struct Slot {
		uint32_t hash;
		uint32_t id; // EMPTY for a free slot.
	};

	static constexpr uint32_t EMPTY = SlotPool<Element>::NONE;

	// Index slots per bucket once the table is past its minimum: twice the
	// most elements a bucket holds on average, as a power of two.
	static constexpr uint32_t FULL_SHIFT = RELATIONSHIP <= 1 ? 1 : 32 - __builtin_clz(uint32_t(RELATIONSHIP) * 2 - 1);

	// Slots matched at once from a bucket's home: one cache line.
	static constexpr uint32_t WINDOW = 8;

	Slot *hash_table = nullptr;
	uint32_t hash_table_size = 0; // Slots, the spare ones at the end included.
	uint32_t elements = 0;
	uint8_t hash_table_power = 0;
	uint8_t home_shift = 0;
	SlotPool<Element> pool;

	// Bit i set where slot p_from + i holds p_hash (free slots too).
	_FORCE_INLINE_ uint32_t _match_window(uint32_t p_from, uint32_t p_hash) const {
		const Slot *s = hash_table + p_from;
#if defined(__SSE2__)
		// The hashes of four slots gathered from two loads of two slots each.
		const __m128i needle = _mm_set1_epi32(int(p_hash));
		const __m128 s01 = _mm_loadu_ps((const float *)s);
		const __m128 s23 = _mm_loadu_ps((const float *)(s + 2));
		const __m128 s45 = _mm_loadu_ps((const float *)(s + 4));
		const __m128 s67 = _mm_loadu_ps((const float *)(s + 6));
		const __m128i h0 = _mm_castps_si128(_mm_shuffle_ps(s01, s23, _MM_SHUFFLE(2, 0, 2, 0)));
		const __m128i h1 = _mm_castps_si128(_mm_shuffle_ps(s45, s67, _MM_SHUFFLE(2, 0, 2, 0)));
		const uint32_t low = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(h0, needle))));
		const uint32_t high = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(h1, needle))));
		return low | (high << 4);
#else
		uint32_t bits = 0;
		for (uint32_t i = 0; i < WINDOW; i++) {
			bits |= uint32_t(s[i].hash == p_hash) << i;
		}
		return bits;
#endif
	}

	_FORCE_INLINE_ uint32_t _mask() const {
		return (uint32_t(1) << hash_table_power) - 1;
	}

	// The index power for a count at a table power: 2 to 4 slots per element.
	static uint32_t _index_power(uint32_t p_count, uint32_t p_table_power) {
		if (p_table_power > MIN_HASH_TABLE_POWER) {
			return p_table_power + FULL_SHIFT;
		}
		uint32_t power = MIN_HASH_TABLE_POWER;
		while (power < MIN_HASH_TABLE_POWER + FULL_SHIFT && (uint64_t(1) << (power - 1)) < p_count) {
			power++;
		}
		return power;
	}

	// Slots past the home area, for the runs of the last buckets.
	static uint32_t _index_size(uint32_t p_index_power) {
		return (uint32_t(1) << p_index_power) + (uint32_t(1) << p_index_power) / 16 + 8;
	}

	static Slot *_alloc_index(uint32_t p_size) {
		Slot *index = (Slot *)Memory::alloc_static(sizeof(Slot) * p_size);
		if (index) {
			memset((void *)index, 0xFF, sizeof(Slot) * p_size);
		}
		return index;
	}

	void _free_table() {
		Memory::free_static(hash_table);
		hash_table = nullptr;
		hash_table_size = 0;
		hash_table_power = 0;
		home_shift = 0;
		elements = 0;
		pool.reset();
	}

	bool make_hash_table() {
		ERR_FAIL_COND_V(hash_table, false);

		const uint32_t index_power = _index_power(1, MIN_HASH_TABLE_POWER);
		const uint32_t size = _index_size(index_power);
		hash_table = _alloc_index(size);
		if (!hash_table) {
			// The allocation printed its line; the map stays tableless and
			// the insertion that asked for the table fails.
			return false;
		}
		hash_table_size = size;
		hash_table_power = MIN_HASH_TABLE_POWER;
		home_shift = uint8_t(index_power - MIN_HASH_TABLE_POWER);
		elements = 0;
		return true;
	}

	// Lays the index out again for another table or index power. With a new
	// table power the elements are taken in walk order and each pushed onto
	// the head of its new bucket, so every bucket's run comes out reversed;
	// with the same table power the runs keep their order.
	bool _rebuild(uint32_t p_table_power, uint32_t p_index_power) {
		const bool reverse = p_table_power != hash_table_power;
		const uint32_t buckets = uint32_t(1) << p_table_power;
		const uint32_t mask = buckets - 1;
		const uint32_t shift = p_index_power - p_table_power;

		uint32_t *cursor = (uint32_t *)Memory::alloc_static(sizeof(uint32_t) * buckets);
		if (!cursor) {
			return false;
		}
		memset(cursor, 0, sizeof(uint32_t) * buckets);
		for (uint32_t i = 0; i < hash_table_size; i++) {
			if (hash_table[i].id != EMPTY) {
				cursor[hash_table[i].hash & mask]++;
			}
		}
		// Each run starts at its home or right after the run before it.
		uint32_t end = 0;
		for (uint32_t b = 0; b < buckets; b++) {
			const uint32_t home = b << shift;
			const uint32_t start = home > end ? home : end;
			end = start + cursor[b];
			cursor[b] = reverse ? end : start;
		}

		uint32_t size = _index_size(p_index_power);
		if (size < end + 1) {
			size = end + 1 + (end + 1) / 16;
		}
		Slot *new_hash_table = _alloc_index(size);
		if (!new_hash_table) {
			Memory::free_static(cursor);
			return false;
		}
		for (uint32_t i = 0; i < hash_table_size; i++) {
			const Slot &s = hash_table[i];
			if (s.id != EMPTY) {
				uint32_t &c = cursor[s.hash & mask];
				new_hash_table[reverse ? --c : c++] = s;
			}
		}
		Memory::free_static(cursor);
		Memory::free_static(hash_table);
		hash_table = new_hash_table;
		hash_table_size = size;
		hash_table_power = uint8_t(p_table_power);
		home_shift = uint8_t(shift);
		return true;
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
			// Same buckets; at the minimum table the index still follows
			// the count (grown at once, shrunk at a quarter).
			const uint32_t current = hash_table_power + home_shift;
			const uint32_t wanted = _index_power(elements, hash_table_power);
			if (wanted > current || wanted + 2 <= current) {
				Slot *new_hash_table = _rebuild(hash_table_power, wanted) ? hash_table : nullptr;
				ERR_FAIL_COND_MSG(!new_hash_table, "Out of memory.");
			}
			return;
		}

		Slot *new_hash_table = _rebuild(new_hash_table_power, _index_power(elements, new_hash_table_power)) ? hash_table : nullptr;
		ERR_FAIL_COND_MSG(!new_hash_table, "Out of memory.");
	}

	// The index position of the key, or EMPTY. A key can only sit in its
	// bucket's run, which starts at or after the bucket's home; every slot
	// that holds the key's exact hash is in that run. So the eight slots from
	// the home are matched against the hash at once, without a branch per
	// slot (a run rarely has more), and keys are compared only where the
	// hash matched. Past those slots the run is followed one slot at a time
	// until a later bucket or a free slot ends it.
	_FORCE_INLINE_ uint32_t _find(const TKey &p_key, uint32_t p_hash, Element **r_element = nullptr) const {
		const uint32_t mask = _mask();
		const uint32_t bucket = p_hash & mask;
		const uint32_t home = bucket << home_shift;
		uint32_t matches = _match_window(home, p_hash);
		while (matches) {
			const uint32_t pos = home + __builtin_ctz(matches);
			matches &= matches - 1;
			const uint32_t id = hash_table[pos].id;
			if (id != EMPTY) {
				Element *e = pool.get(id);
				if (Comparator::compare(e->pair.key, p_key)) {
					if (r_element) {
						*r_element = e;
					}
					return pos;
				}
			}
		}
		for (uint32_t pos = home + WINDOW - 1;; pos++) {
			const Slot &s = hash_table[pos];
			if (s.id == EMPTY || (s.hash & mask) > bucket) {
				return EMPTY;
			}
			if (pos >= home + WINDOW && s.hash == p_hash) {
				Element *e = pool.get(s.id);
				if (Comparator::compare(e->pair.key, p_key)) {
					if (r_element) {
						*r_element = e;
					}
					return pos;
				}
			}
		}
	}

	// Where a new key of the bucket goes: the head of its run.
	_FORCE_INLINE_ uint32_t _run_head(uint32_t p_hash) const {
		const uint32_t mask = _mask();
		const uint32_t bucket = p_hash & mask;
		uint32_t pos = bucket << home_shift;
		while (hash_table[pos].id != EMPTY && (hash_table[pos].hash & mask) < bucket) {
			pos++;
		}
		return pos;
	}

	_FORCE_INLINE_ Element *get_element(const TKey &p_key) const {
		if (!hash_table) {
			return nullptr;
		}
		Element *e = nullptr;
		_find(p_key, Hasher::hash(p_key), &e);
		return e;
	}

	// Opens a slot at p_pos by moving the run up to the next empty slot one
	// place on. False when the spare slots could not be grown.
	bool _open_slot(uint32_t p_pos) {
		uint32_t end = p_pos;
		while (hash_table[end].id != EMPTY) {
			end++;
		}
		if (end == hash_table_size - 1) {
			// The last slot must stay empty: add spare slots at the end.
			const uint32_t size = hash_table_size + hash_table_size / 8 + 8;
			Slot *grown = (Slot *)Memory::realloc_static(hash_table, sizeof(Slot) * size);
			if (!grown) {
				return false;
			}
			memset((void *)(grown + hash_table_size), 0xFF, sizeof(Slot) * (size - hash_table_size));
			hash_table = grown;
			hash_table_size = size;
		}
		// Runs are short: a plain loop beats a library call.
		for (uint32_t i = end; i > p_pos; i--) {
			hash_table[i] = hash_table[i - 1];
		}
		return true;
	}

	// Closes the slot at p_pos: the slots after it move one place back while
	// they are past their home.
	void _close_slot(uint32_t p_pos) {
		const uint32_t mask = _mask();
		uint32_t pos = p_pos;
		while (hash_table[pos + 1].id != EMPTY && pos + 1 > ((hash_table[pos + 1].hash & mask) << home_shift)) {
			hash_table[pos] = hash_table[pos + 1];
			pos++;
		}
		hash_table[pos].id = EMPTY;
	}

	// A new element at the head of its bucket's run, which starts at p_head.
	Element *create_element(const TKey &p_key, uint32_t p_hash, uint32_t p_head) {
		const uint32_t id = pool.alloc();
		Element *e = nullptr;
		if (id != EMPTY) {
			if (_open_slot(p_head)) {
				e = new (pool.get(id)) Element(p_key);
				hash_table[p_head].hash = p_hash;
				hash_table[p_head].id = id;
			} else {
				pool.free(id);
			}
		}
		ERR_FAIL_COND_V_MSG(!e, nullptr, "Out of memory.");
		elements++;
		return e;
	}

	// Finds the key or creates its element with default data, in one walk
	// of its bucket; null only when memory runs out.
	Element *_find_or_create(const TKey &p_key) {
		const uint32_t hash = Hasher::hash(p_key);
		if (!hash_table && !make_hash_table()) {
			return nullptr;
		}
		Element *found = nullptr;
		if (_find(p_key, hash, &found) != EMPTY) {
			return found;
		}
		Element *e = create_element(p_key, hash, _run_head(hash));
		if (!e) {
			if (elements == 0) {
				// An empty map owns no memory.
				_free_table();
			}
			return nullptr;
		}
		check_hash_table();
		return e;
	}

	void _free_element(uint32_t p_id) {
		pool.get(p_id)->~Element();
		pool.free(p_id);
	}

	void copy_from(const HashMap &p_t) {
		if (&p_t == this) {
			return;
		}
		clear();
		if (!p_t.hash_table) {
			return;
		}

		// The same index and the same ids: the copy iterates like the source.
		hash_table = (Slot *)Memory::alloc_static(sizeof(Slot) * p_t.hash_table_size);
		ERR_FAIL_COND_MSG(!hash_table, "Out of memory.");
		if (!pool.copy_layout(p_t.pool)) {
			Memory::free_static(hash_table);
			hash_table = nullptr;
			return;
		}
		memcpy((void *)hash_table, (const void *)p_t.hash_table, sizeof(Slot) * p_t.hash_table_size);
		hash_table_size = p_t.hash_table_size;
		hash_table_power = p_t.hash_table_power;
		home_shift = p_t.home_shift;
		elements = p_t.elements;
		for (uint32_t i = 0; i < hash_table_size; i++) {
			const uint32_t id = hash_table[i].id;
			if (id != EMPTY) {
				new (pool.get(id)) Element(*p_t.pool.get(id));
			}
		}
	}

public:
	_FORCE_INLINE_ int size() const {
		return (int)elements;
	}
	_FORCE_INLINE_ bool empty() const {
		return elements == 0;
	}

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
		const uint32_t pos = _find(p_key, Hasher::hash(p_key));
		if (pos == EMPTY) {
			return false;
		}
		const uint32_t id = hash_table[pos].id;
		_close_slot(pos);
		// p_key may be the key stored in the element: not read after this.
		_free_element(id);
		elements--;

		if (elements == 0) {
			_free_table();
		} else {
			check_hash_table();
		}
		return true;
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
			const uint32_t pos = hash_table ? _find(*p_key, Hasher::hash(*p_key)) : EMPTY;
			const Element *e = pos == EMPTY ? nullptr : pool.get(hash_table[pos].id);
			ERR_FAIL_COND_V_MSG(!e, nullptr, "Invalid key supplied.");
			start = pos + 1;
		} else if (!hash_table) {
			return nullptr;
		}

		for (uint32_t i = start; i < hash_table_size; i++) {
			if (hash_table[i].id != EMPTY) {
				return &pool.get(hash_table[i].id)->pair.key;
			}
		}
		return nullptr;
	}

	// Destroys the elements in walk order, then frees everything at once.
	void clear() {
		if (hash_table) {
			if (!std::is_trivially_destructible<Element>::value) {
				for (uint32_t i = 0; i < hash_table_size; i++) {
					if (hash_table[i].id != EMPTY) {
						pool.get(hash_table[i].id)->~Element();
					}
				}
			}
			_free_table();
		}
	}

	// Fills p_pairs (room for size() entries) in iteration order; returns
	// the number written.
	int get_key_value_ptr_array(const Pair **p_pairs) const {
		int index = 0;
		for (uint32_t i = 0; i < hash_table_size; i++) {
			if (hash_table[i].id != EMPTY) {
				p_pairs[index++] = &pool.get(hash_table[i].id)->pair;
			}
		}
		return index;
	}

	// Appends every key in iteration order.
	void get_key_list(List<TKey> *p_keys) const {
		for (uint32_t i = 0; i < hash_table_size; i++) {
			if (hash_table[i].id != EMPTY) {
				p_keys->push_back(pool.get(hash_table[i].id)->pair.key);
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
	HashMap(const HashMap &p_table) {
		copy_from(p_table);
	}
	~HashMap() {
		clear();
	}
};

#endif // HASH_MAP_H
