#include "modules/svg/svg_document.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace svg {

namespace {

// --- Numbers, lengths and colours ---

inline bool is_space(char c) {
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

inline const char *skip_separators(const char *s) {
	while (*s && (is_space(*s) || *s == ',')) {
		s++;
	}
	return s;
}

// One number from s ("-1.5e3", ".5", "5." ...); a number ends at a second
// point or at a sign that is not an exponent's, as path data packs them.
bool parse_number(const char *&s, float &r_value) {
	const char *p = skip_separators(s);
	double sign = 1;
	if (*p == '+' || *p == '-') {
		sign = *p == '-' ? -1 : 1;
		p++;
	}
	double value = 0;
	bool digits = false;
	while (*p >= '0' && *p <= '9') {
		value = value * 10 + (*p - '0');
		p++;
		digits = true;
	}
	if (*p == '.') {
		p++;
		double scale = 0.1;
		while (*p >= '0' && *p <= '9') {
			value += (*p - '0') * scale;
			scale *= 0.1;
			p++;
			digits = true;
		}
	}
	if (!digits) {
		return false;
	}
	if ((*p == 'e' || *p == 'E') && p[1] != 'm' && p[1] != 'x') {
		const char *e = p + 1;
		int exp_sign = 1;
		if (*e == '+' || *e == '-') {
			exp_sign = *e == '-' ? -1 : 1;
			e++;
		}
		if (*e >= '0' && *e <= '9') {
			int exponent = 0;
			while (*e >= '0' && *e <= '9') {
				exponent = std::min(exponent * 10 + (*e - '0'), 400);
				e++;
			}
			value *= std::pow(10.0, exp_sign * exponent);
			p = e;
		}
	}
	value *= sign;
	r_value = std::isfinite(value) ? float(std::clamp(value, -1e30, 1e30)) : 0.0f;
	s = p;
	return true;
}

float parse_float(const char *s, float p_default = 0) {
	float v;
	return parse_number(s, v) ? v : p_default;
}

// A length in pixels at 96 per inch; percentages of p_reference.
float parse_length(const char *s, float p_reference) {
	float v;
	if (!parse_number(s, v)) {
		return 0;
	}
	if (strncmp(s, "px", 2) == 0) {
		return v;
	} else if (strncmp(s, "pt", 2) == 0) {
		return v * 96.0f / 72.0f;
	} else if (strncmp(s, "pc", 2) == 0) {
		return v * 16.0f;
	} else if (strncmp(s, "mm", 2) == 0) {
		return v * 96.0f / 25.4f;
	} else if (strncmp(s, "cm", 2) == 0) {
		return v * 96.0f / 2.54f;
	} else if (strncmp(s, "in", 2) == 0) {
		return v * 96.0f;
	} else if (strncmp(s, "em", 2) == 0) {
		return v * 16.0f;
	} else if (strncmp(s, "ex", 2) == 0) {
		return v * 8.0f;
	} else if (*s == '%') {
		return v * p_reference / 100.0f;
	}
	return v;
}

inline uint32_t rgba(int r, int g, int b, int a = 255) {
	return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}

struct NamedColor {
	const char *name;
	uint32_t rgb; // 0xRRGGBB.
};

const NamedColor NAMED_COLORS[] = {
	{ "aliceblue", 0xF0F8FF },
	{ "antiquewhite", 0xFAEBD7 },
	{ "aqua", 0x00FFFF },
	{ "aquamarine", 0x7FFFD4 },
	{ "azure", 0xF0FFFF },
	{ "beige", 0xF5F5DC },
	{ "bisque", 0xFFE4C4 },
	{ "black", 0x000000 },
	{ "blanchedalmond", 0xFFEBCD },
	{ "blue", 0x0000FF },
	{ "blueviolet", 0x8A2BE2 },
	{ "brown", 0xA52A2A },
	{ "burlywood", 0xDEB887 },
	{ "cadetblue", 0x5F9EA0 },
	{ "chartreuse", 0x7FFF00 },
	{ "chocolate", 0xD2691E },
	{ "coral", 0xFF7F50 },
	{ "cornflowerblue", 0x6495ED },
	{ "cornsilk", 0xFFF8DC },
	{ "crimson", 0xDC143C },
	{ "cyan", 0x00FFFF },
	{ "darkblue", 0x00008B },
	{ "darkcyan", 0x008B8B },
	{ "darkgoldenrod", 0xB8860B },
	{ "darkgray", 0xA9A9A9 },
	{ "darkgreen", 0x006400 },
	{ "darkgrey", 0xA9A9A9 },
	{ "darkkhaki", 0xBDB76B },
	{ "darkmagenta", 0x8B008B },
	{ "darkolivegreen", 0x556B2F },
	{ "darkorange", 0xFF8C00 },
	{ "darkorchid", 0x9932CC },
	{ "darkred", 0x8B0000 },
	{ "darksalmon", 0xE9967A },
	{ "darkseagreen", 0x8FBC8F },
	{ "darkslateblue", 0x483D8B },
	{ "darkslategray", 0x2F4F4F },
	{ "darkslategrey", 0x2F4F4F },
	{ "darkturquoise", 0x00CED1 },
	{ "darkviolet", 0x9400D3 },
	{ "deeppink", 0xFF1493 },
	{ "deepskyblue", 0x00BFFF },
	{ "dimgray", 0x696969 },
	{ "dimgrey", 0x696969 },
	{ "dodgerblue", 0x1E90FF },
	{ "firebrick", 0xB22222 },
	{ "floralwhite", 0xFFFAF0 },
	{ "forestgreen", 0x228B22 },
	{ "fuchsia", 0xFF00FF },
	{ "gainsboro", 0xDCDCDC },
	{ "ghostwhite", 0xF8F8FF },
	{ "gold", 0xFFD700 },
	{ "goldenrod", 0xDAA520 },
	{ "gray", 0x808080 },
	{ "green", 0x008000 },
	{ "greenyellow", 0xADFF2F },
	{ "grey", 0x808080 },
	{ "honeydew", 0xF0FFF0 },
	{ "hotpink", 0xFF69B4 },
	{ "indianred", 0xCD5C5C },
	{ "indigo", 0x4B0082 },
	{ "ivory", 0xFFFFF0 },
	{ "khaki", 0xF0E68C },
	{ "lavender", 0xE6E6FA },
	{ "lavenderblush", 0xFFF0F5 },
	{ "lawngreen", 0x7CFC00 },
	{ "lemonchiffon", 0xFFFACD },
	{ "lightblue", 0xADD8E6 },
	{ "lightcoral", 0xF08080 },
	{ "lightcyan", 0xE0FFFF },
	{ "lightgoldenrodyellow", 0xFAFAD2 },
	{ "lightgray", 0xD3D3D3 },
	{ "lightgreen", 0x90EE90 },
	{ "lightgrey", 0xD3D3D3 },
	{ "lightpink", 0xFFB6C1 },
	{ "lightsalmon", 0xFFA07A },
	{ "lightseagreen", 0x20B2AA },
	{ "lightskyblue", 0x87CEFA },
	{ "lightslategray", 0x778899 },
	{ "lightslategrey", 0x778899 },
	{ "lightsteelblue", 0xB0C4DE },
	{ "lightyellow", 0xFFFFE0 },
	{ "lime", 0x00FF00 },
	{ "limegreen", 0x32CD32 },
	{ "linen", 0xFAF0E6 },
	{ "magenta", 0xFF00FF },
	{ "maroon", 0x800000 },
	{ "mediumaquamarine", 0x66CDAA },
	{ "mediumblue", 0x0000CD },
	{ "mediumorchid", 0xBA55D3 },
	{ "mediumpurple", 0x9370DB },
	{ "mediumseagreen", 0x3CB371 },
	{ "mediumslateblue", 0x7B68EE },
	{ "mediumspringgreen", 0x00FA9A },
	{ "mediumturquoise", 0x48D1CC },
	{ "mediumvioletred", 0xC71585 },
	{ "midnightblue", 0x191970 },
	{ "mintcream", 0xF5FFFA },
	{ "mistyrose", 0xFFE4E1 },
	{ "moccasin", 0xFFE4B5 },
	{ "navajowhite", 0xFFDEAD },
	{ "navy", 0x000080 },
	{ "oldlace", 0xFDF5E6 },
	{ "olive", 0x808000 },
	{ "olivedrab", 0x6B8E23 },
	{ "orange", 0xFFA500 },
	{ "orangered", 0xFF4500 },
	{ "orchid", 0xDA70D6 },
	{ "palegoldenrod", 0xEEE8AA },
	{ "palegreen", 0x98FB98 },
	{ "paleturquoise", 0xAFEEEE },
	{ "palevioletred", 0xDB7093 },
	{ "papayawhip", 0xFFEFD5 },
	{ "peachpuff", 0xFFDAB9 },
	{ "peru", 0xCD853F },
	{ "pink", 0xFFC0CB },
	{ "plum", 0xDDA0DD },
	{ "powderblue", 0xB0E0E6 },
	{ "purple", 0x800080 },
	{ "red", 0xFF0000 },
	{ "rosybrown", 0xBC8F8F },
	{ "royalblue", 0x4169E1 },
	{ "saddlebrown", 0x8B4513 },
	{ "salmon", 0xFA8072 },
	{ "sandybrown", 0xF4A460 },
	{ "seagreen", 0x2E8B57 },
	{ "seashell", 0xFFF5EE },
	{ "sienna", 0xA0522D },
	{ "silver", 0xC0C0C0 },
	{ "skyblue", 0x87CEEB },
	{ "slateblue", 0x6A5ACD },
	{ "slategray", 0x708090 },
	{ "slategrey", 0x708090 },
	{ "snow", 0xFFFAFA },
	{ "springgreen", 0x00FF7F },
	{ "steelblue", 0x4682B4 },
	{ "tan", 0xD2B48C },
	{ "teal", 0x008080 },
	{ "thistle", 0xD8BFD8 },
	{ "tomato", 0xFF6347 },
	{ "turquoise", 0x40E0D0 },
	{ "violet", 0xEE82EE },
	{ "wheat", 0xF5DEB3 },
	{ "white", 0xFFFFFF },
	{ "whitesmoke", 0xF5F5F5 },
	{ "yellow", 0xFFFF00 },
	{ "yellowgreen", 0x9ACD32 },
};

int hex_digit(char c) {
	if (c >= '0' && c <= '9') {
		return c - '0';
	}
	if (c >= 'a' && c <= 'f') {
		return c - 'a' + 10;
	}
	if (c >= 'A' && c <= 'F') {
		return c - 'A' + 10;
	}
	return -1;
}

// "#rgb", "#rrggbb", "rgb(r, g, b)" (numbers or percentages) or a colour
// name; opaque black for anything else.
uint32_t parse_color(const std::string &p_text) {
	const char *s = p_text.c_str();
	while (is_space(*s)) {
		s++;
	}
	if (*s == '#') {
		int d[6];
		int n = 0;
		while (n < 6 && hex_digit(s[1 + n]) >= 0) {
			d[n] = hex_digit(s[1 + n]);
			n++;
		}
		if (n == 6) {
			return rgba(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5]);
		}
		if (n >= 3) {
			return rgba(d[0] * 17, d[1] * 17, d[2] * 17);
		}
		return rgba(0, 0, 0);
	}
	if (strncmp(s, "rgb(", 4) == 0) {
		const char *p = s + 4;
		int c[3] = {};
		for (int i = 0; i < 3; i++) {
			float v;
			if (!parse_number(p, v)) {
				break;
			}
			if (*p == '%') {
				v = v * 255.0f / 100.0f;
				p++;
			}
			c[i] = int(std::clamp(v, 0.0f, 255.0f) + 0.5f);
		}
		return rgba(c[0], c[1], c[2]);
	}
	std::string name;
	for (const char *p = s; *p && !is_space(*p); p++) {
		name += char(tolower(*p));
	}
	for (const NamedColor &n : NAMED_COLORS) {
		if (name == n.name) {
			return rgba((n.rgb >> 16) & 255, (n.rgb >> 8) & 255, n.rgb & 255);
		}
	}
	return rgba(0, 0, 0);
}

// --- Transforms: x' = a x + c y + e, y' = b x + d y + f ---

struct Xform {
	float m[6] = { 1, 0, 0, 1, 0, 0 };

	static Xform of(float a, float b, float c, float d, float e, float f) {
		Xform x;
		x.m[0] = a;
		x.m[1] = b;
		x.m[2] = c;
		x.m[3] = d;
		x.m[4] = e;
		x.m[5] = f;
		return x;
	}
	// this then p_after.
	Xform then(const Xform &p_after) const {
		const float *a = m;
		const float *b = p_after.m;
		return of(a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3], a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]);
	}
	void apply(float x, float y, float &r_x, float &r_y) const {
		r_x = m[0] * x + m[2] * y + m[4];
		r_y = m[1] * x + m[3] * y + m[5];
	}
	bool inverse(Xform &r_inv) const {
		const double det = double(m[0]) * m[3] - double(m[2]) * m[1];
		if (std::fabs(det) < 1e-12) {
			return false;
		}
		const double inv = 1.0 / det;
		r_inv = of(float(m[3] * inv), float(-m[1] * inv), float(-m[2] * inv), float(m[0] * inv), float((double(m[2]) * m[5] - double(m[3]) * m[4]) * inv), float((double(m[1]) * m[4] - double(m[0]) * m[5]) * inv));
		return true;
	}
	float scale() const {
		return std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2]));
	}
};

// The transform list of a "transform" or "gradientTransform" attribute,
// applied right to left as written.
Xform parse_transform(const char *s) {
	Xform total;
	while (*s) {
		while (*s && (is_space(*s) || *s == ',')) {
			s++;
		}
		const char *name = s;
		while (*s && *s != '(' && !is_space(*s)) {
			s++;
		}
		const std::string op(name, s - name);
		while (is_space(*s)) {
			s++;
		}
		if (*s != '(') {
			break;
		}
		s++;
		float v[6] = {};
		int n = 0;
		while (n < 6 && parse_number(s, v[n])) {
			n++;
		}
		while (*s && *s != ')') {
			s++;
		}
		if (*s == ')') {
			s++;
		}
		Xform t;
		if (op == "matrix" && n == 6) {
			t = Xform::of(v[0], v[1], v[2], v[3], v[4], v[5]);
		} else if (op == "translate" && n >= 1) {
			t = Xform::of(1, 0, 0, 1, v[0], n > 1 ? v[1] : 0);
		} else if (op == "scale" && n >= 1) {
			t = Xform::of(v[0], 0, 0, n > 1 ? v[1] : v[0], 0, 0);
		} else if (op == "rotate" && n >= 1) {
			const float a = v[0] * float(M_PI) / 180.0f;
			const Xform r = Xform::of(std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0);
			t = n >= 3 ? Xform::of(1, 0, 0, 1, -v[1], -v[2]).then(r).then(Xform::of(1, 0, 0, 1, v[1], v[2])) : r;
		} else if (op == "skewX" && n >= 1) {
			t = Xform::of(1, 0, std::tan(v[0] * float(M_PI) / 180.0f), 1, 0, 0);
		} else if (op == "skewY" && n >= 1) {
			t = Xform::of(1, std::tan(v[0] * float(M_PI) / 180.0f), 0, 1, 0, 0);
		}
		// Later entries apply first.
		total = t.then(total);
	}
	return total;
}

// --- Inherited style ---

struct PaintSpec {
	enum Kind {
		NONE,
		COLOR,
		REFERENCE,
	} kind = NONE;
	uint32_t color = 0;
	std::string id;
};

struct Style {
	Xform xform;
	PaintSpec fill;
	PaintSpec stroke;
	float opacity = 1;
	float fill_opacity = 1;
	float stroke_opacity = 1;
	float stroke_width = 1;
	float miter_limit = 4;
	LineJoin join = JOIN_MITER;
	LineCap cap = CAP_BUTT;
	bool even_odd = false;
	bool visible = true;
	// Gradient stops.
	uint32_t stop_color = rgba(0, 0, 0);
	float stop_opacity = 1;
	float stop_offset = 0;

	Style() {
		fill.kind = PaintSpec::COLOR;
		fill.color = rgba(0, 0, 0);
	}
};

PaintSpec parse_paint(const std::string &p_value) {
	PaintSpec p;
	const char *s = p_value.c_str();
	while (is_space(*s)) {
		s++;
	}
	if (strncmp(s, "none", 4) == 0 || *s == 0) {
		return p;
	}
	if (strncmp(s, "url(", 4) == 0) {
		const char *start = s + 4;
		while (is_space(*start) || *start == '#') {
			start++;
		}
		const char *end = start;
		while (*end && *end != ')' && !is_space(*end)) {
			end++;
		}
		p.kind = PaintSpec::REFERENCE;
		p.id.assign(start, end - start);
		return p;
	}
	p.kind = PaintSpec::COLOR;
	p.color = parse_color(s);
	return p;
}

float clamp01(float v) {
	return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}

// One style property (from an attribute or from a "style" list). Returns
// false for names that are no style.
bool apply_style(Style &r_style, const std::string &p_name, const std::string &p_value) {
	const char *v = p_value.c_str();
	if (p_name == "fill") {
		r_style.fill = parse_paint(p_value);
	} else if (p_name == "stroke") {
		r_style.stroke = parse_paint(p_value);
	} else if (p_name == "opacity") {
		r_style.opacity = clamp01(parse_float(v, 1));
	} else if (p_name == "fill-opacity") {
		r_style.fill_opacity = clamp01(parse_float(v, 1));
	} else if (p_name == "stroke-opacity") {
		r_style.stroke_opacity = clamp01(parse_float(v, 1));
	} else if (p_name == "stroke-width") {
		r_style.stroke_width = std::max(0.0f, parse_length(v, 100));
	} else if (p_name == "stroke-miterlimit") {
		r_style.miter_limit = std::max(1.0f, parse_float(v, 4));
	} else if (p_name == "stroke-linejoin") {
		r_style.join = p_value == "round" ? JOIN_ROUND : (p_value == "bevel" ? JOIN_BEVEL : JOIN_MITER);
	} else if (p_name == "stroke-linecap") {
		r_style.cap = p_value == "round" ? CAP_ROUND : (p_value == "square" ? CAP_SQUARE : CAP_BUTT);
	} else if (p_name == "fill-rule") {
		r_style.even_odd = p_value == "evenodd";
	} else if (p_name == "display") {
		r_style.visible = p_value != "none";
	} else if (p_name == "stop-color") {
		r_style.stop_color = parse_color(p_value);
	} else if (p_name == "stop-opacity") {
		r_style.stop_opacity = clamp01(parse_float(v, 1));
	} else if (p_name == "offset") {
		float o = parse_float(v, 0);
		const char *p = v;
		float dummy;
		if (parse_number(p, dummy) && *p == '%') {
			o /= 100.0f;
		}
		r_style.stop_offset = clamp01(o);
	} else {
		return false;
	}
	return true;
}

std::string trim(const std::string &p_text) {
	size_t a = 0, b = p_text.size();
	while (a < b && is_space(p_text[a])) {
		a++;
	}
	while (b > a && is_space(p_text[b - 1])) {
		b--;
	}
	return p_text.substr(a, b - a);
}

void apply_style_list(Style &r_style, const std::string &p_list) {
	size_t pos = 0;
	while (pos < p_list.size()) {
		size_t end = p_list.find(';', pos);
		if (end == std::string::npos) {
			end = p_list.size();
		}
		const std::string item = p_list.substr(pos, end - pos);
		const size_t colon = item.find(':');
		if (colon != std::string::npos) {
			apply_style(r_style, trim(item.substr(0, colon)), trim(item.substr(colon + 1)));
		}
		pos = end + 1;
	}
}

// --- Gradients as written, resolved once the whole document is read ---

struct GradientDef {
	bool radial = false;
	bool user_space = false;
	// Which of the geometry and the stops this element sets itself (the
	// rest may come from the element its reference names).
	bool has[9] = {};
	float geometry[9] = {}; // x1 y1 x2 y2 | cx cy r fx fy
	bool has_xform = false;
	Xform xform;
	bool has_spread = false;
	Spread spread = SPREAD_PAD;
	bool has_units = false;
	std::vector<GradientStop> stops;
	std::string href;
};

// --- Path data ---

struct PathBuilder {
	std::vector<Path> paths;
	float x = 0, y = 0; // Current point.
	float start_x = 0, start_y = 0;
	float ctrl_x = 0, ctrl_y = 0; // Last control point, for the smooth forms.

	Path &current() {
		if (paths.empty() || paths.back().closed) {
			move_to(x, y);
		}
		return paths.back();
	}
	void move_to(float p_x, float p_y) {
		if (!paths.empty() && paths.back().points.size() == 2 && !paths.back().closed) {
			paths.back().points = { p_x, p_y };
		} else {
			Path p;
			p.points = { p_x, p_y };
			paths.push_back(p);
		}
		x = start_x = ctrl_x = p_x;
		y = start_y = ctrl_y = p_y;
	}
	void cubic_to(float x1, float y1, float x2, float y2, float x3, float y3) {
		Path &p = current();
		p.points.insert(p.points.end(), { x1, y1, x2, y2, x3, y3 });
		ctrl_x = x2;
		ctrl_y = y2;
		x = x3;
		y = y3;
	}
	void line_to(float p_x, float p_y) {
		const float dx = p_x - x, dy = p_y - y;
		cubic_to(x + dx / 3, y + dy / 3, p_x - dx / 3, p_y - dy / 3, p_x, p_y);
		ctrl_x = x;
		ctrl_y = y;
	}
	void quad_to(float qx, float qy, float p_x, float p_y) {
		cubic_to(x + 2.0f / 3 * (qx - x), y + 2.0f / 3 * (qy - y), p_x + 2.0f / 3 * (qx - p_x), p_y + 2.0f / 3 * (qy - p_y), p_x, p_y);
		ctrl_x = qx;
		ctrl_y = qy;
	}
	void close() {
		if (!paths.empty() && !paths.back().closed) {
			if (x != start_x || y != start_y) {
				line_to(start_x, start_y);
			}
			paths.back().closed = true;
		}
		x = ctrl_x = start_x;
		y = ctrl_y = start_y;
	}
	// An elliptical arc, from its endpoint form to cubic pieces of at most a
	// quarter turn.
	void arc_to(float rx, float ry, float rotation, bool large, bool sweep, float p_x, float p_y) {
		const float x1 = x, y1 = y;
		rx = std::fabs(rx);
		ry = std::fabs(ry);
		if ((x1 == p_x && y1 == p_y)) {
			return;
		}
		if (rx < 1e-6f || ry < 1e-6f) {
			line_to(p_x, p_y);
			return;
		}
		const double phi = rotation * M_PI / 180.0;
		const double cp = std::cos(phi), sp = std::sin(phi);
		const double dx = (x1 - p_x) / 2.0, dy = (y1 - p_y) / 2.0;
		const double x1p = cp * dx + sp * dy, y1p = -sp * dx + cp * dy;
		double rxd = rx, ryd = ry;
		const double lambda = (x1p * x1p) / (rxd * rxd) + (y1p * y1p) / (ryd * ryd);
		if (lambda > 1) {
			rxd *= std::sqrt(lambda);
			ryd *= std::sqrt(lambda);
		}
		const double num = rxd * rxd * ryd * ryd - rxd * rxd * y1p * y1p - ryd * ryd * x1p * x1p;
		const double den = rxd * rxd * y1p * y1p + ryd * ryd * x1p * x1p;
		double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
		if (large == sweep) {
			coef = -coef;
		}
		const double cxp = coef * rxd * y1p / ryd, cyp = -coef * ryd * x1p / rxd;
		const double cx = cp * cxp - sp * cyp + (x1 + p_x) / 2.0;
		const double cy = sp * cxp + cp * cyp + (y1 + p_y) / 2.0;
		auto angle = [](double ux, double uy, double vx, double vy) {
			return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
		};
		const double ux = (x1p - cxp) / rxd, uy = (y1p - cyp) / ryd;
		const double vx = (-x1p - cxp) / rxd, vy = (-y1p - cyp) / ryd;
		const double theta = angle(1, 0, ux, uy);
		double delta = angle(ux, uy, vx, vy);
		if (!sweep && delta > 0) {
			delta -= 2 * M_PI;
		} else if (sweep && delta < 0) {
			delta += 2 * M_PI;
		}
		const int pieces = std::max(1, int(std::ceil(std::fabs(delta) / (M_PI / 2) - 1e-6)));
		const double step = delta / pieces;
		const double k = 4.0 / 3.0 * std::tan(step / 4);
		double a = theta;
		for (int i = 0; i < pieces; i++) {
			const double c0 = std::cos(a), s0 = std::sin(a);
			const double c1 = std::cos(a + step), s1 = std::sin(a + step);
			auto point = [&](double px, double py, float &r_x, float &r_y) {
				r_x = float(cx + cp * rxd * px - sp * ryd * py);
				r_y = float(cy + sp * rxd * px + cp * ryd * py);
			};
			float ax, ay, bx, by, ex, ey;
			point(c0 - k * s0, s0 + k * c0, ax, ay);
			point(c1 + k * s1, s1 - k * c1, bx, by);
			point(c1, s1, ex, ey);
			if (i == pieces - 1) {
				ex = p_x;
				ey = p_y;
			}
			cubic_to(ax, ay, bx, by, ex, ey);
			a += step;
		}
	}
};

void parse_path_data(const char *s, PathBuilder &b) {
	char command = 0;
	float v[7];
	while (*s) {
		s = skip_separators(s);
		if (!*s) {
			break;
		}
		if (isalpha(uint8_t(*s))) {
			command = *s++;
			if (command == 'Z' || command == 'z') {
				b.close();
				continue;
			}
		} else if (!command) {
			return; // Data must start with a command.
		}
		const bool rel = islower(uint8_t(command));
		const float ox = rel ? b.x : 0, oy = rel ? b.y : 0;
		auto numbers = [&](int p_count) {
			for (int i = 0; i < p_count; i++) {
				if (command == 'A' || command == 'a') {
					// Arc flags may be single digits packed without separators.
					if (i == 3 || i == 4) {
						s = skip_separators(s);
						if (*s != '0' && *s != '1') {
							return false;
						}
						v[i] = float(*s++ - '0');
						continue;
					}
				}
				if (!parse_number(s, v[i])) {
					return false;
				}
			}
			return true;
		};
		switch (command) {
			case 'M':
			case 'm':
				if (!numbers(2)) {
					return;
				}
				b.move_to(ox + v[0], oy + v[1]);
				command = rel ? 'l' : 'L'; // Further pairs are lines.
				break;
			case 'L':
			case 'l':
				if (!numbers(2)) {
					return;
				}
				b.line_to(ox + v[0], oy + v[1]);
				break;
			case 'H':
			case 'h':
				if (!numbers(1)) {
					return;
				}
				b.line_to(ox + v[0], b.y);
				break;
			case 'V':
			case 'v':
				if (!numbers(1)) {
					return;
				}
				b.line_to(b.x, oy + v[0]);
				break;
			case 'C':
			case 'c':
				if (!numbers(6)) {
					return;
				}
				b.cubic_to(ox + v[0], oy + v[1], ox + v[2], oy + v[3], ox + v[4], oy + v[5]);
				break;
			case 'S':
			case 's':
				if (!numbers(4)) {
					return;
				}
				b.cubic_to(2 * b.x - b.ctrl_x, 2 * b.y - b.ctrl_y, ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
				break;
			case 'Q':
			case 'q':
				if (!numbers(4)) {
					return;
				}
				b.quad_to(ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
				break;
			case 'T':
			case 't':
				if (!numbers(2)) {
					return;
				}
				b.quad_to(2 * b.x - b.ctrl_x, 2 * b.y - b.ctrl_y, ox + v[0], oy + v[1]);
				break;
			case 'A':
			case 'a':
				if (!numbers(7)) {
					return;
				}
				b.arc_to(v[0], v[1], v[2], v[3] != 0, v[4] != 0, ox + v[5], oy + v[6]);
				break;
			default:
				return; // An unknown command ends the data.
		}
		if (command != 'S' && command != 's' && command != 'C' && command != 'c' && command != 'Q' && command != 'q' && command != 'T' && command != 't') {
			b.ctrl_x = b.x;
			b.ctrl_y = b.y;
		}
	}
}

void ellipse(PathBuilder &b, float cx, float cy, float rx, float ry) {
	b.move_to(cx + rx, cy);
	b.arc_to(rx, ry, 0, false, true, cx, cy + ry);
	b.arc_to(rx, ry, 0, false, true, cx - rx, cy);
	b.arc_to(rx, ry, 0, false, true, cx, cy - ry);
	b.arc_to(rx, ry, 0, false, true, cx + rx, cy);
	b.close();
}

// --- The document walk ---

struct Element {
	std::string name;
	std::vector<std::pair<std::string, std::string>> attributes;
	bool self_closing = false;
	bool closing = false;
};

const char *find(const char *s, const char *p_needle) {
	const char *r = strstr(s, p_needle);
	return r ? r : s + strlen(s);
}

// The next element tag at or after s (comments, declarations, processing
// instructions and character data skipped). False at the end of the text.
bool next_element(const char *&s, Element &r_element) {
	for (;;) {
		while (*s && *s != '<') {
			s++;
		}
		if (!*s) {
			return false;
		}
		if (strncmp(s, "<!--", 4) == 0) {
			s = find(s + 4, "-->");
			s += *s ? 3 : 0;
			continue;
		}
		if (strncmp(s, "<![CDATA[", 9) == 0) {
			s = find(s + 9, "]]>");
			s += *s ? 3 : 0;
			continue;
		}
		if (s[1] == '!' || s[1] == '?') {
			s = find(s, ">");
			s += *s ? 1 : 0;
			continue;
		}
		break;
	}
	s++;
	r_element = Element();
	if (*s == '/') {
		r_element.closing = true;
		s++;
	}
	const char *name = s;
	while (*s && !is_space(*s) && *s != '>' && *s != '/') {
		s++;
	}
	r_element.name.assign(name, s - name);
	const size_t colon = r_element.name.find(':');
	if (colon != std::string::npos) {
		r_element.name = r_element.name.substr(colon + 1); // A namespace prefix.
	}
	for (;;) {
		while (is_space(*s)) {
			s++;
		}
		if (!*s) {
			return true;
		}
		if (*s == '>') {
			s++;
			return true;
		}
		if (*s == '/') {
			r_element.self_closing = true;
			s++;
			continue;
		}
		const char *attr = s;
		while (*s && *s != '=' && !is_space(*s) && *s != '>' && *s != '/') {
			s++;
		}
		std::string attr_name(attr, s - attr);
		while (is_space(*s)) {
			s++;
		}
		if (*s != '=') {
			if (s == attr) {
				s++; // A stray character.
			}
			continue;
		}
		s++;
		while (is_space(*s)) {
			s++;
		}
		if (*s != '"' && *s != '\'') {
			continue;
		}
		const char quote = *s++;
		const char *value = s;
		while (*s && *s != quote) {
			s++;
		}
		r_element.attributes.emplace_back(attr_name, std::string(value, s - value));
		if (*s) {
			s++;
		}
	}
}

class Parser {
	std::vector<Style> styles;
	std::map<std::string, GradientDef> gradients;
	GradientDef *open_gradient = nullptr;
	int defs_depth = 0;
	bool in_svg = false;
	float view_box[4] = {};
	bool has_view_box = false;

	struct PendingShape {
		Shape shape;
		Style style;
		Xform xform;
		float bounds[4];
	};
	std::vector<PendingShape> pending;

public:
	std::unique_ptr<Document> document;

	// Style attributes of an element, then its own ("style" last wins as
	// it comes).
	void apply_attributes(Style &r_style, const Element &p_element) {
		for (const auto &a : p_element.attributes) {
			if (a.first == "style") {
				apply_style_list(r_style, a.second);
			} else if (a.first == "transform") {
				r_style.xform = parse_transform(a.second.c_str()).then(r_style.xform);
			} else {
				apply_style(r_style, a.first, trim(a.second));
			}
		}
	}

	const std::string *attribute(const Element &p_element, const char *p_name) {
		for (const auto &a : p_element.attributes) {
			if (a.first == p_name) {
				return &a.second;
			}
		}
		return nullptr;
	}

	float length(const Element &p_element, const char *p_name, float p_reference, float p_default = 0) {
		const std::string *v = attribute(p_element, p_name);
		return v ? parse_length(v->c_str(), p_reference) : p_default;
	}

	void start_svg(const Element &p_element) {
		in_svg = true;
		if (const std::string *vb = attribute(p_element, "viewBox")) {
			const char *s = vb->c_str();
			int n = 0;
			while (n < 4 && parse_number(s, view_box[n])) {
				n++;
			}
			has_view_box = n == 4 && view_box[2] > 0 && view_box[3] > 0;
		}
		document->width = length(p_element, "width", has_view_box ? view_box[2] : 0, has_view_box ? view_box[2] : 0);
		document->height = length(p_element, "height", has_view_box ? view_box[3] : 0, has_view_box ? view_box[3] : 0);
		Style root;
		if (has_view_box && document->width > 0 && document->height > 0) {
			// The view box fits the document size, centred, keeping its shape
			// unless told not to.
			const std::string *ar = attribute(p_element, "preserveAspectRatio");
			float sx = document->width / view_box[2], sy = document->height / view_box[3];
			float tx = 0, ty = 0;
			if (!ar || ar->find("none") == std::string::npos) {
				const bool slice = ar && ar->find("slice") != std::string::npos;
				const float s = slice ? std::max(sx, sy) : std::min(sx, sy);
				const float fx = (!ar || ar->find("xMid") != std::string::npos) ? 0.5f : (ar->find("xMax") != std::string::npos ? 1.0f : 0.0f);
				const float fy = (!ar || ar->find("YMid") != std::string::npos) ? 0.5f : (ar->find("YMax") != std::string::npos ? 1.0f : 0.0f);
				tx = (document->width - view_box[2] * s) * fx;
				ty = (document->height - view_box[3] * s) * fy;
				sx = sy = s;
			}
			root.xform = Xform::of(sx, 0, 0, sy, tx - view_box[0] * sx, ty - view_box[1] * sy);
		}
		apply_attributes(root, p_element);
		styles.push_back(root);
	}

	void start_gradient(const Element &p_element, bool p_radial) {
		GradientDef def;
		def.radial = p_radial;
		// Defaults: left to right; centred circle of half the box.
		const float defaults[9] = { 0, 0, 1, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
		memcpy(def.geometry, defaults, sizeof(defaults));
		static const char *names[9] = { "x1", "y1", "x2", "y2", "cx", "cy", "r", "fx", "fy" };
		std::string id;
		for (const auto &a : p_element.attributes) {
			for (int i = 0; i < 9; i++) {
				if (a.first == names[i]) {
					const char *s = a.second.c_str();
					float v;
					if (parse_number(s, v)) {
						def.geometry[i] = *s == '%' ? v / 100.0f : v;
						def.has[i] = true;
					}
				}
			}
			if (a.first == "id") {
				id = a.second;
			} else if (a.first == "gradientUnits") {
				def.has_units = true;
				def.user_space = a.second == "userSpaceOnUse";
			} else if (a.first == "gradientTransform") {
				def.has_xform = true;
				def.xform = parse_transform(a.second.c_str());
			} else if (a.first == "spreadMethod") {
				def.has_spread = true;
				def.spread = a.second == "reflect" ? SPREAD_REFLECT : (a.second == "repeat" ? SPREAD_REPEAT : SPREAD_PAD);
			} else if (a.first == "href") {
				def.href = a.second.size() > 1 && a.second[0] == '#' ? a.second.substr(1) : a.second;
			}
		}
		if (!def.has[7]) {
			def.geometry[7] = def.geometry[4];
		}
		if (!def.has[8]) {
			def.geometry[8] = def.geometry[5];
		}
		open_gradient = &gradients[id];
		*open_gradient = def;
		if (p_element.self_closing) {
			open_gradient = nullptr;
		}
	}

	void add_stop(const Element &p_element) {
		if (!open_gradient) {
			return;
		}
		Style s = styles.empty() ? Style() : styles.back();
		s.stop_color = rgba(0, 0, 0);
		s.stop_opacity = 1;
		s.stop_offset = 0;
		apply_attributes(s, p_element);
		GradientStop stop;
		const int alpha = int(s.stop_opacity * 255.0f + 0.5f);
		stop.color = (s.stop_color & 0xFFFFFF) | (uint32_t(alpha) << 24);
		// Offsets never go backwards.
		stop.offset = open_gradient->stops.empty() ? s.stop_offset : std::max(s.stop_offset, open_gradient->stops.back().offset);
		open_gradient->stops.push_back(stop);
	}

	void add_shape(const Element &p_element) {
		Style style = styles.empty() ? Style() : styles.back();
		apply_attributes(style, p_element);
		if (!style.visible || defs_depth > 0) {
			return;
		}
		PathBuilder b;
		const std::string &n = p_element.name;
		const float ref_w = document->width > 0 ? document->width : 100;
		const float ref_h = document->height > 0 ? document->height : 100;
		if (n == "path") {
			if (const std::string *d = attribute(p_element, "d")) {
				parse_path_data(d->c_str(), b);
			}
		} else if (n == "rect") {
			const float x = length(p_element, "x", ref_w), y = length(p_element, "y", ref_h);
			const float w = length(p_element, "width", ref_w), h = length(p_element, "height", ref_h);
			if (w <= 0 || h <= 0) {
				return;
			}
			float rx = length(p_element, "rx", ref_w, -1), ry = length(p_element, "ry", ref_h, -1);
			if (rx < 0) {
				rx = std::max(0.0f, ry);
			}
			if (ry < 0) {
				ry = rx;
			}
			rx = std::min(rx, w / 2);
			ry = std::min(ry, h / 2);
			if (rx > 0 && ry > 0) {
				b.move_to(x + rx, y);
				b.line_to(x + w - rx, y);
				b.arc_to(rx, ry, 0, false, true, x + w, y + ry);
				b.line_to(x + w, y + h - ry);
				b.arc_to(rx, ry, 0, false, true, x + w - rx, y + h);
				b.line_to(x + rx, y + h);
				b.arc_to(rx, ry, 0, false, true, x, y + h - ry);
				b.line_to(x, y + ry);
				b.arc_to(rx, ry, 0, false, true, x + rx, y);
			} else {
				b.move_to(x, y);
				b.line_to(x + w, y);
				b.line_to(x + w, y + h);
				b.line_to(x, y + h);
			}
			b.close();
		} else if (n == "circle" || n == "ellipse") {
			const float cx = length(p_element, "cx", ref_w), cy = length(p_element, "cy", ref_h);
			float rx, ry;
			if (n == "circle") {
				rx = ry = length(p_element, "r", std::sqrt(ref_w * ref_h));
			} else {
				rx = length(p_element, "rx", ref_w);
				ry = length(p_element, "ry", ref_h);
			}
			if (rx <= 0 || ry <= 0) {
				return;
			}
			ellipse(b, cx, cy, rx, ry);
		} else if (n == "line") {
			b.move_to(length(p_element, "x1", ref_w), length(p_element, "y1", ref_h));
			b.line_to(length(p_element, "x2", ref_w), length(p_element, "y2", ref_h));
		} else if (n == "polyline" || n == "polygon") {
			if (const std::string *pts = attribute(p_element, "points")) {
				const char *s = pts->c_str();
				float px, py;
				bool first = true;
				while (parse_number(s, px) && parse_number(s, py)) {
					if (first) {
						b.move_to(px, py);
						first = false;
					} else {
						b.line_to(px, py);
					}
				}
				if (n == "polygon" && !first) {
					b.close();
				}
			}
		}
		PendingShape shape;
		shape.bounds[0] = shape.bounds[1] = 1e30f;
		shape.bounds[2] = shape.bounds[3] = -1e30f;
		for (Path &path : b.paths) {
			if (path.points.size() < 8) {
				continue; // A lone move.
			}
			for (size_t i = 0; i + 1 < path.points.size(); i += 2) {
				style.xform.apply(path.points[i], path.points[i + 1], path.points[i], path.points[i + 1]);
				shape.bounds[0] = std::min(shape.bounds[0], path.points[i]);
				shape.bounds[1] = std::min(shape.bounds[1], path.points[i + 1]);
				shape.bounds[2] = std::max(shape.bounds[2], path.points[i]);
				shape.bounds[3] = std::max(shape.bounds[3], path.points[i + 1]);
			}
			shape.shape.paths.push_back(std::move(path));
		}
		if (shape.shape.paths.empty()) {
			return;
		}
		shape.shape.stroke_width = style.stroke_width * style.xform.scale();
		shape.shape.miter_limit = style.miter_limit;
		shape.shape.join = style.join;
		shape.shape.cap = style.cap;
		shape.shape.even_odd = style.even_odd;
		shape.style = style;
		shape.xform = style.xform;
		pending.push_back(std::move(shape));
	}

	// A gradient with what its references fill in, the nearest first.
	GradientDef resolve(const std::string &p_id) {
		GradientDef out = gradients[p_id];
		std::string href = out.href;
		for (int depth = 0; depth < 16 && !href.empty(); depth++) {
			auto it = gradients.find(href);
			if (it == gradients.end()) {
				break;
			}
			const GradientDef &base = it->second;
			for (int i = 0; i < 9; i++) {
				if (!out.has[i] && base.has[i]) {
					out.geometry[i] = base.geometry[i];
					out.has[i] = true;
				}
			}
			if (!out.has_xform && base.has_xform) {
				out.xform = base.xform;
				out.has_xform = true;
			}
			if (!out.has_spread && base.has_spread) {
				out.spread = base.spread;
				out.has_spread = true;
			}
			if (!out.has_units && base.has_units) {
				out.user_space = base.user_space;
				out.has_units = true;
			}
			if (out.stops.empty()) {
				out.stops = base.stops;
			}
			href = base.href;
		}
		return out;
	}

	Paint make_paint(const PaintSpec &p_spec, float p_opacity, const PendingShape &p_shape) {
		Paint paint;
		if (p_spec.kind == PaintSpec::COLOR) {
			paint.type = PAINT_COLOR;
			const int alpha = int(p_opacity * 255.0f + 0.5f);
			paint.color = (p_spec.color & 0xFFFFFF) | (uint32_t(alpha) << 24);
			return paint;
		}
		if (p_spec.kind != PaintSpec::REFERENCE || !gradients.count(p_spec.id)) {
			return paint;
		}
		const GradientDef def = resolve(p_spec.id);
		if (def.stops.empty()) {
			return paint;
		}
		paint.stops = def.stops;
		for (GradientStop &stop : paint.stops) {
			const int alpha = int(((stop.color >> 24) & 255) * p_opacity + 0.5f);
			stop.color = (stop.color & 0xFFFFFF) | (uint32_t(alpha) << 24);
		}
		if (paint.stops.size() == 1) {
			paint.type = PAINT_COLOR;
			paint.color = paint.stops[0].color;
			paint.stops.clear();
			return paint;
		}
		paint.spread = def.spread;
		// Gradient space -> user space -> document pixels.
		const float *g = def.geometry;
		Xform unit;
		if (def.radial) {
			paint.type = PAINT_RADIAL_GRADIENT;
			unit = Xform::of(g[6], 0, 0, g[6], g[4], g[5]);
		} else {
			paint.type = PAINT_LINEAR_GRADIENT;
			const float dx = g[2] - g[0], dy = g[3] - g[1];
			unit = Xform::of(dx, dy, -dy, dx, g[0], g[1]);
		}
		Xform to_doc;
		if (def.user_space) {
			to_doc = unit.then(def.xform).then(p_shape.xform);
		} else {
			const float *b = p_shape.bounds;
			const Xform box = Xform::of(b[2] - b[0], 0, 0, b[3] - b[1], b[0], b[1]);
			to_doc = unit.then(def.xform).then(box);
		}
		Xform inv;
		if (!to_doc.inverse(inv)) {
			// A gradient of no extent shows its last colour.
			paint.type = PAINT_COLOR;
			paint.color = paint.stops.back().color;
			paint.stops.clear();
			return paint;
		}
		memcpy(paint.to_gradient, inv.m, sizeof(inv.m));
		return paint;
	}

	bool run(const char *p_text) {
		document.reset(new Document);
		const char *s = p_text;
		Element e;
		int depth = 0;
		while (next_element(s, e)) {
			if (e.closing) {
				if (e.name == "linearGradient" || e.name == "radialGradient") {
					open_gradient = nullptr;
				} else if (e.name == "defs") {
					defs_depth = std::max(0, defs_depth - 1);
				} else if ((e.name == "g" || e.name == "svg") && in_svg && styles.size() > 1) {
					styles.pop_back();
				}
				continue;
			}
			depth++;
			if (!in_svg) {
				if (e.name == "svg") {
					start_svg(e);
				}
				continue;
			}
			if (e.name == "g" || e.name == "svg") {
				Style child = styles.back();
				apply_attributes(child, e);
				if (!e.self_closing) {
					styles.push_back(child);
				}
			} else if (e.name == "defs") {
				if (!e.self_closing) {
					defs_depth++;
				}
			} else if (e.name == "linearGradient" || e.name == "radialGradient") {
				start_gradient(e, e.name == "radialGradient");
			} else if (e.name == "stop") {
				add_stop(e);
			} else if (e.name == "path" || e.name == "rect" || e.name == "circle" || e.name == "ellipse" || e.name == "line" || e.name == "polyline" || e.name == "polygon") {
				add_shape(e);
			}
		}
		if (!in_svg) {
			document.reset();
			return false;
		}
		float bounds[4] = { 1e30f, 1e30f, -1e30f, -1e30f };
		for (const PendingShape &p : pending) {
			Shape shape = p.shape;
			const float opacity = p.style.opacity;
			shape.fill = make_paint(p.style.fill, p.style.fill_opacity * opacity, p);
			shape.stroke = make_paint(p.style.stroke, p.style.stroke_opacity * opacity, p);
			for (int i = 0; i < 2; i++) {
				bounds[i] = std::min(bounds[i], p.bounds[i]);
				bounds[i + 2] = std::max(bounds[i + 2], p.bounds[i + 2]);
			}
			document->shapes.push_back(std::move(shape));
		}
		// Without a size of its own the document is as large as its drawing.
		if (document->width <= 0 && !pending.empty()) {
			document->width = std::max(0.0f, bounds[2]);
		}
		if (document->height <= 0 && !pending.empty()) {
			document->height = std::max(0.0f, bounds[3]);
		}
		return true;
	}
};

} // namespace

std::unique_ptr<Document> parse(const char *p_text) {
	Parser parser;
	if (!p_text || !parser.run(p_text)) {
		return nullptr;
	}
	return std::move(parser.document);
}

} // namespace svg
