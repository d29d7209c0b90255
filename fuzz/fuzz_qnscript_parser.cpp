// Feeds arbitrary text to the script parser: as a whole script in each
// parse mode (full, validate-only, completion, dependencies-only), and to
// its statement and expression steps as the body of a function, each byte
// 0xFF standing for the completion caret U+FFFF. A failed parse must come
// with a message and a line; a clean one must leave well-formed classes and
// blocks, and the match statements in them must survive their rewrite into
// tests.

#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant_call.h"
#include "fuzz/fuzz_common.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

#include <stdint.h>

#include <vector>

typedef QNScriptParser P;

// Walks the blocks under p_block: every statement is a node, every nested
// block points back at its parent; each match is rewritten, unless a full
// parse's checks have rewritten it already.
static void _walk(P &p_parser, const P::BlockNode *p_block, int p_depth, bool p_rewritten = false) {
	FUZZ_CHECK(p_depth < 1000);
	for (int i = 0; i < p_block->statements.size(); i++) {
		const P::Node *n = p_block->statements[i];
		FUZZ_CHECK(n != nullptr);
		if (n->type != P::Node::TYPE_CONTROL_FLOW) {
			continue;
		}
		const P::ControlFlowNode *cf = static_cast<const P::ControlFlowNode *>(n);
		if (cf->cf_type == P::ControlFlowNode::CF_MATCH && p_rewritten) {
			FUZZ_CHECK(cf->match && cf->match->compiled_pattern_branches.size() == cf->match->branches.size());
		} else if (cf->cf_type == P::ControlFlowNode::CF_MATCH && !p_parser.has_error()) {
			FUZZ_CHECK(cf->match && cf->match->val_to_match);
			p_parser._transform_match_statment(cf->match);
			if (!p_parser.has_error()) {
				FUZZ_CHECK(cf->match->compiled_pattern_branches.size() == cf->match->branches.size());
			}
		}
	}
	for (const List<P::BlockNode *>::Element *E = p_block->child_blocks.front(); E; E = E->next()) {
		FUZZ_CHECK(E->get()->parent_block == p_block);
		_walk(p_parser, E->get(), p_depth + 1, p_rewritten);
	}
}

static void _parse_body(const String &p_code, bool p_completion, bool p_static) {
	QNScriptTokenizerText tk;
	tk.set_code(p_code);
	P parser;
	Set<int> safe_lines;
	parser.set_tokenizer(&tk);
	parser.set_base_path("res://");
	parser.set_self_path("res://fuzz.qn");
	// Dependencies only: preload must not load from the disk here.
	parser.set_parse_mode(false, p_completion, true);
	parser.set_safe_lines(&safe_lines);

	P::ClassNode *cls = parser.alloc_node<P::ClassNode>();
	P::FunctionNode *fn = parser.alloc_node<P::FunctionNode>();
	fn->name = "f";
	fn->_static = p_static;
	fn->arguments.push_back("arg");
	fn->arguments_usage.push_back(0);
	P::BlockNode *body = parser.alloc_node<P::BlockNode>();
	body->parent_class = cls;
	fn->body = body;
	parser.set_scope(cls, fn, body);

	parser._parse_block(body, p_static);
	if (parser.has_error()) {
		// Completion recovery that stops on the tokenizer's error token
		// leaves the message to the parser entry, which reads that token.
		if (tk.get_token() != QNScriptTokenizer::TK_ERROR) {
			FUZZ_CHECK(!parser.get_error().empty() && parser.get_error_line() >= 1);
		}
	} else {
		_walk(parser, body, 0);
	}
	parser.set_tokenizer(nullptr);
}

// Every class of a clean tree links to its owner, and every function body
// to its class.
static void _walk_class(P &p_parser, const P::ClassNode *p_class, int p_depth) {
	FUZZ_CHECK(p_depth < 1000);
	FUZZ_CHECK(p_class->initializer && p_class->ready);
	for (const Vector<P::FunctionNode *> *list : { &p_class->functions, &p_class->static_functions }) {
		for (int i = 0; i < list->size(); i++) {
			const P::FunctionNode *f = (*list)[i];
			FUZZ_CHECK(f->body && f->body->parent_class == p_class);
			FUZZ_CHECK(f->argument_types.size() == f->arguments.size());
			FUZZ_CHECK(f->default_values.size() <= f->arguments.size());
			_walk(p_parser, f->body, 0, true);
		}
	}
	for (int i = 0; i < p_class->subclasses.size(); i++) {
		FUZZ_CHECK(p_class->subclasses[i]->owner == p_class);
		_walk_class(p_parser, p_class->subclasses[i], p_depth + 1);
	}
}

static void _parse_script(const String &p_code, bool p_validate, bool p_completion, bool p_dependencies_only) {
	P parser;
	Set<int> safe_lines;
	const Error err = parser.parse(p_code, "res://", p_validate, "res://fuzz.qn", p_completion, &safe_lines, p_dependencies_only);
	if (err != OK) {
		FUZZ_CHECK(parser.has_error() && !parser.get_error().empty() && parser.get_error_line() >= 1);
		return;
	}
	FUZZ_CHECK(!parser.has_error());
	const P::Node *root = parser.get_parse_tree();
	FUZZ_CHECK(root && root->type == P::Node::TYPE_CLASS);
	_walk_class(parser, static_cast<const P::ClassNode *>(root), 0);
}

// One expression as a constant's value and as an assignment statement.
static void _parse_expression(const String &p_code) {
	for (int allow_assign = 0; allow_assign < 2; allow_assign++) {
		QNScriptTokenizerText tk;
		tk.set_code(p_code);
		P parser;
		parser.set_tokenizer(&tk);
		parser.set_parse_mode(false, false, true);
		P::ClassNode *cls = parser.alloc_node<P::ClassNode>();
		parser.set_scope(cls, nullptr, nullptr);
		P::Node *n = parser._parse_and_reduce_expression(cls, !allow_assign, !allow_assign, allow_assign);
		// A String argument before the caret stops the call without an error.
		FUZZ_CHECK(n != nullptr || parser.has_error() || parser.get_completion_type() == P::COMPLETION_CALL_ARGUMENTS);
		parser.set_tokenizer(nullptr);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool ready = false;
	if (!ready) {
		fuzz_silence_engine();
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		// Built-in type members and constant folding read these tables.
		register_variant_methods();
		ready = true;
	}
	if (p_size > (1 << 14)) {
		return 0;
	}

	std::vector<CharType> wide(p_data, p_data + p_size);
	for (CharType &c : wide) {
		if (c == 0xFF) {
			c = 0xFFFF;
		}
	}
	String code;
	if (p_size > 0) {
		code.copy_from_unchecked(wide.data(), (int)p_size);
	}
	// Dependencies-only first: a full parse loads the scripts it names.
	_parse_script(code, false, false, true);
	_parse_script(code, true, false, false);
	_parse_script(code, false, true, false);
	_parse_script(code, false, false, false);
	_parse_body(code, false, false);
	_parse_body(code, true, p_size % 2 == 1);
	_parse_expression(code);
	return 0;
}
