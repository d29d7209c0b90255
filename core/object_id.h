#ifndef OBJECT_ID_H
#define OBJECT_ID_H

#include "core/typedefs.h"

// The identity of an object: handed out once by ObjectDB, never reused while
// the process runs. 0 means no object.
typedef uint64_t ObjectID;

#endif // OBJECT_ID_H
