#ifndef MAIN_LOOP_H
#define MAIN_LOOP_H

#include "core/object.h"
#include "core/ref_ptr.h"
#include "core/reference.h"
#include "core/resource.h"

class InputEvent;

// The object that drives a running program: the platform layer hands it
// every frame, input event and window notification. The base does no work
// of its own; each operation forwards to the script method of the same
// purpose, so a script can serve as a complete main loop.
class MainLoop : public Object {
	QNCLASS(MainLoop, Object);

	// The script attached by init; held as a class-erased handle, as
	// Object::set_script takes it.
	RefPtr init_script;

protected:
	static void _bind_methods();

public:
	enum {
		NOTIFICATION_WM_MOUSE_ENTER = 1002,
		NOTIFICATION_WM_MOUSE_EXIT = 1003,
		NOTIFICATION_WM_FOCUS_IN = 1004,
		NOTIFICATION_WM_FOCUS_OUT = 1005,
		NOTIFICATION_WM_QUIT_REQUEST = 1006,
		NOTIFICATION_WM_GO_BACK_REQUEST = 1007,
		NOTIFICATION_WM_UNFOCUS_REQUEST = 1008,
		NOTIFICATION_OS_MEMORY_WARNING = 1009,
		NOTIFICATION_TRANSLATION_CHANGED = 1010,
		NOTIFICATION_WM_ABOUT = 1011,
		NOTIFICATION_CRASH = 1012,
		NOTIFICATION_OS_IME_UPDATE = 1013,
		NOTIFICATION_APP_RESUMED = 1014,
		NOTIFICATION_APP_PAUSED = 1015,
	};

	virtual void input_event(const Ref<InputEvent> &p_event);
	virtual void input_text(const String &p_text);

	virtual void init();
	// True asks the driver to quit.
	virtual bool iteration(float p_time);
	virtual void iteration_end() {}
	virtual bool idle(float p_time);
	virtual void finish();

	virtual void drop_files(const Vector<String> &p_files, int p_from_screen = 0);
	virtual void global_menu_action(const Variant &p_id, const Variant &p_meta);

	void set_init_script(const RefPtr &p_init_script);
	RefPtr get_init_script() const { return init_script; }

	MainLoop() {}
	~MainLoop() override {}
};

#endif // MAIN_LOOP_H
