#ifndef METHOD_BIND_EXT_GEN_H
#define METHOD_BIND_EXT_GEN_H

// The part of the typed bind family that is specific to binds of six to
// thirteen arguments: their report of a call on no object names this file.

#include "core/error_macros.h"
#include "core/variant.h"

class Object;

struct MethodBindExtGen {
	static Variant call(Object *instance) {
		ERR_FAIL_COND_V(!instance, Variant());
		return Variant();
	}
};

#endif // METHOD_BIND_EXT_GEN_H
