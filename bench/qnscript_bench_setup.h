#ifndef QNSCRIPT_BENCH_SETUP_H
#define QNSCRIPT_BENCH_SETUP_H

#include "core/class_db.h"
#include "core/project_settings.h"
#include "core/reference.h"
#include "core/variant_call.h"
#include "modules/qnscript/qnscript.h"
#include "platform/linux/os_linux.h"

// What compiling and running scripts needs, made once: the name table, the
// built-in methods of values, the OS, the classes scripts extend, the
// settings and the language (all live for the process).
inline void qnscript_bench_setup() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	if (!MemoryPool::allocs) {
		MemoryPool::setup();
	}
	if (!StringName::is_configured()) {
		StringName::setup();
	}
	// The profiler reads the clock through the OS.
	if (!OS::get_singleton()) {
		memnew(OS_Linux);
	}
	register_variant_methods();
	ClassDB::register_class<Reference>();
	ClassDB::register_class<QNScript>();
	memnew(ProjectSettings);
	QNScriptLanguage *lang = memnew(QNScriptLanguage);
	lang->add_global_constant("Reference", Variant(memnew(QNScriptNativeClass("Reference"))));
}

// p_source compiled as a script; null on an error.
inline Ref<QNScript> qnscript_bench_compile(const String &p_source) {
	qnscript_bench_setup();
	Ref<QNScript> script;
	script.instance();
	script->set_source_code(p_source);
	if (script->reload() != OK) {
		return Ref<QNScript>();
	}
	return script;
}

#endif // QNSCRIPT_BENCH_SETUP_H
