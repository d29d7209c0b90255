#ifndef CORE_STRING_NAMES_H
#define CORE_STRING_NAMES_H

#include "core/string_name.h"

// Names the object model uses on its hot paths, interned once at start-up so
// that no call has to intern them again.
class CoreStringNames {
	static CoreStringNames *singleton;

	CoreStringNames();

public:
	// Made by the core type registration after the name table is set up;
	// destroyed (releasing its names) before the table is cleaned up.
	static void create();
	static void destroy();
	_FORCE_INLINE_ static CoreStringNames *get_singleton() { return singleton; }

	StringName free;
	StringName changed;
	StringName meta; // "__meta__"
	StringName script;
	StringName script_changed;
	StringName pdcdata;   // "___pdcdata"
	StringName getvar;    // "__getvar"
	StringName iter_init; // "_iter_init"
	StringName iter_next; // "_iter_next"
	StringName iter_get;  // "_iter_get"
	StringName get_rid;
	StringName to_string;         // "_to_string"
	StringName sections_unfolded; // "_sections_unfolded"
	StringName custom_features;   // "_custom_features"

	StringName x;
	StringName y;
	StringName z;
	StringName w;
	StringName r;
	StringName g;
	StringName b;
	StringName a;
	StringName position;
	StringName size;
	StringName end;
	StringName basis;
	StringName origin;
	StringName normal;
	StringName d;
	StringName h;
	StringName s;
	StringName v;
	StringName r8;
	StringName g8;
	StringName b8;
	StringName a8;
};

#endif // CORE_STRING_NAMES_H
