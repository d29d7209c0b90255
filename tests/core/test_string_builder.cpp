#include "core/string_builder.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

} // namespace

TEST(StringBuilder, JoinsPiecesInOrder) {
	StringBuilder sb;
	sb.append(String("ab")).append("cd").append(String());
	EXPECT_EQ(sb.get_string_length(), 4u);
	EXPECT_EQ(sb.num_strings_appended(), 2);
	EXPECT_EQ(u8(sb.as_string()), "abcd");

	// Joining leaves the builder as it was; it can grow and join again.
	EXPECT_TRUE(sb.as_string() == sb.as_string());
	sb.append("e").append(String("f"));
	EXPECT_EQ(u8(sb.as_string()), "abcdef");
	EXPECT_EQ(sb.as_string().length(), 6);
}

TEST(StringBuilder, EmptyPieces) {
	StringBuilder sb;
	EXPECT_TRUE(sb.as_string().empty());
	EXPECT_EQ(sb.as_string().size(), 0);

	// An empty 8-bit text is recorded as a piece of length 0; an empty
	// String is not recorded.
	sb.append("");
	sb.append(String());
	EXPECT_EQ(sb.num_strings_appended(), 1);
	EXPECT_EQ(sb.get_string_length(), 0u);
	EXPECT_TRUE(sb.as_string().empty());

	sb.append("x").append("").append(String("y"));
	EXPECT_EQ(sb.num_strings_appended(), 4);
	EXPECT_EQ(u8(sb.as_string()), "xy");
}

TEST(StringBuilder, PiecesKeepTheirCharacters) {
	// A wide piece keeps its codes; an 8-bit piece is read as Latin-1.
	CharType wide[] = { 0x20AC, 0, 'z' };
	String w;
	w.copy_from_unchecked(wide, 3);

	StringBuilder sb;
	sb.append("caf\xE9 ").append(w);
	String s = sb.as_string();
	ASSERT_EQ(s.length(), 8);
	const CharType expected[] = { 'c', 'a', 'f', 0xE9, ' ', 0x20AC, 0, 'z' };
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(s[i], expected[i]) << i;
	}
	EXPECT_EQ(s[8], 0);
	EXPECT_EQ(u8(s.substr(0, 5)), "caf\xC3\xA9 ");
}

TEST(StringBuilder, StringPiecesAreShared) {
	String big("shared piece");
	StringBuilder sb;
	sb.append(big);
	// Changing the caller's String after appending does not change the piece.
	big += "!";
	EXPECT_EQ(u8(sb.as_string()), "shared piece");
}
