#include "scene/gui/container.h"

#include "core/message_queue.h"
#include "core/translation.h"
#include "scene/scene_string_names.h"

static const StringName &_sort_children_name() {
	static const StringName name = StaticCString::create("_sort_children");
	return name;
}

static const StringName &_queue_sort_name() {
	static const StringName name = StaticCString::create("queue_sort");
	return name;
}

static const StringName &_child_minsize_changed_name() {
	static const StringName name = StaticCString::create("_child_minsize_changed");
	return name;
}

void Container::_child_minsize_changed() {
	minimum_size_changed();
	queue_sort();
}

void Container::add_child_notify(Node *p_child) {
	Control::add_child_notify(p_child);
	Control *control = Object::cast_to<Control>(p_child);
	if (!control) {
		return;
	}
	control->connect(SceneStringNames::get_singleton()->size_flags_changed, this, _queue_sort_name());
	control->connect(SceneStringNames::get_singleton()->minimum_size_changed, this, _child_minsize_changed_name());
	control->connect(SceneStringNames::get_singleton()->visibility_changed, this, _child_minsize_changed_name());
	minimum_size_changed();
	queue_sort();
}

void Container::move_child_notify(Node *p_child) {
	Control::move_child_notify(p_child);
	if (!Object::cast_to<Control>(p_child)) {
		return;
	}
	minimum_size_changed();
	queue_sort();
}

void Container::remove_child_notify(Node *p_child) {
	Control::remove_child_notify(p_child);
	Control *control = Object::cast_to<Control>(p_child);
	if (!control) {
		return;
	}
	control->disconnect(SceneStringNames::get_singleton()->size_flags_changed, this, _queue_sort_name());
	control->disconnect(SceneStringNames::get_singleton()->minimum_size_changed, this, _child_minsize_changed_name());
	control->disconnect(SceneStringNames::get_singleton()->visibility_changed, this, _child_minsize_changed_name());
	minimum_size_changed();
	queue_sort();
}

void Container::_sort_children() {
	if (!is_inside_tree()) {
		return;
	}
	notification(NOTIFICATION_SORT_CHILDREN);
	emit_signal(SceneStringNames::get_singleton()->sort_children);
	pending_sort = false;
}

void Container::fit_child_in_rect(Control *p_child, const Rect2 &p_rect) {
	ERR_FAIL_COND(!p_child);
	ERR_FAIL_COND(p_child->get_parent() != this);

	const Size2 minsize = p_child->get_combined_minimum_size();
	Rect2 r = p_rect;

	const int h = p_child->get_h_size_flags();
	if (!(h & SIZE_FILL)) {
		r.size.x = minsize.x;
		if (h & SIZE_SHRINK_END) {
			r.position.x += p_rect.size.x - minsize.x;
		} else if (h & SIZE_SHRINK_CENTER) {
			r.position.x += Math::floor((p_rect.size.x - minsize.x) * 0.5f);
		}
	}

	const int v = p_child->get_v_size_flags();
	if (!(v & SIZE_FILL)) {
		r.size.y = minsize.y;
		if (v & SIZE_SHRINK_END) {
			r.position.y += p_rect.size.y - minsize.y;
		} else if (v & SIZE_SHRINK_CENTER) {
			r.position.y += Math::floor((p_rect.size.y - minsize.y) * 0.5f);
		}
	}

	for (int side = 0; side < 4; side++) {
		p_child->set_anchor(Margin(side), ANCHOR_BEGIN, true, true);
	}
	p_child->set_position(r.position);
	p_child->set_size(r.size);
	p_child->set_rotation(0);
	p_child->set_scale(Vector2(1, 1));
}

void Container::queue_sort() {
	if (!is_inside_tree() || pending_sort) {
		return;
	}
	MessageQueue::get_singleton()->push_call(this, _sort_children_name());
	pending_sort = true;
}

void Container::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			pending_sort = false;
			queue_sort();
		} break;
		case NOTIFICATION_RESIZED:
		case NOTIFICATION_THEME_CHANGED: {
			queue_sort();
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			if (is_visible_in_tree()) {
				queue_sort();
			}
		} break;
	}
}

String Container::get_configuration_warning() const {
	String warning = Control::get_configuration_warning();
	if (get_class() == "Container" && get_script().is_null()) {
		if (warning != String()) {
			warning += "\n\n";
		}
		warning += TTR("Container by itself serves no purpose unless a script configures its children placement behavior.\nIf you don't intend to add a script, use a plain Control node instead.");
	}
	return warning;
}

void Container::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_sort_children"), &Container::_sort_children);
	ClassDB::bind_method(D_METHOD("_child_minsize_changed"), &Container::_child_minsize_changed);
	ClassDB::bind_method(D_METHOD("queue_sort"), &Container::queue_sort);
	ClassDB::bind_method(D_METHOD("fit_child_in_rect", "child", "rect"), &Container::fit_child_in_rect);

	BIND_CONSTANT(NOTIFICATION_SORT_CHILDREN);
	ADD_SIGNAL(MethodInfo("sort_children"));
}

Container::Container() {
}
