#include "modules/qnscript/qnscript.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/global_constants.h"
#include "core/math/math_defs.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/script_debugger.h"
#include "modules/qnscript/qnscript_functions.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_warning.h"

#include <cmath>
#include <limits>

QNScriptLanguage *QNScriptLanguage::singleton = nullptr;

QNScriptLanguage::QNScriptLanguage() {
	ERR_FAIL_COND(singleton);
	singleton = this;
	strings._init = StaticCString::create("_init");
	strings._notification = StaticCString::create("_notification");
	strings._ready = StaticCString::create("_ready");
	strings._set = StaticCString::create("_set");
	strings._get = StaticCString::create("_get");
	strings._get_property_list = StaticCString::create("_get_property_list");
	strings._script_source = StaticCString::create("script/source");
	_debug_parse_err_line = -1;
	_debug_parse_err_file = "";
	profiling = false;
	_debug_call_stack_pos = 0;

	int dmcs = GLOBAL_DEF("debug/settings/qnscript/max_call_stack", 1024);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("debug/settings/qnscript/max_call_stack", PropertyInfo(Variant::INT, "debug/settings/qnscript/max_call_stack", PROPERTY_HINT_RANGE, "1024,4096,1,or_greater"));
	}
	// A hand-edited project may hold less than one level; frames live on the
	// machine stack, so the same bound also holds without a debugger.
	if (dmcs < 1) {
		dmcs = 1;
	}
	_max_call_depth = dmcs;
	if (ScriptDebugger::get_singleton()) {
		_debug_max_call_stack = dmcs;
		_call_stack = memnew_arr(StackLevel, _debug_max_call_stack + 1);
	} else {
		_debug_max_call_stack = 0;
		_call_stack = nullptr;
	}

	GLOBAL_DEF("debug/qnscript/warnings/enable", true);
	GLOBAL_DEF("debug/qnscript/warnings/treat_warnings_as_errors", false);
	GLOBAL_DEF("debug/qnscript/warnings/exclude_addons", true);
	GLOBAL_DEF("debug/qnscript/completion/autocomplete_setters_and_getters", false);
	for (int i = 0; i < QNScriptWarning::WARNING_MAX; i++) {
		const String name = QNScriptWarning::get_name_from_code(QNScriptWarning::Code(i)).to_lower();
		const bool on = !name.begins_with("unsafe_") && i != QNScriptWarning::UNUSED_CLASS_VARIABLE;
		GLOBAL_DEF("debug/qnscript/warnings/" + name, on);
	}
}

QNScriptLanguage::~QNScriptLanguage() {
	if (singleton != this) {
		return;
	}
	if (_call_stack) {
		memdelete_arr(_call_stack);
		_call_stack = nullptr;
	}

	// Scripts that refer to each other through typed members and arguments
	// keep each other alive; dropping those references lets them go.
	SelfList<QNScript> *s = script_list.first();
	while (s) {
		Ref<QNScript> held(s->self());
		for (Map<StringName, QNScriptFunction *>::Element *E = s->self()->member_functions.front(); E; E = E->next()) {
			QNScriptFunction *func = E->get();
			for (int i = 0; i < func->argument_types.size(); i++) {
				func->argument_types.write[i].script_type_ref = Ref<Script>();
			}
			func->return_type.script_type_ref = Ref<Script>();
		}
		for (Map<StringName, QNScript::MemberSlot>::Element *E = s->self()->member_indices.front(); E; E = E->next()) {
			E->get().data_type.script_type_ref = Ref<Script>();
		}
		s = s->next();
		held = Ref<QNScript>();
	}

	singleton = nullptr;
}

void QNScriptLanguage::_add_global(const StringName &p_name, const Variant &p_value) {
	Map<StringName, int>::Element *E = globals.find(p_name);
	if (E) {
		global_array.write[E->get()] = p_value;
		_global_array = global_array.ptrw();
		return;
	}
	globals[p_name] = global_array.size();
	global_array.push_back(p_value);
	_global_array = global_array.ptrw();
}

void QNScriptLanguage::add_global_constant(const StringName &p_variable, const Variant &p_value) {
	_add_global(p_variable, p_value);
}

void QNScriptLanguage::add_named_global_constant(const StringName &p_name, const Variant &p_value) {
	named_globals[p_name] = p_value;
}

void QNScriptLanguage::remove_named_global_constant(const StringName &p_name) {
	ERR_FAIL_COND(!named_globals.has(p_name));
	named_globals.erase(p_name);
}

void QNScriptLanguage::init() {
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		_add_global(StaticCString::create(GlobalConstants::get_global_constant_name(i)), int64_t(GlobalConstants::get_global_constant_value(i)));
	}

	_add_global("PI", double(3.141592653589793));
	_add_global("TAU", double(6.283185307179586));
	_add_global("INF", double(std::numeric_limits<float>::infinity()));
	_add_global("NAN", double(std::numeric_limits<float>::quiet_NaN()));

	List<StringName> class_list;
	ClassDB::get_class_list(&class_list);
	for (List<StringName>::Element *E = class_list.front(); E; E = E->next()) {
		StringName n = E->get();
		String s = String(n);
		if (s.begins_with("_")) {
			n = s.substr(1, s.length());
		}
		// A class registered under the plain name keeps it, whichever of the
		// two the registry lists first.
		if (globals.has(n) || (n != E->get() && ClassDB::class_exists(n))) {
			continue;
		}
		Ref<QNScriptNativeClass> nc = memnew(QNScriptNativeClass(E->get()));
		_add_global(n, RefPtr(nc));
	}

	if (Engine::get_singleton()) {
		List<Engine::Singleton> singletons;
		Engine::get_singleton()->get_singletons(&singletons);
		for (List<Engine::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
			_add_global(E->get().name, E->get().ptr);
		}
	}
}

String QNScriptLanguage::get_name() const {
	return "QNScript";
}

String QNScriptLanguage::get_type() const {
	return "QNScript";
}

String QNScriptLanguage::get_extension() const {
	return "qn";
}

Error QNScriptLanguage::execute_file(const String &p_path) {
	return OK;
}

void QNScriptLanguage::finish() {
}

void QNScriptLanguage::get_reserved_words(List<String> *p_words) const {
	static const char *const words[] = {
		// operators
		"and", "in", "not", "or",
		// types and values
		"false", "float", "int", "bool", "null", "PI", "TAU", "INF", "NAN", "self", "true", "void",
		// functions
		"as", "assert", "breakpoint", "class", "class_name", "extends", "is", "func", "preload", "setget", "signal", "tool", "yield",
		// var
		"const", "enum", "export", "onready", "static", "var",
		// control flow
		"break", "continue", "if", "elif", "else", "for", "pass", "return", "match", "while", "remote", "sync", "master", "puppet", "slave", "remotesync", "mastersync", "puppetsync"
	};
	for (const char *w : words) {
		p_words->push_back(w);
	}
	for (int i = 0; i < QNScriptFunctions::FUNC_MAX; i++) {
		p_words->push_back(QNScriptFunctions::get_func_name(QNScriptFunctions::Function(i)));
	}
}

bool QNScriptLanguage::is_control_flow_keyword(String p_keyword) const {
	return p_keyword == "break" || p_keyword == "continue" || p_keyword == "elif" || p_keyword == "else" || p_keyword == "if" || p_keyword == "for" || p_keyword == "match" || p_keyword == "pass" || p_keyword == "return" || p_keyword == "while";
}

void QNScriptLanguage::add_orphan_subclass(const String &p_qualified_name, const ObjectID &p_subclass) {
	orphan_subclasses[p_qualified_name] = p_subclass;
}

Ref<QNScript> QNScriptLanguage::get_orphan_subclass(const String &p_qualified_name) {
	Map<String, ObjectID>::Element *E = orphan_subclasses.find(p_qualified_name);
	if (!E) {
		return Ref<QNScript>();
	}
	ObjectID id = E->get();
	orphan_subclasses.erase(p_qualified_name);
	Object *obj = ObjectDB::get_instance(id);
	return Ref<QNScript>(Object::cast_to<QNScript>(obj));
}

bool QNScriptLanguage::debug_break(const String &p_error, bool p_allow_continue) {
	if (ScriptDebugger::get_singleton() && Thread::get_caller_id() == Thread::get_main_id()) {
		_debug_parse_err_line = -1;
		_debug_parse_err_file = "";
		_debug_error = p_error;
		ScriptDebugger::get_singleton()->debug(this, p_allow_continue, p_error != "Breakpoint");
		return true;
	}
	return false;
}

bool QNScriptLanguage::debug_break_parse(const String &p_file, int p_line, const String &p_error) {
	if (ScriptDebugger::get_singleton() && Thread::get_caller_id() == Thread::get_main_id()) {
		_debug_parse_err_line = p_line;
		_debug_parse_err_file = p_file;
		_debug_error = p_error;
		ScriptDebugger::get_singleton()->debug(this, false, true);
		return true;
	}
	return false;
}

Vector<ScriptLanguage::StackInfo> QNScriptLanguage::debug_get_current_stack_info() {
	Vector<StackInfo> csi;
	if (Thread::get_caller_id() != Thread::get_main_id() || !_call_stack) {
		return csi;
	}
	csi.resize(_debug_call_stack_pos);
	for (int i = 0; i < _debug_call_stack_pos; i++) {
		StackInfo &info = csi.write[_debug_call_stack_pos - i - 1];
		info.line = _call_stack[i].line ? *_call_stack[i].line : 0;
		if (_call_stack[i].function) {
			info.function = _call_stack[i].function->get_name();
			QNScript *script = _call_stack[i].function->get_script();
			info.source = script ? script->path : String();
		}
	}
	return csi;
}

int QNScriptLanguage::debug_get_stack_level_count() const {
	if (_debug_parse_err_line >= 0) {
		return 1;
	}
	return _debug_call_stack_pos;
}

int QNScriptLanguage::debug_get_stack_level_line(int p_level) const {
	if (_debug_parse_err_line >= 0) {
		return _debug_parse_err_line;
	}
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, -1);
	const int l = _debug_call_stack_pos - p_level - 1;
	return *(_call_stack[l].line);
}

String QNScriptLanguage::debug_get_stack_level_function(int p_level) const {
	if (_debug_parse_err_line >= 0) {
		return "";
	}
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, "");
	const int l = _debug_call_stack_pos - p_level - 1;
	return _call_stack[l].function->get_name();
}

String QNScriptLanguage::debug_get_stack_level_source(int p_level) const {
	if (_debug_parse_err_line >= 0) {
		return _debug_parse_err_file;
	}
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, "");
	const int l = _debug_call_stack_pos - p_level - 1;
	const QNScript *script = _call_stack[l].function->get_script();
	return script ? script->path : String();
}

void QNScriptLanguage::debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (_debug_parse_err_line >= 0) {
		return;
	}
	ERR_FAIL_INDEX(p_level, _debug_call_stack_pos);
	const int l = _debug_call_stack_pos - p_level - 1;
	const StackLevel &level = _call_stack[l];

	List<std::pair<StringName, int>> locals;
	level.function->debug_get_stack_member_state(*level.line, &locals);
	for (const List<std::pair<StringName, int>>::Element *E = locals.front(); E; E = E->next()) {
		p_locals->push_back(E->get().first);
		p_values->push_back(level.stack[E->get().second]);
	}
}

void QNScriptLanguage::debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (_debug_parse_err_line >= 0) {
		return;
	}
	ERR_FAIL_INDEX(p_level, _debug_call_stack_pos);
	const int l = _debug_call_stack_pos - p_level - 1;
	QNScriptInstance *instance = _call_stack[l].instance;
	if (!instance) {
		return;
	}
	Ref<QNScript> script = instance->get_script();
	ERR_FAIL_COND(script.is_null());

	const Map<StringName, QNScript::MemberSlot> &mi = script->member_indices;
	for (const Map<StringName, QNScript::MemberSlot>::Element *E = mi.front(); E; E = E->next()) {
		// The slots and the values are kept in step; a break of that would
		// read past the values, so such a member is left out.
		ERR_CONTINUE(E->get().index < 0 || E->get().index >= instance->member_values.size());
		p_members->push_back(E->key());
		p_values->push_back(instance->member_values[E->get().index]);
	}
}

ScriptInstance *QNScriptLanguage::debug_get_stack_level_instance(int p_level) {
	if (_debug_parse_err_line >= 0) {
		return nullptr;
	}
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, nullptr);
	const int l = _debug_call_stack_pos - p_level - 1;
	return _call_stack[l].instance;
}

void QNScriptLanguage::debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	List<std::pair<String, Variant>> cinfo;
	get_public_constants(&cinfo);

	for (const Map<StringName, int>::Element *E = globals.front(); E; E = E->next()) {
		const String name = E->key();
		if (ClassDB::class_exists(E->key()) || (Engine::get_singleton() && Engine::get_singleton()->has_singleton(name))) {
			continue;
		}
		bool is_script_constant = false;
		for (const List<std::pair<String, Variant>>::Element *CE = cinfo.front(); CE; CE = CE->next()) {
			if (CE->get().first == name) {
				is_script_constant = true;
				break;
			}
		}
		if (is_script_constant) {
			continue;
		}
		const Variant &var = global_array[E->get()];
		if (Object *obj = var) {
			if (Object::cast_to<QNScriptNativeClass>(obj)) {
				continue;
			}
		}
		bool skip = false;
		for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
			if (name == GlobalConstants::get_global_constant_name(i)) {
				skip = true;
				break;
			}
		}
		if (skip) {
			continue;
		}
		p_globals->push_back(name);
		p_values->push_back(var);
	}
}

void QNScriptLanguage::profiling_start() {
	MutexLock<Mutex> guard(lock);
	for (SelfList<QNScriptFunction> *elem = function_list.first(); elem; elem = elem->next()) {
		QNScriptFunction::Profile &p = elem->self()->profile;
		p.call_count = 0;
		p.self_time = 0;
		p.total_time = 0;
		p.frame_call_count = 0;
		p.frame_self_time = 0;
		p.frame_total_time = 0;
		p.last_frame_call_count = 0;
		p.last_frame_self_time = 0;
		p.last_frame_total_time = 0;
	}
	profiling = true;
}

void QNScriptLanguage::profiling_stop() {
	MutexLock<Mutex> guard(lock);
	profiling = false;
}

int QNScriptLanguage::profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) {
	int current = 0;
	MutexLock<Mutex> guard(lock);
	for (SelfList<QNScriptFunction> *elem = function_list.first(); elem && current < p_info_max; elem = elem->next()) {
		const QNScriptFunction::Profile &p = elem->self()->profile;
		p_info_arr[current].function_signature = p.signature;
		p_info_arr[current].calls = p.call_count;
		p_info_arr[current].total_usec = p.total_time;
		p_info_arr[current].self_usec = p.self_time;
		current++;
	}
	return current;
}

int QNScriptLanguage::profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) {
	int current = 0;
	MutexLock<Mutex> guard(lock);
	for (SelfList<QNScriptFunction> *elem = function_list.first(); elem && current < p_info_max; elem = elem->next()) {
		const QNScriptFunction::Profile &p = elem->self()->profile;
		if (p.last_frame_call_count == 0) {
			continue;
		}
		p_info_arr[current].function_signature = p.signature;
		p_info_arr[current].calls = p.last_frame_call_count;
		p_info_arr[current].total_usec = p.last_frame_total_time;
		p_info_arr[current].self_usec = p.last_frame_self_time;
		current++;
	}
	return current;
}

void QNScriptLanguage::frame() {
	if (!profiling) {
		return;
	}
	MutexLock<Mutex> guard(lock);
	for (SelfList<QNScriptFunction> *elem = function_list.first(); elem; elem = elem->next()) {
		QNScriptFunction::Profile &p = elem->self()->profile;
		p.last_frame_call_count = p.frame_call_count;
		p.last_frame_self_time = p.frame_self_time;
		p.last_frame_total_time = p.frame_total_time;
		p.frame_call_count = 0;
		p.frame_self_time = 0;
		p.frame_total_time = 0;
	}
}

namespace {
// One script of the reload list with its place in the order. A relation
// that only compares scripts of one chain is no strict weak order, so the
// list is ordered by the length of each script's base chain instead, and
// by its place in the language's list among equals: every base then comes
// ahead of the scripts that extend it, whatever else the list holds.
struct ReloadEntry {
	int depth = 0;
	int order = 0;
	Ref<QNScript> script;
	bool operator<(const ReloadEntry &p_other) const {
		return depth != p_other.depth ? depth < p_other.depth : order < p_other.order;
	}
};
} // namespace

List<Ref<QNScript>> QNScriptLanguage::_get_file_scripts_in_dependency_order(bool p_verbose) {
	Vector<ReloadEntry> entries;
	{
		MutexLock<Mutex> guard(lock);
		for (SelfList<QNScript> *elem = script_list.first(); elem; elem = elem->next()) {
			if (!elem->self()->get_path().is_resource_file()) {
				continue;
			}
			if (p_verbose) {
				print_verbose("QNScript: Found: " + elem->self()->get_path());
			}
			ReloadEntry e;
			e.order = entries.size();
			e.script = Ref<QNScript>(elem->self());
			for (const QNScript *b = elem->self()->base_direct; b; b = b->base_direct) {
				e.depth++;
			}
			entries.push_back(e);
		}
	}
	entries.sort();
	List<Ref<QNScript>> scripts;
	for (int i = 0; i < entries.size(); i++) {
		scripts.push_back(entries[i].script);
	}
	return scripts;
}

void QNScriptLanguage::reload_all_scripts() {
	print_verbose("QNScript: Reloading all scripts");
	List<Ref<QNScript>> scripts = _get_file_scripts_in_dependency_order(true);
	for (List<Ref<QNScript>>::Element *E = scripts.front(); E; E = E->next()) {
		print_verbose("QNScript: Reloading: " + E->get()->get_path());
		E->get()->load_source_code(E->get()->get_path());
		E->get()->reload(true);
	}
}

void QNScriptLanguage::reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) {
	typedef List<std::pair<StringName, Variant>> SavedState;
	List<Ref<QNScript>> scripts = _get_file_scripts_in_dependency_order(false);
	const QNScript *given = Object::cast_to<QNScript>(p_script.ptr());
	Map<Ref<QNScript>, Map<ObjectID, SavedState>> to_reload;

	for (List<Ref<QNScript>>::Element *E = scripts.front(); E; E = E->next()) {
		const Ref<QNScript> &scr = E->get();
		const bool selected = (given && scr.ptr() == given) || (scr->get_base().is_valid() && to_reload.has(scr->get_base()));
		if (!selected) {
			continue;
		}
		Map<ObjectID, SavedState> &map = to_reload.insert(scr, Map<ObjectID, SavedState>())->get();
		if (p_soft_reload) {
			continue;
		}
		while (scr->instances.front()) {
			Object *obj = scr->instances.front()->get();
			ScriptInstance *si = obj->get_script_instance();
			if (unlikely(!si)) {
				// Every owner in the set carries the instance; never spin.
				scr->instances.erase(obj);
				ERR_CONTINUE(!si);
			}
			SavedState &state = map[obj->get_instance_id()];
			si->get_property_state(state);
			obj->set_script(RefPtr());
		}
		while (scr->placeholders.size()) {
			PlaceHolderScriptInstance *ph = scr->placeholders.front()->get();
			Object *obj = ph->get_owner_object();
			if (obj && obj->get_script_instance()) {
				SavedState &state = map[obj->get_instance_id()];
				obj->get_script_instance()->get_property_state(state);
				obj->set_script(RefPtr());
			} else {
				scr->placeholders.erase(ph);
			}
		}
		// A state an earlier failed reload kept wins over the one just read.
		for (Map<ObjectID, SavedState>::Element *F = scr->reload_saved_state.front(); F; F = F->next()) {
			map[F->key()] = F->get();
		}
	}

	for (Map<Ref<QNScript>, Map<ObjectID, SavedState>>::Element *E = to_reload.front(); E; E = E->next()) {
		Ref<QNScript> scr = E->key();
		scr->reload(p_soft_reload);
		for (Map<ObjectID, SavedState>::Element *F = E->get().front(); F; F = F->next()) {
			Object *obj = ObjectDB::get_instance(F->key());
			if (!obj) {
				continue;
			}
			if (!p_soft_reload) {
				obj->set_script(RefPtr());
			}
			obj->set_script(RefPtr(scr));
			ScriptInstance *si = obj->get_script_instance();
			if (!si) {
				// Kept for the next full reload of the script.
				if (!scr->reload_saved_state.has(F->key())) {
					scr->reload_saved_state[F->key()] = F->get();
				}
				continue;
			}
			const SavedState &state = F->get();
			if (si->is_placeholder_instance() && scr->uses_placeholder_fallback()) {
				for (const SavedState::Element *G = state.front(); G; G = G->next()) {
					si->property_set_fallback(G->get().first, G->get().second, nullptr);
				}
			} else {
				for (const SavedState::Element *G = state.front(); G; G = G->next()) {
					si->set(G->get().first, G->get().second);
				}
			}
			scr->reload_saved_state.erase(F->key());
		}
	}
}

void QNScriptLanguage::get_public_functions(List<MethodInfo> *p_functions) const {
	for (int i = 0; i < QNScriptFunctions::FUNC_MAX; i++) {
		p_functions->push_back(QNScriptFunctions::get_info(QNScriptFunctions::Function(i)));
	}
	{
		MethodInfo mi;
		mi.name = "preload";
		mi.arguments.push_back(PropertyInfo(Variant::STRING, "path"));
		mi.return_info = PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "Resource");
		p_functions->push_back(mi);
	}
	{
		MethodInfo mi;
		mi.name = "yield";
		mi.arguments.push_back(PropertyInfo(Variant::OBJECT, "object"));
		mi.arguments.push_back(PropertyInfo(Variant::STRING, "signal"));
		mi.default_arguments.push_back(Variant());
		mi.default_arguments.push_back(String());
		mi.return_info = PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "QNScriptFunctionState");
		p_functions->push_back(mi);
	}
	{
		MethodInfo mi;
		mi.name = "assert";
		mi.arguments.push_back(PropertyInfo(Variant::BOOL, "condition"));
		mi.arguments.push_back(PropertyInfo(Variant::STRING, "message"));
		mi.default_arguments.push_back(String());
		p_functions->push_back(mi);
	}
}

void QNScriptLanguage::get_public_constants(List<std::pair<String, Variant>> *p_constants) const {
	p_constants->push_back(std::make_pair(String("PI"), double(3.141592653589793)));
	p_constants->push_back(std::make_pair(String("TAU"), double(6.283185307179586)));
	p_constants->push_back(std::make_pair(String("INF"), double(std::numeric_limits<double>::infinity())));
	p_constants->push_back(std::make_pair(String("NAN"), double(std::numeric_limits<double>::quiet_NaN())));
}

bool QNScriptLanguage::handles_global_class_type(const String &p_type) const {
	return p_type == "QNScript";
}

String QNScriptLanguage::get_global_class_name(const String &p_path, String *r_base_type, String *r_icon_path) const {
	FileAccessRef f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return String();
	}
	QNScriptParser parser;
	parser.parse(f->get_as_utf8_string(true), p_path.get_base_dir(), true, p_path, false, nullptr, true);
	const QNScriptParser::Node *root = parser.get_parse_tree();
	if (!root || root->type != QNScriptParser::Node::TYPE_CLASS) {
		return String();
	}
	const QNScriptParser::ClassNode *main_class = static_cast<const QNScriptParser::ClassNode *>(root);

	if (r_icon_path) {
		const String &icon = main_class->icon_path;
		*r_icon_path = icon.empty() || icon.is_abs_path() ? icon : p_path.get_base_dir().plus_file(icon).simplify_path();
	}

	if (r_base_type) {
		// Follows the extends clauses until one names a class; a file
		// followed by inner-class names is read to find those classes.
		const QNScriptParser::ClassNode *current = main_class;
		String current_path = p_path;
		QNScriptParser subparser;
		while (current) {
			if (!current->extends_used) {
				*r_base_type = "Reference";
				break;
			}
			if (current->extends_file == StringName()) {
				if (current->extends_class.size() == 1) {
					*r_base_type = current->extends_class[0];
				}
				break;
			}
			if (current->extends_class.empty()) {
				get_global_class_name(current->extends_file, r_base_type);
				break;
			}

			const Vector<StringName> chain = current->extends_class;
			String subpath = current->extends_file;
			FileAccessRef sub = FileAccess::open(subpath, FileAccess::READ);
			if (!sub) {
				break;
			}
			const String subsource = sub->get_as_utf8_string(true);
			if (subsource.empty()) {
				break;
			}
			if (subpath.is_rel_path()) {
				subpath = current_path.get_base_dir().plus_file(subpath).simplify_path();
			}
			if (subparser.parse(subsource, subpath.get_base_dir(), true, subpath, false, nullptr, true) != OK) {
				break;
			}
			const QNScriptParser::Node *subroot = subparser.get_parse_tree();
			if (!subroot || subroot->type != QNScriptParser::Node::TYPE_CLASS) {
				break;
			}
			current_path = subpath;
			current = static_cast<const QNScriptParser::ClassNode *>(subroot);
			for (int i = 0; i < chain.size() && current; i++) {
				const QNScriptParser::ClassNode *found = nullptr;
				for (int j = 0; j < current->subclasses.size() && !found; j++) {
					if (current->subclasses[j]->name == chain[i]) {
						found = current->subclasses[j];
					}
				}
				current = found;
			}
		}
	}

	return main_class->name;
}
