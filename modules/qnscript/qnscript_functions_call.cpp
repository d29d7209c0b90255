#include "modules/qnscript/qnscript_functions.h"

#include "core/class_db.h"
#include "core/color.h"
#include "core/func_ref.h"
#include "core/io/json.h"
#include "core/io/marshalls.h"
#include "core/io/resource_loader.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/translation.h"
#include "core/variant_parser.h"
#include "core/variant_writer.h"
#include "modules/qnscript/qnscript.h"

// Every failed check leaves a nil result and returns from call().
#define QNF_FAIL(m_kind, m_arg)                     \
	if (true) {                                     \
		r_error.error = Variant::CallError::m_kind; \
		r_error.argument = (m_arg);                 \
		r_ret = Variant();                          \
		return;                                     \
	} else                                          \
		((void)0)

#define QNF_BAD_ARG(m_arg, m_type)                                       \
	if (true) {                                                          \
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT; \
		r_error.argument = (m_arg);                                      \
		r_error.expected = (m_type);                                     \
		r_ret = Variant();                                               \
		return;                                                          \
	} else                                                               \
		((void)0)

#define QNF_COUNT(m_count)                                \
	if (p_arg_count < (m_count)) {                        \
		QNF_FAIL(CALL_ERROR_TOO_FEW_ARGUMENTS, m_count);  \
	} else if (p_arg_count > (m_count)) {                 \
		QNF_FAIL(CALL_ERROR_TOO_MANY_ARGUMENTS, m_count); \
	} else                                                \
		((void)0)

#define QNF_NUM(m_arg)                     \
	if (!_qnf_is_num(*p_args[m_arg])) {    \
		QNF_BAD_ARG(m_arg, Variant::REAL); \
	} else                                 \
		((void)0)

#define QNF_TYPE(m_arg, m_type)                  \
	if (p_args[m_arg]->get_type() != (m_type)) { \
		QNF_BAD_ARG(m_arg, m_type);              \
	} else                                       \
		((void)0)

// A failure explained by a text left in the result.
#define QNF_FAIL_TEXT(m_kind, m_arg, m_type, m_text) \
	if (true) {                                      \
		r_error.error = Variant::CallError::m_kind;  \
		r_error.argument = (m_arg);                  \
		r_error.expected = (m_type);                 \
		r_ret = (m_text);                            \
		return;                                      \
	} else                                           \
		((void)0)

static _FORCE_INLINE_ bool _qnf_is_num(const Variant &p_value) {
	return p_value.get_type() == Variant::INT || p_value.get_type() == Variant::REAL;
}

static _FORCE_INLINE_ double _qnf_d(const Variant *p_value) {
	return double(*p_value);
}

// The text conversions of the arguments, p_sep between neighbours.
static String _qnf_join(const Variant **p_args, int p_arg_count, const char *p_sep) {
	String text;
	for (int i = 0; i < p_arg_count; i++) {
		if (i > 0 && p_sep) {
			text += p_sep;
		}
		text += String(*p_args[i]);
	}
	return text;
}

// Values to text, bytes and JSON and back, resources and script instances.
static void _qnf_call_serial(QNScriptFunctions::Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	switch (p_func) {
		case QNScriptFunctions::VAR_TO_STR: {
			QNF_COUNT(1);
			String text;
			VariantWriter::write_to_string(*p_args[0], text);
			r_ret = text;
		} break;
		case QNScriptFunctions::STR_TO_VAR: {
			QNF_COUNT(1);
			QNF_TYPE(0, Variant::STRING);
			// A text that holds no readable value comes back unchanged.
			const String text = *p_args[0];
			r_ret = text;
			VariantParser::StreamString ss(text);
			String errs;
			int line = 0;
			VariantParser::parse(&ss, r_ret, errs, line);
		} break;
		case QNScriptFunctions::VAR_TO_BYTES:
		case QNScriptFunctions::BYTES_TO_VAR: {
			if (p_arg_count < 1) {
				QNF_FAIL(CALL_ERROR_TOO_FEW_ARGUMENTS, 1);
			}
			if (p_arg_count > 2) {
				QNF_FAIL(CALL_ERROR_TOO_MANY_ARGUMENTS, 2);
			}
			bool flag = false;
			if (p_arg_count == 2) {
				QNF_TYPE(1, Variant::BOOL);
				flag = *p_args[1];
			}
			if (p_func == QNScriptFunctions::VAR_TO_BYTES) {
				// Measured first, then written into an array of exactly that size.
				int len = 0;
				if (encode_variant(*p_args[0], nullptr, len, flag, 0) != OK) {
					QNF_FAIL_TEXT(CALL_ERROR_INVALID_ARGUMENT, 0, Variant::NIL, "Unexpected error encoding variable to bytes, likely unserializable type found (Object or RID).");
				}
				PoolByteArray bytes;
				bytes.resize(len);
				{
					PoolByteArray::Write w = bytes.write();
					encode_variant(*p_args[0], w.ptr(), len, flag, 0);
				}
				r_ret = bytes;
				break;
			}
			QNF_TYPE(0, Variant::POOL_BYTE_ARRAY);
			const PoolByteArray bytes = *p_args[0];
			Variant value;
			Error err;
			{
				PoolByteArray::Read r = bytes.read();
				err = decode_variant(value, r.ptr(), bytes.size(), nullptr, flag, 0);
			}
			if (err != OK) {
				QNF_FAIL_TEXT(CALL_ERROR_INVALID_ARGUMENT, 0, Variant::POOL_BYTE_ARRAY, RTR("Not enough bytes for decoding bytes, or invalid format."));
			}
			r_ret = value;
		} break;
		case QNScriptFunctions::RESOURCE_LOAD: {
			QNF_COUNT(1);
			QNF_TYPE(0, Variant::STRING);
			r_ret = Variant(RefPtr(ResourceLoader::load(*p_args[0])));
		} break;
		case QNScriptFunctions::INST2DICT: {
			QNF_COUNT(1);
			if (p_args[0]->get_type() == Variant::NIL) {
				r_ret = Variant();
				return;
			}
			QNF_TYPE(0, Variant::OBJECT);
			Object *obj = *p_args[0];
			if (!obj) {
				r_ret = Variant();
				return;
			}
			ScriptInstance *si = obj->get_script_instance();
			if (!si || si->get_language() != QNScriptLanguage::get_singleton()) {
				QNF_FAIL_TEXT(CALL_ERROR_INVALID_ARGUMENT, 0, Variant::DICTIONARY, RTR("Not a script with an instance"));
			}
			QNScriptInstance *ins = static_cast<QNScriptInstance *>(si);
			const Ref<QNScript> script = ins->get_qnscript();
			if (script.is_null()) {
				QNF_FAIL_TEXT(CALL_ERROR_INVALID_ARGUMENT, 0, Variant::DICTIONARY, RTR("Not based on a script"));
			}
			QNScript *outer = script.ptr();
			Vector<StringName> sname;
			while (outer->outer_script) {
				sname.push_back(outer->name);
				outer = outer->outer_script;
			}
			sname.invert();
			if (!outer->path.is_resource_file()) {
				QNF_FAIL_TEXT(CALL_ERROR_INVALID_ARGUMENT, 0, Variant::DICTIONARY, RTR("Not based on a resource file"));
			}
			Dictionary d;
			d["@subpath"] = NodePath(sname, Vector<StringName>(), false);
			d["@path"] = outer->path;
			for (const Map<StringName, QNScript::MemberSlot>::Element *E = script->member_indices.front(); E; E = E->next()) {
				const String key = E->key();
				const int index = E->get().index;
				if (!d.has(key) && index >= 0 && index < ins->member_values.size()) {
					d[key] = ins->member_values[index];
				}
			}
			r_ret = d;
		} break;
		case QNScriptFunctions::DICT2INST: {
			QNF_COUNT(1);
			QNF_TYPE(0, Variant::DICTIONARY);
			const Dictionary d = *p_args[0];
			if (!d.has("@path")) {
				QNF_FAIL_TEXT(CALL_ERROR_INVALID_ARGUMENT, 0, Variant::OBJECT, RTR("Invalid instance dictionary format (missing @path)"));
			}
			const Ref<Script> scr = ResourceLoader::load(String(d["@path"]));
			if (scr.is_null()) {
				QNF_FAIL_TEXT(CALL_ERROR_INVALID_ARGUMENT, 0, Variant::OBJECT, RTR("Invalid instance dictionary format (can't load script at @path)"));
			}
			Ref<QNScript> script = scr;
			if (script.is_null()) {
				QNF_FAIL_TEXT(CALL_ERROR_INVALID_ARGUMENT, 0, Variant::OBJECT, RTR("Invalid instance dictionary format (invalid script at @path)"));
			}
			const NodePath sub = d.has("@subpath") ? NodePath(d["@subpath"]) : NodePath();
			for (int i = 0; i < sub.get_name_count(); i++) {
				// find(), not [], so that a missing name adds no entry.
				const Map<StringName, Ref<QNScript>>::Element *E = script->subclasses.find(sub.get_name(i));
				if (!E) {
					QNF_FAIL_TEXT(CALL_ERROR_INVALID_ARGUMENT, 0, Variant::OBJECT, RTR("Invalid instance dictionary (invalid subclasses)"));
				}
				script = E->get();
			}
			r_ret = script->_new(nullptr, 0, r_error);
			if (r_error.error != Variant::CallError::CALL_OK) {
				r_ret = Variant();
				return;
			}
			Object *made = r_ret;
			QNScriptInstance *ins = made ? static_cast<QNScriptInstance *>(made->get_script_instance()) : nullptr;
			if (!ins) {
				return;
			}
			for (const Map<StringName, QNScript::MemberSlot>::Element *E = ins->script->member_indices.front(); E; E = E->next()) {
				const String key = E->key();
				const int index = E->get().index;
				if (d.has(key) && index >= 0 && index < ins->member_values.size()) {
					ins->member_values.write[index] = d[key];
				}
			}
		} break;
		case QNScriptFunctions::VALIDATE_JSON:
		case QNScriptFunctions::PARSE_JSON: {
			QNF_COUNT(1);
			QNF_TYPE(0, Variant::STRING);
			const String text = *p_args[0];
			String errs;
			int line = 0;
			const Error err = JSON::parse(text, r_ret, errs, line);
			if (p_func == QNScriptFunctions::VALIDATE_JSON) {
				r_ret = err != OK ? String(itos(line) + ":" + errs) : String();
			} else if (err != OK) {
				r_ret = Variant();
				// Reported from call(), which is what scripts and tools see as the reporter.
				_err_print_error("call", __FILE__, __LINE__, vformat("Error parsing JSON at line %s: %s", line, errs));
			}
		} break;
		case QNScriptFunctions::TO_JSON: {
			QNF_COUNT(1);
			r_ret = JSON::print(*p_args[0], "", true);
		} break;
		default:
			break;
	}
}

void QNScriptFunctions::call(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	// Unsigned, so negative ids count as above the table.
	if (unsigned(p_func) > unsigned(FUNC_MAX)) {
		return;
	}
	if (p_func == FUNC_MAX) {
		ERR_FAIL();
	}

	switch (p_func) {
#define QNF_UNARY(m_id, m_func)            \
	case m_id: {                           \
		QNF_COUNT(1);                      \
		QNF_NUM(0);                        \
		r_ret = m_func(_qnf_d(p_args[0])); \
	} break;
		QNF_UNARY(MATH_SIN, Math::sin)
		QNF_UNARY(MATH_COS, Math::cos)
		QNF_UNARY(MATH_TAN, Math::tan)
		QNF_UNARY(MATH_SINH, Math::sinh)
		QNF_UNARY(MATH_COSH, Math::cosh)
		QNF_UNARY(MATH_TANH, Math::tanh)
		QNF_UNARY(MATH_ASIN, Math::asin)
		QNF_UNARY(MATH_ACOS, Math::acos)
		QNF_UNARY(MATH_ATAN, Math::atan)
		QNF_UNARY(MATH_SQRT, Math::sqrt)
		QNF_UNARY(MATH_FLOOR, Math::floor)
		QNF_UNARY(MATH_CEIL, Math::ceil)
		QNF_UNARY(MATH_ROUND, Math::round)
		QNF_UNARY(MATH_LOG, Math::log)
		QNF_UNARY(MATH_EXP, Math::exp)
		QNF_UNARY(MATH_ISNAN, Math::is_nan)
		QNF_UNARY(MATH_ISINF, Math::is_inf)
		QNF_UNARY(MATH_STEP_DECIMALS, Math::step_decimals)
		QNF_UNARY(MATH_DEG2RAD, Math::deg2rad)
		QNF_UNARY(MATH_RAD2DEG, Math::rad2deg)
		QNF_UNARY(MATH_LINEAR2DB, Math::linear2db)
		QNF_UNARY(MATH_DB2LINEAR, Math::db2linear)
#undef QNF_UNARY

#define QNF_BINARY(m_id, m_func)                              \
	case m_id: {                                              \
		QNF_COUNT(2);                                         \
		QNF_NUM(0);                                           \
		QNF_NUM(1);                                           \
		r_ret = m_func(_qnf_d(p_args[0]), _qnf_d(p_args[1])); \
	} break;
		QNF_BINARY(MATH_ATAN2, Math::atan2)
		QNF_BINARY(MATH_FMOD, Math::fmod)
		QNF_BINARY(MATH_FPOSMOD, Math::fposmod)
		QNF_BINARY(MATH_POW, Math::pow)
		QNF_BINARY(MATH_EASE, Math::ease)
		QNF_BINARY(MATH_STEPIFY, Math::stepify)
		QNF_BINARY(MATH_RANDOM, Math::random)
#undef QNF_BINARY

#define QNF_TERNARY(m_id, m_func)                                                \
	case m_id: {                                                                 \
		QNF_COUNT(3);                                                            \
		QNF_NUM(0);                                                              \
		QNF_NUM(1);                                                              \
		QNF_NUM(2);                                                              \
		r_ret = m_func(_qnf_d(p_args[0]), _qnf_d(p_args[1]), _qnf_d(p_args[2])); \
	} break;
		QNF_TERNARY(MATH_LERP_ANGLE, Math::lerp_angle)
		QNF_TERNARY(MATH_INVERSE_LERP, Math::inverse_lerp)
		QNF_TERNARY(MATH_SMOOTHSTEP, Math::smoothstep)
		QNF_TERNARY(MATH_DECTIME, Math::dectime)
#undef QNF_TERNARY

		case MATH_POSMOD: {
			QNF_COUNT(2);
			QNF_NUM(0);
			QNF_NUM(1);
			// Math::posmod reports a zero divisor and returns 0.
			r_ret = Math::posmod(int64_t(*p_args[0]), int64_t(*p_args[1]));
		} break;
		case MATH_ABS: {
			QNF_COUNT(1);
			if (p_args[0]->get_type() == Variant::INT) {
				// The smallest value has no positive counterpart and stays itself.
				const int64_t i = *p_args[0];
				r_ret = i < 0 ? int64_t(0 - uint64_t(i)) : i;
			} else if (p_args[0]->get_type() == Variant::REAL) {
				r_ret = Math::abs(_qnf_d(p_args[0]));
			} else {
				QNF_BAD_ARG(0, Variant::REAL);
			}
		} break;
		case MATH_SIGN: {
			QNF_COUNT(1);
			if (p_args[0]->get_type() == Variant::INT) {
				const int64_t i = *p_args[0];
				r_ret = int64_t(i < 0 ? -1 : (i > 0 ? 1 : 0));
			} else if (p_args[0]->get_type() == Variant::REAL) {
				const double r = *p_args[0];
				r_ret = r < 0.0 ? -1.0 : (r > 0.0 ? 1.0 : 0.0);
			} else {
				QNF_BAD_ARG(0, Variant::REAL);
			}
		} break;
		case MATH_ISEQUALAPPROX: {
			QNF_COUNT(2);
			QNF_NUM(0);
			QNF_NUM(1);
			r_ret = Math::is_equal_approx(float(*p_args[0]), float(*p_args[1]));
		} break;
		case MATH_ISZEROAPPROX: {
			QNF_COUNT(1);
			QNF_NUM(0);
			r_ret = Math::is_zero_approx(float(*p_args[0]));
		} break;
		case MATH_DECIMALS: {
			QNF_COUNT(1);
			QNF_NUM(0);
			r_ret = Math::step_decimals(_qnf_d(p_args[0]));
			WARN_DEPRECATED_MSG("QNScript method 'decimals' is deprecated and has been renamed to 'step_decimals', please update your code accordingly.");
		} break;
		case MATH_LERP: {
			QNF_COUNT(3);
			QNF_NUM(2);
			const double t = *p_args[2];
			const Variant::Type type = p_args[0]->get_type();
			if (type == p_args[1]->get_type() && (type == Variant::VECTOR2 || type == Variant::VECTOR3 || type == Variant::COLOR)) {
				const float tf = float(t);
				if (type == Variant::VECTOR2) {
					const Vector2 from = *p_args[0];
					const Vector2 to = *p_args[1];
					r_ret = from + (to - from) * tf;
				} else if (type == Variant::VECTOR3) {
					const Vector3 from = *p_args[0];
					const Vector3 to = *p_args[1];
					r_ret = from + (to - from) * tf;
				} else {
					const Color from = *p_args[0];
					const Color to = *p_args[1];
					r_ret = Color(from.r + (to.r - from.r) * tf, from.g + (to.g - from.g) * tf, from.b + (to.b - from.b) * tf, from.a + (to.a - from.a) * tf);
				}
				break;
			}
			QNF_NUM(0);
			QNF_NUM(1);
			const double from = *p_args[0];
			const double to = *p_args[1];
			r_ret = from + t * (to - from);
		} break;
		case MATH_RANGE_LERP: {
			QNF_COUNT(5);
			for (int i = 0; i < 5; i++) {
				QNF_NUM(i);
			}
			r_ret = Math::range_lerp(_qnf_d(p_args[0]), _qnf_d(p_args[1]), _qnf_d(p_args[2]), _qnf_d(p_args[3]), _qnf_d(p_args[4]));
		} break;
		case MATH_MOVE_TOWARD: {
			QNF_COUNT(3);
			QNF_NUM(0);
			QNF_NUM(1);
			QNF_NUM(2);
			const double from = *p_args[0];
			const double to = *p_args[1];
			const double delta = *p_args[2];
			// Written so that any NaN lands on `to`.
			if (delta < Math::abs(to - from)) {
				r_ret = to - from < 0 ? from - delta : from + delta;
			} else {
				r_ret = to;
			}
		} break;
		case MATH_RANDOMIZE: {
			QNF_COUNT(0);
			Math::randomize();
			r_ret = Variant();
		} break;
		case MATH_RAND: {
			QNF_COUNT(0);
			r_ret = int64_t(Math::rand());
		} break;
		case MATH_RANDF: {
			QNF_COUNT(0);
			r_ret = Math::randf();
		} break;
		case MATH_SEED: {
			QNF_COUNT(1);
			QNF_NUM(0);
			Math::seed(uint64_t(*p_args[0]));
			r_ret = Variant();
		} break;
		case MATH_RANDSEED: {
			QNF_COUNT(1);
			QNF_NUM(0);
			uint64_t seed = *p_args[0];
			const int32_t value = int32_t(Math::rand_from_seed(&seed));
			Array pair;
			pair.push_back(int64_t(value));
			pair.push_back(int64_t(seed));
			r_ret = pair;
		} break;
		case MATH_POLAR2CARTESIAN: {
			QNF_COUNT(2);
			QNF_NUM(0);
			QNF_NUM(1);
			const double r = *p_args[0];
			const double th = *p_args[1];
			r_ret = Vector2(r * Math::cos(th), r * Math::sin(th));
		} break;
		case MATH_CARTESIAN2POLAR: {
			QNF_COUNT(2);
			QNF_NUM(0);
			QNF_NUM(1);
			const double x = *p_args[0];
			const double y = *p_args[1];
			r_ret = Vector2(Math::sqrt(x * x + y * y), Math::atan2(y, x));
		} break;
		case MATH_WRAP: {
			// Any type converts, as the conversions of values decide.
			QNF_COUNT(3);
			r_ret = Math::wrapi(int64_t(*p_args[0]), int64_t(*p_args[1]), int64_t(*p_args[2]));
		} break;
		case MATH_WRAPF: {
			QNF_COUNT(3);
			r_ret = Math::wrapf(_qnf_d(p_args[0]), _qnf_d(p_args[1]), _qnf_d(p_args[2]));
		} break;
		case LOGIC_MAX:
		case LOGIC_MIN: {
			QNF_COUNT(2);
			const bool is_max = p_func == LOGIC_MAX;
			if (p_args[0]->get_type() == Variant::INT && p_args[1]->get_type() == Variant::INT) {
				const int64_t a = *p_args[0];
				const int64_t b = *p_args[1];
				r_ret = (is_max ? a > b : a < b) ? a : b;
				break;
			}
			QNF_NUM(0);
			QNF_NUM(1);
			const double a = *p_args[0];
			const double b = *p_args[1];
			r_ret = (is_max ? a > b : a < b) ? a : b;
		} break;
		case LOGIC_CLAMP: {
			QNF_COUNT(3);
			if (p_args[0]->get_type() == Variant::INT && p_args[1]->get_type() == Variant::INT && p_args[2]->get_type() == Variant::INT) {
				const int64_t value = *p_args[0];
				const int64_t min = *p_args[1];
				const int64_t max = *p_args[2];
				r_ret = value < min ? min : (value > max ? max : value);
				break;
			}
			QNF_NUM(0);
			QNF_NUM(1);
			QNF_NUM(2);
			const double value = *p_args[0];
			const double min = *p_args[1];
			const double max = *p_args[2];
			r_ret = value < min ? min : (value > max ? max : value);
		} break;
		case LOGIC_NEAREST_PO2: {
			QNF_COUNT(1);
			QNF_NUM(0);
			r_ret = int64_t(next_power_of_2(uint32_t(int64_t(*p_args[0]))));
		} break;

		case OBJ_WEAKREF: {
			QNF_COUNT(1);
			const Variant::Type type = p_args[0]->get_type();
			if (type != Variant::NIL && type != Variant::OBJECT) {
				QNF_BAD_ARG(0, Variant::OBJECT);
			}
			Ref<WeakRef> wref;
			wref.instance();
			if (type == Variant::OBJECT) {
				if (p_args[0]->is_ref()) {
					const Ref<Reference> ref = RefPtr(*p_args[0]);
					if (ref.is_valid()) {
						wref->set_ref(ref);
					}
				} else {
					Object *obj = *p_args[0];
					if (obj) {
						wref->set_obj(obj);
					}
				}
			}
			r_ret = Variant(RefPtr(wref));
		} break;
		case FUNC_FUNCREF: {
			QNF_COUNT(2);
			QNF_TYPE(0, Variant::OBJECT);
			if (p_args[1]->get_type() != Variant::STRING && p_args[1]->get_type() != Variant::NODE_PATH) {
				QNF_BAD_ARG(1, Variant::STRING);
			}
			Ref<FuncRef> fr;
			fr.instance();
			fr->set_instance(*p_args[0]);
			fr->set_function(StringName(String(*p_args[1])));
			r_ret = Variant(RefPtr(fr));
		} break;
		case TYPE_CONVERT: {
			QNF_COUNT(2);
			QNF_NUM(1);
			const int32_t type = int32_t(int64_t(*p_args[1]));
			if (type < 0 || type >= Variant::VARIANT_MAX) {
				QNF_FAIL_TEXT(CALL_ERROR_INVALID_ARGUMENT, 1, Variant::INT, RTR("Invalid type argument to convert(), use TYPE_* constants."));
			}
			r_ret = Variant::construct(Variant::Type(type), p_args, 1, r_error, true);
		} break;
		case TYPE_OF: {
			QNF_COUNT(1);
			r_ret = int64_t(p_args[0]->get_type());
		} break;
		case TYPE_EXISTS: {
			QNF_COUNT(1);
			r_ret = ClassDB::class_exists(StringName(String(*p_args[0])));
		} break;
		case TEXT_CHAR: {
			QNF_COUNT(1);
			QNF_NUM(0);
			const CharType text[2] = { CharType(int32_t(int64_t(*p_args[0]))), 0 };
			r_ret = String(text);
		} break;
		case TEXT_ORD: {
			QNF_COUNT(1);
			QNF_TYPE(0, Variant::STRING);
			const String text = *p_args[0];
			if (text.length() != 1) {
				QNF_FAIL_TEXT(CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING, RTR("Expected a string of length 1 (a character)."));
			}
			r_ret = int64_t(text[0]);
		} break;
		case TEXT_STR: {
			if (p_arg_count < 1) {
				QNF_FAIL(CALL_ERROR_TOO_FEW_ARGUMENTS, 1);
			}
			r_ret = _qnf_join(p_args, p_arg_count, nullptr);
		} break;
		case TEXT_PRINT: {
			print_line(_qnf_join(p_args, p_arg_count, nullptr));
			r_ret = Variant();
		} break;
		case TEXT_PRINT_TABBED: {
			print_line(_qnf_join(p_args, p_arg_count, "\t"));
			r_ret = Variant();
		} break;
		case TEXT_PRINT_SPACED: {
			print_line(_qnf_join(p_args, p_arg_count, " "));
			r_ret = Variant();
		} break;
		case TEXT_PRINTERR: {
			print_error(_qnf_join(p_args, p_arg_count, nullptr));
			r_ret = Variant();
		} break;
		case TEXT_PRINTRAW: {
			const String text = _qnf_join(p_args, p_arg_count, nullptr);
			OS::get_singleton()->print("%s", text.utf8().get_data());
			r_ret = Variant();
		} break;
		case TEXT_PRINT_DEBUG: {
			String text = _qnf_join(p_args, p_arg_count, nullptr);
			ScriptLanguage *lang = QNScriptLanguage::get_singleton();
			if (lang && lang->debug_get_stack_level_count() > 0) {
				text += "\n   At: " + lang->debug_get_stack_level_source(0) + ":" + itos(lang->debug_get_stack_level_line(0)) + ":" + lang->debug_get_stack_level_function(0) + "()";
			}
			print_line(text);
			r_ret = Variant();
		} break;
		case PUSH_ERROR:
		case PUSH_WARNING: {
			QNF_COUNT(1);
			QNF_TYPE(0, Variant::STRING);
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, String(*p_args[0]), p_func == PUSH_ERROR ? ERR_HANDLER_ERROR : ERR_HANDLER_WARNING);
			r_ret = Variant();
		} break;
		case GEN_RANGE: {
			if (p_arg_count < 1) {
				QNF_FAIL(CALL_ERROR_TOO_FEW_ARGUMENTS, 1);
			}
			if (p_arg_count > 3) {
				QNF_FAIL(CALL_ERROR_TOO_MANY_ARGUMENTS, 3);
			}
			int32_t n[3] = { 0, 0, 1 };
			for (int i = 0; i < p_arg_count; i++) {
				QNF_NUM(i);
				n[i] = int32_t(int64_t(*p_args[i]));
			}
			int32_t from = 0, to = n[0], step = 1;
			if (p_arg_count >= 2) {
				from = n[0];
				to = n[1];
			}
			if (p_arg_count == 3) {
				step = n[2];
				if (step == 0) {
					// Only the kind is set: the argument and expected fields keep what the caller had.
					r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
					r_ret = RTR("Step argument is zero!");
					return;
				}
			}
			Array arr;
			if ((step > 0 && from < to) || (step < 0 && from > to)) {
				// 64 bits, so that wide ranges and steps cannot overflow.
				const int64_t count = step > 0 ? (int64_t(to) - from - 1) / step + 1 : (int64_t(from) - to - 1) / -int64_t(step) + 1;
				if (count > INT32_MAX || arr.resize(int(count)) != OK) {
					r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
					r_ret = Variant();
					return;
				}
				int64_t value = from;
				for (int i = 0; i < int(count); i++, value += step) {
					arr[i] = value;
				}
			}
			r_ret = arr;
		} break;
		case HASH: {
			QNF_COUNT(1);
			r_ret = int64_t(p_args[0]->hash());
		} break;
		case COLOR8: {
			if (p_arg_count < 3) {
				QNF_FAIL(CALL_ERROR_TOO_FEW_ARGUMENTS, 3);
			}
			if (p_arg_count > 4) {
				QNF_FAIL(CALL_ERROR_TOO_MANY_ARGUMENTS, 4);
			}
			float c[4] = { 0, 0, 0, 1.0f };
			for (int i = 0; i < p_arg_count; i++) {
				QNF_NUM(i);
				c[i] = float(double(float(*p_args[i])) / 255.0);
			}
			r_ret = Color(c[0], c[1], c[2], c[3]);
		} break;
		case COLORN: {
			if (p_arg_count < 1) {
				QNF_FAIL(CALL_ERROR_TOO_FEW_ARGUMENTS, 1);
			}
			if (p_arg_count > 2) {
				QNF_FAIL(CALL_ERROR_TOO_MANY_ARGUMENTS, 2);
			}
			QNF_TYPE(0, Variant::STRING);
			if (p_arg_count == 2) {
				QNF_NUM(1);
			}
			Color color = Color::named(*p_args[0]);
			if (p_arg_count == 2) {
				color.a = float(*p_args[1]);
			}
			r_ret = color;
		} break;
		case PRINT_STACK:
		case GET_STACK: {
			QNF_COUNT(0);
			ScriptLanguage *lang = QNScriptLanguage::get_singleton();
			Array frames;
			// The count is asked again each time: printing may run scripts.
			for (int i = 0; lang && i < lang->debug_get_stack_level_count(); i++) {
				if (p_func == PRINT_STACK) {
					print_line("Frame " + itos(i) + " - " + lang->debug_get_stack_level_source(i) + ":" + itos(lang->debug_get_stack_level_line(i)) + " in function '" + lang->debug_get_stack_level_function(i) + "'");
				} else {
					Dictionary frame;
					frame["source"] = lang->debug_get_stack_level_source(i);
					frame["function"] = lang->debug_get_stack_level_function(i);
					frame["line"] = lang->debug_get_stack_level_line(i);
					frames.push_back(frame);
				}
			}
			if (p_func == PRINT_STACK) {
				r_ret = Variant();
			} else {
				r_ret = frames;
			}
		} break;
		case INSTANCE_FROM_ID: {
			QNF_COUNT(1);
			if (!_qnf_is_num(*p_args[0])) {
				QNF_BAD_ARG(0, Variant::INT);
			}
			// All 64 bits: object ids do not fit 32.
			r_ret = ObjectDB::get_instance(ObjectID(uint64_t(*p_args[0])));
		} break;
		case LEN: {
			QNF_COUNT(1);
			const Variant &value = *p_args[0];
			switch (value.get_type()) {
				case Variant::STRING:
					r_ret = int64_t(String(value).length());
					break;
				case Variant::DICTIONARY:
					r_ret = int64_t(Dictionary(value).size());
					break;
				case Variant::ARRAY:
					r_ret = int64_t(Array(value).size());
					break;
				case Variant::POOL_BYTE_ARRAY:
					r_ret = int64_t(PoolByteArray(value).size());
					break;
				case Variant::POOL_INT_ARRAY:
					r_ret = int64_t(PoolIntArray(value).size());
					break;
				case Variant::POOL_REAL_ARRAY:
					r_ret = int64_t(PoolRealArray(value).size());
					break;
				case Variant::POOL_STRING_ARRAY:
					r_ret = int64_t(PoolStringArray(value).size());
					break;
				case Variant::POOL_VECTOR2_ARRAY:
					r_ret = int64_t(PoolVector2Array(value).size());
					break;
				case Variant::POOL_VECTOR3_ARRAY:
					r_ret = int64_t(PoolVector3Array(value).size());
					break;
				case Variant::POOL_COLOR_ARRAY:
					r_ret = int64_t(PoolColorArray(value).size());
					break;
				default:
					QNF_FAIL_TEXT(CALL_ERROR_INVALID_ARGUMENT, 0, Variant::OBJECT, RTR("Object can't provide a length."));
			}
		} break;
		case IS_INSTANCE_VALID: {
			QNF_COUNT(1);
			if (p_args[0]->get_type() != Variant::OBJECT) {
				r_ret = false;
			} else {
				r_ret = ((Object *)*p_args[0]) != nullptr;
			}
		} break;
		case DEEP_EQUAL: {
			QNF_COUNT(2);
			r_ret = p_args[0]->deep_equal(*p_args[1], 0);
		} break;

		default:
			_qnf_call_serial(p_func, p_args, p_arg_count, r_ret, r_error);
			break;
	}
}
