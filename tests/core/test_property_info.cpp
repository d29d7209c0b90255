#include "core/array.h"
#include "core/dictionary.h"
#include "core/property_info.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PropertyInfoTest : public ::testing::Test {};

void expect_same(const PropertyInfo &p_a, const PropertyInfo &p_b) {
	EXPECT_EQ(p_a.type, p_b.type);
	EXPECT_EQ(u8(p_a.name), u8(p_b.name));
	EXPECT_EQ(p_a.class_name, p_b.class_name);
	EXPECT_EQ(p_a.hint, p_b.hint);
	EXPECT_EQ(u8(p_a.hint_string), u8(p_b.hint_string));
	EXPECT_EQ(p_a.usage, p_b.usage);
}

std::vector<std::string> keys_of(const Dictionary &p_dict) {
	std::vector<std::string> keys;
	for (int i = 0; i < p_dict.size(); i++) {
		keys.push_back(u8(p_dict.get_key_at_index(i)));
	}
	return keys;
}

TEST_F(PropertyInfoTest, ConstructorsAndTheResourceTypeRule) {
	PropertyInfo def;
	EXPECT_EQ(def.type, Variant::NIL);
	EXPECT_EQ(u8(def.name), "");
	EXPECT_EQ(def.class_name, StringName());
	EXPECT_EQ(def.hint, PROPERTY_HINT_NONE);
	EXPECT_EQ(u8(def.hint_string), "");
	EXPECT_EQ(def.usage, 7u);

	// With the resource-type hint the class name comes from the hint text,
	// whatever class name is passed.
	PropertyInfo font(Variant::OBJECT, "font", PROPERTY_HINT_RESOURCE_TYPE, "Font");
	EXPECT_EQ(u8(font.class_name), "Font");
	PropertyInfo tex(Variant::OBJECT, "t", PROPERTY_HINT_RESOURCE_TYPE, "Texture", PROPERTY_USAGE_DEFAULT, "Ignored");
	EXPECT_EQ(u8(tex.class_name), "Texture");

	// Any other hint keeps the class name passed (empty by default).
	PropertyInfo range(Variant::OBJECT, "r", PROPERTY_HINT_RANGE, "Font");
	EXPECT_EQ(range.class_name, StringName());
	PropertyInfo node(Variant::OBJECT, "n", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR, "Node");
	EXPECT_EQ(u8(node.class_name), "Node");
	EXPECT_EQ(node.usage, 5u);

	PropertyInfo by_class(StringName("Node"));
	EXPECT_EQ(by_class.type, Variant::OBJECT);
	EXPECT_EQ(u8(by_class.class_name), "Node");
	EXPECT_EQ(by_class.hint, PROPERTY_HINT_NONE);
	EXPECT_EQ(by_class.usage, 7u);

	// The values that stored lists and scripts rely on.
	EXPECT_EQ(PROPERTY_HINT_KEY_ACCEL, 7);
	EXPECT_EQ(PROPERTY_HINT_SAVE_FILE, 38);
	EXPECT_EQ(PROPERTY_HINT_ENUM_SUGGESTION, 39);
	EXPECT_EQ(PROPERTY_HINT_MAX, 40);
	EXPECT_EQ(PROPERTY_USAGE_DEFAULT_INTL, 71u);
	EXPECT_EQ(PROPERTY_USAGE_ENUM_TYPE, 0x40000u);
	EXPECT_EQ(PROPERTY_USAGE_NIL_MEANS_ANY, 0x80000u);
	EXPECT_EQ(METHOD_FLAG_VARARG, 128u);
	EXPECT_EQ(METHOD_FLAGS_DEFAULT, 1u);
}

TEST_F(PropertyInfoTest, DictionaryFormHasFixedKeysInOrder) {
	PropertyInfo pi(Variant::OBJECT, "font", PROPERTY_HINT_RESOURCE_TYPE, "Font", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_MEANS_ANY);
	Dictionary d = pi;
	EXPECT_EQ(keys_of(d), (std::vector<std::string>{ "name", "class_name", "type", "hint", "hint_string", "usage" }));
	EXPECT_EQ(u8(d["name"]), "font");
	EXPECT_EQ(d["class_name"].get_type(), Variant::STRING);
	EXPECT_EQ(u8(d["class_name"]), "Font");
	EXPECT_EQ(d["type"].get_type(), Variant::INT);
	EXPECT_EQ(int(d["type"]), int(Variant::OBJECT));
	EXPECT_EQ(int(d["hint"]), 19);
	EXPECT_EQ(u8(d["hint_string"]), "Font");
	EXPECT_EQ(d["usage"].get_type(), Variant::INT);
	EXPECT_EQ(int64_t(d["usage"]), 0x80007);

	// An empty class name is the empty text, not NIL.
	Dictionary e = PropertyInfo();
	EXPECT_EQ(e["class_name"].get_type(), Variant::STRING);
	EXPECT_EQ(u8(e["class_name"]), "");

	// Round trip, including a usage of 0 that must not become 7.
	const PropertyInfo samples[] = {
		pi,
		PropertyInfo(Variant::INT, "count", PROPERTY_HINT_RANGE, "1024,4096,1,or_greater", 0),
		PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_ENUM_TYPE, "Image.Format"),
		PropertyInfo(),
	};
	for (const PropertyInfo &s : samples) {
		SCOPED_TRACE(u8(s.name));
		expect_same(PropertyInfo::from_dict(s), s);
	}
}

TEST_F(PropertyInfoTest, FromDictKeepsDefaultsForAbsentKeys) {
	expect_same(PropertyInfo::from_dict(Dictionary()), PropertyInfo());

	// The resource-type rule is not applied: class_name is only what the
	// dictionary says.
	Dictionary d;
	d["hint"] = 19;
	d["hint_string"] = "Texture";
	PropertyInfo pi = PropertyInfo::from_dict(d);
	EXPECT_EQ(pi.hint, PROPERTY_HINT_RESOURCE_TYPE);
	EXPECT_EQ(u8(pi.hint_string), "Texture");
	EXPECT_EQ(pi.class_name, StringName());
	EXPECT_EQ(pi.usage, 7u);

	// Values convert by Variant's rules: a REAL type is cut, a text usage
	// parsed, a usage of 0 kept.
	Dictionary c;
	c["type"] = 2.7;
	c["usage"] = "0";
	c["name"] = 12;
	pi = PropertyInfo::from_dict(c);
	EXPECT_EQ(pi.type, Variant::INT);
	EXPECT_EQ(pi.usage, 0u);
	EXPECT_EQ(u8(pi.name), "12");
}

TEST_F(PropertyInfoTest, MethodInfoConstructors) {
	MethodInfo def;
	EXPECT_EQ(u8(def.name), "");
	EXPECT_EQ(def.flags, 1u);
	EXPECT_EQ(def.id, 0);
	EXPECT_EQ(def.arguments.size(), 0);
	EXPECT_EQ(def.default_arguments.size(), 0);
	EXPECT_EQ(def.return_info.type, Variant::NIL);
	EXPECT_EQ(def.return_info.usage, 7u);

	MethodInfo by_ret(Variant::INT, "get_count");
	EXPECT_EQ(u8(by_ret.name), "get_count");
	EXPECT_EQ(by_ret.return_info.type, Variant::INT);
	EXPECT_EQ(u8(by_ret.return_info.name), "");
	EXPECT_EQ(by_ret.return_info.usage, 7u);
	EXPECT_EQ(by_ret.arguments.size(), 0);

	MethodInfo ret_only(Variant::STRING);
	EXPECT_EQ(u8(ret_only.name), "");
	EXPECT_EQ(ret_only.return_info.type, Variant::STRING);

	PropertyInfo a(Variant::INT, "a"), b(Variant::STRING, "b"), c(Variant::REAL, "c"), d(Variant::BOOL, "d"), e(Variant::NIL, "e");
	MethodInfo five("five", a, b, c, d, e);
	ASSERT_EQ(five.arguments.size(), 5);
	const char *names[] = { "a", "b", "c", "d", "e" };
	int i = 0;
	for (const List<PropertyInfo>::Element *E = five.arguments.front(); E; E = E->next(), i++) {
		EXPECT_EQ(u8(E->get().name), names[i]);
	}
	EXPECT_EQ(five.return_info.type, Variant::NIL);

	PropertyInfo ret_desc(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "Font");
	MethodInfo described(ret_desc, "get_font", a, b);
	EXPECT_EQ(u8(described.return_info.class_name), "Font");
	EXPECT_EQ(described.arguments.size(), 2);
	MethodInfo typed(Variant::BOOL, "check", a, b, c);
	EXPECT_EQ(typed.return_info.type, Variant::BOOL);
	EXPECT_EQ(typed.arguments.size(), 3);

	// A copy is independent of the original.
	MethodInfo copy = five;
	copy.arguments.push_back(a);
	copy.default_arguments.push_back(1);
	EXPECT_EQ(five.arguments.size(), 5);
	EXPECT_EQ(five.default_arguments.size(), 0);
}

TEST_F(PropertyInfoTest, MethodInfoDictionaryRoundTrip) {
	MethodInfo mi(PropertyInfo(Variant::INT, "", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_ENUM_TYPE, "Error"), "connect",
	    PropertyInfo(Variant::STRING, "signal"), PropertyInfo(StringName("Object")));
	mi.default_arguments.push_back(Array());
	mi.default_arguments.push_back(0);
	mi.flags = METHOD_FLAG_NORMAL | METHOD_FLAG_CONST;
	mi.id = 77;

	Dictionary d = mi;
	EXPECT_EQ(keys_of(d), (std::vector<std::string>{ "name", "args", "default_args", "flags", "id", "return" }));
	EXPECT_EQ(int(d["id"]), 77);
	EXPECT_EQ(int(d["flags"]), 9);
	Array args = d["args"];
	ASSERT_EQ(args.size(), 2);
	EXPECT_EQ(args[0].get_type(), Variant::DICTIONARY);
	Array defaults = d["default_args"];
	ASSERT_EQ(defaults.size(), 2);
	EXPECT_EQ(defaults[0].get_type(), Variant::ARRAY);
	EXPECT_EQ(int(defaults[1]), 0);
	EXPECT_EQ(d["return"].get_type(), Variant::DICTIONARY);

	MethodInfo back = MethodInfo::from_dict(d);
	EXPECT_EQ(u8(back.name), "connect");
	EXPECT_EQ(back.id, 0); // never read back
	EXPECT_EQ(back.flags, 9u);
	expect_same(back.return_info, mi.return_info);
	ASSERT_EQ(back.arguments.size(), 2);
	expect_same(back.arguments[0], mi.arguments[0]);
	expect_same(back.arguments[1], mi.arguments[1]);
	ASSERT_EQ(back.default_arguments.size(), 2);
	EXPECT_EQ(back.default_arguments[0].get_type(), Variant::ARRAY);
	EXPECT_EQ(int(back.default_arguments[1]), 0);

	// An argument entry that is not a dictionary describes a NIL argument.
	Dictionary odd;
	Array odd_args;
	odd_args.push_back(5);
	odd["args"] = odd_args;
	MethodInfo from_odd = MethodInfo::from_dict(odd);
	ASSERT_EQ(from_odd.arguments.size(), 1);
	expect_same(from_odd.arguments[0], PropertyInfo());
	EXPECT_EQ(from_odd.flags, 1u);
	EXPECT_EQ(from_odd.return_info.usage, 7u);
}

TEST_F(PropertyInfoTest, ConvertPropertyList) {
	List<PropertyInfo> never;
	EXPECT_EQ(convert_property_list(&never).size(), 0);

	List<PropertyInfo> list;
	list.push_back(PropertyInfo(Variant::INT, "first"));
	list.push_back(PropertyInfo(Variant::NIL, "Node", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_CATEGORY));
	Array arr = convert_property_list(&list);
	ASSERT_EQ(arr.size(), 2);
	Dictionary d0 = arr[0], d1 = arr[1];
	EXPECT_EQ(u8(d0["name"]), "first");
	EXPECT_EQ(u8(d1["name"]), "Node");
	EXPECT_EQ(int(d1["usage"]), 256);
}

} // namespace
