#include "core/os/os.h"

#include "core/os/memory.h"

OS *OS::singleton = nullptr;

OS *OS::get_singleton() {
	return singleton;
}

void OS::_set_logger(CompositeLogger *p_logger) {
	if (_logger) {
		memdelete(_logger);
	}
	_logger = p_logger;
}

void OS::add_logger(Logger *p_logger) {
	if (!_logger) {
		Vector<Logger *> loggers;
		loggers.push_back(p_logger);
		_logger = memnew(CompositeLogger(loggers));
	} else {
		_logger->add_logger(p_logger);
	}
}

void OS::print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, Logger::ErrorType p_type) {
	if (_logger) {
		_logger->log_error(p_function, p_file, p_line, p_code, p_rationale, p_type);
	}
}

void OS::print(const char *p_format, ...) {
	if (!_logger) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	_logger->logv(p_format, argp, false);
	va_end(argp);
}

void OS::printerr(const char *p_format, ...) {
	if (!_logger) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	_logger->logv(p_format, argp, true);
	va_end(argp);
}

bool OS::is_stdout_verbose() const {
	return _verbose_stdout;
}

void OS::set_stdout_verbose(bool p_enabled) {
	_verbose_stdout = p_enabled;
}

bool OS::is_stdout_debug_enabled() const {
	return _debug_stdout;
}

void OS::set_stdout_debug_enabled(bool p_enabled) {
	_debug_stdout = p_enabled;
}

String OS::get_user_data_dir() const {
	return ".";
}

String OS::get_locale() const {
	return "en";
}

OS::OS() {
	singleton = this;

	Vector<Logger *> loggers;
	loggers.push_back(memnew(StdLogger));
	_set_logger(memnew(CompositeLogger(loggers)));
}

OS::~OS() {
	if (_logger) {
		memdelete(_logger);
		_logger = nullptr;
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}
