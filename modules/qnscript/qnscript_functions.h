#ifndef QNSCRIPT_FUNCTIONS_H
#define QNSCRIPT_FUNCTIONS_H

#include "core/property_info.h"
#include "core/variant.h"

// The built-in functions that scripts call by plain name. The ids are stored
// in compiled code and token buffers, so their order never changes.
class QNScriptFunctions {
public:
	// A fixed underlying type: ids read from outside may be out of range.
	enum Function : int {
		MATH_SIN,
		MATH_COS,
		MATH_TAN,
		MATH_SINH,
		MATH_COSH,
		MATH_TANH,
		MATH_ASIN,
		MATH_ACOS,
		MATH_ATAN,
		MATH_ATAN2,
		MATH_SQRT,
		MATH_FMOD,
		MATH_FPOSMOD,
		MATH_POSMOD,
		MATH_FLOOR,
		MATH_CEIL,
		MATH_ROUND,
		MATH_ABS,
		MATH_SIGN,
		MATH_POW,
		MATH_LOG,
		MATH_EXP,
		MATH_ISNAN,
		MATH_ISINF,
		MATH_ISEQUALAPPROX,
		MATH_ISZEROAPPROX,
		MATH_EASE,
		MATH_DECIMALS,
		MATH_STEP_DECIMALS,
		MATH_STEPIFY,
		MATH_LERP,
		MATH_LERP_ANGLE,
		MATH_INVERSE_LERP,
		MATH_RANGE_LERP,
		MATH_SMOOTHSTEP,
		MATH_MOVE_TOWARD,
		MATH_DECTIME,
		MATH_RANDOMIZE,
		MATH_RAND,
		MATH_RANDF,
		MATH_RANDOM,
		MATH_SEED,
		MATH_RANDSEED,
		MATH_DEG2RAD,
		MATH_RAD2DEG,
		MATH_LINEAR2DB,
		MATH_DB2LINEAR,
		MATH_POLAR2CARTESIAN,
		MATH_CARTESIAN2POLAR,
		MATH_WRAP,
		MATH_WRAPF,
		LOGIC_MAX,
		LOGIC_MIN,
		LOGIC_CLAMP,
		LOGIC_NEAREST_PO2,
		OBJ_WEAKREF,
		FUNC_FUNCREF,
		TYPE_CONVERT,
		TYPE_OF,
		TYPE_EXISTS,
		TEXT_CHAR,
		TEXT_ORD,
		TEXT_STR,
		TEXT_PRINT,
		TEXT_PRINT_TABBED,
		TEXT_PRINT_SPACED,
		TEXT_PRINTERR,
		TEXT_PRINTRAW,
		TEXT_PRINT_DEBUG,
		PUSH_ERROR,
		PUSH_WARNING,
		VAR_TO_STR,
		STR_TO_VAR,
		VAR_TO_BYTES,
		BYTES_TO_VAR,
		GEN_RANGE,
		RESOURCE_LOAD,
		INST2DICT,
		DICT2INST,
		VALIDATE_JSON,
		PARSE_JSON,
		TO_JSON,
		HASH,
		COLOR8,
		COLORN,
		PRINT_STACK,
		GET_STACK,
		INSTANCE_FROM_ID,
		LEN,
		IS_INSTANCE_VALID,
		DEEP_EQUAL,
		FUNC_MAX
	};

	// The name scripts use; "" (with an index error) for an id outside the table.
	static const char *get_func_name(Function p_func);
	// Whether a call with constant arguments gives the same result at parse
	// time as at run time, so the parser may fold it.
	static bool is_deterministic(Function p_func);
	// The id whose name is p_name (as a run of p_len characters), or FUNC_MAX.
	static Function find_function(const wchar_t *p_name, int p_len);
	// The description tools show and the parser infers types from; it does
	// not bind what call() accepts.
	static MethodInfo get_info(Function p_func);
	// Runs one built-in. A failure sets r_error; when r_ret then holds a
	// String, that String explains it. Arguments are read before r_ret is
	// written, so r_ret may be one of them.
	static void call(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);
};

#endif // QNSCRIPT_FUNCTIONS_H
