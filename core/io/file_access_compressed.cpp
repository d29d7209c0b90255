#include "core/io/file_access_compressed.h"

#include <string.h>

// The content must fit one byte array, whose sizes are 32-bit signed.
static constexpr uint64_t MAX_CONTENT_SIZE = INT32_MAX;
static constexpr uint32_t INITIAL_WRITE_BUFFER_SIZE = 256;

void FileAccessCompressed::configure(const String &p_magic, Compression::Mode p_mode, uint32_t p_block_size) {
	magic = p_magic.ascii().get_data();
	if (magic.length() > 4) {
		magic = magic.substr(0, 4);
	} else {
		while (magic.length() < 4) {
			magic += " ";
		}
	}

	cmode = p_mode;
	block_size = p_block_size;
}

// Uncompressed bytes of a block: a full block size for every block but the
// last, which holds the rest (possibly nothing).
int FileAccessCompressed::_block_length(int64_t p_index) const {
	if (p_index == read_blocks.size() - 1) {
		return int(read_total % block_size);
	}
	return int(block_size);
}

uint64_t FileAccessCompressed::_read_position() const {
	if (at_end) {
		return read_total;
	}
	return uint64_t(read_block) * block_size + read_pos;
}

// Makes block p_index the current one. Returns its length, or -1 when it
// cannot be read or does not decompress to exactly its length (the block
// then holds nothing to read until a seek loads one again).
int FileAccessCompressed::_load_block(int64_t p_index, bool p_seek) const {
	const ReadBlock &rb = read_blocks[p_index];
	const int length = _block_length(p_index);

	if (p_seek) {
		f->seek(rb.offset);
	}
	int ret = -1;
	if (f->get_buffer(comp_buffer.ptrw(), rb.csize) == int64_t(rb.csize)) {
		ret = Compression::decompress(block_buffer.ptrw(), length, comp_buffer.ptr(), int(rb.csize), cmode);
	}
	if (ret != length) {
		ret = -1;
	}

	read_block = p_index;
	read_pos = 0;
	block_loaded = ret != -1;
	read_block_size = block_loaded ? length : 0;
	return ret;
}

Error FileAccessCompressed::open_after_magic(FileAccess *p_base) {
	ERR_FAIL_NULL_V(p_base, ERR_INVALID_PARAMETER);
	if (f) {
		close();
	}

	const String path = p_base->get_path();
	const uint32_t mode = p_base->get_32();
	const uint32_t bsize = p_base->get_32();
	const uint64_t total = p_base->get_32();
	ERR_FAIL_COND_V_MSG(p_base->eof_reached(), ERR_FILE_CORRUPT, "Can't open compressed file '" + path + "' with a truncated header, it is corrupted.");
	if (bsize == 0) {
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "Can't open compressed file '" + path + "' with block size 0, it is corrupted.");
	}
	ERR_FAIL_COND_V_MSG(mode > uint32_t(Compression::MODE_GZIP), ERR_FILE_CORRUPT, "Can't open compressed file '" + path + "' with unknown compression mode " + uitos(mode) + ", it is corrupted.");
	const Compression::Mode file_mode = Compression::Mode(mode);

	// Every size in the header is checked against the file's real length
	// before anything is allocated for it.
	const uint64_t block_count = total / bsize + 1;
	const uint64_t table_start = p_base->get_position();
	const uint64_t file_len = p_base->get_len();
	const uint64_t table_end = table_start + 4 * block_count; // At most 16 GiB: no wrap.
	ERR_FAIL_COND_V_MSG(table_end > file_len, ERR_FILE_CORRUPT, "Can't open compressed file '" + path + "' whose block table runs past the end of the file, it is corrupted.");
	// Blocks are decompressed into one array, indexed with 32 bits.
	const uint64_t largest_block = block_count > 1 ? bsize : total;
	ERR_FAIL_COND_V_MSG(largest_block > MAX_CONTENT_SIZE, ERR_FILE_CORRUPT, "Can't open compressed file '" + path + "' with blocks of " + uitos(largest_block) + " bytes, it is corrupted.");

	Vector<ReadBlock> blocks;
	ERR_FAIL_COND_V(blocks.resize(int(MIN(block_count, uint64_t(INT32_MAX)))) != OK, ERR_OUT_OF_MEMORY);
	ERR_FAIL_COND_V(uint64_t(blocks.size()) != block_count, ERR_OUT_OF_MEMORY);

	uint64_t offset = table_end;
	uint32_t max_csize = 0;
	ReadBlock *bw = blocks.ptrw();
	for (uint64_t i = 0; i < block_count; i++) {
		bw[i].csize = p_base->get_32();
		bw[i].offset = offset;
		offset += bw[i].csize;
		max_csize = MAX(max_csize, bw[i].csize);
	}
	ERR_FAIL_COND_V_MSG(offset > file_len, ERR_FILE_CORRUPT, "Can't open compressed file '" + path + "' whose blocks run past the end of the file, it is corrupted.");

	// No block can decompress to more than its mode allows for its stored
	// size: this bounds the block buffer by the file's length.
	for (uint64_t i = 0; i < block_count; i++) {
		const uint64_t length = i == block_count - 1 ? total % bsize : bsize;
		const int64_t bound = Compression::get_max_decompressed_size(bw[i].csize, file_mode);
		ERR_FAIL_COND_V_MSG(length > uint64_t(bound), ERR_FILE_CORRUPT, "Can't open compressed file '" + path + "' whose block " + uitos(i) + " of " + uitos(bw[i].csize) + " bytes can't hold " + uitos(length) + " bytes, it is corrupted.");
	}

	Vector<uint8_t> cbuf;
	Vector<uint8_t> bbuf;
	ERR_FAIL_COND_V(cbuf.resize(int(max_csize)) != OK, ERR_OUT_OF_MEMORY);
	ERR_FAIL_COND_V(bbuf.resize(int(largest_block)) != OK, ERR_OUT_OF_MEMORY);

	// Set up the reading state, then check the first block; on failure the
	// base goes back to the caller untouched by this object.
	f = p_base;
	writing = false;
	cmode = file_mode;
	block_size = bsize;
	read_total = total;
	read_blocks = blocks;
	comp_buffer = cbuf;
	block_buffer = bbuf;
	at_end = read_total == 0;
	read_eof = false;

	if (_load_block(0, false) == -1) {
		f = nullptr;
		read_blocks.clear();
		comp_buffer.clear();
		block_buffer.clear();
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "Can't open compressed file '" + path + "' whose first block is corrupted.");
	}

	return OK;
}

Error FileAccessCompressed::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_COND_V(p_mode_flags == READ_WRITE, ERR_UNAVAILABLE);

	if (f) {
		close();
	}

	if (p_mode_flags & WRITE) {
		// Checked before the base file is created, so nothing is truncated.
		ERR_FAIL_COND_V_MSG(block_size == 0, ERR_UNCONFIGURED, "Can't write compressed file '" + p_path + "' without a block size.");
		ERR_FAIL_COND_V_MSG(block_size > MAX_CONTENT_SIZE, ERR_INVALID_PARAMETER, "Can't write compressed file '" + p_path + "' with blocks of " + uitos(block_size) + " bytes.");
	}

	Error err;
	FileAccess *base = FileAccess::open(p_path, p_mode_flags, &err);
	if (err != OK) {
		return err;
	}

	if (p_mode_flags & WRITE) {
		write_buffer.clear();
		if (write_buffer.resize(INITIAL_WRITE_BUFFER_SIZE) != OK) {
			memdelete(base);
			return ERR_OUT_OF_MEMORY;
		}
		f = base;
		writing = true;
		write_pos = 0;
		write_max = 0;
		write_buffer_size = INITIAL_WRITE_BUFFER_SIZE;
		// Nothing reaches the base file before close.
		return OK;
	}

	writing = false;
	uint8_t rmagic[4] = { 0, 0, 0, 0 };
	const CharString expected = magic.ascii();
	if (base->get_buffer(rmagic, 4) == 4 && expected.length() == 4 && memcmp(rmagic, expected.get_data(), 4) == 0) {
		err = open_after_magic(base);
	} else {
		err = ERR_FILE_UNRECOGNIZED;
	}

	if (err != OK) {
		base->close();
		memdelete(base);
		return err;
	}
	return OK;
}

void FileAccessCompressed::close() {
	if (!f) {
		return;
	}

	if (writing) {
		const CharString mgc = magic.utf8();
		f->store_buffer((const uint8_t *)mgc.get_data(), mgc.length());
		f->store_32(uint32_t(cmode));
		f->store_32(block_size);
		f->store_32(uint32_t(write_max)); // Never above the content limit.

		const uint64_t bc = write_max / block_size + 1;
		for (uint64_t i = 0; i < bc; i++) {
			f->store_32(0); // Sizes are filled in below.
		}

		// The bound grows with the input, so one buffer serves every block.
		Vector<uint8_t> cblock;
		const int max_csize = Compression::get_max_compressed_buffer_size(int(MIN(uint64_t(block_size), write_max)), cmode);
		const bool have_buffer = max_csize >= 0 && cblock.resize(max_csize) == OK;

		Vector<uint32_t> block_sizes;
		bool failed = !have_buffer;
		const uint8_t *wp = write_buffer.ptr();
		for (uint64_t i = 0; i < bc; i++) {
			const uint64_t bl = (i == bc - 1) ? write_max % block_size : block_size;
			int s = -1;
			if (have_buffer) {
				s = Compression::compress(cblock.ptrw(), wp + i * block_size, int(bl), cmode);
			}
			if (s < 0) {
				// The format cannot mark a failed block: store it empty, so
				// that readers refuse it instead of reading wrong bytes.
				failed = true;
				s = 0;
			}
			if (s > 0) {
				f->store_buffer(cblock.ptr(), s);
			}
			block_sizes.push_back(uint32_t(s));
		}

		f->seek(16);
		for (uint64_t i = 0; i < bc; i++) {
			f->store_32(block_sizes[i]);
		}
		f->seek_end();
		f->store_buffer((const uint8_t *)mgc.get_data(), mgc.length());

		write_buffer.clear();
		write_buffer_size = 0;

		if (failed) {
			const String path = f->get_path();
			ERR_PRINT("Can't compress the content of compressed file '" + path + "': the file is incomplete.");
			if (close_fail_notify) {
				close_fail_notify(path);
			}
		}
	} else {
		comp_buffer.clear();
		block_buffer.clear();
		read_blocks.clear();
	}

	f->close();
	memdelete(f);
	f = nullptr;
}

bool FileAccessCompressed::is_open() const {
	return f != nullptr;
}

String FileAccessCompressed::get_path() const {
	if (f) {
		return f->get_path();
	}
	return "";
}

String FileAccessCompressed::get_path_absolute() const {
	if (f) {
		return f->get_path_absolute();
	}
	return "";
}

void FileAccessCompressed::seek(uint64_t p_position) {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");

	if (writing) {
		ERR_FAIL_COND(p_position > write_max);
		write_pos = p_position;
		return;
	}

	ERR_FAIL_COND(p_position > read_total);
	if (p_position == read_total) {
		at_end = true;
		return;
	}

	at_end = false;
	read_eof = false;
	const int64_t block_idx = int64_t(p_position / block_size);
	if (block_idx != read_block || !block_loaded) {
		int ret = _load_block(block_idx, true);
		ERR_FAIL_COND_MSG(ret == -1, "Compressed file is corrupt.");
	}
	read_pos = int(p_position % block_size);
}

void FileAccessCompressed::seek_end(int64_t p_position) {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	if (writing) {
		seek(write_max + p_position);
	} else {
		seek(read_total + p_position);
	}
}

uint64_t FileAccessCompressed::get_position() const {
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");
	if (writing) {
		return write_pos;
	}
	return _read_position();
}

uint64_t FileAccessCompressed::get_len() const {
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");
	if (writing) {
		return write_max;
	}
	return read_total;
}

bool FileAccessCompressed::eof_reached() const {
	ERR_FAIL_COND_V_MSG(!f, false, "File must be opened before use.");
	if (writing) {
		return false;
	}
	return read_eof;
}

int64_t FileAccessCompressed::_held_bytes(const uint8_t **r_bytes) const {
	if (!f || writing || at_end || !block_loaded || read_pos + 1 >= read_block_size) {
		return 0;
	}
	*r_bytes = block_buffer.ptr() + read_pos;
	return read_block_size - read_pos - 1;
}

uint8_t FileAccessCompressed::get_8() const {
	ERR_FAIL_COND_V_MSG(!f, 0, "File must be opened before use.");
	ERR_FAIL_COND_V_MSG(writing, 0, "File has not been opened in read mode.");

	if (at_end || !block_loaded || read_pos >= read_block_size) {
		// At the end, or on a block that failed to decompress.
		read_eof = true;
		return 0;
	}

	const uint8_t ret = block_buffer[read_pos];
	read_pos++;
	if (_read_position() >= read_total) {
		at_end = true;
	} else if (read_pos >= read_block_size) {
		int total = _load_block(read_block + 1, false);
		ERR_FAIL_COND_V_MSG(total == -1, 0, "Compressed file is corrupt.");
	}

	return ret;
}

int64_t FileAccessCompressed::get_buffer(uint8_t *p_dst, int64_t p_length) const {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	ERR_FAIL_COND_V_MSG(!f, -1, "File must be opened before use.");
	ERR_FAIL_COND_V_MSG(writing, -1, "File has not been opened in read mode.");

	if (at_end) {
		read_eof = true;
		return 0;
	}

	int64_t done = 0;
	while (done < p_length) {
		if (!block_loaded || read_pos >= read_block_size) {
			break; // A block that failed to decompress.
		}
		const int64_t count = MIN(p_length - done, int64_t(read_block_size - read_pos));
		memcpy(p_dst + done, block_buffer.ptr() + read_pos, count);
		read_pos += int(count);
		done += count;

		if (_read_position() >= read_total) {
			at_end = true;
			break;
		}
		if (read_pos >= read_block_size) {
			int ret = _load_block(read_block + 1, false);
			ERR_FAIL_COND_V_MSG(ret == -1, -1, "Compressed file is corrupt.");
		}
	}

	if (done < p_length) {
		read_eof = true;
	}
	return done;
}

Error FileAccessCompressed::get_error() const {
	return read_eof ? ERR_FILE_EOF : OK;
}

void FileAccessCompressed::flush() {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	ERR_FAIL_COND_MSG(!writing, "File has not been opened in write mode.");
	// Nothing reaches the base file before close.
}

void FileAccessCompressed::store_8(uint8_t p_dest) {
	ERR_FAIL_COND_MSG(!f, "File must be opened before use.");
	ERR_FAIL_COND_MSG(!writing, "File has not been opened in write mode.");
	ERR_FAIL_COND_MSG(write_pos >= MAX_CONTENT_SIZE, "Compressed files can't hold more than 2147483647 bytes.");

	const uint64_t new_max = MAX(write_max, write_pos + 1);
	if (new_max > write_buffer_size) {
		// Powers of two, in 64 bits and capped at the content limit instead
		// of wrapping.
		uint64_t capacity = write_buffer_size ? write_buffer_size : 1;
		while (capacity < new_max) {
			capacity <<= 1;
		}
		capacity = MIN(capacity, MAX_CONTENT_SIZE);
		if (write_buffer.resize(int(capacity)) != OK) {
			return; // The array reported why.
		}
		write_buffer_size = uint32_t(capacity);
	}
	write_max = new_max;
	write_buffer.ptrw()[write_pos++] = p_dest;
}

bool FileAccessCompressed::file_exists(const String &p_name) {
	FileAccess *fa = FileAccess::open(p_name, FileAccess::READ);
	if (!fa) {
		return false;
	}
	memdelete(fa);
	return true;
}

uint64_t FileAccessCompressed::_get_modified_time(const String &p_file) {
	if (f) {
		return FileAccess::get_modified_time(p_file);
	}
	return 0;
}

uint32_t FileAccessCompressed::_get_unix_permissions(const String &p_file) {
	if (f) {
		return FileAccess::get_unix_permissions(p_file);
	}
	return 0;
}

Error FileAccessCompressed::_set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	if (f) {
		return FileAccess::set_unix_permissions(p_file, p_permissions);
	}
	return FAILED;
}

FileAccessCompressed::~FileAccessCompressed() {
	if (f) {
		close();
	}
}
