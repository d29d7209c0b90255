#ifndef FASTLZ_H
#define FASTLZ_H

// A block codec that reads and writes the FastLZ block format (levels 1 and
// 2). A block is a sequence of instructions; the top 3 bits of its first byte
// carry the level (0 for level 1, 1 for level 2) and the first instruction is
// always a literal run.
//
// Instructions, by the top 3 bits of their first byte:
// - 0: a literal run of (low 5 bits + 1) bytes, which follow.
// - 1 to 6: a match of (top bits + 1) bytes; the low 5 bits and the next byte
//   are the distance minus 1 (high and low part).
// - 7: a long match. Level 1: one more byte adds to the length (9 to 264
//   bytes). Level 2: bytes of 255 keep adding 255 until one below 255 ends
//   the length. Then comes the low distance byte as above.
// Level 2 only: a distance byte of 255 with high part 31 escapes to a 16-bit
// big-endian distance that follows, counted from 8192 on.

#include <stdint.h>

// The smallest output room fastlz_compress needs for an input of p_length
// bytes (worst case: nothing but literal runs).
int64_t fastlz_bound(int64_t p_length);

// Compresses p_length bytes into p_output, which must hold
// fastlz_bound(p_length) bytes. Level 1 for inputs below 65536 bytes, level
// 2 from there on. Returns the compressed size, 0 for an empty input or a
// negative length.
int fastlz_compress(const void *p_input, int p_length, void *p_output);

// The same with a chosen level (1 or 2); any other level gives 0.
int fastlz_compress_level(int p_level, const void *p_input, int p_length, void *p_output);

// Decompresses a whole block into at most p_maxout bytes. Returns the number
// of bytes written, or 0 when the block is empty, malformed, of an unknown
// level, refers before the start of the output or does not fit. Never reads
// or writes outside the given buffers.
int fastlz_decompress(const void *p_input, int p_length, void *p_output, int p_maxout);

#endif // FASTLZ_H
