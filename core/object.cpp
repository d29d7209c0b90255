#include "core/object.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/reference.h"

#include <thread>

// --- LivenessRecord ---

static_assert(sizeof(LivenessRecord) == 24, "a liveness record is an object pointer, a count and an id");

void LivenessRecord::release(LivenessRecord *p_record) {
	if (p_record->users.decrement() == 0) {
		memdelete(p_record);
	}
}

// --- Object: per-class operations ---

void Object::initialize_class() {
	static bool initialized = false;
	// Without the name table "Object" could only enter as the empty name:
	// it is set up by the first object made once names exist.
	if (initialized || !StringName::is_configured()) {
		return;
	}
	ClassDB::_add_class<Object>();
	_bind_methods();
	initialized = true;
}

void Object::_bind_methods() {
	// Object's own methods, signals and constants are bound here once the
	// dynamic call and signal operations exist.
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

String Object::to_string() {
	// The script instance answers first once scripts exist.
	return "[" + get_class() + ":" + itos(get_instance_id()) + "]";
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

	if (emitting) {
		// The script instance is gone and the object answers as the base
		// class now, so the name reads "[Object:<id>]".
		ERR_PRINT("Object " + to_string() + " was freed or unreferenced while a signal is being emitted from it. Try connecting to the signal using 'CONNECT_DEFERRED' flag, or use queue_free() to free the object (if this object is a Node) to avoid this error and potential crashes.");
	}

	{
		RWLockWrite write_lock(ObjectDB::rw_lock);
		ObjectDB::instances.erase(instance_id);
		ObjectDB::instance_checks.erase(this);
	}

	instance_id = 0;
	predelete_state = 2;
}

void Object::notification(int p_notification, bool p_reversed) {
	_notification_chain(p_notification, p_reversed);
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
			// The class registry adds " - Node name: " and " - Resource
			// path: " for nodes and resources through their bound methods.
			const ObjectID *key = nullptr;
			while ((key = instances.next(key))) {
				Object *object = instances.get(*key);
				print_line("Leaked instance: " + object->get_class() + ":" + itos(*key));
			}
			print_line("Hint: Leaked instances typically happen when nodes are removed from the scene tree (with `remove_child()`) but not freed (with `free()` or `queue_free()`).");
		}
	}

	instances.clear();
	instance_checks.clear();
}
