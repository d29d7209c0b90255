#ifndef REGISTER_MODULE_TYPES_H
#define REGISTER_MODULE_TYPES_H

// Registers and unregisters the classes of every built-in module, in module
// order; the start-up sequence calls them after the core, server and scene
// types.
void register_module_types();
void unregister_module_types();

#endif // REGISTER_MODULE_TYPES_H
