#ifndef PROJECT_SETTINGS_H
#define PROJECT_SETTINGS_H

#include "core/ustring.h"

// The project's settings.
// Stand-in until project settings store: only the project folder that
// "res://" paths resolve against is kept here.
class ProjectSettings {
	static ProjectSettings *singleton;

	String resource_path;

public:
	static ProjectSettings *get_singleton();

	// The host folder of the project (the "res://" root); empty when
	// resources come only from packs.
	String get_resource_path() const;
	void set_resource_path(const String &p_path);

	// The "res://" form of a path: a relative path is a project path,
	// "res://" and "user://" paths are simplified, a host path inside the
	// project folder becomes its "res://" form, and any other path keeps its
	// form. Without a settings object no host path is inside the project.
	static String localize_path(const String &p_path);
	// True for a "res://" or "user://" path that does not climb above its
	// root with "..": the only paths a file read from outside (remaps, import
	// descriptions, external references) may make the engine open.
	static bool is_path_inside_roots(const String &p_path);

	ProjectSettings();
	~ProjectSettings();
};

#endif // PROJECT_SETTINGS_H
