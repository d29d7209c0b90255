#ifndef DEFAULT_THEME_H
#define DEFAULT_THEME_H

// Drops every process-wide theme default: the project theme, the default
// theme, icon, style box and font, in that order.
void clear_default_theme();

#endif // DEFAULT_THEME_H
