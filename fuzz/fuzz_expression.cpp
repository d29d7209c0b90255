// Feeds arbitrary text to the expression parser and runs every expression
// that parses, twice, over a few inputs and a base object, with failures
// kept quiet. A parse or an execution that fails must say why; one that
// parses must leave a tree.

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/math/expression.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

// The base object of the executions: a property and two methods.
class FuzzExpressionBase : public Reference {
	QNCLASS(FuzzExpressionBase, Reference);

public:
	int value = 3;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	int twice(int p_n) const { return p_n * 2; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_value", "value"), &FuzzExpressionBase::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &FuzzExpressionBase::get_value);
		ClassDB::bind_method(D_METHOD("twice", "n"), &FuzzExpressionBase::twice);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static Ref<FuzzExpressionBase> base;
	static Array inputs;
	static Vector<String> input_names;
	if (base.is_null()) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		ClassDB::register_class<Expression>();
		ClassDB::register_class<FuzzExpressionBase>();
		base.instance();

		Dictionary d;
		d["k"] = 1;
		inputs.push_back(1);
		inputs.push_back(2.5);
		inputs.push_back("text");
		inputs.push_back(Variant(inputs.duplicate()));
		inputs.push_back(d);
		for (const char *name : { "x", "a", "b", "c", "d" }) {
			input_names.push_back(name);
		}
	}

	if (p_size > 16384) {
		return 0;
	}

	// Each byte one character, so every code below 256 (NUL included, which
	// ends the text for the tokenizer) is reached.
	String text;
	text.resize(int(p_size) + 1);
	CharType *w = text.ptrw();
	for (size_t i = 0; i < p_size; i++) {
		w[i] = CharType(p_data[i]);
	}
	w[p_size] = 0;

	Ref<Expression> expr;
	expr.instance();
	const Error err = expr->parse(text, (p_size & 1) ? input_names : Vector<String>());
	if (err != OK) {
		FUZZ_CHECK(err == ERR_INVALID_PARAMETER);
		FUZZ_CHECK(!expr->get_error_text().empty());
		FUZZ_CHECK(expr->get_root() == nullptr);
		return 0;
	}
	FUZZ_CHECK(expr->get_root() != nullptr);

	for (int run = 0; run < 2; run++) {
		expr->execute(inputs, (p_size & 2) ? base.ptr() : nullptr, false);
		if (expr->has_execute_failed()) {
			FUZZ_CHECK(!expr->get_error_text().empty());
		}
	}
	return 0;
}
