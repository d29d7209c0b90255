// Window and screen management of the Linux platform layer: screens through
// XRandR, the window through Xlib with the EWMH states and Motif hints that
// window managers read. X11 measures in pixels with y down from the top-left
// corner of the root window, so every screen scale is 1.0 and engine
// positions are root positions less the top-left corner of all screens.

#include "platform/linux/os_linux.h"

#include "core/error_macros.h"
#include "core/image.h"
#include "core/math/math_funcs.h"
#include "core/os/file_access.h"
#include "core/os/main_loop.h"
#include "main/input_default.h"
#include "platform/linux/x11_headers.h"

#include <float.h>
#include <string.h>

int OS_Linux::_x11_int(real_t p_value, int p_min, int p_max) {
	if (Math::is_nan(p_value)) {
		return CLAMP(0, p_min, p_max);
	}
	if (p_value < p_min) {
		return p_min;
	}
	if (p_value > p_max) {
		return p_max;
	}
	return int(p_value);
}

// --- Screens ---

void OS_Linux::_invalidate_screens() {
	screens_valid = false;
	screens_origin_valid = false;
}

const Vector<OS_Linux::ScreenInfo> &OS_Linux::_get_screens() const {
	if (screens_valid) {
		return screens;
	}
	screens.clear();
	screens_valid = true;
	if (!x11_display) {
		return screens;
	}
	Display *d = x11_display;
	const Window root = DefaultRootWindow(d);
	int event_base = 0, error_base = 0;
	if (XRRQueryExtension(d, &event_base, &error_base)) {
		int count = 0;
		XRRMonitorInfo *monitors = XRRGetMonitors(d, root, True, &count);
		XRRScreenResources *resources = XRRGetScreenResourcesCurrent(d, root);
		for (int i = 0; monitors && i < count; i++) {
			ScreenInfo s;
			s.position = Point2(monitors[i].x, monitors[i].y);
			s.size = Size2(monitors[i].width, monitors[i].height);
			s.size_mm = Size2(monitors[i].mwidth, monitors[i].mheight);
			// The refresh rate of the mode its first output's CRTC shows.
			if (resources && monitors[i].noutput > 0) {
				XRROutputInfo *output = XRRGetOutputInfo(d, resources, monitors[i].outputs[0]);
				if (output && output->crtc) {
					XRRCrtcInfo *crtc = XRRGetCrtcInfo(d, resources, output->crtc);
					if (crtc) {
						for (int m = 0; m < resources->nmode; m++) {
							const XRRModeInfo &mode = resources->modes[m];
							if (mode.id == crtc->mode && mode.hTotal && mode.vTotal) {
								s.refresh_rate = float(double(mode.dotClock) / (double(mode.hTotal) * double(mode.vTotal)));
							}
						}
						XRRFreeCrtcInfo(crtc);
					}
				}
				if (output) {
					XRRFreeOutputInfo(output);
				}
			}
			screens.push_back(s);
		}
		if (resources) {
			XRRFreeScreenResources(resources);
		}
		if (monitors) {
			XRRFreeMonitors(monitors);
		}
	}
	if (screens.empty()) {
		// A server without monitors to report shows one screen, the root.
		const int screen = DefaultScreen(d);
		ScreenInfo s;
		s.size = Size2(DisplayWidth(d, screen), DisplayHeight(d, screen));
		s.size_mm = Size2(DisplayWidthMM(d, screen), DisplayHeightMM(d, screen));
		screens.push_back(s);
	}
	return screens;
}

int OS_Linux::get_screen_count() const {
	if (!x11_display) {
		return OS_Unix::get_screen_count();
	}
	return _get_screens().size();
}

int OS_Linux::get_current_screen() const {
	if (!x11_display) {
		return OS_Unix::get_current_screen();
	}
	// The screen that holds the window's centre.
	const Point2 position = get_window_position();
	const Point2 center = position + screens_origin + window_size / 2;
	const Vector<ScreenInfo> &list = _get_screens();
	for (int i = 0; i < list.size(); i++) {
		if (Rect2(list[i].position, list[i].size).has_point(center)) {
			return i;
		}
	}
	return 0;
}

void OS_Linux::set_current_screen(int p_screen) {
	if (is_no_window_mode_enabled() || !x11_display) {
		return;
	}
	const int current = get_current_screen();
	if (p_screen == current) {
		return;
	}
	const bool was_fullscreen = in_fullscreen;
	if (was_fullscreen) {
		set_window_fullscreen(false);
	}
	// The window keeps its offset from its screen's top-left corner.
	set_window_position(get_window_position() - get_screen_position(current) + get_screen_position(p_screen));
	if (was_fullscreen) {
		set_window_fullscreen(true);
	}
}

Point2 OS_Linux::get_screen_position(int p_screen) const {
	if (!x11_display) {
		return OS_Unix::get_screen_position(p_screen);
	}
	if (p_screen < 0) {
		p_screen = get_current_screen();
	}
	const Vector<ScreenInfo> &list = _get_screens();
	if (!screens_origin_valid) {
		// The top-left corner of the union of all screens.
		screens_origin = Point2();
		for (int i = 0; i < list.size(); i++) {
			screens_origin.x = MIN(screens_origin.x, list[i].position.x);
			screens_origin.y = MIN(screens_origin.y, list[i].position.y);
		}
		screens_origin_valid = true;
	}
	if (p_screen >= list.size()) {
		return -screens_origin;
	}
	return list[p_screen].position - screens_origin;
}

Size2 OS_Linux::get_screen_size(int p_screen) const {
	if (!x11_display) {
		return OS_Unix::get_screen_size(p_screen);
	}
	if (p_screen < 0) {
		p_screen = get_current_screen();
	}
	const Vector<ScreenInfo> &list = _get_screens();
	if (p_screen >= list.size()) {
		return Size2();
	}
	return list[p_screen].size;
}

int OS_Linux::get_screen_dpi(int p_screen) const {
	if (!x11_display) {
		return OS_Unix::get_screen_dpi(p_screen);
	}
	if (p_screen < 0) {
		p_screen = get_current_screen();
	}
	const Vector<ScreenInfo> &list = _get_screens();
	if (p_screen >= list.size()) {
		return 72;
	}
	// Diagonal in pixels over diagonal in inches.
	const ScreenInfo &s = list[p_screen];
	const float d = Math::sqrt(s.size.x * s.size.x + s.size.y * s.size.y);
	const float w = s.size_mm.x / 25.4f;
	const float h = s.size_mm.y / 25.4f;
	const float p2 = w * w + h * h;
	if (p2 > 0) {
		return int(Math::ceil(d / Math::sqrt(p2)));
	}
	return 72;
}

float OS_Linux::get_screen_scale(int p_screen) const {
	// X11 reports no backing scale: pixels are points.
	return 1.0f;
}

float OS_Linux::get_screen_max_scale() const {
	return 1.0f;
}

float OS_Linux::get_screen_refresh_rate(int p_screen) const {
	if (!x11_display) {
		return OS_Unix::get_screen_refresh_rate(p_screen);
	}
	if (p_screen < 0) {
		p_screen = get_current_screen();
	}
	const Vector<ScreenInfo> &list = _get_screens();
	if (p_screen >= list.size()) {
		ERR_PRINT("An error occurred while trying to get the screen refresh rate.");
		return refresh_rate_fallback;
	}
	return list[p_screen].refresh_rate;
}

// --- Window position and size ---

// The decorations a window manager put around the window (left, right,
// top, bottom), all 0 without one.
static void _frame_extents(Display *p_display, Window p_window, Atom p_atom, long r_extents[4]) {
	r_extents[0] = r_extents[1] = r_extents[2] = r_extents[3] = 0;
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(p_display, p_window, p_atom, 0, 4, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success && data) {
		if (format == 32 && count == 4) {
			const long *values = (const long *)data;
			for (int i = 0; i < 4; i++) {
				r_extents[i] = values[i];
			}
		}
		XFree(data);
	}
}

Point2 OS_Linux::get_window_position() const {
	if (!x11_display) {
		return OS_Unix::get_window_position();
	}
	int x = 0, y = 0;
	Window child;
	XTranslateCoordinates(x11_display, x11_window, DefaultRootWindow(x11_display), 0, 0, &x, &y, &child);
	long extents[4];
	_frame_extents(x11_display, x11_window, atoms.net_frame_extents, extents);
	// The position of the frame, title bar included.
	return Point2(x - extents[0], y - extents[2]) - get_screen_position(get_screen_count());
}

void OS_Linux::set_window_position(const Point2 &p_position) {
	if (is_no_window_mode_enabled() || !x11_display) {
		return;
	}
	const Point2 origin = -get_screen_position(get_screen_count());
	XMoveWindow(x11_display, x11_window, _x11_int(p_position.x + origin.x, -32768, 32767), _x11_int(p_position.y + origin.y, -32768, 32767));
	XSync(x11_display, False);
	// The pointer's place in the window changed with it.
	Window root, child;
	int root_x, root_y, win_x, win_y;
	unsigned int mask;
	if (XQueryPointer(x11_display, x11_window, &root, &child, &root_x, &root_y, &win_x, &win_y, &mask)) {
		mouse_x = win_x;
		mouse_y = win_y;
		if (input) {
			input->set_mouse_position(Point2(mouse_x, mouse_y));
		}
	}
}

Size2 OS_Linux::get_window_size() const {
	return window_size;
}

Size2 OS_Linux::get_real_window_size() const {
	if (!x11_display) {
		return window_size;
	}
	long extents[4];
	_frame_extents(x11_display, x11_window, atoms.net_frame_extents, extents);
	return window_size + Size2(extents[0] + extents[1], extents[2] + extents[3]);
}

Size2 OS_Linux::get_max_window_size() const {
	return max_window_size;
}

Size2 OS_Linux::get_min_window_size() const {
	return min_window_size;
}

void OS_Linux::_update_size_hints() {
	if (!x11_display) {
		return;
	}
	XSizeHints *hints = XAllocSizeHints();
	hints->flags = PPosition;
	hints->x = _x11_int(window_position.x, -32768, 32767);
	hints->y = _x11_int(window_position.y, -32768, 32767);
	if (in_fullscreen) {
		// Full screen lifts every limit.
	} else if (!resizable) {
		// A fixed size: the minimum and maximum are the size.
		hints->flags |= PMinSize | PMaxSize;
		hints->min_width = hints->max_width = _x11_int(window_size.x, 1, 32767);
		hints->min_height = hints->max_height = _x11_int(window_size.y, 1, 32767);
	} else {
		if (min_window_size != Size2()) {
			hints->flags |= PMinSize;
			hints->min_width = _x11_int(min_window_size.x, 0, 32767);
			hints->min_height = _x11_int(min_window_size.y, 0, 32767);
		}
		if (max_window_size != Size2()) {
			hints->flags |= PMaxSize;
			hints->max_width = _x11_int(max_window_size.x, 0, 32767);
			hints->max_height = _x11_int(max_window_size.y, 0, 32767);
		}
	}
	XSetWMNormalHints(x11_display, x11_window, hints);
	XFree(hints);
	XFlush(x11_display);
}

void OS_Linux::set_min_window_size(const Size2 p_size) {
	if (is_no_window_mode_enabled()) {
		return;
	}
	if (p_size != Size2() && max_window_size != Size2() && (p_size.x > max_window_size.x || p_size.y > max_window_size.y)) {
		ERR_PRINT("Minimum window size can't be larger than maximum window size!");
		return;
	}
	min_window_size = p_size;
	_update_size_hints();
}

void OS_Linux::set_max_window_size(const Size2 p_size) {
	if (is_no_window_mode_enabled()) {
		return;
	}
	if (p_size != Size2() && (p_size.x < min_window_size.x || p_size.y < min_window_size.y)) {
		ERR_PRINT("Maximum window size can't be smaller than minimum window size!");
		return;
	}
	max_window_size = p_size;
	_update_size_hints();
}

void OS_Linux::set_window_size(const Size2 p_size) {
	if (is_no_window_mode_enabled() || !x11_display) {
		return;
	}
	const int width = _x11_int(p_size.x, 1, 32767);
	const int height = _x11_int(p_size.y, 1, 32767);
	if (!resizable) {
		// The fixed-size hints move with the size asked for.
		const Vector2 kept = window_size;
		window_size = Size2(width, height);
		_update_size_hints();
		window_size = kept;
	}
	// window_size follows when the server reports the new size.
	XResizeWindow(x11_display, x11_window, width, height);
	_update_window();
	XFlush(x11_display);
}

// --- Window states ---

void OS_Linux::_set_wm_state(unsigned long p_state, unsigned long p_state2, bool p_enabled) {
	if (!x11_display) {
		return;
	}
	if (window_mapped) {
		// A mapped window asks the window manager.
		XEvent e = {};
		e.xclient.type = ClientMessage;
		e.xclient.window = x11_window;
		e.xclient.message_type = atoms.net_wm_state;
		e.xclient.format = 32;
		e.xclient.data.l[0] = p_enabled ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE.
		e.xclient.data.l[1] = long(p_state);
		e.xclient.data.l[2] = long(p_state2);
		e.xclient.data.l[3] = 1; // From an application.
		XSendEvent(x11_display, DefaultRootWindow(x11_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
		return;
	}
	// Before mapping the client writes the initial state itself.
	Vector<Atom> states;
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(x11_display, x11_window, atoms.net_wm_state, 0, 1024, False, XA_ATOM, &type, &format, &count, &remaining, &data) == Success && data) {
		const Atom *values = (const Atom *)data;
		for (unsigned long i = 0; i < count; i++) {
			if (values[i] != p_state && values[i] != p_state2) {
				states.push_back(values[i]);
			}
		}
		XFree(data);
	}
	if (p_enabled) {
		states.push_back(p_state);
		if (p_state2) {
			states.push_back(p_state2);
		}
	}
	XChangeProperty(x11_display, x11_window, atoms.net_wm_state, XA_ATOM, 32, PropModeReplace, (const unsigned char *)states.ptr(), states.size());
}

bool OS_Linux::_has_wm_state(unsigned long p_state) const {
	if (!x11_display) {
		return false;
	}
	bool found = false;
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(x11_display, x11_window, atoms.net_wm_state, 0, 1024, False, XA_ATOM, &type, &format, &count, &remaining, &data) == Success && data) {
		const Atom *values = (const Atom *)data;
		for (unsigned long i = 0; i < count; i++) {
			found = found || values[i] == p_state;
		}
		XFree(data);
	}
	return found;
}

// The Motif hints record: flags, functions, decorations, input mode, status.
static const long MOTIF_HINTS_DECORATIONS = 1 << 1;

void OS_Linux::_set_motif_borderless(bool p_borderless) {
	borderless = p_borderless;
	if (!x11_display) {
		return;
	}
	long hints[5] = { MOTIF_HINTS_DECORATIONS, 0, p_borderless ? 0 : 1, 0, 0 };
	XChangeProperty(x11_display, x11_window, atoms.motif_wm_hints, atoms.motif_wm_hints, 32, PropModeReplace, (const unsigned char *)hints, 5);
}

bool OS_Linux::_read_motif_borderless() const {
	if (!x11_display) {
		return borderless;
	}
	bool result = false;
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(x11_display, x11_window, atoms.motif_wm_hints, 0, 5, False, AnyPropertyType, &type, &format, &count, &remaining, &data) == Success && data) {
		const long *values = (const long *)data;
		result = format == 32 && count >= 3 && (values[0] & MOTIF_HINTS_DECORATIONS) && values[2] == 0;
		XFree(data);
	}
	return result;
}

void OS_Linux::_update_window() {
	// EWMH knows no window levels: a borderless window that covers its
	// screen is left to the window manager's own full-screen rule, and the
	// floating level is the "above" state.
	_set_wm_state(atoms.net_wm_state_above, 0, on_top && !in_fullscreen);
}

void OS_Linux::set_window_fullscreen(bool p_enabled) {
	if (is_no_window_mode_enabled() || !x11_display || in_fullscreen == p_enabled) {
		return;
	}
	in_fullscreen = p_enabled;
	// Full screen lifts the size limits (and a fixed size) until it ends.
	_update_size_hints();
	_set_wm_state(atoms.net_wm_state_fullscreen, 0, p_enabled);
	_update_window();
	XFlush(x11_display);
}

bool OS_Linux::is_window_fullscreen() const {
	return in_fullscreen;
}

void OS_Linux::set_window_resizable(bool p_enabled) {
	if (is_no_window_mode_enabled()) {
		return;
	}
	resizable = p_enabled;
	_update_size_hints();
}

bool OS_Linux::is_window_resizable() const {
	if (!x11_display) {
		return resizable;
	}
	// What the window manager is told: a size fixed by equal limits is not
	// resizable.
	XSizeHints *hints = XAllocSizeHints();
	long supplied = 0;
	bool result = true;
	if (XGetWMNormalHints(x11_display, x11_window, hints, &supplied)) {
		if ((hints->flags & PMinSize) && (hints->flags & PMaxSize) && hints->min_width == hints->max_width && hints->min_height == hints->max_height) {
			result = false;
		}
	}
	XFree(hints);
	return result;
}

void OS_Linux::set_window_minimized(bool p_enabled) {
	if (is_no_window_mode_enabled() || !x11_display) {
		return;
	}
	if (p_enabled) {
		XIconifyWindow(x11_display, x11_window, DefaultScreen(x11_display));
	} else {
		XMapRaised(x11_display, x11_window);
	}
	minimized = p_enabled;
	XFlush(x11_display);
}

bool OS_Linux::is_window_minimized() const {
	if (!x11_display) {
		return minimized;
	}
	// The window manager's ICCCM state when it keeps one.
	bool result = minimized;
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(x11_display, x11_window, atoms.wm_state, 0, 2, False, atoms.wm_state, &type, &format, &count, &remaining, &data) == Success && data) {
		if (format == 32 && count >= 1) {
			result = ((const long *)data)[0] == IconicState;
		}
		XFree(data);
	}
	return result;
}

void OS_Linux::set_window_maximized(bool p_enabled) {
	if (is_no_window_mode_enabled() || !x11_display) {
		return;
	}
	if (p_enabled) {
		restore_position = get_window_position();
		restore_size = get_window_size();
		_set_wm_state(atoms.net_wm_state_max_vert, atoms.net_wm_state_max_horz, true);
	} else {
		_set_wm_state(atoms.net_wm_state_max_vert, atoms.net_wm_state_max_horz, false);
		set_window_size(restore_size);
		set_window_position(restore_position);
	}
	maximized = p_enabled;
	XFlush(x11_display);
}

bool OS_Linux::is_window_maximized() const {
	return maximized;
}

void OS_Linux::set_window_always_on_top(bool p_enabled) {
	if (is_no_window_mode_enabled()) {
		return;
	}
	on_top = p_enabled;
	if (!in_fullscreen) {
		_update_window();
	}
}

bool OS_Linux::is_window_always_on_top() const {
	// The state asked for: without a window manager nothing else keeps it.
	return on_top;
}

bool OS_Linux::is_window_focused() const {
	return window_focused;
}

void OS_Linux::request_attention() {
	if (is_no_window_mode_enabled() || !x11_display) {
		return;
	}
	_set_wm_state(atoms.net_wm_state_demands_attention, 0, true);
	XFlush(x11_display);
}

void OS_Linux::move_window_to_foreground() {
	if (is_no_window_mode_enabled() || !x11_display) {
		return;
	}
	XEvent e = {};
	e.xclient.type = ClientMessage;
	e.xclient.window = x11_window;
	e.xclient.message_type = atoms.net_active_window;
	e.xclient.format = 32;
	e.xclient.data.l[0] = 1; // From an application.
	e.xclient.data.l[1] = CurrentTime;
	XSendEvent(x11_display, DefaultRootWindow(x11_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
	XRaiseWindow(x11_display, x11_window);
	XFlush(x11_display);
}

void OS_Linux::set_borderless_window(bool p_borderless) {
	if (is_no_window_mode_enabled() || !x11_display) {
		return;
	}
	_set_motif_borderless(p_borderless);
	if (!p_borderless) {
		// The title again, as a window manager that re-decorates reads it.
		set_window_title(window_title);
	}
	_update_window();
	XFlush(x11_display);
}

bool OS_Linux::get_borderless_window() {
	return _read_motif_borderless();
}

void OS_Linux::set_video_mode(const VideoMode &p_video_mode, int p_screen) {
}

OS::VideoMode OS_Linux::get_video_mode(int p_screen) const {
	// The size only; every other member at its default.
	return VideoMode(int(window_size.x), int(window_size.y));
}

void OS_Linux::get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const {
}

// --- Title and icon ---

void OS_Linux::set_window_title(const String &p_title) {
	window_title = p_title;
	if (!x11_display) {
		return;
	}
	const CharString utf8 = p_title.utf8();
	// The legacy name for old window managers, the UTF-8 one for the rest.
	XStoreName(x11_display, x11_window, utf8.get_data());
	XChangeProperty(x11_display, x11_window, atoms.net_wm_name, atoms.utf8_string, 8, PropModeReplace, (const unsigned char *)utf8.get_data(), utf8.length());
	XFlush(x11_display);
}

void OS_Linux::set_icon(const Ref<Image> &p_icon) {
	if (!x11_display) {
		return;
	}
	if (p_icon.is_null() || p_icon->empty()) {
		// No image: the window manager's default icon.
		XDeleteProperty(x11_display, x11_window, atoms.net_wm_icon);
		XFlush(x11_display);
		return;
	}
	Ref<Image> img = p_icon->duplicate();
	img->convert(Image::FORMAT_RGBA8);
	const int w = img->get_width();
	const int h = img->get_height();
	// Width, height, then one ARGB pixel a CARDINAL; format-32 properties
	// travel as longs. EWMH icons are not premultiplied.
	Vector<long> data;
	data.resize(2 + w * h);
	long *out = data.ptrw();
	out[0] = w;
	out[1] = h;
	PoolVector<uint8_t> pixels = img->get_data();
	PoolVector<uint8_t>::Read r = pixels.read();
	for (int i = 0; i < w * h; i++) {
		const uint8_t *p = r.ptr() + i * 4;
		out[2 + i] = long((uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]));
	}
	XChangeProperty(x11_display, x11_window, atoms.net_wm_icon, XA_CARDINAL, 32, PropModeReplace, (const unsigned char *)data.ptr(), data.size());
	XFlush(x11_display);
}

void OS_Linux::set_native_icon(const String &p_filename) {
	FileAccess *f = FileAccess::open(p_filename, FileAccess::READ);
	ERR_FAIL_COND(!f);
	PoolVector<uint8_t> data;
	data.resize(f->get_len());
	{
		PoolVector<uint8_t>::Write w = data.write();
		f->get_buffer(w.ptr(), data.size());
	}
	memdelete(f);
	const bool icon_data = !data.empty();
	ERR_FAIL_COND_MSG(!icon_data, "Error reading icon data.");
	// X11 has no icon file format of its own: the window manager takes
	// pixels, so any image format the engine reads will do.
	Ref<Image> image;
	image.instance();
	// The format by its signature.
	PoolVector<uint8_t>::Read r = data.read();
	const uint8_t *b = r.ptr();
	const int size = data.size();
	Error err = ERR_FILE_UNRECOGNIZED;
	if (size >= 8 && memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) {
		err = image->load_png_from_buffer(data);
	} else if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
		err = image->load_jpg_from_buffer(data);
	} else if (size >= 12 && memcmp(b, "RIFF", 4) == 0 && memcmp(b + 8, "WEBP", 4) == 0) {
		err = image->load_webp_from_buffer(data);
	}
	const bool icon = err == OK && !image->empty();
	ERR_FAIL_COND_MSG(!icon, "Error loading icon.");
	set_icon(image);
}
