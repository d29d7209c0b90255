#ifndef DICTIONARY_H
#define DICTIONARY_H

#include "core/array.h"
#include "core/list.h"
#include "core/typedefs.h"

class Variant;
class DictionaryData;

// The map from values to values. A handle on one shared, reference-counted
// record, like Array: copies share it and see each other's changes; only
// duplicate() makes an independent dictionary. Entries keep the order in
// which their keys were first inserted, and every walk follows it.
class Dictionary {
	mutable DictionaryData *_p;

	void _ref(const Dictionary &p_from) const;
	void _unref() const;

public:
	// Appends the keys, in order, behind what the list holds.
	void get_key_list(List<Variant> *p_keys) const;
	// NIL for a position outside [0, size()).
	Variant get_key_at_index(int p_index) const;
	Variant get_value_at_index(int p_index) const;

	// Both forms insert an absent key with a NIL value at the end.
	Variant &operator[](const Variant &p_key);
	const Variant &operator[](const Variant &p_key) const;

	// These never insert. A pointer stays valid until its entry is erased,
	// the dictionary is cleared or its record destroyed.
	const Variant *getptr(const Variant &p_key) const;
	Variant *getptr(const Variant &p_key);

	Variant get_valid(const Variant &p_key) const;
	Variant get(const Variant &p_key, const Variant &p_default) const;

	// Makes room for p_count entries in all; changes nothing visible.
	void reserve(int p_count);
	int size() const;
	bool empty() const;
	void clear();
	void merge(const Dictionary &p_dictionary, bool p_overwrite = false);

	bool has(const Variant &p_key) const;
	bool has_all(const Array &p_keys) const;

	bool erase(const Variant &p_key);

	// Identity: whether both handles share one record.
	bool operator==(const Dictionary &p_dictionary) const;
	bool operator!=(const Dictionary &p_dictionary) const;
	// Content comparison; it follows the order of the entries.
	bool deep_equal(const Dictionary &p_dictionary, int p_recursion_count = 0) const;

	uint32_t hash() const;
	Dictionary &operator=(const Dictionary &p_dictionary);

	// The iteration step: the key after p_key (the first key for null), or
	// null after the last key and for an absent one.
	const Variant *next(const Variant *p_key = nullptr) const;

	Array keys() const;
	Array values() const;
	// Calls p_visit with every entry, in order: a walk over keys and values
	// together without looking each key up again.
	void walk(void (*p_visit)(const Variant &p_key, const Variant &p_value, void *p_user), void *p_user) const;

	// Values are copied (deeply with p_deep); keys are shared, never copied.
	Dictionary duplicate(bool p_deep = false) const;

	// The address of the shared record, to recognise a dictionary inside
	// itself.
	const void *id() const;

	Dictionary(const Dictionary &p_from);
	Dictionary();
	~Dictionary();
};

#endif // DICTIONARY_H
