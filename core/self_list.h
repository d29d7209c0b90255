#ifndef SELF_LIST_H
#define SELF_LIST_H

// Intrusive doubly linked list: the link lives inside the object it stands
// for, so joining and leaving a list never allocates and leaving is constant
// time. A link knows the list it is in and is in at most one at a time.

#include "core/error_macros.h"
#include "core/typedefs.h"

template <class T>
class SelfList {
public:
	class List {
		SelfList<T> *_first = nullptr;
		SelfList<T> *_last = nullptr;

	public:
		// Links at the front.
		void add(SelfList<T> *p_elem) {
			ERR_FAIL_COND(p_elem->_root);

			p_elem->_root = this;
			p_elem->_next = _first;
			p_elem->_prev = nullptr;

			if (_first) {
				_first->_prev = p_elem;
			} else {
				_last = p_elem;
			}

			_first = p_elem;
		}

		// Links at the back.
		void add_last(SelfList<T> *p_elem) {
			ERR_FAIL_COND(p_elem->_root);

			if (!_first) {
				add(p_elem);
				return;
			}

			p_elem->_root = this;
			p_elem->_next = nullptr;
			p_elem->_prev = _last;

			_last->_next = p_elem;
			_last = p_elem;
		}

		// Unlinks and clears the link.
		void remove(SelfList<T> *p_elem) {
			ERR_FAIL_COND(p_elem->_root != this);
			if (p_elem->_next) {
				p_elem->_next->_prev = p_elem->_prev;
			}

			if (p_elem->_prev) {
				p_elem->_prev->_next = p_elem->_next;
			}

			if (_first == p_elem) {
				_first = p_elem->_next;
			}

			if (_last == p_elem) {
				_last = p_elem->_prev;
			}

			p_elem->_next = nullptr;
			p_elem->_prev = nullptr;
			p_elem->_root = nullptr;
		}

		_FORCE_INLINE_ SelfList<T> *first() { return _first; }
		_FORCE_INLINE_ const SelfList<T> *first() const { return _first; }
		_FORCE_INLINE_ bool empty() const { return !_first; }

		_FORCE_INLINE_ List() {}
		List(const List &) = delete;
		List &operator=(const List &) = delete;

		// Links still in the list are detached, then reported: left pointing
		// at this dead list, their own destructors would write into it.
		~List() {
			for (SelfList<T> *it = _first; it;) {
				SelfList<T> *n = it->_next;
				it->_root = nullptr;
				it->_next = nullptr;
				it->_prev = nullptr;
				it = n;
			}
			ERR_FAIL_COND(_first != nullptr);
		}
	};

private:
	List *_root = nullptr;
	T *_self;
	SelfList<T> *_next = nullptr;
	SelfList<T> *_prev = nullptr;

public:
	_FORCE_INLINE_ bool in_list() const { return _root; }
	_FORCE_INLINE_ void remove_from_list() {
		if (_root) {
			_root->remove(this);
		}
	}
	_FORCE_INLINE_ SelfList<T> *next() { return _next; }
	_FORCE_INLINE_ SelfList<T> *prev() { return _prev; }
	_FORCE_INLINE_ const SelfList<T> *next() const { return _next; }
	_FORCE_INLINE_ const SelfList<T> *prev() const { return _prev; }
	_FORCE_INLINE_ T *self() const { return _self; }

	_FORCE_INLINE_ SelfList(T *p_self)
	    : _self(p_self) {}
	SelfList(const SelfList &) = delete;
	SelfList &operator=(const SelfList &) = delete;

	// A link leaves its list when its owner goes.
	_FORCE_INLINE_ ~SelfList() {
		if (_root) {
			_root->remove(this);
		}
	}
};

#endif // SELF_LIST_H
