// Parses arbitrary text as ISO 8601-style date and time text and checks that
// the two parsers agree with each other and with the conversions: a text that
// gives a Unix time gives the same calendar values, and those values convert
// back to the same Unix time and text. The first 8 bytes, read as a Unix
// time, also go through a calendar round trip.

#include "core/os/time.h"
#include "core/print_string.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void _check_unix_round_trip(int64_t p_unix) {
	Time *t = Time::get_singleton();
	const Time::DateTime dt = t->get_datetime_from_unix_time(p_unix);
	FUZZ_CHECK(dt.month >= 1 && dt.month <= 12);
	FUZZ_CHECK(dt.day >= 1 && dt.day <= Time::get_days_in_month(dt.year, dt.month));
	FUZZ_CHECK(dt.weekday >= 0 && dt.weekday <= 6);
	FUZZ_CHECK(dt.hour >= 0 && dt.hour <= 23 && dt.minute >= 0 && dt.minute <= 59 && dt.second >= 0 && dt.second <= 59);
	FUZZ_CHECK(t->get_unix_time_from_datetime(dt) == p_unix);
	const String text = t->get_datetime_string_from_unix_time(p_unix);
	FUZZ_CHECK(text == t->get_datetime_string_from_datetime(dt, false));
	if (dt.year >= -INT32_MAX && dt.year <= INT32_MAX) {
		FUZZ_CHECK(t->get_unix_time_from_datetime_string(text) == p_unix);
	}
}

static void _check_text(const String &p_text) {
	Time *t = Time::get_singleton();
	Time::DateTime dt;
	const bool parsed = t->get_datetime_from_datetime_string(p_text, dt, true);
	const int64_t unix_time = t->get_unix_time_from_datetime_string(p_text);
	if (!parsed) {
		FUZZ_CHECK(unix_time == -1);
		return;
	}
	FUZZ_CHECK(dt.weekday >= 0 && dt.weekday <= 6);

	const bool in_range = dt.month >= 1 && dt.month <= 12 && dt.day >= 1 && dt.day <= Time::get_days_in_month(dt.year, dt.month) &&
	                      dt.hour >= 0 && dt.hour <= 23 && dt.minute >= 0 && dt.minute <= 59 && dt.second >= 0 && dt.second <= 59;
	if (in_range && unix_time != 0) {
		FUZZ_CHECK(unix_time == t->get_unix_time_from_datetime(dt));
		const Time::DateTime back = t->get_datetime_from_unix_time(unix_time);
		FUZZ_CHECK(back.year == dt.year && back.month == dt.month && back.day == dt.day && back.weekday == dt.weekday);
		FUZZ_CHECK(back.hour == dt.hour && back.minute == dt.minute && back.second == dt.second);
		FUZZ_CHECK(t->get_datetime_string_from_datetime(dt, true) == t->get_datetime_string_from_unix_time(unix_time, true));
	} else if (!in_range) {
		// Values out of range fail the Unix form. (In range with 0 is either
		// 1970-01-01 00:00:00 or a month above 255, of which the calendar
		// form keeps only the low 8 bits.)
		FUZZ_CHECK(unix_time == 0);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool ready = false;
	if (!ready) {
		fuzz_silence_engine();
		ready = true;
	}
	if (p_size > 4096) {
		return 0;
	}

	String s;
	s.parse_utf8((const char *)p_data, (int)p_size);
	_check_text(s);

	if (p_size >= 8) {
		int64_t unix_time;
		memcpy(&unix_time, p_data, 8);
		_check_unix_round_trip(unix_time);
	}
	return 0;
}
