#include "core/engine.h"

#include "core/credits_data.h"
#include "core/error_macros.h"
#include "core/object.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/version.h"

Engine *Engine::singleton = nullptr;

Engine *Engine::get_singleton() {
	return singleton;
}

// --- frame-loop knobs ---

void Engine::set_iterations_per_second(int p_ips) {
	ERR_FAIL_COND_MSG(p_ips <= 0, "Engine iterations per second must be greater than 0.");
	iterations_per_second = p_ips;
}

int Engine::get_iterations_per_second() const {
	return iterations_per_second;
}

void Engine::set_physics_jitter_fix(float p_threshold) {
	if (p_threshold < 0) {
		p_threshold = 0;
	}
	physics_jitter_fix = p_threshold;
}

float Engine::get_physics_jitter_fix() const {
	return physics_jitter_fix;
}

void Engine::set_target_fps(int p_fps) {
	target_fps = p_fps > 0 ? p_fps : 0;
}

int Engine::get_target_fps() const {
	return target_fps;
}

uint64_t Engine::get_frames_drawn() {
	return frames_drawn;
}

void Engine::set_frame_delay(uint32_t p_msec) {
	frame_delay = p_msec;
}

uint32_t Engine::get_frame_delay() const {
	return frame_delay;
}

void Engine::set_time_scale(float p_scale) {
	time_scale = p_scale;
}

float Engine::get_time_scale() const {
	return time_scale;
}

void Engine::set_print_error_messages(bool p_enabled) {
	_print_error_enabled = p_enabled;
}

bool Engine::is_printing_error_messages() const {
	return _print_error_enabled;
}

// --- singletons ---

Engine::Singleton::Singleton(const StringName &p_name, Object *p_ptr)
    : name(p_name),
      ptr(p_ptr) {
	// A reference-counted singleton must be held by a Ref somewhere, or its
	// first temporary handle frees it under the registry's feet.
	Reference *ref = Object::cast_to<Reference>(p_ptr);
	if (ref && !ref->is_referenced()) {
		WARN_PRINT("You must use Ref<> to ensure the lifetime of a Reference object intended to be used as a singleton.");
	}
}

void Engine::add_singleton(const Singleton &p_singleton) {
	singletons.push_back(p_singleton);
	singleton_ptrs[p_singleton.name] = p_singleton.ptr;
}

void Engine::get_singletons(List<Singleton> *p_singletons) {
	for (const List<Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		p_singletons->push_back(E->get());
	}
}

bool Engine::has_singleton(const String &p_name) const {
	return singleton_ptrs.has(p_name);
}

Object *Engine::get_singleton_object(const String &p_name) const {
	const Map<StringName, Object *>::Element *E = singleton_ptrs.find(p_name);
	ERR_FAIL_COND_V_MSG(!E, nullptr, "Failed to retrieve non-existent singleton '" + p_name + "'.");
	return E->get();
}

// --- version and credits ---

Dictionary Engine::make_version_info(int p_major, int p_minor, int p_patch, const String &p_status, const String &p_build, int p_year, const String &p_hash) {
	Dictionary dict;
	dict["major"] = p_major;
	dict["minor"] = p_minor;
	dict["patch"] = p_patch;
	dict["hex"] = (p_major << 16) + (p_minor << 8) + p_patch;
	dict["status"] = p_status;
	dict["build"] = p_build;
	dict["year"] = p_year;
	dict["hash"] = p_hash.empty() ? String("unknown") : p_hash;

	// Built from the dictionary's own entries.
	String stringver = String(dict["major"]) + "." + String(dict["minor"]);
	if ((int)dict["patch"] != 0) {
		stringver += "." + String(dict["patch"]);
	}
	stringver += "-" + String(dict["status"]) + " (" + String(dict["build"]) + ")";
	dict["string"] = stringver;
	return dict;
}

Dictionary Engine::get_version_info() const {
	return make_version_info(VERSION_MAJOR, VERSION_MINOR, VERSION_PATCH, VERSION_STATUS, VERSION_BUILD, VERSION_YEAR, String::utf8(VERSION_HASH));
}

static Array array_from_info(const char *const *p_info_list) {
	Array arr;
	for (int i = 0; p_info_list[i] != nullptr; i++) {
		arr.push_back(String::utf8(p_info_list[i]));
	}
	return arr;
}

static Array array_from_info_count(const char *const *p_info_list, int p_info_count) {
	Array arr;
	for (int i = 0; i < p_info_count; i++) {
		arr.push_back(String::utf8(p_info_list[i]));
	}
	return arr;
}

Dictionary Engine::get_author_info() const {
	Dictionary dict;
	dict["lead_developers"] = array_from_info(AUTHORS_LEAD_DEVELOPERS);
	dict["project_managers"] = array_from_info(AUTHORS_PROJECT_MANAGERS);
	dict["founders"] = array_from_info(AUTHORS_FOUNDERS);
	dict["developers"] = array_from_info(AUTHORS_DEVELOPERS);
	return dict;
}

Array Engine::get_copyright_info() const {
	Array components;
	for (int component_index = 0; component_index < COPYRIGHT_INFO_COUNT; component_index++) {
		const ComponentCopyright &cp_info = COPYRIGHT_INFO[component_index];
		Dictionary component_dict;
		component_dict["name"] = String::utf8(cp_info.name);
		Array parts;
		for (int part_index = 0; part_index < cp_info.part_count; part_index++) {
			const ComponentCopyrightPart &cp_part = cp_info.parts[part_index];
			Dictionary part_dict;
			part_dict["files"] = array_from_info_count(cp_part.files, cp_part.file_count);
			part_dict["copyright"] = array_from_info_count(cp_part.copyright_statements, cp_part.copyright_count);
			part_dict["license"] = String::utf8(cp_part.license);
			parts.push_back(part_dict);
		}
		component_dict["parts"] = parts;
		components.push_back(component_dict);
	}
	return components;
}

Dictionary Engine::get_donor_info() const {
	Dictionary donors;
	donors["platinum_sponsors"] = array_from_info(DONORS_SPONSOR_PLATINUM);
	donors["gold_sponsors"] = array_from_info(DONORS_SPONSOR_GOLD);
	donors["silver_sponsors"] = array_from_info(DONORS_SPONSOR_SILVER);
	donors["bronze_sponsors"] = array_from_info(DONORS_SPONSOR_BRONZE);
	donors["mini_sponsors"] = array_from_info(DONORS_SPONSOR_MINI);
	donors["gold_donors"] = array_from_info(DONORS_GOLD);
	donors["silver_donors"] = array_from_info(DONORS_SILVER);
	donors["bronze_donors"] = array_from_info(DONORS_BRONZE);
	return donors;
}

Dictionary Engine::get_license_info() const {
	Dictionary licenses;
	for (int i = 0; i < LICENSE_COUNT; i++) {
		licenses[String::utf8(LICENSE_NAMES[i])] = String::utf8(LICENSE_BODIES[i]);
	}
	return licenses;
}

String Engine::get_license_text() const {
	return String::utf8(QUARN_LICENSE_TEXT);
}

Engine::Engine() {
	// No check for an earlier instance: start-up makes exactly one.
	singleton = this;
}

Engine::~Engine() {
	// The records do not own their objects. Forget the instance so that the
	// registry and other callers see "no engine" instead of a freed one.
	if (singleton == this) {
		singleton = nullptr;
	}
}
