#ifndef BMP_REGISTER_TYPES_H
#define BMP_REGISTER_TYPES_H

void register_bmp_types();
void unregister_bmp_types();

#endif // BMP_REGISTER_TYPES_H
