#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

bool QNScriptParser::_parse_match_statement(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	MatchNode *match_node = alloc_node<MatchNode>();
	Node *value = _parse_condition(p_block, p_static);
	if (!value) {
		return _recover_from_completion();
	}
	match_node->val_to_match = value;

	if (!_enter_indent_block()) {
		_set_error("Expected indented pattern matching block after \"match\".");
		return false;
	}

	BlockNode *branches_block = _new_body_block(p_block);
	branches_block->can_continue = true;
	_parse_pattern_block(branches_block, match_node->branches, p_static);
	// The branches leave their own block current; the statements after the
	// match belong to this one.
	current_block = p_block;
	if (error_set) {
		return false;
	}

	ControlFlowNode *match_cf = alloc_node<ControlFlowNode>();
	match_cf->cf_type = ControlFlowNode::CF_MATCH;
	match_cf->match = match_node;
	match_cf->body = branches_block;
	p_block->has_return = p_block->has_return || branches_block->has_return;
	p_block->statements.push_back(match_cf);
	_end_statement();
	return true;
}

void QNScriptParser::_parse_pattern_block(BlockNode *p_block, Vector<PatternBranchNode *> &p_branches, bool p_static) {
	const int width = indent_level.back()->get().indent;
	p_block->has_return = true;
	bool catch_all_appeared = false;

	while (true) {
		while (tokenizer->get_token() == QNScriptTokenizer::TK_NEWLINE && _parse_newline()) {
		}
		if (error_set) {
			return;
		}
		if (indent_level.back()->get().indent < width) {
			break;
		}

		pending_newline = -1;
		PatternBranchNode *branch = alloc_node<PatternBranchNode>();
		branch->body = alloc_node<BlockNode>();
		branch->body->parent_block = p_block;
		branch->body->parent_class = p_block->parent_class;
		p_block->child_blocks.push_back(branch->body);
		current_block = branch->body;

		PatternNode *first = _parse_pattern(p_static);
		if (!first) {
			break;
		}
		branch->patterns.push_back(first);
		bool catch_all = first->pt_type == PatternNode::PT_BIND || first->pt_type == PatternNode::PT_WILDCARD;

		if (catch_all_appeared && current_function && !current_function->has_unreachable_code) {
			_add_warning(QNScriptWarning::UNREACHABLE_CODE, -1, current_function->name.operator String());
			current_function->has_unreachable_code = true;
		}

		while (tokenizer->get_token() == QNScriptTokenizer::TK_COMMA) {
			tokenizer->advance();
			PatternNode *alternative = _parse_pattern(p_static);
			if (!alternative) {
				return;
			}
			if (alternative->pt_type == PatternNode::PT_BIND) {
				_set_error("Cannot use bindings with multipattern.");
				return;
			}
			if (alternative->pt_type == PatternNode::PT_WILDCARD) {
				catch_all = true;
			}
			branch->patterns.push_back(alternative);
		}

		if (!_enter_indent_block()) {
			_set_error("Expected block in pattern branch");
			return;
		}
		_parse_block(branch->body, p_static);
		current_block = p_block;
		if (!branch->body->has_return) {
			p_block->has_return = false;
		}

		catch_all_appeared = catch_all_appeared || catch_all;
		p_branches.push_back(branch);
	}

	if (!catch_all_appeared) {
		p_block->has_return = false;
	}
}

QNScriptParser::PatternNode *QNScriptParser::_parse_pattern(bool p_static) {
	PatternNode *pattern = alloc_node<PatternNode>();
	if (error_set || !_enter_nesting()) {
		return nullptr;
	}
	NestingScope nesting_scope{ nesting };

	switch (tokenizer->get_token()) {
		case QNScriptTokenizer::TK_VAR: {
			pattern->pt_type = PatternNode::PT_BIND;
			tokenizer->advance();
			if (!tokenizer->is_token_literal()) {
				_set_error("Expected identifier for binding variable name.");
				return nullptr;
			}
			pattern->bind = tokenizer->get_token_literal();
			if (_find_local(current_block, pattern->bind)) {
				_set_error("Binding name of '" + String(pattern->bind) + "' is already declared in this scope.");
				return nullptr;
			}
			// Given its value when the branch is turned into a test.
			LocalVarNode *bind = alloc_node<LocalVarNode>();
			bind->name = pattern->bind;
			current_block->variables.insert(pattern->bind, bind);
			tokenizer->advance();
		} break;
		case QNScriptTokenizer::TK_BRACKET_OPEN: {
			tokenizer->advance();
			pattern->pt_type = PatternNode::PT_ARRAY;
			while (true) {
				if (tokenizer->get_token() == QNScriptTokenizer::TK_BRACKET_CLOSE) {
					tokenizer->advance();
					break;
				}
				if (tokenizer->get_token() == QNScriptTokenizer::TK_PERIOD && tokenizer->get_token(1) == QNScriptTokenizer::TK_PERIOD) {
					tokenizer->advance(2);
					PatternNode *rest = alloc_node<PatternNode>();
					rest->pt_type = PatternNode::PT_IGNORE_REST;
					pattern->array.push_back(rest);
					if (tokenizer->get_token() == QNScriptTokenizer::TK_COMMA) {
						tokenizer->advance();
					}
					if (tokenizer->get_token() != QNScriptTokenizer::TK_BRACKET_CLOSE) {
						_set_error("'..' pattern only allowed at the end of an array pattern");
						return nullptr;
					}
					tokenizer->advance();
					break;
				}

				PatternNode *element = _parse_pattern(p_static);
				if (!element) {
					return nullptr;
				}
				pattern->array.push_back(element);

				if (tokenizer->get_token() == QNScriptTokenizer::TK_COMMA) {
					tokenizer->advance();
				} else if (tokenizer->get_token() == QNScriptTokenizer::TK_BRACKET_CLOSE) {
					tokenizer->advance();
					break;
				} else {
					_set_error("Not a valid pattern");
					return nullptr;
				}
			}
		} break;
		case QNScriptTokenizer::TK_CURLY_BRACKET_OPEN: {
			tokenizer->advance();
			pattern->pt_type = PatternNode::PT_DICTIONARY;
			while (true) {
				if (tokenizer->get_token() == QNScriptTokenizer::TK_CURLY_BRACKET_CLOSE) {
					tokenizer->advance();
					break;
				}
				if (tokenizer->get_token() == QNScriptTokenizer::TK_PERIOD && tokenizer->get_token(1) == QNScriptTokenizer::TK_PERIOD) {
					tokenizer->advance(2);
					PatternNode *rest = alloc_node<PatternNode>();
					rest->pt_type = PatternNode::PT_IGNORE_REST;
					pattern->array.push_back(rest);
					if (tokenizer->get_token() == QNScriptTokenizer::TK_COMMA) {
						tokenizer->advance();
					}
					if (tokenizer->get_token() != QNScriptTokenizer::TK_CURLY_BRACKET_CLOSE) {
						_set_error("'..' pattern only allowed at the end of a dictionary pattern");
						return nullptr;
					}
					tokenizer->advance();
					break;
				}

				Node *key = _parse_and_reduce_expression(pattern, p_static);
				if (!key) {
					_set_error("Not a valid key in pattern");
					return nullptr;
				}
				if (key->type != Node::TYPE_CONSTANT) {
					_set_error("Not a constant expression as key");
					return nullptr;
				}

				if (tokenizer->get_token() == QNScriptTokenizer::TK_COLON) {
					tokenizer->advance();
					PatternNode *value = _parse_pattern(p_static);
					if (!value) {
						_set_error("Expected pattern in dictionary value");
						return nullptr;
					}
					pattern->dictionary.insert(static_cast<ConstantNode *>(key), value);
				} else {
					pattern->dictionary.insert(static_cast<ConstantNode *>(key), nullptr);
				}

				if (tokenizer->get_token() == QNScriptTokenizer::TK_COMMA) {
					tokenizer->advance();
				} else if (tokenizer->get_token() == QNScriptTokenizer::TK_CURLY_BRACKET_CLOSE) {
					tokenizer->advance();
					break;
				} else {
					_set_error("Not a valid pattern");
					return nullptr;
				}
			}
		} break;
		case QNScriptTokenizer::TK_WILDCARD: {
			tokenizer->advance();
			pattern->pt_type = PatternNode::PT_WILDCARD;
		} break;
		case QNScriptTokenizer::TK_EOF: {
			return nullptr;
		}
		default: {
			Node *value = _parse_and_reduce_expression(pattern, p_static);
			if (!value) {
				_set_error("Expect constant expression or variables in a pattern");
				return nullptr;
			}
			if (value->type == Node::TYPE_OPERATOR) {
				// Only a named constant reached through members: Enum.VALUE.
				Node *base = value;
				while (base->type == Node::TYPE_OPERATOR) {
					const OperatorNode *op = static_cast<OperatorNode *>(base);
					if (op->op != OperatorNode::OP_INDEX_NAMED) {
						_set_error("Invalid operator in pattern. Only index (`A.B`) is allowed");
						return nullptr;
					}
					base = op->arguments[0];
				}
				if (base->type != Node::TYPE_IDENTIFIER) {
					_set_error("Only constant expression or variables allowed in a pattern");
					return nullptr;
				}
			} else if (value->type != Node::TYPE_IDENTIFIER && value->type != Node::TYPE_CONSTANT) {
				_set_error("Only constant expressions or variables allowed in a pattern");
				return nullptr;
			}
			pattern->pt_type = PatternNode::PT_CONSTANT;
			pattern->constant = value;
		} break;
	}
	return pattern;
}

QNScriptParser::OperatorNode *QNScriptParser::_make_operator(OperatorNode::Operator p_op, Node *p_a, Node *p_b, Node *p_c) {
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = p_op;
	Node *args[3] = { p_a, p_b, p_c };
	for (Node *arg : args) {
		if (arg) {
			op->arguments.push_back(arg);
		}
	}
	return op;
}

QNScriptParser::ConstantNode *QNScriptParser::_make_constant(const Variant &p_value) {
	ConstantNode *cn = alloc_node<ConstantNode>();
	cn->value = p_value;
	cn->datatype = _type_from_variant(p_value);
	return cn;
}

// typeof(V) == the type constant's name, for values without a static type.
QNScriptParser::Node *QNScriptParser::_make_typeof_test(Node *p_value, const char *p_type_constant) {
	BuiltInFunctionNode *type_of = alloc_node<BuiltInFunctionNode>();
	type_of->function = QNScriptFunctions::TYPE_OF;
	IdentifierNode *type_name = alloc_node<IdentifierNode>();
	type_name->name = p_type_constant;
	return _make_operator(OperatorNode::OP_EQUAL, _make_operator(OperatorNode::OP_CALL, type_of, p_value), type_name);
}

// V.size() == n, or >= n for an open pattern.
QNScriptParser::Node *QNScriptParser::_make_size_test(Node *p_value, int p_size, bool p_open) {
	IdentifierNode *size = alloc_node<IdentifierNode>();
	size->name = "size";
	return _make_operator(p_open ? OperatorNode::OP_GREATER_EQUAL : OperatorNode::OP_EQUAL, _make_operator(OperatorNode::OP_CALL, p_value, size), _make_constant(p_size));
}

void QNScriptParser::_generate_pattern(PatternNode *p_pattern, Node *p_node_to_match, Node *&p_resulting_node, Map<StringName, Node *> &p_bindings) {
	const DataType to_match_type = p_node_to_match->get_datatype();

	switch (p_pattern->pt_type) {
		case PatternNode::PT_CONSTANT: {
			const DataType pattern_type = _reduce_node_type(p_pattern->constant);
			if (error_set) {
				return;
			}

			Node *type_test = nullptr;
			if (pattern_type.has_type && to_match_type.has_type) {
				if (!_is_type_compatible(to_match_type, pattern_type) && !_is_type_compatible(pattern_type, to_match_type)) {
					_set_error("The pattern type (" + pattern_type.to_string() + ") isn't compatible with the type of the value to match (" + to_match_type.to_string() + ").", p_pattern->line);
					return;
				}
			} else {
				BuiltInFunctionNode *type_of = alloc_node<BuiltInFunctionNode>();
				type_of->function = QNScriptFunctions::TYPE_OF;
				type_test = _make_operator(OperatorNode::OP_EQUAL, _make_operator(OperatorNode::OP_CALL, type_of, p_node_to_match), _make_operator(OperatorNode::OP_CALL, type_of, p_pattern->constant));
			}

			Node *value_test = _make_operator(OperatorNode::OP_EQUAL, p_pattern->constant, p_node_to_match);
			p_resulting_node = type_test ? _make_operator(OperatorNode::OP_AND, type_test, value_test) : value_test;
		} break;
		case PatternNode::PT_BIND: {
			p_bindings[p_pattern->bind] = p_node_to_match;
			p_resulting_node = _make_constant(true);
		} break;
		case PatternNode::PT_ARRAY: {
			const bool open = !p_pattern->array.empty() && p_pattern->array[p_pattern->array.size() - 1]->pt_type == PatternNode::PT_IGNORE_REST;
			const int length = p_pattern->array.size() - (open ? 1 : 0);
			if (to_match_type.has_type && !(to_match_type.kind == DataType::BUILTIN && to_match_type.builtin_type == Variant::ARRAY)) {
				_set_error("Cannot match an array pattern with a non-array expression.", p_pattern->line);
				return;
			}

			Node *result = _make_size_test(p_node_to_match, length, open);
			if (!to_match_type.has_type) {
				result = _make_operator(OperatorNode::OP_AND, _make_typeof_test(p_node_to_match, "TYPE_ARRAY"), result);
			}
			for (int i = 0; i < p_pattern->array.size(); i++) {
				Node *element = _make_operator(OperatorNode::OP_INDEX, p_node_to_match, _make_constant(i));
				Node *element_test = nullptr;
				_generate_pattern(p_pattern->array[i], element, element_test, p_bindings);
				if (!element_test) {
					return;
				}
				result = _make_operator(OperatorNode::OP_AND, result, element_test);
			}
			p_resulting_node = result;
		} break;
		case PatternNode::PT_DICTIONARY: {
			const bool open = !p_pattern->array.empty();
			if (to_match_type.has_type && !(to_match_type.kind == DataType::BUILTIN && to_match_type.builtin_type == Variant::DICTIONARY)) {
				_set_error("Cannot match an dictionary pattern with a non-dictionary expression.", p_pattern->line);
				return;
			}

			Node *result = _make_size_test(p_node_to_match, p_pattern->dictionary.size(), open);
			if (!to_match_type.has_type) {
				result = _make_operator(OperatorNode::OP_AND, _make_typeof_test(p_node_to_match, "TYPE_DICTIONARY"), result);
			}
			for (Map<ConstantNode *, PatternNode *>::Element *E = p_pattern->dictionary.front(); E; E = E->next()) {
				IdentifierNode *has = alloc_node<IdentifierNode>();
				has->name = "has";
				Node *term = _make_operator(OperatorNode::OP_CALL, p_node_to_match, has, E->key());
				if (E->get()) {
					Node *value = _make_operator(OperatorNode::OP_INDEX, p_node_to_match, E->key());
					Node *value_test = nullptr;
					_generate_pattern(E->get(), value, value_test, p_bindings);
					if (!value_test) {
						return;
					}
					term = _make_operator(OperatorNode::OP_AND, term, value_test);
				}
				result = _make_operator(OperatorNode::OP_AND, result, term);
			}
			p_resulting_node = result;
		} break;
		case PatternNode::PT_IGNORE_REST:
		case PatternNode::PT_WILDCARD: {
			p_resulting_node = _make_constant(true);
		} break;
	}
}

void QNScriptParser::_transform_match_statment(MatchNode *p_match_statement) {
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = "#match_value";
	id->line = p_match_statement->line;
	id->datatype = _reduce_node_type(p_match_statement->val_to_match);
	if (safe_lines) {
		if (id->datatype.has_type) {
			safe_lines->insert(p_match_statement->line);
		} else {
			safe_lines->erase(p_match_statement->line);
		}
	}
	if (error_set) {
		return;
	}

	for (int i = 0; i < p_match_statement->branches.size(); i++) {
		PatternBranchNode *branch = p_match_statement->branches[i];
		MatchNode::CompiledPatternBranch compiled_branch;
		Map<StringName, Node *> binding;

		for (int j = 0; j < branch->patterns.size(); j++) {
			PatternNode *pattern = branch->patterns[j];
			if (safe_lines) {
				safe_lines->insert(pattern->line);
			}
			Map<StringName, Node *> bindings;
			Node *test = nullptr;
			_generate_pattern(pattern, id, test, bindings);
			if (!test) {
				return;
			}
			if (!binding.empty() && !bindings.empty()) {
				_set_error("Multipatterns can't contain bindings");
				return;
			}
			for (Map<StringName, Node *>::Element *E = bindings.front(); E; E = E->next()) {
				binding[E->key()] = E->get();
			}

			DataType bool_type;
			bool_type.has_type = true;
			bool_type.kind = DataType::BUILTIN;
			bool_type.builtin_type = Variant::BOOL;
			bool_type.is_constant = true;
			test->set_datatype(bool_type);

			compiled_branch.compiled_pattern = compiled_branch.compiled_pattern ? _make_operator(OperatorNode::OP_OR, compiled_branch.compiled_pattern, test) : test;
		}

		// The body starts by giving each bound variable its value.
		BlockNode *body = branch->body;
		for (Map<StringName, Node *>::Element *E = binding.front(); E; E = E->next()) {
			Map<StringName, LocalVarNode *>::Element *V = body->variables.find(E->key());
			if (!V) {
				_set_error("Parser bug: missing pattern bind variable.", branch->line);
				ERR_FAIL();
			}
			LocalVarNode *local_var = V->get();
			local_var->assign = E->get();
			local_var->set_datatype(local_var->assign->get_datatype());
			local_var->assignments++;

			IdentifierNode *target = alloc_node<IdentifierNode>();
			target->name = local_var->name;
			target->declared_block = body;
			target->set_datatype(local_var->assign->get_datatype());

			OperatorNode *op = _make_operator(OperatorNode::OP_ASSIGN, target, local_var->assign);
			local_var->assign_op = op;
			body->statements.insert(0, op);
			body->statements.insert(0, local_var);
		}

		compiled_branch.body = body;
		p_match_statement->compiled_pattern_branches.push_back(compiled_branch);
	}
}
