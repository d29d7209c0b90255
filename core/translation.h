#ifndef TRANSLATION_H
#define TRANSLATION_H

#include "core/map.h"
#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/vector.h"

// One locale's catalogue: source texts mapped to their translations. Saved
// as two properties, "messages" (flat source/translation pairs) and
// "locale".
class Translation : public Resource {
	QNCLASS(Translation, Resource);

	String locale = "en";
	// Ordered by name identity, not alphabetically.
	Map<StringName, StringName> message_map;

	PoolVector<String> _get_message_list() const;
	PoolVector<String> _get_messages() const;
	void _set_messages(const PoolVector<String> &p_messages);

protected:
	static void _bind_methods();

public:
	// Virtual operations in their slot order.
	virtual StringName get_message(const StringName &p_src_text) const;
	virtual void add_context_message(const StringName &p_src_text, const StringName &p_xlated_text, const StringName &p_context);
	virtual StringName get_context_message(const StringName &p_src_text, const StringName &p_context) const;

	virtual String get_base_extension() const override { return "translation"; }
	static void on_class_registered();
	// Subclasses save as plain catalogues.
	virtual String get_class_name_for_saving() const override { return "Translation"; }

	// Standardised and validated; an unknown locale falls back to its
	// language code or, failing that, is refused and the old one stays.
	void set_locale(const String &p_locale);
	String get_locale() const { return locale; }

	void add_message(const StringName &p_src_text, const StringName &p_xlated_text);
	void erase_message(const StringName &p_src_text);
	void get_message_list(List<StringName> *r_messages) const;
	int get_message_count() const { return message_map.size(); }

	Translation() {}
	~Translation() override;
};

// A catalogue that also keeps messages per context. The contexts are not
// saved: only the messages without context are stored properties.
class ContextTranslation : public Translation {
	QNCLASS(ContextTranslation, Translation);

	Map<StringName, Map<StringName, StringName>> context_map;

public:
	virtual void add_context_message(const StringName &p_src_text, const StringName &p_xlated_text, const StringName &p_context) override;
	virtual StringName get_context_message(const StringName &p_src_text, const StringName &p_context) const override;

	ContextTranslation() {}
	~ContextTranslation() override {}
};

// The process-wide holder of the current locale and the loaded catalogues;
// also owns the table of known locale codes and their English names.
class TranslationServer : public Object {
	QNCLASS(TranslationServer, Object);

	String locale = "en";
	String fallback_locale;

	// Ordered by object identity: the order carries no meaning.
	Set<Ref<Translation>> translation_set;
	Ref<Translation> tool_translation;
	Ref<Translation> doc_translation;

	Map<String, String> locale_name_lookup;

	bool translation_enabled = true;

	static TranslationServer *singleton;

	// One lookup pass for p_locale: an exact-locale catalogue wins; else the
	// first same-language catalogue (in set order) that knows the message.
	// r_failed tells that a null catalogue was met (already reported).
	StringName _search(const String &p_locale, const StringName &p_message, bool &r_failed) const;

	// Adds the catalogues that the project setting lists; false when the
	// project has no such setting.
	bool _load_translations(const String &p_from);

protected:
	static void _bind_methods();

public:
	_FORCE_INLINE_ static TranslationServer *get_singleton() { return singleton; }

	void set_enabled(bool p_enabled) { translation_enabled = p_enabled; }
	_FORCE_INLINE_ bool is_enabled() const { return translation_enabled; }

	void set_locale(const String &p_locale);
	String get_locale() const { return locale; }

	// Not validated: the locale tried when the current one has no answer.
	void set_fallback_locale(const String &p_locale) { fallback_locale = p_locale; }
	String get_fallback_locale() const { return fallback_locale; }

	String get_locale_name(const String &p_locale) const;
	Array get_loaded_locales() const;

	void add_translation(const Ref<Translation> &p_translation);
	void remove_translation(const Ref<Translation> &p_translation);
	void clear();

	StringName translate(const StringName &p_message) const;

	// Reads the project's test and fallback locales; once, after the
	// project settings are loaded.
	void setup();
	// Loads the catalogues of "locale/translations" and of its variants for
	// the current locale.
	void load_translations();

	static Vector<String> get_all_locales();
	static Vector<String> get_all_locale_names();
	static bool is_locale_valid(const String &p_locale);
	static String standardize_locale(const String &p_locale);
	static String get_language_code(const String &p_locale);

	void set_tool_translation(const Ref<Translation> &p_translation);
	StringName tool_translate(const StringName &p_message, const StringName &p_context) const;
	void set_doc_translation(const Ref<Translation> &p_translation);
	StringName doc_translate(const StringName &p_message) const;

	TranslationServer();
	~TranslationServer() override;
};

// Editor interface texts (with an optional context).
String TTR(const String &p_text, const String &p_context = "");
// Class-reference texts: dedented and stripped, "$DOCS_URL" filled in.
String DTR(const String &p_text);
// Texts of run-time controls: the editor catalogue first, then the project's.
String RTR(const String &p_text);

#endif // TRANSLATION_H
