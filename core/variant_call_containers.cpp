// The built-in methods of Dictionary and Array values.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/object.h"
#include "core/sort_array.h"
#include "core/variant_call.h"

typedef _VariantCall VC;

// Ordering by an object's method. The method may change the array or free
// the object while the operation runs: the sort works on a copy of the
// elements, and the object is looked up by id before every comparison.
// These belong with Array's own sort and bsearch; until Array has them, the
// two thunks use these.
struct _ArrayMethodLess {
	Object *obj = nullptr;
	ObjectID id = 0;
	StringName method;

	bool operator()(const Variant &p_l, const Variant &p_r) const {
		if (ObjectDB::get_instance(id) != obj) {
			return false; // Freed by an earlier comparison.
		}
		const Variant *args[2] = { &p_l, &p_r };
		Variant::CallError err;
		Variant res = obj->call(method, args, 2, err);
		// A failed call counts as "not less", silently.
		return err.error == Variant::CallError::CALL_OK && res.operator bool();
	}
};

static void sort_custom(Array &p_array, Object *p_obj, const StringName &p_function) {
	ERR_FAIL_NULL(p_obj);
	const int n = p_array.size();
	if (n == 0) {
		return;
	}
	Vector<Variant> elements;
	ERR_FAIL_COND(elements.resize(n) != OK);
	for (int i = 0; i < n; i++) {
		elements.write[i] = p_array[i];
	}
	SortArray<Variant, _ArrayMethodLess> sorter;
	sorter.compare.obj = p_obj;
	sorter.compare.id = p_obj->get_instance_id();
	sorter.compare.method = p_function;
	sorter.sort(elements.ptrw(), n);
	// A comparison that resized the array leaves it as it made it.
	ERR_FAIL_COND_MSG(p_array.size() != n, "The array changed size while it was being sorted.");
	for (int i = 0; i < n; i++) {
		p_array[i] = elements[i];
	}
}

static int bsearch_custom(Array &p_array, const Variant &p_value, Object *p_obj, const StringName &p_function, bool p_before) {
	ERR_FAIL_NULL_V(p_obj, 0);
	_ArrayMethodLess less;
	less.obj = p_obj;
	less.id = p_obj->get_instance_id();
	less.method = p_function;
	int lo = 0;
	int hi = p_array.size();
	while (lo < hi) {
		const int mid = lo + (hi - lo) / 2;
		// The method may have shortened the array: copy the element first.
		if (mid >= p_array.size()) {
			break;
		}
		const Variant element = p_array[mid];
		if (p_before ? less(element, p_value) : !less(p_value, element)) {
			lo = mid + 1;
		} else {
			hi = mid;
		}
	}
	return lo;
}

static void _call_Array_sort_custom(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	sort_custom(VC::self<Array>(p_self), p_args[0]->operator Object *(), p_args[1]->operator StringName());
}

static void _call_Array_bsearch_custom(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = bsearch_custom(VC::self<Array>(p_self), *p_args[0], p_args[1]->operator Object *(), p_args[2]->operator StringName(), p_args[3]->operator bool());
}

// The copying form: push_back also has one that takes its value over.
static constexpr void (Array::*_array_push_back_copy)(const Variant &) = &Array::push_back;

void register_variant_container_methods() {
	const Variant::Type D = Variant::DICTIONARY;
	const Variant::Type A = Variant::ARRAY;
	const Variant::Type ANY = Variant::NIL;

	VC::add_method_record(true, D, Variant::INT, true, "size", VC::call_method<&Dictionary::size>, varray());
	VC::add_method_record(true, D, Variant::BOOL, true, "empty", VC::call_method<&Dictionary::empty>, varray());
	VC::add_method_record(false, D, Variant::NIL, false, "clear", VC::call_method_void<&Dictionary::clear>, varray());
	VC::add_method_record(false, D, Variant::NIL, false, "merge", VC::call_method_void<&Dictionary::merge>, varray(false), { "dictionary", Variant::DICTIONARY }, { "overwrite", Variant::BOOL });
	VC::add_method_record(true, D, Variant::BOOL, true, "has", VC::call_method<&Dictionary::has>, varray(), { "key", ANY });
	VC::add_method_record(true, D, Variant::BOOL, true, "has_all", VC::call_method<&Dictionary::has_all>, varray(), { "keys", Variant::ARRAY });
	VC::add_method_record(false, D, Variant::BOOL, true, "erase", VC::call_method<&Dictionary::erase>, varray(), { "key", ANY });
	VC::add_method_record(true, D, Variant::INT, true, "hash", VC::call_method<&Dictionary::hash>, varray());
	VC::add_method_record(true, D, Variant::ARRAY, true, "keys", VC::call_method<&Dictionary::keys>, varray());
	VC::add_method_record(true, D, Variant::ARRAY, true, "values", VC::call_method<&Dictionary::values>, varray());
	VC::add_method_record(true, D, Variant::DICTIONARY, true, "duplicate", VC::call_method<&Dictionary::duplicate>, varray(false), { "deep", Variant::BOOL });
	VC::add_method_record(true, D, ANY, true, "get", VC::call_method<&Dictionary::get>, varray(Variant()), { "key", ANY }, { "default", ANY });

	VC::add_method_record(true, A, Variant::INT, true, "size", VC::call_method<&Array::size>, varray());
	VC::add_method_record(true, A, Variant::BOOL, true, "empty", VC::call_method<&Array::empty>, varray());
	VC::add_method_record(false, A, Variant::NIL, false, "clear", VC::call_method_void<&Array::clear>, varray());
	VC::add_method_record(true, A, Variant::INT, true, "hash", VC::call_method<&Array::hash>, varray());
	VC::add_method_record(false, A, Variant::NIL, false, "push_back", VC::call_method_void<_array_push_back_copy>, varray(), { "value", ANY });
	VC::add_method_record(false, A, Variant::NIL, false, "push_front", VC::call_method_void<&Array::push_front>, varray(), { "value", ANY });
	VC::add_method_record(false, A, Variant::NIL, false, "fill", VC::call_method_void<&Array::fill>, varray(), { "value", ANY });
	VC::add_method_record(false, A, Variant::NIL, false, "append", VC::call_method_void<_array_push_back_copy>, varray(), { "value", ANY });
	VC::add_method_record(false, A, Variant::NIL, false, "append_array", VC::call_method_void<&Array::append_array>, varray(), { "array", Variant::ARRAY });
	VC::add_method_record(false, A, Variant::NIL, false, "resize", VC::call_method_void<&Array::resize>, varray(), { "size", Variant::INT });
	VC::add_method_record(false, A, Variant::NIL, false, "insert", VC::call_method_void<&Array::insert>, varray(), { "position", Variant::INT }, { "value", ANY });
	VC::add_method_record(false, A, Variant::NIL, false, "remove", VC::call_method_void<&Array::remove>, varray(), { "position", Variant::INT });
	VC::add_method_record(false, A, Variant::NIL, false, "erase", VC::call_method_void<&Array::erase>, varray(), { "value", ANY });
	VC::add_method_record(true, A, ANY, true, "front", VC::call_method<&Array::front>, varray());
	VC::add_method_record(true, A, ANY, true, "back", VC::call_method<&Array::back>, varray());
	VC::add_method_record(true, A, Variant::INT, true, "find", VC::call_method<&Array::find>, varray(0), { "what", ANY }, { "from", Variant::INT });
	VC::add_method_record(true, A, Variant::INT, true, "rfind", VC::call_method<&Array::rfind>, varray(-1), { "what", ANY }, { "from", Variant::INT });
	VC::add_method_record(true, A, Variant::INT, true, "find_last", VC::call_method<&Array::find_last>, varray(), { "value", ANY });
	VC::add_method_record(true, A, Variant::INT, true, "count", VC::call_method<&Array::count>, varray(), { "value", ANY });
	VC::add_method_record(true, A, Variant::BOOL, true, "has", VC::call_method<&Array::has>, varray(), { "value", ANY });
	VC::add_method_record(false, A, ANY, true, "pop_back", VC::call_method<&Array::pop_back>, varray());
	VC::add_method_record(false, A, ANY, true, "pop_front", VC::call_method<&Array::pop_front>, varray());
	VC::add_method_record(false, A, ANY, true, "pop_at", VC::call_method<&Array::pop_at>, varray(), { "position", Variant::INT });
	VC::add_method_record(false, A, Variant::NIL, false, "sort", VC::call_method_void<&Array::sort>, varray());
	VC::add_method_record(false, A, Variant::NIL, false, "sort_custom", _call_Array_sort_custom, varray(), { "obj", Variant::OBJECT }, { "func", Variant::STRING });
	VC::add_method_record(false, A, Variant::NIL, false, "shuffle", VC::call_method_void<&Array::shuffle>, varray());
	VC::add_method_record(true, A, Variant::INT, true, "bsearch", VC::call_method<&Array::bsearch>, varray(true), { "value", ANY }, { "before", Variant::BOOL });
	VC::add_method_record(true, A, Variant::INT, true, "bsearch_custom", _call_Array_bsearch_custom, varray(true), { "value", ANY }, { "obj", Variant::OBJECT }, { "func", Variant::STRING }, { "before", Variant::BOOL });
	VC::add_method_record(false, A, Variant::NIL, false, "invert", VC::call_method_void<&Array::invert>, varray());
	VC::add_method_record(true, A, Variant::ARRAY, true, "duplicate", VC::call_method<&Array::duplicate>, varray(false), { "deep", Variant::BOOL });
	VC::add_method_record(true, A, Variant::ARRAY, true, "slice", VC::call_method<&Array::slice>, varray(1, false), { "begin", Variant::INT }, { "end", Variant::INT }, { "step", Variant::INT }, { "deep", Variant::BOOL });
	VC::add_method_record(true, A, ANY, true, "max", VC::call_method<&Array::max>, varray());
	VC::add_method_record(true, A, ANY, true, "min", VC::call_method<&Array::min>, varray());
}
