#ifndef TGA_REGISTER_TYPES_H
#define TGA_REGISTER_TYPES_H

void register_tga_types();
void unregister_tga_types();

#endif // TGA_REGISTER_TYPES_H
