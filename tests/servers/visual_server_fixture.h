#ifndef VISUAL_SERVER_FIXTURE_H
#define VISUAL_SERVER_FIXTURE_H

// The tests' set-up for a rendering server: an engine and a settings store
// as start-up makes them (custom features chosen per test), and the
// recording double of the interface on top.

#include "core/engine.h"
#include "core/project_settings.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"
#include "tests/servers/recording_visual_server.h"

#include <gtest/gtest.h>

class VisualServerTest : public ::testing::Test {
protected:
	TestOS os;
	Engine *engine = nullptr;
	ProjectSettings *settings = nullptr;
	RecordingVisualServer *vs = nullptr;

	void SetUp() override {
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		settings = memnew(ProjectSettings);
	}

	// Constructs the server; p_features become custom features of the
	// project first, so that their setting variants override.
	RecordingVisualServer *make_server(const char *p_features = nullptr) {
		if (p_features) {
			settings->set_setting("_custom_features", p_features);
		}
		vs = memnew(RecordingVisualServer);
		return vs;
	}

	void TearDown() override {
		if (vs) {
			memdelete(vs);
		}
		memdelete(settings);
		if (engine) {
			memdelete(engine);
		}
	}
};

#endif // VISUAL_SERVER_FIXTURE_H
