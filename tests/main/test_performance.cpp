#include "main/performance.h"

#include "core/engine.h"
#include "core/object.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

TEST(Performance, MonitorNamesAndKinds) {
	Performance perf;
	EXPECT_EQ(Performance::get_singleton(), &perf);

	struct Case {
		Performance::Monitor monitor;
		const char *name;
		Performance::MonitorType type;
	};
	const Case cases[] = {
		{ Performance::TIME_FPS, "time/fps", Performance::MONITOR_TYPE_QUANTITY },
		{ Performance::TIME_PROCESS, "time/process", Performance::MONITOR_TYPE_TIME },
		{ Performance::TIME_PHYSICS_PROCESS, "time/physics_process", Performance::MONITOR_TYPE_TIME },
		{ Performance::MEMORY_STATIC, "memory/static", Performance::MONITOR_TYPE_MEMORY },
		{ Performance::MEMORY_MESSAGE_BUFFER_MAX, "memory/msg_buf_max", Performance::MONITOR_TYPE_MEMORY },
		{ Performance::OBJECT_COUNT, "object/objects", Performance::MONITOR_TYPE_QUANTITY },
		{ Performance::OBJECT_ORPHAN_NODE_COUNT, "object/orphan_nodes", Performance::MONITOR_TYPE_QUANTITY },
		{ Performance::RENDER_OBJECTS_IN_FRAME, "raster/objects_drawn", Performance::MONITOR_TYPE_QUANTITY },
		{ Performance::RENDER_2D_DRAW_CALLS_IN_FRAME, "2d/draw_calls", Performance::MONITOR_TYPE_QUANTITY },
		{ Performance::RENDER_VIDEO_MEM_USED, "video/video_mem", Performance::MONITOR_TYPE_MEMORY },
		{ Performance::RENDER_USAGE_VIDEO_MEM_TOTAL, "video/video_mem_max", Performance::MONITOR_TYPE_MEMORY },
		{ Performance::PHYSICS_2D_ISLAND_COUNT, "physics_2d/islands", Performance::MONITOR_TYPE_QUANTITY },
		{ Performance::PHYSICS_3D_ACTIVE_OBJECTS, "physics_3d/active_objects", Performance::MONITOR_TYPE_QUANTITY },
		{ Performance::AUDIO_OUTPUT_LATENCY, "audio/output_latency", Performance::MONITOR_TYPE_TIME },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(perf.get_monitor_name(c.monitor)), c.name);
		EXPECT_EQ(perf.get_monitor_type(c.monitor), c.type) << c.name;
	}
	EXPECT_EQ(int(Performance::AUDIO_OUTPUT_LATENCY), 30);
	EXPECT_EQ(int(Performance::MONITOR_MAX), 31);

	// Outside the table: an index error and a neutral answer.
	ErrorCapture errors;
	EXPECT_EQ(u8(perf.get_monitor_name(Performance::MONITOR_MAX)), "");
	EXPECT_EQ(perf.get_monitor_type(Performance::MONITOR_MAX), Performance::MONITOR_TYPE_QUANTITY);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Index p_monitor = 31 is out of bounds (MONITOR_MAX = 31).");
}

TEST(Performance, MonitorValues) {
	Engine engine;
	Performance perf;
	ErrorCapture errors;

	// Out of range, negative included: 0 without an error line.
	EXPECT_EQ(perf.get_monitor(Performance::MONITOR_MAX), 0.0f);
	EXPECT_EQ(perf.get_monitor(Performance::Monitor(-1)), 0.0f);
	EXPECT_EQ(errors.count(), 0u);

	// Before the first measured second: the engine's initial rate and no
	// frame times.
	EXPECT_EQ(perf.get_monitor(Performance::TIME_FPS), 1.0f);
	EXPECT_EQ(perf.get_monitor(Performance::TIME_PROCESS), 0.0f);
	perf.set_process_time(0.25f);
	perf.set_physics_process_time(0.125f);
	EXPECT_EQ(perf.get_monitor(Performance::TIME_PROCESS), 0.25f);
	EXPECT_EQ(perf.get_monitor(Performance::TIME_PHYSICS_PROCESS), 0.125f);

	// Read from the owner at the moment of the query.
	const float before = perf.get_monitor(Performance::OBJECT_COUNT);
	EXPECT_EQ(before, float(ObjectDB::get_object_count()));
	Object *o = memnew(Object);
	EXPECT_EQ(perf.get_monitor(Performance::OBJECT_COUNT), before + 1);
	memdelete(o);
	EXPECT_EQ(perf.get_monitor(Performance::MEMORY_STATIC), float(Memory::get_mem_usage()));

	// No scene tree, no renderer, no physics, no audio yet.
	EXPECT_EQ(perf.get_monitor(Performance::OBJECT_NODE_COUNT), 0.0f);
	EXPECT_EQ(perf.get_monitor(Performance::RENDER_DRAW_CALLS_IN_FRAME), 0.0f);
	EXPECT_EQ(perf.get_monitor(Performance::AUDIO_OUTPUT_LATENCY), 0.0f);
	EXPECT_EQ(errors.count(), 0u);
}
