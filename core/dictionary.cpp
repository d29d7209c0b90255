#include "core/dictionary.h"

#include "core/hashfuncs.h"
#include "core/ordered_hash_map.h"
#include "core/recursion_guard.h"
#include "core/safe_refcount.h"
#include "core/variant.h"

class DictionaryData {
public:
	SafeRefCount refcount;
	OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator> variant_map;
};

typedef OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator>::Element DictElement;
typedef OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator>::ConstElement DictConstElement;

namespace {

// The dictionaries whose hash, deep comparison or deep copy is under way on
// this thread. A dictionary met again inside itself, directly or through
// nested containers, ends the walk there instead of recursing without end.
thread_local RecursionGuard::Stack _dictionary_hashing;
thread_local RecursionGuard::Stack _dictionary_comparing;
thread_local RecursionGuard::Stack _dictionary_duplicating;

} // namespace

void Dictionary::get_key_list(List<Variant> *p_keys) const {
	for (DictConstElement E = _p->variant_map.front(); E; E = E.next()) {
		p_keys->push_back(E.key());
	}
}

Variant Dictionary::get_key_at_index(int p_index) const {
	int index = 0;
	for (DictConstElement E = _p->variant_map.front(); E; E = E.next()) {
		if (index == p_index) {
			return E.key();
		}
		index++;
	}
	return Variant();
}

Variant Dictionary::get_value_at_index(int p_index) const {
	int index = 0;
	for (DictConstElement E = _p->variant_map.front(); E; E = E.next()) {
		if (index == p_index) {
			return E.value();
		}
		index++;
	}
	return Variant();
}

Variant &Dictionary::operator[](const Variant &p_key) {
	return _p->variant_map[p_key];
}

const Variant &Dictionary::operator[](const Variant &p_key) const {
	// Inserts as the writable form does; the record is shared, not const.
	return _p->variant_map[p_key];
}

const Variant *Dictionary::getptr(const Variant &p_key) const {
	return _p->variant_map.getptr(p_key);
}

Variant *Dictionary::getptr(const Variant &p_key) {
	return _p->variant_map.getptr(p_key);
}

Variant Dictionary::get_valid(const Variant &p_key) const {
	const Variant *result = _p->variant_map.getptr(p_key);
	if (!result) {
		return Variant();
	}
	return *result;
}

Variant Dictionary::get(const Variant &p_key, const Variant &p_default) const {
	const Variant *result = getptr(p_key);
	if (!result) {
		return p_default;
	}
	return *result;
}

int Dictionary::size() const {
	return _p->variant_map.size();
}

bool Dictionary::empty() const {
	return !_p->variant_map.size();
}

bool Dictionary::has(const Variant &p_key) const {
	return _p->variant_map.has(p_key);
}

bool Dictionary::has_all(const Array &p_keys) const {
	for (int i = 0; i < p_keys.size(); i++) {
		if (!has(p_keys[i])) {
			return false;
		}
	}
	return true;
}

bool Dictionary::erase(const Variant &p_key) {
	// Found first and erased through the entry, so that p_key may be a
	// stored key or value of this very dictionary.
	DictElement E = _p->variant_map.find(p_key);
	if (!E) {
		return false;
	}
	_p->variant_map.erase(E);
	return true;
}

bool Dictionary::operator==(const Dictionary &p_dictionary) const {
	return _p == p_dictionary._p;
}

bool Dictionary::operator!=(const Dictionary &p_dictionary) const {
	return _p != p_dictionary._p;
}

bool Dictionary::deep_equal(const Dictionary &p_dictionary, int p_recursion_count) const {
	ERR_FAIL_COND_V_MSG(p_recursion_count > 100, 0, "Max recursion reached");

	if (_p == p_dictionary._p) {
		return true;
	}
	if (_p->variant_map.size() != p_dictionary._p->variant_map.size()) {
		return false;
	}

	// The same pair met again further down: a cycle, and everything compared
	// on the way there was equal.
	if (RecursionGuard::find(_dictionary_comparing, _p, p_dictionary._p)) {
		return true;
	}
	RecursionGuard guard(_dictionary_comparing, _p, p_dictionary._p);

	DictConstElement this_E = _p->variant_map.front();
	DictConstElement other_E = p_dictionary._p->variant_map.front();
	while (this_E && other_E) {
		if (!this_E.key().deep_equal(other_E.key(), p_recursion_count + 1) ||
		    !this_E.value().deep_equal(other_E.value(), p_recursion_count + 1)) {
			return false;
		}
		this_E = this_E.next();
		other_E = other_E.next();
	}
	return true;
}

Dictionary &Dictionary::operator=(const Dictionary &p_dictionary) {
	_ref(p_dictionary);
	return *this;
}

void Dictionary::_ref(const Dictionary &p_from) const {
	// Raise the source first: p_from may live inside this handle's record,
	// which the release below can destroy.
	if (!p_from._p || !p_from._p->refcount.ref()) {
		return; // The source is being destroyed; keep what we have.
	}

	if (p_from._p == _p) {
		_p->refcount.unref(); // Already shared: give the raise back.
		return;
	}

	if (_p) {
		_unref();
	}
	_p = p_from._p;
}

void Dictionary::clear() {
	_p->variant_map.clear();
}

void Dictionary::merge(const Dictionary &p_dictionary, bool p_overwrite) {
	for (DictConstElement E = p_dictionary._p->variant_map.front(); E; E = E.next()) {
		if (p_overwrite) {
			_p->variant_map.insert(E.key(), E.value());
		} else {
			// One lookup: a present key keeps its value.
			_p->variant_map.insert_if_absent(E.key(), E.value());
		}
	}
}

void Dictionary::_unref() const {
	ERR_FAIL_COND(!_p);
	if (_p->refcount.unref()) {
		memdelete(_p);
	}
	_p = nullptr;
}

uint32_t Dictionary::hash() const {
	uint32_t h = hash_djb2_one_32(Variant::DICTIONARY);

	// A dictionary met again inside itself adds nothing more.
	if (RecursionGuard::find(_dictionary_hashing, _p)) {
		return h;
	}
	RecursionGuard guard(_dictionary_hashing, _p);

	for (DictConstElement E = _p->variant_map.front(); E; E = E.next()) {
		h = hash_djb2_one_32(E.key().hash(), h);
		h = hash_djb2_one_32(E.value().hash(), h);
	}
	return h;
}

Array Dictionary::keys() const {
	Array varr;
	if (_p->variant_map.empty()) {
		return varr;
	}
	varr.resize(size());
	int i = 0;
	for (DictConstElement E = _p->variant_map.front(); E; E = E.next()) {
		varr[i] = E.key();
		i++;
	}
	return varr;
}

Array Dictionary::values() const {
	Array varr;
	if (_p->variant_map.empty()) {
		return varr;
	}
	varr.resize(size());
	int i = 0;
	for (DictConstElement E = _p->variant_map.front(); E; E = E.next()) {
		varr[i] = E.value();
		i++;
	}
	return varr;
}

void Dictionary::reserve(int p_count) {
	if (p_count > 0) {
		_p->variant_map.reserve(uint32_t(p_count));
	}
}

void Dictionary::walk(void (*p_visit)(const Variant &p_key, const Variant &p_value, void *p_user), void *p_user) const {
	_p->variant_map.for_each([p_visit, p_user](const Variant &p_key, const Variant &p_value) { p_visit(p_key, p_value, p_user); });
}

const Variant *Dictionary::next(const Variant *p_key) const {
	if (p_key == nullptr) {
		DictConstElement first = _p->variant_map.front();
		return first ? &first.key() : nullptr;
	}
	DictConstElement E = _p->variant_map.find(*p_key);
	if (E) {
		DictConstElement following = E.next();
		if (following) {
			return &following.key();
		}
	}
	return nullptr;
}

Dictionary Dictionary::duplicate(bool p_deep) const {
	if (p_deep) {
		// A record met again inside its own deep copy gets that copy, so a
		// cyclic dictionary copies into the same cycle.
		const RecursionGuard *in_progress = RecursionGuard::find(_dictionary_duplicating, _p);
		if (in_progress) {
			return *static_cast<Dictionary *>(in_progress->get_data());
		}
	}

	// The entries are copied as a whole, at their final size and in the
	// same order, without looking any key up.
	Dictionary n;
	if (!p_deep) {
		n._p->variant_map = _p->variant_map;
		return n;
	}

	RecursionGuard guard(_dictionary_duplicating, _p, nullptr, &n);
	n._p->variant_map.copy_from(_p->variant_map, [](const Variant &p_value) { return p_value.duplicate(true); });
	return n;
}

const void *Dictionary::id() const {
	return _p;
}

Dictionary::Dictionary(const Dictionary &p_from) {
	_p = nullptr;
	_ref(p_from);
	if (!_p) {
		// The source could not be shared: start from an empty record rather
		// than leave this handle without one.
		_p = memnew(DictionaryData);
		CRASH_COND_MSG(!_p, "Out of memory.");
		_p->refcount.init();
	}
}

Dictionary::Dictionary() {
	_p = memnew(DictionaryData);
	CRASH_COND_MSG(!_p, "Out of memory.");
	_p->refcount.init();
}

Dictionary::~Dictionary() {
	_unref();
}
