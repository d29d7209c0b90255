#include "scene/resources/resource_format_text.h"

#include "core/io/resource_format_binary.h"
#include "core/os/dir_access.h"
#include "core/project_settings.h"
#include "core/safe_refcount.h"

// Text scenes and resources rewritten as binary resource files without
// loading anything they refer to: every ExtResource and SubResource becomes
// a placeholder that the binary value writer turns into a reference again.

Error ResourceInteractiveLoaderText::_parse_sub_resource_dummys(void *p_self, VariantParser::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err_str) {
	DummyReadData *rd = static_cast<DummyReadData *>(p_self);
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TT_NUMBER) {
		r_err_str = "Expected number (sub-resource index)";
		return ERR_PARSE_ERROR;
	}

	const int index = token.value;
	if (!rd->sub_resource_map.has(index)) {
		// A reference may come before the section that defines it.
		Ref<DummyResource> dr;
		dr.instance();
		dr->set_subindex(index);
		rd->sub_resource_map[index] = dr;
		rd->sub_resource_set.insert(dr);
	}
	r_res = rd->sub_resource_map[index];

	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TT_PAREN_CLOSE) {
		r_err_str = "Expected ')'";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Error ResourceInteractiveLoaderText::_parse_ext_resource_dummys(void *p_self, VariantParser::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err_str) {
	DummyReadData *rd = static_cast<DummyReadData *>(p_self);
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TT_NUMBER) {
		r_err_str = "Expected number (sub-resource index)";
		return ERR_PARSE_ERROR;
	}

	const int id = token.value;
	if (!rd->rev_external_resources.has(id)) {
		r_err_str = "Can't load cached ext-resource #" + itos(id);
		return ERR_PARSE_ERROR;
	}
	r_res = rd->rev_external_resources[id];

	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TT_PAREN_CLOSE) {
		r_err_str = "Expected ')'";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

// The binary writer takes a resource with a path for an external one. The
// placeholder path is "res://dummy<index>"; when another resource (or
// another conversion running at the same time) holds that path in the
// resource cache, a suffix makes it unique, since the path itself is never
// written.
static void _give_dummy_path(const Ref<Resource> &p_dummy, int p_index) {
	static SafeNumeric<uint32_t> serial;
	const String base = "res://dummy" + itos(p_index);
	String path = base;
	for (int attempt = 0; attempt < 64; attempt++) {
		if (!ResourceCache::has(path)) {
			p_dummy->set_path(path);
			if (p_dummy->get_path() == path) {
				return;
			}
		}
		path = base + "~" + itos(serial.increment());
	}
}

static Error _write_status(FileAccess *p_f) {
	p_f->flush();
	const Error err = p_f->get_error();
	return (err == OK || err == ERR_FILE_EOF) ? OK : ERR_FILE_CANT_WRITE;
}

Error ResourceInteractiveLoaderText::save_as_binary(FileAccess *p_f, const String &p_path) {
	if (error) {
		return error;
	}

	FileAccessRef wf = FileAccess::open(p_path, FileAccess::WRITE);
	if (!wf) {
		return ERR_CANT_OPEN;
	}

	const String temp_file = p_path + ".temp";
	DummyReadData dummy_read;
	const Error err = _save_as_binary(p_path, wf.f, temp_file, dummy_read);

	// A half-written file is no resource: neither it nor the data file stays.
	DirAccessRef da = DirAccess::open(temp_file.get_base_dir());
	if (da) {
		if (FileAccess::exists(temp_file)) {
			da->remove(temp_file);
		}
		if (err != OK) {
			wf->close();
			da->remove(p_path);
		}
	}
	return err;
}

Error ResourceInteractiveLoaderText::_save_as_binary(const String &p_path, FileAccess *wf, const String &p_temp_path, DummyReadData &dummy_read) {
	wf->store_buffer((const uint8_t *)"RSRC", 4);
	wf->store_32(0); // Little-endian.
	wf->store_32(0); // 32-bit reals.
	wf->store_32(3); // Engine major version.
	wf->store_32(5); // Engine minor version.
	wf->store_32(3); // Format version.
	ResourceFormatSaverBinaryInstance::save_unicode_string(wf, is_scene_file ? String("PackedScene") : header_type);
	wf->store_64(0); // Import metadata offset.
	for (int i = 0; i < 14; i++) {
		wf->store_32(0); // Reserved.
	}
	wf->store_32(0); // No string table.

	const uint64_t ext_res_count_pos = wf->get_position();
	wf->store_32(0);

	VariantParser::ResourceParser rp_new;
	rp_new.user_data = &dummy_read;
	rp_new.on_ext_resource = _parse_ext_resource_dummys;
	rp_new.on_sub_resource = _parse_sub_resource_dummys;

	while (current_tag.name == "ext_resource") {
		static const char *const fields[] = { "path", "type", "id" };
		for (const char *field : fields) {
			if (!current_tag.fields.has(field)) {
				error = ERR_FILE_CORRUPT;
				error_message = "Missing '" + String(field) + "' in external resource tag";
				_printerr();
				return error;
			}
		}

		const String path = current_tag.fields["path"];
		const String type = current_tag.fields["type"];
		const int index = current_tag.fields["id"];
		ResourceFormatSaverBinaryInstance::save_unicode_string(wf, type);
		ResourceFormatSaverBinaryInstance::save_unicode_string(wf, path);

		const int lindex = dummy_read.external_resources.size();
		Ref<DummyResource> dr;
		dr.instance();
		_give_dummy_path(dr, lindex);
		dummy_read.external_resources[dr] = lindex;
		dummy_read.rev_external_resources[index] = dr;

		error = VariantParser::parse_tag(&stream, line_number, error_message, current_tag, &rp_new);
		if (error) {
			_printerr();
			return error;
		}
	}

	wf->seek(ext_res_count_pos);
	wf->store_32(dummy_read.external_resources.size());
	wf->seek_end();

	const uint64_t sub_res_count_pos = wf->get_position();
	wf->store_32(0);

	Vector<uint64_t> local_offsets;
	Vector<uint64_t> local_pointers_pos;

	FileAccessRef wf2 = FileAccess::open(p_temp_path, FileAccess::WRITE);
	if (!wf2) {
		return ERR_CANT_OPEN;
	}

	while (current_tag.name == "sub_resource" || current_tag.name == "resource") {
		String type;
		int id = -1;
		const bool main_res = current_tag.name == "resource";
		if (!main_res) {
			if (!current_tag.fields.has("type")) {
				error = ERR_FILE_CORRUPT;
				error_message = "Missing 'type' in sub_resource tag";
				_printerr();
				return error;
			}
			if (!current_tag.fields.has("id")) {
				error = ERR_FILE_CORRUPT;
				error_message = "Missing 'id' in sub_resource tag";
				_printerr();
				return error;
			}
			type = current_tag.fields["type"];
			id = current_tag.fields["id"];
		} else {
			type = header_type;
			id = 0;
		}

		local_offsets.push_back(wf2->get_position());
		ResourceFormatSaverBinaryInstance::save_unicode_string(wf, "local://" + itos(id));
		local_pointers_pos.push_back(wf->get_position());
		wf->store_64(0); // The data offset, filled in at the end.

		ResourceFormatSaverBinaryInstance::save_unicode_string(wf2, type);
		const uint64_t propcount_ofs = wf2->get_position();
		wf2->store_32(0);

		int prop_count = 0;
		while (true) {
			String assign;
			Variant value;
			error = VariantParser::parse_tag_assign_eof(&stream, line_number, error_message, current_tag, assign, value, &rp_new);
			if (error) {
				if (main_res && error == ERR_FILE_EOF) {
					current_tag.name = "";
					break;
				}
				_printerr();
				return error;
			}
			if (assign != String()) {
				ResourceFormatSaverBinaryInstance::save_unicode_string(wf2, assign, true);
				ResourceFormatSaverBinaryInstance::write_variant(wf2, value, dummy_read.sub_resource_set, dummy_read.external_resources, Map<StringName, int>());
				prop_count++;
			} else if (current_tag.name != String()) {
				error = OK;
				break;
			} else {
				error = ERR_FILE_CORRUPT;
				error_message = "Premature end of file while parsing [sub_resource]";
				_printerr();
				return error;
			}
		}

		wf2->seek(propcount_ofs);
		wf2->store_32(prop_count);
		wf2->seek_end();
	}

	if (current_tag.name == "node") {
		if (!is_scene_file) {
			error_message += "found the 'node' tag on a resource file!";
			_printerr();
			error = ERR_FILE_CORRUPT;
			return error;
		}

		Ref<PackedScene> packed_scene = _parse_node_tag(rp_new);
		if (packed_scene.is_null()) {
			return error;
		}
		error = OK;

		ResourceFormatSaverBinaryInstance::save_unicode_string(wf, "local://0");
		local_pointers_pos.push_back(wf->get_position());
		wf->store_64(0);

		local_offsets.push_back(wf2->get_position());
		ResourceFormatSaverBinaryInstance::save_unicode_string(wf2, "PackedScene");
		const uint64_t propcount_ofs = wf2->get_position();
		wf2->store_32(0);

		int prop_count = 0;
		List<PropertyInfo> props;
		packed_scene->get_property_list(&props);
		for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
				continue;
			}
			ResourceFormatSaverBinaryInstance::save_unicode_string(wf2, E->get().name, true);
			ResourceFormatSaverBinaryInstance::write_variant(wf2, packed_scene->get(E->get().name), dummy_read.sub_resource_set, dummy_read.external_resources, Map<StringName, int>());
			prop_count++;
		}

		wf2->seek(propcount_ofs);
		wf2->store_32(prop_count);
		wf2->seek_end();
	}

	const uint64_t data_size = wf2->get_position();
	Error err = _write_status(wf2.f);
	wf2->close();
	if (err) {
		return err;
	}

	const uint64_t all_ofs = wf->get_position();
	wf->seek(sub_res_count_pos);
	wf->store_32(local_pointers_pos.size());
	for (int i = 0; i < local_offsets.size(); i++) {
		wf->seek(local_pointers_pos[i]);
		wf->store_64(local_offsets[i] + all_ofs);
	}

	wf->seek_end();
	Error read_err = OK;
	const Vector<uint8_t> data = FileAccess::get_file_as_array(p_temp_path, &read_err);
	if (read_err != OK || uint64_t(data.size()) != data_size) {
		return ERR_FILE_CANT_READ;
	}
	if (data.size()) {
		wf->store_buffer(data.ptr(), data.size());
	}
	wf->store_buffer((const uint8_t *)"RSRC", 4);
	err = _write_status(wf);
	wf->close();
	return err;
}

Error ResourceFormatLoaderText::convert_file_to_binary(const String &p_src_path, const String &p_dst_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_src_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V_MSG(err != OK, ERR_CANT_OPEN, "Cannot open file '" + p_src_path + "'.");

	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	const String path = ProjectSettings::localize_path_of(p_src_path);
	ria->source_path = path;
	ria->local_path = path;
	ria->open(f);
	return ria->save_as_binary(nullptr, p_dst_path);
}
