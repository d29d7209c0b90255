#ifndef TEST_UTILS_H
#define TEST_UTILS_H

// Shared helpers for the core tests: capture error reports, printed lines and
// logger output, so that tests check the exact texts instead of tolerating
// them.

#include "core/error_macros.h"
#include "core/io/logger.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/ustring.h"
#include "platform/linux/os_linux.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

struct ErrorRecord {
	std::string function;
	std::string file;
	int line = 0;
	std::string error;
	std::string message;
	ErrorHandlerType type = ERR_HANDLER_ERROR;
};

// Records every error report made while it lives. Worker threads report
// too, so the records are guarded: read `records` directly only once the
// threads that may report have ended.
class ErrorCapture {
	ErrorHandlerList handler;
	mutable std::mutex mutex;

	static void _handle(void *p_self, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorHandlerType p_type) {
		ErrorRecord r;
		r.function = p_function ? p_function : "";
		r.file = p_file ? p_file : "";
		r.line = p_line;
		r.error = p_error ? p_error : "";
		r.message = p_message ? p_message : "";
		r.type = p_type;
		ErrorCapture *self = static_cast<ErrorCapture *>(p_self);
		std::lock_guard<std::mutex> lock(self->mutex);
		self->records.push_back(r);
	}

public:
	std::vector<ErrorRecord> records;

	size_t count() const {
		std::lock_guard<std::mutex> lock(mutex);
		return records.size();
	}
	ErrorRecord last() const {
		std::lock_guard<std::mutex> lock(mutex);
		return records.back();
	}
	std::vector<std::string> errors() const {
		std::lock_guard<std::mutex> lock(mutex);
		std::vector<std::string> out;
		for (const ErrorRecord &r : records) {
			out.push_back(r.error);
		}
		return out;
	}
	void clear() {
		std::lock_guard<std::mutex> lock(mutex);
		records.clear();
	}

	ErrorCapture() {
		handler.errfunc = _handle;
		handler.userdata = this;
		add_error_handler(&handler);
	}
	~ErrorCapture() { remove_error_handler(&handler); }
	ErrorCapture(const ErrorCapture &) = delete;
	ErrorCapture &operator=(const ErrorCapture &) = delete;
};

// Records every line given to print_line / print_error while it lives.
class PrintCapture {
	PrintHandlerList handler;

	static void _handle(void *p_self, const String &p_string, bool p_error) {
		PrintCapture *self = static_cast<PrintCapture *>(p_self);
		self->lines.push_back(p_string.utf8().get_data());
		self->is_error.push_back(p_error);
	}

public:
	std::vector<std::string> lines;
	std::vector<bool> is_error;

	PrintCapture() {
		handler.printfunc = _handle;
		handler.userdata = this;
		add_print_handler(&handler);
	}
	~PrintCapture() { remove_print_handler(&handler); }
	PrintCapture(const PrintCapture &) = delete;
	PrintCapture &operator=(const PrintCapture &) = delete;
};

// A logger that keeps what it is given instead of writing it out.
class CaptureLogger : public Logger {
public:
	std::string out;
	std::string err;

	virtual void logv(const char *p_format, va_list p_list, bool p_err) override {
		if (!should_log(p_err)) {
			return;
		}
		va_list copy;
		va_copy(copy, p_list);
		int len = vsnprintf(nullptr, 0, p_format, copy);
		va_end(copy);
		std::string text(len > 0 ? size_t(len) : 0, '\0');
		if (len > 0) {
			vsnprintf(&text[0], size_t(len) + 1, p_format, p_list);
		}
		(p_err ? err : out) += text;
	}
};

// A new, empty folder in the system's temporary folder ($TMPDIR, else
// /tmp), its name starting with p_prefix; empty when it cannot be made.
inline std::string make_temp_dir(const char *p_prefix) {
	std::error_code ec;
	const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
	if (ec) {
		return std::string();
	}
	std::string tmpl = (base / (std::string(p_prefix) + "_XXXXXX")).string();
	return mkdtemp(&tmpl[0]) ? tmpl : std::string();
}

// Lower-case hexadecimal of raw bytes, for checking digests.
inline std::string hex(const unsigned char *p_bytes, int p_len) {
	static const char digits[] = "0123456789abcdef";
	std::string out;
	for (int i = 0; i < p_len; i++) {
		out += digits[p_bytes[i] >> 4];
		out += digits[p_bytes[i] & 0xF];
	}
	return out;
}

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

#endif // TEST_UTILS_H
