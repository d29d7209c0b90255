#ifndef UNDO_REDO_H
#define UNDO_REDO_H

#include "core/list.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/type_info.h"
#include "core/vector.h"

// A linear history of user actions. An action is recorded, not performed,
// while it is built (create_action, the add_* operations, commit_action);
// the outermost commit performs its do side. undo and redo then walk the
// history. Operations name their targets by instance id, so an operation
// whose target was freed meanwhile is skipped. Not synchronised: one thread
// at a time.
class UndoRedo : public Object {
	QNCLASS(UndoRedo, Object);

public:
	enum MergeMode : int {
		MERGE_DISABLE,
		MERGE_ENDS, // Keep the first undo side and the last do side.
		MERGE_ALL,  // Keep every operation.
	};

	typedef void (*CommitNotifyCallback)(void *p_ud, const String &p_name);
	typedef void (*MethodNotifyCallback)(void *p_ud, Object *p_base, const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8);
	typedef void (*PropertyNotifyCallback)(void *p_ud, Object *p_base, const StringName &p_property, const Variant &p_value);

	enum {
		// How long after an action of the same name a merging one joins it.
		MERGE_WINDOW_MSEC = 800,
		VARIANT_ARG_COUNT = 8,
	};

private:
	struct Operation {
		enum Type {
			TYPE_METHOD,
			TYPE_PROPERTY,
			TYPE_REFERENCE,
		};

		Type type = TYPE_METHOD;
		Ref<Reference> ref; // Keeps a counted target alive.
		ObjectID object = 0;
		String name;
		Variant args[VARIANT_ARG_COUNT];

		// For a reference operation: releases the counted target, or deletes
		// a plain one that still exists.
		void delete_reference();
	};

	struct Action {
		String name;
		List<Operation> do_ops;
		List<Operation> undo_ops;
		uint64_t last_tick = 0;
	};

	Vector<Action> actions;
	int current_action = -1;
	int action_level = 0;
	MergeMode merge_mode = MERGE_DISABLE;
	bool merging = false;
	uint64_t version = 1;

	CommitNotifyCallback commit_callback = nullptr;
	void *commit_callback_ud = nullptr;

	void *method_callback_ud = nullptr;
	void *property_callback_ud = nullptr;
	MethodNotifyCallback method_callback = nullptr;
	PropertyNotifyCallback property_callback = nullptr;

	int committing = 0;

	void _pop_history_tail();
	// Runs the operations in list order, skipping freed targets.
	void _process_operation_list(const List<Operation> &p_ops);
	void _discard_redo();
	// Appends p_op to the open action, with the object's id and, for a
	// counted object, a handle on it.
	void _add_operation(Object *p_object, Operation &p_op, bool p_undo);

protected:
	static void _bind_methods();

	// The script-facing variadic adders: object, method, then up to eight
	// arguments.
	Variant _add_do_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _add_undo_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

public:
	// Inside an open action only deepens it; the name and mode are then
	// ignored.
	void create_action(const String &p_name = "", MergeMode p_mode = MERGE_DISABLE);

	void add_do_method(Object *p_object, const String &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	void add_undo_method(Object *p_object, const String &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	void add_do_property(Object *p_object, const String &p_property, const Variant &p_value);
	void add_undo_property(Object *p_object, const String &p_property, const Variant &p_value);
	// Hands the object's lifetime to the history: a do-side object is freed
	// when its action leaves the redo side, an undo-side one when its action
	// falls off the old end. Counted objects are only released.
	void add_do_reference(Object *p_object);
	void add_undo_reference(Object *p_object);

	bool is_committing_action() const;
	// The outermost commit performs the action.
	void commit_action();

	bool redo();
	bool undo();
	String get_current_action_name() const;
	void clear_history(bool p_increase_version = true);

	bool has_undo() const;
	bool has_redo() const;

	// Changes with every commit, undo, redo and history clear; undo and redo
	// back to a state give back its number.
	uint64_t get_version() const;

	void set_commit_notify_callback(CommitNotifyCallback p_callback, void *p_ud);
	void set_method_notify_callback(MethodNotifyCallback p_method_callback, void *p_ud);
	void set_property_notify_callback(PropertyNotifyCallback p_property_callback, void *p_ud);

	UndoRedo() {}
	~UndoRedo() override;
};

VARIANT_ENUM_CAST(UndoRedo::MergeMode)

#endif // UNDO_REDO_H
