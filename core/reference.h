#ifndef REFERENCE_H
#define REFERENCE_H

#include "core/object.h"
#include "core/safe_refcount.h"

#include "core/ref_ptr.h"

class ScriptLanguage;

// Base of the objects shared through counted handles. A new object carries a
// birth count of 1 that the first handle made from its raw pointer takes over
// (init_ref); from then on the count is the number of holders, and the holder
// that drops the last one deletes the object. A count of 0 is final.
class Reference : public Object {
	QNCLASS(Reference, Object);

	SafeRefCount refcount;
	SafeRefCount refcount_init; // 1 until the first handle takes the birth count.

	bool _has_instance_bindings() const;
	static ScriptLanguage *_binding_language(int p_index);

protected:
	static void _bind_methods();

public:
	// Adds one count; the first call on an object gives the birth count back,
	// so that the count is that of the new holder alone. False when the
	// object is already dying (count 0).
	bool init_ref();
	// Adds one count; false, with nothing changed, when the count is 0. On
	// the step from 1 to 2 the script instance and the languages that keep a
	// binding for the object are told.
	bool reference();
	// Drops one count; true means that the caller must delete the object
	// now. On the falls to 1 and 0 the script instance and the languages
	// that keep a binding are told; at 0 any of them can veto the deletion.
	bool unreference();
	uint32_t reference_get_count() const;
	// Whether a counted handle has taken the birth count yet.
	bool is_referenced() const { return refcount_init.get() != 1; }

	Reference();
	~Reference() override;
};

// The counted handle: one pointer, owning one count of its object.
template <class T>
class Ref {
	T *reference = nullptr;

	template <class T_Other>
	friend class Ref;
	friend class RefPtr;
	friend class WeakRef;

	static void _release(T *p_object) {
		if (p_object && p_object->unreference()) {
			memdelete(p_object);
		}
	}

	// Holds p_object, whose count the caller already raised, and lets the
	// previous object go. The new count is taken before the old one is
	// dropped: deleting the old object may destroy the handle the new one
	// was read from (`node = node->next`).
	void _replace(T *p_object) {
		T *old = reference;
		reference = p_object;
		_release(old);
	}

	void _assign_cast(Object *p_source) {
		if (!p_source) {
			unref();
			return;
		}
		T *r = Object::cast_to<T>(p_source);
		if (r == reference) {
			return;
		}
		if (r) {
			r->reference();
		}
		_replace(r);
	}

	void _construct_cast(Object *p_source) {
		if (!p_source) {
			return;
		}
		T *r = Object::cast_to<T>(p_source);
		if (r) {
			reference = r;
			r->reference();
		}
	}

public:
	_FORCE_INLINE_ bool operator==(const T *p_ptr) const { return reference == p_ptr; }
	_FORCE_INLINE_ bool operator!=(const T *p_ptr) const { return reference != p_ptr; }
	_FORCE_INLINE_ bool operator<(const Ref<T> &p_r) const { return reference < p_r.reference; }
	_FORCE_INLINE_ bool operator==(const Ref<T> &p_r) const { return reference == p_r.reference; }
	_FORCE_INLINE_ bool operator!=(const Ref<T> &p_r) const { return reference != p_r.reference; }

	_FORCE_INLINE_ T *operator->() const { return reference; }
	_FORCE_INLINE_ T &operator*() const { return *reference; }
	_FORCE_INLINE_ T *ptr() const { return reference; }

	_FORCE_INLINE_ bool is_valid() const { return reference != nullptr; }
	_FORCE_INLINE_ bool is_null() const { return reference == nullptr; }

	operator RefPtr() const;

	Ref &operator=(const Ref &p_from) {
		if (p_from.reference == reference) {
			return *this;
		}
		T *r = p_from.reference;
		if (r) {
			r->reference();
		}
		_replace(r);
		return *this;
	}

	template <class T_Other>
	Ref &operator=(const Ref<T_Other> &p_from) {
		_assign_cast(p_from.reference);
		return *this;
	}

	Ref &operator=(const RefPtr &p_from);

	Ref(const Ref &p_from) {
		reference = p_from.reference;
		if (reference) {
			reference->reference();
		}
	}

	template <class T_Other>
	Ref(const Ref<T_Other> &p_from) {
		_construct_cast(p_from.reference);
	}

	Ref(const RefPtr &p_from);

	// A raw pointer: the handle takes the object's birth count when no
	// handle held it yet, one more count otherwise; it stays empty when the
	// object is already dying.
	Ref(T *p_reference) {
		if (p_reference && p_reference->init_ref()) {
			reference = p_reference;
		}
	}

	Ref() {}

	~Ref() { unref(); }

	void unref() {
		T *old = reference;
		reference = nullptr;
		_release(old);
	}

	// Replaces the object by a new T, held by this handle alone.
	void instance() {
		Ref temp(memnew(T));
		*this = temp;
	}
};

template <class T>
Ref<T>::operator RefPtr() const {
	RefPtr refptr;
	if (reference && reference->reference()) {
		refptr.reference = reference;
	}
	return refptr;
}

template <class T>
Ref<T> &Ref<T>::operator=(const RefPtr &p_from) {
	_assign_cast(p_from.reference);
	return *this;
}

template <class T>
Ref<T>::Ref(const RefPtr &p_from) {
	_construct_cast(p_from.reference);
}

// Names an object by its instance id without holding it.
class WeakRef : public Reference {
	QNCLASS(WeakRef, Reference);

	ObjectID target_id = 0;

protected:
	static void _bind_methods();

public:
	void set_obj(Object *p_object);
	void set_ref(const Ref<Reference> &p_ref);

	// The live target, or null when none is set or it was freed. Not
	// protected: the caller must know that no other thread frees it.
	Object *get_target() const;
	// NIL when no target is set or it was freed; a plain target as an
	// object value; a Reference as a counted object value (holding nothing
	// when the target is dying). It adds a plain count: a Reference that no
	// handle held yet keeps its birth count, so its creator stays its owner
	// and this value never deletes it from under them.
	Variant get_ref() const;

	WeakRef() {}
};

#endif // REFERENCE_H
