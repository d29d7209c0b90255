#include "modules/qnscript/qnscript_function_state.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/os/thread.h"
#include "core/script_debugger.h"
#include "modules/qnscript/qnscript.h"

#include <utility>

QNScriptFunctionState::QNScriptFunctionState()
    : scripts_list(this), instances_list(this) {}

QNScriptFunctionState::~QNScriptFunctionState() {
	_clear_stack();
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	if (lang) {
		MutexLock<Mutex> guard(lang->lock);
		scripts_list.remove_from_list();
		instances_list.remove_from_list();
	} else {
		scripts_list.remove_from_list();
		instances_list.remove_from_list();
	}
}

void QNScriptFunctionState::_clear_stack() {
	if (state.stack_size == 0) {
		return;
	}
	// The values move out before any is dropped: dropping one may drop the
	// last reference to this state, which must then find nothing left.
	const int count = state.stack_size;
	state.stack_size = 0;
	Variant *stack = (Variant *)state.stack.ptrw();
	Vector<Variant> values;
	values.resize(count);
	Variant *w = values.ptrw();
	for (int i = 0; i < count; i++) {
		if (stack[i].get_type() != Variant::NIL) {
			w[i] = std::move(stack[i]);
		}
	}
	values.clear();
}

bool QNScriptFunctionState::is_valid(bool p_extended_check) const {
	if (!function) {
		return false;
	}
	if (p_extended_check) {
		QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
		ERR_FAIL_NULL_V(lang, false);
		MutexLock<Mutex> guard(lang->lock);
		if (!scripts_list.in_list()) {
			return false;
		}
		if (state.instance && !instances_list.in_list()) {
			return false;
		}
	}
	return true;
}

Variant QNScriptFunctionState::resume(const Variant &p_arg) {
	ERR_FAIL_COND_V(!function, Variant());
	QNScriptLanguage *lang = QNScriptLanguage::get_singleton();
	ERR_FAIL_NULL_V(lang, Variant());
	{
		MutexLock<Mutex> guard(lang->lock);
		if (!scripts_list.in_list()) {
			ERR_FAIL_V_MSG(Variant(), "Resumed function '" + String(state.function_name) + "()' after yield, but script is gone. At script: " + state.script_path + ":" + itos(state.line));
		}
		if (state.instance && !instances_list.in_list()) {
			ERR_FAIL_V_MSG(Variant(), "Resumed function '" + String(state.function_name) + "()' after yield, but class instance is gone. At script: " + state.script_path + ":" + itos(state.line));
		}
		scripts_list.remove_from_list();
		instances_list.remove_from_list();
	}

	// The resumed call runs on this state's buffer: whoever held the state
	// may let it go while the call runs.
	Ref<QNScriptFunctionState> keep(this);

	state.result = p_arg;
	Variant::CallError err;
	Variant ret = function->call(nullptr, nullptr, 0, err, &state);

	bool completed = true;
	// Yielded again: the new state leads back to the one the first caller
	// holds, which is where "completed" will be emitted.
	QNScriptFunctionState *next = Object::cast_to<QNScriptFunctionState>(ret.operator Object *());
	if (next && next->function == function) {
		completed = false;
		next->first_state = first_state.is_valid() ? first_state : Ref<QNScriptFunctionState>(this);
	}

	function = nullptr;
	state.result = Variant();

	if (completed) {
		if (first_state.is_valid()) {
			first_state->emit_signal("completed", ret);
		} else {
			emit_signal("completed", ret);
		}

		// The resumed call left its record on the debugger's call stack.
		ScriptDebugger *debugger = ScriptDebugger::get_singleton();
		if (debugger && Thread::get_caller_id() == Thread::get_main_id()) {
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
	}

	return ret;
}

Variant QNScriptFunctionState::_signal_callback(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	if (p_argcount == 0) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 1;
		return Variant();
	}

	Variant arg;
	if (p_argcount == 2) {
		arg = *p_args[0];
	} else if (p_argcount > 2) {
		Array extra_args;
		for (int i = 0; i < p_argcount - 1; i++) {
			extra_args.push_back(*p_args[i]);
		}
		arg = extra_args;
	}

	Ref<QNScriptFunctionState> self(Object::cast_to<QNScriptFunctionState>(p_args[p_argcount - 1]->operator Object *()));
	if (self.is_null()) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = p_argcount - 1;
		r_error.expected = Variant::OBJECT;
		return Variant();
	}
	return resume(arg);
}

void QNScriptFunctionState::_bind_methods() {
	ClassDB::bind_method(D_METHOD("resume", "arg"), &QNScriptFunctionState::resume, DEFVAL(Variant()));
	ClassDB::bind_method(D_METHOD("is_valid", "extended_check"), &QNScriptFunctionState::is_valid, DEFVAL(false));
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "_signal_callback", &QNScriptFunctionState::_signal_callback, MethodInfo("_signal_callback"));

	ADD_SIGNAL(MethodInfo("completed", PropertyInfo(Variant::NIL, "result", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NIL_MEANS_ANY)));
}
