#ifndef RESOURCE_FORMAT_BINARY_H
#define RESOURCE_FORMAT_BINARY_H

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/list.h"
#include "core/map.h"
#include "core/os/file_access.h"
#include "core/property_info.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/vector.h"

// Reads one binary resource file ("RSRC", or "RSCC" when block-compressed)
// in stages: one per external dependency, then one per stored resource; the
// last stage builds the main resource.
class ResourceInteractiveLoaderBinary : public ResourceInteractiveLoader {
	QNCLASS(ResourceInteractiveLoaderBinary, ResourceInteractiveLoader);

	friend class ResourceFormatLoaderBinary;

	bool translation_remapped = false;
	String file_path;
	String resource_path;
	String main_type;
	Ref<Resource> main_resource;
	uint32_t format_version = 0;
	FileAccess *file = nullptr;
	uint64_t import_metadata_offset = 0;
	Vector<char> string_buffer;
	List<Ref<Resource>> held_resources;
	Vector<StringName> string_table;

	struct ExtResource {
		String path;
		String type;
	};
	Vector<ExtResource> external_resources;

	struct IntResource {
		String path;
		uint64_t offset = 0;
	};
	Vector<IntResource> internal_resources;

	Map<String, String> path_remaps;

	Error error = OK;
	int stage = 0;

	uint64_t file_len = 0;    // Of the (decompressed) stream.
	bool read_failed = false; // Set by the reading primitives on bad data.
	String building_path;     // Path of the record being read, while it is.

	// Bytes between the read position and the end of the file; every count
	// and length read from the file is checked against it.
	uint64_t _remaining();

	// The reader's own count of its position, kept by the reads below so the
	// checks need not ask the file on each read. It never falls below the
	// real position (a short read at the end or on a broken block still
	// counts in full), so a length within file_len - read_pos surely fits;
	// any other is checked against the real position by _remaining().
	uint64_t read_pos = 0;
	bool _surely_fits(uint64_t p_bytes) const;
	void _seek(uint64_t p_position);
	uint8_t _get_8() {
		read_pos += 1;
		return file->get_8();
	}
	uint16_t _get_16() {
		read_pos += 2;
		return file->get_16();
	}
	uint32_t _get_32() {
		read_pos += 4;
		return file->get_32();
	}
	uint64_t _get_64() {
		read_pos += 8;
		return file->get_64();
	}
	real_t _get_real() {
		read_pos += 4; // Reals are stored as 32-bit floats.
		return file->get_real();
	}
	double _get_double() {
		read_pos += 8;
		return file->get_double();
	}
	int64_t _get_buffer(uint8_t *p_dst, int64_t p_length) {
		if (p_length > 0) {
			read_pos += uint64_t(p_length);
		}
		return file->get_buffer(p_dst, p_length);
	}
	template <class T>
	Error _read_array(uint32_t p_count, PoolVector<T> &r_array);
	template <class T>
	Error _read_pool(uint32_t p_count, Variant &r_v);
	bool _read_string(String &r_string, uint32_t p_length);
	// The text of p_len bytes of UTF-8 without a zero byte.
	void _make_string(const char *p_utf8, int p_len, String &r_string);
	// Short ASCII texts read lately, by hash: repeated keys share a buffer.
	enum {
		SHORT_STRINGS = 64,
		SHORT_STRING_LENGTH = 32,
	};
	String short_strings[SHORT_STRINGS];
	Error _parse_variant(Variant &r_v, int p_depth);
	// The absolute, localized path of an external reference, or "" when the
	// path leaves the project and user folders.
	String _resolve_external_path(const String &p_path) const;

public:
	// Arrays and dictionaries nested deeper than this are refused as corrupt.
	static const int MAX_NESTING = 128;

	virtual void set_local_path(const String &p_local_path) override;
	virtual Ref<Resource> get_resource() override;
	virtual Error poll() override;
	virtual int get_stage() const override;
	virtual int get_stage_count() const override;
	virtual void set_translation_remapped(bool p_remapped) override;

	void set_remaps(const Map<String, String> &p_remaps) { path_remaps = p_remaps; }
	void open(FileAccess *p_f);
	String recognize(FileAccess *p_f);
	void get_dependencies(FileAccess *p_f, List<String> *p_dependencies, bool p_add_types);

	Error parse_variant(Variant &r_v);
	String get_unicode_string();
	StringName _get_string();
	void _advance_padding(uint32_t p_len);

	Error get_error() const { return error; }

	ResourceInteractiveLoaderBinary() {}
	~ResourceInteractiveLoaderBinary() override;
};

// The core formats have no class declaration of their own: to the registry
// and to scripts they are a ResourceFormatLoader and a ResourceFormatSaver.
class ResourceFormatLoaderBinary : public ResourceFormatLoader {
public:
	virtual Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	virtual void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	virtual bool handles_type(const String &p_type) const override;
	virtual String get_resource_type(const String &p_path) const override;
	virtual void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	virtual Error rename_dependencies(const String &p_path, const Map<String, String> &p_map) override;
};

// One save: walks the resource graph, then writes header, tables and records.
class ResourceFormatSaverBinaryInstance {
	String save_dir;
	String save_path;
	bool relative_paths = false;
	bool bundle_resources = false;
	bool omit_editor_properties = false;
	bool big_endian = false;
	bool replace_subresource_paths = false;
	FileAccess *file = nullptr;
	Set<Ref<Resource>> internal_set;

	struct NonPersistentKey {
		Ref<Resource> base;
		StringName property;
		bool operator<(const NonPersistentKey &p_key) const { return base == p_key.base ? property < p_key.property : base < p_key.base; }
	};
	Map<NonPersistentKey, Ref<Resource>> non_persistent_values;

	Map<StringName, int> string_indexes;
	Vector<StringName> strings;
	Map<Ref<Resource>, int> external_resources;
	List<Ref<Resource>> internal_list;

	// Resources whose walk has begun and not ended: meeting one again is a
	// cycle, which the walk does not follow.
	Set<Ref<Resource>> walking;

	struct Property {
		int name_idx = 0;
		Variant value;
		PropertyInfo pi;
	};
	struct ResourceData {
		String type;
		List<Property> properties;
	};

	// p_written: the resources whose records precede the one being written
	// (null: no such check); a reference to a stored resource outside it is
	// a cycle and is written empty.
	static Error _write_variant_impl(FileAccess *f, const Variant &p_property, const Set<Ref<Resource>> &p_internal_set, const Map<Ref<Resource>, int> &p_external_resources, const Map<StringName, int> &p_string_indexes, const Set<Ref<Resource>> *p_written, const String &p_save_path);

public:
	// Bit of a property's usage: its resource value is made by its owner on
	// demand and is stored inside the file without being walked.
	static const uint32_t PROPERTY_USAGE_RESOURCE_NOT_PERSISTENT = 1u << 24;

	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0);

	// Returns OK, or ERR_INVALID_DATA when a value (or one nested in it) had
	// no encoding; such a value is not written and the stream is unreadable
	// past it.
	static Error write_variant(FileAccess *f, const Variant &p_property, const Set<Ref<Resource>> &p_internal_set, const Map<Ref<Resource>, int> &p_external_resources, const Map<StringName, int> &p_string_indexes);
	Error _write_variant(const Variant &p_property, const PropertyInfo &p_hint = PropertyInfo());
	static void save_unicode_string(FileAccess *f, const String &p_string, bool p_bit_on_len = false);
	static void _pad_buffer(FileAccess *f, int p_bytes);
	void _find_resources(const Variant &p_variant, bool p_main = false);
	int get_string_index(const String &p_string);
};

class ResourceFormatSaverBinary : public ResourceFormatSaver {
public:
	static ResourceFormatSaverBinary *singleton;

	virtual Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	virtual bool recognize(const Ref<Resource> &p_resource) const override;
	virtual void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;

	ResourceFormatSaverBinary();
	~ResourceFormatSaverBinary() override;
};

#endif // RESOURCE_FORMAT_BINARY_H
