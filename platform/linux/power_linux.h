#ifndef POWER_LINUX_H
#define POWER_LINUX_H

#include "core/os/os.h"
#include "core/ustring.h"

// Battery state from the kernel's power-supply folders
// (/sys/class/power_supply/<name>/...). Every query reads them anew.
class PowerLinux {
public:
	// One power source as the rules below read it; a field whose file is
	// missing or unreadable is not "known".
	struct Source {
		enum State {
			STATE_NONE, // No state: the source is ignored.
			STATE_AC,
			STATE_BATTERY,
			STATE_OTHER, // Any other state: ignored too.
		};
		bool present = true;
		State state = STATE_NONE;
		bool charging = false;
		bool has_max_capacity = false;
		int max_capacity = -1;
		bool has_time_to_empty = false;
		int time_to_empty = -1; // Minutes.
		bool has_current_capacity = false;
		int current_capacity = -1;
	};

private:
	String root;
	int nsecs_left = -1;
	int percent_left = -1;
	OS::PowerState power_state = OS::POWERSTATE_UNKNOWN;

	bool _read_sources(Vector<Source> &r_sources) const;

public:
	// Folds one source into the state: the source with the most time left
	// wins, without times the one with the highest percentage.
	void checkps(const Source &p_source, bool *r_have_ac, bool *r_have_battery, bool *r_charging);
	// Rebuilds the three values; false when the folder cannot be read.
	bool update_power_info();

	OS::PowerState get_power_state();
	int get_power_seconds_left();
	int get_power_percent_left();

	explicit PowerLinux(const String &p_root = "/sys/class/power_supply");
	virtual ~PowerLinux() {}
};

#endif // POWER_LINUX_H
