#ifndef QNSCRIPT_COMPILER_H
#define QNSCRIPT_COMPILER_H

#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_parser.h"

// Turns the parse tree of one script file into the member tables and
// bytecode functions of its QNScript and of the scripts of its inner
// classes. One compiler serves one compile() call.
class QNScriptCompiler {
	const QNScriptParser *parser = nullptr;
	Set<QNScript *> parsed_classes;
	Set<QNScript *> parsing_classes;
	QNScript *main_script = nullptr;
	int err_line = -1;
	int err_column = -1;
	StringName source;
	String error;

public:
	// The compilation of one function: the code so far, its tables and the
	// stack bookkeeping.
	struct CodeGen {
		QNScript *script = nullptr;
		const QNScriptParser::ClassNode *class_node = nullptr;
		const QNScriptParser::FunctionNode *function_node = nullptr;
		// Only with a debugger are the scope records kept.
		bool debug_stack = false;

		List<Map<StringName, int>> stack_id_stack;
		Map<StringName, int> stack_identifiers;

		List<QNScriptFunction::StackDebug> stack_debug;
		List<Map<StringName, int>> block_identifier_stack;
		Map<StringName, int> block_identifiers;

		HashMap<Variant, int, VariantHasher, VariantComparator> constant_map;
		Map<StringName, int> name_map;
		Vector<StringName> named_globals;

		Vector<int> opcodes;
		int current_line = 0;
		int stack_max = 0;
		int call_max = 0;

		void alloc_stack(int p_level) {
			if (p_level >= stack_max) {
				stack_max = p_level + 1;
			}
		}
		void alloc_call(int p_count) {
			if (p_count >= call_max) {
				call_max = p_count;
			}
		}
		int get_name_map_pos(const StringName &p_name);
		int get_constant_pos(const Variant &p_value);

		void push_stack_identifiers();
		void add_stack_identifier(const StringName &p_name, int p_slot);
		void pop_stack_identifiers();

		_FORCE_INLINE_ int size() const { return opcodes.size(); }
		_FORCE_INLINE_ void emit(int p_word) { opcodes.push_back(p_word); }
		// Ends an instruction: its operands, then the computed value's slot
		// p_level, whose address word it returns.
		int emit_operands(const Vector<int> &p_addrs, int p_level) {
			for (int i = 0; i < p_addrs.size(); i++) {
				opcodes.push_back(p_addrs[i]);
			}
			const int dst = (QNScriptFunction::ADDR_TYPE_STACK << QNScriptFunction::ADDR_BITS) | p_level;
			opcodes.push_back(dst);
			alloc_stack(p_level);
			return dst;
		}
		// A 0 word to patch later with a jump target; returns its index.
		int emit_placeholder() {
			opcodes.push_back(0);
			return opcodes.size() - 1;
		}
		// Points the placeholder at the next word to be emitted.
		void patch(int p_at) { opcodes.write[p_at] = opcodes.size(); }
	};

private:
	typedef QNScriptParser::Node Node;
	typedef QNScriptParser::OperatorNode OperatorNode;

	bool _is_class_member_property(CodeGen &codegen, const StringName &p_name);
	bool _is_class_member_property(QNScript *owner, const StringName &p_name);

	void _set_error(const String &p_error, const Node *p_node);

	bool _create_unary_operator(CodeGen &codegen, const OperatorNode *on, Variant::Operator op, int p_stack_level);
	bool _create_binary_operator(CodeGen &codegen, const OperatorNode *on, Variant::Operator op, int p_stack_level, bool p_initializer = false, int p_index_addr = 0);

	// The operand list of a call or literal at a running stack level, from
	// argument p_from on; false when one fails.
	bool _parse_arguments(CodeGen &codegen, const Vector<Node *> &p_nodes, int p_from, int &r_level, Vector<int> &r_addrs);
	int _parse_identifier(CodeGen &codegen, const QNScriptParser::IdentifierNode *in, int p_stack_level, bool p_initializer);
	int _parse_operator(CodeGen &codegen, const OperatorNode *on, int p_stack_level, bool p_root, bool p_index_addr_given, int p_index_addr);
	int _parse_call(CodeGen &codegen, const OperatorNode *on, int p_stack_level, bool p_root);
	int _parse_index(CodeGen &codegen, const OperatorNode *on, int p_stack_level, int p_index_addr);
	int _parse_assign(CodeGen &codegen, const OperatorNode *on, int p_stack_level);
	// A store into an element or field: the enclosing values are read into
	// temporaries and written back after the store.
	int _parse_assign_index(CodeGen &codegen, const OperatorNode *on, const OperatorNode *p_target, int p_stack_level);
	int _parse_assign_right_expression(CodeGen &codegen, const OperatorNode *on, int p_stack_level, int p_index_addr = 0);
	// The class operand of a typed store or cast; -1 (with the error set)
	// for an engine class the language does not know.
	int _class_operand(CodeGen &codegen, const QNScriptDataType &p_type, const Node *p_node);

	int _parse_expression(CodeGen &codegen, const Node *p_expression, int p_stack_level, bool p_root = false, bool p_initializer = false, int p_index_addr = 0);
	Error _parse_match(CodeGen &codegen, const QNScriptParser::ControlFlowNode *cf, int p_stack_level, int p_break_addr);
	Error _parse_block(CodeGen &codegen, const QNScriptParser::BlockNode *p_block, int p_stack_level = 0, int p_break_addr = -1, int p_continue_addr = -1);
	Error _parse_function(QNScript *p_script, const QNScriptParser::ClassNode *p_class, const QNScriptParser::FunctionNode *p_func, bool p_for_ready = false);
	Error _parse_class_level(QNScript *p_script, const QNScriptParser::ClassNode *p_class, bool p_keep_state);
	Error _parse_class_blocks(QNScript *p_script, const QNScriptParser::ClassNode *p_class, bool p_keep_state);
	void _make_scripts(QNScript *p_script, const QNScriptParser::ClassNode *p_class, bool p_keep_state);

public:
	QNScriptDataType _qntype_from_datatype(const QNScriptParser::DataType &p_datatype, QNScript *p_owner = nullptr) const;

	Error compile(const QNScriptParser *p_parser, QNScript *p_script, bool p_keep_state = false);

	const String &get_error() const { return error; }
	int get_error_line() const { return err_line; }
	int get_error_column() const { return err_column; }

	QNScriptCompiler() {}
};

#endif // QNSCRIPT_COMPILER_H
