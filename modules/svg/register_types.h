#ifndef SVG_REGISTER_TYPES_H
#define SVG_REGISTER_TYPES_H

void register_svg_types();
void unregister_svg_types();

#endif // SVG_REGISTER_TYPES_H
