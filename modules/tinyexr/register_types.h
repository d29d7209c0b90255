#ifndef TINYEXR_REGISTER_TYPES_H
#define TINYEXR_REGISTER_TYPES_H

void register_tinyexr_types();
void unregister_tinyexr_types();

#endif // TINYEXR_REGISTER_TYPES_H
