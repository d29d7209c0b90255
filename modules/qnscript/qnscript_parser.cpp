#include "modules/qnscript/qnscript_parser.h"

#include "core/os/memory.h"
#include "modules/qnscript/qnscript_tokenizer.h"

template <class T>
T *QNScriptParser::alloc_node() {
	T *t = memnew(T);

	t->next = list;
	list = t;
	if (!head) {
		head = t;
	}

	if (tokenizer) {
		t->line = tokenizer->get_token_line();
		t->column = tokenizer->get_token_column();
	}
	return t;
}

// Every node class, so that the other parser files and the tests can make
// nodes without seeing the template's body.
template QNScriptParser::ClassNode *QNScriptParser::alloc_node<QNScriptParser::ClassNode>();
template QNScriptParser::FunctionNode *QNScriptParser::alloc_node<QNScriptParser::FunctionNode>();
template QNScriptParser::BuiltInFunctionNode *QNScriptParser::alloc_node<QNScriptParser::BuiltInFunctionNode>();
template QNScriptParser::BlockNode *QNScriptParser::alloc_node<QNScriptParser::BlockNode>();
template QNScriptParser::IdentifierNode *QNScriptParser::alloc_node<QNScriptParser::IdentifierNode>();
template QNScriptParser::TypeNode *QNScriptParser::alloc_node<QNScriptParser::TypeNode>();
template QNScriptParser::ConstantNode *QNScriptParser::alloc_node<QNScriptParser::ConstantNode>();
template QNScriptParser::ArrayNode *QNScriptParser::alloc_node<QNScriptParser::ArrayNode>();
template QNScriptParser::DictionaryNode *QNScriptParser::alloc_node<QNScriptParser::DictionaryNode>();
template QNScriptParser::SelfNode *QNScriptParser::alloc_node<QNScriptParser::SelfNode>();
template QNScriptParser::OperatorNode *QNScriptParser::alloc_node<QNScriptParser::OperatorNode>();
template QNScriptParser::ControlFlowNode *QNScriptParser::alloc_node<QNScriptParser::ControlFlowNode>();
template QNScriptParser::LocalVarNode *QNScriptParser::alloc_node<QNScriptParser::LocalVarNode>();
template QNScriptParser::CastNode *QNScriptParser::alloc_node<QNScriptParser::CastNode>();
template QNScriptParser::AssertNode *QNScriptParser::alloc_node<QNScriptParser::AssertNode>();
template QNScriptParser::BreakpointNode *QNScriptParser::alloc_node<QNScriptParser::BreakpointNode>();
template QNScriptParser::NewLineNode *QNScriptParser::alloc_node<QNScriptParser::NewLineNode>();
template QNScriptParser::MatchNode *QNScriptParser::alloc_node<QNScriptParser::MatchNode>();
template QNScriptParser::PatternBranchNode *QNScriptParser::alloc_node<QNScriptParser::PatternBranchNode>();
template QNScriptParser::PatternNode *QNScriptParser::alloc_node<QNScriptParser::PatternNode>();

void QNScriptParser::clear() {
	while (list) {
		Node *l = list;
		list = list->next;
		memdelete(l);
	}
	head = nullptr;
}

QNScriptParser::~QNScriptParser() {
	clear();
}
