#ifndef SQUISH_REGISTER_TYPES_H
#define SQUISH_REGISTER_TYPES_H

void register_squish_types();
void unregister_squish_types();

#endif // SQUISH_REGISTER_TYPES_H
