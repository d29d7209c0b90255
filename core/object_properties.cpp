#include "core/object.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/engine.h"
#include "core/property_info.h"
#include "core/resource.h"
#include "core/script_language.h"
#include "core/translation.h"

// The names "script" and "__meta__" are compared by identity with the
// interned core names; before the core names exist (a process that never
// set them up), by text.
static _FORCE_INLINE_ bool _is_core_name(const StringName &p_name, StringName CoreStringNames::*p_member, const char *p_text) {
	const CoreStringNames *names = CoreStringNames::get_singleton();
	return names ? p_name == names->*p_member : p_name == p_text;
}

// Without a translation server every message stands for itself.
static StringName _translate_message(const StringName &p_message) {
	const TranslationServer *server = TranslationServer::get_singleton();
	return server ? server->translate(p_message) : p_message;
}

// --- properties ---

void Object::set(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	edited = true;

	if (script_instance && script_instance->set(p_name, p_value)) {
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}

	// The registry has already written r_valid with the setter's outcome.
	if (ClassDB::set_property(this, p_name, p_value, r_valid)) {
		return;
	}

	if (_is_core_name(p_name, &CoreStringNames::script, "script")) {
		set_script(p_value);
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}

	if (_is_core_name(p_name, &CoreStringNames::meta, "__meta__")) {
		// A copy: later changes to the caller's dictionary stay theirs.
		metadata = Dictionary(p_value).duplicate();
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}

	if (_set_chain(p_name, p_value)) {
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}

	bool valid = false;
	setvar(p_name, p_value, &valid);
	if (valid) {
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}

	if (script_instance) {
		valid = false;
		script_instance->property_set_fallback(p_name, p_value, &valid);
		if (valid) {
			if (r_valid) {
				*r_valid = true;
			}
			return;
		}
	}

	if (r_valid) {
		*r_valid = false;
	}
}

Variant Object::get(const StringName &p_name, bool *r_valid) const {
	Variant ret;

	if (script_instance && script_instance->get(p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}

	// The getter is the object's own (possibly non-const) method.
	if (ClassDB::get_property(const_cast<Object *>(this), p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}

	if (_is_core_name(p_name, &CoreStringNames::script, "script")) {
		if (r_valid) {
			*r_valid = true;
		}
		return script;
	}

	if (_is_core_name(p_name, &CoreStringNames::meta, "__meta__")) {
		// The object's own dictionary, shared, not a copy.
		if (r_valid) {
			*r_valid = true;
		}
		return metadata;
	}

	if (_get_chain(p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}

	bool valid = false;
	ret = getvar(p_name, &valid);
	if (valid) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}

	if (script_instance) {
		valid = false;
		ret = script_instance->property_get_fallback(p_name, &valid);
		if (valid) {
			if (r_valid) {
				*r_valid = true;
			}
			return ret;
		}
	}

	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

void Object::set_indexed(const Vector<StringName> &p_names, const Variant &p_value, bool *r_valid) {
	if (p_names.empty()) {
		if (r_valid) {
			*r_valid = false;
		}
		return;
	}
	if (p_names.size() == 1) {
		set(p_names[0], p_value, r_valid);
		return;
	}

	bool valid = false;
	if (!r_valid) {
		r_valid = &valid;
	}

	// The values along the path, root first; each is written back into the
	// one below it, so copies of value types reach the property.
	List<Variant> value_stack;

	value_stack.push_back(get(p_names[0], r_valid));
	if (!*r_valid) {
		value_stack.clear();
		return;
	}

	for (int i = 1; i < p_names.size() - 1; i++) {
		value_stack.push_back(value_stack.back()->get().get_named(p_names[i], r_valid));
		if (!*r_valid) {
			value_stack.clear();
			return;
		}
	}

	value_stack.push_back(p_value);

	for (int i = p_names.size() - 1; i > 0; i--) {
		value_stack.back()->prev()->get().set_named(p_names[i], value_stack.back()->get(), r_valid);
		value_stack.pop_back();
		if (!*r_valid) {
			value_stack.clear();
			return;
		}
	}

	set(p_names[0], value_stack.back()->get(), r_valid);
	value_stack.pop_back();

	ERR_FAIL_COND(!value_stack.empty());
}

Variant Object::get_indexed(const Vector<StringName> &p_names, bool *r_valid) const {
	if (p_names.empty()) {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant();
	}

	bool valid = false;
	Variant current_value = get(p_names[0], &valid);
	for (int i = 1; i < p_names.size() && valid; i++) {
		current_value = current_value.get_named(p_names[i], &valid);
	}
	if (!valid) {
		current_value = Variant();
	}

	if (r_valid) {
		*r_valid = valid;
	}
	return current_value;
}

Variant Object::getvar(const Variant &p_key, bool *r_valid) const {
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

void Object::setvar(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
}

void Object::get_property_list(List<PropertyInfo> *p_list, bool p_reversed) const {
	if (script_instance && p_reversed) {
		p_list->push_back(PropertyInfo(Variant::NIL, "Script Variables", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));
		script_instance->get_property_list(p_list);
	}

	_get_property_list_chain(p_list, p_reversed);

	// A script has no script of its own.
	if (!is_class("Script")) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, "script", PROPERTY_HINT_RESOURCE_TYPE, "Script", PROPERTY_USAGE_DEFAULT));
	}
	if (!metadata.empty()) {
		p_list->push_back(PropertyInfo(Variant::DICTIONARY, "__meta__", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL_USE));
	}

	if (script_instance && !p_reversed) {
		p_list->push_back(PropertyInfo(Variant::NIL, "Script Variables", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));
		script_instance->get_property_list(p_list);
	}
}

Variant::Type Object::get_static_property_type(const StringName &p_property, bool *r_valid) const {
	bool valid = false;
	Variant::Type t = ClassDB::get_property_type(get_class_name(), p_property, &valid);
	if (valid) {
		if (r_valid) {
			*r_valid = true;
		}
		return t;
	}

	if (script_instance) {
		return script_instance->get_property_type(p_property, r_valid);
	}

	if (r_valid) {
		*r_valid = false;
	}
	return Variant::NIL;
}

Variant::Type Object::get_static_property_type_indexed(const Vector<StringName> &p_path, bool *r_valid) const {
	if (p_path.empty()) {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant::NIL;
	}

	bool valid = false;
	Variant::Type t = get_static_property_type(p_path[0], &valid);
	if (!valid) {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant::NIL;
	}

	// A default value of the property's type tells the types of its members.
	Variant::CallError ce;
	Variant check = Variant::construct(t, nullptr, 0, ce);

	for (int i = 1; i < p_path.size(); i++) {
		// Members of objects and containers have no static type.
		if (check.get_type() == Variant::OBJECT || check.get_type() == Variant::DICTIONARY || check.get_type() == Variant::ARRAY) {
			if (r_valid) {
				*r_valid = false;
			}
			return Variant::NIL;
		}

		check = check.get_named(p_path[i], &valid);
		if (!valid) {
			if (r_valid) {
				*r_valid = false;
			}
			return Variant::NIL;
		}
	}

	if (r_valid) {
		*r_valid = true;
	}
	return check.get_type();
}

void Object::get_method_list(List<MethodInfo> *p_list) const {
	ClassDB::get_method_list(get_class_name(), p_list);
	if (script_instance) {
		script_instance->get_method_list(p_list);
	}
}

void Object::get_translatable_strings(List<String> *p_strings) const {
	List<PropertyInfo> plist;
	get_property_list(&plist);

	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_INTERNATIONALIZED)) {
			continue;
		}
		String text = get(E->get().name);
		if (!text.empty()) {
			p_strings->push_back(text);
		}
	}
}

// A resource stored inside another file ("res://a.tscn::3") loses that
// path, then its own values are visited. The path goes first, so a cycle of
// resources ends at the second visit.
static void _clear_internal_resource_path_of(Object *p_object) {
	Resource *resource = Object::cast_to<Resource>(p_object);
	if (!resource) {
		return;
	}
	const String path = resource->get_path();
	if (path.begins_with("res://") && path.find("::") != -1) {
		resource->set_path("");
		resource->clear_internal_resource_paths();
	}
}

static void _clear_internal_resource_paths_in(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::OBJECT: {
			Object *object = p_value;
			if (object) {
				_clear_internal_resource_path_of(object);
			}
		} break;
		case Variant::ARRAY: {
			Array a = p_value;
			for (int i = 0; i < a.size(); i++) {
				_clear_internal_resource_paths_in(a[i]);
			}
		} break;
		case Variant::DICTIONARY: {
			Dictionary d = p_value;
			List<Variant> keys;
			d.get_key_list(&keys);
			for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				_clear_internal_resource_paths_in(E->get());
				_clear_internal_resource_paths_in(d[E->get()]);
			}
		} break;
		default: {
		}
	}
}

void Object::clear_internal_resource_paths() {
	List<PropertyInfo> plist;
	get_property_list(&plist);

	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		_clear_internal_resource_paths_in(get(E->get().name));
	}
}

// --- metadata ---

void Object::set_meta(const String &p_name, const Variant &p_value) {
	if (p_value.get_type() == Variant::NIL) {
		metadata.erase(p_name);
		return;
	}
	metadata[p_name] = p_value;
}

void Object::remove_meta(const String &p_name) {
	metadata.erase(p_name);
}

Variant Object::get_meta(const String &p_name, const Variant &p_default) const {
	const Variant *value = metadata.getptr(p_name);
	if (value) {
		return *value;
	}
	// 0, false and "" are defaults too: each differs from NIL.
	if (p_default != Variant()) {
		return p_default;
	}
	ERR_FAIL_V_MSG(Variant(), "The object does not have any 'meta' values with the key '" + p_name + "'.");
}

bool Object::has_meta(const String &p_name) const {
	return metadata.has(p_name);
}

void Object::get_meta_list(List<String> *p_list) const {
	List<Variant> keys;
	metadata.get_key_list(&keys);
	for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
}

// --- scripts ---

// The instance the attached script makes for this object: a running one when
// the script can be instanced, else in the editor a placeholder that keeps
// the script's property values; none for a reference that is not a script.
static ScriptInstance *_instance_attached_script(Object *p_owner, const RefPtr &p_script) {
	Ref<Script> s = p_script;
	if (s.is_null()) {
		return nullptr;
	}
	if (s->can_instance()) {
		return s->instance_create(p_owner);
	}
	const Engine *engine = Engine::get_singleton();
	if (engine && engine->is_editor_hint()) {
		return s->placeholder_instance_create(p_owner);
	}
	return nullptr;
}

void Object::set_script(const RefPtr &p_script) {
	if (script == p_script) {
		return;
	}

	if (script_instance) {
		memdelete(script_instance);
		script_instance = nullptr;
	}

	script = p_script;
	// The call lock is raised while the script makes the instance.
	const bool locked = _lock_index.conditional_increment() != 0;
	script_instance = _instance_attached_script(this, script);
	if (locked) {
		_lock_index.decrement();
	}

	edited = true;
	_notify_change_receptors("");

	emit_signal(CoreStringNames::get_singleton() ? CoreStringNames::get_singleton()->script_changed : StringName("script_changed"));
}

RefPtr Object::get_script() const {
	return script;
}

void Object::set_script_instance(ScriptInstance *p_instance) {
	if (script_instance == p_instance) {
		return;
	}

	if (script_instance) {
		memdelete(script_instance);
	}

	script_instance = p_instance;

	if (p_instance) {
		script = p_instance->get_script();
	} else {
		script = RefPtr();
	}
}

void Object::set_script_and_instance(const RefPtr &p_script, ScriptInstance *p_instance) {
	ERR_FAIL_COND(p_script.is_null());
	ERR_FAIL_COND(!p_instance);
	ERR_FAIL_COND(script_instance != nullptr || !script.is_null());

	script = p_script;
	script_instance = p_instance;
}

// --- per-language bindings ---

// The index is tested as unsigned, so a negative one fails too.
#define BINDING_INDEX_CHECK_V(m_index, m_retval)                                                                                                                    \
	if (unlikely(uint32_t(m_index) >= uint32_t(MAX_SCRIPT_INSTANCE_BINDINGS))) {                                                                                    \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, MAX_SCRIPT_INSTANCE_BINDINGS, "p_script_language_index", "MAX_SCRIPT_INSTANCE_BINDINGS"); \
		return m_retval;                                                                                                                                            \
	} else                                                                                                                                                          \
		((void)0)

void *Object::get_script_instance_binding(int p_script_language_index) {
	BINDING_INDEX_CHECK_V(p_script_language_index, nullptr);

	if (!_script_instance_bindings[p_script_language_index]) {
		ScriptLanguage *language = ScriptServer::get_language(p_script_language_index);
		void *script_data = language ? language->alloc_instance_binding_data(this) : nullptr;
		if (script_data) {
			instance_binding_count.increment();
			_script_instance_bindings[p_script_language_index] = script_data;
		}
	}

	return _script_instance_bindings[p_script_language_index];
}

bool Object::has_script_instance_binding(int p_script_language_index) {
	BINDING_INDEX_CHECK_V(p_script_language_index, false);
	return _script_instance_bindings[p_script_language_index] != nullptr;
}

void Object::set_script_instance_binding(int p_script_language_index, void *p_data) {
	BINDING_INDEX_CHECK_V(p_script_language_index, );
	CRASH_COND(_script_instance_bindings[p_script_language_index] != nullptr);
	_script_instance_bindings[p_script_language_index] = p_data;
}

#undef BINDING_INDEX_CHECK_V

// --- editor state, translation, change receptors ---

void Object::_notify_change_receptors(const char *p_property) {
	// A copy: a receptor may add or remove receptors from its callback.
	Set<Object *> receptors = change_receptors;
	for (Set<Object *>::Element *E = receptors.front(); E; E = E->next()) {
		E->get()->_changed_callback(this, p_property);
	}
}

void Object::_change_notify(const char *p_property) {
	edited = true;
	_notify_change_receptors(p_property);
}

void Object::set_edited(bool p_edited) {
	edited = p_edited;
	edited_version++;
}

bool Object::is_edited() const {
	return edited;
}

uint32_t Object::get_edited_version() const {
	return edited_version;
}

void Object::editor_set_section_unfold(const String &p_section, bool p_unfolded) {
	edited = true;
	edited_version++;
	if (p_unfolded) {
		section_folding.insert(p_section);
	} else {
		section_folding.erase(p_section);
	}
}

bool Object::editor_is_section_unfolded(const String &p_section) {
	return section_folding.has(p_section);
}

void Object::set_message_translation(bool p_enable) {
	can_translate = p_enable;
}

bool Object::can_translate_messages() const {
	return can_translate;
}

StringName Object::tr(const StringName &p_message) const {
	if (!can_translate) {
		return p_message;
	}
	return _translate_message(p_message);
}

void Object::add_change_receptor(Object *p_receptor) {
	change_receptors.insert(p_receptor);
}

void Object::remove_change_receptor(Object *p_receptor) {
	change_receptors.erase(p_receptor);
}

void Object::property_list_changed_notify() {
	_change_notify("");
}

void Object::cancel_delete() {
	predelete_state = 1;
}
