#ifndef QNSCRIPT_PARSER_H
#define QNSCRIPT_PARSER_H

#include "core/list.h"
#include "core/map.h"
#include "core/property_info.h"
#include "core/script_language.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/qnscript/qnscript_functions.h"

class QNScriptTokenizer;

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

private:
	QNScriptTokenizer *tokenizer = nullptr;

	// Every node made, newest first through Node::next; head is the first
	// ever made, the tree's root.
	Node *head = nullptr;
	Node *list = nullptr;

public:
	// Makes a node of class T at the current token and links it into the
	// chain; the parser frees it with the rest of the tree.
	template <class T>
	T *alloc_node();

	// Frees every node once, whole or half-built tree alike.
	void clear();

	const Node *get_parse_tree() const { return head; }

	QNScriptParser() {}
	~QNScriptParser();
	QNScriptParser(const QNScriptParser &) = delete;
	QNScriptParser &operator=(const QNScriptParser &) = delete;
};

#endif // QNSCRIPT_PARSER_H
