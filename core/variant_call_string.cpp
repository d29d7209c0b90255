// The built-in methods of String values.

#include "core/error_macros.h"
#include "core/pool_vector.h"
#include "core/ustring.h"
#include "core/variant_call.h"

#include <cstring>

typedef _VariantCall VC;

// Member pointers of overloaded String operations, picked by signature.
typedef int (String::*StringFindFn)(const String &, int) const;
typedef bool (String::*StringTestFn)(const String &) const;
typedef String (String::*StringReplaceFn)(const String &, const String &) const;

static void _call_String_ord_at(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The character code as a plain int (CharType is wchar_t).
	r_ret = int(VC::self<String>(p_self).ord_at(p_args[0]->operator int()));
}

static void _call_String_hash(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	(void)p_args;
	// Zero-extended: a hash with its top bit set stays positive.
	r_ret = int64_t(VC::self<String>(p_self).hash());
}

static void _call_String_humanize_size(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	(void)p_self; // The receiver's text plays no part.
	r_ret = String::humanize_size(p_args[0]->operator uint64_t());
}

static void _call_String_xml_escape(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	(void)p_args;
	r_ret = VC::self<String>(p_self).xml_escape(false);
}

static void _call_String_to_int(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	(void)p_args;
	r_ret = VC::self<String>(p_self).to_int64();
}

static void _call_String_hex_to_int(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	(void)p_args;
	r_ret = VC::self<String>(p_self).hex_to_int64(true);
}

// The bytes of an 8-bit text without its terminating zero.
static PoolVector<uint8_t> _bytes_of(const CharString &p_text) {
	PoolVector<uint8_t> out;
	const int len = p_text.length();
	if (len == 0 || out.resize(len) != OK) {
		return out;
	}
	PoolVector<uint8_t>::Write w = out.write();
	if (w.ptr()) {
		memcpy(w.ptr(), p_text.get_data(), len);
	}
	return out;
}

static void _call_String_to_ascii(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	(void)p_args;
	const String &s = VC::self<String>(p_self);
	r_ret = s.empty() ? PoolVector<uint8_t>() : _bytes_of(s.ascii());
}

static void _call_String_to_utf8(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	(void)p_args;
	const String &s = VC::self<String>(p_self);
	r_ret = s.empty() ? PoolVector<uint8_t>() : _bytes_of(s.utf8());
}

static void _call_String_to_wchar(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	(void)p_args;
	const String &s = VC::self<String>(p_self);
	PoolVector<uint8_t> out;
	const int len = s.length();
	// A text too long for a byte array of four bytes per character gives
	// nothing rather than a cut count.
	if (len > 0 && int64_t(len) * int64_t(sizeof(CharType)) <= INT32_MAX && out.resize(len * int(sizeof(CharType))) == OK) {
		PoolVector<uint8_t>::Write w = out.write();
		if (w.ptr()) {
			memcpy(w.ptr(), s.ptr(), size_t(len) * sizeof(CharType));
		}
	}
	r_ret = out;
}

void register_variant_string_methods() {
	const Variant::Type S = Variant::STRING;
	const Variant::Type STR = Variant::STRING;
	const Variant::Type INT = Variant::INT;
	const Variant::Type BOOL = Variant::BOOL;
	const Variant::Type REAL = Variant::REAL;
	const Variant::Type PBA = Variant::POOL_BYTE_ARRAY;
	const Variant::Type PSA = Variant::POOL_STRING_ARRAY;

	VC::add_method_record(true, S, INT, true, "casecmp_to", VC::call_method<&String::casecmp_to>, varray(), { "to", STR });
	VC::add_method_record(true, S, INT, true, "nocasecmp_to", VC::call_method<&String::nocasecmp_to>, varray(), { "to", STR });
	VC::add_method_record(true, S, INT, true, "naturalnocasecmp_to", VC::call_method<&String::naturalnocasecmp_to>, varray(), { "to", STR });
	VC::add_method_record(true, S, INT, true, "length", VC::call_method<&String::length>, varray());
	VC::add_method_record(true, S, STR, true, "substr", VC::call_method<&String::substr>, varray(-1), { "from", INT }, { "len", INT });
	VC::add_method_record(true, S, STR, true, "get_slice", VC::call_method<&String::get_slice>, varray(), { "delimiter", STR }, { "slice", INT });
	VC::add_method_record(true, S, INT, true, "find", VC::call_method<static_cast<StringFindFn>(&String::find)>, varray(0), { "what", STR }, { "from", INT });
	VC::add_method_record(true, S, INT, true, "count", VC::call_method<&String::count>, varray(0, 0), { "what", STR }, { "from", INT }, { "to", INT });
	VC::add_method_record(true, S, INT, true, "countn", VC::call_method<&String::countn>, varray(0, 0), { "what", STR }, { "from", INT }, { "to", INT });
	VC::add_method_record(true, S, INT, true, "find_last", VC::call_method<&String::find_last>, varray(), { "what", STR });
	VC::add_method_record(true, S, INT, true, "findn", VC::call_method<&String::findn>, varray(0), { "what", STR }, { "from", INT });
	VC::add_method_record(true, S, INT, true, "rfind", VC::call_method<&String::rfind>, varray(-1), { "what", STR }, { "from", INT });
	VC::add_method_record(true, S, INT, true, "rfindn", VC::call_method<&String::rfindn>, varray(-1), { "what", STR }, { "from", INT });
	VC::add_method_record(true, S, BOOL, true, "match", VC::call_method<&String::match>, varray(), { "expr", STR });
	VC::add_method_record(true, S, BOOL, true, "matchn", VC::call_method<&String::matchn>, varray(), { "expr", STR });
	VC::add_method_record(true, S, BOOL, true, "begins_with", VC::call_method<static_cast<StringTestFn>(&String::begins_with)>, varray(), { "text", STR });
	VC::add_method_record(true, S, BOOL, true, "ends_with", VC::call_method<&String::ends_with>, varray(), { "text", STR });
	VC::add_method_record(true, S, BOOL, true, "is_subsequence_of", VC::call_method<&String::is_subsequence_of>, varray(), { "text", STR });
	VC::add_method_record(true, S, BOOL, true, "is_subsequence_ofi", VC::call_method<&String::is_subsequence_ofi>, varray(), { "text", STR });
	VC::add_method_record(true, S, PSA, true, "bigrams", VC::call_method<&String::bigrams>, varray());
	VC::add_method_record(true, S, REAL, true, "similarity", VC::call_method<&String::similarity>, varray(), { "text", STR });
	VC::add_method_record(true, S, STR, true, "format", VC::call_method<&String::format>, varray(String("{_}")), { "values", Variant::NIL }, { "placeholder", STR });
	VC::add_method_record(true, S, STR, true, "replace", VC::call_method<static_cast<StringReplaceFn>(&String::replace)>, varray(), { "what", STR }, { "forwhat", STR });
	VC::add_method_record(true, S, STR, true, "replacen", VC::call_method<&String::replacen>, varray(), { "what", STR }, { "forwhat", STR });
	VC::add_method_record(true, S, STR, true, "repeat", VC::call_method<&String::repeat>, varray(), { "count", INT });
	VC::add_method_record(true, S, STR, true, "insert", VC::call_method<&String::insert>, varray(), { "position", INT }, { "what", STR });
	VC::add_method_record(true, S, STR, true, "capitalize", VC::call_method<&String::capitalize>, varray());
	VC::add_method_record(true, S, PSA, true, "split", VC::call_method<&String::split>, varray(true, 0), { "delimiter", STR }, { "allow_empty", BOOL }, { "maxsplit", INT });
	VC::add_method_record(true, S, PSA, true, "rsplit", VC::call_method<&String::rsplit>, varray(true, 0), { "delimiter", STR }, { "allow_empty", BOOL }, { "maxsplit", INT });
	VC::add_method_record(true, S, Variant::POOL_REAL_ARRAY, true, "split_floats", VC::call_method<&String::split_floats>, varray(true), { "delimiter", STR }, { "allow_empty", BOOL });
	VC::add_method_record(true, S, STR, true, "join", VC::call_method<&String::join>, varray(), { "parts", PSA });
	VC::add_method_record(true, S, STR, true, "to_upper", VC::call_method<&String::to_upper>, varray());
	VC::add_method_record(true, S, STR, true, "to_lower", VC::call_method<&String::to_lower>, varray());
	VC::add_method_record(true, S, STR, true, "left", VC::call_method<&String::left>, varray(), { "position", INT });
	VC::add_method_record(true, S, STR, true, "right", VC::call_method<&String::right>, varray(), { "position", INT });
	VC::add_method_record(true, S, STR, true, "strip_edges", VC::call_method<&String::strip_edges>, varray(true, true), { "left", BOOL }, { "right", BOOL });
	VC::add_method_record(true, S, STR, true, "strip_escapes", VC::call_method<&String::strip_escapes>, varray());
	VC::add_method_record(true, S, STR, true, "lstrip", VC::call_method<&String::lstrip>, varray(), { "chars", STR });
	VC::add_method_record(true, S, STR, true, "rstrip", VC::call_method<&String::rstrip>, varray(), { "chars", STR });
	VC::add_method_record(true, S, STR, true, "get_extension", VC::call_method<&String::get_extension>, varray());
	VC::add_method_record(true, S, STR, true, "get_basename", VC::call_method<&String::get_basename>, varray());
	VC::add_method_record(true, S, STR, true, "plus_file", VC::call_method<&String::plus_file>, varray(), { "file", STR });
	VC::add_method_record(true, S, INT, true, "ord_at", _call_String_ord_at, varray(), { "at", INT });
	VC::add_method_record(true, S, STR, true, "indent", VC::call_method<&String::indent>, varray(), { "prefix", STR });
	VC::add_method_record(true, S, STR, true, "dedent", VC::call_method<&String::dedent>, varray());
	// Const flag kept as registered, although the call shortens the receiver.
	VC::add_method_record(true, S, Variant::NIL, false, "erase", VC::call_method_void<&String::erase>, varray(), { "position", INT }, { "chars", INT });
	VC::add_method_record(true, S, INT, true, "hash", _call_String_hash, varray());
	VC::add_method_record(true, S, STR, true, "md5_text", VC::call_method<&String::md5_text>, varray());
	VC::add_method_record(true, S, STR, true, "sha1_text", VC::call_method<&String::sha1_text>, varray());
	VC::add_method_record(true, S, STR, true, "sha256_text", VC::call_method<&String::sha256_text>, varray());
	VC::add_method_record(true, S, PBA, true, "md5_buffer", VC::call_method<&String::md5_buffer>, varray());
	VC::add_method_record(true, S, PBA, true, "sha1_buffer", VC::call_method<&String::sha1_buffer>, varray());
	VC::add_method_record(true, S, PBA, true, "sha256_buffer", VC::call_method<&String::sha256_buffer>, varray());
	VC::add_method_record(true, S, BOOL, true, "empty", VC::call_method<&String::empty>, varray());
	VC::add_method_record(true, S, STR, true, "humanize_size", _call_String_humanize_size, varray(), { "size", INT });
	VC::add_method_record(true, S, BOOL, true, "is_abs_path", VC::call_method<&String::is_abs_path>, varray());
	VC::add_method_record(true, S, STR, true, "simplify_path", VC::call_method<&String::simplify_path>, varray());
	VC::add_method_record(true, S, BOOL, true, "is_rel_path", VC::call_method<&String::is_rel_path>, varray());
	VC::add_method_record(true, S, STR, true, "get_base_dir", VC::call_method<&String::get_base_dir>, varray());
	VC::add_method_record(true, S, STR, true, "get_file", VC::call_method<&String::get_file>, varray());
	VC::add_method_record(true, S, STR, true, "xml_escape", _call_String_xml_escape, varray());
	VC::add_method_record(true, S, STR, true, "xml_unescape", VC::call_method<&String::xml_unescape>, varray());
	VC::add_method_record(true, S, STR, true, "http_escape", VC::call_method<&String::http_escape>, varray());
	VC::add_method_record(true, S, STR, true, "http_unescape", VC::call_method<&String::http_unescape>, varray());
	VC::add_method_record(true, S, STR, true, "c_escape", VC::call_method<&String::c_escape>, varray());
	VC::add_method_record(true, S, STR, true, "c_unescape", VC::call_method<&String::c_unescape>, varray());
	VC::add_method_record(true, S, STR, true, "json_escape", VC::call_method<&String::json_escape>, varray());
	VC::add_method_record(true, S, STR, true, "percent_encode", VC::call_method<&String::percent_encode>, varray());
	VC::add_method_record(true, S, STR, true, "percent_decode", VC::call_method<&String::percent_decode>, varray());
	VC::add_method_record(true, S, STR, true, "validate_node_name", VC::call_method<&String::validate_node_name>, varray());
	VC::add_method_record(true, S, BOOL, true, "is_valid_identifier", VC::call_method<&String::is_valid_identifier>, varray());
	VC::add_method_record(true, S, BOOL, true, "is_valid_integer", VC::call_method<&String::is_valid_integer>, varray());
	VC::add_method_record(true, S, BOOL, true, "is_valid_float", VC::call_method<&String::is_valid_float>, varray());
	VC::add_method_record(true, S, BOOL, true, "is_valid_hex_number", VC::call_method<&String::is_valid_hex_number>, varray(false), { "with_prefix", BOOL });
	VC::add_method_record(true, S, BOOL, true, "is_valid_html_color", VC::call_method<&String::is_valid_html_color>, varray());
	VC::add_method_record(true, S, BOOL, true, "is_valid_ip_address", VC::call_method<&String::is_valid_ip_address>, varray());
	VC::add_method_record(true, S, BOOL, true, "is_valid_filename", VC::call_method<&String::is_valid_filename>, varray());
	VC::add_method_record(true, S, INT, true, "to_int", _call_String_to_int, varray());
	VC::add_method_record(true, S, REAL, true, "to_float", VC::call_method<&String::to_float>, varray());
	VC::add_method_record(true, S, INT, true, "hex_to_int", _call_String_hex_to_int, varray());
	VC::add_method_record(true, S, STR, true, "pad_decimals", VC::call_method<&String::pad_decimals>, varray(), { "digits", INT });
	VC::add_method_record(true, S, STR, true, "pad_zeros", VC::call_method<&String::pad_zeros>, varray(), { "digits", INT });
	VC::add_method_record(true, S, STR, true, "trim_prefix", VC::call_method<&String::trim_prefix>, varray(), { "prefix", STR });
	VC::add_method_record(true, S, STR, true, "trim_suffix", VC::call_method<&String::trim_suffix>, varray(), { "suffix", STR });
	VC::add_method_record(true, S, PBA, true, "to_ascii", _call_String_to_ascii, varray());
	VC::add_method_record(true, S, PBA, true, "to_utf8", _call_String_to_utf8, varray());
	VC::add_method_record(true, S, PBA, true, "to_wchar", _call_String_to_wchar, varray());
}
