#include "core/variant_call.h"
#include "modules/qnscript/qnscript_parser.h"

// The static type of calls, and the checks of a call against the signature
// of what it calls.

#define QN_CALL_BUG(m_text)                                \
	{                                                      \
		_set_error(m_text, p_call->line);                  \
		ERR_PRINT("Method failed. Returning: DataType()"); \
		return DataType();                                 \
	}

static bool _is_builtin(const QNScriptParser::DataType &p_type, Variant::Type p_builtin) {
	return p_type.has_type && p_type.kind == QNScriptParser::DataType::BUILTIN && p_type.builtin_type == p_builtin;
}

String QNScriptParser::_get_callee_name(const Node *p_call) const {
	if (!p_call || p_call->type != Node::TYPE_OPERATOR) {
		return String();
	}
	const OperatorNode *op = static_cast<const OperatorNode *>(p_call);
	if (op->arguments.empty()) {
		return String();
	}
	const Node *first = op->arguments[0];
	if (first->type == Node::TYPE_BUILT_IN_FUNCTION) {
		return QNScriptFunctions::get_func_name(static_cast<const BuiltInFunctionNode *>(first)->function);
	}
	if (first->type == Node::TYPE_TYPE) {
		return Variant::get_type_name(static_cast<const TypeNode *>(first)->vtype);
	}
	const int name_index = op->op == OperatorNode::OP_PARENT_CALL ? 0 : 1;
	if (name_index < op->arguments.size() && op->arguments[name_index]->type == Node::TYPE_IDENTIFIER) {
		return static_cast<const IdentifierNode *>(op->arguments[name_index])->name;
	}
	return String();
}

QNScriptParser::DataType QNScriptParser::_reduce_constructor_type(const OperatorNode *p_call) {
	const Variant::Type vtype = static_cast<const TypeNode *>(p_call->arguments[0])->vtype;
	Vector<DataType> arg_types;
	for (int i = 1; i < p_call->arguments.size(); i++) {
		arg_types.push_back(_reduce_node_type(p_call->arguments[i]));
	}
	if (error_set) {
		return DataType();
	}

	DataType result;
	if (arg_types.size() == 1 && (!arg_types[0].has_type || _is_builtin(arg_types[0], vtype))) {
		result.has_type = true;
		result.kind = DataType::BUILTIN;
		result.builtin_type = vtype;
		return result;
	}

	List<MethodInfo> constructors;
	Variant::get_constructor_list(vtype, &constructors);
	for (const List<MethodInfo>::Element *E = constructors.front(); E; E = E->next()) {
		const MethodInfo &mi = E->get();
		if (arg_types.size() < mi.arguments.size() - mi.default_arguments.size() || arg_types.size() > mi.arguments.size()) {
			continue;
		}
		bool matches = true;
		int i = 0;
		for (const List<PropertyInfo>::Element *A = mi.arguments.front(); A && i < arg_types.size(); A = A->next(), i++) {
			DataType expected;
			if (A->get().type != Variant::NIL) {
				expected.has_type = true;
				if (A->get().type == Variant::OBJECT) {
					expected.kind = DataType::NATIVE;
					expected.native_type = A->get().class_name;
				} else {
					expected.kind = DataType::BUILTIN;
					expected.builtin_type = A->get().type;
				}
			}
			if (!_is_type_compatible(expected, arg_types[i], true)) {
				matches = false;
				break;
			}
			if (_is_builtin(expected, Variant::INT) && _is_builtin(arg_types[i], Variant::REAL)) {
				_add_warning(QNScriptWarning::NARROWING_CONVERSION, p_call->line, Variant::get_type_name(vtype));
			}
			Node *arg = p_call->arguments[i + 1];
			if (arg_types[i].may_yield && arg->type == Node::TYPE_OPERATOR) {
				_add_warning(QNScriptWarning::FUNCTION_MAY_YIELD, p_call->line, _get_callee_name(arg));
			}
		}
		if (matches) {
			return _type_from_property(mi.return_info, false);
		}
	}

	if (check_types) {
		String signature = Variant::get_type_name(vtype) + "(";
		for (int i = 0; i < arg_types.size(); i++) {
			signature += (i > 0 ? ", " : "") + arg_types[i].to_string();
		}
		signature += ")";
		_set_error("No constructor of '" + Variant::get_type_name(vtype) + "' matches the signature '" + signature + "'.", p_call->line, p_call->column);
	}
	return DataType();
}

QNScriptParser::DataType QNScriptParser::_reduce_function_call_type(const OperatorNode *p_call) {
	if (p_call->arguments.empty()) {
		QN_CALL_BUG("Parser bug: function call without enough arguments.");
	}

	DataType return_type;
	List<DataType> arg_types;
	int default_args = 0;
	bool is_vararg = false;
	String callee_name;
	int first_arg = 0;

	Node *first = p_call->arguments[0];
	if (first->type == Node::TYPE_TYPE) {
		return _reduce_constructor_type(p_call);
	}

	if (first->type == Node::TYPE_BUILT_IN_FUNCTION) {
		const MethodInfo mi = QNScriptFunctions::get_info(static_cast<BuiltInFunctionNode *>(first)->function);
		return_type = _type_from_property(mi.return_info, false);
		first_arg = 1;
		for (int i = first_arg; i < p_call->arguments.size(); i++) {
			_reduce_node_type(p_call->arguments[i]);
		}
		is_vararg = mi.flags & METHOD_FLAG_VARARG;
		default_args = mi.default_arguments.size();
		callee_name = mi.name;
		for (const List<PropertyInfo>::Element *E = mi.arguments.front(); E; E = E->next()) {
			arg_types.push_back(_type_from_property(E->get(), true));
		}
		return _check_call_arguments(p_call, first_arg, callee_name, return_type, arg_types, default_args, is_vararg);
	}

	const bool parent_call = p_call->op == OperatorNode::OP_PARENT_CALL;
	const int name_index = parent_call ? 0 : 1;
	if (!parent_call && p_call->arguments.size() < 2) {
		QN_CALL_BUG("Parser bug: self method call without enough arguments.");
	}
	if (p_call->arguments[name_index]->type != Node::TYPE_IDENTIFIER) {
		QN_CALL_BUG("Parser bug: invalid function call argument.");
	}
	first_arg = name_index + 1;
	for (int i = first_arg; i < p_call->arguments.size(); i++) {
		_reduce_node_type(p_call->arguments[i]);
	}
	callee_name = static_cast<IdentifierNode *>(p_call->arguments[name_index])->name;

	const DataType base_type = parent_call ? current_class->base_type : _reduce_node_type(p_call->arguments[0]);
	if (!base_type.has_type || (base_type.kind == DataType::BUILTIN && base_type.builtin_type == Variant::NIL)) {
		_mark_line_as_unsafe(p_call->line);
		return DataType();
	}

	if (base_type.kind == DataType::BUILTIN) {
		const Variant::Type bt = base_type.builtin_type;
		if (check_types) {
			Variant::CallError ce;
			const Variant value = Variant::construct(bt, nullptr, 0, ce);
			if (!value.has_method(callee_name)) {
				_set_error("The method \"" + callee_name + "\" isn't declared on base \"" + base_type.to_string() + "\".", p_call->line);
				return DataType();
			}
			default_args = Variant::get_method_default_arguments(bt, callee_name).size();
			const Vector<Variant::Type> types = Variant::get_method_argument_types(bt, callee_name);
			for (int i = 0; i < types.size(); i++) {
				DataType t;
				if (types[i] != Variant::NIL) {
					t.has_type = true;
					t.kind = DataType::BUILTIN;
					t.builtin_type = types[i];
				}
				arg_types.push_back(t);
			}
		}
		bool returns = false;
		return_type.has_type = true;
		return_type.kind = DataType::BUILTIN;
		return_type.builtin_type = Variant::get_method_return_type(bt, callee_name, &returns);
		if (returns && return_type.builtin_type == Variant::NIL) {
			return_type.has_type = false;
		}
		return _check_call_arguments(p_call, first_arg, callee_name, return_type, arg_types, default_args, false);
	}

	const bool on_self = !parent_call && p_call->arguments[0]->type == Node::TYPE_SELF;
	const bool is_new = callee_name == "new";
	bool found = false;
	bool is_static = false;
	DataType lookup_base = base_type;
	if (is_new && base_type.is_meta_type) {
		callee_name = "_init";
		DataType instance_type = base_type;
		instance_type.is_meta_type = false;
		lookup_base = instance_type;
		DataType ignored_return;
		_get_function_signature(lookup_base, callee_name, ignored_return, arg_types, default_args, is_static, is_vararg);
		return_type = instance_type;
		found = true;
	} else if (on_self && callee_name == "get_script") {
		return_type.has_type = true;
		return_type.kind = DataType::CLASS;
		return_type.class_type = static_cast<ClassNode *>(head);
		return_type.is_meta_type = true;
		found = true;
	} else {
		found = _get_function_signature(lookup_base, callee_name, return_type, arg_types, default_args, is_static, is_vararg);
	}

	if (!found) {
		if (on_self) {
			_set_error("The method \"" + callee_name + "\" isn't declared in the current class.", p_call->line);
			return DataType();
		}
		DataType member_type;
		if (_get_member_type(base_type, callee_name, member_type)) {
			_add_warning(member_type.is_constant ? QNScriptWarning::CONSTANT_USED_AS_FUNCTION : QNScriptWarning::PROPERTY_USED_AS_FUNCTION, p_call->line, callee_name, base_type.to_string());
		}
		_add_warning(QNScriptWarning::UNSAFE_METHOD_ACCESS, p_call->line, callee_name, base_type.to_string());
		_mark_line_as_unsafe(p_call->line);
		return DataType();
	}

	if (current_function && !is_static && !for_completion && on_self && current_function->_static) {
		_set_error("Can't call non-static function from a static function.", p_call->line);
		return DataType();
	}
	if (check_types && !is_static && !is_new && lookup_base.is_meta_type) {
		_set_error("Non-static function \"" + callee_name + "\" can only be called from an instance.", p_call->line);
		return DataType();
	}

	// Emissions counted here feed the warning about signals never emitted.
	if (callee_name == "emit_signal" && p_call->op == OperatorNode::OP_CALL && on_self && p_call->arguments.size() > 2 && p_call->arguments[2]->type == Node::TYPE_CONSTANT) {
		const Variant &value = static_cast<ConstantNode *>(p_call->arguments[2])->value;
		const StringName emitted = value.get_type() == Variant::STRING ? StringName(String(value)) : StringName();
		for (int i = 0; i < current_class->_signals.size(); i++) {
			if (current_class->_signals[i].name == emitted) {
				current_class->_signals.write[i].emissions++;
				break;
			}
		}
	}

	return _check_call_arguments(p_call, first_arg, callee_name, return_type, arg_types, default_args, is_vararg);
}

QNScriptParser::DataType QNScriptParser::_check_call_arguments(const OperatorNode *p_call, int p_first_arg, const String &p_callee, const DataType &p_return_type, const List<DataType> &p_arg_types, int p_default_args, bool p_vararg) {
	if (!check_types) {
		return p_return_type;
	}
	const int arg_count = p_call->arguments.size() - p_first_arg;
	const int expected = p_arg_types.size();
	if (arg_count < expected - p_default_args) {
		_set_error("Too few arguments for \"" + p_callee + "()\" call. Expected at least " + itos(expected - p_default_args) + ".", p_call->line);
		return p_return_type;
	}
	if (!p_vararg && arg_count > expected) {
		_set_error("Too many arguments for \"" + p_callee + "()\" call. Expected at most " + itos(expected) + ".", p_call->line);
		return p_return_type;
	}

	const List<DataType>::Element *E = p_arg_types.front();
	for (int i = 0; i < arg_count && E; i++, E = E->next()) {
		Node *arg = p_call->arguments[p_first_arg + i];
		const DataType par_type = E->get();
		const DataType arg_type = _reduce_node_type(arg);
		if (!arg_type.has_type) {
			_mark_line_as_unsafe(p_call->line);
			if (arg_type.may_yield && arg->type == Node::TYPE_OPERATOR) {
				_add_warning(QNScriptWarning::FUNCTION_MAY_YIELD, p_call->line, _get_callee_name(arg));
			}
		} else if (_is_type_compatible(par_type, arg_type, true)) {
			if (_is_builtin(par_type, Variant::INT) && _is_builtin(arg_type, Variant::REAL)) {
				_add_warning(QNScriptWarning::NARROWING_CONVERSION, p_call->line, p_callee);
			}
		} else if (_is_type_compatible(arg_type, par_type)) {
			_mark_line_as_unsafe(p_call->line);
		} else {
			_set_error("At \"" + p_callee + "()\" call, argument " + itos(i + 1) + ". The passed argument's type (" + arg_type.to_string() + ") doesn't match the function's expected argument type (" + par_type.to_string() + ").", p_call->line);
			return DataType();
		}
	}
	return p_return_type;
}

#undef QN_CALL_BUG
