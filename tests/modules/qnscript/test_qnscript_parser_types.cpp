#include "core/class_db.h"
#include "core/resource.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_parser.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

namespace {

typedef QNScriptParser P;
typedef P::DataType DT;

DT builtin(Variant::Type p_type) {
	DT t;
	t.has_type = true;
	t.kind = DT::BUILTIN;
	t.builtin_type = p_type;
	return t;
}

DT native(const char *p_class) {
	DT t;
	t.has_type = true;
	t.kind = DT::NATIVE;
	t.builtin_type = Variant::OBJECT;
	t.native_type = p_class;
	return t;
}

DT inner(P::ClassNode *p_class) {
	DT t;
	t.has_type = true;
	t.kind = DT::CLASS;
	t.class_type = p_class;
	return t;
}

class QNScriptParserTypes : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ClassDB::register_class<Reference>();
		ClassDB::register_class<Resource>();
	}
	P parser;
};

TEST_F(QNScriptParserTypes, BuiltinCompatibility) {
	struct Case {
		DT container;
		DT expression;
		bool strict;
		bool implicit;
	};
	const Case cases[] = {
		{ builtin(Variant::INT), builtin(Variant::INT), true, true },
		{ builtin(Variant::REAL), builtin(Variant::INT), false, true },
		{ builtin(Variant::INT), builtin(Variant::STRING), false, false },
		{ builtin(Variant::OBJECT), native("Resource"), true, true },
		// Null against a built-in Object place takes the built-in rule.
		{ builtin(Variant::OBJECT), builtin(Variant::NIL), false, Variant::can_convert_strict(Variant::NIL, Variant::OBJECT) },
		{ native("Resource"), builtin(Variant::NIL), true, true },
		{ native("Resource"), builtin(Variant::INT), false, false },
		{ builtin(Variant::INT), native("Resource"), false, false },
		{ DT(), builtin(Variant::INT), true, true },
		{ builtin(Variant::INT), DT(), true, true },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		EXPECT_EQ(parser._is_type_compatible(cases[i].container, cases[i].expression, false), cases[i].strict) << i;
		EXPECT_EQ(parser._is_type_compatible(cases[i].container, cases[i].expression, true), cases[i].implicit) << i;
	}
}

TEST_F(QNScriptParserTypes, ObjectCompatibility) {
	EXPECT_TRUE(parser._is_type_compatible(native("Reference"), native("Resource")));
	EXPECT_FALSE(parser._is_type_compatible(native("Resource"), native("Reference")));
	EXPECT_TRUE(parser._is_type_compatible(native("Object"), native("Resource")));

	P::ClassNode *root = parser.alloc_node<P::ClassNode>();
	root->base_type = native("Resource");
	P::ClassNode *a = parser.alloc_node<P::ClassNode>();
	a->name = "A";
	a->base_type = inner(root);
	P::ClassNode *b = parser.alloc_node<P::ClassNode>();
	b->name = "B";
	b->base_type = inner(a);
	// Inner classes derive through their bases down to the engine class.
	EXPECT_TRUE(parser._is_type_compatible(inner(a), inner(b)));
	EXPECT_FALSE(parser._is_type_compatible(inner(b), inner(a)));
	EXPECT_TRUE(parser._is_type_compatible(native("Reference"), inner(b)));
	EXPECT_FALSE(parser._is_type_compatible(native("Resource"), native("Object")));
	EXPECT_FALSE(parser._is_type_compatible(inner(a), native("Resource")));
	EXPECT_TRUE(parser._is_type_compatible(inner(a), builtin(Variant::NIL)));

	// Completion parses and unchecked parses accept anything.
	parser.set_check_types(false);
	EXPECT_TRUE(parser._is_type_compatible(builtin(Variant::INT), builtin(Variant::STRING)));
	parser.set_check_types(true);

	ErrorCapture errors;
	DT unresolved;
	unresolved.has_type = true;
	EXPECT_FALSE(parser._is_type_compatible(unresolved, builtin(Variant::INT)));
	EXPECT_FALSE(parser._is_type_compatible(builtin(Variant::INT), unresolved));
	const ErrorLines expected = {
		{ "Condition \"p_container.kind == DataType::UNRESOLVED\" is true. Returned: false", "" },
		{ "Condition \"p_expression.kind == DataType::UNRESOLVED\" is true. Returned: false", "" },
	};
	EXPECT_EQ(lines(errors), expected);
}

TEST_F(QNScriptParserTypes, Printing) {
	P::ClassNode *root = parser.alloc_node<P::ClassNode>();
	P::ClassNode *a = parser.alloc_node<P::ClassNode>();
	a->name = "Inner";
	DT meta_native = native("Node");
	meta_native.is_meta_type = true;
	DT meta_class = inner(a);
	meta_class.is_meta_type = true;
	DT unresolved;
	unresolved.has_type = true;
	struct Case {
		DT type;
		const char *text;
	};
	const Case cases[] = {
		{ DT(), "var" },
		{ builtin(Variant::NIL), "null" },
		{ builtin(Variant::INT), "int" },
		{ builtin(Variant::VECTOR2), "Vector2" },
		{ native("Node"), "Node" },
		{ meta_native, "QNScriptNativeClass" },
		{ inner(root), "self" },
		{ inner(a), "Inner" },
		{ meta_class, "QNScript" },
		{ unresolved, "Unresolved" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(c.type.to_string()), c.text);
	}
	ErrorCapture errors;
	EXPECT_TRUE(inner(nullptr).to_string().empty());
	const ErrorLines expected = { { "Condition \"!class_type\" is true. Returned: String()", "" } };
	EXPECT_EQ(lines(errors), expected);
}

TEST_F(QNScriptParserTypes, TypesFromValuesAndProperties) {
	DT t = parser._type_from_variant(Vector2(1, 2));
	EXPECT_TRUE(t.has_type && t.is_constant);
	EXPECT_EQ(t.kind, DT::BUILTIN);
	EXPECT_EQ(t.builtin_type, Variant::VECTOR2);
	t = parser._type_from_variant(Variant((Object *)nullptr));
	EXPECT_FALSE(t.has_type);
	Ref<Resource> res;
	res.instance();
	t = parser._type_from_variant(Variant(RefPtr(res)));
	EXPECT_EQ(t.kind, DT::NATIVE);
	EXPECT_EQ(u8(t.native_type), "Resource");

	PropertyInfo nil_prop;
	EXPECT_FALSE(parser._type_from_property(nil_prop, true).has_type);
	t = parser._type_from_property(nil_prop, false);
	EXPECT_TRUE(t.has_type);
	EXPECT_EQ(t.kind, DT::BUILTIN);
	EXPECT_EQ(t.builtin_type, Variant::NIL);
	nil_prop.usage |= 524288;
	EXPECT_FALSE(parser._type_from_property(nil_prop, false).has_type);
	PropertyInfo obj(Variant::OBJECT, "o");
	t = parser._type_from_property(obj);
	EXPECT_EQ(t.kind, DT::NATIVE);
	EXPECT_EQ(u8(t.native_type), "Object");
	obj.class_name = "Node";
	EXPECT_EQ(u8(parser._type_from_property(obj).native_type), "Node");
}

TEST_F(QNScriptParserTypes, ScriptValuesAndTheClassNamesTheyRecorded) {
	ClassDB::register_class<QNScript>();
	Ref<QNScript> s;
	s.instance();
	s->set_path("res://enemy.qn");
	DT t = parser._type_from_variant(Variant(RefPtr(s)));
	EXPECT_TRUE(t.has_type && t.is_constant && t.is_meta_type);
	EXPECT_EQ(t.kind, DT::QNSCRIPT);
	EXPECT_EQ(t.script_type.ptr(), s.ptr());
	EXPECT_EQ(t.native_type, s->get_instance_base_type());
	EXPECT_EQ(u8(t.to_string()), "QNScript");

	// Once compiled with a class name, the name is what prints.
	DT instance_type = t;
	instance_type.is_meta_type = false;
	EXPECT_EQ(u8(instance_type.to_string()), "enemy.qn");
	s->name = "Enemy";
	EXPECT_EQ(u8(t.to_string()), "Enemy");
	EXPECT_EQ(u8(instance_type.to_string()), "Enemy");
	// Another language's script has no recorded name.
	DT other = instance_type;
	other.kind = DT::SCRIPT;
	EXPECT_EQ(u8(other.to_string()), "enemy.qn");
}

TEST_F(QNScriptParserTypes, TypesFromRuntimeTypes) {
	EXPECT_FALSE(parser._type_from_qntype(QNScriptDataType()).has_type);
	QNScriptDataType rt;
	rt.has_type = true;
	rt.kind = QNScriptDataType::BUILTIN;
	rt.builtin_type = Variant::VECTOR3;
	DT t = parser._type_from_qntype(rt);
	EXPECT_TRUE(t.has_type);
	EXPECT_EQ(t.kind, DT::BUILTIN);
	EXPECT_EQ(t.builtin_type, Variant::VECTOR3);
	rt.kind = QNScriptDataType::NATIVE;
	rt.native_type = "Node";
	t = parser._type_from_qntype(rt);
	EXPECT_EQ(t.kind, DT::NATIVE);
	EXPECT_EQ(u8(t.native_type), "Node");

	// A script held by plain pointer only (a script's own element) is
	// taken as a counted reference.
	Ref<QNScript> script;
	script.instance();
	rt.kind = QNScriptDataType::QNSCRIPT;
	rt.script_type = script.ptr();
	t = parser._type_from_qntype(rt);
	EXPECT_EQ(t.kind, DT::QNSCRIPT);
	EXPECT_EQ(t.script_type.ptr(), script.ptr());
	EXPECT_EQ(script->reference_get_count(), 2);

	rt = QNScriptDataType();
	rt.has_type = true;
	ErrorCapture cap;
	t = parser._type_from_qntype(rt);
	EXPECT_TRUE(t.has_type);
	EXPECT_EQ(t.kind, DT::UNRESOLVED);
	ASSERT_EQ(cap.records.size(), 1u);
	EXPECT_EQ(cap.records[0].error, "Uninitialized datatype. Please report a bug.");
}

TEST_F(QNScriptParserTypes, OperationTypes) {
	typedef P::OperatorNode O;
	EXPECT_EQ(P::_get_variant_operation(O::OP_ASSIGN_SHIFT_RIGHT), Variant::OP_SHIFT_RIGHT);
	EXPECT_EQ(P::_get_variant_operation(O::OP_SUB), Variant::OP_SUBTRACT);
	EXPECT_EQ(P::_get_variant_operation(O::OP_NEG), Variant::OP_NEGATE);
	EXPECT_EQ(P::_get_variant_operation(O::OP_MOD), Variant::OP_MODULE);
	EXPECT_EQ(P::_get_variant_operation(O::OP_ASSIGN), Variant::OP_MAX);
	EXPECT_EQ(P::_get_variant_operation(O::OP_TERNARY_IF), Variant::OP_MAX);

	struct Case {
		Variant::Operator op;
		DT a;
		DT b;
		bool valid;
		Variant::Type result;
	};
	const Case cases[] = {
		// Division and modulo work on the samples 1 and 1.0.
		{ Variant::OP_DIVIDE, builtin(Variant::INT), builtin(Variant::INT), true, Variant::INT },
		{ Variant::OP_MODULE, builtin(Variant::INT), builtin(Variant::INT), true, Variant::INT },
		{ Variant::OP_ADD, builtin(Variant::INT), builtin(Variant::REAL), true, Variant::REAL },
		{ Variant::OP_MODULE, builtin(Variant::STRING), builtin(Variant::INT), true, Variant::STRING },
		{ Variant::OP_ADD, builtin(Variant::STRING), builtin(Variant::INT), false, Variant::NIL },
		{ Variant::OP_EQUAL, native("Node"), native("Node"), true, Variant::BOOL },
		{ Variant::OP_MULTIPLY, builtin(Variant::VECTOR2), builtin(Variant::REAL), true, Variant::VECTOR2 },
	};
	for (const Case &c : cases) {
		bool valid = !c.valid;
		const DT t = parser._get_operation_type(c.op, c.a, c.b, valid);
		EXPECT_EQ(valid, c.valid) << c.op;
		EXPECT_EQ(t.has_type, c.valid) << c.op;
		if (c.valid) {
			EXPECT_EQ(t.builtin_type, c.result) << c.op;
		}
	}
	bool valid = false;
	EXPECT_FALSE(parser._get_operation_type(Variant::OP_ADD, DT(), builtin(Variant::INT), valid).has_type);
	EXPECT_TRUE(valid);
}

TEST_F(QNScriptParserTypes, DefaultValues) {
	P::Node *n = parser._get_default_value_for_type(builtin(Variant::VECTOR2), 7);
	ASSERT_EQ(n->type, P::Node::TYPE_CONSTANT);
	EXPECT_EQ(n->line, 7);
	EXPECT_EQ(static_cast<P::ConstantNode *>(n)->value, Variant(Vector2()));
	EXPECT_FALSE(n->get_datatype().has_type);
	n = parser._get_default_value_for_type(builtin(Variant::STRING), 1);
	EXPECT_EQ(static_cast<P::ConstantNode *>(n)->value.get_type(), Variant::STRING);
	EXPECT_EQ(parser._get_default_value_for_type(builtin(Variant::ARRAY), 1)->type, P::Node::TYPE_ARRAY);
	EXPECT_EQ(parser._get_default_value_for_type(builtin(Variant::DICTIONARY), 1)->type, P::Node::TYPE_DICTIONARY);
	const DT nulls[] = { DT(), native("Node"), builtin(Variant::OBJECT), builtin(Variant::NIL) };
	for (const DT &t : nulls) {
		n = parser._get_default_value_for_type(t, 1);
		ASSERT_EQ(n->type, P::Node::TYPE_CONSTANT);
		EXPECT_EQ(static_cast<P::ConstantNode *>(n)->value.get_type(), Variant::NIL);
	}
}

} // namespace
