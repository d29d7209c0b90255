#include "scene/main/canvas_layer.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/style_box.h"
#include "tests/scene/gui/control_fixture.h"
#include "tests/scene/resources/font_double.h"
#include "tests/scene/resources/scene_test_fixture.h"

#include <algorithm>
#include <set>

// Theme lookups through a control's overrides, its owners' themes, the
// project theme and the default theme, and how theme changes reach the
// controls.
class ControlThemeTest : public ControlTest {
protected:
	Ref<Theme> default_theme;
	Ref<Theme> project;

	void SetUp() override {
		ControlTest::SetUp();
		// Registered as creatable before its first object, which would enter
		// the class without a way to make it by name.
		register_test_font();
		default_theme.instance();
		Theme::set_default(default_theme);
	}
	void TearDown() override {
		clear_default_theme();
		default_theme.unref();
		project.unref();
		ControlTest::TearDown();
	}
	void use_project_theme() {
		project.instance();
		Theme::set_project_default(project);
	}
	static Ref<Theme> theme_with_color(const char *p_name, const char *p_type, const Color &p_color) {
		Ref<Theme> t;
		t.instance();
		t->set_color(p_name, p_type, p_color);
		return t;
	}
	// Log lines of one kind, in order.
	static Log only(const Log &p_log, const std::string &p_suffix) {
		Log out;
		for (const std::string &line : p_log) {
			if (line.size() >= p_suffix.size() && line.compare(line.size() - p_suffix.size(), p_suffix.size(), p_suffix) == 0) {
				out.push_back(line);
			}
		}
		return out;
	}
};

static const Color RED(1, 0, 0);
static const Color GREEN(0, 1, 0);
static const Color BLUE(0, 0, 1);
static const Color GREY(0.5, 0.5, 0.5);

// --- where a lookup finds its item ---

TEST_F(ControlThemeTest, LookupOrderOverrideOwnersProjectDefault) {
	use_project_theme();
	TestControl *top = make("Top", root());
	TestControl *mid = make("Mid", top);
	PlainItem *between = make<PlainItem>("Between", mid);
	TestControl *leaf = make("Leaf", between);

	default_theme->set_color("c", "TestControl", GREY);
	EXPECT_EQ(leaf->get_color("c"), GREY);
	project->set_color("c", "TestControl", BLUE);
	EXPECT_EQ(leaf->get_color("c"), BLUE);

	// An owner's entry for a general type beats the project's entry for the
	// exact class; the theme reaches through the plain canvas item.
	top->set_theme(theme_with_color("c", "Control", GREEN));
	EXPECT_EQ(leaf->get_color("c"), GREEN);
	EXPECT_TRUE(leaf->has_color("c"));

	// The nearest owner first, then the owner above it.
	mid->set_theme(theme_with_color("other", "Node", RED));
	EXPECT_EQ(leaf->get_color("c"), GREEN);
	EXPECT_EQ(leaf->get_color("other"), RED);

	// The own override wins for the own class and the empty type only.
	leaf->add_color_override("c", RED);
	EXPECT_EQ(leaf->get_color("c"), RED);
	EXPECT_EQ(leaf->get_color("c", "TestControl"), RED);
	EXPECT_EQ(leaf->get_color("c", "Button"), Color(0, 0, 0, 1));
	EXPECT_EQ(leaf->get_color("c", "Control"), GREEN);
	EXPECT_TRUE(leaf->has_color_override("c"));
	EXPECT_FALSE(leaf->has_color_override("other"));

	// The walk goes on from an owner only through a parent control.
	PlainItem *plain = make<PlainItem>("Plain", top);
	TestControl *inner = make("Inner", plain);
	TestControl *inner_leaf = make("InnerLeaf", inner);
	inner->set_theme(theme_with_color("other", "Control", RED));
	EXPECT_EQ(inner_leaf->get_color("other"), RED);
	EXPECT_EQ(inner_leaf->get_color("c"), BLUE);

	// Cleared themes fall back to the project theme again.
	mid->set_theme(Ref<Theme>());
	top->set_theme(Ref<Theme>());
	leaf->remove_color_override("c");
	EXPECT_EQ(leaf->get_color("c"), BLUE);
}

TEST_F(ControlThemeTest, NothingDefinedGivesTheKindsDefaults) {
	TestControl *c = make("C", root());
	Ref<StyleBoxEmpty> style;
	style.instance();
	Theme::set_default_style(style);
	EXPECT_EQ(c->get_constant("none"), 0);
	EXPECT_EQ(c->get_color("none"), Color(0, 0, 0, 1));
	EXPECT_EQ(c->get_stylebox("none"), Ref<StyleBox>(style));
	EXPECT_TRUE(c->get_icon("none").is_null());
	EXPECT_TRUE(c->get_font("none").is_null());
	EXPECT_TRUE(c->get_theme_default_font().is_null());
	for (bool has : { c->has_icon("none"), c->has_stylebox("none"), c->has_font("none"), c->has_color("none"), c->has_constant("none"), c->has_shader("none") }) {
		EXPECT_FALSE(has);
	}

	// Without a default theme the process-wide defaults still answer.
	Theme::set_default(Ref<Theme>());
	EXPECT_EQ(c->get_stylebox("none"), Ref<StyleBox>(style));
	EXPECT_EQ(c->get_color("none"), Color(0, 0, 0, 1));
}

TEST_F(ControlThemeTest, EveryKindFollowsTheSameWalk) {
	Ref<StyleBoxEmpty> style;
	style.instance();
	Ref<TestFont> font;
	font.instance();
	Ref<Texture> icon = memnew(ImageTexture);
	Ref<Theme> t;
	t.instance();
	t->set_stylebox("s", "Control", style);
	t->set_font("f", "Control", font);
	t->set_icon("i", "Control", icon);
	t->set_constant("k", "Control", 7);

	TestControl *owner = make("Owner", root());
	TestControl *c = make("C", owner);
	owner->set_theme(t);
	EXPECT_EQ(c->get_stylebox("s"), Ref<StyleBox>(style));
	EXPECT_EQ(c->get_font("f"), Ref<Font>(font));
	EXPECT_EQ(c->get_icon("i"), icon);
	EXPECT_EQ(c->get_constant("k"), 7);
	EXPECT_TRUE(c->has_stylebox("s") && c->has_font("f") && c->has_icon("i") && c->has_constant("k"));

	// A theme with its own default font has every font, and is the default
	// font of the controls below it.
	Ref<TestFont> other;
	other.instance();
	t->set_default_theme_font(other);
	EXPECT_TRUE(c->has_font("anything"));
	EXPECT_EQ(c->get_font("anything"), Ref<Font>(other));
	EXPECT_EQ(c->get_theme_default_font(), Ref<Font>(other));

	// The generic walk gives the same answers.
	List<StringName> types;
	types.push_back("TestControl");
	types.push_back("Control");
	EXPECT_EQ(Control::get_theme_item_in_types<int>(owner, Theme::DATA_TYPE_CONSTANT, "k", types), 7);
	EXPECT_EQ(Control::get_theme_item_in_types<Ref<StyleBox>>(owner, Theme::DATA_TYPE_STYLEBOX, "s", types), Ref<StyleBox>(style));
	EXPECT_TRUE(Control::has_theme_item_in_types(owner, Theme::DATA_TYPE_ICON, "i", types));
	EXPECT_FALSE(Control::has_theme_item_in_types(owner, Theme::DATA_TYPE_ICON, "s", types));
}

TEST_F(ControlThemeTest, EmptyTypeListIsAnError) {
	List<StringName> none;
	ErrorCapture capture;
	EXPECT_EQ(Control::get_theme_item_in_types<Color>(nullptr, Theme::DATA_TYPE_COLOR, "c", none), Color(0, 0, 0, 1));
	EXPECT_EQ(Control::get_theme_item_in_types<int>(nullptr, Theme::DATA_TYPE_CONSTANT, "c", none), 0);
	EXPECT_TRUE(Control::get_theme_item_in_types<Ref<Font>>(nullptr, Theme::DATA_TYPE_FONT, "c", none).is_null());
	EXPECT_FALSE(Control::has_theme_item_in_types(nullptr, Theme::DATA_TYPE_COLOR, "c", none));
	ASSERT_EQ(capture.count(), 4u);
	for (const ErrorRecord &r : capture.records) {
		EXPECT_EQ(r.message, "At least one theme type must be specified.");
		EXPECT_EQ(r.error.rfind("Condition \"p_theme_types.size() == 0\" is true. Returned: ", 0), 0u) << r.error;
	}
}

// --- variations ---

TEST_F(ControlThemeTest, VariationComesFirstThenItsBasesThenTheClassChain) {
	default_theme->set_type_variation("Inner", "TestControl");
	default_theme->set_type_variation("Outer", "Inner");
	TestControl *owner = make("Owner", root());
	TestControl *c = make("C", owner);
	Ref<Theme> t;
	t.instance();
	owner->set_theme(t);
	c->set_theme_type_variation("Outer");

	struct Case {
		const char *type;
		int value;
	} cases[] = {
		{ "Object", 1 },
		{ "Control", 2 },
		{ "TestControl", 3 },
		{ "Inner", 4 },
		{ "Outer", 5 },
	};
	// Each more specific type set in turn wins over those set before.
	for (const Case &k : cases) {
		t->set_constant("k", k.type, k.value);
		EXPECT_EQ(c->get_constant("k"), k.value) << k.type;
		EXPECT_EQ(c->get_constant("k", "Outer"), k.value) << k.type;
	}
	// Another type skips the variation: the class chain of that type only.
	EXPECT_EQ(c->get_constant("k", "Control"), 2);
	EXPECT_EQ(c->get_constant("k", "NoSuchType"), 0);

	// The variation name consults the own overrides, another type does not.
	c->add_constant_override("k", 9);
	EXPECT_EQ(c->get_constant("k", "Outer"), 9);
	EXPECT_EQ(c->get_constant("k", "Inner"), 4);
}

TEST_F(ControlThemeTest, ProjectThemeDeclaresTheChainWhenItKnowsTheVariation) {
	use_project_theme();
	default_theme->set_type_variation("V", "Label");
	project->set_type_variation("V", "P");
	project->set_type_variation("P", "TestControl");
	TestControl *c = make("C", root());
	c->set_theme_type_variation("V");
	default_theme->set_constant("k", "P", 3);
	default_theme->set_constant("k", "Label", 4);
	// V, P, TestControl, ...: the project's bases, tried in the default theme too.
	EXPECT_EQ(c->get_constant("k"), 3);

	project->clear_type_variation("V");
	EXPECT_EQ(c->get_constant("k"), 4);
}

TEST_F(ControlThemeTest, CyclicVariationBasesEndTheChain) {
	default_theme->set_type_variation("A", "B");
	default_theme->set_type_variation("B", "A");
	TestControl *c = make("C", root());
	c->set_theme_type_variation("A");
	default_theme->set_constant("k", "Control", 5);
	EXPECT_EQ(c->get_constant("k"), 5);
	default_theme->set_constant("k", "B", 6);
	EXPECT_EQ(c->get_constant("k"), 6);
}

TEST_F(ControlThemeTest, ShadersUseTheTypeAndItsClassesOnly) {
	Ref<Resource> own, in_owner, in_default;
	own.instance();
	in_owner.instance();
	in_default.instance();
	TestControl *owner = make("Owner", root());
	TestControl *c = make("C", owner);
	Ref<Theme> t;
	t.instance();
	t->set_shader("s", "Control", in_owner);
	owner->set_theme(t);
	c->add_shader_override("s", own);
	c->set_theme_type_variation("V");

	EXPECT_EQ(c->get_shader("s"), own);
	EXPECT_EQ(c->get_shader("s", "TestControl"), own);
	// The variation does not reach the override, and has no class chain.
	EXPECT_TRUE(c->get_shader("s", "V").is_null());
	EXPECT_FALSE(c->has_shader("s", "V"));
	t->set_shader("s", "V", in_owner);
	EXPECT_EQ(c->get_shader("s", "V"), in_owner);
	// Owners try the class ancestors; the default theme the type alone.
	EXPECT_TRUE(c->get_shader("s", "NoClass").is_null());
	EXPECT_EQ(c->get_shader("s", "Container"), in_owner);
	default_theme->set_shader("d", "Control", in_default);
	EXPECT_TRUE(c->get_shader("d", "Container").is_null());
	EXPECT_FALSE(c->has_shader("d", "Container"));
	default_theme->set_shader("d", "Container", in_default);
	EXPECT_EQ(c->get_shader("d", "Container"), in_default);
	EXPECT_TRUE(c->has_shader("d", "Container"));
}

// --- overrides ---

TEST_F(ControlThemeTest, OverrideResourcesKeepOneCountedConnection) {
	TestControl *c = make("C", root());
	Ref<StyleBoxEmpty> style;
	style.instance();
	c->add_style_override("a", style);
	c->add_style_override("b", style);
	List<Object::Connection> connections;
	style->get_signal_connection_list("changed", &connections);
	ASSERT_EQ(connections.size(), 1);
	EXPECT_EQ(u8(connections.front()->get().method), "_override_changed");

	take_log();
	style->emit_changed();
	EXPECT_EQ(only(take_log(), "theme_changed"), (Log{ "C theme_changed" }));

	// One name gone: still connected.
	c->remove_stylebox_override("a");
	connections.clear();
	style->get_signal_connection_list("changed", &connections);
	EXPECT_EQ(connections.size(), 1);
	// Null removes the last name, and the connection with it.
	c->add_style_override("b", Ref<StyleBox>());
	connections.clear();
	style->get_signal_connection_list("changed", &connections);
	EXPECT_EQ(connections.size(), 0);
	EXPECT_FALSE(c->has_stylebox_override("b"));

	// Every add and remove notifies, also when nothing changed.
	take_log();
	c->remove_stylebox_override("never");
	c->add_constant_override("k", 1);
	c->add_constant_override("k", 1);
	EXPECT_EQ(only(take_log(), "theme_changed").size(), 3u);
}

TEST_F(ControlThemeTest, OverrideChangeUpdatesTheMinimumSize) {
	TestControl *c = make("C", root());
	c->listen();
	Ref<StyleBoxEmpty> style;
	style.instance();
	c->add_style_override("panel", style);
	frame();
	take_log();
	const int queries = c->minimum_queries;
	style->emit_changed();
	frame();
	const Log log = take_log();
	EXPECT_EQ(std::count(log.begin(), log.end(), "C theme_changed"), 1);
	EXPECT_EQ(std::count(log.begin(), log.end(), "C draw"), 1);
	EXPECT_GT(c->minimum_queries, queries);
}

// --- owners and their propagation ---

TEST_F(ControlThemeTest, SetThemeNotifiesTheSubtreeChildrenFirst) {
	TestControl *top = make("Top", root());
	TestControl *a = make("A", top);
	TestControl *a1 = make("A1", a);
	TestControl *b = make("B", top);
	TestControl *shielded = make("Shielded", b);
	make("Below", shielded);
	Ref<Theme> own;
	own.instance();
	shielded->set_theme(own);

	take_log();
	Ref<Theme> t;
	t.instance();
	top->set_theme(t);
	EXPECT_EQ(only(take_log(), "theme_changed"), (Log{ "A1 theme_changed", "A theme_changed", "B theme_changed", "Top theme_changed" }));

	// The same theme again: nothing.
	top->set_theme(t);
	EXPECT_TRUE(only(take_log(), "theme_changed").empty());
	// The same variation again: the subtree hears it again.
	a->set_theme_type_variation(StringName());
	EXPECT_EQ(only(take_log(), "theme_changed"), (Log{ "A1 theme_changed", "A theme_changed" }));
	(void)a1;
}

TEST_F(ControlThemeTest, ThemeChangedSignalReachesTheSubtreeDeferred) {
	TestControl *top = make("Top", root());
	make("Child", top);
	TestControl *shielded = make("Shielded", top);
	Ref<Theme> t, own;
	t.instance();
	own.instance();
	top->set_theme(t);
	shielded->set_theme(own);
	take_log();

	t->set_color("c", "Control", RED);
	EXPECT_TRUE(only(take_log(), "theme_changed").empty());
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(only(take_log(), "theme_changed"), (Log{ "Child theme_changed", "Top theme_changed" }));
	EXPECT_EQ(top->get_color("c"), RED);
	EXPECT_EQ(shielded->get_color("c"), RED);
}

TEST_F(ControlThemeTest, ReparentingHandsTheOwnerOnAndTakesItBack) {
	TestControl *themed = make("Themed", root());
	themed->set_theme(theme_with_color("c", "Control", RED));
	TestControl *other = make("Other", root());
	other->set_theme(theme_with_color("c", "Control", GREEN));
	TestControl *child = make("Child", themed);
	TestControl *grandchild = make("Grandchild", child);
	EXPECT_EQ(grandchild->get_color("c"), RED);

	take_log();
	themed->remove_child(child);
	EXPECT_EQ(only(take_log(), "theme_changed"), (Log{ "Grandchild theme_changed", "Child theme_changed" }));
	EXPECT_EQ(grandchild->get_color("c"), Color(0, 0, 0, 1));

	other->add_child(child);
	EXPECT_EQ(grandchild->get_color("c"), GREEN);
}

TEST_F(ControlThemeTest, EnteringTheCanvasTakesTheOwnerThroughPlainItems) {
	TestControl *themed = make("Themed", root());
	themed->set_theme(theme_with_color("c", "Control", RED));
	PlainItem *plain = make<PlainItem>("Plain", themed);

	// Added below the plain item: no child hook of a control runs, entering
	// the canvas takes the owner of the control above.
	TestControl *c = make("C");
	take_log();
	plain->add_child(c);
	EXPECT_EQ(only(take_log(), "theme_changed"), (Log{ "C theme_changed" }));
	EXPECT_EQ(c->get_color("c"), RED);

	// A canvas layer ends the propagation: nothing below it is reached.
	CanvasLayer *layer = make<CanvasLayer>("Layer", themed);
	TestControl *under_layer = make("UnderLayer", layer);
	Ref<Theme> other = theme_with_color("c", "Control", GREEN);
	themed->set_theme(other);
	EXPECT_EQ(c->get_color("c"), GREEN);
	EXPECT_EQ(under_layer->get_color("c"), Color(0, 0, 0, 1));

	// A top-level control takes the owner of its parent control.
	TestControl *top_level = make("TopLevel");
	top_level->set_as_toplevel(true);
	plain->add_child(top_level);
	EXPECT_EQ(top_level->get_color("c"), Color(0, 0, 0, 1));
	TestControl *top_level_child = make("TopLevelChild");
	top_level_child->set_as_toplevel(true);
	themed->add_child(top_level_child);
	EXPECT_EQ(top_level_child->get_color("c"), GREEN);
}

TEST_F(ControlThemeTest, ClearingTheThemeBelowAPlainParentLeavesNoOwner) {
	use_project_theme();
	project->set_color("c", "Control", BLUE);
	Node *plain = named("Plain");
	root()->add_child(plain);
	TestControl *c = make("C", plain);
	TestControl *leaf = make("Leaf", c);
	c->set_theme(theme_with_color("c", "Control", RED));
	EXPECT_EQ(leaf->get_color("c"), RED);
	take_log();
	c->set_theme(Ref<Theme>());
	EXPECT_EQ(only(take_log(), "theme_changed"), (Log{ "Leaf theme_changed", "C theme_changed" }));
	EXPECT_EQ(leaf->get_color("c"), BLUE);
}

// A subtree taken out below a canvas item that is not a control keeps no
// path to its old owner: once that owner is freed, lookups must not reach it.
TEST_F(ControlThemeTest, DetachedBelowAPlainItemForgetsAFreedOwner) {
	struct Case {
		bool direct; // the plain item is the themed control's child
	} cases[] = { { true }, { false } };
	for (const Case &k : cases) {
		TestControl *themed = make("Themed", root());
		themed->set_theme(theme_with_color("c", "Control", RED));
		PlainItem *upper = make<PlainItem>("Upper", themed);
		PlainItem *lower = make<PlainItem>("Lower", upper);
		TestControl *c = make("C", lower);
		TestControl *leaf = make("Leaf", c);
		EXPECT_EQ(leaf->get_color("c"), RED);

		Node *taken = k.direct ? static_cast<Node *>(upper) : static_cast<Node *>(lower);
		take_log();
		taken->get_parent()->remove_child(taken);
		if (k.direct) {
			// The control above hears of it and the controls below are told.
			EXPECT_EQ(only(take_log(), "theme_changed"), (Log{ "Leaf theme_changed", "C theme_changed" }));
		}
		EXPECT_EQ(leaf->get_color("c"), Color(0, 0, 0, 1)) << k.direct;
		memdelete(themed);
		EXPECT_EQ(leaf->get_color("c"), Color(0, 0, 0, 1)) << k.direct;
		EXPECT_FALSE(c->has_color("c")) << k.direct;
		EXPECT_TRUE(c->get_theme_default_font().is_null());

		// Put back under another themed control, the subtree sees it again.
		TestControl *other = make("Other", root());
		other->set_theme(theme_with_color("c", "Control", GREEN));
		other->add_child(taken);
		EXPECT_EQ(leaf->get_color("c"), GREEN) << k.direct;
		memdelete(other);
	}
}

// --- override properties ---

static std::vector<std::string> override_properties(Object *p_object) {
	List<PropertyInfo> list;
	p_object->get_property_list(&list);
	std::vector<std::string> out;
	bool in_group = false;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		if (p.name == "Theme Overrides") {
			in_group = true;
		} else if (p.usage & PROPERTY_USAGE_CATEGORY) {
			in_group = false;
		}
		if (in_group) {
			out.push_back(u8(p.name) + " " + std::to_string(p.type) + " " + std::to_string(p.hint) + " " + u8(p.hint_string) + " " + std::to_string(p.usage));
		}
	}
	return out;
}

TEST_F(ControlThemeTest, PropertyListOffersTheDefaultThemesItemsForTheClass) {
	TestControl *c = make("C");
	EXPECT_EQ(override_properties(c), (std::vector<std::string>{ "Theme Overrides 0 0 custom_ 128" }));

	Ref<StyleBoxEmpty> style;
	style.instance();
	default_theme->set_color("font_color", "TestControl", RED);
	default_theme->set_constant("separation", "TestControl", 4);
	default_theme->set_font("font", "TestControl", Ref<Font>());
	default_theme->set_icon("checked", "TestControl", Ref<Texture>());
	default_theme->set_shader("material", "TestControl", Ref<Resource>());
	default_theme->set_stylebox("panel", "TestControl", style);
	// Neither an ancestor class nor another theme counts.
	default_theme->set_color("parent_color", "Control", RED);
	use_project_theme();
	project->set_color("project_color", "TestControl", RED);

	c->add_color_override("font_color", GREEN);
	c->add_style_override("panel", style);
	c->add_constant_override("not_listed", 3);
	EXPECT_EQ(override_properties(c), (std::vector<std::string>{
	                                      "Theme Overrides 0 0 custom_ 128",
	                                      "custom_colors/font_color 14 0  51",
	                                      "custom_constants/separation 2 1 -16384,16384 18",
	                                      "custom_fonts/font 17 19 Font 18",
	                                      "custom_icons/checked 17 19 Texture 18",
	                                      "custom_shaders/material 17 19 Shader,VisualShader 18",
	                                      "custom_styles/panel 17 19 StyleBox 51",
	                                  }));
	c->remove_color_override("font_color");
	EXPECT_EQ(override_properties(c)[1], "custom_colors/font_color 14 0  18");
	memdelete(c);
}

TEST_F(ControlThemeTest, OverridePropertiesSetAndGet) {
	TestControl *c = make("C");
	Ref<StyleBoxEmpty> style;
	style.instance();
	bool valid = false;

	c->set("custom_styles/panel", Variant(RefPtr(style)), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(c->get_stylebox("panel"), Ref<StyleBox>(style));
	EXPECT_EQ(Ref<StyleBox>(RefPtr(c->get("custom_styles/panel"))), Ref<StyleBox>(style));
	// A value of the wrong class removes the override and is handled.
	c->set("custom_icons/x", Variant(RefPtr(style)), &valid);
	EXPECT_TRUE(valid);
	EXPECT_FALSE(c->has_icon_override("x"));
	c->add_icon_override("y", memnew(ImageTexture));
	c->set("custom_icons/y", Color(1, 0, 0), &valid);
	EXPECT_TRUE(valid);
	EXPECT_FALSE(c->has_icon_override("y"));

	c->set("custom_colors/font_color/ignored", Color(0, 1, 0), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(c->get_color("font_color"), GREEN);
	c->set("custom_colors/font_color", Variant(), &valid);
	EXPECT_TRUE(valid);
	EXPECT_FALSE(c->has_color_override("font_color"));

	c->set("custom_constants/sep", "12", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(c->get_constant("sep"), 12);
	EXPECT_EQ(c->get("custom_constants/sep").get_type(), Variant::INT);

	// Not held: NIL, and handled.
	const Variant absent = c->get("custom_fonts/none", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(absent.get_type(), Variant::NIL);

	// Other names starting with "custom" are not taken.
	for (const char *name : { "customize", "custom_foo/x", "custom" }) {
		c->set(name, 1, &valid);
		EXPECT_FALSE(valid) << name;
		c->get(name, &valid);
		EXPECT_FALSE(valid) << name;
	}
	memdelete(c);
}

TEST_F(ControlThemeTest, VariationHintListsTheVariationsOfTheClassOnce) {
	TestControl *c = make("C");
	auto hint = [c]() {
		List<PropertyInfo> list;
		c->get_property_list(&list);
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			if (E->get().name == "theme_type_variation") {
				const PropertyInfo &p = E->get();
				return std::to_string(p.type) + " " + std::to_string(p.hint) + " " + u8(p.hint_string) + " " + std::to_string(p.usage);
			}
		}
		return std::string("missing");
	};
	EXPECT_EQ(hint(), "4 39  7");
	default_theme->set_type_variation("B", "TestControl");
	default_theme->set_type_variation("A", "TestControl");
	default_theme->set_type_variation("Other", "Control");
	use_project_theme();
	project->set_type_variation("A", "TestControl");
	project->set_type_variation("Ab", "TestControl");
	EXPECT_EQ(hint(), "4 39 A,Ab,B, 7");
	memdelete(c);
}

TEST_F(ControlThemeTest, CompletionOffersTheClassItemNamesForTheFirstArgument) {
	TestControl *c = make("C");
	default_theme->set_color("font_color", "TestControl", RED);
	default_theme->set_color("bg", "TestControl", RED);
	default_theme->set_color("elsewhere", "Control", RED);
	default_theme->set_constant("sep", "TestControl", 1);
	auto complete = [c](const char *p_function, int p_index) {
		List<String> options;
		c->get_argument_options(p_function, p_index, &options);
		std::vector<std::string> out;
		for (const List<String>::Element *E = options.front(); E; E = E->next()) {
			out.push_back(u8(E->get()));
		}
		return out;
	};
	EXPECT_EQ(complete("get_color", 0), (std::vector<std::string>{ "\"bg\"", "\"font_color\"" }));
	EXPECT_EQ(complete("add_color_override", 0), complete("has_color_override", 0));
	EXPECT_TRUE(complete("get_color", 1).empty());
	EXPECT_EQ(complete("has_constant", 0), (std::vector<std::string>{ "\"sep\"" }));
	EXPECT_TRUE(complete("get_icon", 0).empty());
	EXPECT_EQ(complete("get_node", 0), (std::vector<std::string>{ "\".\"" }));
	memdelete(c);
}

// --- script interface ---

TEST_F(ControlThemeTest, BoundMethodsInRegistrationOrder) {
	static const char *const all[] = {
		"_size_changed", "_update_minimum_size", "accept_event", "get_minimum_size", "get_combined_minimum_size", "set_anchors_preset",
		"set_margins_preset", "set_anchors_and_margins_preset", "_set_anchor", "set_anchor", "get_anchor", "set_margin",
		"set_anchor_and_margin", "set_begin", "set_end", "set_position", "_set_position", "set_size", "_set_size",
		"set_custom_minimum_size", "set_global_position", "_set_global_position", "set_rotation", "set_rotation_degrees",
		"set_scale", "set_pivot_offset", "get_margin", "get_begin", "get_end", "get_position", "get_size", "get_rotation",
		"get_rotation_degrees", "get_scale", "get_pivot_offset", "get_custom_minimum_size", "get_parent_area_size",
		"get_global_position", "get_rect", "get_global_rect", "show_modal", "set_focus_mode", "get_focus_mode", "has_focus",
		"grab_focus", "release_focus", "find_prev_valid_focus", "find_next_valid_focus", "get_focus_owner", "set_h_size_flags",
		"get_h_size_flags", "set_stretch_ratio", "get_stretch_ratio", "set_v_size_flags", "get_v_size_flags", "set_theme",
		"get_theme", "set_theme_type_variation", "get_theme_type_variation", "add_icon_override", "add_shader_override",
		"add_stylebox_override", "add_font_override", "add_color_override", "add_constant_override", "remove_icon_override",
		"remove_shader_override", "remove_stylebox_override", "remove_font_override", "remove_color_override",
		"remove_constant_override", "get_icon", "get_stylebox", "get_font", "get_color", "get_constant", "has_icon_override",
		"has_shader_override", "has_stylebox_override", "has_font_override", "has_color_override", "has_constant_override",
		"has_icon", "has_stylebox", "has_font", "has_color", "has_constant", "get_theme_default_font", "get_parent_control",
		"set_h_grow_direction", "get_h_grow_direction", "set_v_grow_direction", "get_v_grow_direction", "set_tooltip",
		"get_tooltip", "_get_tooltip", "set_default_cursor_shape", "get_default_cursor_shape", "get_cursor_shape",
		"set_focus_neighbour", "get_focus_neighbour", "set_focus_next", "get_focus_next", "set_focus_previous",
		"get_focus_previous", "force_drag", "set_mouse_filter", "get_mouse_filter", "set_pass_on_modal_close_click",
		"get_pass_on_modal_close_click", "set_clip_contents", "is_clipping_contents", "grab_click_focus", "set_drag_forwarding",
		"set_drag_preview", "is_drag_successful", "warp_mouse", "minimum_size_changed", "_theme_changed", "_override_changed"
	};
	// Bound with the pointer services, which come later.
	static const std::set<std::string> later = { "accept_event", "force_drag", "set_drag_forwarding", "set_drag_preview", "is_drag_successful", "warp_mouse" };
	ASSERT_EQ(sizeof(all) / sizeof(all[0]), 120u);

	List<MethodInfo> methods;
	ClassDB::get_method_list("Control", &methods, true);
	std::vector<std::string> bound;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		if (!(E->get().flags & METHOD_FLAG_VIRTUAL)) {
			bound.push_back(u8(E->get().name));
		}
	}
	std::vector<std::string> expected;
	for (const char *name : all) {
		if (!later.count(name) || std::find(bound.begin(), bound.end(), name) != bound.end()) {
			expected.push_back(name);
		}
	}
	EXPECT_EQ(bound, expected);
	EXPECT_FALSE(ClassDB::has_method("Control", "get_shader"));
	EXPECT_FALSE(ClassDB::has_method("Control", "has_shader"));
}

TEST_F(ControlThemeTest, ScriptsReachTheThemeMembers) {
	TestControl *c = make("C", root());
	Ref<StyleBoxEmpty> style;
	style.instance();
	c->call("add_stylebox_override", "panel", Variant(RefPtr(style)));
	EXPECT_TRUE(c->has_stylebox_override("panel"));
	EXPECT_TRUE(bool(c->call("has_stylebox", "panel")));
	EXPECT_EQ(Ref<StyleBox>(RefPtr(c->call("get_stylebox", "panel"))), Ref<StyleBox>(style));
	c->call("add_color_override", "c", RED);
	EXPECT_EQ(Color(c->call("get_color", "c")), RED);
	EXPECT_EQ(Color(c->call("get_color", "c", "Button")), Color(0, 0, 0, 1));

	EXPECT_TRUE(Ref<Theme>(RefPtr(c->get("theme"))).is_null());
	EXPECT_EQ(text(c->get("theme_type_variation")), "");
	Ref<Theme> t = theme_with_color("d", "Control", GREEN);
	c->set("theme", Variant(RefPtr(t)));
	c->set("theme_type_variation", "V");
	EXPECT_EQ(c->get_theme(), t);
	EXPECT_EQ(text(c->get("theme_type_variation")), "V");
	EXPECT_EQ(c->get_color("d"), GREEN);

	// The "Theme" group with its two properties ends the registered list.
	List<PropertyInfo> list;
	ClassDB::get_property_list("Control", &list, true);
	std::vector<std::string> tail;
	for (const List<PropertyInfo>::Element *E = list.back(); E && tail.size() < 3; E = E->prev()) {
		const PropertyInfo &p = E->get();
		tail.insert(tail.begin(), u8(p.name) + " " + std::to_string(p.type) + " " + std::to_string(p.hint) + " " + u8(p.hint_string) + " " + std::to_string(p.usage));
	}
	EXPECT_EQ(tail, (std::vector<std::string>{ "Theme 0 0  128", "theme 17 19 Theme 7", "theme_type_variation 4 39  7" }));
}

// --- text scenes ---

// A project folder with the text format, and the engine parts a control
// needs to exist.
class ControlSceneTextTest : public SceneTextTest {
protected:
	Engine *engine = nullptr;
	GuiVisualServer *vs = nullptr;
	MessageQueue *mq = nullptr;
	Ref<Theme> default_theme;

	void SetUp() override {
		SceneTextTest::SetUp();
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		vs = memnew(GuiVisualServer);
		if (!MessageQueue::get_singleton()) {
			mq = memnew(MessageQueue(256 * 1024));
		}
		default_theme.instance();
		Theme::set_default(default_theme);
	}
	void TearDown() override {
		clear_default_theme();
		default_theme.unref();
		if (mq) {
			memdelete(mq);
		}
		memdelete(vs);
		if (engine) {
			memdelete(engine);
		}
		SceneTextTest::TearDown();
	}
};

TEST_F(ControlSceneTextTest, OverridesSurviveInstancingAndPackingByteForByte) {
	Ref<StyleBoxEmpty> style;
	style.instance();
	default_theme->set_color("font_color", "Control", RED);
	default_theme->set_color("font_color_hover", "Control", RED);
	default_theme->set_constant("separation", "Control", 1);
	default_theme->set_stylebox("panel", "Control", style);

	const std::string scene =
	    "[qn_scene load_steps=2 format=2]\n"
	    "\n"
	    "[sub_resource type=\"StyleBoxEmpty\" id=1]\n"
	    "\n"
	    "[node name=\"Root\" type=\"Control\"]\n"
	    "theme_type_variation = \"Fancy\"\n"
	    "custom_colors/font_color = Color( 0, 1, 0, 1 )\n"
	    "custom_constants/separation = 12\n"
	    "custom_styles/panel = SubResource( 1 )\n"
	    "\n"
	    "[node name=\"Child\" type=\"Control\" parent=\".\"]\n"
	    "custom_constants/separation = -3\n";
	write_file("gui.tscn", scene);

	Ref<PackedScene> loaded = ResourceLoader::load("res://gui.tscn");
	ASSERT_TRUE(loaded.is_valid());
	Node *instance = loaded->instance();
	ASSERT_NE(instance, nullptr);
	Control *root = Object::cast_to<Control>(instance);
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(root->get_color("font_color"), GREEN);
	EXPECT_FALSE(root->has_color_override("font_color_hover"));
	EXPECT_EQ(root->get_constant("separation"), 12);
	EXPECT_TRUE(root->has_stylebox_override("panel"));
	EXPECT_EQ(Object::cast_to<Control>(root->get_child(0))->get_constant("separation"), -3);

	Ref<PackedScene> packed;
	packed.instance();
	ASSERT_EQ(packed->pack(instance), OK);
	ASSERT_EQ(ResourceSaver::save("res://again.tscn", packed), OK);
	EXPECT_EQ(read_file("again.tscn"), scene);
	memdelete(instance);
}
