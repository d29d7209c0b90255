#ifndef STYLE_BOX_FIXTURE_H
#define STYLE_BOX_FIXTURE_H

// The texture server double that also keeps what the style boxes submit: the
// nine patches as text, and the last triangle list with all its arrays.

#include "core/class_db.h"
#include "core/engine.h"
#include "scene/resources/style_box_flat.h"
#include "scene/resources/style_box_texture.h"
#include "tests/scene/resources/texture_visual_server.h"
#include "tests/scene/scene_test_utils.h"

class BoxVisualServer : public TextureVisualServer {
public:
	struct Triangles {
		RID item;
		Vector<int> indices;
		Vector<Point2> points;
		Vector<Color> colors;
		Vector<Point2> uvs;
		std::string rest; // bones, weights, texture, count, normal map, flags
	};
	std::vector<Triangles> triangles;

	void canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, NinePatchAxisMode p_x_axis_mode, NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map) override {
		log.push_back("nine_patch " + rect(p_rect) + " | " + rect(p_source) + " | " + name(p_texture) + " | " + text(p_topleft) + " | " + text(p_bottomright) + " | " + std::to_string(p_x_axis_mode) + " " + std::to_string(p_y_axis_mode) + " " + (p_draw_center ? "center" : "-") + " | " + text(p_modulate) + " | " + name(p_normal_map));
	}
	void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map, bool p_antialiased, bool p_antialiasing_use_indices) override {
		Triangles t;
		t.item = p_item;
		t.indices = p_indices;
		t.points = p_points;
		t.colors = p_colors;
		t.uvs = p_uvs;
		t.rest = std::to_string(p_bones.size()) + " " + std::to_string(p_weights.size()) + " " + name(p_texture) + " " + std::to_string(p_count) + " " + name(p_normal_map) + " " + std::to_string(p_antialiased) + " " + std::to_string(p_antialiasing_use_indices);
		triangles.push_back(t);
	}
};

// Registers the box classes once and installs the server double per test.
class StyleBoxServerTest : public ::testing::Test {
protected:
	Engine *engine = nullptr;
	SettingsScope settings;
	BoxVisualServer *vs = nullptr;

	static void register_box_classes() {
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Image>();
		ClassDB::register_virtual_class<Texture>();
		ClassDB::register_class<ImageTexture>();
		ClassDB::register_virtual_class<StyleBox>();
		ClassDB::register_class<StyleBoxTexture>();
		ClassDB::register_class<StyleBoxFlat>();
	}
	void SetUp() override {
		register_box_classes();
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		vs = memnew(BoxVisualServer);
	}
	void TearDown() override {
		memdelete(vs);
		if (engine) {
			memdelete(engine);
		}
	}
};

#endif // STYLE_BOX_FIXTURE_H
