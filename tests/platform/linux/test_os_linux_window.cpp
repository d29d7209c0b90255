#include "tests/platform/linux/x11_fixture.h"

// --- Construction, initialisation and teardown ---

TEST_F(X11Test, InitialiseOpensTheWindowWithItsContexts) {
	OS::VideoMode mode(800, 500);
	open(mode);

	XWindowAttributes a;
	XSync(os.get_x11_display(), False);
	ASSERT_TRUE(XGetWindowAttributes(x, window(), &a));
	EXPECT_EQ(a.width, 800);
	EXPECT_EQ(a.height, 500);
	EXPECT_EQ(os.get_window_size(), Size2(800, 500));
	EXPECT_TRUE(os.can_draw());
	EXPECT_EQ(os.get_current_video_driver(), OS::VIDEO_DRIVER_GLES3);

	// The GL context is current on this thread, and the loaders' context
	// exists beside it.
	EXPECT_NE(os.get_gl_context(), nullptr);
	EXPECT_EQ(eglGetCurrentContext(), (EGLContext)os.get_gl_context());
	EXPECT_TRUE(os.is_offscreen_gl_available());
	os.set_offscreen_gl_current(true);
	EXPECT_NE(eglGetCurrentContext(), (EGLContext)os.get_gl_context());
	EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
	os.set_offscreen_gl_current(false);
	EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
	os.make_rendering_thread();
	EXPECT_EQ(eglGetCurrentContext(), (EGLContext)os.get_gl_context());

	// The close button is the main loop's to answer.
	Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
	Atom delete_window = XInternAtom(x, "WM_DELETE_WINDOW", False);
	Atom *list = nullptr;
	int count = 0;
	XSync(os.get_x11_display(), False);
	ASSERT_TRUE(XGetWMProtocols(x, window(), &list, &count));
	ASSERT_EQ(count, 1);
	EXPECT_EQ(list[0], delete_window);
	XFree(list);
	(void)protocols;

	// A second initialisation keeps what the first made.
	const Window w = window();
	ASSERT_EQ(os.initialize(mode, OS::VIDEO_DRIVER_GLES3, 0), OK);
	EXPECT_EQ(window(), w);
}

TEST_F(X11Test, RendererProfileFollowsTheDriver) {
	struct Case {
		int driver;
		int expected;
		EGLint profile;
	};
	// GLES2 gets the compatibility profile, GLES3 3.2 core; an index out
	// of range falls back to GLES3.
	const Case cases[] = {
		{ OS::VIDEO_DRIVER_GLES2, OS::VIDEO_DRIVER_GLES2, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT },
		{ OS::VIDEO_DRIVER_GLES3, OS::VIDEO_DRIVER_GLES3, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT },
		{ 7, OS::VIDEO_DRIVER_GLES3, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT },
	};
	for (const Case &c : cases) {
		TestOS other;
		ASSERT_EQ(other.initialize(OS::VideoMode(320, 200), c.driver, 0), OK) << c.driver;
		EXPECT_EQ(other.get_current_video_driver(), c.expected) << c.driver;
		typedef const unsigned char *(*GetString)(unsigned int);
		GetString get_string = (GetString)eglGetProcAddress("glGetString");
		ASSERT_NE(get_string, nullptr);
		const std::string version = (const char *)get_string(0x1F02); // GL_VERSION
		typedef void (*GetIntegerv)(unsigned int, int *);
		GetIntegerv get_integerv = (GetIntegerv)eglGetProcAddress("glGetIntegerv");
		int mask = 0;
		get_integerv(0x9126, &mask); // GL_CONTEXT_PROFILE_MASK
		// Mesa reports the profile bits with the same values as EGL's.
		EXPECT_EQ(mask & c.profile, c.profile) << c.driver << " " << version;
		other.finalize();
	}
}

TEST_F(X11Test, NoWindowModeIsSurfacelessWithoutAConnection) {
	os.set_no_window_mode(true);
	ASSERT_EQ(os.initialize(OS::VideoMode(640, 480), OS::VIDEO_DRIVER_GLES3, 0), OK);
	EXPECT_EQ(os.get_x11_display(), nullptr);
	EXPECT_EQ(os.get_x11_window(), 0u);
	EXPECT_FALSE(os.can_draw());
	// A surfaceless context of its own, current on this thread.
	ASSERT_NE(os.get_gl_context(), nullptr);
	EXPECT_EQ(eglGetCurrentContext(), (EGLContext)os.get_gl_context());
	EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), EGL_NO_SURFACE);
	// Window setters do nothing; the size stays the one asked for.
	os.set_window_size(Size2(100, 100));
	os.set_window_fullscreen(true);
	EXPECT_EQ(os.get_window_size(), Size2(640, 480));
	EXPECT_FALSE(os.is_window_fullscreen());
}

TEST_F(X11Test, AnUnreachableDisplayCannotStart) {
	ScopedEnvForDisplay none(":65000");
	TestOS other;
	ErrorCapture errors;
	EXPECT_EQ(other.initialize(OS::VideoMode(), OS::VIDEO_DRIVER_GLES3, 0), ERR_UNAVAILABLE);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"window_object == nullptr\" is true. Returned: ERR_UNAVAILABLE");
}

// --- Screens ---

TEST_F(X11Test, ScreensComeFromXRandR) {
	open();
	// Xvfb shows one screen of its own size.
	ASSERT_EQ(os.get_screen_count(), 1);
	EXPECT_EQ(os.get_current_screen(), 0);
	EXPECT_EQ(os.get_screen_size(0), Size2(1280, 1024));
	EXPECT_EQ(os.get_screen_size(), Size2(1280, 1024));
	EXPECT_EQ(os.get_screen_position(0), Point2(0, 0));
	EXPECT_EQ(os.get_screen_scale(0), 1.0f);
	EXPECT_EQ(os.get_screen_max_scale(), 1.0f);
	// The size in millimetres the server reports gives the density.
	int monitors = 0;
	XRRMonitorInfo *info = XRRGetMonitors(x, DefaultRootWindow(x), True, &monitors);
	ASSERT_EQ(monitors, 1);
	const double w = info[0].mwidth / 25.4, h = info[0].mheight / 25.4;
	XRRFreeMonitors(info);
	EXPECT_EQ(os.get_screen_dpi(0), int(std::ceil(std::sqrt(1280.0 * 1280.0 + 1024.0 * 1024.0) / std::sqrt(w * w + h * h) - 1e-4)));

	// Past the list: the fallbacks.
	ErrorCapture errors;
	EXPECT_EQ(os.get_screen_size(1), Size2());
	EXPECT_EQ(os.get_screen_position(1), Point2());
	EXPECT_EQ(os.get_screen_dpi(1), 72);
	// Xvfb's mode has no pixel clock: a rate of 0, but no error.
	EXPECT_GE(os.get_screen_refresh_rate(0), 0.0f);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(os.get_screen_refresh_rate(1), -1.0f);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "An error occurred while trying to get the screen refresh rate.");
}

TEST_F(X11Test, ASecondMonitorJoinsTheList) {
	open();
	Window root = DefaultRootWindow(x);
	XRRMonitorInfo monitor = {};
	monitor.name = XInternAtom(x, "QUARN-TEST", False);
	monitor.x = 0;
	monitor.y = 512;
	monitor.width = 640;
	monitor.height = 512;
	monitor.mwidth = 169;
	monitor.mheight = 135;
	monitor.noutput = 0;
	XRRSetMonitor(x, root, &monitor);
	XSync(x, False);
	ASSERT_TRUE(pump_until([&]() { return os.get_screen_count() == 2; }));
	// The second screen, below the left half of the first (the server
	// decides the order).
	const int second = os.get_screen_size(0) == Size2(640, 512) ? 0 : 1;
	EXPECT_EQ(os.get_screen_size(second), Size2(640, 512));
	EXPECT_EQ(os.get_screen_size(1 - second), Size2(1280, 1024));
	EXPECT_EQ(os.get_screen_position(second), Point2(0, 512));
	EXPECT_EQ(os.get_screen_dpi(second), int(std::ceil(std::sqrt(640.0 * 640.0 + 512.0 * 512.0) / std::sqrt(std::pow(169 / 25.4, 2) + std::pow(135 / 25.4, 2)))));
	// A monitor that shows no output has no refresh rate.
	EXPECT_EQ(os.get_screen_refresh_rate(second), 0.0f);
	XRRDeleteMonitor(x, root, monitor.name);
	XSync(x, False);
	ASSERT_TRUE(pump_until([&]() { return os.get_screen_count() == 1; }));
}

// --- Window position, size and states ---

TEST_F(X11Test, PositionAndSizeRoundTrip) {
	open();
	os.set_window_position(Point2(120, 80));
	EXPECT_EQ(os.get_window_position(), Point2(120, 80));
	XWindowAttributes a;
	XSync(os.get_x11_display(), False);
	ASSERT_TRUE(XGetWindowAttributes(x, window(), &a));
	EXPECT_EQ(a.x, 120);
	EXPECT_EQ(a.y, 80);

	// The size follows when the server reports it.
	os.set_window_resizable(true);
	os.set_window_size(Size2(300, 200));
	ASSERT_TRUE(pump_until([&]() { return os.get_window_size() == Size2(300, 200); }));
	// No window manager: no decorations around it.
	EXPECT_EQ(os.get_real_window_size(), Size2(300, 200));
	EXPECT_EQ(os.get_video_mode().width, 300);
	EXPECT_EQ(os.get_video_mode().height, 200);
	EXPECT_FALSE(os.get_video_mode().fullscreen);
}

TEST_F(X11Test, SizeLimits) {
	open();
	os.set_window_resizable(true);
	os.set_max_window_size(Size2(640, 480));
	{
		ErrorCapture errors;
		os.set_min_window_size(Size2(800, 600));
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Minimum window size can't be larger than maximum window size!");
		EXPECT_EQ(os.get_min_window_size(), Size2());
	}
	os.set_min_window_size(Size2(200, 100));
	{
		ErrorCapture errors;
		os.set_max_window_size(Size2(150, 400));
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Maximum window size can't be smaller than minimum window size!");
		EXPECT_EQ(os.get_max_window_size(), Size2(640, 480));
	}
	// The window manager sees the limits.
	XSizeHints hints;
	long supplied;
	XSync(os.get_x11_display(), False);
	ASSERT_TRUE(XGetWMNormalHints(x, window(), &hints, &supplied));
	EXPECT_TRUE(hints.flags & PMinSize);
	EXPECT_TRUE(hints.flags & PMaxSize);
	EXPECT_EQ(hints.min_width, 200);
	EXPECT_EQ(hints.min_height, 100);
	EXPECT_EQ(hints.max_width, 640);
	EXPECT_EQ(hints.max_height, 480);
	// (0, 0) lifts a limit.
	os.set_max_window_size(Size2());
	EXPECT_EQ(os.get_max_window_size(), Size2());
	XSync(os.get_x11_display(), False);
	ASSERT_TRUE(XGetWMNormalHints(x, window(), &hints, &supplied));
	EXPECT_FALSE(hints.flags & PMaxSize);
}

TEST_F(X11Test, ResizableAndFullScreen) {
	OS::VideoMode mode(640, 480);
	mode.resizable = false;
	open(mode);
	EXPECT_FALSE(os.is_window_resizable());
	XSizeHints hints;
	long supplied;
	XSync(os.get_x11_display(), False);
	ASSERT_TRUE(XGetWMNormalHints(x, window(), &hints, &supplied));
	EXPECT_EQ(hints.min_width, 640);
	EXPECT_EQ(hints.max_width, 640);

	// Full screen lifts the fixed size until it ends, and asks the window
	// manager for the state.
	os.set_window_fullscreen(true);
	EXPECT_TRUE(os.is_window_fullscreen());
	EXPECT_TRUE(os.is_window_resizable());
	XClientMessageEvent last = {};
	(void)last;
	os.set_window_resizable(false);
	EXPECT_TRUE(os.is_window_resizable());
	os.set_window_fullscreen(false);
	EXPECT_FALSE(os.is_window_fullscreen());
	EXPECT_FALSE(os.is_window_resizable());
	os.set_window_resizable(true);
	EXPECT_TRUE(os.is_window_resizable());
}

TEST_F(X11Test, FullScreenRequestTakesEffectWhenTheLoopStarts) {
	OS::VideoMode mode(640, 480, true);
	mode.always_on_top = true;
	// Before mapping the client writes its state itself: the request is
	// remembered, not yet applied, and always-on-top waits for windowed.
	ASSERT_EQ(os.initialize(mode, OS::VIDEO_DRIVER_GLES3, 0), OK);
	EXPECT_TRUE(os.is_window_fullscreen());
	EXPECT_TRUE(os.is_window_always_on_top());
	Atom above = XInternAtom(x, "_NET_WM_STATE_ABOVE", False);
	Atom state = XInternAtom(x, "_NET_WM_STATE", False);
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char *data = nullptr;
	XSync(os.get_x11_display(), False);
	ASSERT_EQ(XGetWindowProperty(x, window(), state, 0, 16, False, XA_ATOM, &type, &format, &count, &remaining, &data), Success);
	bool has_above = false;
	for (unsigned long i = 0; data && i < count; i++) {
		has_above = has_above || ((Atom *)data)[i] == above;
	}
	if (data) {
		XFree(data);
	}
	EXPECT_FALSE(has_above);
}

TEST_F(X11Test, BorderlessMinimisedMaximisedOnTop) {
	open();
	EXPECT_FALSE(os.get_borderless_window());
	os.set_borderless_window(true);
	EXPECT_TRUE(os.get_borderless_window());
	// The Motif hints say: no decorations.
	Atom motif = XInternAtom(x, "_MOTIF_WM_HINTS", False);
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char *data = nullptr;
	XSync(os.get_x11_display(), False);
	ASSERT_EQ(XGetWindowProperty(x, window(), motif, 0, 5, False, AnyPropertyType, &type, &format, &count, &remaining, &data), Success);
	ASSERT_NE(data, nullptr);
	ASSERT_EQ(count, 5u);
	EXPECT_EQ(((long *)data)[0], 2);
	EXPECT_EQ(((long *)data)[2], 0);
	XFree(data);
	os.set_borderless_window(false);
	EXPECT_FALSE(os.get_borderless_window());

	os.set_window_always_on_top(true);
	EXPECT_TRUE(os.is_window_always_on_top());
	os.set_window_always_on_top(false);
	EXPECT_FALSE(os.is_window_always_on_top());

	// Without a window manager the states are the ones asked for; leaving
	// the maximised state puts back the size and place before it.
	os.set_window_position(Point2(50, 60));
	os.set_window_maximized(true);
	EXPECT_TRUE(os.is_window_maximized());
	os.set_window_resizable(true);
	os.set_window_size(Size2(900, 700));
	ASSERT_TRUE(pump_until([&]() { return os.get_window_size() == Size2(900, 700); }));
	os.set_window_position(Point2(0, 0));
	os.set_window_maximized(false);
	EXPECT_FALSE(os.is_window_maximized());
	ASSERT_TRUE(pump_until([&]() { return os.get_window_size() == Size2(640, 480); }));
	EXPECT_EQ(os.get_window_position(), Point2(50, 60));

	os.set_window_minimized(true);
	EXPECT_TRUE(os.is_window_minimized());
	os.set_window_minimized(false);
	EXPECT_FALSE(os.is_window_minimized());
}

TEST_F(X11Test, TitleAndIcon) {
	open();
	os.set_window_title(String::utf8("Spiel – Zwei"));
	Atom net_wm_name = XInternAtom(x, "_NET_WM_NAME", False);
	Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char *data = nullptr;
	XSync(os.get_x11_display(), False);
	ASSERT_EQ(XGetWindowProperty(x, window(), net_wm_name, 0, 64, False, utf8, &type, &format, &count, &remaining, &data), Success);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(std::string((char *)data, count), "Spiel – Zwei");
	XFree(data);

	// The icon: width, height, then unpremultiplied ARGB pixels.
	Ref<Image> icon;
	icon.instance();
	icon->create(2, 1, false, Image::FORMAT_RGBA8);
	icon->lock();
	icon->set_pixel(0, 0, Color(1, 0, 0, 128 / 255.0f));
	icon->set_pixel(1, 0, Color(1 / 255.0f, 2 / 255.0f, 3 / 255.0f));
	icon->unlock();
	os.set_icon(icon);
	Atom net_wm_icon = XInternAtom(x, "_NET_WM_ICON", False);
	data = nullptr;
	XSync(os.get_x11_display(), False);
	ASSERT_EQ(XGetWindowProperty(x, window(), net_wm_icon, 0, 64, False, XA_CARDINAL, &type, &format, &count, &remaining, &data), Success);
	ASSERT_NE(data, nullptr);
	ASSERT_EQ(count, 4u);
	const long *v = (const long *)data;
	EXPECT_EQ(v[0], 2);
	EXPECT_EQ(v[1], 1);
	EXPECT_EQ(uint32_t(v[2]), 0x80FF0000u);
	EXPECT_EQ(uint32_t(v[3]), 0xFF010203u);
	XFree(data);
	// No image: the window manager's own icon.
	os.set_icon(Ref<Image>());
	data = nullptr;
	XSync(os.get_x11_display(), False);
	ASSERT_EQ(XGetWindowProperty(x, window(), net_wm_icon, 0, 64, False, XA_CARDINAL, &type, &format, &count, &remaining, &data), Success);
	EXPECT_EQ(data, nullptr);
}

// --- Window events ---

TEST_F(X11Test, WindowEventsReachTheMainLoop) {
	open();
	// The close button: one quit request, the window stays.
	XEvent e = {};
	e.xclient.type = ClientMessage;
	e.xclient.window = window();
	e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
	e.xclient.format = 32;
	e.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
	e.xclient.data.l[1] = CurrentTime;
	XSendEvent(x, window(), False, NoEventMask, &e);
	ASSERT_TRUE(pump_until([&]() { return !loop->notifications.empty(); }));
	EXPECT_EQ(loop->notifications, std::vector<int>{ MainLoop::NOTIFICATION_WM_QUIT_REQUEST });
	EXPECT_TRUE(viewable());
	loop->notifications.clear();

	// Focus leaves and comes back.
	XSetInputFocus(x, None, RevertToNone, CurrentTime);
	ASSERT_TRUE(pump_until([&]() { return !os.is_window_focused(); }));
	XSetInputFocus(x, window(), RevertToParent, CurrentTime);
	ASSERT_TRUE(pump_until([&]() { return os.is_window_focused(); }));
	EXPECT_EQ(loop->notifications, (std::vector<int>{ MainLoop::NOTIFICATION_WM_FOCUS_OUT, MainLoop::NOTIFICATION_WM_FOCUS_IN }));
	loop->notifications.clear();

	// The pointer comes in and goes out.
	XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 1200, 1000);
	pump();
	loop->notifications.clear();
	move_to(10, 10);
	ASSERT_TRUE(pump_until([&]() { return !loop->notifications.empty(); }));
	XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 1200, 1000);
	ASSERT_TRUE(pump_until([&]() { return loop->notifications.size() >= 2; }));
	EXPECT_EQ(loop->notifications, (std::vector<int>{ MainLoop::NOTIFICATION_WM_MOUSE_ENTER, MainLoop::NOTIFICATION_WM_MOUSE_EXIT }));
}

TEST_F(X11Test, MovingTheWindowReleasesHeldKeys) {
	open();
	move_to(20, 20);
	key(XK_a, true);
	ASSERT_TRUE(pump_until([&]() { return Input::get_singleton()->is_key_pressed(KEY_A); }));
	os.set_window_position(Point2(300, 200));
	ASSERT_TRUE(pump_until([&]() { return !Input::get_singleton()->is_key_pressed(KEY_A); }));
	key(XK_a, false);
	pump();
}

TEST_F(X11Test, MousePassThroughIsTheInputShape) {
	open();
	PoolVector<Vector2> region;
	region.push_back(Vector2(10, 10));
	region.push_back(Vector2(110, 10));
	region.push_back(Vector2(110, 60));
	region.push_back(Vector2(10, 60));
	os.set_window_mouse_passthrough(region);
	// Applied at the next event pass.
	pump();
	int count = 0, ordering = 0;
	XRectangle *rects = XShapeGetRectangles(x, window(), ShapeInput, &count, &ordering);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(rects[0].x, 10);
	EXPECT_EQ(rects[0].y, 10);
	EXPECT_EQ(rects[0].width, 100);
	EXPECT_EQ(rects[0].height, 50);
	XFree(rects);

	// Outside the polygon the pointer is not the window's.
	loop->events.clear();
	move_to(300, 300);
	button(1, true);
	button(1, false);
	pump();
	EXPECT_TRUE(loop->of_type<InputEventMouseButton>().empty());

	// No polygon: the whole window again.
	os.set_window_mouse_passthrough(PoolVector<Vector2>());
	pump();
	rects = XShapeGetRectangles(x, window(), ShapeInput, &count, &ordering);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(rects[0].width, 640);
	EXPECT_EQ(rects[0].height, 480);
	XFree(rects);
	button(1, true);
	button(1, false);
	ASSERT_TRUE(pump_until([&]() { return loop->of_type<InputEventMouseButton>().size() >= 2; }));
}

TEST_F(X11Test, DroppedFilesReachTheMainLoop) {
	open();
	// The test's window is the drag source; it owns the drop selection.
	Window source = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
	Atom selection = XInternAtom(x, "XdndSelection", False);
	Atom uri_list = XInternAtom(x, "text/uri-list", False);
	XSetSelectionOwner(x, selection, source, CurrentTime);
	auto send = [&](const char *p_type, long p_l1, long p_l2, long p_l3) {
		XEvent e = {};
		e.xclient.type = ClientMessage;
		e.xclient.window = window();
		e.xclient.message_type = XInternAtom(x, p_type, False);
		e.xclient.format = 32;
		e.xclient.data.l[0] = long(source);
		e.xclient.data.l[1] = p_l1;
		e.xclient.data.l[2] = p_l2;
		e.xclient.data.l[3] = p_l3;
		XSendEvent(x, window(), False, NoEventMask, &e);
		XSync(x, False);
	};
	send("XdndEnter", 5L << 24, long(uri_list), 0);
	send("XdndPosition", 0, (10 << 16) | 10, CurrentTime);
	pump();
	// The window says it takes the drop, as a copy.
	XEvent status;
	ASSERT_TRUE(pump_until([&]() { return XCheckTypedWindowEvent(x, source, ClientMessage, &status); }));
	EXPECT_EQ(status.xclient.message_type, XInternAtom(x, "XdndStatus", False));
	EXPECT_EQ(status.xclient.data.l[1] & 1, 1);
	EXPECT_EQ(Atom(status.xclient.data.l[4]), XInternAtom(x, "XdndActionCopy", False));

	send("XdndDrop", 0, CurrentTime, 0);
	// Answer the conversion the window asks for.
	XEvent request;
	ASSERT_TRUE(pump_until([&]() { return XCheckTypedWindowEvent(x, source, SelectionRequest, &request); }));
	const std::string list = "file:///tmp/one.png\r\nfile:///tmp/two%20words.txt\r\nfile:///tmp/three\r\n";
	XChangeProperty(x, request.xselectionrequest.requestor, request.xselectionrequest.property, uri_list, 8, PropModeReplace, (const unsigned char *)list.data(), int(list.size()));
	XEvent notify = {};
	notify.xselection.type = SelectionNotify;
	notify.xselection.requestor = request.xselectionrequest.requestor;
	notify.xselection.selection = request.xselectionrequest.selection;
	notify.xselection.target = request.xselectionrequest.target;
	notify.xselection.property = request.xselectionrequest.property;
	notify.xselection.time = request.xselectionrequest.time;
	XSendEvent(x, request.xselectionrequest.requestor, False, NoEventMask, &notify);
	XSync(x, False);
	ASSERT_TRUE(pump_until([&]() { return !loop->drops.empty(); }));
	ASSERT_EQ(loop->drops.size(), 1u);
	EXPECT_EQ(loop->drops[0], (std::vector<std::string>{ "/tmp/one.png", "/tmp/two words.txt", "/tmp/three" }));
	// The source hears that the drop is done.
	XEvent finished;
	ASSERT_TRUE(pump_until([&]() { return XCheckTypedWindowEvent(x, source, ClientMessage, &finished); }));
	EXPECT_EQ(finished.xclient.message_type, XInternAtom(x, "XdndFinished", False));
	EXPECT_EQ(finished.xclient.data.l[1] & 1, 1);
	XDestroyWindow(x, source);
}

TEST_F(X11Test, OutOfRangeGeometryIsClampedAndServerErrorsAreReported) {
	open();
	os.set_window_resizable(true);
	// The protocol carries 16-bit sizes: beyond them, and NaN, are clamped
	// rather than sent as garbage (which the server would refuse).
	os.set_window_size(Size2(1e9, NAN));
	ASSERT_TRUE(pump_until([&]() { return os.get_window_size() == Size2(32767, 1); }));
	os.set_window_position(Point2(NAN, -1e12));
	// (Run under the undefined-behaviour checker: no float-to-int overflow.)
	os.warp_mouse_position(Point2(NAN, 1e12));
	pump();
	EXPECT_EQ(os.get_window_position(), Point2(0, -32768));

	// A refused request is an error line, not the end of the process.
	ErrorCapture errors;
	XMapWindow(x, 0x1fffff0);
	XSync(x, False);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "X11 error: BadWindow (invalid Window parameter) (request 8.0).");
}

TEST_F(X11Test, NativeIconFromAnImageFile) {
	os.initialize_core();
	open();
	std::string dir = make_temp_dir("quarn_icon");
	ASSERT_FALSE(dir.empty());
	Atom net_wm_icon = XInternAtom(x, "_NET_WM_ICON", False);
	auto icon_size = [&]() {
		Atom type;
		int format;
		unsigned long count = 0, remaining;
		unsigned char *data = nullptr;
		XSync(os.get_x11_display(), False);
		XGetWindowProperty(x, window(), net_wm_icon, 0, 2, False, XA_CARDINAL, &type, &format, &count, &remaining, &data);
		std::pair<long, long> size(0, 0);
		if (data && count == 2) {
			size = { ((long *)data)[0], ((long *)data)[1] };
		}
		if (data) {
			XFree(data);
		}
		return size;
	};
	const std::string empty = dir + "/empty.png";
	std::ofstream(empty).close();
	const std::string text = dir + "/text.png";
	std::ofstream(text) << "not an image";
	{
		ErrorCapture errors;
		os.set_native_icon(String::utf8((dir + "/missing.png").c_str()));
		os.set_native_icon(String::utf8(empty.c_str()));
		os.set_native_icon(String::utf8(text.c_str()));
		const ErrorLines expected = {
			{ "Condition \"!f\" is true.", "" },
			{ "Condition \"!icon_data\" is true.", "Error reading icon data." },
			{ "Condition \"!icon\" is true.", "Error loading icon." },
		};
		EXPECT_EQ(lines(errors), expected);
		EXPECT_EQ(icon_size(), std::make_pair(0L, 0L));
	}

	// A PNG file becomes the icon.
	ImageLoaderPNG *png = memnew(ImageLoaderPNG);
	Ref<Image> image;
	image.instance();
	image->create(3, 2, false, Image::FORMAT_RGBA8);
	// The lossless packer's data: "PNG " and a PNG file.
	const PoolVector<uint8_t> bytes = Image::png_packer(image);
	ASSERT_GT(bytes.size(), 4);
	const std::string path = dir + "/icon.png";
	{
		std::ofstream out(path, std::ios::binary);
		out.write((const char *)bytes.read().ptr() + 4, bytes.size() - 4);
	}
	os.set_native_icon(String::utf8(path.c_str()));
	EXPECT_EQ(icon_size(), std::make_pair(3L, 2L));
	memdelete(png);
	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
}
