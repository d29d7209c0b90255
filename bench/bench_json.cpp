// JSON reading and writing beside RapidJSON and nlohmann-json on the same document: about
// 1 MB of records (objects with integers, reals, strings with escapes and
// non-ASCII text, booleans, nulls, small arrays and nested objects). Both
// read the same text. The engine reads from a String (its API; the UTF-8
// decoding is measured separately, as a file would need it) and writes a
// String; RapidJSON parses UTF-8 and writes UTF-8 into a StringBuffer.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/io/json.h"
#include "core/pool_vector.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <random>
#include <string>

namespace {

const int JSON_TARGET_BYTES = 1 << 20;

struct JsonData {
	std::string json;        // The text both sides read.
	String text;             // The same text as a String.
	Variant root;            // What the engine reads from it.
	rapidjson::Document doc; // What RapidJSON reads from it.

	JsonData() {
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		std::mt19937 rng(777);
		static const char *const words[] = { "player", "enemy", "door", "light", "res://icons/a.png", "caf\xc3\xa9", "line\nbreak", "\"quoted\"", "tab\there", "\xe2\x82\xac 12" };

		rapidjson::Document src;
		rapidjson::Document::AllocatorType &alloc = src.GetAllocator();
		src.SetArray();
		size_t approx = 0;
		for (int i = 0; approx < size_t(JSON_TARGET_BYTES); i++) {
			rapidjson::Value j(rapidjson::kObjectType);
			j.AddMember("id", rapidjson::Value(static_cast<int64_t>(int64_t(rng()) - 2147483648LL)), alloc);
			const std::string name = std::string(words[rng() % 10]) + "_" + std::to_string(i);
			j.AddMember("name", rapidjson::Value(name.c_str(), alloc), alloc);
			j.AddMember("visible", bool(rng() & 1), alloc);
			j.AddMember("scale", double(int(rng() % 2000001) - 1000000) / 1000.0, alloc);
			rapidjson::Value tags(rapidjson::kArrayType);
			const int ntags = int(rng() % 4);
			for (int t = 0; t < ntags; t++) {
				tags.PushBack(rapidjson::Value(words[(t + i) % 10], alloc), alloc);
			}
			j.AddMember("tags", tags, alloc);
			rapidjson::Value pos(rapidjson::kObjectType);
			pos.AddMember("x", double(int(rng() % 20001) - 10000) / 100.0, alloc);
			pos.AddMember("y", double(int(rng() % 20001) - 10000) / 100.0, alloc);
			j.AddMember("pos", pos, alloc);
			j.AddMember("extra", rapidjson::Value(), alloc);
			src.PushBack(j, alloc);
			approx += 175;
		}
		rapidjson::StringBuffer sb;
		rapidjson::Writer<rapidjson::StringBuffer> writer(sb);
		src.Accept(writer);
		json = sb.GetString();

		text = String::utf8(json.c_str(), int(json.size()));
		String err;
		int line = 0;
		JSON::parse(text, root, err, line);
		doc.Parse(json.c_str(), json.size());
	}
};

JsonData &json_data() {
	static JsonData d;
	return d;
}

void BM_JsonParse_Quarn(benchmark::State &state) {
	JsonData &d = json_data();
	for (auto _ : state) {
		Variant v;
		String err;
		int line = 0;
		if (JSON::parse(d.text, v, err, line) != OK) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(v);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.json.size()));
	state.counters["bytes"] = double(d.json.size());
}
BENCHMARK(BM_JsonParse_Quarn)->Unit(benchmark::kMillisecond);

// From UTF-8 bytes, as a file is read: decoding into a String, then parsing.
void BM_JsonParseUtf8_Quarn(benchmark::State &state) {
	JsonData &d = json_data();
	for (auto _ : state) {
		String text;
		text.parse_utf8(d.json.c_str(), int(d.json.size()));
		Variant v;
		String err;
		int line = 0;
		if (JSON::parse(text, v, err, line) != OK) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(v);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.json.size()));
}
BENCHMARK(BM_JsonParseUtf8_Quarn)->Unit(benchmark::kMillisecond);

void BM_JsonParse_RapidJSON(benchmark::State &state) {
	JsonData &d = json_data();
	for (auto _ : state) {
		rapidjson::Document doc;
		doc.Parse(d.json.c_str(), d.json.size());
		if (doc.HasParseError()) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(doc);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.json.size()));
}
BENCHMARK(BM_JsonParse_RapidJSON)->Unit(benchmark::kMillisecond);

void BM_JsonParse_Nlohmann(benchmark::State &state) {
	JsonData &d = json_data();
	for (auto _ : state) {
		nlohmann::json doc = nlohmann::json::parse(d.json, nullptr, false);
		if (doc.is_discarded()) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(doc);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.json.size()));
}
BENCHMARK(BM_JsonParse_Nlohmann)->Unit(benchmark::kMillisecond);

void BM_JsonPrint_Quarn(benchmark::State &state) {
	JsonData &d = json_data();
	for (auto _ : state) {
		String out = JSON::print(d.root);
		benchmark::DoNotOptimize(out);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.json.size()));
}
BENCHMARK(BM_JsonPrint_Quarn)->Unit(benchmark::kMillisecond);

// Printing and encoding the text as UTF-8, as a file is written.
void BM_JsonPrintUtf8_Quarn(benchmark::State &state) {
	JsonData &d = json_data();
	for (auto _ : state) {
		CharString out = JSON::print(d.root).utf8();
		benchmark::DoNotOptimize(out);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.json.size()));
}
BENCHMARK(BM_JsonPrintUtf8_Quarn)->Unit(benchmark::kMillisecond);

void BM_JsonPrint_RapidJSON(benchmark::State &state) {
	JsonData &d = json_data();
	for (auto _ : state) {
		rapidjson::StringBuffer sb;
		rapidjson::Writer<rapidjson::StringBuffer> writer(sb);
		d.doc.Accept(writer);
		benchmark::DoNotOptimize(sb.GetString());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.json.size()));
}
BENCHMARK(BM_JsonPrint_RapidJSON)->Unit(benchmark::kMillisecond);

void BM_JsonPrint_Nlohmann(benchmark::State &state) {
	JsonData &d = json_data();
	static const nlohmann::json doc = nlohmann::json::parse(d.json);
	for (auto _ : state) {
		std::string out = doc.dump();
		benchmark::DoNotOptimize(out);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.json.size()));
}
BENCHMARK(BM_JsonPrint_Nlohmann)->Unit(benchmark::kMillisecond);

} // namespace
