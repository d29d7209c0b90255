#include "scene/main/scene_tree.h"

#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "scene/main/viewport.h"
#include "servers/visual_server.h"

#include <cmath>

// A base size component as stored (and a bar's width as the server takes
// it): truncated toward zero and kept in the int range; NaN, infinite and
// negative sizes count as 0 (the conversion of those to int is undefined).
static int32_t _stretch_int(real_t p_value) {
	if (!std::isfinite(p_value) || p_value <= 0) {
		return 0;
	}
	if (p_value >= 2147483647.0f) {
		return 2147483647;
	}
	return int32_t(p_value);
}

// A window size as the mapping uses it: NaN, infinite and negative sizes
// count as an empty window.
static Size2 _stretch_window_size(const Size2 &p_size) {
	Size2 s = p_size;
	if (!std::isfinite(s.x) || s.x < 0) {
		s.x = 0;
	}
	if (!std::isfinite(s.y) || s.y < 0) {
		s.y = 0;
	}
	return s;
}

static bool _stretch_finite(const Size2 &p_size) {
	return std::isfinite(p_size.x) && std::isfinite(p_size.y);
}

// Half of a leftover, to the nearest whole number with halves away from zero.
static float _stretch_margin(float p_leftover) {
	return float(Math::round(double(p_leftover) * 0.5));
}

void SceneTree::set_screen_stretch(StretchMode p_mode, StretchAspect p_aspect, const Size2 &p_minsize, real_t p_shrink) {
	stretch_mode = p_mode;
	stretch_aspect = p_aspect;
	stretch_minsize_x = _stretch_int(p_minsize.x);
	stretch_minsize_y = _stretch_int(p_minsize.y);
	stretch_shrink = p_shrink;
	_update_root_rect();
}

void SceneTree::_update_font_oversampling(float p_ratio) {
	if (!use_font_oversampling) {
		return;
	}
	// Stand-in until dynamic font layer: store p_ratio in
	// DynamicFontAtSize::font_oversampling, then
	// DynamicFont::update_oversampling().
	(void)p_ratio;
}

void SceneTree::_update_root_rect() {
	if (!root) {
		return; // Finished: nothing to map.
	}
	// A shrink of 0 (or below, or not a number) would divide the logical
	// size away: such a shrink counts as none.
	const float shrink = (std::isfinite(stretch_shrink) && stretch_shrink > 0) ? stretch_shrink : 1.0f;

	if (stretch_mode == STRETCH_MODE_DISABLED) {
		const Size2 window = _stretch_window_size(last_window_size);
		_update_font_oversampling(shrink);
		root->set_size(window.floor());
		root->set_attach_to_screen_rect(Rect2(Point2(), window));
		root->set_size_override_stretch(true);
		root->set_size_override(true, (window / shrink).floor(), Vector2());
		root->update_canvas_items();
		return;
	}

	OS *os = OS::get_singleton();
	const Size2 window = _stretch_window_size(os ? os->get_window_size() : last_window_size);
	const Size2 base(stretch_minsize_x, stretch_minsize_y);

	Size2 design = base;
	Size2 screen = window;
	// An empty base or window has no aspect ratio (a division by zero):
	// then the window is mapped as with the ignore policy.
	const bool has_aspect = base.x > 0 && base.y > 0 && window.x > 0 && window.y > 0;
	if (stretch_aspect != STRETCH_ASPECT_IGNORE && has_aspect) {
		const float design_aspect = base.x / base.y;
		const float window_aspect = window.x / window.y;
		const float tolerance = MAX(Math::abs(design_aspect) * 0.00001f, 0.00001f);
		if (design_aspect == window_aspect || Math::abs(design_aspect - window_aspect) < tolerance) {
			// Same aspect: the whole window, the design as it is.
		} else if (design_aspect < window_aspect) {
			// The window is relatively wider than the design.
			if (stretch_aspect == STRETCH_ASPECT_KEEP_HEIGHT || stretch_aspect == STRETCH_ASPECT_EXPAND) {
				design.x = base.y * window_aspect;
			} else if (stretch_aspect == STRETCH_ASPECT_KEEP || stretch_aspect == STRETCH_ASPECT_KEEP_WIDTH) {
				screen.x = window.y * design_aspect;
			}
		} else {
			// The window is relatively taller.
			if (stretch_aspect == STRETCH_ASPECT_KEEP_WIDTH || stretch_aspect == STRETCH_ASPECT_EXPAND) {
				design.y = base.x / window_aspect;
			} else if (stretch_aspect == STRETCH_ASPECT_KEEP || stretch_aspect == STRETCH_ASPECT_KEEP_HEIGHT) {
				screen.y = window.x / design_aspect;
			}
		}
	}
	screen = screen.floor();
	design = design.floor();
	// Extreme ratios can overflow a side: keep the design and the window.
	if (!_stretch_finite(screen) || !_stretch_finite(design)) {
		design = base;
		screen = window.floor();
	}

	Vector2 margin;
	VisualServer *vs = VisualServer::get_singleton();
	int bars[4] = { 0, 0, 0, 0 };
	if (stretch_aspect == STRETCH_ASPECT_EXPAND) {
		// No bars: the design fills the window.
	} else if (screen.x < window.x) {
		margin.x = _stretch_margin(window.x - screen.x);
		bars[0] = bars[2] = _stretch_int(margin.x);
	} else if (screen.y < window.y) {
		margin.y = _stretch_margin(window.y - screen.y);
		bars[1] = bars[3] = _stretch_int(margin.y);
	}
	if (vs) {
		vs->black_bars_set_margins(bars[0], bars[1], bars[2], bars[3]);
	}

	switch (stretch_mode) {
		case STRETCH_MODE_2D: {
			// Render at the window's resolution, lay out at the design's.
			_update_font_oversampling(design.x > 0 ? screen.x / design.x * shrink : shrink);
			root->set_size(screen.floor());
			root->set_attach_to_screen_rect(Rect2(margin, screen));
			root->set_size_override_stretch(true);
			root->set_size_override(true, (design / shrink).floor(), Vector2());
			root->update_canvas_items();
		} break;
		case STRETCH_MODE_VIEWPORT: {
			// Render at the design's resolution and scale the image.
			_update_font_oversampling(1.0);
			root->set_size((design / shrink).floor());
			root->set_attach_to_screen_rect(Rect2(margin, screen));
			root->set_size_override_stretch(false);
			root->set_size_override(false, Size2(), Vector2());
			root->update_canvas_items();
		} break;
		default:
			break;
	}
}
