#include "scene/resources/text_file.h"

#include "core/os/file_access.h"

void TextFile::reload_from_file() {
	load_text(path);
}

Error TextFile::load_text(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V_MSG(err, err, "Cannot open TextFile '" + p_path + "'.");

	const int64_t len = int64_t(f->get_len());
	Vector<uint8_t> w;
	// The buffer's size is an int: a larger file cannot be held.
	if (len >= INT32_MAX) {
		memdelete(f);
		ERR_FAIL_V_MSG(ERR_OUT_OF_MEMORY, "TextFile '" + p_path + "' is too large.");
	}
	w.resize(int(len) + 1);
	const int64_t r = f->get_buffer(w.ptrw(), len);
	memdelete(f);
	ERR_FAIL_COND_V(r != len, ERR_CANT_OPEN);
	w.write[len] = 0;

	String s;
	ERR_FAIL_COND_V_MSG(s.parse_utf8((const char *)w.ptr()), ERR_INVALID_DATA, "Script '" + p_path + "' contains invalid unicode (UTF-8), so it was not loaded. Please ensure that scripts are saved in valid UTF-8 unicode.");
	text = s;
	path = p_path;
	return OK;
}
