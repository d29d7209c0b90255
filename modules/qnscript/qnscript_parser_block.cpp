#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

typedef QNScriptTokenizer QNTok;

// A line's indentation against a level: tabs and spaces must grow and
// shrink together, or the width comparison means nothing.
static bool _is_indent_mixed(int p_indent, int p_tabs, int p_level_indent, int p_level_tabs) {
	return (p_indent == p_level_indent && p_tabs != p_level_tabs) ||
	       (p_indent > p_level_indent && p_tabs < p_level_tabs) ||
	       (p_indent < p_level_indent && p_tabs > p_level_tabs);
}

static String _duplicate_variable_error(const StringName &p_name, int p_line) {
	return "Variable \"" + String(p_name) + "\" already defined in the scope (at line " + itos(p_line) + ").";
}

const QNScriptParser::LocalVarNode *QNScriptParser::_find_local(const BlockNode *p_block, const StringName &p_name) {
	for (const BlockNode *b = p_block; b; b = b->parent_block) {
		const Map<StringName, LocalVarNode *>::Element *E = b->variables.find(p_name);
		if (E) {
			return E->get();
		}
	}
	return nullptr;
}

bool QNScriptParser::_enter_indent_block(BlockNode *p_block) {
	if (tokenizer->get_token() != QNTok::TK_COLON) {
		// The header ends where its last token does.
		_set_error("':' expected at end of line.", tokenizer->get_token_line(-1), tokenizer->get_token_column(-1));
		return false;
	}
	tokenizer->advance();

	if (tokenizer->get_token() == QNTok::TK_EOF) {
		return false;
	}
	if (tokenizer->get_token() != QNTok::TK_NEWLINE) {
		// One statement on the header's line: a block at the same level.
		indent_level.push_back(indent_level.back()->get());
		return true;
	}

	while (tokenizer->get_token(1) == QNTok::TK_NEWLINE) {
		if (p_block) {
			NewLineNode *nl = alloc_node<NewLineNode>();
			p_block->statements.push_back(nl);
		}
		tokenizer->advance();
	}
	if (tokenizer->get_token(1) == QNTok::TK_EOF) {
		return false;
	}

	const IndentLevel &level = indent_level.back()->get();
	const int indent = tokenizer->get_token_line_indent();
	const int tabs = tokenizer->get_token_line_tab_indent();
	if (_is_indent_mixed(indent, tabs, level.indent, level.tabs)) {
		_set_error("Mixed tabs and spaces in indentation.");
		return false;
	}
	if (indent <= level.indent) {
		return false;
	}

	indent_level.push_back(IndentLevel(indent, tabs));
	tokenizer->advance();
	return true;
}

bool QNScriptParser::_parse_newline() {
	if (tokenizer->get_token(1) == QNTok::TK_EOF || tokenizer->get_token(1) == QNTok::TK_NEWLINE) {
		tokenizer->advance();
		return true;
	}

	const int indent = tokenizer->get_token_line_indent();
	const int tabs = tokenizer->get_token_line_tab_indent();
	const IndentLevel level = indent_level.back()->get();
	if (_is_indent_mixed(indent, tabs, level.indent, level.tabs)) {
		_set_error("Mixed tabs and spaces in indentation.");
		return false;
	}
	if (indent > level.indent) {
		_set_error("Unexpected indentation.");
		return false;
	}
	if (indent == level.indent) {
		tokenizer->advance();
		return true;
	}

	// A dedent: close blocks until one matches the line.
	while (true) {
		if (indent_level.size() == 1) {
			_set_error("Invalid indentation. Bug?");
			return false;
		}
		indent_level.pop_back();
		const int outer = indent_level.back()->get().indent;
		if (outer < indent) {
			_set_error("Unindent does not match any outer indentation level.");
			return false;
		}
		if (outer == indent) {
			tokenizer->advance();
			return false;
		}
	}
}

bool QNScriptParser::_recover_from_completion() {
	if (!completion_found) {
		return false;
	}
	// Skip the rest of the unfinished line; completion wants what follows.
	while (tokenizer->get_token() != QNTok::TK_NEWLINE && tokenizer->get_token() != QNTok::TK_EOF && tokenizer->get_token() != QNTok::TK_ERROR) {
		tokenizer->advance();
	}
	completion_found = false;
	error_set = false;
	if (tokenizer->get_token() == QNTok::TK_ERROR) {
		error_set = true;
	}
	return true;
}

QNScriptParser::BlockNode *QNScriptParser::_new_body_block(BlockNode *p_parent) {
	BlockNode *body = alloc_node<BlockNode>();
	body->parent_block = p_parent;
	body->parent_class = p_parent->parent_class;
	p_parent->child_blocks.push_back(body);
	return body;
}

bool QNScriptParser::_parse_body(BlockNode *p_parent, BlockNode *p_body, bool p_static) {
	current_block = p_body;
	_parse_block(p_body, p_static);
	current_block = p_parent;
	return !error_set;
}

// A condition: no assignment, no folding of containers.
QNScriptParser::Node *QNScriptParser::_parse_condition(BlockNode *p_block, bool p_static) {
	Node *condition = _parse_expression(p_block, p_static, false, false);
	if (!condition || error_set) {
		return nullptr;
	}
	condition = _reduce_expression(condition, false);
	if (!condition || error_set) {
		return nullptr;
	}
	return condition;
}

bool QNScriptParser::_parse_if_statement(BlockNode *p_block, bool p_static, int p_block_indent) {
	tokenizer->advance();
	Node *condition = _parse_condition(p_block, p_static);
	if (!condition) {
		return _recover_from_completion();
	}

	ControlFlowNode *cf_if = alloc_node<ControlFlowNode>();
	cf_if->cf_type = ControlFlowNode::CF_IF;
	cf_if->arguments.push_back(condition);
	cf_if->body = _new_body_block(p_block);
	cf_if->body->if_condition = condition;

	if (!_enter_indent_block(cf_if->body)) {
		_set_error("Expected an indented block after \"if\".");
		p_block->end_line = tokenizer->get_token_line();
		return false;
	}
	if (!_parse_body(p_block, cf_if->body, p_static)) {
		return false;
	}
	p_block->statements.push_back(cf_if);

	bool all_have_return = cf_if->body->has_return;
	bool have_else = false;

	while (true) {
		while (tokenizer->get_token() == QNTok::TK_NEWLINE && _parse_newline()) {
		}
		if (error_set) {
			return false;
		}
		if (indent_level.back()->get().indent < p_block_indent) {
			// The chain ended with its block.
			p_block->end_line = tokenizer->get_token_line();
			return false;
		}

		if (tokenizer->get_token() == QNTok::TK_ELIF) {
			if (indent_level.back()->get().indent > p_block_indent) {
				_set_error("Invalid indentation.");
				return false;
			}
			tokenizer->advance();

			cf_if->body_else = _new_body_block(p_block);
			Node *elif_condition = _parse_condition(p_block, p_static);
			if (!elif_condition) {
				return _recover_from_completion();
			}

			ControlFlowNode *cf_else = alloc_node<ControlFlowNode>();
			cf_else->cf_type = ControlFlowNode::CF_IF;
			cf_else->arguments.push_back(elif_condition);
			cf_if->body_else->statements.push_back(cf_else);
			cf_else->body = _new_body_block(p_block);

			if (!_enter_indent_block(cf_else->body)) {
				_set_error("Expected an indented block after \"elif\".");
				p_block->end_line = tokenizer->get_token_line();
				return false;
			}
			if (!_parse_body(p_block, cf_else->body, p_static)) {
				return false;
			}
			all_have_return = all_have_return && cf_else->body->has_return;
			cf_if = cf_else;
		} else if (tokenizer->get_token() == QNTok::TK_ELSE) {
			if (indent_level.back()->get().indent > p_block_indent) {
				_set_error("Invalid indentation.");
				return false;
			}
			tokenizer->advance();

			cf_if->body_else = _new_body_block(p_block);
			if (!_enter_indent_block(cf_if->body_else)) {
				_set_error("Expected an indented block after \"else\".");
				p_block->end_line = tokenizer->get_token_line();
				return false;
			}
			if (!_parse_body(p_block, cf_if->body_else, p_static)) {
				return false;
			}
			all_have_return = all_have_return && cf_if->body_else->has_return;
			have_else = true;
			break;
		} else {
			break;
		}
	}

	if (all_have_return && have_else) {
		p_block->has_return = true;
	}
	return true;
}

// A loop over range(...) walks an int, a Vector2 or a Vector3 the loop
// turns into the counts, without building an array.
QNScriptParser::Node *QNScriptParser::_rewrite_range_container(Node *p_container, DataType &r_loop_type) {
	if (p_container->type != Node::TYPE_OPERATOR) {
		return p_container;
	}
	OperatorNode *call = static_cast<OperatorNode *>(p_container);
	if (call->op != OperatorNode::OP_CALL || call->arguments.empty() || call->arguments[0]->type != Node::TYPE_BUILT_IN_FUNCTION) {
		return p_container;
	}
	if (static_cast<BuiltInFunctionNode *>(call->arguments[0])->function != QNScriptFunctions::GEN_RANGE) {
		return p_container;
	}

	r_loop_type = DataType();
	r_loop_type.has_type = true;
	r_loop_type.kind = DataType::BUILTIN;
	r_loop_type.builtin_type = Variant::INT;

	const int count = call->arguments.size() - 1;
	if (count < 1 || count > 3) {
		return p_container;
	}

	bool constant = true;
	for (int i = 1; i < call->arguments.size(); i++) {
		const Node *arg = call->arguments[i];
		if (arg->type != Node::TYPE_CONSTANT) {
			constant = false;
			break;
		}
		const Variant::Type t = static_cast<const ConstantNode *>(arg)->value.get_type();
		if (t != Variant::INT && t != Variant::REAL) {
			constant = false;
			break;
		}
	}

	if (constant) {
		const Variant &a = static_cast<ConstantNode *>(call->arguments[1])->value;
		ConstantNode *cn = alloc_node<ConstantNode>();
		if (count == 1) {
			cn->value = a.get_type() == Variant::INT ? int64_t(a) : int64_t(double(a));
		} else if (count == 2) {
			cn->value = Vector2(double(a), double(static_cast<ConstantNode *>(call->arguments[2])->value));
		} else {
			cn->value = Vector3(double(a), double(static_cast<ConstantNode *>(call->arguments[2])->value), double(static_cast<ConstantNode *>(call->arguments[3])->value));
		}
		cn->datatype = _type_from_variant(cn->value);
		return cn;
	}

	static const Variant::Type types[3] = { Variant::INT, Variant::VECTOR2, Variant::VECTOR3 };
	OperatorNode *construct = alloc_node<OperatorNode>();
	construct->op = OperatorNode::OP_CALL;
	TypeNode *tn = alloc_node<TypeNode>();
	tn->vtype = types[count - 1];
	construct->arguments.push_back(tn);
	for (int i = 1; i < call->arguments.size(); i++) {
		construct->arguments.push_back(call->arguments[i]);
	}
	return construct;
}

bool QNScriptParser::_parse_for_statement(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("Identifier expected after \"for\".");
		return false;
	}

	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = tokenizer->get_token_literal();

	if (current_class) {
		for (int i = 0; i < current_class->variables.size(); i++) {
			if (current_class->variables[i].identifier == id->name) {
				_add_warning(QNScriptWarning::SHADOWED_VARIABLE, id->line, id->name, itos(current_class->variables[i].line));
			}
		}
	}

	const LocalVarNode *existing = _find_local(p_block, id->name);
	if (existing) {
		_set_error(_duplicate_variable_error(id->name, existing->line));
		return false;
	}

	tokenizer->advance();
	if (tokenizer->get_token() != QNTok::TK_OP_IN) {
		_set_error("\"in\" expected after identifier.");
		return false;
	}
	tokenizer->advance();

	Node *container = _parse_and_reduce_expression(p_block, p_static);
	if (!container) {
		return _recover_from_completion();
	}

	DataType loop_type;
	container = _rewrite_range_container(container, loop_type);

	ControlFlowNode *cf_for = alloc_node<ControlFlowNode>();
	cf_for->cf_type = ControlFlowNode::CF_FOR;
	cf_for->arguments.push_back(id);
	cf_for->arguments.push_back(container);
	cf_for->body = _new_body_block(p_block);
	cf_for->body->can_break = true;
	cf_for->body->can_continue = true;

	if (!_enter_indent_block(cf_for->body)) {
		_set_error("Expected indented block after \"for\".");
		p_block->end_line = tokenizer->get_token_line();
		return false;
	}

	LocalVarNode *lv = alloc_node<LocalVarNode>();
	lv->name = id->name;
	lv->line = id->line;
	lv->assignments = 1;
	lv->set_datatype(loop_type);
	id->set_datatype(loop_type);
	id->declared_block = cf_for->body;
	cf_for->body->variables.insert(id->name, lv);

	if (!_parse_body(p_block, cf_for->body, p_static)) {
		return false;
	}
	p_block->statements.push_back(cf_for);
	return true;
}

bool QNScriptParser::_parse_while_statement(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	Node *condition = _parse_condition(p_block, p_static);
	if (!condition) {
		return _recover_from_completion();
	}

	ControlFlowNode *cf_while = alloc_node<ControlFlowNode>();
	cf_while->cf_type = ControlFlowNode::CF_WHILE;
	cf_while->arguments.push_back(condition);
	cf_while->body = _new_body_block(p_block);
	cf_while->body->can_break = true;
	cf_while->body->can_continue = true;

	if (!_enter_indent_block(cf_while->body)) {
		_set_error("Expected an indented block after \"while\".");
		p_block->end_line = tokenizer->get_token_line();
		return false;
	}
	if (!_parse_body(p_block, cf_while->body, p_static)) {
		return false;
	}
	p_block->statements.push_back(cf_while);
	return true;
}

bool QNScriptParser::_parse_local_var(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("Expected an identifier for the local variable name.");
		return false;
	}
	const StringName name = tokenizer->get_token_literal();
	const int var_line = tokenizer->get_token_line();

	if (current_function && current_function->arguments.find(name) >= 0) {
		_set_error(_duplicate_variable_error(name, current_function->line));
		return false;
	}
	const LocalVarNode *existing = _find_local(p_block, name);
	if (existing) {
		_set_error(_duplicate_variable_error(name, existing->line));
		return false;
	}
	tokenizer->advance();

	LocalVarNode *lv = alloc_node<LocalVarNode>();
	lv->name = name;
	lv->line = var_line;
	p_block->statements.push_back(lv);

	if (tokenizer->get_token() == QNTok::TK_COLON) {
		if (tokenizer->get_token(1) == QNTok::TK_OP_ASSIGN) {
			lv->datatype = DataType();
			lv->datatype.infer_type = true;
			tokenizer->advance();
		} else if (!_parse_type(lv->datatype)) {
			_set_error("Expected a type for the variable.");
			return false;
		}
	}

	Node *assigned = nullptr;
	if (tokenizer->get_token() == QNTok::TK_OP_ASSIGN) {
		tokenizer->advance();
		assigned = _parse_and_reduce_expression(p_block, p_static);
		if (!assigned) {
			return _recover_from_completion();
		}
		lv->assignments++;
	} else {
		assigned = _get_default_value_for_type(lv->datatype, var_line);
	}

	// Declared only now, so that the value cannot name the variable itself.
	p_block->variables.insert(name, lv);

	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = name;
	id->declared_block = p_block;
	id->line = var_line;

	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OperatorNode::OP_ASSIGN;
	op->arguments.push_back(id);
	op->arguments.push_back(assigned);
	op->line = var_line;
	p_block->statements.push_back(op);
	lv->assign = assigned;
	lv->assign_op = op;

	if (!_end_statement()) {
		_set_end_statement_error("var");
		return false;
	}
	return true;
}

bool QNScriptParser::_parse_return(BlockNode *p_block, bool p_static) {
	const int line = tokenizer->get_token_line();
	tokenizer->advance();

	ControlFlowNode *cf_return = alloc_node<ControlFlowNode>();
	cf_return->cf_type = ControlFlowNode::CF_RETURN;
	cf_return->line = line;

	const QNTok::Token t = tokenizer->get_token();
	if (t != QNTok::TK_SEMICOLON && t != QNTok::TK_NEWLINE && t != QNTok::TK_EOF) {
		Node *value = _parse_and_reduce_expression(p_block, p_static);
		if (!value) {
			return _recover_from_completion();
		}
		cf_return->arguments.push_back(value);
	}
	p_block->statements.push_back(cf_return);
	if (!_end_statement()) {
		_set_end_statement_error("return");
		return false;
	}
	p_block->has_return = true;
	return true;
}

bool QNScriptParser::_parse_loop_jump(BlockNode *p_block, bool p_continue) {
	const int line = tokenizer->get_token_line();
	tokenizer->advance();

	bool valid = false;
	for (const BlockNode *b = p_block; b && !valid; b = b->parent_block) {
		valid = p_continue ? b->can_continue : b->can_break;
	}
	if (!valid) {
		_set_error(p_continue ? "Unexpected keyword \"continue\" outside a loop." : "Unexpected keyword \"break\" outside a loop.");
		return false;
	}

	ControlFlowNode *cf = alloc_node<ControlFlowNode>();
	cf->cf_type = p_continue ? ControlFlowNode::CF_CONTINUE : ControlFlowNode::CF_BREAK;
	cf->line = line;
	p_block->statements.push_back(cf);
	if (safe_lines) {
		safe_lines->insert(line);
	}
	if (!_end_statement()) {
		_set_end_statement_error(p_continue ? "continue" : "break");
		return false;
	}
	return true;
}

bool QNScriptParser::_parse_assert(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	if (tokenizer->get_token() != QNTok::TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after assert");
		return false;
	}
	const int assert_line = tokenizer->get_token_line();
	tokenizer->advance();

	Vector<Node *> args;
	if (!_parse_arguments(p_block, args, p_static)) {
		return false;
	}
	if (args.empty() || args.size() > 2) {
		_set_error("Wrong number of arguments, expected 1 or 2", assert_line);
		return false;
	}

	AssertNode *an = alloc_node<AssertNode>();
	an->line = assert_line;
	an->condition = _reduce_expression(args[0], false);
	if (args.size() == 2) {
		an->message = _reduce_expression(args[1], false);
	} else {
		ConstantNode *message = alloc_node<ConstantNode>();
		message->value = String();
		an->message = message;
	}
	p_block->statements.push_back(an);

	if (!_end_statement()) {
		_set_end_statement_error("assert");
		return false;
	}
	return true;
}

bool QNScriptParser::_parse_expression_statement(BlockNode *p_block, bool p_static) {
	Node *expression = _parse_expression(p_block, p_static, true, false);
	if (!expression || error_set) {
		return _recover_from_completion();
	}
	expression = _reduce_expression(expression, false);
	if (!expression || error_set) {
		return _recover_from_completion();
	}
	p_block->statements.push_back(expression);

	if (!_end_statement()) {
		if (tokenizer->get_token() == QNTok::TK_COLON && tokenizer->get_token(1) == QNTok::TK_OP_ASSIGN) {
			_set_error("Unexpected ':=', use '=' instead. Expected end of statement after expression.");
		} else {
			_set_error(vformat("Expected end of statement after expression, got %s instead.", QNTok::get_token_name(tokenizer->get_token())));
		}
		return false;
	}
	return true;
}

void QNScriptParser::_parse_block(BlockNode *p_block, bool p_static) {
	if (!_enter_nesting()) {
		return;
	}
	NestingScope nesting_scope{ nesting };
	const IndentLevel current_level = indent_level.back()->get();
	pending_newline = -1;

	NewLineNode *nl = alloc_node<NewLineNode>();
	p_block->statements.push_back(nl);
	if (error_set) {
		return;
	}

	while (indent_level.back()->get().indent >= current_level.indent) {
		if (pending_newline != -1) {
			NewLineNode *pending = alloc_node<NewLineNode>();
			pending->line = pending_newline;
			p_block->statements.push_back(pending);
			pending_newline = -1;
		}

		const QNTok::Token token = tokenizer->get_token();
		switch (token) {
			case QNTok::TK_NEWLINE: {
				const int line = tokenizer->get_token_line();
				if (!_parse_newline()) {
					if (!error_set) {
						p_block->end_line = tokenizer->get_token_line();
						pending_newline = p_block->end_line;
					}
					return;
				}
				if (safe_lines) {
					safe_lines->insert(line);
				}
				NewLineNode *line_start = alloc_node<NewLineNode>();
				line_start->line = line;
				p_block->statements.push_back(line_start);
			} break;
			case QNTok::TK_ERROR: {
				return;
			}
			case QNTok::TK_EOF: {
				p_block->end_line = tokenizer->get_token_line();
				return;
			}
			case QNTok::TK_PASS: {
				const QNTok::Token after = tokenizer->get_token(1);
				if (after != QNTok::TK_SEMICOLON && after != QNTok::TK_NEWLINE && after != QNTok::TK_EOF) {
					_set_error("Expected \";\" or a line break.");
					return;
				}
				if (safe_lines) {
					safe_lines->insert(tokenizer->get_token_line());
				}
				tokenizer->advance();
				if (tokenizer->get_token() == QNTok::TK_SEMICOLON) {
					tokenizer->advance();
				}
			} break;
			default: {
				if (p_block->has_return && current_function && !current_function->has_unreachable_code) {
					_add_warning(QNScriptWarning::UNREACHABLE_CODE, -1, current_function->name.operator String());
					current_function->has_unreachable_code = true;
				}

				bool go_on;
				switch (token) {
					case QNTok::TK_IF:
						go_on = _parse_if_statement(p_block, p_static, current_level.indent);
						break;
					case QNTok::TK_FOR:
						go_on = _parse_for_statement(p_block, p_static);
						break;
					case QNTok::TK_WHILE:
						go_on = _parse_while_statement(p_block, p_static);
						break;
					case QNTok::TK_MATCH:
						go_on = _parse_match_statement(p_block, p_static);
						break;
					case QNTok::TK_VAR:
						go_on = _parse_local_var(p_block, p_static);
						break;
					case QNTok::TK_RETURN:
						go_on = _parse_return(p_block, p_static);
						break;
					case QNTok::TK_BREAK:
					case QNTok::TK_CONTINUE:
						go_on = _parse_loop_jump(p_block, token == QNTok::TK_CONTINUE);
						break;
					case QNTok::TK_ASSERT:
						go_on = _parse_assert(p_block, p_static);
						break;
					case QNTok::TK_BREAKPOINT: {
						p_block->statements.push_back(alloc_node<BreakpointNode>());
						tokenizer->advance();
						go_on = _end_statement();
						if (!go_on) {
							_set_end_statement_error("breakpoint");
						}
					} break;
					default:
						go_on = _parse_expression_statement(p_block, p_static);
						break;
				}
				if (!go_on) {
					return;
				}
			} break;
		}

		// A one-line block ends after its statement.
		const List<IndentLevel>::Element *below = indent_level.back()->prev();
		if (below && below->get().indent == current_level.indent) {
			if (below->get().tabs != current_level.tabs) {
				_set_error("Mixed tabs and spaces in indentation.");
				return;
			}
			indent_level.pop_back();
			p_block->end_line = tokenizer->get_token_line();
			return;
		}
		if (error_set) {
			return;
		}
	}
	p_block->end_line = tokenizer->get_token_line();
}
