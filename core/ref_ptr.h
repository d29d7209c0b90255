#ifndef REF_PTR_H
#define REF_PTR_H

#include "core/typedefs.h"

class Reference;
class RID;

// A counted handle with the class erased: what values and objects hold when
// they do not know the class. It owns one count of its object. Its
// operations live out of line so that this header needs neither Object nor
// Reference, and the value type can hold one.
class RefPtr {
	template <class T>
	friend class Ref;

	Reference *reference = nullptr;

	// Holds p_object, whose count the caller already raised, and lets the
	// previous object go.
	void _replace(Reference *p_object);

public:
	_FORCE_INLINE_ bool operator==(const RefPtr &p_other) const { return reference == p_other.reference; }
	_FORCE_INLINE_ bool operator!=(const RefPtr &p_other) const { return reference != p_other.reference; }
	_FORCE_INLINE_ bool is_null() const { return reference == nullptr; }
	_FORCE_INLINE_ Reference *ptr() const { return reference; }

	// The RID of the held object when it is a resource; the empty RID
	// otherwise.
	RID get_rid() const;

	RefPtr &operator=(const RefPtr &p_other);
	void unref();

	RefPtr(const RefPtr &p_other);
	RefPtr() {}
	~RefPtr();
};

#endif // REF_PTR_H
