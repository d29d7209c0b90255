#ifndef IMAGE_FILE_TEST_H
#define IMAGE_FILE_TEST_H

// A fixture for the image file modules: the classes an image needs, host
// files, and a fresh temporary folder per test; plus byte builders for
// writing fixture files.

#include "core/class_db.h"
#include "core/engine.h"
#include "core/image.h"
#include "core/io/image_loader.h"
#include "core/project_settings.h"
#include "drivers/unix/file_access_unix.h"

#include "tests/core/test_utils.h"
#include "tests/servers/recording_visual_server.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// The pixel bytes of an image.
inline Bytes bytes_of(const Ref<Image> &p_image) {
	return elements(p_image->get_data());
}

inline void put16(Bytes &r_out, uint32_t p_value) {
	r_out.push_back(uint8_t(p_value));
	r_out.push_back(uint8_t(p_value >> 8));
}

inline void put32(Bytes &r_out, uint32_t p_value) {
	put16(r_out, p_value & 0xffff);
	put16(r_out, p_value >> 16);
}

inline void put16be(Bytes &r_out, uint32_t p_value) {
	r_out.push_back(uint8_t(p_value >> 8));
	r_out.push_back(uint8_t(p_value));
}

inline void append(Bytes &r_out, const Bytes &p_more) {
	r_out.insert(r_out.end(), p_more.begin(), p_more.end());
}

inline void append(Bytes &r_out, const char *p_text) {
	r_out.insert(r_out.end(), p_text, p_text + strlen(p_text));
}

class ImageFileTest : public ::testing::Test {
protected:
	std::string dir;

	static void SetUpTestSuite() {
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Image>();
	}

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		std::filesystem::path base = std::filesystem::temp_directory_path() / "quarn_image_files_XXXXXX";
		std::string tmpl = base.string();
		ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
		dir = tmpl;
	}

	void TearDown() override {
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	String path(const char *p_name) const {
		return String::utf8((dir + "/" + p_name).c_str());
	}

	std::string host_path(const char *p_name) const {
		return dir + "/" + p_name;
	}

	void write(const char *p_name, const Bytes &p_bytes) const {
		std::ofstream(host_path(p_name), std::ios::binary).write((const char *)p_bytes.data(), std::streamsize(p_bytes.size()));
	}

	Bytes read(const char *p_name) const {
		std::ifstream in(host_path(p_name), std::ios::binary);
		return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	// Loads a file through one loader, as ImageLoader would.
	Error load_with(ImageFormatLoader &p_loader, const char *p_name, Ref<Image> &r_image, bool p_force_linear = false) const {
		r_image.instance();
		FileAccess *f = FileAccess::open(path(p_name), FileAccess::READ);
		if (!f) {
			return ERR_CANT_OPEN;
		}
		Error err = p_loader.load_image(r_image, f, p_force_linear, 1.0);
		memdelete(f);
		return err;
	}

	// The same bytes inside a ".image" container, loaded through the
	// resource loader (the payload does not start at offset 0).
	Ref<Image> load_in_container(ImageFormatLoader *p_loader, const char *p_extension, const Bytes &p_payload, Error &r_error) {
		ImageLoader::add_image_format_loader(p_loader);
		Bytes file = { 'Q', 'N', 'I', 'M' };
		put32(file, uint32_t(strlen(p_extension)));
		append(file, p_extension);
		append(file, p_payload);
		write("container.image", file);
		Ref<ResourceFormatLoaderImage> loader;
		loader.instance();
		Ref<Image> img = loader->load(path("container.image"), "", &r_error);
		ImageLoader::remove_image_format_loader(p_loader);
		return img;
	}
};

// The recording rendering server, with the engine and settings store it
// needs, for the loaders that upload what they decode into a texture.
class TextureServerScope {
	Engine *engine = nullptr;
	ProjectSettings *settings = nullptr;

public:
	RecordingVisualServer *vs = nullptr;

	TextureServerScope() {
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		vs = memnew(RecordingVisualServer);
	}
	~TextureServerScope() {
		memdelete(vs);
		if (settings) {
			memdelete(settings);
		}
		if (engine) {
			memdelete(engine);
		}
	}
	TextureServerScope(const TextureServerScope &) = delete;
	TextureServerScope &operator=(const TextureServerScope &) = delete;
};

#endif // IMAGE_FILE_TEST_H
