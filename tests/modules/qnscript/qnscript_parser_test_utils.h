#ifndef QNSCRIPT_PARSER_TEST_UTILS_H
#define QNSCRIPT_PARSER_TEST_UTILS_H

// Drives the parser's expression and block steps over source text, inside a
// class and a function made here, and prints the trees they build in a
// compact form: operators as NAME(args), blocks as {statements}.

#include "core/variant_call.h"
#include "modules/qnscript/qnscript_functions.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"
#include "tests/core/test_utils.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qnparser_test {

typedef QNScriptParser P;
typedef P::OperatorNode O;

inline const char *op_name(O::Operator p_op) {
	static const char *names[] = { "CALL", "PARENT_CALL", "YIELD", "IS", "IS_BUILTIN", "INDEX", "INDEX_NAMED", "NEG", "POS", "NOT", "BIT_INVERT", "IN", "EQUAL", "NOT_EQUAL", "LESS", "LESS_EQUAL", "GREATER", "GREATER_EQUAL", "AND", "OR", "ADD", "SUB", "MUL", "DIV", "MOD", "SHIFT_LEFT", "SHIFT_RIGHT", "INIT_ASSIGN", "ASSIGN", "ASSIGN_ADD", "ASSIGN_SUB", "ASSIGN_MUL", "ASSIGN_DIV", "ASSIGN_MOD", "ASSIGN_SHIFT_LEFT", "ASSIGN_SHIFT_RIGHT", "ASSIGN_BIT_AND", "ASSIGN_BIT_OR", "ASSIGN_BIT_XOR", "BIT_AND", "BIT_OR", "BIT_XOR", "TERNARY_IF", "TERNARY_ELSE" };
	return names[p_op];
}

inline std::string show_value(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::NIL:
			return "null";
		case Variant::BOOL:
			return bool(p_value) ? "true" : "false";
		case Variant::INT:
			return text(p_value);
		case Variant::REAL:
			return "f" + text(p_value);
		case Variant::STRING:
			return "\"" + text(p_value) + "\"";
		case Variant::NODE_PATH:
			return "$\"" + text(p_value) + "\"";
		case Variant::OBJECT:
			return p_value.operator Object *() ? "<object>" : "<empty>";
		default:
			return u8(Variant::get_type_name(p_value.get_type())) + text(p_value);
	}
}

inline std::string show_type(const P::DataType &p_type) {
	if (p_type.has_type && p_type.kind == P::DataType::UNRESOLVED) {
		return u8(p_type.native_type);
	}
	return u8(p_type.to_string());
}

std::string show(const P::Node *p_node);

inline std::string show_list(const Vector<P::Node *> &p_nodes, const char *p_sep = ", ") {
	std::string out;
	bool first = true;
	for (int i = 0; i < p_nodes.size(); i++) {
		if (p_nodes[i]->type == P::Node::TYPE_NEWLINE) {
			continue;
		}
		out += (first ? "" : p_sep) + show(p_nodes[i]);
		first = false;
	}
	return out;
}

inline std::string show(const P::Node *p_node) {
	if (!p_node) {
		return "<null>";
	}
	switch (p_node->type) {
		case P::Node::TYPE_IDENTIFIER:
			return u8(static_cast<const P::IdentifierNode *>(p_node)->name);
		case P::Node::TYPE_CONSTANT:
			return show_value(static_cast<const P::ConstantNode *>(p_node)->value);
		case P::Node::TYPE_TYPE:
			return u8(Variant::get_type_name(static_cast<const P::TypeNode *>(p_node)->vtype));
		case P::Node::TYPE_BUILT_IN_FUNCTION:
			return std::string(QNScriptFunctions::get_func_name(static_cast<const P::BuiltInFunctionNode *>(p_node)->function));
		case P::Node::TYPE_SELF:
			return "self";
		case P::Node::TYPE_ARRAY:
			return "[" + show_list(static_cast<const P::ArrayNode *>(p_node)->elements) + "]";
		case P::Node::TYPE_DICTIONARY: {
			const P::DictionaryNode *d = static_cast<const P::DictionaryNode *>(p_node);
			std::string out = "{";
			for (int i = 0; i < d->elements.size(); i++) {
				out += (i ? ", " : "") + show(d->elements[i].key) + ": " + show(d->elements[i].value);
			}
			return out + "}";
		}
		case P::Node::TYPE_CAST: {
			const P::CastNode *c = static_cast<const P::CastNode *>(p_node);
			return "(" + show(c->source_node) + " as " + show_type(c->cast_type) + ")";
		}
		case P::Node::TYPE_OPERATOR: {
			const O *op = static_cast<const O *>(p_node);
			return std::string(op_name(op->op)) + "(" + show_list(op->arguments) + ")";
		}
		case P::Node::TYPE_BLOCK:
			return "{" + show_list(static_cast<const P::BlockNode *>(p_node)->statements, "; ") + "}";
		case P::Node::TYPE_LOCAL_VAR: {
			const P::LocalVarNode *lv = static_cast<const P::LocalVarNode *>(p_node);
			std::string out = "var " + u8(lv->name);
			if (lv->datatype.has_type) {
				out += ": " + show_type(lv->datatype);
			} else if (lv->datatype.infer_type) {
				out += " :=";
			}
			return out;
		}
		case P::Node::TYPE_ASSERT: {
			const P::AssertNode *a = static_cast<const P::AssertNode *>(p_node);
			return "assert(" + show(a->condition) + ", " + show(a->message) + ")";
		}
		case P::Node::TYPE_BREAKPOINT:
			return "breakpoint";
		case P::Node::TYPE_CONTROL_FLOW: {
			const P::ControlFlowNode *cf = static_cast<const P::ControlFlowNode *>(p_node);
			switch (cf->cf_type) {
				case P::ControlFlowNode::CF_IF: {
					std::string out = "if(" + show(cf->arguments[0]) + ")" + show(cf->body);
					if (cf->body_else) {
						out += "else" + show(cf->body_else);
					}
					return out;
				}
				case P::ControlFlowNode::CF_FOR:
					return "for(" + show(cf->arguments[0]) + " in " + show(cf->arguments[1]) + ")" + show(cf->body);
				case P::ControlFlowNode::CF_WHILE:
					return "while(" + show(cf->arguments[0]) + ")" + show(cf->body);
				case P::ControlFlowNode::CF_BREAK:
					return "break";
				case P::ControlFlowNode::CF_CONTINUE:
					return "continue";
				case P::ControlFlowNode::CF_RETURN:
					return "return(" + show_list(cf->arguments) + ")";
				case P::ControlFlowNode::CF_MATCH: {
					std::string out = "match(" + show(cf->match->val_to_match) + ")";
					for (int i = 0; i < cf->match->branches.size(); i++) {
						out += "|" + std::to_string(cf->match->branches[i]->patterns.size()) + show(cf->match->branches[i]->body);
					}
					return out;
				}
			}
			return "?";
		}
		default:
			return "<node>";
	}
}

// Each warning as "NAME@line symbols...".
inline std::vector<std::string> show_warnings(const P &p_parser) {
	std::vector<std::string> out;
	for (const List<QNScriptWarning>::Element *E = p_parser.get_warnings().front(); E; E = E->next()) {
		std::string w = u8(E->get().get_name()) + "@" + std::to_string(E->get().line);
		for (int i = 0; i < E->get().symbols.size(); i++) {
			w += " " + u8(E->get().symbols[i]);
		}
		out.push_back(w);
	}
	return out;
}

// U+FFFF, the caret of a completion request, written "@@" in test sources.
inline String with_cursor(const char *p_code) {
	String code = String::utf8(p_code);
	return code.replace("@@", String::chr(0xFFFF));
}

// One parse step over p_code inside class "C" and function "f" (argument
// "arg", declared on line 7); the tokenizer lives as long as the parser.
struct Harness {
	QNScriptTokenizerText tk;
	P parser;
	P::ClassNode *cls = nullptr;
	P::FunctionNode *fn = nullptr;
	P::BlockNode *block = nullptr;
	P::Node *result = nullptr;

	explicit Harness(const char *p_code, bool p_in_function = true) {
		register_variant_methods();
		tk.set_code(with_cursor(p_code));
		parser.set_tokenizer(&tk);
		cls = parser.alloc_node<P::ClassNode>();
		block = parser.alloc_node<P::BlockNode>();
		block->parent_class = cls;
		if (p_in_function) {
			fn = parser.alloc_node<P::FunctionNode>();
			fn->name = "f";
			fn->line = 7;
			fn->arguments.push_back("arg");
			fn->arguments_usage.push_back(0);
			fn->body = block;
		}
		parser.set_scope(cls, fn, block);
	}
	~Harness() { parser.set_tokenizer(nullptr); }

	P::Node *expression(bool p_allow_assign = false, bool p_static = false, bool p_constant = false) {
		result = parser._parse_expression(block, p_static, p_allow_assign, p_constant);
		return result;
	}
	void parse_block() {
		parser._parse_block(block, false);
		result = block;
	}

	std::string tree() const { return result ? show(result) : "<null>"; }
	std::string error() const { return parser.has_error() ? u8(parser.get_error()) : ""; }
	// "line:column: message", or the tree when there was no error.
	std::string outcome() const {
		if (parser.has_error()) {
			return std::to_string(parser.get_error_line()) + ":" + std::to_string(parser.get_error_column()) + ": " + error();
		}
		return tree();
	}
	std::vector<std::string> warnings() const {
		return show_warnings(parser);
	}
};

// A data type as declarations show it; nothing for an untyped one.
inline std::string show_decl_type(const P::DataType &p_type) {
	if (p_type.has_type) {
		return ": " + show_type(p_type);
	}
	return p_type.infer_type ? " :=" : "";
}

// A class in one line: its flags, base clause, and declarations in order
// of kind (members, constants by name, signals, functions, inner classes).
inline std::string show_class(const P::ClassNode *p_class) {
	std::string out;
	if (p_class->tool) {
		out += "tool ";
	}
	if (p_class->classname_used) {
		out += "class_name " + u8(p_class->name) + " ";
	}
	if (p_class->extends_used) {
		out += "extends";
		if (p_class->extends_file != StringName()) {
			out += " \"" + u8(p_class->extends_file) + "\"";
		}
		for (int i = 0; i < p_class->extends_class.size(); i++) {
			out += (i ? "." : " ") + u8(p_class->extends_class[i]);
		}
		out += " ";
	}
	out += "{";
	std::string sep;
	for (int i = 0; i < p_class->variables.size(); i++) {
		const P::ClassNode::Member &m = p_class->variables[i];
		out += sep + "var " + u8(m.identifier) + show_decl_type(m.data_type);
		if (m.expression) {
			out += " = " + show(m.expression);
		}
		if (m.setter != StringName() || m.getter != StringName()) {
			out += " setget " + u8(m.setter) + "," + u8(m.getter);
		}
		if (m.rpc_mode) {
			out += " rpc" + std::to_string(m.rpc_mode);
		}
		sep = "; ";
	}
	// Constants by name: the map orders its keys by identity.
	std::vector<std::string> constants;
	for (const Map<StringName, P::ClassNode::Constant>::Element *E = p_class->constant_expressions.front(); E; E = E->next()) {
		constants.push_back("const " + u8(E->key()) + show_decl_type(E->get().type) + " = " + show(E->get().expression));
	}
	std::sort(constants.begin(), constants.end());
	for (const std::string &c : constants) {
		out += sep + c;
		sep = "; ";
	}
	for (int i = 0; i < p_class->_signals.size(); i++) {
		out += sep + "signal " + u8(p_class->_signals[i].name) + "(";
		for (int j = 0; j < p_class->_signals[i].arguments.size(); j++) {
			out += (j ? ", " : "") + u8(p_class->_signals[i].arguments[j]);
		}
		out += ")";
		sep = "; ";
	}
	for (const Vector<P::FunctionNode *> *list : { &p_class->functions, &p_class->static_functions }) {
		for (int i = 0; i < list->size(); i++) {
			const P::FunctionNode *f = (*list)[i];
			out += sep + (f->_static ? "static func " : "func ") + u8(f->name) + "(";
			const int first_default = f->arguments.size() - f->default_values.size();
			for (int j = 0; j < f->arguments.size(); j++) {
				out += (j ? ", " : "") + u8(f->arguments[j]) + show_decl_type(f->argument_types[j]);
				if (j >= first_default) {
					const P::OperatorNode *d = static_cast<const P::OperatorNode *>(f->default_values[j - first_default]);
					out += " = " + show(d->arguments[1]);
				}
			}
			out += ")";
			if (f->return_type.has_type) {
				out += " -> " + show_type(f->return_type);
			}
			if (f->rpc_mode) {
				out += " rpc" + std::to_string(f->rpc_mode);
			}
			out += " " + show(f->body);
			sep = "; ";
		}
	}
	for (int i = 0; i < p_class->subclasses.size(); i++) {
		out += sep + "class " + u8(p_class->subclasses[i]->name) + " " + show_class(p_class->subclasses[i]);
		sep = "; ";
	}
	return out + "}";
}

// A whole script parsed as the script resource parses it.
struct ScriptParse {
	P parser;
	Error result = OK;

	explicit ScriptParse(const char *p_code, const char *p_base_path = "res://", const char *p_self_path = "res://script.qn", bool p_for_completion = false) {
		register_variant_methods();
		result = parser.parse(with_cursor(p_code), String::utf8(p_base_path), false, String::utf8(p_self_path), p_for_completion);
	}

	const P::ClassNode *root() const { return static_cast<const P::ClassNode *>(parser.get_parse_tree()); }
	// "line:column: message" after an error, else the root class summary.
	std::string outcome() const {
		if (parser.has_error()) {
			return std::to_string(parser.get_error_line()) + ":" + std::to_string(parser.get_error_column()) + ": " + u8(parser.get_error());
		}
		return show_class(root());
	}
	std::vector<std::string> warnings() const {
		return show_warnings(parser);
	}
};

} // namespace qnparser_test

#endif // QNSCRIPT_PARSER_TEST_UTILS_H
