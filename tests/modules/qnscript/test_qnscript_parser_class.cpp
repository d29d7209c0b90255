#include "core/image.h"
#include "modules/qnscript/qnscript.h"
#include "tests/modules/qnscript/qnscript_parser_test_utils.h"
#include "tests/modules/qnscript/qnscript_test_utils.h"

#include <gtest/gtest.h>

namespace {

using namespace qnparser_test;

// The language's global names (engine classes among them) are what a class
// body's constant expressions and bare base names resolve against.
class QNScriptParserClass : public qnscript_test::QNScriptTest {
protected:
	void SetUp() override {
		ClassDB::register_class<Reference>();
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Image>();
		QNScriptTest::SetUp();
		lang->init();
	}
};

struct Case {
	const char *source;
	const char *expected;
};

void expect_outcomes(const Case *p_cases, size_t p_count) {
	for (size_t i = 0; i < p_count; i++) {
		ScriptParse p(p_cases[i].source);
		EXPECT_EQ(p.outcome(), p_cases[i].expected) << p_cases[i].source;
	}
}

TEST_F(QNScriptParserClass, DeclarationsLandInTheClass) {
	const Case cases[] = {
		{ "", "{}" },
		{ "\"a string alone is a comment\"\npass\n", "{}" },
		{ "tool\nclass_name Foo, \"icon.png\"\nextends Reference\n", "tool class_name Foo extends Reference {}" },
		{ "var a: int = 5 setget set_a, get_a\nvar b := 2.5\nvar c setget , get_c\nvar d setget set_d\nfunc set_a(v):\n\tpass\nfunc get_a():\n\tpass\nfunc get_c():\n\tpass\nfunc set_d(v):\n\tpass\n",
		    "{var a: int = 5 setget set_a,get_a; var b: float = f2.5; var c setget ,get_c; var d setget set_d,; func set_a(v) {}; func get_a() {}; func get_c() {}; func set_d(v) {}}" },
		{ "const K = 3\nconst T: int = K + 1\nconst U := \"u\"\n", "{const K: int = 3; const T: int = 4; const U: String = \"u\"}" },
		{ "enum {X, Y = 5, Z}\nenum Named {P, Q = 4, P}\n",
		    "{const Named: Dictionary = Dictionary{P:5, Q:4}; const X: int = 0; const Y: int = 5; const Z: int = 6}" },
		{ "signal s(a,\n\tb,)\nsignal t\nsignal u()\n", "{signal s(a, b); signal t(); signal u()}" },
		{ "remote var r\nmaster func m():\n\tpass\npuppetsync var p\n", "{var r rpc1; var p rpc6; func m() rpc2 {}}" },
		{ "class A:\n\tvar x = 1\n\tclass B extends A:\n\t\tfunc f():\n\t\t\treturn x\nvar after = 2\n",
		    "{var after = 2; class A {var x = 1; class B extends A {func f() {return(x)}}}}" },
	};
	expect_outcomes(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(QNScriptParserClass, StatementErrorsStopTheParse) {
	const Case cases[] = {
		{ "1", "1:2: Unexpected constant of type: int" },
		{ "\"doc\"\nfoo", "2:1: Unexpected token: Identifier:foo" },
		{ "if", "1:1: Unexpected token: if" },
		{ "class A:\n    class_name B", "2:5: \"class_name\" is only valid for the main class namespace." },
		{ "class_name A\nclass_name B", "2:1: \"class_name\" can only be present once per script." },
		{ "class_name A \"icon.png\"", "1:23: The class icon must be separated by a comma." },
		{ "class_name A, 5", "1:16: The optional parameter after \"class_name\" must be a string constant file path to an icon." },
		{ "class_name Reference", "1:1: The class \"Reference\" shadows a native class." },
		{ "class_name 5", "1:1: \"class_name\" syntax: \"class_name <UniqueName>\"" },
		{ "tool\ntool", "2:1: The \"tool\" keyword can only be present once per script." },
		{ "onready func f():\n    pass", "1:9: Expected \"var\"." },
		{ "static var a", "1:8: Expected \"func\"." },
		{ "class 5:", "1:1: \"class\" syntax: \"class <Name>:\" or \"class <Name> extends <BaseClass>:\"" },
		{ "class Reference:\n    pass", "1:16: The class \"Reference\" shadows a native class." },
		{ "const A = 1\nclass A:\n    pass", "2:8: A constant named \"A\" already exists in the outer class scope (at line1)." },
		{ "class A:\n    pass\nclass A:\n    pass", "3:8: Another class named \"A\" already exists in this scope (at line 1)." },
		{ "var a\nclass B:\n    class a:\n        pass", "3:12: A variable named \"a\" already exists in the outer class scope (at line 1)." },
		{ "class A\n", "1:7: ':' expected at end of line." },
		{ "var 5", "1:6: Expected an identifier for the member variable name." },
		{ "const a = 1\nvar a", "2:5: A constant named \"a\" already exists in this class (at line: 1)." },
		{ "var a\nvar a", "2:5: Variable \"a\" already exists in this class (at line: 1)." },
		{ "class a:\n    pass\nvar a", "3:5: A class named \"a\" already exists in this class (at line 1)." },
		{ "var a: 5", "1:9: Expected a type for the class variable." },
		{ "var n = get_node(\"x\")\n", "2:1: Use \"onready var n = get_node(...)\" instead." },
		{ "var a setget\n", "2:1: Expected an identifier for the setter function after \"setget\"." },
		{ "var a setget s,\n", "2:1: Expected an identifier for the getter function after \",\"." },
		{ "var a b", "1:7: Expected end of statement (\"var\"), got Identifier (\"b\") instead." },
		{ "const 5 = 1", "1:8: Expected an identifier for the constant." },
		{ "var a\nconst a = 1", "2:7: A variable named \"a\" already exists in this class (at line 1)." },
		{ "const a = 1\nconst a = 2", "2:7: Constant \"a\" already exists in this class (at line 1)." },
		{ "const a: 5 = 1", "1:11: Expected a type for the class constant." },
		{ "const a 1", "1:10: Constants must be assigned immediately." },
		{ "const a = b\n", "1:1: Expected a constant expression." },
		{ "const a = 1 2", "1:14: Expected end of statement (\"const\"), got Constant instead." },
		{ "enum {A, B = 1.5}", "1:17: Expected an integer value for \"enum\"." },
		{ "enum {A B}", "1:9: Unexpected identifier." },
		{ "enum {1}", "1:8: Unexpected Constant, expected an identifier." },
		{ "enum X A", "1:8: Expected \"{\" in the enum declaration." },
		{ "const A = 1\nenum {A}", "2:8: A constant named \"A\" already exists in this class (at line 1)." },
		{ "var E\nenum E {A}", "2:6: A variable named \"E\" already exists in this class (at line 1)." },
		{ "signal 5", "1:9: Expected an identifier after \"signal\"." },
		{ "signal s\nsignal s", "2:8: The signal \"s\" already exists in this class (at line: 1)." },
		{ "signal s(a b)", "1:12: Expected \",\" or \")\" after a \"signal\" parameter identifier." },
		{ "signal s(5)", "1:11: Expected an identifier in a \"signal\" argument." },
		{ "signal s x", "1:10: Expected end of statement (\"signal\"), got Identifier (\"x\") instead." },
		{ "remote export var a", "1:8: Expected \"var\" or \"func\"." },
		{ "export(int) remote func f():\n    pass", "1:20: Expected \"var\"." },
	};
	expect_outcomes(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(QNScriptParserClass, EndOfFileInsideAnEnum) {
	ScriptParse p("enum {A,");
	EXPECT_EQ(u8(p.parser.get_error()), "Unexpected end of file.");
	EXPECT_EQ(p.parser.get_error_line(), 1);
}

TEST_F(QNScriptParserClass, BareNameRecordsACompletionPoint) {
	ScriptParse p("var a\nfoo");
	EXPECT_EQ(p.outcome(), "2:1: Unexpected token: Identifier:foo");
	EXPECT_EQ(p.parser.get_completion_type(), P::COMPLETION_IDENTIFIER);
	EXPECT_EQ(p.parser.get_completion_line(), 2);
	EXPECT_EQ(p.parser.get_completion_class(), p.root());
	EXPECT_FALSE(p.parser.get_completion_identifier_is_function());
}

TEST_F(QNScriptParserClass, InitialAssignmentsGoToInitializerOrReady) {
	ScriptParse p("var a = 1\nonready var b = str(\"x\")\nvar c: int\nonready var d\nexport var e = 2.5\n");
	ASSERT_EQ(p.outcome(), "{var a = 1; var b = \"x\"; var c: int; var d; var e = f2.5}");
	EXPECT_EQ(show(p.root()->initializer), "{INIT_ASSIGN(a, 1); INIT_ASSIGN(c, 0); INIT_ASSIGN(d, null); INIT_ASSIGN(e, f2.5)}");
	EXPECT_EQ(show(p.root()->ready), "{INIT_ASSIGN(b, \"x\")}");
	// A written value is preceded by the line of its "=".
	const Vector<P::Node *> &init = p.root()->initializer->statements;
	ASSERT_EQ(init.size(), 6);
	EXPECT_EQ(init[0]->type, P::Node::TYPE_NEWLINE);
	EXPECT_EQ(init[0]->line, 1);
	EXPECT_EQ(init[2]->type, P::Node::TYPE_OPERATOR);
	EXPECT_EQ(p.root()->variables[0].initial_assignment, init[1]);
	EXPECT_EQ(p.root()->variables[1].line, 2);
}

TEST_F(QNScriptParserClass, InnerClassBodiesEndAtTheirDedent) {
	ScriptParse p("class A:\n\tclass B:\n\t\tvar x\n\tvar y\nvar z\n");
	ASSERT_EQ(p.outcome(), "{var z; class A {var y; class B {var x}}}");
	const P::ClassNode *a = p.root()->subclasses[0];
	const P::ClassNode *b = a->subclasses[0];
	EXPECT_EQ(a->owner, p.root());
	EXPECT_EQ(b->owner, a);
	EXPECT_EQ(b->end_line, 4);
	EXPECT_EQ(a->end_line, 5);
	EXPECT_EQ(p.root()->end_line, 6);
	EXPECT_EQ(a->initializer->parent_class, a);
}

TEST_F(QNScriptParserClass, SafeLinesTakeClassLevelDeclarations) {
	P parser;
	Set<int> safe;
	ASSERT_EQ(parser.parse("class_name Foo\nextends Reference\nvar a\nsignal s\n", "res://", false, "res://a.qn", false, &safe), OK);
	EXPECT_TRUE(safe.has(1));
	EXPECT_TRUE(safe.has(2));
	// The member checks mark member lines too.
	EXPECT_TRUE(safe.has(3));
	EXPECT_TRUE(safe.has(4));
}

TEST_F(QNScriptParserClass, NameClashWarnings) {
	ScriptParse p("func f():\n\tpass\nstatic func g():\n\tpass\nvar f\nvar g\nslave func h():\n\tpass\n");
	ASSERT_EQ(p.outcome(), "{var f; var g; func f() {}; func h() rpc3 {}; static func g() {}}");
	EXPECT_EQ(p.warnings(), (std::vector<std::string>{ "VARIABLE_CONFLICTS_FUNCTION@5 f", "VARIABLE_CONFLICTS_FUNCTION@6 g", "DEPRECATED_KEYWORD@7 slave puppet" }));
}

TEST_F(QNScriptParserClass, AutoloadSingletonConflictsWithClassName) {
	settings->set_setting("autoload/Auto", "*res://auto.qn");
	EXPECT_EQ(ScriptParse("class_name Auto").outcome(), "1:1: The class \"Auto\" conflicts with the AutoLoad singleton of the same name, and is therefore redundant. Remove the class_name declaration to fix this error.");
	settings->set_setting("autoload/Auto", "res://auto.qn");
	EXPECT_EQ(ScriptParse("class_name Auto").outcome(), "class_name Auto {}");
}

TEST_F(QNScriptParserClass, BuiltInScriptsTakeNoClassName) {
	ScriptParse p("class_name Foo", "res://", "res://scene.tscn::3");
	EXPECT_EQ(p.outcome(), "1:1: \"class_name\" isn't allowed in built-in scripts.");
}

// "type/hint/hint string" of the first member's export information.
std::string export_of(const ScriptParse &p_parse) {
	if (p_parse.parser.has_error()) {
		return u8(p_parse.parser.get_error());
	}
	const PropertyInfo &pi = p_parse.root()->variables[0]._export;
	return std::to_string(pi.type) + "/" + std::to_string(pi.hint) + "/" + u8(pi.hint_string);
}

TEST_F(QNScriptParserClass, ExportHints) {
	const Case cases[] = {
		{ "export(int, FLAGS, \"Fire\", \"Water\") var a", "2/8/Fire,Water" },
		{ "export(int, LAYERS_2D_PHYSICS) var a", "2/10/" },
		{ "export(int, LAYERS_3D_NAVIGATION) var a", "2/14/" },
		{ "export(int, \"a<b\", \"c\") var a", "2/3/a&lt;b,c" },
		{ "export(int, 10) var a", "2/1/0,10" },
		{ "export(float, -1, 1, 0.1) var a", "3/1/-1,1,0.1" },
		{ "export(float, EXP, 1, 100) var a", "3/2/1,100" },
		{ "export(float, EXP) var a", "3/2/" },
		{ "export(int, EASE) var a", "2/4/" },
		{ "export(String, \"a<b\", \"c\") var a", "4/3/a&lt;b,c" },
		{ "export(String, DIR) var a", "4/16/" },
		{ "tool\nexport(String, DIR, GLOBAL) var a", "4/18/" },
		{ "export(String, FILE, \"*.png\") var a", "4/15/*.png" },
		{ "tool\nexport(String, FILE, GLOBAL, \"*.png\") var a", "4/17/*.png" },
		{ "export(String, MULTILINE) var a", "4/20/" },
		{ "export(String) var a", "4/0/" },
		{ "export(Color, RGB) var a", "14/22/" },
		{ "export(Color, RGBA) var a", "14/0/" },
		{ "export(Array) var a", "19/0/" },
		{ "export(Array, int, 1, 10) var a", "19/26/2/1:1,10" },
		{ "export(Array, Array, String) var a", "19/26/19:4:" },
		{ "export(Array, Image) var a", "19/26/17/19:Image" },
		{ "export(Image) var a", "17/19/Image" },
		{ "export(int,\n\t10\n\t) onready var a", "2/1/0,10" },
		{ "enum E {ALPHA_ONE, BETA}\nexport(E) var a", "2/3/Alpha One:0,Beta:1" },
		{ "enum E {ALPHA_ONE, BETA}\nexport(E, FLAGS) var a", "2/8/Alpha One,Beta" },
		{ "export(int) remote var a", "2/0/" },
		{ "export(String, DIR, GLOBAL) var a", "Global filesystem hints may only be used in tool scripts." },
		{ "export(String, FILE, GLOBAL) var a", "Global filesystem hints may only be used in tool scripts." },
		{ "export(String, FILE,) var a", "Expected \"GLOBAL\" or string constant with filter." },
		{ "tool\nexport(String, FILE, GLOBAL, 1) var a", "Expected string constant with filter." },
		{ "export(String, DIR, 1) var a", "Expected \"GLOBAL\" after comma in the directory hint." },
		{ "export(String, MULTILINE, 1) var a", "Expected \")\" in the hint." },
		{ "export(String, 5) var a", "Expected \")\" or \",\" after the export hint." },
		{ "export(Color, HSV) var a", "Color type hint expects RGB or RGBA as hints." },
		{ "export(Vector2, 1) var a", "Type \"Vector2\" can't take hints." },
		{ "export(Object) var a", "Can't export raw object type." },
		{ "export(5) var a", "Expected type for export." },
		{ "export(Reference) var a", "The export hint isn't a resource type." },
		{ "export(a + 1) var a", "Expected a constant expression." },
		{ "enum E {A}\nexport(E, 1) var a", "Expected \"FLAGS\" after comma." },
		{ "export(int, FLAGS, 5) var a", "Expected a string constant in the named bit flags hint." },
		{ "export(int, FLAGS, \"a\" 1) var a", "Expected \")\" or \",\" in the named bit flags hint." },
		{ "export(int, FLAGS 1) var a", "Expected \",\" in the bit flags hint." },
		{ "export(int, \"a\" \"b\") var a", "Expected \")\" or \",\" in the enumeration hint." },
		{ "export(int, LAYERS_3D_RENDER, 1) var a", "Expected \")\" in the layers 3D render hint." },
		{ "export(int, EASE, 1) var a", "Expected \")\" in the hint." },
		{ "export(float, EXP 1) var a", "Expected \")\" or \",\" in the exponential range hint." },
		{ "export(float, x) var a", "Expected a range in the numeric hint." },
		{ "export(float, 1 2) var a", "Expected \",\" or \")\" in the numeric range hint." },
		{ "export(float, 1,) var a", "Expected a number as upper bound in the numeric range hint." },
		{ "export(float, 1, 2,) var a", "Expected a number as step in the numeric range hint." },
		{ "export(float, 1, 2, 3, 4) var a", "Expected \")\" or \",\" after the export hint." },
		{ "export(int)\nvar a", "Expected \"var\", \"onready\", \"remote\", \"master\", \"puppet\", \"sync\", \"remotesync\", \"mastersync\", \"puppetsync\"." },
		{ "export func f():\n\tpass", "Expected \"var\", \"onready\", \"remote\", \"master\", \"puppet\", \"sync\", \"remotesync\", \"mastersync\", \"puppetsync\"." },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(export_of(ScriptParse(c.source)), c.expected) << c.source;
	}
}

TEST_F(QNScriptParserClass, FlaglessFlagsHintWarnsAtMostOnce) {
	ErrorCapture capture;
	EXPECT_EQ(export_of(ScriptParse("export(int, FLAGS) var a")), "2/0/");
	EXPECT_EQ(export_of(ScriptParse("export(int, FLAGS) var b")), "2/0/");
	// Once per process: an earlier test may already have used it up.
	ASSERT_LE(capture.count(), 1u);
	for (const ErrorRecord &r : capture.records) {
		EXPECT_EQ(r.error, "This method has been deprecated and will be removed in the future.");
		EXPECT_EQ(r.message, "Exporting bit flags hint requires string constants.");
		EXPECT_EQ(r.function, "_parse_class");
		EXPECT_EQ(r.type, ERR_HANDLER_WARNING);
	}
}

TEST_F(QNScriptParserClass, ExportedMembers) {
	ScriptParse typed("export var a = 5\nexport var b: Image\nexport var c: float = 2\nexport(int) var d = 1.5\nexport(int) var e: float = 1.5\nremotesync func f():\n\tpass\n");
	ASSERT_FALSE(typed.parser.has_error()) << u8(typed.parser.get_error());
	const Vector<P::ClassNode::Member> &vars = typed.root()->variables;
	EXPECT_EQ(vars[0]._export.type, Variant::INT);
	EXPECT_EQ(vars[0]._export.usage, uint32_t(PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_SCRIPT_VARIABLE));
	EXPECT_EQ(u8(vars[0]._export.name), "a");
	EXPECT_EQ(vars[0].default_value, Variant(5));
	EXPECT_EQ(vars[1]._export.type, Variant::OBJECT);
	EXPECT_EQ(vars[1]._export.hint, PROPERTY_HINT_RESOURCE_TYPE);
	EXPECT_EQ(u8(vars[1]._export.hint_string), "Image");
	EXPECT_EQ(u8(vars[1]._export.class_name), "Image");
	EXPECT_EQ(vars[2]._export.type, Variant::REAL);
	EXPECT_EQ(vars[2].default_value.get_type(), Variant::INT);
	// The value is kept as written, not converted.
	EXPECT_EQ(vars[3].default_value, Variant(1.5));
	EXPECT_EQ(vars[4].default_value, Variant(1.5));
	// Only the untyped member warns.
	EXPECT_EQ(typed.warnings(), (std::vector<std::string>{ "EXPORT_HINT_TYPE_MISTMATCH@4 float int" }));
	// A plain member has no export information.
	ScriptParse plain("var p = 3");
	EXPECT_EQ(plain.root()->variables[0]._export.type, Variant::NIL);
	EXPECT_EQ(plain.root()->variables[0].default_value, Variant());
	ScriptParse typed_plain("var p: int = 3");
	EXPECT_EQ(typed_plain.root()->variables[0].default_value, Variant(3));

	const Case errors[] = {
		{ "export var a", "1:13: Type-less export needs a constant expression assigned to infer type." },
		{ "export var a = null", "1:20: Can't accept a null constant expression for inferring export type." },
		{ "export var a = b", "1:17: Type-less export needs a constant expression assigned to infer type." },
		{ "\nexport var a: Reference = null", "2:25: Invalid export type. Only built-in and native resource types can be exported." },
		{ "export(Vector2) var a = 5", "1:26: Can't convert the provided value to the export type." },
	};
	expect_outcomes(errors, sizeof(errors) / sizeof(errors[0]));
}

} // namespace
