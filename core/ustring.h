#ifndef CORE_USTRING_H
#define CORE_USTRING_H

#include "core/cowdata.h"
#include "core/typedefs.h"
#include "core/vector.h"

class Array;
class Variant;

// The engine's text types. `String` holds signed 32-bit character codes in a
// copy-on-write buffer ending in a 0 terminator; copying one never copies
// characters. `CharString` is the 8-bit sibling that UTF-8 and ASCII
// conversion produce. The empty text owns no buffer.
//
// Wherever an 8-bit zero-terminated text meets a `String`, each byte is read
// as unsigned (Latin-1): byte 0xE9 is U+00E9. Arbitrary 8-bit text that is
// UTF-8 must go through parse_utf8.

// A non-owning view of wide characters; a negative length means "up to the
// first 0 character".
struct StrRange {
	const CharType *c_str;
	int len;

	StrRange(const CharType *p_c_str = nullptr, int p_len = 0) {
		c_str = p_c_str;
		len = p_len;
	}
};

class CharString {
	friend class String;

	CowData<char> _cowdata;
	static const char _null;

public:
	_FORCE_INLINE_ char *ptrw() { return _cowdata.ptrw(); }
	// Never null: the empty text reads as a static empty text.
	_FORCE_INLINE_ const char *ptr() const { return _cowdata.ptr() ? _cowdata.ptr() : &_null; }
	_FORCE_INLINE_ int size() const { return _cowdata.size(); }
	Error resize(int p_size) { return _cowdata.resize(p_size); }

	_FORCE_INLINE_ char get(int p_index) const { return _cowdata.get(p_index); }
	_FORCE_INLINE_ void set(int p_index, const char &p_elem) { _cowdata.set(p_index, p_elem); }
	// Index size() (one past the terminator) reads as 0; anything further out
	// is a fatal index error.
	_FORCE_INLINE_ const char &operator[](int p_index) const {
		if (unlikely(p_index == _cowdata.size())) {
			return _null;
		}
		return _cowdata.get(p_index);
	}

	_FORCE_INLINE_ CharString() {}
	_FORCE_INLINE_ CharString(const CharString &p_str) { _cowdata._ref(p_str._cowdata); }
	_FORCE_INLINE_ CharString(CharString &&p_str) noexcept { SWAP(_cowdata._ptr, p_str._cowdata._ptr); }
	CharString(const char *p_cstr) { copy_from(p_cstr); }

	_FORCE_INLINE_ CharString &operator=(const CharString &p_str) {
		_cowdata._ref(p_str._cowdata);
		return *this;
	}
	_FORCE_INLINE_ CharString &operator=(CharString &&p_str) noexcept {
		SWAP(_cowdata._ptr, p_str._cowdata._ptr);
		return *this;
	}
	CharString &operator=(const char *p_cstr);
	void copy_from(const char *p_cstr);

	bool operator<(const CharString &p_right) const;
	CharString &operator+=(char p_char);

	_FORCE_INLINE_ int length() const { return size() ? size() - 1 : 0; }
	_FORCE_INLINE_ const char *get_data() const { return ptr(); }
};

class String {
	CowData<CharType> _cowdata;
	static const CharType _null;


	// Swaps in a freshly filled buffer; the old one is released with p_fresh.
	_FORCE_INLINE_ void _take(CowData<CharType> &p_fresh) { SWAP(_cowdata._ptr, p_fresh._ptr); }
	// Resizes keeping the contents; false (and nothing changed) on failure.
	bool _resize_keep(int p_size);

public:
	// The longest text a buffer with a signed 32-bit element count can hold.
	static constexpr int64_t MAX_LENGTH = INT32_MAX - 1;

	// The characters node names may not contain, separated by blanks.
	static const String invalid_node_name_characters;

	// Storage.
	_FORCE_INLINE_ CharType *ptrw() { return _cowdata.ptrw(); }
	// Never null: the empty text reads as a static 0 character.
	_FORCE_INLINE_ const CharType *ptr() const { return _cowdata.ptr() ? _cowdata.ptr() : &_null; }
	_FORCE_INLINE_ const CharType *c_str() const { return ptr(); }
	_FORCE_INLINE_ int size() const { return _cowdata.size(); }
	_FORCE_INLINE_ int length() const {
		int s = size();
		return s ? (s - 1) : 0;
	}
	_FORCE_INLINE_ bool empty() const { return length() == 0; }
	Error resize(int p_size) { return _cowdata.resize(p_size); }
	_FORCE_INLINE_ void clear() { _cowdata.resize(0); }

	_FORCE_INLINE_ CharType get(int p_index) const { return _cowdata.get(p_index); }
	_FORCE_INLINE_ void set(int p_index, const CharType &p_elem) { _cowdata.set(p_index, p_elem); }
	// 0..length() read the characters and the terminator; length() + 1 (the
	// buffer's size) reads String::_null; anything else is a fatal index error.
	_FORCE_INLINE_ const CharType &operator[](int p_index) const {
		if (unlikely(p_index == _cowdata.size())) {
			return _null;
		}
		return _cowdata.get(p_index);
	}

	// Construction and assignment.
	_FORCE_INLINE_ String() {}
	_FORCE_INLINE_ String(const String &p_str) { _cowdata._ref(p_str._cowdata); }
	_FORCE_INLINE_ String(String &&p_str) noexcept { SWAP(_cowdata._ptr, p_str._cowdata._ptr); }
	String(const char *p_str) { copy_from(p_str); }
	String(const CharType *p_str, int p_clip_to = -1) { copy_from(p_str, p_clip_to); }
	String(const StrRange &p_range);

	_FORCE_INLINE_ String &operator=(const String &p_str) {
		_cowdata._ref(p_str._cowdata);
		return *this;
	}
	_FORCE_INLINE_ String &operator=(String &&p_str) noexcept {
		SWAP(_cowdata._ptr, p_str._cowdata._ptr);
		return *this;
	}
	String &operator=(const char *p_str);
	String &operator=(const CharType *p_str);

	void copy_from(const char *p_cstr);
	void copy_from(const CharType *p_cstr, int p_clip_to = -1);
	// Copies exactly p_len (>= 1) characters, read without scanning for a 0.
	void copy_from_unchecked(const CharType *p_char, int p_len);
	// A text of exactly this one character (a 0 character included).
	void copy_from(const CharType &p_char);

	static String chr(CharType p_char);

	// Comparison.
	bool operator==(const String &p_str) const;
	bool operator!=(const String &p_str) const;
	bool operator==(const char *p_str) const;
	bool operator!=(const char *p_str) const;
	bool operator==(const CharType *p_str) const;
	bool operator!=(const CharType *p_str) const;
	bool operator==(const StrRange &p_str_range) const;
	bool operator<(const String &p_str) const;
	bool operator<(const CharType *p_str) const;
	bool operator<(const char *p_str) const;
	bool operator<=(const String &p_str) const;

	int casecmp_to(const String &p_str) const;
	int nocasecmp_to(const String &p_str) const;
	int naturalnocasecmp_to(const String &p_str) const;

	// Concatenation.
	String operator+(const String &p_str) const;
	String &operator+=(const String &p_str);
	String &operator+=(const CharType *p_str);
	String &operator+=(CharType p_char);
	String &operator+=(const char *p_str);

	// Hashing (djb2 up to the first 0 character).
	uint32_t hash() const;
	uint64_t hash64() const;
	static uint32_t hash(const char *p_cstr);
	static uint32_t hash(const char *p_cstr, int p_len);
	static uint32_t hash(const CharType *p_cstr);
	static uint32_t hash(const CharType *p_cstr, int p_len);

	// Single characters.
	static CharType char_uppercase(CharType p_char);
	static CharType char_lowercase(CharType p_char);

	// UTF-8 and ASCII.
	CharString utf8() const;
	// True on failure; failures print "Unicode error: <reason>".
	bool parse_utf8(const char *p_utf8, int p_len = -1, bool p_skip_cr = false);
	static String utf8(const char *p_utf8, int p_len = -1);
	CharString ascii(bool p_allow_extended = false) const;

	// Searching, slicing, splitting and case.
	// --- Searching, slicing, splitting and case (ustring_search.cpp) ---
	// Bad positions are not errors: searches answer -1, slices the empty
	// text. Whatever would come back unchanged comes back sharing the buffer.
	// The "n" forms fold case (lower-case table; matchn the upper-case one).
	int find(const String &p_str, int p_from = 0) const;
	int find(const char *p_str, int p_from = 0) const;
	int find_char(const CharType &p_char, int p_from = 0) const;
	int findn(const String &p_str, int p_from = 0) const;
	int rfind(const String &p_str, int p_from = -1) const;
	int rfindn(const String &p_str, int p_from = -1) const;
	int find_last(const String &p_str) const;
	// The first position where any key occurs; at one position the earlier
	// key wins, and r_key receives its index.
	int findmk(const Vector<String> &p_keys, int p_from = 0, int *r_key = nullptr) const;
	bool begins_with(const String &p_string) const;
	bool begins_with(const char *p_string) const;
	bool ends_with(const String &p_string) const;
	bool is_enclosed_in(const String &p_string) const;
	bool is_subsequence_of(const String &p_string) const;
	bool is_subsequence_ofi(const String &p_string) const;
	// Non-overlapping occurrences inside [p_from, p_to); p_to = 0 is the end.
	int count(const String &p_string, int p_from = 0, int p_to = 0) const;
	int countn(const String &p_string, int p_from = 0, int p_to = 0) const;
	// Whole-text wildcard match: '*' any run, '?' one character but not '.'.
	bool match(const String &p_wildcard) const;
	bool matchn(const String &p_wildcard) const;
	float similarity(const String &p_string) const;
	Vector<String> bigrams() const;
	CharType ord_at(int p_idx) const;

	String substr(int p_from, int p_chars = -1) const;
	String left(int p_pos) const;
	// From p_pos to the end (not the last p_pos characters).
	String right(int p_pos) const;
	int get_slice_count(const String &p_splitter) const;
	String get_slice(const String &p_splitter, int p_slice) const;
	String get_slicec(CharType p_splitter, int p_slice) const;

	String insert(int p_at_pos, const String &p_string) const;
	// Changes the receiver.
	void erase(int p_pos, int p_chars);
	String trim_prefix(const String &p_prefix) const;
	String trim_suffix(const String &p_suffix) const;
	String repeat(int p_count) const;
	String lpad(int p_min_length, const String &p_character = " ") const;
	String rpad(int p_min_length, const String &p_character = " ") const;
	String join(const Vector<String> &p_parts) const;
	Vector<String> split(const String &p_splitter, bool p_allow_empty = true, int p_maxsplit = 0) const;
	Vector<String> rsplit(const String &p_splitter, bool p_allow_empty = true, int p_maxsplit = 0) const;
	Vector<String> split_spaces() const;
	String replace(const String &p_key, const String &p_with) const;
	String replace(const char *p_key, const char *p_with) const;
	String replace_first(const String &p_key, const String &p_with) const;
	String replacen(const String &p_key, const String &p_with) const;

	String to_upper() const;
	String to_lower() const;
	String capitalize() const;
	String camelcase_to_underscore(bool p_lowercase = true) const;

	// Spaces are the codes that read as signed are at most 32.
	String strip_edges(bool p_left = true, bool p_right = true) const;
	String lstrip(const String &p_chars) const;
	String rstrip(const String &p_chars) const;
	String indent(const String &p_prefix) const;
	String dedent() const;
	String word_wrap(int p_chars_per_line) const;

	// --- Numbers (ustring_number.cpp) ---
	// Printing. num prints with snprintf ("%lf", at most 16 decimals) and
	// drops trailing zeros; num_real keeps ".0" on integral values.
	static String num(double p_num, int p_decimals = -1);
	static String num_real(double p_num);
	static String num_scientific(double p_num);
	static String num_int64(int64_t p_num, int p_base = 10, bool p_capitalize_hex = false);
	static String num_uint64(uint64_t p_num, int p_base = 10, bool p_capitalize_hex = false);
	String pad_decimals(int p_digits) const;
	String pad_zeros(int p_digits) const;
	static String humanize_size(uint64_t p_size);

	// Parsing. The integer parsers skip stray characters, report overflow and
	// return the clamped value; text without digits gives 0.
	int to_int() const;
	int64_t to_int64() const;
	static int to_int(const char *p_str, int p_len = -1);
	static int64_t to_int(const CharType *p_str, int p_len = -1);
	int hex_to_int(bool p_with_prefix = true) const;
	int64_t hex_to_int64(bool p_with_prefix = true) const;
	int64_t bin_to_int64(bool p_with_prefix = true) const;
	double to_double() const;
	float to_float() const;
	static double to_double(const char *p_str);
	// r_end, when given, receives where reading stopped (p_str itself when no
	// digit was read).
	static double to_double(const CharType *p_str, const CharType **r_end = nullptr);

	bool is_numeric() const;
	bool is_valid_integer() const;
	bool is_valid_hex_number(bool p_with_prefix) const;
	bool is_valid_float() const;

	Vector<float> split_floats(const String &p_splitter, bool p_allow_empty = true) const;
	Vector<float> split_floats_mk(const Vector<String> &p_splitters, bool p_allow_empty = true) const;
	Vector<int> split_ints(const String &p_splitter, bool p_allow_empty = true) const;
	Vector<int> split_ints_mk(const Vector<String> &p_splitters, bool p_allow_empty = true) const;

	// --- Paths, URLs and identifiers (ustring_path.cpp) ---
	// "/" is the written separator; "\\" is also accepted when paths are
	// taken apart (not by plus_file). None of these touch the file system.
	// scheme "://" [user "@"] host [":" port] [path]; any scheme, no default
	// port. Fails with ERR_INVALID_PARAMETER and prints nothing.
	Error parse_url(String &r_scheme, String &r_host, int &r_port, String &r_path) const;
	String get_base_dir() const;
	String get_file() const;
	String get_extension() const;
	String get_basename() const;
	String plus_file(const String &p_file) const;
	String simplify_path() const;
	// Relative path from this directory to p_path (ends in "/"); p_path
	// unchanged when the two have no common root.
	String path_to(const String &p_path) const;
	String path_to_file(const String &p_path) const;
	bool is_abs_path() const;
	bool is_rel_path() const;
	bool is_resource_file() const;
	bool is_network_share_path() const;
	bool is_valid_filename() const;
	bool is_valid_ip_address() const;
	bool is_valid_html_color() const;
	bool is_valid_identifier() const;
	String validate_identifier() const;
	String validate_node_name() const;
	// The text, or when it holds characters a property name may not show
	// bare, the text escaped and between double quotes.
	String property_name_encode() const;

	// --- Escaping and digests (ustring_escape.cpp) ---
	// Backslash escapes of C-like literals; c_unescape inverts c_escape
	// exactly and leaves unknown escapes as they are.
	String c_escape() const;
	String c_escape_multiline() const;
	String c_unescape() const;
	String json_escape() const;
	String xml_escape(bool p_escape_quotes = false) const;
	String xml_unescape() const;
	// URL escapes over the UTF-8 form: http_escape writes capital hex
	// digits, percent_encode small ones.
	String http_escape() const;
	String http_unescape() const;
	String percent_encode() const;
	String percent_decode() const;
	// Drops every character below 32.
	String strip_escapes() const;
	String quote(const String &p_quote = "\"") const;
	String unquote() const;
	bool is_quoted() const;
	// Digests of the UTF-8 form, as lowercase hex text or raw bytes.
	String md5_text() const;
	String sha1_text() const;
	String sha256_text() const;
	Vector<uint8_t> md5_buffer() const;
	Vector<uint8_t> sha1_buffer() const;
	Vector<uint8_t> sha256_buffer() const;
	static String md5(const uint8_t *p_md5);
	static String hex_encode_buffer(const uint8_t *p_buffer, int p_len);

	// --- formatting ---
	// In ustring_format.cpp. format fills placeholders from the Array or
	// Dictionary that p_values holds; "_" in the placeholder marks where a key
	// or index goes. sprintf is the printf-like mini-language over values:
	// *r_error is false only on success, and on failure the result is the
	// error text instead of output.
	String format(const Variant &p_values, const String &p_placeholder = "{_}") const;
	String sprintf(const Array &p_values, bool *r_error) const;
};

// --- Searching, slicing, splitting and case (ustring_search.cpp): free functions ---
// Tab and ASCII punctuation except '_': what separates words for selection.
bool is_symbol(CharType p_char);
// The word under column p_col as [r_beg, r_end); false on a space.
bool select_word(const String &p_s, int p_col, int &r_beg, int &r_end);

bool operator==(const char *p_chr, const String &p_str);
bool operator!=(const char *p_chr, const String &p_str);

String operator+(const char *p_chr, const String &p_str);
String operator+(CharType p_chr, const String &p_str);

String itos(int64_t p_val);
String uitos(uint64_t p_val);
String rtos(double p_val);
String rtoss(double p_val);

#endif // CORE_USTRING_H
