#ifndef OS_H
#define OS_H

#include "core/io/logger.h"
#include "core/ustring.h"

#include <stdarg.h>

// The operating-system layer. Exactly one instance exists, the platform's
// subclass, reached through get_singleton(). This base holds what every
// platform shares: the logger chain and the output flags; the platform
// implements the rest.
class OS {
	static OS *singleton;

	bool _verbose_stdout = false;
	bool _debug_stdout = false;

	CompositeLogger *_logger = nullptr;

protected:
	// Replaces the composite logger, deleting the previous one with all its
	// loggers.
	void _set_logger(CompositeLogger *p_logger);

public:
	static OS *get_singleton();

	// The OS takes ownership of the logger.
	void add_logger(Logger *p_logger);

	void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, Logger::ErrorType p_type = Logger::ERR_ERROR);
	void print(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;
	void printerr(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;

	bool is_stdout_verbose() const;
	void set_stdout_verbose(bool p_enabled);
	bool is_stdout_debug_enabled() const;
	void set_stdout_debug_enabled(bool p_enabled);

	virtual String get_user_data_dir() const;
	virtual String get_locale() const;

	OS();
	virtual ~OS();
};

#endif // OS_H
