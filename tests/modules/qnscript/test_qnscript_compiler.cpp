#include "modules/qnscript/qnscript_compiler.h"
#include "tests/modules/qnscript/qnscript_test_utils.h"
#include "tests/modules/qnscript/qnscript_tree_builder.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/math/vector2.h"
#include "core/method_bind.h"
#include "core/script_debugger.h"
#include "core/variant_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace qnscript_test;

// The engine base class of the compiled scripts: a property, an integer
// constant and a signal.
class CompilerHost : public Object {
	QNCLASS(CompilerHost, Object);

public:
	enum {
		LIMIT = 42
	};
	Vector2 position;
	void set_position(const Vector2 &p_pos) { position = p_pos; }
	Vector2 get_position() const { return position; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_position", "position"), &CompilerHost::set_position);
		ClassDB::bind_method(D_METHOD("get_position"), &CompilerHost::get_position);
		ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
		BIND_CONSTANT(LIMIT);
		ADD_SIGNAL(MethodInfo("moved"));
	}
};

namespace {

// An instance whose calls run the script's compiled functions.
class DispatchInstance : public TestInstance {
public:
	virtual bool has_method(const StringName &p_method) const override {
		for (const QNScript *s = script.ptr(); s; s = s->base_direct) {
			if (s->member_functions.has(p_method)) {
				return true;
			}
		}
		return false;
	}
	using ScriptInstance::call;
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		for (QNScript *s = script.ptr(); s; s = s->base_direct) {
			Map<StringName, QNScriptFunction *>::Element *E = s->member_functions.find(p_method);
			if (E) {
				return E->get()->call(this, p_args, p_argcount, r_error);
			}
		}
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
};

typedef QP::ControlFlowNode CF;

std::vector<int> code_of(const F *p_func) {
	return std::vector<int>(p_func->get_code(), p_func->get_code() + p_func->get_code_size());
}

// How often a run of words appears in a function's code.
int count_words(const F *p_func, std::vector<int> p_words) {
	const std::vector<int> code = code_of(p_func);
	int found = 0;
	for (size_t i = 0; i + p_words.size() <= code.size(); i++) {
		found += std::equal(p_words.begin(), p_words.end(), code.begin() + i);
	}
	return found;
}

const int NIL = F::ADDR_TYPE_NIL << F::ADDR_BITS;

class QNScriptCompilerTest : public QNScriptTest {
protected:
	TreeBuilder t;
	Ref<QNScript> script;
	String error;
	int error_line = -1;
	int error_column = -1;
	Object *owner = nullptr;

	static void SetUpTestSuite() {
		register_variant_methods();
	}
	void SetUp() override {
		QNScriptTest::SetUp();
		ClassDB::register_class<Reference>();
		ClassDB::register_class<CompilerHost>();
		for (const char *name : { "Reference", "CompilerHost" }) {
			lang->add_global_constant(name, Variant(memnew(QNScriptNativeClass(name))));
		}
		script.instance();
		t.root->base_type = TreeBuilder::native_type("CompilerHost");
	}
	void TearDown() override {
		if (owner) {
			memdelete(owner);
		}
		script = Ref<QNScript>();
		QNScriptTest::TearDown();
	}

	Error compile(bool p_keep_state = false) {
		QNScriptCompiler compiler;
		Error err = compiler.compile(&t.parser, script.ptr(), p_keep_state);
		error = compiler.get_error();
		error_line = compiler.get_error_line();
		error_column = compiler.get_error_column();
		return err;
	}
	// Compiles and expects success.
	void build() {
		ASSERT_EQ(compile(), OK) << u8(error);
	}
	F *fn(const char *p_name, const Ref<QNScript> &p_script = Ref<QNScript>()) {
		const Ref<QNScript> &s = p_script.is_valid() ? p_script : script;
		Map<StringName, F *>::Element *E = s->member_functions.find(p_name);
		return E ? E->get() : nullptr;
	}
	// An instance of p_script (the compiled script when null) on a new
	// CompilerHost, after its initializer ran with p_args.
	DispatchInstance *instance(const Ref<QNScript> &p_script = Ref<QNScript>(), std::initializer_list<Variant> p_args = {}) {
		const Ref<QNScript> &s = p_script.is_valid() ? p_script : script;
		owner = memnew(CompilerHost);
		DispatchInstance *si = memnew(DispatchInstance);
		si->owner = owner;
		si->script = s;
		si->member_values.resize(s->member_indices.size());
		owner->set_script_instance(si);
		run(s->initializer, p_args, nullptr, si);
		return si;
	}
	Variant call_on(DispatchInstance *p_si, const char *p_func, std::initializer_list<Variant> p_args = {}) {
		return run(fn(p_func), p_args, nullptr, p_si);
	}
	// The compile error of a tree expected to fail.
	std::string fails(Error p_expected) {
		EXPECT_EQ(compile(), p_expected);
		return u8(error);
	}
};

// --- expressions ---

TEST_F(QNScriptCompilerTest, ExpressionsRunToTheirValues) {
	auto ret = [&](QNode *p_value) { return t.block({ t.ret(p_value) }); };
	// Each static function takes a and returns one expression of it.
	struct Case {
		const char *name;
		QNode *expr;
		Variant arg;
		Variant expected;
	};
	std::vector<Case> cases;
	auto A = [&]() { return t.id("a"); };
	cases.push_back({ "arith", t.op(QOp::OP_SUB, { t.op(QOp::OP_MUL, { t.op(QOp::OP_ADD, { A(), t.k(4) }), t.k(2) }), t.op(QOp::OP_NEG, { A() }) }), 3, 17 });
	cases.push_back({ "and_true", t.op(QOp::OP_AND, { t.op(QOp::OP_GREATER, { A(), t.k(2) }), t.op(QOp::OP_LESS, { A(), t.k(5) }) }), 3, true });
	cases.push_back({ "and_false", t.op(QOp::OP_AND, { t.op(QOp::OP_GREATER, { A(), t.k(2) }), t.op(QOp::OP_LESS, { A(), t.k(5) }) }), 7, false });
	cases.push_back({ "or_true", t.op(QOp::OP_OR, { t.op(QOp::OP_LESS, { A(), t.k(0) }), t.op(QOp::OP_GREATER, { A(), t.k(10) }) }), 11, true });
	cases.push_back({ "or_false", t.op(QOp::OP_OR, { t.op(QOp::OP_LESS, { A(), t.k(0) }), t.op(QOp::OP_GREATER, { A(), t.k(10) }) }), 5, false });
	cases.push_back({ "ternary", t.op(QOp::OP_TERNARY_IF, { t.op(QOp::OP_GREATER, { A(), t.k(0) }), A(), t.op(QOp::OP_NEG, { A() }) }), -6, 6 });
	cases.push_back({ "bits", t.op(QOp::OP_BIT_OR, { t.op(QOp::OP_SHIFT_LEFT, { A(), t.k(4) }), t.op(QOp::OP_BIT_INVERT, { t.k(-2) }) }), 1, 17 });
	cases.push_back({ "in", t.op(QOp::OP_IN, { A(), t.array({ t.k(1), t.k(2) }) }), 2, true });
	cases.push_back({ "str", t.op(QOp::OP_ADD, { t.builtin(QNScriptFunctions::TEXT_STR, { A() }), t.k("!") }), 5, "5!" });
	cases.push_back({ "construct", t.construct(Variant::VECTOR2, { A(), t.k(2) }), 3, Vector2(3, 2) });
	cases.push_back({ "is_builtin", t.op(QOp::OP_IS_BUILTIN, { A(), t.type(Variant::INT) }), 3, true });
	cases.push_back({ "cast", t.cast(A(), TreeBuilder::builtin_type(Variant::INT)), "12", 12 });
	cases.push_back({ "method", t.call(A(), "length"), "abcd", 4 });
	cases.push_back({ "index", t.index(t.array({ t.k(5), A() }), t.k(1)), "x", "x" });
	cases.push_back({ "named_key", t.index(t.dict({ { t.k("key"), A() } }), t.k("key")), 9, 9 });
	for (const Case &c : cases) {
		t.func(c.name, { "a" }, ret(c.expr), true);
	}
	build();
	for (const Case &c : cases) {
		ErrorCapture cap;
		EXPECT_EQ(run(fn(c.name), { c.arg }), c.expected) << c.name;
		EXPECT_TRUE(cap.records.empty()) << c.name;
	}
	// Literals build their containers.
	Array expected;
	expected.push_back(1);
	expected.push_back(2);
	Dictionary inner;
	inner["k"] = 1;
	expected.push_back(inner);
	t.func("literals", { "a" }, ret(t.array({ t.id("a"), t.op(QOp::OP_ADD, { t.id("a"), t.k(1) }), t.dict({ { t.k("k"), t.id("a") } }) })), true);
	build();
	EXPECT_EQ(text(run(fn("literals"), { 1 })), text(expected));
}

TEST_F(QNScriptCompilerTest, ShortCircuitLayoutAndEmptyLiterals) {
	t.func("both", { "a", "b" }, t.block({ t.ret(t.op(QOp::OP_AND, { t.id("a"), t.id("b") })) }), true);
	t.func("empty", {}, t.block({ t.ret(t.array({})), t.ret(t.dict({})) }), true);
	build();
	// Both tests jump to ASSIGN_FALSE; the jump after ASSIGN_TRUE skips it.
	EXPECT_EQ(code_of(fn("both")), (std::vector<int>{ F::OPCODE_JUMP_IF_NOT, var(0), 10, F::OPCODE_JUMP_IF_NOT, var(1), 10, F::OPCODE_ASSIGN_TRUE, stk(2), F::OPCODE_JUMP, 12, F::OPCODE_ASSIGN_FALSE, stk(2), F::OPCODE_RETURN, stk(2), F::OPCODE_END }));
	EXPECT_EQ(code_of(fn("empty")), (std::vector<int>{ F::OPCODE_CONSTRUCT_ARRAY, 0, stk(0), F::OPCODE_RETURN, stk(0), F::OPCODE_CONSTRUCT_DICTIONARY, 0, stk(0), F::OPCODE_RETURN, stk(0), F::OPCODE_END }));
	EXPECT_EQ(fn("empty")->get_max_stack_size(), 1);
}

TEST_F(QNScriptCompilerTest, ConstantsAndNamesAreSharedAndCallsSizeTheCallArea) {
	// [7, 7].size() as a statement, then [].size() + 7 as a value.
	t.func("f", {}, t.block({ t.call(t.array({ t.k(7), t.k(7) }), "size"), t.ret(t.op(QOp::OP_ADD, { t.call(t.array({}), "size", {}), t.k(7) })) }), true);
	t.func("g", {}, t.block({ t.ret(t.call(t.k("a,b"), "split", { t.k(",") })) }), true);
	build();
	F *f = fn("f");
	EXPECT_EQ(f->_constant_count, 1);
	EXPECT_EQ(f->_global_names_count, 1);
	EXPECT_EQ(count_words(f, { F::OPCODE_CALL, 0 }), 1);
	EXPECT_EQ(count_words(f, { F::OPCODE_CALL_RETURN, 0 }), 1);
	EXPECT_EQ(f->_call_size, 0);
	EXPECT_EQ(fn("g")->_call_size, 1);
	EXPECT_EQ(run(f), Variant(7));
}

TEST_F(QNScriptCompilerTest, StaticRecursionThroughSelf) {
	// fib(n): return n if n < 2 else self.fib(n - 1) + self.fib(n - 2)
	QNode *n1 = t.op(QOp::OP_SUB, { t.id("n"), t.k(1) });
	QNode *n2 = t.op(QOp::OP_SUB, { t.id("n"), t.k(2) });
	QNode *sum = t.op(QOp::OP_ADD, { t.call(t.self(), "fib", { n1 }), t.call(t.self(), "fib", { n2 }) });
	t.func("fib", { "n" }, t.block({ t.ret(t.op(QOp::OP_TERNARY_IF, { t.op(QOp::OP_LESS, { t.id("n"), t.k(2) }), t.id("n"), sum })) }), true);
	build();
	EXPECT_EQ(count_words(fn("fib"), { F::OPCODE_CALL_RETURN, 1, addr(F::ADDR_TYPE_CLASS) }), 2);
	EXPECT_EQ(run(fn("fib"), { 15 }), Variant(610));
}

TEST_F(QNScriptCompilerTest, NamesResolveToLocalsMembersConstantsAndGlobals) {
	lang->add_global_constant("G", 100);
	lang->add_named_global_constant("Auto", 1000);
	t.member(t.root, "m", t.k(5));
	t.constant(t.root, "K", t.k(10));
	// A local named like the engine class's property hides it.
	t.func("sum", {}, t.block({ t.var("position"), t.assign(t.id("position"), t.k(20000)), t.ret(t.op(QOp::OP_ADD, { t.op(QOp::OP_ADD, { t.op(QOp::OP_ADD, { t.id("m"), t.id("K") }), t.op(QOp::OP_ADD, { t.id("LIMIT"), t.id("G") }) }), t.op(QOp::OP_ADD, { t.id("Auto"), t.id("position") }) })) }));
	t.func("pos", {}, t.block({ t.ret(t.id("position")) }));
	build();
	F *sum = fn("sum");
	EXPECT_EQ(count_words(sum, { F::OPCODE_OPERATOR, Variant::OP_ADD, member(0), addr(F::ADDR_TYPE_CLASS_CONSTANT, 0) }), 1);
	EXPECT_EQ(sum->_named_globals_count, 1);
	DispatchInstance *si = instance();
	EXPECT_EQ(call_on(si, "sum"), Variant(5 + 10 + 42 + 100 + 1000 + 20000));
	static_cast<CompilerHost *>(owner)->position = Vector2(1, 2);
	EXPECT_EQ(call_on(si, "pos"), Variant(Vector2(1, 2)));
	EXPECT_EQ(code_of(fn("pos"))[0], F::OPCODE_GET_MEMBER);
}

TEST_F(QNScriptCompilerTest, ExpressionErrors) {
	ScriptServer::add_global_class("Own", "Reference", "QNScript", "res://own.qn");
	ScriptServer::add_global_class("Gone", "Reference", "QNScript", "res://missing_global_class.qn");
	struct Case {
		std::function<QNode *(TreeBuilder &)> expr;
		bool is_static;
		std::string text;
	};
	const Case cases[] = {
		{ [](TreeBuilder &b) { return b.id("nope"); }, false, "Identifier not found: nope" },
		{ [](TreeBuilder &b) { return b.self(); }, true, "'self' not present in static function!" },
		{ [](TreeBuilder &b) { return b.id("Own"); }, false, "Using own name in class file is not allowed (creates a cyclic reference)" },
		{ [](TreeBuilder &b) { return b.id("Gone"); }, false, "Can't load global class Gone, cyclic reference?" },
		{ [](TreeBuilder &b) { return b.op(QOp::OP_CALL, { b.self(), b.k(1) }); }, false, "Attempt to call a non-identifier." },
		{ [](TreeBuilder &b) { return b.cast(b.k(1), TreeBuilder::native_type("Nope")); }, false, "Invalid native class type 'Nope'." },
		{ [](TreeBuilder &b) { QP::DataType unresolved; unresolved.has_type = true; return b.cast(b.k(1), unresolved); }, false, "Parser bug: unresolved data type." },
	};
	for (const Case &c : cases) {
		TreeBuilder b;
		b.root->name = "Own";
		b.root->base_type = TreeBuilder::native_type("CompilerHost");
		QNode *bad = TreeBuilder::at(c.expr(b), 7, 12);
		b.func("f", {}, b.block({ b.ret(b.op(QOp::OP_ADD, { b.k(1), bad })) }), c.is_static);
		QNScriptCompiler compiler;
		Ref<QNScript> s;
		s.instance();
		ErrorCapture cap;
		EXPECT_EQ(compiler.compile(&b.parser, s.ptr()), ERR_PARSE_ERROR) << c.text;
		EXPECT_EQ(u8(compiler.get_error()), c.text);
		EXPECT_EQ(compiler.get_error_line(), 7) << c.text;
		EXPECT_EQ(compiler.get_error_column(), 12) << c.text;
		EXPECT_FALSE(s->valid);
		EXPECT_TRUE(s->member_functions.empty());
	}
	ScriptServer::remove_global_class("Own");
	ScriptServer::remove_global_class("Gone");
}

TEST_F(QNScriptCompilerTest, NamedIndexOnSelfAndGetters) {
	t.member(t.root, "plain", t.k(1));
	t.member(t.root, "guarded", t.k(2)).getter = "get_guarded";
	t.func("read", {}, t.block({ t.ret(t.op(QOp::OP_ADD, { t.named(t.self(), "plain"), t.named(t.self(), "guarded") })) }));
	t.func("get_guarded", {}, t.block({ t.ret(t.k(40)) }));
	build();
	// A member without a getter is read in place; one with a getter through
	// the named access, which runs the getter.
	EXPECT_EQ(count_words(fn("read"), { F::OPCODE_GET_NAMED, SELF }), 1);
	EXPECT_EQ(count_words(fn("read"), { F::OPCODE_OPERATOR, Variant::OP_ADD, member(0) }), 1);

	TreeBuilder b;
	b.member(b.root, "guarded", b.k(2)).getter = "get_guarded";
	b.func("get_guarded", {}, b.block({ b.ret(TreeBuilder::at(b.named(b.self(), "guarded"), 3, 8)) }));
	QNScriptCompiler compiler;
	EXPECT_EQ(compiler.compile(&b.parser, script.ptr()), ERR_PARSE_ERROR);
	EXPECT_EQ(u8(compiler.get_error()), "Must use 'guarded' instead of 'self.guarded' in getter.");
}

TEST_F(QNScriptCompilerTest, YieldLayouts) {
	t.func("bare", {}, t.block({ t.op(QOp::OP_YIELD, {}) }));
	t.func("signal", { "o" }, t.block({ t.op(QOp::OP_YIELD, { t.id("o"), t.k("done") }) }));
	build();
	EXPECT_EQ(code_of(fn("bare")), (std::vector<int>{ F::OPCODE_YIELD, F::OPCODE_YIELD_RESUME, stk(0), F::OPCODE_END }));
	EXPECT_EQ(code_of(fn("signal")), (std::vector<int>{ F::OPCODE_YIELD_SIGNAL, var(0), addr(F::ADDR_TYPE_LOCAL_CONSTANT, 0), F::OPCODE_YIELD_RESUME, stk(1), F::OPCODE_END }));
}

// --- assignments ---

TEST_F(QNScriptCompilerTest, CompoundStoreIntoAPropertyField) {
	// position.x += 2; then position = position * 2
	t.func("f", {}, t.block({ t.assign(t.named(t.id("position"), "x"), t.k(2), QOp::OP_ASSIGN_ADD) }));
	t.func("g", {}, t.block({ t.ret(t.assign(t.id("position"), t.op(QOp::OP_MUL, { t.id("position"), t.k(2) }))) }));
	build();
	const int position = 0, x = 1;
	EXPECT_EQ(code_of(fn("f")), (std::vector<int>{
	                                F::OPCODE_GET_MEMBER, position, stk(0),
	                                F::OPCODE_GET_MEMBER, position, stk(2),
	                                F::OPCODE_GET_NAMED, stk(2), x, stk(2),
	                                F::OPCODE_OPERATOR, Variant::OP_ADD, stk(2), addr(F::ADDR_TYPE_LOCAL_CONSTANT, 0), stk(2),
	                                F::OPCODE_SET_NAMED, stk(0), x, stk(2),
	                                F::OPCODE_SET_MEMBER, position, stk(0),
	                                F::OPCODE_END }));
	DispatchInstance *si = instance();
	CompilerHost *host = static_cast<CompilerHost *>(owner);
	host->position = Vector2(1, 5);
	call_on(si, "f");
	EXPECT_EQ(host->position, Vector2(3, 5));
	// A property store's value is nil.
	EXPECT_EQ(call_on(si, "g").get_type(), Variant::NIL);
	EXPECT_EQ(host->position, Vector2(6, 10));
}

TEST_F(QNScriptCompilerTest, NestedStoresWriteEveryLevelBack) {
	// var a = {"b": {"c": 1}}; a.b.c = 7; d[i * 1] += 5 over an array
	QNode *inner = t.dict({ { t.k("c"), t.k(1) } });
	t.func("chain", {}, t.block({ t.var("a"), t.assign(t.id("a"), t.dict({ { t.k("b"), inner } })), t.assign(t.named(t.named(t.id("a"), "b"), "c"), t.k(7)), t.ret(t.id("a")) }));
	t.func("compound", { "d", "i" }, t.block({ t.assign(t.index(t.id("d"), t.op(QOp::OP_MUL, { t.id("i"), t.k(1) })), t.k(5), QOp::OP_ASSIGN_ADD), t.ret(t.id("d")) }));
	build();
	const int b = 0, c = 1;
	EXPECT_EQ(count_words(fn("chain"), { F::OPCODE_GET_NAMED, var(0), b, stk(3), F::OPCODE_SET_NAMED, stk(3), c, addr(F::ADDR_TYPE_LOCAL_CONSTANT, 3), F::OPCODE_SET_NAMED, var(0), b, stk(3), F::OPCODE_RETURN }), 1);
	Dictionary want_c;
	want_c["c"] = 7;
	Dictionary want;
	want["b"] = want_c;
	EXPECT_EQ(text(run(fn("chain"))), text(want));
	// The index expression is computed once, the container read twice.
	EXPECT_EQ(count_words(fn("compound"), { F::OPCODE_OPERATOR, Variant::OP_MULTIPLY }), 1);
	Array d;
	d.push_back(1);
	d.push_back(2);
	EXPECT_EQ(text(run(fn("compound"), { d, 1 })), "[1, 7]");
}

TEST_F(QNScriptCompilerTest, TypedStoresAndSetters) {
	// var n: int (unchecked by the parser) = a; var m: int (checked) = a
	QP::IdentifierNode *n = t.id("n");
	n->datatype = TreeBuilder::builtin_type(Variant::INT);
	QP::IdentifierNode *m = t.id("m");
	m->datatype = TreeBuilder::builtin_type(Variant::INT);
	QOp *checked = t.assign(m, t.id("a"));
	checked->datatype = TreeBuilder::builtin_type(Variant::INT);
	t.func("typed", { "a" }, t.block({ t.var("n"), t.assign(n, t.id("a")), t.var("m"), checked, t.ret(t.id("n")) }), true);
	QP::IdentifierNode *node = t.id("o");
	node->datatype = TreeBuilder::native_type("Reference");
	t.func("native", { "a" }, t.block({ t.var("o"), t.assign(node, t.id("a")), t.ret(t.id("o")) }), true);
	build();
	EXPECT_EQ(count_words(fn("typed"), { F::OPCODE_ASSIGN_TYPED_BUILTIN, Variant::INT, var(1), var(0) }), 1);
	EXPECT_EQ(count_words(fn("typed"), { F::OPCODE_ASSIGN, var(2), var(0) }), 1);
	EXPECT_EQ(run(fn("typed"), { 4 }), Variant(4));
	ErrorCapture cap;
	run(fn("typed"), { "x" });
	ASSERT_EQ(script_errors(cap).size(), 1u);
	EXPECT_EQ(script_errors(cap)[0].text, "Trying to assign value of type 'String' to a variable of type 'int'.");
	EXPECT_EQ(count_words(fn("native"), { F::OPCODE_ASSIGN_TYPED_NATIVE, addr(F::ADDR_TYPE_GLOBAL, lang->get_global_map().find("Reference")->get()), var(1), var(0) }), 1);

	// Storing through self inside the member's own setter.
	TreeBuilder b;
	b.member(b.root, "hp", b.k(1)).setter = "set_hp";
	b.func("set_hp", { "v" }, b.block({ b.assign(TreeBuilder::at(b.named(b.self(), "hp"), 4, 2), b.id("v")) }));
	QNScriptCompiler compiler;
	EXPECT_EQ(compiler.compile(&b.parser, script.ptr()), ERR_PARSE_ERROR);
	EXPECT_EQ(u8(compiler.get_error()), "Must use 'hp' instead of 'self.hp' in setter.");
	EXPECT_EQ(compiler.get_error_line(), 4);
}

TEST_F(QNScriptCompilerTest, InitialValuesSkipLocals) {
	// A member initialised inside _init(hp) from the argument hp: the store
	// goes to the member, the value comes from the member's initial value.
	t.member(t.root, "hp", t.k(30));
	t.func("_init", { "hp" }, t.block({}));
	t.func("get", {}, t.block({ t.ret(t.id("hp")) }));
	build();
	EXPECT_EQ(count_words(fn("_init"), { F::OPCODE_ASSIGN, member(0), addr(F::ADDR_TYPE_LOCAL_CONSTANT, 0) }), 1);
	DispatchInstance *si = instance(script, { 99 });
	EXPECT_EQ(si->member_values[0], Variant(30));
}

// --- blocks ---

TEST_F(QNScriptCompilerTest, LoopsAndMatch) {
	// s = 0; for i in list: if i == 2: continue; if i == 4: break; s += i
	t.func("loop", { "list" }, t.block({ t.var("s"), t.assign(t.id("s"), t.k(0)), t.for_("i", t.id("list"), t.block({ t.if_(t.op(QOp::OP_EQUAL, { t.id("i"), t.k(2) }), t.block({ t.cont() })), t.if_(t.op(QOp::OP_EQUAL, { t.id("i"), t.k(4) }), t.block({ t.brk() })), t.assign(t.id("s"), t.id("i"), QOp::OP_ASSIGN_ADD) })), t.ret(t.id("s")) }),
	    true);
	// n = 0; while n < limit: n += 3
	t.func("count", { "limit" }, t.block({ t.var("n"), t.assign(t.id("n"), t.k(0)), t.while_(t.op(QOp::OP_LESS, { t.id("n"), t.id("limit") }), t.block({ t.assign(t.id("n"), t.k(3), QOp::OP_ASSIGN_ADD) })), t.ret(t.id("n")) }), true);
	// for i in list: match i: 1: out += "one"; 2: break; 3: continue (next
	// test, which also matches); _: out += "other"
	auto out_add = [&](const char *p_text) { return t.assign(t.id("out"), t.k(p_text), QOp::OP_ASSIGN_ADD); };
	t.func("matcher", { "list" }, t.block({ t.var("out"), t.assign(t.id("out"), t.k("")), t.for_("i", t.id("list"), t.block({ t.match(t.id("i"), { { t.is_match(1), t.block({ out_add("one,") }) }, { t.is_match(2), t.block({ t.brk() }) }, { t.is_match(3), t.block({ t.cont() }) }, { t.k(true), t.block({ out_add("other,") }) } }) })), t.ret(t.id("out")) }),
	    true);
	build();
	Array list;
	for (int i : { 1, 3, 2, 5, 4, 7 }) {
		list.push_back(i);
	}
	EXPECT_EQ(run(fn("loop"), { list }), Variant(1 + 3 + 5));
	EXPECT_EQ(run(fn("loop"), { Array() }), Variant(0));
	EXPECT_EQ(run(fn("count"), { 10 }), Variant(12));
	EXPECT_EQ(run(fn("matcher"), { list }), Variant("one,other,"));
	EXPECT_EQ(run(fn("matcher"), { Array() }), Variant(""));
}

TEST_F(QNScriptCompilerTest, StatementLayouts) {
	t.func("if_only", { "a" }, t.block({ t.if_(t.id("a"), t.block({ t.ret(t.k(1)) })) }));
	QP::BlockNode *else_block = TreeBuilder::at(t.block({ t.ret() }), 9);
	t.func("if_else", { "a" }, t.block({ t.if_(t.id("a"), t.block({}), else_block) }));
	t.func("spin", { "a" }, t.block({ t.line(3), t.while_(t.id("a"), t.block({})) }));
	t.func("over", { "a" }, t.block({ t.for_("e", t.id("a"), t.block({})) }));
	build();
	const int one = addr(F::ADDR_TYPE_LOCAL_CONSTANT, 0);
	EXPECT_EQ(code_of(fn("if_only")), (std::vector<int>{ F::OPCODE_JUMP_IF_NOT, var(0), 5, F::OPCODE_RETURN, one, F::OPCODE_END }));
	EXPECT_EQ(code_of(fn("if_else")), (std::vector<int>{ F::OPCODE_JUMP_IF_NOT, var(0), 5, F::OPCODE_JUMP, 9, F::OPCODE_LINE, 9, F::OPCODE_RETURN, NIL, F::OPCODE_END }));
	EXPECT_EQ(code_of(fn("spin")), (std::vector<int>{ F::OPCODE_LINE, 3, F::OPCODE_JUMP, 6, F::OPCODE_JUMP, 11, F::OPCODE_JUMP_IF_NOT, var(0), 4, F::OPCODE_JUMP, 6, F::OPCODE_END }));
	EXPECT_EQ(code_of(fn("over")), (std::vector<int>{ F::OPCODE_ASSIGN, stk(3), var(0), F::OPCODE_ITERATE_BEGIN, stk(2), stk(3), 10, stk(1), F::OPCODE_JUMP, 17, F::OPCODE_JUMP, 19, F::OPCODE_ITERATE, stk(2), stk(3), 10, stk(1), F::OPCODE_JUMP, 12, F::OPCODE_END }));
	EXPECT_EQ(fn("over")->get_max_stack_size(), 5);
}

TEST_F(QNScriptCompilerTest, LocalSlotsFollowScopes) {
	// var a; var b; if true: var c; var d
	auto set = [&](const char *p_name, int p_value) { return t.assign(t.id(p_name), t.k(p_value)); };
	t.func("f", {}, t.block({ t.var("a"), set("a", 1), t.var("b"), set("b", 2), t.if_(t.k(true), t.block({ t.var("c"), set("c", 3) })), t.var("d"), set("d", 4), t.ret(t.op(QOp::OP_ADD, { t.id("a"), t.id("d") })) }), true);
	build();
	F *f = fn("f");
	for (std::pair<int, int> slot_value : std::vector<std::pair<int, int>>{ { 0, 0 }, { 1, 1 }, { 2, 3 }, { 2, 4 } }) {
		EXPECT_EQ(count_words(f, { F::OPCODE_ASSIGN, var(slot_value.first), addr(F::ADDR_TYPE_LOCAL_CONSTANT, slot_value.second) }), 1);
	}
	EXPECT_EQ(run(f), Variant(5));
}

TEST_F(QNScriptCompilerTest, BreakAndContinueOutsideLoops) {
	struct Case {
		CF::CFType type;
		std::string text;
	};
	for (const Case &c : { Case{ CF::CF_BREAK, "'break'' not within loop" }, Case{ CF::CF_CONTINUE, "'continue' not within loop" } }) {
		TreeBuilder b;
		b.func("f", {}, b.block({ TreeBuilder::at(b.flow(c.type), 6, 3) }));
		QNScriptCompiler compiler;
		EXPECT_EQ(compiler.compile(&b.parser, script.ptr()), ERR_COMPILATION_FAILED);
		EXPECT_EQ(u8(compiler.get_error()), c.text);
		EXPECT_EQ(compiler.get_error_line(), 6);
		EXPECT_EQ(compiler.get_error_column(), 3);
	}
}

TEST_F(QNScriptCompilerTest, AssertsAndBreakpoints) {
	t.func("check", { "a" }, t.block({ t.line(2), [&]() { QP::AssertNode *as = t.parser.alloc_node<QP::AssertNode>(); as->condition = t.id("a"); as->message = t.k("a is off"); return as; }(), t.parser.alloc_node<QP::BreakpointNode>(), t.ret(t.k(1)) }));
	build();
	EXPECT_EQ(count_words(fn("check"), { F::OPCODE_ASSERT, var(0), addr(F::ADDR_TYPE_LOCAL_CONSTANT, 0), F::OPCODE_BREAKPOINT }), 1);
	EXPECT_EQ(run(fn("check"), { true }), Variant(1));
	ErrorCapture cap;
	run(fn("check"), { false });
	ASSERT_EQ(script_errors(cap).size(), 1u);
	EXPECT_EQ(script_errors(cap)[0].text, "Assertion failed: a is off");
	EXPECT_EQ(script_errors(cap)[0].line, 2);
}

// --- functions ---

TEST_F(QNScriptCompilerTest, DefaultArguments) {
	QP::FunctionNode *f = t.func("f", { "a", "b", "c" }, t.block({ t.ret(t.array({ t.id("a"), t.id("b"), t.id("c") })) }), true);
	f->default_values.push_back(t.assign(t.id("b"), t.k(2)));
	f->default_values.push_back(t.assign(t.id("c"), t.k(3)));
	build();
	F *func = fn("f");
	EXPECT_EQ(code_of(func)[0], F::OPCODE_JUMP_TO_DEF_ARGUMENT);
	// The body's start first, then the defaults' starts backwards.
	EXPECT_EQ(std::vector<int>(func->default_arguments.ptr(), func->default_arguments.ptr() + 3), (std::vector<int>{ 7, 4, 1 }));
	EXPECT_EQ(func->get_default_argument_count(), 2);
	EXPECT_EQ(text(run(func, { 1 })), "[1, 2, 3]");
	EXPECT_EQ(text(run(func, { 1, 5 })), "[1, 5, 3]");
	EXPECT_EQ(text(run(func, { 1, 5, 6 })), "[1, 5, 6]");
	EXPECT_EQ(func->get_argument_count(), 3);
	// A default value's store advances past its target slot.
	EXPECT_EQ(func->_stack_size, 5);
	EXPECT_TRUE(func->is_static());
}

TEST_F(QNScriptCompilerTest, InitialisersAndReadyFunctions) {
	// The root (engine base) gets an implicit _init without a base call;
	// the inner class Child extends the inner class Base and gets one with
	// it; Base declares _init and _ready.
	t.member(t.root, "top", t.k(1));
	QP::ClassNode *base = t.inner(t.root, "Base");
	QP::ClassNode *child = t.inner(t.root, "Child");
	TreeBuilder::extends(child, base);
	t.member(base, "hp", t.k(10));
	t.member(child, "mp", t.k(20));
	t.func(base, "_init", {}, t.block({ t.assign(t.id("hp"), t.k(2), QOp::OP_ASSIGN_MUL) }));
	t.func(base, "_ready", {}, t.block({}));
	base->ready->statements.push_back(t.assign(t.id("hp"), t.k(1), QOp::OP_ASSIGN_ADD));
	build();
	EXPECT_EQ(code_of(fn("_init")), (std::vector<int>{ F::OPCODE_ASSIGN, member(0), addr(F::ADDR_TYPE_LOCAL_CONSTANT, 0), F::OPCODE_END }));
	EXPECT_EQ(fn("_ready"), nullptr); // The root has no ready-time members.
	Ref<QNScript> base_script = script->subclasses["Base"];
	Ref<QNScript> child_script = script->subclasses["Child"];
	F *child_init = fn("_init", child_script);
	ASSERT_TRUE(child_init);
	EXPECT_EQ(std::vector<int>(child_init->get_code(), child_init->get_code() + 4), (std::vector<int>{ F::OPCODE_CALL_SELF_BASE, 0, 0, stk(0) }));
	EXPECT_EQ(child_script->initializer, child_init);
	EXPECT_TRUE(child_init->return_type.has_type);
	EXPECT_EQ(child_init->return_type.kind, QNScriptDataType::BUILTIN);
	EXPECT_EQ(child_init->return_type.builtin_type, Variant::NIL);
	EXPECT_FALSE(child_init->is_static());
	EXPECT_EQ(child_init->get_max_stack_size(), 1);
	EXPECT_EQ(fn("_init", base_script), base_script->initializer);
	EXPECT_EQ(child_script->member_indices["mp"].index, 1);

	// Child's instance: its _init runs Base's (hp = 10, doubled), then its own
	// member; Base's _ready adds one.
	DispatchInstance *si = instance(child_script);
	EXPECT_EQ(si->member_values[0], Variant(20));
	EXPECT_EQ(si->member_values[1], Variant(20));
	run(fn("_ready", base_script), {}, nullptr, si);
	EXPECT_EQ(si->member_values[0], Variant(21));
}

TEST_F(QNScriptCompilerTest, ImplicitReadyOnlyWithReadyMembers) {
	t.member(t.root, "late");
	t.root->ready->statements.push_back(t.assign(t.id("late"), t.k(7), QOp::OP_INIT_ASSIGN));
	build();
	ASSERT_TRUE(fn("_ready"));
	EXPECT_EQ(code_of(fn("_ready")), (std::vector<int>{ F::OPCODE_ASSIGN, member(0), addr(F::ADDR_TYPE_LOCAL_CONSTANT, 0), F::OPCODE_END }));
	EXPECT_NE(script->initializer, fn("_ready"));
}

TEST_F(QNScriptCompilerTest, DebuggerRecordsSignaturesAndScopes) {
	NullDebugger debugger;
	ScriptDebugger::singleton = &debugger;
	t.root->name = "Mover";
	t.func("step", { "a" }, TreeBuilder::at(t.block({ t.var("b"), t.assign(t.id("b"), t.id("a")), t.ret(t.id("b")) }), 4), false);
	build();
	F *step = fn("step");
	EXPECT_EQ(u8(String(step->profile.signature)), "::4::Mover.step");
	EXPECT_EQ(u8(String(fn("_init")->profile.signature)), "::0::Mover._init");
	std::vector<std::string> scopes;
	for (const List<F::StackDebug>::Element *E = step->stack_debug.front(); E; E = E->next()) {
		scopes.push_back(u8(String(E->get().identifier)) + (E->get().added ? "+" : "-") + std::to_string(E->get().pos) + "@" + std::to_string(E->get().line));
	}
	EXPECT_EQ(scopes, (std::vector<std::string>{ "a+0@0", "b+1@4", "b-1@4" }));
	ScriptDebugger::singleton = nullptr;
	// Without a debugger neither is kept.
	build();
	EXPECT_EQ(fn("step")->profile.signature, StringName());
	EXPECT_TRUE(fn("step")->stack_debug.empty());
}

// --- classes ---

TEST_F(QNScriptCompilerTest, ClassTables) {
	QP::ClassNode::Member &shown = t.member(t.root, "speed", t.k(3));
	shown._export = PropertyInfo(Variant::INT, "speed", PROPERTY_HINT_RANGE, "0,10");
	shown.default_value = 3;
	shown.line = 4;
	QP::ClassNode::Member &typed = t.member(t.root, "name");
	typed.data_type = TreeBuilder::builtin_type(Variant::STRING);
	t.member(t.root, "any");
	t.constant(t.root, "MAX", TreeBuilder::at(t.k(9), 2));
	QP::ClassNode::Signal sig;
	sig.name = "hit";
	sig.arguments.push_back("by");
	t.root->_signals.push_back(sig);
	t.root->tool = true;
	t.inner(t.root, "Part");
	script->set_path("res://mover.qn");
	build();

	EXPECT_TRUE(script->valid);
	EXPECT_TRUE(script->tool);
	EXPECT_EQ(script->qualified_name, "res://mover.qn");
	EXPECT_EQ(script->outer_script, nullptr);
	EXPECT_EQ(u8(script->native->get_name()), "CompilerHost");
	EXPECT_EQ(script->member_indices["any"].index, 2);
	const PropertyInfo &speed = script->member_properties["speed"];
	EXPECT_EQ(speed.type, Variant::INT);
	EXPECT_EQ(speed.hint, PROPERTY_HINT_RANGE);
	EXPECT_EQ(u8(speed.hint_string), "0,10");
	EXPECT_EQ(speed.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	EXPECT_EQ(script->exported_defaults["speed"], Variant(3));
	EXPECT_EQ(script->member_properties["name"].type, Variant::STRING);
	EXPECT_EQ(script->member_properties["name"].usage, uint32_t(PROPERTY_USAGE_SCRIPT_VARIABLE));
	EXPECT_EQ(script->member_properties["any"].type, Variant::NIL);
	EXPECT_EQ(script->member_properties["any"].usage, uint32_t(PROPERTY_USAGE_SCRIPT_VARIABLE));
	EXPECT_FALSE(script->exported_defaults.has("name"));
	EXPECT_EQ(script->constants["MAX"], Variant(9));
	EXPECT_EQ(script->member_lines["MAX"], 2);
	EXPECT_EQ(script->member_lines["speed"], 4);
	EXPECT_EQ(script->signals["hit"].size(), 1);
	Ref<QNScript> part = script->subclasses["Part"];
	ASSERT_TRUE(part.is_valid());
	EXPECT_EQ(part->qualified_name, "res://mover.qn::Part");
	EXPECT_EQ(part->outer_script, script.ptr());
	EXPECT_TRUE(part->valid);
	EXPECT_EQ(script->constants["Part"].operator Object *(), part.ptr());
	EXPECT_EQ(fn("_init")->get_source(), StringName("res://mover.qn"));

	// A reload that keeps state reuses the inner class's script.
	ASSERT_EQ(compile(true), OK);
	EXPECT_EQ(script->subclasses["Part"].ptr(), part.ptr());
	ASSERT_EQ(compile(false), OK);
	EXPECT_NE(script->subclasses["Part"].ptr(), part.ptr());
}

TEST_F(QNScriptCompilerTest, InnerClassExtendingALaterOne) {
	QP::ClassNode *derived = t.inner(t.root, "Derived");
	QP::ClassNode *base = t.inner(t.root, "Base");
	TreeBuilder::extends(derived, base);
	t.member(base, "a");
	t.member(base, "b");
	t.member(derived, "c");
	// Derived reads a constant of the outer class and of its base.
	t.constant(t.root, "OUTER", t.k(1));
	t.constant(base, "INNER", t.k(2));
	t.func(derived, "f", {}, t.block({ t.ret(t.op(QOp::OP_ADD, { t.id("OUTER"), t.id("INNER") })) }), true);
	build();
	Ref<QNScript> d = script->subclasses["Derived"];
	EXPECT_EQ(d->base_direct, script->subclasses["Base"].ptr());
	EXPECT_EQ(d->member_indices["a"].index, 0);
	EXPECT_EQ(d->member_indices["c"].index, 2);
	EXPECT_EQ(run(fn("f", d)), Variant(3));
}

TEST_F(QNScriptCompilerTest, ClassErrors) {
	struct Case {
		std::function<void(TreeBuilder &)> make;
		Error err;
		std::string text;
	};
	auto signal = [](QP::ClassNode *p_class, const char *p_name) {
		QP::ClassNode::Signal s;
		s.name = p_name;
		p_class->_signals.push_back(s);
	};
	const Case cases[] = {
		{ [&](TreeBuilder &b) { signal(b.root, "hit"); signal(b.root, "hit"); }, ERR_ALREADY_EXISTS, "Signal 'hit' redefined (in current or parent class)" },
		{ [&](TreeBuilder &b) { signal(b.root, "moved"); }, ERR_ALREADY_EXISTS, "Signal 'moved' redefined (original in native class 'CompilerHost')" },
		{ [&](TreeBuilder &b) { QP::ClassNode *a = b.inner(b.root, "A"); QP::ClassNode *c = b.inner(b.root, "B"); TreeBuilder::extends(c, a); signal(a, "hit"); signal(c, "hit"); }, ERR_ALREADY_EXISTS, "Signal 'hit' redefined (in current or parent class)" },
		{ [&](TreeBuilder &b) { QP::ClassNode *o = b.inner(b.root, "Outer"); QP::ClassNode *i = b.inner(o, "Inner"); TreeBuilder::extends(o, i); }, ERR_PARSE_ERROR, "Cyclic class reference for 'Inner'." },
		{ [&](TreeBuilder &b) { b.root->base_type = TreeBuilder::builtin_type(Variant::INT); }, ERR_BUG, "Parser bug: invalid inheritance." },
	};
	for (const Case &c : cases) {
		TreeBuilder b;
		b.root->base_type = TreeBuilder::native_type("CompilerHost");
		c.make(b);
		Ref<QNScript> s;
		s.instance();
		s->set_path("res://errors.qn");
		QNScriptCompiler compiler;
		EXPECT_EQ(compiler.compile(&b.parser, s.ptr()), c.err) << c.text;
		EXPECT_EQ(u8(compiler.get_error()), c.text);
		EXPECT_FALSE(s->valid);
	}
	// The outermost class may extend its own inner class.
	TreeBuilder ok;
	TreeBuilder::extends(ok.root, ok.inner(ok.root, "Inner"));
	ok.root->subclasses[0]->base_type = TreeBuilder::native_type("CompilerHost");
	QNScriptCompiler compiler;
	EXPECT_EQ(compiler.compile(&ok.parser, script.ptr()), OK) << u8(compiler.get_error());
}

TEST_F(QNScriptCompilerTest, PrintedOnlyFailures) {
	// A tree whose root is no class.
	QNScriptParser not_a_class;
	not_a_class.alloc_node<QP::BlockNode>();
	{
		ErrorCapture cap;
		QNScriptCompiler compiler;
		EXPECT_EQ(compiler.compile(&not_a_class, script.ptr()), ERR_INVALID_DATA);
		EXPECT_EQ(engine_errors(cap), (std::vector<std::string>{ "Condition \"root->type != QNScriptParser::Node::TYPE_CLASS\" is true. Returned: ERR_INVALID_DATA" }));
		EXPECT_EQ(compiler.get_error_line(), -1);
	}
	// An engine base that the language does not know.
	{
		TreeBuilder b;
		b.root->base_type = TreeBuilder::native_type("Unknown");
		ErrorCapture cap;
		QNScriptCompiler compiler;
		EXPECT_EQ(compiler.compile(&b.parser, script.ptr()), ERR_BUG);
		EXPECT_EQ(engine_errors(cap), (std::vector<std::string>{ "Condition \"native.is_null()\" is true. Returned: ERR_BUG" }));
		EXPECT_TRUE(compiler.get_error().empty());
	}
	// A constant that did not fold is skipped; the rest compiles.
	t.constant(t.root, "BAD", t.id("x"));
	t.constant(t.root, "GOOD", t.k(1));
	ErrorCapture cap;
	build();
	EXPECT_EQ(engine_errors(cap), (std::vector<std::string>{ "Condition \"E->get().expression->type != QNScriptParser::Node::TYPE_CONSTANT\" is true. Continuing." }));
	EXPECT_FALSE(script->constants.has("BAD"));
	EXPECT_TRUE(script->constants.has("GOOD"));
	EXPECT_EQ(cap.records[0].file, "modules/qnscript/qnscript_compiler.cpp");
	EXPECT_EQ(cap.records[0].function, "_parse_class_level");
}

} // namespace

namespace {

TEST_F(QNScriptCompilerTest, RuntimeTypesOfParserTypes) {
	QP::ClassNode *part = t.inner(t.root, "Part");
	build();
	QNScriptCompiler compiler;
	ASSERT_EQ(compiler.compile(&t.parser, script.ptr()), OK);
	Ref<QNScript> part_script = script->subclasses["Part"];

	QP::DataType of_part;
	of_part.has_type = true;
	of_part.kind = QP::DataType::CLASS;
	of_part.class_type = part;
	const QNScriptDataType runtime = compiler._qntype_from_datatype(of_part);
	EXPECT_EQ(runtime.kind, QNScriptDataType::QNSCRIPT);
	EXPECT_EQ(runtime.script_type, part_script.ptr());
	EXPECT_EQ(runtime.script_type_ref.ptr(), part_script.ptr());
	EXPECT_EQ(u8(runtime.native_type), "Reference");
	// The script's own elements keep no counted reference to it.
	const QNScriptDataType own = compiler._qntype_from_datatype(of_part, part_script.ptr());
	EXPECT_EQ(own.script_type, part_script.ptr());
	EXPECT_TRUE(own.script_type_ref.is_null());

	EXPECT_FALSE(compiler._qntype_from_datatype(QP::DataType()).has_type);
	EXPECT_EQ(compiler._qntype_from_datatype(TreeBuilder::native_type("Node")).native_type, StringName("Node"));

	// A class this file does not hold, and a type never resolved.
	QP::ClassNode *stray = t.cls("Stray");
	stray->owner = t.root;
	of_part.class_type = stray;
	QP::DataType unresolved;
	unresolved.has_type = true;
	ErrorCapture cap;
	EXPECT_FALSE(compiler._qntype_from_datatype(of_part).has_type);
	EXPECT_FALSE(compiler._qntype_from_datatype(unresolved).has_type);
	EXPECT_EQ(engine_errors(cap), (std::vector<std::string>{ "Parser bug: Cannot locate datatype class.", "Parser bug: converting unresolved type." }));
}

} // namespace
