#include "drivers/unix/os_unix.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/project_settings.h"
#include "core/script_debugger.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "drivers/unix/ip_unix.h"
#include "drivers/unix/net_socket_posix.h"
#include "drivers/unix/thread_posix.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cassert>

uint64_t OS_Unix::_clock_start = 0;
bool OS_Unix::_clock_set = false;

// Text from the host (environment, paths, program output) is UTF-8 almost
// always; bytes that are not valid UTF-8 are taken one by one as Latin-1
// rather than lost.
static String _host_text_len(const char *p_bytes, size_t p_len) {
	String s;
	if (s.parse_utf8(p_bytes, int(p_len))) {
		s = String();
		for (size_t i = 0; i < p_len; i++) {
			s += CharType((uint8_t)p_bytes[i]);
		}
	}
	return s;
}

static String _host_text(const char *p_bytes) {
	return _host_text_len(p_bytes, strlen(p_bytes));
}

uint64_t OS_Unix::_monotonic_usec() {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

// --- Core set-up ---

void OS_Unix::initialize_core() {
	init_thread_posix();

	FileAccessUnix::make_default_unix();
	DirAccessUnix::make_default_unix();
	// Before the core types are registered: that registration creates IP.
	NetSocketPosix::make_default();
	IP_Unix::make_default();
}

// Children started without waiting for them. Each is reaped once it has
// ended (at the next start of a program, a query or shut-down), so that
// none stays behind as a zombie however long the engine runs.
static Mutex _children_mutex;
static Vector<pid_t> _children;

static void _track_child(pid_t p_pid) {
	MutexLock lock(_children_mutex);
	_children.push_back(p_pid);
}

static void _forget_child(pid_t p_pid) {
	MutexLock lock(_children_mutex);
	_children.erase(p_pid);
}

static void _reap_finished_children() {
	MutexLock lock(_children_mutex);
	for (int i = _children.size() - 1; i >= 0; i--) {
		int status;
		const pid_t ret = waitpid(_children[i], &status, WNOHANG);
		// Ended (now reaped), or no longer ours to wait for.
		if (ret == _children[i] || (ret < 0 && errno == ECHILD)) {
			_children.remove(i);
		}
	}
}

void OS_Unix::finalize_core() {
	_reap_finished_children();
	NetSocketPosix::cleanup();
}

static void _debugger_interrupt(int p_signal) {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!debugger) {
		return;
	}
	// Stop at the next line of the running script.
	debugger->set_depth(-1);
	debugger->set_lines_left(1);
}

void OS_Unix::initialize_debugging() {
	if (!ScriptDebugger::get_singleton()) {
		return;
	}
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	sigemptyset(&action.sa_mask);
	action.sa_handler = _debugger_interrupt;
	action.sa_flags = 0;
	sigaction(SIGINT, &action, nullptr);
}

// --- Console ---

void OS_Unix::alert(const String &p_alert, const String &p_title) {
	fprintf(stderr, "ALERT: %s: %s\n", p_title.utf8().get_data(), p_alert.utf8().get_data());
}

String OS_Unix::get_stdin_string(bool p_block) {
	if (!p_block) {
		return String();
	}

	// The whole line, however long, so that no character is cut in two.
	char *line = nullptr;
	size_t capacity = 0;
	ssize_t len = getline(&line, &capacity, stdin);
	String result;
	if (len > 0) {
		result = _host_text_len(line, size_t(len));
	}
	free(line);
	return result;
}

// --- Native libraries ---

static bool _host_file_exists(const String &p_path) {
	struct stat st;
	return stat(p_path.utf8().get_data(), &st) == 0;
}

Error OS_Unix::open_dynamic_library(const String p_path, void *&p_library_handle, bool p_also_set_library_path) {
	String path = p_path;

	if (_host_file_exists(path) && path.is_rel_path()) {
		// A bare name would make the loader search its own folders instead.
		path = "./" + path;
	}

	if (!_host_file_exists(path)) {
		path = get_executable_path().get_base_dir().plus_file(p_path.get_file());
	}

	if (!_host_file_exists(path)) {
		path = get_executable_path().get_base_dir().plus_file("../lib").plus_file(p_path.get_file());
	}

	if (!_host_file_exists(path)) {
		// Nothing on disk under any of those names: let the loader apply its
		// own search to the name as given (a system library's name).
		path = p_path;
	}

	p_library_handle = dlopen(path.utf8().get_data(), RTLD_NOW);
	ERR_FAIL_COND_V_MSG(!p_library_handle, ERR_CANT_OPEN, "Can't open dynamic library: " + p_path + ". Error: " + String(dlerror()));
	return OK;
}

Error OS_Unix::close_dynamic_library(void *p_library_handle) {
	if (dlclose(p_library_handle)) {
		return FAILED;
	}
	return OK;
}

Error OS_Unix::get_dynamic_library_symbol_handle(void *p_library_handle, const String p_name, void *&p_symbol_handle, bool p_optional) {
	const char *error;
	dlerror(); // Clear any pending error.

	p_symbol_handle = dlsym(p_library_handle, p_name.utf8().get_data());

	error = dlerror();
	if (error != nullptr) {
		ERR_FAIL_COND_V_MSG(!p_optional, ERR_CANT_RESOLVE, "Can't resolve symbol " + p_name + ". Error: " + error + ".");

		return ERR_CANT_RESOLVE;
	}
	return OK;
}

// --- Processes ---

String OS_Unix::get_executable_path() const {
	// The link's target may be longer than any fixed buffer; grow until the
	// whole of it fits.
	size_t size = 256;
	while (true) {
		char *buffer = (char *)memalloc(size);
		ssize_t len = readlink("/proc/self/exe", buffer, size);
		if (len < 0) {
			memfree(buffer);
			WARN_PRINT("Couldn't get the executable path from /proc/self/exe, using the path from the command line.");
			return OS::get_executable_path();
		}
		if (size_t(len) < size) {
			String path = _host_text_len(buffer, size_t(len));
			memfree(buffer);
			return path;
		}
		memfree(buffer);
		size *= 2;
	}
}

static int _wait_for_child(pid_t p_pid, int *r_status) {
	int ret;
	do {
		ret = waitpid(p_pid, r_status, 0);
	} while (ret < 0 && errno == EINTR);
	return ret;
}

// The exit code of a program that ended normally. A child ended by a signal reports 128 plus the signal number, as shells
// do, rather than its raw wait status (which reads as a large exit code).
static int _exit_code_from_status(int p_status) {
	if (WIFEXITED(p_status)) {
		return WEXITSTATUS(p_status);
	}
	if (WIFSIGNALED(p_status)) {
		return 128 + WTERMSIG(p_status);
	}
	return p_status;
}

static void _close_fd(int &r_fd) {
	if (r_fd >= 0) {
		close(r_fd);
		r_fd = -1;
	}
}

Error OS_Unix::execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id, String *r_pipe, int *r_exitcode, bool read_stderr, Mutex *p_pipe_mutex, bool p_open_console) {
	_reap_finished_children();

	// The argument vector is made before the fork: between fork and exec the
	// child may only make async-signal-safe calls, so it must not allocate.
	// The program runs directly, never through a shell, so no argument is
	// ever read as shell syntax.
	Vector<CharString> cs;
	cs.push_back(p_path.utf8());
	for (const List<String>::Element *E = p_arguments.front(); E; E = E->next()) {
		cs.push_back(E->get().utf8());
	}
	Vector<char *> args;
	for (int i = 0; i < cs.size(); i++) {
		args.push_back((char *)cs[i].get_data());
	}
	args.push_back(nullptr);
	char *const *argv = args.ptrw();

	String command = p_path;
	for (const List<String>::Element *E = p_arguments.front(); E; E = E->next()) {
		command += " " + E->get();
	}

	const bool pipe_mode = p_blocking && r_pipe;

	int out_fds[2] = { -1, -1 };
	if (pipe_mode) {
		if (pipe2(out_fds, O_CLOEXEC) != 0) {
			out_fds[0] = out_fds[1] = -1;
		}
		const bool f = out_fds[0] >= 0;
		ERR_FAIL_COND_V_MSG(!f, ERR_CANT_OPEN, "Cannot pipe stream from process running with following arguments '" + command + "'.");
	}

	// The child reports a failed exec through this pipe; a successful exec
	// closes it (close-on-exec) without a word.
	int exec_fds[2] = { -1, -1 };
	if (pipe2(exec_fds, O_CLOEXEC) != 0) {
		_close_fd(out_fds[0]);
		_close_fd(out_fds[1]);
		ERR_FAIL_V_MSG(ERR_CANT_FORK, "Cannot create the process status pipe for '" + command + "'.");
	}

	const int devnull = (pipe_mode && !read_stderr) ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;

	pid_t pid = fork();
	if (pid < 0) {
		_close_fd(out_fds[0]);
		_close_fd(out_fds[1]);
		_close_fd(exec_fds[0]);
		_close_fd(exec_fds[1]);
		if (devnull >= 0) {
			close(devnull);
		}
	}
	ERR_FAIL_COND_V(pid < 0, ERR_CANT_FORK);

	if (pid == 0) {
		// Child.
		if (!p_blocking) {
			// Detached from our terminal and process group.
			setsid();
		}
		if (pipe_mode) {
			dup2(out_fds[1], STDOUT_FILENO);
			if (read_stderr) {
				dup2(out_fds[1], STDERR_FILENO);
			} else if (devnull >= 0) {
				dup2(devnull, STDERR_FILENO);
			}
		}
		execvp(argv[0], argv);

		int err = errno;
		ssize_t written = write(exec_fds[1], &err, sizeof(err));
		(void)written;
		_exit(127);
	}

	// Parent.
	if (devnull >= 0) {
		close(devnull);
	}
	_close_fd(out_fds[1]);
	_close_fd(exec_fds[1]);

	int exec_errno = 0;
	ssize_t got;
	do {
		got = read(exec_fds[0], &exec_errno, sizeof(exec_errno));
	} while (got < 0 && errno == EINTR);
	_close_fd(exec_fds[0]);

	if (got == (ssize_t)sizeof(exec_errno)) {
		// The program could not be started; the child has already ended.
		_close_fd(out_fds[0]);
		int status = 0;
		_wait_for_child(pid, &status);
		if (r_exitcode) {
			*r_exitcode = _exit_code_from_status(status);
		}
		ERR_FAIL_V_MSG(ERR_CANT_OPEN, "Could not create child process while executing: " + p_path + " (" + String(strerror(exec_errno)) + ").");
	}

	if (pipe_mode) {
		// Appended a line at a time, so that no UTF-8 sequence is cut in two
		// and a reader holding the lock sees whole lines.
		const size_t chunk_size = 65535;
		char *chunk = (char *)memalloc(chunk_size);
		Vector<char> pending;

		auto flush_pending = [&]() {
			if (pending.empty()) {
				return;
			}
			String text = _host_text_len(pending.ptr(), size_t(pending.size()));
			if (p_pipe_mutex) {
				p_pipe_mutex->lock();
			}
			(*r_pipe) += text;
			if (p_pipe_mutex) {
				p_pipe_mutex->unlock();
			}
			pending.clear();
		};
		// A line too long for the buffer (its size is an int) is handed
		// over in pieces instead of overflowing it.
		auto append_pending = [&](const char *p_from, size_t p_len) {
			int old = pending.size();
			if (int64_t(old) + int64_t(p_len) > INT32_MAX || pending.resize(old + int(p_len)) != OK) {
				flush_pending();
				old = 0;
				if (pending.resize(int(p_len)) != OK) {
					return;
				}
			}
			memcpy(pending.ptrw() + old, p_from, p_len);
		};

		while (true) {
			ssize_t n = read(out_fds[0], chunk, chunk_size);
			if (n < 0 && errno == EINTR) {
				continue;
			}
			if (n <= 0) {
				break;
			}
			ssize_t start = 0;
			for (ssize_t i = 0; i < n; i++) {
				if (chunk[i] == '\n') {
					append_pending(chunk + start, size_t(i + 1 - start));
					flush_pending();
					start = i + 1;
				}
			}
			if (start < n) {
				append_pending(chunk + start, size_t(n - start));
			}
		}
		flush_pending();
		memfree(chunk);
		_close_fd(out_fds[0]);

		int status = 0;
		_wait_for_child(pid, &status);
		if (r_exitcode) {
			*r_exitcode = _exit_code_from_status(status);
		}
		return OK;
	}

	if (p_blocking) {
		int status = 0;
		_wait_for_child(pid, &status);
		if (r_exitcode) {
			*r_exitcode = _exit_code_from_status(status);
		}
	} else {
		_track_child(pid);
		if (r_child_id) {
			*r_child_id = pid;
		}
	}

	return OK;
}

Error OS_Unix::kill(const ProcessID &p_pid) {
	// 0 and negative ids name whole process groups (-1: every process we may
	// signal), never one child.
	ERR_FAIL_COND_V(p_pid <= 0, ERR_INVALID_PARAMETER);

	int ret = ::kill(pid_t(p_pid), SIGKILL);
	if (ret != 0) {
		return ERR_INVALID_PARAMETER;
	}
	int status;
	_wait_for_child(pid_t(p_pid), &status);
	_forget_child(pid_t(p_pid));
	return OK;
}

int OS_Unix::get_process_id() const {
	return getpid();
}

bool OS_Unix::is_process_running(const ProcessID &p_pid) const {
	// waitpid would take 0 and negative ids as "any child of a group" and
	// reap an unrelated child.
	if (p_pid <= 0) {
		return false;
	}
	int status = 0;
	if (waitpid(pid_t(p_pid), &status, WNOHANG) == 0) {
		return true;
	}
	_forget_child(pid_t(p_pid));
	return false;
}

Error OS_Unix::set_cwd(const String &p_cwd) {
	if (chdir(p_cwd.utf8().get_data()) != 0) {
		return ERR_CANT_OPEN;
	}
	return OK;
}

// --- Environment ---

bool OS_Unix::has_environment(const String &p_var) const {
	return getenv(p_var.utf8().get_data()) != nullptr;
}

String OS_Unix::get_environment(const String &p_var) const {
	const char *value = getenv(p_var.utf8().get_data());
	if (value) {
		return _host_text(value);
	}
	return String();
}

bool OS_Unix::set_environment(const String &p_var, const String &p_value) const {
	return setenv(p_var.utf8().get_data(), p_value.utf8().get_data(), /* overwrite: */ 1) == 0;
}

String OS_Unix::get_name() const {
	return "Unix";
}

// --- Date and time ---

OS::Date OS_Unix::get_date(bool p_utc) const {
	time_t t = time(nullptr);
	struct tm lt;
	if (p_utc) {
		gmtime_r(&t, &lt);
	} else {
		// The time zone may have changed (TZ) since it was last read.
		tzset();
		localtime_r(&t, &lt);
	}
	Date ret;
	ret.year = 1900 + lt.tm_year;
	// Months count from 0 in the C library and from 1 here.
	ret.month = (Month)(lt.tm_mon + 1);
	ret.day = lt.tm_mday;
	ret.weekday = (Weekday)lt.tm_wday;
	ret.dst = lt.tm_isdst > 0;
	return ret;
}

OS::Time OS_Unix::get_time(bool p_utc) const {
	time_t t = time(nullptr);
	struct tm lt;
	if (p_utc) {
		gmtime_r(&t, &lt);
	} else {
		tzset();
		localtime_r(&t, &lt);
	}
	Time ret;
	ret.hour = lt.tm_hour;
	ret.min = lt.tm_min;
	ret.sec = lt.tm_sec;
	return ret;
}

OS::TimeZoneInfo OS_Unix::get_time_zone_info() const {
	time_t t = time(nullptr);
	struct tm lt;
	tzset();
	localtime_r(&t, &lt);

	char name[16];
	if (strftime(name, 16, "%Z", &lt) == 0) {
		name[0] = 0;
	}
	name[15] = 0;

	char bias_buf[16];
	if (strftime(bias_buf, 16, "%z", &lt) == 0) {
		bias_buf[0] = 0;
	}
	bias_buf[15] = 0;

	int bias = 0;
	if (sscanf(bias_buf, "%d", &bias) != 1) {
		bias = 0;
	}

	// The offset reads as ±hhmm; turn it into minutes, keeping the sign.
	int hour = ABS(bias) / 100;
	int minutes = ABS(bias) % 100;

	TimeZoneInfo ret;
	ret.name = _host_text(name);
	ret.bias = (bias < 0 ? -1 : 1) * (hour * 60 + minutes);
	return ret;
}

uint64_t OS_Unix::get_unix_time() const {
	return time(nullptr);
}

uint64_t OS_Unix::get_system_time_secs() const {
	struct timeval tv_now;
	gettimeofday(&tv_now, nullptr);
	return uint64_t(tv_now.tv_sec);
}

uint64_t OS_Unix::get_system_time_msecs() const {
	struct timeval tv_now;
	gettimeofday(&tv_now, nullptr);
	return uint64_t(tv_now.tv_sec) * 1000 + uint64_t(tv_now.tv_usec) / 1000;
}

double OS_Unix::get_subsecond_unix_time() const {
	struct timeval tv_now;
	gettimeofday(&tv_now, nullptr);
	return (double)tv_now.tv_sec + double(tv_now.tv_usec) / 1000000;
}

void OS_Unix::delay_usec(uint32_t p_usec) const {
	struct timespec requested = { time_t(p_usec / 1000000), long((p_usec % 1000000) * 1000) };
	struct timespec remaining;
	// A signal cuts the sleep short; sleep on for what is left.
	while (nanosleep(&requested, &remaining) == -1 && errno == EINTR) {
		requested = remaining;
	}
}

uint64_t OS_Unix::get_ticks_usec() const {
	return _monotonic_usec() - _clock_start;
}

// --- Locale and folders ---

String OS_Unix::get_locale() const {
	if (!has_environment("LANG")) {
		return "en";
	}

	String locale = get_environment("LANG");
	if (locale.empty()) {
		// Set but empty counts as unset: there is no locale to cut from it.
		return "en";
	}
	int tp = locale.find(".");
	if (tp != -1) {
		locale = locale.substr(0, tp);
	}
	return locale;
}

String OS_Unix::_user_data_dir_for(const String &p_project_name, bool p_use_custom_dir, const String &p_custom_dir_name) const {
	String appname = get_safe_dir_name(p_project_name);
	if (!appname.empty()) {
		if (p_use_custom_dir) {
			String custom_dir = get_safe_dir_name(p_custom_dir_name, true);
			if (custom_dir.empty()) {
				custom_dir = appname;
			}
			return get_data_path().plus_file(custom_dir);
		} else {
			return get_data_path().plus_file(get_quarn_dir_name()).plus_file("app_userdata").plus_file(appname);
		}
	}

	return get_data_path().plus_file(get_quarn_dir_name()).plus_file("app_userdata").plus_file("[unnamed project]");
}

String OS_Unix::get_user_data_dir() const {
	// Without project settings (tools, tests) the project is the unnamed one.
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps) {
		return _user_data_dir_for(String(), false, String());
	}
	return _user_data_dir_for(ps->get_setting("application/config/name"), ps->get_setting("application/config/use_custom_user_dir"), ps->get_setting("application/config/custom_user_dir_name"));
}

void OS_Unix::debug_break() {
	assert(false && "debug_break");
	abort();
}

int OS_Unix::get_processor_count() const {
	long count = sysconf(_SC_NPROCESSORS_CONF);
	return count > 0 ? int(count) : 1;
}

OS_Unix::OS_Unix() {
	if (!_clock_set) {
		_clock_start = _monotonic_usec();
		_clock_set = true;
	}

	Vector<Logger *> loggers;
	loggers.push_back(memnew(UnixTerminalLogger));
	_set_logger(memnew(CompositeLogger(loggers)));
}

// --- Terminal logger ---

void UnixTerminalLogger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	if (!should_log(true)) {
		return;
	}

	const char *err_details;
	if (p_rationale && p_rationale[0]) {
		err_details = p_rationale;
	} else {
		err_details = p_code;
	}

	// Colours only for a terminal; a file or a pipe gets plain text.
	const bool colored = isatty(fileno(stdout));
	const char *gray = colored ? "\033[0;90m" : "";
	const char *reset = colored ? "\033[0m" : "";

	switch (p_type) {
		case ERR_WARNING:
			logf_error("%sWARNING:%s %s\n", colored ? "\033[1;33m" : "", colored ? "\033[0;93m" : "", err_details);
			logf_error("%s     at: %s (%s:%i)%s\n", gray, p_function, p_file, p_line, reset);
			break;
		case ERR_SCRIPT:
			logf_error("%sSCRIPT ERROR:%s %s\n", colored ? "\033[1;35m" : "", colored ? "\033[0;95m" : "", err_details);
			logf_error("%s          at: %s (%s:%i)%s\n", gray, p_function, p_file, p_line, reset);
			break;
		case ERR_SHADER:
			logf_error("%sSHADER ERROR:%s %s\n", colored ? "\033[1;36m" : "", colored ? "\033[0;96m" : "", err_details);
			logf_error("%s          at: %s (%s:%i)%s\n", gray, p_function, p_file, p_line, reset);
			break;
		case ERR_ERROR:
		default:
			logf_error("%sERROR:%s %s\n", colored ? "\033[1;31m" : "", colored ? "\033[0;91m" : "", err_details);
			logf_error("%s   at: %s (%s:%i)%s\n", gray, p_function, p_file, p_line, reset);
			break;
	}
}
