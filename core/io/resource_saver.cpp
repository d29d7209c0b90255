#include "core/io/resource_saver.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "core/script_language.h"

// --- ResourceFormatSaver ---

Error ResourceFormatSaver::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	ScriptInstance *si = get_script_instance();
	if (si && si->has_method("save")) {
		// Passed as an argument list so that a null resource does not cut
		// the arguments short.
		const Variant path = p_path;
		const Variant resource = Variant(RefPtr(p_resource));
		const Variant flags = int64_t(p_flags);
		const Variant *args[3] = { &path, &resource, &flags };
		Variant::CallError ce;
		const Variant ret = si->call("save", args, 3, ce);
		return Error(int64_t(ret));
	}
	return ERR_METHOD_NOT_FOUND;
}

bool ResourceFormatSaver::recognize(const Ref<Resource> &p_resource) const {
	ScriptInstance *si = get_script_instance();
	if (si && si->has_method("recognize")) {
		const Variant resource = Variant(RefPtr(p_resource));
		const Variant *args[1] = { &resource };
		Variant::CallError ce;
		return si->call("recognize", args, 1, ce).booleanize();
	}
	return false;
}

void ResourceFormatSaver::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	ScriptInstance *si = get_script_instance();
	if (si && si->has_method("get_recognized_extensions")) {
		const Variant resource = Variant(RefPtr(p_resource));
		const Variant *args[1] = { &resource };
		Variant::CallError ce;
		const PoolVector<String> exts = si->call("get_recognized_extensions", args, 1, ce);
		PoolVector<String>::Read r = exts.read();
		for (int i = 0; i < exts.size(); i++) {
			p_extensions->push_back(r[i]);
		}
	}
}

void ResourceFormatSaver::_bind_methods() {
	const PropertyInfo resource(Variant::OBJECT, "resource", PROPERTY_HINT_RESOURCE_TYPE, "Resource");
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::INT, "save", PropertyInfo(Variant::STRING, "path"), resource, PropertyInfo(Variant::INT, "flags")));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::BOOL, "recognize", resource));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::POOL_STRING_ARRAY, "get_recognized_extensions", resource));
}

// --- ResourceSaver ---

Ref<ResourceFormatSaver> ResourceSaver::saver[MAX_SAVERS];
int ResourceSaver::saver_count = 0;
bool ResourceSaver::timestamp_on_save = false;
ResourceSavedCallback ResourceSaver::save_callback = nullptr;


Error ResourceSaver::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	const String extension = p_path.get_extension();
	Error err = ERR_FILE_UNRECOGNIZED;

	for (int i = 0; i < saver_count; i++) {
		if (!saver[i]->recognize(p_resource)) {
			continue;
		}

		List<String> extensions;
		bool recognized = false;
		saver[i]->get_recognized_extensions(p_resource, &extensions);
		for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
			if (E->get().nocasecmp_to(extension) == 0) {
				recognized = true;
				break;
			}
		}
		if (!recognized) {
			continue;
		}

		// Held for the whole attempt: the saver and the callback may drop
		// the caller's references.
		Ref<Resource> rwcopy = p_resource;
		const String old_path = p_resource.is_valid() ? p_resource->get_path() : String();
		const String local_path = ProjectSettings::localize_path_of(p_path);
		const bool change_path = (p_flags & FLAG_CHANGE_PATH) && rwcopy.is_valid();

		if (change_path) {
			rwcopy->set_path(local_path);
		}

		err = saver[i]->save(p_path, p_resource, p_flags);

		// The old path comes back after a failed attempt as well: the
		// resource must not be left named after a file that was not written.
		if (change_path) {
			rwcopy->set_path(old_path);
		}

		if (err == OK) {
			if (rwcopy.is_valid()) {
				rwcopy->set_edited(false);
				if (timestamp_on_save) {
					const uint64_t mt = FileAccess::get_modified_time(p_path);
					rwcopy->set_modified_time(mt);
				}
			}
			if (save_callback && p_path.begins_with("res://")) {
				save_callback(p_resource, p_path);
			}
			return OK;
		}
	}

	return err;
}

void ResourceSaver::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) {
	for (int i = 0; i < saver_count; i++) {
		saver[i]->get_recognized_extensions(p_resource, p_extensions);
	}
}

void ResourceSaver::add_resource_format_saver(Ref<ResourceFormatSaver> p_format_saver, bool p_at_front) {
	ERR_FAIL_COND_MSG(p_format_saver.is_null(), "It's not a reference to a valid ResourceFormatSaver object.");
	ERR_FAIL_COND(saver_count >= MAX_SAVERS);

	if (p_at_front) {
		for (int i = saver_count; i > 0; i--) {
			saver[i] = saver[i - 1];
		}
		saver[0] = p_format_saver;
		saver_count++;
	} else {
		saver[saver_count++] = p_format_saver;
	}
}

void ResourceSaver::remove_resource_format_saver(Ref<ResourceFormatSaver> p_format_saver) {
	ERR_FAIL_COND_MSG(p_format_saver.is_null(), "It's not a reference to a valid ResourceFormatSaver object.");

	int i;
	for (i = 0; i < saver_count; ++i) {
		if (saver[i] == p_format_saver) {
			break;
		}
	}
	ERR_FAIL_COND(i >= saver_count);

	for (int j = i; j < saver_count - 1; ++j) {
		saver[j] = saver[j + 1];
	}
	saver[saver_count - 1].unref();
	--saver_count;
}

Ref<ResourceFormatSaver> ResourceSaver::get_saver(int p_index) {
	if (p_index < 0 || p_index >= saver_count) {
		return Ref<ResourceFormatSaver>();
	}
	return saver[p_index];
}

void ResourceSaver::set_save_callback(ResourceSavedCallback p_callback) {
	save_callback = p_callback;
}

Ref<ResourceFormatSaver> ResourceSaver::_find_custom_resource_format_saver(const String &p_path) {
	for (int i = 0; i < saver_count; ++i) {
		ScriptInstance *si = saver[i]->get_script_instance();
		if (!si) {
			continue;
		}
		const Ref<Resource> script = Ref<Resource>(si->get_script());
		if (script.is_valid() && script->get_path() == p_path) {
			return saver[i];
		}
	}
	return Ref<ResourceFormatSaver>();
}

bool ResourceSaver::add_custom_resource_format_saver(const String &p_script_path) {
	if (_find_custom_resource_format_saver(p_script_path).is_valid()) {
		return false;
	}

	Ref<Resource> res = ResourceLoader::load(p_script_path);
	ERR_FAIL_COND_V(res.is_null(), false);
	ERR_FAIL_COND_V(!res->is_class("Script"), false);

	Ref<Script> s = res;
	const StringName ibt = s->get_instance_base_type();
	const bool valid_type = ClassDB::is_parent_class(ibt, "ResourceFormatSaver");
	ERR_FAIL_COND_V_MSG(!valid_type, false, "Script does not inherit a CustomResourceSaver: " + p_script_path + ".");

	Object *obj = ClassDB::instance(ibt);
	ERR_FAIL_COND_V_MSG(obj == nullptr, false, "Cannot instance script as custom resource saver, expected 'ResourceFormatSaver' inheritance, got: " + String(ibt) + ".");

	Ref<ResourceFormatSaver> crs = Object::cast_to<ResourceFormatSaver>(obj);
	crs->set_script(RefPtr(s));
	ResourceSaver::add_resource_format_saver(crs);

	return true;
}

void ResourceSaver::add_custom_savers() {
	const String custom_saver_base_class = ResourceFormatSaver::get_class_static();

	List<StringName> global_classes;
	ScriptServer::get_global_class_list(&global_classes);

	for (const List<StringName>::Element *E = global_classes.front(); E; E = E->next()) {
		const StringName class_name = E->get();
		const StringName base_class = ScriptServer::get_global_class_native_base(class_name);
		if (base_class == custom_saver_base_class) {
			const String path = ScriptServer::get_global_class_path(class_name);
			add_custom_resource_format_saver(path);
		}
	}
}

void ResourceSaver::remove_custom_resource_format_saver(const String &p_script_path) {
	Ref<ResourceFormatSaver> custom_saver = _find_custom_resource_format_saver(p_script_path);
	if (custom_saver.is_valid()) {
		remove_resource_format_saver(custom_saver);
	}
}

void ResourceSaver::remove_custom_savers() {
	Vector<Ref<ResourceFormatSaver>> custom_savers;
	for (int i = 0; i < saver_count; ++i) {
		if (saver[i]->get_script_instance()) {
			custom_savers.push_back(saver[i]);
		}
	}
	for (int i = 0; i < custom_savers.size(); ++i) {
		remove_resource_format_saver(custom_savers[i]);
	}
}

void ResourceSaver::finalize() {
	for (int i = 0; i < MAX_SAVERS; i++) {
		saver[i].unref();
	}
	saver_count = 0;
}
