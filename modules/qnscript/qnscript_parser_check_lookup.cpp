#include "core/class_db.h"
#include "core/method_bind.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_parser.h"

// Member and method lookup along a type's inheritance: classes of this file
// first, then compiled scripts, other scripts and last the engine class.

// Group and category headers sit in property lists but are no properties.
static bool _is_property_header(const PropertyInfo &p_property) {
	return p_property.usage & (PROPERTY_USAGE_GROUP | PROPERTY_USAGE_CATEGORY);
}

// The name the class table knows an engine class by, or empty.
static StringName _known_native_class(const StringName &p_name) {
	if (ClassDB::class_exists(p_name)) {
		return p_name;
	}
	const StringName underscored = "_" + String(p_name);
	if (ClassDB::class_exists(underscored)) {
		return underscored;
	}
	return StringName();
}

bool QNScriptParser::_get_native_member_type(const StringName &p_class, const StringName &p_member, bool p_properties, DataType &r_member_type) const {
	bool found = false;
	const int constant = ClassDB::get_integer_constant(p_class, p_member, &found);
	(void)constant;
	if (found) {
		r_member_type = DataType();
		r_member_type.has_type = true;
		r_member_type.is_constant = true;
		r_member_type.kind = DataType::BUILTIN;
		r_member_type.builtin_type = Variant::INT;
		return true;
	}
	if (!p_properties) {
		return false;
	}
	List<PropertyInfo> properties;
	ClassDB::get_property_list(p_class, &properties);
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		const PropertyInfo &property = E->get();
		if (_is_property_header(property) || property.name != String(p_member)) {
			continue;
		}
		const StringName getter = ClassDB::get_property_getter(p_class, p_member);
		if (getter != StringName()) {
			MethodBind *method = ClassDB::get_method(p_class, getter);
			r_member_type = method ? _type_from_property(method->get_return_info()) : DataType();
		} else {
			r_member_type = _type_from_property(property);
		}
		return true;
	}
	return false;
}

bool QNScriptParser::_get_member_type(const DataType &p_base_type, const StringName &p_member, DataType &r_member_type, bool *r_is_static) const {
	DataType base_type = p_base_type;

	while (base_type.kind == DataType::CLASS && base_type.class_type) {
		ClassNode *base = base_type.class_type;
		const Map<StringName, ClassNode::Constant>::Element *C = base->constant_expressions.find(p_member);
		if (C) {
			if (r_is_static) {
				*r_is_static = true;
			}
			r_member_type = C->get().expression ? C->get().expression->get_datatype() : DataType();
			return true;
		}
		if (base_type.is_meta_type) {
			for (int i = 0; i < base->subclasses.size(); i++) {
				if (base->subclasses[i]->name == p_member) {
					DataType inner;
					inner.kind = DataType::CLASS;
					inner.class_type = base->subclasses[i];
					inner.has_type = true;
					inner.is_constant = true;
					inner.is_meta_type = true;
					r_member_type = inner;
					return true;
				}
			}
		} else {
			for (int i = 0; i < base->variables.size(); i++) {
				if (base->variables[i].identifier == p_member) {
					r_member_type = base->variables[i].data_type;
					base->variables.write[i].usages++;
					return true;
				}
			}
		}
		base_type = base->base_type;
	}

	Ref<QNScript> qns;
	Ref<Script> scr;
	StringName native;
	if (base_type.kind == DataType::QNSCRIPT) {
		qns = base_type.script_type;
		if (qns.is_null() || !qns->is_valid()) {
			return false;
		}
	} else if (base_type.kind == DataType::SCRIPT) {
		scr = base_type.script_type;
	} else if (base_type.kind == DataType::NATIVE) {
		native = base_type.native_type;
	}

	while (qns.is_valid()) {
		const Map<StringName, Variant>::Element *K = qns->constants.find(p_member);
		if (K) {
			r_member_type = _type_from_variant(K->get());
			return true;
		}
		if (!base_type.is_meta_type) {
			const Map<StringName, QNScript::MemberSlot>::Element *M = qns->member_indices.find(p_member);
			if (M) {
				r_member_type = _type_from_qntype(M->get().data_type);
				return true;
			}
		}
		native = qns->get_instance_base_type();
		if (qns->get_base().is_null()) {
			break;
		}
		qns = qns->get_base();
		scr = qns->get_base_script();
		const bool meta = base_type.is_meta_type;
		base_type = _type_from_variant(Variant(scr.ptr()));
		base_type.is_meta_type = meta;
	}

	while (scr.is_valid()) {
		Map<StringName, Variant> constants;
		scr->get_constants(&constants);
		const Map<StringName, Variant>::Element *K = constants.find(p_member);
		if (K) {
			r_member_type = _type_from_variant(K->get());
			return true;
		}
		List<PropertyInfo> properties;
		scr->get_script_property_list(&properties);
		for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
			if (!_is_property_header(E->get()) && E->get().name == String(p_member)) {
				r_member_type = _type_from_property(E->get());
				return true;
			}
		}
		base_type = _type_from_variant(Variant(scr.ptr()));
		native = scr->get_instance_base_type();
		scr = scr->get_base_script();
	}

	if (native == StringName()) {
		return false;
	}
	const StringName native_class = _known_native_class(native);
	if (native_class == StringName()) {
		if (check_types) {
			ERR_PRINT("Parser bug: Class \"" + String(native) + "\" not found. Method failed. Returning: false");
		}
		return false;
	}
	if (_get_native_member_type(native_class, p_member, !base_type.is_meta_type, r_member_type)) {
		return true;
	}

	// A script named as a type also shows the members of the script object.
	if (p_base_type.is_meta_type && (p_base_type.kind == DataType::SCRIPT || p_base_type.kind == DataType::QNSCRIPT) && p_base_type.script_type.is_valid()) {
		return _get_native_member_type(p_base_type.script_type->get_class_name(), p_member, true, r_member_type);
	}
	return false;
}

// The signature of an engine method, as scripts see it.
void QNScriptParser::_signature_from_method_bind(const MethodBind *p_method, DataType &r_return_type, List<DataType> &r_arg_types, int &r_default_arg_count, bool &r_vararg) const {
	r_default_arg_count = p_method->get_default_argument_count();
	// The script a native object holds is whatever was set on it.
	r_return_type = p_method->get_name() == "get_script" ? DataType() : _type_from_property(p_method->get_return_info(), false);
	if (p_method->takes_varargs()) {
		r_vararg = true;
	}
	for (int i = 0; i < p_method->get_argument_count(); i++) {
		r_arg_types.push_back(_type_from_property(p_method->get_argument_info(i)));
	}
}

void QNScriptParser::_signature_from_method_info(const MethodInfo &p_info, DataType &r_return_type, List<DataType> &r_arg_types, int &r_default_arg_count) const {
	r_default_arg_count = p_info.default_arguments.size();
	r_return_type = _type_from_property(p_info.return_info, false);
	for (const List<PropertyInfo>::Element *E = p_info.arguments.front(); E; E = E->next()) {
		r_arg_types.push_back(_type_from_property(E->get()));
	}
}

bool QNScriptParser::_get_native_virtual_signature(const StringName &p_class, const StringName &p_function, DataType &r_return_type, List<DataType> &r_arg_types, int &r_default_arg_count, bool &r_vararg) const {
	List<MethodInfo> virtuals;
	ClassDB::get_virtual_methods(p_class, &virtuals);
	for (const List<MethodInfo>::Element *E = virtuals.front(); E; E = E->next()) {
		const MethodInfo &mi = E->get();
		if (mi.name != String(p_function)) {
			continue;
		}
		_signature_from_method_info(mi, r_return_type, r_arg_types, r_default_arg_count);
		if (mi.flags & METHOD_FLAG_VARARG) {
			r_vararg = true;
		}
		return true;
	}
	return false;
}

bool QNScriptParser::_get_function_signature(DataType &p_base_type, const StringName &p_function, DataType &r_return_type, List<DataType> &r_arg_types, int &r_default_arg_count, bool &r_static, bool &r_vararg) const {
	r_static = false;
	r_default_arg_count = 0;
	const DataType original_type = p_base_type;

	FunctionNode *found = nullptr;
	while (!found && p_base_type.kind == DataType::CLASS && p_base_type.class_type) {
		ClassNode *base = p_base_type.class_type;
		for (int i = 0; i < base->static_functions.size(); i++) {
			if (base->static_functions[i]->name == p_function) {
				found = base->static_functions[i];
				r_static = true;
				break;
			}
		}
		if (!found && !p_base_type.is_meta_type) {
			for (int i = 0; i < base->functions.size(); i++) {
				if (base->functions[i]->name == p_function) {
					found = base->functions[i];
					break;
				}
			}
		}
		p_base_type = base->base_type;
	}
	if (found) {
		r_return_type = found->get_datatype();
		for (int i = 0; i < found->argument_types.size(); i++) {
			r_arg_types.push_back(found->argument_types[i]);
		}
		r_default_arg_count = found->default_values.size();
		return true;
	}

	Ref<QNScript> qns;
	Ref<Script> scr;
	StringName native;
	if (p_base_type.kind == DataType::NATIVE) {
		native = p_base_type.native_type;
	} else if (p_base_type.kind == DataType::SCRIPT) {
		scr = p_base_type.script_type;
	} else if (p_base_type.kind == DataType::QNSCRIPT) {
		qns = p_base_type.script_type;
		if (qns.is_null() || !qns->is_valid()) {
			return false;
		}
	}

	while (qns.is_valid()) {
		native = qns->get_instance_base_type();
		const Map<StringName, QNScriptFunction *>::Element *F = qns->member_functions.find(p_function);
		if (F && F->get()) {
			const QNScriptFunction *func = F->get();
			r_static = func->is_static();
			r_default_arg_count = func->get_default_argument_count();
			r_return_type = _type_from_qntype(func->get_return_type());
			for (int i = 0; i < func->get_argument_count(); i++) {
				r_arg_types.push_back(_type_from_qntype(func->get_argument_type(i)));
			}
			return true;
		}
		qns = qns->get_base();
	}

	while (scr.is_valid()) {
		native = scr->get_instance_base_type();
		const MethodInfo mi = scr->get_method_info(p_function);
		// An empty description is how a script says it has no such method.
		if (!mi.name.empty()) {
			_signature_from_method_info(mi, r_return_type, r_arg_types, r_default_arg_count);
			return true;
		}
		scr = scr->get_base_script();
	}

	if (native == StringName()) {
		return false;
	}
	const StringName native_class = _known_native_class(native);
	if (native_class == StringName()) {
		if (check_types) {
			ERR_PRINT("Parser bug: Class '" + String(native) + "' not found. Method failed. Returning: false");
		}
		return false;
	}

	MethodBind *method = ClassDB::get_method(native_class, p_function);
	if (method) {
		_signature_from_method_bind(method, r_return_type, r_arg_types, r_default_arg_count, r_vararg);
		return true;
	}
	if (_get_native_virtual_signature(native_class, p_function, r_return_type, r_arg_types, r_default_arg_count, r_vararg)) {
		return true;
	}

	// A script named as a type answers the methods of the script object,
	// which need no instance.
	if (original_type.is_meta_type && p_function != StringName("new") && (original_type.kind == DataType::SCRIPT || original_type.kind == DataType::QNSCRIPT) && original_type.script_type.is_valid()) {
		const StringName script_class = original_type.script_type->get_class_name();
		method = ClassDB::get_method(script_class, p_function);
		if (method) {
			r_static = true;
			_signature_from_method_bind(method, r_return_type, r_arg_types, r_default_arg_count, r_vararg);
			return true;
		}
		if (_get_native_virtual_signature(script_class, p_function, r_return_type, r_arg_types, r_default_arg_count, r_vararg)) {
			r_static = true;
			return true;
		}
	}
	return false;
}
