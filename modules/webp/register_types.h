#ifndef WEBP_REGISTER_TYPES_H
#define WEBP_REGISTER_TYPES_H

void register_webp_types();
void unregister_webp_types();

#endif // WEBP_REGISTER_TYPES_H
