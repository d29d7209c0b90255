#include "core/math/expression.h"

#include "core/class_db.h"
#include "core/color.h"
#include "core/func_ref.h"
#include "core/io/marshalls.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/translation.h"
#include "core/variant_parser.h"
#include "core/variant_writer.h"

const char *Expression::func_name[FUNC_MAX] = {
	"sin",
	"cos",
	"tan",
	"sinh",
	"cosh",
	"tanh",
	"asin",
	"acos",
	"atan",
	"atan2",
	"sqrt",
	"fmod",
	"fposmod",
	"posmod",
	"floor",
	"ceil",
	"round",
	"abs",
	"sign",
	"pow",
	"log",
	"exp",
	"is_nan",
	"is_inf",
	"ease",
	"decimals",
	"step_decimals",
	"stepify",
	"lerp",
	"lerp_angle",
	"inverse_lerp",
	"range_lerp",
	"smoothstep",
	"move_toward",
	"dectime",
	"randomize",
	"randi",
	"randf",
	"rand_range",
	"seed",
	"rand_seed",
	"deg2rad",
	"rad2deg",
	"linear2db",
	"db2linear",
	"polar2cartesian",
	"cartesian2polar",
	"wrapi",
	"wrapf",
	"max",
	"min",
	"clamp",
	"nearest_po2",
	"weakref",
	"funcref",
	"convert",
	"typeof",
	"type_exists",
	"char",
	"ord",
	"str",
	"print",
	"printerr",
	"printraw",
	"var2str",
	"str2var",
	"var2bytes",
	"bytes2var",
	"color_named",
};

static const int _func_argument_count[Expression::FUNC_MAX] = {
	1, // sin
	1, // cos
	1, // tan
	1, // sinh
	1, // cosh
	1, // tanh
	1, // asin
	1, // acos
	1, // atan
	2, // atan2
	1, // sqrt
	2, // fmod
	2, // fposmod
	2, // posmod
	1, // floor
	1, // ceil
	1, // round
	1, // abs
	1, // sign
	2, // pow
	1, // log
	1, // exp
	1, // is_nan
	1, // is_inf
	2, // ease
	1, // decimals
	1, // step_decimals
	2, // stepify
	3, // lerp
	3, // lerp_angle
	3, // inverse_lerp
	5, // range_lerp
	3, // smoothstep
	3, // move_toward
	3, // dectime
	0, // randomize
	0, // randi
	0, // randf
	2, // rand_range
	1, // seed
	1, // rand_seed
	1, // deg2rad
	1, // rad2deg
	1, // linear2db
	1, // db2linear
	2, // polar2cartesian
	2, // cartesian2polar
	3, // wrapi
	3, // wrapf
	2, // max
	2, // min
	3, // clamp
	1, // nearest_po2
	1, // weakref
	2, // funcref
	2, // convert
	1, // typeof
	1, // type_exists
	1, // char
	1, // ord
	1, // str
	1, // print
	1, // printerr
	1, // printraw
	1, // var2str
	1, // str2var
	2, // var2bytes
	2, // bytes2var
	2, // color_named
};

Expression::BuiltinFunc Expression::find_function(const String &p_string) {
	for (int i = 0; i < FUNC_MAX; i++) {
		if (p_string == func_name[i]) {
			return BuiltinFunc(i);
		}
	}
	return FUNC_MAX;
}

String Expression::get_func_name(BuiltinFunc p_func) {
	ERR_FAIL_INDEX_V(p_func, FUNC_MAX, String());
	return func_name[p_func];
}

int Expression::get_func_argument_count(BuiltinFunc p_func) {
	if (p_func < 0 || p_func >= FUNC_MAX) {
		return 0;
	}
	return _func_argument_count[p_func];
}

// --- the functions ---

#define VALIDATE_ARG_NUM(m_arg)                                          \
	if (!p_inputs[m_arg]->is_num()) {                                    \
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT; \
		r_error.argument = m_arg;                                        \
		r_error.expected = Variant::REAL;                                \
		return;                                                          \
	} else                                                               \
		((void)0)

#define VALIDATE_ARG_TYPE(m_arg, m_type)                                 \
	if (p_inputs[m_arg]->get_type() != (m_type)) {                       \
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT; \
		r_error.argument = m_arg;                                        \
		r_error.expected = (m_type);                                     \
		return;                                                          \
	} else                                                               \
		((void)0)

static _FORCE_INLINE_ double _num(const Variant *p_value) {
	return double(*p_value);
}

void Expression::exec_func(BuiltinFunc p_func, const Variant **p_inputs, Variant *r_return, Variant::CallError &r_error, String &r_error_str) {
	r_error.error = Variant::CallError::CALL_OK;

	switch (p_func) {
		case MATH_SIN: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::sin(_num(p_inputs[0]));
		} break;
		case MATH_COS: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::cos(_num(p_inputs[0]));
		} break;
		case MATH_TAN: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::tan(_num(p_inputs[0]));
		} break;
		case MATH_SINH: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::sinh(_num(p_inputs[0]));
		} break;
		case MATH_COSH: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::cosh(_num(p_inputs[0]));
		} break;
		case MATH_TANH: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::tanh(_num(p_inputs[0]));
		} break;
		case MATH_ASIN: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::asin(_num(p_inputs[0]));
		} break;
		case MATH_ACOS: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::acos(_num(p_inputs[0]));
		} break;
		case MATH_ATAN: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::atan(_num(p_inputs[0]));
		} break;
		case MATH_ATAN2: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			*r_return = Math::atan2(_num(p_inputs[0]), _num(p_inputs[1]));
		} break;
		case MATH_SQRT: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::sqrt(_num(p_inputs[0]));
		} break;
		case MATH_FMOD: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			*r_return = Math::fmod(_num(p_inputs[0]), _num(p_inputs[1]));
		} break;
		case MATH_FPOSMOD: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			*r_return = Math::fposmod(_num(p_inputs[0]), _num(p_inputs[1]));
		} break;
		case MATH_POSMOD: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			// Both go through 32-bit integers first.
			const int a = *p_inputs[0];
			const int b = *p_inputs[1];
			*r_return = Math::posmod(int64_t(a), int64_t(b));
		} break;
		case MATH_FLOOR: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::floor(_num(p_inputs[0]));
		} break;
		case MATH_CEIL: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::ceil(_num(p_inputs[0]));
		} break;
		case MATH_ROUND: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::round(_num(p_inputs[0]));
		} break;
		case MATH_ABS: {
			if (p_inputs[0]->get_type() == Variant::INT) {
				// The smallest integer saturates instead of overflowing.
				*r_return = Math::abs(int64_t(*p_inputs[0]));
			} else if (p_inputs[0]->get_type() == Variant::REAL) {
				*r_return = Math::abs(float(*p_inputs[0]));
			} else {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
				r_error.argument = 0;
				r_error.expected = Variant::REAL;
			}
		} break;
		case MATH_SIGN: {
			if (p_inputs[0]->get_type() == Variant::INT) {
				const int64_t i = *p_inputs[0];
				*r_return = i < 0 ? -1 : (i > 0 ? +1 : 0);
			} else if (p_inputs[0]->get_type() == Variant::REAL) {
				const float r = *p_inputs[0];
				*r_return = r < 0.0 ? -1.0 : (r > 0.0 ? +1.0 : 0.0);
			} else {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
				r_error.argument = 0;
				r_error.expected = Variant::REAL;
			}
		} break;
		case MATH_POW: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			*r_return = Math::pow(_num(p_inputs[0]), _num(p_inputs[1]));
		} break;
		case MATH_LOG: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::log(_num(p_inputs[0]));
		} break;
		case MATH_EXP: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::exp(_num(p_inputs[0]));
		} break;
		case MATH_ISNAN: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::is_nan(_num(p_inputs[0]));
		} break;
		case MATH_ISINF: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::is_inf(_num(p_inputs[0]));
		} break;
		case MATH_EASE: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			*r_return = Math::ease(_num(p_inputs[0]), _num(p_inputs[1]));
		} break;
		case MATH_DECIMALS:
		case MATH_STEP_DECIMALS: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::step_decimals(_num(p_inputs[0]));
		} break;
		case MATH_STEPIFY: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			*r_return = Math::stepify(_num(p_inputs[0]), _num(p_inputs[1]));
		} break;
		case MATH_LERP: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			*r_return = Math::lerp(_num(p_inputs[0]), _num(p_inputs[1]), _num(p_inputs[2]));
		} break;
		case MATH_LERP_ANGLE: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			*r_return = Math::lerp_angle(_num(p_inputs[0]), _num(p_inputs[1]), _num(p_inputs[2]));
		} break;
		case MATH_INVERSE_LERP: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			*r_return = Math::inverse_lerp(_num(p_inputs[0]), _num(p_inputs[1]), _num(p_inputs[2]));
		} break;
		case MATH_RANGE_LERP: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			VALIDATE_ARG_NUM(3);
			VALIDATE_ARG_NUM(4);
			*r_return = Math::range_lerp(_num(p_inputs[0]), _num(p_inputs[1]), _num(p_inputs[2]), _num(p_inputs[3]), _num(p_inputs[4]));
		} break;
		case MATH_SMOOTHSTEP: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			*r_return = Math::smoothstep(_num(p_inputs[0]), _num(p_inputs[1]), _num(p_inputs[2]));
		} break;
		case MATH_MOVE_TOWARD: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			*r_return = Math::move_toward(_num(p_inputs[0]), _num(p_inputs[1]), _num(p_inputs[2]));
		} break;
		case MATH_DECTIME: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			*r_return = Math::dectime(_num(p_inputs[0]), _num(p_inputs[1]), _num(p_inputs[2]));
		} break;
		case MATH_RANDOMIZE: {
			Math::randomize();
		} break;
		case MATH_RAND: {
			*r_return = int64_t(Math::rand());
		} break;
		case MATH_RANDF: {
			*r_return = Math::randf();
		} break;
		case MATH_RANDOM: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			*r_return = Math::random(_num(p_inputs[0]), _num(p_inputs[1]));
		} break;
		case MATH_SEED: {
			VALIDATE_ARG_NUM(0);
			const uint64_t seed = *p_inputs[0];
			Math::seed(seed);
		} break;
		case MATH_RANDSEED: {
			VALIDATE_ARG_NUM(0);
			uint64_t seed = *p_inputs[0];
			const int ret = int32_t(Math::rand_from_seed(&seed));
			Array reta;
			reta.push_back(ret);
			reta.push_back(int64_t(seed));
			*r_return = reta;
		} break;
		case MATH_DEG2RAD: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::deg2rad(_num(p_inputs[0]));
		} break;
		case MATH_RAD2DEG: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::rad2deg(_num(p_inputs[0]));
		} break;
		case MATH_LINEAR2DB: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::linear2db(_num(p_inputs[0]));
		} break;
		case MATH_DB2LINEAR: {
			VALIDATE_ARG_NUM(0);
			*r_return = Math::db2linear(_num(p_inputs[0]));
		} break;
		case MATH_POLAR2CARTESIAN: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			const double r = *p_inputs[0];
			const double th = *p_inputs[1];
			*r_return = Vector2(r * Math::cos(th), r * Math::sin(th));
		} break;
		case MATH_CARTESIAN2POLAR: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			const double x = *p_inputs[0];
			const double y = *p_inputs[1];
			*r_return = Vector2(Math::sqrt(x * x + y * y), Math::atan2(y, x));
		} break;
		case MATH_WRAP: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			*r_return = Math::wrapi(int64_t(*p_inputs[0]), int64_t(*p_inputs[1]), int64_t(*p_inputs[2]));
		} break;
		case MATH_WRAPF: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			*r_return = Math::wrapf(_num(p_inputs[0]), _num(p_inputs[1]), _num(p_inputs[2]));
		} break;
		case LOGIC_MAX: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			if (p_inputs[0]->get_type() == Variant::INT && p_inputs[1]->get_type() == Variant::INT) {
				const int64_t a = *p_inputs[0];
				const int64_t b = *p_inputs[1];
				*r_return = a > b ? a : b;
			} else {
				const float a = *p_inputs[0];
				const float b = *p_inputs[1];
				*r_return = a > b ? a : b;
			}
		} break;
		case LOGIC_MIN: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			if (p_inputs[0]->get_type() == Variant::INT && p_inputs[1]->get_type() == Variant::INT) {
				const int64_t a = *p_inputs[0];
				const int64_t b = *p_inputs[1];
				*r_return = a < b ? a : b;
			} else {
				const float a = *p_inputs[0];
				const float b = *p_inputs[1];
				*r_return = a < b ? a : b;
			}
		} break;
		case LOGIC_CLAMP: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			if (p_inputs[0]->get_type() == Variant::INT && p_inputs[1]->get_type() == Variant::INT && p_inputs[2]->get_type() == Variant::INT) {
				const int64_t value = *p_inputs[0];
				const int64_t min = *p_inputs[1];
				const int64_t max = *p_inputs[2];
				*r_return = value < min ? min : (value > max ? max : value);
			} else {
				const float value = *p_inputs[0];
				const float min = *p_inputs[1];
				const float max = *p_inputs[2];
				*r_return = value < min ? min : (value > max ? max : value);
			}
		} break;
		case LOGIC_NEAREST_PO2: {
			VALIDATE_ARG_NUM(0);
			// The low 32 bits, unsigned; past 2^31 the power wraps to 0.
			uint32_t x = uint32_t(int64_t(*p_inputs[0]));
			if (x != 0) {
				x--;
				x |= x >> 1;
				x |= x >> 2;
				x |= x >> 4;
				x |= x >> 8;
				x |= x >> 16;
				x++;
			}
			*r_return = int64_t(x);
		} break;
		case OBJ_WEAKREF: {
			VALIDATE_ARG_TYPE(0, Variant::OBJECT);

			if (p_inputs[0]->is_ref()) {
				Ref<Reference> r = RefPtr(*p_inputs[0]);
				if (r.is_null()) {
					return;
				}
				WeakRef *wref = memnew(WeakRef);
				wref->set_ref(r);
				*r_return = Variant(wref); // The value takes the new object's birth count.
			} else {
				Object *obj = *p_inputs[0];
				if (!obj) {
					return;
				}
				WeakRef *wref = memnew(WeakRef);
				wref->set_obj(obj);
				*r_return = Variant(wref); // The value takes the new object's birth count.
			}
		} break;
		case FUNC_FUNCREF: {
			VALIDATE_ARG_TYPE(0, Variant::OBJECT);
			if (p_inputs[1]->get_type() != Variant::STRING && p_inputs[1]->get_type() != Variant::NODE_PATH) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
				r_error.argument = 1;
				r_error.expected = Variant::STRING;
				return;
			}
			FuncRef *fr = memnew(FuncRef);
			fr->set_instance(*p_inputs[0]);
			fr->set_function(*p_inputs[1]);
			*r_return = Variant(fr); // The value takes the new object's birth count.
		} break;
		case TYPE_CONVERT: {
			VALIDATE_ARG_NUM(1);
			const int64_t type = *p_inputs[1];
			if (type < 0 || type >= Variant::VARIANT_MAX) {
				r_error_str = RTR("Invalid type argument to convert(), use TYPE_* constants.");
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
				r_error.argument = 1;
				r_error.expected = Variant::INT;
				return;
			}
			*r_return = Variant::construct(Variant::Type(type), p_inputs, 1, r_error, true);
		} break;
		case TYPE_OF: {
			*r_return = p_inputs[0]->get_type();
		} break;
		case TYPE_EXISTS: {
			*r_return = ClassDB::class_exists(*p_inputs[0]);
		} break;
		case TEXT_CHAR: {
			const CharType result[2] = { *p_inputs[0], 0 };
			*r_return = String(result);
		} break;
		case TEXT_ORD: {
			VALIDATE_ARG_TYPE(0, Variant::STRING);
			const String str = *p_inputs[0];
			if (str.length() != 1) {
				r_error_str = RTR("Expected a string of length 1 (a character).");
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
				r_error.argument = 0;
				r_error.expected = Variant::STRING;
				return;
			}
			*r_return = int64_t(str.get(0));
		} break;
		case TEXT_STR: {
			*r_return = String(*p_inputs[0]);
		} break;
		case TEXT_PRINT: {
			print_line(String(*p_inputs[0]));
		} break;
		case TEXT_PRINTERR: {
			print_error(String(*p_inputs[0]));
		} break;
		case TEXT_PRINTRAW: {
			OS *os = OS::get_singleton();
			if (os) {
				os->print("%s", String(*p_inputs[0]).utf8().get_data());
			}
		} break;
		case VAR_TO_STR: {
			String vars;
			VariantWriter::write_to_string(*p_inputs[0], vars);
			*r_return = vars;
		} break;
		case STR_TO_VAR: {
			VALIDATE_ARG_TYPE(0, Variant::STRING);

			VariantParser::StreamString ss(*p_inputs[0]);
			String errs;
			// Lines count from 1, as the text value reader's other callers do.
			int line = 1;
			const Error err = VariantParser::parse(&ss, *r_return, errs, line);
			if (err != OK) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
				r_error.argument = 0;
				r_error.expected = Variant::STRING;
				*r_return = "Parse error at line " + itos(line) + ": " + errs;
				return;
			}
		} break;
		case VAR_TO_BYTES: {
			const bool full_objects = *p_inputs[1];
			// Measured first, then written into an array of exactly that size.
			int len = 0;
			Error err = encode_variant(*p_inputs[0], nullptr, len, full_objects, 0);
			if (err != OK) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
				r_error.argument = 0;
				r_error.expected = Variant::NIL;
				r_error_str = "Unexpected error encoding variable to bytes, likely unserializable type found (Object or RID).";
				return;
			}
			PoolByteArray barr;
			barr.resize(len);
			{
				PoolByteArray::Write w = barr.write();
				encode_variant(*p_inputs[0], w.ptr(), len, full_objects, 0);
			}
			*r_return = barr;
		} break;
		case BYTES_TO_VAR: {
			VALIDATE_ARG_TYPE(0, Variant::POOL_BYTE_ARRAY);
			const PoolByteArray varr = *p_inputs[0];
			const bool allow_objects = *p_inputs[1];
			Variant ret;
			Error err;
			{
				PoolByteArray::Read r = varr.read();
				err = decode_variant(ret, r.ptr(), varr.size(), nullptr, allow_objects, 0);
			}
			if (err != OK) {
				r_error_str = RTR("Not enough bytes for decoding bytes, or invalid format.");
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
				r_error.argument = 0;
				r_error.expected = Variant::POOL_BYTE_ARRAY;
				return;
			}
			*r_return = ret;
		} break;
		case COLORN: {
			VALIDATE_ARG_NUM(1);
			Color color = Color::named(*p_inputs[0]);
			color.a = *p_inputs[1];
			*r_return = String(color);
		} break;
		default: {
		}
	}
}
