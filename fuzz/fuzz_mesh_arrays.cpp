// Packs surface arrays of arbitrary value types, lengths, values and format
// words through the rendering server's base class, then unpacks what was
// added; also unpacks arbitrary buffers under arbitrary formats. Nothing may
// read or write outside a buffer, and a packed surface must come back with
// the same attributes, vertex count and indices.

#include "core/engine.h"
#include "core/project_settings.h"
#include "core/string_name.h"
#include "fuzz/fuzz_common.h"
#include "tests/servers/recording_visual_server.h"

#include <stdint.h>
#include <string.h>

namespace {

struct Reader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;

	uint8_t byte() { return pos < size ? data[pos++] : 0; }
	uint32_t u32() {
		uint32_t v = 0;
		for (int i = 0; i < 4; i++) {
			v |= uint32_t(byte()) << (8 * i);
		}
		return v;
	}
	// Raw bits, so NaNs, infinities and subnormals come up too; every other
	// value a small number, so that indices and bones land near the counts.
	float real() {
		const uint8_t kind = byte();
		if (kind & 1) {
			const uint32_t bits = u32();
			float f;
			memcpy(&f, &bits, 4);
			return f;
		}
		return float(int8_t(kind)) / 8;
	}
	int integer() {
		const uint8_t kind = byte();
		return (kind & 0x80) ? int(u32()) : int(kind) - 16;
	}
};

Variant make_array(Reader &r, int p_length) {
	switch (r.byte() % 7) {
		case 0:
			return Variant();
		case 1: {
			PoolVector<Vector3> a;
			for (int i = 0; i < p_length; i++) {
				a.push_back(Vector3(r.real(), r.real(), r.real()));
			}
			return a;
		}
		case 2: {
			PoolVector<Vector2> a;
			for (int i = 0; i < p_length; i++) {
				a.push_back(Vector2(r.real(), r.real()));
			}
			return a;
		}
		case 3: {
			PoolVector<real_t> a;
			for (int i = 0; i < p_length * 4; i++) {
				a.push_back(r.real());
			}
			return a;
		}
		case 4: {
			PoolVector<int> a;
			for (int i = 0; i < p_length * ((r.byte() & 1) ? 4 : 1); i++) {
				a.push_back(r.integer());
			}
			return a;
		}
		case 5: {
			PoolVector<Color> a;
			for (int i = 0; i < p_length; i++) {
				a.push_back(Color(r.real(), r.real(), r.real(), r.real()));
			}
			return a;
		}
		default:
			return String("not an array");
	}
}

uint32_t presence(const Array &p_arrays) {
	uint32_t bits = 0;
	for (int i = 0; i < p_arrays.size(); i++) {
		if (p_arrays[i].get_type() != Variant::NIL) {
			bits |= 1 << i;
		}
	}
	return bits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static RecordingVisualServer *server = nullptr;
	if (!server) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		memnew(Engine);
		memnew(ProjectSettings);
		server = memnew(RecordingVisualServer);
	}
	if (p_size > 4096) {
		return 0;
	}
	Reader r{ p_data, p_size };

	const uint8_t mode = r.byte();
	ProjectSettings::get_singleton()->set_setting("rendering/misc/mesh_storage/split_stream", bool(mode & 0x80));

	if (mode & 1) {
		// Unpacking of whatever a storage might hand back.
		const uint32_t format = r.u32();
		const int vertex_len = int(r.byte()) - 4;
		const int index_len = int(r.byte()) - 4;
		PoolVector<uint8_t> vertex;
		PoolVector<uint8_t> index;
		const int vertex_bytes = r.byte() * 4;
		const int index_bytes = r.byte();
		for (int i = 0; i < vertex_bytes; i++) {
			vertex.push_back(r.byte());
		}
		for (int i = 0; i < index_bytes; i++) {
			index.push_back(r.byte());
		}
		server->_get_array_from_surface(format, vertex, vertex_len, index, index_len);
		return 0;
	}

	const VisualServer::PrimitiveType primitive = VisualServer::PrimitiveType(r.byte() % 9);
	const uint32_t compress = r.u32();
	const int length = r.byte() % 40;

	Array arrays;
	arrays.resize(VisualServer::ARRAY_MAX + ((mode & 2) ? 1 : 0));
	for (int i = 0; i < arrays.size(); i++) {
		arrays[i] = make_array(r, (r.byte() & 0x40) ? int(r.byte() % 40) : length);
	}
	Array blend_shapes;
	if (mode & 4) {
		Array shape;
		shape.resize(VisualServer::ARRAY_INDEX + ((mode & 8) ? 0 : 1));
		for (int i = 0; i < shape.size(); i++) {
			shape[i] = (r.byte() & 1) ? make_array(r, length) : arrays[i];
		}
		blend_shapes.push_back(shape);
	}

	const RID mesh = server->mesh_create();
	server->mesh_add_surface_from_arrays(mesh, primitive, arrays, blend_shapes, compress);
	if (server->mesh_get_surface_count(mesh) == 1) {
		const Array back = server->mesh_surface_get_arrays(mesh, 0);
		FUZZ_CHECK(back.size() == VisualServer::ARRAY_MAX);
		FUZZ_CHECK(presence(back) == presence(arrays));
		const int vertex_count = server->mesh_surface_get_array_len(mesh, 0);
		FUZZ_CHECK(PoolVector<Vector3>(back[VisualServer::ARRAY_VERTEX]).size() == vertex_count);
		if (arrays[VisualServer::ARRAY_INDEX].get_type() != Variant::NIL) {
			const PoolVector<int> in = arrays[VisualServer::ARRAY_INDEX];
			const PoolVector<int> out = back[VisualServer::ARRAY_INDEX];
			FUZZ_CHECK(in.size() == out.size());
			for (int i = 0; i < in.size(); i++) {
				FUZZ_CHECK(in[i] == out[i]);
				FUZZ_CHECK(out[i] >= 0 && out[i] < vertex_count);
			}
		}
		server->mesh_surface_get_blend_shape_arrays(mesh, 0);
	}
	server->meshes.erase(mesh);
	server->free(mesh);
	server->calls.clear();
	server->freed.clear();
	return 0;
}
