#include "drivers/unix/thread_posix.h"

#include "core/os/thread.h"
#include "core/ustring.h"

#include <pthread.h>

// Linux takes at most 15 bytes of name (16 with the terminating zero) and
// refuses a longer one outright, so the name is cut to fit, at a character
// boundary so that no partial UTF-8 sequence remains.
static const int _thread_name_max_bytes = 15;

static Error set_name(const String &p_name) {
	CharString utf8 = p_name.utf8();
	const char *name = utf8.get_data();
	int len = utf8.length();

	char buffer[_thread_name_max_bytes + 1];
	if (len > _thread_name_max_bytes) {
		len = _thread_name_max_bytes;
		// Back up over continuation bytes (10xxxxxx) to the start of the
		// character that did not fit.
		while (len > 0 && (((unsigned char)name[len]) & 0xC0) == 0x80) {
			len--;
		}
	}
	for (int i = 0; i < len; i++) {
		buffer[i] = name[i];
	}
	buffer[len] = 0;

	const int err = pthread_setname_np(pthread_self(), buffer);
	return err == 0 ? OK : ERR_INVALID_PARAMETER;
}

void init_thread_posix() {
	Thread::_set_platform_funcs(&set_name, nullptr, nullptr, nullptr);
}
