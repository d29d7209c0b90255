#ifndef OS_UNIX_H
#define OS_UNIX_H

#include "core/io/logger.h"
#include "core/os/os.h"

// The POSIX half of the operating-system layer: clocks, date and time,
// sleeping, child processes, the environment, native libraries, the user
// data folder and the host file and directory classes. A platform class
// derives from it and adds the window side.
class OS_Unix : public OS {
	// The monotonic clock reading, in microseconds, that ticks count from:
	// taken once, when the first OS_Unix is made.
	static uint64_t _clock_start;
	static bool _clock_set;

	static uint64_t _monotonic_usec();

protected:
	// The user data folder of a project named p_project_name (empty for an
	// unnamed one), optionally with a custom folder name below the data
	// path.
	String _user_data_dir_for(const String &p_project_name, bool p_use_custom_dir, const String &p_custom_dir_name) const;

public:
	virtual void initialize_core() override;
	virtual void finalize_core() override;
	// Ctrl+C stops a running script in the debugger, when one exists,
	// instead of ending the process.
	virtual void initialize_debugging() override;

	virtual void alert(const String &p_alert, const String &p_title = "ALERT!") override;
	// A blocking read returns one line of standard input with its line end,
	// or the empty string at the end of input.
	virtual String get_stdin_string(bool p_block = true) override;

	virtual Error open_dynamic_library(const String p_path, void *&p_library_handle, bool p_also_set_library_path = false) override;
	virtual Error close_dynamic_library(void *p_library_handle) override;
	virtual Error get_dynamic_library_symbol_handle(void *p_library_handle, const String p_name, void *&p_symbol_handle, bool p_optional = false) override;

	virtual String get_executable_path() const override;
	virtual Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking = true, ProcessID *r_child_id = nullptr, String *r_pipe = nullptr, int *r_exitcode = nullptr, bool read_stderr = false, Mutex *p_pipe_mutex = nullptr, bool p_open_console = false) override;
	virtual Error kill(const ProcessID &p_pid) override;
	virtual int get_process_id() const override;
	virtual bool is_process_running(const ProcessID &p_pid) const override;

	virtual Error set_cwd(const String &p_cwd) override;

	virtual bool has_environment(const String &p_var) const override;
	virtual String get_environment(const String &p_var) const override;
	virtual bool set_environment(const String &p_var, const String &p_value) const override;

	virtual String get_name() const override;

	virtual Date get_date(bool p_utc = false) const override;
	virtual Time get_time(bool p_utc = false) const override;
	virtual TimeZoneInfo get_time_zone_info() const override;
	virtual uint64_t get_unix_time() const override;
	virtual uint64_t get_system_time_secs() const override;
	virtual uint64_t get_system_time_msecs() const override;
	virtual double get_subsecond_unix_time() const override;

	virtual void delay_usec(uint32_t p_usec) const override;
	// Microseconds of the monotonic clock since the engine started.
	virtual uint64_t get_ticks_usec() const override;

	virtual String get_locale() const override;

	virtual String get_user_data_dir() const override;

	virtual void debug_break() override;

	virtual int get_processor_count() const override;

	OS_Unix();
	virtual ~OS_Unix() {}
};

// The terminal logger: error reports in colour when standard output is a
// terminal, plain otherwise.
class UnixTerminalLogger : public StdLogger {
public:
	virtual void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERR_ERROR) override;
	virtual ~UnixTerminalLogger() {}
};

#endif // OS_UNIX_H
