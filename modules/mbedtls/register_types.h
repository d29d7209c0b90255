#ifndef MBEDTLS_REGISTER_TYPES_H
#define MBEDTLS_REGISTER_TYPES_H

void register_mbedtls_types();
void unregister_mbedtls_types();

#endif // MBEDTLS_REGISTER_TYPES_H
