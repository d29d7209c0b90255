#include "scene/resources/resource_format_text.h"

#include "core/class_db.h"
#include "core/os/dir_access.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/variant_writer.h"

namespace {

const int FORMAT_VERSION = 2;
const uint32_t USAGE_STORE_IF_NULL = 1u << 14;
const uint32_t USAGE_RESOURCE_NOT_PERSISTENT = 1u << 24;
const int CONNECT_PERSIST = 2;

// A text written between double quotes so that the value reader gives it
// back unchanged, whatever it holds.
String _quoted(const String &p_text) {
	return "\"" + p_text.c_escape() + "\"";
}

// A relative path of a file's tables: one without a scheme that is not
// absolute on the host either ("user://..." is not relative).
bool _is_relative(const String &p_path) {
	return p_path.find("://") == -1 && p_path.is_rel_path();
}

} // namespace

// --- loader ---

ResourceInteractiveLoaderText::~ResourceInteractiveLoaderText() {
	if (file) {
		memdelete(file);
	}
}

void ResourceInteractiveLoaderText::_printerr() {
	ERR_PRINT(local_path + ":" + itos(line_number) + " - Parse Error: " + error_message);
}

bool ResourceInteractiveLoaderText::_resolve_path(const String &p_file, String &r_path) {
	if (!_is_relative(r_path)) {
		return true;
	}
	const String joined = p_file.get_base_dir().plus_file(r_path);
	// A file may not reach above the project or user folder through "..":
	// localising would silently clip the climb to another file.
	if ((joined.begins_with("res://") || joined.begins_with("user://")) && !ProjectSettings::is_path_inside_roots(joined)) {
		return false;
	}
	r_path = ProjectSettings::localize_path_of(joined);
	return true;
}

Error ResourceInteractiveLoaderText::_parse_sub_resources(void *p_self, VariantParser::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err_str) {
	return static_cast<ResourceInteractiveLoaderText *>(p_self)->_parse_sub_resource(p_stream, r_res, r_line, r_err_str);
}

Error ResourceInteractiveLoaderText::_parse_ext_resources(void *p_self, VariantParser::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err_str) {
	return static_cast<ResourceInteractiveLoaderText *>(p_self)->_parse_ext_resource(p_stream, r_res, r_line, r_err_str);
}

Error ResourceInteractiveLoaderText::_parse_sub_resource(VariantParser::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TT_NUMBER) {
		r_err_str = "Expected number (sub-resource index)";
		return ERR_PARSE_ERROR;
	}

	const int index = token.value;
	ERR_FAIL_COND_V(!int_resources.has(index), ERR_INVALID_PARAMETER);
	r_res = int_resources[index];

	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TT_PAREN_CLOSE) {
		r_err_str = "Expected ')'";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Error ResourceInteractiveLoaderText::_parse_ext_resource(VariantParser::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TT_NUMBER) {
		r_err_str = "Expected number (sub-resource index)";
		return ERR_PARSE_ERROR;
	}

	const int id = token.value;
	if (!skip_external_loading) {
		if (!ext_resource_table.has(id)) {
			r_err_str = "Can't load cached ext-resource #" + itos(id);
			return ERR_PARSE_ERROR;
		}
		String path = ext_resource_table[id].path;
		const String type = ext_resource_table[id].type;
		Ref<Resource> res;
		if (_resolve_path(local_path, path)) {
			res = ResourceLoader::load(path, type);
		}
		if (res.is_null()) {
			WARN_PRINT("Couldn't load external resource: " + path);
		}
		r_res = res;
	}

	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VariantParser::TT_PAREN_CLOSE) {
		r_err_str = "Expected ')'";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Ref<PackedScene> ResourceInteractiveLoaderText::_parse_node_tag(VariantParser::ResourceParser &p_parser) {
	Ref<PackedScene> packed_scene;
	packed_scene.instance();
	Ref<SceneState> state = packed_scene->get_state();

	while (true) {
		if (current_tag.name == "node") {
			int parent = -1;
			int owner = -1;
			int type = -1;
			int name = -1;
			int instance = -1;
			int index = -1;

			if (current_tag.fields.has("name")) {
				name = state->add_name(current_tag.fields["name"]);
			}
			if (current_tag.fields.has("parent")) {
				NodePath np = current_tag.fields["parent"];
				np.prepend_period();
				parent = state->add_node_path(np);
			}
			if (current_tag.fields.has("type")) {
				type = state->add_name(current_tag.fields["type"]);
			} else {
				type = SceneState::TYPE_INSTANCED;
			}
			if (current_tag.fields.has("instance")) {
				instance = state->add_value(current_tag.fields["instance"]);
				if (state->get_node_count() == 0 && parent == -1) {
					state->set_base_scene(instance);
					instance = -1;
				}
			}
			if (current_tag.fields.has("instance_placeholder")) {
				const String path = current_tag.fields["instance_placeholder"];
				const int path_v = state->add_value(path);
				if (state->get_node_count() == 0) {
					error = ERR_FILE_CORRUPT;
					error_message = "Instance Placeholder can't be used for inheritance.";
					_printerr();
					return Ref<PackedScene>();
				}
				instance = path_v | SceneState::FLAG_PLACEHOLDER;
			}
			if (current_tag.fields.has("owner")) {
				owner = state->add_node_path(current_tag.fields["owner"]);
			} else if (parent != -1 && !(type == SceneState::TYPE_INSTANCED && instance == -1)) {
				owner = 0; // The root owns it.
			}
			if (current_tag.fields.has("index")) {
				index = current_tag.fields["index"];
			}

			const int node_id = state->add_node(parent, owner, type, name, instance, index);

			if (current_tag.fields.has("groups")) {
				const Array groups = current_tag.fields["groups"];
				for (int i = 0; i < groups.size(); i++) {
					state->add_node_group(node_id, state->add_name(groups[i]));
				}
			}

			while (true) {
				String assign;
				Variant value;
				error = VariantParser::parse_tag_assign_eof(&stream, line_number, error_message, current_tag, assign, value, &p_parser);
				if (error) {
					if (error == ERR_FILE_EOF) {
						return packed_scene;
					}
					_printerr();
					return Ref<PackedScene>();
				}
				if (assign.empty()) {
					break; // The next tag.
				}
				state->add_node_property(node_id, state->add_name(assign), state->add_value(value));
			}
		} else if (current_tag.name == "connection") {
			static const char *required[] = { "from", "to", "signal", "method" };
			for (const char *field : required) {
				if (!current_tag.fields.has(field)) {
					error = ERR_FILE_CORRUPT;
					error_message = "missing '" + String(field) + "' field from connection tag";
					return Ref<PackedScene>();
				}
			}

			const NodePath from = current_tag.fields["from"];
			const NodePath to = current_tag.fields["to"];
			const StringName method = current_tag.fields["method"];
			const StringName signal = current_tag.fields["signal"];
			int flags = CONNECT_PERSIST;
			Array binds;
			if (current_tag.fields.has("flags")) {
				flags = current_tag.fields["flags"];
			}
			if (current_tag.fields.has("binds")) {
				binds = current_tag.fields["binds"];
			}

			Vector<int> bind_ints;
			for (int i = 0; i < binds.size(); i++) {
				bind_ints.push_back(state->add_value(binds[i]));
			}
			const int from_id = state->add_node_path(from.simplified());
			const int to_id = state->add_node_path(to.simplified());
			const int signal_id = state->add_name(signal);
			const int method_id = state->add_name(method);
			state->add_connection(from_id, to_id, signal_id, method_id, flags, bind_ints);

			error = VariantParser::parse_tag(&stream, line_number, error_message, current_tag, &p_parser);
			if (error) {
				if (error != ERR_FILE_EOF) {
					_printerr();
					return Ref<PackedScene>();
				}
				return packed_scene;
			}
		} else if (current_tag.name == "editable") {
			if (!current_tag.fields.has("path")) {
				error = ERR_FILE_CORRUPT;
				error_message = "missing 'path' field from editable tag";
				_printerr();
				return Ref<PackedScene>();
			}
			const NodePath path = current_tag.fields["path"];
			state->add_editable_instance(path.simplified());

			error = VariantParser::parse_tag(&stream, line_number, error_message, current_tag, &p_parser);
			if (error) {
				if (error != ERR_FILE_EOF) {
					_printerr();
					return Ref<PackedScene>();
				}
				return packed_scene;
			}
		} else {
			error = ERR_FILE_CORRUPT;
			_printerr();
			return Ref<PackedScene>();
		}
	}
}

Error ResourceInteractiveLoaderText::poll() {
	if (error != OK) {
		return error;
	}

	if (current_tag.name == "ext_resource") {
		static const char *required[] = { "path", "type", "id" };
		for (const char *field : required) {
			if (!current_tag.fields.has(field)) {
				error = ERR_FILE_CORRUPT;
				error_message = "Missing '" + String(field) + "' in external resource tag";
				_printerr();
				return error;
			}
		}

		const String raw_path = current_tag.fields["path"];
		const String type = current_tag.fields["type"];
		const int id = current_tag.fields["id"];
		String path = raw_path;
		if (!_resolve_path(source_path, path)) {
			error = ERR_FILE_CORRUPT;
			error_message = "[ext_resource] path leads outside the project and user folders: " + raw_path;
			_printerr();
			return error;
		}

		Ref<Resource> res = ResourceLoader::load(path, type);
		if (res.is_null()) {
			if (ResourceLoader::get_abort_on_missing_resources()) {
				error = ERR_FILE_CORRUPT;
				error_message = "[ext_resource] referenced nonexistent resource at: " + path;
				_printerr();
				return error;
			}
			ResourceLoader::notify_dependency_error(source_path, path, type);
		} else {
			res->set_id_for_path(source_path, id);
		}

		ExternalResourceEntry entry;
		entry.resource = res;
		entry.path = path;
		entry.type = type;
		ext_resource_table[id] = entry;

		error = VariantParser::parse_tag(&stream, line_number, error_message, current_tag, &reference_parser);
		if (error) {
			_printerr();
		}
		stage++;
		return error;
	}

	if (current_tag.name == "sub_resource") {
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

		const String type = current_tag.fields["type"];
		const int id = current_tag.fields["id"];
		const String path = source_path + "::" + itos(id);

		Ref<Resource> res;
		const bool cached = ResourceCache::has(path);
		if (cached) {
			res = ResourceCache::get_ref(path);
		} else {
			Object *obj = ClassDB::instance(type);
			if (!obj) {
				error_message += "Can't create sub resource of type: " + type;
				_printerr();
				error = ERR_FILE_CORRUPT;
				return error;
			}
			Resource *r = Object::cast_to<Resource>(obj);
			if (!r) {
				memdelete(obj);
				error_message += "Can't create sub resource of type, because not a resource: " + type;
				_printerr();
				error = ERR_FILE_CORRUPT;
				return error;
			}
			res = Ref<Resource>(r);
		}

		int_resources[id] = res;
		if (!cached) {
			res->set_path(path);
			res->set_subindex(id);
		}
		stage++;

		while (true) {
			String assign;
			Variant value;
			error = VariantParser::parse_tag_assign_eof(&stream, line_number, error_message, current_tag, assign, value, &reference_parser);
			if (error) {
				_printerr();
				return error;
			}
			if (assign.empty()) {
				return OK; // The next tag.
			}
			if (!cached) {
				res->set(assign, value);
			}
		}
	}

	if (current_tag.name == "resource") {
		if (is_scene_file) {
			error_message += "found the 'resource' tag on a scene file!";
			_printerr();
			error = ERR_FILE_CORRUPT;
			return error;
		}

		Object *obj = ClassDB::instance(header_type);
		if (!obj) {
			error_message += "Can't create sub resource of type: " + header_type;
			_printerr();
			error = ERR_FILE_CORRUPT;
			return error;
		}
		Resource *r = Object::cast_to<Resource>(obj);
		if (!r) {
			memdelete(obj);
			error_message += "Can't create sub resource of type, because not a resource: " + header_type;
			_printerr();
			error = ERR_FILE_CORRUPT;
			return error;
		}
		main_resource = Ref<Resource>(r);
		stage++;

		while (true) {
			String assign;
			Variant value;
			error = VariantParser::parse_tag_assign_eof(&stream, line_number, error_message, current_tag, assign, value, &reference_parser);
			if (error) {
				if (error == ERR_FILE_EOF) {
					if (!ResourceCache::has(local_path)) {
						main_resource->set_path(local_path);
					}
					main_resource->set_as_translation_remapped(translation_remapped);
					return error;
				}
				main_resource.unref();
				_printerr();
				return error;
			}
			if (assign.empty()) {
				main_resource.unref();
				error = ERR_FILE_CORRUPT;
				error_message = "Extra tag found when parsing main resource file";
				_printerr();
				return error;
			}
			main_resource->set(assign, value);
		}
	}

	if (current_tag.name == "node") {
		if (!is_scene_file) {
			error_message += "found the 'node' tag on a resource file!";
			_printerr();
			error = ERR_FILE_CORRUPT;
			return error;
		}

		Ref<PackedScene> packed_scene = _parse_node_tag(reference_parser);
		if (packed_scene.is_null()) {
			return error;
		}

		error = ERR_FILE_EOF;
		main_resource = packed_scene;
		if (!ResourceCache::has(local_path)) {
			packed_scene->set_path(local_path);
		}
		return error;
	}

	error_message += "Unknown tag in file: " + current_tag.name;
	_printerr();
	error = ERR_FILE_CORRUPT;
	return error;
}

void ResourceInteractiveLoaderText::open(FileAccess *p_file, bool p_skip_first_tag) {
	error = OK;
	line_number = 1;
	file = p_file;
	stream.file = file;
	is_scene_file = false;
	skip_external_loading = false;
	stage = 0;

	VariantParser::Tag tag;
	const Error err = VariantParser::parse_tag(&stream, line_number, error_message, tag);
	if (err) {
		error = err;
		_printerr();
		return;
	}

	if (tag.fields.has("format")) {
		const int fmt = tag.fields["format"];
		if (fmt > FORMAT_VERSION) {
			error_message = "Saved with newer format version";
			_printerr();
			error = ERR_PARSE_ERROR;
			return;
		}
	}

	if (tag.name == "qn_scene") {
		is_scene_file = true;
	} else if (tag.name == "qn_resource") {
		if (!tag.fields.has("type")) {
			error_message = "Missing 'type' field in 'qn_resource' tag";
			_printerr();
			error = ERR_PARSE_ERROR;
			return;
		}
		header_type = tag.fields["type"];
	} else {
		error_message = "Unrecognized file type: " + tag.name;
		_printerr();
		error = ERR_PARSE_ERROR;
		return;
	}

	stage_count = tag.fields.has("load_steps") ? int(tag.fields["load_steps"]) : 0;

	if (!p_skip_first_tag) {
		const Error next = VariantParser::parse_tag(&stream, line_number, error_message, current_tag, &reference_parser);
		if (next) {
			error_message = "Unexpected end of file";
			_printerr();
			error = ERR_FILE_CORRUPT;
		}
	}

	reference_parser.user_data = this;
	reference_parser.on_ext_resource = _parse_ext_resources;
	reference_parser.on_sub_resource = _parse_sub_resources;
}

String ResourceInteractiveLoaderText::recognize(FileAccess *p_file) {
	error = OK;
	line_number = 1;
	file = p_file;
	stream.file = file;
	skip_external_loading = true;

	VariantParser::Tag tag;
	const Error err = VariantParser::parse_tag(&stream, line_number, error_message, tag);
	if (err) {
		_printerr();
		return "";
	}

	if (tag.fields.has("format")) {
		const int fmt = tag.fields["format"];
		if (fmt > FORMAT_VERSION) {
			error_message = "Saved with newer format version";
			_printerr();
			return "";
		}
	}

	if (tag.name == "qn_scene") {
		return "PackedScene";
	}
	if (tag.name != "qn_resource") {
		return "";
	}
	if (!tag.fields.has("type")) {
		error_message = "Missing 'type' field in 'qn_resource' tag";
		_printerr();
		return "";
	}
	return tag.fields["type"];
}

void ResourceInteractiveLoaderText::get_dependencies(FileAccess *p_file, List<String> *p_dependencies, bool p_add_types) {
	open(p_file);
	skip_external_loading = true;
	ERR_FAIL_COND(error != OK);

	while (current_tag.name == "ext_resource") {
		if (!current_tag.fields.has("type")) {
			error_message = "Missing 'type' in external resource tag";
			_printerr();
			error = ERR_FILE_CORRUPT;
			return;
		}
		if (!current_tag.fields.has("id")) {
			error_message = "Missing 'id' in external resource tag";
			_printerr();
			error = ERR_FILE_CORRUPT;
			return;
		}

		String path = current_tag.fields["path"];
		const String type = current_tag.fields["type"];
		// An escaping path is listed as written: nothing is loaded here.
		_resolve_path(source_path, path);
		if (p_add_types) {
			path += "::" + type;
		}
		p_dependencies->push_back(path);

		const Error err = VariantParser::parse_tag(&stream, line_number, error_message, current_tag, &reference_parser);
		if (err) {
			print_line(error_message + " - " + itos(line_number));
			error_message = "Unexpected end of file";
			_printerr();
			error = ERR_FILE_CORRUPT;
			return;
		}
	}
}

Error ResourceInteractiveLoaderText::rename_dependencies(FileAccess *p_file, const String &p_path, const Map<String, String> &p_map) {
	open(p_file, true);
	ERR_FAIL_COND_V(error != OK, error);

	skip_external_loading = true;
	const String base_path = source_path.get_base_dir();
	uint64_t tag_end = file->get_position();
	const String temp_path = p_path + ".depren";

	FileAccess *fw = nullptr;
	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	// A failed rewrite leaves the file as it was and no temporary file.
	auto abandon = [&](Error p_error) {
		if (fw) {
			memdelete(fw);
			fw = nullptr;
			if (da) {
				da->remove(temp_path);
			}
		}
		return p_error;
	};

	while (true) {
		const Error err = VariantParser::parse_tag(&stream, line_number, error_message, current_tag, &reference_parser);
		if (err != OK) {
			error = ERR_FILE_CORRUPT;
			abandon(error);
			ERR_FAIL_V(error);
		}

		if (current_tag.name != "ext_resource") {
			if (!fw) {
				return OK; // Nothing to rewrite.
			}

			// Copy the rest; the line feed that ended the last rewritten tag
			// is already written.
			file->seek(tag_end);
			uint8_t c = file->get_8();
			if (c == '\n' && !file->eof_reached()) {
				c = file->get_8();
			}
			while (!file->eof_reached()) {
				fw->store_8(c);
				c = file->get_8();
			}
			fw->flush();
			if (fw->get_error() != OK && fw->get_error() != ERR_FILE_EOF) {
				return abandon(ERR_CANT_CREATE);
			}
			memdelete(fw);
			fw = nullptr;
			// Renaming over the file replaces it in one step: it is never
			// missing, and a failed rename keeps the old one.
			ERR_FAIL_COND_V(!da, abandon(ERR_CANT_CREATE));
			const Error rerr = da->rename(temp_path, p_path);
			if (rerr != OK) {
				da->remove(temp_path);
				ERR_FAIL_V_MSG(ERR_CANT_CREATE, "Cannot replace file '" + p_path + "' with '" + temp_path + "'.");
			}
			return OK;
		}

		if (!fw) {
			Error open_err;
			fw = FileAccess::open(temp_path, FileAccess::WRITE, &open_err);
			if (!fw) {
				ERR_FAIL_V_MSG(ERR_CANT_CREATE, "Cannot create file '" + temp_path + "'.");
			}
			if (is_scene_file) {
				fw->store_line("[qn_scene load_steps=" + itos(stage_count) + " format=" + itos(FORMAT_VERSION) + "]\n");
			} else {
				fw->store_line("[qn_resource type=" + _quoted(header_type) + " load_steps=" + itos(stage_count) + " format=" + itos(FORMAT_VERSION) + "]\n");
			}
		}

		if (!current_tag.fields.has("path") || !current_tag.fields.has("id") || !current_tag.fields.has("type")) {
			error = ERR_FILE_CORRUPT;
			abandon(error);
			ERR_FAIL_V(error);
		}

		String path = current_tag.fields["path"];
		const int index = current_tag.fields["id"];
		const String type = current_tag.fields["type"];

		const bool relative = _is_relative(path);
		if (relative) {
			path = base_path.plus_file(path).simplify_path();
		}
		if (p_map.has(path)) {
			path = p_map[path];
		}
		if (relative) {
			path = base_path.path_to_file(path);
		}

		fw->store_line("[ext_resource path=" + _quoted(path) + " type=" + _quoted(type) + " id=" + itos(index) + "]");
		tag_end = file->get_position();
	}
}

// --- the format plug-in ---

ResourceFormatLoaderText *ResourceFormatLoaderText::singleton = nullptr;

Ref<ResourceInteractiveLoader> ResourceFormatLoaderText::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}

	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V_MSG(err != OK, Ref<ResourceInteractiveLoader>(), "Cannot open file '" + p_path + "'.");

	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	ria->source_path = ProjectSettings::localize_path_of(p_original_path != "" ? p_original_path : p_path);
	ria->local_path = ria->source_path;
	ria->open(f);
	return ria;
}

void ResourceFormatLoaderText::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type == "") {
		get_recognized_extensions(p_extensions);
		return;
	}
	if (ClassDB::is_parent_class("PackedScene", p_type)) {
		p_extensions->push_back("tscn");
	}
	// A scene can be saved as a plain resource file too, but it is never
	// offered as one.
	if (p_type != "PackedScene") {
		p_extensions->push_back("tres");
	}
}

void ResourceFormatLoaderText::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("tscn");
	p_extensions->push_back("tres");
}

String ResourceFormatLoaderText::get_resource_type(const String &p_path) const {
	const String ext = p_path.get_extension().to_lower();
	if (ext == "tscn") {
		return "PackedScene";
	}
	if (ext != "tres") {
		return String();
	}

	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return String();
	}
	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	ria->source_path = ProjectSettings::localize_path_of(p_path);
	ria->local_path = ria->source_path;
	return ria->recognize(f);
}

void ResourceFormatLoaderText::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		ERR_FAIL();
	}
	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	ria->source_path = ProjectSettings::localize_path_of(p_path);
	ria->local_path = ria->source_path;
	ria->get_dependencies(f, p_dependencies, p_add_types);
}

Error ResourceFormatLoaderText::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		ERR_FAIL_V(ERR_CANT_OPEN);
	}
	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	ria->source_path = ProjectSettings::localize_path_of(p_path);
	ria->local_path = ria->source_path;
	return ria->rename_dependencies(f, p_path, p_map);
}

// --- saver ---

String ResourceFormatSaverTextInstance::_write_resources(void *p_userdata, const RefPtr &p_resource) {
	return static_cast<ResourceFormatSaverTextInstance *>(p_userdata)->_write_resource(Ref<Resource>(p_resource));
}

String ResourceFormatSaverTextInstance::_write_resource(const Ref<Resource> &p_resource) {
	if (external_ids.has(p_resource)) {
		return "ExtResource( " + itos(external_ids[p_resource]) + " )";
	}
	if (internal_ids.has(p_resource)) {
		return "SubResource( " + itos(internal_ids[p_resource]) + " )";
	}
	if (p_resource->get_path().length() && p_resource->get_path().find("::") == -1) {
		if (p_resource->get_path() == local_path) {
			return "null"; // A reference to the file itself.
		}
		const String path = relative_paths ? local_path.path_to_file(p_resource->get_path()) : p_resource->get_path();
		return "Resource( " + _quoted(path) + " )";
	}
	ERR_FAIL_V_MSG("null", "Resource was not pre cached for the resource section, bug?");
}

void ResourceFormatSaverTextInstance::_find_resources(const Variant &p_variant, bool p_main) {
	switch (p_variant.get_type()) {
		case Variant::OBJECT: {
			Ref<Resource> res = RefPtr(p_variant);
			if (res.is_null() || external_ids.has(res)) {
				return;
			}

			if (!p_main && !bundle_resources && res->get_path().length() && res->get_path().find("::") == -1) {
				if (res->get_path() == local_path) {
					ERR_PRINT("Circular reference to resource being saved found: '" + local_path + "' will be null next time it's loaded.");
					return;
				}
				const int idx = external_ids.size();
				external_ids[res] = idx;
				return;
			}

			if (resource_set.has(res)) {
				return;
			}
			if (resources_in_scan.has(res)) {
				ERR_PRINT("Cyclic reference among the resources saved to '" + local_path + "': the reference that closes the cycle is saved as null.");
				return;
			}
			resources_in_scan.insert(res);

			List<PropertyInfo> property_list;
			res->get_property_list(&property_list);
			property_list.sort_custom<PropertyInfoNameLess>();

			for (const List<PropertyInfo>::Element *E = property_list.front(); E; E = E->next()) {
				if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
					continue;
				}
				const Variant v = res->get(E->get().name);
				if (E->get().usage & USAGE_RESOURCE_NOT_PERSISTENT) {
					Ref<Resource> sres = RefPtr(v);
					if (sres.is_valid()) {
						NonPersistentProperty npp;
						npp.owner = res;
						npp.property = E->get().name;
						non_persistent_values[npp] = sres;
						resource_set.insert(sres);
						resource_order.push_back(sres);
					}
				} else {
					_find_resources(v);
				}
			}

			resources_in_scan.erase(res);
			resource_set.insert(res);
			resource_order.push_back(res);
		} break;
		case Variant::ARRAY: {
			const Array varray = p_variant;
			for (int i = 0; i < varray.size(); i++) {
				_find_resources(varray[i]);
			}
		} break;
		case Variant::DICTIONARY: {
			const Dictionary d = p_variant;
			List<Variant> keys;
			d.get_key_list(&keys);
			for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				_find_resources(d[E->get()]);
			}
		} break;
		default: {
		}
	}
}

String ResourceFormatSaverTextInstance::_value_text(const Variant &p_value) {
	String text;
	VariantWriter::write_to_string(p_value, text, _write_resources, this);
	return text;
}

void ResourceFormatSaverTextInstance::_write_properties(const Ref<Resource> &p_resource) {
	List<PropertyInfo> property_list;
	p_resource->get_property_list(&property_list);
	for (const List<PropertyInfo>::Element *E = property_list.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (omit_editor_properties && pi.name.begins_with("__editor")) {
			continue;
		}
		if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}

		Variant value;
		if (pi.usage & USAGE_RESOURCE_NOT_PERSISTENT) {
			NonPersistentProperty npp;
			npp.owner = p_resource;
			npp.property = pi.name;
			if (non_persistent_values.has(npp)) {
				value = Variant(RefPtr(non_persistent_values[npp]));
			}
		} else {
			value = p_resource->get(pi.name);
		}

		const Variant default_value = ClassDB::class_get_default_property_value(p_resource->get_class_name(), pi.name);
		if (default_value.get_type() != Variant::NIL && bool(Variant::evaluate(Variant::OP_EQUAL, value, default_value))) {
			continue;
		}
		if (pi.type == Variant::OBJECT && value.is_zero() && !(pi.usage & USAGE_STORE_IF_NULL)) {
			continue;
		}

		file->store_string(pi.name.property_name_encode() + " = " + _value_text(value) + "\n");
	}
}

void ResourceFormatSaverTextInstance::_write_scene(const Ref<SceneState> &p_state) {
	for (int i = 0; i < p_state->get_node_count(); i++) {
		const StringName type = p_state->get_node_type(i);
		const StringName name = p_state->get_node_name(i);
		const int index = p_state->get_node_index(i);
		const NodePath path = p_state->get_node_path(i, true);
		const NodePath owner = p_state->get_node_owner_path(i);
		const Ref<PackedScene> instance = p_state->get_node_instance(i);
		const String instance_placeholder = p_state->get_node_instance_placeholder(i);
		Vector<StringName> groups = p_state->get_node_groups(i);

		String header = "[node";
		header += " name=" + _quoted(name);
		if (type != StringName()) {
			header += " type=" + _quoted(type);
		}
		if (path != NodePath()) {
			header += " parent=" + _quoted(String(path.simplified()));
		}
		if (owner != NodePath() && owner != NodePath(".")) {
			header += " owner=" + _quoted(String(owner.simplified()));
		}
		if (index >= 0) {
			header += " index=\"" + itos(index) + "\"";
		}
		if (groups.size()) {
			Vector<String> sorted;
			for (int j = 0; j < groups.size(); j++) {
				sorted.push_back(groups[j]);
			}
			sorted.sort();
			header += " groups=[";
			for (int j = 0; j < sorted.size(); j++) {
				if (j > 0) {
					header += ", ";
				}
				header += _quoted(sorted[j]);
			}
			header += "]";
		}
		file->store_string(header);

		if (instance_placeholder != String()) {
			file->store_string(" instance_placeholder=");
			file->store_string(_value_text(instance_placeholder));
		}
		if (instance.is_valid()) {
			file->store_string(" instance=");
			file->store_string(_value_text(Variant(RefPtr(instance))));
		}
		file->store_line("]");

		for (int j = 0; j < p_state->get_node_property_count(i); j++) {
			file->store_string(String(p_state->get_node_property_name(i, j)).property_name_encode() + " = " + _value_text(p_state->get_node_property_value(i, j)) + "\n");
		}

		if (i < p_state->get_node_count() - 1) {
			file->store_line(String());
		}
	}

	for (int i = 0; i < p_state->get_connection_count(); i++) {
		if (i == 0) {
			file->store_line("");
		}

		String connstr = "[connection";
		connstr += " signal=" + _quoted(p_state->get_connection_signal(i));
		connstr += " from=" + _quoted(String(p_state->get_connection_source(i).simplified()));
		connstr += " to=" + _quoted(String(p_state->get_connection_target(i).simplified()));
		connstr += " method=" + _quoted(p_state->get_connection_method(i));
		const int flags = p_state->get_connection_flags(i);
		if (flags != CONNECT_PERSIST) {
			connstr += " flags=" + itos(flags);
		}
		file->store_string(connstr);

		const Array binds = p_state->get_connection_binds(i);
		if (!binds.empty()) {
			file->store_string(" binds= " + _value_text(binds));
		}
		file->store_line("]");
	}

	const Vector<NodePath> editable_instances = p_state->get_editable_instances();
	for (int i = 0; i < editable_instances.size(); i++) {
		if (i == 0) {
			file->store_line("");
		}
		file->store_line("[editable path=" + _quoted(String(editable_instances[i])) + "]");
	}
}

Error ResourceFormatSaverTextInstance::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	ERR_FAIL_COND_V(p_resource.is_null(), ERR_INVALID_PARAMETER);

	if (p_path.ends_with(".tscn")) {
		packed_scene = p_resource;
	}

	// The file is written beside the target and moved over it only when
	// complete, so that a failed save keeps the previous file.
	const String temp_path = p_path + ".tmp";
	Error err;
	file = FileAccess::open(temp_path, FileAccess::WRITE, &err);
	ERR_FAIL_COND_V_MSG(err, ERR_CANT_OPEN, "Cannot save file '" + p_path + "'.");

	local_path = ProjectSettings::localize_path_of(p_path);
	relative_paths = p_flags & ResourceSaver::FLAG_RELATIVE_PATHS;
	bundle_resources = p_flags & ResourceSaver::FLAG_BUNDLE_RESOURCES;
	omit_editor_properties = p_flags & ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES;
	replace_subresource_paths = (p_flags & ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS) && p_path.begins_with("res://");

	_find_resources(Variant(RefPtr(p_resource)), true);

	if (packed_scene.is_valid()) {
		// Instanced scenes are always external, also when bundling.
		const Ref<SceneState> state = packed_scene->get_state();
		for (int i = 0; i < state->get_node_count(); i++) {
			if (state->is_node_instance_placeholder(i)) {
				continue;
			}
			const Ref<PackedScene> instance = state->get_node_instance(i);
			if (instance.is_valid() && !external_ids.has(instance)) {
				const int idx = external_ids.size();
				external_ids[instance] = idx;
			}
		}
	}

	{
		String title = packed_scene.is_valid() ? "[qn_scene " : "[qn_resource ";
		if (packed_scene.is_null()) {
			title += "type=" + _quoted(p_resource->get_class()) + " ";
		}
		const int load_steps = resource_order.size() + external_ids.size();
		if (load_steps > 1) {
			title += "load_steps=" + itos(load_steps) + " ";
		}
		title += "format=" + itos(FORMAT_VERSION);
		file->store_string(title);
		file->store_line("]\n");
	}

	// Remembered ids first, so that they stay stable between saves; the
	// rest take the smallest free ids.
	Set<int> cached_ids_found;
	for (Map<Ref<Resource>, int>::Element *E = external_ids.front(); E; E = E->next()) {
		const int cached_id = E->key()->get_id_for_path(local_path);
		if (cached_id < 0 || cached_ids_found.has(cached_id)) {
			E->get() = -1;
		} else {
			E->get() = cached_id;
			cached_ids_found.insert(cached_id);
		}
	}
	int attempt = 1;
	for (Map<Ref<Resource>, int>::Element *E = external_ids.front(); E; E = E->next()) {
		if (E->get() != -1) {
			continue;
		}
		while (cached_ids_found.has(attempt)) {
			attempt++;
		}
		cached_ids_found.insert(attempt);
		E->get() = attempt;
		E->key()->set_id_for_path(local_path, attempt);
	}

	{
		struct ExternalEntry {
			Ref<Resource> resource;
			int id = 0;
			bool operator<(const ExternalEntry &p_other) const { return id < p_other.id; }
		};
		Vector<ExternalEntry> sorted;
		for (Map<Ref<Resource>, int>::Element *E = external_ids.front(); E; E = E->next()) {
			ExternalEntry entry;
			entry.resource = E->key();
			entry.id = E->get();
			sorted.push_back(entry);
		}
		sorted.sort();
		for (int i = 0; i < sorted.size(); i++) {
			const Ref<Resource> &res = sorted[i].resource;
			file->store_string("[ext_resource path=" + _quoted(res->get_path()) + " type=" + _quoted(res->get_class_name_for_saving()) + " id=" + itos(sorted[i].id) + "]\n");
		}
		if (external_ids.size()) {
			file->store_line(String());
		}
	}

	// Every written section needs an id of its own, also a resource that
	// has a file of its own but is written inside this one.
	Set<int> used_indices;
	for (List<Ref<Resource>>::Element *E = resource_order.front(); E; E = E->next()) {
		const Ref<Resource> &res = E->get();
		if (E->next() && res->get_subindex() != 0) {
			if (used_indices.has(res->get_subindex())) {
				res->set_subindex(0);
			} else {
				used_indices.insert(res->get_subindex());
			}
		}
	}

	for (List<Ref<Resource>>::Element *E = resource_order.front(); E; E = E->next()) {
		const Ref<Resource> &res = E->get();
		ERR_CONTINUE(!resource_set.has(res));
		const bool main = E->next() == nullptr;

		if (main && packed_scene.is_valid()) {
			break; // A scene's own data is its nodes.
		}

		if (main) {
			file->store_line("[resource]");
		} else {
			if (res->get_subindex() == 0) {
				int new_subindex = 1;
				if (used_indices.size()) {
					new_subindex = used_indices.back()->get() + 1;
				}
				res->set_subindex(new_subindex);
				used_indices.insert(new_subindex);
			}
			const int idx = res->get_subindex();
			file->store_line("[sub_resource type=" + _quoted(res->get_class()) + " id=" + itos(idx) + "]");
			if (replace_subresource_paths) {
				res->set_path(p_path + "::" + itos(idx), true);
			}
			internal_ids[res] = idx;
			res->set_edited(false);
		}

		_write_properties(res);

		if (E->next()) {
			file->store_line(String());
		}
	}

	if (packed_scene.is_valid()) {
		_write_scene(packed_scene->get_state());
	}

	file->flush();
	const Error ferr = file->get_error();
	memdelete(file);
	file = nullptr;

	DirAccessRef da = DirAccess::create_for_path(p_path);
	if (ferr != OK && ferr != ERR_FILE_EOF) {
		if (da) {
			da->remove(temp_path);
		}
		return ERR_CANT_CREATE;
	}
	ERR_FAIL_COND_V(!da, ERR_CANT_CREATE);
	if (da->rename(temp_path, p_path) != OK) {
		da->remove(temp_path);
		ERR_FAIL_V_MSG(ERR_CANT_CREATE, "Cannot replace file '" + p_path + "' with '" + temp_path + "'.");
	}
	return OK;
}

ResourceFormatSaverText *ResourceFormatSaverText::singleton = nullptr;

Error ResourceFormatSaverText::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	if (p_path.ends_with(".sct") && p_resource->get_class() != "PackedScene") {
		return ERR_FILE_UNRECOGNIZED;
	}
	ResourceFormatSaverTextInstance saver;
	return saver.save(p_path, p_resource, p_flags);
}

void ResourceFormatSaverText::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	if (p_resource->get_class() == "PackedScene") {
		p_extensions->push_back("tscn");
	} else {
		p_extensions->push_back("tres");
	}
}
