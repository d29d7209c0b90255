#ifndef QNSCRIPT_FUNCTION_H
#define QNSCRIPT_FUNCTION_H

#include "core/list.h"
#include "core/object_id.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "core/self_list.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

#include <utility>

class QNScript;
class QNScriptFunctionState;
class QNScriptInstance;

// The runtime type of an argument, a return value or a typed variable.
struct QNScriptDataType {
	enum Kind {
		UNINITIALIZED,
		BUILTIN,
		NATIVE,
		SCRIPT,
		QNSCRIPT,
	};

	bool has_type = false;
	Kind kind = UNINITIALIZED;
	Variant::Type builtin_type = Variant::NIL;
	StringName native_type;
	Script *script_type = nullptr; // Compared by identity.
	Ref<Script> script_type_ref;   // Keeps script_type alive where one is set.

	// Whether the value may be stored under this type; with the implicit
	// conversion, also a value that the strict conversion rule admits.
	bool is_type(const Variant &p_variant, bool p_allow_implicit_conversion = false) const;
};

// One compiled function: its bytecode, the tables the bytecode indexes, its
// argument and return types, the stack a call needs, and what the debugger
// and the profiler keep about it. The compiler fills the vectors and then
// the raw pointer and count fields from them (_update_tables); the
// interpreter reads only the raw fields.
class QNScriptFunction {
public:
	// The operand address word: the kind in the top 8 bits, an index below.
	enum Address {
		ADDR_BITS = 24,
		ADDR_MASK = ((1 << ADDR_BITS) - 1),
		ADDR_TYPE_MASK = ~ADDR_MASK,
		ADDR_TYPE_SELF = 0,
		ADDR_TYPE_CLASS = 1,
		ADDR_TYPE_MEMBER = 2,
		ADDR_TYPE_CLASS_CONSTANT = 3,
		ADDR_TYPE_LOCAL_CONSTANT = 4,
		ADDR_TYPE_STACK = 5,
		ADDR_TYPE_STACK_VARIABLE = 6,
		ADDR_TYPE_GLOBAL = 7,
		ADDR_TYPE_NAMED_GLOBAL = 8,
		ADDR_TYPE_NIL = 9,
	};

	enum Opcode {
		OPCODE_OPERATOR,
		OPCODE_EXTENDS_TEST,
		OPCODE_IS_BUILTIN,
		OPCODE_SET,
		OPCODE_GET,
		OPCODE_SET_NAMED,
		OPCODE_GET_NAMED,
		OPCODE_SET_MEMBER,
		OPCODE_GET_MEMBER,
		OPCODE_ASSIGN,
		OPCODE_ASSIGN_TRUE,
		OPCODE_ASSIGN_FALSE,
		OPCODE_ASSIGN_TYPED_BUILTIN,
		OPCODE_ASSIGN_TYPED_NATIVE,
		OPCODE_ASSIGN_TYPED_SCRIPT,
		OPCODE_CAST_TO_BUILTIN,
		OPCODE_CAST_TO_NATIVE,
		OPCODE_CAST_TO_SCRIPT,
		OPCODE_CONSTRUCT,
		OPCODE_CONSTRUCT_ARRAY,
		OPCODE_CONSTRUCT_DICTIONARY,
		OPCODE_CALL,
		OPCODE_CALL_RETURN,
		OPCODE_CALL_BUILT_IN,
		OPCODE_CALL_SELF,
		OPCODE_CALL_SELF_BASE,
		OPCODE_YIELD,
		OPCODE_YIELD_SIGNAL,
		OPCODE_YIELD_RESUME,
		OPCODE_JUMP,
		OPCODE_JUMP_IF,
		OPCODE_JUMP_IF_NOT,
		OPCODE_JUMP_TO_DEF_ARGUMENT,
		OPCODE_RETURN,
		OPCODE_ITERATE_BEGIN,
		OPCODE_ITERATE,
		OPCODE_ASSERT,
		OPCODE_BREAKPOINT,
		OPCODE_LINE,
		OPCODE_END,
		OPCODE_MAX,
	};

	// Where a named stack slot comes into scope (added) or goes out of it.
	struct StackDebug {
		int line = 0;
		int pos = 0;
		bool added = false;
		StringName identifier;
	};

	// What a yield keeps of a running call so that a resume continues it.
	struct CallState {
		QNScript *script = nullptr;
		QNScriptInstance *instance = nullptr;
		StringName function_name;
		String script_path;
		Vector<uint8_t> stack;
		int stack_size = 0;
		Variant self;
		uint32_t alloca_size = 0;
		int ip = 0;
		int line = 0;
		int defarg = 0;
		Variant result;
	};

	struct Profile {
		StringName signature;
		uint64_t call_count = 0;
		uint64_t self_time = 0;
		uint64_t total_time = 0;
		uint64_t frame_call_count = 0;
		uint64_t frame_self_time = 0;
		uint64_t frame_total_time = 0;
		uint64_t last_frame_call_count = 0;
		uint64_t last_frame_self_time = 0;
		uint64_t last_frame_total_time = 0;
	};

	// Fields in the order the record declares them; the compiler writes
	// them, the interpreter and the debugger read them.
	StringName source;
	Variant nil;
	Variant *_constants_ptr = nullptr;
	int _constant_count = 0;
	const StringName *_global_names_ptr = nullptr;
	int _global_names_count = 0;
	const StringName *_named_globals_ptr = nullptr;
	int _named_globals_count = 0;
	const int *_default_arg_ptr = nullptr;
	int _default_arg_count = 0;
	const int *_code_ptr = nullptr;
	int _code_size = 0;
	int _argument_count = 0;
	int _stack_size = 0;
	int _call_size = 0;
	int _initial_line = 0;
	bool _static = false;
	int rpc_mode = 0; // MultiplayerAPI RPC mode; 0 is disabled.

	QNScript *_script = nullptr; // Not owned.

	StringName name;
	Vector<Variant> constants;
	Vector<StringName> global_names;
	Vector<StringName> named_globals;
	Vector<int> default_arguments;
	Vector<int> code;
	Vector<QNScriptDataType> argument_types;
	QNScriptDataType return_type;
	Vector<StringName> arg_names;

	List<StackDebug> stack_debug;

	SelfList<QNScriptFunction> function_list;

	CharString func_cname;
	const char *_func_cname = nullptr;

	Profile profile;

	// Points the raw table fields at the vectors' current contents.
	void _update_tables();

	// The text naming a value's type in runtime error messages.
	static String _get_value_type_text(const Variant &p_value);

	const int *get_code() const { return _code_ptr; }
	int get_code_size() const { return _code_size; }
	Variant get_constant(int p_idx) const;
	StringName get_global_name(int p_idx) const;
	StringName get_name() const { return name; }
	int get_max_stack_size() const { return _stack_size; }
	int get_default_argument_count() const { return _default_arg_count; }
	int get_default_argument_addr(int p_idx) const;
	QNScriptDataType get_return_type() const { return return_type; }
	QNScriptDataType get_argument_type(int p_idx) const;
	StringName get_argument_name(int p_idx) const;
	bool is_static() const { return _static; }
	int get_argument_count() const { return _argument_count; }
	QNScript *get_script() const { return _script; }
	StringName get_source() const { return source; }

	// A yield: moves the running call's stack slots and position into a
	// new function state, links it into the pending lists of the script
	// and the instance and makes it r_retvalue; the signal form also
	// connects the signal. False, with r_err_text, when the call must end
	// through the error exit.
	bool _yield(bool p_signal_form, const Variant *const p_signal_args[2], QNScriptInstance *p_instance, Variant *p_stack, const Variant &p_self, uint32_t p_alloca_size, int p_ip, int p_line, int p_defarg, Variant &r_retvalue, String &r_err_text);

	// The local variables in scope before p_line, as (name, stack slot).
	void debug_get_stack_member_state(int p_line, List<std::pair<StringName, int>> *r_stackvars) const;

	// Runs the function on p_instance (null: a call without instance), or
	// resumes the suspended call p_state. Runtime errors are reported here
	// and give nil with CALL_OK; only the argument checks set r_err.
	Variant call(QNScriptInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state = nullptr);

	QNScriptFunction();
	~QNScriptFunction();
	QNScriptFunction(const QNScriptFunction &) = delete;
	QNScriptFunction &operator=(const QNScriptFunction &) = delete;
};

#endif // QNSCRIPT_FUNCTION_H
