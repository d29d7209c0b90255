#include "modules/qnscript/qnscript_function_state.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_resource_format.h"
#include "modules/qnscript/qnscript_tokenizer.h"
#include "tests/modules/qnscript/qnscript_test_utils.h"

#include "core/io/file_access_encrypted.h"
#include "core/io/marshalls.h"
#include "core/os/file_access.h"
#include "core/variant_call.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"

#include "script_encryption_key.gen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace qnscript_test;

// The engine class of the token-buffer scripts' objects.
class BufferHost : public Object {
	QNCLASS(BufferHost, Object);
};

namespace {

typedef QNScriptTokenizer T;

std::vector<uint8_t> bytes_of(const Vector<uint8_t> &p_buffer) {
	return std::vector<uint8_t>(p_buffer.ptr(), p_buffer.ptr() + p_buffer.size());
}
Vector<uint8_t> buffer_of(const std::vector<uint8_t> &p_bytes) {
	Vector<uint8_t> out;
	for (uint8_t b : p_bytes) {
		out.push_back(b);
	}
	return out;
}
void put32(std::vector<uint8_t> &r_bytes, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_bytes.push_back(uint8_t(p_value >> (8 * i)));
	}
}
std::vector<uint8_t> header(uint32_t p_identifiers, uint32_t p_constants, uint32_t p_lines, uint32_t p_tokens, uint32_t p_version = 13) {
	std::vector<uint8_t> out = { 'Q', 'N', 'S', 'C' };
	put32(out, p_version);
	put32(out, p_identifiers);
	put32(out, p_constants);
	put32(out, p_lines);
	put32(out, p_tokens);
	return out;
}
uint32_t read32(const std::vector<uint8_t> &p_bytes, size_t p_at) {
	return uint32_t(p_bytes[p_at]) | uint32_t(p_bytes[p_at + 1]) << 8 | uint32_t(p_bytes[p_at + 2]) << 16 | uint32_t(p_bytes[p_at + 3]) << 24;
}

// --- the bytes written ---

TEST(QNScriptTokenizerBufferTest, OneIdentifierWithoutALineBreak) {
	const std::vector<uint8_t> b = bytes_of(QNScriptTokenizerBuffer::parse_code_string("a"));
	// The fill bytes of the identifier record hold the scramble byte itself.
	ASSERT_EQ(b.size(), 24u + 8u + 8u + 2u);
	const uint8_t k = b[24 + 4 + 3];
	std::vector<uint8_t> expected = header(1, 0, 1, 2);
	put32(expected, 4);
	for (uint8_t c : { uint8_t('a'), uint8_t(0), uint8_t(0), uint8_t(0) }) {
		expected.push_back(c ^ k);
	}
	put32(expected, 0); // The line entry: token 0 on line 1.
	put32(expected, 1);
	expected.push_back(T::TK_IDENTIFIER); // Index 0: one byte.
	expected.push_back(T::TK_EOF);
	EXPECT_EQ(b, expected);
}

TEST(QNScriptTokenizerBufferTest, TokenWordsAndTables) {
	// A second identifier has index 1: four bytes with bit 7 of the first set.
	const std::vector<uint8_t> b = bytes_of(QNScriptTokenizerBuffer::parse_code_string("a b"));
	ASSERT_EQ(read32(b, 8), 2u);
	ASSERT_EQ(read32(b, 20), 3u);
	const std::vector<uint8_t> tail(b.end() - 6, b.end());
	EXPECT_EQ(tail, (std::vector<uint8_t>{ T::TK_IDENTIFIER, 0x80 | T::TK_IDENTIFIER, 0x01, 0x00, 0x00, T::TK_EOF }));

	// Identifier records: the UTF-8 bytes and a zero, up to a multiple of 4.
	struct Case {
		const char *name;
		uint32_t length;
	};
	for (const Case &c : { Case{ "ab", 4 }, Case{ "abc", 4 }, Case{ "abcd", 8 }, Case{ "abcdefgh", 12 } }) {
		const std::vector<uint8_t> r = bytes_of(QNScriptTokenizerBuffer::parse_code_string(String::utf8(c.name)));
		ASSERT_GT(r.size(), 28u) << c.name;
		EXPECT_EQ(read32(r, 24), c.length) << c.name;
	}

	// Equal constants share one entry; so do equal strings.
	const std::vector<uint8_t> k = bytes_of(QNScriptTokenizerBuffer::parse_code_string("var a = 1\nvar b = 1\nvar c = \"x\"\nvar d = \"x\"\n"));
	EXPECT_EQ(read32(k, 12), 2u);
	EXPECT_EQ(read32(k, 16), 5u); // Four lines and the empty last one.

	// A tab and one space indent alike: the tab count is not kept.
	EXPECT_EQ(bytes_of(QNScriptTokenizerBuffer::parse_code_string("func f():\n\tpass\n")), bytes_of(QNScriptTokenizerBuffer::parse_code_string("func f():\n pass\n")));

	// Text that does not tokenize gives no buffer.
	ErrorCapture cap;
	EXPECT_TRUE(QNScriptTokenizerBuffer::parse_code_string("var a = \"open").empty());
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Method failed. Returning: Vector<uint8_t>()", "" } }));
}

// --- reading ---

TEST(QNScriptTokenizerBufferTest, ReadsBackWhatTheTextTokenizerSaw) {
	const String code = "func f(x):\n\tif x > 2.5:\n\t\treturn str(x) + \"!\"\n\treturn int(x)\n";
	QNScriptTokenizerBuffer tb;
	ASSERT_EQ(tb.set_code_buffer(QNScriptTokenizerBuffer::parse_code_string(code)), OK);
	QNScriptTokenizerText tt;
	tt.set_code(code);
	int count = 0;
	while (true) {
		ASSERT_EQ(tb.get_token(), tt.get_token()) << count;
		EXPECT_EQ(tb.get_token_line(), tt.get_token_line()) << count;
		EXPECT_EQ(tb.get_token_column(), 0);
		switch (tt.get_token()) {
			case T::TK_IDENTIFIER:
				EXPECT_EQ(tb.get_token_identifier(), tt.get_token_identifier());
				break;
			case T::TK_CONSTANT:
				EXPECT_EQ(tb.get_token_constant(), tt.get_token_constant());
				break;
			case T::TK_BUILT_IN_FUNC:
				EXPECT_EQ(tb.get_token_built_in_func(), tt.get_token_built_in_func());
				break;
			case T::TK_BUILT_IN_TYPE:
				EXPECT_EQ(tb.get_token_type(), tt.get_token_type());
				break;
			case T::TK_NEWLINE:
				EXPECT_EQ(tb.get_token_line_indent(), tt.get_token_line_indent());
				EXPECT_EQ(tb.get_token_line_tab_indent(), 0);
				break;
			default:
				break;
		}
		if (tt.get_token() == T::TK_EOF) {
			break;
		}
		tt.advance();
		tb.advance();
		count++;
	}
	EXPECT_GT(count, 20);
	EXPECT_TRUE(tb.is_ignoring_warnings());
	EXPECT_TRUE(tb.get_warning_skips().empty());

	// Past the last token: EOF, an index error on advance, and the position
	// kept.
	EXPECT_EQ(tb.get_token(1), T::TK_EOF);
	EXPECT_EQ(tb.get_token(-1000), T::TK_EOF);
	ErrorCapture cap;
	tb.advance();
	EXPECT_EQ(tb.get_token(), T::TK_EOF);
	EXPECT_EQ(tb.get_token(-1), T::TK_NEWLINE);
	ASSERT_EQ(cap.records.size(), 1u);
	EXPECT_EQ(cap.records[0].function, "advance");
}

TEST(QNScriptTokenizerBufferTest, AStreamWithoutItsEndTokenStillEnds) {
	// The end token cut off a real buffer (the token count lowered to
	// match): the stream reads as if it were there, and the parser finishes
	// instead of standing on the last newline for ever.
	std::vector<uint8_t> b = bytes_of(QNScriptTokenizerBuffer::parse_code_string("func f(x):\n\tmatch x:\n\t\t1:\n\t\t\tpass\n"));
	ASSERT_EQ(b.back(), uint8_t(T::TK_EOF));
	b.pop_back();
	b[20]--;
	QNScriptTokenizerBuffer tb;
	ASSERT_EQ(tb.set_code_buffer(buffer_of(b)), OK);
	int steps = 0;
	while (tb.get_token() != T::TK_EOF && steps < 1000) {
		tb.advance();
		steps++;
	}
	EXPECT_EQ(tb.get_token(-1), T::TK_NEWLINE);
	QNScriptParser parser;
	EXPECT_EQ(parser.parse_bytecode(buffer_of(b), "res://", "res://cut.qnc"), OK);
}

TEST(QNScriptTokenizerBufferTest, LinesComeFromTheLineTable) {
	// Line entries (token 0, line 2), (token 3, line 5 in column 7); a
	// repeated token index keeps the last pair.
	std::vector<uint8_t> b = header(0, 0, 3, 5);
	for (uint32_t w : { 3u, 9u, 0u, 2u, 3u, 5u | (7u << 24) }) {
		put32(b, w);
	}
	for (int i = 0; i < 4; i++) {
		b.push_back(T::TK_PASS);
	}
	b.push_back(T::TK_EOF);
	QNScriptTokenizerBuffer tb;
	ASSERT_EQ(tb.set_code_buffer(buffer_of(b)), OK);
	const int line_of[5] = { 2, 2, 2, 5, 5 };
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(tb.get_token_line(i), line_of[i]) << i;
		EXPECT_EQ(tb.get_token_column(i), i < 3 ? 0 : 7) << i;
	}
	// Before the first entry: the first entry.
	EXPECT_EQ(tb.get_token_line(-1), 2);

	// Without line entries there is no line.
	QNScriptTokenizerBuffer none;
	ASSERT_EQ(none.set_code_buffer(buffer_of(header(0, 0, 0, 0))), OK);
	EXPECT_EQ(none.get_token(), T::TK_EOF);
	EXPECT_EQ(none.get_token_line(), -1);
	EXPECT_EQ(none.get_token_column(), -1);
}

TEST(QNScriptTokenizerBufferTest, OutOfRangeQueriesGiveNeutralValues) {
	// One identifier token whose payload names a missing table entry.
	std::vector<uint8_t> b = header(0, 0, 0, 2);
	b.insert(b.end(), { 0x80 | T::TK_IDENTIFIER, 0x05, 0x00, 0x00, 0x80 | T::TK_CONSTANT, 0x02, 0x00, 0x00 });
	QNScriptTokenizerBuffer tb;
	ASSERT_EQ(tb.set_code_buffer(buffer_of(b)), OK);
	ErrorCapture cap;
	EXPECT_EQ(tb.get_token_identifier(), StringName());
	EXPECT_EQ(tb.get_token_constant(1), Variant());
	EXPECT_EQ(tb.get_token_identifier(9), StringName());
	EXPECT_EQ(tb.get_token_constant(-3), Variant());
	EXPECT_EQ(tb.get_token_built_in_func(5), QNScriptFunctions::FUNC_MAX);
	EXPECT_EQ(tb.get_token_type(5), Variant::NIL);
	EXPECT_EQ(tb.get_token_line_indent(5), 0);
	EXPECT_EQ(cap.count(), 7u);
	cap.clear();
	EXPECT_EQ(tb.get_token_error(), String());
	EXPECT_EQ(lines(cap), (ErrorLines{ { "Method failed. Returning: String()", "" } }));
}

TEST(QNScriptTokenizerBufferTest, RejectedBuffers) {
	struct Case {
		const char *what;
		std::vector<uint8_t> bytes;
		Error error;
		std::string condition;
		std::string message;
	};
	std::vector<uint8_t> huge_count = header(0x7fffffff, 0, 0, 0);
	std::vector<uint8_t> zero_length = header(1, 0, 0, 0);
	put32(zero_length, 0);
	put32(zero_length, 0);
	std::vector<uint8_t> negative_length = header(1, 0, 0, 0);
	put32(negative_length, 0xfffffffc);
	put32(negative_length, 0);
	std::vector<uint8_t> long_identifier = header(1, 0, 0, 0);
	put32(long_identifier, 8);
	put32(long_identifier, 0);
	std::vector<uint8_t> short_lines = header(0, 0, 2, 0);
	put32(short_lines, 0);
	put32(short_lines, 1);
	std::vector<uint8_t> short_token = header(0, 0, 0, 1);
	short_token.push_back(T::TK_EOF);
	short_token[20] = 2; // Two tokens, one byte.
	std::vector<uint8_t> cut_word = header(0, 0, 0, 1);
	cut_word.insert(cut_word.end(), { 0x81, 0x01 });
	std::vector<uint8_t> bad_kind = header(0, 0, 0, 1);
	bad_kind.push_back(T::TK_MAX);
	std::vector<uint8_t> bad_type = header(0, 0, 0, 1);
	bad_type.insert(bad_type.end(), { 0x80 | T::TK_BUILT_IN_TYPE, Variant::VARIANT_MAX, 0x00, 0x00 });
	std::vector<uint8_t> bad_func = header(0, 0, 0, 1);
	bad_func.insert(bad_func.end(), { 0x80 | T::TK_BUILT_IN_FUNC, QNScriptFunctions::FUNC_MAX, 0x00, 0x00 });
	std::vector<uint8_t> too_many_tokens = header(0, 0, 0, 0x40000000);

	const Case cases[] = {
		{ "short", std::vector<uint8_t>(23, 0), ERR_INVALID_DATA, "", "" },
		{ "magic", header(0, 0, 0, 0), ERR_INVALID_DATA, "", "" },
		{ "newer", header(0, 0, 0, 0, 14), ERR_INVALID_DATA, "Condition \"version > 13\" is true. Returned: ERR_INVALID_DATA", "Bytecode is too recent! Please use a newer engine version." },
		{ "identifier count", huge_count, ERR_INVALID_DATA, "Condition \"identifier_count * 8 > total_len\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "zero length", zero_length, ERR_INVALID_DATA, "Condition \"len <= 0\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "negative length", negative_length, ERR_INVALID_DATA, "Condition \"len <= 0\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "identifier past the end", long_identifier, ERR_INVALID_DATA, "", "" },
		{ "line entries", short_lines, ERR_INVALID_DATA, "Condition \"line_count * 8 > total_len\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "token count", too_many_tokens, ERR_INVALID_DATA, "Condition \"token_count > total_len\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "missing token", short_token, ERR_INVALID_DATA, "Condition \"token_count > total_len\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "cut word", cut_word, ERR_INVALID_DATA, "Condition \"total_len < 4\" is true. Returned: ERR_INVALID_DATA", "" },
		{ "token kind", bad_kind, ERR_INVALID_DATA, "", "" },
		{ "type", bad_type, ERR_INVALID_DATA, "", "" },
		{ "function", bad_func, ERR_INVALID_DATA, "", "" },
	};
	std::vector<uint8_t> &magic = const_cast<std::vector<uint8_t> &>(cases[1].bytes);
	magic[3] = 'X';
	for (const Case &c : cases) {
		QNScriptTokenizerBuffer tb;
		ErrorCapture cap;
		EXPECT_EQ(tb.set_code_buffer(buffer_of(c.bytes)), c.error) << c.what;
		ASSERT_EQ(cap.records.size(), 1u) << c.what;
		if (!c.condition.empty()) {
			EXPECT_EQ(cap.records[0].error, c.condition) << c.what;
			EXPECT_EQ(cap.records[0].message, c.message) << c.what;
		}

		// The parser refuses the buffer instead of reading an empty script.
		QNScriptParser parser;
		ErrorCapture cap2;
		EXPECT_EQ(parser.parse_bytecode(buffer_of(c.bytes), "res://", "res://x.qnc"), ERR_PARSE_ERROR) << c.what;
		EXPECT_EQ(u8(parser.get_error()), "Invalid or unsupported token buffer.");
	}

	// Every cut of a real buffer is refused.
	const std::vector<uint8_t> whole = bytes_of(QNScriptTokenizerBuffer::parse_code_string("var a = 1\nfunc f(x):\n\treturn a + x * 2.5\n"));
	for (size_t len = 0; len < whole.size(); len++) {
		QNScriptTokenizerBuffer tb;
		ErrorCapture cap;
		EXPECT_NE(tb.set_code_buffer(buffer_of(std::vector<uint8_t>(whole.begin(), whole.begin() + len))), OK) << len;
	}
	// Bytes after the last token are ignored.
	std::vector<uint8_t> longer = whole;
	longer.push_back(0xff);
	QNScriptTokenizerBuffer tb;
	EXPECT_EQ(tb.set_code_buffer(buffer_of(longer)), OK);
}

// --- buffer scripts run as their source ---

// Line numbers of the runtime error below refer to this text.
const char *const PROGRAM = "extends BufferHost\n"
                            "const LIMIT = 3\n"
                            "enum Tint { RED, GREEN = 5 }\n"
                            "var names = [\"a\", \"b\"]\n"
                            "var total = 0 setget set_total\n"
                            "class Pair:\n"
                            "\tvar x\n"
                            "\tvar y\n"
                            "\tfunc _init(a, b):\n"
                            "\t\tx = a\n"
                            "\t\ty = b\n"
                            "\tfunc sum():\n"
                            "\t\treturn x + y\n"
                            "func set_total(v):\n"
                            "\ttotal = v\n"
                            "func run():\n"
                            "\tvar out = []\n"
                            "\tfor i in range(LIMIT):\n"
                            "\t\tout.append(i * 2)\n"
                            "\tvar d = {\"k\": 1.5, 2: \"two\"}\n"
                            "\tout.append(d[\"k\"])\n"
                            "\tout.append(d[2])\n"
                            "\tmatch out.size():\n"
                            "\t\t5:\n"
                            "\t\t\tout.append(\"five\")\n"
                            "\t\t_:\n"
                            "\t\t\tout.append(\"other\")\n"
                            "\tout.append(Pair.new(4, 5).sum())\n"
                            "\tout.append(Tint.GREEN)\n"
                            "\tout.append(str(Vector2(1, 2)))\n"
                            "\tout.append(\"%d-%s\" % [7, \"x\"])\n"
                            "\twhile total < 2:\n"
                            "\t\tself.total = total + 1\n"
                            "\tout.append(total)\n"
                            "\tout.append(names[1] + \"\xc3\xa9\")\n"
                            "\tvar s = wait()\n"
                            "\tout.append(s.resume(\"resumed\"))\n"
                            "\treturn str(out)\n"
                            "func wait():\n"
                            "\treturn yield()\n"
                            "func fail():\n"
                            "\tvar a = 1\n"
                            "\treturn a + names\n";

const char *const PROGRAM_OUTPUT = "[0, 2, 4, 1.5, two, five, 9, 5, (1, 2), 7-x, 2, b\xc3\xa9, resumed]";

class QNScriptByteCodeTest : public QNScriptTest {
protected:
	std::string dir;
	std::vector<Object *> objects;

	static void SetUpTestSuite() {
		register_variant_methods();
	}
	void SetUp() override {
		QNScriptTest::SetUp();
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		ClassDB::register_class<Reference>();
		ClassDB::register_class<BufferHost>();
		ClassDB::register_virtual_class<QNScriptFunctionState>();
		for (const char *name : { "Reference", "BufferHost" }) {
			lang->add_global_constant(name, Variant(memnew(QNScriptNativeClass(name))));
		}
		dir = make_temp_dir("quarn_qnbuffer");
		ASSERT_FALSE(dir.empty());
		settings->set_resource_path(String::utf8(dir.c_str()));
	}
	void TearDown() override {
		for (Object *o : objects) {
			memdelete(o);
		}
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
		QNScriptTest::TearDown();
	}

	String path_of(const char *p_name) const { return String::utf8((dir + "/" + p_name).c_str()); }
	void write(const char *p_name, const Vector<uint8_t> &p_bytes) {
		std::ofstream(dir + "/" + p_name, std::ios::binary).write((const char *)p_bytes.ptr(), p_bytes.size());
	}
	void write_encrypted(const char *p_name, const Vector<uint8_t> &p_bytes) {
		FileAccess *f = FileAccess::open(path_of(p_name), FileAccess::WRITE);
		ASSERT_NE(f, nullptr);
		FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
		Vector<uint8_t> key;
		for (int i = 0; i < 32; i++) {
			key.push_back(script_encryption_key[i]);
		}
		ASSERT_EQ(fae->open_and_parse(f, key, FileAccessEncrypted::MODE_WRITE_AES256), OK);
		fae->store_buffer(p_bytes.ptr(), p_bytes.size());
		fae->close();
		memdelete(fae);
	}
	Object *object_with(const Ref<QNScript> &p_script) {
		Object *o = memnew(BufferHost);
		objects.push_back(o);
		o->set_script(RefPtr(p_script));
		EXPECT_NE(o->get_script_instance(), nullptr);
		return o;
	}
	static Ref<QNScript> from_source(const char *p_source) {
		Ref<QNScript> s;
		s.instance();
		s->set_source_code(String::utf8(p_source));
		EXPECT_EQ(s->reload(), OK);
		return s;
	}
};

TEST_F(QNScriptByteCodeTest, BufferScriptsRunAsTheirSource) {
	Ref<QNScript> source = from_source(PROGRAM);
	ASSERT_TRUE(source->is_valid());
	const Vector<uint8_t> buffer = source->get_as_byte_code();
	ASSERT_FALSE(buffer.empty());
	EXPECT_EQ(bytes_of(buffer), bytes_of(source->call("get_as_byte_code").operator Vector<uint8_t>()));
	write("program.qnc", buffer);
	write_encrypted("program.qne", buffer);

	Ref<ResourceFormatLoaderQNScript> loader;
	loader.instance();
	for (const char *name : { "program.qnc", "program.qne" }) {
		Error err = FAILED;
		Ref<QNScript> loaded = loader->load(path_of(name), String("res://") + name, &err);
		ASSERT_EQ(err, OK) << name;
		ASSERT_TRUE(loaded.is_valid() && loaded->is_valid()) << name;
		// The path of the file read, as errors name it.
		EXPECT_EQ(loaded->path, path_of(name));
		EXPECT_EQ(loaded->subclasses["Pair"]->path, path_of(name));
		EXPECT_EQ(u8(object_with(loaded)->call("run").operator String()), PROGRAM_OUTPUT) << name;

		// Runtime errors name the same line as in the source.
		ErrorCapture cap;
		object_with(loaded)->call("fail");
		std::vector<ScriptError> errs = script_errors(cap);
		ASSERT_EQ(errs.size(), 1u) << name;
		EXPECT_EQ(errs[0].line, 43) << name;
		EXPECT_EQ(errs[0].file, u8(path_of(name)));
	}
	EXPECT_EQ(u8(object_with(source)->call("run").operator String()), PROGRAM_OUTPUT);
	ErrorCapture cap;
	object_with(source)->call("fail");
	ASSERT_EQ(script_errors(cap).size(), 1u);
	EXPECT_EQ(script_errors(cap)[0].line, 43);
	EXPECT_EQ(bytes_of(source->get_as_byte_code()), bytes_of(buffer));
}

TEST_F(QNScriptByteCodeTest, LoadByteCodeReportsParseAndCompileErrors) {
	// A buffer of a script with a parse error: the parse fails the same way
	// its source does, but as a load_byte_code error.
	write("broken.qnc", QNScriptTokenizerBuffer::parse_code_string("func f(:\n\tpass\n"));
	Ref<QNScript> s;
	s.instance();
	ErrorCapture cap;
	EXPECT_EQ(s->load_byte_code(path_of("broken.qnc")), ERR_PARSE_ERROR);
	EXPECT_FALSE(s->is_valid());
	ASSERT_EQ(cap.records.size(), 2u);
	EXPECT_EQ(cap.records[0].type, ERR_HANDLER_SCRIPT);
	EXPECT_EQ(cap.records[0].function, "QNScript::load_byte_code");
	EXPECT_EQ(cap.records[0].file, u8(path_of("broken.qnc")));
	EXPECT_EQ(cap.records[0].line, 1);
	EXPECT_EQ(cap.records[0].error.substr(0, 13), "Parse Error: ");
	EXPECT_EQ(cap.records[1].error, "Method failed. Returning: ERR_PARSE_ERROR");

	// A compile error.
	write("wrong.qnc", QNScriptTokenizerBuffer::parse_code_string("extends BufferHost\nvar a setget , get_a\nfunc get_a():\n\treturn self.a + 1\n"));
	ErrorCapture cap2;
	EXPECT_EQ(s->load_byte_code(path_of("wrong.qnc")), ERR_COMPILATION_FAILED);
	EXPECT_FALSE(s->is_valid());
	EXPECT_EQ(lines(cap2), (ErrorLines{ { "Compile Error: Must use 'a' instead of 'self.a' in getter.", "" }, { "Method failed. Returning: ERR_COMPILATION_FAILED", "" } }));
	EXPECT_EQ(cap2.records[0].line, 4);

	// A buffer from a newer engine no longer loads as an empty script.
	Vector<uint8_t> newer = QNScriptTokenizerBuffer::parse_code_string("extends BufferHost\n");
	newer.write[4] = 14;
	write("newer.qnc", newer);
	ErrorCapture cap3;
	EXPECT_EQ(s->load_byte_code(path_of("newer.qnc")), ERR_PARSE_ERROR);
	EXPECT_FALSE(s->is_valid());
	ASSERT_EQ(cap3.records.size(), 3u);
	EXPECT_EQ(cap3.records[0].message, "Bytecode is too recent! Please use a newer engine version.");
	EXPECT_EQ(cap3.records[1].error, "Parse Error: Invalid or unsupported token buffer.");
	EXPECT_EQ(cap3.records[2].error, "Method failed. Returning: ERR_PARSE_ERROR");

	// Warnings are not produced for buffers: the script had its checks
	// when it was written.
	QNScriptParser parser;
	EXPECT_EQ(parser.parse_bytecode(QNScriptTokenizerBuffer::parse_code_string("extends BufferHost\nfunc f():\n\tvar unused = 1\n"), "res://", "res://w.qnc"), OK);
	EXPECT_TRUE(parser.get_warnings().empty());
	QNScriptParser text_parser;
	EXPECT_EQ(text_parser.parse("extends BufferHost\nfunc f():\n\tvar unused = 1\n", "res://", false, "res://w.qn"), OK);
	EXPECT_FALSE(text_parser.get_warnings().empty());
}

} // namespace
