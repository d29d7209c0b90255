#include "core/os/time.h"

#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <time.h>

// An OS layer for the system clock, and for error lines to go to its
// captured logger.
class TimeTest : public ::testing::Test {
protected:
	TestOS os;
};

static Time *T() {
	return Time::get_singleton();
}

struct DateCase {
	int64_t unix_time;
	int64_t year;
	int month, day, weekday, hour, minute, second;
	const char *text;
};

// Known instants, including the pre-1970, year 0, negative and 64-bit ends.
static const DateCase DATE_CASES[] = {
	{ 0, 1970, 1, 1, 4, 0, 0, 0, "1970-01-01T00:00:00" },
	{ -1, 1969, 12, 31, 3, 23, 59, 59, "1969-12-31T23:59:59" },
	{ -86400, 1969, 12, 31, 3, 0, 0, 0, "1969-12-31T00:00:00" },
	{ -86401, 1969, 12, 30, 2, 23, 59, 59, "1969-12-30T23:59:59" },
	{ 951782400, 2000, 2, 29, 2, 0, 0, 0, "2000-02-29T00:00:00" },
	{ -2203891200, 1900, 3, 1, 4, 0, 0, 0, "1900-03-01T00:00:00" },
	{ -62135596800, 1, 1, 1, 1, 0, 0, 0, "0001-01-01T00:00:00" },
	{ -62167219200, 0, 1, 1, 6, 0, 0, 0, "0000-01-01T00:00:00" },
	{ -63549360000, -44, 3, 15, 4, 0, 0, 0, "-044-03-15T00:00:00" },
	{ 1705312800, 2024, 1, 15, 1, 10, 0, 0, "2024-01-15T10:00:00" },
	{ 327416947200, 12345, 6, 7, 4, 0, 0, 0, "12345-06-07T00:00:00" },
	{ INT64_MAX, 292277026596, 12, 4, 0, 15, 30, 7, "292277026596-12-04T15:30:07" },
	{ INT64_MIN, -292277022657, 1, 27, 0, 8, 29, 52, "-292277022657-01-27T08:29:52" },
};

TEST_F(TimeTest, UnixTimeToCalendarAndBack) {
	for (const DateCase &c : DATE_CASES) {
		SCOPED_TRACE(c.text);
		ErrorCapture errors;
		const Time::DateTime dt = T()->get_datetime_from_unix_time(c.unix_time);
		EXPECT_EQ(dt.year, c.year);
		EXPECT_EQ(dt.month, c.month);
		EXPECT_EQ(dt.day, c.day);
		EXPECT_EQ(dt.weekday, c.weekday);
		EXPECT_EQ(dt.hour, c.hour);
		EXPECT_EQ(dt.minute, c.minute);
		EXPECT_EQ(dt.second, c.second);

		const std::string text = c.text;
		EXPECT_EQ(u8(T()->get_datetime_string_from_unix_time(c.unix_time)), text);
		std::string spaced = text;
		spaced[spaced.find('T')] = ' ';
		EXPECT_EQ(u8(T()->get_datetime_string_from_unix_time(c.unix_time, true)), spaced);
		EXPECT_EQ(u8(T()->get_date_string_from_unix_time(c.unix_time)), text.substr(0, text.find('T')));
		EXPECT_EQ(u8(T()->get_time_string_from_unix_time(c.unix_time)), text.substr(text.find('T') + 1));

		EXPECT_EQ(T()->get_unix_time_from_datetime(dt), c.unix_time);
		EXPECT_EQ(u8(T()->get_datetime_string_from_datetime(dt, false)), text);
		if (c.year >= INT32_MIN && c.year <= INT32_MAX) {
			// The parser reads 32-bit numbers.
			EXPECT_EQ(T()->get_unix_time_from_datetime_string(String(c.text)), c.unix_time);
		}
		EXPECT_EQ(errors.count(), 0u);
	}
}

// The calendar walked one year at a time, as a reference for the constant
// time conversion.
static void reference_civil(int64_t p_unix, int64_t &r_year, int &r_month, int &r_day) {
	int64_t d = p_unix / 86400;
	if (p_unix % 86400 < 0) {
		d--;
	}
	int64_t year = 1970;
	auto year_len = [](int64_t y) { return Time::is_leap_year(y) ? 366 : 365; };
	while (d >= year_len(year)) {
		d -= year_len(year);
		year++;
	}
	while (d < 0) {
		year--;
		d += year_len(year);
	}
	int month = 1;
	while (d >= Time::get_days_in_month(year, month)) {
		d -= Time::get_days_in_month(year, month);
		month++;
	}
	r_year = year;
	r_month = month;
	r_day = int(d) + 1;
}

TEST_F(TimeTest, ConversionsAgreeWithYearByYearWalk) {
	// ±5000 years around 1970, at an odd stride to hit every month and
	// time of day.
	const int64_t span = int64_t(5000) * 366 * 86400;
	for (int64_t t = -span; t <= span; t += 86400 * 97 + 3607) {
		int64_t year;
		int month, day;
		reference_civil(t, year, month, day);
		const Time::DateTime dt = T()->get_datetime_from_unix_time(t);
		ASSERT_EQ(dt.year, year) << t;
		ASSERT_EQ(dt.month, month) << t;
		ASSERT_EQ(dt.day, day) << t;
		ASSERT_EQ(T()->get_unix_time_from_datetime(dt), t);
	}
}

TEST_F(TimeTest, HugeTimestampsReturnFast) {
	const auto start = std::chrono::steady_clock::now();
	int64_t sink = 0;
	for (int i = 0; i < 10000; i++) {
		const int64_t t = (i % 2) ? INT64_MAX - i : INT64_MIN + i;
		const Time::DateTime dt = T()->get_datetime_from_unix_time(t);
		sink += dt.year;
		sink += T()->get_unix_time_from_datetime(dt) == t;
	}
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	EXPECT_NE(sink, 0);
	EXPECT_LT(seconds, 2.0);
}

TEST_F(TimeTest, LeapYears) {
	EXPECT_TRUE(Time::is_leap_year(2000));
	EXPECT_TRUE(Time::is_leap_year(2024));
	EXPECT_FALSE(Time::is_leap_year(1900));
	EXPECT_FALSE(Time::is_leap_year(2023));
	EXPECT_TRUE(Time::is_leap_year(0));
	EXPECT_TRUE(Time::is_leap_year(-4));
	EXPECT_TRUE(Time::is_leap_year(-400));
	EXPECT_FALSE(Time::is_leap_year(-100));
	EXPECT_EQ(Time::get_days_in_month(2024, 2), 29);
	EXPECT_EQ(Time::get_days_in_month(2023, 2), 28);
	EXPECT_EQ(Time::get_days_in_month(2023, 13), 0);
}

TEST_F(TimeTest, OffsetStrings) {
	const struct {
		int64_t minutes;
		const char *text;
	} cases[] = {
		{ 0, "+00:00" },
		{ -330, "-05:30" },
		{ 90, "+01:30" },
		{ 6000, "+100:00" },
		{ -1, "-00:01" },
		{ INT64_MIN, "-153722867280912930:08" },
		{ INT64_MAX, "+153722867280912930:07" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(u8(T()->get_offset_string_from_offset_minutes(c.minutes)), c.text);
	}
}

struct ParseCase {
	const char *input;
	int64_t year;
	int month, day, hour, minute, second;
};

TEST_F(TimeTest, ParsesDatetimeStrings) {
	const ParseCase cases[] = {
		{ "2024-01-15T10:00:00Z", 2024, 1, 15, 10, 0, 0 },
		{ "2024-01-15 10:00:00", 2024, 1, 15, 10, 0, 0 },
		{ "2024-01-15T10:00:00+02:00", 2024, 1, 15, 10, 0, 0 },
		{ "2024-01-15T10:00:00.123", 2024, 1, 15, 10, 0, 0 },
		{ "2024-01-15T10:00:05:17", 2024, 1, 15, 10, 0, 5 },
		{ "2024-01-15", 2024, 1, 15, 0, 0, 0 },
		{ "10:30:00", 1970, 1, 1, 10, 30, 0 },
		{ "hello", 1970, 1, 1, 0, 0, 0 },
		{ "", 1970, 1, 1, 0, 0, 0 },
		{ "-0044-03-15", -44, 3, 15, 0, 0, 0 },
		{ "2024-14-40", 2024, 14, 40, 0, 0, 0 },
		// The dictionary form keeps the low 8 bits of the month.
		{ "2024-257-01", 2024, 1, 1, 0, 0, 0 },
	};
	for (const ParseCase &c : cases) {
		SCOPED_TRACE(c.input);
		ErrorCapture errors;
		Time::DateTime dt;
		ASSERT_TRUE(T()->get_datetime_from_datetime_string(String(c.input), dt, false));
		EXPECT_EQ(dt.year, c.year);
		EXPECT_EQ(dt.month, c.month);
		EXPECT_EQ(dt.day, c.day);
		EXPECT_EQ(dt.hour, c.hour);
		EXPECT_EQ(dt.minute, c.minute);
		EXPECT_EQ(dt.second, c.second);
		EXPECT_EQ(errors.count(), 0u);
	}

	ErrorCapture errors;
	EXPECT_EQ(T()->get_unix_time_from_datetime_string("2024-01-15T10:00:00Z"), 1705312800);
	EXPECT_EQ(T()->get_unix_time_from_datetime_string("2024-01-15"), 1705276800);
	EXPECT_EQ(T()->get_unix_time_from_datetime_string("10:30:00"), 37800);
	EXPECT_EQ(T()->get_unix_time_from_datetime_string("hello"), 0);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(TimeTest, ParsedWeekday) {
	const struct {
		const char *input;
		int weekday;
	} cases[] = {
		{ "2024-01-15", 1 },
		{ "1970-01-01", 4 },
		{ "0000-01-01", 6 },
		{ "-0044-03-15", 4 },
		// Unchecked values run on: January 40th is February 9th, month 13 is
		// January of the next year, month 0 counts as January.
		{ "2024-01-40", 5 },
		{ "2023-13-15", 1 },
		{ "2024-00-15", 1 },
		{ "2024-01-00", 0 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.input);
		Time::DateTime dt;
		ASSERT_TRUE(T()->get_datetime_from_datetime_string(String(c.input), dt, true));
		EXPECT_EQ(dt.weekday, c.weekday);
	}
}

TEST_F(TimeTest, ParserFailures) {
	const struct {
		const char *input;
		const char *message;
	} cases[] = {
		{ "2024-01-15T", "Invalid ISO 8601 time string." },
		{ "2024-01", "Invalid ISO 8601 date string." },
		{ "10:30", "Invalid ISO 8601 time string." },
		{ "xT10:00:00", "Invalid ISO 8601 date string." },
		{ "2024-01-15 10", "Invalid ISO 8601 time string." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.input);
		ErrorCapture errors;
		Time::DateTime dt;
		dt.year = 7;
		EXPECT_FALSE(T()->get_datetime_from_datetime_string(String(c.input), dt, true));
		EXPECT_EQ(dt.year, 7); // Untouched on failure.
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"array.size() < 3\" is true. Returned: false");
		EXPECT_EQ(errors.last().message, c.message);
		EXPECT_EQ(errors.last().function, "get_datetime_from_datetime_string");

		errors.clear();
		EXPECT_EQ(T()->get_unix_time_from_datetime_string(String(c.input)), -1);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"array.size() < 3\" is true. Returned: -1");
		EXPECT_EQ(errors.last().message, c.message);
		EXPECT_EQ(errors.last().function, "get_unix_time_from_datetime_string");
		EXPECT_NE(errors.last().file.find("core/os/time"), std::string::npos);
	}
}

struct InvalidCase {
	int64_t year;
	int month, day, hour, minute, second;
	const char *condition;
	const char *message;
};

// In the order in which the checks are made: each case is valid in every
// field checked before the failing one.
static const InvalidCase INVALID_CASES[] = {
	{ 2024, 0, 40, 0, 0, 0, "month == 0", "Invalid month value of: 0, months are 1-indexed and cannot be 0. See the Time.Month enum for valid values." },
	{ 2024, -1, 1, 0, 0, 0, "month < 0", "Invalid month value of: -1." },
	{ 2024, 13, 1, 0, 0, 0, "month > 12", "Invalid month value of: 13. See the Time.Month enum for valid values." },
	{ 2024, 1, 1, 24, 0, 0, "hour > 23", "Invalid hour value of: 24." },
	{ 2024, 1, 1, -1, 0, 0, "hour < 0", "Invalid hour value of: -1." },
	{ 2024, 1, 1, 0, 60, 0, "minute > 59", "Invalid minute value of: 60." },
	{ 2024, 1, 1, 0, -5, 0, "minute < 0", "Invalid minute value of: -5." },
	{ 2024, 1, 1, 0, 0, 60, "second > 59", "Invalid second value of: 60 (leap seconds are not supported)." },
	{ 2024, 1, 1, 0, 0, -1, "second < 0", "Invalid second value of: -1." },
	{ 2024, 1, 0, 0, 0, 0, "day == 0", "Invalid day value of: 0, days are 1-indexed and cannot be 0." },
	{ 2024, 1, -3, 0, 0, 0, "day < 0", "Invalid day value of: -3." },
	{ 2023, 2, 29, 0, 0, 0, "day > days_in_this_month", "Invalid day value of: 29 which is larger than the maximum for this month, 28." },
	{ 2024, 4, 31, 0, 0, 0, "day > days_in_this_month", "Invalid day value of: 31 which is larger than the maximum for this month, 30." },
};

TEST_F(TimeTest, CalendarValueChecks) {
	for (const InvalidCase &c : INVALID_CASES) {
		SCOPED_TRACE(c.condition);
		Time::DateTime dt;
		dt.year = c.year;
		dt.month = c.month;
		dt.day = c.day;
		dt.hour = c.hour;
		dt.minute = c.minute;
		dt.second = c.second;

		ErrorCapture errors;
		EXPECT_EQ(T()->get_unix_time_from_datetime(dt), 0);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, std::string("Condition \"") + c.condition + "\" is true. Returned: 0");
		EXPECT_EQ(errors.last().message, c.message);

		errors.clear();
		EXPECT_EQ(u8(T()->get_datetime_string_from_datetime(dt, false)), "");
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, std::string("Condition \"") + c.condition + "\" is true. Returned: \"\"");
		EXPECT_EQ(errors.last().message, c.message);
	}

	// The same checks on parsed text.
	ErrorCapture errors;
	EXPECT_EQ(T()->get_unix_time_from_datetime_string("2024-14-40"), 0);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"month > 12\" is true. Returned: 0");
	EXPECT_EQ(errors.last().message, "Invalid month value of: 14. See the Time.Month enum for valid values.");
	errors.clear();
	EXPECT_EQ(T()->get_unix_time_from_datetime_string("2024-257-01"), 0);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Invalid month value of: 257. See the Time.Month enum for valid values.");
	errors.clear();
	EXPECT_EQ(T()->get_unix_time_from_datetime_string("2024-01-01T10:61:00"), 0);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"minute > 59\" is true. Returned: 0");

	// Valid limits.
	errors.clear();
	Time::DateTime leap;
	leap.year = 2024;
	leap.month = 2;
	leap.day = 29;
	leap.hour = 23;
	leap.minute = 59;
	leap.second = 59;
	EXPECT_EQ(T()->get_unix_time_from_datetime(leap), 1709251199);
	EXPECT_EQ(u8(T()->get_datetime_string_from_datetime(leap, true)), "2024-02-29 23:59:59");
	EXPECT_EQ(T()->get_unix_time_from_datetime(Time::DateTime()), 0);
	EXPECT_EQ(u8(T()->get_datetime_string_from_datetime(Time::DateTime(), false)), "1970-01-01T00:00:00");
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(TimeTest, YearsBeyondUnixTimeAreRefused) {
	// A failure returns 0 like 1970-01-01, so it must be told apart by its
	// error line; the string form has no such limit.
	for (int64_t year : { int64_t(292277026597), int64_t(-292277022658), INT64_MAX, INT64_MIN }) {
		SCOPED_TRACE(year);
		Time::DateTime dt;
		dt.year = year;
		ErrorCapture errors;
		EXPECT_EQ(T()->get_unix_time_from_datetime(dt), 0);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"(unix_time < MIN_UNIX_TIME) || (unix_time > MAX_UNIX_TIME)\" is true. Returned: 0");
		EXPECT_EQ(errors.last().message, "Invalid year value of: " + std::to_string(year) + ", the date is outside the range of 64-bit Unix time.");
		errors.clear();
		EXPECT_EQ(u8(T()->get_datetime_string_from_datetime(dt, false)), std::to_string(year) + "-01-01T00:00:00");
		EXPECT_EQ(errors.count(), 0u);
	}

	// The last representable instants still convert.
	Time::DateTime last;
	last.year = 292277026596;
	last.month = 12;
	last.day = 4;
	last.hour = 15;
	last.minute = 30;
	last.second = 7;
	EXPECT_EQ(T()->get_unix_time_from_datetime(last), INT64_MAX);
	last.second = 8;
	ErrorCapture errors;
	EXPECT_EQ(T()->get_unix_time_from_datetime(last), 0);
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(TimeTest, SystemClock) {
	// The UTC text read from the system is the text of a Unix time read
	// around it.
	const int64_t before = (int64_t)::time(nullptr);
	const std::string now = u8(T()->get_datetime_string_from_system(true));
	const int64_t after = (int64_t)::time(nullptr);
	bool matched = false;
	for (int64_t t = before; t <= after; t++) {
		matched = matched || now == u8(T()->get_datetime_string_from_unix_time(t));
	}
	EXPECT_TRUE(matched) << now;

	const std::regex datetime("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}");
	const std::regex spaced("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
	EXPECT_TRUE(std::regex_match(u8(T()->get_datetime_string_from_system()), datetime));
	EXPECT_TRUE(std::regex_match(u8(T()->get_datetime_string_from_system(false, true)), spaced));
	EXPECT_TRUE(std::regex_match(u8(T()->get_date_string_from_system()), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
	EXPECT_TRUE(std::regex_match(u8(T()->get_time_string_from_system(true)), std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}")));

	// time() reads a coarse clock that can lag the precise one by a few
	// milliseconds, so the upper bound comes from the precise clock.
	const double unix_now = T()->get_unix_time_from_system();
	const double precise_after = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
	EXPECT_GE(unix_now, (double)before);
	EXPECT_LE(unix_now, precise_after);

	const uint64_t usec1 = T()->get_ticks_usec();
	struct timespec pause = { 0, 3000000 };
	nanosleep(&pause, nullptr);
	const uint64_t usec2 = T()->get_ticks_usec();
	EXPECT_GE(usec2 - usec1, 3000u);
	EXPECT_LE(T()->get_ticks_msec(), T()->get_ticks_usec() / 1000 + 1);
	EXPECT_GE(T()->get_ticks_msec(), usec2 / 1000);
}

TEST_F(TimeTest, OneSingleton) {
	Time *first = Time::get_singleton();
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(Time::get_singleton(), first);
	{
		ErrorCapture errors;
		Time *second = memnew(Time);
		EXPECT_EQ(Time::get_singleton(), first);
		// Deleted before the checks, so a failing one does not leak it.
		memdelete(second);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"singleton\" is true.");
		EXPECT_EQ(errors.last().message, "Singleton for Time already exists.");
	}
	// Deleting the second object leaves the first one in place.
	EXPECT_EQ(Time::get_singleton(), first);
}
