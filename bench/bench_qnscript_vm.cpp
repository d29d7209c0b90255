// The QNScript interpreter on a hand-assembled counting loop of 10^7 steps
// (while i < 10000000: i = i + 1), beside Lua 5.4 running the same loop as a
// precompiled chunk. Both keep the counter in a local and compare and add
// with constants. Then recursive fib(30): a static script function calling
// itself through its script object, beside a Lua local function. Then 10^6
// yield/resume pairs of a function that yields in an endless loop, beside a
// Lua coroutine doing the same.

#include "core/class_db.h"
#include "core/pool_vector.h"
#include "core/string_name.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_function_state.h"

#include <benchmark/benchmark.h>

#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>

namespace {

constexpr int STEPS = 10000000;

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
		// Lives for the process: the interpreter reads its settings.
		memnew(QNScriptLanguage);
	}
}

int addr(int p_kind, int p_index) {
	return (p_kind << QNScriptFunction::ADDR_BITS) | p_index;
}

// Runs a Lua chunk that returns an integer, once per iteration, and checks
// its result; p_items counts the work of one run (0: none).
void run_lua(benchmark::State &state, const char *p_chunk, lua_Integer p_expected, int64_t p_items) {
	lua_State *L = luaL_newstate();
	luaL_openlibs(L);
	if (luaL_loadstring(L, p_chunk) != LUA_OK) {
		state.SkipWithError("load failed");
		lua_close(L);
		return;
	}
	const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
	lua_Integer result = 0;
	for (auto _ : state) {
		lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
		lua_call(L, 0, 1);
		result = lua_tointeger(L, -1);
		lua_pop(L, 1);
	}
	if (result != p_expected) {
		state.SkipWithError("wrong result");
	}
	if (p_items) {
		state.SetItemsProcessed(state.iterations() * p_items);
	}
	lua_close(L);
}

void BM_QNScriptLoop10M_Quarn(benchmark::State &state) {
	setup_engine();
	typedef QNScriptFunction F;
	F f;
	f.name = "loop";
	f.constants.push_back(0);
	f.constants.push_back(1);
	f.constants.push_back(STEPS);
	const int k0 = addr(F::ADDR_TYPE_LOCAL_CONSTANT, 0);
	const int k1 = addr(F::ADDR_TYPE_LOCAL_CONSTANT, 1);
	const int kn = addr(F::ADDR_TYPE_LOCAL_CONSTANT, 2);
	const int i = addr(F::ADDR_TYPE_STACK_VARIABLE, 0);
	const int t = addr(F::ADDR_TYPE_STACK, 1);
	const int code[] = {
		F::OPCODE_ASSIGN,
		i,
		k0, // 0
		F::OPCODE_OPERATOR,
		Variant::OP_LESS,
		i,
		kn,
		t, // 3
		F::OPCODE_JUMP_IF_NOT,
		t,
		19, // 8
		F::OPCODE_OPERATOR,
		Variant::OP_ADD,
		i,
		k1,
		i, // 11
		F::OPCODE_JUMP,
		3,             // 16
		F::OPCODE_END, // 18 (never reached)
		F::OPCODE_RETURN,
		i, // 19
		F::OPCODE_END,
	};
	for (int word : code) {
		f.code.push_back(word);
	}
	f._stack_size = 2;
	f._update_tables();
	int64_t result = 0;
	for (auto _ : state) {
		Variant::CallError err;
		result = f.call(nullptr, nullptr, 0, err);
	}
	if (result != STEPS) {
		state.SkipWithError("wrong result");
	}
	state.SetItemsProcessed(state.iterations() * STEPS);
}
BENCHMARK(BM_QNScriptLoop10M_Quarn)->Unit(benchmark::kMillisecond);

void BM_QNScriptLoop10M_Lua54(benchmark::State &state) {
	run_lua(state, "local i = 0 while i < 10000000 do i = i + 1 end return i", STEPS, STEPS);
}
BENCHMARK(BM_QNScriptLoop10M_Lua54)->Unit(benchmark::kMillisecond);

constexpr int FIB_N = 30;
constexpr int FIB_RESULT = 832040;

// static func fib(n): if n < 2: return n; return fib(n - 1) + fib(n - 2)
void BM_QNScriptFib30_Quarn(benchmark::State &state) {
	setup_engine();
	typedef QNScriptFunction F;
	Ref<QNScript> script;
	script.instance();
	F *f = memnew(F);
	f->name = "fib";
	f->constants.push_back(1);
	f->constants.push_back(2);
	f->global_names.push_back("fib");
	const int k1 = addr(F::ADDR_TYPE_LOCAL_CONSTANT, 0);
	const int k2 = addr(F::ADDR_TYPE_LOCAL_CONSTANT, 1);
	const int n = addr(F::ADDR_TYPE_STACK_VARIABLE, 0);
	const int t = addr(F::ADDR_TYPE_STACK, 1);
	const int a = addr(F::ADDR_TYPE_STACK, 2);
	const int b = addr(F::ADDR_TYPE_STACK, 3);
	const int cls = addr(F::ADDR_TYPE_CLASS, 0);
	const int code[] = {
		F::OPCODE_OPERATOR,
		Variant::OP_LESS,
		n,
		k2,
		t, // 0
		F::OPCODE_JUMP_IF_NOT,
		t,
		10, // 5
		F::OPCODE_RETURN,
		n, // 8
		F::OPCODE_OPERATOR,
		Variant::OP_SUBTRACT,
		n,
		k1,
		t, // 10
		F::OPCODE_CALL_RETURN,
		1,
		cls,
		0,
		t,
		a, // 15
		F::OPCODE_OPERATOR,
		Variant::OP_SUBTRACT,
		n,
		k2,
		t, // 21
		F::OPCODE_CALL_RETURN,
		1,
		cls,
		0,
		t,
		b, // 26
		F::OPCODE_OPERATOR,
		Variant::OP_ADD,
		a,
		b,
		a, // 32
		F::OPCODE_RETURN,
		a, // 37
		F::OPCODE_END,
	};
	for (int word : code) {
		f->code.push_back(word);
	}
	f->_stack_size = 4;
	f->_call_size = 1;
	f->_argument_count = 1;
	f->_static = true;
	f->_script = script.ptr();
	f->_update_tables();
	script->member_functions[StringName("fib")] = f; // The script owns it.
	const Variant arg = FIB_N;
	const Variant *args[] = { &arg };
	int64_t result = 0;
	for (auto _ : state) {
		Variant::CallError err;
		result = f->call(nullptr, args, 1, err);
	}
	if (result != FIB_RESULT) {
		state.SkipWithError("wrong result");
	}
}
BENCHMARK(BM_QNScriptFib30_Quarn)->Unit(benchmark::kMillisecond);

void BM_QNScriptFib30_Lua54(benchmark::State &state) {
	run_lua(state, "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(30)", FIB_RESULT, 0);
}
BENCHMARK(BM_QNScriptFib30_Lua54)->Unit(benchmark::kMillisecond);

constexpr int YIELDS = 1000000;

// func gen(): while true: yield()
void BM_QNScriptYield1M_Quarn(benchmark::State &state) {
	setup_engine();
	typedef QNScriptFunction F;
	ClassDB::register_virtual_class<QNScriptFunctionState>();
	Ref<QNScript> script;
	script.instance();
	F *f = memnew(F);
	f->name = "gen";
	const int t = addr(F::ADDR_TYPE_STACK, 0);
	const int code[] = {
		F::OPCODE_YIELD, // 0
		F::OPCODE_YIELD_RESUME,
		t, // 1
		F::OPCODE_JUMP,
		0, // 3
		F::OPCODE_END,
	};
	for (int word : code) {
		f->code.push_back(word);
	}
	f->_stack_size = 1;
	f->_script = script.ptr();
	f->_update_tables();
	script->member_functions[StringName("gen")] = f; // The script owns it.
	int resumed = 0;
	for (auto _ : state) {
		Variant::CallError err;
		Ref<QNScriptFunctionState> s(Object::cast_to<QNScriptFunctionState>(f->call(nullptr, nullptr, 0, err).operator Object *()));
		resumed = 0;
		for (int i = 0; i < YIELDS && s.is_valid(); i++) {
			// Each resume yields again and gives the next state.
			s = Ref<QNScriptFunctionState>(Object::cast_to<QNScriptFunctionState>(s->resume().operator Object *()));
			resumed += s.is_valid();
		}
		if (s.is_null()) {
			break;
		}
	}
	if (resumed != YIELDS) {
		state.SkipWithError("wrong result");
	}
	state.SetItemsProcessed(state.iterations() * YIELDS);
}
BENCHMARK(BM_QNScriptYield1M_Quarn)->Unit(benchmark::kMillisecond);

void BM_QNScriptYield1M_Lua54(benchmark::State &state) {
	run_lua(state,
	    "local co = coroutine.wrap(function() while true do coroutine.yield() end end) "
	    "local n = 0 for i = 1, 1000000 do co() n = n + 1 end return n",
	    YIELDS, YIELDS);
}
BENCHMARK(BM_QNScriptYield1M_Lua54)->Unit(benchmark::kMillisecond);

} // namespace
