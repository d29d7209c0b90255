// Streams of input events (any button and touch index, NaN, infinite and
// huge positions, null events) into a scene tree whose root and nested
// viewport take any screen rectangles, sizes and stretch (zero, negative
// and NaN included), with nodes that mark events handled, leave the tree,
// queue themselves for deletion or free a sibling while the event walks.
// Checked: the window-to-viewport transforms stay finite, and nothing
// crashes or touches freed memory.

#include "core/class_db.h"
#include "core/engine.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/project_settings.h"
#include "core/string_name.h"
#include "fuzz/fuzz_common.h"
#include "main/input_default.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "tests/servers/recording_visual_server.h"

#include <stdint.h>
#include <string.h>

#include <cmath>
#include <vector>

namespace {

// Numbers are mostly small whole ones, sometimes any bit pattern.
struct Bytes : FuzzBytes {
	float number() {
		const uint8_t b = byte();
		return b < 0xE0 ? float(int(b) - 32) * 8.0f : f32();
	}
	Vector2 point() {
		const float x = number();
		return Vector2(x, number());
	}
};

// Does what its byte says whenever an input callback reaches it.
class FuzzProbe : public Node {
	QNCLASS(FuzzProbe, Node);

public:
	uint8_t action = 0;
	ObjectID victim = 0;

	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("_input", "event"), &FuzzProbe::act);
		ClassDB::bind_method(D_METHOD("_unhandled_input", "event"), &FuzzProbe::act);
		ClassDB::bind_method(D_METHOD("_unhandled_key_input", "event"), &FuzzProbe::act);
	}
	void act(const Ref<InputEvent> &p_event) {
		switch (action % 8) {
			case 1:
				get_viewport()->set_input_as_handled();
				break;
			case 2:
				queue_delete();
				break;
			case 3: {
				// Probes are leaves, so a sibling's deletion frees nothing on
				// the stack.
				Node *other = Object::cast_to<Node>(ObjectDB::get_instance(victim));
				if (other && other != this) {
					memdelete(other);
				}
			} break;
			case 4:
				get_parent()->remove_child(this);
				queue_delete();
				break;
			case 5:
				get_tree()->set_input_as_handled();
				break;
			default:
				break;
		}
	}
};

class QuietInput : public InputDefault {
public:
	Vector2 warped;
	void warp_mouse_position(const Vector2 &p_to) override { warped = p_to; }
};

bool _finite(const Vector2 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y);
}

// The local transform of a viewport, seen through its public face: the
// window origin's position in it and the window point a warp to its origin
// lands on.
void _check_transform(Viewport *p_vp, QuietInput *p_input) {
	p_input->set_mouse_position(Vector2());
	FUZZ_CHECK(_finite(p_vp->get_mouse_position()));
	p_vp->warp_mouse(Vector2());
	FUZZ_CHECK(_finite(p_input->warped));
}

void _shape(Viewport *p_vp, Bytes &b) {
	const Vector2 pos = b.point();
	p_vp->set_attach_to_screen_rect(Rect2(pos, b.point()));
	const Vector2 size = b.point();
	if (std::isfinite(size.x) && std::isfinite(size.y)) {
		p_vp->set_size(size);
	}
	const uint8_t flags = b.byte();
	const Vector2 override_size = b.point();
	p_vp->set_size_override(flags & 1, override_size, b.point());
	p_vp->set_size_override_stretch(flags & 2);
	p_vp->set_handle_input_locally(flags & 4);
	p_vp->set_disable_input(flags & 8);
}

Ref<InputEvent> _event(Bytes &b) {
	switch (b.byte() % 8) {
		case 0: {
			Ref<InputEventKey> k;
			k.instance();
			k->set_scancode(uint32_t(b.i32()));
			k->set_pressed(b.byte() & 1);
			return k;
		}
		case 1: {
			Ref<InputEventMouseButton> mb;
			mb.instance();
			mb->set_button_index(b.index());
			mb->set_pressed(b.byte() & 1);
			mb->set_position(b.point());
			mb->set_global_position(b.point());
			return mb;
		}
		case 2: {
			Ref<InputEventMouseMotion> mm;
			mm.instance();
			mm->set_button_mask(b.i32());
			mm->set_position(b.point());
			mm->set_relative(b.point());
			mm->set_speed(b.point());
			return mm;
		}
		case 3: {
			Ref<InputEventScreenTouch> st;
			st.instance();
			st->set_index(b.index());
			st->set_pressed(b.byte() & 1);
			st->set_position(b.point());
			return st;
		}
		case 4: {
			Ref<InputEventScreenDrag> sd;
			sd.instance();
			sd->set_index(b.index());
			sd->set_position(b.point());
			sd->set_relative(b.point());
			return sd;
		}
		case 5: {
			Ref<InputEventJoypadButton> jb;
			jb.instance();
			jb->set_button_index(b.index());
			jb->set_pressed(b.byte() & 1);
			return jb;
		}
		case 6:
			return Ref<InputEvent>();
		default: {
			Ref<InputEventMagnifyGesture> mg;
			mg.instance();
			mg->set_position(b.point());
			mg->set_factor(b.number());
			return mg;
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static SceneTree *tree = nullptr;
	static QuietInput *input = nullptr;
	static RecordingVisualServer *vs = nullptr;
	if (!tree) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		memnew(Engine);
		memnew(ProjectSettings);
		vs = memnew(RecordingVisualServer);
		memnew(MessageQueue(1024 * 1024));
		register_scene_types();
		ClassDB::register_class<FuzzProbe>();
		input = memnew(QuietInput);
		tree = memnew(SceneTree);
		tree->init();
	}
	if (p_size > 4096) {
		return 0;
	}
	Bytes b{ { p_data, p_size } };
	Viewport *root = tree->get_root();
	_shape(root, b);
	// The root follows the tree's flag, as the tree sets it up.
	root->set_handle_input_locally(false);
	root->set_disable_input(false);
	// Fixed names: generated ones would intern new strings every run, which
	// libFuzzer takes for leaks.
	Viewport *sub = memnew(Viewport);
	sub->set_name("Sub");
	_shape(sub, b);
	root->add_child(sub);

	// Up to eight probes, in the root or the nested viewport, each in the
	// input groups its byte picks.
	std::vector<ObjectID> probes;
	const int count = b.byte() % 9;
	for (int i = 0; i < count; i++) {
		FuzzProbe *p = memnew(FuzzProbe);
		p->set_name(String("P") + itos(i));
		const uint8_t flags = b.byte();
		p->action = b.byte();
		p->set_process_input(flags & 1);
		p->set_process_unhandled_input(flags & 2);
		p->set_process_unhandled_key_input(flags & 4);
		p->set_pause_mode(Node::PauseMode((flags >> 3) % 3));
		(flags & 32 ? (Node *)sub : (Node *)root)->add_child(p);
		probes.push_back(p->get_instance_id());
	}
	for (int i = 0; i < count; i++) {
		FuzzProbe *p = Object::cast_to<FuzzProbe>(ObjectDB::get_instance(probes[i]));
		p->victim = probes[b.byte() % count];
	}

	const ObjectID sub_id = sub->get_instance_id();
	for (int steps = 0; b.more() && steps < 256; steps++) {
		switch (b.byte() % 8) {
			case 0:
				tree->set_pause(b.byte() & 1);
				break;
			case 1:
				_shape(b.byte() & 1 ? root : sub, b);
				root->set_handle_input_locally(false);
				break;
			case 2:
				tree->idle(0);
				break;
			case 3: {
				// A script injecting into the nested viewport.
				const Ref<InputEvent> ev = _event(b);
				if (b.byte() & 1) {
					sub->input(ev);
				} else {
					sub->unhandled_input(ev);
				}
			} break;
			default:
				tree->input_event(_event(b));
				break;
		}
		FUZZ_CHECK(ObjectDB::get_instance(sub_id) == sub);
		_check_transform(root, input);
		_check_transform(sub, input);
	}

	tree->set_pause(false);
	for (const ObjectID id : probes) {
		if (Node *n = Object::cast_to<Node>(ObjectDB::get_instance(id))) {
			if (n->get_parent()) {
				n->get_parent()->remove_child(n);
			}
			n->queue_delete();
		}
	}
	root->remove_child(sub);
	memdelete(sub);
	tree->idle(0);
	// The recording server keeps what it was told; forget it, so that every
	// run frees what it allocated.
	vs->calls.clear();
	vs->freed.clear();
	vs->textures.clear();
	return 0;
}
