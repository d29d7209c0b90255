// Streams of input events (odd buttons and touch indexes, NaN, infinite and
// huge positions, keys and focus actions) into a tree of controls, with
// controls that accept, hide, take focus, open modals, grab the click, leave
// the tree or free a leaf while the event is routed, interleaved with input
// disabling, forced drags and control deletion. Checked: nothing crashes or
// touches freed memory, and the viewport's GUI state only names live
// controls inside the tree.

#include "core/class_db.h"
#include "core/engine.h"
#include "core/input_map.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/project_settings.h"
#include "core/string_name.h"
#include "fuzz/fuzz_common.h"
#include "scene/gui/control.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "tests/servers/recording_visual_server.h"

#include <stdint.h>

#include <vector>

namespace {

struct Bytes : FuzzBytes {
	float number() {
		const uint8_t b = byte();
		return b < 0xE0 ? float(int(b)) * 4.0f : f32();
	}
	Vector2 point() {
		const float x = number();
		return Vector2(x, number());
	}
};

// Leaves are the only controls freed from inside a callback, so nothing on
// the routing's stack is freed under it.
class FuzzControl : public Control {
	QNCLASS(FuzzControl, Control);

public:
	uint8_t action = 0;
	ObjectID victim = 0;

	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("_gui_input", "event"), &FuzzControl::_gui_input);
	}
	void _gui_input(const Ref<InputEvent> &p_event) { act(); }
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_MOUSE_ENTER || p_what == NOTIFICATION_MOUSE_EXIT || p_what == NOTIFICATION_FOCUS_ENTER || p_what == NOTIFICATION_MODAL_CLOSE) {
			act();
		}
	}
	void act() {
		if (!is_inside_tree()) {
			return;
		}
		switch (action % 10) {
			case 1:
				accept_event();
				break;
			case 2:
				hide();
				break;
			case 3:
				grab_focus();
				break;
			case 4:
				show_modal(action & 16);
				break;
			case 5:
				grab_click_focus();
				break;
			case 6:
				queue_delete();
				break;
			case 7: {
				Control *other = Object::cast_to<Control>(ObjectDB::get_instance(victim));
				if (other && other != this && other->get_child_count() == 0 && !other->is_a_parent_of(this)) {
					memdelete(other);
				}
			} break;
			case 8:
				release_focus();
				break;
			default:
				break;
		}
	}
};

Ref<InputEvent> _event(Bytes &b) {
	switch (b.byte() % 8) {
		case 0: {
			static const uint32_t keys[] = { KEY_TAB, KEY_ESCAPE, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_A };
			Ref<InputEventKey> k;
			k.instance();
			k->set_scancode(keys[b.byte() % 8]);
			k->set_pressed(b.byte() & 1);
			k->set_shift(b.byte() & 1);
			k->set_echo(b.byte() & 1);
			return k;
		}
		case 1:
		case 2: {
			Ref<InputEventMouseButton> mb;
			mb.instance();
			mb->set_button_index(b.byte() & 128 ? b.index() : b.byte() % 10);
			mb->set_pressed(b.byte() & 1);
			mb->set_position(b.point());
			return mb;
		}
		case 3: {
			Ref<InputEventMouseMotion> mm;
			mm.instance();
			mm->set_button_mask(b.byte());
			mm->set_position(b.point());
			mm->set_relative(b.point());
			mm->set_speed(b.point());
			return mm;
		}
		case 4: {
			Ref<InputEventScreenTouch> st;
			st.instance();
			st->set_index(b.index());
			st->set_pressed(b.byte() & 1);
			st->set_position(b.point());
			return st;
		}
		case 5: {
			Ref<InputEventScreenDrag> sd;
			sd.instance();
			sd->set_index(b.index());
			sd->set_position(b.point());
			sd->set_relative(b.point());
			return sd;
		}
		case 6: {
			Ref<InputEventPanGesture> pg;
			pg.instance();
			pg->set_position(b.point());
			pg->set_delta(b.point());
			return pg;
		}
		default: {
			Ref<InputEventMagnifyGesture> mg;
			mg.instance();
			mg->set_position(b.point());
			mg->set_factor(b.number());
			return mg;
		}
	}
}

// Every control the GUI state names is alive and inside the tree.
void _check_state(Viewport *p_root, const std::vector<ObjectID> &p_ids) {
	const Viewport::GUI &gui = p_root->_gui_get_state();
	for (Control *c : { gui.mouse_focus, gui.last_pressed_control, gui.focus_owner, gui.hovered_control }) {
		if (!c) {
			continue;
		}
		bool known = false;
		for (ObjectID id : p_ids) {
			known = known || ObjectDB::get_instance(id) == c;
		}
		FUZZ_CHECK(known);
		FUZZ_CHECK(c->is_inside_tree());
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static SceneTree *tree = nullptr;
	if (!tree) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		memnew(Engine);
		memnew(ProjectSettings);
		memnew(RecordingVisualServer);
		memnew(MessageQueue(1024 * 1024));
		memnew(InputMap);
		InputMap::get_singleton()->load_default();
		register_scene_types();
		ClassDB::register_class<FuzzControl>();
		GLOBAL_DEF("gui/common/drop_mouse_on_gui_input_disabled", true);
		tree = memnew(SceneTree);
		tree->init();
		tree->get_root()->set_size_override(false);
		tree->get_root()->set_size(Size2(512, 512));
	}
	if (p_size > 4096) {
		return 0;
	}
	Bytes b{ { p_data, p_size } };
	Viewport *root = tree->get_root();
	root->set_disable_input(false);

	// Up to twelve controls, each under the root or an earlier control.
	// Fixed names: generated ones would intern new strings every run.
	static const char *names[12] = { "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10", "C11" };
	std::vector<ObjectID> ids;
	const int count = 1 + b.byte() % 12;
	for (int i = 0; i < count; i++) {
		FuzzControl *c = memnew(FuzzControl);
		c->set_name(names[i]);
		const uint8_t flags = b.byte();
		c->action = b.byte();
		c->set_mouse_filter(Control::MouseFilter(flags % 3));
		c->set_focus_mode(Control::FocusMode((flags >> 2) % 3));
		c->set_pass_on_modal_close_click(flags & 16);
		c->set_as_toplevel(flags & 32);
		Node *parent = root;
		if (i > 0 && (flags & 64)) {
			parent = Object::cast_to<Node>(ObjectDB::get_instance(ids[b.byte() % i]));
		}
		parent->add_child(c);
		c->set_position(b.point());
		c->set_size(b.point());
		if (flags & 128) {
			c->set_scale(b.point());
		}
		ids.push_back(c->get_instance_id());
	}
	for (ObjectID id : ids) {
		Object::cast_to<FuzzControl>(ObjectDB::get_instance(id))->victim = ids[b.byte() % count];
	}

	for (int steps = 0; b.more() && steps < 256; steps++) {
		switch (b.byte() % 10) {
			case 0:
				root->set_disable_input(b.byte() & 1);
				break;
			case 1: {
				Control *c = Object::cast_to<Control>(ObjectDB::get_instance(ids[b.byte() % count]));
				if (c && c->is_inside_tree()) {
					root->_gui_force_drag(c, b.byte() & 1 ? Variant(int(b.byte())) : Variant(), nullptr);
				}
			} break;
			case 2: {
				Object *o = ObjectDB::get_instance(ids[b.byte() % count]);
				if (o) {
					memdelete(o);
				}
			} break;
			case 3:
				tree->idle(0);
				break;
			case 4: {
				Control *c = Object::cast_to<Control>(ObjectDB::get_instance(ids[b.byte() % count]));
				if (c && c->is_inside_tree()) {
					c->set_visible(b.byte() & 1);
				}
			} break;
			default:
				tree->input_event(_event(b));
				break;
		}
		_check_state(root, ids);
	}

	// Free what is left; queued deletions go at the next flush.
	for (ObjectID id : ids) {
		if (Object *o = ObjectDB::get_instance(id)) {
			memdelete(o);
		}
	}
	tree->idle(0);
	MessageQueue::get_singleton()->flush();
	FUZZ_CHECK(root->_gui_get_state().mouse_focus == nullptr);
	FUZZ_CHECK(root->_gui_get_state().roots.empty());
	return 0;
}
