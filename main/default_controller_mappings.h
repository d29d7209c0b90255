#ifndef DEFAULT_CONTROLLER_MAPPINGS_H
#define DEFAULT_CONTROLLER_MAPPINGS_H

// The built-in joypad mapping database: one game-controller mapping line per
// device, ending with a null entry. Read once when the input state is made.
class DefaultControllerMappings {
public:
	static const char *mappings[];
	// The version of the library whose database gave the Linux lines.
	static const char *linux_source_version;
};

#endif // DEFAULT_CONTROLLER_MAPPINGS_H
