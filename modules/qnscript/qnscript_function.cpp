#include "modules/qnscript/qnscript_function.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/map.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/script_debugger.h"
#include "core/sort_array.h"
#include "core/variant_internal.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_function_state.h"
#include "modules/qnscript/qnscript_functions.h"

#include <alloca.h>

// --- QNScriptDataType ---

bool QNScriptDataType::is_type(const Variant &p_variant, bool p_allow_implicit_conversion) const {
	if (!has_type) {
		return true;
	}
	switch (kind) {
		case BUILTIN: {
			Variant::Type var_type = p_variant.get_type();
			bool valid = builtin_type == var_type;
			if (!valid && p_allow_implicit_conversion) {
				valid = Variant::can_convert_strict(var_type, builtin_type);
			}
			return valid;
		}
		case NATIVE: {
			if (p_variant.get_type() == Variant::NIL) {
				return true;
			}
			if (p_variant.get_type() != Variant::OBJECT) {
				return false;
			}
			Object *obj = p_variant.operator Object *();
			if (!obj) {
				return false;
			}
			if (!ClassDB::is_parent_class(obj->get_class_name(), native_type)) {
				// Engine classes that scripts see without their underscore.
				return ClassDB::is_parent_class(obj->get_class_name(), "_" + String(native_type));
			}
			return true;
		}
		case SCRIPT:
		case QNSCRIPT: {
			if (p_variant.get_type() == Variant::NIL) {
				return true;
			}
			if (p_variant.get_type() != Variant::OBJECT) {
				return false;
			}
			Object *obj = p_variant.operator Object *();
			if (!obj || !obj->get_script_instance()) {
				return false;
			}
			Ref<Script> base = obj->get_script_instance()->get_script();
			while (base.is_valid()) {
				if (base.ptr() == script_type) {
					return true;
				}
				base = base->get_base_script();
			}
			return false;
		}
		default:
			return false;
	}
}

// --- Record lifetime and accessors ---

QNScriptFunction::QNScriptFunction()
    : function_list(this) {
	name = "<anonymous>";
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (lang) {
		MutexLock<Mutex> guard(lang->lock);
		lang->function_list.add(&function_list);
	}
}

QNScriptFunction::~QNScriptFunction() {
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (lang) {
		MutexLock<Mutex> guard(lang->lock);
		function_list.remove_from_list();
	} else {
		function_list.remove_from_list();
	}
}

void QNScriptFunction::_update_tables() {
	_constants_ptr = constants.empty() ? nullptr : constants.ptrw();
	_constant_count = constants.size();
	_global_names_ptr = global_names.empty() ? nullptr : global_names.ptr();
	_global_names_count = global_names.size();
	_named_globals_ptr = named_globals.empty() ? nullptr : named_globals.ptr();
	_named_globals_count = named_globals.size();
	if (default_arguments.empty()) {
		_default_arg_ptr = nullptr;
		_default_arg_count = 0;
	} else {
		_default_arg_ptr = default_arguments.ptr();
		_default_arg_count = default_arguments.size() - 1;
	}
	_code_ptr = code.empty() ? nullptr : code.ptr();
	_code_size = code.size();
	func_cname = (String(source) + " - " + String(name)).utf8();
	_func_cname = func_cname.get_data();
}

Variant QNScriptFunction::get_constant(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, constants.size(), "<errconst>");
	return constants[p_idx];
}

StringName QNScriptFunction::get_global_name(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, global_names.size(), "<errgname>");
	return global_names[p_idx];
}

int QNScriptFunction::get_default_argument_addr(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, default_arguments.size(), -1);
	return default_arguments[p_idx];
}

QNScriptDataType QNScriptFunction::get_argument_type(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, argument_types.size(), QNScriptDataType());
	return argument_types[p_idx];
}

StringName QNScriptFunction::get_argument_name(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, arg_names.size(), StringName());
	return arg_names[p_idx];
}

String QNScriptFunction::_get_value_type_text(const Variant &p_value) {
	if (p_value.get_type() != Variant::OBJECT) {
		return Variant::get_type_name(p_value.get_type());
	}
	Object *obj = p_value.operator Object *();
	if (!obj) {
		return p_value.is_invalid_object() ? "previously freed instance" : "null instance";
	}
	if (obj->get_script_instance()) {
		Ref<Script> script = obj->get_script_instance()->get_script();
		String file = script.is_valid() ? script->get_path().get_file() : String();
		return obj->get_class() + " (" + file + ")";
	}
	return obj->get_class();
}

namespace {
struct ScopeEntry {
	int order = 0;
	List<int> slots;
};
struct OrderedVar {
	int order;
	StringName name;
	int slot;
	bool operator<(const OrderedVar &p_other) const { return order < p_other.order; }
};
} // namespace

void QNScriptFunction::debug_get_stack_member_state(int p_line, List<std::pair<StringName, int>> *r_stackvars) const {
	Map<StringName, ScopeEntry> sdmap;
	int count = 0;
	for (const List<StackDebug>::Element *E = stack_debug.front(); E; E = E->next()) {
		const StackDebug &sd = E->get();
		if (sd.line >= p_line) {
			break;
		}
		if (sd.added) {
			Map<StringName, ScopeEntry>::Element *S = sdmap.find(sd.identifier);
			if (!S) {
				ScopeEntry entry;
				entry.order = count++;
				entry.slots.push_back(sd.pos);
				sdmap.insert(sd.identifier, entry);
			} else {
				S->get().slots.push_back(sd.pos);
			}
		} else {
			ERR_CONTINUE(!sdmap.has(sd.identifier));
			Map<StringName, ScopeEntry>::Element *S = sdmap.find(sd.identifier);
			S->get().slots.pop_back();
			if (S->get().slots.empty()) {
				sdmap.erase(sd.identifier);
			}
		}
	}
	Vector<OrderedVar> vars;
	for (Map<StringName, ScopeEntry>::Element *E = sdmap.front(); E; E = E->next()) {
		vars.push_back({ E->get().order, E->key(), E->get().slots.back()->get() });
	}
	vars.sort();
	for (int i = 0; i < vars.size(); i++) {
		r_stackvars->push_back(std::make_pair(vars[i].name, vars[i].slot));
	}
}

// --- The interpreter ---

// Nested calls on the calling thread. Frames live on the machine stack, so
// the depth is bounded whether or not a debugger keeps its own call stack.
static thread_local int _qn_call_depth = 0;

// Areas larger than this come from the heap, so that one huge frame cannot
// exhaust the machine stack by itself.
static const uint32_t QN_MAX_STACK_AREA = 8192;

// A condition line in the interpreter's own form, then the error exit.
#define QN_ERR_BREAK(m_cond)                                                                                           \
	{                                                                                                                  \
		if (unlikely(m_cond)) {                                                                                        \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition ' " _STR(m_cond) " ' is true. Breaking..:"); \
			OPCODE_BREAK;                                                                                              \
		}                                                                                                              \
	}

#define CHECK_SPACE(m_space) QN_ERR_BREAK((ip + m_space) > _code_size)

// Resolves operand word m_code_ofs of the current instruction into m_v; the
// stack kinds take the fast path.
#define GET_VARIANT_PTR(m_v, m_code_ofs)                                                                       \
	Variant *m_v;                                                                                              \
	{                                                                                                          \
		const int address_ = _code_ptr[ip + m_code_ofs];                                                       \
		const int kind_ = address_ >> ADDR_BITS;                                                               \
		const int index_ = address_ & ADDR_MASK;                                                               \
		if (likely((kind_ == ADDR_TYPE_STACK || kind_ == ADDR_TYPE_STACK_VARIABLE) && index_ < _stack_size)) { \
			m_v = &stack[index_];                                                                              \
		} else if (kind_ == ADDR_TYPE_LOCAL_CONSTANT && index_ < _constant_count) {                            \
			m_v = &_constants_ptr[index_];                                                                     \
		} else if (kind_ == ADDR_TYPE_MEMBER && instance && index_ < instance->member_values.size()) {         \
			m_v = &instance->member_values.write[index_];                                                      \
		} else {                                                                                               \
			m_v = _resolve_address(address_, frame, err_text);                                                 \
			if (unlikely(!m_v)) {                                                                              \
				OPCODE_BREAK;                                                                                  \
			}                                                                                                  \
		}                                                                                                      \
	}

namespace {

// Stores written in place when the slot already holds the type.
_FORCE_INLINE_ void _store_int_fast(Variant &r_dst, int64_t p_value) {
	if (r_dst.get_type() == Variant::INT) {
		*VariantInternal::get<int64_t>(r_dst) = p_value;
	} else {
		const Variant value(p_value);
		r_dst = value;
	}
}
_FORCE_INLINE_ void _store_bool_fast(Variant &r_dst, bool p_value) {
	if (r_dst.get_type() == Variant::BOOL) {
		*VariantInternal::get<bool>(r_dst) = p_value;
	} else {
		const Variant value(p_value);
		r_dst = value;
	}
}
_FORCE_INLINE_ bool _truth(const Variant &p_value) {
	return p_value.get_type() == Variant::BOOL ? *VariantInternal::get<bool>(p_value) : p_value.booleanize();
}

// What address resolution needs of the running call.
struct QNFrame {
	const QNScriptFunction *function;
	QNScriptInstance *instance;
	QNScript *script;
	Variant *self;
	Variant *static_ref;
	Variant *stack;
};

// Whether debugger hooks run for this call: a debugger exists and this is
// the main thread.
_FORCE_INLINE_ bool _debugger_here() {
	return ScriptDebugger::get_singleton() && Thread::get_caller_id() == Thread::get_main_id();
}

} // namespace

static Variant *_resolve_address(int p_address, QNFrame &p_frame, String &r_error) {
	const QNScriptFunction *f = p_frame.function;
	const int address = p_address & QNScriptFunction::ADDR_MASK;
	switch (p_address >> QNScriptFunction::ADDR_BITS) {
		case QNScriptFunction::ADDR_TYPE_SELF: {
			if (unlikely(!p_frame.instance)) {
				r_error = "Cannot access self without instance.";
				return nullptr;
			}
			return p_frame.self;
		}
		case QNScriptFunction::ADDR_TYPE_CLASS: {
			// Made on first use: most calls never name their class.
			if (p_frame.static_ref->get_type() == Variant::NIL && p_frame.script) {
				*p_frame.static_ref = Variant(p_frame.script);
			}
			return p_frame.static_ref;
		}
		case QNScriptFunction::ADDR_TYPE_MEMBER: {
			if (unlikely(!p_frame.instance)) {
				r_error = "Cannot access member without instance.";
				return nullptr;
			}
			Vector<Variant> &members = p_frame.instance->member_values;
			if (unlikely(address >= members.size())) {
				_err_print_index_error("_get_variant", __FILE__, __LINE__, address, members.size(), "address", "member_count");
				return nullptr;
			}
			return &members.write[address];
		}
		case QNScriptFunction::ADDR_TYPE_CLASS_CONSTANT: {
			if (unlikely(address >= f->_global_names_count)) {
				_err_print_index_error("_get_variant", __FILE__, __LINE__, address, f->_global_names_count, "address", "_global_names_count");
				return nullptr;
			}
			const StringName &sn = f->_global_names_ptr[address];
			for (QNScript *s = p_frame.script; s; s = s->base_direct) {
				for (QNScript *o = s; o; o = o->outer_script) {
					Map<StringName, Variant>::Element *E = o->constants.find(sn);
					if (E) {
						return &E->get();
					}
				}
			}
			_err_print_error("_get_variant", __FILE__, __LINE__, "Method failed. Returning: nullptr", "QNScriptCompiler bug.");
			return nullptr;
		}
		case QNScriptFunction::ADDR_TYPE_LOCAL_CONSTANT: {
			if (unlikely(address >= f->_constant_count)) {
				_err_print_index_error("_get_variant", __FILE__, __LINE__, address, f->_constant_count, "address", "_constant_count");
				return nullptr;
			}
			return &f->_constants_ptr[address];
		}
		case QNScriptFunction::ADDR_TYPE_STACK:
		case QNScriptFunction::ADDR_TYPE_STACK_VARIABLE: {
			if (unlikely(address >= f->_stack_size)) {
				_err_print_index_error("_get_variant", __FILE__, __LINE__, address, f->_stack_size, "address", "_stack_size");
				return nullptr;
			}
			return &p_frame.stack[address];
		}
		case QNScriptFunction::ADDR_TYPE_GLOBAL: {
			QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
			const int size = lang ? lang->get_global_array_size() : 0;
			if (unlikely(address >= size)) {
				_err_print_index_error("_get_variant", __FILE__, __LINE__, address, size, "address", "QNScriptLanguage::get_singleton()->get_global_array_size()");
				return nullptr;
			}
			return &lang->get_global_array()[address];
		}
		case QNScriptFunction::ADDR_TYPE_NAMED_GLOBAL: {
			if (unlikely(address >= f->_named_globals_count)) {
				_err_print_index_error("_get_variant", __FILE__, __LINE__, address, f->_named_globals_count, "address", "_named_globals_count");
				return nullptr;
			}
			const StringName &gname = f->_named_globals_ptr[address];
			QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
			if (lang) {
				// The map's values stay put while entries come and go.
				Map<StringName, Variant>::Element *E = const_cast<Map<StringName, Variant> &>(lang->get_named_globals_map()).find(gname);
				if (E) {
					return &E->get();
				}
			}
			r_error = "Autoload singleton '" + String(gname) + "' has been removed.";
			return nullptr;
		}
		case QNScriptFunction::ADDR_TYPE_NIL: {
			return const_cast<Variant *>(&f->nil);
		}
	}
	_err_print_error("_get_variant", __FILE__, __LINE__, "Method failed. Returning: nullptr", "Bad code! (unknown addressing mode).");
	return nullptr;
}

// The failure texts, built only when a handler fails; kept out of line so
// that the dispatch loop's frame stays small.
static String _index_text(const Variant &p_index) {
	String v = p_index.operator String();
	if (v != "") {
		return "'" + v + "'";
	}
	return "of type '" + QNScriptFunction::_get_value_type_text(p_index) + "'";
}

static _NO_INLINE_ String _operator_error(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, const Variant &p_ret) {
	if (p_ret.get_type() == Variant::STRING) {
		return String(p_ret) + " in operator '" + Variant::get_operator_name(p_op) + "'.";
	}
	return "Invalid operands '" + Variant::get_type_name(p_a.get_type()) + "' and '" + Variant::get_type_name(p_b.get_type()) + "' in operator '" + Variant::get_operator_name(p_op) + "'.";
}

static _NO_INLINE_ String _set_error(const Variant &p_base, const Variant &p_index, const Variant &p_value) {
	return "Invalid set index " + _index_text(p_index) + " (on base: '" + QNScriptFunction::_get_value_type_text(p_base) + "') with value of type '" + QNScriptFunction::_get_value_type_text(p_value) + "'";
}

static _NO_INLINE_ String _get_error(const Variant &p_base, const Variant &p_index) {
	return "Invalid get index " + _index_text(p_index) + " (on base: '" + QNScriptFunction::_get_value_type_text(p_base) + "').";
}

static _NO_INLINE_ String _set_named_error(const Variant &p_base, const StringName &p_name, const Variant &p_value) {
	return "Invalid set index '" + String(p_name) + "' (on base: '" + QNScriptFunction::_get_value_type_text(p_base) + "') with value of type '" + QNScriptFunction::_get_value_type_text(p_value) + "'.";
}

static _NO_INLINE_ String _get_named_error(const Variant &p_base, const StringName &p_name) {
	const String name = p_name;
	if (p_base.has_method(p_name)) {
		return "Invalid get index '" + name + "' (on base: '" + QNScriptFunction::_get_value_type_text(p_base) + "'). Did you mean '." + name + "()' or funcref(obj, \"" + name + "\") ?";
	}
	return "Invalid get index '" + name + "' (on base: '" + QNScriptFunction::_get_value_type_text(p_base) + "').";
}

static _NO_INLINE_ String _assign_error(const String &p_from, const String &p_to) {
	return "Trying to assign value of type '" + p_from + "' to a variable of type '" + p_to + "'.";
}

// The text of a failed call: p_where names what was called, p_args are the
// pointers the callee received.
static _NO_INLINE_ String _describe_call_error(const Variant::CallError &p_err, const String &p_where, const Variant **p_args) {
	switch (p_err.error) {
		case Variant::CallError::CALL_ERROR_INVALID_METHOD:
			return "Invalid call. Nonexistent " + p_where + ".";
		case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT: {
			const int errorarg = p_err.argument;
			if (p_err.expected == Variant::OBJECT && p_args[errorarg]->get_type() == Variant::OBJECT) {
				return "Invalid type in " + p_where + ". The Object-derived class of argument " + itos(errorarg + 1) + " (" + QNScriptFunction::_get_value_type_text(*p_args[errorarg]) + ") is not a subclass of the expected argument class.";
			}
			return "Invalid type in " + p_where + ". Cannot convert argument " + itos(errorarg + 1) + " from " + Variant::get_type_name(p_args[errorarg]->get_type()) + " to " + Variant::get_type_name(p_err.expected) + ".";
		}
		case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
		case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
			return "Invalid call to " + p_where + ". Expected " + itos(p_err.argument) + " arguments.";
		case Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL:
			return "Attempt to call " + p_where + " on a null instance.";
		default:
			break;
	}
	return "Bug, call error: #" + itos(p_err.error);
}

static _NO_INLINE_ String _builtin_call_error(const Variant::CallError &p_err, QNScriptFunctions::Function p_func, const Variant &p_ret, const Variant **p_args) {
	const String name = QNScriptFunctions::get_func_name(p_func);
	if (p_ret.get_type() == Variant::STRING) {
		return "Error calling built-in function '" + name + "': " + String(p_ret);
	}
	return _describe_call_error(p_err, "built-in function '" + name + "'", p_args);
}

// The text of a failed method call; forwarding methods are named by the
// method they forwarded to, with the script's argument numbers.
static _NO_INLINE_ String _method_call_error(Variant::CallError p_err, const Variant &p_base, const StringName &p_method, const Variant **p_args, int p_argc) {
	String methodstr = p_method;
	String basestr = QNScriptFunction::_get_value_type_text(p_base);
	if (methodstr == "call") {
		if (p_argc >= 1) {
			methodstr = String(*p_args[0]) + " (via call)";
			if (p_err.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) {
				p_err.argument += 1;
			}
		}
	} else if (methodstr == "free") {
		if (p_err.error == Variant::CallError::CALL_ERROR_INVALID_METHOD) {
			if (p_base.is_ref()) {
				return "Attempted to free a reference.";
			} else if (p_base.get_type() == Variant::OBJECT) {
				return "Attempted to free a locked object (calling or emitting).";
			}
		}
	} else if (methodstr == "call_recursive" && basestr == "TreeItem") {
		if (p_argc >= 1) {
			methodstr = String(*p_args[0]) + " (via TreeItem.call_recursive)";
			if (p_err.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) {
				p_err.argument += 1;
			}
		}
	}
	return _describe_call_error(p_err, "function '" + methodstr + "' in base '" + basestr + "'", p_args);
}

// The bodies of the rarer handlers, kept out of line: their temporaries
// would otherwise grow every frame of the dispatch loop, and frames nest on
// the machine stack with every script call.

// Builds a value of p_type into r_dst (Nil on failure).
static _NO_INLINE_ void _construct_into(int p_type, const Variant **p_args, int p_argc, Variant &r_dst, Variant::CallError &r_err) {
	r_dst = Variant::construct(Variant::Type(p_type), p_args, p_argc, r_err, true);
}

static _NO_INLINE_ String _cast_error(int p_type) {
	return "Invalid cast: could not convert value to '" + Variant::get_type_name(Variant::Type(p_type)) + "'.";
}

static _NO_INLINE_ String _construct_error(const Variant::CallError &p_err, int p_type, const Variant **p_args) {
	const String type_name = uint32_t(p_type) < uint32_t(Variant::VARIANT_MAX) ? Variant::get_type_name(Variant::Type(p_type)) : String();
	return _describe_call_error(p_err, "'" + type_name + "' constructor", p_args);
}

static _NO_INLINE_ String _script_cast_error(const Script *p_script) {
	return "Trying to assign a non-object value to a variable of type '" + p_script->get_path().get_file() + "'.";
}

// Whether the object's script is p_script or extends it.
static _NO_INLINE_ bool _object_has_script(Object *p_object, const Script *p_script) {
	if (!p_object || !p_object->get_script_instance()) {
		return false;
	}
	for (Ref<Script> scr = p_object->get_script_instance()->get_script(); scr.is_valid(); scr = scr->get_base_script()) {
		if (scr.ptr() == p_script) {
			return true;
		}
	}
	return false;
}

static _NO_INLINE_ void _begin_array(Variant &r_literal, int p_size) {
	Array array;
	array.resize(p_size);
	r_literal = array;
}

static _NO_INLINE_ void _array_store(Variant &r_literal, int p_index, const Variant &p_value) {
	Array array = r_literal;
	array[p_index] = p_value;
}

static _NO_INLINE_ void _begin_dictionary(Variant &r_literal) {
	r_literal = Dictionary();
}

static _NO_INLINE_ void _dictionary_store(Variant &r_literal, const Variant &p_key, const Variant &p_value) {
	Dictionary dict = r_literal;
	dict[p_key] = p_value;
}

// Hands the literal to its destination; the literal slot is left empty.
static _NO_INLINE_ void _finish_literal(Variant &r_literal, Variant &r_dst) {
	r_dst = r_literal;
	r_literal = Variant();
}

// The element at p_counter into r_iterator; false when none can be had.
static _NO_INLINE_ bool _iter_get_into(const Variant &p_container, const Variant &p_counter, Variant &r_iterator) {
	bool valid;
	r_iterator = p_container.iter_get(p_counter, valid);
	return valid;
}

static _NO_INLINE_ String _iterate_error(const Variant &p_container, bool p_obtain, bool p_next) {
	const String type = Variant::get_type_name(p_container.get_type());
	if (p_obtain) {
		return "Unable to obtain iterator object of type '" + type + (p_next ? "' (but was obtained on first iteration?)." : "'.");
	}
	return "Unable to iterate on object of type '" + type + (p_next ? "' (type changed since first iteration?)." : "'.");
}

// The running call's self. Whether the owner is counted is known since the
// instance was made: no type test of the owner on every call.
static _NO_INLINE_ void _make_self(const QNScriptInstance *p_instance, Variant &r_self) {
	if (p_instance->owner_is_reference) {
		r_self = Variant(RefPtr(Ref<Reference>(static_cast<Reference *>(p_instance->owner))));
	} else {
		r_self = p_instance->owner;
	}
}
// The parent call: the nearest base of p_own_script with a function of that
// name, else the engine class at the root of the chain.
static _NO_INLINE_ void _call_base(const QNScript *p_own_script, QNScriptInstance *p_instance, const StringName &p_method, const Variant **p_args, int p_argc, Variant &r_dst, Variant::CallError &r_err) {
	const QNScript *qns = p_own_script;
	while (qns && qns->base.ptr()) {
		qns = qns->base.ptr();
		const Map<StringName, QNScriptFunction *>::Element *E = qns->member_functions.find(p_method);
		if (E) {
			r_dst = E->get()->call(p_instance, p_args, p_argc, r_err);
			return;
		}
	}
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (p_method == (lang ? lang->strings._init : StringName("_init"))) {
		r_err.error = Variant::CallError::CALL_OK;
		return;
	}
	if (!qns || qns->native.is_null()) {
		r_err.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return;
	}
	MethodBind *mb = ClassDB::get_method(qns->native->get_name(), p_method);
	if (!mb) {
		r_err.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	} else if (!p_instance || !p_instance->owner) {
		// A static function has no object to call the engine method on.
		r_err.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
	} else {
		r_dst = mb->call(p_instance->owner, p_args, p_argc, r_err);
	}
}

static _NO_INLINE_ String _base_call_error(const Variant::CallError &p_err, const StringName &p_method, const Variant **p_args) {
	return _describe_call_error(p_err, "function '" + String(p_method) + "'", p_args);
}

// Reports a runtime error of a call: to the debugger when one takes it,
// else as a script error naming the file, the function and the line.
static _NO_INLINE_ void _report_runtime_error(const QNScriptFunction *p_function, QNScriptInstance *p_instance, ObjectID p_owner_id, QNScript *p_script, int p_line, String p_err_text, int p_last_opcode) {
	const bool alive = p_instance && ObjectDB::get_instance(p_owner_id) && p_instance->script.is_valid() && p_instance->script->is_valid();
	String err_file;
	if (alive && !p_instance->script->path.empty()) {
		err_file = p_instance->script->path;
	} else if (p_script) {
		err_file = p_script->path;
	}
	if (err_file.empty()) {
		err_file = "<built-in>";
	}
	String err_func = p_function->get_name();
	if (alive && !p_instance->script->name.empty()) {
		err_func = p_instance->script->name + "." + err_func;
	}
	if (p_err_text.empty()) {
		p_err_text = "Internal script error! Opcode: " + itos(p_last_opcode) + " (please report).";
	}
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (!lang || !lang->debug_break(p_err_text, false)) {
		_err_print_error(err_func.utf8().get_data(), err_file.utf8().get_data(), p_line, p_err_text, ERR_HANDLER_SCRIPT);
	}
}

// Out of line: the dispatch loop's frame, which every nested call pays
// for, stays as it was.
_NO_INLINE_ bool QNScriptFunction::_yield(bool p_signal_form, const Variant *const p_signal_args[2], QNScriptInstance *p_instance, Variant *p_stack, const Variant &p_self, uint32_t p_alloca_size, int p_ip, int p_line, int p_defarg, Variant &r_retvalue, String &r_err_text) {
	// Read before the stack slots they may lie in move into the state.
	const bool resolved = !p_signal_form || (p_signal_args[0] && p_signal_args[1]);
	Variant object;
	Variant signal_name;
	if (p_signal_form && resolved) {
		object = *p_signal_args[0];
		signal_name = *p_signal_args[1];
	}

	Ref<QNScriptFunctionState> fs(memnew(QNScriptFunctionState));
	fs->function = this;
	CallState &cs = fs->state;
	cs.script = _script;
	cs.stack.resize(p_alloca_size);
	// Moved, not copied: the call's exit then finds its slots empty, also
	// when they lie in the buffer of the state that this call resumed.
	Variant *saved = (Variant *)cs.stack.ptrw();
	for (int i = 0; i < _stack_size; i++) {
		memnew_placement(&saved[i], Variant(std::move(p_stack[i])));
	}
	cs.stack_size = _stack_size;
	cs.self = p_self;
	cs.alloca_size = p_alloca_size;
	cs.ip = p_ip + (p_signal_form ? 3 : 1);
	cs.line = p_line;

	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (lang && _script) {
		MutexLock<Mutex> guard(lang->lock);
		_script->pending_func_states.add(&fs->scripts_list);
		if (p_instance) {
			cs.instance = p_instance;
			p_instance->pending_func_states.add(&fs->instances_list);
		} else {
			cs.instance = nullptr;
		}
	}

	cs.function_name = name;
	cs.script_path = _script ? _script->get_path() : String();
	cs.defarg = p_defarg;
	r_retvalue = Variant(RefPtr(fs));

	if (!p_signal_form) {
		return true;
	}
	if (!resolved) {
		return false;
	}
	if (object.get_type() != Variant::OBJECT) {
		r_err_text = "First argument of yield() not of type object.";
		return false;
	}
	if (signal_name.get_type() != Variant::STRING) {
		r_err_text = "Second argument of yield() not a string (for signal name).";
		return false;
	}
	if (object.is_invalid_object()) {
		r_err_text = "First argument of yield() is a previously freed instance.";
		return false;
	}
	Object *obj = object;
	if (!obj) {
		r_err_text = "First argument of yield() is null.";
		return false;
	}
	const String signal = signal_name;
	if (signal.length() == 0) {
		r_err_text = "Second argument of yield() is an empty string (for signal name).";
		return false;
	}
	// The binding holds the state while the connection lasts.
	Vector<Variant> binds;
	binds.push_back(r_retvalue);
	if (obj->connect(signal, fs.ptr(), "_signal_callback", binds, Object::CONNECT_ONESHOT) != OK) {
		r_err_text = "Error connecting to signal: " + signal + " during yield().";
		return false;
	}
	return true;
}

Variant QNScriptFunction::call(QNScriptInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state) {
	if (unlikely(!_code_ptr)) {
		return Variant();
	}

	r_err.error = Variant::CallError::CALL_OK;

	// The tables in locals of the same names: stores through value slots
	// cannot then force the dispatch loop to reload them from the record.
	const int *const _code_ptr = this->_code_ptr;
	const int _code_size = this->_code_size;
	const int _stack_size = this->_stack_size;
	const int _call_size = this->_call_size;
	Variant *const _constants_ptr = this->_constants_ptr;
	const int _constant_count = this->_constant_count;
	const StringName *const _global_names_ptr = this->_global_names_ptr;
	const int _global_names_count = this->_global_names_count;

	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	Variant self;
	Variant static_ref;
	Variant retvalue;
	Variant *stack = nullptr;
	Variant **call_args = nullptr;
	void *heap_area = nullptr;
	int defarg = 0;
	uint32_t alloca_size = 0;
	QNScript *script = _script;
	QNScriptInstance *instance = nullptr;
	int ip = 0;
	// What the debugger's record shows of ip. Taking ip's own address would
	// keep it out of a register in the dispatch loop, so the handlers copy
	// it here before anything that may enter the debugger.
	int ip_live = 0;
	int line = _initial_line;
	String err_text;
	Variant literal; // The array or dictionary literal being built.
	Variant::CallError call_err;
	int last_opcode = -1;
	uint64_t function_start_time = 0;
	uint64_t function_call_time = 0;
	bool yielded = false;
	bool debugger_hooks = false;
	ObjectID owner_id = 0;

	if (p_state) {
		stack = (Variant *)p_state->stack.ptr();
		call_args = (Variant **)&p_state->stack.ptr()[sizeof(Variant) * p_state->stack_size];
		line = p_state->line;
		ip = p_state->ip;
		alloca_size = p_state->stack.size();
		script = p_state->script;
		instance = p_state->instance;
		defarg = p_state->defarg;
		self = p_state->self;
	} else {
		if (p_argcount != _argument_count) {
			if (p_argcount > _argument_count) {
				r_err.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
				r_err.argument = _argument_count;
				return Variant();
			} else if (p_argcount < _argument_count - _default_arg_count) {
				r_err.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
				r_err.argument = _argument_count - _default_arg_count;
				return Variant();
			} else {
				defarg = _argument_count - p_argcount;
			}
		}
	}

	if (unlikely(_qn_call_depth >= (lang ? lang->get_max_call_depth() : 1))) {
		// Past the bound the call does not run: the machine stack would run
		// out before the script ends its recursion.
		_report_runtime_error(this, p_state ? p_state->instance : p_instance, p_instance && p_instance->owner ? p_instance->owner->get_instance_id() : 0, p_state ? p_state->script : (p_instance ? p_instance->script.ptr() : _script), line, "Stack Overflow (Stack Size: " + itos(lang ? lang->get_max_call_depth() : 1) + ")", -1);
		return Variant();
	}

	if (!p_state) {
		alloca_size = sizeof(Variant) * _stack_size + sizeof(Variant *) * _call_size;
		if (alloca_size) {
			uint8_t *area;
			if (alloca_size <= QN_MAX_STACK_AREA) {
				area = (uint8_t *)alloca(alloca_size);
			} else {
				heap_area = memalloc(alloca_size);
				area = (uint8_t *)heap_area;
			}
			if (_stack_size) {
				stack = (Variant *)area;
				for (int i = 0; i < p_argcount; i++) {
					const QNScriptDataType *argument_type = i < argument_types.size() ? &argument_types[i] : nullptr;
					if (!argument_type || !argument_type->has_type) {
						memnew_placement(&stack[i], Variant(*p_args[i]));
						continue;
					}
					if (argument_type->is_type(*p_args[i], true)) {
						if (argument_type->kind == QNScriptDataType::BUILTIN) {
							Variant arg = Variant::construct(argument_type->builtin_type, &p_args[i], 1, r_err);
							memnew_placement(&stack[i], Variant(std::move(arg)));
						} else {
							memnew_placement(&stack[i], Variant(*p_args[i]));
						}
					} else if (argument_type->is_type(Variant(), true)) {
						memnew_placement(&stack[i], Variant);
					} else {
						r_err.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
						r_err.argument = i;
						r_err.expected = argument_type->kind == QNScriptDataType::BUILTIN ? argument_type->builtin_type : Variant::OBJECT;
						for (int j = 0; j < i; j++) {
							stack[j].~Variant();
						}
						if (heap_area) {
							memfree(heap_area);
						}
						return Variant();
					}
				}
				for (int i = p_argcount; i < _stack_size; i++) {
					memnew_placement(&stack[i], Variant);
				}
			}
			if (_call_size) {
				call_args = (Variant **)&area[sizeof(Variant) * _stack_size];
			}
		}
		if (p_instance) {
			_make_self(p_instance, self);
			script = p_instance->script.ptr();
		}
		instance = p_instance;
	}

	if (instance && instance->owner) {
		owner_id = instance->owner->get_instance_id();
	}
	_qn_call_depth++;

	QNFrame frame = { this, instance, script, &self, &static_ref, stack };

	if (unlikely(ScriptDebugger::get_singleton() != nullptr) && lang && Thread::get_caller_id() == Thread::get_main_id()) {
		debugger_hooks = true;
		ScriptDebugger *debugger = ScriptDebugger::get_singleton();
		if (debugger->get_lines_left() > 0 && debugger->get_depth() >= 0) {
			debugger->set_depth(debugger->get_depth() + 1);
		}
		if (lang->_debug_call_stack_pos < lang->_debug_max_call_stack) {
			QNScriptLanguage::StackLevel &sl = lang->_call_stack[lang->_debug_call_stack_pos];
			sl.stack = stack;
			sl.function = this;
			sl.instance = instance;
			sl.ip = &ip_live;
			sl.line = &line;
			lang->_debug_call_stack_pos++;
		} else {
			lang->_debug_error = "Stack Overflow (Stack Size: " + itos(lang->_debug_max_call_stack) + ")";
			debugger->debug(lang, true, false);
		}
	}

	const bool profiling = lang && lang->profiling;
	if (unlikely(profiling)) {
		function_start_time = OS::get_singleton()->get_ticks_usec();
		profile.call_count++;
		profile.frame_call_count++;
	}

	// One table jump per instruction. The range test keeps a corrupt opcode
	// word from reading past the table.
	static const void *const switch_table_ops[OPCODE_MAX] = {
		&&OPCODE_OPERATOR,
		&&OPCODE_EXTENDS_TEST,
		&&OPCODE_IS_BUILTIN,
		&&OPCODE_SET,
		&&OPCODE_GET,
		&&OPCODE_SET_NAMED,
		&&OPCODE_GET_NAMED,
		&&OPCODE_SET_MEMBER,
		&&OPCODE_GET_MEMBER,
		&&OPCODE_ASSIGN,
		&&OPCODE_ASSIGN_TRUE,
		&&OPCODE_ASSIGN_FALSE,
		&&OPCODE_ASSIGN_TYPED_BUILTIN,
		&&OPCODE_ASSIGN_TYPED_NATIVE,
		&&OPCODE_ASSIGN_TYPED_SCRIPT,
		&&OPCODE_CAST_TO_BUILTIN,
		&&OPCODE_CAST_TO_NATIVE,
		&&OPCODE_CAST_TO_SCRIPT,
		&&OPCODE_CONSTRUCT,
		&&OPCODE_CONSTRUCT_ARRAY,
		&&OPCODE_CONSTRUCT_DICTIONARY,
		&&OPCODE_CALL,
		&&OPCODE_CALL_RETURN,
		&&OPCODE_CALL_BUILT_IN,
		&&OPCODE_CALL_SELF,
		&&OPCODE_CALL_SELF_BASE,
		&&OPCODE_YIELD,
		&&OPCODE_YIELD_SIGNAL,
		&&OPCODE_YIELD_RESUME,
		&&OPCODE_JUMP,
		&&OPCODE_JUMP_IF,
		&&OPCODE_JUMP_IF_NOT,
		&&OPCODE_JUMP_TO_DEF_ARGUMENT,
		&&OPCODE_RETURN,
		&&OPCODE_ITERATE_BEGIN,
		&&OPCODE_ITERATE,
		&&OPCODE_ASSERT,
		&&OPCODE_BREAKPOINT,
		&&OPCODE_LINE,
		&&OPCODE_END,
	};

#define OPCODE(m_op) \
	m_op:
#define DISPATCH_OPCODE                                                \
	{                                                                  \
		last_opcode = _code_ptr[ip];                                   \
		if (unlikely(uint32_t(last_opcode) >= uint32_t(OPCODE_MAX))) { \
			goto on_error;                                             \
		}                                                              \
		goto *switch_table_ops[last_opcode];                           \
	}
#define OPCODE_BREAK goto on_error
#define OPCODE_OUT goto on_exit
// A jump target may equal the code size, where no instruction lies: that
// ends the call with the internal error instead of reading past the code.
// clang-format off
#define CHECK_JUMP(to)                    \
	QN_ERR_BREAK(to < 0 || to > _code_size); \
	if (unlikely(to == _code_size)) {     \
		OPCODE_BREAK;                     \
	}
	// clang-format on

	DISPATCH_OPCODE;

	OPCODE(OPCODE_OPERATOR) {
		CHECK_SPACE(5);
		const int op = _code_ptr[ip + 1];
		if (unlikely(uint32_t(op) >= uint32_t(Variant::OP_MAX))) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition ' op >= Variant::OP_MAX ' is true. Breaking..:");
			OPCODE_BREAK;
		}
		GET_VARIANT_PTR(a, 2);
		GET_VARIANT_PTR(b, 3);
		GET_VARIANT_PTR(dst, 4);
		// Integer arithmetic and comparisons, which cannot fail, are done in
		// place; they give what the evaluator gives.
		if (a->get_type() == Variant::INT && b->get_type() == Variant::INT) {
			const int64_t x = _int(*a);
			const int64_t y = _int(*b);
			bool done = true;
			switch (op) {
				case Variant::OP_ADD:
					_store_int_fast(*dst, int64_t(uint64_t(x) + uint64_t(y)));
					break;
				case Variant::OP_SUBTRACT:
					_store_int_fast(*dst, int64_t(uint64_t(x) - uint64_t(y)));
					break;
				case Variant::OP_LESS:
					_store_bool_fast(*dst, x < y);
					break;
				case Variant::OP_LESS_EQUAL:
					_store_bool_fast(*dst, x <= y);
					break;
				case Variant::OP_GREATER:
					_store_bool_fast(*dst, x > y);
					break;
				case Variant::OP_GREATER_EQUAL:
					_store_bool_fast(*dst, x >= y);
					break;
				case Variant::OP_EQUAL:
					_store_bool_fast(*dst, x == y);
					break;
				case Variant::OP_NOT_EQUAL:
					_store_bool_fast(*dst, x != y);
					break;
				default:
					done = false;
					break;
			}
			if (done) {
				ip += 5;
				DISPATCH_OPCODE;
			}
		}
		bool valid;
		Variant ret;
		Variant::evaluate(Variant::Operator(op), *a, *b, ret, valid);
		if (unlikely(!valid)) {
			err_text = _operator_error(Variant::Operator(op), *a, *b, ret);
			OPCODE_BREAK;
		}
		*dst = std::move(ret);
		ip += 5;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_EXTENDS_TEST) {
		CHECK_SPACE(4);
		GET_VARIANT_PTR(a, 1);
		GET_VARIANT_PTR(b, 2);
		GET_VARIANT_PTR(dst, 3);
		if (a->is_invalid_object()) {
			err_text = "Left operand of 'is' was already freed.";
			OPCODE_BREAK;
		}
		if (b->get_type() != Variant::OBJECT || b->is_invalid_object()) {
			err_text = "Right operand of 'is' is not a class.";
			OPCODE_BREAK;
		}
		bool extends_ok = false;
		Object *obj_A = a->get_type() == Variant::OBJECT ? a->operator Object *() : nullptr;
		if (obj_A) {
			Object *obj_B = b->operator Object *();
			if (!obj_B) {
				err_text = "Right operand of 'is' is null.";
				OPCODE_BREAK;
			}
			QNScript *scr_B = Object::cast_to<QNScript>(obj_B);
			if (scr_B) {
				ScriptInstance *si = obj_A->get_script_instance();
				if (si && si->get_language() == QNScriptLanguage::get_singleton()) {
					Ref<QNScript> held = Ref<QNScript>(si->get_script());
					for (QNScript *cmp = held.ptr(); cmp; cmp = cmp->base_direct) {
						if (cmp == scr_B) {
							extends_ok = true;
							break;
						}
					}
				}
			} else {
				QNScriptNativeClass *nc = Object::cast_to<QNScriptNativeClass>(obj_B);
				if (!nc) {
					err_text = "Right operand of 'is' is not a class (type: '" + obj_B->get_class() + "').";
					OPCODE_BREAK;
				}
				extends_ok = ClassDB::is_parent_class(obj_A->get_class_name(), nc->get_name());
			}
		}
		*dst = extends_ok;
		ip += 4;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_IS_BUILTIN) {
		CHECK_SPACE(4);
		GET_VARIANT_PTR(value, 1);
		const int var_type = _code_ptr[ip + 2];
		GET_VARIANT_PTR(dst, 3);
		QN_ERR_BREAK(var_type < 0 || var_type >= Variant::VARIANT_MAX);
		*dst = value->get_type() == Variant::Type(var_type);
		ip += 4;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_SET) {
		CHECK_SPACE(4);
		GET_VARIANT_PTR(dst, 1);
		GET_VARIANT_PTR(index, 2);
		GET_VARIANT_PTR(value, 3);
		bool valid;
		dst->set(*index, *value, &valid);
		if (!valid) {
			err_text = _set_error(*dst, *index, *value);
			OPCODE_BREAK;
		}
		ip += 4;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_GET) {
		CHECK_SPACE(4);
		GET_VARIANT_PTR(src, 1);
		GET_VARIANT_PTR(index, 2);
		GET_VARIANT_PTR(dst, 3);
		bool valid;
		Variant ret = src->get(*index, &valid);
		if (!valid) {
			err_text = _get_error(*src, *index);
			OPCODE_BREAK;
		}
		*dst = std::move(ret);
		ip += 4;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_SET_NAMED) {
		CHECK_SPACE(4);
		GET_VARIANT_PTR(dst, 1);
		GET_VARIANT_PTR(value, 3);
		const int indexname = _code_ptr[ip + 2];
		QN_ERR_BREAK(indexname < 0 || indexname >= _global_names_count);
		const StringName *index = &_global_names_ptr[indexname];
		bool valid;
		dst->set_named(*index, *value, &valid);
		if (!valid) {
			err_text = _set_named_error(*dst, *index, *value);
			OPCODE_BREAK;
		}
		ip += 4;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_GET_NAMED) {
		CHECK_SPACE(4);
		GET_VARIANT_PTR(src, 1);
		GET_VARIANT_PTR(dst, 3);
		const int indexname = _code_ptr[ip + 2];
		QN_ERR_BREAK(indexname < 0 || indexname >= _global_names_count);
		const StringName *index = &_global_names_ptr[indexname];
		bool valid;
		Variant ret = src->get_named(*index, &valid);
		if (!valid) {
			err_text = _get_named_error(*src, *index);
			OPCODE_BREAK;
		}
		*dst = std::move(ret);
		ip += 4;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_SET_MEMBER) {
		CHECK_SPACE(3);
		const int indexname = _code_ptr[ip + 1];
		QN_ERR_BREAK(indexname < 0 || indexname >= _global_names_count);
		const StringName *index = &_global_names_ptr[indexname];
		GET_VARIANT_PTR(src, 2);
		// Without an instance there is no owner whose property to set.
		if (unlikely(!instance || !instance->owner)) {
			err_text = "Cannot access member without instance.";
			OPCODE_BREAK;
		}
		bool valid;
		if (!ClassDB::set_property(instance->owner, *index, *src, &valid)) {
			err_text = "Internal error setting property: " + String(*index);
			OPCODE_BREAK;
		} else if (!valid) {
			err_text = "Error setting property '" + String(*index) + "' with value of type " + Variant::get_type_name(src->get_type()) + ".";
			OPCODE_BREAK;
		}
		ip += 3;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_GET_MEMBER) {
		CHECK_SPACE(3);
		const int indexname = _code_ptr[ip + 1];
		QN_ERR_BREAK(indexname < 0 || indexname >= _global_names_count);
		const StringName *index = &_global_names_ptr[indexname];
		GET_VARIANT_PTR(dst, 2);
		if (unlikely(!instance || !instance->owner)) {
			err_text = "Cannot access member without instance.";
			OPCODE_BREAK;
		}
		if (!ClassDB::get_property(instance->owner, *index, *dst)) {
			err_text = "Internal error getting property: " + String(*index);
			OPCODE_BREAK;
		}
		ip += 3;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_ASSIGN) {
		CHECK_SPACE(3);
		GET_VARIANT_PTR(dst, 1);
		GET_VARIANT_PTR(src, 2);
		// Numbers over numbers of the same type are copied in place.
		if (src->get_type() == Variant::INT && dst->get_type() == Variant::INT) {
			*VariantInternal::get<int64_t>(*dst) = *VariantInternal::get<int64_t>(*src);
		} else if (src->get_type() == Variant::REAL && dst->get_type() == Variant::REAL) {
			*VariantInternal::get<double>(*dst) = *VariantInternal::get<double>(*src);
		} else {
			*dst = *src;
		}
		ip += 3;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_ASSIGN_TRUE) {
		CHECK_SPACE(2);
		GET_VARIANT_PTR(dst, 1);
		*dst = true;
		ip += 2;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_ASSIGN_FALSE) {
		CHECK_SPACE(2);
		GET_VARIANT_PTR(dst, 1);
		*dst = false;
		ip += 2;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_ASSIGN_TYPED_BUILTIN) {
		CHECK_SPACE(4);
		GET_VARIANT_PTR(dst, 2);
		GET_VARIANT_PTR(src, 3);
		const int var_type = _code_ptr[ip + 1];
		QN_ERR_BREAK(var_type < 0 || var_type >= Variant::VARIANT_MAX);
		if (src->get_type() != Variant::Type(var_type)) {
			if (Variant::can_convert_strict(src->get_type(), Variant::Type(var_type))) {
				Variant::CallError ce;
				const Variant *arg = src;
				*dst = Variant::construct(Variant::Type(var_type), &arg, 1, ce);
			} else {
				err_text = _assign_error(Variant::get_type_name(src->get_type()), Variant::get_type_name(Variant::Type(var_type)));
				OPCODE_BREAK;
			}
		} else {
			*dst = *src;
		}
		ip += 4;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_ASSIGN_TYPED_NATIVE) {
		CHECK_SPACE(4);
		GET_VARIANT_PTR(dst, 2);
		GET_VARIANT_PTR(src, 3);
		GET_VARIANT_PTR(type, 1);
		QNScriptNativeClass *nc = Object::cast_to<QNScriptNativeClass>(type->operator Object *());
		QN_ERR_BREAK(!nc);
		if (src->get_type() != Variant::OBJECT && src->get_type() != Variant::NIL) {
			err_text = _assign_error(Variant::get_type_name(src->get_type()), nc->get_name());
			OPCODE_BREAK;
		}
		Object *src_obj = src->operator Object *();
		if (src_obj && !ClassDB::is_parent_class(src_obj->get_class_name(), nc->get_name())) {
			err_text = _assign_error(src_obj->get_class_name(), nc->get_name());
			OPCODE_BREAK;
		}
		*dst = *src;
		ip += 4;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_ASSIGN_TYPED_SCRIPT) {
		CHECK_SPACE(4);
		GET_VARIANT_PTR(dst, 2);
		GET_VARIANT_PTR(src, 3);
		GET_VARIANT_PTR(type, 1);
		Script *base_type = Object::cast_to<Script>(type->operator Object *());
		QN_ERR_BREAK(!base_type);
		if (src->get_type() != Variant::NIL) {
			if (src->get_type() != Variant::OBJECT) {
				err_text = "Trying to assign a non-object value to a variable of type '" + base_type->get_path().get_file() + "'.";
				OPCODE_BREAK;
			}
			Object *val_obj = src->operator Object *();
			if (val_obj) {
				ScriptInstance *si = val_obj->get_script_instance();
				Ref<Script> scr_type = si ? Ref<Script>(si->get_script()) : Ref<Script>();
				// An instance without a script matches no script class.
				if (scr_type.is_null()) {
					err_text = _assign_error(val_obj->get_class_name(), base_type->get_path().get_file());
					OPCODE_BREAK;
				}
				bool valid = false;
				for (Ref<Script> s = scr_type; s.is_valid(); s = s->get_base_script()) {
					if (s.ptr() == base_type) {
						valid = true;
						break;
					}
				}
				if (!valid) {
					err_text = _assign_error(scr_type->get_path().get_file(), base_type->get_path().get_file());
					OPCODE_BREAK;
				}
			}
		}
		*dst = *src;
		ip += 4;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_CAST_TO_BUILTIN) {
		CHECK_SPACE(4);
		GET_VARIANT_PTR(src, 2);
		GET_VARIANT_PTR(dst, 3);
		const int to_type = _code_ptr[ip + 1];
		QN_ERR_BREAK(to_type < 0 || to_type >= Variant::VARIANT_MAX);
		const Variant *arg = src;
		_construct_into(to_type, &arg, 1, *dst, call_err);
		if (src->is_invalid_object()) {
			err_text = "Trying to cast a deleted object.";
			OPCODE_BREAK;
		}
		if (call_err.error != Variant::CallError::CALL_OK) {
			err_text = _cast_error(to_type);
			OPCODE_BREAK;
		}
		ip += 4;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_CAST_TO_NATIVE) {
		CHECK_SPACE(4);
		GET_VARIANT_PTR(to_type, 1);
		GET_VARIANT_PTR(src, 2);
		GET_VARIANT_PTR(dst, 3);
		QNScriptNativeClass *nc = Object::cast_to<QNScriptNativeClass>(to_type->operator Object *());
		QN_ERR_BREAK(!nc);
		if (src->is_invalid_object()) {
			err_text = "Trying to cast a deleted object.";
			OPCODE_BREAK;
		}
		if (src->get_type() != Variant::OBJECT && src->get_type() != Variant::NIL) {
			err_text = "Invalid cast: can't convert a non-object value to an object type.";
			OPCODE_BREAK;
		}
		Object *src_obj = src->operator Object *();
		if (src_obj && !ClassDB::is_parent_class(src_obj->get_class_name(), nc->get_name())) {
			dst->clear(); // An object of another class casts to nothing.
		} else {
			*dst = *src;
		}
		ip += 4;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_CAST_TO_SCRIPT) {
		CHECK_SPACE(4);
		GET_VARIANT_PTR(to_type, 1);
		GET_VARIANT_PTR(src, 2);
		GET_VARIANT_PTR(dst, 3);
		Script *base_type = Object::cast_to<Script>(to_type->operator Object *());
		QN_ERR_BREAK(!base_type);
		if (src->is_invalid_object()) {
			err_text = "Trying to cast a deleted object.";
			OPCODE_BREAK;
		}
		if (src->get_type() != Variant::NIL && src->get_type() != Variant::OBJECT) {
			err_text = _script_cast_error(base_type);
			OPCODE_BREAK;
		}
		if (_object_has_script(src->operator Object *(), base_type)) {
			*dst = *src;
		} else {
			dst->clear();
		}
		ip += 4;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_CONSTRUCT) {
		CHECK_SPACE(3);
		const int type = _code_ptr[ip + 1];
		const int argc = _code_ptr[ip + 2];
		// The argument-pointer slots are all the room there is.
		QN_ERR_BREAK(argc < 0 || argc > _call_size);
		CHECK_SPACE(argc + 4);
		for (int i = 0; i < argc; i++) {
			GET_VARIANT_PTR(v, 3 + i);
			call_args[i] = v;
		}
		GET_VARIANT_PTR(dst, 3 + argc);
		_construct_into(type, (const Variant **)call_args, argc, *dst, call_err);
		if (call_err.error != Variant::CallError::CALL_OK) {
			err_text = _construct_error(call_err, type, (const Variant **)call_args);
			OPCODE_BREAK;
		}
		ip += 4 + argc;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_CONSTRUCT_ARRAY) {
		CHECK_SPACE(2);
		const int argc = _code_ptr[ip + 1];
		QN_ERR_BREAK(argc < 0);
		CHECK_SPACE(argc + 3);
		_begin_array(literal, argc);
		for (int i = 0; i < argc; i++) {
			GET_VARIANT_PTR(v, 2 + i);
			_array_store(literal, i, *v);
		}
		GET_VARIANT_PTR(dst, 2 + argc);
		_finish_literal(literal, *dst);
		ip += 3 + argc;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_CONSTRUCT_DICTIONARY) {
		CHECK_SPACE(2);
		const int argc = _code_ptr[ip + 1];
		QN_ERR_BREAK(argc < 0);
		CHECK_SPACE(argc * 2 + 3);
		_begin_dictionary(literal);
		for (int i = 0; i < argc; i++) {
			GET_VARIANT_PTR(k, 2 + i * 2 + 0);
			GET_VARIANT_PTR(v, 2 + i * 2 + 1);
			_dictionary_store(literal, *k, *v);
		}
		GET_VARIANT_PTR(dst, 2 + argc * 2);
		_finish_literal(literal, *dst);
		ip += 3 + argc * 2;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_CALL_RETURN)
	OPCODE(OPCODE_CALL) {
		CHECK_SPACE(4);
		const bool call_ret = _code_ptr[ip] == OPCODE_CALL_RETURN;
		const int argc = _code_ptr[ip + 1];
		GET_VARIANT_PTR(base, 2);
		const int nameg = _code_ptr[ip + 3];
		QN_ERR_BREAK(nameg < 0 || nameg >= _global_names_count);
		const StringName *methodname = &_global_names_ptr[nameg];
		QN_ERR_BREAK(argc < 0);
		// The argument-pointer slots are all the room there is.
		QN_ERR_BREAK(argc > _call_size);
		ip += 4;
		CHECK_SPACE(argc + 1);
		for (int i = 0; i < argc; i++) {
			GET_VARIANT_PTR(v, i);
			call_args[i] = v;
		}
		uint64_t call_time = 0;
		if (unlikely(profiling)) {
			call_time = OS::get_singleton()->get_ticks_usec();
		}
		if (call_ret) {
			GET_VARIANT_PTR(ret, argc);
			base->call_ptr(*methodname, (const Variant **)call_args, argc, ret, call_err);
		} else {
			base->call_ptr(*methodname, (const Variant **)call_args, argc, nullptr, call_err);
		}
		if (unlikely(profiling)) {
			function_call_time += OS::get_singleton()->get_ticks_usec() - call_time;
		}
		if (unlikely(call_err.error != Variant::CallError::CALL_OK)) {
			err_text = _method_call_error(call_err, *base, *methodname, (const Variant **)call_args, argc);
			ip -= 4;
			OPCODE_BREAK;
		}
		ip += argc + 1;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_CALL_BUILT_IN) {
		CHECK_SPACE(4);
		const int argc = _code_ptr[ip + 2];
		QN_ERR_BREAK(argc < 0);
		QN_ERR_BREAK(argc > _call_size);
		const QNScriptFunctions::Function func = QNScriptFunctions::Function(_code_ptr[ip + 1]);
		ip += 3;
		CHECK_SPACE(argc + 1);
		for (int i = 0; i < argc; i++) {
			GET_VARIANT_PTR(v, i);
			call_args[i] = v;
		}
		GET_VARIANT_PTR(dst, argc);
		QNScriptFunctions::call(func, (const Variant **)call_args, argc, *dst, call_err);
		if (unlikely(call_err.error != Variant::CallError::CALL_OK)) {
			err_text = _builtin_call_error(call_err, func, *dst, (const Variant **)call_args);
			ip -= 3;
			OPCODE_BREAK;
		}
		ip += argc + 1;
	}
	DISPATCH_OPCODE;

	// Reserved: the compiler never emits it.
	OPCODE(OPCODE_CALL_SELF) {
		OPCODE_BREAK;
	}

	OPCODE(OPCODE_CALL_SELF_BASE) {
		CHECK_SPACE(3);
		const int nameg = _code_ptr[ip + 1];
		if (unlikely(nameg < 0 || nameg >= _global_names_count)) {
			err_text = "compiler bug, function name not found";
			OPCODE_BREAK;
		}
		const StringName *methodname = &_global_names_ptr[nameg];
		const int argc = _code_ptr[ip + 2];
		QN_ERR_BREAK(argc < 0 || argc > _call_size);
		CHECK_SPACE(3 + argc + 1);
		for (int i = 0; i < argc; i++) {
			GET_VARIANT_PTR(v, i + 3);
			call_args[i] = v;
		}
		GET_VARIANT_PTR(dst, argc + 3);
		// From the function's own script, which the search skips: a base
		// class's method runs as its class wrote it.
		call_err.error = Variant::CallError::CALL_OK;
		_call_base(_script, instance, *methodname, (const Variant **)call_args, argc, *dst, call_err);
		if (call_err.error != Variant::CallError::CALL_OK) {
			err_text = _base_call_error(call_err, *methodname, (const Variant **)call_args);
			OPCODE_BREAK;
		}
		ip += 3 + argc + 1;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_YIELD)
	OPCODE(OPCODE_YIELD_SIGNAL) {
		if (last_opcode == OPCODE_YIELD_SIGNAL) {
			CHECK_SPACE(4);
		} else {
			CHECK_SPACE(2);
		}
		ip_live = ip;
		// The signal operands; a failed resolution still ends the call with
		// the state made.
		const Variant *yield_args[2] = { nullptr, nullptr };
		if (last_opcode == OPCODE_YIELD_SIGNAL) {
			yield_args[0] = _resolve_address(_code_ptr[ip + 1], frame, err_text);
			yield_args[1] = yield_args[0] ? _resolve_address(_code_ptr[ip + 2], frame, err_text) : nullptr;
		}
		if (!_yield(last_opcode == OPCODE_YIELD_SIGNAL, yield_args, instance, stack, self, alloca_size, ip, line, defarg, retvalue, err_text)) {
			OPCODE_BREAK;
		}
		yielded = true;
		OPCODE_OUT;
	}

	OPCODE(OPCODE_YIELD_RESUME) {
		CHECK_SPACE(2);
		if (unlikely(!p_state)) {
			err_text = "Invalid Resume (bug?)";
			OPCODE_BREAK;
		}
		GET_VARIANT_PTR(result, 1);
		*result = p_state->result;
		ip += 2;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_ITERATE_BEGIN) {
		CHECK_SPACE(8); // Space for the ITERATE that follows.
		GET_VARIANT_PTR(counter, 1);
		GET_VARIANT_PTR(container, 2);
		bool valid;
		if (!container->iter_init(*counter, valid)) {
			if (!valid) {
				err_text = _iterate_error(*container, false, false);
				OPCODE_BREAK;
			}
			const int jumpto = _code_ptr[ip + 3];
			QN_ERR_BREAK(jumpto < 0 || jumpto > _code_size);
			if (unlikely(jumpto == _code_size)) {
				OPCODE_BREAK;
			}
			ip = jumpto;
		} else {
			GET_VARIANT_PTR(iterator, 4);
			if (!_iter_get_into(*container, *counter, *iterator)) {
				err_text = _iterate_error(*container, true, false);
				OPCODE_BREAK;
			}
			ip += 5;
		}
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_ITERATE) {
		CHECK_SPACE(5);
		GET_VARIANT_PTR(counter, 1);
		GET_VARIANT_PTR(container, 2);
		bool valid = true;
		bool more;
		// A loop over range(n) counts an int: stepped in place, as the
		// generic step would do it (ending before the counter overflows).
		const bool int_loop = container->get_type() == Variant::INT && counter->get_type() == Variant::INT;
		if (int_loop) {
			int64_t *count = VariantInternal::get<int64_t>(*counter);
			int64_t next;
			more = !__builtin_add_overflow(*count, int64_t(1), &next) && next < *VariantInternal::get<int64_t>(*container);
			if (more) {
				*count = next;
			}
		} else {
			more = container->iter_next(*counter, valid);
		}
		if (!more) {
			if (!valid) {
				err_text = _iterate_error(*container, false, true);
				OPCODE_BREAK;
			}
			const int jumpto = _code_ptr[ip + 3];
			QN_ERR_BREAK(jumpto < 0 || jumpto > _code_size);
			if (unlikely(jumpto == _code_size)) {
				OPCODE_BREAK;
			}
			ip = jumpto;
		} else {
			GET_VARIANT_PTR(iterator, 4);
			if (int_loop) {
				_store_int_fast(*iterator, *VariantInternal::get<int64_t>(*counter));
			} else if (!_iter_get_into(*container, *counter, *iterator)) {
				err_text = _iterate_error(*container, true, true);
				OPCODE_BREAK;
			}
			ip += 5;
		}
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_JUMP) {
		CHECK_SPACE(2);
		const int to = _code_ptr[ip + 1];
		CHECK_JUMP(to);
		ip = to;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_JUMP_IF) {
		CHECK_SPACE(3);
		GET_VARIANT_PTR(test, 1);
		if (_truth(*test)) {
			const int to = _code_ptr[ip + 2];
			CHECK_JUMP(to);
			ip = to;
		} else {
			ip += 3;
		}
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_JUMP_IF_NOT) {
		CHECK_SPACE(3);
		GET_VARIANT_PTR(test, 1);
		if (!_truth(*test)) {
			const int to = _code_ptr[ip + 2];
			CHECK_JUMP(to);
			ip = to;
		} else {
			ip += 3;
		}
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_JUMP_TO_DEF_ARGUMENT) {
		CHECK_SPACE(2);
		// A function without default values has no table to read.
		if (unlikely(!_default_arg_ptr || defarg > _default_arg_count)) {
			OPCODE_BREAK;
		}
		const int to = _default_arg_ptr[defarg];
		if (unlikely(to < 0 || to >= _code_size)) {
			OPCODE_BREAK;
		}
		ip = to;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_RETURN) {
		CHECK_SPACE(2);
		GET_VARIANT_PTR(r, 1);
		retvalue = *r;
		OPCODE_OUT;
	}

	OPCODE(OPCODE_ASSERT) {
		CHECK_SPACE(3);
		GET_VARIANT_PTR(test, 1);
		if (!test->booleanize()) {
			if (_code_ptr[ip + 2] == 0) {
				err_text = "Assertion failed.";
			} else {
				GET_VARIANT_PTR(message, 2);
				String message_str = *message;
				err_text = message_str.empty() ? String("Assertion failed.") : "Assertion failed: " + message_str;
			}
			OPCODE_BREAK;
		}
		ip += 3;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_BREAKPOINT) {
		ip_live = ip;
		if (ScriptDebugger::get_singleton() && lang) {
			lang->debug_break("Breakpoint Statement", true);
		}
		ip += 1;
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_LINE) {
		CHECK_SPACE(2);
		line = _code_ptr[ip + 1];
		ip += 2;
		ScriptDebugger *debugger = ScriptDebugger::get_singleton();
		if (unlikely(debugger != nullptr)) {
			ip_live = ip;
			bool do_break = false;
			if (debugger->get_lines_left() > 0) {
				if (debugger->get_depth() <= 0) {
					debugger->set_lines_left(debugger->get_lines_left() - 1);
				}
				do_break = debugger->get_lines_left() <= 0;
			}
			if ((do_break || debugger->is_breakpoint(line, source)) && lang) {
				lang->debug_break("Breakpoint", true);
			}
			debugger->line_poll();
		}
	}
	DISPATCH_OPCODE;

	OPCODE(OPCODE_END) {
		OPCODE_OUT;
	}

on_error:
	ip_live = ip;
	_report_runtime_error(this, instance, owner_id, script, line, err_text, last_opcode);
	// Nil, except after a failed signal yield: its caller still gets the
	// state it made.

on_exit:
	if (unlikely(profiling)) {
		const uint64_t time_taken = OS::get_singleton()->get_ticks_usec() - function_start_time;
		profile.total_time += time_taken;
		profile.self_time += time_taken - function_call_time;
		profile.frame_total_time += time_taken;
		profile.frame_self_time += time_taken - function_call_time;
		lang->script_frame_time += time_taken - function_call_time;
	}

	if (!p_state || yielded) {
		if (debugger_hooks) {
			ScriptDebugger *debugger = ScriptDebugger::get_singleton();
			if (debugger->get_lines_left() > 0 && debugger->get_depth() >= 0) {
				debugger->set_depth(debugger->get_depth() - 1);
			}
			if (lang->_debug_call_stack_pos == 0) {
				lang->_debug_error = "Stack Underflow (Engine Bug)";
				debugger->debug(lang, true, false);
			} else {
				lang->_debug_call_stack_pos--;
			}
		}
		for (int i = 0; i < _stack_size; i++) {
			if (stack[i].get_type() != Variant::NIL) {
				stack[i].~Variant();
			}
		}
	}
	if (heap_area) {
		memfree(heap_area);
	}
	_qn_call_depth--;
	(void)call_args;
	(void)alloca_size;
	(void)yielded;
	return retvalue;
}
