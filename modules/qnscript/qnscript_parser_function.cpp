#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

typedef QNScriptTokenizer QNTok;

static void _skip_newlines(QNScriptTokenizer *p_tokenizer) {
	while (p_tokenizer->get_token() == QNTok::TK_NEWLINE) {
		p_tokenizer->advance();
	}
}

bool QNScriptParser::_parse_function(ClassNode *p_class) {
	pending_newline = -1;
	const bool is_static = tokenizer->get_token(-1) == QNTok::TK_STATIC;
	tokenizer->advance();

	StringName name;
	_get_completable_identifier(COMPLETION_VIRTUAL_FUNC, name);
	if (name == StringName()) {
		_set_error("Expected an identifier after \"func\" (syntax: \"func <identifier>([arguments]):\").");
		return false;
	}

	// A duplicate fails the parse, but the declaration is still read.
	for (const Vector<FunctionNode *> *list : { &p_class->functions, &p_class->static_functions }) {
		for (int i = 0; i < list->size(); i++) {
			if ((*list)[i]->name == name) {
				_set_error("The function \"" + String(name) + "\" already exists in this class (at line " + itos((*list)[i]->line) + ").");
			}
		}
	}
	if (p_class->constant_expressions.has(name)) {
		_add_warning(QNScriptWarning::FUNCTION_CONFLICTS_CONSTANT, -1, name);
	}
	for (int i = 0; i < p_class->variables.size(); i++) {
		if (p_class->variables[i].identifier == name) {
			_add_warning(QNScriptWarning::FUNCTION_CONFLICTS_VARIABLE, -1, name);
		}
	}
	for (int i = 0; i < p_class->subclasses.size(); i++) {
		if (p_class->subclasses[i]->name == name) {
			_add_warning(QNScriptWarning::FUNCTION_CONFLICTS_CONSTANT, -1, name);
		}
	}

	if (tokenizer->get_token() != QNTok::TK_PARENTHESIS_OPEN) {
		_set_error("Expected \"(\" after the identifier (syntax: \"func <identifier>([arguments]):\" ).");
		return false;
	}
	tokenizer->advance();
	const int fn_line = tokenizer->get_token_line();

	Vector<StringName> arguments;
	Vector<DataType> argument_types;
	Vector<Node *> default_values;
	Vector<int> arguments_usage;

	if (tokenizer->get_token() != QNTok::TK_PARENTHESIS_CLOSE) {
		bool defaulting = false;
		while (true) {
			_skip_newlines(tokenizer);
			if (tokenizer->get_token() == QNTok::TK_VAR) {
				tokenizer->advance();
			}
			if (!tokenizer->is_token_literal(0, true)) {
				_set_error("Expected an identifier for an argument.");
				return false;
			}
			const StringName arg = tokenizer->get_token_literal();
			if (arguments.find(arg) != -1) {
				_set_error("The argument name \"" + String(arg) + "\" is defined multiple times.");
				return false;
			}
			arguments.push_back(arg);
			arguments_usage.push_back(0);
			tokenizer->advance();

			DataType arg_type;
			if (tokenizer->get_token() == QNTok::TK_COLON) {
				if (tokenizer->get_token(1) == QNTok::TK_OP_ASSIGN) {
					arg_type.infer_type = true;
					tokenizer->advance();
				} else if (!_parse_type(arg_type)) {
					_set_error("Expected a type for an argument.");
					return false;
				}
			}
			argument_types.push_back(arg_type);

			if (defaulting && tokenizer->get_token() != QNTok::TK_OP_ASSIGN) {
				_set_error("Default parameter expected.");
				return false;
			}
			if (tokenizer->get_token() == QNTok::TK_OP_ASSIGN) {
				defaulting = true;
				tokenizer->advance();
				Node *value = _parse_expression(p_class, is_static, false, false);
				if (value) {
					value = _reduce_expression(value, false);
				}
				if (!value || error_set) {
					return false;
				}
				IdentifierNode *id = alloc_node<IdentifierNode>();
				id->name = arg;
				id->line = fn_line;
				OperatorNode *assign = alloc_node<OperatorNode>();
				assign->op = OperatorNode::OP_ASSIGN;
				assign->arguments.push_back(id);
				assign->arguments.push_back(value);
				assign->line = fn_line;
				default_values.push_back(assign);
			}

			_skip_newlines(tokenizer);
			if (tokenizer->get_token() == QNTok::TK_COMMA) {
				tokenizer->advance();
				continue;
			}
			if (tokenizer->get_token() == QNTok::TK_PARENTHESIS_CLOSE) {
				break;
			}
			_set_error("Expected \",\" or \")\".");
			return false;
		}
	}
	tokenizer->advance();

	BlockNode *body = alloc_node<BlockNode>();
	body->parent_class = p_class;
	FunctionNode *function = alloc_node<FunctionNode>();
	function->name = name;
	function->line = fn_line;
	function->arguments = arguments;
	function->argument_types = argument_types;
	function->default_values = default_values;
	function->arguments_usage = arguments_usage;
	function->_static = is_static;
	function->rpc_mode = rpc_mode;
	rpc_mode = 0;

	if (name == "_init") {
		if (is_static) {
			_set_error("The constructor cannot be static.");
			return false;
		}
		if (p_class->extends_used) {
			OperatorNode *parent_call = alloc_node<OperatorNode>();
			parent_call->op = OperatorNode::OP_PARENT_CALL;
			IdentifierNode *init = alloc_node<IdentifierNode>();
			init->name = "_init";
			parent_call->arguments.push_back(init);
			body->statements.push_back(parent_call);

			if (tokenizer->get_token() == QNTok::TK_PERIOD) {
				tokenizer->advance();
				if (tokenizer->get_token() != QNTok::TK_PARENTHESIS_OPEN) {
					_set_error("Expected \"(\" for parent constructor arguments.");
					return false;
				}
				tokenizer->advance();
				if (tokenizer->get_token() != QNTok::TK_PARENTHESIS_CLOSE) {
					parenthesis++;
					while (true) {
						current_function = function;
						Node *arg = _parse_expression(p_class, false, false, false);
						if (arg) {
							arg = _reduce_expression(arg, false);
						}
						if (!arg || error_set) {
							return false;
						}
						current_function = nullptr;
						parent_call->arguments.push_back(arg);
						if (tokenizer->get_token() == QNTok::TK_COMMA) {
							tokenizer->advance();
							continue;
						}
						break;
					}
					if (tokenizer->get_token() != QNTok::TK_PARENTHESIS_CLOSE) {
						_set_error("Expected \",\" or \")\".");
						return false;
					}
					parenthesis--;
				}
				tokenizer->advance();
			}
		} else if (tokenizer->get_token() == QNTok::TK_PERIOD) {
			_set_error("Parent constructor call found for a class without inheritance.");
			return false;
		}
	}

	DataType return_type;
	if (tokenizer->get_token() == QNTok::TK_FORWARD_ARROW) {
		if (!_parse_type(return_type, true)) {
			_set_error("Expected a return type for the function.");
			return false;
		}
	}

	if (!_enter_indent_block(body)) {
		_set_error(vformat("Indented block expected after declaration of \"%s\" function.", String(name)));
		return false;
	}

	function->return_type = return_type;
	if (is_static) {
		p_class->static_functions.push_back(function);
	} else {
		p_class->functions.push_back(function);
	}
	current_function = function;
	function->body = body;
	current_block = body;
	_parse_block(body, is_static);
	current_block = nullptr;
	return !error_set;
}
