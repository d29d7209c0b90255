#ifndef REGISTER_SERVER_TYPES_H
#define REGISTER_SERVER_TYPES_H

// Makes the server classes known to the class registry, and the running
// servers reachable from scripts as engine singletons.
void register_server_types();
void unregister_server_types();
void register_server_singletons();

#endif // REGISTER_SERVER_TYPES_H
