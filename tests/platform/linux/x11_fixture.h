#ifndef X11_FIXTURE_H
#define X11_FIXTURE_H

// The Linux platform layer over a real X server: each test suite starts its
// own Xvfb (the server picks a free display number and reports it, so
// parallel shards never collide), points DISPLAY at it for the OS under
// test, and drives the server through a second connection of its own
// (XTest input, client messages, property reads).

#include "core/engine.h"
#include "core/image.h"
#include "core/input_map.h"
#include "core/os/main_loop.h"
#include "drivers/png/image_loader_png.h"
#include "main/input_default.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"
#include "tests/main/input_default_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Last: their macros rename engine names.
#include "platform/linux/x11_headers.h"
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

// A main loop that records the notifications and input events reaching it.
class NotifyingLoop : public MainLoop {
	QNCLASS(NotifyingLoop, MainLoop);

public:
	std::vector<int> notifications;
	std::vector<Ref<InputEvent>> events;
	std::vector<std::vector<std::string>> drops;

	void _notification(int p_what) {
		if (p_what >= NOTIFICATION_WM_MOUSE_ENTER && p_what <= NOTIFICATION_OS_IME_UPDATE) {
			notifications.push_back(p_what);
		}
	}
	virtual void input_event(const Ref<InputEvent> &p_event) override {
		events.push_back(p_event);
	}
	virtual void drop_files(const Vector<String> &p_files, int p_from_screen) override {
		std::vector<std::string> files;
		for (int i = 0; i < p_files.size(); i++) {
			files.push_back(u8(p_files[i]));
		}
		drops.push_back(files);
	}
	template <class T>
	std::vector<Ref<T>> of_type() const {
		std::vector<Ref<T>> out;
		for (const Ref<InputEvent> &e : events) {
			Ref<T> t = e;
			if (t.is_valid()) {
				out.push_back(t);
			}
		}
		return out;
	}
};

// Points DISPLAY elsewhere for one scope.
class ScopedEnvForDisplay {
	std::string old;

public:
	explicit ScopedEnvForDisplay(const char *p_display) {
		const char *d = getenv("DISPLAY");
		old = d ? d : "";
		setenv("DISPLAY", p_display, 1);
	}
	~ScopedEnvForDisplay() { setenv("DISPLAY", old.c_str(), 1); }
};

// One Xvfb for a test suite.
class XvfbServer {
public:
	pid_t pid = -1;
	std::string display;

	bool start(const char *p_screen = "1280x1024x24") {
		int fds[2];
		if (pipe(fds) != 0) {
			return false;
		}
		pid = fork();
		if (pid == 0) {
			close(fds[0]);
			const std::string fd = std::to_string(fds[1]);
			// Quiet: the server's own messages are not the test's.
			freopen("/dev/null", "w", stderr);
			execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", p_screen, "-nolisten", "tcp", "-noreset", (char *)nullptr);
			_exit(127);
		}
		close(fds[1]);
		if (pid < 0) {
			close(fds[0]);
			return false;
		}
		// The server writes its display number once it accepts clients.
		std::string number;
		char c;
		while (read(fds[0], &c, 1) == 1 && c != '\n') {
			number += c;
		}
		close(fds[0]);
		if (number.empty()) {
			stop();
			return false;
		}
		display = ":" + number;
		return true;
	}
	void stop() {
		if (pid > 0) {
			kill(pid, SIGTERM);
			int status;
			waitpid(pid, &status, 0);
			pid = -1;
		}
	}
};

class X11Test : public ::testing::Test {
protected:
	static XvfbServer *server;
	static std::string old_display;
	static bool had_display;

	static void SetUpTestSuite() {
		register_input_default_classes();
		ClassDB::register_class<NotifyingLoop>();
		server = new XvfbServer;
		if (!server->start()) {
			delete server;
			server = nullptr;
			return;
		}
		const char *d = getenv("DISPLAY");
		had_display = d != nullptr;
		old_display = d ? d : "";
		setenv("DISPLAY", server->display.c_str(), 1);
	}
	static void TearDownTestSuite() {
		if (server) {
			server->stop();
			delete server;
			server = nullptr;
		}
		if (had_display) {
			setenv("DISPLAY", old_display.c_str(), 1);
		} else {
			unsetenv("DISPLAY");
		}
	}

	TestOS os;
	Engine *engine = nullptr;
	InputMap *map = nullptr;
	NotifyingLoop *loop = nullptr;
	// The test's own connection to the server.
	Display *x = nullptr;

	void SetUp() override {
		if (!server) {
			GTEST_SKIP() << "Xvfb could not start";
		}
		engine = memnew(Engine);
		map = memnew(InputMap);
		x = XOpenDisplay(server->display.c_str());
		ASSERT_NE(x, nullptr);
	}
	void TearDown() override {
		os.finalize();
		if (x) {
			XCloseDisplay(x);
		}
		if (map) {
			memdelete(map);
		}
		if (engine) {
			memdelete(engine);
		}
	}

	// Opens the window and waits until the server shows it.
	void open(const OS::VideoMode &p_mode = OS::VideoMode(640, 480), int p_driver = OS::VIDEO_DRIVER_GLES3) {
		ASSERT_EQ(os.initialize(p_mode, p_driver, 0), OK);
		loop = memnew(NotifyingLoop);
		os.set_main_loop(loop);
		// The OS's input state hands every event on at once.
		InputDefault *input = static_cast<InputDefault *>(Input::get_singleton());
		input->set_use_accumulated_input(false);
		ASSERT_TRUE(pump_until([&]() { return viewable(); }));
		// Keys go to the window.
		XSetInputFocus(x, window(), RevertToParent, CurrentTime);
		XSync(x, False);
		pump();
		loop->notifications.clear();
	}

	Window window() const { return os.get_x11_window(); }

	bool viewable() {
		XWindowAttributes a;
		return XGetWindowAttributes(x, window(), &a) && a.map_state == IsViewable;
	}

	// Lets the server deliver what the test sent, then runs one event pass.
	void pump() {
		XSync(x, False);
		XSync(os.get_x11_display(), False);
		os.process_events();
	}
	bool pump_until(const std::function<bool()> &p_done, int p_msec = 3000) {
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(p_msec);
		while (std::chrono::steady_clock::now() < end) {
			pump();
			if (p_done()) {
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return false;
	}

	void key(KeySym p_sym, bool p_pressed) {
		XTestFakeKeyEvent(x, XKeysymToKeycode(x, p_sym), p_pressed, CurrentTime);
	}
	void key_code(unsigned int p_code, bool p_pressed) {
		XTestFakeKeyEvent(x, p_code, p_pressed, CurrentTime);
	}
	// Moves the pointer to a point of the window.
	void move_to(int p_x, int p_y) {
		XWarpPointer(x, None, window(), 0, 0, 0, 0, p_x, p_y);
		XSync(x, False);
	}
	void button(unsigned int p_button, bool p_pressed) {
		XTestFakeButtonEvent(x, p_button, p_pressed, CurrentTime);
	}
};

inline XvfbServer *X11Test::server = nullptr;
inline std::string X11Test::old_display;
inline bool X11Test::had_display = false;

#endif // X11_FIXTURE_H
