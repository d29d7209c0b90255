#ifndef SLOT_POOL_H
#define SLOT_POOL_H

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/typedefs.h"

#include <new>

// Storage for the entries of the hash maps: slots of T, named by 32-bit ids,
// in chunks that never move, so an entry keeps its address for as long as it
// lives. Chunk c holds BASE << c slots, so ids map to addresses with a few
// bit operations and a big map needs few chunks. Freed slots are reused
// (newest first) before fresh ones are handed out.
//
// The pool only hands out raw slots: its owner constructs and destroys the
// entries, and must destroy every live one before reset().
template <class T>
class SlotPool {
public:
	static constexpr uint32_t NONE = 0xFFFFFFFF;

private:
	static constexpr uint32_t BASE_SHIFT = 2;

	// A free slot keeps the id of the next free slot in its first bytes.
	union Slot {
		alignas(T) uint8_t data[sizeof(T)];
		uint32_t next_free;
	};

	Slot **chunks = nullptr;
	uint32_t used = 0;     // Slots handed out at least once: ids [0, used).
	uint32_t capacity = 0; // Slots of the allocated chunks.
	uint32_t free_head = NONE;
	uint8_t chunk_count = 0;
	uint8_t table_size = 0; // Room of the chunk table.

	_FORCE_INLINE_ static uint32_t _chunk_of(uint32_t p_id) {
		return 31 - __builtin_clz((p_id >> BASE_SHIFT) + 1);
	}

	_FORCE_INLINE_ static uint32_t _chunk_start(uint32_t p_chunk) {
		return ((uint32_t(1) << p_chunk) - 1) << BASE_SHIFT;
	}

	_FORCE_INLINE_ Slot *_slot(uint32_t p_id) const {
		const uint32_t c = _chunk_of(p_id);
		return chunks[c] + (p_id - _chunk_start(c));
	}

	bool _add_chunk() {
		if (chunk_count == table_size) {
			const uint32_t new_size = table_size ? table_size * 2 : 4;
			Slot **new_table = (Slot **)Memory::realloc_static(chunks, sizeof(Slot *) * new_size);
			ERR_FAIL_COND_V_MSG(!new_table, false, "Out of memory.");
			chunks = new_table;
			table_size = uint8_t(new_size);
		}
		const uint32_t slots = uint32_t(1) << (BASE_SHIFT + chunk_count);
		Slot *chunk = (Slot *)Memory::alloc_static(sizeof(Slot) * slots);
		ERR_FAIL_COND_V_MSG(!chunk, false, "Out of memory.");
		chunks[chunk_count++] = chunk;
		capacity += slots;
		return true;
	}

public:
	_FORCE_INLINE_ T *get(uint32_t p_id) const { return (T *)_slot(p_id)->data; }

	// A free slot's id, or NONE when no memory is left.
	uint32_t alloc() {
		if (free_head != NONE) {
			const uint32_t id = free_head;
			free_head = _slot(id)->next_free;
			return id;
		}
		if (used == capacity && !_add_chunk()) {
			return NONE;
		}
		return used++;
	}

	// The caller has destroyed the entry.
	void free(uint32_t p_id) {
		_slot(p_id)->next_free = free_head;
		free_head = p_id;
	}

	// Makes room for p_count fresh ids, [used, used + p_count), in one go.
	bool reserve(uint32_t p_count) {
		while (capacity - used < p_count) {
			if (!_add_chunk()) {
				return false;
			}
		}
		return true;
	}

	// Frees every chunk; live entries must have been destroyed.
	void reset() {
		for (uint32_t i = 0; i < chunk_count; i++) {
			Memory::free_static(chunks[i]);
		}
		if (chunks) {
			Memory::free_static(chunks);
		}
		chunks = nullptr;
		used = 0;
		capacity = 0;
		free_head = NONE;
		chunk_count = 0;
		table_size = 0;
	}

	// Takes the same ids as p_from, free ones included, so that an index of
	// ids can be copied as it is. The caller constructs the live entries.
	bool copy_layout(const SlotPool &p_from) {
		reset();
		if (!reserve(p_from.used)) {
			return false;
		}
		used = p_from.used;
		free_head = p_from.free_head;
		for (uint32_t id = p_from.free_head; id != NONE; id = p_from._slot(id)->next_free) {
			_slot(id)->next_free = p_from._slot(id)->next_free;
		}
		return true;
	}

	// Hands over everything to this (empty) pool.
	void take(SlotPool &p_from) {
		reset();
		chunks = p_from.chunks;
		used = p_from.used;
		capacity = p_from.capacity;
		free_head = p_from.free_head;
		chunk_count = p_from.chunk_count;
		table_size = p_from.table_size;
		p_from.chunks = nullptr;
		p_from.used = 0;
		p_from.capacity = 0;
		p_from.free_head = NONE;
		p_from.chunk_count = 0;
		p_from.table_size = 0;
	}

	constexpr SlotPool() {}
	SlotPool(const SlotPool &) = delete;
	SlotPool &operator=(const SlotPool &) = delete;
	~SlotPool() { reset(); }
};

#endif // SLOT_POOL_H
