#include "scene/resources/bit_map.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An RGBA image of p_w x 1 whose pixel alphas are p_alpha.
Ref<Image> alpha_row(const std::vector<int> &p_alpha) {
	Ref<Image> img;
	img.instance();
	img->create(int(p_alpha.size()), 1, false, Image::FORMAT_RGBA8);
	img->lock();
	for (size_t x = 0; x < p_alpha.size(); x++) {
		img->set_pixel(int(x), 0, Color(0.25, 0.5, 0.75, p_alpha[x] / 255.0));
	}
	img->unlock();
	return img;
}

TEST(BitMapTest, LayoutAndCreation) {
	Ref<BitMap> bm;
	bm.instance();
	EXPECT_EQ(bm->get_size(), Size2());
	bm->create(Size2(3, 3));
	Dictionary d = bm->_get_data();
	EXPECT_EQ(elements(PoolVector<uint8_t>(d["data"])), (std::vector<uint8_t>{ 0, 0 }));
	bm->set_bit(Point2(2, 1), true);
	bm->set_bit(Point2(0, 2), true);
	bm->set_bit(Point2(2, 2), true);
	d = bm->_get_data();
	EXPECT_EQ(elements(PoolVector<uint8_t>(d["data"])), (std::vector<uint8_t>{ 0x60, 0x01 }));
	EXPECT_EQ(bm->get_true_bit_count(), 3);

	ErrorCapture errors;
	bm->create(Size2(0.5, 4));
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"p_size.width < 1\" is true." }));
	EXPECT_EQ(bm->get_size(), Size2(3, 3));
	bm->create(Size2(2.9, 2.9));
	EXPECT_EQ(bm->get_size(), Size2(2, 2));
	bm->create(Size2(8, 1));
	EXPECT_EQ(PoolVector<uint8_t>(bm->_get_data()["data"]).size(), 1);
}

TEST(BitMapTest, SetTruncatesGetRounds) {
	Ref<BitMap> bm;
	bm.instance();
	bm->create(Size2(3, 1));
	bm->set_bit(Point2(1.9, 0), true);
	EXPECT_TRUE(bm->get_bit(Point2(1, 0)));
	EXPECT_FALSE(bm->get_bit(Point2(1.9, 0))); // Reads pixel 2.
	bm->set_bit(Point2(-0.4, 0), true);
	EXPECT_TRUE(bm->get_bit(Point2(0.5, 0)));  // Ties to even: pixel 0.
	EXPECT_FALSE(bm->get_bit(Point2(1.5, 0))); // Pixel 2.
	ErrorCapture errors;
	EXPECT_FALSE(bm->get_bit(Point2(3, 0)));
	EXPECT_FALSE(bm->get_bit(Point2(std::nanf(""), 1e30)));
	bm->set_bit(Point2(0, 1), true);
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.records[0].error, "Index x = 3 is out of bounds (width = 3).");
	EXPECT_EQ(errors.records[2].error, "Index y = 1 is out of bounds (height = 1).");
}

TEST(BitMapTest, AlphaThresholdIsStrict) {
	Ref<Image> img = alpha_row({ 25, 26, 255, 0 });
	Ref<BitMap> bm;
	bm.instance();
	bm->create_from_image_alpha(img, 0.1);
	EXPECT_EQ(bm->get_true_bit_count(), 2);
	EXPECT_TRUE(bm->get_bit(Point2(1, 0)));
	EXPECT_FALSE(bm->get_bit(Point2(0, 0)));
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGBA8); // The caller's image is untouched.
	bm->create_from_image_alpha(img, 1.0);
	EXPECT_EQ(bm->get_true_bit_count(), 0);
	bm->create_from_image_alpha(img, 0.0);
	EXPECT_EQ(bm->get_true_bit_count(), 3);
	ErrorCapture errors;
	bm->create_from_image_alpha(Ref<Image>(), 0.1);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"p_image.is_null() || p_image->empty()\" is true." }));
}

TEST(BitMapTest, RectsResizeGrowAndBlit) {
	Ref<BitMap> bm;
	bm.instance();
	bm->create(Size2(4, 4));
	bm->set_bit_rect(Rect2(2, 2, 10, 10), true);
	EXPECT_EQ(bm->get_true_bit_count(), 4);
	bm->set_bit_rect(Rect2(10, 10, 2, 2), false);
	EXPECT_EQ(bm->get_true_bit_count(), 4);
	bm->set_bit_rect(Rect2(0, 0, 2, 4), true);
	bm->resize(Size2(2, 6));
	EXPECT_EQ(bm->get_size(), Size2(2, 6));
	EXPECT_EQ(bm->get_true_bit_count(), 8);
	EXPECT_FALSE(bm->get_bit(Point2(0, 4)));

	Ref<BitMap> dot;
	dot.instance();
	dot->create(Size2(5, 5));
	dot->set_bit(Point2(2, 2), true);
	dot->grow_mask(1, Rect2(0, 0, 5, 5));
	EXPECT_EQ(dot->get_true_bit_count(), 5);
	dot->create(Size2(5, 5));
	dot->set_bit(Point2(2, 2), true);
	dot->grow_mask(2, Rect2(0, 0, 5, 5));
	EXPECT_EQ(dot->get_true_bit_count(), 13);
	dot->set_bit_rect(Rect2(0, 0, 5, 5), true);
	dot->shrink_mask(1, Rect2(0, 0, 5, 5));
	EXPECT_EQ(dot->get_true_bit_count(), 9);
	EXPECT_FALSE(dot->get_bit(Point2(0, 2)));
	EXPECT_TRUE(dot->get_bit(Point2(1, 1)));

	Ref<BitMap> b;
	b.instance();
	b->create(Size2(2, 2));
	b->set_bit_rect(Rect2(0, 0, 2, 2), true);
	Ref<BitMap> target;
	target.instance();
	target->create(Size2(3, 3));
	target->blit(Vector2(2, 2), b);
	EXPECT_EQ(target->get_true_bit_count(), 1);
	EXPECT_TRUE(target->get_bit(Point2(2, 2)));

	Ref<Image> img = target->convert_to_image();
	EXPECT_EQ(img->get_format(), Image::FORMAT_L8);
	EXPECT_EQ(elements(img->get_data()), (std::vector<uint8_t>{ 0, 0, 0, 0, 0, 0, 0, 0, 255 }));
}

TEST(BitMapTest, StoredRecord) {
	Ref<BitMap> bm;
	bm.instance();
	Dictionary d;
	d["size"] = Vector2(3, 3);
	d["data"] = pool<uint8_t>({ 255, 255 });
	bm->set("data", d);
	EXPECT_EQ(bm->get_true_bit_count(), 16); // The unused bits count too.

	ErrorCapture errors;
	Ref<BitMap> empty;
	empty.instance();
	empty->_set_data(empty->_get_data());
	Dictionary short_data;
	short_data["size"] = Vector2(64, 64);
	short_data["data"] = pool<uint8_t>({ 1 });
	bm->_set_data(short_data);
	Dictionary no_size;
	no_size["data"] = pool<uint8_t>({ 1 });
	bm->_set_data(no_size);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"p_size.width < 1\" is true.", "Condition \"data.size() != expected\" is true.", "Condition \"!p_d.has(\"size\")\" is true." }));
	EXPECT_EQ(empty->get_size(), Size2());
	// A record whose bytes do not fit its size is refused whole.
	EXPECT_EQ(bm->get_size(), Size2(3, 3));
	EXPECT_EQ(bm->get_true_bit_count(), 16);
}

} // namespace
