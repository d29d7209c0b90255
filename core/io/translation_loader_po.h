#ifndef TRANSLATION_LOADER_PO_H
#define TRANSLATION_LOADER_PO_H

#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "core/translation.h"

// Reads gettext catalogues: text PO files and compiled little-endian MO
// files. The catalogue's locale comes from its header entry. It has no class
// declaration of its own: to the registry and to scripts it is a
// ResourceFormatLoader.
class TranslationLoaderPO : public ResourceFormatLoader {
public:
	// Takes over p_f and closes it on every path. With p_use_context the
	// catalogue keeps message contexts (a ContextTranslation).
	static RES load_translation(FileAccess *p_f, bool p_use_context, Error *r_error = nullptr);

	virtual RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	virtual bool handles_type(const String &p_type) const override;
	virtual String get_resource_type(const String &p_path) const override;

	TranslationLoaderPO() {}
};

#endif // TRANSLATION_LOADER_PO_H
