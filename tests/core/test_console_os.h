#ifndef TEST_CONSOLE_OS_H
#define TEST_CONSOLE_OS_H

#include "tests/core/test_os.h"

#include <deque>
#include <initializer_list>
#include <string>

// The terminal for a debugger's break loop: lines typed in advance, and a
// clock the test sets. Once the typed lines run out it reports the end of
// input.
class ConsoleOS : public TestOS {
public:
	std::deque<std::string> input;
	uint64_t ticks = 0;
	int reads = 0;

	virtual String get_stdin_string(bool p_block) override {
		reads++;
		if (input.empty()) {
			return String();
		}
		String line = String::utf8(input.front().c_str());
		input.pop_front();
		return line;
	}
	virtual uint64_t get_ticks_usec() const override { return ticks; }

	void type(std::initializer_list<const char *> p_lines) {
		for (const char *l : p_lines) {
			// What a terminal hands over: the line with its line end.
			input.push_back(std::string(l) + "\n");
		}
	}
};

#endif // TEST_CONSOLE_OS_H
