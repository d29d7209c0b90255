#include "main/main.h"

#include "core/class_db.h"
#include "core/crypto/crypto.h"
#include "core/engine.h"
#include "core/error_macros.h"
#include "core/image.h"
#include "core/input_map.h"
#include "core/io/file_access_network.h"
#include "core/io/file_access_pack.h"
#include "core/io/file_access_zip.h"
#include "core/io/image_loader.h"
#include "core/io/logger.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/message_queue.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/os/time.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/register_core_types.h"
#include "core/rid.h"
#include "core/script_debugger_local.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "core/version.h"
#include "drivers/register_driver_types.h"
#include "main/input_default.h"
#include "main/main_timer_sync.h"
#include "main/performance.h"
#include "modules/register_module_types.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/texture.h"
#include "servers/audio_server.h"
#include "servers/register_server_types.h"
#include "servers/visual_server.h"

// Where the engine lives on the web and where its bugs are reported.
#define QUARN_WEBSITE "https://quarn-engine.org"
#define QUARN_ISSUE_TRACKER "https://quarn-engine.org/issues"

// --- Singletons the start-up owns ---

static Engine *engine = nullptr;
static ProjectSettings *project_settings = nullptr;
static InputMap *input_map = nullptr;
static Time *time_singleton = nullptr;
static TranslationServer *translation_server = nullptr;
static Performance *performance = nullptr;
static PackedData *packed_data = nullptr;
static FileAccessNetworkClient *network_client = nullptr;
static ZipArchive *zip_archive = nullptr;
static ScriptDebugger *script_debugger = nullptr;
static MessageQueue *message_queue = nullptr;

static MainTimerSync main_timer_sync;

// --- Start-up state: written by setup, read by start, the frame and cleanup ---

static bool editor_mode = false;
static bool project_manager_mode = false;
static bool help_requested = false;
static bool quit_after_first_iteration = false;
static String locale_override;
static String debug_server_address;
static OS::VideoMode window_request;
static bool request_fullscreen = false;
static bool request_maximized = false;
static bool request_windowed = false;
static bool request_always_on_top = false;
static bool custom_position_requested = false;
static Vector2 custom_position;
static bool force_low_dpi = false;
static bool script_profiling = false;
static bool build_solutions = false;
static int32_t frame_delay_msec = 0;
static bool show_collisions = false;
static bool show_navigation = false;
static bool shader_fallbacks = false;
static int64_t focus_steal_pid = 0;
static bool render_loop_disabled = false;
static int32_t fixed_fps = -1;
static bool print_fps = false;
static int32_t chosen_video_driver = -1;
static int32_t chosen_audio_driver = -1;

static bool _start_success = false;

static float _usec_to_sec(uint64_t p_usec) {
	return p_usec / 1000000.0;
}

// Before each physics step and the idle step when agile flushing is on.
static void _agile_flush_input() {
	Input *input = Input::get_singleton();
	if (input && input->is_using_input_buffering() && Main::agile_input_event_flushing) {
		input->flush_buffered_events();
	}
}

static uint64_t idle_time_max_usec = 0;
static uint64_t physics_time_max_usec = 0;

int32_t Main::iterating = 0;
uint64_t Main::last_ticks = 0;
uint32_t Main::frame = 0;
uint32_t Main::frames = 0;
bool Main::force_redraw_requested = false;
int32_t Main::hide_print_fps_attempts = 3;
bool Main::agile_input_event_flushing = false;

// The audio drivers the OS offers.
static int _audio_driver_count() {
	return AudioDriverManager::get_driver_count();
}

static String _audio_driver_name(int p_driver) {
	AudioDriver *driver = AudioDriverManager::get_driver(p_driver);
	return driver ? String(driver->get_name()) : String();
}

// The names of the built-in test runners.
// Stand-in until built-in test suite layer: tests_get_names().
static Vector<String> _test_names() {
	return Vector<String>();
}

bool Main::is_project_manager() {
	return project_manager_mode;
}

String Main::full_version_string() {
	String s = String::num_int64(VERSION_MAJOR) + "." + String::num_int64(VERSION_MINOR) + "." + String::num_int64(VERSION_PATCH) + "." + VERSION_STATUS + "." + VERSION_BUILD;
	const String hash = VERSION_HASH;
	if (!hash.empty()) {
		s += "." + hash.substr(0, 9);
	}
	return s;
}

void Main::print_help(const char *p_binary) {
	OS *os = OS::get_singleton();

	print_line(String(VERSION_NAME) + " Engine v" + full_version_string() + " - " + QUARN_WEBSITE);
	os->print("Free and open source software under the terms of the MIT license.\n");
	os->print("(c) 2023-present Quarn Engine contributors.\n");
	os->print("This program comes with ABSOLUTELY NO WARRANTY.\n");
	os->print("\n");
	os->print("Usage: %s [options] [path to scene or 'project.quarn' file]\n", p_binary);
	os->print("\n");

	os->print("General options:\n");
	os->print("  -h, --help                       Display this help message.\n");
	os->print("  --version                        Display the version string.\n");
	os->print("  -v, --verbose                    Use verbose stdout mode.\n");
	os->print("  --quiet                          Quiet mode, silences stdout messages. Errors are still displayed.\n");
	os->print("\n");

	os->print("Run options:\n");
	os->print("  -e, --editor                     Start the editor instead of running the scene.\n");
	os->print("  -p, --project-manager            Start the project manager, even if a project is auto-detected.\n");
	os->print("  --debug-server <address>         Start the editor debug server (<IP>:<port>, e.g. 127.0.0.1:6007)\n");
	os->print("  -q, --quit                       Quit after the first iteration.\n");
	os->print("  -l, --language <locale>          Use a specific locale (<locale> being a two-letter code).\n");
	os->print("  --path <directory>               Path to a project (<directory> must contain a 'project.quarn' file).\n");
	os->print("  -u, --upwards                    Scan folders upwards for project.quarn file.\n");
	os->print("  --main-pack <file>               Path to a pack (.pck) file to load.\n");
	os->print("  --render-thread <mode>           Render thread mode ('unsafe', 'safe', 'separate').\n");
	os->print("  --remote-fs <address>            Remote filesystem (<host/IP>[:<port>] address).\n");
	os->print("  --remote-fs-password <password>  Password for remote filesystem.\n");

	os->print("  --audio-driver <driver>          Audio driver (");
	for (int i = 0; i < _audio_driver_count(); i++) {
		if (i != 0) {
			os->print(", ");
		}
		os->print("'%s'", _audio_driver_name(i).utf8().get_data());
	}
	os->print(").\n");
	os->print("  --video-driver <driver>          Video driver (");
	for (int i = 0; i < os->get_video_driver_count(); i++) {
		if (i != 0) {
			os->print(", ");
		}
		os->print("'%s'", os->get_video_driver_name(i));
	}
	os->print(").\n");
	os->print("\n");

	os->print("Display options:\n");
	os->print("  -f, --fullscreen                 Request fullscreen mode.\n");
	os->print("  -m, --maximized                  Request a maximized window.\n");
	os->print("  -w, --windowed                   Request windowed mode.\n");
	os->print("  -t, --always-on-top              Request an always-on-top window.\n");
	os->print("  --resolution <W>x<H>             Request window resolution.\n");
	os->print("  --position <X>,<Y>               Request window position.\n");
	os->print("  --low-dpi                        Force low-DPI mode (macOS and Windows only).\n");
	os->print("  --no-window                      Run with invisible window. Useful together with --script.\n");
	os->print("  --enable-vsync-via-compositor    When vsync is enabled, vsync via the OS' window compositor (Windows only).\n");
	os->print("  --disable-vsync-via-compositor   Disable vsync via the OS' window compositor (Windows only).\n");
	os->print("  --enable-delta-smoothing         When vsync is enabled, enabled frame delta smoothing.\n");
	os->print("  --disable-delta-smoothing        Disable frame delta smoothing.\n");

	os->print("  --tablet-driver                  Tablet input driver (");
	for (int i = 0; i < os->get_tablet_driver_count(); i++) {
		if (i != 0) {
			os->print(", ");
		}
		os->print("'%s'", os->get_tablet_driver_name(i).utf8().get_data());
	}
	os->print(") (Windows only).\n");
	os->print("\n");

	os->print("Debug options:\n");
	os->print("  -d, --debug                      Debug (local stdout debugger).\n");
	os->print("  -b, --breakpoints                Breakpoint list as source::line comma-separated pairs, no spaces (use %%20 instead).\n");
	os->print("  --profiling                      Enable profiling in the script debugger.\n");
	os->print("  --remote-debug <address>         Remote debug (<host/IP>:<port> address).\n");
	os->print("  --debug-collisions               Show collision shapes when running the scene.\n");
	os->print("  --debug-navigation               Show navigation polygons when running the scene.\n");
	os->print("  --debug-shader-fallbacks         Use the fallbacks of the shaders which have one when running the scene (GL ES 3 only).\n");
	os->print("  --frame-delay <ms>               Simulate high CPU load (delay each frame by <ms> milliseconds).\n");
	os->print("  --time-scale <scale>             Force time scale (higher values are faster, 1.0 is normal speed).\n");
	os->print("  --disable-render-loop            Disable render loop so rendering only occurs when called explicitly from script.\n");
	os->print("  --disable-crash-handler          Disable crash handler when supported by the platform code.\n");
	os->print("  --fixed-fps <fps>                Force a fixed number of frames per second. This setting disables real-time synchronization.\n");
	os->print("  --print-fps                      Print the frames per second to the stdout.\n");
	os->print("\n");

	os->print("Standalone tools:\n");
	os->print("  -s, --script <script>            Run a script.\n");
	os->print("  --check-only                     Only parse for errors and quit (use with --script).\n");
	os->print("  --export <preset> <path>         Export the project using the given preset and matching release template. The preset name should match one defined in export_presets.cfg.\n");
	os->print("                                   <path> should be absolute or relative to the project directory, and include the filename for the binary (e.g. 'builds/game.exe'). The target directory should exist.\n");
	os->print("  --export-debug <preset> <path>   Same as --export, but using the debug template.\n");
	os->print("  --export-pack <preset> <path>    Same as --export, but only export the game pack for the given preset. The <path> extension determines whether it will be in PCK or ZIP format.\n");
	os->print("  --doctool [<path>]               Dump the engine API reference to the given <path> (defaults to current dir) in XML format, merging if existing files are found.\n");
	os->print("  --no-docbase                     Disallow dumping the base types (used with --doctool).\n");
	os->print("  --build-solutions                Build the scripting solutions (e.g. for C# projects). Implies --editor and requires a valid project to edit.\n");
	os->print("  --qnnative-generate-json-api     Generate JSON dump of the Quarn API for QNNative bindings.\n");

	os->print("  --test <test>                    Run a unit test (");
	const Vector<String> test_names = _test_names();
	for (int i = 0; i < test_names.size(); i++) {
		os->print("%s'%s'", i == 0 ? "" : ", ", test_names[i].utf8().get_data());
	}
	os->print(").\n");
}

// --- The command line ---

// Values that live only while setup runs.
struct SetupArgs {
	String video_driver;
	String audio_driver;
	String tablet_driver;
	String project_path = ".";
	String main_pack;
	String debug_mode;
	String debug_host;
	String remotefs;
	String remotefs_pass;
	Vector<String> breakpoints;
	int render_thread_mode = -1;
	bool upwards = false;
	bool skip_breakpoints = false;
	bool quiet_stdout = false;
	bool resolution_set = false;
	bool vsync_via_compositor_set = false;
	bool delta_smoothing_set = false;
	bool verbose_set = false;
};

// Prints "'a', 'b' and 'c'." for the unknown-driver messages; a single name
// stands alone.
static void _print_valid_driver_names(const Vector<String> &p_names) {
	OS *os = OS::get_singleton();
	for (int i = 0; i < p_names.size(); i++) {
		if (i > 0) {
			os->print(i == p_names.size() - 1 ? " and " : ", ");
		}
		os->print("'%s'", p_names[i].utf8().get_data());
	}
	os->print(".\n");
}

// Walks the argument list once; ERR_HELP after help or version, else
// ERR_INVALID_PARAMETER after a message, OK when done.
static Error _parse_command_line(const List<String> &p_args, SetupArgs &r_args, List<String> &r_main_args) {
	OS *os = OS::get_singleton();

	for (const List<String>::Element *I = p_args.front(); I; I = I->next()) {
		const String &arg = I->get();
		const List<String>::Element *N = I->next();

		if (arg.begins_with("-psn_")) {
			// Added by some launchers; never ours.
		} else if (arg == "-h" || arg == "--help" || arg == "/?") {
			help_requested = true;
			return ERR_HELP;
		} else if (arg == "--version") {
			print_line(Main::full_version_string());
			return ERR_HELP;
		} else if (arg == "-v" || arg == "--verbose") {
			os->set_stdout_verbose(true);
			r_args.verbose_set = true;
		} else if (arg == "--quiet") {
			r_args.quiet_stdout = true;
		} else if (arg == "--audio-driver") {
			if (!N) {
				os->print("Missing audio driver argument, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			r_args.audio_driver = N->get();
			Vector<String> names;
			bool found = false;
			for (int i = 0; i < _audio_driver_count(); i++) {
				names.push_back(_audio_driver_name(i));
				found = found || r_args.audio_driver == names[i];
			}
			if (!found) {
				os->print("Unknown audio driver '%s', aborting.\nValid options are ", r_args.audio_driver.utf8().get_data());
				_print_valid_driver_names(names);
				return ERR_INVALID_PARAMETER;
			}
			I = N;
		} else if (arg == "--video-driver") {
			if (!N) {
				os->print("Missing video driver argument, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			r_args.video_driver = N->get();
			Vector<String> names;
			bool found = false;
			for (int i = 0; i < os->get_video_driver_count(); i++) {
				names.push_back(os->get_video_driver_name(i));
				found = found || r_args.video_driver == names[i];
			}
			if (!found) {
				os->print("Unknown video driver '%s', aborting.\nValid options are ", r_args.video_driver.utf8().get_data());
				_print_valid_driver_names(names);
				return ERR_INVALID_PARAMETER;
			}
			I = N;
		} else if (arg == "-f" || arg == "--fullscreen") {
			request_fullscreen = true;
		} else if (arg == "-m" || arg == "--maximized") {
			request_maximized = true;
			window_request.maximized = true;
		} else if (arg == "-w" || arg == "--windowed") {
			request_windowed = true;
		} else if (arg == "-t" || arg == "--always-on-top") {
			request_always_on_top = true;
		} else if (arg == "--resolution") {
			if (!N) {
				os->print("Missing resolution argument, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			const String vm = N->get();
			if (vm.find("x") == -1) {
				os->print("Invalid resolution '%s', it should be e.g. '1280x720'.\n", vm.utf8().get_data());
				return ERR_INVALID_PARAMETER;
			}
			const int w = vm.get_slice("x", 0).to_int();
			const int h = vm.get_slice("x", 1).to_int();
			if (w <= 0 || h <= 0) {
				os->print("Invalid resolution '%s', width and height must be above 0.\n", vm.utf8().get_data());
				return ERR_INVALID_PARAMETER;
			}
			window_request.width = w;
			window_request.height = h;
			r_args.resolution_set = true;
			I = N;
		} else if (arg == "--position") {
			if (!N) {
				os->print("Missing position argument, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			const String vm = N->get();
			if (vm.find(",") == -1) {
				os->print("Invalid position '%s', it should be e.g. '80,128'.\n", vm.utf8().get_data());
				return ERR_INVALID_PARAMETER;
			}
			custom_position = Vector2(vm.get_slice(",", 0).to_int(), vm.get_slice(",", 1).to_int());
			custom_position_requested = true;
			I = N;
		} else if (arg == "--low-dpi") {
			force_low_dpi = true;
		} else if (arg == "--no-window") {
			os->set_no_window_mode(true);
		} else if (arg == "--tablet-driver") {
			if (!N) {
				os->print("Missing tablet driver argument, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			r_args.tablet_driver = N->get();
			bool found = false;
			for (int i = 0; i < os->get_tablet_driver_count(); i++) {
				found = found || r_args.tablet_driver == os->get_tablet_driver_name(i);
			}
			if (!found) {
				os->print("Unknown tablet driver '%s', aborting.\n", r_args.tablet_driver.utf8().get_data());
				return ERR_INVALID_PARAMETER;
			}
			I = N;
		} else if (arg == "--enable-vsync-via-compositor") {
			window_request.vsync_via_compositor = true;
			r_args.vsync_via_compositor_set = true;
		} else if (arg == "--disable-vsync-via-compositor") {
			window_request.vsync_via_compositor = false;
			r_args.vsync_via_compositor_set = true;
		} else if (arg == "--enable-delta-smoothing") {
			os->set_delta_smoothing(true);
			r_args.delta_smoothing_set = true;
		} else if (arg == "--disable-delta-smoothing") {
			os->set_delta_smoothing(false);
			r_args.delta_smoothing_set = true;
		} else if (arg == "--profiling") {
			script_profiling = true;
		} else if (arg == "-l" || arg == "--language") {
			if (!N) {
				os->print("Missing language argument, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			locale_override = N->get();
			I = N;
		} else if (arg == "--remote-fs") {
			if (!N) {
				os->print("Missing remote filesystem address, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			r_args.remotefs = N->get();
			I = N;
		} else if (arg == "--remote-fs-password") {
			if (!N) {
				os->print("Missing remote filesystem password, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			r_args.remotefs_pass = N->get();
			I = N;
		} else if (arg == "--render-thread") {
			if (!N) {
				os->print("Missing render thread mode argument, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			const String mode = N->get();
			if (mode == "unsafe") {
				r_args.render_thread_mode = OS::RENDER_THREAD_UNSAFE;
			} else if (mode == "safe") {
				r_args.render_thread_mode = OS::RENDER_THREAD_SAFE;
			} else if (mode == "separate") {
				r_args.render_thread_mode = OS::RENDER_SEPARATE_THREAD;
			}
			I = N;
		} else if (arg == "-e" || arg == "--editor") {
			editor_mode = true;
		} else if (arg == "-p" || arg == "--project-manager") {
			project_manager_mode = true;
		} else if (arg == "--debug-server") {
			if (!N) {
				os->print("Missing remote debug server server, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			debug_server_address = N->get();
			if (debug_server_address.find(":") == -1) {
				os->print("Invalid debug server address. It should be of the form <bind_address>:<port>.\n");
				return ERR_INVALID_PARAMETER;
			}
			I = N;
		} else if (arg == "--build-solutions") {
			build_solutions = true;
			editor_mode = true;
		} else if (arg == "--qnnative-generate-json-api") {
			editor_mode = true;
			r_main_args.push_back(arg);
		} else if (arg == "--export" || arg == "--export-debug" || arg == "--export-pack") {
			editor_mode = true;
			r_main_args.push_back(arg);
		} else if (arg == "--path") {
			if (!N) {
				os->print("Missing relative or absolute path, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			const String p = N->get();
			if (os->set_cwd(p) != OK) {
				r_args.project_path = p;
			}
			I = N;
		} else if (arg == "-u" || arg == "--upwards") {
			r_args.upwards = true;
		} else if (arg == "-q" || arg == "--quit") {
			quit_after_first_iteration = true;
		} else if (arg.ends_with("project.quarn")) {
			const int sep = MAX(arg.find_last("/"), arg.find_last("\\"));
			const String path = sep == -1 ? String(".") : arg.substr(0, sep);
			if (os->set_cwd(path) != OK) {
				r_args.project_path = path;
			}
			editor_mode = true;
		} else if (arg == "-b" || arg == "--breakpoints") {
			if (!N) {
				os->print("Missing list of breakpoints, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			r_args.breakpoints = N->get().split(",");
			I = N;
		} else if (arg == "--frame-delay") {
			if (!N) {
				os->print("Missing frame delay argument, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			// A negative delay would be slept as a huge unsigned one.
			const int64_t delay = N->get().to_int64();
			if (delay < 0 || delay > INT32_MAX) {
				os->print("Invalid frame delay argument '%s', it should be 0 or more milliseconds, aborting.\n", N->get().utf8().get_data());
				return ERR_INVALID_PARAMETER;
			}
			frame_delay_msec = int32_t(delay);
			I = N;
		} else if (arg == "--time-scale") {
			if (!N) {
				os->print("Missing time scale argument, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			Engine::get_singleton()->set_time_scale(float(N->get().to_double()));
			I = N;
		} else if (arg == "--main-pack") {
			if (!N) {
				os->print("Missing path to main pack file, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			r_args.main_pack = N->get();
			I = N;
		} else if (arg == "-d" || arg == "--debug") {
			r_args.debug_mode = "local";
			os->set_stdout_debug_enabled(true);
		} else if (arg == "--debug-collisions") {
			show_collisions = true;
		} else if (arg == "--debug-navigation") {
			show_navigation = true;
		} else if (arg == "--debug-shader-fallbacks") {
			shader_fallbacks = true;
		} else if (arg == "--remote-debug") {
			if (!N) {
				os->print("Missing remote debug host address, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			r_args.debug_mode = "remote";
			r_args.debug_host = N->get();
			if (r_args.debug_host.find(":") == -1) {
				os->print("Invalid debug host address, it should be of the form <host/IP>:<port>.\n");
				return ERR_INVALID_PARAMETER;
			}
			I = N;
		} else if (arg == "--allow_focus_steal_pid") {
			if (!N) {
				os->print("Missing editor PID argument, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			focus_steal_pid = N->get().to_int64();
			I = N;
		} else if (arg == "--disable-render-loop") {
			render_loop_disabled = true;
		} else if (arg == "--fixed-fps") {
			if (!N) {
				os->print("Missing fixed-fps argument, aborting.\n");
				return ERR_INVALID_PARAMETER;
			}
			// The frame timer divides by the rate.
			const int64_t fps = N->get().to_int64();
			if (fps < 1 || fps > INT32_MAX) {
				os->print("Invalid fixed-fps argument '%s', it should be 1 or more frames per second, aborting.\n", N->get().utf8().get_data());
				return ERR_INVALID_PARAMETER;
			}
			fixed_fps = int32_t(fps);
			I = N;
		} else if (arg == "--print-fps") {
			print_fps = true;
		} else if (arg == "--disable-crash-handler") {
			os->disable_crash_handler();
		} else if (arg == "--skip-breakpoints") {
			r_args.skip_breakpoints = true;
		} else {
			r_main_args.push_back(arg);
		}
	}

	return OK;
}

// Registers a setting with a range or enumeration hint.
static Variant _global_def_hint(const String &p_name, const Variant &p_default, Variant::Type p_type, PropertyHint p_hint, const String &p_hint_string, bool p_restart = false) {
	Variant v = _GLOBAL_DEF(p_name, p_default, p_restart);
	ProjectSettings::get_singleton()->set_custom_property_info(p_name, PropertyInfo(p_type, p_name, p_hint, p_hint_string));
	return v;
}

// Undoes what setup built before it failed; returns the code setup returns.
static Error _setup_failed(Error p_code, const char *p_execpath, SetupArgs &r_args, List<String> &r_args_list, List<String> &r_main_args) {
	r_args.video_driver = String();
	r_args.audio_driver = String();
	r_args.tablet_driver = String();
	r_args.project_path = String();
	r_args_list.clear();
	r_main_args.clear();

	if (help_requested) {
		Main::print_help(p_execpath);
	}

	if (performance) {
		memdelete(performance);
		performance = nullptr;
	}
	if (input_map) {
		memdelete(input_map);
		input_map = nullptr;
	}
	if (time_singleton) {
		memdelete(time_singleton);
		time_singleton = nullptr;
	}
	if (translation_server) {
		memdelete(translation_server);
		translation_server = nullptr;
	}
	if (project_settings) {
		memdelete(project_settings);
		project_settings = nullptr;
	}
	if (engine) {
		memdelete(engine);
		engine = nullptr;
	}
	if (script_debugger) {
		memdelete(script_debugger);
		script_debugger = nullptr;
	}
	if (packed_data) {
		// Deletes its pack sources, the ZIP archive among them.
		memdelete(packed_data);
		packed_data = nullptr;
		zip_archive = nullptr;
	}
	if (network_client) {
		memdelete(network_client);
		network_client = nullptr;
	}

	unregister_core_driver_types();
	unregister_core_types();

	OS::get_singleton()->set_cmdline("", List<String>());

	if (message_queue) {
		memdelete(message_queue);
		message_queue = nullptr;
	}

	OS::get_singleton()->finalize_core();
	locale_override = String();

	return p_code;
}

Error Main::setup(const char *execpath, int argc, char *argv[], bool p_second_phase) {
	OS *os = OS::get_singleton();

	RID_OwnerBase::init_rid();

	os->initialize_core();

	engine = memnew(Engine);

	register_core_types();
	register_core_driver_types();

	project_settings = memnew(ProjectSettings);
	input_map = memnew(InputMap);
	time_singleton = memnew(Time);

	register_core_settings();

	translation_server = memnew(TranslationServer);
	performance = memnew(Performance);
	ClassDB::register_class<Performance>();
	engine->add_singleton(Engine::Singleton("Performance", performance));

	GLOBAL_DEF("debug/settings/crash_handler/message", String("Please include this when reporting the bug to the project developer."));
	GLOBAL_DEF("debug/settings/crash_handler/message.editor", String("Please include this when reporting the bug on: " QUARN_ISSUE_TRACKER));

	// The argument list: trimmed, and "%20" stands for a space.
	List<String> args;
	for (int i = 0; i < argc; i++) {
		args.push_back(String::utf8(argv[i]));
	}
	for (List<String>::Element *E = args.front(); E; E = E->next()) {
		E->get() = E->get().strip_edges().replace("%20", " ");
	}

	SetupArgs sa;
	List<String> main_args;

	packed_data = PackedData::get_singleton();
	if (!packed_data) {
		packed_data = memnew(PackedData);
	}
	zip_archive = ZipArchive::get_singleton();
	packed_data->add_pack_source(zip_archive);

	Error err = _parse_command_line(args, sa, main_args);
	if (err != OK) {
		return _setup_failed(err, execpath, sa, args, main_args);
	}

	if (editor_mode && project_manager_mode) {
		os->print("Error: Command line arguments implied opening both editor and project manager, which is not possible. Aborting.\n");
		return _setup_failed(ERR_INVALID_PARAMETER, execpath, sa, args, main_args);
	}

	FileAccessNetwork::configure();

	if (!sa.remotefs.empty()) {
		network_client = memnew(FileAccessNetworkClient);
		int port = 6010;
		String host = sa.remotefs;
		if (host.find(":") != -1) {
			port = host.get_slicec(':', 1).to_int();
			host = host.get_slicec(':', 0);
		}
		if (network_client->connect(host, port, sa.remotefs_pass) != OK) {
			os->printerr("Could not connect to remotefs: %s:%i.\n", host.utf8().get_data(), port);
			return _setup_failed(ERR_INVALID_PARAMETER, execpath, sa, args, main_args);
		}
		FileAccess::make_default<FileAccessNetwork>(FileAccess::ACCESS_RESOURCES);
	}

	const bool project_found = project_settings->setup(sa.project_path, sa.main_pack, sa.upwards, editor_mode) == OK;
	if (!project_found) {
		editor_mode = false;
	}

	os->ensure_user_data_dir();

	_global_def_hint("memory/limits/multithreaded_server/rid_pool_prealloc", 60, Variant::INT, PROPERTY_HINT_RANGE, "0,500,1");
	_global_def_hint("network/limits/debugger_stdout/max_chars_per_second", 2048, Variant::INT, PROPERTY_HINT_RANGE, "0, 4096, 1, or_greater");
	_global_def_hint("network/limits/debugger_stdout/max_messages_per_frame", 10, Variant::INT, PROPERTY_HINT_RANGE, "0, 20, 1, or_greater");
	_global_def_hint("network/limits/debugger_stdout/max_errors_per_second", 100, Variant::INT, PROPERTY_HINT_RANGE, "0, 200, 1, or_greater");
	_global_def_hint("network/limits/debugger_stdout/max_warnings_per_second", 100, Variant::INT, PROPERTY_HINT_RANGE, "0, 200, 1, or_greater");

	if (sa.debug_mode == "remote") {
		// Stand-in until remote debugger layer: a ScriptDebuggerRemote connected
		// to the debug host; until it exists the run goes on without a
		// debugger, as after a failed connection.
	} else if (sa.debug_mode == "local") {
		script_debugger = memnew(ScriptDebuggerLocal);
		os->initialize_debugging();
	}

	if (script_debugger && !sa.breakpoints.empty()) {
		for (int i = 0; i < sa.breakpoints.size(); i++) {
			const String bp = sa.breakpoints[i];
			const int sp = bp.find_last(":");
			ERR_CONTINUE_MSG(sp == -1, "Invalid breakpoint: '" + bp + "', expected file:line format.");
			script_debugger->insert_breakpoint(bp.substr(sp + 1, bp.length()).to_int(), bp.substr(0, sp));
		}
	}

	if (editor_mode) {
		packed_data->set_disabled(true);
		project_settings->set_disable_feature_overrides(true);
		engine->set_editor_hint(true);
		main_args.push_back("--editor");
		if (!request_windowed) {
			request_maximized = true;
			window_request.maximized = true;
		}
	}

	if (!editor_mode && !project_manager_mode) {
		project_manager_mode = main_args.empty() && !project_found;
	}

	GLOBAL_DEF_RST("application/run/flush_stdout_on_print", false);
	GLOBAL_DEF_RST("application/run/flush_stdout_on_print.debug", true);

	GLOBAL_DEF("logging/file_logging/enable_file_logging", false);
	GLOBAL_DEF("logging/file_logging/enable_file_logging.pc", true);
	GLOBAL_DEF("logging/file_logging/log_path", "user://logs/quarn.log");
	_global_def_hint("logging/file_logging/max_log_files", 5, Variant::INT, PROPERTY_HINT_RANGE, "0,20,1,or_greater");
	if (!editor_mode && !project_manager_mode && FileAccess::get_create_func(FileAccess::ACCESS_USERDATA) && bool(project_settings->get_setting("logging/file_logging/enable_file_logging"))) {
		const String base_path = project_settings->get_setting("logging/file_logging/log_path");
		const int max_files = project_settings->get_setting("logging/file_logging/max_log_files");
		os->add_logger(memnew(RotatedFileLogger(base_path, max_files)));
	}

	if (main_args.empty() && String(GLOBAL_DEF("application/run/main_scene", "")).empty() && !editor_mode && !project_manager_mode) {
		const String msg = "Error: Can't run project: no main scene defined in the project.\n";
		os->print("%s", msg.utf8().get_data());
		os->alert(msg, "ALERT!");
		return _setup_failed(ERR_INVALID_PARAMETER, execpath, sa, args, main_args);
	}

	if (!editor_mode && !project_manager_mode) {
		input_map->load_from_globals();
	} else {
		engine->set_editor_hint(true);
		input_map->load_default();
	}

	if (bool(project_settings->get_setting("application/run/disable_stdout")) || sa.quiet_stdout) {
		_print_line_enabled = false;
	}
	if (bool(project_settings->get_setting("application/run/disable_stderr"))) {
		_print_error_enabled = false;
	}
	Logger::set_flush_stdout_on_print(project_settings->get_setting("application/run/flush_stdout_on_print"));

	os->set_cmdline(execpath, main_args);

	// Rendering driver and window.
	_global_def_hint("rendering/quality/driver/driver_name", "GLES3", Variant::STRING, PROPERTY_HINT_ENUM, "GLES2,GLES3", true);
	if (sa.video_driver.empty()) {
		sa.video_driver = project_settings->get_setting("rendering/quality/driver/driver_name");
	}
	GLOBAL_DEF("rendering/quality/driver/fallback_to_gles2", false);
	GLOBAL_DEF("rendering/2d/options/use_nvidia_rect_flicker_workaround", false);

	if (!editor_mode && !project_manager_mode) {
		if (!sa.resolution_set) {
			window_request.width = project_settings->get_setting("display/window/size/width");
			window_request.height = project_settings->get_setting("display/window/size/height");
			if (project_settings->has_setting("display/window/size/test_width") && project_settings->has_setting("display/window/size/test_height")) {
				const int tw = project_settings->get_setting("display/window/size/test_width");
				if (tw > 0) {
					window_request.width = tw;
				}
				const int th = project_settings->get_setting("display/window/size/test_height");
				if (th > 0) {
					window_request.height = th;
				}
			}
		}
		window_request.resizable = project_settings->get_setting("display/window/size/resizable");
		window_request.borderless_window = project_settings->get_setting("display/window/size/borderless");
		window_request.fullscreen = project_settings->get_setting("display/window/size/fullscreen");
		window_request.always_on_top = project_settings->get_setting("display/window/size/always_on_top");
	}

	if (!force_low_dpi) {
		os->allow_hidpi = GLOBAL_DEF("display/window/dpi/allow_hidpi", false);
	}

	window_request.use_vsync = GLOBAL_DEF_RST("display/window/vsync/use_vsync", true);
	os->set_use_vsync(window_request.use_vsync);

	if (!sa.vsync_via_compositor_set) {
		window_request.vsync_via_compositor = GLOBAL_DEF("display/window/vsync/vsync_via_compositor", false);
	}
	os->set_vsync_via_compositor(window_request.vsync_via_compositor);

	if (sa.tablet_driver.empty()) {
		sa.tablet_driver = _GLOBAL_DEF("display/window/tablet_driver", os->get_tablet_driver_name(0), true, true);
	}
	for (int i = 0; i < os->get_tablet_driver_count(); i++) {
		if (sa.tablet_driver == os->get_tablet_driver_name(i)) {
			os->set_current_tablet_driver(os->get_tablet_driver_name(i));
			break;
		}
	}
	if (sa.tablet_driver.empty() && os->get_tablet_driver_count() > 0) {
		os->set_current_tablet_driver(os->get_tablet_driver_name(0));
	}

	os->allow_layered = GLOBAL_DEF("display/window/per_pixel_transparency/allowed", false);
	window_request.layered = GLOBAL_DEF("display/window/per_pixel_transparency/enabled", false);

	GLOBAL_DEF("rendering/quality/intended_usage/framebuffer_allocation", 2);
	GLOBAL_DEF("rendering/quality/intended_usage/framebuffer_allocation.mobile", 3);

	if (editor_mode || project_manager_mode) {
		os->allow_hidpi = true;
		os->allow_layered = false;
	}

	engine->pixel_snap = _GLOBAL_DEF_ALIAS("rendering/2d/snapping/use_gpu_pixel_snap", "rendering/quality/2d/use_pixel_snap", false);
	os->set_keep_screen_on(GLOBAL_DEF("display/window/energy_saving/keep_screen_on", true));

	// Threads and drivers.
	if (sa.render_thread_mode == -1) {
		sa.render_thread_mode = GLOBAL_DEF("rendering/threads/thread_model", OS::RENDER_THREAD_SAFE);
	}
	GLOBAL_DEF("rendering/threads/thread_safe_bvh", false);
	if (sa.render_thread_mode >= OS::RENDER_THREAD_UNSAFE && sa.render_thread_mode <= OS::RENDER_SEPARATE_THREAD) {
		// The editor cannot run with a separate render thread.
		os->render_thread_mode = editor_mode ? int(OS::RENDER_THREAD_SAFE) : sa.render_thread_mode;
	}

	chosen_video_driver = 0;
	for (int i = 0; i < os->get_video_driver_count(); i++) {
		if (sa.video_driver == os->get_video_driver_name(i)) {
			chosen_video_driver = i;
			break;
		}
	}

	if (sa.audio_driver.empty()) {
		sa.audio_driver = _GLOBAL_DEF("audio/driver", _audio_driver_name(0), true, true);
	}
	chosen_audio_driver = 0;
	for (int i = 0; i < _audio_driver_count(); i++) {
		if (sa.audio_driver == _audio_driver_name(i)) {
			chosen_audio_driver = i;
			break;
		}
	}

	{
		const String orientation = GLOBAL_DEF("display/window/handheld/orientation", "landscape");
		OS::ScreenOrientation so = OS::SCREEN_LANDSCAPE;
		if (orientation == "portrait") {
			so = OS::SCREEN_PORTRAIT;
		} else if (orientation == "reverse_landscape") {
			so = OS::SCREEN_REVERSE_LANDSCAPE;
		} else if (orientation == "reverse_portrait") {
			so = OS::SCREEN_REVERSE_PORTRAIT;
		} else if (orientation == "sensor_landscape") {
			so = OS::SCREEN_SENSOR_LANDSCAPE;
		} else if (orientation == "sensor_portrait") {
			so = OS::SCREEN_SENSOR_PORTRAIT;
		} else if (orientation == "sensor") {
			so = OS::SCREEN_SENSOR;
		}
		os->set_screen_orientation(so);
	}

	// Timing and run settings.
	engine->set_iterations_per_second(_global_def_hint("physics/common/physics_fps", 60, Variant::INT, PROPERTY_HINT_RANGE, "1,1000,1"));
	engine->set_physics_jitter_fix(GLOBAL_DEF("physics/common/physics_jitter_fix", 0.5));
	engine->set_target_fps(_global_def_hint("debug/settings/fps/force_fps", 0, Variant::INT, PROPERTY_HINT_RANGE, "0,1000,1"));

	GLOBAL_DEF("physics/common/enable_pause_aware_picking", false);
	GLOBAL_DEF("gui/common/drop_mouse_on_gui_input_disabled", false);
	GLOBAL_DEF("debug/settings/stdout/print_fps", false);
	GLOBAL_DEF("debug/settings/stdout/verbose_stdout", false);
	GLOBAL_DEF("debug/settings/physics_interpolation/enable_warnings", true);

	if (!sa.verbose_set) {
		os->set_stdout_verbose(project_settings->get_setting("debug/settings/stdout/verbose_stdout"));
	}

	if (frame_delay_msec == 0) {
		// A negative project value would be slept as a huge unsigned delay.
		const int setting = _global_def_hint("application/run/frame_delay_msec", 0, Variant::INT, PROPERTY_HINT_RANGE, "0,100,1,or_greater");
		frame_delay_msec = MAX(setting, 0);
	}

	os->set_low_processor_usage_mode(GLOBAL_DEF("application/run/low_processor_mode", false));
	os->set_low_processor_usage_mode_sleep_usec(_global_def_hint("application/run/low_processor_mode_sleep_usec", 6900, Variant::INT, PROPERTY_HINT_RANGE, "0,33200,1,or_greater"));

	GLOBAL_DEF("application/run/delta_sync_after_draw", false);
	GLOBAL_DEF("application/run/delta_smoothing", true);
	if (!sa.delta_smoothing_set) {
		os->set_delta_smoothing(project_settings->get_setting("application/run/delta_smoothing"));
	}

	GLOBAL_DEF("display/window/ios/hide_home_indicator", true);
	_global_def_hint("input_devices/pointing/ios/touch_delay", 0.15, Variant::REAL, PROPERTY_HINT_RANGE, "0,1,0.001");

	engine->set_frame_delay(uint32_t(frame_delay_msec));

	if (!engine->is_editor_hint()) {
		GLOBAL_DEF("rendering/gles3/shaders/debug_shader_fallbacks", shader_fallbacks);
		project_settings->set_hide_from_editor("rendering/gles3/shaders/debug_shader_fallbacks", true);
	}

	message_queue = memnew(MessageQueue);

	if (p_second_phase) {
		return setup2();
	}
	return OK;
}

// The built-in boot splash (800 x 600) and application icon (128 x 128):
// drawn here rather than shipped, a light square on a clear field for the
// splash and a plain tile for the icon.
static Ref<Image> _builtin_boot_splash() {
	Ref<Image> image;
	image.instance();
	image->create(800, 600, false, Image::FORMAT_RGBA8);
	image->lock();
	for (int y = 236; y < 364; y++) {
		for (int x = 336; x < 464; x++) {
			image->set_pixel(x, y, Color(0.9, 0.9, 0.9, 1.0));
		}
	}
	image->unlock();
	return image;
}

static Ref<Image> _builtin_app_icon() {
	Ref<Image> image;
	image.instance();
	image->create(128, 128, false, Image::FORMAT_RGBA8);
	image->fill(Color(0.28, 0.55, 0.75, 1.0));
	return image;
}

// The default clear colour, the boot splash (the project's image, a 1 x 1
// transparent image when hidden, or the built-in one) and the built-in
// application icon. The server calls wait for a visual server, which the
// OS layer creates once a rasterizer exists.
void Main::show_boot_splash() {
	OS *os = OS::get_singleton();
	VisualServer *vs = VisualServer::get_singleton();
	if (vs) {
		vs->set_default_clear_color(GLOBAL_GET("rendering/environment/default_clear_color"));

		const bool show_logo = GLOBAL_GET("application/boot_splash/show_image");
		const String boot_logo_path = String(GLOBAL_GET("application/boot_splash/image")).strip_edges();
		const bool boot_logo_scale = GLOBAL_GET("application/boot_splash/fullsize");
		const bool boot_logo_filter = GLOBAL_GET("application/boot_splash/use_filter");

		Ref<Image> boot_logo;
		if (show_logo) {
			if (!boot_logo_path.empty()) {
				boot_logo.instance();
				if (ImageLoader::load_image(boot_logo_path, boot_logo) != OK) {
					ERR_PRINT("Non-existing or invalid boot splash at '" + boot_logo_path + "'. Loading default splash.");
					boot_logo.unref();
				}
			}
		} else {
			// One transparent pixel hides the splash and keeps the background.
			boot_logo.instance();
			boot_logo->create(1, 1, false, Image::FORMAT_RGBA8);
		}

		const Color boot_bg_color = GLOBAL_GET("application/boot_splash/bg_color");
		if (boot_logo.is_valid()) {
			os->splash_tick_msec = os->get_ticks_msec();
			vs->set_boot_image(boot_logo, boot_bg_color, boot_logo_scale, boot_logo_filter);
		} else {
			vs->set_default_clear_color(boot_bg_color);
			vs->set_boot_image(_builtin_boot_splash(), boot_bg_color, false, true);
		}
	}

	if (os->get_bundle_icon_path().empty()) {
		os->set_icon(_builtin_app_icon());
	}

	if (vs) {
		// The project's clear colour replaces the splash background for the
		// frames that follow.
		vs->set_default_clear_color(GLOBAL_GET("rendering/environment/default_clear_color"));
	}
}

Error Main::setup2(uint64_t p_main_tid_override) {
	OS *os = OS::get_singleton();

	print_line(String(VERSION_NAME) + " Engine v" + full_version_string() + " - " + QUARN_WEBSITE);

	if (p_main_tid_override) {
		Thread::main_thread_id = p_main_tid_override;
	}

	if (print_fps || bool(ProjectSettings::get_singleton()->get_setting("debug/settings/stdout/print_fps"))) {
		if (os->is_vsync_enabled()) {
			print_line("Requested V-Sync mode: Enabled - FPS will likely be capped to the monitor refresh rate.");
		} else {
			print_line("Requested V-Sync mode: Disabled");
		}
	}

	if (os->get_environment("USER") == "root" && !os->has_environment("QUARN_SILENCE_ROOT_WARNING")) {
		WARN_PRINT("Started the engine as `root`/superuser. This is a security risk, and subsystems like audio may not work correctly.\nSet the environment variable `QUARN_SILENCE_ROOT_WARNING` to 1 to silence this warning.");
	}

	Error err = os->initialize(window_request, chosen_video_driver, chosen_audio_driver);
	if (err != OK) {
		return err;
	}

	print_line(" ");

	if (custom_position_requested) {
		os->set_window_position(custom_position);
	}

	// Stand-in until audio server layer: audio_server = new AudioServer, init().
	// Stand-in until AR/VR server layer: arvr_server = new ARVRServer.
	if (VisualServer::get_singleton()) {
		VisualServer::get_singleton()->set_render_loop_enabled(!render_loop_disabled);
	}

	register_core_singletons();

	if (!request_windowed) {
		if (request_maximized) {
			os->set_window_maximized(true);
		} else if (request_fullscreen) {
			os->set_window_fullscreen(true);
		}
	}
	if (request_always_on_top) {
		os->set_window_always_on_top(true);
	}

	register_server_types();

	GLOBAL_DEF("rendering/environment/default_clear_color", Color(0.3, 0.3, 0.3));
	GLOBAL_DEF("application/boot_splash/show_image", true);
	GLOBAL_DEF("application/boot_splash/image", String());
	ProjectSettings::get_singleton()->set_custom_property_info("application/boot_splash/image", PropertyInfo(Variant::STRING, "application/boot_splash/image", PROPERTY_HINT_FILE, "*.png"));
	GLOBAL_DEF("application/boot_splash/fullsize", true);
	GLOBAL_DEF("application/boot_splash/use_filter", true);
	GLOBAL_DEF("application/boot_splash/bg_color", Color(0.14, 0.14, 0.14));
	show_boot_splash();

	GLOBAL_DEF("application/config/icon", String());
	ProjectSettings::get_singleton()->set_custom_property_info("application/config/icon", PropertyInfo(Variant::STRING, "application/config/icon", PROPERTY_HINT_FILE, "*.png,*.webp,*.svg"));
	GLOBAL_DEF("application/config/macos_native_icon", String());
	ProjectSettings::get_singleton()->set_custom_property_info("application/config/macos_native_icon", PropertyInfo(Variant::STRING, "application/config/macos_native_icon", PROPERTY_HINT_FILE, "*.icns"));
	GLOBAL_DEF("application/config/windows_native_icon", String());
	ProjectSettings::get_singleton()->set_custom_property_info("application/config/windows_native_icon", PropertyInfo(Variant::STRING, "application/config/windows_native_icon", PROPERTY_HINT_FILE, "*.ico"));

	InputDefault *input_default = Object::cast_to<InputDefault>(Input::get_singleton());
	if (input_default) {
		agile_input_event_flushing = GLOBAL_DEF("input_devices/buffering/agile_event_flushing", false);
		if (bool(GLOBAL_DEF("input_devices/pointing/emulate_touch_from_mouse", false)) && !(editor_mode || project_manager_mode) && !os->has_touchscreen_ui_hint()) {
			input_default->set_emulate_touch_from_mouse(true);
		}
		input_default->set_emulate_mouse_from_touch(bool(GLOBAL_DEF("input_devices/pointing/emulate_mouse_from_touch", true)));
	}

	translation_server->setup();
	if (!locale_override.empty()) {
		translation_server->set_locale(locale_override);
	}
	translation_server->load_translations();
	ResourceLoader::load_translation_remaps();
	ResourceLoader::load_path_remaps();

	register_scene_types();

	ClassDB::set_current_api(ClassDB::API_EDITOR);
	// Stand-in until editor layer: EditorNode::register_editor_types().
	ClassDB::set_current_api(ClassDB::API_CORE);

	// This platform has no script-visible platform APIs to register.
	register_module_types();
	initialize_theme();

	GLOBAL_DEF("display/mouse_cursor/custom_image", String());
	GLOBAL_DEF("display/mouse_cursor/custom_image_hotspot", Vector2());
	GLOBAL_DEF("display/mouse_cursor/tooltip_position_offset", Point2(10, 10));
	ProjectSettings::get_singleton()->set_custom_property_info("display/mouse_cursor/custom_image", PropertyInfo(Variant::STRING, "display/mouse_cursor/custom_image", PROPERTY_HINT_FILE, "*.png,*.webp"));
	{
		const String cursor_path = GLOBAL_GET("display/mouse_cursor/custom_image");
		if (!cursor_path.empty()) {
			Ref<Texture> cursor = ResourceLoader::load(cursor_path);
			if (cursor.is_valid() && Input::get_singleton()) {
				const Vector2 hotspot = GLOBAL_GET("display/mouse_cursor/custom_image_hotspot");
				Input::get_singleton()->set_custom_mouse_cursor(cursor, Input::CURSOR_ARROW, hotspot);
			}
		}
	}

	// Stand-in until camera server layer: camera_server = CameraServer::create().
	// Stand-in until physics server layer: initialize_physics().
	// Stand-in until navigation server layer: initialize_navigation_server().
	register_server_singletons();
	register_driver_types();

	ScriptServer::init_languages();

	// Stand-in until audio server layer: AudioServer::load_default_bus_layout().

	if (script_profiling && script_debugger) {
		script_debugger->profiling_start();
	}

	// Stand-in until visual server callbacks layer: visual_server_callbacks = new
	// VisualServerCallbacks, registered with the visual server.

	_start_success = true;

	ClassDB::set_current_api(ClassDB::API_NONE);

	print_verbose("CORE API HASH: " + uitos(ClassDB::get_api_hash(ClassDB::API_CORE)));
	print_verbose("EDITOR API HASH: " + uitos(ClassDB::get_api_hash(ClassDB::API_EDITOR)));

	return OK;
}

// A scene path from the command line or the settings made absolute: a
// relative one is taken against the current folder, or inside the pack when
// the project runs from one.
static String _absolute_scene_path(const String &p_path) {
	String path = p_path.replace("\\", "/");
	if (path.begins_with("res://")) {
		return path;
	}
	const bool absolute = (path.length() > 0 && path[0] == '/') || (path.length() > 1 && path[1] == ':');
	if (absolute) {
		return path;
	}
	if (ProjectSettings::get_singleton()->is_using_datapack()) {
		return "res://" + path;
	}
	const int sep = path.find_last("/");
	if (sep == -1) {
		DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
		path = da->get_current_dir().plus_file(path);
		memdelete(da);
	} else {
		DirAccess *da = DirAccess::open(path.substr(0, sep));
		if (da) {
			path = da->get_current_dir().plus_file(path.substr(sep + 1, path.length()));
			memdelete(da);
		}
	}
	return path;
}

// A running game's stretch, quit, window and root viewport settings.
static void _apply_game_window_settings(SceneTree *p_tree) {
	OS *os = OS::get_singleton();
	ProjectSettings *ps = ProjectSettings::get_singleton();

	const String stretch_mode = GLOBAL_DEF("display/window/stretch/mode", "disabled");
	const String stretch_aspect = GLOBAL_DEF("display/window/stretch/aspect", "ignore");
	const Size2i stretch_size = Size2i(GLOBAL_GET("display/window/size/width"), GLOBAL_GET("display/window/size/height"));
	const real_t stretch_shrink = GLOBAL_DEF("display/window/stretch/shrink", 1.0);

	SceneTree::StretchMode sml_sm = SceneTree::STRETCH_MODE_DISABLED;
	if (stretch_mode == "2d") {
		sml_sm = SceneTree::STRETCH_MODE_2D;
	} else if (stretch_mode == "viewport") {
		sml_sm = SceneTree::STRETCH_MODE_VIEWPORT;
	}

	SceneTree::StretchAspect sml_aspect = SceneTree::STRETCH_ASPECT_IGNORE;
	if (stretch_aspect == "keep") {
		sml_aspect = SceneTree::STRETCH_ASPECT_KEEP;
	} else if (stretch_aspect == "keep_width") {
		sml_aspect = SceneTree::STRETCH_ASPECT_KEEP_WIDTH;
	} else if (stretch_aspect == "keep_height") {
		sml_aspect = SceneTree::STRETCH_ASPECT_KEEP_HEIGHT;
	} else if (stretch_aspect == "expand") {
		sml_aspect = SceneTree::STRETCH_ASPECT_EXPAND;
	}

	p_tree->set_screen_stretch(sml_sm, sml_aspect, Size2(stretch_size.x, stretch_size.y), stretch_shrink);

	p_tree->set_auto_accept_quit(GLOBAL_DEF("application/config/auto_accept_quit", true));
	p_tree->set_quit_on_go_back(GLOBAL_DEF("application/config/quit_on_go_back", true));
	const String appname = GLOBAL_GET("application/config/name");
	const String title = TranslationServer::get_singleton() ? String(TranslationServer::get_singleton()->translate(appname)) : appname;
	os->set_window_title(vformat("%s (DEBUG)", title));
	os->set_min_window_size(Size2(64, 64));

	Viewport *root = p_tree->get_root();
	// The shadow atlas and usage settings are the rendering server's: a
	// headless run without one leaves the root's own defaults.
	if (ps->has_setting("rendering/quality/shadow_atlas/size")) {
		root->set_shadow_atlas_size(GLOBAL_GET("rendering/quality/shadow_atlas/size"));
		for (int i = 0; i < 4; i++) {
			const String key = "rendering/quality/shadow_atlas/quadrant_" + itos(i) + "_subdiv";
			root->set_shadow_atlas_quadrant_subdiv(i, Viewport::ShadowAtlasQuadrantSubdiv(int(GLOBAL_GET(key))));
		}
	}
	if (ps->has_setting("rendering/quality/intended_usage/framebuffer_allocation")) {
		root->set_usage(Viewport::Usage(int(GLOBAL_GET("rendering/quality/intended_usage/framebuffer_allocation"))));
	}
	root->set_snap_controls_to_pixels(GLOBAL_DEF("gui/common/snap_controls_to_pixels", true));

	p_tree->set_use_font_oversampling(GLOBAL_DEF("rendering/quality/dynamic_fonts/use_oversampling", true));
}

bool Main::start() {
	ERR_FAIL_COND_V(!_start_success, false);

	OS *os = OS::get_singleton();

	main_timer_sync.init(os->get_ticks_usec());

	String positional_arg;
	String game_path;
	String script;
	String test;
	String doc_tool_path;
	bool check_only = false;
	bool doc_base = true;
	String export_preset;
	bool export_debug = false;
	bool export_pack_only = false;

	List<String> args = os->get_cmdline_args();
	for (const List<String>::Element *E = args.front(); E; E = E->next()) {
		const String &arg = E->get();
		const List<String>::Element *N = E->next();
		if (arg == "--check-only") {
			check_only = true;
		} else if (arg == "--no-docbase") {
			doc_base = false;
		} else if (arg == "-e" || arg == "--editor") {
			editor_mode = true;
		} else if (arg == "-p" || arg == "--project-manager") {
			project_manager_mode = true;
		} else if (arg.length() && arg[0] != '-' && positional_arg.empty()) {
			positional_arg = arg;
			if (arg.ends_with(".scn") || arg.ends_with(".tscn") || arg.ends_with(".escn") || arg.ends_with(".res") || arg.ends_with(".tres")) {
				game_path = arg;
			}
		} else if (N) {
			bool parsed_pair = true;
			if (arg == "-s" || arg == "--script") {
				script = N->get();
			} else if (arg == "--test") {
				test = N->get();
			} else if (arg == "--doctool") {
				doc_tool_path = N->get();
				if (doc_tool_path.begins_with("-")) {
					// An option, not a path: the current folder.
					doc_tool_path = ".";
					parsed_pair = false;
				}
			} else if (arg == "--export" || arg == "--export-debug" || arg == "--export-pack") {
				editor_mode = true;
				export_preset = N->get();
				export_debug = arg == "--export-debug";
				export_pack_only = arg == "--export-pack";
			} else {
				parsed_pair = false;
			}
			if (parsed_pair) {
				E = N;
			}
		} else if (arg == "--doctool") {
			doc_tool_path = ".";
		}
	}

	if (!doc_tool_path.empty()) {
		// Stand-in until class reference layer: DocData generation, loading,
		// merging and saving of the class reference; only the folder check
		// runs until then.
		(void)doc_base;
		Engine::get_singleton()->set_editor_hint(true);
		DirAccess *da = DirAccess::open(doc_tool_path);
		ERR_FAIL_COND_V_MSG(!da, false, "Argument supplied to --doctool must be a valid directory path.");
		memdelete(da);
		return false;
	}

	if (script.empty() && game_path.empty() && !String(GLOBAL_DEF("application/run/main_scene", "")).empty()) {
		game_path = GLOBAL_DEF("application/run/main_scene", "");
	}

	MainLoop *main_loop = nullptr;
	// A script or test run makes its own main loop: no tree to leak then.
	if (editor_mode && test.empty() && script.empty()) {
		main_loop = memnew(SceneTree);
	}

	String main_loop_type = GLOBAL_DEF("application/run/main_loop_type", "SceneTree");

	if (!test.empty()) {
		// Stand-in until built-in test suite layer: test_main(test, args); no
		// runner exists, so none is made.
		return false;
	} else if (!script.empty()) {
		Ref<Script> script_res = ResourceLoader::load(script);
		ERR_FAIL_COND_V_MSG(script_res.is_null(), false, "Can't load script: " + script);

		if (check_only) {
			os->set_exit_code(script_res->is_valid() ? 0 : 1);
			return false;
		}

		if (!script_res->can_instance()) {
			return false;
		}

		StringName instance_type = script_res->get_instance_base_type();
		Object *obj = ClassDB::instance(instance_type);
		MainLoop *script_loop = Object::cast_to<MainLoop>(obj);
		if (!script_loop) {
			if (obj) {
				memdelete(obj);
			}
			ERR_FAIL_V_MSG(false, vformat("Can't load the script \"%s\" as it doesn't inherit from SceneTree or MainLoop.", script));
		}

		script_loop->set_init_script(script_res);
		main_loop = script_loop;
	} else {
		if (!editor_mode && !ClassDB::class_exists(main_loop_type) && ScriptServer::is_global_class(main_loop_type)) {
			const String script_path = ScriptServer::get_global_class_path(main_loop_type);
			Ref<Script> script_res = ResourceLoader::load(script_path, "Script", true);
			const StringName script_base = ScriptServer::get_global_class_native_base(main_loop_type);
			Object *obj = ClassDB::instance(script_base);
			MainLoop *script_loop = Object::cast_to<MainLoop>(obj);
			if (!script_loop) {
				if (obj) {
					memdelete(obj);
				}
				os->alert("Error: Invalid MainLoop script base type: " + script_base, "ALERT!");
				ERR_FAIL_V_MSG(false, vformat("The global class %s does not inherit from SceneTree or MainLoop.", main_loop_type));
			}
			script_loop->set_init_script(script_res);
			main_loop = script_loop;
		}
	}

	if (!main_loop) {
		if (main_loop_type.empty()) {
			main_loop_type = "SceneTree";
		}
		if (!ClassDB::class_exists(main_loop_type)) {
			os->alert("Error: MainLoop type doesn't exist: " + main_loop_type, "ALERT!");
			return false;
		}
		Object *ml = ClassDB::instance(main_loop_type);
		ERR_FAIL_COND_V_MSG(!ml, false, "Can't instance MainLoop type.");

		main_loop = Object::cast_to<MainLoop>(ml);
		if (!main_loop) {
			memdelete(ml);
			ERR_FAIL_V_MSG(false, "Invalid MainLoop type.");
		}
	}

	bool hasicon = false;
	SceneTree *sml = main_loop->is_class("SceneTree") ? Object::cast_to<SceneTree>(main_loop) : nullptr;
	if (sml) {
		if (show_collisions) {
			sml->set_debug_collisions_hint(true);
		}
		if (show_navigation) {
			sml->set_debug_navigation_hint(true);
		}

		ResourceLoader::add_custom_loaders();
		ResourceSaver::add_custom_savers();

		if (!project_manager_mode && !editor_mode && (!game_path.empty() || !script.empty())) {
			// Stand-in until remote debugger layer: a remote script debugger
			// receives the tree (set_scene_tree).

			List<PropertyInfo> props;
			ProjectSettings::get_singleton()->get_property_list(&props);

			// Global names exist before any script is compiled, so scripts
			// may refer to the autoloads loaded after them.
			if (ScriptServer::get_language_count() > 0) {
				for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
					const String &key = E->get().name;
					if (!key.begins_with("autoload/")) {
						continue;
					}
					const String path = GLOBAL_GET(key);
					if (path.begins_with("*")) {
						const String name = key.get_slicec('/', 1);
						for (int i = 0; i < ScriptServer::get_language_count(); i++) {
							ScriptServer::get_language(i)->add_global_constant(name, Variant());
						}
					}
				}
			}

			// Every autoload exists before the first of them is ready.
			List<Node *> to_add;
			for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
				const String &key = E->get().name;
				if (!key.begins_with("autoload/")) {
					continue;
				}
				const String name = key.get_slicec('/', 1);
				String path = GLOBAL_GET(key);
				const bool global_var = path.begins_with("*");
				if (global_var) {
					path = path.substr(1, path.length() - 1);
				}

				RES res = ResourceLoader::load(path);
				ERR_CONTINUE_MSG(res.is_null(), "Can't autoload: " + path);
				Node *n = nullptr;
				if (res->is_class("PackedScene")) {
					Ref<PackedScene> scene_res = res;
					n = scene_res->instance();
				} else if (res->is_class("Script")) {
					Ref<Script> script_res = res;
					const StringName ibt = script_res->get_instance_base_type();
					const bool valid_type = ClassDB::is_parent_class(ibt, "Node");
					ERR_CONTINUE_MSG(!valid_type, "Script does not inherit from Node: " + path);

					Object *obj = ClassDB::instance(ibt);
					ERR_CONTINUE_MSG(obj == nullptr, "Cannot instance script for autoload, expected 'Node' inheritance, got: " + String(ibt));

					n = Object::cast_to<Node>(obj);
					n->set_script(RefPtr(script_res));
				}

				ERR_CONTINUE_MSG(!n, "Path in autoload not a node or script: " + path);
				n->set_name(name);

				to_add.push_back(n);

				if (global_var) {
					for (int i = 0; i < ScriptServer::get_language_count(); i++) {
						ScriptServer::get_language(i)->add_global_constant(name, n);
					}
				}
			}

			for (List<Node *>::Element *E = to_add.front(); E; E = E->next()) {
				sml->get_root()->add_child(E->get());
			}
		}

		if (editor_mode) {
			// Stand-in until editor layer: the editor's root node (EditorNode)
			// added to the root viewport; with an export preset,
			// EditorNode::export_preset(export_preset, positional_arg,
			// export_debug, export_pack_only) and no scene opened.
			(void)export_debug;
			(void)export_pack_only;
			if (!export_preset.empty()) {
				game_path = "";
			}
		}

		ProjectSettings *ps = ProjectSettings::get_singleton();
		if (!project_manager_mode && !editor_mode) {
			_apply_game_window_settings(sml);
		} else {
			GLOBAL_DEF("display/window/stretch/mode", "disabled");
			ps->set_custom_property_info("display/window/stretch/mode", PropertyInfo(Variant::STRING, "display/window/stretch/mode", PROPERTY_HINT_ENUM, "disabled,2d,viewport"));
			GLOBAL_DEF("display/window/stretch/aspect", "ignore");
			ps->set_custom_property_info("display/window/stretch/aspect", PropertyInfo(Variant::STRING, "display/window/stretch/aspect", PROPERTY_HINT_ENUM, "ignore,keep,keep_width,keep_height,expand"));
			GLOBAL_DEF("display/window/stretch/shrink", 1.0);
			ps->set_custom_property_info("display/window/stretch/shrink", PropertyInfo(Variant::REAL, "display/window/stretch/shrink", PROPERTY_HINT_RANGE, "0.1,8,0.01,or_greater"));
			sml->set_auto_accept_quit(GLOBAL_DEF("application/config/auto_accept_quit", true));
			sml->set_quit_on_go_back(GLOBAL_DEF("application/config/quit_on_go_back", true));
			GLOBAL_DEF("gui/common/snap_controls_to_pixels", true);
			GLOBAL_DEF("rendering/quality/dynamic_fonts/use_oversampling", true);
		}

		String local_game_path;
		if (!game_path.empty() && !project_manager_mode) {
			local_game_path = ps->localize_path(_absolute_scene_path(game_path));
			if (editor_mode) {
				// Stand-in until editor layer: EditorNode::load_scene of the
				// local path (unless the editor restores its last session and
				// the path is the main scene), its "Failed to load scene"
				// error, OS::set_context(0) and, with debug_server_address,
				// the script editor's debugger listening there.
			} else {
				os->set_context(2); // The engine runs the game.
			}
		}

		if (!project_manager_mode && !editor_mode) {
			Crypto::load_default_certificates(GLOBAL_DEF("network/ssl/certificates", ""));

			if (!game_path.empty()) {
				Node *scene = nullptr;
				Ref<PackedScene> scene_data = ResourceLoader::load(local_game_path);
				if (scene_data.is_valid()) {
					scene = scene_data->instance();
				}
				if (!scene) {
					// The tree never reaches the OS: it and the autoloads go.
					memdelete(main_loop);
				}
				ERR_FAIL_COND_V_MSG(!scene, false, "Failed loading scene: " + local_game_path);
				sml->add_current_scene(scene);
			}

			const String native_icon = GLOBAL_DEF("application/config/macos_native_icon", String());
			const String icon_path = GLOBAL_DEF("application/config/icon", String());
			if (!native_icon.empty()) {
				os->set_native_icon(native_icon);
				hasicon = true;
			} else if (!icon_path.empty()) {
				Ref<Image> icon;
				icon.instance();
				if (ImageLoader::load_image(icon_path, icon) == OK) {
					os->set_icon(icon);
					hasicon = true;
				}
			}
		}

		if (project_manager_mode || (script.empty() && test.empty() && game_path.empty() && !editor_mode)) {
			Engine::get_singleton()->set_editor_hint(true);
			// Stand-in until editor layer: the project manager window
			// (ProjectManager) with a ProgressDialog child, added to the root
			// viewport.
			os->set_context(1); // The project manager runs.
			project_manager_mode = true;
		}

		if (project_manager_mode || editor_mode) {
			// Stand-in until editor layer: Crypto::load_default_certificates
			// with the editor setting "network/ssl/editor_ssl_certificates".
		}
	}

	if (!hasicon && OS::get_singleton()->get_bundle_icon_path().empty()) {
		OS::get_singleton()->set_icon(_builtin_app_icon());
	}

	os->set_main_loop(main_loop);

	return true;
}

bool Main::is_iterating() {
	return iterating > 0;
}

void Main::force_redraw() {
	force_redraw_requested = true;
}

bool Main::iteration() {
	OS *os = OS::get_singleton();
	Engine *eng = Engine::get_singleton();

	iterating++;

	const uint64_t ticks = os->get_ticks_usec();
	eng->frame_ticks = ticks;
	main_timer_sync.set_cpu_ticks_usec(ticks);
	main_timer_sync.set_fixed_fps(fixed_fps);

	const uint32_t ticks_elapsed = uint32_t(ticks) - uint32_t(last_ticks);

	const int physics_fps = eng->get_iterations_per_second();
	const float frame_slice = 1.0 / physics_fps;
	const float time_scale = eng->get_time_scale();

	const MainFrameTime advance = main_timer_sync.advance(frame_slice, physics_fps);
	double step = advance.idle_step;
	const double scaled_step = step * time_scale;

	eng->frame_step = step;
	eng->physics_interpolation_fraction = advance.interpolation_fraction;

	frame += ticks_elapsed;
	last_ticks = ticks;

	static const int max_physics_steps = 8;
	int physics_steps = advance.physics_steps;
	if (fixed_fps == -1 && physics_steps > max_physics_steps) {
		step -= (physics_steps - max_physics_steps) * frame_slice;
		physics_steps = max_physics_steps;
	}

	bool exit = false;
	uint64_t physics_process_max = 0;

	MainLoop *main_loop = os->get_main_loop();

	for (int iters = 0; iters < physics_steps; ++iters) {
		_agile_flush_input();

		eng->in_physics = true;
		const uint64_t physics_begin = os->get_ticks_usec();

		// Stand-in until physics server layer: PhysicsServer::flush_queries(),
		// then the 2D server's sync() and flush_queries().

		if (main_loop && main_loop->iteration(frame_slice * time_scale)) {
			exit = true;
			eng->in_physics = false;
			break;
		}

		// Stand-in until navigation server layer: NavigationServer::process().

		message_queue->flush();

		// Stand-in until physics server layer: PhysicsServer::step(), then the
		// 2D server's end_sync() and step().

		message_queue->flush();

		if (main_loop) {
			main_loop->iteration_end();
		}

		const uint64_t physics_time = os->get_ticks_usec() - physics_begin;
		physics_process_max = MAX(physics_process_max, physics_time);
		physics_time_max_usec = MAX(physics_time_max_usec, physics_time);

		eng->physics_frames++;
		eng->in_physics = false;
	}

	_agile_flush_input();
	const uint64_t idle_begin = os->get_ticks_usec();

	if (main_loop && main_loop->idle(step * time_scale)) {
		exit = true;
	}

	// Stand-in until visual server callbacks layer: visual_server_callbacks->flush().
	message_queue->flush();
	// Start-up makes no rendering server until a renderer exists, so the
	// frame is drawn only when one has been installed.
	VisualServer *visual_server = VisualServer::get_singleton();
	if (visual_server) {
		visual_server->sync();
		if (os->can_draw() && visual_server->is_render_loop_enabled()) {
			if (!force_redraw_requested && os->is_in_low_processor_usage_mode()) {
				if (visual_server->has_changed(VisualServer::CHANGED_PRIORITY_ANY)) {
					visual_server->draw(true, scaled_step);
					eng->frames_drawn++;
				}
			} else {
				visual_server->draw(true, scaled_step);
				eng->frames_drawn++;
				force_redraw_requested = false;
			}
		}
	}

	const uint64_t idle_time = os->get_ticks_usec() - idle_begin;
	idle_time_max_usec = MAX(idle_time_max_usec, idle_time);
	const uint64_t frame_end = os->get_ticks_usec();

	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->frame();
	}

	// Stand-in until audio server layer: AudioServer::update().

	if (script_debugger) {
		if (script_debugger->is_profiling()) {
			script_debugger->profiling_set_frame_times(_usec_to_sec(frame_end - ticks), _usec_to_sec(idle_time), _usec_to_sec(physics_process_max), frame_slice);
		}
		script_debugger->idle_poll();
	}

	frames++;
	eng->idle_frames++;

	if (frame > 1000000) {
		if (hide_print_fps_attempts == 0) {
			const String text = itos(frames) + " (" + rtos(1000.0 / frames).pad_decimals(2) + " mspf)";
			if (editor_mode || project_manager_mode) {
				if (print_fps) {
					print_line("Editor FPS: " + text);
				}
			} else if (print_fps || bool(GLOBAL_GET("debug/settings/stdout/print_fps"))) {
				print_line("Project FPS: " + text);
			}
		} else {
			hide_print_fps_attempts--;
		}

		eng->fps = frames;
		performance->set_process_time(_usec_to_sec(idle_time_max_usec));
		performance->set_physics_process_time(_usec_to_sec(physics_time_max_usec));
		idle_time_max_usec = 0;
		physics_time_max_usec = 0;

		frame %= 1000000;
		frames = 0;
	}

	iterating--;

	// One flush per frame unless the steps flush for themselves.
	Input *input = Input::get_singleton();
	if (input && input->is_using_input_buffering() && !agile_input_event_flushing) {
		input->flush_buffered_events();
	}

	if (fixed_fps != -1) {
		return exit;
	}

	OS::FramePacing pacing;
	pacing.frame_delay_msec = eng->get_frame_delay();
	pacing.target_fps = eng->get_target_fps();
	pacing.editor_hint = eng->is_editor_hint();
	os->add_frame_delay(os->can_draw(), pacing);

	if (build_solutions) {
		build_solutions = false;
		if (!editor_mode) {
			os->set_exit_code(1);
			ERR_FAIL_V_MSG(true, "Command line option --build-solutions was passed, but no project is being edited. Aborting.");
		}
		// Stand-in until editor layer: EditorNode::call_build(); without an
		// editor the build cannot run, which counts as a failed build.
		os->set_exit_code(1);
		ERR_FAIL_V_MSG(true, "Command line option --build-solutions was passed, but the build callback failed. Aborting.");
	}

	return exit || quit_after_first_iteration;
}

void Main::cleanup(bool p_force) {
	if (!p_force) {
		ERR_FAIL_COND(!_start_success);
	}

	OS *os = OS::get_singleton();

	if (script_debugger) {
		script_debugger->idle_poll();
	}

	ResourceLoader::remove_custom_loaders();
	ResourceSaver::remove_custom_savers();

	message_queue->flush();

	if (script_debugger) {
		if (script_profiling) {
			script_debugger->profiling_end();
		}
		memdelete(script_debugger);
		script_debugger = nullptr;
	}

	os->delete_main_loop();

	os->cmdline.clear();
	os->execpath = String();
	os->local_clipboard = String();
	os->primary_clipboard = String();

	ResourceLoader::clear_translation_remaps();
	ResourceLoader::clear_path_remaps();

	ScriptServer::finish_languages();

	if (VisualServer::get_singleton()) {
		VisualServer::get_singleton()->sync();
	}
	// Stand-in until editor layer: EditorNode::unregister_editor_types().
	// Stand-in until AR/VR server layer: delete arvr_server.

	ImageLoader::cleanup();

	unregister_driver_types();
	unregister_module_types();
	unregister_scene_types();
	unregister_server_types();
	// Stand-in until audio server layer: audio_server->finish(), delete it.
	// Stand-in until camera server layer: delete camera_server.
	// Stand-in until navigation server layer: finalize_navigation_server().

	os->finalize();

	// Stand-in until physics server layer: finalize_physics().

	if (packed_data) {
		memdelete(packed_data);
		packed_data = nullptr;
		zip_archive = nullptr;
	}
	if (network_client) {
		memdelete(network_client);
		network_client = nullptr;
	}
	if (performance) {
		memdelete(performance);
		performance = nullptr;
	}
	if (input_map) {
		memdelete(input_map);
		input_map = nullptr;
	}
	if (time_singleton) {
		memdelete(time_singleton);
		time_singleton = nullptr;
	}
	if (translation_server) {
		memdelete(translation_server);
		translation_server = nullptr;
	}
	if (project_settings) {
		memdelete(project_settings);
		project_settings = nullptr;
	}
	if (engine) {
		memdelete(engine);
		engine = nullptr;
	}

	if (os->is_restart_on_exit_set()) {
		const List<String> restart_args = os->get_restart_on_exit_arguments();
		// The new process outlives this one; its start is not waited for.
		os->execute(os->get_executable_path(), restart_args, false);
		os->set_restart_on_exit(false, List<String>());
	}

	message_queue->flush();
	memdelete(message_queue);
	message_queue = nullptr;

	unregister_core_driver_types();
	unregister_core_types();

	os->finalize_core();
}
