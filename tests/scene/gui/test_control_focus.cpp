#include "tests/scene/gui/control_fixture.h"

// A top-level window T holding A (all), B (click), C (all) with D (all)
// below C, and a hidden E (all) last.
class FocusTest : public ControlTest {
protected:
	TestControl *t = nullptr, *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
	void SetUp() override {
		ControlTest::SetUp();
		t = make("T", root());
		t->set_as_toplevel(true);
		a = make("A", t);
		b = make("B", t);
		c = make("C", t);
		d = make("D", c);
		e = make("E", t);
		e->hide();
		a->set_focus_mode(Control::FOCUS_ALL);
		b->set_focus_mode(Control::FOCUS_CLICK);
		c->set_focus_mode(Control::FOCUS_ALL);
		d->set_focus_mode(Control::FOCUS_ALL);
		e->set_focus_mode(Control::FOCUS_ALL);
	}
	static std::string name(const Control *p_control) { return p_control ? u8(p_control->get_name()) : "null"; }
};

TEST_F(FocusTest, TreeOrderSkipsClickOnlyAndWrapsInsideTheWindow) {
	EXPECT_EQ(name(a->find_next_valid_focus()), "C");
	EXPECT_EQ(name(c->find_next_valid_focus()), "D");
	EXPECT_EQ(name(d->find_next_valid_focus()), "A");
	EXPECT_EQ(name(b->find_next_valid_focus()), "C");
	EXPECT_EQ(name(d->find_prev_valid_focus()), "C");
	EXPECT_EQ(name(c->find_prev_valid_focus()), "A");
	// Backwards from the first child: the window is not focusable, so the
	// walk goes on from its deepest last control.
	EXPECT_EQ(name(a->find_prev_valid_focus()), "D");
	t->set_focus_mode(Control::FOCUS_ALL);
	EXPECT_EQ(name(a->find_prev_valid_focus()), "T");
	EXPECT_EQ(name(d->find_next_valid_focus()), "T");
}

TEST_F(FocusTest, TheOnlyFocusableControlFindsItselfUnlessClickOnly) {
	c->set_focus_mode(Control::FOCUS_NONE);
	d->set_focus_mode(Control::FOCUS_NONE);
	EXPECT_EQ(name(a->find_next_valid_focus()), "A");
	EXPECT_EQ(name(a->find_prev_valid_focus()), "A");
	a->set_focus_mode(Control::FOCUS_CLICK);
	EXPECT_EQ(name(a->find_next_valid_focus()), "null");
	EXPECT_EQ(name(a->find_prev_valid_focus()), "null");
}

TEST_F(FocusTest, HiddenControlWalksTheCycleOnceAndStops) {
	a->set_focus_mode(Control::FOCUS_CLICK);
	c->set_focus_mode(Control::FOCUS_CLICK);
	d->set_focus_mode(Control::FOCUS_CLICK);
	// E is outside every walk of its own window: it must not go round for
	// ever.
	EXPECT_EQ(name(e->find_next_valid_focus()), "null");
	EXPECT_EQ(name(e->find_prev_valid_focus()), "null");
	a->set_focus_mode(Control::FOCUS_ALL);
	EXPECT_EQ(name(e->find_next_valid_focus()), "A");
	EXPECT_EQ(name(e->find_prev_valid_focus()), "A");
}

TEST_F(FocusTest, ExplicitPaths) {
	// A click-only control named explicitly takes the focus.
	a->set_focus_next(NodePath("../B"));
	EXPECT_EQ(name(a->find_next_valid_focus()), "B");
	// An invisible one falls back to the walk.
	a->set_focus_next(NodePath("../E"));
	EXPECT_EQ(name(a->find_next_valid_focus()), "C");
	a->set_focus_previous(NodePath("../C/D"));
	EXPECT_EQ(name(a->find_prev_valid_focus()), "D");

	ErrorCapture errors;
	a->set_focus_next(NodePath("../Missing"));
	EXPECT_EQ(name(a->find_next_valid_focus()), "null");
	EXPECT_EQ(errors.count(), 1u);

	Node *plain = named("Plain");
	t->add_child(plain);
	errors.clear();
	a->set_focus_next(NodePath("../Plain"));
	a->set_focus_previous(NodePath("../Plain"));
	a->set_focus_neighbour(MARGIN_LEFT, NodePath("../Plain"));
	EXPECT_EQ(name(a->find_next_valid_focus()), "null");
	EXPECT_EQ(name(a->find_prev_valid_focus()), "null");
	EXPECT_EQ(name(a->_get_focus_neighbour(MARGIN_LEFT)), "null");
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!c\" is true. Returned: nullptr", "Next focus node is not a control: Plain." },
	                             { "Condition \"!c\" is true. Returned: nullptr", "Previous focus node is not a control: Plain." },
	                             { "Condition \"!c\" is true. Returned: nullptr", "Neighbor focus node is not a control: Plain." },
	                         }));
}

TEST_F(FocusTest, ExplicitNeighbourChainsEndAfter512Hops) {
	b->set_focus_neighbour(MARGIN_RIGHT, NodePath("../E"));
	EXPECT_EQ(name(b->_get_focus_neighbour(MARGIN_RIGHT)), "null");
	// E and a hidden twin name each other: a loop of invisible controls.
	TestControl *f = make("F", t);
	f->hide();
	e->set_focus_neighbour(MARGIN_RIGHT, NodePath("../F"));
	f->set_focus_neighbour(MARGIN_RIGHT, NodePath("../E"));
	EXPECT_EQ(name(b->_get_focus_neighbour(MARGIN_RIGHT)), "null");
	a->set_focus_neighbour(MARGIN_TOP, NodePath("../B"));
	EXPECT_EQ(name(a->_get_focus_neighbour(MARGIN_TOP)), "B");

	ErrorCapture errors;
	EXPECT_EQ(a->_get_focus_neighbour(Margin(4)), nullptr);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Index (int)p_margin = 4 is out of bounds (4 = 4).", "" } }));
}
