#ifndef COWDATA_H
#define COWDATA_H

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/safe_refcount.h"

#include <string.h>
#include <type_traits>

template <class T>
class Vector;
class String;
class CharString;
template <class T, class V>
class VMap;

// Copy-on-write array storage. One block from the engine allocator holds, in
// the allocator header's user bytes, a reference count (offset 8) and the
// element count (offset 12), then the elements. Copies share the block; the
// first write through a holder whose block is shared gives it a private copy.
// Capacity is not stored: the element area is always the next power of two of
// the byte size, so it can be recomputed from the count.
// Growth moves the elements with a byte copy (realloc), so element types must
// not point into themselves (engine types never do; a small-buffer std::string
// does, and must not be stored here).
template <class T>
class CowData {
	template <class TV>
	friend class Vector;
	friend class String;
	friend class CharString;
	template <class TV, class VV>
	friend class VMap;

private:
	mutable T *_ptr = nullptr;

	// The largest element area that fits the 32-bit power-of-two rule.
	static constexpr uint64_t MAX_AREA = uint64_t(1) << 31;

	_FORCE_INLINE_ SafeNumeric<uint32_t> *_get_refcount() const {
		if (!_ptr) {
			return nullptr;
		}
		return reinterpret_cast<SafeNumeric<uint32_t> *>(reinterpret_cast<uint8_t *>(_ptr) - 8);
	}

	_FORCE_INLINE_ int32_t *_get_size() const {
		if (!_ptr) {
			return nullptr;
		}
		return reinterpret_cast<int32_t *>(reinterpret_cast<uint8_t *>(_ptr) - 4);
	}

	_FORCE_INLINE_ T *_get_data() const { return _ptr; }

	_FORCE_INLINE_ static size_t _get_alloc_size(size_t p_elements) {
		return next_power_of_2(uint32_t(p_elements * sizeof(T)));
	}

	// Checked form: false when the byte size leaves the 32-bit limit of this
	// storage (the rounding would wrap and under-allocate).
	_FORCE_INLINE_ static bool _get_alloc_size_checked(size_t p_elements, size_t *out) {
		if (p_elements > MAX_AREA / sizeof(T)) {
			*out = 0;
			return false;
		}
		*out = _get_alloc_size(p_elements);
		return true;
	}

	// Returns the reference count now held, or 0 when there is no block.
	// A private copy that cannot be allocated stops the process: writing
	// through the shared block would corrupt every other holder.
	uint32_t _copy_on_write();

	void _unref(void *p_data);
	void _ref(const CowData *p_from);
	void _ref(const CowData &p_from);

public:
	void operator=(const CowData<T> &p_from) { _ref(p_from); }

	_FORCE_INLINE_ T *ptrw() {
		_copy_on_write();
		return _ptr;
	}

	_FORCE_INLINE_ const T *ptr() const { return _ptr; }

	_FORCE_INLINE_ int size() const {
		int32_t *size = _get_size();
		if (size) {
			return *size;
		}
		return 0;
	}

	_FORCE_INLINE_ void clear() { resize(0); }
	_FORCE_INLINE_ bool empty() const { return _ptr == nullptr; }

	_FORCE_INLINE_ void set(int p_index, const T &p_elem) {
		CRASH_BAD_INDEX(p_index, size());
		_copy_on_write();
		_ptr[p_index] = p_elem;
	}

	_FORCE_INLINE_ T &get_m(int p_index) {
		CRASH_BAD_INDEX(p_index, size());
		_copy_on_write();
		return _ptr[p_index];
	}

	_FORCE_INLINE_ const T &get(int p_index) const {
		CRASH_BAD_INDEX(p_index, size());
		return _ptr[p_index];
	}

	Error resize(int p_size);

	_FORCE_INLINE_ void remove(int p_index) {
		ERR_FAIL_INDEX(p_index, size());
		T *p = ptrw();
		int len = size();
		for (int i = p_index; i < len - 1; i++) {
			p[i] = p[i + 1];
		}
		resize(len - 1);
	}

	Error insert(int p_pos, const T &p_val) {
		ERR_FAIL_INDEX_V(p_pos, size() + 1, ERR_INVALID_PARAMETER);
		Error err = resize(size() + 1);
		if (err != OK) {
			return err; // Growth failed and said why; nothing was moved.
		}
		for (int i = (size() - 1); i > p_pos; i--) {
			set(i, get(i - 1));
		}
		set(p_pos, p_val);
		return OK;
	}

	int find(const T &p_val, int p_from = 0) const;

	_FORCE_INLINE_ CowData() {}
	_FORCE_INLINE_ ~CowData();
	_FORCE_INLINE_ CowData(CowData<T> &p_from) { _ref(p_from); }
	_FORCE_INLINE_ CowData(const CowData<T> &p_from) { _ref(p_from); }
};

template <class T>
void CowData<T>::_unref(void *p_data) {
	if (!p_data) {
		return;
	}

	uint8_t *block = reinterpret_cast<uint8_t *>(p_data);
	SafeNumeric<uint32_t> *refc = reinterpret_cast<SafeNumeric<uint32_t> *>(block - 8);
	if (refc->postdecrement() != 1) {
		return; // Still in use by other holders.
	}

	if (!std::is_trivially_destructible<T>::value) {
		int32_t count = *reinterpret_cast<int32_t *>(block - 4);
		T *data = reinterpret_cast<T *>(p_data);
		for (int32_t i = 0; i < count; ++i) {
			data[i].~T();
		}
	}

	// The counts live in the allocator header's user bytes, so the block
	// is the pointer to the elements itself.
	Memory::free_static(p_data, true);
}

template <class T>
uint32_t CowData<T>::_copy_on_write() {
	if (!_ptr) {
		return 0;
	}

	SafeNumeric<uint32_t> *refc = _get_refcount();
	uint32_t rc = refc->get();
	if (unlikely(rc > 1)) {
		uint32_t current_size = *_get_size();

		uint32_t *mem_new = (uint32_t *)Memory::alloc_static(_get_alloc_size(current_size), true);
		CRASH_COND_MSG(!mem_new, "Out of memory while copying a shared buffer.");

		new (mem_new - 2, sizeof(SafeNumeric<uint32_t>), "") SafeNumeric<uint32_t>(1);
		*(mem_new - 1) = current_size;

		T *_data = (T *)(mem_new);

		if (std::is_trivially_copyable<T>::value) {
			memcpy(mem_new, _ptr, current_size * sizeof(T));
		} else {
			for (uint32_t i = 0; i < current_size; i++) {
				memnew_placement(&_data[i], T(_ptr[i]));
			}
		}

		_unref(_ptr);
		_ptr = _data;

		rc = 1;
	}
	return rc;
}

template <class T>
Error CowData<T>::resize(int p_size) {
	ERR_FAIL_COND_V(p_size < 0, ERR_INVALID_PARAMETER);

	int current_size = size();

	if (p_size == current_size) {
		return OK;
	}

	if (p_size == 0) {
		_unref(_ptr);
		_ptr = nullptr;
		return OK;
	}

	size_t alloc_size;
	ERR_FAIL_COND_V(!_get_alloc_size_checked(p_size, &alloc_size), ERR_OUT_OF_MEMORY);

	// Possibly changing size: make the block private first.
	uint32_t rc = _copy_on_write();

	size_t current_alloc_size = _get_alloc_size(current_size);

	if (p_size > current_size) {
		if (alloc_size != current_alloc_size) {
			if (current_size == 0) {
				uint32_t *ptr = (uint32_t *)Memory::alloc_static(alloc_size, true);
				ERR_FAIL_COND_V(!ptr, ERR_OUT_OF_MEMORY);
				*(ptr - 1) = 0;
				new (ptr - 2, sizeof(SafeNumeric<uint32_t>), "") SafeNumeric<uint32_t>(1);
				_ptr = (T *)ptr;
			} else {
				uint32_t *_ptrnew = (uint32_t *)Memory::realloc_static(_ptr, alloc_size, true);
				ERR_FAIL_COND_V(!_ptrnew, ERR_OUT_OF_MEMORY);
				new (_ptrnew - 2, sizeof(SafeNumeric<uint32_t>), "") SafeNumeric<uint32_t>(rc);
				_ptr = (T *)(_ptrnew);
			}
		}

		if (!std::is_trivially_constructible<T>::value) {
			for (int i = *_get_size(); i < p_size; i++) {
				memnew_placement(&_ptr[i], T);
			}
		}

		*_get_size() = p_size;

	} else if (p_size < current_size) {
		if (!std::is_trivially_destructible<T>::value) {
			for (int i = p_size; i < *_get_size(); i++) {
				T *t = &_ptr[i];
				t->~T();
			}
		}

		if (alloc_size != current_alloc_size) {
			uint32_t *_ptrnew = (uint32_t *)Memory::realloc_static(_ptr, alloc_size, true);
			if (!_ptrnew) {
				// The elements past the new size are already destroyed: the
				// holder must not keep counting them.
				*_get_size() = p_size;
			}
			ERR_FAIL_COND_V(!_ptrnew, ERR_OUT_OF_MEMORY);
			new (_ptrnew - 2, sizeof(SafeNumeric<uint32_t>), "") SafeNumeric<uint32_t>(rc);
			_ptr = (T *)(_ptrnew);
		}

		*_get_size() = p_size;
	}

	return OK;
}

template <class T>
int CowData<T>::find(const T &p_val, int p_from) const {
	int ret = -1;

	if (p_from < 0 || size() == 0) {
		return ret;
	}

	for (int i = p_from; i < size(); i++) {
		if (get(i) == p_val) {
			ret = i;
			break;
		}
	}

	return ret;
}

template <class T>
void CowData<T>::_ref(const CowData *p_from) {
	_ref(*p_from);
}

template <class T>
void CowData<T>::_ref(const CowData &p_from) {
	if (_ptr == p_from._ptr) {
		return; // Self-assignment, or both empty.
	}

	_unref(_ptr);
	_ptr = nullptr;

	if (!p_from._ptr) {
		return;
	}

	if (p_from._get_refcount()->conditional_increment() > 0) {
		_ptr = p_from._ptr;
	}
}

template <class T>
CowData<T>::~CowData() {
	_unref(_ptr);
}

#endif // COWDATA_H
