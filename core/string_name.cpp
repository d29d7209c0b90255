#include "core/string_name.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include <cstring>

StaticCString StaticCString::create(const char *p_ptr) {
	StaticCString scs;
	scs.ptr = p_ptr;
	return scs;
}

StringName::_Data *StringName::_table[STRING_TABLE_LEN];
bool StringName::configured = false;
BinaryMutex StringName::lock;

// Text comparisons against a record without building its String.

bool StringName::_text_equals(const _Data *p_data, const char *p_text) {
	if (p_data->cname) {
		return strcmp(p_data->cname, p_text) == 0;
	}
	return p_data->name == p_text;
}

bool StringName::_text_equals(const _Data *p_data, const String &p_text) {
	if (p_data->cname) {
		return p_text == p_data->cname;
	}
	return p_data->name == p_text;
}

bool StringName::_text_equals(const _Data *p_data, const CharType *p_text) {
	if (p_data->cname) {
		return String(p_data->cname) == p_text;
	}
	return p_data->name == p_text;
}

// Puts a new record at the head of its bucket. Called under the lock.
void StringName::_link(_Data *p_data) {
	p_data->prev = nullptr;
	p_data->next = _table[p_data->idx];
	if (_table[p_data->idx]) {
		_table[p_data->idx]->prev = p_data;
	}
	_table[p_data->idx] = p_data;
}

void StringName::setup() {
	ERR_FAIL_COND(configured);
	for (int i = 0; i < STRING_TABLE_LEN; i++) {
		_table[i] = nullptr;
	}
	configured = true;
}

// Records still held by handles (names in objects with static storage, for
// instance) are taken out of the table and reported, but left to their
// handles: the last release frees them. Freeing them here would leave those
// handles pointing at freed memory.
void StringName::cleanup() {
	// The orphans are reported after the table lock is released: a print
	// handler may intern names.
	Vector<String> orphans;
	int lost_strings = 0;
	const bool verbose = OS::get_singleton() && OS::get_singleton()->is_stdout_verbose();
	{
		MutexLock<BinaryMutex> guard(lock);
		for (int i = 0; i < STRING_TABLE_LEN; i++) {
			while (_table[i]) {
				_Data *d = _table[i];
				lost_strings++;
				if (verbose) {
					orphans.push_back(d->get_name());
				}
				_table[i] = d->next;
				if (d->next) {
					d->next->prev = nullptr;
				}
				d->prev = nullptr;
				d->next = nullptr;
				d->orphaned = true;
			}
		}
	}
	for (int i = 0; i < orphans.size(); i++) {
		print_line("Orphan StringName: " + orphans[i]);
	}
	if (lost_strings) {
		print_verbose("StringName: " + itos(lost_strings) + " unclaimed string names at exit.");
	}
}

void StringName::unref() {
	ERR_FAIL_COND(!configured);

	if (_data && _data->refcount.unref()) {
		bool unreachable = false;
		{
			MutexLock<BinaryMutex> guard(lock);

			if (_data->orphaned) {
				// Already out of the table (see cleanup).
			} else if (_data->prev) {
				_data->prev->next = _data->next;
			} else if (_table[_data->idx] != _data) {
				// Not reachable from its bucket: moving the head would drop
				// the records that are.
				unreachable = true;
			} else {
				_table[_data->idx] = _data->next;
			}

			if (!_data->orphaned && _data->next) {
				_data->next->prev = _data->prev;
			}
		}
		// Freed and reported outside the lock: neither needs the table.
		memdelete(_data);
		if (unreachable) {
			ERR_PRINT("BUG!");
		}
	}

	_data = nullptr;
}

bool StringName::operator==(const String &p_name) const {
	if (!_data) {
		return p_name.empty();
	}
	return _text_equals(_data, p_name);
}

bool StringName::operator==(const char *p_name) const {
	if (!_data) {
		return !p_name || p_name[0] == 0;
	}
	if (!p_name) {
		return false;
	}
	return _text_equals(_data, p_name);
}

bool StringName::operator!=(const String &p_name) const {
	return !(operator==(p_name));
}

StringName::operator String() const {
	if (_data) {
		return _data->get_name();
	}
	return String();
}

void StringName::operator=(const StringName &p_name) {
	if (this == &p_name) {
		return;
	}

	unref();

	if (p_name._data && p_name._data->refcount.ref()) {
		_data = p_name._data;
	}
}

StringName::StringName(const StringName &p_name) {
	_data = nullptr;

	ERR_FAIL_COND(!configured);

	if (p_name._data && p_name._data->refcount.ref()) {
		_data = p_name._data;
	}
}

StringName::StringName(const char *p_name) {
	_data = nullptr;

	ERR_FAIL_COND(!configured);

	if (!p_name || p_name[0] == 0) {
		return; // The empty name.
	}

	// The hash depends on the text alone: computed before the lock, which
	// then covers only the walk and the link.
	const uint32_t hash = String::hash(p_name);
	MutexLock<BinaryMutex> guard(lock);
	const uint32_t idx = hash & STRING_TABLE_MASK;

	for (_Data *d = _table[idx]; d; d = d->next) {
		if (d->hash == hash && _text_equals(d, p_name)) {
			if (d->refcount.ref()) {
				_data = d;
				return;
			}
			break; // Dying: its releaser unlinks it; make a fresh record.
		}
	}

	_data = memnew(_Data);
	_data->name = p_name;
	_data->refcount.init();
	_data->hash = hash;
	_data->idx = idx;
	_data->cname = nullptr;
	_link(_data);
}

StringName::StringName(const StaticCString &p_static_string) {
	_data = nullptr;

	ERR_FAIL_COND(!configured);

	ERR_FAIL_COND(!p_static_string.ptr || !p_static_string.ptr[0]);

	const uint32_t hash = String::hash(p_static_string.ptr);
	MutexLock<BinaryMutex> guard(lock);
	const uint32_t idx = hash & STRING_TABLE_MASK;

	for (_Data *d = _table[idx]; d; d = d->next) {
		if (d->hash == hash && _text_equals(d, p_static_string.ptr)) {
			if (d->refcount.ref()) {
				_data = d;
				return;
			}
			break;
		}
	}

	_data = memnew(_Data);
	_data->refcount.init();
	_data->hash = hash;
	_data->idx = idx;
	_data->cname = p_static_string.ptr;
	_link(_data);
}

StringName::StringName(const String &p_name) {
	_data = nullptr;

	ERR_FAIL_COND(!configured);

	if (p_name.empty()) {
		return;
	}

	const uint32_t hash = p_name.hash();
	MutexLock<BinaryMutex> guard(lock);
	const uint32_t idx = hash & STRING_TABLE_MASK;

	for (_Data *d = _table[idx]; d; d = d->next) {
		if (d->hash == hash && _text_equals(d, p_name)) {
			if (d->refcount.ref()) {
				_data = d;
				return;
			}
			break;
		}
	}

	_data = memnew(_Data);
	_data->name = p_name; // Shares the caller's buffer.
	_data->refcount.init();
	_data->hash = hash;
	_data->idx = idx;
	_data->cname = nullptr;
	_link(_data);
}

StringName StringName::search(const char *p_name) {
	ERR_FAIL_COND_V(!configured, StringName());

	ERR_FAIL_COND_V(!p_name, StringName());
	if (!p_name[0]) {
		return StringName();
	}

	// The hash depends on the text alone: computed before the lock, which
	// then covers only the walk and the link.
	const uint32_t hash = String::hash(p_name);
	MutexLock<BinaryMutex> guard(lock);
	const uint32_t idx = hash & STRING_TABLE_MASK;

	for (_Data *d = _table[idx]; d; d = d->next) {
		if (d->hash == hash && _text_equals(d, p_name)) {
			// The reference taken here is the one the result owns.
			return d->refcount.ref() ? StringName(d) : StringName();
		}
	}

	return StringName();
}

StringName StringName::search(const CharType *p_name) {
	ERR_FAIL_COND_V(!configured, StringName());

	ERR_FAIL_COND_V(!p_name, StringName());
	if (!p_name[0]) {
		return StringName();
	}

	// The hash depends on the text alone: computed before the lock, which
	// then covers only the walk and the link.
	const uint32_t hash = String::hash(p_name);
	MutexLock<BinaryMutex> guard(lock);
	const uint32_t idx = hash & STRING_TABLE_MASK;

	for (_Data *d = _table[idx]; d; d = d->next) {
		if (d->hash == hash && _text_equals(d, p_name)) {
			return d->refcount.ref() ? StringName(d) : StringName();
		}
	}

	return StringName();
}

StringName StringName::search(const String &p_name) {
	ERR_FAIL_COND_V(p_name == "", StringName());

	const uint32_t hash = p_name.hash();
	MutexLock<BinaryMutex> guard(lock);
	const uint32_t idx = hash & STRING_TABLE_MASK;

	for (_Data *d = _table[idx]; d; d = d->next) {
		if (d->hash == hash && _text_equals(d, p_name)) {
			return d->refcount.ref() ? StringName(d) : StringName();
		}
	}

	return StringName();
}

// Both texts are read as character codes: an 8-bit text byte by byte as
// unsigned values, the same codes the String made from it holds.
template <class L, class R>
static bool _is_less(const L *p_left, const R *p_right) {
	while (true) {
		const int64_t l = int64_t(*p_left);
		const int64_t r = int64_t(*p_right);
		if (l == 0 && r == 0) {
			return false;
		}
		if (l == 0) {
			return true; // A proper prefix comes first.
		}
		if (r == 0) {
			return false;
		}
		if (l != r) {
			return l < r;
		}
		p_left++;
		p_right++;
	}
}

bool StringName::compare_alphabetically(const StringName &p_left, const StringName &p_right) {
	static const uint8_t empty = 0;
	const _Data *l = p_left._data;
	const _Data *r = p_right._data;
	const uint8_t *lc = l ? (const uint8_t *)l->cname : &empty;
	const uint8_t *rc = r ? (const uint8_t *)r->cname : &empty;
	if (lc) {
		return rc ? _is_less(lc, rc) : _is_less(lc, r->name.ptr());
	}
	return rc ? _is_less(l->name.ptr(), rc) : _is_less(l->name.ptr(), r->name.ptr());
}

StringName _scs_create(const char *p_chr) {
	return (p_chr && p_chr[0]) ? StringName(StaticCString::create(p_chr)) : StringName();
}
