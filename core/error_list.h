#ifndef ERROR_LIST_H
#define ERROR_LIST_H

// Result code of every fallible operation. The numbers are visible to
// scripts and stored by saved data and the debugger protocol: never renumber.
// A fixed underlying type: an integer from a script or a file may name no
// code at all, and the callee decides what to do with it.
enum Error : int {
	OK, // 0
	FAILED,
	ERR_UNAVAILABLE,
	ERR_UNCONFIGURED,
	ERR_UNAUTHORIZED,
	ERR_PARAMETER_RANGE_ERROR, // 5
	ERR_OUT_OF_MEMORY,
	ERR_FILE_NOT_FOUND,
	ERR_FILE_BAD_DRIVE,
	ERR_FILE_BAD_PATH,
	ERR_FILE_NO_PERMISSION, // 10
	ERR_FILE_ALREADY_IN_USE,
	ERR_FILE_CANT_OPEN,
	ERR_FILE_CANT_WRITE,
	ERR_FILE_CANT_READ,
	ERR_FILE_UNRECOGNIZED, // 15
	ERR_FILE_CORRUPT,
	ERR_FILE_MISSING_DEPENDENCIES,
	ERR_FILE_EOF,
	ERR_CANT_OPEN,
	ERR_CANT_CREATE, // 20
	ERR_QUERY_FAILED,
	ERR_ALREADY_IN_USE,
	ERR_LOCKED,
	ERR_TIMEOUT,
	ERR_CANT_CONNECT, // 25
	ERR_CANT_RESOLVE,
	ERR_CONNECTION_ERROR,
	ERR_CANT_ACQUIRE_RESOURCE,
	ERR_CANT_FORK,
	ERR_INVALID_DATA, // 30
	ERR_INVALID_PARAMETER,
	ERR_ALREADY_EXISTS,
	ERR_DOES_NOT_EXIST,
	ERR_DATABASE_CANT_READ,
	ERR_DATABASE_CANT_WRITE, // 35
	ERR_COMPILATION_FAILED,
	ERR_METHOD_NOT_FOUND,
	ERR_LINK_FAILED,
	ERR_SCRIPT_FAILED,
	ERR_CYCLIC_LINK, // 40
	ERR_INVALID_DECLARATION,
	ERR_DUPLICATE_SYMBOL,
	ERR_PARSE_ERROR,
	ERR_BUSY,
	ERR_SKIP, // 45
	ERR_HELP,
	ERR_BUG,
	ERR_PRINTER_ON_FIRE,
	ERR_MAX, // Not an error: the number of codes.
};

// The names of the codes, indexed by value, in registration order
// ("OK" ... "ERR_PRINTER_ON_FIRE"). Used for script constants and reports.
extern const char *const error_names[ERR_MAX];

// The name of a code, or null for a value outside the enumeration.
const char *error_get_name(int p_error);

#endif // ERROR_LIST_H
