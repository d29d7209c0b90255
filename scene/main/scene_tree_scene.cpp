#include "scene/main/scene_tree.h"

#include "core/io/resource_loader.h"
#include "core/message_queue.h"
#include "scene/main/node.h"
#include "scene/main/viewport.h"
#include "scene/resources/packed_scene.h"

void SceneTree::set_current_scene(Node *p_scene) {
	ERR_FAIL_COND(p_scene && p_scene->get_parent() != root);
	current_scene = p_scene;
}

Error SceneTree::change_scene(const String &p_path) {
	Ref<PackedScene> new_scene = ResourceLoader::load(p_path);
	if (new_scene.is_null()) {
		return ERR_CANT_OPEN;
	}
	return change_scene_to(new_scene);
}

// The switch itself waits for the next flush of the deferred calls, so a
// scene may ask for it from inside its own callbacks.
Error SceneTree::change_scene_to(const Ref<PackedScene> &p_scene) {
	Node *new_scene = nullptr;
	if (p_scene.is_valid()) {
		new_scene = p_scene->instance();
		ERR_FAIL_COND_V(!new_scene, ERR_CANT_CREATE);
	}
	// Pushed with its count: a null scene is an argument too.
	const Variant arg = new_scene;
	const Variant *args[1] = { &arg };
	const Error err = MessageQueue::get_singleton()->push_call(get_instance_id(), "_change_scene", args, 1);
	if (err != OK) {
		// The call was not queued: the new scene would never be reached.
		if (new_scene) {
			memdelete(new_scene);
		}
		return err;
	}
	if (new_scene) {
		pending_scenes.push_back(new_scene->get_instance_id());
	}
	return OK;
}

Error SceneTree::reload_current_scene() {
	ERR_FAIL_COND_V(!current_scene, ERR_UNCONFIGURED);
	return change_scene(current_scene->get_filename());
}

void SceneTree::_change_scene(Node *p_to) {
	if (!root) {
		return; // Finished: finish freed the pending scenes.
	}
	if (p_to) {
		pending_scenes.erase(p_to->get_instance_id());
	}
	if (current_scene) {
		memdelete(current_scene);
		current_scene = nullptr;
	}
	// A tree on its way out starts no new scene.
	if (quit_requested) {
		if (p_to) {
			memdelete(p_to);
		}
		return;
	}
	if (p_to) {
		current_scene = p_to;
		root->add_child(p_to);
	}
}

void SceneTree::add_current_scene(Node *p_current) {
	current_scene = p_current;
	root->add_child(p_current);
}

void SceneTree::_free_pending_scenes() {
	while (!pending_scenes.empty()) {
		Object *obj = ObjectDB::get_instance(pending_scenes.front()->get());
		pending_scenes.pop_front();
		Node *node = Object::cast_to<Node>(obj);
		if (node && !node->get_parent()) {
			memdelete(node);
		}
	}
}

void SceneTree::drop_files(const Vector<String> &p_files, int p_from_screen) {
	PoolStringArray files;
	for (int i = 0; i < p_files.size(); i++) {
		files.push_back(p_files[i]);
	}
	emit_signal("files_dropped", files, p_from_screen);
	MainLoop::drop_files(p_files, p_from_screen);
}

void SceneTree::global_menu_action(const Variant &p_id, const Variant &p_meta) {
	emit_signal("global_menu_action", p_id, p_meta);
	MainLoop::global_menu_action(p_id, p_meta);
}
