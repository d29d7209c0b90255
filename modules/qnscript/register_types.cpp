#include "modules/qnscript/register_types.h"

#include "core/class_db.h"
#include "core/script_language.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_function_state.h"
#include "modules/qnscript/qnscript_resource_format.h"

static QNScriptLanguage *script_language_qn = nullptr;
static Ref<ResourceFormatLoaderQNScript> resource_loader_qn;
static Ref<ResourceFormatSaverQNScript> resource_saver_qn;

void register_qnscript_types() {
	ClassDB::register_class<QNScript>();
	ClassDB::register_virtual_class<QNScriptFunctionState>();

	script_language_qn = memnew(QNScriptLanguage);
	ScriptServer::register_language(script_language_qn);

	resource_loader_qn.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_qn);
	resource_saver_qn.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_qn);

	// Stand-in until editor: the syntax highlighter's creator and the
	// callback that adds the export plugin and the language server.
}

void unregister_qnscript_types() {
	ScriptServer::unregister_language(script_language_qn);
	if (script_language_qn) {
		memdelete(script_language_qn);
	}
	script_language_qn = nullptr;

	ResourceLoader::remove_resource_format_loader(resource_loader_qn);
	resource_loader_qn.unref();
	ResourceSaver::remove_resource_format_saver(resource_saver_qn);
	resource_saver_qn.unref();
}
