// UTF-8 decoding and encoding of String beside ICU (to/from UTF-16) and
// utfcpp (to/from UTF-32), on the same 64 KB inputs: plain ASCII, and a mix
// of accented Latin, Cyrillic, CJK and emoji.

#include "core/ustring.h"

#include <unicode/ustring.h>

#include <benchmark/benchmark.h>
#include <utf8cpp/utf8.h>

#include <string>
#include <vector>

namespace {

constexpr size_t INPUT_BYTES = 64 * 1024;

// Repeats whole copies of the sample so no sequence is cut in half.
std::string repeat_to_size(const std::string &p_sample) {
	std::string s;
	while (s.size() + p_sample.size() <= INPUT_BYTES) {
		s += p_sample;
	}
	return s;
}

const std::string &ascii_input() {
	static std::string s = repeat_to_size("The quick brown fox jumps over the lazy dog; 0123456789 (ASCII only).\n");
	return s;
}

const std::string &mixed_input() {
	static std::string s = repeat_to_size(
			"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e, na\xC3\xAFve Stra\xC3\x9F" "e; "
			"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80! "
			"\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "
			"\xF0\x9F\x98\x80\xF0\x9F\x8E\xAE\xF0\x9F\x9A\x80\n");
	return s;
}

const std::string &input(int p_which) {
	return p_which == 0 ? ascii_input() : mixed_input();
}

// --- Decode ---

void decode_quarn(benchmark::State &state, int p_which) {
	const std::string &in = input(p_which);
	for (auto _ : state) {
		String s;
		bool ok = s.parse_utf8(in.data(), int(in.size()), false);
		benchmark::DoNotOptimize(ok);
		benchmark::DoNotOptimize(s.ptr());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void decode_icu(benchmark::State &state, int p_which) {
	const std::string &in = input(p_which);
	for (auto _ : state) {
		// Output allocated each time, as the engine allocates its String.
		std::vector<UChar> out(in.size() + 1);
		int32_t out_len = 0;
		UErrorCode err = U_ZERO_ERROR;
		u_strFromUTF8(out.data(), int32_t(out.size()), &out_len, in.data(), int32_t(in.size()), &err);
		benchmark::DoNotOptimize(err);
		benchmark::DoNotOptimize(out_len);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void decode_utfcpp(benchmark::State &state, int p_which) {
	const std::string &in = input(p_which);
	for (auto _ : state) {
		std::u32string out = utf8::utf8to32(in);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

// --- Encode ---

void encode_quarn(benchmark::State &state, int p_which) {
	const std::string &in = input(p_which);
	String src;
	src.parse_utf8(in.data(), int(in.size()), false);
	for (auto _ : state) {
		CharString out = src.utf8();
		benchmark::DoNotOptimize(out.ptr());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void encode_icu(benchmark::State &state, int p_which) {
	const std::string &in = input(p_which);
	std::vector<UChar> src(in.size() + 1);
	int32_t src_len = 0;
	UErrorCode err = U_ZERO_ERROR;
	u_strFromUTF8(src.data(), int32_t(src.size()), &src_len, in.data(), int32_t(in.size()), &err);
	if (U_FAILURE(err)) {
		state.SkipWithError("ICU could not decode the input");
		return;
	}
	for (auto _ : state) {
		std::vector<char> out(in.size() + 1);
		int32_t out_len = 0;
		UErrorCode e = U_ZERO_ERROR;
		u_strToUTF8(out.data(), int32_t(out.size()), &out_len, src.data(), src_len, &e);
		benchmark::DoNotOptimize(e);
		benchmark::DoNotOptimize(out_len);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void encode_utfcpp(benchmark::State &state, int p_which) {
	const std::string &in = input(p_which);
	const std::u32string src = utf8::utf8to32(in);
	for (auto _ : state) {
		std::string out = utf8::utf32to8(src);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

// Bytes processed are the UTF-8 bytes in both directions, so MB/s compare.
BENCHMARK_CAPTURE(decode_quarn, 0, 0)->Name("BM_Utf8Decode_Ascii_Quarn");
BENCHMARK_CAPTURE(decode_icu, 0, 0)->Name("BM_Utf8Decode_Ascii_ICU");
BENCHMARK_CAPTURE(decode_utfcpp, 0, 0)->Name("BM_Utf8Decode_Ascii_Utfcpp");
BENCHMARK_CAPTURE(decode_quarn, 1, 1)->Name("BM_Utf8Decode_Mixed_Quarn");
BENCHMARK_CAPTURE(decode_icu, 1, 1)->Name("BM_Utf8Decode_Mixed_ICU");
BENCHMARK_CAPTURE(decode_utfcpp, 1, 1)->Name("BM_Utf8Decode_Mixed_Utfcpp");
BENCHMARK_CAPTURE(encode_quarn, 0, 0)->Name("BM_Utf8Encode_Ascii_Quarn");
BENCHMARK_CAPTURE(encode_icu, 0, 0)->Name("BM_Utf8Encode_Ascii_ICU");
BENCHMARK_CAPTURE(encode_utfcpp, 0, 0)->Name("BM_Utf8Encode_Ascii_Utfcpp");
BENCHMARK_CAPTURE(encode_quarn, 1, 1)->Name("BM_Utf8Encode_Mixed_Quarn");
BENCHMARK_CAPTURE(encode_icu, 1, 1)->Name("BM_Utf8Encode_Mixed_ICU");
BENCHMARK_CAPTURE(encode_utfcpp, 1, 1)->Name("BM_Utf8Encode_Mixed_Utfcpp");

} // namespace
