#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"
#include "tests/scene/resources/texture_visual_server.h"
#include "tests/scene/scene_test_utils.h"

namespace {

class ViewportTextureTest : public ::testing::Test {
protected:
	Engine *engine = nullptr;
	SettingsScope settings;
	TextureVisualServer *vs = nullptr;
	Node *root = nullptr;
	Viewport *vp1 = nullptr;
	Viewport *vp2 = nullptr;

	void SetUp() override {
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		vs = memnew(TextureVisualServer);
		root = named("Root");
		vp1 = memnew(Viewport);
		vp1->set_name("VP1");
		vp1->set_size(Size2(64, 32));
		vp2 = memnew(Viewport);
		vp2->set_name("VP2");
		vp2->set_size(Size2(10, 20));
		root->add_child(vp1);
		root->add_child(vp2);
		root->add_child(named("Sprite"));
	}
	void TearDown() override {
		if (root) {
			memdelete(root);
		}
		memdelete(vs);
		if (engine) {
			memdelete(engine);
		}
	}
	RID target(Viewport *p_vp) { return vs->viewport_get_texture(p_vp->get_viewport_rid()); }
	// A texture whose local scene is the root.
	Ref<ViewportTexture> local_texture() {
		Ref<ViewportTexture> tex;
		tex.instance();
		Map<Ref<Resource>, Ref<Resource>> cache;
		tex->configure_for_local_scene(root, cache);
		return tex;
	}
};

TEST_F(ViewportTextureTest, DefaultTextureShowsItsViewport) {
	Ref<ViewportTexture> tex = vp1->get_texture();
	ASSERT_TRUE(tex.is_valid());
	EXPECT_EQ(tex->get_bound_viewport(), vp1);
	EXPECT_EQ(vs->proxies[tex->get_rid()], target(vp1));
	EXPECT_EQ(tex->get_width(), 64);
	EXPECT_EQ(tex->get_height(), 32);
	EXPECT_EQ(tex->get_size(), Size2(64, 32));
	EXPECT_FALSE(tex->has_alpha());
	EXPECT_TRUE(tex->is_local_to_scene());
	EXPECT_EQ(tex->get_viewport_path_in_scene(), NodePath());
	EXPECT_EQ(tex->get_flags(), 0u);
	EXPECT_EQ(Variant(vp1->call("get_texture")), Variant(RefPtr(tex)));

	// The base drawing routines go through the proxy and the viewport size.
	RID item = vs->canvas_item_create();
	const std::string p = vs->name(tex->get_rid());
	EXPECT_EQ(vs->during([&] { tex->draw(item, Point2(1, 1)); }), (std::vector<std::string>{ "canvas_item_add_texture_rect " + text(Rect2(1, 1, 64, 32)) + " " + p + " - " + text(Color(1, 1, 1)) + " - -" }));

	// The viewport's render target is read back.
	EXPECT_TRUE(tex->get_data().is_null());
	EXPECT_EQ(std::count(vs->calls.begin(), vs->calls.end(), std::string("texture_get_data")), 1);

	// Freed with its viewport: unbound, and the proxy no longer forwards to
	// the freed render target.
	root->remove_child(vp1);
	memdelete(vp1);
	vp1 = nullptr;
	EXPECT_EQ(tex->get_bound_viewport(), nullptr);
	EXPECT_FALSE(vs->proxies[tex->get_rid()].is_valid());
	ErrorCapture errors;
	EXPECT_EQ(tex->get_width(), 0);
	EXPECT_EQ(tex->get_height(), 0);
	EXPECT_EQ(tex->get_size(), Size2());
	EXPECT_TRUE(tex->get_data().is_null());
	ASSERT_EQ(errors.count(), 4u);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.message, "Viewport Texture must be set to use it.");
	}
	const std::string proxy = vs->name(tex->get_rid());
	tex.unref();
	EXPECT_EQ(vs->log.back(), "free " + proxy);
}

TEST_F(ViewportTextureTest, PathResolvesFromTheLocalScene) {
	Ref<ViewportTexture> tex = local_texture();
	const std::string p = vs->name(tex->get_rid());
	tex->set_flags(6); // Unbound: only stored.
	EXPECT_EQ(vs->during([&] { tex->set_viewport_path_in_scene(NodePath("VP1")); }), (std::vector<std::string>{ "texture_set_proxy " + p + " " + vs->name(target(vp1)), "texture_set_flags " + vs->name(target(vp1)) + " 6" }));
	EXPECT_EQ(tex->get_bound_viewport(), vp1);
	EXPECT_EQ(tex->get_width(), 64);
	// The same path again does nothing.
	EXPECT_TRUE(vs->during([&] { tex->set("viewport_path", NodePath("VP1")); }).empty());

	// Re-pointing leaves the first viewport before binding the second.
	tex->set("viewport_path", NodePath("VP2"));
	EXPECT_EQ(tex->get_bound_viewport(), vp2);
	EXPECT_EQ(vs->proxies[tex->get_rid()], target(vp2));
	EXPECT_EQ(tex->get_size(), Size2(10, 20));
	root->remove_child(vp1);
	memdelete(vp1); // Would touch the texture if it were still in its set.
	vp1 = nullptr;
	EXPECT_EQ(tex->get_bound_viewport(), vp2);

	// Two textures on one viewport share the render target's flags.
	Ref<ViewportTexture> other = local_texture();
	other->set_viewport_path_in_scene(NodePath("VP2"));
	EXPECT_EQ(vs->during([&] { tex->set_flags(1); }), (std::vector<std::string>{ "texture_set_flags " + vs->name(target(vp2)) + " 1" }));
}

TEST_F(ViewportTextureTest, BadPathsLeaveTheTextureUnbound) {
	Ref<ViewportTexture> tex = local_texture();
	tex->set_viewport_path_in_scene(NodePath("VP1"));
	ErrorCapture errors;
	tex->set_viewport_path_in_scene(NodePath("Sprite"));
	EXPECT_EQ(tex->get_width(), 0);
	tex->set_viewport_path_in_scene(NodePath("Nowhere"));
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.records[0].message, "ViewportTexture: Path to node does not point to a viewport.");
	EXPECT_EQ(errors.records[1].message, "Viewport Texture must be set to use it.");
	EXPECT_EQ(errors.records[2].message, "ViewportTexture: Path to node is invalid.");
	EXPECT_EQ(tex->get_bound_viewport(), nullptr);
	// A failed rebind does not leave the proxy showing the old viewport.
	EXPECT_FALSE(vs->proxies[tex->get_rid()].is_valid());
	EXPECT_EQ(tex->get_viewport_path_in_scene(), NodePath("Nowhere"));

	// The stored path is tried again on the next set-up.
	root->get_node(NodePath("Sprite"))->set_name("Old");
	vp2->set_name("Nowhere");
	tex->setup_local_to_scene();
	EXPECT_EQ(tex->get_bound_viewport(), vp2);

	// Without a local scene the path is only stored.
	Ref<ViewportTexture> lone;
	lone.instance();
	lone->set_viewport_path_in_scene(NodePath("VP1"));
	lone->setup_local_to_scene();
	EXPECT_EQ(lone->get_bound_viewport(), nullptr);
}

TEST_F(ViewportTextureTest, ScriptInterface) {
	EXPECT_EQ(u8(ClassDB::get_parent_class("ViewportTexture")), "Texture");
	EXPECT_TRUE(ClassDB::can_instance("ViewportTexture"));
	bool found = false;
	List<PropertyInfo> plist;
	ClassDB::get_property_list("ViewportTexture", &plist, true);
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (E->get().name == "viewport_path") {
			found = true;
			EXPECT_EQ(E->get().type, Variant::NODE_PATH);
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_NODE_PATH_VALID_TYPES);
			EXPECT_EQ(u8(E->get().hint_string), "Viewport");
			EXPECT_EQ(E->get().usage, 0x800007u);
		}
	}
	EXPECT_TRUE(found);
	EXPECT_TRUE(ClassDB::has_method("Viewport", "get_texture"));
	EXPECT_TRUE(ClassDB::has_method("ViewportTexture", "set_viewport_path_in_scene"));
}

} // namespace
