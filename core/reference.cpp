#include "core/reference.h"

#include "core/rid.h"

// --- Reference ---

bool Reference::init_ref() {
	if (!reference()) {
		return false;
	}
	// Only the first handle gives the birth count back; a race between two
	// first handles lets exactly one of them see 1 here.
	if (refcount_init.get() == 1 && refcount_init.unrefval() == 0) {
		unreference();
	}
	return true;
}

bool Reference::reference() {
	uint32_t rc_val = refcount.refval();
	// The script instance and the script languages' bindings learn of the
	// step from 1 to 2 here, once scripts exist.
	return rc_val != 0;
}

bool Reference::unreference() {
	uint32_t rc_val = refcount.unrefval();
	// At 1 and 0 the script instance and the script languages' bindings are
	// told here, once scripts exist, and may veto the deletion at 0.
	return rc_val == 0;
}

uint32_t Reference::reference_get_count() const {
	return refcount.get();
}

Reference::Reference() {
	refcount.init(1);
	refcount_init.init(1);
}

Reference::~Reference() {
}

// --- WeakRef ---

void WeakRef::set_obj(Object *p_object) {
	target_id = p_object ? p_object->get_instance_id() : 0;
}

void WeakRef::set_ref(const Ref<Reference> &p_ref) {
	target_id = p_ref.is_valid() ? p_ref->get_instance_id() : 0;
}

Object *WeakRef::get_target() const {
	if (target_id == 0) {
		return nullptr;
	}
	return ObjectDB::get_instance(target_id);
}

Ref<Reference> WeakRef::get_target_reference() const {
	Ref<Reference> result;
	Reference *target = Object::cast_to<Reference>(get_target());
	// reference(), not init_ref(): the weak side must never take over a
	// birth count and become the owner of an object its creator still holds.
	if (target && target->reference()) {
		result.reference = target;
	}
	return result;
}

// RefPtr: the class-erased handle.

void RefPtr::_replace(Reference *p_object) {
	Reference *old = reference;
	reference = p_object;
	if (old && old->unreference()) {
		memdelete(old);
	}
}

RefPtr &RefPtr::operator=(const RefPtr &p_other) {
	if (p_other.reference == reference) {
		return *this;
	}
	Reference *r = p_other.reference;
	if (r && !r->reference()) {
		r = nullptr;
	}
	_replace(r);
	return *this;
}

void RefPtr::unref() {
	_replace(nullptr);
}

RefPtr::RefPtr(const RefPtr &p_other) {
	if (p_other.reference && p_other.reference->reference()) {
		reference = p_other.reference;
	}
}

RefPtr::~RefPtr() {
	unref();
}

RID RefPtr::get_rid() const {
	// Resources answer with their own RID once the resource layer exists;
	// no other reference has one.
	return RID();
}
