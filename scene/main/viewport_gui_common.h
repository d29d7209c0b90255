#ifndef VIEWPORT_GUI_COMMON_H
#define VIEWPORT_GUI_COMMON_H

// Small helpers shared by the viewport's GUI files.

#include "core/object.h"
#include "scene/gui/control.h"

// The wheel buttons: up, down, left, right.
static inline bool _is_wheel_button(int p_index) {
	return p_index >= 4 && p_index <= 7;
}

// A control that may have been freed by a callback since its id was taken.
static inline Control *_live_control(ObjectID p_id) {
	return p_id ? Object::cast_to<Control>(ObjectDB::get_instance(p_id)) : nullptr;
}

static inline ObjectID _id_of(const Object *p_object) {
	return p_object ? p_object->get_instance_id() : 0;
}

// An event as a call or signal argument.
template <class T>
static inline Variant _event_arg(const Ref<T> &p_event) {
	return Variant(RefPtr(p_event));
}

#endif // VIEWPORT_GUI_COMMON_H
