#include "core/bit_field_dynamic.h"
#include "core/os/memory.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> bytes_of(const BitFieldDynamic &p_field) {
	std::vector<int> out;
	for (uint32_t i = 0; i < p_field.get_num_bytes(); i++) {
		out.push_back(p_field.get_data()[i]);
	}
	return out;
}

typedef std::vector<int> Bytes;

} // namespace

TEST(BitFieldDynamic, FreshAndZeroSizedFieldsHoldNoStorage) {
	const uint64_t start = Memory::get_mem_usage();
	BitFieldDynamic f;
	EXPECT_EQ(f.get_num_bits(), 0u);
	EXPECT_EQ(f.get_num_bytes(), 0u);
	EXPECT_EQ(f.get_data(), nullptr);

	f.create(0, true);
	f.blank(true);
	f.invert();
	EXPECT_EQ(f.get_num_bits(), 0u);
	EXPECT_EQ(f.get_num_bytes(), 0u);
	EXPECT_EQ(f.get_data(), nullptr);
	EXPECT_EQ(Memory::get_mem_usage(), start);
}

TEST(BitFieldDynamic, CreateSizesAndZeroes) {
	// One byte more than needed on multiples of 8.
	struct Case {
		uint32_t bits;
		uint32_t bytes;
	} cases[] = { { 1, 1 }, { 7, 1 }, { 8, 2 }, { 9, 2 }, { 16, 3 }, { 20, 3 }, { 1000, 126 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.bits);
		BitFieldDynamic f;
		f.create(c.bits, true);
		EXPECT_EQ(f.get_num_bits(), c.bits);
		EXPECT_EQ(f.get_num_bytes(), c.bytes);
		EXPECT_EQ(bytes_of(f), Bytes(c.bytes, 0));
	}
}

TEST(BitFieldDynamic, BitLayoutBlankAndInvert) {
	BitFieldDynamic f;
	f.create(20, true);
	for (uint32_t b : { 0u, 9u, 15u, 19u }) {
		f.set_bit(b);
	}
	EXPECT_EQ(bytes_of(f), (Bytes{ 0x01, 0x82, 0x08 })); // Bit 0 is the low bit of byte 0.
	for (uint32_t b = 0; b < 20; b++) {
		EXPECT_EQ(f.get_bit(b), b == 0 || b == 9 || b == 15 || b == 19) << b;
	}
	f.set_bit(9); // Setting twice keeps it set.
	EXPECT_TRUE(f.get_bit(9));

	f.invert();
	EXPECT_EQ(bytes_of(f), (Bytes{ 0xFE, 0x7D, 0xF7 }));
	f.blank(true);
	EXPECT_EQ(bytes_of(f), (Bytes{ 0xFF, 0xFF, 0xFF }));
	f.invert();
	EXPECT_EQ(bytes_of(f), (Bytes{ 0, 0, 0 }));
	f.set_bit(3);
	f.blank(false);
	EXPECT_EQ(bytes_of(f), (Bytes{ 0, 0, 0 }));
	EXPECT_FALSE(f.get_bit(3));
}

TEST(BitFieldDynamic, CopyFrom) {
	BitFieldDynamic src;
	src.create(20, true);
	src.set_bit(1);
	src.set_bit(12);
	src.set_bit(18);

	BitFieldDynamic dst;
	dst.create(100, true);
	dst.blank(true);
	dst.copy_from(src);
	EXPECT_EQ(dst.get_num_bits(), 20u);
	EXPECT_EQ(bytes_of(dst), bytes_of(src));
	EXPECT_EQ(bytes_of(dst), (Bytes{ 0x02, 0x10, 0x04 }));
	EXPECT_NE(dst.get_data(), src.get_data()); // Its own storage.

	// Copying itself changes nothing.
	dst.copy_from(dst);
	EXPECT_EQ(bytes_of(dst), (Bytes{ 0x02, 0x10, 0x04 }));

	// Copying an empty field empties the target.
	BitFieldDynamic none;
	dst.copy_from(none);
	EXPECT_EQ(dst.get_num_bits(), 0u);
	EXPECT_EQ(dst.get_data(), nullptr);
}

TEST(BitFieldDynamic, StorageIsReleased) {
	const uint64_t start = Memory::get_mem_usage();
	{
		BitFieldDynamic f;
		f.create(64, true);
		const uint64_t one = Memory::get_mem_usage();
		EXPECT_EQ(one - start, 9u);
		f.create(64, true); // The old storage goes first.
		EXPECT_EQ(Memory::get_mem_usage(), one);
		f.destroy();
		f.destroy(); // Harmless twice.
		EXPECT_EQ(f.get_num_bits(), 0u);
		EXPECT_EQ(f.get_num_bytes(), 0u);
		EXPECT_EQ(Memory::get_mem_usage(), start);
		f.create(5, true);
	}
	EXPECT_EQ(Memory::get_mem_usage(), start); // The destructor releases.
}

TEST(BitFieldDynamic, OutOfRangeBitsAreRefused) {
	BitFieldDynamic f;
	f.create(8, true);
	ErrorCapture cap;
	f.set_bit(8); // Inside the spare byte, but past the requested bits.
	EXPECT_FALSE(f.get_bit(8));
	f.set_bit(4000000000u);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
	                            "Index p_bit = 8 is out of bounds (num_bits = 8).",
	                            "Index p_bit = 8 is out of bounds (num_bits = 8).",
	                            "Index p_bit = 4000000000 is out of bounds (num_bits = 8).",
	                        }));
	EXPECT_EQ(cap.records[0].function, "set_bit");
	EXPECT_EQ(cap.records[1].function, "get_bit");
	EXPECT_EQ(bytes_of(f), (Bytes{ 0, 0 }));

	BitFieldDynamic empty;
	cap.clear();
	EXPECT_FALSE(empty.get_bit(0));
	empty.set_bit(0);
	EXPECT_EQ(cap.count(), 2u);
}
