#include "core/os/time.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/os/os.h"

#include <inttypes.h>
#include <stdio.h>

Time *Time::singleton = nullptr;

static const uint8_t MONTH_DAYS_TABLE[2][12] = {
	{ 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 },
	{ 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 }
};

static const int64_t SECONDS_PER_DAY = 86400;
static const __int128 MIN_UNIX_TIME = INT64_MIN;
static const __int128 MAX_UNIX_TIME = INT64_MAX;

// Days from 1970-01-01 to the first of the month. Constant time for any year
// (a walk one year at a time would hang on far years); 128-bit so that no
// 64-bit year can overflow. p_month is 1 to 12.
static __int128 _days_from_civil(__int128 p_year, int p_month) {
	// Years start in March here, so the leap day ends the year.
	const __int128 y = p_year - (p_month <= 2 ? 1 : 0);
	const __int128 era = (y >= 0 ? y : y - 399) / 400;
	const int64_t yoe = (int64_t)(y - era * 400);                                  // [0, 399]
	const int64_t doy = (153 * (p_month > 2 ? p_month - 3 : p_month + 9) + 2) / 5; // [0, 365]
	const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;                     // [0, 146096]
	return era * 146097 + doe - 719468;
}

// The inverse of _days_from_civil, for the day range of 64-bit Unix time.
static void _civil_from_days(int64_t p_days, int64_t &r_year, int &r_month, int &r_day) {
	const int64_t z = p_days + 719468;
	const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
	const int64_t doe = z - era * 146097;                                      // [0, 146096]
	const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365; // [0, 399]
	const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);               // [0, 365]
	const int64_t mp = (5 * doy + 2) / 153;                                    // [0, 11], March first
	r_day = (int)(doy - (153 * mp + 2) / 5 + 1);
	r_month = (int)(mp < 10 ? mp + 3 : mp - 9);
	r_year = yoe + era * 400 + (r_month <= 2 ? 1 : 0);
}

// Days since 1970-01-01 of possibly unchecked calendar values: the day is
// added as it is, a month of 1 or less adds no month, and a month above 12
// runs on into the following years.
static __int128 _days_from_fields(int64_t p_year, int p_month, int p_day) {
	__int128 year = p_year;
	int month = p_month;
	if (month < 1) {
		month = 1;
	} else if (month > 12) {
		year += (month - 1) / 12;
		month = (month - 1) % 12 + 1;
	}
	return _days_from_civil(year, month) + ((__int128)p_day - 1);
}

static int _weekday_from_days(__int128 p_days) {
	int weekday = (int)((p_days + 4) % 7);
	if (weekday < 0) {
		weekday += 7;
	}
	return weekday;
}

static String _format_date(int64_t p_year, int p_month, int p_day) {
	char buf[64];
	snprintf(buf, sizeof(buf), "%04" PRId64 "-%02d-%02d", p_year, p_month, p_day);
	return String(buf);
}

static String _format_time(int p_hour, int p_minute, int p_second) {
	char buf[48];
	snprintf(buf, sizeof(buf), "%02d:%02d:%02d", p_hour, p_minute, p_second);
	return String(buf);
}

static String _format_datetime(int64_t p_year, int p_month, int p_day, int p_hour, int p_minute, int p_second, bool p_use_space) {
	return _format_date(p_year, p_month, p_day) + (p_use_space ? " " : "T") + _format_time(p_hour, p_minute, p_second);
}

// The checks made on calendar values before they are formatted or converted,
// in this order. A macro so that the error line names the public operation.
// Needs year, month, day, hour, minute and second in scope.
#define VALIDATE_YMDHMS(m_ret)                                                                                                                                              \
	ERR_FAIL_COND_V_MSG(month == 0, m_ret, "Invalid month value of: " + itos(month) + ", months are 1-indexed and cannot be 0. See the Time.Month enum for valid values."); \
	ERR_FAIL_COND_V_MSG(month < 0, m_ret, "Invalid month value of: " + itos(month) + ".");                                                                                  \
	ERR_FAIL_COND_V_MSG(month > 12, m_ret, "Invalid month value of: " + itos(month) + ". See the Time.Month enum for valid values.");                                       \
	ERR_FAIL_COND_V_MSG(hour > 23, m_ret, "Invalid hour value of: " + itos(hour) + ".");                                                                                    \
	ERR_FAIL_COND_V_MSG(hour < 0, m_ret, "Invalid hour value of: " + itos(hour) + ".");                                                                                     \
	ERR_FAIL_COND_V_MSG(minute > 59, m_ret, "Invalid minute value of: " + itos(minute) + ".");                                                                              \
	ERR_FAIL_COND_V_MSG(minute < 0, m_ret, "Invalid minute value of: " + itos(minute) + ".");                                                                               \
	ERR_FAIL_COND_V_MSG(second > 59, m_ret, "Invalid second value of: " + itos(second) + " (leap seconds are not supported).");                                             \
	ERR_FAIL_COND_V_MSG(second < 0, m_ret, "Invalid second value of: " + itos(second) + ".");                                                                               \
	ERR_FAIL_COND_V_MSG(day == 0, m_ret, "Invalid day value of: " + itos(day) + ", days are 1-indexed and cannot be 0.");                                                   \
	ERR_FAIL_COND_V_MSG(day < 0, m_ret, "Invalid day value of: " + itos(day) + ".");                                                                                        \
	const int days_in_this_month = MONTH_DAYS_TABLE[Time::is_leap_year(year) ? 1 : 0][month - 1];                                                                           \
	ERR_FAIL_COND_V_MSG(day > days_in_this_month, m_ret, "Invalid day value of: " + itos(day) + " which is larger than the maximum for this month, " + itos(days_in_this_month) + ".");

// Splits ISO 8601-style text into year, month, day, hour, minute and second
// (declared by the caller). A macro so that the error line names the public
// operation.
#define PARSE_ISO8601_STRING(m_ret)                                                        \
	{                                                                                      \
		String date_part;                                                                  \
		String time_part;                                                                  \
		bool has_date = false;                                                             \
		bool has_time = false;                                                             \
		if (p_datetime.find("T") > 0) {                                                    \
			const Vector<String> parts = p_datetime.split("T");                            \
			date_part = parts[0];                                                          \
			time_part = parts[1];                                                          \
			has_date = has_time = true;                                                    \
		} else if (p_datetime.find(" ") > 0) {                                             \
			const Vector<String> parts = p_datetime.split(" ");                            \
			date_part = parts[0];                                                          \
			time_part = parts[1];                                                          \
			has_date = has_time = true;                                                    \
		} else if (p_datetime.find("-", 1) >= 0) {                                         \
			date_part = p_datetime;                                                        \
			has_date = true;                                                               \
		} else if (p_datetime.find(":") > 0) {                                             \
			time_part = p_datetime;                                                        \
			has_time = true;                                                               \
		}                                                                                  \
		if (has_date) {                                                                    \
			const Vector<int> array = date_part.split_ints("-", false);                    \
			ERR_FAIL_COND_V_MSG(array.size() < 3, m_ret, "Invalid ISO 8601 date string."); \
			year = array[0];                                                               \
			month = array[1];                                                              \
			day = array[2];                                                                \
			/* The splitter eats the minus sign of a negative year. */                     \
			if (p_datetime.begins_with("-")) {                                             \
				year = -year;                                                              \
			}                                                                              \
		}                                                                                  \
		if (has_time) {                                                                    \
			const Vector<int> array = time_part.split_ints(":", false);                    \
			ERR_FAIL_COND_V_MSG(array.size() < 3, m_ret, "Invalid ISO 8601 time string."); \
			hour = array[0];                                                               \
			minute = array[1];                                                             \
			second = array[2];                                                             \
		}                                                                                  \
	}

Time *Time::get_singleton() {
	if (!singleton) {
		memnew(Time);
	}
	return singleton;
}

bool Time::is_leap_year(int64_t p_year) {
	return (p_year % 4 == 0) && ((p_year % 100 != 0) || (p_year % 400 == 0));
}

int Time::get_days_in_month(int64_t p_year, int p_month) {
	if (p_month < 1 || p_month > 12) {
		return 0;
	}
	return MONTH_DAYS_TABLE[is_leap_year(p_year) ? 1 : 0][p_month - 1];
}

Time::DateTime Time::get_datetime_from_unix_time(int64_t p_unix_time_val) const {
	DateTime dt;
	// Floor division in integers: the day and the seconds of the day agree
	// for every input, also where a double quotient would round.
	int64_t seconds = p_unix_time_val % SECONDS_PER_DAY;
	int64_t days = p_unix_time_val / SECONDS_PER_DAY;
	if (seconds < 0) {
		seconds += SECONDS_PER_DAY;
		days -= 1;
	}
	dt.hour = (int)(seconds / 3600);
	dt.minute = (int)((seconds / 60) % 60);
	dt.second = (int)(seconds % 60);
	_civil_from_days(days, dt.year, dt.month, dt.day);
	dt.weekday = _weekday_from_days(days);
	return dt;
}

String Time::get_datetime_string_from_unix_time(int64_t p_unix_time_val, bool p_use_space) const {
	const DateTime dt = get_datetime_from_unix_time(p_unix_time_val);
	return _format_datetime(dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second, p_use_space);
}

String Time::get_date_string_from_unix_time(int64_t p_unix_time_val) const {
	const DateTime dt = get_datetime_from_unix_time(p_unix_time_val);
	return _format_date(dt.year, dt.month, dt.day);
}

String Time::get_time_string_from_unix_time(int64_t p_unix_time_val) const {
	const DateTime dt = get_datetime_from_unix_time(p_unix_time_val);
	return _format_time(dt.hour, dt.minute, dt.second);
}

bool Time::get_datetime_from_datetime_string(const String &p_datetime, DateTime &r_datetime, bool p_weekday) const {
	int64_t year = 1970;
	int month = 1;
	int day = 1;
	int hour = 0;
	int minute = 0;
	int second = 0;
	PARSE_ISO8601_STRING(false)

	r_datetime = DateTime();
	r_datetime.year = year;
	r_datetime.month = month & 0xFF;
	r_datetime.day = day;
	r_datetime.weekday = p_weekday ? _weekday_from_days(_days_from_fields(year, r_datetime.month, day)) : 0;
	r_datetime.hour = hour;
	r_datetime.minute = minute;
	r_datetime.second = second;
	return true;
}

String Time::get_datetime_string_from_datetime(const DateTime &p_datetime, bool p_use_space) const {
	const int64_t year = p_datetime.year;
	const int month = p_datetime.month;
	const int day = p_datetime.day;
	const int hour = p_datetime.hour;
	const int minute = p_datetime.minute;
	const int second = p_datetime.second;
	VALIDATE_YMDHMS("")
	return _format_datetime(year, month, day, hour, minute, second, p_use_space);
}

// The Unix time of checked values; a macro so that the error line names the
// public operation. The instant must fit in 64 bits: far years would
// otherwise wrap around to an unrelated time.
#define YMDHMS_TO_UNIX_TIME(m_ret)                                                                                         \
	const __int128 unix_time = _days_from_fields(year, month, day) * SECONDS_PER_DAY + hour * 3600 + minute * 60 + second; \
	ERR_FAIL_COND_V_MSG((unix_time < MIN_UNIX_TIME) || (unix_time > MAX_UNIX_TIME), m_ret, "Invalid year value of: " + itos(year) + ", the date is outside the range of 64-bit Unix time.");

int64_t Time::get_unix_time_from_datetime(const DateTime &p_datetime) const {
	const int64_t year = p_datetime.year;
	const int month = p_datetime.month;
	const int day = p_datetime.day;
	const int hour = p_datetime.hour;
	const int minute = p_datetime.minute;
	const int second = p_datetime.second;
	VALIDATE_YMDHMS(0)
	YMDHMS_TO_UNIX_TIME(0)
	return (int64_t)unix_time;
}

int64_t Time::get_unix_time_from_datetime_string(const String &p_datetime) const {
	int64_t year = 1970;
	int month = 1;
	int day = 1;
	int hour = 0;
	int minute = 0;
	int second = 0;
	PARSE_ISO8601_STRING(-1)
	VALIDATE_YMDHMS(0)
	YMDHMS_TO_UNIX_TIME(0)
	return (int64_t)unix_time;
}

String Time::get_offset_string_from_offset_minutes(int64_t p_offset_minutes) const {
	// The magnitude in unsigned arithmetic: the most negative offset has no
	// positive counterpart in int64_t.
	const bool negative = p_offset_minutes < 0;
	const uint64_t magnitude = negative ? 0 - (uint64_t)p_offset_minutes : (uint64_t)p_offset_minutes;
	char buf[64];
	snprintf(buf, sizeof(buf), "%s%02" PRIu64 ":%02" PRIu64, negative ? "-" : "+", magnitude / 60, magnitude % 60);
	return String(buf);
}

// The system clock, through the OS layer. Date and time of day are two
// readings of the clock.
String Time::get_datetime_string_from_system(bool p_utc, bool p_use_space) const {
	const OS *os = OS::get_singleton();
	ERR_FAIL_NULL_V(os, String());
	const OS::Date date = os->get_date(p_utc);
	const OS::Time time = os->get_time(p_utc);
	return _format_datetime(date.year, date.month, date.day, time.hour, time.min, time.sec, p_use_space);
}

String Time::get_date_string_from_system(bool p_utc) const {
	const OS *os = OS::get_singleton();
	ERR_FAIL_NULL_V(os, String());
	const OS::Date date = os->get_date(p_utc);
	return _format_date(date.year, date.month, date.day);
}

String Time::get_time_string_from_system(bool p_utc) const {
	const OS *os = OS::get_singleton();
	ERR_FAIL_NULL_V(os, String());
	const OS::Time time = os->get_time(p_utc);
	return _format_time(time.hour, time.min, time.sec);
}

double Time::get_unix_time_from_system() const {
	const OS *os = OS::get_singleton();
	ERR_FAIL_NULL_V(os, 0);
	return os->get_subsecond_unix_time();
}

uint64_t Time::get_ticks_msec() const {
	const OS *os = OS::get_singleton();
	ERR_FAIL_NULL_V(os, 0);
	// The OS count is 32-bit: it wraps to 0 after 2^32 ms (about 49.7 days).
	return os->get_ticks_msec();
}

uint64_t Time::get_ticks_usec() const {
	const OS *os = OS::get_singleton();
	ERR_FAIL_NULL_V(os, 0);
	return os->get_ticks_usec();
}

// --- datetime dictionaries ---

static void _add_date_keys(Dictionary &r_dict, int64_t p_year, int p_month, int p_day, int p_weekday) {
	r_dict["year"] = p_year;
	r_dict["month"] = p_month;
	r_dict["day"] = p_day;
	r_dict["weekday"] = p_weekday;
}

static void _add_time_keys(Dictionary &r_dict, int p_hour, int p_minute, int p_second) {
	r_dict["hour"] = p_hour;
	r_dict["minute"] = p_minute;
	r_dict["second"] = p_second;
}

// Reads the calendar values of a datetime dictionary (declared by the
// caller): missing keys keep their defaults, "weekday" and "dst" are ignored.
// A macro so that the error line names the public operation.
#define EXTRACT_FROM_DICTIONARY             \
	if (p_datetime.has("year")) {           \
		year = int64_t(p_datetime["year"]); \
	}                                       \
	if (p_datetime.has("month")) {          \
		month = int(p_datetime["month"]);   \
	}                                       \
	if (p_datetime.has("day")) {            \
		day = int(p_datetime["day"]);       \
	}                                       \
	if (p_datetime.has("hour")) {           \
		hour = int(p_datetime["hour"]);     \
	}                                       \
	if (p_datetime.has("minute")) {         \
		minute = int(p_datetime["minute"]); \
	}                                       \
	if (p_datetime.has("second")) {         \
		second = int(p_datetime["second"]); \
	}

Dictionary Time::get_datetime_dict_from_unix_time(int64_t p_unix_time_val) const {
	const DateTime dt = get_datetime_from_unix_time(p_unix_time_val);
	Dictionary dict;
	_add_date_keys(dict, dt.year, dt.month, dt.day, dt.weekday);
	_add_time_keys(dict, dt.hour, dt.minute, dt.second);
	return dict;
}

Dictionary Time::get_date_dict_from_unix_time(int64_t p_unix_time_val) const {
	const DateTime dt = get_datetime_from_unix_time(p_unix_time_val);
	Dictionary dict;
	_add_date_keys(dict, dt.year, dt.month, dt.day, dt.weekday);
	return dict;
}

Dictionary Time::get_time_dict_from_unix_time(int64_t p_unix_time_val) const {
	const DateTime dt = get_datetime_from_unix_time(p_unix_time_val);
	Dictionary dict;
	_add_time_keys(dict, dt.hour, dt.minute, dt.second);
	return dict;
}

Dictionary Time::get_datetime_dict_from_datetime_string(const String &p_datetime, bool p_weekday) const {
	int64_t year = 1970;
	int month = 1;
	int day = 1;
	int hour = 0;
	int minute = 0;
	int second = 0;
	PARSE_ISO8601_STRING(Dictionary())

	Dictionary dict;
	dict["year"] = year;
	const int month8 = month & 0xFF;
	dict["month"] = month8;
	dict["day"] = day;
	if (p_weekday) {
		dict["weekday"] = _weekday_from_days(_days_from_fields(year, month8, day));
	}
	_add_time_keys(dict, hour, minute, second);
	return dict;
}

String Time::get_datetime_string_from_datetime_dict(const Dictionary &p_datetime, bool p_use_space) const {
	ERR_FAIL_COND_V_MSG(p_datetime.empty(), "", "Invalid datetime Dictionary: Dictionary is empty.");
	int64_t year = 1970;
	int month = 1;
	int day = 1;
	int hour = 0;
	int minute = 0;
	int second = 0;
	EXTRACT_FROM_DICTIONARY
	VALIDATE_YMDHMS("")
	return _format_datetime(year, month, day, hour, minute, second, p_use_space);
}

int64_t Time::get_unix_time_from_datetime_dict(const Dictionary &p_datetime) const {
	ERR_FAIL_COND_V_MSG(p_datetime.empty(), 0, "Invalid datetime Dictionary: Dictionary is empty");
	int64_t year = 1970;
	int month = 1;
	int day = 1;
	int hour = 0;
	int minute = 0;
	int second = 0;
	EXTRACT_FROM_DICTIONARY
	VALIDATE_YMDHMS(0)
	YMDHMS_TO_UNIX_TIME(0)
	return (int64_t)unix_time;
}

Dictionary Time::get_datetime_dict_from_system(bool p_utc) const {
	const OS *os = OS::get_singleton();
	ERR_FAIL_NULL_V(os, Dictionary());
	const OS::Date date = os->get_date(p_utc);
	const OS::Time time = os->get_time(p_utc);
	Dictionary dict;
	_add_date_keys(dict, date.year, date.month, date.day, date.weekday);
	dict["dst"] = date.dst;
	_add_time_keys(dict, time.hour, time.min, time.sec);
	return dict;
}

Dictionary Time::get_date_dict_from_system(bool p_utc) const {
	const OS *os = OS::get_singleton();
	ERR_FAIL_NULL_V(os, Dictionary());
	const OS::Date date = os->get_date(p_utc);
	Dictionary dict;
	_add_date_keys(dict, date.year, date.month, date.day, date.weekday);
	dict["dst"] = date.dst;
	return dict;
}

Dictionary Time::get_time_dict_from_system(bool p_utc) const {
	const OS *os = OS::get_singleton();
	ERR_FAIL_NULL_V(os, Dictionary());
	const OS::Time time = os->get_time(p_utc);
	Dictionary dict;
	_add_time_keys(dict, time.hour, time.min, time.sec);
	return dict;
}

Dictionary Time::get_time_zone_from_system() const {
	const OS *os = OS::get_singleton();
	ERR_FAIL_NULL_V(os, Dictionary());
	const OS::TimeZoneInfo info = os->get_time_zone_info();
	Dictionary dict;
	dict["bias"] = info.bias;
	dict["name"] = info.name;
	return dict;
}

void Time::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_datetime_dict_from_unix_time", "unix_time_val"), &Time::get_datetime_dict_from_unix_time);
	ClassDB::bind_method(D_METHOD("get_date_dict_from_unix_time", "unix_time_val"), &Time::get_date_dict_from_unix_time);
	ClassDB::bind_method(D_METHOD("get_time_dict_from_unix_time", "unix_time_val"), &Time::get_time_dict_from_unix_time);
	ClassDB::bind_method(D_METHOD("get_datetime_string_from_unix_time", "unix_time_val", "use_space"), &Time::get_datetime_string_from_unix_time, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_date_string_from_unix_time", "unix_time_val"), &Time::get_date_string_from_unix_time);
	ClassDB::bind_method(D_METHOD("get_time_string_from_unix_time", "unix_time_val"), &Time::get_time_string_from_unix_time);
	ClassDB::bind_method(D_METHOD("get_datetime_dict_from_datetime_string", "datetime", "weekday"), &Time::get_datetime_dict_from_datetime_string);
	ClassDB::bind_method(D_METHOD("get_datetime_string_from_datetime_dict", "datetime", "use_space"), &Time::get_datetime_string_from_datetime_dict);
	ClassDB::bind_method(D_METHOD("get_unix_time_from_datetime_dict", "datetime"), &Time::get_unix_time_from_datetime_dict);
	ClassDB::bind_method(D_METHOD("get_unix_time_from_datetime_string", "datetime"), &Time::get_unix_time_from_datetime_string);
	ClassDB::bind_method(D_METHOD("get_offset_string_from_offset_minutes", "offset_minutes"), &Time::get_offset_string_from_offset_minutes);

	ClassDB::bind_method(D_METHOD("get_datetime_dict_from_system", "utc"), &Time::get_datetime_dict_from_system, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_date_dict_from_system", "utc"), &Time::get_date_dict_from_system, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_time_dict_from_system", "utc"), &Time::get_time_dict_from_system, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_datetime_string_from_system", "utc", "use_space"), &Time::get_datetime_string_from_system, DEFVAL(false), DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_date_string_from_system", "utc"), &Time::get_date_string_from_system, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_time_string_from_system", "utc"), &Time::get_time_string_from_system, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_time_zone_from_system"), &Time::get_time_zone_from_system);
	ClassDB::bind_method(D_METHOD("get_unix_time_from_system"), &Time::get_unix_time_from_system);
	ClassDB::bind_method(D_METHOD("get_ticks_msec"), &Time::get_ticks_msec);
	ClassDB::bind_method(D_METHOD("get_ticks_usec"), &Time::get_ticks_usec);

	BIND_ENUM_CONSTANT(MONTH_JANUARY);
	BIND_ENUM_CONSTANT(MONTH_FEBRUARY);
	BIND_ENUM_CONSTANT(MONTH_MARCH);
	BIND_ENUM_CONSTANT(MONTH_APRIL);
	BIND_ENUM_CONSTANT(MONTH_MAY);
	BIND_ENUM_CONSTANT(MONTH_JUNE);
	BIND_ENUM_CONSTANT(MONTH_JULY);
	BIND_ENUM_CONSTANT(MONTH_AUGUST);
	BIND_ENUM_CONSTANT(MONTH_SEPTEMBER);
	BIND_ENUM_CONSTANT(MONTH_OCTOBER);
	BIND_ENUM_CONSTANT(MONTH_NOVEMBER);
	BIND_ENUM_CONSTANT(MONTH_DECEMBER);

	BIND_ENUM_CONSTANT(WEEKDAY_SUNDAY);
	BIND_ENUM_CONSTANT(WEEKDAY_MONDAY);
	BIND_ENUM_CONSTANT(WEEKDAY_TUESDAY);
	BIND_ENUM_CONSTANT(WEEKDAY_WEDNESDAY);
	BIND_ENUM_CONSTANT(WEEKDAY_THURSDAY);
	BIND_ENUM_CONSTANT(WEEKDAY_FRIDAY);
	BIND_ENUM_CONSTANT(WEEKDAY_SATURDAY);
}

Time::Time() {
	ERR_FAIL_COND_MSG(singleton, "Singleton for Time already exists.");
	singleton = this;
}

Time::~Time() {
	// Only the singleton clears the pointer: a second object going away must
	// not orphan the first.
	if (singleton == this) {
		singleton = nullptr;
	}
}
