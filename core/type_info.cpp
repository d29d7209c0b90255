#include "core/type_info.h"

String enum_qualified_name(const char *p_source_name) {
	return String(p_source_name).replace("::", ".");
}
