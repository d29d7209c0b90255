#ifndef ORDERED_HASH_MAP_H
#define ORDERED_HASH_MAP_H

#include "core/error_macros.h"
#include "core/hashfuncs.h"
#include "core/os/memory.h"
#include "core/slot_pool.h"

#include <cstring>
#include <new>

// A hash map that remembers insertion order. Each entry (its links in the
// order, the key, the value) lives in a SlotPool and never moves while it
// lives; the entries are threaded in order of first insertion. The lookup
// index is an open-addressing table of (hash, entry id) slots with linear
// probing, at most three quarters full, so a lookup reads a few neighbouring
// slots and compares a key only where the stored hash matches. Overwriting a
// present key keeps its place; an erased key inserted again goes last.
template <class K, class V, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<K>, uint8_t MIN_HASH_TABLE_POWER = 3, uint8_t RELATIONSHIP = 8>
class OrderedHashMap {
	struct Node {
		uint32_t prev;
		uint32_t next;
		K key;
		V value;

		Node(uint32_t p_prev, const K &p_key, const V &p_value)
		    : prev(p_prev), next(NONE), key(p_key), value(p_value) {}
		Node(const Node &p_other, const V &p_value)
		    : prev(p_other.prev), next(p_other.next), key(p_other.key), value(p_value) {}
	};

	struct Slot {
		uint32_t hash;
		uint32_t id; // NONE for a free slot.
	};

	static constexpr uint32_t NONE = SlotPool<Node>::NONE;
	static constexpr uint32_t MIN_INDEX_POWER = 3;

	Slot *index = nullptr;
	uint32_t index_mask = 0; // Slots - 1; 0 without an index.
	uint32_t count = 0;
	uint32_t first = NONE;
	uint32_t last = NONE;
	uint8_t index_shift = 0; // 32 - index power.
	SlotPool<Node> pool;

	_FORCE_INLINE_ Node *_node(uint32_t p_id) const { return p_id == NONE ? nullptr : pool.get(p_id); }

	// Fibonacci hashing spreads hashes that differ only in high bits (or
	// are small integers) over the whole index.
	_FORCE_INLINE_ uint32_t _home(uint32_t p_hash) const { return (p_hash * 2654435769u) >> index_shift; }

	// The index position of the key, or NONE; r_free (when given) receives
	// the free slot that ended the probe: where the key would go.
	_FORCE_INLINE_ uint32_t _find_pos(const K &p_key, uint32_t p_hash, uint32_t *r_free = nullptr) const {
		if (!index) {
			return NONE;
		}
		for (uint32_t pos = _home(p_hash);; pos = (pos + 1) & index_mask) {
			const Slot &s = index[pos];
			if (s.id == NONE) {
				if (r_free) {
					*r_free = pos;
				}
				return NONE;
			}
			if (s.hash == p_hash && Comparator::compare(pool.get(s.id)->key, p_key)) {
				return pos;
			}
		}
	}

	_FORCE_INLINE_ Node *_find_node(const K &p_key) const {
		const uint32_t pos = _find_pos(p_key, Hasher::hash(p_key));
		return pos == NONE ? nullptr : pool.get(index[pos].id);
	}

	_FORCE_INLINE_ uint32_t _free_slot_for(uint32_t p_hash) const {
		uint32_t pos = _home(p_hash);
		while (index[pos].id != NONE) {
			pos = (pos + 1) & index_mask;
		}
		return pos;
	}

	bool _resize_index(uint32_t p_power) {
		const uint32_t slots = uint32_t(1) << p_power;
		Slot *new_index = (Slot *)Memory::alloc_static(sizeof(Slot) * slots);
		ERR_FAIL_COND_V_MSG(!new_index, false, "Out of memory.");
		memset((void *)new_index, 0xFF, sizeof(Slot) * slots);
		Slot *old_index = index;
		const uint32_t old_slots = index ? index_mask + 1 : 0;
		index = new_index;
		index_mask = slots - 1;
		index_shift = uint8_t(32 - p_power);
		for (uint32_t i = 0; i < old_slots; i++) {
			if (old_index[i].id != NONE) {
				index[_free_slot_for(old_index[i].hash)] = old_index[i];
			}
		}
		if (old_index) {
			Memory::free_static(old_index);
		}
		return true;
	}

	// Empties the slot at p_pos; later slots of its probe run move back
	// where they are allowed to, so no probe meets a hole.
	void _close_slot(uint32_t p_pos) {
		uint32_t hole = p_pos;
		for (uint32_t pos = (hole + 1) & index_mask; index[pos].id != NONE; pos = (pos + 1) & index_mask) {
			const uint32_t home = _home(index[pos].hash);
			if (((pos - home) & index_mask) >= ((pos - hole) & index_mask)) {
				index[hole] = index[pos];
				hole = pos;
			}
		}
		index[hole].id = NONE;
	}

	// Appends a new entry; p_free is the free slot a probe for its key ended
	// on. Null when memory runs out (nothing changes then).
	Node *_append(const K &p_key, uint32_t p_hash, uint32_t p_free, const V &p_value) {
		if (!index) {
			if (!_resize_index(MIN_INDEX_POWER)) {
				return nullptr;
			}
			p_free = _home(p_hash);
		} else if ((uint64_t(count) + 1) * 4 > uint64_t(index_mask + 1) * 3) {
			// Past three quarters full: twice the slots.
			if (!_resize_index(32 - index_shift + 1)) {
				return nullptr;
			}
			p_free = _free_slot_for(p_hash);
		}
		const uint32_t id = pool.alloc();
		if (id == NONE) {
			if (count == 0) {
				_free_all();
			}
			ERR_FAIL_V_MSG(nullptr, "Out of memory.");
		}
		Node *n = new (pool.get(id)) Node(last, p_key, p_value);
		if (last != NONE) {
			pool.get(last)->next = id;
		} else {
			first = id;
		}
		last = id;
		index[p_free].hash = p_hash;
		index[p_free].id = id;
		count++;
		return n;
	}

	void _erase_at(uint32_t p_pos) {
		const uint32_t id = index[p_pos].id;
		Node *n = pool.get(id);
		if (n->prev != NONE) {
			pool.get(n->prev)->next = n->next;
		} else {
			first = n->next;
		}
		if (n->next != NONE) {
			pool.get(n->next)->prev = n->prev;
		} else {
			last = n->prev;
		}
		_close_slot(p_pos);
		// The caller's key may be this entry's own: destroyed last.
		n->~Node();
		pool.free(id);
		count--;
		if (count == 0) {
			_free_all();
		} else if (count * 8 < index_mask + 1 && index_mask + 1 > (uint32_t(1) << MIN_INDEX_POWER)) {
			// Under an eighth full: down to at most half full.
			uint32_t power = MIN_INDEX_POWER;
			while ((uint64_t(1) << power) < uint64_t(count) * 2) {
				power++;
			}
			_resize_index(power);
		}
	}

	void _free_all() {
		if (index) {
			Memory::free_static(index);
		}
		index = nullptr;
		index_mask = 0;
		index_shift = 0;
		count = 0;
		first = NONE;
		last = NONE;
		pool.reset();
	}

	// Copies p_map with the same entry ids and the same index, so the copy
	// is made at its final size without one lookup. Each value is made by
	// p_make_value from the source's value. The map reads as empty until the
	// copy is complete.
	template <class F>
	void _copy_from(const OrderedHashMap &p_map, F p_make_value) {
		if (&p_map == this) {
			return;
		}
		clear();
		if (!p_map.index) {
			return;
		}
		Slot *new_index = (Slot *)Memory::alloc_static(sizeof(Slot) * (p_map.index_mask + 1));
		ERR_FAIL_COND_MSG(!new_index, "Out of memory.");
		if (!pool.copy_layout(p_map.pool)) {
			Memory::free_static(new_index);
			return;
		}
		for (uint32_t id = p_map.first; id != NONE;) {
			const Node *src = p_map.pool.get(id);
			new (pool.get(id)) Node(*src, p_make_value(src->value));
			id = src->next;
		}
		memcpy((void *)new_index, (const void *)p_map.index, sizeof(Slot) * (p_map.index_mask + 1));
		index = new_index;
		index_mask = p_map.index_mask;
		index_shift = p_map.index_shift;
		count = p_map.count;
		first = p_map.first;
		last = p_map.last;
	}

	Node *_insert_if_absent(const K &p_key, const V &p_value, bool *r_inserted) {
		const uint32_t hash = Hasher::hash(p_key);
		uint32_t free_pos = NONE;
		const uint32_t pos = _find_pos(p_key, hash, &free_pos);
		if (r_inserted) {
			*r_inserted = pos == NONE;
		}
		if (pos != NONE) {
			return pool.get(index[pos].id);
		}
		return _append(p_key, hash, free_pos, p_value);
	}

	struct CopyValue {
		const V &operator()(const V &p_value) const { return p_value; }
	};

public:
	class ConstElement;

	// A cursor on one entry. It takes its neighbours when it is made, so a
	// walk may erase the entry under the cursor and still step on with
	// next(); it must not be used after the neighbour it holds was erased.
	class Element {
		friend class OrderedHashMap;
		friend class ConstElement;

		const OrderedHashMap *map = nullptr;
		Node *list_element = nullptr;
		Node *prev_element = nullptr;
		Node *next_element = nullptr;

		Element(const OrderedHashMap *p_map, Node *p_element)
		    : map(p_map),
		      list_element(p_element),
		      prev_element(p_element ? p_map->_node(p_element->prev) : nullptr),
		      next_element(p_element ? p_map->_node(p_element->next) : nullptr) {}

	public:
		Element() {}

		Element next() const { return Element(map, next_element); }
		Element prev() const { return Element(map, prev_element); }

		const K &key() const {
			CRASH_COND(!list_element);
			return list_element->key;
		}

		V &value() {
			CRASH_COND(!list_element);
			return list_element->value;
		}

		const V &value() const {
			CRASH_COND(!list_element);
			return list_element->value;
		}

		explicit operator bool() const { return list_element != nullptr; }
		bool operator==(const Element &p_other) const { return list_element == p_other.list_element; }
		bool operator!=(const Element &p_other) const { return list_element != p_other.list_element; }
	};

	// The read-only cursor of a const map.
	class ConstElement {
		friend class OrderedHashMap;

		const OrderedHashMap *map = nullptr;
		const Node *list_element = nullptr;
		const Node *prev_element = nullptr;
		const Node *next_element = nullptr;

		ConstElement(const OrderedHashMap *p_map, const Node *p_element)
		    : map(p_map),
		      list_element(p_element),
		      prev_element(p_element ? p_map->_node(p_element->prev) : nullptr),
		      next_element(p_element ? p_map->_node(p_element->next) : nullptr) {}

	public:
		ConstElement() {}
		ConstElement(const Element &p_element)
		    : map(p_element.map),
		      list_element(p_element.list_element),
		      prev_element(p_element.prev_element),
		      next_element(p_element.next_element) {}

		ConstElement next() const { return ConstElement(map, next_element); }
		ConstElement prev() const { return ConstElement(map, prev_element); }

		const K &key() const {
			CRASH_COND(!list_element);
			return list_element->key;
		}

		const V &value() const {
			CRASH_COND(!list_element);
			return list_element->value;
		}

		explicit operator bool() const { return list_element != nullptr; }
		bool operator==(const ConstElement &p_other) const { return list_element == p_other.list_element; }
		bool operator!=(const ConstElement &p_other) const { return list_element != p_other.list_element; }
	};

	ConstElement find(const K &p_key) const {
		return ConstElement(this, _find_node(p_key));
	}

	Element find(const K &p_key) {
		return Element(this, _find_node(p_key));
	}

	// The stored value of a key, or null; never inserts.
	_FORCE_INLINE_ V *getptr(const K &p_key) {
		Node *n = _find_node(p_key);
		return n ? &n->value : nullptr;
	}

	_FORCE_INLINE_ const V *getptr(const K &p_key) const {
		const Node *n = _find_node(p_key);
		return n ? &n->value : nullptr;
	}

	bool has(const K &p_key) const {
		return _find_node(p_key) != nullptr;
	}

	// Overwrites the value of a present key in place, or appends a new entry.
	// Gives an invalid cursor only when a new entry could not be allocated.
	Element insert(const K &p_key, const V &p_value) {
		const uint32_t hash = Hasher::hash(p_key);
		uint32_t free_pos = NONE;
		const uint32_t pos = _find_pos(p_key, hash, &free_pos);
		if (pos != NONE) {
			Node *n = pool.get(index[pos].id);
			n->value = p_value;
			return Element(this, n);
		}
		return Element(this, _append(p_key, hash, free_pos, p_value));
	}

	// Appends the key with p_value unless it is present; one lookup either
	// way. The stored value, or null when memory runs out.
	V *insert_if_absent(const K &p_key, const V &p_value, bool *r_inserted = nullptr) {
		Node *n = _insert_if_absent(p_key, p_value, r_inserted);
		return n ? &n->value : nullptr;
	}

	// The value of the key, appending the key with a default value first when
	// it is absent. Running out of memory is fatal.
	V &operator[](const K &p_key) {
		Node *n = _insert_if_absent(p_key, V(), nullptr);
		CRASH_COND_MSG(!n, "Out of memory.");
		return n->value;
	}

	// The value of a key that must be present: an absent key is fatal.
	const V &operator[](const K &p_key) const {
		ConstElement e = find(p_key);
		CRASH_COND(!e);
		return e.value();
	}

	bool erase(const K &p_key) {
		const uint32_t pos = _find_pos(p_key, Hasher::hash(p_key));
		if (pos == NONE) {
			return false;
		}
		_erase_at(pos);
		return true;
	}

	// Erases the cursor's entry and clears the cursor (its neighbours stay,
	// so next() still steps on).
	void erase(Element &p_element) {
		const K &key = p_element.key();
		// A cursor of another map would leave this map's order and index
		// out of step.
		const uint32_t pos = _find_pos(key, Hasher::hash(key));
		Node *found = pos == NONE ? nullptr : pool.get(index[pos].id);
		Node *const *own_element = found ? &found : nullptr;
		ERR_FAIL_COND_MSG(!own_element || *own_element != p_element.list_element, "The element does not belong to this map.");
		_erase_at(pos);
		p_element.list_element = nullptr;
	}

	_FORCE_INLINE_ int size() const { return (int)count; }
	_FORCE_INLINE_ bool empty() const { return count == 0; }

	// Destroys the entries in order, then frees everything at once.
	void clear() {
		for (uint32_t id = first; id != NONE;) {
			Node *n = pool.get(id);
			id = n->next;
			n->~Node();
		}
		_free_all();
	}

	// Sizes the index for p_count entries at once, so that filling the map
	// up to that count never lays the index out again.
	void reserve(uint32_t p_count) {
		uint32_t power = MIN_INDEX_POWER;
		while (power < 31 && (uint64_t(1) << power) * 3 < uint64_t(p_count) * 4) {
			power++;
		}
		if (index && index_mask + 1 >= (uint32_t(1) << power)) {
			return;
		}
		_resize_index(power);
	}

	// Calls p_visit(key, value) for every entry in order. The next entry is
	// taken before the visit, as a cursor takes it; the visit must not
	// erase that one.
	template <class F>
	void for_each(F p_visit) const {
		for (uint32_t id = first; id != NONE;) {
			const Node *n = pool.get(id);
			id = n->next;
			p_visit(n->key, n->value);
		}
	}

	Element front() { return Element(this, _node(first)); }
	Element back() { return Element(this, _node(last)); }
	ConstElement front() const { return ConstElement(this, _node(first)); }
	ConstElement back() const { return ConstElement(this, _node(last)); }

	// Copies p_map with each value made by p_make_value(source value).
	template <class F>
	void copy_from(const OrderedHashMap &p_map, F p_make_value) {
		_copy_from(p_map, p_make_value);
	}

	OrderedHashMap &operator=(const OrderedHashMap &p_map) {
		_copy_from(p_map, CopyValue());
		return *this;
	}

	OrderedHashMap() {}
	OrderedHashMap(const OrderedHashMap &p_map) { _copy_from(p_map, CopyValue()); }
	~OrderedHashMap() { clear(); }
};

#endif // ORDERED_HASH_MAP_H
