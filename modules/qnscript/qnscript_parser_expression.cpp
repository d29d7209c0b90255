#include "core/class_db.h"
#include "core/resource.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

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
				// Stand-in until QNScript compiled functions: QNScriptFunctions::call evaluates a deterministic built-in function with constant arguments here.
				return op;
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
