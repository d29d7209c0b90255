#ifndef QNSCRIPT_RESOURCE_FORMAT_H
#define QNSCRIPT_RESOURCE_FORMAT_H

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

// Loads script files: source text (".qn"), token buffers (".qnc") and
// encrypted token buffers (".qne"); lists a source file's dependencies
// without compiling it.
class ResourceFormatLoaderQNScript : public ResourceFormatLoader {
	QNCLASS(ResourceFormatLoaderQNScript, ResourceFormatLoader);

public:
	virtual Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	virtual bool handles_type(const String &p_type) const override;
	virtual String get_resource_type(const String &p_path) const override;
	virtual void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
};

// Writes a script's source text; reloads the scripts in use when the engine
// reloads scripts on save.
class ResourceFormatSaverQNScript : public ResourceFormatSaver {
	QNCLASS(ResourceFormatSaverQNScript, ResourceFormatSaver);

public:
	virtual Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	virtual bool recognize(const Ref<Resource> &p_resource) const override;
	virtual void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;
};

#endif // QNSCRIPT_RESOURCE_FORMAT_H
