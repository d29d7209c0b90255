#include "modules/qnscript/qnscript_warning.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

namespace {

typedef QNScriptWarning W;

W make(W::Code p_code, std::initializer_list<const char *> p_symbols) {
	W w;
	w.code = p_code;
	for (const char *s : p_symbols) {
		w.symbols.push_back(s);
	}
	return w;
}

TEST(QNScriptWarning, NamesAndCodes) {
	EXPECT_EQ(u8(W::get_name_from_code(W::UNASSIGNED_VARIABLE)), "UNASSIGNED_VARIABLE");
	EXPECT_EQ(u8(W::get_name_from_code(W::EXPORT_HINT_TYPE_MISTMATCH)), "EXPORT_HINT_TYPE_MISTMATCH");
	EXPECT_EQ(W::get_code_from_name("UNUSED_SIGNAL"), W::UNUSED_SIGNAL);
	EXPECT_EQ((int)W::UNUSED_SIGNAL, 15);
	EXPECT_EQ((int)W::WARNING_MAX, 28);
	// Every code's name leads back to the code.
	for (int i = 0; i < W::WARNING_MAX; i++) {
		EXPECT_EQ(W::get_code_from_name(W::get_name_from_code((W::Code)i)), (W::Code)i);
	}
	EXPECT_EQ(u8(make(W::UNSAFE_CAST, {}).get_name()), "UNSAFE_CAST");

	ErrorCapture errors;
	EXPECT_TRUE(W::get_name_from_code(W::WARNING_MAX).empty());
	EXPECT_TRUE(W::get_name_from_code((W::Code)-1).empty());
	EXPECT_EQ(W::get_code_from_name("unused_signal"), W::WARNING_MAX);
	const ErrorLines expected = {
		{ "Condition \"p_code < 0 || p_code >= WARNING_MAX\" is true. Returned: String()", "" },
		{ "Condition \"p_code < 0 || p_code >= WARNING_MAX\" is true. Returned: String()", "" },
		{ "Method failed. Returning: WARNING_MAX", "Invalid QNScript warning name: unused_signal" },
	};
	EXPECT_EQ(lines(errors), expected);
}

TEST(QNScriptWarning, Messages) {
	struct Case {
		W w;
		const char *message;
	};
	const Case cases[] = {
		{ make(W::UNUSED_ARGUMENT, { "f", "x" }), "The argument 'x' is never used in the function 'f'. If this is intended, prefix it with an underscore: '_x'" },
		{ make(W::UNUSED_VARIABLE, { "a" }), "The local variable 'a' is declared but never used in the block. If this is intended, prefix it with an underscore: '_a'" },
		{ make(W::SHADOWED_VARIABLE, { "v", "12" }), "The local variable 'v' is shadowing an already-defined variable at line 12." },
		{ make(W::UNREACHABLE_CODE, { "run" }), "Unreachable code (statement after return) in function 'run()'." },
		{ make(W::STANDALONE_EXPRESSION, {}), "Standalone expression (the line has no effect)." },
		{ make(W::NARROWING_CONVERSION, { "ignored" }), "Narrowing conversion (float is converted to int and loses precision)." },
		{ make(W::INCOMPATIBLE_TERNARY, {}), "Values of the ternary conditional are not mutually compatible." },
		{ make(W::INTEGER_DIVISION, {}), "Integer division, decimal part will be discarded." },
		{ make(W::STANDALONE_TERNARY, {}), "Standalone ternary conditional operator: the return value is being discarded." },
		{ make(W::FUNCTION_MAY_YIELD, { "g" }), "Assigned variable is typed but the function 'g()' may yield and return a QNScriptFunctionState instead." },
		{ make(W::UNSAFE_CALL_ARGUMENT, { "a", "f", "Node2D", "Node" }), "The argument 'a' of the function 'f' requires a the subtype 'Node2D' but the supertype 'Node' was provided" },
		{ make(W::DEPRECATED_KEYWORD, { "slave", "puppet" }), "The 'slave' keyword is deprecated and will be removed in a future release, please replace its uses by 'puppet'." },
		{ make(W::EXPORT_HINT_TYPE_MISTMATCH, { "int", "String" }), "The type of the default value (int) doesn't match the type of the export hint (String). The type won't be coerced." },
		{ make(W::PROPERTY_USED_AS_FUNCTION, { "m", "Node" }), "The method 'm()' was not found in base 'Node' but there's a property with the same name. Did you mean to access it?" },
		{ make(W::FUNCTION_USED_AS_PROPERTY, { "p", "Node" }), "The property 'p' was not found in base 'Node' but there's a method with the same name. Did you mean to call it?" },
		{ make(W::UNSAFE_PROPERTY_ACCESS, { "p", "Node" }), "The property 'p' is not present on the inferred type 'Node' (but may be present on a subtype)." },
	};
	ErrorCapture errors;
	for (const Case &c : cases) {
		EXPECT_EQ(u8(c.w.get_message()), c.message) << u8(c.w.get_name());
	}
	EXPECT_EQ(errors.count(), 0u);
}

TEST(QNScriptWarning, MissingSymbolsAndBadCodes) {
	ErrorCapture errors;
	EXPECT_TRUE(make(W::SHADOWED_VARIABLE, { "v" }).get_message().empty());
	EXPECT_TRUE(make(W::UNUSED_SIGNAL, {}).get_message().empty());
	EXPECT_TRUE(make(W::UNSAFE_CALL_ARGUMENT, { "a", "b", "c" }).get_message().empty());
	EXPECT_TRUE(make(W::WARNING_MAX, { "a" }).get_message().empty());
	const ErrorLines expected = {
		{ "Condition \"symbols.size() < 2\" is true. Returned: String()", "" },
		{ "Condition \"symbols.size() < 1\" is true. Returned: String()", "" },
		{ "Condition \"symbols.size() < 4\" is true. Returned: String()", "" },
		{ "Condition \"p_code < 0 || p_code >= WARNING_MAX\" is true. Returned: String()", "" },
		{ "Method failed. Returning: String()", "Invalid QNScript warning code: ." },
	};
	EXPECT_EQ(lines(errors), expected);
}

} // namespace
