#include "core/io/compression.h"

#include "core/error_macros.h"
#include "core/io/fastlz.h"
#include "core/os/memory.h"

#include <string.h>

#include <zlib.h>
#include <zstd.h>

int Compression::zlib_level = Z_DEFAULT_COMPRESSION;
int Compression::gzip_level = Z_DEFAULT_COMPRESSION;
int Compression::zstd_level = 3;
bool Compression::zstd_long_distance_matching = false;
int Compression::zstd_window_log_size = 27; // Zstandard's default largest window (128 MiB).
int Compression::gzip_chunk = 16384;

// FastLZ needs at least this many input bytes; shorter inputs are padded.
static constexpr int FASTLZ_MIN_INPUT = 16;

// zlib's memory goes through the engine allocator, zero-filled.
static voidpf _zlib_alloc(voidpf p_opaque, uInt p_items, uInt p_size) {
	const uint64_t bytes = uint64_t(p_items) * uint64_t(p_size);
	if (bytes == 0 || bytes > uint64_t(SIZE_MAX)) {
		return Z_NULL;
	}
	void *ptr = memalloc(size_t(bytes));
	if (ptr) {
		memset(ptr, 0, size_t(bytes));
	}
	return ptr;
}

static void _zlib_free(voidpf p_opaque, voidpf p_address) {
	memfree(p_address);
}

static void _zlib_use_engine_allocator(z_stream &r_strm) {
	r_strm.zalloc = _zlib_alloc;
	r_strm.zfree = _zlib_free;
	r_strm.opaque = Z_NULL;
}

int Compression::compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	ERR_FAIL_COND_V(p_src_size < 0, -1);

	switch (p_mode) {
		case MODE_FASTLZ: {
			int ret;
			if (p_src_size < FASTLZ_MIN_INPUT) {
				uint8_t src[FASTLZ_MIN_INPUT];
				memset(src, 0, sizeof(src));
				if (p_src_size > 0) {
					memcpy(src, p_src, p_src_size);
				}
				ret = fastlz_compress(src, FASTLZ_MIN_INPUT, p_dst);
			} else {
				ret = fastlz_compress(p_src, p_src_size, p_dst);
			}
			// FastLZ answers 0 when it could not compress.
			return ret > 0 ? ret : -1;
		}
		case MODE_DEFLATE:
		case MODE_GZIP: {
			const int window_bits = p_mode == MODE_DEFLATE ? 15 : 15 + 16;
			const int level = p_mode == MODE_DEFLATE ? zlib_level : gzip_level;

			z_stream strm;
			memset(&strm, 0, sizeof(strm));
			_zlib_use_engine_allocator(strm);
			int err = deflateInit2(&strm, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
			if (err != Z_OK) {
				return -1;
			}

			const uLong bound = deflateBound(&strm, uLong(p_src_size));
			if (bound > uLong(INT32_MAX)) {
				deflateEnd(&strm);
				return -1;
			}
			strm.avail_in = uInt(p_src_size);
			strm.next_in = const_cast<Bytef *>(p_src);
			strm.avail_out = uInt(bound);
			strm.next_out = p_dst;
			err = deflate(&strm, Z_FINISH);
			const int written = int(bound - strm.avail_out);
			deflateEnd(&strm);
			// With deflateBound's room one call always finishes the stream;
			// anything else is a failure, not a shorter stream.
			return err == Z_STREAM_END ? written : -1;
		}
		case MODE_ZSTD: {
			const int max_dst_size = get_max_compressed_buffer_size(p_src_size, MODE_ZSTD);
			if (max_dst_size < 0) {
				return -1;
			}
			ZSTD_CCtx *cctx = ZSTD_createCCtx();
			if (!cctx) {
				return -1;
			}
			// A setting Zstandard refuses fails the call instead of being
			// silently dropped.
			bool refused = ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, zstd_level));
			if (zstd_long_distance_matching) {
				refused = refused || ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_enableLongDistanceMatching, 1));
				refused = refused || ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, zstd_window_log_size));
			}
			size_t ret = refused ? size_t(-1) : ZSTD_compress2(cctx, p_dst, size_t(max_dst_size), p_src, size_t(p_src_size));
			ZSTD_freeCCtx(cctx);
			if (refused || ZSTD_isError(ret)) {
				return -1;
			}
			return int(ret);
		}
	}

	ERR_FAIL_V(-1);
}

int Compression::get_max_compressed_buffer_size(int p_src_size, Mode p_mode) {
	ERR_FAIL_COND_V(p_src_size < 0, -1);

	switch (p_mode) {
		case MODE_FASTLZ: {
			// Six hundredths more, at least 66; in 64 bits so that large
			// sizes are refused instead of wrapping.
			int64_t ss = int64_t(p_src_size) + int64_t(p_src_size) * 6 / 100;
			if (ss < 66) {
				ss = 66;
			}
			ERR_FAIL_COND_V_MSG(ss > MAX_BUFFER_SIZE, -1, "The compressed size bound does not fit in 32 bits.");
			return int(ss);
		}
		case MODE_DEFLATE:
		case MODE_GZIP: {
			const int window_bits = p_mode == MODE_DEFLATE ? 15 : 15 + 16;

			z_stream strm;
			memset(&strm, 0, sizeof(strm));
			_zlib_use_engine_allocator(strm);
			int err = deflateInit2(&strm, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
			if (err != Z_OK) {
				return -1;
			}
			const uLong aout = deflateBound(&strm, uLong(p_src_size));
			deflateEnd(&strm);
			ERR_FAIL_COND_V_MSG(aout > uLong(MAX_BUFFER_SIZE), -1, "The compressed size bound does not fit in 32 bits.");
			return int(aout);
		}
		case MODE_ZSTD: {
			const size_t bound = ZSTD_compressBound(size_t(p_src_size));
			ERR_FAIL_COND_V_MSG(bound > size_t(MAX_BUFFER_SIZE), -1, "The compressed size bound does not fit in 32 bits.");
			return int(bound);
		}
	}

	ERR_FAIL_V(-1);
}

int64_t Compression::get_max_decompressed_size(int64_t p_compressed_size, Mode p_mode) {
	if (p_compressed_size < 0) {
		return 0;
	}
	switch (p_mode) {
		case MODE_FASTLZ:
			// The densest instruction is a long match: 264 bytes for 3 input
			// bytes at level 1, 255 more for every further byte at level 2.
			// Blocks never decompress to less than the padded 16 bytes.
			return MAX(p_compressed_size * 264, int64_t(FASTLZ_MIN_INPUT));
		case MODE_DEFLATE:
		case MODE_GZIP:
			// A 258-byte match costs at least 2 bits.
			return p_compressed_size * 1032;
		case MODE_ZSTD:
			// The densest block repeats one byte 128 KiB times in 4 bytes.
			return p_compressed_size * 32768;
	}
	return -1;
}

int Compression::decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	ERR_FAIL_COND_V(p_src_size < 0 || p_dst_max_size < 0, -1);

	switch (p_mode) {
		case MODE_FASTLZ: {
			if (p_dst_max_size < FASTLZ_MIN_INPUT) {
				// The block holds the padded 16 bytes; the caller keeps the
				// first ones.
				uint8_t dst[FASTLZ_MIN_INPUT];
				const int ret = fastlz_decompress(p_src, p_src_size, dst, FASTLZ_MIN_INPUT);
				if (ret <= 0) {
					return -1;
				}
				const int count = MIN(ret, p_dst_max_size);
				if (count > 0) {
					memcpy(p_dst, dst, count);
				}
				return count;
			}
			// FastLZ answers 0 for bad data.
			const int ret = fastlz_decompress(p_src, p_src_size, p_dst, p_dst_max_size);
			return ret > 0 ? ret : -1;
		}
		case MODE_ZSTD: {
			ZSTD_DCtx *dctx = ZSTD_createDCtx();
			if (!dctx) {
				return -1;
			}
			if (zstd_long_distance_matching) {
				ZSTD_DCtx_setParameter(dctx, ZSTD_d_windowLogMax, zstd_window_log_size);
			}
			const size_t ret = ZSTD_decompressDCtx(dctx, p_dst, size_t(p_dst_max_size), p_src, size_t(p_src_size));
			ZSTD_freeDCtx(dctx);
			// Zstandard's error codes are huge unsigned values, not sizes.
			if (ZSTD_isError(ret)) {
				return -1;
			}
			return int(ret);
		}
		case MODE_DEFLATE:
		case MODE_GZIP: {
			const int window_bits = p_mode == MODE_DEFLATE ? 15 : 15 + 16;

			z_stream strm;
			memset(&strm, 0, sizeof(strm));
			_zlib_use_engine_allocator(strm);
			int err = inflateInit2(&strm, window_bits);
			ERR_FAIL_COND_V(err != Z_OK, -1);

			// zlib refuses a null output even with no room, which an empty
			// destination may have.
			Bytef no_room;
			strm.avail_in = uInt(p_src_size);
			strm.next_in = const_cast<Bytef *>(p_src);
			strm.avail_out = p_dst ? uInt(p_dst_max_size) : 0;
			strm.next_out = p_dst ? p_dst : &no_room;

			err = inflate(&strm, Z_FINISH);
			const int total = int(strm.total_out);
			inflateEnd(&strm);
			ERR_FAIL_COND_V(err != Z_STREAM_END, -1);
			return total;
		}
	}

	ERR_FAIL_V(-1);
}

int Compression::decompress_dynamic(PoolVector<uint8_t> *p_dst_vector, int p_max_dst_size, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	ERR_FAIL_COND_V(p_src_size <= 0, Z_DATA_ERROR);
	ERR_FAIL_COND_V(p_mode != MODE_DEFLATE && p_mode != MODE_GZIP, Z_ERRNO);
	ERR_FAIL_NULL_V(p_dst_vector, Z_ERRNO);
	ERR_FAIL_COND_V(gzip_chunk <= 0, Z_ERRNO);

	const int window_bits = p_mode == MODE_DEFLATE ? 15 : 15 + 16;

	z_stream strm;
	memset(&strm, 0, sizeof(strm));
	// zlib's own allocator, as everywhere this array is grown.
	strm.zalloc = Z_NULL;
	strm.zfree = Z_NULL;
	strm.opaque = Z_NULL;
	int ret = inflateInit2(&strm, window_bits);
	ERR_FAIL_COND_V(ret != Z_OK, -1);

	strm.avail_in = uInt(p_src_size);
	strm.next_in = const_cast<Bytef *>(p_src);
	p_dst_vector->resize(0);

	int out_mark = 0;
	do {
		// The array is indexed with 32-bit sizes: refuse to grow past them
		// instead of wrapping.
		if (int64_t(out_mark) + gzip_chunk > INT32_MAX || p_dst_vector->resize(out_mark + gzip_chunk) != OK) {
			inflateEnd(&strm);
			p_dst_vector->resize(0);
			ERR_FAIL_V_MSG(Z_MEM_ERROR, "The decompressed data does not fit in one array.");
		}

		{
			PoolVector<uint8_t>::Write w = p_dst_vector->write();
			if (!w.ptr()) {
				w.release();
				inflateEnd(&strm);
				p_dst_vector->resize(0);
				ERR_FAIL_V_MSG(Z_MEM_ERROR, "The decompressed data does not fit in one array.");
			}
			strm.next_out = w.ptr() + out_mark;
			strm.avail_out = uInt(gzip_chunk);

			do {
				ret = inflate(&strm, Z_SYNC_FLUSH);

				switch (ret) {
					case Z_NEED_DICT:
						ret = Z_DATA_ERROR;
						[[fallthrough]];
					case Z_DATA_ERROR:
					case Z_MEM_ERROR:
					case Z_STREAM_ERROR:
					case Z_BUF_ERROR:
						if (strm.msg) {
							WARN_PRINT(strm.msg);
						}
						w.release();
						inflateEnd(&strm);
						p_dst_vector->resize(0);
						return ret;
				}
			} while (strm.avail_out > 0 && strm.avail_in > 0 && ret != Z_STREAM_END);
		}

		out_mark += gzip_chunk;

		if (p_max_dst_size > -1 && strm.total_out > uLong(p_max_dst_size)) {
			inflateEnd(&strm);
			p_dst_vector->resize(0);
			return Z_BUF_ERROR;
		}
	} while (ret != Z_STREAM_END);

	if (uLong(p_dst_vector->size()) > strm.total_out) {
		p_dst_vector->resize(int(strm.total_out));
	}

	inflateEnd(&strm);
	return Z_OK;
}
