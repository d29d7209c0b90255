#include "core/color.h"

#include "core/char_utils.h"
#include "core/color_names.inc"
#include "core/ustring.h"

bool Color::operator<(const Color &p_color) const {
	if (r == p_color.r) {
		if (g == p_color.g) {
			if (b == p_color.b) {
				return (a < p_color.a);
			}
			return (b < p_color.b);
		}
		return g < p_color.g;
	}
	return r < p_color.r;
}

// One channel as an unsigned field: times the field's maximum, rounded with
// halves away from zero. In-range channels are never clamped; a channel
// outside 0 to 1 is held to the field so it cannot spill into its
// neighbours (NaN gives 0).
static _FORCE_INLINE_ uint32_t _pack_channel(float p_value, float p_max) {
	const float v = Math::round(p_value * p_max);
	if (!(v > 0)) {
		return 0;
	}
	return v > p_max ? (uint32_t)p_max : (uint32_t)v;
}

// Four channels packed most significant first, each in a field of p_bits.
static _FORCE_INLINE_ uint64_t _pack4(float p_c0, float p_c1, float p_c2, float p_c3, int p_bits) {
	const float max = float((uint64_t(1) << p_bits) - 1);
	uint64_t c = _pack_channel(p_c0, max);
	c = (c << p_bits) | _pack_channel(p_c1, max);
	c = (c << p_bits) | _pack_channel(p_c2, max);
	c = (c << p_bits) | _pack_channel(p_c3, max);
	return c;
}

uint32_t Color::to_argb32() const {
	return uint32_t(_pack4(a, r, g, b, 8));
}

uint32_t Color::to_abgr32() const {
	return uint32_t(_pack4(a, b, g, r, 8));
}

uint32_t Color::to_rgba32() const {
	return uint32_t(_pack4(r, g, b, a, 8));
}

uint64_t Color::to_abgr64() const {
	return _pack4(a, b, g, r, 16);
}

uint64_t Color::to_argb64() const {
	return _pack4(a, r, g, b, 16);
}

uint64_t Color::to_rgba64() const {
	return _pack4(r, g, b, a, 16);
}

float Color::get_h() const {
	float min = MIN(r, g);
	min = MIN(min, b);
	float max = MAX(r, g);
	max = MAX(max, b);

	const float delta = max - min;

	if (delta == 0) {
		return 0; // Every grey, black and white.
	}

	float h;
	if (r == max) {
		h = (g - b) / delta; // between yellow & magenta
	} else if (g == max) {
		h = 2 + (b - r) / delta; // between cyan & yellow
	} else {
		h = 4 + (r - g) / delta; // between magenta & cyan
	}

	h /= 6.0f;
	if (h < 0) {
		h += 1.0f;
	}

	return h;
}

float Color::get_s() const {
	float min = MIN(r, g);
	min = MIN(min, b);
	float max = MAX(r, g);
	max = MAX(max, b);

	const float delta = max - min;

	return (max != 0) ? (delta / max) : 0;
}

float Color::get_v() const {
	float max = MAX(r, g);
	max = MAX(max, b);
	return max;
}

void Color::set_hsv(float p_h, float p_s, float p_v, float p_alpha) {
	a = p_alpha;

	if (p_s == 0) {
		// Achromatic (grey).
		r = g = b = p_v;
		return;
	}

	// Remainder with the sign of h * 6: negative hues select the last row.
	const float h6 = Math::fmod(p_h * 6.0f, 6.0f);
	const float fl = Math::floor(h6);
	// NaN (a NaN or infinite hue) takes the first row; the colour is NaN
	// anyway, but the conversion to int stays defined.
	const int i = Math::is_nan(fl) ? 0 : (int)fl;

	const float f = h6 - i;
	const float p = (1 - p_s) * p_v;
	const float q = (1 - f * p_s) * p_v;
	const float t = (1 - (1 - f) * p_s) * p_v;

	switch (i) {
		case 0: // Red is the dominant color
			r = p_v;
			g = t;
			b = p;
			break;
		case 1: // Green is the dominant color
			r = q;
			g = p_v;
			b = p;
			break;
		case 2:
			r = p;
			g = p_v;
			b = t;
			break;
		case 3: // Blue is the dominant color
			r = p;
			g = q;
			b = p_v;
			break;
		case 4:
			r = t;
			g = p;
			b = p_v;
			break;
		default: // (5) Red is the dominant color
			r = p_v;
			g = p;
			b = q;
			break;
	}
}

Color Color::from_hsv(float p_h, float p_s, float p_v, float p_a) const {
	Color c;
	c.set_hsv(p_h, p_s, p_v, p_a);
	return c;
}

float Color::get_luminance() const {
	return (float)(0.2126 * r + 0.7152 * g + 0.0722 * b);
}

bool Color::is_equal_approx(const Color &p_color) const {
	return Math::is_equal_approx(r, p_color.r) && Math::is_equal_approx(g, p_color.g) && Math::is_equal_approx(b, p_color.b) && Math::is_equal_approx(a, p_color.a);
}

void Color::invert() {
	r = 1.0f - r;
	g = 1.0f - g;
	b = 1.0f - b;
}

void Color::contrast() {
	r = (float)Math::fmod((double)r + 0.5, 1.0);
	g = (float)Math::fmod((double)g + 0.5, 1.0);
	b = (float)Math::fmod((double)b + 0.5, 1.0);
}

Color Color::inverted() const {
	Color c = *this;
	c.invert();
	return c;
}

Color Color::contrasted() const {
	Color c = *this;
	c.contrast();
	return c;
}

float Color::gray() const {
	WARN_DEPRECATED_MSG("'Color.gray()' is deprecated and will be removed in a future version. Use 'Color.v' for a better grayscale approximation.");
	return (r + g + b) / 3.0f;
}

Color Color::hex(uint32_t p_hex) {
	const float a = (p_hex & 0xFF) / 255.0;
	p_hex >>= 8;
	const float b = (p_hex & 0xFF) / 255.0;
	p_hex >>= 8;
	const float g = (p_hex & 0xFF) / 255.0;
	p_hex >>= 8;
	const float r = (p_hex & 0xFF) / 255.0;

	return Color(r, g, b, a);
}

Color Color::hex64(uint64_t p_hex) {
	const float a = (p_hex & 0xFFFF) / 65535.0;
	p_hex >>= 16;
	const float b = (p_hex & 0xFFFF) / 65535.0;
	p_hex >>= 16;
	const float g = (p_hex & 0xFFFF) / 65535.0;
	p_hex >>= 16;
	const float r = (p_hex & 0xFFFF) / 65535.0;

	return Color(r, g, b, a);
}

Color Color::from_rgbe9995(uint32_t p_rgbe) {
	const float r = p_rgbe & 0x1ff;
	const float g = (p_rgbe >> 9) & 0x1ff;
	const float b = (p_rgbe >> 18) & 0x1ff;
	const float e = (p_rgbe >> 27);
	const float m = (float)Math::pow(2.0, (double)e - 15.0 - 9.0);

	const float rd = r * m;
	const float gd = g * m;
	const float bd = b * m;

	return Color(rd, gd, bd, 1.0f);
}

int Color::_parse_hex_pair(const String &p_color, int p_ofs) {
	int ig = 0;

	for (int i = 0; i < 2; i++) {
		const int v = _hex_value(p_color[i + p_ofs]);
		if (v < 0) {
			return -1;
		}
		ig = ig * 16 + v;
	}

	return ig;
}

Color Color::html(const String &p_rgba) {
	String color = p_rgba;
	if (color.length() == 0) {
		return Color();
	}
	if (color[0] == '#') {
		color = color.substr(1); // Only one "#" is removed.
	}

	// The short forms: every digit doubled.
	if (color.length() == 3 || color.length() == 4) {
		String exp_color;
		for (int i = 0; i < color.length(); i++) {
			exp_color += color[i];
			exp_color += color[i];
		}
		color = exp_color;
	}

	bool alpha = false;
	if (color.length() == 8) {
		alpha = true;
	} else if (color.length() == 6) {
		alpha = false;
	} else {
		ERR_FAIL_V_MSG(Color(), "Invalid color code: " + p_rgba + ".");
	}

	int a = 255;
	if (alpha) {
		a = _parse_hex_pair(color, 0);
		ERR_FAIL_COND_V_MSG(a < 0, Color(), "Invalid color code: " + p_rgba + ".");
	}

	const int from = alpha ? 2 : 0;

	const int r = _parse_hex_pair(color, from + 0);
	ERR_FAIL_COND_V_MSG(r < 0, Color(), "Invalid color code: " + p_rgba + ".");
	const int g = _parse_hex_pair(color, from + 2);
	ERR_FAIL_COND_V_MSG(g < 0, Color(), "Invalid color code: " + p_rgba + ".");
	const int b = _parse_hex_pair(color, from + 4);
	ERR_FAIL_COND_V_MSG(b < 0, Color(), "Invalid color code: " + p_rgba + ".");

	return Color(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
}

bool Color::html_is_valid(const String &p_color) {
	String color = p_color;

	if (color.length() == 0) {
		return false;
	}
	if (color[0] == '#') {
		color = color.substr(1);
	}

	bool alpha = false;
	if (color.length() == 8) {
		alpha = true;
	} else if (color.length() == 6) {
		alpha = false;
	} else {
		return false;
	}

	if (alpha) {
		if (_parse_hex_pair(color, 0) < 0) {
			return false;
		}
	}

	const int from = alpha ? 2 : 0;
	for (int i = 0; i < 3; i++) {
		if (_parse_hex_pair(color, from + i * 2) < 0) {
			return false;
		}
	}

	return true;
}

static const int named_color_count = sizeof(named_colors) / sizeof(named_colors[0]);

// Orders a String against a table name by character code.
static int _compare_name(const String &p_name, const char *p_table_name) {
	const int len = p_name.length();
	for (int i = 0;; i++) {
		const int c = (unsigned char)p_table_name[i];
		const int n = i < len ? (int)p_name[i] : 0;
		if (n != c) {
			return n < c ? -1 : 1;
		}
		if (c == 0) {
			return 0;
		}
	}
}

// The table is constant and sorted, so a binary search needs no filling on
// first use and is safe from any thread.
static const NamedColor *_find_named_color(const String &p_name) {
	int low = 0;
	int high = named_color_count - 1;
	while (low <= high) {
		const int middle = low + (high - low) / 2;
		const int cmp = _compare_name(p_name, named_colors[middle].name);
		if (cmp == 0) {
			return &named_colors[middle];
		}
		if (cmp < 0) {
			high = middle - 1;
		} else {
			low = middle + 1;
		}
	}
	return nullptr;
}

Color Color::named(const String &p_name) {
	String name = p_name;
	// Normalize name.
	name = name.replace(" ", "");
	name = name.replace("-", "");
	name = name.replace("_", "");
	name = name.replace("'", "");
	name = name.replace(".", "");
	name = name.to_lower();

	const NamedColor *color = _find_named_color(name);
	ERR_FAIL_NULL_V_MSG(color, Color(), "Invalid color name: " + p_name + ".");
	return Color::hex(color->color);
}

int Color::get_named_color_count() {
	return named_color_count;
}

String Color::get_named_color_name(int p_idx) {
	ERR_FAIL_INDEX_V(p_idx, named_color_count, String());
	return named_colors[p_idx].name;
}

Color Color::get_named_color(int p_idx) {
	ERR_FAIL_INDEX_V(p_idx, named_color_count, Color());
	return Color::hex(named_colors[p_idx].color);
}

String Color::_to_hex(float p_val) {
	// Clamped in float first, so every value (NaN too) converts defined.
	float v = Math::round(p_val * 255.0f);
	if (!(v > 0)) {
		v = 0;
	} else if (v > 255) {
		v = 255;
	}
	const int iv = (int)v;

	static const char digits[] = "0123456789abcdef";
	String ret;
	ret += (CharType)digits[iv >> 4];
	ret += (CharType)digits[iv & 0xF];
	return ret;
}

String Color::to_html(bool p_alpha) const {
	String txt;
	txt += _to_hex(r);
	txt += _to_hex(g);
	txt += _to_hex(b);
	if (p_alpha) {
		txt = _to_hex(a) + txt;
	}
	return txt;
}

Color::operator String() const {
	return rtos(r) + ", " + rtos(g) + ", " + rtos(b) + ", " + rtos(a);
}

Color Color::operator+(const Color &p_color) const {
	return Color(
	    r + p_color.r,
	    g + p_color.g,
	    b + p_color.b,
	    a + p_color.a);
}

void Color::operator+=(const Color &p_color) {
	r = r + p_color.r;
	g = g + p_color.g;
	b = b + p_color.b;
	a = a + p_color.a;
}

Color Color::operator-(const Color &p_color) const {
	return Color(
	    r - p_color.r,
	    g - p_color.g,
	    b - p_color.b,
	    a - p_color.a);
}

void Color::operator-=(const Color &p_color) {
	r = r - p_color.r;
	g = g - p_color.g;
	b = b - p_color.b;
	a = a - p_color.a;
}

Color Color::operator*(const Color &p_color) const {
	return Color(
	    r * p_color.r,
	    g * p_color.g,
	    b * p_color.b,
	    a * p_color.a);
}

Color Color::operator*(float p_rvalue) const {
	return Color(
	    r * p_rvalue,
	    g * p_rvalue,
	    b * p_rvalue,
	    a * p_rvalue);
}

void Color::operator*=(const Color &p_color) {
	r = r * p_color.r;
	g = g * p_color.g;
	b = b * p_color.b;
	a = a * p_color.a;
}

void Color::operator*=(float p_rvalue) {
	r = r * p_rvalue;
	g = g * p_rvalue;
	b = b * p_rvalue;
	a = a * p_rvalue;
}

Color Color::operator/(const Color &p_color) const {
	return Color(
	    r / p_color.r,
	    g / p_color.g,
	    b / p_color.b,
	    a / p_color.a);
}

Color Color::operator/(float p_rvalue) const {
	return Color(
	    r / p_rvalue,
	    g / p_rvalue,
	    b / p_rvalue,
	    a / p_rvalue);
}

void Color::operator/=(const Color &p_color) {
	r = r / p_color.r;
	g = g / p_color.g;
	b = b / p_color.b;
	a = a / p_color.a;
}

void Color::operator/=(float p_rvalue) {
	if (p_rvalue == 0) {
		r = 1.0f;
		g = 1.0f;
		b = 1.0f;
		a = 1.0f;
	} else {
		r = r / p_rvalue;
		g = g / p_rvalue;
		b = b / p_rvalue;
		a = a / p_rvalue;
	}
}

Color Color::operator-() const {
	return Color(
	    1.0f - r,
	    1.0f - g,
	    1.0f - b,
	    1.0f - a);
}
