#include "core/io/pck_packer.h"

#include "core/class_db.h"
#include "core/io/file_access_pack.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include <stdio.h>

// Data is copied through one buffer of this size.
static constexpr int64_t COPY_BUFFER_SIZE = 65536;

static void _store_zeros(FileAccess *p_file, uint64_t p_count) {
	static const uint8_t zeros[4096] = {};
	while (p_count > 0) {
		const uint64_t n = MIN(p_count, (uint64_t)sizeof(zeros));
		p_file->store_buffer(zeros, (int64_t)n);
		p_count -= n;
	}
}

uint64_t PCKPacker::_align(uint64_t p_offset) const {
	if (alignment > 0 && p_offset % alignment != 0) {
		p_offset += alignment - (p_offset % alignment);
	}
	return p_offset;
}

Error PCKPacker::pck_start(const String &p_file, int p_alignment) {
	ERR_FAIL_COND_V_MSG(p_alignment < 0, ERR_INVALID_PARAMETER, "Alignment must be 0 (none) or a positive number of bytes.");

	if (file) {
		// Abandoned: the file keeps what was written so far.
		memdelete(file);
		file = nullptr;
	}

	file = FileAccess::open(p_file, FileAccess::WRITE);
	ERR_FAIL_COND_V_MSG(!file, ERR_CANT_CREATE, "Can't open file to write: " + p_file + ".");

	alignment = p_alignment;

	// The header without its entry count, which flush writes.
	file->store_32(PACK_HEADER_MAGIC);
	file->store_32(PACK_FORMAT_VERSION);
	file->store_32(PACK_ENGINE_MAJOR);
	file->store_32(PACK_ENGINE_MINOR);
	file->store_32(PACK_ENGINE_PATCH);
	for (int i = 0; i < 16; i++) {
		file->store_32(0); // Reserved.
	}

	entries.clear();
	return OK;
}

Error PCKPacker::add_file(const String &p_file, const String &p_src) {
	ERR_FAIL_COND_V_MSG(!file, ERR_INVALID_PARAMETER, "File must be opened before use.");

	// The reader refuses a whole pack over one such path.
	String safe_path;
	ERR_FAIL_COND_V_MSG(!PackedData::make_safe_path(p_file, safe_path), ERR_INVALID_PARAMETER, "Pack path is outside res://: '" + p_file + "'.");

	FileAccess *f = FileAccess::open(p_src, FileAccess::READ);
	if (!f) {
		return ERR_FILE_CANT_OPEN;
	}

	Entry e;
	e.path = p_file;
	e.source_path = p_src;
	e.size = f->get_len();
	entries.push_back(e);

	f->close();
	memdelete(f);
	return OK;
}

Error PCKPacker::flush(bool p_verbose) {
	ERR_FAIL_COND_V_MSG(!file, ERR_INVALID_PARAMETER, "File must be opened before use.");

	Error result = OK;
	bool write_failed = false;

	file->store_32(entries.size());

	// The directory, with each offset left 0 until the data is placed.
	for (int i = 0; i < entries.size(); i++) {
		Entry &e = entries.write[i];
		file->store_pascal_string(e.path);
		e.offset_field_position = file->get_position();
		file->store_64(0);
		file->store_64(e.size);
		for (int j = 0; j < 4; j++) {
			file->store_32(0); // No digest.
		}
	}
	write_failed = file->get_error() == ERR_FILE_CANT_WRITE;

	uint64_t ofs = _align(file->get_position());
	_store_zeros(file, ofs - file->get_position());

	Vector<uint8_t> buffer;
	if (buffer.resize(COPY_BUFFER_SIZE) != OK) {
		memdelete(file);
		file = nullptr;
		ERR_FAIL_V_MSG(ERR_OUT_OF_MEMORY, "Cannot allocate the copy buffer of the pack.");
	}
	uint8_t *buf = buffer.ptrw();

	const int count = entries.size();
	for (int i = 0; i < count && !write_failed; i++) {
		const Entry &e = entries[i];

		// A source that is gone, or shorter than when it was added, still
		// gets all the bytes the directory gives it (zeros), so every later
		// file stays where the directory says.
		uint64_t to_copy = e.size;
		FileAccess *src = FileAccess::open(e.source_path, FileAccess::READ);
		if (!src) {
			ERR_PRINT("Cannot open '" + e.source_path + "' to copy it into the pack; '" + e.path + "' holds zeros instead.");
			if (result == OK) {
				result = ERR_FILE_CANT_OPEN;
			}
		} else {
			while (to_copy > 0) {
				const int64_t chunk = (int64_t)MIN(to_copy, (uint64_t)COPY_BUFFER_SIZE);
				const int64_t read = src->get_buffer(buf, chunk);
				if (read <= 0) {
					break;
				}
				file->store_buffer(buf, read);
				to_copy -= (uint64_t)read;
			}
			src->close();
			memdelete(src);

			if (to_copy > 0) {
				ERR_PRINT("'" + e.source_path + "' ended " + itos((int64_t)to_copy) + " bytes before the size it had when added; '" + e.path + "' is padded with zeros.");
				if (result == OK) {
					result = ERR_FILE_CANT_READ;
				}
			}
		}
		_store_zeros(file, to_copy);
		write_failed = write_failed || file->get_error() == ERR_FILE_CANT_WRITE;

		const uint64_t end = file->get_position();
		file->seek(e.offset_field_position);
		file->store_64(ofs);
		write_failed = write_failed || file->get_error() == ERR_FILE_CANT_WRITE;
		file->seek(end);

		ofs = _align(ofs + e.size);
		_store_zeros(file, ofs - end);
		write_failed = write_failed || file->get_error() == ERR_FILE_CANT_WRITE;

		if (p_verbose) {
			const float percentage = float(i + 1) / float(count) * 100;
			print_line("[" + itos(i + 1) + "/" + itos(count) + " - " + itos((int64_t)percentage) + "%] PCKPacker flush: " + e.source_path + " -> " + e.path);
		}
	}

	if (p_verbose) {
		if (OS::get_singleton()) {
			OS::get_singleton()->print("\n");
		} else {
			printf("\n");
		}
	}

	memdelete(file);
	file = nullptr;

	// Reported as a failure: the pack on disk is incomplete.
	ERR_FAIL_COND_V_MSG(write_failed, ERR_FILE_CANT_WRITE, "Cannot write the pack; it is incomplete.");
	return result;
}

PCKPacker::~PCKPacker() {
	if (file) {
		memdelete(file);
		file = nullptr;
	}
}

void PCKPacker::_bind_methods() {
	ClassDB::bind_method(D_METHOD("pck_start", "pck_name", "alignment"), &PCKPacker::pck_start, DEFVAL(0));
	ClassDB::bind_method(D_METHOD("add_file", "pck_path", "source_path"), &PCKPacker::add_file);
	ClassDB::bind_method(D_METHOD("flush", "verbose"), &PCKPacker::flush, DEFVAL(false));
}
