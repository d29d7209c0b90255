#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "tests/scene/main/scene_tree_fixture.h"
#include "tests/scene/scene_test_utils.h"

#include <algorithm>

// The viewport's side of cameras and audio listeners: registration, the
// current one and its hand-off, the choice made at ready, and the
// debugger's camera override.

namespace {

typedef std::vector<std::string> Log;

// Keeps the arguments of the camera calls.
class CameraServer : public RecordingVisualServer {
public:
	Log cams;
	std::vector<RID> made;

	// Server cameras by order of creation: "cam0", "cam1"...
	std::string rid_text(const RID &p_rid) const {
		if (!p_rid.is_valid()) {
			return "none";
		}
		const auto it = std::find(made.begin(), made.end(), p_rid);
		return it == made.end() ? "other" : "cam" + std::to_string(it - made.begin());
	}

	RID camera_create() override {
		RID r = RecordingVisualServer::camera_create();
		made.push_back(r);
		cams.push_back("create " + rid_text(r));
		return r;
	}
	void viewport_attach_camera(RID p_vp, RID p_camera) override {
		cams.push_back("attach " + rid_text(p_camera));
		RecordingVisualServer::viewport_attach_camera(p_vp, p_camera);
	}
	void camera_set_transform(RID p_camera, const Transform &p_xf) override {
		cams.push_back("transform " + rid_text(p_camera) + " " + u8(String(p_xf.origin)));
	}
	void camera_set_perspective(RID p_camera, float p_fov, float p_near, float p_far) override {
		cams.push_back("perspective " + u8(String(Vector3(p_fov, p_near, p_far))));
	}
	void camera_set_orthogonal(RID p_camera, float p_size, float p_near, float p_far) override {
		cams.push_back("orthogonal " + u8(String(Vector3(p_size, p_near, p_far))));
	}
	void free(RID p_rid) override {
		if (std::find(made.begin(), made.end(), p_rid) != made.end()) {
			cams.push_back("free " + rid_text(p_rid));
		}
		RecordingVisualServer::free(p_rid);
	}
};

// Registers with its viewport the way a 3D camera or listener does, on
// entering and leaving the tree; `passive` ones only register, as inside
// the editor's edited scene.
class ViewNode : public Node {
	QNCLASS(ViewNode, Node);

public:
	enum Kind {
		CAMERA,
		LISTENER,
		LISTENER_2D
	};
	Kind kind = CAMERA;
	bool current = false;
	bool passive = false;
	RID rid;
	Viewport *vp = nullptr;

	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("make_current"), &ViewNode::make_current);
		ClassDB::bind_method(D_METHOD("clear_current"), &ViewNode::clear_current);
		ClassDB::bind_method(D_METHOD("get_camera_rid"), &ViewNode::get_camera_rid);
	}
	RID get_camera_rid() const { return rid; }
	void make_current() {
		scene_log().push_back(u8(get_name()) + " make_current");
		current = true;
		if (!is_inside_tree()) {
			return;
		}
		switch (kind) {
			case CAMERA:
				vp->_camera_set(this);
				break;
			case LISTENER:
				vp->_listener_set(this);
				break;
			case LISTENER_2D:
				vp->_listener_2d_set(this);
				break;
		}
	}
	void clear_current() {
		scene_log().push_back(u8(get_name()) + " clear_current");
		current = false;
		if (is_inside_tree() && kind == LISTENER_2D) {
			vp->_listener_2d_remove(this);
		}
	}
	void _notification(int p_what) {
		switch (p_what) {
			case NOTIFICATION_ENTER_TREE: {
				vp = get_viewport();
				bool first = false;
				if (kind == CAMERA) {
					first = vp->_camera_add(this);
				} else if (kind == LISTENER) {
					first = vp->_listener_add(this);
				}
				if (!passive && (first || current)) {
					current = true;
					make_current();
				}
			} break;
			case NOTIFICATION_EXIT_TREE: {
				if (kind == CAMERA) {
					if (vp->get_camera() == this) {
						vp->_camera_set(nullptr);
						vp->_camera_make_next_current(this);
					}
					vp->_camera_remove(this);
				} else if (kind == LISTENER) {
					if (vp->get_listener() == this) {
						vp->_listener_set(nullptr);
						vp->_listener_make_next_current(this);
					}
					vp->_listener_remove(this);
				} else if (vp->get_listener_2d() == this) {
					vp->_listener_2d_remove(this);
				}
			} break;
			case 50:
				scene_log().push_back(u8(get_name()) + " became current");
				break;
			case 51:
				scene_log().push_back(u8(get_name()) + " lost current");
				break;
		}
	}
};

class ViewportCameraTest : public TreeFixture {
protected:
	CameraServer *cvs = nullptr;

	RecordingVisualServer *make_visual_server() override {
		cvs = memnew(CameraServer);
		return cvs;
	}
	void SetUp() override {
		if (!ClassDB::class_exists("ViewNode")) {
			ClassDB::register_class<ViewNode>();
		}
		TreeFixture::SetUp();
	}
	ViewNode *node(const char *p_name, ViewNode::Kind p_kind = ViewNode::CAMERA, bool p_current = false) {
		ViewNode *n = memnew(ViewNode);
		n->set_name(p_name);
		n->kind = p_kind;
		n->current = p_current;
		if (p_kind == ViewNode::CAMERA) {
			n->rid = vs->camera_create();
		}
		return n;
	}
	Log take_cams() {
		Log out = cvs->cams;
		cvs->cams.clear();
		return out;
	}
	std::string attach(const ViewNode *p_camera) { return "attach " + cvs->rid_text(p_camera->rid); }
	void free_camera(ViewNode *p_camera) {
		vs->free(p_camera->rid);
		memdelete(p_camera);
	}
};

} // namespace

TEST_F(ViewportCameraTest, FirstCameraBecomesCurrentAndTheRoleIsHandedOn) {
	Viewport *vp = tree->get_root();
	ViewNode *a = node("A");
	ViewNode *b = node("B");
	ViewNode *c = node("C", ViewNode::CAMERA, true);
	take_cams();
	root()->add_child(a);
	EXPECT_EQ(take_log(), (Log{ "A make_current", "A became current" }));
	EXPECT_EQ(take_cams(), Log{ attach(a) });
	root()->add_child(b);
	EXPECT_EQ(vp->get_camera(), a);
	EXPECT_EQ(take_log(), Log{});
	root()->add_child(c);
	EXPECT_EQ(take_log(), (Log{ "C make_current", "A lost current", "C became current" }));
	EXPECT_EQ(take_cams(), Log{ attach(c) });
	EXPECT_EQ(root()->call("get_camera"), Variant(c));

	// Setting the current camera again does nothing.
	vp->_camera_set(c);
	EXPECT_EQ(take_log(), Log{});
	EXPECT_EQ(take_cams(), Log{});

	// The current one leaves: the first remaining camera by address takes
	// over.
	ViewNode *next = std::min(a, b);
	root()->remove_child(c);
	EXPECT_EQ(take_log(), (Log{ "C lost current", u8(next->get_name()) + " make_current", u8(next->get_name()) + " became current" }));
	EXPECT_EQ(take_cams(), (Log{ "attach none", attach(next) }));
	EXPECT_EQ(vp->get_camera(), next);

	// Removing the current camera without handing on leaves none, and the
	// server keeps showing it.
	vp->_camera_remove(next);
	EXPECT_EQ(take_log(), Log{ u8(next->get_name()) + " lost current" });
	EXPECT_EQ(vp->get_camera(), nullptr);
	EXPECT_EQ(take_cams(), Log{});
	vp->_camera_remove(next);
	vp->_camera_add(next);

	root()->remove_child(a);
	root()->remove_child(b);
	EXPECT_EQ(vp->get_camera(), nullptr);
	free_camera(a);
	free_camera(b);
	free_camera(c);
}

TEST_F(ViewportCameraTest, ReadyPicksTheFirstInTreeOrder) {
	// Two passive cameras and listeners: registered, none current. The one
	// earlier in tree order is given the higher address, so that address
	// order would pick the other.
	ViewNode *p = node("P");
	ViewNode *q = node("Q");
	ViewNode *first = std::max(p, q);
	ViewNode *second = std::min(p, q);
	first->set_name("First");
	second->set_name("Second");
	ViewNode *l1 = node("L1", ViewNode::LISTENER);
	ViewNode *l2 = node("L2", ViewNode::LISTENER);
	for (ViewNode *n : { first, second, l1, l2 }) {
		n->passive = true;
	}
	Viewport *vp = memnew(Viewport);
	vp->set_name("V");
	vp->add_child(l2);
	vp->add_child(first);
	vp->add_child(second);
	vp->add_child(l1);
	vp->move_child(l1, 0);
	take_log();
	root()->add_child(vp);
	EXPECT_EQ(take_log(), (Log{ "L1 make_current", "First make_current", "First became current" }));
	EXPECT_EQ(vp->get_camera(), first);
	EXPECT_EQ(vp->get_listener(), l1);

	root()->remove_child(vp);
	EXPECT_EQ(vp->get_camera(), nullptr);
	EXPECT_EQ(vp->get_listener(), nullptr);
	const RID rids[2] = { p->rid, q->rid };
	memdelete(vp);
	vs->free(rids[0]);
	vs->free(rids[1]);
}

TEST_F(ViewportCameraTest, ListenersHandOnWithoutNotifications) {
	Viewport *vp = tree->get_root();
	ViewNode *a = node("A", ViewNode::LISTENER);
	ViewNode *b = node("B", ViewNode::LISTENER);
	root()->add_child(a);
	root()->add_child(b);
	EXPECT_EQ(vp->get_listener(), a);
	EXPECT_EQ(take_log(), Log{ "A make_current" });
	vp->_listener_set(b);
	EXPECT_EQ(vp->get_listener(), b);
	vp->_listener_remove(b);
	EXPECT_EQ(vp->get_listener(), nullptr);
	vp->_listener_make_next_current(b);
	EXPECT_EQ(vp->get_listener(), a);
	EXPECT_EQ(take_log(), Log{ "A make_current" });
	root()->remove_child(a);
	EXPECT_EQ(vp->get_listener(), nullptr);
	// b was unregistered by hand above; nothing is left to take over.
	EXPECT_EQ(take_log(), Log{});
	root()->remove_child(b);
	EXPECT_EQ(take_cams(), Log{});
	memdelete(a);
	memdelete(b);
}

TEST_F(ViewportCameraTest, NewListener2DClearsTheOldOne) {
	Viewport *vp = tree->get_root();
	ViewNode *a = node("A", ViewNode::LISTENER_2D, true);
	ViewNode *b = node("B", ViewNode::LISTENER_2D);
	root()->add_child(a);
	root()->add_child(b);
	EXPECT_EQ(vp->get_listener_2d(), a);
	take_log();
	b->make_current();
	EXPECT_EQ(take_log(), (Log{ "B make_current", "A clear_current" }));
	EXPECT_FALSE(a->current);
	EXPECT_EQ(vp->get_listener_2d(), b);
	vp->_listener_2d_remove(a);
	EXPECT_EQ(vp->get_listener_2d(), b);
	root()->remove_child(b);
	EXPECT_EQ(vp->get_listener_2d(), nullptr);
	root()->remove_child(a);
	memdelete(a);
	memdelete(b);
}

TEST_F(ViewportCameraTest, CameraOverrideReplacesTheCurrentCamera) {
	Viewport *vp = tree->get_root();
	ViewNode *a = node("A");
	ViewNode *b = node("B");
	root()->add_child(a);
	root()->add_child(b);
	take_log();
	take_cams();

	// Disabled: setters are ignored and the transform reads as identity.
	vp->set_camera_override_transform(Transform(Basis(), Vector3(1, 2, 3)));
	vp->set_camera_override_perspective(70, 0.1f, 100);
	EXPECT_EQ(vp->get_camera_override_transform(), Transform());
	EXPECT_FALSE(vp->is_camera_override_enabled());
	EXPECT_EQ(take_cams(), Log{});

	vp->enable_camera_override(true);
	vp->enable_camera_override(true);
	ASSERT_TRUE(vp->is_camera_override_enabled());
	const std::string o = cvs->rid_text(cvs->made.back());
	EXPECT_EQ(take_cams(), (Log{ "create " + o, "attach " + o }));

	vp->set_camera_override_transform(Transform(Basis(), Vector3(1, 2, 3)));
	EXPECT_EQ(vp->get_camera_override_transform(), Transform(Basis(), Vector3(1, 2, 3)));
	vp->set_camera_override_perspective(70, 0.5f, 100);
	vp->set_camera_override_perspective(70, 0.5f, 100);
	vp->set_camera_override_orthogonal(70, 0.5f, 100);
	vp->set_camera_override_orthogonal(70, 0.5f, 100);
	EXPECT_EQ(take_cams(), (Log{ "transform " + o + " 1, 2, 3", "perspective 70, 0.5, 100", "orthogonal 70, 0.5, 100" }));

	// The current camera changes, with its notifications, but the server
	// keeps the override until it is switched off.
	vp->_camera_set(b);
	EXPECT_EQ(take_log(), (Log{ "A lost current", "B became current" }));
	EXPECT_EQ(take_cams(), Log{});
	vp->enable_camera_override(false);
	EXPECT_EQ(take_cams(), (Log{ "free " + o, attach(b) }));
	EXPECT_EQ(vp->get_camera_override_transform(), Transform());

	// A viewport freed with its override on frees the override camera.
	Viewport *other = memnew(Viewport);
	other->enable_camera_override(true);
	const std::string o2 = cvs->rid_text(cvs->made.back());
	take_cams();
	memdelete(other);
	EXPECT_EQ(take_cams(), Log{ "free " + o2 });

	root()->remove_child(a);
	root()->remove_child(b);
	free_camera(a);
	free_camera(b);
}

TEST_F(ViewportCameraTest, AudioListenerSwitches) {
	Viewport *vp = memnew(Viewport);
	EXPECT_FALSE(vp->is_audio_listener());
	EXPECT_FALSE(vp->is_audio_listener_2d());
	vp->set("audio_listener_enable_3d", true);
	vp->set("audio_listener_enable_2d", true);
	EXPECT_TRUE(vp->is_audio_listener());
	EXPECT_TRUE(vp->is_audio_listener_2d());
	// The tree makes its root the listener in both.
	EXPECT_TRUE(tree->get_root()->is_audio_listener());
	EXPECT_TRUE(tree->get_root()->is_audio_listener_2d());
	memdelete(vp);
}
