// OpenSimplexNoise: defaults and bindings, the octave sum and its seeds,
// setters and their notifications, the image operations and their byte
// mapping, and the noise kit's range, continuity and guards.

#include "modules/opensimplex/open_simplex_noise.h"
#include "modules/opensimplex/register_types.h"

#include "tests/core/test_bindings.h"
#include "tests/core/test_utils.h"
#include "tests/modules/image_codec_test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace image_codec_test;

namespace {

class NoiseListener : public Object {
	QNCLASS(NoiseListener, Object);

public:
	int changed = 0;
	void on_changed() { changed++; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_changed"), &NoiseListener::on_changed);
	}
};

class OpenSimplexNoiseTest : public ::testing::Test {
protected:
	Ref<OpenSimplexNoise> noise;
	NoiseListener *listener = nullptr;

	static void SetUpTestSuite() {
		setup_classes();
		register_opensimplex_types();
		ClassDB::register_class<NoiseListener>();
	}

	void SetUp() override {
		noise.instance();
		listener = memnew(NoiseListener);
		ASSERT_EQ(noise->connect("changed", listener, "on_changed"), OK);
	}

	void TearDown() override {
		noise.unref();
		memdelete(listener);
	}
};

bool same_context(const osn_context &p_a, const osn_context &p_b) {
	return memcmp(&p_a, &p_b, sizeof(osn_context)) == 0;
}

TEST_F(OpenSimplexNoiseTest, DefaultsBindingsAndProperties) {
	EXPECT_EQ(noise->get_seed(), 0);
	EXPECT_EQ(noise->get_octaves(), 3);
	EXPECT_EQ(noise->get_period(), 64.0f);
	EXPECT_EQ(noise->get_persistence(), 0.5f);
	EXPECT_EQ(noise->get_lacunarity(), 2.0f);
	EXPECT_EQ(ClassDB::get_parent_class("OpenSimplexNoise"), StringName("Resource"));

	// In binding order; the getters, the noise queries and the two image
	// operations are const.
	const BoundMethod::Constness c = BoundMethod::CONST;
	const BoundMethod::Constness nc = BoundMethod::NOT_CONST;
	expect_bound_methods("OpenSimplexNoise", {
	                                             { "get_seed", {}, {}, c },
	                                             { "set_seed", { "seed" }, {}, nc },
	                                             { "set_octaves", { "octave_count" }, {}, nc },
	                                             { "get_octaves", {}, {}, c },
	                                             { "set_period", { "period" }, {}, nc },
	                                             { "get_period", {}, {}, c },
	                                             { "set_persistence", { "persistence" }, {}, nc },
	                                             { "get_persistence", {}, {}, c },
	                                             { "set_lacunarity", { "lacunarity" }, {}, nc },
	                                             { "get_lacunarity", {}, {}, c },
	                                             { "get_image", { "width", "height", "noise_offset" }, { Vector2(0, 0) }, c },
	                                             { "get_seamless_image", { "size" }, {}, c },
	                                             { "get_noise_1d", { "x" }, {}, c },
	                                             { "get_noise_2d", { "x", "y" }, {}, c },
	                                             { "get_noise_3d", { "x", "y", "z" }, {}, c },
	                                             { "get_noise_4d", { "x", "y", "z", "w" }, {}, c },
	                                             { "get_noise_2dv", { "pos" }, {}, c },
	                                             { "get_noise_3dv", { "pos" }, {}, c },
	                                         });

	List<PropertyInfo> props;
	ClassDB::get_property_list("OpenSimplexNoise", &props, true);
	std::vector<std::string> seen;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		seen.push_back(std::string(p.name.utf8().get_data()) + "|" + itos(p.type).utf8().get_data() + "|" + itos(p.hint).utf8().get_data() + "|" + p.hint_string.utf8().get_data() + "|" + itos(p.usage).utf8().get_data());
	}
	EXPECT_EQ(seen, (std::vector<std::string>{ "seed|2|0||7", "octaves|2|1|1,9,1|7", "period|3|1|0.1,256.0,0.1|7", "persistence|3|1|0.0,1.0,0.001|7", "lacunarity|3|1|0.1,4.0,0.01|7" }));

	// Scripts reach the same values.
	noise->set("period", 10.0);
	EXPECT_EQ(float(noise->call("get_noise_2d", 3.5, -2.25)), noise->get_noise_2d(3.5f, -2.25f));
	EXPECT_EQ(float(noise->call("get_noise_3dv", Vector3(1, 2, 3))), noise->get_noise_3d(1, 2, 3));
}

TEST_F(OpenSimplexNoiseTest, OctaveSumAndSeeds) {
	// One octave: context 0 at input / period, whatever the other factors.
	noise->set_octaves(1);
	noise->set_persistence(0.9f);
	noise->set_lacunarity(3.0f);
	noise->set_period(20.0f);
	const osn_context &c0 = noise->get_context(0);
	EXPECT_EQ(noise->get_noise_2d(7.0f, 3.0f), float(open_simplex_noise2(&c0, 7.0f / 20.0f, 3.0f / 20.0f)));
	EXPECT_EQ(noise->get_noise_3d(7.0f, 3.0f, 1.0f), float(open_simplex_noise3(&c0, 7.0f / 20.0f, 3.0f / 20.0f, 1.0f / 20.0f)));

	// Two octaves: the weighted mean, summed in single precision.
	noise->set_octaves(2);
	const osn_context &c1 = noise->get_context(1);
	const float x = 7.0f / 20.0f, y = 3.0f / 20.0f;
	const float expected = (float(open_simplex_noise2(&c0, x, y)) + 0.9f * float(open_simplex_noise2(&c1, x * 3.0f, y * 3.0f))) / 1.9f;
	EXPECT_FLOAT_EQ(noise->get_noise_2d(7.0f, 3.0f), expected);

	// Persistence 0: only the first octave counts, divided by a total of 1.
	noise->set_octaves(5);
	noise->set_persistence(0.0f);
	EXPECT_EQ(noise->get_noise_2d(7.0f, 3.0f), float(open_simplex_noise2(&c0, x, y)));

	// The views and the 1D form.
	EXPECT_EQ(noise->get_noise_1d(4.5f), noise->get_noise_2d(4.5f, 1.0f));
	EXPECT_EQ(noise->get_noise_2dv(Vector2(1.5f, -8.0f)), noise->get_noise_2d(1.5f, -8.0f));
	EXPECT_EQ(noise->get_noise_3dv(Vector3(1.5f, -8.0f, 2.0f)), noise->get_noise_3d(1.5f, -8.0f, 2.0f));

	// Context i of seed s is context i + 1 of seed s - 2; the seed widens
	// before the addition.
	Ref<OpenSimplexNoise> other;
	other.instance();
	noise->set_seed(12);
	other->set_seed(10);
	for (int i = 0; i < 8; i++) {
		EXPECT_TRUE(same_context(noise->get_context(i), other->get_context(i + 1))) << i;
	}
	EXPECT_FALSE(same_context(noise->get_context(0), other->get_context(0)));
	other->set_seed(2147483647);
	osn_context expected_ctx;
	open_simplex_noise(2147483663LL, &expected_ctx);
	EXPECT_TRUE(same_context(other->get_context(8), expected_ctx));

	// Same seed and parameters: the same values; another seed: others.
	Ref<OpenSimplexNoise> a, b;
	a.instance();
	b.instance();
	a->set_seed(77);
	b->set_seed(77);
	EXPECT_EQ(a->get_noise_4d(1, 2, 3, 4), b->get_noise_4d(1, 2, 3, 4));
	EXPECT_EQ(bytes(a->get_image(16, 8)), bytes(b->get_image(16, 8)));
	b->set_seed(78);
	EXPECT_NE(bytes(a->get_image(16, 8)), bytes(b->get_image(16, 8)));
}

TEST_F(OpenSimplexNoiseTest, SettersNotifyOnlyOnChange) {
	ErrorCapture errors;
	noise->set_seed(0);
	noise->set_period(64.0f);
	noise->set_persistence(0.5f);
	noise->set_lacunarity(2.0f);
	noise->set_octaves(3);
	EXPECT_EQ(listener->changed, 0);

	noise->set_seed(5);
	noise->set_period(32.0f);
	noise->set_persistence(0.25f);
	noise->set_lacunarity(1.5f);
	EXPECT_EQ(listener->changed, 4);

	noise->set_octaves(10);
	EXPECT_EQ(noise->get_octaves(), 3);
	EXPECT_EQ(listener->changed, 4);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_octaves > MAX_OCTAVES\" is true.");
	EXPECT_EQ(errors.last().message, "The number of OpenSimplexNoise octaves is limited to 9; ignoring the new value.");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_ERROR);

	noise->set_octaves(9);
	EXPECT_EQ(noise->get_octaves(), 9);
	noise->set_octaves(0);
	EXPECT_EQ(noise->get_octaves(), 1);
	// Already 1, but the test is made on the value before clamping.
	noise->set_octaves(-5);
	EXPECT_EQ(noise->get_octaves(), 1);
	EXPECT_EQ(listener->changed, 7);
}

TEST_F(OpenSimplexNoiseTest, ImagesHoldTheMappedValues) {
	EXPECT_EQ(OpenSimplexNoise::value_to_byte(-1.0f), 0);
	EXPECT_EQ(OpenSimplexNoise::value_to_byte(0.0f), 127);
	EXPECT_EQ(OpenSimplexNoise::value_to_byte(1.0f), 255);
	EXPECT_EQ(OpenSimplexNoise::value_to_byte(2.0f), 255);
	EXPECT_EQ(OpenSimplexNoise::value_to_byte(-3.0f), 0);
	EXPECT_EQ(OpenSimplexNoise::value_to_byte(0.5f), 191);

	noise->set_period(5.0f);
	const Vector2 offset(3.5f, -2.0f);
	Ref<Image> img = noise->get_image(9, 4, offset);
	ASSERT_EQ(img->get_format(), Image::FORMAT_L8);
	ASSERT_EQ(img->get_width(), 9);
	ASSERT_EQ(img->get_height(), 4);
	EXPECT_FALSE(img->has_mipmaps());
	const std::vector<uint8_t> px = bytes(img);
	int distinct = 0;
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 9; x++) {
			EXPECT_EQ(px[y * 9 + x], OpenSimplexNoise::value_to_byte(noise->get_noise_2d(offset.x + x, offset.y + y)));
			distinct += px[y * 9 + x] != px[0];
		}
	}
	EXPECT_GT(distinct, 0);

	// Seamless: rows and columns walk circles of circumference size.
	const int n = 12;
	Ref<Image> tile = noise->get_seamless_image(n);
	ASSERT_EQ(tile->get_width(), n);
	const std::vector<uint8_t> t = bytes(tile);
	const float r = float(double(n) / 6.283185307179586);
	for (int i = 0; i < n; i += 5) {
		for (int j = 0; j < n; j += 3) {
			const float a = float(double(float(i) / float(n)) * 6.283185307179586);
			const float b = float(double(float(j) / float(n)) * 6.283185307179586);
			EXPECT_EQ(t[i * n + j], OpenSimplexNoise::value_to_byte(noise->get_noise_4d(r * sinf(b), r * cosf(b), r * sinf(a), r * cosf(a))));
		}
	}
	Ref<Image> one = noise->get_seamless_image(1);
	const float r1 = float(1.0 / 6.283185307179586);
	EXPECT_EQ(bytes(one), std::vector<uint8_t>{ OpenSimplexNoise::value_to_byte(noise->get_noise_4d(0, r1, 0, r1)) });
}

TEST_F(OpenSimplexNoiseTest, BadSizesGiveEmptyImages) {
	ErrorCapture errors;
	Ref<Image> img = noise->get_image(0, 10);
	EXPECT_TRUE(img->empty());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "The Image width specified (0 pixels) must be greater than 0 pixels.");

	// Sizes whose product leaves 32 bits are refused before any buffer.
	img = noise->get_image(65536, 65536);
	EXPECT_TRUE(img->empty());
	EXPECT_EQ(errors.last().message, "The Image width specified (65536 pixels) cannot be greater than 16384 pixels.");
	img = noise->get_seamless_image(-3);
	EXPECT_TRUE(img->empty());
	EXPECT_EQ(errors.count(), 3u);
}

TEST_F(OpenSimplexNoiseTest, DegenerateParametersGiveFiniteValues) {
	// Period 0 makes every coordinate infinite or NaN; weights that cancel
	// make a total of 0. Neither may give a non-finite value or pixel.
	noise->set_period(0.0f);
	EXPECT_EQ(noise->get_noise_2d(1.0f, 2.0f), 0.0f);
	EXPECT_EQ(noise->get_noise_4d(0, 0, 0, 0), 0.0f);
	EXPECT_EQ(bytes(noise->get_image(2, 1)), (std::vector<uint8_t>{ 127, 127 }));
	noise->set_period(10.0f);
	noise->set_octaves(2);
	noise->set_persistence(-1.0f);
	EXPECT_EQ(noise->get_noise_3d(1.0f, 2.0f, 3.0f), 0.0f);
}

TEST(SimplexLatticeNoise, RangeContinuityAndGuards) {
	osn_context ctx;
	open_simplex_noise(1234, &ctx);
	double lo = 0, hi = 0;
	double prev2 = open_simplex_noise2(&ctx, 0, 0.3);
	double prev3 = open_simplex_noise3(&ctx, 0, 0.3, 0.7);
	double prev4 = open_simplex_noise4(&ctx, 0, 0.3, 0.7, 0.1);
	double jump = 0;
	for (int i = 1; i < 20000; i++) {
		const double t = i * 0.001;
		const double v2 = open_simplex_noise2(&ctx, t, 0.3 + t * 0.7);
		const double v3 = open_simplex_noise3(&ctx, t, 0.3 - t * 0.4, 0.7 + t * 0.2);
		const double v4 = open_simplex_noise4(&ctx, t, 0.3 + t * 0.5, 0.7 - t * 0.25, 0.1 + t * 0.33);
		for (double v : { v2, v3, v4 }) {
			lo = MIN(lo, v);
			hi = MAX(hi, v);
		}
		jump = MAX(jump, MAX(std::fabs(v2 - prev2), MAX(std::fabs(v3 - prev3), std::fabs(v4 - prev4))));
		prev2 = v2;
		prev3 = v3;
		prev4 = v4;
	}
	// About -1 to 1, well spread, and smooth: no step between neighbours
	// 0.001 apart comes near the gradients' slope times the step.
	EXPECT_GE(lo, -1.05);
	EXPECT_LE(hi, 1.05);
	EXPECT_LT(lo, -0.4);
	EXPECT_GT(hi, 0.4);
	EXPECT_LT(jump, 0.02);

	// Zero on lattice points; no value for coordinates without a fraction.
	EXPECT_EQ(open_simplex_noise2(&ctx, 0, 0), 0.0);
	EXPECT_EQ(open_simplex_noise3(&ctx, NAN, 1, 2), 0.0);
	EXPECT_EQ(open_simplex_noise4(&ctx, 1, INFINITY, 2, 3), 0.0);
	EXPECT_EQ(open_simplex_noise2(&ctx, 1e300, 5), 0.0);

	// The seed decides everything: the same seed gives the same tables.
	osn_context again, other;
	open_simplex_noise(1234, &again);
	open_simplex_noise(-1234, &other);
	EXPECT_TRUE(same_context(ctx, again));
	EXPECT_FALSE(same_context(ctx, other));
	std::vector<int> seen(256, 0);
	for (int i = 0; i < 256; i++) {
		seen[ctx.perm[i]]++;
		EXPECT_EQ(ctx.perm_grad_index_3d[i], ctx.perm[i] % 12);
	}
	EXPECT_EQ(seen, std::vector<int>(256, 1));
}

} // namespace
