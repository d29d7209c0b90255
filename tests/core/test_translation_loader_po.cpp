#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/file_access_memory.h"
#include "core/io/translation_loader_po.h"
#include "core/translation.h"

#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The gettext catalogue reader: PO text and MO files, read from real files
// in a temporary folder.

namespace {

void put32(std::string &r_out, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_out += char((p_value >> (8 * i)) & 0xFF);
	}
}

void set32(std::string &r_out, size_t p_at, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_out[p_at + i] = char((p_value >> (8 * i)) & 0xFF);
	}
}

// A little-endian MO file: magic, revision, count, the two tables, then the
// strings, each followed by a zero byte.
std::string make_mo(const std::vector<std::pair<std::string, std::string>> &p_entries, uint32_t p_revision = 0) {
	const uint32_t n = uint32_t(p_entries.size());
	std::string out;
	put32(out, 0x950412de);
	put32(out, p_revision);
	put32(out, n);
	put32(out, 28);
	put32(out, 28 + 8 * n);
	put32(out, 0);
	put32(out, 0);
	std::string ids;
	std::string strs;
	std::string data;
	const uint32_t data_start = 28 + 16 * n;
	std::vector<std::pair<uint32_t, uint32_t>> id_pos;
	std::vector<std::pair<uint32_t, uint32_t>> str_pos;
	for (const auto &e : p_entries) {
		id_pos.push_back({ uint32_t(e.first.size()), data_start + uint32_t(data.size()) });
		data += e.first;
		data += '\0';
	}
	for (const auto &e : p_entries) {
		str_pos.push_back({ uint32_t(e.second.size()), data_start + uint32_t(data.size()) });
		data += e.second;
		data += '\0';
	}
	for (const auto &p : id_pos) {
		put32(out, p.first);
		put32(out, p.second);
	}
	for (const auto &p : str_pos) {
		put32(out, p.first);
		put32(out, p.second);
	}
	return out + data;
}

const char *HEADER = "msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: test\\n\"\n\"Language: pt-BR\\n\"\n\n";

class TranslationLoaderPOTest : public ::testing::Test {
protected:
	TestOS os;
	std::string dir;

	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Translation>();
		ContextTranslation::initialize_class();
		TranslationLoaderPO::initialize_class();
	}

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_po");
		ASSERT_FALSE(dir.empty());
	}
	void TearDown() override {
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	String path(const std::string &p_name) const { return String::utf8((dir + "/" + p_name).c_str()); }

	String write(const std::string &p_name, const std::string &p_bytes) {
		FILE *f = fopen((dir + "/" + p_name).c_str(), "wb");
		EXPECT_NE(f, nullptr);
		if (f) {
			fwrite(p_bytes.data(), 1, p_bytes.size(), f);
			fclose(f);
		}
		return path(p_name);
	}

	Ref<Translation> load(const std::string &p_name, const std::string &p_bytes, bool p_context = false, Error *r_error = nullptr) {
		const String p = write(p_name, p_bytes);
		FileAccess *f = FileAccess::open(p, FileAccess::READ);
		EXPECT_NE(f, nullptr);
		return TranslationLoaderPO::load_translation(f, p_context, r_error);
	}
};

TEST_F(TranslationLoaderPOTest, ReadsEntriesAndTheHeaderLocale) {
	const std::string po = std::string("# A comment\n") + HEADER +
	                       "#: some/file.cpp:3\n"
	                       "msgid \"Open\"\n"
	                       "msgstr \"Abrir\"\n"
	                       "\n"
	                       "msgid \"\"\n"
	                       "\"Multi \"\n"
	                       "\"line\"\n"
	                       "msgstr \"\"\n"
	                       "\"V\\u00e1rias \"   trailing ignored\n"
	                       "\"linhas\\n\"\n"
	                       "\n"
	                       "#, fuzzy\n"
	                       "msgid \"Fuzzy\"\n"
	                       "msgstr \"Skipped\"\n"
	                       "\n"
	                       "msgid \"Untranslated\"\n"
	                       "msgstr \"\"\n"
	                       "\n"
	                       "msgid\n"
	                       "\"Keyword alone\"\n"
	                       "msgstr\n"
	                       "\"Palavra\"\n"
	                       "\n"
	                       "#~ msgid \"Obsolete\"\n"
	                       "msgid \"Esc\\\"aped\\\\\"\n"
	                       "msgstr \"a\\\\\"b\"\n";
	Error err = FAILED;
	Ref<Translation> t = load("basic.po", po, false, &err);
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(u8(t->get_locale()), "pt_BR");
	EXPECT_EQ(u8(t->get_class()), "Translation");
	EXPECT_EQ(u8(t->get_message("Open")), "Abrir");
	EXPECT_EQ(u8(t->get_message("Multi line")), "V\\u00e1rias linhas\n");
	EXPECT_EQ(t->get_message("Fuzzy"), StringName());
	EXPECT_EQ(t->get_message("Keyword alone"), StringName("Palavra"));
	// The string ends at the quote after the two backslashes.
	EXPECT_EQ(u8(t->get_message("Esc\"aped\\")), "a\\");
	// An empty translation is still an entry.
	List<StringName> list;
	t->get_message_list(&list);
	EXPECT_EQ(list.size(), 5);
	EXPECT_EQ(t->get_message_count(), 5);
}

TEST_F(TranslationLoaderPOTest, HeaderLocaleRules) {
	struct Case {
		const char *header;
		const char *locale;
		size_t errors;
	};
	const Case cases[] = {
		{ "Project-Id-Version: x\\n", "en", 0 },
		{ "Language: de_AT\\nX-Language: fr\\n", "fr", 0 },
		{ "  Language :  es-MX  \\n", "es_MX", 0 },
		{ "Language: en_XX\\n", "en", 0 },
		{ "Language: qq\\n", "en", 1 },
	};
	int i = 0;
	for (const Case &c : cases) {
		ErrorCapture errors;
		// A fuzzy header is still taken.
		const std::string po = std::string("#, fuzzy\nmsgid \"\"\nmsgstr \"") + c.header + "\"\n";
		Ref<Translation> t = load("h" + std::to_string(i++) + ".po", po);
		ASSERT_TRUE(t.is_valid()) << c.header;
		EXPECT_EQ(u8(t->get_locale()), c.locale) << c.header;
		EXPECT_EQ(errors.count(), c.errors) << c.header;
	}
}

TEST_F(TranslationLoaderPOTest, MalformedTextFailsWithOneLineNamingThePlace) {
	struct Case {
		const char *name;
		std::string text;
		std::string message; // Followed by the path and ":line", except the last case.
		int line;
	};
	const std::string h = HEADER; // Four lines and an empty one.
	const Case cases[] = {
		{ "eof_in_msgid.po", h + "msgid \"x\"\n", "Unexpected EOF while reading PO file at: ", 7 },
		{ "eof_in_context.po", h + "msgid \"a\"\nmsgstr \"b\"\nmsgctxt \"c\"\n", "Unexpected EOF while reading PO file at: ", 9 },
		{ "plural.po", h + "msgid \"x\"\nmsgid_plural \"xs\"\n", "Unexpected 'msgid', was expecting 'msgstr' while parsing: ", 7 },
		{ "indexed.po", h + "msgid \"x\"\nmsgstr[0] \"y\"\n", "Invalid line '[0] \"y\"' while parsing: ", 7 },
		{ "first_context.po", "msgctxt \"c\"\nmsgid \"x\"\n", "Unexpected 'msgctxt', was expecting 'msgstr' before 'msgctxt' while parsing: ", 1 },
		{ "early_msgstr.po", h + "msgstr \"y\"\n", "Unexpected 'msgstr', was expecting 'msgid' before 'msgstr' while parsing: ", 6 },
		{ "open_quote.po", h + "msgid \"x\\\"\n", "Expected '\"' at end of message while parsing: ", 6 },
		{ "stray.po", h + "msgid \"x\"\nmsgstr \"y\"\nhello\n", "Invalid line 'hello' while parsing: ", 8 },
		{ "string_first.po", "\"x\"\n", "Invalid line '\"x\"' while parsing: ", 1 },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		Error err = OK;
		Ref<Translation> t = load(c.name, c.text, false, &err);
		EXPECT_TRUE(t.is_null()) << c.name;
		EXPECT_EQ(err, ERR_FILE_CORRUPT) << c.name;
		ASSERT_EQ(errors.count(), 1u) << c.name;
		EXPECT_EQ(errors.last().error, "Method failed. Returning: RES()") << c.name;
		EXPECT_EQ(errors.last().message, c.message + u8(path(c.name)) + ":" + std::to_string(c.line)) << c.name;
		EXPECT_EQ(errors.last().file, "core/io/translation_loader_po.cpp");
	}

	// Without a header entry the catalogue is refused.
	ErrorCapture errors;
	EXPECT_TRUE(load("comments.po", "# only\n#, fuzzy\n\n").is_null());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"config == \"\"\" is true. Returned: RES()");
	EXPECT_EQ(errors.last().message, "No config found in file: " + u8(path("comments.po")) + ".");
}

TEST_F(TranslationLoaderPOTest, LastEntryWithoutFinalNewline) {
	// Ending in a msgstr string: the entry is kept.
	Ref<Translation> kept = load("kept.po", std::string(HEADER) + "msgid \"a\"\nmsgstr \"b\"");
	ASSERT_TRUE(kept.is_valid());
	EXPECT_EQ(u8(kept->get_message("a")), "b");
	// Ending right after a msgid string: accepted, that entry dropped.
	Ref<Translation> dropped = load("dropped.po", std::string(HEADER) + "msgid \"a\"\nmsgstr \"b\"\n\nmsgid \"c\"");
	ASSERT_TRUE(dropped.is_valid());
	EXPECT_EQ(dropped->get_message_count(), 1);
	EXPECT_EQ(dropped->get_message("c"), StringName());
}

TEST_F(TranslationLoaderPOTest, ContextsNeedTheContextCatalogue) {
	const std::string po = std::string(HEADER) +
	                       "msgid \"Close\"\nmsgstr \"Fermer\"\n\n"
	                       "msgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"Ouvrir\"\n";

	ErrorCapture errors;
	Ref<Translation> ctx = load("ctx.po", po, true);
	ASSERT_TRUE(ctx.is_valid());
	EXPECT_EQ(u8(ctx->get_class()), "ContextTranslation");
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(u8(ctx->get_context_message("Open", "menu")), "Ouvrir");
	EXPECT_EQ(ctx->get_message("Open"), StringName());
	EXPECT_EQ(u8(ctx->get_message("Close")), "Fermer");

	Ref<Translation> plain = load("plain.po", po, false);
	ASSERT_TRUE(plain.is_valid());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Translation class doesn't handle context.");
	EXPECT_EQ(u8(plain->get_message("Open")), "Ouvrir");
}

TEST_F(TranslationLoaderPOTest, ReadsMOFiles) {
	const std::string mo = make_mo({
	    { "", "Project-Id-Version: x\nLanguage: de\n" },
	    { "Open", "\xc3\x96"
	              "ffnen" },
	    { std::string("menu\x04") + "File", "Datei" },
	    { std::string("apple\0apples", 12), std::string("Apfel\0\xc3\x84pfel", 12) },
	    { "Empty", "" },
	});
	ErrorCapture errors;
	Error err = FAILED;
	Ref<Translation> ctx = load("de.mo", mo, true, &err);
	ASSERT_TRUE(ctx.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(u8(ctx->get_locale()), "de");
	EXPECT_EQ(u8(ctx->get_message("Open")), "\xc3\x96"
	                                        "ffnen");
	EXPECT_EQ(u8(ctx->get_context_message("File", "menu")), "Datei");
	EXPECT_EQ(ctx->get_message("File"), StringName());
	// A plural entry: keyed by its singular, answered with its first form.
	EXPECT_EQ(u8(ctx->get_message("apple")), "Apfel");
	EXPECT_EQ(ctx->get_message_count(), 3);
	List<StringName> keys;
	ctx->get_message_list(&keys);
	EXPECT_NE(keys.find("Empty"), nullptr);

	// Through the file-format entry point too.
	Ref<TranslationLoaderPO> loader;
	loader.instance();
	Ref<Translation> plain = loader->load(path("de.mo"), "", &err);
	ASSERT_TRUE(plain.is_valid());
	EXPECT_EQ(u8(plain->get_class()), "Translation");
	EXPECT_EQ(u8(plain->get_message("File")), "Datei");
}

TEST_F(TranslationLoaderPOTest, MORevisionsAndByteOrder) {
	ErrorCapture errors;
	Error err = OK;
	EXPECT_TRUE(load("v1.mo", make_mo({ { "", "Language: fr\n" } }, 0x00010001)).is_valid());
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_TRUE(load("v2.mo", make_mo({ { "", "Language: fr\n" } }, 0x00020000), false, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Method failed. Returning: RES()");
	EXPECT_EQ(errors.last().message, "Unsupported MO file " + u8(path("v2.mo")) + ", version 2.0.");

	// Big-endian: the magic reads swapped, so the file is taken as text.
	std::string be = make_mo({ { "", "Language: fr\n" } });
	be[0] = char(0x95);
	be[1] = char(0x04);
	be[2] = char(0x12);
	be[3] = char(0xde);
	errors.clear();
	EXPECT_TRUE(load("be.mo", be).is_null());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message.rfind("Invalid line '", 0), 0u) << errors.last().message;
}

TEST_F(TranslationLoaderPOTest, MOOffsetsAndLengthsAreCheckedAgainstTheFile) {
	const std::string good = make_mo({ { "", "Language: fr\n" }, { "a", "b" } });
	struct Case {
		const char *what;
		size_t at;
		uint32_t value;
	};
	// Header: N at 8, O at 12, T at 16; source table at 28, translated table
	// at 44.
	const Case cases[] = {
		{ "huge count", 8, 0x10000000 },
		{ "source table past the end", 12, 0xFFFFFFF0 },
		{ "translated table past the end", 16, uint32_t(good.size()) - 8 },
		{ "source length 0xFFFFFFFF", 28 + 8, 0xFFFFFFFF },
		{ "source offset past the end", 28 + 12, uint32_t(good.size()) },
		{ "translated length past the end", 44 + 8, 100 },
		{ "translated offset wraps", 44 + 12, 0xFFFFFFFF },
	};
	for (const Case &c : cases) {
		std::string bad = good;
		set32(bad, c.at, c.value);
		ErrorCapture errors;
		Error err = OK;
		EXPECT_TRUE(load("bad.mo", bad, false, &err).is_null()) << c.what;
		EXPECT_EQ(err, ERR_FILE_CORRUPT) << c.what;
		ASSERT_EQ(errors.count(), 1u) << c.what;
		EXPECT_NE(errors.last().message.find(u8(path("bad.mo"))), std::string::npos) << c.what;
	}
	Ref<Translation> t = load("good.mo", good);
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(u8(t->get_message("a")), "b");
}

TEST_F(TranslationLoaderPOTest, FormatLoaderQueries) {
	Ref<TranslationLoaderPO> loader;
	loader.instance();

	List<String> ext;
	loader->get_recognized_extensions(&ext);
	ASSERT_EQ(ext.size(), 2);
	EXPECT_EQ(u8(ext.front()->get()), "po");
	EXPECT_EQ(u8(ext.back()->get()), "mo");

	EXPECT_TRUE(loader->handles_type("Translation"));
	EXPECT_FALSE(loader->handles_type("PHashTranslation"));
	EXPECT_FALSE(loader->handles_type("Resource"));

	const std::pair<const char *, const char *> types[] = {
		{ "res://a.po", "Translation" }, { "res://b.MO", "Translation" }, { "res://c.pot", "" }, { "res://po", "" }, { "res://d.tres", "" }
	};
	for (const auto &c : types) {
		EXPECT_EQ(u8(loader->get_resource_type(c.first)), c.second) << c.first;
	}

	ErrorCapture errors;
	Error err = OK;
	EXPECT_TRUE(loader->load(path("missing.po"), "", &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!f\" is true. Returned: RES()");
	EXPECT_EQ(errors.last().message, "Cannot open file '" + u8(path("missing.po")) + "'.");
}

TEST_F(TranslationLoaderPOTest, ResourceLoaderReachesItByExtension) {
	Ref<TranslationLoaderPO> loader;
	loader.instance();
	ResourceLoader::add_resource_format_loader(loader);
	const String p = write("fr.po", std::string("msgid \"\"\nmsgstr \"Language: fr\\n\"\n\nmsgid \"Yes\"\nmsgstr \"Oui\"\n"));
	Error err = FAILED;
	Ref<Translation> t = ResourceLoader::load(p, "", true, &err);
	ResourceLoader::remove_resource_format_loader(loader);
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(u8(t->get_locale()), "fr");
	EXPECT_EQ(u8(t->get_message("Yes")), "Oui");
}

TEST_F(TranslationLoaderPOTest, InMemoryFileHasNoPathInMessages) {
	const std::string po = std::string(HEADER) + "msgid \"a\"\nmsgstr \"b\"\n";
	FileAccessMemory *f = memnew(FileAccessMemory);
	f->open_custom(reinterpret_cast<const uint8_t *>(po.data()), po.size());
	Ref<Translation> t = TranslationLoaderPO::load_translation(f, true);
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(u8(t->get_message("a")), "b");

	const std::string bad = "msgstr \"x\"\n";
	f = memnew(FileAccessMemory);
	f->open_custom(reinterpret_cast<const uint8_t *>(bad.data()), bad.size());
	ErrorCapture errors;
	EXPECT_TRUE(TranslationLoaderPO::load_translation(f, false).is_null());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Unexpected 'msgstr', was expecting 'msgid' before 'msgstr' while parsing: :1");
}

} // namespace
