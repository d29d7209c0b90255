#ifndef CONTROL_H
#define CONTROL_H

#include "core/list.h"
#include "core/math/math_defs.h"
#include "core/math/rect2.h"
#include "core/math/transform_2d.h"
#include "scene/2d/canvas_item.h"
#include "scene/resources/theme.h"

// The base of every GUI element. Four anchors (fractions of the parent's
// anchorable rectangle) and four margins (pixel offsets from them) place the
// edges; `_size_changed` alone turns them into the cached rectangle, raised
// to the combined minimum size along the grow directions.
class Control : public CanvasItem {
	QNCLASS(Control, CanvasItem);

public:
	// The theme types one lookup tries, in order (control_theme.cpp).
	class ThemeTypeList;

	enum Anchor : int {
		ANCHOR_BEGIN = 0,
		ANCHOR_END = 1
	};

	enum GrowDirection : int {
		GROW_DIRECTION_BEGIN,
		GROW_DIRECTION_END,
		GROW_DIRECTION_BOTH
	};

	enum FocusMode : int {
		FOCUS_NONE,
		FOCUS_CLICK,
		FOCUS_ALL
	};

	enum SizeFlags : int {
		SIZE_FILL = 1,
		SIZE_EXPAND = 2,
		SIZE_EXPAND_FILL = SIZE_EXPAND | SIZE_FILL,
		SIZE_SHRINK_CENTER = 4,
		SIZE_SHRINK_END = 8
	};

	enum MouseFilter : int {
		MOUSE_FILTER_STOP,
		MOUSE_FILTER_PASS,
		MOUSE_FILTER_IGNORE
	};

	enum CursorShape : int {
		CURSOR_ARROW,
		CURSOR_IBEAM,
		CURSOR_POINTING_HAND,
		CURSOR_CROSS,
		CURSOR_WAIT,
		CURSOR_BUSY,
		CURSOR_DRAG,
		CURSOR_CAN_DROP,
		CURSOR_FORBIDDEN,
		CURSOR_VSIZE,
		CURSOR_HSIZE,
		CURSOR_BDIAGSIZE,
		CURSOR_FDIAGSIZE,
		CURSOR_MOVE,
		CURSOR_VSPLIT,
		CURSOR_HSPLIT,
		CURSOR_HELP,
		CURSOR_MAX
	};

	enum LayoutPreset : int {
		PRESET_TOP_LEFT,
		PRESET_TOP_RIGHT,
		PRESET_BOTTOM_LEFT,
		PRESET_BOTTOM_RIGHT,
		PRESET_CENTER_LEFT,
		PRESET_CENTER_TOP,
		PRESET_CENTER_RIGHT,
		PRESET_CENTER_BOTTOM,
		PRESET_CENTER,
		PRESET_LEFT_WIDE,
		PRESET_TOP_WIDE,
		PRESET_RIGHT_WIDE,
		PRESET_BOTTOM_WIDE,
		PRESET_VCENTER_WIDE,
		PRESET_HCENTER_WIDE,
		PRESET_WIDE
	};

	enum LayoutPresetMode : int {
		PRESET_MODE_MINSIZE,
		PRESET_MODE_KEEP_WIDTH,
		PRESET_MODE_KEEP_HEIGHT,
		PRESET_MODE_KEEP_SIZE
	};

	enum {
		NOTIFICATION_RESIZED = 40,
		NOTIFICATION_MOUSE_ENTER = 41,
		NOTIFICATION_MOUSE_EXIT = 42,
		NOTIFICATION_FOCUS_ENTER = 43,
		NOTIFICATION_FOCUS_EXIT = 44,
		NOTIFICATION_THEME_CHANGED = 45,
		NOTIFICATION_MODAL_CLOSE = 46,
		NOTIFICATION_SCROLL_BEGIN = 47,
		NOTIFICATION_SCROLL_END = 48,
	};

private:
	struct Data {
		Point2 pos_cache;
		Size2 size_cache;
		Size2 minimum_size_cache;
		bool minimum_size_valid = false;
		Size2 last_minimum_size;
		bool updating_last_minimum_size = false;

		float margin[4] = { 0, 0, 0, 0 };
		float anchor[4] = { ANCHOR_BEGIN, ANCHOR_BEGIN, ANCHOR_BEGIN, ANCHOR_BEGIN };
		FocusMode focus_mode = FOCUS_NONE;
		GrowDirection h_grow = GROW_DIRECTION_END;
		GrowDirection v_grow = GROW_DIRECTION_END;

		float rotation = 0;
		Vector2 scale = Vector2(1, 1);
		Vector2 pivot_offset;

		int h_size_flags = SIZE_FILL;
		int v_size_flags = SIZE_FILL;
		float stretch_ratio = 1.0;
		Size2 custom_minimum_size;

		bool pass_on_modal_close_click = true;
		MouseFilter mouse_filter = MOUSE_FILTER_STOP;
		bool clip_contents = false;
		bool block_minimum_size_adjust = false;
		bool disable_visibility_clip = false;

		Control *parent = nullptr;
		ObjectID drag_owner = 0;
		bool modal_exclusive = false;
		uint64_t modal_frame = 0;
		Ref<Theme> theme;
		// The control whose theme lookups consult first: this control while
		// it has a theme, else the owner handed down from above.
		Control *theme_owner = nullptr;
		// The owner's id: lookups trust `theme_owner` only while it is this
		// control or an ancestor, found by id among the live ancestors.
		ObjectID theme_owner_id = 0;
		StringName theme_type_variation;
		HashMap<StringName, Ref<Texture>> icon_override;
		HashMap<StringName, Ref<Theme::Shader>> shader_override;
		HashMap<StringName, Ref<StyleBox>> style_override;
		HashMap<StringName, Ref<Font>> font_override;
		HashMap<StringName, Color> color_override;
		HashMap<StringName, int> constant_override;
		// This control's class record, found once: the class chain of every
		// lookup starts here.
		mutable const ClassDB::ClassInfo *class_record = nullptr;

		String tooltip;
		CursorShape default_cursor = CURSOR_ARROW;

		// Handles into the viewport's GUI lists (modal stack, subwindows,
		// roots), handed back to the viewport on leaving the canvas.
		List<Control *>::Element *MI = nullptr;
		List<Control *>::Element *SI = nullptr;
		List<Control *>::Element *RI = nullptr;

		CanvasItem *parent_canvas_item = nullptr;
		ObjectID modal_prev_focus_owner = 0;

		NodePath focus_neighbour[4];
		NodePath focus_next;
		NodePath focus_prev;
	} data;

	void _set_anchor(Margin p_margin, float p_anchor);
	void _set_position(const Point2 &p_point) { set_position(p_point); }
	void _set_global_position(const Point2 &p_point) { set_global_position(p_point); }
	void _set_size(const Size2 &p_size) { set_size(p_size); }

	void _compute_anchors(const Rect2 &p_rect, const float p_margins[4], float (&r_anchors)[4]);
	void _compute_margins(const Rect2 &p_rect, const float p_anchors[4], float (&r_margins)[4]);
	void _change_notify_anchors();
	void _change_notify_margins();
	void _update_canvas_item_transform();
	Transform2D _get_internal_transform() const;

	void _update_minimum_size();
	void _update_minimum_size_cache();

	void _enter_canvas_registration();
	void _exit_canvas_registration();

	String _get_tooltip() const { return data.tooltip; }

	void _theme_changed();
	void _override_changed();
	void _set_theme_owner(Control *p_owner);
	void _inherit_theme_owner(const Control *p_from);
	Control *_get_valid_theme_owner() const;
	const ClassDB::ClassInfo *_get_class_record() const;
	void _build_theme_type_list(const StringName &p_theme_type, ThemeTypeList &r_list) const;
	template <class F>
	static const Theme *_find_owner_theme(const Control *p_theme_owner, const F &p_accept);
	const Theme *_find_shader_theme(const StringName &p_name, const StringName &p_type, const ThemeTypeList &p_types, const StringName **r_type) const;
	template <class K>
	static const Theme *_find_theme_item(const Control *p_theme_owner, const K &p_kind, const StringName &p_name, const ThemeTypeList &p_types, const StringName **r_type);
	template <class K>
	static typename K::Value _get_theme_item_in_types(const Control *p_theme_owner, const K &p_kind, const StringName &p_name, const ThemeTypeList &p_types);
	template <class K>
	typename K::Value _get_theme_item(const HashMap<StringName, typename K::Value> &p_overrides, const StringName &p_name, const StringName &p_theme_type) const;
	template <class K>
	bool _has_theme_item(const HashMap<StringName, typename K::Value> &p_overrides, const StringName &p_name, const StringName &p_theme_type) const;
	template <class T>
	void _add_resource_override(HashMap<StringName, Ref<T>> &p_overrides, const StringName &p_name, const Ref<T> &p_value);
	template <class T>
	void _remove_resource_override(HashMap<StringName, Ref<T>> &p_overrides, const StringName &p_name);
	template <class T>
	static void _list_override_properties(const List<StringName> &p_names, const HashMap<StringName, T> &p_overrides, const PropertyInfo &p_info, List<PropertyInfo> *p_list);

	Control *_next_control(Control *p_from) const;
	Control *_prev_control(Control *p_from) const;
	void _window_find_focus_neighbour(const Vector2 &p_dir, Node *p_at, const Point2 *p_points, float p_min, float &r_closest_dist, Control **r_closest);

protected:
	void _notification(int p_what);
	static void _bind_methods();

	void _size_changed();
	void _resize(const Size2 &p_size) { _size_changed(); }

	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _validate_property(PropertyInfo &p_property) const override;

	void add_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;

public:
	// --- editor operations ---
	Dictionary _edit_get_state() const override;
	void _edit_set_state(const Dictionary &p_state) override;
	void _edit_set_position(const Point2 &p_position) override;
	Point2 _edit_get_position() const override { return data.pos_cache; }
	void _edit_set_scale(const Size2 &p_scale) override { set_scale(p_scale); }
	Size2 _edit_get_scale() const override { return data.scale; }
	bool _edit_use_rotation() const override { return true; }
	void _edit_set_rotation(float p_rotation) override { set_rotation(p_rotation); }
	float _edit_get_rotation() const override { return data.rotation; }
	bool _edit_use_rect() const override { return true; }
	void _edit_set_rect(const Rect2 &p_edit_rect) override;
	Rect2 _edit_get_rect() const override { return Rect2(Point2(), data.size_cache); }
	Size2 _edit_get_minimum_size() const override { return get_combined_minimum_size(); }
	bool _edit_use_pivot() const override { return true; }
	void _edit_set_pivot(const Point2 &p_pivot) override;
	Point2 _edit_get_pivot() const override { return data.pivot_offset; }

	// --- virtual operations of every control ---
	virtual Size2 get_minimum_size() const;
	virtual Size2 get_combined_minimum_size() const;
	virtual String get_tooltip(const Point2 &p_pos = Point2()) const { return data.tooltip; }
	virtual CursorShape get_cursor_shape(const Point2 &p_pos = Point2()) const { return data.default_cursor; }
	virtual bool is_text_field() const { return false; }
	virtual bool has_point(const Point2 &p_point) const;
	virtual bool clips_input() const;

	// --- anchors and margins ---
	void set_anchor(Margin p_margin, float p_anchor, bool p_keep_margin = false, bool p_push_opposite_anchor = true);
	float get_anchor(Margin p_margin) const;
	void set_margin(Margin p_margin, float p_value);
	float get_margin(Margin p_margin) const;
	void set_anchor_and_margin(Margin p_margin, float p_anchor, float p_pos, bool p_push_opposite_anchor = false);
	void set_begin(const Point2 &p_point);
	void set_end(const Point2 &p_point);
	Point2 get_begin() const { return Point2(data.margin[0], data.margin[1]); }
	Point2 get_end() const { return Point2(data.margin[2], data.margin[3]); }

	// --- layout presets ---
	void set_anchors_preset(LayoutPreset p_preset, bool p_keep_margins = false);
	void set_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode = PRESET_MODE_MINSIZE, int p_margin = 0);
	void set_anchors_and_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode = PRESET_MODE_MINSIZE, int p_margin = 0);

	// --- placement and rectangles ---
	void set_position(const Point2 &p_point, bool p_keep_margins = false);
	Point2 get_position() const { return data.pos_cache; }
	void set_size(const Size2 &p_size, bool p_keep_margins = false);
	Size2 get_size() const { return data.size_cache; }
	void set_global_position(const Point2 &p_point, bool p_keep_margins = false);
	Point2 get_global_position() const;
	Rect2 get_rect() const { return Rect2(data.pos_cache, data.size_cache); }
	Rect2 get_global_rect() const;
	Rect2 get_window_rect() const;
	Rect2 get_anchorable_rect() const override { return Rect2(Point2(), data.size_cache); }
	Rect2 get_parent_anchorable_rect() const;
	Size2 get_parent_area_size() const { return get_parent_anchorable_rect().size; }

	// --- rotation, scale, pivot ---
	void set_rotation(float p_radians);
	float get_rotation() const { return data.rotation; }
	void set_rotation_degrees(float p_degrees);
	float get_rotation_degrees() const;
	void set_scale(const Vector2 &p_scale);
	Vector2 get_scale() const { return data.scale; }
	void set_pivot_offset(const Vector2 &p_pivot);
	Vector2 get_pivot_offset() const { return data.pivot_offset; }
	Transform2D get_transform() const override;

	// --- minimum size, size flags, grow directions ---
	void minimum_size_changed();
	void set_custom_minimum_size(const Size2 &p_custom);
	Size2 get_custom_minimum_size() const { return data.custom_minimum_size; }
	void set_block_minimum_size_adjust(bool p_block) { data.block_minimum_size_adjust = p_block; }
	bool is_minimum_size_adjust_blocked() const { return data.block_minimum_size_adjust; }
	void set_h_size_flags(int p_flags);
	int get_h_size_flags() const { return data.h_size_flags; }
	void set_v_size_flags(int p_flags);
	int get_v_size_flags() const { return data.v_size_flags; }
	void set_stretch_ratio(float p_ratio);
	float get_stretch_ratio() const { return data.stretch_ratio; }
	void set_h_grow_direction(GrowDirection p_direction);
	GrowDirection get_h_grow_direction() const { return data.h_grow; }
	void set_v_grow_direction(GrowDirection p_direction);
	GrowDirection get_v_grow_direction() const { return data.v_grow; }

	// --- place in the tree, modal stack, clipping ---
	Control *get_parent_control() const { return data.parent; }
	Control *get_root_parent_control() const;
	bool is_toplevel_control() const;
	void show_modal(bool p_exclusive = false);
	void set_modal_exclusive(bool p_exclusive);
	void _modal_stack_remove();
	void _modal_set_prev_focus_owner(ObjectID p_prev) { data.modal_prev_focus_owner = p_prev; }
	bool is_window_modal_on_top() const;
	bool is_modal_exclusive() const { return data.modal_exclusive; }
	uint64_t get_modal_frame() const { return data.modal_frame; }
	void set_pass_on_modal_close_click(bool p_enabled) { data.pass_on_modal_close_click = p_enabled; }
	bool get_pass_on_modal_close_click() const { return data.pass_on_modal_close_click; }
	void set_clip_contents(bool p_clip);
	bool is_clipping_contents() { return data.clip_contents; }
	void set_disable_visibility_clip(bool p_ignore);
	bool is_visibility_clip_disabled() const { return data.disable_visibility_clip; }
	String get_configuration_warning() const override;

	// --- keyboard focus ---
	void set_focus_mode(FocusMode p_focus_mode);
	FocusMode get_focus_mode() const { return data.focus_mode; }
	bool has_focus() const;
	void grab_focus();
	void release_focus();
	void grab_click_focus();
	Control *get_focus_owner() const;
	Control *find_next_valid_focus() const;
	Control *find_prev_valid_focus() const;
	Control *_get_focus_neighbour(Margin p_margin, int p_count = 0);
	void set_focus_neighbour(Margin p_margin, const NodePath &p_neighbour);
	NodePath get_focus_neighbour(Margin p_margin) const;
	void set_focus_next(const NodePath &p_next) { data.focus_next = p_next; }
	NodePath get_focus_next() const { return data.focus_next; }
	void set_focus_previous(const NodePath &p_prev) { data.focus_prev = p_prev; }
	NodePath get_focus_previous() const { return data.focus_prev; }

	// --- pointer fields ---
	void set_mouse_filter(MouseFilter p_filter);
	MouseFilter get_mouse_filter() const { return data.mouse_filter; }
	void set_tooltip(const String &p_tooltip);
	void set_default_cursor_shape(CursorShape p_shape);
	void accept_event();
	CursorShape get_default_cursor_shape() const { return data.default_cursor; }

	// --- theme, overrides and lookups ---
	void set_theme(const Ref<Theme> &p_theme);
	Ref<Theme> get_theme() const { return data.theme; }
	void set_theme_type_variation(const StringName &p_theme_type);
	StringName get_theme_type_variation() const { return data.theme_type_variation; }

	void add_icon_override(const StringName &p_name, const Ref<Texture> &p_icon);
	void add_shader_override(const StringName &p_name, const Ref<Theme::Shader> &p_shader);
	void add_style_override(const StringName &p_name, const Ref<StyleBox> &p_style);
	void add_font_override(const StringName &p_name, const Ref<Font> &p_font);
	void add_color_override(const StringName &p_name, const Color &p_color);
	void add_constant_override(const StringName &p_name, int p_constant);

	void remove_icon_override(const StringName &p_name);
	void remove_shader_override(const StringName &p_name);
	void remove_stylebox_override(const StringName &p_name);
	void remove_font_override(const StringName &p_name);
	void remove_color_override(const StringName &p_name);
	void remove_constant_override(const StringName &p_name);

	bool has_icon_override(const StringName &p_name) const { return data.icon_override.has(p_name); }
	bool has_shader_override(const StringName &p_name) const { return data.shader_override.has(p_name); }
	bool has_stylebox_override(const StringName &p_name) const { return data.style_override.has(p_name); }
	bool has_font_override(const StringName &p_name) const { return data.font_override.has(p_name); }
	bool has_color_override(const StringName &p_name) const { return data.color_override.has(p_name); }
	bool has_constant_override(const StringName &p_name) const { return data.constant_override.has(p_name); }

	Ref<Texture> get_icon(const StringName &p_name, const StringName &p_theme_type = StringName()) const;
	Ref<Theme::Shader> get_shader(const StringName &p_name, const StringName &p_theme_type = StringName()) const;
	Ref<StyleBox> get_stylebox(const StringName &p_name, const StringName &p_theme_type = StringName()) const;
	Ref<Font> get_font(const StringName &p_name, const StringName &p_theme_type = StringName()) const;
	Color get_color(const StringName &p_name, const StringName &p_theme_type = StringName()) const;
	int get_constant(const StringName &p_name, const StringName &p_theme_type = StringName()) const;

	bool has_icon(const StringName &p_name, const StringName &p_theme_type = StringName()) const;
	bool has_shader(const StringName &p_name, const StringName &p_theme_type = StringName()) const;
	bool has_stylebox(const StringName &p_name, const StringName &p_theme_type = StringName()) const;
	bool has_font(const StringName &p_name, const StringName &p_theme_type = StringName()) const;
	bool has_color(const StringName &p_name, const StringName &p_theme_type = StringName()) const;
	bool has_constant(const StringName &p_name, const StringName &p_theme_type = StringName()) const;

	Ref<Font> get_theme_default_font() const;

	// The walk of every lookup: the owners' themes from `p_theme_owner` up,
	// the project theme, then the default theme, each tried for every type
	// in order. T is Ref<Texture>, Ref<StyleBox>, Ref<Font>, Color or int,
	// matching `p_data_type`.
	template <class T>
	static T get_theme_item_in_types(Control *p_theme_owner, Theme::DataType p_data_type, const StringName &p_name, const List<StringName> &p_theme_types);
	static bool has_theme_item_in_types(Control *p_theme_owner, Theme::DataType p_data_type, const StringName &p_name, const List<StringName> &p_theme_types);

	// Hands `p_owner` down from `p_at` (when `p_assign`) and sends
	// NOTIFICATION_THEME_CHANGED, children first, stopping at controls
	// with a theme of their own.
	static void _propagate_theme_changed(CanvasItem *p_at, Control *p_owner, bool p_assign = true);

	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	Control();
	~Control();
};

VARIANT_ENUM_CAST(Control::FocusMode);
VARIANT_ENUM_CAST(Control::SizeFlags);
VARIANT_ENUM_CAST(Control::CursorShape);
VARIANT_ENUM_CAST(Control::LayoutPreset);
VARIANT_ENUM_CAST(Control::LayoutPresetMode);
VARIANT_ENUM_CAST(Control::MouseFilter);
VARIANT_ENUM_CAST(Control::GrowDirection);
VARIANT_ENUM_CAST(Control::Anchor);

#endif // CONTROL_H
