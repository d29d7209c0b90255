#include "platform/linux/power_linux.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The first line of a small sysfs file, without its newline; false when
// the file cannot be read.
bool _read_line(const String &p_path, String &r_text) {
	FILE *f = fopen(p_path.utf8().get_data(), "re");
	if (!f) {
		return false;
	}
	char buffer[256];
	const bool ok = fgets(buffer, sizeof(buffer), f) != nullptr;
	fclose(f);
	if (!ok) {
		return false;
	}
	buffer[strcspn(buffer, "\r\n")] = 0;
	r_text = String::utf8(buffer);
	return true;
}

// A whole number from a file; values past the 64-bit range or text that is
// not a number read as unknown.
bool _read_number(const String &p_path, int64_t &r_value) {
	String text;
	if (!_read_line(p_path, text)) {
		return false;
	}
	const CharString utf8 = text.strip_edges().utf8();
	if (utf8.length() == 0) {
		return false;
	}
	char *end = nullptr;
	const long long value = strtoll(utf8.get_data(), &end, 10);
	if (*end != 0) {
		return false;
	}
	r_value = value;
	return true;
}

int _to_int32(int64_t p_value) {
	return int(CLAMP(p_value, int64_t(INT32_MIN), int64_t(INT32_MAX)));
}

} // namespace

bool PowerLinux::_read_sources(Vector<Source> &r_sources) const {
	DIR *dir = opendir(root.utf8().get_data());
	if (!dir) {
		return false;
	}
	Vector<String> names;
	while (struct dirent *entry = readdir(dir)) {
		if (entry->d_name[0] != '.') {
			names.push_back(String::utf8(entry->d_name));
		}
	}
	closedir(dir);
	// A stable order: the kernel lists the folders in no particular one.
	names.sort();

	// Mains adapters first: whether one is online says how a battery whose
	// status is unknown is powered.
	bool mains_online = false;
	Vector<String> batteries;
	for (int i = 0; i < names.size(); i++) {
		const String base = root.plus_file(names[i]);
		String type, scope;
		if (!_read_line(base.plus_file("type"), type)) {
			continue;
		}
		// Batteries of peripherals (mice, headsets) do not power the machine.
		if (_read_line(base.plus_file("scope"), scope) && scope == "Device") {
			continue;
		}
		if (type == "Battery" || type == "UPS") {
			batteries.push_back(base);
			continue;
		}
		int64_t online = 0;
		Source mains;
		if (_read_number(base.plus_file("online"), online) && online > 0) {
			mains.state = Source::STATE_AC;
			mains_online = true;
		}
		r_sources.push_back(mains);
	}

	for (int i = 0; i < batteries.size(); i++) {
		const String &base = batteries[i];
		Source s;
		int64_t value = 0;
		if (_read_number(base.plus_file("present"), value)) {
			s.present = value != 0;
		}
		String status;
		_read_line(base.plus_file("status"), status);
		if (status == "Discharging") {
			s.state = Source::STATE_BATTERY;
		} else if (status == "Charging" || status == "Full" || status == "Not charging") {
			s.state = Source::STATE_AC;
		} else {
			s.state = mains_online ? Source::STATE_AC : Source::STATE_BATTERY;
		}
		s.charging = status == "Charging";

		// Capacities in energy (µWh) or charge (µAh), else the percentage.
		int64_t now = 0, full = 0;
		bool have_now = false;
		const char *units[][2] = { { "energy_now", "energy_full" }, { "charge_now", "charge_full" } };
		int unit = -1;
		for (int u = 0; u < 2 && unit < 0; u++) {
			if (_read_number(base.plus_file(units[u][0]), now) && _read_number(base.plus_file(units[u][1]), full)) {
				unit = u;
				have_now = true;
			}
		}
		if (have_now) {
			s.has_max_capacity = true;
			s.max_capacity = _to_int32(full);
			s.has_current_capacity = true;
			s.current_capacity = _to_int32(now);
		} else if (_read_number(base.plus_file("capacity"), value)) {
			s.has_max_capacity = true;
			s.max_capacity = 100;
			s.has_current_capacity = true;
			s.current_capacity = _to_int32(value);
		}

		// Time to empty in minutes: the kernel's own estimate, else the
		// stored energy (charge) over the power (current) drawn.
		if (_read_number(base.plus_file("time_to_empty_now"), value)) {
			s.has_time_to_empty = true;
			s.time_to_empty = _to_int32(value / 60);
		} else if (s.state == Source::STATE_BATTERY && unit >= 0) {
			int64_t rate = 0;
			const char *rate_file = unit == 0 ? "power_now" : "current_now";
			if (_read_number(base.plus_file(rate_file), rate) && rate != 0) {
				s.has_time_to_empty = true;
				s.time_to_empty = _to_int32(now * 60 / (rate < 0 ? -rate : rate));
			}
		}
		r_sources.push_back(s);
	}
	return true;
}

void PowerLinux::checkps(const Source &p_source, bool *r_have_ac, bool *r_have_battery, bool *r_charging) {
	if (!p_source.present) {
		return;
	}
	if (p_source.state == Source::STATE_AC) {
		*r_have_ac = true;
	} else if (p_source.state != Source::STATE_BATTERY) {
		return;
	}
	const bool is_ac = p_source.state == Source::STATE_AC;
	const bool charge = p_source.charging;

	int max = -1;
	if (p_source.has_max_capacity && p_source.max_capacity >= 1) {
		*r_have_battery = true;
		max = p_source.max_capacity;
	}

	int secs = -1;
	if (p_source.has_time_to_empty) {
		const int v = p_source.time_to_empty;
		// Plugged in, the time to empty reads 0.
		if (!(is_ac && v == 0)) {
			secs = v > 0 ? int(MIN(int64_t(v) * 60, int64_t(INT32_MAX))) : v;
		}
	}

	int pct = -1;
	if (p_source.has_current_capacity) {
		const int c = p_source.current_capacity;
		pct = (c >= 1 && max >= 1) ? int(double(c) / double(max) * 100.0) : c;
		pct = MIN(pct, 100);
	}

	const bool replace = ((secs < 0 && nsecs_left < 0) && ((pct > percent_left) || (pct < 0 && percent_left < 0))) ||
	                     (!(secs < 0 && nsecs_left < 0) && secs > nsecs_left);
	if (replace) {
		nsecs_left = secs;
		percent_left = pct;
		*r_charging = charge;
	}
}

bool PowerLinux::update_power_info() {
	nsecs_left = -1;
	percent_left = -1;
	power_state = OS::POWERSTATE_UNKNOWN;

	Vector<Source> sources;
	if (!_read_sources(sources)) {
		return false;
	}
	bool have_ac = false, have_battery = false, charging = false;
	for (int i = 0; i < sources.size(); i++) {
		checkps(sources[i], &have_ac, &have_battery, &charging);
	}
	if (sources.empty() || !have_battery) {
		power_state = OS::POWERSTATE_NO_BATTERY;
	} else if (charging) {
		power_state = OS::POWERSTATE_CHARGING;
	} else if (have_ac) {
		power_state = OS::POWERSTATE_CHARGED;
	} else {
		power_state = OS::POWERSTATE_ON_BATTERY;
	}
	return true;
}

OS::PowerState PowerLinux::get_power_state() {
	update_power_info();
	return power_state;
}

int PowerLinux::get_power_seconds_left() {
	update_power_info();
	return nsecs_left;
}

int PowerLinux::get_power_percent_left() {
	update_power_info();
	return percent_left;
}

PowerLinux::PowerLinux(const String &p_root)
    : root(p_root) {
}
