#include "tests/modules/qnscript/qnscript_parser_test_utils.h"
#include "tests/modules/qnscript/qnscript_test_utils.h"

#include <gtest/gtest.h>

namespace {

using namespace qnparser_test;
typedef P::DataType DT;

// Base scripts stand in the resource cache under "res://base.qn" (with an
// inner script "Inner" and the constants LIMIT and Sub), so loading them by
// path finds them without a file.
class QNScriptParserInheritance : public qnscript_test::QNScriptTest {
protected:
	Ref<QNScript> base;
	Ref<QNScript> inner;

	void SetUp() override {
		ClassDB::register_class<Reference>();
		QNScriptTest::SetUp();
		lang->init();

		inner.instance();
		inner->valid = true;
		inner->native = Ref<QNScriptNativeClass>(memnew(QNScriptNativeClass("Reference")));
		base.instance();
		base->valid = true;
		base->native = Ref<QNScriptNativeClass>(memnew(QNScriptNativeClass("Reference")));
		base->subclasses["Inner"] = inner;
		base->constants["LIMIT"] = 7;
		base->constants["Sub"] = Variant(RefPtr(inner));
		base->set_path("res://base.qn");
	}
	void TearDown() override {
		ScriptServer::remove_global_class("Glob");
		ScriptServer::remove_global_class("Me");
		base->set_path("");
		base.unref();
		inner.unref();
		QNScriptTest::TearDown();
	}
};

// Whether one of the captured reports carries the message. Which other
// lines come with it depends on the file access the run has set up.
bool reported(const ErrorCapture &p_capture, const std::string &p_message) {
	for (const ErrorRecord &r : p_capture.records) {
		if (r.message == p_message) {
			return true;
		}
	}
	return false;
}

std::string show_base(const DT &p_type) {
	if (!p_type.has_type) {
		return "none";
	}
	switch (p_type.kind) {
		case DT::NATIVE:
			return "native " + u8(p_type.native_type);
		case DT::CLASS:
			return "class " + u8(p_type.class_type->name);
		case DT::QNSCRIPT:
			return "script " + u8(p_type.native_type);
		default:
			return "?";
	}
}

TEST_F(QNScriptParserInheritance, ClauseForms) {
	struct Case {
		const char *source;
		const char *clause;
	};
	// The names are read in any mix with periods; the base is not known.
	const Case cases[] = {
		{ "extends A B", "extends A.B {}" },
		{ "extends A..B", "extends A.B {}" },
		{ "extends \"res://x.qn\".B.C", "extends \"res://x.qn\" B.C {}" },
		{ "extends Object", "extends Object {}" },
	};
	ErrorCapture capture;
	for (const Case &c : cases) {
		ScriptParse p(c.source);
		EXPECT_EQ(show_class(p.root()), c.clause) << c.source;
	}
	// The path form tries to load its missing file.
	EXPECT_TRUE(reported(capture, "Resource file not found: res://x.qn."));
}

TEST_F(QNScriptParserInheritance, ClauseErrors) {
	const struct {
		const char *source;
		const char *expected;
	} cases[] = {
		{ "extends Reference\nextends Object", "2:1: \"extends\" can only be present once per script." },
		{ "var a\nextends Reference", "2:1: \"extends\" must be used before anything else." },
		{ "enum {A}\nextends Reference", "2:1: \"extends\" must be used before anything else." },
		{ "extends 5", "1:10: \"extends\" constant must be a string." },
		{ "extends (", "1:9: Invalid \"extends\" syntax, expected string constant (path) and/or identifier (parent class)." },
		{ "extends \"res://base.qn\" Foo", "1:25: Expected end of statement (\"extends\"), got Identifier (\"Foo\") instead." },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(ScriptParse(c.source).outcome(), c.expected) << c.source;
	}
	// Signals and static functions may come first.
	EXPECT_EQ(ScriptParse("signal s\nstatic func f():\n\tpass\nextends Reference").outcome(), "extends Reference {signal s(); static func f() {}}");
}

TEST_F(QNScriptParserInheritance, BaseOfEachClass) {
	const struct {
		const char *source;
		const char *root;
		const char *first_inner;
	} cases[] = {
		{ "class A:\n\tpass", "native Reference", "native Reference" },
		{ "extends Object", "native Object", "" },
		{ "extends \"res://base.qn\"", "script Reference", "" },
		{ "extends \"base.qn\"", "script Reference", "" },
		{ "extends \"res://base.qn\".Inner", "script Reference", "" },
		{ "class A extends B:\n\tpass\nclass B:\n\tpass", "native Reference", "class B" },
		{ "class A:\n\tclass X:\n\t\tpass\nclass B extends A.X:\n\tpass", "native Reference", "native Reference" },
		{ "const Base = preload(\"res://base.qn\")\nclass C extends Base.Inner:\n\tpass", "native Reference", "script Reference" },
	};
	for (const auto &c : cases) {
		ScriptParse p(c.source);
		ASSERT_FALSE(p.parser.has_error()) << c.source << ": " << u8(p.parser.get_error());
		EXPECT_EQ(show_base(p.root()->base_type), c.root) << c.source;
		if (*c.first_inner) {
			EXPECT_EQ(show_base(p.root()->subclasses[0]->base_type), c.first_inner) << c.source;
		}
	}

	ScriptParse by_path("extends \"res://base.qn\".Inner");
	EXPECT_EQ(by_path.root()->base_type.script_type, Ref<Script>(inner));
	ScriptParse chain("class A:\n\tclass X:\n\t\tpass\nclass B extends A.X:\n\tpass");
	const P::ClassNode *b = chain.root()->subclasses[1];
	EXPECT_EQ(show_base(b->base_type), "class X");
	EXPECT_EQ(b->base_type.class_type, chain.root()->subclasses[0]->subclasses[0]);
}

TEST_F(QNScriptParserInheritance, GlobalClassesAndAutoloads) {
	ScriptServer::add_global_class("Glob", "Reference", "QNScript", "res://base.qn");
	ScriptParse global("extends Glob.Sub");
	ASSERT_FALSE(global.parser.has_error()) << u8(global.parser.get_error());
	EXPECT_EQ(global.root()->base_type.script_type, Ref<Script>(inner));
	EXPECT_EQ(ScriptParse("extends Glob.Nope").outcome(), "1:18: Couldn't find the subclass: Glob.Nope");
	EXPECT_EQ(ScriptParse("extends Glob.LIMIT").outcome(), "1:19: Constant isn't a class: Glob.LIMIT");

	settings->set_setting("autoload/Auto", "*base.qn");
	ScriptParse autoload("extends Auto.Inner");
	ASSERT_FALSE(autoload.parser.has_error()) << u8(autoload.parser.get_error());
	EXPECT_EQ(autoload.root()->base_type.script_type, Ref<Script>(inner));
}

TEST_F(QNScriptParserInheritance, DeterminationErrors) {
	const struct {
		const char *source;
		const char *base_path;
		const char *expected;
	} cases[] = {
		{ "extends \"base.qn\"", "", "1:18: Couldn't resolve relative path for the parent class: base.qn" },
		{ "extends \"res://base.qn\".Missing", "res://", "1:32: Couldn't find the subclass: Missing" },
		{ "class A extends B:\n\tpass\nclass B extends A:\n\tpass", "res://", "3:6: Cyclic inheritance." },
		{ "class A extends A:\n\tpass", "res://", "1:6: Cyclic inheritance." },
		{ "class Outer:\n\tpass\nclass C extends Outer.Missing:\n\tpass", "res://", "3:6: Invalid inheritance (unknown class + subclasses)." },
		{ "extends Foo", "res://", "1:12: Unknown class: \"Foo\"" },
		{ "const N = 5\nclass C extends N:\n\tpass", "res://", "2:6: Constant isn't a class: N" },
	};
	for (const auto &c : cases) {
		ScriptParse p(c.source, c.base_path);
		EXPECT_EQ(p.outcome(), c.expected) << c.source;
	}
	// The first error of the whole determination wins.
	ScriptParse cyclic("class A extends B:\n\tpass\nclass B extends A:\n\tpass");
	EXPECT_EQ(show_base(cyclic.root()->subclasses[0]->base_type), "class B");
	EXPECT_EQ(show_base(cyclic.root()->subclasses[1]->base_type), "none");
}

TEST_F(QNScriptParserInheritance, BaseScriptsThatCannotServe) {
	base->valid = false;
	EXPECT_EQ(ScriptParse("extends \"res://base.qn\"").outcome(), "1:24: Script isn't fully loaded (cyclic preload?): res://base.qn");
	ErrorCapture capture;
	EXPECT_EQ(ScriptParse("extends \"res://none.qn\"").outcome(), "1:24: Couldn't load the base class: res://none.qn");
	// The loader says why it found nothing.
	EXPECT_TRUE(reported(capture, "Resource file not found: res://none.qn."));
}

TEST_F(QNScriptParserInheritance, InheritedConstantsFoldIntoExpressions) {
	ScriptParse p("extends \"res://base.qn\"\nconst X = LIMIT * 2\n");
	EXPECT_EQ(p.outcome(), "extends \"res://base.qn\" {const X: int = 14}");
}

TEST_F(QNScriptParserInheritance, ResolvingTypeNames) {
	ScriptServer::add_global_class("Me", "Reference", "QNScript", "res://script.qn");
	ScriptServer::add_global_class("Glob", "Reference", "QNScript", "res://base.qn");
	ScriptParse p("const S = preload(\"res://base.qn\")\nclass A:\n\tclass B:\n\t\tpass\n");
	ASSERT_FALSE(p.parser.has_error()) << u8(p.parser.get_error());

	auto resolve = [&](const char *p_name) {
		DT t;
		t.has_type = true;
		t.kind = DT::UNRESOLVED;
		t.native_type = p_name;
		const DT r = p.parser._resolve_type(t, 9);
		std::string out = r.has_type ? std::to_string(r.kind) + " " + u8(r.to_string()) : "none";
		if (p.parser.has_error()) {
			out += " | " + std::to_string(p.parser.get_error_line()) + ": " + u8(p.parser.get_error());
		}
		return out;
	};
	EXPECT_EQ(resolve("A.B"), std::to_string(DT::CLASS) + " B");
	EXPECT_EQ(resolve("Me"), std::to_string(DT::CLASS) + " self");
	EXPECT_EQ(resolve("S"), std::to_string(DT::QNSCRIPT) + " base.qn");
	DT dotted;
	dotted.has_type = true;
	dotted.kind = DT::UNRESOLVED;
	dotted.native_type = "Glob.Sub";
	const DT sub = p.parser._resolve_type(dotted, 1);
	EXPECT_EQ(sub.kind, DT::QNSCRIPT);
	EXPECT_EQ(sub.script_type, Ref<Script>(inner));
	dotted.native_type = "A.B";
	EXPECT_EQ(p.parser._resolve_type(dotted, 1).class_type, p.root()->subclasses[0]->subclasses[0]);
	EXPECT_EQ(resolve("A.Nope"), "none | 9: The identifier \"Nope\" isn't a valid type (not a script or class), or couldn't be found on base \"A\".");
}

TEST_F(QNScriptParserInheritance, UnknownTypeNameFromSelf) {
	ScriptParse p("");
	DT t;
	t.has_type = true;
	t.kind = DT::UNRESOLVED;
	t.native_type = "Nope";
	EXPECT_FALSE(p.parser._resolve_type(t, 4).has_type);
	EXPECT_EQ(u8(p.parser.get_error()), "The identifier \"Nope\" isn't a valid type (not a script or class), or couldn't be found on base \"self\".");
	EXPECT_EQ(p.parser.get_error_line(), 4);
	// A built-in type passes through untouched.
	DT builtin;
	builtin.has_type = true;
	builtin.kind = DT::BUILTIN;
	builtin.builtin_type = Variant::INT;
	EXPECT_EQ(p.parser._resolve_type(builtin, 1).builtin_type, Variant::INT);
}

TEST_F(QNScriptParserInheritance, ExtendsCompletion) {
	ScriptParse p("extends Ref@@", "res://", "res://script.qn", true);
	EXPECT_EQ(p.parser.get_completion_type(), P::COMPLETION_EXTENDS);
	EXPECT_EQ(p.parser.get_completion_line(), 1);
}

} // namespace
