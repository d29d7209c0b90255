// The event side of the Linux platform layer: the X event drain of each
// run-loop pass, window notifications, pointer and key events, mouse modes
// and cursors.

#include "platform/linux/os_linux.h"

#include "core/error_macros.h"
#include "core/image.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/main_loop.h"
#include "main/input_default.h"
#include "platform/linux/key_mapping_x11.h"
#include "platform/linux/uri_list.h"
#include "platform/linux/x11_headers.h"
#include "scene/resources/texture.h"

#include <X11/cursorfont.h>

namespace {

// A second press of the left button within this time and distance is a
// double click (X reports single clicks only).
const unsigned long DOUBLE_CLICK_MSEC = 400;
const float DOUBLE_CLICK_DISTANCE = 5;

void set_modifiers(InputEventWithModifiers *p_event, unsigned int p_state) {
	p_event->set_shift(p_state & ShiftMask);
	p_event->set_control(p_state & ControlMask);
	p_event->set_alt(p_state & Mod1Mask);
	p_event->set_metakey(p_state & Mod4Mask);
}

// The modifier bit a modifier key sets, so that its own press does not
// also report it as held.
unsigned int own_modifier_mask(uint32_t p_keycode) {
	switch (p_keycode) {
		case KEY_SHIFT:
			return ShiftMask;
		case KEY_CONTROL:
			return ControlMask;
		case KEY_ALT:
			return Mod1Mask;
		case KEY_META:
			return Mod4Mask;
		default:
			return 0;
	}
}

} // namespace

void OS_Linux::push_input(const Ref<InputEvent> &p_event) {
	if (input) {
		input->parse_input_event(p_event);
	}
}

// --- The event pass ---

void OS_Linux::process_events() {
	if (x11_display) {
		// Monitors set through XRandR send no event of their own, so the
		// screen list is read again at most once a pass.
		_invalidate_screens();
		while (XPending(x11_display) > 0) {
			XEvent event;
			XNextEvent(x11_display, &event);
			// The input method takes what it composes.
			if (XFilterEvent(&event, None)) {
				continue;
			}
			_handle_event(&event);
		}
	}
	process_key_events();
	if (passthrough_changed) {
		_apply_passthrough();
	}
	if (input) {
		input->flush_buffered_events();
	}
}

void OS_Linux::_queue_key_event(const BufferedKeyEvent &p_event) {
	if (key_event_count >= key_event_buffer.size()) {
		key_event_buffer.resize(key_event_count + 1);
	}
	key_event_buffer.write[key_event_count] = p_event;
	key_event_count++;
}

void OS_Linux::process_key_events() {
	for (int i = 0; i < key_event_count; i++) {
		const BufferedKeyEvent &ke = key_event_buffer[i];
		if (ke.raw) {
			Ref<InputEventKey> k;
			k.instance();
			set_modifiers(k.ptr(), ke.modifier_state);
			k->set_pressed(ke.pressed);
			k->set_echo(ke.echo);
			k->set_scancode(ke.scancode);
			k->set_physical_scancode(ke.physical_scancode);
			k->set_unicode(ke.unicode);
			push_input(k);
			continue;
		}
		// A text record with no key before it travels alone.
		if ((i == 0 && ke.scancode == 0) || (i > 0 && key_event_buffer[i - 1].scancode == 0)) {
			Ref<InputEventKey> k;
			k.instance();
			set_modifiers(k.ptr(), ke.modifier_state);
			k->set_pressed(ke.pressed);
			k->set_echo(ke.echo);
			k->set_scancode(0);
			k->set_physical_scancode(0);
			k->set_unicode(ke.unicode);
			push_input(k);
		}
		// A key takes the first character committed right after it.
		if (ke.scancode != 0) {
			Ref<InputEventKey> k;
			k.instance();
			set_modifiers(k.ptr(), ke.modifier_state);
			k->set_pressed(ke.pressed);
			k->set_echo(ke.echo);
			k->set_scancode(ke.scancode);
			k->set_physical_scancode(ke.physical_scancode);
			if (i + 1 < key_event_count && key_event_buffer[i + 1].scancode == 0) {
				k->set_unicode(key_event_buffer[i + 1].unicode);
			}
			push_input(k);
		}
	}
	key_event_count = 0;
}

void OS_Linux::_handle_event(XEvent *p_event) {
	switch (p_event->type) {
		case KeyPress:
		case KeyRelease:
			_handle_key_event(p_event);
			break;
		case ButtonPress:
		case ButtonRelease:
			_handle_button_event(p_event);
			break;
		case MotionNotify:
			_handle_motion_event(p_event);
			break;
		case EnterNotify:
			// Crossings caused by a pointer grab are not the pointer's own.
			if (p_event->xcrossing.mode != NotifyNormal) {
				break;
			}
			if (main_loop && mouse_mode != MOUSE_MODE_CAPTURED) {
				main_loop->notification(MainLoop::NOTIFICATION_WM_MOUSE_ENTER);
			}
			_refresh_cursor();
			break;
		case LeaveNotify:
			if (p_event->xcrossing.mode != NotifyNormal) {
				break;
			}
			if (main_loop && mouse_mode != MOUSE_MODE_CAPTURED) {
				main_loop->notification(MainLoop::NOTIFICATION_WM_MOUSE_EXIT);
			}
			break;
		case FocusIn:
			if (p_event->xfocus.mode == NotifyGrab || p_event->xfocus.mode == NotifyUngrab || p_event->xfocus.detail == NotifyInferior || p_event->xfocus.detail == NotifyPointer) {
				break;
			}
			if (xic) {
				XSetICFocus(xic);
			}
			if (main_loop) {
				Window root, child;
				int root_x, root_y, win_x, win_y;
				unsigned int mask;
				if (XQueryPointer(x11_display, x11_window, &root, &child, &root_x, &root_y, &win_x, &win_y, &mask)) {
					mouse_x = win_x;
					mouse_y = win_y;
				}
				if (input) {
					input->set_mouse_position(Point2(mouse_x, mouse_y));
				}
				main_loop->notification(MainLoop::NOTIFICATION_WM_FOCUS_IN);
			}
			window_focused = true;
			// A grab ends when focus goes; take it again.
			if (mouse_mode == MOUSE_MODE_CAPTURED || mouse_mode == MOUSE_MODE_CONFINED) {
				_grab_pointer(true);
			}
			break;
		case FocusOut:
			if (p_event->xfocus.mode == NotifyGrab || p_event->xfocus.mode == NotifyUngrab || p_event->xfocus.detail == NotifyInferior || p_event->xfocus.detail == NotifyPointer) {
				break;
			}
			if (xic) {
				XUnsetICFocus(xic);
			}
			if (main_loop) {
				main_loop->notification(MainLoop::NOTIFICATION_WM_FOCUS_OUT);
			}
			window_focused = false;
			break;
		case ConfigureNotify: {
			const XConfigureEvent &c = p_event->xconfigure;
			if (c.window != x11_window) {
				break;
			}
			window_size = Size2(c.width, c.height);
			// The position the event gives is the root one only when the
			// window sits on the root or the window manager says so.
			Point2 position = window_position;
			int x = 0, y = 0;
			Window child;
			if (XTranslateCoordinates(x11_display, x11_window, DefaultRootWindow(x11_display), 0, 0, &x, &y, &child)) {
				position = Point2(x, y);
			}
			if (position != window_position) {
				window_position = position;
				// Keys held while the window moves would never see their
				// release.
				if (main_loop && input) {
					input->release_pressed_events();
				}
			}
		} break;
		case MappingNotify:
			// The keymap changed: key symbols are read afresh.
			XRefreshKeyboardMapping(&p_event->xmapping);
			break;
		case MapNotify:
			window_mapped = true;
			break;
		case UnmapNotify:
			window_mapped = false;
			break;
		case PropertyNotify:
			if (p_event->xproperty.atom == atoms.wm_state) {
				const bool iconic = is_window_minimized();
				if (iconic != minimized) {
					minimized = iconic;
					if (main_loop) {
						main_loop->notification(iconic ? MainLoop::NOTIFICATION_WM_FOCUS_OUT : MainLoop::NOTIFICATION_WM_FOCUS_IN);
					}
					window_focused = !iconic;
				}
			}
			break;
		case SelectionNotify:
			if (p_event->xselection.property == atoms.xdnd_selection) {
				_receive_dropped_files(p_event);
			}
			break;
		case ClientMessage:
			_handle_xdnd_message(p_event);
			if (p_event->xclient.message_type == atoms.wm_protocols && Atom(p_event->xclient.data.l[0]) == atoms.wm_delete_window) {
				// The window stays; the main loop decides.
				if (main_loop) {
					main_loop->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
				}
			}
			break;
		default:
			if (xrandr_event_base >= 0 && p_event->type == xrandr_event_base + RRScreenChangeNotify) {
				XRRUpdateConfiguration(p_event);
				_invalidate_screens();
			}
			break;
	}
}

// --- Dropped files ---

void OS_Linux::_send_xdnd_message(unsigned long p_type, long p_data1, long p_data2, long p_data3, long p_data4) {
	XEvent e = {};
	e.xclient.type = ClientMessage;
	e.xclient.display = x11_display;
	e.xclient.window = xdnd_source;
	e.xclient.message_type = p_type;
	e.xclient.format = 32;
	e.xclient.data.l[0] = long(x11_window);
	e.xclient.data.l[1] = p_data1;
	e.xclient.data.l[2] = p_data2;
	e.xclient.data.l[3] = p_data3;
	e.xclient.data.l[4] = p_data4;
	XSendEvent(x11_display, xdnd_source, False, NoEventMask, &e);
	XFlush(x11_display);
}

void OS_Linux::_handle_xdnd_message(XEvent *p_event) {
	const XClientMessageEvent &m = p_event->xclient;
	if (m.message_type == atoms.xdnd_enter) {
		xdnd_source = Window(m.data.l[0]);
		xdnd_version = int((unsigned long)m.data.l[1] >> 24);
		xdnd_accepted = false;
		// Up to three types in the message, more in the source's list.
		if (m.data.l[1] & 1) {
			Atom type;
			int format;
			unsigned long count, remaining;
			unsigned char *data = nullptr;
			if (XGetWindowProperty(x11_display, xdnd_source, atoms.xdnd_type_list, 0, 1024, False, XA_ATOM, &type, &format, &count, &remaining, &data) == Success && data) {
				for (unsigned long i = 0; format == 32 && i < count; i++) {
					xdnd_accepted = xdnd_accepted || ((const Atom *)data)[i] == atoms.text_uri_list;
				}
				XFree(data);
			}
		} else {
			for (int i = 2; i <= 4; i++) {
				xdnd_accepted = xdnd_accepted || Atom(m.data.l[i]) == atoms.text_uri_list;
			}
		}
	} else if (m.message_type == atoms.xdnd_position) {
		if (Window(m.data.l[0]) != xdnd_source) {
			return;
		}
		// Whether a drop here would be taken, as a copy.
		_send_xdnd_message(atoms.xdnd_status, xdnd_accepted ? 1 : 0, 0, 0, xdnd_accepted ? long(atoms.xdnd_action_copy) : 0);
	} else if (m.message_type == atoms.xdnd_drop) {
		if (Window(m.data.l[0]) != xdnd_source) {
			return;
		}
		if (!xdnd_accepted) {
			_send_xdnd_message(atoms.xdnd_finished, 0, 0, 0, 0);
			xdnd_source = 0;
			return;
		}
		// The files come with the selection's conversion.
		const ::Time time = xdnd_version >= 1 ? ::Time(m.data.l[2]) : ::Time(CurrentTime);
		XConvertSelection(x11_display, atoms.xdnd_selection, atoms.text_uri_list, atoms.xdnd_selection, x11_window, time);
		XFlush(x11_display);
	} else if (m.message_type == atoms.xdnd_leave) {
		xdnd_source = 0;
		xdnd_accepted = false;
	}
}

void OS_Linux::_receive_dropped_files(XEvent *p_event) {
	Vector<String> files;
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(x11_display, x11_window, atoms.xdnd_selection, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &remaining, &data) == Success && data) {
		if (format == 8) {
			files = UriList::parse_file_paths(data, int(MIN(count, (unsigned long)INT32_MAX)));
		}
		XFree(data);
	}
	if (xdnd_source) {
		_send_xdnd_message(atoms.xdnd_finished, files.empty() ? 0 : 1, files.empty() ? 0 : long(atoms.xdnd_action_copy), 0, 0);
		xdnd_source = 0;
	}
	if (!files.empty() && main_loop) {
		main_loop->drop_files(files, 0);
		move_window_to_foreground();
	}
}

// --- Mouse pass-through ---

void OS_Linux::set_window_mouse_passthrough(const PoolVector<Vector2> &p_region) {
	passthrough_polygon.clear();
	PoolVector<Vector2>::Read r = p_region.read();
	for (int i = 0; i < p_region.size(); i++) {
		passthrough_polygon.push_back(r[i]);
	}
	passthrough_changed = true;
}

void OS_Linux::_apply_passthrough() {
	passthrough_changed = false;
	if (!x11_display) {
		return;
	}
	// The server tests the pointer against the window's input shape, so
	// the polygon becomes that shape: outside it the pointer reaches what
	// lies below the window. No polygon: the whole window again.
	if (passthrough_polygon.empty()) {
		XShapeCombineMask(x11_display, x11_window, ShapeInput, 0, 0, None, ShapeSet);
	} else {
		Vector<XPoint> points;
		points.resize(passthrough_polygon.size());
		for (int i = 0; i < passthrough_polygon.size(); i++) {
			points.write[i].x = short(_x11_int(passthrough_polygon[i].x, -32768, 32767));
			points.write[i].y = short(_x11_int(passthrough_polygon[i].y, -32768, 32767));
		}
		Region region = XPolygonRegion(points.ptrw(), points.size(), EvenOddRule);
		XShapeCombineRegion(x11_display, x11_window, ShapeInput, 0, 0, region, ShapeSet);
		XDestroyRegion(region);
	}
	XFlush(x11_display);
}

// --- Keys ---

void OS_Linux::_handle_key_event(XEvent *p_event) {
	XKeyEvent *xkey = &p_event->xkey;
	const bool pressed = p_event->type == KeyPress;
	const unsigned int x11_keycode = xkey->keycode;

	// Echo: a press of a key already down is an auto-repeat (detectable
	// auto-repeat sends no release between repeats).
	bool echo = false;
	if (x11_keycode > 0 && x11_keycode < 256) {
		const uint8_t bit = uint8_t(1u << (x11_keycode & 7));
		echo = pressed && (keys_down[x11_keycode >> 3] & bit);
		if (pressed) {
			keys_down[x11_keycode >> 3] |= bit;
		} else {
			// Where the server cannot detect repeats, a release followed at
			// once by a press of the same key at the same time is one.
			if (XEventsQueued(x11_display, QueuedAfterReading) > 0) {
				XEvent next;
				XPeekEvent(x11_display, &next);
				if (next.type == KeyPress && next.xkey.keycode == x11_keycode && next.xkey.time == xkey->time) {
					return;
				}
			}
			keys_down[x11_keycode >> 3] &= uint8_t(~bit);
		}
	}

	// The typed text and the key symbol.
	KeySym keysym = NoSymbol;
	String text;
	if (pressed && xic) {
		char buffer[256];
		Status status = 0;
		int length = Xutf8LookupString(xic, xkey, buffer, sizeof(buffer) - 1, &keysym, &status);
		if (status == XBufferOverflow) {
			Vector<char> big;
			big.resize(length + 1);
			length = Xutf8LookupString(xic, xkey, big.ptrw(), length, &keysym, &status);
			if (status == XLookupChars || status == XLookupBoth) {
				text.parse_utf8(big.ptr(), length);
			}
		} else if (status == XLookupChars || status == XLookupBoth) {
			text.parse_utf8(buffer, length);
		}
	} else {
		char buffer[32];
		const int length = XLookupString(xkey, buffer, sizeof(buffer), &keysym, nullptr);
		for (int i = 0; i < length; i++) {
			text += CharType(uint8_t(buffer[i]));
		}
	}
	// Control characters (Control+letter, Return, Escape ...) are not text.
	String typed;
	for (int i = 0; i < text.length(); i++) {
		if (text[i] >= 0x20 && text[i] != 0x7F) {
			typed += text[i];
		}
	}

	// Text committed by the input method without a key of its own.
	if (x11_keycode == 0) {
		for (int i = 0; i < typed.length(); i++) {
			BufferedKeyEvent ke;
			ke.modifier_state = xkey->state;
			ke.pressed = true;
			ke.unicode = typed[i];
			_queue_key_event(ke);
		}
		return;
	}

	const uint32_t physical = KeyMappingX11::get_physical_keycode(x11_keycode);
	const uint32_t keycode = _layout_keycode(x11_keycode, XkbGroupForCoreState(xkey->state));

	BufferedKeyEvent ke;
	ke.modifier_state = xkey->state & ~own_modifier_mask(keycode);
	ke.pressed = pressed;
	ke.echo = echo;
	ke.scancode = keycode;
	ke.physical_scancode = physical;

	if (!ime_active && !typed.empty() && keycode_has_unicode(keycode)) {
		// One record per character, each a key event of its own.
		ke.raw = true;
		for (int i = 0; i < typed.length(); i++) {
			ke.unicode = typed[i];
			_queue_key_event(ke);
		}
		return;
	}
	// A key without text; a release is always a plain key event.
	ke.raw = !pressed;
	ke.unicode = 0;
	_queue_key_event(ke);
	if (pressed && ime_active) {
		// What the input method committed follows the key.
		for (int i = 0; i < typed.length(); i++) {
			BufferedKeyEvent text_event;
			text_event.modifier_state = xkey->state;
			text_event.pressed = true;
			text_event.unicode = typed[i];
			_queue_key_event(text_event);
		}
	}
}

uint32_t OS_Linux::_layout_keycode(unsigned int p_x11_keycode, unsigned int p_group) const {
	// The key symbol of the key's unshifted level in the group names the
	// key; keypad keys and keys without a known symbol go by position.
	const uint32_t physical = KeyMappingX11::get_physical_keycode(p_x11_keycode);
	if (!x11_display || KeyMappingX11::is_keypad(physical)) {
		return physical;
	}
	const KeySym sym = XkbKeycodeToKeysym(x11_display, KeyCode(p_x11_keycode), int(p_group), 0);
	const uint32_t from_layout = KeyMappingX11::get_keycode(sym);
	return from_layout != uint32_t(KEY_UNKNOWN) ? from_layout : physical;
}

unsigned int OS_Linux::_current_group() const {
	XkbStateRec state;
	if (!x11_display || XkbGetState(x11_display, XkbUseCoreKbd, &state) != Success) {
		return 0;
	}
	return state.group;
}

void OS_Linux::_update_keyboard_layouts() const {
	kbd_layouts.clear();
	if (!x11_display) {
		return;
	}
	XkbDescPtr desc = XkbAllocKeyboard();
	if (!desc) {
		return;
	}
	if (XkbGetNames(x11_display, XkbSymbolsNameMask | XkbGroupNamesMask, desc) == Success && XkbGetControls(x11_display, XkbGroupsWrapMask, desc) == Success) {
		// The layout codes of the symbols name, one per group:
		// "pc+us+fr:2+inet(evdev)" gives "us" for group 1, "fr" for 2.
		Vector<String> codes;
		if (desc->names->symbols) {
			char *symbols = XGetAtomName(x11_display, desc->names->symbols);
			if (symbols) {
				const Vector<String> parts = String(symbols).split("+");
				for (int i = 0; i < parts.size(); i++) {
					String part = parts[i];
					const String name = part.get_slice(":", 0).get_slice("(", 0);
					if (name == "pc" || name == "inet" || name == "group" || name == "ctrl" || name == "compose" || name == "level3" || name == "srvr_ctrl" || name.empty()) {
						continue;
					}
					const int group = part.find(":") >= 0 ? part.get_slice(":", 1).to_int() : codes.size() + 1;
					if (group >= 1 && group <= XkbNumKbdGroups) {
						while (codes.size() < group) {
							codes.push_back(String());
						}
						codes.write[group - 1] = name;
					}
				}
				XFree(symbols);
			}
		}
		const int groups = desc->ctrls ? desc->ctrls->num_groups : 0;
		for (int i = 0; i < groups && i < XkbNumKbdGroups; i++) {
			KeyboardLayoutInfo info;
			if (desc->names->groups[i]) {
				char *name = XGetAtomName(x11_display, desc->names->groups[i]);
				if (name) {
					info.name.parse_utf8(name);
					XFree(name);
				}
			}
			info.language = i < codes.size() ? codes[i] : String();
			kbd_layouts.push_back(info);
		}
	}
	XkbFreeKeyboard(desc, 0, True);
}

int OS_Linux::keyboard_get_layout_count() const {
	_update_keyboard_layouts();
	return kbd_layouts.size();
}

int OS_Linux::keyboard_get_current_layout() const {
	_update_keyboard_layouts();
	return int(_current_group());
}

void OS_Linux::keyboard_set_current_layout(int p_index) {
	_update_keyboard_layouts();
	ERR_FAIL_INDEX(p_index, kbd_layouts.size());
	XkbLockGroup(x11_display, XkbUseCoreKbd, p_index);
	XFlush(x11_display);
}

String OS_Linux::keyboard_get_layout_language(int p_index) const {
	_update_keyboard_layouts();
	ERR_FAIL_INDEX_V(p_index, kbd_layouts.size(), String());
	return kbd_layouts[p_index].language;
}

String OS_Linux::keyboard_get_layout_name(int p_index) const {
	_update_keyboard_layouts();
	ERR_FAIL_INDEX_V(p_index, kbd_layouts.size(), String());
	return kbd_layouts[p_index].name;
}

OS::LatinKeyboardVariant OS_Linux::get_latin_keyboard_variant() const {
	if (!x11_display) {
		return LATIN_KEYBOARD_QWERTY;
	}
	// What the keys at the Q, W, E, R, T and Y positions type.
	static const KeySym positions[6] = { XK_q, XK_w, XK_e, XK_r, XK_t, XK_y };
	const unsigned int group = _current_group();
	String typed;
	for (int i = 0; i < 6; i++) {
		const unsigned int code = KeyMappingX11::get_x11_keycode(KeyMappingX11::get_keycode(positions[i]));
		const KeySym sym = code ? XkbKeycodeToKeysym(x11_display, KeyCode(code), int(group), 0) : NoSymbol;
		if (sym < 0x20 || sym > 0xFF) {
			return LATIN_KEYBOARD_QWERTY;
		}
		typed += CharType(sym);
	}
	static const struct {
		const char *keys;
		LatinKeyboardVariant variant;
	} variants[] = {
		{ "qwertz", LATIN_KEYBOARD_QWERTZ },
		{ "azerty", LATIN_KEYBOARD_AZERTY },
		{ "qzerty", LATIN_KEYBOARD_QZERTY },
		{ "',.pyf", LATIN_KEYBOARD_DVORAK },
		{ "xvlcwk", LATIN_KEYBOARD_NEO },
		{ "qwfpgj", LATIN_KEYBOARD_COLEMAK },
	};
	for (const auto &v : variants) {
		if (typed == v.keys) {
			return v.variant;
		}
	}
	return LATIN_KEYBOARD_QWERTY;
}

uint32_t OS_Linux::keyboard_get_scancode_from_physical(uint32_t p_scancode) const {
	if (p_scancode == uint32_t(KEY_PAUSE)) {
		return p_scancode;
	}
	const unsigned int code = KeyMappingX11::get_x11_keycode(p_scancode & KEY_CODE_MASK);
	const uint32_t keycode = code ? _layout_keycode(code, _current_group()) : uint32_t(KEY_UNKNOWN);
	return (p_scancode & KEY_MODIFIER_MASK) | keycode;
}

void OS_Linux::set_ime_active(const bool p_active) {
	ime_active = p_active;
	if (xic && !p_active) {
		// Drops a composition under way.
		char *committed = Xutf8ResetIC(xic);
		if (committed) {
			XFree(committed);
		}
	}
}

void OS_Linux::set_ime_position(const Point2 &p_pos) {
	ime_position = p_pos;
	if (!xic) {
		return;
	}
	XPoint spot;
	spot.x = short(_x11_int(p_pos.x, -32768, 32767));
	spot.y = short(_x11_int(p_pos.y, -32768, 32767));
	XVaNestedList attributes = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
	XSetICValues(xic, XNPreeditAttributes, attributes, nullptr);
	XFree(attributes);
}

// --- Pointer ---

Point2 OS_Linux::get_mouse_position() const {
	return Point2(mouse_x, mouse_y);
}

int OS_Linux::get_mouse_button_state() const {
	return mouse_button_mask;
}

void OS_Linux::_push_mouse_button(int p_button, bool p_pressed, unsigned int p_state, bool p_doubleclick) {
	const int mask = 1 << (p_button - 1);
	if (p_pressed) {
		mouse_button_mask |= mask;
	} else {
		mouse_button_mask &= ~mask;
	}
	Ref<InputEventMouseButton> mb;
	mb.instance();
	set_modifiers(mb.ptr(), p_state);
	mb->set_button_index(p_button);
	mb->set_pressed(p_pressed);
	mb->set_position(Point2(mouse_x, mouse_y));
	mb->set_global_position(Point2(mouse_x, mouse_y));
	mb->set_button_mask(mouse_button_mask);
	mb->set_doubleclick(p_doubleclick);
	push_input(mb);
}

void OS_Linux::_handle_button_event(XEvent *p_event) {
	const XButtonEvent &xb = p_event->xbutton;
	const bool pressed = p_event->type == ButtonPress;
	mouse_x = xb.x;
	mouse_y = xb.y;

	// X buttons 4 to 7 are wheel steps, each a press and a release.
	if (xb.button >= 4 && xb.button <= 7) {
		if (!pressed) {
			return;
		}
		static const int wheel[4] = { BUTTON_WHEEL_UP, BUTTON_WHEEL_DOWN, BUTTON_WHEEL_LEFT, BUTTON_WHEEL_RIGHT };
		const int button = wheel[xb.button - 4];
		const int mask = 1 << (button - 1);

		Ref<InputEventMouseButton> press;
		press.instance();
		set_modifiers(press.ptr(), xb.state);
		press->set_button_index(button);
		press->set_factor(1.0);
		press->set_pressed(true);
		press->set_position(Point2(mouse_x, mouse_y));
		press->set_global_position(Point2(mouse_x, mouse_y));
		mouse_button_mask |= mask;
		press->set_button_mask(mouse_button_mask);
		push_input(press);

		Ref<InputEventMouseButton> release;
		release.instance();
		release->set_button_index(button);
		release->set_factor(1.0);
		release->set_pressed(false);
		release->set_position(Point2(mouse_x, mouse_y));
		release->set_global_position(Point2(mouse_x, mouse_y));
		mouse_button_mask &= ~mask;
		release->set_button_mask(mouse_button_mask);
		push_input(release);
		return;
	}

	int button;
	switch (xb.button) {
		case 1:
			button = BUTTON_LEFT;
			break;
		case 2:
			button = BUTTON_MIDDLE;
			break;
		case 3:
			button = BUTTON_RIGHT;
			break;
		case 8:
			button = BUTTON_XBUTTON1;
			break;
		case 9:
			button = BUTTON_XBUTTON2;
			break;
		default:
			return;
	}

	bool doubleclick = false;
	if (pressed && button == BUTTON_LEFT) {
		const Point2 position(mouse_x, mouse_y);
		// The second press of a pair only: a third starts a new pair.
		if (last_click_button == BUTTON_LEFT && xb.time - last_click_time < DOUBLE_CLICK_MSEC && position.distance_to(last_click_position) < DOUBLE_CLICK_DISTANCE) {
			doubleclick = true;
			last_click_button = 0;
		} else {
			last_click_button = BUTTON_LEFT;
			last_click_time = xb.time;
			last_click_position = position;
		}
	}
	_push_mouse_button(button, pressed, xb.state, doubleclick);
}

Point2 OS_Linux::_window_center() const {
	return Point2(int(window_size.x) / 2, int(window_size.y) / 2);
}

void OS_Linux::_handle_motion_event(XEvent *p_event) {
	const XMotionEvent &xm = p_event->xmotion;
	const Point2 position(xm.x, xm.y);
	Vector2 relative;

	if (mouse_mode == MOUSE_MODE_CAPTURED) {
		// The pointer is held at the centre: every motion is a
		// displacement from it, and the warp back reports one more
		// motion, to the centre, which is not the user's.
		const Point2 center = _window_center();
		if (position == center) {
			return;
		}
		relative = position - center;
		XWarpPointer(x11_display, None, x11_window, 0, 0, 0, 0, int(center.x), int(center.y));
	} else if (last_motion_valid) {
		relative = position - last_motion_position;
	}
	last_motion_position = position;
	last_motion_valid = true;
	mouse_x = xm.x;
	mouse_y = xm.y;

	Ref<InputEventMouseMotion> mm;
	mm.instance();
	set_modifiers(mm.ptr(), xm.state);
	mm->set_button_mask(mouse_button_mask);
	mm->set_position(position);
	mm->set_global_position(position);
	if (input) {
		mm->set_speed(input->get_last_mouse_speed());
	}
	mm->set_relative(relative);
	push_input(mm);
}

// --- Mouse modes, warping and cursors ---

bool OS_Linux::_grab_pointer(bool p_confine) {
	if (!x11_display) {
		return false;
	}
	const unsigned int mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
	const int status = XGrabPointer(x11_display, x11_window, True, mask, GrabModeAsync, GrabModeAsync, p_confine ? x11_window : None, None, CurrentTime);
	mouse_grabbed = status == GrabSuccess;
	return mouse_grabbed;
}

void OS_Linux::set_mouse_mode(MouseMode p_mode) {
	if (p_mode == mouse_mode) {
		return;
	}
	if (x11_display) {
		if (mouse_grabbed) {
			XUngrabPointer(x11_display, CurrentTime);
			mouse_grabbed = false;
		}
		switch (p_mode) {
			case MOUSE_MODE_CAPTURED: {
				// Hidden, held in the window, at its centre.
				XDefineCursor(x11_display, x11_window, null_cursor);
				_grab_pointer(true);
				const Point2 center = _window_center();
				XWarpPointer(x11_display, None, x11_window, 0, 0, 0, 0, int(center.x), int(center.y));
			} break;
			case MOUSE_MODE_HIDDEN:
				XDefineCursor(x11_display, x11_window, null_cursor);
				break;
			case MOUSE_MODE_CONFINED:
				_grab_pointer(true);
				break;
			default:
				break;
		}
		XFlush(x11_display);
	}
	// Motion after a change starts afresh.
	last_motion_valid = false;
	mouse_mode = p_mode;
	if (p_mode == MOUSE_MODE_VISIBLE || p_mode == MOUSE_MODE_CONFINED) {
		_refresh_cursor();
	}
}

OS::MouseMode OS_Linux::get_mouse_mode() const {
	return mouse_mode;
}

bool OS_Linux::is_mouse_grab_enabled() const {
	return mouse_grabbed;
}

void OS_Linux::warp_mouse_position(const Point2 &p_to) {
	if (mouse_mode == MOUSE_MODE_CAPTURED) {
		// Only the remembered position: the pointer stays at the centre.
		mouse_x = _x11_int(p_to.x, -32768, 32767);
		mouse_y = _x11_int(p_to.y, -32768, 32767);
		return;
	}
	if (!x11_display) {
		return;
	}
	// The next motion event reports the new position; its displacement
	// from the old one is not the user's.
	XWarpPointer(x11_display, None, x11_window, 0, 0, 0, 0, _x11_int(p_to.x, -32768, 32767), _x11_int(p_to.y, -32768, 32767));
	XFlush(x11_display);
	last_motion_valid = false;
}

void OS_Linux::_refresh_cursor() {
	const CursorShape shape = cursor_shape;
	cursor_shape = CURSOR_MAX;
	set_cursor_shape(shape);
}

void OS_Linux::_apply_cursor() {
	if (!x11_display) {
		return;
	}
	if (!cursors[0]) {
		// The system cursors, by theme name, else from the cursor font.
		struct Shape {
			const char *name;
			unsigned int font_shape;
		};
		static const Shape shapes[CURSOR_MAX] = {
			{ "left_ptr", XC_left_ptr },                   // Arrow.
			{ "xterm", XC_xterm },                         // I-beam.
			{ "hand2", XC_hand2 },                         // Pointing hand.
			{ "crosshair", XC_crosshair },                 // Cross.
			{ "watch", XC_watch },                         // Wait.
			{ "left_ptr_watch", XC_watch },                // Busy.
			{ "fleur", XC_fleur },                         // Drag.
			{ "hand1", XC_hand1 },                         // Can drop.
			{ "forbidden", XC_X_cursor },                  // Forbidden.
			{ "sb_v_double_arrow", XC_sb_v_double_arrow }, // Vertical size.
			{ "sb_h_double_arrow", XC_sb_h_double_arrow }, // Horizontal size.
			{ "bd_double_arrow", XC_left_ptr },            // Backward diagonal size.
			{ "fd_double_arrow", XC_left_ptr },            // Forward diagonal size.
			{ "fleur", XC_fleur },                         // Move.
			{ "sb_v_double_arrow", XC_sb_v_double_arrow }, // Vertical split.
			{ "sb_h_double_arrow", XC_sb_h_double_arrow }, // Horizontal split.
			{ "question_arrow", XC_question_arrow },       // Help.
		};
		for (int i = 0; i < CURSOR_MAX; i++) {
			cursors[i] = XcursorLibraryLoadCursor(x11_display, shapes[i].name);
			if (!cursors[i]) {
				cursors[i] = XCreateFontCursor(x11_display, shapes[i].font_shape);
			}
		}
		// The hidden cursor: one transparent pixel.
		XcursorImage *blank = XcursorImageCreate(1, 1);
		if (blank) {
			blank->xhot = 0;
			blank->yhot = 0;
			blank->pixels[0] = 0;
			null_cursor = XcursorImageLoadCursor(x11_display, blank);
			XcursorImageDestroy(blank);
		}
	}
	XDefineCursor(x11_display, x11_window, custom_cursors[cursor_shape] ? custom_cursors[cursor_shape] : cursors[cursor_shape]);
	XFlush(x11_display);
}

void OS_Linux::set_cursor_shape(CursorShape p_shape) {
	ERR_FAIL_INDEX(p_shape, CURSOR_MAX);
	if (p_shape == cursor_shape) {
		return;
	}
	cursor_shape = p_shape;
	// A hidden cursor only records the shape for when it shows again.
	if (mouse_mode == MOUSE_MODE_VISIBLE || mouse_mode == MOUSE_MODE_CONFINED) {
		_apply_cursor();
	}
}

OS::CursorShape OS_Linux::get_cursor_shape() const {
	return cursor_shape;
}

void OS_Linux::set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) {
	ERR_FAIL_INDEX(p_shape, CURSOR_MAX);
	if (p_cursor.is_null()) {
		// Back to the system cursor.
		if (custom_cursors[p_shape]) {
			if (x11_display) {
				XFreeCursor(x11_display, custom_cursors[p_shape]);
			}
			custom_cursors[p_shape] = 0;
		}
		_refresh_cursor();
		custom_cursor_cache.erase(p_shape);
		return;
	}

	// The same resource and hotspot as last time: the cursor is made.
	Map<CursorShape, Vector<Variant>>::Element *cached = custom_cursor_cache.find(p_shape);
	if (cached) {
		if (cached->get()[0] == Variant(RefPtr(p_cursor)) && cached->get()[1] == Variant(p_hotspot)) {
			set_cursor_shape(p_shape);
			return;
		}
		custom_cursor_cache.erase(p_shape);
	}

	// Stand-in until atlas texture layer: an AtlasTexture gives its atlas's
	// image, its region's size and the region as the rectangle to read.
	Ref<Texture> texture = p_cursor;
	ERR_FAIL_COND(!texture.is_valid());
	Size2 texture_size;
	Ref<Image> image = texture->get_data();
	if (image.is_valid()) {
		texture_size = Size2(texture->get_width(), texture->get_height());
	}
	ERR_FAIL_COND(p_hotspot.x < 0 || p_hotspot.y < 0);
	ERR_FAIL_COND(texture_size.width > 256 || texture_size.height > 256);
	ERR_FAIL_COND(p_hotspot.x > texture_size.width || p_hotspot.y > texture_size.height);
	ERR_FAIL_COND(!image.is_valid());

	const int w = int(texture_size.width);
	const int h = int(texture_size.height);
	if (x11_display && w > 0 && h > 0) {
		XcursorImage *cursor_image = XcursorImageCreate(w, h);
		ERR_FAIL_COND(cursor_image == nullptr);
		cursor_image->xhot = XcursorDim(p_hotspot.x);
		cursor_image->yhot = XcursorDim(p_hotspot.y);
		// Premultiplied ARGB. A texture shown at another size than its
		// image has repeats the image's last row and column.
		const int image_w = image->get_width();
		const int image_h = image->get_height();
		image->lock();
		for (int i = 0; i < w * h; i++) {
			const int row = MIN(i / w, image_h - 1);
			const int column = MIN(i % w, image_w - 1);
			const uint32_t argb = image->get_pixel(column, row).to_argb32();
			const uint32_t alpha = argb >> 24;
			const uint32_t red = ((argb >> 16) & 0xFF) * alpha / 255;
			const uint32_t green = ((argb >> 8) & 0xFF) * alpha / 255;
			const uint32_t blue = (argb & 0xFF) * alpha / 255;
			cursor_image->pixels[i] = (alpha << 24) | (red << 16) | (green << 8) | blue;
		}
		image->unlock();
		const Cursor cursor = XcursorImageLoadCursor(x11_display, cursor_image);
		XcursorImageDestroy(cursor_image);
		if (custom_cursors[p_shape]) {
			XFreeCursor(x11_display, custom_cursors[p_shape]);
		}
		custom_cursors[p_shape] = cursor;
	}

	Vector<Variant> params;
	params.push_back(Variant(RefPtr(p_cursor)));
	params.push_back(p_hotspot);
	custom_cursor_cache.insert(p_shape, params);

	if (p_shape == cursor_shape && (mouse_mode == MOUSE_MODE_VISIBLE || mouse_mode == MOUSE_MODE_CONFINED)) {
		_apply_cursor();
	}
}
