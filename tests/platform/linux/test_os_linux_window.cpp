#include "tests/platform/linux/x11_fixture.h"

// --- Construction, initialisation and teardown ---

TEST_F(X11Test, InitialiseOpensTheWindowWithItsContexts) {
	OS::VideoMode mode(800, 500);
	open(mode);

	XWindowAttributes a;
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
