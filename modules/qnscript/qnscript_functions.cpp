#include "modules/qnscript/qnscript_functions.h"

#include "core/error_macros.h"

#include <string.h>

static const char *const func_names[QNScriptFunctions::FUNC_MAX] = {
	"sin", "cos", "tan", "sinh", "cosh", "tanh", "asin", "acos", "atan", "atan2",
	"sqrt", "fmod", "fposmod", "posmod", "floor", "ceil", "round", "abs", "sign", "pow",
	"log", "exp", "is_nan", "is_inf", "is_equal_approx", "is_zero_approx", "ease", "decimals", "step_decimals", "stepify",
	"lerp", "lerp_angle", "inverse_lerp", "range_lerp", "smoothstep", "move_toward", "dectime", "randomize", "randi", "randf",
	"rand_range", "seed", "rand_seed", "deg2rad", "rad2deg", "linear2db", "db2linear", "polar2cartesian", "cartesian2polar", "wrapi",
	"wrapf", "max", "min", "clamp", "nearest_po2", "weakref", "funcref", "convert", "typeof", "type_exists",
	"char", "ord", "str", "print", "printt", "prints", "printerr", "printraw", "print_debug", "push_error",
	"push_warning", "var2str", "str2var", "var2bytes", "bytes2var", "range", "load", "inst2dict", "dict2inst", "validate_json",
	"parse_json", "to_json", "hash", "Color8", "ColorN", "print_stack", "get_stack", "instance_from_id", "len", "is_instance_valid",
	"deep_equal"
};

const char *QNScriptFunctions::get_func_name(Function p_func) {
	// Unsigned, so a negative id counts as outside the table.
	if (unlikely(unsigned(p_func) >= unsigned(FUNC_MAX))) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, int64_t(p_func), int64_t(FUNC_MAX), "p_func", "FUNC_MAX");
		return "";
	}
	return func_names[p_func];
}

bool QNScriptFunctions::is_deterministic(Function p_func) {
	switch (p_func) {
		case MATH_ISEQUALAPPROX:
		case MATH_ISZEROAPPROX:
		case MATH_LERP_ANGLE:
			return false;
		default:
			break;
	}
	return (p_func >= MATH_SIN && p_func <= MATH_DECTIME) ||
	       (p_func >= MATH_DEG2RAD && p_func <= LOGIC_NEAREST_PO2) ||
	       (p_func >= TYPE_CONVERT && p_func <= TEXT_STR) ||
	       p_func == COLOR8 || p_func == LEN;
}

QNScriptFunctions::Function QNScriptFunctions::find_function(const wchar_t *p_name, int p_len) {
	// In id order, so the first of equal names would win (there are none).
	for (int i = 0; i < FUNC_MAX; i++) {
		const char *n = func_names[i];
		int j = 0;
		while (j < p_len && n[j] && wchar_t((unsigned char)n[j]) == p_name[j]) {
			j++;
		}
		if (j == p_len && n[j] == 0) {
			return Function(i);
		}
	}
	return FUNC_MAX;
}
