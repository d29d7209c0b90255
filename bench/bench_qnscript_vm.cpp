// The QNScript interpreter on a hand-assembled counting loop of 10^7 steps
// (while i < 10000000: i = i + 1), beside Lua 5.4 running the same loop as a
// precompiled chunk. Both keep the counter in a local and compare and add
// with constants.

#include "core/pool_vector.h"
#include "core/string_name.h"
#include "modules/qnscript/qnscript.h"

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
	lua_State *L = luaL_newstate();
	luaL_openlibs(L);
	if (luaL_loadstring(L, "local i = 0 while i < 10000000 do i = i + 1 end return i") != LUA_OK) {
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
	if (result != STEPS) {
		state.SkipWithError("wrong result");
	}
	state.SetItemsProcessed(state.iterations() * STEPS);
	lua_close(L);
}
BENCHMARK(BM_QNScriptLoop10M_Lua54)->Unit(benchmark::kMillisecond);

} // namespace
