#ifndef SCENE_TEST_UTILS_H
#define SCENE_TEST_UTILS_H

// Shared set-up of the scene tests: the scene layer registered once for the
// process (names, the automatic name counter, the Node class), a node class
// that records what it is told, and small tree builders.

#include "core/class_db.h"
#include "core/project_settings.h"
#include "scene/main/node.h"
#include "scene/register_scene_types.h"
#include "scene/scene_string_names.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every recording node writes "<name> <what>" lines here.
inline std::vector<std::string> &scene_log() {
	static std::vector<std::string> log;
	return log;
}

// A node that logs the notifications of the node core, and its own
// destruction.
class RecordingNode : public Node {
	QNCLASS(RecordingNode, Node);

public:
	void _notification(int p_what) {
		const char *what = nullptr;
		switch (p_what) {
			case NOTIFICATION_PREDELETE:
				what = "predelete";
				break;
			case NOTIFICATION_MOVED_IN_PARENT:
				what = "moved";
				break;
			case NOTIFICATION_PARENTED:
				what = "parented";
				break;
			case NOTIFICATION_UNPARENTED:
				what = "unparented";
				break;
			case NOTIFICATION_PATH_CHANGED:
				what = "path_changed";
				break;
			default:
				return;
		}
		scene_log().push_back(u8(get_name()) + " " + what);
	}
	~RecordingNode() { scene_log().push_back(u8(get_name()) + " destroyed"); }
};

// A node whose constructor adds a child, as container classes do.
class BuilderNode : public Node {
	QNCLASS(BuilderNode, Node);

public:
	Node *inner = nullptr;
	BuilderNode() {
		inner = memnew(Node);
		inner->set_name("Inner");
		add_child(inner);
	}
};

class SceneTestEnvironment : public ::testing::Environment {
public:
	void SetUp() override {
		ensure_name_table();
		if (!SceneStringNames::singleton) {
			register_scene_types();
		}
		ClassDB::register_class<RecordingNode>();
		ClassDB::register_class<BuilderNode>();
	}
};

inline ::testing::Environment *const scene_test_environment = ::testing::AddGlobalTestEnvironment(new SceneTestEnvironment);

// A fresh settings store for the naming settings; gone with the fixture.
class SettingsScope {
public:
	ProjectSettings *ps = nullptr;
	SettingsScope() {
		if (!ProjectSettings::get_singleton()) {
			ps = memnew(ProjectSettings);
		}
		ProjectSettings::get_singleton()->set_setting("node/name_num_separator", 0);
		ProjectSettings::get_singleton()->set_setting("node/name_casing", 0);
	}
	~SettingsScope() {
		if (ps) {
			memdelete(ps);
		}
	}
};

inline Node *named(const char *p_name) {
	Node *n = memnew(Node);
	n->set_name(p_name);
	return n;
}

inline RecordingNode *recording(const char *p_name) {
	RecordingNode *n = memnew(RecordingNode);
	n->set_name(p_name);
	return n;
}

// The names of a node's children, in order.
inline std::vector<std::string> child_names(const Node *p_node) {
	std::vector<std::string> out;
	for (int i = 0; i < p_node->get_child_count(); i++) {
		out.push_back(u8(p_node->get_child(i)->get_name()));
	}
	return out;
}

#endif // SCENE_TEST_UTILS_H
