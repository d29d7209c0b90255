#ifndef OBJECT_H
#define OBJECT_H

#include "core/dictionary.h"
#include "core/hash_map.h"
#include "core/list.h"
#include "core/object_id.h"
#include "core/os/memory.h"
#include "core/property_info.h"
#include "core/safe_refcount.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vmap.h"

#include <atomic>
#include <type_traits>

#define MAX_SCRIPT_INSTANCE_BINDINGS 8

class Object;
class RWLock;
class Variant;
class ScriptInstance;
class MethodBind;
struct PropertyInfo;
struct MethodInfo;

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
// versions of Object's per-class virtual operations.
//
// The one-time set-up enters the class (ancestors first) in the class
// registry and runs the class's own `_bind_methods`. A class takes part in
// the notification, set, get and property-list chains with its own
// `_notification`, `_set`, `_get` and `_get_property_list` when it declares
// them; a level that declares none is skipped.
#define QNCLASS(m_class, m_inherits)                                                                    \
private:                                                                                                \
	mutable StringName class_name_cache;                                                                \
                                                                                                        \
public:                                                                                                 \
	static String get_class_static() {                                                                  \
		return String(#m_class);                                                                        \
	}                                                                                                   \
	static String get_parent_class_static() {                                                           \
		return m_inherits::get_class_static();                                                          \
	}                                                                                                   \
	static void *get_class_ptr_static() {                                                               \
		static int ptr;                                                                                 \
		return &ptr;                                                                                    \
	}                                                                                                   \
	static void initialize_class() {                                                                    \
		/* Set last, with release: whoever sees it set sees the record whole. */                        \
		static std::atomic<bool> initialized{ false };                                                  \
		/* Without the name table the class could only enter as the empty */                            \
		/* name: it is set up by the first object made once names exist. */                             \
		if (initialized.load(std::memory_order_acquire) || !StringName::is_configured()) {              \
			return;                                                                                     \
		}                                                                                               \
		/* First objects may be made on several threads at once: one sets */                            \
		/* the class up, the others wait for it and find it done. */                                    \
		Object::_ClassSetupLock setup_lock;                                                             \
		if (initialized.load(std::memory_order_relaxed)) {                                              \
			return;                                                                                     \
		}                                                                                               \
		m_inherits::initialize_class();                                                                 \
		_add_class_to_classdb(get_class_static(), get_parent_class_static());                           \
		if (m_class::_get_bind_methods() != m_inherits::_get_bind_methods()) {                          \
			_bind_methods();                                                                            \
		}                                                                                               \
		initialized.store(true, std::memory_order_release);                                             \
	}                                                                                                   \
	virtual String get_class() const override {                                                         \
		return String(#m_class);                                                                        \
	}                                                                                                   \
	virtual bool is_class(const String &p_class) const override {                                       \
		return (p_class == (#m_class)) ? true : m_inherits::is_class(p_class);                          \
	}                                                                                                   \
	virtual bool matches_class_pointer(void *p_ptr) const override {                                    \
		return (p_ptr == get_class_ptr_static()) ? true : m_inherits::matches_class_pointer(p_ptr);     \
	}                                                                                                   \
	virtual bool _has_own_call() const override {                                                       \
		return !std::is_same<decltype(Object::_call_declarer(&m_class::call)), Object *>::value;        \
	}                                                                                                   \
                                                                                                        \
protected:                                                                                              \
	virtual void _run_initialize_class() override {                                                     \
		initialize_class();                                                                             \
	}                                                                                                   \
	virtual const StringName *_cached_class_name() const override {                                     \
		if (!class_name_cache) {                                                                        \
			class_name_cache = StringName(String(#m_class));                                            \
		}                                                                                               \
		return &class_name_cache;                                                                       \
	}                                                                                                   \
	_FORCE_INLINE_ static void (*_get_bind_methods())() {                                               \
		return &m_class::_bind_methods;                                                                 \
	}                                                                                                   \
	_FORCE_INLINE_ static void (Object::*_get_notification())(int) {                                    \
		return (void(Object::*)(int)) & m_class::_notification;                                         \
	}                                                                                                   \
	_FORCE_INLINE_ static bool (Object::*_get_set())(const StringName &, const Variant &) {             \
		return (bool(Object::*)(const StringName &, const Variant &)) & m_class::_set;                  \
	}                                                                                                   \
	_FORCE_INLINE_ static bool (Object::*_get_get())(const StringName &, Variant &) const {             \
		return (bool(Object::*)(const StringName &, Variant &) const) & m_class::_get;                  \
	}                                                                                                   \
	_FORCE_INLINE_ static void (Object::*_get_get_property_list())(List<PropertyInfo> *) const {        \
		return (void(Object::*)(List<PropertyInfo> *) const) & m_class::_get_property_list;             \
	}                                                                                                   \
	virtual bool _set_chain(const StringName &p_name, const Variant &p_value) override {                \
		if (m_inherits::_set_chain(p_name, p_value)) {                                                  \
			return true;                                                                                \
		}                                                                                               \
		if (m_class::_get_set() != m_inherits::_get_set()) {                                            \
			return _set(p_name, p_value);                                                               \
		}                                                                                               \
		return false;                                                                                   \
	}                                                                                                   \
	virtual bool _get_chain(const StringName &p_name, Variant &r_ret) const override {                  \
		if (m_inherits::_get_chain(p_name, r_ret)) {                                                    \
			return true;                                                                                \
		}                                                                                               \
		if (m_class::_get_get() != m_inherits::_get_get()) {                                            \
			return _get(p_name, r_ret);                                                                 \
		}                                                                                               \
		return false;                                                                                   \
	}                                                                                                   \
	virtual void _get_property_list_chain(List<PropertyInfo> *p_list, bool p_reversed) const override { \
		if (!p_reversed) {                                                                              \
			m_inherits::_get_property_list_chain(p_list, p_reversed);                                   \
		}                                                                                               \
		/* This level's category entry and registered properties. */                                    \
		_add_class_property_list(*m_class::_cached_class_name(), p_list, this);                         \
		if (m_class::_get_get_property_list() != m_inherits::_get_get_property_list()) {                \
			_get_property_list(p_list);                                                                 \
		}                                                                                               \
		if (p_reversed) {                                                                               \
			m_inherits::_get_property_list_chain(p_list, p_reversed);                                   \
		}                                                                                               \
	}                                                                                                   \
	virtual void _notification_chain(int p_notification, bool p_reversed) override {                    \
		if (!p_reversed) {                                                                              \
			m_inherits::_notification_chain(p_notification, p_reversed);                                \
		}                                                                                               \
		/* Only a level that declares its own _notification takes part. */                              \
		if (m_class::_get_notification() != m_inherits::_get_notification()) {                          \
			_notification(p_notification);                                                              \
		}                                                                                               \
		if (p_reversed) {                                                                               \
			m_inherits::_notification_chain(p_notification, p_reversed);                                \
		}                                                                                               \
	}                                                                                                   \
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
	friend class ClassDB;
	// Sets the queued-for-deletion flag.
	friend class SceneTree;
	// Reads the script instance bindings when its count changes.
	friend class Reference;

	// The record, in declaration order.
	SafeNumeric<uint32_t> _lock_index; // 0 while the constructor runs.
	bool block_signals = false;
	int predelete_state = 0; // 0 alive, 1 pre-deleted, 2 destroyed.
	Set<Object *> change_receptors;
	ObjectID instance_id = 0;
	std::atomic<LivenessRecord *> liveness{ nullptr };
	bool can_translate = true;
	bool emitting = false;
	bool edited = false;
	uint32_t edited_version = 0;
	Set<String> section_folding;
	// --- fields: properties, metadata, scripts, calls ---
	// Owned. Metadata keys are String values.
	ScriptInstance *script_instance = nullptr;
	RefPtr script;
	Dictionary metadata;
	// --- fields: signals and connections ---
public:
	enum ConnectFlags : int {
		CONNECT_DEFERRED = 1,          // Queued on the message queue instead of called at once.
		CONNECT_PERSIST = 2,           // Saved with the scene.
		CONNECT_ONESHOT = 4,           // Removed after its first emission.
		CONNECT_REFERENCE_COUNTED = 8, // Connecting again counts up; each disconnect counts down.
	};

	// One signal connection, also the element of the lists the queries fill.
	struct Connection {
		Object *source = nullptr;
		StringName signal;
		Object *target = nullptr;
		StringName method;
		uint32_t flags = 0;
		Vector<Variant> binds;

		// By source id, signal name identity, target id, method name
		// identity.
		bool operator<(const Connection &p_conn) const;
		// A dictionary: "source", "signal", "target", "method", "flags",
		// "binds".
		operator Variant() const;
		Connection() {}
		// Reads the keys of that dictionary that are present.
		Connection(const Variant &p_variant);
	};

private:
	// The target's bound method as an emission found it, with the class
	// registry's method table version it was found under (0: never looked
	// up). Atomics: emissions of one object may run on several threads.
	struct MethodCache {
		std::atomic<MethodBind *> method{ nullptr };
		std::atomic<uint32_t> version{ 0 };

		MethodCache() {}
		MethodCache(const MethodCache &p_from)
		    : method(p_from.method.load(std::memory_order_relaxed)), version(p_from.version.load(std::memory_order_relaxed)) {}
		MethodCache &operator=(const MethodCache &p_from) {
			method.store(p_from.method.load(std::memory_order_relaxed), std::memory_order_relaxed);
			version.store(p_from.version.load(std::memory_order_relaxed), std::memory_order_relaxed);
			return *this;
		}
	};

	struct SignalData {
		struct Slot {
			int reference_count = 0; // 0 plain; 1 and up reference-counted.
			Connection conn;
			// The mirror in the target's incoming list.
			List<Connection>::Element *cE = nullptr;
			// Filled by emissions, through the snapshot that shares this
			// record, so that it outlives each emission.
			mutable MethodCache method_cache;
		};

		// Slots sort by target id, then by the method name's identity.
		struct Target {
			ObjectID _id = 0;
			StringName method;

			_FORCE_INLINE_ bool operator<(const Target &p_target) const {
				return (_id == p_target._id) ? (uintptr_t(method.data_unique_pointer()) < uintptr_t(p_target.method.data_unique_pointer())) : (_id < p_target._id);
			}
			Target() {}
			Target(const ObjectID &p_id, const StringName &p_method)
			    : _id(p_id), method(p_method) {}
		};

		MethodInfo user; // The user declaration; empty name when only connected.
		VMap<Target, Slot> slot_map;
	};

	// Lives on the stack of each running emission of this object, so that
	// the destructor can tell an emission that its object is gone.
	struct EmissionGuard {
		EmissionGuard *prev = nullptr;
		bool freed = false;
	};

	HashMap<StringName, SignalData> signal_map;
	List<Connection> connections; // Incoming: this object is the target.
	EmissionGuard *emission_guards = nullptr;
	// Counts the slots removed from signal_map, so that an emission can tell
	// that every target of its snapshot is still connected (and so alive).
	uint32_t slots_erased = 0;

	// The bound method an emission calls directly for a slot's target when
	// it has no script, or null to go through call.
	static MethodBind *_slot_method(const SignalData::Slot &p_slot, Object *p_target);
	static bool _is_free_method(const StringName &p_method);

	// Run by the destructor: drops every outgoing and incoming connection and
	// tells running emissions that the object is gone.
	void _clear_signals_on_delete();

	// --- fields: class name, script bindings, deletion ---
	mutable StringName class_name_cache;
	const StringName *class_name_ptr = nullptr;
	SafeNumeric<uint32_t> instance_binding_count;
	void *_script_instance_bindings[MAX_SCRIPT_INSTANCE_BINDINGS];
	bool queued_for_deletion = false;

	void _postinitialize();
	bool _predelete();

	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;

protected:
	// The per-class operations, in the order of the virtual table. QNCLASS
	// supplies each class's versions; Object's end every chain.
	virtual void _run_initialize_class();
	// Offer a property write or read to each class's _set or _get, root
	// class first, until one handles it.
	virtual bool _set_chain(const StringName &p_name, const Variant &p_value) { return false; }
	virtual bool _get_chain(const StringName &p_name, Variant &r_ret) const { return false; }
	// Each class's category entry, registered properties and
	// _get_property_list entries: root class first, or the object's own
	// class first when reversed.
	virtual void _get_property_list_chain(List<PropertyInfo> *p_list, bool p_reversed) const {}
	virtual void _notification_chain(int p_notification, bool p_reversed) {}
	virtual void _changed_callback(Object *p_changed, const char *p_prop) {}
	virtual const StringName *_cached_class_name() const;
	// Lets a class adjust the description of one of its properties.
	virtual void _validate_property(PropertyInfo &p_property) const {}

	// The per-class hooks that QNCLASS finds by comparing a level's member
	// with its parent's: only a class that declares its own takes part.
	static void _bind_methods();
	_FORCE_INLINE_ static void (*_get_bind_methods())() { return &Object::_bind_methods; }
	_FORCE_INLINE_ static void (Object::*_get_notification())(int) { return &Object::_notification; }
	_FORCE_INLINE_ static bool (Object::*_get_set())(const StringName &, const Variant &) { return &Object::_set; }
	_FORCE_INLINE_ static bool (Object::*_get_get())(const StringName &, Variant &) const { return &Object::_get; }
	_FORCE_INLINE_ static void (Object::*_get_get_property_list())(List<PropertyInfo> *) const { return &Object::_get_property_list; }
	void _notification(int p_notification) {}
	bool _set(const StringName &p_name, const Variant &p_value) { return false; }
	bool _get(const StringName &p_name, Variant &r_ret) const { return false; }
	void _get_property_list(List<PropertyInfo> *p_list) const {}

	// What QNCLASS needs of the class registry, which object.h cannot
	// include: entering a class, and appending one class level's category
	// entry and registered properties (adjusted by p_validator).
	static void _add_class_to_classdb(const StringName &p_class, const StringName &p_inherits);
	static void _add_class_property_list(const StringName &p_class, List<PropertyInfo> *p_list, const Object *p_validator);

	// For a NOTIFICATION_PREDELETE handler that must keep the object alive:
	// memdelete and the counted handles then leave it allocated, and whoever
	// refused deletes it later.
	void _refuse_deletion() { predelete_state = 0; }

public:
	virtual String get_class() const { return String("Object"); }
	virtual String get_class_name_for_saving() const { return get_class(); }
	virtual bool is_class(const String &p_class) const { return p_class == "Object"; }
	// Whether the class (or an ancestor below Object) has a call of its own.
	virtual bool _has_own_call() const { return false; }
	// The class that declares the call found in C: deduced from the
	// member's type, which names the declaring class.
	template <class C>
	static C *_call_declarer(Variant (C::*)(const StringName &, const Variant **, int, Variant::CallError &));
	virtual bool matches_class_pointer(void *p_ptr) const { return p_ptr == get_class_ptr_static(); }
	virtual void notification_callback(int p_message_type) {}
	virtual String to_string();
	virtual void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {}

	static String get_class_static() { return String("Object"); }
	static String get_parent_class_static() { return String(); }
	static void *get_class_ptr_static() {
		static int ptr;
		return &ptr;
	}
	static void initialize_class();
	// Holds the process-wide recursive lock while a class is set up.
	struct _ClassSetupLock {
		_ClassSetupLock();
		~_ClassSetupLock();
		_ClassSetupLock(const _ClassSetupLock &) = delete;
		_ClassSetupLock &operator=(const _ClassSetupLock &) = delete;
	};
	// Run by the creatable registration templates once a class's registry
	// entry is complete; a class without its own runs its nearest
	// ancestor's.
	static void on_class_registered() {}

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
	// most derived class first when reversed; the script instance hears it
	// last either way.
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

	// --- properties, metadata, scripts, calls ---

	// Dynamic calls by name. The script instance answers first; only when it
	// has no such method (or there is none) does the class's bound method
	// run. "free" deletes a plain object at once. A failed call is reported
	// through r_error only: printing it is the caller's business.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// Runs the method on every level: the script's levels, then the bound
	// method (reversed: the bound method first). Failures of the bound
	// method are printed.
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount);
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount);
	// Keyed access by a Variant key, for the classes that support it.
	virtual Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const;
	virtual void setvar(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr);
	// The non-empty texts of the properties marked for translation.
	virtual void get_translatable_strings(List<String> *p_strings) const;

	// The fixed-argument forms pass the leading arguments that are not NIL:
	// the first NIL ends the list. The call error is dropped.
	Variant call(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	void call_multilevel(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	// Prints the failure and returns NIL when the call fails.
	Variant callv(const StringName &p_method, const Array &p_args);
	// Queued on the message queue with this object's id; a failed deferred
	// call made this way is not reported.
	void call_deferred(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	void set_deferred(const StringName &p_property, const Variant &p_value);
	bool has_method(const StringName &p_method) const;
	// Prints a failed call's argument errors (multi-level calls use it).
	static void _test_call_error(const StringName &p_method, const Variant::CallError &p_error);

	// Property access by name, in a fixed order of providers: the script
	// instance, the class registry's setters and getters, "script" and
	// "__meta__", the classes' _set/_get hooks (root class first), setvar or
	// getvar, and last the script instance's fallback. Every write marks the
	// object edited, whoever handles it.
	void set(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr);
	Variant get(const StringName &p_name, bool *r_valid = nullptr) const;
	// A property name followed by sub-names: values along the path are
	// written back level by level, so a component of a value-type property
	// is stored through the property's setter.
	void set_indexed(const Vector<StringName> &p_names, const Variant &p_value, bool *r_valid = nullptr);
	Variant get_indexed(const Vector<StringName> &p_names, bool *r_valid = nullptr) const;
	void get_property_list(List<PropertyInfo> *p_list, bool p_reversed = false) const;
	Variant::Type get_static_property_type(const StringName &p_property, bool *r_valid = nullptr) const;
	Variant::Type get_static_property_type_indexed(const Vector<StringName> &p_path, bool *r_valid = nullptr) const;
	void get_method_list(List<MethodInfo> *p_list) const;
	// Forgets the paths of the resources stored inside another file
	// ("res://a.tscn::3") among the property values, recursively.
	void clear_internal_resource_paths();

	// Per-object metadata. A NIL value erases the key.
	void set_meta(const String &p_name, const Variant &p_value);
	void remove_meta(const String &p_name);
	// A missing key gives p_default when it is not NIL; otherwise an error.
	Variant get_meta(const String &p_name, const Variant &p_default = Variant()) const;
	bool has_meta(const String &p_name) const;
	void get_meta_list(List<String> *p_list) const;

	// Attaching a script replaces the script instance and emits
	// "script_changed"; the same script again changes nothing.
	void set_script(const RefPtr &p_script);
	RefPtr get_script() const;
	// Takes ownership of p_instance; the script becomes the instance's.
	void set_script_instance(ScriptInstance *p_instance);
	_FORCE_INLINE_ ScriptInstance *get_script_instance() const { return script_instance; }
	// For callers that build both at once: only on an object with neither;
	// nothing is created or notified.
	void set_script_and_instance(const RefPtr &p_script, ScriptInstance *p_instance);

	// One opaque pointer per script language, made by the language on first
	// request. Setting a slot twice is fatal.
	void *get_script_instance_binding(int p_script_language_index);
	bool has_script_instance_binding(int p_script_language_index);
	void set_script_instance_binding(int p_script_language_index, void *p_data);

	// The editor's state of the object.
	void set_edited(bool p_edited);
	bool is_edited() const;
	uint32_t get_edited_version() const;
	void editor_set_section_unfold(const String &p_section, bool p_unfolded);
	bool editor_is_section_unfolded(const String &p_section);

	void set_message_translation(bool p_enable);
	bool can_translate_messages() const;
	StringName tr(const StringName &p_message) const;

	// Receptors are told of every change of the property list or the script.
	void add_change_receptor(Object *p_receptor);
	void remove_change_receptor(Object *p_receptor);
	void property_list_changed_notify();

	_FORCE_INLINE_ bool is_queued_for_deletion() const { return queued_for_deletion; }
	void cancel_delete();

protected:
	// Marks the object edited and tells every change receptor that the named
	// property changed; the empty name stands for the whole list.
	void _change_notify(const char *p_property = "");

private:
	void _notify_change_receptors(const char *p_property);

public:
	// --- signals and connections ---

	// Declares a signal on this object alone.
	void add_user_signal(const MethodInfo &p_signal);
	// Declared by the attached script, the class or this object.
	bool has_signal(const StringName &p_name) const;
	// The script's signals, the class's (with inheritance), then this
	// object's own declarations.
	void get_signal_list(List<MethodInfo> *p_signals) const;

	Error connect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, const Vector<Variant> &p_binds = Vector<Variant>(), uint32_t p_flags = 0);
	void disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method);
	// With p_force, a reference-counted connection goes at once.
	void _disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, bool p_force = false);
	bool is_connected(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) const;

	// Calls every connected target (ascending target id) with the arguments
	// and the connection's binds; deferred connections go to the message
	// queue. Goes on past failing targets and then reports
	// ERR_METHOD_NOT_FOUND.
	Error emit_signal(const StringName &p_name, const Variant **p_args, int p_argcount);
	// Passes the leading arguments that are not NIL.
	Error emit_signal(const StringName &p_name, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());

	// In slot order: ascending target id, then method name identity.
	void get_signal_connection_list(const StringName &p_signal, List<Connection> *p_connections) const;
	void get_all_signal_connections(List<Connection> *p_connections) const;
	int get_persistent_signal_connection_count() const;
	// Connections of other objects whose target is this one, in the order
	// they were made.
	void get_signals_connected_to_this(List<Connection> *p_connections) const;

	void set_block_signals(bool p_block);
	bool is_blocking_signals() const;

	// The script-facing forms.
	void _add_user_signal(const String &p_name, const Array &p_args = Array());
	bool _has_user_signal(const StringName &p_name) const;
	// Variadic: the first argument is the signal name.
	Variant _emit_signal(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Array _get_signal_list() const;
	Array _get_signal_connection_list(const String &p_signal) const;
	Array _get_incoming_connections() const;

	// --- script-facing interface ---

protected:
	// What Object's bound methods run (registered by _bind_methods).
	void _set_bind(const String &p_name, const Variant &p_value);
	Variant _get_bind(const String &p_name) const;
	void _set_indexed_bind(const NodePath &p_name, const Variant &p_value);
	Variant _get_indexed_bind(const NodePath &p_name) const;
	Array _get_property_list_bind() const;
	Array _get_method_list_bind() const;
	PoolStringArray _get_meta_list_bind() const;
	// The script-facing variadic "call": the first argument is the method
	// name.
	Variant _call_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// The same for "call_deferred": queued with this object's id, reported
	// when it fails.
	Variant _call_deferred_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

public:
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
