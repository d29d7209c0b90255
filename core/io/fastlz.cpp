#include "core/io/fastlz.h"

#include <string.h>

// Limits of the block format.
static constexpr int MAX_COPY = 32;        // Literal bytes in one run.
static constexpr int64_t MAX_L1_LEN = 264; // Match length of one level 1 instruction.
static constexpr int64_t MAX_L1_DISTANCE = 8192;
static constexpr int64_t MAX_L2_DISTANCE = 8191; // Near distances; the next value is the far escape.
// Far distances count from 8192 in 16 bits; the last two are left unused, as
// other writers of the format do.
static constexpr int64_t MAX_FAR_DISTANCE = 65535 + MAX_L2_DISTANCE - 1;

static constexpr int HASH_LOG = 14;
static constexpr int HASH_SIZE = 1 << HASH_LOG;

int64_t fastlz_bound(int64_t p_length) {
	if (p_length <= 0) {
		return 0;
	}
	// Nothing but literal runs: one header byte for every 32 bytes.
	return p_length + (p_length + MAX_COPY - 1) / MAX_COPY;
}

static inline uint32_t _hash3(const uint8_t *p) {
	uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
	return (v * 2654435761u) >> (32 - HASH_LOG);
}

static uint8_t *_emit_literals(uint8_t *op, const uint8_t *p_src, int64_t p_count) {
	while (p_count > 0) {
		int run = p_count > MAX_COPY ? MAX_COPY : int(p_count);
		*op++ = uint8_t(run - 1);
		memcpy(op, p_src, run);
		op += run;
		p_src += run;
		p_count -= run;
	}
	return op;
}

// Bytes one match instruction takes (a level 1 match longer than 264 bytes
// takes several; the caller only asks about the first).
static int64_t _match_cost(int p_level, int64_t p_len, int64_t p_distance) {
	int64_t cost = 2;
	if (p_len > 8) {
		cost += p_level == 1 ? 1 : (p_len - 9) / 255 + 1;
	}
	if (p_level == 2 && p_distance > MAX_L2_DISTANCE) {
		cost += 2;
	}
	return cost;
}

static uint8_t *_emit_match(uint8_t *op, int p_level, int64_t p_len, int64_t p_distance) {
	const int64_t d = p_distance - 1;
	if (p_level == 1) {
		while (p_len > 0) {
			int64_t chunk = p_len > MAX_L1_LEN ? MAX_L1_LEN : p_len;
			if (p_len - chunk > 0 && p_len - chunk < 3) {
				// Leave at least a 3-byte match for the last instruction.
				chunk = p_len - 3;
			}
			if (chunk <= 8) {
				*op++ = uint8_t(((chunk - 2) << 5) | (d >> 8));
			} else {
				*op++ = uint8_t((7 << 5) | (d >> 8));
				*op++ = uint8_t(chunk - 9);
			}
			*op++ = uint8_t(d & 255);
			p_len -= chunk;
		}
		return op;
	}

	const bool far = p_distance > MAX_L2_DISTANCE;
	const int64_t high = far ? 31 : (d >> 8);
	if (p_len <= 8) {
		*op++ = uint8_t(((p_len - 2) << 5) | high);
	} else {
		*op++ = uint8_t((7 << 5) | high);
		int64_t rest = p_len - 9;
		while (rest >= 255) {
			*op++ = 255;
			rest -= 255;
		}
		*op++ = uint8_t(rest);
	}
	if (far) {
		const int64_t fd = d - MAX_L2_DISTANCE;
		*op++ = 255;
		*op++ = uint8_t(fd >> 8);
		*op++ = uint8_t(fd & 255);
	} else {
		*op++ = uint8_t(d & 255);
	}
	return op;
}

int fastlz_compress_level(int p_level, const void *p_input, int p_length, void *p_output) {
	if ((p_level != 1 && p_level != 2) || p_length <= 0 || !p_input || !p_output) {
		return 0;
	}

	const uint8_t *in = static_cast<const uint8_t *>(p_input);
	uint8_t *out = static_cast<uint8_t *>(p_output);
	uint8_t *op = out;
	const int64_t length = p_length;
	const int64_t max_distance = p_level == 1 ? MAX_L1_DISTANCE : MAX_FAR_DISTANCE;

	// Positions plus one; 0 marks an empty slot.
	static_assert(sizeof(uint32_t) * HASH_SIZE <= 65536, "hash table lives on the stack");
	uint32_t table[HASH_SIZE];
	memset(table, 0, sizeof(table));

	int64_t literal_start = 0;
	int64_t pos = 0;
	while (pos + 3 <= length) {
		const uint32_t h = _hash3(in + pos);
		const int64_t candidate = int64_t(table[h]) - 1;
		table[h] = uint32_t(pos + 1);

		if (candidate >= 0) {
			const int64_t distance = pos - candidate;
			if (distance <= max_distance && memcmp(in + candidate, in + pos, 3) == 0) {
				int64_t len = 3;
				while (pos + len < length && in[candidate + len] == in[pos + len]) {
					len++;
				}
				// A match must save a byte, counting the header of the
				// literal run that may follow it.
				if (_match_cost(p_level, len, distance) + 1 <= len) {
					op = _emit_literals(op, in + literal_start, pos - literal_start);
					op = _emit_match(op, p_level, len, distance);
					pos += len;
					literal_start = pos;
					// Remember the end of the match for the next one.
					for (int64_t k = pos - 2; k < pos; k++) {
						if (k + 3 <= length) {
							table[_hash3(in + k)] = uint32_t(k + 1);
						}
					}
					continue;
				}
			}
		}
		pos++;
	}
	op = _emit_literals(op, in + literal_start, length - literal_start);

	// The first instruction is always a literal run, whose top bits carry
	// the level.
	out[0] |= uint8_t((p_level - 1) << 5);
	return int(op - out);
}

int fastlz_compress(const void *p_input, int p_length, void *p_output) {
	return fastlz_compress_level(p_length < 65536 ? 1 : 2, p_input, p_length, p_output);
}

int fastlz_decompress(const void *p_input, int p_length, void *p_output, int p_maxout) {
	if (p_length <= 0 || p_maxout < 0 || !p_input || (!p_output && p_maxout > 0)) {
		return 0;
	}

	const uint8_t *ip = static_cast<const uint8_t *>(p_input);
	const uint8_t *const ip_end = ip + p_length;
	uint8_t *const out = static_cast<uint8_t *>(p_output);
	uint8_t *op = out;
	uint8_t *const op_end = out + p_maxout;

	const int level = (ip[0] >> 5) + 1;
	if (level > 2) {
		return 0;
	}

	uint32_t ctrl = *ip++ & 31;
	while (true) {
		if (ctrl >= 32) {
			int64_t len = int64_t(ctrl >> 5) - 1;
			const int64_t high = int64_t(ctrl & 31) << 8;
			if (len == 6) {
				if (level == 1) {
					if (ip >= ip_end) {
						return 0;
					}
					len += *ip++;
				} else {
					uint8_t code;
					do {
						if (ip >= ip_end) {
							return 0;
						}
						code = *ip++;
						len += code;
					} while (code == 255);
				}
			}
			if (ip >= ip_end) {
				return 0;
			}
			const uint8_t code = *ip++;
			int64_t distance = high + code + 1;
			if (level == 2 && code == 255 && high == (31 << 8)) {
				if (ip_end - ip < 2) {
					return 0;
				}
				distance = ((int64_t(ip[0]) << 8) | ip[1]) + MAX_L2_DISTANCE + 1;
				ip += 2;
			}
			len += 3;

			if (distance > op - out || len > op_end - op) {
				return 0;
			}
			const uint8_t *ref = op - distance;
			if (distance >= len) {
				memcpy(op, ref, size_t(len));
			} else {
				// Byte by byte: the copy reads what it has just written.
				for (int64_t i = 0; i < len; i++) {
					op[i] = ref[i];
				}
			}
			op += len;
		} else {
			const int64_t run = int64_t(ctrl) + 1;
			if (run > ip_end - ip || run > op_end - op) {
				return 0;
			}
			memcpy(op, ip, run);
			ip += run;
			op += run;
		}

		if (ip >= ip_end) {
			break;
		}
		ctrl = *ip++;
	}
	return int(op - out);
}
