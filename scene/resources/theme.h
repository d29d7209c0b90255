#ifndef THEME_H
#define THEME_H

#include "core/color.h"
#include "core/hash_map.h"
#include "core/list.h"
#include "core/resource.h"
#include "core/string_name.h"
#include "core/type_info.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

// The look of GUI controls: named icons, style boxes, fonts, shaders,
// colours and constants per theme type, with type variations. Controls read
// it through the has/get operations and fall back to the process-wide
// defaults held here.
class Theme : public Resource {
	QNCLASS(Theme, Resource);

public:
	enum DataType : int {
		DATA_TYPE_COLOR,
		DATA_TYPE_CONSTANT,
		DATA_TYPE_FONT,
		DATA_TYPE_ICON,
		DATA_TYPE_STYLEBOX,
		DATA_TYPE_MAX
	};

	// Stand-in until shader layer: a shader item is any resource.
	typedef Resource Shader;

	template <class T>
	using ItemMap = HashMap<StringName, HashMap<StringName, T>>;

private:
	bool change_propagation_frozen = false;

	ItemMap<Ref<Texture>> icon_map;
	ItemMap<Ref<StyleBox>> style_map;
	ItemMap<Ref<Font>> font_map;
	ItemMap<Ref<Shader>> shader_map;
	ItemMap<Color> color_map;
	ItemMap<int> constant_map;
	HashMap<StringName, StringName> variation_map;
	HashMap<StringName, List<StringName>> variation_list_map;

	Ref<Font> default_theme_font;

	static Ref<Theme> default_theme;
	static Ref<Theme> project_default_theme;
	static Ref<Texture> default_icon;
	static Ref<StyleBox> default_style;
	static Ref<Font> default_font;

	// The shared bodies of the per-kind operations; `p_kind` is the word the
	// messages use.
	template <class T>
	void _set_item(ItemMap<T> &p_map, const StringName &p_name, const StringName &p_theme_type, const T &p_value);
	template <class T>
	void _rename_item(ItemMap<T> &p_map, const char *p_kind, const StringName &p_old_name, const StringName &p_name, const StringName &p_theme_type);
	template <class T>
	void _clear_item(ItemMap<T> &p_map, const char *p_kind, const StringName &p_name, const StringName &p_theme_type);
	template <class T>
	static void _get_item_list(const ItemMap<T> &p_map, const StringName &p_theme_type, List<StringName> *p_list);
	template <class T>
	static void _add_item_type(ItemMap<T> &p_map, const StringName &p_theme_type);
	template <class T>
	void _remove_item_type(ItemMap<T> &p_map, const StringName &p_theme_type);
	template <class T>
	static void _get_item_types(const ItemMap<T> &p_map, List<StringName> *p_list);
	template <class T>
	void _disconnect_all(const ItemMap<T> &p_map);
	// Calls p_func(name, type, value) for every item, in map order.
	template <class T, class F>
	static void _for_each_item(const ItemMap<T> &p_map, F p_func);

	void _connect_item(Resource *p_res);
	void _disconnect_item(Resource *p_res);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

	PoolStringArray _get_icon_list(const String &p_theme_type) const;
	PoolStringArray _get_icon_types() const;
	PoolStringArray _get_stylebox_list(const String &p_theme_type) const;
	PoolStringArray _get_stylebox_types() const;
	PoolStringArray _get_font_list(const String &p_theme_type) const;
	PoolStringArray _get_font_types() const;
	PoolStringArray _get_color_list(const String &p_theme_type) const;
	PoolStringArray _get_color_types() const;
	PoolStringArray _get_constant_list(const String &p_theme_type) const;
	PoolStringArray _get_constant_types() const;
	PoolStringArray _get_theme_item_list(DataType p_data_type, const String &p_theme_type) const;
	PoolStringArray _get_theme_item_types(DataType p_data_type) const;
	Vector<String> _get_type_variation_list(const StringName &p_base_type) const;
	PoolStringArray _get_type_list(const String &p_theme_type) const;

public:
	static void on_class_registered();
	virtual String get_base_extension() const override { return "theme"; }

	// --- process-wide defaults ---
	static Ref<Theme> get_default();
	static void set_default(const Ref<Theme> &p_default);
	static Ref<Theme> get_project_default();
	static void set_project_default(const Ref<Theme> &p_project_default);
	static void set_default_icon(const Ref<Texture> &p_icon);
	static void set_default_style(const Ref<StyleBox> &p_style);
	static void set_default_font(const Ref<Font> &p_font);
	// Unreferenced reads of the defaults for control lookups, which run on
	// every draw: no reference count changes hands.
	static Theme *get_default_ptr() { return default_theme.ptr(); }
	static Theme *get_project_default_ptr() { return project_default_theme.ptr(); }
	static const Ref<Texture> &get_default_icon() { return default_icon; }
	static const Ref<StyleBox> &get_default_style() { return default_style; }
	static const Ref<Font> &get_default_font() { return default_font; }

	static bool is_valid_type_name(const String &p_name);
	static bool is_valid_item_name(const String &p_name);

	void set_default_theme_font(const Ref<Font> &p_default_font);
	Ref<Font> get_default_theme_font() const;
	bool has_default_theme_font() const;

	// --- icons ---
	void set_icon(const StringName &p_name, const StringName &p_theme_type, const Ref<Texture> &p_icon);
	Ref<Texture> get_icon(const StringName &p_name, const StringName &p_theme_type) const;
	bool has_icon(const StringName &p_name, const StringName &p_theme_type) const;
	bool has_icon_nocheck(const StringName &p_name, const StringName &p_theme_type) const;
	void rename_icon(const StringName &p_old_name, const StringName &p_name, const StringName &p_theme_type);
	void clear_icon(const StringName &p_name, const StringName &p_theme_type);
	void get_icon_list(const StringName &p_theme_type, List<StringName> *p_list) const;
	void add_icon_type(const StringName &p_theme_type);
	void remove_icon_type(const StringName &p_theme_type);
	void get_icon_types(List<StringName> *p_list) const;

	// --- shaders ---
	void set_shader(const StringName &p_name, const StringName &p_theme_type, const Ref<Shader> &p_shader);
	Ref<Shader> get_shader(const StringName &p_name, const StringName &p_theme_type) const;
	bool has_shader(const StringName &p_name, const StringName &p_theme_type) const;
	void clear_shader(const StringName &p_name, const StringName &p_theme_type);
	void get_shader_list(const StringName &p_theme_type, List<StringName> *p_list) const;

	// --- style boxes ---
	void set_stylebox(const StringName &p_name, const StringName &p_theme_type, const Ref<StyleBox> &p_style);
	Ref<StyleBox> get_stylebox(const StringName &p_name, const StringName &p_theme_type) const;
	bool has_stylebox(const StringName &p_name, const StringName &p_theme_type) const;
	bool has_stylebox_nocheck(const StringName &p_name, const StringName &p_theme_type) const;
	void rename_stylebox(const StringName &p_old_name, const StringName &p_name, const StringName &p_theme_type);
	void clear_stylebox(const StringName &p_name, const StringName &p_theme_type);
	void get_stylebox_list(const StringName &p_theme_type, List<StringName> *p_list) const;
	void add_stylebox_type(const StringName &p_theme_type);
	void remove_stylebox_type(const StringName &p_theme_type);
	void get_stylebox_types(List<StringName> *p_list) const;

	// --- fonts ---
	void set_font(const StringName &p_name, const StringName &p_theme_type, const Ref<Font> &p_font);
	Ref<Font> get_font(const StringName &p_name, const StringName &p_theme_type) const;
	bool has_font(const StringName &p_name, const StringName &p_theme_type) const;
	bool has_font_nocheck(const StringName &p_name, const StringName &p_theme_type) const;
	void rename_font(const StringName &p_old_name, const StringName &p_name, const StringName &p_theme_type);
	void clear_font(const StringName &p_name, const StringName &p_theme_type);
	void get_font_list(const StringName &p_theme_type, List<StringName> *p_list) const;
	void add_font_type(const StringName &p_theme_type);
	void remove_font_type(const StringName &p_theme_type);
	void get_font_types(List<StringName> *p_list) const;

	// --- colours ---
	void set_color(const StringName &p_name, const StringName &p_theme_type, const Color &p_color);
	Color get_color(const StringName &p_name, const StringName &p_theme_type) const;
	bool has_color(const StringName &p_name, const StringName &p_theme_type) const;
	bool has_color_nocheck(const StringName &p_name, const StringName &p_theme_type) const;
	void rename_color(const StringName &p_old_name, const StringName &p_name, const StringName &p_theme_type);
	void clear_color(const StringName &p_name, const StringName &p_theme_type);
	void get_color_list(const StringName &p_theme_type, List<StringName> *p_list) const;
	void add_color_type(const StringName &p_theme_type);
	void remove_color_type(const StringName &p_theme_type);
	void get_color_types(List<StringName> *p_list) const;

	// --- constants ---
	void set_constant(const StringName &p_name, const StringName &p_theme_type, int p_constant);
	int get_constant(const StringName &p_name, const StringName &p_theme_type) const;
	bool has_constant(const StringName &p_name, const StringName &p_theme_type) const;
	bool has_constant_nocheck(const StringName &p_name, const StringName &p_theme_type) const;
	void rename_constant(const StringName &p_old_name, const StringName &p_name, const StringName &p_theme_type);
	void clear_constant(const StringName &p_name, const StringName &p_theme_type);
	void get_constant_list(const StringName &p_theme_type, List<StringName> *p_list) const;
	void add_constant_type(const StringName &p_theme_type);
	void remove_constant_type(const StringName &p_theme_type);
	void get_constant_types(List<StringName> *p_list) const;

	// --- by data type ---
	void set_theme_item(DataType p_data_type, const StringName &p_name, const StringName &p_theme_type, const Variant &p_value);
	Variant get_theme_item(DataType p_data_type, const StringName &p_name, const StringName &p_theme_type) const;
	bool has_theme_item(DataType p_data_type, const StringName &p_name, const StringName &p_theme_type) const;
	bool has_theme_item_nocheck(DataType p_data_type, const StringName &p_name, const StringName &p_theme_type) const;
	void rename_theme_item(DataType p_data_type, const StringName &p_old_name, const StringName &p_name, const StringName &p_theme_type);
	void clear_theme_item(DataType p_data_type, const StringName &p_name, const StringName &p_theme_type);
	void get_theme_item_list(DataType p_data_type, const StringName &p_theme_type, List<StringName> *p_list) const;
	void add_theme_item_type(DataType p_data_type, const StringName &p_theme_type);
	void remove_theme_item_type(DataType p_data_type, const StringName &p_theme_type);
	void get_theme_item_types(DataType p_data_type, List<StringName> *p_list) const;

	// --- type variations ---
	void set_type_variation(const StringName &p_theme_type, const StringName &p_base_type);
	bool is_type_variation(const StringName &p_theme_type, const StringName &p_base_type) const;
	void clear_type_variation(const StringName &p_theme_type);
	StringName get_type_variation_base(const StringName &p_theme_type) const;
	// The held base name itself, or null when `p_theme_type` is no variation.
	const StringName *get_type_variation_base_ptr(const StringName &p_theme_type) const { return variation_map.getptr(p_theme_type); }
	void get_type_variation_list(const StringName &p_base_type, List<StringName> *p_list) const;

	// --- whole types ---
	void add_type(const StringName &p_theme_type);
	void remove_type(const StringName &p_theme_type);
	void get_type_list(List<StringName> *p_list) const;
	void get_type_dependencies(const StringName &p_base_type, const StringName &p_variation, List<StringName> *p_list);

	// --- change notices ---
	void _emit_theme_changed(bool p_notify_list_changed = false);
	void _freeze_change_propagation();
	void _unfreeze_and_propagate_changes();

	// --- whole theme ---
	void copy_default_theme();
	void copy_theme(const Ref<Theme> &p_other);
	void merge_with(const Ref<Theme> &p_other);
	void clear();

	Theme();
	~Theme();
};

VARIANT_ENUM_CAST(Theme::DataType)

#endif // THEME_H
