#ifndef MEMORY_H
#define MEMORY_H

#include "core/error_macros.h"
#include "core/safe_refcount.h"

#include <new>
#include <type_traits>

// The engine allocator. Every block carries a 16-byte header: bytes 0-7 hold
// the requested size, bytes 8-15 belong to the block's user (the copy-on-write
// buffer keeps its counts there, arrays their element count). The header keeps
// the 16-byte alignment of the system allocator.
class Memory {
	static SafeNumeric<uint64_t> mem_usage;
	static SafeNumeric<uint64_t> max_usage;
	static SafeNumeric<uint64_t> alloc_count;

	Memory();

public:
	static constexpr size_t HEADER_SIZE = 16;

	static void *alloc_static(size_t p_bytes, bool p_pad_align = false);
	static void *realloc_static(void *p_memory, size_t p_bytes, bool p_pad_align = false);
	static void free_static(void *p_ptr, bool p_pad_align = false);

	// All bits set: the amount of available memory is not known.
	static uint64_t get_mem_available();
	static uint64_t get_mem_usage();
	static uint64_t get_mem_max_usage();
	static uint64_t get_alloc_count();
};

// Sizes are 32-bit signed: the most bytes one buffer (a Vector, a String, the
// data of one call) can hold.
static constexpr int64_t MAX_BUFFER_SIZE = INT32_MAX;

class DefaultAllocator {
public:
	_FORCE_INLINE_ static void *alloc(size_t p_memory) { return Memory::alloc_static(p_memory, false); }
	_FORCE_INLINE_ static void free(void *p_ptr) { Memory::free_static(p_ptr, false); }
};

// noexcept matters: it tells the compiler these may return null, so a failed
// allocation skips the constructor and memnew yields null instead of
// constructing at address 0.
void *operator new(size_t p_size, const char *p_description) noexcept; // Engine objects: same as alloc_static.
void *operator new(size_t p_size, void *(*p_allocfunc)(size_t p_size)) noexcept; // Through the given allocation function.
void *operator new(size_t p_size, void *p_pointer, size_t check, const char *p_description) noexcept; // Placement.

// Matching deletes, called only if a constructor throws (never: no exceptions).
void operator delete(void *p_mem, const char *p_description);
void operator delete(void *p_mem, void *(*p_allocfunc)(size_t p_size));
void operator delete(void *p_mem, void *p_pointer, size_t check, const char *p_description);

#define memalloc(m_size) Memory::alloc_static(m_size)
#define memrealloc(m_mem, m_size) Memory::realloc_static(m_mem, m_size)
#define memfree(m_mem) Memory::free_static(m_mem)

// Objects get their post-initialise and pre-delete notifications through these
// hooks; the object model adds overloads for its own classes. Everything else
// takes the plain path.
_ALWAYS_INLINE_ void postinitialize_handler(void *) {}
_ALWAYS_INLINE_ bool predelete_handler(void *) {
	return true;
}

template <class T>
_ALWAYS_INLINE_ T *_post_initialize(T *p_obj) {
	if (p_obj) {
		postinitialize_handler(p_obj);
	}
	return p_obj;
}

#define memnew(m_class) _post_initialize(new ("") m_class)
#define memnew_allocator(m_class, m_allocator) _post_initialize(new (m_allocator::alloc) m_class)
#define memnew_placement(m_placement, m_class) _post_initialize(new (m_placement, sizeof(m_class), "") m_class)

template <class T>
void memdelete(T *p_class) {
	if (!predelete_handler(p_class)) {
		return; // Refused by the object.
	}
	if (!std::is_trivially_destructible<T>::value) {
		p_class->~T();
	}
	Memory::free_static(p_class, false);
}

template <class T, class A>
void memdelete_allocator(T *p_class) {
	if (!predelete_handler(p_class)) {
		return;
	}
	if (!std::is_trivially_destructible<T>::value) {
		p_class->~T();
	}
	A::free(p_class);
}

#define memdelete_notnull(m_v) \
	{                          \
		if (m_v) {             \
			memdelete(m_v);    \
		}                      \
	}

#define memnew_arr(m_class, m_count) memnew_arr_template<m_class>(m_count)

// Arrays keep their element count in header bytes 8-15 (just before the
// returned pointer), so that memdelete_arr can destroy every element.
template <typename T>
T *memnew_arr_template(size_t p_elements, const char *p_descr = "") {
	(void)p_descr;
	if (p_elements == 0) {
		return nullptr;
	}
	T *failptr = nullptr;
	// A count whose byte size overflows is refused instead of wrapping.
	ERR_FAIL_COND_V(p_elements > SIZE_MAX / sizeof(T), failptr);
	size_t len = sizeof(T) * p_elements;
	uint64_t *mem = (uint64_t *)Memory::alloc_static(len, true);
	ERR_FAIL_COND_V(!mem, failptr);
	*(mem - 1) = p_elements;

	if (!std::is_trivially_constructible<T>::value) {
		T *elems = (T *)mem;
		for (size_t i = 0; i < p_elements; i++) {
			new (&elems[i], sizeof(T), p_descr) T;
		}
	}
	return (T *)mem;
}

// The element count of an array made by memnew_arr.
template <typename T>
size_t memarr_len(const T *p_class) {
	uint64_t *ptr = (uint64_t *)p_class;
	return *(ptr - 1);
}

template <typename T>
void memdelete_arr(T *p_class) {
	if (!p_class) {
		return;
	}
	uint64_t *ptr = (uint64_t *)p_class;
	if (!std::is_trivially_destructible<T>::value) {
		uint64_t elem_count = *(ptr - 1);
		for (uint64_t i = 0; i < elem_count; i++) {
			p_class[i].~T();
		}
	}
	Memory::free_static(ptr, true);
}

#endif // MEMORY_H
