#ifndef VARIANT_WRITER_H
#define VARIANT_WRITER_H

#include "core/error_list.h"
#include "core/ref_ptr.h"
#include "core/ustring.h"
#include "core/variant.h"

// Writer of the engine's text form of values, the syntax VariantParser
// reads: one value at a time, streamed piece by piece to the caller's store
// callback.
class VariantWriter {
public:
	// Receives each piece of text in order; its result is not looked at.
	typedef Error (*StoreTextFunc)(void *p_user_data, const String &p_text);
	// The text for a resource reference, or an empty text when it has none.
	typedef String (*ResourceTextFunc)(void *p_user_data, const RefPtr &p_resource);

	// Values nested deeper than this, and containers or objects that hold
	// themselves, are written as null with an error line.
	enum {
		MAX_NESTING_DEPTH = 512
	};

	static Error write(const Variant &p_variant, StoreTextFunc p_store, void *p_store_data, ResourceTextFunc p_resource_func, void *p_resource_data);
	static Error write_to_string(const Variant &p_variant, String &r_string, ResourceTextFunc p_resource_func = nullptr, void *p_resource_data = nullptr);
};

#endif // VARIANT_WRITER_H
