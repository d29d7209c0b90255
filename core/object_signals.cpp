#include "core/object.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/local_vector.h"
#include "core/message_queue.h"
#include "core/script_language.h"

// --- what the attached script says about signals ---
//
// Each question is one function; a reference that is not a Script answers
// like no script at all.

static bool _script_attached(const RefPtr &p_script) {
	return Ref<Script>(p_script).is_valid();
}

static bool _script_has_signal(const RefPtr &p_script, const StringName &p_signal) {
	Ref<Script> script = p_script;
	return script.is_valid() && script->has_script_signal(p_signal);
}

// A script that failed to load or compile does not block connections.
static bool _script_is_valid(const RefPtr &p_script) {
	Ref<Script> script = p_script;
	return !script.is_valid() || script->is_valid();
}

static bool _script_is_tool(const RefPtr &p_script) {
	Ref<Script> script = p_script;
	return script.is_valid() && script->is_tool();
}

static void _script_get_signal_list(const RefPtr &p_script, List<MethodInfo> *r_signals) {
	Ref<Script> script = p_script;
	if (script.is_valid()) {
		script->get_script_signal_list(r_signals);
	}
}

static bool _is_editor_hint() {
	const Engine *engine = Engine::get_singleton();
	return engine && engine->is_editor_hint();
}

static _FORCE_INLINE_ ObjectID _id_of(const Object *p_object) {
	return p_object ? p_object->get_instance_id() : 0;
}

static _FORCE_INLINE_ bool _name_less(const StringName &p_a, const StringName &p_b) {
	return uintptr_t(p_a.data_unique_pointer()) < uintptr_t(p_b.data_unique_pointer());
}

// --- Connection ---

bool Object::Connection::operator<(const Connection &p_conn) const {
	if (source != p_conn.source) {
		return _id_of(source) < _id_of(p_conn.source);
	}
	if (signal != p_conn.signal) {
		return _name_less(signal, p_conn.signal);
	}
	if (target != p_conn.target) {
		return _id_of(target) < _id_of(p_conn.target);
	}
	return _name_less(method, p_conn.method);
}

Object::Connection::operator Variant() const {
	Dictionary d;
	d["source"] = source;
	d["signal"] = signal;
	d["target"] = target;
	d["method"] = method;
	d["flags"] = flags;
	d["binds"] = binds;
	return d;
}

Object::Connection::Connection(const Variant &p_variant) {
	Dictionary d = p_variant;
	if (d.has("source")) {
		source = d["source"];
	}
	if (d.has("signal")) {
		signal = d["signal"];
	}
	if (d.has("target")) {
		target = d["target"];
	}
	if (d.has("method")) {
		method = d["method"];
	}
	if (d.has("flags")) {
		flags = d["flags"];
	}
	if (d.has("binds")) {
		binds = d["binds"];
	}
}

// --- declaring ---

void Object::add_user_signal(const MethodInfo &p_signal) {
	ERR_FAIL_COND_MSG(p_signal.name == "", "Signal name cannot be empty.");
	ERR_FAIL_COND_MSG(ClassDB::has_signal(get_class_name(), p_signal.name), "User signal's name conflicts with a built-in signal of '" + get_class_name() + "'.");
	ERR_FAIL_COND_MSG(signal_map.has(p_signal.name), "Trying to add already existing signal '" + p_signal.name + "'.");
	SignalData s;
	s.user = p_signal;
	signal_map[p_signal.name] = s;
}

void Object::_add_user_signal(const String &p_name, const Array &p_args) {
	MethodInfo mi;
	mi.name = p_name;

	for (int i = 0; i < p_args.size(); i++) {
		Dictionary d = p_args[i];
		PropertyInfo param;

		if (d.has("name")) {
			param.name = d["name"];
		}
		if (d.has("type")) {
			param.type = (Variant::Type)(int)d["type"];
		}

		mi.arguments.push_back(param);
	}

	add_user_signal(mi);
}

bool Object::_has_user_signal(const StringName &p_name) const {
	const SignalData *s = signal_map.getptr(p_name);
	return s && s->user.name.length() > 0;
}

bool Object::has_signal(const StringName &p_name) const {
	if (_script_has_signal(script, p_name)) {
		return true;
	}
	if (ClassDB::has_signal(get_class_name(), p_name)) {
		return true;
	}
	return _has_user_signal(p_name);
}

void Object::get_signal_list(List<MethodInfo> *p_signals) const {
	if (_script_attached(script)) {
		_script_get_signal_list(script, p_signals);
	}

	ClassDB::get_signal_list(get_class_name(), p_signals);

	const StringName *S = nullptr;
	while ((S = signal_map.next(S))) {
		const SignalData &s = signal_map.get(*S);
		if (s.user.name != "") {
			p_signals->push_back(s.user);
		}
	}
}

Array Object::_get_signal_list() const {
	List<MethodInfo> signal_list;
	get_signal_list(&signal_list);

	Array ret;
	for (List<MethodInfo>::Element *E = signal_list.front(); E; E = E->next()) {
		ret.push_back(Dictionary(E->get()));
	}
	return ret;
}

// --- connecting ---

Error Object::connect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, const Vector<Variant> &p_binds, uint32_t p_flags) {
	ERR_FAIL_NULL_V(p_to_object, ERR_INVALID_PARAMETER);

	SignalData *s = signal_map.getptr(p_signal);
	if (!s) {
		bool signal_is_valid = ClassDB::has_signal(get_class_name(), p_signal);
		if (!signal_is_valid && _script_attached(script)) {
			signal_is_valid = _script_has_signal(script, p_signal) || !_script_is_valid(script);
		}

		ERR_FAIL_COND_V_MSG(!signal_is_valid, ERR_INVALID_PARAMETER, "In Object of type '" + String(get_class()) + "': Attempt to connect nonexistent signal '" + p_signal + "' to method '" + p_to_object->get_class() + "." + p_to_method + "'.");

		signal_map[p_signal] = SignalData();
		s = &signal_map[p_signal];
	}

	SignalData::Target target(p_to_object->get_instance_id(), p_to_method);
	SignalData::Slot *existing = s->slot_map.getptr(target);
	if (existing) {
		if (p_flags & CONNECT_REFERENCE_COUNTED) {
			// The stored flags and binds stay as they were.
			existing->reference_count++;
			return OK;
		} else {
			ERR_FAIL_V_MSG(ERR_INVALID_PARAMETER, "Signal '" + p_signal + "' is already connected to given method '" + p_to_method + "' in that object.");
		}
	}

	SignalData::Slot slot;

	Connection conn;
	conn.source = this;
	conn.target = p_to_object;
	conn.method = p_to_method;
	conn.signal = p_signal;
	conn.flags = p_flags;
	conn.binds = p_binds;
	slot.conn = conn;
	slot.cE = p_to_object->connections.push_back(conn);
	if (p_flags & CONNECT_REFERENCE_COUNTED) {
		slot.reference_count = 1;
	}

	if (s->slot_map.insert(target, slot) < 0) {
		// Keep both sides in step: no mirror without its slot.
		p_to_object->connections.erase(slot.cE);
		return ERR_OUT_OF_MEMORY;
	}

	return OK;
}

void Object::disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) {
	_disconnect(p_signal, p_to_object, p_to_method);
}

void Object::_disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, bool p_force) {
	ERR_FAIL_NULL(p_to_object);

	SignalData *s = signal_map.getptr(p_signal);
	if (!s) {
		bool signal_is_valid = ClassDB::has_signal(get_class_name(), p_signal) || _script_has_signal(script, p_signal);
		ERR_FAIL_COND_MSG(signal_is_valid, vformat("Attempt to disconnect a nonexistent connection to signal '%s' in %s, with target '%s' in %s.", p_signal, to_string(), p_to_method, p_to_object->to_string()));
	}
	ERR_FAIL_COND_MSG(!s, vformat("Disconnecting nonexistent signal '%s' in %s.", p_signal, to_string()));

	SignalData::Target target(p_to_object->get_instance_id(), p_to_method);

	ERR_FAIL_COND_MSG(!s->slot_map.has(target), "Disconnecting nonexistent signal '" + p_signal + "', slot: " + itos(target._id) + ":" + target.method + ".");

	SignalData::Slot *slot = s->slot_map.getptr(target);

	if (!p_force) {
		// A plain connection (0) goes to -1 and is removed.
		slot->reference_count--;
		if (slot->reference_count > 0) {
			return;
		}
	}

	p_to_object->connections.erase(slot->cE);
	s->slot_map.erase(target);
	slots_erased++;

	// Entries of user-declared and script signals stay.
	if (s->slot_map.empty() && ClassDB::has_signal(get_class_name(), p_signal)) {
		signal_map.erase(p_signal);
	}
}

bool Object::is_connected(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) const {
	ERR_FAIL_NULL_V(p_to_object, false);

	const SignalData *s = signal_map.getptr(p_signal);
	if (!s) {
		bool signal_is_valid = ClassDB::has_signal(get_class_name(), p_signal);
		if (signal_is_valid) {
			return false;
		}
		if (_script_has_signal(script, p_signal)) {
			return false;
		}
		ERR_FAIL_V_MSG(false, "Nonexistent signal: " + p_signal + ".");
	}

	SignalData::Target target(p_to_object->get_instance_id(), p_to_method);
	return s->slot_map.has(target);
}

// --- emitting ---

MethodBind *Object::_slot_method(const SignalData::Slot &p_slot, Object *p_target) {
	MethodCache &cache = p_slot.method_cache;
	const uint32_t version = ClassDB::get_method_table_version();
	if (cache.version.load(std::memory_order_acquire) == version) {
		return cache.method.load(std::memory_order_relaxed);
	}
	// Only a plain class method is taken directly: "free" and classes with
	// their own call keep going through call.
	MethodBind *method = nullptr;
	if (!p_target->_has_own_call() && !_is_free_method(p_slot.conn.method)) {
		method = ClassDB::get_method(p_target->get_class_name(), p_slot.conn.method);
	}
	cache.method.store(method, std::memory_order_relaxed);
	cache.version.store(version, std::memory_order_release);
	return method;
}

namespace {
// A one-shot connection to remove once the emission is over. The target is
// kept by id: it may be freed before the emission ends.
struct PendingDisconnect {
	ObjectID target_id = 0;
	StringName method;
};
} // namespace

Error Object::emit_signal(const StringName &p_name, const Variant **p_args, int p_argcount) {
	if (block_signals) {
		return ERR_CANT_ACQUIRE_RESOURCE;
	}

	SignalData *s = signal_map.getptr(p_name);
	if (!s) {
		bool signal_is_valid = ClassDB::has_signal(get_class_name(), p_name);
		if (!signal_is_valid && _script_attached(script) && !_script_has_signal(script, p_name)) {
			// A signal that neither the class nor the attached script has.
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!signal_is_valid && !script.is_null() && !Ref<Script>(script)->has_script_signal(p_name)\" is true. Returned: ERR_UNAVAILABLE", "Can't emit non-existing signal \"" + String(p_name) + "\".");
		}
		// Nobody connected: nothing to do.
		return ERR_UNAVAILABLE;
	}

	// A snapshot: connections made or removed by the targets do not change
	// this emission. The copy shares the entry's array; any change to the
	// entry gives the entry a private copy, so reading the snapshot needs no
	// copy of its own.
	const VMap<SignalData::Target, SignalData::Slot> slot_map = s->slot_map;
	const int ssize = slot_map.size();

	const bool locked = _lock_index.conditional_increment() != 0;

	// Tells this emission when a target frees the emitter: from then on
	// nothing of the object may be touched.
	EmissionGuard guard;
	guard.prev = emission_guards;
	emission_guards = &guard;

	Error err = OK;

	LocalVector<PendingDisconnect> disconnect_data;

	// One scratch array of argument pointers serves the whole loop.
	const Variant *small_args[16];
	Vector<const Variant *> large_args;

	// A freed target has left every emitter's slots (its destructor
	// disconnects it), so while no slot of this object has gone since the
	// snapshot, every target in it is alive and its pointer can be used
	// without asking the object table.
	const uint32_t slots_erased_at_snapshot = slots_erased;

	for (int i = 0; i < ssize; i++) {
		const SignalData::Slot &slot = slot_map.getv(i);
		const Connection &c = slot.conn;

		Object *target = slots_erased == slots_erased_at_snapshot ? c.target : ObjectDB::get_instance(slot_map.getk(i)._id);
		if (!target) {
			// Freed since the snapshot: skipped, one-shot included.
			continue;
		}
		const Variant **args = p_args;
		int argc = p_argcount;

		if (c.binds.size()) {
			argc = p_argcount + c.binds.size();
			const Variant **bind_mem = small_args;
			if (argc > 16) {
				large_args.resize(argc);
				bind_mem = large_args.ptrw();
			}
			for (int j = 0; j < p_argcount; j++) {
				bind_mem[j] = p_args[j];
			}
			for (int j = 0; j < c.binds.size(); j++) {
				bind_mem[p_argcount + j] = &c.binds[j];
			}
			args = bind_mem;
		}

		if (c.flags & CONNECT_DEFERRED) {
			MessageQueue *queue = MessageQueue::get_singleton();
			if (queue) {
				queue->push_call(target->get_instance_id(), c.method, args, argc, true);
			} else {
				ERR_PRINT("Can't defer the call of '" + String(c.method) + "' from signal '" + String(p_name) + "': there is no message queue.");
				err = ERR_UNAVAILABLE;
			}
		} else {
			Variant::CallError ce;
			emitting = true;
			MethodBind *method = target->script_instance ? nullptr : _slot_method(slot, target);
			if (method) {
				// What Object::call would do for a target without a script
				// whose class has the method.
				const bool target_locked = target->_lock_index.conditional_increment() != 0;
				method->call(target, args, argc, ce);
				if (target_locked) {
					target->_lock_index.decrement();
				}
			} else {
				target->call(c.method, args, argc, ce);
			}
			if (guard.freed) {
				// The emitter was freed by its target: stop here, touching
				// nothing of it (its lock, flags and one-shot list are gone).
				return err;
			}
			emitting = false;

			if (ce.error != Variant::CallError::CALL_OK) {
				if ((c.flags & CONNECT_PERSIST) && _is_editor_hint() && (!_script_attached(script) || !_script_is_tool(script))) {
					continue;
				}
				if (ce.error == Variant::CallError::CALL_ERROR_INVALID_METHOD && !ClassDB::class_exists(target->get_class_name())) {
					// Not an engine class: the call is left unreported.
				} else {
					ERR_PRINT("Error calling method from signal '" + String(p_name) + "': " + Variant::get_call_error_text(target, c.method, args, argc, ce) + ".");
					err = ERR_METHOD_NOT_FOUND;
				}
			}
		}

		bool disconnect = c.flags & CONNECT_ONESHOT;
		if (disconnect && (c.flags & CONNECT_PERSIST) && _is_editor_hint()) {
			// Persistent one-shot connections stay in the editor.
			disconnect = false;
		}
		if (disconnect) {
			PendingDisconnect dd;
			dd.target_id = slot_map.getk(i)._id;
			dd.method = c.method;
			disconnect_data.push_back(dd);
		}
	}

	emission_guards = guard.prev;

	for (uint32_t i = 0; i < disconnect_data.size(); i++) {
		const PendingDisconnect &dd = disconnect_data[i];
		Object *target = ObjectDB::get_instance(dd.target_id);
		if (!target) {
			// Its destructor has removed the connection already.
			continue;
		}
		const SignalData *current = signal_map.getptr(p_name);
		if (!current || !current->slot_map.has(SignalData::Target(dd.target_id, dd.method))) {
			// Already disconnected, by a target during this emission.
			continue;
		}
		_disconnect(p_name, target, dd.method);
	}

	if (locked) {
		_lock_index.decrement();
	}

	return err;
}

Error Object::emit_signal(const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	const Variant *candidates[8] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8 };
	const Variant *args[8];
	int argc = 0;
	for (int i = 0; i < 8; i++) {
		if (candidates[i]->get_type() == Variant::NIL) {
			break;
		}
		args[argc++] = candidates[i];
	}
	return emit_signal(p_name, args, argc);
}

Variant Object::_emit_signal(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
	r_error.argument = 1;

	ERR_FAIL_COND_V(p_argcount < 1, Variant());
	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING;
		ERR_FAIL_COND_V(p_args[0]->get_type() != Variant::STRING, Variant());
	}

	r_error.error = Variant::CallError::CALL_OK;

	StringName signal = *p_args[0];

	const Variant **args = nullptr;
	int argc = p_argcount - 1;
	if (argc) {
		args = &p_args[1];
	}

	emit_signal(signal, args, argc);

	return Variant();
}

// --- queries ---

void Object::get_signal_connection_list(const StringName &p_signal, List<Connection> *p_connections) const {
	const SignalData *s = signal_map.getptr(p_signal);
	if (!s) {
		return;
	}

	for (int i = 0; i < s->slot_map.size(); i++) {
		p_connections->push_back(s->slot_map.getv(i).conn);
	}
}

void Object::get_all_signal_connections(List<Connection> *p_connections) const {
	const StringName *S = nullptr;
	while ((S = signal_map.next(S))) {
		const SignalData *s = &signal_map.get(*S);
		for (int i = 0; i < s->slot_map.size(); i++) {
			p_connections->push_back(s->slot_map.getv(i).conn);
		}
	}
}

int Object::get_persistent_signal_connection_count() const {
	int count = 0;
	const StringName *S = nullptr;
	while ((S = signal_map.next(S))) {
		const SignalData *s = &signal_map.get(*S);
		for (int i = 0; i < s->slot_map.size(); i++) {
			if (s->slot_map.getv(i).conn.flags & CONNECT_PERSIST) {
				count++;
			}
		}
	}
	return count;
}

void Object::get_signals_connected_to_this(List<Connection> *p_connections) const {
	for (const List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		p_connections->push_back(E->get());
	}
}

Array Object::_get_signal_connection_list(const String &p_signal) const {
	List<Connection> conns;
	get_all_signal_connections(&conns);

	Array ret;
	for (List<Connection>::Element *E = conns.front(); E; E = E->next()) {
		const Connection &c = E->get();
		if (c.signal == p_signal) {
			Dictionary rc;
			rc["signal"] = c.signal;
			rc["method"] = c.method;
			rc["source"] = c.source;
			rc["target"] = c.target;
			rc["binds"] = c.binds;
			rc["flags"] = c.flags;
			ret.push_back(rc);
		}
	}
	return ret;
}

Array Object::_get_incoming_connections() const {
	Array ret;
	for (const List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		Dictionary conn_data;
		conn_data["source"] = E->get().source;
		conn_data["signal_name"] = E->get().signal;
		conn_data["method_name"] = E->get().method;
		ret.push_back(conn_data);
	}
	return ret;
}

void Object::set_block_signals(bool p_block) {
	block_signals = p_block;
}

bool Object::is_blocking_signals() const {
	return block_signals;
}

// --- deletion ---

void Object::_clear_signals_on_delete() {
	// Running emissions of this object stop at once.
	for (EmissionGuard *g = emission_guards; g; g = g->prev) {
		g->freed = true;
	}
	emission_guards = nullptr;

	// Outgoing: drop each mirror from its target's incoming list.
	const StringName *S = nullptr;
	while ((S = signal_map.next(S))) {
		SignalData *s = &signal_map[*S];
		for (int i = 0; i < s->slot_map.size(); i++) {
			const SignalData::Slot &slot = s->slot_map.getv(i);
			slot.conn.target->connections.erase(slot.cE);
		}
	}
	signal_map.clear();

	// Incoming: each source removes its connection, whatever its count.
	while (connections.size()) {
		List<Connection>::Element *front = connections.front();
		Connection c = front->get();
		c.source->_disconnect(c.signal, c.target, c.method, true);
		if (connections.front() == front) {
			// The source had lost track of it; never loop on it.
			connections.erase(front);
		}
	}
}
