#ifndef STYLE_BOX_EXPAND_MARGIN_H
#define STYLE_BOX_EXPAND_MARGIN_H

#include "core/math/rect2.h"

// How far a drawn box reaches past its target rectangle on each side,
// indexed by Margin; kept by the textured and the flat box alike.
struct StyleBoxExpandMargin {
	float size[4] = { 0, 0, 0, 0 };

	void set_all(float p_size) {
		for (int i = 0; i < 4; i++) {
			size[i] = p_size;
		}
	}
	void set_individual(float p_left, float p_top, float p_right, float p_bottom) {
		size[MARGIN_LEFT] = p_left;
		size[MARGIN_TOP] = p_top;
		size[MARGIN_RIGHT] = p_right;
		size[MARGIN_BOTTOM] = p_bottom;
	}
	Rect2 grow(const Rect2 &p_rect) const { return p_rect.grow_individual(size[MARGIN_LEFT], size[MARGIN_TOP], size[MARGIN_RIGHT], size[MARGIN_BOTTOM]); }
};

#endif // STYLE_BOX_EXPAND_MARGIN_H
