#include "core/os/memory.h"

#include <cstdlib>
#include <cstring>

SafeNumeric<uint64_t> Memory::mem_usage;
SafeNumeric<uint64_t> Memory::max_usage;
SafeNumeric<uint64_t> Memory::alloc_count;

void *operator new(size_t p_size, const char *p_description) noexcept {
	(void)p_description;
	return Memory::alloc_static(p_size, false);
}

void *operator new(size_t p_size, void *(*p_allocfunc)(size_t p_size)) noexcept {
	return p_allocfunc(p_size);
}

void *operator new(size_t p_size, void *p_pointer, size_t check, const char *p_description) noexcept {
	(void)p_size;
	(void)check;
	(void)p_description;
	return p_pointer;
}

void operator delete(void *p_mem, const char *p_description) {
	(void)p_description;
	Memory::free_static(p_mem, false);
}

void operator delete(void *p_mem, void *(*p_allocfunc)(size_t p_size)) {
	(void)p_allocfunc;
	Memory::free_static(p_mem, false);
}

void operator delete(void *p_mem, void *p_pointer, size_t check, const char *p_description) {
	(void)p_mem;
	(void)p_pointer;
	(void)check;
	(void)p_description;
}

void *Memory::alloc_static(size_t p_bytes, bool p_pad_align) {
	(void)p_pad_align;
	// A size within 16 bytes of the address space would wrap when the header
	// is added and hand out a tiny block as if it were the requested one.
	void *mem = (p_bytes > SIZE_MAX - HEADER_SIZE) ? nullptr : malloc(p_bytes + HEADER_SIZE);

	ERR_FAIL_COND_V(!mem, nullptr);

	alloc_count.increment();

	uint8_t *s8 = (uint8_t *)mem;
	*(uint64_t *)s8 = p_bytes;

	uint64_t new_mem_usage = mem_usage.add(p_bytes);
	max_usage.exchange_if_greater(new_mem_usage);

	return s8 + HEADER_SIZE;
}

void *Memory::realloc_static(void *p_memory, size_t p_bytes, bool p_pad_align) {
	if (p_memory == nullptr) {
		return alloc_static(p_bytes, p_pad_align);
	}

	uint8_t *mem = (uint8_t *)p_memory;
	mem -= HEADER_SIZE;
	uint64_t *s = (uint64_t *)mem;

	// Refused before touching the counters: the block stays as it was.
	ERR_FAIL_COND_V(p_bytes > SIZE_MAX - HEADER_SIZE, nullptr);

	if (p_bytes > *s) {
		uint64_t new_mem_usage = mem_usage.add(p_bytes - *s);
		max_usage.exchange_if_greater(new_mem_usage);
	} else {
		mem_usage.sub(*s - p_bytes);
	}

	if (p_bytes == 0) {
		free(mem);
		alloc_count.decrement();
		return nullptr;
	}

	*s = p_bytes;
	mem = (uint8_t *)realloc(mem, p_bytes + HEADER_SIZE);
	// On failure the old block stays valid; its header already holds the new
	// size, matching the counter, so a later free keeps both consistent.
	ERR_FAIL_COND_V(!mem, nullptr);

	s = (uint64_t *)mem;
	*s = p_bytes;
	return mem + HEADER_SIZE;
}

void Memory::free_static(void *p_ptr, bool p_pad_align) {
	(void)p_pad_align;
	ERR_FAIL_COND(p_ptr == nullptr);

	uint8_t *mem = (uint8_t *)p_ptr;
	mem -= HEADER_SIZE;

	alloc_count.decrement();
	uint64_t size = *((uint64_t *)mem);
	mem_usage.sub(size);

	free(mem);
}

uint64_t Memory::get_mem_available() {
	return UINT64_MAX;
}

uint64_t Memory::get_mem_usage() {
	return mem_usage.get();
}

uint64_t Memory::get_mem_max_usage() {
	return max_usage.get();
}

uint64_t Memory::get_alloc_count() {
	return alloc_count.get();
}
