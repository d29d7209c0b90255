#include "modules/qnscript/qnscript_parser.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

namespace {

typedef QNScriptParser P;

TEST(QNScriptParserTree, NodeTypesAndDefaultDataTypes) {
	P parser;
	P::ClassNode *cls = parser.alloc_node<P::ClassNode>();
	EXPECT_EQ(cls->type, P::Node::TYPE_CLASS);
	EXPECT_EQ(cls->end_line, -1);
	EXPECT_FALSE(cls->tool);
	EXPECT_EQ(cls->base_type.kind, P::DataType::UNRESOLVED);

	P::ArrayNode *array = parser.alloc_node<P::ArrayNode>();
	P::DataType t = array->get_datatype();
	EXPECT_TRUE(t.has_type);
	EXPECT_EQ(t.kind, P::DataType::BUILTIN);
	EXPECT_EQ(t.builtin_type, Variant::ARRAY);
	t = parser.alloc_node<P::DictionaryNode>()->get_datatype();
	EXPECT_TRUE(t.has_type);
	EXPECT_EQ(t.builtin_type, Variant::DICTIONARY);

	P::DataType typed;
	typed.has_type = true;
	typed.kind = P::DataType::BUILTIN;
	typed.builtin_type = Variant::INT;

	// Nodes without a type of their own keep the untyped default.
	P::Node *untyped[] = { parser.alloc_node<P::BlockNode>(), parser.alloc_node<P::ControlFlowNode>(), parser.alloc_node<P::SelfNode>() };
	for (P::Node *n : untyped) {
		n->set_datatype(typed);
		EXPECT_FALSE(n->get_datatype().has_type) << n->type;
		EXPECT_EQ(n->get_datatype().kind, P::DataType::UNRESOLVED) << n->type;
	}

	P::FunctionNode *func = parser.alloc_node<P::FunctionNode>();
	func->set_datatype(typed);
	EXPECT_EQ(func->return_type.builtin_type, Variant::INT);

	P::CastNode *cast = parser.alloc_node<P::CastNode>();
	cast->cast_type.kind = P::DataType::NATIVE;
	cast->set_datatype(typed);
	EXPECT_EQ(cast->get_datatype().kind, P::DataType::BUILTIN);
	EXPECT_EQ(cast->cast_type.kind, P::DataType::NATIVE);

	// Compiled code and the editor switch on these values.
	const struct {
		P::Node *node;
		int value;
	} kinds[] = {
		{ cls, 0 },
		{ func, 1 },
		{ parser.alloc_node<P::BuiltInFunctionNode>(), 2 },
		{ untyped[0], 3 },
		{ parser.alloc_node<P::IdentifierNode>(), 4 },
		{ parser.alloc_node<P::TypeNode>(), 5 },
		{ parser.alloc_node<P::ConstantNode>(), 6 },
		{ array, 7 },
		{ untyped[2], 9 },
		{ parser.alloc_node<P::OperatorNode>(), 10 },
		{ untyped[1], 11 },
		{ parser.alloc_node<P::LocalVarNode>(), 12 },
		{ cast, 13 },
		{ parser.alloc_node<P::AssertNode>(), 14 },
		{ parser.alloc_node<P::BreakpointNode>(), 15 },
		{ parser.alloc_node<P::NewLineNode>(), 16 },
	};
	for (const auto &k : kinds) {
		EXPECT_EQ(int(k.node->type), k.value);
	}
	EXPECT_EQ(int(P::OperatorNode::OP_TERNARY_ELSE), 43);
	EXPECT_EQ(int(P::ControlFlowNode::CF_MATCH), 6);
}

TEST(QNScriptParserTree, ChainAndClear) {
	P parser;
	EXPECT_EQ(parser.get_parse_tree(), nullptr);
	P::ClassNode *root = parser.alloc_node<P::ClassNode>();
	P::BlockNode *block = parser.alloc_node<P::BlockNode>();
	P::OperatorNode *op = parser.alloc_node<P::OperatorNode>();
	EXPECT_EQ(parser.get_parse_tree(), root);
	// Newest first.
	EXPECT_EQ(op->next, block);
	EXPECT_EQ(block->next, root);
	EXPECT_EQ(root->next, nullptr);

	// A half-built tree: nodes that point at each other, and some that no
	// other node reaches. Each is freed once (the sanitizers would see a
	// second free or a leak).
	root->initializer = block;
	block->statements.push_back(op);
	op->arguments.push_back(parser.alloc_node<P::ConstantNode>());
	op->arguments.push_back(op->arguments[0]);
	parser.alloc_node<P::IdentifierNode>();
	parser.clear();
	EXPECT_EQ(parser.get_parse_tree(), nullptr);

	P::FunctionNode *func = parser.alloc_node<P::FunctionNode>();
	EXPECT_EQ(parser.get_parse_tree(), func);
	EXPECT_EQ(func->next, nullptr);
}

} // namespace
