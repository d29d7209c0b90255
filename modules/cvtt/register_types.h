#ifndef CVTT_REGISTER_TYPES_H
#define CVTT_REGISTER_TYPES_H

void register_cvtt_types();
void unregister_cvtt_types();

#endif // CVTT_REGISTER_TYPES_H
