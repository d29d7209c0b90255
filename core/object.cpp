#include "core/object.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/script_language.h"

#include <thread>

// The connection flags are filed under the enumeration "Object.ConnectFlags".
VARIANT_ENUM_CAST(Object::ConnectFlags)

// --- LivenessRecord ---

static_assert(sizeof(LivenessRecord) == 24, "a liveness record is an object pointer, a count and an id");

void LivenessRecord::release(LivenessRecord *p_record) {
	if (p_record->users.decrement() == 0) {
		memdelete(p_record);
	}
}

// --- Object: per-class operations ---

Object::_ClassSetupLock::_ClassSetupLock() {
	_global_lock();
}

Object::_ClassSetupLock::~_ClassSetupLock() {
	_global_unlock();
}

void Object::initialize_class() {
	static std::atomic<bool> initialized{ false };
	// Without the name table "Object" could only enter as the empty name:
	// it is set up by the first object made once names exist.
	if (initialized.load(std::memory_order_acquire) || !StringName::is_configured()) {
		return;
	}
	_ClassSetupLock setup_lock;
	if (initialized.load(std::memory_order_relaxed)) {
		return;
	}
	ClassDB::_add_class<Object>();
	_bind_methods();
	initialized.store(true, std::memory_order_release);
}

// --- Object: script-facing interface ---

void Object::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_class"), &Object::get_class);
	ClassDB::bind_method(D_METHOD("is_class", "class"), &Object::is_class);
	ClassDB::bind_method(D_METHOD("set", "property", "value"), &Object::_set_bind);
	ClassDB::bind_method(D_METHOD("get", "property"), &Object::_get_bind);
	ClassDB::bind_method(D_METHOD("set_indexed", "property", "value"), &Object::_set_indexed_bind);
	ClassDB::bind_method(D_METHOD("get_indexed", "property"), &Object::_get_indexed_bind);
	ClassDB::bind_method(D_METHOD("get_property_list"), &Object::_get_property_list_bind);
	ClassDB::bind_method(D_METHOD("get_method_list"), &Object::_get_method_list_bind);
	ClassDB::bind_method(D_METHOD("notification", "what", "reversed"), &Object::notification, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("to_string"), &Object::to_string);
	ClassDB::bind_method(D_METHOD("get_instance_id"), &Object::get_instance_id);

	ClassDB::bind_method(D_METHOD("set_script", "script"), &Object::set_script);
	ClassDB::bind_method(D_METHOD("get_script"), &Object::get_script);

	ClassDB::bind_method(D_METHOD("set_meta", "name", "value"), &Object::set_meta);
	ClassDB::bind_method(D_METHOD("remove_meta", "name"), &Object::remove_meta);
	ClassDB::bind_method(D_METHOD("get_meta", "name", "default"), &Object::get_meta, DEFVAL(Variant()));
	ClassDB::bind_method(D_METHOD("has_meta", "name"), &Object::has_meta);
	ClassDB::bind_method(D_METHOD("get_meta_list"), &Object::_get_meta_list_bind);

	ClassDB::bind_method(D_METHOD("add_user_signal", "signal", "arguments"), &Object::_add_user_signal, DEFVAL(Array()));
	ClassDB::bind_method(D_METHOD("has_user_signal", "signal"), &Object::_has_user_signal);

	// Only "call" returns any value; the other two return nothing.
	{
		MethodInfo mi("emit_signal", PropertyInfo(Variant::STRING, "signal"));
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "emit_signal", &Object::_emit_signal, mi, Vector<Variant>(), false);
	}
	{
		MethodInfo mi("call", PropertyInfo(Variant::STRING, "method"));
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call", &Object::_call_bind, mi);
	}
	{
		MethodInfo mi("call_deferred", PropertyInfo(Variant::STRING, "method"));
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call_deferred", &Object::_call_deferred_bind, mi, Vector<Variant>(), false);
	}

	ClassDB::bind_method(D_METHOD("set_deferred", "property", "value"), &Object::set_deferred);
	ClassDB::bind_method(D_METHOD("callv", "method", "arg_array"), &Object::callv);
	ClassDB::bind_method(D_METHOD("has_method", "method"), &Object::has_method);
	ClassDB::bind_method(D_METHOD("has_signal", "signal"), &Object::has_signal);
	ClassDB::bind_method(D_METHOD("get_signal_list"), &Object::_get_signal_list);
	ClassDB::bind_method(D_METHOD("get_signal_connection_list", "signal"), &Object::_get_signal_connection_list);
	ClassDB::bind_method(D_METHOD("get_incoming_connections"), &Object::_get_incoming_connections);

	ClassDB::bind_method(D_METHOD("connect", "signal", "target", "method", "binds", "flags"), &Object::connect, DEFVAL(Array()), DEFVAL(0));
	ClassDB::bind_method(D_METHOD("disconnect", "signal", "target", "method"), &Object::disconnect);
	ClassDB::bind_method(D_METHOD("is_connected", "signal", "target", "method"), &Object::is_connected);

	ClassDB::bind_method(D_METHOD("set_block_signals", "enable"), &Object::set_block_signals);
	ClassDB::bind_method(D_METHOD("is_blocking_signals"), &Object::is_blocking_signals);

	ClassDB::bind_method(D_METHOD("property_list_changed_notify"), &Object::property_list_changed_notify);

	ClassDB::bind_method(D_METHOD("set_message_translation", "enable"), &Object::set_message_translation);
	ClassDB::bind_method(D_METHOD("can_translate_messages"), &Object::can_translate_messages);
	ClassDB::bind_method(D_METHOD("tr", "message"), &Object::tr);

	ClassDB::bind_method(D_METHOD("is_queued_for_deletion"), &Object::is_queued_for_deletion);

	// Object::call serves "free" itself: listed, but not as a virtual.
	ClassDB::add_virtual_method("Object", MethodInfo("free"), false);

	ADD_SIGNAL(MethodInfo("script_changed"));

	ClassDB::add_virtual_method("Object", MethodInfo("_notification", PropertyInfo(Variant::INT, "what")));
	ClassDB::add_virtual_method("Object", MethodInfo(Variant::BOOL, "_set", PropertyInfo(Variant::STRING, "property"), PropertyInfo(Variant::NIL, "value")));
	{
		MethodInfo mi("_get", PropertyInfo(Variant::STRING, "property"));
		mi.return_info.name = "Variant";
		mi.return_info.usage |= PROPERTY_USAGE_NIL_MEANS_ANY;
		ClassDB::add_virtual_method("Object", mi);
	}
	ClassDB::add_virtual_method("Object", MethodInfo(Variant::ARRAY, "_get_property_list"));
	ClassDB::add_virtual_method("Object", MethodInfo("_init"));
	ClassDB::add_virtual_method("Object", MethodInfo(Variant::STRING, "_to_string"));

	BIND_CONSTANT(NOTIFICATION_POSTINITIALIZE);
	BIND_CONSTANT(NOTIFICATION_PREDELETE);

	BIND_ENUM_CONSTANT(CONNECT_DEFERRED);
	BIND_ENUM_CONSTANT(CONNECT_PERSIST);
	BIND_ENUM_CONSTANT(CONNECT_ONESHOT);
	BIND_ENUM_CONSTANT(CONNECT_REFERENCE_COUNTED);
}

void Object::_set_bind(const String &p_name, const Variant &p_value) {
	set(p_name, p_value);
}

Variant Object::_get_bind(const String &p_name) const {
	return get(p_name);
}

void Object::_set_indexed_bind(const NodePath &p_name, const Variant &p_value) {
	set_indexed(p_name.get_as_property_path().get_subnames(), p_value);
}

Variant Object::_get_indexed_bind(const NodePath &p_name) const {
	return get_indexed(p_name.get_as_property_path().get_subnames());
}

Array Object::_get_property_list_bind() const {
	List<PropertyInfo> list;
	get_property_list(&list);
	return convert_property_list(&list);
}

Array Object::_get_method_list_bind() const {
	List<MethodInfo> ml;
	get_method_list(&ml);

	Array ret;
	for (const List<MethodInfo>::Element *E = ml.front(); E; E = E->next()) {
		ret.push_back(Dictionary(E->get()));
	}
	return ret;
}

PoolStringArray Object::_get_meta_list_bind() const {
	PoolStringArray names;
	List<Variant> keys;
	metadata.get_key_list(&keys);
	for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		names.push_back(E->get());
	}
	return names;
}

void Object::_run_initialize_class() {
	initialize_class();
}

const StringName *Object::_cached_class_name() const {
	if (!class_name_cache) {
		class_name_cache = StringName(String("Object"));
	}
	return &class_name_cache;
}

// --- Object: lifetime ---

Object::Object() {
	for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
		_script_instance_bindings[i] = nullptr;
	}
	instance_id = ObjectDB::add_instance(this);
	_lock_index.set(1);
}

void Object::_postinitialize() {
	class_name_ptr = _cached_class_name();
	_run_initialize_class();
	notification(NOTIFICATION_POSTINITIALIZE);
}

bool Object::_predelete() {
	predelete_state = 1;
	notification(NOTIFICATION_PREDELETE, true);
	if (predelete_state) {
		// From here on the class name is that of the destructor that runs.
		class_name_ptr = nullptr;
	}
	return predelete_state != 0;
}

void postinitialize_handler(Object *p_object) {
	p_object->_postinitialize();
}

bool predelete_handler(Object *p_object) {
	return p_object->_predelete();
}

Object::~Object() {
	LivenessRecord *record = liveness.load(std::memory_order_acquire);
	if (record) {
		// Holders on other threads see the object gone before the memory is.
		record->object.store(nullptr, std::memory_order_release);
		LivenessRecord::release(record);
		liveness.store(nullptr, std::memory_order_release);
	}

	if (script_instance) {
		memdelete(script_instance);
		script_instance = nullptr;
	}

	if (emitting) {
		// The script instance is gone and the object answers as the base
		// class now, so the name reads "[Object:<id>]".
		ERR_PRINT("Object " + to_string() + " was freed or unreferenced while a signal is being emitted from it. Try connecting to the signal using 'CONNECT_DEFERRED' flag, or use queue_free() to free the object (if this object is a Node) to avoid this error and potential crashes.");
	}

	// Connections in both directions go; no target is called.
	_clear_signals_on_delete();

	{
		RWLockWrite write_lock(ObjectDB::rw_lock);
		ObjectDB::instances.erase(instance_id);
		ObjectDB::instance_checks.erase(this);
	}

	instance_id = 0;
	predelete_state = 2;

	// Once the languages are finished their binding data is theirs no more
	// to free.
	if (!ScriptServer::are_languages_finished()) {
		for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
			if (!_script_instance_bindings[i]) {
				continue;
			}
			// A language unregistered since has nobody left to ask.
			ScriptLanguage *language = i < ScriptServer::get_language_count() ? ScriptServer::get_language(i) : nullptr;
			if (language) {
				language->free_instance_binding_data(_script_instance_bindings[i]);
			}
			_script_instance_bindings[i] = nullptr;
		}
	}
}

bool Object::is_reference() const {
	return cast_to<Reference>(this) != nullptr;
}

LivenessRecord *Object::_use_rc() {
	// A placeholder that no record can have as its address: it claims the
	// slot while the winner builds the record.
	LivenessRecord *const creating = reinterpret_cast<LivenessRecord *>(uintptr_t(1));

	LivenessRecord *expected = nullptr;
	if (liveness.compare_exchange_strong(expected, creating, std::memory_order_acq_rel)) {
		LivenessRecord *record = memnew(LivenessRecord);
		record->users.set(2); // The object's count and the caller's.
		record->instance_id = instance_id;
		record->object.store(this, std::memory_order_release);
		liveness.store(record, std::memory_order_release);
		return record;
	}

	while (expected == creating) {
		std::this_thread::yield();
		expected = liveness.load(std::memory_order_acquire);
	}
	expected->users.increment();
	return expected;
}

// --- ObjectDB ---

HashMap<ObjectID, Object *> ObjectDB::instances;
HashMap<Object *, ObjectID> ObjectDB::instance_checks;
ObjectID ObjectDB::instance_counter = 1;
RWLock ObjectDB::rw_lock;

ObjectID ObjectDB::add_instance(Object *p_object) {
	ERR_FAIL_COND_V(p_object->get_instance_id() != 0, 0);

	RWLockWrite write_lock(rw_lock);
	ObjectID id = ++instance_counter;
	instances[id] = p_object;
	instance_checks[p_object] = id;
	return id;
}

void ObjectDB::remove_instance(Object *p_object) {
	RWLockWrite write_lock(rw_lock);
	instances.erase(p_object->get_instance_id());
	instance_checks.erase(p_object);
}

Object *ObjectDB::get_instance(ObjectID p_instance_id) {
	RWLockRead read_lock(rw_lock);
	Object **object = instances.getptr(p_instance_id);
	return object ? *object : nullptr;
}

bool ObjectDB::is_registered_pointer(Object *p_object) {
	RWLockRead read_lock(rw_lock);
	return instance_checks.has(p_object);
}

void ObjectDB::debug_objects(DebugFunc p_func) {
	RWLockRead read_lock(rw_lock);
	const ObjectID *key = nullptr;
	while ((key = instances.next(key))) {
		p_func(instances.get(*key));
	}
}

int ObjectDB::get_object_count() {
	RWLockRead read_lock(rw_lock);
	return instances.size();
}

void ObjectDB::cleanup() {
	RWLockWrite write_lock(rw_lock);

	if (instances.size()) {
		WARN_PRINT("ObjectDB instances leaked at exit (run with --verbose for details).");
		if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
			// Called through their binds, so no script takes part. A class
			// without its bind (no scene layer, say) adds nothing.
			MethodBind *node_get_name = ClassDB::get_method("Node", "get_name");
			MethodBind *resource_get_path = ClassDB::get_method("Resource", "get_path");
			const ObjectID *key = nullptr;
			while ((key = instances.next(key))) {
				Object *object = instances.get(*key);
				String extra;
				Variant::CallError ce;
				if (node_get_name && object->is_class("Node")) {
					extra = " - Node name: " + String(node_get_name->call(object, nullptr, 0, ce));
				}
				if (resource_get_path && object->is_class("Resource")) {
					extra = " - Resource path: " + String(resource_get_path->call(object, nullptr, 0, ce));
				}
				print_line("Leaked instance: " + object->get_class() + ":" + itos(*key) + extra);
			}
			print_line("Hint: Leaked instances typically happen when nodes are removed from the scene tree (with `remove_child()`) but not freed (with `free()` or `queue_free()`).");
		}
	}

	instances.clear();
	instance_checks.clear();
}
