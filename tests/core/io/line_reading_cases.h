#ifndef LINE_READING_CASES_H
#define LINE_READING_CASES_H

// Texts whose lines every file kind reads alike, and the byte-at-a-time
// reading that its get_line must match.

#include "core/os/file_access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<std::string> line_reading_cases() {
	std::string long_line;
	for (int i = 0; i < 700; i++) {
		long_line += char('a' + i % 26);
	}
	std::vector<std::string> cases = {
		"",
		"\n",
		"one",
		"one\ntwo\n",
		"one\ntwo",
		"crlf\r\nlines\r\n",
		"lone\rcarriage\r\r\nreturns\r",
		std::string("zero\0ends\0\0line\n", 17),
		std::string("\0", 1),
		"caf\xc3\xa9\n\xe2\x82\xac 12\r\n\xf0\x9f\x98\x80",
		"\n\n\nempty lines\n\n",
		long_line + "\r\n" + long_line + long_line + "\n" + long_line,
	};
	// Line ends at every offset around the edges of small blocks.
	std::string edges;
	for (int i = 0; i < 300; i++) {
		edges += std::string(size_t(i % 37), char('A' + i % 26)) + (i % 3 ? "\n" : "\r\n");
	}
	cases.push_back(edges);
	return cases;
}

// get_line as a loop of get_8 calls: a line ends at a line feed or a zero
// byte (both consumed) or at the end of the file; carriage returns are
// dropped.
inline String line_by_bytes(FileAccess *p_file) {
	std::string bytes;
	while (true) {
		const uint8_t c = p_file->get_8();
		if (p_file->eof_reached() || c == '\n' || c == 0) {
			break;
		}
		if (c != '\r') {
			bytes += char(c);
		}
	}
	return String::utf8(bytes.c_str(), int(bytes.size()));
}

// Reads both files line by line to the end: the same lines, positions and
// end flags.
inline void expect_same_lines(FileAccess *p_file, FileAccess *p_reference, const std::string &p_case) {
	for (int line = 0; !p_reference->eof_reached(); line++) {
		ASSERT_LT(line, 100000) << p_case;
		const String expected = line_by_bytes(p_reference);
		ASSERT_EQ(p_file->get_line(), expected) << "line " << line << " of case " << testing::PrintToString(p_case);
		ASSERT_EQ(p_file->get_position(), p_reference->get_position()) << "line " << line;
		ASSERT_EQ(p_file->eof_reached(), p_reference->eof_reached()) << "line " << line;
	}
	EXPECT_TRUE(p_file->eof_reached());
}

#endif // LINE_READING_CASES_H
