#include "core/class_db.h"
#include "core/engine.h"
#include "core/io/resource_loader.h"
#include "core/script_language.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_parser.h"

// The static type of expressions: what each node yields, and the errors and
// warnings found on the way where types are known.

String _qnscript_autoload_path(const StringName &p_name, bool p_last);

typedef QNScriptParser::DataType QNDataType;
typedef QNScriptParser::OperatorNode QNOp;

bool QNScriptParser::DataType::operator==(const DataType &p_other) const {
	if (!has_type || !p_other.has_type) {
		return true;
	}
	if (kind != p_other.kind) {
		return false;
	}
	switch (kind) {
		case BUILTIN:
			return builtin_type == p_other.builtin_type;
		case NATIVE:
			return native_type == p_other.native_type;
		case SCRIPT:
		case QNSCRIPT:
			return script_type == p_other.script_type;
		case CLASS:
			return class_type == p_other.class_type;
		case UNRESOLVED:
			break;
	}
	return false;
}

void QNScriptParser::_mark_line_as_safe(int p_line) const {
	if (safe_lines) {
		safe_lines->insert(p_line);
	}
}

void QNScriptParser::_mark_line_as_unsafe(int p_line) const {
	if (safe_lines) {
		safe_lines->erase(p_line);
	}
}

static QNDataType _builtin_type(Variant::Type p_type, bool p_constant = false) {
	QNDataType t;
	t.has_type = true;
	t.kind = QNDataType::BUILTIN;
	t.builtin_type = p_type;
	t.is_constant = p_constant;
	return t;
}

static bool _is_pool_array(Variant::Type p_type) {
	return p_type >= Variant::POOL_BYTE_ARRAY && p_type <= Variant::POOL_COLOR_ARRAY;
}

// Whether base[index] may be written with an index of this built-in type.
static bool _is_index_accepted(Variant::Type p_base, Variant::Type p_index) {
	switch (p_base) {
		case Variant::STRING:
		case Variant::ARRAY:
		case Variant::POOL_BYTE_ARRAY:
		case Variant::POOL_INT_ARRAY:
		case Variant::POOL_REAL_ARRAY:
		case Variant::POOL_STRING_ARRAY:
		case Variant::POOL_VECTOR2_ARRAY:
		case Variant::POOL_VECTOR3_ARRAY:
		case Variant::POOL_COLOR_ARRAY:
			return p_index == Variant::INT || p_index == Variant::REAL;
		case Variant::VECTOR2:
		case Variant::VECTOR3:
		case Variant::TRANSFORM2D:
		case Variant::BASIS:
		case Variant::TRANSFORM:
			return p_index == Variant::INT || p_index == Variant::REAL || p_index == Variant::STRING;
		case Variant::RECT2:
		case Variant::PLANE:
		case Variant::QUAT:
		case Variant::AABB:
		case Variant::OBJECT:
			return p_index == Variant::STRING;
		case Variant::COLOR:
			return p_index == Variant::INT || p_index == Variant::STRING;
		default:
			return true;
	}
}

// The element type base[index] gives; false where the base can't be indexed.
static bool _indexed_element_type(Variant::Type p_base, QNDataType &r_type) {
	switch (p_base) {
		case Variant::NIL:
		case Variant::BOOL:
		case Variant::INT:
		case Variant::REAL:
		case Variant::NODE_PATH:
		case Variant::_RID:
			return false;
		case Variant::STRING:
		case Variant::POOL_STRING_ARRAY:
			r_type = _builtin_type(Variant::STRING);
			break;
		case Variant::VECTOR2:
		case Variant::VECTOR3:
		case Variant::QUAT:
		case Variant::POOL_REAL_ARRAY:
			r_type = _builtin_type(Variant::REAL);
			break;
		case Variant::RECT2:
		case Variant::TRANSFORM2D:
		case Variant::POOL_VECTOR2_ARRAY:
			r_type = _builtin_type(Variant::VECTOR2);
			break;
		case Variant::AABB:
		case Variant::BASIS:
		case Variant::POOL_VECTOR3_ARRAY:
			r_type = _builtin_type(Variant::VECTOR3);
			break;
		case Variant::POOL_BYTE_ARRAY:
		case Variant::POOL_INT_ARRAY:
			r_type = _builtin_type(Variant::INT);
			break;
		case Variant::POOL_COLOR_ARRAY:
			r_type = _builtin_type(Variant::COLOR);
			break;
		default:
			r_type = QNDataType();
			break;
	}
	return true;
}

static Variant _default_value_of(Variant::Type p_type) {
	Variant::CallError ce;
	return Variant::construct(p_type, nullptr, 0, ce);
}

QNScriptParser::DataType QNScriptParser::_reduce_node_type(Node *p_node) {
	if (!p_node) {
		return DataType();
	}
	if (p_node->get_datatype().has_type && p_node->type != Node::TYPE_ARRAY && p_node->type != Node::TYPE_DICTIONARY) {
		return p_node->get_datatype();
	}

	DataType node_type;
	switch (p_node->type) {
		case Node::TYPE_CONSTANT: {
			node_type = _type_from_variant(static_cast<ConstantNode *>(p_node)->value);
		} break;
		case Node::TYPE_TYPE: {
			node_type = _builtin_type(static_cast<TypeNode *>(p_node)->vtype);
			node_type.is_meta_type = true;
		} break;
		case Node::TYPE_ARRAY: {
			ArrayNode *arr = static_cast<ArrayNode *>(p_node);
			for (int i = 0; i < arr->elements.size(); i++) {
				_reduce_node_type(arr->elements[i]);
			}
			node_type = _builtin_type(Variant::ARRAY);
		} break;
		case Node::TYPE_DICTIONARY: {
			DictionaryNode *dict = static_cast<DictionaryNode *>(p_node);
			for (int i = 0; i < dict->elements.size(); i++) {
				_reduce_node_type(dict->elements[i].key);
				_reduce_node_type(dict->elements[i].value);
			}
			node_type = _builtin_type(Variant::DICTIONARY);
		} break;
		case Node::TYPE_SELF: {
			node_type.has_type = true;
			node_type.is_constant = true;
			node_type.kind = DataType::CLASS;
			node_type.class_type = current_class;
		} break;
		case Node::TYPE_IDENTIFIER: {
			IdentifierNode *id = static_cast<IdentifierNode *>(p_node);
			if (id->declared_block) {
				const Map<StringName, LocalVarNode *>::Element *V = id->declared_block->variables.find(id->name);
				ERR_FAIL_COND_V(!V, DataType());
				V->get()->usages++;
				node_type = V->get()->get_datatype();
			} else if (id->name == "#match_value") {
				// The matched value is typed where the match is rewritten.
			} else {
				bool is_argument = false;
				if (current_function) {
					for (int i = 0; i < current_function->arguments.size(); i++) {
						if (current_function->arguments[i] == id->name) {
							node_type = i < current_function->argument_types.size() ? current_function->argument_types[i] : DataType();
							is_argument = true;
							break;
						}
					}
				}
				if (!is_argument) {
					node_type = _reduce_identifier_type(nullptr, id->name, id->line, false);
				}
			}
		} break;
		case Node::TYPE_CAST: {
			node_type = _reduce_cast_type(static_cast<CastNode *>(p_node));
			if (error_set && !node_type.has_type) {
				return DataType();
			}
		} break;
		case Node::TYPE_OPERATOR: {
			OperatorNode *op = static_cast<OperatorNode *>(p_node);
			const bool is_call = op->op == OperatorNode::OP_CALL || op->op == OperatorNode::OP_PARENT_CALL;
			const bool had_error = error_set;
			node_type = _reduce_operator_type(op);
			// A failed rule stores nothing; a call's result is kept anyway.
			if (!is_call && error_set && !had_error) {
				return DataType();
			}
			if (op->op == OperatorNode::OP_INDEX_NAMED && error_set) {
				return DataType();
			}
		} break;
		default:
			break;
	}

	node_type = _resolve_type(node_type, p_node->line);
	p_node->set_datatype(node_type);
	return node_type;
}

QNScriptParser::DataType QNScriptParser::_reduce_cast_type(CastNode *p_cast) {
	const DataType source_type = _reduce_node_type(p_cast->source_node);
	p_cast->cast_type = _resolve_type(p_cast->cast_type, p_cast->line);
	const DataType &cast_type = p_cast->cast_type;

	if (!source_type.has_type) {
		_add_warning(QNScriptWarning::UNSAFE_CAST, p_cast->line, cast_type.to_string());
		_mark_line_as_unsafe(p_cast->line);
	} else if (check_types) {
		bool valid = false;
		if (source_type.kind == DataType::BUILTIN && cast_type.kind == DataType::BUILTIN) {
			valid = Variant::can_convert(source_type.builtin_type, cast_type.builtin_type);
		} else if (source_type.kind != DataType::BUILTIN && cast_type.kind != DataType::BUILTIN) {
			valid = _is_type_compatible(cast_type, source_type) || _is_type_compatible(source_type, cast_type);
		}
		if (!valid) {
			_set_error("Invalid cast. Cannot convert from \"" + source_type.to_string() + "\" to \"" + cast_type.to_string() + "\".", p_cast->line);
			return DataType();
		}
	}
	return cast_type;
}

// The internal errors name trees the expression parser never builds.
#define QN_PARSER_BUG(m_text, m_line)                      \
	{                                                      \
		_set_error(m_text, m_line);                        \
		ERR_PRINT("Method failed. Returning: DataType()"); \
		return DataType();                                 \
	}

QNScriptParser::DataType QNScriptParser::_reduce_operator_type(OperatorNode *p_op) {
	const int line = p_op->line;
	switch (p_op->op) {
		case OperatorNode::OP_CALL:
		case OperatorNode::OP_PARENT_CALL:
			return _reduce_function_call_type(p_op);

		case OperatorNode::OP_YIELD: {
			if (p_op->arguments.size() == 2) {
				const DataType base_type = _reduce_node_type(p_op->arguments[0]);
				const DataType signal_type = _reduce_node_type(p_op->arguments[1]);
				if (base_type.has_type && base_type.kind == DataType::BUILTIN && base_type.builtin_type != Variant::NIL && base_type.builtin_type != Variant::OBJECT) {
					_set_error("The first argument of \"yield()\" must be an object.", line);
					return DataType();
				}
				if (signal_type.has_type && (signal_type.kind != DataType::BUILTIN || signal_type.builtin_type != Variant::STRING)) {
					_set_error("The second argument of \"yield()\" must be a string.", line);
					return DataType();
				}
			}
			return DataType();
		}

		case OperatorNode::OP_IS:
		case OperatorNode::OP_IS_BUILTIN: {
			if (p_op->arguments.size() != 2) {
				QN_PARSER_BUG("Parser bug: binary operation without 2 arguments.", line);
			}
			const DataType value_type = _reduce_node_type(p_op->arguments[0]);
			const DataType type_type = _reduce_node_type(p_op->arguments[1]);
			if (check_types && type_type.has_type) {
				if (!type_type.is_meta_type && (type_type.kind != DataType::NATIVE || !ClassDB::is_parent_class(type_type.native_type, "Script"))) {
					_set_error("Invalid \"is\" test: the right operand isn't a type (neither a native type nor a script).", line);
					return DataType();
				}
				DataType instance_type = type_type;
				instance_type.is_meta_type = false;
				if (!_is_type_compatible(instance_type, value_type) && !_is_type_compatible(value_type, instance_type)) {
					if (p_op->op == OperatorNode::OP_IS) {
						_set_error("A value of type \"" + value_type.to_string() + "\" will never be an instance of \"" + instance_type.to_string() + "\".", line);
					} else {
						_set_error("A value of type \"" + value_type.to_string() + "\" will never be of type \"" + instance_type.to_string() + "\".", line);
					}
					return DataType();
				}
			}
			return _builtin_type(Variant::BOOL, true);
		}

		case OperatorNode::OP_INDEX:
			return _reduce_index_type(p_op);
		case OperatorNode::OP_INDEX_NAMED:
			return _reduce_named_index_type(p_op);

		case OperatorNode::OP_NEG:
		case OperatorNode::OP_POS:
		case OperatorNode::OP_NOT:
		case OperatorNode::OP_BIT_INVERT: {
			ERR_FAIL_COND_V(p_op->arguments.size() < 1, DataType());
			const DataType arg_type = _reduce_node_type(p_op->arguments[0]);
			if (!arg_type.has_type) {
				return DataType();
			}
			const Variant::Operator var_op = _get_variant_operation(p_op->op);
			bool valid = false;
			const DataType result = _get_operation_type(var_op, arg_type, arg_type, valid);
			if (check_types && !valid) {
				_set_error("Invalid operand type (\"" + arg_type.to_string() + "\") to unary operator \"" + Variant::get_operator_name(var_op) + "\".", line, p_op->column);
				return DataType();
			}
			return result;
		}

		case OperatorNode::OP_IN:
		case OperatorNode::OP_EQUAL:
		case OperatorNode::OP_NOT_EQUAL:
		case OperatorNode::OP_LESS:
		case OperatorNode::OP_LESS_EQUAL:
		case OperatorNode::OP_GREATER:
		case OperatorNode::OP_GREATER_EQUAL:
		case OperatorNode::OP_AND:
		case OperatorNode::OP_OR:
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
			if (p_op->arguments.size() != 2) {
				QN_PARSER_BUG("Parser bug: binary operation without 2 arguments.", line);
			}
			const DataType a = _reduce_node_type(p_op->arguments[0]);
			const DataType b = _reduce_node_type(p_op->arguments[1]);
			if (!a.has_type || !b.has_type) {
				_mark_line_as_unsafe(line);
				return DataType();
			}
			const Variant::Operator var_op = _get_variant_operation(p_op->op);
			bool valid = false;
			const DataType result = _get_operation_type(var_op, a, b, valid);
			if (check_types && !valid) {
				_set_error("Invalid operand types (\"" + a.to_string() + "\" and \"" + b.to_string() + "\") to operator \"" + Variant::get_operator_name(var_op) + "\".", line, p_op->column);
				return DataType();
			}
			if (var_op == Variant::OP_DIVIDE && a.kind == DataType::BUILTIN && a.builtin_type == Variant::INT && b.kind == DataType::BUILTIN && b.builtin_type == Variant::INT) {
				_add_warning(QNScriptWarning::INTEGER_DIVISION, line);
			}
			return result;
		}

		case OperatorNode::OP_INIT_ASSIGN:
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
			_set_error("Assignment inside an expression isn't allowed (parser bug?).", line);
			return DataType();
		}

		case OperatorNode::OP_TERNARY_IF: {
			if (p_op->arguments.size() != 3) {
				QN_PARSER_BUG("Parser bug: ternary operation without 3 arguments.", -1);
			}
			const DataType true_type = _reduce_node_type(p_op->arguments[1]);
			const DataType false_type = _reduce_node_type(p_op->arguments[2]);
			_reduce_node_type(p_op->arguments[0]);
			if (true_type == false_type || _is_type_compatible(true_type, false_type)) {
				return true_type;
			}
			if (_is_type_compatible(false_type, true_type)) {
				return false_type;
			}
			_add_warning(QNScriptWarning::INCOMPATIBLE_TERNARY, line);
			return DataType();
		}

		default:
			break;
	}
	QN_PARSER_BUG("Parser bug: unhandled operation.", line);
}

QNScriptParser::DataType QNScriptParser::_reduce_index_type(OperatorNode *p_op) {
	const int line = p_op->line;
	ERR_FAIL_COND_V(p_op->arguments.size() != 2, DataType());

	// base["name"] is the named access base.name, typed and compiled as such.
	if (p_op->arguments[1]->type == Node::TYPE_CONSTANT && static_cast<ConstantNode *>(p_op->arguments[1])->value.get_type() == Variant::STRING) {
		ConstantNode *cn = static_cast<ConstantNode *>(p_op->arguments[1]);
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = cn->value.operator StringName();
		id->datatype = cn->datatype;
		id->line = cn->line;
		id->column = cn->column;
		p_op->arguments.write[1] = id;
		p_op->op = OperatorNode::OP_INDEX_NAMED;
		return _reduce_named_index_type(p_op);
	}

	const DataType base_type = _reduce_node_type(p_op->arguments[0]);
	const DataType index_type = _reduce_node_type(p_op->arguments[1]);

	if (!base_type.has_type) {
		_mark_line_as_unsafe(line);
		return DataType();
	}
	if (!check_types) {
		return DataType();
	}

	DataType result;
	if (index_type.has_type) {
		if (base_type.kind == DataType::BUILTIN) {
			bool accepted;
			if (index_type.kind != DataType::BUILTIN) {
				accepted = base_type.builtin_type == Variant::DICTIONARY;
			} else {
				accepted = _is_index_accepted(base_type.builtin_type, index_type.builtin_type);
			}
			if (!accepted) {
				_set_error("Invalid index type (" + index_type.to_string() + ") for base \"" + base_type.to_string() + "\".", line);
				return DataType();
			}
			if (p_op->arguments[1]->type == Node::TYPE_CONSTANT) {
				const Variant::Type bt = base_type.builtin_type;
				if (bt != Variant::STRING && bt != Variant::DICTIONARY && bt != Variant::ARRAY && !_is_pool_array(bt)) {
					const Variant &index = static_cast<ConstantNode *>(p_op->arguments[1])->value;
					bool valid = false;
					const Variant value = _default_value_of(bt).get(index, &valid);
					if (!valid) {
						_set_error("Can't get index \"" + String(index) + "\" on base \"" + base_type.to_string() + "\".", line);
						return DataType();
					}
					result = _type_from_variant(value);
					result.is_constant = false;
				}
			} else {
				_mark_line_as_unsafe(line);
			}
		} else if (!for_completion && (index_type.kind != DataType::BUILTIN || index_type.builtin_type != Variant::STRING)) {
			_set_error("Only strings can be used as an index in the base type \"" + base_type.to_string() + "\".", line);
			return DataType();
		}
	}

	if (!result.has_type && base_type.kind == DataType::BUILTIN) {
		if (!_indexed_element_type(base_type.builtin_type, result)) {
			_set_error("Can't index on a value of type \"" + base_type.to_string() + "\".", line);
			return DataType();
		}
	}
	return result;
}

QNScriptParser::DataType QNScriptParser::_reduce_named_index_type(OperatorNode *p_op) {
	const int line = p_op->line;
	if (p_op->arguments.size() != 2) {
		QN_PARSER_BUG("Parser bug: named index with invalid arguments.", line);
	}
	if (p_op->arguments[1]->type != Node::TYPE_IDENTIFIER) {
		QN_PARSER_BUG("Parser bug: named index without identifier argument.", line);
	}
	const StringName member = static_cast<IdentifierNode *>(p_op->arguments[1])->name;
	const DataType base_type = _reduce_node_type(p_op->arguments[0]);

	DataType result;
	if (!base_type.has_type) {
		_mark_line_as_unsafe(line);
	} else if (check_types && base_type.kind == DataType::BUILTIN) {
		if (base_type.builtin_type != Variant::NIL && base_type.builtin_type != Variant::DICTIONARY) {
			bool valid = false;
			const Variant value = _default_value_of(base_type.builtin_type).get(String(member), &valid);
			if (!valid) {
				_set_error("Can't get index \"" + String(member) + "\" on base \"" + base_type.to_string() + "\".", line);
				return DataType();
			}
			result = _type_from_variant(value);
		}
		result.is_constant = false;
	} else {
		result = _reduce_identifier_type(&base_type, member, line, true);
		if (!result.has_type) {
			_mark_line_as_unsafe(line);
			_add_warning(QNScriptWarning::UNSAFE_PROPERTY_ACCESS, line, member, base_type.to_string());
		}
	}
	if (error_set) {
		return DataType();
	}
	return result;
}

#undef QN_PARSER_BUG

QNScriptParser::DataType QNScriptParser::_reduce_identifier_type(const DataType *p_base_type, const StringName &p_identifier, int p_line, bool p_is_indexing) {
	if (p_base_type && !p_base_type->has_type) {
		return DataType();
	}

	DataType base_type;
	if (p_base_type) {
		base_type = *p_base_type;
	} else {
		base_type.has_type = true;
		base_type.is_constant = true;
		base_type.kind = DataType::CLASS;
		base_type.class_type = current_class;
	}

	DataType member_type;
	bool is_static = false;
	if (_get_member_type(base_type, p_identifier, member_type, &is_static)) {
		if (!p_base_type && current_function && current_function->_static && !is_static) {
			_set_error("Can't access member variable (\"" + String(p_identifier) + "\") from a static function.", p_line);
			return DataType();
		}
		return member_type;
	}

	if (p_is_indexing) {
		return DataType();
	}

	if (!p_base_type) {
		bool found = false;
		const DataType global = _reduce_global_identifier_type(p_identifier, p_line, found);
		if (found) {
			return global;
		}
	}

	DataType return_type;
	List<DataType> arg_types;
	int default_args = 0;
	bool is_static_func = false;
	bool is_vararg = false;
	DataType lookup_base = base_type;
	if (_get_function_signature(lookup_base, p_identifier, return_type, arg_types, default_args, is_static_func, is_vararg)) {
		_add_warning(QNScriptWarning::FUNCTION_USED_AS_PROPERTY, p_line, p_identifier, base_type.to_string());
	}
	_mark_line_as_unsafe(p_line);
	return DataType();
}

// A bare name that is no member: engine classes, enclosing classes, global
// script classes, the language's globals and the autoloads, in that order.
// r_found is set when the name was matched, also when it then failed.
QNScriptParser::DataType QNScriptParser::_reduce_global_identifier_type(const StringName &p_identifier, int p_line, bool &r_found) {
	r_found = true;
	DataType result;
	result.has_type = true;
	result.is_constant = true;
	result.is_meta_type = true;

	const String underscored = "_" + String(p_identifier);
	if (ClassDB::class_exists(p_identifier) || ClassDB::class_exists(underscored)) {
		result.kind = DataType::NATIVE;
		result.native_type = p_identifier;
		// An engine singleton's name stands for the object itself.
		if (Engine::get_singleton() && (Engine::get_singleton()->has_singleton(p_identifier) || Engine::get_singleton()->has_singleton(underscored))) {
			result.is_meta_type = false;
		}
		return result;
	}

	for (ClassNode *outer = current_class; outer; outer = outer->owner) {
		if (outer->name == p_identifier) {
			result.kind = DataType::CLASS;
			result.class_type = outer;
			return result;
		}
		const Map<StringName, ClassNode::Constant>::Element *C = outer->constant_expressions.find(p_identifier);
		if (C) {
			return C->get().type;
		}
		for (int i = 0; i < outer->subclasses.size(); i++) {
			ClassNode *inner = outer->subclasses[i];
			if (inner != current_class && inner->name == p_identifier) {
				result.kind = DataType::CLASS;
				result.class_type = inner;
				return result;
			}
		}
	}

	if (ScriptServer::is_global_class(p_identifier)) {
		Ref<Script> scr = ResourceLoader::load(ScriptServer::get_global_class_path(p_identifier));
		if (scr.is_null()) {
			_set_error("The class \"" + String(p_identifier) + "\" was found in global scope, but its script couldn't be loaded.");
			return DataType();
		}
		Ref<QNScript> qns = scr;
		if (qns.is_valid() && !qns->is_valid()) {
			_set_error("The class \"" + String(p_identifier) + "\" couldn't be fully loaded (script error or cyclic dependency).");
			return DataType();
		}
		result.kind = qns.is_valid() ? DataType::QNSCRIPT : DataType::SCRIPT;
		result.script_type = scr;
		return result;
	}

	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (lang) {
		const Map<StringName, int>::Element *G = lang->get_global_map().find(p_identifier);
		if (G) {
			if (G->get() >= 0 && G->get() < lang->get_global_array_size()) {
				return _type_from_variant(lang->get_global_array()[G->get()]);
			}
			return DataType();
		}
		const Map<StringName, Variant>::Element *N = lang->get_named_globals_map().find(p_identifier);
		if (N) {
			return _type_from_variant(N->get());
		}
	}

	const String autoload = _qnscript_autoload_path(p_identifier, false);
	if (!autoload.empty()) {
		Ref<Script> scr = ResourceLoader::load(autoload);
		if (scr.is_valid()) {
			Ref<QNScript> qns = scr;
			if (qns.is_valid() && !qns->is_valid()) {
				_set_error("Couldn't fully load the singleton script \"" + String(p_identifier) + "\" (possible cyclic reference or parse error).", p_line);
				return DataType();
			}
			result.is_meta_type = false;
			result.kind = qns.is_valid() ? DataType::QNSCRIPT : DataType::SCRIPT;
			result.script_type = scr;
			return result;
		}
	}

	r_found = false;
	_set_error("The identifier \"" + String(p_identifier) + "\" isn't declared in the current scope.", p_line);
	return DataType();
}
