#ifndef MAP_H
#define MAP_H

// Ordered key-to-value map: a red-black tree whose elements are also threaded
// in key order, so stepping to the next or previous key is one link. The
// tree hangs from the `left` of a root sentinel; missing children point at
// the process-wide nil node. Iteration order (ascending by the comparator)
// is part of the contract: callers emit lists and files in that order.

#include "core/error_macros.h"
#include "core/global_nil.h"
#include "core/os/memory.h"

template <class K, class V, class C = Comparator<K>, class A = DefaultAllocator>
class Map {
	enum Color {
		RED = _GlobalNil::RED,
		BLACK = _GlobalNil::BLACK,
	};

	struct _Data;

public:
	class Element {
	private:
		friend class Map<K, V, C, A>;

		// The first four fields mirror _GlobalNil, which stands in for
		// every missing child.
		int color = RED;
		Element *right = nullptr;
		Element *left = nullptr;
		Element *parent = nullptr;
		Element *_next = nullptr;
		Element *_prev = nullptr;
		K _key;
		V _value;

		_FORCE_INLINE_ const Element *_or_null(const Element *p_node) const {
			return p_node == reinterpret_cast<const Element *>(&_GlobalNilClass::_nil) ? nullptr : p_node;
		}

	public:
		_FORCE_INLINE_ const Element *next() const { return _next; }
		_FORCE_INLINE_ Element *next() { return _next; }
		_FORCE_INLINE_ const Element *prev() const { return _prev; }
		_FORCE_INLINE_ Element *prev() { return _prev; }
		_FORCE_INLINE_ const K &key() const { return _key; }
		_FORCE_INLINE_ V &value() { return _value; }
		_FORCE_INLINE_ const V &value() const { return _value; }
		_FORCE_INLINE_ V &get() { return _value; }
		_FORCE_INLINE_ const V &get() const { return _value; }

		// Read-only view of the tree shape, for consistency checks. Missing
		// children read as null; the real root's parent is the sentinel.
		_FORCE_INLINE_ int _get_color() const { return color; }
		_FORCE_INLINE_ const Element *_get_left() const { return _or_null(left); }
		_FORCE_INLINE_ const Element *_get_right() const { return _or_null(right); }
		_FORCE_INLINE_ const Element *_get_parent() const { return _or_null(parent); }

		Element()
		    : _key(), _value() {}
		Element(const K &p_key, const V &p_value)
		    : _key(p_key), _value(p_value) {}
		Element(const Element &) = delete;
		Element &operator=(const Element &) = delete;
	};

private:
	struct _Data {
		Element *_root = nullptr; // The sentinel; null while the map is empty.
		Element *_nil;
		int size_cache = 0;

		_FORCE_INLINE_ _Data()
		    : _nil(reinterpret_cast<Element *>(&_GlobalNilClass::_nil)) {}

		void _create_root() {
			_root = memnew_allocator(Element, A);
			_root->parent = _root->left = _root->right = _nil;
			_root->color = BLACK;
		}

		void _free_root() {
			if (_root) {
				memdelete_allocator<Element, A>(_root);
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
	// different maps from racing on it.
	_FORCE_INLINE_ void _set_color(Element *p_node, int p_color) {
		ERR_FAIL_COND(p_node == _data._nil && p_color == RED);
		if (p_node != _data._nil) {
			p_node->color = p_color;
		}
	}

	_FORCE_INLINE_ void _rotate_left(Element *p_node) {
		Element *r = p_node->right;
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

	_FORCE_INLINE_ void _rotate_right(Element *p_node) {
		Element *l = p_node->left;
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

	_FORCE_INLINE_ Element *_successor(Element *p_node) const {
		Element *node = p_node;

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

	_FORCE_INLINE_ Element *_predecessor(Element *p_node) const {
		Element *node = p_node;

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

	Element *_find(const K &p_key) const {
		Element *node = _data._root->left;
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

	// The element of the largest key not above p_key, or null.
	Element *_find_closest(const K &p_key) const {
		Element *node = _data._root->left;
		Element *prev = nullptr;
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

		if (prev == nullptr) {
			return nullptr;
		}

		if (less(p_key, prev->_key)) {
			prev = prev->_prev;
		}

		return prev;
	}

	void _insert_rb_fix(Element *p_new_node) {
		Element *node = p_new_node;
		Element *nparent = node->parent;
		Element *ngrand_parent;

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

	Element *_insert(const K &p_key, const V &p_value) {
		Element *new_parent = _data._root;
		Element *node = _data._root->left;
		C less;

		while (node != _data._nil) {
			new_parent = node;

			if (less(p_key, node->_key)) {
				node = node->left;
			} else if (less(node->_key, p_key)) {
				node = node->right;
			} else {
				node->_value = p_value;
				return node; // Equal key: the element keeps its address.
			}
		}

		Element *new_node = memnew_allocator(Element(p_key, p_value), A);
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

	void _erase_fix_rb(Element *p_node) {
		Element *root = _data._root->left;
		Element *node = _data._nil;
		Element *sibling = p_node;
		Element *parent = sibling->parent;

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

	void _erase(Element *p_node) {
		Element *rp = ((p_node->left == _data._nil) || (p_node->right == _data._nil)) ? p_node : p_node->_next;
		Element *node = (rp->left == _data._nil) ? rp->right : rp->left;

		Element *sibling;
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

		memdelete_allocator<Element, A>(p_node);
		_data.size_cache--;
		ERR_FAIL_COND(_data._nil->color == RED);
	}

	void _cleanup_tree(Element *p_element) {
		if (p_element == _data._nil) {
			return;
		}

		_cleanup_tree(p_element->left);
		_cleanup_tree(p_element->right);
		memdelete_allocator<Element, A>(p_element);
	}

	Element *_front() const {
		if (!_data._root) {
			return nullptr;
		}

		Element *e = _data._root->left;
		if (e == _data._nil) {
			return nullptr;
		}

		while (e->left != _data._nil) {
			e = e->left;
		}

		return e;
	}

	Element *_back() const {
		if (!_data._root) {
			return nullptr;
		}

		Element *e = _data._root->left;
		if (e == _data._nil) {
			return nullptr;
		}

		while (e->right != _data._nil) {
			e = e->right;
		}

		return e;
	}

	void _copy_from(const Map &p_map) {
		clear();
		// Ascending order.
		for (const Element *I = p_map.front(); I; I = I->next()) {
			insert(I->key(), I->value());
		}
	}

public:
	const Element *find(const K &p_key) const {
		if (!_data._root) {
			return nullptr;
		}

		const Element *res = _find(p_key);
		return res;
	}

	Element *find(const K &p_key) {
		if (!_data._root) {
			return nullptr;
		}

		Element *res = _find(p_key);
		return res;
	}

	// The element of the largest key not above p_key, or null.
	const Element *find_closest(const K &p_key) const {
		if (!_data._root) {
			return nullptr;
		}

		const Element *res = _find_closest(p_key);
		return res;
	}

	Element *find_closest(const K &p_key) {
		if (!_data._root) {
			return nullptr;
		}

		Element *res = _find_closest(p_key);
		return res;
	}

	bool has(const K &p_key) const {
		return find(p_key) != nullptr;
	}

	Element *insert(const K &p_key, const V &p_value) {
		if (!_data._root) {
			_data._create_root();
		}
		return _insert(p_key, p_value);
	}

	bool erase(const K &p_key) {
		if (!_data._root) {
			return false;
		}

		Element *e = find(p_key);
		if (!e) {
			return false;
		}

		_erase(e);
		if (_data.size_cache == 0 && _data._root) {
			_data._free_root();
		}
		return true;
	}

	// Null when the key is absent.
	const V *getptr(const K &p_key) const {
		const Element *e = find(p_key);
		return e ? &e->_value : nullptr;
	}

	V *getptr(const K &p_key) {
		Element *e = find(p_key);
		return e ? &e->_value : nullptr;
	}

	// Reading an absent key is fatal; use find or getptr when it may be absent.
	const V &operator[](const K &p_key) const {
		CRASH_COND(!_data._root);
		const Element *e = find(p_key);
		CRASH_COND(!e);
		return e->_value;
	}

	// Inserts the key with a default-constructed value when it is absent.
	V &operator[](const K &p_key) {
		if (!_data._root) {
			_data._create_root();
		}

		Element *e = find(p_key);
		if (!e) {
			e = insert(p_key, V());
		}

		return e->_value;
	}

	// The smallest and the largest element; null when empty.
	_FORCE_INLINE_ const Element *front() const { return _front(); }
	_FORCE_INLINE_ Element *front() { return _front(); }
	_FORCE_INLINE_ const Element *back() const { return _back(); }
	_FORCE_INLINE_ Element *back() { return _back(); }

	inline bool empty() const { return _data.size_cache == 0; }
	inline int size() const { return _data.size_cache; }

	// The real root of the tree (null when empty), for consistency checks.
	const Element *_get_tree_root() const {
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

	~Map() {
		clear();
	}
};

#endif // MAP_H
