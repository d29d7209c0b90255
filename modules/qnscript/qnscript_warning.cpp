#include "modules/qnscript/qnscript_warning.h"

#include "core/error_macros.h"
#include "core/variant.h"

String QNScriptWarning::get_name() const {
	return get_name_from_code(code);
}

String QNScriptWarning::get_message() const {
#define CHECK_SYMBOLS(m_amount) ERR_FAIL_COND_V(symbols.size() < m_amount, String());

	switch (code) {
		case UNASSIGNED_VARIABLE: {
			CHECK_SYMBOLS(1);
			return "The variable '" + symbols[0] + "' was used but never assigned a value.";
		}
		case UNASSIGNED_VARIABLE_OP_ASSIGN: {
			CHECK_SYMBOLS(1);
			return "Using assignment with operation but the variable '" + symbols[0] + "' was not previously assigned a value.";
		}
		case UNUSED_VARIABLE: {
			CHECK_SYMBOLS(1);
			return "The local variable '" + symbols[0] + "' is declared but never used in the block. If this is intended, prefix it with an underscore: '_" + symbols[0] + "'";
		}
		case SHADOWED_VARIABLE: {
			CHECK_SYMBOLS(2);
			return "The local variable '" + symbols[0] + "' is shadowing an already-defined variable at line " + symbols[1] + ".";
		}
		case UNUSED_CLASS_VARIABLE: {
			CHECK_SYMBOLS(1);
			return "The class variable '" + symbols[0] + "' is declared but never used in the script.";
		}
		case UNUSED_ARGUMENT: {
			CHECK_SYMBOLS(2);
			return "The argument '" + symbols[1] + "' is never used in the function '" + symbols[0] + "'. If this is intended, prefix it with an underscore: '_" + symbols[1] + "'";
		}
		case UNREACHABLE_CODE: {
			CHECK_SYMBOLS(1);
			return "Unreachable code (statement after return) in function '" + symbols[0] + "()'.";
		}
		case STANDALONE_EXPRESSION: {
			return "Standalone expression (the line has no effect).";
		}
		case VOID_ASSIGNMENT: {
			CHECK_SYMBOLS(1);
			return "Assignment operation, but the function '" + symbols[0] + "()' returns void.";
		}
		case NARROWING_CONVERSION: {
			return "Narrowing conversion (float is converted to int and loses precision).";
		}
		case FUNCTION_MAY_YIELD: {
			CHECK_SYMBOLS(1);
			return "Assigned variable is typed but the function '" + symbols[0] + "()' may yield and return a QNScriptFunctionState instead.";
		}
		case VARIABLE_CONFLICTS_FUNCTION: {
			CHECK_SYMBOLS(1);
			return "Variable declaration of '" + symbols[0] + "' conflicts with a function of the same name.";
		}
		case FUNCTION_CONFLICTS_VARIABLE: {
			CHECK_SYMBOLS(1);
			return "Function declaration of '" + symbols[0] + "()' conflicts with a variable of the same name.";
		}
		case FUNCTION_CONFLICTS_CONSTANT: {
			CHECK_SYMBOLS(1);
			return "Function declaration of '" + symbols[0] + "()' conflicts with a constant of the same name.";
		}
		case INCOMPATIBLE_TERNARY: {
			return "Values of the ternary conditional are not mutually compatible.";
		}
		case UNUSED_SIGNAL: {
			CHECK_SYMBOLS(1);
			return "The signal '" + symbols[0] + "' is declared but never emitted.";
		}
		case RETURN_VALUE_DISCARDED: {
			CHECK_SYMBOLS(1);
			return "The function '" + symbols[0] + "()' returns a value, but this value is never used.";
		}
		case PROPERTY_USED_AS_FUNCTION: {
			CHECK_SYMBOLS(2);
			return "The method '" + symbols[0] + "()' was not found in base '" + symbols[1] + "' but there's a property with the same name. Did you mean to access it?";
		}
		case CONSTANT_USED_AS_FUNCTION: {
			CHECK_SYMBOLS(2);
			return "The method '" + symbols[0] + "()' was not found in base '" + symbols[1] + "' but there's a constant with the same name. Did you mean to access it?";
		}
		case FUNCTION_USED_AS_PROPERTY: {
			CHECK_SYMBOLS(2);
			return "The property '" + symbols[0] + "' was not found in base '" + symbols[1] + "' but there's a method with the same name. Did you mean to call it?";
		}
		case INTEGER_DIVISION: {
			return "Integer division, decimal part will be discarded.";
		}
		case UNSAFE_PROPERTY_ACCESS: {
			CHECK_SYMBOLS(2);
			return "The property '" + symbols[0] + "' is not present on the inferred type '" + symbols[1] + "' (but may be present on a subtype).";
		}
		case UNSAFE_METHOD_ACCESS: {
			CHECK_SYMBOLS(2);
			return "The method '" + symbols[0] + "' is not present on the inferred type '" + symbols[1] + "' (but may be present on a subtype).";
		}
		case UNSAFE_CAST: {
			CHECK_SYMBOLS(1);
			return "The value is cast to '" + symbols[0] + "' but has an unknown type.";
		}
		case UNSAFE_CALL_ARGUMENT: {
			CHECK_SYMBOLS(4);
			return "The argument '" + symbols[0] + "' of the function '" + symbols[1] + "' requires a the subtype '" + symbols[2] + "' but the supertype '" + symbols[3] + "' was provided";
		}
		case DEPRECATED_KEYWORD: {
			CHECK_SYMBOLS(2);
			return "The '" + symbols[0] + "' keyword is deprecated and will be removed in a future release, please replace its uses by '" + symbols[1] + "'.";
		}
		case STANDALONE_TERNARY: {
			return "Standalone ternary conditional operator: the return value is being discarded.";
		}
		case EXPORT_HINT_TYPE_MISTMATCH: {
			CHECK_SYMBOLS(2);
			return vformat("The type of the default value (%s) doesn't match the type of the export hint (%s). The type won't be coerced.", symbols[0], symbols[1]);
		}
		case WARNING_MAX:
			break;
	}
#undef CHECK_SYMBOLS
	ERR_FAIL_V_MSG(String(), "Invalid QNScript warning code: " + get_name_from_code(code) + ".");
}

static const char *const warning_names[] = {
	"UNASSIGNED_VARIABLE",
	"UNASSIGNED_VARIABLE_OP_ASSIGN",
	"UNUSED_VARIABLE",
	"SHADOWED_VARIABLE",
	"UNUSED_CLASS_VARIABLE",
	"UNUSED_ARGUMENT",
	"UNREACHABLE_CODE",
	"STANDALONE_EXPRESSION",
	"VOID_ASSIGNMENT",
	"NARROWING_CONVERSION",
	"FUNCTION_MAY_YIELD",
	"VARIABLE_CONFLICTS_FUNCTION",
	"FUNCTION_CONFLICTS_VARIABLE",
	"FUNCTION_CONFLICTS_CONSTANT",
	"INCOMPATIBLE_TERNARY",
	"UNUSED_SIGNAL",
	"RETURN_VALUE_DISCARDED",
	"PROPERTY_USED_AS_FUNCTION",
	"CONSTANT_USED_AS_FUNCTION",
	"FUNCTION_USED_AS_PROPERTY",
	"INTEGER_DIVISION",
	"UNSAFE_PROPERTY_ACCESS",
	"UNSAFE_METHOD_ACCESS",
	"UNSAFE_CAST",
	"UNSAFE_CALL_ARGUMENT",
	"DEPRECATED_KEYWORD",
	"STANDALONE_TERNARY",
	"EXPORT_HINT_TYPE_MISTMATCH",
};
static_assert(sizeof(warning_names) / sizeof(warning_names[0]) == QNScriptWarning::WARNING_MAX, "one name per warning code");

String QNScriptWarning::get_name_from_code(Code p_code) {
	ERR_FAIL_COND_V(p_code < 0 || p_code >= WARNING_MAX, String());
	return warning_names[(int)p_code];
}

QNScriptWarning::Code QNScriptWarning::get_code_from_name(const String &p_name) {
	for (int i = 0; i < WARNING_MAX; i++) {
		if (p_name == warning_names[i]) {
			return (Code)i;
		}
	}
	ERR_FAIL_V_MSG(WARNING_MAX, "Invalid QNScript warning name: " + p_name);
}
