#include "core/object.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/message_queue.h"
#include "core/reference.h"
#include "core/script_language.h"

// "free" is compared by identity with the interned core name; before the
// core names exist (a process that never set them up), by text.
bool Object::_is_free_method(const StringName &p_method) {
	const CoreStringNames *names = CoreStringNames::get_singleton();
	return names ? p_method == names->free : p_method == "free";
}

// The leading arguments that are not NIL, as pointers to the caller's values.
static int _count_arguments(const Variant *const *p_candidates, const Variant **r_args) {
	int argc = 0;
	for (int i = 0; i < 8; i++) {
		if (p_candidates[i]->get_type() == Variant::NIL) {
			break;
		}
		r_args[argc++] = p_candidates[i];
	}
	return argc;
}

// --- calls ---

Variant Object::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;

	if (_is_free_method(p_method)) {
		if (p_argcount != 0) {
			r_error.argument = 0;
			r_error.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
			return Variant();
		}
		if (Object::cast_to<Reference>(this)) {
			r_error.argument = 0;
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			ERR_FAIL_V_MSG(Variant(), "Can't 'free' a reference.");
		}
		// A call into the object is still running on some stack.
		if (_lock_index.get() > 1) {
			r_error.argument = 0;
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			ERR_FAIL_V_MSG(Variant(), "Object is locked and can't be freed.");
		}
		// Nothing of the object may be touched after this.
		memdelete(this);
		r_error.error = Variant::CallError::CALL_OK;
		return Variant();
	}

	Variant ret;
	// Not raised while the constructor runs (0): then it is not lowered
	// either, instead of wrapping round.
	const bool locked = _lock_index.conditional_increment() != 0;

	if (script_instance) {
		ret = script_instance->call(p_method, p_args, p_argcount, r_error);
		switch (r_error.error) {
			case Variant::CallError::CALL_OK:
			case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT:
			case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
			case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
				// The script has the method: its answer is final.
				if (locked) {
					_lock_index.decrement();
				}
				return ret;
			default:
				break;
		}
	}

	MethodBind *method = ClassDB::get_method(get_class_name(), p_method);
	if (method) {
		ret = method->call(this, p_args, p_argcount, r_error);
	} else {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	}

	if (locked) {
		_lock_index.decrement();
	}
	return ret;
}

Variant Object::call(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	const Variant *candidates[8] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8 };
	const Variant *args[8];
	int argc = _count_arguments(candidates, args);
	Variant::CallError error;
	return call(p_method, args, argc, error);
}

void Object::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	if (_is_free_method(p_method)) {
		ERR_FAIL_COND_MSG(Object::cast_to<Reference>(this), "Can't 'free' a reference.");
		ERR_FAIL_COND_MSG(_lock_index.get() > 1, "Object is locked and can't be freed.");
		memdelete(this);
		return;
	}

	const bool locked = _lock_index.conditional_increment() != 0;

	if (script_instance) {
		script_instance->call_multilevel(p_method, p_args, p_argcount);
	}

	MethodBind *method = ClassDB::get_method(get_class_name(), p_method);
	if (method) {
		Variant::CallError error;
		method->call(this, p_args, p_argcount, error);
		_test_call_error(p_method, error);
	}

	if (locked) {
		_lock_index.decrement();
	}
}

void Object::call_multilevel(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	const Variant *candidates[8] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8 };
	const Variant *args[8];
	int argc = _count_arguments(candidates, args);
	call_multilevel(p_method, args, argc);
}

void Object::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	MethodBind *method = ClassDB::get_method(get_class_name(), p_method);

	const bool locked = _lock_index.conditional_increment() != 0;

	if (method) {
		Variant::CallError error;
		method->call(this, p_args, p_argcount, error);
		_test_call_error(p_method, error);
	}

	if (script_instance) {
		script_instance->call_multilevel_reversed(p_method, p_args, p_argcount);
	}

	if (locked) {
		_lock_index.decrement();
	}
}

Variant Object::callv(const StringName &p_method, const Array &p_args) {
	const int argc = p_args.size();
	Vector<const Variant *> argptrs;
	argptrs.resize(argc);
	for (int i = 0; i < argc; i++) {
		argptrs.write[i] = &p_args[i];
	}
	const Variant **args = argc ? argptrs.ptrw() : nullptr;

	Variant::CallError ce;
	Variant ret = call(p_method, args, argc, ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		ERR_FAIL_V_MSG(Variant(), "Error calling method from 'callv': " + Variant::get_call_error_text(this, p_method, args, argc, ce) + ".");
	}
	return ret;
}

void Object::call_deferred(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	MessageQueue *queue = MessageQueue::get_singleton();
	ERR_FAIL_NULL(queue);
	queue->push_call(this, p_method, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5, p_arg6, p_arg7, p_arg8);
}

void Object::set_deferred(const StringName &p_property, const Variant &p_value) {
	MessageQueue *queue = MessageQueue::get_singleton();
	ERR_FAIL_NULL(queue);
	queue->push_set(this, p_property, p_value);
}

bool Object::has_method(const StringName &p_method) const {
	if (_is_free_method(p_method)) {
		return true;
	}
	if (script_instance && script_instance->has_method(p_method)) {
		return true;
	}
	return ClassDB::get_method(get_class_name(), p_method) != nullptr;
}

void Object::_test_call_error(const StringName &p_method, const Variant::CallError &p_error) {
	switch (p_error.error) {
		case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT:
			ERR_FAIL_MSG("Error calling function: " + String(p_method) + " - Invalid type for argument " + itos(p_error.argument) + ", expected " + Variant::get_type_name(p_error.expected) + ".");
			break;
		case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
			ERR_FAIL_MSG("Error calling function: " + String(p_method) + " - Too many arguments, expected " + itos(p_error.argument) + ".");
			break;
		case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
			ERR_FAIL_MSG("Error calling function: " + String(p_method) + " - Too few arguments, expected " + itos(p_error.argument) + ".");
			break;
		default:
			break;
	}
}

// --- notifications and text form ---

void Object::notification(int p_notification, bool p_reversed) {
	_notification_chain(p_notification, p_reversed);
	// The script instance is told last in both directions.
	if (script_instance) {
		script_instance->notification(p_notification);
	}
}

String Object::to_string() {
	if (script_instance) {
		bool valid = false;
		String ret = script_instance->to_string(&valid);
		if (valid) {
			return ret;
		}
	}
	return "[" + get_class() + ":" + itos(get_instance_id()) + "]";
}

// --- script-facing variadic entry points ---

Variant Object::_call_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (p_argcount < 1) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 0;
		return Variant();
	}

	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING;
		return Variant();
	}

	StringName method = *p_args[0];
	return call(method, &p_args[1], p_argcount - 1, r_error);
}

Variant Object::_call_deferred_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (p_argcount < 1) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 0;
		return Variant();
	}

	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING;
		return Variant();
	}

	r_error.error = Variant::CallError::CALL_OK;

	MessageQueue *queue = MessageQueue::get_singleton();
	ERR_FAIL_NULL_V(queue, Variant());

	StringName method = *p_args[0];
	// The queued call holds the id, not the object.
	queue->push_call(get_instance_id(), method, &p_args[1], p_argcount - 1, true);
	return Variant();
}
