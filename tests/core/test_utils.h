#ifndef TEST_UTILS_H
#define TEST_UTILS_H

// Shared helpers for the tests: capture error reports, printed lines and
// logger output, so that tests check the exact texts instead of tolerating
// them; text and pool-array shorthands. Including it also sets up the test
// environment (test_environment.h). The test OS is in test_os.h.

#include "core/error_macros.h"
#include "core/io/logger.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "tests/core/test_environment.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The UTF-8 bytes of an engine string, for comparisons and failure messages.
inline std::string u8(const String &p_str) {
	return std::string(p_str.utf8().get_data());
}

// The text form of a value (what str() gives) ...
inline std::string text(const Variant &p_value) {
	return u8(p_value.operator String());
}

// ... and of anything else that converts to a String: a math type, a node
// path. Containers go through the value form above.
template <class T, class = std::enable_if_t<std::is_constructible<String, const T &>::value>>
std::string text(const T &p_value) {
	return u8(String(p_value));
}

// A pool array of the given elements ...
template <class T>
PoolVector<T> pool(std::initializer_list<T> p_items) {
	PoolVector<T> out;
	for (const T &item : p_items) {
		out.push_back(item);
	}
	return out;
}

// ... or of the elements of a vector.
template <class T>
PoolVector<T> pool(const std::vector<T> &p_items) {
	PoolVector<T> out;
	out.resize(int(p_items.size()));
	typename PoolVector<T>::Write w = out.write();
	for (size_t i = 0; i < p_items.size(); i++) {
		w[int(i)] = p_items[i];
	}
	return out;
}

// The elements of a pool array, for comparing with EXPECT_EQ.
template <class T>
std::vector<T> elements(const PoolVector<T> &p_pool) {
	typename PoolVector<T>::Read r = p_pool.read();
	return std::vector<T>(r.ptr(), r.ptr() + p_pool.size());
}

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

// The (condition text, message) pair of each report, in order.
typedef std::vector<std::pair<std::string, std::string>> ErrorLines;
inline ErrorLines lines(const ErrorCapture &p_capture) {
	ErrorLines out;
	for (const ErrorRecord &r : p_capture.records) {
		out.push_back({ r.error, r.message });
	}
	return out;
}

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

#endif // TEST_UTILS_H
