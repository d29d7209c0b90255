#include "modules/qnscript/register_types.h"

#include "core/class_db.h"
#include "core/script_language.h"
#include "modules/qnscript/qnscript.h"

static QNScriptLanguage *script_language_qn = nullptr;

void register_qnscript_types() {
	ClassDB::register_class<QNScript>();
	// Stand-in until QNScript function states: QNScriptFunctionState is
	// registered as a virtual class here.

	script_language_qn = memnew(QNScriptLanguage);
	ScriptServer::register_language(script_language_qn);

	// Stand-in until QNScript loader: the loader and the saver of script
	// files are created and added behind those already present.
	// Stand-in until editor: the syntax highlighter's creator and the
	// callback that adds the export plugin and the language server.
}

void unregister_qnscript_types() {
	ScriptServer::unregister_language(script_language_qn);
	if (script_language_qn) {
		memdelete(script_language_qn);
	}
	script_language_qn = nullptr;
}
