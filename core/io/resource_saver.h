#ifndef RESOURCE_SAVER_H
#define RESOURCE_SAVER_H

#include "core/error_list.h"
#include "core/list.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/ustring.h"

// Base of every format saver. A script attached to the object may supply
// "save", "recognize" and "get_recognized_extensions"; each base operation
// asks the script on every call and falls back to the native behaviour.
class ResourceFormatSaver : public Reference {
	QNCLASS(ResourceFormatSaver, Reference);

protected:
	static void _bind_methods();

public:
	// Virtual operations in their slot order.
	// ERR_METHOD_NOT_FOUND without a script "save".
	virtual Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0);
	virtual bool recognize(const Ref<Resource> &p_resource) const;
	// Appends.
	virtual void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const;

	ResourceFormatSaver() {}
	~ResourceFormatSaver() override {}
};

typedef void (*ResourceSavedCallback)(Ref<Resource> p_resource, const String &p_path);

// The process-wide registry of format savers and the save entry: the first
// saver, in registry order, that recognizes the resource and lists the
// path's extension writes it. Never instantiated; no locks (the registry
// changes only at start-up, shut-down and on the editor's main thread).
class ResourceSaver {
	enum {
		MAX_SAVERS = 64
	};

	static Ref<ResourceFormatSaver> saver[MAX_SAVERS];
	static int saver_count;
	static bool timestamp_on_save;
	static ResourceSavedCallback save_callback;

	static Ref<ResourceFormatSaver> _find_custom_resource_format_saver(const String &p_path);

public:
	enum SaverFlags {
		FLAG_RELATIVE_PATHS = 1,
		FLAG_BUNDLE_RESOURCES = 2,
		FLAG_CHANGE_PATH = 4,
		FLAG_OMIT_EDITOR_PROPERTIES = 8,
		FLAG_SAVE_BIG_ENDIAN = 16,
		FLAG_COMPRESS = 32,
		FLAG_REPLACE_SUBRESOURCE_PATHS = 64,
	};

	// ERR_FILE_UNRECOGNIZED when no saver both recognizes the resource and
	// lists the extension (case ignored); else OK from the first saver that
	// succeeds, or the error of the last one that tried. With
	// FLAG_CHANGE_PATH the resource carries the localised target path while
	// a saver works and gets its old path back afterwards, whatever the
	// outcome.
	static Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0);
	// Every saver's extensions for the resource, in registry order.
	static void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions);
	static void add_resource_format_saver(Ref<ResourceFormatSaver> p_format_saver, bool p_at_front = false);
	static void remove_resource_format_saver(Ref<ResourceFormatSaver> p_format_saver);
	static int get_saver_count() { return saver_count; }
	// Null outside 0 .. count - 1.
	static Ref<ResourceFormatSaver> get_saver(int p_index);

	static void set_timestamp_on_save(bool p_timestamp) { timestamp_on_save = p_timestamp; }
	static bool get_timestamp_on_save() { return timestamp_on_save; }

	static void set_save_callback(ResourceSavedCallback p_callback);

	// Savers supplied by scripts. Adding loads the script, makes an object
	// of its native base (which must derive from ResourceFormatSaver),
	// attaches the script and registers it at the back; false when the path
	// already has a saver or any step fails.
	static bool add_custom_resource_format_saver(const String &p_script_path);
	// Removes the registered saver whose script has the path.
	static void remove_custom_resource_format_saver(const String &p_script_path);
	// Every global script class whose native base is ResourceFormatSaver.
	static void add_custom_savers();
	// Removes every registered saver that has a script instance.
	static void remove_custom_savers();

	// Shut-down: releases every slot.
	static void finalize();
};

#endif // RESOURCE_SAVER_H
