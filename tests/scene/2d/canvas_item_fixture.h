#ifndef CANVAS_ITEM_FIXTURE_H
#define CANVAS_ITEM_FIXTURE_H

// A real SceneTree over a visual server double that keeps the arguments of
// the canvas item calls, and a concrete canvas item (the base class has no
// transform of its own) that logs what it is told.

#include "core/engine.h"
#include "core/message_queue.h"
#include "scene/2d/canvas_item.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/world_2d.h"
#include "tests/core/test_os.h"
#include "tests/scene/scene_test_utils.h"
#include "tests/servers/recording_visual_server.h"

#include <functional>
#include <sstream>

// Writes each canvas item call as "<call> <item> <arguments>", the item
// named by the test (see `names`); other calls go to the base's list only.
class CanvasVisualServer : public RecordingVisualServer {
public:
	std::map<uint32_t, std::string> names;
	std::vector<std::string> log;

	std::string name(RID p_rid) const {
		if (!p_rid.is_valid()) {
			return "-";
		}
		auto it = names.find(p_rid.get_id());
		return it == names.end() ? "#" + std::to_string(p_rid.get_id()) : it->second;
	}
	static std::string v(const Vector2 &p_v) {
		std::ostringstream s;
		s << "(" << p_v.x << "," << p_v.y << ")";
		return s.str();
	}
	static std::string c(const Color &p_c) {
		std::ostringstream s;
		s << "[" << p_c.r << "," << p_c.g << "," << p_c.b << "," << p_c.a << "]";
		return s.str();
	}
	static std::string pts(const Vector<Point2> &p_points) {
		std::string out;
		for (int i = 0; i < p_points.size(); i++) {
			out += v(p_points[i]);
		}
		return out;
	}
	static std::string cols(const Vector<Color> &p_colors) {
		std::string out;
		for (int i = 0; i < p_colors.size(); i++) {
			out += c(p_colors[i]);
		}
		return out;
	}
	static std::string x(const Transform2D &p_t) { return v(p_t.elements[0]) + v(p_t.elements[1]) + v(p_t.elements[2]); }
	void add(const std::string &p_line) { log.push_back(p_line); }

	void canvas_item_set_parent(RID p_item, RID p_parent) override {
		RecordingVisualServer::canvas_item_set_parent(p_item, p_parent);
		add("set_parent " + name(p_item) + " " + name(p_parent));
	}
	void canvas_item_set_draw_index(RID p_item, int p_index) override {
		RecordingVisualServer::canvas_item_set_draw_index(p_item, p_index);
		add("draw_index " + name(p_item) + " " + std::to_string(p_index));
	}
	void canvas_item_set_visible(RID p_item, bool p_visible) override {
		RecordingVisualServer::canvas_item_set_visible(p_item, p_visible);
		add("set_visible " + name(p_item) + " " + (p_visible ? "1" : "0"));
	}
	void canvas_item_clear(RID p_item) override {
		RecordingVisualServer::canvas_item_clear(p_item);
		add("clear " + name(p_item));
	}
	void canvas_item_set_modulate(RID p_item, const Color &p_color) override { add("modulate " + name(p_item) + " " + c(p_color)); }
	void canvas_item_set_self_modulate(RID p_item, const Color &p_color) override { add("self_modulate " + name(p_item) + " " + c(p_color)); }
	void canvas_item_set_light_mask(RID p_item, int p_mask) override { add("light_mask " + name(p_item) + " " + std::to_string(p_mask)); }
	void canvas_item_set_draw_behind_parent(RID p_item, bool p_enable) override { add("behind " + name(p_item) + " " + (p_enable ? "1" : "0")); }
	void canvas_item_set_material(RID p_item, RID p_material) override { add("material " + name(p_item) + " " + name(p_material)); }
	void canvas_item_set_use_parent_material(RID p_item, bool p_enable) override { add("use_parent_material " + name(p_item) + " " + (p_enable ? "1" : "0")); }

	void canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width, bool p_aa) override {
		std::ostringstream s;
		s << "line " << name(p_item) << " " << v(p_from) << v(p_to) << " " << c(p_color) << " " << p_width << " " << p_aa;
		add(s.str());
	}
	void canvas_item_add_polyline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_aa) override {
		std::ostringstream s;
		s << "polyline " << name(p_item) << " " << pts(p_points) << " " << cols(p_colors) << " " << p_width << " " << p_aa;
		add(s.str());
	}
	void canvas_item_add_multiline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_aa) override {
		std::ostringstream s;
		s << "multiline " << name(p_item) << " " << pts(p_points) << " " << cols(p_colors) << " " << p_width << " " << p_aa;
		add(s.str());
	}
	void canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) override {
		add("rect " + name(p_item) + " " + v(p_rect.position) + v(p_rect.size) + " " + c(p_color));
	}
	void canvas_item_add_circle(RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color) override {
		std::ostringstream s;
		s << "circle " << name(p_item) << " " << v(p_pos) << " " << p_radius << " " << c(p_color);
		add(s.str());
	}
	void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map) override {
		std::ostringstream s;
		s << "texture_rect " << name(p_item) << " " << v(p_rect.position) << v(p_rect.size) << " " << name(p_texture) << " " << p_tile << " " << c(p_modulate) << " " << p_transpose << " " << name(p_normal_map);
		add(s.str());
	}
	void canvas_item_add_primitive(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, float p_width, RID p_normal_map) override {
		std::ostringstream s;
		s << "primitive " << name(p_item) << " " << pts(p_points) << " " << cols(p_colors) << " " << pts(p_uvs) << " " << name(p_texture) << " " << p_width << " " << name(p_normal_map);
		add(s.str());
	}
	void canvas_item_add_polygon(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, RID p_normal_map, bool p_aa) override {
		std::ostringstream s;
		s << "polygon " << name(p_item) << " " << pts(p_points) << " " << cols(p_colors) << " " << pts(p_uvs) << " " << name(p_texture) << " " << name(p_normal_map) << " " << p_aa;
		add(s.str());
	}
	void canvas_item_add_mesh(RID p_item, const RID &p_mesh, const Transform2D &p_transform, const Color &p_modulate, RID p_texture, RID p_normal_map) override {
		add("mesh " + name(p_item) + " " + name(p_mesh) + " " + x(p_transform) + " " + c(p_modulate) + " " + name(p_texture) + " " + name(p_normal_map));
	}
	void canvas_item_add_multimesh(RID p_item, RID p_mesh, RID p_texture, RID p_normal_map) override {
		add("multimesh " + name(p_item) + " " + name(p_mesh) + " " + name(p_texture) + " " + name(p_normal_map));
	}
	std::vector<Transform2D> set_transforms;
	void canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform) override {
		set_transforms.push_back(p_transform);
		add("set_transform " + name(p_item) + " " + x(p_transform));
	}
};

inline std::vector<std::string> &item_log() {
	static std::vector<std::string> log;
	return log;
}

// A canvas item with a settable local transform, logging "<name> <what>".
class TestItem : public CanvasItem {
	QNCLASS(TestItem, CanvasItem);

public:
	Transform2D xform;
	// Runs inside NOTIFICATION_DRAW.
	std::function<void(TestItem *)> on_draw;

	void set_xform(const Transform2D &p_xform) {
		xform = p_xform;
		_notify_transform();
	}
	Transform2D get_transform() const override { return xform; }
	void _edit_set_position(const Point2 &) override {}
	Point2 _edit_get_position() const override { return xform.elements[2]; }
	void _edit_set_scale(const Size2 &) override {}
	Size2 _edit_get_scale() const override { return Size2(1, 1); }
	void rect_changed(bool p_size) { item_rect_changed(p_size); }

	void on_signal(const String &p_what) { item_log().push_back(u8(get_name()) + " sig:" + u8(p_what)); }

	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_signal", "what"), &TestItem::on_signal);
	}

	void _notification(int p_what) {
		const char *what = nullptr;
		switch (p_what) {
			case NOTIFICATION_DRAW:
				what = "draw";
				break;
			case NOTIFICATION_VISIBILITY_CHANGED:
				what = "visibility";
				break;
			case NOTIFICATION_ENTER_CANVAS:
				what = "enter_canvas";
				break;
			case NOTIFICATION_EXIT_CANVAS:
				what = "exit_canvas";
				break;
			case NOTIFICATION_TRANSFORM_CHANGED:
				what = "xform";
				break;
			case NOTIFICATION_LOCAL_TRANSFORM_CHANGED:
				what = "local_xform";
				break;
			default:
				return;
		}
		item_log().push_back(u8(get_name()) + " " + what);
		if (p_what == NOTIFICATION_DRAW && on_draw) {
			on_draw(this);
		}
	}

	// Logs every signal of the class as "<name> sig:<signal>".
	void listen() {
		for (const char *s : { "draw", "visibility_changed", "hide", "item_rect_changed" }) {
			Vector<Variant> binds;
			binds.push_back(String(s));
			connect(s, this, "on_signal", binds);
		}
	}
};

class CanvasItemTest : public ::testing::Test {
protected:
	TestOS os;
	Engine *engine = nullptr;
	SettingsScope settings;
	CanvasVisualServer *vs = nullptr;
	MessageQueue *mq = nullptr;
	SceneTree *tree = nullptr;

	void SetUp() override {
		if (!ClassDB::class_exists("TestItem")) {
			ClassDB::register_class<TestItem>();
		}
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		vs = memnew(CanvasVisualServer);
		// Canvas group names carry canvas ids: start the id counter as the
		// engine does at start-up, once.
		RID probe = vs->canvas_create();
		if (probe.get_id() == 0) {
			RID_OwnerBase::init_rid();
		}
		vs->free(probe);
		if (!MessageQueue::get_singleton()) {
			mq = memnew(MessageQueue(64 * 1024));
		}
		tree = memnew(SceneTree);
		tree->init();
		vs->names[root()->find_world_2d()->get_canvas().get_id()] = "world";
		item_log().clear();
	}
	void TearDown() override {
		tree->finish();
		memdelete(tree);
		item_log().clear();
		if (mq) {
			memdelete(mq);
		}
		memdelete(vs);
		if (engine) {
			memdelete(engine);
		}
	}
	Viewport *root() { return tree->get_root(); }
	TestItem *item(const char *p_name) {
		TestItem *it = memnew(TestItem);
		it->set_name(p_name);
		vs->names[it->get_canvas_item().get_id()] = p_name;
		return it;
	}
	CanvasLayer *layer(const char *p_name) {
		CanvasLayer *l = memnew(CanvasLayer);
		l->set_name(p_name);
		vs->names[l->get_canvas().get_id()] = p_name;
		return l;
	}
	void frame() { tree->idle(0.016); }
	std::vector<std::string> take_log() {
		std::vector<std::string> out = item_log();
		item_log().clear();
		return out;
	}
	std::vector<std::string> take_vs() {
		std::vector<std::string> out = vs->log;
		vs->log.clear();
		return out;
	}
	typedef std::vector<std::string> Log;
};

#endif // CANVAS_ITEM_FIXTURE_H
