#include "core/class_db.h"
#include "core/reference.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_function.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

// A property description whose NIL type stands for any value rather than
// for nothing.
static const uint32_t PROPERTY_USAGE_NIL_MEANS_VARIANT = 524288;

String QNScriptParser::DataType::to_string() const {
	if (!has_type) {
		return "var";
	}
	switch (kind) {
		case BUILTIN: {
			if (builtin_type == Variant::NIL) {
				return "null";
			}
			return Variant::get_type_name(builtin_type);
		}
		case NATIVE: {
			if (is_meta_type) {
				return "QNScriptNativeClass";
			}
			return native_type.operator String();
		}
		case QNSCRIPT: {
			const QNScript *qns = Object::cast_to<QNScript>(script_type.ptr());
			if (qns && !qns->name.empty()) {
				return qns->name;
			}
		}
			[[fallthrough]];
		case SCRIPT: {
			if (script_type.is_null()) {
				return native_type.operator String();
			}
			if (is_meta_type) {
				return script_type->get_class();
			}
			String name = script_type->get_name();
			if (!name.empty()) {
				return name;
			}
			name = script_type->get_path().get_file();
			if (!name.empty()) {
				return name;
			}
			return native_type.operator String();
		}
		case CLASS: {
			ERR_FAIL_COND_V(!class_type, String());
			if (is_meta_type) {
				return "QNScript";
			}
			if (class_type->name == StringName()) {
				return "self";
			}
			return class_type->name.operator String();
		}
		case UNRESOLVED: {
		} break;
	}
	return "Unresolved";
}

// The engine class name to test against the class table: scripting exposes
// some classes under an underscored name only.
static StringName _class_db_name(const StringName &p_name) {
	if (!ClassDB::class_exists(p_name)) {
		return "_" + String(p_name);
	}
	return p_name;
}

bool QNScriptParser::_is_type_compatible(const DataType &p_container, const DataType &p_expression, bool p_allow_implicit_conversion) const {
	if (!check_types || for_completion) {
		return true;
	}
	if (!p_container.has_type || !p_expression.has_type) {
		return true;
	}
	ERR_FAIL_COND_V(p_container.kind == DataType::UNRESOLVED, false);
	ERR_FAIL_COND_V(p_expression.kind == DataType::UNRESOLVED, false);

	if (p_container.kind == DataType::BUILTIN && p_expression.kind == DataType::BUILTIN) {
		bool valid = p_container.builtin_type == p_expression.builtin_type;
		if (p_allow_implicit_conversion) {
			valid = valid || Variant::can_convert_strict(p_expression.builtin_type, p_container.builtin_type);
		}
		return valid;
	}
	if (p_container.kind == DataType::BUILTIN) {
		return p_container.builtin_type == Variant::OBJECT;
	}
	if (p_expression.kind == DataType::BUILTIN) {
		// Object places take null.
		return p_expression.builtin_type == Variant::NIL;
	}

	StringName expr_native;
	Ref<Script> expr_script;
	ClassNode *expr_class = nullptr;
	switch (p_expression.kind) {
		case DataType::NATIVE: {
			if (p_container.kind != DataType::NATIVE) {
				return false;
			}
			expr_native = p_expression.is_meta_type ? StringName("QNScriptNativeClass") : p_expression.native_type;
		} break;
		case DataType::SCRIPT:
		case DataType::QNSCRIPT: {
			if (p_container.kind == DataType::CLASS) {
				return false;
			}
			if (p_expression.is_meta_type) {
				expr_native = p_expression.script_type.is_valid() ? StringName(p_expression.script_type->get_class()) : StringName("Script");
			} else {
				expr_script = p_expression.script_type;
				expr_native = expr_script.is_valid() ? expr_script->get_instance_base_type() : StringName();
			}
		} break;
		case DataType::CLASS: {
			if (p_expression.is_meta_type) {
				expr_native = "QNScript";
			} else {
				expr_class = p_expression.class_type;
				ClassNode *base = expr_class;
				while (base && base->base_type.kind == DataType::CLASS) {
					base = base->base_type.class_type;
				}
				if (base) {
					expr_native = base->base_type.native_type;
					expr_script = base->base_type.script_type;
				}
			}
		} break;
		default:
			break;
	}
	expr_native = _class_db_name(expr_native);

	switch (p_container.kind) {
		case DataType::NATIVE: {
			if (p_expression.is_meta_type) {
				return ClassDB::is_parent_class(expr_native, "QNScriptNativeClass");
			}
			return ClassDB::is_parent_class(expr_native, _class_db_name(p_container.native_type));
		}
		case DataType::SCRIPT:
		case DataType::QNSCRIPT: {
			if (p_expression.is_meta_type) {
				return ClassDB::is_parent_class(expr_native, "QNScript");
			}
			if (expr_class == head && p_container.script_type.is_valid() && p_container.script_type->get_path() == self_path) {
				// This file's own class, against this file's script.
				return true;
			}
			Ref<Script> s = expr_script;
			while (s.is_valid()) {
				if (s == p_container.script_type) {
					return true;
				}
				s = s->get_base_script();
			}
			return false;
		}
		case DataType::CLASS: {
			if (p_expression.is_meta_type) {
				return ClassDB::is_parent_class(expr_native, "QNScript");
			}
			if (p_container.class_type == head && expr_script.is_valid() && expr_script->get_path() == self_path) {
				return true;
			}
			ClassNode *c = expr_class;
			while (c) {
				if (c == p_container.class_type) {
					return true;
				}
				c = c->base_type.class_type;
			}
			return false;
		}
		default:
			break;
	}
	return false;
}

QNScriptParser::DataType QNScriptParser::_type_from_variant(const Variant &p_value) const {
	DataType result;
	result.has_type = true;
	result.is_constant = true;
	result.kind = DataType::BUILTIN;
	result.builtin_type = p_value.get_type();

	if (result.builtin_type == Variant::OBJECT) {
		Object *obj = p_value;
		if (!obj) {
			return DataType();
		}
		result.native_type = obj->get_class_name();
		Ref<Script> scr = Ref<Script>(Object::cast_to<Script>(obj));
		if (scr.is_valid()) {
			result.is_meta_type = true;
		} else {
			result.is_meta_type = false;
			scr = obj->get_script();
		}
		if (scr.is_valid()) {
			result.script_type = scr;
			result.kind = Object::cast_to<QNScript>(scr.ptr()) ? DataType::QNSCRIPT : DataType::SCRIPT;
			result.native_type = scr->get_instance_base_type();
		} else {
			result.kind = DataType::NATIVE;
		}
	}
	return result;
}

QNScriptParser::DataType QNScriptParser::_type_from_property(const PropertyInfo &p_property, bool p_nil_is_variant) const {
	DataType ret;
	if (p_property.type == Variant::NIL && (p_nil_is_variant || (p_property.usage & PROPERTY_USAGE_NIL_MEANS_VARIANT))) {
		// Any value.
		return ret;
	}
	ret.has_type = true;
	ret.builtin_type = p_property.type;
	if (p_property.type == Variant::OBJECT) {
		ret.kind = DataType::NATIVE;
		ret.native_type = p_property.class_name == StringName() ? StringName("Object") : p_property.class_name;
	} else {
		ret.kind = DataType::BUILTIN;
	}
	return ret;
}

QNScriptParser::DataType QNScriptParser::_type_from_qntype(const QNScriptDataType &p_qntype) const {
	DataType result;
	if (!p_qntype.has_type) {
		return result;
	}
	result.has_type = true;
	result.builtin_type = p_qntype.builtin_type;
	result.native_type = p_qntype.native_type;
	// A script's own elements hold it by plain pointer only.
	result.script_type = p_qntype.script_type_ref.is_valid() ? p_qntype.script_type_ref : Ref<Script>(p_qntype.script_type);
	switch (p_qntype.kind) {
		case QNScriptDataType::BUILTIN:
			result.kind = DataType::BUILTIN;
			break;
		case QNScriptDataType::NATIVE:
			result.kind = DataType::NATIVE;
			break;
		case QNScriptDataType::SCRIPT:
			result.kind = DataType::SCRIPT;
			break;
		case QNScriptDataType::QNSCRIPT:
			result.kind = DataType::QNSCRIPT;
			break;
		case QNScriptDataType::UNINITIALIZED:
			ERR_PRINT("Uninitialized datatype. Please report a bug.");
			break;
	}
	return result;
}

Variant::Operator QNScriptParser::_get_variant_operation(const OperatorNode::Operator &p_op) {
	switch (p_op) {
		case OperatorNode::OP_NEG:
			return Variant::OP_NEGATE;
		case OperatorNode::OP_POS:
			return Variant::OP_POSITIVE;
		case OperatorNode::OP_NOT:
			return Variant::OP_NOT;
		case OperatorNode::OP_BIT_INVERT:
			return Variant::OP_BIT_NEGATE;
		case OperatorNode::OP_IN:
			return Variant::OP_IN;
		case OperatorNode::OP_EQUAL:
			return Variant::OP_EQUAL;
		case OperatorNode::OP_NOT_EQUAL:
			return Variant::OP_NOT_EQUAL;
		case OperatorNode::OP_LESS:
			return Variant::OP_LESS;
		case OperatorNode::OP_LESS_EQUAL:
			return Variant::OP_LESS_EQUAL;
		case OperatorNode::OP_GREATER:
			return Variant::OP_GREATER;
		case OperatorNode::OP_GREATER_EQUAL:
			return Variant::OP_GREATER_EQUAL;
		case OperatorNode::OP_AND:
			return Variant::OP_AND;
		case OperatorNode::OP_OR:
			return Variant::OP_OR;
		case OperatorNode::OP_ASSIGN_ADD:
		case OperatorNode::OP_ADD:
			return Variant::OP_ADD;
		case OperatorNode::OP_ASSIGN_SUB:
		case OperatorNode::OP_SUB:
			return Variant::OP_SUBTRACT;
		case OperatorNode::OP_ASSIGN_MUL:
		case OperatorNode::OP_MUL:
			return Variant::OP_MULTIPLY;
		case OperatorNode::OP_ASSIGN_DIV:
		case OperatorNode::OP_DIV:
			return Variant::OP_DIVIDE;
		case OperatorNode::OP_ASSIGN_MOD:
		case OperatorNode::OP_MOD:
			return Variant::OP_MODULE;
		case OperatorNode::OP_ASSIGN_BIT_AND:
		case OperatorNode::OP_BIT_AND:
			return Variant::OP_BIT_AND;
		case OperatorNode::OP_ASSIGN_BIT_OR:
		case OperatorNode::OP_BIT_OR:
			return Variant::OP_BIT_OR;
		case OperatorNode::OP_ASSIGN_BIT_XOR:
		case OperatorNode::OP_BIT_XOR:
			return Variant::OP_BIT_XOR;
		case OperatorNode::OP_ASSIGN_SHIFT_LEFT:
		case OperatorNode::OP_SHIFT_LEFT:
			return Variant::OP_SHIFT_LEFT;
		case OperatorNode::OP_ASSIGN_SHIFT_RIGHT:
		case OperatorNode::OP_SHIFT_RIGHT:
			return Variant::OP_SHIFT_RIGHT;
		default:
			return Variant::OP_MAX;
	}
}

QNScriptParser::DataType QNScriptParser::_get_operation_type(const Variant::Operator p_op, const DataType &p_a, const DataType &p_b, bool &r_valid) const {
	if (!p_a.has_type || !p_b.has_type) {
		r_valid = true;
		return DataType();
	}

	// The result type is whatever the operator gives on sample values.
	const Variant::Type a_type = p_a.kind == DataType::BUILTIN ? p_a.builtin_type : Variant::OBJECT;
	const Variant::Type b_type = p_b.kind == DataType::BUILTIN ? p_b.builtin_type : Variant::OBJECT;
	Variant a;
	Variant b;
	Variant::CallError err;
	if (a_type == Variant::OBJECT) {
		a = Variant(RefPtr(Ref<Reference>(memnew(Reference))));
	} else {
		a = Variant::construct(a_type, nullptr, 0, err);
		if (err.error != Variant::CallError::CALL_OK) {
			r_valid = false;
			return DataType();
		}
	}
	if (b_type == Variant::OBJECT) {
		b = Variant(RefPtr(Ref<Reference>(memnew(Reference))));
	} else {
		b = Variant::construct(b_type, nullptr, 0, err);
		if (err.error != Variant::CallError::CALL_OK) {
			r_valid = false;
			return DataType();
		}
	}

	// Nonzero numbers, so that division and modulo are valid.
	if (a_type == Variant::INT || a_type == Variant::REAL) {
		a = Variant::evaluate(Variant::OP_ADD, a, 1);
	}
	if (b_type == Variant::INT || b_type == Variant::REAL) {
		b = Variant::evaluate(Variant::OP_ADD, b, 1);
	}
	// String formatting takes an array or one value.
	if (a_type == Variant::STRING && b_type != Variant::ARRAY) {
		a = "%s";
	}

	Variant ret;
	Variant::evaluate(p_op, a, b, ret, r_valid);
	if (r_valid) {
		return _type_from_variant(ret);
	}
	return DataType();
}

QNScriptParser::Node *QNScriptParser::_get_default_value_for_type(const DataType &p_type, int p_line) {
	Node *result;
	if (p_type.has_type && p_type.kind == DataType::BUILTIN && p_type.builtin_type != Variant::NIL && p_type.builtin_type != Variant::OBJECT) {
		if (p_type.builtin_type == Variant::ARRAY) {
			result = alloc_node<ArrayNode>();
		} else if (p_type.builtin_type == Variant::DICTIONARY) {
			result = alloc_node<DictionaryNode>();
		} else {
			ConstantNode *c = alloc_node<ConstantNode>();
			Variant::CallError err;
			c->value = Variant::construct(p_type.builtin_type, nullptr, 0, err);
			result = c;
		}
	} else {
		ConstantNode *c = alloc_node<ConstantNode>();
		c->value = Variant();
		result = c;
	}
	result->line = p_line;
	return result;
}

bool QNScriptParser::_parse_type(DataType &r_type, bool p_can_be_void) {
	tokenizer->advance();
	r_type.has_type = true;

	bool finished = false;
	bool can_index = false;
	String full_name;

	if (tokenizer->get_token() == QNScriptTokenizer::TK_CURSOR) {
		completion_cursor = StringName();
		completion_type = COMPLETION_TYPE_HINT;
		completion_class = current_class;
		completion_function = current_function;
		completion_line = tokenizer->get_token_line();
		completion_argument = 0;
		completion_block = current_block;
		completion_found = true;
		completion_ident_is_call = p_can_be_void;
		tokenizer->advance();
	}

	switch (tokenizer->get_token()) {
		case QNScriptTokenizer::TK_VOID: {
			if (!p_can_be_void) {
				return false;
			}
			r_type.kind = DataType::BUILTIN;
			r_type.builtin_type = Variant::NIL;
		} break;
		case QNScriptTokenizer::TK_BUILT_IN_TYPE: {
			r_type.builtin_type = tokenizer->get_token_type();
			if (r_type.builtin_type == Variant::OBJECT) {
				r_type.kind = DataType::NATIVE;
				r_type.native_type = "Object";
			} else {
				r_type.kind = DataType::BUILTIN;
			}
		} break;
		case QNScriptTokenizer::TK_IDENTIFIER: {
			r_type.native_type = tokenizer->get_token_identifier();
			if (ClassDB::class_exists(r_type.native_type) || ClassDB::class_exists("_" + r_type.native_type.operator String())) {
				r_type.kind = DataType::NATIVE;
			} else {
				// A script class or an inner class: known only once the whole
				// file has been read.
				r_type.kind = DataType::UNRESOLVED;
				can_index = true;
				full_name = r_type.native_type;
			}
		} break;
		default: {
			return false;
		}
	}

	tokenizer->advance();

	if (tokenizer->get_token() == QNScriptTokenizer::TK_CURSOR) {
		completion_cursor = r_type.native_type;
		completion_type = COMPLETION_TYPE_HINT;
		completion_class = current_class;
		completion_function = current_function;
		completion_line = tokenizer->get_token_line();
		completion_argument = 0;
		completion_block = current_block;
		completion_found = true;
		completion_ident_is_call = p_can_be_void;
		tokenizer->advance();
	}

	if (can_index) {
		bool period = true;
		while (!finished) {
			switch (tokenizer->get_token()) {
				case QNScriptTokenizer::TK_IDENTIFIER:
				case QNScriptTokenizer::TK_CURSOR: {
					if (period) {
						_set_error("Unexpected identifier.");
						return false;
					}
					StringName id;
					const bool completion = _get_completable_identifier(COMPLETION_TYPE_HINT_INDEX, id);
					if (id == StringName()) {
						id = "@temp";
					}
					full_name += "." + id.operator String();
					if (completion) {
						completion_cursor = full_name;
					}
					period = true;
				} break;
				case QNScriptTokenizer::TK_PERIOD: {
					if (!period) {
						_set_error("Unexpected \".\".");
						return false;
					}
					tokenizer->advance();
					period = false;
				} break;
				default: {
					if (tokenizer->get_token(-1) == QNScriptTokenizer::TK_PERIOD) {
						_set_error("Expected a subclass identifier.");
						return false;
					}
					r_type.native_type = full_name;
					finished = true;
				} break;
			}
		}
	}
	return true;
}
