#include "core/compressed_translation.h"

#include "core/class_db.h"
#include "core/io/smaz.h"
#include "core/math/math_funcs.h"

#include <cstring>

// A compressed text decodes to at most this many bytes per stored byte
// (the longest codebook fragment is shorter); a text size beyond that marks
// a damaged entry, which is refused before any buffer is made for it.
static const uint64_t MAX_EXPANSION = 256;

static const uint32_t EMPTY_BUCKET = 0xFFFFFFFF;

uint32_t PHashTranslation::catalogue_hash(uint32_t p_seed, const char *p_bytes, int p_len) {
	uint32_t h = p_seed == 0 ? 0x01000193 : p_seed;
	for (int i = 0; i < p_len; i++) {
		// Bytes count as signed: 0x80 and above sign-extend.
		h = (h * 0x01000193) ^ uint32_t(int32_t(int8_t(p_bytes[i])));
	}
	return h;
}

namespace {

struct KeyPair {
	int position = 0;
	CharString bytes;
};

struct StoredText {
	int offset = 0;
	int stored_size = 0;
	int text_size = 0;
	CharString data; // What goes into "strings": raw or compressed.
};

bool _same_bytes(const CharString &p_a, const CharString &p_b) {
	return p_a.length() == p_b.length() && memcmp(p_a.get_data(), p_b.get_data(), p_a.length()) == 0;
}

} // namespace

void PHashTranslation::generate(const Ref<Translation> &p_from) {
	ERR_FAIL_COND(p_from.is_null());

	List<StringName> keys;
	p_from->get_message_list(&keys);

	const uint32_t size = Math::larger_prime(keys.size());
	// larger_prime has reported a table too large for its primes.
	ERR_FAIL_COND(size == 0);

	Vector<Vector<KeyPair>> buckets;
	buckets.resize(size);
	Vector<String> key_texts;
	key_texts.resize(keys.size());
	Vector<StoredText> texts;
	texts.resize(keys.size());

	int position = 0;
	int total_stored = 0;
	for (const List<StringName>::Element *E = keys.front(); E; E = E->next(), position++) {
		KeyPair pair;
		pair.position = position;
		pair.bytes = String(E->get()).utf8();
		const uint32_t h = catalogue_hash(0, pair.bytes.get_data(), pair.bytes.length());
		buckets.write[h % size].push_back(pair);
		key_texts.write[position] = E->get();

		const CharString xlated = String(p_from->get_message(E->get())).utf8();
		StoredText &st = texts.write[position];
		if (xlated.length() == 0) {
			st.data.resize(1);
			st.data.ptrw()[0] = 0;
			st.stored_size = 1;
			st.text_size = 1;
		} else {
			const int z = xlated.length() + 1; // The zero byte is part of it.
			st.text_size = z;
			st.data.resize(z);
			const int written = smaz_compress(xlated.get_data(), z, st.data.ptrw(), z);
			if (written >= z || written <= 0) {
				memcpy(st.data.ptrw(), xlated.get_data(), z);
				st.stored_size = z;
			} else {
				st.data.resize(written);
				st.stored_size = written;
			}
		}
		st.offset = total_stored;
		total_stored += st.stored_size;
	}

	// Each bucket's seed: the first from 1 up under which its keys' hashes
	// all differ. A slot maps a key hash to the pair's index in its bucket.
	Vector<Map<uint32_t, int>> slots;
	slots.resize(size);
	Vector<uint32_t> seeds;
	seeds.resize(size);
	int bucket_table_size = 0;
	for (uint32_t b = 0; b < size; b++) {
		const Vector<KeyPair> &bucket = buckets[b];
		if (bucket.empty()) {
			continue;
		}
		Map<uint32_t, int> &t = slots.write[b];
		uint32_t d = 1;
		int item = 0;
		while (item < bucket.size()) {
			const uint32_t h = catalogue_hash(d, bucket[item].bytes.get_data(), bucket[item].bytes.length());
			const Map<uint32_t, int>::Element *C = t.find(h);
			if (C) {
				// Texts with the same UTF-8 form (a lone surrogate is written
				// as a space) collide under every seed: the search would never
				// end.
				ERR_FAIL_COND_MSG(_same_bytes(bucket[C->get()].bytes, bucket[item].bytes), "Two source texts have the same UTF-8 form: '" + String::utf8(bucket[item].bytes.get_data()) + "'.");
				t.clear();
				d++;
				item = 0;
				continue;
			}
			t[h] = item;
			item++;
		}
		seeds.write[b] = d;
		bucket_table_size += 2 + bucket.size() * 4;
	}

	ERR_FAIL_COND(bucket_table_size == 0);

	hash_table.resize(size);
	bucket_table.resize(bucket_table_size);
	sources.resize(bucket_table_size / 4 + 1);

	{
		PoolVector<int>::Write htw = hash_table.write();
		PoolVector<int>::Write btw = bucket_table.write();
		PoolVector<String>::Write srcw = sources.write();
		uint32_t *htwb = reinterpret_cast<uint32_t *>(htw.ptr());
		uint32_t *btwb = reinterpret_cast<uint32_t *>(btw.ptr());
		for (int i = 0; i < sources.size(); i++) {
			srcw[i] = String();
		}

		int btindex = 0;
		for (uint32_t b = 0; b < size; b++) {
			const Map<uint32_t, int> &t = slots[b];
			if (t.empty()) {
				htwb[b] = EMPTY_BUCKET;
				continue;
			}
			htwb[b] = btindex;
			btwb[btindex++] = t.size();
			btwb[btindex++] = seeds[b];
			for (const Map<uint32_t, int>::Element *E = t.front(); E; E = E->next()) {
				const int pos = buckets[b][E->get()].position;
				const StoredText &st = texts[pos];
				srcw[btindex / 4] = key_texts[pos];
				btwb[btindex++] = E->key();
				btwb[btindex++] = st.offset;
				btwb[btindex++] = st.stored_size;
				btwb[btindex++] = st.text_size;
			}
		}

		strings.resize(total_stored);
		PoolVector<uint8_t>::Write cw = strings.write();
		for (int i = 0; i < texts.size(); i++) {
			memcpy(&cw[texts[i].offset], texts[i].data.get_data(), texts[i].stored_size);
		}

		ERR_FAIL_COND(btindex != bucket_table_size);
	}

	set_locale(p_from->get_locale());
}

StringName PHashTranslation::get_message(const StringName &p_src_text) const {
	const int htsize = hash_table.size();
	if (htsize == 0) {
		return StringName();
	}

	const String src = p_src_text;
	const CharString str = src.utf8();
	const uint32_t h = catalogue_hash(0, str.get_data(), str.length());

	PoolVector<int>::Read htr = hash_table.read();
	const uint32_t *htptr = reinterpret_cast<const uint32_t *>(htr.ptr());
	PoolVector<int>::Read btr = bucket_table.read();
	const uint32_t *btptr = reinterpret_cast<const uint32_t *>(btr.ptr());
	PoolVector<uint8_t>::Read sr = strings.read();
	const uint8_t *sptr = sr.ptr();
	const uint64_t btsize = bucket_table.size();
	const uint64_t ssize = strings.size();

	const uint32_t p = htptr[h % uint32_t(htsize)];
	// Every index and size below comes from the stored arrays, which may be
	// damaged: anything pointing outside them reads as not found.
	if (p == EMPTY_BUCKET || uint64_t(p) + 2 > btsize) {
		return StringName();
	}
	const uint32_t count = btptr[p];
	const uint32_t seed = btptr[p + 1];
	if (uint64_t(p) + 2 + uint64_t(count) * 4 > btsize) {
		return StringName();
	}

	const uint32_t h2 = catalogue_hash(seed, str.get_data(), str.length());
	int64_t entry = -1;
	for (uint32_t i = 0; i < count; i++) {
		if (btptr[p + 2 + 4 * i] == h2) {
			entry = int64_t(p) + 2 + 4 * int64_t(i);
			break;
		}
	}
	if (entry < 0) {
		return StringName();
	}

	// A text whose seeded hash merely coincides with an entry's is not that
	// entry.
	if (sources.size() > 0) {
		const int64_t source_index = entry / 4;
		if (source_index >= sources.size()) {
			return StringName();
		}
		PoolVector<String>::Read srcr = sources.read();
		if (srcr[int(source_index)] != src) {
			return StringName();
		}
	}

	const uint32_t offset = btptr[entry + 1];
	const uint32_t stored_size = btptr[entry + 2];
	const uint32_t text_size = btptr[entry + 3];
	if (stored_size == 0 || text_size == 0 || uint64_t(offset) + stored_size > ssize) {
		return StringName();
	}

	String rstr;
	if (stored_size == text_size) {
		const char *text = reinterpret_cast<const char *>(sptr + offset);
		int len = 0;
		while (uint32_t(len) < text_size && text[len] != 0) {
			len++;
		}
		rstr.parse_utf8(text, len);
	} else {
		// Sizes are compared in 64 bits: text_size + 1 must also fit the
		// buffer's int size, and a buffer that cannot be made refuses the
		// entry.
		if (uint64_t(text_size) > uint64_t(stored_size) * MAX_EXPANSION || uint64_t(text_size) + 1 > uint64_t(INT32_MAX)) {
			return StringName();
		}
		CharString uncomp;
		if (uncomp.resize(int(text_size) + 1) != OK) {
			return StringName();
		}
		char *buf = uncomp.ptrw();
		memset(buf, 0, text_size + 1);
		const int written = smaz_decompress(reinterpret_cast<const char *>(sptr + offset), stored_size, buf, text_size);
		if (written < 0 || uint32_t(written) > text_size) {
			return StringName();
		}
		rstr.parse_utf8(buf, int(strlen(buf)));
	}
	return StringName(rstr);
}

bool PHashTranslation::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "hash_table") {
		hash_table = p_value;
	} else if (name == "bucket_table") {
		bucket_table = p_value;
	} else if (name == "strings") {
		strings = p_value;
	} else if (name == "sources") {
		sources = p_value;
	} else if (name == "load_from") {
		generate(Ref<Translation>(RefPtr(p_value)));
	} else {
		return false;
	}
	return true;
}

bool PHashTranslation::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "hash_table") {
		r_ret = hash_table;
	} else if (name == "bucket_table") {
		r_ret = bucket_table;
	} else if (name == "strings") {
		r_ret = strings;
	} else if (name == "sources") {
		r_ret = sources;
	} else {
		return false;
	}
	return true;
}

void PHashTranslation::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "hash_table"));
	p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "bucket_table"));
	p_list->push_back(PropertyInfo(Variant::POOL_BYTE_ARRAY, "strings"));
	p_list->push_back(PropertyInfo(Variant::POOL_STRING_ARRAY, "sources"));
	p_list->push_back(PropertyInfo(Variant::OBJECT, "load_from", PROPERTY_HINT_RESOURCE_TYPE, "Translation", PROPERTY_USAGE_EDITOR));
}

void PHashTranslation::_bind_methods() {
	ClassDB::bind_method(D_METHOD("generate", "from"), &PHashTranslation::generate);
}
