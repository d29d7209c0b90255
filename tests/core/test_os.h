#ifndef TEST_OS_H
#define TEST_OS_H

#include "platform/linux/os_linux.h"
#include "tests/core/test_utils.h"

// An OS layer for tests: the real (headless) Linux platform layer, except
// that its output goes to a CaptureLogger, the user data folder can be chosen
// and the locale is fixed (it would otherwise follow LANG).
class TestOS : public OS_Linux {
public:
	CaptureLogger *logger = nullptr;
	String user_data_dir = ".";
	String locale = "en";

	virtual String get_user_data_dir() const override { return user_data_dir; }
	virtual String get_locale() const override { return locale; }

	TestOS() {
		logger = memnew(CaptureLogger);
		Vector<Logger *> loggers;
		loggers.push_back(logger);
		_set_logger(memnew(CompositeLogger(loggers)));
	}
};

#endif // TEST_OS_H
