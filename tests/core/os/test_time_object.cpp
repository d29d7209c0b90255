// The script face of Time: the dictionary operations, the bound methods and
// the registered enumerations.

#include "core/class_db.h"
#include "core/os/time.h"

#include "tests/core/test_bindings.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "key=value" pairs in the dictionary's own order, with the value's type
// name where it is not an integer, so that key order and value types are
// checked along with the values.
std::string dump(const Dictionary &p_dict) {
	std::string out;
	const Array keys = p_dict.keys();
	for (int i = 0; i < keys.size(); i++) {
		const Variant &value = p_dict[keys[i]];
		out += (i ? "," : "") + u8(keys[i]) + "=" + u8(value);
		if (value.get_type() != Variant::INT) {
			out += ":" + u8(Variant::get_type_name(value.get_type()));
		}
	}
	return out;
}

class TimeObjectTest : public ::testing::Test {
protected:
	TestOS os;

	static void SetUpTestSuite() {
		ClassDB::register_class<Time>();
	}

	Time *time() { return Time::get_singleton(); }
};

TEST_F(TimeObjectTest, DictionariesFromUnixTime) {
	struct Case {
		int64_t unix_time;
		const char *datetime;
	};
	const Case cases[] = {
		{ 0, "year=1970,month=1,day=1,weekday=4,hour=0,minute=0,second=0" },
		{ -1, "year=1969,month=12,day=31,weekday=3,hour=23,minute=59,second=59" },
		{ 951782400, "year=2000,month=2,day=29,weekday=2,hour=0,minute=0,second=0" },
		{ -62167219200, "year=0,month=1,day=1,weekday=6,hour=0,minute=0,second=0" },
		{ 1705312800, "year=2024,month=1,day=15,weekday=1,hour=10,minute=0,second=0" },
		// The year needs 64 bits.
		{ INT64_MAX, "year=292277026596,month=12,day=4,weekday=0,hour=15,minute=30,second=7" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.unix_time);
		const Dictionary full = time()->get_datetime_dict_from_unix_time(c.unix_time);
		EXPECT_EQ(dump(full), c.datetime);
		EXPECT_EQ(int64_t(full["year"]), int64_t(time()->get_date_dict_from_unix_time(c.unix_time)["year"]));
		// The date and time halves hold only their own keys, in order.
		const std::string expected(c.datetime);
		const size_t split = expected.find(",hour=");
		EXPECT_EQ(dump(time()->get_date_dict_from_unix_time(c.unix_time)), expected.substr(0, split));
		EXPECT_EQ(dump(time()->get_time_dict_from_unix_time(c.unix_time)), expected.substr(split + 1));
		// And the dictionary converts back.
		ErrorCapture errors;
		EXPECT_EQ(time()->get_unix_time_from_datetime_dict(full), c.unix_time);
		EXPECT_EQ(errors.count(), 0u);
	}
}

TEST_F(TimeObjectTest, DictionaryFromDatetimeString) {
	struct Case {
		const char *text;
		bool weekday;
		const char *dict;
	};
	const Case cases[] = {
		{ "2024-01-15T10:00:00Z", true, "year=2024,month=1,day=15,weekday=1,hour=10,minute=0,second=0" },
		{ "2024-01-15 10:00:00", false, "year=2024,month=1,day=15,hour=10,minute=0,second=0" },
		{ "2024-01-15", false, "year=2024,month=1,day=15,hour=0,minute=0,second=0" },
		{ "10:30:00", true, "year=1970,month=1,day=1,weekday=4,hour=10,minute=30,second=0" },
		{ "-0044-03-15", false, "year=-44,month=3,day=15,hour=0,minute=0,second=0" },
		// No range checks; the month keeps its low 8 bits, and the weekday
		// of a month past December must not read past the month table.
		{ "2024-14-40", false, "year=2024,month=14,day=40,hour=0,minute=0,second=0" },
		{ "2024-257-01", false, "year=2024,month=1,day=1,hour=0,minute=0,second=0" },
		{ "hello", false, "year=1970,month=1,day=1,hour=0,minute=0,second=0" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture errors;
		EXPECT_EQ(dump(time()->get_datetime_dict_from_datetime_string(c.text, c.weekday)), c.dict);
		EXPECT_EQ(errors.count(), 0u);
	}
	{
		ErrorCapture errors;
		const Dictionary d = time()->get_datetime_dict_from_datetime_string("2024-14-40", true);
		EXPECT_EQ(int(d["month"]), 14);
		EXPECT_GE(int(d["weekday"]), 0);
		EXPECT_LE(int(d["weekday"]), 6);
		EXPECT_EQ(errors.count(), 0u);
	}

	struct Failure {
		const char *text;
		const char *message;
	};
	const Failure failures[] = {
		{ "2024-01-15T", "Invalid ISO 8601 time string." },
		{ "2024-01", "Invalid ISO 8601 date string." },
		{ "10:30", "Invalid ISO 8601 time string." },
	};
	for (const Failure &f : failures) {
		SCOPED_TRACE(f.text);
		ErrorCapture errors;
		EXPECT_TRUE(time()->get_datetime_dict_from_datetime_string(f.text, true).empty());
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().function, "get_datetime_dict_from_datetime_string");
		EXPECT_EQ(errors.last().error, "Condition \"array.size() < 3\" is true. Returned: Dictionary()");
		EXPECT_EQ(errors.last().message, f.message);
	}
}

TEST_F(TimeObjectTest, ReadingDatetimeDictionaries) {
	auto dict = [](int64_t y, int mo, int d, int h, int mi, int s) {
		Dictionary r;
		r["year"] = y;
		r["month"] = mo;
		r["day"] = d;
		r["hour"] = h;
		r["minute"] = mi;
		r["second"] = s;
		return r;
	};
	struct Case {
		Dictionary dict;
		const char *condition; // Empty: valid.
		const char *message;
	};
	Dictionary only_year;
	only_year["year"] = 1970;
	Dictionary leap = dict(2024, 2, 29, 0, 0, 0);
	leap["weekday"] = 6; // Ignored.
	leap["dst"] = true;  // Ignored.
	const Case cases[] = {
		{ only_year, "", "" },
		{ leap, "", "" },
		{ dict(2023, 2, 29, 0, 0, 0), "day > days_in_this_month", "Invalid day value of: 29 which is larger than the maximum for this month, 28." },
		{ dict(2024, 1, 1, 0, 0, 60), "second > 59", "Invalid second value of: 60 (leap seconds are not supported)." },
		{ dict(2024, -1, 1, 0, 0, 0), "month < 0", "Invalid month value of: -1." },
		{ dict(2024, 0, 1, 0, 0, 0), "month == 0", "Invalid month value of: 0, months are 1-indexed and cannot be 0. See the Time.Month enum for valid values." },
		{ dict(2024, 1, 1, 24, 0, 0), "hour > 23", "Invalid hour value of: 24." },
		{ dict(2024, 1, 0, 0, 0, 0), "day == 0", "Invalid day value of: 0, days are 1-indexed and cannot be 0." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(dump(c.dict));
		ErrorCapture errors;
		const String text = time()->get_datetime_string_from_datetime_dict(c.dict, true);
		const int64_t unix_time = time()->get_unix_time_from_datetime_dict(c.dict);
		if (!*c.condition) {
			EXPECT_EQ(errors.count(), 0u);
			continue;
		}
		EXPECT_EQ(u8(text), "");
		EXPECT_EQ(unix_time, 0);
		ASSERT_EQ(errors.count(), 2u);
		EXPECT_EQ(errors.records[0].function, "get_datetime_string_from_datetime_dict");
		EXPECT_EQ(errors.records[0].error, std::string("Condition \"") + c.condition + "\" is true. Returned: \"\"");
		EXPECT_EQ(errors.records[0].message, c.message);
		EXPECT_EQ(errors.records[1].function, "get_unix_time_from_datetime_dict");
		EXPECT_EQ(errors.records[1].error, std::string("Condition \"") + c.condition + "\" is true. Returned: 0");
		EXPECT_EQ(errors.records[1].message, c.message);
	}
	EXPECT_EQ(u8(time()->get_datetime_string_from_datetime_dict(only_year, false)), "1970-01-01T00:00:00");
	EXPECT_EQ(time()->get_unix_time_from_datetime_dict(only_year), 0);
	EXPECT_EQ(u8(time()->get_datetime_string_from_datetime_dict(leap, true)), "2024-02-29 00:00:00");
	EXPECT_EQ(time()->get_unix_time_from_datetime_dict(leap), 1709164800);

	// The two operations word the empty-dictionary message differently.
	ErrorCapture errors;
	EXPECT_EQ(u8(time()->get_datetime_string_from_datetime_dict(Dictionary(), false)), "");
	EXPECT_EQ(time()->get_unix_time_from_datetime_dict(Dictionary()), 0);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"p_datetime.empty()\" is true. Returned: \"\"");
	EXPECT_EQ(errors.records[0].message, "Invalid datetime Dictionary: Dictionary is empty.");
	EXPECT_EQ(errors.records[1].error, "Condition \"p_datetime.empty()\" is true. Returned: 0");
	EXPECT_EQ(errors.records[1].message, "Invalid datetime Dictionary: Dictionary is empty");
}

TEST_F(TimeObjectTest, SystemDictionariesHoldTheOsValues) {
	for (bool utc : { false, true }) {
		SCOPED_TRACE(utc);
		const OS::Date date = os.get_date(utc);
		const Dictionary d = time()->get_date_dict_from_system(utc);
		const Dictionary t = time()->get_time_dict_from_system(utc);
		const Dictionary dt = time()->get_datetime_dict_from_system(utc);
		// A day boundary between the readings would change the date: only
		// compare when the date did not move meanwhile.
		if (os.get_date(utc).day == date.day) {
			EXPECT_EQ(int(d["year"]), date.year);
			EXPECT_EQ(int(d["month"]), int(date.month));
			EXPECT_EQ(int(d["day"]), date.day);
			EXPECT_EQ(int(d["weekday"]), int(date.weekday));
		}
		EXPECT_EQ(d["dst"].get_type(), Variant::BOOL);
		const Array keys = dt.keys();
		ASSERT_EQ(keys.size(), 8);
		const char *order[] = { "year", "month", "day", "weekday", "dst", "hour", "minute", "second" };
		for (int i = 0; i < 8; i++) {
			EXPECT_EQ(u8(keys[i]), order[i]);
		}
		EXPECT_EQ(t.size(), 3);
		EXPECT_GE(int(t["hour"]), 0);
		EXPECT_LE(int(t["hour"]), 23);
	}
	const OS::TimeZoneInfo zone = os.get_time_zone_info();
	EXPECT_EQ(dump(time()->get_time_zone_from_system()), "bias=" + std::to_string(zone.bias) + ",name=" + u8(zone.name) + ":String");
}

TEST_F(TimeObjectTest, ScriptInterface) {
	// Method names, argument names and defaults as scripts see them; every
	// one is const.
	const BoundMethod::Constness c = BoundMethod::CONST;
	expect_bound_methods("Time", {
	                                 { "get_datetime_dict_from_unix_time", { "unix_time_val" }, {}, c },
	                                 { "get_date_dict_from_unix_time", { "unix_time_val" }, {}, c },
	                                 { "get_time_dict_from_unix_time", { "unix_time_val" }, {}, c },
	                                 { "get_datetime_string_from_unix_time", { "unix_time_val", "use_space" }, { false }, c },
	                                 { "get_date_string_from_unix_time", { "unix_time_val" }, {}, c },
	                                 { "get_time_string_from_unix_time", { "unix_time_val" }, {}, c },
	                                 { "get_datetime_dict_from_datetime_string", { "datetime", "weekday" }, {}, c },
	                                 { "get_datetime_string_from_datetime_dict", { "datetime", "use_space" }, {}, c },
	                                 { "get_unix_time_from_datetime_dict", { "datetime" }, {}, c },
	                                 { "get_unix_time_from_datetime_string", { "datetime" }, {}, c },
	                                 { "get_offset_string_from_offset_minutes", { "offset_minutes" }, {}, c },
	                                 { "get_datetime_dict_from_system", { "utc" }, { false }, c },
	                                 { "get_date_dict_from_system", { "utc" }, { false }, c },
	                                 { "get_time_dict_from_system", { "utc" }, { false }, c },
	                                 { "get_datetime_string_from_system", { "utc", "use_space" }, { false, false }, c },
	                                 { "get_date_string_from_system", { "utc" }, { false }, c },
	                                 { "get_time_string_from_system", { "utc" }, { false }, c },
	                                 { "get_time_zone_from_system", {}, {}, c },
	                                 { "get_unix_time_from_system", {}, {}, c },
	                                 { "get_ticks_msec", {}, {}, c },
	                                 { "get_ticks_usec", {}, {}, c },
	                             },
	    false);

	// Calls by name, with defaults filled and values converted.
	Variant::CallError ce;
	const Variant t = int64_t(1705312800);
	const Variant *args[] = { &t };
	EXPECT_EQ(u8(time()->call("get_datetime_string_from_unix_time", args, 1, ce)), "2024-01-15T10:00:00");
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(u8(time()->call("get_offset_string_from_offset_minutes", -330)), "-05:30");
	EXPECT_EQ(int64_t(time()->call("get_unix_time_from_datetime_string", "2024-01-15T10:00:00+02:00")), 1705312800);
	const Variant wrong = Array();
	const Variant *wrong_args[] = { &wrong };
	time()->call("get_date_string_from_unix_time", wrong_args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	time()->call("get_datetime_dict_from_datetime_string", args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);

	// The enumerations, filed under their short names.
	struct Constant {
		const char *name;
		int value;
		const char *enumeration;
	};
	const Constant constants[] = {
		{ "MONTH_JANUARY", 1, "Month" },
		{ "MONTH_DECEMBER", 12, "Month" },
		{ "WEEKDAY_SUNDAY", 0, "Weekday" },
		{ "WEEKDAY_SATURDAY", 6, "Weekday" },
	};
	for (const Constant &c : constants) {
		SCOPED_TRACE(c.name);
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("Time", c.name, &found), c.value);
		EXPECT_TRUE(found);
		EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("Time", c.name)), c.enumeration);
	}
	List<StringName> months;
	ClassDB::get_enum_constants("Time", "Month", &months);
	EXPECT_EQ(months.size(), 12);
	EXPECT_EQ(u8(ClassDB::get_parent_class("Time")), "Object");
}

} // namespace
