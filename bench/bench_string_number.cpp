// Number printing and parsing of String beside the C++17 library's
// std::to_chars / std::from_chars and fast_float, on the same 10k values.
// The engine's printers return a fresh String (one allocation each); the
// peers write into a stack buffer. num and num_scientific print with
// snprintf, which is also measured as the floor those two can reach.

#include "core/ustring.h"

#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>

#include <charconv>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int COUNT = 10000;

// Integers of every length from 1 to 19 digits, both signs.
const std::vector<int64_t> &int64_values() {
	static std::vector<int64_t> values = [] {
		std::mt19937_64 rng(12345);
		std::vector<int64_t> v;
		for (int i = 0; i < COUNT; i++) {
			const int bits = 1 + int(rng() % 63);
			int64_t x = int64_t(rng() >> (64 - bits));
			v.push_back((rng() & 1) ? -x : x);
		}
		return v;
	}();
	return values;
}

// Values that fit 32 bits, as scene and settings files hold them.
const std::vector<int64_t> &int32_values() {
	static std::vector<int64_t> values = [] {
		std::mt19937_64 rng(23456);
		std::vector<int64_t> v;
		for (int i = 0; i < COUNT; i++) {
			const int bits = 1 + int(rng() % 31);
			int64_t x = int64_t(rng() >> (64 - bits));
			v.push_back((rng() & 1) ? -x : x);
		}
		return v;
	}();
	return values;
}

// Reals of ordinary magnitudes (positions, sizes, colours, times).
const std::vector<double> &double_values() {
	static std::vector<double> values = [] {
		std::mt19937_64 rng(34567);
		std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
		std::vector<double> v;
		for (int i = 0; i < COUNT; i++) {
			const int scale = int(rng() % 9) - 3; // 1e-3 .. 1e5
			double x = mantissa(rng);
			for (int k = 0; k < scale; k++) {
				x *= 10;
			}
			for (int k = 0; k > scale; k--) {
				x /= 10;
			}
			v.push_back(x);
		}
		return v;
	}();
	return values;
}

// The shortest texts of the values (built before timing starts).
template <class T>
std::vector<std::string> texts_of(const std::vector<T> &p_values) {
	std::vector<std::string> t;
	for (T x : p_values) {
		char buf[64];
		auto r = std::to_chars(buf, buf + sizeof(buf), x);
		t.emplace_back(buf, r.ptr);
	}
	return t;
}

std::vector<String> strings_of(const std::vector<std::string> &p_texts) {
	std::vector<String> out;
	for (const std::string &t : p_texts) {
		out.push_back(String(t.c_str()));
	}
	return out;
}

void set_items(benchmark::State &state) {
	state.SetItemsProcessed(int64_t(state.iterations()) * COUNT);
}

// ---------------------------------------------------------------------------
// Printing integers

void BM_Itos_Quarn(benchmark::State &state) {
	const std::vector<int64_t> &v = int64_values();
	for (auto _ : state) {
		for (int64_t x : v) {
			String s = itos(x);
			benchmark::DoNotOptimize(s.ptr());
		}
	}
	set_items(state);
}
BENCHMARK(BM_Itos_Quarn);

void BM_Itos_ToChars(benchmark::State &state) {
	const std::vector<int64_t> &v = int64_values();
	for (auto _ : state) {
		for (int64_t x : v) {
			char buf[32];
			auto r = std::to_chars(buf, buf + sizeof(buf), x);
			benchmark::DoNotOptimize(buf);
			benchmark::DoNotOptimize(r.ptr);
		}
	}
	set_items(state);
}
BENCHMARK(BM_Itos_ToChars);

// The digits plus building the same String from them: what itos has to do.
void BM_Itos_ToCharsString(benchmark::State &state) {
	const std::vector<int64_t> &v = int64_values();
	for (auto _ : state) {
		for (int64_t x : v) {
			char buf[32];
			auto r = std::to_chars(buf, buf + sizeof(buf) - 1, x);
			*r.ptr = 0;
			String s(buf);
			benchmark::DoNotOptimize(s.ptr());
		}
	}
	set_items(state);
}
BENCHMARK(BM_Itos_ToCharsString);

// ---------------------------------------------------------------------------
// Printing reals: num (fixed, six decimals, trailing zeros dropped)

void BM_NumDouble_Quarn(benchmark::State &state) {
	const std::vector<double> &v = double_values();
	for (auto _ : state) {
		for (double x : v) {
			String s = String::num(x);
			benchmark::DoNotOptimize(s.ptr());
		}
	}
	set_items(state);
}
BENCHMARK(BM_NumDouble_Quarn);

// The same fixed six-decimal text.
void BM_NumDouble_ToChars(benchmark::State &state) {
	const std::vector<double> &v = double_values();
	for (auto _ : state) {
		for (double x : v) {
			char buf[400];
			auto r = std::to_chars(buf, buf + sizeof(buf), x, std::chars_format::fixed, 6);
			benchmark::DoNotOptimize(buf);
			benchmark::DoNotOptimize(r.ptr);
		}
	}
	set_items(state);
}
BENCHMARK(BM_NumDouble_ToChars);

// The fixed digits with num's trailing zeros dropped, built into a String.
void BM_NumDouble_ToCharsString(benchmark::State &state) {
	const std::vector<double> &v = double_values();
	for (auto _ : state) {
		for (double x : v) {
			char buf[400];
			char *end = std::to_chars(buf, buf + sizeof(buf), x, std::chars_format::fixed, 6).ptr;
			while (end[-1] == '0') {
				end--;
			}
			if (end[-1] == '.') {
				end--;
			}
			*end = 0;
			String s(buf);
			benchmark::DoNotOptimize(s.ptr());
		}
	}
	set_items(state);
}
BENCHMARK(BM_NumDouble_ToCharsString);

void BM_NumDouble_Snprintf(benchmark::State &state) {
	const std::vector<double> &v = double_values();
	for (auto _ : state) {
		for (double x : v) {
			char buf[400];
			int n = snprintf(buf, sizeof(buf), "%lf", x);
			benchmark::DoNotOptimize(buf);
			benchmark::DoNotOptimize(n);
		}
	}
	set_items(state);
}
BENCHMARK(BM_NumDouble_Snprintf);

// ---------------------------------------------------------------------------
// Printing reals: num_real (at most six decimals, ".0" kept)

void BM_NumReal_Quarn(benchmark::State &state) {
	const std::vector<double> &v = double_values();
	for (auto _ : state) {
		for (double x : v) {
			String s = String::num_real(x);
			benchmark::DoNotOptimize(s.ptr());
		}
	}
	set_items(state);
}
BENCHMARK(BM_NumReal_Quarn);

// The shortest text that reads back exactly.
void BM_NumReal_ToChars(benchmark::State &state) {
	const std::vector<double> &v = double_values();
	for (auto _ : state) {
		for (double x : v) {
			char buf[64];
			auto r = std::to_chars(buf, buf + sizeof(buf), x);
			benchmark::DoNotOptimize(buf);
			benchmark::DoNotOptimize(r.ptr);
		}
	}
	set_items(state);
}
BENCHMARK(BM_NumReal_ToChars);

// ---------------------------------------------------------------------------
// Parsing integers

void BM_ToInt_Quarn(benchmark::State &state) {
	const std::vector<String> s = strings_of(texts_of(int32_values()));
	for (auto _ : state) {
		int64_t sum = 0;
		for (const String &t : s) {
			sum += t.to_int();
		}
		benchmark::DoNotOptimize(sum);
	}
	set_items(state);
}
BENCHMARK(BM_ToInt_Quarn);

void BM_ToInt_FromChars(benchmark::State &state) {
	const std::vector<std::string> t = texts_of(int32_values());
	for (auto _ : state) {
		int64_t sum = 0;
		for (const std::string &x : t) {
			int v = 0;
			std::from_chars(x.data(), x.data() + x.size(), v);
			sum += v;
		}
		benchmark::DoNotOptimize(sum);
	}
	set_items(state);
}
BENCHMARK(BM_ToInt_FromChars);

void BM_ToInt64_Quarn(benchmark::State &state) {
	const std::vector<String> s = strings_of(texts_of(int64_values()));
	for (auto _ : state) {
		int64_t sum = 0;
		for (const String &t : s) {
			sum += t.to_int64();
		}
		benchmark::DoNotOptimize(sum);
	}
	set_items(state);
}
BENCHMARK(BM_ToInt64_Quarn);

void BM_ToInt64_FromChars(benchmark::State &state) {
	const std::vector<std::string> t = texts_of(int64_values());
	for (auto _ : state) {
		int64_t sum = 0;
		for (const std::string &x : t) {
			int64_t v = 0;
			std::from_chars(x.data(), x.data() + x.size(), v);
			sum += v;
		}
		benchmark::DoNotOptimize(sum);
	}
	set_items(state);
}
BENCHMARK(BM_ToInt64_FromChars);

// ---------------------------------------------------------------------------
// Parsing reals

void BM_ToDouble_Quarn(benchmark::State &state) {
	const std::vector<String> s = strings_of(texts_of(double_values()));
	for (auto _ : state) {
		double sum = 0;
		for (const String &t : s) {
			sum += t.to_double();
		}
		benchmark::DoNotOptimize(sum);
	}
	set_items(state);
}
BENCHMARK(BM_ToDouble_Quarn);

void BM_ToDouble_FastFloat(benchmark::State &state) {
	const std::vector<std::string> t = texts_of(double_values());
	for (auto _ : state) {
		double sum = 0;
		for (const std::string &x : t) {
			double v = 0;
			fast_float::from_chars(x.data(), x.data() + x.size(), v);
			sum += v;
		}
		benchmark::DoNotOptimize(sum);
	}
	set_items(state);
}
BENCHMARK(BM_ToDouble_FastFloat);

void BM_ToDouble_FromChars(benchmark::State &state) {
	const std::vector<std::string> t = texts_of(double_values());
	for (auto _ : state) {
		double sum = 0;
		for (const std::string &x : t) {
			double v = 0;
			std::from_chars(x.data(), x.data() + x.size(), v);
			sum += v;
		}
		benchmark::DoNotOptimize(sum);
	}
	set_items(state);
}
BENCHMARK(BM_ToDouble_FromChars);

} // namespace
