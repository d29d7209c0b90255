#ifndef QNSCRIPT_H
#define QNSCRIPT_H

#include "core/map.h"
#include "core/os/mutex.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "core/self_list.h"
#include "core/set.h"
#include "modules/qnscript/qnscript_function.h"

#include <utility>

class QNScriptFunctionState;

// An engine class as scripts name it: reads the class's integer constants
// and makes objects of it.
class QNScriptNativeClass : public Reference {
	QNCLASS(QNScriptNativeClass, Reference);

	StringName name;

protected:
	bool _get(const StringName &p_name, Variant &r_ret) const;
	static void _bind_methods();

public:
	_FORCE_INLINE_ const StringName &get_name() const { return name; }
	Variant _new();
	Object *instance();
	QNScriptNativeClass(const StringName &p_name);
};

// One class written in the language: a script file or an inner class of
// one, with its compiled member tables.
class QNScript : public Script {
	QNCLASS(QNScript, Script);

public:
	struct MemberSlot {
		int index = 0;
		StringName setter;
		StringName getter;
		int rpc_mode = 0; // MultiplayerAPI RPC mode.
		QNScriptDataType data_type;
	};

	bool tool = false;
	bool valid = false;

	Ref<QNScriptNativeClass> native;
	Ref<QNScript> base;
	QNScript *base_direct = nullptr;
	QNScript *outer_script = nullptr;

	Set<StringName> members;
	Map<StringName, Variant> constants;
	Map<StringName, QNScriptFunction *> member_functions;
	Map<StringName, MemberSlot> member_indices;
	Map<StringName, Ref<QNScript>> subclasses;
	Map<StringName, Vector<StringName>> signals;

	Map<StringName, int> member_lines;
	List<PropertyInfo> exported_properties;
	Map<StringName, Variant> exported_defaults;
	Ref<QNScript> editor_base;
	Set<ObjectID> editor_inheriters;
	bool source_changed = false;
	bool placeholder_fallback = false;

	Map<StringName, PropertyInfo> member_properties;
	QNScriptFunction *initializer = nullptr;
	Set<Object *> instances; // Under the language lock.
	String source;
	String path;
	String name;
	String qualified_name;
	SelfList<QNScript> language_list_entry;
	SelfList<QNScriptFunctionState>::List pending_func_states;
	Set<PlaceHolderScriptInstance *> placeholders;
	Map<ObjectID, List<std::pair<StringName, Variant>>> reload_saved_state;

protected:
	bool _get(const StringName &p_name, Variant &r_ret) const;
	bool _set(const StringName &p_name, const Variant &p_value);
	void _get_property_list(List<PropertyInfo> *p_properties) const;
	static void _bind_methods();

	virtual void _placeholder_erased(PlaceHolderScriptInstance *p_placeholder) override;

public:
	// Makes the instance on p_owner and runs the initializer with p_args;
	// null (the owner left without a script) when the initializer fails.
	QNScriptInstance *_create_instance(const Variant **p_args, int p_argcount, Object *p_owner, bool p_is_reference, Variant::CallError &r_error);
	// The script-facing "new".
	Variant _new(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	// Re-reads the exported members and signals when the source changed and
	// feeds the placeholders; true when the exported data changed.
	bool _update_exports(bool *r_err = nullptr, bool p_recursive_call = false, PlaceHolderScriptInstance *p_instance_to_update = nullptr);
	void _update_exports_values(Map<StringName, Variant> &r_values, List<PropertyInfo> &r_properties);

public:
	// A static call on the script object; non-static functions are refused.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	using Object::call;

	virtual bool can_instance() const override;
	virtual Ref<Script> get_base_script() const override;
	Ref<QNScript> get_base() const { return base; }
	virtual bool inherits_script(const Ref<Script> &p_script) const override;
	virtual StringName get_instance_base_type() const override;
	virtual ScriptInstance *instance_create(Object *p_this) override;
	virtual PlaceHolderScriptInstance *placeholder_instance_create(Object *p_this) override;
	// Re-reads this script's exports and those of the scripts inheriting it.
	virtual void update_exports() override;
	// The folder against which relative paths of the source resolve.
	String _get_base_dir() const;
	void _set_subclass_path(const Ref<QNScript> &p_inner, const String &p_path);
	// Abandons the script's suspended calls.
	void _clear_pending_func_states();
	// Hands inner classes still referenced elsewhere to the language.
	void _save_orphaned_subclasses();
	virtual bool instance_has(const Object *p_this) const override;

	virtual bool has_source_code() const override;
	virtual String get_source_code() const override { return source; }
	virtual void set_source_code(const String &p_code) override;
	virtual Error reload(bool p_keep_state = false) override;

	// Reads a source file (UTF-8) without compiling it.
	Error load_source_code(const String &p_path);
	// Reads a token buffer (".qnc", or ".qne" encrypted) and compiles it.
	Error load_byte_code(const String &p_path);
	// The token buffer of the current source; empty when it does not
	// tokenize.
	Vector<uint8_t> get_as_byte_code() const;
	// The name of the script in debugger and error messages.
	String _get_debug_path() const;

	virtual bool has_method(const StringName &p_method) const override;
	virtual MethodInfo get_method_info(const StringName &p_method) const override;

	virtual bool is_tool() const override { return tool; }
	virtual bool is_valid() const override { return valid; }
	virtual ScriptLanguage *get_language() const override;

	virtual bool has_script_signal(const StringName &p_signal) const override;
	virtual void get_script_signal_list(List<MethodInfo> *r_signals) const override;
	virtual bool get_property_default_value(const StringName &p_property, Variant &r_value) const override;
	virtual void get_script_method_list(List<MethodInfo> *p_list) const override;
	virtual void get_script_property_list(List<PropertyInfo> *p_list) const override;
	virtual int get_member_line(const StringName &p_member) const override;
	virtual void get_constants(Map<StringName, Variant> *p_constants) override;
	virtual void get_members(Set<StringName> *p_members) override;
	virtual bool uses_placeholder_fallback() const override { return placeholder_fallback; }

	const Map<StringName, QNScriptFunction *> &debug_get_member_functions() const { return member_functions; }
	StringName debug_get_member_by_index(int p_idx) const;

	// Puts this level's own variables in front of r_props, in slot order; a
	// variable without a slot is skipped with p_missing_slot_error.
	void _push_front_member_properties(List<PropertyInfo> &r_props, const char *p_missing_slot_error) const;

	// The description of a declared type, as method and member lists give
	// it: a nil type stands for any value.
	static PropertyInfo _type_info(const QNScriptDataType &p_type);
	// The method description of a compiled function.
	static MethodInfo _method_info_of(const QNScriptFunction *p_func);

	QNScript();
	~QNScript() override;
};

// The state of one script on one object: the member values by slot, and the
// object's way into the script's code.
class QNScriptInstance : public ScriptInstance {
	// Runs p_method at p_script's level after the levels below it.
	void _ml_call_reversed(QNScript *p_script, const StringName &p_method, const Variant **p_args, int p_argcount);

public:
	Object *owner = nullptr; // Not owned.
	Ref<QNScript> script;
	// Member name to slot as they were when the values were laid out; used
	// to carry values across a recompile that keeps the instance.
	Map<StringName, int> member_index_cache;
	Vector<Variant> member_values;
	bool owner_is_reference = false;
	// The suspended calls that ran on this instance; under the language
	// lock.
	SelfList<QNScriptFunctionState>::List pending_func_states;

	virtual bool set(const StringName &p_name, const Variant &p_value) override;
	virtual bool get(const StringName &p_name, Variant &r_ret) const override;
	virtual void get_property_list(List<PropertyInfo> *p_properties) const override;
	virtual Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override;
	virtual Object *get_owner_object() override { return owner; }

	virtual void get_method_list(List<MethodInfo> *p_list) const override;
	virtual bool has_method(const StringName &p_method) const override;
	using ScriptInstance::call;
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	using ScriptInstance::call_multilevel;
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	virtual void notification(int p_notification) override;
	virtual String to_string(bool *r_valid) override;

	virtual RefPtr get_script() const override { return script; }
	virtual ScriptLanguage *get_language() override;
	Ref<QNScript> get_qnscript() const { return script; }

	// The RPC mode of a method, and of a member variable; disabled when no
	// level of the chain gives one.
	virtual MultiplayerAPI::RPCMode get_rpc_mode(const StringName &p_method) const override;
	virtual MultiplayerAPI::RPCMode get_rset_mode(const StringName &p_variable) const override;

	// Lays the values out again after the script was recompiled with the
	// instance kept: members keep their values by name.
	void reload_members();

	~QNScriptInstance() override;
};

// The language: globals, the debugger's call stack, the lists of live
// scripts and functions with profiling over the latter, the orphaned inner
// classes kept for reloading, and the names instances look up every time.
class QNScriptLanguage : public ScriptLanguage {
	friend class QNScriptFunction;

	static QNScriptLanguage *singleton;

	Variant *_global_array = nullptr;
	Vector<Variant> global_array;
	Map<StringName, int> globals;
	Map<StringName, Variant> named_globals;

	Map<String, ObjectID> orphan_subclasses;

	// The machine-stack bound of nested calls on one thread, with or without
	// a debugger: the call-stack setting, at least 1.
	int _max_call_depth = 1;

	void _add_global(const StringName &p_name, const Variant &p_value);

public:
	// One record of the debugger's call stack.
	struct StackLevel {
		Variant *stack = nullptr;
		QNScriptFunction *function = nullptr;
		QNScriptInstance *instance = nullptr;
		int *ip = nullptr;
		int *line = nullptr;
	};

	int _debug_parse_err_line = -1;
	String _debug_parse_err_file;
	String _debug_error;
	int _debug_call_stack_pos = 0;
	int _debug_max_call_stack = 0;
	StackLevel *_call_stack = nullptr;

	Mutex lock;

	SelfList<QNScript>::List script_list;
	SelfList<QNScriptFunction>::List function_list;
	bool profiling = false;
	uint64_t script_frame_time = 0; // Microseconds.

	struct {
		StringName _init;
		StringName _notification;
		StringName _set;
		StringName _get;
		StringName _get_property_list;
		StringName _script_source;
		StringName _ready;
	} strings;

	_FORCE_INLINE_ static QNScriptLanguage *get_singleton() { return singleton; }

	_FORCE_INLINE_ int get_global_array_size() const { return global_array.size(); }
	_FORCE_INLINE_ Variant *get_global_array() { return _global_array; }
	_FORCE_INLINE_ const Map<StringName, int> &get_global_map() const { return globals; }
	_FORCE_INLINE_ const Map<StringName, Variant> &get_named_globals_map() const { return named_globals; }
	_FORCE_INLINE_ int get_max_call_depth() const { return _max_call_depth; }

	void add_orphan_subclass(const String &p_qualified_name, const ObjectID &p_subclass);
	Ref<QNScript> get_orphan_subclass(const String &p_qualified_name);

	// Hands a break to the debugger on the main thread; false when there is
	// no debugger to hand it to.
	bool debug_break(const String &p_error, bool p_allow_continue = true);
	// Hands a parse error of p_file to the debugger; false as above.
	bool debug_break_parse(const String &p_file, int p_line, const String &p_error);

	virtual String get_name() const override;
	virtual void init() override;
	virtual String get_type() const override;
	virtual String get_extension() const override;
	virtual Error execute_file(const String &p_path) override;
	virtual void finish() override;

	virtual void get_reserved_words(List<String> *p_words) const override;
	virtual bool is_control_flow_keyword(String p_keyword) const override;
	bool supports_file_inheritance() const { return true; }
	virtual bool can_extend_script_file() override { return supports_file_inheritance(); }

	virtual void add_global_constant(const StringName &p_variable, const Variant &p_value) override;
	virtual void add_named_global_constant(const StringName &p_name, const Variant &p_value) override;
	virtual void remove_named_global_constant(const StringName &p_name) override;

	virtual String debug_get_error() const override { return _debug_error; }
	// What the debugger shows of a break: the levels of the call stack (0 is
	// the innermost), or the one level of a parse error.
	virtual int debug_get_stack_level_count() const override;
	virtual int debug_get_stack_level_line(int p_level) const override;
	virtual String debug_get_stack_level_function(int p_level) const override;
	virtual String debug_get_stack_level_source(int p_level) const override;
	virtual void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	virtual void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	virtual ScriptInstance *debug_get_stack_level_instance(int p_level) override;
	virtual void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	// Expressions are not evaluated: always empty.
	virtual String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems = -1, int p_max_depth = -1) override { return String(); }
	virtual Vector<StackInfo> debug_get_call_stack() override { return debug_get_current_stack_info(); }
	Vector<StackInfo> debug_get_current_stack_info();

	virtual void profiling_start() override;
	virtual void profiling_stop() override;
	virtual int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) override;
	virtual int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) override;
	virtual void frame() override;

	// Recompile scripts from their files, keeping their instances.
	virtual void reload_all_scripts() override;
	// Recompiles p_script and the loaded scripts extending it and moves the
	// objects using them onto the new code.
	virtual void reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) override;
	// The live scripts of project files, every base ahead of the scripts
	// that extend it.
	List<Ref<QNScript>> _get_file_scripts_in_dependency_order(bool p_verbose);

	// What every script reaches without naming a class: the built-in
	// functions, the keywords that read like calls, the named numbers.
	virtual void get_public_functions(List<MethodInfo> *p_functions) const override;
	virtual void get_public_constants(List<std::pair<String, Variant>> *p_constants) const override;

	virtual bool handles_global_class_type(const String &p_type) const override;
	virtual String get_global_class_name(const String &p_path, String *r_base_type = nullptr, String *r_icon_path = nullptr) const override;

	QNScriptLanguage();
	~QNScriptLanguage() override;
};

#endif // QNSCRIPT_H
