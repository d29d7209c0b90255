// A numeric expression parsed once and executed many times with a changing
// input, beside muParser on the same text and the same inputs; and the cost
// of parsing the text. Each execution returns a Variant that the loop reads
// as a double, as the engine's numeric fields do.

#include "core/array.h"
#include "core/math/expression.h"
#include "core/pool_vector.h"
#include "core/string_name.h"

#include <benchmark/benchmark.h>

#include <muParser.h>

namespace {

constexpr const char *TEXT = "sin(x)*2 + x*x/3";
constexpr int COUNT = 256;

void setup_engine() {
	static bool done = false;
	if (!done) {
		done = true;
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		if (!StringName::is_configured()) {
			StringName::setup();
		}
	}
}

double input_at(int p_i) {
	return -4.0 + 8.0 * double(p_i) / COUNT;
}

void BM_ExpressionExecute_Quarn(benchmark::State &state) {
	setup_engine();
	Ref<Expression> expr;
	expr.instance();
	Vector<String> names;
	names.push_back("x");
	if (expr->parse(TEXT, names) != OK) {
		state.SkipWithError("parse failed");
		return;
	}
	Array inputs;
	inputs.resize(1);
	double sum = 0;
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			inputs[0] = input_at(i);
			sum += double(expr->execute(inputs, nullptr, false));
		}
	}
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_ExpressionExecute_Quarn);

void BM_ExpressionExecute_MuParser(benchmark::State &state) {
	double x = 0;
	mu::Parser parser;
	parser.DefineVar("x", &x);
	parser.SetExpr(TEXT);
	double sum = 0;
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			x = input_at(i);
			sum += parser.Eval();
		}
	}
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_ExpressionExecute_MuParser);

// Parse (and for muParser the first evaluation, which is when it compiles
// the text) of a new text each time.
void BM_ExpressionParse_Quarn(benchmark::State &state) {
	setup_engine();
	Ref<Expression> expr;
	expr.instance();
	Vector<String> names;
	names.push_back("x");
	const String text = TEXT;
	for (auto _ : state) {
		benchmark::DoNotOptimize(expr->parse(text, names));
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExpressionParse_Quarn);

void BM_ExpressionParse_MuParser(benchmark::State &state) {
	double x = 1;
	mu::Parser parser;
	parser.DefineVar("x", &x);
	for (auto _ : state) {
		parser.SetExpr(TEXT);
		benchmark::DoNotOptimize(parser.Eval());
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExpressionParse_MuParser);

} // namespace
