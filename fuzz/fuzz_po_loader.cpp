// Reads arbitrary bytes as a gettext catalogue (text or compiled), with and
// without contexts, from an in-memory file. A catalogue that loads is
// compressed and every message is looked up in both forms: the compressed
// catalogue must answer what the plain one answers.

#include "core/class_db.h"
#include "core/compressed_translation.h"
#include "core/io/file_access_memory.h"
#include "core/io/translation_loader_po.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/string_name.h"
#include "core/translation.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static void _compare_compressed(const Ref<Translation> &p_t) {
	if (p_t->get_message_count() == 0) {
		return;
	}
	Ref<PHashTranslation> ph;
	ph.instance();
	ph->generate(p_t);
	if (PoolVector<int>(ph->get("hash_table")).size() == 0) {
		return; // Refused: two texts with the same UTF-8 form.
	}
	List<StringName> keys;
	p_t->get_message_list(&keys);
	for (const List<StringName>::Element *E = keys.front(); E; E = E->next()) {
		// The compressed form holds UTF-8: compare through it.
		const String plain = p_t->get_message(E->get());
		FUZZ_CHECK(String(ph->get_message(E->get())) == String::utf8(plain.utf8().get_data()));
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Translation>();
		ClassDB::register_class<PHashTranslation>();
		ContextTranslation::initialize_class();
		memnew(TranslationServer);
		initialised = true;
	}

	for (int use_context = 0; use_context < 2; use_context++) {
		FileAccessMemory *f = memnew(FileAccessMemory);
		f->open_custom(p_data, p_size);
		Error err = OK;
		Ref<Translation> t = TranslationLoaderPO::load_translation(f, use_context != 0, &err);
		FUZZ_CHECK(t.is_valid() == (err == OK));
		if (t.is_valid() && !use_context) {
			_compare_compressed(t);
		}
	}
	return 0;
}
