#include "scene/resources/theme.h"

#include "core/class_db.h"
#include "core/set.h"

#include <type_traits>

Ref<Theme> Theme::default_theme;
Ref<Theme> Theme::project_default_theme;
Ref<Texture> Theme::default_icon;
Ref<StyleBox> Theme::default_style;
Ref<Font> Theme::default_font;

// The usage of a resource item's property: the text saver writes it also
// when it holds nothing, so an empty item loads back as an existing one.
static const uint32_t RESOURCE_ITEM_USAGE = PROPERTY_USAGE_DEFAULT | (1u << 14);

// The kinds whose resources the theme listens to: icons, style boxes and
// fonts. Shaders are held without a connection.
template <class T>
struct ThemeItemListens : std::false_type {};
template <>
struct ThemeItemListens<Ref<Texture>> : std::true_type {};
template <>
struct ThemeItemListens<Ref<StyleBox>> : std::true_type {};
template <>
struct ThemeItemListens<Ref<Font>> : std::true_type {};

static const StringName &_changed_signal() {
	static const StringName name = StaticCString::create("changed");
	return name;
}

static const StringName &_emit_method() {
	static const StringName name = StaticCString::create("_emit_theme_changed");
	return name;
}

void Theme::_connect_item(Resource *p_res) {
	p_res->connect(_changed_signal(), this, _emit_method(), Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
}

void Theme::_disconnect_item(Resource *p_res) {
	p_res->disconnect(_changed_signal(), this, _emit_method());
}

// --- name rules ---

bool Theme::is_valid_type_name(const String &p_name) {
	const int length = p_name.length();
	for (int i = 0; i < length; i++) {
		const CharType c = p_name[i];
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
			return false;
		}
	}
	return true;
}

bool Theme::is_valid_item_name(const String &p_name) {
	return !p_name.empty() && is_valid_type_name(p_name);
}

// --- the shared bodies of the per-kind operations ---

template <class T>
void Theme::_set_item(ItemMap<T> &p_map, const StringName &p_name, const StringName &p_theme_type, const T &p_value) {
	ERR_FAIL_COND_MSG(!is_valid_item_name(p_name), vformat("Invalid item name: '%s'", String(p_name)));
	ERR_FAIL_COND_MSG(!is_valid_type_name(p_theme_type), vformat("Invalid type name: '%s'", String(p_theme_type)));

	// Held by value: p_value may be the very slot being written.
	const T value = p_value;
	HashMap<StringName, T> &items = p_map[p_theme_type];
	T *slot = items.getptr(p_name);
	bool existed;
	if constexpr (ThemeItemListens<T>::value) {
		existed = slot && slot->is_valid();
		if (existed) {
			_disconnect_item(slot->ptr());
		}
	} else {
		existed = slot != nullptr;
	}

	if (slot) {
		*slot = value;
	} else {
		items.set(p_name, value);
	}

	if constexpr (ThemeItemListens<T>::value) {
		if (value.is_valid()) {
			_connect_item(value.ptr());
		}
	}
	_emit_theme_changed(!existed);
}

template <class T>
void Theme::_rename_item(ItemMap<T> &p_map, const char *p_kind, const StringName &p_old_name, const StringName &p_name, const StringName &p_theme_type) {
	ERR_FAIL_COND_MSG(!is_valid_item_name(p_name), vformat("Invalid item name: '%s'", String(p_name)));
	HashMap<StringName, T> *items = p_map.getptr(p_theme_type);
	const String prefix = "Cannot rename the " + String(p_kind) + " '" + String(p_old_name) + "' because ";
	ERR_FAIL_COND_MSG(!items, prefix + "the node type '" + String(p_theme_type) + "' does not exist.");
	ERR_FAIL_COND_MSG(items->has(p_name), prefix + "the new name '" + String(p_name) + "' already exists.");
	ERR_FAIL_COND_MSG(!items->has(p_old_name), prefix + "it does not exist.");

	// The connection stays: the resource keeps its one count for its slot.
	const T value = items->get(p_old_name);
	items->erase(p_old_name);
	items->set(p_name, value);
	_emit_theme_changed(true);
}

template <class T>
void Theme::_clear_item(ItemMap<T> &p_map, const char *p_kind, const StringName &p_name, const StringName &p_theme_type) {
	HashMap<StringName, T> *items = p_map.getptr(p_theme_type);
	const String prefix = "Cannot clear the " + String(p_kind) + " '" + String(p_name) + "' because ";
	ERR_FAIL_COND_MSG(!items, prefix + "the node type '" + String(p_theme_type) + "' does not exist.");
	T *slot = items->getptr(p_name);
	ERR_FAIL_COND_MSG(!slot, prefix + "it does not exist.");

	if constexpr (ThemeItemListens<T>::value) {
		if (slot->is_valid()) {
			_disconnect_item(slot->ptr());
		}
	}
	items->erase(p_name);
	_emit_theme_changed(true);
}

template <class T>
void Theme::_get_item_list(const ItemMap<T> &p_map, const StringName &p_theme_type, List<StringName> *p_list) {
	ERR_FAIL_NULL(p_list);
	const HashMap<StringName, T> *items = p_map.getptr(p_theme_type);
	if (!items) {
		return;
	}
	for (const StringName *key = items->next(nullptr); key; key = items->next(key)) {
		p_list->push_back(*key);
	}
}

template <class T>
void Theme::_add_item_type(ItemMap<T> &p_map, const StringName &p_theme_type) {
	ERR_FAIL_COND_MSG(!is_valid_type_name(p_theme_type), vformat("Invalid type name: '%s'", String(p_theme_type)));
	if (p_map.has(p_theme_type)) {
		return;
	}
	p_map[p_theme_type] = HashMap<StringName, T>();
}

template <class T>
void Theme::_remove_item_type(ItemMap<T> &p_map, const StringName &p_theme_type) {
	HashMap<StringName, T> *items = p_map.getptr(p_theme_type);
	if (!items) {
		return;
	}
	if constexpr (!ThemeItemListens<T>::value) {
		// Plain values: erased without any notice.
		p_map.erase(p_theme_type);
	} else {
		_freeze_change_propagation();
		for (const StringName *key = items->next(nullptr); key; key = items->next(key)) {
			const T &value = items->get(*key);
			if (value.is_valid()) {
				_disconnect_item(value.ptr());
			}
		}
		p_map.erase(p_theme_type);
		_unfreeze_and_propagate_changes();
	}
}

template <class T>
void Theme::_get_item_types(const ItemMap<T> &p_map, List<StringName> *p_list) {
	ERR_FAIL_NULL(p_list);
	for (const StringName *key = p_map.next(nullptr); key; key = p_map.next(key)) {
		p_list->push_back(*key);
	}
}

template <class T>
void Theme::_disconnect_all(const ItemMap<T> &p_map) {
	for (const StringName *type = p_map.next(nullptr); type; type = p_map.next(type)) {
		const HashMap<StringName, T> &items = p_map.get(*type);
		for (const StringName *key = items.next(nullptr); key; key = items.next(key)) {
			const T &value = items.get(*key);
			if (value.is_valid()) {
				_disconnect_item(value.ptr());
			}
		}
	}
}

template <class T, class F>
void Theme::_for_each_item(const ItemMap<T> &p_map, F p_func) {
	for (const StringName *type = p_map.next(nullptr); type; type = p_map.next(type)) {
		const HashMap<StringName, T> &items = p_map.get(*type);
		for (const StringName *key = items.next(nullptr); key; key = items.next(key)) {
			// A copy: the callee may write into the map walked here (a theme
			// copied into itself).
			const T value = items.get(*key);
			p_func(*key, *type, value);
		}
	}
}

// Reads one item of the per-kind maps without creating entries.
template <class T>
static const T *_find_item(const Theme::ItemMap<T> &p_map, const StringName &p_name, const StringName &p_theme_type) {
	const HashMap<StringName, T> *items = p_map.getptr(p_theme_type);
	return items ? items->getptr(p_name) : nullptr;
}

template <class T>
static bool _has_valid(const Theme::ItemMap<Ref<T>> &p_map, const StringName &p_name, const StringName &p_theme_type) {
	const Ref<T> *item = _find_item(p_map, p_name, p_theme_type);
	return item && item->is_valid();
}

// --- icons ---

void Theme::set_icon(const StringName &p_name, const StringName &p_theme_type, const Ref<Texture> &p_icon) {
	_set_item(icon_map, p_name, p_theme_type, p_icon);
}

Ref<Texture> Theme::get_icon(const StringName &p_name, const StringName &p_theme_type) const {
	const Ref<Texture> *item = _find_item(icon_map, p_name, p_theme_type);
	return item && item->is_valid() ? *item : default_icon;
}

bool Theme::has_icon(const StringName &p_name, const StringName &p_theme_type) const {
	return _has_valid(icon_map, p_name, p_theme_type);
}

bool Theme::has_icon_nocheck(const StringName &p_name, const StringName &p_theme_type) const {
	return _find_item(icon_map, p_name, p_theme_type) != nullptr;
}

void Theme::rename_icon(const StringName &p_old_name, const StringName &p_name, const StringName &p_theme_type) {
	_rename_item(icon_map, "icon", p_old_name, p_name, p_theme_type);
}

void Theme::clear_icon(const StringName &p_name, const StringName &p_theme_type) {
	_clear_item(icon_map, "icon", p_name, p_theme_type);
}

void Theme::get_icon_list(const StringName &p_theme_type, List<StringName> *p_list) const {
	_get_item_list(icon_map, p_theme_type, p_list);
}

void Theme::add_icon_type(const StringName &p_theme_type) {
	_add_item_type(icon_map, p_theme_type);
}

void Theme::remove_icon_type(const StringName &p_theme_type) {
	_remove_item_type(icon_map, p_theme_type);
}

void Theme::get_icon_types(List<StringName> *p_list) const {
	_get_item_types(icon_map, p_list);
}

// --- shaders ---

void Theme::set_shader(const StringName &p_name, const StringName &p_theme_type, const Ref<Shader> &p_shader) {
	_set_item(shader_map, p_name, p_theme_type, p_shader);
}

Ref<Theme::Shader> Theme::get_shader(const StringName &p_name, const StringName &p_theme_type) const {
	const Ref<Shader> *item = _find_item(shader_map, p_name, p_theme_type);
	return item ? *item : Ref<Shader>();
}

bool Theme::has_shader(const StringName &p_name, const StringName &p_theme_type) const {
	return _has_valid(shader_map, p_name, p_theme_type);
}

void Theme::clear_shader(const StringName &p_name, const StringName &p_theme_type) {
	ERR_FAIL_COND(!shader_map.has(p_theme_type));
	ERR_FAIL_COND(!shader_map[p_theme_type].has(p_name));
	shader_map[p_theme_type].erase(p_name);
	_emit_theme_changed(true);
}

void Theme::get_shader_list(const StringName &p_theme_type, List<StringName> *p_list) const {
	_get_item_list(shader_map, p_theme_type, p_list);
}

// --- style boxes ---

void Theme::set_stylebox(const StringName &p_name, const StringName &p_theme_type, const Ref<StyleBox> &p_style) {
	_set_item(style_map, p_name, p_theme_type, p_style);
}

Ref<StyleBox> Theme::get_stylebox(const StringName &p_name, const StringName &p_theme_type) const {
	const Ref<StyleBox> *item = _find_item(style_map, p_name, p_theme_type);
	return item && item->is_valid() ? *item : default_style;
}

bool Theme::has_stylebox(const StringName &p_name, const StringName &p_theme_type) const {
	return _has_valid(style_map, p_name, p_theme_type);
}

bool Theme::has_stylebox_nocheck(const StringName &p_name, const StringName &p_theme_type) const {
	return _find_item(style_map, p_name, p_theme_type) != nullptr;
}

void Theme::rename_stylebox(const StringName &p_old_name, const StringName &p_name, const StringName &p_theme_type) {
	_rename_item(style_map, "stylebox", p_old_name, p_name, p_theme_type);
}

void Theme::clear_stylebox(const StringName &p_name, const StringName &p_theme_type) {
	_clear_item(style_map, "stylebox", p_name, p_theme_type);
}

void Theme::get_stylebox_list(const StringName &p_theme_type, List<StringName> *p_list) const {
	_get_item_list(style_map, p_theme_type, p_list);
}

void Theme::add_stylebox_type(const StringName &p_theme_type) {
	_add_item_type(style_map, p_theme_type);
}

void Theme::remove_stylebox_type(const StringName &p_theme_type) {
	_remove_item_type(style_map, p_theme_type);
}

void Theme::get_stylebox_types(List<StringName> *p_list) const {
	_get_item_types(style_map, p_list);
}

// --- fonts ---

void Theme::set_font(const StringName &p_name, const StringName &p_theme_type, const Ref<Font> &p_font) {
	_set_item(font_map, p_name, p_theme_type, p_font);
}

Ref<Font> Theme::get_font(const StringName &p_name, const StringName &p_theme_type) const {
	const Ref<Font> *item = _find_item(font_map, p_name, p_theme_type);
	if (item && item->is_valid()) {
		return *item;
	}
	return default_theme_font.is_valid() ? default_theme_font : default_font;
}

bool Theme::has_font(const StringName &p_name, const StringName &p_theme_type) const {
	return _has_valid(font_map, p_name, p_theme_type) || default_theme_font.is_valid();
}

bool Theme::has_font_nocheck(const StringName &p_name, const StringName &p_theme_type) const {
	return _find_item(font_map, p_name, p_theme_type) != nullptr;
}

void Theme::rename_font(const StringName &p_old_name, const StringName &p_name, const StringName &p_theme_type) {
	_rename_item(font_map, "font", p_old_name, p_name, p_theme_type);
}

void Theme::clear_font(const StringName &p_name, const StringName &p_theme_type) {
	_clear_item(font_map, "font", p_name, p_theme_type);
}

void Theme::get_font_list(const StringName &p_theme_type, List<StringName> *p_list) const {
	_get_item_list(font_map, p_theme_type, p_list);
}

void Theme::add_font_type(const StringName &p_theme_type) {
	_add_item_type(font_map, p_theme_type);
}

void Theme::remove_font_type(const StringName &p_theme_type) {
	_remove_item_type(font_map, p_theme_type);
}

void Theme::get_font_types(List<StringName> *p_list) const {
	_get_item_types(font_map, p_list);
}

// --- colours ---

void Theme::set_color(const StringName &p_name, const StringName &p_theme_type, const Color &p_color) {
	_set_item(color_map, p_name, p_theme_type, p_color);
}

Color Theme::get_color(const StringName &p_name, const StringName &p_theme_type) const {
	const Color *item = _find_item(color_map, p_name, p_theme_type);
	return item ? *item : Color();
}

bool Theme::has_color(const StringName &p_name, const StringName &p_theme_type) const {
	return _find_item(color_map, p_name, p_theme_type) != nullptr;
}

bool Theme::has_color_nocheck(const StringName &p_name, const StringName &p_theme_type) const {
	return _find_item(color_map, p_name, p_theme_type) != nullptr;
}

void Theme::rename_color(const StringName &p_old_name, const StringName &p_name, const StringName &p_theme_type) {
	_rename_item(color_map, "color", p_old_name, p_name, p_theme_type);
}

void Theme::clear_color(const StringName &p_name, const StringName &p_theme_type) {
	_clear_item(color_map, "color", p_name, p_theme_type);
}

void Theme::get_color_list(const StringName &p_theme_type, List<StringName> *p_list) const {
	_get_item_list(color_map, p_theme_type, p_list);
}

void Theme::add_color_type(const StringName &p_theme_type) {
	_add_item_type(color_map, p_theme_type);
}

void Theme::remove_color_type(const StringName &p_theme_type) {
	_remove_item_type(color_map, p_theme_type);
}

void Theme::get_color_types(List<StringName> *p_list) const {
	_get_item_types(color_map, p_list);
}

// --- constants ---

void Theme::set_constant(const StringName &p_name, const StringName &p_theme_type, int p_constant) {
	_set_item(constant_map, p_name, p_theme_type, p_constant);
}

int Theme::get_constant(const StringName &p_name, const StringName &p_theme_type) const {
	const int *item = _find_item(constant_map, p_name, p_theme_type);
	return item ? *item : 0;
}

bool Theme::has_constant(const StringName &p_name, const StringName &p_theme_type) const {
	return _find_item(constant_map, p_name, p_theme_type) != nullptr;
}

bool Theme::has_constant_nocheck(const StringName &p_name, const StringName &p_theme_type) const {
	return _find_item(constant_map, p_name, p_theme_type) != nullptr;
}

void Theme::rename_constant(const StringName &p_old_name, const StringName &p_name, const StringName &p_theme_type) {
	_rename_item(constant_map, "constant", p_old_name, p_name, p_theme_type);
}

void Theme::clear_constant(const StringName &p_name, const StringName &p_theme_type) {
	_clear_item(constant_map, "constant", p_name, p_theme_type);
}

void Theme::get_constant_list(const StringName &p_theme_type, List<StringName> *p_list) const {
	_get_item_list(constant_map, p_theme_type, p_list);
}

void Theme::add_constant_type(const StringName &p_theme_type) {
	_add_item_type(constant_map, p_theme_type);
}

void Theme::remove_constant_type(const StringName &p_theme_type) {
	_remove_item_type(constant_map, p_theme_type);
}

void Theme::get_constant_types(List<StringName> *p_list) const {
	_get_item_types(constant_map, p_list);
}

// --- the theme's own default font ---

void Theme::set_default_theme_font(const Ref<Font> &p_default_font) {
	if (default_theme_font == p_default_font) {
		return;
	}
	if (default_theme_font.is_valid()) {
		_disconnect_item(default_theme_font.ptr());
	}
	default_theme_font = p_default_font;
	if (default_theme_font.is_valid()) {
		_connect_item(default_theme_font.ptr());
	}
	_emit_theme_changed(false);
}

Ref<Font> Theme::get_default_theme_font() const {
	return default_theme_font;
}

bool Theme::has_default_theme_font() const {
	return default_theme_font.is_valid();
}

// --- change notices ---

void Theme::_emit_theme_changed(bool p_notify_list_changed) {
	if (change_propagation_frozen) {
		return;
	}
	if (p_notify_list_changed) {
		property_list_changed_notify();
	}
	emit_changed();
}

void Theme::_freeze_change_propagation() {
	change_propagation_frozen = true;
}

void Theme::_unfreeze_and_propagate_changes() {
	change_propagation_frozen = false;
	_emit_theme_changed(true);
}

// --- by data type ---

void Theme::set_theme_item(DataType p_data_type, const StringName &p_name, const StringName &p_theme_type, const Variant &p_value) {
	switch (p_data_type) {
		case DATA_TYPE_COLOR: {
			ERR_FAIL_COND_MSG(p_value.get_type() != Variant::COLOR, "Theme item's data type (Color) does not match Variant's type (" + Variant::get_type_name(p_value.get_type()) + ").");
			set_color(p_name, p_theme_type, p_value);
		} break;
		case DATA_TYPE_CONSTANT: {
			ERR_FAIL_COND_MSG(p_value.get_type() != Variant::INT, "Theme item's data type (int) does not match Variant's type (" + Variant::get_type_name(p_value.get_type()) + ").");
			set_constant(p_name, p_theme_type, p_value);
		} break;
		case DATA_TYPE_FONT: {
			ERR_FAIL_COND_MSG(p_value.get_type() != Variant::OBJECT, "Theme item's data type (Object) does not match Variant's type (" + Variant::get_type_name(p_value.get_type()) + ").");
			set_font(p_name, p_theme_type, Ref<Font>(RefPtr(p_value)));
		} break;
		case DATA_TYPE_ICON: {
			ERR_FAIL_COND_MSG(p_value.get_type() != Variant::OBJECT, "Theme item's data type (Object) does not match Variant's type (" + Variant::get_type_name(p_value.get_type()) + ").");
			set_icon(p_name, p_theme_type, Ref<Texture>(RefPtr(p_value)));
		} break;
		case DATA_TYPE_STYLEBOX: {
			ERR_FAIL_COND_MSG(p_value.get_type() != Variant::OBJECT, "Theme item's data type (Object) does not match Variant's type (" + Variant::get_type_name(p_value.get_type()) + ").");
			set_stylebox(p_name, p_theme_type, Ref<StyleBox>(RefPtr(p_value)));
		} break;
		default:
			break;
	}
}

Variant Theme::get_theme_item(DataType p_data_type, const StringName &p_name, const StringName &p_theme_type) const {
	switch (p_data_type) {
		case DATA_TYPE_COLOR:
			return get_color(p_name, p_theme_type);
		case DATA_TYPE_CONSTANT:
			return get_constant(p_name, p_theme_type);
		case DATA_TYPE_FONT:
			return RefPtr(get_font(p_name, p_theme_type));
		case DATA_TYPE_ICON:
			return RefPtr(get_icon(p_name, p_theme_type));
		case DATA_TYPE_STYLEBOX:
			return RefPtr(get_stylebox(p_name, p_theme_type));
		default:
			return Variant();
	}
}

bool Theme::has_theme_item(DataType p_data_type, const StringName &p_name, const StringName &p_theme_type) const {
	switch (p_data_type) {
		case DATA_TYPE_COLOR:
			return has_color(p_name, p_theme_type);
		case DATA_TYPE_CONSTANT:
			return has_constant(p_name, p_theme_type);
		case DATA_TYPE_FONT:
			return has_font(p_name, p_theme_type);
		case DATA_TYPE_ICON:
			return has_icon(p_name, p_theme_type);
		case DATA_TYPE_STYLEBOX:
			return has_stylebox(p_name, p_theme_type);
		default:
			return false;
	}
}

bool Theme::has_theme_item_nocheck(DataType p_data_type, const StringName &p_name, const StringName &p_theme_type) const {
	switch (p_data_type) {
		case DATA_TYPE_COLOR:
			return has_color_nocheck(p_name, p_theme_type);
		case DATA_TYPE_CONSTANT:
			return has_constant_nocheck(p_name, p_theme_type);
		case DATA_TYPE_FONT:
			return has_font_nocheck(p_name, p_theme_type);
		case DATA_TYPE_ICON:
			return has_icon_nocheck(p_name, p_theme_type);
		case DATA_TYPE_STYLEBOX:
			return has_stylebox_nocheck(p_name, p_theme_type);
		default:
			return false;
	}
}

void Theme::rename_theme_item(DataType p_data_type, const StringName &p_old_name, const StringName &p_name, const StringName &p_theme_type) {
	switch (p_data_type) {
		case DATA_TYPE_COLOR:
			rename_color(p_old_name, p_name, p_theme_type);
			break;
		case DATA_TYPE_CONSTANT:
			rename_constant(p_old_name, p_name, p_theme_type);
			break;
		case DATA_TYPE_FONT:
			rename_font(p_old_name, p_name, p_theme_type);
			break;
		case DATA_TYPE_ICON:
			rename_icon(p_old_name, p_name, p_theme_type);
			break;
		case DATA_TYPE_STYLEBOX:
			rename_stylebox(p_old_name, p_name, p_theme_type);
			break;
		default:
			break;
	}
}

void Theme::clear_theme_item(DataType p_data_type, const StringName &p_name, const StringName &p_theme_type) {
	switch (p_data_type) {
		case DATA_TYPE_COLOR:
			clear_color(p_name, p_theme_type);
			break;
		case DATA_TYPE_CONSTANT:
			clear_constant(p_name, p_theme_type);
			break;
		case DATA_TYPE_FONT:
			clear_font(p_name, p_theme_type);
			break;
		case DATA_TYPE_ICON:
			clear_icon(p_name, p_theme_type);
			break;
		case DATA_TYPE_STYLEBOX:
			clear_stylebox(p_name, p_theme_type);
			break;
		default:
			break;
	}
}

void Theme::get_theme_item_list(DataType p_data_type, const StringName &p_theme_type, List<StringName> *p_list) const {
	switch (p_data_type) {
		case DATA_TYPE_COLOR:
			get_color_list(p_theme_type, p_list);
			break;
		case DATA_TYPE_CONSTANT:
			get_constant_list(p_theme_type, p_list);
			break;
		case DATA_TYPE_FONT:
			get_font_list(p_theme_type, p_list);
			break;
		case DATA_TYPE_ICON:
			get_icon_list(p_theme_type, p_list);
			break;
		case DATA_TYPE_STYLEBOX:
			get_stylebox_list(p_theme_type, p_list);
			break;
		default:
			break;
	}
}

void Theme::add_theme_item_type(DataType p_data_type, const StringName &p_theme_type) {
	switch (p_data_type) {
		case DATA_TYPE_COLOR:
			add_color_type(p_theme_type);
			break;
		case DATA_TYPE_CONSTANT:
			add_constant_type(p_theme_type);
			break;
		case DATA_TYPE_FONT:
			add_font_type(p_theme_type);
			break;
		case DATA_TYPE_ICON:
			add_icon_type(p_theme_type);
			break;
		case DATA_TYPE_STYLEBOX:
			add_stylebox_type(p_theme_type);
			break;
		default:
			break;
	}
}

void Theme::remove_theme_item_type(DataType p_data_type, const StringName &p_theme_type) {
	switch (p_data_type) {
		case DATA_TYPE_COLOR:
			remove_color_type(p_theme_type);
			break;
		case DATA_TYPE_CONSTANT:
			remove_constant_type(p_theme_type);
			break;
		case DATA_TYPE_FONT:
			remove_font_type(p_theme_type);
			break;
		case DATA_TYPE_ICON:
			remove_icon_type(p_theme_type);
			break;
		case DATA_TYPE_STYLEBOX:
			remove_stylebox_type(p_theme_type);
			break;
		default:
			break;
	}
}

void Theme::get_theme_item_types(DataType p_data_type, List<StringName> *p_list) const {
	switch (p_data_type) {
		case DATA_TYPE_COLOR:
			get_color_types(p_list);
			break;
		case DATA_TYPE_CONSTANT:
			get_constant_types(p_list);
			break;
		case DATA_TYPE_FONT:
			get_font_types(p_list);
			break;
		case DATA_TYPE_ICON:
			get_icon_types(p_list);
			break;
		case DATA_TYPE_STYLEBOX:
			get_stylebox_types(p_list);
			break;
		default:
			break;
	}
}

// --- type variations ---

void Theme::set_type_variation(const StringName &p_theme_type, const StringName &p_base_type) {
	ERR_FAIL_COND_MSG(!is_valid_type_name(p_theme_type), vformat("Invalid type name: '%s'", String(p_theme_type)));
	ERR_FAIL_COND_MSG(!is_valid_type_name(p_base_type), vformat("Invalid type name: '%s'", String(p_base_type)));
	ERR_FAIL_COND_MSG(p_theme_type == StringName(), "An empty theme type cannot be marked as a variation of another type.");
	ERR_FAIL_COND_MSG(ClassDB::class_exists(p_theme_type), "A type associated with a built-in class cannot be marked as a variation of another type.");
	ERR_FAIL_COND_MSG(p_base_type == StringName(), "An empty theme type cannot be the base type of a variation. Use clear_type_variation() instead if you want to unmark '" + String(p_theme_type) + "' as a variation.");

	const StringName *old_base = variation_map.getptr(p_theme_type);
	if (old_base) {
		List<StringName> *siblings = variation_list_map.getptr(*old_base);
		if (siblings) {
			siblings->erase(p_theme_type);
		}
	}
	variation_map[p_theme_type] = p_base_type;
	variation_list_map[p_base_type].push_back(p_theme_type);
	_emit_theme_changed(true);
}

bool Theme::is_type_variation(const StringName &p_theme_type, const StringName &p_base_type) const {
	const StringName *base = variation_map.getptr(p_theme_type);
	return base && *base == p_base_type;
}

void Theme::clear_type_variation(const StringName &p_theme_type) {
	ERR_FAIL_COND_MSG(!variation_map.has(p_theme_type), "Cannot clear the type variation '" + String(p_theme_type) + "' because it does not exist.");

	const StringName base = variation_map[p_theme_type];
	List<StringName> *siblings = variation_list_map.getptr(base);
	if (siblings) {
		siblings->erase(p_theme_type);
	}
	variation_map.erase(p_theme_type);
	_emit_theme_changed(true);
}

StringName Theme::get_type_variation_base(const StringName &p_theme_type) const {
	const StringName *base = variation_map.getptr(p_theme_type);
	return base ? *base : StringName();
}

void Theme::get_type_variation_list(const StringName &p_base_type, List<StringName> *p_list) const {
	ERR_FAIL_NULL(p_list);
	const List<StringName> *variations = variation_list_map.getptr(p_base_type);
	if (!variations) {
		return;
	}
	for (const List<StringName>::Element *E = variations->front(); E; E = E->next()) {
		// A name already listed is skipped with its own variations: this
		// ends the walk on cyclic variations.
		if (p_list->find(E->get())) {
			continue;
		}
		p_list->push_back(E->get());
		get_type_variation_list(E->get(), p_list);
	}
}

// --- whole types ---

void Theme::add_type(const StringName &p_theme_type) {
	add_color_type(p_theme_type);
	add_constant_type(p_theme_type);
	add_font_type(p_theme_type);
	add_icon_type(p_theme_type);
	add_stylebox_type(p_theme_type);
	_emit_theme_changed(true);
}

void Theme::remove_type(const StringName &p_theme_type) {
	remove_theme_item_type(DATA_TYPE_COLOR, p_theme_type);
	remove_theme_item_type(DATA_TYPE_CONSTANT, p_theme_type);
	remove_theme_item_type(DATA_TYPE_FONT, p_theme_type);
	remove_theme_item_type(DATA_TYPE_ICON, p_theme_type);
	remove_theme_item_type(DATA_TYPE_STYLEBOX, p_theme_type);

	if (get_type_variation_base(p_theme_type) != StringName()) {
		clear_type_variation(p_theme_type);
	}
	List<StringName> variations;
	get_type_variation_list(p_theme_type, &variations);
	for (const List<StringName>::Element *E = variations.front(); E; E = E->next()) {
		clear_type_variation(E->get());
	}
	_emit_theme_changed(true);
}

void Theme::get_type_list(List<StringName> *p_list) const {
	ERR_FAIL_NULL(p_list);
	Set<StringName> types;
	const auto collect = [&types](auto &p_map) {
		for (const StringName *key = p_map.next(nullptr); key; key = p_map.next(key)) {
			types.insert(*key);
		}
	};
	collect(icon_map);
	collect(style_map);
	collect(font_map);
	collect(color_map);
	collect(constant_map);
	for (Set<StringName>::Element *E = types.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
}

void Theme::get_type_dependencies(const StringName &p_base_type, const StringName &p_variation, List<StringName> *p_list) {
	ERR_FAIL_NULL(p_list);

	// The variation, then its bases, stopping before p_base_type, at a type
	// that is no variation, or at a name this walk already gave (variation
	// bases may form a cycle).
	const List<StringName>::Element *walk_start = p_list->back();
	StringName variation = p_variation;
	while (variation != StringName()) {
		for (const List<StringName>::Element *E = walk_start ? walk_start->next() : p_list->front(); E; E = E->next()) {
			if (E->get() == variation) {
				variation = StringName();
				break;
			}
		}
		if (variation == StringName()) {
			break;
		}
		p_list->push_back(variation);
		variation = get_type_variation_base(variation);
		if (variation == p_base_type) {
			break;
		}
	}

	// Then the class and its engine ancestors.
	StringName class_name = p_base_type;
	while (class_name != StringName()) {
		p_list->push_back(class_name);
		class_name = ClassDB::get_parent_class_nocheck(class_name);
	}
}

// --- whole theme ---

void Theme::copy_default_theme() {
	copy_theme(default_theme);
}

void Theme::copy_theme(const Ref<Theme> &p_other) {
	if (p_other.is_null()) {
		clear();
		return;
	}

	_freeze_change_propagation();
	_for_each_item(p_other->icon_map, [this](const StringName &p_name, const StringName &p_type, const Ref<Texture> &p_value) { set_icon(p_name, p_type, p_value); });
	_for_each_item(p_other->style_map, [this](const StringName &p_name, const StringName &p_type, const Ref<StyleBox> &p_value) { set_stylebox(p_name, p_type, p_value); });
	_for_each_item(p_other->font_map, [this](const StringName &p_name, const StringName &p_type, const Ref<Font> &p_value) { set_font(p_name, p_type, p_value); });
	color_map = p_other->color_map;
	constant_map = p_other->constant_map;
	shader_map = p_other->shader_map;
	_unfreeze_and_propagate_changes();
}

void Theme::merge_with(const Ref<Theme> &p_other) {
	if (p_other.is_null()) {
		return;
	}

	_freeze_change_propagation();
	_for_each_item(p_other->color_map, [this](const StringName &p_name, const StringName &p_type, const Color &p_value) { set_color(p_name, p_type, p_value); });
	_for_each_item(p_other->constant_map, [this](const StringName &p_name, const StringName &p_type, int p_value) { set_constant(p_name, p_type, p_value); });
	_for_each_item(p_other->font_map, [this](const StringName &p_name, const StringName &p_type, const Ref<Font> &p_value) { set_font(p_name, p_type, p_value); });
	_for_each_item(p_other->icon_map, [this](const StringName &p_name, const StringName &p_type, const Ref<Texture> &p_value) { set_icon(p_name, p_type, p_value); });
	_for_each_item(p_other->shader_map, [this](const StringName &p_name, const StringName &p_type, const Ref<Shader> &p_value) { set_shader(p_name, p_type, p_value); });
	_for_each_item(p_other->style_map, [this](const StringName &p_name, const StringName &p_type, const Ref<StyleBox> &p_value) { set_stylebox(p_name, p_type, p_value); });

	// A copy: merging a theme into itself walks the map it writes.
	const HashMap<StringName, StringName> variations = p_other->variation_map;
	for (const StringName *type = variations.next(nullptr); type; type = variations.next(type)) {
		set_type_variation(*type, variations.get(*type));
	}
	_unfreeze_and_propagate_changes();
}

void Theme::clear() {
	_disconnect_all(icon_map);
	_disconnect_all(style_map);
	_disconnect_all(font_map);

	icon_map.clear();
	style_map.clear();
	font_map.clear();
	shader_map.clear();
	color_map.clear();
	constant_map.clear();
	variation_map.clear();
	variation_list_map.clear();

	_emit_theme_changed(true);
}

// --- saved form: "<type>/<kind>/<item>" and "<type>/base_type" ---

bool Theme::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name.find("/") == -1) {
		return false;
	}
	const String type = name.get_slicec('/', 0);
	const String kind = name.get_slicec('/', 1);
	const String item = name.get_slicec('/', 2);

	if (kind == "icons") {
		set_icon(item, type, Ref<Texture>(RefPtr(p_value)));
	} else if (kind == "styles") {
		set_stylebox(item, type, Ref<StyleBox>(RefPtr(p_value)));
	} else if (kind == "fonts") {
		set_font(item, type, Ref<Font>(RefPtr(p_value)));
	} else if (kind == "colors") {
		set_color(item, type, p_value);
	} else if (kind == "constants") {
		set_constant(item, type, p_value);
	} else if (kind == "base_type") {
		set_type_variation(type, p_value);
	} else {
		return false;
	}
	return true;
}

bool Theme::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name.find("/") == -1) {
		return false;
	}
	const StringName type = name.get_slicec('/', 0);
	const String kind = name.get_slicec('/', 1);
	const StringName item = name.get_slicec('/', 2);

	if (kind == "icons") {
		// A missing item reads as nothing, never as the default icon.
		r_ret = has_icon(item, type) ? Variant(RefPtr(get_icon(item, type))) : Variant(RefPtr());
	} else if (kind == "styles") {
		r_ret = has_stylebox(item, type) ? Variant(RefPtr(get_stylebox(item, type))) : Variant(RefPtr());
	} else if (kind == "fonts") {
		r_ret = has_font(item, type) ? Variant(RefPtr(get_font(item, type))) : Variant(RefPtr());
	} else if (kind == "colors") {
		r_ret = get_color(item, type);
	} else if (kind == "constants") {
		r_ret = get_constant(item, type);
	} else if (kind == "base_type") {
		r_ret = get_type_variation_base(type);
	} else {
		return false;
	}
	return true;
}

void Theme::_get_property_list(List<PropertyInfo> *p_list) const {
	List<PropertyInfo> list;

	for (const StringName *type = variation_map.next(nullptr); type; type = variation_map.next(type)) {
		list.push_back(PropertyInfo(Variant::STRING, String(*type) + "/base_type"));
	}
	const auto add_items = [&list](const auto &p_map, const char *p_kind, Variant::Type p_type, const char *p_hint_class, uint32_t p_usage) {
		for (const StringName *type = p_map.next(nullptr); type; type = p_map.next(type)) {
			const auto &items = p_map.get(*type);
			const String prefix = String(*type) + "/" + p_kind + "/";
			for (const StringName *key = items.next(nullptr); key; key = items.next(key)) {
				if (p_hint_class) {
					list.push_back(PropertyInfo(p_type, prefix + String(*key), PROPERTY_HINT_RESOURCE_TYPE, p_hint_class, p_usage));
				} else {
					list.push_back(PropertyInfo(p_type, prefix + String(*key), PROPERTY_HINT_NONE, String(), p_usage));
				}
			}
		}
	};
	add_items(icon_map, "icons", Variant::OBJECT, "Texture", RESOURCE_ITEM_USAGE);
	add_items(style_map, "styles", Variant::OBJECT, "StyleBox", RESOURCE_ITEM_USAGE);
	add_items(font_map, "fonts", Variant::OBJECT, "Font", RESOURCE_ITEM_USAGE);
	add_items(color_map, "colors", Variant::COLOR, nullptr, PROPERTY_USAGE_DEFAULT);
	add_items(constant_map, "constants", Variant::INT, nullptr, PROPERTY_USAGE_DEFAULT);

	list.sort_custom<PropertyInfoNameLess>();

	// A group entry heads each type's entries for the inspector.
	String current_type;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		const String type = E->get().name.get_slicec('/', 0);
		if (type != current_type) {
			p_list->push_back(PropertyInfo(Variant::NIL, type, PROPERTY_HINT_NONE, type + "/", PROPERTY_USAGE_GROUP));
			current_type = type;
		}
		p_list->push_back(E->get());
	}
}

// --- script-facing lists ---

static PoolStringArray _to_strings(const List<StringName> &p_names) {
	PoolStringArray out;
	out.resize(p_names.size());
	PoolStringArray::Write w = out.write();
	int i = 0;
	for (const List<StringName>::Element *E = p_names.front(); E; E = E->next()) {
		w[i++] = E->get();
	}
	return out;
}

PoolStringArray Theme::_get_icon_list(const String &p_theme_type) const {
	List<StringName> names;
	get_icon_list(p_theme_type, &names);
	return _to_strings(names);
}

PoolStringArray Theme::_get_icon_types() const {
	List<StringName> names;
	get_icon_types(&names);
	return _to_strings(names);
}

PoolStringArray Theme::_get_stylebox_list(const String &p_theme_type) const {
	List<StringName> names;
	get_stylebox_list(p_theme_type, &names);
	return _to_strings(names);
}

PoolStringArray Theme::_get_stylebox_types() const {
	List<StringName> names;
	get_stylebox_types(&names);
	return _to_strings(names);
}

PoolStringArray Theme::_get_font_list(const String &p_theme_type) const {
	List<StringName> names;
	get_font_list(p_theme_type, &names);
	return _to_strings(names);
}

PoolStringArray Theme::_get_font_types() const {
	List<StringName> names;
	get_font_types(&names);
	return _to_strings(names);
}

PoolStringArray Theme::_get_color_list(const String &p_theme_type) const {
	List<StringName> names;
	get_color_list(p_theme_type, &names);
	return _to_strings(names);
}

PoolStringArray Theme::_get_color_types() const {
	List<StringName> names;
	get_color_types(&names);
	return _to_strings(names);
}

PoolStringArray Theme::_get_constant_list(const String &p_theme_type) const {
	List<StringName> names;
	get_constant_list(p_theme_type, &names);
	return _to_strings(names);
}

PoolStringArray Theme::_get_constant_types() const {
	List<StringName> names;
	get_constant_types(&names);
	return _to_strings(names);
}

PoolStringArray Theme::_get_theme_item_list(DataType p_data_type, const String &p_theme_type) const {
	List<StringName> names;
	get_theme_item_list(p_data_type, p_theme_type, &names);
	return _to_strings(names);
}

PoolStringArray Theme::_get_theme_item_types(DataType p_data_type) const {
	List<StringName> names;
	get_theme_item_types(p_data_type, &names);
	return _to_strings(names);
}

Vector<String> Theme::_get_type_variation_list(const StringName &p_base_type) const {
	List<StringName> names;
	get_type_variation_list(p_base_type, &names);
	Vector<String> out;
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		out.push_back(E->get());
	}
	return out;
}

PoolStringArray Theme::_get_type_list(const String &p_theme_type) const {
	List<StringName> names;
	get_type_list(&names);
	return _to_strings(names);
}

void Theme::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_icon", "name", "theme_type", "texture"), &Theme::set_icon);
	ClassDB::bind_method(D_METHOD("get_icon", "name", "theme_type"), &Theme::get_icon);
	ClassDB::bind_method(D_METHOD("has_icon", "name", "theme_type"), &Theme::has_icon);
	ClassDB::bind_method(D_METHOD("rename_icon", "old_name", "name", "theme_type"), &Theme::rename_icon);
	ClassDB::bind_method(D_METHOD("clear_icon", "name", "theme_type"), &Theme::clear_icon);
	ClassDB::bind_method(D_METHOD("get_icon_list", "theme_type"), &Theme::_get_icon_list);
	ClassDB::bind_method(D_METHOD("get_icon_types"), &Theme::_get_icon_types);

	ClassDB::bind_method(D_METHOD("set_stylebox", "name", "theme_type", "texture"), &Theme::set_stylebox);
	ClassDB::bind_method(D_METHOD("get_stylebox", "name", "theme_type"), &Theme::get_stylebox);
	ClassDB::bind_method(D_METHOD("has_stylebox", "name", "theme_type"), &Theme::has_stylebox);
	ClassDB::bind_method(D_METHOD("rename_stylebox", "old_name", "name", "theme_type"), &Theme::rename_stylebox);
	ClassDB::bind_method(D_METHOD("clear_stylebox", "name", "theme_type"), &Theme::clear_stylebox);
	ClassDB::bind_method(D_METHOD("get_stylebox_list", "theme_type"), &Theme::_get_stylebox_list);
	ClassDB::bind_method(D_METHOD("get_stylebox_types"), &Theme::_get_stylebox_types);

	ClassDB::bind_method(D_METHOD("set_font", "name", "theme_type", "font"), &Theme::set_font);
	ClassDB::bind_method(D_METHOD("get_font", "name", "theme_type"), &Theme::get_font);
	ClassDB::bind_method(D_METHOD("has_font", "name", "theme_type"), &Theme::has_font);
	ClassDB::bind_method(D_METHOD("rename_font", "old_name", "name", "theme_type"), &Theme::rename_font);
	ClassDB::bind_method(D_METHOD("clear_font", "name", "theme_type"), &Theme::clear_font);
	ClassDB::bind_method(D_METHOD("get_font_list", "theme_type"), &Theme::_get_font_list);
	ClassDB::bind_method(D_METHOD("get_font_types"), &Theme::_get_font_types);

	ClassDB::bind_method(D_METHOD("set_color", "name", "theme_type", "color"), &Theme::set_color);
	ClassDB::bind_method(D_METHOD("get_color", "name", "theme_type"), &Theme::get_color);
	ClassDB::bind_method(D_METHOD("has_color", "name", "theme_type"), &Theme::has_color);
	ClassDB::bind_method(D_METHOD("rename_color", "old_name", "name", "theme_type"), &Theme::rename_color);
	ClassDB::bind_method(D_METHOD("clear_color", "name", "theme_type"), &Theme::clear_color);
	ClassDB::bind_method(D_METHOD("get_color_list", "theme_type"), &Theme::_get_color_list);
	ClassDB::bind_method(D_METHOD("get_color_types"), &Theme::_get_color_types);

	ClassDB::bind_method(D_METHOD("set_constant", "name", "theme_type", "constant"), &Theme::set_constant);
	ClassDB::bind_method(D_METHOD("get_constant", "name", "theme_type"), &Theme::get_constant);
	ClassDB::bind_method(D_METHOD("has_constant", "name", "theme_type"), &Theme::has_constant);
	ClassDB::bind_method(D_METHOD("rename_constant", "old_name", "name", "theme_type"), &Theme::rename_constant);
	ClassDB::bind_method(D_METHOD("clear_constant", "name", "theme_type"), &Theme::clear_constant);
	ClassDB::bind_method(D_METHOD("get_constant_list", "theme_type"), &Theme::_get_constant_list);
	ClassDB::bind_method(D_METHOD("get_constant_types"), &Theme::_get_constant_types);

	ClassDB::bind_method(D_METHOD("set_default_font", "font"), &Theme::set_default_theme_font);
	ClassDB::bind_method(D_METHOD("get_default_font"), &Theme::get_default_theme_font);
	ClassDB::bind_method(D_METHOD("has_default_font"), &Theme::has_default_theme_font);

	ClassDB::bind_method(D_METHOD("set_theme_item", "data_type", "name", "theme_type", "value"), &Theme::set_theme_item);
	ClassDB::bind_method(D_METHOD("get_theme_item", "data_type", "name", "theme_type"), &Theme::get_theme_item);
	ClassDB::bind_method(D_METHOD("has_theme_item", "data_type", "name", "theme_type"), &Theme::has_theme_item);
	ClassDB::bind_method(D_METHOD("rename_theme_item", "data_type", "old_name", "name", "theme_type"), &Theme::rename_theme_item);
	ClassDB::bind_method(D_METHOD("clear_theme_item", "data_type", "name", "theme_type"), &Theme::clear_theme_item);
	ClassDB::bind_method(D_METHOD("get_theme_item_list", "data_type", "theme_type"), &Theme::_get_theme_item_list);
	ClassDB::bind_method(D_METHOD("get_theme_item_types", "data_type"), &Theme::_get_theme_item_types);

	ClassDB::bind_method(D_METHOD("set_type_variation", "theme_type", "base_type"), &Theme::set_type_variation);
	ClassDB::bind_method(D_METHOD("is_type_variation", "theme_type", "base_type"), &Theme::is_type_variation);
	ClassDB::bind_method(D_METHOD("clear_type_variation", "theme_type"), &Theme::clear_type_variation);
	ClassDB::bind_method(D_METHOD("get_type_variation_base", "theme_type"), &Theme::get_type_variation_base);
	ClassDB::bind_method(D_METHOD("get_type_variation_list", "base_type"), &Theme::_get_type_variation_list);

	ClassDB::bind_method(D_METHOD("add_type", "theme_type"), &Theme::add_type);
	ClassDB::bind_method(D_METHOD("remove_type", "theme_type"), &Theme::remove_type);
	ClassDB::bind_method(D_METHOD("get_type_list", "theme_type"), &Theme::_get_type_list);

	ClassDB::bind_method(D_METHOD("_emit_theme_changed", "notify_list_changed"), &Theme::_emit_theme_changed, DEFVAL(false));

	ClassDB::bind_method(D_METHOD("copy_default_theme"), &Theme::copy_default_theme);
	ClassDB::bind_method(D_METHOD("copy_theme", "other"), &Theme::copy_theme);
	ClassDB::bind_method(D_METHOD("merge_with", "other"), &Theme::merge_with);
	ClassDB::bind_method(D_METHOD("clear"), &Theme::clear);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "default_font", PROPERTY_HINT_RESOURCE_TYPE, "Font"), "set_default_font", "get_default_font");

	BIND_ENUM_CONSTANT(DATA_TYPE_COLOR);
	BIND_ENUM_CONSTANT(DATA_TYPE_CONSTANT);
	BIND_ENUM_CONSTANT(DATA_TYPE_FONT);
	BIND_ENUM_CONSTANT(DATA_TYPE_ICON);
	BIND_ENUM_CONSTANT(DATA_TYPE_STYLEBOX);
	BIND_ENUM_CONSTANT(DATA_TYPE_MAX);
}

// --- process-wide defaults ---

Ref<Theme> Theme::get_default() {
	return default_theme;
}

void Theme::set_default(const Ref<Theme> &p_default) {
	default_theme = p_default;
}

Ref<Theme> Theme::get_project_default() {
	return project_default_theme;
}

void Theme::set_project_default(const Ref<Theme> &p_project_default) {
	project_default_theme = p_project_default;
}

void Theme::set_default_icon(const Ref<Texture> &p_icon) {
	default_icon = p_icon;
}

void Theme::set_default_style(const Ref<StyleBox> &p_style) {
	default_style = p_style;
}

void Theme::set_default_font(const Ref<Font> &p_font) {
	default_font = p_font;
}

void Theme::on_class_registered() {
	ClassDB::add_resource_base_extension("theme", "Theme");
}

Theme::Theme() {}

Theme::~Theme() {}
