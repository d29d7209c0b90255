#ifndef PVR_REGISTER_TYPES_H
#define PVR_REGISTER_TYPES_H

void register_pvr_types();
void unregister_pvr_types();

#endif // PVR_REGISTER_TYPES_H
