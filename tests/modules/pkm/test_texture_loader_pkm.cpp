// The PKM texture loader: the header, the ETC1 blocks of padded sizes, the
// refusals with their texts and the resource loader's face. Fixtures are
// built here.

#include "modules/pkm/texture_loader_pkm.h"

#include "scene/resources/texture.h"
#include "tests/modules/image_file_test.h"

namespace {

Bytes pkm(const char *p_tag, uint16_t p_format, uint16_t p_pw, uint16_t p_ph, uint16_t p_w, uint16_t p_h, const Bytes &p_data) {
	Bytes b(p_tag, p_tag + 6);
	put16be(b, p_format);
	put16be(b, p_pw);
	put16be(b, p_ph);
	put16be(b, p_w);
	put16be(b, p_h);
	append(b, p_data);
	return b;
}

Bytes counting(size_t p_size) {
	Bytes b(p_size);
	for (size_t i = 0; i < p_size; i++) {
		b[i] = uint8_t(i * 3 + 5);
	}
	return b;
}

class TextureLoaderPKMTest : public ImageFileTest {
protected:
	Ref<Image> load(const Bytes &p_file, Error &r_error) {
		write("a.pkm", p_file);
		return ResourceFormatPKM::load_image(path("a.pkm"), &r_error);
	}
};

TEST_F(TextureLoaderPKMTest, Loads) {
	struct Case {
		const char *name;
		uint16_t pw, ph, w, h;
		size_t bytes;
	} cases[] = {
		{ "4 x 4: one block", 4, 4, 4, 4, 8 },
		{ "6 x 6 padded to 8 x 8", 8, 8, 6, 6, 32 },
		{ "12 x 4", 12, 4, 12, 4, 24 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Error err;
		Ref<Image> img = load(pkm("PKM 10", 0, c.pw, c.ph, c.w, c.h, counting(c.bytes)), err);
		ASSERT_EQ(err, OK);
		ASSERT_TRUE(img.is_valid());
		EXPECT_EQ(img->get_format(), Image::FORMAT_ETC);
		EXPECT_EQ(img->get_width(), c.w);
		EXPECT_EQ(img->get_height(), c.h);
		EXPECT_FALSE(img->has_mipmaps());
		EXPECT_EQ(bytes_of(img), counting(c.bytes));
	}
}

TEST_F(TextureLoaderPKMTest, RefusalsAndResourceFace) {
	const std::string p = u8(path("a.pkm"));
	const std::string incomplete = "PKM texture file '" + p + "' does not hold a complete image of its size and mipmaps.";
	const std::string size_condition = "Condition \"!whole || ImageLoaderUtils::remaining(f) < size\" is true. Returned: RES()";
	struct Case {
		const char *name;
		Bytes file;
		std::string condition;
		std::string message;
	} cases[] = {
		{ "ETC2 container", pkm("PKM 20", 0, 4, 4, 4, 4, counting(8)), "Condition \"strncmp(h.tag, \"PKM 10\", sizeof(h.tag))\" is true. Returned: RES()", "Invalid or unsupported PKM texture file '" + p + "'." },
		{ "another magic", pkm("KTX 10", 0, 4, 4, 4, 4, counting(8)), "Condition \"strncmp(h.tag, \"PKM 10\", sizeof(h.tag))\" is true. Returned: RES()", "Invalid or unsupported PKM texture file '" + p + "'." },
		// Mipmaps asked for but one level stored: no image comes of it.
		{ "mipmaps without levels", pkm("PKM 10", 1, 8, 8, 8, 8, counting(32)), size_condition, incomplete },
		{ "blocks cut short", pkm("PKM 10", 0, 8, 8, 8, 8, counting(31)), size_condition, incomplete },
		{ "padding that is not the blocks", pkm("PKM 10", 0, 16, 16, 4, 4, counting(128)), size_condition, incomplete },
		{ "zero size", pkm("PKM 10", 0, 0, 0, 0, 0, {}), size_condition, incomplete },
		// 65535 x 65535 announced in a 24-byte file.
		{ "huge", pkm("PKM 10", 0, 65532, 65532, 65532, 65532, counting(8)), size_condition, incomplete },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture errors;
		Error err = OK;
		EXPECT_TRUE(load(c.file, err).is_null());
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, c.condition);
		EXPECT_EQ(errors.last().message, c.message);
		EXPECT_EQ(errors.last().file, "modules/pkm/texture_loader_pkm.cpp");
	}

	Error err;
	EXPECT_TRUE(ResourceFormatPKM::load_image(path("missing.pkm"), &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);

	Ref<ResourceFormatPKM> loader;
	loader.instance();
	List<String> extensions;
	loader->get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(u8(extensions.front()->get()), "pkm");
	EXPECT_EQ(u8(loader->get_resource_type("a.PKM")), "ImageTexture");
	EXPECT_EQ(u8(loader->get_resource_type("a.dds")), "");
	write("b.pkm", pkm("PKM 10", 0, 4, 4, 4, 4, counting(8)));
	TextureServerScope server;
	RecordingVisualServer &vs = *server.vs;
	Ref<ImageTexture> tex = loader->load(path("b.pkm"), "", &err);
	EXPECT_EQ(err, OK);
	ASSERT_TRUE(tex.is_valid());
	EXPECT_EQ(tex->get_size(), Size2(4, 4));
	EXPECT_EQ(tex->get_format(), Image::FORMAT_ETC);
	EXPECT_EQ(tex->get_flags(), uint32_t(Texture::FLAGS_DEFAULT));
	tex.unref();
}

} // namespace
