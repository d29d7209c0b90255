#ifndef REGISTER_DRIVER_TYPES_H
#define REGISTER_DRIVER_TYPES_H

// Start-up calls register_core_driver_types right after the core types
// (before the project settings exist) and register_driver_types near the
// end of the second set-up stage; shut-down calls the unregister functions
// in the opposite order.
void register_core_driver_types();
void unregister_core_driver_types();

void register_driver_types();
void unregister_driver_types();

#endif // REGISTER_DRIVER_TYPES_H
