#ifndef PCK_PACKER_H
#define PCK_PACKER_H

#include "core/error_list.h"
#include "core/reference.h"
#include "core/ustring.h"
#include "core/vector.h"

class FileAccess;

// Writes a stand-alone PCK pack: start a pack file, add files each under
// the path it will have in the pack, then flush, which writes the directory
// and copies the data. Sources are only read during flush.
class PCKPacker : public Reference {
	QNCLASS(PCKPacker, Reference);

	struct Entry {
		String path;        // Path stored in the pack.
		String source_path; // File whose bytes are copied.
		uint64_t size = 0;  // Length of the source when it was added.
		uint64_t offset_field_position = 0;
	};

	FileAccess *file = nullptr;
	int alignment = 0;
	Vector<Entry> entries;

	uint64_t _align(uint64_t p_offset) const;

protected:
	static void _bind_methods();

public:
	// p_alignment: 0 for none, else the byte multiple every file's data
	// starts (and ends) on.
	Error pck_start(const String &p_file, int p_alignment = 0);
	Error add_file(const String &p_file, const String &p_src);
	Error flush(bool p_verbose = false);

	PCKPacker() {}
	~PCKPacker() override;
};

#endif // PCK_PACKER_H
