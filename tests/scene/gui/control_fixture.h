#ifndef CONTROL_FIXTURE_H
#define CONTROL_FIXTURE_H

// A real SceneTree over a visual server double that keeps the last
// transform, clip flag and custom rectangle handed to each canvas item, and
// controls that log what they are told.

#include "core/engine.h"
#include "core/message_queue.h"
#include "scene/gui/container.h"
#include "scene/gui/control.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "tests/core/test_os.h"
#include "tests/scene/scene_test_utils.h"
#include "tests/servers/recording_visual_server.h"

#include <map>
#include <string>
#include <vector>

class GuiVisualServer : public RecordingVisualServer {
public:
	std::map<uint32_t, Transform2D> transforms;
	std::map<uint32_t, int> transform_calls;
	std::map<uint32_t, bool> clips;
	std::map<uint32_t, std::pair<bool, Rect2>> custom_rects;

	void canvas_item_set_transform(RID p_item, const Transform2D &p_xform) override {
		transforms[p_item.get_id()] = p_xform;
		transform_calls[p_item.get_id()]++;
	}
	void canvas_item_set_clip(RID p_item, bool p_clip) override { clips[p_item.get_id()] = p_clip; }
	void canvas_item_set_custom_rect(RID p_item, bool p_use, const Rect2 &p_rect) override { custom_rects[p_item.get_id()] = { p_use, p_rect }; }
};

inline std::vector<std::string> &gui_log() {
	static std::vector<std::string> log;
	return log;
}

// A control with a settable own minimum size that logs "<name> <what>" for
// its notifications and signals.
class TestControl : public Control {
	QNCLASS(TestControl, Control);

public:
	Size2 own_minimum;
	int minimum_queries = 0;

	void set_own_minimum(const Size2 &p_size) {
		own_minimum = p_size;
		minimum_size_changed();
	}
	Size2 get_minimum_size() const override {
		const_cast<TestControl *>(this)->minimum_queries++;
		return own_minimum;
	}

	void on_signal(const String &p_what) { gui_log().push_back(u8(get_name()) + " sig:" + u8(p_what)); }

	void listen() {
		for (const char *s : { "resized", "minimum_size_changed", "size_flags_changed", "item_rect_changed", "focus_entered", "focus_exited", "mouse_entered", "mouse_exited", "modal_closed" }) {
			Vector<Variant> binds;
			binds.push_back(String(s));
			connect(s, this, "on_signal", binds);
		}
	}

	void _notification(int p_what) {
		const char *what = nullptr;
		switch (p_what) {
			case NOTIFICATION_RESIZED:
				what = "resized";
				break;
			case NOTIFICATION_DRAW:
				what = "draw";
				break;
			case NOTIFICATION_THEME_CHANGED:
				what = "theme_changed";
				break;
			case NOTIFICATION_LOCAL_TRANSFORM_CHANGED:
				what = "local_xform";
				break;
			default:
				return;
		}
		gui_log().push_back(u8(get_name()) + " " + what);
	}

	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_signal", "what"), &TestControl::on_signal);
	}
};

// A container that records its sorts.
class TestContainer : public Container {
	QNCLASS(TestContainer, Container);

public:
	int sorts = 0;
	void fit(Control *p_child, const Rect2 &p_rect) { fit_child_in_rect(p_child, p_rect); }
	void sort() { queue_sort(); }
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_SORT_CHILDREN) {
			sorts++;
			gui_log().push_back(u8(get_name()) + " sort");
		}
	}
	void on_sorted() { gui_log().push_back(u8(get_name()) + " sig:sort_children"); }
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_sorted"), &TestContainer::on_sorted);
	}
};

// A canvas item that is not a control, with a settable transform.
class PlainItem : public CanvasItem {
	QNCLASS(PlainItem, CanvasItem);

public:
	Transform2D xform;
	void set_xform(const Transform2D &p_xform) {
		xform = p_xform;
		_notify_transform();
	}
	void rect_changed() { item_rect_changed(true); }
	Transform2D get_transform() const override { return xform; }
	void _edit_set_position(const Point2 &) override {}
	Point2 _edit_get_position() const override { return xform.elements[2]; }
	void _edit_set_scale(const Size2 &) override {}
	Size2 _edit_get_scale() const override { return Size2(1, 1); }
};

class ControlTest : public ::testing::Test {
protected:
	TestOS os;
	Engine *engine = nullptr;
	SettingsScope settings;
	GuiVisualServer *vs = nullptr;
	MessageQueue *mq = nullptr;
	SceneTree *tree = nullptr;

	void SetUp() override {
		if (!ClassDB::class_exists("TestControl")) {
			ClassDB::register_class<TestControl>();
			ClassDB::register_class<TestContainer>();
			ClassDB::register_class<PlainItem>();
		}
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		vs = memnew(GuiVisualServer);
		if (!MessageQueue::get_singleton()) {
			mq = memnew(MessageQueue(256 * 1024));
		}
		tree = memnew(SceneTree);
		tree->init();
		// A plain root of 800 × 600: the window's stretch override (set
		// when the tree is made) is dropped, so the root's own size is what
		// its controls see.
		root()->set_size_override(false);
		root()->set_size(Size2(800, 600));
		gui_log().clear();
	}
	void TearDown() override {
		tree->finish();
		memdelete(tree);
		gui_log().clear();
		if (mq) {
			memdelete(mq);
		}
		memdelete(vs);
		if (engine) {
			memdelete(engine);
		}
	}
	Viewport *root() { return tree->get_root(); }
	void frame() { tree->idle(0.016); }

	template <class T = TestControl>
	T *make(const char *p_name, Node *p_parent = nullptr) {
		T *c = memnew(T);
		c->set_name(p_name);
		if (p_parent) {
			p_parent->add_child(c);
		}
		return c;
	}
	// A control filling a parent of the given size, directly in the root.
	TestControl *sized_parent(const Size2 &p_size) {
		TestControl *p = make("Parent", root());
		p->set_size(p_size);
		return p;
	}
	std::vector<std::string> take_log() {
		std::vector<std::string> out = gui_log();
		gui_log().clear();
		return out;
	}
	typedef std::vector<std::string> Log;
};

inline std::string rect_text(const Rect2 &p_rect) {
	return text(p_rect);
}

#endif // CONTROL_FIXTURE_H
