#ifndef COLOR_H
#define COLOR_H

// The engine's colour value: four single-precision floats, red, green, blue
// and alpha. No operation clamps on its own; only packing and HTML printing
// assume the nominal 0 to 1 range.

#include "core/math/math_funcs.h"

class String;

struct Color {
	union {
		struct {
			float r;
			float g;
			float b;
			float a;
		};
		float components[4] = { 0, 0, 0, 1.0 };
	};

	bool operator==(const Color &p_color) const { return (r == p_color.r && g == p_color.g && b == p_color.b && a == p_color.a); }
	bool operator!=(const Color &p_color) const { return (r != p_color.r || g != p_color.g || b != p_color.b || a != p_color.a); }
	// Lexicographic over r, g, b, a; only for ordered containers.
	bool operator<(const Color &p_color) const;

	// Packed forms, the first-named channel in the most significant field.
	uint32_t to_rgba32() const;
	uint32_t to_argb32() const;
	uint32_t to_abgr32() const;
	uint64_t to_rgba64() const;
	uint64_t to_argb64() const;
	uint64_t to_abgr64() const;

	// Hue in 0 to 1, saturation and value.
	float get_h() const;
	float get_s() const;
	float get_v() const;
	void set_hsv(float p_h, float p_s, float p_v, float p_alpha = 1.0);
	// Rec. 709 luminance; alpha is ignored.
	float get_luminance() const;

	_FORCE_INLINE_ float &operator[](int p_idx) {
		return components[p_idx];
	}
	_FORCE_INLINE_ const float &operator[](int p_idx) const {
		return components[p_idx];
	}

	// All four channels, alpha included.
	Color operator+(const Color &p_color) const;
	void operator+=(const Color &p_color);

	// Unlike inverted(), alpha is inverted too.
	Color operator-() const;
	Color operator-(const Color &p_color) const;
	void operator-=(const Color &p_color);

	Color operator*(const Color &p_color) const;
	Color operator*(float p_rvalue) const;
	void operator*=(const Color &p_color);
	void operator*=(float p_rvalue);

	Color operator/(const Color &p_color) const;
	Color operator/(float p_rvalue) const;
	void operator/=(const Color &p_color);
	// A zero divisor makes the colour opaque white.
	void operator/=(float p_rvalue);

	bool is_equal_approx(const Color &p_color) const;

	void invert();
	void contrast();
	Color inverted() const;
	Color contrasted() const;
	// Deprecated: the mean of red, green and blue.
	float gray() const;

	_FORCE_INLINE_ Color linear_interpolate(const Color &p_to, float p_weight) const {
		Color res = *this;
		res.r += (p_weight * (p_to.r - r));
		res.g += (p_weight * (p_to.g - g));
		res.b += (p_weight * (p_to.b - b));
		res.a += (p_weight * (p_to.a - a));
		return res;
	}

	_FORCE_INLINE_ Color darkened(float p_amount) const {
		Color res = *this;
		res.r = res.r * (1.0f - p_amount);
		res.g = res.g * (1.0f - p_amount);
		res.b = res.b * (1.0f - p_amount);
		return res;
	}

	_FORCE_INLINE_ Color lightened(float p_amount) const {
		Color res = *this;
		res.r = res.r + (1.0f - res.r) * p_amount;
		res.g = res.g + (1.0f - res.g) * p_amount;
		res.b = res.b + (1.0f - res.b) * p_amount;
		return res;
	}

	// p_over drawn over this colour (source over).
	_FORCE_INLINE_ Color blend(const Color &p_over) const {
		const float sa = p_over.a;
		const float res_a = sa + a * (1.0f - sa);
		if (res_a == 0) {
			return Color(0, 0, 0, 0);
		}
		return Color(
		    (p_over.r * sa + r * a * (1.0f - sa)) / res_a,
		    (p_over.g * sa + g * a * (1.0f - sa)) / res_a,
		    (p_over.b * sa + b * a * (1.0f - sa)) / res_a,
		    res_a);
	}

	// Unpacking, always in the order r, g, b, a.
	static Color hex(uint32_t p_hex);
	static Color hex64(uint64_t p_hex);
	// Three 9-bit mantissas sharing a 5-bit exponent; alpha 1.
	static Color from_rgbe9995(uint32_t p_rgbe);

	// HTML notation: an optional "#", then 3, 4, 6 or 8 hexadecimal digits
	// (alpha first when there are 4 or 8).
	static Color html(const String &p_rgba);
	// Only the 6- and 8-digit forms count as valid here; prints nothing.
	static bool html_is_valid(const String &p_color);
	// Blanks and the characters - _ ' . are ignored, and case too.
	static Color named(const String &p_name);
	String to_html(bool p_alpha = true) const;
	Color from_hsv(float p_h, float p_s, float p_v, float p_a) const;

	// The table of named colours, in ascending name order.
	static int get_named_color_count();
	static String get_named_color_name(int p_idx);
	static Color get_named_color(int p_idx);

	static String _to_hex(float p_val);
	static int _parse_hex_pair(const String &p_color, int p_ofs);

	operator String() const;

	_FORCE_INLINE_ Color(float p_r, float p_g, float p_b, float p_a = 1.0) {
		r = p_r;
		g = p_g;
		b = p_b;
		a = p_a;
	}
	_FORCE_INLINE_ Color() {}
};

#endif // COLOR_H
