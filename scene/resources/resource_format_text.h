#ifndef RESOURCE_FORMAT_TEXT_H
#define RESOURCE_FORMAT_TEXT_H

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/list.h"
#include "core/map.h"
#include "core/os/file_access.h"
#include "core/set.h"
#include "core/variant_parser.h"
#include "scene/resources/packed_scene.h"

// Reads one text scene (".tscn") or text resource (".tres") file in stages:
// one per external resource tag and per sub-resource section, then the main
// resource or the whole node part of a scene. Also answers the type,
// dependency and renaming queries, which read only the top of the file.
class ResourceInteractiveLoaderText : public ResourceInteractiveLoader {
	QNCLASS(ResourceInteractiveLoaderText, ResourceInteractiveLoader);
	friend class ResourceFormatLoaderText;

	bool translation_remapped = false;
	String source_path;
	String local_path;
	String error_message;

	FileAccess *file = nullptr;
	VariantParser::StreamFile stream;

	bool is_scene_file = false;
	String header_type;
	bool skip_external_loading = false;

	struct ExternalResourceEntry {
		Ref<Resource> resource;
		String path;
		String type;
	};
	Map<int, ExternalResourceEntry> ext_resource_table;
	Map<int, Ref<Resource>> int_resources;

	int stage_count = 0;
	int stage = 0;

	VariantParser::Tag current_tag;
	int line_number = 0;
	VariantParser::ResourceParser reference_parser;

	Error error = OK;
	Ref<Resource> main_resource;

	void _printerr();
	// Resolves a path written in an ext_resource tag against the directory
	// of p_file; false when the result would leave the project and user
	// folders.
	static bool _resolve_path(const String &p_file, String &r_path);

	Ref<PackedScene> _parse_node_tag(VariantParser::ResourceParser &p_parser);

	Error _parse_ext_resource(VariantParser::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err_str);
	Error _parse_sub_resource(VariantParser::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err_str);
	static Error _parse_ext_resources(void *p_self, VariantParser::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err_str);
	static Error _parse_sub_resources(void *p_self, VariantParser::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err_str);

	// Conversion into the binary format: references become placeholders, so
	// nothing the file names is loaded.
	class DummyResource : public Resource {};

	struct DummyReadData {
		Map<Ref<Resource>, int> external_resources;
		Map<int, Ref<Resource>> rev_external_resources;
		Set<Ref<Resource>> sub_resource_set;
		Map<int, Ref<Resource>> sub_resource_map;
	};

	static Error _parse_sub_resource_dummys(void *p_self, VariantParser::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err_str);
	static Error _parse_ext_resource_dummys(void *p_self, VariantParser::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err_str);
	Error _save_as_binary(const String &p_path, FileAccess *p_wf, const String &p_temp_path, DummyReadData &p_data);

public:
	void set_local_path(const String &p_local_path) override { local_path = p_local_path; }
	Ref<Resource> get_resource() override { return main_resource; }
	Error poll() override;
	int get_stage() const override { return stage; }
	int get_stage_count() const override { return stage_count; }
	void set_translation_remapped(bool p_remapped) override { translation_remapped = p_remapped; }

	// Takes ownership of the file.
	void open(FileAccess *p_file, bool p_skip_first_tag = false);
	// Converts the opened text into a binary resource file at p_path; the
	// file argument is not used.
	Error save_as_binary(FileAccess *p_f, const String &p_path);
	String recognize(FileAccess *p_file);
	void get_dependencies(FileAccess *p_file, List<String> *p_dependencies, bool p_add_types);
	Error rename_dependencies(FileAccess *p_file, const String &p_path, const Map<String, String> &p_map);

	ResourceInteractiveLoaderText() {}
	~ResourceInteractiveLoaderText() override;
};

class ResourceFormatLoaderText : public ResourceFormatLoader {
	QNCLASS(ResourceFormatLoaderText, ResourceFormatLoader);

public:
	static ResourceFormatLoaderText *singleton;
	static Error convert_file_to_binary(const String &p_src_path, const String &p_dst_path);

	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override { return true; }
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	Error rename_dependencies(const String &p_path, const Map<String, String> &p_map) override;

	ResourceFormatLoaderText() { singleton = this; }
	// The static pointer never outlives the plug-in.
	~ResourceFormatLoaderText() {
		if (singleton == this) {
			singleton = nullptr;
		}
	}
};

// One save of one resource into a text file.
class ResourceFormatSaverTextInstance {
	String local_path;
	Ref<PackedScene> packed_scene;
	bool replace_subresource_paths = false;
	bool relative_paths = false;
	bool bundle_resources = false;
	bool omit_editor_properties = false;

	FileAccess *file = nullptr;

	struct NonPersistentProperty {
		Ref<Resource> owner;
		StringName property;
		bool operator<(const NonPersistentProperty &p_other) const { return owner == p_other.owner ? property < p_other.property : owner < p_other.owner; }
	};
	Map<NonPersistentProperty, Ref<Resource>> non_persistent_values;

	Set<Ref<Resource>> resource_set;
	// Resources whose properties the scan is walking: meeting one again
	// closes a cycle, which must end the scan.
	Set<Ref<Resource>> resources_in_scan;
	List<Ref<Resource>> resource_order;
	Map<Ref<Resource>, int> external_ids;
	Map<Ref<Resource>, int> internal_ids;

	void _find_resources(const Variant &p_variant, bool p_main = false);
	String _write_resource(const Ref<Resource> &p_resource);
	static String _write_resources(void *p_userdata, const RefPtr &p_resource);
	String _value_text(const Variant &p_value);
	void _write_properties(const Ref<Resource> &p_resource);
	void _write_scene(const Ref<SceneState> &p_state);

public:
	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0);
};

class ResourceFormatSaverText : public ResourceFormatSaver {
	QNCLASS(ResourceFormatSaverText, ResourceFormatSaver);

public:
	static ResourceFormatSaverText *singleton;

	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const Ref<Resource> &p_resource) const override { return true; }
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;

	ResourceFormatSaverText() { singleton = this; }
	// The static pointer never outlives the plug-in.
	~ResourceFormatSaverText() {
		if (singleton == this) {
			singleton = nullptr;
		}
	}
};

#endif // RESOURCE_FORMAT_TEXT_H
