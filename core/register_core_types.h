#ifndef REGISTER_CORE_TYPES_H
#define REGISTER_CORE_TYPES_H

// Start-up and shut-down of the core: the core registries, the core classes,
// the core settings and the script-visible core singletons. All four run on
// the main thread, in the order the start-up sequence gives.

// Sets up the memory pool, the interned-name table, the built-in method
// tables and the core names, registers the core classes and creates the
// script-facing service objects. Once, after the Engine object exists.
void register_core_types();
// Defines the core project settings. Once, after the project settings exist.
void register_core_settings();
// Registers the classes of the script-visible core singletons and publishes
// them through the Engine. Once, in the second set-up phase.
void register_core_singletons();
// Frees what register_core_types made and tears the core registries down,
// after every other layer is gone.
void unregister_core_types();

#endif // REGISTER_CORE_TYPES_H
