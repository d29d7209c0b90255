#ifndef LIST_H
#define LIST_H

// Doubly linked list. Element addresses stay valid until that element is
// erased (callers hold on to them), so nothing here ever moves or copies an
// element once it is linked; sorting only relinks. An empty list owns no
// memory: its record is created by the first insertion and freed by the
// erase that empties it.

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/sort_array.h"

template <class T, class A = DefaultAllocator>
class List {
	struct _Data;

public:
	class Element {
	private:
		friend class List<T, A>;

		T value;
		Element *next_ptr = nullptr;
		Element *prev_ptr = nullptr;
		_Data *data = nullptr; // The record of the owning list: proves membership.

	public:
		_FORCE_INLINE_ const Element *next() const { return next_ptr; }
		_FORCE_INLINE_ Element *next() { return next_ptr; }
		_FORCE_INLINE_ const Element *prev() const { return prev_ptr; }
		_FORCE_INLINE_ Element *prev() { return prev_ptr; }

		_FORCE_INLINE_ const T &operator*() const { return value; }
		_FORCE_INLINE_ const T *operator->() const { return &value; }
		_FORCE_INLINE_ T &operator*() { return value; }
		_FORCE_INLINE_ T *operator->() { return &value; }

		_FORCE_INLINE_ T &get() { return value; }
		_FORCE_INLINE_ const T &get() const { return value; }
		_FORCE_INLINE_ void set(const T &p_value) { value = p_value; }

		_FORCE_INLINE_ Element(const T &p_value)
		    : value(p_value) {}
		Element(const Element &) = delete;
		Element &operator=(const Element &) = delete;
	};

private:
	struct _Data {
		Element *first = nullptr;
		Element *last = nullptr;
		int size_cache = 0;

		bool erase(const Element *p_I) {
			ERR_FAIL_COND_V(!p_I, false);
			ERR_FAIL_COND_V(p_I->data != this, false);

			if (first == p_I) {
				first = p_I->next_ptr;
			}
			if (last == p_I) {
				last = p_I->prev_ptr;
			}
			if (p_I->prev_ptr) {
				p_I->prev_ptr->next_ptr = p_I->next_ptr;
			}
			if (p_I->next_ptr) {
				p_I->next_ptr->prev_ptr = p_I->prev_ptr;
			}

			memdelete_allocator<Element, A>(const_cast<Element *>(p_I));
			size_cache--;
			return true;
		}
	};

	_Data *_data = nullptr;

	void _ensure_data() {
		if (!_data) {
			_data = memnew_allocator(_Data, A);
		}
	}

	template <class C>
	struct AuxiliaryComparator {
		C compare;
		_FORCE_INLINE_ bool operator()(const Element *a, const Element *b) const {
			return compare(a->value, b->value);
		}
	};

public:
	_FORCE_INLINE_ const Element *front() const { return _data ? _data->first : nullptr; }
	_FORCE_INLINE_ Element *front() { return _data ? _data->first : nullptr; }
	_FORCE_INLINE_ const Element *back() const { return _data ? _data->last : nullptr; }
	_FORCE_INLINE_ Element *back() { return _data ? _data->last : nullptr; }

	_FORCE_INLINE_ int size() const { return _data ? _data->size_cache : 0; }
	_FORCE_INLINE_ bool empty() const { return !_data || !_data->size_cache; }

	Element *push_back(const T &p_value) {
		_ensure_data();

		Element *n = memnew_allocator(Element(p_value), A);
		n->prev_ptr = _data->last;
		n->next_ptr = nullptr;
		n->data = _data;

		if (_data->last) {
			_data->last->next_ptr = n;
		}
		_data->last = n;
		if (!_data->first) {
			_data->first = n;
		}
		_data->size_cache++;
		return n;
	}

	void pop_back() {
		if (_data && _data->last) {
			erase(_data->last);
		}
	}

	Element *push_front(const T &p_value) {
		_ensure_data();

		Element *n = memnew_allocator(Element(p_value), A);
		n->next_ptr = _data->first;
		n->prev_ptr = nullptr;
		n->data = _data;

		if (_data->first) {
			_data->first->prev_ptr = n;
		}
		_data->first = n;
		if (!_data->last) {
			_data->last = n;
		}
		_data->size_cache++;
		return n;
	}

	void pop_front() {
		if (_data && _data->first) {
			erase(_data->first);
		}
	}

	Element *insert_after(Element *p_element, const T &p_value) {
		CRASH_COND(p_element && (!_data || p_element->data != _data));

		if (!p_element) {
			return push_back(p_value);
		}

		Element *n = memnew_allocator(Element(p_value), A);
		n->prev_ptr = p_element;
		n->next_ptr = p_element->next_ptr;
		n->data = _data;

		if (!p_element->next_ptr) {
			_data->last = n;
		} else {
			p_element->next_ptr->prev_ptr = n;
		}
		p_element->next_ptr = n;
		_data->size_cache++;
		return n;
	}

	Element *insert_before(Element *p_element, const T &p_value) {
		CRASH_COND(p_element && (!_data || p_element->data != _data));

		if (!p_element) {
			return push_back(p_value);
		}

		Element *n = memnew_allocator(Element(p_value), A);
		n->prev_ptr = p_element->prev_ptr;
		n->next_ptr = p_element;
		n->data = _data;

		if (!p_element->prev_ptr) {
			_data->first = n;
		} else {
			p_element->prev_ptr->next_ptr = n;
		}
		p_element->prev_ptr = n;
		_data->size_cache++;
		return n;
	}

	template <class T_v>
	Element *find(const T_v &p_val) {
		Element *it = front();
		while (it) {
			if (it->value == p_val) {
				return it;
			}
			it = it->next_ptr;
		}
		return nullptr;
	}

	template <class T_v>
	const Element *find(const T_v &p_val) const {
		return const_cast<List *>(this)->find(p_val);
	}

	bool erase(const Element *p_I) {
		if (!_data) {
			return false;
		}
		bool ret = _data->erase(p_I);
		if (_data->size_cache == 0) {
			memdelete_allocator<_Data, A>(_data);
			_data = nullptr;
		}
		return ret;
	}

	bool erase(const T &p_value) {
		Element *I = find(p_value);
		return erase(I);
	}

	void clear() {
		while (front()) {
			erase(front());
		}
	}

	T &operator[](int p_index) {
		CRASH_BAD_INDEX(p_index, size());

		Element *I = front();
		int c = 0;
		while (I) {
			if (c == p_index) {
				return I->get();
			}
			I = I->next();
			c++;
		}

		CRASH_NOW();
	}

	const T &operator[](int p_index) const {
		CRASH_BAD_INDEX(p_index, size());

		const Element *I = front();
		int c = 0;
		while (I) {
			if (c == p_index) {
				return I->get();
			}
			I = I->next();
			c++;
		}

		CRASH_NOW();
	}

	void move_to_back(Element *p_I) {
		ERR_FAIL_COND(!p_I);
		ERR_FAIL_COND(p_I->data != _data);
		if (!p_I->next_ptr) {
			return; // Already last.
		}

		// Unlink.
		if (_data->first == p_I) {
			_data->first = p_I->next_ptr;
		}
		if (p_I->prev_ptr) {
			p_I->prev_ptr->next_ptr = p_I->next_ptr;
		}
		p_I->next_ptr->prev_ptr = p_I->prev_ptr;

		// Append.
		_data->last->next_ptr = p_I;
		p_I->prev_ptr = _data->last;
		p_I->next_ptr = nullptr;
		_data->last = p_I;
	}

	void move_to_front(Element *p_I) {
		ERR_FAIL_COND(!p_I);
		ERR_FAIL_COND(p_I->data != _data);
		if (!p_I->prev_ptr) {
			return; // Already first.
		}

		// Unlink.
		if (_data->last == p_I) {
			_data->last = p_I->prev_ptr;
		}
		p_I->prev_ptr->next_ptr = p_I->next_ptr;
		if (p_I->next_ptr) {
			p_I->next_ptr->prev_ptr = p_I->prev_ptr;
		}

		// Prepend.
		_data->first->prev_ptr = p_I;
		p_I->next_ptr = _data->first;
		p_I->prev_ptr = nullptr;
		_data->first = p_I;
	}

	// Reverses the order by swapping links; elements stay where they are.
	void invert() {
		if (!_data) {
			return;
		}
		Element *I = _data->first;
		while (I) {
			Element *n = I->next_ptr;
			I->next_ptr = I->prev_ptr;
			I->prev_ptr = n;
			I = n;
		}
		Element *f = _data->first;
		_data->first = _data->last;
		_data->last = f;
	}

	void sort() {
		sort_custom<Comparator<T>>();
	}

	// Sorts an array of the element pointers and relinks in that order: no
	// value is moved or copied, so element pointers held elsewhere stay valid.
	template <class C>
	void sort_custom() {
		int s = size();
		if (s < 2) {
			return;
		}

		Element **aux_buffer = memnew_arr(Element *, s);
		if (!aux_buffer) {
			return; // The allocator has reported; the list is left as it was.
		}

		int idx = 0;
		for (Element *E = front(); E; E = E->next_ptr) {
			aux_buffer[idx] = E;
			idx++;
		}

		SortArray<Element *, AuxiliaryComparator<C>> sort;
		sort.sort(aux_buffer, s);

		_data->first = aux_buffer[0];
		aux_buffer[0]->prev_ptr = nullptr;
		aux_buffer[0]->next_ptr = aux_buffer[1];

		_data->last = aux_buffer[s - 1];
		aux_buffer[s - 1]->prev_ptr = aux_buffer[s - 2];
		aux_buffer[s - 1]->next_ptr = nullptr;

		for (int i = 1; i < s - 1; i++) {
			aux_buffer[i]->prev_ptr = aux_buffer[i - 1];
			aux_buffer[i]->next_ptr = aux_buffer[i + 1];
		}

		memdelete_arr(aux_buffer);
	}

	// Copies take the elements one by one, in order.
	List &operator=(const List &p_list) {
		if (this == &p_list) {
			return *this; // Clearing first would empty the source too.
		}
		clear();
		const Element *it = p_list.front();
		while (it) {
			push_back(it->get());
			it = it->next();
		}
		return *this;
	}

	List(const List &p_list) {
		const Element *it = p_list.front();
		while (it) {
			push_back(it->get());
			it = it->next();
		}
	}

	List() {}

	~List() {
		clear();
		if (_data) {
			ERR_FAIL_COND(_data->size_cache);
			memdelete_allocator<_Data, A>(_data);
		}
	}
};

#endif // LIST_H
