// The text value reader and writer beside RapidJSON on the same values:
// about 1 MB of records (dictionaries with string keys, integers, reals,
// strings, booleans, nulls, small arrays, 2D vectors and colours). The
// engine reads and writes its own syntax; RapidJSON the same values as JSON,
// with vectors and colours as arrays of numbers. The engine reads from a
// String (as str2var does) and from UTF-8 bytes in memory (as a file is
// read); RapidJSON parses UTF-8 in place of a copy.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/io/file_access_memory.h"
#include "core/io/json.h"
#include "core/pool_vector.h"
#include "core/variant_parser.h"
#include "core/variant_writer.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <random>
#include <string>

namespace {

const int TARGET_BYTES = 1 << 20;

struct MixedData {
	Variant root;
	String text; // The engine's syntax.
	std::string text_utf8;
	std::string json;
	String json_text; // The same values as JSON, for the engine's JSON reader.
	rapidjson::Document json_doc;

	MixedData() {
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		std::mt19937 rng(4242);
		// Reals with three decimals: their single-precision text and their
		// shortest double text are the same digits, so both sides read the
		// same numbers.
		auto real = [&rng]() { return double(int(rng() % 2000001) - 1000000) / 1000.0; };
		auto unit = [&rng]() { return double(rng() % 1001) / 1000.0; };
		static const char *const words[] = { "player", "enemy", "door", "light", "res://icons/a.png", "caf\xc3\xa9", "line\nbreak", "\"quoted\"" };

		Array records;
		rapidjson::Document::AllocatorType &alloc = json_doc.GetAllocator();
		json_doc.SetArray();
		int approx = 0;
		for (int i = 0; approx < TARGET_BYTES; i++) {
			Dictionary d;
			rapidjson::Value j(rapidjson::kObjectType);

			const int64_t id = int64_t(rng()) - 2147483648LL;
			d["id"] = id;
			j.AddMember("id", rapidjson::Value(id), alloc);

			const std::string name = std::string(words[rng() % 8]) + "_" + std::to_string(i);
			d["name"] = String::utf8(name.c_str());
			j.AddMember("name", rapidjson::Value(name.c_str(), alloc), alloc);

			const bool visible = rng() & 1;
			d["visible"] = visible;
			j.AddMember("visible", visible, alloc);

			const double scale = real();
			d["scale"] = scale;
			j.AddMember("scale", scale, alloc);

			Array tags;
			rapidjson::Value jtags(rapidjson::kArrayType);
			const int ntags = int(rng() % 4);
			for (int t = 0; t < ntags; t++) {
				tags.push_back(String(words[t]));
				jtags.PushBack(rapidjson::Value(words[t], alloc), alloc);
			}
			d["tags"] = tags;
			j.AddMember("tags", jtags, alloc);

			const double px = real(), py = real();
			d["pos"] = Vector2(px, py);
			rapidjson::Value jpos(rapidjson::kArrayType);
			jpos.PushBack(px, alloc).PushBack(py, alloc);
			j.AddMember("pos", jpos, alloc);

			const double c[4] = { unit(), unit(), unit(), unit() };
			d["tint"] = Color(c[0], c[1], c[2], c[3]);
			rapidjson::Value jcol(rapidjson::kArrayType);
			for (double x : c) {
				jcol.PushBack(x, alloc);
			}
			j.AddMember("tint", jcol, alloc);

			d["extra"] = Variant();
			j.AddMember("extra", rapidjson::Value(), alloc);

			records.push_back(d);
			json_doc.PushBack(j, alloc);
			approx += 190;
		}
		root = records;
		VariantWriter::write_to_string(root, text);
		text_utf8 = text.utf8().get_data();

		rapidjson::StringBuffer sb;
		rapidjson::Writer<rapidjson::StringBuffer> writer(sb);
		json_doc.Accept(writer);
		json = sb.GetString();
		json_text = String::utf8(json.c_str(), int(json.size()));
	}
};

MixedData &data() {
	static MixedData d;
	return d;
}

void BM_ParseMixed_Quarn(benchmark::State &state) {
	MixedData &d = data();
	for (auto _ : state) {
		VariantParser::StreamString ss(d.text);
		Variant v;
		String err;
		int line = 1;
		if (VariantParser::parse(&ss, v, err, line) != OK) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(v);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.text_utf8.size()));
	state.counters["bytes"] = double(d.text_utf8.size());
}
BENCHMARK(BM_ParseMixed_Quarn)->Unit(benchmark::kMillisecond);

void BM_ParseMixedUtf8_Quarn(benchmark::State &state) {
	MixedData &d = data();
	for (auto _ : state) {
		FileAccessMemory fa;
		fa.open_custom((const uint8_t *)d.text_utf8.data(), d.text_utf8.size());
		VariantParser::StreamFile sf(&fa);
		Variant v;
		String err;
		int line = 1;
		if (VariantParser::parse(&sf, v, err, line) != OK) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(v);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.text_utf8.size()));
}
BENCHMARK(BM_ParseMixedUtf8_Quarn)->Unit(benchmark::kMillisecond);

void BM_ParseMixed_RapidJSON(benchmark::State &state) {
	MixedData &d = data();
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
	state.counters["bytes"] = double(d.json.size());
}
BENCHMARK(BM_ParseMixed_RapidJSON)->Unit(benchmark::kMillisecond);

// The engine's JSON reader on the same values: the text reader's yardstick.
void BM_ParseMixedJSON_Quarn(benchmark::State &state) {
	MixedData &d = data();
	for (auto _ : state) {
		Variant v;
		String err;
		int line = 0;
		if (JSON::parse(d.json_text, v, err, line) != OK) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(v);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.json.size()));
}
BENCHMARK(BM_ParseMixedJSON_Quarn)->Unit(benchmark::kMillisecond);

void BM_WriteMixed_Quarn(benchmark::State &state) {
	MixedData &d = data();
	for (auto _ : state) {
		String out;
		VariantWriter::write_to_string(d.root, out);
		benchmark::DoNotOptimize(out);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.text_utf8.size()));
}
BENCHMARK(BM_WriteMixed_Quarn)->Unit(benchmark::kMillisecond);

void BM_WriteMixed_RapidJSON(benchmark::State &state) {
	MixedData &d = data();
	for (auto _ : state) {
		rapidjson::StringBuffer sb;
		rapidjson::Writer<rapidjson::StringBuffer> writer(sb);
		d.json_doc.Accept(writer);
		benchmark::DoNotOptimize(sb.GetString());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.json.size()));
}
BENCHMARK(BM_WriteMixed_RapidJSON)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The floor the readers stand on: building the same tree of values without
// any text (a deep copy), beside RapidJSON's deep copy of its document.
void BM_CopyMixed_Quarn(benchmark::State &state) {
	MixedData &d = data();
	for (auto _ : state) {
		Variant copy = d.root.duplicate(true);
		benchmark::DoNotOptimize(copy);
	}
}
BENCHMARK(BM_CopyMixed_Quarn)->Unit(benchmark::kMillisecond);

void BM_CopyMixed_RapidJSON(benchmark::State &state) {
	MixedData &d = data();
	for (auto _ : state) {
		rapidjson::Document copy;
		copy.CopyFrom(d.json_doc, copy.GetAllocator());
		benchmark::DoNotOptimize(copy);
	}
}
BENCHMARK(BM_CopyMixed_RapidJSON)->Unit(benchmark::kMillisecond);

} // namespace
