#include "scene/resources/default_theme/default_theme.h"

#include "scene/resources/theme.h"

void clear_default_theme() {
	Theme::set_project_default(Ref<Theme>());
	Theme::set_default(Ref<Theme>());
	Theme::set_default_icon(Ref<Texture>());
	Theme::set_default_style(Ref<StyleBox>());
	Theme::set_default_font(Ref<Font>());
}
