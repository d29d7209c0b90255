// The script wrappers' readers of outside data: stored values read back by
// _File.get_var and the line and CSV readers over a real file of arbitrary
// bytes, the Base64 decoders of _Marshalls, and the calendar conversions of
// _OS with arbitrary times and date fields. None may crash, and what they
// read must agree with what they write.

#include "fuzz/fuzz_common.h"

#include "core/bind/core_bind.h"
#include "core/dictionary.h"
#include "drivers/unix/file_access_unix.h"

#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include <string>

static std::string _file_path() {
	static std::string path;
	if (path.empty()) {
		path = fuzz_temp_path("quarn_fuzz_core_bind_XXXXXX");
		const int fd = mkstemp(&path[0]);
		FUZZ_CHECK(fd >= 0);
		close(fd);
	}
	return path;
}

static void _read_file(const uint8_t *p_data, size_t p_size) {
	const std::string path = _file_path();
	FILE *f = fopen(path.c_str(), "wb");
	FUZZ_CHECK(f != nullptr);
	fwrite(p_data, 1, p_size, f);
	fclose(f);

	Ref<_File> file;
	file.instance();
	FUZZ_CHECK(file->open(String(path.c_str()), _File::READ) == OK);
	// Values until the bytes run out: each read moves forward or ends.
	uint64_t last = 0;
	for (int i = 0; i < 64 && !file->eof_reached(); i++) {
		file->get_var(false);
		const uint64_t pos = file->get_position();
		if (pos == last) {
			break;
		}
		FUZZ_CHECK(pos <= p_size);
		last = pos;
	}
	file->seek(0);
	for (int i = 0; i < 64 && !file->eof_reached(); i++) {
		file->get_csv_line(i % 2 ? "," : ";");
	}
	file->seek(0);
	while (!file->eof_reached()) {
		file->get_line();
	}
	FUZZ_CHECK(file->get_as_text().length() <= int(p_size));
}

static void _decode_base64(const uint8_t *p_data, size_t p_size) {
	_Marshalls *m = _Marshalls::get_singleton();
	String text = String::utf8((const char *)p_data, int(p_size));
	PoolVector<uint8_t> raw = m->base64_to_raw(text);
	m->base64_to_utf8(text);
	m->base64_to_variant(text, false);
	if (raw.size() > 0) {
		// Whatever decodes encodes back to the canonical text of its bytes.
		FUZZ_CHECK(Variant(m->base64_to_raw(m->raw_to_base64(raw))) == Variant(raw));
	}
}

static int64_t _read_i64(const uint8_t *p_data) {
	int64_t v;
	memcpy(&v, p_data, sizeof(v));
	return v;
}

static void _convert_dates(const uint8_t *p_data, size_t p_size) {
	if (p_size < 8) {
		return;
	}
	_OS *os = _OS::get_singleton();
	const int64_t t = _read_i64(p_data);
	Dictionary d = os->get_datetime_from_unix_time(t);
	const int64_t year = d["year"];
	// Back again wherever the year fits the dictionary's unsigned reading.
	if (year >= 1 && year <= 4294967295LL) {
		FUZZ_CHECK(os->get_unix_time_from_datetime(d) == t);
	}
	// Arbitrary fields: refused or converted, at once.
	Dictionary fields;
	const char *keys[] = { "second", "minute", "hour", "day", "month", "year" };
	for (size_t i = 0; i < 6 && 8 + i * 4 + 4 <= p_size; i++) {
		int32_t v;
		memcpy(&v, p_data + 8 + i * 4, sizeof(v));
		fields[keys[i]] = v;
	}
	if (!fields.empty()) {
		os->get_unix_time_from_datetime(fields);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool ready = false;
	if (!ready) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		FileAccessUnix::make_default_unix();
		memnew(_OS);
		memnew(_Marshalls);
		ready = true;
	}
	if (p_size < 1 || p_size > 65536) {
		return 0;
	}
	switch (p_data[0] % 3) {
		case 0:
			_read_file(p_data + 1, p_size - 1);
			break;
		case 1:
			_decode_base64(p_data + 1, p_size - 1);
			break;
		default:
			_convert_dates(p_data + 1, p_size - 1);
	}
	return 0;
}
