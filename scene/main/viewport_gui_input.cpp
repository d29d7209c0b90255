// The routing of one input event to the viewport's controls: mouse focus
// and held buttons, hover, modal popups, touch, gestures and keyboard focus
// navigation.

#include "scene/main/viewport.h"

#include "core/engine.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "core/script_debugger.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport_gui_common.h"
#include "scene/scene_string_names.h"

// The bit of a button in `mouse_focus_buttons`; none for indexes that have
// no bit (zero, negative or beyond the mask).
static int _button_bit(int p_index) {
	if (p_index < 1 || p_index > 32) {
		return 0;
	}
	return (int)(1u << (p_index - 1));
}

// A hovered or focused control is kept only while it lives inside the tree:
// one that a callback freed or took out must not be stored again.
static Control *_live_in_tree(ObjectID p_id) {
	Control *c = _live_control(p_id);
	return c && c->is_inside_tree() ? c : nullptr;
}

static Transform2D _canvas_inverse(const Control *p_control) {
	return p_control->get_global_transform_with_canvas().affine_inverse();
}

void Viewport::_gui_input_event(Ref<InputEvent> p_event) {
	ERR_FAIL_COND(p_event.is_null());

	if (Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
		_gui_route_mouse_button(p_event);
		return;
	}
	if (Object::cast_to<InputEventMouseMotion>(p_event.ptr())) {
		_gui_route_mouse_motion(p_event);
		return;
	}
	if (Object::cast_to<InputEventScreenTouch>(p_event.ptr()) || Object::cast_to<InputEventGesture>(p_event.ptr()) || Object::cast_to<InputEventScreenDrag>(p_event.ptr())) {
		_gui_route_touch_or_drag(p_event);
		return;
	}
	if (p_event->is_action_type()) {
		_gui_route_action(p_event);
	}
}

// True when a modal popup is open and p_over lies outside it.
bool Viewport::_gui_outside_modal(Control *p_over) {
	if (gui.modal_stack.empty()) {
		return false;
	}
	Control *top = gui.modal_stack.back()->get();
	return p_over != top && !top->is_a_parent_of(p_over);
}

// Moves the hover to p_over: exit to the old control, enter to the new one.
// Returns the control that ends up hovered (null when a handler freed it).
Control *Viewport::_gui_change_hover(Control *p_over) {
	const ObjectID over_id = _id_of(p_over);
	if (gui.hovered_control) {
		Control *old = gui.hovered_control;
		gui.hovered_control = nullptr;
		_gui_call_notification(old, Control::NOTIFICATION_MOUSE_EXIT);
	}
	_gui_cancel_tooltip();
	Control *over = _live_in_tree(over_id);
	if (over) {
		_gui_call_notification(over, Control::NOTIFICATION_MOUSE_ENTER);
		over = _live_in_tree(over_id);
	}
	return over;
}

void Viewport::_gui_route_mouse_button(const Ref<InputEvent> &p_event) {
	InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	gui.event_accepted = false;
	const Point2 p = mb->get_position();
	const int button = mb->get_button_index();
	const int bit = _button_bit(button);

	if (mb->is_pressed()) {
		if (gui.mouse_focus_buttons && gui.mouse_focus) {
			// Another button is held: this one goes to the same control.
			gui.mouse_focus_buttons |= bit;
		} else {
			_gui_sort_modal_stack();
			bool is_handled = false;
			while (!gui.modal_stack.empty()) {
				Control *top = gui.modal_stack.back()->get();
				if (top->has_point(_canvas_inverse(top).xform(p))) {
					break;
				}
				if (top->is_modal_exclusive() || top->get_modal_frame() == Engine::get_singleton()->get_frames_drawn()) {
					// Nobody gets the click.
					set_input_as_handled();
					return;
				}
				if (_is_wheel_button(button)) {
					// The wheel never closes popups.
					set_input_as_handled();
					return;
				}
				const ObjectID top_id = top->get_instance_id();
				bool pass_on = top->get_pass_on_modal_close_click();
				top->notification(Control::NOTIFICATION_MODAL_CLOSE);
				if (Control *still = _live_in_tree(top_id)) {
					still->_modal_stack_remove();
					still->hide();
					pass_on = still->get_pass_on_modal_close_click();
				}
				if (!pass_on) {
					is_handled = true;
				}
			}
			if (is_handled) {
				set_input_as_handled();
				return;
			}

			gui.mouse_focus = _gui_find_control(p);
			gui.last_pressed_control = gui.mouse_focus;
			if (!gui.mouse_focus) {
				gui.mouse_focus_buttons = 0;
				return;
			}
			gui.mouse_focus_buttons = bit;
			if (button == BUTTON_LEFT) {
				gui.drag_distance = Vector2();
				gui.drag_attempted = false;
			}
		}

		Ref<InputEventMouseButton> copy = p_event->xformed_by(Transform2D());
		copy->set_global_position(p);
		const Point2 q = gui.found_inv_xform.xform(p);
		copy->set_position(q);

		if (ScriptDebugger::get_singleton() && gui.mouse_focus) {
			Array arr;
			arr.push_back(gui.mouse_focus->get_path());
			arr.push_back(gui.mouse_focus->get_class());
			ScriptDebugger::get_singleton()->send_message("click_ctrl", arr);
		}

		if (button == BUTTON_LEFT) {
			// Focus on click: the first control on the way up that takes focus.
			CanvasItem *ci = gui.mouse_focus;
			while (ci) {
				Control *control = Object::cast_to<Control>(ci);
				if (control) {
					if (control->get_focus_mode() != Control::FOCUS_NONE) {
						if (control != gui.focus_owner) {
							control->grab_focus();
						}
						break;
					}
					if (control->get_mouse_filter() == Control::MOUSE_FILTER_STOP) {
						break;
					}
				}
				if (ci->is_set_as_toplevel()) {
					break;
				}
				ci = ci->get_parent_item();
			}
		}

		// Focus handlers may have freed the mouse focus; leaving the tree
		// cleared it then.
		if (gui.mouse_focus && gui.mouse_focus->can_process()) {
			_gui_call_input(gui.mouse_focus, copy);
		}
		set_input_as_handled();

		if (gui.drag_data.get_type() != Variant::NIL && button == BUTTON_LEFT) {
			// A forced drag ends at the next click.
			_gui_end_drag(gui.mouse_focus, q);
		}
		_gui_cancel_tooltip();
		return;
	}

	// Release.
	if (gui.drag_data.get_type() != Variant::NIL && button == BUTTON_LEFT) {
		_gui_end_drag(gui.hovered_control, gui.found_inv_xform.xform(p));
	}
	gui.mouse_focus_buttons &= ~bit;
	if (!gui.mouse_focus) {
		// A release goes only to the control that got the press.
		return;
	}

	Ref<InputEventMouseButton> copy = p_event->xformed_by(Transform2D());
	copy->set_global_position(p);
	copy->set_position(gui.found_inv_xform.xform(p));

	Control *target = gui.mouse_focus;
	if (gui.mouse_focus_buttons == 0) {
		// Cleared before the call, so that a popup opened by the release
		// can take the next press.
		gui.mouse_focus = nullptr;
	}
	if (target->can_process()) {
		_gui_call_input(target, copy);
	}

	Control *over = gui.mouse_focus ? gui.mouse_focus : _gui_find_control(p);
	if (gui.mouse_focus_buttons == 0 && over != gui.hovered_control) {
		// A control that lost the pointer during a held drag drops its
		// highlight now.
		over = _gui_change_hover(over);
	}
	gui.hovered_control = over;
	set_input_as_handled();
}

void Viewport::_gui_route_mouse_motion(const Ref<InputEvent> &p_event) {
	InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	gui.event_accepted = false;
	const Point2 p = mm->get_position();
	gui.last_mouse_pos = p;

	if (!gui.drag_attempted && gui.mouse_focus && (mm->get_button_mask() & BUTTON_MASK_LEFT)) {
		gui.drag_distance += mm->get_relative();
		if (gui.drag_distance.length() > 10) {
			// Stand-in until tooltips and drag and drop: the walk up from
			// mouse_focus asking each control's get_drag_data, which starts
			// the drag and sends NOTIFICATION_DRAG_BEGIN.
			gui.drag_attempted = true;
		}
	}

	Control *over = gui.mouse_focus ? gui.mouse_focus : _gui_find_control(p);

	if (gui.drag_data.get_type() == Variant::NIL && over && _gui_outside_modal(over)) {
		// Stand-in until popup menus: switching from an open PopupMenu of a
		// MenuButton to a sibling MenuButton with switch-on-hover.
		// Nothing outside the modal popup can be hovered.
		over = nullptr;
	}

	if (over != gui.hovered_control) {
		over = _gui_change_hover(over);
		gui.hovered_control = over;
	}

	if (gui.drag_preview_id) {
		if (Control *preview = _live_control(gui.drag_preview_id)) {
			preview->set_position(p);
		} else {
			ERR_PRINT("Don't free the control set as drag preview.");
			gui.drag_preview_id = 0;
		}
	}

	if (!over) {
		if (Input::get_singleton() && OS::get_singleton()) {
			OS::get_singleton()->set_cursor_shape((OS::CursorShape)Input::get_singleton()->get_default_cursor_shape());
		}
		return;
	}

	const Transform2D localizer = _canvas_inverse(over);
	const Point2 q = localizer.xform(p);
	Ref<InputEventMouseMotion> copy = p_event->xformed_by(Transform2D());
	copy->set_global_position(p);
	copy->set_speed(localizer.basis_xform(mm->get_speed()));
	copy->set_relative(localizer.basis_xform(mm->get_relative()));

	if (mm->get_button_mask() == 0) {
		// Stand-in until tooltips and drag and drop: the tooltip check of
		// a button-less motion (cancel when no text, restart the delay timer
		// with tooltip_owner = over and tooltip_pos = p).
	}

	copy->set_position(q);

	Control::CursorShape shape = Control::CURSOR_ARROW;
	Point2 point = q;
	for (Control *c = over; c; c = c->get_parent_control()) {
		shape = c->get_cursor_shape(point);
		point = c->get_transform().xform(point);
		if (shape != Control::CURSOR_ARROW) {
			break;
		}
		if (c->get_mouse_filter() == Control::MOUSE_FILTER_STOP || c->is_set_as_toplevel()) {
			shape = Control::CURSOR_ARROW;
			break;
		}
	}
	if (OS::get_singleton()) {
		OS::get_singleton()->set_cursor_shape((OS::CursorShape)shape);
	}

	if (over->can_process()) {
		_gui_call_input(over, copy);
	}
	set_input_as_handled();

	if (gui.drag_data.get_type() != Variant::NIL) {
		// Stand-in until tooltips and drag and drop: the cursor
		// CURSOR_CAN_DROP or CURSOR_FORBIDDEN by _gui_drop(over, q, true).
	}
}

void Viewport::_gui_route_touch_or_drag(const Ref<InputEvent> &p_event) {
	if (InputEventScreenTouch *touch = Object::cast_to<InputEventScreenTouch>(p_event.ptr())) {
		const Point2 p = touch->get_position();
		if (touch->is_pressed()) {
			Control *over = _gui_find_control(p);
			if (!over || _gui_outside_modal(over)) {
				return;
			}
			if (over->can_process()) {
				Ref<InputEventScreenTouch> copy = p_event->xformed_by(Transform2D());
				copy->set_position(over == gui.mouse_focus ? gui.found_inv_xform.xform(p) : _canvas_inverse(over).xform(p));
				_gui_call_input(over, copy);
			}
			set_input_as_handled();
			return;
		}
		if (touch->get_index() == 0 && gui.last_pressed_control) {
			if (gui.last_pressed_control->can_process()) {
				Ref<InputEventScreenTouch> copy = p_event->xformed_by(Transform2D());
				copy->set_position(gui.found_inv_xform.xform(p));
				_gui_call_input(gui.last_pressed_control, copy);
			}
			set_input_as_handled();
		}
		return;
	}

	if (InputEventGesture *gesture = Object::cast_to<InputEventGesture>(p_event.ptr())) {
		gui.event_accepted = false;
		_gui_cancel_tooltip();
		const Point2 p = gesture->get_position();
		Control *over = _gui_find_control(p);
		if (!over) {
			return;
		}
		if (over->can_process()) {
			Ref<InputEventGesture> copy = p_event->xformed_by(Transform2D());
			copy->set_position(over == gui.mouse_focus ? gui.found_inv_xform.xform(p) : _canvas_inverse(over).xform(p));
			_gui_call_input(over, copy);
		}
		set_input_as_handled();
		return;
	}

	InputEventScreenDrag *drag = Object::cast_to<InputEventScreenDrag>(p_event.ptr());
	const Point2 p = drag->get_position();
	Control *over = gui.mouse_focus ? gui.mouse_focus : _gui_find_control(p);
	if (!over || _gui_outside_modal(over)) {
		return;
	}
	if (over->can_process()) {
		const Transform2D localizer = _canvas_inverse(over);
		Ref<InputEventScreenDrag> copy = p_event->xformed_by(Transform2D());
		copy->set_position(localizer.xform(p));
		copy->set_speed(localizer.basis_xform(drag->get_speed()));
		copy->set_relative(localizer.basis_xform(drag->get_relative()));
		_gui_call_input(over, copy);
	}
	set_input_as_handled();
}

// An action that moves the focus: on the press edge for an analogue axis,
// with key repeats for everything else.
static bool _focus_action(const Ref<InputEvent> &p_event, const StringName &p_action, bool p_exact) {
	if (Object::cast_to<InputEventJoypadMotion>(p_event.ptr())) {
		return p_event->is_action_pressed(p_action, false, false) && Input::get_singleton() && Input::get_singleton()->is_action_just_pressed(p_action, false);
	}
	return p_event->is_action_pressed(p_action, true, p_exact);
}

void Viewport::_gui_route_action(const Ref<InputEvent> &p_event) {
	if (gui.focus_owner && !gui.focus_owner->is_visible_in_tree()) {
		gui.focus_owner->release_focus();
	}

	if (gui.focus_owner) {
		gui.event_accepted = false;
		if (gui.focus_owner->can_process()) {
			// The method first here, then the signal of whoever holds the
			// focus after it.
			gui.focus_owner->call_multilevel(SceneStringNames::get_singleton()->_gui_input, _event_arg(p_event));
			if (gui.focus_owner) {
				gui.focus_owner->emit_signal(SceneStringNames::get_singleton()->gui_input, _event_arg(p_event));
			}
		}
		if (gui.event_accepted) {
			set_input_as_handled();
			return;
		}
	}

	if (p_event->is_pressed() && p_event->is_action("ui_cancel") && !gui.modal_stack.empty()) {
		_gui_sort_modal_stack();
		Control *top = gui.modal_stack.back()->get();
		if (!top->is_modal_exclusive()) {
			const ObjectID top_id = top->get_instance_id();
			top->notification(Control::NOTIFICATION_MODAL_CLOSE);
			if (Control *still = _live_in_tree(top_id)) {
				still->_modal_stack_remove();
				still->hide();
			}
			set_input_as_handled();
			return;
		}
	}

	Control *from = gui.focus_owner;
	if (!from || !p_event->is_pressed()) {
		return;
	}
	bool mods = false;
	if (const InputEventKey *k = Object::cast_to<InputEventKey>(p_event.ptr())) {
		mods = k->get_control() || k->get_alt() || k->get_shift() || k->get_metakey();
	}

	Control *next = nullptr;
	if (_focus_action(p_event, "ui_focus_next", true)) {
		next = from->find_next_valid_focus();
	}
	if (_focus_action(p_event, "ui_focus_prev", true)) {
		next = from->find_prev_valid_focus();
	}
	if (!mods) {
		static const struct {
			const char *action;
			Margin margin;
		} directions[4] = { { "ui_up", MARGIN_TOP }, { "ui_left", MARGIN_LEFT }, { "ui_right", MARGIN_RIGHT }, { "ui_down", MARGIN_BOTTOM } };
		for (const auto &d : directions) {
			if (_focus_action(p_event, d.action, false)) {
				next = from->_get_focus_neighbour(d.margin);
			}
		}
	}
	if (next) {
		next->grab_focus();
		set_input_as_handled();
	}
}

void Viewport::_gui_cleanup_internal_state(const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(p_event.is_null());
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	if (mb && !mb->is_pressed()) {
		gui.mouse_focus_buttons &= ~_button_bit(mb->get_button_index());
	}
}

void Viewport::_drop_mouse_focus() {
	Control *c = gui.mouse_focus;
	const int mask = gui.mouse_focus_buttons;
	gui.mouse_focus = nullptr;
	gui.mouse_focus_buttons = 0;
	// Bits can outlive the focus (nobody to release them to).
	if (!c) {
		return;
	}
	const ObjectID id = c->get_instance_id();
	for (int i = 0; i < 3; i++) {
		if (!(mask & (1 << i))) {
			continue;
		}
		c = _live_control(id);
		if (!c || !c->is_inside_tree()) {
			return;
		}
		Ref<InputEventMouseButton> mb;
		mb.instance();
		const Point2 pos = c->get_local_mouse_position();
		mb->set_position(pos);
		mb->set_global_position(pos);
		mb->set_button_index(i + 1);
		mb->set_pressed(false);
		c->call_multilevel(SceneStringNames::get_singleton()->_gui_input, _event_arg(mb));
	}
}

void Viewport::_drop_mouse_over() {
	if (gui.hovered_control) {
		Control *c = gui.hovered_control;
		gui.hovered_control = nullptr;
		_gui_call_notification(c, Control::NOTIFICATION_MOUSE_EXIT);
	}
}
