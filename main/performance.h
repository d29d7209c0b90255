#ifndef PERFORMANCE_H
#define PERFORMANCE_H

#include "core/object.h"
#include "core/type_info.h"

// The engine's monitors: frame rate, frame times, memory, object counts and
// the statistics of the renderer, the physics servers and the audio driver,
// each read as a float when asked. Only the two frame times are stored
// here (the frame loop hands them over once a second); every other figure
// is read from its owner at the moment of the query. Scripts reach the one
// instance as the singleton "Performance".
class Performance : public Object {
	QNCLASS(Performance, Object);

	static Performance *singleton;

	float _process_time = 0;
	float _physics_process_time = 0;

protected:
	static void _bind_methods();

public:
	enum Monitor : int {
		TIME_FPS,
		TIME_PROCESS,
		TIME_PHYSICS_PROCESS,
		MEMORY_STATIC,
		MEMORY_DYNAMIC,
		MEMORY_STATIC_MAX,
		MEMORY_DYNAMIC_MAX,
		MEMORY_MESSAGE_BUFFER_MAX,
		OBJECT_COUNT,
		OBJECT_RESOURCE_COUNT,
		OBJECT_NODE_COUNT,
		OBJECT_ORPHAN_NODE_COUNT,
		RENDER_OBJECTS_IN_FRAME,
		RENDER_VERTICES_IN_FRAME,
		RENDER_MATERIAL_CHANGES_IN_FRAME,
		RENDER_SHADER_CHANGES_IN_FRAME,
		RENDER_SURFACE_CHANGES_IN_FRAME,
		RENDER_DRAW_CALLS_IN_FRAME,
		RENDER_2D_ITEMS_IN_FRAME,
		RENDER_2D_DRAW_CALLS_IN_FRAME,
		RENDER_VIDEO_MEM_USED,
		RENDER_TEXTURE_MEM_USED,
		RENDER_VERTEX_MEM_USED,
		RENDER_USAGE_VIDEO_MEM_TOTAL,
		PHYSICS_2D_ACTIVE_OBJECTS,
		PHYSICS_2D_COLLISION_PAIRS,
		PHYSICS_2D_ISLAND_COUNT,
		PHYSICS_3D_ACTIVE_OBJECTS,
		PHYSICS_3D_COLLISION_PAIRS,
		PHYSICS_3D_ISLAND_COUNT,
		AUDIO_OUTPUT_LATENCY,
		MONITOR_MAX
	};

	// How a viewer shows a monitor's value.
	enum MonitorType : int {
		MONITOR_TYPE_QUANTITY,
		MONITOR_TYPE_MEMORY,
		MONITOR_TYPE_TIME
	};

	static Performance *get_singleton() { return singleton; }

	// 0, without an error, for any value outside the table.
	float get_monitor(Monitor p_monitor) const;
	String get_monitor_name(Monitor p_monitor) const;
	MonitorType get_monitor_type(Monitor p_monitor) const;

	// Seconds: the longest idle-and-draw time and the longest physics step
	// of the last measured second.
	void set_process_time(float p_pt);
	void set_physics_process_time(float p_pt);

	Performance();
	~Performance();
};

VARIANT_ENUM_CAST(Performance::Monitor);

#endif // PERFORMANCE_H
