#ifndef OBJECT_H
#define OBJECT_H

#include "core/hash_map.h"
#include "core/list.h"
#include "core/object_id.h"
#include "core/os/memory.h"
#include "core/os/rw_lock.h"
#include "core/safe_refcount.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/ustring.h"

#include <atomic>

#define MAX_SCRIPT_INSTANCE_BINDINGS 8

class Object;

// Shared between an object and every value that refers to it without
// counting it, so that a holder can tell that the object was freed. The
// object and each holder own one count of `users`; the one that drops the
// last count frees the record. `instance_id` stays readable after the object
// is gone.
struct LivenessRecord {
	std::atomic<Object *> object{ nullptr };
	SafeNumeric<uint32_t> users;
	ObjectID instance_id = 0;

	// Drops one holder's count, freeing the record with the last one.
	static void release(LivenessRecord *p_record);
};

// The class declaration every engine class derived from Object carries, as
// the first thing in its body: class and parent name, one-time class set-up,
// identity pointer, the per-object class-name cache and the class's own
// versions of Object's per-class virtual operations. A class that declares
// its own `_notification` gets it called by the notification chain.
//
// The class registry adds to it: entering the class with ClassDB and binding
// its methods in initialize_class, the set/get and property-list chains.
#define QNCLASS(m_class, m_inherits)                                                                \
private:                                                                                            \
	mutable StringName class_name_cache;                                                            \
                                                                                                    \
public:                                                                                             \
	static String get_class_static() {                                                              \
		return String(#m_class);                                                                    \
	}                                                                                               \
	static String get_parent_class_static() {                                                       \
		return m_inherits::get_class_static();                                                      \
	}                                                                                               \
	static void *get_class_ptr_static() {                                                           \
		static int ptr;                                                                             \
		return &ptr;                                                                                \
	}                                                                                               \
	static void initialize_class() {                                                                \
		static bool initialized = false;                                                            \
		if (initialized) {                                                                          \
			return;                                                                                 \
		}                                                                                           \
		m_inherits::initialize_class();                                                             \
		initialized = true;                                                                         \
	}                                                                                               \
	virtual String get_class() const override {                                                     \
		return String(#m_class);                                                                    \
	}                                                                                               \
	virtual bool is_class(const String &p_class) const override {                                   \
		return (p_class == (#m_class)) ? true : m_inherits::is_class(p_class);                      \
	}                                                                                               \
	virtual bool matches_class_pointer(void *p_ptr) const override {                                \
		return (p_ptr == get_class_ptr_static()) ? true : m_inherits::matches_class_pointer(p_ptr); \
	}                                                                                               \
                                                                                                    \
protected:                                                                                          \
	virtual void _run_initialize_class() override {                                                 \
		initialize_class();                                                                         \
	}                                                                                               \
	virtual const StringName *_cached_class_name() const override {                                 \
		if (!class_name_cache) {                                                                    \
			class_name_cache = StringName(String(#m_class));                                        \
		}                                                                                           \
		return &class_name_cache;                                                                   \
	}                                                                                               \
	_FORCE_INLINE_ static void (Object::*_get_notification())(int) {                                \
		return (void(Object::*)(int)) & m_class::_notification;                                     \
	}                                                                                               \
	virtual void _notification_chain(int p_notification, bool p_reversed) override {                \
		if (!p_reversed) {                                                                          \
			m_inherits::_notification_chain(p_notification, p_reversed);                            \
		}                                                                                           \
		/* Only a level that declares its own _notification takes part. */                          \
		if (m_class::_get_notification() != m_inherits::_get_notification()) {                      \
			_notification(p_notification);                                                          \
		}                                                                                           \
		if (p_reversed) {                                                                           \
			m_inherits::_notification_chain(p_notification, p_reversed);                            \
		}                                                                                           \
	}                                                                                               \
                                                                                                    \
private:

class Object {
public:
	enum {
		NOTIFICATION_POSTINITIALIZE = 0,
		NOTIFICATION_PREDELETE = 1,
	};

private:
	friend void postinitialize_handler(Object *p_object);
	friend bool predelete_handler(Object *p_object);

	// The record, in declaration order. The signal table and the list of
	// incoming connections go first; they come with signals. Fields marked
	// [[maybe_unused]] belong to the signal, property and editor operations
	// that are built on top of this.
	SafeNumeric<uint32_t> _lock_index; // 0 while the constructor runs.
	[[maybe_unused]] bool block_signals = false;
	int predelete_state = 0; // 0 alive, 1 pre-deleted, 2 destroyed.
	Set<Object *> change_receptors;
	ObjectID instance_id = 0;
	std::atomic<LivenessRecord *> liveness{ nullptr };
	[[maybe_unused]] bool can_translate = true;
	bool emitting = false;
	[[maybe_unused]] bool edited = false;
	[[maybe_unused]] uint32_t edited_version = 0;
	Set<String> section_folding;
	// The script instance, the script and the metadata come here, with
	// scripts and Variant.
	mutable StringName class_name_cache;
	const StringName *class_name_ptr = nullptr;
	SafeNumeric<uint32_t> instance_binding_count;
	void *_script_instance_bindings[MAX_SCRIPT_INSTANCE_BINDINGS];
	[[maybe_unused]] bool queued_for_deletion = false;

	void _postinitialize();
	bool _predelete();

	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;

protected:
	// The per-class operations, in the order of the virtual table. QNCLASS
	// supplies each class's versions; Object's end every chain.
	virtual void _run_initialize_class();
	// The set, get and property-list chains come here, with Variant.
	virtual void _notification_chain(int p_notification, bool p_reversed) {}
	virtual void _changed_callback(Object *p_changed, const char *p_prop) {}
	virtual const StringName *_cached_class_name() const;
	// _validate_property comes here, with PropertyInfo.

	_FORCE_INLINE_ static void (Object::*_get_notification())(int) { return &Object::_notification; }
	void _notification(int p_notification) {}

	// For a NOTIFICATION_PREDELETE handler that must keep the object alive:
	// memdelete and the counted handles then leave it allocated, and whoever
	// refused deletes it later.
	void _refuse_deletion() { predelete_state = 0; }

public:
	virtual String get_class() const { return String("Object"); }
	virtual String get_class_name_for_saving() const { return get_class(); }
	virtual bool is_class(const String &p_class) const { return p_class == "Object"; }
	virtual bool matches_class_pointer(void *p_ptr) const { return p_ptr == get_class_ptr_static(); }
	// call, call_multilevel and call_multilevel_reversed come here, with
	// Variant.
	virtual void notification_callback(int p_message_type) {}
	virtual String to_string();
	// getvar, setvar and get_translatable_strings come here, with Variant.
	virtual void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {}

	static String get_class_static() { return String("Object"); }
	static String get_parent_class_static() { return String(); }
	static void *get_class_ptr_static() {
		static int ptr;
		return &ptr;
	}
	static void initialize_class();

	// Run-time cast on the object's dynamic class; null when it is not a T.
	template <class T>
	static T *cast_to(Object *p_object) {
		return dynamic_cast<T *>(p_object);
	}
	template <class T>
	static const T *cast_to(const Object *p_object) {
		return dynamic_cast<const T *>(p_object);
	}

	// Sends a notification down the class chain: base class first, or the
	// most derived class first when reversed.
	void notification(int p_notification, bool p_reversed = false);

	_FORCE_INLINE_ ObjectID get_instance_id() const { return instance_id; }
	bool is_reference() const;

	// Served from the pointer kept at post-initialisation without a virtual
	// call; otherwise (not made by memnew, or being deleted) the name of the
	// class whose code runs.
	_FORCE_INLINE_ const StringName &get_class_name() const {
		if (!class_name_ptr) {
			return *_cached_class_name();
		}
		return *class_name_ptr;
	}

	// The object's liveness record, made on first use, with one more count
	// for the caller, who must give it back with LivenessRecord::release.
	LivenessRecord *_use_rc();

	Object();
	virtual ~Object();
};

// Chosen by memnew and memdelete for every class derived from Object.
void postinitialize_handler(Object *p_object);
bool predelete_handler(Object *p_object);

// The register of live objects: ids to objects and back. Object's
// constructor and destructor register and remove; everything that refers to
// objects by id resolves them here at the moment of use.
class ObjectDB {
	friend class Object;

	static HashMap<ObjectID, Object *> instances;
	static HashMap<Object *, ObjectID> instance_checks;
	static ObjectID instance_counter; // The last id handed out.
	// Not recursive: nothing that runs under it may create or free objects.
	static RWLock rw_lock;

public:
	typedef void (*DebugFunc)(Object *p_obj);

	static ObjectID add_instance(Object *p_object);
	static void remove_instance(Object *p_object);

	// The returned pointer is not protected once the lock is released: the
	// caller must know that no other thread frees the object meanwhile.
	static Object *get_instance(ObjectID p_instance_id);
	static bool is_registered_pointer(Object *p_object);
	_FORCE_INLINE_ static bool instance_validate(Object *p_object) { return is_registered_pointer(p_object); }

	// The callback runs under the read lock: it must not create or free
	// objects.
	static void debug_objects(DebugFunc p_func);
	static int get_object_count();

	// Shut-down: reports leaked objects and forgets them (they are not freed).
	static void cleanup();
};

#endif // OBJECT_H
