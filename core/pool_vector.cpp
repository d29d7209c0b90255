#include "core/pool_vector.h"

#include "core/os/mutex.h"

MemoryPool::Alloc *MemoryPool::allocs = nullptr;
MemoryPool::Alloc *MemoryPool::free_list = nullptr;
uint32_t MemoryPool::alloc_count = 0;
uint32_t MemoryPool::allocs_used = 0;
Mutex MemoryPool::alloc_mutex;
uint64_t MemoryPool::total_memory = 0;
uint64_t MemoryPool::max_memory = 0;

void MemoryPool::setup(uint32_t p_max_allocs) {
	MutexLock lock(alloc_mutex);
	ERR_FAIL_COND_MSG(allocs != nullptr, "MemoryPool is already set up.");
	ERR_FAIL_COND(p_max_allocs == 0);

	allocs = memnew_arr(Alloc, p_max_allocs);
	if (!allocs) {
		// The array allocation printed its line. Without records every
		// non-empty array is refused as if the pool were full.
		alloc_count = 0;
		allocs_used = 0;
		free_list = nullptr;
		return;
	}
	alloc_count = p_max_allocs;
	allocs_used = 0;

	for (uint32_t i = 0; i < alloc_count - 1; i++) {
		allocs[i].free_list = &allocs[i + 1];
	}
	free_list = &allocs[0];
}

void MemoryPool::cleanup() {
	MutexLock lock(alloc_mutex);
	// Checked before freeing: arrays still holding records would otherwise
	// point into a freed table when they are released later. The table is
	// kept in that case (a later cleanup frees it once they are gone).
	ERR_FAIL_COND_MSG(allocs_used > 0, "There are still MemoryPool allocs in use at exit!");

	memdelete_arr(allocs);
	allocs = nullptr;
	free_list = nullptr;
	alloc_count = 0;
}

MemoryPool::Alloc *MemoryPool::_take_alloc(uint64_t p_size) {
	MutexLock lock(alloc_mutex);
	if (allocs_used == alloc_count) {
		return nullptr;
	}
	Alloc *a = free_list;
	free_list = a->free_list;
	a->free_list = nullptr;
	allocs_used++;

	a->size = p_size;
	total_memory += p_size;
	if (total_memory > max_memory) {
		max_memory = total_memory;
	}

	a->refcount.set(1);
	a->lock.set(0);
	return a;
}

void MemoryPool::_return_alloc(Alloc *p_alloc) {
	uint64_t size = p_alloc->size;
	if (p_alloc->mem) {
		Memory::free_static(p_alloc->mem, false);
		p_alloc->mem = nullptr;
	}
	p_alloc->size = 0;

	MutexLock lock(alloc_mutex);
	total_memory -= size;
	p_alloc->free_list = free_list;
	free_list = p_alloc;
	allocs_used--;
}

void MemoryPool::_resized(uint64_t p_old_size, uint64_t p_new_size) {
	MutexLock lock(alloc_mutex);
	total_memory -= p_old_size;
	total_memory += p_new_size;
	if (total_memory > max_memory) {
		max_memory = total_memory;
	}
}
