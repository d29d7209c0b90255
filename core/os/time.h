#ifndef TIME_H
#define TIME_H

#include "core/dictionary.h"
#include "core/object.h"
#include "core/type_info.h"
#include "core/typedefs.h"
#include "core/ustring.h"

// The engine's calendar service: conversions between Unix time (whole
// seconds since 1970-01-01 00:00:00 UTC, signed 64-bit), broken-down
// calendar values and ISO 8601-style text, time-zone offset text, and the
// system clock read through the OS layer.
//
// The calendar is the proleptic Gregorian one with astronomical year
// numbering (the year before 1 is 0, then -1 ...), without time zones (every
// conversion takes its input as UTC or as an already local wall time) and
// without leap seconds. Every conversion runs in constant time whatever the
// year, and every 64-bit Unix time converts.
//
// Scripts reach the singleton as "Time": the dictionary operations below are
// its script face, over the same conversions as the C++ ones.
class Time : public Object {
	QNCLASS(Time, Object);

	static Time *singleton;

protected:
	static void _bind_methods();

public:
	enum Month : uint8_t {
		// No month 0.
		MONTH_JANUARY = 1,
		MONTH_FEBRUARY,
		MONTH_MARCH,
		MONTH_APRIL,
		MONTH_MAY,
		MONTH_JUNE,
		MONTH_JULY,
		MONTH_AUGUST,
		MONTH_SEPTEMBER,
		MONTH_OCTOBER,
		MONTH_NOVEMBER,
		MONTH_DECEMBER,
	};

	enum Weekday : uint8_t {
		WEEKDAY_SUNDAY,
		WEEKDAY_MONDAY,
		WEEKDAY_TUESDAY,
		WEEKDAY_WEDNESDAY,
		WEEKDAY_THURSDAY,
		WEEKDAY_FRIDAY,
		WEEKDAY_SATURDAY,
	};

	// Broken-down calendar values: the fields of the datetime dictionary.
	// The defaults are those that a dictionary reader gives missing keys.
	struct DateTime {
		int64_t year = 1970;
		int month = MONTH_JANUARY;
		int day = 1;
		int weekday = WEEKDAY_THURSDAY; // Ignored on input.
		int hour = 0;
		int minute = 0;
		int second = 0;
	};

	static Time *get_singleton();

	static bool is_leap_year(int64_t p_year);
	// 28 to 31; 0 for a month outside 1 to 12.
	static int get_days_in_month(int64_t p_year, int p_month);

	// Unix time to calendar values. Every input converts; none fails.
	DateTime get_datetime_from_unix_time(int64_t p_unix_time_val) const;
	// "YYYY-MM-DDThh:mm:ss", a space in place of the T with p_use_space.
	String get_datetime_string_from_unix_time(int64_t p_unix_time_val, bool p_use_space = false) const;
	// "YYYY-MM-DD"; a negative year counts its minus sign in the width of four.
	String get_date_string_from_unix_time(int64_t p_unix_time_val) const;
	// "hh:mm:ss".
	String get_time_string_from_unix_time(int64_t p_unix_time_val) const;

	// Parses "date", "dateTtime", "date time" or "time" text. No range checks:
	// the month keeps the low 8 bits of what was read, the other fields what
	// was read. The weekday is computed only with p_weekday. False, with an
	// error line, when the date or the time part holds fewer than three
	// numbers; text that is neither a date nor a time reads as
	// 1970-01-01 00:00:00 without error.
	bool get_datetime_from_datetime_string(const String &p_datetime, DateTime &r_datetime, bool p_weekday) const;
	// The text form of checked calendar values; "" with an error line when a
	// field is out of range. The weekday is ignored.
	String get_datetime_string_from_datetime(const DateTime &p_datetime, bool p_use_space) const;
	// The Unix time of checked calendar values; 0 with an error line when a
	// field is out of range or the instant lies beyond the 64-bit range.
	int64_t get_unix_time_from_datetime(const DateTime &p_datetime) const;
	// -1 when the text cannot be parsed; 0 with an error line when a parsed
	// value is out of range.
	int64_t get_unix_time_from_datetime_string(const String &p_datetime) const;

	// "+hh:mm" or "-hh:mm"; the hours are not limited (6000 gives "+100:00").
	String get_offset_string_from_offset_minutes(int64_t p_offset_minutes) const;

	// The system clock, in local time or in UTC. Date and time of day are
	// two readings of the clock.
	String get_datetime_string_from_system(bool p_utc = false, bool p_use_space = false) const;
	String get_date_string_from_system(bool p_utc = false) const;
	String get_time_string_from_system(bool p_utc = false) const;
	// Seconds since the epoch with a fractional part.
	double get_unix_time_from_system() const;
	// Since the engine started.
	uint64_t get_ticks_msec() const;
	uint64_t get_ticks_usec() const;

	// --- datetime dictionaries ---
	// Keys, in this order when present: "year", "month", "day", "weekday",
	// "dst", "hour", "minute", "second"; every value an integer except "dst".
	Dictionary get_datetime_dict_from_unix_time(int64_t p_unix_time_val) const;
	Dictionary get_date_dict_from_unix_time(int64_t p_unix_time_val) const;
	Dictionary get_time_dict_from_unix_time(int64_t p_unix_time_val) const;
	// Parsed as get_datetime_from_datetime_string does; empty on a failure.
	Dictionary get_datetime_dict_from_datetime_string(const String &p_datetime, bool p_weekday) const;
	// Missing keys take the DateTime defaults; "weekday" and "dst" are
	// ignored. "" (or 0) with an error line when the dictionary is empty or
	// a value is out of range.
	String get_datetime_string_from_datetime_dict(const Dictionary &p_datetime, bool p_use_space) const;
	int64_t get_unix_time_from_datetime_dict(const Dictionary &p_datetime) const;
	// The operating system's values as it gives them.
	Dictionary get_datetime_dict_from_system(bool p_utc = false) const;
	Dictionary get_date_dict_from_system(bool p_utc = false) const;
	Dictionary get_time_dict_from_system(bool p_utc = false) const;
	// "bias" (minutes east of UTC) and "name".
	Dictionary get_time_zone_from_system() const;

	Time();
	virtual ~Time();
};

VARIANT_ENUM_CAST(Time::Month)
VARIANT_ENUM_CAST(Time::Weekday)

#endif // TIME_H
