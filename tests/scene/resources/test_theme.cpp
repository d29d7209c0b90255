#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/theme.h"
#include "tests/scene/resources/font_double.h"
#include "tests/scene/resources/scene_test_fixture.h"
#include "tests/scene/scene_test_utils.h"

// Counts a theme's "changed" signals and its property-list notices.
class ThemeWatcher : public Object {
	QNCLASS(ThemeWatcher, Object);

public:
	int changed = 0;
	int list_changed = 0;

	void on_changed() { changed++; }
	void _changed_callback(Object *p_changed, const char *p_prop) override {
		if (p_prop && !*p_prop) {
			list_changed++;
		}
	}
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_changed"), &ThemeWatcher::on_changed);
	}
	void watch(Object *p_object) {
		p_object->connect("changed", this, "on_changed");
		p_object->add_change_receptor(this);
	}
	// (changed, list notices) since the last call.
	std::pair<int, int> take() {
		std::pair<int, int> out(changed, list_changed);
		changed = 0;
		list_changed = 0;
		return out;
	}
};

typedef std::pair<int, int> Notices;

static std::vector<std::string> names(const List<StringName> &p_list) {
	std::vector<std::string> out;
	for (const List<StringName>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(u8(E->get()));
	}
	return out;
}

static std::vector<std::string> strings(const Variant &p_array) {
	std::vector<std::string> out;
	PoolStringArray a = p_array;
	for (int i = 0; i < a.size(); i++) {
		out.push_back(u8(a[i]));
	}
	return out;
}

static std::vector<std::string> messages(const ErrorCapture &p_capture) {
	std::vector<std::string> out;
	for (const ErrorRecord &r : p_capture.records) {
		out.push_back(r.message.empty() ? r.error : r.message);
	}
	return out;
}

static Ref<Texture> texture() {
	Ref<ImageTexture> tex;
	tex.instance();
	return tex;
}

static Ref<StyleBox> box(float p_left = -1) {
	Ref<StyleBoxEmpty> sb;
	sb.instance();
	if (p_left >= 0) {
		sb->set_default_margin(MARGIN_LEFT, p_left);
	}
	return sb;
}

static int connection_count(Object *p_source, Object *p_target) {
	List<Object::Connection> connections;
	p_source->get_signal_connection_list("changed", &connections);
	int n = 0;
	for (const List<Object::Connection>::Element *E = connections.front(); E; E = E->next()) {
		n += E->get().target == p_target;
	}
	return n;
}

class ThemeTest : public ::testing::Test {
protected:
	Ref<Theme> theme;
	ThemeWatcher *watcher = nullptr;

	void SetUp() override {
		if (!ClassDB::class_exists("ThemeWatcher")) {
			ClassDB::register_class<ThemeWatcher>();
		}
		register_test_font();
		theme.instance();
		watcher = memnew(ThemeWatcher);
		watcher->watch(theme.ptr());
	}
	void TearDown() override {
		theme.unref();
		memdelete(watcher);
		clear_default_theme();
	}
};

TEST_F(ThemeTest, NameRules) {
	struct Case {
		const char *name;
		bool type_ok;
		bool item_ok;
	};
	const Case cases[] = {
		{ "", true, false },
		{ "Button", true, true },
		{ "font_color_2", true, true },
		{ "42", true, true },
		{ "_x", true, true },
		{ "a b", false, false },
		{ "a/b", false, false },
		{ "a.b", false, false },
		{ "a-b", false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(Theme::is_valid_type_name(c.name), c.type_ok);
		EXPECT_EQ(Theme::is_valid_item_name(c.name), c.item_ok);
	}
	EXPECT_FALSE(Theme::is_valid_type_name(String::utf8("é")));
}

TEST_F(ThemeTest, SetRefusesInvalidNamesAndAcceptsTheEmptyType) {
	ErrorCapture capture;
	theme->set_icon("", "Button", texture());
	theme->set_icon("a b", "Button", texture());
	theme->set_color("ok", "Bad.Type", Color());
	theme->set_constant(String::utf8("ü"), "Button", 1);
	EXPECT_EQ(messages(capture), (std::vector<std::string>{ "Invalid item name: ''", "Invalid item name: 'a b'", "Invalid type name: 'Bad.Type'", u8(String::utf8("Invalid item name: 'ü'")) }));
	List<StringName> types;
	theme->get_type_list(&types);
	EXPECT_TRUE(types.empty());
	EXPECT_EQ(watcher->take(), Notices(0, 0));

	theme->set_constant("123", "", 7);
	EXPECT_EQ(theme->get_constant("123", ""), 7);
	EXPECT_EQ(capture.count(), 4u);
}

TEST_F(ThemeTest, SettersNotifyTheListOnlyForNewItems) {
	theme->set_color("c", "T", Color(1, 0, 0));
	EXPECT_EQ(watcher->take(), Notices(1, 1));
	theme->set_color("c", "T", Color(0, 1, 0));
	EXPECT_EQ(watcher->take(), Notices(1, 0));

	// An empty resource in a new slot creates the item; a slot that held no
	// resource counts as new when it is filled.
	theme->set_icon("i", "T", Ref<Texture>());
	EXPECT_EQ(watcher->take(), Notices(1, 1));
	theme->set_icon("i", "T", texture());
	EXPECT_EQ(watcher->take(), Notices(1, 1));
	theme->set_icon("i", "T", theme->get_icon("i", "T"));
	EXPECT_EQ(watcher->take(), Notices(1, 0));

	theme->_freeze_change_propagation();
	theme->set_color("c", "T", Color(0, 0, 1));
	theme->set_constant("k", "T", 3);
	EXPECT_EQ(watcher->take(), Notices(0, 0));
	EXPECT_EQ(theme->get_color("c", "T"), Color(0, 0, 1));
	theme->_unfreeze_and_propagate_changes();
	EXPECT_EQ(watcher->take(), Notices(1, 1));
}

TEST_F(ThemeTest, LookupsFallBackWithoutCreatingEntries) {
	Ref<Texture> fallback_icon = texture();
	Ref<StyleBox> fallback_style = box();
	Ref<TestFont> fallback_font;
	fallback_font.instance();

	EXPECT_TRUE(theme->get_icon("x", "T").is_null());
	EXPECT_TRUE(theme->get_font("x", "T").is_null());
	Theme::set_default_icon(fallback_icon);
	Theme::set_default_style(fallback_style);
	Theme::set_default_font(fallback_font);
	EXPECT_EQ(watcher->take(), Notices(0, 0));

	EXPECT_EQ(theme->get_icon("x", "T"), fallback_icon);
	EXPECT_EQ(theme->get_stylebox("x", "T"), fallback_style);
	EXPECT_EQ(theme->get_font("x", "T"), Ref<Font>(fallback_font));
	EXPECT_EQ(theme->get_color("x", "T"), Color(0, 0, 0, 1));
	EXPECT_EQ(theme->get_constant("x", "T"), 0);
	EXPECT_TRUE(theme->get_shader("x", "T").is_null());

	// An empty icon item exists but is no icon.
	theme->set_icon("empty", "T", Ref<Texture>());
	List<StringName> list;
	theme->get_icon_list("T", &list);
	EXPECT_EQ(names(list), std::vector<std::string>{ "empty" });
	EXPECT_FALSE(theme->has_icon("empty", "T"));
	EXPECT_TRUE(theme->has_icon_nocheck("empty", "T"));
	EXPECT_EQ(theme->get_icon("empty", "T"), fallback_icon);

	// The theme's own default font answers every font name.
	Ref<TestFont> own;
	own.instance();
	EXPECT_FALSE(theme->has_font("any", "Where"));
	theme->set_default_theme_font(own);
	EXPECT_EQ(watcher->take(), Notices(2, 1));
	EXPECT_TRUE(theme->has_font("any", "Where"));
	EXPECT_FALSE(theme->has_font_nocheck("any", "Where"));
	EXPECT_EQ(theme->get_font("any", "Where"), Ref<Font>(own));
	theme->set_default_theme_font(own);
	EXPECT_EQ(watcher->take(), Notices(0, 0));
	own->update_changes();
	EXPECT_EQ(watcher->take(), Notices(1, 0));

	List<StringName> types;
	theme->get_font_types(&types);
	theme->get_color_types(&types);
	EXPECT_TRUE(types.empty());
}

TEST_F(ThemeTest, ChangedConnectionIsCountedPerSlot) {
	Ref<Texture> tex = texture();
	theme->set_icon("a", "T", tex);
	theme->set_icon("b", "U", tex);
	EXPECT_EQ(connection_count(tex.ptr(), theme.ptr()), 1);
	watcher->take();

	tex->emit_changed();
	EXPECT_EQ(watcher->take(), Notices(1, 0));
	theme->clear_icon("a", "T");
	watcher->take();
	tex->emit_changed();
	EXPECT_EQ(watcher->take(), Notices(1, 0));
	theme->rename_icon("b", "c", "U");
	watcher->take();
	tex->emit_changed();
	EXPECT_EQ(watcher->take(), Notices(1, 0));
	theme->clear_icon("c", "U");
	watcher->take();
	tex->emit_changed();
	EXPECT_EQ(watcher->take(), Notices(0, 0));
	EXPECT_EQ(connection_count(tex.ptr(), theme.ptr()), 0);

	// Shaders are held without listening.
	Ref<Resource> shader;
	shader.instance();
	theme->set_shader("s", "T", shader);
	EXPECT_TRUE(theme->has_shader("s", "T"));
	EXPECT_EQ(connection_count(shader.ptr(), theme.ptr()), 0);
}

TEST_F(ThemeTest, RenameAndClearReportEachFailure) {
	theme->set_color("a", "T", Color(1, 1, 1));
	theme->set_color("b", "T", Color(0, 0, 0));
	theme->set_font("f", "T", Ref<Font>());
	watcher->take();
	ErrorCapture capture;
	theme->rename_color("a", "bad name", "T");
	theme->rename_color("a", "z", "Missing");
	theme->rename_color("a", "b", "T");
	theme->rename_color("a", "a", "T");
	theme->rename_color("nope", "z", "T");
	theme->rename_stylebox("s", "z", "T");
	theme->clear_font("f", "Missing");
	theme->clear_font("g", "T");
	theme->clear_constant("k", "T");
	theme->rename_icon("i", "j", "T");
	theme->clear_shader("s", "T");
	EXPECT_EQ(messages(capture), (std::vector<std::string>{
	                                 "Invalid item name: 'bad name'",
	                                 "Cannot rename the color 'a' because the node type 'Missing' does not exist.",
	                                 "Cannot rename the color 'a' because the new name 'b' already exists.",
	                                 "Cannot rename the color 'a' because the new name 'a' already exists.",
	                                 "Cannot rename the color 'nope' because it does not exist.",
	                                 "Cannot rename the stylebox 's' because the node type 'T' does not exist.",
	                                 "Cannot clear the font 'f' because the node type 'Missing' does not exist.",
	                                 "Cannot clear the font 'g' because it does not exist.",
	                                 "Cannot clear the constant 'k' because the node type 'T' does not exist.",
	                                 "Cannot rename the icon 'i' because the node type 'T' does not exist.",
	                                 "Condition \"!shader_map.has(p_theme_type)\" is true.",
	                             }));
	EXPECT_EQ(watcher->take(), Notices(0, 0));

	theme->rename_color("a", "c", "T");
	EXPECT_EQ(theme->get_color("c", "T"), Color(1, 1, 1));
	EXPECT_FALSE(theme->has_color("a", "T"));
	theme->clear_font("f", "T");
	EXPECT_EQ(watcher->take(), Notices(2, 2));
	// The type stays, empty.
	List<StringName> types;
	theme->get_font_types(&types);
	EXPECT_EQ(names(types), std::vector<std::string>{ "T" });
}

TEST_F(ThemeTest, AddAndRemoveTypesNotifyPerKind) {
	theme->set_color("c", "T", Color());
	watcher->take();
	theme->add_color_type("T");
	theme->add_color_type("U");
	EXPECT_TRUE(theme->has_color("c", "T"));
	theme->remove_color_type("T");
	EXPECT_EQ(watcher->take(), Notices(0, 0));
	EXPECT_FALSE(theme->has_color_nocheck("c", "T"));

	theme->add_font_type("F");
	theme->remove_font_type("F");
	EXPECT_EQ(watcher->take(), Notices(1, 1));
	theme->remove_font_type("F");
	EXPECT_EQ(watcher->take(), Notices(0, 0));

	// A caller's freeze ends with a resource type removal.
	theme->add_icon_type("I");
	theme->_freeze_change_propagation();
	theme->remove_icon_type("I");
	EXPECT_EQ(watcher->take(), Notices(1, 1));
	theme->set_constant("k", "T", 1);
	EXPECT_EQ(watcher->take(), Notices(1, 1));

	ErrorCapture capture;
	theme->add_type("a b");
	EXPECT_EQ(capture.count(), 5u);
	EXPECT_EQ(capture.last().message, "Invalid type name: 'a b'");
	EXPECT_EQ(watcher->take(), Notices(1, 1));
}

TEST_F(ThemeTest, ListsAppendAndRefuseANullList) {
	theme->set_constant("k", "T", 1);
	List<StringName> list;
	list.push_back("before");
	theme->get_constant_list("T", &list);
	theme->get_constant_list("Missing", &list);
	EXPECT_EQ(names(list), (std::vector<std::string>{ "before", "k" }));

	ErrorCapture capture;
	theme->get_constant_list("T", nullptr);
	theme->get_type_list(nullptr);
	theme->get_type_variation_list("T", nullptr);
	theme->get_type_dependencies("T", "", nullptr);
	EXPECT_EQ(capture.errors(), std::vector<std::string>(4, "Parameter \"p_list\" is null."));
}

TEST_F(ThemeTest, GenericInterfaceChecksTheValueType) {
	ErrorCapture capture;
	theme->set_theme_item(Theme::DATA_TYPE_CONSTANT, "separation", "HBox", 4.0);
	theme->set_theme_item(Theme::DATA_TYPE_COLOR, "c", "HBox", 1);
	theme->set_theme_item(Theme::DATA_TYPE_FONT, "f", "HBox", Color());
	theme->set_theme_item(Theme::DATA_TYPE_MAX, "x", "HBox", 1);
	EXPECT_EQ(messages(capture), (std::vector<std::string>{
	                                 "Theme item's data type (int) does not match Variant's type (float).",
	                                 "Theme item's data type (Color) does not match Variant's type (int).",
	                                 "Theme item's data type (Object) does not match Variant's type (Color).",
	                             }));
	List<StringName> types;
	theme->get_type_list(&types);
	EXPECT_TRUE(types.empty());

	theme->set_theme_item(Theme::DATA_TYPE_CONSTANT, "separation", "HBox", 4);
	EXPECT_EQ(int(theme->get_theme_item(Theme::DATA_TYPE_CONSTANT, "separation", "HBox")), 4);
	// An object of another class stores an empty item.
	theme->set_theme_item(Theme::DATA_TYPE_FONT, "f", "HBox", RefPtr(texture()));
	EXPECT_TRUE(theme->has_theme_item_nocheck(Theme::DATA_TYPE_FONT, "f", "HBox"));
	EXPECT_FALSE(theme->has_theme_item(Theme::DATA_TYPE_FONT, "f", "HBox"));
	Ref<StyleBox> sb = box();
	theme->set_theme_item(Theme::DATA_TYPE_STYLEBOX, "panel", "HBox", RefPtr(sb));
	EXPECT_EQ(Ref<StyleBox>(RefPtr(theme->get_theme_item(Theme::DATA_TYPE_STYLEBOX, "panel", "HBox"))), sb);

	EXPECT_EQ(theme->get_theme_item(Theme::DATA_TYPE_MAX, "separation", "HBox").get_type(), Variant::NIL);
	EXPECT_FALSE(theme->has_theme_item(Theme::DATA_TYPE_MAX, "separation", "HBox"));
	EXPECT_EQ(capture.count(), 3u);
}

// --- type variations ---

TEST_F(ThemeTest, VariationChecksAndMessages) {
	ErrorCapture capture;
	theme->set_type_variation("a b", "Base");
	theme->set_type_variation("V", "a b");
	theme->set_type_variation("", "Base");
	theme->set_type_variation("Viewport", "Base");
	theme->set_type_variation("V", "");
	theme->clear_type_variation("V");
	EXPECT_EQ(messages(capture), (std::vector<std::string>{
	                                 "Invalid type name: 'a b'",
	                                 "Invalid type name: 'a b'",
	                                 "An empty theme type cannot be marked as a variation of another type.",
	                                 "A type associated with a built-in class cannot be marked as a variation of another type.",
	                                 "An empty theme type cannot be the base type of a variation. Use clear_type_variation() instead if you want to unmark 'V' as a variation.",
	                                 "Cannot clear the type variation 'V' because it does not exist.",
	                             }));
	EXPECT_EQ(watcher->take(), Notices(0, 0));

	theme->set_type_variation("42", "_Underscore_");
	EXPECT_EQ(String(theme->get_type_variation_base("42")), "_Underscore_");
	EXPECT_EQ(watcher->take(), Notices(1, 1));

	// Marking again moves the type to its new base.
	theme->set_type_variation("A", "B");
	theme->set_type_variation("A", "T");
	EXPECT_FALSE(theme->is_type_variation("A", "B"));
	EXPECT_TRUE(theme->is_type_variation("A", "T"));
	List<StringName> list;
	theme->get_type_variation_list("B", &list);
	EXPECT_TRUE(list.empty());
}

TEST_F(ThemeTest, TypeDependenciesFollowVariationsThenClasses) {
	struct Case {
		const char *name;
		std::vector<std::pair<const char *, const char *>> marks;
		const char *base;
		const char *variation;
		std::vector<std::string> chain;
	};
	const std::vector<Case> cases = {
		{ "class alone", {}, "Viewport", "", { "Viewport", "Node", "Object" } },
		{ "not a class", {}, "X", "", { "X" } },
		{ "one variation", { { "V", "Viewport" } }, "Viewport", "V", { "V", "Viewport", "Node", "Object" } },
		{ "chain", { { "V", "W" }, { "W", "Viewport" } }, "Viewport", "V", { "V", "W", "Viewport", "Node", "Object" } },
		{ "foreign base", { { "V", "X" } }, "Viewport", "V", { "V", "X", "Viewport", "Node", "Object" } },
		// Cyclic bases end the walk at the first repeated name.
		{ "cycle", { { "A", "B" }, { "B", "A" } }, "Viewport", "A", { "A", "B", "Viewport", "Node", "Object" } },
		{ "self", { { "A", "A" } }, "Viewport", "A", { "A", "Viewport", "Node", "Object" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<Theme> t;
		t.instance();
		for (const auto &m : c.marks) {
			t->set_type_variation(m.first, m.second);
		}
		List<StringName> list;
		list.push_back("A");
		t->get_type_dependencies(c.base, c.variation, &list);
		std::vector<std::string> chain = names(list);
		chain.erase(chain.begin());
		EXPECT_EQ(chain, c.chain);
	}
}

TEST_F(ThemeTest, VariationListWalksDepthFirstAndEndsOnCycles) {
	theme->set_type_variation("A", "T");
	theme->set_type_variation("B", "A");
	theme->set_type_variation("C", "T");
	List<StringName> list;
	theme->get_type_variation_list("T", &list);
	EXPECT_EQ(names(list), (std::vector<std::string>{ "A", "B", "C" }));

	List<StringName> held;
	held.push_back("A");
	theme->get_type_variation_list("T", &held);
	EXPECT_EQ(names(held), (std::vector<std::string>{ "A", "C" }));

	Ref<Theme> cyclic;
	cyclic.instance();
	cyclic->set_type_variation("A", "B");
	cyclic->set_type_variation("B", "A");
	List<StringName> ring;
	cyclic->get_type_variation_list("A", &ring);
	EXPECT_EQ(names(ring), (std::vector<std::string>{ "B", "A" }));

	// Removing the base unmarks every direct and indirect variation.
	theme->set_color("c", "T", Color());
	theme->remove_type("T");
	EXPECT_EQ(String(theme->get_type_variation_base("A")), "");
	EXPECT_EQ(String(theme->get_type_variation_base("B")), "");
	EXPECT_EQ(String(theme->get_type_variation_base("C")), "");
	EXPECT_FALSE(theme->has_color("c", "T"));
}

TEST_F(ThemeTest, TypeListHoldsItemTypesOnce) {
	Ref<Resource> shader;
	shader.instance();
	theme->set_shader("s", "OnlyShader", shader);
	theme->set_type_variation("OnlyVariation", "Base");
	List<StringName> list;
	theme->get_type_list(&list);
	EXPECT_TRUE(list.empty());

	theme->add_type("All");
	theme->set_color("c", "All", Color());
	theme->set_constant("k", "Other", 1);
	theme->get_type_list(&list);
	std::vector<std::string> got = names(list);
	std::sort(got.begin(), got.end());
	EXPECT_EQ(got, (std::vector<std::string>{ "All", "Other" }));
}

// --- whole theme ---

TEST_F(ThemeTest, CopyReplacesValuesAndKeepsTheRest) {
	Ref<TestFont> own;
	own.instance();
	Ref<Texture> shared = texture();
	Ref<Texture> mine = texture();
	theme->set_default_theme_font(own);
	theme->set_color("c2", "T", Color(0, 0, 1));
	theme->set_icon("mine", "T", mine);
	theme->set_type_variation("V", "T");

	Ref<Theme> other;
	other.instance();
	other->set_color("c1", "T", Color(1, 0, 0));
	other->set_icon("shared", "T", shared);
	other->set_type_variation("W", "T");
	watcher->take();

	theme->copy_theme(other);
	EXPECT_EQ(watcher->take(), Notices(1, 1));
	List<StringName> colors, icons;
	theme->get_color_list("T", &colors);
	theme->get_icon_list("T", &icons);
	EXPECT_EQ(names(colors), std::vector<std::string>{ "c1" });
	std::vector<std::string> icon_names = names(icons);
	std::sort(icon_names.begin(), icon_names.end());
	EXPECT_EQ(icon_names, (std::vector<std::string>{ "mine", "shared" }));
	EXPECT_TRUE(theme->is_type_variation("V", "T"));
	EXPECT_FALSE(theme->is_type_variation("W", "T"));
	EXPECT_EQ(theme->get_default_theme_font(), Ref<Font>(own));

	// A texture shared by both themes notifies both.
	ThemeWatcher *other_watcher = memnew(ThemeWatcher);
	other_watcher->watch(other.ptr());
	shared->emit_changed();
	EXPECT_EQ(watcher->take(), Notices(1, 0));
	EXPECT_EQ(other_watcher->take(), Notices(1, 0));
	memdelete(other_watcher);

	// Copying itself keeps everything and notifies once; a caller's freeze
	// ends with it.
	theme->_freeze_change_propagation();
	theme->copy_theme(theme);
	EXPECT_EQ(watcher->take(), Notices(1, 1));
	EXPECT_EQ(theme->get_icon("shared", "T"), shared);
	EXPECT_EQ(theme->get_color("c1", "T"), Color(1, 0, 0));

	theme->copy_theme(Ref<Theme>());
	EXPECT_EQ(watcher->take(), Notices(1, 1));
	List<StringName> types;
	theme->get_type_list(&types);
	EXPECT_TRUE(types.empty());
	EXPECT_TRUE(theme->has_default_theme_font());
}

TEST_F(ThemeTest, MergeLaysTheOtherThemeOver) {
	theme->set_color("both", "T", Color(0, 0, 0));
	theme->set_color("mine", "T", Color(0, 1, 0));
	Ref<Theme> other;
	other.instance();
	other->set_color("both", "T", Color(1, 1, 1));
	other->set_stylebox("panel", "P", box(3));
	other->set_type_variation("W", "T");
	watcher->take();

	theme->merge_with(Ref<Theme>());
	EXPECT_EQ(watcher->take(), Notices(0, 0));
	theme->merge_with(other);
	EXPECT_EQ(watcher->take(), Notices(1, 1));
	EXPECT_EQ(theme->get_color("both", "T"), Color(1, 1, 1));
	EXPECT_EQ(theme->get_color("mine", "T"), Color(0, 1, 0));
	EXPECT_EQ(theme->get_stylebox("panel", "P"), other->get_stylebox("panel", "P"));
	EXPECT_TRUE(theme->is_type_variation("W", "T"));

	theme->clear();
	EXPECT_EQ(watcher->take(), Notices(1, 1));
	List<StringName> types;
	theme->get_type_list(&types);
	EXPECT_TRUE(types.empty());
	EXPECT_FALSE(theme->is_type_variation("W", "T"));
}

// --- saved form ---

TEST_F(ThemeTest, PropertyPathsReadAndWriteItems) {
	theme->set("Button/colors/font_color", Color(1, 0, 0));
	theme->set("Button/colors/extra/ignored", Color(0, 1, 0));
	theme->set("Button/constants/hseparation", 4);
	theme->set("My_Button/base_type", "Button");
	theme->set("/icons/i", RefPtr(texture()));
	theme->set("Button/icons/wrong", RefPtr(box()));
	EXPECT_EQ(theme->get_color("font_color", "Button"), Color(1, 0, 0));
	EXPECT_EQ(theme->get_color("extra", "Button"), Color(0, 1, 0));
	EXPECT_EQ(theme->get_constant("hseparation", "Button"), 4);
	EXPECT_TRUE(theme->is_type_variation("My_Button", "Button"));
	EXPECT_TRUE(theme->has_icon("i", ""));
	EXPECT_TRUE(theme->has_icon_nocheck("wrong", "Button"));
	EXPECT_FALSE(theme->has_icon("wrong", "Button"));

	// A missing icon reads as nothing even with a default icon.
	Theme::set_default_icon(texture());
	bool valid = false;
	Variant icon = theme->get("Button/icons/missing", &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(icon.is_zero());
	EXPECT_EQ(Color(theme->get("Button/colors/missing", &valid)), Color(0, 0, 0, 1));
	EXPECT_TRUE(valid);
	theme->get("Button/other/x", &valid);
	EXPECT_FALSE(valid);
	theme->get("noslash", &valid);
	EXPECT_FALSE(valid);

	ErrorCapture capture;
	theme->set("Button/colors", Color(), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(capture.last().message, "Invalid item name: ''");
}

TEST_F(ThemeTest, PropertyListIsSortedAndGroupedByType) {
	theme->set_icon("i", "", Ref<Texture>());
	theme->set_stylebox("s", "A", box());
	theme->set_color("c", "A", Color());
	theme->set_constant("k", "A_B", 1);
	theme->set_type_variation("A_B", "A");
	theme->set_font("f", "A", Ref<Font>());
	Ref<Resource> shader;
	shader.instance();
	theme->set_shader("sh", "A", shader);

	List<PropertyInfo> props;
	theme->get_property_list(&props);
	std::vector<std::string> got;
	bool in_theme = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		if (p.name == "script") {
			break; // The object's own entry follows the class's.
		}
		if (p.usage == PROPERTY_USAGE_CATEGORY) {
			in_theme = p.name == "Theme";
		}
		if (in_theme) {
			got.push_back(u8(p.name) + " " + std::to_string(p.type) + " " + u8(p.hint_string) + " " + std::to_string(p.usage));
		}
	}
	EXPECT_EQ(got, (std::vector<std::string>{
	                   "Theme 0  256",
	                   "default_font 17 Font 7",
	                   "/icons/i 17 Texture 16391",
	                   "A 0 A/ 128",
	                   "A/colors/c 14  7",
	                   "A/fonts/f 17 Font 16391",
	                   "A/styles/s 17 StyleBox 16391",
	                   "A_B 0 A_B/ 128",
	                   "A_B/base_type 4  7",
	                   "A_B/constants/k 2  7",
	               }));
}

TEST_F(ThemeTest, ScriptInterface) {
	theme->set_color("c", "T", Color());
	EXPECT_EQ(strings(theme->call("get_type_list", "anything")), std::vector<std::string>{ "T" });
	EXPECT_EQ(strings(theme->call("get_type_list", "")), std::vector<std::string>{ "T" });
	EXPECT_EQ(strings(theme->call("get_color_list", "T")), std::vector<std::string>{ "c" });
	EXPECT_TRUE(strings(theme->call("get_icon_list", "T")).empty());
	EXPECT_TRUE(strings(theme->call("get_theme_item_list", 5, "T")).empty());
	EXPECT_TRUE(strings(theme->call("get_theme_item_types", 5)).empty());
	EXPECT_EQ(strings(theme->call("get_theme_item_types", Theme::DATA_TYPE_COLOR)), std::vector<std::string>{ "T" });
	watcher->take();
	theme->call("_emit_theme_changed");
	EXPECT_EQ(watcher->take(), Notices(1, 0));

	EXPECT_EQ(String(ClassDB::get_integer_constant_enum("Theme", "DATA_TYPE_MAX")), "DataType");
	EXPECT_EQ(ClassDB::get_integer_constant("Theme", "DATA_TYPE_STYLEBOX"), 4);
	EXPECT_FALSE(ClassDB::has_method("Theme", "set_shader"));
	EXPECT_FALSE(ClassDB::has_method("Theme", "has_icon_nocheck"));
	EXPECT_EQ(theme->get_base_extension(), "theme");

	// Registration records the extensions the binary loader recognises.
	List<String> theme_ext, box_ext;
	ClassDB::get_extensions_for_type("Theme", &theme_ext);
	ClassDB::get_extensions_for_type("StyleBoxLine", &box_ext);
	EXPECT_TRUE(theme_ext.find("theme"));
	EXPECT_TRUE(box_ext.find("stylebox"));
	EXPECT_FALSE(ClassDB::can_instance("StyleBox"));
	EXPECT_TRUE(ClassDB::can_instance("StyleBoxEmpty"));
}

TEST_F(ThemeTest, ClearDefaultThemeDropsEveryDefault) {
	Ref<Theme> def, project;
	def.instance();
	project.instance();
	Theme::set_default(def);
	Theme::set_project_default(project);
	Theme::set_default_style(box());
	EXPECT_EQ(Theme::get_default(), def);
	EXPECT_EQ(Theme::get_project_default(), project);
	clear_default_theme();
	EXPECT_TRUE(Theme::get_default().is_null());
	EXPECT_TRUE(Theme::get_project_default().is_null());
	EXPECT_TRUE(theme->get_stylebox("x", "T").is_null());
	// Only our handles remain.
	EXPECT_EQ(def->reference_get_count(), 1u);
}

// --- the text resource form ---

class ThemeTextTest : public SceneTextTest {};

TEST_F(ThemeTextTest, SavedThemeLoadsAndSavesBackByteForByte) {
	Ref<Theme> theme;
	theme.instance();
	theme->set_color("font_color", "Button", Color(1, 0.5, 0.25, 1));
	theme->set_constant("hseparation", "Button", 4);
	theme->set_stylebox("normal", "Button", box(3));
	theme->set_icon("checked", "CheckBox", Ref<Texture>());
	theme->set_type_variation("Flat_Button", "Button");
	ASSERT_EQ(ResourceSaver::save("res://theme.tres", theme), OK);
	const std::string saved = read_file("theme.tres");
	EXPECT_EQ(saved, "[qn_resource type=\"Theme\" load_steps=2 format=2]\n"
	                 "\n"
	                 "[sub_resource type=\"StyleBoxEmpty\" id=1]\n"
	                 "content_margin_left = 3.0\n"
	                 "\n"
	                 "[resource]\n"
	                 "Button/colors/font_color = Color( 1, 0.5, 0.25, 1 )\n"
	                 "Button/constants/hseparation = 4\n"
	                 "Button/styles/normal = SubResource( 1 )\n"
	                 "CheckBox/icons/checked = null\n"
	                 "Flat_Button/base_type = \"Button\"\n");

	Ref<Theme> loaded = ResourceLoader::load("res://theme.tres", "", true);
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(loaded->get_color("font_color", "Button"), Color(1, 0.5, 0.25, 1));
	EXPECT_EQ(loaded->get_stylebox("normal", "Button")->get_margin(MARGIN_LEFT), 3);
	EXPECT_TRUE(loaded->has_icon_nocheck("checked", "CheckBox"));
	EXPECT_FALSE(loaded->has_icon("checked", "CheckBox"));
	EXPECT_TRUE(loaded->is_type_variation("Flat_Button", "Button"));
	ASSERT_EQ(ResourceSaver::save("res://theme.tres", loaded), OK);
	EXPECT_EQ(read_file("theme.tres"), saved);
}
