#ifndef ETC_REGISTER_TYPES_H
#define ETC_REGISTER_TYPES_H

void register_etc_types();
void unregister_etc_types();

#endif // ETC_REGISTER_TYPES_H
