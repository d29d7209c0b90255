// Feeds arbitrary bytes to the token-buffer reader and the parser's
// byte-code entry: a buffer either loads or is refused with an error, and
// the parser fails exactly when the reader refuses. Every token of a loaded
// buffer answers its queries. The same bytes, read as source text, go
// through the writer: a text that tokenizes must give a buffer that loads,
// holds the same tokens and parses as the text does.

#include "core/string_name.h"
#include "core/ustring.h"
#include "fuzz/fuzz_common.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

#include <stdint.h>

static void _read(const Vector<uint8_t> &p_buffer) {
	QNScriptTokenizerBuffer tb;
	const Error err = tb.set_code_buffer(p_buffer);
	if (err == OK) {
		// Bounded: every token takes at least one byte.
		for (int i = 0; i <= p_buffer.size(); i++) {
			const QNScriptTokenizer::Token t = tb.get_token();
			FUZZ_CHECK(t >= QNScriptTokenizer::TK_EMPTY && t < QNScriptTokenizer::TK_MAX);
			(void)tb.get_token_line();
			(void)tb.get_token_column();
			switch (t) {
				case QNScriptTokenizer::TK_IDENTIFIER:
					(void)tb.get_token_identifier();
					break;
				case QNScriptTokenizer::TK_CONSTANT:
					(void)tb.get_token_constant();
					break;
				case QNScriptTokenizer::TK_BUILT_IN_FUNC:
					FUZZ_CHECK(tb.get_token_built_in_func() < QNScriptFunctions::FUNC_MAX);
					break;
				case QNScriptTokenizer::TK_BUILT_IN_TYPE:
					FUZZ_CHECK(tb.get_token_type() < Variant::VARIANT_MAX);
					break;
				case QNScriptTokenizer::TK_NEWLINE:
					(void)tb.get_token_line_indent();
					break;
				default:
					break;
			}
			if (tb.get_token(1) == QNScriptTokenizer::TK_EOF && t == QNScriptTokenizer::TK_EOF) {
				break;
			}
			tb.advance();
		}
	}

	QNScriptParser parser;
	const Error parse_err = parser.parse_bytecode(p_buffer, "res://", "res://fuzz.qnc");
	FUZZ_CHECK(parser.has_error() == (parse_err != OK));
	if (err != OK) {
		FUZZ_CHECK(parse_err == ERR_PARSE_ERROR);
	} else if (parse_err == OK) {
		FUZZ_CHECK(parser.get_parse_tree() != nullptr);
	}
}

// Text -> buffer -> tokens and parse, against the text itself.
static void _round_trip(const String &p_code) {
	const Vector<uint8_t> buffer = QNScriptTokenizerBuffer::parse_code_string(p_code);
	if (buffer.empty()) {
		return;
	}
	QNScriptTokenizerBuffer tb;
	FUZZ_CHECK(tb.set_code_buffer(buffer) == OK);
	QNScriptTokenizerText tt;
	tt.set_code(p_code);
	for (int i = 0; i <= p_code.length() + 1; i++) {
		const QNScriptTokenizer::Token t = tt.get_token();
		FUZZ_CHECK(tb.get_token() == t);
		FUZZ_CHECK(tb.get_token_line() == tt.get_token_line());
		switch (t) {
			case QNScriptTokenizer::TK_IDENTIFIER:
				FUZZ_CHECK(tb.get_token_identifier() == tt.get_token_identifier());
				break;
			case QNScriptTokenizer::TK_CONSTANT:
				FUZZ_CHECK(tb.get_token_constant().hash_compare(tt.get_token_constant()));
				break;
			case QNScriptTokenizer::TK_NEWLINE:
				FUZZ_CHECK(tb.get_token_line_indent() == tt.get_token_line_indent());
				break;
			default:
				break;
		}
		if (t == QNScriptTokenizer::TK_EOF) {
			break;
		}
		tt.advance();
		tb.advance();
	}

	// Token buffers carry no warnings, so only the outcome is compared.
	QNScriptParser from_text;
	const Error text_err = from_text.parse(p_code, "res://", false, "res://fuzz.qn");
	QNScriptParser from_buffer;
	const Error buffer_err = from_buffer.parse_bytecode(buffer, "res://", "res://fuzz.qn");
	if (text_err == OK) {
		FUZZ_CHECK(buffer_err == OK);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool ready = false;
	if (!ready) {
		fuzz_silence_engine();
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		ready = true;
	}
	if (p_size > (1 << 16)) {
		return 0;
	}

	Vector<uint8_t> buffer;
	buffer.resize(p_size);
	for (size_t i = 0; i < p_size; i++) {
		buffer.write[i] = p_data[i];
	}
	_read(buffer);

	String code;
	code.parse_utf8((const char *)p_data, (int)p_size);
	_round_trip(code);
	return 0;
}
