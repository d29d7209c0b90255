#include "core/class_db.h"
#include "core/compressed_translation.h"
#include "core/core_string_names.h"
#include "core/math/expression.h"
#include "core/os/main_loop.h"
#include "core/io/resource_loader.h"
#include "core/io/translation_loader_po.h"
#include "core/project_settings.h"
#include "core/translation.h"
#include "drivers/unix/file_access_unix.h"

#include "tests/core/test_os.h"
#include "tests/core/test_script_instance.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Catalogues, their context subclass and the translation server.

namespace {

Ref<Translation> catalogue(const char *p_locale, std::vector<std::pair<const char *, const char *>> p_messages) {
	Ref<Translation> t;
	t.instance();
	t->set_locale(p_locale);
	for (const auto &m : p_messages) {
		t->add_message(String::utf8(m.first), String::utf8(m.second));
	}
	return t;
}

class TranslationTest : public ::testing::Test {
protected:
	TestOS os;
	TranslationServer *server = nullptr;

	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Translation>();
		ClassDB::register_class<PHashTranslation>();
		ClassDB::register_class<TranslationServer>();
		ContextTranslation::initialize_class();
	}

	void SetUp() override {
		server = memnew(TranslationServer);
	}
	void TearDown() override {
		memdelete(server);
	}
};

// --- catalogues ---

TEST_F(TranslationTest, SetLocaleStandardisesOrFallsBackToTheLanguage) {
	struct Case {
		const char *given;
		const char *stored;
	};
	const Case cases[] = {
		{ "pt-BR", "pt_BR" },
		{ "in", "id" },
		{ "en_XX", "en" },
		{ "sr_Cyrl", "sr_Cyrl" },
		{ "C", "en" },
	};
	for (const Case &c : cases) {
		Ref<Translation> t;
		t.instance();
		t->set_locale("fr");
		ErrorCapture errors;
		t->set_locale(c.given);
		EXPECT_EQ(u8(t->get_locale()), c.stored) << c.given;
		EXPECT_EQ(errors.count(), 0u) << c.given;
	}
}

// Records the notifications it receives.
class TrMainLoop : public MainLoop {
	QNCLASS(TrMainLoop, MainLoop);

public:
	std::vector<int> received;

protected:
	void _notification(int p_what) { received.push_back(p_what); }
};

// Every locale change of a catalogue or of the server reaches the main loop
// the OS runs; a refused one does not.
TEST_F(TranslationTest, LocaleChangesReachTheMainLoop) {
	Ref<Translation> t;
	t.instance();
	TrMainLoop *loop = memnew(TrMainLoop);
	os.set_main_loop(loop);
	loop->received.clear();

	ErrorCapture errors;
	t->set_locale("fr");
	t->set_locale("xx_YY"); // Refused.
	server->set_locale("de");
	server->set_locale("zz"); // Falls back to "en", still a change.
	const int changed = MainLoop::NOTIFICATION_TRANSLATION_CHANGED;
	EXPECT_EQ(changed, 1010);
	EXPECT_EQ(loop->received, (std::vector<int>{ changed, changed, changed }));
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].message, "Invalid locale: xx.");
	EXPECT_EQ(errors.records[1].error, "Unsupported locale 'zz', falling back to 'en'.");

	os.delete_main_loop();
	EXPECT_EQ(os.get_main_loop(), nullptr);
}

TEST_F(TranslationTest, InvalidLocaleIsRefusedAndKeepsThePreviousOne) {
	Ref<Translation> t;
	t.instance();
	EXPECT_EQ(u8(t->get_locale()), "en");
	t->set_locale("de_DE");

	ErrorCapture errors;
	t->set_locale("xx_YY");
	EXPECT_EQ(u8(t->get_locale()), "de_DE");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!TranslationServer::is_locale_valid(trimmed_locale)\" is true.");
	EXPECT_EQ(errors.last().message, "Invalid locale: xx.");
	EXPECT_EQ(errors.last().file, "core/translation.cpp");

	// A one-letter text is also refused by the language-code step first.
	errors.clear();
	t->set_locale("x");
	EXPECT_EQ(u8(t->get_locale()), "de_DE");
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].message, "Invalid locale 'x'.");
	EXPECT_EQ(errors.records[1].message, "Invalid locale: x.");
}

TEST_F(TranslationTest, MessagesAddReplaceEraseAndLookUp) {
	Ref<Translation> t;
	t.instance();
	EXPECT_EQ(t->get_message("Open"), StringName());
	t->add_message("Open", "Abrir");
	t->add_message("Open", "Ouvrir");
	t->add_message("Close", "Fermer");
	EXPECT_EQ(t->get_message_count(), 2);
	EXPECT_EQ(u8(t->get_message("Open")), "Ouvrir");
	// An unknown text is not answered with itself.
	EXPECT_EQ(t->get_message("Save"), StringName());

	t->erase_message("Open");
	t->erase_message("Missing");
	EXPECT_EQ(t->get_message_count(), 1);
	EXPECT_EQ(t->get_message("Open"), StringName());
	EXPECT_EQ(u8(t->get_message("Close")), "Fermer");
}

TEST_F(TranslationTest, MessagesPropertyIsTheFlatPairArrayInMapOrder) {
	Ref<Translation> t;
	t.instance();
	EXPECT_EQ(PoolVector<String>(t->get("messages")).size(), 0);

	t->add_message("b", "B");
	t->add_message("a", "A");
	t->add_message("c", "");

	List<StringName> order;
	t->get_message_list(&order);
	PoolVector<String> flat = t->get("messages");
	PoolVector<String> list = t->call("get_message_list");
	ASSERT_EQ(flat.size(), 6);
	ASSERT_EQ(list.size(), 3);
	int i = 0;
	for (const List<StringName>::Element *E = order.front(); E; E = E->next(), i++) {
		EXPECT_EQ(flat[2 * i], String(E->get()));
		EXPECT_EQ(flat[2 * i + 1], String(t->get_message(E->get())));
		EXPECT_EQ(list[i], String(E->get()));
	}

	// Setting it again adds to what is there.
	Ref<Translation> copy;
	copy.instance();
	copy->add_message("old", "kept");
	copy->set("messages", flat);
	EXPECT_EQ(copy->get_message_count(), 4);
	EXPECT_EQ(u8(copy->get_message("b")), "B");
	EXPECT_EQ(u8(copy->get_message("old")), "kept");
}

TEST_F(TranslationTest, OddMessagesArrayIsRefusedWhole) {
	Ref<Translation> t;
	t.instance();
	PoolVector<String> odd;
	odd.push_back("a");
	odd.push_back("A");
	odd.push_back("b");

	ErrorCapture errors;
	t->set("messages", odd);
	EXPECT_EQ(t->get_message_count(), 0);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"msg_count % 2\" is true.");
}

TEST_F(TranslationTest, ContextsAreKeptOnlyByTheContextCatalogue) {
	Ref<Translation> ctx = Ref<Translation>(memnew(ContextTranslation));
	ctx->add_context_message("Open", "Ouvrir", "menu");
	ctx->add_context_message("Close", "Fermer", "");

	ErrorCapture errors;
	EXPECT_EQ(u8(ctx->get_context_message("Open", "menu")), "Ouvrir");
	EXPECT_EQ(ctx->get_context_message("Open", ""), StringName());
	EXPECT_EQ(ctx->get_message("Open"), StringName());
	EXPECT_EQ(u8(ctx->get_context_message("Close", "")), "Fermer");
	// A message without context is not found under a context.
	EXPECT_EQ(ctx->get_context_message("Close", "menu"), StringName());
	EXPECT_EQ(ctx->get_context_message("Open", "other"), StringName());
	EXPECT_EQ(errors.count(), 0u);
	// Only context-free messages are stored properties.
	EXPECT_EQ(PoolVector<String>(ctx->get("messages")).size(), 2);

	Ref<Translation> plain;
	plain.instance();
	plain->add_context_message("Open", "Ouvrir", "menu");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Translation class doesn't handle context.");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
	EXPECT_EQ(u8(plain->get_context_message("Open", "menu")), "Ouvrir");
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(u8(plain->get_context_message("Open", "")), "Ouvrir");
	EXPECT_EQ(errors.count(), 2u);
}

TEST_F(TranslationTest, AttachedScriptAnswersLookupsAlone) {
	Ref<Translation> t;
	t.instance();
	t->add_message("Open", "Ouvrir");

	TestScriptInstance *si = memnew(TestScriptInstance);
	t->set_script_instance(si);
	// Without "_get_message" every lookup is empty, the map is not asked.
	EXPECT_EQ(t->get_message("Open"), StringName());

	si->methods["_get_message"] = [](const Variant **p_args, int p_argcount, Variant::CallError &) -> Variant {
		return "<" + String(*p_args[0]) + ">";
	};
	EXPECT_EQ(u8(t->get_message("Open")), "<Open>");
	// Through the script interface too, and through a context lookup.
	EXPECT_EQ(u8(String(t->call("get_message", "Save"))), "<Save>");
	Ref<Translation> ctx = Ref<Translation>(memnew(ContextTranslation));
	TestScriptInstance *si2 = memnew(TestScriptInstance);
	si2->methods["_get_message"] = si->methods["_get_message"];
	ctx->set_script_instance(si2);
	EXPECT_EQ(u8(ctx->get_context_message("Quit", "")), "<Quit>");
}

// Texts of run-time controls go through the server, the editor catalogue
// first: the size units and the expression messages.
TEST_F(TranslationTest, RunTimeTextsAreTranslated) {
	server->set_locale("fr");
	server->add_translation(catalogue("fr", { { "KiB", "Kio" }, { "B", "octets" }, { "Invalid operands to operator %s, %s and %s.", "Opérandes invalides pour %s : %s et %s." } }));
	server->set_tool_translation(catalogue("fr", { { "B", "o" } }));

	EXPECT_EQ(u8(String::humanize_size(1536)), "1.50 Kio");
	EXPECT_EQ(u8(String::humanize_size(10)), "10 o");
	EXPECT_EQ(u8(String::humanize_size(uint64_t(5) << 20)), "5.00 MiB"); // No translation.

	Ref<Expression> e;
	e.instance();
	ASSERT_EQ(e->parse("1 + [1]"), OK);
	e->execute(Array(), nullptr, false);
	EXPECT_TRUE(e->has_execute_failed());
	EXPECT_EQ(u8(e->get_error_text()), "Opérandes invalides pour + : int et Array.");
}

TEST_F(TranslationTest, ClassesAreRegisteredAsTheScriptsSeeThem) {
	EXPECT_TRUE(ClassDB::can_instance("Translation"));
	EXPECT_TRUE(ClassDB::can_instance("PHashTranslation"));
	EXPECT_FALSE(ClassDB::can_instance("ContextTranslation"));
	EXPECT_EQ(u8(String(ClassDB::get_parent_class("ContextTranslation"))), "Translation");
	EXPECT_EQ(u8(String(ClassDB::get_parent_class("PHashTranslation"))), "Translation");
	EXPECT_EQ(u8(String(ClassDB::get_parent_class("TranslationServer"))), "Object");

	for (const char *m : { "set_locale", "get_locale", "add_message", "get_message", "erase_message", "get_message_list", "get_message_count", "_set_messages", "_get_messages" }) {
		EXPECT_TRUE(ClassDB::has_method("Translation", m)) << m;
	}
	for (const char *m : { "set_locale", "get_locale", "get_locale_name", "translate", "add_translation", "remove_translation", "clear", "get_loaded_locales" }) {
		EXPECT_TRUE(ClassDB::has_method("TranslationServer", m)) << m;
	}
	EXPECT_TRUE(ClassDB::has_method("PHashTranslation", "generate"));

	Ref<Translation> t;
	t.instance();
	List<PropertyInfo> props;
	t->get_property_list(&props);
	bool found_messages = false;
	bool found_locale = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "messages") {
			found_messages = true;
			EXPECT_EQ(E->get().type, Variant::POOL_STRING_ARRAY);
			EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_NOEDITOR | 0x100000));
		} else if (E->get().name == "locale") {
			found_locale = true;
			EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		}
	}
	EXPECT_TRUE(found_messages);
	EXPECT_TRUE(found_locale);

	// Every kind saves as a plain catalogue.
	Ref<Translation> ctx = Ref<Translation>(memnew(ContextTranslation));
	Ref<PHashTranslation> ph;
	ph.instance();
	EXPECT_EQ(u8(t->get_class_name_for_saving()), "Translation");
	EXPECT_EQ(u8(ctx->get_class_name_for_saving()), "Translation");
	EXPECT_EQ(u8(ph->get_class_name_for_saving()), "Translation");
	EXPECT_EQ(u8(ctx->get_class()), "ContextTranslation");
	EXPECT_EQ(u8(t->get_base_extension()), "translation");
}

// --- locale tables ---

TEST_F(TranslationTest, LocaleStandardisationAndLanguageCodes) {
	const std::pair<const char *, const char *> standard[] = {
		{ "pt-BR", "pt_BR" }, { "iw", "he" }, { "iw_IL", "iw_IL" }, { "no", "nb" }, { "in", "id" }, { "C", "en" }, { "zz-a-b", "zz_a_b" }
	};
	for (const auto &c : standard) {
		EXPECT_EQ(u8(TranslationServer::standardize_locale(c.first)), c.second) << c.first;
	}

	const std::pair<const char *, const char *> language[] = {
		{ "nah_MX", "nah" }, { "sr_Cyrl", "sr" }, { "pt-BR", "pt" }, { "de", "de" }, { "a_b-c", "a" }
	};
	for (const auto &c : language) {
		EXPECT_EQ(u8(TranslationServer::get_language_code(c.first)), c.second) << c.first;
	}

	ErrorCapture errors;
	EXPECT_EQ(u8(TranslationServer::get_language_code("q")), "q");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_locale.length() < 2\" is true. Returned: p_locale");
	EXPECT_EQ(errors.last().message, "Invalid locale 'q'.");

	EXPECT_TRUE(TranslationServer::is_locale_valid("pt_BR"));
	EXPECT_FALSE(TranslationServer::is_locale_valid("pt_br"));
	EXPECT_FALSE(TranslationServer::is_locale_valid(""));
}

TEST_F(TranslationTest, LocaleTablesAreParallelAndComplete) {
	Vector<String> codes = TranslationServer::get_all_locales();
	Vector<String> names = TranslationServer::get_all_locale_names();
	ASSERT_EQ(codes.size(), 373);
	ASSERT_EQ(names.size(), 373);
	EXPECT_EQ(u8(codes[0]), "aa");
	EXPECT_EQ(u8(codes[372]), "zu_ZA");
	// Not alphabetical: ayc_PE comes before ay_PE.
	EXPECT_EQ(codes.find("ayc_PE") + 1, codes.find("ay_PE"));

	const std::pair<const char *, const char *> cases[] = {
		{ "aa", "Afar" },
		{ "aa_DJ", "Afar (Djibouti)" },
		{ "sr_Latn", "Serbian (Latin)" },
		{ "sr_Cyrl", "Serbian (Cyrillic)" },
		{ "sco", "Scots (Scotland)" },
		{ "tzm_MA", "Central Atlas Tamazight (Marrocos)" },
		{ "mi_NZ", "M\xc4\x81ori (New Zealand)" },
		{ "pap_CW", "Papiamento (Cura\xc3\xa7"
		            "ao)" },
		{ "zu_ZA", "Zulu (South Africa)" },
		{ "xx", "" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(u8(server->get_locale_name(c.first)), c.second) << c.first;
		const int idx = codes.find(c.first);
		if (idx >= 0) {
			EXPECT_EQ(u8(names[idx]), c.second) << c.first;
		}
	}
}

// --- the server ---

TEST_F(TranslationTest, ServerSetLocaleFallsBackToLanguageThenEnglish) {
	ErrorCapture errors;
	server->set_locale("pt-BR");
	EXPECT_EQ(u8(server->get_locale()), "pt_BR");
	server->set_locale("de_XX");
	EXPECT_EQ(u8(server->get_locale()), "de");
	EXPECT_EQ(errors.count(), 0u);

	os.set_stdout_verbose(true);
	PrintCapture prints;
	server->set_locale("zz-ZZ");
	os.set_stdout_verbose(false);
	EXPECT_EQ(u8(server->get_locale()), "en");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Unsupported locale 'zz', falling back to 'en'.");
	EXPECT_EQ(errors.last().message, "");
	// The verbose line names the locale as given.
	ASSERT_EQ(prints.lines.size(), 1u);
	EXPECT_EQ(prints.lines[0], "Unsupported locale 'zz-ZZ', falling back to 'zz'.");
}

TEST_F(TranslationTest, ExactLocaleWinsOverSameLanguageWhateverTheOrder) {
	Ref<Translation> br = catalogue("pt_BR", { { "Hello", "Oi" }, { "Bye", "Tchau" } });
	Ref<Translation> pt = catalogue("pt_PT", { { "Hello", "Ola" } });
	Ref<Translation> de = catalogue("de", { { "Hello", "Hallo" }, { "Only", "Nur" } });
	server->add_translation(br);
	server->add_translation(pt);
	server->add_translation(pt);
	server->add_translation(de);

	server->set_locale("pt_PT");
	EXPECT_EQ(u8(server->translate("Hello")), "Ola");
	// Not in the exact catalogue: the same-language one answers.
	EXPECT_EQ(u8(server->translate("Bye")), "Tchau");
	server->set_locale("pt_BR");
	EXPECT_EQ(u8(server->translate("Hello")), "Oi");

	// pt_AO is not in the table and is stored as pt: the first catalogue in
	// set order (object identity) that knows the text answers.
	server->set_locale("pt_AO");
	EXPECT_EQ(u8(server->get_locale()), "pt");
	const char *first = (br < pt) ? "Oi" : "Ola";
	EXPECT_EQ(u8(server->translate("Hello")), first);

	// Another language's catalogue never answers, without a fallback.
	EXPECT_EQ(u8(server->translate("Only")), "Only");
}

TEST_F(TranslationTest, FallbackLocaleAnswersWhatTheCurrentOneLacks) {
	server->add_translation(catalogue("fr", { { "Open", "Ouvrir" } }));
	server->add_translation(catalogue("en_GB", { { "Color", "Colour" }, { "Open", "Open (GB)" } }));
	server->set_locale("fr_CA");
	EXPECT_EQ(u8(server->translate("Color")), "Color");
	server->set_fallback_locale("en");
	EXPECT_EQ(u8(server->translate("Open")), "Ouvrir");
	EXPECT_EQ(u8(server->translate("Color")), "Colour");
	EXPECT_EQ(u8(server->translate("Nowhere")), "Nowhere");

	server->set_enabled(false);
	EXPECT_EQ(u8(server->translate("Open")), "Open");
}

TEST_F(TranslationTest, NullCatalogueIsReportedAndTheMessageComesBack) {
	server->add_translation(catalogue("en", { { "a", "b" } }));
	server->add_translation(Ref<Translation>());
	ErrorCapture errors;
	EXPECT_EQ(u8(server->translate("a")), "a");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"t.is_null()\" is true. Returned: p_message");
}

TEST_F(TranslationTest, LoadedLocalesAreDistinctAndSorted) {
	Ref<Translation> de = catalogue("de", {});
	server->add_translation(catalogue("fr", {}));
	server->add_translation(de);
	server->add_translation(catalogue("de", {}));
	server->add_translation(catalogue("ar", {}));
	Array locales = server->call("get_loaded_locales");
	ASSERT_EQ(locales.size(), 3);
	EXPECT_EQ(u8(String(locales[0])), "ar");
	EXPECT_EQ(u8(String(locales[1])), "de");
	EXPECT_EQ(u8(String(locales[2])), "fr");

	server->remove_translation(de);
	server->remove_translation(de);
	EXPECT_EQ(Array(server->get_loaded_locales()).size(), 3);
	server->clear();
	EXPECT_EQ(Array(server->get_loaded_locales()).size(), 0);
}

TEST_F(TranslationTest, ScriptInterfaceOfTheServer) {
	Ref<Translation> t = catalogue("es", { { "Yes", "S\xc3\xad" } });
	server->call("add_translation", Variant(t));
	server->call("set_locale", "es-ES");
	EXPECT_EQ(u8(String(server->call("get_locale"))), "es_ES");
	EXPECT_EQ(u8(String(server->call("translate", "Yes"))), "S\xc3\xad");
	EXPECT_EQ(u8(String(server->call("get_locale_name", "es_ES"))), "Spanish (Spain)");
	server->call("remove_translation", Variant(t));
	EXPECT_EQ(u8(String(server->call("translate", "Yes"))), "Yes");
}

TEST_F(TranslationTest, EditorCataloguesAndTheEntryPoints) {
	Ref<Translation> tool = Ref<Translation>(memnew(ContextTranslation));
	tool->add_context_message("Load", "Charger", "");
	tool->add_context_message("Load", "Chargement", "noun");
	Ref<Translation> doc = catalogue("fr", { { "Docs at $DOCS_URL.", "Voir $DOCS_URL." } });

	EXPECT_EQ(u8(TTR("Load")), "Load");
	server->set_tool_translation(tool);
	server->set_doc_translation(doc);
	EXPECT_EQ(u8(TTR("Load")), "Charger");
	EXPECT_EQ(u8(TTR("Load", "noun")), "Chargement");
	EXPECT_EQ(u8(TTR("Other")), "Other");

	const std::string d = u8(DTR("\n\t\tDocs at $DOCS_URL.\n\t"));
	EXPECT_EQ(d.rfind("Voir ", 0), 0u) << d;
	EXPECT_EQ(d.find("$DOCS_URL"), std::string::npos) << d;
	EXPECT_EQ(u8(DTR("  Untranslated  ")), "Untranslated");

	// RTR: the editor catalogue first, then the project's, then the text.
	server->add_translation(catalogue("en", { { "Quit", "Leave" }, { "Load", "Project load" } }));
	EXPECT_EQ(u8(RTR("Load")), "Charger");
	EXPECT_EQ(u8(RTR("Quit")), "Leave");
	EXPECT_EQ(u8(RTR("Stay")), "Stay");
}

TEST_F(TranslationTest, ObjectTrAsksTheServerWhileItLives) {
	server->add_translation(catalogue("en", { { "Open", "Open file" } }));
	Object *obj = memnew(Object);
	EXPECT_EQ(u8(obj->tr("Open")), "Open file");
	EXPECT_EQ(u8(String(obj->call("tr", "Open"))), "Open file");
	obj->set_message_translation(false);
	EXPECT_EQ(u8(obj->tr("Open")), "Open");
	obj->set_message_translation(true);

	// A server that is gone leaves no pointer behind.
	memdelete(server);
	server = nullptr;
	EXPECT_EQ(TranslationServer::get_singleton(), nullptr);
	EXPECT_EQ(u8(obj->tr("Open")), "Open");
	EXPECT_EQ(u8(RTR("Open")), "Open");
	memdelete(obj);
	server = memnew(TranslationServer);
}

// --- set-up from the project settings ---

TEST_F(TranslationTest, SetupReadsTheProjectLocales) {
	ProjectSettings *ps = memnew(ProjectSettings);
	os.locale = "de_AT";
	server->setup();
	EXPECT_EQ(u8(server->get_locale()), "de_AT");
	EXPECT_EQ(u8(server->get_fallback_locale()), "en");
	EXPECT_TRUE(ps->has_setting("locale/test"));
	const PropertyInfo &fallback = ps->get_custom_property_info()["locale/fallback"];
	EXPECT_EQ(fallback.hint, PROPERTY_HINT_ENUM);
	const std::string codes = u8(fallback.hint_string);
	EXPECT_EQ(codes.rfind("aa,aa_DJ,aa_ER,", 0), 0u);
	EXPECT_EQ(std::count(codes.begin(), codes.end(), ','), 372);

	// The test locale wins over the system's; the fallback is taken as is.
	ps->set_setting("locale/test", "  fr_FR ");
	ps->set_setting("locale/fallback", "xx");
	server->setup();
	EXPECT_EQ(u8(server->get_locale()), "fr_FR");
	EXPECT_EQ(u8(server->get_fallback_locale()), "xx");
	memdelete(ps);
}

TEST_F(TranslationTest, LoadTranslationsOfTheLocaleAndItsLanguage) {
	FileAccessUnix::make_default_unix();
	const char *tmp = getenv("TMPDIR");
	std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/quarn_tr_XXXXXX";
	ASSERT_NE(mkdtemp(&dir[0]), nullptr);
	auto po = [&](const std::string &p_locale) {
		const std::string path = dir + "/" + p_locale + ".po";
		std::ofstream(path) << "msgid \"\"\nmsgstr \"\"\n\"Language: " << p_locale << "\\n\"\n\nmsgid \"Hi\"\nmsgstr \"Hi " << p_locale << "\"\n";
		return String::utf8(path.c_str());
	};
	Ref<TranslationLoaderPO> loader;
	loader.instance();
	ResourceLoader::add_resource_format_loader(loader);
	ProjectSettings *ps = memnew(ProjectSettings);

	auto list = [](const String &p_a, const String &p_b = String()) {
		PoolStringArray paths;
		paths.push_back(p_a);
		if (!p_b.empty()) {
			paths.push_back(p_b);
		}
		return paths;
	};
	ps->set_setting("locale/translations", list(po("de"), String::utf8((dir + "/missing.po").c_str())));
	ps->set_setting("locale/translations_fi", list(po("fi")));
	ps->set_setting("locale/translations_fil", list(po("fil")));
	ps->set_setting("locale/translations_es", list(po("es")));
	server->set_locale("fil");
	server->load_translations();

	// The first two letters of the locale, not its language code, pick the
	// second list; a missing file is passed over.
	std::vector<std::string> loaded;
	const Array locales = server->get_loaded_locales();
	for (int i = 0; i < locales.size(); i++) {
		loaded.push_back(u8(String(locales[i])));
	}
	EXPECT_EQ(loaded, (std::vector<std::string>{ "de", "fi", "fil" }));
	EXPECT_EQ(u8(server->translate("Hi")), "Hi fil");

	memdelete(ps);
	ResourceLoader::remove_resource_format_loader(loader);
	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
}

} // namespace
