#include "core/engine.h"
#include "core/os/input_event.h"
#include "main/input_default.h"
#include "scene/2d/canvas_item.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "tests/core/os/input_test_utils.h"
#include "tests/scene/main/scene_tree_fixture.h"
#include "tests/scene/scene_test_utils.h"

#include <cmath>
#include <limits>

// Input entering viewports: the "_input" and unhandled phases in their
// order, the handled flags, pause, the window-to-viewport transform and the
// mouse position.

namespace {

typedef std::vector<std::string> Log;

// Logs "<name> <phase>" for every input callback, with the position of
// pointer events; marks the event handled in the phase named by `handles`.
class InputProbe : public Node {
	QNCLASS(InputProbe, Node);

public:
	std::string handles;
	Ref<InputEvent> last;

	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("_input", "event"), &InputProbe::_input);
		ClassDB::bind_method(D_METHOD("_unhandled_input", "event"), &InputProbe::_unhandled_input);
		ClassDB::bind_method(D_METHOD("_unhandled_key_input", "event"), &InputProbe::_unhandled_key_input);
	}
	void _input(const Ref<InputEvent> &p_event) { seen("input", p_event); }
	void _unhandled_input(const Ref<InputEvent> &p_event) { seen("unhandled", p_event); }
	void _unhandled_key_input(const Ref<InputEvent> &p_event) { seen("key", p_event); }

	void seen(const char *p_phase, const Ref<InputEvent> &p_event) {
		std::string line = u8(get_name()) + " " + p_phase;
		if (const InputEventMouse *m = Object::cast_to<InputEventMouse>(p_event.ptr())) {
			line += " " + u8(String(m->get_position()));
		}
		scene_log().push_back(line);
		last = p_event;
		if (handles == p_phase) {
			get_viewport()->set_input_as_handled();
		}
	}
};

// A parent that places its viewport child in the window.
class OffsetParent : public Node {
	QNCLASS(OffsetParent, Node);

public:
	Vector2 position;
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("get_global_position"), &OffsetParent::get_global_position);
	}
	Vector2 get_global_position() const { return position; }
};

class PlainItem : public CanvasItem {
	QNCLASS(PlainItem, CanvasItem);

public:
	Transform2D xform;
	Transform2D get_transform() const override { return xform; }
	void _edit_set_position(const Point2 &) override {}
	Point2 _edit_get_position() const override { return xform.elements[2]; }
	void _edit_set_scale(const Size2 &) override {}
	Size2 _edit_get_scale() const override { return Size2(1, 1); }
};

// The real input state, recording where the pointer is warped to.
class WarpInput : public InputDefault {
public:
	std::vector<Vector2> warps;
	void warp_mouse_position(const Vector2 &p_to) override { warps.push_back(p_to); }
};

Ref<InputEventMouseButton> click_at(const Vector2 &p_pos) {
	Ref<InputEventMouseButton> mb = make_mouse_button(BUTTON_LEFT, true);
	mb->set_position(p_pos);
	mb->set_global_position(p_pos);
	return mb;
}

const char *const OUTSIDE_TREE = "Condition \"!is_inside_tree()\" is true.";

class ViewportInputTest : public TreeFixture {
protected:
	WarpInput *input = nullptr;
	Viewport *sub = nullptr;
	InputProbe *r1 = nullptr, *r2 = nullptr, *s1 = nullptr, *s2 = nullptr;

	void SetUp() override {
		if (!ClassDB::class_exists("InputProbe")) {
			ClassDB::register_class<InputProbe>();
			ClassDB::register_class<OffsetParent>();
			ClassDB::register_class<PlainItem>();
		}
		TreeFixture::SetUp();
		input = memnew(WarpInput);
		Viewport *r = tree->get_root();
		// A plain root of 640 × 480 on the screen, without the window's
		// stretch override (set when the tree is made).
		r->set_size_override(false);
		r->set_size(Size2(640, 480));
		r->set_attach_to_screen_rect(Rect2(0, 0, 640, 480));
	}
	void TearDown() override {
		TreeFixture::TearDown();
		memdelete(input);
	}

	static InputProbe *probe(const char *p_name) {
		InputProbe *p = memnew(InputProbe);
		p->set_name(p_name);
		p->set_process_input(true);
		p->set_process_unhandled_input(true);
		p->set_process_unhandled_key_input(true);
		return p;
	}
	Viewport *viewport(const char *p_name, const Rect2 &p_screen, const Size2 &p_size) {
		Viewport *vp = memnew(Viewport);
		vp->set_name(p_name);
		vp->set_size(p_size);
		vp->set_attach_to_screen_rect(p_screen);
		return vp;
	}
	// Root: R1, R2, then a viewport Sub drawn at (10, 20) 200 × 100 with
	// 400 × 200 pixels, holding S1, S2.
	void build() {
		r1 = probe("R1");
		r2 = probe("R2");
		root()->add_child(r1);
		root()->add_child(r2);
		sub = viewport("Sub", Rect2(10, 20, 200, 100), Size2(400, 200));
		root()->add_child(sub);
		s1 = probe("S1");
		s2 = probe("S2");
		sub->add_child(s1);
		sub->add_child(s2);
		take_log();
	}
};

} // namespace

TEST_F(ViewportInputTest, EventsPassInputThenUnhandledPhasesInOrder) {
	build();
	tree->input_event(make_key(KEY_A, true));
	EXPECT_EQ(take_log(), (Log{ "R2 input", "R1 input", "S2 input", "S1 input",
	                          "R2 unhandled", "R1 unhandled", "R2 key", "R1 key",
	                          "S2 unhandled", "S1 unhandled", "S2 key", "S1 key" }));

	// Pointer events arrive in each viewport's own pixels; they never reach
	// the key phase.
	tree->input_event(click_at(Vector2(30, 40)));
	EXPECT_EQ(take_log(), (Log{ "R2 input 30, 40", "R1 input 30, 40", "S2 input 40, 40", "S1 input 40, 40",
	                          "R2 unhandled 30, 40", "R1 unhandled 30, 40", "S2 unhandled 40, 40", "S1 unhandled 40, 40" }));
}

TEST_F(ViewportInputTest, HandledFlagStopsWhereItsOwnerSays) {
	build();
	struct Case {
		const char *who;
		const char *phase;
		Log expected;
	};
	const Log all = { "R2 input", "R1 input", "S2 input", "S1 input",
		"R2 unhandled", "R1 unhandled", "R2 key", "R1 key",
		"S2 unhandled", "S1 unhandled", "S2 key", "S1 key" };
	const Case cases[] = {
		// The root uses the tree's flag: everything after the handler stops,
		// the nested viewport included, and the unhandled phase is skipped.
		{ "R2", "input", { "R2 input" } },
		{ "R1", "unhandled", { "R2 input", "R1 input", "S2 input", "S1 input", "R2 unhandled", "R1 unhandled" } },
		{ "R2", "key", { "R2 input", "R1 input", "S2 input", "S1 input", "R2 unhandled", "R1 unhandled", "R2 key" } },
		// Sub keeps its own flag: the remaining callbacks and the unhandled
		// phases still run, as the tree's flag stays clear.
		{ "S2", "input", all },
		{ "S2", "unhandled", all },
	};
	for (const Case &c : cases) {
		for (InputProbe *p : { r1, r2, s1, s2 }) {
			p->handles = u8(p->get_name()) == c.who ? c.phase : "";
		}
		tree->input_event(make_key(KEY_A, true));
		EXPECT_EQ(take_log(), c.expected) << c.who << " " << c.phase;
		const bool tree_flag = std::string(c.who)[0] == 'R';
		EXPECT_EQ(tree->is_input_handled(), tree_flag) << c.who << " " << c.phase;
		EXPECT_EQ(tree->get_root()->is_input_handled(), tree_flag);
		EXPECT_EQ(sub->is_input_handled(), !tree_flag);
	}
}

TEST_F(ViewportInputTest, PausedTreeSkipsStoppedNodes) {
	build();
	r1->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	tree->set_pause(true);
	take_log();
	tree->input_event(make_key(KEY_A, true));
	EXPECT_EQ(take_log(), (Log{ "R1 input", "R1 unhandled", "R1 key" }));
	tree->set_pause(false);
	take_log();
	tree->input_event(make_key(KEY_A, true));
	EXPECT_EQ(take_log().size(), 12u);
}

TEST_F(ViewportInputTest, WindowInputNeedsAnEnabledViewportOnTheScreen) {
	build();
	root()->remove_child(r1);
	root()->remove_child(r2);
	memdelete(r1);
	memdelete(r2);
	const Log delivered = { "S2 input 40, 40", "S1 input 40, 40", "S2 unhandled 40, 40", "S1 unhandled 40, 40" };

	sub->set_disable_input(true);
	tree->input_event(click_at(Vector2(30, 40)));
	EXPECT_EQ(take_log(), Log{});
	// A script injecting the event is not held back by the switch; the
	// event is taken as being in viewport pixels already.
	sub->input(click_at(Vector2(40, 40)));
	sub->unhandled_input(click_at(Vector2(40, 40)));
	EXPECT_EQ(take_log(), delivered);
	sub->set_disable_input(false);

	sub->set_attach_to_screen_rect(Rect2());
	tree->input_event(click_at(Vector2(30, 40)));
	EXPECT_EQ(take_log(), Log{});
	sub->set_attach_to_screen_rect(Rect2(10, 20, 200, 100));

	// Inside the scene being edited, viewports take no window input.
	Engine::get_singleton()->set_editor_hint(true);
	tree->set_edited_scene_root(sub);
	tree->input_event(click_at(Vector2(30, 40)));
	EXPECT_EQ(take_log(), delivered);
	tree->set_edited_scene_root(root());
	tree->input_event(click_at(Vector2(30, 40)));
	EXPECT_EQ(take_log(), Log{});
	tree->set_edited_scene_root(nullptr);
	Engine::get_singleton()->set_editor_hint(false);

	tree->input_event(click_at(Vector2(30, 40)));
	EXPECT_EQ(take_log(), delivered);
}

TEST_F(ViewportInputTest, WindowPointsBecomeViewportPixels) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Case {
		const char *what;
		Rect2 screen;
		Size2 size;
		bool stretch;
		Vector2 global_canvas_offset;
		Vector2 expected;
	};
	const Case cases[] = {
		{ "not on the screen", Rect2(), Size2(400, 200), false, Vector2(), Vector2(30, 40) },
		{ "scaled twice", Rect2(10, 20, 200, 100), Size2(400, 200), false, Vector2(), Vector2(40, 40) },
		{ "stretched back", Rect2(10, 20, 200, 100), Size2(400, 200), true, Vector2(), Vector2(20, 20) },
		{ "global canvas", Rect2(10, 20, 200, 100), Size2(400, 200), false, Vector2(5, -5), Vector2(35, 45) },
		{ "mirrored", Rect2(10, 20, -200, -100), Size2(400, 200), false, Vector2(), Vector2(-40, -40) },
		// Degenerate rectangles leave the broken axis unscaled or
		// untranslated rather than dividing by zero.
		{ "zero-size rectangle", Rect2(10, 20, 0, 0), Size2(400, 200), false, Vector2(), Vector2(20, 20) },
		{ "zero-width rectangle", Rect2(10, 20, 0, 100), Size2(400, 200), false, Vector2(), Vector2(20, 40) },
		{ "NaN position", Rect2(nan, nan, 200, 100), Size2(400, 200), false, Vector2(), Vector2(60, 80) },
		{ "huge position", Rect2(3e38f, -3e38f, 200, 100), Size2(400, 200), false, Vector2(), Vector2(60, 80) },
		{ "NaN size", Rect2(10, 20, nan, nan), Size2(400, 200), false, Vector2(), Vector2(20, 20) },
		{ "tiny size", Rect2(10, 20, 1e-38f, 1e-38f), Size2(400, 200), false, Vector2(), Vector2(20, 20) },
		// A minimised window: everything collapses, quietly.
		{ "zero viewport, stretched", Rect2(0, 0, 640, 480), Size2(0, 0), true, Vector2(), Vector2(0, 0) },
	};
	input->set_mouse_position(Vector2(30, 40));
	for (const Case &c : cases) {
		Viewport *vp = viewport("V", c.screen, c.size);
		vp->set_size_override(c.stretch, Size2(200, 100));
		vp->set_size_override_stretch(c.stretch);
		vp->set_global_canvas_transform(Transform2D(0, c.global_canvas_offset));
		ErrorCapture errors;
		const Vector2 local = vp->get_mouse_position();
		EXPECT_EQ(local, c.expected) << c.what;
		EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.y)) << c.what;
		vp->warp_mouse(Vector2(8, 8));
		ASSERT_FALSE(input->warps.empty());
		EXPECT_TRUE(std::isfinite(input->warps.back().x) && std::isfinite(input->warps.back().y)) << c.what;
		EXPECT_EQ(errors.count(), 0u) << c.what;
		memdelete(vp);
	}
}

TEST_F(ViewportInputTest, WindowOffsetIsTakenOffButNotPutBackByWarp) {
	OffsetParent *parent = memnew(OffsetParent);
	parent->position = Vector2(100, 50);
	Viewport *vp = viewport("V", Rect2(10, 20, 200, 100), Size2(400, 200));
	parent->add_child(vp);
	InputProbe *p = probe("P");
	vp->add_child(p);
	root()->add_child(parent);
	take_log();

	input->set_mouse_position(Vector2(130, 90));
	EXPECT_EQ(vp->get_mouse_position(), Vector2(40, 40));
	vp->warp_mouse(Vector2(40, 40));
	EXPECT_EQ(input->warps, (std::vector<Vector2>{ Vector2(30, 40) }));

	// Events keep their window position as the global one, and motion is
	// scaled without the offsets; the event passed in is left alone.
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(Vector2(130, 90));
	mm->set_global_position(Vector2(130, 90));
	mm->set_relative(Vector2(3, -1));
	tree->input_event(mm);
	EXPECT_EQ(take_log(), (Log{ "P input 40, 40", "P unhandled 40, 40" }));
	const InputEventMouseMotion *local = Object::cast_to<InputEventMouseMotion>(p->last.ptr());
	ASSERT_NE(local, nullptr);
	EXPECT_EQ(local->get_global_position(), Vector2(130, 90));
	EXPECT_EQ(local->get_relative(), Vector2(6, -2));
	EXPECT_EQ(mm->get_position(), Vector2(130, 90));
	p->last = Ref<InputEvent>();
}

TEST_F(ViewportInputTest, CanvasItemsReadTheMouseInTheirOwnSpace) {
	PlainItem *item = memnew(PlainItem);
	item->xform = Transform2D(0, Vector2(5, 5));
	root()->add_child(item);
	tree->get_root()->set_canvas_transform(Transform2D(0, Vector2(10, 0)));
	input->set_mouse_position(Vector2(30, 40));
	EXPECT_EQ(item->get_global_mouse_position(), Vector2(20, 40));
	EXPECT_EQ(item->get_local_mouse_position(), Vector2(15, 35));
	EXPECT_EQ(Vector2(root()->call("get_mouse_position")), Vector2(30, 40));
}

TEST_F(ViewportInputTest, HandlingOutsideTheTree) {
	Viewport *vp = memnew(Viewport);
	vp->set_handle_input_locally(false);
	{
		ErrorCapture errors;
		vp->input(make_key(KEY_A, true));
		vp->unhandled_input(make_key(KEY_A, true));
		vp->set_input_as_handled();
		EXPECT_FALSE(vp->is_input_handled());
		EXPECT_EQ(errors.errors(), (std::vector<std::string>{ OUTSIDE_TREE, OUTSIDE_TREE, OUTSIDE_TREE,
		                               std::string(OUTSIDE_TREE) + " Returned: false" }));
	}
	// A locally handled flag needs no tree.
	vp->set_handle_input_locally(true);
	{
		ErrorCapture errors;
		EXPECT_FALSE(vp->is_input_handled());
		vp->call("set_input_as_handled");
		EXPECT_TRUE(bool(vp->call("is_input_handled")));
		EXPECT_EQ(errors.count(), 0u);
	}
	memdelete(vp);
}

TEST_F(ViewportInputTest, ScriptInjectionStartsWithAClearLocalFlag) {
	build();
	sub->set_input_as_handled();
	EXPECT_TRUE(sub->is_input_handled());
	sub->call("input", var(make_key(KEY_A, true)));
	EXPECT_EQ(take_log(), (Log{ "S2 input", "S1 input" }));
	EXPECT_FALSE(sub->is_input_handled());
	// The tree's flag is kept: with it set, nothing is delivered.
	tree->set_input_as_handled();
	sub->call("input", var(make_key(KEY_A, true)));
	sub->call("unhandled_input", var(make_key(KEY_A, true)));
	EXPECT_EQ(take_log(), Log{});
}

TEST_F(ViewportInputTest, ScriptInterface) {
	for (const char *m : { "_vp_input", "_vp_input_text", "_vp_unhandled_input", "input", "unhandled_input", "get_camera", "get_mouse_position", "warp_mouse", "set_input_as_handled", "is_input_handled" }) {
		EXPECT_TRUE(ClassDB::has_method("Viewport", m)) << m;
	}
	MethodBind *mb = ClassDB::get_method("Viewport", "warp_mouse");
	ASSERT_NE(mb, nullptr);
	EXPECT_EQ(u8(mb->get_argument_info(0).name), "to_position");
	mb = ClassDB::get_method("Viewport", "input");
	EXPECT_EQ(u8(mb->get_argument_info(0).name), "local_event");
}
