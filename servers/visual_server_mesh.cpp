// Mesh surface arrays: the packed vertex and index layout that the renderers
// read as vertex attributes, its packing from and unpacking to the nine
// per-attribute arrays, and the octahedral coding of normals and tangents.

#include "servers/visual_server.h"

#include "core/project_settings.h"

#include <cmath>
#include <cstring>

namespace {

// Truncating IEEE binary16 conversion: values too large become infinity,
// values below the smallest normal half become +0, NaN stays NaN.
_FORCE_INLINE_ uint16_t _make_half_float(float p_value) {
	uint32_t x;
	memcpy(&x, &p_value, sizeof(x));
	const uint32_t sign = (x >> 16) & 0x8000;
	const uint32_t e = (x >> 23) & 0xff;
	const uint32_t mantissa = x & 0x7fffff;

	if (e >= 143) {
		return uint16_t(sign | 0x7c00 | ((e == 255 && mantissa) ? 0x3ff : 0));
	}
	if (e <= 112) {
		return 0;
	}
	return uint16_t(sign | ((e - 112) << 10) | (mantissa >> 13));
}

_FORCE_INLINE_ float _half_to_float(uint16_t p_half) {
	const uint32_t sign = uint32_t(p_half & 0x8000) << 16;
	uint32_t e = (p_half >> 10) & 0x1f;
	uint32_t mantissa = p_half & 0x3ff;
	uint32_t bits;
	if (e == 0) {
		if (mantissa == 0) {
			bits = sign;
		} else {
			// Subnormal half: normalise into the float's wider exponent.
			e = 113;
			while (!(mantissa & 0x400)) {
				mantissa <<= 1;
				e--;
			}
			mantissa &= 0x3ff;
			bits = sign | (e << 23) | (mantissa << 13);
		}
	} else if (e == 31) {
		bits = sign | 0x7f800000 | (mantissa << 13);
	} else {
		bits = sign | ((e + 112) << 23) | (mantissa << 13);
	}
	float f;
	memcpy(&f, &bits, sizeof(f));
	return f;
}

// Scales and clamps before truncating, so that out-of-range and NaN inputs
// never reach an undefined conversion. NaN packs as 0.
_FORCE_INLINE_ int _quantize(float p_value, float p_scale, float p_min, float p_max) {
	const float v = p_value * p_scale;
	if (std::isnan(v)) {
		return 0;
	}
	return int(v < p_min ? p_min : (v > p_max ? p_max : v));
}

_FORCE_INLINE_ void _write_u16(uint8_t *p_to, uint16_t p_value) {
	memcpy(p_to, &p_value, 2);
}

_FORCE_INLINE_ void _write_floats(uint8_t *p_to, const float *p_values, int p_count) {
	memcpy(p_to, p_values, sizeof(float) * p_count);
}

_FORCE_INLINE_ uint16_t _read_u16(const uint8_t *p_from) {
	uint16_t v;
	memcpy(&v, p_from, 2);
	return v;
}

_FORCE_INLINE_ int16_t _read_s16(const uint8_t *p_from) {
	int16_t v;
	memcpy(&v, p_from, 2);
	return v;
}

_FORCE_INLINE_ float _read_float(const uint8_t *p_from) {
	float v;
	memcpy(&v, p_from, 4);
	return v;
}

_FORCE_INLINE_ uint32_t _read_u32(const uint8_t *p_from) {
	uint32_t v;
	memcpy(&v, p_from, 4);
	return v;
}

bool _use_split_stream(uint32_t p_format) {
	if (p_format & VisualServer::ARRAY_FLAG_USE_DYNAMIC_BUFFER) {
		return false;
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings && bool(settings->get_setting("rendering/misc/mesh_storage/split_stream"));
}

uint32_t _position_size(uint32_t p_format) {
	const uint32_t components = (p_format & VisualServer::ARRAY_FLAG_USE_2D_VERTICES) ? 2 : 3;
	const uint32_t bytes = components * ((p_format & VisualServer::ARRAY_COMPRESS_VERTEX) ? 2 : 4);
	// Two half-float components would leave 6 bytes: padded to 8.
	return bytes == 6 ? 8 : bytes;
}

// Size of one element of a vertex attribute other than the position.
uint32_t _attribute_size(int p_attribute, uint32_t p_format) {
	const bool octahedral = p_format & VisualServer::ARRAY_FLAG_USE_OCTAHEDRAL_COMPRESSION;
	const bool both_compressed = (p_format & VisualServer::ARRAY_COMPRESS_NORMAL) && (p_format & VisualServer::ARRAY_COMPRESS_TANGENT);
	switch (p_attribute) {
		case VisualServer::ARRAY_NORMAL:
			if (octahedral) {
				return (both_compressed && (p_format & VisualServer::ARRAY_FORMAT_TANGENT)) ? 2 : 4;
			}
			return (p_format & VisualServer::ARRAY_COMPRESS_NORMAL) ? 4 : 12;
		case VisualServer::ARRAY_TANGENT:
			if (octahedral) {
				return (both_compressed && (p_format & VisualServer::ARRAY_FORMAT_NORMAL)) ? 2 : 4;
			}
			return (p_format & VisualServer::ARRAY_COMPRESS_TANGENT) ? 4 : 16;
		case VisualServer::ARRAY_COLOR:
			return (p_format & VisualServer::ARRAY_COMPRESS_COLOR) ? 4 : 16;
		case VisualServer::ARRAY_TEX_UV:
			return (p_format & VisualServer::ARRAY_COMPRESS_TEX_UV) ? 4 : 8;
		case VisualServer::ARRAY_TEX_UV2:
			return (p_format & VisualServer::ARRAY_COMPRESS_TEX_UV2) ? 4 : 8;
		case VisualServer::ARRAY_BONES:
			return (p_format & VisualServer::ARRAY_FLAG_USE_16_BIT_BONES) ? 8 : 4;
		case VisualServer::ARRAY_WEIGHTS:
			return (p_format & VisualServer::ARRAY_COMPRESS_WEIGHTS) ? 8 : 16;
		default:
			return 0;
	}
}

// The offsets and strides of a format word; returns the vertex record size
// (position included), which times the vertex count is the buffer size.
// p_report prints the line about a missing index count.
uint32_t _make_layout(uint32_t p_format, int p_vertex_len, int p_index_len, uint32_t *r_offsets, uint32_t *r_strides, bool p_report = true) {
	const bool split = _use_split_stream(p_format);
	const uint32_t position_size = (p_format & VisualServer::ARRAY_FORMAT_VERTEX) ? _position_size(p_format) : 0;
	const uint32_t base = split ? position_size * uint32_t(p_vertex_len) : position_size;
	uint32_t sum = 0;

	for (int i = 0; i < VisualServer::ARRAY_MAX; i++) {
		r_offsets[i] = 0;
		if (!(p_format & (1 << i))) {
			continue;
		}
		if (i == VisualServer::ARRAY_VERTEX) {
			continue;
		}
		if (i == VisualServer::ARRAY_INDEX) {
			if (p_index_len <= 0) {
				if (p_report) {
					ERR_PRINT("index_array_len==NO_INDEX_ARRAY");
				}
				continue;
			}
			r_offsets[i] = p_vertex_len < (1 << 16) ? 2 : 4;
			continue;
		}
		r_offsets[i] = base + sum;
		sum += _attribute_size(i, p_format);
	}

	for (int i = 0; i < VisualServer::ARRAY_INDEX; i++) {
		if (split) {
			r_strides[i] = i == VisualServer::ARRAY_VERTEX ? position_size : sum;
		} else {
			r_strides[i] = position_size + sum;
		}
	}
	// The index buffer is tightly packed: its stride is its element size.
	r_strides[VisualServer::ARRAY_INDEX] = r_offsets[VisualServer::ARRAY_INDEX];
	return position_size + sum;
}

void _write_oct(uint8_t *p_to, const Vector2 &p_oct, bool p_eight_bit) {
	if (p_eight_bit) {
		p_to[0] = uint8_t(int8_t(_quantize(p_oct.x, 127, -128, 127)));
		p_to[1] = uint8_t(int8_t(_quantize(p_oct.y, 127, -128, 127)));
	} else {
		_write_u16(p_to, uint16_t(int16_t(_quantize(p_oct.x, 32767, -32768, 32767))));
		_write_u16(p_to + 2, uint16_t(int16_t(_quantize(p_oct.y, 32767, -32768, 32767))));
	}
}

Vector2 _read_oct(const uint8_t *p_from, bool p_eight_bit) {
	if (p_eight_bit) {
		return Vector2(int8_t(p_from[0]) / 127.0f, int8_t(p_from[1]) / 127.0f);
	}
	return Vector2(_read_s16(p_from) / 32767.0f, _read_s16(p_from + 2) / 32767.0f);
}

// Grows a box to hold a point the way the surface and bone boxes grow.
_FORCE_INLINE_ void _grow_box(AABB &r_box, const Vector3 &p_point) {
	for (int axis = 0; axis < 3; axis++) {
		const real_t old_min = r_box.position[axis];
		const real_t old_end = old_min + r_box.size[axis];
		const real_t new_min = MIN(old_min, p_point[axis]);
		r_box.position[axis] = new_min;
		r_box.size[axis] = MAX(old_end, p_point[axis]) - new_min;
	}
}

const real_t BOX_START_SIZE = 0.00001;

} // namespace

// --- Octahedral coding ---

Vector2 VisualServer::norm_to_oct(const Vector3 p_vector) {
	const real_t l = Math::abs(p_vector.x) + Math::abs(p_vector.y) + Math::abs(p_vector.z);
	if (Math::abs(l) < 0.00001) {
		WARN_PRINT_ONCE("Octahedral compression cannot be used to compress a zero-length vector, please use normalized normal values or disable octahedral compression");
		return Vector2(0, 0);
	}
	const Vector2 p = Vector2(p_vector.x, p_vector.y) * (1 / l);
	if (p_vector.z >= 0) {
		return p;
	}
	const real_t sx = p_vector.x < 0 ? -1 : 1;
	const real_t sy = p_vector.y < 0 ? -1 : 1;
	return Vector2((1 - Math::abs(p.y)) * sx, (1 - Math::abs(p.x)) * sy);
}

Vector2 VisualServer::tangent_to_oct(const Vector3 p_vector, const float p_sign, const bool p_high_precision) {
	// Keeps the second value off 0 after quantisation, so the binormal sign
	// survives in its sign bit.
	const float bias = p_high_precision ? 1.0f / 32767 : 1.0f / 127;
	Vector2 res = norm_to_oct(p_vector);
	res.y = res.y * 0.5f + 0.5f;
	res.y = res.y > bias ? res.y : bias;
	res.y *= p_sign < 0 ? -1.0f : 1.0f;
	return res;
}

Vector3 VisualServer::oct_to_norm(const Vector2 p_oct) {
	const real_t z = 1 - (Math::abs(p_oct.x) + Math::abs(p_oct.y));
	const real_t t = MAX(-z, 0);
	const real_t x = p_oct.x < 0 ? p_oct.x + t : p_oct.x - t;
	const real_t y = p_oct.y < 0 ? p_oct.y + t : p_oct.y - t;
	const Vector3 v(x, y, z);
	const real_t len_sq = x * x + y * y + z * z;
	if (len_sq == 0) {
		return Vector3();
	}
	return v / Math::sqrt(len_sq);
}

Vector3 VisualServer::oct_to_tangent(const Vector2 p_oct, float *r_sign) {
	*r_sign = p_oct.y < 0 ? -1.0f : 1.0f;
	return oct_to_norm(Vector2(p_oct.x, Math::abs(p_oct.y) * 2 - 1));
}

// --- Layout queries ---

void VisualServer::mesh_surface_make_offsets_from_format(uint32_t p_format, int p_vertex_len, int p_index_len, uint32_t *r_offsets, uint32_t *r_strides) const {
	_make_layout(p_format, p_vertex_len, p_index_len, r_offsets, r_strides);
}

uint32_t VisualServer::mesh_surface_get_format_offset(uint32_t p_format, int p_vertex_len, int p_index_len, int p_array_index) const {
	if (uint32_t(p_array_index) >= uint32_t(ARRAY_MAX)) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_array_index, ARRAY_MAX, "p_array_index", "ARRAY_MAX");
		return 0;
	}
	uint32_t offsets[ARRAY_MAX];
	uint32_t strides[ARRAY_MAX];
	mesh_surface_make_offsets_from_format(p_format, p_vertex_len, p_index_len, offsets, strides);
	return offsets[p_array_index];
}

uint32_t VisualServer::mesh_surface_get_format_stride(uint32_t p_format, int p_vertex_len, int p_index_len, int p_array_index) const {
	if (uint32_t(p_array_index) >= uint32_t(ARRAY_MAX)) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_array_index, ARRAY_MAX, "p_array_index", "ARRAY_MAX");
		return 0;
	}
	uint32_t offsets[ARRAY_MAX];
	uint32_t strides[ARRAY_MAX];
	mesh_surface_make_offsets_from_format(p_format, p_vertex_len, p_index_len, offsets, strides);
	return strides[p_array_index];
}

// --- Packing ---

Error VisualServer::_surface_set_data(Array p_arrays, uint32_t p_format, uint32_t *p_offsets, uint32_t *p_stride, PoolVector<uint8_t> &r_vertex_array, int p_vertex_array_len, PoolVector<uint8_t> &r_index_array, int p_index_array_len, AABB &r_aabb, Vector<AABB> &r_bone_aabb) {
	// The writes below stay inside the vertex buffer only for the format's
	// own layout and a buffer of its size; anything else is refused first.
	{
		uint32_t offsets[ARRAY_MAX];
		uint32_t strides[ARRAY_MAX];
		const uint32_t record = _make_layout(p_format, p_vertex_array_len, p_index_array_len, offsets, strides, false);
		ERR_FAIL_COND_V(p_vertex_array_len < 0 || int64_t(r_vertex_array.size()) < int64_t(record) * p_vertex_array_len, ERR_INVALID_PARAMETER);
		for (int i = 0; i < ARRAY_INDEX; i++) {
			ERR_FAIL_COND_V(offsets[i] != p_offsets[i] || strides[i] != p_stride[i], ERR_INVALID_PARAMETER);
		}
	}

	PoolVector<uint8_t>::Write vw = r_vertex_array.write();
	uint8_t *vertex = vw.ptr();
	PoolVector<uint8_t>::Write iw;
	if (r_index_array.size()) {
		iw = r_index_array.write();
	}

	int max_bone = 0;

	for (int ai = 0; ai < ARRAY_MAX; ai++) {
		if (!(p_format & (1 << ai))) {
			continue;
		}
		// A blend shape's list may be shorter than the surface's.
		ERR_FAIL_COND_V(ai >= p_arrays.size(), ERR_INVALID_PARAMETER);
		const uint32_t offset = p_offsets[ai];
		const uint32_t stride = p_stride[ai];

		switch (ai) {
			case ARRAY_VERTEX: {
				if (p_format & ARRAY_FLAG_USE_2D_VERTICES) {
					const PoolVector<Vector2> array = p_arrays[ai];
					ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
					PoolVector<Vector2>::Read read = array.read();
					const Vector2 *src = read.ptr();

					Rect2 aabb;
					for (int i = 0; i < p_vertex_array_len; i++) {
						uint8_t *to = &vertex[offset + i * stride];
						if (p_format & ARRAY_COMPRESS_VERTEX) {
							_write_u16(to, _make_half_float(src[i].x));
							_write_u16(to + 2, _make_half_float(src[i].y));
						} else {
							const float v[2] = { src[i].x, src[i].y };
							_write_floats(to, v, 2);
						}
						if (i == 0) {
							aabb = Rect2(src[i], Vector2(BOX_START_SIZE, BOX_START_SIZE));
						} else {
							AABB grown(Vector3(aabb.position.x, aabb.position.y, 0), Vector3(aabb.size.x, aabb.size.y, 0));
							_grow_box(grown, Vector3(src[i].x, src[i].y, 0));
							aabb = Rect2(grown.position.x, grown.position.y, grown.size.x, grown.size.y);
						}
					}
					r_aabb = AABB(Vector3(aabb.position.x, aabb.position.y, 0), Vector3(aabb.size.x, aabb.size.y, 0));
				} else {
					const PoolVector<Vector3> array = p_arrays[ai];
					ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
					PoolVector<Vector3>::Read read = array.read();
					const Vector3 *src = read.ptr();

					AABB aabb;
					for (int i = 0; i < p_vertex_array_len; i++) {
						uint8_t *to = &vertex[offset + i * stride];
						if (p_format & ARRAY_COMPRESS_VERTEX) {
							_write_u16(to, _make_half_float(src[i].x));
							_write_u16(to + 2, _make_half_float(src[i].y));
							_write_u16(to + 4, _make_half_float(src[i].z));
							_write_u16(to + 6, 0x3c00); // 1.0
						} else {
							const float v[3] = { src[i].x, src[i].y, src[i].z };
							_write_floats(to, v, 3);
						}
						if (i == 0) {
							aabb = AABB(src[i], Vector3(BOX_START_SIZE, BOX_START_SIZE, BOX_START_SIZE));
						} else {
							_grow_box(aabb, src[i]);
						}
					}
					r_aabb = aabb;
				}
			} break;

			case ARRAY_NORMAL: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_VECTOR3_ARRAY, ERR_INVALID_PARAMETER);
				const PoolVector<Vector3> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
				PoolVector<Vector3>::Read read = array.read();
				const Vector3 *src = read.ptr();

				const bool octahedral = p_format & ARRAY_FLAG_USE_OCTAHEDRAL_COMPRESSION;
				const bool eight_bit = _attribute_size(ARRAY_NORMAL, p_format) == 2;
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *to = &vertex[offset + i * stride];
					if (octahedral) {
						_write_oct(to, norm_to_oct(src[i]), eight_bit);
					} else if (p_format & ARRAY_COMPRESS_NORMAL) {
						to[0] = uint8_t(int8_t(_quantize(src[i].x, 127, -128, 127)));
						to[1] = uint8_t(int8_t(_quantize(src[i].y, 127, -128, 127)));
						to[2] = uint8_t(int8_t(_quantize(src[i].z, 127, -128, 127)));
						to[3] = 0;
					} else {
						const float v[3] = { src[i].x, src[i].y, src[i].z };
						_write_floats(to, v, 3);
					}
				}
			} break;

			case ARRAY_TANGENT: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_REAL_ARRAY, ERR_INVALID_PARAMETER);
				const PoolVector<real_t> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len * 4, ERR_INVALID_PARAMETER);
				PoolVector<real_t>::Read read = array.read();
				const real_t *src = read.ptr();

				const bool octahedral = p_format & ARRAY_FLAG_USE_OCTAHEDRAL_COMPRESSION;
				const bool eight_bit = _attribute_size(ARRAY_TANGENT, p_format) == 2;
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *to = &vertex[offset + i * stride];
					const real_t *t = &src[i * 4];
					if (octahedral) {
						_write_oct(to, tangent_to_oct(Vector3(t[0], t[1], t[2]), t[3], !eight_bit), eight_bit);
					} else if (p_format & ARRAY_COMPRESS_TANGENT) {
						for (int k = 0; k < 4; k++) {
							to[k] = uint8_t(int8_t(_quantize(t[k], 127, -128, 127)));
						}
					} else {
						const float v[4] = { t[0], t[1], t[2], t[3] };
						_write_floats(to, v, 4);
					}
				}
			} break;

			case ARRAY_COLOR: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_COLOR_ARRAY, ERR_INVALID_PARAMETER);
				const PoolVector<Color> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
				PoolVector<Color>::Read read = array.read();
				const Color *src = read.ptr();

				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *to = &vertex[offset + i * stride];
					if (p_format & ARRAY_COMPRESS_COLOR) {
						for (int k = 0; k < 4; k++) {
							// Truncating then clamping and clamping then
							// truncating agree; the double keeps 255 exact.
							const double v = double(src[i].components[k]) * 255.0;
							to[k] = std::isnan(v) ? 0 : uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
						}
					} else {
						_write_floats(to, src[i].components, 4);
					}
				}
			} break;

			case ARRAY_TEX_UV:
			case ARRAY_TEX_UV2: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_VECTOR3_ARRAY && p_arrays[ai].get_type() != Variant::POOL_VECTOR2_ARRAY, ERR_INVALID_PARAMETER);
				const PoolVector<Vector2> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
				PoolVector<Vector2>::Read read = array.read();
				const Vector2 *src = read.ptr();

				const bool compress = p_format & (ai == ARRAY_TEX_UV ? ARRAY_COMPRESS_TEX_UV : ARRAY_COMPRESS_TEX_UV2);
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *to = &vertex[offset + i * stride];
					if (compress) {
						_write_u16(to, _make_half_float(src[i].x));
						_write_u16(to + 2, _make_half_float(src[i].y));
					} else {
						const float v[2] = { src[i].x, src[i].y };
						_write_floats(to, v, 2);
					}
				}
			} break;

			case ARRAY_BONES: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_INT_ARRAY && p_arrays[ai].get_type() != Variant::POOL_REAL_ARRAY, ERR_INVALID_PARAMETER);
				const PoolVector<int> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len * VisualServer::ARRAY_WEIGHTS_SIZE, ERR_INVALID_PARAMETER);
				PoolVector<int>::Read read = array.read();
				const int *src = read.ptr();

				const bool wide = p_format & ARRAY_FLAG_USE_16_BIT_BONES;
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *to = &vertex[offset + i * stride];
					for (int k = 0; k < ARRAY_WEIGHTS_SIZE; k++) {
						const int b = src[i * ARRAY_WEIGHTS_SIZE + k];
						int stored;
						if (wide) {
							stored = uint16_t(b);
							_write_u16(to + k * 2, uint16_t(stored));
						} else {
							stored = CLAMP(b, 0, 255);
							to[k] = uint8_t(stored);
						}
						max_bone = MAX(stored, max_bone);
					}
				}
			} break;

			case ARRAY_WEIGHTS: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_REAL_ARRAY, ERR_INVALID_PARAMETER);
				const PoolVector<real_t> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len * VisualServer::ARRAY_WEIGHTS_SIZE, ERR_INVALID_PARAMETER);
				PoolVector<real_t>::Read read = array.read();
				const real_t *src = read.ptr();

				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *to = &vertex[offset + i * stride];
					const real_t *w = &src[i * ARRAY_WEIGHTS_SIZE];
					if (p_format & ARRAY_COMPRESS_WEIGHTS) {
						for (int k = 0; k < ARRAY_WEIGHTS_SIZE; k++) {
							_write_u16(to + k * 2, uint16_t(_quantize(w[k], 65535, 0, 65535)));
						}
					} else {
						const float v[4] = { w[0], w[1], w[2], w[3] };
						_write_floats(to, v, 4);
					}
				}
			} break;

			case ARRAY_INDEX: {
				ERR_FAIL_COND_V(p_index_array_len <= 0, ERR_INVALID_DATA);
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_INT_ARRAY, ERR_INVALID_PARAMETER);
				const PoolVector<int> indices = p_arrays[ai];
				ERR_FAIL_COND_V(indices.size() == 0, ERR_INVALID_PARAMETER);
				ERR_FAIL_COND_V(indices.size() != p_index_array_len, ERR_INVALID_PARAMETER);
				const int index_size = p_vertex_array_len < (1 << 16) ? 2 : 4;
				ERR_FAIL_COND_V(r_index_array.size() < p_index_array_len * index_size, ERR_INVALID_PARAMETER);
				PoolVector<int>::Read read = indices.read();
				const int *src = read.ptr();
				uint8_t *iptr = iw.ptr();

				for (int i = 0; i < p_index_array_len; i++) {
					// An index past the vertices would make the renderer read
					// outside the vertex buffer.
					const int index = src[i];
					ERR_FAIL_INDEX_V(index, p_vertex_array_len, ERR_INVALID_DATA);
					if (index_size == 2) {
						_write_u16(&iptr[i * 2], uint16_t(index));
					} else {
						const uint32_t v = uint32_t(index);
						memcpy(&iptr[i * 4], &v, 4);
					}
				}
			} break;

			default: {
				ERR_FAIL_V(ERR_INVALID_DATA);
			}
		}
	}

	if (p_format & ARRAY_FORMAT_BONES) {
		// Boxes of the positions that each bone moves, for culling skinned
		// meshes.
		const int total_bones = max_bone + 1;
		const bool first = r_bone_aabb.size() == 0;

		r_bone_aabb.resize(total_bones);
		if (first) {
			for (int i = 0; i < total_bones; i++) {
				r_bone_aabb.ptrw()[i].size = Vector3(-1, -1, -1);
			}
		}

		const PoolVector<Vector3> vertices = p_arrays[ARRAY_VERTEX];
		const PoolVector<int> bones = p_arrays[ARRAY_BONES];
		const PoolVector<real_t> weights = p_arrays[ARRAY_WEIGHTS];

		bool any_valid = false;
		if (vertices.size() && bones.size() == vertices.size() * 4 && weights.size() == bones.size()) {
			const int vs = vertices.size();
			PoolVector<Vector3>::Read rv = vertices.read();
			PoolVector<int>::Read rb = bones.read();
			PoolVector<real_t>::Read rw = weights.read();
			AABB *bptr = r_bone_aabb.ptrw();

			for (int i = 0; i < vs; i++) {
				const Vector3 v = rv[i];
				for (int j = 0; j < 4; j++) {
					const int idx = rb[i * 4 + j];
					const float w = rw[i * 4 + j];
					if (w == 0) {
						continue;
					}
					ERR_FAIL_INDEX_V(idx, total_bones, ERR_INVALID_DATA);

					if (bptr[idx].size.x < 0) {
						bptr[idx] = AABB(v, Vector3(BOX_START_SIZE, BOX_START_SIZE, BOX_START_SIZE));
						any_valid = true;
					} else {
						_grow_box(bptr[idx], v);
					}
				}
			}
		}

		if (!any_valid && first) {
			r_bone_aabb.clear();
		}
	}
	return OK;
}

void VisualServer::mesh_add_surface_from_arrays(RID p_mesh, PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, uint32_t p_compress_format) {
	ERR_FAIL_INDEX(p_primitive, VisualServer::PRIMITIVE_MAX);
	ERR_FAIL_COND(p_arrays.size() != VisualServer::ARRAY_MAX);

	uint32_t format = 0;
	int array_len = 0;
	int index_array_len = 0;

	for (int i = 0; i < p_arrays.size(); i++) {
		if (p_arrays[i].get_type() == Variant::NIL) {
			continue;
		}
		format |= (1 << i);

		if (i == VisualServer::ARRAY_VERTEX) {
			const Variant &var = p_arrays[i];
			switch (var.get_type()) {
				case Variant::POOL_VECTOR2_ARRAY:
					array_len = PoolVector<Vector2>(var).size();
					break;
				default:
					array_len = PoolVector<Vector3>(var).size();
					break;
			}
			ERR_FAIL_COND(array_len == 0);
		} else if (i == VisualServer::ARRAY_INDEX) {
			index_array_len = PoolVector<int>(p_arrays[i]).size();
		}
	}

	ERR_FAIL_COND((format & VisualServer::ARRAY_FORMAT_VERTEX) == 0);

	for (int i = 0; i < p_blend_shapes.size(); i++) {
		const Array arr = p_blend_shapes[i];
		uint32_t bsformat = 0;
		for (int j = 0; j < arr.size(); j++) {
			if (arr[j].get_type() != Variant::NIL) {
				bsformat |= (1 << j);
			}
		}
		ERR_FAIL_COND((bsformat) != (format & (VisualServer::ARRAY_FORMAT_INDEX - 1)));
	}

	// The data decides two layout flags: 2D positions from the position
	// array's type, wide bones from the largest bone index.
	switch (p_arrays[ARRAY_VERTEX].get_type()) {
		case Variant::POOL_VECTOR3_ARRAY:
			p_compress_format &= ~ARRAY_FLAG_USE_2D_VERTICES;
			break;
		case Variant::POOL_VECTOR2_ARRAY:
			p_compress_format |= ARRAY_FLAG_USE_2D_VERTICES;
			break;
		default:
			break;
	}
	if (format & ARRAY_FORMAT_BONES) {
		const PoolVector<int> bones = p_arrays[ARRAY_BONES];
		int max_bone = 0;
		PoolVector<int>::Read r = bones.read();
		for (int j = 0; j < bones.size(); j++) {
			max_bone = MAX(r[j], max_bone);
		}
		if (max_bone > 255) {
			p_compress_format |= ARRAY_FLAG_USE_16_BIT_BONES;
		} else {
			p_compress_format &= ~ARRAY_FLAG_USE_16_BIT_BONES;
		}
	}

	format |= p_compress_format & ~((1 << (ARRAY_INDEX + 1)) - 1);

	uint32_t offsets[ARRAY_MAX];
	uint32_t strides[ARRAY_MAX];
	const uint32_t record = _make_layout(format, array_len, index_array_len, offsets, strides);
	const int64_t vertex_bytes = int64_t(record) * array_len;
	ERR_FAIL_COND_MSG(vertex_bytes > INT32_MAX, "Surface vertex data too large.");
	const int index_size = offsets[ARRAY_INDEX];

	PoolVector<uint8_t> vertex_array;
	vertex_array.resize(int(vertex_bytes));
	PoolVector<uint8_t> index_array;
	index_array.resize(index_array_len * index_size);

	AABB aabb;
	Vector<AABB> bone_aabb;

	Error err = _surface_set_data(p_arrays, format, offsets, strides, vertex_array, array_len, index_array, index_array_len, aabb, bone_aabb);
	ERR_FAIL_COND_MSG(err, "Invalid array format for surface.");

	Vector<PoolVector<uint8_t>> blend_shape_data;
	for (int i = 0; i < p_blend_shapes.size(); i++) {
		PoolVector<uint8_t> vertex_array_shape;
		vertex_array_shape.resize(vertex_array.size());
		PoolVector<uint8_t> noindex;

		AABB laabb;
		Error err2 = _surface_set_data(p_blend_shapes[i], format & ~ARRAY_FORMAT_INDEX, offsets, strides, vertex_array_shape, array_len, noindex, 0, laabb, bone_aabb);
		aabb.merge_with(laabb);
		ERR_FAIL_COND_MSG(err2 != OK, "Invalid blend shape array format for surface.");

		blend_shape_data.push_back(vertex_array_shape);
	}

	mesh_add_surface(p_mesh, format, p_primitive, vertex_array, array_len, index_array, index_array_len, aabb, blend_shape_data, bone_aabb);
}

// --- Unpacking ---

Array VisualServer::_get_array_from_surface(uint32_t p_format, PoolVector<uint8_t> p_vertex_data, int p_vertex_len, PoolVector<uint8_t> p_index_data, int p_index_len) const {
	uint32_t offsets[ARRAY_MAX];
	uint32_t strides[ARRAY_MAX];
	const uint32_t record = _make_layout(p_format, p_vertex_len, p_index_len, offsets, strides);

	Array ret;
	ret.resize(VisualServer::ARRAY_MAX);

	// The buffers come from the storage; refuse any that are shorter than
	// the format says rather than read past them.
	ERR_FAIL_COND_V(p_vertex_len < 0 || int64_t(p_vertex_data.size()) < int64_t(record) * p_vertex_len, ret);

	PoolVector<uint8_t>::Read r = p_vertex_data.read();
	const uint8_t *vertex = r.ptr();

	for (int i = 0; i < VisualServer::ARRAY_MAX; i++) {
		if (!(p_format & (1 << i))) {
			continue;
		}
		const uint32_t offset = offsets[i];
		const uint32_t stride = strides[i];

		switch (i) {
			case VisualServer::ARRAY_VERTEX: {
				const bool half = p_format & ARRAY_COMPRESS_VERTEX;
				if (p_format & ARRAY_FLAG_USE_2D_VERTICES) {
					PoolVector<Vector2> arr;
					arr.resize(p_vertex_len);
					PoolVector<Vector2>::Write w = arr.write();
					for (int j = 0; j < p_vertex_len; j++) {
						const uint8_t *from = &vertex[offset + j * stride];
						w[j] = half ? Vector2(_half_to_float(_read_u16(from)), _half_to_float(_read_u16(from + 2))) : Vector2(_read_float(from), _read_float(from + 4));
					}
					w.release();
					ret[i] = arr;
				} else {
					PoolVector<Vector3> arr;
					arr.resize(p_vertex_len);
					PoolVector<Vector3>::Write w = arr.write();
					for (int j = 0; j < p_vertex_len; j++) {
						const uint8_t *from = &vertex[offset + j * stride];
						w[j] = half ? Vector3(_half_to_float(_read_u16(from)), _half_to_float(_read_u16(from + 2)), _half_to_float(_read_u16(from + 4))) : Vector3(_read_float(from), _read_float(from + 4), _read_float(from + 8));
					}
					w.release();
					ret[i] = arr;
				}
			} break;

			case VisualServer::ARRAY_NORMAL: {
				PoolVector<Vector3> arr;
				arr.resize(p_vertex_len);
				PoolVector<Vector3>::Write w = arr.write();
				const bool octahedral = p_format & ARRAY_FLAG_USE_OCTAHEDRAL_COMPRESSION;
				const bool eight_bit = _attribute_size(ARRAY_NORMAL, p_format) == 2;
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *from = &vertex[offset + j * stride];
					if (octahedral) {
						w[j] = oct_to_norm(_read_oct(from, eight_bit));
					} else if (p_format & ARRAY_COMPRESS_NORMAL) {
						const float m = 1.0f / 127.0f;
						w[j] = Vector3(int8_t(from[0]) * m, int8_t(from[1]) * m, int8_t(from[2]) * m);
					} else {
						w[j] = Vector3(_read_float(from), _read_float(from + 4), _read_float(from + 8));
					}
				}
				w.release();
				ret[i] = arr;
			} break;

			case VisualServer::ARRAY_TANGENT: {
				PoolVector<float> arr;
				arr.resize(p_vertex_len * 4);
				PoolVector<float>::Write w = arr.write();
				const bool octahedral = p_format & ARRAY_FLAG_USE_OCTAHEDRAL_COMPRESSION;
				const bool eight_bit = _attribute_size(ARRAY_TANGENT, p_format) == 2;
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *from = &vertex[offset + j * stride];
					float *t = &w[j * 4];
					if (octahedral) {
						float sign;
						const Vector3 res = oct_to_tangent(_read_oct(from, eight_bit), &sign);
						t[0] = res.x;
						t[1] = res.y;
						t[2] = res.z;
						t[3] = sign;
					} else if (p_format & ARRAY_COMPRESS_TANGENT) {
						for (int k = 0; k < 4; k++) {
							t[k] = int8_t(from[k]) / 127.0f;
						}
					} else {
						for (int k = 0; k < 4; k++) {
							t[k] = _read_float(from + k * 4);
						}
					}
				}
				w.release();
				ret[i] = arr;
			} break;

			case VisualServer::ARRAY_COLOR: {
				PoolVector<Color> arr;
				arr.resize(p_vertex_len);
				PoolVector<Color>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *from = &vertex[offset + j * stride];
					if (p_format & ARRAY_COMPRESS_COLOR) {
						w[j] = Color(from[0] / 255.0f, from[1] / 255.0f, from[2] / 255.0f, from[3] / 255.0f);
					} else {
						w[j] = Color(_read_float(from), _read_float(from + 4), _read_float(from + 8), _read_float(from + 12));
					}
				}
				w.release();
				ret[i] = arr;
			} break;

			case VisualServer::ARRAY_TEX_UV:
			case VisualServer::ARRAY_TEX_UV2: {
				PoolVector<Vector2> arr;
				arr.resize(p_vertex_len);
				PoolVector<Vector2>::Write w = arr.write();
				const bool half = p_format & (i == ARRAY_TEX_UV ? ARRAY_COMPRESS_TEX_UV : ARRAY_COMPRESS_TEX_UV2);
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *from = &vertex[offset + j * stride];
					w[j] = half ? Vector2(_half_to_float(_read_u16(from)), _half_to_float(_read_u16(from + 2))) : Vector2(_read_float(from), _read_float(from + 4));
				}
				w.release();
				ret[i] = arr;
			} break;

			case VisualServer::ARRAY_BONES: {
				PoolVector<int> arr;
				arr.resize(p_vertex_len * 4);
				PoolVector<int>::Write w = arr.write();
				const bool wide = p_format & ARRAY_FLAG_USE_16_BIT_BONES;
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *from = &vertex[offset + j * stride];
					for (int k = 0; k < 4; k++) {
						w[j * 4 + k] = wide ? int(_read_u16(from + k * 2)) : int(from[k]);
					}
				}
				w.release();
				ret[i] = arr;
			} break;

			case VisualServer::ARRAY_WEIGHTS: {
				PoolVector<float> arr;
				arr.resize(p_vertex_len * 4);
				PoolVector<float>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *from = &vertex[offset + j * stride];
					for (int k = 0; k < 4; k++) {
						w[j * 4 + k] = (p_format & ARRAY_COMPRESS_WEIGHTS) ? _read_u16(from + k * 2) / 65535.0f : _read_float(from + k * 4);
					}
				}
				w.release();
				ret[i] = arr;
			} break;

			case VisualServer::ARRAY_INDEX: {
				PoolVector<int> arr;
				if (p_index_len > 0) {
					const int index_size = offsets[ARRAY_INDEX];
					ERR_FAIL_COND_V(p_index_data.size() < int64_t(p_index_len) * index_size, Array());
					PoolVector<uint8_t>::Read ir = p_index_data.read();
					const uint8_t *src = ir.ptr();
					arr.resize(p_index_len);
					PoolVector<int>::Write w = arr.write();
					for (int j = 0; j < p_index_len; j++) {
						w[j] = index_size == 2 ? int(_read_u16(&src[j * 2])) : int(_read_u32(&src[j * 4]));
					}
				}
				ret[i] = arr;
			} break;

			default: {
				ERR_FAIL_V(ret);
			}
		}
	}

	return ret;
}

Array VisualServer::mesh_surface_get_arrays(RID p_mesh, int p_surface) const {
	const PoolVector<uint8_t> vertex_data = mesh_surface_get_array(p_mesh, p_surface);
	ERR_FAIL_COND_V(vertex_data.size() == 0, Array());
	const int vertex_len = mesh_surface_get_array_len(p_mesh, p_surface);

	const PoolVector<uint8_t> index_data = mesh_surface_get_index_array(p_mesh, p_surface);
	const int index_len = mesh_surface_get_array_index_len(p_mesh, p_surface);

	const uint32_t format = mesh_surface_get_format(p_mesh, p_surface);

	return _get_array_from_surface(format, vertex_data, vertex_len, index_data, index_len);
}

Array VisualServer::mesh_surface_get_blend_shape_arrays(RID p_mesh, int p_surface) const {
	const Vector<PoolVector<uint8_t>> blend_shape_data = mesh_surface_get_blend_shapes(p_mesh, p_surface);
	if (blend_shape_data.size() == 0) {
		return Array();
	}
	const int vertex_len = mesh_surface_get_array_len(p_mesh, p_surface);
	const PoolVector<uint8_t> index_data = mesh_surface_get_index_array(p_mesh, p_surface);
	const int index_len = mesh_surface_get_array_index_len(p_mesh, p_surface);
	const uint32_t format = mesh_surface_get_format(p_mesh, p_surface);

	Array blend_shape_array;
	blend_shape_array.resize(blend_shape_data.size());
	for (int i = 0; i < blend_shape_data.size(); i++) {
		blend_shape_array.set(i, _get_array_from_surface(format, blend_shape_data[i], vertex_len, index_data, index_len));
	}
	return blend_shape_array;
}
