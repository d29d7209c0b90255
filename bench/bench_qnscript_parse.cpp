// Tokenizing a large generated script, beside Lua's loader on the same
// program written in Lua. Lua's loader also builds bytecode, so the ratio is
// an upper bound on what our front end may cost once it parses too.

#include "bench/qnscript_bench_setup.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "modules/qnscript/qnscript_tokenizer.h"

#include <benchmark/benchmark.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

constexpr int FUNCTIONS = 2000;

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

// The same functions in both languages: locals, arithmetic, a loop, a
// branch, a call, string and float literals, comments.
std::string generate(bool p_lua) {
	std::string text = p_lua ? "local total = 0\n\n" : "extends Node\n\nvar total = 0\n\n";
	for (int i = 0; i < FUNCTIONS; i++) {
		const std::string n = std::to_string(i);
		text += std::string(p_lua ? "--" : "#") + " Function number " + n + "\n";
		text += std::string(p_lua ? "function" : "func") + " step_" + n + "(a, b)" + (p_lua ? "\n" : ":\n");
		text += std::string(p_lua ? "\tlocal" : "\tvar") + " x = a * " + n + " + b / 3.5\n";
		text += p_lua ? "\tfor i = 0, 9 do\n" : "\tfor i in range(10):\n";
		text += p_lua ? "\t\tif x > 100 and i ~= 3 then\n" : "\t\tif x > 100 and i != 3:\n";
		text += p_lua ? "\t\t\tx = x - 0x1F\n\t\telse\n" : "\t\t\tx -= 0x1F\n\t\telse:\n";
		text += p_lua ? "\t\t\tx = x + i * 2\n\t\tend\n\tend\n" : "\t\t\tx += i * 2\n";
		text += std::string(p_lua ? "\tlocal" : "\tvar") + " s = \"step " + n + " done\"\n";
		text += p_lua ? "\treturn {x, s, total}\nend\n\n" : "\treturn [x, s, total]\n\n";
	}
	return text;
}

const std::string &script_text() {
	static const std::string text = generate(false);
	return text;
}

const std::string &lua_text() {
	static const std::string text = generate(true);
	return text;
}

void BM_QNScriptTokenize(benchmark::State &state) {
	setup_engine();
	const String code = String::utf8(script_text().c_str());
	int64_t tokens = 0;
	for (auto _ : state) {
		QNScriptTokenizerText tk;
		tk.set_code(code);
		while (tk.get_token() != QNScriptTokenizer::TK_EOF) {
			if (tk.get_token() == QNScriptTokenizer::TK_ERROR) {
				state.SkipWithError("tokenizer error");
				return;
			}
			tk.advance();
			tokens++;
		}
	}
	benchmark::DoNotOptimize(tokens);
	state.SetBytesProcessed(state.iterations() * int64_t(script_text().size()));
}
BENCHMARK(BM_QNScriptTokenize)->Unit(benchmark::kMillisecond);

void BM_QNScriptTokenize_LuaLoadString(benchmark::State &state) {
	const std::string &text = lua_text();
	lua_State *L = luaL_newstate();
	for (auto _ : state) {
		if (luaL_loadstring(L, text.c_str()) != LUA_OK) {
			state.SkipWithError(lua_tostring(L, -1));
			break;
		}
		lua_pop(L, 1);
	}
	lua_close(L);
	state.SetBytesProcessed(state.iterations() * int64_t(script_text().size()));
}
BENCHMARK(BM_QNScriptTokenize_LuaLoadString)->Unit(benchmark::kMillisecond);

// The whole front end on the same script: tokenize, parse, type-check and
// compile to bytecode, beside Lua's loader, which also builds bytecode.
void BM_QNScriptParseCompile(benchmark::State &state) {
	std::string text = script_text();
	// The bench registers no scene classes.
	text.replace(0, std::string("extends Node").size(), "extends Reference");
	const String code = String::utf8(text.c_str());
	qnscript_bench_setup();
	for (auto _ : state) {
		if (qnscript_bench_compile(code).is_null()) {
			state.SkipWithError("compile error");
			return;
		}
	}
	state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_QNScriptParseCompile)->Unit(benchmark::kMillisecond);

} // namespace
