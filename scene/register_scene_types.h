#ifndef REGISTER_SCENE_TYPES_H
#define REGISTER_SCENE_TYPES_H

#include "core/ustring.h"
#include "core/vector.h"

// Makes the scene layer usable: its interned names, the automatic child
// name counter, its format plug-ins, its classes and its settings. Called
// once by start-up; unregister_scene_types takes down what must not outlive
// the layer.
void register_scene_types();
void unregister_scene_types();

// One class registration of register_scene_types: its number in the full
// sequence, the class, and whether it was registered as instantiable (else
// abstract).
struct SceneTypeRow {
	int order = 0;
	String name;
	bool instantiable = false;
};

// The class registrations of the last register_scene_types, in call order.
const Vector<SceneTypeRow> &get_scene_type_rows();

// Defines the project's theme settings and installs the default theme and
// the project's custom theme and font. Called by start-up once every class
// and loader is registered.
void initialize_theme();

#endif // REGISTER_SCENE_TYPES_H
