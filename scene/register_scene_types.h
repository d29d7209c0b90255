#ifndef REGISTER_SCENE_TYPES_H
#define REGISTER_SCENE_TYPES_H

void register_scene_types();
void unregister_scene_types();

#endif // REGISTER_SCENE_TYPES_H
