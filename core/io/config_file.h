#ifndef CONFIG_FILE_H
#define CONFIG_FILE_H

#include "core/error_list.h"
#include "core/list.h"
#include "core/ordered_hash_map.h"
#include "core/reference.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/variant_parser.h"

class FileAccess;

// Named sections of key = value pairs, kept in insertion order, read from and
// written to a small sectioned text file whose values use the text value
// syntax, plain or AES-256 encrypted. No stored value is null: storing null
// erases.
class ConfigFile : public Reference {
	QNCLASS(ConfigFile, Reference);

	OrderedHashMap<String, OrderedHashMap<String, Variant>> values;

	PoolStringArray _get_sections() const;
	PoolStringArray _get_section_keys(const String &p_section) const;

protected:
	static void _bind_methods();

public:
	void set_value(const String &p_section, const String &p_key, const Variant &p_value);
	Variant get_value(const String &p_section, const String &p_key, Variant p_default = Variant()) const;

	bool has_section(const String &p_section) const;
	bool has_section_key(const String &p_section, const String &p_key) const;

	// Both append to the caller's list without emptying it first.
	void get_sections(List<String> *r_sections) const;
	void get_section_keys(const String &p_section, List<String> *r_keys) const;

	void erase_section(const String &p_section);
	// Keeps the section, even when it becomes empty.
	void erase_section_key(const String &p_section, const String &p_key);

	void clear();

	Error save(const String &p_path);
	Error save_encrypted(const String &p_path, const Vector<uint8_t> &p_key);
	Error save_encrypted_pass(const String &p_path, const String &p_pass);

	// Loading merges into the present content; it never clears it.
	Error load(const String &p_path);
	Error load_encrypted(const String &p_path, const Vector<uint8_t> &p_key);
	Error load_encrypted_pass(const String &p_path, const String &p_pass);
	Error parse(const String &p_data);

	// Write or read the text, then close and free the file.
	Error _internal_save(FileAccess *file);
	Error _internal_load(const String &p_path, FileAccess *f);
	// p_path only names the source in messages.
	Error _parse(const String &p_path, VariantParser::Stream *p_stream);

	ConfigFile() {}
};

#endif // CONFIG_FILE_H
