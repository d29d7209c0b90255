#include "platform/linux/crash_handler_linux.h"

#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/version.h"
#include "main/main.h"

#include <atomic>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

// Everything the handler prints or passes on is prepared here while the
// handler is armed, in fixed buffers: inside the handler the heap and the
// engine's locks may be the very thing that broke.
namespace {

const int MAX_FRAMES = 256;
const int SIGNALS[3] = { SIGSEGV, SIGFPE, SIGILL };
const char *const ADDR2LINE = "/usr/bin/addr2line";

char crash_message[1024];
char version_line[256];
char executable_path[1024];
// The executable's load bias and the span of its loaded segments: frames
// inside it are looked up at their offset from the bias (it is
// position-independent), others by the symbol that dladdr finds.
uintptr_t exe_bias = 0;
uintptr_t exe_begin = 0;
uintptr_t exe_end = 0;

// addr2line's arguments: the fixed ones, then one offset per frame.
char offset_texts[MAX_FRAMES][2 + 2 * sizeof(uintptr_t) + 1];
char *addr2line_argv[6 + MAX_FRAMES + 1];
char addr2line_output[64 * 1024];
char frame_text[1024];

std::atomic<bool> handling(false);

void _write(const char *p_text) {
	size_t left = strlen(p_text);
	while (left > 0) {
		const ssize_t n = write(STDERR_FILENO, p_text, left);
		if (n <= 0) {
			return;
		}
		p_text += n;
		left -= size_t(n);
	}
}

// Number formatting without the heap (the printf family may allocate).
void _format_uint(uintptr_t p_value, unsigned p_base, char *r_out) {
	char digits[2 * sizeof(uintptr_t) + 1];
	int n = 0;
	do {
		const unsigned d = unsigned(p_value % p_base);
		digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
		p_value /= p_base;
	} while (p_value);
	int i = 0;
	if (p_base == 16) {
		r_out[i++] = '0';
		r_out[i++] = 'x';
	}
	while (n > 0) {
		r_out[i++] = digits[--n];
	}
	r_out[i] = 0;
}

// Appends to frame_text, cutting at its size.
void _append(const char *p_text) {
	const size_t used = strlen(frame_text);
	const size_t room = sizeof(frame_text) - 1 - used;
	strncat(frame_text, p_text, room);
}

int _find_executable(struct dl_phdr_info *p_info, size_t p_size, void *p_data) {
	// The first object the loader lists is the program itself.
	exe_bias = p_info->dlpi_addr;
	exe_begin = UINTPTR_MAX;
	exe_end = 0;
	for (int i = 0; i < p_info->dlpi_phnum; i++) {
		const ElfW(Phdr) &ph = p_info->dlpi_phdr[i];
		if (ph.p_type != PT_LOAD) {
			continue;
		}
		const uintptr_t begin = p_info->dlpi_addr + ph.p_vaddr;
		exe_begin = begin < exe_begin ? begin : exe_begin;
		exe_end = begin + ph.p_memsz > exe_end ? begin + ph.p_memsz : exe_end;
	}
	return 1;
}

// Runs addr2line over the offsets and reads what it prints (one line per
// offset) into addr2line_output; false when it cannot run.
bool _run_addr2line(int p_count) {
	if (p_count == 0 || access(ADDR2LINE, X_OK) != 0) {
		return false;
	}
	int fds[2];
	if (pipe(fds) != 0) {
		return false;
	}
	const pid_t pid = fork();
	if (pid < 0) {
		close(fds[0]);
		close(fds[1]);
		return false;
	}
	if (pid == 0) {
		dup2(fds[1], STDOUT_FILENO);
		const int null_fd = open("/dev/null", O_WRONLY);
		if (null_fd >= 0) {
			dup2(null_fd, STDERR_FILENO);
		}
		close(fds[0]);
		addr2line_argv[6 + p_count] = nullptr;
		execv(ADDR2LINE, addr2line_argv);
		_exit(127);
	}
	close(fds[1]);
	size_t used = 0;
	while (used < sizeof(addr2line_output) - 1) {
		const ssize_t n = read(fds[0], addr2line_output + used, sizeof(addr2line_output) - 1 - used);
		if (n <= 0) {
			break;
		}
		used += size_t(n);
	}
	addr2line_output[used] = 0;
	close(fds[0]);
	int status = 0;
	waitpid(pid, &status, 0);
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The next line of addr2line's output (cut in place), or null.
char *_next_line(char **r_cursor) {
	if (!*r_cursor || !**r_cursor) {
		return nullptr;
	}
	char *line = *r_cursor;
	char *end = strchr(line, '\n');
	if (end) {
		*end = 0;
		*r_cursor = end + 1;
	} else {
		*r_cursor = line + strlen(line);
	}
	return line;
}

void handle_crash(int p_signal) {
	if (!OS::get_singleton()) {
		abort();
	}
	// A second thread crashing meanwhile waits for the first to abort.
	if (handling.exchange(true)) {
		for (;;) {
			pause();
		}
	}

	void *frames[MAX_FRAMES];
	const int count = backtrace(frames, MAX_FRAMES);

	char number[32];
	_write("\n================================================================\n");
	_write("handle_crash: Program crashed with signal ");
	_format_uint(uintptr_t(p_signal), 10, number);
	_write(number);
	_write("\n");
	_write(version_line);
	_write("Dumping the backtrace. ");
	_write(crash_message);
	_write("\n");

	// Frames inside the executable, by their offset, in one addr2line run.
	int offsets = 0;
	int offset_index[MAX_FRAMES];
	for (int i = 1; i < count; i++) {
		// A return address points after its call: the call is one byte back.
		const uintptr_t address = uintptr_t(frames[i]) - 1;
		offset_index[i] = -1;
		if (executable_path[0] && address >= exe_begin && address < exe_end) {
			_format_uint(address - exe_bias, 16, offset_texts[offsets]);
			addr2line_argv[6 + offsets] = offset_texts[offsets];
			offset_index[i] = offsets++;
		}
	}
	char *lines[MAX_FRAMES] = {};
	if (_run_addr2line(offsets)) {
		char *cursor = addr2line_output;
		for (int k = 0; k < offsets; k++) {
			lines[k] = _next_line(&cursor);
		}
	}

	for (int i = 1; i < count; i++) {
		frame_text[0] = 0;
		const char *location = offset_index[i] >= 0 ? lines[offset_index[i]] : nullptr;
		if (location && strncmp(location, "??", 2) != 0) {
			// "function at file:line"; without line information only the
			// function is known.
			char *unknown = strstr(const_cast<char *>(location), " at ??:");
			if (unknown) {
				*unknown = 0;
			}
			_append(location);
		} else {
			// The form of backtrace_symbols: module(symbol+offset) [address].
			Dl_info info;
			if (dladdr(frames[i], &info) && info.dli_fname) {
				_append(info.dli_fname);
				if (info.dli_sname) {
					_append("(");
					_append(info.dli_sname);
					_append("+");
					_format_uint(uintptr_t(frames[i]) - uintptr_t(info.dli_saddr), 16, number);
					_append(number);
					_append(")");
				} else {
					_append("(+");
					_format_uint(uintptr_t(frames[i]) - uintptr_t(info.dli_fbase), 16, number);
					_append(number);
					_append(")");
				}
				_append(" ");
			}
			_append("[");
			_format_uint(uintptr_t(frames[i]), 16, number);
			_append(number);
			_append("]");
		}
		_write("[");
		_format_uint(uintptr_t(i), 10, number);
		_write(number);
		_write("] ");
		_write(frame_text);
		_write("\n");
	}
	_write("-- END OF BACKTRACE --\n");
	_write("================================================================\n");

	// Last, once the report is out: the game's own handler runs arbitrary
	// code, which a broken heap or a held lock may stop.
	MainLoop *loop = OS::get_singleton()->get_main_loop();
	if (loop) {
		loop->notification(MainLoop::NOTIFICATION_CRASH);
	}
	abort();
}

} // namespace

void CrashHandler::prepare() {
	OS *os = OS::get_singleton();
	crash_message[0] = 0;
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (ps && ps->has_setting("debug/settings/crash_handler/message")) {
		const String message = ps->get_setting("debug/settings/crash_handler/message");
		strncpy(crash_message, message.utf8().get_data(), sizeof(crash_message) - 1);
		crash_message[sizeof(crash_message) - 1] = 0;
	}

	const String version = String(VERSION_NAME) + " Engine v" + Main::full_version_string();
	const char *hash = VERSION_HASH;
	if (hash[0]) {
		snprintf(version_line, sizeof(version_line), "Engine version: %s (%s)\n", version.utf8().get_data(), hash);
	} else {
		snprintf(version_line, sizeof(version_line), "Engine version: %s\n", version.utf8().get_data());
	}

	executable_path[0] = 0;
	if (os) {
		const String path = os->get_executable_path();
		const CharString utf8 = path.utf8();
		if (utf8.length() < int(sizeof(executable_path))) {
			strcpy(executable_path, utf8.get_data());
		}
	}
	dl_iterate_phdr(_find_executable, nullptr);

	static char arg0[] = "addr2line";
	static char arg_functions[] = "-f";
	static char arg_demangle[] = "-C";
	static char arg_pretty[] = "-p";
	static char arg_exe[] = "-e";
	addr2line_argv[0] = arg0;
	addr2line_argv[1] = arg_functions;
	addr2line_argv[2] = arg_demangle;
	addr2line_argv[3] = arg_pretty;
	addr2line_argv[4] = arg_exe;
	addr2line_argv[5] = executable_path;
}

void CrashHandler::initialize() {
	prepare();
	// backtrace loads its unwinder on first use, which allocates: done now.
	void *warm[2];
	backtrace(warm, 2);

	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_handler = handle_crash;
	sigemptyset(&action.sa_mask);
	for (int i = 0; i < 3; i++) {
		sigaction(SIGNALS[i], &action, armed ? nullptr : &previous[i]);
	}
	armed = true;
	disabled = false;
}

void CrashHandler::disable() {
	if (disabled) {
		return;
	}
	if (armed) {
		for (int i = 0; i < 3; i++) {
			sigaction(SIGNALS[i], &previous[i], nullptr);
		}
		armed = false;
	}
	disabled = true;
}

CrashHandler::CrashHandler() {
	memset(previous, 0, sizeof(previous));
}

CrashHandler::~CrashHandler() {
	disable();
}
