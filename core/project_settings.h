#ifndef PROJECT_SETTINGS_H
#define PROJECT_SETTINGS_H

#include "core/ustring.h"

// The project's settings. For now only the project folder that "res://"
// paths resolve against; the settings store itself joins later.
class ProjectSettings {
	static ProjectSettings *singleton;

	String resource_path;

public:
	static ProjectSettings *get_singleton();

	// The host folder of the project (the "res://" root); empty when
	// resources come only from packs.
	String get_resource_path() const;
	void set_resource_path(const String &p_path);

	ProjectSettings();
	~ProjectSettings();
};

#endif // PROJECT_SETTINGS_H
