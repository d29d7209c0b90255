#include "main/performance.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/message_queue.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/resource.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "servers/visual_server.h"

Performance *Performance::singleton = nullptr;

void Performance::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_monitor", "monitor"), &Performance::get_monitor);

	BIND_ENUM_CONSTANT(TIME_FPS);
	BIND_ENUM_CONSTANT(TIME_PROCESS);
	BIND_ENUM_CONSTANT(TIME_PHYSICS_PROCESS);
	BIND_ENUM_CONSTANT(MEMORY_STATIC);
	BIND_ENUM_CONSTANT(MEMORY_DYNAMIC);
	BIND_ENUM_CONSTANT(MEMORY_STATIC_MAX);
	BIND_ENUM_CONSTANT(MEMORY_DYNAMIC_MAX);
	BIND_ENUM_CONSTANT(MEMORY_MESSAGE_BUFFER_MAX);
	BIND_ENUM_CONSTANT(OBJECT_COUNT);
	BIND_ENUM_CONSTANT(OBJECT_RESOURCE_COUNT);
	BIND_ENUM_CONSTANT(OBJECT_NODE_COUNT);
	BIND_ENUM_CONSTANT(OBJECT_ORPHAN_NODE_COUNT);
	BIND_ENUM_CONSTANT(RENDER_OBJECTS_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_VERTICES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_MATERIAL_CHANGES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_SHADER_CHANGES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_SURFACE_CHANGES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_DRAW_CALLS_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_2D_ITEMS_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_2D_DRAW_CALLS_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_VIDEO_MEM_USED);
	BIND_ENUM_CONSTANT(RENDER_TEXTURE_MEM_USED);
	BIND_ENUM_CONSTANT(RENDER_VERTEX_MEM_USED);
	BIND_ENUM_CONSTANT(RENDER_USAGE_VIDEO_MEM_TOTAL);
	BIND_ENUM_CONSTANT(PHYSICS_2D_ACTIVE_OBJECTS);
	BIND_ENUM_CONSTANT(PHYSICS_2D_COLLISION_PAIRS);
	BIND_ENUM_CONSTANT(PHYSICS_2D_ISLAND_COUNT);
	BIND_ENUM_CONSTANT(PHYSICS_3D_ACTIVE_OBJECTS);
	BIND_ENUM_CONSTANT(PHYSICS_3D_COLLISION_PAIRS);
	BIND_ENUM_CONSTANT(PHYSICS_3D_ISLAND_COUNT);
	BIND_ENUM_CONSTANT(AUDIO_OUTPUT_LATENCY);
	BIND_ENUM_CONSTANT(MONITOR_MAX);
}

String Performance::get_monitor_name(Monitor p_monitor) const {
	ERR_FAIL_INDEX_V(p_monitor, MONITOR_MAX, String());
	static const char *names[MONITOR_MAX] = {
		"time/fps",
		"time/process",
		"time/physics_process",
		"memory/static",
		"memory/dynamic",
		"memory/static_max",
		"memory/dynamic_max",
		"memory/msg_buf_max",
		"object/objects",
		"object/resources",
		"object/nodes",
		"object/orphan_nodes",
		"raster/objects_drawn",
		"raster/vertices_drawn",
		"raster/mat_changes",
		"raster/shader_changes",
		"raster/surface_changes",
		"raster/draw_calls",
		"2d/items",
		"2d/draw_calls",
		"video/video_mem",
		"video/texture_mem",
		"video/vertex_mem",
		"video/video_mem_max",
		"physics_2d/active_objects",
		"physics_2d/collision_pairs",
		"physics_2d/islands",
		"physics_3d/active_objects",
		"physics_3d/collision_pairs",
		"physics_3d/islands",
		"audio/output_latency",
	};
	return names[p_monitor];
}

// The rendering server's counter behind each rendering monitor.
static VisualServer::RenderInfo _render_info_of(Performance::Monitor p_monitor) {
	switch (p_monitor) {
		case Performance::RENDER_VERTICES_IN_FRAME:
			return VisualServer::INFO_VERTICES_IN_FRAME;
		case Performance::RENDER_MATERIAL_CHANGES_IN_FRAME:
			return VisualServer::INFO_MATERIAL_CHANGES_IN_FRAME;
		case Performance::RENDER_SHADER_CHANGES_IN_FRAME:
			return VisualServer::INFO_SHADER_CHANGES_IN_FRAME;
		case Performance::RENDER_SURFACE_CHANGES_IN_FRAME:
			return VisualServer::INFO_SURFACE_CHANGES_IN_FRAME;
		case Performance::RENDER_DRAW_CALLS_IN_FRAME:
			return VisualServer::INFO_DRAW_CALLS_IN_FRAME;
		case Performance::RENDER_2D_ITEMS_IN_FRAME:
			return VisualServer::INFO_2D_ITEMS_IN_FRAME;
		case Performance::RENDER_2D_DRAW_CALLS_IN_FRAME:
			return VisualServer::INFO_2D_DRAW_CALLS_IN_FRAME;
		case Performance::RENDER_VIDEO_MEM_USED:
			return VisualServer::INFO_VIDEO_MEM_USED;
		case Performance::RENDER_TEXTURE_MEM_USED:
			return VisualServer::INFO_TEXTURE_MEM_USED;
		case Performance::RENDER_VERTEX_MEM_USED:
			return VisualServer::INFO_VERTEX_MEM_USED;
		case Performance::RENDER_USAGE_VIDEO_MEM_TOTAL:
			return VisualServer::INFO_USAGE_VIDEO_MEM_TOTAL;
		default:
			return VisualServer::INFO_OBJECTS_IN_FRAME;
	}
}

float Performance::get_monitor(Monitor p_monitor) const {
	// Unsigned, so that a negative value is out of range too.
	if (uint32_t(p_monitor) >= uint32_t(MONITOR_MAX)) {
		return 0;
	}
	switch (p_monitor) {
		case TIME_FPS: {
			const Engine *engine = Engine::get_singleton();
			return engine ? engine->get_frames_per_second() : 0;
		}
		case TIME_PROCESS:
			return _process_time;
		case TIME_PHYSICS_PROCESS:
			return _physics_process_time;
		case MEMORY_STATIC:
			return float(Memory::get_mem_usage());
		case MEMORY_DYNAMIC:
			return float(MemoryPool::total_memory);
		case MEMORY_STATIC_MAX:
			return float(Memory::get_mem_max_usage());
		case MEMORY_DYNAMIC_MAX:
			return float(MemoryPool::max_memory);
		case MEMORY_MESSAGE_BUFFER_MAX: {
			const MessageQueue *mq = MessageQueue::get_singleton();
			return mq ? float(int32_t(mq->get_max_buffer_usage())) : 0;
		}
		case OBJECT_COUNT:
			return float(ObjectDB::get_object_count());
		case OBJECT_RESOURCE_COUNT:
			return float(ResourceCache::get_cached_resource_count());
		case OBJECT_NODE_COUNT: {
			SceneTree *tree = OS::get_singleton() ? Object::cast_to<SceneTree>(OS::get_singleton()->get_main_loop()) : nullptr;
			return tree ? float(tree->get_node_count()) : 0;
		}
		case OBJECT_ORPHAN_NODE_COUNT:
			return float(Node::orphan_node_count.get());
		case RENDER_OBJECTS_IN_FRAME:
		case RENDER_VERTICES_IN_FRAME:
		case RENDER_MATERIAL_CHANGES_IN_FRAME:
		case RENDER_SHADER_CHANGES_IN_FRAME:
		case RENDER_SURFACE_CHANGES_IN_FRAME:
		case RENDER_DRAW_CALLS_IN_FRAME:
		case RENDER_2D_ITEMS_IN_FRAME:
		case RENDER_2D_DRAW_CALLS_IN_FRAME:
		case RENDER_VIDEO_MEM_USED:
		case RENDER_TEXTURE_MEM_USED:
		case RENDER_VERTEX_MEM_USED:
		case RENDER_USAGE_VIDEO_MEM_TOTAL:
			// Without a rendering server nothing was drawn.
			if (!VisualServer::get_singleton()) {
				return 0;
			}
			return float(VisualServer::get_singleton()->get_render_info(_render_info_of(p_monitor)));
		case PHYSICS_2D_ACTIVE_OBJECTS:
		case PHYSICS_2D_COLLISION_PAIRS:
		case PHYSICS_2D_ISLAND_COUNT:
		case PHYSICS_3D_ACTIVE_OBJECTS:
		case PHYSICS_3D_COLLISION_PAIRS:
		case PHYSICS_3D_ISLAND_COUNT:
			// Stand-in until physics server layer: get_process_info of the 2D or
			// 3D physics server.
			return 0;
		case AUDIO_OUTPUT_LATENCY:
			// Stand-in until audio server layer: AudioServer::get_output_latency().
			return 0;
		default:
			return 0;
	}
}

Performance::MonitorType Performance::get_monitor_type(Monitor p_monitor) const {
	ERR_FAIL_INDEX_V(p_monitor, MONITOR_MAX, MONITOR_TYPE_QUANTITY);
	switch (p_monitor) {
		case TIME_PROCESS:
		case TIME_PHYSICS_PROCESS:
		case AUDIO_OUTPUT_LATENCY:
			return MONITOR_TYPE_TIME;
		case MEMORY_STATIC:
		case MEMORY_DYNAMIC:
		case MEMORY_STATIC_MAX:
		case MEMORY_DYNAMIC_MAX:
		case MEMORY_MESSAGE_BUFFER_MAX:
		case RENDER_VIDEO_MEM_USED:
		case RENDER_TEXTURE_MEM_USED:
		case RENDER_VERTEX_MEM_USED:
		case RENDER_USAGE_VIDEO_MEM_TOTAL:
			return MONITOR_TYPE_MEMORY;
		default:
			return MONITOR_TYPE_QUANTITY;
	}
}

void Performance::set_process_time(float p_pt) {
	_process_time = p_pt;
}

void Performance::set_physics_process_time(float p_pt) {
	_physics_process_time = p_pt;
}

Performance::Performance() {
	singleton = this;
}

Performance::~Performance() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
