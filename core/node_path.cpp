#include "core/node_path.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

void NodePath::_update_hash_cache() const {
	uint32_t h = data->absolute ? 1 : 0;
	const int pc = data->path.size();
	const StringName *sn = data->path.ptr();
	for (int i = 0; i < pc; i++) {
		h = h ^ sn[i].hash();
	}
	const int spc = data->subpath.size();
	const StringName *ssn = data->subpath.ptr();
	for (int i = 0; i < spc; i++) {
		h = h ^ ssn[i].hash();
	}

	data->hash_cache_valid = true;
	data->hash_cache = h;
}

void NodePath::prepend_period() {
	if (data && data->path.size() && data->path[0].operator String() != ".") {
		_make_unique();
		data->path.insert(0, StringName("."));
		data->hash_cache_valid = false;
	}
}

bool NodePath::is_absolute() const {
	if (!data) {
		return false;
	}
	return data->absolute;
}

int NodePath::get_name_count() const {
	if (!data) {
		return 0;
	}
	return data->path.size();
}

StringName NodePath::get_name(int p_idx) const {
	ERR_FAIL_COND_V(!data, StringName());
	ERR_FAIL_INDEX_V(p_idx, data->path.size(), StringName());
	return data->path[p_idx];
}

int NodePath::get_subname_count() const {
	if (!data) {
		return 0;
	}
	return data->subpath.size();
}

StringName NodePath::get_subname(int p_idx) const {
	ERR_FAIL_COND_V(!data, StringName());
	ERR_FAIL_INDEX_V(p_idx, data->subpath.size(), StringName());
	return data->subpath[p_idx];
}

void NodePath::unref() {
	if (data && data->refcount.unref()) {
		memdelete(data);
	}
	data = nullptr;
}

void NodePath::_make_unique() {
	if (!data || data->refcount.get() == 1) {
		return;
	}
	Data *copy = memnew(Data);
	copy->refcount.init();
	copy->path = data->path;
	copy->subpath = data->subpath;
	copy->concatenated_subpath = data->concatenated_subpath;
	copy->absolute = data->absolute;
	copy->hash_cache_valid = data->hash_cache_valid;
	copy->hash_cache = data->hash_cache;
	unref();
	data = copy;
}

bool NodePath::operator==(const NodePath &p_path) const {
	if (data == p_path.data) {
		return true;
	}

	if (!data || !p_path.data) {
		return false;
	}

	if (data->absolute != p_path.data->absolute) {
		return false;
	}

	const int path_size = data->path.size();
	if (path_size != p_path.data->path.size()) {
		return false;
	}

	const int subpath_size = data->subpath.size();
	if (subpath_size != p_path.data->subpath.size()) {
		return false;
	}

	const StringName *l_path_ptr = data->path.ptr();
	const StringName *r_path_ptr = p_path.data->path.ptr();
	for (int i = 0; i < path_size; i++) {
		if (l_path_ptr[i] != r_path_ptr[i]) {
			return false;
		}
	}

	const StringName *l_subpath_ptr = data->subpath.ptr();
	const StringName *r_subpath_ptr = p_path.data->subpath.ptr();
	for (int i = 0; i < subpath_size; i++) {
		if (l_subpath_ptr[i] != r_subpath_ptr[i]) {
			return false;
		}
	}

	return true;
}

bool NodePath::operator!=(const NodePath &p_path) const {
	return (!(*this == p_path));
}

void NodePath::operator=(const NodePath &p_path) {
	if (this == &p_path) {
		return;
	}

	unref();

	if (p_path.data && p_path.data->refcount.ref()) {
		data = p_path.data;
	}
}

NodePath::operator String() const {
	if (!data) {
		return String();
	}

	String ret;
	if (data->absolute) {
		ret = "/";
	}

	for (int i = 0; i < data->path.size(); i++) {
		if (i > 0) {
			ret += "/";
		}
		ret += data->path[i].operator String();
	}

	for (int i = 0; i < data->subpath.size(); i++) {
		ret += ":";
		ret += data->subpath[i].operator String();
	}

	return ret;
}

NodePath::NodePath(const NodePath &p_path) {
	if (p_path.data && p_path.data->refcount.ref()) {
		data = p_path.data;
	}
}

Vector<StringName> NodePath::get_names() const {
	if (data) {
		return data->path;
	}
	return Vector<StringName>();
}

Vector<StringName> NodePath::get_subnames() const {
	if (data) {
		return data->subpath;
	}
	return Vector<StringName>();
}

StringName NodePath::get_concatenated_subnames() const {
	ERR_FAIL_COND_V(!data, StringName());

	if (!data->concatenated_subpath) {
		const int spc = data->subpath.size();
		String concatenated;
		const StringName *ssn = data->subpath.ptr();
		for (int i = 0; i < spc; i++) {
			if (i > 0) {
				concatenated += ":";
			}
			concatenated += ssn[i].operator String();
		}
		data->concatenated_subpath = concatenated;
	}
	return data->concatenated_subpath;
}

NodePath NodePath::rel_path_to(const NodePath &p_np) const {
	ERR_FAIL_COND_V(!is_absolute(), NodePath());
	ERR_FAIL_COND_V(!p_np.is_absolute(), NodePath());

	Vector<StringName> src_dirs = get_names();
	Vector<StringName> dst_dirs = p_np.get_names();

	int common_parent = 0;
	while (common_parent < src_dirs.size() && common_parent < dst_dirs.size() &&
	       src_dirs[common_parent] == dst_dirs[common_parent]) {
		common_parent++;
	}

	Vector<StringName> relpath;
	const StringName up("..");
	for (int i = common_parent; i < src_dirs.size(); i++) {
		relpath.push_back(up);
	}
	for (int i = common_parent; i < dst_dirs.size(); i++) {
		relpath.push_back(dst_dirs[i]);
	}

	if (relpath.size() == 0) {
		relpath.push_back(StringName("."));
	}

	return NodePath(relpath, p_np.get_subnames(), false);
}

NodePath NodePath::get_as_property_path() const {
	if (!data || !data->path.size()) {
		return *this;
	}

	String initial_subpath = data->path[0].operator String();
	for (int i = 1; i < data->path.size(); i++) {
		initial_subpath += "/";
		initial_subpath += data->path[i].operator String();
	}

	Vector<StringName> new_path = data->subpath;
	new_path.insert(0, StringName(initial_subpath));

	return NodePath(Vector<StringName>(), new_path, false);
}

NodePath::NodePath(const Vector<StringName> &p_path, bool p_absolute) {
	if (p_path.size() == 0) {
		return;
	}

	data = memnew(Data);
	data->refcount.init();
	data->absolute = p_absolute;
	data->path = p_path;
	data->hash_cache_valid = false;
}

NodePath::NodePath(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute) {
	if (p_path.size() == 0 && p_subpath.size() == 0) {
		return;
	}

	data = memnew(Data);
	data->refcount.init();
	data->absolute = p_absolute;
	data->path = p_path;
	data->subpath = p_subpath;
	data->hash_cache_valid = false;
}

void NodePath::simplify() {
	if (!data) {
		return;
	}
	_make_unique();

	for (int i = 0; i < data->path.size(); ++i) {
		if (data->path.size() == 1) {
			break;
		}
		if (data->path[i].operator String() == ".") {
			data->path.remove(i);
			i--;
		} else if (i > 0 && data->path[i].operator String() == ".." && data->path[i - 1].operator String() != "." && data->path[i - 1].operator String() != "..") {
			// The name and the ".." that leaves it cancel out.
			data->path.remove(i - 1);
			data->path.remove(i - 1);
			i -= 2;
			if (data->path.size() == 0) {
				data->path.push_back(StringName("."));
				break;
			}
		}
	}
	data->hash_cache_valid = false;
}

NodePath NodePath::simplified() const {
	NodePath np = *this;
	np.simplify();
	return np;
}

NodePath::NodePath(const String &p_path) {
	if (p_path.length() == 0) {
		return;
	}

	const String path = p_path;
	const int len = path.length();
	const CharType *chars = path.ptr();
	Vector<StringName> subpath;

	const bool absolute = (chars[0] == '/');
	int node_end = len; // The node part ends at the first ":".

	const int first_colon = path.find_char(':');
	if (first_colon >= 0 && first_colon < len) {
		node_end = first_colon;
		int from = first_colon + 1;
		// Position len is the end of the text: it closes the last subname.
		for (int i = from; i <= len; i++) {
			if (i == len || chars[i] == ':') {
				if (i == from) {
					if (i == len) {
						continue; // A trailing ":" is allowed.
					}
					ERR_FAIL_MSG("Invalid NodePath '" + p_path + "'.");
				}
				subpath.push_back(StringName(path.substr(from, i - from)));
				from = i + 1;
			}
		}
	}

	const int start = absolute ? 1 : 0;

	int slices = 0;
	bool last_is_slash = true;
	for (int i = start; i < node_end; i++) {
		if (chars[i] == '/') {
			last_is_slash = true;
		} else {
			if (last_is_slash) {
				slices++;
			}
			last_is_slash = false;
		}
	}

	if (slices == 0 && !absolute && !subpath.size()) {
		return;
	}

	data = memnew(Data);
	data->refcount.init();
	data->absolute = absolute;
	data->subpath = subpath;
	data->hash_cache_valid = false;

	if (slices == 0) {
		return;
	}
	data->path.resize(slices);
	last_is_slash = true;
	int from = start;
	int slice = 0;

	for (int i = start; i <= node_end; i++) {
		if (i == node_end || chars[i] == '/') {
			if (!last_is_slash) {
				String name = path.substr(from, i - from);
				ERR_FAIL_INDEX(slice, data->path.size());
				data->path.write[slice++] = name;
			}
			from = i + 1;
			last_is_slash = true;
		} else {
			last_is_slash = false;
		}
	}
}

bool NodePath::is_empty() const {
	return !data;
}

NodePath::~NodePath() {
	unref();
}
