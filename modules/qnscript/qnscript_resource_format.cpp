#include "modules/qnscript/qnscript_resource_format.h"

#include "core/os/file_access.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_parser.h"

// --- ResourceFormatLoaderQNScript ---

Ref<Resource> ResourceFormatLoaderQNScript::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Ref<QNScript> script;
	script.instance();

	// The byte-code test is case-sensitive: "X.QNC" is read as source text.
	if (p_path.ends_with(".qne") || p_path.ends_with(".qnc")) {
		script->path = p_original_path;
		script->set_path(p_original_path, true);
		const Error err = script->load_byte_code(p_path);
		ERR_FAIL_COND_V_MSG(err != OK, RES(), "Cannot load byte code from file '" + p_path + "'.");
	} else {
		const Error err = script->load_source_code(p_path);
		ERR_FAIL_COND_V_MSG(err != OK, RES(), "Cannot load source code from file '" + p_path + "'.");
		script->path = p_original_path;
		script->set_path(p_original_path, true);
		// A script that does not compile still loads, invalid; the reload
		// reported why.
		script->reload(false);
	}
	if (r_error) {
		*r_error = OK;
	}
	return script;
}

void ResourceFormatLoaderQNScript::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("qn");
	p_extensions->push_back("qnc");
	p_extensions->push_back("qne");
}

bool ResourceFormatLoaderQNScript::handles_type(const String &p_type) const {
	return p_type == "Script" || p_type == "QNScript";
}

String ResourceFormatLoaderQNScript::get_resource_type(const String &p_path) const {
	const String el = p_path.get_extension().to_lower();
	if (el == "qn" || el == "qnc" || el == "qne") {
		return "QNScript";
	}
	return String();
}

void ResourceFormatLoaderQNScript::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	FileAccessRef file = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND_MSG(!file, "Cannot open file '" + p_path + "'.");

	const String source = file->get_as_utf8_string(true);
	if (source.empty()) {
		return;
	}
	QNScriptParser parser;
	if (parser.parse(source, p_path.get_base_dir(), true, p_path, false, nullptr, true) != OK) {
		return;
	}
	for (const List<String>::Element *E = parser.get_dependencies().front(); E; E = E->next()) {
		p_dependencies->push_back(E->get());
	}
}

// --- ResourceFormatSaverQNScript ---

Error ResourceFormatSaverQNScript::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	Ref<QNScript> sqscr = p_resource;
	ERR_FAIL_COND_V(sqscr.is_null(), ERR_INVALID_PARAMETER);

	const String source = sqscr->get_source_code();
	Error err;
	FileAccess *file = FileAccess::open(p_path, FileAccess::WRITE, &err);
	ERR_FAIL_COND_V_MSG(err, err, "Cannot save QNScript file '" + p_path + "'.");

	file->store_string(source);
	if (file->get_error() != OK && file->get_error() != ERR_FILE_EOF) {
		memdelete(file);
		return ERR_CANT_CREATE;
	}
	file->close();
	memdelete(file);

	if (ScriptServer::is_reload_scripts_on_save_enabled()) {
		QNScriptLanguage::get_singleton()->reload_tool_script(p_resource, false);
	}
	return OK;
}

bool ResourceFormatSaverQNScript::recognize(const Ref<Resource> &p_resource) const {
	return Object::cast_to<QNScript>(p_resource.ptr()) != nullptr;
}

void ResourceFormatSaverQNScript::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	if (Object::cast_to<QNScript>(p_resource.ptr())) {
		p_extensions->push_back("qn");
	}
}
