#include "core/io/json.h"

#include "core/array.h"
#include "core/char_utils.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/list.h"
#include "core/local_vector.h"
#include "core/variant_internal.h"

#include <math.h>

#include <charconv>
#include <cstring>

const char *JSON::tk_name[TK_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"identifier",
	"string",
	"number",
	"':'",
	"','",
	"EOF",
};

// --- printing ---

// A short path is searched in place; only deep nesting pays for the tree.
struct JSON::PrintMarkers {
	enum {
		DIRECT = 16,
	};
	LocalVector<const void *> path;
	Set<const void *> deep; // The path from its DIRECT-th entry on.

	bool has(const void *p_id) const {
		const uint32_t direct = MIN(path.size(), uint32_t(DIRECT));
		for (uint32_t i = 0; i < direct; i++) {
			if (path[i] == p_id) {
				return true;
			}
		}
		return path.size() > DIRECT && deep.has(p_id);
	}
	void insert(const void *p_id) {
		if (path.size() >= DIRECT) {
			deep.insert(p_id);
		}
		path.push_back(p_id);
	}
	// Containers end in the reverse order of their start.
	void erase(const void *p_id) {
		path.resize(path.size() - 1);
		if (path.size() >= DIRECT) {
			deep.erase(p_id);
		}
	}
};

// One growing buffer for the whole text, turned into a String at the end.
// Each piece asks for room once and is written through a plain pointer.
// The text is kept a byte a character: nearly all of it is ASCII, and a
// quarter of the bytes to write, grow and copy is what makes printing fast.
// A character from 0x80 on is written as the byte WIDE and kept aside, in
// order, to be put back when the String is made.
struct JSON::PrintBuffer {
	enum : uint8_t {
		WIDE = 0x80, // No ASCII character has this byte.
	};
	uint8_t *bytes = nullptr;
	uint32_t size = 0;
	uint32_t capacity = 0;
	LocalVector<CharType> wide; // The characters written as WIDE.
	// The entries of the dictionaries being printed, key then value, each
	// dictionary's behind its parent's. Copies, not pointers: a value's text
	// may run script code that changes the dictionary.
	LocalVector<Variant> entries;

	// Set when no value of the tree is an object: then no script code runs
	// while it prints, and dictionaries need no copy of their entries.
	bool in_place = false;

	// What printing one dictionary entry needs besides the entry.
	struct EntryContext {
		PrintBuffer *out;
		PrintMarkers *markers;
		const String *indent;
		int level; // Of the entry.
		bool sort_keys;
		bool first;
	};
	void print_entry(const Variant &p_key, const Variant &p_value, bool p_first, const EntryContext &p_context);
	static void print_walked_entry(const Variant &p_key, const Variant &p_value, void *p_context) {
		EntryContext &context = *static_cast<EntryContext *>(p_context);
		context.out->print_entry(p_key, p_value, context.first, context);
		context.first = false;
	}

	PrintBuffer() {}
	PrintBuffer(const PrintBuffer &) = delete;
	PrintBuffer &operator=(const PrintBuffer &) = delete;
	~PrintBuffer() {
		if (bytes) {
			memfree(bytes);
		}
	}

	static void add_entry(const Variant &p_key, const Variant &p_value, void *p_self) {
		LocalVector<Variant> &entries = static_cast<PrintBuffer *>(p_self)->entries;
		entries.push_back(p_key);
		entries.push_back(p_value);
	}

	void _grow(uint64_t p_needed) {
		uint64_t new_capacity = capacity ? capacity : 1024;
		while (new_capacity < p_needed) {
			new_capacity <<= 1;
		}
		// A String holds no more; reaching it means memory is gone anyway.
		CRASH_COND_MSG(p_needed > uint64_t(String::MAX_LENGTH), "Out of memory");
		bytes = (uint8_t *)memrealloc(bytes, size_t(new_capacity));
		CRASH_COND_MSG(!bytes, "Out of memory");
		capacity = uint32_t(new_capacity);
	}

	// Where the next p_count characters go; commit them with `size += n`.
	_FORCE_INLINE_ uint8_t *room(uint64_t p_count) {
		if (unlikely(capacity - size < p_count)) {
			_grow(uint64_t(size) + p_count);
		}
		return bytes + size;
	}

	// An ASCII character.
	_FORCE_INLINE_ void push(char p_char) {
		*room(1) = uint8_t(p_char);
		size++;
	}

	// ASCII text.
	void append(const char *p_ascii) {
		append_ascii(p_ascii, p_ascii + strlen(p_ascii));
	}

	void append_ascii(const char *p_text, const char *p_end) {
		const size_t len = size_t(p_end - p_text);
		memcpy(room(len), p_text, len);
		size += uint32_t(len);
	}

	// One character as it is: its byte, or WIDE with the character aside.
	_FORCE_INLINE_ uint8_t _narrow(CharType c) {
		if (likely(uint32_t(c) < WIDE)) {
			return uint8_t(c);
		}
		wide.push_back(c);
		return WIDE;
	}

	void append(const CharType *p_chars, int p_len) {
		uint8_t *out = room(uint32_t(p_len));
		for (int i = 0; i < p_len; i++) {
			out[i] = _narrow(p_chars[i]);
		}
		size += uint32_t(p_len);
	}

	void append(const String &p_text) {
		if (!p_text.empty()) {
			append(p_text.ptr(), p_text.length());
		}
	}

	// Every character that needs an escape is '"' or below, or '\\'; every
	// other one below 0x80 is written as its byte.
	static _FORCE_INLINE_ bool _plain(CharType c) {
		return uint32_t(c) - uint32_t('"' + 1) < uint32_t(WIDE - '"' - 1) && c != '\\';
	}

	// A JSON string: the text between double quotes, with backslash, the
	// backspace, form feed, line feed, carriage return, tab and vertical tab
	// and the double quote escaped, and a zero character as \u0000;
	// everything else as it is.
	void append_quoted(const String &p_text) {
		const CharType *src = p_text.ptr();
		const int len = p_text.length();
		// Most texts are plain ASCII: copied in one pass between the quotes.
		uint8_t *out = room(uint32_t(len) + 2);
		out[0] = '"';
		out++;
		int i = 0;
		while (i < len && _plain(src[i])) {
			out[i] = uint8_t(src[i]);
			i++;
		}
		size += uint32_t(i) + 1;
		if (i < len) {
			_append_escaped(src, i, len);
		}
		push('"');
	}

	// The rest of a quoted text from its first character that is not plain
	// (p_from) on.
	void _append_escaped(const CharType *src, int p_from, int len) {
		for (int i = p_from; i < len; i++) {
			const CharType c = src[i];
			// The longest form of one character is \u0000.
			uint8_t *out = room(6);
			if (_plain(c)) {
				*out = uint8_t(c);
				size++;
				continue;
			}
			char esc;
			switch (c) {
				case '\\':
					esc = '\\';
					break;
				case '\b':
					esc = 'b';
					break;
				case '\f':
					esc = 'f';
					break;
				case '\n':
					esc = 'n';
					break;
				case '\r':
					esc = 'r';
					break;
				case '\t':
					esc = 't';
					break;
				case '\v':
					esc = 'v';
					break;
				case '"':
					esc = '"';
					break;
				case 0:
					// A raw zero would end the text for every reader, this
					// one included.
					memcpy(out, "\\u0000", 6);
					size += 6;
					continue;
				default:
					*out = _narrow(c);
					size++;
					continue;
			}
			out[0] = '\\';
			out[1] = uint8_t(esc);
			size += 2;
		}
	}

	// The finished text; the buffer is spent.
	String take_string() {
		String ret;
		if (!size) {
			return ret;
		}
		CRASH_COND_MSG(ret.resize(int(size) + 1) != OK, "Out of memory");
		CharType *dst = ret.ptrw();
		const CharType *aside = wide.ptr();
		uint32_t at = 0;
		uint32_t left = wide.size();
		while (true) {
			// Up to the next WIDE byte, every byte is its character.
			const uint8_t *mark = left ? (const uint8_t *)memchr(bytes + at, WIDE, size - at) : nullptr;
			const uint32_t run_end = mark ? uint32_t(mark - bytes) : size;
			for (uint32_t i = at; i < run_end; i++) {
				dst[i] = CharType(bytes[i]);
			}
			if (!mark) {
				break;
			}
			dst[run_end] = *aside++;
			left--;
			at = run_end + 1;
		}
		dst[size] = 0;
		return ret;
	}

	// Pretty printing only: a line break, the indent of a nesting level.
	_FORCE_INLINE_ void new_line(bool p_pretty) {
		if (p_pretty) {
			push('\n');
		}
	}

	_FORCE_INLINE_ void append_indent(bool p_pretty, const String &p_indent, int p_level) {
		if (!p_pretty) {
			return;
		}
		for (int i = 0; i < p_level; i++) {
			append(p_indent);
		}
	}

	// Integral values keep rtos's form (fixed notation, no decimals), as do
	// the non-finite ones. Every other number is written so that it reads
	// back as the same double: six fixed decimals would turn 1e-7 into 0.
	void append_real(double p_value) {
		const bool integral = p_value == floor(p_value);
		if (!isfinite(p_value) || (integral && !(fabs(p_value) < 1e15))) {
			append(rtos(p_value));
			return;
		}
		char text[64];
		const char *end;
		if (integral) {
			// to_chars gives the digits of "%lf" without its cost.
			end = std::to_chars(text, text + sizeof(text), p_value, std::chars_format::fixed, 0).ptr;
		} else {
			end = _readable(p_value, text);
		}
		append_ascii(text, end);
	}

	// Writes the shortest text that reads back as p_value (std::to_chars)
	// into r_text (64 bytes) and returns its end. The engine's own reader,
	// which JSON::parse uses, rounds more than once and takes about one in
	// five of those texts back one unit off in the last place; then the 17-
	// and 18-digit forms, which every correctly rounding reader also takes
	// back exactly, are tried in turn, and the first that the engine's
	// reader takes back wins. When none does, the shortest form stays.
	static const char *_readable(double p_value, char *r_text) {
		const char *fixed = _short_fixed(p_value, r_text);
		if (fixed) {
			return fixed;
		}
		char *end = std::to_chars(r_text, r_text + 63, p_value).ptr;
		if (_reads_back_exactly(r_text, end)) {
			return end;
		}
		*end = 0;
		if (String::to_double(r_text) == p_value) {
			return end;
		}
		char other[64];
		for (int precision = 16; precision <= 17; precision++) {
			char *other_end = std::to_chars(other, other + 63, p_value, std::chars_format::scientific, precision).ptr;
			*other_end = 0;
			if (String::to_double(other) == p_value) {
				memcpy(r_text, other, size_t(other_end - other) + 1);
				return r_text + (other_end - other);
			}
		}
		return end;
	}

	// The text std::to_chars gives p_value (not integral), found without its
	// general search for values of a few decimals, or null. With k
	// decimals, the candidates are the integers D near p_value * 10^k; D
	// reads back as p_value when D / 10^k rounds to it, which is exactly
	// what the engine's reader computes for the text (D below 2^53 and
	// 10^k are exact doubles, the quotient is rounded once). Those that
	// read back make one run of integers around the exact product, so
	// trying the four around the computed product finds one if any exists.
	// The smallest k with one has the fewest digits: the shortest text.
	// Only a single candidate is taken (to_chars would pick the closest of
	// several), and only from 0.001 on, where fixed notation is never longer
	// than scientific.
	static char *_short_fixed(double p_value, char *r_text) {
		const double a = fabs(p_value);
		if (!(a >= 1e-3 && a < 1e15)) {
			return nullptr;
		}
		static const double powers[16] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
		for (int k = 1; k <= 15; k++) {
			const double scale = powers[k];
			const double product = a * scale;
			if (product >= 9007199254740992.0) { // 2^53
				return nullptr;
			}
			// A candidate reads back only within an ulp or two of the
			// product; farther from any integer, none does.
			if (fabs(product - nearbyint(product)) > product * 0x1p-50) {
				continue;
			}
			const double below = floor(product);
			double found = -1;
			int count = 0;
			for (double d = below - 1; d <= below + 2; d++) {
				if (d >= 0 && d / scale == a) {
					found = d;
					count++;
				}
			}
			if (count == 0) {
				continue;
			}
			if (count > 1 || (found >= 1 && (found - 1) / scale == a) || (found + 1) / scale == a) {
				return nullptr;
			}
			char digits[24];
			char *digits_end = std::to_chars(digits, digits + sizeof(digits), uint64_t(found)).ptr;
			const int len = int(digits_end - digits);
			char *out = r_text;
			if (p_value < 0) {
				*out++ = '-';
			}
			if (len <= k) {
				*out++ = '0';
				*out++ = '.';
				for (int i = len; i < k; i++) {
					*out++ = '0';
				}
				memcpy(out, digits, size_t(len));
				out += len;
			} else {
				memcpy(out, digits, size_t(len - k));
				out += len - k;
				*out++ = '.';
				memcpy(out, digits + len - k, size_t(k));
				out += k;
			}
			return out;
		}
		return nullptr;
	}

	// Whether the engine's reader surely takes the shortest text of a value
	// back as that value, without asking it: a text without exponent of at
	// most 15 digits is an integer below 2^53 (exact as a double) times a
	// power of ten from 10^-15 to 1 (exact too), which the reader divides
	// in one correctly rounded step; the shortest text's correctly rounded
	// value is the value itself.
	static _FORCE_INLINE_ bool _reads_back_exactly(const char *p_text, const char *p_end) {
		if (*p_text == '-') {
			p_text++;
		}
		if (p_end - p_text > 16) {
			return false;
		}
		for (const char *c = p_text; c < p_end; c++) {
			if (*c == 'e') {
				return false;
			}
		}
		return true;
	}

	// The decimal text of an integer, as itos writes it.
	void append_int(int64_t p_value) {
		char digits[24];
		char *end = digits + sizeof(digits);
		char *at = end;
		uint64_t u = p_value < 0 ? uint64_t(0) - uint64_t(p_value) : uint64_t(p_value);
		do {
			*--at = char('0' + u % 10);
			u /= 10;
		} while (u);
		if (p_value < 0) {
			*--at = '-';
		}
		append_ascii(at, end);
	}
};

void JSON::PrintBuffer::print_entry(const Variant &p_key, const Variant &p_value, bool p_first, const EntryContext &p_context) {
	const bool pretty = !p_context.indent->empty();
	if (!p_first) {
		push(',');
		new_line(pretty);
	}
	append_indent(pretty, *p_context.indent, p_context.level);
	if (p_key.get_type() == Variant::STRING) {
		append_quoted(*VariantInternal::get<String>(p_key));
	} else {
		append_quoted(String(p_key));
	}
	push(':');
	if (pretty) {
		push(' ');
	}
	const String instead = _print_var(p_value, *p_context.indent, p_context.level, p_context.sort_keys, *p_context.markers, *this);
	append(instead);
}

// Whether printing the value may run script code: only an object's text can
// (its script's own text function), so a tree without objects cannot change
// while it prints. Trees nested deeper than any sane document (or circular)
// count as unsafe.
static bool _may_run_code(const Variant &p_var, int p_depth) {
	switch (p_var.get_type()) {
		case Variant::OBJECT:
			return true;
		case Variant::ARRAY: {
			if (p_depth > 64) {
				return true;
			}
			const Array &a = *VariantInternal::get<Array>(p_var);
			const int size = a.size();
			for (int i = 0; i < size; i++) {
				if (_may_run_code(a[i], p_depth + 1)) {
					return true;
				}
			}
			return false;
		}
		case Variant::DICTIONARY: {
			if (p_depth > 64) {
				return true;
			}
			struct Scan {
				int depth;
				bool found;
				static void visit(const Variant &p_key, const Variant &p_value, void *p_self) {
					Scan &scan = *static_cast<Scan *>(p_self);
					if (!scan.found) {
						scan.found = _may_run_code(p_key, scan.depth) || _may_run_code(p_value, scan.depth);
					}
				}
			};
			Scan scan{ p_depth + 1, false };
			VariantInternal::get<Dictionary>(p_var)->walk(&Scan::visit, &scan);
			return scan.found;
		}
		default:
			return false;
	}
}

void JSON::_print_array(const Array &a, const String &p_indent, int p_cur_indent, bool p_sort_keys, PrintMarkers &p_markers, PrintBuffer &r_out) {
	const bool pretty = !p_indent.empty();
	p_markers.insert(a.id());

	r_out.push('[');
	r_out.new_line(pretty);
	for (int i = 0; i < a.size(); i++) {
		if (i > 0) {
			r_out.push(',');
			r_out.new_line(pretty);
		}
		r_out.append_indent(pretty, p_indent, p_cur_indent + 1);
		const String instead = _print_var(a[i], p_indent, p_cur_indent + 1, p_sort_keys, p_markers, r_out);
		r_out.append(instead);
	}
	r_out.new_line(pretty);
	r_out.append_indent(pretty, p_indent, p_cur_indent);
	r_out.push(']');
	p_markers.erase(a.id());
}

String JSON::_print_var(const Variant &p_var, const String &p_indent, int p_cur_indent, bool p_sort_keys, PrintMarkers &p_markers, PrintBuffer &r_out) {
	const bool pretty = !p_indent.empty();

	switch (p_var.get_type()) {
		case Variant::NIL:
			r_out.append("null");
			break;
		case Variant::BOOL:
			r_out.append(*VariantInternal::get<bool>(p_var) ? "true" : "false");
			break;
		case Variant::INT:
			r_out.append_int(*VariantInternal::get<int64_t>(p_var));
			break;
		case Variant::REAL:
			r_out.append_real(*VariantInternal::get<double>(p_var));
			break;
		case Variant::POOL_INT_ARRAY:
		case Variant::POOL_REAL_ARRAY:
		case Variant::POOL_STRING_ARRAY:
		case Variant::ARRAY: {
			// Held by a counted handle of its own unless nothing can change
			// the tree while it prints.
			if (r_out.in_place && p_var.get_type() == Variant::ARRAY) {
				const Array &a = *VariantInternal::get<Array>(p_var);
				ERR_FAIL_COND_V_MSG(p_markers.has(a.id()), "\"[...]\"", "Converting circular structure to JSON.");
				_print_array(a, p_indent, p_cur_indent, p_sort_keys, p_markers, r_out);
			} else {
				const Array a = p_var;
				ERR_FAIL_COND_V_MSG(p_markers.has(a.id()), "\"[...]\"", "Converting circular structure to JSON.");
				_print_array(a, p_indent, p_cur_indent, p_sort_keys, p_markers, r_out);
			}
		} break;
		case Variant::DICTIONARY: {
			const Dictionary &d = *VariantInternal::get<Dictionary>(p_var);
			ERR_FAIL_COND_V_MSG(p_markers.has(d.id()), "\"{...}\"", "Converting circular structure to JSON.");
			p_markers.insert(d.id());

			r_out.push('{');
			r_out.new_line(pretty);
			PrintBuffer::EntryContext entry_context{ &r_out, &p_markers, &p_indent, p_cur_indent + 1, p_sort_keys, true };
			if (r_out.in_place) {
				// Nothing can change the dictionary while it prints: its
				// entries are printed where they are.
				d.walk(&PrintBuffer::print_walked_entry, &entry_context);
				r_out.new_line(pretty);
				r_out.append_indent(pretty, p_indent, p_cur_indent);
				r_out.push('}');
				p_markers.erase(d.id());
				break;
			}
			// The entries in the dictionary's order, or sorted by key in
			// value order.
			const uint32_t base = r_out.entries.size();
			d.walk(&PrintBuffer::add_entry, &r_out);
			const int count = int(r_out.entries.size() - base) / 2;
			LocalVector<int> order;
			if (p_sort_keys && count > 1) {
				// The same sort, on the same sequence, as the key list's own
				// sort: equivalent keys keep the order they always had.
				LocalVector<const Variant *> keys;
				keys.resize(uint32_t(count));
				for (int i = 0; i < count; i++) {
					keys[i] = &r_out.entries[base + 2 * i];
				}
				struct KeyLess {
					_FORCE_INLINE_ bool operator()(const Variant *p_a, const Variant *p_b) const { return *p_a < *p_b; }
				};
				SortArray<const Variant *, KeyLess> sorter;
				sorter.sort(keys.ptr(), count);
				order.resize(uint32_t(count));
				for (int i = 0; i < count; i++) {
					order[i] = int(keys[i] - &r_out.entries[base]) / 2;
				}
			}
			for (int i = 0; i < count; i++) {
				// Moved out: printing the value may grow the entry stack.
				const uint32_t at = base + 2 * uint32_t(order.size() ? order[i] : i);
				const Variant key = std::move(r_out.entries[at]);
				const Variant value = std::move(r_out.entries[at + 1]);
				r_out.print_entry(key, value, i == 0, entry_context);
			}
			r_out.entries.resize(base);
			r_out.new_line(pretty);
			r_out.append_indent(pretty, p_indent, p_cur_indent);
			r_out.push('}');
			p_markers.erase(d.id());
		} break;
		case Variant::STRING:
			r_out.append_quoted(*VariantInternal::get<String>(p_var));
			break;
		default:
			r_out.append_quoted(String(p_var));
	}
	return String();
}

String JSON::print(const Variant &p_var, const String &p_indent, bool p_sort_keys) {
	PrintMarkers markers;
	PrintBuffer out;
	out.in_place = !p_sort_keys && !_may_run_code(p_var, 0);
	const String instead = _print_var(p_var, p_indent, 0, p_sort_keys, markers, out);
	out.append(instead);
	return out.take_string();
}

// --- parsing ---

namespace {

_FORCE_INLINE_ bool _is_ascii_letter(CharType c) {
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Short texts met during one parse, so that the keys (and other short texts)
// that a document repeats share one buffer instead of one allocation each.
struct ShortStringCache {
	enum {
		SIZE = 256,
		MAX_LENGTH = 32,
	};
	String entries[SIZE];
};

// The cache of the parse running on this thread, if any.
thread_local ShortStringCache *t_string_cache = nullptr;

// The elements of the arrays being read, each array's behind its parent's:
// an array is made at its final size once its closing bracket is read,
// instead of growing element by element.
thread_local LocalVector<Variant> *t_array_elements = nullptr;

struct ParseScope {
	ShortStringCache cache;
	LocalVector<Variant> elements;
	ShortStringCache *previous_cache;
	LocalVector<Variant> *previous_elements;
	ParseScope()
	    : previous_cache(t_string_cache), previous_elements(t_array_elements) {
		t_string_cache = &cache;
		t_array_elements = &elements;
	}
	~ParseScope() {
		t_string_cache = previous_cache;
		t_array_elements = previous_elements;
	}
};

// Reads the body of a string token after its opening quote, up to and past
// the closing quote.
Error _read_string(const CharType *p_str, int &index, int &line, String &r_string, String &r_err_str) {
	// Fast path: no escape before the closing quote.
	const int start = index;
	uint32_t hash = 5381;
	while (true) {
		const CharType c = p_str[index];
		if (c == '"' || c == '\\' || c == 0) {
			break;
		}
		if (c == '\n') {
			line++;
		}
		hash = hash * 33 + uint32_t(c);
		index++;
	}
	if (p_str[index] == '"') {
		const int len = index - start;
		index++;
		ShortStringCache *cache = t_string_cache;
		if (cache && len <= ShortStringCache::MAX_LENGTH) {
			String &entry = cache->entries[hash % ShortStringCache::SIZE];
			if (entry.length() == len && (len == 0 || memcmp(entry.ptr(), p_str + start, size_t(len) * sizeof(CharType)) == 0)) {
				r_string = entry;
				return OK;
			}
			r_string = String();
			if (len > 0) {
				r_string.copy_from_unchecked(p_str + start, len);
			}
			entry = r_string;
			return OK;
		}
		r_string = String();
		if (len > 0) {
			r_string.copy_from_unchecked(p_str + start, len);
		}
		return OK;
	}

	LocalVector<CharType> chars;
	chars.resize(uint32_t(index - start));
	if (index > start) {
		memcpy(chars.ptr(), p_str + start, size_t(index - start) * sizeof(CharType));
	}
	while (true) {
		CharType c = p_str[index];
		if (c == 0) {
			r_err_str = "Unterminated String";
			return ERR_PARSE_ERROR;
		}
		if (c == '"') {
			index++;
			break;
		}
		if (c == '\\') {
			index++;
			const CharType next = p_str[index];
			switch (next) {
				case 0:
					r_err_str = "Unterminated String";
					return ERR_PARSE_ERROR;
				case 'b':
					c = '\b';
					break;
				case 'f':
					c = '\f';
					break;
				case 'n':
					c = '\n';
					break;
				case 'r':
					c = '\r';
					break;
				case 't':
					c = '\t';
					break;
				case 'u': {
					// Four hex digits, most significant first; stops at the
					// text's terminating zero, never past it.
					CharType res = 0;
					for (int j = 1; j <= 4; j++) {
						const CharType h = p_str[index + j];
						if (h == 0) {
							r_err_str = "Unterminated String";
							return ERR_PARSE_ERROR;
						}
						const int v = _hex_value(h);
						if (v < 0) {
							r_err_str = "Malformed hex constant in string";
							return ERR_PARSE_ERROR;
						}
						res = (res << 4) | v;
					}
					index += 4;
					c = res;
				} break;
				default:
					// Any other escaped character stands for itself.
					c = next;
			}
		} else if (c == '\n') {
			line++;
		}
		chars.push_back(c);
		index++;
	}
	r_string = String();
	if (chars.size()) {
		r_string.copy_from_unchecked(chars.ptr(), int(chars.size()));
	}
	return OK;
}

} // namespace

Error JSON::_get_token(const CharType *p_str, int &index, int p_len, Token &r_token, int &line, String &r_err_str) {
	if (p_len <= 0) {
		return ERR_PARSE_ERROR;
	}
	while (true) {
		const CharType c = p_str[index];
		switch (c) {
			case 0:
				r_token.type = TK_EOF;
				return OK;
			case '\n':
				line++;
				index++;
				break;
			case '{':
				r_token.type = TK_CURLY_BRACKET_OPEN;
				index++;
				return OK;
			case '}':
				r_token.type = TK_CURLY_BRACKET_CLOSE;
				index++;
				return OK;
			case '[':
				r_token.type = TK_BRACKET_OPEN;
				index++;
				return OK;
			case ']':
				r_token.type = TK_BRACKET_CLOSE;
				index++;
				return OK;
			case ':':
				r_token.type = TK_COLON;
				index++;
				return OK;
			case ',':
				r_token.type = TK_COMMA;
				index++;
				return OK;
			case '"': {
				index++;
				// Read straight into the token's value, which the caller
				// then moves into place.
				if (r_token.value.get_type() != Variant::STRING) {
					r_token.value = String();
				}
				const Error err = _read_string(p_str, index, line, *VariantInternal::get<String>(r_token.value), r_err_str);
				if (err) {
					return err;
				}
				r_token.type = TK_STRING;
				return OK;
			}
			default: {
				if (c >= 1 && c <= 32) {
					index++;
					break;
				}
				if (c == '-' || (c >= '0' && c <= '9')) {
					// A minus sign without a digit consumes nothing: the
					// number -0, and the next token starts at the same sign.
					const CharType *start = p_str + index;
					const CharType *end = start;
					const double number = String::to_double(start, &end);
					index += int(end - start);
					r_token.type = TK_NUMBER;
					r_token.value = number;
					return OK;
				}
				if (_is_ascii_letter(c)) {
					const int start = index;
					while (_is_ascii_letter(p_str[index])) {
						index++;
					}
					r_token.type = TK_IDENTIFIER;
					// The three words carry their value; any other identifier
					// its text, for the error message.
					const CharType *word = p_str + start;
					const int len = index - start;
					if (len == 4 && word[0] == 't' && word[1] == 'r' && word[2] == 'u' && word[3] == 'e') {
						r_token.value = true;
					} else if (len == 5 && word[0] == 'f' && word[1] == 'a' && word[2] == 'l' && word[3] == 's' && word[4] == 'e') {
						r_token.value = false;
					} else if (len == 4 && word[0] == 'n' && word[1] == 'u' && word[2] == 'l' && word[3] == 'l') {
						r_token.value = Variant();
					} else {
						r_token.value = String(word, len);
					}
					return OK;
				}
				r_err_str = "Unexpected character.";
				return ERR_PARSE_ERROR;
			}
		}
	}
}

Error JSON::_parse_value(Variant &value, Token &token, const CharType *p_str, int &index, int p_len, int &line, int p_depth, String &r_err_str) {
	switch (token.type) {
		case TK_CURLY_BRACKET_OPEN: {
			if (p_depth >= MAX_NESTING_DEPTH) {
				r_err_str = "Values nested more than " + itos(MAX_NESTING_DEPTH) + " levels deep.";
				return ERR_PARSE_ERROR;
			}
			Dictionary d;
			const Error err = _parse_object(d, p_str, index, p_len, line, p_depth + 1, r_err_str);
			if (err) {
				return err;
			}
			value = d;
			return OK;
		}
		case TK_BRACKET_OPEN: {
			if (p_depth >= MAX_NESTING_DEPTH) {
				r_err_str = "Values nested more than " + itos(MAX_NESTING_DEPTH) + " levels deep.";
				return ERR_PARSE_ERROR;
			}
			Array a;
			const Error err = _parse_array(a, p_str, index, p_len, line, p_depth + 1, r_err_str);
			if (err) {
				return err;
			}
			value = a;
			return OK;
		}
		case TK_IDENTIFIER: {
			if (token.value.get_type() == Variant::STRING) {
				r_err_str = "Expected 'true','false' or 'null', got '" + *VariantInternal::get<String>(token.value) + "'.";
				return ERR_PARSE_ERROR;
			}
			value = std::move(token.value);
			return OK;
		}
		case TK_NUMBER:
		case TK_STRING:
			value = std::move(token.value);
			return OK;
		default:
			r_err_str = "Expected value, got " + String(tk_name[token.type]) + ".";
			return ERR_PARSE_ERROR;
	}
}

Error JSON::_parse_array(Array &array, const CharType *p_str, int &index, int p_len, int &line, int p_depth, String &r_err_str) {
	Token token;
	bool need_comma = false;
	LocalVector<Variant> &elements = *t_array_elements;
	const uint32_t base = elements.size();
	Error err = OK;

	while (index < p_len) {
		err = _get_token(p_str, index, p_len, token, line, r_err_str);
		if (err != OK) {
			break;
		}

		if (token.type == TK_BRACKET_CLOSE) {
			const uint32_t count = elements.size() - base;
			array.resize(int(count));
			for (uint32_t i = 0; i < count; i++) {
				array[int(i)] = std::move(elements[base + i]);
			}
			elements.resize(base);
			return OK;
		}

		if (need_comma) {
			if (token.type != TK_COMMA) {
				r_err_str = "Expected ','";
				err = ERR_PARSE_ERROR;
				break;
			}
			need_comma = false;
			continue;
		}

		// Read into a local first: nested arrays grow the stack meanwhile.
		Variant v;
		err = _parse_value(v, token, p_str, index, p_len, line, p_depth, r_err_str);
		if (err) {
			break;
		}
		const uint32_t at = elements.size();
		elements.resize(at + 1);
		elements[at] = std::move(v);
		need_comma = true;
	}

	elements.resize(base);
	if (err) {
		return err;
	}
	r_err_str = "Expected ']'";
	return ERR_PARSE_ERROR;
}

Error JSON::_parse_object(Dictionary &object, const CharType *p_str, int &index, int p_len, int &line, int p_depth, String &r_err_str) {
	bool at_key = true;
	Variant key;
	Token token;
	bool need_comma = false;

	while (index < p_len) {
		if (at_key) {
			Error err = _get_token(p_str, index, p_len, token, line, r_err_str);
			if (err != OK) {
				return err;
			}

			if (token.type == TK_CURLY_BRACKET_CLOSE) {
				return OK;
			}

			if (need_comma) {
				if (token.type != TK_COMMA) {
					r_err_str = "Expected '}' or ','";
					return ERR_PARSE_ERROR;
				}
				need_comma = false;
				continue;
			}

			if (token.type != TK_STRING) {
				r_err_str = "Expected key";
				return ERR_PARSE_ERROR;
			}

			key = std::move(token.value);
			err = _get_token(p_str, index, p_len, token, line, r_err_str);
			if (err != OK) {
				return err;
			}
			if (token.type != TK_COLON) {
				r_err_str = "Expected ':'";
				return ERR_PARSE_ERROR;
			}
			at_key = false;
		} else {
			Error err = _get_token(p_str, index, p_len, token, line, r_err_str);
			if (err != OK) {
				return err;
			}

			Variant v;
			err = _parse_value(v, token, p_str, index, p_len, line, p_depth, r_err_str);
			if (err) {
				return err;
			}
			object[key] = std::move(v);
			need_comma = true;
			at_key = true;
		}
	}

	r_err_str = "Expected '}'";
	return ERR_PARSE_ERROR;
}

Error JSON::parse(const String &p_json, Variant &r_ret, String &r_err_str, int &r_err_line) {
	const CharType *str = p_json.ptr();
	int idx = 0;
	const int len = p_json.length();
	Token token;
	r_err_line = 0;
	ParseScope scope;

	Error err = _get_token(str, idx, len, token, r_err_line, r_err_str);
	if (err) {
		return err;
	}

	err = _parse_value(r_ret, token, str, idx, len, r_err_line, 0, r_err_str);
	if (err) {
		return err;
	}

	// Only the end of the text may follow the value.
	if (idx < len) {
		err = _get_token(str, idx, len, token, r_err_line, r_err_str);
		if (err || token.type != TK_EOF) {
			r_err_str = "Expected 'EOF'";
			r_ret = Variant();
			return ERR_PARSE_ERROR;
		}
	}

	return OK;
}
