#include "modules/qnscript/qnscript.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/file_access_encrypted.h"
#include "core/io/resource_loader.h"
#include "core/method_bind.h"
#include "core/os/file_access.h"
#include "core/script_debugger.h"
#include "core/sort_array.h"
#include "modules/qnscript/qnscript_compiler.h"
#include "modules/qnscript/qnscript_function_state.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

#include "script_encryption_key.gen.h"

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
	_clear_pending_func_states();
	for (Map<StringName, QNScriptFunction *>::Element *E = member_functions.front(); E; E = E->next()) {
		memdelete(E->get());
	}
	member_functions.clear();
	_save_orphaned_subclasses();
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (lang) {
		MutexLock<Mutex> guard(lang->lock);
		language_list_entry.remove_from_list();
	} else {
		language_list_entry.remove_from_list();
	}
}

// Abandons the suspended calls of a list: each is unlinked, then its saved
// stack is released, which may free the state itself.
static void _abandon_func_states(SelfList<QNScriptFunctionState>::List &p_list) {
	while (SelfList<QNScriptFunctionState> *E = p_list.first()) {
		QNScriptFunctionState *state = E->self();
		p_list.remove(E);
		state->_clear_stack();
	}
}

void QNScript::_clear_pending_func_states() {
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (lang) {
		MutexLock<Mutex> guard(lang->lock);
		_abandon_func_states(pending_func_states);
	} else {
		_abandon_func_states(pending_func_states);
	}
}

void QNScript::_save_orphaned_subclasses() {
	struct ClassRefWithName {
		ObjectID id;
		String fully_qualified_name;
	};
	Vector<ClassRefWithName> weak_subclasses;
	for (Map<StringName, Ref<QNScript>>::Element *E = subclasses.front(); E; E = E->next()) {
		E->get()->outer_script = nullptr;
		weak_subclasses.push_back({ E->get()->get_instance_id(), E->get()->qualified_name });
	}
	// Constants refer to the inner classes too: inner classes referenced from
	// nowhere else die here.
	subclasses.clear();
	constants.clear();
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	for (int i = 0; i < weak_subclasses.size(); i++) {
		if (lang && ObjectDB::get_instance(weak_subclasses[i].id)) {
			lang->add_orphan_subclass(weak_subclasses[i].fully_qualified_name, weak_subclasses[i].id);
		}
	}
}

void QNScript::_bind_methods() {
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "new", &QNScript::_new, MethodInfo("new"));
	ClassDB::bind_method(D_METHOD("get_as_byte_code"), &QNScript::get_as_byte_code);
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

QNScriptInstance *QNScript::_create_instance(const Variant **p_args, int p_argcount, Object *p_owner, bool p_is_reference, Variant::CallError &r_error) {
	QNScriptInstance *instance = memnew(QNScriptInstance);
	instance->owner_is_reference = p_is_reference;
	instance->owner = p_owner;
	instance->script = Ref<QNScript>(this);
	instance->member_values.resize(member_indices.size());
	for (const Map<StringName, MemberSlot>::Element *E = member_indices.front(); E; E = E->next()) {
		instance->member_index_cache[E->key()] = E->get().index;
	}
	p_owner->set_script_instance(instance);

	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	{
		MutexLock<Mutex> guard(lang->lock);
		instances.insert(p_owner);
	}

	initializer->call(instance, p_args, p_argcount, r_error);
	if (r_error.error != Variant::CallError::CALL_OK) {
		instance->script = Ref<QNScript>();
		// Deletes the instance and clears the owner's script.
		p_owner->set_script_instance(nullptr);
		{
			MutexLock<Mutex> guard(lang->lock);
			instances.erase(p_owner);
		}
		ERR_FAIL_COND_V(r_error.error != Variant::CallError::CALL_OK, nullptr);
	}
	return instance;
}

Variant QNScript::_new(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!valid) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	r_error.error = Variant::CallError::CALL_OK;
	QNScript *_baseptr = this;
	while (_baseptr->base_direct) {
		_baseptr = _baseptr->base_direct;
	}
	ERR_FAIL_COND_V(_baseptr->native.is_null(), Variant());

	Object *owner = _baseptr->native->instance();
	ERR_FAIL_COND_V_MSG(!owner, Variant(), "Can't inherit from a virtual class.");

	Reference *r = Object::cast_to<Reference>(owner);
	Ref<Reference> ref;
	if (r) {
		ref = Ref<Reference>(r);
	}

	QNScriptInstance *instance = _create_instance(p_args, p_argcount, owner, r != nullptr, r_error);
	if (!instance) {
		if (ref.is_null()) {
			memdelete(owner);
		}
		return Variant();
	}
	if (ref.is_valid()) {
		return Variant(RefPtr(ref));
	}
	return owner;
}

ScriptInstance *QNScript::instance_create(Object *p_this) {
	const QNScript *top = this;
	while (top->base_direct) {
		top = top->base_direct;
	}
	if (top->native.is_valid() && !ClassDB::is_parent_class(p_this->get_class_name(), top->native->get_name())) {
		if (ScriptDebugger::get_singleton()) {
			QNScriptLanguage::get_singleton()->debug_break_parse(_get_debug_path(), 1, "Script inherits from native type '" + String(top->native->get_name()) + "', so it can't be instanced in object of type: '" + p_this->get_class() + "'");
		}
		ERR_FAIL_V_MSG(nullptr, "Script inherits from native type '" + String(top->native->get_name()) + "', so it can't be instanced in object of type '" + p_this->get_class() + "'" + ".");
	}
	Variant::CallError unchecked_error;
	return _create_instance(nullptr, 0, p_this, Object::cast_to<Reference>(p_this) != nullptr, unchecked_error);
}

PlaceHolderScriptInstance *QNScript::placeholder_instance_create(Object *p_this) {
	PlaceHolderScriptInstance *si = memnew(PlaceHolderScriptInstance(QNScriptLanguage::get_singleton(), Ref<Script>(this), p_this));
	placeholders.insert(si);
	_update_exports(nullptr, false, si);
	return si;
}

String QNScript::_get_base_dir() const {
	const String p = path.empty() ? get_path() : path;
	return p.empty() ? String() : p.get_base_dir();
}

// The scripts one export update visited, to find cycles of editor bases.
// Export updates run on the main thread only.
static List<QNScript *> update_chain;

bool QNScript::_update_exports(bool *r_err, bool p_recursive_call, PlaceHolderScriptInstance *p_instance_to_update) {
	if (!p_recursive_call) {
		update_chain.clear();
	}
	update_chain.push_back(this);
	bool changed = false;

	if (source_changed) {
		source_changed = false;
		changed = true;

		QNScriptParser parser;
		if (parser.parse(source, _get_base_dir(), true, path) != OK) {
			placeholder_fallback = true;
			return false;
		}
		const QNScriptParser::Node *root = parser.get_parse_tree();
		ERR_FAIL_COND_V(root->type != QNScriptParser::Node::TYPE_CLASS, false);
		const QNScriptParser::ClassNode *c = static_cast<const QNScriptParser::ClassNode *>(root);

		if (editor_base.is_valid()) {
			editor_base->editor_inheriters.erase(get_instance_id());
			editor_base = Ref<QNScript>();
		}

		if (c->extends_used) {
			String base_path;
			if (String(c->extends_file) != "" && String(c->extends_file) != get_path()) {
				base_path = c->extends_file;
				if (base_path.is_rel_path()) {
					const String own = get_path();
					if (own == "" || own.is_rel_path()) {
						ERR_PRINT("Could not resolve relative path for parent class: " + base_path);
					} else {
						base_path = own.get_base_dir().plus_file(base_path);
					}
				}
			} else if (c->extends_class.size() && ScriptServer::is_global_class(c->extends_class[0])) {
				base_path = ScriptServer::get_global_class_path(c->extends_class[0]);
			}
			if (base_path != "") {
				if (base_path == get_path()) {
					ERR_PRINT("Path extending itself in  " + base_path);
				} else {
					Ref<QNScript> bf = ResourceLoader::load(base_path);
					if (bf.is_valid()) {
						editor_base = bf;
						bf->editor_inheriters.insert(get_instance_id());
					}
				}
			}
		}

		exported_properties.clear();
		exported_defaults.clear();
		for (int i = 0; i < c->variables.size(); i++) {
			const QNScriptParser::ClassNode::Member &m = c->variables[i];
			if (m._export.type == Variant::NIL) {
				continue;
			}
			exported_properties.push_back(m._export);
			Variant default_value = m.default_value;
			if (default_value.get_type() != Variant::NIL && default_value.get_type() != m._export.type) {
				const Variant *args[1] = { &m.default_value };
				Variant::CallError ce;
				default_value = Variant::construct(m._export.type, args, 1, ce, true);
			}
			exported_defaults[m.identifier] = default_value;
		}

		signals.clear();
		for (int i = 0; i < c->_signals.size(); i++) {
			signals[c->_signals[i].name] = c->_signals[i].arguments;
		}
	} else if (placeholder_fallback) {
		return false;
	}
	placeholder_fallback = false;

	if (editor_base.is_valid() && editor_base->is_valid()) {
		for (const List<QNScript *>::Element *E = update_chain.front(); E; E = E->next()) {
			if (E->get() != editor_base.ptr()) {
				continue;
			}
			if (r_err) {
				*r_err = true;
			}
			valid = false;
			editor_base->valid = false;
			editor_base->editor_inheriters.clear();
			editor_base = Ref<QNScript>();
			base = Ref<QNScript>();
			base_direct = nullptr;
			ERR_FAIL_V_MSG(false, "Cyclic inheritance in script class.");
		}
		if (editor_base->_update_exports(r_err, true, nullptr)) {
			if (r_err && *r_err) {
				return false;
			}
			changed = true;
		}
	}

	if ((changed || p_instance_to_update) && placeholders.size()) {
		Map<StringName, Variant> values;
		List<PropertyInfo> propnames;
		_update_exports_values(values, propnames);
		if (changed) {
			for (Set<PlaceHolderScriptInstance *>::Element *E = placeholders.front(); E; E = E->next()) {
				E->get()->update(propnames, values);
			}
		} else {
			p_instance_to_update->update(propnames, values);
		}
	}
	return changed;
}

void QNScript::_update_exports_values(Map<StringName, Variant> &r_values, List<PropertyInfo> &r_properties) {
	if (editor_base.is_valid()) {
		editor_base->_update_exports_values(r_values, r_properties);
	}
	for (const Map<StringName, Variant>::Element *E = exported_defaults.front(); E; E = E->next()) {
		r_values[E->key()] = E->get();
	}
	for (const List<PropertyInfo>::Element *E = exported_properties.front(); E; E = E->next()) {
		r_properties.push_back(E->get());
	}
}

void QNScript::update_exports() {
	bool cyclic_error = false;
	_update_exports(&cyclic_error, false, nullptr);
	if (cyclic_error) {
		return;
	}
	// The updates below may change the set.
	const Set<ObjectID> copy = editor_inheriters;
	for (const Set<ObjectID>::Element *E = copy.front(); E; E = E->next()) {
		QNScript *s = Object::cast_to<QNScript>(ObjectDB::get_instance(E->get()));
		if (s) {
			s->update_exports();
		}
	}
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

// A parse or compile failure, as scripts report it.
static void _script_error(const char *p_function, const QNScript *p_script, int p_line, const String &p_text) {
	const String file = p_script->path.empty() ? String("built-in") : p_script->path;
	_err_print_error(p_function, file.utf8().get_data(), p_line, p_text, ERR_HANDLER_SCRIPT);
}

Error QNScript::reload(bool p_keep_state) {
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	ERR_FAIL_NULL_V(lang, ERR_UNCONFIGURED);
	bool has_instances;
	{
		MutexLock<Mutex> guard(lang->lock);
		has_instances = instances.size();
	}
	ERR_FAIL_COND_V(!p_keep_state && has_instances, ERR_ALREADY_IN_USE);

	const String basedir = _get_base_dir();
	// A template, not a script.
	if (source.find("%BASE%") != -1) {
		return OK;
	}
	valid = false;

	QNScriptParser parser;
	Error err = parser.parse(source, basedir, false, path);
	if (err) {
		if (ScriptDebugger::get_singleton()) {
			lang->debug_break_parse(_get_debug_path(), parser.get_error_line(), "Parser Error: " + parser.get_error());
		}
		_script_error("QNScript::reload", this, parser.get_error_line(), "Parse Error: " + parser.get_error());
		return ERR_PARSE_ERROR;
	}

	const bool can_run = ScriptServer::is_scripting_enabled() || parser.is_tool_script();
	QNScriptCompiler compiler;
	err = compiler.compile(&parser, this, p_keep_state);
	if (err) {
		if (can_run) {
			if (ScriptDebugger::get_singleton()) {
				lang->debug_break_parse(_get_debug_path(), compiler.get_error_line(), "Parser Error: " + compiler.get_error());
			}
			_script_error("QNScript::reload", this, compiler.get_error_line(), "Compile Error: " + compiler.get_error());
			return ERR_COMPILATION_FAILED;
		}
		return err;
	}

	if (ScriptDebugger::get_singleton()) {
		for (const List<QNScriptWarning>::Element *E = parser.get_warnings().front(); E; E = E->next()) {
			const QNScriptWarning &warning = E->get();
			ScriptDebugger::get_singleton()->send_error("", get_path(), warning.line, warning.get_name(), warning.get_message(), ERR_HANDLER_WARNING, Vector<ScriptLanguage::StackInfo>());
		}
	}

	valid = true;
	for (Map<StringName, Ref<QNScript>>::Element *E = subclasses.front(); E; E = E->next()) {
		_set_subclass_path(E->get(), path);
	}
	_clear_pending_func_states();
	return OK;
}

void QNScript::_set_subclass_path(const Ref<QNScript> &p_inner, const String &p_path) {
	p_inner->path = p_path;
	for (Map<StringName, Ref<QNScript>>::Element *E = p_inner->subclasses.front(); E; E = E->next()) {
		_set_subclass_path(E->get(), p_path);
	}
}

String QNScript::_get_debug_path() const {
	if ((get_path().empty() || get_path().find("::") != -1) && !get_name().empty()) {
		return get_name() + " (" + get_path().get_slice("::", 0) + ")";
	}
	return get_path();
}

Error QNScript::load_source_code(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err, err);

	const int64_t len = f->get_len();
	Vector<uint8_t> buffer;
	buffer.resize(len + 1);
	const int64_t r = f->get_buffer(buffer.ptrw(), len);
	f->close();
	memdelete(f);
	ERR_FAIL_COND_V(r != len, ERR_CANT_OPEN);
	// The text ends at the first zero byte.
	buffer.write[len] = 0;

	String s;
	if (s.parse_utf8((const char *)buffer.ptr())) {
		ERR_FAIL_V_MSG(ERR_INVALID_DATA, "Script '" + p_path + "' contains invalid unicode (UTF-8), so it was not loaded. Please ensure that scripts are saved in valid UTF-8 unicode.");
	}
	source = s;
	source_changed = true;
	path = p_path;
	return OK;
}

Error QNScript::load_byte_code(const String &p_path) {
	Vector<uint8_t> bytecode;
	if (p_path.ends_with("qne")) {
		FileAccess *fa = FileAccess::open(p_path, FileAccess::READ);
		ERR_FAIL_COND_V(!fa, ERR_CANT_OPEN);
		FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
		Vector<uint8_t> key;
		key.resize(32);
		for (int i = 0; i < 32; i++) {
			key.write[i] = script_encryption_key[i];
		}
		const Error err = fae->open_and_parse(fa, key, FileAccessEncrypted::MODE_READ);
		if (err) {
			fa->close();
			memdelete(fa);
			memdelete(fae);
			ERR_FAIL_COND_V(err, err);
		}
		bytecode.resize(fae->get_len());
		fae->get_buffer(bytecode.ptrw(), bytecode.size());
		fae->close();
		memdelete(fae);
	} else {
		bytecode = FileAccess::get_file_as_array(p_path);
	}
	ERR_FAIL_COND_V(bytecode.size() == 0, ERR_PARSE_ERROR);
	path = p_path;
	valid = false;

	const String basedir = _get_base_dir();
	valid = false;

	QNScriptParser parser;
	Error err = parser.parse_bytecode(bytecode, basedir, get_path());
	if (err) {
		_script_error("QNScript::load_byte_code", this, parser.get_error_line(), "Parse Error: " + parser.get_error());
		ERR_FAIL_V(ERR_PARSE_ERROR);
	}

	QNScriptCompiler compiler;
	err = compiler.compile(&parser, this);
	if (err) {
		_script_error("QNScript::load_byte_code", this, compiler.get_error_line(), "Compile Error: " + compiler.get_error());
		ERR_FAIL_V(ERR_COMPILATION_FAILED);
	}

	valid = true;
	for (Map<StringName, Ref<QNScript>>::Element *E = subclasses.front(); E; E = E->next()) {
		_set_subclass_path(E->get(), path);
	}
	return OK;
}

Vector<uint8_t> QNScript::get_as_byte_code() const {
	return QNScriptTokenizerBuffer::parse_code_string(source);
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

void QNScript::_push_front_member_properties(List<PropertyInfo> &r_props, const char *p_missing_slot_error) const {
	Vector<SlotOrder> order;
	for (const Map<StringName, PropertyInfo>::Element *E = member_properties.front(); E; E = E->next()) {
		const Map<StringName, MemberSlot>::Element *slot = member_indices.find(E->key());
		if (unlikely(!slot)) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, p_missing_slot_error);
			continue;
		}
		order.push_back({ slot->get().index, E->key() });
	}
	order.sort();
	for (int i = order.size() - 1; i >= 0; i--) {
		r_props.push_front(member_properties.find(order[i].name)->get());
	}
}

void QNScript::get_script_property_list(List<PropertyInfo> *p_list) const {
	List<PropertyInfo> props;
	// A base's variables go ahead of those its descendants declare.
	for (const QNScript *sptr = this; sptr; sptr = sptr->base_direct) {
		sptr->_push_front_member_properties(props, "Condition \"!sptr->member_indices.has(E->key())\" is true. Continuing.");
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

bool QNScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	// The most derived level also holds every inherited member.
	const Map<StringName, QNScript::MemberSlot>::Element *E = script->member_indices.find(p_name);
	if (E) {
		const QNScript::MemberSlot &slot = E->get();
		if (slot.setter) {
			const Variant *args[1] = { &p_value };
			Variant::CallError err;
			call(slot.setter, args, 1, err);
			return err.error == Variant::CallError::CALL_OK;
		}
		ERR_FAIL_INDEX_V(slot.index, member_values.size(), false);
		if (slot.data_type.is_type(p_value)) {
			member_values.write[slot.index] = p_value;
			return true;
		}
		// A typed member takes what the strict conversion to its type gives.
		const Variant *args[1] = { &p_value };
		Variant::CallError err;
		Variant converted = Variant::construct(slot.data_type.builtin_type, args, 1, err, true);
		if (err.error != Variant::CallError::CALL_OK) {
			return false;
		}
		member_values.write[slot.index] = converted;
		return true;
	}

	const StringName &set_name = QNScriptLanguage::get_singleton()->strings._set;
	for (QNScript *sptr = script.ptr(); sptr; sptr = sptr->base_direct) {
		Map<StringName, QNScriptFunction *>::Element *F = sptr->member_functions.find(set_name);
		if (F) {
			const Variant name = p_name;
			const Variant *args[2] = { &name, &p_value };
			Variant::CallError err;
			const Variant ret = F->get()->call(this, args, 2, err);
			if (err.error == Variant::CallError::CALL_OK && ret.get_type() == Variant::BOOL && ret.operator bool()) {
				return true;
			}
		}
	}
	return false;
}

bool QNScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	const Map<StringName, QNScript::MemberSlot>::Element *E = script->member_indices.find(p_name);
	if (E) {
		const QNScript::MemberSlot &slot = E->get();
		if (slot.getter) {
			Variant::CallError err;
			r_ret = const_cast<QNScriptInstance *>(this)->call(slot.getter, nullptr, 0, err);
			if (err.error == Variant::CallError::CALL_OK) {
				return true;
			}
		}
		ERR_FAIL_INDEX_V(slot.index, member_values.size(), false);
		r_ret = member_values[slot.index];
		return true;
	}
	for (const QNScript *sl = script.ptr(); sl; sl = sl->base_direct) {
		const Map<StringName, Variant>::Element *C = sl->constants.find(p_name);
		if (C) {
			r_ret = C->get();
			return true;
		}
	}
	const StringName &get_name = QNScriptLanguage::get_singleton()->strings._get;
	for (const QNScript *sptr = script.ptr(); sptr; sptr = sptr->base_direct) {
		const Map<StringName, QNScriptFunction *>::Element *F = sptr->member_functions.find(get_name);
		if (F) {
			const Variant name = p_name;
			const Variant *args[1] = { &name };
			Variant::CallError err;
			const Variant ret = F->get()->call(const_cast<QNScriptInstance *>(this), args, 1, err);
			if (err.error == Variant::CallError::CALL_OK && ret.get_type() != Variant::NIL) {
				r_ret = ret;
				return true;
			}
		}
	}
	return false;
}

Variant::Type QNScriptInstance::get_property_type(const StringName &p_name, bool *r_is_valid) const {
	for (const QNScript *sptr = script.ptr(); sptr; sptr = sptr->base_direct) {
		const Map<StringName, PropertyInfo>::Element *E = sptr->member_properties.find(p_name);
		if (E) {
			if (r_is_valid) {
				*r_is_valid = true;
			}
			return E->get().type;
		}
	}
	if (r_is_valid) {
		*r_is_valid = false;
	}
	return Variant::NIL;
}

void QNScriptInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	List<PropertyInfo> props;
	const StringName &list_name = QNScriptLanguage::get_singleton()->strings._get_property_list;
	for (const QNScript *sptr = script.ptr(); sptr; sptr = sptr->base_direct) {
		const Map<StringName, QNScriptFunction *>::Element *F = sptr->member_functions.find(list_name);
		if (F) {
			Variant::CallError err;
			const Variant ret = F->get()->call(const_cast<QNScriptInstance *>(this), nullptr, 0, err);
			if (err.error == Variant::CallError::CALL_OK) {
				ERR_FAIL_COND_MSG(ret.get_type() != Variant::ARRAY, "Wrong type for _get_property_list, must be an array of dictionaries.");
				const Array arr = ret;
				for (int i = 0; i < arr.size(); i++) {
					const Dictionary d = arr[i];
					ERR_CONTINUE(!d.has("name"));
					ERR_CONTINUE(!d.has("type"));
					// Checked as a plain integer: not every number is a type.
					struct {
						int type = 0;
						String name;
					} pinfo;
					pinfo.type = d["type"];
					ERR_CONTINUE(pinfo.type < 0 || pinfo.type >= Variant::VARIANT_MAX);
					pinfo.name = d["name"];
					ERR_CONTINUE(pinfo.name == "");
					PropertyInfo info(Variant::Type(pinfo.type), pinfo.name);
					if (d.has("hint")) {
						info.hint = PropertyHint(d["hint"].operator int());
					}
					if (d.has("hint_string")) {
						info.hint_string = d["hint_string"];
					}
					if (d.has("usage")) {
						info.usage = d["usage"];
					}
					props.push_back(info);
				}
			}
		}
		// This level's variables go in front, in slot order.
		sptr->_push_front_member_properties(props, "Condition \"!sptr->member_indices.has(F->key())\" is true. Continuing.");
	}
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		p_properties->push_back(E->get());
	}
}

void QNScriptInstance::get_method_list(List<MethodInfo> *p_list) const {
	for (const QNScript *sptr = script.ptr(); sptr; sptr = sptr->base_direct) {
		for (const Map<StringName, QNScriptFunction *>::Element *E = sptr->member_functions.front(); E; E = E->next()) {
			MethodInfo mi;
			mi.name = E->key();
			mi.flags |= METHOD_FLAG_FROM_SCRIPT;
			for (int i = 0; i < E->get()->get_argument_count(); i++) {
				mi.arguments.push_back(PropertyInfo(Variant::NIL, "arg" + itos(i)));
			}
			p_list->push_back(mi);
		}
	}
}

bool QNScriptInstance::has_method(const StringName &p_method) const {
	for (const QNScript *sptr = script.ptr(); sptr; sptr = sptr->base_direct) {
		if (sptr->member_functions.has(p_method)) {
			return true;
		}
	}
	return false;
}

Variant QNScriptInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	for (QNScript *sptr = script.ptr(); sptr; sptr = sptr->base_direct) {
		Map<StringName, QNScriptFunction *>::Element *E = sptr->member_functions.find(p_method);
		if (E) {
			return E->get()->call(this, p_args, p_argcount, r_error);
		}
	}
	r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	return Variant();
}

void QNScriptInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	for (QNScript *sptr = script.ptr(); sptr; sptr = sptr->base_direct) {
		Map<StringName, QNScriptFunction *>::Element *E = sptr->member_functions.find(p_method);
		if (E) {
			Variant::CallError err;
			E->get()->call(this, p_args, p_argcount, err);
		}
	}
}

void QNScriptInstance::_ml_call_reversed(QNScript *p_script, const StringName &p_method, const Variant **p_args, int p_argcount) {
	if (p_script->base_direct) {
		_ml_call_reversed(p_script->base_direct, p_method, p_args, p_argcount);
	}
	Map<StringName, QNScriptFunction *>::Element *E = p_script->member_functions.find(p_method);
	if (E) {
		Variant::CallError err;
		E->get()->call(this, p_args, p_argcount, err);
	}
}

void QNScriptInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	if (script.is_valid()) {
		_ml_call_reversed(script.ptr(), p_method, p_args, p_argcount);
	}
}

void QNScriptInstance::notification(int p_notification) {
	// Every level hears it, most derived first.
	const Variant what = p_notification;
	const Variant *args[1] = { &what };
	const StringName &name = QNScriptLanguage::get_singleton()->strings._notification;
	for (QNScript *sptr = script.ptr(); sptr; sptr = sptr->base_direct) {
		Map<StringName, QNScriptFunction *>::Element *E = sptr->member_functions.find(name);
		if (E) {
			Variant::CallError err;
			E->get()->call(this, args, 1, err);
		}
	}
}

String QNScriptInstance::to_string(bool *r_valid) {
	// Rarely asked: the name is interned on the spot.
	const StringName to_string_name = CoreStringNames::get_singleton() ? CoreStringNames::get_singleton()->to_string : StringName("_to_string");
	if (has_method(to_string_name)) {
		Variant::CallError err;
		const Variant ret = call(to_string_name, nullptr, 0, err);
		if (err.error == Variant::CallError::CALL_OK) {
			if (ret.get_type() != Variant::STRING) {
				if (r_valid) {
					*r_valid = false;
				}
				ERR_FAIL_V_MSG(String(), "Wrong type for " + String(to_string_name) + ", must be a String.");
			}
			if (r_valid) {
				*r_valid = true;
			}
			return ret.operator String();
		}
	}
	if (r_valid) {
		*r_valid = false;
	}
	return String();
}

MultiplayerAPI::RPCMode QNScriptInstance::get_rpc_mode(const StringName &p_method) const {
	for (const QNScript *sptr = script.ptr(); sptr; sptr = sptr->base_direct) {
		const Map<StringName, QNScriptFunction *>::Element *E = sptr->member_functions.find(p_method);
		if (E && E->get()->rpc_mode != MultiplayerAPI::RPC_MODE_DISABLED) {
			return MultiplayerAPI::RPCMode(E->get()->rpc_mode);
		}
	}
	return MultiplayerAPI::RPC_MODE_DISABLED;
}

MultiplayerAPI::RPCMode QNScriptInstance::get_rset_mode(const StringName &p_variable) const {
	for (const QNScript *sptr = script.ptr(); sptr; sptr = sptr->base_direct) {
		const Map<StringName, QNScript::MemberSlot>::Element *E = sptr->member_indices.find(p_variable);
		if (E && E->get().rpc_mode != MultiplayerAPI::RPC_MODE_DISABLED) {
			return MultiplayerAPI::RPCMode(E->get().rpc_mode);
		}
	}
	return MultiplayerAPI::RPC_MODE_DISABLED;
}

void QNScriptInstance::reload_members() {
	Vector<Variant> values;
	values.resize(script->member_indices.size());
	for (const Map<StringName, QNScript::MemberSlot>::Element *E = script->member_indices.front(); E; E = E->next()) {
		const Map<StringName, int>::Element *old = member_index_cache.find(E->key());
		if (old && old->get() >= 0 && old->get() < member_values.size()) {
			ERR_CONTINUE(E->get().index < 0 || E->get().index >= values.size());
			values.write[E->get().index] = member_values[old->get()];
		}
	}
	member_values = values;
	member_index_cache.clear();
	for (const Map<StringName, QNScript::MemberSlot>::Element *E = script->member_indices.front(); E; E = E->next()) {
		member_index_cache[E->key()] = E->get().index;
	}
}

QNScriptInstance::~QNScriptInstance() {
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (lang) {
		MutexLock<Mutex> guard(lang->lock);
		_abandon_func_states(pending_func_states);
		if (script.is_valid() && owner) {
			script->instances.erase(owner);
		}
	} else {
		_abandon_func_states(pending_func_states);
		if (script.is_valid() && owner) {
			script->instances.erase(owner);
		}
	}
}
