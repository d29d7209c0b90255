#include "core/io/resource_format_binary.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/image.h"
#include "core/io/compression.h"
#include "core/io/file_access_compressed.h"
#include "core/os/dir_access.h"
#include "core/pool_element.h"
#include "core/project_settings.h"
#include "core/variant_internal.h"

#include <string.h>

// Tags of the values in the file; they differ from the Variant type numbers.
enum {
	VARIANT_NIL = 1,
	VARIANT_BOOL = 2,
	VARIANT_INT = 3,
	VARIANT_REAL = 4,
	VARIANT_STRING = 5,
	VARIANT_VECTOR2 = 10,
	VARIANT_RECT2 = 11,
	VARIANT_VECTOR3 = 12,
	VARIANT_PLANE = 13,
	VARIANT_QUAT = 14,
	VARIANT_AABB = 15,
	VARIANT_MATRIX3 = 16,
	VARIANT_TRANSFORM = 17,
	VARIANT_MATRIX32 = 18,
	VARIANT_COLOR = 20,
	VARIANT_IMAGE = 21,
	VARIANT_NODE_PATH = 22,
	VARIANT_RID = 23,
	VARIANT_OBJECT = 24,
	VARIANT_DICTIONARY = 26,
	VARIANT_ARRAY = 30,
	VARIANT_RAW_ARRAY = 31,
	VARIANT_INT_ARRAY = 32,
	VARIANT_REAL_ARRAY = 33,
	VARIANT_STRING_ARRAY = 34,
	VARIANT_VECTOR3_ARRAY = 35,
	VARIANT_COLOR_ARRAY = 36,
	VARIANT_VECTOR2_ARRAY = 37,
	VARIANT_INT64 = 40,
	VARIANT_DOUBLE = 41,

	OBJECT_EMPTY = 0,
	OBJECT_EXTERNAL_RESOURCE = 1,
	OBJECT_INTERNAL_RESOURCE = 2,
	OBJECT_EXTERNAL_RESOURCE_INDEX = 3,

	IMAGE_ENCODING_EMPTY = 0,
	IMAGE_ENCODING_RAW = 1,
	IMAGE_ENCODING_LOSSLESS = 2,
	IMAGE_ENCODING_LOSSY = 3,

	FORMAT_VERSION = 3,
	FORMAT_VERSION_CAN_RENAME_DEPS = 1,
	FORMAT_VERSION_NO_NODEPATH_PROPERTY = 3,
};

static const uint32_t ENGINE_VERSION_MAJOR = 3;
static const uint32_t ENGINE_VERSION_MINOR = 5;
static const char *ENGINE_VERSION_TEXT = "3.5";

static bool _is_local_path(const String &p_path) {
	return p_path.empty() || p_path.find("::") != -1;
}

static void _swap32_buffer(uint8_t *p_data, uint64_t p_count) {
	for (uint64_t i = 0; i < p_count; i++) {
		uint8_t *e = p_data + i * 4;
		uint8_t t = e[0];
		e[0] = e[3];
		e[3] = t;
		t = e[1];
		e[1] = e[2];
		e[2] = t;
	}
}

// --- reader ---

uint64_t ResourceInteractiveLoaderBinary::_remaining() {
	uint64_t pos = file->get_position();
	read_pos = pos;
	return pos < file_len ? file_len - pos : 0;
}

bool ResourceInteractiveLoaderBinary::_surely_fits(uint64_t p_bytes) const {
#ifndef NDEBUG
	// Every read must be counted: a count below the real position would let
	// a length past the end through.
	CRASH_COND_MSG(read_pos < file->get_position(), "Binary resource reader lost its read position.");
#endif
	return read_pos <= file_len && p_bytes <= file_len - read_pos;
}

void ResourceInteractiveLoaderBinary::_seek(uint64_t p_position) {
	file->seek(p_position);
	// A seek is rare; asking keeps the count exact even when it fails.
	read_pos = file->get_position();
}

bool ResourceInteractiveLoaderBinary::_read_string(String &r_string, uint32_t p_length) {
	if (p_length == 0) {
		r_string = String();
		return true;
	}
	if (!_surely_fits(p_length)) {
		ERR_FAIL_COND_V_MSG(p_length > _remaining(), false, "Premature end of file (EOF): " + file_path + ".");
	}
	// The buffer's size is an int: a longer string (in a file of 2 GiB
	// and more) cannot be held.
	if (p_length > uint32_t(INT32_MAX)) {
		return false;
	}
	if (string_buffer.size() < int(p_length) && string_buffer.resize(int(p_length)) != OK) {
		return false;
	}
	char *buf = string_buffer.ptrw();
	if (_get_buffer((uint8_t *)buf, p_length) != int64_t(p_length)) {
		return false;
	}
	const void *zero = memchr(buf, 0, p_length);
	int len = zero ? int((const char *)zero - buf) : int(p_length);
	r_string = String();
	if (len > 0) {
		_make_string(buf, len, r_string);
	}
	return true;
}

void ResourceInteractiveLoaderBinary::_make_string(const char *p_utf8, int p_len, String &r_string) {
	const uint8_t *src = (const uint8_t *)p_utf8;
	uint32_t hash = 5381;
	uint8_t high = 0;
	for (int i = 0; i < p_len; i++) {
		high |= src[i];
		hash = hash * 33 + src[i];
	}
	if (high & 0x80) {
		r_string.parse_utf8(p_utf8, p_len);
		return;
	}
	// Plain ASCII (nearly every key and name): each byte is its character.
	// A file repeats its keys, so the short texts share one buffer.
	String *entry = nullptr;
	if (p_len <= SHORT_STRING_LENGTH) {
		entry = &short_strings[hash % SHORT_STRINGS];
		if (entry->length() == p_len) {
			const CharType *chars = entry->ptr();
			int i = 0;
			while (i < p_len && chars[i] == CharType(src[i])) {
				i++;
			}
			if (i == p_len) {
				r_string = *entry;
				return;
			}
		}
	}
	if (r_string.resize(p_len + 1) != OK) {
		return;
	}
	CharType *dst = r_string.ptrw();
	for (int i = 0; i < p_len; i++) {
		dst[i] = CharType(src[i]);
	}
	dst[p_len] = 0;
	if (entry) {
		*entry = r_string;
	}
}

String ResourceInteractiveLoaderBinary::get_unicode_string() {
	uint32_t len = _get_32();
	String s;
	if (!_read_string(s, len)) {
		read_failed = true;
		return String();
	}
	return s;
}

StringName ResourceInteractiveLoaderBinary::_get_string() {
	uint32_t id = _get_32();
	if (id & 0x80000000) {
		String s;
		if (!_read_string(s, id & 0x7FFFFFFF)) {
			read_failed = true;
			return StringName();
		}
		return StringName(s);
	}
	if (id >= uint32_t(string_table.size())) {
		read_failed = true;
		ERR_FAIL_V_MSG(StringName(), "Name index " + itos(id) + " is outside the string table of '" + file_path + "'.");
	}
	return string_table[id];
}

void ResourceInteractiveLoaderBinary::_advance_padding(uint32_t p_len) {
	uint32_t extra = 4 - (p_len % 4);
	if (extra < 4) {
		for (uint32_t i = 0; i < extra; i++) {
			_get_8();
		}
	}
}

String ResourceInteractiveLoaderBinary::_resolve_external_path(const String &p_path) const {
	String path = p_path;
	if (path.find("://") == -1 && path.is_rel_path()) {
		path = ProjectSettings::localize_path_of(resource_path.get_base_dir().plus_file(path));
	}
	path = path.simplify_path();
	// A file must not make the engine read outside the project and user
	// folders (host paths, other schemes).
	if (!path.begins_with("res://") && !path.begins_with("user://")) {
		ERR_PRINT("External resource path outside the project and user folders refused: '" + p_path + "' in '" + file_path + "'.");
		return String();
	}
	return path;
}

// A count of p_count elements of at least p_min_size bytes each must fit in
// what is left of the file.
#define CHECK_COUNT(m_count, m_min_size)                                                     \
	if (!_surely_fits(uint64_t(m_count) * uint64_t(m_min_size)) &&                           \
	    uint64_t(m_count) * uint64_t(m_min_size) > _remaining()) {                           \
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "Premature end of file (EOF): " + file_path + "."); \
	}

Error ResourceInteractiveLoaderBinary::parse_variant(Variant &r_v) {
	read_failed = false;
	Error err = _parse_variant(r_v, 0);
	if (err == OK && (read_failed || file->eof_reached())) {
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "Premature end of file (EOF): " + file_path + ".");
	}
	return err;
}

// The elements of a pool array read as one block: bytes as they are, wider
// elements (made of 32-bit fields) byte-swapped field by field when the file
// asks for it.
template <class T>
Error ResourceInteractiveLoaderBinary::_read_array(uint32_t p_count, PoolVector<T> &r_array) {
	static_assert(sizeof(T) == 1 || sizeof(T) == 4 * PoolElement<T>::FIELDS, "pool elements are bytes or 32-bit fields");
	if (r_array.resize(p_count) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	if (p_count) {
		typename PoolVector<T>::Write w = r_array.write();
		const int64_t bytes = int64_t(p_count) * int64_t(sizeof(T));
		if (_get_buffer((uint8_t *)w.ptr(), bytes) != bytes) {
			return ERR_FILE_CORRUPT;
		}
		if (sizeof(T) > 1 && file->get_endian_swap()) {
			_swap32_buffer((uint8_t *)w.ptr(), uint64_t(bytes) / 4);
		}
	}
	return OK;
}

template <class T>
Error ResourceInteractiveLoaderBinary::_read_pool(uint32_t p_count, Variant &r_v) {
	PoolVector<T> array;
	Error err = _read_array(p_count, array);
	if (err == OK) {
		r_v = Variant(array);
	}
	return err;
}

Error ResourceInteractiveLoaderBinary::_parse_variant(Variant &r_v, int p_depth) {
	uint32_t type = _get_32();
	if (file->eof_reached()) {
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "Premature end of file (EOF): " + file_path + ".");
	}

	switch (type) {
		case VARIANT_NIL: {
			r_v = Variant();
		} break;
		case VARIANT_BOOL: {
			r_v = bool(_get_32());
		} break;
		case VARIANT_INT: {
			r_v = int64_t(int32_t(_get_32()));
		} break;
		case VARIANT_INT64: {
			r_v = int64_t(_get_64());
		} break;
		case VARIANT_REAL: {
			r_v = double(_get_real());
		} break;
		case VARIANT_DOUBLE: {
			r_v = _get_double();
		} break;
		case VARIANT_STRING: {
			r_v = get_unicode_string();
		} break;
		case VARIANT_VECTOR2: {
			Vector2 v;
			v.x = _get_real();
			v.y = _get_real();
			r_v = v;
		} break;
		case VARIANT_RECT2: {
			Rect2 v;
			v.position.x = _get_real();
			v.position.y = _get_real();
			v.size.x = _get_real();
			v.size.y = _get_real();
			r_v = v;
		} break;
		case VARIANT_VECTOR3: {
			Vector3 v;
			v.x = _get_real();
			v.y = _get_real();
			v.z = _get_real();
			r_v = v;
		} break;
		case VARIANT_PLANE: {
			Plane v;
			v.normal.x = _get_real();
			v.normal.y = _get_real();
			v.normal.z = _get_real();
			v.d = _get_real();
			r_v = v;
		} break;
		case VARIANT_QUAT: {
			Quat v;
			v.x = _get_real();
			v.y = _get_real();
			v.z = _get_real();
			v.w = _get_real();
			r_v = v;
		} break;
		case VARIANT_AABB: {
			::AABB v;
			v.position.x = _get_real();
			v.position.y = _get_real();
			v.position.z = _get_real();
			v.size.x = _get_real();
			v.size.y = _get_real();
			v.size.z = _get_real();
			r_v = v;
		} break;
		case VARIANT_MATRIX32: {
			Transform2D v;
			v.elements[0].x = _get_real();
			v.elements[0].y = _get_real();
			v.elements[1].x = _get_real();
			v.elements[1].y = _get_real();
			v.elements[2].x = _get_real();
			v.elements[2].y = _get_real();
			r_v = v;
		} break;
		case VARIANT_MATRIX3: {
			Basis v;
			for (int i = 0; i < 3; i++) {
				v.elements[i].x = _get_real();
				v.elements[i].y = _get_real();
				v.elements[i].z = _get_real();
			}
			r_v = v;
		} break;
		case VARIANT_TRANSFORM: {
			Transform v;
			for (int i = 0; i < 3; i++) {
				v.basis.elements[i].x = _get_real();
				v.basis.elements[i].y = _get_real();
				v.basis.elements[i].z = _get_real();
			}
			v.origin.x = _get_real();
			v.origin.y = _get_real();
			v.origin.z = _get_real();
			r_v = v;
		} break;
		case VARIANT_COLOR: {
			Color v;
			v.r = _get_real();
			v.g = _get_real();
			v.b = _get_real();
			v.a = _get_real();
			r_v = v;
		} break;
		case VARIANT_NODE_PATH: {
			Vector<StringName> names;
			Vector<StringName> subnames;
			int name_count = _get_16();
			uint32_t subname_count = _get_16();
			bool absolute = subname_count & 0x8000;
			subname_count &= 0x7FFF;
			if (format_version < FORMAT_VERSION_NO_NODEPATH_PROPERTY) {
				subname_count += 1; // Old files carry one more subname.
			}
			CHECK_COUNT(uint64_t(name_count) + subname_count, 4);
			for (int i = 0; i < name_count; i++) {
				names.push_back(_get_string());
			}
			for (uint32_t i = 0; i < subname_count; i++) {
				subnames.push_back(_get_string());
			}
			if (read_failed) {
				return ERR_FILE_CORRUPT;
			}
			r_v = NodePath(names, subnames, absolute);
		} break;
		case VARIANT_RID: {
			r_v = int64_t(_get_32());
		} break;
		case VARIANT_OBJECT: {
			uint32_t objtype = _get_32();
			switch (objtype) {
				case OBJECT_EMPTY: {
					// The value stays NIL.
				} break;
				case OBJECT_EXTERNAL_RESOURCE: {
					String exttype = get_unicode_string();
					String path = get_unicode_string();
					if (read_failed) {
						return ERR_FILE_CORRUPT;
					}
					String resolved = _resolve_external_path(path);
					if (path_remaps.has(resolved)) {
						resolved = path_remaps[resolved];
					}
					Ref<Resource> res;
					if (!resolved.empty()) {
						res = ResourceLoader::load(resolved, exttype);
					}
					if (res.is_null()) {
						WARN_PRINT("Couldn't load resource: " + (resolved.empty() ? path : resolved));
					}
					r_v = Variant(RefPtr(res));
				} break;
				case OBJECT_INTERNAL_RESOURCE: {
					uint32_t index = _get_32();
					String path = resource_path + "::" + itos(index);
					Ref<Resource> res;
					// Only records read before this one resolve: the one being
					// built is already in the cache, and holding itself would
					// keep it alive for ever.
					if (path != building_path) {
						res = ResourceLoader::load(path);
					}
					if (res.is_null()) {
						WARN_PRINT("Couldn't load resource: " + path);
					}
					r_v = Variant(RefPtr(res));
				} break;
				case OBJECT_EXTERNAL_RESOURCE_INDEX: {
					int32_t erindex = int32_t(_get_32());
					if (erindex < 0 || erindex >= external_resources.size()) {
						WARN_PRINT("Broken external resource! (index out of size)");
						r_v = Variant();
					} else {
						String path = _resolve_external_path(external_resources[erindex].path);
						Ref<Resource> res;
						if (!path.empty()) {
							res = ResourceLoader::load(path, external_resources[erindex].type);
						}
						if (res.is_null()) {
							WARN_PRINT("Couldn't load resource: " + (path.empty() ? external_resources[erindex].path : path));
						}
						r_v = Variant(RefPtr(res));
					}
				} break;
				default: {
					ERR_FAIL_V(ERR_FILE_CORRUPT);
				} break;
			}
		} break;
		case VARIANT_IMAGE: {
			uint32_t encoding = _get_32();
			if (encoding == IMAGE_ENCODING_EMPTY) {
				r_v = Variant((Object *)nullptr);
				break;
			}
			uint32_t width = 0, height = 0, mipmaps = 0, format = 0;
			if (encoding == IMAGE_ENCODING_RAW) {
				width = _get_32();
				height = _get_32();
				mipmaps = _get_32();
				uint32_t format_word = _get_32();
				if ((format_word >> 24) != 0) {
					ERR_PRINT("Format version for encoded binary image is too new.");
					return ERR_PARSE_ERROR;
				}
				format = format_word & 0xFFFFFF;
			}
			uint32_t datalen = _get_32();
			CHECK_COUNT(datalen, 1);
			PoolVector<uint8_t> data;
			Error err = _read_array(datalen, data);
			if (err) {
				return err;
			}
			_advance_padding(datalen);

			Ref<Image> image;
			if (encoding == IMAGE_ENCODING_RAW) {
				image.instance();
				// create refuses a bad size or format number with its own lines.
				image->create(int(width), int(height), mipmaps != 0, Image::Format(format), data);
			} else if (encoding == IMAGE_ENCODING_LOSSLESS && Image::png_unpacker) {
				image = Image::png_unpacker(data);
			} else if (encoding == IMAGE_ENCODING_LOSSY && Image::webp_unpacker) {
				image = Image::webp_unpacker(data);
			}
			r_v = image.is_valid() ? Variant(RefPtr(image)) : Variant((Object *)nullptr);
		} break;
		case VARIANT_DICTIONARY: {
			uint32_t len = _get_32() & 0x7FFFFFFF;
			ERR_FAIL_COND_V_MSG(p_depth >= MAX_NESTING, ERR_FILE_CORRUPT, "Values nested too deeply in '" + file_path + "'.");
			CHECK_COUNT(len, 8);
			Dictionary d;
			// The count fits in the bytes left (checked above).
			d.reserve(int(len));
			for (uint32_t i = 0; i < len; i++) {
				Variant key;
				Error err = _parse_variant(key, p_depth + 1);
				ERR_FAIL_COND_V_MSG(err, ERR_FILE_CORRUPT, "Error when trying to parse Variant.");
				Variant value;
				err = _parse_variant(value, p_depth + 1);
				ERR_FAIL_COND_V_MSG(err, ERR_FILE_CORRUPT, "Error when trying to parse Variant.");
				d[key] = std::move(value);
			}
			r_v = d;
		} break;
		case VARIANT_ARRAY: {
			uint32_t len = _get_32() & 0x7FFFFFFF;
			ERR_FAIL_COND_V_MSG(p_depth >= MAX_NESTING, ERR_FILE_CORRUPT, "Values nested too deeply in '" + file_path + "'.");
			CHECK_COUNT(len, 4);
			Array a;
			if (a.resize(len) != OK) {
				return ERR_OUT_OF_MEMORY;
			}
			for (uint32_t i = 0; i < len; i++) {
				Error err = _parse_variant(a[int(i)], p_depth + 1);
				ERR_FAIL_COND_V_MSG(err, ERR_FILE_CORRUPT, "Error when trying to parse Variant.");
			}
			r_v = a;
		} break;
		case VARIANT_RAW_ARRAY: {
			uint32_t len = _get_32();
			CHECK_COUNT(len, 1);
			PoolVector<uint8_t> array;
			Error err = _read_array(len, array);
			if (err) {
				return err;
			}
			_advance_padding(len);
			r_v = array;
		} break;
		case VARIANT_INT_ARRAY: {
			uint32_t len = _get_32();
			CHECK_COUNT(len, 4);
			Error err = _read_pool<int>(len, r_v);
			if (err) {
				return err;
			}
		} break;
		case VARIANT_REAL_ARRAY: {
			uint32_t len = _get_32();
			CHECK_COUNT(len, 4);
			Error err = _read_pool<real_t>(len, r_v);
			if (err) {
				return err;
			}
		} break;
		case VARIANT_STRING_ARRAY: {
			uint32_t len = _get_32();
			CHECK_COUNT(len, 4);
			PoolVector<String> array;
			if (array.resize(len) != OK) {
				return ERR_OUT_OF_MEMORY;
			}
			{
				PoolVector<String>::Write w = array.write();
				for (uint32_t i = 0; i < len; i++) {
					w[i] = get_unicode_string();
					if (read_failed) {
						return ERR_FILE_CORRUPT;
					}
				}
			}
			r_v = array;
		} break;
		case VARIANT_VECTOR2_ARRAY: {
			uint32_t len = _get_32();
			CHECK_COUNT(len, 8);
			Error err = _read_pool<Vector2>(len, r_v);
			if (err) {
				return err;
			}
		} break;
		case VARIANT_VECTOR3_ARRAY: {
			uint32_t len = _get_32();
			CHECK_COUNT(len, 12);
			Error err = _read_pool<Vector3>(len, r_v);
			if (err) {
				return err;
			}
		} break;
		case VARIANT_COLOR_ARRAY: {
			uint32_t len = _get_32();
			CHECK_COUNT(len, 16);
			Error err = _read_pool<Color>(len, r_v);
			if (err) {
				return err;
			}
		} break;
		default: {
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		} break;
	}

	if (read_failed) {
		return ERR_FILE_CORRUPT;
	}
	return OK;
}

void ResourceInteractiveLoaderBinary::set_local_path(const String &p_local_path) {
	resource_path = p_local_path;
}

Ref<Resource> ResourceInteractiveLoaderBinary::get_resource() {
	return main_resource;
}

Error ResourceInteractiveLoaderBinary::poll() {
	if (error != OK) {
		return error;
	}

	int s = stage;

	if (s < external_resources.size()) {
		String path = external_resources[s].path;
		if (path_remaps.has(path)) {
			path = path_remaps[path];
		}
		String resolved = _resolve_external_path(path);
		Ref<Resource> res;
		if (!resolved.empty()) {
			res = ResourceLoader::load(resolved, external_resources[s].type);
		}
		if (res.is_null()) {
			if (ResourceLoader::get_abort_on_missing_resources()) {
				error = ERR_FILE_MISSING_DEPENDENCIES;
				ERR_FAIL_V_MSG(error, "Can't load dependency: " + path + ".");
			}
			ResourceLoader::notify_dependency_error(file_path, path, external_resources[s].type);
		} else {
			held_resources.push_back(res);
		}
		stage++;
		return error;
	}

	s -= external_resources.size();

	if (s >= internal_resources.size()) {
		error = ERR_BUG;
	}
	ERR_FAIL_COND_V(s >= internal_resources.size(), error);

	bool main = s == (internal_resources.size() - 1);

	String path;
	int subindex = 0;

	if (!main) {
		path = internal_resources[s].path;
		if (path.begins_with("local://")) {
			String id = path.replace_first("local://", "");
			subindex = id.to_int();
			path = resource_path + "::" + id;
		}
		if (ResourceCache::has(path)) {
			// Already live: it is not read again.
			stage++;
			error = OK;
			return error;
		}
	} else {
		if (!ResourceCache::has(resource_path)) {
			path = resource_path;
		}
	}

	uint64_t offset = internal_resources[s].offset;
	if (offset > file_len || file_len - offset < 8) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V_MSG(error, "Resource offset " + itos(int64_t(offset)) + " is outside '" + file_path + "'.");
	}
	_seek(offset);

	read_failed = false;
	String t = get_unicode_string();
	if (read_failed) {
		error = ERR_FILE_CORRUPT;
		return error;
	}

	// A registered class that is not a resource is refused before it is
	// made: creating arbitrary objects from a file is not wanted.
	if (ClassDB::class_exists(t) && !ClassDB::is_parent_class(t, "Resource")) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, file_path + ":Resource type in resource field not a resource, type is: " + t + ".");
	}

	Object *obj = ClassDB::instance(t);
	if (!obj) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, file_path + ":Resource of unrecognized type in file: " + t + ".");
	}

	Resource *r = Object::cast_to<Resource>(obj);
	if (!r) {
		String obj_class = obj->get_class();
		error = ERR_FILE_CORRUPT;
		memdelete(obj); // Not a resource: nothing holds it.
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, file_path + ":Resource type in resource field not a resource, type is: " + obj_class + ".");
	}

	Ref<Resource> res = Ref<Resource>(r);

	r->set_path(path);
	r->set_subindex(subindex);
	building_path = path;

	int pc = int32_t(_get_32());
	if (pc > 0 && !_surely_fits(uint64_t(pc) * 8) && uint64_t(pc) * 8 > _remaining()) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V_MSG(error, "Premature end of file (EOF): " + file_path + ".");
	}

	for (int i = 0; i < pc; i++) {
		read_failed = false;
		StringName name = _get_string();
		if (read_failed) {
			error = ERR_FILE_CORRUPT;
			return error;
		}
		if (name == StringName()) {
			error = ERR_FILE_CORRUPT;
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}

		Variant value;
		error = parse_variant(value);
		if (error) {
			return error;
		}

		res->set(name, value);
	}
	building_path = String();
	res->set_edited(false);
	stage++;

	held_resources.push_back(res);

	if (main) {
		file->close();
		main_resource = res;
		res->set_as_translation_remapped(translation_remapped);
		error = ERR_FILE_EOF;
	} else {
		error = OK;
	}

	return OK;
}

int ResourceInteractiveLoaderBinary::get_stage() const {
	return stage;
}

int ResourceInteractiveLoaderBinary::get_stage_count() const {
	return external_resources.size() + internal_resources.size();
}

void ResourceInteractiveLoaderBinary::set_translation_remapped(bool p_remapped) {
	translation_remapped = p_remapped;
}

static void _save_ustring(FileAccess *f, const String &p_string) {
	CharString utf8 = p_string.utf8();
	f->store_32(utf8.length() + 1);
	f->store_buffer((const uint8_t *)utf8.get_data(), utf8.length() + 1);
}

static String _get_ustring(FileAccess *f, uint64_t p_file_len, bool &r_failed) {
	uint32_t len = f->get_32();
	if (len == 0) {
		return String();
	}
	uint64_t pos = f->get_position();
	Vector<char> str_buf;
	if (pos > p_file_len || p_file_len - pos < len || len > uint32_t(INT32_MAX) || str_buf.resize(int(len)) != OK) {
		r_failed = true;
		return String();
	}
	f->get_buffer((uint8_t *)str_buf.ptrw(), len);
	const void *zero = memchr(str_buf.ptr(), 0, len);
	int n = zero ? int((const char *)zero - str_buf.ptr()) : int(len);
	String s;
	if (n > 0) {
		s.parse_utf8(str_buf.ptr(), n);
	}
	return s;
}

void ResourceInteractiveLoaderBinary::open(FileAccess *p_f) {
	error = OK;
	file = p_f;

	uint8_t header[4];
	_get_buffer(header, 4);
	if (header[0] == 'R' && header[1] == 'S' && header[2] == 'C' && header[3] == 'C') {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		error = fac->open_after_magic(file);
		if (error != OK) {
			memdelete(fac);
			file->close();
			ERR_FAIL_MSG("Failed to open binary resource file: " + file_path + ".");
		}
		file = fac;
	} else if (header[0] != 'R' || header[1] != 'S' || header[2] != 'R' || header[3] != 'C') {
		error = ERR_FILE_UNRECOGNIZED;
		file->close();
		ERR_FAIL_MSG("Unrecognized binary resource file: " + file_path + ".");
	}
	file_len = file->get_len();
	read_pos = file->get_position();

	bool big_endian = _get_32();
	_get_32(); // 64-bit reals: never written by this engine.
	file->set_endian_swap(big_endian != 0);

	uint32_t ver_major = _get_32();
	uint32_t ver_minor = _get_32();
	format_version = _get_32();

	if (format_version > FORMAT_VERSION || ver_major > ENGINE_VERSION_MAJOR) {
		file->close();
		error = ERR_FILE_UNRECOGNIZED;
		ERR_FAIL_MSG(vformat("File '%s' can't be loaded, as it uses a format version (%d) or engine version (%d.%d) which are not supported by your engine version (%s).", file_path, format_version, ver_major, ver_minor, ENGINE_VERSION_TEXT));
	}

	read_failed = false;
	main_type = get_unicode_string();
	import_metadata_offset = _get_64();
	for (int i = 0; i < 14; i++) {
		_get_32(); // Reserved.
	}

	uint32_t string_table_size = _get_32();
	if (!read_failed && !_surely_fits(uint64_t(string_table_size) * 4) && uint64_t(string_table_size) * 4 > _remaining()) {
		read_failed = true;
	}
	if (!read_failed && string_table.resize(string_table_size) != OK) {
		read_failed = true;
	}
	if (!read_failed) {
		StringName *st = string_table.ptrw();
		for (uint32_t i = 0; i < string_table_size && !read_failed; i++) {
			st[i] = get_unicode_string();
		}
	}

	uint32_t ext_resources_size = read_failed ? 0 : _get_32();
	if (!read_failed && !_surely_fits(uint64_t(ext_resources_size) * 8) && uint64_t(ext_resources_size) * 8 > _remaining()) {
		read_failed = true;
	}
	for (uint32_t i = 0; i < ext_resources_size && !read_failed; i++) {
		ExtResource er;
		er.type = get_unicode_string();
		er.path = get_unicode_string();
		external_resources.push_back(er);
	}

	uint32_t int_resources_size = read_failed ? 0 : _get_32();
	if (!read_failed && !_surely_fits(uint64_t(int_resources_size) * 12) && uint64_t(int_resources_size) * 12 > _remaining()) {
		read_failed = true;
	}
	for (uint32_t i = 0; i < int_resources_size && !read_failed; i++) {
		IntResource ir;
		ir.path = get_unicode_string();
		ir.offset = _get_64();
		internal_resources.push_back(ir);
	}

	if (read_failed || file->eof_reached()) {
		error = ERR_FILE_CORRUPT;
		file->close();
		ERR_FAIL_MSG("Premature end of file (EOF): " + file_path + ".");
	}
}

String ResourceInteractiveLoaderBinary::recognize(FileAccess *p_f) {
	error = OK;
	file = p_f;

	uint8_t header[4];
	file->get_buffer(header, 4);
	if (header[0] == 'R' && header[1] == 'S' && header[2] == 'C' && header[3] == 'C') {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		error = fac->open_after_magic(file);
		if (error != OK) {
			memdelete(fac);
			file->close();
			return "";
		}
		file = fac;
	} else if (header[0] != 'R' || header[1] != 'S' || header[2] != 'R' || header[3] != 'C') {
		error = ERR_FILE_UNRECOGNIZED;
		file->close();
		return "";
	}
	file_len = file->get_len();

	bool big_endian = file->get_32();
	file->get_32();
	file->set_endian_swap(big_endian != 0);

	uint32_t ver_major = file->get_32();
	file->get_32(); // minor
	uint32_t ver_format = file->get_32();

	if (ver_format > FORMAT_VERSION || ver_major > ENGINE_VERSION_MAJOR) {
		file->close();
		return "";
	}

	// Read without the reader's error lines: only the answer counts here.
	bool failed = false;
	String type = _get_ustring(file, file_len, failed);
	if (failed) {
		return "";
	}
	return type;
}

void ResourceInteractiveLoaderBinary::get_dependencies(FileAccess *p_f, List<String> *p_dependencies, bool p_add_types) {
	open(p_f);
	if (error) {
		return;
	}
	for (int i = 0; i < external_resources.size(); i++) {
		String dep = external_resources[i].path;
		if (p_add_types && external_resources[i].type != String()) {
			dep += "::" + external_resources[i].type;
		}
		p_dependencies->push_back(dep);
	}
}

ResourceInteractiveLoaderBinary::~ResourceInteractiveLoaderBinary() {
	if (file) {
		if (file->is_open()) {
			file->close();
		}
		memdelete(file);
	}
}

// --- format loader ---

Ref<ResourceInteractiveLoader> ResourceFormatLoaderBinary::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}

	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);

	ERR_FAIL_COND_V_MSG(err != OK, Ref<ResourceInteractiveLoader>(), "Cannot open file '" + p_path + "'.");

	Ref<ResourceInteractiveLoaderBinary> ria;
	ria.instance();
	String path = p_original_path != "" ? p_original_path : p_path;
	ria->file_path = ProjectSettings::localize_path_of(path);
	ria->resource_path = ria->file_path;
	ria->open(f);

	return ria;
}

void ResourceFormatLoaderBinary::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type == "") {
		get_recognized_extensions(p_extensions);
		return;
	}

	List<String> extensions;
	ClassDB::get_extensions_for_type(p_type, &extensions);

	extensions.sort();

	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		p_extensions->push_back(E->get().to_lower());
	}
}

void ResourceFormatLoaderBinary::get_recognized_extensions(List<String> *p_extensions) const {
	List<String> extensions;
	ClassDB::get_resource_base_extensions(&extensions);
	extensions.sort();

	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		p_extensions->push_back(E->get().to_lower());
	}
}

bool ResourceFormatLoaderBinary::handles_type(const String &p_type) const {
	return true; // Any resource class can be stored in this format.
}

void ResourceFormatLoaderBinary::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND_MSG(!f, "Cannot open file '" + p_path + "'.");

	Ref<ResourceInteractiveLoaderBinary> ria;
	ria.instance();
	ria->file_path = ProjectSettings::localize_path_of(p_path);
	ria->resource_path = ria->file_path;
	ria->get_dependencies(f, p_dependencies, p_add_types);
}

String ResourceFormatLoaderBinary::get_resource_type(const String &p_path) const {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return "";
	}

	Ref<ResourceInteractiveLoaderBinary> ria;
	ria.instance();
	ria->file_path = ProjectSettings::localize_path_of(p_path);
	ria->resource_path = ria->file_path;
	return ria->recognize(f);
}

// Reads a string from p_in (bounded by p_len) and writes it to p_out.
static bool _copy_ustring(FileAccess *p_in, FileAccess *p_out, uint64_t p_len, String *r_string = nullptr) {
	bool failed = false;
	String s = _get_ustring(p_in, p_len, failed);
	if (failed || p_in->eof_reached()) {
		return false;
	}
	_save_ustring(p_out, s);
	if (r_string) {
		*r_string = s;
	}
	return true;
}

Error ResourceFormatLoaderBinary::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND_V_MSG(!f, ERR_CANT_OPEN, "Cannot open file '" + p_path + "'.");

	FileAccess *fw = nullptr;

	String local_path = p_path.get_base_dir();

	uint8_t header[4];
	f->get_buffer(header, 4);
	if (header[0] == 'R' && header[1] == 'S' && header[2] == 'C' && header[3] == 'C') {
		// The compressed writer puts the magic in front of its stream itself.
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		Error err = fac->open_after_magic(f);
		if (err != OK) {
			memdelete(fac);
			memdelete(f);
			ERR_FAIL_V_MSG(err, "Cannot open file '" + p_path + "'.");
		}
		f = fac;

		FileAccessCompressed *facw = memnew(FileAccessCompressed);
		facw->configure("RSCC", Compression::MODE_ZSTD, 4096);
		err = facw->reopen(p_path + ".depren", FileAccess::WRITE);
		if (err) {
			memdelete(fac);
			memdelete(facw);
			ERR_FAIL_COND_V_MSG(err, ERR_FILE_CORRUPT, "Cannot create file '" + p_path + ".depren'.");
		}

		fw = facw;

	} else if (header[0] != 'R' || header[1] != 'S' || header[2] != 'R' || header[3] != 'C') {
		memdelete(f);
		ERR_FAIL_V_MSG(ERR_FILE_UNRECOGNIZED, "Unrecognized binary resource file '" + p_path + "'.");
	} else {
		fw = FileAccess::open(p_path + ".depren", FileAccess::WRITE);
		if (!fw) {
			memdelete(f);
		}
		ERR_FAIL_COND_V_MSG(!fw, ERR_CANT_CREATE, "Cannot create file '" + p_path + ".depren'.");

		uint8_t magic[4] = { 'R', 'S', 'R', 'C' };
		fw->store_buffer(magic, 4);
	}

	const uint64_t in_len = f->get_len();

	bool big_endian = f->get_32();
	bool use_real64 = f->get_32();

	f->set_endian_swap(big_endian != 0);
	fw->store_32(big_endian);
	fw->set_endian_swap(big_endian != 0);
	fw->store_32(use_real64);

	uint32_t ver_major = f->get_32();
	uint32_t ver_minor = f->get_32();
	uint32_t ver_format = f->get_32();

	if (ver_format < FORMAT_VERSION_CAN_RENAME_DEPS) {
		memdelete(f);
		memdelete(fw);
		DirAccess *da = DirAccess::create_for_path(p_path);
		da->remove(p_path + ".depren");
		memdelete(da);
		// Old files are loaded with the new paths and saved anew.
		WARN_PRINT("This file is old, so it can't refactor dependencies, opening and resaving '" + p_path + "'.");

		Error err;
		f = FileAccess::open(p_path, FileAccess::READ, &err);

		ERR_FAIL_COND_V_MSG(err != OK, ERR_FILE_CANT_OPEN, "Cannot open file '" + p_path + "'.");

		Ref<ResourceInteractiveLoaderBinary> ria = memnew(ResourceInteractiveLoaderBinary);
		ria->file_path = ProjectSettings::localize_path_of(p_path);
		ria->resource_path = ria->file_path;
		ria->path_remaps = p_map;
		ria->open(f);

		err = ria->poll();

		while (err == OK) {
			err = ria->poll();
		}

		ERR_FAIL_COND_V(err != ERR_FILE_EOF, ERR_FILE_CORRUPT);
		RES res = ria->get_resource();
		ERR_FAIL_COND_V(!res.is_valid(), ERR_FILE_CORRUPT);

		ERR_FAIL_NULL_V(ResourceFormatSaverBinary::singleton, ERR_UNAVAILABLE);
		return ResourceFormatSaverBinary::singleton->save(p_path, res);
	}

	if (ver_format > FORMAT_VERSION || ver_major > ENGINE_VERSION_MAJOR) {
		memdelete(f);
		memdelete(fw);
		// Nothing is left behind by a refused file.
		DirAccess *da = DirAccess::create_for_path(p_path);
		da->remove(p_path + ".depren");
		memdelete(da);
		ERR_FAIL_V_MSG(ERR_FILE_UNRECOGNIZED, vformat("File '%s' can't be loaded, as it uses a format version (%d) or engine version (%d.%d) which are not supported by your engine version (%s).", p_path, ver_format, ver_major, ver_minor, ENGINE_VERSION_TEXT));
	}

	// The header is copied unchanged, the external table with the new
	// paths, and every offset stored behind the table moved by the change
	// in its size.
	fw->store_32(ver_major);
	fw->store_32(ver_minor);
	fw->store_32(ver_format);

	bool ok = _copy_ustring(f, fw, in_len); // Main type.

	// The output's own position: re-encoding the type string may change its
	// length.
	uint64_t md_at = fw->get_position();
	uint64_t importmd_ofs = f->get_64();
	fw->store_64(0); // Patched below.

	for (int i = 0; i < 14; i++) {
		fw->store_32(0);
		f->get_32();
	}

	// Counts are checked against what is left of the file before the loops
	// run (each entry takes at least 4, 8 and 12 bytes).
	auto fits = [&](uint64_t p_count, uint64_t p_min) {
		uint64_t pos = f->get_position();
		return !f->eof_reached() && pos <= in_len && p_count * p_min <= in_len - pos;
	};

	uint32_t string_table_size = ok ? f->get_32() : 0;
	ok = ok && fits(string_table_size, 4);
	if (ok) {
		fw->store_32(string_table_size);
		for (uint32_t i = 0; i < string_table_size && ok; i++) {
			ok = _copy_ustring(f, fw, in_len);
		}
	}

	uint32_t ext_resources_size = ok ? f->get_32() : 0;
	ok = ok && fits(ext_resources_size, 8);
	if (ok) {
		fw->store_32(ext_resources_size);
	}
	for (uint32_t i = 0; i < ext_resources_size && ok; i++) {
		bool failed = false;
		String type = _get_ustring(f, in_len, failed);
		String path = _get_ustring(f, in_len, failed);
		if (failed || f->eof_reached()) {
			ok = false;
			break;
		}

		bool relative = false;
		if (!path.begins_with("res://")) {
			path = local_path.plus_file(path).simplify_path();
			relative = true;
		}

		if (p_map.has(path)) {
			String np = p_map[path];
			path = np;
		}

		if (relative) {
			// Written back relative to the file's folder.
			path = local_path.path_to_file(path);
		}

		_save_ustring(fw, type);
		_save_ustring(fw, path);
	}

	// The internal table is read whole first: the shift of the offsets is
	// known only once the table's new size is.
	uint32_t int_resources_size = ok ? f->get_32() : 0;
	ok = ok && fits(int_resources_size, 12);
	Vector<String> int_paths;
	Vector<uint64_t> int_offsets;
	uint64_t out_table_size = 4;
	for (uint32_t i = 0; i < int_resources_size && ok; i++) {
		bool failed = false;
		String path = _get_ustring(f, in_len, failed);
		uint64_t offset = f->get_64();
		if (failed || f->eof_reached()) {
			ok = false;
			break;
		}
		int_paths.push_back(path);
		int_offsets.push_back(offset);
		out_table_size += 4 + path.utf8().length() + 1 + 8;
	}

	int64_t size_diff = (int64_t)(fw->get_position() + out_table_size) - (int64_t)f->get_position();

	if (ok) {
		fw->store_32(int_resources_size);
		for (int i = 0; i < int_paths.size(); i++) {
			_save_ustring(fw, int_paths[i]);
			fw->store_64(int_offsets[i] + size_diff);
		}
	}

	// The records and everything else behind the tables.
	if (ok) {
		uint8_t buf[4096];
		while (true) {
			int64_t got = f->get_buffer(buf, sizeof(buf));
			if (got > 0) {
				fw->store_buffer(buf, got);
			}
			if (got < int64_t(sizeof(buf))) {
				break;
			}
		}
	}

	bool all_ok = ok && fw->get_error() == OK;

	// An offset of 0 stands for none and stays so.
	fw->seek(md_at);
	fw->store_64(importmd_ofs ? importmd_ofs + size_diff : 0);

	memdelete(f);
	memdelete(fw); // A compressed writer writes its stream now.

	DirAccess *da = DirAccess::create_for_path(p_path);
	if (!all_ok) {
		// The original stays as it was.
		da->remove(p_path + ".depren");
		memdelete(da);
		if (!ok) {
			ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "Premature end of file (EOF): " + p_path + ".");
		}
		return ERR_CANT_CREATE;
	}

	// The new file replaces the old one in one step, so that a failure
	// leaves the old file in place.
	Error err = da->rename(p_path + ".depren", p_path);
	if (err != OK) {
		da->remove(p_path + ".depren");
		memdelete(da);
		ERR_FAIL_V_MSG(ERR_CANT_CREATE, "Cannot replace file '" + p_path + "' with '" + p_path + ".depren'.");
	}
	memdelete(da);
	return OK;
}

// --- writer ---

void ResourceFormatSaverBinaryInstance::_pad_buffer(FileAccess *f, int p_bytes) {
	int extra = 4 - (p_bytes % 4);
	if (extra < 4) {
		for (int i = 0; i < extra; i++) {
			f->store_8(0);
		}
	}
}

Error ResourceFormatSaverBinaryInstance::_write_variant(const Variant &p_property, const PropertyInfo &p_hint) {
	return write_variant(file, p_property, internal_set, external_resources, string_indexes);
}

Error ResourceFormatSaverBinaryInstance::write_variant(FileAccess *f, const Variant &p_property, const Set<Ref<Resource>> &p_internal_set, const Map<Ref<Resource>, int> &p_external_resources, const Map<StringName, int> &p_string_indexes) {
	return _write_variant_impl(f, p_property, p_internal_set, p_external_resources, p_string_indexes, nullptr, String());
}

static Resource *_as_resource(const Variant &p_value) {
	if (p_value.get_type() != Variant::OBJECT) {
		return nullptr;
	}
	Object *obj = p_value;
	return Object::cast_to<Resource>(obj);
}

// One field of a pool element, as the writer stores it.
static void _store_field(FileAccess *f, int p_value) {
	f->store_32(p_value);
}

static void _store_field(FileAccess *f, real_t p_value) {
	f->store_real(p_value);
}

static void _store_field(FileAccess *f, const String &p_value) {
	ResourceFormatSaverBinaryInstance::save_unicode_string(f, p_value);
}

// Tag, element count, then the elements field by field.
template <class T>
static void _store_pool(FileAccess *f, uint32_t p_tag, const PoolVector<T> &p_array) {
	f->store_32(p_tag);
	int len = p_array.size();
	f->store_32(len);
	typename PoolVector<T>::Read r = p_array.read();
	for (int i = 0; i < len; i++) {
		for (int k = 0; k < PoolElement<T>::FIELDS; k++) {
			_store_field(f, PoolElement<T>::get(r[i], k));
		}
	}
}

Error ResourceFormatSaverBinaryInstance::_write_variant_impl(FileAccess *f, const Variant &p_property, const Set<Ref<Resource>> &p_internal_set, const Map<Ref<Resource>, int> &p_external_resources, const Map<StringName, int> &p_string_indexes, const Set<Ref<Resource>> *p_written, const String &p_save_path) {
	switch (p_property.get_type()) {
		case Variant::NIL: {
			f->store_32(VARIANT_NIL);
		} break;
		case Variant::BOOL: {
			f->store_32(VARIANT_BOOL);
			bool val = p_property;
			f->store_32(val);
		} break;
		case Variant::INT: {
			int64_t val = p_property;
			if (val > 0x7FFFFFFF || val < -(int64_t)0x80000000) {
				f->store_32(VARIANT_INT64);
				f->store_64(val);
			} else {
				f->store_32(VARIANT_INT);
				f->store_32(int32_t(val));
			}
		} break;
		case Variant::REAL: {
			double d = p_property;
			float fl = float(d);
			if (double(fl) != d) {
				f->store_32(VARIANT_DOUBLE);
				f->store_double(d);
			} else {
				f->store_32(VARIANT_REAL);
				f->store_real(fl);
			}
		} break;
		case Variant::STRING: {
			f->store_32(VARIANT_STRING);
			String val = p_property;
			save_unicode_string(f, val);
		} break;
		case Variant::VECTOR2: {
			f->store_32(VARIANT_VECTOR2);
			Vector2 val = p_property;
			f->store_real(val.x);
			f->store_real(val.y);
		} break;
		case Variant::RECT2: {
			f->store_32(VARIANT_RECT2);
			Rect2 val = p_property;
			f->store_real(val.position.x);
			f->store_real(val.position.y);
			f->store_real(val.size.x);
			f->store_real(val.size.y);
		} break;
		case Variant::VECTOR3: {
			f->store_32(VARIANT_VECTOR3);
			Vector3 val = p_property;
			f->store_real(val.x);
			f->store_real(val.y);
			f->store_real(val.z);
		} break;
		case Variant::PLANE: {
			f->store_32(VARIANT_PLANE);
			Plane val = p_property;
			f->store_real(val.normal.x);
			f->store_real(val.normal.y);
			f->store_real(val.normal.z);
			f->store_real(val.d);
		} break;
		case Variant::QUAT: {
			f->store_32(VARIANT_QUAT);
			Quat val = p_property;
			f->store_real(val.x);
			f->store_real(val.y);
			f->store_real(val.z);
			f->store_real(val.w);
		} break;
		case Variant::AABB: {
			f->store_32(VARIANT_AABB);
			::AABB val = p_property;
			f->store_real(val.position.x);
			f->store_real(val.position.y);
			f->store_real(val.position.z);
			f->store_real(val.size.x);
			f->store_real(val.size.y);
			f->store_real(val.size.z);
		} break;
		case Variant::TRANSFORM2D: {
			f->store_32(VARIANT_MATRIX32);
			Transform2D val = p_property;
			f->store_real(val.elements[0].x);
			f->store_real(val.elements[0].y);
			f->store_real(val.elements[1].x);
			f->store_real(val.elements[1].y);
			f->store_real(val.elements[2].x);
			f->store_real(val.elements[2].y);
		} break;
		case Variant::BASIS: {
			f->store_32(VARIANT_MATRIX3);
			Basis val = p_property;
			for (int i = 0; i < 3; i++) {
				f->store_real(val.elements[i].x);
				f->store_real(val.elements[i].y);
				f->store_real(val.elements[i].z);
			}
		} break;
		case Variant::TRANSFORM: {
			f->store_32(VARIANT_TRANSFORM);
			Transform val = p_property;
			for (int i = 0; i < 3; i++) {
				f->store_real(val.basis.elements[i].x);
				f->store_real(val.basis.elements[i].y);
				f->store_real(val.basis.elements[i].z);
			}
			f->store_real(val.origin.x);
			f->store_real(val.origin.y);
			f->store_real(val.origin.z);
		} break;
		case Variant::COLOR: {
			f->store_32(VARIANT_COLOR);
			Color val = p_property;
			f->store_real(val.r);
			f->store_real(val.g);
			f->store_real(val.b);
			f->store_real(val.a);
		} break;
		case Variant::NODE_PATH: {
			f->store_32(VARIANT_NODE_PATH);
			NodePath np = p_property;
			f->store_16(np.get_name_count());
			uint16_t snc = np.get_subname_count();
			if (np.is_absolute()) {
				snc |= 0x8000;
			}
			f->store_16(snc);
			for (int i = 0; i < np.get_name_count(); i++) {
				if (p_string_indexes.has(np.get_name(i))) {
					f->store_32(p_string_indexes[np.get_name(i)]);
				} else {
					save_unicode_string(f, np.get_name(i), true);
				}
			}
			for (int i = 0; i < np.get_subname_count(); i++) {
				if (p_string_indexes.has(np.get_subname(i))) {
					f->store_32(p_string_indexes[np.get_subname(i)]);
				} else {
					save_unicode_string(f, np.get_subname(i), true);
				}
			}
		} break;
		case Variant::_RID: {
			f->store_32(VARIANT_RID);
			WARN_PRINT("Can't save RIDs.");
			RID val = p_property;
			f->store_32(val.get_id());
		} break;
		case Variant::OBJECT: {
			f->store_32(VARIANT_OBJECT);
			Resource *r = _as_resource(p_property);
			if (!r) {
				f->store_32(OBJECT_EMPTY);
				return OK; // Null, or an object that is not a resource.
			}
			RES res(r);

			if (!_is_local_path(res->get_path())) {
				if (p_external_resources.has(res)) {
					f->store_32(OBJECT_EXTERNAL_RESOURCE_INDEX);
					f->store_32(p_external_resources[res]);
				} else if (!p_save_path.empty() && res->get_path() == p_save_path) {
					// The resource being saved (reported by the walk).
					f->store_32(OBJECT_EMPTY);
				} else if (p_written && p_internal_set.has(res) && !p_written->has(res)) {
					// Stored here, but its record comes later: a cycle.
					f->store_32(OBJECT_EMPTY);
					_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed.", "Resource was not pre cached for the resource section, most likely due to circular reference.");
					return OK;
				} else {
					// Stored in this file under its own path, or reachable
					// only through a value the walk does not enter: named by
					// type and path, which the reader finds through the
					// loader and its cache.
					f->store_32(OBJECT_EXTERNAL_RESOURCE);
					save_unicode_string(f, res->get_class_name_for_saving());
					save_unicode_string(f, res->get_path());
				}
			} else {
				if (!p_internal_set.has(res) || (p_written && !p_written->has(res))) {
					f->store_32(OBJECT_EMPTY);
					_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed.", "Resource was not pre cached for the resource section, most likely due to circular reference.");
					return OK;
				}

				f->store_32(OBJECT_INTERNAL_RESOURCE);
				f->store_32(res->get_subindex());
			}
		} break;
		case Variant::DICTIONARY: {
			f->store_32(VARIANT_DICTIONARY);
			Dictionary d = p_property;
			f->store_32(uint32_t(d.size()));

			Error result = OK;
			List<Variant> keys;
			d.get_key_list(&keys);
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				Error err = _write_variant_impl(f, E->get(), p_internal_set, p_external_resources, p_string_indexes, p_written, p_save_path);
				if (err) {
					result = err;
				}
				err = _write_variant_impl(f, d[E->get()], p_internal_set, p_external_resources, p_string_indexes, p_written, p_save_path);
				if (err) {
					result = err;
				}
			}
			return result;
		} break;
		case Variant::ARRAY: {
			f->store_32(VARIANT_ARRAY);
			Array a = p_property;
			f->store_32(uint32_t(a.size()));
			Error result = OK;
			for (int i = 0; i < a.size(); i++) {
				Error err = _write_variant_impl(f, a[i], p_internal_set, p_external_resources, p_string_indexes, p_written, p_save_path);
				if (err) {
					result = err;
				}
			}
			return result;
		} break;
		case Variant::POOL_BYTE_ARRAY: {
			f->store_32(VARIANT_RAW_ARRAY);
			PoolVector<uint8_t> arr = p_property;
			int len = arr.size();
			f->store_32(len);
			PoolVector<uint8_t>::Read r = arr.read();
			f->store_buffer(r.ptr(), len);
			_pad_buffer(f, len);
		} break;
		case Variant::POOL_INT_ARRAY: {
			_store_pool<int>(f, VARIANT_INT_ARRAY, p_property);
		} break;
		case Variant::POOL_REAL_ARRAY: {
			_store_pool<real_t>(f, VARIANT_REAL_ARRAY, p_property);
		} break;
		case Variant::POOL_STRING_ARRAY: {
			_store_pool<String>(f, VARIANT_STRING_ARRAY, p_property);
		} break;
		case Variant::POOL_VECTOR3_ARRAY: {
			_store_pool<Vector3>(f, VARIANT_VECTOR3_ARRAY, p_property);
		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			_store_pool<Vector2>(f, VARIANT_VECTOR2_ARRAY, p_property);
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			_store_pool<Color>(f, VARIANT_COLOR_ARRAY, p_property);
		} break;
		default: {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed.", "Invalid variant.");
			return ERR_INVALID_DATA;
		}
	}
	return OK;
}

void ResourceFormatSaverBinaryInstance::_find_resources(const Variant &p_variant, bool p_main) {
	switch (p_variant.get_type()) {
		case Variant::OBJECT: {
			Resource *r = _as_resource(p_variant);
			if (!r) {
				return;
			}
			RES res(r);
			if (external_resources.has(res)) {
				return;
			}

			if (!p_main && (!bundle_resources) && !_is_local_path(res->get_path())) {
				if (res->get_path() == save_path) {
					ERR_PRINT("Circular reference to resource being saved found: '" + save_path + "' will be null next time it's loaded.");
					return;
				}
				int idx = external_resources.size();
				external_resources[res] = idx;
				return;
			}

			if (internal_set.has(res)) {
				return;
			}
			if (walking.has(res)) {
				// A cycle among stored resources: cut here; the reference is
				// written as an empty one.
				return;
			}
			walking.insert(res);

			List<PropertyInfo> property_list;
			res->get_property_list(&property_list);

			for (List<PropertyInfo>::Element *E = property_list.front(); E; E = E->next()) {
				if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
					continue;
				}
				Variant value = res->get(E->get().name);
				if (E->get().usage & PROPERTY_USAGE_RESOURCE_NOT_PERSISTENT) {
					Resource *sr = _as_resource(value);
					if (sr) {
						RES sres(sr);
						NonPersistentKey npk;
						npk.base = res;
						npk.property = E->get().name;
						non_persistent_values[npk] = sres;
						if (!internal_set.has(sres)) {
							internal_set.insert(sres);
							internal_list.push_back(sres);
						}
						continue;
					}
				}
				_find_resources(value);
			}

			walking.erase(res);
			internal_set.insert(res);
			internal_list.push_back(res);
		} break;

		case Variant::ARRAY: {
			Array varray = p_variant;
			int len = varray.size();
			for (int i = 0; i < len; i++) {
				const Variant &v = varray.get(i);
				_find_resources(v);
			}
		} break;

		case Variant::DICTIONARY: {
			Dictionary d = p_variant;
			List<Variant> keys;
			d.get_key_list(&keys);
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				_find_resources(E->get());
				Variant v = d[E->get()];
				_find_resources(v);
			}
		} break;
		case Variant::NODE_PATH: {
			// Node path names go to the string table.
			NodePath np = p_variant;
			for (int i = 0; i < np.get_name_count(); i++) {
				get_string_index(np.get_name(i));
			}
			for (int i = 0; i < np.get_subname_count(); i++) {
				get_string_index(np.get_subname(i));
			}
		} break;
		default: {
		}
	}
}

void ResourceFormatSaverBinaryInstance::save_unicode_string(FileAccess *f, const String &p_string, bool p_bit_on_len) {
	CharString utf8 = p_string.utf8();
	if (p_bit_on_len) {
		f->store_32((utf8.length() + 1) | 0x80000000);
	} else {
		f->store_32(utf8.length() + 1);
	}
	f->store_buffer((const uint8_t *)utf8.get_data(), utf8.length() + 1);
}

int ResourceFormatSaverBinaryInstance::get_string_index(const String &p_string) {
	StringName s = p_string;
	if (string_indexes.has(s)) {
		return string_indexes[s];
	}

	string_indexes[s] = strings.size();
	strings.push_back(s);
	return strings.size() - 1;
}

Error ResourceFormatSaverBinaryInstance::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	ERR_FAIL_COND_V(p_resource.is_null(), ERR_INVALID_PARAMETER);

	Error err;
	if (p_flags & ResourceSaver::FLAG_COMPRESS) {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		fac->configure("RSCC", Compression::MODE_ZSTD, 4096);
		file = fac;
		err = fac->reopen(p_path, FileAccess::WRITE);
		if (err) {
			memdelete(file);
			file = nullptr;
		}
	} else {
		file = FileAccess::open(p_path, FileAccess::WRITE, &err);
	}

	ERR_FAIL_COND_V_MSG(err != OK, err, "Cannot create file '" + p_path + "'.");
	FileAccess *f = file;

	relative_paths = p_flags & ResourceSaver::FLAG_RELATIVE_PATHS;
	bundle_resources = p_flags & ResourceSaver::FLAG_BUNDLE_RESOURCES;
	omit_editor_properties = p_flags & ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES;
	big_endian = p_flags & ResourceSaver::FLAG_SAVE_BIG_ENDIAN;
	replace_subresource_paths = (p_flags & ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS) && p_path.begins_with("res://");

	save_dir = p_path.get_base_dir();
	save_path = ProjectSettings::localize_path_of(p_path);

	_find_resources(Variant(RefPtr(p_resource)), true);

	if (!(p_flags & ResourceSaver::FLAG_COMPRESS)) {
		// The compressed writer has put "RSCC" in front of its stream.
		static const uint8_t header[4] = { 'R', 'S', 'R', 'C' };
		f->store_buffer(header, 4);
	}

	if (big_endian) {
		f->store_32(1);
		f->set_endian_swap(true);
	} else {
		f->store_32(0);
	}

	f->store_32(0); // 64-bit reals: never.
	f->store_32(ENGINE_VERSION_MAJOR);
	f->store_32(ENGINE_VERSION_MINOR);
	f->store_32(FORMAT_VERSION);

	if (f->get_error() != OK && f->get_error() != ERR_FILE_EOF) {
		f->close();
		memdelete(f);
		file = nullptr;
		return ERR_CANT_CREATE;
	}

	save_unicode_string(f, p_resource->get_class());
	f->store_64(0); // Import metadata offset.
	for (int i = 0; i < 14; i++) {
		f->store_32(0); // Reserved.
	}

	List<ResourceData> resources;

	for (List<RES>::Element *E = internal_list.front(); E; E = E->next()) {
		RES res = E->get();
		ResourceData &rd = resources.push_back(ResourceData())->get();
		rd.type = res->get_class();

		List<PropertyInfo> property_list;
		res->get_property_list(&property_list);

		for (List<PropertyInfo>::Element *F = property_list.front(); F; F = F->next()) {
			if (omit_editor_properties && F->get().name.begins_with("__editor")) {
				continue;
			}
			if (!(F->get().usage & PROPERTY_USAGE_STORAGE)) {
				continue;
			}
			Property p;
			p.name_idx = get_string_index(F->get().name);

			if (F->get().usage & PROPERTY_USAGE_RESOURCE_NOT_PERSISTENT) {
				NonPersistentKey npk;
				npk.base = res;
				npk.property = F->get().name;
				if (non_persistent_values.has(npk)) {
					p.value = Variant(RefPtr(non_persistent_values[npk]));
				}
			} else {
				p.value = res->get(F->get().name);
			}

			Variant default_value = ClassDB::class_get_default_property_value(res->get_class_name(), F->get().name);

			if (default_value.get_type() != Variant::NIL && bool(Variant::evaluate(Variant::OP_EQUAL, p.value, default_value))) {
				continue;
			}

			p.pi = F->get();
			rd.properties.push_back(p);
		}
	}

	f->store_32(strings.size());
	for (int i = 0; i < strings.size(); i++) {
		save_unicode_string(f, strings[i]);
	}

	// External resources, in index order.
	f->store_32(external_resources.size());
	Vector<RES> save_order;
	save_order.resize(external_resources.size());
	for (Map<RES, int>::Element *E = external_resources.front(); E; E = E->next()) {
		save_order.write[E->get()] = E->key();
	}
	for (int i = 0; i < save_order.size(); i++) {
		save_unicode_string(f, save_order[i]->get_class_name_for_saving());
		String path = save_order[i]->get_path();
		path = relative_paths ? save_dir.path_to_file(path) : path;
		save_unicode_string(f, path);
	}

	// Internal resources: settle the subindexes of the local ones first.
	f->store_32(internal_list.size());

	Set<int> used_indices;
	int max_index = 0;
	for (List<RES>::Element *E = internal_list.front(); E; E = E->next()) {
		RES r = E->get();
		if (_is_local_path(r->get_path()) && r->get_subindex() != 0) {
			if (used_indices.has(r->get_subindex())) {
				r->set_subindex(0); // Taken by an earlier one.
			} else {
				used_indices.insert(r->get_subindex());
				max_index = MAX(max_index, r->get_subindex());
			}
		}
	}
	for (List<RES>::Element *E = internal_list.front(); E; E = E->next()) {
		RES r = E->get();
		if (_is_local_path(r->get_path()) && r->get_subindex() == 0) {
			max_index++;
			r->set_subindex(max_index);
			used_indices.insert(max_index);
		}
	}

	Vector<uint64_t> ofs_pos;
	for (List<RES>::Element *E = internal_list.front(); E; E = E->next()) {
		RES r = E->get();
		if (_is_local_path(r->get_path())) {
			save_unicode_string(f, "local://" + itos(r->get_subindex()));
			if (replace_subresource_paths) {
				r->set_path(p_path + "::" + itos(r->get_subindex()), true);
			}
			r->set_edited(false);
		} else {
			save_unicode_string(f, r->get_path()); // Has its own path.
		}
		ofs_pos.push_back(f->get_position());
		f->store_64(0); // Patched once the record is written.
	}

	Vector<uint64_t> ofs_table;
	Set<RES> written;
	bool invalid = false;
	List<RES>::Element *R = internal_list.front();
	for (List<ResourceData>::Element *E = resources.front(); E; E = E->next(), R = R->next()) {
		ResourceData &rd = E->get();

		ofs_table.push_back(f->get_position());
		save_unicode_string(f, rd.type);
		f->store_32(rd.properties.size());

		for (List<Property>::Element *F = rd.properties.front(); F; F = F->next()) {
			Property &p = F->get();
			f->store_32(p.name_idx);
			if (_write_variant_impl(f, p.value, internal_set, external_resources, string_indexes, &written, save_path) != OK) {
				invalid = true;
			}
		}
		written.insert(R->get());
	}

	for (int i = 0; i < ofs_table.size(); i++) {
		f->seek(ofs_pos[i]);
		f->store_64(ofs_table[i]);
	}

	f->seek_end();

	static const uint8_t footer[4] = { 'R', 'S', 'R', 'C' };
	f->store_buffer(footer, 4);

	if (f->get_error() != OK && f->get_error() != ERR_FILE_EOF) {
		f->close();
		memdelete(f);
		file = nullptr;
		return ERR_CANT_CREATE;
	}

	f->close();
	memdelete(f);
	file = nullptr;

	// A value without an encoding left a file that cannot be read back.
	ERR_FAIL_COND_V_MSG(invalid, ERR_INVALID_DATA, "Cannot save '" + p_path + "': a value could not be encoded.");

	return OK;
}

// --- format saver ---

ResourceFormatSaverBinary *ResourceFormatSaverBinary::singleton = nullptr;

Error ResourceFormatSaverBinary::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	String local_path = ProjectSettings::localize_path_of(p_path);
	ResourceFormatSaverBinaryInstance saver;
	return saver.save(local_path, p_resource, p_flags);
}

bool ResourceFormatSaverBinary::recognize(const RES &p_resource) const {
	return true; // Every resource can be stored in this format.
}

void ResourceFormatSaverBinary::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	String base = p_resource->get_base_extension().to_lower();
	p_extensions->push_back(base);
	if (base != "res") {
		p_extensions->push_back("res");
	}
}

ResourceFormatSaverBinary::ResourceFormatSaverBinary() {
	singleton = this;
}

ResourceFormatSaverBinary::~ResourceFormatSaverBinary() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
