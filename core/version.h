#ifndef VERSION_H
#define VERSION_H

// The engine's version, as scripts and the About dialog see it.

#define VERSION_SHORT_NAME "quarn"
#define VERSION_NAME "Quarn"
#define VERSION_MAJOR 3
#define VERSION_MINOR 5
#define VERSION_PATCH 2
#define VERSION_STATUS "stable"
#define VERSION_BUILD "official"
#define VERSION_YEAR 2023

// 0xMMmmpp: major, minor and patch one byte each.
#define VERSION_HEX (0x10000 * VERSION_MAJOR + 0x100 * VERSION_MINOR + VERSION_PATCH)

// The source revision the build was made from (40 hexadecimal digits); the
// build may define it on the command line. Empty reads as "unknown".
#ifndef VERSION_HASH
#define VERSION_HASH ""
#endif

#endif // VERSION_H
