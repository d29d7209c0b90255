#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "core/resource.h"
#include "core/script_language.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

#include <limits>

bool QNScriptParser::_get_binary_operator(int p_token, OperatorNode::Operator &r_op) {
	switch (p_token) {
#define OP_FROM_TOKEN(m_token, m_op) \
	case QNScriptTokenizer::m_token: \
		r_op = OperatorNode::m_op;   \
		return true;
		OP_FROM_TOKEN(TK_OP_IN, OP_IN)
		OP_FROM_TOKEN(TK_OP_EQUAL, OP_EQUAL)
		OP_FROM_TOKEN(TK_OP_NOT_EQUAL, OP_NOT_EQUAL)
		OP_FROM_TOKEN(TK_OP_LESS, OP_LESS)
		OP_FROM_TOKEN(TK_OP_LESS_EQUAL, OP_LESS_EQUAL)
		OP_FROM_TOKEN(TK_OP_GREATER, OP_GREATER)
		OP_FROM_TOKEN(TK_OP_GREATER_EQUAL, OP_GREATER_EQUAL)
		OP_FROM_TOKEN(TK_OP_AND, OP_AND)
		OP_FROM_TOKEN(TK_OP_OR, OP_OR)
		OP_FROM_TOKEN(TK_OP_ADD, OP_ADD)
		OP_FROM_TOKEN(TK_OP_SUB, OP_SUB)
		OP_FROM_TOKEN(TK_OP_MUL, OP_MUL)
		OP_FROM_TOKEN(TK_OP_DIV, OP_DIV)
		OP_FROM_TOKEN(TK_OP_MOD, OP_MOD)
		OP_FROM_TOKEN(TK_OP_SHIFT_LEFT, OP_SHIFT_LEFT)
		OP_FROM_TOKEN(TK_OP_SHIFT_RIGHT, OP_SHIFT_RIGHT)
		OP_FROM_TOKEN(TK_OP_ASSIGN, OP_ASSIGN)
		OP_FROM_TOKEN(TK_OP_ASSIGN_ADD, OP_ASSIGN_ADD)
		OP_FROM_TOKEN(TK_OP_ASSIGN_SUB, OP_ASSIGN_SUB)
		OP_FROM_TOKEN(TK_OP_ASSIGN_MUL, OP_ASSIGN_MUL)
		OP_FROM_TOKEN(TK_OP_ASSIGN_DIV, OP_ASSIGN_DIV)
		OP_FROM_TOKEN(TK_OP_ASSIGN_MOD, OP_ASSIGN_MOD)
		OP_FROM_TOKEN(TK_OP_ASSIGN_SHIFT_LEFT, OP_ASSIGN_SHIFT_LEFT)
		OP_FROM_TOKEN(TK_OP_ASSIGN_SHIFT_RIGHT, OP_ASSIGN_SHIFT_RIGHT)
		OP_FROM_TOKEN(TK_OP_ASSIGN_BIT_AND, OP_ASSIGN_BIT_AND)
		OP_FROM_TOKEN(TK_OP_ASSIGN_BIT_OR, OP_ASSIGN_BIT_OR)
		OP_FROM_TOKEN(TK_OP_ASSIGN_BIT_XOR, OP_ASSIGN_BIT_XOR)
		OP_FROM_TOKEN(TK_OP_BIT_AND, OP_BIT_AND)
		OP_FROM_TOKEN(TK_OP_BIT_OR, OP_BIT_OR)
		OP_FROM_TOKEN(TK_OP_BIT_XOR, OP_BIT_XOR)
		OP_FROM_TOKEN(TK_IF, OP_TERNARY_IF)
		OP_FROM_TOKEN(TK_ELSE, OP_TERNARY_ELSE)
		OP_FROM_TOKEN(TK_IS, OP_IS)
#undef OP_FROM_TOKEN
		default:
			return false;
	}
}

int QNScriptParser::_get_operator_priority(OperatorNode::Operator p_op) {
	switch (p_op) {
		case OperatorNode::OP_IS:
		case OperatorNode::OP_IS_BUILTIN:
			return -1;
		case OperatorNode::OP_BIT_INVERT:
			return 0;
		case OperatorNode::OP_NEG:
		case OperatorNode::OP_POS:
			return 1;
		case OperatorNode::OP_MUL:
		case OperatorNode::OP_DIV:
		case OperatorNode::OP_MOD:
			return 2;
		case OperatorNode::OP_ADD:
		case OperatorNode::OP_SUB:
			return 3;
		case OperatorNode::OP_SHIFT_LEFT:
		case OperatorNode::OP_SHIFT_RIGHT:
			return 4;
		case OperatorNode::OP_BIT_AND:
			return 5;
		case OperatorNode::OP_BIT_XOR:
			return 6;
		case OperatorNode::OP_BIT_OR:
			return 7;
		case OperatorNode::OP_LESS:
		case OperatorNode::OP_LESS_EQUAL:
		case OperatorNode::OP_GREATER:
		case OperatorNode::OP_GREATER_EQUAL:
		case OperatorNode::OP_EQUAL:
		case OperatorNode::OP_NOT_EQUAL:
			return 8;
		case OperatorNode::OP_IN:
			return 10;
		case OperatorNode::OP_NOT:
			return 11;
		case OperatorNode::OP_AND:
			return 12;
		case OperatorNode::OP_OR:
			return 13;
		case OperatorNode::OP_TERNARY_IF:
		case OperatorNode::OP_TERNARY_ELSE:
			return 14;
		case OperatorNode::OP_ASSIGN:
		case OperatorNode::OP_ASSIGN_ADD:
		case OperatorNode::OP_ASSIGN_SUB:
		case OperatorNode::OP_ASSIGN_MUL:
		case OperatorNode::OP_ASSIGN_DIV:
		case OperatorNode::OP_ASSIGN_MOD:
		case OperatorNode::OP_ASSIGN_SHIFT_LEFT:
		case OperatorNode::OP_ASSIGN_SHIFT_RIGHT:
		case OperatorNode::OP_ASSIGN_BIT_AND:
		case OperatorNode::OP_ASSIGN_BIT_OR:
		case OperatorNode::OP_ASSIGN_BIT_XOR:
			return 15;
		default:
			return -2;
	}
}

static bool _is_unary_operator(QNScriptParser::OperatorNode::Operator p_op) {
	typedef QNScriptParser::OperatorNode O;
	return p_op == O::OP_NEG || p_op == O::OP_POS || p_op == O::OP_NOT || p_op == O::OP_BIT_INVERT;
}

QNScriptParser::Node *QNScriptParser::_reduce_operator_list(Vector<ExpressionEntry> &p_expression, int p_line) {
	while (p_expression.size() > 1) {
		int next_op = -1;
		int min_priority = 0xFFFFF;

		for (int i = 0; i < p_expression.size(); i++) {
			if (!p_expression[i].is_op) {
				continue;
			}
			const int priority = _get_operator_priority(p_expression[i].op);
			if (priority == -2) {
				_set_error("QNScriptParser bug, invalid operator in expression: " + itos(p_expression[i].op));
				return nullptr;
			}
			// Equal priorities apply from the left, except the conditional,
			// which nests to the right.
			if (priority < min_priority || (priority == min_priority && p_expression[i].op == OperatorNode::OP_TERNARY_IF)) {
				if (p_expression[i].op == OperatorNode::OP_TERNARY_ELSE) {
					_set_error("Unexpected operator");
					return nullptr;
				}
				next_op = i;
				min_priority = priority;
			}
		}

		if (next_op == -1) {
			_set_error("Yet another parser bug....");
			ERR_FAIL_V(nullptr);
		}

		if (_is_unary_operator(p_expression[next_op].op)) {
			int expr_pos = next_op;
			while (p_expression[expr_pos].is_op) {
				expr_pos++;
				if (expr_pos == p_expression.size()) {
					_set_error("Unexpected end of expression...");
					return nullptr;
				}
			}
			// Innermost first: -~x is -(~x).
			while (expr_pos > next_op) {
				OperatorNode *op = alloc_node<OperatorNode>();
				op->op = p_expression[expr_pos - 1].op;
				op->line = p_line;
				op->arguments.push_back(p_expression[expr_pos].node);
				p_expression.write[expr_pos - 1].is_op = false;
				p_expression.write[expr_pos - 1].node = op;
				p_expression.remove(expr_pos);
				expr_pos--;
			}
			continue;
		}

		if (p_expression[next_op].op == OperatorNode::OP_TERNARY_IF) {
			if (next_op < 1 || next_op >= p_expression.size() - 1) {
				_set_error("Parser bug...");
				ERR_FAIL_V(nullptr);
			}
			if (next_op >= p_expression.size() - 2 || p_expression[next_op + 2].op != OperatorNode::OP_TERNARY_ELSE || !p_expression[next_op + 2].is_op) {
				_set_error("Expected else after ternary if.");
				return nullptr;
			}
			if (next_op >= p_expression.size() - 3) {
				_set_error("Expected value after ternary else.");
				return nullptr;
			}

			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = OperatorNode::OP_TERNARY_IF;
			op->line = p_line;
			if (p_expression[next_op - 1].is_op) {
				_set_error("Parser bug...");
				ERR_FAIL_V(nullptr);
			}
			if (p_expression[next_op + 1].is_op) {
				_set_error("Unexpected two consecutive operators after ternary if.");
				return nullptr;
			}
			if (p_expression[next_op + 3].is_op) {
				_set_error("Unexpected two consecutive operators after ternary else.");
				return nullptr;
			}
			// Condition first, then the value when true, then when false.
			op->arguments.push_back(p_expression[next_op + 1].node);
			op->arguments.push_back(p_expression[next_op - 1].node);
			op->arguments.push_back(p_expression[next_op + 3].node);

			p_expression.write[next_op - 1].node = op;
			for (int i = 0; i < 4; i++) {
				p_expression.remove(next_op);
			}
			continue;
		}

		if (next_op < 1 || next_op >= p_expression.size() - 1) {
			_set_error("Parser bug...");
			ERR_FAIL_V(nullptr);
		}
		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = p_expression[next_op].op;
		op->line = p_line;
		if (p_expression[next_op - 1].is_op) {
			_set_error("Parser bug...");
			ERR_FAIL_V(nullptr);
		}
		if (p_expression[next_op + 1].is_op) {
			// A looser unary operator on the right, as in a + not b.
			_set_error("Unexpected two consecutive operators.");
			return nullptr;
		}
		op->arguments.push_back(p_expression[next_op - 1].node);
		op->arguments.push_back(p_expression[next_op + 1].node);

		p_expression.write[next_op - 1].node = op;
		p_expression.remove(next_op);
		p_expression.remove(next_op);
	}

	if (p_expression.empty() || p_expression[0].is_op) {
		_set_error("Parser bug...");
		ERR_FAIL_V(nullptr);
	}
	return p_expression[0].node;
}

// The message of a failed construction or built-in call with constant
// arguments; p_subject names what was called.
static String _call_error_message(const Variant::CallError &p_error, const String &p_subject) {
	switch (p_error.error) {
		case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
			return "Too few arguments for " + p_subject + ".";
		case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
			return "Too many arguments for " + p_subject + ".";
		case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT:
			return "Invalid argument (#" + itos(p_error.argument + 1) + ") for " + p_subject + ".";
		default:
			return "Invalid arguments for " + p_subject + ".";
	}
}

QNScriptParser::Node *QNScriptParser::_reduce_expression(Node *p_node, bool p_to_const) {
	switch (p_node->type) {
		case Node::TYPE_ARRAY: {
			ArrayNode *an = static_cast<ArrayNode *>(p_node);
			bool all_constants = true;
			for (int i = 0; i < an->elements.size(); i++) {
				an->elements.write[i] = _reduce_expression(an->elements[i], p_to_const);
				if (an->elements[i]->type != Node::TYPE_CONSTANT) {
					all_constants = false;
				}
			}
			if (all_constants && p_to_const) {
				Array arr;
				arr.resize(an->elements.size());
				for (int i = 0; i < an->elements.size(); i++) {
					arr[i] = static_cast<ConstantNode *>(an->elements[i])->value;
				}
				ConstantNode *cn = alloc_node<ConstantNode>();
				cn->value = arr;
				cn->datatype = _type_from_variant(cn->value);
				return cn;
			}
			return an;
		}
		case Node::TYPE_DICTIONARY: {
			DictionaryNode *dn = static_cast<DictionaryNode *>(p_node);
			bool all_constants = true;
			for (int i = 0; i < dn->elements.size(); i++) {
				dn->elements.write[i].key = _reduce_expression(dn->elements[i].key, p_to_const);
				if (dn->elements[i].key->type != Node::TYPE_CONSTANT) {
					all_constants = false;
				}
				dn->elements.write[i].value = _reduce_expression(dn->elements[i].value, p_to_const);
				if (dn->elements[i].value->type != Node::TYPE_CONSTANT) {
					all_constants = false;
				}
			}
			if (all_constants && p_to_const) {
				Dictionary dict;
				for (int i = 0; i < dn->elements.size(); i++) {
					const ConstantNode *key = static_cast<ConstantNode *>(dn->elements[i].key);
					const ConstantNode *value = static_cast<ConstantNode *>(dn->elements[i].value);
					dict[key->value] = value->value;
				}
				ConstantNode *cn = alloc_node<ConstantNode>();
				cn->value = dict;
				cn->datatype = _type_from_variant(cn->value);
				return cn;
			}
			return dn;
		}
		case Node::TYPE_OPERATOR: {
			break;
		}
		default:
			return p_node;
	}

	OperatorNode *op = static_cast<OperatorNode *>(p_node);
	bool all_constants = true;
	int last_not_constant = -1;
	for (int i = 0; i < op->arguments.size(); i++) {
		op->arguments.write[i] = _reduce_expression(op->arguments[i], p_to_const);
		if (op->arguments[i]->type != Node::TYPE_CONSTANT) {
			all_constants = false;
			last_not_constant = i;
		}
	}

	// Errors point at the operator's line.
	const int column = tokenizer ? tokenizer->get_token_column() : 0;
	const int line = op->line;
	ConstantNode *folded = nullptr;

	switch (op->op) {
		case OperatorNode::OP_CALL: {
			if (op->arguments.empty()) {
				return op;
			}
			const Node::Type callee = op->arguments[0]->type;
			if (callee != Node::TYPE_TYPE && callee != Node::TYPE_BUILT_IN_FUNCTION) {
				return op;
			}
			// Only the callee itself may be non-constant.
			if (last_not_constant > 0) {
				return op;
			}
			Vector<const Variant *> vptrs;
			for (int i = 1; i < op->arguments.size(); i++) {
				vptrs.push_back(&static_cast<ConstantNode *>(op->arguments[i])->value);
			}
			const Variant **args = vptrs.empty() ? nullptr : (const Variant **)vptrs.ptr();
			Variant::CallError ce;
			Variant v;
			String subject;
			if (callee == Node::TYPE_TYPE) {
				const TypeNode *tn = static_cast<TypeNode *>(op->arguments[0]);
				v = Variant::construct(tn->vtype, args, vptrs.size(), ce);
				subject = "'" + Variant::get_type_name(tn->vtype) + "' constructor";
			} else {
				const BuiltInFunctionNode *bn = static_cast<BuiltInFunctionNode *>(op->arguments[0]);
				if (!QNScriptFunctions::is_deterministic(bn->function)) {
					return op;
				}
				QNScriptFunctions::call(bn->function, args, vptrs.size(), v, ce);
				subject = "'" + String(QNScriptFunctions::get_func_name(bn->function)) + "' intrinsic function";
			}
			if (ce.error != Variant::CallError::CALL_OK) {
				_set_error(_call_error_message(ce, subject), line, column);
				return op;
			}
			folded = alloc_node<ConstantNode>();
			folded->value = v;
		} break;
		case OperatorNode::OP_PARENT_CALL:
		case OperatorNode::OP_YIELD:
		case OperatorNode::OP_IS:
			return op;
		case OperatorNode::OP_INDEX: {
			if (!all_constants) {
				return op;
			}
			const ConstantNode *base = static_cast<ConstantNode *>(op->arguments[0]);
			const ConstantNode *index = static_cast<ConstantNode *>(op->arguments[1]);
			bool valid = false;
			Variant v = base->value.get(index->value, &valid);
			if (!valid) {
				_set_error("invalid index in constant expression", line, column);
				return op;
			}
			folded = alloc_node<ConstantNode>();
			folded->value = v;
		} break;
		case OperatorNode::OP_INDEX_NAMED: {
			if (op->arguments.size() < 2 || op->arguments[0]->type != Node::TYPE_CONSTANT || op->arguments[1]->type != Node::TYPE_IDENTIFIER) {
				return op;
			}
			const ConstantNode *base = static_cast<ConstantNode *>(op->arguments[0]);
			const IdentifierNode *name = static_cast<IdentifierNode *>(op->arguments[1]);
			bool valid = false;
			Variant v = base->value.get_named(name->name, &valid);
			if (!valid) {
				_set_error("invalid index '" + String(name->name) + "' in constant expression", line, column);
				return op;
			}
			folded = alloc_node<ConstantNode>();
			folded->value = v;
		} break;
		case OperatorNode::OP_ASSIGN:
		case OperatorNode::OP_ASSIGN_ADD:
		case OperatorNode::OP_ASSIGN_SUB:
		case OperatorNode::OP_ASSIGN_MUL:
		case OperatorNode::OP_ASSIGN_DIV:
		case OperatorNode::OP_ASSIGN_MOD:
		case OperatorNode::OP_ASSIGN_SHIFT_LEFT:
		case OperatorNode::OP_ASSIGN_SHIFT_RIGHT:
		case OperatorNode::OP_ASSIGN_BIT_AND:
		case OperatorNode::OP_ASSIGN_BIT_OR:
		case OperatorNode::OP_ASSIGN_BIT_XOR: {
			if (op->arguments.empty()) {
				return op;
			}
			const Node *target = op->arguments[0];
			if (target->type == Node::TYPE_CONSTANT) {
				_set_error("Can't assign to constant", line, column);
			} else if (target->type == Node::TYPE_SELF) {
				_set_error("Can't assign to self.", line, column);
			} else if (target->type == Node::TYPE_OPERATOR) {
				const OperatorNode::Operator target_op = static_cast<const OperatorNode *>(target)->op;
				if (target_op != OperatorNode::OP_INDEX && target_op != OperatorNode::OP_INDEX_NAMED) {
					_set_error("Can't assign to an expression", line, column);
				}
			}
			return op;
		}
		case OperatorNode::OP_TERNARY_IF: {
			if (!all_constants || op->arguments.size() != 3) {
				return op;
			}
			if (static_cast<ConstantNode *>(op->arguments[0])->value.booleanize()) {
				return op->arguments[1];
			}
			return op->arguments[2];
		}
		case OperatorNode::OP_NEG:
		case OperatorNode::OP_POS:
		case OperatorNode::OP_NOT:
		case OperatorNode::OP_BIT_INVERT: {
			if (!all_constants || op->arguments.size() != 1) {
				return op;
			}
			bool valid = false;
			Variant v;
			Variant::evaluate(_get_variant_operation(op->op), static_cast<ConstantNode *>(op->arguments[0])->value, Variant(), v, valid);
			if (!valid) {
				_set_error("Invalid operand for unary operator", line, column);
				return op;
			}
			folded = alloc_node<ConstantNode>();
			folded->value = v;
		} break;
		default: {
			const Variant::Operator vop = _get_variant_operation(op->op);
			if (vop == Variant::OP_MAX || !all_constants || op->arguments.size() != 2) {
				return op;
			}
			bool valid = false;
			Variant v;
			Variant::evaluate(vop, static_cast<ConstantNode *>(op->arguments[0])->value, static_cast<ConstantNode *>(op->arguments[1])->value, v, valid);
			if (!valid) {
				_set_error("Invalid operands for operator", line, column);
				return op;
			}
			folded = alloc_node<ConstantNode>();
			folded->value = v;
		} break;
	}

	folded->datatype = _type_from_variant(folded->value);
	return folded;
}

bool QNScriptParser::_reduce_export_var_type(const Variant &p_value, int p_line) {
	if (p_value.get_type() == Variant::DICTIONARY) {
		const Dictionary dict = p_value;
		const Array values = dict.values();
		for (int i = 0; i < values.size(); i++) {
			if (!_reduce_export_var_type(values[i], p_line)) {
				return false;
			}
		}
		return true;
	}
	if (p_value.get_type() == Variant::ARRAY) {
		const Array arr = p_value;
		for (int i = 0; i < arr.size(); i++) {
			if (!_reduce_export_var_type(arr[i], p_line)) {
				return false;
			}
		}
		return true;
	}

	const DataType type = _type_from_variant(p_value);
	if (type.has_type && type.kind == DataType::BUILTIN) {
		return true;
	}
	if (type.kind == DataType::NATIVE && ClassDB::is_parent_class(type.native_type, "Resource")) {
		return true;
	}
	_set_error("Invalid export type. Only built-in and native resource types can be exported.", p_line, tokenizer ? tokenizer->get_token_column() : 0);
	return false;
}

static bool _is_assign_operator(QNScriptParser::OperatorNode::Operator p_op) {
	return p_op >= QNScriptParser::OperatorNode::OP_ASSIGN && p_op <= QNScriptParser::OperatorNode::OP_ASSIGN_BIT_XOR;
}

static bool _is_compound_assign_token(QNScriptTokenizer::Token p_token) {
	return p_token >= QNScriptTokenizer::TK_OP_ASSIGN_ADD && p_token <= QNScriptTokenizer::TK_OP_ASSIGN_BIT_XOR;
}

QNScriptParser::Node *QNScriptParser::_parse_and_reduce_expression(Node *p_parent, bool p_static, bool p_reduce_const, bool p_allow_assign) {
	Node *expr = _parse_expression(p_parent, p_static, p_allow_assign, p_reduce_const);
	if (!expr || error_set) {
		return nullptr;
	}
	expr = _reduce_expression(expr, p_reduce_const);
	if (!expr || error_set) {
		return nullptr;
	}
	return expr;
}

bool QNScriptParser::_parse_arguments(Node *p_parent, Vector<Node *> &p_args, bool p_static, bool p_can_codecomplete, bool p_parsing_constant) {
	if (tokenizer->get_token() == QNScriptTokenizer::TK_PARENTHESIS_CLOSE) {
		tokenizer->advance();
		return true;
	}

	parenthesis++;
	int argidx = 0;
	while (true) {
		if (tokenizer->get_token() == QNScriptTokenizer::TK_CURSOR) {
			_make_completable_call(argidx);
			completion_node = p_parent;
		} else if (tokenizer->get_token() == QNScriptTokenizer::TK_CONSTANT && tokenizer->get_token_constant().get_type() == Variant::STRING && tokenizer->get_token(1) == QNScriptTokenizer::TK_CURSOR) {
			// The caret inside a String argument: completion wants the text
			// typed so far, and the list cannot be read any further.
			const String typed = tokenizer->get_token_constant();
			_make_completable_call(argidx);
			completion_cursor = typed;
			completion_node = p_parent;
			tokenizer->advance();
			return false;
		}

		Node *arg = _parse_expression(p_parent, p_static, false, p_parsing_constant);
		if (!arg) {
			return false;
		}
		p_args.push_back(arg);

		if (tokenizer->get_token() == QNScriptTokenizer::TK_PARENTHESIS_CLOSE) {
			tokenizer->advance();
			parenthesis--;
			return true;
		}
		if (tokenizer->get_token() == QNScriptTokenizer::TK_COMMA) {
			if (tokenizer->get_token(1) == QNScriptTokenizer::TK_PARENTHESIS_CLOSE) {
				_set_error("Expression expected");
				return false;
			}
			tokenizer->advance();
			argidx++;
		} else {
			_set_error("Expected ',' or ')'");
			return false;
		}
	}
}

QNScriptParser::Node *QNScriptParser::_parse_node_path() {
	tokenizer->advance();
	const int line = tokenizer->get_token_line();
	String path;
	bool need_identifier = true;

	while (true) {
		while (tokenizer->get_token() == QNScriptTokenizer::TK_CURSOR) {
			completion_cursor = path;
			completion_type = COMPLETION_GET_NODE;
			completion_class = current_class;
			completion_function = current_function;
			completion_line = tokenizer->get_token_line();
			completion_block = current_block;
			completion_argument = 0;
			completion_found = true;
			tokenizer->advance();
		}

		const QNScriptTokenizer::Token token = tokenizer->get_token();
		if (token == QNScriptTokenizer::TK_CONSTANT) {
			if (!need_identifier) {
				break;
			}
			const Variant &value = tokenizer->get_token_constant();
			if (value.get_type() != Variant::STRING) {
				_set_error("Expected string constant or identifier after '$' or '/'.");
				return nullptr;
			}
			path += String(value);
			tokenizer->advance();
			need_identifier = false;
		} else if (token == QNScriptTokenizer::TK_OP_DIV) {
			if (need_identifier) {
				break;
			}
			path += "/";
			tokenizer->advance();
			need_identifier = true;
		} else if (need_identifier && tokenizer->is_token_literal(0)) {
			path += String(tokenizer->get_token_literal());
			tokenizer->advance();
			need_identifier = false;
		} else {
			break;
		}
	}

	if (path.empty()) {
		_set_error("Path expected after $.");
		return nullptr;
	}

	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OperatorNode::OP_CALL;
	op->line = line;
	Node *self = alloc_node<SelfNode>();
	self->line = line;
	op->arguments.push_back(self);
	IdentifierNode *funcname = alloc_node<IdentifierNode>();
	funcname->name = "get_node";
	funcname->line = line;
	op->arguments.push_back(funcname);
	ConstantNode *nodepath = alloc_node<ConstantNode>();
	nodepath->value = NodePath(path);
	nodepath->datatype = _type_from_variant(nodepath->value);
	nodepath->line = line;
	op->arguments.push_back(nodepath);
	return op;
}

QNScriptParser::Node *QNScriptParser::_parse_preload(Node *p_parent, bool p_static) {
	tokenizer->advance();
	if (tokenizer->get_token() != QNScriptTokenizer::TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after 'preload'");
		return nullptr;
	}
	tokenizer->advance();

	if (tokenizer->get_token() == QNScriptTokenizer::TK_CURSOR) {
		completion_cursor = StringName();
		completion_node = p_parent;
		completion_type = COMPLETION_RESOURCE_PATH;
		completion_class = current_class;
		completion_function = current_function;
		completion_line = tokenizer->get_token_line();
		completion_block = current_block;
		completion_argument = 0;
		completion_found = true;
		tokenizer->advance();
	}

	parenthesis++;
	Node *subexpr = _parse_expression(p_parent, p_static);
	if (subexpr) {
		subexpr = _reduce_expression(subexpr, false);
	}
	parenthesis--;
	if (!subexpr || error_set) {
		_set_error("expected string constant as 'preload' argument.");
		return nullptr;
	}

	if (subexpr->type == Node::TYPE_IDENTIFIER && current_class) {
		const StringName &name = static_cast<IdentifierNode *>(subexpr)->name;
		const Map<StringName, ClassNode::Constant>::Element *E = current_class->constant_expressions.find(name);
		if (E) {
			subexpr = E->get().expression;
		}
	}
	if (!subexpr || subexpr->type != Node::TYPE_CONSTANT || static_cast<ConstantNode *>(subexpr)->value.get_type() != Variant::STRING) {
		_set_error("expected string constant as 'preload' argument.");
		return nullptr;
	}

	String path = static_cast<ConstantNode *>(subexpr)->value;
	if (!path.is_abs_path() && base_path != "") {
		path = base_path.plus_file(path);
	}
	path = path.replace("///", "//").simplify_path();
	if (path == self_path) {
		_set_error("Can't preload itself (use 'get_script()').");
		return nullptr;
	}
	dependencies.push_back(path);

	Ref<Resource> res;
	if (!dependencies_only) {
		ScriptCodeCompletionCache *cache = ScriptCodeCompletionCache::get_singleton();
		if (validating) {
			if (!FileAccess::exists(path)) {
				_set_error("Can't preload resource at path: " + path);
				return nullptr;
			}
			if (cache) {
				res = cache->fetch_cached_resource(path);
			}
		} else if (for_completion) {
			if (cache && FileAccess::exists(path)) {
				res = cache->fetch_cached_resource(path);
			} else if (FileAccess::exists(path)) {
				res = ResourceLoader::load(path, "");
			}
		} else {
			res = ResourceLoader::load(path, "");
		}
		if (res.is_null()) {
			_set_error("Can't preload resource at path: " + path);
			return nullptr;
		}
	}

	if (tokenizer->get_token() != QNScriptTokenizer::TK_PARENTHESIS_CLOSE) {
		_set_error("Expected ')' after 'preload' path");
		return nullptr;
	}

	const QNScript *script = Object::cast_to<QNScript>(res.ptr());
	if (script && !script->is_valid()) {
		_set_error("Couldn't fully preload the script, possible cyclic reference or compilation error. Use \"load()\" instead if a cyclic reference is intended.");
		return nullptr;
	}
	tokenizer->advance();

	ConstantNode *constant = alloc_node<ConstantNode>();
	constant->value = Variant(RefPtr(res));
	constant->datatype = _type_from_variant(constant->value);
	return constant;
}

QNScriptParser::Node *QNScriptParser::_parse_yield(Node *p_parent, bool p_static) {
	if (!current_function) {
		_set_error("\"yield()\" can only be used inside function blocks.");
		return nullptr;
	}
	current_function->has_yield = true;

	tokenizer->advance();
	if (tokenizer->get_token() != QNScriptTokenizer::TK_PARENTHESIS_OPEN) {
		_set_error("Expected \"(\" after \"yield\".");
		return nullptr;
	}
	tokenizer->advance();

	OperatorNode *yield = alloc_node<OperatorNode>();
	yield->op = OperatorNode::OP_YIELD;

	while (tokenizer->get_token() == QNScriptTokenizer::TK_NEWLINE) {
		tokenizer->advance();
	}
	if (tokenizer->get_token() == QNScriptTokenizer::TK_PARENTHESIS_CLOSE) {
		tokenizer->advance();
		return yield;
	}

	parenthesis++;
	Node *object = _parse_and_reduce_expression(p_parent, p_static);
	if (!object) {
		return nullptr;
	}
	yield->arguments.push_back(object);

	if (tokenizer->get_token() != QNScriptTokenizer::TK_COMMA) {
		_set_error("Expected \",\" after the first argument of \"yield\".");
		return nullptr;
	}
	tokenizer->advance();

	if (tokenizer->get_token() == QNScriptTokenizer::TK_CURSOR) {
		completion_cursor = StringName();
		completion_node = object;
		completion_type = COMPLETION_YIELD;
		completion_class = current_class;
		completion_function = current_function;
		completion_line = tokenizer->get_token_line();
		completion_argument = 0;
		completion_block = current_block;
		completion_found = true;
		tokenizer->advance();
	}

	Node *signal = _parse_and_reduce_expression(p_parent, p_static);
	if (!signal) {
		return nullptr;
	}
	yield->arguments.push_back(signal);

	if (tokenizer->get_token() != QNScriptTokenizer::TK_PARENTHESIS_CLOSE) {
		_set_error("Expected \")\" after the second argument of \"yield\".");
		return nullptr;
	}
	parenthesis--;
	tokenizer->advance();
	return yield;
}

QNScriptParser::Node *QNScriptParser::_parse_builtin_type_member(bool p_static, bool p_parsing_constant) {
	const Variant::Type bi_type = tokenizer->get_token_type();
	tokenizer->advance(2);

	StringName identifier;
	if (_get_completable_identifier(COMPLETION_BUILT_IN_TYPE_CONSTANT, identifier)) {
		completion_built_in_constant = bi_type;
	}
	if (identifier == StringName()) {
		_set_error("Built-in type constant or static function expected after \".\".");
		return nullptr;
	}

	if (Variant::has_constant(bi_type, identifier)) {
		ConstantNode *cn = alloc_node<ConstantNode>();
		cn->value = Variant::get_constant_value(bi_type, identifier);
		cn->datatype = _type_from_variant(cn->value);
		return cn;
	}

	if (tokenizer->get_token() == QNScriptTokenizer::TK_PARENTHESIS_OPEN && Variant::is_method_const(bi_type, identifier) && Variant::get_method_return_type(bi_type, identifier) == bi_type) {
		tokenizer->advance();

		// The method runs on a default value of the type: Vector2.ZERO-like
		// helpers written as calls.
		OperatorNode *construct = alloc_node<OperatorNode>();
		construct->op = OperatorNode::OP_CALL;
		TypeNode *tn = alloc_node<TypeNode>();
		tn->vtype = bi_type;
		construct->arguments.push_back(tn);

		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = OperatorNode::OP_CALL;
		op->arguments.push_back(construct);
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = identifier;
		op->arguments.push_back(id);

		if (!_parse_arguments(op, op->arguments, p_static, false, p_parsing_constant)) {
			return nullptr;
		}
		return op;
	}

	if (bi_type == Variant::OBJECT) {
		bool valid = false;
		const int value = ClassDB::get_integer_constant("Object", identifier, &valid);
		if (valid) {
			ConstantNode *cn = alloc_node<ConstantNode>();
			cn->value = value;
			cn->datatype = _type_from_variant(cn->value);
			return cn;
		}
	}

	_set_error("Static constant  '" + String(identifier) + "' not present in built-in type " + Variant::get_type_name(bi_type) + ".");
	return nullptr;
}

QNScriptParser::Node *QNScriptParser::_parse_call_operand(bool p_static, bool p_parsing_constant) {
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OperatorNode::OP_CALL;

	const QNScriptTokenizer::Token token = tokenizer->get_token();
	if (token == QNScriptTokenizer::TK_BUILT_IN_TYPE) {
		const Variant::Type vtype = tokenizer->get_token_type();
		if (!p_parsing_constant && (vtype == Variant::ARRAY || vtype == Variant::DICTIONARY) && tokenizer->get_token(2) == QNScriptTokenizer::TK_PARENTHESIS_CLOSE) {
			// An empty literal reads cheaper than a constructor call; a
			// constant's value keeps the call, as its node must stay unshared.
			Node *literal;
			if (vtype == Variant::ARRAY) {
				literal = alloc_node<ArrayNode>();
			} else {
				literal = alloc_node<DictionaryNode>();
			}
			tokenizer->advance(3);
			return literal;
		}
		TypeNode *tn = alloc_node<TypeNode>();
		tn->vtype = vtype;
		op->arguments.push_back(tn);
		tokenizer->advance(2);
	} else if (token == QNScriptTokenizer::TK_BUILT_IN_FUNC) {
		BuiltInFunctionNode *bn = alloc_node<BuiltInFunctionNode>();
		bn->function = tokenizer->get_token_built_in_func();
		op->arguments.push_back(bn);
		tokenizer->advance(2);
	} else {
		op->arguments.push_back(alloc_node<SelfNode>());
		StringName identifier;
		_get_completable_identifier(COMPLETION_FUNCTION, identifier);
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = identifier;
		op->arguments.push_back(id);
		tokenizer->advance();
	}

	if (tokenizer->get_token() == QNScriptTokenizer::TK_CURSOR) {
		_make_completable_call(0);
		completion_node = op;
	}
	if (!_parse_arguments(op, op->arguments, p_static, false, p_parsing_constant)) {
		return nullptr;
	}
	return op;
}

QNScriptParser::Node *QNScriptParser::_parse_identifier_operand(bool p_parsing_constant) {
	const int line = tokenizer->get_token_line();
	StringName identifier;
	_get_completable_identifier(COMPLETION_IDENTIFIER, identifier);
	const QNScriptTokenizer::Token next = tokenizer->get_token();
	const bool assigned = next == QNScriptTokenizer::TK_OP_ASSIGN || _is_compound_assign_token(next);

	for (BlockNode *b = current_block; b; b = b->parent_block) {
		Map<StringName, LocalVarNode *>::Element *E = b->variables.find(identifier);
		if (!E) {
			continue;
		}
		LocalVarNode *lv = E->get();
		if (_is_compound_assign_token(next) && lv->assignments == 0) {
			if (!lv->datatype.has_type) {
				_set_error("Using assignment with operation on a variable that was never assigned.");
				return nullptr;
			}
			_add_warning(QNScriptWarning::UNASSIGNED_VARIABLE_OP_ASSIGN, -1, identifier.operator String());
		}
		if (assigned) {
			lv->assignments++;
			lv->usages--;
		} else {
			lv->usages++;
		}
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = identifier;
		id->declared_block = b;
		id->line = line;
		return id;
	}

	if (p_parsing_constant) {
		if (current_class) {
			const Map<StringName, ClassNode::Constant>::Element *E = current_class->constant_expressions.find(identifier);
			if (E) {
				return E->get().expression;
			}
		}
		QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
		if (lang) {
			const Map<StringName, int>::Element *G = lang->get_global_map().find(identifier);
			if (G) {
				ConstantNode *cn = alloc_node<ConstantNode>();
				cn->value = lang->get_global_array()[G->get()];
				cn->datatype = _type_from_variant(cn->value);
				cn->line = line;
				return cn;
			}
			const Map<StringName, Variant>::Element *N = lang->get_named_globals_map().find(identifier);
			if (N) {
				ConstantNode *cn = alloc_node<ConstantNode>();
				cn->value = N->get();
				return cn;
			}
		}
		if (!dependencies_only && ScriptServer::is_global_class(identifier)) {
			Ref<Script> scr = ResourceLoader::load(ScriptServer::get_global_class_path(identifier), "");
			if (scr.is_valid() && scr->is_valid()) {
				ConstantNode *cn = alloc_node<ConstantNode>();
				cn->value = Variant(RefPtr(scr));
				return cn;
			}
		}
		if (!dependencies_only && current_class) {
			// A constant inherited from a base script.
			_determine_inheritance(current_class, false);
			const DataType &base = current_class->base_type;
			if (base.has_type && base.kind == DataType::QNSCRIPT && base.script_type.is_valid() && base.script_type->is_valid()) {
				Map<StringName, Variant> constants;
				base.script_type->get_constants(&constants);
				const Map<StringName, Variant>::Element *C = constants.find(identifier);
				if (C) {
					ConstantNode *cn = alloc_node<ConstantNode>();
					cn->value = C->get();
					return cn;
				}
			}
		}
	}

	if (current_function && !assigned) {
		const int arg = current_function->arguments.find(identifier);
		if (arg >= 0 && arg < current_function->arguments_usage.size()) {
			current_function->arguments_usage.write[arg]++;
		}
	}

	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = identifier;
	id->line = line;
	return id;
}

QNScriptParser::Node *QNScriptParser::_parse_array_literal(bool p_static, bool p_allow_assign, bool p_parsing_constant) {
	tokenizer->advance();
	ArrayNode *arr = alloc_node<ArrayNode>();
	bool expecting_comma = false;

	while (true) {
		const QNScriptTokenizer::Token token = tokenizer->get_token();
		if (token == QNScriptTokenizer::TK_EOF) {
			_set_error("Unterminated array");
			return nullptr;
		} else if (token == QNScriptTokenizer::TK_BRACKET_CLOSE) {
			tokenizer->advance();
			return arr;
		} else if (token == QNScriptTokenizer::TK_NEWLINE) {
			tokenizer->advance();
		} else if (token == QNScriptTokenizer::TK_COMMA) {
			if (!expecting_comma) {
				_set_error("expression or ']' expected");
				return nullptr;
			}
			expecting_comma = false;
			tokenizer->advance();
		} else {
			if (expecting_comma) {
				_set_error("',' or ']' expected");
				return nullptr;
			}
			Node *n = _parse_expression(arr, p_static, p_allow_assign, p_parsing_constant);
			if (!n) {
				return nullptr;
			}
			arr->elements.push_back(n);
			expecting_comma = true;
		}
	}
}

QNScriptParser::Node *QNScriptParser::_parse_dictionary_literal(bool p_static, bool p_allow_assign, bool p_parsing_constant) {
	enum DictExpect {
		DICT_EXPECT_KEY,
		DICT_EXPECT_COLON,
		DICT_EXPECT_VALUE,
		DICT_EXPECT_COMMA
	};

	tokenizer->advance();
	DictionaryNode *dict = alloc_node<DictionaryNode>();
	DictExpect expecting = DICT_EXPECT_KEY;
	Node *key = nullptr;
	Set<Variant> keys;

	while (true) {
		const QNScriptTokenizer::Token token = tokenizer->get_token();
		if (token == QNScriptTokenizer::TK_EOF) {
			_set_error("Unterminated dictionary");
			return nullptr;
		} else if (token == QNScriptTokenizer::TK_CURLY_BRACKET_CLOSE) {
			if (expecting == DICT_EXPECT_VALUE) {
				_set_error("value expected");
				return nullptr;
			}
			if (expecting == DICT_EXPECT_COLON) {
				_set_error("':' expected");
				return nullptr;
			}
			tokenizer->advance();
			return dict;
		} else if (token == QNScriptTokenizer::TK_NEWLINE) {
			tokenizer->advance();
		} else if (token == QNScriptTokenizer::TK_COMMA) {
			if (expecting == DICT_EXPECT_KEY) {
				_set_error("key or '}' expected");
				return nullptr;
			}
			if (expecting == DICT_EXPECT_VALUE) {
				_set_error("value expected");
				return nullptr;
			}
			if (expecting == DICT_EXPECT_COLON) {
				_set_error("':' expected");
				return nullptr;
			}
			expecting = DICT_EXPECT_KEY;
			tokenizer->advance();
		} else if (token == QNScriptTokenizer::TK_COLON) {
			if (expecting == DICT_EXPECT_KEY) {
				_set_error("key or '}' expected");
				return nullptr;
			}
			if (expecting == DICT_EXPECT_VALUE) {
				_set_error("value expected");
				return nullptr;
			}
			if (expecting == DICT_EXPECT_COMMA) {
				_set_error("',' or '}' expected");
				return nullptr;
			}
			expecting = DICT_EXPECT_VALUE;
			tokenizer->advance();
		} else {
			if (expecting == DICT_EXPECT_COMMA) {
				_set_error("',' or '}' expected");
				return nullptr;
			}
			if (expecting == DICT_EXPECT_COLON) {
				_set_error("':' expected");
				return nullptr;
			}

			if (expecting == DICT_EXPECT_KEY) {
				if (tokenizer->is_token_literal() && tokenizer->get_token(1) == QNScriptTokenizer::TK_OP_ASSIGN) {
					// name = value: the name is the key's text.
					ConstantNode *cn = alloc_node<ConstantNode>();
					cn->value = String(tokenizer->get_token_literal());
					key = cn;
					tokenizer->advance(2);
					expecting = DICT_EXPECT_VALUE;
				} else {
					key = _parse_expression(dict, p_static, p_allow_assign, p_parsing_constant);
					if (!key) {
						return nullptr;
					}
					expecting = DICT_EXPECT_COLON;
					continue;
				}
			}

			Node *value = _parse_expression(dict, p_static, p_allow_assign, p_parsing_constant);
			if (!value) {
				return nullptr;
			}
			if (key->type == Node::TYPE_CONSTANT) {
				const Variant &k = static_cast<ConstantNode *>(key)->value;
				if (keys.has(k)) {
					_set_error("Duplicate key found in Dictionary literal");
					return nullptr;
				}
				keys.insert(k);
			}
			DictionaryNode::Pair pair;
			pair.key = key;
			pair.value = value;
			dict->elements.push_back(pair);
			key = nullptr;
			expecting = DICT_EXPECT_COMMA;
		}
	}
}

QNScriptParser::Node *QNScriptParser::_parse_parent_call(bool p_static, bool p_parsing_constant) {
	tokenizer->advance();
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OperatorNode::OP_PARENT_CALL;

	StringName identifier;
	const bool cursor = _get_completable_identifier(COMPLETION_PARENT_FUNCTION, identifier);
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = identifier;
	op->arguments.push_back(id);

	if (tokenizer->get_token() == QNScriptTokenizer::TK_PARENTHESIS_OPEN) {
		tokenizer->advance();
		if (!_parse_arguments(op, op->arguments, p_static, false, p_parsing_constant)) {
			return nullptr;
		}
	} else if (!(cursor && for_completion)) {
		_set_error("Expected '(' for parent function call.");
		return nullptr;
	}
	return op;
}

QNScriptParser::Node *QNScriptParser::_parse_expression(Node *p_parent, bool p_static, bool p_allow_assign, bool p_parsing_constant) {
	typedef QNScriptTokenizer T;

	if (!_enter_nesting()) {
		return nullptr;
	}
	NestingScope nesting_scope{ nesting };
	// Nested expressions raise expression_depth; this one reports its own
	// bound to the enclosing one when it ends, whichever way.
	struct DepthScope {
		int &depth;
		const int outer;
		int result = 0;
		~DepthScope() { depth = MAX(outer, result); }
	} depth_scope{ expression_depth, expression_depth };
	expression_depth = 0;
	int postfix_count = 0;

	Vector<ExpressionEntry> expression;
	Node *last_operand = nullptr;
	const int op_line = tokenizer->get_token_line();

	while (true) {
		// Operand position: unary operators and a bare cursor come back here.
		Node *expr = nullptr;
		while (true) {
			if (parenthesis > 0) {
				while (tokenizer->get_token() == T::TK_NEWLINE) {
					tokenizer->advance();
				}
			}

			// The cursor may split a name that is about to be called.
			int cofs = 1;
			if (tokenizer->get_token(1) == T::TK_CURSOR) {
				cofs = tokenizer->get_token(2) == T::TK_IDENTIFIER ? 3 : 2;
			}

			const T::Token token = tokenizer->get_token();
			if (token == T::TK_PARENTHESIS_OPEN) {
				tokenizer->advance();
				parenthesis++;
				Node *subexpr = _parse_expression(p_parent, p_static, p_allow_assign, p_parsing_constant);
				parenthesis--;
				if (!subexpr) {
					return nullptr;
				}
				if (tokenizer->get_token() != T::TK_PARENTHESIS_CLOSE) {
					_set_error("Expected ')' in expression");
					return nullptr;
				}
				tokenizer->advance();
				expr = subexpr;
			} else if (token == T::TK_DOLLAR) {
				expr = _parse_node_path();
				if (!expr) {
					return nullptr;
				}
			} else if (token == T::TK_CURSOR) {
				tokenizer->advance();
				continue;
			} else if (token == T::TK_CONSTANT) {
				ConstantNode *constant = alloc_node<ConstantNode>();
				constant->value = tokenizer->get_token_constant();
				constant->datatype = _type_from_variant(constant->value);
				tokenizer->advance();
				expr = constant;
			} else if (token == T::TK_PI || token == T::TK_TAU || token == T::TK_INF || token == T::TK_NAN) {
				ConstantNode *constant = alloc_node<ConstantNode>();
				if (token == T::TK_PI) {
					constant->value = 3.141592653589793;
				} else if (token == T::TK_TAU) {
					constant->value = 6.283185307179586;
				} else if (token == T::TK_INF) {
					constant->value = std::numeric_limits<double>::infinity();
				} else {
					constant->value = std::numeric_limits<double>::quiet_NaN();
				}
				constant->datatype = _type_from_variant(constant->value);
				tokenizer->advance();
				expr = constant;
			} else if (token == T::TK_PRELOAD) {
				expr = _parse_preload(p_parent, p_static);
				if (!expr) {
					return nullptr;
				}
			} else if (token == T::TK_YIELD) {
				expr = _parse_yield(p_parent, p_static);
				if (!expr) {
					return nullptr;
				}
			} else if (token == T::TK_SELF) {
				if (p_static) {
					_set_error("\"self\" isn't allowed in a static function or constant expression.");
					return nullptr;
				}
				expr = alloc_node<SelfNode>();
				tokenizer->advance();
			} else if (token == T::TK_BUILT_IN_TYPE && tokenizer->get_token(1) == T::TK_PERIOD) {
				expr = _parse_builtin_type_member(p_static, p_parsing_constant);
				if (!expr) {
					return nullptr;
				}
			} else if (tokenizer->get_token(cofs) == T::TK_PARENTHESIS_OPEN && tokenizer->is_token_literal(0, false)) {
				expr = _parse_call_operand(p_static, p_parsing_constant);
				if (!expr) {
					return nullptr;
				}
			} else if (tokenizer->is_token_literal(0, true)) {
				expr = _parse_identifier_operand(p_parsing_constant);
				if (!expr) {
					return nullptr;
				}
			} else if (token == T::TK_OP_ADD || token == T::TK_OP_SUB || token == T::TK_OP_NOT || token == T::TK_OP_BIT_INVERT) {
				ExpressionEntry e;
				e.is_op = true;
				switch (token) {
					case T::TK_OP_SUB:
						e.op = OperatorNode::OP_NEG;
						break;
					case T::TK_OP_ADD:
						e.op = OperatorNode::OP_POS;
						break;
					case T::TK_OP_NOT:
						e.op = OperatorNode::OP_NOT;
						break;
					default:
						e.op = OperatorNode::OP_BIT_INVERT;
						break;
				}
				tokenizer->advance();
				if (e.op != OperatorNode::OP_NOT && tokenizer->get_token() == T::TK_OP_NOT) {
					_set_error("Misplaced 'not'.");
					return nullptr;
				}
				expression.push_back(e);
				continue;
			} else if (token == T::TK_IS && tokenizer->get_token(1) == T::TK_BUILT_IN_TYPE) {
				if (!last_operand) {
					_set_error("Expected identifier before 'is' operator");
					return nullptr;
				}
				OperatorNode *op = alloc_node<OperatorNode>();
				op->op = OperatorNode::OP_IS_BUILTIN;
				op->arguments.push_back(last_operand);
				TypeNode *tn = alloc_node<TypeNode>();
				tn->vtype = tokenizer->get_token_type(1);
				op->arguments.push_back(tn);
				tokenizer->advance(2);
				expr = op;
			} else if (token == T::TK_BRACKET_OPEN) {
				expr = _parse_array_literal(p_static, p_allow_assign, p_parsing_constant);
				if (!expr) {
					return nullptr;
				}
			} else if (token == T::TK_CURLY_BRACKET_OPEN) {
				expr = _parse_dictionary_literal(p_static, p_allow_assign, p_parsing_constant);
				if (!expr) {
					return nullptr;
				}
			} else if (token == T::TK_PERIOD && (tokenizer->is_token_literal(1) || tokenizer->get_token(1) == T::TK_CURSOR)) {
				expr = _parse_parent_call(p_static, p_parsing_constant);
				if (!expr) {
					return nullptr;
				}
			} else if (token == T::TK_BUILT_IN_TYPE && !expression.empty() && expression[expression.size() - 1].is_op && expression[expression.size() - 1].op == OperatorNode::OP_IS) {
				// "is" was taken as an operator; a built-in type after it makes
				// the test a built-in one.
				expression.write[expression.size() - 1].op = OperatorNode::OP_IS_BUILTIN;
				TypeNode *tn = alloc_node<TypeNode>();
				tn->vtype = tokenizer->get_token_type();
				tokenizer->advance();
				expr = tn;
			} else {
				_set_error("Error parsing expression, misplaced: " + String(T::get_token_name(token)));
				return nullptr;
			}
			break;
		}
		ERR_FAIL_COND_V_MSG(!expr, nullptr, "QNScriptParser bug, couldn't figure out what expression is.");

		// Member access, method calls and indexing bind to the operand.
		while (tokenizer->get_token() == T::TK_PERIOD || tokenizer->get_token() == T::TK_BRACKET_OPEN) {
			postfix_count++;
			if (tokenizer->get_token() == T::TK_PERIOD) {
				if (!tokenizer->is_token_literal(1) && tokenizer->get_token(1) != T::TK_CURSOR) {
					_set_error("Expected identifier as member");
					return nullptr;
				}
				if (tokenizer->get_token(2) == T::TK_PARENTHESIS_OPEN) {
					OperatorNode *op = alloc_node<OperatorNode>();
					op->op = OperatorNode::OP_CALL;
					tokenizer->advance();

					StringName identifier;
					if (_get_completable_identifier(COMPLETION_METHOD, identifier)) {
						completion_node = op;
					}
					IdentifierNode *id = alloc_node<IdentifierNode>();
					id->name = identifier;
					op->arguments.push_back(expr);
					op->arguments.push_back(id);
					tokenizer->advance();
					if (tokenizer->get_token() == T::TK_CURSOR) {
						_make_completable_call(0);
						completion_node = op;
					}
					if (!_parse_arguments(op, op->arguments, p_static, false, p_parsing_constant)) {
						return nullptr;
					}
					expr = op;
				} else {
					OperatorNode *op = alloc_node<OperatorNode>();
					op->op = OperatorNode::OP_INDEX_NAMED;
					tokenizer->advance();

					StringName identifier;
					if (_get_completable_identifier(COMPLETION_INDEX, identifier)) {
						if (identifier == StringName()) {
							identifier = "@temp";
						}
						completion_node = op;
					}
					IdentifierNode *id = alloc_node<IdentifierNode>();
					id->name = identifier;
					op->arguments.push_back(expr);
					op->arguments.push_back(id);
					expr = op;
				}
			} else {
				OperatorNode *op = alloc_node<OperatorNode>();
				op->op = OperatorNode::OP_INDEX;
				tokenizer->advance();
				parenthesis++;
				Node *subexpr = _parse_expression(op, p_static, p_allow_assign, p_parsing_constant);
				parenthesis--;
				if (!subexpr) {
					return nullptr;
				}
				if (tokenizer->get_token() != T::TK_BRACKET_CLOSE) {
					_set_error("Expected ']'");
					return nullptr;
				}
				op->arguments.push_back(expr);
				op->arguments.push_back(subexpr);
				tokenizer->advance();
				expr = op;
			}
		}

		if (tokenizer->get_token() == T::TK_AS) {
			if (expr->type == Node::TYPE_CAST) {
				_set_error("Unexpected 'as'.");
				return nullptr;
			}
			CastNode *cn = alloc_node<CastNode>();
			cn->source_node = expr;
			if (!_parse_type(cn->cast_type)) {
				_set_error("Expected type after 'as'.");
				return nullptr;
			}
			expr = cn;
		}

		if (parenthesis > 0) {
			while (tokenizer->get_token() == T::TK_NEWLINE) {
				tokenizer->advance();
			}
		}

		ExpressionEntry e;
		e.is_op = false;
		e.node = expr;
		expression.push_back(e);
		last_operand = expr;

		// Operator position.
		ExpressionEntry op_entry;
		op_entry.is_op = true;
		if (!_get_binary_operator(tokenizer->get_token(), op_entry.op)) {
			break;
		}
		if (_is_assign_operator(op_entry.op)) {
			if (expr->type == Node::TYPE_CAST || !p_allow_assign) {
				_set_error("Unexpected assign.");
				return nullptr;
			}
			if (op_entry.op == OperatorNode::OP_ASSIGN && tokenizer->get_token(1) == T::TK_CURSOR) {
				completion_type = COMPLETION_ASSIGN;
				completion_node = expr;
				completion_class = current_class;
				completion_function = current_function;
				completion_line = tokenizer->get_token_line();
				completion_block = current_block;
				completion_found = true;
				tokenizer->advance();
			}
			// One assignment per expression level.
			p_allow_assign = false;
		}
		expression.push_back(op_entry);
		tokenizer->advance();
	}

	// Each operator and postfix step adds at most one level over the
	// deepest operand; calls and casts add one more.
	int depth = expression_depth + postfix_count + 2;
	for (int i = 0; i < expression.size(); i++) {
		depth += expression[i].is_op ? 1 : 0;
	}
	if (depth > MAX_EXPRESSION_DEPTH) {
		_set_error("Expression too complex (more than " + itos(MAX_EXPRESSION_DEPTH) + " levels of operations).");
		return nullptr;
	}
	Node *root = _reduce_operator_list(expression, op_line);
	depth_scope.result = depth;
	return root;
}
