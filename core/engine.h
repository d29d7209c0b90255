#ifndef ENGINE_H
#define ENGINE_H

#include "core/array.h"
#include "core/dictionary.h"
#include "core/list.h"
#include "core/map.h"
#include "core/string_name.h"
#include "core/ustring.h"

class Object;

// The process-wide engine state that is not a project setting: frame and
// physics counters and timing that the frame loop writes, the run-time knobs
// start-up fills from the project settings, the editor flag, the registry of
// named singletons that script languages expose as globals, and the version
// and credits information. Start-up creates the one instance first and
// deletes it at shut-down. No locks: written on the main thread; the
// singleton registry is filled during start-up before other threads run.
class Engine {
public:
	// One registered singleton; the object is not owned.
	struct Singleton {
		StringName name;
		Object *ptr = nullptr;
		// Copies both; warns when ptr is a Reference that no Ref holds yet.
		Singleton(const StringName &p_name = StringName(), Object *p_ptr = nullptr);
	};

private:
	friend class Main;
	// Lets tests step the frame counters the way the frame loop does.
	friend class EngineTestAccess;

	static Engine *singleton;

	// Read and written directly by the frame loop, start-up and the
	// physics, rendering and input code.
	uint64_t frames_drawn = 0;
	uint32_t frame_delay = 0;       // Extra milliseconds slept per frame.
	uint64_t frame_ticks = 0;       // Microsecond tick at which the frame began.
	float frame_step = 0;           // Idle step of the current frame, in seconds.
	int iterations_per_second = 60; // Physics steps per second.
	float physics_jitter_fix = 0.5;
	float fps = 1;      // Frames counted during the last full second.
	int target_fps = 0; // 0: no cap.
	float time_scale = 1.0;
	bool pixel_snap = false;
	uint64_t physics_frames = 0;
	float physics_interpolation_fraction = 0.0f;
	bool portals_active = false;
	uint64_t idle_frames = 0;
	bool in_physics = false;

	List<Singleton> singletons; // In registration order, repeats kept.
	Map<StringName, Object *> singleton_ptrs;

	bool editor_hint = false;

public:
	static Engine *get_singleton();

	virtual void set_iterations_per_second(int p_ips);
	virtual int get_iterations_per_second() const;

	void set_physics_jitter_fix(float p_threshold);
	float get_physics_jitter_fix() const;

	virtual void set_target_fps(int p_fps);
	virtual int get_target_fps() const;

	virtual float get_frames_per_second() const { return fps; }

	uint64_t get_frames_drawn();

	uint64_t get_physics_frames() const { return physics_frames; }
	uint64_t get_idle_frames() const { return idle_frames; }
	bool is_in_physics_frame() const { return in_physics; }
	uint64_t get_frame_ticks() const { return frame_ticks; }
	float get_frame_step() const { return frame_step; }
	float get_physics_interpolation_fraction() const { return physics_interpolation_fraction; }

	void set_time_scale(float p_scale);
	float get_time_scale() const;

	void set_print_error_messages(bool p_enabled);
	bool is_printing_error_messages() const;

	void set_frame_delay(uint32_t p_msec);
	uint32_t get_frame_delay() const;

	void add_singleton(const Singleton &p_singleton);
	// Appends every record in registration order; the list is not cleared.
	void get_singletons(List<Singleton> *p_singletons);
	bool has_singleton(const String &p_name) const;
	Object *get_singleton_object(const String &p_name) const;

	_FORCE_INLINE_ bool get_use_pixel_snap() const { return pixel_snap; }

	void set_editor_hint(bool p_enabled) { editor_hint = p_enabled; }
	bool is_editor_hint() const { return editor_hint; }

	void set_portals_active(bool p_active) { portals_active = p_active; }
	bool is_portals_active() const { return portals_active; }

	Dictionary get_version_info() const;
	Dictionary get_author_info() const;
	Array get_copyright_info() const;
	Dictionary get_donor_info() const;
	Dictionary get_license_info() const;
	String get_license_text() const;

	// The version dictionary for the given parts, its "string" entry built
	// from its own entries; get_version_info passes this build's constants.
	static Dictionary make_version_info(int p_major, int p_minor, int p_patch, const String &p_status, const String &p_build, int p_year, const String &p_hash);

	Engine();
	virtual ~Engine();
};

#endif // ENGINE_H
