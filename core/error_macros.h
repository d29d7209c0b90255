#ifndef ERROR_MACROS_H
#define ERROR_MACROS_H

#include "core/typedefs.h"

// Every failed check in the engine ends here. The check macros below build
// the exact wording of the report ("Condition \"x\" is true. Returned: y")
// from the source text of the condition, so the text stays in sync with the
// code that tests it.

class String;

enum ErrorHandlerType : int {
	ERR_HANDLER_ERROR,
	ERR_HANDLER_WARNING,
	ERR_HANDLER_SCRIPT,
	ERR_HANDLER_SHADER,
};

typedef void (*ErrorHandlerFunc)(void *, const char *, const char *, int p_line, const char *, const char *, ErrorHandlerType p_type);

struct ErrorHandlerList {
	ErrorHandlerFunc errfunc = nullptr;
	void *userdata = nullptr;
	ErrorHandlerList *next = nullptr;

	ErrorHandlerList() {}
};

void add_error_handler(ErrorHandlerList *p_handler);
void remove_error_handler(ErrorHandlerList *p_handler);

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, const char *p_message, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const String &p_message, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, const String &p_message, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, const char *p_message = "", bool fatal = false);
void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, const String &p_message, bool fatal = false);
void _err_flush_stdout();

#ifndef FUNCTION_STR
#define FUNCTION_STR __FUNCTION__
#endif

// Stops the process at once, without clean-up.
#define GENERATE_TRAP() __builtin_trap()

// Index checks.

#define ERR_FAIL_INDEX(m_index, m_size)                                                                             \
	if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                         \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size)); \
		return;                                                                                                     \
	} else                                                                                                          \
		((void)0)

#define ERR_FAIL_INDEX_MSG(m_index, m_size, m_msg)                                                                         \
	if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                                \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size), m_msg); \
		return;                                                                                                            \
	} else                                                                                                                 \
		((void)0)

#define ERR_FAIL_INDEX_V(m_index, m_size, m_retval)                                                                 \
	if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                         \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size)); \
		return m_retval;                                                                                            \
	} else                                                                                                          \
		((void)0)

#define ERR_FAIL_INDEX_V_MSG(m_index, m_size, m_retval, m_msg)                                                             \
	if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                                \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size), m_msg); \
		return m_retval;                                                                                                   \
	} else                                                                                                                 \
		((void)0)

#define ERR_FAIL_UNSIGNED_INDEX(m_index, m_size)                                                                    \
	if (unlikely((m_index) >= (m_size))) {                                                                          \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size)); \
		return;                                                                                                     \
	} else                                                                                                          \
		((void)0)

#define ERR_FAIL_UNSIGNED_INDEX_V(m_index, m_size, m_retval)                                                        \
	if (unlikely((m_index) >= (m_size))) {                                                                          \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size)); \
		return m_retval;                                                                                            \
	} else                                                                                                          \
		((void)0)

#define ERR_FAIL_UNSIGNED_INDEX_V_MSG(m_index, m_size, m_retval, m_msg)                                                    \
	if (unlikely((m_index) >= (m_size))) {                                                                                 \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size), m_msg); \
		return m_retval;                                                                                                   \
	} else                                                                                                                 \
		((void)0)

#define CRASH_BAD_INDEX(m_index, m_size)                                                                                      \
	if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                                   \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size), "", true); \
		_err_flush_stdout();                                                                                                  \
		GENERATE_TRAP();                                                                                                      \
	} else                                                                                                                    \
		((void)0)

#define CRASH_BAD_INDEX_MSG(m_index, m_size, m_msg)                                                                              \
	if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                                      \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size), m_msg, true); \
		_err_flush_stdout();                                                                                                     \
		GENERATE_TRAP();                                                                                                         \
	} else                                                                                                                       \
		((void)0)

#define CRASH_BAD_UNSIGNED_INDEX(m_index, m_size)                                                                             \
	if (unlikely((m_index) >= (m_size))) {                                                                                    \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size), "", true); \
		_err_flush_stdout();                                                                                                  \
		GENERATE_TRAP();                                                                                                      \
	} else                                                                                                                    \
		((void)0)

// Null parameter checks.

#define ERR_FAIL_NULL(m_param)                                                                              \
	if (unlikely(!m_param)) {                                                                               \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null."); \
		return;                                                                                             \
	} else                                                                                                  \
		((void)0)

#define ERR_FAIL_NULL_MSG(m_param, m_msg)                                                                          \
	if (unlikely(!m_param)) {                                                                                      \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null.", m_msg); \
		return;                                                                                                    \
	} else                                                                                                         \
		((void)0)

#define ERR_FAIL_NULL_V(m_param, m_retval)                                                                  \
	if (unlikely(!m_param)) {                                                                               \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null."); \
		return m_retval;                                                                                    \
	} else                                                                                                  \
		((void)0)

#define ERR_FAIL_NULL_V_MSG(m_param, m_retval, m_msg)                                                              \
	if (unlikely(!m_param)) {                                                                                      \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null.", m_msg); \
		return m_retval;                                                                                           \
	} else                                                                                                         \
		((void)0)

// Condition checks.

#define ERR_FAIL_COND(m_cond)                                                                              \
	if (unlikely(m_cond)) {                                                                                \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true."); \
		return;                                                                                            \
	} else                                                                                                 \
		((void)0)

#define ERR_FAIL_COND_MSG(m_cond, m_msg)                                                                          \
	if (unlikely(m_cond)) {                                                                                       \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true.", m_msg); \
		return;                                                                                                   \
	} else                                                                                                        \
		((void)0)

#define ERR_FAIL_COND_V(m_cond, m_retval)                                                                                            \
	if (unlikely(m_cond)) {                                                                                                          \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returned: " _STR(m_retval)); \
		return m_retval;                                                                                                             \
	} else                                                                                                                           \
		((void)0)

#define ERR_FAIL_COND_V_MSG(m_cond, m_retval, m_msg)                                                                                        \
	if (unlikely(m_cond)) {                                                                                                                 \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returned: " _STR(m_retval), m_msg); \
		return m_retval;                                                                                                                    \
	} else                                                                                                                                  \
		((void)0)

#define ERR_CONTINUE(m_cond)                                                                                           \
	if (unlikely(m_cond)) {                                                                                            \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Continuing."); \
		continue;                                                                                                      \
	} else                                                                                                             \
		((void)0)

#define ERR_CONTINUE_MSG(m_cond, m_msg)                                                                                       \
	if (unlikely(m_cond)) {                                                                                                   \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Continuing.", m_msg); \
		continue;                                                                                                             \
	} else                                                                                                                    \
		((void)0)

#define ERR_BREAK(m_cond)                                                                                            \
	if (unlikely(m_cond)) {                                                                                          \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Breaking."); \
		break;                                                                                                       \
	} else                                                                                                           \
		((void)0)

#define ERR_BREAK_MSG(m_cond, m_msg)                                                                                        \
	if (unlikely(m_cond)) {                                                                                                 \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Breaking.", m_msg); \
		break;                                                                                                              \
	} else                                                                                                                  \
		((void)0)

#define CRASH_COND(m_cond)                                                                                        \
	if (unlikely(m_cond)) {                                                                                       \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Condition \"" _STR(m_cond) "\" is true."); \
		_err_flush_stdout();                                                                                      \
		GENERATE_TRAP();                                                                                          \
	} else                                                                                                        \
		((void)0)

#define CRASH_COND_MSG(m_cond, m_msg)                                                                                    \
	if (unlikely(m_cond)) {                                                                                              \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Condition \"" _STR(m_cond) "\" is true.", m_msg); \
		_err_flush_stdout();                                                                                             \
		GENERATE_TRAP();                                                                                                 \
	} else                                                                                                               \
		((void)0)

// Unconditional failures.

#define ERR_FAIL()                                                                     \
	if (true) {                                                                        \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed."); \
		return;                                                                        \
	} else                                                                             \
		((void)0)

#define ERR_FAIL_MSG(m_msg)                                                                   \
	if (true) {                                                                               \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed.", m_msg); \
		return;                                                                               \
	} else                                                                                    \
		((void)0)

#define ERR_FAIL_V(m_value)                                                                                         \
	if (true) {                                                                                                     \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed. Returning: " _STR(m_value)); \
		return m_value;                                                                                             \
	} else                                                                                                          \
		((void)0)

#define ERR_FAIL_V_MSG(m_value, m_msg)                                                                                     \
	if (true) {                                                                                                            \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed. Returning: " _STR(m_value), m_msg); \
		return m_value;                                                                                                    \
	} else                                                                                                                 \
		((void)0)

#define CRASH_NOW()                                                                           \
	if (true) {                                                                               \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Method failed."); \
		_err_flush_stdout();                                                                  \
		GENERATE_TRAP();                                                                      \
	} else                                                                                    \
		((void)0)

#define CRASH_NOW_MSG(m_msg)                                                                         \
	if (true) {                                                                                      \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Method failed.", m_msg); \
		_err_flush_stdout();                                                                         \
		GENERATE_TRAP();                                                                             \
	} else                                                                                           \
		((void)0)

// Plain reports that do not leave the function.

#define ERR_PRINT(m_msg) \
	_err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_msg)

#define ERR_PRINT_ONCE(m_msg)                                          \
	if (true) {                                                        \
		static bool first_print = true;                                \
		if (first_print) {                                             \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_msg); \
			first_print = false;                                       \
		}                                                              \
	} else                                                             \
		((void)0)

#define WARN_PRINT(m_msg) \
	_err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_msg, ERR_HANDLER_WARNING)

#define WARN_PRINT_ONCE(m_msg)                                                              \
	if (true) {                                                                             \
		static bool first_print = true;                                                     \
		if (first_print) {                                                                  \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_msg, ERR_HANDLER_WARNING); \
			first_print = false;                                                            \
		}                                                                                   \
	} else                                                                                  \
		((void)0)

#define WARN_DEPRECATED_MSG(m_msg)                                                                                                  \
	if (true) {                                                                                                                     \
		static bool warning_shown = false;                                                                                          \
		if (!warning_shown) {                                                                                                       \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "This method has been deprecated and will be removed in the future.", \
					m_msg, ERR_HANDLER_WARNING);                                                                                    \
			warning_shown = true;                                                                                                   \
		}                                                                                                                           \
	} else                                                                                                                          \
		((void)0)

#endif // ERROR_MACROS_H
