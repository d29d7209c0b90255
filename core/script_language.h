#ifndef SCRIPT_LANGUAGE_H
#define SCRIPT_LANGUAGE_H

#include "core/hash_map.h"
#include "core/io/multiplayer_api.h"
#include "core/list.h"
#include "core/map.h"
#include "core/pool_vector.h"
#include "core/property_info.h"
#include "core/ref_ptr.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

#include <utility>

class Object;
class ScriptLanguage;
class ScriptInstance;
class PlaceHolderScriptInstance;

// A script's code as a resource, and what the script declares: its base type,
// methods, signals, properties with defaults and constants. It makes the
// per-object state. Languages implement the operations; the base carries the
// script-facing methods.
class Script : public Resource {
	QNCLASS(Script, Resource);

	friend class PlaceHolderScriptInstance;

	// The script-facing forms of the list and map queries.
	Variant _get_property_default_value(const StringName &p_property);
	Array _get_script_property_list();
	Array _get_script_method_list();
	Array _get_script_signal_list();
	Dictionary _get_script_constant_map();

protected:
	static void _bind_methods();

	// A placeholder of this script is being destroyed.
	virtual void _placeholder_erased(PlaceHolderScriptInstance *p_placeholder) {}

public:
	// Scripts are reloaded by their language, not by the resource editor.
	virtual bool editor_can_reload_from_file() override { return false; }

	virtual bool can_instance() const = 0;

	virtual Ref<Script> get_base_script() const = 0;
	virtual bool inherits_script(const Ref<Script> &p_script) const = 0;

	// The engine class that instances extend.
	virtual StringName get_instance_base_type() const = 0;
	virtual ScriptInstance *instance_create(Object *p_this) = 0;
	// Null: the language offers no placeholders.
	virtual PlaceHolderScriptInstance *placeholder_instance_create(Object *p_this) { return nullptr; }
	virtual bool instance_has(const Object *p_this) const = 0;

	virtual bool has_source_code() const = 0;
	virtual String get_source_code() const = 0;
	virtual void set_source_code(const String &p_code) = 0;
	virtual Error reload(bool p_keep_state = false) = 0;

	virtual bool has_method(const StringName &p_method) const = 0;
	virtual MethodInfo get_method_info(const StringName &p_method) const = 0;

	virtual bool is_tool() const = 0;
	virtual bool is_valid() const = 0;

	virtual ScriptLanguage *get_language() const = 0;

	virtual bool has_script_signal(const StringName &p_signal) const = 0;
	// Appends.
	virtual void get_script_signal_list(List<MethodInfo> *r_signals) const = 0;

	// True, with the default, when the script declares the property.
	virtual bool get_property_default_value(const StringName &p_property, Variant &r_value) const = 0;

	virtual void update_exports() {}
	virtual void get_script_method_list(List<MethodInfo> *p_list) const = 0;
	virtual void get_script_property_list(List<PropertyInfo> *p_list) const = 0;

	virtual int get_member_line(const StringName &p_member) const { return -1; }

	virtual void get_constants(Map<StringName, Variant> *p_constants) {}
	virtual void get_members(Set<StringName> *p_members) {}

	// True makes this script's placeholders record every value written to
	// them.
	virtual bool uses_placeholder_fallback() const { return false; }

	Script() {}
};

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
	// Appends (name, value) for every stored property that get answers.
	virtual void get_property_state(List<std::pair<StringName, Variant>> &r_state);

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

	// The attached script, as the counted reference the object stores as its
	// script (a Script resource).
	virtual RefPtr get_script() const = 0;
	virtual bool is_placeholder_instance() const { return false; }

	// Asked after every other provider of the object declined.
	virtual void property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid);
	virtual Variant property_get_fallback(const StringName &p_name, bool *r_valid);

	// The remote-call mode the script declares for a method or a member
	// variable; disabled when it declares none.
	virtual MultiplayerAPI::RPCMode get_rpc_mode(const StringName &p_method) const { return MultiplayerAPI::RPC_MODE_DISABLED; }
	virtual MultiplayerAPI::RPCMode get_rset_mode(const StringName &p_variable) const { return MultiplayerAPI::RPC_MODE_DISABLED; }

	virtual ScriptLanguage *get_language() = 0;
	virtual ~ScriptInstance();
};

// The instance an object receives in the editor when its script cannot run
// there. It keeps the values of the script's properties (those that differ
// from the defaults) and answers for them, so that the inspector can read
// and write them although no script code runs. Its calls always fail with
// an invalid method, so calls fall through to the object's class.
class PlaceHolderScriptInstance : public ScriptInstance {
	Object *owner; // Not owned.
	List<PropertyInfo> properties;
	Map<StringName, Variant> values;
	Map<StringName, Variant> constants;
	ScriptLanguage *language; // Not owned.
	Ref<Script> script;

public:
	virtual bool set(const StringName &p_name, const Variant &p_value) override;
	virtual bool get(const StringName &p_name, Variant &r_ret) const override;
	virtual void get_property_list(List<PropertyInfo> *p_properties) const override;
	virtual Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override;
	virtual Object *get_owner_object() override { return owner; }

	virtual void get_method_list(List<MethodInfo> *p_list) const override;
	virtual bool has_method(const StringName &p_method) const override;

	virtual Variant call(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant()) override { return Variant(); }
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	virtual void notification(int p_notification) override {}

	virtual RefPtr get_script() const override { return script; }
	virtual bool is_placeholder_instance() const override { return true; }

	virtual void property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr) override;
	virtual Variant property_get_fallback(const StringName &p_name, bool *r_valid = nullptr) override;

	virtual ScriptLanguage *get_language() override { return language; }

	// Takes the script's current property list and defaults: keeps stored
	// values that still fit, fills or replaces the others with the defaults
	// and drops what is gone or back at its default.
	void update(const List<PropertyInfo> &p_properties, const Map<StringName, Variant> &p_values);

	PlaceHolderScriptInstance(ScriptLanguage *p_language, Ref<Script> p_script, Object *p_owner);
	~PlaceHolderScriptInstance() override;
};

// One code-completion choice, filled by the language that completes.
struct ScriptCodeCompletionOption {
	enum Kind {
		KIND_CLASS,
		KIND_FUNCTION,
		KIND_SIGNAL,
		KIND_VARIABLE,
		KIND_MEMBER,
		KIND_ENUM,
		KIND_CONSTANT,
		KIND_NODE_PATH,
		KIND_FILE_PATH,
		KIND_PLAIN_TEXT,
	};
	Kind kind = KIND_PLAIN_TEXT;
	String display;
	String insert_text;
	RES icon;

	ScriptCodeCompletionOption() {}
	ScriptCodeCompletionOption(const String &p_text, Kind p_kind)
	    : kind(p_kind), display(p_text), insert_text(p_text) {}
};

// Optional process-wide source of resources for code completion; the editor
// supplies it. Without one, completion loads the resources itself.
class ScriptCodeCompletionCache {
	static ScriptCodeCompletionCache *singleton;

public:
	virtual RES fetch_cached_resource(const String &p_path) = 0;

	static ScriptCodeCompletionCache *get_singleton() { return singleton; }

	ScriptCodeCompletionCache();
	virtual ~ScriptCodeCompletionCache();
};

// One registered script language: editor services, debugger access to the
// running stack, profiling, global script classes and per-object binding
// data. An operation a language does not support answers a neutral value
// (false, null, "", -1, ERR_UNAVAILABLE); only the name, the start and the
// end must be given by every language.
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

	// One finding of `validate`.
	struct Warning {
		int start_line = -1;
		int end_line = -1;
		int leftmost_column = -1;
		int rightmost_column = -1;
		int code = 0;
		String string_code;
		String message;
	};

	// Where a symbol looked up in the code editor lives.
	struct LookupResult {
		enum Type {
			RESULT_SCRIPT_LOCATION, // A line of `script`.
			RESULT_CLASS,
			RESULT_CLASS_CONSTANT,
			RESULT_CLASS_PROPERTY,
			RESULT_CLASS_METHOD,
			RESULT_CLASS_ENUM,
			RESULT_CLASS_TBD_GLOBALSCOPE,
		};
		Type type = RESULT_SCRIPT_LOCATION;
		Ref<Script> script;
		String class_name;
		String class_member;
		int location = 0; // One-based line.
	};

	virtual String get_name() const = 0;
	// Called by ScriptServer::init_languages.
	virtual void init() = 0;
	virtual String get_type() const { return String(); }
	virtual String get_extension() const { return String(); }
	virtual Error execute_file(const String &p_path) { return ERR_UNAVAILABLE; }
	// Called by ScriptServer::finish_languages.
	virtual void finish() = 0;

	// Editor services.
	virtual void get_reserved_words(List<String> *p_words) const {}
	virtual bool is_control_flow_keyword(String p_keyword) const { return false; }
	virtual void get_comment_delimiters(List<String> *p_delimiters) const {}
	virtual void get_string_delimiters(List<String> *p_delimiters) const {}
	virtual Ref<Script> get_template(const String &p_class_name, const String &p_base_class_name) const { return Ref<Script>(); }
	virtual void make_template(const String &p_class_name, const String &p_base_class_name, Ref<Script> &p_script) {}
	virtual bool is_using_templates() { return false; }
	virtual bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path = "", List<String> *r_functions = nullptr, List<Warning> *r_warnings = nullptr, Set<int> *r_safe_lines = nullptr) const { return false; }
	// A non-empty answer is the reason why the new-script dialog refuses the
	// path.
	virtual String check_script_path(const String &p_path) const { return String(); }
	virtual Script *create_script() const { return nullptr; }
	virtual bool has_named_classes() const { return false; }
	virtual bool supports_builtin_mode() const { return false; }
	// True lets a new script name a script file as its base.
	virtual bool can_extend_script_file() { return false; }
	virtual int find_function(const String &p_function, const String &p_code) const { return -1; }
	virtual String make_function(const String &p_class, const String &p_name, const PoolStringArray &p_args) const { return String(); }
	virtual Error open_script_externally(const Ref<Script> &p_script, int p_line, int p_col) { return ERR_UNAVAILABLE; }
	// True: the script editor opens scripts externally instead of in a tab.
	virtual bool prefers_external_editor() { return false; }
	virtual Error complete_code(const String &p_code, const String &p_path, Object *p_owner, List<ScriptCodeCompletionOption> *r_options, bool &r_force, String &r_call_hint) { return ERR_UNAVAILABLE; }
	virtual Error lookup_code(const String &p_code, const String &p_symbol, const String &p_path, Object *p_owner, LookupResult &r_result) { return ERR_UNAVAILABLE; }
	virtual void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const {}
	virtual void add_global_constant(const StringName &p_variable, const Variant &p_value) {}
	virtual void add_named_global_constant(const StringName &p_name, const Variant &p_value) {}
	virtual void remove_named_global_constant(const StringName &p_name) {}

	// Called through ScriptServer on every engine thread, first and last.
	virtual void thread_enter() {}
	virtual void thread_exit() {}

	// The running stack, for the debuggers.
	virtual String debug_get_error() const { return String(); }
	virtual int debug_get_stack_level_count() const { return 0; }
	virtual int debug_get_stack_level_line(int p_level) const { return -1; }
	virtual String debug_get_stack_level_function(int p_level) const { return String(); }
	virtual String debug_get_stack_level_source(int p_level) const { return String(); }
	virtual void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) {}
	virtual void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) {}
	virtual ScriptInstance *debug_get_stack_level_instance(int p_level) { return nullptr; }
	virtual void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) {}
	virtual String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems = -1, int p_max_depth = -1) { return String(); }
	// The remote debugger attaches this to error reports.
	virtual Vector<StackInfo> debug_get_call_stack() { return Vector<StackInfo>(); }

	virtual void reload_all_scripts() {}
	virtual void reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) {}

	virtual void get_recognized_extensions(List<String> *p_extensions) const {}
	virtual void get_public_functions(List<MethodInfo> *p_functions) const {}
	virtual void get_public_constants(List<std::pair<String, Variant>> *p_constants) const {}

	virtual void profiling_start() {}
	virtual void profiling_stop() {}
	// Each returns the number of entries written.
	virtual int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) { return 0; }
	virtual int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) { return 0; }

	// Opaque per-object data of the language; null when it keeps none.
	virtual void *alloc_instance_binding_data(Object *p_object) { return nullptr; }
	virtual void free_instance_binding_data(void *p_data) {}
	virtual void refcount_incremented_instance_binding(Object *p_object) {}
	// True: the object may be freed.
	virtual bool refcount_decremented_instance_binding(Object *p_object) { return true; }

	// Once per frame, from the main loop.
	virtual void frame() {}

	virtual bool handles_global_class_type(const String &p_type) const { return false; }
	// "" when the file declares no global class.
	virtual String get_global_class_name(const String &p_path, String *r_base_type = nullptr, String *r_icon_path = nullptr) const { return String(); }

	virtual ~ScriptLanguage() {}
};

// The registry of script languages and of global script classes. Objects
// refer to a language by its index here (their binding slots), so the index
// order matters. Static only; no locks: everything but thread_enter and
// thread_exit is used on the main thread.
class ScriptServer {
	enum {
		MAX_LANGUAGES = 16
	};

	static ScriptLanguage *_languages[MAX_LANGUAGES];
	static int _language_count;
	static bool scripting_enabled;
	static bool reload_scripts_on_save;
	static bool languages_finished;

	struct GlobalClassRecord {
		StringName language;
		String path;
		String base;
	};

	static HashMap<StringName, GlobalClassRecord> global_classes;

	// Whether the chain of bases from p_from meets p_class.
	static bool _global_chain_reaches(const StringName &p_from, const StringName &p_class);

public:
	typedef void (*ScriptEditRequestFunction)(const String &p_path);
	// Installed by the script editor: open the script at the path.
	static ScriptEditRequestFunction edit_request_func;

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

	// Loads the global classes from the project settings, then starts every
	// language.
	static void init_languages();
	// Finishes every language and empties the global classes; from then on
	// objects no longer call the languages' binding operations.
	static void finish_languages();
	_FORCE_INLINE_ static bool are_languages_finished() { return languages_finished; }

	// Every engine thread calls these first and last.
	static void thread_enter();
	static void thread_exit();

	// Global script classes: script-declared class names, each with its base
	// (a global class or an engine class), language and script path.
	static void global_classes_clear();
	// Refused, with an error line, when it would close a cycle.
	static void add_global_class(const StringName &p_class, const StringName &p_base, const StringName &p_language, const String &p_path);
	static void remove_global_class(const StringName &p_class);
	static bool is_global_class(const StringName &p_class);
	static StringName get_global_class_language(const StringName &p_class);
	static String get_global_class_path(const String &p_class);
	static String get_global_class_base(const String &p_class);
	// The first base up the chain that is not a global class.
	static String get_global_class_native_base(const String &p_class);
	// Appends every class name, sorted.
	static void get_global_class_list(List<StringName> *r_global_classes);
	// Writes the table into the project settings and saves them, unless it
	// is unchanged.
	static void save_global_classes();
};

#endif // SCRIPT_LANGUAGE_H
