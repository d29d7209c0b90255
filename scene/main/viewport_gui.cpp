// The viewport's GUI: root and subwindow lists, the modal stack, keyboard
// focus, the hit test, and the routing of input events to controls.

#include "scene/main/viewport.h"

#include "core/os/input_event.h"
#include "scene/gui/control.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport_gui_common.h"
#include "scene/scene_string_names.h"

// Bottom-most first: lower canvas layer, then earlier in tree order.
struct GUIDrawOrder {
	bool operator()(const Control *p_a, const Control *p_b) const {
		const int la = p_a->get_canvas_layer();
		const int lb = p_b->get_canvas_layer();
		if (la != lb) {
			return la < lb;
		}
		return p_b->is_greater_than(p_a);
	}
};

static const StringName &_visibility_changed_name() {
	static const StringName name = StaticCString::create("visibility_changed");
	return name;
}

static const StringName &_subwindow_visibility_changed_name() {
	static const StringName name = StaticCString::create("_subwindow_visibility_changed");
	return name;
}

Viewport::GUI::GUI() {}

Viewport::GUI::~GUI() {}

// --- roots and subwindows ---------------------------------------------------

List<Control *>::Element *Viewport::_gui_add_root_control(Control *p_control) {
	gui.roots_order_dirty = true;
	return gui.roots.push_back(p_control);
}

void Viewport::_gui_remove_root_control(List<Control *>::Element *p_element) {
	gui.roots.erase(p_element);
}

void Viewport::_gui_sort_roots() {
	if (!gui.roots_order_dirty) {
		return;
	}
	gui.roots.sort_custom<GUIDrawOrder>();
	gui.roots_order_dirty = false;
}

List<Control *>::Element *Viewport::_gui_add_subwindow_control(Control *p_control) {
	p_control->connect(_visibility_changed_name(), this, _subwindow_visibility_changed_name());
	if (p_control->is_visible_in_tree()) {
		gui.subwindow_order_dirty = true;
		gui.subwindows.push_back(p_control);
	}
	return gui.known_subwindows.push_back(p_control);
}

void Viewport::_gui_remove_subwindow_control(List<Control *>::Element *p_element) {
	ERR_FAIL_COND(!p_element);
	Control *control = p_element->get();
	control->disconnect(_visibility_changed_name(), this, _subwindow_visibility_changed_name());
	if (List<Control *>::Element *E = gui.subwindows.find(control)) {
		gui.subwindows.erase(E);
	}
	gui.known_subwindows.erase(p_element);
}

void Viewport::_subwindow_visibility_changed() {
	gui.subwindow_visibility_dirty = true;
}

void Viewport::_gui_sort_modal_stack() {
	gui.modal_stack.sort_custom<GUIDrawOrder>();
}

void Viewport::_gui_sort_subwindows() {
	if (!gui.subwindow_order_dirty) {
		return;
	}
	_gui_sort_modal_stack();
	gui.subwindows.sort_custom<GUIDrawOrder>();
	gui.subwindow_order_dirty = false;
}

void Viewport::_gui_prepare_subwindows() {
	if (gui.subwindow_visibility_dirty) {
		gui.subwindows.clear();
		for (List<Control *>::Element *E = gui.known_subwindows.front(); E; E = E->next()) {
			if (E->get()->is_visible_in_tree()) {
				gui.subwindows.push_back(E->get());
			}
		}
		gui.subwindow_order_dirty = true;
		gui.subwindow_visibility_dirty = false;
	}
	_gui_sort_subwindows();
}

// --- modal stack -------------------------------------------------------------

List<Control *>::Element *Viewport::_gui_show_modal(Control *p_control) {
	List<Control *>::Element *E = gui.modal_stack.push_back(p_control);
	p_control->_modal_set_prev_focus_owner(_id_of(gui.focus_owner));
	if (gui.mouse_focus && !p_control->is_a_parent_of(gui.mouse_focus) && !gui.click_focus_grabber) {
		_drop_mouse_focus();
	}
	return E;
}

void Viewport::_gui_remove_modal_control(List<Control *>::Element *p_element) {
	gui.modal_stack.erase(p_element);
}

void Viewport::_gui_remove_from_modal_stack(List<Control *>::Element *p_element, ObjectID p_prev_focus_owner) {
	List<Control *>::Element *next = p_element->next();
	gui.modal_stack.erase(p_element);
	if (!p_prev_focus_owner) {
		return;
	}
	if (next) {
		// The modal above hands focus back to whoever had it before this one.
		next->get()->_modal_set_prev_focus_owner(p_prev_focus_owner);
		return;
	}
	Control *c = _live_control(p_prev_focus_owner);
	if (c && c->is_inside_tree() && c->is_visible_in_tree()) {
		c->grab_focus();
	}
}

bool Viewport::_gui_is_modal_on_top(const Control *p_control) {
	return !gui.modal_stack.empty() && gui.modal_stack.back()->get() == p_control;
}

Control *Viewport::get_modal_stack_top() const {
	return gui.modal_stack.empty() ? nullptr : gui.modal_stack.back()->get();
}

// --- keyboard focus -----------------------------------------------------------

void Viewport::_gui_control_grab_focus(Control *p_control) {
	if (gui.focus_owner && gui.focus_owner == p_control) {
		return;
	}
	get_tree()->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "_viewports", "_gui_remove_focus");
	gui.focus_owner = p_control;
	emit_signal("gui_focus_changed", p_control);
	p_control->notification(Control::NOTIFICATION_FOCUS_ENTER);
	p_control->update();
}

void Viewport::_gui_remove_focus() {
	if (!gui.focus_owner) {
		return;
	}
	// Cleared first, so that the control asking has_focus() on its way out
	// gets false.
	Control *f = gui.focus_owner;
	gui.focus_owner = nullptr;
	f->notification(Control::NOTIFICATION_FOCUS_EXIT, true);
}

void Viewport::_gui_unfocus_control(Control *p_control) {
	if (gui.focus_owner == p_control) {
		gui.focus_owner->release_focus();
	}
}

void Viewport::_gui_hid_control(Control *p_control) {
	if (gui.mouse_focus == p_control) {
		_drop_mouse_focus();
	}
	if (gui.focus_owner && gui.focus_owner == p_control) {
		gui.focus_owner = nullptr;
		p_control->notification(Control::NOTIFICATION_FOCUS_EXIT, true);
	}
	if (gui.hovered_control == p_control) {
		gui.hovered_control = nullptr;
	}
	if (gui.tooltip_owner == p_control) {
		_gui_cancel_tooltip();
	}
}

void Viewport::_gui_remove_control(Control *p_control) {
	if (gui.mouse_focus == p_control) {
		gui.mouse_focus = nullptr;
		gui.mouse_focus_buttons = 0;
	}
	if (gui.last_pressed_control == p_control) {
		gui.last_pressed_control = nullptr;
	}
	if (gui.focus_owner == p_control) {
		gui.focus_owner = nullptr;
	}
	if (gui.hovered_control == p_control) {
		gui.hovered_control = nullptr;
	}
	if (gui.tooltip_owner == p_control) {
		gui.tooltip_owner = nullptr;
	}
	// A grabber that left the tree must not be handed the click later.
	if (gui.click_focus_grabber == p_control) {
		gui.click_focus_grabber = nullptr;
	}
	if (gui.tooltip_popup == p_control) {
		_gui_cancel_tooltip();
	}
}

// --- click focus and accepted events ---------------------------------------

void Viewport::_gui_grab_click_focus(Control *p_control) {
	gui.click_focus_grabber = p_control;
	call_deferred("_post_gui_grab_click_focus");
}

void Viewport::_post_gui_grab_click_focus() {
	Control *grabber = gui.click_focus_grabber;
	if (!grabber) {
		return;
	}
	gui.click_focus_grabber = nullptr;
	if (!gui.mouse_focus || gui.mouse_focus == grabber) {
		return;
	}
	const int mask = gui.mouse_focus_buttons;
	const ObjectID grabber_id = grabber->get_instance_id();
	const Point2 release_pos = gui.mouse_focus->get_global_transform_with_canvas().affine_inverse().xform(gui.last_mouse_pos);
	const ObjectID old_id = gui.mouse_focus->get_instance_id();
	for (int i = 0; i < 3; i++) {
		if (!(mask & (1 << i))) {
			continue;
		}
		Control *old_focus = _live_control(old_id);
		if (!old_focus) {
			break;
		}
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_position(release_pos);
		mb->set_button_index(i + 1);
		mb->set_pressed(false);
		old_focus->call_multilevel(SceneStringNames::get_singleton()->_gui_input, _event_arg(mb));
	}
	// The releases may have freed the grabber or taken it out of the tree.
	grabber = _live_control(grabber_id);
	if (!grabber || !grabber->is_inside_tree()) {
		return;
	}
	gui.mouse_focus = grabber;
	gui.found_inv_xform = grabber->get_global_transform_with_canvas().affine_inverse();
	const Point2 press_pos = gui.found_inv_xform.xform(gui.last_mouse_pos);
	for (int i = 0; i < 3; i++) {
		if (!(mask & (1 << i))) {
			continue;
		}
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_position(press_pos);
		mb->set_button_index(i + 1);
		mb->set_pressed(true);
		grabber->call_deferred(SceneStringNames::get_singleton()->_gui_input, _event_arg(mb));
	}
}

void Viewport::_gui_accept_event() {
	gui.event_accepted = true;
	if (!is_inside_tree()) {
		return;
	}
	set_input_as_handled();
}

// --- tooltips and drags (the state the routing shares with them) ----------

void Viewport::_gui_cancel_tooltip() {
	gui.tooltip_owner = nullptr;
	if (gui.tooltip_timer.is_valid()) {
		gui.tooltip_timer->release_connections();
		gui.tooltip_timer = Ref<SceneTreeTimer>();
	}
	if (gui.tooltip_popup) {
		gui.tooltip_popup->queue_delete();
		gui.tooltip_popup = nullptr;
		gui.tooltip_label = nullptr;
	}
}

void Viewport::_gui_force_drag(Control *p_base, const Variant &p_data, Control *p_preview) {
	ERR_FAIL_COND_MSG(p_data.get_type() == Variant::NIL, "Drag data must be a value.");
	gui.dragging = true;
	gui.drag_data = p_data;
	// The held buttons go with the mouse focus: bits left without a focus
	// would send the press that ends this drag to nobody.
	gui.mouse_focus = nullptr;
	gui.mouse_focus_buttons = 0;
	if (p_preview) {
		// Stand-in until tooltips and drag and drop: _gui_set_drag_preview(p_base, p_preview).
	}
	_propagate_viewport_notification(this, NOTIFICATION_DRAG_BEGIN);
}

void Viewport::_gui_free_drag_preview() {
	if (!gui.drag_preview_id) {
		return;
	}
	if (Control *preview = _live_control(gui.drag_preview_id)) {
		memdelete(preview);
	} else {
		ERR_PRINT("Don't free the control set as drag preview.");
	}
	gui.drag_preview_id = 0;
}

// Ends a running drag: drops on p_drop_on (may be null), frees the preview
// and tells the viewport's nodes.
void Viewport::_gui_end_drag(Control *p_drop_on, const Point2 &p_pos) {
	gui.drag_successful = false;
	if (p_drop_on) {
		// Stand-in until tooltips and drag and drop: drag_successful =
		// _gui_drop(p_drop_on, p_pos, false).
	}
	gui.drag_data = Variant();
	gui.dragging = false;
	_gui_free_drag_preview();
	_propagate_viewport_notification(this, NOTIFICATION_DRAG_END);
}

// --- hit test and propagation ----------------------------------------------

Control *Viewport::_gui_find_control(const Point2 &p_global) {
	_gui_prepare_subwindows();
	for (List<Control *>::Element *E = gui.subwindows.back(); E; E = E->prev()) {
		Control *sw = E->get();
		if (!sw->is_visible_in_tree()) {
			continue;
		}
		CanvasItem *pci = sw->get_parent_item();
		const Transform2D xform = pci ? pci->get_global_transform_with_canvas() : sw->get_canvas_transform();
		if (Control *c = _gui_find_control_at_pos(sw, p_global, xform, gui.found_inv_xform)) {
			return c;
		}
	}
	_gui_sort_roots();
	for (List<Control *>::Element *E = gui.roots.back(); E; E = E->prev()) {
		Control *root = E->get();
		if (!root->is_visible_in_tree()) {
			continue;
		}
		CanvasItem *pci = root->get_parent_item();
		const Transform2D xform = pci ? pci->get_global_transform_with_canvas() : root->get_canvas_transform();
		if (Control *c = _gui_find_control_at_pos(root, p_global, xform, gui.found_inv_xform)) {
			return c;
		}
	}
	return nullptr;
}

Control *Viewport::_gui_find_control_at_pos(CanvasItem *p_node, const Point2 &p_global, const Transform2D &p_xform, Transform2D &r_inv_xform) {
	if (!p_node->is_visible()) {
		return nullptr;
	}
	const Transform2D matrix = p_xform * p_node->get_transform();
	// A collapsed item hides itself and its whole branch.
	if (matrix.basis_determinant() == 0) {
		return nullptr;
	}
	Control *c = Object::cast_to<Control>(p_node);
	const Transform2D inv = matrix.affine_inverse();
	const Point2 local = inv.xform(p_global);

	if (!c || !c->clips_input() || c->has_point(local)) {
		// The tooltip panel is never searched into.
		if (!(gui.tooltip_popup && p_node == gui.tooltip_popup)) {
			for (int i = p_node->get_child_count() - 1; i >= 0; i--) {
				CanvasItem *ci = Object::cast_to<CanvasItem>(p_node->get_child(i));
				if (!ci || ci->is_set_as_toplevel()) {
					continue;
				}
				if (Control *ret = _gui_find_control_at_pos(ci, p_global, matrix, r_inv_xform)) {
					return ret;
				}
			}
		}
	}

	if (!c || c->get_mouse_filter() == Control::MOUSE_FILTER_IGNORE) {
		return nullptr;
	}
	if (!c->has_point(local)) {
		return nullptr;
	}
	if (gui.drag_preview_id) {
		Control *preview = _live_control(gui.drag_preview_id);
		if (!preview) {
			ERR_PRINT("Don't free the control set as drag preview.");
			gui.drag_preview_id = 0;
		} else if (preview == c || preview->is_a_parent_of(c)) {
			return nullptr;
		}
	}
	r_inv_xform = inv;
	return c;
}

void Viewport::_gui_call_input(Control *p_control, const Ref<InputEvent> &p_input) {
	Ref<InputEvent> ev = p_input;
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_input.ptr());
	const bool unstoppable = (mb && _is_wheel_button(mb->get_button_index())) || Object::cast_to<InputEventPanGesture>(p_input.ptr());

	CanvasItem *ci = p_control;
	while (ci) {
		Control *control = Object::cast_to<Control>(ci);
		if (control) {
			// Handlers may free the control: hold its id and look again.
			const ObjectID id = control->get_instance_id();
			const Control::MouseFilter filter = control->get_mouse_filter();
			if (filter != Control::MOUSE_FILTER_IGNORE) {
				control->emit_signal(SceneStringNames::get_singleton()->gui_input, _event_arg(ev));
			}
			control = _live_control(id);
			if (gui.event_accepted || !control || !control->is_inside_tree()) {
				break;
			}
			if (control->get_mouse_filter() != Control::MOUSE_FILTER_IGNORE) {
				control->call_multilevel(SceneStringNames::get_singleton()->_gui_input, _event_arg(ev));
			}
			control = _live_control(id);
			if (!control || !control->is_inside_tree()) {
				break;
			}
			if (control->is_set_as_toplevel() || gui.event_accepted) {
				break;
			}
			if (!unstoppable && control->get_mouse_filter() == Control::MOUSE_FILTER_STOP) {
				break;
			}
		}
		if (ci->is_set_as_toplevel()) {
			break;
		}
		ev = ev->xformed_by(ci->get_transform());
		ci = ci->get_parent_item();
	}
}

void Viewport::_gui_call_notification(Control *p_control, int p_what) {
	CanvasItem *ci = p_control;
	while (ci) {
		Control *control = Object::cast_to<Control>(ci);
		if (control) {
			const ObjectID id = control->get_instance_id();
			if (control->get_mouse_filter() != Control::MOUSE_FILTER_IGNORE) {
				control->notification(p_what);
			}
			control = _live_control(id);
			if (!control || !control->is_inside_tree() || control->is_set_as_toplevel() || control->get_mouse_filter() == Control::MOUSE_FILTER_STOP) {
				break;
			}
		}
		if (ci->is_set_as_toplevel()) {
			break;
		}
		ci = ci->get_parent_item();
	}
}
