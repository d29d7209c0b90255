#include "core/packed_data_container.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/io/marshalls.h"

// --- reading ---

bool PackedDataContainer::_container_header(const uint8_t *p_buf, uint64_t p_ofs, uint32_t &r_type, uint32_t &r_count) const {
	// The caller has checked the tag; the count and the whole table must fit
	// too before any entry is read.
	r_type = decode_uint32(p_buf + p_ofs);
	ERR_FAIL_COND_V_MSG(p_ofs + 8 > (uint64_t)data.size(), false, "Packed container block has no room for its count.");
	r_count = decode_uint32(p_buf + p_ofs + 4);
	const uint64_t entry_size = r_type == TYPE_DICT ? 12 : 4;
	ERR_FAIL_COND_V_MSG(p_ofs + 8 + entry_size * r_count > (uint64_t)data.size(), false, "Packed container table runs past the end of the buffer.");
	return true;
}

Variant PackedDataContainer::_get_at_ofs(uint64_t p_ofs, const uint8_t *p_buf, bool &r_err) const {
	if (p_ofs + 4 > (uint32_t)data.size()) {
		r_err = true;
	}
	ERR_FAIL_COND_V(p_ofs + 4 > (uint32_t)data.size(), Variant());
	const uint32_t type = decode_uint32(p_buf + p_ofs);

	if (type == TYPE_ARRAY || type == TYPE_DICT) {
		Ref<PackedDataContainerRef> pdcr;
		pdcr.instance();
		pdcr->offset = uint32_t(p_ofs);
		pdcr->from = Ref<PackedDataContainer>(const_cast<PackedDataContainer *>(this));
		return Variant(RefPtr(pdcr));
	}

	Variant v;
	const Error err = decode_variant(v, p_buf + p_ofs, int(data.size() - p_ofs), nullptr, false);
	if (err != OK) {
		r_err = true;
	}
	ERR_FAIL_COND_V_MSG(err != OK, Variant(), "Error when trying to decode Variant.");
	return v;
}

uint32_t PackedDataContainer::_type_at_ofs(uint64_t p_ofs) const {
	ERR_FAIL_COND_V(p_ofs + 4 > (uint32_t)data.size(), 0);
	PoolVector<uint8_t>::Read rd = data.read();
	return decode_uint32(rd.ptr() + p_ofs);
}

int PackedDataContainer::_size(uint64_t p_ofs) const {
	ERR_FAIL_COND_V(p_ofs + 4 > (uint32_t)data.size(), 0);
	PoolVector<uint8_t>::Read rd = data.read();
	const uint32_t type = decode_uint32(rd.ptr() + p_ofs);
	if (type != TYPE_ARRAY && type != TYPE_DICT) {
		return -1;
	}
	uint32_t count = 0;
	uint32_t unused_type = 0;
	if (!_container_header(rd.ptr(), p_ofs, unused_type, count)) {
		return 0;
	}
	// The table check bounds the count by a quarter of the buffer size.
	return int(count);
}

Variant PackedDataContainer::_key_at_ofs(uint64_t p_ofs, const Variant &p_key, bool &r_err) const {
	if (p_ofs + 4 > (uint32_t)data.size()) {
		r_err = true;
	}
	ERR_FAIL_COND_V(p_ofs + 4 > (uint32_t)data.size(), Variant());
	PoolVector<uint8_t>::Read rd = data.read();
	const uint8_t *r = rd.ptr();
	const uint32_t type = decode_uint32(r + p_ofs);

	if (type == TYPE_ARRAY) {
		if (p_key.get_type() != Variant::INT && p_key.get_type() != Variant::REAL) {
			r_err = true;
			return Variant();
		}
		uint32_t count = 0;
		uint32_t unused_type = 0;
		if (!_container_header(r, p_ofs, unused_type, count)) {
			r_err = true;
			return Variant();
		}
		const int64_t idx = p_key;
		if (idx < 0 || idx >= int64_t(count)) {
			r_err = true;
			return Variant();
		}
		const uint32_t ofs = decode_uint32(r + p_ofs + 8 + 4 * uint64_t(idx));
		return _get_at_ofs(ofs, r, r_err);
	}

	if (type == TYPE_DICT) {
		uint32_t count = 0;
		uint32_t unused_type = 0;
		if (!_container_header(r, p_ofs, unused_type, count)) {
			r_err = true;
			return Variant();
		}
		const uint32_t hash = p_key.hash();
		bool found = false;
		for (uint32_t i = 0; i < count; i++) {
			const uint8_t *entry = r + p_ofs + 8 + 12 * uint64_t(i);
			const uint32_t h = decode_uint32(entry);
			if (h == hash) {
				found = true;
				Variant key = _get_at_ofs(decode_uint32(entry + 4), r, r_err);
				if (r_err) {
					return Variant();
				}
				if (key == p_key) {
					return _get_at_ofs(decode_uint32(entry + 8), r, r_err);
				}
			} else if (found) {
				// Entries are sorted by hash: the run of equal hashes is over.
				break;
			}
		}
		r_err = true;
		return Variant();
	}

	r_err = true;
	return Variant();
}

// --- iteration ---

Variant PackedDataContainer::_iter_init_ofs(const Array &p_iter, uint32_t p_offset) {
	const int size = _size(p_offset);
	if (size == 0 || p_iter.size() != 1) {
		return false;
	}
	Array ref = p_iter; // Shares the caller's array.
	ref[0] = 0;
	return true;
}

Variant PackedDataContainer::_iter_next_ofs(const Array &p_iter, uint32_t p_offset) {
	const int size = _size(p_offset);
	if (p_iter.size() != 1) {
		return false;
	}
	const int64_t pos = p_iter[0];
	if (pos < 0 || pos >= size) {
		return false;
	}
	Array ref = p_iter;
	ref[0] = pos + 1;
	return pos + 1 != size;
}

Variant PackedDataContainer::_iter_get_ofs(const Variant &p_iter, uint32_t p_offset) {
	const int size = _size(p_offset);
	const int64_t pos = p_iter;
	if (pos < 0 || pos >= size) {
		return Variant();
	}
	// size > 0: the block is a container whose table fits the buffer.
	PoolVector<uint8_t>::Read rd = data.read();
	const uint8_t *r = rd.ptr();
	const uint32_t type = decode_uint32(r + p_offset);
	bool err = false;
	if (type == TYPE_ARRAY) {
		return _get_at_ofs(decode_uint32(r + p_offset + 8 + 4 * uint64_t(pos)), r, err);
	}
	if (type == TYPE_DICT) {
		return _get_at_ofs(decode_uint32(r + p_offset + 8 + 12 * uint64_t(pos) + 4), r, err);
	}
	return Variant();
}

Variant PackedDataContainer::_iter_init(const Array &p_iter) {
	return _iter_init_ofs(p_iter, 0);
}

Variant PackedDataContainer::_iter_next(const Array &p_iter) {
	return _iter_next_ofs(p_iter, 0);
}

Variant PackedDataContainer::_iter_get(const Variant &p_iter) {
	return _iter_get_ofs(p_iter, 0);
}

Variant PackedDataContainer::getvar(const Variant &p_key, bool *r_valid) const {
	bool err = false;
	Variant ret = _key_at_ofs(0, p_key, err);
	if (r_valid) {
		*r_valid = !err;
	}
	return ret;
}

int PackedDataContainer::size() const {
	return _size(0);
}

// --- packing ---

namespace {

struct PackedDictKey {
	uint32_t hash = 0;
	Variant key;

	bool operator<(const PackedDictKey &p_other) const { return hash < p_other.hash; }
};

} // namespace

uint32_t PackedDataContainer::_pack(const Variant &p_data, Vector<uint8_t> &r_buffer, Map<String, uint32_t> &r_string_cache, int p_depth, bool &r_ok) {
	if (!r_ok) {
		return 0;
	}
	if (p_depth > Variant::MAX_RECURSION_DEPTH) {
		r_ok = false;
		return 0;
	}

	switch (p_data.get_type()) {
		case Variant::_RID:
		case Variant::OBJECT: {
			return _pack(Variant(), r_buffer, r_string_cache, p_depth, r_ok);
		}
		case Variant::DICTIONARY: {
			const Dictionary d = p_data;
			const uint32_t pos = r_buffer.size();
			const int count = d.size();
			r_buffer.resize(pos + 8 + count * 12);
			encode_uint32(TYPE_DICT, r_buffer.ptrw() + pos);
			encode_uint32(count, r_buffer.ptrw() + pos + 4);

			List<Variant> keys;
			d.get_key_list(&keys);
			Vector<PackedDictKey> sortk;
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				PackedDictKey dk;
				dk.hash = E->get().hash();
				dk.key = E->get();
				sortk.push_back(dk);
			}
			sortk.sort();

			for (int i = 0; i < sortk.size(); i++) {
				encode_uint32(sortk[i].hash, r_buffer.ptrw() + pos + 8 + 12 * i);
				const uint32_t key_ofs = _pack(sortk[i].key, r_buffer, r_string_cache, p_depth + 1, r_ok);
				encode_uint32(key_ofs, r_buffer.ptrw() + pos + 12 + 12 * i);
				const uint32_t value_ofs = _pack(d[sortk[i].key], r_buffer, r_string_cache, p_depth + 1, r_ok);
				encode_uint32(value_ofs, r_buffer.ptrw() + pos + 16 + 12 * i);
			}
			return pos;
		}
		case Variant::ARRAY: {
			const Array a = p_data;
			const uint32_t pos = r_buffer.size();
			const int count = a.size();
			r_buffer.resize(pos + 8 + count * 4);
			encode_uint32(TYPE_ARRAY, r_buffer.ptrw() + pos);
			encode_uint32(count, r_buffer.ptrw() + pos + 4);
			for (int i = 0; i < count; i++) {
				const uint32_t ofs = _pack(a[i], r_buffer, r_string_cache, p_depth + 1, r_ok);
				encode_uint32(ofs, r_buffer.ptrw() + pos + 8 + i * 4);
			}
			return pos;
		}
		case Variant::STRING: {
			const String s = p_data;
			const Map<String, uint32_t>::Element *E = r_string_cache.find(s);
			if (E) {
				return E->get();
			}
			r_string_cache[s] = r_buffer.size();
			[[fallthrough]];
		}
		default: {
			const uint32_t pos = r_buffer.size();
			int len = 0;
			Error err = encode_variant(p_data, nullptr, len, false);
			if (err != OK || len < 0) {
				r_ok = false;
				return 0;
			}
			r_buffer.resize(pos + len);
			err = encode_variant(p_data, r_buffer.ptrw() + pos, len, false);
			if (err != OK) {
				r_ok = false;
			}
			return pos;
		}
	}
}

Error PackedDataContainer::pack(const Variant &p_data) {
	Vector<uint8_t> tmpdata;
	Map<String, uint32_t> string_cache;
	bool ok = true;
	_pack(p_data, tmpdata, string_cache, 0, ok);
	ERR_FAIL_COND_V_MSG(!ok, ERR_INVALID_PARAMETER, "The value is nested too deeply (or holds itself) or cannot be encoded; the buffer is unchanged.");

	data_size = tmpdata.size();
	data.resize(data_size);
	if (data_size > 0) {
		PoolVector<uint8_t>::Write w = data.write();
		memcpy(w.ptr(), tmpdata.ptr(), data_size);
	}
	return OK;
}

void PackedDataContainer::_set_data(const PoolVector<uint8_t> &p_data) {
	data = p_data;
	data_size = data.size();
}

PoolVector<uint8_t> PackedDataContainer::_get_data() const {
	return data;
}

void PackedDataContainer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_set_data"), &PackedDataContainer::_set_data);
	ClassDB::bind_method(D_METHOD("_get_data"), &PackedDataContainer::_get_data);
	ClassDB::bind_method(D_METHOD("_iter_init"), &PackedDataContainer::_iter_init);
	ClassDB::bind_method(D_METHOD("_iter_get"), &PackedDataContainer::_iter_get);
	ClassDB::bind_method(D_METHOD("_iter_next"), &PackedDataContainer::_iter_next);
	ClassDB::bind_method(D_METHOD("pack", "value"), &PackedDataContainer::pack);
	ClassDB::bind_method(D_METHOD("size"), &PackedDataContainer::size);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "__data__"), "_set_data", "_get_data");
}

// --- PackedDataContainerRef ---

Variant PackedDataContainerRef::_iter_init(const Array &p_iter) {
	ERR_FAIL_COND_V(from.is_null(), false);
	return from->_iter_init_ofs(p_iter, offset);
}

Variant PackedDataContainerRef::_iter_next(const Array &p_iter) {
	ERR_FAIL_COND_V(from.is_null(), false);
	return from->_iter_next_ofs(p_iter, offset);
}

Variant PackedDataContainerRef::_iter_get(const Variant &p_iter) {
	ERR_FAIL_COND_V(from.is_null(), Variant());
	return from->_iter_get_ofs(p_iter, offset);
}

bool PackedDataContainerRef::_is_dictionary() const {
	ERR_FAIL_COND_V(from.is_null(), false);
	return from->_type_at_ofs(offset) == PackedDataContainer::TYPE_DICT;
}

int PackedDataContainerRef::size() const {
	ERR_FAIL_COND_V(from.is_null(), 0);
	return from->_size(offset);
}

Variant PackedDataContainerRef::getvar(const Variant &p_key, bool *r_valid) const {
	if (r_valid) {
		*r_valid = false;
	}
	ERR_FAIL_COND_V(from.is_null(), Variant());
	bool err = false;
	Variant ret = from->_key_at_ofs(offset, p_key, err);
	if (r_valid) {
		*r_valid = !err;
	}
	return ret;
}

void PackedDataContainerRef::_bind_methods() {
	ClassDB::bind_method(D_METHOD("size"), &PackedDataContainerRef::size);
	ClassDB::bind_method(D_METHOD("_iter_init"), &PackedDataContainerRef::_iter_init);
	ClassDB::bind_method(D_METHOD("_iter_get"), &PackedDataContainerRef::_iter_get);
	ClassDB::bind_method(D_METHOD("_iter_next"), &PackedDataContainerRef::_iter_next);
	ClassDB::bind_method(D_METHOD("_is_dictionary"), &PackedDataContainerRef::_is_dictionary);
}
