#ifndef INPUT_DEFAULT_FIXTURE_H
#define INPUT_DEFAULT_FIXTURE_H

// Shared by the default input tests: the real input state over the test OS,
// an engine whose frame counters the tests step, an action map, and a main
// loop that records what reaches it.

#include "core/engine.h"
#include "core/os/main_loop.h"
#include "main/input_default.h"
#include "tests/core/os/input_test_utils.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

// Steps the engine's counters the way the frame loop does.
class EngineTestAccess {
public:
	static void set_frames(Engine *p_engine, uint64_t p_physics, uint64_t p_idle, bool p_in_physics = false) {
		p_engine->physics_frames = p_physics;
		p_engine->idle_frames = p_idle;
		p_engine->in_physics = p_in_physics;
	}
};

class RecordingLoop : public MainLoop {
	QNCLASS(RecordingLoop, MainLoop);

public:
	std::vector<Ref<InputEvent>> events;
	// Called from inside input_event when set, as a handler that feeds
	// events back would.
	std::function<void(const Ref<InputEvent> &)> on_event;

	virtual void input_event(const Ref<InputEvent> &p_event) override {
		events.push_back(p_event);
		if (on_event) {
			on_event(p_event);
		}
	}
	std::vector<std::string> classes() const {
		std::vector<std::string> out;
		for (const Ref<InputEvent> &e : events) {
			out.push_back(u8(e->get_class()));
		}
		return out;
	}
};

inline void register_input_default_classes() {
	setup_input_classes();
	ClassDB::register_virtual_class<Input>();
	ClassDB::register_class<InputDefault>();
	ClassDB::register_class<MainLoop>();
}

class InputDefaultTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		register_input_default_classes();
	}

	TestOS os;
	Engine *engine = nullptr;
	InputMap *map = nullptr;
	InputDefault *input = nullptr;
	RecordingLoop *loop = nullptr;

	void SetUp() override {
		engine = memnew(Engine);
		map = memnew(InputMap);
		input = memnew(InputDefault);
		loop = memnew(RecordingLoop);
		input->set_main_loop(loop);
	}
	void TearDown() override {
		memdelete(input);
		memdelete(loop);
		memdelete(map);
		memdelete(engine);
	}

	void frames(uint64_t p_physics, uint64_t p_idle, bool p_in_physics = false) {
		EngineTestAccess::set_frames(engine, p_physics, p_idle, p_in_physics);
	}
	// Handles every event at once, as with buffering and accumulation off.
	void unbuffered() {
		input->set_use_accumulated_input(false);
		input->set_use_input_buffering(false);
	}
};

#endif // INPUT_DEFAULT_FIXTURE_H
