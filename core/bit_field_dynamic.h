#ifndef BIT_FIELD_DYNAMIC_H
#define BIT_FIELD_DYNAMIC_H

// A bit array whose length is chosen at run time (one visited-mark per room
// in the culling walks). Bit i is bit (i mod 8) of byte i / 8.

#include "core/typedefs.h"

class BitFieldDynamic {
	uint8_t *data = nullptr;
	uint32_t num_bytes = 0;
	uint32_t num_bits = 0;

public:
	// Releases any storage, then holds p_num_bits bits (in p_num_bits / 8 + 1
	// bytes; none for 0 bits), zeroed when p_blank is set.
	void create(uint32_t p_num_bits, bool p_blank = true);
	void destroy();
	// Every held byte to 0xFF (true) or 0 (false).
	void blank(bool p_set_or_zero = true);
	void invert();
	void copy_from(const BitFieldDynamic &p_source);

	uint32_t get_num_bits() const { return num_bits; }
	uint32_t get_num_bytes() const { return num_bytes; }
	const uint8_t *get_data() const { return data; }

	// An index at or past get_num_bits() is reported and reads as unset.
	bool get_bit(uint32_t p_bit) const;
	// An index at or past get_num_bits() is reported and changes nothing.
	void set_bit(uint32_t p_bit);

	BitFieldDynamic() {}
	~BitFieldDynamic() { destroy(); }
	// Owns its storage: copy explicitly with copy_from.
	BitFieldDynamic(const BitFieldDynamic &) = delete;
	BitFieldDynamic &operator=(const BitFieldDynamic &) = delete;
};

#endif // BIT_FIELD_DYNAMIC_H
