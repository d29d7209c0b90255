#include "core/print_string.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

TEST(PrintString, LinesReachLoggerThenHandlersNewestFirst) {
	TestOS os;
	std::vector<std::string> order;
	struct Named {
		std::vector<std::string> *order;
		const char *name;
	};
	Named a{ &order, "A" }, b{ &order, "B" };
	auto fn = [](void *p_self, const String &p_text, bool p_error) {
		Named *n = static_cast<Named *>(p_self);
		n->order->push_back(std::string(n->name) + ":" + p_text.utf8().get_data() + (p_error ? ":err" : ":out"));
	};
	PrintHandlerList ha, hb;
	ha.printfunc = fn;
	ha.userdata = &a;
	hb.printfunc = fn;
	hb.userdata = &b;
	add_print_handler(&ha);
	add_print_handler(&hb);

	print_line("hello");
	print_error(String::utf8("\xc3\xa9t\xc3\xa9"));

	remove_print_handler(&hb);
	remove_print_handler(&ha);

	EXPECT_EQ(order, (std::vector<std::string>{ "B:hello:out", "A:hello:out", "B:\xc3\xa9t\xc3\xa9:err", "A:\xc3\xa9t\xc3\xa9:err" }));
	EXPECT_EQ(os.logger->out, "hello\n");
	EXPECT_EQ(os.logger->err, "\xc3\xa9t\xc3\xa9\n");
}

TEST(PrintString, SwitchesAndVerbose) {
	TestOS os;
	PrintCapture cap;

	_print_line_enabled = false;
	print_line("hidden");
	print_error("still shown");
	_print_line_enabled = true;

	_print_error_enabled = false;
	print_error("hidden too");
	_print_error_enabled = true;

	print_verbose("quiet");
	os.set_stdout_verbose(true);
	print_verbose("loud");
	os.set_stdout_verbose(false);

	EXPECT_EQ(cap.lines, (std::vector<std::string>{ "still shown", "loud" }));
	EXPECT_EQ(cap.is_error, (std::vector<bool>{ true, false }));
	EXPECT_EQ(os.logger->out, "loud\n");
	EXPECT_EQ(os.logger->err, "still shown\n");
}

TEST(PrintString, RemovingUnknownHandlerIsReported) {
	ErrorCapture errors;
	PrintHandlerList h;
	h.printfunc = [](void *, const String &, bool) {};
	add_print_handler(&h);
	remove_print_handler(&h);
	remove_print_handler(&h);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"l == nullptr\" is true.");
	EXPECT_EQ(errors.last().function, "remove_print_handler");
	EXPECT_EQ(errors.last().file, "core/print_string.cpp");
}

TEST(PrintString, WorksWithoutOSLayer) {
	ASSERT_EQ(OS::get_singleton(), nullptr);
	PrintCapture cap;
	testing::internal::CaptureStdout();
	print_line("early");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "early\n");
	EXPECT_EQ(cap.lines, (std::vector<std::string>{ "early" }));
}

TEST(Logger, CompositePassesToEveryLoggerAndRespectsSwitches) {
	CaptureLogger *first = memnew(CaptureLogger);
	CaptureLogger *second = memnew(CaptureLogger);
	Vector<Logger *> list;
	list.push_back(first);
	CompositeLogger composite(list);
	composite.add_logger(second);

	composite.logf("%s-%d\n", "n", 5);
	composite.logf_error("%s\n", "bad");
	composite.log_error("fn", "core/x.cpp", 3, "Condition \"a\" is true.", "", Logger::ERR_WARNING);

	_print_line_enabled = false;
	composite.logf("nothing\n");
	_print_line_enabled = true;
	_print_error_enabled = false;
	composite.logf_error("nothing\n");
	composite.log_error("fn", "core/x.cpp", 3, "x", "");
	_print_error_enabled = true;

	for (CaptureLogger *l : { first, second }) {
		EXPECT_EQ(l->out, "n-5\n");
		EXPECT_EQ(l->err, "bad\nWARNING: Condition \"a\" is true.\n   at: fn (core/x.cpp:3) - Condition \"a\" is true.\n");
	}
	// The composite owns its loggers and deletes them.
}
