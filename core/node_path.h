#ifndef NODE_PATH_H
#define NODE_PATH_H

#include "core/safe_refcount.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/vector.h"

// A parsed path through the scene tree: node names separated by "/", an
// optional leading "/" (absolute), then subnames each introduced by ":"
// ("Sprite/Child:position:x"). Copies share one record; the editing
// operations give the edited handle a record of its own first.
class NodePath {
	struct Data {
		SafeRefCount refcount;
		Vector<StringName> path;
		Vector<StringName> subpath;
		StringName concatenated_subpath;
		bool absolute = false;
		bool hash_cache_valid = false;
		uint32_t hash_cache = 0;
	};

	Data *data = nullptr;

	void unref();
	void _update_hash_cache() const;
	// Makes this handle the only owner of its record before an edit, so that
	// copies keep the path they had.
	void _make_unique();

public:
	bool is_absolute() const;
	int get_name_count() const;
	StringName get_name(int p_idx) const;
	int get_subname_count() const;
	StringName get_subname(int p_idx) const;
	Vector<StringName> get_names() const;
	Vector<StringName> get_subnames() const;
	StringName get_concatenated_subnames() const;

	NodePath rel_path_to(const NodePath &p_np) const;
	NodePath get_as_property_path() const;

	void prepend_period();

	_FORCE_INLINE_ uint32_t hash() const {
		if (!data) {
			return 0;
		}
		if (!data->hash_cache_valid) {
			_update_hash_cache();
		}
		return data->hash_cache;
	}

	operator String() const;
	bool is_empty() const;

	bool operator==(const NodePath &p_path) const;
	bool operator!=(const NodePath &p_path) const;
	void operator=(const NodePath &p_path);

	void simplify();
	NodePath simplified() const;

	NodePath(const Vector<StringName> &p_path, bool p_absolute);
	NodePath(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute);
	NodePath(const NodePath &p_path);
	NodePath(const String &p_path);
	NodePath() {}
	~NodePath();
};

#endif // NODE_PATH_H
