#include "scene/property_utils.h"

#include "tests/scene/scene_test_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(PropertyUtils, ValuesDifferBeyondTheFloatTolerance) {
	struct Case {
		Variant a;
		Variant b;
		bool different;
	};
	Object *obj = memnew(Object);
	const Case cases[] = {
		{ 1.0, 1.000001, false },
		{ 0.0, 0.000009, false },
		{ 0.0, 0.00002, true },
		{ 100000.0, 100000.5, false },
		{ 100000.0, 100002.0, true },
		{ 1, 1.0, true },
		{ 1, 1, false },
		{ Variant(static_cast<Object *>(nullptr)), Variant(), false },
		{ Variant(obj), Variant(), true },
		{ "a", "a", false },
		{ "a", "b", true },
	};
	for (const Case &k : cases) {
		EXPECT_EQ(PropertyUtils::is_property_value_different(k.a, k.b), k.different) << text(k.a) << " / " << text(k.b);
	}
	Array x;
	x.push_back(1);
	Array y;
	y.push_back(1);
	EXPECT_FALSE(PropertyUtils::is_property_value_different(x, y)); // Deep.
	y.push_back(2);
	EXPECT_TRUE(PropertyUtils::is_property_value_different(x, y));

	// A freed object equals nil.
	Variant freed = obj;
	memdelete(obj);
	EXPECT_FALSE(PropertyUtils::is_property_value_different(freed, Variant()));
}

TEST(PropertyUtils, DefaultsFromTheScriptThenTheClass) {
	Node *n = named("N");
	bool valid = false;
	bool class_default = false;
	Variant v = PropertyUtils::get_property_default_value(n, "process_priority", &valid, nullptr, false, nullptr, &class_default);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(class_default);
	EXPECT_EQ(v.get_type(), Variant::INT);
	EXPECT_EQ(int(v), 0);

	Ref<SceneTestScript> script;
	script.instance();
	script->defaults["speed"] = 4.5;
	script->defaults["process_priority"] = 9;
	n->set_script(RefPtr(script));
	v = PropertyUtils::get_property_default_value(n, "speed", &valid, nullptr, true, nullptr, &class_default);
	EXPECT_TRUE(valid);
	EXPECT_FALSE(class_default);
	EXPECT_EQ(double(v), 4.5);
	v = PropertyUtils::get_property_default_value(n, "process_priority", &valid);
	EXPECT_EQ(int(v), 9);

	struct Indexed {
		const char *name;
		bool valid;
	};
	const Indexed indexed[] = {
		{ "items/3", true },
		{ "items/x", false },
		{ "items/", false },
		{ "unknown", false },
		{ "a/b/12", true },
	};
	for (const Indexed &k : indexed) {
		v = PropertyUtils::get_property_default_value(n, k.name, &valid, nullptr, false, nullptr, &class_default);
		EXPECT_EQ(v.get_type(), Variant::NIL) << k.name;
		EXPECT_EQ(valid, k.valid) << k.name;
		EXPECT_TRUE(class_default) << k.name;
	}
	memdelete(n);
}

} // namespace
