#include "core/global_nil.h"

_GlobalNil _GlobalNilClass::_nil;
