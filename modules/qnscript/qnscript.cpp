#include "modules/qnscript/qnscript.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/sort_array.h"

// --- QNScriptNativeClass ---

QNScriptNativeClass::QNScriptNativeClass(const StringName &p_name)
    : name(p_name) {}

bool QNScriptNativeClass::_get(const StringName &p_name, Variant &r_ret) const {
	bool ok = false;
	int v = ClassDB::get_integer_constant(name, p_name, &ok);
	if (ok) {
		r_ret = v;
	}
	return ok;
}

void QNScriptNativeClass::_bind_methods() {
	ClassDB::bind_method(D_METHOD("new"), &QNScriptNativeClass::_new);
}

Object *QNScriptNativeClass::instance() {
	return ClassDB::instance(name);
}

Variant QNScriptNativeClass::_new() {
	Object *o = instance();
	ERR_FAIL_COND_V_MSG(!o, Variant(), "Class type: '" + String(name) + "' is not instantiable.");
	Reference *ref = Object::cast_to<Reference>(o);
	if (ref) {
		// The value holds the object's one reference.
		RefPtr held = Ref<Reference>(ref);
		return Variant(held);
	}
	return o;
}

// --- QNScript ---

QNScript::QNScript()
    : language_list_entry(this) {
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (lang) {
		MutexLock<Mutex> guard(lang->lock);
		lang->script_list.add(&language_list_entry);
	}
}

QNScript::~QNScript() {
	// Stand-in until QNScript function states: the suspended calls of
	// pending_func_states are cleared here.
	for (Map<StringName, QNScriptFunction *>::Element *E = member_functions.front(); E; E = E->next()) {
		memdelete(E->get());
	}
	member_functions.clear();
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (lang) {
		MutexLock<Mutex> guard(lang->lock);
		language_list_entry.remove_from_list();
	} else {
		language_list_entry.remove_from_list();
	}
}

void QNScript::_bind_methods() {
	// Stand-in until QNScript instancing: the vararg method "new".
	// Stand-in until QNScript token buffer: the method "get_as_byte_code".
	// "script/source" is served by the property hooks.
}

bool QNScript::_get(const StringName &p_name, Variant &r_ret) const {
	for (const QNScript *sptr = this; sptr; sptr = sptr->base_direct) {
		const Map<StringName, Variant>::Element *E = sptr->constants.find(p_name);
		if (E) {
			r_ret = E->get();
			return true;
		}
		const Map<StringName, Ref<QNScript>>::Element *S = sptr->subclasses.find(p_name);
		if (S) {
			r_ret = RefPtr(S->get());
			return true;
		}
	}
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (lang && p_name == lang->strings._script_source) {
		r_ret = get_source_code();
		return true;
	}
	return false;
}

bool QNScript::_set(const StringName &p_name, const Variant &p_value) {
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (lang && p_name == lang->strings._script_source) {
		set_source_code(p_value);
		reload(false);
		return true;
	}
	return false;
}

void QNScript::_get_property_list(List<PropertyInfo> *p_properties) const {
	p_properties->push_back(PropertyInfo(Variant::STRING, "script/source", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL_USE));
}

Variant QNScript::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	for (QNScript *top = this; top; top = top->base_direct) {
		Map<StringName, QNScriptFunction *>::Element *E = top->member_functions.find(p_method);
		if (E) {
			ERR_FAIL_COND_V_MSG(!E->get()->is_static(), Variant(), "Can't call non-static function '" + String(p_method) + "' in script.");
			return E->get()->call(nullptr, p_args, p_argcount, r_error);
		}
	}
	return Object::call(p_method, p_args, p_argcount, r_error);
}

bool QNScript::can_instance() const {
	return valid && (tool || ScriptServer::is_scripting_enabled());
}

Ref<Script> QNScript::get_base_script() const {
	if (base_direct) {
		return Ref<QNScript>(base_direct);
	}
	return Ref<Script>();
}

bool QNScript::inherits_script(const Ref<Script> &p_script) const {
	const QNScript *target = Object::cast_to<QNScript>(p_script.ptr());
	if (!target) {
		return false;
	}
	for (const QNScript *s = this; s; s = s->base_direct) {
		if (s == target) {
			return true;
		}
	}
	return false;
}

StringName QNScript::get_instance_base_type() const {
	if (native.is_valid()) {
		return native->get_name();
	}
	if (base.is_valid() && base->is_valid()) {
		return base->get_instance_base_type();
	}
	return StringName();
}

ScriptInstance *QNScript::instance_create(Object *p_this) {
	// Stand-in until QNScript instancing: the instance of p_this is made
	// and its initializer run.
	return nullptr;
}

void QNScript::_placeholder_erased(PlaceHolderScriptInstance *p_placeholder) {
	placeholders.erase(p_placeholder);
}

bool QNScript::instance_has(const Object *p_this) const {
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (!lang) {
		return instances.has(const_cast<Object *>(p_this));
	}
	MutexLock<Mutex> guard(lang->lock);
	return instances.has(const_cast<Object *>(p_this));
}

bool QNScript::has_source_code() const {
	return !source.empty();
}

void QNScript::set_source_code(const String &p_code) {
	if (source == p_code) {
		return;
	}
	source = p_code;
	source_changed = true;
}

Error QNScript::reload(bool p_keep_state) {
	// Stand-in until QNScript loader: the source is parsed and compiled into
	// the member tables here.
	return ERR_UNAVAILABLE;
}

bool QNScript::has_method(const StringName &p_method) const {
	return member_functions.has(p_method);
}

PropertyInfo QNScript::_type_info(const QNScriptDataType &p_type) {
	PropertyInfo info;
	if (!p_type.has_type) {
		info.type = Variant::NIL;
		info.usage |= PROPERTY_USAGE_NIL_MEANS_ANY;
		return info;
	}
	switch (p_type.kind) {
		case QNScriptDataType::BUILTIN:
			info.type = p_type.builtin_type;
			break;
		case QNScriptDataType::NATIVE:
			info.type = Variant::OBJECT;
			info.class_name = p_type.native_type;
			break;
		case QNScriptDataType::SCRIPT:
		case QNScriptDataType::QNSCRIPT:
			info.type = Variant::OBJECT;
			info.class_name = p_type.script_type ? p_type.script_type->get_instance_base_type() : StringName();
			break;
		default:
			info.type = Variant::NIL;
			info.usage |= PROPERTY_USAGE_NIL_MEANS_ANY;
			break;
	}
	return info;
}

MethodInfo QNScript::_method_info_of(const QNScriptFunction *p_func) {
	MethodInfo mi;
	mi.name = p_func->get_name();
	for (int i = 0; i < p_func->get_argument_count(); i++) {
		mi.arguments.push_back(_type_info(i < p_func->argument_types.size() ? p_func->argument_types[i] : QNScriptDataType()));
	}
	mi.return_info = _type_info(p_func->return_type);
	return mi;
}

MethodInfo QNScript::get_method_info(const StringName &p_method) const {
	const Map<StringName, QNScriptFunction *>::Element *E = member_functions.find(p_method);
	if (!E) {
		return MethodInfo();
	}
	return _method_info_of(E->get());
}

void QNScript::get_script_method_list(List<MethodInfo> *p_list) const {
	for (const QNScript *s = this; s; s = s->base_direct) {
		for (const Map<StringName, QNScriptFunction *>::Element *E = s->member_functions.front(); E; E = E->next()) {
			p_list->push_back(_method_info_of(E->get()));
		}
	}
}

ScriptLanguage *QNScript::get_language() const {
	return QNScriptLanguage::get_singleton();
}

bool QNScript::has_script_signal(const StringName &p_signal) const {
	if (signals.has(p_signal)) {
		return true;
	}
	if (base.is_valid()) {
		return base->has_script_signal(p_signal);
	}
	if (editor_base.is_valid()) {
		return editor_base->has_script_signal(p_signal);
	}
	return false;
}

void QNScript::get_script_signal_list(List<MethodInfo> *r_signals) const {
	for (const Map<StringName, Vector<StringName>>::Element *E = signals.front(); E; E = E->next()) {
		MethodInfo mi;
		mi.name = E->key();
		for (int i = 0; i < E->get().size(); i++) {
			mi.arguments.push_back(PropertyInfo(Variant::NIL, E->get()[i]));
		}
		r_signals->push_back(mi);
	}
	if (base.is_valid()) {
		base->get_script_signal_list(r_signals);
	} else if (editor_base.is_valid()) {
		editor_base->get_script_signal_list(r_signals);
	}
}

bool QNScript::get_property_default_value(const StringName &p_property, Variant &r_value) const {
	const Map<StringName, Variant>::Element *E = exported_defaults.find(p_property);
	if (E) {
		r_value = E->get();
		return true;
	}
	if (editor_base.is_valid()) {
		return editor_base->get_property_default_value(p_property, r_value);
	}
	return false;
}

namespace {
struct SlotOrder {
	int index;
	StringName name;
	bool operator<(const SlotOrder &p_other) const { return index < p_other.index; }
};
} // namespace

void QNScript::get_script_property_list(List<PropertyInfo> *p_list) const {
	List<PropertyInfo> props;
	for (const QNScript *sptr = this; sptr; sptr = sptr->base_direct) {
		Vector<SlotOrder> order;
		for (const Map<StringName, PropertyInfo>::Element *E = sptr->member_properties.front(); E; E = E->next()) {
			const Map<StringName, MemberSlot>::Element *slot = sptr->member_indices.find(E->key());
			ERR_CONTINUE(!sptr->member_indices.has(E->key()));
			order.push_back({ slot->get().index, E->key() });
		}
		order.sort();
		// A base's variables go ahead of those its descendants declare.
		for (int i = order.size() - 1; i >= 0; i--) {
			props.push_front(sptr->member_properties.find(order[i].name)->get());
		}
	}
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
}

int QNScript::get_member_line(const StringName &p_member) const {
	const Map<StringName, int>::Element *E = member_lines.find(p_member);
	return E ? E->get() : -1;
}

void QNScript::get_constants(Map<StringName, Variant> *p_constants) {
	if (!p_constants) {
		return;
	}
	for (const Map<StringName, Variant>::Element *E = constants.front(); E; E = E->next()) {
		(*p_constants)[E->key()] = E->get();
	}
}

void QNScript::get_members(Set<StringName> *p_members) {
	if (!p_members) {
		return;
	}
	for (const Set<StringName>::Element *E = members.front(); E; E = E->next()) {
		p_members->insert(E->get());
	}
}

StringName QNScript::debug_get_member_by_index(int p_idx) const {
	for (const Map<StringName, MemberSlot>::Element *E = member_indices.front(); E; E = E->next()) {
		if (E->get().index == p_idx) {
			return E->key();
		}
	}
	return "<error>";
}

// --- QNScriptInstance ---

ScriptLanguage *QNScriptInstance::get_language() {
	return QNScriptLanguage::get_singleton();
}
