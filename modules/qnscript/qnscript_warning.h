#ifndef QNSCRIPT_WARNING_H
#define QNSCRIPT_WARNING_H

#include "core/ustring.h"
#include "core/vector.h"

// One non-fatal diagnostic of a script check. The names double as keys of
// the per-code project settings (in lower case), so they never change.
class QNScriptWarning {
public:
	// A fixed underlying type: codes read from settings or callers may be out of range.
	enum Code : int {
		UNASSIGNED_VARIABLE,
		UNASSIGNED_VARIABLE_OP_ASSIGN,
		UNUSED_VARIABLE,
		SHADOWED_VARIABLE,
		UNUSED_CLASS_VARIABLE,
		UNUSED_ARGUMENT,
		UNREACHABLE_CODE,
		STANDALONE_EXPRESSION,
		VOID_ASSIGNMENT,
		NARROWING_CONVERSION,
		FUNCTION_MAY_YIELD,
		VARIABLE_CONFLICTS_FUNCTION,
		FUNCTION_CONFLICTS_VARIABLE,
		FUNCTION_CONFLICTS_CONSTANT,
		INCOMPATIBLE_TERNARY,
		UNUSED_SIGNAL,
		RETURN_VALUE_DISCARDED,
		PROPERTY_USED_AS_FUNCTION,
		CONSTANT_USED_AS_FUNCTION,
		FUNCTION_USED_AS_PROPERTY,
		INTEGER_DIVISION,
		UNSAFE_PROPERTY_ACCESS,
		UNSAFE_METHOD_ACCESS,
		UNSAFE_CAST,
		UNSAFE_CALL_ARGUMENT,
		DEPRECATED_KEYWORD,
		STANDALONE_TERNARY,
		EXPORT_HINT_TYPE_MISTMATCH,
		WARNING_MAX,
	};

	Code code = WARNING_MAX;
	Vector<String> symbols;
	int line = -1;

	String get_name() const;
	String get_message() const;
	static String get_name_from_code(Code p_code);
	static Code get_code_from_name(const String &p_name);
};

#endif // QNSCRIPT_WARNING_H
