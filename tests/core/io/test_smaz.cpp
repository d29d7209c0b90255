#include "core/io/smaz.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string bytes(std::initializer_list<int> p_values) {
	std::string s;
	for (int v : p_values) {
		s += char(uint8_t(v));
	}
	return s;
}

// Compresses into a buffer of exactly the size compress asks for, so that
// AddressSanitizer sees any write past the end.
std::string compress(const std::string &p_in) {
	int needed = smaz_compress(p_in.data(), int(p_in.size()), nullptr, 0);
	if (needed == 0) {
		return std::string();
	}
	std::unique_ptr<char[]> out(new char[needed]);
	int written = smaz_compress(p_in.data(), int(p_in.size()), out.get(), needed);
	EXPECT_EQ(written, needed);
	return std::string(out.get(), size_t(written));
}

// Decompresses into a heap buffer of exactly p_out_len bytes, pre-filled
// with '#'. On failure (-1) the whole buffer is handed back.
int decompress(const std::string &p_in, int p_out_len, std::string &r_out) {
	std::unique_ptr<char[]> out(new char[p_out_len > 0 ? p_out_len : 1]);
	memset(out.get(), '#', size_t(p_out_len > 0 ? p_out_len : 1));
	int n = smaz_decompress(p_in.data(), int(p_in.size()), p_out_len > 0 ? out.get() : nullptr, p_out_len);
	int kept = (n < 0 || n > p_out_len) ? p_out_len : n;
	r_out.assign(out.get(), size_t(kept));
	return n;
}

// Interface messages that are not in the sample the codebook was tuned on,
// each with its terminating zero byte as stored catalogues compress them.
const char *const ui_sample[] = {
	"Open the selected file in a new tab",
	"Could not save the project settings.",
	"Remove all unused resources from the project?",
	"Select a folder to import.",
	"The name is already in use by another node.",
	"Failed to connect to the debugger.",
	"Show hidden files and folders",
	"Enable automatic reloading of changed scripts",
	"Delete the selected layer and all of its contents?",
	"Invalid value for this property.",
	"Copy the current selection to the clipboard",
	"Rename the file and update all references to it",
	"Export the scene as a resource",
	"Create a new animation track for the selected object",
	"Are you sure you want to reset all settings to their default values?",
	"Please wait while the project is being imported...",
	"Error: the file is not a valid image.",
	"This operation requires a scene to be open.",
	"Move the selected items up",
	"Insert a new point at the cursor position",
};

} // namespace

TEST(Smaz, RoundTripsEveryKindOfInput) {
	std::string all_bytes;
	for (int i = 0; i < 256; i++) {
		all_bytes += char(i);
	}
	std::string all_bytes_reversed(all_bytes.rbegin(), all_bytes.rend());
	std::string long_text;
	for (int i = 0; i < 400; i++) {
		long_text += "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog.\n";
	}
	std::string noise;
	uint32_t state = 12345;
	for (int i = 0; i < 5000; i++) {
		state = state * 1103515245u + 12345u;
		noise += char(state >> 24);
	}
	const std::string cases[] = {
		"",
		"a",
		std::string(1, '\0'),
		std::string("a\0b\0\0", 5),
		"Open File",
		"ZZZ QQQ JJJ",
		"Gr\xC3\xB6\xC3\x9F"
		"e \xC3\xA4ndern \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC",
		all_bytes,
		all_bytes_reversed,
		std::string(255, '\x80'),
		std::string(256, '\x80'),
		std::string(257, '\x80'),
		std::string(1000, '\xFE'),
		long_text,
		noise,
	};
	for (const std::string &in : cases) {
		SCOPED_TRACE(in.size());
		std::string packed = compress(in);
		std::string out;
		EXPECT_EQ(decompress(packed, int(in.size()), out), int(in.size()));
		EXPECT_EQ(out, in);
	}
}

TEST(Smaz, ShortensInterfaceTexts) {
	size_t total_in = 0;
	size_t total_out = 0;
	for (const char *text : ui_sample) {
		std::string in(text, strlen(text) + 1);
		std::string packed = compress(in);
		EXPECT_LT(packed.size(), in.size()) << text;
		total_in += in.size();
		total_out += packed.size();
		std::string out;
		EXPECT_EQ(decompress(packed, int(in.size()), out), int(in.size()));
		EXPECT_EQ(out, in);
	}
	// 832 bytes go down to 334 with the current codebook.
	EXPECT_LE(double(total_out) / double(total_in), 0.45) << total_out << " of " << total_in;
}

TEST(Smaz, FixedEncodings) {
	// Codes and escapes that compressed catalogues store.
	struct Case {
		std::string in;
		std::string packed;
	} cases[] = {
		{ std::string("Open File\0", 10), bytes({ 113, 124, 0 }) },
		{ "Are you sure?", bytes({ 233, 61 }) },
		{ "J", bytes({ 254, 'J' }) },
		{ "\xE6\x97\xA5", bytes({ 255, 2, 0xE6, 0x97, 0xA5 }) },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(compress(c.in), c.packed) << c.in;
	}
	// Verbatim runs hold at most 256 bytes: 300 bytes need two.
	EXPECT_EQ(compress(std::string(300, '\x80')).size(), 304u);
	// The shortest parse, not the greedy one: the longest first match
	// "Select " would leave "the" to three shorter codes.
	EXPECT_EQ(compress("Select the"), bytes({ 214, 251 }));
}

TEST(Smaz, CompressRefusesAnOutputThatDoesNotFit) {
	const std::string in = "Delete the selected layer?";
	const int needed = smaz_compress(in.data(), int(in.size()), nullptr, 0);
	ASSERT_GT(needed, 1);

	std::vector<char> out(size_t(needed) + 4, '#');
	EXPECT_EQ(smaz_compress(in.data(), int(in.size()), out.data(), needed - 1), needed);
	EXPECT_EQ(std::string(out.data(), out.size()), std::string(out.size(), '#')); // Nothing written.
	EXPECT_EQ(smaz_compress(in.data(), int(in.size()), out.data(), needed), needed);
	EXPECT_EQ(std::string(out.data() + needed, 4), "####");
}

TEST(Smaz, DecompressStopsAtTheOutputEnd) {
	const std::string in = "Are you sure you want to quit?";
	const std::string packed = compress(in);
	std::string out;
	// A 12-byte code that does not fit is cut, not overrun.
	EXPECT_EQ(decompress(packed, 5, out), 6);
	EXPECT_EQ(out, "Are y");
	EXPECT_EQ(decompress(packed, 0, out), 1);
	EXPECT_EQ(decompress(packed, int(in.size()) - 1, out), int(in.size()));
	EXPECT_EQ(out, in.substr(0, in.size() - 1));
}

TEST(Smaz, DecompressRefusesTruncatedEscapes) {
	struct Case {
		std::string packed;
		std::string decoded_before;
	} cases[] = {
		{ bytes({ 254 }), "" },
		{ bytes({ 2, 255 }), "a" },
		{ bytes({ 2, 255, 4, 'x', 'y' }), "a" },
		{ bytes({ 113, 255, 0 }), "Open " },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		std::string out;
		EXPECT_EQ(decompress(c.packed, 64, out), -1);
		EXPECT_EQ(out.substr(0, c.decoded_before.size() + 1), c.decoded_before + "#");
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "Compressed text ends inside an escape.");
	}
}

TEST(Smaz, BadArgumentsAreRefused) {
	ErrorCapture errors;
	char buf[8];
	EXPECT_EQ(smaz_compress("abc", -1, buf, 8), 9);
	EXPECT_EQ(smaz_compress(nullptr, 3, buf, 8), 9);
	EXPECT_EQ(smaz_compress("abc", 3, nullptr, 8), 9);
	EXPECT_EQ(smaz_decompress("abc", -1, buf, 8), -1);
	EXPECT_EQ(smaz_decompress("abc", 3, buf, -2), -1);
	EXPECT_EQ(smaz_decompress(nullptr, 3, buf, 8), -1);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Condition \"p_in_len < 0 || p_out_len < 0\" is true. Returned: p_out_len < 0 ? 0 : p_out_len + 1",
	                               "Condition \"p_in_len > 0 && !p_in\" is true. Returned: p_out_len + 1",
	                               "Condition \"p_out_len > 0 && !p_out\" is true. Returned: p_out_len + 1",
	                               "Condition \"p_in_len < 0 || p_out_len < 0\" is true. Returned: -1",
	                               "Condition \"p_in_len < 0 || p_out_len < 0\" is true. Returned: -1",
	                               "Condition \"p_in_len > 0 && !p_in\" is true. Returned: -1",
	                           }));
	// Empty input is not an error.
	EXPECT_EQ(smaz_compress("", 0, nullptr, 0), 0);
	EXPECT_EQ(smaz_decompress("", 0, nullptr, 0), 0);
	EXPECT_EQ(errors.count(), 6u);
}
