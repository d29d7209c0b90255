#ifndef PRINT_STRING_H
#define PRINT_STRING_H

#include "core/ustring.h"

// Lines for the user: to the OS layer's normal or error output, then to every
// registered print handler (the editor's output panel, the remote debugger).

typedef void (*PrintHandlerFunc)(void *, const String &p_string, bool p_error);

struct PrintHandlerList {
	PrintHandlerFunc printfunc = nullptr;
	void *userdata = nullptr;

	PrintHandlerList *next = nullptr;

	PrintHandlerList() {}
};

void add_print_handler(PrintHandlerList *p_handler);
void remove_print_handler(PrintHandlerList *p_handler);

extern bool _print_line_enabled;
extern bool _print_error_enabled;

extern void print_line(String p_string);
extern void print_error(String p_string);
extern void print_verbose(String p_string);

#endif // PRINT_STRING_H
