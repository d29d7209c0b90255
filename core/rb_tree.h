#ifndef RB_TREE_H
#define RB_TREE_H

// The red-black tree under Map and Set: its elements are also threaded in
// key order, so stepping to the next or previous key is one link. The tree
// hangs from the `left` of a root sentinel; missing children point at the
// process-wide nil node. Map and Set add their own elements and interfaces.

#include "core/error_macros.h"
#include "core/global_nil.h"
#include "core/os/memory.h"

template <class E, class K, class C, class A>
class RBTree;

// What every element of a tree starts with; E is the element class itself.
template <class E, class K>
class RBTreeNode {
	template <class, class, class, class>
	friend class RBTree;

protected:
	// The first four fields mirror _GlobalNil, which stands in for every
	// missing child.
	int color = _GlobalNil::RED;
	E *right = nullptr;
	E *left = nullptr;
	E *parent = nullptr;
	E *_next = nullptr;
	E *_prev = nullptr;
	K _key;

	_FORCE_INLINE_ const E *_or_null(const E *p_node) const {
		return p_node == reinterpret_cast<const E *>(&_GlobalNilClass::_nil) ? nullptr : p_node;
	}

	RBTreeNode()
	    : _key() {}
	explicit RBTreeNode(const K &p_key)
	    : _key(p_key) {}

	// What an insertion of a key already present does to its element:
	// nothing, unless the element class says otherwise.
	_FORCE_INLINE_ void _update() {}

public:
	_FORCE_INLINE_ const E *next() const { return _next; }
	_FORCE_INLINE_ E *next() { return _next; }
	_FORCE_INLINE_ const E *prev() const { return _prev; }
	_FORCE_INLINE_ E *prev() { return _prev; }

	// Read-only view of the tree shape, for consistency checks. Missing
	// children read as null; the real root's parent is the sentinel.
	_FORCE_INLINE_ int _get_color() const { return color; }
	_FORCE_INLINE_ const E *_get_left() const { return _or_null(left); }
	_FORCE_INLINE_ const E *_get_right() const { return _or_null(right); }
	_FORCE_INLINE_ const E *_get_parent() const { return _or_null(parent); }

	RBTreeNode(const RBTreeNode &) = delete;
	RBTreeNode &operator=(const RBTreeNode &) = delete;
};

template <class E, class K, class C, class A>
class RBTree {
protected:
	enum Color {
		RED = _GlobalNil::RED,
		BLACK = _GlobalNil::BLACK,
	};

	struct _Data {
		E *_root = nullptr; // The sentinel; null while the tree is empty.
		E *_nil;
		int size_cache = 0;

		_FORCE_INLINE_ _Data()
		    : _nil(reinterpret_cast<E *>(&_GlobalNilClass::_nil)) {}

		void _create_root() {
			_root = memnew_allocator(E, A);
			_root->parent = _root->left = _root->right = _nil;
			_root->color = BLACK;
		}

		void _free_root() {
			if (_root) {
				memdelete_allocator<E, A>(_root);
				_root = nullptr;
			}
		}

		~_Data() {
			_free_root();
		}
	};

	_Data _data;

	// Nil is shared by every tree in every thread, so it is never written:
	// it is BLACK already, and skipping the write keeps threads that use
	// different trees from racing on it.
	_FORCE_INLINE_ void _set_color(E *p_node, int p_color) {
		ERR_FAIL_COND(p_node == _data._nil && p_color == RED);
		if (p_node != _data._nil) {
			p_node->color = p_color;
		}
	}

	_FORCE_INLINE_ void _rotate_left(E *p_node) {
		E *r = p_node->right;
		p_node->right = r->left;
		if (r->left != _data._nil) {
			r->left->parent = p_node;
		}
		r->parent = p_node->parent;
		if (p_node == p_node->parent->left) {
			p_node->parent->left = r;
		} else {
			p_node->parent->right = r;
		}

		r->left = p_node;
		p_node->parent = r;
	}

	_FORCE_INLINE_ void _rotate_right(E *p_node) {
		E *l = p_node->left;
		p_node->left = l->right;
		if (l->right != _data._nil) {
			l->right->parent = p_node;
		}
		l->parent = p_node->parent;
		if (p_node == p_node->parent->right) {
			p_node->parent->right = l;
		} else {
			p_node->parent->left = l;
		}

		l->right = p_node;
		p_node->parent = l;
	}

	_FORCE_INLINE_ E *_successor(E *p_node) const {
		E *node = p_node;

		if (node->right != _data._nil) {
			node = node->right;
			while (node->left != _data._nil) {
				node = node->left;
			}
			return node;
		} else {
			while (node == node->parent->right) {
				node = node->parent;
			}

			if (node->parent == _data._root) {
				return nullptr; // Climbed out of the rightmost element.
			}
			return node->parent;
		}
	}

	_FORCE_INLINE_ E *_predecessor(E *p_node) const {
		E *node = p_node;

		if (node->left != _data._nil) {
			node = node->left;
			while (node->right != _data._nil) {
				node = node->right;
			}
			return node;
		} else {
			while (node == node->parent->left) {
				node = node->parent;
			}

			if (node == _data._root) {
				return nullptr; // Climbed out of the leftmost element.
			}
			return node->parent;
		}
	}

	E *_find(const K &p_key) const {
		E *node = _data._root->left;
		C less;

		while (node != _data._nil) {
			if (less(p_key, node->_key)) {
				node = node->left;
			} else if (less(node->_key, p_key)) {
				node = node->right;
			} else {
				return node;
			}
		}

		return nullptr;
	}

	// The last element a search for p_key visits: the element of p_key when
	// it is present, else a neighbour of the place it would take; null when
	// the tree is empty.
	E *_find_nearest(const K &p_key) const {
		E *node = _data._root->left;
		E *prev = nullptr;
		C less;

		while (node != _data._nil) {
			prev = node;

			if (less(p_key, node->_key)) {
				node = node->left;
			} else if (less(node->_key, p_key)) {
				node = node->right;
			} else {
				return node;
			}
		}

		return prev;
	}

	E *_find_closest(const K &p_key) const {
		if (!_data._root) {
			return nullptr;
		}

		E *e = _find_nearest(p_key);
		if (e && C()(p_key, e->_key)) {
			e = e->_prev;
		}
		return e;
	}

	void _insert_rb_fix(E *p_new_node) {
		E *node = p_new_node;
		E *nparent = node->parent;
		E *ngrand_parent;

		while (nparent->color == RED) {
			ngrand_parent = nparent->parent;

			if (nparent == ngrand_parent->left) {
				if (ngrand_parent->right->color == RED) {
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent->right, BLACK);
					_set_color(ngrand_parent, RED);
					node = ngrand_parent;
					nparent = node->parent;
				} else {
					if (node == nparent->right) {
						_rotate_left(nparent);
						node = nparent;
						nparent = node->parent;
					}
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent, RED);
					_rotate_right(ngrand_parent);
				}
			} else {
				if (ngrand_parent->left->color == RED) {
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent->left, BLACK);
					_set_color(ngrand_parent, RED);
					node = ngrand_parent;
					nparent = node->parent;
				} else {
					if (node == nparent->left) {
						_rotate_right(nparent);
						node = nparent;
						nparent = node->parent;
					}
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent, RED);
					_rotate_left(ngrand_parent);
				}
			}
		}

		_set_color(_data._root->left, BLACK);
	}

	// The element of p_key: when the key is absent, a new element built from
	// the key and p_args is linked in; when it is present, the element takes
	// p_args through its _update.
	template <class... Args>
	E *_insert(const K &p_key, const Args &...p_args) {
		if (!_data._root) {
			_data._create_root();
		}

		E *new_parent = _data._root;
		E *node = _data._root->left;
		C less;

		while (node != _data._nil) {
			new_parent = node;

			if (less(p_key, node->_key)) {
				node = node->left;
			} else if (less(node->_key, p_key)) {
				node = node->right;
			} else {
				node->_update(p_args...);
				return node; // Equal key: the element keeps its address.
			}
		}

		E *new_node = memnew_allocator(E(p_key, p_args...), A);
		new_node->parent = new_parent;
		new_node->right = _data._nil;
		new_node->left = _data._nil;
		new_node->color = RED;

		if (new_parent == _data._root || less(p_key, new_parent->_key)) {
			new_parent->left = new_node;
		} else {
			new_parent->right = new_node;
		}

		new_node->_next = _successor(new_node);
		new_node->_prev = _predecessor(new_node);
		if (new_node->_next) {
			new_node->_next->_prev = new_node;
		}
		if (new_node->_prev) {
			new_node->_prev->_next = new_node;
		}

		_data.size_cache++;
		_insert_rb_fix(new_node);
		return new_node;
	}

	void _erase_fix_rb(E *p_node) {
		E *root = _data._root->left;
		E *node = _data._nil;
		E *sibling = p_node;
		E *parent = sibling->parent;

		// Every rotation below ends the loop in the same pass, so `root`
		// never goes stale while it is compared against.
		while (node != root) {
			if (sibling->color == RED) {
				_set_color(sibling, BLACK);
				_set_color(parent, RED);
				if (sibling == parent->right) {
					sibling = sibling->left;
					_rotate_left(parent);
				} else {
					sibling = sibling->right;
					_rotate_right(parent);
				}
			}
			if ((sibling->left->color == BLACK) && (sibling->right->color == BLACK)) {
				_set_color(sibling, RED);
				if (parent->color == RED) {
					_set_color(parent, BLACK);
					break;
				} else {
					node = parent;
					parent = node->parent;
					sibling = (node == parent->left) ? parent->right : parent->left;
				}
			} else {
				if (sibling == parent->right) {
					if (sibling->right->color == BLACK) {
						_set_color(sibling->left, BLACK);
						_set_color(sibling, RED);
						_rotate_right(sibling);
						sibling = sibling->parent;
					}
					_set_color(sibling, parent->color);
					_set_color(parent, BLACK);
					_set_color(sibling->right, BLACK);
					_rotate_left(parent);
					break;
				} else {
					if (sibling->left->color == BLACK) {
						_set_color(sibling->right, BLACK);
						_set_color(sibling, RED);
						_rotate_left(sibling);
						sibling = sibling->parent;
					}

					_set_color(sibling, parent->color);
					_set_color(parent, BLACK);
					_set_color(sibling->left, BLACK);
					_rotate_right(parent);
					break;
				}
			}
		}

		ERR_FAIL_COND(_data._nil->color != BLACK);
	}

	void _erase(E *p_node) {
		E *rp = ((p_node->left == _data._nil) || (p_node->right == _data._nil)) ? p_node : p_node->_next;
		E *node = (rp->left == _data._nil) ? rp->right : rp->left;

		E *sibling;
		if (rp == rp->parent->left) {
			rp->parent->left = node;
			sibling = rp->parent->right;
		} else {
			rp->parent->right = node;
			sibling = rp->parent->left;
		}

		if (node->color == RED) {
			node->parent = rp->parent;
			_set_color(node, BLACK);
		} else if (rp->color == BLACK && rp->parent != _data._root) {
			_erase_fix_rb(sibling);
		}

		if (rp != p_node) {
			ERR_FAIL_COND(rp == _data._nil);

			// The successor takes p_node's place; it keeps its own address.
			rp->left = p_node->left;
			rp->right = p_node->right;
			rp->parent = p_node->parent;
			rp->color = p_node->color;
			if (p_node->left != _data._nil) {
				p_node->left->parent = rp;
			}
			if (p_node->right != _data._nil) {
				p_node->right->parent = rp;
			}

			if (p_node == p_node->parent->left) {
				p_node->parent->left = rp;
			} else {
				p_node->parent->right = rp;
			}
		}

		if (p_node->_next) {
			p_node->_next->_prev = p_node->_prev;
		}
		if (p_node->_prev) {
			p_node->_prev->_next = p_node->_next;
		}

		memdelete_allocator<E, A>(p_node);
		_data.size_cache--;
		ERR_FAIL_COND(_data._nil->color == RED);
	}

	void _cleanup_tree(E *p_element) {
		if (p_element == _data._nil) {
			return;
		}

		_cleanup_tree(p_element->left);
		_cleanup_tree(p_element->right);
		memdelete_allocator<E, A>(p_element);
	}

	E *_front() const {
		if (!_data._root) {
			return nullptr;
		}

		E *e = _data._root->left;
		if (e == _data._nil) {
			return nullptr;
		}

		while (e->left != _data._nil) {
			e = e->left;
		}

		return e;
	}

	E *_back() const {
		if (!_data._root) {
			return nullptr;
		}

		E *e = _data._root->left;
		if (e == _data._nil) {
			return nullptr;
		}

		while (e->right != _data._nil) {
			e = e->right;
		}

		return e;
	}

	_FORCE_INLINE_ RBTree() {}

	~RBTree() {
		clear();
	}

public:
	const E *find(const K &p_key) const {
		if (!_data._root) {
			return nullptr;
		}

		const E *res = _find(p_key);
		return res;
	}

	E *find(const K &p_key) {
		if (!_data._root) {
			return nullptr;
		}

		E *res = _find(p_key);
		return res;
	}

	// The element of the largest key not above p_key, or null.
	const E *find_closest(const K &p_key) const { return _find_closest(p_key); }
	E *find_closest(const K &p_key) { return _find_closest(p_key); }

	bool has(const K &p_key) const {
		return find(p_key) != nullptr;
	}

	bool erase(const K &p_key) {
		if (!_data._root) {
			return false;
		}

		E *e = find(p_key);
		if (!e) {
			return false;
		}

		_erase(e);
		if (_data.size_cache == 0 && _data._root) {
			_data._free_root();
		}
		return true;
	}

	// The smallest and the largest element; null when empty.
	_FORCE_INLINE_ const E *front() const { return _front(); }
	_FORCE_INLINE_ E *front() { return _front(); }
	_FORCE_INLINE_ const E *back() const { return _back(); }
	_FORCE_INLINE_ E *back() { return _back(); }

	inline bool empty() const { return _data.size_cache == 0; }
	inline int size() const { return _data.size_cache; }

	// The real root of the tree (null when empty), for consistency checks.
	const E *_get_tree_root() const {
		if (!_data._root || _data._root->left == _data._nil) {
			return nullptr;
		}
		return _data._root->left;
	}

	void clear() {
		if (!_data._root) {
			return;
		}

		_cleanup_tree(_data._root->left);
		_data._root->left = _data._nil;
		_data.size_cache = 0;
		_data._free_root();
	}

	RBTree(const RBTree &) = delete;
	RBTree &operator=(const RBTree &) = delete;
};

#endif // RB_TREE_H
