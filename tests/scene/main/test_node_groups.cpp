#include "scene/main/node.h"

#include "tests/scene/scene_test_utils.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> group_names(const Node *p_node) {
	std::vector<std::string> out;
	List<Node::GroupInfo> groups;
	p_node->get_groups(&groups);
	for (const List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
		out.push_back(u8(E->get().name) + (E->get().persistent ? " persistent" : ""));
	}
	return out;
}

TEST(NodeGroups, JoinLeaveAndPersistence) {
	Node *n = named("N");
	n->add_to_group("enemies", true);
	n->add_to_group("enemies", false); // Already in: unchanged.
	EXPECT_TRUE(n->is_in_group("enemies"));
	EXPECT_EQ(n->get_persistent_group_count(), 1);
	EXPECT_EQ(group_names(n), std::vector<std::string>({ "enemies persistent" }));

	ErrorCapture errors;
	n->add_to_group("");
	n->remove_from_group("friends");
	const ErrorLines expected = {
		{ "Condition \"!p_group.operator String().length()\" is true.", "" },
		{ "Condition \"!data.grouped.has(p_group)\" is true.", "" },
	};
	EXPECT_EQ(lines(errors), expected);

	n->remove_from_group("enemies");
	EXPECT_FALSE(n->is_in_group("enemies"));
	EXPECT_EQ(n->get_persistent_group_count(), 0);
	memdelete(n);
}

TEST(NodeGroups, ProcessingSwitchesJoinTheirGroups) {
	Node *n = named("N");
	n->set_process(true);
	n->set_process(true);
	n->set_physics_process(true);
	n->set_process_internal(true);
	n->set_physics_process_internal(true);
	n->set_process_input(true); // Outside a tree: only the flag.
	List<Node::GroupInfo> groups;
	n->get_groups(&groups);
	EXPECT_EQ(groups.size(), 4);
	for (const char *g : { "idle_process", "physics_process", "idle_process_internal", "physics_process_internal" }) {
		EXPECT_TRUE(n->is_in_group(g)) << g;
	}
	EXPECT_EQ(n->get_persistent_group_count(), 0);
	EXPECT_TRUE(n->is_processing_input());

	n->set_process(false);
	EXPECT_FALSE(n->is_in_group("idle_process"));
	EXPECT_FALSE(n->is_processing());
	EXPECT_TRUE(n->can_process_notification(Node::NOTIFICATION_PHYSICS_PROCESS));
	EXPECT_FALSE(n->can_process_notification(Node::NOTIFICATION_PROCESS));
	EXPECT_TRUE(n->can_process_notification(Node::NOTIFICATION_READY));
	memdelete(n);
}

TEST(NodeGroups, ScriptFacingGroupList) {
	Node *n = named("N");
	n->add_to_group("b");
	n->add_to_group("a", true);
	Array groups = n->call("get_groups");
	std::vector<std::string> names;
	for (int i = 0; i < groups.size(); i++) {
		EXPECT_EQ(groups[i].get_type(), Variant::STRING);
		names.push_back(text(groups[i]));
	}
	std::vector<std::string> engine_names;
	for (const std::string &g : group_names(n)) {
		engine_names.push_back(g.substr(0, 1));
	}
	EXPECT_EQ(names, engine_names); // Same order as the map.
	memdelete(n);
}

class Ownership : public ::testing::Test {
protected:
	// Scene { Body { Arm { Hand } }, Player }
	Node *scene = named("Scene");
	Node *body = named("Body");
	Node *arm = named("Arm");
	Node *hand = named("Hand");
	Node *player = named("Player");

	void SetUp() override {
		scene->add_child(body);
		body->add_child(arm);
		arm->add_child(hand);
		scene->add_child(player);
		for (Node *n : { body, arm, hand, player }) {
			n->set_owner(scene);
		}
	}
	void TearDown() override {
		if (scene) {
			memdelete(scene);
		}
	}
};

TEST_F(Ownership, OwnedListInOrderGiven) {
	List<Node *> owned;
	scene->get_owned_by(scene, &owned);
	std::vector<Node *> got;
	for (List<Node *>::Element *E = owned.front(); E; E = E->next()) {
		got.push_back(E->get());
	}
	EXPECT_EQ(got, std::vector<Node *>({ body, arm, hand, player }));
}

TEST_F(Ownership, SetOwnerToANonAncestorFailsAndDropsTheOldOwner) {
	ErrorCapture errors;
	hand->set_owner(player);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!owner_valid\" is true.");
	EXPECT_EQ(hand->get_owner(), nullptr);
	hand->set_owner(hand);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(hand->get_owner(), nullptr);
	hand->set_owner(arm);
	EXPECT_EQ(hand->get_owner(), arm);
}

TEST_F(Ownership, DetachingABranchKeepsOnlyOwnersInsideIt) {
	hand->set_owner(body);
	scene->remove_child(body);
	EXPECT_EQ(body->get_owner(), nullptr);
	EXPECT_EQ(arm->get_owner(), nullptr);
	EXPECT_EQ(hand->get_owner(), body);
	List<Node *> owned;
	scene->get_owned_by(scene, &owned);
	EXPECT_EQ(owned.size(), 1); // Player.
	memdelete(body);
}

TEST_F(Ownership, ReplaceOwnerThroughABranch) {
	body->_propagate_replace_owner(scene, nullptr);
	EXPECT_EQ(body->get_owner(), nullptr);
	EXPECT_EQ(hand->get_owner(), nullptr);
	EXPECT_EQ(player->get_owner(), scene);
}

TEST_F(Ownership, UniqueNamesResolveFromTheScene) {
	hand->set_unique_name_in_owner(true);
	EXPECT_TRUE(hand->is_unique_name_in_owner());
	EXPECT_EQ(scene->get_node_or_null(NodePath("%Hand")), hand);
	EXPECT_EQ(player->get_node_or_null(NodePath("%Hand")), hand);
	EXPECT_EQ(arm->get_node_or_null(NodePath("%Hand")), hand);
	EXPECT_EQ(player->get_node_or_null(NodePath("%Arm")), nullptr);
	Node *stranger = named("Stranger");
	EXPECT_EQ(stranger->get_node_or_null(NodePath("%Hand")), nullptr);
	memdelete(stranger);

	// Renaming moves the key.
	hand->set_name("Fist");
	EXPECT_EQ(scene->get_node_or_null(NodePath("%Hand")), nullptr);
	EXPECT_EQ(scene->get_node_or_null(NodePath("%Fist")), hand);
	EXPECT_EQ(scene->get_node_or_null(NodePath("%Fist/..")), arm);
}

TEST_F(Ownership, SecondClaimOfAUniqueNameIsWarnedAndDropped) {
	arm->set_name("Twin");
	player->set_name("Twin");
	arm->set_unique_name_in_owner(true);
	ErrorCapture errors;
	player->set_unique_name_in_owner(true);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
	EXPECT_EQ(errors.last().error, "Setting node name 'Twin' to be unique within scene for 'Twin', but it's already claimed by 'Body/Twin'. This node is no longer set unique.");
	EXPECT_FALSE(player->is_unique_name_in_owner());
	EXPECT_EQ(scene->get_node_or_null(NodePath("%Twin")), arm);

	// Releasing the first lets the second claim it.
	arm->set_unique_name_in_owner(false);
	player->set_unique_name_in_owner(true);
	EXPECT_EQ(scene->get_node_or_null(NodePath("%Twin")), player);
}

TEST_F(Ownership, DetachingReleasesUniqueNamesOfOuterOwners) {
	arm->set_unique_name_in_owner(true);
	scene->remove_child(body);
	EXPECT_EQ(scene->get_node_or_null(NodePath("%Arm")), nullptr);
	EXPECT_TRUE(arm->is_unique_name_in_owner());
	memdelete(body);
}

TEST_F(Ownership, EditableInstancesAndTheDeepestEditableNode) {
	// The player is an instance whose own scene owns its insides.
	Node *gun = named("Gun");
	player->add_child(gun);
	gun->set_owner(player);

	EXPECT_EQ(scene->get_deepest_editable_node(gun), player);
	scene->set_editable_instance(player, true);
	EXPECT_TRUE(scene->is_editable_instance(player));
	EXPECT_EQ(scene->get_deepest_editable_node(gun), gun);

	scene->set_display_folded(true);
	scene->set_editable_instance(player, false);
	EXPECT_FALSE(scene->is_editable_instance(player));
	EXPECT_FALSE(scene->is_displayed_folded());

	EXPECT_FALSE(scene->is_editable_instance(nullptr));
	ErrorCapture errors;
	EXPECT_FALSE(player->is_editable_instance(body));
	EXPECT_EQ(player->get_deepest_editable_node(body), body);
	EXPECT_EQ(player->get_deepest_editable_node(nullptr), nullptr);
	scene->set_editable_instance(scene, true);
	EXPECT_EQ(errors.count(), 4u);
}

TEST(NodeAnnotations, PinnedPropertiesAndDescription) {
	Node *n = named("N");
	EXPECT_EQ(n->get_editor_description(), "");
	n->set("editor_description", "A note");
	EXPECT_EQ(n->get_editor_description(), "A note");
	EXPECT_EQ(text(n->get_meta("_editor_description_")), "A note");

	n->set_property_pinned("position", true);
	n->set_property_pinned("scale", true);
	EXPECT_TRUE(n->is_property_pinned("position"));
	Array pinned = n->get_meta("_edit_pinned_properties_");
	EXPECT_EQ(pinned.size(), 2);
	n->set_property_pinned("position", false);
	EXPECT_FALSE(n->is_property_pinned("position"));
	EXPECT_TRUE(n->has_meta("_edit_pinned_properties_"));
	n->set_property_pinned("scale", false);
	EXPECT_FALSE(n->has_meta("_edit_pinned_properties_"));
	EXPECT_FALSE(n->is_property_pinned("scale"));
	memdelete(n);
}

TEST(NodeAnnotations, StorableProperties) {
	Node *n = named("N");
	Set<StringName> storable;
	n->get_storable_properties(storable);
	EXPECT_TRUE(storable.has("pause_mode"));
	EXPECT_TRUE(storable.has("process_priority"));
	EXPECT_TRUE(storable.has("_import_path"));
	EXPECT_FALSE(storable.has("name"));
	EXPECT_FALSE(storable.has("editor_description"));
	memdelete(n);
}

TEST(NodePause, PauseModeAndInterpolationOutsideATree) {
	Node *p = named("P");
	Node *c = named("C");
	p->add_child(c);
	p->set_pause_mode(Node::PAUSE_MODE_STOP);
	EXPECT_EQ(p->get_pause_mode(), Node::PAUSE_MODE_STOP);

	c->set_physics_interpolation_mode(Node::PHYSICS_INTERPOLATION_MODE_ON);
	p->set_physics_interpolation_mode(Node::PHYSICS_INTERPOLATION_MODE_OFF);
	EXPECT_FALSE(p->is_physics_interpolated());
	EXPECT_TRUE(c->is_physics_interpolated()); // Its own mode wins.
	c->set_physics_interpolation_mode(Node::PHYSICS_INTERPOLATION_MODE_INHERIT);
	// Outside a tree an inheriting node counts as a root: interpolated.
	EXPECT_TRUE(c->is_physics_interpolated());
	EXPECT_FALSE(c->is_physics_interpolated_and_enabled());

	p->_propagate_physics_interpolation_reset_requested();
	EXPECT_FALSE(p->is_physics_interpolation_reset_requested());
	EXPECT_TRUE(c->is_physics_interpolation_reset_requested());
	memdelete(p);
}

} // namespace
