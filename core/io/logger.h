#ifndef LOGGER_H
#define LOGGER_H

#include "core/typedefs.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <stdarg.h>

#define _PRINTF_FORMAT_ATTRIBUTE_2_0 __attribute__((format(printf, 2, 0)))
#define _PRINTF_FORMAT_ATTRIBUTE_2_3 __attribute__((format(printf, 2, 3)))

// Every printed line and every error report ends in a logger. The base turns
// a structured report into the two lines all loggers write.
class Logger {
protected:
	bool should_log(bool p_err);

	static bool _flush_stdout_on_print;

public:
	enum ErrorType : int {
		ERR_ERROR,
		ERR_WARNING,
		ERR_SCRIPT,
		ERR_SHADER
	};

	static void set_flush_stdout_on_print(bool value);

	virtual void logv(const char *p_format, va_list p_list, bool p_err) _PRINTF_FORMAT_ATTRIBUTE_2_0 = 0;
	virtual void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERR_ERROR);

	void logf(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;
	void logf_error(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;

	virtual ~Logger() {}
};

// Writes to standard output and standard error.
class StdLogger : public Logger {
public:
	virtual void logv(const char *p_format, va_list p_list, bool p_err) override _PRINTF_FORMAT_ATTRIBUTE_2_0;
	virtual ~StdLogger() {}
};

class FileAccess;

// Writes to a log file and keeps a bounded number of dated backups of the
// logs of earlier runs beside it. It rotates once, when it is made, and keeps
// its file open until it is destroyed. A backup is named from the base path
// without its extension, the local date and time of the rotation
// (YYYY-MM-DDThh.mm.ss) and the base path's extension, so that backups sort
// in time order as text: user://logs/quarn2024-05-06T13.45.10.log.
class RotatedFileLogger : public Logger {
	String base_path;
	int max_files;

	FileAccess *file = nullptr;

public:
	// p_max_files counts the current log too; anything below 1 counts as 1,
	// which keeps no backup.
	RotatedFileLogger(const String &p_base_path, int p_max_files = 10);

	void close_file();
	// Backs up an existing log (when backups are kept), removes the oldest
	// backups, makes the log's directory when it is missing and opens the log
	// afresh. A log that cannot be opened leaves the logger silent.
	void rotate_file();
	// Keeps the newest max_files - 1 backups.
	void clear_old_backups();

	virtual void logv(const char *p_format, va_list p_list, bool p_err) override _PRINTF_FORMAT_ATTRIBUTE_2_0;

	virtual ~RotatedFileLogger();
};

// Passes every message to each logger it owns, in order.
class CompositeLogger : public Logger {
	Vector<Logger *> loggers;

public:
	CompositeLogger(Vector<Logger *> p_loggers);

	virtual void logv(const char *p_format, va_list p_list, bool p_err) override _PRINTF_FORMAT_ATTRIBUTE_2_0;
	virtual void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERR_ERROR) override;

	void add_logger(Logger *p_logger);

	virtual ~CompositeLogger();
};

#endif // LOGGER_H
