#ifndef RESOURCE_IMPORTER_H
#define RESOURCE_IMPORTER_H

#include "core/io/resource_loader.h"
#include "core/property_info.h"
#include "core/type_info.h"

class ResourceImporter;

// The format loader for source assets that the editor imported: a load of
// "res://icon.png" reads "res://icon.png.import" beside it and loads the
// imported file it names. Also the registry of importers. It has no class
// declaration of its own: to the registry and to scripts it is a
// ResourceFormatLoader.
class ResourceFormatImporter : public ResourceFormatLoader {
	struct PathAndType {
		String path;
		String type;
		String importer;
		String group_file;
		Variant metadata;
	};

	Error _get_path_and_type(const String &p_path, PathAndType &r_path_and_type, bool *r_valid = nullptr) const;

	static ResourceFormatImporter *singleton;

	struct SortImporterByName {
		bool operator()(const Ref<ResourceImporter> &p_a, const Ref<ResourceImporter> &p_b) const;
	};

	Vector<Ref<ResourceImporter>> importers;

public:
	static ResourceFormatImporter *get_singleton() { return singleton; }

	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	bool exists(const String &p_path) const override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	bool recognize_path(const String &p_path, const String &p_for_type = String()) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	bool is_import_valid(const String &p_path) const override;
	bool is_imported(const String &p_path) const override { return recognize_path(p_path); }
	int get_import_order(const String &p_path) const override;
	String get_import_group_file(const String &p_path) const override;

	Variant get_resource_metadata(const String &p_path) const;
	bool can_be_imported(const String &p_path) const;

	String get_internal_resource_path(const String &p_path) const;
	void get_internal_resource_path_list(const String &p_path, List<String> *r_paths);

	void add_importer(const Ref<ResourceImporter> &p_importer) { importers.push_back(p_importer); }
	void remove_importer(const Ref<ResourceImporter> &p_importer) { importers.erase(p_importer); }
	Ref<ResourceImporter> get_importer_by_name(const String &p_name) const;
	Ref<ResourceImporter> get_importer_by_extension(const String &p_extension) const;
	void get_importers_for_extension(const String &p_extension, List<Ref<ResourceImporter>> *r_importers);
	void get_importers(List<Ref<ResourceImporter>> *r_importers);

	String get_import_base_path(const String &p_for_file) const;
	bool are_import_settings_valid(const String &p_path) const;
	String get_import_settings_hash() const;

	ResourceFormatImporter();
	~ResourceFormatImporter() override;
};

// Base of the importers that turn a source asset into an engine resource.
// The editor drives them; the run time only reads what they wrote.
class ResourceImporter : public Reference {
	QNCLASS(ResourceImporter, Reference);

protected:
	static void _bind_methods();

public:
	// Virtual operations in their slot order.
	virtual String get_importer_name() const = 0;
	virtual String get_visible_name() const = 0;
	// Lower case: lookups compare them with lower-cased extensions.
	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	virtual String get_save_extension() const = 0;
	virtual String get_resource_type() const = 0;
	virtual float get_priority() const { return 1.0; }
	virtual int get_import_order() const { return 0; }

	struct ImportOption {
		PropertyInfo option;
		Variant default_value;

		ImportOption(const PropertyInfo &p_info, const Variant &p_default) :
				option(p_info),
				default_value(p_default) {}
		ImportOption() {}
	};

	virtual int get_preset_count() const { return 0; }
	virtual String get_preset_name(int p_idx) const { return String(); }

	virtual void get_import_options(List<ImportOption> *r_options, int p_preset = 0) const = 0;
	virtual bool get_option_visibility(const String &p_option, const Map<StringName, Variant> &p_options) const = 0;
	virtual String get_option_group_file() const { return String(); }

	virtual Error import(const String &p_source_file, const String &p_save_path, const Map<StringName, Variant> &p_options, List<String> *r_platform_variants, List<String> *r_gen_files = nullptr, Variant *r_metadata = nullptr) = 0;

	virtual Error import_group_file(const String &p_group_file, const Map<String, Map<StringName, Variant>> &p_source_file_options, const Map<String, String> &p_base_paths) { return ERR_UNAVAILABLE; }
	virtual bool are_import_settings_valid(const String &p_path) const { return true; }
	virtual String get_import_settings_string() const { return String(); }

	enum ImportOrder : int {
		IMPORT_ORDER_DEFAULT = 0,
		IMPORT_ORDER_SCENE = 100,
	};

	ResourceImporter() {}
};

VARIANT_ENUM_CAST(ResourceImporter::ImportOrder);

#endif // RESOURCE_IMPORTER_H
