#include "core/class_db.h"
#include "core/resource.h"
#include "core/variant_call.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

typedef QNScriptParser P;
typedef P::OperatorNode O;
typedef QNScriptTokenizer T;

const char *op_name(O::Operator p_op) {
	switch (p_op) {
		case O::OP_IS_BUILTIN:
			return "IS_BUILTIN";
		case O::OP_NEG:
			return "NEG";
		case O::OP_NOT:
			return "NOT";
		case O::OP_BIT_INVERT:
			return "BIT_INVERT";
		case O::OP_IN:
			return "IN";
		case O::OP_EQUAL:
			return "EQUAL";
		case O::OP_LESS:
			return "LESS";
		case O::OP_AND:
			return "AND";
		case O::OP_OR:
			return "OR";
		case O::OP_ADD:
			return "ADD";
		case O::OP_SUB:
			return "SUB";
		case O::OP_MUL:
			return "MUL";
		case O::OP_SHIFT_LEFT:
			return "SHIFT_LEFT";
		case O::OP_ASSIGN:
			return "ASSIGN";
		case O::OP_BIT_AND:
			return "BIT_AND";
		case O::OP_BIT_OR:
			return "BIT_OR";
		case O::OP_BIT_XOR:
			return "BIT_XOR";
		case O::OP_TERNARY_IF:
			return "TERNARY_IF";
		default:
			return "?";
	}
}

std::string show(const P::Node *p_node) {
	switch (p_node->type) {
		case P::Node::TYPE_IDENTIFIER:
			return u8(static_cast<const P::IdentifierNode *>(p_node)->name);
		case P::Node::TYPE_CONSTANT:
			return text(static_cast<const P::ConstantNode *>(p_node)->value);
		case P::Node::TYPE_TYPE:
			return u8(Variant::get_type_name(static_cast<const P::TypeNode *>(p_node)->vtype));
		case P::Node::TYPE_OPERATOR: {
			const O *op = static_cast<const O *>(p_node);
			std::string out = std::string(op_name(op->op)) + "(";
			for (int i = 0; i < op->arguments.size(); i++) {
				out += (i ? ", " : "") + show(op->arguments[i]);
			}
			return out + ")";
		}
		default:
			return "<node>";
	}
}

// Lays the tokens of a flat expression out as the working list the
// expression reader builds: plain names and constants as operands, unary
// operators before them, every other operator between them.
struct Built {
	P::Node *root = nullptr;
	std::string error;
	int line = 0;
};

Built reduce(P &p_parser, const char *p_code) {
	QNScriptTokenizerText tk;
	tk.set_code(p_code);
	p_parser.set_tokenizer(&tk);
	const int line = tk.get_token_line();
	Vector<P::ExpressionEntry> list;
	bool operand = true;
	while (tk.get_token() != T::TK_EOF && tk.get_token() != T::TK_NEWLINE) {
		P::ExpressionEntry e;
		const T::Token t = tk.get_token();
		if (operand && (t == T::TK_OP_SUB || t == T::TK_OP_ADD || t == T::TK_OP_NOT || t == T::TK_OP_BIT_INVERT)) {
			e.is_op = true;
			e.op = t == T::TK_OP_SUB ? O::OP_NEG : t == T::TK_OP_ADD ? O::OP_POS
			                                   : t == T::TK_OP_NOT   ? O::OP_NOT
			                                                         : O::OP_BIT_INVERT;
		} else if (operand) {
			if (t == T::TK_IDENTIFIER) {
				P::IdentifierNode *id = p_parser.alloc_node<P::IdentifierNode>();
				id->name = tk.get_token_identifier();
				e.node = id;
			} else if (t == T::TK_BUILT_IN_TYPE) {
				P::TypeNode *tn = p_parser.alloc_node<P::TypeNode>();
				tn->vtype = tk.get_token_type();
				e.node = tn;
			} else {
				P::ConstantNode *c = p_parser.alloc_node<P::ConstantNode>();
				c->value = tk.get_token_constant();
				e.node = c;
			}
			operand = false;
		} else {
			e.is_op = true;
			if (!P::_get_binary_operator(t, e.op)) {
				break;
			}
			if (e.op == O::OP_IS && tk.get_token(1) == T::TK_BUILT_IN_TYPE) {
				e.op = O::OP_IS_BUILTIN;
			}
			operand = true;
		}
		list.push_back(e);
		tk.advance();
	}
	Built b;
	b.root = p_parser._reduce_operator_list(list, line);
	b.error = u8(p_parser.get_error());
	p_parser.set_tokenizer(nullptr);
	return b;
}

TEST(QNScriptParserReduce, Precedence) {
	struct Case {
		const char *code;
		const char *tree;
	};
	const Case cases[] = {
		{ "a - b - c", "SUB(SUB(a, b), c)" },
		{ "a < b < c", "LESS(LESS(a, b), c)" },
		{ "a or b and c", "OR(a, AND(b, c))" },
		{ "not a and b", "AND(NOT(a), b)" },
		{ "not a == b", "NOT(EQUAL(a, b))" },
		{ "a << 1 + 2", "SHIFT_LEFT(a, ADD(1, 2))" },
		{ "a & b | c ^ d", "BIT_OR(BIT_AND(a, b), BIT_XOR(c, d))" },
		{ "-a * b", "MUL(NEG(a), b)" },
		{ "~a + b", "ADD(BIT_INVERT(a), b)" },
		{ "-~x", "NEG(BIT_INVERT(x))" },
		{ "a + b is int", "ADD(a, IS_BUILTIN(b, int))" },
		{ "x in y and z", "AND(IN(x, y), z)" },
		{ "a if c else b if d else e", "TERNARY_IF(c, a, TERNARY_IF(d, b, e))" },
		{ "x = a if c else b", "ASSIGN(x, TERNARY_IF(c, a, b))" },
		{ "a if not c else b", "TERNARY_IF(NOT(c), a, b)" },
		{ "a and not b", "AND(a, NOT(b))" },
		{ "a == -b", "EQUAL(a, NEG(b))" },
		{ "a not in b", "a" },
	};
	for (const Case &c : cases) {
		P parser;
		const Built b = reduce(parser, c.code);
		ASSERT_NE(b.root, nullptr) << c.code << ": " << b.error;
		EXPECT_EQ(show(b.root), c.tree) << c.code;
		EXPECT_FALSE(parser.has_error()) << c.code;
	}
}

TEST(QNScriptParserReduce, Errors) {
	struct Case {
		const char *code;
		const char *error;
	};
	const Case cases[] = {
		{ "a if c", "Expected else after ternary if." },
		{ "a else b", "Unexpected operator" },
		{ "a == not b", "Unexpected two consecutive operators." },
		{ "a + not b", "Unexpected two consecutive operators." },
	};
	for (const Case &c : cases) {
		P parser;
		const Built b = reduce(parser, c.code);
		EXPECT_EQ(b.root, nullptr) << c.code;
		EXPECT_EQ(b.error, c.error) << c.code;
	}

	// Lists the operand and operator steps never build.
	P parser;
	ErrorCapture errors;
	Vector<P::ExpressionEntry> list;
	P::ExpressionEntry e;
	e.is_op = true;
	e.op = O::OP_CALL;
	list.push_back(e);
	list.push_back(e);
	EXPECT_EQ(parser._reduce_operator_list(list, 1), nullptr);
	EXPECT_EQ(u8(parser.get_error()), "QNScriptParser bug, invalid operator in expression: 0");

	P other;
	list.clear();
	e.op = O::OP_NEG;
	list.push_back(e);
	EXPECT_EQ(other._reduce_operator_list(list, 1), nullptr);
	EXPECT_EQ(u8(other.get_error()), "Parser bug...");
}

TEST(QNScriptParserReduce, OperatorsCarryTheStartLine) {
	P parser;
	QNScriptTokenizerText tk;
	Vector<P::ExpressionEntry> list;
	for (int i = 0; i < 3; i++) {
		P::ExpressionEntry operand;
		P::ConstantNode *c = parser.alloc_node<P::ConstantNode>();
		c->value = i;
		operand.node = c;
		list.push_back(operand);
		if (i < 2) {
			P::ExpressionEntry op;
			op.is_op = true;
			op.op = i ? O::OP_MUL : O::OP_ADD;
			list.push_back(op);
		}
	}
	const P::Node *root = parser._reduce_operator_list(list, 4);
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(show(root), "ADD(0, MUL(1, 2))");
	EXPECT_EQ(root->line, 4);
	EXPECT_EQ(static_cast<const O *>(root)->arguments[1]->line, 4);
}

class QNScriptParserFold : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ClassDB::register_class<Reference>();
		ClassDB::register_class<Resource>();
	}
	// Constructions with arguments go through the constructor tables, which
	// other suites may have rebuilt or emptied.
	void SetUp() override { register_variant_methods(); }

	P parser;

	P::Node *constant(const Variant &p_value) {
		P::ConstantNode *c = parser.alloc_node<P::ConstantNode>();
		c->value = p_value;
		return c;
	}
	P::Node *ident(const char *p_name) {
		P::IdentifierNode *id = parser.alloc_node<P::IdentifierNode>();
		id->name = p_name;
		return id;
	}
	P::Node *op(O::Operator p_op, std::initializer_list<P::Node *> p_args, int p_line = 3) {
		O *o = parser.alloc_node<O>();
		o->op = p_op;
		o->line = p_line;
		for (P::Node *n : p_args) {
			o->arguments.push_back(n);
		}
		return o;
	}
	P::Node *builtin(QNScriptFunctions::Function p_func) {
		P::BuiltInFunctionNode *b = parser.alloc_node<P::BuiltInFunctionNode>();
		b->function = p_func;
		return b;
	}
	P::Node *type(Variant::Type p_type) {
		P::TypeNode *t = parser.alloc_node<P::TypeNode>();
		t->vtype = p_type;
		return t;
	}
	// The folded value, or a note that nothing was folded.
	std::string fold(P::Node *p_node, bool p_to_const = false) {
		P::Node *r = parser._reduce_expression(p_node, p_to_const);
		if (r->type != P::Node::TYPE_CONSTANT) {
			return "<not folded>";
		}
		return text(static_cast<P::ConstantNode *>(r)->value);
	}
};

TEST_F(QNScriptParserFold, FoldsConstants) {
	P::Node *sum = parser._reduce_expression(op(O::OP_ADD, { constant(2), constant(3) }));
	ASSERT_EQ(sum->type, P::Node::TYPE_CONSTANT);
	EXPECT_EQ(static_cast<P::ConstantNode *>(sum)->value, Variant(5));
	EXPECT_EQ(sum->get_datatype().builtin_type, Variant::INT);
	EXPECT_TRUE(sum->get_datatype().is_constant);

	EXPECT_EQ(fold(op(O::OP_MUL, { op(O::OP_NEG, { constant(2) }), constant(4) })), "-8");
	EXPECT_EQ(fold(op(O::OP_ADD, { ident("a"), constant(1) })), "<not folded>");
	EXPECT_EQ(fold(op(O::OP_CALL, { type(Variant::VECTOR2), constant(1), constant(2) })), text(Variant(Vector2(1, 2))));
	EXPECT_EQ(fold(op(O::OP_INDEX_NAMED, { op(O::OP_CALL, { type(Variant::VECTOR2), constant(1), constant(2) }), ident("y") })), "2");
	EXPECT_EQ(fold(op(O::OP_INDEX, { op(O::OP_CALL, { type(Variant::VECTOR2), constant(1), constant(2) }), constant(0) })), "1");
	EXPECT_EQ(fold(op(O::OP_TERNARY_IF, { constant(false), constant(1), constant(2) })), "2");
	EXPECT_EQ(fold(op(O::OP_TERNARY_IF, { constant(true), ident("a"), constant(2) })), "<not folded>");

	// Literals fold only where a constant is required.
	P::ArrayNode *arr = parser.alloc_node<P::ArrayNode>();
	arr->elements.push_back(op(O::OP_ADD, { constant(1), constant(1) }));
	EXPECT_EQ(fold(arr, false), "<not folded>");
	EXPECT_EQ(arr->elements[0]->type, P::Node::TYPE_CONSTANT);
	EXPECT_EQ(fold(arr, true), "[2]");
	EXPECT_EQ(fold(parser.alloc_node<P::ArrayNode>(), true), "[]");
	P::DictionaryNode *dict = parser.alloc_node<P::DictionaryNode>();
	dict->elements.push_back({ constant("k"), constant(1) });
	dict->elements.push_back({ constant("k"), constant(2) });
	EXPECT_EQ(fold(dict, false), "<not folded>");
	EXPECT_EQ(fold(dict, true), "{k:2}");
	EXPECT_FALSE(parser.has_error());

	// Deterministic built-in functions of constants run now; those that
	// depend on more than their arguments stay calls.
	EXPECT_EQ(fold(op(O::OP_CALL, { builtin(QNScriptFunctions::MATH_ABS), constant(-3) })), "3");
	EXPECT_EQ(fold(op(O::OP_CALL, { builtin(QNScriptFunctions::TEXT_STR), constant(1), constant("a") })), "1a");
	EXPECT_EQ(fold(op(O::OP_CALL, { builtin(QNScriptFunctions::MATH_ABS), ident("a") })), "<not folded>");
	EXPECT_FALSE(parser.has_error());
	EXPECT_EQ(fold(op(O::OP_CALL, { builtin(QNScriptFunctions::MATH_RANDF) })), "<not folded>");
}

// Each case runs in a fresh parser, since the first error of a parse wins.
class QNScriptParserFoldError : public QNScriptParserFold, public ::testing::WithParamInterface<int> {};

TEST_P(QNScriptParserFoldError, Reports) {
	struct Case {
		const char *error;
		std::function<P::Node *()> build;
	};
	const Case cases[] = {
		{ "Invalid operands for operator", [&] { return op(O::OP_ADD, { constant("s"), constant(1) }); } },
		{ "Invalid operand for unary operator", [&] { return op(O::OP_NEG, { constant("s") }); } },
		// No constructor takes three arguments.
		{ "Invalid arguments for 'Vector2' constructor.", [&] { return op(O::OP_CALL, { type(Variant::VECTOR2), constant(1), constant(2), constant(3) }); } },
		{ "Invalid argument (#2) for 'Vector2' constructor.", [&] { return op(O::OP_CALL, { type(Variant::VECTOR2), constant(1), constant(Vector2()) }); } },
		{ "Invalid argument (#1) for 'sqrt' intrinsic function.", [&] { return op(O::OP_CALL, { builtin(QNScriptFunctions::MATH_SQRT), constant("x") }); } },
		{ "Too few arguments for 'abs' intrinsic function.", [&] { return op(O::OP_CALL, { builtin(QNScriptFunctions::MATH_ABS) }); } },
		{ "invalid index in constant expression", [&] { return op(O::OP_INDEX, { constant(Array()), constant(3) }); } },
		{ "invalid index 'w' in constant expression", [&] { return op(O::OP_INDEX_NAMED, { constant(Vector2()), ident("w") }); } },
		{ "Can't assign to constant", [&] { return op(O::OP_ASSIGN, { constant(1), constant(2) }); } },
		{ "Can't assign to self.", [&] { return op(O::OP_ASSIGN_ADD, { parser.alloc_node<P::SelfNode>(), constant(2) }); } },
		{ "Can't assign to an expression", [&] { return op(O::OP_ASSIGN, { op(O::OP_CALL, { ident("f") }), constant(2) }); } },
		// Failed children stay unfolded, and the parent with them.
		{ "Invalid operands for operator", [&] { return op(O::OP_MUL, { op(O::OP_ADD, { constant("s"), constant(1) }, 5), constant(2) }); } },
	};
	const Case &c = cases[GetParam()];
	P::Node *node = c.build();
	P::Node *result = parser._reduce_expression(node);
	EXPECT_EQ(result, node);
	EXPECT_EQ(u8(parser.get_error()), c.error);
	EXPECT_EQ(parser.get_error_line(), GetParam() == 11 ? 5 : 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, QNScriptParserFoldError, ::testing::Range(0, 12));

TEST_F(QNScriptParserFold, AssignmentsToPlacesPass) {
	EXPECT_EQ(fold(op(O::OP_ASSIGN, { ident("a"), constant(1) })), "<not folded>");
	EXPECT_EQ(fold(op(O::OP_ASSIGN, { op(O::OP_INDEX, { ident("a"), constant(0) }), constant(1) })), "<not folded>");
	EXPECT_EQ(fold(op(O::OP_ASSIGN, { op(O::OP_INDEX_NAMED, { ident("v"), ident("x") }), constant(1) })), "<not folded>");
	EXPECT_FALSE(parser.has_error());
}

TEST_F(QNScriptParserFold, ExportValues) {
	Ref<Resource> res;
	res.instance();
	Array arr;
	arr.push_back(1);
	arr.push_back(Variant(RefPtr(res)));
	EXPECT_TRUE(parser._reduce_export_var_type(arr, 2));
	Ref<Reference> plain;
	plain.instance();
	Dictionary keyed;
	keyed[Variant(RefPtr(plain))] = 1;
	EXPECT_TRUE(parser._reduce_export_var_type(keyed, 2));
	EXPECT_FALSE(parser.has_error());

	Dictionary valued;
	valued[1] = Variant(RefPtr(plain));
	EXPECT_FALSE(parser._reduce_export_var_type(valued, 2));
	EXPECT_EQ(u8(parser.get_error()), "Invalid export type. Only built-in and native resource types can be exported.");
	EXPECT_EQ(parser.get_error_line(), 2);
}

} // namespace
