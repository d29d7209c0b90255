// Six small programs written in QNScript (compiled from source by the
// real parser and compiler), beside the same programs in Lua 5.4 (in this
// process), LuaJIT with its compiler off and Python 3 (child processes
// that time their own work and print the best of five runs, in seconds).
// Each benchmark reports the best of five repetitions ("_min"): fib(30);
// a 10^7-step loop; a string of 10^5 numbers; a dictionary of 10^6 string
// keys filled and read; 10^7 method calls; 10^6 yield/resume pairs
// (function states, coroutines, generators). fib(30) and the method calls
// run once more with the profiler on.

#include "bench/qnscript_bench_setup.h"

#include <benchmark/benchmark.h>

#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Program {
	const char *name;
	const char *qn;     // Body of a QNScript function returning its result.
	const char *lua;    // Lua chunk body returning its result.
	const char *python; // Python function body returning its result.
	const char *result; // The result as text, the same in every language.
};

// Lua's and Python's numbers print as integers here.
const Program programs[] = {
	{ "Fib30",
	    "\treturn fib(30)\n",
	    "return fib(30)",
	    "    return fib(30)",
	    "832040" },
	{ "Loop10M",
	    "\tvar t = 0\n\tfor i in range(10000000):\n\t\tt += i\n\treturn t\n",
	    "local t = 0 for i = 0, 10000000 - 1 do t = t + i end return t",
	    "    t = 0\n    for i in range(10000000):\n        t += i\n    return t",
	    "49999995000000" },
	{ "NumberString100K",
	    "\tvar parts = PoolStringArray()\n\tfor i in range(100000):\n\t\tparts.append(str(i))\n\treturn parts.join(\",\").length()\n",
	    "local t = {} for i = 0, 100000 - 1 do t[#t + 1] = tostring(i) end return #table.concat(t, \",\")",
	    "    t = []\n    for i in range(100000):\n        t.append(str(i))\n    return len(\",\".join(t))",
	    "588889" },
	{ "StringKeyDict1M",
	    "\tvar d = {}\n\tfor i in range(1000000):\n\t\td[\"k\" + str(i)] = i\n\tvar t = 0\n\tfor i in range(1000000):\n\t\tt += d[\"k\" + str(i)]\n\treturn t\n",
	    "local d = {} for i = 0, 1000000 - 1 do d[\"k\" .. i] = i end local t = 0 for i = 0, 1000000 - 1 do t = t + d[\"k\" .. i] end return t",
	    "    d = {}\n    for i in range(1000000):\n        d[\"k\" + str(i)] = i\n    t = 0\n    for i in range(1000000):\n        t += d[\"k\" + str(i)]\n    return t",
	    "499999500000" },
	{ "MethodCalls10M",
	    "\tvar c = Counter.new()\n\tfor i in range(10000000):\n\t\tc.bump(1)\n\treturn c.n\n",
	    "local c = Counter.new() for i = 1, 10000000 do c:bump(1) end return c.n",
	    "    c = Counter()\n    for i in range(10000000):\n        c.bump(1)\n    return c.n",
	    "10000000" },
	{ "YieldResume1M",
	    "\tvar s = spin()\n\tfor i in range(1000000):\n\t\ts = s.resume()\n\treturn 1000000\n",
	    "local co = coroutine.wrap(function() while true do coroutine.yield() end end) for i = 1, 1000000 do co() end return 1000000",
	    "    g = spin()\n    for i in range(1000000):\n        next(g)\n    return 1000000",
	    "1000000" },
};

// What the programs share in each language: fib and a counter class.
const char *const qn_prelude = "extends Reference\n\n"
                               "class Counter:\n\tvar n = 0\n\tfunc bump(d):\n\t\tn += d\n\n"
                               "func fib(n):\n\tif n < 2:\n\t\treturn n\n\treturn fib(n - 1) + fib(n - 2)\n\n"
                               "func spin():\n\twhile true:\n\t\tyield()\n\n";
const char *const lua_prelude = "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
                                "local Counter = {} Counter.__index = Counter "
                                "function Counter.new() return setmetatable({n = 0}, Counter) end "
                                "function Counter:bump(d) self.n = self.n + d end ";
const char *const python_prelude = "import sys, time\n"
                                   "sys.setrecursionlimit(10000)\n"
                                   "def fib(n):\n    if n < 2:\n        return n\n    return fib(n - 1) + fib(n - 2)\n"
                                   "class Counter:\n    def __init__(self):\n        self.n = 0\n    def bump(self, d):\n        self.n += d\n"
                                   "def spin():\n    while True:\n        yield\n";

double min_of(const std::vector<double> &p_values) {
	return *std::min_element(p_values.begin(), p_values.end());
}

// The QNScript program compiled from source on a fresh object; null on a
// compile error.
Ref<Reference> compile(const Program &p_program) {
	Ref<QNScript> script = qnscript_bench_compile(String::utf8((std::string(qn_prelude) + "func run():\n" + p_program.qn).c_str()));
	if (script.is_null()) {
		return Ref<Reference>();
	}
	Ref<Reference> obj;
	obj.instance();
	obj->set_script(RefPtr(script));
	return obj;
}

void run_qnscript(benchmark::State &state, const Program &p_program, bool p_profile) {
	Ref<Reference> obj = compile(p_program);
	if (obj.is_null()) {
		state.SkipWithError("compile error");
		return;
	}
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (p_profile) {
		lang->profiling_start();
	}
	String result;
	for (auto _ : state) {
		result = obj->call("run");
	}
	if (p_profile) {
		lang->profiling_stop();
	}
	if (result != String(p_program.result)) {
		state.SkipWithError(("wrong result " + std::string(result.utf8().get_data())).c_str());
	}
}

void run_lua54(benchmark::State &state, const Program &p_program) {
	lua_State *L = luaL_newstate();
	luaL_openlibs(L);
	if (luaL_loadstring(L, (std::string(lua_prelude) + p_program.lua).c_str()) != LUA_OK) {
		state.SkipWithError("load failed");
		lua_close(L);
		return;
	}
	const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
	std::string result;
	for (auto _ : state) {
		lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
		lua_call(L, 0, 1);
		result = std::to_string(lua_tointeger(L, -1));
		lua_pop(L, 1);
	}
	if (result != p_program.result) {
		state.SkipWithError("wrong result");
	}
	lua_close(L);
}

// Runs p_command, which prints the best of five runs of the program in
// seconds and then its result; that time is the iteration's time.
void run_child(benchmark::State &state, const std::string &p_command, const Program &p_program) {
	for (auto _ : state) {
		FILE *p = popen(p_command.c_str(), "r");
		double seconds = -1;
		char result[64] = {};
		if (!p || fscanf(p, "%lf %63s", &seconds, result) != 2 || pclose(p) != 0 || std::string(result) != p_program.result) {
			state.SkipWithError("peer missing or wrong result");
			return;
		}
		state.SetIterationTime(seconds);
	}
}

std::string shell_quote(const std::string &p_text) {
	std::string out = "'";
	for (char c : p_text) {
		out += c == '\'' ? std::string("'\\''") : std::string(1, c);
	}
	return out + "'";
}

void run_luajit(benchmark::State &state, const Program &p_program) {
	const std::string code = std::string(lua_prelude) + "local function work() " + p_program.lua + " end " +
	                         "local best, r = 1e9 for _ = 1, 5 do local t0 = os.clock() r = work() local dt = os.clock() - t0 " +
	                         "if dt < best then best = dt end end print(string.format('%.6f %d', best, r))";
	run_child(state, "luajit -joff -e " + shell_quote(code) + " 2>/dev/null", p_program);
}

void run_python(benchmark::State &state, const Program &p_program) {
	const std::string code = std::string(python_prelude) + "def work():\n" + p_program.python + "\n" +
	                         "best = 1e9\nfor _ in range(5):\n    t0 = time.process_time()\n    r = work()\n" +
	                         "    best = min(best, time.process_time() - t0)\nprint('%.6f %d' % (best, r))\n";
	run_child(state, "python3 -c " + shell_quote(code) + " 2>/dev/null", p_program);
}

void register_benchmarks() {
	for (const Program &p : programs) {
		const std::string n = std::string("BM_QNScriptVM_") + p.name;
		const auto best = [](benchmark::internal::Benchmark *b) {
			b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ComputeStatistics("min", min_of)->ReportAggregatesOnly(true);
		};
		best(benchmark::RegisterBenchmark((n + "_Quarn").c_str(), [&p](benchmark::State &s) { run_qnscript(s, p, false); }));
		best(benchmark::RegisterBenchmark((n + "_Lua54").c_str(), [&p](benchmark::State &s) { run_lua54(s, p); }));
		// The children already take the best of five.
		benchmark::RegisterBenchmark((n + "_LuaJIT_joff").c_str(), [&p](benchmark::State &s) { run_luajit(s, p); })->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
		benchmark::RegisterBenchmark((n + "_Python3").c_str(), [&p](benchmark::State &s) { run_python(s, p); })->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
		if (std::string(p.name) == "Fib30" || std::string(p.name) == "MethodCalls10M") {
			best(benchmark::RegisterBenchmark((n + "_QuarnProfiling").c_str(), [&p](benchmark::State &s) { run_qnscript(s, p, true); }));
		}
	}
}

const int registered = (register_benchmarks(), 0);

} // namespace
