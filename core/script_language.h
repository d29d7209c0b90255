#ifndef SCRIPT_LANGUAGE_H
#define SCRIPT_LANGUAGE_H

#include "core/list.h"
#include "core/property_info.h"
#include "core/ref_ptr.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"

class Object;
class ScriptLanguage;

// The state of one script attached to one object. The object owns it and
// offers it every property write and read, every call and every
// notification first; the fallback hooks are asked last, after the object's
// own class properties. Languages implement it; the base supplies the
// argument packing and the neutral answers.
class ScriptInstance {
public:
	virtual bool set(const StringName &p_name, const Variant &p_value) = 0;
	virtual bool get(const StringName &p_name, Variant &r_ret) const = 0;
	// Appends.
	virtual void get_property_list(List<PropertyInfo> *p_properties) const = 0;
	virtual Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const = 0;
	virtual Object *get_owner_object() { return nullptr; }

	virtual void get_method_list(List<MethodInfo> *p_list) const = 0;
	virtual bool has_method(const StringName &p_method) const = 0;
	// Passes the leading arguments that are not NIL, as pointers to the
	// caller's values; the call error is dropped.
	virtual Variant call(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	// Reports CALL_ERROR_INVALID_METHOD when the script has no such method:
	// the object then tries its class's bound method.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) = 0;
	virtual void call_multilevel(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	// By default a plain call whose result and error are dropped.
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount);
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount);
	virtual void notification(int p_notification) = 0;
	// r_valid false (and "") unless the script gives a text form.
	virtual String to_string(bool *r_valid);

	// A Reference owner's count went up, or down (true: it may be freed).
	virtual void refcount_incremented() {}
	virtual bool refcount_decremented() { return true; }

	// The attached script, as a counted reference. The script type itself
	// (a resource) comes with resources; the object stores this reference
	// as its script.
	virtual RefPtr get_script() const = 0;
	virtual bool is_placeholder_instance() const { return false; }

	// Asked after every other provider of the object declined.
	virtual void property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid);
	virtual Variant property_get_fallback(const StringName &p_name, bool *r_valid);

	virtual ScriptLanguage *get_language() = 0;
	virtual ~ScriptInstance();
};

// One registered script language, as the object core sees it: its name, its
// start and end, its per-thread hooks and its per-object binding data.
class ScriptLanguage {
public:
	struct StackInfo {
		String source;
		String function;
		int line = 0;
	};

	struct ProfilingInfo {
		StringName function_signature;
		uint64_t calls = 0;
		uint64_t total_usec = 0;
		uint64_t self_usec = 0;
	};

	virtual String get_name() const = 0;
	// Called by ScriptServer::init_languages and finish_languages.
	virtual void init() = 0;
	virtual void finish() = 0;

	virtual void thread_enter() {}
	virtual void thread_exit() {}

	// Opaque per-object data of the language; null when it keeps none.
	virtual void *alloc_instance_binding_data(Object *p_object) { return nullptr; }
	virtual void free_instance_binding_data(void *p_data) {}
	virtual void refcount_incremented_instance_binding(Object *p_object) {}
	// True: the object may be freed.
	virtual bool refcount_decremented_instance_binding(Object *p_object) { return true; }

	virtual void frame() {}

	virtual ~ScriptLanguage() {}
};

// The registry of script languages. Objects refer to a language by its index
// here (their binding slots), so the index order matters. Static only; no
// locks: languages are registered and finished on the main thread.
class ScriptServer {
	enum {
		MAX_LANGUAGES = 16
	};

	static ScriptLanguage *_languages[MAX_LANGUAGES];
	static int _language_count;
	static bool scripting_enabled;
	static bool reload_scripts_on_save;
	static bool languages_finished;

public:
	static void set_scripting_enabled(bool p_enabled);
	static bool is_scripting_enabled();
	static void set_reload_scripts_on_save(bool p_enable);
	static bool is_reload_scripts_on_save_enabled();

	_FORCE_INLINE_ static int get_language_count() { return _language_count; }
	// Null, with an index error, outside 0 .. count - 1.
	static ScriptLanguage *get_language(int p_idx);
	// Refused with an error line once 16 are registered.
	static void register_language(ScriptLanguage *p_language);
	// The last language moves into the freed index; the others keep theirs.
	static void unregister_language(ScriptLanguage *p_language);

	static void init_languages();
	// Finishes every language; from then on objects no longer call the
	// languages' binding operations.
	static void finish_languages();
	_FORCE_INLINE_ static bool are_languages_finished() { return languages_finished; }

	// Every engine thread calls these first and last.
	static void thread_enter();
	static void thread_exit();
};

#endif // SCRIPT_LANGUAGE_H
