// Control's look: its theme and theme owner, the per-item overrides, the
// lookups through owners, the project theme and the default theme, the
// propagation of theme changes, and the "custom_*/" override properties.

#include "scene/gui/control.h"

#include "core/os/rw_lock.h"

static const StringName &_theme_changed_name() {
	static const StringName name = StaticCString::create("_theme_changed");
	return name;
}

static const StringName &_changed_name() {
	static const StringName name = StaticCString::create("changed");
	return name;
}

static const StringName &_override_changed_name() {
	static const StringName name = StaticCString::create("_override_changed");
	return name;
}

// The theme types one lookup tries, in order. The entries point at names
// that outlive the lookup (the caller's type, the control's variation, the
// variation bases a theme holds, the class records' names), so building the
// list copies no name and, for the usual lengths, allocates nothing.
class Control::ThemeTypeList {
	static const uint32_t INLINE_SIZE = 16;
	const StringName *inline_types[INLINE_SIZE];
	LocalVector<const StringName *> more;
	uint32_t count = 0;

public:
	void push_back(const StringName *p_type) {
		if (count < INLINE_SIZE) {
			inline_types[count] = p_type;
		} else {
			more.push_back(p_type);
		}
		count++;
	}
	uint32_t size() const { return count; }
	const StringName &operator[](uint32_t p_index) const {
		return p_index < INLINE_SIZE ? *inline_types[p_index] : *more[p_index - INLINE_SIZE];
	}
	bool has(const StringName &p_type) const {
		for (uint32_t i = 0; i < count; i++) {
			if ((*this)[i] == p_type) {
				return true;
			}
		}
		return false;
	}
};

// The class records never move and stay until the registry is cleared, so
// a record found once can be kept, and its parent chain walked unlocked.
static const ClassDB::ClassInfo *_find_class_record(const StringName &p_class) {
	RWLockRead read_lock(ClassDB::lock);
	return ClassDB::classes.getptr(p_class);
}

// The type and its engine ancestors up to Object; a name that is no class
// stands alone.
static void _append_class_chain(const ClassDB::ClassInfo *p_record, const StringName &p_type, Control::ThemeTypeList &r_list) {
	if (!p_record) {
		r_list.push_back(&p_type);
		return;
	}
	const ClassDB::ClassInfo *last = p_record;
	for (const ClassDB::ClassInfo *record = p_record; record; record = record->inherits_ptr) {
		r_list.push_back(&record->name);
		last = record;
	}
	// A parent the registry refused to link still names the end of the chain.
	if (last->inherits != StringName()) {
		r_list.push_back(&last->inherits);
	}
}

// A variation, then its bases as `p_theme` declares them, stopping before
// `p_base_type`, at a type that is no variation, or at a name already listed
// (bases that form a cycle).
static void _append_variation_chain(const Theme *p_theme, const StringName &p_base_type, const StringName &p_variation, Control::ThemeTypeList &r_list) {
	const StringName *variation = &p_variation;
	while (variation && *variation != StringName()) {
		if (r_list.has(*variation)) {
			break;
		}
		r_list.push_back(variation);
		variation = p_theme ? p_theme->get_type_variation_base_ptr(*variation) : nullptr;
		if (variation && *variation == p_base_type) {
			break;
		}
	}
}

// The item kinds: how a theme answers for one, and the value when no theme
// can (no default theme).
namespace {

struct IconKind {
	typedef Ref<Texture> Value;
	static bool has(const Theme *p_theme, const StringName &p_name, const StringName &p_type) { return p_theme->has_icon(p_name, p_type); }
	static Value get(const Theme *p_theme, const StringName &p_name, const StringName &p_type) { return p_theme->get_icon(p_name, p_type); }
	static Value fallback() { return Theme::get_default_icon(); }
};

struct StyleBoxKind {
	typedef Ref<StyleBox> Value;
	static bool has(const Theme *p_theme, const StringName &p_name, const StringName &p_type) { return p_theme->has_stylebox(p_name, p_type); }
	static Value get(const Theme *p_theme, const StringName &p_name, const StringName &p_type) { return p_theme->get_stylebox(p_name, p_type); }
	static Value fallback() { return Theme::get_default_style(); }
};

struct FontKind {
	typedef Ref<Font> Value;
	static bool has(const Theme *p_theme, const StringName &p_name, const StringName &p_type) { return p_theme->has_font(p_name, p_type); }
	static Value get(const Theme *p_theme, const StringName &p_name, const StringName &p_type) { return p_theme->get_font(p_name, p_type); }
	static Value fallback() { return Theme::get_default_font(); }
};

struct ColorKind {
	typedef Color Value;
	static bool has(const Theme *p_theme, const StringName &p_name, const StringName &p_type) { return p_theme->has_color(p_name, p_type); }
	static Value get(const Theme *p_theme, const StringName &p_name, const StringName &p_type) { return p_theme->get_color(p_name, p_type); }
	static Value fallback() { return Color(0, 0, 0, 1); }
};

struct ConstantKind {
	typedef int Value;
	static bool has(const Theme *p_theme, const StringName &p_name, const StringName &p_type) { return p_theme->has_constant(p_name, p_type); }
	static Value get(const Theme *p_theme, const StringName &p_name, const StringName &p_type) { return p_theme->get_constant(p_name, p_type); }
	static Value fallback() { return 0; }
};

struct ShaderKind {
	typedef Ref<Theme::Shader> Value;
	static bool has(const Theme *p_theme, const StringName &p_name, const StringName &p_type) { return p_theme->has_shader(p_name, p_type); }
	static Value get(const Theme *p_theme, const StringName &p_name, const StringName &p_type) { return p_theme->get_shader(p_name, p_type); }
	static Value fallback() { return Value(); }
};

template <class T>
T _theme_value(const Variant &p_value) {
	return T(RefPtr(p_value));
}
template <>
Color _theme_value<Color>(const Variant &p_value) {
	return p_value;
}
template <>
int _theme_value<int>(const Variant &p_value) {
	return p_value;
}

// A kind chosen at run time, for the generic walk scripts and tools use.
template <class T>
struct DataTypeKind {
	typedef T Value;
	Theme::DataType data_type;
	bool has(const Theme *p_theme, const StringName &p_name, const StringName &p_type) const { return p_theme->has_theme_item(data_type, p_name, p_type); }
	Value get(const Theme *p_theme, const StringName &p_name, const StringName &p_type) const { return _theme_value<T>(p_theme->get_theme_item(data_type, p_name, p_type)); }
	Value fallback() const {
		switch (data_type) {
			case Theme::DATA_TYPE_COLOR:
				return _theme_value<T>(Color(0, 0, 0, 1));
			case Theme::DATA_TYPE_FONT:
				return _theme_value<T>(RefPtr(Theme::get_default_font()));
			case Theme::DATA_TYPE_ICON:
				return _theme_value<T>(RefPtr(Theme::get_default_icon()));
			case Theme::DATA_TYPE_STYLEBOX:
				return _theme_value<T>(RefPtr(Theme::get_default_style()));
			default:
				return _theme_value<T>(0);
		}
	}
};

template <class K>
bool _find_in_theme(const Theme *p_theme, const K &p_kind, const StringName &p_name, const Control::ThemeTypeList &p_types, const StringName **r_type) {
	for (uint32_t i = 0; i < p_types.size(); i++) {
		if (p_kind.has(p_theme, p_name, p_types[i])) {
			*r_type = &p_types[i];
			return true;
		}
	}
	return false;
}

} // namespace

// --- theme owner ---

void Control::_set_theme_owner(Control *p_owner) {
	data.theme_owner = p_owner;
	data.theme_owner_id = p_owner ? p_owner->get_instance_id() : 0;
}

Control *Control::_get_valid_theme_owner() const {
	// The owner is this control or one above it. A subtree taken out below a
	// canvas item that is not a control keeps an owner that is neither, and
	// that may since have been freed: it counts as none. Only live ancestors
	// are read, never the stored pointer, until one of them is the owner.
	if (!data.theme_owner_id) {
		return nullptr;
	}
	for (const Node *n = this; n; n = n->get_parent()) {
		if (n->get_instance_id() == data.theme_owner_id) {
			return data.theme_owner;
		}
	}
	return nullptr;
}

void Control::_inherit_theme_owner(const Control *p_from) {
	if (data.theme.is_valid() || !p_from) {
		return;
	}
	Control *owner = p_from->_get_valid_theme_owner();
	if (owner) {
		_set_theme_owner(owner);
		notification(NOTIFICATION_THEME_CHANGED);
	}
}

void Control::_propagate_theme_changed(CanvasItem *p_at, Control *p_owner, bool p_assign) {
	Control *c = Object::cast_to<Control>(p_at);
	// A control with a theme of its own shields its subtree.
	if (c && c != p_owner && c->data.theme.is_valid()) {
		return;
	}
	// Notifications may change the children: the count is read afresh.
	for (int i = 0; i < p_at->get_child_count(); i++) {
		CanvasItem *child = Object::cast_to<CanvasItem>(p_at->get_child(i));
		if (child) {
			_propagate_theme_changed(child, p_owner, p_assign);
		}
	}
	if (c) {
		if (p_assign) {
			c->_set_theme_owner(p_owner);
		}
		c->notification(NOTIFICATION_THEME_CHANGED);
	}
}

void Control::set_theme(const Ref<Theme> &p_theme) {
	if (data.theme == p_theme) {
		return;
	}
	const StringName &changed = _changed_name();
	if (data.theme.is_valid()) {
		data.theme->disconnect(changed, this, _theme_changed_name());
	}
	data.theme = p_theme;

	Control *owner = nullptr;
	if (p_theme.is_valid()) {
		owner = this;
	} else {
		const Control *parent = Object::cast_to<Control>(get_parent());
		owner = parent ? parent->_get_valid_theme_owner() : nullptr;
	}
	_propagate_theme_changed(this, owner, true);

	if (p_theme.is_valid()) {
		p_theme->connect(changed, this, _theme_changed_name(), Vector<Variant>(), CONNECT_DEFERRED);
	}
}

void Control::set_theme_type_variation(const StringName &p_theme_type) {
	data.theme_type_variation = p_theme_type;
	_propagate_theme_changed(this, _get_valid_theme_owner(), true);
}

void Control::_theme_changed() {
	_propagate_theme_changed(this, this, false);
}

void Control::_override_changed() {
	notification(NOTIFICATION_THEME_CHANGED);
	minimum_size_changed();
}

// --- overrides ---

template <class T>
void Control::_add_resource_override(HashMap<StringName, Ref<T>> &p_overrides, const StringName &p_name, const Ref<T> &p_value) {
	// A copy: the caller may hand in the held reference itself.
	const Ref<T> value = p_value;
	const StringName &changed = _changed_name();
	const Ref<T> *held = p_overrides.getptr(p_name);
	if (held) {
		// Counted: the resource stays connected while held under another name.
		(*held)->disconnect(changed, this, _override_changed_name());
	}
	if (value.is_null()) {
		p_overrides.erase(p_name);
	} else {
		p_overrides[p_name] = value;
		value->connect(changed, this, _override_changed_name(), Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
	}
	notification(NOTIFICATION_THEME_CHANGED);
}

template <class T>
void Control::_remove_resource_override(HashMap<StringName, Ref<T>> &p_overrides, const StringName &p_name) {
	const Ref<T> *held = p_overrides.getptr(p_name);
	if (held) {
		(*held)->disconnect(_changed_name(), this, _override_changed_name());
		p_overrides.erase(p_name);
	}
	notification(NOTIFICATION_THEME_CHANGED);
}

void Control::add_icon_override(const StringName &p_name, const Ref<Texture> &p_icon) {
	_add_resource_override(data.icon_override, p_name, p_icon);
}

void Control::add_shader_override(const StringName &p_name, const Ref<Theme::Shader> &p_shader) {
	_add_resource_override(data.shader_override, p_name, p_shader);
}

void Control::add_style_override(const StringName &p_name, const Ref<StyleBox> &p_style) {
	_add_resource_override(data.style_override, p_name, p_style);
}

void Control::add_font_override(const StringName &p_name, const Ref<Font> &p_font) {
	_add_resource_override(data.font_override, p_name, p_font);
}

void Control::add_color_override(const StringName &p_name, const Color &p_color) {
	data.color_override[p_name] = p_color;
	notification(NOTIFICATION_THEME_CHANGED);
}

void Control::add_constant_override(const StringName &p_name, int p_constant) {
	data.constant_override[p_name] = p_constant;
	notification(NOTIFICATION_THEME_CHANGED);
}

void Control::remove_icon_override(const StringName &p_name) {
	_remove_resource_override(data.icon_override, p_name);
}

void Control::remove_shader_override(const StringName &p_name) {
	_remove_resource_override(data.shader_override, p_name);
}

void Control::remove_stylebox_override(const StringName &p_name) {
	_remove_resource_override(data.style_override, p_name);
}

void Control::remove_font_override(const StringName &p_name) {
	_remove_resource_override(data.font_override, p_name);
}

void Control::remove_color_override(const StringName &p_name) {
	data.color_override.erase(p_name);
	notification(NOTIFICATION_THEME_CHANGED);
}

void Control::remove_constant_override(const StringName &p_name) {
	data.constant_override.erase(p_name);
	notification(NOTIFICATION_THEME_CHANGED);
}

// --- lookups ---

const ClassDB::ClassInfo *Control::_get_class_record() const {
	if (!data.class_record) {
		data.class_record = _find_class_record(get_class_name());
	}
	return data.class_record;
}

void Control::_build_theme_type_list(const StringName &p_theme_type, ThemeTypeList &r_list) const {
	const StringName &class_name = get_class_name();
	if (p_theme_type == StringName() || p_theme_type == class_name || p_theme_type == data.theme_type_variation) {
		// The project theme declares the variation chain when it knows the
		// variation; otherwise the default theme does.
		const Theme *chain_theme = Theme::get_default_ptr();
		const Theme *project = Theme::get_project_default_ptr();
		if (project) {
			const StringName *base = project->get_type_variation_base_ptr(data.theme_type_variation);
			if (base && *base != StringName()) {
				chain_theme = project;
			}
		}
		_append_variation_chain(chain_theme, class_name, data.theme_type_variation, r_list);
		_append_class_chain(_get_class_record(), class_name, r_list);
	} else {
		_append_class_chain(_find_class_record(p_theme_type), p_theme_type, r_list);
	}
}

template <class F>
const Theme *Control::_find_owner_theme(const Control *p_theme_owner, const F &p_accept) {
	// Each owner, then the owner of its parent control.
	for (const Control *owner = p_theme_owner; owner;) {
		const Theme *theme = owner->data.theme.ptr();
		if (theme && p_accept(theme)) {
			return theme;
		}
		const Control *parent = Object::cast_to<Control>(owner->get_parent());
		owner = parent ? parent->_get_valid_theme_owner() : nullptr;
	}
	return nullptr;
}

template <class K>
const Theme *Control::_find_theme_item(const Control *p_theme_owner, const K &p_kind, const StringName &p_name, const ThemeTypeList &p_types, const StringName **r_type) {
	// Every type in the nearest owner's theme before any in the next theme.
	const Theme *theme = _find_owner_theme(p_theme_owner, [&](const Theme *p_theme) { return _find_in_theme(p_theme, p_kind, p_name, p_types, r_type); });
	if (theme) {
		return theme;
	}
	const Theme *project = Theme::get_project_default_ptr();
	if (project && _find_in_theme(project, p_kind, p_name, p_types, r_type)) {
		return project;
	}
	const Theme *default_theme = Theme::get_default_ptr();
	if (default_theme && _find_in_theme(default_theme, p_kind, p_name, p_types, r_type)) {
		return default_theme;
	}
	return nullptr;
}

template <class K>
typename K::Value Control::_get_theme_item_in_types(const Control *p_theme_owner, const K &p_kind, const StringName &p_name, const ThemeTypeList &p_types) {
	const StringName *type = nullptr;
	const Theme *theme = _find_theme_item(p_theme_owner, p_kind, p_name, p_types, &type);
	if (theme) {
		return p_kind.get(theme, p_name, *type);
	}
	// Nobody holds it: the default theme's answer for the first type, which
	// is the kind's default.
	const Theme *default_theme = Theme::get_default_ptr();
	return default_theme ? p_kind.get(default_theme, p_name, p_types[0]) : p_kind.fallback();
}

template <class K>
typename K::Value Control::_get_theme_item(const HashMap<StringName, typename K::Value> &p_overrides, const StringName &p_name, const StringName &p_theme_type) const {
	if (p_theme_type == StringName() || p_theme_type == get_class_name() || p_theme_type == data.theme_type_variation) {
		const typename K::Value *held = p_overrides.getptr(p_name);
		if (held) {
			return *held;
		}
	}
	ThemeTypeList types;
	_build_theme_type_list(p_theme_type, types);
	return _get_theme_item_in_types(_get_valid_theme_owner(), K(), p_name, types);
}

template <class K>
bool Control::_has_theme_item(const HashMap<StringName, typename K::Value> &p_overrides, const StringName &p_name, const StringName &p_theme_type) const {
	if (p_theme_type == StringName() || p_theme_type == get_class_name() || p_theme_type == data.theme_type_variation) {
		if (p_overrides.has(p_name)) {
			return true;
		}
	}
	ThemeTypeList types;
	_build_theme_type_list(p_theme_type, types);
	const StringName *type = nullptr;
	return _find_theme_item(_get_valid_theme_owner(), K(), p_name, types, &type) != nullptr;
}

Ref<Texture> Control::get_icon(const StringName &p_name, const StringName &p_theme_type) const {
	return _get_theme_item<IconKind>(data.icon_override, p_name, p_theme_type);
}

Ref<StyleBox> Control::get_stylebox(const StringName &p_name, const StringName &p_theme_type) const {
	return _get_theme_item<StyleBoxKind>(data.style_override, p_name, p_theme_type);
}

Ref<Font> Control::get_font(const StringName &p_name, const StringName &p_theme_type) const {
	return _get_theme_item<FontKind>(data.font_override, p_name, p_theme_type);
}

Color Control::get_color(const StringName &p_name, const StringName &p_theme_type) const {
	return _get_theme_item<ColorKind>(data.color_override, p_name, p_theme_type);
}

int Control::get_constant(const StringName &p_name, const StringName &p_theme_type) const {
	return _get_theme_item<ConstantKind>(data.constant_override, p_name, p_theme_type);
}

bool Control::has_icon(const StringName &p_name, const StringName &p_theme_type) const {
	return _has_theme_item<IconKind>(data.icon_override, p_name, p_theme_type);
}

bool Control::has_stylebox(const StringName &p_name, const StringName &p_theme_type) const {
	return _has_theme_item<StyleBoxKind>(data.style_override, p_name, p_theme_type);
}

bool Control::has_font(const StringName &p_name, const StringName &p_theme_type) const {
	return _has_theme_item<FontKind>(data.font_override, p_name, p_theme_type);
}

bool Control::has_color(const StringName &p_name, const StringName &p_theme_type) const {
	return _has_theme_item<ColorKind>(data.color_override, p_name, p_theme_type);
}

bool Control::has_constant(const StringName &p_name, const StringName &p_theme_type) const {
	return _has_theme_item<ConstantKind>(data.constant_override, p_name, p_theme_type);
}

// Shaders have no variation chain: the owners try the type and its class
// ancestors, the project and default themes the type alone.
const Theme *Control::_find_shader_theme(const StringName &p_name, const StringName &p_type, const ThemeTypeList &p_types, const StringName **r_type) const {
	const Theme *theme = _find_owner_theme(_get_valid_theme_owner(), [&](const Theme *p_theme) { return _find_in_theme(p_theme, ShaderKind(), p_name, p_types, r_type); });
	if (theme) {
		return theme;
	}
	*r_type = &p_type;
	const Theme *project = Theme::get_project_default_ptr();
	if (project && project->has_shader(p_name, p_type)) {
		return project;
	}
	const Theme *default_theme = Theme::get_default_ptr();
	if (default_theme && default_theme->has_shader(p_name, p_type)) {
		return default_theme;
	}
	return nullptr;
}

Ref<Theme::Shader> Control::get_shader(const StringName &p_name, const StringName &p_theme_type) const {
	const StringName &class_name = get_class_name();
	const bool own_class = p_theme_type == StringName() || p_theme_type == class_name;
	if (own_class) {
		const Ref<Theme::Shader> *held = data.shader_override.getptr(p_name);
		if (held) {
			return *held;
		}
	}
	const StringName &type = own_class ? class_name : p_theme_type;
	ThemeTypeList types;
	_append_class_chain(own_class ? _get_class_record() : _find_class_record(type), type, types);
	const StringName *found = nullptr;
	const Theme *theme = _find_shader_theme(p_name, type, types, &found);
	return theme ? theme->get_shader(p_name, *found) : Ref<Theme::Shader>();
}

bool Control::has_shader(const StringName &p_name, const StringName &p_theme_type) const {
	const StringName &class_name = get_class_name();
	const bool own_class = p_theme_type == StringName() || p_theme_type == class_name;
	if (own_class && data.shader_override.has(p_name)) {
		return true;
	}
	const StringName &type = own_class ? class_name : p_theme_type;
	ThemeTypeList types;
	_append_class_chain(own_class ? _get_class_record() : _find_class_record(type), type, types);
	const StringName *found = nullptr;
	return _find_shader_theme(p_name, type, types, &found) != nullptr;
}

Ref<Font> Control::get_theme_default_font() const {
	const Theme *theme = _find_owner_theme(_get_valid_theme_owner(), [](const Theme *p_theme) { return p_theme->has_default_theme_font(); });
	if (theme) {
		return theme->get_default_theme_font();
	}
	const Theme *project = Theme::get_project_default_ptr();
	if (project && project->has_default_theme_font()) {
		return project->get_default_theme_font();
	}
	const Theme *default_theme = Theme::get_default_ptr();
	return default_theme ? default_theme->get_default_theme_font() : Ref<Font>();
}
template <class T>
T Control::get_theme_item_in_types(Control *p_theme_owner, Theme::DataType p_data_type, const StringName &p_name, const List<StringName> &p_theme_types) {
	ERR_FAIL_COND_V_MSG(p_theme_types.size() == 0, T(), "At least one theme type must be specified.");
	const DataTypeKind<T> kind = { p_data_type };
	ThemeTypeList types;
	for (const List<StringName>::Element *E = p_theme_types.front(); E; E = E->next()) {
		types.push_back(&E->get());
	}
	return _get_theme_item_in_types(p_theme_owner, kind, p_name, types);
}

template Ref<Texture> Control::get_theme_item_in_types<Ref<Texture>>(Control *, Theme::DataType, const StringName &, const List<StringName> &);
template Ref<StyleBox> Control::get_theme_item_in_types<Ref<StyleBox>>(Control *, Theme::DataType, const StringName &, const List<StringName> &);
template Ref<Font> Control::get_theme_item_in_types<Ref<Font>>(Control *, Theme::DataType, const StringName &, const List<StringName> &);
template Color Control::get_theme_item_in_types<Color>(Control *, Theme::DataType, const StringName &, const List<StringName> &);
template int Control::get_theme_item_in_types<int>(Control *, Theme::DataType, const StringName &, const List<StringName> &);

bool Control::has_theme_item_in_types(Control *p_theme_owner, Theme::DataType p_data_type, const StringName &p_name, const List<StringName> &p_theme_types) {
	ERR_FAIL_COND_V_MSG(p_theme_types.size() == 0, false, "At least one theme type must be specified.");
	ThemeTypeList types;
	for (const List<StringName>::Element *E = p_theme_types.front(); E; E = E->next()) {
		types.push_back(&E->get());
	}
	const DataTypeKind<Variant> kind = { p_data_type };
	const StringName *type = nullptr;
	return _find_theme_item(p_theme_owner, kind, p_name, types, &type) != nullptr;
}

// --- override properties ---

namespace {

// The prefixes in the order the property handlers try them.
enum OverrideKind {
	OVERRIDE_ICON,
	OVERRIDE_SHADER,
	OVERRIDE_STYLE,
	OVERRIDE_FONT,
	OVERRIDE_COLOR,
	OVERRIDE_CONSTANT,
	OVERRIDE_MAX
};

const char *const override_prefixes[OVERRIDE_MAX] = {
	"custom_icons/",
	"custom_shaders/",
	"custom_styles/",
	"custom_fonts/",
	"custom_colors/",
	"custom_constants/",
};

// The kind a property name stands for, with its item name (the second
// piece of the name split at "/"); OVERRIDE_MAX when it stands for none.
OverrideKind _parse_override_property(const StringName &p_name, StringName &r_item) {
	const String name = p_name;
	if (!name.begins_with("custom")) {
		return OVERRIDE_MAX;
	}
	for (int i = 0; i < OVERRIDE_MAX; i++) {
		if (name.begins_with(override_prefixes[i])) {
			r_item = name.get_slicec('/', 1);
			return OverrideKind(i);
		}
	}
	return OVERRIDE_MAX;
}

template <class T>
Variant _override_value(const HashMap<StringName, Ref<T>> &p_overrides, const StringName &p_item) {
	const Ref<T> *held = p_overrides.getptr(p_item);
	return held ? Variant(RefPtr(*held)) : Variant();
}

template <class T>
Variant _override_value(const HashMap<StringName, T> &p_overrides, const StringName &p_item) {
	const T *held = p_overrides.getptr(p_item);
	return held ? Variant(*held) : Variant();
}

} // namespace

bool Control::_set(const StringName &p_name, const Variant &p_value) {
	StringName item;
	const OverrideKind kind = _parse_override_property(p_name, item);
	if (kind == OVERRIDE_MAX) {
		return false;
	}
	if (p_value.get_type() == Variant::NIL) {
		switch (kind) {
			case OVERRIDE_ICON:
				remove_icon_override(item);
				break;
			case OVERRIDE_SHADER:
				remove_shader_override(item);
				break;
			case OVERRIDE_STYLE:
				remove_stylebox_override(item);
				break;
			case OVERRIDE_FONT:
				remove_font_override(item);
				break;
			case OVERRIDE_COLOR:
				remove_color_override(item);
				break;
			default:
				remove_constant_override(item);
				break;
		}
		return true;
	}
	// A value of another class becomes null, which removes the override.
	switch (kind) {
		case OVERRIDE_ICON:
			add_icon_override(item, Ref<Texture>(RefPtr(p_value)));
			break;
		case OVERRIDE_SHADER:
			add_shader_override(item, Ref<Theme::Shader>(RefPtr(p_value)));
			break;
		case OVERRIDE_STYLE:
			add_style_override(item, Ref<StyleBox>(RefPtr(p_value)));
			break;
		case OVERRIDE_FONT:
			add_font_override(item, Ref<Font>(RefPtr(p_value)));
			break;
		case OVERRIDE_COLOR:
			add_color_override(item, p_value);
			break;
		default:
			add_constant_override(item, p_value);
			break;
	}
	return true;
}

bool Control::_get(const StringName &p_name, Variant &r_ret) const {
	StringName item;
	switch (_parse_override_property(p_name, item)) {
		case OVERRIDE_ICON:
			r_ret = _override_value(data.icon_override, item);
			return true;
		case OVERRIDE_SHADER:
			r_ret = _override_value(data.shader_override, item);
			return true;
		case OVERRIDE_STYLE:
			r_ret = _override_value(data.style_override, item);
			return true;
		case OVERRIDE_FONT:
			r_ret = _override_value(data.font_override, item);
			return true;
		case OVERRIDE_COLOR:
			r_ret = _override_value(data.color_override, item);
			return true;
		case OVERRIDE_CONSTANT:
			r_ret = _override_value(data.constant_override, item);
			return true;
		default:
			return false;
	}
}

template <class T>
void Control::_list_override_properties(const List<StringName> &p_names, const HashMap<StringName, T> &p_overrides, const PropertyInfo &p_info, List<PropertyInfo> *p_list) {
	for (const List<StringName>::Element *E = p_names.front(); E; E = E->next()) {
		PropertyInfo info = p_info;
		info.name += E->get();
		// Only held overrides are stored; every item is offered checkable.
		info.usage = p_overrides.has(E->get()) ? PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_CHECKABLE | PROPERTY_USAGE_CHECKED : PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_CHECKABLE;
		p_list->push_back(info);
	}
}

void Control::_get_property_list(List<PropertyInfo> *p_list) const {
	const Ref<Theme> default_theme = Theme::get_default();
	p_list->push_back(PropertyInfo(Variant::NIL, "Theme Overrides", PROPERTY_HINT_NONE, "custom_", PROPERTY_USAGE_GROUP));
	if (default_theme.is_null()) {
		return;
	}
	// Only the items the default theme defines for exactly this class.
	const StringName &class_name = get_class_name();
	List<StringName> names;
	default_theme->get_color_list(class_name, &names);
	_list_override_properties(names, data.color_override, PropertyInfo(Variant::COLOR, override_prefixes[OVERRIDE_COLOR]), p_list);
	names.clear();
	default_theme->get_constant_list(class_name, &names);
	_list_override_properties(names, data.constant_override, PropertyInfo(Variant::INT, override_prefixes[OVERRIDE_CONSTANT], PROPERTY_HINT_RANGE, "-16384,16384"), p_list);
	names.clear();
	default_theme->get_font_list(class_name, &names);
	_list_override_properties(names, data.font_override, PropertyInfo(Variant::OBJECT, override_prefixes[OVERRIDE_FONT], PROPERTY_HINT_RESOURCE_TYPE, "Font"), p_list);
	names.clear();
	default_theme->get_icon_list(class_name, &names);
	_list_override_properties(names, data.icon_override, PropertyInfo(Variant::OBJECT, override_prefixes[OVERRIDE_ICON], PROPERTY_HINT_RESOURCE_TYPE, "Texture"), p_list);
	names.clear();
	default_theme->get_shader_list(class_name, &names);
	_list_override_properties(names, data.shader_override, PropertyInfo(Variant::OBJECT, override_prefixes[OVERRIDE_SHADER], PROPERTY_HINT_RESOURCE_TYPE, "Shader,VisualShader"), p_list);
	names.clear();
	default_theme->get_stylebox_list(class_name, &names);
	_list_override_properties(names, data.style_override, PropertyInfo(Variant::OBJECT, override_prefixes[OVERRIDE_STYLE], PROPERTY_HINT_RESOURCE_TYPE, "StyleBox"), p_list);
}

// Item and type names in code order, for people to pick from.
static Vector<String> _sorted_names(const List<StringName> &p_names) {
	Vector<String> sorted;
	for (const List<StringName>::Element *E = p_names.front(); E; E = E->next()) {
		sorted.push_back(E->get());
	}
	sorted.sort();
	return sorted;
}

void Control::_validate_property(PropertyInfo &p_property) const {
	CanvasItem::_validate_property(p_property);
	if (p_property.name != "theme_type_variation") {
		return;
	}
	// The variations the default and the project theme declare for this
	// class, offered as suggestions.
	List<StringName> names;
	const StringName &class_name = get_class_name();
	const Ref<Theme> default_theme = Theme::get_default();
	if (default_theme.is_valid()) {
		default_theme->get_type_variation_list(class_name, &names);
	}
	const Ref<Theme> project = Theme::get_project_default();
	if (project.is_valid()) {
		project->get_type_variation_list(class_name, &names);
	}
	// Each name once, each followed by a comma.
	const Vector<String> sorted = _sorted_names(names);
	String hint;
	for (int i = 0; i < sorted.size(); i++) {
		if (i == 0 || sorted[i] != sorted[i - 1]) {
			hint += sorted[i] + ",";
		}
	}
	p_property.hint_string = hint;
}

void Control::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	// Stand-in until editor layer: the quote character, "'" when the editor
	// setting "text_editor/completion/use_single_quotes" is on.
	const String quote = "\"";
	Node::get_argument_options(p_function, p_idx, r_options);

	const Ref<Theme> default_theme = Theme::get_default();
	if (p_idx != 0 || default_theme.is_null()) {
		return;
	}
	const String function = p_function;
	const StringName class_name = get_class();
	List<StringName> names;
	if (function == "add_color_override" || function == "has_color" || function == "has_color_override" || function == "get_color") {
		default_theme->get_color_list(class_name, &names);
	} else if (function == "add_stylebox_override" || function == "has_stylebox" || function == "has_stylebox_override" || function == "get_stylebox") {
		default_theme->get_stylebox_list(class_name, &names);
	} else if (function == "add_font_override" || function == "has_font" || function == "has_font_override" || function == "get_font") {
		default_theme->get_font_list(class_name, &names);
	} else if (function == "add_constant_override" || function == "has_constant" || function == "has_constant_override" || function == "get_constant") {
		default_theme->get_constant_list(class_name, &names);
	}
	const Vector<String> sorted = _sorted_names(names);
	for (int i = 0; i < sorted.size(); i++) {
		r_options->push_back(quote + sorted[i] + quote);
	}
}
