// Hands random scene dictionaries to SceneState::set_bundled_scene, then asks
// every query of every record: whatever the dictionary holds, nothing reads
// outside a table, and a dictionary that is taken gives itself back. A
// taken dictionary is instanced in two edit states; a failed instance
// leaks nothing (the leak checker sees it).
// The same input also feeds TextFile, as the bytes of a text file (invalid
// UTF-8 included).

#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "core/os/file_access.h"
#include "core/pool_vector.h"
#include "core/resource.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "fuzz/fuzz_common.h"
#include "scene/main/node.h"
#include "scene/register_scene_types.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/text_file.h"

#include <stdint.h>
#include <string.h>

namespace {

// The input as little-endian integers, small values favoured so that
// indices often land inside the tables.
PoolVector<int> _ints(const uint8_t *p_data, size_t p_size) {
	PoolVector<int> out;
	for (size_t i = 0; i + 1 < p_size; i += 2) {
		const int16_t v = int16_t(p_data[i] | (p_data[i + 1] << 8));
		out.push_back(v % 64 == 63 ? int(v) << 14 : v % 16);
	}
	return out;
}

Dictionary _dictionary(const uint8_t *p_data, size_t p_size) {
	// A whole encoded dictionary, when the input is one.
	Variant decoded;
	if (decode_variant(decoded, p_data, int(p_size), nullptr, false) == OK && decoded.get_type() == Variant::DICTIONARY) {
		return decoded;
	}
	Dictionary d;
	if (p_size < 4) {
		return d;
	}
	PoolVector<String> names;
	for (int i = 0; i < p_data[0] % 8; i++) {
		names.push_back(String::num(i));
	}
	Array variants;
	for (int i = 0; i < p_data[1] % 8; i++) {
		variants.push_back(i);
	}
	const size_t half = 4 + (p_size - 4) / 2;
	d["names"] = names;
	d["variants"] = variants;
	d["node_count"] = int(p_data[2] % 8);
	d["nodes"] = _ints(p_data + 4, half - 4);
	d["conn_count"] = int(p_data[3] % 4);
	d["conns"] = _ints(p_data + half, p_size - half);
	Array paths;
	paths.push_back(NodePath("a/b"));
	d["node_paths"] = paths;
	if (p_data[3] & 0x80) {
		d["base_scene"] = int(p_data[3] & 0x7) - 1;
	}
	return d;
}

void _query(const Ref<SceneState> &p_state) {
	for (int i = 0; i < p_state->get_node_count(); i++) {
		p_state->get_node_type(i);
		p_state->get_node_name(i);
		p_state->get_node_path(i);
		p_state->get_node_path(i, true);
		p_state->get_node_owner_path(i);
		p_state->get_node_instance(i);
		p_state->get_node_instance_placeholder(i);
		p_state->get_node_groups(i);
		for (int j = 0; j < p_state->get_node_property_count(i); j++) {
			p_state->get_node_property_name(i, j);
			p_state->get_node_property_value(i, j);
		}
		bool found;
		p_state->get_property_value(i, "0", found);
	}
	for (int i = 0; i < p_state->get_connection_count(); i++) {
		p_state->get_connection_source(i);
		p_state->get_connection_target(i);
		p_state->get_connection_signal(i);
		p_state->get_connection_method(i);
		p_state->get_connection_binds(i);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialized = false;
	static String text_path;
	if (!initialized) {
		fuzz_silence_engine();
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		StringName::setup();
		MemoryPool::setup();
		register_scene_types();
		ClassDB::register_class<Resource>();
		ClassDB::register_virtual_class<SceneState>();
		ClassDB::register_class<PackedScene>();
		ClassDB::register_class<TextFile>();
		text_path = String::utf8(fuzz_temp_path("fuzz_scene_state.txt").c_str());
		initialized = true;
	}
	if (p_size > 65536) {
		return 0;
	}

	const Dictionary d = _dictionary(p_data, p_size);
	Ref<PackedScene> scene(memnew(PackedScene));
	scene->set("_bundled", d);
	Ref<SceneState> state = scene->get_state();
	_query(state);
	if (state->get_node_count() || state->get_connection_count()) {
		// Taken: it must give back a dictionary that is taken alike.
		const Dictionary again = state->get_bundled_scene();
		Ref<SceneState> copy;
		copy.instance();
		copy->set_bundled_scene(again);
		FUZZ_CHECK(copy->get_node_count() == state->get_node_count());
		FUZZ_CHECK(copy->get_connection_count() == state->get_connection_count());

		for (PackedScene::GenEditState edit : { PackedScene::GEN_EDIT_STATE_DISABLED, PackedScene::GEN_EDIT_STATE_INSTANCE }) {
			Node *root = scene->instance(edit);
			if (root) {
				memdelete(root);
			}
		}
	}

	FileAccess *f = FileAccess::open(text_path, FileAccess::WRITE);
	FUZZ_CHECK(f != nullptr);
	f->store_buffer(p_data, int64_t(p_size));
	memdelete(f);
	Ref<TextFile> tf(memnew(TextFile));
	if (tf->load_text(text_path) == OK) {
		FUZZ_CHECK(tf->get_file_path() == text_path);
	}
	return 0;
}
