#ifndef MAP_H
#define MAP_H

// Ordered key-to-value map: a red-black tree whose elements are also threaded
// in key order, so stepping to the next or previous key is one link. The
// tree hangs from the `left` of a root sentinel; missing children point at
// the process-wide nil node. Iteration order (ascending by the comparator)
// is part of the contract: callers emit lists and files in that order.

#include "core/error_macros.h"
#include "core/rb_tree.h"

template <class K, class V, class C, class A>
class Map;

// An element of a Map: the key and its value.
template <class K, class V>
class MapElement : public RBTreeNode<MapElement<K, V>, K> {
	template <class, class, class, class>
	friend class Map;
	template <class, class, class, class>
	friend class RBTree;

	V _value;

	// An insertion of a key already present assigns the new value.
	using RBTreeNode<MapElement, K>::_update;
	_FORCE_INLINE_ void _update(const V &p_value) { _value = p_value; }

public:
	_FORCE_INLINE_ const K &key() const { return this->_key; }
	_FORCE_INLINE_ V &value() { return _value; }
	_FORCE_INLINE_ const V &value() const { return _value; }
	_FORCE_INLINE_ V &get() { return _value; }
	_FORCE_INLINE_ const V &get() const { return _value; }

	MapElement()
	    : _value() {}
	explicit MapElement(const K &p_key)
	    : RBTreeNode<MapElement, K>(p_key), _value() {}
	MapElement(const K &p_key, const V &p_value)
	    : RBTreeNode<MapElement, K>(p_key), _value(p_value) {}
};

template <class K, class V, class C = Comparator<K>, class A = DefaultAllocator>
class Map : public RBTree<MapElement<K, V>, K, C, A> {
	typedef RBTree<MapElement<K, V>, K, C, A> Tree;
	using Tree::_data;
	using Tree::_insert;

	void _copy_from(const Map &p_map) {
		this->clear();
		// Ascending order.
		for (const MapElement<K, V> *I = p_map.front(); I; I = I->next()) {
			insert(I->key(), I->value());
		}
	}

public:
	typedef MapElement<K, V> Element;

	// An equal key keeps its element (and address) and takes the new value.
	Element *insert(const K &p_key, const V &p_value) {
		return _insert(p_key, p_value);
	}

	// Null when the key is absent.
	const V *getptr(const K &p_key) const {
		const Element *e = this->find(p_key);
		return e ? &e->_value : nullptr;
	}

	V *getptr(const K &p_key) {
		Element *e = this->find(p_key);
		return e ? &e->_value : nullptr;
	}

	// Reading an absent key is fatal; use find or getptr when it may be absent.
	const V &operator[](const K &p_key) const {
		CRASH_COND(!_data._root);
		const Element *e = this->find(p_key);
		CRASH_COND(!e);
		return e->_value;
	}

	// Inserts the key with a default-constructed value when it is absent.
	V &operator[](const K &p_key) {
		return _insert(p_key)->_value;
	}

	Map &operator=(const Map &p_map) {
		if (this != &p_map) { // Clearing first would empty the source too.
			_copy_from(p_map);
		}
		return *this;
	}

	Map(const Map &p_map) {
		_copy_from(p_map);
	}

	_FORCE_INLINE_ Map() {}
};

#endif // MAP_H
