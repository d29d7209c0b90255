#ifndef PKM_REGISTER_TYPES_H
#define PKM_REGISTER_TYPES_H

void register_pkm_types();
void unregister_pkm_types();

#endif // PKM_REGISTER_TYPES_H
