// Control in the scene tree: notifications, the parent control and the
// viewport's GUI lists, the modal stack, clipping, the configuration
// warning and keyboard focus.

#include "scene/gui/control.h"

#include "core/engine.h"
#include "core/os/main_loop.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"
#include "servers/visual_server.h"

static const StringName &_control_size_changed_name() {
	static const StringName name = StaticCString::create("_size_changed");
	return name;
}

static const StringName &_viewport_size_changed_name() {
	static const StringName name = StaticCString::create("size_changed");
	return name;
}

static const StringName &_modal_closed_name() {
	static const StringName name = StaticCString::create("modal_closed");
	return name;
}

void Control::_enter_canvas_registration() {
	data.parent = Object::cast_to<Control>(get_parent());

	if (is_set_as_toplevel()) {
		data.SI = get_viewport()->_gui_add_subwindow_control(this);
		_inherit_theme_owner(data.parent);
		return;
	}

	for (Node *ancestor = get_parent();; ancestor = ancestor->get_parent()) {
		CanvasItem *ci = Object::cast_to<CanvasItem>(ancestor);
		if (ci && ci->is_set_as_toplevel()) {
			data.SI = get_viewport()->_gui_add_subwindow_control(this);
			break;
		}
		if (Control *above = Object::cast_to<Control>(ci)) {
			_inherit_theme_owner(above);
			break;
		}
		if (!ci || !ancestor->get_parent()) {
			Viewport *viewport = get_viewport();
			ERR_FAIL_COND(!viewport);
			data.RI = viewport->_gui_add_root_control(this);
			break;
		}
	}

	data.parent_canvas_item = get_parent_item();
	if (data.parent_canvas_item) {
		data.parent_canvas_item->connect(SceneStringNames::get_singleton()->item_rect_changed, this, _control_size_changed_name());
	} else {
		Viewport *viewport = get_viewport();
		ERR_FAIL_COND(!viewport);
		viewport->connect(_viewport_size_changed_name(), this, _control_size_changed_name());
	}
}

void Control::_exit_canvas_registration() {
	if (data.parent_canvas_item) {
		data.parent_canvas_item->disconnect(SceneStringNames::get_singleton()->item_rect_changed, this, _control_size_changed_name());
		data.parent_canvas_item = nullptr;
	} else if (!is_set_as_toplevel()) {
		Viewport *viewport = get_viewport();
		ERR_FAIL_COND(!viewport);
		viewport->disconnect(_viewport_size_changed_name(), this, _control_size_changed_name());
	}
	Viewport *viewport = get_viewport();
	if (data.MI) {
		viewport->_gui_remove_modal_control(data.MI);
		data.MI = nullptr;
	}
	if (data.SI) {
		viewport->_gui_remove_subwindow_control(data.SI);
		data.SI = nullptr;
	}
	if (data.RI) {
		viewport->_gui_remove_root_control(data.RI);
		data.RI = nullptr;
	}
	data.parent = nullptr;
	data.parent_canvas_item = nullptr;
}

void Control::_notification(int p_notification) {
	switch (p_notification) {
		case NOTIFICATION_EXIT_TREE: {
			ERR_FAIL_COND(!get_viewport());
			release_focus();
			get_viewport()->_gui_remove_control(this);
		} break;
		case NOTIFICATION_MOVED_IN_PARENT: {
			if (data.parent) {
				data.parent->update();
			}
			update();
			if (data.SI) {
				get_viewport()->_gui_set_subwindow_order_dirty();
			}
			if (data.RI) {
				get_viewport()->_gui_set_root_order_dirty();
			}
		} break;
		case NOTIFICATION_POST_ENTER_TREE: {
			data.minimum_size_valid = false;
			_size_changed();
		} break;
		case NOTIFICATION_DRAW: {
			_update_canvas_item_transform();
			VisualServer::get_singleton()->canvas_item_set_custom_rect(get_canvas_item(), !data.disable_visibility_clip, Rect2(Point2(), data.size_cache));
			VisualServer::get_singleton()->canvas_item_set_clip(get_canvas_item(), data.clip_contents);
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			if (is_visible_in_tree()) {
				data.minimum_size_valid = false;
				_update_minimum_size();
				_size_changed();
			} else {
				if (Viewport *viewport = get_viewport()) {
					viewport->_gui_hid_control(this);
				}
				if (is_inside_tree()) {
					_modal_stack_remove();
				}
			}
		} break;
		case NOTIFICATION_ENTER_CANVAS: {
			_enter_canvas_registration();
		} break;
		case NOTIFICATION_EXIT_CANVAS: {
			_exit_canvas_registration();
		} break;
		case NOTIFICATION_RESIZED: {
			emit_signal(SceneStringNames::get_singleton()->resized);
		} break;
		case NOTIFICATION_MOUSE_ENTER: {
			emit_signal(SceneStringNames::get_singleton()->mouse_entered);
		} break;
		case NOTIFICATION_MOUSE_EXIT: {
			emit_signal(SceneStringNames::get_singleton()->mouse_exited);
		} break;
		case NOTIFICATION_FOCUS_ENTER: {
			emit_signal(SceneStringNames::get_singleton()->focus_entered);
			update();
		} break;
		case NOTIFICATION_FOCUS_EXIT: {
			emit_signal(SceneStringNames::get_singleton()->focus_exited);
			update();
		} break;
		case NOTIFICATION_THEME_CHANGED: {
			minimum_size_changed();
			update();
		} break;
		case NOTIFICATION_MODAL_CLOSE: {
			emit_signal(_modal_closed_name());
		} break;
		case MainLoop::NOTIFICATION_WM_UNFOCUS_REQUEST: {
			get_viewport()->_gui_unfocus_control(this);
		} break;
	}
}

void Control::add_child_notify(Node *p_child) {
	Control *child = Object::cast_to<Control>(p_child);
	if (!child || child->data.theme.is_valid()) {
		return;
	}
	Control *owner = _get_valid_theme_owner();
	if (owner) {
		_propagate_theme_changed(child, owner, true);
	}
}

void Control::remove_child_notify(Node *p_child) {
	CanvasItem *item = Object::cast_to<CanvasItem>(p_child);
	if (!item) {
		return;
	}
	Control *child = Object::cast_to<Control>(item);
	if (child) {
		if (child->data.theme_owner_id && !child->data.theme.is_valid()) {
			_propagate_theme_changed(child, nullptr, true);
		}
		return;
	}
	// A canvas item that is not a control takes the controls below it
	// along: they lose this branch's owner as a child control would.
	if (_get_valid_theme_owner()) {
		_propagate_theme_changed(item, nullptr, true);
	}
}

// --- root parent control, modal stack ---

bool Control::is_toplevel_control() const {
	return is_inside_tree() && !data.parent_canvas_item && !data.RI && is_set_as_toplevel();
}

Control *Control::get_root_parent_control() const {
	const CanvasItem *ci = this;
	const Control *root = this;
	while (ci) {
		const Control *c = Object::cast_to<Control>(ci);
		if (c) {
			root = c;
			if (c->data.RI || c->data.MI || c->is_toplevel_control()) {
				break;
			}
		}
		ci = ci->get_parent_item();
	}
	return const_cast<Control *>(root);
}

void Control::show_modal(bool p_exclusive) {
	ERR_FAIL_COND(!is_inside_tree());
	ERR_FAIL_COND(!data.SI);

	if (is_visible_in_tree()) {
		hide();
	}
	ERR_FAIL_COND(data.MI != nullptr);
	show();
	raise();
	data.modal_exclusive = p_exclusive;
	data.MI = get_viewport()->_gui_show_modal(this);
	data.modal_frame = Engine::get_singleton()->get_frames_drawn();
}

void Control::set_modal_exclusive(bool p_exclusive) {
	ERR_FAIL_NULL_MSG(data.MI, "Modal exclusive can be set only if the Control is already shown as modal.");
	data.modal_exclusive = p_exclusive;
}

void Control::_modal_stack_remove() {
	ERR_FAIL_COND(!is_inside_tree());
	if (!data.MI) {
		return;
	}
	List<Control *>::Element *element = data.MI;
	data.MI = nullptr;
	get_viewport()->_gui_remove_from_modal_stack(element, data.modal_prev_focus_owner);
	data.modal_prev_focus_owner = 0;
}

bool Control::is_window_modal_on_top() const {
	if (!is_inside_tree()) {
		return false;
	}
	return get_viewport()->_gui_is_modal_on_top(this);
}

// --- pointer answers the viewport asks for ---

bool Control::has_point(const Point2 &p_point) const {
	if (ScriptInstance *si = get_script_instance()) {
		const Variant v = p_point;
		const Variant *args[1] = { &v };
		Variant::CallError ce;
		const Variant ret = si->call(SceneStringNames::get_singleton()->has_point, args, 1, ce);
		if (ce.error == Variant::CallError::CALL_OK) {
			return ret;
		}
	}
	// Left and top edges inside, right and bottom edges outside.
	return p_point.x >= 0 && p_point.y >= 0 && p_point.x < data.size_cache.x && p_point.y < data.size_cache.y;
}

bool Control::clips_input() const {
	if (ScriptInstance *si = get_script_instance()) {
		return si->call(SceneStringNames::get_singleton()->_clips_input);
	}
	return false;
}

void Control::accept_event() {
	if (is_inside_tree()) {
		get_viewport()->_gui_accept_event();
	}
}

// --- clipping and the configuration warning ---

void Control::set_clip_contents(bool p_clip) {
	data.clip_contents = p_clip;
	update();
}

void Control::set_disable_visibility_clip(bool p_ignore) {
	data.disable_visibility_clip = p_ignore;
	update();
}

String Control::get_configuration_warning() const {
	String warning = CanvasItem::get_configuration_warning();
	if (data.mouse_filter == MOUSE_FILTER_IGNORE && data.tooltip != "") {
		if (warning != String()) {
			warning += "\n\n";
		}
		warning += TTR("The Hint Tooltip won't be displayed as the control's Mouse Filter is set to \"Ignore\". To solve this, set the Mouse Filter to \"Stop\" or \"Pass\".");
	}
	return warning;
}

// --- keyboard focus ---

void Control::set_focus_mode(FocusMode p_focus_mode) {
	ERR_FAIL_INDEX((int)p_focus_mode, 3);
	if (is_inside_tree() && p_focus_mode == FOCUS_NONE && data.focus_mode != FOCUS_NONE && has_focus()) {
		release_focus();
	}
	data.focus_mode = p_focus_mode;
}

bool Control::has_focus() const {
	return is_inside_tree() && get_viewport()->_gui_control_has_focus(this);
}

void Control::grab_focus() {
	ERR_FAIL_COND(!is_inside_tree());
	if (data.focus_mode == FOCUS_NONE) {
		WARN_PRINT("This control can't grab focus. Use set_focus_mode() to allow a control to get focus.");
		return;
	}
	get_viewport()->_gui_control_grab_focus(this);
}

void Control::release_focus() {
	ERR_FAIL_COND(!is_inside_tree());
	if (!has_focus()) {
		return;
	}
	get_viewport()->_gui_remove_focus();
	update();
}

void Control::grab_click_focus() {
	ERR_FAIL_COND(!is_inside_tree());
	get_viewport()->_gui_grab_click_focus(this);
}

Control *Control::get_focus_owner() const {
	ERR_FAIL_COND_V(!is_inside_tree(), nullptr);
	return get_viewport()->_gui_get_focus_owner();
}

void Control::set_focus_neighbour(Margin p_margin, const NodePath &p_neighbour) {
	ERR_FAIL_INDEX((int)p_margin, 4);
	data.focus_neighbour[p_margin] = p_neighbour;
}

NodePath Control::get_focus_neighbour(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, NodePath());
	return data.focus_neighbour[p_margin];
}
