#ifndef CRASH_HANDLER_LINUX_H
#define CRASH_HANDLER_LINUX_H

#include <signal.h>

// Catches SIGSEGV, SIGFPE and SIGILL, prints the engine version and a
// backtrace (resolved by addr2line) to standard error and aborts. The
// handler neither locks nor allocates: what it prints is prepared while the
// handler is armed, it writes with write(2) and runs addr2line with
// fork/execv from prepared buffers.
class CrashHandler {
	bool disabled = false;
	bool armed = false;
	struct sigaction previous[3];

public:
	// Installs the handler and prepares its texts.
	void initialize();
	// Copies the project's crash message (and the executable's path) for
	// the handler; called again once the project settings are loaded.
	void prepare();
	// Gives the three signals back to the handlers they had before.
	void disable();
	bool is_disabled() const { return disabled; }

	CrashHandler();
	~CrashHandler();
};

#endif // CRASH_HANDLER_LINUX_H
