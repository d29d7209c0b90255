#ifndef TEST_BINDINGS_H
#define TEST_BINDINGS_H

// Checks of a class's script interface against the table of its bound
// methods, as the class's interface lists them.

#include "core/class_db.h"
#include "core/list.h"
#include "core/method_bind.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One bound method: its name, its argument names in order and the defaults
// of its trailing arguments in order.
struct BoundMethod {
	enum Constness {
		ANY, // Not part of the interface's table.
		CONST,
		NOT_CONST,
	};

	const char *name;
	std::vector<std::string> args;
	std::vector<Variant> defaults;
	Constness constness = ANY;
};

// A default as "type text", so that 0 and 0.0, or false and null, differ.
inline std::string bound_default_text(const Variant &p_value) {
	return u8(Variant::get_type_name(p_value.get_type())) + " " + text(p_value);
}

// The class's own bound methods (the virtual methods for scripts left out)
// against p_expected: each one's argument names, defaults and, where given,
// whether it is const; with p_in_order also that they are exactly these, in
// registration order.
inline void expect_bound_methods(const char *p_class, const std::vector<BoundMethod> &p_expected, bool p_in_order = true) {
	List<MethodInfo> methods;
	ClassDB::get_method_list(p_class, &methods, true);
	std::vector<std::string> bound;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		if (ClassDB::get_method(p_class, E->get().name)) {
			bound.push_back(u8(E->get().name));
		}
	}

	std::vector<std::string> expected_names;
	for (const BoundMethod &m : p_expected) {
		SCOPED_TRACE(std::string(p_class) + "." + m.name);
		expected_names.push_back(m.name);
		MethodBind *bind = ClassDB::get_method(p_class, m.name);
		if (!bind) {
			ADD_FAILURE() << "not bound";
			continue;
		}
		std::vector<std::string> args;
		for (int i = 0; i < bind->get_argument_count(); i++) {
			args.push_back(u8(bind->get_argument_info(i).name));
		}
		EXPECT_EQ(args, m.args);

		std::vector<std::string> defaults;
		for (int i = bind->get_argument_count() - bind->get_default_argument_count(); i < bind->get_argument_count(); i++) {
			defaults.push_back(bound_default_text(bind->get_default_argument(i)));
		}
		std::vector<std::string> expected_defaults;
		for (const Variant &d : m.defaults) {
			expected_defaults.push_back(bound_default_text(d));
		}
		EXPECT_EQ(defaults, expected_defaults);

		if (m.constness != BoundMethod::ANY) {
			EXPECT_EQ(bind->is_const(), m.constness == BoundMethod::CONST);
		}
	}
	if (p_in_order) {
		EXPECT_EQ(bound, expected_names) << p_class;
	} else {
		EXPECT_EQ(bound.size(), expected_names.size()) << p_class;
	}
}

#endif // TEST_BINDINGS_H
