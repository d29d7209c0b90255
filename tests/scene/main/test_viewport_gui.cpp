// The viewport's GUI over real control trees in a real scene tree: the hit
// test, event propagation with mouse filters and accepted events, mouse
// focus and hover, modal popups, keyboard focus, click focus hand-over, and
// controls removed while an event is routed.

#include "core/input_map.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/main/canvas_layer.h"
#include "tests/core/os/input_test_utils.h"
#include "tests/core/test_utils.h"
#include "tests/scene/engine_test_access.h"
#include "tests/scene/gui/control_fixture.h"

#include <functional>
#include <limits>

namespace {

std::string pt(const Vector2 &p_point) {
	return "(" + u8(String(p_point)) + ")";
}

std::string describe(const Ref<InputEvent> &p_event) {
	if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		return "mb" + std::to_string(mb->get_button_index()) + (mb->is_pressed() ? " down " : " up ") + pt(mb->get_position());
	}
	if (const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr())) {
		return "mm " + pt(mm->get_position()) + " rel " + pt(mm->get_relative());
	}
	if (const InputEventScreenTouch *st = Object::cast_to<InputEventScreenTouch>(p_event.ptr())) {
		return "touch" + std::to_string(st->get_index()) + (st->is_pressed() ? " down " : " up ") + pt(st->get_position());
	}
	if (const InputEventKey *k = Object::cast_to<InputEventKey>(p_event.ptr())) {
		return "key " + std::to_string(k->get_scancode());
	}
	return u8(p_event->get_class());
}

// A control that logs "<name> <what>" for its GUI input, its "gui_input"
// signal and its pointer and focus notifications, with hooks to act from
// inside them.
class GuiProbe : public Control {
	QNCLASS(GuiProbe, Control);

public:
	bool accept_in_input = false;
	bool accept_in_signal = false;
	bool leave_in_input = false;
	std::function<void(int)> on_notification;

	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("_gui_input", "event"), &GuiProbe::_gui_input);
		ClassDB::bind_method(D_METHOD("on_gui_signal", "event"), &GuiProbe::on_gui_signal);
		ClassDB::bind_method(D_METHOD("set_text", "text"), &GuiProbe::set_text);
	}
	void listen() { connect("gui_input", this, "on_gui_signal"); }
	void _gui_input(const Ref<InputEvent> &p_event) {
		gui_log().push_back(u8(get_name()) + " input " + describe(p_event));
		if (accept_in_input) {
			accept_event();
		}
		if (leave_in_input) {
			get_parent()->remove_child(this);
		}
	}
	void on_gui_signal(const Ref<InputEvent> &p_event) {
		gui_log().push_back(u8(get_name()) + " signal " + describe(p_event));
		if (accept_in_signal) {
			accept_event();
		}
	}
	void set_text(const String &p_text) { gui_log().push_back(u8(get_name()) + " text " + u8(p_text)); }
	void _notification(int p_what) {
		const char *what = nullptr;
		switch (p_what) {
			case NOTIFICATION_MOUSE_ENTER:
				what = "enter";
				break;
			case NOTIFICATION_MOUSE_EXIT:
				what = "exit";
				break;
			case NOTIFICATION_FOCUS_ENTER:
				what = "focus_in";
				break;
			case NOTIFICATION_FOCUS_EXIT:
				what = has_focus() ? "focus_out (still focused)" : "focus_out";
				break;
			case NOTIFICATION_MODAL_CLOSE:
				what = "modal_close";
				break;
			case NOTIFICATION_DRAG_BEGIN:
				what = "drag_begin";
				break;
			case NOTIFICATION_DRAG_END:
				what = "drag_end";
				break;
			default:
				return;
		}
		gui_log().push_back(u8(get_name()) + " " + what);
		if (on_notification) {
			on_notification(p_what);
		}
	}
};

// Records the viewport's "gui_focus_changed".
class FocusWatcher : public Object {
	QNCLASS(FocusWatcher, Object);

public:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("changed", "node"), &FocusWatcher::changed);
	}
	void changed(Object *p_node) { gui_log().push_back("focus_changed " + u8(Object::cast_to<Node>(p_node)->get_name())); }
};

class ViewportGuiTest : public ControlTest {
protected:
	InputMap *input_map = nullptr;

	void SetUp() override {
		ControlTest::SetUp();
		// Window and viewport of one size: event positions arrive unscaled.
		root()->set_size(OS::get_singleton()->get_window_size());
		if (!ClassDB::class_exists("GuiProbe")) {
			ClassDB::register_class<GuiProbe>();
			ClassDB::register_class<FocusWatcher>();
		}
		if (!ClassDB::class_exists("InputEventMouseButton")) {
			setup_input_classes();
		}
		if (!InputMap::get_singleton()) {
			input_map = memnew(InputMap);
			input_map->load_default();
		}
		// Controls shown modally in an earlier frame may be closed by a
		// click.
		EngineTestAccess::draw_frame(Engine::get_singleton());
	}
	void TearDown() override {
		ControlTest::TearDown();
		if (input_map) {
			memdelete(input_map);
		}
	}

	GuiProbe *probe(const char *p_name, Node *p_parent, const Rect2 &p_rect, Control::MouseFilter p_filter = Control::MOUSE_FILTER_STOP) {
		GuiProbe *c = make<GuiProbe>(p_name, p_parent);
		c->set_position(p_rect.position);
		c->set_size(p_rect.size);
		c->set_mouse_filter(p_filter);
		return c;
	}
	const Viewport::GUI &gui() { return root()->_gui_get_state(); }

	// Sends one event through the tree; returns whether it ended handled.
	bool send(const Ref<InputEvent> &p_event) {
		tree->input_event(p_event);
		return tree->is_input_handled();
	}
	bool button(const Vector2 &p_pos, bool p_pressed, int p_index = BUTTON_LEFT) {
		Ref<InputEventMouseButton> mb = make_mouse_button(p_index, p_pressed);
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		return send(mb);
	}
	bool motion(const Vector2 &p_pos, int p_mask = 0, const Vector2 &p_relative = Vector2()) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		mm->set_button_mask(p_mask);
		mm->set_relative(p_relative);
		return send(mm);
	}
	bool key(uint32_t p_scancode, uint32_t p_modifiers = 0) {
		return send(make_key(p_scancode, true, p_modifiers));
	}
	bool touch(const Vector2 &p_pos, bool p_pressed, int p_index = 0) {
		Ref<InputEventScreenTouch> st;
		st.instance();
		st->set_index(p_index);
		st->set_position(p_pos);
		st->set_pressed(p_pressed);
		return send(st);
	}
};

// --- hit test ---------------------------------------------------------------

TEST_F(ViewportGuiTest, PressGoesToTopmostControlUnderPointer) {
	// Overlapping roots: the later one in tree order is on top; a child wins
	// over its parent; a higher canvas layer wins whatever the tree order; a
	// top-level control (a subwindow) wins over every root.
	GuiProbe *a = probe("A", root(), Rect2(0, 0, 200, 200));
	GuiProbe *b = probe("B", root(), Rect2(100, 100, 200, 200));
	probe("BChild", b, Rect2(50, 50, 20, 20));
	CanvasLayer *layer = make<CanvasLayer>("Layer");
	layer->set_layer(1);
	root()->add_child(layer);
	root()->move_child(layer, 0);
	probe("High", layer, Rect2(500, 0, 100, 100));
	probe("Low", root(), Rect2(500, 0, 100, 100));
	GuiProbe *sub = probe("Sub", a, Rect2(0, 0, 10, 10));
	sub->set_as_toplevel(true);
	sub->set_position(Vector2(700, 500));

	struct Case {
		Vector2 at;
		const char *expect;
	} cases[] = {
		{ Vector2(50, 50), "A input mb1 down (50, 50)" },
		{ Vector2(120, 120), "B input mb1 down (20, 20)" },
		{ Vector2(160, 165), "BChild input mb1 down (10, 15)" },
		{ Vector2(550, 50), "High input mb1 down (50, 50)" },
		{ Vector2(705, 505), "Sub input mb1 down (5, 5)" },
	};
	for (const Case &c : cases) {
		take_log();
		EXPECT_TRUE(button(c.at, true));
		button(c.at, false);
		ASSERT_FALSE(gui_log().empty()) << u8(String(c.at));
		EXPECT_EQ(gui_log()[0], c.expect);
	}

	// Outside every control: not handled, nothing found, the release
	// reaches nobody.
	take_log();
	EXPECT_FALSE(button(Vector2(400, 500), true));
	EXPECT_EQ(gui().mouse_focus, nullptr);
	EXPECT_FALSE(button(Vector2(400, 500), false));
	EXPECT_EQ(take_log(), Log());
}

TEST_F(ViewportGuiTest, HiddenCollapsedClippedAndIgnoredControlsAreNotFound) {
	GuiProbe *ignore = probe("Ignore", root(), Rect2(0, 0, 100, 100), Control::MOUSE_FILTER_IGNORE);
	GuiProbe *child = probe("Child", ignore, Rect2(10, 10, 20, 20));
	GuiProbe *clip = probe("Clip", root(), Rect2(200, 0, 50, 50));
	GuiProbe *outside = probe("Outside", clip, Rect2(60, 0, 50, 50));
	GuiProbe *zero = probe("Zero", root(), Rect2(400, 0, 100, 100));
	probe("ZeroChild", zero, Rect2(0, 0, 10, 10));

	// The ignoring parent is never found, its child is.
	EXPECT_EQ(root()->_gui_find_control(Vector2(50, 50)), nullptr);
	EXPECT_EQ(root()->_gui_find_control(Vector2(15, 15)), child);
	// Without input clipping a child sticking out is found outside its parent.
	EXPECT_EQ(root()->_gui_find_control(Vector2(270, 10)), outside);
	// Scaled to zero: itself and its branch are gone.
	EXPECT_EQ(root()->_gui_find_control(Vector2(405, 5)), zero->get_child(0));
	zero->set_scale(Vector2(0, 1));
	EXPECT_EQ(root()->_gui_find_control(Vector2(405, 5)), nullptr);
	// Hidden.
	clip->hide();
	EXPECT_EQ(root()->_gui_find_control(Vector2(270, 10)), nullptr);
	EXPECT_EQ(root()->_gui_find_control(Vector2(210, 10)), nullptr);
	// The edges: left and top inside, right and bottom outside.
	EXPECT_EQ(root()->_gui_find_control(Vector2(10, 10)), child);
	EXPECT_EQ(root()->_gui_find_control(Vector2(30, 15)), nullptr);
	EXPECT_EQ(root()->_gui_find_control(Vector2(15, 30)), nullptr);
}

// --- propagation --------------------------------------------------------------

TEST_F(ViewportGuiTest, EventsClimbByMouseFilter) {
	GuiProbe *parent = probe("Parent", root(), Rect2(100, 100, 200, 200));
	GuiProbe *pass = probe("Pass", parent, Rect2(10, 10, 50, 50), Control::MOUSE_FILTER_PASS);
	GuiProbe *stop = probe("Stop", parent, Rect2(100, 100, 50, 50));
	parent->listen();
	pass->listen();

	// PASS: the child, then its parent in the parent's own coordinates; the
	// signal goes before the handler at each level.
	button(Vector2(120, 125), true);
	EXPECT_EQ(take_log(), (Log{ "Pass signal mb1 down (10, 15)", "Pass input mb1 down (10, 15)", "Parent signal mb1 down (20, 25)", "Parent input mb1 down (20, 25)" }));
	button(Vector2(120, 125), false);
	take_log();

	// STOP: the parent never hears of it, except for the wheel.
	button(Vector2(210, 210), true);
	button(Vector2(210, 210), false);
	// The release that ends the sequence moves the hover as well.
	EXPECT_EQ(take_log(), (Log{ "Stop input mb1 down (10, 10)", "Stop input mb1 up (10, 10)", "Pass exit", "Parent exit", "Stop enter" }));
	button(Vector2(210, 210), true, BUTTON_WHEEL_UP);
	EXPECT_EQ(take_log(), (Log{ "Stop input mb4 down (10, 10)", "Parent signal mb4 down (110, 110)", "Parent input mb4 down (110, 110)" }));
	button(Vector2(210, 210), false, BUTTON_WHEEL_UP);
	take_log();

	// Accepting in the signal handler keeps the same control's handler from
	// running and stops the climb; the event ends handled.
	pass->accept_in_signal = true;
	EXPECT_TRUE(button(Vector2(120, 125), true));
	EXPECT_EQ(take_log(), (Log{ "Pass signal mb1 down (10, 15)" }));
	button(Vector2(120, 125), false);
	pass->accept_in_signal = false;
	take_log();

	// A control that leaves the tree in its handler ends the walk.
	pass->leave_in_input = true;
	button(Vector2(120, 125), true);
	EXPECT_EQ(take_log(), (Log{ "Pass signal mb1 down (10, 15)", "Pass input mb1 down (10, 15)" }));
	EXPECT_EQ(gui().mouse_focus, nullptr);
	EXPECT_EQ(gui().last_pressed_control, nullptr);
	button(Vector2(120, 125), false);
	EXPECT_EQ(take_log(), Log());
	memdelete(pass);
}

// --- mouse focus and hover ------------------------------------------------

TEST_F(ViewportGuiTest, MouseFocusHoldsEveryButtonUntilTheLastRelease) {
	probe("A", root(), Rect2(0, 0, 100, 100));
	GuiProbe *b = probe("B", root(), Rect2(200, 0, 100, 100));

	button(Vector2(10, 10), true);
	motion(Vector2(250, 50), BUTTON_MASK_LEFT, Vector2(240, 40));
	// A right press over B while the left holds A adds to A.
	button(Vector2(250, 50), true, BUTTON_RIGHT);
	button(Vector2(250, 50), false);
	EXPECT_EQ(gui().mouse_focus_buttons, 1 << (BUTTON_RIGHT - 1));
	EXPECT_NE(gui().mouse_focus, nullptr);
	button(Vector2(250, 50), false, BUTTON_RIGHT);
	EXPECT_EQ(gui().mouse_focus, nullptr);
	EXPECT_EQ(gui().mouse_focus_buttons, 0);
	EXPECT_EQ(take_log(), (Log{ "A input mb1 down (10, 10)", "A enter", "A input mm (250, 50) rel (240, 40)", "A input mb2 down (250, 50)", "A input mb1 up (250, 50)", "A input mb2 up (250, 50)", "A exit", "B enter" }));
	EXPECT_EQ(gui().hovered_control, b);
}

TEST_F(ViewportGuiTest, HoverEnterAndExitClimbPassingControls) {
	GuiProbe *parent = probe("Parent", root(), Rect2(0, 0, 300, 300));
	probe("Pass", parent, Rect2(0, 0, 100, 100), Control::MOUSE_FILTER_PASS);
	probe("Stop", parent, Rect2(200, 0, 100, 100));

	motion(Vector2(10, 10));
	motion(Vector2(20, 20));
	motion(Vector2(210, 10));
	motion(Vector2(150, 150));
	motion(Vector2(700, 500));
	EXPECT_EQ(take_log(), (Log{ "Pass enter", "Parent enter", "Pass input mm (10, 10) rel (0, 0)", "Parent input mm (10, 10) rel (0, 0)", "Pass input mm (20, 20) rel (0, 0)", "Parent input mm (20, 20) rel (0, 0)", "Pass exit", "Parent exit", "Stop enter", "Stop input mm (10, 10) rel (0, 0)", "Stop exit", "Parent enter", "Parent input mm (150, 150) rel (0, 0)", "Parent exit" }));
	EXPECT_EQ(gui().hovered_control, nullptr);
	EXPECT_FALSE(motion(Vector2(700, 500)));
}

// --- modal popups -------------------------------------------------------------

TEST_F(ViewportGuiTest, ClickOutsideModalClosesItOrIsEaten) {
	GuiProbe *under = probe("Under", root(), Rect2(0, 0, 800, 600));
	GuiProbe *popup = probe("Popup", under, Rect2(0, 0, 100, 100));
	popup->set_as_toplevel(true);
	popup->set_position(Vector2(300, 300));

	// Shown in the frame being drawn: the click is swallowed, the popup stays.
	popup->show_modal();
	EXPECT_TRUE(root()->gui_has_modal_stack());
	EXPECT_EQ(root()->get_modal_stack_top(), popup);
	EXPECT_TRUE(button(Vector2(10, 10), true));
	EXPECT_EQ(take_log(), Log());
	EXPECT_TRUE(popup->is_visible());

	// A frame later: the wheel outside neither closes it nor reaches anyone.
	EngineTestAccess::draw_frame(Engine::get_singleton());
	EXPECT_TRUE(button(Vector2(10, 10), true, BUTTON_WHEEL_DOWN));
	EXPECT_EQ(take_log(), Log());
	EXPECT_TRUE(popup->is_visible());

	// Pass-on-close on (the default): closed, and the click reaches Under.
	EXPECT_TRUE(button(Vector2(10, 10), true));
	EXPECT_EQ(take_log(), (Log{ "Popup modal_close", "Under input mb1 down (10, 10)" }));
	EXPECT_FALSE(popup->is_visible());
	EXPECT_FALSE(root()->gui_has_modal_stack());
	button(Vector2(10, 10), false);
	take_log();

	// Off: the click that closed it goes nowhere else.
	popup->show_modal();
	EngineTestAccess::draw_frame(Engine::get_singleton());
	popup->set_pass_on_modal_close_click(false);
	EXPECT_TRUE(button(Vector2(10, 10), true));
	EXPECT_EQ(take_log(), (Log{ "Popup modal_close" }));
	button(Vector2(10, 10), false);

	// Exclusive: eaten, still open; a click inside reaches the popup.
	popup->show_modal(true);
	EngineTestAccess::draw_frame(Engine::get_singleton());
	take_log();
	EXPECT_TRUE(button(Vector2(10, 10), true));
	EXPECT_TRUE(popup->is_visible());
	button(Vector2(310, 320), true);
	EXPECT_EQ(take_log(), (Log{ "Popup input mb1 down (10, 20)" }));
	button(Vector2(310, 320), false);

	// Hovering outside an open popup hovers nothing.
	take_log();
	motion(Vector2(10, 10));
	EXPECT_EQ(gui().hovered_control, nullptr);
}

TEST_F(ViewportGuiTest, UiCancelClosesTopModalAfterFocusOwnerDeclines) {
	GuiProbe *field = probe("Field", root(), Rect2(0, 0, 100, 100));
	field->set_focus_mode(Control::FOCUS_ALL);
	field->grab_focus();
	GuiProbe *popup = probe("Popup", root(), Rect2(0, 0, 100, 100));
	popup->set_as_toplevel(true);
	popup->show_modal();
	take_log();

	EXPECT_TRUE(key(KEY_ESCAPE));
	EXPECT_EQ(take_log(), (Log{ "Field input key " + std::to_string(KEY_ESCAPE), "Popup modal_close" }));
	EXPECT_FALSE(popup->is_visible());
	// The focus owner before the popup still has the focus.
	EXPECT_TRUE(field->has_focus());

	// Exclusive popups stay; the key goes on unhandled.
	popup->show_modal(true);
	EXPECT_FALSE(key(KEY_ESCAPE));
	EXPECT_TRUE(popup->is_visible());
}

TEST_F(ViewportGuiTest, ModalStackHandsSavedFocusUpAndBack) {
	GuiProbe *field = probe("Field", root(), Rect2(0, 0, 10, 10));
	field->set_focus_mode(Control::FOCUS_ALL);
	GuiProbe *a = probe("A", root(), Rect2(0, 0, 10, 10));
	GuiProbe *b = probe("B", root(), Rect2(0, 0, 10, 10));
	a->set_as_toplevel(true);
	b->set_as_toplevel(true);
	a->set_focus_mode(Control::FOCUS_ALL);

	field->grab_focus();
	a->show_modal();
	a->grab_focus();
	b->show_modal();
	EXPECT_TRUE(root()->_gui_is_modal_on_top(b));
	// Removing A (not the top) gives its saved owner to B...
	a->hide();
	EXPECT_FALSE(a->has_focus());
	// ...so closing B gives the focus back to the field focused before A.
	b->hide();
	EXPECT_TRUE(field->has_focus());
	EXPECT_FALSE(root()->gui_has_modal_stack());
}

// --- keyboard focus -----------------------------------------------------------

TEST_F(ViewportGuiTest, FocusIsUniqueAndMovesByTabAndArrows) {
	FocusWatcher watcher;
	root()->connect("gui_focus_changed", &watcher, "changed");
	GuiProbe *a = probe("A", root(), Rect2(0, 0, 50, 50));
	GuiProbe *b = probe("B", a, Rect2(0, 60, 50, 50));
	GuiProbe *c = probe("C", a, Rect2(60, 60, 50, 50));
	for (GuiProbe *p : { a, b, c }) {
		p->set_focus_mode(Control::FOCUS_ALL);
	}
	b->set_focus_neighbour(MARGIN_RIGHT, NodePath("../C"));

	a->grab_focus();
	a->grab_focus();
	EXPECT_EQ(take_log(), (Log{ "focus_changed A", "A focus_in" }));

	// Tab: the key goes to the focus owner first, then moves the focus.
	EXPECT_TRUE(key(KEY_TAB));
	EXPECT_EQ(take_log(), (Log{ "A input key " + std::to_string(KEY_TAB), "A focus_out", "focus_changed B", "B focus_in" }));
	// An arrow with a modifier held does not move it; without, it does.
	EXPECT_FALSE(key(KEY_RIGHT, KEY_MASK_SHIFT));
	EXPECT_TRUE(b->has_focus());
	EXPECT_TRUE(key(KEY_RIGHT));
	EXPECT_TRUE(c->has_focus());
	EXPECT_EQ(root()->_gui_get_focus_owner(), c);

	// A focused control accepting the key keeps it.
	c->accept_in_input = true;
	EXPECT_TRUE(key(KEY_TAB));
	EXPECT_TRUE(c->has_focus());

	// Text input goes to the focus owner.
	take_log();
	tree->input_text("hi");
	EXPECT_EQ(take_log(), (Log{ "C text hi" }));

	// Focus in a second viewport removes it from the first.
	Viewport *second = make<Viewport>("Second", root());
	GuiProbe *d = probe("D", second, Rect2(0, 0, 10, 10));
	d->set_focus_mode(Control::FOCUS_ALL);
	d->grab_focus();
	EXPECT_FALSE(c->has_focus());
	EXPECT_EQ(root()->_gui_get_focus_owner(), nullptr);
	EXPECT_EQ(take_log(), (Log{ "C focus_out", "D focus_in" }));
}

TEST_F(ViewportGuiTest, LeftClickGivesFocusToFirstFocusableAncestor) {
	GuiProbe *panel = probe("Panel", root(), Rect2(0, 0, 200, 200));
	panel->set_focus_mode(Control::FOCUS_CLICK);
	probe("Label", panel, Rect2(0, 0, 50, 50), Control::MOUSE_FILTER_PASS);
	probe("Blocker", panel, Rect2(100, 100, 50, 50));

	button(Vector2(110, 110), true);
	button(Vector2(110, 110), false);
	EXPECT_FALSE(panel->has_focus());
	button(Vector2(10, 10), true, BUTTON_RIGHT);
	button(Vector2(10, 10), false, BUTTON_RIGHT);
	EXPECT_FALSE(panel->has_focus());
	button(Vector2(10, 10), true);
	EXPECT_TRUE(panel->has_focus());
}

// --- click focus, touch, clean-up -------------------------------------------------

TEST_F(ViewportGuiTest, GrabClickFocusMovesHeldButtonsNextFlush) {
	probe("A", root(), Rect2(0, 0, 100, 100));
	GuiProbe *b = probe("B", root(), Rect2(200, 0, 100, 100));

	// Nothing held: nothing happens.
	b->grab_click_focus();
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(take_log(), Log());

	button(Vector2(10, 10), true);
	button(Vector2(10, 10), true, BUTTON_MIDDLE);
	motion(Vector2(220, 30), BUTTON_MASK_LEFT | BUTTON_MASK_MIDDLE);
	take_log();
	b->grab_click_focus();
	MessageQueue::get_singleton()->flush();
	MessageQueue::get_singleton()->flush();
	// Releases to the old control at once, presses to the grabber deferred.
	EXPECT_EQ(take_log(), (Log{ "A input mb1 up (220, 30)", "A input mb3 up (220, 30)", "B input mb1 down (20, 30)", "B input mb3 down (20, 30)" }));
	EXPECT_EQ(gui().mouse_focus, b);
	button(Vector2(220, 30), false);
	button(Vector2(220, 30), false, BUTTON_MIDDLE);
	EXPECT_EQ(take_log(), (Log{ "B input mb1 up (20, 30)", "B input mb3 up (20, 30)" }));
}

TEST_F(ViewportGuiTest, TouchReleaseGoesToLastPressedControlForIndexZeroOnly) {
	probe("A", root(), Rect2(0, 0, 100, 100));
	probe("B", root(), Rect2(200, 0, 100, 100));
	button(Vector2(10, 10), true);
	button(Vector2(10, 10), false);
	take_log();
	EXPECT_TRUE(touch(Vector2(210, 10), true));
	EXPECT_FALSE(touch(Vector2(210, 10), false, 1));
	EXPECT_TRUE(touch(Vector2(250, 10), false, 0));
	// The release is placed by the last hit test's transform (B's).
	EXPECT_EQ(take_log(), (Log{ "B input touch0 down (10, 10)", "A input touch0 up (50, 10)" }));
}

TEST_F(ViewportGuiTest, ReleaseConsumedByInputPhaseClearsOnlyItsBit) {
	GuiProbe *a = probe("A", root(), Rect2(0, 0, 100, 100));
	button(Vector2(10, 10), true);
	// The viewport's own "_input" phase handles the release.
	root()->set_input_as_handled();
	Ref<InputEventMouseButton> up = make_mouse_button(BUTTON_LEFT, false);
	root()->input(up);
	EXPECT_EQ(gui().mouse_focus_buttons, 0);
	EXPECT_EQ(gui().mouse_focus, a);
}

// --- removal while routing, and the drop operations ---------------------------

TEST_F(ViewportGuiTest, ControlsFreedMidEventAreForgotten) {
	GuiProbe *panel = probe("Panel", root(), Rect2(0, 0, 200, 200));
	panel->set_focus_mode(Control::FOCUS_ALL);
	GuiProbe *child = probe("Child", panel, Rect2(0, 0, 50, 50), Control::MOUSE_FILTER_PASS);
	GuiProbe *other = probe("Other", root(), Rect2(300, 0, 50, 50));

	// The focus grab on the way frees the control that was pressed.
	panel->on_notification = [&](int p_what) {
		if (p_what == Control::NOTIFICATION_FOCUS_ENTER && child) {
			memdelete(child);
			child = nullptr;
		}
	};
	EXPECT_TRUE(button(Vector2(10, 10), true));
	EXPECT_EQ(gui().mouse_focus, nullptr);
	EXPECT_EQ(gui().last_pressed_control, nullptr);
	EXPECT_FALSE(button(Vector2(10, 10), false));
	EXPECT_EQ(take_log(), (Log{ "Panel focus_in" }));
	panel->on_notification = nullptr;

	// Leaving the hovered control frees the one about to be entered.
	motion(Vector2(10, 10));
	panel->on_notification = [&](int p_what) {
		if (p_what == Control::NOTIFICATION_MOUSE_EXIT && other) {
			memdelete(other);
			other = nullptr;
		}
	};
	take_log();
	motion(Vector2(310, 10));
	EXPECT_EQ(gui().hovered_control, nullptr);
	EXPECT_EQ(take_log(), (Log{ "Panel exit" }));
	panel->on_notification = nullptr;

	// Hiding the hovered, focused control forgets both without an exit.
	motion(Vector2(10, 10));
	take_log();
	panel->hide();
	EXPECT_EQ(gui().hovered_control, nullptr);
	EXPECT_EQ(root()->_gui_get_focus_owner(), nullptr);
	EXPECT_EQ(take_log(), (Log{ "Panel focus_out" }));
}

TEST_F(ViewportGuiTest, DisablingInputDropsMouseFocusAndHover) {
	ProjectSettings::get_singleton()->set_setting("gui/common/drop_mouse_on_gui_input_disabled", true);
	GuiProbe *a = probe("A", root(), Rect2(0, 0, 100, 100));

	// Nothing held or hovered: nothing to drop, and nothing reported.
	{
		ErrorCapture errors;
		root()->set_disable_input(true);
		root()->set_disable_input(false);
		EXPECT_TRUE(errors.records.empty());
	}

	motion(Vector2(10, 10));
	button(Vector2(10, 10), true);
	button(Vector2(10, 10), true, BUTTON_MIDDLE);
	button(Vector2(10, 10), true, BUTTON_WHEEL_UP);
	take_log();
	root()->set_disable_input(true);
	// Releases of buttons 1 and 3 only, to the control alone, then its exit.
	const std::string at = pt(a->get_local_mouse_position());
	EXPECT_EQ(take_log(), (Log{ "A input mb1 up " + at, "A input mb3 up " + at, "A exit" }));
	EXPECT_EQ(gui().mouse_focus, nullptr);
	EXPECT_EQ(gui().mouse_focus_buttons, 0);
	EXPECT_EQ(gui().hovered_control, nullptr);
}

TEST_F(ViewportGuiTest, ForcedDragEndsAtNextPressWithButtonsHeld) {
	GuiProbe *a = probe("A", root(), Rect2(0, 0, 100, 100));
	probe("B", root(), Rect2(200, 0, 100, 100));
	button(Vector2(10, 10), true);
	take_log();

	{
		ErrorCapture errors;
		root()->_gui_force_drag(a, Variant(), nullptr);
		ASSERT_EQ(errors.records.size(), 1u);
		EXPECT_EQ(errors.records[0].message, "Drag data must be a value.");
		EXPECT_FALSE(root()->gui_is_dragging());
	}
	root()->_gui_force_drag(a, 42, nullptr);
	EXPECT_TRUE(root()->gui_is_dragging());
	EXPECT_EQ(root()->gui_get_drag_data(), Variant(42));
	// The held buttons left with the mouse focus.
	EXPECT_EQ(gui().mouse_focus, nullptr);
	EXPECT_EQ(gui().mouse_focus_buttons, 0);
	// The next press is routed to the control under the pointer and ends
	// the drag.
	button(Vector2(210, 10), true);
	EXPECT_FALSE(root()->gui_is_dragging());
	EXPECT_EQ(root()->gui_get_drag_data(), Variant());
	EXPECT_EQ(take_log(), (Log{ "A drag_begin", "B drag_begin", "B input mb1 down (10, 10)", "A drag_end", "B drag_end" }));
}

TEST_F(ViewportGuiTest, NonFiniteAndOddEventsAreHarmless) {
	probe("A", root(), Rect2(0, 0, 100, 100));
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	for (const Vector2 &p : { Vector2(nan, nan), Vector2(inf, -inf), Vector2(1e30, 1e30) }) {
		EXPECT_FALSE(button(p, true));
		EXPECT_FALSE(button(p, false));
		motion(p, BUTTON_MASK_LEFT, p);
	}
	for (int index : { 0, -3, 33, 1000 }) {
		button(Vector2(10, 10), true, index);
		button(Vector2(10, 10), false, index);
	}
	EXPECT_EQ(gui().mouse_focus, nullptr);
	EXPECT_EQ(gui().mouse_focus_buttons, 0);
}

} // namespace
