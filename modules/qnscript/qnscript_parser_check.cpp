#include "core/class_db.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_parser.h"

// The checks run over the whole file once its inheritance is known: class
// members and signatures first, then every function body statement by
// statement.

static bool _is_void(const QNScriptParser::DataType &p_type) {
	return p_type.has_type && p_type.kind == QNScriptParser::DataType::BUILTIN && p_type.builtin_type == Variant::NIL;
}

static bool _is_call(const QNScriptParser::Node *p_node) {
	if (!p_node || p_node->type != QNScriptParser::Node::TYPE_OPERATOR) {
		return false;
	}
	const QNScriptParser::OperatorNode::Operator op = static_cast<const QNScriptParser::OperatorNode *>(p_node)->op;
	return op == QNScriptParser::OperatorNode::OP_CALL || op == QNScriptParser::OperatorNode::OP_PARENT_CALL;
}

QNScriptParser::OperatorNode *QNScriptParser::_make_conversion(Node *p_value, Variant::Type p_type, int p_line) {
	BuiltInFunctionNode *convert = alloc_node<BuiltInFunctionNode>();
	convert->function = QNScriptFunctions::TYPE_CONVERT;
	convert->line = p_line;
	ConstantNode *target = alloc_node<ConstantNode>();
	target->value = int(p_type);
	target->datatype = _type_from_variant(target->value);
	target->line = p_line;
	OperatorNode *call = alloc_node<OperatorNode>();
	call->op = OperatorNode::OP_CALL;
	call->line = p_line;
	call->arguments.push_back(convert);
	call->arguments.push_back(p_value);
	call->arguments.push_back(target);
	return call;
}

QNScriptParser::AssignCheck QNScriptParser::_check_assignment(const DataType &p_target, const DataType &p_value, int p_line, bool p_may_convert, Node *&r_value, OperatorNode *p_assign) {
	if (_is_type_compatible(p_target, p_value)) {
		return ASSIGN_OK;
	}
	if (_is_type_compatible(p_value, p_target)) {
		_mark_line_as_unsafe(p_line);
		return ASSIGN_UNSAFE;
	}
	if (p_target.kind == DataType::BUILTIN && _is_type_compatible(p_target, p_value, true)) {
		if (p_may_convert) {
			r_value = _make_conversion(r_value, p_target.builtin_type, p_line);
			if (p_assign && p_assign->arguments.size() > 1) {
				p_assign->arguments.write[1] = r_value;
			}
		}
		return ASSIGN_CONVERTED;
	}
	return ASSIGN_INVALID;
}

void QNScriptParser::_check_class_level_types(ClassNode *p_class) {
	_mark_line_as_safe(p_class->line);

	for (Map<StringName, ClassNode::Constant>::Element *E = p_class->constant_expressions.front(); E; E = E->next()) {
		ClassNode::Constant &c = E->get();
		if (!c.expression) {
			continue;
		}
		const int line = c.expression->line;
		_mark_line_as_safe(line);
		const DataType declared = _resolve_type(c.type, line);
		DataType value = _resolve_type(_reduce_node_type(c.expression), line);
		if (error_set) {
			return;
		}
		if (check_types && !_is_type_compatible(declared, value)) {
			_set_error("The constant value type (" + value.to_string() + ") isn't compatible with declared type (" + declared.to_string() + ").", line);
			return;
		}
		value.is_constant = true;
		c.type = value;
		c.expression->set_datatype(value);

		DataType parent_member;
		if (E->key() == "script" || _get_member_type(p_class->base_type, E->key(), parent_member)) {
			_set_error("The member \"" + String(E->key()) + "\" already exists in a parent class.", line);
			return;
		}
	}

	for (int i = 0; i < p_class->static_functions.size(); i++) {
		_check_function_types(p_class->static_functions[i]);
		if (error_set) {
			return;
		}
	}
	for (int i = 0; i < p_class->functions.size(); i++) {
		_check_function_types(p_class->functions[i]);
		if (error_set) {
			return;
		}
	}

	for (int i = 0; i < p_class->variables.size(); i++) {
		ClassNode::Member &m = p_class->variables.write[i];
		DataType parent_member;
		if (m.identifier == "script" || _get_member_type(p_class->base_type, m.identifier, parent_member)) {
			_set_error("The member \"" + String(m.identifier) + "\" already exists in a parent class.", m.line);
			return;
		}

		_mark_line_as_safe(m.line);
		m.data_type = _resolve_type(m.data_type, m.line);
		if (m.initial_assignment && m.initial_assignment->arguments.size() > 0) {
			m.initial_assignment->arguments[0]->set_datatype(m.data_type);
		}

		if (m.expression) {
			const DataType value = _reduce_node_type(m.expression);
			if (check_types && _check_assignment(m.data_type, value, m.line, true, m.expression, m.initial_assignment) == ASSIGN_INVALID) {
				_set_error("The assigned expression's type (" + value.to_string() + ") doesn't match the variable's type (" + m.data_type.to_string() + ").", m.line);
				return;
			}
			if (m.data_type.infer_type) {
				if (!value.has_type) {
					_set_error("The assigned value doesn't have a set type; the variable type can't be inferred.", m.line);
					return;
				}
				if (_is_void(value)) {
					_set_error("The variable type cannot be inferred because its value is \"null\".", m.line);
					return;
				}
				m.data_type = value;
				m.data_type.is_constant = false;
			}
		}

		if (m.data_type.has_type && m._export.type != Variant::NIL) {
			const DataType hint = _type_from_property(m._export, true);
			if (!_is_type_compatible(m.data_type, hint, true)) {
				_set_error("The export hint's type (" + hint.to_string() + ") doesn't match the variable's type (" + m.data_type.to_string() + ").", m.line);
				return;
			}
		}

		if (m.setter == StringName() && m.getter == StringName()) {
			continue;
		}
		const String member_type = m.data_type.to_string();
		bool setter_found = false;
		bool getter_found = false;
		for (int j = 0; j < p_class->functions.size() && !(setter_found && getter_found); j++) {
			const FunctionNode *f = p_class->functions[j];
			const String see = " See \"" + String(f->name) + "()\" definition at line " + itos(f->line) + ".";
			const int required = f->arguments.size() - f->default_values.size();
			if (f->name == m.setter) {
				setter_found = true;
				if (required != 1 && !(required == 0 && f->default_values.size() > 0)) {
					_set_error("The setter function needs to receive exactly 1 argument." + see, m.line);
					return;
				}
				const DataType arg_type = f->argument_types.size() > 0 ? f->argument_types[0] : DataType();
				if (!_is_type_compatible(m.data_type, arg_type)) {
					_set_error("The setter argument's type (" + arg_type.to_string() + ") doesn't match the variable's type (" + member_type + ")." + see, m.line);
					return;
				}
			} else if (f->name == m.getter) {
				getter_found = true;
				if (required > 0) {
					_set_error("The getter function can't receive arguments." + see, m.line);
					return;
				}
				if (!_is_type_compatible(m.data_type, f->get_datatype())) {
					_set_error("The getter return type (" + f->get_datatype().to_string() + ") doesn't match the variable's type (" + member_type + ")." + see, m.line);
					return;
				}
			}
		}
		if ((getter_found || m.getter == StringName()) && (setter_found || m.setter == StringName())) {
			continue;
		}
		for (int j = 0; j < p_class->static_functions.size(); j++) {
			const FunctionNode *f = p_class->static_functions[j];
			const String see = " See \"" + String(f->name) + "()\" definition at line " + itos(f->line) + ".";
			if (m.setter != StringName() && f->name == m.setter) {
				_set_error("The setter can't be a static function." + see, m.line);
				return;
			}
			if (m.getter != StringName() && f->name == m.getter) {
				_set_error("The getter can't be a static function." + see, m.line);
				return;
			}
		}
		if (!setter_found && m.setter != StringName()) {
			_set_error("The setter function isn't defined.", m.line);
			return;
		}
		if (!getter_found && m.getter != StringName()) {
			_set_error("The getter function isn't defined.", m.line);
			return;
		}
	}

	// Signals may not reuse a name a parent declares.
	DataType base = p_class->base_type;
	while (base.kind == DataType::CLASS && base.class_type) {
		const ClassNode *parent = base.class_type;
		for (int i = 0; i < p_class->_signals.size(); i++) {
			for (int j = 0; j < parent->_signals.size(); j++) {
				if (p_class->_signals[i].name == parent->_signals[j].name) {
					_set_error("The signal \"" + String(p_class->_signals[i].name) + "\" already exists in a parent class.", p_class->_signals[i].line);
					return;
				}
			}
		}
		base = parent->base_type;
	}
	StringName native;
	if (base.kind == DataType::SCRIPT || base.kind == DataType::QNSCRIPT) {
		Ref<Script> scr = base.script_type;
		if (scr.is_valid() && scr->is_valid()) {
			native = scr->get_instance_base_type();
			for (int i = 0; i < p_class->_signals.size(); i++) {
				if (scr->has_script_signal(p_class->_signals[i].name)) {
					_set_error("The signal \"" + String(p_class->_signals[i].name) + "\" already exists in a parent class.", p_class->_signals[i].line);
					return;
				}
			}
		}
	} else if (base.kind == DataType::NATIVE) {
		native = base.native_type;
	}
	if (native != StringName()) {
		for (int i = 0; i < p_class->_signals.size(); i++) {
			if (ClassDB::has_signal(native, p_class->_signals[i].name)) {
				_set_error("The signal \"" + String(p_class->_signals[i].name) + "\" already exists in a parent class.", p_class->_signals[i].line);
				return;
			}
		}
	}

	for (int i = 0; i < p_class->subclasses.size(); i++) {
		current_class = p_class->subclasses[i];
		_check_class_level_types(current_class);
		if (error_set) {
			return;
		}
		current_class = p_class;
	}
}

// The type as the parent signature shown in a mismatch writes it.
static String _signature_type_text(const QNScriptParser::DataType &p_type) {
	const String text = p_type.to_string();
	return text == "null" || text == "var" ? String("Variant") : text;
}

void QNScriptParser::_check_function_types(FunctionNode *p_function) {
	p_function->return_type = _resolve_type(p_function->return_type, p_function->line);

	const int defaults_start = p_function->arguments.size() - p_function->default_values.size();
	for (int i = 0; i < p_function->arguments.size(); i++) {
		DataType &arg_type = p_function->argument_types.write[i];
		if (i < defaults_start) {
			arg_type = _resolve_type(arg_type, p_function->line);
		} else {
			Node *def = p_function->default_values[i - defaults_start];
			if (!def || def->type != Node::TYPE_OPERATOR) {
				_set_error("Parser bug: invalid argument default value.", p_function->line, p_function->column);
				return;
			}
			OperatorNode *op = static_cast<OperatorNode *>(def);
			if (op->op != OperatorNode::OP_ASSIGN || op->arguments.size() != 2) {
				_set_error("Parser bug: invalid argument default value operation.", p_function->line);
				return;
			}
			const DataType def_type = _reduce_node_type(op->arguments[1]);
			if (arg_type.infer_type) {
				arg_type = def_type;
				arg_type.is_constant = false;
			} else {
				arg_type = _resolve_type(arg_type, p_function->line);
				if (!_is_type_compatible(arg_type, def_type, true)) {
					_set_error("Value type (" + def_type.to_string() + ") doesn't match the type of argument '" + String(p_function->arguments[i]) + "' (" + arg_type.to_string() + ").", p_function->line);
				}
			}
		}

		const String arg_name = p_function->arguments[i];
		if (i < p_function->arguments_usage.size() && p_function->arguments_usage[i] == 0 && !arg_name.begins_with("_")) {
			_add_warning(QNScriptWarning::UNUSED_ARGUMENT, p_function->line, p_function->name, arg_name);
		}
		for (int j = 0; j < current_class->variables.size(); j++) {
			if (current_class->variables[j].identifier == p_function->arguments[i]) {
				_add_warning(QNScriptWarning::SHADOWED_VARIABLE, p_function->line, arg_name, itos(current_class->variables[j].line));
			}
		}
	}

	if (p_function->name != StringName("_init")) {
		DataType parent = current_class->base_type;
		DataType parent_return;
		List<DataType> parent_args;
		int parent_defaults = 0;
		bool parent_static = false;
		bool parent_vararg = false;
		if (_get_function_signature(parent, p_function->name, parent_return, parent_args, parent_defaults, parent_static, parent_vararg)) {
			const int extra = p_function->arguments.size() - parent_args.size();
			bool valid = parent_static == p_function->_static && parent_return == p_function->return_type && extra >= 0 && p_function->default_values.size() >= parent_defaults + extra;
			int i = 0;
			for (const List<DataType>::Element *E = parent_args.front(); valid && E; E = E->next(), i++) {
				valid = E->get() == p_function->argument_types[i];
			}
			if (!valid) {
				String signature = parent_return.has_type ? parent_return.to_string() : String("Variant");
				if (signature == "null") {
					signature = "void";
				}
				signature += " " + String(p_function->name) + "(";
				const int first_default = parent_args.size() - parent_defaults;
				i = 0;
				for (const List<DataType>::Element *E = parent_args.front(); E; E = E->next(), i++) {
					signature += (i > 0 ? ", " : "") + _signature_type_text(E->get());
					if (i == first_default) {
						signature += "=default";
					}
				}
				signature += ")";
				_set_error("The function signature doesn't match the parent. Parent signature is: \"" + signature + "\".", p_function->line);
				return;
			}
		}
	}

	if (p_function->name == "_init" && p_function->return_type.has_type && !_is_void(p_function->return_type)) {
		_set_error("The constructor can't return a value.", p_function->line);
		return;
	}
	if (p_function->return_type.has_type && !_is_void(p_function->return_type) && p_function->body && !p_function->body->has_return) {
		_set_error("A non-void function must return a value in all possible paths.", p_function->line);
		return;
	}
	if (p_function->has_yield) {
		p_function->return_type.has_type = false;
		p_function->return_type.may_yield = true;
	}
}

void QNScriptParser::_check_class_blocks_types(ClassNode *p_class) {
	for (int pass = 0; pass < 2; pass++) {
		const Vector<FunctionNode *> &functions = pass == 0 ? p_class->static_functions : p_class->functions;
		for (int i = 0; i < functions.size(); i++) {
			current_function = functions[i];
			current_block = current_function->body;
			_mark_line_as_safe(current_function->line);
			if (current_block) {
				_check_block_types(current_block);
			}
			current_function = nullptr;
			current_block = nullptr;
			if (error_set) {
				return;
			}
		}
	}

	for (int i = 0; i < p_class->variables.size(); i++) {
		if (p_class->variables[i].usages == 0) {
			_add_warning(QNScriptWarning::UNUSED_CLASS_VARIABLE, p_class->variables[i].line, p_class->variables[i].identifier);
		}
	}
	for (int i = 0; i < p_class->_signals.size(); i++) {
		if (p_class->_signals[i].emissions == 0) {
			_add_warning(QNScriptWarning::UNUSED_SIGNAL, p_class->_signals[i].line, p_class->_signals[i].name);
		}
	}

	for (int i = 0; i < p_class->subclasses.size(); i++) {
		current_class = p_class->subclasses[i];
		_check_class_blocks_types(current_class);
		if (error_set) {
			return;
		}
		current_class = p_class;
	}
}

void QNScriptParser::_check_block_types(BlockNode *p_block) {
	Node *last_var_assign = nullptr;

	for (int s = 0; s < p_block->statements.size(); s++) {
		Node *statement = p_block->statements[s];
		const int line = statement->line;
		switch (statement->type) {
			case Node::TYPE_NEWLINE:
			case Node::TYPE_BREAKPOINT:
				break;
			case Node::TYPE_ASSERT: {
				AssertNode *an = static_cast<AssertNode *>(statement);
				_mark_line_as_safe(line);
				_reduce_node_type(an->condition);
				_reduce_node_type(an->message);
			} break;
			case Node::TYPE_LOCAL_VAR: {
				LocalVarNode *lv = static_cast<LocalVarNode *>(statement);
				lv->datatype = _resolve_type(lv->datatype, line);
				_mark_line_as_safe(line);
				last_var_assign = lv->assign;
				if (!lv->assign) {
					break;
				}
				if (lv->assign_op && lv->assign_op->arguments.size() > 0) {
					lv->assign_op->arguments[0]->set_datatype(lv->datatype);
				}
				const DataType value = _reduce_node_type(lv->assign);

				if (_is_void(value) && _is_call(lv->assign)) {
					_add_warning(QNScriptWarning::VOID_ASSIGNMENT, line, _get_callee_name(lv->assign));
				}
				if (lv->datatype.has_type && value.may_yield && lv->assign->type == Node::TYPE_OPERATOR) {
					_add_warning(QNScriptWarning::FUNCTION_MAY_YIELD, line, _get_callee_name(lv->assign));
				}
				for (int i = 0; i < current_class->variables.size(); i++) {
					if (current_class->variables[i].identifier == lv->name) {
						_add_warning(QNScriptWarning::SHADOWED_VARIABLE, line, lv->name, itos(current_class->variables[i].line));
					}
				}

				const AssignCheck check = _check_assignment(lv->datatype, value, line, true, lv->assign, lv->assign_op);
				if (check == ASSIGN_CONVERTED && lv->datatype.builtin_type == Variant::INT && value.builtin_type == Variant::REAL) {
					_add_warning(QNScriptWarning::NARROWING_CONVERSION, line);
				}
				if (check == ASSIGN_INVALID) {
					_set_error("The assigned value type (" + value.to_string() + ") doesn't match the variable's type (" + lv->datatype.to_string() + ").", line);
					return;
				}
				if (lv->datatype.infer_type) {
					if (!value.has_type) {
						_set_error("The assigned value doesn't have a set type; the variable type can't be inferred.", line);
						return;
					}
					if (_is_void(value)) {
						_set_error("The variable type cannot be inferred because its value is \"null\".", line);
						return;
					}
					lv->datatype = value;
					lv->datatype.is_constant = false;
				}
				if (lv->datatype.has_type && !value.has_type) {
					_mark_line_as_unsafe(line);
				}
			} break;
			case Node::TYPE_OPERATOR: {
				OperatorNode *op = static_cast<OperatorNode *>(statement);
				switch (op->op) {
					case OperatorNode::OP_CALL:
					case OperatorNode::OP_PARENT_CALL: {
						_mark_line_as_safe(line);
						const DataType result = _reduce_function_call_type(op);
						if (result.has_type && !_is_void(result)) {
							const String callee = _get_callee_name(op);
							_add_warning(QNScriptWarning::RETURN_VALUE_DISCARDED, line, callee.empty() ? String("<undetected name>") : callee);
						}
						if (error_set) {
							return;
						}
					} break;
					case OperatorNode::OP_YIELD: {
						_mark_line_as_safe(line);
						_reduce_node_type(op);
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
						if (op->arguments.size() < 2) {
							_set_error("Parser bug: operation without enough arguments.", line, op->column);
							return;
						}
						if (op->arguments[1] == last_var_assign) {
							// The store of a local's initial value, checked with the local.
							break;
						}
						_mark_line_as_safe(line);
						const DataType target = _reduce_node_type(op->arguments[0]);
						if (error_set) {
							return;
						}
						if (check_types && !target.has_type && op->arguments[0]->type == Node::TYPE_OPERATOR) {
							_mark_line_as_unsafe(line);
						}
						if (check_types && target.is_constant) {
							_set_error("Can't assign a new value to a constant.", line);
							return;
						}

						DataType value;
						if (op->op == OperatorNode::OP_ASSIGN) {
							value = _reduce_node_type(op->arguments[1]);
						} else {
							const DataType operand = _reduce_node_type(op->arguments[1]);
							if (!operand.has_type) {
								_mark_line_as_unsafe(line);
								break;
							}
							const Variant::Operator var_op = _get_variant_operation(op->op);
							bool valid = false;
							value = _get_operation_type(var_op, target, operand, valid);
							if (check_types && !valid) {
								_set_error("Invalid operand types (\"" + target.to_string() + "\" and \"" + operand.to_string() + "\") to assignment operator \"" + Variant::get_operator_name(var_op) + "\".", line);
								return;
							}
						}

						if (_is_void(value) && _is_call(op->arguments[1])) {
							_add_warning(QNScriptWarning::VOID_ASSIGNMENT, line, _get_callee_name(op->arguments[1]));
						}
						if (target.has_type && value.may_yield && op->arguments[1]->type == Node::TYPE_OPERATOR) {
							_add_warning(QNScriptWarning::FUNCTION_MAY_YIELD, line, _get_callee_name(op->arguments[1]));
						}

						bool typed = target.has_type && value.has_type;
						if (check_types) {
							Node *assigned = op->arguments[1];
							const AssignCheck check = _check_assignment(target, value, line, op->op == OperatorNode::OP_ASSIGN, assigned, op);
							if (check == ASSIGN_INVALID) {
								_set_error("The assigned value's type (" + value.to_string() + ") doesn't match the variable's type (" + target.to_string() + ").", line);
								return;
							}
							typed = (check == ASSIGN_OK && typed) || (check == ASSIGN_CONVERTED && op->op == OperatorNode::OP_ASSIGN);
							if (check == ASSIGN_CONVERTED && target.builtin_type == Variant::INT && value.builtin_type == Variant::REAL) {
								_add_warning(QNScriptWarning::NARROWING_CONVERSION, line);
							}
						}
						if (!value.has_type && (op->op != OperatorNode::OP_ASSIGN || target.has_type || op->arguments[0]->type == Node::TYPE_OPERATOR)) {
							_mark_line_as_unsafe(line);
						}
						op->datatype.has_type = typed;
					} break;
					default: {
						_mark_line_as_safe(line);
						_reduce_node_type(op);
						_add_warning(op->op == OperatorNode::OP_TERNARY_IF ? QNScriptWarning::STANDALONE_TERNARY : QNScriptWarning::STANDALONE_EXPRESSION, line);
					} break;
				}
			} break;
			case Node::TYPE_CONTROL_FLOW: {
				ControlFlowNode *cf = static_cast<ControlFlowNode *>(statement);
				_mark_line_as_safe(line);
				if (cf->cf_type == ControlFlowNode::CF_RETURN) {
					const DataType function_type = current_function ? current_function->get_datatype() : DataType();
					DataType value;
					const bool has_value = cf->arguments.size() > 0 && cf->arguments[0];
					if (has_value) {
						value = _reduce_node_type(cf->arguments[0]);
						if (error_set) {
							return;
						}
					}
					if (!function_type.has_type) {
						break;
					}
					if (_is_void(function_type)) {
						if (has_value) {
							_set_error("A void function cannot return a value.", line, cf->column);
							return;
						}
					} else if (!has_value) {
						_set_error("A non-void function must return a value.", line, cf->column);
						return;
					} else if (!_is_type_compatible(function_type, value)) {
						_set_error("The returned value type (" + value.to_string() + ") doesn't match the function return type (" + function_type.to_string() + ").", line, cf->column);
						return;
					}
				} else if (cf->cf_type == ControlFlowNode::CF_MATCH) {
					if (cf->match) {
						_transform_match_statment(cf->match);
					}
				} else {
					if (cf->body_else) {
						_mark_line_as_safe(cf->body_else->line);
					}
					for (int i = 0; i < cf->arguments.size(); i++) {
						_reduce_node_type(cf->arguments[i]);
					}
				}
			} break;
			case Node::TYPE_CONSTANT: {
				// A string on its own line serves as a comment.
				if (static_cast<ConstantNode *>(statement)->value.get_type() == Variant::STRING) {
					break;
				}
				_mark_line_as_safe(line);
				_reduce_node_type(statement);
				_add_warning(QNScriptWarning::STANDALONE_EXPRESSION, line);
			} break;
			default: {
				_mark_line_as_safe(line);
				_reduce_node_type(statement);
				_add_warning(QNScriptWarning::STANDALONE_EXPRESSION, line);
			} break;
		}
	}

	for (List<BlockNode *>::Element *E = p_block->child_blocks.front(); E; E = E->next()) {
		current_block = E->get();
		_check_block_types(current_block);
		current_block = p_block;
		if (error_set) {
			return;
		}
	}

	for (Map<StringName, LocalVarNode *>::Element *E = p_block->variables.front(); E; E = E->next()) {
		const LocalVarNode *lv = E->get();
		if (String(lv->name).begins_with("_")) {
			continue;
		}
		if (lv->usages == 0) {
			_add_warning(QNScriptWarning::UNUSED_VARIABLE, lv->line, lv->name);
		} else if (lv->assignments == 0) {
			_add_warning(QNScriptWarning::UNASSIGNED_VARIABLE, lv->line, lv->name);
		}
	}
}
