// SVG: documents written by the tests rendered and checked pixel by pixel
// (shapes, paths with arcs, transforms, styles, named colours, gradients,
// strokes, fill rules), the sizes and their limits, recolouring through the
// replacement table, and broken input.

#include "modules/svg/image_loader_svg.h"
#include "modules/svg/register_types.h"

#include "core/color.h"
#include "core/os/file_access.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_utils.h"
#include "tests/modules/image_codec_test_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace image_codec_test;

namespace {

class SvgTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		setup_classes();
		FileAccessUnix::make_default_unix();
	}
	void TearDown() override {
		ImageLoaderSVG::set_convert_colors(nullptr);
	}

	Ref<Image> render(const std::string &p_svg, float p_scale = 1, bool p_upsample = false, bool p_recolor = false) {
		Ref<Image> img;
		img.instance();
		EXPECT_EQ(ImageLoaderSVG::create_image_from_string(img, p_svg.c_str(), p_scale, p_upsample, p_recolor), OK);
		return img;
	}
};

std::string doc(int p_w, int p_h, const std::string &p_body) {
	return "<?xml version=\"1.0\"?>\n<!-- a test document -->\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(p_w) + "\" height=\"" + std::to_string(p_h) + "\">" + p_body + "</svg>";
}

struct Px {
	int r, g, b, a;
};

Px at(const Ref<Image> &p_img, int p_x, int p_y) {
	const std::vector<uint8_t> d = bytes(p_img);
	const uint8_t *p = &d[(size_t(p_y) * p_img->get_width() + p_x) * 4];
	return { p[0], p[1], p[2], p[3] };
}

void expect_px(const Ref<Image> &p_img, int p_x, int p_y, Px p_want, int p_tolerance = 2) {
	const Px got = at(p_img, p_x, p_y);
	EXPECT_NEAR(got.r, p_want.r, p_tolerance) << "red at " << p_x << "," << p_y;
	EXPECT_NEAR(got.g, p_want.g, p_tolerance) << "green at " << p_x << "," << p_y;
	EXPECT_NEAR(got.b, p_want.b, p_tolerance) << "blue at " << p_x << "," << p_y;
	EXPECT_NEAR(got.a, p_want.a, p_tolerance) << "alpha at " << p_x << "," << p_y;
}

class TempDir {
public:
	std::string path;
	TempDir() {
		const char *base = getenv("TMPDIR");
		std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quarn_svg_XXXXXX";
		if (mkdtemp(tmpl.data())) {
			path = tmpl;
		}
	}
	~TempDir() {
		std::error_code ec;
		std::filesystem::remove_all(path, ec);
	}
	String file(const char *p_name, const std::string &p_bytes) const {
		const std::string full = path + "/" + p_name;
		FILE *f = fopen(full.c_str(), "wb");
		if (f) {
			fwrite(p_bytes.data(), 1, p_bytes.size(), f);
			fclose(f);
		}
		return String::utf8(full.c_str());
	}
};

TEST_F(SvgTest, ShapesAndEdges) {
	Ref<Image> img = render(doc(20, 20, "<rect x='2.5' y='4' width='10' height='6' fill='#ff0000'/>"));
	ASSERT_EQ(img->get_format(), Image::FORMAT_RGBA8);
	ASSERT_EQ(img->get_width(), 20);
	ASSERT_EQ(img->get_height(), 20);
	expect_px(img, 5, 6, { 255, 0, 0, 255 });
	expect_px(img, 1, 6, { 0, 0, 0, 0 });
	expect_px(img, 5, 11, { 0, 0, 0, 0 });
	// Half of pixel column 2 is covered: half alpha, colour intact.
	const Px edge = at(img, 2, 6);
	EXPECT_NEAR(edge.a, 128, 3);
	EXPECT_EQ(edge.r, 255);

	// A circle, an ellipse and a path with an arc, a relative line and a
	// smooth curve; transforms on a group and on an element.
	Ref<Image> shapes = render(doc(40, 40,
	    "<circle cx='10' cy='10' r='6' fill='lime'/>"
	    "<g transform='translate(20,0)'><ellipse cx='10' cy='10' rx='8' ry='3' fill='blue' transform='rotate(90 10 10)'/></g>"
	    "<path d='M2,30 h8 a4,4 0 0,1 0,8 h-8 z' fill='rgb(0, 0, 100%)'/>"));
	expect_px(shapes, 10, 10, { 0, 255, 0, 255 });
	expect_px(shapes, 10, 3, { 0, 0, 0, 0 });
	expect_px(shapes, 14, 10, { 0, 255, 0, 255 });
	// Turned upright: tall, not wide.
	expect_px(shapes, 30, 4, { 0, 0, 255, 255 });
	expect_px(shapes, 36, 10, { 0, 0, 0, 0 });
	// The arc bulges right of x=10 to x=14.
	expect_px(shapes, 12, 34, { 0, 0, 255, 255 });
	expect_px(shapes, 15, 34, { 0, 0, 0, 0 });
}

TEST_F(SvgTest, StylesColoursAndInheritance) {
	Ref<Image> img = render(doc(30, 10,
	    "<g style='fill:cornflowerblue' opacity='1'>"
	    "<rect x='0' y='0' width='10' height='10'/>"
	    "<rect x='10' y='0' width='10' height='10' fill='#0f0' fill-opacity='0.5'/>"
	    "</g>"
	    "<rect x='20' y='0' width='10' height='10' style='fill: DarkOrange; opacity: 0.2'/>"));
	expect_px(img, 5, 5, { 100, 149, 237, 255 });
	expect_px(img, 15, 5, { 0, 255, 0, 128 });
	expect_px(img, 25, 5, { 255, 140, 0, 51 });
}

TEST_F(SvgTest, FillRulesAndStrokes) {
	const std::string squares = "M0,0 H20 V20 H0 Z M5,5 H15 V15 H5 Z";
	Ref<Image> even_odd = render(doc(20, 20, "<path d='" + squares + "' fill='black' fill-rule='evenodd'/>"));
	expect_px(even_odd, 10, 10, { 0, 0, 0, 0 });
	expect_px(even_odd, 2, 10, { 0, 0, 0, 255 });
	Ref<Image> non_zero = render(doc(20, 20, "<path d='" + squares + "' fill='black'/>"));
	expect_px(non_zero, 10, 10, { 0, 0, 0, 255 });

	// A 4-pixel stroke centred on y=10, square caps reaching 2 past the ends;
	// a round-joined corner.
	Ref<Image> stroke = render(doc(30, 30,
	    "<line x1='5' y1='10' x2='20' y2='10' stroke='red' stroke-width='4' stroke-linecap='square'/>"
	    "<polyline points='5,25 25,25 25,5' fill='none' stroke='#00f' stroke-width='2' stroke-linejoin='round'/>"));
	expect_px(stroke, 12, 9, { 255, 0, 0, 255 });
	expect_px(stroke, 12, 11, { 255, 0, 0, 255 });
	expect_px(stroke, 12, 13, { 0, 0, 0, 0 });
	expect_px(stroke, 3, 10, { 255, 0, 0, 255 }); // Inside the cap.
	expect_px(stroke, 2, 10, { 0, 0, 0, 0 });
	expect_px(stroke, 15, 24, { 0, 0, 255, 255 });
	expect_px(stroke, 15, 20, { 0, 0, 0, 0 }); // Nothing filled inside.
	expect_px(stroke, 24, 15, { 0, 0, 255, 255 });
}

TEST_F(SvgTest, Gradients) {
	Ref<Image> img = render(doc(100, 20,
	    "<defs><linearGradient id='g'><stop offset='0' stop-color='black'/><stop offset='100%' stop-color='white'/></linearGradient>"
	    "<linearGradient id='half' href='#g' x1='0' x2='0.5' spreadMethod='reflect'/>"
	    "<radialGradient id='r' cx='50' cy='15' r='5' gradientUnits='userSpaceOnUse'><stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue' stop-opacity='0.5'/></radialGradient></defs>"
	    "<rect width='100' height='5' fill='url(#g)'/>"
	    "<rect y='5' width='100' height='5' fill='url(#half)'/>"
	    "<rect y='10' width='100' height='10' fill='url(#r)'/>"));
	// Pixel centres at 0.5 and 99.5 of 100.
	expect_px(img, 0, 2, { 1, 1, 1, 255 }, 2);
	expect_px(img, 99, 2, { 254, 254, 254, 255 }, 2);
	expect_px(img, 49, 2, { 126, 126, 126, 255 }, 3);
	// Reflected at mid-width: white in the middle, black at both ends.
	expect_px(img, 49, 7, { 252, 252, 252, 255 }, 4);
	expect_px(img, 99, 7, { 3, 3, 3, 255 }, 4);
	// Red at the centre, blue at half opacity past the radius; the pixel
	// centre (50.5, 15.5) lies 0.14 radii out.
	expect_px(img, 50, 15, { 219, 0, 36, 237 }, 3);
	expect_px(img, 80, 15, { 0, 0, 255, 128 }, 2);
}

TEST_F(SvgTest, ViewBoxAndScale) {
	// The 10x10 view box fills the 20x20 document.
	Ref<Image> img = render("<svg width='20' height='20' viewBox='0 0 10 10'><rect width='5' height='5' fill='red'/></svg>");
	expect_px(img, 9, 9, { 255, 0, 0, 255 });
	expect_px(img, 10, 10, { 0, 0, 0, 0 });

	// 33 x 1.5 = 49.5, truncated.
	Ref<Image> scaled = render(doc(33, 10, ""), 1.5f);
	EXPECT_EQ(scaled->get_width(), 49);
	EXPECT_EQ(scaled->get_height(), 15);

	// A size in other units (96 per inch).
	Ref<Image> inches = render("<svg width='0.5in' height='12pt'/>");
	EXPECT_EQ(inches->get_width(), 48);
	EXPECT_EQ(inches->get_height(), 16);
}

TEST_F(SvgTest, FilesRenderSupersampledAndNeverRecolour) {
	register_svg_types();
	TempDir dir;
	const String path = dir.file("pic.svg", doc(100, 50, "<rect width='50' height='50' fill='red'/>"));
	Dictionary table;
	table[Color(1, 0, 0)] = Color(0, 0, 1);
	ImageLoaderSVG::set_convert_colors(&table);

	Ref<Image> img;
	img.instance();
	ASSERT_EQ(ImageLoader::load_image(path, img), OK);
	EXPECT_EQ(img->get_width(), 100);
	EXPECT_EQ(img->get_height(), 50);
	expect_px(img, 10, 10, { 255, 0, 0, 255 });
	expect_px(img, 49, 10, { 255, 0, 0, 255 });
	expect_px(img, 50, 10, { 0, 0, 0, 0 });

	// Supersampled 10000 is 20000 wide: past the limit from a file, fine
	// from text without supersampling.
	const String wide = dir.file("wide.svg", doc(10000, 1, ""));
	ErrorCapture errors;
	Ref<Image> big;
	big.instance();
	EXPECT_EQ(ImageLoader::load_image(wide, big), ERR_PARAMETER_RANGE_ERROR);
	bool reported = false;
	for (const ErrorRecord &r : errors.records) {
		reported |= r.error == "Condition \"w > Image::MAX_WIDTH\" is true. Returned: ERR_PARAMETER_RANGE_ERROR" && r.message == "Can't create image from SVG with scale 1, the resulting image size exceeds max width.";
	}
	EXPECT_TRUE(reported);
	EXPECT_TRUE(big->empty());
	Ref<Image> plain = render(doc(10000, 1, ""));
	EXPECT_EQ(plain->get_width(), 10000);

	errors.clear();
	Ref<Image> tall;
	tall.instance();
	EXPECT_EQ(ImageLoaderSVG::create_image_from_string(tall, doc(1, 9000, "").c_str(), 2.0f, false, false), ERR_PARAMETER_RANGE_ERROR);
	ASSERT_FALSE(errors.records.empty());
	EXPECT_EQ(errors.last().message, "Can't create image from SVG with scale 2, the resulting image size exceeds max height.");

	List<String> extensions;
	ImageLoader::recognize("svg")->get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "svg");
	EXPECT_EQ(ImageLoader::recognize("svgz"), nullptr);
	// Unregistering frees the loader but leaves it listed (core shut-down
	// empties the list); tests that walk the list later must not meet it.
	ImageLoader::remove_image_format_loader(ImageLoader::recognize("svg"));
	unregister_svg_types();
}

TEST_F(SvgTest, Recolouring) {
	const std::string body = doc(30, 10,
	    "<defs><linearGradient id='g'><stop offset='0' stop-color='red'/><stop offset='1' stop-color='red'/></linearGradient></defs>"
	    "<rect width='10' height='10' fill='red' fill-opacity='0.5'/>"
	    "<rect x='10' width='10' height='10' fill='url(#g)'/>"
	    "<rect x='20' width='10' height='10' fill='#00ff00'/>");
	Dictionary table;
	table[Color(1, 0, 0)] = Color(0, 0, 1, 0.25f);
	table["ignored"] = Color(1, 1, 1);
	ImageLoaderSVG::set_convert_colors(&table);
	Ref<Image> img = render(body, 1, false, true);
	// The fill keeps its own alpha; the stop takes the replacement's.
	expect_px(img, 5, 5, { 0, 0, 255, 128 });
	expect_px(img, 15, 5, { 0, 0, 255, 64 });
	expect_px(img, 25, 5, { 0, 255, 0, 255 });

	// Not asked for: no recolouring.
	expect_px(render(body), 5, 5, { 255, 0, 0, 128 });

	// Entries chain in order: red -> green, then green -> blue.
	ImageLoaderSVG::set_convert_colors(nullptr);
	Dictionary first, second;
	first[Color(1, 0, 0)] = Color(0, 1, 0);
	second[Color(0, 1, 0)] = Color(0, 0, 1);
	ImageLoaderSVG::set_convert_colors(&first);
	ImageLoaderSVG::set_convert_colors(&second);
	Ref<Image> chained = render(body, 1, false, true);
	expect_px(chained, 5, 5, { 0, 0, 255, 128 });
	expect_px(chained, 25, 5, { 0, 0, 255, 255 });

	// Emptied, the table changes nothing.
	ImageLoaderSVG::set_convert_colors(nullptr);
	expect_px(render(body, 1, false, true), 25, 5, { 0, 255, 0, 255 });
}

TEST_F(SvgTest, BrokenInput) {
	const char *cases[] = { "", "plain text", "<html><body/></html>", "<sv" };
	for (const char *text : cases) {
		SCOPED_TRACE(text);
		ErrorCapture errors;
		Ref<Image> img;
		img.instance();
		EXPECT_EQ(ImageLoaderSVG::create_image_from_string(img, text, 1, false, false), ERR_FILE_CORRUPT);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "SVG Corrupted");
		EXPECT_NE(errors.last().file.find("modules/svg/image_loader_svg"), std::string::npos);
		EXPECT_TRUE(img->empty());
	}

	// Parsed, but with nothing to render: refused before rasterising.
	for (const char *text : { "<svg/>", "<svg width='-5' height='10'/>", "<svg width='10' height='10'/>" }) {
		SCOPED_TRACE(text);
		ErrorCapture errors;
		Ref<Image> img;
		img.instance();
		const float scale = std::string(text).find("10'") != std::string::npos && std::string(text).find("-5") == std::string::npos ? 0.0f : 1.0f;
		EXPECT_EQ(ImageLoaderSVG::create_image_from_string(img, text, scale, false, false), ERR_INVALID_DATA);
		EXPECT_TRUE(img->empty());
	}

	// Damaged drawing data stops at the damage and renders what came before.
	Ref<Image> partial = render(doc(10, 10, "<path d='M0,0 H10 V10 H0 Z M 5 X 3' fill='red'/><rect width='1e40' height='nan' fill='blue'/>"));
	expect_px(partial, 5, 5, { 255, 0, 0, 255 });
}

} // namespace
