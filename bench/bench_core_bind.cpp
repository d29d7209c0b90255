// The script wrappers of the core on their hot paths, each beside a peer on
// the same input: a virtual wrapper method called through its bind
// (MethodBind::call and ptrcall) and as a direct virtual call; the calendar
// conversions beside glibc's timegm and gmtime_r; Base64 beside OpenSSL's
// EVP_EncodeBlock and EVP_DecodeBlock; reading a 100 MB text file a line at
// a time through _File beside getline(3).

#include "core/bind/core_bind.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/method_bind.h"
#include "drivers/unix/file_access_unix.h"
#include "platform/linux/os_linux.h"

#include "core/pool_vector.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Pooled arrays need the pool's table before the first benchmark makes one;
// without it every resize fails and the engine's side times empty arrays.
const bool pool_ready = [] {
	if (!MemoryPool::allocs) {
		MemoryPool::setup();
	}
	return true;
}();

struct CoreBindFixture {
	_OS *os_wrapper;
	_Marshalls *marshalls;
	MethodBind *dpi;

	CoreBindFixture() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		if (!OS::get_singleton()) {
			memnew(OS_Linux);
		}
		FileAccessUnix::make_default_unix();
		ClassDB::register_class<_OS>();
		os_wrapper = memnew(_OS);
		marshalls = memnew(_Marshalls);
		dpi = ClassDB::get_method("_OS", "get_screen_dpi");
	}
};

CoreBindFixture &fixture() {
	static CoreBindFixture f;
	return f;
}

// --- a virtual wrapper method ---

void BM_CoreBindVirtual_Call(benchmark::State &state) {
	CoreBindFixture &f = fixture();
	Variant screen = 0;
	const Variant *args[] = { &screen };
	Variant::CallError err;
	int64_t sum = 0;
	for (auto _ : state) {
		sum += int64_t(f.dpi->call(f.os_wrapper, args, 1, err));
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_CoreBindVirtual_Call);

void BM_CoreBindVirtual_Ptrcall(benchmark::State &state) {
	CoreBindFixture &f = fixture();
	int64_t screen = 0;
	const void *args[] = { &screen };
	int64_t ret = 0, sum = 0;
	for (auto _ : state) {
		f.dpi->ptrcall(f.os_wrapper, args, &ret);
		sum += ret;
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_CoreBindVirtual_Ptrcall);

void BM_CoreBindVirtual_Direct(benchmark::State &state) {
	CoreBindFixture &f = fixture();
	_OS *target = f.os_wrapper;
	int64_t sum = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(target);
		sum += target->get_screen_dpi(0);
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_CoreBindVirtual_Direct);

// --- calendar ---

std::vector<int64_t> sample_times() {
	std::mt19937_64 rng(7);
	std::vector<int64_t> times;
	for (int i = 0; i < 1024; i++) {
		times.push_back(int64_t(rng() % 20000000000ULL) - 10000000000LL);
	}
	return times;
}

void BM_CalendarToDate_Quarn(benchmark::State &state) {
	const std::vector<int64_t> times = sample_times();
	int64_t sum = 0;
	for (auto _ : state) {
		for (int64_t t : times) {
			int64_t days = t / 86400;
			if (t % 86400 < 0) {
				days--;
			}
			int64_t year;
			unsigned month, day;
			core_bind_calendar::civil_from_days(days, year, month, day);
			sum += year + month + day;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * int64_t(times.size()));
}
BENCHMARK(BM_CalendarToDate_Quarn);

void BM_CalendarToDate_GmtimeR(benchmark::State &state) {
	const std::vector<int64_t> times = sample_times();
	int64_t sum = 0;
	for (auto _ : state) {
		for (int64_t t : times) {
			time_t tt = time_t(t);
			struct tm tm;
			gmtime_r(&tt, &tm);
			sum += tm.tm_year + tm.tm_mon + tm.tm_mday;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * int64_t(times.size()));
}
BENCHMARK(BM_CalendarToDate_GmtimeR);

// The whole script conversion, dictionary included.
void BM_CalendarToDateDictionary_Quarn(benchmark::State &state) {
	CoreBindFixture &f = fixture();
	const std::vector<int64_t> times = sample_times();
	int64_t sum = 0;
	for (auto _ : state) {
		for (int64_t t : times) {
			sum += f.os_wrapper->get_datetime_from_unix_time(t).size();
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * int64_t(times.size()));
}
BENCHMARK(BM_CalendarToDateDictionary_Quarn);

void BM_CalendarFromDate_Quarn(benchmark::State &state) {
	const std::vector<int64_t> times = sample_times();
	std::vector<struct tm> dates;
	for (int64_t t : times) {
		time_t tt = time_t(t);
		struct tm tm;
		gmtime_r(&tt, &tm);
		dates.push_back(tm);
	}
	int64_t sum = 0;
	for (auto _ : state) {
		for (const struct tm &tm : dates) {
			sum += core_bind_calendar::days_from_civil(tm.tm_year + 1900, unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday)) * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * int64_t(dates.size()));
}
BENCHMARK(BM_CalendarFromDate_Quarn);

void BM_CalendarFromDate_Timegm(benchmark::State &state) {
	const std::vector<int64_t> times = sample_times();
	std::vector<struct tm> dates;
	for (int64_t t : times) {
		time_t tt = time_t(t);
		struct tm tm;
		gmtime_r(&tt, &tm);
		dates.push_back(tm);
	}
	int64_t sum = 0;
	for (auto _ : state) {
		for (struct tm tm : dates) {
			sum += int64_t(timegm(&tm));
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * int64_t(dates.size()));
}
BENCHMARK(BM_CalendarFromDate_Timegm);

// --- Base64, 64 KiB of bytes ---

PoolVector<uint8_t> sample_bytes() {
	PoolVector<uint8_t> bytes;
	bytes.resize(65536);
	PoolVector<uint8_t>::Write w = bytes.write();
	std::mt19937 rng(3);
	for (int i = 0; i < bytes.size(); i++) {
		w[i] = uint8_t(rng());
	}
	return bytes;
}

void BM_MarshallsBase64Encode_Quarn(benchmark::State &state) {
	CoreBindFixture &f = fixture();
	const PoolVector<uint8_t> bytes = sample_bytes();
	for (auto _ : state) {
		String text = f.marshalls->raw_to_base64(bytes);
		benchmark::DoNotOptimize(text);
	}
	state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_MarshallsBase64Encode_Quarn);

void BM_MarshallsBase64Encode_OpenSSL(benchmark::State &state) {
	const PoolVector<uint8_t> bytes = sample_bytes();
	std::vector<unsigned char> out(size_t(bytes.size()) / 3 * 4 + 8);
	for (auto _ : state) {
		int n = EVP_EncodeBlock(out.data(), bytes.read().ptr(), bytes.size());
		benchmark::DoNotOptimize(n);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_MarshallsBase64Encode_OpenSSL);

void BM_MarshallsBase64Decode_Quarn(benchmark::State &state) {
	CoreBindFixture &f = fixture();
	const PoolVector<uint8_t> bytes = sample_bytes();
	const String text = f.marshalls->raw_to_base64(bytes);
	for (auto _ : state) {
		PoolVector<uint8_t> back = f.marshalls->base64_to_raw(text);
		benchmark::DoNotOptimize(back);
	}
	state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_MarshallsBase64Decode_Quarn);

void BM_MarshallsBase64Decode_OpenSSL(benchmark::State &state) {
	CoreBindFixture &f = fixture();
	const PoolVector<uint8_t> bytes = sample_bytes();
	const CharString text = f.marshalls->raw_to_base64(bytes).ascii();
	std::vector<unsigned char> out(size_t(bytes.size()) + 8);
	for (auto _ : state) {
		int n = EVP_DecodeBlock(out.data(), (const unsigned char *)text.get_data(), text.length());
		benchmark::DoNotOptimize(n);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_MarshallsBase64Decode_OpenSSL);

// --- lines of a 100 MB file ---

// Made once, in the temporary folder, and removed at exit.
const std::string &line_file() {
	static std::string path;
	if (path.empty()) {
		const char *dir = getenv("TMPDIR");
		path = std::string(dir && *dir ? dir : "/tmp") + "/quarn_bench_lines_XXXXXX";
		const int fd = mkstemp(&path[0]);
		FILE *f = fdopen(fd, "wb");
		std::mt19937 rng(5);
		std::string line;
		size_t written = 0;
		while (written < 100u * 1024 * 1024) {
			line.assign(size_t(20 + rng() % 100), 'a' + char(rng() % 26));
			line += '\n';
			fwrite(line.data(), 1, line.size(), f);
			written += line.size();
		}
		fclose(f);
		atexit([]() { unlink(line_file().c_str()); });
	}
	return path;
}

void BM_FileGetLine_Quarn(benchmark::State &state) {
	fixture();
	const String path = String::utf8(line_file().c_str());
	int64_t bytes = 0;
	for (auto _ : state) {
		Ref<_File> file;
		file.instance();
		file->open(path, _File::READ);
		int64_t lines = 0;
		while (!file->eof_reached()) {
			lines += file->get_line().length() > 0;
		}
		bytes += int64_t(file->get_len());
		benchmark::DoNotOptimize(lines);
	}
	state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_FileGetLine_Quarn)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FileGetLine_Getline(benchmark::State &state) {
	const std::string &path = line_file();
	int64_t bytes = 0;
	for (auto _ : state) {
		FILE *f = fopen(path.c_str(), "rb");
		char *line = nullptr;
		size_t cap = 0;
		ssize_t n;
		int64_t lines = 0;
		while ((n = getline(&line, &cap, f)) >= 0) {
			lines += n > 1;
			bytes += n;
		}
		free(line);
		fclose(f);
		benchmark::DoNotOptimize(lines);
	}
	state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_FileGetLine_Getline)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
