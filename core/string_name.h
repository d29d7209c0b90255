#ifndef STRING_NAME_H
#define STRING_NAME_H

#include "core/safe_refcount.h"
#include "core/ustring.h"

class BinaryMutex;

// Wraps a pointer to 8-bit text with static storage so that a name can be
// interned from it without copying the text.
struct StaticCString {
	const char *ptr;
	static StaticCString create(const char *p_ptr);
};

// An interned name: a handle to the one record that the process-wide table
// holds for its text. Equality, ordering and hashing look only at the record,
// never at the text. The null handle is the empty name.
class StringName {
	enum {
		STRING_TABLE_BITS = 12,
		STRING_TABLE_LEN = 1 << STRING_TABLE_BITS,
		STRING_TABLE_MASK = STRING_TABLE_LEN - 1
	};

	struct _Data {
		SafeRefCount refcount;
		const char *cname = nullptr;
		String name;
		uint32_t idx = 0;
		uint32_t hash = 0;
		_Data *prev = nullptr;
		_Data *next = nullptr;
		// Set by cleanup on records it leaves to their handles: no longer in
		// the table, so the last release frees them without unlinking.
		bool orphaned = false;

		String get_name() const { return cname ? String(cname) : name; }
	};

	static _Data *_table[STRING_TABLE_LEN];

	_Data *_data = nullptr;

	void unref();
	static bool _text_equals(const _Data *p_data, const char *p_text);
	static bool _text_equals(const _Data *p_data, const String &p_text);
	static bool _text_equals(const _Data *p_data, const CharType *p_text);
	static void _link(_Data *p_data);

	static bool configured;

	explicit StringName(_Data *p_data) { _data = p_data; }

public:
	// Guards the table. Never held while anything that may intern a name
	// runs (error and print handlers): it does not re-enter.
	static BinaryMutex lock;

	// Orders names by their text, character code by character code, a
	// proper prefix first (for lists shown to people).
	static bool compare_alphabetically(const StringName &p_left, const StringName &p_right);
	struct AlphCompare {
		_FORCE_INLINE_ bool operator()(const StringName &p_left, const StringName &p_right) const {
			return compare_alphabetically(p_left, p_right);
		}
	};

	operator const void *() const { return (_data && (_data->cname || !_data->name.empty())) ? (void *)1 : nullptr; }

	bool operator==(const String &p_name) const;
	bool operator==(const char *p_name) const;
	bool operator!=(const String &p_name) const;
	_FORCE_INLINE_ bool operator<(const StringName &p_name) const { return _data < p_name._data; }
	_FORCE_INLINE_ bool operator==(const StringName &p_name) const { return _data == p_name._data; }
	_FORCE_INLINE_ bool operator!=(const StringName &p_name) const { return _data != p_name._data; }
	_FORCE_INLINE_ uint32_t hash() const { return _data ? _data->hash : 0; }
	// The record itself: equal for equal names, null for the empty name.
	_FORCE_INLINE_ const void *data_unique_pointer() const { return (const void *)_data; }

	operator String() const;

	// The existing name for a text, or the empty name; never creates one.
	static StringName search(const char *p_name);
	static StringName search(const CharType *p_name);
	static StringName search(const String &p_name);

	void operator=(const StringName &p_name);
	StringName(const char *p_name);
	StringName(const StringName &p_name);
	StringName(const String &p_name);
	StringName(const StaticCString &p_static_string);
	StringName() {}
	~StringName() { unref(); }

	static bool is_configured() { return configured; }
	static void setup();
	static void cleanup();
};

StringName _scs_create(const char *p_chr);

#endif // STRING_NAME_H
