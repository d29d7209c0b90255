// Calling a two-argument method through its bind (Variant arguments, count
// and type checks, conversion, Variant result) beside a direct C++ call and a
// call through std::function, on the same object and the same values. The
// pointer call (raw typed values, no checks) is measured too.

#include "core/method_bind.h"
#include "core/object.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

class BenchTarget : public Object {
	QNCLASS(BenchTarget, Object);

public:
	int bias = 0;
	// Not inlined, so that every variant pays for one real call of it.
	__attribute__((noinline)) int add(int p_a, int p_b) { return p_a + p_b + bias; }
};

struct Fixture {
	BenchTarget *target;
	MethodBind *bind;

	Fixture() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		target = memnew(BenchTarget);
		bind = make_method_bind(&BenchTarget::add);
	}
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

void BM_MethodBindCall_Quarn(benchmark::State &state) {
	Fixture &f = fixture();
	Variant a = 20, b = 22;
	const Variant *args[] = { &a, &b };
	Variant::CallError err;
	int64_t sum = 0;
	for (auto _ : state) {
		Variant r = f.bind->call(f.target, args, 2, err);
		sum += int64_t(r);
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_MethodBindCall_Quarn);

void BM_MethodBindCall_Direct(benchmark::State &state) {
	Fixture &f = fixture();
	int a = 20, b = 22;
	int64_t sum = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(a);
		benchmark::DoNotOptimize(b);
		sum += f.target->add(a, b);
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_MethodBindCall_Direct);

void BM_MethodBindCall_StdFunction(benchmark::State &state) {
	Fixture &f = fixture();
	BenchTarget *t = f.target;
	std::function<int(int, int)> fn = [t](int p_a, int p_b) { return t->add(p_a, p_b); };
	benchmark::DoNotOptimize(fn);
	int a = 20, b = 22;
	int64_t sum = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(a);
		benchmark::DoNotOptimize(b);
		sum += fn(a, b);
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_MethodBindCall_StdFunction);

void BM_MethodBindPtrcall_Quarn(benchmark::State &state) {
	Fixture &f = fixture();
	int64_t a = 20, b = 22;
	const void *args[] = { &a, &b };
	int64_t sum = 0;
	for (auto _ : state) {
		int64_t r;
		f.bind->ptrcall(f.target, args, &r);
		sum += r;
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_MethodBindPtrcall_Quarn);

} // namespace
