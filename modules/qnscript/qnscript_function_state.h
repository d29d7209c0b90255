#ifndef QNSCRIPT_FUNCTION_STATE_H
#define QNSCRIPT_FUNCTION_STATE_H

#include "core/reference.h"
#include "core/self_list.h"
#include "modules/qnscript/qnscript_function.h"

// A call suspended by a yield. "resume" (or the signal the yield waits for)
// continues it once; when it ends without yielding again, "completed" is
// emitted with its return value on the state that its first caller holds.
class QNScriptFunctionState : public Reference {
	QNCLASS(QNScriptFunctionState, Reference);

	friend class QNScriptFunction;
	friend class QNScript;
	friend class QNScriptInstance;

	QNScriptFunction *function = nullptr; // Not owned; null once resumed.
	QNScriptFunction::CallState state;
	Ref<QNScriptFunctionState> first_state;

	// Links in the pending lists of the function's script and of the
	// instance the call ran on; both under the language lock.
	SelfList<QNScriptFunctionState> scripts_list;
	SelfList<QNScriptFunctionState> instances_list;

protected:
	static void _bind_methods();

public:
	// Releases the saved stack values: the script or the instance of the
	// call went away.
	void _clear_stack();

	bool is_valid(bool p_extended_check = false) const;
	Variant resume(const Variant &p_arg = Variant());
	// Bound to the signal of a signal yield: the signal's arguments, then
	// this state.
	Variant _signal_callback(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	QNScriptFunctionState();
	~QNScriptFunctionState() override;
};

#endif // QNSCRIPT_FUNCTION_STATE_H
