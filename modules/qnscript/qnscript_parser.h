#ifndef QNSCRIPT_PARSER_H
#define QNSCRIPT_PARSER_H

#include "core/list.h"
#include "core/map.h"
#include "core/property_info.h"
#include "core/script_language.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/qnscript/qnscript_functions.h"
#include "modules/qnscript/qnscript_warning.h"

class MethodBind;
class QNScriptTokenizer;
struct QNScriptDataType;

// Builds the tree of one script file. One parser serves one parse: it owns
// every node it made and frees them together.
class QNScriptParser {
public:
	struct ClassNode;

	// The static type of a value: untyped (anything) unless has_type.
	struct DataType {
		enum Kind {
			BUILTIN,
			NATIVE,
			SCRIPT,
			QNSCRIPT,
			CLASS,
			UNRESOLVED
		};
		Kind kind = UNRESOLVED;

		bool has_type = false;
		bool is_constant = false;
		bool is_meta_type = false;
		bool infer_type = false;
		bool may_yield = false;

		Variant::Type builtin_type = Variant::NIL;
		StringName native_type;
		Ref<Script> script_type;
		ClassNode *class_type = nullptr;

		// The type as messages show it.
		String to_string() const;

		// Untyped matches anything; else the same kind and the same type.
		bool operator==(const DataType &p_other) const;
		bool operator!=(const DataType &p_other) const { return !(*this == p_other); }
	};

	struct Node {
		enum Type {
			TYPE_CLASS,
			TYPE_FUNCTION,
			TYPE_BUILT_IN_FUNCTION,
			TYPE_BLOCK,
			TYPE_IDENTIFIER,
			TYPE_TYPE,
			TYPE_CONSTANT,
			TYPE_ARRAY,
			TYPE_DICTIONARY,
			TYPE_SELF,
			TYPE_OPERATOR,
			TYPE_CONTROL_FLOW,
			TYPE_LOCAL_VAR,
			TYPE_CAST,
			TYPE_ASSERT,
			TYPE_BREAKPOINT,
			TYPE_NEWLINE,
		};

		Node *next = nullptr;
		int line = 0;
		int column = 0;
		Type type = TYPE_CLASS;

		virtual DataType get_datatype() const { return DataType(); }
		virtual void set_datatype(const DataType &p_datatype) {}

		virtual ~Node() {}
	};

	struct FunctionNode;
	struct BlockNode;
	struct ConstantNode;
	struct LocalVarNode;
	struct OperatorNode;

	struct ClassNode : public Node {
		bool tool = false;
		StringName name;
		bool extends_used = false;
		bool classname_used = false;
		StringName extends_file;
		Vector<StringName> extends_class;
		DataType base_type;
		String icon_path;

		struct Member {
			PropertyInfo _export;
			Variant default_value;
			StringName identifier;
			DataType data_type;
			StringName setter;
			StringName getter;
			int line = 0;
			Node *expression = nullptr;
			OperatorNode *initial_assignment = nullptr;
			int rpc_mode = 0;
			int usages = 0;
		};

		struct Constant {
			Node *expression = nullptr;
			DataType type;
		};

		struct Signal {
			StringName name;
			Vector<StringName> arguments;
			int emissions = 0;
			int line = 0;
		};

		Vector<ClassNode *> subclasses;
		Vector<Member> variables;
		Map<StringName, Constant> constant_expressions;
		Vector<FunctionNode *> functions;
		Vector<FunctionNode *> static_functions;
		Vector<Signal> _signals;
		BlockNode *initializer = nullptr;
		BlockNode *ready = nullptr;

		ClassNode *owner = nullptr;
		int end_line = -1;

		ClassNode() { type = TYPE_CLASS; }
	};

	struct FunctionNode : public Node {
		bool _static = false;
		int rpc_mode = 0;
		bool has_yield = false;
		bool has_unreachable_code = false;
		StringName name;
		DataType return_type;
		Vector<StringName> arguments;
		Vector<DataType> argument_types;
		Vector<Node *> default_values;
		BlockNode *body = nullptr;
		Vector<int> arguments_usage;

		virtual DataType get_datatype() const override { return return_type; }
		virtual void set_datatype(const DataType &p_datatype) override { return_type = p_datatype; }

		FunctionNode() { type = TYPE_FUNCTION; }
	};

	struct BlockNode : public Node {
		ClassNode *parent_class = nullptr;
		BlockNode *parent_block = nullptr;
		Vector<Node *> statements;
		Map<StringName, LocalVarNode *> variables;
		bool has_return = false;
		bool can_break = false;
		bool can_continue = false;

		Node *if_condition = nullptr;
		List<BlockNode *> child_blocks;
		int end_line = -1;

		BlockNode() { type = TYPE_BLOCK; }
	};

	struct TypeNode : public Node {
		Variant::Type vtype = Variant::NIL;
		TypeNode() { type = TYPE_TYPE; }
	};

	struct BuiltInFunctionNode : public Node {
		QNScriptFunctions::Function function = QNScriptFunctions::FUNC_MAX;
		BuiltInFunctionNode() { type = TYPE_BUILT_IN_FUNCTION; }
	};

	struct IdentifierNode : public Node {
		StringName name;
		BlockNode *declared_block = nullptr;
		DataType datatype;

		virtual DataType get_datatype() const override { return datatype; }
		virtual void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }

		IdentifierNode() { type = TYPE_IDENTIFIER; }
	};

	struct LocalVarNode : public Node {
		StringName name;
		Node *assign = nullptr;
		OperatorNode *assign_op = nullptr;
		int assignments = 0;
		int usages = 0;
		DataType datatype;

		virtual DataType get_datatype() const override { return datatype; }
		virtual void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }

		LocalVarNode() { type = TYPE_LOCAL_VAR; }
	};

	struct ConstantNode : public Node {
		Variant value;
		DataType datatype;

		virtual DataType get_datatype() const override { return datatype; }
		virtual void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }

		ConstantNode() { type = TYPE_CONSTANT; }
	};

	struct ArrayNode : public Node {
		Vector<Node *> elements;
		DataType datatype;

		virtual DataType get_datatype() const override { return datatype; }
		virtual void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }

		ArrayNode() {
			type = TYPE_ARRAY;
			datatype.has_type = true;
			datatype.kind = DataType::BUILTIN;
			datatype.builtin_type = Variant::ARRAY;
		}
	};

	struct DictionaryNode : public Node {
		struct Pair {
			Node *key = nullptr;
			Node *value = nullptr;
		};

		Vector<Pair> elements;
		DataType datatype;

		virtual DataType get_datatype() const override { return datatype; }
		virtual void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }

		DictionaryNode() {
			type = TYPE_DICTIONARY;
			datatype.has_type = true;
			datatype.kind = DataType::BUILTIN;
			datatype.builtin_type = Variant::DICTIONARY;
		}
	};

	struct SelfNode : public Node {
		SelfNode() { type = TYPE_SELF; }
	};

	struct OperatorNode : public Node {
		enum Operator {
			OP_CALL,
			OP_PARENT_CALL,
			OP_YIELD,
			OP_IS,
			OP_IS_BUILTIN,
			OP_INDEX,
			OP_INDEX_NAMED,
			OP_NEG,
			OP_POS,
			OP_NOT,
			OP_BIT_INVERT,
			OP_IN,
			OP_EQUAL,
			OP_NOT_EQUAL,
			OP_LESS,
			OP_LESS_EQUAL,
			OP_GREATER,
			OP_GREATER_EQUAL,
			OP_AND,
			OP_OR,
			OP_ADD,
			OP_SUB,
			OP_MUL,
			OP_DIV,
			OP_MOD,
			OP_SHIFT_LEFT,
			OP_SHIFT_RIGHT,
			OP_INIT_ASSIGN,
			OP_ASSIGN,
			OP_ASSIGN_ADD,
			OP_ASSIGN_SUB,
			OP_ASSIGN_MUL,
			OP_ASSIGN_DIV,
			OP_ASSIGN_MOD,
			OP_ASSIGN_SHIFT_LEFT,
			OP_ASSIGN_SHIFT_RIGHT,
			OP_ASSIGN_BIT_AND,
			OP_ASSIGN_BIT_OR,
			OP_ASSIGN_BIT_XOR,
			OP_BIT_AND,
			OP_BIT_OR,
			OP_BIT_XOR,
			OP_TERNARY_IF,
			OP_TERNARY_ELSE,
		};

		Operator op = OP_CALL;
		Vector<Node *> arguments;
		DataType datatype;

		virtual DataType get_datatype() const override { return datatype; }
		virtual void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }

		OperatorNode() { type = TYPE_OPERATOR; }
	};

	struct PatternNode : public Node {
		enum PatternType {
			PT_CONSTANT,
			PT_BIND,
			PT_DICTIONARY,
			PT_ARRAY,
			PT_IGNORE_REST,
			PT_WILDCARD
		};

		PatternType pt_type = PT_CONSTANT;
		Node *constant = nullptr;
		StringName bind;
		Map<ConstantNode *, PatternNode *> dictionary;
		Vector<PatternNode *> array;
	};

	struct PatternBranchNode : public Node {
		Vector<PatternNode *> patterns;
		BlockNode *body = nullptr;
	};

	struct MatchNode : public Node {
		Node *val_to_match = nullptr;
		Vector<PatternBranchNode *> branches;

		struct CompiledPatternBranch {
			Node *compiled_pattern = nullptr;
			BlockNode *body = nullptr;
		};

		Vector<CompiledPatternBranch> compiled_pattern_branches;
	};

	struct ControlFlowNode : public Node {
		enum CFType {
			CF_IF,
			CF_FOR,
			CF_WHILE,
			CF_BREAK,
			CF_CONTINUE,
			CF_RETURN,
			CF_MATCH
		};

		CFType cf_type = CF_IF;
		Vector<Node *> arguments;
		BlockNode *body = nullptr;
		BlockNode *body_else = nullptr;
		MatchNode *match = nullptr;

		ControlFlowNode() { type = TYPE_CONTROL_FLOW; }
	};

	struct CastNode : public Node {
		Node *source_node = nullptr;
		DataType cast_type;
		DataType return_value_type;

		virtual DataType get_datatype() const override { return return_value_type; }
		virtual void set_datatype(const DataType &p_datatype) override { return_value_type = p_datatype; }

		CastNode() { type = TYPE_CAST; }
	};

	struct AssertNode : public Node {
		Node *condition = nullptr;
		Node *message = nullptr;
		AssertNode() { type = TYPE_ASSERT; }
	};

	struct BreakpointNode : public Node {
		BreakpointNode() { type = TYPE_BREAKPOINT; }
	};

	struct NewLineNode : public Node {
		NewLineNode() { type = TYPE_NEWLINE; }
	};

	enum CompletionType {
		COMPLETION_NONE,
		COMPLETION_BUILT_IN_TYPE_CONSTANT,
		COMPLETION_GET_NODE,
		COMPLETION_FUNCTION,
		COMPLETION_IDENTIFIER,
		COMPLETION_EXTENDS,
		COMPLETION_PARENT_FUNCTION,
		COMPLETION_METHOD,
		COMPLETION_CALL_ARGUMENTS,
		COMPLETION_RESOURCE_PATH,
		COMPLETION_INDEX,
		COMPLETION_VIRTUAL_FUNC,
		COMPLETION_YIELD,
		COMPLETION_ASSIGN,
		COMPLETION_TYPE_HINT,
		COMPLETION_TYPE_HINT_INDEX,
	};

	// One element of an expression's working list before it is reduced by
	// operator priority: operands and operators alternate.
	struct ExpressionEntry {
		bool is_op = false;
		OperatorNode::Operator op = OperatorNode::OP_CALL;
		Node *node = nullptr;
	};

private:
	struct IndentLevel {
		int indent = 0;
		int tabs = 0;

		IndentLevel() {}
		IndentLevel(int p_indent, int p_tabs)
		    : indent(p_indent), tabs(p_tabs) {}
	};

	QNScriptTokenizer *tokenizer = nullptr;

	// Every node made, newest first through Node::next; head is the first
	// ever made, the tree's root.
	Node *head = nullptr;
	Node *list = nullptr;

	bool validating = false;
	bool for_completion = false;
	int parenthesis = 0;
	bool error_set = false;
	String error;
	int error_line = 0;
	int error_column = 0;
	bool check_types = true;
	bool dependencies_only = false;
	List<String> dependencies;
	Set<int> *safe_lines = nullptr;
	List<QNScriptWarning> warnings;
	int pending_newline = -1;
	List<IndentLevel> indent_level;

	String base_path;
	String self_path;

	ClassNode *current_class = nullptr;
	FunctionNode *current_function = nullptr;
	BlockNode *current_block = nullptr;

	CompletionType completion_type = COMPLETION_NONE;
	StringName completion_cursor;
	Variant::Type completion_built_in_constant = Variant::NIL;
	Node *completion_node = nullptr;
	ClassNode *completion_class = nullptr;
	FunctionNode *completion_function = nullptr;
	BlockNode *completion_block = nullptr;
	int completion_line = 0;
	int completion_argument = 0;
	bool completion_found = false;
	bool completion_ident_is_call = false;

	PropertyInfo current_export;
	int rpc_mode = 0;

	// Bounds on how deep one parse may nest, so that a hostile file ends in
	// a parse error rather than in a stack overflow, here or in the passes
	// that walk the tree recursively.
	enum {
		MAX_NESTING = 256,
		MAX_EXPRESSION_DEPTH = 1024,
	};
	// Expressions, blocks and patterns being read, one inside the other.
	int nesting = 0;
	// An upper bound on the tree depth below the expression being read.
	int expression_depth = 0;
	struct NestingScope {
		int &level;
		~NestingScope() { level--; }
	};
	// Raises the nesting level, or fails with an error when it is at the bound.
	bool _enter_nesting();

	Error _parse(const String &p_base_path);

	// The operand forms of an expression, each from its first token on.
	Node *_parse_node_path();
	Node *_parse_preload(Node *p_parent, bool p_static);
	Node *_parse_yield(Node *p_parent, bool p_static);
	Node *_parse_builtin_type_member(bool p_static, bool p_parsing_constant);
	Node *_parse_call_operand(bool p_static, bool p_parsing_constant);
	Node *_parse_identifier_operand(bool p_parsing_constant);
	Node *_parse_array_literal(bool p_static, bool p_allow_assign, bool p_parsing_constant);
	Node *_parse_dictionary_literal(bool p_static, bool p_allow_assign, bool p_parsing_constant);
	Node *_parse_parent_call(bool p_static, bool p_parsing_constant);

	// The statements of a block. Each returns false when the block must stop
	// (an error, or the end of the block noticed inside the statement).
	// The local of that name in the block or a block around it.
	static const LocalVarNode *_find_local(const BlockNode *p_block, const StringName &p_name);
	BlockNode *_new_body_block(BlockNode *p_parent);
	bool _parse_body(BlockNode *p_parent, BlockNode *p_body, bool p_static);
	Node *_parse_condition(BlockNode *p_block, bool p_static);
	bool _parse_if_statement(BlockNode *p_block, bool p_static, int p_block_indent);
	Node *_rewrite_range_container(Node *p_container, DataType &r_loop_type);
	bool _parse_for_statement(BlockNode *p_block, bool p_static);
	bool _parse_while_statement(BlockNode *p_block, bool p_static);
	bool _parse_match_statement(BlockNode *p_block, bool p_static);
	bool _parse_local_var(BlockNode *p_block, bool p_static);
	bool _parse_return(BlockNode *p_block, bool p_static);
	bool _parse_loop_jump(BlockNode *p_block, bool p_continue);
	bool _parse_assert(BlockNode *p_block, bool p_static);
	bool _parse_expression_statement(BlockNode *p_block, bool p_static);

	// The statements of a class body. Each returns false when the body must
	// stop (an error); true also after a statement dropped at a completion
	// point.
	bool _parse_inner_class(ClassNode *p_class);
	bool _parse_class_name(ClassNode *p_class);
	bool _parse_rpc_keyword();
	bool _parse_member_variable(ClassNode *p_class);
	bool _parse_class_constant(ClassNode *p_class);
	bool _parse_enum(ClassNode *p_class);
	bool _parse_signal(ClassNode *p_class);
	bool _parse_function(ClassNode *p_class);
	static bool _is_rpc_keyword(int p_token);
	// Records a completion point at the current token.
	void _set_completion_point(CompletionType p_type);
	// Loads the script a global class or an autoload names into r_type;
	// false after reporting one of the two errors.
	bool _load_type_script(const String &p_path, const String &p_missing_error, const String &p_invalid_error, int p_line, DataType &r_type);
	// Name clashes with what the class already declares; true after the error.
	bool _class_constant_clash(ClassNode *p_class, const StringName &p_name, const char *p_prefix, const char *p_at_line);
	bool _class_variable_clash(ClassNode *p_class, const StringName &p_name, const char *p_prefix, const char *p_at_line);
	bool _class_subclass_clash(ClassNode *p_class, const StringName &p_name);

	// The export statement and its parenthesised hint, left in current_export
	// for the next member.
	bool _parse_export(ClassNode *p_class);
	bool _parse_export_type_hint(ClassNode *p_class);
	bool _parse_export_float_hint();
	bool _parse_export_range();
	bool _parse_export_number(String &r_number);
	bool _parse_export_string_list(const char *p_what);
	int _parse_export_expression_hint(ClassNode *p_class, int p_parenthesis);
	void _export_advance();
	// After a hint word: 0 at ")", 1 after consuming ",", -1 after the error.
	int _export_more(const char *p_error);
	bool _export_error(const String &p_error);
	bool _is_export_identifier(const char *p_name) const;
	bool _is_export_string() const;

	// Lookup helpers.
	bool _get_native_member_type(const StringName &p_class, const StringName &p_member, bool p_properties, DataType &r_member_type) const;
	void _signature_from_method_bind(const MethodBind *p_method, DataType &r_return_type, List<DataType> &r_arg_types, int &r_default_arg_count, bool &r_vararg) const;
	void _signature_from_method_info(const MethodInfo &p_info, DataType &r_return_type, List<DataType> &r_arg_types, int &r_default_arg_count) const;
	bool _get_native_virtual_signature(const StringName &p_class, const StringName &p_function, DataType &r_return_type, List<DataType> &r_arg_types, int &r_default_arg_count, bool &r_vararg) const;

	// Typing helpers.
	void _mark_line_as_safe(int p_line) const;
	void _mark_line_as_unsafe(int p_line) const;
	DataType _reduce_operator_type(OperatorNode *p_op);
	DataType _reduce_index_type(OperatorNode *p_op);
	DataType _reduce_named_index_type(OperatorNode *p_op);
	DataType _reduce_cast_type(CastNode *p_cast);
	DataType _reduce_global_identifier_type(const StringName &p_identifier, int p_line, bool &r_found);
	DataType _reduce_constructor_type(const OperatorNode *p_call);
	// The argument pass of a call against a gathered signature.
	DataType _check_call_arguments(const OperatorNode *p_call, int p_first_arg, const String &p_callee, const DataType &p_return_type, const List<DataType> &p_arg_types, int p_default_args, bool p_vararg);
	// Whether a value of type p_value may be stored in a place of type
	// p_target; may replace the value with a conversion call.
	enum AssignCheck {
		ASSIGN_OK,
		ASSIGN_UNSAFE,
		ASSIGN_CONVERTED,
		ASSIGN_INVALID,
	};
	AssignCheck _check_assignment(const DataType &p_target, const DataType &p_value, int p_line, bool p_may_convert, Node *&r_value, OperatorNode *p_assign);
	OperatorNode *_make_conversion(Node *p_value, Variant::Type p_type, int p_line);

public:
	// Error recording shared by every parse step; the first error wins and a
	// negative line or column stands for the current token's.
	void _set_error(const String &p_error, int p_line = -1, int p_column = -1);
	bool _end_statement();
	void _set_end_statement_error(const String &p_statement);

	// Completion points met at the editor's caret.
	void _make_completable_call(int p_arg);
	bool _get_completable_identifier(CompletionType p_type, StringName &r_identifier);

	// Records a warning unless the settings or the script's comments turn it
	// off; empty symbols are left out. A line of -1 is the current token's.
	void _add_warning(int p_code, int p_line = -1, const String &p_symbol1 = String(), const String &p_symbol2 = String(), const String &p_symbol3 = String(), const String &p_symbol4 = String());
	void _add_warning(int p_code, int p_line, const Vector<String> &p_symbols);
	// Applies the "warning-ignore:" comments to the list and, when warnings
	// count as errors, fails on the first one left.
	Error _resolve_warnings();

	// Static type operations.
	bool _is_type_compatible(const DataType &p_container, const DataType &p_expression, bool p_allow_implicit_conversion = false) const;
	DataType _type_from_variant(const Variant &p_value) const;
	DataType _type_from_property(const PropertyInfo &p_property, bool p_nil_is_variant = true) const;
	// The static type of a compiled element's runtime type.
	DataType _type_from_qntype(const QNScriptDataType &p_qntype) const;
	static Variant::Operator _get_variant_operation(const OperatorNode::Operator &p_op);
	DataType _get_operation_type(const Variant::Operator p_op, const DataType &p_a, const DataType &p_b, bool &r_valid) const;
	Node *_get_default_value_for_type(const DataType &p_type, int p_line = -1);

	// Member and method lookup along a type's inheritance. Neither reports
	// a parse error; the signature lookup moves p_base_type up the classes
	// of this file it searched.
	bool _get_member_type(const DataType &p_base_type, const StringName &p_member, DataType &r_member_type, bool *r_is_static = nullptr) const;
	bool _get_function_signature(DataType &p_base_type, const StringName &p_function, DataType &r_return_type, List<DataType> &r_arg_types, int &r_default_arg_count, bool &r_static, bool &r_vararg) const;

	// Expression typing: the static type of a node, stored on it once known.
	DataType _reduce_node_type(Node *p_node);
	DataType _reduce_identifier_type(const DataType *p_base_type, const StringName &p_identifier, int p_line, bool p_is_indexing);
	DataType _reduce_function_call_type(const OperatorNode *p_call);
	String _get_callee_name(const Node *p_call) const;

	// The checks run once the whole file and its inheritance are known.
	void _check_class_level_types(ClassNode *p_class);
	void _check_function_types(FunctionNode *p_function);
	void _check_class_blocks_types(ClassNode *p_class);
	void _check_block_types(BlockNode *p_block);

	// Operator priority and the reduction of an expression's working list.
	// The operator a token makes in operator position; false for a token
	// that ends the expression.
	static bool _get_binary_operator(int p_token, OperatorNode::Operator &r_op);
	// The priority of an operator in the reduction (lower binds tighter), or
	// -2 for an operator that never stands in the working list.
	static int _get_operator_priority(OperatorNode::Operator p_op);
	Node *_reduce_operator_list(Vector<ExpressionEntry> &p_expression, int p_line);

	// Expressions. Each stops before the token that ends it and leaves that
	// token to the caller; null after an error or a completion stop.
	Node *_parse_expression(Node *p_parent, bool p_static, bool p_allow_assign = false, bool p_parsing_constant = false);
	Node *_parse_and_reduce_expression(Node *p_parent, bool p_static, bool p_reduce_const = false, bool p_allow_assign = false);
	// A call's arguments, from just after its "(" to its ")" included.
	bool _parse_arguments(Node *p_parent, Vector<Node *> &p_args, bool p_static, bool p_can_codecomplete = false, bool p_parsing_constant = false);
	// A type annotation; consumes the ":", "->" or "as" that introduces it.
	bool _parse_type(DataType &r_type, bool p_can_be_void = false);

	// Statements and blocks, delimited by indentation.
	bool _enter_indent_block(BlockNode *p_block = nullptr);
	void _parse_block(BlockNode *p_block, bool p_static);
	bool _parse_newline();
	bool _recover_from_completion();

	// The match statement: its branches, their patterns, and the rewrite of
	// each branch into one test expression once types are known.
	void _parse_pattern_block(BlockNode *p_block, Vector<PatternBranchNode *> &p_branches, bool p_static);
	PatternNode *_parse_pattern(bool p_static);
	void _generate_pattern(PatternNode *p_pattern, Node *p_node_to_match, Node *&p_resulting_node, Map<StringName, Node *> &p_bindings);
	void _transform_match_statment(MatchNode *p_match_statement);
	OperatorNode *_make_operator(OperatorNode::Operator p_op, Node *p_a, Node *p_b = nullptr, Node *p_c = nullptr);
	ConstantNode *_make_constant(const Variant &p_value);
	Node *_make_typeof_test(Node *p_value, const char *p_type_constant);
	Node *_make_size_test(Node *p_value, int p_size, bool p_open);

	// The class level: a class body, its "extends" clause, its base once the
	// whole file is known, and a declared type name resolved the same way.
	void _parse_class(ClassNode *p_class);
	void _parse_extends(ClassNode *p_class);
	void _determine_inheritance(ClassNode *p_class, bool p_recursive = true);
	DataType _resolve_type(const DataType &p_source, int p_line);

	// Constant folding of a parsed expression.
	Node *_reduce_expression(Node *p_node, bool p_to_const = false);
	bool _reduce_export_var_type(const Variant &p_value, int p_line = 0);

	Error parse(const String &p_code, const String &p_base_path = "", bool p_just_validate = false, const String &p_self_path = "", bool p_for_completion = false, Set<int> *r_safe_lines = nullptr, bool p_dependencies_only = false);
	// As parse, over a token buffer. A buffer that does not load is a parse
	// error: it is no script, not an empty one.
	Error parse_bytecode(const Vector<uint8_t> &p_bytecode, const String &p_base_path = "", const String &p_self_path = "");

	bool has_error() const { return error_set; }
	const String &get_error() const { return error; }
	int get_error_line() const { return error_line; }
	int get_error_column() const { return error_column; }
	bool is_tool_script() const;

	CompletionType get_completion_type() const { return completion_type; }
	StringName get_completion_cursor() const { return completion_cursor; }
	int get_completion_line() const { return completion_line; }
	Variant::Type get_completion_built_in_constant() const { return completion_built_in_constant; }
	Node *get_completion_node() const { return completion_node; }
	ClassNode *get_completion_class() const { return completion_class; }
	BlockNode *get_completion_block() const { return completion_block; }
	FunctionNode *get_completion_function() const { return completion_function; }
	int get_completion_argument_index() const { return completion_argument; }
	bool get_completion_identifier_is_function() const { return completion_ident_is_call; }

	const List<QNScriptWarning> &get_warnings() const { return warnings; }
	const List<String> &get_dependencies() const { return dependencies; }

	// For callers that drive a parse step over their own tokens: the parser
	// reads this tokenizer until set back to null; it is not owned.
	void set_tokenizer(QNScriptTokenizer *p_tokenizer) { tokenizer = p_tokenizer; }
	void set_base_path(const String &p_base_path) { base_path = p_base_path; }
	void set_self_path(const String &p_self_path) { self_path = p_self_path; }
	void set_check_types(bool p_check_types) { check_types = p_check_types; }
	// Where such a step stands: the class, the function (null outside a
	// body) and the block it parses into.
	void set_scope(ClassNode *p_class, FunctionNode *p_function, BlockNode *p_block) {
		current_class = p_class;
		current_function = p_function;
		current_block = p_block;
	}
	void set_safe_lines(Set<int> *r_safe_lines) { safe_lines = r_safe_lines; }
	void set_parse_mode(bool p_validating, bool p_for_completion, bool p_dependencies_only) {
		validating = p_validating;
		for_completion = p_for_completion;
		dependencies_only = p_dependencies_only;
	}

	// Makes a node of class T at the current token and links it into the
	// chain; the parser frees it with the rest of the tree.
	template <class T>
	T *alloc_node();

	// Frees every node once, whole or half-built tree alike.
	void clear();

	const Node *get_parse_tree() const { return head; }

	QNScriptParser();
	~QNScriptParser();
	QNScriptParser(const QNScriptParser &) = delete;
	QNScriptParser &operator=(const QNScriptParser &) = delete;
};

#endif // QNSCRIPT_PARSER_H
