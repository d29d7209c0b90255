#ifndef ENGINE_TEST_ACCESS_H
#define ENGINE_TEST_ACCESS_H

#include "core/engine.h"

// Sets the engine's frame counters the way the frame loop does.
class EngineTestAccess {
public:
	static void set_frame_step(Engine *p_engine, float p_step) { p_engine->frame_step = p_step; }
	static void draw_frame(Engine *p_engine) { p_engine->frames_drawn++; }
};

#endif // ENGINE_TEST_ACCESS_H
