#include "modules/regex/register_types.h"

#include "core/class_db.h"
#include "modules/regex/regex.h"

void register_regex_types() {
	ClassDB::register_class<RegExMatch>();
	ClassDB::register_class<RegEx>();
}

void unregister_regex_types() {
}
