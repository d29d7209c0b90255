#ifndef TEXTURE_VISUAL_SERVER_H
#define TEXTURE_VISUAL_SERVER_H

// The recording server double with the texture and texture-drawing calls
// logged with their arguments, the uploaded image kept per texture and
// handed back as a new copy by texture_get_data (as a real server reads its
// pixels back), and a render-target texture for every viewport.

#include "core/engine.h"
#include "tests/core/test_utils.h"
#include "tests/servers/recording_visual_server.h"

#include <map>
#include <string>
#include <vector>

class TextureVisualServer : public RecordingVisualServer {
	std::map<RID, std::string> names;

public:
	std::vector<std::string> log;
	std::map<RID, RID> proxies;

	// A short stable name for a server object ("t1", "t2", ...), "-" for
	// the empty RID.
	std::string name(RID p_rid) {
		if (!p_rid.is_valid()) {
			return "-";
		}
		auto it = names.find(p_rid);
		if (it == names.end()) {
			it = names.emplace(p_rid, "t" + std::to_string(names.size() + 1)).first;
		}
		return it->second;
	}
	static std::string rect(const Rect2 &p_rect) { return text(p_rect); }

	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth_3d, Image::Format p_format, TextureType p_type, uint32_t p_flags) override {
		log.push_back("texture_allocate " + name(p_texture) + " " + std::to_string(p_width) + " " + std::to_string(p_height) + " " + std::to_string(p_depth_3d) + " " + std::to_string(p_format) + " " + std::to_string(p_type) + " " + std::to_string(p_flags));
		RecordingVisualServer::texture_allocate(p_texture, p_width, p_height, p_depth_3d, p_format, p_type, p_flags);
	}
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override {
		log.push_back("texture_set_data " + name(p_texture) + " " + std::to_string(p_image->get_width()) + "x" + std::to_string(p_image->get_height()) + " " + std::to_string(p_layer));
		// The server keeps its own pixels, not the caller's image.
		RecordingVisualServer::texture_set_data(p_texture, p_image->duplicate(), p_layer);
	}
	Ref<Image> texture_get_data(RID p_texture, int p_layer) const override {
		calls.push_back("texture_get_data");
		const Map<RID, Texture>::Element *E = textures.find(p_texture);
		if (!E || E->get().image.is_null()) {
			return Ref<Image>();
		}
		return E->get().image->duplicate();
	}
	void texture_set_flags(RID p_texture, uint32_t p_flags) override {
		log.push_back("texture_set_flags " + name(p_texture) + " " + std::to_string(p_flags));
		RecordingVisualServer::texture_set_flags(p_texture, p_flags);
	}
	void texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) override {
		log.push_back("texture_set_size_override " + name(p_texture) + " " + std::to_string(p_width) + " " + std::to_string(p_height) + " " + std::to_string(p_depth));
		RecordingVisualServer::texture_set_size_override(p_texture, p_width, p_height, p_depth);
	}
	void texture_set_path(RID p_texture, const String &p_path) override {
		log.push_back("texture_set_path " + name(p_texture) + " " + u8(p_path));
		RecordingVisualServer::texture_set_path(p_texture, p_path);
	}
	void texture_set_proxy(RID p_proxy, RID p_base) override {
		log.push_back("texture_set_proxy " + name(p_proxy) + " " + name(p_base));
		proxies[p_proxy] = p_base;
		RecordingVisualServer::texture_set_proxy(p_proxy, p_base);
	}
	RID viewport_get_texture(RID p_viewport) const override {
		calls.push_back("viewport_get_texture");
		TextureVisualServer *self = const_cast<TextureVisualServer *>(this);
		auto it = self->targets.find(p_viewport);
		if (it == self->targets.end()) {
			it = self->targets.emplace(p_viewport, self->RecordingVisualServer::texture_create()).first;
		}
		return it->second;
	}
	void free(RID p_rid) override {
		log.push_back("free " + name(p_rid));
		RecordingVisualServer::free(p_rid);
	}
	void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map) override {
		log.push_back("canvas_item_add_texture_rect " + rect(p_rect) + " " + name(p_texture) + " " + (p_tile ? "tile" : "-") + " " + text(p_modulate) + " " + (p_transpose ? "transpose" : "-") + " " + name(p_normal_map));
		RecordingVisualServer::canvas_item_add_texture_rect(p_item, p_rect, p_texture, p_tile, p_modulate, p_transpose, p_normal_map);
	}
	void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) override {
		log.push_back("canvas_item_add_texture_rect_region " + rect(p_rect) + " " + name(p_texture) + " " + rect(p_src_rect) + " " + text(p_modulate) + " " + (p_transpose ? "transpose" : "-") + " " + name(p_normal_map) + " " + (p_clip_uv ? "clip" : "-"));
		RecordingVisualServer::canvas_item_add_texture_rect_region(p_item, p_rect, p_texture, p_src_rect, p_modulate, p_transpose, p_normal_map, p_clip_uv);
	}

	// The log lines added by p_fn.
	template <class F>
	std::vector<std::string> during(F p_fn) {
		size_t from = log.size();
		p_fn();
		return std::vector<std::string>(log.begin() + from, log.end());
	}

private:
	std::map<RID, RID> targets;
};

#endif // TEXTURE_VISUAL_SERVER_H
