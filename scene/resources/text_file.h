#ifndef TEXT_FILE_H
#define TEXT_FILE_H

#include "core/resource.h"

// The whole content of a plain text file as one resource, read as UTF-8.
class TextFile : public Resource {
	QNCLASS(TextFile, Resource);

	String text;
	String path;

public:
	virtual bool has_text() const { return !text.empty(); }
	virtual String get_text() const { return text; }
	virtual void set_text(const String &p_code) { text = p_code; }
	void reload_from_file() override;

	Error load_text(const String &p_path);
	// The file given to the last successful load_text.
	String get_file_path() const { return path; }
};

#endif // TEXT_FILE_H
