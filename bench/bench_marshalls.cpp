// The binary value encoding beside msgpack-c on the same data: an array of
// 2 000 records (a dictionary of an integer, a real, a short string and a
// two-element array). Encoding measures the size, then writes into a buffer
// of that size (the engine's two passes); msgpack-c packs the same records
// from native C++ values into its growing buffer. Decoding reads the buffer
// back into a value tree (the engine's Variants, msgpack-c's zone objects)
// and frees it.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/io/marshalls.h"
#include "core/ustring.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>

#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include <random>
#include <string>
#include <vector>

namespace {

const int RECORDS = 2000;

struct Record {
	int64_t id;
	double scale;
	std::string name;
	int64_t tags[2];
};

struct MarshallData {
	std::vector<Record> records;
	Variant value;
	std::vector<uint8_t> encoded;
	msgpack::sbuffer packed;

	MarshallData() {
		static const char *const words[] = { "player", "enemy", "door", "light", "torch" };
		std::mt19937 rng(99);
		Array arr;
		for (int i = 0; i < RECORDS; i++) {
			Record r;
			r.id = int64_t(rng() % 1000000);
			r.scale = double(rng() % 1000) / 8.0;
			r.name = std::string(words[rng() % 5]) + "_" + std::to_string(i);
			r.tags[0] = i % 7;
			r.tags[1] = i % 11;
			records.push_back(r);

			Dictionary d;
			d["id"] = r.id;
			d["scale"] = r.scale;
			d["name"] = String::utf8(r.name.c_str());
			Array tags;
			tags.push_back(r.tags[0]);
			tags.push_back(r.tags[1]);
			d["tags"] = tags;
			arr.push_back(d);
		}
		value = arr;

		int len = 0;
		encode_variant(value, nullptr, len);
		encoded.resize(size_t(len));
		encode_variant(value, encoded.data(), len);
		pack(packed);
	}

	void pack(msgpack::sbuffer &r_buffer) const {
		msgpack::packer<msgpack::sbuffer> pk(&r_buffer);
		pk.pack_array(uint32_t(records.size()));
		for (const Record &r : records) {
			pk.pack_map(4);
			pk.pack(std::string("id"));
			pk.pack(r.id);
			pk.pack(std::string("scale"));
			pk.pack(r.scale);
			pk.pack(std::string("name"));
			pk.pack(r.name);
			pk.pack(std::string("tags"));
			pk.pack_array(2);
			pk.pack(r.tags[0]);
			pk.pack(r.tags[1]);
		}
	}
};

const MarshallData &data() {
	static MarshallData d;
	return d;
}

void BM_EncodeVariant_Quarn(benchmark::State &state) {
	const MarshallData &d = data();
	std::vector<uint8_t> buf;
	for (auto _ : state) {
		int len = 0;
		encode_variant(d.value, nullptr, len);
		buf.resize(size_t(len));
		encode_variant(d.value, buf.data(), len);
		benchmark::DoNotOptimize(buf.data());
	}
	state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(BM_EncodeVariant_Quarn);

void BM_EncodeVariant_Msgpack(benchmark::State &state) {
	const MarshallData &d = data();
	for (auto _ : state) {
		msgpack::sbuffer buf;
		d.pack(buf);
		benchmark::DoNotOptimize(buf.data());
	}
	state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(BM_EncodeVariant_Msgpack);

void BM_DecodeVariant_Quarn(benchmark::State &state) {
	const MarshallData &d = data();
	for (auto _ : state) {
		Variant v;
		int used = 0;
		if (decode_variant(v, d.encoded.data(), int(d.encoded.size()), &used) != OK) {
			state.SkipWithError("decode failed");
			break;
		}
		benchmark::DoNotOptimize(v);
	}
	state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(BM_DecodeVariant_Quarn);

void BM_DecodeVariant_Msgpack(benchmark::State &state) {
	const MarshallData &d = data();
	for (auto _ : state) {
		msgpack::object_handle oh = msgpack::unpack(d.packed.data(), d.packed.size());
		benchmark::DoNotOptimize(oh.get().via.array.size);
	}
	state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(BM_DecodeVariant_Msgpack);

} // namespace
