#include "modules/qnscript/qnscript_parser.h"

#include "core/os/memory.h"
#include "core/project_settings.h"
#include "modules/qnscript/qnscript_tokenizer.h"

template <class T>
T *QNScriptParser::alloc_node() {
	T *t = memnew(T);

	t->next = list;
	list = t;
	if (!head) {
		head = t;
	}

	if (tokenizer) {
		t->line = tokenizer->get_token_line();
		t->column = tokenizer->get_token_column();
	}
	return t;
}

// Every node class, so that the other parser files and the tests can make
// nodes without seeing the template's body.
template QNScriptParser::ClassNode *QNScriptParser::alloc_node<QNScriptParser::ClassNode>();
template QNScriptParser::FunctionNode *QNScriptParser::alloc_node<QNScriptParser::FunctionNode>();
template QNScriptParser::BuiltInFunctionNode *QNScriptParser::alloc_node<QNScriptParser::BuiltInFunctionNode>();
template QNScriptParser::BlockNode *QNScriptParser::alloc_node<QNScriptParser::BlockNode>();
template QNScriptParser::IdentifierNode *QNScriptParser::alloc_node<QNScriptParser::IdentifierNode>();
template QNScriptParser::TypeNode *QNScriptParser::alloc_node<QNScriptParser::TypeNode>();
template QNScriptParser::ConstantNode *QNScriptParser::alloc_node<QNScriptParser::ConstantNode>();
template QNScriptParser::ArrayNode *QNScriptParser::alloc_node<QNScriptParser::ArrayNode>();
template QNScriptParser::DictionaryNode *QNScriptParser::alloc_node<QNScriptParser::DictionaryNode>();
template QNScriptParser::SelfNode *QNScriptParser::alloc_node<QNScriptParser::SelfNode>();
template QNScriptParser::OperatorNode *QNScriptParser::alloc_node<QNScriptParser::OperatorNode>();
template QNScriptParser::ControlFlowNode *QNScriptParser::alloc_node<QNScriptParser::ControlFlowNode>();
template QNScriptParser::LocalVarNode *QNScriptParser::alloc_node<QNScriptParser::LocalVarNode>();
template QNScriptParser::CastNode *QNScriptParser::alloc_node<QNScriptParser::CastNode>();
template QNScriptParser::AssertNode *QNScriptParser::alloc_node<QNScriptParser::AssertNode>();
template QNScriptParser::BreakpointNode *QNScriptParser::alloc_node<QNScriptParser::BreakpointNode>();
template QNScriptParser::NewLineNode *QNScriptParser::alloc_node<QNScriptParser::NewLineNode>();
template QNScriptParser::MatchNode *QNScriptParser::alloc_node<QNScriptParser::MatchNode>();
template QNScriptParser::PatternBranchNode *QNScriptParser::alloc_node<QNScriptParser::PatternBranchNode>();
template QNScriptParser::PatternNode *QNScriptParser::alloc_node<QNScriptParser::PatternNode>();

void QNScriptParser::clear() {
	while (list) {
		Node *l = list;
		list = list->next;
		memdelete(l);
	}
	head = nullptr;

	validating = false;
	for_completion = false;
	parenthesis = 0;
	error_set = false;
	error = String();
	error_line = 0;
	error_column = 0;
	check_types = true;
	dependencies_only = false;
	dependencies.clear();
	safe_lines = nullptr;
	// A parser serves one parse; the warnings of an earlier one do not carry over.
	warnings.clear();
	pending_newline = -1;
	indent_level.clear();
	indent_level.push_back(IndentLevel(0, 0));

	current_class = nullptr;
	current_function = nullptr;
	current_block = nullptr;

	completion_type = COMPLETION_NONE;
	completion_node = nullptr;
	completion_class = nullptr;
	completion_function = nullptr;
	completion_block = nullptr;
	completion_found = false;

	nesting = 0;
	expression_depth = 0;

	current_export = PropertyInfo();
	current_export.type = Variant::NIL;
	rpc_mode = 0;
}

QNScriptParser::QNScriptParser() {
	clear();
}

QNScriptParser::~QNScriptParser() {
	clear();
}

Error QNScriptParser::parse(const String &p_code, const String &p_base_path, bool p_just_validate, const String &p_self_path, bool p_for_completion, Set<int> *r_safe_lines, bool p_dependencies_only) {
	clear();
	self_path = p_self_path;

	QNScriptTokenizerText *tt = memnew(QNScriptTokenizerText);
	tt->set_code(p_code);

	validating = p_just_validate;
	for_completion = p_for_completion;
	dependencies_only = p_dependencies_only;
	safe_lines = r_safe_lines;
	tokenizer = tt;

	const Error ret = _parse(p_base_path);

	memdelete(tt);
	tokenizer = nullptr;
	return ret;
}

Error QNScriptParser::parse_bytecode(const Vector<uint8_t> &p_bytecode, const String &p_base_path, const String &p_self_path) {
	clear();
	self_path = p_self_path;

	QNScriptTokenizerBuffer *tb = memnew(QNScriptTokenizerBuffer);
	if (tb->set_code_buffer(p_bytecode) != OK) {
		memdelete(tb);
		_set_error("Invalid or unsupported token buffer.", 0, 0);
		return ERR_PARSE_ERROR;
	}
	tokenizer = tb;

	const Error ret = _parse(p_base_path);

	memdelete(tb);
	tokenizer = nullptr;
	return ret;
}

Error QNScriptParser::_parse(const String &p_base_path) {
	base_path = p_base_path;

	ClassNode *main_class = alloc_node<ClassNode>();
	main_class->initializer = alloc_node<BlockNode>();
	main_class->initializer->parent_class = main_class;
	main_class->ready = alloc_node<BlockNode>();
	main_class->ready->parent_class = main_class;
	current_class = main_class;

	_parse_class(main_class);

	if (tokenizer->get_token() == QNScriptTokenizer::TK_ERROR) {
		// The tokenizer's own message says more than whatever complaint the
		// parser made about the error token.
		error_set = false;
		_set_error("Parse error: " + tokenizer->get_token_error());
	}

	bool for_completion_error_set = false;
	if (error_set) {
		if (!for_completion) {
			return ERR_PARSE_ERROR;
		}
		// The tree so far still serves completion.
		for_completion_error_set = true;
		error_set = false;
	}

	if (dependencies_only) {
		return OK;
	}

	_determine_inheritance(main_class);
	if (error_set) {
		return ERR_PARSE_ERROR;
	}

	current_class = main_class;
	current_function = nullptr;
	current_block = nullptr;
	if (for_completion) {
		check_types = false;
	}

	_check_class_level_types(main_class);
	if (error_set) {
		return ERR_PARSE_ERROR;
	}
	current_class = main_class;
	_check_class_blocks_types(main_class);

	if (for_completion_error_set) {
		error_set = true;
		return ERR_PARSE_ERROR;
	}
	if (error_set) {
		return ERR_PARSE_ERROR;
	}

	return _resolve_warnings();
}

bool QNScriptParser::is_tool_script() const {
	return head && head->type == Node::TYPE_CLASS && static_cast<const ClassNode *>(head)->tool;
}

void QNScriptParser::_set_error(const String &p_error, int p_line, int p_column) {
	if (error_set) {
		return;
	}
	error = p_error;
	error_line = p_line < 0 ? (tokenizer ? tokenizer->get_token_line() : 0) : p_line;
	error_column = p_column < 0 ? (tokenizer ? tokenizer->get_token_column() : 0) : p_column;
	error_set = true;
}

bool QNScriptParser::_end_statement() {
	if (tokenizer->get_token() == QNScriptTokenizer::TK_SEMICOLON) {
		tokenizer->advance();
		return true;
	}
	const QNScriptTokenizer::Token t = tokenizer->get_token();
	return t == QNScriptTokenizer::TK_NEWLINE || t == QNScriptTokenizer::TK_EOF;
}

void QNScriptParser::_set_end_statement_error(const String &p_statement) {
	const QNScriptTokenizer::Token t = tokenizer->get_token();
	const String name = QNScriptTokenizer::get_token_name(t);
	if (t == QNScriptTokenizer::TK_IDENTIFIER) {
		_set_error(vformat("Expected end of statement (\"%s\"), got %s (\"%s\") instead.", p_statement, name, String(tokenizer->get_token_identifier())));
	} else {
		_set_error(vformat("Expected end of statement (\"%s\"), got %s instead.", p_statement, name));
	}
}

bool QNScriptParser::_enter_nesting() {
	if (nesting >= MAX_NESTING) {
		_set_error("Too deeply nested (more than " + itos(MAX_NESTING) + " levels of expressions or blocks).");
		return false;
	}
	nesting++;
	return true;
}

void QNScriptParser::_make_completable_call(int p_arg) {
	completion_cursor = StringName();
	completion_type = COMPLETION_CALL_ARGUMENTS;
	completion_class = current_class;
	completion_function = current_function;
	completion_line = tokenizer->get_token_line();
	completion_argument = p_arg;
	completion_block = current_block;
	completion_found = true;
	tokenizer->advance();
}

bool QNScriptParser::_get_completable_identifier(CompletionType p_type, StringName &r_identifier) {
	r_identifier = StringName();
	if (tokenizer->is_token_literal()) {
		r_identifier = tokenizer->get_token_literal();
		tokenizer->advance();
	}
	if (tokenizer->get_token() != QNScriptTokenizer::TK_CURSOR) {
		return false;
	}

	completion_cursor = r_identifier;
	completion_type = p_type;
	completion_class = current_class;
	completion_function = current_function;
	completion_line = tokenizer->get_token_line();
	completion_block = current_block;
	completion_found = true;
	completion_ident_is_call = false;
	tokenizer->advance();

	if (tokenizer->is_token_literal()) {
		r_identifier = String(r_identifier) + String(tokenizer->get_token_literal());
		tokenizer->advance();
	}
	if (tokenizer->get_token() == QNScriptTokenizer::TK_PARENTHESIS_OPEN) {
		completion_ident_is_call = true;
	}
	return true;
}

// A warning setting as a boolean. The language registers every one with its
// default when it starts; a parse without that registration (or without
// settings at all) uses the same defaults.
static bool _warning_setting(const String &p_name, bool p_default) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps || !ps->has_setting(p_name)) {
		return p_default;
	}
	return ps->get_setting(p_name);
}

static bool _warning_code_default(const String &p_lower_name) {
	return p_lower_name != "unused_class_variable" && !p_lower_name.begins_with("unsafe_");
}

void QNScriptParser::_add_warning(int p_code, int p_line, const String &p_symbol1, const String &p_symbol2, const String &p_symbol3, const String &p_symbol4) {
	Vector<String> symbols;
	const String *given[] = { &p_symbol1, &p_symbol2, &p_symbol3, &p_symbol4 };
	for (const String *s : given) {
		if (!s->empty()) {
			symbols.push_back(*s);
		}
	}
	_add_warning(p_code, p_line, symbols);
}

void QNScriptParser::_add_warning(int p_code, int p_line, const Vector<String> &p_symbols) {
	if (_warning_setting("debug/qnscript/warnings/exclude_addons", true) && base_path.begins_with("res://addons/")) {
		return;
	}
	if (tokenizer && tokenizer->is_ignoring_warnings()) {
		return;
	}
	if (!_warning_setting("debug/qnscript/warnings/enable", true)) {
		return;
	}
	const String lower_name = QNScriptWarning::get_name_from_code((QNScriptWarning::Code)p_code).to_lower();
	if (tokenizer && tokenizer->get_warning_global_skips().has(lower_name)) {
		return;
	}
	if (!_warning_setting("debug/qnscript/warnings/" + lower_name, _warning_code_default(lower_name))) {
		return;
	}

	QNScriptWarning warn;
	warn.code = (QNScriptWarning::Code)p_code;
	warn.symbols = p_symbols;
	warn.line = p_line == -1 ? (tokenizer ? tokenizer->get_token_line() : 0) : p_line;

	// Sorted by line; equal lines keep the order they were raised in.
	List<QNScriptWarning>::Element *before = nullptr;
	for (List<QNScriptWarning>::Element *E = warnings.front(); E; E = E->next()) {
		if (E->get().line > warn.line) {
			break;
		}
		before = E;
	}
	if (before) {
		warnings.insert_after(before, warn);
	} else {
		warnings.push_front(warn);
	}
}

Error QNScriptParser::_resolve_warnings() {
	// Each "warning-ignore:" comment is used up by the first warning for which
	// it is the nearest comment at or above the warning's line.
	List<QNScriptTokenizer::WarningSkip> skips;
	if (tokenizer) {
		const Vector<QNScriptTokenizer::WarningSkip> &source = tokenizer->get_warning_skips();
		for (int i = 0; i < source.size(); i++) {
			skips.push_back(source[i]);
		}
	}
	const bool warning_is_error = _warning_setting("debug/qnscript/warnings/treat_warnings_as_errors", false);

	for (List<QNScriptWarning>::Element *E = warnings.front(); E;) {
		List<QNScriptWarning>::Element *next = E->next();
		const QNScriptWarning &w = E->get();

		List<QNScriptTokenizer::WarningSkip>::Element *skip = nullptr;
		for (List<QNScriptTokenizer::WarningSkip>::Element *S = skips.front(); S; S = S->next()) {
			if (S->get().line > w.line) {
				break;
			}
			skip = S;
		}
		if (skip) {
			const bool matches = skip->get().name == w.get_name().to_lower();
			skips.erase(skip);
			if (matches) {
				warnings.erase(E);
				E = next;
				continue;
			}
		}

		if (warning_is_error) {
			_set_error(w.get_message() + " (warning treated as error)", w.line);
			return ERR_PARSE_ERROR;
		}
		E = next;
	}
	return OK;
}
