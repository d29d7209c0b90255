// Feeds arbitrary text to the script text tokenizer and parser, read as UTF-8 and with
// each byte as one character (0xFF standing for the completion caret
// U+FFFF). Every token must come with a sane position, every text must end
// in EOF or an error within one token per character, and an error must
// repeat unchanged from then on.

#include "core/string_name.h"
#include "core/ustring.h"
#include "fuzz/fuzz_common.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

#include <stdint.h>

#include <vector>

static void _scan(const String &p_code) {
	QNScriptTokenizerText tk;
	tk.set_code(p_code);
	// Each token but the last takes at least one character.
	const int limit = p_code.length() + 2;
	int last_line = 1;
	for (int i = 0; i <= limit; i++) {
		FUZZ_CHECK(i < limit);
		const QNScriptTokenizer::Token t = tk.get_token();
		FUZZ_CHECK(t > QNScriptTokenizer::TK_EMPTY && t < QNScriptTokenizer::TK_MAX);
		const int line = tk.get_token_line();
		FUZZ_CHECK(line >= last_line && tk.get_token_column() >= 1);
		last_line = line;
		// The queries that fit the kind, and every look-around slot.
		for (int o = -3; o <= 3; o++) {
			(void)tk.get_token(o);
			(void)tk.get_token_line(o);
		}
		switch (t) {
			case QNScriptTokenizer::TK_IDENTIFIER:
				FUZZ_CHECK(tk.get_token_identifier() != StringName());
				break;
			case QNScriptTokenizer::TK_CONSTANT:
				(void)tk.get_token_constant();
				break;
			case QNScriptTokenizer::TK_NEWLINE:
				FUZZ_CHECK(tk.get_token_line_tab_indent() <= tk.get_token_line_indent());
				break;
			case QNScriptTokenizer::TK_BUILT_IN_FUNC:
				FUZZ_CHECK(tk.get_token_built_in_func() < QNScriptFunctions::FUNC_MAX);
				break;
			default:
				break;
		}
		(void)tk.is_token_literal(0, true);
		if (t == QNScriptTokenizer::TK_EOF) {
			tk.advance();
			FUZZ_CHECK(tk.get_token() == QNScriptTokenizer::TK_EOF);
			return;
		}
		if (t == QNScriptTokenizer::TK_ERROR) {
			const String error = tk.get_token_error();
			FUZZ_CHECK(!error.empty());
			tk.advance(2);
			FUZZ_CHECK(tk.get_token() == QNScriptTokenizer::TK_ERROR && tk.get_token_error() == error);
			return;
		}
		tk.advance();
	}
}

// The parser over the same text, in the modes its callers use: a failed
// parse must come with a message and a position, a clean one with a tree.
static void _parse(const String &p_code) {
	struct Mode {
		bool validate;
		bool completion;
		bool dependencies_only;
	};
	static const Mode modes[] = { { false, false, false }, { true, false, false }, { false, true, false }, { true, false, true } };
	for (const Mode &m : modes) {
		QNScriptParser parser;
		Set<int> safe_lines;
		const Error err = parser.parse(p_code, "res://", m.validate, "res://fuzz.qn", m.completion, &safe_lines, m.dependencies_only);
		FUZZ_CHECK(parser.get_parse_tree() != nullptr);
		if (err != OK) {
			FUZZ_CHECK(err == ERR_PARSE_ERROR && parser.has_error() && !parser.get_error().empty());
			FUZZ_CHECK(parser.get_error_line() >= 1 && parser.get_error_column() >= 1);
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool silenced = false;
	if (!silenced) {
		fuzz_silence_engine();
		// Identifiers are interned names.
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		silenced = true;
	}
	if (p_size > (1 << 16)) {
		return 0;
	}

	String utf;
	utf.parse_utf8((const char *)p_data, (int)p_size);
	_scan(utf);
	_parse(utf);

	std::vector<CharType> wide(p_data, p_data + p_size);
	for (CharType &c : wide) {
		if (c == 0xFF) {
			c = 0xFFFF;
		}
	}
	String raw;
	if (p_size > 0) {
		raw.copy_from_unchecked(wide.data(), (int)p_size);
	}
	_scan(raw);
	_parse(raw);
	return 0;
}
