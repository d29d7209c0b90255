#ifndef COMPRESSED_TRANSLATION_H
#define COMPRESSED_TRANSLATION_H

#include "core/pool_vector.h"
#include "core/translation.h"

// A catalogue kept as flat arrays: a perfect-hash table over the source
// texts and a block of translated texts, each compressed when that makes it
// shorter. Built once from an ordinary catalogue; loading it builds nothing
// per message.
//
// Stored properties: "hash_table" (one word per bucket: the bucket's header
// index in "bucket_table", or -1), "bucket_table" (per bucket: entry count,
// seed, then per entry key hash, string offset, stored size, text size),
// "strings" (the stored texts back to back) and "sources" (the source text
// of each entry, so that a text whose hash merely coincides with an entry's
// is not answered with that entry's translation). "sources" is indexed by
// the word index of the entry's key hash in "bucket_table" divided by 4,
// which no two entries share. A catalogue saved without "sources" is still
// read, but its lookups cannot tell such coincidences apart.
class PHashTranslation : public Translation {
	QNCLASS(PHashTranslation, Translation);

	PoolVector<int> hash_table;
	PoolVector<int> bucket_table;
	PoolVector<uint8_t> strings;
	PoolVector<String> sources;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	// The hash of the stored format, over UTF-8 bytes; a seed of 0 starts
	// from 0x01000193.
	static uint32_t catalogue_hash(uint32_t p_seed, const char *p_bytes, int p_len);

	virtual StringName get_message(const StringName &p_src_text) const override;

	// Rebuilds the arrays from another catalogue and takes over its locale.
	void generate(const Ref<Translation> &p_from);

	PHashTranslation() {}
};

#endif // COMPRESSED_TRANSLATION_H
