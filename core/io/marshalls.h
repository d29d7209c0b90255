#ifndef MARSHALLS_H
#define MARSHALLS_H

#include "core/error_list.h"
#include "core/reference.h"
#include "core/typedefs.h"
#include "core/variant.h"

#include <string.h>

// Little-endian field helpers. Each encode_* writes its bytes at p_arr and
// returns how many it wrote; each decode_* reads them back. The byte order is
// fixed whatever the host's, because these bytes are stored and sent.

static inline unsigned int encode_uint16(uint16_t p_uint, uint8_t *p_arr) {
	p_arr[0] = uint8_t(p_uint);
	p_arr[1] = uint8_t(p_uint >> 8);
	return sizeof(uint16_t);
}

static inline unsigned int encode_uint32(uint32_t p_uint, uint8_t *p_arr) {
	for (int i = 0; i < 4; i++) {
		p_arr[i] = uint8_t(p_uint >> (i * 8));
	}
	return sizeof(uint32_t);
}

static inline unsigned int encode_uint64(uint64_t p_uint, uint8_t *p_arr) {
	for (int i = 0; i < 8; i++) {
		p_arr[i] = uint8_t(p_uint >> (i * 8));
	}
	return sizeof(uint64_t);
}

static inline unsigned int encode_float(float p_float, uint8_t *p_arr) {
	uint32_t bits;
	memcpy(&bits, &p_float, sizeof(bits));
	return encode_uint32(bits, p_arr);
}

static inline unsigned int encode_double(double p_double, uint8_t *p_arr) {
	uint64_t bits;
	memcpy(&bits, &p_double, sizeof(bits));
	return encode_uint64(bits, p_arr);
}

// Writes the text and its terminating zero; returns the byte count with the
// zero. A null p_arr only measures.
static inline int encode_cstring(const char *p_string, uint8_t *p_arr) {
	int len = 0;
	while (*p_string) {
		if (p_arr) {
			*p_arr++ = uint8_t(*p_string);
		}
		p_string++;
		len++;
	}
	if (p_arr) {
		*p_arr = 0;
	}
	return len + 1;
}

static inline uint16_t decode_uint16(const uint8_t *p_arr) {
	return uint16_t(p_arr[0] | (uint16_t(p_arr[1]) << 8));
}

static inline uint32_t decode_uint32(const uint8_t *p_arr) {
	uint32_t u = 0;
	for (int i = 3; i >= 0; i--) {
		u = (u << 8) | p_arr[i];
	}
	return u;
}

static inline uint64_t decode_uint64(const uint8_t *p_arr) {
	uint64_t u = 0;
	for (int i = 7; i >= 0; i--) {
		u = (u << 8) | p_arr[i];
	}
	return u;
}

static inline float decode_float(const uint8_t *p_arr) {
	const uint32_t bits = decode_uint32(p_arr);
	float f;
	memcpy(&f, &bits, sizeof(f));
	return f;
}

static inline double decode_double(const uint8_t *p_arr) {
	const uint64_t bits = decode_uint64(p_arr);
	double d;
	memcpy(&d, &bits, sizeof(d));
	return d;
}

// What an object sent as its instance id arrives as: a placeholder that
// carries the id and nothing else. The editor's inspectors and the remote
// debugger recognise it and read the id from it.
class EncodedObjectAsID : public Reference {
	QNCLASS(EncodedObjectAsID, Reference);

	ObjectID id = 0;

protected:
	static void _bind_methods();

public:
	void set_object_id(ObjectID p_id);
	ObjectID get_object_id() const;

	EncodedObjectAsID() {}
};

// The binary value encoding: one Variant as a little-endian byte string whose
// length is a multiple of 4 (a header word with the type code and a flag,
// then the payload).
//
// With a null r_buffer nothing is written and r_len receives the exact
// length a call with a buffer writes: measure, allocate r_len bytes, write.
// The buffer's size is never checked. p_full_objects writes objects whole
// (class name and stored properties), otherwise as their instance id.
// p_depth is 0 from outside callers.
Error encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_full_objects = false, int p_depth = 0);

// Reads one value from the front of p_buffer (p_len readable bytes). On
// success r_variant holds it and *r_len (when given) the bytes it occupies,
// padding included; bytes after it are not looked at. On failure r_variant
// is left as it was. Whole objects are refused (ERR_UNAUTHORIZED) unless
// p_allow_objects; objects sent as ids are always read. With a filter, an
// object (at any depth; whole, or the EncodedObjectAsID that stands for an
// id) is made only when the filter accepts its class name; otherwise the
// value is refused with ERR_UNAUTHORIZED.
typedef bool (*DecodeObjectFilter)(const StringName &p_class);
Error decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len = nullptr, bool p_allow_objects = false, int p_depth = 0, DecodeObjectFilter p_filter = nullptr);

#endif // MARSHALLS_H
