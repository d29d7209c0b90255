#include "core/io/config_file.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/io/file_access_encrypted.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/variant_writer.h"

PoolStringArray ConfigFile::_get_sections() const {
	List<String> s;
	get_sections(&s);
	PoolStringArray arr;
	for (const List<String>::Element *E = s.front(); E; E = E->next()) {
		arr.push_back(E->get());
	}
	return arr;
}

PoolStringArray ConfigFile::_get_section_keys(const String &p_section) const {
	List<String> s;
	get_section_keys(p_section, &s);
	PoolStringArray arr;
	for (const List<String>::Element *E = s.front(); E; E = E->next()) {
		arr.push_back(E->get());
	}
	return arr;
}

void ConfigFile::set_value(const String &p_section, const String &p_key, const Variant &p_value) {
	if (p_value.get_type() == Variant::NIL) {
		// Null erases; a section left without keys goes too.
		OrderedHashMap<String, OrderedHashMap<String, Variant>>::Element section = values.find(p_section);
		if (!section) {
			return;
		}
		section.value().erase(p_key);
		if (section.value().empty()) {
			values.erase(p_section);
		}
		return;
	}

	OrderedHashMap<String, OrderedHashMap<String, Variant>>::Element section = values.find(p_section);
	if (!section) {
		section = values.insert(p_section, OrderedHashMap<String, Variant>());
		ERR_FAIL_COND(!section);
	}
	section.value().insert(p_key, p_value);
}

Variant ConfigFile::get_value(const String &p_section, const String &p_key, Variant p_default) const {
	OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement section = values.find(p_section);
	if (section) {
		OrderedHashMap<String, Variant>::ConstElement key = section.value().find(p_key);
		if (key) {
			return key.value();
		}
	}
	ERR_FAIL_COND_V_MSG(p_default.get_type() == Variant::NIL, Variant(),
	    vformat("Couldn't find the given section \"%s\" and key \"%s\", and no default was given.", p_section, p_key));
	return p_default;
}

bool ConfigFile::has_section(const String &p_section) const {
	return values.has(p_section);
}

bool ConfigFile::has_section_key(const String &p_section, const String &p_key) const {
	OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement section = values.find(p_section);
	if (!section) {
		return false;
	}
	return section.value().has(p_key);
}

void ConfigFile::get_sections(List<String> *r_sections) const {
	ERR_FAIL_NULL(r_sections);
	for (OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement E = values.front(); E; E = E.next()) {
		r_sections->push_back(E.key());
	}
}

void ConfigFile::get_section_keys(const String &p_section, List<String> *r_keys) const {
	ERR_FAIL_NULL(r_keys);
	ERR_FAIL_COND_MSG(!values.has(p_section), vformat("Cannot get keys from nonexistent section \"%s\".", p_section));
	for (OrderedHashMap<String, Variant>::ConstElement E = values.find(p_section).value().front(); E; E = E.next()) {
		r_keys->push_back(E.key());
	}
}

void ConfigFile::erase_section(const String &p_section) {
	ERR_FAIL_COND_MSG(!values.has(p_section), vformat("Cannot erase nonexistent section \"%s\".", p_section));
	values.erase(p_section);
}

void ConfigFile::erase_section_key(const String &p_section, const String &p_key) {
	ERR_FAIL_COND_MSG(!values.has(p_section), vformat("Cannot erase key \"%s\" from nonexistent section \"%s\".", p_key, p_section));
	ERR_FAIL_COND_MSG(!values[p_section].has(p_key), vformat("Cannot erase nonexistent key \"%s\" from section \"%s\".", p_key, p_section));
	values[p_section].erase(p_key);
}

void ConfigFile::clear() {
	values.clear();
}

Error ConfigFile::save(const String &p_path) {
	Error err;
	FileAccess *file = FileAccess::open(p_path, FileAccess::WRITE, &err);
	if (err) {
		if (file) {
			memdelete(file);
		}
		return err;
	}
	if (!file) {
		return ERR_FILE_CANT_OPEN;
	}
	return _internal_save(file);
}

Error ConfigFile::save_encrypted(const String &p_path, const Vector<uint8_t> &p_key) {
	// Checked before the file is opened for writing, which would empty it:
	// a refused key must leave the existing file as it was.
	ERR_FAIL_COND_V(p_key.size() != 32, ERR_INVALID_PARAMETER);

	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE, &err);
	if (err) {
		if (f) {
			memdelete(f);
		}
		return err;
	}
	if (!f) {
		return ERR_FILE_CANT_OPEN;
	}

	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	err = fae->open_and_parse(f, p_key, FileAccessEncrypted::MODE_WRITE_AES256);
	if (err) {
		memdelete(fae);
		memdelete(f);
		return err;
	}
	return _internal_save(fae);
}

Error ConfigFile::save_encrypted_pass(const String &p_path, const String &p_pass) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE, &err);
	if (err) {
		if (f) {
			memdelete(f);
		}
		return err;
	}
	if (!f) {
		return ERR_FILE_CANT_OPEN;
	}

	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	err = fae->open_and_parse_password(f, p_pass, FileAccessEncrypted::MODE_WRITE_AES256);
	if (err) {
		memdelete(fae);
		memdelete(f);
		return err;
	}
	return _internal_save(fae);
}

Error ConfigFile::_internal_save(FileAccess *file) {
	ERR_FAIL_NULL_V(file, ERR_INVALID_PARAMETER);

	for (OrderedHashMap<String, OrderedHashMap<String, Variant>>::Element E = values.front(); E; E = E.next()) {
		if (E != values.front()) {
			file->store_string("\n");
		}
		file->store_string("[" + E.key() + "]\n\n");

		for (OrderedHashMap<String, Variant>::Element F = E.value().front(); F; F = F.next()) {
			String vstr;
			VariantWriter::write_to_string(F.value(), vstr);
			if (vstr.empty()) {
				// A value with no text form (a resource identifier) would
				// leave "key=" behind, and every line after it unreadable.
				continue;
			}
			file->store_string(F.key().property_name_encode() + "=" + vstr + "\n");
		}
	}

	file->close();
	memdelete(file);
	return OK;
}

Error ConfigFile::load(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return err != OK ? err : ERR_FILE_CANT_OPEN;
	}
	return _internal_load(p_path, f);
}

Error ConfigFile::load_encrypted(const String &p_path, const Vector<uint8_t> &p_key) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (err) {
		if (f) {
			memdelete(f);
		}
		return err;
	}
	if (!f) {
		return ERR_FILE_CANT_OPEN;
	}

	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	err = fae->open_and_parse(f, p_key, FileAccessEncrypted::MODE_READ);
	if (err) {
		memdelete(fae);
		memdelete(f);
		return err;
	}
	return _internal_load(p_path, fae);
}

Error ConfigFile::load_encrypted_pass(const String &p_path, const String &p_pass) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (err) {
		if (f) {
			memdelete(f);
		}
		return err;
	}
	if (!f) {
		return ERR_FILE_CANT_OPEN;
	}

	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	err = fae->open_and_parse_password(f, p_pass, FileAccessEncrypted::MODE_READ);
	if (err) {
		memdelete(fae);
		memdelete(f);
		return err;
	}
	return _internal_load(p_path, fae);
}

Error ConfigFile::_internal_load(const String &p_path, FileAccess *f) {
	ERR_FAIL_NULL_V(f, ERR_INVALID_PARAMETER);

	VariantParser::StreamFile stream;
	stream.file = f;
	const Error err = _parse(p_path, &stream);
	f->close();
	memdelete(f);
	return err;
}

Error ConfigFile::parse(const String &p_data) {
	VariantParser::StreamString stream(p_data);
	return _parse("<string>", &stream);
}

Error ConfigFile::_parse(const String &p_path, VariantParser::Stream *p_stream) {
	ERR_FAIL_NULL_V(p_stream, ERR_INVALID_PARAMETER);

	String assign;
	Variant value;
	VariantParser::Tag next_tag;

	int lines = 0;
	String error_text;
	String section;

	while (true) {
		assign = String();
		value = Variant();
		next_tag.fields.clear();
		next_tag.name = String();

		const Error err = VariantParser::parse_tag_assign_eof(p_stream, lines, error_text, next_tag, assign, value, nullptr, true);
		if (err == ERR_FILE_EOF) {
			return OK;
		} else if (err != OK) {
			ERR_PRINT(vformat("ConfigFile parse error at %s:%d: %s.", p_path, lines, error_text));
			return err;
		}

		if (!assign.empty()) {
			set_value(section, assign, value);
		} else if (!next_tag.name.empty()) {
			section = next_tag.name;
		}
	}
}

void ConfigFile::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_value", "section", "key", "value"), &ConfigFile::set_value);
	ClassDB::bind_method(D_METHOD("get_value", "section", "key", "default"), &ConfigFile::get_value, DEFVAL(Variant()));

	ClassDB::bind_method(D_METHOD("has_section", "section"), &ConfigFile::has_section);
	ClassDB::bind_method(D_METHOD("has_section_key", "section", "key"), &ConfigFile::has_section_key);

	ClassDB::bind_method(D_METHOD("get_sections"), &ConfigFile::_get_sections);
	ClassDB::bind_method(D_METHOD("get_section_keys", "section"), &ConfigFile::_get_section_keys);

	ClassDB::bind_method(D_METHOD("erase_section", "section"), &ConfigFile::erase_section);
	ClassDB::bind_method(D_METHOD("erase_section_key", "section", "key"), &ConfigFile::erase_section_key);

	ClassDB::bind_method(D_METHOD("load", "path"), &ConfigFile::load);
	ClassDB::bind_method(D_METHOD("parse", "data"), &ConfigFile::parse);
	ClassDB::bind_method(D_METHOD("save", "path"), &ConfigFile::save);

	ClassDB::bind_method(D_METHOD("load_encrypted", "path", "key"), &ConfigFile::load_encrypted);
	ClassDB::bind_method(D_METHOD("load_encrypted_pass", "path", "password"), &ConfigFile::load_encrypted_pass);

	ClassDB::bind_method(D_METHOD("save_encrypted", "path", "key"), &ConfigFile::save_encrypted);
	ClassDB::bind_method(D_METHOD("save_encrypted_pass", "path", "password"), &ConfigFile::save_encrypted_pass);

	ClassDB::bind_method(D_METHOD("clear"), &ConfigFile::clear);
}
