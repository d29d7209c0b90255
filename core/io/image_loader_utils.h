#ifndef IMAGE_LOADER_UTILS_H
#define IMAGE_LOADER_UTILS_H

// Small pieces the image file loaders share: reading a counted run of bytes
// from a file into a pool array, the bound a pool array can hold, and the
// resource-loader answers of the texture file loaders.

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "core/pool_vector.h"

#include <climits>
#include <cstring>

struct ImageLoaderUtils {
	// The most bytes one pool array holds.
	static constexpr uint64_t MAX_BUFFER = uint64_t(INT_MAX);

	// The bytes from the file's position to its end; 0 when the position is
	// at or past the end.
	static uint64_t remaining(const FileAccess *p_file) {
		const uint64_t position = p_file->get_position();
		const uint64_t length = p_file->get_len();
		return length > position ? length - position : 0;
	}

	// Reads p_size bytes from the file's position into a new array. Bytes
	// the file does not hold are zero, so nothing is left uninitialised;
	// r_read (when given) gets the count actually read.
	static Error read_buffer(FileAccess *p_file, uint64_t p_size, PoolVector<uint8_t> &r_buffer, uint64_t *r_read = nullptr) {
		if (p_size > MAX_BUFFER) {
			return ERR_OUT_OF_MEMORY;
		}
		Error err = r_buffer.resize(int(p_size));
		if (err != OK) {
			return err;
		}
		uint64_t read = 0;
		if (p_size) {
			PoolVector<uint8_t>::Write w = r_buffer.write();
			const int64_t got = p_file->get_buffer(w.ptr(), int64_t(p_size));
			read = got > 0 ? uint64_t(got) : 0;
			if (read < p_size) {
				memset(w.ptr() + read, 0, p_size - read);
			}
		}
		if (r_read) {
			*r_read = read;
		}
		return OK;
	}

	// Texture file loaders hand out textures (or anything a texture type
	// asks for).
	static bool handles_texture_type(const String &p_type) {
		return ClassDB::is_parent_class(p_type, "Texture");
	}

	// p_type for a path with the extension p_extension (any case), else "".
	static String texture_type_for(const String &p_path, const char *p_extension, const char *p_type) {
		return p_path.get_extension().to_lower() == p_extension ? String(p_type) : String();
	}
};

#endif // IMAGE_LOADER_UTILS_H
