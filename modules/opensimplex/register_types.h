#ifndef OPENSIMPLEX_REGISTER_TYPES_H
#define OPENSIMPLEX_REGISTER_TYPES_H

void register_opensimplex_types();
void unregister_opensimplex_types();

#endif // OPENSIMPLEX_REGISTER_TYPES_H
