#include "core/script_language.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/project_settings.h"

// --- Script ---

void Script::_bind_methods() {
	ClassDB::bind_method(D_METHOD("can_instance"), &Script::can_instance);
	ClassDB::bind_method(D_METHOD("instance_has", "base_object"), &Script::instance_has);
	ClassDB::bind_method(D_METHOD("has_source_code"), &Script::has_source_code);
	ClassDB::bind_method(D_METHOD("get_source_code"), &Script::get_source_code);
	ClassDB::bind_method(D_METHOD("set_source_code", "source"), &Script::set_source_code);
	ClassDB::bind_method(D_METHOD("reload", "keep_state"), &Script::reload, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_base_script"), &Script::get_base_script);
	ClassDB::bind_method(D_METHOD("get_instance_base_type"), &Script::get_instance_base_type);
	ClassDB::bind_method(D_METHOD("has_script_signal", "signal_name"), &Script::has_script_signal);
	ClassDB::bind_method(D_METHOD("get_script_property_list"), &Script::_get_script_property_list);
	ClassDB::bind_method(D_METHOD("get_script_method_list"), &Script::_get_script_method_list);
	ClassDB::bind_method(D_METHOD("get_script_signal_list"), &Script::_get_script_signal_list);
	ClassDB::bind_method(D_METHOD("get_script_constant_map"), &Script::_get_script_constant_map);
	ClassDB::bind_method(D_METHOD("get_property_default_value", "property"), &Script::_get_property_default_value);
	ClassDB::bind_method(D_METHOD("is_tool"), &Script::is_tool);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "source_code", PROPERTY_HINT_NONE, "", 0), "set_source_code", "get_source_code");
}

Variant Script::_get_property_default_value(const StringName &p_property) {
	Variant ret;
	get_property_default_value(p_property, ret);
	return ret;
}

Array Script::_get_script_property_list() {
	Array ret;
	List<PropertyInfo> list;
	get_script_property_list(&list);
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		ret.append(E->get().operator Dictionary());
	}
	return ret;
}

static Array _method_list_to_array(const List<MethodInfo> &p_list) {
	Array ret;
	for (const List<MethodInfo>::Element *E = p_list.front(); E; E = E->next()) {
		ret.append(E->get().operator Dictionary());
	}
	return ret;
}

Array Script::_get_script_method_list() {
	List<MethodInfo> list;
	get_script_method_list(&list);
	return _method_list_to_array(list);
}

Array Script::_get_script_signal_list() {
	List<MethodInfo> list;
	get_script_signal_list(&list);
	return _method_list_to_array(list);
}

Dictionary Script::_get_script_constant_map() {
	Dictionary ret;
	Map<StringName, Variant> constants;
	get_constants(&constants);
	for (const Map<StringName, Variant>::Element *E = constants.front(); E; E = E->next()) {
		ret[String(E->key())] = E->value();
	}
	return ret;
}

// --- ScriptInstance ---

// The leading arguments that are not NIL, as pointers to the caller's values.
static int _pack_arguments(const Variant *const *p_candidates, const Variant **r_args) {
	int argc = 0;
	for (int i = 0; i < 8; i++) {
		if (p_candidates[i]->get_type() == Variant::NIL) {
			break;
		}
		r_args[argc++] = p_candidates[i];
	}
	return argc;
}

Variant ScriptInstance::call(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	const Variant *candidates[8] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8 };
	const Variant *args[8];
	int argc = _pack_arguments(candidates, args);
	Variant::CallError error;
	return call(p_method, args, argc, error);
}

void ScriptInstance::call_multilevel(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	const Variant *candidates[8] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8 };
	const Variant *args[8];
	int argc = _pack_arguments(candidates, args);
	call_multilevel(p_method, args, argc);
}

void ScriptInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError error;
	call(p_method, p_args, p_argcount, error);
}

void ScriptInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError error;
	call(p_method, p_args, p_argcount, error);
}

String ScriptInstance::to_string(bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
	return String();
}

void ScriptInstance::property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
}

Variant ScriptInstance::property_get_fallback(const StringName &p_name, bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

void ScriptInstance::get_property_state(List<std::pair<StringName, Variant>> &r_state) {
	List<PropertyInfo> pinfo;
	get_property_list(&pinfo);
	for (const List<PropertyInfo>::Element *E = pinfo.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			std::pair<StringName, Variant> p;
			p.first = E->get().name;
			if (get(p.first, p.second)) {
				r_state.push_back(p);
			}
		}
	}
}

ScriptInstance::~ScriptInstance() {
}

// --- PlaceHolderScriptInstance ---

// The usage bit that marks a property whose value is the script's default.
static const uint32_t SCRIPT_DEFAULT_VALUE_USAGE = 1 << 17;

PlaceHolderScriptInstance::PlaceHolderScriptInstance(ScriptLanguage *p_language, Ref<Script> p_script, Object *p_owner)
    : owner(p_owner),
      language(p_language),
      script(p_script) {
}

PlaceHolderScriptInstance::~PlaceHolderScriptInstance() {
	if (script.is_valid()) {
		script->_placeholder_erased(this);
	}
}

bool PlaceHolderScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	// Such a script records writes through the fallback hook instead.
	if (script.is_valid() && script->uses_placeholder_fallback()) {
		return false;
	}

	if (values.has(p_name)) {
		Variant defval;
		if (script.is_valid() && script->get_property_default_value(p_name, defval)) {
			if (defval == p_value) {
				values.erase(p_name);
				return true;
			}
		}
		values[p_name] = p_value;
		return true;
	}

	Variant defval;
	if (!script.is_valid() || !script->get_property_default_value(p_name, defval)) {
		return false;
	}
	if (defval != p_value) {
		values[p_name] = p_value;
	}
	return true;
}

bool PlaceHolderScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	const Map<StringName, Variant>::Element *E = values.find(p_name);
	if (E) {
		r_ret = E->value();
		return true;
	}
	E = constants.find(p_name);
	if (E) {
		r_ret = E->value();
		return true;
	}
	if (script.is_valid() && !script->uses_placeholder_fallback()) {
		Variant defval;
		if (script->get_property_default_value(p_name, defval)) {
			r_ret = defval;
			return true;
		}
	}
	return false;
}

void PlaceHolderScriptInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	const bool fallback = script.is_valid() && script->uses_placeholder_fallback();
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		PropertyInfo pinfo = E->get();
		// Tells readers of the list that the value is the script's default.
		if (!fallback && !values.has(pinfo.name)) {
			pinfo.usage |= SCRIPT_DEFAULT_VALUE_USAGE;
		}
		p_properties->push_back(pinfo);
	}
}

Variant::Type PlaceHolderScriptInstance::get_property_type(const StringName &p_name, bool *r_is_valid) const {
	const Map<StringName, Variant>::Element *E = values.find(p_name);
	if (!E) {
		E = constants.find(p_name);
	}
	if (E) {
		if (r_is_valid) {
			*r_is_valid = true;
		}
		return E->value().get_type();
	}
	if (r_is_valid) {
		*r_is_valid = false;
	}
	return Variant::NIL;
}

void PlaceHolderScriptInstance::get_method_list(List<MethodInfo> *p_list) const {
	if (!script.is_valid() || script->uses_placeholder_fallback()) {
		return;
	}
	script->get_script_method_list(p_list);
}

bool PlaceHolderScriptInstance::has_method(const StringName &p_method) const {
	if (!script.is_valid() || script->uses_placeholder_fallback()) {
		return false;
	}
	return script->has_method(p_method);
}

Variant PlaceHolderScriptInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	return Variant();
}

void PlaceHolderScriptInstance::update(const List<PropertyInfo> &p_properties, const Map<StringName, Variant> &p_values) {
	Set<StringName> new_values;
	for (const List<PropertyInfo>::Element *E = p_properties.front(); E; E = E->next()) {
		const StringName &name = E->get().name;
		new_values.insert(name);

		const Map<StringName, Variant>::Element *stored = values.find(name);
		if (stored && stored->value().get_type() == E->get().type) {
			continue;
		}
		const Map<StringName, Variant>::Element *defval = p_values.find(name);
		if (defval) {
			values[name] = defval->value();
		}
	}

	properties = p_properties;

	List<StringName> to_remove;
	for (const Map<StringName, Variant>::Element *E = values.front(); E; E = E->next()) {
		if (!new_values.has(E->key())) {
			to_remove.push_back(E->key());
		}
		Variant defval;
		if (script.is_valid() && script->get_property_default_value(E->key(), defval)) {
			if (defval == E->value()) {
				to_remove.push_back(E->key());
			}
		}
	}
	while (to_remove.size()) {
		values.erase(to_remove.front()->get());
		to_remove.pop_front();
	}

	if (owner && owner->get_script_instance() == this) {
		owner->property_list_changed_notify();
	}

	constants.clear();
	if (script.is_valid()) {
		script->get_constants(&constants);
	}
}

void PlaceHolderScriptInstance::property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	if (script.is_valid() && script->uses_placeholder_fallback()) {
		Map<StringName, Variant>::Element *E = values.find(p_name);
		if (E) {
			E->value() = p_value;
		} else {
			values.insert(p_name, p_value);
		}

		bool found = false;
		for (const List<PropertyInfo>::Element *F = properties.front(); F; F = F->next()) {
			if (F->get().name == String(p_name)) {
				found = true;
				break;
			}
		}
		if (!found) {
			properties.push_back(PropertyInfo(p_value.get_type(), p_name, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_SCRIPT_VARIABLE));
		}
	}

	// The object reports the property as not set although it was recorded.
	if (r_valid) {
		*r_valid = false;
	}
}

Variant PlaceHolderScriptInstance::property_get_fallback(const StringName &p_name, bool *r_valid) {
	if (script.is_valid() && script->uses_placeholder_fallback()) {
		const Map<StringName, Variant>::Element *E = values.find(p_name);
		if (!E) {
			E = constants.find(p_name);
		}
		if (E) {
			if (r_valid) {
				*r_valid = true;
			}
			return E->value();
		}
	}
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

// --- ScriptCodeCompletionCache ---

ScriptCodeCompletionCache *ScriptCodeCompletionCache::singleton = nullptr;

ScriptCodeCompletionCache::ScriptCodeCompletionCache() {
	singleton = this;
}

ScriptCodeCompletionCache::~ScriptCodeCompletionCache() {
	// Only our own registration: a newer cache stays the singleton.
	if (singleton == this) {
		singleton = nullptr;
	}
}

// --- ScriptServer ---

ScriptLanguage *ScriptServer::_languages[MAX_LANGUAGES];
int ScriptServer::_language_count = 0;
bool ScriptServer::scripting_enabled = true;
bool ScriptServer::reload_scripts_on_save = false;
bool ScriptServer::languages_finished = false;
ScriptServer::ScriptEditRequestFunction ScriptServer::edit_request_func = nullptr;
HashMap<StringName, ScriptServer::GlobalClassRecord> ScriptServer::global_classes;

void ScriptServer::set_scripting_enabled(bool p_enabled) {
	scripting_enabled = p_enabled;
}

bool ScriptServer::is_scripting_enabled() {
	return scripting_enabled;
}

void ScriptServer::set_reload_scripts_on_save(bool p_enable) {
	reload_scripts_on_save = p_enable;
}

bool ScriptServer::is_reload_scripts_on_save_enabled() {
	return reload_scripts_on_save;
}

ScriptLanguage *ScriptServer::get_language(int p_idx) {
	ERR_FAIL_INDEX_V(p_idx, _language_count, nullptr);
	return _languages[p_idx];
}

void ScriptServer::register_language(ScriptLanguage *p_language) {
	ERR_FAIL_COND(_language_count >= MAX_LANGUAGES);
	_languages[_language_count++] = p_language;
}

void ScriptServer::unregister_language(ScriptLanguage *p_language) {
	for (int i = 0; i < _language_count; i++) {
		if (_languages[i] == p_language) {
			_language_count--;
			if (i < _language_count) {
				SWAP(_languages[i], _languages[_language_count]);
			}
			_languages[_language_count] = nullptr;
			return;
		}
	}
}

// The project setting that holds the global class table.
static const char *GLOBAL_CLASSES_SETTING = "_global_script_classes";

void ScriptServer::init_languages() {
	global_classes_clear();

	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting(GLOBAL_CLASSES_SETTING)) {
		Array script_classes = settings->get_setting(GLOBAL_CLASSES_SETTING);
		for (int i = 0; i < script_classes.size(); i++) {
			Dictionary c = script_classes[i];
			// Incomplete entries are skipped silently.
			if (!c.has("class") || !c.has("language") || !c.has("path") || !c.has("base")) {
				continue;
			}
			add_global_class(c["class"], c["base"], c["language"], c["path"]);
		}
	}

	for (int i = 0; i < _language_count; i++) {
		_languages[i]->init();
	}
}

void ScriptServer::finish_languages() {
	for (int i = 0; i < _language_count; i++) {
		_languages[i]->finish();
	}
	global_classes_clear();
	languages_finished = true;
}

void ScriptServer::thread_enter() {
	for (int i = 0; i < _language_count; i++) {
		_languages[i]->thread_enter();
	}
}

void ScriptServer::thread_exit() {
	for (int i = 0; i < _language_count; i++) {
		_languages[i]->thread_exit();
	}
}

// --- global script classes ---

void ScriptServer::global_classes_clear() {
	global_classes.clear();
}

// Whether walking up from p_from through global classes meets p_class: the
// new entry would then close a loop.
bool ScriptServer::_global_chain_reaches(const StringName &p_from, const StringName &p_class) {
	StringName current = p_from;
	// Each step visits a new entry unless the table already loops.
	for (int steps = 0; steps <= global_classes.size(); steps++) {
		if (current == p_class) {
			return true;
		}
		const GlobalClassRecord *entry = global_classes.getptr(current);
		if (!entry) {
			return false;
		}
		current = entry->base;
	}
	return false;
}

void ScriptServer::add_global_class(const StringName &p_class, const StringName &p_base, const StringName &p_language, const String &p_path) {
	ERR_FAIL_COND_MSG(p_class == p_base || (global_classes.has(p_base) && get_global_class_native_base(p_base) == p_class), "Cyclic inheritance in script class.");
	// Redeclaring a class with a new base can close a longer loop, which
	// the test above does not see.
	ERR_FAIL_COND_MSG(_global_chain_reaches(p_base, p_class), "Cyclic inheritance in script class.");
	GlobalClassRecord g;
	g.language = p_language;
	g.path = p_path;
	g.base = p_base;
	global_classes[p_class] = g;
}

void ScriptServer::remove_global_class(const StringName &p_class) {
	global_classes.erase(p_class);
}

bool ScriptServer::is_global_class(const StringName &p_class) {
	return global_classes.has(p_class);
}

StringName ScriptServer::get_global_class_language(const StringName &p_class) {
	ERR_FAIL_COND_V(!global_classes.has(p_class), StringName());
	return global_classes[p_class].language;
}

String ScriptServer::get_global_class_path(const String &p_class) {
	ERR_FAIL_COND_V(!global_classes.has(p_class), String());
	return global_classes[p_class].path;
}

String ScriptServer::get_global_class_base(const String &p_class) {
	ERR_FAIL_COND_V(!global_classes.has(p_class), String());
	return global_classes[p_class].base;
}

String ScriptServer::get_global_class_native_base(const String &p_class) {
	ERR_FAIL_COND_V(!global_classes.has(p_class), String());
	String base = global_classes[p_class].base;
	// Bounded: a table that loops anyway ends the walk with no answer.
	for (int steps = 0; global_classes.has(base); steps++) {
		ERR_FAIL_COND_V_MSG(steps > global_classes.size(), String(), "Cyclic inheritance in script class.");
		base = global_classes[base].base;
	}
	return base;
}

void ScriptServer::get_global_class_list(List<StringName> *r_global_classes) {
	List<StringName> classes;
	const StringName *K = nullptr;
	while ((K = global_classes.next(K))) {
		classes.push_back(*K);
	}
	classes.sort_custom<StringName::AlphCompare>();
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		r_global_classes->push_back(E->get());
	}
}

void ScriptServer::save_global_classes() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	ERR_FAIL_NULL(settings);

	List<StringName> classes;
	get_global_class_list(&classes);
	Array gcarr;
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		Dictionary d;
		d["class"] = E->get();
		d["language"] = global_classes[E->get()].language;
		d["path"] = global_classes[E->get()].path;
		d["base"] = global_classes[E->get()].base;
		gcarr.push_back(d);
	}

	Array old;
	if (settings->has_setting(GLOBAL_CLASSES_SETTING)) {
		old = settings->get_setting(GLOBAL_CLASSES_SETTING);
	}
	if ((!old.empty() || gcarr.empty()) && gcarr.hash() == old.hash()) {
		return;
	}

	if (gcarr.empty()) {
		if (settings->has_setting(GLOBAL_CLASSES_SETTING)) {
			settings->clear(GLOBAL_CLASSES_SETTING);
		}
	} else {
		settings->set_setting(GLOBAL_CLASSES_SETTING, gcarr);
	}
	settings->save();
}
