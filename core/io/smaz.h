#ifndef SMAZ_H
#define SMAZ_H

// A small dictionary compressor for short English-like texts (interface
// messages and their translations). Each output byte is either the code of
// one of 254 common fragments, or an escape: 254 then one verbatim byte, or
// 255, a count N, then N + 1 verbatim bytes. Any byte sequence can be
// compressed, zero bytes included.
//
// The codebook is this engine's own: compressed bytes made by other builds
// of a compressor with the same interface do not decode here.

// Compresses p_in_len bytes into p_out. Answers the number of bytes written,
// or, when that would exceed p_out_len, the size the output needs (always
// greater than p_out_len) without writing anything. Bad arguments answer
// p_out_len + 1, so that callers keep the uncompressed text.
int smaz_compress(const char *p_in, int p_in_len, char *p_out, int p_out_len);

// Decompresses p_in_len bytes into p_out; never reads past p_in_len nor
// writes past p_out_len, whatever the input. Answers the number of bytes
// written; p_out_len + 1 when the text does not fit (p_out then holds its
// first p_out_len bytes); -1 when the input ends inside an escape (what was
// decoded before it stays written) or the arguments are bad.
int smaz_decompress(const char *p_in, int p_in_len, char *p_out, int p_out_len);

#endif // SMAZ_H
