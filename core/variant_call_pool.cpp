// The built-in methods of the seven pool array values.

#include "core/error_macros.h"
#include "core/io/compression.h"
#include "core/pool_vector.h"
#include "core/ustring.h"
#include "core/variant_call.h"

#include <string.h>

typedef _VariantCall VC;

// --- methods shared by every pool array ---

template <class T>
static void _call_pool_insert(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const T value = VariantCallArg<const T &>::cast(*p_args[1]);
	r_ret = int(VC::self<PoolVector<T>>(p_self).insert(p_args[0]->operator int(), value));
}

// Registers the methods every pool array has, in table order. p_after_invert
// adds the type's own methods that sit between invert and find.
template <class T>
static void _register_pool_methods(Variant::Type p_type, Variant::Type p_element_type, const char *p_element, void (*p_after_invert)()) {
	typedef PoolVector<T> PV;
	const Variant::Type INT = Variant::INT;
	const Variant::Type NONE = Variant::NIL;

	// Every entry is registered const, the changing ones too; the call path
	// never reads the flag.
	VC::add_method_record(true, p_type, INT, true, "size", VC::call_method<&PV::size>, varray());
	VC::add_method_record(true, p_type, Variant::BOOL, true, "empty", VC::call_method<&PV::empty>, varray());
	VC::add_method_record(true, p_type, NONE, false, "set", VC::call_method_void<&PV::set>, varray(), { "idx", INT }, { p_element, p_element_type });
	VC::add_method_record(true, p_type, NONE, false, "push_back", VC::call_method_void<&PV::push_back>, varray(), { p_element, p_element_type });
	VC::add_method_record(true, p_type, NONE, false, "fill", VC::call_method_void<&PV::fill>, varray(), { p_element, p_element_type });
	VC::add_method_record(true, p_type, NONE, false, "append", VC::call_method_void<&PV::append>, varray(), { p_element, p_element_type });
	VC::add_method_record(true, p_type, NONE, false, "append_array", VC::call_method_void<&PV::append_array>, varray(), { "array", p_type });
	VC::add_method_record(true, p_type, NONE, false, "remove", VC::call_method_void<&PV::remove>, varray(), { "idx", INT });
	VC::add_method_record(true, p_type, INT, true, "insert", _call_pool_insert<T>, varray(), { "idx", INT }, { p_element, p_element_type });
	// The array's Error is dropped: the method yields nothing.
	VC::add_method_record(true, p_type, NONE, false, "resize", VC::call_method_void<&PV::resize>, varray(), { "idx", INT });
	VC::add_method_record(true, p_type, NONE, false, "invert", VC::call_method_void<&PV::invert>, varray());
	if (p_after_invert) {
		p_after_invert();
	}
	VC::add_method_record(true, p_type, INT, true, "find", VC::call_method<&PV::find>, varray(0), { "value", p_element_type }, { "from", INT });
	VC::add_method_record(true, p_type, INT, true, "rfind", VC::call_method<&PV::rfind>, varray(-1), { "value", p_element_type }, { "from", INT });
	VC::add_method_record(true, p_type, INT, true, "count", VC::call_method<&PV::count>, varray(), { "value", p_element_type });
	VC::add_method_record(true, p_type, Variant::BOOL, true, "has", VC::call_method<&PV::has>, varray(), { "value", p_element_type });
	VC::add_method_record(true, p_type, NONE, false, "sort", VC::call_method_void<&PV::sort>, varray());
}

// --- methods of PoolByteArray only ---

static void _call_PoolByteArray_get_string_from_ascii(Variant &r_ret, Variant &p_self, const Variant **) {
	const PoolVector<uint8_t> &bytes = VC::self<PoolVector<uint8_t>>(p_self);
	r_ret = String();
	const int n = bytes.size();
	if (n == 0) {
		return;
	}
	PoolVector<uint8_t>::Read r = bytes.read();
	// The text ends at the first zero byte or at the end of the array.
	const uint8_t *zero = static_cast<const uint8_t *>(memchr(r.ptr(), 0, n));
	const int len = zero ? int(zero - r.ptr()) : n;
	if (len == 0) {
		return;
	}
	// The terminator must still be countable in a 32-bit size.
	ERR_FAIL_COND_MSG(len >= INT32_MAX, "Text too long for a String.");
	CharString cs;
	if (cs.resize(len + 1) != OK) {
		return; // The allocator printed its line.
	}
	memcpy(cs.ptrw(), r.ptr(), len);
	cs.ptrw()[len] = 0;
	r_ret = String(cs.get_data());
}

static void _call_PoolByteArray_get_string_from_utf8(Variant &r_ret, Variant &p_self, const Variant **) {
	const PoolVector<uint8_t> &bytes = VC::self<PoolVector<uint8_t>>(p_self);
	String s;
	const int n = bytes.size();
	if (n > 0) {
		PoolVector<uint8_t>::Read r = bytes.read();
		// A malformed sequence prints its own line; the text is returned as
		// the decoder leaves it.
		s.parse_utf8(reinterpret_cast<const char *>(r.ptr()), n);
	}
	r_ret = s;
}

static void _call_PoolByteArray_hex_encode(Variant &r_ret, Variant &p_self, const Variant **) {
	const PoolVector<uint8_t> &bytes = VC::self<PoolVector<uint8_t>>(p_self);
	String s;
	const int n = bytes.size();
	if (n > 0) {
		PoolVector<uint8_t>::Read r = bytes.read();
		s = String::hex_encode_buffer(r.ptr(), n);
	}
	r_ret = s;
}

static bool _is_known_mode(int p_mode) {
	return p_mode >= Compression::MODE_FASTLZ && p_mode <= Compression::MODE_GZIP;
}

static void _call_PoolByteArray_compress(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const PoolVector<uint8_t> &bytes = VC::self<PoolVector<uint8_t>>(p_self);
	PoolVector<uint8_t> compressed;
	const int n = bytes.size();
	if (n > 0) {
		const int mode_number = p_args[0]->operator int();
		const Compression::Mode mode = Compression::Mode(mode_number);
		// A bound of -1 (unknown mode, or too large) makes the resize print
		// its negative-size line.
		const Error err = compressed.resize(Compression::get_max_compressed_buffer_size(n, mode));
		if (err == OK) {
			int written = -1;
			{
				PoolVector<uint8_t>::Write w = compressed.write();
				PoolVector<uint8_t>::Read r = bytes.read();
				if (w.ptr()) {
					written = Compression::compress(w.ptr(), r.ptr(), n, mode);
				}
			}
			compressed.resize(written > 0 ? written : 0);
		} else if (!_is_known_mode(mode_number)) {
			// Without an output buffer the compressor is only asked to
			// report the unknown mode, which it refuses before writing.
			PoolVector<uint8_t>::Read r = bytes.read();
			Compression::compress(nullptr, r.ptr(), n, mode);
		}
	}
	r_ret = compressed;
}

static void _call_PoolByteArray_decompress(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const PoolVector<uint8_t> &bytes = VC::self<PoolVector<uint8_t>>(p_self);
	PoolVector<uint8_t> decompressed;
	// The refusals below still yield an empty byte array.
	r_ret = decompressed;

	const int buffer_size = p_args[0]->operator int();
	const int mode_number = p_args[1]->operator int();
	const Compression::Mode mode = Compression::Mode(mode_number);
	const int n = bytes.size();

	if (buffer_size <= 0) {
		ERR_FAIL_MSG("Decompression buffer size must be greater than zero.");
	}
	if (n == 0) {
		ERR_FAIL_MSG("Compressed buffer size must be greater than zero.");
	}

	// The caller's size is only an upper limit: no block of n bytes can
	// decompress to more than the mode's bound, so a huge size given with a
	// short input never allocates more than that input could produce. The
	// result is cut to the decoded length either way.
	const int64_t bound = Compression::get_max_decompressed_size(n, mode);
	const int out_size = bound < 0 ? 0 : int(MIN(int64_t(buffer_size), bound));

	int result = -1;
	if (out_size > 0) {
		if (decompressed.resize(out_size) != OK) {
			return; // The resize printed its line; no output is written.
		}
		PoolVector<uint8_t>::Write w = decompressed.write();
		PoolVector<uint8_t>::Read r = bytes.read();
		if (w.ptr()) {
			result = Compression::decompress(w.ptr(), out_size, r.ptr(), n, mode);
		}
	} else {
		// Unknown mode: the decompressor reports it and writes nothing.
		PoolVector<uint8_t>::Read r = bytes.read();
		result = Compression::decompress(nullptr, 0, r.ptr(), n, mode);
	}
	decompressed.resize(result > 0 ? result : 0);
	r_ret = decompressed;
}

static void _call_PoolByteArray_decompress_dynamic(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const PoolVector<uint8_t> &bytes = VC::self<PoolVector<uint8_t>>(p_self);
	PoolVector<uint8_t> decompressed;
	const int max_output_size = p_args[0]->operator int();
	const Compression::Mode mode = Compression::Mode(p_args[1]->operator int());

	int err;
	{
		PoolVector<uint8_t>::Read r = bytes.read();
		err = Compression::decompress_dynamic(&decompressed, max_output_size, r.ptr(), bytes.size(), mode);
	}
	if (err != OK) {
		r_ret = PoolVector<uint8_t>();
		ERR_FAIL_MSG("Decompression failed.");
	}
	r_ret = decompressed;
}

static void _register_byte_array_subarray() {
	VC::add_method_record(true, Variant::POOL_BYTE_ARRAY, Variant::POOL_BYTE_ARRAY, true, "subarray", VC::call_method<&PoolVector<uint8_t>::subarray>, varray(), { "from", Variant::INT }, { "to", Variant::INT });
}

static void _register_string_array_join() {
	VC::add_method_record(true, Variant::POOL_STRING_ARRAY, Variant::STRING, true, "join", VC::call_method<&PoolVector<String>::join>, varray(), { "delimiter", Variant::STRING });
}

void register_variant_pool_methods() {
	const Variant::Type B = Variant::POOL_BYTE_ARRAY;

	// No byte type exists: byte elements are registered as int and narrowed
	// to their low 8 bits by the call.
	_register_pool_methods<uint8_t>(B, Variant::INT, "byte", _register_byte_array_subarray);
	VC::add_method_record(true, B, Variant::STRING, true, "get_string_from_ascii", _call_PoolByteArray_get_string_from_ascii, varray());
	VC::add_method_record(true, B, Variant::STRING, true, "get_string_from_utf8", _call_PoolByteArray_get_string_from_utf8, varray());
	VC::add_method_record(true, B, Variant::STRING, true, "hex_encode", _call_PoolByteArray_hex_encode, varray());
	VC::add_method_record(true, B, B, true, "compress", _call_PoolByteArray_compress, varray(0), { "compression_mode", Variant::INT });
	VC::add_method_record(true, B, B, true, "decompress", _call_PoolByteArray_decompress, varray(0), { "buffer_size", Variant::INT }, { "compression_mode", Variant::INT });
	VC::add_method_record(true, B, B, true, "decompress_dynamic", _call_PoolByteArray_decompress_dynamic, varray(0), { "max_output_size", Variant::INT }, { "compression_mode", Variant::INT });

	_register_pool_methods<int>(Variant::POOL_INT_ARRAY, Variant::INT, "integer", nullptr);
	_register_pool_methods<real_t>(Variant::POOL_REAL_ARRAY, Variant::REAL, "value", nullptr);
	_register_pool_methods<String>(Variant::POOL_STRING_ARRAY, Variant::STRING, "string", _register_string_array_join);
	_register_pool_methods<Vector2>(Variant::POOL_VECTOR2_ARRAY, Variant::VECTOR2, "vector2", nullptr);
	_register_pool_methods<Vector3>(Variant::POOL_VECTOR3_ARRAY, Variant::VECTOR3, "vector3", nullptr);
	_register_pool_methods<Color>(Variant::POOL_COLOR_ARRAY, Variant::COLOR, "color", nullptr);
}
