#include "modules/pkm/texture_loader_pkm.h"

#include "core/io/image_loader_utils.h"
#include "core/os/file_access.h"
#include "scene/resources/texture.h"

#include <cstring>

namespace {

// The 16-byte header; the 16-bit fields are big-endian.
struct ETC1Header {
	char tag[6];           // "PKM 10"
	uint16_t format = 0;   // Not 0: the image asks for mipmaps.
	uint16_t texWidth = 0; // Rounded up to whole 4 x 4 blocks.
	uint16_t texHeight = 0;
	uint16_t origWidth = 0;
	uint16_t origHeight = 0;
};

} // namespace

RES ResourceFormatPKM::load_image(const String &p_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}

	Error err;
	FileAccessRef f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return RES();
	}

	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}

	f->set_endian_swap(true);

	ETC1Header h;
	memset(h.tag, 0, sizeof(h.tag));
	f->get_buffer((uint8_t *)&h.tag, sizeof(h.tag));
	ERR_FAIL_COND_V_MSG(strncmp(h.tag, "PKM 10", sizeof(h.tag)), RES(), "Invalid or unsupported PKM texture file '" + p_path + "'.");

	h.format = f->get_16();
	h.texWidth = f->get_16();
	h.texHeight = f->get_16();
	h.origWidth = f->get_16();
	h.origHeight = f->get_16();

	// The blocks must make exactly the image Image holds (one level, whole
	// blocks) and be in the file: anything else makes no image.
	const uint32_t size = uint32_t(h.texWidth) * h.texHeight / 2;
	const bool mipmaps = h.format != 0;
	const bool whole = h.origWidth > 0 && h.origHeight > 0 && int64_t(size) == Image::get_image_data_size(h.origWidth, h.origHeight, Image::FORMAT_ETC, mipmaps);
	ERR_FAIL_COND_V_MSG(!whole || ImageLoaderUtils::remaining(f) < size, RES(), "PKM texture file '" + p_path + "' does not hold a complete image of its size and mipmaps.");

	PoolVector<uint8_t> src_data;
	if (ImageLoaderUtils::read_buffer(f, size, src_data) != OK) {
		return RES();
	}

	Ref<Image> img = memnew(Image(h.origWidth, h.origHeight, mipmaps, Image::FORMAT_ETC, src_data));
	ERR_FAIL_COND_V(img->empty(), RES());

	if (r_error) {
		*r_error = OK;
	}
	return img;
}

Ref<Resource> ResourceFormatPKM::load(const String &p_path, const String &p_original_path, Error *r_error) {
	RES img = load_image(p_path, r_error);
	if (img.is_null()) {
		return RES();
	}
	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create_from_image(img, Texture::FLAGS_DEFAULT);
	return texture;
}

void ResourceFormatPKM::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("pkm");
}

bool ResourceFormatPKM::handles_type(const String &p_type) const {
	return ImageLoaderUtils::handles_texture_type(p_type);
}

String ResourceFormatPKM::get_resource_type(const String &p_path) const {
	return ImageLoaderUtils::texture_type_for(p_path, "pkm", "ImageTexture");
}
