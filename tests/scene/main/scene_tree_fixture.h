#ifndef SCENE_TREE_FIXTURE_H
#define SCENE_TREE_FIXTURE_H

// A running SceneTree over a recording visual server, driven in-process
// through init/iteration/idle/finish.

#include "core/engine.h"
#include "core/message_queue.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "tests/core/test_os.h"
#include "tests/scene/scene_test_utils.h"
#include "tests/servers/recording_visual_server.h"

class TreeFixture : public ::testing::Test {
protected:
	TestOS os;
	Engine *engine = nullptr;
	SettingsScope settings;
	RecordingVisualServer *vs = nullptr;
	MessageQueue *mq = nullptr;
	SceneTree *tree = nullptr;

	void SetUp() override {
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		vs = make_visual_server();
		if (!MessageQueue::get_singleton()) {
			mq = memnew(MessageQueue(64 * 1024));
		}
		tree = memnew(SceneTree);
		tree->init();
		scene_log().clear();
	}
	void TearDown() override {
		if (tree) {
			tree->finish();
			memdelete(tree);
		}
		scene_log().clear();
		if (mq) {
			memdelete(mq);
		}
		memdelete(vs);
		if (engine) {
			memdelete(engine);
		}
	}
	// Fixtures that check server arguments make a recording subclass.
	virtual RecordingVisualServer *make_visual_server() { return memnew(RecordingVisualServer); }
	Node *root() { return tree->get_root(); }
	std::vector<std::string> take_log() {
		std::vector<std::string> out = scene_log();
		scene_log().clear();
		return out;
	}
};

#endif // SCENE_TREE_FIXTURE_H
