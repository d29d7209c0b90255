// Battery state from a power-supply folder laid out as the kernel does.

#include "platform/linux/power_linux.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

typedef std::map<std::string, std::string> Files;

struct Machine {
	const char *name;
	std::map<std::string, Files> supplies;
	OS::PowerState state;
	int seconds;
	int percent;
};

void write_supplies(const fs::path &p_root, const std::map<std::string, Files> &p_supplies) {
	for (const auto &s : p_supplies) {
		fs::create_directories(p_root / s.first);
		for (const auto &f : s.second) {
			std::ofstream(p_root / s.first / f.first) << f.second << "\n";
		}
	}
}

} // namespace

TEST(PowerLinux, StateTimeAndPercentFollowTheSupplies) {
	const Files ac_online = { { "type", "Mains" }, { "online", "1" } };
	const Files ac_offline = { { "type", "Mains" }, { "online", "0" } };
	const Machine machines[] = {
		{ "desktop", { { "AC", ac_online } }, OS::POWERSTATE_NO_BATTERY, -1, -1 },
		{ "nothing", {}, OS::POWERSTATE_NO_BATTERY, -1, -1 },
		// 90 minutes to empty, half full.
		{ "on battery",
		    { { "AC", ac_offline }, { "BAT0", { { "type", "Battery" }, { "status", "Discharging" }, { "energy_now", "30000000" }, { "energy_full", "60000000" }, { "power_now", "20000000" } } } },
		    OS::POWERSTATE_ON_BATTERY, 5400, 50 },
		// The kernel's own estimate, and charge in place of energy.
		{ "estimate",
		    { { "BAT0", { { "type", "Battery" }, { "status", "Discharging" }, { "charge_now", "1000" }, { "charge_full", "4000" }, { "time_to_empty_now", "600" } } } },
		    OS::POWERSTATE_ON_BATTERY, 600, 25 },
		{ "charging",
		    { { "AC", ac_online }, { "BAT0", { { "type", "Battery" }, { "status", "Charging" }, { "capacity", "42" } } } },
		    OS::POWERSTATE_CHARGING, -1, 42 },
		// Plugged in and full: 0 minutes to empty reads as unknown.
		{ "charged",
		    { { "AC", ac_online }, { "BAT0", { { "type", "Battery" }, { "status", "Full" }, { "capacity", "100" }, { "time_to_empty_now", "0" } } } },
		    OS::POWERSTATE_CHARGED, -1, 100 },
		// More charge than its full mark: capped.
		{ "overfull",
		    { { "BAT0", { { "type", "Battery" }, { "status", "Not charging" }, { "energy_now", "61000000" }, { "energy_full", "60000000" } } } },
		    OS::POWERSTATE_CHARGED, -1, 100 },
		// Two batteries: the one with more time left wins, and with it its
		// charging flag.
		{ "two batteries",
		    { { "AC", ac_online },
		        { "BAT0", { { "type", "Battery" }, { "status", "Charging" }, { "capacity", "80" }, { "time_to_empty_now", "1200" } } },
		        { "BAT1", { { "type", "Battery" }, { "status", "Full" }, { "capacity", "30" }, { "time_to_empty_now", "3000" } } } },
		    OS::POWERSTATE_CHARGED, 3000, 30 },
		// Absent batteries and a mouse's battery do not count.
		{ "absent and peripheral",
		    { { "AC", ac_online },
		        { "BAT0", { { "type", "Battery" }, { "present", "0" }, { "status", "Discharging" }, { "capacity", "90" } } },
		        { "hidpp_battery_0", { { "type", "Battery" }, { "scope", "Device" }, { "status", "Discharging" }, { "capacity", "70" } } } },
		    OS::POWERSTATE_NO_BATTERY, -1, -1 },
		// Unknown status: powered by the mains when one is online.
		{ "unknown status",
		    { { "AC", ac_online }, { "BAT0", { { "type", "Battery" }, { "status", "Unknown" }, { "capacity", "60" } } } },
		    OS::POWERSTATE_CHARGED, -1, 60 },
		// Unreadable numbers are unknown.
		{ "garbage",
		    { { "BAT0", { { "type", "Battery" }, { "status", "Discharging" }, { "capacity", "lots" } } } },
		    OS::POWERSTATE_NO_BATTERY, -1, -1 },
	};
	const std::string base = make_temp_dir("quarn_power");
	ASSERT_FALSE(base.empty());
	int index = 0;
	for (const Machine &m : machines) {
		const fs::path root = fs::path(base) / std::to_string(index++);
		fs::create_directories(root);
		write_supplies(root, m.supplies);
		PowerLinux power(String::utf8(root.c_str()));
		EXPECT_EQ(power.get_power_state(), m.state) << m.name;
		EXPECT_EQ(power.get_power_seconds_left(), m.seconds) << m.name;
		EXPECT_EQ(power.get_power_percent_left(), m.percent) << m.name;
	}

	// Every query reads the folder anew.
	const fs::path live = fs::path(base) / "live";
	write_supplies(live, { { "BAT0", { { "type", "Battery" }, { "status", "Discharging" }, { "capacity", "50" } } } });
	PowerLinux power(String::utf8(live.c_str()));
	EXPECT_EQ(power.get_power_percent_left(), 50);
	std::ofstream(live / "BAT0" / "capacity") << "49\n";
	EXPECT_EQ(power.get_power_percent_left(), 49);

	// No folder at all: unknown.
	PowerLinux missing(String::utf8((fs::path(base) / "none").c_str()));
	EXPECT_EQ(missing.get_power_state(), OS::POWERSTATE_UNKNOWN);
	EXPECT_EQ(missing.get_power_seconds_left(), -1);
	EXPECT_EQ(missing.get_power_percent_left(), -1);

	std::error_code ec;
	fs::remove_all(base, ec);
}
