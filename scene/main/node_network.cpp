#include "scene/main/node.h"

#include "core/local_vector.h"
#include "scene/main/scene_tree.h"

// The node's network master and its remote calls and sets. The node keeps
// the settings; its multiplayer API (its own, else the tree's) checks the
// modes, sends and delivers.

void Node::set_network_master(int p_peer_id, bool p_recursive) {
	data.network_master = p_peer_id;
	if (!p_recursive) {
		return;
	}

	// Depth first in child order, with a stack of our own: a deep branch
	// must not exhaust the call stack.
	LocalVector<Node *> stack;
	for (int i = data.children.size() - 1; i >= 0; i--) {
		stack.push_back(data.children[i]);
	}
	while (!stack.empty()) {
		Node *node = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		node->data.network_master = p_peer_id;
		for (int i = node->data.children.size() - 1; i >= 0; i--) {
			stack.push_back(node->data.children[i]);
		}
	}
}

bool Node::is_network_master() const {
	ERR_FAIL_COND_V(!is_inside_tree(), false);

	Ref<MultiplayerAPI> multiplayer = get_multiplayer();
	ERR_FAIL_COND_V(multiplayer.is_null(), false);
	return multiplayer->get_network_unique_id() == data.network_master;
}

Ref<MultiplayerAPI> Node::get_multiplayer() const {
	if (custom_multiplayer.is_valid()) {
		return custom_multiplayer;
	}
	if (!is_inside_tree()) {
		return Ref<MultiplayerAPI>();
	}
	return get_tree()->get_multiplayer();
}

void Node::rpc_config(const StringName &p_method, MultiplayerAPI::RPCMode p_mode) {
	if (p_mode == MultiplayerAPI::RPC_MODE_DISABLED) {
		data.rpc_method_modes.erase(p_method);
	} else {
		data.rpc_method_modes[p_method] = p_mode;
	}
}

void Node::rset_config(const StringName &p_property, MultiplayerAPI::RPCMode p_mode) {
	if (p_mode == MultiplayerAPI::RPC_MODE_DISABLED) {
		data.rset_property_modes.erase(p_property);
	} else {
		data.rset_property_modes[p_property] = p_mode;
	}
}

// The leading arguments that are not nil, at most eight.
static int _count_leading_args(const Variant **r_args, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	const Variant *all[8] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8 };
	int argc = 0;
	for (int i = 0; i < 8; i++) {
		if (all[i]->get_type() == Variant::NIL) {
			break;
		}
		r_args[argc++] = all[i];
	}
	return argc;
}

#define RPC_FORWARD(m_peer, m_unreliable)                                                                         \
	const Variant *argptr[8];                                                                                     \
	const int argc = _count_leading_args(argptr, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5, p_arg6, p_arg7, p_arg8); \
	rpcp(m_peer, m_unreliable, p_method, argptr, argc)

void Node::rpc(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	RPC_FORWARD(0, false);
}

void Node::rpc_unreliable(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	RPC_FORWARD(0, true);
}

void Node::rpc_id(int p_peer_id, const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	RPC_FORWARD(p_peer_id, false);
}

void Node::rpc_unreliable_id(int p_peer_id, const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	RPC_FORWARD(p_peer_id, true);
}

#undef RPC_FORWARD

void Node::rpcp(int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount) {
	ERR_FAIL_COND(!is_inside_tree());

	Ref<MultiplayerAPI> multiplayer = get_multiplayer();
	ERR_FAIL_COND(multiplayer.is_null());
	multiplayer->rpcp(this, p_peer_id, p_unreliable, p_method, p_arg, p_argcount);
}

void Node::rset(const StringName &p_property, const Variant &p_value) {
	rsetp(0, false, p_property, p_value);
}

void Node::rset_id(int p_peer_id, const StringName &p_property, const Variant &p_value) {
	rsetp(p_peer_id, false, p_property, p_value);
}

void Node::rset_unreliable(const StringName &p_property, const Variant &p_value) {
	rsetp(0, true, p_property, p_value);
}

void Node::rset_unreliable_id(int p_peer_id, const StringName &p_property, const Variant &p_value) {
	rsetp(p_peer_id, true, p_property, p_value);
}

void Node::rsetp(int p_peer_id, bool p_unreliable, const StringName &p_property, const Variant &p_value) {
	ERR_FAIL_COND(!is_inside_tree());

	Ref<MultiplayerAPI> multiplayer = get_multiplayer();
	ERR_FAIL_COND(multiplayer.is_null());
	multiplayer->rsetp(this, p_peer_id, p_unreliable, p_property, p_value);
}

// --- the script forms: a method name first (and a peer id before it) ---

// Checks the leading arguments of the script forms; false with r_error set
// when one is missing or of the wrong type.
static bool _check_rpc_args(const Variant **p_args, int p_argcount, bool p_with_id, Variant::CallError &r_error) {
	const int needed = p_with_id ? 2 : 1;
	if (p_argcount < needed) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = needed;
		return false;
	}
	if (p_with_id && p_args[0]->get_type() != Variant::INT) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::INT;
		return false;
	}
	const int name_index = needed - 1;
	if (p_args[name_index]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = name_index;
		r_error.expected = Variant::STRING;
		return false;
	}
	r_error.error = Variant::CallError::CALL_OK;
	return true;
}

Variant Node::_rpc_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (_check_rpc_args(p_args, p_argcount, false, r_error)) {
		rpcp(0, false, *p_args[0], &p_args[1], p_argcount - 1);
	}
	return Variant();
}

Variant Node::_rpc_unreliable_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (_check_rpc_args(p_args, p_argcount, false, r_error)) {
		rpcp(0, true, *p_args[0], &p_args[1], p_argcount - 1);
	}
	return Variant();
}

Variant Node::_rpc_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (_check_rpc_args(p_args, p_argcount, true, r_error)) {
		rpcp(*p_args[0], false, *p_args[1], &p_args[2], p_argcount - 2);
	}
	return Variant();
}

Variant Node::_rpc_unreliable_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (_check_rpc_args(p_args, p_argcount, true, r_error)) {
		rpcp(*p_args[0], true, *p_args[1], &p_args[2], p_argcount - 2);
	}
	return Variant();
}
