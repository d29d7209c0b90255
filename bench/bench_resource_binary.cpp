// Loading (and saving) a large binary resource beside msgpack-c on the same data: a
// resource holding about 20 000 records (dictionaries of an integer, a real,
// a short string and a small array), a 100 000-element int array, a
// 50 000-element Vector3 array and a 256 KB byte array. Both sides read the
// file from disk (page cache) and build a tree of values: the engine its
// resource with Variants, msgpack-c its object tree in a zone.

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/io/resource_format_binary.h"
#include "core/pool_vector.h"
#include "core/resource.h"
#include "core/string_name.h"
#include "drivers/unix/file_access_unix.h"

#include <benchmark/benchmark.h>

#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace {

class BenchBinaryData : public Resource {
	QNCLASS(BenchBinaryData, Resource);

public:
	Array records;
	PoolVector<int> ints;
	PoolVector<Vector3> points;
	PoolVector<uint8_t> blob;

	void set_records(const Array &p_v) { records = p_v; }
	Array get_records() const { return records; }
	void set_ints(const PoolVector<int> &p_v) { ints = p_v; }
	PoolVector<int> get_ints() const { return ints; }
	void set_points(const PoolVector<Vector3> &p_v) { points = p_v; }
	PoolVector<Vector3> get_points() const { return points; }
	void set_blob(const PoolVector<uint8_t> &p_v) { blob = p_v; }
	PoolVector<uint8_t> get_blob() const { return blob; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_records", "v"), &BenchBinaryData::set_records);
		ClassDB::bind_method(D_METHOD("get_records"), &BenchBinaryData::get_records);
		ClassDB::bind_method(D_METHOD("set_ints", "v"), &BenchBinaryData::set_ints);
		ClassDB::bind_method(D_METHOD("get_ints"), &BenchBinaryData::get_ints);
		ClassDB::bind_method(D_METHOD("set_points", "v"), &BenchBinaryData::set_points);
		ClassDB::bind_method(D_METHOD("get_points"), &BenchBinaryData::get_points);
		ClassDB::bind_method(D_METHOD("set_blob", "v"), &BenchBinaryData::set_blob);
		ClassDB::bind_method(D_METHOD("get_blob"), &BenchBinaryData::get_blob);
		ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "records"), "set_records", "get_records");
		ADD_PROPERTY(PropertyInfo(Variant::POOL_INT_ARRAY, "ints"), "set_ints", "get_ints");
		ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR3_ARRAY, "points"), "set_points", "get_points");
		ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "blob"), "set_blob", "get_blob");
	}
};

const int RECORDS = 20000;
const int INTS = 100000;
const int POINTS = 50000;
const int BLOB = 256 * 1024;

struct NativeRecord {
	int64_t id;
	double scale;
	std::string name;
};

struct BinaryBenchData {
	std::string dir;
	String engine_path;
	std::string msgpack_path;
	Ref<BenchBinaryData> res;
	// The same data as native values, for msgpack-c.
	std::vector<NativeRecord> records;
	std::vector<int> ints;
	std::vector<float> points;
	std::vector<char> blob;

	// Packs the native data as the engine's resource holds it.
	void pack(msgpack::sbuffer &r_buffer) const {
		msgpack::packer<msgpack::sbuffer> pk(&r_buffer);
		pk.pack_map(4);
		pk.pack(std::string("records"));
		pk.pack_array(RECORDS);
		for (int i = 0; i < RECORDS; i++) {
			const NativeRecord &r = records[i];
			pk.pack_map(4);
			pk.pack(std::string("id"));
			pk.pack(r.id);
			pk.pack(std::string("scale"));
			pk.pack(float(r.scale));
			pk.pack(std::string("name"));
			pk.pack(r.name);
			pk.pack(std::string("tags"));
			pk.pack_array(2);
			pk.pack(int64_t(i % 7));
			pk.pack(int64_t(i % 11));
		}
		pk.pack(std::string("ints"));
		pk.pack_array(INTS);
		for (int v : ints) {
			pk.pack(v);
		}
		pk.pack(std::string("points"));
		pk.pack_array(POINTS);
		for (int i = 0; i < POINTS; i++) {
			pk.pack_array(3);
			pk.pack(points[i * 3]);
			pk.pack(points[i * 3 + 1]);
			pk.pack(points[i * 3 + 2]);
		}
		pk.pack(std::string("blob"));
		pk.pack_bin(BLOB);
		pk.pack_bin_body(blob.data(), BLOB);
	}

	BinaryBenchData() {
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		FileAccessUnix::make_default_unix();
		ClassDB::register_class<Resource>();
		ClassDB::register_class<BenchBinaryData>();

		char tmpl[] = "/tmp/quarn_bench_res_XXXXXX";
		if (!mkdtemp(tmpl)) {
			abort();
		}
		dir = tmpl;
		engine_path = String::utf8((dir + "/data.res").c_str());
		msgpack_path = dir + "/data.msgpack";

		static const char *const words[] = { "player", "enemy", "door", "light", "caf\xc3\xa9", "torch" };
		std::mt19937 rng(4242);
		res = Ref<BenchBinaryData>(memnew(BenchBinaryData));

		for (int i = 0; i < RECORDS; i++) {
			NativeRecord r;
			r.id = int64_t(rng() % 1000000);
			r.scale = double(rng() % 1000) / 8.0; // Exact in 32 bits.
			r.name = std::string(words[rng() % 6]) + "_" + std::to_string(i);
			Dictionary d;
			d["id"] = r.id;
			d["scale"] = r.scale;
			d["name"] = String::utf8(r.name.c_str());
			Array tags;
			tags.push_back(int64_t(i % 7));
			tags.push_back(int64_t(i % 11));
			d["tags"] = tags;
			res->records.push_back(d);
			records.push_back(r);
		}

		res->ints.resize(INTS);
		{
			PoolVector<int>::Write w = res->ints.write();
			for (int i = 0; i < INTS; i++) {
				w[i] = int(rng());
				ints.push_back(w[i]);
			}
		}

		res->points.resize(POINTS);
		{
			PoolVector<Vector3>::Write w = res->points.write();
			for (int i = 0; i < POINTS; i++) {
				w[i] = Vector3(float(rng() % 1000), float(rng() % 1000), float(rng() % 1000));
				points.push_back(w[i].x);
				points.push_back(w[i].y);
				points.push_back(w[i].z);
			}
		}

		blob.resize(BLOB);
		res->blob.resize(BLOB);
		{
			PoolVector<uint8_t>::Write w = res->blob.write();
			for (int i = 0; i < BLOB; i++) {
				w[i] = uint8_t(rng());
				blob[i] = char(w[i]);
			}
		}

		ResourceFormatSaverBinaryInstance saver;
		if (saver.save(engine_path, res, 0) != OK) {
			abort();
		}
		msgpack::sbuffer sbuf;
		pack(sbuf);
		FILE *f = fopen(msgpack_path.c_str(), "wb");
		if (!f || fwrite(sbuf.data(), 1, sbuf.size(), f) != sbuf.size()) {
			abort();
		}
		fclose(f);
	}
};

BinaryBenchData &data() {
	static BinaryBenchData d;
	return d;
}

void BM_ResourceBinaryLoad_Quarn(benchmark::State &state) {
	BinaryBenchData &d = data();
	for (auto _ : state) {
		Ref<ResourceInteractiveLoaderBinary> ril;
		ril.instance();
		ril->set_local_path("res://bench_data.res");
		ril->open(FileAccess::open(d.engine_path, FileAccess::READ));
		Error err;
		do {
			err = ril->poll();
		} while (err == OK);
		if (err != ERR_FILE_EOF) {
			state.SkipWithError("load failed");
			break;
		}
		Ref<Resource> res = ril->get_resource();
		benchmark::DoNotOptimize(res.ptr());
	}
}
BENCHMARK(BM_ResourceBinaryLoad_Quarn)->Unit(benchmark::kMillisecond);

void BM_ResourceBinaryLoad_Msgpack(benchmark::State &state) {
	BinaryBenchData &d = data();
	std::vector<char> buf;
	for (auto _ : state) {
		FILE *f = fopen(d.msgpack_path.c_str(), "rb");
		fseek(f, 0, SEEK_END);
		long len = ftell(f);
		fseek(f, 0, SEEK_SET);
		buf.resize(size_t(len));
		if (fread(buf.data(), 1, size_t(len), f) != size_t(len)) {
			state.SkipWithError("read failed");
			fclose(f);
			break;
		}
		fclose(f);
		msgpack::object_handle oh = msgpack::unpack(buf.data(), buf.size());
		benchmark::DoNotOptimize(oh.get().via.map.size);
	}
}
BENCHMARK(BM_ResourceBinaryLoad_Msgpack)->Unit(benchmark::kMillisecond);

// Saving the same data: the engine's binary saver writes the resource to a
// file; msgpack-c packs the native values and writes the buffer to a file.
void BM_ResourceBinarySave_Quarn(benchmark::State &state) {
	BinaryBenchData &d = data();
	const String path = String::utf8((d.dir + "/save.res").c_str());
	for (auto _ : state) {
		ResourceFormatSaverBinaryInstance saver;
		if (saver.save(path, d.res, 0) != OK) {
			state.SkipWithError("save failed");
			break;
		}
	}
}
BENCHMARK(BM_ResourceBinarySave_Quarn)->Unit(benchmark::kMillisecond);

void BM_ResourceBinarySave_Msgpack(benchmark::State &state) {
	BinaryBenchData &d = data();
	const std::string path = d.dir + "/save.msgpack";
	for (auto _ : state) {
		msgpack::sbuffer sbuf;
		d.pack(sbuf);
		FILE *f = fopen(path.c_str(), "wb");
		if (!f || fwrite(sbuf.data(), 1, sbuf.size(), f) != sbuf.size()) {
			state.SkipWithError("write failed");
			break;
		}
		fclose(f);
	}
}
BENCHMARK(BM_ResourceBinarySave_Msgpack)->Unit(benchmark::kMillisecond);

} // namespace
