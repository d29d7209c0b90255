#include "core/print_string.h"

#include "core/os/mutex.h"
#include "core/os/os.h"

#include <stdio.h>

static PrintHandlerList *print_handler_list = nullptr;
bool _print_line_enabled = true;
bool _print_error_enabled = true;

void add_print_handler(PrintHandlerList *p_handler) {
	_global_lock();
	p_handler->next = print_handler_list;
	print_handler_list = p_handler;
	_global_unlock();
}

void remove_print_handler(PrintHandlerList *p_handler) {
	_global_lock();

	PrintHandlerList *prev = nullptr;
	PrintHandlerList *l = print_handler_list;

	while (l) {
		if (l == p_handler) {
			if (prev) {
				prev->next = l->next;
			} else {
				print_handler_list = l->next;
			}
			break;
		}
		prev = l;
		l = l->next;
	}

	_global_unlock();

	ERR_FAIL_COND(l == nullptr);
}

static void _call_print_handlers(const String &p_string, bool p_error) {
	_global_lock();
	PrintHandlerList *l = print_handler_list;
	while (l) {
		l->printfunc(l->userdata, p_string, p_error);
		l = l->next;
	}
	_global_unlock();
}

void print_line(String p_string) {
	if (!_print_line_enabled) {
		return;
	}

	// Text can be printed before the OS layer exists (a decoding error in a
	// static initialiser, a test without an OS): write it directly then.
	OS *os = OS::get_singleton();
	if (os) {
		os->print("%s\n", p_string.utf8().get_data());
	} else {
		printf("%s\n", p_string.utf8().get_data());
	}

	_call_print_handlers(p_string, false);
}

void print_error(String p_string) {
	if (!_print_error_enabled) {
		return;
	}

	OS *os = OS::get_singleton();
	if (os) {
		os->printerr("%s\n", p_string.utf8().get_data());
	} else {
		fprintf(stderr, "%s\n", p_string.utf8().get_data());
	}

	_call_print_handlers(p_string, true);
}

void print_verbose(String p_string) {
	OS *os = OS::get_singleton();
	if (os && os->is_stdout_verbose()) {
		print_line(p_string);
	}
}
