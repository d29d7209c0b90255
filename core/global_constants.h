#ifndef GLOBAL_CONSTANTS_H
#define GLOBAL_CONSTANTS_H

#include "core/string_name.h"

// The named integer constants that belong to no class (margins, key codes,
// mouse and joypad buttons, MIDI messages, error codes, property hints and
// usages, method flags, value types and operators), which script languages
// publish as globals. Filled once by core type registration and read-only
// until it is emptied at shut-down; read by index.
class GlobalConstants {
public:
	static int get_global_constant_count();
	// The enumeration's name ("KeyList", "Variant.Type"); empty for SPKEY.
	static StringName get_global_constant_enum(int p_index);
	// Static text that lives as long as the process.
	static const char *get_global_constant_name(int p_index);
	static int get_global_constant_value(int p_index);
	// Whether documentation shows the constant without its value.
	static bool get_ignore_value_in_docs(int p_index);
};

// Appends every entry in its fixed order; saved data holds indexes into it.
void register_global_constants();
void unregister_global_constants();

#endif // GLOBAL_CONSTANTS_H
