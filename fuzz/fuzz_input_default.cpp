// The default input state on arbitrary input. With a first byte below 64 the
// rest is one joypad mapping line: it is parsed, a pad with its GUID
// connects, and the remaining bytes after the first newline drive that pad's
// raw buttons, axes and hats. Otherwise the bytes are a stream of records
// (key, mouse, touch, drag, joypad and action events, raw joypad reports,
// connections, flushes and the buffering switches) with any numbers, NaN
// and infinite positions and odd indices included. Checked: nothing held
// outside the mouse mask's 32 buttons, no NaN stored from a raw axis report,
// and nothing held once the pressed events are released.

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/engine.h"
#include "core/input_map.h"
#include "core/os/main_loop.h"
#include "core/string_name.h"
#include "fuzz/fuzz_common.h"
#include "main/input_default.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

namespace {

typedef FuzzBytes Reader;

void _apply_record(InputDefault *p_input, Reader &r) {
	switch (r.byte() % 16) {
		case 0: {
			Ref<InputEventKey> k;
			k.instance();
			k->set_scancode(uint32_t(r.i32()));
			k->set_physical_scancode(uint32_t(r.i32()));
			const uint8_t flags = r.byte();
			k->set_pressed(flags & 1);
			k->set_echo(flags & 2);
			k->set_shift(flags & 4);
			p_input->parse_input_event(k);
		} break;
		case 1: {
			Ref<InputEventMouseButton> mb;
			mb.instance();
			mb->set_button_index(r.index());
			mb->set_pressed(r.byte() & 1);
			mb->set_position(r.vec2());
			mb->set_global_position(r.vec2());
			p_input->parse_input_event(mb);
		} break;
		case 2: {
			Ref<InputEventMouseMotion> mm;
			mm.instance();
			mm->set_button_mask(r.i32());
			mm->set_relative(r.vec2());
			mm->set_global_position(r.vec2());
			p_input->parse_input_event(mm);
		} break;
		case 3: {
			Ref<InputEventScreenTouch> st;
			st.instance();
			st->set_index(r.index());
			st->set_pressed(r.byte() & 1);
			st->set_position(r.vec2());
			p_input->parse_input_event(st);
		} break;
		case 4: {
			Ref<InputEventScreenDrag> sd;
			sd.instance();
			sd->set_index(r.index());
			sd->set_relative(r.vec2());
			sd->set_position(r.vec2());
			p_input->parse_input_event(sd);
		} break;
		case 5: {
			Ref<InputEventJoypadButton> jb;
			jb.instance();
			jb->set_device(r.index());
			jb->set_button_index(r.index());
			jb->set_pressed(r.byte() & 1);
			p_input->parse_input_event(jb);
		} break;
		case 6: {
			Ref<InputEventJoypadMotion> jm;
			jm.instance();
			jm->set_device(r.index());
			jm->set_axis(r.index());
			jm->set_axis_value(r.f32());
			p_input->parse_input_event(jm);
		} break;
		case 7: {
			Ref<InputEventAction> a;
			a.instance();
			a->set_action(r.byte() & 1 ? "jump" : "move");
			a->set_pressed(r.byte() & 1);
			a->set_strength(r.f32());
			p_input->parse_input_event(a);
		} break;
		case 8: {
			const int device = r.index();
			const int button = r.index();
			p_input->joy_button(device, button, r.byte() & 1);
		} break;
		case 9: {
			const int device = r.index();
			const int axis = r.index();
			p_input->joy_axis(device, axis, r.f32());
		} break;
		case 10: {
			const int device = r.index();
			p_input->joy_hat(device, r.i32());
		} break;
		case 11: {
			const int device = r.index();
			const bool connected = r.byte() & 1;
			p_input->joy_connection_changed(device, connected, connected ? "Fuzz Pad" : "", "");
		} break;
		case 12:
			p_input->flush_buffered_events();
			break;
		case 13: {
			const uint8_t flags = r.byte();
			p_input->set_use_input_buffering(flags & 1);
			p_input->set_use_accumulated_input(flags & 2);
			p_input->set_emulate_touch_from_mouse(flags & 4);
			p_input->set_emulate_mouse_from_touch(flags & 8);
		} break;
		case 14: {
			const int device = r.index();
			const float weak = r.f32();
			p_input->start_joy_vibration(device, weak, r.f32(), r.f32());
		} break;
		default:
			p_input->ensure_touch_mouse_raised();
			break;
	}
}

void _check_released(InputDefault *p_input) {
	p_input->release_pressed_events();
	FUZZ_CHECK(!p_input->is_action_pressed("jump"));
	FUZZ_CHECK(!p_input->is_action_pressed("move"));
	for (int key : { int(KEY_A), 0, -1 }) {
		FUZZ_CHECK(!p_input->is_key_pressed(key));
	}
	FUZZ_CHECK(!p_input->is_mouse_button_pressed(0));
	FUZZ_CHECK(!p_input->is_mouse_button_pressed(33));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static InputDefault *input = nullptr;
	static MainLoop *loop = nullptr;
	if (!input) {
		fuzz_silence_engine();
		StringName::setup();
		CoreStringNames::create();
		ClassDB::register_class<Resource>();
		register_input_event_classes();
		memnew(Engine);
		InputMap *map = memnew(InputMap);
		map->add_action("jump");
		Ref<InputEventKey> key;
		key.instance();
		key->set_scancode(KEY_A);
		map->action_add_event("jump", key);
		map->add_action("move", 0.2f);
		Ref<InputEventJoypadMotion> motion;
		motion.instance();
		motion->set_axis(0);
		motion->set_axis_value(1.0f);
		map->action_add_event("move", motion);
		input = memnew(InputDefault);
		loop = memnew(MainLoop);
		input->set_main_loop(loop);
	}
	if (p_size > 4096 || p_size == 0) {
		return 0;
	}

	// Each input starts from the defaults.
	input->set_use_input_buffering(false);
	input->set_use_accumulated_input(true);
	input->set_emulate_touch_from_mouse(false);
	input->set_emulate_mouse_from_touch(false);

	Reader r{ p_data, p_size };
	if (p_data[0] < 64) {
		size_t end = 1;
		while (end < p_size && p_data[end] != '\n') {
			end++;
		}
		String line;
		line.parse_utf8(reinterpret_cast<const char *>(p_data + 1), int(end - 1));
		const int before = input->get_mapping_count();
		input->add_joy_mapping(line, true);
		const String guid = line.get_slice(",", 0);
		input->joy_connection_changed(0, true, "Fuzz Pad", guid);
		r.pos = end + 1;
		while (r.more()) {
			switch (r.byte() % 3) {
				case 0: {
					const int button = r.byte() % JOY_BUTTON_MAX;
					input->joy_button(0, button, r.byte() & 1);
				} break;
				case 1: {
					const int axis = r.byte() % JOY_AXIS_MAX;
					const float value = r.f32();
					input->joy_axis(0, axis, value);
					input->flush_buffered_events();
					// A NaN report is dropped, and no other value turns
					// into one on its way through the mapping.
					for (int stored = 0; stored < JOY_AXIS_MAX; stored++) {
						FUZZ_CHECK(!isnan(input->get_joy_axis(0, stored)));
					}
				} break;
				default:
					input->joy_hat(0, r.byte() & 15);
					break;
			}
		}
		input->flush_buffered_events();
		input->joy_connection_changed(0, false, "", "");
		input->remove_joy_mapping(guid);
		FUZZ_CHECK(input->get_mapping_count() <= before + 1);
	} else {
		r.pos = 1;
		while (r.more()) {
			_apply_record(input, r);
		}
		input->flush_buffered_events();
		for (int device = 0; device < InputDefault::JOYPADS_MAX; device++) {
			input->joy_connection_changed(device, false, "", "");
		}
	}
	_check_released(input);
	return 0;
}
