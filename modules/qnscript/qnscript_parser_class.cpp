#include "core/class_db.h"
#include "core/engine.h"
#include "core/io/multiplayer_api.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "core/resource.h"
#include "core/script_language.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

typedef QNScriptTokenizer QNTok;

// The network modes an rpc keyword gives the next member or function.
enum {
	RPC_MODE_DISABLED = MultiplayerAPI::RPC_MODE_DISABLED,
	RPC_MODE_REMOTE = MultiplayerAPI::RPC_MODE_REMOTE,
	RPC_MODE_MASTER = MultiplayerAPI::RPC_MODE_MASTER,
	RPC_MODE_PUPPET = MultiplayerAPI::RPC_MODE_PUPPET,
	RPC_MODE_REMOTESYNC = MultiplayerAPI::RPC_MODE_REMOTESYNC,
	RPC_MODE_MASTERSYNC = MultiplayerAPI::RPC_MODE_MASTERSYNC,
	RPC_MODE_PUPPETSYNC = MultiplayerAPI::RPC_MODE_PUPPETSYNC,
};

// The checks a declaration makes against the names already in its class.
// Each returns true after reporting the clash.
bool QNScriptParser::_class_constant_clash(ClassNode *p_class, const StringName &p_name, const char *p_prefix, const char *p_at_line) {
	const Map<StringName, ClassNode::Constant>::Element *C = p_class->constant_expressions.find(p_name);
	if (!C) {
		return false;
	}
	_set_error(String(p_prefix) + String(p_name) + "\" already exists in this class (at line" + p_at_line + itos(C->get().expression->line) + ").");
	return true;
}

bool QNScriptParser::_class_variable_clash(ClassNode *p_class, const StringName &p_name, const char *p_prefix, const char *p_at_line) {
	for (int i = 0; i < p_class->variables.size(); i++) {
		if (p_class->variables[i].identifier == p_name) {
			_set_error(String(p_prefix) + String(p_name) + "\" already exists in this class (at line" + p_at_line + itos(p_class->variables[i].line) + ").");
			return true;
		}
	}
	return false;
}

bool QNScriptParser::_class_subclass_clash(ClassNode *p_class, const StringName &p_name) {
	for (int i = 0; i < p_class->subclasses.size(); i++) {
		if (p_class->subclasses[i]->name == p_name) {
			_set_error("A class named \"" + String(p_name) + "\" already exists in this class (at line " + itos(p_class->subclasses[i]->line) + ").");
			return true;
		}
	}
	return false;
}

bool QNScriptParser::_is_rpc_keyword(int p_token) {
	switch (p_token) {
		case QNTok::TK_REMOTE:
		case QNTok::TK_MASTER:
		case QNTok::TK_PUPPET:
		case QNTok::TK_SLAVE:
		case QNTok::TK_SYNC:
		case QNTok::TK_REMOTESYNC:
		case QNTok::TK_MASTERSYNC:
		case QNTok::TK_PUPPETSYNC:
			return true;
		default:
			return false;
	}
}

void QNScriptParser::_set_completion_point(CompletionType p_type) {
	completion_type = p_type;
	completion_class = current_class;
	completion_function = current_function;
	completion_line = tokenizer->get_token_line();
	completion_block = current_block;
	completion_found = true;
	completion_ident_is_call = false;
}

void QNScriptParser::_parse_class(ClassNode *p_class) {
	const int indent = indent_level.back()->get().indent;

	while (true) {
		const QNTok::Token token = tokenizer->get_token();
		if (error_set) {
			return;
		}
		if (indent_level.back()->get().indent < indent) {
			p_class->end_line = tokenizer->get_token_line();
			return;
		}

		bool go_on = true;
		switch (token) {
			case QNTok::TK_NEWLINE: {
				if (!_parse_newline()) {
					if (!error_set) {
						p_class->end_line = tokenizer->get_token_line();
					}
					return;
				}
			} break;
			case QNTok::TK_EOF: {
				p_class->end_line = tokenizer->get_token_line();
				return;
			}
			case QNTok::TK_ERROR: {
				return;
			}
			case QNTok::TK_PASS:
			case QNTok::TK_CURSOR: {
				tokenizer->advance();
			} break;
			case QNTok::TK_CONSTANT: {
				// A string alone serves as a comment.
				const Variant::Type type = tokenizer->get_token_constant().get_type();
				if (type != Variant::STRING) {
					_set_error("Unexpected constant of type: " + Variant::get_type_name(type));
					return;
				}
				tokenizer->advance();
			} break;
			case QNTok::TK_CLASS: {
				go_on = _parse_inner_class(p_class);
			} break;
			case QNTok::TK_CLASS_NAME: {
				go_on = _parse_class_name(p_class);
			} break;
			case QNTok::TK_EXTENDS: {
				if (safe_lines) {
					safe_lines->insert(tokenizer->get_token_line());
				}
				_parse_extends(p_class);
				if (error_set) {
					return;
				}
				if (tokenizer->get_token() == QNTok::TK_SEMICOLON) {
					tokenizer->advance();
				} else if (tokenizer->get_token() != QNTok::TK_NEWLINE && tokenizer->get_token() != QNTok::TK_EOF) {
					_set_end_statement_error("extends");
					return;
				}
			} break;
			case QNTok::TK_TOOL: {
				if (p_class->tool) {
					_set_error("The \"tool\" keyword can only be present once per script.");
					return;
				}
				p_class->tool = true;
				tokenizer->advance();
			} break;
			case QNTok::TK_ONREADY: {
				// The member sees the keyword as the token before "var".
				tokenizer->advance();
				if (tokenizer->get_token() != QNTok::TK_VAR) {
					_set_error("Expected \"var\".");
					return;
				}
			} break;
			case QNTok::TK_STATIC: {
				tokenizer->advance();
				if (tokenizer->get_token() != QNTok::TK_FUNC) {
					_set_error("Expected \"func\".");
					return;
				}
				go_on = _parse_function(p_class);
			} break;
			case QNTok::TK_FUNC: {
				go_on = _parse_function(p_class);
			} break;
			case QNTok::TK_EXPORT: {
				go_on = _parse_export(p_class);
			} break;
			case QNTok::TK_VAR: {
				go_on = _parse_member_variable(p_class);
			} break;
			case QNTok::TK_CONST: {
				go_on = _parse_class_constant(p_class);
			} break;
			case QNTok::TK_ENUM: {
				go_on = _parse_enum(p_class);
			} break;
			case QNTok::TK_SIGNAL: {
				go_on = _parse_signal(p_class);
			} break;
			default: {
				if (_is_rpc_keyword(token)) {
					go_on = _parse_rpc_keyword();
					break;
				}
				String message = "Unexpected token: " + String(QNTok::get_token_name(token));
				if (token == QNTok::TK_IDENTIFIER) {
					_set_completion_point(COMPLETION_IDENTIFIER);
					message += ":" + String(tokenizer->get_token_identifier());
				}
				_set_error(message);
				return;
			}
		}
		if (!go_on) {
			return;
		}
	}
}

bool QNScriptParser::_parse_inner_class(ClassNode *p_class) {
	if (tokenizer->get_token(1) != QNTok::TK_IDENTIFIER) {
		_set_error("\"class\" syntax: \"class <Name>:\" or \"class <Name> extends <BaseClass>:\"");
		return false;
	}
	const StringName name = tokenizer->get_token_identifier(1);
	tokenizer->advance(2);

	if (ClassDB::class_exists(name) || ClassDB::class_exists("_" + String(name))) {
		_set_error("The class \"" + String(name) + "\" shadows a native class.");
		return false;
	}
	if (ScriptServer::is_global_class(name)) {
		_set_error("Can't override name of the unique global class \"" + String(name) + "\". It already exists at: " + ScriptServer::get_global_class_path(name));
		return false;
	}
	for (ClassNode *outer = p_class; outer; outer = outer->owner) {
		for (int i = 0; i < outer->subclasses.size(); i++) {
			if (outer->subclasses[i]->name == name) {
				_set_error("Another class named \"" + String(name) + "\" already exists in this scope (at line " + itos(outer->subclasses[i]->line) + ").");
				return false;
			}
		}
		const Map<StringName, ClassNode::Constant>::Element *C = outer->constant_expressions.find(name);
		if (C) {
			_set_error("A constant named \"" + String(name) + "\" already exists in the outer class scope (at line" + itos(C->get().expression->line) + ").");
			return false;
		}
		for (int i = 0; i < outer->variables.size(); i++) {
			if (outer->variables[i].identifier == name) {
				_set_error("A variable named \"" + String(name) + "\" already exists in the outer class scope (at line " + itos(outer->variables[i].line) + ").");
				return false;
			}
		}
	}

	ClassNode *inner = alloc_node<ClassNode>();
	inner->initializer = alloc_node<BlockNode>();
	inner->initializer->parent_class = inner;
	inner->ready = alloc_node<BlockNode>();
	inner->ready->parent_class = inner;
	inner->name = name;
	inner->owner = p_class;
	p_class->subclasses.push_back(inner);

	if (tokenizer->get_token() == QNTok::TK_EXTENDS) {
		_parse_extends(inner);
		if (error_set) {
			return false;
		}
	}
	if (!_enter_indent_block()) {
		_set_error("Indented block expected.");
		return false;
	}
	// Classes nest like blocks: a hostile file ends in an error, not deep
	// recursion.
	if (!_enter_nesting()) {
		return false;
	}
	NestingScope nesting_scope{ nesting };
	current_class = inner;
	_parse_class(inner);
	current_class = p_class;
	return !error_set;
}

bool QNScriptParser::_parse_class_name(ClassNode *p_class) {
	if (safe_lines) {
		safe_lines->insert(tokenizer->get_token_line());
	}
	if (p_class->owner) {
		_set_error("\"class_name\" is only valid for the main class namespace.");
		return false;
	}
	if (self_path.begins_with("res://") && self_path.find("::") != -1) {
		_set_error("\"class_name\" isn't allowed in built-in scripts.");
		return false;
	}
	if (tokenizer->get_token(1) != QNTok::TK_IDENTIFIER) {
		_set_error("\"class_name\" syntax: \"class_name <UniqueName>\"");
		return false;
	}
	if (p_class->classname_used) {
		_set_error("\"class_name\" can only be present once per script.");
		return false;
	}
	const StringName name = tokenizer->get_token_identifier(1);
	p_class->classname_used = true;
	p_class->name = name;

	if (!self_path.empty() && ScriptServer::is_global_class(name) && ScriptServer::get_global_class_path(name) != self_path) {
		_set_error("Unique global class \"" + String(name) + "\" already exists at path: " + ScriptServer::get_global_class_path(name));
		return false;
	}
	if (ClassDB::class_exists(name)) {
		_set_error("The class \"" + String(name) + "\" shadows a native class.");
		return false;
	}
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const String autoload = "autoload/" + String(name);
	if (ps && ps->has_setting(autoload) && String(ps->get_setting(autoload)).begins_with("*")) {
		_set_error("The class \"" + String(name) + "\" conflicts with the AutoLoad singleton of the same name, and is therefore redundant. Remove the class_name declaration to fix this error.");
		return false;
	}
	tokenizer->advance(2);

	if (tokenizer->get_token() == QNTok::TK_COMMA) {
		tokenizer->advance();
		if (tokenizer->get_token() != QNTok::TK_CONSTANT || tokenizer->get_token_constant().get_type() != Variant::STRING) {
			_set_error("The optional parameter after \"class_name\" must be a string constant file path to an icon.");
			return false;
		}
	} else {
		if (tokenizer->get_token() == QNTok::TK_CONSTANT) {
			_set_error("The class icon must be separated by a comma.");
			return false;
		}
		return true;
	}

	// Only the editor shows the icon, so only it checks the file.
	if (Engine::get_singleton() && Engine::get_singleton()->is_editor_hint()) {
		const String icon = tokenizer->get_token_constant();
		String tested = icon;
		if (icon.is_rel_path()) {
			tested = self_path.get_base_dir().plus_file(icon).simplify_path();
		}
		if (!FileAccess::exists(tested)) {
			_set_error("No class icon found at: " + tested);
			return false;
		}
		p_class->icon_path = icon;
	}
	tokenizer->advance();
	return true;
}

bool QNScriptParser::_parse_rpc_keyword() {
	const QNTok::Token keyword = tokenizer->get_token();
	const int line = tokenizer->get_token_line();
	tokenizer->advance();

	int mode = RPC_MODE_DISABLED;
	bool func_with_export = false;
	switch (keyword) {
		case QNTok::TK_REMOTE:
			mode = RPC_MODE_REMOTE;
			break;
		case QNTok::TK_MASTER:
			mode = RPC_MODE_MASTER;
			break;
		case QNTok::TK_SLAVE:
			_add_warning(QNScriptWarning::DEPRECATED_KEYWORD, line, "slave", "puppet");
			mode = RPC_MODE_PUPPET;
			break;
		case QNTok::TK_PUPPET:
			mode = RPC_MODE_PUPPET;
			break;
		case QNTok::TK_SYNC:
		case QNTok::TK_REMOTESYNC:
			mode = RPC_MODE_REMOTESYNC;
			func_with_export = true;
			break;
		case QNTok::TK_MASTERSYNC:
			mode = RPC_MODE_MASTERSYNC;
			func_with_export = true;
			break;
		default:
			mode = RPC_MODE_PUPPETSYNC;
			func_with_export = true;
			break;
	}

	const bool export_pending = current_export.type != Variant::NIL;
	const QNTok::Token next = tokenizer->get_token();
	if (next != QNTok::TK_VAR && !(next == QNTok::TK_FUNC && (func_with_export || !export_pending))) {
		_set_error(export_pending ? "Expected \"var\"." : "Expected \"var\" or \"func\".");
		return false;
	}
	rpc_mode = mode;
	return true;
}

bool QNScriptParser::_parse_member_variable(ClassNode *p_class) {
	ClassNode::Member member;
	const QNTok::Token before = tokenizer->get_token(-1);

	if (current_export.type != Variant::NIL) {
		member._export = current_export;
		current_export = PropertyInfo();
	}

	tokenizer->advance();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("Expected an identifier for the member variable name.");
		return false;
	}
	member.identifier = tokenizer->get_token_literal();
	member._export.name = member.identifier;
	member.line = tokenizer->get_token_line();
	member.usages = 0;
	member.rpc_mode = rpc_mode;

	if (_class_constant_clash(current_class, member.identifier, "A constant named \"", ": ") ||
	    _class_variable_clash(current_class, member.identifier, "Variable \"", ": ") ||
	    _class_subclass_clash(current_class, member.identifier)) {
		return false;
	}
	for (const Vector<FunctionNode *> *list : { &current_class->functions, &current_class->static_functions }) {
		for (int i = 0; i < list->size(); i++) {
			if ((*list)[i]->name == member.identifier) {
				_add_warning(QNScriptWarning::VARIABLE_CONFLICTS_FUNCTION, member.line, member.identifier);
				break;
			}
		}
	}

	tokenizer->advance();
	rpc_mode = RPC_MODE_DISABLED;

	if (tokenizer->get_token() == QNTok::TK_COLON) {
		if (tokenizer->get_token(1) == QNTok::TK_OP_ASSIGN) {
			member.data_type.infer_type = true;
			tokenizer->advance();
		} else if (!_parse_type(member.data_type)) {
			_set_error("Expected a type for the class variable.");
			return false;
		}
	}

	const bool bare_export = before == QNTok::TK_EXPORT;
	if (bare_export && member.data_type.has_type) {
		const DataType &dt = member.data_type;
		if (dt.kind == DataType::NATIVE && ClassDB::is_parent_class(dt.native_type, "Resource")) {
			member._export.type = Variant::OBJECT;
			member._export.hint = PROPERTY_HINT_RESOURCE_TYPE;
			member._export.hint_string = dt.native_type;
			member._export.class_name = dt.native_type;
			member._export.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
		} else if (dt.kind == DataType::BUILTIN) {
			member._export.type = dt.builtin_type;
			member._export.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
		} else {
			_set_error("Invalid export type. Only built-in and native resource types can be exported.", member.line);
			return false;
		}
	}

	Variant::CallError ce;
	member.default_value = Variant::construct(member._export.type, nullptr, 0, ce);

	Node *value = nullptr;
	int assign_line = -1;
	if (tokenizer->get_token() == QNTok::TK_OP_ASSIGN) {
		assign_line = tokenizer->get_token_line();
		tokenizer->advance();

		value = _parse_and_reduce_expression(p_class, false, bare_export || member._export.type != Variant::NIL);
		if (!value) {
			return _recover_from_completion();
		}

		if (before != QNTok::TK_ONREADY && value->type == Node::TYPE_OPERATOR) {
			const OperatorNode *op = static_cast<const OperatorNode *>(value);
			if (op->op == OperatorNode::OP_CALL && op->arguments.size() >= 2 && op->arguments[0]->type == Node::TYPE_SELF &&
			    op->arguments[1]->type == Node::TYPE_IDENTIFIER && static_cast<const IdentifierNode *>(op->arguments[1])->name == "get_node") {
				_set_error("Use \"onready var " + String(member.identifier) + " = get_node(...)\" instead.");
				return false;
			}
		}
		member.expression = value;

		if (bare_export && !member.data_type.has_type) {
			if (value->type != Node::TYPE_CONSTANT) {
				_set_error("Type-less export needs a constant expression assigned to infer type.");
				return false;
			}
			const Variant &v = static_cast<ConstantNode *>(value)->value;
			if (v.get_type() == Variant::NIL) {
				_set_error("Can't accept a null constant expression for inferring export type.");
				return false;
			}
			if (!_reduce_export_var_type(v, member.line)) {
				return false;
			}
			member._export.type = v.get_type();
			member._export.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
			if (v.get_type() == Variant::OBJECT) {
				Resource *res = Object::cast_to<Resource>(v.operator Object *());
				if (!res) {
					_set_error("The exported constant isn't a type or resource.");
					return false;
				}
				member._export.hint = PROPERTY_HINT_RESOURCE_TYPE;
				member._export.hint_string = res->get_class();
			}
		}

		if (value->type == Node::TYPE_CONSTANT) {
			const Variant &v = static_cast<ConstantNode *>(value)->value;
			const Variant::Type export_type = member._export.type;
			if (export_type != Variant::NIL) {
				if (v.get_type() != Variant::NIL && v.get_type() != export_type) {
					if (!Variant::can_convert(v.get_type(), export_type)) {
						_set_error("Can't convert the provided value to the export type.");
						return false;
					}
					member.default_value = v;
					if (!member.data_type.has_type) {
						_add_warning(QNScriptWarning::EXPORT_HINT_TYPE_MISTMATCH, member.line, Variant::get_type_name(v.get_type()), Variant::get_type_name(export_type));
					}
				} else {
					member.default_value = v;
				}
			} else if (member.data_type.has_type) {
				member.default_value = v;
			}
		}
	} else {
		if (bare_export && !member.data_type.has_type) {
			_set_error("Type-less export needs a constant expression assigned to infer type.");
			return false;
		}
		if (member.data_type.has_type) {
			value = _get_default_value_for_type(member.data_type);
		} else {
			DataType export_type;
			export_type.has_type = true;
			export_type.kind = DataType::BUILTIN;
			export_type.builtin_type = member._export.type;
			value = _get_default_value_for_type(export_type);
		}
	}

	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = member.identifier;
	id->datatype = member.data_type;
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OperatorNode::OP_INIT_ASSIGN;
	op->arguments.push_back(id);
	op->arguments.push_back(value);

	if (assign_line != -1) {
		NewLineNode *nl = alloc_node<NewLineNode>();
		nl->line = assign_line;
		BlockNode *target = before == QNTok::TK_ONREADY ? p_class->ready : p_class->initializer;
		target->statements.push_back(nl);
		target->statements.push_back(op);
	} else {
		p_class->initializer->statements.push_back(op);
	}
	member.initial_assignment = op;

	if (tokenizer->get_token() == QNTok::TK_SETGET) {
		tokenizer->advance();
		if (tokenizer->get_token() != QNTok::TK_COMMA) {
			if (tokenizer->is_token_literal()) {
				member.setter = tokenizer->get_token_literal();
				tokenizer->advance();
			} else {
				_set_error("Expected an identifier for the setter function after \"setget\".");
			}
		}
		if (!error_set && tokenizer->get_token() == QNTok::TK_COMMA) {
			tokenizer->advance();
			if (tokenizer->is_token_literal()) {
				member.getter = tokenizer->get_token_literal();
				tokenizer->advance();
			} else {
				_set_error("Expected an identifier for the getter function after \",\".");
			}
		}
	}

	p_class->variables.push_back(member);
	if (error_set) {
		return false;
	}

	if (!_end_statement()) {
		_set_end_statement_error("var");
		return false;
	}
	return true;
}

bool QNScriptParser::_parse_class_constant(ClassNode *p_class) {
	ClassNode::Constant constant;
	tokenizer->advance();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("Expected an identifier for the constant.");
		return false;
	}
	const StringName name = tokenizer->get_token_literal();
	const int line = tokenizer->get_token_line();

	if (_class_constant_clash(current_class, name, "Constant \"", " ") ||
	    _class_variable_clash(current_class, name, "A variable named \"", " ") ||
	    _class_subclass_clash(current_class, name)) {
		return false;
	}
	tokenizer->advance();

	if (tokenizer->get_token() == QNTok::TK_COLON) {
		if (tokenizer->get_token(1) == QNTok::TK_OP_ASSIGN) {
			constant.type.infer_type = true;
			tokenizer->advance();
		} else if (!_parse_type(constant.type)) {
			_set_error("Expected a type for the class constant.");
			return false;
		}
	}

	if (tokenizer->get_token() != QNTok::TK_OP_ASSIGN) {
		_set_error("Constants must be assigned immediately.");
		return false;
	}
	tokenizer->advance();

	Node *value = _parse_and_reduce_expression(p_class, true, true);
	if (!value) {
		return _recover_from_completion();
	}
	if (value->type != Node::TYPE_CONSTANT) {
		_set_error("Expected a constant expression.", line);
		return false;
	}
	value->line = line;
	constant.expression = value;
	p_class->constant_expressions.insert(name, constant);

	if (!_end_statement()) {
		_set_end_statement_error("const");
		return false;
	}
	return true;
}

bool QNScriptParser::_parse_enum(ClassNode *p_class) {
	Dictionary values;
	StringName enum_name;
	const int enum_line = tokenizer->get_token_line();
	tokenizer->advance();

	if (tokenizer->is_token_literal(0, true)) {
		enum_name = tokenizer->get_token_literal();
		if (_class_constant_clash(current_class, enum_name, "A constant named \"", " ") ||
		    _class_variable_clash(current_class, enum_name, "A variable named \"", " ") ||
		    _class_subclass_clash(current_class, enum_name)) {
			return false;
		}
		tokenizer->advance();
	}
	if (tokenizer->get_token() != QNTok::TK_CURLY_BRACKET_OPEN) {
		_set_error("Expected \"{\" in the enum declaration.");
		return false;
	}
	tokenizer->advance();

	int64_t last = -1;
	bool closed = false;
	while (!closed) {
		if (tokenizer->get_token() == QNTok::TK_NEWLINE) {
			tokenizer->advance();
		} else if (tokenizer->get_token() == QNTok::TK_CURLY_BRACKET_CLOSE) {
			tokenizer->advance();
			closed = true;
		} else if (tokenizer->is_token_literal(0, true)) {
			const StringName value_name = tokenizer->get_token_literal();
			tokenizer->advance();

			ConstantNode *value = nullptr;
			if (tokenizer->get_token() == QNTok::TK_OP_ASSIGN) {
				tokenizer->advance();
				Node *expr = _parse_expression(p_class, true, false, true);
				if (expr) {
					expr = _reduce_expression(expr, true);
				}
				if (!expr || error_set) {
					if (_recover_from_completion()) {
						break;
					}
					return false;
				}
				if (expr->type != Node::TYPE_CONSTANT) {
					_set_error("Expected a constant expression.");
					return false;
				}
				value = static_cast<ConstantNode *>(expr);
				if (value->value.get_type() != Variant::INT) {
					_set_error("Expected an integer value for \"enum\".");
					return false;
				}
				last = value->value;
			} else {
				last++;
				value = alloc_node<ConstantNode>();
				value->value = last;
				value->datatype = _type_from_variant(value->value);
			}

			if (tokenizer->get_token() == QNTok::TK_COMMA) {
				tokenizer->advance();
			} else if (tokenizer->is_token_literal(0, true)) {
				_set_error("Unexpected identifier.");
				return false;
			}

			if (enum_name != StringName()) {
				values[String(value_name)] = value->value;
			} else {
				if (_class_constant_clash(current_class, value_name, "A constant named \"", " ") ||
				    _class_variable_clash(current_class, value_name, "A variable named \"", " ") ||
				    _class_subclass_clash(current_class, value_name)) {
					return false;
				}
				ClassNode::Constant constant;
				constant.expression = value;
				constant.type.has_type = true;
				constant.type.kind = DataType::BUILTIN;
				constant.type.builtin_type = Variant::INT;
				p_class->constant_expressions.insert(value_name, constant);
			}
		} else if (tokenizer->get_token() == QNTok::TK_EOF) {
			_set_error("Unexpected end of file.");
			return false;
		} else {
			_set_error("Unexpected " + String(QNTok::get_token_name(tokenizer->get_token())) + ", expected an identifier.");
			return false;
		}
	}

	if (enum_name != StringName()) {
		ConstantNode *dict = alloc_node<ConstantNode>();
		dict->value = values;
		dict->datatype = _type_from_variant(dict->value);
		dict->line = enum_line;
		ClassNode::Constant constant;
		constant.expression = dict;
		constant.type = dict->datatype;
		p_class->constant_expressions.insert(enum_name, constant);
	}

	if (tokenizer->get_token() == QNTok::TK_SEMICOLON) {
		tokenizer->advance();
	} else if (tokenizer->get_token() != QNTok::TK_NEWLINE && tokenizer->get_token() != QNTok::TK_EOF) {
		_set_end_statement_error("enum");
		return false;
	}
	return true;
}

bool QNScriptParser::_parse_signal(ClassNode *p_class) {
	if (safe_lines) {
		safe_lines->insert(tokenizer->get_token_line());
	}
	tokenizer->advance();
	if (!tokenizer->is_token_literal()) {
		_set_error("Expected an identifier after \"signal\".");
		return false;
	}
	ClassNode::Signal sig;
	sig.name = tokenizer->get_token_literal();
	sig.line = tokenizer->get_token_line();
	sig.emissions = 0;
	for (int i = 0; i < current_class->_signals.size(); i++) {
		if (current_class->_signals[i].name == sig.name) {
			_set_error("The signal \"" + String(sig.name) + "\" already exists in this class (at line: " + itos(current_class->_signals[i].line) + ").");
			return false;
		}
	}
	tokenizer->advance();

	if (tokenizer->get_token() == QNTok::TK_PARENTHESIS_OPEN) {
		tokenizer->advance();
		while (true) {
			if (tokenizer->get_token() == QNTok::TK_NEWLINE) {
				tokenizer->advance();
				continue;
			}
			if (tokenizer->get_token() == QNTok::TK_PARENTHESIS_CLOSE) {
				tokenizer->advance();
				break;
			}
			if (!tokenizer->is_token_literal(0, true)) {
				_set_error("Expected an identifier in a \"signal\" argument.");
				return false;
			}
			sig.arguments.push_back(tokenizer->get_token_literal());
			tokenizer->advance();
			while (tokenizer->get_token() == QNTok::TK_NEWLINE) {
				tokenizer->advance();
			}
			if (tokenizer->get_token() == QNTok::TK_COMMA) {
				tokenizer->advance();
			} else if (tokenizer->get_token() != QNTok::TK_PARENTHESIS_CLOSE) {
				_set_error("Expected \",\" or \")\" after a \"signal\" parameter identifier.");
				return false;
			}
		}
	}
	p_class->_signals.push_back(sig);

	if (tokenizer->get_token() == QNTok::TK_SEMICOLON) {
		tokenizer->advance();
	} else if (tokenizer->get_token() != QNTok::TK_NEWLINE && tokenizer->get_token() != QNTok::TK_EOF) {
		_set_end_statement_error("signal");
		return false;
	}
	return true;
}
