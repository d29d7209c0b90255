#ifndef QNSCRIPT_TREE_BUILDER_H
#define QNSCRIPT_TREE_BUILDER_H

// Builds parse trees by hand for the compiler tests, in the shapes the
// parser gives them: a few lines per function instead of source text. The
// nodes belong to the builder's parser; the first class made is the root.

#include "modules/qnscript/qnscript_parser.h"

#include <initializer_list>

namespace qnscript_test {

typedef QNScriptParser QP;
typedef QP::Node QNode;
typedef QP::OperatorNode QOp;

class TreeBuilder {
public:
	QNScriptParser parser;
	QP::ClassNode *root = nullptr;

	TreeBuilder() { root = cls(""); }

	// A class (the root when first) with its two member-assignment blocks;
	// its base is the engine class p_native unless set otherwise.
	QP::ClassNode *cls(const char *p_name, const char *p_native = "Reference") {
		QP::ClassNode *c = parser.alloc_node<QP::ClassNode>();
		c->name = p_name;
		c->initializer = block({});
		c->ready = block({});
		c->initializer->parent_class = c;
		c->ready->parent_class = c;
		c->base_type.has_type = true;
		c->base_type.kind = QP::DataType::NATIVE;
		c->base_type.native_type = p_native;
		return c;
	}
	// An inner class of p_outer.
	QP::ClassNode *inner(QP::ClassNode *p_outer, const char *p_name) {
		QP::ClassNode *c = cls(p_name);
		c->owner = p_outer;
		p_outer->subclasses.push_back(c);
		return c;
	}
	// p_class extends the class p_base of this file.
	static void extends(QP::ClassNode *p_class, QP::ClassNode *p_base) {
		p_class->extends_used = true;
		p_class->base_type = QP::DataType();
		p_class->base_type.has_type = true;
		p_class->base_type.kind = QP::DataType::CLASS;
		p_class->base_type.class_type = p_base;
	}

	// Sets where a node stands in the source.
	template <class T>
	static T *at(T *p_node, int p_line, int p_column = 1) {
		p_node->line = p_line;
		p_node->column = p_column;
		return p_node;
	}

	// --- expressions ---
	QP::ConstantNode *k(const Variant &p_value) {
		QP::ConstantNode *c = parser.alloc_node<QP::ConstantNode>();
		c->value = p_value;
		return c;
	}
	QP::IdentifierNode *id(const char *p_name) {
		QP::IdentifierNode *i = parser.alloc_node<QP::IdentifierNode>();
		i->name = p_name;
		return i;
	}
	QP::SelfNode *self() { return parser.alloc_node<QP::SelfNode>(); }
	QP::TypeNode *type(Variant::Type p_type) {
		QP::TypeNode *t = parser.alloc_node<QP::TypeNode>();
		t->vtype = p_type;
		return t;
	}
	QOp *op(QOp::Operator p_op, std::initializer_list<QNode *> p_args) {
		QOp *o = parser.alloc_node<QOp>();
		o->op = p_op;
		for (QNode *a : p_args) {
			o->arguments.push_back(a);
		}
		return o;
	}
	// p_base.p_method(args...)
	QOp *call(QNode *p_base, const char *p_method, std::initializer_list<QNode *> p_args = {}) {
		QOp *o = op(QOp::OP_CALL, { p_base, id(p_method) });
		for (QNode *a : p_args) {
			o->arguments.push_back(a);
		}
		return o;
	}
	// A built-in function or a built-in type's constructor.
	QOp *builtin(QNScriptFunctions::Function p_func, std::initializer_list<QNode *> p_args) {
		QP::BuiltInFunctionNode *b = parser.alloc_node<QP::BuiltInFunctionNode>();
		b->function = p_func;
		return prepend(b, p_args);
	}
	QOp *construct(Variant::Type p_type, std::initializer_list<QNode *> p_args) {
		return prepend(type(p_type), p_args);
	}
	QOp *index(QNode *p_base, QNode *p_index) { return op(QOp::OP_INDEX, { p_base, p_index }); }
	QOp *named(QNode *p_base, const char *p_name) { return op(QOp::OP_INDEX_NAMED, { p_base, id(p_name) }); }
	QOp *assign(QNode *p_target, QNode *p_value, QOp::Operator p_op = QOp::OP_ASSIGN) {
		return op(p_op, { p_target, p_value });
	}
	QP::ArrayNode *array(std::initializer_list<QNode *> p_items) {
		QP::ArrayNode *a = parser.alloc_node<QP::ArrayNode>();
		for (QNode *n : p_items) {
			a->elements.push_back(n);
		}
		return a;
	}
	QP::DictionaryNode *dict(std::initializer_list<std::pair<QNode *, QNode *>> p_pairs) {
		QP::DictionaryNode *d = parser.alloc_node<QP::DictionaryNode>();
		for (const std::pair<QNode *, QNode *> &p : p_pairs) {
			QP::DictionaryNode::Pair pair;
			pair.key = p.first;
			pair.value = p.second;
			d->elements.push_back(pair);
		}
		return d;
	}
	QP::CastNode *cast(QNode *p_source, const QP::DataType &p_type) {
		QP::CastNode *c = parser.alloc_node<QP::CastNode>();
		c->source_node = p_source;
		c->cast_type = p_type;
		return c;
	}
	static QP::DataType builtin_type(Variant::Type p_type) {
		QP::DataType t;
		t.has_type = true;
		t.kind = QP::DataType::BUILTIN;
		t.builtin_type = p_type;
		return t;
	}
	static QP::DataType native_type(const char *p_class) {
		QP::DataType t;
		t.has_type = true;
		t.kind = QP::DataType::NATIVE;
		t.native_type = p_class;
		return t;
	}

	// --- statements ---
	QP::BlockNode *block(std::initializer_list<QNode *> p_statements) {
		QP::BlockNode *b = parser.alloc_node<QP::BlockNode>();
		for (QNode *s : p_statements) {
			b->statements.push_back(s);
		}
		return b;
	}
	QP::NewLineNode *line(int p_line) { return at(parser.alloc_node<QP::NewLineNode>(), p_line); }
	QP::LocalVarNode *var(const char *p_name) {
		QP::LocalVarNode *v = parser.alloc_node<QP::LocalVarNode>();
		v->name = p_name;
		return v;
	}
	QP::ControlFlowNode *flow(QP::ControlFlowNode::CFType p_type, std::initializer_list<QNode *> p_args = {}, QP::BlockNode *p_body = nullptr, QP::BlockNode *p_else = nullptr) {
		QP::ControlFlowNode *c = parser.alloc_node<QP::ControlFlowNode>();
		c->cf_type = p_type;
		for (QNode *a : p_args) {
			c->arguments.push_back(a);
		}
		c->body = p_body;
		c->body_else = p_else;
		return c;
	}
	QP::ControlFlowNode *if_(QNode *p_cond, QP::BlockNode *p_body, QP::BlockNode *p_else = nullptr) {
		return flow(QP::ControlFlowNode::CF_IF, { p_cond }, p_body, p_else);
	}
	QP::ControlFlowNode *while_(QNode *p_cond, QP::BlockNode *p_body) {
		return flow(QP::ControlFlowNode::CF_WHILE, { p_cond }, p_body);
	}
	QP::ControlFlowNode *for_(const char *p_var, QNode *p_container, QP::BlockNode *p_body) {
		return flow(QP::ControlFlowNode::CF_FOR, { id(p_var), p_container }, p_body);
	}
	QP::ControlFlowNode *ret(QNode *p_value = nullptr) {
		return p_value ? flow(QP::ControlFlowNode::CF_RETURN, { p_value }) : flow(QP::ControlFlowNode::CF_RETURN);
	}
	QP::ControlFlowNode *brk() { return flow(QP::ControlFlowNode::CF_BREAK); }
	QP::ControlFlowNode *cont() { return flow(QP::ControlFlowNode::CF_CONTINUE); }
	// match p_value: each branch is (condition over "#match_value", body).
	QP::ControlFlowNode *match(QNode *p_value, std::initializer_list<std::pair<QNode *, QP::BlockNode *>> p_branches) {
		QP::ControlFlowNode *c = flow(QP::ControlFlowNode::CF_MATCH);
		c->match = parser.alloc_node<QP::MatchNode>();
		c->match->val_to_match = p_value;
		for (const std::pair<QNode *, QP::BlockNode *> &b : p_branches) {
			QP::MatchNode::CompiledPatternBranch branch;
			branch.compiled_pattern = b.first;
			branch.body = b.second;
			c->match->compiled_pattern_branches.push_back(branch);
		}
		return c;
	}
	// The branch test "#match_value == p_value".
	QOp *is_match(const Variant &p_value) { return op(QOp::OP_EQUAL, { id("#match_value"), k(p_value) }); }

	// --- functions and members ---
	QP::FunctionNode *func(QP::ClassNode *p_class, const char *p_name, std::initializer_list<const char *> p_args, QP::BlockNode *p_body, bool p_static = false) {
		QP::FunctionNode *f = parser.alloc_node<QP::FunctionNode>();
		f->name = p_name;
		f->_static = p_static;
		for (const char *a : p_args) {
			f->arguments.push_back(a);
			f->argument_types.push_back(QP::DataType());
		}
		f->body = p_body;
		(p_static ? p_class->static_functions : p_class->functions).push_back(f);
		return f;
	}
	QP::FunctionNode *func(const char *p_name, std::initializer_list<const char *> p_args, QP::BlockNode *p_body, bool p_static = false) {
		return func(root, p_name, p_args, p_body, p_static);
	}
	// A member with an initial value assigned by the class's initializer.
	QP::ClassNode::Member &member(QP::ClassNode *p_class, const char *p_name, QNode *p_initial = nullptr) {
		QP::ClassNode::Member m;
		m.identifier = p_name;
		if (p_initial) {
			m.expression = p_initial;
			m.initial_assignment = assign(id(p_name), p_initial, QOp::OP_INIT_ASSIGN);
			p_class->initializer->statements.push_back(m.initial_assignment);
		}
		p_class->variables.push_back(m);
		return p_class->variables.write[p_class->variables.size() - 1];
	}
	void constant(QP::ClassNode *p_class, const char *p_name, QNode *p_value) {
		QP::ClassNode::Constant c;
		c.expression = p_value;
		p_class->constant_expressions[StringName(p_name)] = c;
	}

private:
	QOp *prepend(QNode *p_callee, std::initializer_list<QNode *> p_args) {
		QOp *o = op(QOp::OP_CALL, { p_callee });
		for (QNode *a : p_args) {
			o->arguments.push_back(a);
		}
		return o;
	}
};

} // namespace qnscript_test

#endif // QNSCRIPT_TREE_BUILDER_H
