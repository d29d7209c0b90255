#include "core/project_settings.h"

ProjectSettings *ProjectSettings::singleton = nullptr;

ProjectSettings *ProjectSettings::get_singleton() {
	return singleton;
}

String ProjectSettings::get_resource_path() const {
	return resource_path;
}

void ProjectSettings::set_resource_path(const String &p_path) {
	resource_path = p_path;
}

ProjectSettings::ProjectSettings() {
	singleton = this;
}

ProjectSettings::~ProjectSettings() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
