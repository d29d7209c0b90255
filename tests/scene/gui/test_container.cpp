#include "tests/scene/gui/control_fixture.h"

class ContainerTest : public ControlTest {
protected:
	TestContainer *box = nullptr;
	// The container's own lines only.
	Log box_log() {
		Log out;
		for (const std::string &line : take_log()) {
			if (line.compare(0, 4, "Box ") == 0) {
				out.push_back(line);
			}
		}
		return out;
	}
	void SetUp() override {
		ControlTest::SetUp();
		box = make<TestContainer>("Box", root());
		box->connect("sort_children", box, "on_sorted");
		box->set_size(Size2(200, 100));
		frame();
		take_log();
		box->sorts = 0;
	}
};

TEST_F(ContainerTest, ManyChangesInAFrameSortOnce) {
	TestControl *a = make("A", box);
	make("B", box);
	make("C", box);
	EXPECT_EQ(box->sorts, 0);
	frame();
	// One sort for the three children; the first draw of a new child then
	// announces its visibility, which sorts once more. The notification
	// comes first, then the signal for scripts.
	EXPECT_EQ(box_log(), (Log{ "Box sort", "Box sig:sort_children", "Box sort", "Box sig:sort_children" }));
	frame();
	EXPECT_EQ(box->sorts, 2);

	a->set_h_size_flags(Control::SIZE_EXPAND);
	box->set_size(Size2(300, 100));
	box->notification(Control::NOTIFICATION_THEME_CHANGED);
	frame();
	EXPECT_EQ(box_log(), (Log{ "Box sort", "Box sig:sort_children" }));
	box->sorts = 0;

	// Each kind of child change sorts again, once per frame.
	a->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
	frame();
	// A child's minimum size is evaluated in the flush and sorts after it.
	a->set_own_minimum(Size2(10, 10));
	frame();
	frame();
	a->hide();
	frame();
	box->move_child(a, 2);
	frame();
	box->remove_child(a);
	frame();
	EXPECT_EQ(box->sorts, 5);
	memdelete(a);
}

TEST_F(ContainerTest, NonControlChildrenCauseNoSort) {
	Node *plain = named("Plain");
	box->add_child(plain);
	frame();
	EXPECT_EQ(box->sorts, 0);
	EXPECT_FALSE(plain->is_connected("visibility_changed", box, "_child_minsize_changed"));
}

TEST_F(ContainerTest, OutsideTheTreeNothingIsQueuedUntilEntering) {
	TestContainer *loose = make<TestContainer>("Loose");
	loose->sort();
	frame();
	EXPECT_EQ(loose->sorts, 0);
	root()->add_child(loose);
	frame();
	EXPECT_EQ(loose->sorts, 1);

	// Leaving with a sort queued: the queued call finds it outside, and
	// entering again queues a fresh one.
	loose->sort();
	loose->set_size(Size2(1, 1));
	root()->remove_child(loose);
	frame();
	EXPECT_EQ(loose->sorts, 1);
	root()->add_child(loose);
	frame();
	EXPECT_EQ(loose->sorts, 2);
}

TEST_F(ContainerTest, ChildMinimumSizeClimbsToTheContainer) {
	TestControl *a = make("A", box);
	box->connect("minimum_size_changed", box, "on_sorted");
	frame();
	box_log();
	a->set_own_minimum(Size2(50, 60));
	frame();
	// The child's evaluation, the container's sort, then the container's own
	// evaluation (TestContainer answers no minimum size of its own: nothing
	// more is announced).
	EXPECT_EQ(box_log(), (Log{ "Box sort", "Box sig:sort_children" }));
	EXPECT_EQ(text(a->get_combined_minimum_size()), "50, 60");
}

TEST_F(ContainerTest, FitChildInRectHonoursTheSizeFlags) {
	struct Case {
		int h_flags;
		int v_flags;
		Rect2 cell;
		const char *rect;
	} cases[] = {
		{ Control::SIZE_SHRINK_CENTER, Control::SIZE_FILL, Rect2(0, 0, 101, 50), "35, 0, 30, 50" },
		{ Control::SIZE_SHRINK_END | Control::SIZE_SHRINK_CENTER, Control::SIZE_SHRINK_END, Rect2(0, 0, 100, 50), "70, 40, 30, 10" },
		{ Control::SIZE_FILL | Control::SIZE_SHRINK_END, Control::SIZE_EXPAND, Rect2(5, 5, 100, 50), "5, 5, 100, 10" },
		{ 0, Control::SIZE_SHRINK_CENTER, Rect2(5, 5, 100, 51), "5, 25, 30, 10" },
		// A cell smaller than the minimum: the minimum, from the cell's corner.
		{ Control::SIZE_FILL, Control::SIZE_FILL, Rect2(7, 8, 10, 5), "7, 8, 30, 10" },
	};
	for (const Case &k : cases) {
		TestControl *c = make("C", box);
		c->set_own_minimum(Size2(30, 10));
		c->set_h_grow_direction(Control::GROW_DIRECTION_BOTH);
		c->set_v_grow_direction(Control::GROW_DIRECTION_BEGIN);
		c->set_anchors_preset(Control::PRESET_WIDE);
		c->set_rotation(1);
		c->set_scale(Vector2(3, 3));
		c->set_h_size_flags(k.h_flags);
		c->set_v_size_flags(k.v_flags);
		box->fit(c, k.cell);
		EXPECT_EQ(text(c->get_rect()), k.rect) << k.h_flags << " " << k.v_flags;
		for (int side = 0; side < 4; side++) {
			EXPECT_EQ(c->get_anchor(Margin(side)), 0);
		}
		EXPECT_EQ(c->get_rotation(), 0);
		EXPECT_EQ(text(c->get_scale()), "1, 1");
		// Anchored at the corner: a resized container does not move it.
		box->set_size(Size2(400, 300));
		EXPECT_EQ(text(c->get_rect()), k.rect);
		box->set_size(Size2(200, 100));
		memdelete(c);
	}
}

TEST_F(ContainerTest, FitChildInRectRefusesStrangers) {
	TestControl *stranger = make("Stranger", root());
	stranger->set_position(Point2(3, 4));
	ErrorCapture errors;
	box->fit(stranger, Rect2(0, 0, 50, 50));
	box->fit(nullptr, Rect2(0, 0, 50, 50));
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"p_child->get_parent() != this\" is true.", "" },
	                             { "Condition \"!p_child\" is true.", "" },
	                         }));
	EXPECT_EQ(text(stranger->get_rect()), "3, 4, 0, 0");
}

TEST_F(ContainerTest, PlainContainerWarnsWithoutAScript) {
	Container *plain = make<Container>("Plain", root());
	const std::string warning = "Container by itself serves no purpose unless a script configures its children placement behavior.\nIf you don't intend to add a script, use a plain Control node instead.";
	EXPECT_EQ(u8(plain->get_configuration_warning()), warning);
	EXPECT_EQ(u8(box->get_configuration_warning()), "");

	Ref<SceneTestScript> script;
	script.instance();
	plain->set_script(RefPtr(script));
	EXPECT_EQ(u8(plain->get_configuration_warning()), "");

	// The control's own warning comes first.
	Container *quiet = make<Container>("Quiet", root());
	quiet->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
	quiet->set_tooltip("tip");
	EXPECT_EQ(u8(quiet->get_configuration_warning()), "The Hint Tooltip won't be displayed as the control's Mouse Filter is set to \"Ignore\". To solve this, set the Mouse Filter to \"Stop\" or \"Pass\".\n\n" + warning);
}

TEST_F(ContainerTest, ScriptSortsThroughTheSignalAndTheBoundPlacer) {
	TestControl *c = make("C", box);
	c->set_own_minimum(Size2(10, 10));
	frame();
	Variant::CallError ce;
	Variant child = c;
	Variant cell = Rect2(1, 2, 30, 40);
	const Variant *args[] = { &child, &cell };
	box->call("fit_child_in_rect", args, 2, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(text(c->get_rect()), "1, 2, 30, 40");
	EXPECT_EQ(int(ClassDB::get_integer_constant("Container", "NOTIFICATION_SORT_CHILDREN")), 50);
	EXPECT_TRUE(ClassDB::has_signal("Container", "sort_children"));
}
