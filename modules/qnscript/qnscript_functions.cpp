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

// One description per id. The return and argument types are single letters:
// n Nil, v Nil that may hold any type, b bool, i int, f float, S String,
// 2 Vector2, C Color, O Object, D Dictionary, A Array, P PoolByteArray.
// Arguments are "name:letter" separated by commas; "..." marks a vararg.
struct FunctionDesc {
	char ret;
	const char *ret_class;
	const char *args;
};

static const FunctionDesc func_descs[QNScriptFunctions::FUNC_MAX] = {
	{ 'f', nullptr, "s:f" }, { 'f', nullptr, "s:f" }, { 'f', nullptr, "s:f" },             // sin, cos, tan
	{ 'f', nullptr, "s:f" }, { 'f', nullptr, "s:f" }, { 'f', nullptr, "s:f" },             // sinh, cosh, tanh
	{ 'f', nullptr, "s:f" }, { 'f', nullptr, "s:f" }, { 'f', nullptr, "s:f" },             // asin, acos, atan
	{ 'f', nullptr, "y:f,x:f" },                                                           // atan2
	{ 'f', nullptr, "s:f" },                                                               // sqrt
	{ 'f', nullptr, "a:f,b:f" }, { 'f', nullptr, "a:f,b:f" },                              // fmod, fposmod
	{ 'i', nullptr, "a:i,b:i" },                                                           // posmod
	{ 'f', nullptr, "s:f" }, { 'f', nullptr, "s:f" }, { 'f', nullptr, "s:f" },             // floor, ceil, round
	{ 'f', nullptr, "s:f" }, { 'f', nullptr, "s:f" },                                      // abs, sign
	{ 'f', nullptr, "base:f,exp:f" },                                                      // pow
	{ 'f', nullptr, "s:f" }, { 'f', nullptr, "s:f" },                                      // log, exp
	{ 'b', nullptr, "s:f" }, { 'b', nullptr, "s:f" },                                      // is_nan, is_inf
	{ 'b', nullptr, "a:f,b:f" }, { 'b', nullptr, "s:f" },                                  // is_equal_approx, is_zero_approx
	{ 'f', nullptr, "s:f,curve:f" },                                                       // ease
	{ 'i', nullptr, "step:f" }, { 'i', nullptr, "step:f" },                                // decimals, step_decimals
	{ 'f', nullptr, "s:f,step:f" },                                                        // stepify
	{ 'v', nullptr, "from:n,to:n,weight:f" },                                              // lerp
	{ 'f', nullptr, "from:f,to:f,weight:f" },                                              // lerp_angle
	{ 'f', nullptr, "from:f,to:f,weight:f" },                                              // inverse_lerp
	{ 'f', nullptr, "value:f,istart:f,istop:f,ostart:f,ostop:f" },                         // range_lerp
	{ 'f', nullptr, "from:f,to:f,s:f" },                                                   // smoothstep
	{ 'f', nullptr, "from:f,to:f,delta:f" },                                               // move_toward
	{ 'f', nullptr, "value:f,amount:f,step:f" },                                           // dectime
	{ 'n', nullptr, "" }, { 'i', nullptr, "" }, { 'f', nullptr, "" },                      // randomize, randi, randf
	{ 'f', nullptr, "from:f,to:f" },                                                       // rand_range
	{ 'n', nullptr, "seed:i" }, { 'A', nullptr, "seed:i" },                                // seed, rand_seed
	{ 'f', nullptr, "deg:f" }, { 'f', nullptr, "rad:f" },                                  // deg2rad, rad2deg
	{ 'f', nullptr, "nrg:f" }, { 'f', nullptr, "db:f" },                                   // linear2db, db2linear
	{ '2', nullptr, "r:f,th:f" }, { '2', nullptr, "x:f,y:f" },                             // polar2cartesian, cartesian2polar
	{ 'i', nullptr, "value:i,min:i,max:i" }, { 'f', nullptr, "value:f,min:f,max:f" },      // wrapi, wrapf
	{ 'f', nullptr, "a:f,b:f" }, { 'f', nullptr, "a:f,b:f" },                              // max, min
	{ 'f', nullptr, "value:f,min:f,max:f" },                                               // clamp
	{ 'i', nullptr, "value:i" },                                                           // nearest_po2
	{ 'O', "WeakRef", "obj:O" },                                                           // weakref
	{ 'O', "FuncRef", "instance:O,funcname:S" },                                           // funcref
	{ 'v', nullptr, "what:v,type:i" },                                                     // convert
	{ 'i', nullptr, "what:v" },                                                            // typeof
	{ 'b', nullptr, "type:S" },                                                            // type_exists
	{ 'S', nullptr, "code:i" }, { 'i', nullptr, "char:S" },                                // char, ord
	{ 'S', nullptr, "..." },                                                               // str
	{ 'n', nullptr, "..." }, { 'n', nullptr, "..." }, { 'n', nullptr, "..." },             // print, printt, prints
	{ 'n', nullptr, "..." }, { 'n', nullptr, "..." }, { 'n', nullptr, "..." },             // printerr, printraw, print_debug
	{ 'n', nullptr, "message:S" }, { 'n', nullptr, "message:S" },                          // push_error, push_warning
	{ 'S', nullptr, "var:v" }, { 'v', nullptr, "string:S" },                               // var2str, str2var
	{ 'P', nullptr, "var:v,full_objects:b" }, { 'v', nullptr, "bytes:P,allow_objects:b" }, // var2bytes, bytes2var
	{ 'A', nullptr, "..." },                                                               // range
	{ 'O', "Resource", "path:S" },                                                         // load
	{ 'D', nullptr, "inst:O" }, { 'O', nullptr, "dict:D" },                                // inst2dict, dict2inst
	{ 'S', nullptr, "json:S" }, { 'v', nullptr, "json:S" }, { 'S', nullptr, "var:v" },     // validate_json, parse_json, to_json
	{ 'i', nullptr, "var:v" },                                                             // hash
	{ 'C', nullptr, "r8:i,g8:i,b8:i,a8:i" }, { 'C', nullptr, "name:S,alpha:f" },           // Color8, ColorN
	{ 'n', nullptr, "" }, { 'A', nullptr, "" },                                            // print_stack, get_stack
	{ 'O', nullptr, "instance_id:i" },                                                     // instance_from_id
	{ 'i', nullptr, "var:v" },                                                             // len
	{ 'b', nullptr, "instance:O" },                                                        // is_instance_valid
	{ 'b', nullptr, "a:n,b:n" },                                                           // deep_equal
};

static PropertyInfo _desc_property(char p_letter, const String &p_name, const char *p_class = nullptr) {
	Variant::Type type = Variant::NIL;
	uint32_t usage = PROPERTY_USAGE_DEFAULT;
	switch (p_letter) {
		case 'v':
			usage |= PROPERTY_USAGE_NIL_MEANS_ANY;
			break;
		case 'b':
			type = Variant::BOOL;
			break;
		case 'i':
			type = Variant::INT;
			break;
		case 'f':
			type = Variant::REAL;
			break;
		case 'S':
			type = Variant::STRING;
			break;
		case '2':
			type = Variant::VECTOR2;
			break;
		case 'C':
			type = Variant::COLOR;
			break;
		case 'O':
			type = Variant::OBJECT;
			break;
		case 'D':
			type = Variant::DICTIONARY;
			break;
		case 'A':
			type = Variant::ARRAY;
			break;
		case 'P':
			type = Variant::POOL_BYTE_ARRAY;
			break;
		default:
			break;
	}
	return PropertyInfo(type, p_name, PROPERTY_HINT_NONE, String(), usage, p_class ? StringName(p_class) : StringName());
}

MethodInfo QNScriptFunctions::get_info(Function p_func) {
	if (unlikely(unsigned(p_func) >= unsigned(FUNC_MAX))) {
		MethodInfo mi;
		mi.return_info.usage |= PROPERTY_USAGE_NIL_MEANS_ANY;
		ERR_FAIL_V_MSG(mi, "Trying to get info of invalid builtin method.");
	}
	const FunctionDesc &desc = func_descs[p_func];
	MethodInfo mi;
	mi.name = func_names[p_func];
	mi.return_info = _desc_property(desc.ret, String(), desc.ret_class);
	mi.flags = METHOD_FLAG_NORMAL;
	if (strcmp(desc.args, "...") == 0) {
		mi.flags |= METHOD_FLAG_VARARG;
		return mi;
	}
	for (const char *a = desc.args; *a;) {
		const char *colon = strchr(a, ':');
		mi.arguments.push_back(_desc_property(colon[1], String::utf8(a, colon - a)));
		a = colon[2] == ',' ? colon + 3 : colon + 2;
	}
	switch (p_func) {
		case VAR_TO_BYTES:
		case BYTES_TO_VAR:
			mi.default_arguments.push_back(false);
			break;
		case COLOR8:
			mi.default_arguments.push_back(255);
			break;
		case COLORN:
			mi.default_arguments.push_back(1.0);
			break;
		default:
			break;
	}
	return mi;
}
