// Path conversions of the project settings on arbitrary text: globalizing a
// "res://" or "user://" path never leaves the project or user folder, and
// localizing never fails on any input.

#include "fuzz/project_settings_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	const std::string &work = _ps_fuzz_init();
	static ProjectSettings *ps = nullptr;
	static String root;
	static String user;
	if (!ps) {
		ps = _ps_store();
		root = String::utf8((work + "/in").c_str());
		user = OS::get_singleton()->get_user_data_dir();
		ps->set_resource_path(root);
	}
	if (p_size > 4096) {
		return 0;
	}

	String text;
	text.parse_utf8((const char *)p_data, int(p_size));
	for (const String &path : { text, "res://" + text, "user://" + text }) {
		const String global = ps->globalize_path(path);
		if (path.begins_with("res://")) {
			_ps_check(global.begins_with(root + "/"));
			_ps_check(global.find("/../") == -1 && !global.ends_with("/.."));
		} else if (path.begins_with("user://") && !user.empty()) {
			_ps_check(global.begins_with(user + "/"));
			_ps_check(global.find("/../") == -1 && !global.ends_with("/.."));
		} else {
			_ps_check(global == path);
		}
		const String local = ps->localize_path(path);
		if (path.begins_with("res://") || path.begins_with("user://")) {
			_ps_check(local == path.simplify_path());
		}
		ps->localize_path(global);
		ProjectSettings::is_path_inside_roots(path);
	}
	return 0;
}
