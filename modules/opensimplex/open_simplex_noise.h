#ifndef OPEN_SIMPLEX_NOISE_H
#define OPEN_SIMPLEX_NOISE_H

#include "core/image.h"
#include "core/math/vector3.h"
#include "core/resource.h"

#include "modules/opensimplex/simplex_lattice_noise.h"

// Fractal noise: the weighted mean of up to nine octaves, octave i read from
// its own seeded context at (input / period) * lacunarity^i with weight
// persistence^i. Queries only read the object, so any number may run at
// once; setters must not run beside them.
class OpenSimplexNoise : public Resource {
	QNCLASS(OpenSimplexNoise, Resource);

public:
	enum {
		MAX_OCTAVES = 9
	};

private:
	osn_context contexts[MAX_OCTAVES];

	int seed = 0;
	float persistence = 0.5f;
	int octaves = 3;
	float period = 64.0f;
	float lacunarity = 2.0f;

	void _init_seeds();

	template <int N, typename Sample>
	float _fractal(float *p_coords, Sample p_sample) const;

	// An image of p_width x p_height in FORMAT_L8 whose byte i comes from
	// p_value(i % width, i / width); sizes out of Image's range make no
	// buffer and give the empty image Image::create leaves after reporting.
	template <typename Value>
	Ref<Image> _make_image(int p_width, int p_height, Value p_value) const;

protected:
	static void _bind_methods();

public:
	// A fractal value (-1 to 1) as a pixel byte: -1 gives 0, 0 gives 127.
	static uint8_t value_to_byte(float p_value);

	int get_seed() const;
	void set_seed(int p_seed);

	void set_octaves(int p_octaves);
	int get_octaves() const;

	void set_period(float p_period);
	float get_period() const;

	void set_persistence(float p_persistence);
	float get_persistence() const;

	void set_lacunarity(float p_lacunarity);
	float get_lacunarity() const;

	Ref<Image> get_image(int p_width, int p_height, const Vector2 &p_noise_offset = Vector2()) const;
	Ref<Image> get_seamless_image(int p_size) const;

	float get_noise_1d(float p_x) const;
	float get_noise_2d(float p_x, float p_y) const;
	float get_noise_3d(float p_x, float p_y, float p_z) const;
	float get_noise_4d(float p_x, float p_y, float p_z, float p_w) const;

	float get_noise_2dv(const Vector2 &p_pos) const { return get_noise_2d(p_pos.x, p_pos.y); }
	float get_noise_3dv(const Vector3 &p_pos) const { return get_noise_3d(p_pos.x, p_pos.y, p_pos.z); }

	// The context serving octave p_index (0 to 8), for callers that sample
	// one octave directly.
	const osn_context &get_context(int p_index) const { return contexts[p_index]; }

	OpenSimplexNoise();
};

#endif // OPEN_SIMPLEX_NOISE_H
