#include "modules/qnscript/qnscript_compiler.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/script_debugger.h"

#include <utility>

typedef QNScriptFunction QF;
typedef QNScriptParser QP;

#define ADDR(m_kind, m_index) ((QF::m_kind << QF::ADDR_BITS) | (m_index))

// Whether an operand may live on the stack (also true of a few other
// kinds); a later operand then starts one slot higher.
static _FORCE_INLINE_ bool _loose_stack(int p_addr) {
	return (p_addr & 0x5000000) != 0;
}
// Whether an operand certainly lives on the stack.
static _FORCE_INLINE_ bool _strict_stack(int p_addr) {
	return (p_addr & 0x5000000) == 0x5000000;
}

// --- CodeGen ---

int QNScriptCompiler::CodeGen::get_name_map_pos(const StringName &p_name) {
	Map<StringName, int>::Element *E = name_map.find(p_name);
	if (E) {
		return E->get();
	}
	const int pos = name_map.size();
	name_map[p_name] = pos;
	return pos;
}

int QNScriptCompiler::CodeGen::get_constant_pos(const Variant &p_value) {
	const int *found = constant_map.getptr(p_value);
	if (found) {
		return *found;
	}
	const int pos = constant_map.size();
	constant_map[p_value] = pos;
	return pos;
}

void QNScriptCompiler::CodeGen::push_stack_identifiers() {
	stack_id_stack.push_back(stack_identifiers);
	if (debug_stack) {
		block_identifier_stack.push_back(block_identifiers);
		block_identifiers.clear();
	}
}

void QNScriptCompiler::CodeGen::add_stack_identifier(const StringName &p_name, int p_slot) {
	stack_identifiers[p_name] = p_slot;
	if (debug_stack) {
		block_identifiers[p_name] = p_slot;
		QF::StackDebug sd;
		sd.added = true;
		sd.line = current_line;
		sd.identifier = p_name;
		sd.pos = p_slot;
		stack_debug.push_back(sd);
	}
}

void QNScriptCompiler::CodeGen::pop_stack_identifiers() {
	if (debug_stack) {
		for (Map<StringName, int>::Element *E = block_identifiers.front(); E; E = E->next()) {
			QF::StackDebug sd;
			sd.added = false;
			sd.identifier = E->key();
			sd.line = current_line;
			sd.pos = E->get();
			stack_debug.push_back(sd);
		}
		block_identifiers = block_identifier_stack.back()->get();
		block_identifier_stack.pop_back();
	}
	stack_identifiers = stack_id_stack.back()->get();
	stack_id_stack.pop_back();
}

// --- Errors, properties and types ---

void QNScriptCompiler::_set_error(const String &p_error, const Node *p_node) {
	if (!error.empty()) {
		return;
	}
	error = p_error;
	if (p_node) {
		err_line = p_node->line;
		err_column = p_node->column;
	} else {
		err_line = 0;
		err_column = 0;
	}
}

bool QNScriptCompiler::_is_class_member_property(CodeGen &codegen, const StringName &p_name) {
	if (codegen.function_node && codegen.function_node->_static) {
		return false;
	}
	if (codegen.stack_identifiers.has(p_name)) {
		return false; // A local shadows the property.
	}
	return _is_class_member_property(codegen.script, p_name);
}

bool QNScriptCompiler::_is_class_member_property(QNScript *owner, const StringName &p_name) {
	QNScriptNativeClass *nc = nullptr;
	for (QNScript *scr = owner; scr; scr = scr->base_direct) {
		if (scr->native.is_valid()) {
			nc = scr->native.ptr();
		}
	}
	ERR_FAIL_COND_V(!nc, false);
	return ClassDB::has_property(nc->get_name(), p_name);
}

QNScriptDataType QNScriptCompiler::_qntype_from_datatype(const QP::DataType &p_datatype, QNScript *p_owner) const {
	QNScriptDataType result;
	if (!p_datatype.has_type) {
		return result;
	}
	result.has_type = true;
	switch (p_datatype.kind) {
		case QP::DataType::BUILTIN: {
			result.kind = QNScriptDataType::BUILTIN;
			result.builtin_type = p_datatype.builtin_type;
		} break;
		case QP::DataType::NATIVE: {
			result.kind = QNScriptDataType::NATIVE;
			result.native_type = p_datatype.native_type;
		} break;
		case QP::DataType::SCRIPT:
		case QP::DataType::QNSCRIPT: {
			result.kind = p_datatype.kind == QP::DataType::SCRIPT ? QNScriptDataType::SCRIPT : QNScriptDataType::QNSCRIPT;
			result.script_type_ref = p_datatype.script_type;
			result.script_type = result.script_type_ref.ptr();
			if (result.script_type) {
				result.native_type = result.script_type->get_instance_base_type();
			}
		} break;
		case QP::DataType::CLASS: {
			// The path of names from the outermost class down to this one.
			Vector<StringName> names;
			for (const QP::ClassNode *cn = p_datatype.class_type; cn && cn->owner; cn = cn->owner) {
				names.push_back(cn->name);
			}
			QNScript *script = main_script;
			for (int i = names.size() - 1; script && i >= 0; i--) {
				Map<StringName, Ref<QNScript>>::Element *E = script->subclasses.find(names[i]);
				script = E ? E->get().ptr() : nullptr;
			}
			if (!script) {
				ERR_PRINT("Parser bug: Cannot locate datatype class.");
				return QNScriptDataType();
			}
			result.kind = QNScriptDataType::QNSCRIPT;
			result.script_type_ref = Ref<Script>(script);
			result.script_type = script;
			result.native_type = script->get_instance_base_type();
		} break;
		default: {
			ERR_PRINT("Parser bug: converting unresolved type.");
			return QNScriptDataType();
		}
	}
	// A script's own members, arguments and return values do not keep the
	// script alive.
	if (result.script_type && result.script_type == p_owner) {
		result.script_type_ref = Ref<Script>();
	}
	return result;
}

int QNScriptCompiler::_class_operand(CodeGen &codegen, const QNScriptDataType &p_type, const Node *p_node) {
	if (p_type.kind == QNScriptDataType::NATIVE) {
		const Map<StringName, int>::Element *E = QNScriptLanguage::get_singleton()->get_global_map().find(p_type.native_type);
		if (!E) {
			_set_error("Invalid native class type '" + String(p_type.native_type) + "'.", p_node);
			return -1;
		}
		return ADDR(ADDR_TYPE_GLOBAL, E->get());
	}
	return ADDR(ADDR_TYPE_LOCAL_CONSTANT, codegen.get_constant_pos(Variant(static_cast<Object *>(p_type.script_type))));
}

// --- Expressions ---

bool QNScriptCompiler::_create_unary_operator(CodeGen &codegen, const OperatorNode *on, Variant::Operator op, int p_stack_level) {
	ERR_FAIL_COND_V(on->arguments.size() != 1, false);
	const int src = _parse_expression(codegen, on->arguments[0], p_stack_level);
	if (src < 0) {
		return false;
	}
	codegen.emit(QF::OPCODE_OPERATOR);
	codegen.emit(op);
	codegen.emit(src);
	codegen.emit(src); // A unary operator reads its operand twice.
	return true;
}

bool QNScriptCompiler::_create_binary_operator(CodeGen &codegen, const OperatorNode *on, Variant::Operator op, int p_stack_level, bool p_initializer, int p_index_addr) {
	ERR_FAIL_COND_V(on->arguments.size() != 2, false);
	const int src_a = _parse_expression(codegen, on->arguments[0], p_stack_level, false, p_initializer, p_index_addr);
	if (src_a < 0) {
		return false;
	}
	const int level_b = _loose_stack(src_a) ? p_stack_level + 1 : p_stack_level;
	const int src_b = _parse_expression(codegen, on->arguments[1], level_b, false, p_initializer);
	if (src_b < 0) {
		return false;
	}
	codegen.emit(QF::OPCODE_OPERATOR);
	codegen.emit(op);
	codegen.emit(src_a);
	codegen.emit(src_b);
	return true;
}

bool QNScriptCompiler::_parse_arguments(CodeGen &codegen, const Vector<Node *> &p_nodes, int p_from, int &r_level, Vector<int> &r_addrs) {
	for (int i = p_from; i < p_nodes.size(); i++) {
		const int addr = _parse_expression(codegen, p_nodes[i], r_level);
		if (addr < 0) {
			return false;
		}
		if (_strict_stack(addr)) {
			r_level++;
			codegen.alloc_stack(r_level);
		}
		r_addrs.push_back(addr);
	}
	return true;
}

int QNScriptCompiler::_parse_identifier(CodeGen &codegen, const QP::IdentifierNode *in, int p_stack_level, bool p_initializer) {
	const StringName &identifier = in->name;

	if (!p_initializer) {
		const Map<StringName, int>::Element *E = codegen.stack_identifiers.find(identifier);
		if (E) {
			return ADDR(ADDR_TYPE_STACK_VARIABLE, E->get());
		}
	}

	if (_is_class_member_property(codegen, identifier)) {
		const int dst = ADDR(ADDR_TYPE_STACK, p_stack_level);
		codegen.emit(QF::OPCODE_GET_MEMBER);
		codegen.emit(codegen.get_name_map_pos(identifier));
		codegen.emit(dst);
		codegen.alloc_stack(p_stack_level);
		return dst;
	}

	const bool is_static = codegen.function_node && codegen.function_node->_static;
	if (!is_static) {
		const Map<StringName, QNScript::MemberSlot>::Element *M = codegen.script->member_indices.find(identifier);
		if (M) {
			return ADDR(ADDR_TYPE_MEMBER, M->get().index);
		}
	}

	// Constants of this class, its bases and its outer classes, then the
	// integer constants of the engine class under each.
	for (QNScript *owner = codegen.script; owner; owner = owner->outer_script) {
		QNScriptNativeClass *nc = nullptr;
		for (QNScript *scr = owner; scr; scr = scr->base_direct) {
			if (scr->constants.has(identifier)) {
				return ADDR(ADDR_TYPE_CLASS_CONSTANT, codegen.get_name_map_pos(identifier));
			}
			if (scr->native.is_valid()) {
				nc = scr->native.ptr();
			}
		}
		if (nc) {
			bool success = false;
			const int constant = ClassDB::get_integer_constant(nc->get_name(), identifier, &success);
			if (success) {
				return ADDR(ADDR_TYPE_LOCAL_CONSTANT, codegen.get_constant_pos(constant));
			}
		}
	}

	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	const Map<StringName, int>::Element *G = lang->get_global_map().find(identifier);
	if (G) {
		return ADDR(ADDR_TYPE_GLOBAL, G->get());
	}

	if (ScriptServer::is_global_class(identifier)) {
		const QP::ClassNode *outermost = codegen.class_node;
		while (outermost->owner) {
			outermost = outermost->owner;
		}
		if (outermost->name == identifier) {
			_set_error("Using own name in class file is not allowed (creates a cyclic reference)", in);
			return -1;
		}
		Ref<Resource> res = ResourceLoader::load(ScriptServer::get_global_class_path(identifier));
		if (res.is_null()) {
			_set_error("Can't load global class " + String(identifier) + ", cyclic reference?", in);
			return -1;
		}
		return ADDR(ADDR_TYPE_LOCAL_CONSTANT, codegen.get_constant_pos(Variant(RefPtr(res))));
	}

	if (lang->get_named_globals_map().has(identifier)) {
		int pos = codegen.named_globals.find(identifier);
		if (pos == -1) {
			pos = codegen.named_globals.size();
			codegen.named_globals.push_back(identifier);
		}
		return ADDR(ADDR_TYPE_NAMED_GLOBAL, pos);
	}

	_set_error("Identifier not found: " + String(identifier), in);
	return -1;
}

int QNScriptCompiler::_parse_call(CodeGen &codegen, const OperatorNode *on, int p_stack_level, bool p_root) {
	Vector<int> addrs;
	int level = p_stack_level;
	const Node *callee = on->arguments.empty() ? nullptr : on->arguments[0];

	if (callee && (callee->type == Node::TYPE_BUILT_IN_FUNCTION || callee->type == Node::TYPE_TYPE)) {
		if (!_parse_arguments(codegen, on->arguments, 1, level, addrs)) {
			return -1;
		}
		if (callee->type == Node::TYPE_BUILT_IN_FUNCTION) {
			codegen.emit(QF::OPCODE_CALL_BUILT_IN);
			codegen.emit(static_cast<const QP::BuiltInFunctionNode *>(callee)->function);
		} else {
			codegen.emit(QF::OPCODE_CONSTRUCT);
			codegen.emit(static_cast<const QP::TypeNode *>(callee)->vtype);
		}
		codegen.emit(addrs.size());
		codegen.alloc_call(addrs.size());
	} else {
		// A method call: base, method name, arguments.
		ERR_FAIL_COND_V(on->arguments.size() < 2, -1);
		int base;
		if (callee->type == Node::TYPE_SELF && codegen.function_node && codegen.function_node->_static) {
			base = ADDR(ADDR_TYPE_CLASS, 0);
		} else {
			base = _parse_expression(codegen, callee, level);
			if (base < 0) {
				return -1;
			}
			if (_strict_stack(base)) {
				level++;
				codegen.alloc_stack(level);
			}
		}
		if (on->arguments[1]->type != Node::TYPE_IDENTIFIER) {
			_set_error("Attempt to call a non-identifier.", on);
			return -1;
		}
		const int method = codegen.get_name_map_pos(static_cast<const QP::IdentifierNode *>(on->arguments[1])->name);
		if (!_parse_arguments(codegen, on->arguments, 2, level, addrs)) {
			return -1;
		}
		codegen.emit(p_root ? QF::OPCODE_CALL : QF::OPCODE_CALL_RETURN);
		codegen.emit(addrs.size());
		codegen.alloc_call(addrs.size());
		codegen.emit(base);
		codegen.emit(method);
	}
	return codegen.emit_operands(addrs, p_stack_level);
}

int QNScriptCompiler::_parse_index(CodeGen &codegen, const OperatorNode *on, int p_stack_level, int p_index_addr) {
	ERR_FAIL_COND_V(on->arguments.size() != 2, -1);
	bool named = on->op == OperatorNode::OP_INDEX_NAMED;
	const Node *index_node = on->arguments[1];
	ERR_FAIL_COND_V(named && index_node->type != Node::TYPE_IDENTIFIER, -1);

	const int from = _parse_expression(codegen, on->arguments[0], p_stack_level);
	if (from < 0) {
		return -1;
	}
	int index;
	if (p_index_addr != 0) {
		index = p_index_addr;
	} else if (named) {
		const StringName &name = static_cast<const QP::IdentifierNode *>(index_node)->name;
		if (on->arguments[0]->type == Node::TYPE_SELF && codegen.script && codegen.function_node && !codegen.function_node->_static) {
			const Map<StringName, QNScript::MemberSlot>::Element *MI = codegen.script->member_indices.find(name);
			if (MI) {
				if (MI->get().getter == codegen.function_node->name) {
					_set_error("Must use '" + String(name) + "' instead of 'self." + String(name) + "' in getter.", index_node);
					return -1;
				}
				if (MI->get().getter == StringName()) {
					return ADDR(ADDR_TYPE_MEMBER, MI->get().index);
				}
			}
		}
		index = codegen.get_name_map_pos(name);
	} else if (index_node->type == Node::TYPE_CONSTANT && static_cast<const QP::ConstantNode *>(index_node)->value.get_type() == Variant::STRING) {
		// A literal key reads as a named access.
		named = true;
		index = codegen.get_name_map_pos(StringName(String(static_cast<const QP::ConstantNode *>(index_node)->value)));
	} else {
		int level = p_stack_level;
		if (_loose_stack(from)) {
			level++;
			codegen.alloc_stack(level);
		}
		index = _parse_expression(codegen, index_node, level);
		if (index < 0) {
			return -1;
		}
	}
	const int dst = ADDR(ADDR_TYPE_STACK, p_stack_level);
	codegen.emit(named ? QF::OPCODE_GET_NAMED : QF::OPCODE_GET);
	codegen.emit(from);
	codegen.emit(index);
	codegen.emit(dst);
	codegen.alloc_stack(p_stack_level);
	return dst;
}

int QNScriptCompiler::_parse_operator(CodeGen &codegen, const OperatorNode *on, int p_stack_level, bool p_root, bool p_index_addr_given, int p_index_addr) {
	const int dst = ADDR(ADDR_TYPE_STACK, p_stack_level);
	switch (on->op) {
		case OperatorNode::OP_CALL:
			return _parse_call(codegen, on, p_stack_level, p_root);

		case OperatorNode::OP_PARENT_CALL: {
			ERR_FAIL_COND_V(on->arguments.size() < 1, -1);
			ERR_FAIL_COND_V(on->arguments[0]->type != Node::TYPE_IDENTIFIER, -1);
			Vector<int> addrs;
			int level = p_stack_level;
			if (!_parse_arguments(codegen, on->arguments, 1, level, addrs)) {
				return -1;
			}
			codegen.emit(QF::OPCODE_CALL_SELF_BASE);
			codegen.emit(codegen.get_name_map_pos(static_cast<const QP::IdentifierNode *>(on->arguments[0])->name));
			codegen.emit(addrs.size());
			codegen.alloc_call(addrs.size());
			return codegen.emit_operands(addrs, p_stack_level);
		}

		case OperatorNode::OP_YIELD: {
			ERR_FAIL_COND_V(on->arguments.size() && on->arguments.size() != 2, -1);
			Vector<int> addrs;
			int level = p_stack_level;
			if (!_parse_arguments(codegen, on->arguments, 0, level, addrs)) {
				return -1;
			}
			if (addrs.empty()) {
				codegen.emit(QF::OPCODE_YIELD);
			} else {
				codegen.emit(QF::OPCODE_YIELD_SIGNAL);
				codegen.emit(addrs[0]);
				codegen.emit(addrs[1]);
			}
			codegen.emit(QF::OPCODE_YIELD_RESUME);
			codegen.emit(dst);
			codegen.alloc_stack(p_stack_level);
			return dst;
		}

		case OperatorNode::OP_INDEX:
		case OperatorNode::OP_INDEX_NAMED:
			return _parse_index(codegen, on, p_stack_level, p_index_addr_given ? p_index_addr : 0);

		case OperatorNode::OP_IS: {
			ERR_FAIL_COND_V(on->arguments.size() != 2, -1);
			const int a = _parse_expression(codegen, on->arguments[0], p_stack_level);
			if (a < 0) {
				return -1;
			}
			const int b = _parse_expression(codegen, on->arguments[1], _loose_stack(a) ? p_stack_level + 1 : p_stack_level);
			if (b < 0) {
				return -1;
			}
			codegen.emit(QF::OPCODE_EXTENDS_TEST);
			codegen.emit(a);
			codegen.emit(b);
			codegen.emit(dst);
			codegen.alloc_stack(p_stack_level);
			return dst;
		}

		case OperatorNode::OP_IS_BUILTIN: {
			ERR_FAIL_COND_V(on->arguments.size() != 2, -1);
			ERR_FAIL_COND_V(on->arguments[1]->type != Node::TYPE_TYPE, -1);
			const int a = _parse_expression(codegen, on->arguments[0], p_stack_level);
			if (a < 0) {
				return -1;
			}
			codegen.emit(QF::OPCODE_IS_BUILTIN);
			codegen.emit(a);
			codegen.emit(static_cast<const QP::TypeNode *>(on->arguments[1])->vtype);
			codegen.emit(dst);
			codegen.alloc_stack(p_stack_level);
			return dst;
		}

		case OperatorNode::OP_AND:
		case OperatorNode::OP_OR: {
			ERR_FAIL_COND_V(on->arguments.size() != 2, -1);
			const bool is_and = on->op == OperatorNode::OP_AND;
			const int test = is_and ? QF::OPCODE_JUMP_IF_NOT : QF::OPCODE_JUMP_IF;
			const int a = _parse_expression(codegen, on->arguments[0], p_stack_level);
			if (a < 0) {
				return -1;
			}
			codegen.emit(test);
			codegen.emit(a);
			const int jump_a = codegen.emit_placeholder();
			const int b = _parse_expression(codegen, on->arguments[1], p_stack_level);
			if (b < 0) {
				return -1;
			}
			codegen.emit(test);
			codegen.emit(b);
			const int jump_b = codegen.emit_placeholder();
			codegen.alloc_stack(p_stack_level);
			// Falling through both tests gives the operator's own result...
			codegen.emit(is_and ? QF::OPCODE_ASSIGN_TRUE : QF::OPCODE_ASSIGN_FALSE);
			codegen.emit(dst);
			codegen.emit(QF::OPCODE_JUMP);
			codegen.emit(codegen.size() + 3);
			// ... and a short-circuit the other one.
			codegen.patch(jump_a);
			codegen.patch(jump_b);
			codegen.emit(is_and ? QF::OPCODE_ASSIGN_FALSE : QF::OPCODE_ASSIGN_TRUE);
			codegen.emit(dst);
			return dst;
		}

		case OperatorNode::OP_TERNARY_IF: {
			ERR_FAIL_COND_V(on->arguments.size() != 3, -1);
			const int cond = _parse_expression(codegen, on->arguments[0], p_stack_level);
			if (cond < 0) {
				return -1;
			}
			codegen.emit(QF::OPCODE_JUMP_IF_NOT);
			codegen.emit(cond);
			const int jump_false = codegen.emit_placeholder();
			const int value_true = _parse_expression(codegen, on->arguments[1], p_stack_level);
			if (value_true < 0) {
				return -1;
			}
			codegen.alloc_stack(p_stack_level);
			codegen.emit(QF::OPCODE_ASSIGN);
			codegen.emit(dst);
			codegen.emit(value_true);
			codegen.emit(QF::OPCODE_JUMP);
			const int jump_end = codegen.emit_placeholder();
			codegen.patch(jump_false);
			const int value_false = _parse_expression(codegen, on->arguments[2], p_stack_level);
			if (value_false < 0) {
				return -1;
			}
			codegen.emit(QF::OPCODE_ASSIGN);
			codegen.emit(dst);
			codegen.emit(value_false);
			codegen.patch(jump_end);
			return dst;
		}

		case OperatorNode::OP_NEG:
		case OperatorNode::OP_POS:
		case OperatorNode::OP_NOT:
		case OperatorNode::OP_BIT_INVERT:
		case OperatorNode::OP_IN:
		case OperatorNode::OP_EQUAL:
		case OperatorNode::OP_NOT_EQUAL:
		case OperatorNode::OP_LESS:
		case OperatorNode::OP_LESS_EQUAL:
		case OperatorNode::OP_GREATER:
		case OperatorNode::OP_GREATER_EQUAL:
		case OperatorNode::OP_ADD:
		case OperatorNode::OP_SUB:
		case OperatorNode::OP_MUL:
		case OperatorNode::OP_DIV:
		case OperatorNode::OP_MOD:
		case OperatorNode::OP_SHIFT_LEFT:
		case OperatorNode::OP_SHIFT_RIGHT:
		case OperatorNode::OP_BIT_AND:
		case OperatorNode::OP_BIT_OR:
		case OperatorNode::OP_BIT_XOR: {
			const Variant::Operator var_op = QP::_get_variant_operation(on->op);
			const bool unary = on->op >= OperatorNode::OP_NEG && on->op <= OperatorNode::OP_BIT_INVERT;
			if (!(unary ? _create_unary_operator(codegen, on, var_op, p_stack_level) : _create_binary_operator(codegen, on, var_op, p_stack_level))) {
				return -1;
			}
			codegen.emit(dst);
			codegen.alloc_stack(p_stack_level);
			return dst;
		}

		default:
			if (on->op >= OperatorNode::OP_INIT_ASSIGN && on->op <= OperatorNode::OP_ASSIGN_BIT_XOR) {
				return _parse_assign(codegen, on, p_stack_level);
			}
			ERR_PRINT("Bug in bytecode compiler, unexpected operator #" + itos(on->op) + " in parse tree while parsing expression.");
			return -1;
	}
}

int QNScriptCompiler::_parse_expression(CodeGen &codegen, const Node *p_expression, int p_stack_level, bool p_root, bool p_initializer, int p_index_addr) {
	ERR_FAIL_COND_V(!p_expression, -1);
	const int dst = ADDR(ADDR_TYPE_STACK, p_stack_level);
	switch (p_expression->type) {
		case Node::TYPE_IDENTIFIER:
			return _parse_identifier(codegen, static_cast<const QP::IdentifierNode *>(p_expression), p_stack_level, p_initializer);

		case Node::TYPE_CONSTANT:
			return ADDR(ADDR_TYPE_LOCAL_CONSTANT, codegen.get_constant_pos(static_cast<const QP::ConstantNode *>(p_expression)->value));

		case Node::TYPE_SELF: {
			if (codegen.function_node && codegen.function_node->_static) {
				_set_error("'self' not present in static function!", p_expression);
				return -1;
			}
			return ADDR(ADDR_TYPE_SELF, 0);
		}

		case Node::TYPE_ARRAY: {
			const QP::ArrayNode *an = static_cast<const QP::ArrayNode *>(p_expression);
			Vector<int> addrs;
			int level = p_stack_level;
			if (!_parse_arguments(codegen, an->elements, 0, level, addrs)) {
				return -1;
			}
			codegen.emit(QF::OPCODE_CONSTRUCT_ARRAY);
			codegen.emit(addrs.size());
			return codegen.emit_operands(addrs, p_stack_level);
		}

		case Node::TYPE_DICTIONARY: {
			const QP::DictionaryNode *dn = static_cast<const QP::DictionaryNode *>(p_expression);
			Vector<Node *> items;
			for (int i = 0; i < dn->elements.size(); i++) {
				items.push_back(dn->elements[i].key);
				items.push_back(dn->elements[i].value);
			}
			Vector<int> addrs;
			int level = p_stack_level;
			if (!_parse_arguments(codegen, items, 0, level, addrs)) {
				return -1;
			}
			codegen.emit(QF::OPCODE_CONSTRUCT_DICTIONARY);
			codegen.emit(dn->elements.size());
			return codegen.emit_operands(addrs, p_stack_level);
		}

		case Node::TYPE_CAST: {
			const QP::CastNode *cn = static_cast<const QP::CastNode *>(p_expression);
			const int src = _parse_expression(codegen, cn->source_node, p_stack_level);
			if (src < 0) {
				return -1;
			}
			if (_loose_stack(src)) {
				codegen.alloc_stack(p_stack_level + 1);
			}
			const QNScriptDataType cast_type = _qntype_from_datatype(cn->cast_type);
			switch (cast_type.kind) {
				case QNScriptDataType::BUILTIN: {
					codegen.emit(QF::OPCODE_CAST_TO_BUILTIN);
					codegen.emit(cast_type.builtin_type);
				} break;
				case QNScriptDataType::NATIVE:
				case QNScriptDataType::SCRIPT:
				case QNScriptDataType::QNSCRIPT: {
					const int class_addr = _class_operand(codegen, cast_type, p_expression);
					if (class_addr < 0) {
						return -1;
					}
					codegen.emit(cast_type.kind == QNScriptDataType::NATIVE ? QF::OPCODE_CAST_TO_NATIVE : QF::OPCODE_CAST_TO_SCRIPT);
					codegen.emit(class_addr);
				} break;
				default: {
					_set_error("Parser bug: unresolved data type.", p_expression);
					return -1;
				}
			}
			codegen.emit(src);
			codegen.emit(dst);
			codegen.alloc_stack(p_stack_level);
			return dst;
		}

		case Node::TYPE_OPERATOR:
			return _parse_operator(codegen, static_cast<const OperatorNode *>(p_expression), p_stack_level, p_root, true, p_index_addr);

		default:
			ERR_PRINT("Bug in bytecode compiler, unexpected node in parse tree while parsing expression.");
			return -1;
	}
}

// --- Assignments ---

int QNScriptCompiler::_parse_assign_right_expression(CodeGen &codegen, const OperatorNode *on, int p_stack_level, int p_index_addr) {
	if (on->op == OperatorNode::OP_INIT_ASSIGN || on->op == OperatorNode::OP_ASSIGN) {
		return _parse_expression(codegen, on->arguments[1], p_stack_level, false, on->op == OperatorNode::OP_INIT_ASSIGN);
	}
	if (on->op < OperatorNode::OP_ASSIGN_ADD || on->op > OperatorNode::OP_ASSIGN_BIT_XOR) {
		ERR_FAIL_V(-1);
	}
	const Variant::Operator var_op = QP::_get_variant_operation(on->op);
	// The target is read again as the first operand.
	if (!_create_binary_operator(codegen, on, var_op, p_stack_level, false, p_index_addr)) {
		return -1;
	}
	const int dst = ADDR(ADDR_TYPE_STACK, p_stack_level);
	codegen.emit(dst);
	codegen.alloc_stack(p_stack_level);
	return dst;
}

int QNScriptCompiler::_parse_assign(CodeGen &codegen, const OperatorNode *on, int p_stack_level) {
	ERR_FAIL_COND_V(on->arguments.size() != 2, -1);
	const Node *target = on->arguments[0];
	if (target->type == Node::TYPE_OPERATOR) {
		const OperatorNode *top = static_cast<const OperatorNode *>(target);
		if (top->op == OperatorNode::OP_INDEX || top->op == OperatorNode::OP_INDEX_NAMED) {
			return _parse_assign_index(codegen, on, top, p_stack_level);
		}
	}

	if (target->type == Node::TYPE_IDENTIFIER && _is_class_member_property(codegen, static_cast<const QP::IdentifierNode *>(target)->name)) {
		// A property of the engine class: a property store.
		const int value = _parse_assign_right_expression(codegen, on, p_stack_level);
		if (value < 0) {
			return -1;
		}
		codegen.emit(QF::OPCODE_SET_MEMBER);
		codegen.emit(codegen.get_name_map_pos(static_cast<const QP::IdentifierNode *>(target)->name));
		codegen.emit(value);
		return ADDR(ADDR_TYPE_NIL, 0);
	}

	const int dst = _parse_expression(codegen, target, p_stack_level, false, on->op == OperatorNode::OP_INIT_ASSIGN);
	if (dst < 0) {
		return -1;
	}
	int level = p_stack_level;
	if (_loose_stack(dst)) {
		level++;
		codegen.alloc_stack(level);
	}
	const int value = _parse_assign_right_expression(codegen, on, level);
	if (value < 0) {
		return -1;
	}

	const QNScriptDataType assign_type = _qntype_from_datatype(target->get_datatype());
	// The parser checked a typed assignment already; one it left unchecked
	// stores through the type test.
	if (assign_type.has_type && !on->get_datatype().has_type) {
		switch (assign_type.kind) {
			case QNScriptDataType::BUILTIN: {
				codegen.emit(QF::OPCODE_ASSIGN_TYPED_BUILTIN);
				codegen.emit(assign_type.builtin_type);
				codegen.emit(dst);
				codegen.emit(value);
			} break;
			case QNScriptDataType::NATIVE:
			case QNScriptDataType::SCRIPT:
			case QNScriptDataType::QNSCRIPT: {
				const int class_addr = _class_operand(codegen, assign_type, target);
				if (class_addr < 0) {
					return -1;
				}
				codegen.emit(assign_type.kind == QNScriptDataType::NATIVE ? QF::OPCODE_ASSIGN_TYPED_NATIVE : QF::OPCODE_ASSIGN_TYPED_SCRIPT);
				codegen.emit(class_addr);
				codegen.emit(dst);
				codegen.emit(value);
			} break;
			default: {
				ERR_PRINT("Compiler bug: unresolved assign.");
				codegen.emit(QF::OPCODE_ASSIGN);
				codegen.emit(dst);
				codegen.emit(value);
			}
		}
	} else {
		codegen.emit(QF::OPCODE_ASSIGN);
		codegen.emit(dst);
		codegen.emit(value);
	}
	return dst;
}

int QNScriptCompiler::_parse_assign_index(CodeGen &codegen, const OperatorNode *on, const OperatorNode *p_target, int p_stack_level) {
	const bool target_named = p_target->op == OperatorNode::OP_INDEX_NAMED;
	ERR_FAIL_COND_V(p_target->arguments.size() != 2, -1);
	ERR_FAIL_COND_V(target_named && p_target->arguments[1]->type != Node::TYPE_IDENTIFIER, -1);

	if (target_named && p_target->arguments[0]->type == Node::TYPE_SELF && codegen.script && codegen.function_node && !codegen.function_node->_static) {
		const StringName &name = static_cast<const QP::IdentifierNode *>(p_target->arguments[1])->name;
		const Map<StringName, QNScript::MemberSlot>::Element *MI = codegen.script->member_indices.find(name);
		if (MI && MI->get().setter == codegen.function_node->name) {
			_set_error("Must use '" + String(name) + "' instead of 'self." + String(name) + "' in setter.", p_target);
			return -1;
		}
	}

	// The chain of enclosing values, from the target out to the innermost
	// base; a property of the engine class at its root is written back last.
	Vector<const OperatorNode *> chain;
	chain.push_back(p_target);
	bool has_property = false;
	StringName property;
	for (const OperatorNode *n = p_target;;) {
		ERR_FAIL_COND_V(n->arguments.size() != 2, -1);
		const Node *base = n->arguments[0];
		if (base->type == Node::TYPE_OPERATOR) {
			const OperatorNode *bo = static_cast<const OperatorNode *>(base);
			if (bo->op == OperatorNode::OP_INDEX || bo->op == OperatorNode::OP_INDEX_NAMED) {
				chain.push_back(bo);
				n = bo;
				continue;
			}
		} else if (base->type == Node::TYPE_IDENTIFIER && _is_class_member_property(codegen, static_cast<const QP::IdentifierNode *>(base)->name)) {
			has_property = true;
			property = static_cast<const QP::IdentifierNode *>(base)->name;
		}
		break;
	}

	const int root = _parse_expression(codegen, chain[chain.size() - 1]->arguments[0], p_stack_level);
	if (root < 0) {
		return -1;
	}
	int level = p_stack_level;
	if (_loose_stack(root)) {
		level++;
		codegen.alloc_stack(level);
	}

	Vector<int> write_back;
	if (has_property) {
		write_back.push_back(root);
		write_back.push_back(codegen.get_name_map_pos(property));
		write_back.push_back(QF::OPCODE_SET_MEMBER);
	}

	int prev = root;
	for (int i = chain.size() - 1; i >= 1; i--) {
		const OperatorNode *n = chain[i];
		const bool named = n->op == OperatorNode::OP_INDEX_NAMED;
		int key;
		if (named) {
			ERR_FAIL_COND_V(n->arguments[1]->type != Node::TYPE_IDENTIFIER, -1);
			key = codegen.get_name_map_pos(static_cast<const QP::IdentifierNode *>(n->arguments[1])->name);
		} else {
			if (_loose_stack(prev)) {
				level++;
				codegen.alloc_stack(level);
			}
			key = _parse_expression(codegen, n->arguments[1], level);
			if (key < 0) {
				return -1;
			}
		}
		codegen.emit(named ? QF::OPCODE_GET_NAMED : QF::OPCODE_GET);
		codegen.emit(prev);
		codegen.emit(key);
		level++;
		codegen.alloc_stack(level);
		const int temp = ADDR(ADDR_TYPE_STACK, level);
		codegen.emit(temp);
		write_back.push_back(temp);
		write_back.push_back(key);
		write_back.push_back(prev);
		write_back.push_back(named ? QF::OPCODE_SET_NAMED : QF::OPCODE_SET);
		prev = temp;
	}
	// Innermost value first: each stored group reads opcode, container, key,
	// value.
	for (int i = 0, j = write_back.size() - 1; i < j; i++, j--) {
		std::swap(write_back.write[i], write_back.write[j]);
	}

	int set_index;
	int index_addr;
	if (target_named) {
		set_index = codegen.get_name_map_pos(static_cast<const QP::IdentifierNode *>(p_target->arguments[1])->name);
		index_addr = 0;
	} else {
		set_index = _parse_expression(codegen, p_target->arguments[1], level + 1);
		if (set_index < 0) {
			return -1;
		}
		index_addr = set_index;
	}
	if (_loose_stack(set_index)) {
		level++;
		codegen.alloc_stack(level);
	}

	const int value = _parse_assign_right_expression(codegen, on, level + 1, index_addr);
	if (value < 0) {
		return -1;
	}
	codegen.emit(target_named ? QF::OPCODE_SET_NAMED : QF::OPCODE_SET);
	codegen.emit(prev);
	codegen.emit(set_index);
	codegen.emit(value);
	for (int i = 0; i < write_back.size(); i++) {
		codegen.emit(write_back[i]);
	}
	return root;
}

// --- Blocks ---

Error QNScriptCompiler::_parse_block(CodeGen &codegen, const QP::BlockNode *p_block, int p_stack_level, int p_break_addr, int p_continue_addr) {
	ERR_FAIL_COND_V(!p_block, ERR_BUG);
	codegen.push_stack_identifiers();
	codegen.current_line = p_block->line;
	int level = p_stack_level;

	for (int i = 0; i < p_block->statements.size(); i++) {
		const Node *s = p_block->statements[i];
		switch (s->type) {
			case Node::TYPE_NEWLINE: {
				codegen.emit(QF::OPCODE_LINE);
				codegen.emit(s->line);
				codegen.current_line = s->line;
			} break;

			case Node::TYPE_CONTROL_FLOW: {
				const QP::ControlFlowNode *cf = static_cast<const QP::ControlFlowNode *>(s);
				switch (cf->cf_type) {
					case QP::ControlFlowNode::CF_IF: {
						ERR_FAIL_COND_V(cf->arguments.size() != 1 || !cf->body, ERR_BUG);
						const int cond = _parse_expression(codegen, cf->arguments[0], level);
						if (cond < 0) {
							return ERR_PARSE_ERROR;
						}
						codegen.emit(QF::OPCODE_JUMP_IF_NOT);
						codegen.emit(cond);
						const int else_addr = codegen.emit_placeholder();
						Error err = _parse_block(codegen, cf->body, level, p_break_addr, p_continue_addr);
						if (err) {
							return err;
						}
						if (cf->body_else) {
							codegen.emit(QF::OPCODE_JUMP);
							const int end_addr = codegen.emit_placeholder();
							codegen.patch(else_addr);
							codegen.emit(QF::OPCODE_LINE);
							codegen.emit(cf->body_else->line);
							codegen.current_line = cf->body_else->line;
							err = _parse_block(codegen, cf->body_else, level, p_break_addr, p_continue_addr);
							if (err) {
								return err;
							}
							codegen.patch(end_addr);
						} else {
							codegen.patch(else_addr);
						}
					} break;

					case QP::ControlFlowNode::CF_FOR: {
						ERR_FAIL_COND_V(cf->arguments.size() != 2 || cf->arguments[0]->type != Node::TYPE_IDENTIFIER || !cf->body, ERR_BUG);
						// The loop variable, the iteration state and the container.
						const int iter_slot = level;
						const int counter = ADDR(ADDR_TYPE_STACK, level + 1);
						const int container = ADDR(ADDR_TYPE_STACK, level + 2);
						codegen.alloc_stack(level + 3);
						codegen.push_stack_identifiers();
						codegen.add_stack_identifier(static_cast<const QP::IdentifierNode *>(cf->arguments[0])->name, iter_slot);
						const int list = _parse_expression(codegen, cf->arguments[1], level + 3);
						if (list < 0) {
							return ERR_COMPILATION_FAILED;
						}
						codegen.emit(QF::OPCODE_ASSIGN);
						codegen.emit(container);
						codegen.emit(list);

						const int p = codegen.size();
						const int break_addr = p + 7;
						const int continue_addr = p + 9;
						codegen.emit(QF::OPCODE_ITERATE_BEGIN);
						codegen.emit(counter);
						codegen.emit(container);
						codegen.emit(break_addr);
						codegen.emit(ADDR(ADDR_TYPE_STACK, iter_slot));
						codegen.emit(QF::OPCODE_JUMP);
						codegen.emit(p + 14);
						codegen.emit(QF::OPCODE_JUMP);
						const int end_addr = codegen.emit_placeholder();
						codegen.emit(QF::OPCODE_ITERATE);
						codegen.emit(counter);
						codegen.emit(container);
						codegen.emit(break_addr);
						codegen.emit(ADDR(ADDR_TYPE_STACK, iter_slot));

						Error err = _parse_block(codegen, cf->body, level + 3, break_addr, continue_addr);
						if (err) {
							return err;
						}
						codegen.emit(QF::OPCODE_JUMP);
						codegen.emit(continue_addr);
						codegen.patch(end_addr);
						codegen.pop_stack_identifiers();
					} break;

					case QP::ControlFlowNode::CF_WHILE: {
						ERR_FAIL_COND_V(cf->arguments.size() != 1 || !cf->body, ERR_BUG);
						const int p = codegen.size();
						const int break_addr = p + 2;
						const int continue_addr = p + 4;
						codegen.emit(QF::OPCODE_JUMP);
						codegen.emit(continue_addr);
						codegen.emit(QF::OPCODE_JUMP);
						const int end_addr = codegen.emit_placeholder();
						const int cond = _parse_expression(codegen, cf->arguments[0], level);
						if (cond < 0) {
							return ERR_PARSE_ERROR;
						}
						codegen.emit(QF::OPCODE_JUMP_IF_NOT);
						codegen.emit(cond);
						codegen.emit(break_addr);
						Error err = _parse_block(codegen, cf->body, level, break_addr, continue_addr);
						if (err) {
							return err;
						}
						codegen.emit(QF::OPCODE_JUMP);
						codegen.emit(continue_addr);
						codegen.patch(end_addr);
					} break;

					case QP::ControlFlowNode::CF_BREAK:
					case QP::ControlFlowNode::CF_CONTINUE: {
						const bool is_break = cf->cf_type == QP::ControlFlowNode::CF_BREAK;
						const int to = is_break ? p_break_addr : p_continue_addr;
						if (to < 0) {
							_set_error(is_break ? "'break'' not within loop" : "'continue' not within loop", cf);
							return ERR_COMPILATION_FAILED;
						}
						codegen.emit(QF::OPCODE_JUMP);
						codegen.emit(to);
					} break;

					case QP::ControlFlowNode::CF_RETURN: {
						int ret = ADDR(ADDR_TYPE_NIL, 0);
						if (cf->arguments.size()) {
							ret = _parse_expression(codegen, cf->arguments[0], level);
							if (ret < 0) {
								return ERR_PARSE_ERROR;
							}
						}
						codegen.emit(QF::OPCODE_RETURN);
						codegen.emit(ret);
					} break;

					case QP::ControlFlowNode::CF_MATCH: {
						Error err = _parse_match(codegen, cf, level, p_break_addr);
						// The matched value keeps its slot to the end of the block.
						level++;
						if (err) {
							return err;
						}
					} break;

					default:
						break; // Nothing to compile.
				}
			} break;

			case Node::TYPE_ASSERT: {
				const QP::AssertNode *as = static_cast<const QP::AssertNode *>(s);
				const int cond = _parse_expression(codegen, as->condition, level);
				if (cond < 0) {
					return ERR_PARSE_ERROR;
				}
				int message = 0;
				if (as->message) {
					message = _parse_expression(codegen, as->message, level + 1);
					if (message < 0) {
						return ERR_PARSE_ERROR;
					}
				}
				codegen.emit(QF::OPCODE_ASSERT);
				codegen.emit(cond);
				codegen.emit(message);
			} break;

			case Node::TYPE_BREAKPOINT: {
				codegen.emit(QF::OPCODE_BREAKPOINT);
			} break;

			case Node::TYPE_LOCAL_VAR: {
				// The parser's assignment that follows gives the value.
				codegen.add_stack_identifier(static_cast<const QP::LocalVarNode *>(s)->name, level);
				level++;
				codegen.alloc_stack(level);
			} break;

			default: {
				if (_parse_expression(codegen, s, level, true) < 0) {
					return ERR_PARSE_ERROR;
				}
			} break;
		}
	}
	codegen.pop_stack_identifiers();
	return OK;
}

Error QNScriptCompiler::_parse_match(CodeGen &codegen, const QP::ControlFlowNode *cf, int p_stack_level, int p_break_addr) {
	ERR_FAIL_COND_V(!cf->match || !cf->match->val_to_match, ERR_BUG);
	const int value_slot = p_stack_level;

	// The branch conditions read the value through this name.
	QP::IdentifierNode id;
	id.name = "#match_value";
	id.line = cf->line;
	id.column = cf->column;
	codegen.add_stack_identifier(id.name, value_slot);
	codegen.alloc_stack(value_slot + 1);

	QP::OperatorNode op;
	op.op = OperatorNode::OP_ASSIGN;
	op.line = cf->line;
	op.column = cf->column;
	op.arguments.push_back(&id);
	op.arguments.push_back(cf->match->val_to_match);
	if (_parse_expression(codegen, &op, value_slot + 1) < 0) {
		return ERR_PARSE_ERROR;
	}

	const int p = codegen.size();
	codegen.emit(QF::OPCODE_JUMP);
	codegen.emit(p + 4);
	const int break_addr = p + 2;
	codegen.emit(QF::OPCODE_JUMP);
	const int end_addr = codegen.emit_placeholder();

	const Vector<QP::MatchNode::CompiledPatternBranch> &branches = cf->match->compiled_pattern_branches;
	for (int i = 0; i < branches.size(); i++) {
		const int cond = _parse_expression(codegen, branches[i].compiled_pattern, value_slot + 1);
		if (cond < 0) {
			return ERR_PARSE_ERROR;
		}
		const int q = codegen.size();
		codegen.emit(QF::OPCODE_JUMP_IF);
		codegen.emit(cond);
		codegen.emit(q + 5);
		// A failed test, and "continue" in the body, go to the next test.
		const int continue_addr = q + 3;
		codegen.emit(QF::OPCODE_JUMP);
		const int next_addr = codegen.emit_placeholder();
		if (_parse_block(codegen, branches[i].body, value_slot + 1, p_break_addr, continue_addr) != OK) {
			return ERR_PARSE_ERROR;
		}
		codegen.emit(QF::OPCODE_JUMP);
		codegen.emit(break_addr);
		codegen.patch(next_addr);
	}
	codegen.patch(end_addr);
	return OK;
}

// --- Functions ---

Error QNScriptCompiler::_parse_function(QNScript *p_script, const QP::ClassNode *p_class, const QP::FunctionNode *p_func, bool p_for_ready) {
	CodeGen codegen;
	codegen.script = p_script;
	codegen.class_node = p_class;
	codegen.function_node = p_func;
	codegen.debug_stack = ScriptDebugger::get_singleton() != nullptr;

	Vector<StringName> argnames;
	int stack_level = 0;
	if (p_func) {
		for (int i = 0; i < p_func->arguments.size(); i++) {
			codegen.add_stack_identifier(p_func->arguments[i], i);
			argnames.push_back(p_func->arguments[i]);
		}
		stack_level = p_func->arguments.size();
	}
	codegen.alloc_stack(stack_level);

	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	const bool is_initializer = (!p_func && !p_for_ready) || (p_func && p_func->name == lang->strings._init);
	if (is_initializer) {
		if (!p_func && p_class->extends_used && p_script->native.is_null()) {
			// The base script's own initialiser runs first.
			codegen.emit(QF::OPCODE_CALL_SELF_BASE);
			codegen.emit(codegen.get_name_map_pos(lang->strings._init));
			codegen.emit(0);
			codegen.emit(ADDR(ADDR_TYPE_STACK, 0));
		}
		Error err = _parse_block(codegen, p_class->initializer, stack_level);
		if (err) {
			return err;
		}
	}

	// The language owns the name: a function-local static would outlive the
	// name table.
	const StringName &ready_name = QNScriptLanguage::get_singleton()->strings._ready;
	if ((p_for_ready || (p_func && p_func->name == ready_name)) && p_class->ready && p_class->ready->statements.size()) {
		Error err = _parse_block(codegen, p_class->ready, stack_level);
		if (err) {
			return err;
		}
	}

	Vector<int> defarg_addr;
	if (p_func && p_func->default_values.size()) {
		codegen.emit(QF::OPCODE_JUMP_TO_DEF_ARGUMENT);
		defarg_addr.push_back(codegen.size());
		for (int i = 0; i < p_func->default_values.size(); i++) {
			if (_parse_expression(codegen, p_func->default_values[i], stack_level, true) < 0) {
				return ERR_PARSE_ERROR;
			}
			defarg_addr.push_back(codegen.size());
		}
		// The body's start first, then each default value's code backwards.
		for (int i = 0, j = defarg_addr.size() - 1; i < j; i++, j--) {
			std::swap(defarg_addr.write[i], defarg_addr.write[j]);
		}
	}

	StringName func_name;
	if (p_func) {
		Error err = _parse_block(codegen, p_func->body, stack_level);
		if (err) {
			return err;
		}
		func_name = p_func->name;
	} else {
		func_name = p_for_ready ? ready_name : lang->strings._init;
	}
	codegen.emit(QF::OPCODE_END);

	QNScriptFunction *qnfunc = memnew(QNScriptFunction);
	Map<StringName, QNScriptFunction *>::Element *old = p_script->member_functions.find(func_name);
	if (old) {
		memdelete(old->get());
	}
	p_script->member_functions[func_name] = qnfunc;

	if (p_func) {
		qnfunc->_static = p_func->_static;
		qnfunc->rpc_mode = p_func->rpc_mode;
		for (int i = 0; i < p_func->argument_types.size(); i++) {
			qnfunc->argument_types.push_back(_qntype_from_datatype(p_func->argument_types[i], p_script));
		}
		qnfunc->return_type = _qntype_from_datatype(p_func->return_type, p_script);
	} else {
		qnfunc->return_type.has_type = true;
		qnfunc->return_type.kind = QNScriptDataType::BUILTIN;
		qnfunc->return_type.builtin_type = Variant::NIL;
	}
	qnfunc->arg_names = argnames;

	qnfunc->constants.resize(codegen.constant_map.size());
	for (const Variant *K = codegen.constant_map.next(nullptr); K; K = codegen.constant_map.next(K)) {
		qnfunc->constants.write[codegen.constant_map[*K]] = *K;
	}
	qnfunc->global_names.resize(codegen.name_map.size());
	for (Map<StringName, int>::Element *E = codegen.name_map.front(); E; E = E->next()) {
		qnfunc->global_names.write[E->get()] = E->key();
	}
	qnfunc->named_globals = codegen.named_globals;
	qnfunc->code = codegen.opcodes;
	qnfunc->default_arguments = defarg_addr;
	qnfunc->_argument_count = p_func ? p_func->arguments.size() : 0;
	qnfunc->_stack_size = codegen.stack_max;
	qnfunc->_call_size = codegen.call_max;
	qnfunc->name = func_name;
	qnfunc->_script = p_script;
	qnfunc->source = source;
	qnfunc->_initial_line = p_func ? p_func->line : 0;
	qnfunc->_update_tables();

	if (ScriptDebugger::get_singleton()) {
		String signature;
		if (p_script->get_path() != String()) {
			signature += p_script->get_path();
		}
		signature += p_func ? "::" + itos(p_func->body->line) : String("::0");
		if (p_class->name != StringName()) {
			signature += "::" + String(p_class->name) + "." + String(func_name);
		} else {
			signature += "::" + String(func_name);
		}
		qnfunc->profile.signature = signature;
	}
	if (codegen.debug_stack) {
		qnfunc->stack_debug = codegen.stack_debug;
	}

	if (p_func) {
		p_script->member_lines[func_name] = p_func->line;
	}
	if (is_initializer) {
		p_script->initializer = qnfunc;
	}
	return OK;
}

// --- Classes ---

Error QNScriptCompiler::_parse_class_level(QNScript *p_script, const QP::ClassNode *p_class, bool p_keep_state) {
	parsing_classes.insert(p_script);

	if (p_class->owner && p_class->owner->owner) {
		// An outer class that is itself inner is compiled first.
		QNScript *owner = p_script->outer_script;
		if (owner && !parsed_classes.has(owner)) {
			if (parsing_classes.has(owner)) {
				_set_error("Cyclic class reference for '" + String(p_class->name) + "'.", p_class);
				return ERR_PARSE_ERROR;
			}
			Error err = _parse_class_level(owner, p_class->owner, p_keep_state);
			if (err) {
				return err;
			}
		}
	}

	p_script->native = Ref<QNScriptNativeClass>();
	p_script->base = Ref<QNScript>();
	p_script->base_direct = nullptr;
	p_script->members.clear();
	p_script->constants.clear();
	// Suspended calls point at the functions about to go, also when this
	// compile fails or rebuilds an inner class kept from before.
	p_script->_clear_pending_func_states();
	for (Map<StringName, QNScriptFunction *>::Element *E = p_script->member_functions.front(); E; E = E->next()) {
		memdelete(E->get());
	}
	p_script->member_functions.clear();
	p_script->member_indices.clear();
	p_script->member_properties.clear();
	p_script->signals.clear();
	p_script->initializer = nullptr;

	p_script->tool = p_class->tool;
	p_script->name = p_class->name;

	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	const QNScriptDataType base_type = _qntype_from_datatype(p_class->base_type);
	switch (base_type.kind) {
		case QNScriptDataType::NATIVE: {
			Ref<QNScriptNativeClass> native;
			const Map<StringName, int>::Element *E = lang->get_global_map().find(base_type.native_type);
			if (E) {
				native = Ref<QNScriptNativeClass>(Object::cast_to<QNScriptNativeClass>(lang->get_global_array()[E->get()].operator Object *()));
			}
			ERR_FAIL_COND_V(native.is_null(), ERR_BUG);
			p_script->native = native;
		} break;
		case QNScriptDataType::QNSCRIPT: {
			Ref<QNScript> base = Ref<QNScript>(Object::cast_to<QNScript>(base_type.script_type));
			p_script->base = base;
			p_script->base_direct = base.ptr();
			if (p_class->base_type.kind == QP::DataType::CLASS && base.is_valid() && !parsed_classes.has(base.ptr())) {
				if (parsing_classes.has(base.ptr())) {
					_set_error("Cyclic class reference for '" + String(p_class->name) + "'.", p_class);
					return ERR_PARSE_ERROR;
				}
				Error err = _parse_class_level(base.ptr(), p_class->base_type.class_type, p_keep_state);
				if (err) {
					return err;
				}
			}
			if (base.is_valid()) {
				p_script->member_indices = base->member_indices;
			}
		} break;
		default: {
			_set_error("Parser bug: invalid inheritance.", p_class);
			return ERR_BUG;
		}
	}

	for (int i = 0; i < p_class->variables.size(); i++) {
		const QP::ClassNode::Member &m = p_class->variables[i];
		const StringName &name = m.identifier;

		QNScript::MemberSlot slot;
		slot.index = p_script->member_indices.size();
		slot.setter = m.setter;
		slot.getter = m.getter;
		slot.rpc_mode = m.rpc_mode;
		slot.data_type = _qntype_from_datatype(m.data_type, p_script);

		PropertyInfo prop = QNScript::_type_info(slot.data_type);
		prop.name = name;
		if (m._export.type != Variant::NIL) {
			if (!slot.data_type.has_type) {
				prop.type = m._export.type;
				prop.class_name = m._export.class_name;
			}
			prop.hint = m._export.hint;
			prop.hint_string = m._export.hint_string;
			prop.usage = m._export.usage;
			if (m.default_value.get_type() != Variant::NIL) {
				p_script->exported_defaults[name] = m.default_value;
			}
		} else {
			prop.usage = PROPERTY_USAGE_SCRIPT_VARIABLE;
		}

		p_script->member_properties[name] = prop;
		p_script->member_indices[name] = slot;
		p_script->members.insert(name);
		p_script->member_lines[name] = m.line;
	}

	for (const Map<StringName, QP::ClassNode::Constant>::Element *E = p_class->constant_expressions.front(); E; E = E->next()) {
		ERR_CONTINUE(E->get().expression->type != QNScriptParser::Node::TYPE_CONSTANT);
		p_script->constants[E->key()] = static_cast<const QP::ConstantNode *>(E->get().expression)->value;
		p_script->member_lines[E->key()] = E->get().expression->line;
	}

	for (int i = 0; i < p_class->_signals.size(); i++) {
		const StringName &name = p_class->_signals[i].name;
		for (QNScript *c = p_script; c; c = c->base.ptr()) {
			if (c->signals.has(name)) {
				_set_error("Signal '" + String(name) + "' redefined (in current or parent class)", p_class);
				return ERR_ALREADY_EXISTS;
			}
		}
		if (p_script->native.is_valid() && ClassDB::has_signal(p_script->native->get_name(), name)) {
			_set_error("Signal '" + String(name) + "' redefined (original in native class '" + String(p_script->native->get_name()) + "')", p_class);
			return ERR_ALREADY_EXISTS;
		}
		p_script->signals[name] = p_class->_signals[i].arguments;
	}

	parsed_classes.insert(p_script);
	parsing_classes.erase(p_script);

	for (int i = 0; i < p_class->subclasses.size(); i++) {
		const QP::ClassNode *inner = p_class->subclasses[i];
		Map<StringName, Ref<QNScript>>::Element *S = p_script->subclasses.find(inner->name);
		ERR_CONTINUE(!S);
		QNScript *subclass = S->get().ptr();
		if (!parsed_classes.has(subclass) && !parsing_classes.has(subclass)) {
			Error err = _parse_class_level(subclass, inner, p_keep_state);
			if (err) {
				return err;
			}
		}
		p_script->member_lines[inner->name] = inner->line;
		p_script->constants[inner->name] = Variant(static_cast<Object *>(subclass));
	}
	return OK;
}

Error QNScriptCompiler::_parse_class_blocks(QNScript *p_script, const QP::ClassNode *p_class, bool p_keep_state) {
	// The language owns the name: a function-local static would outlive the
	// name table.
	const StringName &ready_name = QNScriptLanguage::get_singleton()->strings._ready;
	const StringName &init_name = QNScriptLanguage::get_singleton()->strings._init;
	bool has_initializer = false;
	bool has_ready = false;

	for (int i = 0; i < p_class->functions.size(); i++) {
		has_initializer = has_initializer || p_class->functions[i]->name == init_name;
		has_ready = has_ready || p_class->functions[i]->name == ready_name;
		Error err = _parse_function(p_script, p_class, p_class->functions[i]);
		if (err) {
			return err;
		}
	}
	for (int i = 0; i < p_class->static_functions.size(); i++) {
		Error err = _parse_function(p_script, p_class, p_class->static_functions[i]);
		if (err) {
			return err;
		}
	}
	if (!has_initializer) {
		Error err = _parse_function(p_script, p_class, nullptr);
		if (err) {
			return err;
		}
	}
	if (!has_ready && p_class->ready && p_class->ready->statements.size()) {
		Error err = _parse_function(p_script, p_class, nullptr, true);
		if (err) {
			return err;
		}
	}

	if (p_keep_state) {
		// The kept instances lay their values out for the new member table.
		QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
		Set<Object *> kept;
		{
			MutexLock<Mutex> guard(lang->lock);
			kept = p_script->instances;
		}
		for (Set<Object *>::Element *E = kept.front(); E; E = E->next()) {
			ScriptInstance *si = E->get()->get_script_instance();
			if (si && !si->is_placeholder_instance() && si->get_language() == lang) {
				static_cast<QNScriptInstance *>(si)->reload_members();
			}
		}
		// A tool script now runs where it only had placeholders.
		while (p_script->tool && p_script->placeholders.size()) {
			PlaceHolderScriptInstance *ph = p_script->placeholders.front()->get();
			p_script->placeholders.erase(ph);
			Object *obj = ph->get_owner_object();
			Variant::CallError ce;
			p_script->_create_instance(nullptr, 0, obj, Object::cast_to<Reference>(obj) != nullptr, ce);
		}
	}

	for (int i = 0; i < p_class->subclasses.size(); i++) {
		const QP::ClassNode *inner = p_class->subclasses[i];
		Map<StringName, Ref<QNScript>>::Element *S = p_script->subclasses.find(inner->name);
		ERR_CONTINUE(!S);
		Error err = _parse_class_blocks(S->get().ptr(), inner, p_keep_state);
		if (err) {
			return err;
		}
	}
	p_script->valid = true;
	return OK;
}

void QNScriptCompiler::_make_scripts(QNScript *p_script, const QP::ClassNode *p_class, bool p_keep_state) {
	Map<StringName, Ref<QNScript>> old_subclasses;
	if (p_keep_state) {
		old_subclasses = p_script->subclasses;
	}
	p_script->subclasses.clear();

	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	for (int i = 0; i < p_class->subclasses.size(); i++) {
		const QP::ClassNode *inner = p_class->subclasses[i];
		const StringName &name = inner->name;
		const String fully_qualified_name = p_script->qualified_name + "::" + String(name);

		Ref<QNScript> subclass;
		Map<StringName, Ref<QNScript>>::Element *old = old_subclasses.find(name);
		if (old) {
			subclass = old->get();
		} else {
			Ref<QNScript> orphan = lang->get_orphan_subclass(fully_qualified_name);
			if (orphan.is_valid()) {
				subclass = orphan;
			} else {
				subclass.instance();
			}
		}
		subclass->outer_script = p_script;
		subclass->qualified_name = fully_qualified_name;
		p_script->subclasses[name] = subclass;

		// Deeper levels take only orphans, never the old objects.
		_make_scripts(subclass.ptr(), inner, false);
	}
}

Error QNScriptCompiler::compile(const QNScriptParser *p_parser, QNScript *p_script, bool p_keep_state) {
	err_line = -1;
	err_column = -1;
	error = "";
	parser = p_parser;
	main_script = p_script;
	const Node *root = parser->get_parse_tree();
	ERR_FAIL_COND_V(!root, ERR_INVALID_DATA);
	ERR_FAIL_COND_V(root->type != QNScriptParser::Node::TYPE_CLASS, ERR_INVALID_DATA);

	source = p_script->get_path();
	p_script->qualified_name = p_script->get_path();

	const QP::ClassNode *class_node = static_cast<const QP::ClassNode *>(root);
	_make_scripts(p_script, class_node, p_keep_state);
	p_script->outer_script = nullptr;

	Error err = _parse_class_level(p_script, class_node, p_keep_state);
	if (err) {
		return err;
	}
	return _parse_class_blocks(p_script, class_node, p_keep_state);
}
