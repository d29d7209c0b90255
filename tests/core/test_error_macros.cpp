#include "core/error_list.h"
#include "core/error_macros.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// Each check form, inside a function whose name the report must carry.

static int check_cond_v(int p_size) {
	ERR_FAIL_COND_V(p_size < 0, ERR_INVALID_PARAMETER);
	return OK;
}

static void check_cond(int *_data) {
	ERR_FAIL_COND(_data == nullptr);
}

static int check_cond_v_msg(void *e) {
	ERR_FAIL_COND_V_MSG(!e, -1, "Invalid key supplied.");
	return 0;
}

static int check_continue_break() {
	int visited = 0;
	for (int i = 0; i < 3; i++) {
		int *li = (i == 1) ? nullptr : &visited;
		ERR_CONTINUE(!li);
		visited++;
	}
	for (int i = 0; i < 3; i++) {
		ERR_BREAK(true);
		visited += 100;
	}
	return visited;
}

static String check_fail_v() {
	ERR_FAIL_V("");
}

static void check_fail() {
	ERR_FAIL();
}

static void check_null(const char *input) {
	ERR_FAIL_NULL(input);
}

static int check_null_v(const char *input) {
	ERR_FAIL_NULL_V(input, 7);
	return 0;
}

static int check_index(int p_index, int size) {
	ERR_FAIL_INDEX_V(p_index, size, -1);
	return p_index;
}

static void check_warn() {
	WARN_PRINT("Something odd.");
}

static void check_print() {
	ERR_PRINT(String("Plain error."));
}

TEST(ErrorMacros, CheckFormsProduceExactTexts) {
	ErrorCapture cap;

	EXPECT_EQ(check_cond_v(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(check_cond_v(1), OK); // No report when the condition is false.
	check_cond(nullptr);
	EXPECT_EQ(check_cond_v_msg(nullptr), -1);
	EXPECT_EQ(check_continue_break(), 2); // One iteration skipped, the second loop left at once.
	EXPECT_TRUE(check_fail_v().empty());
	check_fail();
	check_null(nullptr);
	EXPECT_EQ(check_null_v(nullptr), 7);
	EXPECT_EQ(check_index(5, 3), -1);
	EXPECT_EQ(check_index(-1, 0), -1);
	EXPECT_EQ(check_index(2, 3), 2);
	check_warn();
	check_print();

	struct Expected {
		const char *function;
		const char *error;
		const char *message;
		ErrorHandlerType type;
	};
	const Expected expected[] = {
		{ "check_cond_v", "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER", "", ERR_HANDLER_ERROR },
		{ "check_cond", "Condition \"_data == nullptr\" is true.", "", ERR_HANDLER_ERROR },
		{ "check_cond_v_msg", "Condition \"!e\" is true. Returned: -1", "Invalid key supplied.", ERR_HANDLER_ERROR },
		{ "check_continue_break", "Condition \"!li\" is true. Continuing.", "", ERR_HANDLER_ERROR },
		{ "check_continue_break", "Condition \"true\" is true. Breaking.", "", ERR_HANDLER_ERROR },
		{ "check_fail_v", "Method failed. Returning: \"\"", "", ERR_HANDLER_ERROR },
		{ "check_fail", "Method failed.", "", ERR_HANDLER_ERROR },
		{ "check_null", "Parameter \"input\" is null.", "", ERR_HANDLER_ERROR },
		{ "check_null_v", "Parameter \"input\" is null.", "", ERR_HANDLER_ERROR },
		{ "check_index", "Index p_index = 5 is out of bounds (size = 3).", "", ERR_HANDLER_ERROR },
		{ "check_index", "Index p_index = -1 is out of bounds (size = 0).", "", ERR_HANDLER_ERROR },
		{ "check_warn", "Something odd.", "", ERR_HANDLER_WARNING },
		{ "check_print", "Plain error.", "", ERR_HANDLER_ERROR },
	};

	ASSERT_EQ(cap.count(), sizeof(expected) / sizeof(expected[0]));
	for (size_t i = 0; i < cap.count(); i++) {
		SCOPED_TRACE(i);
		const ErrorRecord &r = cap.records[i];
		EXPECT_EQ(r.function, expected[i].function);
		EXPECT_EQ(r.error, expected[i].error);
		EXPECT_EQ(r.message, expected[i].message);
		EXPECT_EQ(r.type, expected[i].type);
		// Source paths are relative to the project root, never host paths.
		EXPECT_EQ(r.file, "tests/core/test_error_macros.cpp");
		EXPECT_GT(r.line, 0);
	}
}

TEST(ErrorMacros, HeaderSourcePathsStartWithDotSlash) {
	ErrorCapture cap;
	Vector<int> v;
	v.remove(0); // Reported from a header.
	ASSERT_EQ(cap.count(), 1u);
	EXPECT_EQ(cap.last().file, "./core/cowdata.h");
	EXPECT_EQ(cap.last().function, "remove");
}

TEST(ErrorMacros, IndexErrorTextsAndFatalPrefix) {
	ErrorCapture cap;
	_err_print_index_error("get", "x.cpp", 10, 5, 3, "p_index", "size()", "", false);
	_err_print_index_error("get", "x.cpp", 10, 5, 3, "p_index", "size()", String("why"), true);
	_err_print_index_error("get", "x.cpp", 10, INT64_MIN, INT64_MAX, "i", "n");
	ASSERT_EQ(cap.count(), 3u);
	EXPECT_EQ(cap.records[0].error, "Index p_index = 5 is out of bounds (size() = 3).");
	EXPECT_EQ(cap.records[1].error, "FATAL: Index p_index = 5 is out of bounds (size() = 3).");
	EXPECT_EQ(cap.records[1].message, "why");
	EXPECT_EQ(cap.records[2].error, "Index i = -9223372036854775808 is out of bounds (n = 9223372036854775807).");
}

static void report_from_handler(void *p_counter, const char *, const char *, int, const char *p_error, const char *, ErrorHandlerType) {
	int *counter = static_cast<int *>(p_counter);
	(*counter)++;
	// A handler may report again: the chain lock is recursive. Only once, or
	// this would never end.
	if (*counter == 1 && strcmp(p_error, "outer") == 0) {
		_err_print_error("h", "h.cpp", 1, "inner");
	}
}

TEST(ErrorMacros, HandlerChainOrderAndRemoval) {
	std::vector<std::string> order;
	struct Named {
		std::vector<std::string> *order;
		const char *name;
	};
	Named a{ &order, "A" };
	Named b{ &order, "B" };
	auto fn = [](void *p_self, const char *, const char *, int, const char *, const char *, ErrorHandlerType) {
		Named *n = static_cast<Named *>(p_self);
		n->order->push_back(n->name);
	};
	ErrorHandlerList ha, hb, never_added;
	ha.errfunc = fn;
	ha.userdata = &a;
	hb.errfunc = fn;
	hb.userdata = &b;
	add_error_handler(&ha);
	add_error_handler(&hb);

	{
		ErrorCapture cap;
		remove_error_handler(&never_added); // Silent.
		EXPECT_EQ(cap.count(), 0u);
	}

	_err_print_error("f", "f.cpp", 1, "e");
	EXPECT_EQ(order, (std::vector<std::string>{ "B", "A" }));

	remove_error_handler(&hb);
	order.clear();
	_err_print_error("f", "f.cpp", 1, "e");
	EXPECT_EQ(order, (std::vector<std::string>{ "A" }));
	remove_error_handler(&ha);

	int counter = 0;
	ErrorHandlerList reentrant;
	reentrant.errfunc = report_from_handler;
	reentrant.userdata = &counter;
	add_error_handler(&reentrant);
	_err_print_error("f", "f.cpp", 1, "outer");
	remove_error_handler(&reentrant);
	EXPECT_EQ(counter, 2);
}

TEST(ErrorMacros, WithoutOSLayerReportsGoToStandardError) {
	ASSERT_EQ(OS::get_singleton(), nullptr);
	ErrorCapture cap;

	testing::internal::CaptureStderr();
	_err_print_error("func", "core/a.cpp", 12, "Condition \"x\" is true.");
	_err_print_error("func", "core/a.cpp", 13, "Condition \"y\" is true.", "With a message.", ERR_HANDLER_WARNING);
	std::string text = testing::internal::GetCapturedStderr();

	EXPECT_EQ(text,
			"ERROR: Condition \"x\" is true.\n   at: func (core/a.cpp:12)\n"
			"ERROR: With a message.\n   at: func (core/a.cpp:13)\n");
	// The handlers are still called.
	ASSERT_EQ(cap.count(), 2u);
	EXPECT_EQ(cap.records[1].type, ERR_HANDLER_WARNING);
}

TEST(ErrorMacros, LoggerRendersTwoLinesPerReport) {
	TestOS os;
	ErrorCapture cap;

	_err_print_error("func", "core/a.cpp", 12, "Condition \"x\" is true.");
	_err_print_error("func", "core/a.cpp", 13, "Condition \"y\" is true.", "Message.");
	_err_print_error("func", "core/a.cpp", 14, "Careful.", ERR_HANDLER_WARNING);
	_err_print_error("func", "core/a.cpp", 15, "Bad script.", ERR_HANDLER_SCRIPT);
	_err_print_error("func", "core/a.cpp", 16, "Bad shader.", ERR_HANDLER_SHADER);

	EXPECT_EQ(os.logger->err,
			"ERROR: Condition \"x\" is true.\n   at: func (core/a.cpp:12) - Condition \"x\" is true.\n"
			"ERROR: Message.\n   at: func (core/a.cpp:13) - Condition \"y\" is true.\n"
			"WARNING: Careful.\n   at: func (core/a.cpp:14) - Careful.\n"
			"SCRIPT ERROR: Bad script.\n   at: func (core/a.cpp:15) - Bad script.\n"
			"SHADER ERROR: Bad shader.\n   at: func (core/a.cpp:16) - Bad shader.\n");
	EXPECT_EQ(os.logger->out, "");
	EXPECT_EQ(cap.count(), 5u);
	EXPECT_EQ(cap.records[2].type, ERR_HANDLER_WARNING);
}

TEST(ErrorMacros, LoggerUnknownKindIsReportedThenShownAsError) {
	TestOS os;
	ErrorCapture cap;
	_err_print_error("func", "core/a.cpp", 12, "Odd kind.", (ErrorHandlerType)9);
	// The logger's own report comes first, then the report itself as ERROR.
	const std::string &err = os.logger->err;
	size_t unknown = err.find("ERROR: Unknown error type\n   at: log_error (core/io/logger.cpp:");
	size_t odd = err.find("ERROR: Odd kind.\n   at: func (core/a.cpp:12) - Odd kind.\n");
	ASSERT_NE(unknown, std::string::npos) << err;
	ASSERT_NE(odd, std::string::npos) << err;
	EXPECT_LT(unknown, odd);
	ASSERT_EQ(cap.count(), 2u);
	EXPECT_EQ(cap.records[1].type, (ErrorHandlerType)9);
}

TEST(ErrorMacros, ErrorSwitchSilencesLoggerButNotHandlers) {
	TestOS os;
	ErrorCapture cap;
	_print_error_enabled = false;
	_err_print_error("func", "core/a.cpp", 12, "Hidden.");
	_print_error_enabled = true;
	EXPECT_EQ(os.logger->err, "");
	EXPECT_EQ(cap.count(), 1u);
}

static void fatal_cond(void *e) {
	CRASH_COND(!e);
}

static void fatal_now() {
	CRASH_NOW_MSG("Map key not found.");
}

static int fatal_index(int p_index) {
	Vector<int> v;
	v.resize(3);
	return v[p_index];
}

TEST(ErrorMacrosDeathTest, FatalFormsStopTheProcess) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(fatal_cond(nullptr), "FATAL: Condition \"!e\" is true\\.");
	EXPECT_DEATH(fatal_now(), "Map key not found\\.");
	EXPECT_DEATH(fatal_index(5), "FATAL: Index p_index = 5 is out of bounds \\(size\\(\\) = 3\\)\\.");
}

TEST(ErrorList, CodesAndNames) {
	struct Case {
		Error code;
		int value;
		const char *name;
	};
	const Case cases[] = {
		{ OK, 0, "OK" },
		{ FAILED, 1, "FAILED" },
		{ ERR_OUT_OF_MEMORY, 6, "ERR_OUT_OF_MEMORY" },
		{ ERR_FILE_CORRUPT, 16, "ERR_FILE_CORRUPT" },
		{ ERR_FILE_EOF, 18, "ERR_FILE_EOF" },
		{ ERR_CANT_OPEN, 19, "ERR_CANT_OPEN" },
		{ ERR_CANT_ACQUIRE_RESOURCE, 28, "ERR_CANT_ACQUIRE_RESOURCE" },
		{ ERR_INVALID_PARAMETER, 31, "ERR_INVALID_PARAMETER" },
		{ ERR_METHOD_NOT_FOUND, 37, "ERR_METHOD_NOT_FOUND" },
		{ ERR_BUSY, 44, "ERR_BUSY" },
		{ ERR_BUG, 47, "ERR_BUG" },
		{ ERR_PRINTER_ON_FIRE, 48, "ERR_PRINTER_ON_FIRE" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ((int)c.code, c.value);
		EXPECT_STREQ(error_get_name(c.value), c.name);
	}
	EXPECT_EQ((int)ERR_MAX, 49);
	EXPECT_EQ(error_get_name(49), nullptr);
	EXPECT_EQ(error_get_name(-1), nullptr);
	// Every name is distinct and spelled as a constant.
	for (int i = 0; i < ERR_MAX; i++) {
		ASSERT_NE(error_names[i], nullptr);
		EXPECT_TRUE(i == 0 || i == 1 || strncmp(error_names[i], "ERR_", 4) == 0) << error_names[i];
		for (int j = 0; j < i; j++) {
			EXPECT_STRNE(error_names[i], error_names[j]);
		}
	}
}
