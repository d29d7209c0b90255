#ifndef POOL_VECTOR_H
#define POOL_VECTOR_H

#include "core/error_list.h"
#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/safe_refcount.h"
#include "core/sort_array.h"
#include "core/typedefs.h"
#include "core/ustring.h"

#include <new>
#include <type_traits>

class Mutex;

// The table of allocation records behind every non-empty PoolVector. The
// records are made once by setup(); the element storage itself comes from the
// engine allocator. The free list and the statistics change only under
// alloc_mutex; the per-record counts are atomics.
struct MemoryPool {
	struct Alloc {
		SafeNumeric<uint32_t> refcount; // PoolVector values sharing this record.
		SafeNumeric<uint32_t> lock; // Live Read and Write objects on it.
		void *mem = nullptr; // Null while size is 0.
		uint64_t size = 0; // Bytes: element count times element size.
		Alloc *free_list = nullptr; // Next free record while on the free list.
	};

	static Alloc *allocs;
	static Alloc *free_list;
	static uint32_t alloc_count;
	static uint32_t allocs_used;
	static Mutex alloc_mutex;
	static uint64_t total_memory;
	static uint64_t max_memory;

	static void setup(uint32_t p_max_allocs = (1 << 16));
	static void cleanup();

	// Takes a free record for p_size bytes (counted in total_memory at once),
	// with refcount 1 and lock 0; null when every record is in use.
	static Alloc *_take_alloc(uint64_t p_size);
	// Frees the record's storage, takes its size off total_memory and puts it
	// back on the free list. Its elements must already be destroyed.
	static void _return_alloc(Alloc *p_alloc);
	// Moves total_memory (and the peak) from a record's old size to its new
	// one. Out of line so that this header needs no mutex.
	static void _resized(uint64_t p_old_size, uint64_t p_new_size);
};

// Copy-on-write array over a MemoryPool record. Copies share the record; the
// first write through a shared copy gives that copy a private record.
template <class T>
class PoolVector {
	MemoryPool::Alloc *alloc = nullptr;

	// The element count is a 32-bit signed number.
	static constexpr int MAX_SIZE = 0x7FFFFFFF;

	static _FORCE_INLINE_ int _count_of(const MemoryPool::Alloc *p_alloc) {
		return p_alloc ? int(p_alloc->size / sizeof(T)) : 0;
	}

	static void _destroy_elements(MemoryPool::Alloc *p_alloc) {
		if (std::is_trivially_destructible<T>::value) {
			return;
		}
		p_alloc->lock.increment();
		T *elems = static_cast<T *>(p_alloc->mem);
		int count = _count_of(p_alloc);
		for (int i = 0; i < count; i++) {
			elems[i].~T();
		}
		p_alloc->lock.decrement();
	}

	// True when this array may be written in place (or has nothing to write).
	_FORCE_INLINE_ bool _is_private() const {
		return !alloc || alloc->refcount.get() == 1;
	}

	void _copy_on_write() {
		if (!alloc) {
			return;
		}
		if (alloc->refcount.get() == 1) {
			return; // Already private.
		}

		MemoryPool::Alloc *old_alloc = alloc;
		MemoryPool::Alloc *new_alloc = MemoryPool::_take_alloc(old_alloc->size);
		if (!new_alloc) {
			// The shared storage stays untouched; writers check _is_private().
			ERR_FAIL_MSG("All memory pool allocations are in use, can't COW.");
		}

		new_alloc->mem = Memory::alloc_static(old_alloc->size, false);
		if (!new_alloc->mem) {
			// The allocator printed its line; keep sharing the old record.
			MemoryPool::_return_alloc(new_alloc);
			return;
		}

		new_alloc->lock.increment();
		old_alloc->lock.increment();
		T *dst = static_cast<T *>(new_alloc->mem);
		const T *src = static_cast<const T *>(old_alloc->mem);
		int count = _count_of(old_alloc);
		for (int i = 0; i < count; i++) {
			new (&dst[i]) T(src[i]);
		}
		old_alloc->lock.decrement();
		new_alloc->lock.decrement();

		alloc = new_alloc;

		if (old_alloc->refcount.decrement() == 0) {
			// Every other holder let go meanwhile.
			_destroy_elements(old_alloc);
			MemoryPool::_return_alloc(old_alloc);
		}
	}

	void _reference(const PoolVector &p_from) {
		if (alloc == p_from.alloc) {
			return;
		}
		_unreference();
		if (!p_from.alloc) {
			return;
		}
		// Refuses a record whose last holder is releasing it right now.
		if (p_from.alloc->refcount.conditional_increment() != 0) {
			alloc = p_from.alloc;
		}
	}

	void _unreference() {
		if (!alloc) {
			return;
		}
		if (alloc->refcount.decrement() == 0) {
			_destroy_elements(alloc);
			MemoryPool::_return_alloc(alloc);
		}
		alloc = nullptr;
	}

public:
	class Access {
		friend class PoolVector;

	protected:
		MemoryPool::Alloc *alloc = nullptr;
		T *mem = nullptr;

		_FORCE_INLINE_ void _ref(MemoryPool::Alloc *p_alloc) {
			alloc = p_alloc;
			alloc->lock.increment();
			mem = static_cast<T *>(alloc->mem);
		}

		_FORCE_INLINE_ void _unref() {
			if (alloc) {
				alloc->lock.decrement();
				mem = nullptr;
				alloc = nullptr;
			}
		}

		_FORCE_INLINE_ void _assign(const Access &p_from) {
			if (alloc == p_from.alloc) {
				return;
			}
			_unref();
			if (p_from.alloc) {
				_ref(p_from.alloc);
			}
		}

		Access() {}

	public:
		// A copy must count itself: only Read and Write copy (through _assign).
		Access(const Access &) = delete;
		Access &operator=(const Access &) = delete;
		virtual ~Access() { _unref(); }

		void release() { _unref(); }
	};

	class Read : public Access {
	public:
		// No bounds test.
		_FORCE_INLINE_ const T &operator[](int p_index) const { return this->mem[p_index]; }
		_FORCE_INLINE_ const T *ptr() const { return this->mem; }

		Read &operator=(const Read &p_read) {
			this->_assign(p_read);
			return *this;
		}
		Read(const Read &p_read) :
				Access() { this->_assign(p_read); }
		Read() {}
	};

	class Write : public Access {
	public:
		// No bounds test.
		_FORCE_INLINE_ T &operator[](int p_index) const { return this->mem[p_index]; }
		_FORCE_INLINE_ T *ptr() const { return this->mem; }

		Write &operator=(const Write &p_write) {
			this->_assign(p_write);
			return *this;
		}
		Write(const Write &p_write) :
				Access() { this->_assign(p_write); }
		Write() {}
	};

	Read read() const {
		Read r;
		if (alloc) {
			r._ref(alloc);
		}
		return r;
	}

	// Empty when the array is empty, or when a shared record could not be
	// copied (the other holders' storage is never written).
	Write write() {
		Write w;
		if (alloc) {
			_copy_on_write();
			if (_is_private()) {
				w._ref(alloc);
			}
		}
		return w;
	}

	_FORCE_INLINE_ int size() const { return _count_of(alloc); }
	_FORCE_INLINE_ bool empty() const { return !alloc || alloc->size == 0; }

	void set(int p_index, const T &p_val) {
		ERR_FAIL_INDEX(p_index, size());
		Write w = write();
		if (!w.ptr()) {
			return;
		}
		w[p_index] = p_val;
	}

	// Stops the process on a bad index; callers check first.
	const T operator[](int p_index) const {
		CRASH_BAD_INDEX(p_index, size());
		Read r = read();
		return r[p_index];
	}

	T get(int p_index) const { return operator[](p_index); }

	Error resize(int p_size);

	void push_back(const T &p_val) {
		int s = size();
		ERR_FAIL_COND_MSG(s == MAX_SIZE, "PoolVector cannot grow beyond the largest size.");
		if (resize(s + 1) != OK) {
			return;
		}
		set(s, p_val);
	}

	void append(const T &p_val) { push_back(p_val); }

	void append_array(const PoolVector<T> &p_arr) {
		int ds = p_arr.size();
		if (ds == 0) {
			return;
		}
		int bs = size();
		ERR_FAIL_COND_MSG(ds > MAX_SIZE - bs, "PoolVector cannot grow beyond the largest size.");
		if (resize(bs + ds) != OK) {
			return;
		}
		Write w = write();
		if (!w.ptr()) {
			return;
		}
		Read r = p_arr.read();
		for (int i = 0; i < ds; i++) {
			w[bs + i] = r[i];
		}
	}

	void remove(int p_index) {
		int s = size();
		ERR_FAIL_INDEX(p_index, s);
		Write w = write();
		if (!w.ptr()) {
			return;
		}
		// Another access object would make the shrink fail after the move,
		// leaving the last element twice: refuse before touching anything.
		ERR_FAIL_COND_MSG(alloc->lock.get() > 1, "Can't resize PoolVector if locked.");
		for (int i = p_index; i < s - 1; i++) {
			w[i] = w[i + 1];
		}
		w.release();
		resize(s - 1);
	}

	Error insert(int p_pos, const T &p_val) {
		int s = size();
		ERR_FAIL_COND_V_MSG(s == MAX_SIZE, ERR_OUT_OF_MEMORY, "PoolVector cannot grow beyond the largest size.");
		ERR_FAIL_INDEX_V(p_pos, s + 1, ERR_INVALID_PARAMETER);
		Error err = resize(s + 1);
		if (err != OK) {
			return err;
		}
		Write w = write();
		if (!w.ptr()) {
			return ERR_OUT_OF_MEMORY;
		}
		for (int i = s; i > p_pos; i--) {
			w[i] = w[i - 1];
		}
		w[p_pos] = p_val;
		return OK;
	}

	void invert() {
		int s = size();
		if (s < 2) {
			return;
		}
		Write w = write();
		if (!w.ptr()) {
			return;
		}
		for (int i = 0; i < s / 2; i++) {
			T temp = w[i];
			w[i] = w[s - 1 - i];
			w[s - 1 - i] = temp;
		}
	}

	void fill(const T &p_val) {
		int s = size();
		if (s == 0) {
			return;
		}
		// A copy, in case the value lives in the storage being rewritten.
		T value = p_val;
		Write w = write();
		if (!w.ptr()) {
			return;
		}
		for (int i = 0; i < s; i++) {
			w[i] = value;
		}
	}

	int find(const T &p_val, int p_from = 0) const {
		const int s = size();
		if (p_from < 0 || p_from >= s) {
			return -1;
		}
		Read r = read();
		for (int i = p_from; i < s; i++) {
			if (r[i] == p_val) {
				return i;
			}
		}
		return -1;
	}

	int rfind(const T &p_val, int p_from = -1) const {
		const int s = size();
		if (p_from < 0) {
			p_from = s + p_from;
		}
		if (p_from < 0 || p_from >= s) {
			p_from = s - 1;
		}
		Read r = read();
		for (int i = p_from; i >= 0; i--) {
			if (r[i] == p_val) {
				return i;
			}
		}
		return -1;
	}

	int count(const T &p_val) const {
		const int s = size();
		int amount = 0;
		Read r = read();
		for (int i = 0; i < s; i++) {
			if (r[i] == p_val) {
				amount++;
			}
		}
		return amount;
	}

	bool has(const T &p_val) const { return find(p_val) != -1; }

	void sort() {
		int len = size();
		if (len == 0) {
			return;
		}
		Write w = write();
		if (!w.ptr()) {
			return;
		}
		SortArray<T> sorter;
		sorter.sort(w.ptr(), len);
	}

	PoolVector<T> subarray(int p_from, int p_to) const {
		if (p_from < 0) {
			p_from = size() + p_from;
		}
		if (p_to < 0) {
			p_to = size() + p_to;
		}

		ERR_FAIL_INDEX_V(p_from, size(), PoolVector<T>());
		ERR_FAIL_INDEX_V(p_to, size(), PoolVector<T>());

		PoolVector<T> slice;
		int span = 1 + p_to - p_from;
		if (slice.resize(span) != OK || span == 0) {
			return slice;
		}
		Read r = read();
		Write w = slice.write();
		for (int i = 0; i < span; ++i) {
			w[i] = r[p_from + i];
		}
		return slice;
	}

	// For String elements only.
	String join(const String &p_delimiter) const {
		String rs;
		int s = size();
		Read r = read();
		for (int i = 0; i < s; i++) {
			if (i > 0) {
				rs += p_delimiter;
			}
			rs += r[i];
		}
		return rs;
	}

	PoolVector &operator=(const PoolVector &p_pool_vector) {
		_reference(p_pool_vector);
		return *this;
	}
	PoolVector() {}
	PoolVector(const PoolVector &p_pool_vector) { _reference(p_pool_vector); }
	~PoolVector() { _unreference(); }
};

template <class T>
Error PoolVector<T>::resize(int p_size) {
	ERR_FAIL_COND_V_MSG(p_size < 0, ERR_INVALID_PARAMETER, "Size of PoolVector cannot be negative.");
	// The byte size must not wrap for large element types.
	const uint64_t max_elements = uint64_t(~size_t(0)) / sizeof(T);
	ERR_FAIL_COND_V_MSG((uint64_t)p_size > max_elements, ERR_OUT_OF_MEMORY, "Size of PoolVector is too large.");

	if (alloc == nullptr) {
		if (p_size == 0) {
			return OK;
		}
		alloc = MemoryPool::_take_alloc(0);
		if (!alloc) {
			ERR_FAIL_V_MSG(ERR_OUT_OF_MEMORY, "All memory pool allocations are in use.");
		}
	}

	ERR_FAIL_COND_V_MSG(alloc->lock.get() > 0, ERR_LOCKED, "Can't resize PoolVector if locked.");

	size_t new_size = sizeof(T) * (size_t)p_size;
	if (alloc->size == new_size) {
		return OK;
	}

	if (p_size == 0) {
		_unreference();
		return OK;
	}

	_copy_on_write();
	if (!_is_private()) {
		return ERR_OUT_OF_MEMORY; // The copy was refused and reported.
	}

	int cur_elements = _count_of(alloc);
	uint64_t old_size = alloc->size;

	if (p_size > cur_elements) {
		void *mem = old_size == 0 ? Memory::alloc_static(new_size, false) : Memory::realloc_static(alloc->mem, new_size, false);
		if (!mem) {
			// The allocator printed its line. The array keeps the storage it
			// had; a record taken just now for an empty array goes back.
			if (old_size == 0) {
				_unreference();
			}
			return ERR_OUT_OF_MEMORY;
		}
		alloc->mem = mem;
		alloc->size = new_size;
	}

	MemoryPool::_resized(old_size, new_size);

	if (p_size > cur_elements) {
		Write w;
		w._ref(alloc);
		// Value-initialised: plain types start at zero, never as leftovers.
		for (int i = cur_elements; i < p_size; i++) {
			new (&w[i]) T();
		}
	} else {
		{
			Write w;
			w._ref(alloc);
			for (int i = p_size; i < cur_elements; i++) {
				w[i].~T();
			}
		}
		void *mem = Memory::realloc_static(alloc->mem, new_size, false);
		// A refused shrink keeps the larger block, which still holds the rest.
		if (mem) {
			alloc->mem = mem;
		}
		alloc->size = new_size;
	}

	return OK;
}

#endif // POOL_VECTOR_H
