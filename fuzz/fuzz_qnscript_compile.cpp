// Parses arbitrary text as a script in each parse mode (dependencies only,
// validate-only, completion with the caret U+FFFF put at a place the input
// chooses, full) over a "res://" held in memory, whose scripts the text may
// extend or preload; a full parse that succeeds is then compiled into a
// script. A failure must come with a message and a line; a compiled script
// must have its initializer and a function record for each function.

#include "core/class_db.h"
#include "core/io/file_access_memory.h"
#include "core/io/resource_loader.h"
#include "core/project_settings.h"
#include "core/variant_call.h"
#include "fuzz/fuzz_common.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_compiler.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_resource_format.h"

#include <stdint.h>

#include <vector>

typedef QNScriptParser P;

static void _add_file(const char *p_path, const char *p_text) {
	const CharString utf8 = String(p_text).utf8();
	Vector<uint8_t> bytes;
	bytes.resize(utf8.length());
	for (int i = 0; i < utf8.length(); i++) {
		bytes.write[i] = uint8_t(utf8[i]);
	}
	FileAccessMemory::register_file(p_path, bytes);
}

static void _setup() {
	fuzz_silence_engine();
	if (!StringName::is_configured()) {
		StringName::setup();
	}
	register_variant_methods();
	ClassDB::register_class<Reference>();
	ClassDB::register_class<Resource>();
	ClassDB::register_class<QNScript>();
	memnew(ProjectSettings);
	// Every "res://" path reads from memory.
	FileAccess::make_default<FileAccessMemory>(FileAccess::ACCESS_RESOURCES);
	_add_file("res://base.qn", "extends Reference\n"
	                           "class_name FuzzBase\n"
	                           "const K = 3\n"
	                           "signal done(x)\n"
	                           "var b: int = 1\n"
	                           "func bf(a, c = 2) -> int:\n"
	                           "\treturn a + c + b\n"
	                           "class Inner:\n"
	                           "\tvar i = 0\n");
	_add_file("res://other.qn", "extends \"res://base.qn\"\n"
	                            "enum Mode { A, B = 5 }\n"
	                            "static func make():\n"
	                            "\treturn 1\n");
	// Extends itself: a loop the loader has to refuse.
	_add_file("res://loop.qn", "extends \"res://loop.qn\"\n");
	QNScriptLanguage *lang = memnew(QNScriptLanguage);
	lang->add_global_constant("Reference", Variant(memnew(QNScriptNativeClass("Reference"))));
	ResourceLoader::add_resource_format_loader(Ref<ResourceFormatLoader>(memnew(ResourceFormatLoaderQNScript)));
}

static Error _parse(P &r_parser, const String &p_code, bool p_validate, bool p_completion, bool p_dependencies_only) {
	const Error err = r_parser.parse(p_code, "res://", p_validate, "res://fuzz.qn", p_completion, nullptr, p_dependencies_only);
	if (err != OK) {
		FUZZ_CHECK(r_parser.has_error() && !r_parser.get_error().empty() && r_parser.get_error_line() >= 1);
	} else {
		FUZZ_CHECK(!r_parser.has_error());
		const P::Node *root = r_parser.get_parse_tree();
		FUZZ_CHECK(root && root->type == P::Node::TYPE_CLASS);
	}
	return err;
}

static void _compile(const P &p_parser) {
	Ref<QNScript> script;
	script.instance();
	script->set_path("res://fuzz.qn");
	script->path = "res://fuzz.qn";
	QNScriptCompiler compiler;
	const Error err = compiler.compile(&p_parser, script.ptr(), false);
	if (err != OK) {
		FUZZ_CHECK(!compiler.get_error().empty());
		return;
	}
	FUZZ_CHECK(script->initializer != nullptr);
	const P::ClassNode *root = static_cast<const P::ClassNode *>(p_parser.get_parse_tree());
	for (int i = 0; i < root->functions.size(); i++) {
		FUZZ_CHECK(script->member_functions.has(root->functions[i]->name));
	}
	for (int i = 0; i < root->static_functions.size(); i++) {
		FUZZ_CHECK(script->member_functions.has(root->static_functions[i]->name));
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool ready = false;
	if (!ready) {
		_setup();
		ready = true;
	}
	if (p_size < 2 || p_size > (1 << 14)) {
		return 0;
	}

	// The first two bytes place the completion caret.
	const size_t caret_at = ((size_t(p_data[0]) << 8) | p_data[1]);
	String code;
	const size_t text_size = p_size - 2;
	if (text_size > 0) {
		std::vector<CharType> wide(p_data + 2, p_data + p_size);
		code.copy_from_unchecked(wide.data(), int(wide.size()));
	}
	String with_caret = code;
	const int caret = text_size ? int(caret_at % (text_size + 1)) : 0;
	with_caret = with_caret.insert(caret, String::chr(0xFFFF));

	{
		P parser;
		_parse(parser, code, false, false, true);
	}
	{
		P parser;
		_parse(parser, code, true, false, false);
	}
	{
		P parser;
		_parse(parser, with_caret, false, true, false);
	}
	{
		P parser;
		if (_parse(parser, code, false, false, false) == OK) {
			_compile(parser);
		}
	}
	return 0;
}
