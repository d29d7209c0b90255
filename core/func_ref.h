#ifndef FUNC_REF_H
#define FUNC_REF_H

#include "core/reference.h"

// A method of another object, kept by the object's instance id and the
// method's name so that it can be called later. A freed target makes the
// reference invalid instead of dangling: calls then fail cleanly.
class FuncRef : public Reference {
	QNCLASS(FuncRef, Reference);

	ObjectID id = 0; // 0 until an instance is set.
	StringName function;

protected:
	static void _bind_methods();

public:
	// Fills r_error with CALL_NULL_INSTANCE, silently, when there is no live
	// target; otherwise the target's own call reports through r_error.
	Variant call_func(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// Prints what went wrong and returns NIL when there is no live target.
	Variant call_funcv(const Array &p_args);
	// A null object is refused and the previous target kept.
	void set_instance(Object *p_obj);
	void set_function(const StringName &p_func);
	StringName get_function();
	// The target is alive and has the method.
	bool is_valid() const;

	FuncRef() {}
};

#endif // FUNC_REF_H
