// Drives a theme with a random sequence of edits over a small pool of names
// (valid and invalid ones, and names of registered classes): items of every
// kind, renames, clears, type additions and removals, variation marks that
// may form cycles, copies and merges with a second theme, and writes
// through the saved property paths. After each step the lookup chain and
// the variation list must end with bounded lengths, and every property the
// theme lists must read back.

#include "core/class_db.h"
#include "fuzz/fuzz_common.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"

#include <stdint.h>

namespace {

const char *const NAMES[] = { "", "A", "B", "C", "Button", "font_color", "a b", "x/y", "Node", "Object", "9", "_" };
const int NAME_COUNT = sizeof(NAMES) / sizeof(NAMES[0]);
const char *const KINDS[] = { "icons", "styles", "fonts", "colors", "constants", "base_type", "other" };

struct Reader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;

	bool more() const { return pos < size; }
	uint8_t byte() { return pos < size ? data[pos++] : 0; }
	StringName name() { return NAMES[byte() % NAME_COUNT]; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool ready = false;
	if (!ready) {
		fuzz_silence_engine();
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		ClassDB::register_class<Theme>();
		ClassDB::register_class<StyleBoxEmpty>();
		ready = true;
	}

	Ref<Theme> theme;
	theme.instance();
	Ref<Theme> other;
	other.instance();
	Ref<StyleBoxEmpty> box;
	box.instance();

	Reader r{ p_data, p_size };
	int steps = 0;
	while (r.more() && steps++ < 256) {
		Theme *t = (r.byte() & 1) ? theme.ptr() : other.ptr();
		const uint8_t op = r.byte() % 14;
		const StringName a = r.name();
		const StringName b = r.name();
		switch (op) {
			case 0:
				t->set_color(a, b, Color(r.byte() / 255.0, 0, 0));
				break;
			case 1:
				t->set_stylebox(a, b, (r.byte() & 1) ? Ref<StyleBox>(box) : Ref<StyleBox>());
				break;
			case 2:
				t->set_constant(a, b, r.byte());
				break;
			case 3:
				t->rename_theme_item(Theme::DataType(r.byte() % 6), a, r.name(), b);
				break;
			case 4:
				t->clear_theme_item(Theme::DataType(r.byte() % 6), a, b);
				break;
			case 5:
				t->set_type_variation(a, b);
				break;
			case 6:
				t->clear_type_variation(a);
				break;
			case 7:
				t->add_type(a);
				break;
			case 8:
				t->remove_type(a);
				break;
			case 9:
				t->copy_theme((r.byte() & 1) ? other : theme);
				break;
			case 10:
				t->merge_with((r.byte() & 1) ? other : theme);
				break;
			case 11:
				t->clear();
				break;
			case 12: {
				const String path = String(a) + "/" + KINDS[r.byte() % 7] + "/" + String(b);
				t->set(path, (r.byte() & 1) ? Variant(Color(1, 0, 0)) : Variant(RefPtr(box)));
			} break;
			case 13:
				box->emit_changed();
				break;
		}

		// The lookup chain: at most every variation once, then the class
		// chain (a handful of names here).
		List<StringName> chain;
		t->get_type_dependencies(a, b, &chain);
		FUZZ_CHECK(chain.size() <= NAME_COUNT + 8);
		List<StringName> variations;
		t->get_type_variation_list(a, &variations);
		FUZZ_CHECK(variations.size() <= NAME_COUNT);

		List<PropertyInfo> props;
		t->get_property_list(&props);
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (E->get().usage & PROPERTY_USAGE_STORAGE) {
				bool valid = false;
				t->get(E->get().name, &valid);
				FUZZ_CHECK(valid);
			}
		}
	}
	return 0;
}
