#ifndef ORDERED_HASH_MAP_H
#define ORDERED_HASH_MAP_H

#include "core/error_macros.h"
#include "core/hash_map.h"
#include "core/list.h"

// A hash map that remembers insertion order. Entries are threaded on a List
// of (pointer to key, value) pairs in order of first insertion; a HashMap
// from the key to its list element gives the lookup. The key is stored once,
// in the HashMap element, and the pair points at it. Overwriting a present
// key keeps its place; an erased key inserted again goes last.
template <class K, class V, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<K>, uint8_t MIN_HASH_TABLE_POWER = 3, uint8_t RELATIONSHIP = 8>
class OrderedHashMap {
	struct ListPair {
		const K *key = nullptr;
		V value;

		ListPair() {}
		ListPair(const K *p_key, const V &p_value) :
				key(p_key), value(p_value) {}
	};

	typedef List<ListPair> InternalList;
	typedef typename InternalList::Element ListElement;
	typedef HashMap<K, ListElement *, Hasher, Comparator, MIN_HASH_TABLE_POWER, RELATIONSHIP> InternalMap;

	InternalList list;
	InternalMap map;

	void _copy_from(const OrderedHashMap &p_map);

public:
	// A cursor on one entry. It takes its neighbours when it is made, so a
	// walk may erase the entry under the cursor and still step on with
	// next(); it must not be used after the neighbour it holds was erased.
	class ConstElement;

	class Element {
		friend class OrderedHashMap;
		friend class ConstElement;

		ListElement *list_element = nullptr;
		ListElement *prev_element = nullptr;
		ListElement *next_element = nullptr;

		Element(ListElement *p_element) :
				list_element(p_element),
				prev_element(p_element ? p_element->prev() : nullptr),
				next_element(p_element ? p_element->next() : nullptr) {}

	public:
		Element() {}

		Element next() const { return Element(next_element); }
		Element prev() const { return Element(prev_element); }

		const K &key() const {
			CRASH_COND(!list_element);
			return *(list_element->get().key);
		}

		V &value() {
			CRASH_COND(!list_element);
			return list_element->get().value;
		}

		const V &value() const {
			CRASH_COND(!list_element);
			return list_element->get().value;
		}

		explicit operator bool() const { return list_element != nullptr; }
		bool operator==(const Element &p_other) const { return list_element == p_other.list_element; }
		bool operator!=(const Element &p_other) const { return list_element != p_other.list_element; }
	};

	// The read-only cursor of a const map.
	class ConstElement {
		friend class OrderedHashMap;

		const ListElement *list_element = nullptr;
		const ListElement *prev_element = nullptr;
		const ListElement *next_element = nullptr;

		ConstElement(const ListElement *p_element) :
				list_element(p_element),
				prev_element(p_element ? p_element->prev() : nullptr),
				next_element(p_element ? p_element->next() : nullptr) {}

	public:
		ConstElement() {}
		ConstElement(const Element &p_element) :
				list_element(p_element.list_element),
				prev_element(p_element.prev_element),
				next_element(p_element.next_element) {}

		ConstElement next() const { return ConstElement(next_element); }
		ConstElement prev() const { return ConstElement(prev_element); }

		const K &key() const {
			CRASH_COND(!list_element);
			return *(list_element->get().key);
		}

		const V &value() const {
			CRASH_COND(!list_element);
			return list_element->get().value;
		}

		explicit operator bool() const { return list_element != nullptr; }
		bool operator==(const ConstElement &p_other) const { return list_element == p_other.list_element; }
		bool operator!=(const ConstElement &p_other) const { return list_element != p_other.list_element; }
	};

	ConstElement find(const K &p_key) const {
		ListElement *const *list_element = map.getptr(p_key);
		return ConstElement(list_element ? *list_element : nullptr);
	}

	Element find(const K &p_key) {
		ListElement **list_element = map.getptr(p_key);
		return Element(list_element ? *list_element : nullptr);
	}

	bool has(const K &p_key) const {
		return map.has(p_key);
	}

	// Overwrites the value of a present key in place, or appends a new entry.
	// Gives an invalid cursor only when a new entry could not be allocated.
	Element insert(const K &p_key, const V &p_value) {
		ListElement **list_element = map.getptr(p_key);
		if (list_element) {
			(*list_element)->get().value = p_value;
			return Element(*list_element);
		}

		ListElement *new_element = list.push_back(ListPair(nullptr, p_value));
		if (!new_element) {
			return Element();
		}
		typename InternalMap::Element *e = map.set(p_key, new_element);
		if (!e) {
			// Keep list and map in step: no entry without its key.
			list.erase(new_element);
			return Element();
		}
		new_element->get().key = &e->key();
		return Element(new_element);
	}

	// The value of the key, appending the key with a default value first when
	// it is absent.
	V &operator[](const K &p_key) {
		ListElement **list_element = map.getptr(p_key);
		if (list_element) {
			return (*list_element)->get().value;
		}
		Element e = insert(p_key, V());
		return e.value();
	}

	// The value of a key that must be present: an absent key is fatal.
	const V &operator[](const K &p_key) const {
		ConstElement e = find(p_key);
		CRASH_COND(!e);
		return e.value();
	}

	bool erase(const K &p_key) {
		ListElement **list_element = map.getptr(p_key);
		if (!list_element) {
			return false;
		}
		list.erase(*list_element);
		// p_key may be the key stored in the map: erased last.
		map.erase(p_key);
		return true;
	}

	// Erases the cursor's entry and clears the cursor (its neighbours stay,
	// so next() still steps on).
	void erase(Element &p_element) {
		const K &key = p_element.key();
		// A cursor of another map would leave this map's list and index out
		// of step.
		ListElement **own_element = map.getptr(key);
		ERR_FAIL_COND_MSG(!own_element || *own_element != p_element.list_element, "The element does not belong to this map.");
		map.erase(key);
		list.erase(p_element.list_element);
		p_element.list_element = nullptr;
	}

	_FORCE_INLINE_ int size() const { return list.size(); }
	_FORCE_INLINE_ bool empty() const { return list.empty(); }

	void clear() {
		map.clear();
		list.clear();
	}

	Element front() { return Element(list.front()); }
	Element back() { return Element(list.back()); }
	ConstElement front() const { return ConstElement(list.front()); }
	ConstElement back() const { return ConstElement(list.back()); }

	OrderedHashMap &operator=(const OrderedHashMap &p_map) {
		_copy_from(p_map);
		return *this;
	}

	OrderedHashMap() {}
	OrderedHashMap(const OrderedHashMap &p_map) { _copy_from(p_map); }
	~OrderedHashMap() { clear(); }
};

// A copy holds its own keys, so the pairs are rebuilt entry by entry.
template <class K, class V, class Hasher, class Comparator, uint8_t MIN_HASH_TABLE_POWER, uint8_t RELATIONSHIP>
void OrderedHashMap<K, V, Hasher, Comparator, MIN_HASH_TABLE_POWER, RELATIONSHIP>::_copy_from(const OrderedHashMap &p_map) {
	if (&p_map == this) {
		return;
	}
	clear();
	for (ConstElement e = p_map.front(); e; e = e.next()) {
		insert(e.key(), e.value());
	}
}

#endif // ORDERED_HASH_MAP_H
