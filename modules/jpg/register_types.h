#ifndef JPG_REGISTER_TYPES_H
#define JPG_REGISTER_TYPES_H

void register_jpg_types();
void unregister_jpg_types();

#endif // JPG_REGISTER_TYPES_H
