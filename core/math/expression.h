#ifndef EXPRESSION_H
#define EXPRESSION_H

#include "core/array.h"
#include "core/local_vector.h"
#include "core/recursion_guard.h"
#include "core/reference.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

// A one-line expression language over values: parse the text once into a
// tree of nodes, then execute the tree as often as wanted with input values
// and an optional base object that `self`, bare names and bare calls refer
// to. Operators go through Variant::evaluate, methods through Variant::call
// (Object::call on the base object), constructors through
// Variant::construct; a fixed table of built-in functions is in
// expression_functions.cpp.
//
// Text from outside is bounded: nesting deeper than MAX_DEPTH levels (in the
// text or in the tree that the operators build) is refused at parse time,
// so neither the parser nor the evaluator can run out of stack.
class Expression : public Reference {
	QNCLASS(Expression, Reference);

public:
	enum BuiltinFunc : int {
		MATH_SIN,
		MATH_COS,
		MATH_TAN,
		MATH_SINH,
		MATH_COSH,
		MATH_TANH,
		MATH_ASIN,
		MATH_ACOS,
		MATH_ATAN,
		MATH_ATAN2,
		MATH_SQRT,
		MATH_FMOD,
		MATH_FPOSMOD,
		MATH_POSMOD,
		MATH_FLOOR,
		MATH_CEIL,
		MATH_ROUND,
		MATH_ABS,
		MATH_SIGN,
		MATH_POW,
		MATH_LOG,
		MATH_EXP,
		MATH_ISNAN,
		MATH_ISINF,
		MATH_EASE,
		MATH_DECIMALS,
		MATH_STEP_DECIMALS,
		MATH_STEPIFY,
		MATH_LERP,
		MATH_LERP_ANGLE,
		MATH_INVERSE_LERP,
		MATH_RANGE_LERP,
		MATH_SMOOTHSTEP,
		MATH_MOVE_TOWARD,
		MATH_DECTIME,
		MATH_RANDOMIZE,
		MATH_RAND,
		MATH_RANDF,
		MATH_RANDOM,
		MATH_SEED,
		MATH_RANDSEED,
		MATH_DEG2RAD,
		MATH_RAD2DEG,
		MATH_LINEAR2DB,
		MATH_DB2LINEAR,
		MATH_POLAR2CARTESIAN,
		MATH_CARTESIAN2POLAR,
		MATH_WRAP,
		MATH_WRAPF,
		LOGIC_MAX,
		LOGIC_MIN,
		LOGIC_CLAMP,
		LOGIC_NEAREST_PO2,
		OBJ_WEAKREF,
		FUNC_FUNCREF,
		TYPE_CONVERT,
		TYPE_OF,
		TYPE_EXISTS,
		TEXT_CHAR,
		TEXT_ORD,
		TEXT_STR,
		TEXT_PRINT,
		TEXT_PRINTERR,
		TEXT_PRINTRAW,
		VAR_TO_STR,
		STR_TO_VAR,
		VAR_TO_BYTES,
		BYTES_TO_VAR,
		COLORN,
		FUNC_MAX
	};

	// Deepest nesting of the text and of the parsed tree.
	static const int MAX_DEPTH = 1024;

	static int get_func_argument_count(BuiltinFunc p_func);
	static String get_func_name(BuiltinFunc p_func);
	static BuiltinFunc find_function(const String &p_string);
	// p_inputs holds exactly get_func_argument_count(p_func) pointers.
	static void exec_func(BuiltinFunc p_func, const Variant **p_inputs, Variant *r_return, Variant::CallError &r_error, String &r_error_str);

	Error parse(const String &p_expression, const Vector<String> &p_input_names = Vector<String>());
	Variant execute(const Array &p_inputs = Array(), Object *p_base = nullptr, bool p_show_error = true);
	bool has_execute_failed() const;
	String get_error_text() const;

	Expression() {}
	~Expression() override;

	static const char *func_name[FUNC_MAX];

	enum TokenType {
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_PARENTHESIS_OPEN,
		TK_PARENTHESIS_CLOSE,
		TK_IDENTIFIER,
		TK_BUILTIN_FUNC,
		TK_SELF,
		TK_CONSTANT,
		TK_BASIC_TYPE,
		TK_COLON,
		TK_COMMA,
		TK_PERIOD,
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
		TK_OP_BIT_AND,
		TK_OP_BIT_OR,
		TK_OP_BIT_XOR,
		TK_OP_BIT_INVERT,
		TK_INPUT,
		TK_EOF,
		TK_ERROR,
		TK_MAX
	};

	static const char *token_name[TK_MAX];

	struct Token {
		TokenType type = TK_EOF;
		Variant value;
	};

	// The parsed tree. Nodes point to their children without owning them;
	// the expression owns every node through the `next` chain.
	struct ENode {
		enum Type {
			TYPE_INPUT,
			TYPE_CONSTANT,
			TYPE_SELF,
			TYPE_OPERATOR,
			TYPE_INDEX,
			TYPE_NAMED_INDEX,
			TYPE_ARRAY,
			TYPE_DICTIONARY,
			TYPE_CONSTRUCTOR,
			TYPE_BUILTIN_FUNC,
			TYPE_CALL
		};

		Type type = TYPE_INPUT;
		ENode *next = nullptr;

		// Frees only this node: the owner walks the chain with a loop, so a
		// long chain cannot exhaust the stack.
		virtual ~ENode() {}
	};

	struct InputNode : public ENode {
		int32_t index = 0;
		InputNode() { type = TYPE_INPUT; }
	};

	struct ConstantNode : public ENode {
		Variant value;
		ConstantNode() { type = TYPE_CONSTANT; }
	};

	struct SelfNode : public ENode {
		SelfNode() { type = TYPE_SELF; }
	};

	struct OperatorNode : public ENode {
		Variant::Operator op = Variant::OP_ADD;
		// The second is null for a prefix operator.
		ENode *operands[2] = { nullptr, nullptr };
		OperatorNode() { type = TYPE_OPERATOR; }
	};

	struct IndexNode : public ENode {
		ENode *base = nullptr;
		ENode *index = nullptr;
		IndexNode() { type = TYPE_INDEX; }
	};

	struct NamedIndexNode : public ENode {
		ENode *base = nullptr;
		StringName name;
		NamedIndexNode() { type = TYPE_NAMED_INDEX; }
	};

	struct ArrayNode : public ENode {
		Vector<ENode *> elements;
		ArrayNode() { type = TYPE_ARRAY; }
	};

	struct DictionaryNode : public ENode {
		// Key, value, key, value...
		Vector<ENode *> entries;
		DictionaryNode() { type = TYPE_DICTIONARY; }
	};

	struct ConstructorNode : public ENode {
		Variant::Type data_type = Variant::NIL;
		Vector<ENode *> arguments;
		ConstructorNode() { type = TYPE_CONSTRUCTOR; }
	};

	struct BuiltinFuncNode : public ENode {
		BuiltinFunc func = MATH_SIN;
		Vector<ENode *> arguments;
		BuiltinFuncNode() { type = TYPE_BUILTIN_FUNC; }
	};

	struct CallNode : public ENode {
		ENode *base = nullptr;
		StringName method;
		Vector<ENode *> arguments;
		CallNode() { type = TYPE_CALL; }
	};

	// The root of the last successful parse (null otherwise), for callers
	// that inspect the tree.
	const ENode *get_root() const { return root; }

protected:
	static void _bind_methods();

private:
	String expression;
	int32_t read_position = 0;
	String error_text;
	bool error_set = true;
	ENode *root = nullptr;
	ENode *nodes = nullptr;
	Vector<String> input_names;
	bool execute_failed = false;
	// Levels of _parse_expression under way while a parse runs.
	RecursionGuard::Stack parse_levels;
	// Executions under way (a call in the tree may execute it again).
	int executing = 0;

	template <class T>
	T *_alloc_node() {
		T *node = memnew(T);
		node->next = nodes;
		nodes = node;
		return node;
	}

	void _free_nodes();
	void _set_error(const String &p_err);
	Error _get_token(Token &r_token);
	bool _read_number(CharType p_first, Token &r_token);

	// An entry of a parse level's working list: an operator waiting for its
	// operands or a finished node. For the reduction: the neighbours in the
	// list (-1 at the ends) and, for an operator, its priority and whether
	// it is a prefix operator.
	struct ParseEntry {
		bool is_op = false;
		Variant::Operator op = Variant::OP_ADD;
		ENode *node = nullptr;
		int prev = -1;
		int next = -1;
		int priority = 0;
		bool unary = false;
	};
	// How a level's reduction ended; the parser's own consistency failures
	// are told apart so that each is reported from its own place.
	enum Reduction {
		REDUCTION_DONE,
		REDUCTION_FAILED,
		REDUCTION_NO_OPERATOR,
		REDUCTION_NO_NEIGHBOUR,
		REDUCTION_OPERATOR_ON_LEFT,
	};

	// One function per rule of the grammar; each returns null (or false)
	// after recording an error.
	ENode *_parse_expression();
	bool _parse_operator_chain(LocalVector<ParseEntry> &r_entries);
	ENode *_parse_operand(const Token &p_token);
	ENode *_parse_identifier(const String &p_word);
	ENode *_parse_builtin_call(BuiltinFunc p_func);
	ENode *_parse_constructor(Variant::Type p_type);
	ENode *_parse_postfix(ENode *p_operand);
	ENode *_parse_index(ENode *p_base);
	ENode *_parse_member(ENode *p_base);
	bool _parse_arguments(Vector<ENode *> &r_arguments);
	bool _expect_token(Token &r_token, TokenType p_type, const char *p_error);
	bool _parse_list(TokenType p_close, const char *p_expected, bool p_pairs, Vector<ENode *> &r_items);

	Reduction _reduce(LocalVector<ParseEntry> &r_entries);
	bool _reduce_prefix(LocalVector<ParseEntry> &r_entries, int p_op, int &r_remaining);
	static void _unlink_entry(LocalVector<ParseEntry> &r_entries, int p_index);
	int _tree_depth(const ENode *p_root) const;

	bool _execute(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str);
	bool _execute_arguments(const Array &p_inputs, Object *p_instance, const Vector<ENode *> &p_nodes, Variant *r_values, const Variant **r_pointers, String &r_error_str);
	// Kept out of _execute so that its frame, which every level of the
	// recursion pays, stays small.
	_NO_INLINE_ bool _execute_constructor(const Array &p_inputs, Object *p_instance, const ConstructorNode *p_node, Variant &r_ret, String &r_error_str);
	_NO_INLINE_ bool _execute_builtin(const Array &p_inputs, Object *p_instance, const BuiltinFuncNode *p_node, Variant &r_ret, String &r_error_str);
	_NO_INLINE_ bool _execute_call(const Array &p_inputs, Object *p_instance, const CallNode *p_node, Variant &r_ret, String &r_error_str);
};

#endif // EXPRESSION_H
