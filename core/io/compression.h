#ifndef COMPRESSION_H
#define COMPRESSION_H

#include "core/pool_vector.h"
#include "core/typedefs.h"

// The one entry point for compressing and decompressing a byte buffer in
// memory. Sizes are 32-bit; results are byte counts, or negative on failure.
class Compression {
public:
	// Stored as a 32-bit integer in block-compressed files; the fixed
	// underlying type lets a stored value of no known mode be represented
	// (and refused) without undefined behaviour.
	enum Mode : int32_t {
		MODE_FASTLZ,
		MODE_DEFLATE,
		MODE_ZSTD,
		MODE_GZIP
	};

	// Process-wide settings; the project settings copy their values in at
	// start-up.
	static int zlib_level;
	static int gzip_level;
	static int zstd_level;
	static bool zstd_long_distance_matching;
	static int zstd_window_log_size;
	// Growth step of decompress_dynamic.
	static int gzip_chunk;

	// p_dst must hold get_max_compressed_buffer_size(p_src_size, p_mode) bytes.
	static int compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, Mode p_mode = MODE_ZSTD);
	static int get_max_compressed_buffer_size(int p_src_size, Mode p_mode = MODE_ZSTD);
	// Decompresses one whole compressed buffer into at most p_dst_max_size
	// bytes; returns the decompressed size.
	static int decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, Mode p_mode = MODE_ZSTD);
	// A deflate or gzip stream of unknown output size into an array that it
	// resizes itself; p_max_dst_size -1 means no limit. Returns 0, or a
	// negative zlib code with the array emptied.
	static int decompress_dynamic(PoolVector<uint8_t> *p_dst_vector, int p_max_dst_size, const uint8_t *p_src, int p_src_size, Mode p_mode);

	// The most bytes one block of p_compressed_size bytes can decompress to
	// in the mode (FastLZ's shortest block included); -1 for an unknown
	// mode. Readers of stored sizes use it to refuse sizes that no block of
	// that length could hold.
	static int64_t get_max_decompressed_size(int64_t p_compressed_size, Mode p_mode);

	Compression() {}
};

#endif // COMPRESSION_H
