#ifndef TIMER_H
#define TIMER_H

#include "scene/main/node.h"

// Counts a wait time down in idle or physics steps and emits "timeout",
// once or repeatedly. Driven only by the tree's internal-process
// notifications, so a pause that stops the node stops the countdown.
class Timer : public Node {
	QNCLASS(Timer, Node);

public:
	enum TimerProcessMode : int {
		TIMER_PROCESS_PHYSICS,
		TIMER_PROCESS_IDLE,
	};

private:
	float wait_time = 1.0;
	bool one_shot = false;
	bool autostart = false;
	bool processing = false;
	bool paused = false;
	double time_left = -1.0;
	TimerProcessMode timer_process_mode = TIMER_PROCESS_IDLE;

	void _set_process(bool p_process);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_wait_time(float p_time);
	float get_wait_time() const { return wait_time; }

	void set_one_shot(bool p_one_shot) { one_shot = p_one_shot; }
	bool is_one_shot() const { return one_shot; }

	void set_autostart(bool p_start) { autostart = p_start; }
	bool has_autostart() const { return autostart; }

	void start(float p_time = -1);
	void stop();

	void set_paused(bool p_paused);
	bool is_paused() const { return paused; }

	bool is_stopped() const { return get_time_left() <= 0; }
	float get_time_left() const { return time_left > 0 ? time_left : 0; }

	void set_timer_process_mode(TimerProcessMode p_mode);
	TimerProcessMode get_timer_process_mode() const { return timer_process_mode; }

	String get_configuration_warning() const override;
};

VARIANT_ENUM_CAST(Timer::TimerProcessMode);

#endif // TIMER_H
