// Finding and loading the project, and the text and binary settings files.

#include "core/project_settings.h"

#include "core/class_db.h"
#include "core/io/compression.h"
#include "core/io/file_access_pack.h"
#include "core/io/marshalls.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/variant_parser.h"
#include "core/variant_writer.h"

// --- loading ---

bool ProjectSettings::_load_resource_pack(const String &p_pack, bool p_replace_files, int p_offset) {
	PackedData *packs = PackedData::get_singleton();
	if (!packs || packs->is_disabled()) {
		return false;
	}
	if (packs->add_pack(p_pack, p_replace_files, p_offset) != OK) {
		return false;
	}
	// Directory listings under "res://" now see the packs' contents.
	DirAccess::make_default<DirAccessPack>(DirAccess::ACCESS_RESOURCES);
	using_datapack = true;
	return true;
}

uint64_t ProjectSettings::_project_file_time() const {
	// Asked only of a file that is there: a project without a text file
	// (one read from "project.binary", or a folder not known yet) has no
	// time, which is no error.
	const String project_file = get_resource_path().plus_file("project.quarn");
	return FileAccess::exists(project_file) ? FileAccess::get_modified_time(project_file) : 0;
}

void ProjectSettings::_convert_to_last_version(int p_from_version) {
	if (p_from_version > 3) {
		return;
	}
	// Before version 4 an action was only its array of events.
	MutexLock<Mutex> lock(mutex);
	for (Map<StringName, SettingRecord>::Element *E = props.front(); E; E = E->next()) {
		Variant &value = E->get().value;
		if (String(E->key()).begins_with("input/") && value.get_type() == Variant::ARRAY) {
			const Array events = value;
			Dictionary action;
			action["deadzone"] = Variant(0.5f);
			action["events"] = events;
			value = action;
		}
	}
}

Error ProjectSettings::_load_settings_text(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		// A file that exists but cannot be read is reported as what it is,
		// so that it is not taken for a missing one.
		return err == OK ? ERR_FILE_CANT_OPEN : err;
	}

	VariantParser::StreamFile stream(f);
	String assign;
	Variant value;
	VariantParser::Tag next_tag;
	int lines = 0;
	String error_text;
	String section;
	int config_version = 0;

	while (true) {
		assign = String();
		next_tag.fields.clear();
		next_tag.name = String();
		bool quoted_key = false;

		err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, nullptr, true, &quoted_key);
		if (err == ERR_FILE_EOF) {
			memdelete(f);
			_convert_to_last_version(config_version);
			last_save_time = _project_file_time();
			return OK;
		}
		if (err != OK) {
			ERR_PRINT("Error parsing " + p_path + " at line " + itos(lines) + ": " + error_text + " File might be corrupted.");
			memdelete(f);
			return err;
		}

		// A quoted key is an assignment even when empty.
		if (!assign.empty() || quoted_key) {
			// The bare top-level keys of the file's head; the same names
			// quoted are settings of their own.
			if (section.empty() && !quoted_key && assign == "config_version") {
				config_version = value;
				if (config_version > CONFIG_VERSION) {
					memdelete(f);
					ERR_FAIL_V_MSG(ERR_FILE_CANT_OPEN, vformat("Can't open project at '%s', its `config_version` (%d) is from a more recent and incompatible version of the engine. Expected config version: %d.", p_path, config_version, CONFIG_VERSION));
				}
			} else if (section.empty() && !quoted_key && assign == "custom_features") {
				_set("_custom_features", value);
			} else if (section.empty()) {
				_set(assign, value);
			} else {
				_set(section + "/" + assign, value);
			}
		} else if (!next_tag.name.empty()) {
			section = next_tag.name;
		}
	}
}

Error ProjectSettings::_read_binary_entries(FileAccess *p_file, const String &p_path) {
	// Every length is checked against what the file still holds before
	// anything is allocated for it.
	const uint64_t file_len = p_file->get_len();
	auto remaining = [&]() { return file_len - p_file->get_position(); };

	ERR_FAIL_COND_V_MSG(remaining() < 4, ERR_FILE_CORRUPT, "Truncated binary project settings file '" + p_path + "'.");
	const uint32_t count = p_file->get_32();
	// An entry takes at least its two length words.
	ERR_FAIL_COND_V_MSG(uint64_t(count) * 8 > remaining(), ERR_FILE_CORRUPT, "Corrupted binary project settings file '" + p_path + "': it cannot hold " + itos(count) + " entries.");

	Vector<uint8_t> buffer;
	for (uint32_t i = 0; i < count; i++) {
		ERR_FAIL_COND_V_MSG(remaining() < 4, ERR_FILE_CORRUPT, "Truncated binary project settings file '" + p_path + "'.");
		const uint32_t key_len = p_file->get_32();
		ERR_FAIL_COND_V_MSG(uint64_t(key_len) + 4 > remaining(), ERR_FILE_CORRUPT, "Truncated binary project settings file '" + p_path + "'.");
		ERR_FAIL_COND_V(buffer.resize(key_len) != OK, ERR_OUT_OF_MEMORY);
		p_file->get_buffer(buffer.ptrw(), key_len);
		String key;
		key.parse_utf8((const char *)buffer.ptr(), key_len);

		const uint32_t value_len = p_file->get_32();
		ERR_FAIL_COND_V_MSG(value_len > remaining() || value_len > INT32_MAX, ERR_FILE_CORRUPT, "Truncated binary project settings file '" + p_path + "'.");
		ERR_FAIL_COND_V(buffer.resize(value_len) != OK, ERR_OUT_OF_MEMORY);
		p_file->get_buffer(buffer.ptrw(), value_len);

		// Whole objects only of the input event classes, which the action
		// settings hold: nothing else may be made from a settings file.
		Variant value;
		const Error err = decode_variant(value, buffer.ptr(), int(value_len), nullptr, true, 0, [](const StringName &p_class) {
			return ClassDB::is_parent_class(p_class, "InputEvent");
		});
		ERR_CONTINUE_MSG(err != OK, "Error decoding property: " + key + ".");
		_set(key, value);
	}
	return OK;
}

Error ProjectSettings::_load_settings_binary(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return err == OK ? ERR_FILE_CANT_OPEN : err;
	}

	uint8_t hdr[4] = { 0, 0, 0, 0 };
	f->get_buffer(hdr, 4);
	if (hdr[0] != 'E' || hdr[1] != 'C' || hdr[2] != 'F' || hdr[3] != 'G') {
		memdelete(f);
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "Corrupted header in binary project.binary (not ECFG).");
	}

	err = _read_binary_entries(f, p_path);
	memdelete(f);
	return err;
}

Error ProjectSettings::_load_settings_text_or_binary(const String &p_text_path, const String &p_binary_path) {
	const Error binary_err = _load_settings_binary(p_binary_path);
	if (binary_err == OK) {
		return OK;
	}
	if (binary_err != ERR_FILE_NOT_FOUND) {
		ERR_PRINT("Couldn't load file '" + p_binary_path + "', error code " + itos(binary_err) + ".");
	}

	const Error err = _load_settings_text(p_text_path);
	if (err != OK && err != ERR_FILE_NOT_FOUND) {
		ERR_PRINT("Couldn't load file '" + p_text_path + "', error code " + itos(err) + ".");
	}
	// A binary file that is here but broken is the project's failure, not a
	// missing project, when no text file stands in for it.
	if (err == ERR_FILE_NOT_FOUND && binary_err != ERR_FILE_NOT_FOUND) {
		return binary_err;
	}
	return err;
}

Error ProjectSettings::_setup(const String &p_path, const String &p_main_pack, bool p_upwards, bool p_ignore_override) {
	OS *os = OS::get_singleton();
	const String resource_dir = os ? os->get_resource_dir() : String();
	if (!resource_dir.empty()) {
		resource_path = resource_dir.replace("\\", "/");
		if (resource_path.length() && resource_path[resource_path.length() - 1] == '/') {
			resource_path = resource_path.substr(0, resource_path.length() - 1);
		}
	}

	// Stand-in until the remote file system client: a project served by a
	// connected "--remote-fs" loads the res:// pair and "res://override.cfg"
	// here, before any pack or folder is searched.

	if (!p_main_pack.empty()) {
		const bool ok = _load_resource_pack(p_main_pack);
		ERR_FAIL_COND_V_MSG(!ok, ERR_CANT_OPEN, "Cannot open resource pack '" + p_main_pack + "'.");

		const Error err = _load_settings_text_or_binary("res://project.quarn", "res://project.binary");
		if (err == OK && !p_ignore_override) {
			_load_settings_text(p_main_pack.get_base_dir().plus_file("override.cfg"));
		}
		return err;
	}

	// A pack inside or named after the executable makes an exported game.
	// The editor edits a project folder: it never takes a pack found this
	// way (one planted in the working folder would stand in for the
	// project).
	const String exec_path = os ? os->get_executable_path().replace("\\", "/") : String();
	if (!exec_path.empty() && !p_ignore_override) {
		const String exec_dir = exec_path.get_base_dir();
		const String exec_filename = exec_path.get_file();
		const String exec_basename = exec_filename.get_basename();
		const String bundle_dir = os->get_bundle_resource_dir();

		bool found = _load_resource_pack(exec_path);
		const String candidates[] = {
			bundle_dir.plus_file(exec_basename + ".pck"),
			bundle_dir.plus_file(exec_filename + ".pck"),
			exec_dir.plus_file(exec_basename + ".pck"),
			exec_dir.plus_file(exec_filename + ".pck"),
			exec_basename + ".pck",
			exec_filename + ".pck",
		};
		for (int i = 0; !found && i < 6; i++) {
			found = _load_resource_pack(candidates[i]);
		}

		if (found) {
			const Error err = _load_settings_text_or_binary("res://project.quarn", "res://project.binary");
			if (err == OK) {
				_load_settings_text(exec_dir.plus_file("override.cfg"));
			}
			return err;
		}
	}

	if (!resource_dir.empty()) {
		const Error err = _load_settings_text_or_binary("res://project.quarn", "res://project.binary");
		if (err == OK && !p_ignore_override) {
			_load_settings_text("res://override.cfg");
		}
		return err;
	}

	DirAccessRef d = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	ERR_FAIL_COND_V_MSG(!d, ERR_CANT_CREATE, "Cannot create DirAccess for path '" + p_path + "'.");
	d->change_dir(p_path);

	String current_dir = d->get_current_dir();
	String candidate = current_dir;
	bool found = false;
	Error err;

	while (true) {
		err = _load_settings_text_or_binary(current_dir.plus_file("project.quarn"), current_dir.plus_file("project.binary"));
		if (err == OK) {
			if (!p_ignore_override) {
				_load_settings_text(current_dir.plus_file("override.cfg"));
			}
			candidate = current_dir;
			found = true;
			break;
		}
		// A project file that is here but unusable ends the search: the
		// project asked for is this one, not one in a folder further up.
		if (err != ERR_FILE_NOT_FOUND || !p_upwards) {
			break;
		}
		d->change_dir("..");
		if (d->get_current_dir() == current_dir) {
			break; // The root.
		}
		current_dir = d->get_current_dir();
	}

	resource_path = candidate.replace("\\", "/");
	if (!found) {
		return err;
	}
	if (resource_path.length() && resource_path[resource_path.length() - 1] == '/') {
		resource_path = resource_path.substr(0, resource_path.length() - 1);
	}
	// The loads above ran before the folder was known: the time the editor
	// compares against is that of the project file found.
	last_save_time = _project_file_time();
	return OK;
}

namespace {

// The process-wide compression settings take a project's value only inside
// the range the codecs accept; anything else keeps the current value.
void _apply_compression_level(int &r_target, const Variant &p_value, int p_min, int p_max, const char *p_setting) {
	const int level = p_value;
	if (p_value.get_type() != Variant::INT || level < p_min || level > p_max) {
		ERR_PRINT(String("Project setting \"") + p_setting + "\" must be an integer from " + itos(p_min) + " to " + itos(p_max) + "; keeping " + itos(r_target) + ".");
		return;
	}
	r_target = level;
}

} // namespace

Error ProjectSettings::setup(const String &p_path, const String &p_main_pack, bool p_upwards, bool p_ignore_override) {
	const Error err = _setup(p_path, p_main_pack, p_upwards, p_ignore_override);
	if (err == OK) {
		const String custom_settings = _GLOBAL_DEF("application/config/project_settings_override", "");
		if (!custom_settings.empty()) {
			_load_settings_text(custom_settings);
		}
	}

	project_data_dir_name = (bool(get_setting("application/config/use_hidden_project_data_directory")) ? "." : "") + PROJECT_DATA_DIR_NAME_SUFFIX;

	Compression::zstd_long_distance_matching = get_setting("compression/formats/zstd/long_distance_matching");
	_apply_compression_level(Compression::zstd_level, get_setting("compression/formats/zstd/compression_level"), 1, 22, "compression/formats/zstd/compression_level");
	_apply_compression_level(Compression::zstd_window_log_size, get_setting("compression/formats/zstd/window_log_size"), 10, 30, "compression/formats/zstd/window_log_size");
	_apply_compression_level(Compression::zlib_level, get_setting("compression/formats/zlib/compression_level"), -1, 9, "compression/formats/zlib/compression_level");
	_apply_compression_level(Compression::gzip_level, get_setting("compression/formats/gzip/compression_level"), -1, 9, "compression/formats/gzip/compression_level");

	return err;
}

bool ProjectSettings::is_using_datapack() const {
	return using_datapack;
}

// --- saving ---

namespace {

// Files are written beside their target under a temporary name and moved
// over it only once they are whole, so that a failed save never leaves the
// project with half a settings file.
String _temp_path_of(const String &p_host_path) {
	return p_host_path + ".tmp";
}

Error _finish_save(FileAccess *p_file, const String &p_host_path) {
	p_file->flush();
	const bool failed = p_file->get_error() == ERR_FILE_CANT_WRITE;
	memdelete(p_file);

	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	if (failed) {
		if (da) {
			da->remove(_temp_path_of(p_host_path));
		}
		ERR_FAIL_V_MSG(ERR_FILE_CANT_WRITE, "Couldn't write '" + p_host_path + "'; it keeps its previous content.");
	}
	ERR_FAIL_COND_V(!da, ERR_CANT_CREATE);
	const Error err = da->rename(_temp_path_of(p_host_path), p_host_path);
	if (err != OK) {
		da->remove(_temp_path_of(p_host_path));
		ERR_FAIL_V_MSG(ERR_FILE_CANT_WRITE, "Couldn't move the saved settings over '" + p_host_path + "'.");
	}
	return OK;
}

// The section part of a name as the text format can write it in a header:
// "[" name "]" reads back only when not empty and without a "]", edge
// blanks or line breaks.
bool _is_writable_section(const String &p_section) {
	if (p_section.empty() || p_section.find("]") != -1 || p_section.strip_edges() != p_section) {
		return false;
	}
	for (int i = 0; i < p_section.length(); i++) {
		if (p_section[i] < 32) {
			return false;
		}
	}
	return true;
}

// A key as the text format writes it. An empty key and, at the top level,
// the names that a bare key gives a meaning of its own are quoted: the
// reader takes a quoted key as a setting's name whatever it holds.
String _encode_key(const String &p_key, bool p_top_level) {
	if (p_key.empty() || (p_top_level && (p_key == "config_version" || p_key == "custom_features"))) {
		return "\"" + p_key + "\"";
	}
	return p_key.property_name_encode();
}

Error _store_text(void *p_file, const String &p_text) {
	static_cast<FileAccess *>(p_file)->store_string(p_text);
	return OK;
}

} // namespace

Variant ProjectSettings::_value_to_save(const String &p_name, const CustomMap &p_custom) const {
	const CustomMap::Element *C = p_custom.find(p_name);
	return C ? C->get() : get_setting(p_name);
}

Error ProjectSettings::_save_settings_text(const String &p_path, const Map<String, List<String>> &p_props, const CustomMap &p_custom, const String &p_custom_features) {
	const String host_path = globalize_path(p_path);
	Error err;
	FileAccess *file = FileAccess::open(_temp_path_of(host_path), FileAccess::WRITE, &err);
	ERR_FAIL_COND_V_MSG(err != OK, err, "Couldn't save project.quarn - " + p_path + ".");

	file->store_line("; Engine configuration file.");
	file->store_line("; It's best edited using the editor UI and not directly,");
	file->store_line("; since the parameters that go here are not all obvious.");
	file->store_line(";");
	file->store_line("; Format:");
	file->store_line(";   [section] ; section goes between []");
	file->store_line(";   param=value ; assign values to parameters");
	file->store_line("");

	file->store_string("config_version=" + itos(CONFIG_VERSION) + "\n");
	if (!p_custom_features.empty()) {
		file->store_string("custom_features=\"" + p_custom_features.c_escape_multiline() + "\"\n");
	}
	file->store_string("\n");

	for (const Map<String, List<String>>::Element *E = p_props.front(); E; E = E->next()) {
		if (E != p_props.front()) {
			file->store_string("\n");
		}
		if (!E->key().empty()) {
			file->store_string("[" + E->key() + "]\n\n");
		}
		for (const List<String>::Element *F = E->get().front(); F; F = F->next()) {
			const String key = F->get();
			const String name = E->key().empty() ? key : E->key() + "/" + key;
			file->store_string(_encode_key(key, E->key().empty()));
			file->store_string("=");
			VariantWriter::write(_value_to_save(name, p_custom), _store_text, file, nullptr, nullptr);
			file->store_string("\n");
		}
	}

	return _finish_save(file, host_path);
}

Error ProjectSettings::_save_settings_binary(const String &p_path, const Map<String, List<String>> &p_props, const CustomMap &p_custom, const String &p_custom_features) {
	const String host_path = globalize_path(p_path);
	Error err;
	FileAccess *file = FileAccess::open(_temp_path_of(host_path), FileAccess::WRITE, &err);
	ERR_FAIL_COND_V_MSG(err != OK, err, "Couldn't save project.binary at " + p_path + ".");

	const uint8_t hdr[4] = { 'E', 'C', 'F', 'G' };
	file->store_buffer(hdr, 4);

	int count = 0;
	for (const Map<String, List<String>>::Element *E = p_props.front(); E; E = E->next()) {
		count += E->get().size();
	}

	// A failed encoding leaves no file behind: the temporary one goes.
	auto abandon = [&]() {
		memdelete(file);
		DirAccessRef da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
		if (da) {
			da->remove(_temp_path_of(host_path));
		}
	};

	Vector<uint8_t> buff;
	auto store_entry = [&](const String &p_key, const Variant &p_value) -> Error {
		int len = 0;
		Error e = encode_variant(p_value, nullptr, len, true);
		if (e == OK && buff.resize(len) != OK) {
			e = ERR_OUT_OF_MEMORY;
		}
		if (e == OK) {
			e = encode_variant(p_value, buff.ptrw(), len, true);
		}
		if (e != OK) {
			return e;
		}
		const CharString utf8 = p_key.utf8();
		file->store_32(uint32_t(utf8.length()));
		file->store_buffer((const uint8_t *)utf8.get_data(), utf8.length());
		file->store_32(uint32_t(len));
		file->store_buffer(buff.ptr(), len);
		return OK;
	};

	if (!p_custom_features.empty()) {
		file->store_32(uint32_t(count + 1));
		err = store_entry("_custom_features", p_custom_features);
		if (err != OK) {
			abandon();
			ERR_FAIL_V(err);
		}
	} else {
		file->store_32(uint32_t(count));
	}

	for (const Map<String, List<String>>::Element *E = p_props.front(); E; E = E->next()) {
		for (const List<String>::Element *F = E->get().front(); F; F = F->next()) {
			const String key = E->key().empty() ? F->get() : E->key() + "/" + F->get();
			err = store_entry(key, _value_to_save(key, p_custom));
			if (err != OK) {
				abandon();
				ERR_FAIL_COND_V_MSG(err != OK, ERR_INVALID_DATA, "Error when trying to encode Variant.");
			}
		}
	}

	return _finish_save(file, host_path);
}

Error ProjectSettings::save_custom(const String &p_path, const CustomMap &p_custom, const Vector<String> &p_custom_features, bool p_merge_with_current) {
	ERR_FAIL_COND_V_MSG(p_path == "", ERR_INVALID_PARAMETER, "Project settings save path cannot be empty.");

	Vector<OrderedName> entries;
	{
		MutexLock<Mutex> lock(mutex);
		if (p_merge_with_current) {
			for (const Map<StringName, SettingRecord>::Element *E = props.front(); E; E = E->next()) {
				const SettingRecord &record = E->get();
				const String name = E->key();
				if (record.hide_from_editor || p_custom.has(name) || record.value == record.initial) {
					continue;
				}
				OrderedName entry;
				entry.name = name;
				entry.order = record.order;
				entries.push_back(entry);
			}
		}
		for (const CustomMap::Element *E = p_custom.front(); E; E = E->next()) {
			const Map<StringName, SettingRecord>::Element *P = props.find(E->key());
			OrderedName entry;
			entry.name = E->key();
			entry.order = P ? P->get().order : CUSTOM_SETTING_ORDER;
			entries.push_back(entry);
		}
	}
	entries.sort();

	Map<String, List<String>> sections;
	for (int i = 0; i < entries.size(); i++) {
		if (i > 0 && entries[i] == entries[i - 1]) {
			continue;
		}
		const String &name = entries[i].name;
		String section;
		String key = name;
		const int div = name.find("/");
		if (div != -1) {
			section = name.substr(0, div);
			key = name.substr(div + 1, name.length() - div - 1);
		}
		// A section its header cannot carry goes to the head of the file
		// under the full name, which reads back the same.
		if (div != -1 && !_is_writable_section(section)) {
			section = String();
			key = name;
		}
		sections[section].push_back(key);
	}

	String custom_features;
	for (int i = 0; i < p_custom_features.size(); i++) {
		if (i > 0) {
			custom_features += ",";
		}
		custom_features += p_custom_features[i].strip_edges().replace("\"", "");
	}

	if (p_path.ends_with(".quarn") || p_path.ends_with("override.cfg")) {
		return _save_settings_text(p_path, sections, p_custom, custom_features);
	} else if (p_path.ends_with(".binary")) {
		return _save_settings_binary(p_path, sections, p_custom, custom_features);
	}
	ERR_FAIL_V_MSG(ERR_FILE_UNRECOGNIZED, "Unknown config file format: " + p_path + ".");
}

Error ProjectSettings::save() {
	const String path = get_resource_path().plus_file("project.quarn");
	const Error err = save_custom(path);
	if (err == OK) {
		last_save_time = FileAccess::get_modified_time(path);
	}
	return err;
}
