#include "core/translation.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/script_language.h"
#include "core/version.h"

void Translation::on_class_registered() {
	ClassDB::add_resource_base_extension("translation", "Translation");
}

// The online class reference of this engine version; a build may point it
// elsewhere.
#ifndef QUARN_DOCS_URL
#define QUARN_DOCS_URL "https://docs.quarn.example/" _MKSTR(VERSION_MAJOR) "." _MKSTR(VERSION_MINOR)
#endif

// Applied to the whole standardised text only.
static const char *locale_aliases[][2] = {
	{ "in", "id" },
	{ "iw", "he" },
	{ "no", "nb" },
	{ "C", "en" },
};

static const char *locale_codes[] = {
	"aa", "aa_DJ", "aa_ER", "aa_ET", "af", "af_ZA", "agr_PE", "ak_GH", "am_ET", "an_ES", "anp_IN",
	"ar", "ar_AE", "ar_BH", "ar_DZ", "ar_EG", "ar_IN", "ar_IQ", "ar_JO", "ar_KW", "ar_LB", "ar_LY",
	"ar_MA", "ar_OM", "ar_QA", "ar_SA", "ar_SD", "ar_SS", "ar_SY", "ar_TN", "ar_YE", "as_IN",
	"ast_ES", "ayc_PE", "ay_PE", "az", "az_AZ", "be", "be_BY", "bem_ZM", "ber_DZ", "ber_MA", "bg",
	"bg_BG", "bhb_IN", "bho_IN", "bi_TV", "bn", "bn_BD", "bn_IN", "bo", "bo_CN", "bo_IN", "br",
	"br_FR", "brx_IN", "bs_BA", "byn_ER", "ca", "ca_AD", "ca_ES", "ca_FR", "ca_IT", "ce_RU", "chr_US",
	"cmn_TW", "crh_UA", "csb_PL", "cs", "cs_CZ", "cv_RU", "cy_GB", "da", "da_DK", "de", "de_AT",
	"de_BE", "de_CH", "de_DE", "de_IT", "de_LU", "doi_IN", "dv_MV", "dz_BT", "el", "el_CY", "el_GR",
	"en", "en_AG", "en_AU", "en_BW", "en_CA", "en_DK", "en_GB", "en_HK", "en_IE", "en_IL", "en_IN",
	"en_NG", "en_NZ", "en_PH", "en_SG", "en_US", "en_ZA", "en_ZM", "en_ZW", "eo", "es", "es_AR",
	"es_BO", "es_CL", "es_CO", "es_CR", "es_CU", "es_DO", "es_EC", "es_ES", "es_GT", "es_HN", "es_MX",
	"es_NI", "es_PA", "es_PE", "es_PR", "es_PY", "es_SV", "es_US", "es_UY", "es_VE", "et", "et_EE",
	"eu", "eu_ES", "fa", "fa_IR", "ff_SN", "fi", "fi_FI", "fil", "fil_PH", "fo_FO", "fr", "fr_BE",
	"fr_CA", "fr_CH", "fr_FR", "fr_LU", "fur_IT", "fy_DE", "fy_NL", "ga", "ga_IE", "gd_GB", "gez_ER",
	"gez_ET", "gl", "gl_ES", "gu_IN", "gv_GB", "hak_TW", "ha_NG", "he", "he_IL", "hi", "hi_IN",
	"hne_IN", "hr", "hr_HR", "hsb_DE", "ht_HT", "hu", "hu_HU", "hus_MX", "hy_AM", "ia_FR", "id",
	"id_ID", "ig_NG", "ik_CA", "is", "is_IS", "it", "it_CH", "it_IT", "iu_CA", "ja", "ja_JP",
	"kab_DZ", "ka", "ka_GE", "kk_KZ", "kl_GL", "km", "km_KH", "kn_IN", "kok_IN", "ko", "ko_KR",
	"ks_IN", "ku", "ku_TR", "kw_GB", "ky_KG", "lb_LU", "lg_UG", "li_BE", "li_NL", "lij_IT", "ln_CD",
	"lo_LA", "lt", "lt_LT", "lv", "lv_LV", "lzh_TW", "mag_IN", "mai_IN", "mg_MG", "mh_MH", "mhr_RU",
	"mi", "mi_NZ", "miq_NI", "mk", "mk_MK", "ml", "ml_IN", "mni_IN", "mn_MN", "mr", "mr_IN", "ms",
	"ms_MY", "mt", "mt_MT", "my_MM", "myv_RU", "nah_MX", "nan_TW", "nb", "nb_NO", "nds_DE", "nds_NL",
	"ne_NP", "nhn_MX", "niu_NU", "niu_NZ", "nl", "nl_AW", "nl_BE", "nl_NL", "nn", "nn_NO", "nr_ZA",
	"nso_ZA", "oc_FR", "om", "om_ET", "om_KE", "or", "or_IN", "os_RU", "pa_IN", "pap", "pap_AN",
	"pap_AW", "pap_CW", "pa_PK", "pl", "pl_PL", "pr", "ps_AF", "pt", "pt_BR", "pt_PT", "quy_PE",
	"quz_PE", "raj_IN", "ro", "ro_RO", "ru", "ru_RU", "ru_UA", "rw_RW", "sa_IN", "sat_IN", "sc_IT",
	"sco", "sd_IN", "se_NO", "sgs_LT", "shs_CA", "sid_ET", "si", "si_LK", "sk", "sk_SK", "sl",
	"sl_SI", "so", "so_DJ", "so_ET", "so_KE", "so_SO", "son_ML", "sq", "sq_AL", "sq_KV", "sq_MK",
	"sr", "sr_Cyrl", "sr_Latn", "sr_ME", "sr_RS", "ss_ZA", "st_ZA", "sv", "sv_FI", "sv_SE", "sw_KE",
	"sw_TZ", "szl_PL", "ta", "ta_IN", "ta_LK", "tcy_IN", "te", "te_IN", "tg_TJ", "the_NP", "th",
	"th_TH", "ti", "ti_ER", "ti_ET", "tig_ER", "tk_TM", "tl_PH", "tn_ZA", "tr", "tr_CY", "tr_TR",
	"ts_ZA", "tt", "tt_RU", "tzm", "tzm_MA", "ug_CN", "uk", "uk_UA", "unm_US", "ur", "ur_IN", "ur_PK",
	"uz", "uz_UZ", "ve_ZA", "vi", "vi_VN", "wa_BE", "wae_CH", "wal_ET", "wo_SN", "xh_ZA", "yi_US",
	"yo_NG", "yue_HK", "zh", "zh_CN", "zh_HK", "zh_SG", "zh_TW", "zu_ZA",
	nullptr
};

// Parallel to locale_codes, UTF-8.
static const char *locale_names[] = {
	"Afar",
	"Afar (Djibouti)",
	"Afar (Eritrea)",
	"Afar (Ethiopia)",
	"Afrikaans",
	"Afrikaans (South Africa)",
	"Aguaruna (Peru)",
	"Akan (Ghana)",
	"Amharic (Ethiopia)",
	"Aragonese (Spain)",
	"Angika (India)",
	"Arabic",
	"Arabic (United Arab Emirates)",
	"Arabic (Bahrain)",
	"Arabic (Algeria)",
	"Arabic (Egypt)",
	"Arabic (India)",
	"Arabic (Iraq)",
	"Arabic (Jordan)",
	"Arabic (Kuwait)",
	"Arabic (Lebanon)",
	"Arabic (Libya)",
	"Arabic (Morocco)",
	"Arabic (Oman)",
	"Arabic (Qatar)",
	"Arabic (Saudi Arabia)",
	"Arabic (Sudan)",
	"Arabic (South Soudan)",
	"Arabic (Syria)",
	"Arabic (Tunisia)",
	"Arabic (Yemen)",
	"Assamese (India)",
	"Asturian (Spain)",
	"Southern Aymara (Peru)",
	"Aymara (Peru)",
	"Azerbaijani",
	"Azerbaijani (Azerbaijan)",
	"Belarusian",
	"Belarusian (Belarus)",
	"Bemba (Zambia)",
	"Berber languages (Algeria)",
	"Berber languages (Morocco)",
	"Bulgarian",
	"Bulgarian (Bulgaria)",
	"Bhili (India)",
	"Bhojpuri (India)",
	"Bislama (Tuvalu)",
	"Bengali",
	"Bengali (Bangladesh)",
	"Bengali (India)",
	"Tibetan",
	"Tibetan (China)",
	"Tibetan (India)",
	"Breton",
	"Breton (France)",
	"Bodo (India)",
	"Bosnian (Bosnia and Herzegovina)",
	"Bilin (Eritrea)",
	"Catalan",
	"Catalan (Andorra)",
	"Catalan (Spain)",
	"Catalan (France)",
	"Catalan (Italy)",
	"Chechen (Russia)",
	"Cherokee (United States)",
	"Mandarin Chinese (Taiwan)",
	"Crimean Tatar (Ukraine)",
	"Kashubian (Poland)",
	"Czech",
	"Czech (Czech Republic)",
	"Chuvash (Russia)",
	"Welsh (United Kingdom)",
	"Danish",
	"Danish (Denmark)",
	"German",
	"German (Austria)",
	"German (Belgium)",
	"German (Switzerland)",
	"German (Germany)",
	"German (Italy)",
	"German (Luxembourg)",
	"Dogri (India)",
	"Dhivehi (Maldives)",
	"Dzongkha (Bhutan)",
	"Greek",
	"Greek (Cyprus)",
	"Greek (Greece)",
	"English",
	"English (Antigua and Barbuda)",
	"English (Australia)",
	"English (Botswana)",
	"English (Canada)",
	"English (Denmark)",
	"English (United Kingdom)",
	"English (Hong Kong)",
	"English (Ireland)",
	"English (Israel)",
	"English (India)",
	"English (Nigeria)",
	"English (New Zealand)",
	"English (Philippines)",
	"English (Singapore)",
	"English (United States)",
	"English (South Africa)",
	"English (Zambia)",
	"English (Zimbabwe)",
	"Esperanto",
	"Spanish",
	"Spanish (Argentina)",
	"Spanish (Bolivia)",
	"Spanish (Chile)",
	"Spanish (Colombia)",
	"Spanish (Costa Rica)",
	"Spanish (Cuba)",
	"Spanish (Dominican Republic)",
	"Spanish (Ecuador)",
	"Spanish (Spain)",
	"Spanish (Guatemala)",
	"Spanish (Honduras)",
	"Spanish (Mexico)",
	"Spanish (Nicaragua)",
	"Spanish (Panama)",
	"Spanish (Peru)",
	"Spanish (Puerto Rico)",
	"Spanish (Paraguay)",
	"Spanish (El Salvador)",
	"Spanish (United States)",
	"Spanish (Uruguay)",
	"Spanish (Venezuela)",
	"Estonian",
	"Estonian (Estonia)",
	"Basque",
	"Basque (Spain)",
	"Persian",
	"Persian (Iran)",
	"Fulah (Senegal)",
	"Finnish",
	"Finnish (Finland)",
	"Filipino",
	"Filipino (Philippines)",
	"Faroese (Faroe Islands)",
	"French",
	"French (Belgium)",
	"French (Canada)",
	"French (Switzerland)",
	"French (France)",
	"French (Luxembourg)",
	"Friulian (Italy)",
	"Western Frisian (Germany)",
	"Western Frisian (Netherlands)",
	"Irish",
	"Irish (Ireland)",
	"Scottish Gaelic (United Kingdom)",
	"Geez (Eritrea)",
	"Geez (Ethiopia)",
	"Galician",
	"Galician (Spain)",
	"Gujarati (India)",
	"Manx (United Kingdom)",
	"Hakka Chinese (Taiwan)",
	"Hausa (Nigeria)",
	"Hebrew",
	"Hebrew (Israel)",
	"Hindi",
	"Hindi (India)",
	"Chhattisgarhi (India)",
	"Croatian",
	"Croatian (Croatia)",
	"Upper Sorbian (Germany)",
	"Haitian (Haiti)",
	"Hungarian",
	"Hungarian (Hungary)",
	"Huastec (Mexico)",
	"Armenian (Armenia)",
	"Interlingua (France)",
	"Indonesian",
	"Indonesian (Indonesia)",
	"Igbo (Nigeria)",
	"Inupiaq (Canada)",
	"Icelandic",
	"Icelandic (Iceland)",
	"Italian",
	"Italian (Switzerland)",
	"Italian (Italy)",
	"Inuktitut (Canada)",
	"Japanese",
	"Japanese (Japan)",
	"Kabyle (Algeria)",
	"Georgian",
	"Georgian (Georgia)",
	"Kazakh (Kazakhstan)",
	"Kalaallisut (Greenland)",
	"Central Khmer",
	"Central Khmer (Cambodia)",
	"Kannada (India)",
	"Konkani (India)",
	"Korean",
	"Korean (South Korea)",
	"Kashmiri (India)",
	"Kurdish",
	"Kurdish (Turkey)",
	"Cornish (United Kingdom)",
	"Kirghiz (Kyrgyzstan)",
	"Luxembourgish (Luxembourg)",
	"Ganda (Uganda)",
	"Limburgan (Belgium)",
	"Limburgan (Netherlands)",
	"Ligurian (Italy)",
	"Lingala (Congo)",
	"Lao (Laos)",
	"Lithuanian",
	"Lithuanian (Lithuania)",
	"Latvian",
	"Latvian (Latvia)",
	"Literary Chinese (Taiwan)",
	"Magahi (India)",
	"Maithili (India)",
	"Malagasy (Madagascar)",
	"Marshallese (Marshall Islands)",
	"Eastern Mari (Russia)",
	"M\xc4"
	"\x81"
	"ori",
	"M\xc4"
	"\x81"
	"ori (New Zealand)",
	"M\xc3"
	"\xad"
	"skito (Nicaragua)",
	"Macedonian",
	"Macedonian (Macedonia)",
	"Malayalam",
	"Malayalam (India)",
	"Manipuri (India)",
	"Mongolian (Mongolia)",
	"Marathi",
	"Marathi (India)",
	"Malay",
	"Malay (Malaysia)",
	"Maltese",
	"Maltese (Malta)",
	"Burmese (Myanmar)",
	"Erzya (Russia)",
	"Nahuatl languages (Mexico)",
	"Min Nan Chinese (Taiwan)",
	"Norwegian Bokm\xc3"
	"\xa5"
	"l",
	"Norwegian Bokm\xc3"
	"\xa5"
	"l (Norway)",
	"Low German (Germany)",
	"Low German (Netherlands)",
	"Nepali (Nepal)",
	"Central Nahuatl (Mexico)",
	"Niuean (Niue)",
	"Niuean (New Zealand)",
	"Dutch",
	"Dutch (Aruba)",
	"Dutch (Belgium)",
	"Dutch (Netherlands)",
	"Norwegian Nynorsk",
	"Norwegian Nynorsk (Norway)",
	"South Ndebele (South Africa)",
	"Pedi (South Africa)",
	"Occitan (France)",
	"Oromo",
	"Oromo (Ethiopia)",
	"Oromo (Kenya)",
	"Oriya",
	"Oriya (India)",
	"Ossetian (Russia)",
	"Panjabi (India)",
	"Papiamento",
	"Papiamento (Netherlands Antilles)",
	"Papiamento (Aruba)",
	"Papiamento (Cura\xc3"
	"\xa7"
	"ao)",
	"Panjabi (Pakistan)",
	"Polish",
	"Polish (Poland)",
	"Pirate",
	"Pushto (Afghanistan)",
	"Portuguese",
	"Portuguese (Brazil)",
	"Portuguese (Portugal)",
	"Ayacucho Quechua (Peru)",
	"Cusco Quechua (Peru)",
	"Rajasthani (India)",
	"Romanian",
	"Romanian (Romania)",
	"Russian",
	"Russian (Russia)",
	"Russian (Ukraine)",
	"Kinyarwanda (Rwanda)",
	"Sanskrit (India)",
	"Santali (India)",
	"Sardinian (Italy)",
	"Scots (Scotland)",
	"Sindhi (India)",
	"Northern Sami (Norway)",
	"Samogitian (Lithuania)",
	"Shuswap (Canada)",
	"Sidamo (Ethiopia)",
	"Sinhala",
	"Sinhala (Sri Lanka)",
	"Slovak",
	"Slovak (Slovakia)",
	"Slovenian",
	"Slovenian (Slovenia)",
	"Somali",
	"Somali (Djibouti)",
	"Somali (Ethiopia)",
	"Somali (Kenya)",
	"Somali (Somalia)",
	"Songhai languages (Mali)",
	"Albanian",
	"Albanian (Albania)",
	"Albanian (Kosovo)",
	"Albanian (Macedonia)",
	"Serbian",
	"Serbian (Cyrillic)",
	"Serbian (Latin)",
	"Serbian (Montenegro)",
	"Serbian (Serbia)",
	"Swati (South Africa)",
	"Southern Sotho (South Africa)",
	"Swedish",
	"Swedish (Finland)",
	"Swedish (Sweden)",
	"Swahili (Kenya)",
	"Swahili (Tanzania)",
	"Silesian (Poland)",
	"Tamil",
	"Tamil (India)",
	"Tamil (Sri Lanka)",
	"Tulu (India)",
	"Telugu",
	"Telugu (India)",
	"Tajik (Tajikistan)",
	"Chitwania Tharu (Nepal)",
	"Thai",
	"Thai (Thailand)",
	"Tigrinya",
	"Tigrinya (Eritrea)",
	"Tigrinya (Ethiopia)",
	"Tigre (Eritrea)",
	"Turkmen (Turkmenistan)",
	"Tagalog (Philippines)",
	"Tswana (South Africa)",
	"Turkish",
	"Turkish (Cyprus)",
	"Turkish (Turkey)",
	"Tsonga (South Africa)",
	"Tatar",
	"Tatar (Russia)",
	"Central Atlas Tamazight",
	"Central Atlas Tamazight (Marrocos)",
	"Uighur (China)",
	"Ukrainian",
	"Ukrainian (Ukraine)",
	"Unami (United States)",
	"Urdu",
	"Urdu (India)",
	"Urdu (Pakistan)",
	"Uzbek",
	"Uzbek (Uzbekistan)",
	"Venda (South Africa)",
	"Vietnamese",
	"Vietnamese (Vietnam)",
	"Walloon (Belgium)",
	"Walser (Switzerland)",
	"Wolaytta (Ethiopia)",
	"Wolof (Senegal)",
	"Xhosa (South Africa)",
	"Yiddish (United States)",
	"Yoruba (Nigeria)",
	"Yue Chinese (Hong Kong)",
	"Chinese",
	"Chinese (China)",
	"Chinese (Hong Kong)",
	"Chinese (Singapore)",
	"Chinese (Taiwan)",
	"Zulu (South Africa)",
	nullptr
};

// --- Translation ---

PoolVector<String> Translation::_get_message_list() const {
	PoolVector<String> msgs;
	msgs.resize(message_map.size());
	int idx = 0;
	PoolVector<String>::Write w = msgs.write();
	for (const Map<StringName, StringName>::Element *E = message_map.front(); E; E = E->next()) {
		w[idx++] = E->key();
	}
	return msgs;
}

PoolVector<String> Translation::_get_messages() const {
	PoolVector<String> msgs;
	msgs.resize(message_map.size() * 2);
	int idx = 0;
	PoolVector<String>::Write w = msgs.write();
	for (const Map<StringName, StringName>::Element *E = message_map.front(); E; E = E->next()) {
		w[idx++] = E->key();
		w[idx++] = E->get();
	}
	return msgs;
}

void Translation::_set_messages(const PoolVector<String> &p_messages) {
	int msg_count = p_messages.size();
	ERR_FAIL_COND(msg_count % 2);

	PoolVector<String>::Read r = p_messages.read();
	for (int i = 0; i < msg_count; i += 2) {
		add_message(r[i], r[i + 1]);
	}
}

// The running main loop hears of every locale change.
static void _notify_translation_changed() {
	OS *os = OS::get_singleton();
	MainLoop *main_loop = os ? os->get_main_loop() : nullptr;
	if (main_loop) {
		main_loop->notification(MainLoop::NOTIFICATION_TRANSLATION_CHANGED);
	}
}

void Translation::set_locale(const String &p_locale) {
	String univ_locale = TranslationServer::standardize_locale(p_locale);

	if (TranslationServer::is_locale_valid(univ_locale)) {
		locale = univ_locale;
	} else {
		String trimmed_locale = TranslationServer::get_language_code(univ_locale);
		ERR_FAIL_COND_MSG(!TranslationServer::is_locale_valid(trimmed_locale), "Invalid locale: " + trimmed_locale + ".");
		locale = trimmed_locale;
	}

	_notify_translation_changed();
}

void Translation::add_message(const StringName &p_src_text, const StringName &p_xlated_text) {
	message_map[p_src_text] = p_xlated_text;
}

void Translation::add_context_message(const StringName &p_src_text, const StringName &p_xlated_text, const StringName &p_context) {
	if (p_context != StringName()) {
		WARN_PRINT("Translation class doesn't handle context.");
	}
	add_message(p_src_text, p_xlated_text);
}

StringName Translation::get_message(const StringName &p_src_text) const {
	ScriptInstance *si = get_script_instance();
	if (si) {
		// The script answers alone: a script without the method yields NIL.
		Variant arg = p_src_text;
		const Variant *args[1] = { &arg };
		Variant::CallError ce;
		const Variant ret = si->call("_get_message", args, 1, ce);
		// NIL (no such method) is no translation, not the text "Null".
		if (ret.get_type() == Variant::NIL) {
			return StringName();
		}
		return ret;
	}

	const Map<StringName, StringName>::Element *E = message_map.find(p_src_text);
	if (!E) {
		return StringName();
	}
	return E->get();
}

StringName Translation::get_context_message(const StringName &p_src_text, const StringName &p_context) const {
	if (p_context != StringName()) {
		WARN_PRINT("Translation class doesn't handle context.");
	}
	return get_message(p_src_text);
}

void Translation::erase_message(const StringName &p_src_text) {
	message_map.erase(p_src_text);
}

void Translation::get_message_list(List<StringName> *r_messages) const {
	for (const Map<StringName, StringName>::Element *E = message_map.front(); E; E = E->next()) {
		r_messages->push_back(E->key());
	}
}

void Translation::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_locale", "locale"), &Translation::set_locale);
	ClassDB::bind_method(D_METHOD("get_locale"), &Translation::get_locale);
	ClassDB::bind_method(D_METHOD("add_message", "src_message", "xlated_message"), &Translation::add_message);
	ClassDB::bind_method(D_METHOD("get_message", "src_message"), &Translation::get_message);
	ClassDB::bind_method(D_METHOD("erase_message", "src_message"), &Translation::erase_message);
	ClassDB::bind_method(D_METHOD("get_message_list"), &Translation::_get_message_list);
	ClassDB::bind_method(D_METHOD("get_message_count"), &Translation::get_message_count);
	ClassDB::bind_method(D_METHOD("_set_messages"), &Translation::_set_messages);
	ClassDB::bind_method(D_METHOD("_get_messages"), &Translation::_get_messages);

	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::STRING, "_get_message", PropertyInfo(Variant::STRING, "src_message")));

	ADD_PROPERTY(PropertyInfo(Variant::POOL_STRING_ARRAY, "messages", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL_USE), "_set_messages", "_get_messages");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "locale"), "set_locale", "get_locale");
}

Translation::~Translation() {
	message_map.clear();
}

// --- ContextTranslation ---

void ContextTranslation::add_context_message(const StringName &p_src_text, const StringName &p_xlated_text, const StringName &p_context) {
	if (p_context == StringName()) {
		add_message(p_src_text, p_xlated_text);
		return;
	}
	context_map[p_context][p_src_text] = p_xlated_text;
}

StringName ContextTranslation::get_context_message(const StringName &p_src_text, const StringName &p_context) const {
	if (p_context == StringName()) {
		return get_message(p_src_text);
	}

	const Map<StringName, Map<StringName, StringName>>::Element *context = context_map.find(p_context);
	if (!context) {
		return StringName();
	}
	const Map<StringName, StringName>::Element *message = context->get().find(p_src_text);
	if (!message) {
		return StringName();
	}
	return message->get();
}

// --- TranslationServer ---

TranslationServer *TranslationServer::singleton = nullptr;

Vector<String> TranslationServer::get_all_locales() {
	Vector<String> locales;
	for (const char **ptr = locale_codes; *ptr; ptr++) {
		locales.push_back(*ptr);
	}
	return locales;
}

Vector<String> TranslationServer::get_all_locale_names() {
	Vector<String> names;
	for (const char **ptr = locale_names; *ptr; ptr++) {
		String name;
		name.parse_utf8(*ptr);
		names.push_back(name);
	}
	return names;
}

bool TranslationServer::is_locale_valid(const String &p_locale) {
	for (const char **ptr = locale_codes; *ptr; ptr++) {
		if (p_locale == *ptr) {
			return true;
		}
	}
	return false;
}

String TranslationServer::standardize_locale(const String &p_locale) {
	String univ_locale = p_locale.replace("-", "_");
	for (const auto &alias : locale_aliases) {
		if (univ_locale == alias[0]) {
			return alias[1];
		}
	}
	return univ_locale;
}

String TranslationServer::get_language_code(const String &p_locale) {
	ERR_FAIL_COND_V_MSG(p_locale.length() < 2, p_locale, "Invalid locale '" + p_locale + "'.");
	int split = p_locale.find("_");
	if (split < 0) {
		split = p_locale.find("-");
	}
	if (split < 0) {
		return p_locale;
	}
	return p_locale.substr(0, split);
}

void TranslationServer::set_locale(const String &p_locale) {
	String univ_locale = standardize_locale(p_locale);

	if (is_locale_valid(univ_locale)) {
		locale = univ_locale;
	} else {
		String trimmed_locale = get_language_code(univ_locale);
		print_verbose(vformat("Unsupported locale '%s', falling back to '%s'.", p_locale, trimmed_locale));

		if (is_locale_valid(trimmed_locale)) {
			locale = trimmed_locale;
		} else {
			ERR_PRINT(vformat("Unsupported locale '%s', falling back to 'en'.", trimmed_locale));
			locale = "en";
		}
	}

	_notify_translation_changed();
	// Resources loaded through a translation remap follow the new locale.
	ResourceLoader::reload_translation_remaps();
}

String TranslationServer::get_locale_name(const String &p_locale) const {
	const Map<String, String>::Element *E = locale_name_lookup.find(p_locale);
	if (!E) {
		return String();
	}
	return E->get();
}

Array TranslationServer::get_loaded_locales() const {
	// A Set both drops duplicates and sorts ascending.
	Set<String> locales;
	for (const Set<Ref<Translation>>::Element *E = translation_set.front(); E; E = E->next()) {
		const Ref<Translation> &t = E->get();
		ERR_FAIL_COND_V(t.is_null(), Array());
		locales.insert(t->get_locale());
	}
	Array result;
	for (const Set<String>::Element *E = locales.front(); E; E = E->next()) {
		result.push_back(E->get());
	}
	return result;
}

void TranslationServer::add_translation(const Ref<Translation> &p_translation) {
	translation_set.insert(p_translation);
}

void TranslationServer::remove_translation(const Ref<Translation> &p_translation) {
	translation_set.erase(p_translation);
}

void TranslationServer::clear() {
	translation_set.clear();
}

StringName TranslationServer::_search(const String &p_locale, const StringName &p_message, bool &r_failed) const {
	const String lang = get_language_code(p_locale);
	bool near_match = false;
	StringName res;
	r_failed = false;

	for (const Set<Ref<Translation>>::Element *E = translation_set.front(); E; E = E->next()) {
		const Ref<Translation> &t = E->get();
		r_failed = t.is_null();
		ERR_FAIL_COND_V(t.is_null(), p_message);
		const String l = t->get_locale();

		const bool exact_match = (l == p_locale);
		if (!exact_match) {
			// Only the first same-language answer counts, but an exact one
			// may still come later.
			if (near_match) {
				continue;
			}
			if (get_language_code(l) != lang) {
				continue;
			}
		}

		StringName r = t->get_message(p_message);
		if (!r) {
			continue;
		}
		res = r;

		if (exact_match) {
			break;
		}
		near_match = true;
	}
	return res;
}

StringName TranslationServer::translate(const StringName &p_message) const {
	if (!translation_enabled) {
		return p_message;
	}

	ERR_FAIL_COND_V_MSG(locale.length() < 2, p_message, "Could not translate message as configured locale '" + locale + "' is invalid.");

	bool failed = false;
	StringName res = _search(locale, p_message, failed);
	if (failed) {
		return p_message;
	}

	if (!res && fallback_locale.length() >= 2) {
		res = _search(fallback_locale, p_message, failed);
		if (failed) {
			return p_message;
		}
	}

	if (!res) {
		return p_message;
	}
	return res;
}

void TranslationServer::set_tool_translation(const Ref<Translation> &p_translation) {
	tool_translation = p_translation;
}

StringName TranslationServer::tool_translate(const StringName &p_message, const StringName &p_context) const {
	if (tool_translation.is_valid()) {
		StringName r = tool_translation->get_context_message(p_message, p_context);
		if (r) {
			return r;
		}
	}
	return p_message;
}

void TranslationServer::set_doc_translation(const Ref<Translation> &p_translation) {
	doc_translation = p_translation;
}

StringName TranslationServer::doc_translate(const StringName &p_message) const {
	if (doc_translation.is_valid()) {
		StringName r = doc_translation->get_message(p_message);
		if (r) {
			return r;
		}
	}
	return p_message;
}

bool TranslationServer::_load_translations(const String &p_from) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps || !ps->has_setting(p_from)) {
		return false;
	}
	const PoolStringArray translations = ps->get_setting(p_from);
	PoolStringArray::Read r = translations.read();
	for (int i = 0; i < translations.size(); i++) {
		Ref<Translation> tr = ResourceLoader::load(r[i]);
		if (tr.is_valid()) {
			add_translation(tr);
		}
	}
	return true;
}

void TranslationServer::load_translations() {
	const String locale_now = get_locale();
	_load_translations("locale/translations");
	// The first two characters, not the language code.
	const String language = locale_now.substr(0, 2);
	_load_translations("locale/translations_" + language);
	if (language != locale_now) {
		_load_translations("locale/translations_" + locale_now);
	}
}

void TranslationServer::setup() {
	const String test = String(_GLOBAL_DEF("locale/test", "")).strip_edges();
	if (!test.empty()) {
		set_locale(test);
	} else {
		set_locale(OS::get_singleton() ? OS::get_singleton()->get_locale() : String("en"));
	}
	fallback_locale = _GLOBAL_DEF("locale/fallback", "en");

	String options;
	for (int i = 0; locale_codes[i]; i++) {
		if (i > 0) {
			options += ",";
		}
		options += locale_codes[i];
	}
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("locale/fallback", PropertyInfo(Variant::STRING, "locale/fallback", PROPERTY_HINT_ENUM, options));
	}
}

void TranslationServer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_locale", "locale"), &TranslationServer::set_locale);
	ClassDB::bind_method(D_METHOD("get_locale"), &TranslationServer::get_locale);
	ClassDB::bind_method(D_METHOD("get_locale_name", "locale"), &TranslationServer::get_locale_name);
	ClassDB::bind_method(D_METHOD("translate", "message"), &TranslationServer::translate);
	ClassDB::bind_method(D_METHOD("add_translation", "translation"), &TranslationServer::add_translation);
	ClassDB::bind_method(D_METHOD("remove_translation", "translation"), &TranslationServer::remove_translation);
	ClassDB::bind_method(D_METHOD("clear"), &TranslationServer::clear);
	ClassDB::bind_method(D_METHOD("get_loaded_locales"), &TranslationServer::get_loaded_locales);
}

TranslationServer::TranslationServer() {
	singleton = this;
	for (int i = 0; locale_codes[i]; i++) {
		String name;
		name.parse_utf8(locale_names[i]);
		locale_name_lookup.insert(locale_codes[i], name);
	}
}

TranslationServer::~TranslationServer() {
	// Object::tr and the free functions test the pointer: it must not
	// outlive the server it names.
	if (singleton == this) {
		singleton = nullptr;
	}
	translation_set.clear();
	tool_translation.unref();
	doc_translation.unref();
	locale_name_lookup.clear();
}

// --- entry points ---

String TTR(const String &p_text, const String &p_context) {
	if (TranslationServer::get_singleton()) {
		return TranslationServer::get_singleton()->tool_translate(p_text, p_context);
	}
	return p_text;
}

String DTR(const String &p_text) {
	const String text = p_text.dedent().strip_edges();
	if (TranslationServer::get_singleton()) {
		return String(TranslationServer::get_singleton()->doc_translate(text)).replace("$DOCS_URL", QUARN_DOCS_URL);
	}
	return text.replace("$DOCS_URL", QUARN_DOCS_URL);
}

String RTR(const String &p_text) {
	if (!TranslationServer::get_singleton()) {
		return p_text;
	}
	String rtr = TranslationServer::get_singleton()->tool_translate(p_text, StringName());
	if (rtr.empty() || rtr == p_text) {
		return TranslationServer::get_singleton()->translate(p_text);
	}
	return rtr;
}
