#include "core/class_db.h"
#include "core/compressed_translation.h"
#include "core/core_string_names.h"
#include "core/io/smaz.h"
#include "core/translation.h"

#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The compressed catalogue: its hash, the stored arrays and lookups over
// them, damaged arrays included.

namespace {

uint32_t hash_of(uint32_t p_seed, const char *p_text) {
	return PHashTranslation::catalogue_hash(p_seed, p_text, int(strlen(p_text)));
}

std::vector<uint32_t> words(const Variant &p_array) {
	PoolVector<int> a = p_array;
	std::vector<uint32_t> out;
	for (int i = 0; i < a.size(); i++) {
		out.push_back(uint32_t(a[i]));
	}
	return out;
}

std::vector<uint8_t> bytes(const Variant &p_array) {
	PoolVector<uint8_t> a = p_array;
	std::vector<uint8_t> out;
	for (int i = 0; i < a.size(); i++) {
		out.push_back(a[i]);
	}
	return out;
}

PoolVector<int> int_array(const std::vector<uint32_t> &p_words) {
	PoolVector<int> a;
	for (uint32_t w : p_words) {
		a.push_back(int(w));
	}
	return a;
}

class CompressedTranslationTest : public ::testing::Test {
protected:
	TestOS os;

	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Translation>();
		ClassDB::register_class<PHashTranslation>();
	}

	static Ref<Translation> source(int p_count, const char *p_locale = "fr") {
		Ref<Translation> t;
		t.instance();
		t->set_locale(p_locale);
		for (int i = 0; i < p_count; i++) {
			t->add_message("message number " + itos(i), "the translated text of message " + itos(i));
		}
		return t;
	}
};

TEST_F(CompressedTranslationTest, HashOfTheStoredFormat) {
	EXPECT_EQ(hash_of(0, "abc"), 0x4B3C77EDu);
	EXPECT_EQ(hash_of(1, "abc"), 0xF7D1859Fu);
	EXPECT_EQ(hash_of(0, "abc") % 5, 1u);
	// Bytes of 0x80 and above sign-extend.
	EXPECT_EQ(hash_of(0, "\xc3\xa9"), 0x2BE69537u);
	// Seed 0 starts where the multiplier starts.
	EXPECT_EQ(hash_of(0, ""), 0x01000193u);
	EXPECT_EQ(hash_of(0x01000193, "abc"), hash_of(0, "abc"));
}

TEST_F(CompressedTranslationTest, GeneratedCatalogueAnswersLikeItsSource) {
	struct Case {
		int messages;
		int buckets;
	};
	for (const Case c : { Case{ 1, 5 }, Case{ 4, 5 }, Case{ 5, 13 }, Case{ 12, 13 }, Case{ 13, 23 }, Case{ 200, 389 } }) {
		Ref<Translation> from = source(c.messages, "pt-BR");
		Ref<PHashTranslation> ph;
		ph.instance();
		ErrorCapture errors;
		ph->generate(from);
		EXPECT_EQ(errors.count(), 0u);
		EXPECT_EQ(int(words(ph->get("hash_table")).size()), c.buckets) << c.messages;
		EXPECT_EQ(u8(ph->get_locale()), "pt_BR");

		List<StringName> keys;
		from->get_message_list(&keys);
		for (const List<StringName>::Element *E = keys.front(); E; E = E->next()) {
			EXPECT_EQ(u8(ph->get_message(E->get())), u8(from->get_message(E->get())));
		}
		EXPECT_EQ(ph->get_message("message number 9999"), StringName());
		EXPECT_EQ(ph->get_message(""), StringName());
	}
}

TEST_F(CompressedTranslationTest, StoredLayout) {
	Ref<Translation> from;
	from.instance();
	from->add_message("short", "x");
	from->add_message("empty", "");
	from->add_message("long", "Select the file to open from the project folder, then press Open.");
	from->add_message(String::utf8("\xc3\xa9t\xc3\xa9"), String::utf8("summer \xe2\x98\x80"));
	Ref<PHashTranslation> ph;
	ph.instance();
	ph->generate(from);

	const std::vector<uint32_t> ht = words(ph->get("hash_table"));
	const std::vector<uint32_t> bt = words(ph->get("bucket_table"));
	const std::vector<uint8_t> strings = bytes(ph->get("strings"));
	ASSERT_EQ(ht.size(), 5u);

	// Walk the buckets as a reader of the stored format would.
	List<StringName> keys;
	from->get_message_list(&keys);
	std::vector<uint32_t> offsets_in_list_order;
	size_t expected_bt = 0;
	int entries = 0;
	for (uint32_t b = 0; b < ht.size(); b++) {
		if (ht[b] == 0xFFFFFFFF) {
			continue;
		}
		ASSERT_EQ(ht[b], expected_bt);
		const uint32_t n = bt[ht[b]];
		const uint32_t seed = bt[ht[b] + 1];
		EXPECT_GE(seed, 1u);
		for (uint32_t i = 0; i < n; i++) {
			const uint32_t *e = &bt[ht[b] + 2 + 4 * i];
			if (i > 0) {
				EXPECT_LT(e[-4], e[0]); // Ascending, all different.
			}
			// The entry belongs to one source text of this bucket.
			bool matched = false;
			for (const List<StringName>::Element *E = keys.front(); E; E = E->next()) {
				const CharString k = String(E->get()).utf8();
				if (PHashTranslation::catalogue_hash(0, k.get_data(), k.length()) % 5 != b || PHashTranslation::catalogue_hash(seed, k.get_data(), k.length()) != e[0]) {
					continue;
				}
				matched = true;
				const CharString xl = String(from->get_message(E->get())).utf8();
				const uint32_t text_size = xl.length() + 1;
				EXPECT_EQ(e[3], text_size);
				ASSERT_LE(e[1] + e[2], strings.size());
				if (e[2] == e[3]) {
					EXPECT_EQ(memcmp(&strings[e[1]], xl.get_data(), text_size), 0);
				} else {
					EXPECT_LT(e[2], e[3]);
					std::vector<char> out(text_size + 1, 0);
					smaz_decompress(reinterpret_cast<const char *>(&strings[e[1]]), e[2], out.data(), text_size);
					EXPECT_STREQ(out.data(), xl.get_data());
				}
				if (xl.length() == 0) {
					EXPECT_EQ(e[2], 1u);
					EXPECT_EQ(strings[e[1]], 0);
				}
			}
			EXPECT_TRUE(matched);
			entries++;
		}
		expected_bt += 2 + 4 * n;
	}
	EXPECT_EQ(entries, 4);
	EXPECT_EQ(bt.size(), expected_bt);

	// Stored texts follow the source's message order without gaps.
	uint32_t running = 0;
	for (const List<StringName>::Element *E = keys.front(); E; E = E->next()) {
		bool found = false;
		const CharString k = String(E->get()).utf8();
		const uint32_t b = PHashTranslation::catalogue_hash(0, k.get_data(), k.length()) % 5;
		const uint32_t p = ht[b];
		const uint32_t h2 = PHashTranslation::catalogue_hash(bt[p + 1], k.get_data(), k.length());
		for (uint32_t i = 0; i < bt[p]; i++) {
			if (bt[p + 2 + 4 * i] == h2) {
				EXPECT_EQ(bt[p + 3 + 4 * i], running);
				running += bt[p + 4 + 4 * i];
				found = true;
			}
		}
		EXPECT_TRUE(found);
	}
	EXPECT_EQ(running, strings.size());

	EXPECT_EQ(ph->get_message("empty"), StringName());
	EXPECT_EQ(u8(ph->get_message(String::utf8("\xc3\xa9t\xc3\xa9"))), "summer \xe2\x98\x80");
}

TEST_F(CompressedTranslationTest, RefusedSourcesLeaveTheCatalogueAsItWas) {
	Ref<PHashTranslation> ph;
	ph.instance();
	ph->generate(source(3, "de"));
	const std::vector<uint32_t> ht = words(ph->get("hash_table"));

	ErrorCapture errors;
	ph->generate(Ref<Translation>());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_from.is_null()\" is true.");

	ph->generate(source(0, "fr"));
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last().error, "Condition \"bucket_table_size == 0\" is true.");
	EXPECT_EQ(errors.last().file, "core/compressed_translation.cpp");

	EXPECT_EQ(words(ph->get("hash_table")), ht);
	EXPECT_EQ(u8(ph->get_locale()), "de");
	EXPECT_EQ(u8(ph->get_message("message number 2")), "the translated text of message 2");
}

TEST_F(CompressedTranslationTest, PropertiesCarryTheWholeCatalogue) {
	Ref<PHashTranslation> ph;
	ph.instance();
	// Through the inspector property and the script method alike.
	ph->set("load_from", Variant(source(6, "it")));
	EXPECT_EQ(u8(ph->get_locale()), "it");
	Ref<PHashTranslation> other;
	other.instance();
	other->call("generate", Variant(source(2, "es")));
	EXPECT_EQ(u8(other->get_message("message number 1")), "the translated text of message 1");

	List<PropertyInfo> props;
	ph->get_property_list(&props);
	std::vector<std::string> stored;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const std::string name = u8(E->get().name);
		// Those of Resource and Object are not this class's business.
		if ((E->get().usage & PROPERTY_USAGE_STORAGE) && name != "resource_local_to_scene" && name != "resource_name" && name != "script") {
			stored.push_back(u8(E->get().name));
		}
		if (E->get().name == "load_from") {
			EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_EDITOR));
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_RESOURCE_TYPE);
		}
	}
	const std::vector<std::string> expected = { "messages", "locale", "hash_table", "bucket_table", "strings", "sources" };
	EXPECT_EQ(stored, expected);
	bool valid = true;
	ph->get("load_from", &valid);
	EXPECT_FALSE(valid);

	// A copy made of the stored values answers the same.
	Ref<PHashTranslation> copy;
	copy.instance();
	for (const char *name : { "hash_table", "bucket_table", "strings", "sources", "locale" }) {
		copy->set(name, ph->get(name));
	}
	EXPECT_EQ(u8(copy->get_locale()), "it");
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(u8(copy->get_message("message number " + itos(i))), "the translated text of message " + std::to_string(i));
	}
}

TEST_F(CompressedTranslationTest, TextsWithTheSameUtf8FormAreRefused) {
	// A lone surrogate is written as a space, so these two keys have the
	// same bytes and collide under every seed.
	const CharType lone[] = { 'a', 0xD800, 0 };
	Ref<Translation> from;
	from.instance();
	from->add_message(String(lone), "one");
	from->add_message("a ", "two");
	ASSERT_EQ(from->get_message_count(), 2);

	Ref<PHashTranslation> ph;
	ph.instance();
	ErrorCapture errors;
	ph->generate(from);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Two source texts have the same UTF-8 form: 'a '.");
	EXPECT_EQ(words(ph->get("hash_table")).size(), 0u);
	EXPECT_EQ(ph->get_message("a "), StringName());
}

// A text whose seeded hash coincides with an entry's is not that entry.
// The coincidence is made by hand: one bucket of five, one entry, whose key
// hash is that of another text of the same bucket.
TEST_F(CompressedTranslationTest, CoincidingHashDoesNotAnswerAnotherText) {
	const char *stored_source = "Open";
	// Find a text that falls in the same bucket of five.
	std::string other;
	for (int i = 0; other.empty(); i++) {
		std::string candidate = "Other " + std::to_string(i);
		if (hash_of(0, candidate.c_str()) % 5 == hash_of(0, stored_source) % 5) {
			other = candidate;
		}
	}
	const uint32_t bucket = hash_of(0, stored_source) % 5;
	std::vector<uint32_t> ht(5, 0xFFFFFFFF);
	ht[bucket] = 0;
	const std::vector<uint8_t> text = { 'O', 'u', 'v', 'r', 'i', 'r', 0 };
	// The entry's key hash is the other text's, as a coincidence would have it.
	const std::vector<uint32_t> bt = { 1, 1, hash_of(1, other.c_str()), 0, 7, 7 };

	Ref<PHashTranslation> legacy;
	legacy.instance();
	legacy->set("hash_table", int_array(ht));
	legacy->set("bucket_table", int_array(bt));
	legacy->set("strings", pool(text));
	// Saved without source texts, the coincidence cannot be seen.
	EXPECT_EQ(u8(legacy->get_message(String(other.c_str()))), "Ouvrir");

	Ref<PHashTranslation> checked;
	checked.instance();
	checked->set("hash_table", int_array(ht));
	checked->set("bucket_table", int_array(bt));
	checked->set("strings", pool(text));
	PoolVector<String> sources;
	sources.push_back(stored_source); // The key hash is word 2: 2 / 4 = 0.
	checked->set("sources", sources);
	EXPECT_EQ(checked->get_message(String(other.c_str())), StringName());

	// With the right hash, the source text is found.
	const std::vector<uint32_t> bt_ok = { 1, 1, hash_of(1, stored_source), 0, 7, 7 };
	checked->set("bucket_table", int_array(bt_ok));
	EXPECT_EQ(u8(checked->get_message(stored_source)), "Ouvrir");
}

TEST_F(CompressedTranslationTest, DamagedArraysReadAsNotFound) {
	const char *src = "Open";
	const uint32_t bucket = hash_of(0, src) % 5;
	const uint32_t h1 = hash_of(1, src);
	std::vector<uint8_t> compressed(64);
	const int clen = smaz_compress("Ouvrir", 7, reinterpret_cast<char *>(compressed.data()), 64);
	ASSERT_GT(clen, 0);
	ASSERT_LT(clen, 7);
	compressed.resize(clen);

	struct Case {
		const char *what;
		uint32_t header; // hash_table word of the bucket
		std::vector<uint32_t> bt;
		std::vector<uint8_t> strings;
	};
	const std::vector<uint8_t> raw = { 'O', 'u', 'v', 'r', 'i', 'r', 0 };
	// Enough stored bytes that text sizes of 2^31 and just below pass the
	// expansion bound: the decoding buffer (text size + 1) cannot be made.
	const uint32_t big_stored = 8u << 20;
	const std::vector<uint8_t> big(big_stored, 1);
	const Case cases[] = {
		{ "header past the table", 7, { 1, 1, h1, 0, 7, 7 }, raw },
		{ "header on the last word", 5, { 1, 1, h1, 0, 7, 7 }, raw },
		{ "count past the table", 0, { 2, 1, h1, 0, 7, 7 }, raw },
		{ "huge count", 0, { 0x7FFFFFFF, 1, h1, 0, 7, 7 }, raw },
		{ "offset past the strings", 0, { 1, 1, h1, 5, 7, 7 }, raw },
		{ "huge offset", 0, { 1, 1, h1, 0xFFFFFFF0, 7, 7 }, raw },
		{ "huge raw size", 0, { 1, 1, h1, 0, 0xFFFFFFFF, 0xFFFFFFFF }, raw },
		{ "zero sizes", 0, { 1, 1, h1, 0, 0, 0 }, raw },
		{ "huge text size", 0, { 1, 1, h1, 0, uint32_t(clen), 0xFFFFFFFF }, compressed },
		{ "text size 2^31", 0, { 1, 1, h1, 0, big_stored, 0x80000000u }, big },
		{ "text size 2^31 - 1", 0, { 1, 1, h1, 0, big_stored, 0x7FFFFFFFu }, big },
		{ "compressed past the strings", 0, { 1, 1, h1, 1, uint32_t(clen), 7 }, compressed },
	};
	for (const Case &c : cases) {
		std::vector<uint32_t> ht(5, 0xFFFFFFFF);
		ht[bucket] = c.header;
		Ref<PHashTranslation> ph;
		ph.instance();
		ph->set("hash_table", int_array(ht));
		ph->set("bucket_table", int_array(c.bt));
		ph->set("strings", pool(c.strings));
		EXPECT_EQ(ph->get_message(src), StringName()) << c.what;
	}

	// The intact forms of the same arrays answer.
	for (const std::vector<uint8_t> *s : std::vector<const std::vector<uint8_t> *>{ &raw, &compressed }) {
		std::vector<uint32_t> ht(5, 0xFFFFFFFF);
		ht[bucket] = 0;
		Ref<PHashTranslation> ph;
		ph.instance();
		ph->set("hash_table", int_array(ht));
		ph->set("bucket_table", int_array({ 1, 1, h1, 0, uint32_t(s->size()), 7 }));
		ph->set("strings", pool(*s));
		EXPECT_EQ(u8(ph->get_message(src)), "Ouvrir");
	}
}

} // namespace
