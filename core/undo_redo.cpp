#include "core/undo_redo.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "core/resource.h"

void UndoRedo::Operation::delete_reference() {
	if (type != Operation::TYPE_REFERENCE) {
		return;
	}
	if (ref.is_valid()) {
		ref.unref();
	} else {
		Object *obj = ObjectDB::get_instance(object);
		if (obj) {
			memdelete(obj);
		}
	}
}

// Performing an operation on a resource marks it edited.
static void _mark_resource_edited(Object *p_object) {
	Resource *res = Object::cast_to<Resource>(p_object);
	if (res) {
		res->set_edited(true);
	}
}

void UndoRedo::_discard_redo() {
	if (current_action == actions.size() - 1) {
		return;
	}
	for (int i = current_action + 1; i < actions.size(); i++) {
		for (List<Operation>::Element *E = actions.write[i].do_ops.front(); E; E = E->next()) {
			E->get().delete_reference();
		}
	}
	actions.resize(current_action + 1);
}

void UndoRedo::create_action(const String &p_name, MergeMode p_mode) {
	uint32_t ticks = 0;
	// Only a test harness runs without an OS layer; such actions never merge
	// by time alone.
	if (OS::get_singleton()) {
		ticks = OS::get_singleton()->get_ticks_msec();
	}

	if (action_level == 0) {
		_discard_redo();

		// Keep the same action when the last one of the same name is recent.
		if (p_mode != MERGE_DISABLE && actions.size() && actions[actions.size() - 1].name == p_name && actions[actions.size() - 1].last_tick + MERGE_WINDOW_MSEC > ticks) {
			current_action = actions.size() - 2;

			if (p_mode == MERGE_ENDS) {
				// The last do side replaces the previous one.
				List<Operation> &do_ops = actions.write[current_action + 1].do_ops;
				for (List<Operation>::Element *E = do_ops.front(); E; E = E->next()) {
					E->get().delete_reference();
				}
				do_ops.clear();
			}

			actions.write[actions.size() - 1].last_tick = ticks;
			merge_mode = p_mode;
			merging = true;
		} else {
			Action new_action;
			new_action.name = p_name;
			new_action.last_tick = ticks;
			actions.push_back(new_action);
			merge_mode = MERGE_DISABLE;
		}
	}

	action_level++;
}

void UndoRedo::_add_operation(Object *p_object, Operation &p_op, bool p_undo) {
	p_op.object = p_object->get_instance_id();
	if (p_object->is_reference()) {
		p_op.ref = Ref<Reference>(Object::cast_to<Reference>(p_object));
	}
	Action &action = actions.write[current_action + 1];
	if (p_undo) {
		action.undo_ops.push_back(p_op);
	} else {
		action.do_ops.push_back(p_op);
	}
}

// The checks every adder makes first, reported under the adder's own name.
#define UNDO_REDO_CHECK_ADD()              \
	ERR_FAIL_COND(p_object == nullptr);    \
	ERR_FAIL_COND(action_level <= 0);      \
	ERR_FAIL_COND((current_action + 1) >= actions.size())

void UndoRedo::add_do_method(Object *p_object, const String &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	UNDO_REDO_CHECK_ADD();
	Operation op;
	op.type = Operation::TYPE_METHOD;
	op.name = p_method;
	const Variant *args[VARIANT_ARG_COUNT] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8 };
	for (int i = 0; i < VARIANT_ARG_COUNT; i++) {
		op.args[i] = *args[i];
	}
	_add_operation(p_object, op, false);
}

void UndoRedo::add_undo_method(Object *p_object, const String &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	UNDO_REDO_CHECK_ADD();
	// A merge that keeps the ends keeps the first undo side.
	if (merge_mode == MERGE_ENDS) {
		return;
	}
	Operation op;
	op.type = Operation::TYPE_METHOD;
	op.name = p_method;
	const Variant *args[VARIANT_ARG_COUNT] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8 };
	for (int i = 0; i < VARIANT_ARG_COUNT; i++) {
		op.args[i] = *args[i];
	}
	_add_operation(p_object, op, true);
}

void UndoRedo::add_do_property(Object *p_object, const String &p_property, const Variant &p_value) {
	UNDO_REDO_CHECK_ADD();
	Operation op;
	op.type = Operation::TYPE_PROPERTY;
	op.name = p_property;
	op.args[0] = p_value;
	_add_operation(p_object, op, false);
}

void UndoRedo::add_undo_property(Object *p_object, const String &p_property, const Variant &p_value) {
	UNDO_REDO_CHECK_ADD();
	if (merge_mode == MERGE_ENDS) {
		return;
	}
	Operation op;
	op.type = Operation::TYPE_PROPERTY;
	op.name = p_property;
	op.args[0] = p_value;
	_add_operation(p_object, op, true);
}

void UndoRedo::add_do_reference(Object *p_object) {
	UNDO_REDO_CHECK_ADD();
	Operation op;
	op.type = Operation::TYPE_REFERENCE;
	_add_operation(p_object, op, false);
}

void UndoRedo::add_undo_reference(Object *p_object) {
	UNDO_REDO_CHECK_ADD();
	if (merge_mode == MERGE_ENDS) {
		return;
	}
	Operation op;
	op.type = Operation::TYPE_REFERENCE;
	_add_operation(p_object, op, true);
}

#undef UNDO_REDO_CHECK_ADD

void UndoRedo::_pop_history_tail() {
	_discard_redo();

	if (!actions.size()) {
		return;
	}

	for (List<Operation>::Element *E = actions.write[0].undo_ops.front(); E; E = E->next()) {
		E->get().delete_reference();
	}

	actions.remove(0);
	if (current_action >= 0) {
		current_action--;
	}
}

bool UndoRedo::is_committing_action() const {
	return committing > 0;
}

void UndoRedo::commit_action() {
	ERR_FAIL_COND(action_level <= 0);
	action_level--;
	if (action_level > 0) {
		return; // An inner commit of a nested action.
	}

	if (merging) {
		// The redo below adds it back: a merge keeps the version.
		version--;
		merging = false;
	}

	committing++;
	redo(); // Performs the action.
	committing--;

	if (commit_callback && actions.size()) {
		commit_callback(commit_callback_ud, actions[actions.size() - 1].name);
	}
}

void UndoRedo::_process_operation_list(const List<Operation> &p_ops) {
	// A performed method may change the history (clear it, commit, undo):
	// run a copy so that the list walked is never freed under the walk.
	List<Operation> ops = p_ops;

	for (List<Operation>::Element *E = ops.front(); E; E = E->next()) {
		Operation &op = E->get();

		Object *obj = ObjectDB::get_instance(op.object);
		if (!obj) {
			continue; // Freed since it was recorded.
		}

		switch (op.type) {
			case Operation::TYPE_METHOD: {
				const Variant *argptrs[VARIANT_ARG_COUNT];
				int argc = 0;
				for (int i = 0; i < VARIANT_ARG_COUNT; i++) {
					if (op.args[i].get_type() == Variant::NIL) {
						break;
					}
					argptrs[i] = &op.args[i];
					argc++;
				}

				const StringName method = op.name;
				Variant::CallError ce;
				obj->call(method, argc ? argptrs : nullptr, argc, ce);
				if (ce.error != Variant::CallError::CALL_OK) {
					ERR_PRINT("Error calling method from signal '" + op.name + "': " + Variant::get_call_error_text(obj, method, argptrs, argc, ce));
				}

				// The method may have freed its own object ("free"): the
				// pointer is then not to be touched again.
				obj = ObjectDB::get_instance(op.object);
				if (!obj) {
					continue;
				}
				_mark_resource_edited(obj);

				if (method_callback) {
					method_callback(method_callback_ud, obj, method, op.args[0], op.args[1], op.args[2], op.args[3], op.args[4], op.args[5], op.args[6], op.args[7]);
				}
			} break;
			case Operation::TYPE_PROPERTY: {
				const StringName property = op.name;
				obj->set(property, op.args[0]);

				obj = ObjectDB::get_instance(op.object);
				if (!obj) {
					continue;
				}
				_mark_resource_edited(obj);

				if (property_callback) {
					property_callback(property_callback_ud, obj, property, op.args[0]);
				}
			} break;
			case Operation::TYPE_REFERENCE: {
			} break;
		}
	}
}

bool UndoRedo::redo() {
	ERR_FAIL_COND_V(action_level > 0, false);

	if ((current_action + 1) >= actions.size()) {
		return false; // Nothing to redo.
	}

	current_action++;

	_process_operation_list(actions[current_action].do_ops);
	version++;
	emit_signal("version_changed");

	return true;
}

bool UndoRedo::undo() {
	ERR_FAIL_COND_V(action_level > 0, false);
	if (current_action < 0) {
		return false; // Nothing to undo.
	}
	_process_operation_list(actions[current_action].undo_ops);
	// A performed method may have cleared the history meanwhile: never step
	// below "nothing done".
	if (current_action >= 0) {
		current_action--;
	}
	version--;
	emit_signal("version_changed");

	return true;
}

void UndoRedo::clear_history(bool p_increase_version) {
	ERR_FAIL_COND(action_level > 0);
	_discard_redo();

	while (actions.size()) {
		_pop_history_tail();
	}

	if (p_increase_version) {
		version++;
		emit_signal("version_changed");
	}
}

String UndoRedo::get_current_action_name() const {
	ERR_FAIL_COND_V(action_level > 0, "");
	if (current_action < 0) {
		return "";
	}
	return actions[current_action].name;
}

bool UndoRedo::has_undo() const {
	return current_action >= 0;
}

bool UndoRedo::has_redo() const {
	return (current_action + 1) < actions.size();
}

uint64_t UndoRedo::get_version() const {
	return version;
}

void UndoRedo::set_commit_notify_callback(CommitNotifyCallback p_callback, void *p_ud) {
	commit_callback = p_callback;
	commit_callback_ud = p_ud;
}

void UndoRedo::set_method_notify_callback(MethodNotifyCallback p_method_callback, void *p_ud) {
	method_callback = p_method_callback;
	method_callback_ud = p_ud;
}

void UndoRedo::set_property_notify_callback(PropertyNotifyCallback p_property_callback, void *p_ud) {
	property_callback = p_property_callback;
	property_callback_ud = p_ud;
}

UndoRedo::~UndoRedo() {
	if (action_level > 0) {
		// An action left open is closed unperformed, so that clearing still
		// frees what the history owns instead of refusing. A merged entry
		// was performed already and stays on the undo side.
		action_level = 0;
		if (merging) {
			current_action = actions.size() - 1;
			merging = false;
		}
	}
	clear_history();
}

// --- script-facing interface ---

// Object, method name, then up to eight method arguments.
static bool _check_method_args(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (p_argcount < 2) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 0;
		return false;
	}
	if (p_args[0]->get_type() != Variant::OBJECT) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::OBJECT;
		return false;
	}
	if (p_args[1]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 1;
		r_error.expected = Variant::STRING;
		return false;
	}
	r_error.error = Variant::CallError::CALL_OK;
	return true;
}

Variant UndoRedo::_add_do_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!_check_method_args(p_args, p_argcount, r_error)) {
		return Variant();
	}
	Object *object = *p_args[0];
	String method = *p_args[1];
	Variant v[VARIANT_ARG_COUNT];
	for (int i = 0; i < MIN(VARIANT_ARG_COUNT, p_argcount - 2); ++i) {
		v[i] = *p_args[i + 2];
	}
	add_do_method(object, method, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
	return Variant();
}

Variant UndoRedo::_add_undo_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!_check_method_args(p_args, p_argcount, r_error)) {
		return Variant();
	}
	Object *object = *p_args[0];
	String method = *p_args[1];
	Variant v[VARIANT_ARG_COUNT];
	for (int i = 0; i < MIN(VARIANT_ARG_COUNT, p_argcount - 2); ++i) {
		v[i] = *p_args[i + 2];
	}
	add_undo_method(object, method, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
	return Variant();
}

void UndoRedo::_bind_methods() {
	ClassDB::bind_method(D_METHOD("create_action", "name", "merge_mode"), &UndoRedo::create_action, DEFVAL(MERGE_DISABLE));
	ClassDB::bind_method(D_METHOD("commit_action"), &UndoRedo::commit_action);
	ClassDB::bind_method(D_METHOD("is_commiting_action"), &UndoRedo::is_committing_action);

	{
		MethodInfo mi("add_do_method", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::STRING, "method"));
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "add_do_method", &UndoRedo::_add_do_method, mi, Vector<Variant>(), false);
	}
	{
		MethodInfo mi("add_undo_method", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::STRING, "method"));
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "add_undo_method", &UndoRedo::_add_undo_method, mi, Vector<Variant>(), false);
	}

	ClassDB::bind_method(D_METHOD("add_do_property", "object", "property", "value"), &UndoRedo::add_do_property);
	ClassDB::bind_method(D_METHOD("add_undo_property", "object", "property", "value"), &UndoRedo::add_undo_property);
	ClassDB::bind_method(D_METHOD("add_do_reference", "object"), &UndoRedo::add_do_reference);
	ClassDB::bind_method(D_METHOD("add_undo_reference", "object"), &UndoRedo::add_undo_reference);
	ClassDB::bind_method(D_METHOD("clear_history", "increase_version"), &UndoRedo::clear_history, DEFVAL(true));
	ClassDB::bind_method(D_METHOD("get_current_action_name"), &UndoRedo::get_current_action_name);
	ClassDB::bind_method(D_METHOD("has_undo"), &UndoRedo::has_undo);
	ClassDB::bind_method(D_METHOD("has_redo"), &UndoRedo::has_redo);
	ClassDB::bind_method(D_METHOD("get_version"), &UndoRedo::get_version);
	ClassDB::bind_method(D_METHOD("redo"), &UndoRedo::redo);
	ClassDB::bind_method(D_METHOD("undo"), &UndoRedo::undo);

	ADD_SIGNAL(MethodInfo("version_changed"));

	BIND_ENUM_CONSTANT(MERGE_DISABLE);
	BIND_ENUM_CONSTANT(MERGE_ENDS);
	BIND_ENUM_CONSTANT(MERGE_ALL);
}
