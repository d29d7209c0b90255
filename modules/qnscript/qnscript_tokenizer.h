#ifndef QNSCRIPT_TOKENIZER_H
#define QNSCRIPT_TOKENIZER_H

#include "core/set.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"
#include "core/vmap.h"
#include "modules/qnscript/qnscript_functions.h"

// The token stream the parser reads. The parser never sees characters: it
// looks at a few tokens around a current one and advances. Two readers fill
// it, one over source text and one over token buffers.
class QNScriptTokenizer {
public:
	enum Token {
		TK_EMPTY,
		TK_IDENTIFIER,
		TK_CONSTANT,
		TK_SELF,
		TK_BUILT_IN_TYPE,
		TK_BUILT_IN_FUNC,
		TK_OP_IN,
		TK_OP_EQUAL,
		TK_OP_NOT_EQUAL,
		TK_OP_LESS,
		TK_OP_LESS_EQUAL,
		TK_OP_GREATER,
		TK_OP_GREATER_EQUAL,
		TK_OP_AND,
		TK_OP_OR,
		TK_OP_NOT,
		TK_OP_ADD,
		TK_OP_SUB,
		TK_OP_MUL,
		TK_OP_DIV,
		TK_OP_MOD,
		TK_OP_SHIFT_LEFT,
		TK_OP_SHIFT_RIGHT,
		TK_OP_ASSIGN,
		TK_OP_ASSIGN_ADD,
		TK_OP_ASSIGN_SUB,
		TK_OP_ASSIGN_MUL,
		TK_OP_ASSIGN_DIV,
		TK_OP_ASSIGN_MOD,
		TK_OP_ASSIGN_SHIFT_LEFT,
		TK_OP_ASSIGN_SHIFT_RIGHT,
		TK_OP_ASSIGN_BIT_AND,
		TK_OP_ASSIGN_BIT_OR,
		TK_OP_ASSIGN_BIT_XOR,
		TK_OP_BIT_AND,
		TK_OP_BIT_OR,
		TK_OP_BIT_XOR,
		TK_OP_BIT_INVERT,
		TK_IF,
		TK_ELIF,
		TK_ELSE,
		TK_FOR,
		TK_WHILE,
		TK_BREAK,
		TK_CONTINUE,
		TK_PASS,
		TK_RETURN,
		TK_MATCH,
		TK_FUNC,
		TK_CLASS,
		TK_CLASS_NAME,
		TK_EXTENDS,
		TK_IS,
		TK_ONREADY,
		TK_TOOL,
		TK_STATIC,
		TK_EXPORT,
		TK_SETGET,
		TK_CONST,
		TK_VAR,
		TK_AS,
		TK_VOID,
		TK_ENUM,
		TK_PRELOAD,
		TK_ASSERT,
		TK_YIELD,
		TK_SIGNAL,
		TK_BREAKPOINT,
		TK_REMOTE,
		TK_SYNC,
		TK_MASTER,
		TK_SLAVE,
		TK_PUPPET,
		TK_REMOTESYNC,
		TK_MASTERSYNC,
		TK_PUPPETSYNC,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_PARENTHESIS_OPEN,
		TK_PARENTHESIS_CLOSE,
		TK_COMMA,
		TK_SEMICOLON,
		TK_PERIOD,
		TK_QUESTION_MARK,
		TK_COLON,
		TK_DOLLAR,
		TK_FORWARD_ARROW,
		TK_NEWLINE,
		TK_PI,
		TK_TAU,
		TK_WILDCARD,
		TK_INF,
		TK_NAN,
		TK_ERROR,
		TK_EOF,
		TK_CURSOR,
		TK_MAX
	};

	// A "warning-ignore:" directive: the comment's line and the warning name.
	struct WarningSkip {
		int line = 0;
		String name;
	};

protected:
	static const char *token_names[TK_MAX];

public:
	static const char *get_token_name(Token p_token);

	// Whether the token may be read as a plain name where a member, function
	// or completion name is expected; with p_variable_safe, only names that
	// can also name a variable.
	bool is_token_literal(int p_offset = 0, bool p_variable_safe = false) const;
	StringName get_token_literal(int p_offset = 0) const;

	virtual const Variant &get_token_constant(int p_offset = 0) const = 0;
	virtual Token get_token(int p_offset = 0) const = 0;
	virtual StringName get_token_identifier(int p_offset = 0) const = 0;
	virtual QNScriptFunctions::Function get_token_built_in_func(int p_offset = 0) const = 0;
	virtual Variant::Type get_token_type(int p_offset = 0) const = 0;
	virtual int get_token_line(int p_offset = 0) const = 0;
	virtual int get_token_column(int p_offset = 0) const = 0;
	virtual int get_token_line_indent(int p_offset = 0) const = 0;
	virtual int get_token_line_tab_indent(int p_offset = 0) const = 0;
	virtual String get_token_error(int p_offset = 0) const = 0;
	virtual void advance(int p_amount = 1) = 0;
	virtual const Vector<WarningSkip> &get_warning_skips() const = 0;
	virtual const Set<String> &get_warning_global_skips() const = 0;
	virtual bool is_ignoring_warnings() const = 0;

	virtual ~QNScriptTokenizer() {}
};

// Scans source text lazily, one token per advance, into a short ring that
// keeps a few tokens behind and ahead of the current one.
class QNScriptTokenizerText : public QNScriptTokenizer {
	enum {
		MAX_LOOKAHEAD = 4,
		TK_RB_SIZE = MAX_LOOKAHEAD * 2 + 1
	};

	struct TokenData {
		Token type = TK_EMPTY;
		StringName identifier;
		Variant constant;
		// The Variant::Type of a built-in type token, or the id of a built-in
		// function token.
		int vtype_or_func = 0;
		int line = 0;
		int col = 0;
	};

	void _make_token(Token p_type);
	void _make_newline(int p_indentation = 0, int p_tabs = 0);
	void _make_identifier(const StringName &p_identifier);
	void _make_built_in_func(QNScriptFunctions::Function p_func);
	void _make_constant(const Variant &p_constant);
	void _make_type(const Variant::Type &p_type);
	void _make_error(const String &p_error);
	// Writes into the next ring slot at p_line/p_col and moves the write position.
	TokenData &_write_slot(int p_line, int p_col);

	String code;
	int len = 0;
	int code_pos = 0;
	const CharType *_code = nullptr;
	int line = 0;
	int column = 0;
	TokenData tk_rb[TK_RB_SIZE];
	int tk_rb_pos = 0;
	String last_error;
	bool error_flag = false;

	Vector<WarningSkip> warning_skips;
	Set<String> warning_global_skips;
	bool ignore_warnings = false;

	void _advance();
	void _scan_number();
	void _scan_string(bool p_node_path);
	void _scan_word();
	void _scan_comment();

public:
	void set_code(const String &p_code);

	virtual Token get_token(int p_offset = 0) const override;
	virtual StringName get_token_identifier(int p_offset = 0) const override;
	virtual QNScriptFunctions::Function get_token_built_in_func(int p_offset = 0) const override;
	virtual Variant::Type get_token_type(int p_offset = 0) const override;
	virtual int get_token_line(int p_offset = 0) const override;
	virtual int get_token_column(int p_offset = 0) const override;
	virtual int get_token_line_indent(int p_offset = 0) const override;
	virtual int get_token_line_tab_indent(int p_offset = 0) const override;
	virtual const Variant &get_token_constant(int p_offset = 0) const override;
	virtual String get_token_error(int p_offset = 0) const override;
	virtual void advance(int p_amount = 1) override;

	virtual const Vector<WarningSkip> &get_warning_skips() const override { return warning_skips; }
	virtual const Set<String> &get_warning_global_skips() const override { return warning_global_skips; }
	virtual bool is_ignoring_warnings() const override { return ignore_warnings; }
};

// Reads a token buffer: the token stream of a source text stored with its
// identifiers and constants pooled and its line numbers in a side table
// (comments, spacing and tab structure dropped). An exported project may
// carry its scripts in this form; the parser reads it like source text.
class QNScriptTokenizerBuffer : public QNScriptTokenizer {
	enum {
		TOKEN_BYTE_MASK = 0x80,
		TOKEN_BITS = 8,
		TOKEN_MASK = (1 << TOKEN_BITS) - 1,
		TOKEN_LINE_BITS = 24,
		TOKEN_LINE_MASK = (1 << TOKEN_LINE_BITS) - 1,
	};

	Vector<StringName> identifiers;
	Vector<Variant> constants;
	VMap<uint32_t, uint32_t> lines; // First token of a line -> its line word.
	Vector<uint32_t> tokens;
	Variant nil;
	int token = 0;

	// The line word of the line that holds token p_index; -1 without lines.
	int64_t _line_word(int p_index) const;

public:
	// The format version that this engine writes and the newest it reads.
	static const int BYTECODE_VERSION = 13;

	// Loads a buffer and sets the position to its first token. On failure
	// the tokenizer must not be parsed from.
	Error set_code_buffer(const Vector<uint8_t> &p_buffer);
	// The buffer of a source text; empty when the text does not tokenize.
	static Vector<uint8_t> parse_code_string(const String &p_code);

	virtual const Variant &get_token_constant(int p_offset = 0) const override;
	virtual Token get_token(int p_offset = 0) const override;
	virtual StringName get_token_identifier(int p_offset = 0) const override;
	virtual QNScriptFunctions::Function get_token_built_in_func(int p_offset = 0) const override;
	virtual Variant::Type get_token_type(int p_offset = 0) const override;
	virtual int get_token_line(int p_offset = 0) const override;
	virtual int get_token_column(int p_offset = 0) const override;
	virtual int get_token_line_indent(int p_offset = 0) const override;
	virtual int get_token_line_tab_indent(int p_offset = 0) const override { return 0; }
	virtual String get_token_error(int p_offset = 0) const override;
	virtual void advance(int p_amount = 1) override;
	virtual const Vector<WarningSkip> &get_warning_skips() const override;
	virtual const Set<String> &get_warning_global_skips() const override;
	// A buffer keeps no warning directives: its scripts were checked when
	// they were written.
	virtual bool is_ignoring_warnings() const override { return true; }
};

#endif // QNSCRIPT_TOKENIZER_H
