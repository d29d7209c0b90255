#include "scene/main/node.h"

#include "core/resource.h"
#include "tests/scene/scene_test_utils.h"

#include <string>
#include <vector>

// Putting one node in another's place (order, owners, groups, connections,
// the children a class makes for itself, refusals) and resolving a path's
// subnames to resources.

namespace {

class LookupRes : public Resource {
	QNCLASS(LookupRes, Resource);

public:
	Vector2 size;
	Ref<Resource> next;

	void set_size(const Vector2 &p_size) { size = p_size; }
	Vector2 get_size() const { return size; }
	void set_next(const Ref<Resource> &p_next) { next = p_next; }
	Ref<Resource> get_next() const { return next; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_size", "size"), &LookupRes::set_size);
		ClassDB::bind_method(D_METHOD("get_size"), &LookupRes::get_size);
		ClassDB::bind_method(D_METHOD("set_next", "next"), &LookupRes::set_next);
		ClassDB::bind_method(D_METHOD("get_next"), &LookupRes::get_next);
		ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "size"), "set_size", "get_size");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "next", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_next", "get_next");
	}
};

// A node with a resource property, a plain value and a method to connect to;
// notification 9001 makes it replace `victim` by `pending`.
class LookupNode : public Node {
	QNCLASS(LookupNode, Node);

public:
	Ref<Resource> texture;
	Vector2 position;
	Node *victim = nullptr;
	Node *pending = nullptr;
	int hits = 0;

	void set_texture(const Ref<Resource> &p_texture) { texture = p_texture; }
	Ref<Resource> get_texture() const { return texture; }
	void set_position(const Vector2 &p_position) { position = p_position; }
	Vector2 get_position() const { return position; }
	void on_hit() { hits++; }

	void _notification(int p_what) {
		if (p_what == 9001 && victim) {
			victim->replace_by(pending);
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_texture", "texture"), &LookupNode::set_texture);
		ClassDB::bind_method(D_METHOD("get_texture"), &LookupNode::get_texture);
		ClassDB::bind_method(D_METHOD("set_position", "position"), &LookupNode::set_position);
		ClassDB::bind_method(D_METHOD("get_position"), &LookupNode::get_position);
		ClassDB::bind_method(D_METHOD("on_hit"), &LookupNode::on_hit);
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_texture", "get_texture");
		ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
	}
};

struct NodeReplaceTest : public ::testing::Test {
	SettingsScope settings;

	static void SetUpTestSuite() {
		ClassDB::register_class<LookupRes>();
		ClassDB::register_class<LookupNode>();
	}
};

// "<path> owner:<owner path or ->" per node of the branch, in tree order.
void describe(const Node *p_root, const Node *p_node, std::vector<std::string> &r_out) {
	const Node *owner = p_node->get_owner();
	r_out.push_back(text(p_root->get_path_to(p_node)) + " owner:" + (owner ? text(p_root->get_path_to(owner)) : std::string("-")));
	for (int i = 0; i < p_node->get_child_count(); i++) {
		describe(p_root, p_node->get_child(i), r_out);
	}
}

std::vector<std::string> describe(const Node *p_root) {
	std::vector<std::string> out;
	describe(p_root, p_root, out);
	return out;
}

TEST_F(NodeReplaceTest, ReplacementTakesThePlaceChildrenAndOwners) {
	// S owns A, N, X, Y, Z and the instanced root I, which owns W.
	Node *s = named("S");
	Node *n = named("N");
	n->set_filename("res://n.tscn");
	s->add_child(named("A"));
	s->add_child(n);
	s->add_child(named("C"));
	Node *x = named("X");
	n->add_child(x);
	x->add_child(named("Z"));
	n->add_child(named("Y"));
	Node *inst = named("I");
	n->add_child(inst);
	inst->add_child(named("W"));
	for (const char *path : { "A", "N", "C", "N/X", "N/X/Z", "N/Y", "N/I" }) {
		s->get_node(NodePath(path))->set_owner(s);
	}
	inst->get_child(0)->set_owner(inst);
	n->set_process_priority(5);

	Node *r = named("R");
	n->replace_by(r);

	EXPECT_EQ(describe(s), (std::vector<std::string>{
	                           ". owner:-",
	                           "A owner:.",
	                           "R owner:.",
	                           "R/X owner:.",
	                           "R/X/Z owner:.",
	                           "R/Y owner:.",
	                           "R/I owner:.",
	                           "R/I/W owner:R/I",
	                           "C owner:.",
	                       }));
	EXPECT_EQ(u8(r->get_filename()), "res://n.tscn");
	EXPECT_EQ(r->get_process_priority(), 0); // No property is copied.
	EXPECT_EQ(n->get_parent(), nullptr);
	EXPECT_EQ(n->get_child_count(), 0);
	EXPECT_EQ(n->get_owner(), nullptr);
	memdelete(n);
	memdelete(s);
}

TEST_F(NodeReplaceTest, ReplacingASceneRootHandsOverWhatItOwned) {
	Node *n = named("N");
	n->add_child(named("X"));
	n->get_child(0)->add_child(named("Z"));
	n->add_child(named("Y"));
	for (const char *path : { "X", "X/Z", "Y" }) {
		n->get_node(NodePath(path))->set_owner(n);
	}
	Node *r = named("R");
	n->call("replace_by", r);
	EXPECT_EQ(describe(r), (std::vector<std::string>{ ". owner:-", "X owner:.", "X/Z owner:.", "Y owner:." }));
	memdelete(n);
	memdelete(r);
}

TEST_F(NodeReplaceTest, KeepDataCopiesGroupsWithTheirPersistence) {
	for (bool keep : { false, true }) {
		SCOPED_TRACE(keep);
		Node *n = named("N");
		n->add_to_group("saved", true);
		n->add_to_group("transient");
		Node *r = named("R");
		n->replace_by(r, keep);
		List<Node::GroupInfo> groups;
		r->get_groups(&groups);
		std::vector<std::string> got;
		for (List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
			got.push_back(u8(E->get().name) + (E->get().persistent ? " persistent" : ""));
		}
		std::sort(got.begin(), got.end());
		EXPECT_EQ(got, keep ? (std::vector<std::string>{ "saved persistent", "transient" }) : std::vector<std::string>{});
		EXPECT_TRUE(n->is_in_group("saved")); // The old node keeps its own.
		memdelete(n);
		memdelete(r);
	}
}

TEST_F(NodeReplaceTest, PersistentConnectionsMoveWhereTheMethodCanBe) {
	Ref<SceneTestScript> with_method;
	with_method.instance();
	with_method->methods["on_hit"] = [](const Variant **, int, Variant::CallError &) { return Variant(); };
	Ref<SceneTestScript> without_method;
	without_method.instance();

	struct Case {
		const char *name;
		bool lookup_class; // The replacement is a LookupNode (has on_hit).
		Ref<Script> script;
		bool moves;
	};
	const std::vector<Case> cases = {
		{ "class has the method", true, Ref<Script>(), true },
		{ "no script", false, Ref<Script>(), true },
		{ "script has the method", false, with_method, true },
		{ "script lacks the method", false, without_method, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Node *button = named("Button");
		LookupNode *n = memnew(LookupNode);
		n->set_name("N");
		button->add_child(n);
		button->connect("renamed", n, "on_hit", Node::make_binds(1, "two"), Object::CONNECT_PERSIST);
		button->connect("ready", n, "on_hit"); // Not persistent: stays.

		Node *r = c.lookup_class ? memnew(LookupNode) : memnew(Node);
		r->set_name("R");
		if (c.script.is_valid()) {
			r->set_script(RefPtr(c.script));
		}

		ErrorCapture errors;
		n->replace_by(r);

		List<Object::Connection> to_r;
		r->get_signals_connected_to_this(&to_r);
		List<Object::Connection> to_n;
		n->get_signals_connected_to_this(&to_n);
		ASSERT_EQ(to_n.size(), 1);
		EXPECT_EQ(u8(to_n.front()->get().signal), "ready");
		if (c.moves) {
			EXPECT_EQ(errors.count(), 0u);
			ASSERT_EQ(to_r.size(), 1);
			const Object::Connection &moved = to_r.front()->get();
			EXPECT_EQ(moved.source, button);
			EXPECT_EQ(u8(moved.signal), "renamed");
			EXPECT_EQ(u8(moved.method), "on_hit");
			EXPECT_EQ(moved.flags, uint32_t(Object::CONNECT_PERSIST));
			EXPECT_EQ(text(Array(Variant(moved.binds))), "[1, two]");
		} else {
			EXPECT_EQ(to_r.size(), 0);
			const ErrorLines expected = { { "Condition \"!valid\" is true. Continuing.", "Attempt to connect signal 'Node.renamed' to nonexistent method 'LookupNode.on_hit'." } };
			EXPECT_EQ(lines(errors), expected);
		}
		memdelete(n);
		memdelete(button);
	}
}

// The children a class makes for itself stay with it and are freed with
// it; before, they were dropped from both nodes and leaked.
TEST_F(NodeReplaceTest, ChildrenOwnedByTheirParentStayWithTheOldNode) {
	BuilderNode *n = memnew(BuilderNode);
	n->set_name("N");
	Node *inner = n->inner;
	ASSERT_TRUE(inner->is_owned_by_parent());
	n->add_child(named("Mine"));
	n->add_child(named("Also"));
	const ObjectID inner_id = inner->get_instance_id();

	Node *r = named("R");
	n->replace_by(r);
	EXPECT_EQ(child_names(r), (std::vector<std::string>{ "Mine", "Also" }));
	EXPECT_EQ(child_names(n), (std::vector<std::string>{ "Inner" }));
	EXPECT_EQ(inner->get_parent(), n);
	memdelete(n);
	EXPECT_EQ(ObjectDB::get_instance(inner_id), nullptr);
	memdelete(r);
}

TEST_F(NodeReplaceTest, RefusalsChangeNothing) {
	LookupNode *top = memnew(LookupNode);
	top->set_name("Top");
	LookupNode *n = memnew(LookupNode);
	n->set_name("N");
	top->add_child(n);
	n->add_child(named("Kid"));
	Node *other = named("Other");
	Node *placed = named("Placed");
	other->add_child(placed);
	Node *pending = named("Pending");

	ErrorCapture errors;
	n->replace_by(nullptr);
	n->replace_by(placed);
	n->replace_by(n);
	other->replace_by(other); // Would move its children onto itself forever.
	n->replace_by(top);       // Top would have to go inside its own branch.
	// Inside walks over the node's children and over its parent's.
	n->victim = n;
	n->pending = pending;
	n->propagate_notification(9001);
	n->victim = nullptr;
	top->victim = n;
	top->pending = pending;
	top->propagate_notification(9001);
	const ErrorLines expected = {
		{ "Parameter \"p_node\" is null.", "" },
		{ "Condition \"p_node->data.parent\" is true.", "" },
		{ "Condition \"p_node->data.parent\" is true.", "" },
		{ "Condition \"p_node == this\" is true.", "" },
		{ "Condition \"p_node->is_a_parent_of(this)\" is true.", "" },
		{ "Condition \"data.blocked > 0\" is true.", "" },
		{ "Condition \"data.parent && data.parent->data.blocked > 0\" is true.", "" },
	};
	EXPECT_EQ(lines(errors), expected);
	EXPECT_EQ(child_names(top), (std::vector<std::string>{ "N" }));
	EXPECT_EQ(child_names(n), (std::vector<std::string>{ "Kid" }));
	EXPECT_EQ(child_names(other), (std::vector<std::string>{ "Placed" }));
	EXPECT_EQ(pending->get_parent(), nullptr);
	EXPECT_EQ(pending->get_child_count(), 0);
	memdelete(pending);
	memdelete(top);
	memdelete(other);
}

TEST_F(NodeReplaceTest, MakeBindsStopsAtTheFirstNil) {
	EXPECT_EQ(text(Array(Variant(Node::make_binds(1, 2, Variant(), 4)))), "[1, 2]");
	EXPECT_EQ(Node::make_binds().size(), 0);
	EXPECT_EQ(Node::make_binds(Variant(), 1).size(), 0);
	EXPECT_EQ(text(Array(Variant(Node::make_binds(1, 2, 3, 4, 5, 6, 7, 8)))), "[1, 2, 3, 4, 5, 6, 7, 8]");
}

TEST_F(NodeReplaceTest, PathsResolveToTheLastResource) {
	Node *root = named("Root");
	LookupNode *sprite = memnew(LookupNode);
	sprite->set_name("Sprite");
	root->add_child(sprite);
	LookupNode *bare = memnew(LookupNode);
	bare->set_name("Bare");
	root->add_child(bare);
	Ref<LookupRes> tex;
	tex.instance();
	tex->size = Vector2(3, 4);
	Ref<LookupRes> next;
	next.instance();
	tex->next = next;
	sprite->texture = tex;

	struct Case {
		const char *path;
		bool last_is_property;
		Node *node;
		Ref<Resource> res;
		std::vector<std::string> leftover;
		bool has;
	};
	const std::vector<Case> cases = {
		{ "Sprite:texture:size", false, sprite, tex, { "size" }, true },
		{ "Sprite:texture:next:size", false, sprite, next, { "size" }, true },
		{ "Sprite:texture:next", false, sprite, next, {}, true },
		{ "Sprite:texture:next", true, sprite, tex, { "next" }, true },
		{ "Sprite:texture", true, sprite, Ref<Resource>(), { "texture" }, true },
		{ "Sprite:position", false, sprite, Ref<Resource>(), { "position" }, true },
		{ "Sprite:position:x", false, sprite, Ref<Resource>(), { "position", "x" }, true },
		{ "Sprite", false, sprite, Ref<Resource>(), {}, true },
		{ "Bare:texture:size", false, nullptr, Ref<Resource>(), {}, false }, // No texture: names nothing.
		{ "Sprite:missing", false, nullptr, Ref<Resource>(), {}, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		Ref<Resource> res = tex; // Cleared by the call.
		Vector<StringName> leftover;
		leftover.push_back("stale");
		ErrorCapture errors;
		EXPECT_EQ(root->get_node_and_resource(NodePath(c.path), res, leftover, c.last_is_property), c.node);
		EXPECT_EQ(res, c.res);
		std::vector<std::string> got;
		for (int i = 0; i < leftover.size(); i++) {
			got.push_back(u8(leftover[i]));
		}
		EXPECT_EQ(got, c.leftover);
		EXPECT_EQ(root->has_node_and_resource(NodePath(c.path)), c.has);
		EXPECT_EQ(errors.count(), 0u);
	}

	// A missing node: the lookup's own message; the query stays silent.
	ErrorCapture errors;
	Ref<Resource> res;
	Vector<StringName> leftover;
	EXPECT_EQ(root->get_node_and_resource(NodePath("Gone:texture"), res, leftover), nullptr);
	const ErrorLines expected = { { "Method failed. Returning: nullptr", "(Node not found: \"Gone:texture\" (relative to \"Root\").)" } };
	EXPECT_EQ(lines(errors), expected);
	errors.clear();
	EXPECT_FALSE(root->call("has_node_and_resource", NodePath("Gone:texture")));
	EXPECT_EQ(errors.count(), 0u);

	// The script form: node, resource, and the leftover as a subname path.
	const Array found = root->call("get_node_and_resource", NodePath("Sprite:texture:size"));
	ASSERT_EQ(found.size(), 3);
	EXPECT_EQ(found[0].operator Object *(), sprite);
	EXPECT_EQ(found[1].operator Object *(), tex.ptr());
	EXPECT_EQ(found[2].get_type(), Variant::NODE_PATH);
	EXPECT_EQ(text(found[2]), ":size");
	const Array none = root->call("get_node_and_resource", NodePath("Bare:texture:size"));
	EXPECT_EQ(text(none), "[Null, Null, ]");
	memdelete(root);
}

TEST_F(NodeReplaceTest, InternalResourcePathsClearThroughTheBranch) {
	Node *root = named("Root");
	LookupNode *a = memnew(LookupNode);
	a->set_name("A");
	root->add_child(a);
	LookupNode *b = memnew(LookupNode);
	b->set_name("B");
	a->add_child(b);
	Ref<LookupRes> internal;
	internal.instance();
	internal->set_path("res://scene.tscn::2");
	Ref<LookupRes> external;
	external.instance();
	external->set_path("res://ext.tres");
	a->texture = external;
	b->texture = internal;

	root->clear_internal_tree_resource_paths();
	EXPECT_EQ(u8(internal->get_path()), "");
	EXPECT_EQ(u8(external->get_path()), "res://ext.tres");
	memdelete(root);
}

TEST_F(NodeReplaceTest, ChildrenAsAnArray) {
	Node *n = named("N");
	EXPECT_EQ(text(n->call("get_children")), "[]");
	n->add_child(named("A"));
	n->add_child(named("B"));
	const Array children = n->call("get_children");
	ASSERT_EQ(children.size(), 2);
	EXPECT_EQ(children[0].operator Object *(), n->get_child(0));
	EXPECT_EQ(children[1].operator Object *(), n->get_child(1));
	memdelete(n);
}

TEST_F(NodeReplaceTest, PathCompletionOffersOwnedDescendants) {
	// Root owns A and A/B; C has no owner, so C and C/D are not offered.
	Node *root = named("Root");
	Node *a = named("A");
	root->add_child(a);
	a->add_child(named("B"));
	Node *c = named("C");
	root->add_child(c);
	c->add_child(named("D"));
	a->set_owner(root);
	a->get_child(0)->set_owner(root);
	c->get_child(0)->set_owner(root);

	struct Case {
		const char *method;
		int index;
		bool offers;
	};
	const std::vector<Case> cases = {
		{ "get_node", 0, true },
		{ "has_node", 0, true },
		{ "get_node", 1, false },
		{ "get_node_or_null", 0, false },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(std::string(k.method) + " " + std::to_string(k.index));
		List<String> options;
		options.push_back("kept");
		root->get_argument_options(k.method, k.index, &options);
		std::vector<std::string> got;
		for (const List<String>::Element *E = options.front(); E; E = E->next()) {
			got.push_back(u8(E->get()));
		}
		EXPECT_EQ(got, k.offers ? (std::vector<std::string>{ "kept", "\".\"", "\"A\"", "\"A/B\"" }) : std::vector<std::string>{ "kept" });
	}
	memdelete(root);
}

} // namespace
