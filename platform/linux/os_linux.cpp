#include "platform/linux/os_linux.h"

#include "core/engine.h"
#include "core/error_macros.h"
#include "core/os/main_loop.h"
#include "core/project_settings.h"
#include "core/variant.h"
#include "main/input_default.h"
#include "main/main.h"
#include "platform/linux/joypad_linux.h"
#include "platform/linux/power_linux.h"
#include "platform/linux/x11_headers.h"
#include "servers/audio_server.h"

#include <locale.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARN_LEAK_CHECKED
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QUARN_LEAK_CHECKED)
#define QUARN_LEAK_CHECKED
#endif
#ifdef QUARN_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The GL driver that EGL loads keeps a few allocations for the life of the
// process and drops the last pointer to them when it unloads; leak checking
// (in sanitized builds) leaves out what is allocated while one of these lives.
struct DriverAllocationScope {
#ifdef QUARN_LEAK_CHECKED
	DriverAllocationScope() {
		__lsan_disable();
	}
	~DriverAllocationScope() {
		__lsan_enable();
	}
#endif
};

// Xlib's default handler ends the process on any protocol error; a request
// the server refuses is reported as an error line instead.
int _x11_error_handler(Display *p_display, XErrorEvent *p_event) {
	char text[256] = {};
	XGetErrorText(p_display, p_event->error_code, text, sizeof(text) - 1);
	ERR_PRINT(vformat("X11 error: %s (request %d.%d).", text, p_event->request_code, p_event->minor_code));
	return 0;
}

} // namespace

void OS_Linux::initialize_core() {
	// Armed first, so that a crash anywhere in set-up is reported.
	crash_handler.initialize();
	// Threads, the host file and directory classes and the clocks.
	OS_Unix::initialize_core();
}

// The EGL display of the X connection, or of Mesa's surfaceless platform in
// no-window mode (no X connection at all).
static EGLDisplay _get_egl_display(Display *p_x11_display) {
	PFNEGLGETPLATFORMDISPLAYEXTPROC get_platform_display = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
	if (!get_platform_display) {
		return p_x11_display ? eglGetDisplay((EGLNativeDisplayType)p_x11_display) : EGL_NO_DISPLAY;
	}
	if (p_x11_display) {
		return get_platform_display(EGL_PLATFORM_X11_KHR, p_x11_display, nullptr);
	}
	return get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

Error OS_Linux::_create_gl_contexts(int p_video_driver) {
	DriverAllocationScope driver_allocations;
	EGLDisplay display = _get_egl_display(x11_display);
	EGLint major = 0, minor = 0;
	if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
		ERR_PRINT("Condition \"pixelFormat == nullptr\" is true. Returned: ERR_UNAVAILABLE");
		return ERR_UNAVAILABLE;
	}
	egl_display = display;
	egl_x11 = x11_display != nullptr;

	// RGBA8 with a 24-bit depth and 8-bit stencil buffer, double-buffered
	// on the window (EGL window surfaces always are).
	const EGLint config_attribs[] = {
		EGL_SURFACE_TYPE, x11_display ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
		EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
		EGL_RED_SIZE, 8,
		EGL_GREEN_SIZE, 8,
		EGL_BLUE_SIZE, 8,
		EGL_ALPHA_SIZE, 8,
		EGL_DEPTH_SIZE, 24,
		EGL_STENCIL_SIZE, 8,
		EGL_NONE
	};
	EGLConfig config = nullptr;
	EGLint count = 0;
	if (!eglBindAPI(EGL_OPENGL_API) || !eglChooseConfig(display, config_attribs, &config, 1, &count) || count < 1) {
		ERR_PRINT("Condition \"pixelFormat == nullptr\" is true. Returned: ERR_UNAVAILABLE");
		return ERR_UNAVAILABLE;
	}
	egl_config = config;

	// The legacy (compatibility) profile for GLES2, 3.2 core otherwise.
	const EGLint legacy_attribs[] = {
		EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
		EGL_NONE
	};
	const EGLint core_attribs[] = {
		EGL_CONTEXT_MAJOR_VERSION, 3,
		EGL_CONTEXT_MINOR_VERSION, 2,
		EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
		EGL_NONE
	};
	const EGLint *context_attribs = p_video_driver == VIDEO_DRIVER_GLES2 ? legacy_attribs : core_attribs;

	if (x11_display) {
		egl_surface = eglCreateWindowSurface(display, config, (EGLNativeWindowType)x11_window, nullptr);
		if (egl_surface == EGL_NO_SURFACE) {
			egl_surface = nullptr;
			ERR_PRINT("Condition \"context == nullptr\" is true. Returned: ERR_UNAVAILABLE");
			return ERR_UNAVAILABLE;
		}
	}
	EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
	if (context == EGL_NO_CONTEXT) {
		ERR_PRINT("Condition \"context == nullptr\" is true. Returned: ERR_UNAVAILABLE");
		return ERR_UNAVAILABLE;
	}
	egl_context = context;
	// A second context, not shared, for loader threads.
	EGLContext offscreen = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
	egl_context_offscreen = offscreen == EGL_NO_CONTEXT ? nullptr : offscreen;

	EGLSurface surface = egl_surface ? (EGLSurface)egl_surface : EGL_NO_SURFACE;
	if (!eglMakeCurrent(display, surface, surface, context)) {
		ERR_PRINT("Condition \"context == nullptr\" is true. Returned: ERR_UNAVAILABLE");
		return ERR_UNAVAILABLE;
	}
	return OK;
}

Error OS_Linux::initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) {
	const int requested_driver = (p_video_driver >= 0 && p_video_driver < VIDEO_DRIVER_MAX) ? p_video_driver : VIDEO_DRIVER_GLES3;
	// A second initialisation keeps the window and contexts it has.
	const bool first = !egl_context && !x11_display;

	_invalidate_screens();
	window_size = Vector2(p_desired.width, p_desired.height);

	if (first && !is_no_window_mode_enabled()) {
		// Text input goes through the locale's input method.
		setlocale(LC_CTYPE, "");
		XSetLocaleModifiers("");

		XSetErrorHandler(_x11_error_handler);
		x11_display = XOpenDisplay(nullptr);
		if (!x11_display) {
			void *window_object = nullptr;
			ERR_FAIL_COND_V(window_object == nullptr, ERR_UNAVAILABLE);
		}
		Display *d = x11_display;
		const int screen = DefaultScreen(d);
		const Window root = RootWindow(d, screen);

		atoms.wm_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
		atoms.wm_delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
		atoms.wm_state = XInternAtom(d, "WM_STATE", False);
		atoms.net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
		atoms.net_wm_icon = XInternAtom(d, "_NET_WM_ICON", False);
		atoms.net_wm_state = XInternAtom(d, "_NET_WM_STATE", False);
		atoms.net_wm_state_fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
		atoms.net_wm_state_above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
		atoms.net_wm_state_max_vert = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
		atoms.net_wm_state_max_horz = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
		atoms.net_wm_state_hidden = XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);
		atoms.net_wm_state_demands_attention = XInternAtom(d, "_NET_WM_STATE_DEMANDS_ATTENTION", False);
		atoms.net_active_window = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
		atoms.net_frame_extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
		atoms.motif_wm_hints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
		atoms.utf8_string = XInternAtom(d, "UTF8_STRING", False);
		atoms.xdnd_aware = XInternAtom(d, "XdndAware", False);
		atoms.xdnd_enter = XInternAtom(d, "XdndEnter", False);
		atoms.xdnd_position = XInternAtom(d, "XdndPosition", False);
		atoms.xdnd_status = XInternAtom(d, "XdndStatus", False);
		atoms.xdnd_type_list = XInternAtom(d, "XdndTypeList", False);
		atoms.xdnd_action_copy = XInternAtom(d, "XdndActionCopy", False);
		atoms.xdnd_drop = XInternAtom(d, "XdndDrop", False);
		atoms.xdnd_leave = XInternAtom(d, "XdndLeave", False);
		atoms.xdnd_finished = XInternAtom(d, "XdndFinished", False);
		atoms.xdnd_selection = XInternAtom(d, "XdndSelection", False);
		atoms.text_uri_list = XInternAtom(d, "text/uri-list", False);

		// Screen changes mark the cached screen list stale.
		int rr_error_base = 0;
		if (XRRQueryExtension(d, &xrandr_event_base, &rr_error_base)) {
			XRRSelectInput(d, root, RRScreenChangeNotifyMask);
		} else {
			xrandr_event_base = -1;
		}

		// The window takes the visual of the EGL configuration (the same
		// one _create_gl_contexts chooses), so EGL is asked first.
		XVisualInfo *visual_info = nullptr;
		{
			DriverAllocationScope driver_allocations;
			EGLDisplay display = _get_egl_display(d);
			EGLint major = 0, minor = 0;
			if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor)) {
				const EGLint attribs[] = { EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE };
				EGLConfig config = nullptr;
				EGLint count = 0;
				EGLint visual_id = 0;
				if (eglChooseConfig(display, attribs, &config, 1, &count) && count > 0 && eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &visual_id)) {
					XVisualInfo templ = {};
					templ.visualid = VisualID(visual_id);
					int found = 0;
					visual_info = XGetVisualInfo(d, VisualIDMask, &templ, &found);
				}
			}
		}
		Visual *visual = visual_info ? visual_info->visual : DefaultVisual(d, screen);
		const int depth = visual_info ? visual_info->depth : DefaultDepth(d, screen);
		if (visual_info) {
			XFree(visual_info);
		}

		XSetWindowAttributes attributes = {};
		x11_colormap = XCreateColormap(d, root, visual, AllocNone);
		attributes.colormap = x11_colormap;
		attributes.border_pixel = 0;
		attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask | PointerMotionMask | FocusChangeMask | StructureNotifyMask | PropertyChangeMask | ExposureMask;
		const int width = CLAMP(p_desired.width, 1, 32767);
		const int height = CLAMP(p_desired.height, 1, 32767);
		x11_window = XCreateWindow(d, root, 0, 0, width, height, 0, depth, InputOutput, visual, CWColormap | CWBorderPixel | CWEventMask, &attributes);
		if (!x11_window) {
			void *window_object = nullptr;
			ERR_FAIL_COND_V(window_object == nullptr, ERR_UNAVAILABLE);
		}
		window_size = Vector2(width, height);

		// The close button asks the main loop instead of killing the client.
		Atom protocols[] = { atoms.wm_delete_window };
		XSetWMProtocols(d, x11_window, protocols, 1);

		// Files can be dropped on the window (drag-and-drop protocol 5).
		const Atom xdnd_version = 5;
		XChangeProperty(d, x11_window, atoms.xdnd_aware, XA_ATOM, 32, PropModeReplace, (const unsigned char *)&xdnd_version, 1);

		// Auto-repeat sends presses without releases, so echo is known.
		Bool detectable = False;
		XkbSetDetectableAutoRepeat(d, True, &detectable);

		xim = XOpenIM(d, nullptr, nullptr, nullptr);
		if (xim) {
			xic = XCreateIC(xim, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, x11_window, XNFocusWindow, x11_window, nullptr);
			if (xic) {
				long im_events = 0;
				XGetICValues(xic, XNFilterEvents, &im_events, nullptr);
				XSelectInput(d, x11_window, attributes.event_mask | im_events);
			}
		}

		// The window style: borderless requested gives no decorations;
		// otherwise resizable follows the request.
		if (p_desired.borderless_window) {
			_set_motif_borderless(true);
		} else {
			resizable = p_desired.resizable;
		}
		window_position = Point2();

		// Centred on the first screen.
		const Vector<ScreenInfo> &list = _get_screens();
		if (!list.empty()) {
			const ScreenInfo &s = list[0];
			window_position = s.position + ((s.size - Size2(width, height)) / 2).floor();
			XMoveWindow(d, x11_window, int(window_position.x), int(window_position.y));
		}
		_update_size_hints();

		on_top = p_desired.always_on_top;
		// Full screen takes effect when the run loop starts.
		in_fullscreen = p_desired.fullscreen;
		_update_window();

		// The system cursors, the arrow shown.
		_apply_cursor();
		XMapRaised(d, x11_window);
		XFlush(d);
	}

	if (first) {
		Error err = _create_gl_contexts(requested_driver);
		if (err != OK) {
			return err;
		}
		set_use_vsync(p_desired.use_vsync);
	}

	// Stand-in until rasterizer layer: the renderer choice
	// (RasterizerGLES3::is_viable, with the fallback to GLES2 when
	// "rendering/quality/driver/fallback_to_gles2" is on or the editor runs,
	// the alert "Your video card driver does not support any of the
	// supported OpenGL versions." when none is viable, register_config and
	// make_current), then the visual server (VisualServerRaster, wrapped in
	// VisualServerWrapMT unless the render-thread mode is unsafe) and its init.
	video_driver_index = requested_driver;

	// A second initialisation keeps the driver it chose.
	if (!audio_initialized) {
		AudioDriverManager::initialize(p_audio_driver);
		audio_initialized = true;
	}
	// The project's crash message is known now.
	if (!crash_handler.is_disabled()) {
		crash_handler.prepare();
	}

	// A second initialisation keeps the input state it has.
	if (!input) {
		input = memnew(InputDefault);
		joypad = memnew(JoypadLinux(input));
	}
	if (!power_manager) {
		power_manager = memnew(PowerLinux);
	}

	restore_position = get_window_position();
	restore_size = get_window_size();
	if (x11_display) {
		// The pointer position as the input state first sees it.
		Window root_return, child_return;
		int root_x, root_y, win_x, win_y;
		unsigned int mask;
		if (XQueryPointer(x11_display, x11_window, &root_return, &child_return, &root_x, &root_y, &win_x, &win_y, &mask)) {
			mouse_x = win_x;
			mouse_y = win_y;
		}
	}
	input->set_mouse_position(Point2(mouse_x, mouse_y));
	return OK;
}

void OS_Linux::set_main_loop(MainLoop *p_main_loop) {
	main_loop = p_main_loop;
	if (input) {
		input->set_main_loop(p_main_loop);
	}
}

void OS_Linux::delete_main_loop() {
	if (input) {
		input->set_main_loop(nullptr);
	}
	if (main_loop) {
		memdelete(main_loop);
	}
	main_loop = nullptr;
}

MainLoop *OS_Linux::get_main_loop() const {
	return main_loop;
}

void OS_Linux::finalize() {
	driver_alsamidi.close();
	delete_main_loop();
	_delete_input();
	custom_cursor_cache.clear();
	// The audio server finishes the drivers at its own shut-down; without
	// one their threads would outlive the OS layer they sleep through.
	_finish_audio_drivers();
	// Stand-in until rasterizer layer: finish and delete the visual server.
	// The window and the GL contexts stay until the OS object goes.
}

void OS_Linux::_finish_audio_drivers() {
	if (!audio_initialized) {
		return;
	}
	for (int i = 0; i < AudioDriverManager::get_driver_count(); i++) {
		AudioDriverManager::get_driver(i)->finish();
	}
	audio_initialized = false;
}

void OS_Linux::disable_crash_handler() {
	crash_handler.disable();
}

bool OS_Linux::is_disable_crash_handler() const {
	return crash_handler.is_disabled();
}

OS::PowerState OS_Linux::get_power_state() {
	return power_manager ? power_manager->get_power_state() : POWERSTATE_UNKNOWN;
}

int OS_Linux::get_power_seconds_left() {
	return power_manager ? power_manager->get_power_seconds_left() : -1;
}

int OS_Linux::get_power_percent_left() {
	return power_manager ? power_manager->get_power_percent_left() : -1;
}

void OS_Linux::_delete_input() {
	if (joypad) {
		memdelete(joypad);
		joypad = nullptr;
	}
	if (input) {
		memdelete(input);
		input = nullptr;
	}
}

void OS_Linux::_destroy_window() {
	if (egl_display) {
		EGLDisplay display = egl_display;
		eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
		if (egl_context_offscreen) {
			eglDestroyContext(display, egl_context_offscreen);
		}
		if (egl_context) {
			eglDestroyContext(display, egl_context);
		}
		if (egl_surface) {
			eglDestroySurface(display, egl_surface);
		}
		// The X connection closes below, and a later connection may get the
		// same address, which EGL would take for this display; the
		// surfaceless display stays initialised, as unloading the driver
		// would leave its allocations unreachable.
		if (egl_x11) {
			eglTerminate(display);
		}
		egl_display = nullptr;
		egl_context = nullptr;
		egl_context_offscreen = nullptr;
		egl_surface = nullptr;
	}
	if (x11_display) {
		for (int i = 0; i < CURSOR_MAX; i++) {
			if (cursors[i]) {
				XFreeCursor(x11_display, cursors[i]);
				cursors[i] = 0;
			}
		}
		for (int i = 0; i < CURSOR_MAX; i++) {
			if (custom_cursors[i]) {
				XFreeCursor(x11_display, custom_cursors[i]);
				custom_cursors[i] = 0;
			}
		}
		if (null_cursor) {
			XFreeCursor(x11_display, null_cursor);
			null_cursor = 0;
		}
		if (xic) {
			XDestroyIC(xic);
			xic = nullptr;
		}
		if (xim) {
			XCloseIM(xim);
			xim = nullptr;
		}
		if (x11_window) {
			XDestroyWindow(x11_display, x11_window);
			x11_window = 0;
		}
		if (x11_colormap) {
			XFreeColormap(x11_display, x11_colormap);
			x11_colormap = 0;
		}
		XCloseDisplay(x11_display);
		x11_display = nullptr;
	}
}

void OS_Linux::finalize_core() {
	OS_Unix::finalize_core();
}

bool OS_Linux::_check_internal_feature_support(const String &p_feature) {
	return p_feature == "pc";
}

int OS_Linux::get_current_video_driver() const {
	return video_driver_index;
}

bool OS_Linux::is_offscreen_gl_available() const {
	return egl_context_offscreen != nullptr;
}

void OS_Linux::set_offscreen_gl_current(bool p_current) {
	if (!egl_display) {
		return;
	}
	if (p_current && egl_context_offscreen) {
		eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_context_offscreen);
	} else {
		eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
	}
}

void OS_Linux::make_rendering_thread() {
	if (egl_display && egl_context) {
		EGLSurface surface = egl_surface ? (EGLSurface)egl_surface : EGL_NO_SURFACE;
		eglMakeCurrent(egl_display, surface, surface, egl_context);
	}
}

void OS_Linux::release_rendering_thread() {
	if (egl_display) {
		eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
	}
}

void OS_Linux::swap_buffers() {
	if (egl_display && egl_surface) {
		eglSwapBuffers(egl_display, egl_surface);
	}
}

void OS_Linux::_set_use_vsync(bool p_enable) {
	// Only a thread with a current context can set its swap interval.
	if (egl_display && eglGetCurrentContext() != EGL_NO_CONTEXT) {
		eglSwapInterval(egl_display, p_enable ? 1 : 0);
	}
}

String OS_Linux::get_name() const {
	// Also the feature tag of setting overrides such as "game/width.Linux".
	return "Linux";
}

bool OS_Linux::can_draw() const {
	// Headless runs draw nothing.
	return x11_window != 0;
}

String OS_Linux::get_joy_guid(int p_device) const {
	if (!input) {
		return OS_Unix::get_joy_guid(p_device);
	}
	return input->get_joy_guid_remapped(p_device);
}

void OS_Linux::force_process_input() {
	process_events();
	if (joypad) {
		joypad->process_joypads();
	}
}

String OS_Linux::_xdg_dir(const char *p_var, const char *p_fallback) const {
	// The rules ignore a relative path in the variable.
	if (has_environment(p_var)) {
		String dir = get_environment(p_var);
		if (dir.begins_with("/")) {
			return dir;
		}
	}
	if (has_environment("HOME")) {
		String home = get_environment("HOME");
		if (!home.empty()) {
			return home.plus_file(p_fallback);
		}
	}
	return ".";
}

String OS_Linux::get_data_path() const {
	return _xdg_dir("XDG_DATA_HOME", ".local/share");
}

String OS_Linux::get_config_path() const {
	return _xdg_dir("XDG_CONFIG_HOME", ".config");
}

String OS_Linux::get_cache_path() const {
	return _xdg_dir("XDG_CACHE_HOME", ".cache");
}

void OS_Linux::run() {
	if (!main_loop) {
		return;
	}

	main_loop->init();

	// A window asked for full screen before the loop started goes there
	// through the engine's own path.
	if (in_fullscreen) {
		in_fullscreen = false;
		set_window_fullscreen(true);
	}

	// One pass: window events (with the key flush and the input flush),
	// joypads, one frame.
	bool quit = false;
	while (!quit) {
		process_events();
		if (joypad) {
			joypad->process_joypads();
		}
		quit = Main::iteration();
	}

	main_loop->finish();
}

OS_Linux::OS_Linux() {
	AudioDriverManager::add_driver(&driver_alsa);
}

OS_Linux::~OS_Linux() {
	// What initialize made, when finalize did not run.
	driver_alsamidi.close();
	_finish_audio_drivers();
	AudioDriverManager::remove_driver(&driver_alsa);
	if (power_manager) {
		memdelete(power_manager);
		power_manager = nullptr;
	}
	_delete_input();
	_destroy_window();
}
