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

String ProjectSettings::localize_path(const String &p_path) {
	String path = p_path.replace("\\", "/");
	if (path.is_rel_path()) {
		path = "res://" + path;
	}
	if (path.begins_with("res://") || path.begins_with("user://")) {
		return path.simplify_path();
	}
	if (singleton && !singleton->resource_path.empty()) {
		String root = singleton->resource_path.replace("\\", "/").simplify_path();
		const String simple = path.simplify_path();
		if (simple == root) {
			return "res://";
		}
		if (!root.ends_with("/")) {
			root += "/";
		}
		if (simple.begins_with(root)) {
			return "res://" + simple.substr(root.length(), simple.length() - root.length());
		}
	}
	return path;
}

bool ProjectSettings::is_path_inside_roots(const String &p_path) {
	String rest;
	if (p_path.begins_with("res://")) {
		rest = p_path.substr(6, p_path.length() - 6);
	} else if (p_path.begins_with("user://")) {
		rest = p_path.substr(7, p_path.length() - 7);
	} else {
		return false;
	}
	const Vector<String> parts = rest.replace("\\", "/").split("/", false);
	int depth = 0;
	for (int i = 0; i < parts.size(); i++) {
		if (parts[i] == "..") {
			if (--depth < 0) {
				return false;
			}
		} else if (parts[i] != ".") {
			depth++;
		}
	}
	return true;
}

ProjectSettings::ProjectSettings() {
	singleton = this;
}

ProjectSettings::~ProjectSettings() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
