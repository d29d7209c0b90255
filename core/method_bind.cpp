#include "core/method_bind.h"

// Bumped without atomics: binds are made during class registration, which
// runs under the global lock.
static int last_method_id = 0;

const Variant MethodBind::_nil;

MethodBind::MethodBind() {
	method_id = last_method_id++;
}

MethodBind::~MethodBind() {
	if (argument_types) {
		memdelete_arr(argument_types);
	}
}

void MethodBind::_generate_argument_types(int p_count) {
	ERR_FAIL_COND(p_count < 0);
	if (argument_types) {
		memdelete_arr(argument_types);
		argument_types = nullptr;
	}
	argument_count = p_count;
	Variant::Type *argt = memnew_arr(Variant::Type, p_count + 1);
	if (!argt) {
		return; // The allocator reported it; every type then reads as NIL.
	}
	argt[0] = argument_type_at(-1);
	for (int i = 0; i < p_count; i++) {
		argt[i + 1] = argument_type_at(i);
	}
	argument_types = argt;
}

PropertyInfo MethodBind::get_argument_info(int p_argument) const {
	ERR_FAIL_INDEX_V(p_argument, get_argument_count(), PropertyInfo());

	PropertyInfo info = argument_info_at(p_argument);
	if (p_argument < argument_names.size()) {
		info.name = argument_names[p_argument];
	} else {
		info.name = String("arg") + itos(p_argument);
	}
	return info;
}

PropertyInfo MethodBind::get_return_info() const {
	return argument_info_at(-1);
}

void MethodBind::set_default_arguments(const Vector<Variant> &p_defargs) {
	default_arguments = p_defargs;
	default_argument_count = default_arguments.size();
}
