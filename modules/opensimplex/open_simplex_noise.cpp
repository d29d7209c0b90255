#include "modules/opensimplex/open_simplex_noise.h"

#include "core/class_db.h"

#include <cmath>

OpenSimplexNoise::OpenSimplexNoise() {
	_init_seeds();
}

void OpenSimplexNoise::_init_seeds() {
	for (int i = 0; i < MAX_OCTAVES; i++) {
		// Widened first: seeds near the 32-bit limit must not wrap.
		open_simplex_noise(int64_t(seed) + i * 2, &contexts[i]);
	}
}

template <int N, typename Sample>
float OpenSimplexNoise::_fractal(float *p_coords, Sample p_sample) const {
	for (int i = 0; i < N; i++) {
		p_coords[i] /= period;
	}
	float amp = 1.0f;
	float max = 1.0f;
	float sum = float(p_sample(contexts[0], p_coords));
	for (int i = 1; i < octaves; i++) {
		for (int k = 0; k < N; k++) {
			p_coords[k] *= lacunarity;
		}
		amp *= persistence;
		max += amp;
		sum += amp * float(p_sample(contexts[i], p_coords));
	}
	const float result = sum / max;
	// A negative persistence can make the weights cancel (0 / 0): no value
	// then rather than a NaN that would reach pixels and callers.
	return std::isfinite(result) ? result : 0.0f;
}

float OpenSimplexNoise::get_noise_2d(float p_x, float p_y) const {
	float c[2] = { p_x, p_y };
	return _fractal<2>(c, [](const osn_context &ctx, const float *v) { return open_simplex_noise2(&ctx, v[0], v[1]); });
}

float OpenSimplexNoise::get_noise_1d(float p_x) const {
	return get_noise_2d(p_x, 1.0f);
}

float OpenSimplexNoise::get_noise_3d(float p_x, float p_y, float p_z) const {
	float c[3] = { p_x, p_y, p_z };
	return _fractal<3>(c, [](const osn_context &ctx, const float *v) { return open_simplex_noise3(&ctx, v[0], v[1], v[2]); });
}

float OpenSimplexNoise::get_noise_4d(float p_x, float p_y, float p_z, float p_w) const {
	float c[4] = { p_x, p_y, p_z, p_w };
	return _fractal<4>(c, [](const osn_context &ctx, const float *v) { return open_simplex_noise4(&ctx, v[0], v[1], v[2], v[3]); });
}

uint8_t OpenSimplexNoise::value_to_byte(float p_value) {
	const float t = float(double(p_value) * 0.5 + 0.5);
	const double b = double(t) * 255.0;
	if (!(b > 0)) {
		return 0;
	}
	if (b > 255) {
		return 255;
	}
	return uint8_t(b);
}

template <typename Value>
Ref<Image> OpenSimplexNoise::_make_image(int p_width, int p_height, Value p_value) const {
	Ref<Image> image;
	image.instance();
	if (p_width < 1 || p_height < 1 || p_width > Image::MAX_WIDTH || p_height > Image::MAX_HEIGHT) {
		// Image::create reports the size; no buffer is sized from it.
		image->create(p_width, p_height, false, Image::FORMAT_L8, PoolVector<uint8_t>());
		return image;
	}
	PoolVector<uint8_t> data;
	data.resize(p_width * p_height);
	{
		PoolVector<uint8_t>::Write wd8 = data.write();
		uint8_t *dst = wd8.ptr();
		for (int i = 0; i < p_height; i++) {
			for (int j = 0; j < p_width; j++) {
				dst[size_t(i) * p_width + j] = value_to_byte(p_value(j, i));
			}
		}
	}
	image->create(p_width, p_height, false, Image::FORMAT_L8, data);
	return image;
}

Ref<Image> OpenSimplexNoise::get_image(int p_width, int p_height, const Vector2 &p_noise_offset) const {
	return _make_image(p_width, p_height, [&](int x, int y) {
		return get_noise_2d(p_noise_offset.x + x, p_noise_offset.y + y);
	});
}

Ref<Image> OpenSimplexNoise::get_seamless_image(int p_size) const {
	const double pi2 = 6.283185307179586;
	const float r = float(double(p_size) / pi2);
	return _make_image(p_size, p_size, [&](int j, int i) {
		// Columns walk a circle in the x-y plane, rows one in the z-w plane.
		const float a = float(double(float(i) / float(p_size)) * pi2);
		const float b = float(double(float(j) / float(p_size)) * pi2);
		return get_noise_4d(r * sinf(b), r * cosf(b), r * sinf(a), r * cosf(a));
	});
}

int OpenSimplexNoise::get_seed() const {
	return seed;
}

void OpenSimplexNoise::set_seed(int p_seed) {
	if (seed == p_seed) {
		return;
	}
	seed = p_seed;
	_init_seeds();
	emit_changed();
}

void OpenSimplexNoise::set_octaves(int p_octaves) {
	if (p_octaves == octaves) {
		return;
	}
	ERR_FAIL_COND_MSG(p_octaves > MAX_OCTAVES, vformat("The number of OpenSimplexNoise octaves is limited to %d; ignoring the new value.", MAX_OCTAVES));
	octaves = MAX(1, p_octaves);
	emit_changed();
}

int OpenSimplexNoise::get_octaves() const {
	return octaves;
}

void OpenSimplexNoise::set_period(float p_period) {
	if (p_period == period) {
		return;
	}
	period = p_period;
	emit_changed();
}

float OpenSimplexNoise::get_period() const {
	return period;
}

void OpenSimplexNoise::set_persistence(float p_persistence) {
	if (p_persistence == persistence) {
		return;
	}
	persistence = p_persistence;
	emit_changed();
}

float OpenSimplexNoise::get_persistence() const {
	return persistence;
}

void OpenSimplexNoise::set_lacunarity(float p_lacunarity) {
	if (p_lacunarity == lacunarity) {
		return;
	}
	lacunarity = p_lacunarity;
	emit_changed();
}

float OpenSimplexNoise::get_lacunarity() const {
	return lacunarity;
}

void OpenSimplexNoise::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_seed"), &OpenSimplexNoise::get_seed);
	ClassDB::bind_method(D_METHOD("set_seed", "seed"), &OpenSimplexNoise::set_seed);

	ClassDB::bind_method(D_METHOD("set_octaves", "octave_count"), &OpenSimplexNoise::set_octaves);
	ClassDB::bind_method(D_METHOD("get_octaves"), &OpenSimplexNoise::get_octaves);

	ClassDB::bind_method(D_METHOD("set_period", "period"), &OpenSimplexNoise::set_period);
	ClassDB::bind_method(D_METHOD("get_period"), &OpenSimplexNoise::get_period);

	ClassDB::bind_method(D_METHOD("set_persistence", "persistence"), &OpenSimplexNoise::set_persistence);
	ClassDB::bind_method(D_METHOD("get_persistence"), &OpenSimplexNoise::get_persistence);

	ClassDB::bind_method(D_METHOD("set_lacunarity", "lacunarity"), &OpenSimplexNoise::set_lacunarity);
	ClassDB::bind_method(D_METHOD("get_lacunarity"), &OpenSimplexNoise::get_lacunarity);

	ClassDB::bind_method(D_METHOD("get_image", "width", "height", "noise_offset"), &OpenSimplexNoise::get_image, DEFVAL(Vector2(0, 0)));
	ClassDB::bind_method(D_METHOD("get_seamless_image", "size"), &OpenSimplexNoise::get_seamless_image);

	ClassDB::bind_method(D_METHOD("get_noise_1d", "x"), &OpenSimplexNoise::get_noise_1d);
	ClassDB::bind_method(D_METHOD("get_noise_2d", "x", "y"), &OpenSimplexNoise::get_noise_2d);
	ClassDB::bind_method(D_METHOD("get_noise_3d", "x", "y", "z"), &OpenSimplexNoise::get_noise_3d);
	ClassDB::bind_method(D_METHOD("get_noise_4d", "x", "y", "z", "w"), &OpenSimplexNoise::get_noise_4d);

	ClassDB::bind_method(D_METHOD("get_noise_2dv", "pos"), &OpenSimplexNoise::get_noise_2dv);
	ClassDB::bind_method(D_METHOD("get_noise_3dv", "pos"), &OpenSimplexNoise::get_noise_3dv);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "seed"), "set_seed", "get_seed");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "octaves", PROPERTY_HINT_RANGE, vformat("1,%d,1", MAX_OCTAVES)), "set_octaves", "get_octaves");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "period", PROPERTY_HINT_RANGE, "0.1,256.0,0.1"), "set_period", "get_period");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "persistence", PROPERTY_HINT_RANGE, "0.0,1.0,0.001"), "set_persistence", "get_persistence");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lacunarity", PROPERTY_HINT_RANGE, "0.1,4.0,0.01"), "set_lacunarity", "get_lacunarity");
}
