#include "core/variant_call.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "core/property_info.h"
#include "core/script_language.h"
#include "core/variant_writer.h"

#include <cstring>

_VariantCall::TypeMethods *_VariantCall::type_funcs = nullptr;
List<_VariantCall::BuiltinConstructorRecord> *_VariantCall::construct_funcs = nullptr;
_VariantCall::TypeConstants *_VariantCall::constant_data = nullptr;

// --- registration ---

_VariantCall::ArgSpec::ArgSpec(const char *p_name, Variant::Type p_type) :
		name(_scs_create(p_name)), type(p_type) {}

void _VariantCall::add_method_record(bool p_const, Variant::Type p_type, Variant::Type p_result_type, bool p_has_result, const StringName &p_name, BuiltinMethodFunc p_func, const Vector<Variant> &p_defaults,
		const ArgSpec &p_arg1, const ArgSpec &p_arg2, const ArgSpec &p_arg3, const ArgSpec &p_arg4, const ArgSpec &p_arg5) {
	ERR_FAIL_NULL(type_funcs);
	ERR_FAIL_INDEX(p_type, Variant::VARIANT_MAX);

	BuiltinMethodRecord record;
	record.function = p_func;
	record.is_const = p_const;
	record.has_result = p_has_result;
	record.result_type = p_result_type;
	record.default_arguments = p_defaults;

	const ArgSpec *args[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	for (int i = 0; i < 5; i++) {
		// The first unnamed descriptor ends the list, whatever follows it.
		if (!args[i]->name) {
			break;
		}
		record.argument_types.push_back(args[i]->type);
		record.argument_names.push_back(args[i]->name);
	}
	record.argument_count = record.argument_types.size();

	type_funcs[p_type].methods.insert(p_name, record);
}

void _VariantCall::add_method_record(bool p_const, Variant::Type p_type, Variant::Type p_result_type, bool p_has_result, const char *p_name, BuiltinMethodFunc p_func, const Vector<Variant> &p_defaults,
		const ArgSpec &p_arg1, const ArgSpec &p_arg2, const ArgSpec &p_arg3, const ArgSpec &p_arg4, const ArgSpec &p_arg5) {
	add_method_record(p_const, p_type, p_result_type, p_has_result, _scs_create(p_name), p_func, p_defaults, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
}

void _VariantCall::add_constructor_record(BuiltinConstructorFunc p_func, Variant::Type p_type,
		const String &p_name1, Variant::Type p_type1,
		const String &p_name2, Variant::Type p_type2,
		const String &p_name3, Variant::Type p_type3,
		const String &p_name4, Variant::Type p_type4) {
	ERR_FAIL_NULL(construct_funcs);
	ERR_FAIL_INDEX(p_type, Variant::VARIANT_MAX);

	BuiltinConstructorRecord record;
	record.function = p_func;
	const String *names[4] = { &p_name1, &p_name2, &p_name3, &p_name4 };
	const Variant::Type types[4] = { p_type1, p_type2, p_type3, p_type4 };
	for (int i = 0; i < 4; i++) {
		if (*names[i] == "") {
			break;
		}
		record.argument_count++;
		record.argument_names.push_back(*names[i]);
		record.argument_types.push_back(types[i]);
	}
	construct_funcs[p_type].push_back(record);
}

void _VariantCall::add_int_constant(int p_type, const StringName &p_name, int32_t p_value) {
	ERR_FAIL_NULL(constant_data);
	ERR_FAIL_INDEX(p_type, Variant::VARIANT_MAX);
	constant_data[p_type].int_values.insert(p_name, p_value);
	constant_data[p_type].int_names_in_order.push_back(p_name);
}

void _VariantCall::add_int_constant(int p_type, const char *p_name, int32_t p_value) {
	add_int_constant(p_type, _scs_create(p_name), p_value);
}

void _VariantCall::add_variant_constant(int p_type, const StringName &p_name, const Variant &p_value) {
	ERR_FAIL_NULL(constant_data);
	ERR_FAIL_INDEX(p_type, Variant::VARIANT_MAX);
	constant_data[p_type].variant_values.insert(p_name, p_value);
	constant_data[p_type].variant_names_in_order.push_back(p_name);
}

void _VariantCall::add_variant_constant(int p_type, const char *p_name, const Variant &p_value) {
	add_variant_constant(p_type, _scs_create(p_name), p_value);
}

void register_variant_methods() {
	// Registration runs once per process; a repeated call would otherwise
	// leak the filled tables.
	if (_VariantCall::type_funcs) {
		return;
	}
	// Every method and argument name is interned.
	ERR_FAIL_COND(!StringName::is_configured());
	_VariantCall::type_funcs = memnew_arr(_VariantCall::TypeMethods, Variant::VARIANT_MAX);
	_VariantCall::construct_funcs = memnew_arr(List<_VariantCall::BuiltinConstructorRecord>, Variant::VARIANT_MAX);
	_VariantCall::constant_data = memnew_arr(_VariantCall::TypeConstants, Variant::VARIANT_MAX);
	if (!_VariantCall::type_funcs || !_VariantCall::construct_funcs || !_VariantCall::constant_data) {
		// Nothing to fill: leave no half-made registry behind.
		unregister_variant_methods();
		return;
	}

	// Each group registers its types' methods in table order, then their
	// constructors and constants; the lists are per type, so the order of
	// the groups does not show.
	// --- type groups: one call per core/variant_call_<group>.cpp ---
	register_variant_string_methods(); // String first, as start-up orders the types
	register_variant_math_methods();
	register_variant_container_methods();
	register_variant_pool_methods();
	register_variant_transform_methods();
	register_variant_construct_methods();
}

void unregister_variant_methods() {
	if (_VariantCall::type_funcs) {
		memdelete_arr(_VariantCall::type_funcs);
		_VariantCall::type_funcs = nullptr;
	}
	if (_VariantCall::construct_funcs) {
		memdelete_arr(_VariantCall::construct_funcs);
		_VariantCall::construct_funcs = nullptr;
	}
	if (_VariantCall::constant_data) {
		for (int i = 0; i < Variant::VARIANT_MAX; i++) {
			// Members in reverse order, as the record's destructor would.
			_VariantCall::TypeConstants &c = _VariantCall::constant_data[i];
			c.variant_names_in_order.clear();
			c.variant_values.clear();
			c.int_names_in_order.clear();
			c.int_values.clear();
		}
		memdelete_arr(_VariantCall::constant_data);
		_VariantCall::constant_data = nullptr;
	}
}

// --- the object layer ---

// Hands a call on an OBJECT value to its object.
static _FORCE_INLINE_ Variant _call_on_object(Object *p_object, const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return p_object->call(p_method, p_args, p_argcount, r_error);
}

static _FORCE_INLINE_ bool _object_has_method(const Object *p_object, const StringName &p_method) {
	return p_object->has_method(p_method);
}

// "(file name)" of the object's script when it is a script file, for the
// call error text.
static String _script_file_suffix(const Object *p_object) {
	Ref<Script> script = p_object->get_script();
	if (script.is_valid() && script->get_path().is_resource_file()) {
		return "(" + script->get_path().get_file() + ")";
	}
	return String();
}

// --- calls ---

void Variant::call_ptr(const StringName &p_method, const Variant **p_args, int p_argcount, Variant *r_ret, CallError &r_error) {
	Variant ret;

	if (type == Variant::OBJECT) {
		Object *obj = _get_obj_ptr();
		if (!obj) {
			// A null object value fails silently; a freed object is reported.
			if (_get_obj().rc) {
				ERR_PRINT("Attempted method call on a deleted object.");
			}
			r_error.error = CallError::CALL_ERROR_INSTANCE_IS_NULL;
			return;
		}
		ret = _call_on_object(obj, p_method, p_args, p_argcount, r_error);
	} else {
		r_error.error = CallError::CALL_OK;

		if (unlikely(!_VariantCall::type_funcs)) {
			r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
			return;
		}
		const Map<StringName, _VariantCall::BuiltinMethodRecord>::Element *E = _VariantCall::type_funcs[type].methods.find(p_method);
		if (!E) {
			r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
			return;
		}
		const _VariantCall::BuiltinMethodRecord &m = E->get();
		const int n = m.argument_count;

		if (p_argcount > n) {
			r_error.error = CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
			r_error.argument = n;
			return;
		}

		const Variant **args = p_args;
		const Variant *filled[8];
		if (p_argcount < n) {
			const int d = m.default_arguments.size();
			if (p_argcount < n - d) {
				r_error.error = CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
				r_error.argument = n - d;
				return;
			}
			ERR_FAIL_COND(p_argcount > 8);
			// Records hold at most five arguments, so the filled list fits.
			for (int i = 0; i < p_argcount; i++) {
				filled[i] = p_args[i];
			}
			const Variant *defaults = m.default_arguments.ptr();
			for (int i = p_argcount; i < n; i++) {
				filled[i] = &defaults[i - (n - d)];
			}
			args = filled;
		}

		if (n > 0) {
			const Variant::Type *types = m.argument_types.ptr();
			for (int i = 0; i < n; i++) {
				const Variant::Type t = types[i];
				if (t == Variant::NIL || t == args[i]->type) {
					continue;
				}
				if (!Variant::can_convert(args[i]->type, t)) {
					r_error.error = CallError::CALL_ERROR_INVALID_ARGUMENT;
					r_error.argument = i;
					r_error.expected = t;
					return;
				}
			}
		}

		m.function(ret, *this, args);
	}

	if (r_error.error == CallError::CALL_OK && r_ret) {
		if (r_ret->type == Variant::NIL) {
			// Every payload is relocatable (inline values, block pointers,
			// handles), so an empty result takes the local one over without
			// a copy and a release.
			memcpy(&r_ret->_data, &ret._data, sizeof(ret._data));
			r_ret->type = ret.type;
			ret.type = Variant::NIL;
		} else {
			*r_ret = ret;
		}
	}
}

Variant Variant::call(const StringName &p_method, const Variant **p_args, int p_argcount, CallError &r_error) {
	Variant ret;
	call_ptr(p_method, p_args, p_argcount, &ret, r_error);
	return ret;
}

Variant Variant::call(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	const Variant *argptr[8] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8 };
	int argc = 0;
	for (int i = 0; i < 8; i++) {
		if (argptr[i]->get_type() == Variant::NIL) {
			break;
		}
		argc++;
	}

	CallError error;
	Variant ret = call(p_method, argptr, argc, error);

	switch (error.error) {
		case CallError::CALL_ERROR_INVALID_ARGUMENT: {
			String err = "Invalid type for argument #" + itos(error.argument) + ", expected '" + Variant::get_type_name(error.expected) + "'.";
			ERR_PRINT(err);
		} break;
		case CallError::CALL_ERROR_INVALID_METHOD: {
			String err = "Invalid method '" + String(p_method) + "' for type '" + Variant::get_type_name(type) + "'.";
			ERR_PRINT(err);
		} break;
		case CallError::CALL_ERROR_TOO_MANY_ARGUMENTS: {
			String err = "Too many arguments for method '" + String(p_method) + "'";
			ERR_PRINT(err);
		} break;
		default: {
		}
	}

	return ret;
}

String Variant::get_call_error_text(Object *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, const CallError &p_error) {
	String err_text;

	if (p_error.error == CallError::CALL_ERROR_INVALID_ARGUMENT) {
		int errorarg = p_error.argument;
		// An index outside the given arguments is told like a missing array
		// instead of being read.
		if (p_argptrs && errorarg >= 0 && errorarg < p_argcount) {
			err_text = "Cannot convert argument " + itos(errorarg + 1) + " from " + Variant::get_type_name(p_argptrs[errorarg]->get_type()) + " to " + Variant::get_type_name(p_error.expected) + ".";
		} else {
			err_text = "Cannot convert argument " + itos(errorarg + 1) + " from [missing argptr, type unknown] to " + Variant::get_type_name(p_error.expected) + ".";
		}
	} else if (p_error.error == CallError::CALL_ERROR_TOO_MANY_ARGUMENTS || p_error.error == CallError::CALL_ERROR_TOO_FEW_ARGUMENTS) {
		err_text = "Method expected " + itos(p_error.argument) + " arguments, but called with " + itos(p_argcount) + ".";
	} else if (p_error.error == CallError::CALL_ERROR_INVALID_METHOD) {
		err_text = "Method not found.";
	} else if (p_error.error == CallError::CALL_ERROR_INSTANCE_IS_NULL) {
		err_text = "Instance is null";
	} else if (p_error.error == CallError::CALL_OK) {
		return "Call OK";
	}

	ERR_FAIL_NULL_V(p_base, "'" + String(p_method) + "': " + err_text);
	String class_name = p_base->get_class();
	class_name += _script_file_suffix(p_base);
	return "'" + class_name + "::" + String(p_method) + "': " + err_text;
}

// --- construction ---

Variant Variant::construct(const Variant::Type p_type, const Variant **p_args, int p_argcount, CallError &r_error, bool p_strict) {
	r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
	ERR_FAIL_INDEX_V(p_type, VARIANT_MAX, Variant());

	r_error.error = CallError::CALL_OK;
	if (p_argcount == 0) {
		switch (p_type) {
			case NIL:
				return Variant();
			case BOOL:
				return Variant(false);
			case INT:
				return 0;
			case REAL:
				return 0.0;
			case STRING:
				return String();
			case VECTOR2:
				return Vector2();
			case RECT2:
				return Rect2();
			case VECTOR3:
				return Vector3();
			case TRANSFORM2D:
				return Transform2D();
			case PLANE:
				return Plane();
			case QUAT:
				return Quat();
			case AABB:
				return ::AABB();
			case BASIS:
				return Basis();
			case TRANSFORM:
				return Transform();
			case COLOR:
				return Color();
			case NODE_PATH:
				return NodePath();
			case _RID:
				return RID();
			case OBJECT:
				return Variant((Object *)nullptr);
			case DICTIONARY:
				return Dictionary();
			case ARRAY:
				return Array();
			case POOL_BYTE_ARRAY:
				return PoolByteArray();
			case POOL_INT_ARRAY:
				return PoolIntArray();
			case POOL_REAL_ARRAY:
				return PoolRealArray();
			case POOL_STRING_ARRAY:
				return PoolStringArray();
			case POOL_VECTOR2_ARRAY:
				return PoolVector2Array();
			case POOL_VECTOR3_ARRAY:
				return PoolVector3Array();
			case POOL_COLOR_ARRAY:
				return PoolColorArray();
			default:
				return Variant();
		}
	}

	if (p_argcount == 1 && p_args[0]->type == p_type) {
		return *p_args[0];
	}

	if (p_argcount == 1 && (!p_strict || Variant::can_convert(p_args[0]->type, p_type))) {
		const Variant &arg = *p_args[0];
		switch (p_type) {
			case NIL:
				return Variant();
			case BOOL:
				return Variant(arg.booleanize());
			case INT:
				return (int64_t)arg;
			case REAL:
				return (double)arg;
			case STRING:
				return (String)arg;
			case VECTOR2:
				return (Vector2)arg;
			case RECT2:
				return (Rect2)arg;
			case VECTOR3:
				return (Vector3)arg;
			case TRANSFORM2D:
				return (Transform2D)arg;
			case PLANE:
				return (Plane)arg;
			case QUAT:
				return (Quat)arg;
			case AABB:
				return (::AABB)arg;
			case BASIS:
				return (Basis)arg;
			case TRANSFORM:
				return (Transform)arg;
			case COLOR:
				return arg.type == Variant::STRING ? Color::html(arg) : Color::hex(arg);
			case NODE_PATH:
				return (NodePath)arg;
			case _RID:
				return (RID)arg;
			case OBJECT:
				return Variant((Object *)arg);
			case DICTIONARY:
				return (Dictionary)arg;
			case ARRAY:
				return (Array)arg;
			case POOL_BYTE_ARRAY:
				return (PoolByteArray)arg;
			case POOL_INT_ARRAY:
				return (PoolIntArray)arg;
			case POOL_REAL_ARRAY:
				return (PoolRealArray)arg;
			case POOL_STRING_ARRAY:
				return (PoolStringArray)arg;
			case POOL_VECTOR2_ARRAY:
				return (PoolVector2Array)arg;
			case POOL_VECTOR3_ARRAY:
				return (PoolVector3Array)arg;
			case POOL_COLOR_ARRAY:
				return (PoolColorArray)arg;
			default:
				return Variant();
		}
	}

	// Several arguments, or one that strict mode refuses to convert.
	if (p_argcount < 0 || !_VariantCall::construct_funcs) {
		r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	for (const List<_VariantCall::BuiltinConstructorRecord>::Element *E = _VariantCall::construct_funcs[p_type].front(); E; E = E->next()) {
		const _VariantCall::BuiltinConstructorRecord &c = E->get();
		if (c.argument_count != p_argcount) {
			continue;
		}
		for (int i = 0; i < c.argument_count; i++) {
			if (!Variant::can_convert(p_args[i]->type, c.argument_types[i])) {
				r_error.error = CallError::CALL_ERROR_INVALID_ARGUMENT;
				r_error.argument = i;
				r_error.expected = c.argument_types[i];
				return Variant();
			}
		}
		Variant v;
		c.function(v, p_args);
		return v;
	}

	r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
	return Variant();
}

String Variant::get_construct_string() const {
	String vars;
	VariantWriter::write_to_string(*this, vars);
	return vars;
}

void Variant::construct_from_string(const String &p_string, Variant &r_value, ObjectConstruct p_obj_construct, void *p_construct_ud) {
	(void)p_string;
	(void)p_obj_construct;
	(void)p_construct_ud;
	r_value = Variant();
}

// --- queries ---

static _FORCE_INLINE_ const _VariantCall::BuiltinMethodRecord *_find_method(Variant::Type p_type, const StringName &p_method) {
	if (!_VariantCall::type_funcs) {
		return nullptr;
	}
	const Map<StringName, _VariantCall::BuiltinMethodRecord>::Element *E = _VariantCall::type_funcs[p_type].methods.find(p_method);
	return E ? &E->get() : nullptr;
}

bool Variant::has_method(const StringName &p_method) const {
	if (type == OBJECT) {
		Object *obj = _get_obj_ptr();
		if (!obj) {
			if (_get_obj().rc) {
				ERR_PRINT("Attempted method check on a deleted object.");
			}
			return false;
		}
		return _object_has_method(obj, p_method);
	}
	return _find_method(type, p_method) != nullptr;
}

void Variant::get_method_list(List<MethodInfo> *p_list) const {
	if (!_VariantCall::type_funcs) {
		return;
	}
	for (const Map<StringName, _VariantCall::BuiltinMethodRecord>::Element *E = _VariantCall::type_funcs[type].methods.front(); E; E = E->next()) {
		const _VariantCall::BuiltinMethodRecord &m = E->get();
		MethodInfo mi;
		mi.name = E->key();
		if (m.is_const) {
			mi.flags |= METHOD_FLAG_CONST;
		}
		for (int i = 0; i < m.argument_count; i++) {
			mi.arguments.push_back(PropertyInfo(m.argument_types[i], m.argument_names[i]));
		}
		mi.default_arguments = m.default_arguments;
		mi.return_info = PropertyInfo(m.result_type, m.has_result ? "ret" : "");
		p_list->push_back(mi);
	}
}

Vector<Variant::Type> Variant::get_method_argument_types(Variant::Type p_type, const StringName &p_method) {
	ERR_FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, Vector<Variant::Type>());
	const _VariantCall::BuiltinMethodRecord *m = _find_method(p_type, p_method);
	return m ? m->argument_types : Vector<Variant::Type>();
}

bool Variant::is_method_const(Variant::Type p_type, const StringName &p_method) {
	ERR_FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, false);
	const _VariantCall::BuiltinMethodRecord *m = _find_method(p_type, p_method);
	return m ? m->is_const : false;
}

Vector<StringName> Variant::get_method_argument_names(Variant::Type p_type, const StringName &p_method) {
	ERR_FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, Vector<StringName>());
	const _VariantCall::BuiltinMethodRecord *m = _find_method(p_type, p_method);
	return m ? m->argument_names : Vector<StringName>();
}

Variant::Type Variant::get_method_return_type(Variant::Type p_type, const StringName &p_method, bool *r_has_return) {
	ERR_FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, Variant::NIL);
	const _VariantCall::BuiltinMethodRecord *m = _find_method(p_type, p_method);
	if (!m) {
		return Variant::NIL;
	}
	if (r_has_return) {
		*r_has_return = m->has_result;
	}
	return m->result_type;
}

Vector<Variant> Variant::get_method_default_arguments(Variant::Type p_type, const StringName &p_method) {
	ERR_FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, Vector<Variant>());
	const _VariantCall::BuiltinMethodRecord *E = _find_method(p_type, p_method);
	ERR_FAIL_COND_V(!E, Vector<Variant>());
	return E->default_arguments;
}

void Variant::get_constructor_list(Variant::Type p_type, List<MethodInfo> *p_list) {
	ERR_FAIL_INDEX(p_type, VARIANT_MAX);

	if (_VariantCall::construct_funcs) {
		for (const List<_VariantCall::BuiltinConstructorRecord>::Element *E = _VariantCall::construct_funcs[p_type].front(); E; E = E->next()) {
			const _VariantCall::BuiltinConstructorRecord &c = E->get();
			MethodInfo mi;
			mi.name = Variant::get_type_name(p_type);
			mi.return_info.type = p_type;
			for (int i = 0; i < c.argument_count; i++) {
				mi.arguments.push_back(PropertyInfo(c.argument_types[i], c.argument_names[i]));
			}
			p_list->push_back(mi);
		}
	}

	// One conversion entry per type that converts to this one.
	for (int i = 0; i < VARIANT_MAX; i++) {
		if (i == p_type || !Variant::can_convert(Variant::Type(i), p_type)) {
			continue;
		}
		MethodInfo mi;
		mi.name = Variant::get_type_name(p_type);
		mi.return_info.type = p_type;
		mi.arguments.push_back(PropertyInfo(Variant::Type(i), "from"));
		p_list->push_back(mi);
	}
}

void Variant::get_constants_for_type(Variant::Type p_type, List<StringName> *p_constants) {
	ERR_FAIL_INDEX(p_type, Variant::VARIANT_MAX);
	if (!_VariantCall::constant_data) {
		return;
	}
	const _VariantCall::TypeConstants &cd = _VariantCall::constant_data[p_type];
	for (const List<StringName>::Element *E = cd.int_names_in_order.front(); E; E = E->next()) {
		p_constants->push_back(E->get());
	}
	for (const List<StringName>::Element *E = cd.variant_names_in_order.front(); E; E = E->next()) {
		p_constants->push_back(E->get());
	}
}

bool Variant::has_constant(Variant::Type p_type, const StringName &p_value) {
	ERR_FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, false);
	if (!_VariantCall::constant_data) {
		return false;
	}
	const _VariantCall::TypeConstants &cd = _VariantCall::constant_data[p_type];
	return cd.int_values.has(p_value) || cd.variant_values.has(p_value);
}

Variant Variant::get_constant_value(Variant::Type p_type, const StringName &p_value, bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
	ERR_FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, 0);
	if (!_VariantCall::constant_data) {
		return -1;
	}
	const _VariantCall::TypeConstants &cd = _VariantCall::constant_data[p_type];

	const Map<StringName, int32_t>::Element *E = cd.int_values.find(p_value);
	if (!E) {
		const Map<StringName, Variant>::Element *F = cd.variant_values.find(p_value);
		if (F) {
			if (r_valid) {
				*r_valid = true;
			}
			return F->get();
		}
		return -1;
	}
	if (r_valid) {
		*r_valid = true;
	}
	return E->get();
}

// --- formatting ---

String vformat(const String &p_text, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *values[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	Array args;
	for (int i = 0; i < 5; i++) {
		// The first NIL ends the values.
		if (values[i]->get_type() == Variant::NIL) {
			break;
		}
		args.push_back(*values[i]);
	}

	bool error = false;
	String fmt = p_text.sprintf(args, &error);

	ERR_FAIL_COND_V_MSG(error, String(), fmt);

	return fmt;
}
