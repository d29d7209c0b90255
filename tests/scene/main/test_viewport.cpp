#include "core/engine.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/viewport.h"
#include "scene/resources/world_2d.h"
#include "tests/scene/scene_test_utils.h"
#include "tests/servers/recording_visual_server.h"

#include <algorithm>
#include <cmath>

namespace {

// The recording double, keeping the arguments of the calls checked here.
class ArgsVisualServer : public RecordingVisualServer {
public:
	std::vector<int> shadow_counts;
	std::vector<std::pair<int, int>> sizes;
	std::vector<Transform2D> global_transforms;
	std::vector<Transform2D> canvas_transforms;
	std::vector<std::pair<int, int>> stackings;
	std::vector<std::pair<RID, float>> canvas_parents;

	void viewport_set_shadow_atlas_quadrant_subdivision(RID p_vp, int p_quadrant, int p_subdiv) override {
		shadow_counts.push_back(p_subdiv);
		RecordingVisualServer::viewport_set_shadow_atlas_quadrant_subdivision(p_vp, p_quadrant, p_subdiv);
	}
	void viewport_set_size(RID p_vp, int p_w, int p_h) override {
		sizes.push_back({ p_w, p_h });
		RecordingVisualServer::viewport_set_size(p_vp, p_w, p_h);
	}
	void viewport_set_global_canvas_transform(RID p_vp, const Transform2D &p_xf) override {
		global_transforms.push_back(p_xf);
		RecordingVisualServer::viewport_set_global_canvas_transform(p_vp, p_xf);
	}
	void viewport_set_canvas_transform(RID p_vp, RID p_canvas, const Transform2D &p_xf) override {
		canvas_transforms.push_back(p_xf);
		RecordingVisualServer::viewport_set_canvas_transform(p_vp, p_canvas, p_xf);
	}
	void viewport_set_canvas_stacking(RID p_vp, RID p_canvas, int p_layer, int p_sublayer) override {
		stackings.push_back({ p_layer, p_sublayer });
		RecordingVisualServer::viewport_set_canvas_stacking(p_vp, p_canvas, p_layer, p_sublayer);
	}
	void canvas_set_parent(RID p_canvas, RID p_parent, float p_scale) override {
		canvas_parents.push_back({ p_parent, p_scale });
		RecordingVisualServer::canvas_set_parent(p_canvas, p_parent, p_scale);
	}
};

class ViewportTest : public ::testing::Test {
protected:
	Engine *engine = nullptr;
	SettingsScope settings;
	ArgsVisualServer *vs = nullptr;

	void SetUp() override {
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		vs = memnew(ArgsVisualServer);
	}
	void TearDown() override {
		memdelete(vs);
		if (engine) {
			memdelete(engine);
		}
	}
	size_t count(const char *p_call) const { return std::count(vs->calls.begin(), vs->calls.end(), std::string(p_call)); }
	// The calls made by p_fn, in order.
	template <class F>
	std::vector<std::string> calls_of(F p_fn) {
		size_t from = vs->calls.size();
		p_fn();
		return std::vector<std::string>(vs->calls.begin() + from, vs->calls.end());
	}
};

TEST_F(ViewportTest, ConstructionDefaultsAndServerObjects) {
	std::vector<std::string> made;
	Viewport *vp = nullptr;
	made = calls_of([&] { vp = memnew(Viewport); });
	EXPECT_EQ(made, (std::vector<std::string>{ "canvas_create", "viewport_create", "viewport_get_texture",
	                    "texture_create", "texture_set_proxy", "viewport_set_shadow_atlas_quadrant_subdivision", "viewport_set_shadow_atlas_quadrant_subdivision",
	                    "viewport_set_shadow_atlas_quadrant_subdivision", "viewport_set_shadow_atlas_quadrant_subdivision" }));
	EXPECT_EQ(vs->shadow_counts, (std::vector<int>{ 4, 4, 16, 64 }));
	EXPECT_EQ(vp->get_size(), Size2());
	EXPECT_EQ(vp->get_update_mode(), Viewport::UPDATE_WHEN_VISIBLE);
	EXPECT_EQ(vp->get_usage(), Viewport::USAGE_3D);
	EXPECT_TRUE(vp->get_hdr());
	EXPECT_TRUE(vp->is_handling_input_locally());
	EXPECT_TRUE(vp->is_snap_controls_to_pixels_enabled());
	const int quads[4] = { 2, 2, 3, 4 };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(vp->get_shadow_atlas_quadrant_subdiv(i), quads[i]);
	}
	EXPECT_EQ(vp->get_canvas_layers().size(), 1);
	EXPECT_TRUE(vp->get_canvas_layers().has(nullptr));
	EXPECT_FLOAT_EQ(vp->get_tooltip_delay(), 0.5f);

	Viewport *other = memnew(Viewport);
	EXPECT_EQ(u8(vp->get_input_group()), "_vp_input" + std::to_string(vp->get_instance_id()));
	EXPECT_EQ(u8(other->get_unhandled_key_input_group()), "_vp_unhandled_key_input" + std::to_string(other->get_instance_id()));
	EXPECT_NE(vp->get_input_group(), other->get_input_group());

	RID rid = vp->get_viewport_rid();
	RID canvas = vp->get_world_2d()->get_canvas();
	memdelete(vp);
	memdelete(other);
	EXPECT_NE(std::find(vs->freed.begin(), vs->freed.end(), rid), vs->freed.end());
	EXPECT_NE(std::find(vs->freed.begin(), vs->freed.end(), canvas), vs->freed.end());
}

TEST_F(ViewportTest, SizeFloorsAndSignalsOnlyOnChange) {
	Viewport *vp = memnew(Viewport);
	vs->calls.clear();
	vp->set_size(Size2(10.7, 20.2));
	EXPECT_EQ(vp->get_size(), Size2(10, 20));
	EXPECT_EQ(count("viewport_set_size"), 1u);
	EXPECT_EQ(vs->sizes.back(), std::make_pair(10, 20));
	vp->set_size(Size2(10.2, 20.9));
	EXPECT_EQ(count("viewport_set_size"), 1u);

	ErrorCapture capture;
	vp->set_size(Size2(NAN, 5));
	vp->set_size(Size2(5, INFINITY));
	EXPECT_EQ(capture.count(), 2u);
	EXPECT_EQ(vp->get_size(), Size2(10, 20));
	// Huge sizes reach the server clamped to the int range.
	vp->set_size(Size2(1e20, -1e20));
	EXPECT_EQ(vs->sizes.back(), std::make_pair(2147483647, -2147483647 - 1));
	memdelete(vp);
}

TEST_F(ViewportTest, SizeOverrideAndStretch) {
	Viewport *vp = memnew(Viewport);
	vp->set_size(Size2(200, 100));
	vp->set_size_override(true);
	EXPECT_EQ(vp->get_size_override(), Size2(1, 1));
	vp->set_size_override(true, Size2(-1, 5));
	EXPECT_EQ(vp->get_size_override(), Size2(-1, 5));
	vp->set_size_override(true, Size2(100, 50));
	vp->set_size_override(true, Size2(100, 50), Vector2(7, 7)); // margin-only: ignored
	EXPECT_EQ(vp->get_stretch_transform(), Transform2D());
	vp->set_size_override_stretch(true);
	Transform2D st = vp->get_stretch_transform();
	EXPECT_FLOAT_EQ(st.elements[0].x, 2);
	EXPECT_FLOAT_EQ(st.elements[1].y, 2);
	EXPECT_EQ(st.elements[2], Vector2());
	EXPECT_EQ(vs->global_transforms.back(), st);
	Transform2D g(0, Vector2(3, 4));
	vp->set_global_canvas_transform(g);
	EXPECT_EQ(vs->global_transforms.back(), st * g);
	EXPECT_EQ(vp->get_final_transform(), st * g);
	vp->set_global_canvas_transform(Transform2D());

	vp->set_size_override(false);
	vp->set_size_override(true, Size2(100, 50), Vector2(10, 5));
	st = vp->get_stretch_transform();
	EXPECT_FLOAT_EQ(st.elements[0].x, 200.0f / 120);
	EXPECT_FLOAT_EQ(st.elements[1].y, 100.0f / 60);
	EXPECT_FLOAT_EQ(st.elements[2].x, 10 * 200.0f / 120);
	EXPECT_FLOAT_EQ(st.elements[2].y, 5 * 100.0f / 60);
	EXPECT_EQ(vp->get_visible_rect(), Rect2(0, 0, 100, 50));

	// Override size and margins cancelling out: no infinite scale.
	vp->set_size_override(true, Size2(-20, 0), Vector2(10, 0));
	EXPECT_EQ(vp->get_stretch_transform(), Transform2D());
	memdelete(vp);
}

TEST_F(ViewportTest, CanvasTransformOverrideHoldsBackTheCanvasTransform) {
	Viewport *vp = memnew(Viewport);
	Transform2D a(0, Vector2(1, 2));
	Transform2D b(0, Vector2(3, 4));
	vp->set_canvas_transform_override(b);
	EXPECT_TRUE(vs->canvas_transforms.empty());
	vp->enable_canvas_transform_override(true);
	EXPECT_EQ(vs->canvas_transforms.back(), b);
	vp->set_canvas_transform(a);
	EXPECT_EQ(vs->canvas_transforms.size(), 1u);
	EXPECT_EQ(vp->get_canvas_transform(), a);
	vp->enable_canvas_transform_override(false);
	EXPECT_EQ(vs->canvas_transforms.back(), a);
	memdelete(vp);
}

TEST_F(ViewportTest, SetWorld2DWarnsAndReplacesANullWorld) {
	Viewport *vp = memnew(Viewport);
	Ref<World2D> first = vp->get_world_2d();
	vp->set_world_2d(first);
	EXPECT_EQ(vp->get_world_2d(), first);

	ErrorCapture capture;
	vp->set_world_2d(Ref<World2D>());
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Invalid world");
	EXPECT_TRUE(vp->get_world_2d().is_valid());
	EXPECT_NE(vp->get_world_2d(), first);
	EXPECT_EQ(vp->find_world_2d(), vp->get_world_2d());

	memdelete(vp);
}

TEST_F(ViewportTest, RenderSettingChecksAndChangeTests) {
	Viewport *vp = memnew(Viewport);
	ErrorCapture capture;
	vp->set_msaa(Viewport::MSAA(7));
	EXPECT_EQ(vp->get_msaa(), Viewport::MSAA_DISABLED);
	vp->set_msaa(Viewport::MSAA(6));
	EXPECT_EQ(vp->get_msaa(), 6);
	vp->set_shadow_atlas_quadrant_subdiv(4, Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_1);
	vp->set_shadow_atlas_quadrant_subdiv(0, Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_MAX);
	ASSERT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.records[0].error, "Index p_msaa = 7 is out of bounds (7 = 7).");
	vp->set_shadow_atlas_quadrant_subdiv(3, Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_1024);
	EXPECT_EQ(vs->shadow_counts.back(), 1024);
	EXPECT_EQ(vp->get_shadow_atlas_quadrant_subdiv(0), Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_4);

	vs->calls.clear();
	vp->set_sharpen_intensity(0.5);
	vp->set_sharpen_intensity(0.5);
	vp->set_debug_draw(Viewport::DEBUG_DRAW_WIREFRAME);
	vp->set_debug_draw(Viewport::DEBUG_DRAW_WIREFRAME);
	EXPECT_EQ(count("viewport_set_sharpen_intensity"), 1u);
	EXPECT_EQ(count("viewport_set_debug_draw"), 2u);
	memdelete(vp);
}

TEST_F(ViewportTest, ConfigurationWarnings) {
	Viewport *vp = memnew(Viewport);
	const std::string size_warning = "The Viewport size must be greater than or equal to 2 pixels on both dimensions to render anything.";
	vp->set_size(Size2(1, 100));
	EXPECT_EQ(u8(vp->get_configuration_warning()), size_warning);
	vp->set_size(Size2(2, 2));
	EXPECT_EQ(u8(vp->get_configuration_warning()), "");
	vp->set_usage(Viewport::USAGE_2D);
	bool low_end = vs->is_low_end();
	if (!low_end) {
		EXPECT_EQ(u8(vp->get_configuration_warning()), "This Viewport has HDR enabled, but its Usage is set to 2D or 2D No-Sampling.\nHDR is only supported in Viewports that have their Usage set to 3D or 3D No-Effects.\nHDR will be disabled for this Viewport.");
	}
	vp->set_usage(Viewport::USAGE_3D);
	EXPECT_EQ(u8(vp->get_configuration_warning()), "");
	memdelete(vp);
}

TEST_F(ViewportTest, EnterAndExitHookTheWorldAndGroup) {
	Viewport *vp = memnew(Viewport);
	Ref<World2D> w = vp->get_world_2d();
	std::vector<std::string> entered = calls_of([&] { vp->notification(Node::NOTIFICATION_ENTER_TREE); });
	EXPECT_EQ(entered, (std::vector<std::string>{ "viewport_attach_canvas", "viewport_set_active" }));
	EXPECT_TRUE(vp->is_in_group("_viewports"));
	EXPECT_EQ(vp->get_parent_viewport(), nullptr);
	List<Viewport *> list;
	w->get_viewport_list(&list);
	EXPECT_EQ(list.size(), 1);

	std::vector<std::string> left = calls_of([&] { vp->notification(Node::NOTIFICATION_EXIT_TREE); });
	EXPECT_EQ(left, (std::vector<std::string>{ "viewport_set_scenario", "viewport_remove_canvas", "viewport_set_active" }));
	EXPECT_FALSE(vp->is_in_group("_viewports"));
	list.clear();
	w->get_viewport_list(&list);
	EXPECT_EQ(list.size(), 0);
	memdelete(vp);
}

TEST_F(ViewportTest, WorldRegistryErrorsAndDirtyFlag) {
	Ref<World2D> w = Ref<World2D>(memnew(World2D));
	Viewport *vp = memnew(Viewport);
	ErrorCapture capture;
	w->_update_viewport(vp, Rect2(0, 0, 1, 1));
	w->_remove_viewport(vp);
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.records[0].error, "Condition \"!E\" is true.");
	EXPECT_EQ(capture.records[1].error, "Condition \"!viewports.has(p_viewport)\" is true.");
	w->_register_viewport(vp, Rect2());
	w->_register_viewport(vp, Rect2());
	EXPECT_EQ(capture.last().error, "Condition \"viewports.has(p_viewport)\" is true.");
	EXPECT_TRUE(w->is_dirty());
	w->_update();
	EXPECT_FALSE(w->is_dirty());
	w->_update_viewport(vp, Rect2());
	EXPECT_FALSE(w->is_dirty());
	w->_update_viewport(vp, Rect2(1, 2, 3, 4));
	EXPECT_TRUE(w->is_dirty());
	w->_remove_viewport(vp);
	memdelete(vp);
}

TEST_F(ViewportTest, CanvasLayerTransformComponents) {
	CanvasLayer *cl = memnew(CanvasLayer);
	EXPECT_EQ(cl->get_layer(), 1);
	EXPECT_EQ(cl->get_viewport_size(), Size2(1, 1));
	EXPECT_FALSE(cl->get_viewport().is_valid());

	Transform2D t;
	t.set_rotation_and_scale(Math_PI / 2, Size2(2, 3));
	t.set_origin(Vector2(5, 6));
	cl->set_transform(t);
	EXPECT_NEAR(cl->get_rotation_degrees(), 90, 1e-4);
	EXPECT_NEAR(cl->get_scale().x, 2, 1e-5);
	EXPECT_NEAR(cl->get_scale().y, 3, 1e-5);
	EXPECT_EQ(cl->get_offset(), Vector2(5, 6));

	Transform2D mirrored(Vector2(1, 0), Vector2(0, -1), Vector2());
	cl->set_transform(mirrored);
	EXPECT_LT(cl->get_scale().y, 0);

	cl->set_rotation_degrees(180);
	EXPECT_EQ(cl->get_rotation(), 3.1415927f);
	EXPECT_EQ(cl->get_rotation_degrees(), 180.0f);

	cl->reset_sort_index();
	EXPECT_EQ(cl->get_sort_index(), 0);
	EXPECT_EQ(cl->get_sort_index(), 1);
	EXPECT_EQ(u8(cl->get_property_store_alias("rotation_degrees")), "rotation");
	EXPECT_EQ(u8(cl->get_property_store_alias("scale")), "scale");
	memdelete(cl);
}

TEST_F(ViewportTest, CanvasLayerAttachesToItsViewport) {
	Viewport *vp = memnew(Viewport);
	// The stacking's sublayer is the layer's position among its siblings.
	Node *holder = named("Holder");
	holder->add_child(named("First"));
	CanvasLayer *cl = memnew(CanvasLayer);
	holder->add_child(cl);
	cl->set_layer(3);
	cl->set_custom_viewport(vp);
	EXPECT_EQ(cl->get_custom_viewport(), vp);
	vs->calls.clear();
	cl->notification(Node::NOTIFICATION_ENTER_TREE);
	EXPECT_EQ(vs->calls, (std::vector<std::string>{ "viewport_attach_canvas", "viewport_set_canvas_stacking", "viewport_set_canvas_transform" }));
	EXPECT_EQ(cl->get_viewport(), vp->get_viewport_rid());
	EXPECT_EQ(vs->stackings.back(), std::make_pair(3, 1));
	cl->set_layer(-5);
	EXPECT_EQ(vs->stackings.back(), std::make_pair(-5, 1));
	cl->set_offset(Vector2(7, 8));
	EXPECT_EQ(vs->canvas_transforms.back(), Transform2D(0, Vector2(7, 8)));
	EXPECT_TRUE(vp->get_canvas_layers().has(cl));

	vs->calls.clear();
	cl->notification(Node::NOTIFICATION_EXIT_TREE);
	EXPECT_EQ(vs->calls, (std::vector<std::string>{ "viewport_remove_canvas" }));
	EXPECT_FALSE(cl->get_viewport().is_valid());
	EXPECT_FALSE(vp->get_canvas_layers().has(cl));
	EXPECT_TRUE(vp->get_canvas_layers().has(nullptr));

	// A freed custom viewport is neither returned nor called.
	cl->notification(Node::NOTIFICATION_ENTER_TREE);
	memdelete(vp);
	EXPECT_EQ(cl->get_custom_viewport(), nullptr);
	cl->notification(Node::NOTIFICATION_EXIT_TREE);

	ErrorCapture capture;
	cl->set_custom_viewport(nullptr);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().message, "Cannot set viewport to nullptr.");
	Node *plain = memnew(Node);
	cl->set_custom_viewport(plain);
	EXPECT_EQ(cl->get_custom_viewport(), nullptr);
	memdelete(plain);

	// Outside a tree the node's own enter handling refuses first (no
	// viewport); the layer then reports that it has none either.
	capture.clear();
	cl->notification(Node::NOTIFICATION_ENTER_TREE);
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.records[0].error, "Condition \"!data.viewport\" is true.");
	EXPECT_EQ(capture.last().message, "Viewport is not initialized.");
	memdelete(holder);
}

} // namespace
