#include "core/io/logger.h"

#include "core/error_macros.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/time.h"
#include "core/print_string.h"
#include "core/set.h"

#include <stdio.h>

bool Logger::should_log(bool p_err) {
	return (!p_err || _print_error_enabled) && (p_err || _print_line_enabled);
}

bool Logger::_flush_stdout_on_print = false;

void Logger::set_flush_stdout_on_print(bool value) {
	_flush_stdout_on_print = value;
}

void Logger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	if (!should_log(true)) {
		return;
	}

	const char *err_type = "ERROR";
	switch (p_type) {
		case ERR_ERROR:
			err_type = "ERROR";
			break;
		case ERR_WARNING:
			err_type = "WARNING";
			break;
		case ERR_SCRIPT:
			err_type = "SCRIPT ERROR";
			break;
		case ERR_SHADER:
			err_type = "SHADER ERROR";
			break;
		default:
			ERR_PRINT("Unknown error type");
			break;
	}

	const char *err_details;
	if (p_rationale && *p_rationale) {
		err_details = p_rationale;
	} else {
		err_details = p_code;
	}

	logf_error("%s: %s\n", err_type, err_details);
	logf_error("   at: %s (%s:%i) - %s\n", p_function, p_file, p_line, p_code);
}

void Logger::logf(const char *p_format, ...) {
	if (!should_log(false)) {
		return;
	}

	va_list argp;
	va_start(argp, p_format);
	logv(p_format, argp, false);
	va_end(argp);
}

void Logger::logf_error(const char *p_format, ...) {
	if (!should_log(true)) {
		return;
	}

	va_list argp;
	va_start(argp, p_format);
	logv(p_format, argp, true);
	va_end(argp);
}

void StdLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	if (!should_log(p_err)) {
		return;
	}

	if (p_err) {
		vfprintf(stderr, p_format, p_list);
	} else {
		vprintf(p_format, p_list);
		if (_flush_stdout_on_print) {
			// Don't always flush when printing stdout to avoid performance
			// issues when printing a lot of text.
			fflush(stdout);
		}
	}
}

RotatedFileLogger::RotatedFileLogger(const String &p_base_path, int p_max_files) :
		base_path(p_base_path.simplify_path()),
		max_files(p_max_files > 0 ? p_max_files : 1) {
	rotate_file();
}

void RotatedFileLogger::close_file() {
	if (file) {
		memdelete(file);
		file = nullptr;
	}
}

void RotatedFileLogger::clear_old_backups() {
	const int max_backups = max_files - 1; // The current log is one of the files kept.

	const String basename = base_path.get_file().get_basename();
	const String extension = base_path.get_extension();

	DirAccessRef da = DirAccess::open(base_path.get_base_dir());
	if (!da) {
		return;
	}

	// Ordered by text, which is the order of the time stamps: oldest first.
	Set<String> backups;
	da->list_dir_begin();
	String f = da->get_next();
	while (f != String()) {
		if (!da->current_is_dir() && f.begins_with(basename) && f.get_extension() == extension && f != base_path.get_file()) {
			backups.insert(f);
		}
		f = da->get_next();
	}
	da->list_dir_end();

	int to_delete = backups.size() - max_backups;
	for (Set<String>::Element *E = backups.front(); E && to_delete > 0; E = E->next(), --to_delete) {
		// A backup that cannot be removed is left; the next rotation tries again.
		da->remove(E->get());
	}
}

void RotatedFileLogger::rotate_file() {
	close_file();

	if (FileAccess::exists(base_path)) {
		if (max_files > 1) {
			// ":" is not allowed in file names on every system.
			const String timestamp = Time::get_singleton()->get_datetime_string_from_system(false, false).replace(":", ".");
			String backup_name = base_path.get_basename() + timestamp;
			if (base_path.get_extension() != String()) {
				backup_name += "." + base_path.get_extension();
			}

			DirAccessRef da = DirAccess::open(base_path.get_base_dir());
			if (da) {
				da->copy(base_path, backup_name);
			}
			clear_old_backups();
		}
	} else {
		// The handle kind follows the path, so that a log path on the host
		// (outside "user://") gets its directory too.
		DirAccessRef da = DirAccess::create_for_path(base_path);
		if (da) {
			da->make_dir_recursive(base_path.get_base_dir());
		}
	}

	file = FileAccess::open(base_path, FileAccess::WRITE);
}

void RotatedFileLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	if (!should_log(p_err)) {
		return;
	}
	if (!file) {
		return;
	}

	// A write that fails reports an error, which comes back here: drop it
	// instead of recursing without end.
	static thread_local bool writing = false;
	if (writing) {
		return;
	}
	writing = true;

	const int static_buf_size = 512;
	char static_buf[static_buf_size];
	char *buf = static_buf;
	va_list list_copy;
	va_copy(list_copy, p_list);
	const int len = vsnprintf(buf, static_buf_size, p_format, p_list);
	if (len >= static_buf_size) {
		buf = (char *)Memory::alloc_static((size_t)len + 1);
		if (buf) {
			vsnprintf(buf, (size_t)len + 1, p_format, list_copy);
		}
	}
	va_end(list_copy);

	if (buf && len > 0) {
		file->store_buffer((const uint8_t *)buf, len);
	}
	if (buf && buf != static_buf) {
		Memory::free_static(buf);
	}

	if (p_err || _flush_stdout_on_print) {
		// Error reports reach the disk at once.
		file->flush();
	}

	writing = false;
}

RotatedFileLogger::~RotatedFileLogger() {
	close_file();
}

CompositeLogger::CompositeLogger(Vector<Logger *> p_loggers) :
		loggers(p_loggers) {
}

void CompositeLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	if (!should_log(p_err)) {
		return;
	}

	for (int i = 0; i < loggers.size(); ++i) {
		va_list list_copy;
		va_copy(list_copy, p_list);
		loggers[i]->logv(p_format, list_copy, p_err);
		va_end(list_copy);
	}
}

void CompositeLogger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	if (!should_log(true)) {
		return;
	}

	for (int i = 0; i < loggers.size(); ++i) {
		loggers[i]->log_error(p_function, p_file, p_line, p_code, p_rationale, p_type);
	}
}

void CompositeLogger::add_logger(Logger *p_logger) {
	loggers.push_back(p_logger);
}

CompositeLogger::~CompositeLogger() {
	for (int i = 0; i < loggers.size(); ++i) {
		memdelete(loggers[i]);
	}
}
