// Feeds arbitrary bytes to the packed data container as its buffer and reads
// it every way a script can: size, keyed access and loops, walking into
// nested views. Reads must stay inside the buffer whatever the offsets and
// counts say. When the bytes also read as an array in the binary value
// encoding, that array is packed and its plain elements must read back.

#include "core/array.h"
#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/dictionary.h"
#include "core/io/marshalls.h"
#include "core/os/memory.h"
#include "core/packed_data_container.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/string_name.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

// Bounds the work on buffers whose blocks point at each other.
static int budget = 0;

static void _walk(Object *p_object, int p_depth) {
	if (p_depth > 4 || budget <= 0) {
		return;
	}
	Reference *ref = Object::cast_to<Reference>(p_object);
	FUZZ_CHECK(ref);
	const Variant self = Variant(RefPtr(Ref<Reference>(ref)));

	for (const Variant &key : { Variant(0), Variant(1), Variant(-1), Variant(2.5), Variant("a"), Variant() }) {
		bool valid = false;
		const Variant v = p_object->getvar(key, &valid);
		if (!valid) {
			FUZZ_CHECK(v.get_type() == Variant::NIL);
		}
	}

	Variant iter;
	bool valid = true;
	if (!self.iter_init(iter, valid)) {
		return;
	}
	do {
		if (--budget <= 0) {
			return;
		}
		const Variant item = self.iter_get(iter, valid);
		Object *inner = item.get_type() == Variant::OBJECT ? (Object *)item : nullptr;
		if (inner) {
			// Nested containers come back as views; any other object in a
			// crafted buffer decodes only as an id record, never a live object.
			if (Object::cast_to<PackedDataContainerRef>(inner)) {
				_walk(inner, p_depth + 1);
			} else {
				FUZZ_CHECK(Object::cast_to<EncodedObjectAsID>(inner));
			}
		}
		bool found = false;
		p_object->getvar(item, &found);
	} while (self.iter_next(iter, valid));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		StringName::setup();
		CoreStringNames::create();
		MemoryPool::setup();
		ClassDB::register_class<PackedDataContainer>();
		PackedDataContainerRef::initialize_class();
		EncodedObjectAsID::initialize_class();
		initialised = true;
	}

	if (p_size > 65536) {
		return 0;
	}

	{
		PoolVector<uint8_t> buf;
		buf.resize(int(p_size));
		if (p_size) {
			PoolVector<uint8_t>::Write w = buf.write();
			memcpy(w.ptr(), p_data, p_size);
		}
		Ref<PackedDataContainer> pdc;
		pdc.instance();
		pdc->_set_data(buf);
		const int size = pdc->size();
		FUZZ_CHECK(size >= -1);
		FUZZ_CHECK(size <= int(p_size / 4));
		budget = 2000;
		_walk(pdc.ptr(), 0);
	}

	Variant value;
	if (decode_variant(value, p_data, int(p_size), nullptr, false) == OK && value.get_type() == Variant::ARRAY) {
		const Array a = value;
		Ref<PackedDataContainer> pdc;
		pdc.instance();
		if (pdc->pack(a) == OK) {
			FUZZ_CHECK(pdc->size() == a.size());
			for (int i = 0; i < a.size(); i++) {
				const Variant::Type t = a[i].get_type();
				if (t == Variant::ARRAY || t == Variant::DICTIONARY || t == Variant::OBJECT || t == Variant::_RID) {
					continue;
				}
				bool valid = false;
				const Variant back = pdc->getvar(i, &valid);
				FUZZ_CHECK(valid);
				FUZZ_CHECK(back.hash_compare(a[i]));
			}
		}
	}

	return 0;
}
