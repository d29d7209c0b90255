#ifndef FUZZ_COMMON_H
#define FUZZ_COMMON_H

// What every fuzz target shares: a quiet engine and a check that stops the
// run with the failed condition.

#include "core/os/memory.h"
#include "core/print_string.h"
#include "platform/linux/os_linux.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

// Drops every printed line and error line. The engine honours the print
// switches only once an OS layer exists; without one it writes each error to
// standard error, which floods the fuzzer's log. Call first, once; the OS
// layer (if made here) lives for the rest of the process.
inline void fuzz_silence_engine() {
	_print_line_enabled = false;
	_print_error_enabled = false;
	if (!OS::get_singleton()) {
		memnew(OS_Linux);
	}
}

// A path in the system's temporary folder ($TMPDIR, else /tmp), for targets
// that need real files; p_name may end in the "XXXXXX" that mkstemp and
// mkdtemp fill in.
inline std::string fuzz_temp_path(const char *p_name) {
	const char *dir = getenv("TMPDIR");
	return std::string(dir && *dir ? dir : "/tmp") + "/" + p_name;
}

// A property of the code under test that the input broke: report and abort,
// so that libFuzzer keeps the input.
#define FUZZ_CHECK(m_cond)                                                         \
	if (!(m_cond)) {                                                               \
		fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #m_cond); \
		abort();                                                                   \
	} else                                                                         \
		((void)0)

#endif // FUZZ_COMMON_H
