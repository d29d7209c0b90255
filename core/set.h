#ifndef SET_H
#define SET_H

// Ordered set of keys: a red-black tree whose elements are also threaded in
// key order, so stepping to the next or previous key is one link. The tree
// hangs from the `left` of a root sentinel; missing children point at the
// process-wide nil node. Iteration order (ascending by the comparator) is
// part of the contract: callers emit lists and files in that order.

#include "core/rb_tree.h"

// An element of a Set: the key alone.
template <class T>
class SetElement : public RBTreeNode<SetElement<T>, T> {
public:
	// Keys are read-only: changing one in place would break the order.
	_FORCE_INLINE_ const T &get() const { return this->_key; }

	SetElement() {}
	SetElement(const T &p_value)
	    : RBTreeNode<SetElement, T>(p_value) {}
};

template <class T, class C = Comparator<T>, class A = DefaultAllocator>
class Set : public RBTree<SetElement<T>, T, C, A> {
	typedef RBTree<SetElement<T>, T, C, A> Tree;
	using Tree::_data;
	using Tree::_insert;

	void _copy_from(const Set &p_set) {
		this->clear();
		// Ascending order.
		for (const SetElement<T> *I = p_set.front(); I; I = I->next()) {
			insert(I->get());
		}
	}

public:
	typedef SetElement<T> Element;

	// The element of the smallest key not below p_value, or null.
	Element *lower_bound(const T &p_value) const {
		if (!_data._root) {
			return nullptr;
		}

		Element *e = this->_find_nearest(p_value);
		if (e && C()(e->get(), p_value)) {
			e = e->next();
		}
		return e;
	}

	// An equal key already present is left as it is.
	Element *insert(const T &p_value) {
		return _insert(p_value);
	}

	Set &operator=(const Set &p_set) {
		if (this != &p_set) { // Clearing first would empty the source too.
			_copy_from(p_set);
		}
		return *this;
	}

	Set(const Set &p_set) {
		_copy_from(p_set);
	}

	_FORCE_INLINE_ Set() {}
};

#endif // SET_H
