#ifndef X11_HEADERS_H
#define X11_HEADERS_H

// The Xlib, XKB, XRandR, shape, Xcursor and EGL headers of the window layer,
// included last in the files that use them: they define macros (None,
// Bool, Status, CursorShape, Success, Always ...) that would rename engine
// names in anything included after them.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

// X.h's name for a request constant; the engine's OS::CursorShape wins.
#undef CursorShape

#endif // X11_HEADERS_H
