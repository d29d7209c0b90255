#ifndef SCENE_TEST_UTILS_H
#define SCENE_TEST_UTILS_H

// Shared set-up of the scene tests: the scene layer registered once for the
// process (names, the automatic name counter, the Node class), a node class
// that records what it is told, and small tree builders.

#include "core/class_db.h"
#include "core/project_settings.h"
#include "core/script_language.h"
#include "scene/main/node.h"
#include "scene/register_scene_types.h"
#include "scene/scene_string_names.h"
#include "tests/core/test_script_instance.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <map>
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

// A script with set defaults whose instances answer to set methods: enough
// for duplication, text forms and property defaults.
class SceneTestScript : public Script {
	QNCLASS(SceneTestScript, Script);

public:
	Map<StringName, Variant> defaults;
	bool tool = false;
	std::map<std::string, TestScriptInstance::Method> methods;
	std::string text;

	virtual bool can_instance() const override { return true; }
	virtual Ref<Script> get_base_script() const override { return Ref<Script>(); }
	virtual bool inherits_script(const Ref<Script> &p_script) const override { return p_script.ptr() == this; }
	virtual StringName get_instance_base_type() const override { return "Node"; }
	virtual ScriptInstance *instance_create(Object *p_this) override {
		TestScriptInstance *si = memnew(TestScriptInstance);
		si->script = RefPtr(Ref<Script>(this));
		si->methods = methods;
		si->text = text;
		return si;
	}
	virtual bool instance_has(const Object *p_this) const override { return false; }
	virtual bool has_source_code() const override { return false; }
	virtual String get_source_code() const override { return String(); }
	virtual void set_source_code(const String &p_code) override {}
	virtual Error reload(bool p_keep_state) override { return OK; }
	virtual bool has_method(const StringName &p_method) const override { return methods.count(u8(p_method)) != 0; }
	virtual MethodInfo get_method_info(const StringName &p_method) const override { return MethodInfo(p_method); }
	virtual bool is_tool() const override { return tool; }
	virtual bool is_valid() const override { return true; }
	virtual ScriptLanguage *get_language() const override { return nullptr; }
	virtual bool has_script_signal(const StringName &p_signal) const override { return false; }
	virtual void get_script_signal_list(List<MethodInfo> *r_signals) const override {}
	virtual bool get_property_default_value(const StringName &p_property, Variant &r_value) const override {
		const Map<StringName, Variant>::Element *E = defaults.find(p_property);
		if (!E) {
			return false;
		}
		r_value = E->value();
		return true;
	}
	virtual void get_script_method_list(List<MethodInfo> *p_list) const override {}
	virtual void get_script_property_list(List<PropertyInfo> *p_list) const override {}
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
