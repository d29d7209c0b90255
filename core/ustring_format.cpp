#include "core/ustring.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/list.h"
#include "core/variant.h"

#include <math.h>
#include <stdio.h>

// --- formatting ---

String String::format(const Variant &p_values, const String &p_placeholder) const {
	// Each replacement works on the text the one before it produced, so an
	// inserted value holding a later key is replaced as well.
	String out = *this;
	switch (p_values.get_type()) {
		case Variant::DICTIONARY: {
			const Dictionary d = p_values;
			List<Variant> keys;
			d.get_key_list(&keys);
			for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				const String key_form = p_placeholder.replace("_", E->get().operator String());
				out = out.replace(key_form, d[E->get()].operator String());
			}
		} break;
		case Variant::ARRAY: {
			const Array values = p_values;
			const bool indexed = p_placeholder.find("_") != -1;
			for (int i = 0; i < values.size(); i++) {
				const Variant &value = values[i];
				if (value.get_type() == Variant::ARRAY) {
					// A [key, value] pair.
					const Array pair = value;
					if (pair.size() != 2) {
						ERR_PRINT("STRING.format Inner Array size != 2 ");
						continue;
					}
					const String key_form = p_placeholder.replace("_", pair[0].operator String());
					out = out.replace(key_form, pair[1].operator String());
				} else if (indexed) {
					out = out.replace(p_placeholder.replace("_", itos(i)), value.operator String());
				} else {
					// A plain placeholder such as "{}" is filled in order.
					out = out.replace_first(p_placeholder, value.operator String());
				}
			}
		} break;
		default:
			ERR_PRINT("Invalid type: use Array or Dictionary.");
			break;
	}
	return out;
}

namespace {

// The largest width or precision a conversion accepts. Nothing a message
// needs comes near it; it keeps one conversion from asking for gigabytes.
constexpr int FORMAT_FIELD_MAX = 1 << 20;

// The output under construction, grown in the result's own buffer.
class FormatOutput {
	String text;
	CharType *w = nullptr;
	int len = 0;
	int capacity = 0;
	bool too_long = false;

	// Room for p_count more characters at the end, or null (and too_long)
	// when the text would pass the longest String.
	CharType *_take(int64_t p_count) {
		const int64_t need = int64_t(len) + p_count;
		if (unlikely(need > String::MAX_LENGTH)) {
			too_long = true;
			return nullptr;
		}
		if (need > capacity) {
			int64_t grown = MAX(need, MAX(int64_t(capacity) * 2, int64_t(32)));
			grown = MIN(grown, int64_t(String::MAX_LENGTH));
			if (text.resize(int(grown) + 1) != OK) {
				too_long = true;
				return nullptr;
			}
			w = text.ptrw();
			capacity = int(grown);
		}
		CharType *at = w + len;
		len = int(need);
		return at;
	}

public:
	void reserve(int p_count) {
		if (_take(p_count)) {
			len -= p_count;
		}
	}

	_FORCE_INLINE_ void append(CharType p_char) {
		if (likely(len < capacity)) {
			w[len++] = p_char;
			return;
		}
		CharType *at = _take(1);
		if (at) {
			*at = p_char;
		}
	}

	void append(const CharType *p_chars, int p_count) {
		if (p_count <= 0) {
			return;
		}
		CharType *at = _take(p_count);
		if (at) {
			memcpy(at, p_chars, size_t(p_count) * sizeof(CharType));
		}
	}

	void append_ascii(const char *p_chars, int p_count) {
		if (p_count <= 0) {
			return;
		}
		CharType *at = _take(p_count);
		if (at) {
			for (int i = 0; i < p_count; i++) {
				at[i] = (uint8_t)p_chars[i];
			}
		}
	}

	void fill(CharType p_char, int p_count) {
		if (p_count <= 0) {
			return;
		}
		CharType *at = _take(p_count);
		if (at) {
			for (int i = 0; i < p_count; i++) {
				at[i] = p_char;
			}
		}
	}

	bool is_too_long() const { return too_long; }

	String finish() {
		if (len == 0) {
			return String();
		}
		text.resize(len + 1);
		text.ptrw()[len] = 0;
		return text;
	}
};

// One padded number: the sign (when there is one) and the body (the digits,
// then p_zeros more zeros) padded to the width. Left-justified fields pad
// with blanks on the right and put the sign first; zero-padded ones put the
// sign before the padding; otherwise the sign sits just before the body.
struct NumberLayout {
	int width = 0;
	bool left = false;
	bool sign_first = false; // the zero-padding flag
	CharType pad = ' ';
};

void append_number(FormatOutput &r_out, const NumberLayout &p_layout, CharType p_sign, const char *p_body, int p_body_len, int p_zeros) {
	const int padded = p_sign ? p_layout.width - 1 : p_layout.width;
	const int64_t body = int64_t(p_body_len) + p_zeros;
	const int fill = padded > body ? int(padded - body) : 0;
	if (p_layout.left || (p_sign && p_layout.sign_first)) {
		if (p_sign) {
			r_out.append(p_sign);
		}
	}
	if (!p_layout.left) {
		r_out.fill(p_layout.pad, fill);
		if (p_sign && !p_layout.sign_first) {
			r_out.append(p_sign);
		}
	}
	r_out.append_ascii(p_body, p_body_len);
	r_out.fill('0', p_zeros);
	if (p_layout.left) {
		r_out.fill(' ', fill);
	}
}

// A text field ("s", "c"): blanks, no sign.
void append_text_field(FormatOutput &r_out, int p_width, bool p_left, const String &p_text) {
	const int len = p_text.length();
	const int fill = p_width > len ? p_width - len : 0;
	if (!p_left) {
		r_out.fill(' ', fill);
	}
	r_out.append(p_text.ptr(), len);
	if (p_left) {
		r_out.fill(' ', fill);
	}
}

// The digits of a magnitude in base 8, 10 or 16, most significant first.
int magnitude_digits(uint64_t p_value, int p_base, bool p_upper, char *r_buf) {
	const char *digits = p_upper ? "0123456789ABCDEF" : "0123456789abcdef";
	char tmp[72];
	int n = 0;
	do {
		tmp[n++] = digits[p_value % uint64_t(p_base)];
		p_value /= uint64_t(p_base);
	} while (p_value);
	for (int i = 0; i < n; i++) {
		r_buf[i] = tmp[n - 1 - i];
	}
	return n;
}

// The text of a non-negative real with exactly p_precision decimals (none
// for 0): the C library's fixed notation with at most 16 decimals, then
// zeros. A negative precision keeps the whole part of the six-decimal text.
// Gives the length; *r_zeros receives how many zero decimals follow it.
int fixed_digits(double p_abs, int p_precision, char *r_buf, int p_buf_size, int *r_zeros) {
	*r_zeros = 0;
	int len;
	if (p_precision < 0) {
		len = snprintf(r_buf, size_t(p_buf_size), "%lf", p_abs);
		len = CLAMP(len, 0, p_buf_size - 1);
		for (int i = 0; i < len; i++) {
			if (r_buf[i] == '.') {
				return i;
			}
		}
		return len;
	}
	len = snprintf(r_buf, size_t(p_buf_size), "%.*lf", MIN(p_precision, 16), p_abs);
	len = CLAMP(len, 0, p_buf_size - 1);
	if (p_precision > 16) {
		*r_zeros = p_precision - 16;
	}
	return len;
}

} // namespace

String String::sprintf(const Array &p_values, bool *r_error) const {
	bool local_error;
	bool *error = r_error ? r_error : &local_error;
	*error = true;

	const CharType *fmt = ptr();
	const int fmt_len = length();
	const int value_count = p_values.size();
	int value_index = 0;

	FormatOutput out;
	out.reserve(fmt_len + 16);

	// The state of the conversion being read.
	bool in_format = false;
	int width = 0;
	int precision = 6;
	bool in_precision = false;
	bool zero_pad = false;
	bool left = false;
	bool show_sign = false;

	for (int i = 0; i < fmt_len; i++) {
		const CharType c = fmt[i];
		if (!in_format) {
			if (c == '%') {
				in_format = true;
				width = 0;
				precision = 6;
				in_precision = false;
				zero_pad = false;
				left = false;
				show_sign = false;
			} else {
				out.append(c);
			}
			continue;
		}

		switch (c) {
			case '%': {
				out.append('%');
				in_format = false;
			} break;
			case '-': {
				left = true;
			} break;
			case '+': {
				show_sign = true;
			} break;
			case '0':
			case '1':
			case '2':
			case '3':
			case '4':
			case '5':
			case '6':
			case '7':
			case '8':
			case '9': {
				const int digit = int(c - '0');
				if (in_precision) {
					const int64_t next = int64_t(precision) * 10 + digit;
					if (next > FORMAT_FIELD_MAX || next < -FORMAT_FIELD_MAX) {
						return "precision too big";
					}
					precision = int(next);
				} else if (c == '0' && width == 0) {
					if (left) {
						WARN_PRINT("'0' flag ignored with '-' flag in string format");
					} else {
						zero_pad = true;
					}
				} else {
					const int64_t next = int64_t(width) * 10 + digit;
					if (next > FORMAT_FIELD_MAX || next < -FORMAT_FIELD_MAX) {
						return "width too big";
					}
					width = int(next);
				}
			} break;
			case '.': {
				if (in_precision) {
					return "too many decimal points in format";
				}
				precision = 0;
				in_precision = true;
			} break;
			case '*': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				const Variant &value = p_values[value_index];
				if (!value.is_num()) {
					return "* wants number";
				}
				const int n = value;
				if (n > FORMAT_FIELD_MAX || n < -FORMAT_FIELD_MAX) {
					return in_precision ? "precision too big" : "width too big";
				}
				if (in_precision) {
					precision = n;
				} else {
					width = n;
				}
				value_index++;
			} break;
			case 'd':
			case 'o':
			case 'x':
			case 'X': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				const Variant &value = p_values[value_index];
				if (!value.is_num()) {
					return "a number is required";
				}
				const int64_t number = value;
				// The magnitude as unsigned, so the most negative integer has
				// one too.
				const uint64_t magnitude = number < 0 ? 0 - uint64_t(number) : uint64_t(number);
				const int base = c == 'd' ? 10 : (c == 'o' ? 8 : 16);
				char digits[72];
				const int n = magnitude_digits(magnitude, base, c == 'X', digits);

				NumberLayout layout;
				layout.width = width;
				layout.left = left;
				layout.sign_first = zero_pad;
				// Zeros never go to the right of a number: with "-" the "0"
				// flag is ignored whichever came first.
				layout.pad = (zero_pad && !left) ? '0' : ' ';
				const CharType sign = number < 0 ? '-' : (show_sign ? '+' : 0);
				append_number(out, layout, sign, digits, n, 0);
				value_index++;
				in_format = false;
			} break;
			case 'f': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				const Variant &value = p_values[value_index];
				if (!value.is_num()) {
					return "a number is required";
				}
				const double x = value;
				const bool finite = isfinite(x);
				char text[400];
				int n;
				int zeros = 0;
				if (isnan(x)) {
					n = 3;
					memcpy(text, "nan", 3);
				} else if (!finite) {
					n = 3;
					memcpy(text, "inf", 3);
				} else {
					n = fixed_digits(fabs(x), precision, text, int(sizeof(text)), &zeros);
				}

				NumberLayout layout;
				layout.width = width;
				layout.left = left;
				layout.sign_first = zero_pad;
				// NaN and the infinities are padded with blanks.
				layout.pad = (zero_pad && finite && !left) ? '0' : ' ';
				const CharType sign = x < 0 ? '-' : (show_sign ? '+' : 0);
				append_number(out, layout, sign, text, n, zeros);
				value_index++;
				in_format = false;
			} break;
			case 's': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				append_text_field(out, width, left, p_values[value_index].operator String());
				value_index++;
				in_format = false;
			} break;
			case 'c': {
				if (value_index >= value_count) {
					return "not enough arguments for format string";
				}
				const Variant &value = p_values[value_index];
				String text;
				if (value.is_num()) {
					const int64_t code = value;
					if (code < 0) {
						return "unsigned byte integer is lower than maximum";
					}
					if (code > 255) {
						return "unsigned byte integer is greater than maximum";
					}
					// The code 0 gives the empty text.
					if (code > 0) {
						text = String::chr(CharType(code));
					}
				} else if (value.get_type() == Variant::STRING && value.operator String().length() == 1) {
					text = value.operator String();
				} else {
					return "%c requires number or single-character string";
				}
				append_text_field(out, width, left, text);
				value_index++;
				in_format = false;
			} break;
			default: {
				return "unsupported format character";
			}
		}
	}

	if (in_format) {
		return "incomplete format";
	}
	if (value_index != value_count) {
		return "not all arguments converted during string formatting";
	}
	if (out.is_too_long()) {
		return "formatted text too long";
	}
	*error = false;
	return out.finish();
}
