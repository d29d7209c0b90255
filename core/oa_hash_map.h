#ifndef OA_HASH_MAP_H
#define OA_HASH_MAP_H

#include "core/error_macros.h"
#include "core/hashfuncs.h"
#include "core/os/memory.h"
#include "core/typedefs.h"

#include <new>

// Open-addressing hash map with Robin Hood probing. Three parallel arrays
// (values, keys, hashes) of `capacity` slots; a hash of 0 marks an empty
// slot, so a key whose hash is 0 is stored with hash 1. The iteration order
// is the slot order, which callers may rely on: it follows only from the
// keys, the hash rule and the capacity history.
//
// The map grows to twice its capacity before an insertion that would take
// the count above 90 % of the slots, so at least one slot is always empty
// and every probe walk ends.
template <class TKey, class TValue,
    class Hasher = HashMapHasherDefault,
    class Comparator = HashMapComparatorDefault<TKey>>
class OAHashMap {
	TValue *values = nullptr;
	TKey *keys = nullptr;
	uint32_t *hashes = nullptr;

	uint32_t capacity = 0;
	uint32_t num_elements = 0;

	static const uint32_t EMPTY_HASH = 0;

	_FORCE_INLINE_ static uint32_t _hash(const TKey &p_key) {
		uint32_t hash = Hasher::hash(p_key);
		if (hash == EMPTY_HASH) {
			hash = EMPTY_HASH + 1;
		}
		return hash;
	}

	// How far the entry in p_pos sits from its home slot, around the end.
	_FORCE_INLINE_ uint32_t _probe_length(uint32_t p_pos, uint32_t p_hash) const {
		uint32_t home = p_hash % capacity;
		return (p_pos + capacity - home) % capacity;
	}

	bool _lookup_pos(const TKey &p_key, uint32_t &r_pos) const {
		if (!hashes) {
			return false;
		}
		uint32_t hash = _hash(p_key);
		uint32_t pos = hash % capacity;
		uint32_t distance = 0;

		while (true) {
			if (hashes[pos] == EMPTY_HASH) {
				return false;
			}
			if (distance > _probe_length(pos, hashes[pos])) {
				return false;
			}
			if (hashes[pos] == hash && Comparator::compare(keys[pos], p_key)) {
				r_pos = pos;
				return true;
			}
			pos = (pos + 1) % capacity;
			distance++;
		}
	}

	// The Robin Hood walk: an entry that has travelled further than the
	// occupant of a slot takes the slot, and the occupant walks on. The
	// caller guarantees a free slot.
	void _insert_with_hash(uint32_t p_hash, const TKey &p_key, const TValue &p_value) {
		uint32_t hash = p_hash;
		uint32_t distance = 0;
		uint32_t pos = hash % capacity;

		TKey key = p_key;
		TValue value = p_value;

		while (true) {
			if (hashes[pos] == EMPTY_HASH) {
				new (&keys[pos]) TKey(key);
				new (&values[pos]) TValue(value);
				hashes[pos] = hash;
				num_elements++;
				return;
			}

			uint32_t existing_probe_len = _probe_length(pos, hashes[pos]);
			if (existing_probe_len < distance) {
				SWAP(hash, hashes[pos]);
				SWAP(key, keys[pos]);
				SWAP(value, values[pos]);
				distance = existing_probe_len;
			}

			pos = (pos + 1) % capacity;
			distance++;
		}
	}

	// Moves every entry, in ascending old slot order, into fresh arrays of
	// p_new_capacity slots. On allocation failure the map is left as it was.
	bool _resize_and_rehash(uint32_t p_new_capacity) {
		ERR_FAIL_COND_V(p_new_capacity == 0, false);
		ERR_FAIL_COND_V(p_new_capacity < num_elements + 1, false);

		TKey *new_keys = static_cast<TKey *>(Memory::alloc_static(sizeof(TKey) * (size_t)p_new_capacity));
		TValue *new_values = static_cast<TValue *>(Memory::alloc_static(sizeof(TValue) * (size_t)p_new_capacity));
		uint32_t *new_hashes = static_cast<uint32_t *>(Memory::alloc_static(sizeof(uint32_t) * (size_t)p_new_capacity));
		if (!new_keys || !new_values || !new_hashes) {
			if (new_keys) {
				Memory::free_static(new_keys);
			}
			if (new_values) {
				Memory::free_static(new_values);
			}
			if (new_hashes) {
				Memory::free_static(new_hashes);
			}
			ERR_FAIL_V_MSG(false, "Out of memory: the map keeps its previous capacity.");
		}

		TKey *old_keys = keys;
		TValue *old_values = values;
		uint32_t *old_hashes = hashes;
		uint32_t old_capacity = capacity;

		keys = new_keys;
		values = new_values;
		hashes = new_hashes;
		capacity = p_new_capacity;
		num_elements = 0;
		for (uint32_t i = 0; i < capacity; i++) {
			hashes[i] = EMPTY_HASH;
		}

		for (uint32_t i = 0; i < old_capacity; i++) {
			if (old_hashes[i] == EMPTY_HASH) {
				continue;
			}
			_insert_with_hash(old_hashes[i], old_keys[i], old_values[i]);
			old_keys[i].~TKey();
			old_values[i].~TValue();
		}

		if (old_keys) {
			Memory::free_static(old_keys);
			Memory::free_static(old_values);
			Memory::free_static(old_hashes);
		}
		return true;
	}

	void _destroy_entries() {
		for (uint32_t i = 0; i < capacity; i++) {
			if (hashes[i] == EMPTY_HASH) {
				continue;
			}
			hashes[i] = EMPTY_HASH;
			keys[i].~TKey();
			values[i].~TValue();
		}
		num_elements = 0;
	}

	void _release() {
		if (!hashes) {
			return;
		}
		_destroy_entries();
		Memory::free_static(keys);
		Memory::free_static(values);
		Memory::free_static(hashes);
		keys = nullptr;
		values = nullptr;
		hashes = nullptr;
		capacity = 0;
	}

	void _copy_from(const OAHashMap &p_other) {
		if (!_resize_and_rehash(p_other.capacity ? p_other.capacity : 1)) {
			return;
		}
		for (uint32_t i = 0; i < p_other.capacity; i++) {
			if (p_other.hashes[i] != EMPTY_HASH) {
				_insert_with_hash(p_other.hashes[i], p_other.keys[i], p_other.values[i]);
			}
		}
	}

public:
	_FORCE_INLINE_ uint32_t get_capacity() const { return capacity; }
	_FORCE_INLINE_ uint32_t get_num_elements() const { return num_elements; }
	_FORCE_INLINE_ bool empty() const { return num_elements == 0; }

	// Empties every slot and destroys the stored keys and values; the
	// capacity stays.
	void clear() {
		if (hashes) {
			_destroy_entries();
		}
	}

	// Adds an entry without looking for the key first: the caller knows it
	// is absent (set() does the looking). Returns false only when the map
	// had to grow and could not.
	bool insert(const TKey &p_key, const TValue &p_value) {
		if ((double)num_elements + 1 > 0.9 * (double)capacity) {
			uint64_t grown = capacity ? (uint64_t)capacity * 2 : 1;
			if (grown > UINT32_MAX) {
				grown = UINT32_MAX;
			}
			if (!_resize_and_rehash((uint32_t)grown)) {
				// Without growth, an insertion is still safe as long as one
				// slot stays empty for the probe walks to stop at.
				ERR_FAIL_COND_V(num_elements + 1 >= capacity, false);
			}
		}
		_insert_with_hash(_hash(p_key), p_key, p_value);
		return true;
	}

	// Replaces the value of a present key, else inserts.
	bool set(const TKey &p_key, const TValue &p_value) {
		uint32_t pos = 0;
		if (_lookup_pos(p_key, pos)) {
			values[pos] = p_value;
			return true;
		}
		return insert(p_key, p_value);
	}

	// Copies the value of p_key into r_data; r_data is untouched when the
	// key is absent.
	bool lookup(const TKey &p_key, TValue &r_data) const {
		uint32_t pos = 0;
		if (_lookup_pos(p_key, pos)) {
			r_data = values[pos];
			return true;
		}
		return false;
	}

	// The stored value of p_key, or null; valid until the map changes.
	TValue *lookup_ptr(const TKey &p_key) const {
		uint32_t pos = 0;
		if (_lookup_pos(p_key, pos)) {
			return &values[pos];
		}
		return nullptr;
	}

	_FORCE_INLINE_ bool has(const TKey &p_key) const {
		uint32_t pos = 0;
		return _lookup_pos(p_key, pos);
	}

	// Backward-shift deletion: the entries after the removed one that are
	// away from their home slot move back by one.
	void remove(const TKey &p_key) {
		uint32_t pos = 0;
		if (!_lookup_pos(p_key, pos)) {
			return;
		}

		while (true) {
			uint32_t next_pos = (pos + 1) % capacity;
			if (hashes[next_pos] == EMPTY_HASH || _probe_length(next_pos, hashes[next_pos]) == 0) {
				break;
			}
			SWAP(hashes[next_pos], hashes[pos]);
			SWAP(keys[next_pos], keys[pos]);
			SWAP(values[next_pos], values[pos]);
			pos = next_pos;
		}

		hashes[pos] = EMPTY_HASH;
		keys[pos].~TKey();
		values[pos].~TValue();
		num_elements--;
	}

	// Rebuilds the map with exactly p_new_capacity slots. A capacity below
	// the current one is refused.
	void reserve(uint32_t p_new_capacity) {
		ERR_FAIL_COND_MSG(p_new_capacity < capacity, "It is impossible to reserve less capacity than is currently available.");
		_resize_and_rehash(p_new_capacity);
	}

	struct Iterator {
		bool valid = false;

		const TKey *key = nullptr;
		TValue *value = nullptr;

	private:
		uint32_t pos = 0;
		friend class OAHashMap;
	};

	// Walks the occupied slots in ascending slot order:
	// for (Iterator it = map.iter(); it.valid; it = map.next_iter(it)) …
	Iterator iter() const {
		Iterator it;
		it.pos = 0;
		return _next_from(it, 0);
	}

	Iterator next_iter(const Iterator &p_iter) const {
		if (!p_iter.valid) {
			return p_iter;
		}
		return _next_from(p_iter, p_iter.pos + 1);
	}

private:
	Iterator _next_from(Iterator p_iter, uint32_t p_start) const {
		p_iter.valid = false;
		p_iter.key = nullptr;
		p_iter.value = nullptr;
		for (uint32_t i = p_start; i < capacity; i++) {
			if (hashes[i] != EMPTY_HASH) {
				p_iter.valid = true;
				p_iter.key = &keys[i];
				p_iter.value = &values[i];
				p_iter.pos = i;
				break;
			}
		}
		return p_iter;
	}

public:
	OAHashMap(const OAHashMap &p_other) {
		_copy_from(p_other);
	}

	OAHashMap &operator=(const OAHashMap &p_other) {
		if (this == &p_other) {
			return *this;
		}
		_release();
		_copy_from(p_other);
		return *this;
	}

	// A capacity of 0 would leave no slot to hash into; it becomes 1.
	explicit OAHashMap(uint32_t p_initial_capacity = 64) {
		_resize_and_rehash(p_initial_capacity ? p_initial_capacity : 1);
	}

	~OAHashMap() {
		_release();
	}
};

#endif // OA_HASH_MAP_H
