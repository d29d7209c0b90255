// The operator entry point on the pairs a script interpreter runs most
// (INT, REAL and Vector3 addition and comparison) beside the same operation
// done natively on the same values, and String::sprintf beside snprintf on
// one format text. evaluate writes its result into a Variant that keeps its
// type from one call to the next, as an interpreter's stack slot does.

#include "core/array.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int COUNT = 1024;

struct Pairs {
	std::vector<int64_t> int_a, int_b;
	std::vector<double> real_a, real_b;
	std::vector<Vector3> vec_a, vec_b;
	std::vector<Variant> v_int_a, v_int_b, v_real_a, v_real_b, v_vec_a, v_vec_b;
};

const Pairs &pairs() {
	static Pairs p = [] {
		Pairs r;
		std::mt19937_64 rng(4242);
		std::uniform_real_distribution<double> real(-1000.0, 1000.0);
		for (int i = 0; i < COUNT; i++) {
			r.int_a.push_back(int64_t(rng() % 2000001) - 1000000);
			r.int_b.push_back(int64_t(rng() % 2000001) - 1000000);
			r.real_a.push_back(real(rng));
			r.real_b.push_back(real(rng));
			// Some equal components, so the lexicographic order looks further.
			const float x = float(int(rng() % 4));
			r.vec_a.push_back(Vector3(x, float(real(rng)), float(real(rng))));
			r.vec_b.push_back(Vector3(x, float(real(rng)), float(real(rng))));
		}
		for (int i = 0; i < COUNT; i++) {
			r.v_int_a.push_back(r.int_a[i]);
			r.v_int_b.push_back(r.int_b[i]);
			r.v_real_a.push_back(r.real_a[i]);
			r.v_real_b.push_back(r.real_b[i]);
			r.v_vec_a.push_back(r.vec_a[i]);
			r.v_vec_b.push_back(r.vec_b[i]);
		}
		return r;
	}();
	return p;
}

void evaluate_all(benchmark::State &state, Variant::Operator p_op, const std::vector<Variant> &p_a, const std::vector<Variant> &p_b) {
	Variant ret;
	bool valid = false;
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			Variant::evaluate(p_op, p_a[i], p_b[i], ret, valid);
			benchmark::DoNotOptimize(ret);
			benchmark::DoNotOptimize(valid);
		}
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

template <class T, class F>
void native_all(benchmark::State &state, const std::vector<T> &p_a, const std::vector<T> &p_b, F p_op) {
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			auto r = p_op(p_a[i], p_b[i]);
			benchmark::DoNotOptimize(r);
		}
	}
	state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_VariantAddInt_Quarn(benchmark::State &state) {
	evaluate_all(state, Variant::OP_ADD, pairs().v_int_a, pairs().v_int_b);
}
void BM_VariantAddInt_Native(benchmark::State &state) {
	native_all(state, pairs().int_a, pairs().int_b, [](int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); });
}
void BM_VariantLessInt_Quarn(benchmark::State &state) {
	evaluate_all(state, Variant::OP_LESS, pairs().v_int_a, pairs().v_int_b);
}
void BM_VariantLessInt_Native(benchmark::State &state) {
	native_all(state, pairs().int_a, pairs().int_b, [](int64_t a, int64_t b) { return a < b; });
}
void BM_VariantAddReal_Quarn(benchmark::State &state) {
	evaluate_all(state, Variant::OP_ADD, pairs().v_real_a, pairs().v_real_b);
}
void BM_VariantAddReal_Native(benchmark::State &state) {
	native_all(state, pairs().real_a, pairs().real_b, [](double a, double b) { return a + b; });
}
void BM_VariantLessReal_Quarn(benchmark::State &state) {
	evaluate_all(state, Variant::OP_LESS, pairs().v_real_a, pairs().v_real_b);
}
void BM_VariantLessReal_Native(benchmark::State &state) {
	native_all(state, pairs().real_a, pairs().real_b, [](double a, double b) { return a < b; });
}
void BM_VariantAddVector3_Quarn(benchmark::State &state) {
	evaluate_all(state, Variant::OP_ADD, pairs().v_vec_a, pairs().v_vec_b);
}
void BM_VariantAddVector3_Native(benchmark::State &state) {
	native_all(state, pairs().vec_a, pairs().vec_b, [](const Vector3 &a, const Vector3 &b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); });
}
void BM_VariantLessVector3_Quarn(benchmark::State &state) {
	evaluate_all(state, Variant::OP_LESS, pairs().v_vec_a, pairs().v_vec_b);
}
void BM_VariantLessVector3_Native(benchmark::State &state) {
	native_all(state, pairs().vec_a, pairs().vec_b, [](const Vector3 &a, const Vector3 &b) {
		return a.x == b.x ? (a.y == b.y ? a.z < b.z : a.y < b.y) : a.x < b.x;
	});
}

BENCHMARK(BM_VariantAddInt_Quarn);
BENCHMARK(BM_VariantAddInt_Native);
BENCHMARK(BM_VariantLessInt_Quarn);
BENCHMARK(BM_VariantLessInt_Native);
BENCHMARK(BM_VariantAddReal_Quarn);
BENCHMARK(BM_VariantAddReal_Native);
BENCHMARK(BM_VariantLessReal_Quarn);
BENCHMARK(BM_VariantLessReal_Native);
BENCHMARK(BM_VariantAddVector3_Quarn);
BENCHMARK(BM_VariantAddVector3_Native);
BENCHMARK(BM_VariantLessVector3_Quarn);
BENCHMARK(BM_VariantLessVector3_Native);

// --- sprintf ---

constexpr int FORMAT_COUNT = 64;

struct FormatInput {
	int64_t number;
	std::string word;
	double real;
};

const std::vector<FormatInput> &format_inputs() {
	static std::vector<FormatInput> inputs = [] {
		std::vector<FormatInput> v;
		std::mt19937_64 rng(99);
		std::uniform_real_distribution<double> real(-100000.0, 100000.0);
		const char *words[] = { "player", "enemy_07", "score", "x", "a longer label text" };
		for (int i = 0; i < FORMAT_COUNT; i++) {
			v.push_back({ int64_t(rng() % 200001) - 100000, words[rng() % 5], real(rng) });
		}
		return v;
	}();
	return inputs;
}

void BM_Sprintf_Quarn(benchmark::State &state) {
	const String format = "%d %s %.3f";
	std::vector<Array> values;
	for (const FormatInput &in : format_inputs()) {
		Array a;
		a.push_back(in.number);
		a.push_back(String(in.word.c_str()));
		a.push_back(in.real);
		values.push_back(a);
	}
	bool error = false;
	for (auto _ : state) {
		for (int i = 0; i < FORMAT_COUNT; i++) {
			String out = format.sprintf(values[i], &error);
			benchmark::DoNotOptimize(out);
		}
	}
	state.SetItemsProcessed(state.iterations() * FORMAT_COUNT);
}

void BM_Sprintf_Snprintf(benchmark::State &state) {
	const std::vector<FormatInput> &inputs = format_inputs();
	char buf[128];
	for (auto _ : state) {
		for (int i = 0; i < FORMAT_COUNT; i++) {
			int n = snprintf(buf, sizeof(buf), "%lld %s %.3f", (long long)inputs[i].number, inputs[i].word.c_str(), inputs[i].real);
			benchmark::DoNotOptimize(n);
			benchmark::DoNotOptimize(buf);
		}
	}
	state.SetItemsProcessed(state.iterations() * FORMAT_COUNT);
}

BENCHMARK(BM_Sprintf_Quarn);
BENCHMARK(BM_Sprintf_Snprintf);

} // namespace
