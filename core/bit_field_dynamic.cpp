#include "core/bit_field_dynamic.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <cstring>

void BitFieldDynamic::create(uint32_t p_num_bits, bool p_blank) {
	destroy();

	if (!p_num_bits) {
		return;
	}

	// One byte more than needed when the count is a multiple of 8.
	uint32_t bytes = (p_num_bits / 8) + 1;
	data = (uint8_t *)memalloc(bytes);
	if (!data) {
		return; // The allocator has reported; the field stays empty.
	}
	num_bytes = bytes;
	num_bits = p_num_bits;

	if (p_blank) {
		blank(false);
	}
}

void BitFieldDynamic::destroy() {
	if (data) {
		memfree(data);
		data = nullptr;
	}
	num_bytes = 0;
	num_bits = 0;
}

void BitFieldDynamic::blank(bool p_set_or_zero) {
	if (data) {
		memset(data, p_set_or_zero ? 0xFF : 0, num_bytes);
	}
}

void BitFieldDynamic::invert() {
	for (uint32_t i = 0; i < num_bytes; i++) {
		data[i] = ~data[i];
	}
}

void BitFieldDynamic::copy_from(const BitFieldDynamic &p_source) {
	if (&p_source == this) {
		return; // Recreating first would free the bytes to be copied.
	}
	create(p_source.num_bits, false);
	if (data && p_source.data) {
		memcpy(data, p_source.data, MIN(num_bytes, p_source.num_bytes));
	}
}

bool BitFieldDynamic::get_bit(uint32_t p_bit) const {
	ERR_FAIL_UNSIGNED_INDEX_V(p_bit, num_bits, false);
	return (data[p_bit / 8] & (1 << (p_bit % 8))) != 0;
}

void BitFieldDynamic::set_bit(uint32_t p_bit) {
	ERR_FAIL_UNSIGNED_INDEX(p_bit, num_bits);
	data[p_bit / 8] |= (1 << (p_bit % 8));
}
