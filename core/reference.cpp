#include "core/reference.h"

#include "core/class_db.h"
#include "core/resource.h"
#include "core/rid.h"
#include "core/script_language.h"

// --- Reference ---

// Whether the script languages may hold data for this object: some binding
// is set and the languages are not finished.
bool Reference::_has_instance_bindings() const {
	return instance_binding_count.get() != 0 && !ScriptServer::are_languages_finished();
}

// The language of binding slot p_index; null when it was unregistered since
// the binding was made, so that nobody is asked.
ScriptLanguage *Reference::_binding_language(int p_index) {
	return p_index < ScriptServer::get_language_count() ? ScriptServer::get_language(p_index) : nullptr;
}

void Reference::_bind_methods() {
	ClassDB::bind_method(D_METHOD("init_ref"), &Reference::init_ref);
	ClassDB::bind_method(D_METHOD("reference"), &Reference::reference);
	ClassDB::bind_method(D_METHOD("unreference"), &Reference::unreference);
}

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
	const uint32_t rc_val = refcount.refval();
	if (rc_val != 2) {
		// 0: refused, the object is dying. Above 2: no hook listens.
		return rc_val != 0;
	}
	// The count stepped from 1 to 2.
	if (get_script_instance()) {
		get_script_instance()->refcount_incremented();
	}
	if (_has_instance_bindings()) {
		for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
			if (_script_instance_bindings[i]) {
				ScriptLanguage *language = _binding_language(i);
				if (language) {
					language->refcount_incremented_instance_binding(this);
				}
			}
		}
	}
	return true;
}

bool Reference::unreference() {
	// Whether anyone listens is read before the count drops: from then on
	// another holder may delete the object at any moment, so an object
	// without listeners is not touched again.
	ScriptInstance *const instance = get_script_instance();
	const bool bindings = instance_binding_count.get() != 0;
	const uint32_t rc_val = refcount.unrefval();
	bool die = rc_val == 0;
	if (rc_val > 1 || (!instance && !bindings)) {
		return die;
	}
	// The count fell to 1 or 0: every hook is asked, also after a veto, but
	// only the answers at 0 can keep the object alive.
	if (instance) {
		const bool script_ret = instance->refcount_decremented();
		die = die && script_ret;
	}
	if (bindings && !ScriptServer::are_languages_finished()) {
		for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
			if (_script_instance_bindings[i]) {
				ScriptLanguage *language = _binding_language(i);
				if (language) {
					const bool binding_ret = language->refcount_decremented_instance_binding(this);
					die = die && binding_ret;
				}
			}
		}
	}
	return die;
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

Variant WeakRef::get_ref() const {
	Object *target = get_target();
	if (!target) {
		return Variant();
	}
	Reference *ref = Object::cast_to<Reference>(target);
	if (!ref) {
		return Variant(target);
	}
	// reference(), not init_ref(): the weak side must never take over a
	// birth count and become the owner of an object its creator still
	// holds. A dying object gives an object value that holds nothing.
	Ref<Reference> held;
	if (ref->reference()) {
		held.reference = ref;
	}
	return Variant(RefPtr(held));
}

void WeakRef::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_ref"), &WeakRef::get_ref);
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
	const Resource *res = Object::cast_to<Resource>(reference);
	return res ? res->get_rid() : RID();
}
