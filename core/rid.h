#ifndef RID_H
#define RID_H

#include "core/error_macros.h"
#include "core/list.h"
#include "core/safe_refcount.h"
#include "core/set.h"
#include "core/typedefs.h"

class RID_OwnerBase;

// Base of every server-side record. Besides the script-visible `id`, each
// record gets a validator at construction, unique among the records made
// since start (it only repeats after 2^32 constructions). Handles carry it,
// so a handle on a freed record is refused even when a new record is later
// made at the same address. Copying a record does not copy its identity.
class RID_Data {
	friend class RID;
	friend class RID_OwnerBase;

	uint32_t id = 0;
	uint32_t validator;

	static uint32_t _next_validator();

public:
	RID_Data() :
			validator(_next_validator()) {}
	RID_Data(const RID_Data &) :
			validator(_next_validator()) {}
	RID_Data &operator=(const RID_Data &) { return *this; }

	virtual ~RID_Data();
};

// Opaque handle on a server-side record: the record's address, which is its
// identity, plus the record's validator and the id it had when the handle
// was made. Only owners make non-empty handles.
class RID {
	friend class RID_OwnerBase;

	RID_Data *data = nullptr;
	uint32_t id = 0;
	uint32_t validator = 0;

public:
	_FORCE_INLINE_ RID_Data *get_data() const { return data; }

	// Ordered by record address; handles on the same address (a stale one and
	// a live one) are told apart by their validators.
	_FORCE_INLINE_ bool operator==(const RID &p_rid) const {
		return data == p_rid.data && validator == p_rid.validator;
	}
	_FORCE_INLINE_ bool operator<(const RID &p_rid) const {
		if (data == p_rid.data) {
			return validator < p_rid.validator;
		}
		return data < p_rid.data;
	}
	_FORCE_INLINE_ bool operator<=(const RID &p_rid) const { return !(p_rid < *this); }
	_FORCE_INLINE_ bool operator>(const RID &p_rid) const { return p_rid < *this; }
	_FORCE_INLINE_ bool operator>=(const RID &p_rid) const { return !(*this < p_rid); }
	_FORCE_INLINE_ bool operator!=(const RID &p_rid) const { return !(*this == p_rid); }

	_FORCE_INLINE_ bool is_valid() const { return data != nullptr; }

	// Read from the handle, never from the record, which may be gone.
	_FORCE_INLINE_ uint32_t get_id() const { return id; }

	_FORCE_INLINE_ RID() {}
};

class RID_OwnerBase {
protected:
	static SafeRefCount refcount;

	// Takes the next id; 0 while the counter has not been started.
	_FORCE_INLINE_ static uint32_t _gen_id() { return refcount.refval(); }

	_FORCE_INLINE_ static void _assign_id(RID_Data *p_data) { p_data->id = _gen_id(); }

	_FORCE_INLINE_ static RID _make_handle(RID_Data *p_data) {
		RID rid;
		rid.data = p_data;
		rid.id = p_data->id;
		rid.validator = p_data->validator;
		return rid;
	}

	// Only for a record known to be alive (found in an owner's set).
	_FORCE_INLINE_ static bool _is_current(const RID &p_rid) {
		return p_rid.validator == p_rid.data->validator;
	}

public:
	virtual void get_owned_list(List<RID> *p_owned) = 0;

	static void init_rid();

	virtual ~RID_OwnerBase() {}
};

// Mints handles on records of type T, remembers which ones it handed out and
// checks every handle passed back. It does not own the records' memory. Not
// synchronised: the server that holds it decides the lock or thread.
template <class T>
class RID_Owner : public RID_OwnerBase {
	Set<RID_Data *> id_map;

	// The set is searched first: the record is only read once it is known to
	// be alive.
	_FORCE_INLINE_ bool _owns(const RID &p_rid) const {
		return id_map.has(p_rid.get_data()) && _is_current(p_rid);
	}

public:
	RID make_rid(T *p_data) {
		_assign_id(p_data);
		id_map.insert(p_data);
		return _make_handle(p_data);
	}

	T *get(const RID &p_rid) const {
		ERR_FAIL_COND_V(!p_rid.is_valid(), nullptr);
		if (unlikely(!_owns(p_rid))) {
			// A stale handle is reported exactly like one never made here.
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!id_map.has(p_rid.get_data())\" is true. Returned: nullptr");
			return nullptr;
		}
		return static_cast<T *>(p_rid.get_data());
	}

	T *getornull(const RID &p_rid) const {
		if (!p_rid.is_valid()) {
			return nullptr;
		}
		if (unlikely(!_owns(p_rid))) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!id_map.has(p_rid.get_data())\" is true. Returned: nullptr");
			return nullptr;
		}
		return static_cast<T *>(p_rid.get_data());
	}

	bool owns(const RID &p_rid) const {
		if (!p_rid.is_valid()) {
			return false;
		}
		return _owns(p_rid);
	}

	// A stale handle must not drop the live record now at its address.
	void free(const RID &p_rid) {
		if (!owns(p_rid)) {
			return;
		}
		id_map.erase(p_rid.get_data());
	}

	// In ascending record address; every record gets a fresh id on the way.
	void get_owned_list(List<RID> *p_owned) override {
		for (typename Set<RID_Data *>::Element *E = id_map.front(); E; E = E->next()) {
			RID_Data *data = E->get();
			_assign_id(data);
			p_owned->push_back(_make_handle(data));
		}
	}
};

#endif // RID_H
