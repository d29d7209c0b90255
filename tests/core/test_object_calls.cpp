#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/message_queue.h"
#include "core/method_bind.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/script_language.h"

#include "tests/core/test_bindings.h"
#include "tests/core/test_script_instance.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Calls, notifications, the text form and the script-facing bindings of
// Object. The classes here are prefixed "Ocl"; what runs goes to ocl_log.

namespace {

std::vector<std::string> ocl_log;

class OclBase : public Object {
	QNCLASS(OclBase, Object);

protected:
	void _notification(int p_what) { ocl_log.push_back("OclBase " + std::to_string(p_what)); }
};

class OclTarget : public OclBase {
	QNCLASS(OclTarget, OclBase);

public:
	int add(int p_a, int p_b) {
		ocl_log.push_back("bound add");
		return p_a + p_b;
	}
	void step() { ocl_log.push_back("bound step"); }
	int count_args(int p_a, int p_b = -1, int p_c = -1) { return p_b == -1 ? 1 : (p_c == -1 ? 2 : 3); }
	// Asks for its own deletion while this call holds the object.
	Variant free_self() {
		Variant::CallError ce;
		call("free", nullptr, 0, ce);
		ocl_log.push_back("free_self error " + std::to_string(ce.error));
		return ce.error;
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("add", "a", "b"), &OclTarget::add);
		ClassDB::bind_method(D_METHOD("step"), &OclTarget::step);
		ClassDB::bind_method(D_METHOD("count_args", "a", "b", "c"), &OclTarget::count_args, DEFVAL(-1), DEFVAL(-1));
		ClassDB::bind_method(D_METHOD("free_self"), &OclTarget::free_self);
	}
	void _notification(int p_what) { ocl_log.push_back("OclTarget " + std::to_string(p_what)); }
};

class OclRef : public Reference {
	QNCLASS(OclRef, Reference);
};

class ObjectCallsTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
	}

	OclTarget *obj = nullptr;

	void SetUp() override {
		obj = memnew(OclTarget);
		ocl_log.clear();
	}
	void TearDown() override {
		if (obj) {
			memdelete(obj);
		}
	}

	TestScriptInstance *attach_script() {
		TestScriptInstance *si = memnew(TestScriptInstance);
		si->log = &ocl_log;
		obj->set_script_instance(si);
		return si;
	}

	Variant call(const char *p_method, std::vector<Variant> p_args, Variant::CallError &r_error) {
		std::vector<const Variant *> ptrs;
		for (const Variant &v : p_args) {
			ptrs.push_back(&v);
		}
		return obj->call(p_method, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), r_error);
	}
};

// --- dispatch and call errors ---

TEST_F(ObjectCallsTest, BoundMethodsAndTheirCallErrors) {
	ErrorCapture errors;
	Variant::CallError ce;

	EXPECT_EQ(int(call("add", { 2, 3 }, ce)), 5);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);

	struct Case {
		const char *method;
		std::vector<Variant> args;
		Variant::CallError::Error error;
		int argument;
		Variant::Type expected;
	};
	const Case cases[] = {
		{ "add", { 1, 2, 3 }, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 2, Variant::NIL },
		{ "add", { 1 }, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, Variant::NIL },
		{ "add", { 1, Vector2() }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::INT },
		{ "nothing", {}, Variant::CallError::CALL_ERROR_INVALID_METHOD, 0, Variant::NIL },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		Variant::CallError e;
		Variant ret = call(c.method, c.args, e);
		EXPECT_EQ(ret.get_type(), Variant::NIL);
		EXPECT_EQ(e.error, c.error);
		EXPECT_EQ(e.argument, c.argument);
		EXPECT_EQ(e.expected, c.expected);
	}
	// call reports nothing itself.
	EXPECT_EQ(errors.count(), 0u);

	// The fixed form stops at the first NIL and drops the error.
	EXPECT_EQ(int(obj->call("count_args", 1, Variant(), 3)), 1);
	EXPECT_EQ(int(obj->call("count_args", 1, 2, 3)), 3);
	EXPECT_EQ(obj->call("nothing").get_type(), Variant::NIL);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(ObjectCallsTest, TheScriptAnswersFirst) {
	TestScriptInstance *si = attach_script();
	si->methods["add"] = [](const Variant **p_args, int p_argcount, Variant::CallError &) {
		ocl_log.push_back("script add");
		return Variant(100 * p_argcount);
	};
	si->methods["picky"] = [](const Variant **, int, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::COLOR;
		return Variant("refused");
	};

	Variant::CallError ce;
	EXPECT_EQ(int(call("add", { 1, 2 }, ce)), 200);
	EXPECT_EQ(ocl_log, (std::vector<std::string>{ "script call add", "script add" }));

	// The script declines: the bound method runs.
	ocl_log.clear();
	EXPECT_EQ(call("step", {}, ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(ocl_log, (std::vector<std::string>{ "script call step", "bound step" }));

	// A script error about the arguments is final, even with a bound method
	// of that name around.
	si->methods["step"] = si->methods["picky"];
	ocl_log.clear();
	EXPECT_EQ(u8(call("step", {}, ce)), "refused");
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.expected, Variant::COLOR);
	EXPECT_EQ(ocl_log, (std::vector<std::string>{ "script call step" }));

	// Neither has it: the script's answer stays, with INVALID_METHOD.
	EXPECT_EQ(call("nothing", {}, ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);

	EXPECT_TRUE(obj->has_method("add"));
	EXPECT_TRUE(obj->has_method("picky"));
	EXPECT_FALSE(obj->has_method("nothing"));
}

TEST_F(ObjectCallsTest, MultilevelCallsRunEveryLevel) {
	ErrorCapture errors;
	TestScriptInstance *si = attach_script();
	si->methods["step"] = [](const Variant **, int, Variant::CallError &) {
		ocl_log.push_back("script step");
		return Variant();
	};

	obj->call_multilevel("step");
	EXPECT_EQ(ocl_log, (std::vector<std::string>{ "script multilevel step", "script call step", "script step", "bound step" }));

	ocl_log.clear();
	obj->call_multilevel_reversed("step", nullptr, 0);
	EXPECT_EQ(ocl_log, (std::vector<std::string>{ "bound step", "script multilevel_reversed step", "script call step", "script step" }));
	EXPECT_EQ(errors.count(), 0u);

	// The bound level's argument errors are printed.
	const Variant one = 1, vec = Vector2();
	const Variant *three[3] = { &one, &one, &one };
	const Variant *bad[2] = { &one, &vec };
	obj->call_multilevel("add", three, 3);
	obj->call_multilevel("add", three, 1);
	obj->call_multilevel_reversed("add", bad, 2);
	obj->call_multilevel("nothing", three, 1); // No bound method: silent.
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Method failed.", "Error calling function: add - Too many arguments, expected 2." },
	                             { "Method failed.", "Error calling function: add - Too few arguments, expected 2." },
	                             { "Method failed.", "Error calling function: add - Invalid type for argument 1, expected int." },
	                         }));
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.function, "_test_call_error");
	}
}

TEST_F(ObjectCallsTest, CallvReportsFailures) {
	ErrorCapture errors;
	Array args;
	args.push_back(4);
	args.push_back(5);
	EXPECT_EQ(int(obj->callv("add", args)), 9);
	EXPECT_EQ(int(obj->callv("count_args", Array())), 0); // Too few: NIL reads as 0.

	EXPECT_EQ(obj->callv("nothing", Array()).get_type(), Variant::NIL);
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Method failed. Returning: Variant()", "Error calling method from 'callv': 'OclTarget::count_args': Method expected 1 arguments, but called with 0.." },
	                             { "Method failed. Returning: Variant()", "Error calling method from 'callv': 'OclTarget::nothing': Method not found.." },
	                         }));
	EXPECT_EQ(errors.last().function, "callv");
}

// --- "free" ---

TEST_F(ObjectCallsTest, Free) {
	ErrorCapture errors;
	Variant::CallError ce;

	// An argument: refused without a line.
	call("free", { 1 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(ce.argument, 0);
	EXPECT_EQ(errors.count(), 0u);

	// From inside one of its own calls: locked.
	Variant refused = call("free_self", {}, ce);
	EXPECT_EQ(int(refused), int(Variant::CallError::CALL_ERROR_INVALID_METHOD));
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Method failed. Returning: Variant()", "Object is locked and can't be freed." } }));
	EXPECT_EQ(errors.last().function, "call");
	errors.clear();

	// A reference refuses, whoever asks.
	Ref<OclRef> ref;
	ref.instance();
	EXPECT_TRUE(ref->has_method("free"));
	ref->call("free", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(ce.argument, 0);
	ref->call_multilevel("free");
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Method failed. Returning: Variant()", "Can't 'free' a reference." },
	                             { "Condition \"Object::cast_to<Reference>(this)\" is true.", "Can't 'free' a reference." },
	                         }));
	EXPECT_EQ(ref->reference_get_count(), 1u);
	errors.clear();

	// A plain object goes at once, with its pre-delete notification.
	EXPECT_TRUE(obj->has_method("free"));
	ObjectID id = obj->get_instance_id();
	ocl_log.clear();
	call("free", {}, ce);
	obj = nullptr;
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(ocl_log, (std::vector<std::string>{ "OclTarget 1", "OclBase 1" }));

	OclTarget *other = memnew(OclTarget);
	id = other->get_instance_id();
	other->call_multilevel("free");
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(ObjectCallsTest, SignalsThroughTheBindings) {
	Variant::CallError ce;
	OclTarget *listener = memnew(OclTarget);

	// Three arguments: no binds, flags 0.
	call("add_user_signal", { "poked" }, ce);
	EXPECT_TRUE(bool(call("has_user_signal", { "poked" }, ce)));
	EXPECT_EQ(int(call("connect", { "poked", listener, "step" }, ce)), int(OK));
	EXPECT_TRUE(bool(call("is_connected", { "poked", listener, "step" }, ce)));
	Array connections = call("get_signal_connection_list", { "poked" }, ce);
	ASSERT_EQ(connections.size(), 1);
	Dictionary c = connections[0];
	EXPECT_EQ(int(c["flags"]), 0);
	EXPECT_EQ(Array(c["binds"]).size(), 0);

	ocl_log.clear();
	call("emit_signal", { "poked" }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(ocl_log, (std::vector<std::string>{ "bound step" }));

	call("disconnect", { "poked", listener, "step" }, ce);
	EXPECT_FALSE(bool(call("is_connected", { "poked", listener, "step" }, ce)));
	memdelete(listener);
}

// --- deferred calls ---

TEST_F(ObjectCallsTest, DeferredCallsAndSets) {
	ErrorCapture errors;
	MessageQueue *queue = MessageQueue::get_singleton() ? nullptr : memnew(MessageQueue(64 * 1024));
	ASSERT_NE(MessageQueue::get_singleton(), nullptr);
	MessageQueue::get_singleton()->flush();

	Variant::CallError ce;
	obj->call_deferred("step");
	obj->call_deferred("nothing"); // Fails silently.
	obj->set_deferred("__meta__", Dictionary());
	EXPECT_EQ(call("call_deferred", { "step" }, ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	call("call_deferred", { "add", 1 }, ce); // Fails with a report.
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);

	call("call_deferred", {}, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	call("call_deferred", { 3 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.expected, Variant::STRING);

	EXPECT_TRUE(ocl_log.empty());
	EXPECT_EQ(errors.count(), 0u);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(ocl_log, (std::vector<std::string>{ "bound step", "bound step" }));
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Error calling deferred method: 'OclTarget::add': Method expected 2 arguments, but called with 1..", "" } }));

	// The queued call holds the id: a freed object is skipped.
	obj->call_deferred("step");
	memdelete(obj);
	obj = nullptr;
	ocl_log.clear();
	MessageQueue::get_singleton()->flush();
	EXPECT_TRUE(ocl_log.empty());

	if (queue) {
		memdelete(queue);
	}
}

// --- notifications and text form ---

TEST_F(ObjectCallsTest, NotificationsReachTheScriptLast) {
	attach_script();
	obj->notification(42);
	EXPECT_EQ(ocl_log, (std::vector<std::string>{ "OclBase 42", "OclTarget 42", "script notification 42" }));

	ocl_log.clear();
	obj->notification(43, true);
	EXPECT_EQ(ocl_log, (std::vector<std::string>{ "OclTarget 43", "OclBase 43", "script notification 43" }));

	ocl_log.clear();
	memdelete(obj);
	obj = nullptr;
	EXPECT_EQ(ocl_log, (std::vector<std::string>{ "OclTarget 1", "OclBase 1", "script notification 1" }));
}

TEST_F(ObjectCallsTest, TextForm) {
	const std::string plain = "[OclTarget:" + std::to_string(obj->get_instance_id()) + "]";
	EXPECT_EQ(u8(obj->to_string()), plain);

	TestScriptInstance *si = attach_script();
	EXPECT_EQ(u8(obj->to_string()), plain); // The script gives none.
	si->text = "scripted";
	EXPECT_EQ(u8(obj->to_string()), "scripted");
}

// --- the script instance's own defaults ---

TEST_F(ObjectCallsTest, ScriptInstanceBaseBehaviour) {
	TestScriptInstance *si = attach_script();
	int seen = -1;
	si->methods["count"] = [&seen](const Variant **, int p_argcount, Variant::CallError &) {
		seen = p_argcount;
		return Variant();
	};

	// The first NIL ends the argument list.
	si->ScriptInstance::call("count", 1, Variant(), 3);
	EXPECT_EQ(seen, 1);
	si->ScriptInstance::call_multilevel("count", 1, 2);
	EXPECT_EQ(seen, 2);

	// Neutral answers of the base.
	bool valid = true;
	EXPECT_EQ(si->ScriptInstance::to_string(&valid), String());
	EXPECT_FALSE(valid);
	valid = true;
	EXPECT_EQ(si->ScriptInstance::property_get_fallback("x", &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	valid = true;
	si->ScriptInstance::property_set_fallback("x", 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(si->refcount_decremented());
	EXPECT_FALSE(si->is_placeholder_instance());
	EXPECT_EQ(si->get_owner_object(), nullptr);
}

// --- the script-facing interface ---

TEST_F(ObjectCallsTest, ScriptFacingCall) {
	Variant::CallError ce;
	EXPECT_EQ(int(call("call", { "add", 20, 22 }, ce)), 42);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);

	call("call", {}, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.argument, 0);

	call("call", { 5 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.argument, 0);
	EXPECT_EQ(ce.expected, Variant::STRING);

	// The inner call's error comes back as it is.
	call("call", { "add", 1 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.argument, 2);

	// A method that returns nothing gives NIL.
	EXPECT_EQ(call("call", { "step" }, ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);

	// "call" ("free") runs inside the outer call: the object is locked.
	ErrorCapture errors;
	call("call", { "free" }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Method failed. Returning: Variant()", "Object is locked and can't be freed." } }));
}

TEST_F(ObjectCallsTest, BoundObjectMethodsWork) {
	ErrorCapture errors;
	Variant::CallError ce;

	EXPECT_EQ(u8(call("get_class", {}, ce)), "OclTarget");
	EXPECT_TRUE(bool(call("is_class", { "OclBase" }, ce)));
	EXPECT_EQ(uint64_t(call("get_instance_id", {}, ce)), obj->get_instance_id());
	EXPECT_EQ(u8(call("to_string", {}, ce)), u8(obj->to_string()));

	call("set_meta", { "k", 5 }, ce);
	EXPECT_TRUE(bool(call("has_meta", { "k" }, ce)));
	EXPECT_EQ(int(call("get_meta", { "k" }, ce)), 5);
	PoolStringArray meta_names = call("get_meta_list", {}, ce);
	ASSERT_EQ(meta_names.size(), 1);
	EXPECT_EQ(u8(meta_names[0]), "k");
	call("remove_meta", { "k" }, ce);

	// "get_meta" with one argument passes NIL as the default: the error line.
	EXPECT_EQ(call("get_meta", { "k" }, ce).get_type(), Variant::NIL);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(int(call("get_meta", { "k", 3 }, ce)), 3);
	EXPECT_EQ(errors.count(), 1u);

	// "notification" with one argument: not reversed.
	ocl_log.clear();
	call("notification", { 7 }, ce);
	call("notification", { 8, true }, ce);
	EXPECT_EQ(ocl_log, (std::vector<std::string>{ "OclBase 7", "OclTarget 7", "OclTarget 8", "OclBase 8" }));

	Dictionary bag;
	bag["x"] = Vector2(1, 2);
	call("set", { "__meta__", bag }, ce);
	EXPECT_EQ(Vector2(call("get_indexed", { NodePath(":__meta__:x") }, ce)), Vector2(1, 2));
	call("set_indexed", { NodePath("__meta__:x:y"), 7 }, ce);
	EXPECT_EQ(Vector2(obj->get_meta("x")), Vector2(1, 7));
	EXPECT_EQ(Dictionary(call("get", { "__meta__" }, ce)).size(), 1);

	Array plist = call("get_property_list", {}, ce);
	ASSERT_GE(plist.size(), 1);
	Dictionary last = plist[plist.size() - 1];
	EXPECT_EQ(u8(last["name"]), "__meta__");
	EXPECT_EQ(int(last["usage"]), 0x100005);

	Array methods = call("get_method_list", {}, ce);
	EXPECT_EQ(u8(Dictionary(methods[0])["name"]), "add");

	EXPECT_EQ(int(call("callv", { "add", varray(1, 1) }, ce)), 2);
	EXPECT_TRUE(bool(call("has_method", { "free" }, ce)));
	EXPECT_EQ(u8(call("tr", { "Quit" }, ce)), "Quit");
	EXPECT_FALSE(bool(call("is_queued_for_deletion", {}, ce)));
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(ObjectCallsTest, ObjectRegistration) {
	// The bound methods of Object itself, in registration order, with their
	// argument names, defaults and whether each binds a const operation.
	const BoundMethod::Constness c = BoundMethod::CONST;
	const BoundMethod::Constness nc = BoundMethod::NOT_CONST;
	expect_bound_methods("Object", {
	                                   { "get_class", {}, {}, c },
	                                   { "is_class", { "class" }, {}, c },
	                                   { "set", { "property", "value" }, {}, nc },
	                                   { "get", { "property" }, {}, c },
	                                   { "set_indexed", { "property", "value" }, {}, nc },
	                                   { "get_indexed", { "property" }, {}, c },
	                                   { "get_property_list", {}, {}, c },
	                                   { "get_method_list", {}, {}, c },
	                                   { "notification", { "what", "reversed" }, { false }, nc },
	                                   { "to_string", {}, {}, nc },
	                                   { "get_instance_id", {}, {}, c },
	                                   { "set_script", { "script" }, {}, nc },
	                                   { "get_script", {}, {}, c },
	                                   { "set_meta", { "name", "value" }, {}, nc },
	                                   { "remove_meta", { "name" }, {}, nc },
	                                   { "get_meta", { "name", "default" }, { Variant() }, c },
	                                   { "has_meta", { "name" }, {}, c },
	                                   { "get_meta_list", {}, {}, c },
	                                   { "add_user_signal", { "signal", "arguments" }, { Array() }, nc },
	                                   { "has_user_signal", { "signal" }, {}, c },
	                                   { "emit_signal", { "signal" }, {}, nc },
	                                   { "call", { "method" }, {}, nc },
	                                   { "call_deferred", { "method" }, {}, nc },
	                                   { "set_deferred", { "property", "value" }, {}, nc },
	                                   { "callv", { "method", "arg_array" }, {}, nc },
	                                   { "has_method", { "method" }, {}, c },
	                                   { "has_signal", { "signal" }, {}, c },
	                                   { "get_signal_list", {}, {}, c },
	                                   { "get_signal_connection_list", { "signal" }, {}, c },
	                                   { "get_incoming_connections", {}, {}, c },
	                                   { "connect", { "signal", "target", "method", "binds", "flags" }, { Array(), 0 }, nc },
	                                   { "disconnect", { "signal", "target", "method" }, {}, nc },
	                                   { "is_connected", { "signal", "target", "method" }, {}, c },
	                                   { "set_block_signals", { "enable" }, {}, nc },
	                                   { "is_blocking_signals", {}, {}, c },
	                                   { "property_list_changed_notify", {}, {}, nc },
	                                   { "set_message_translation", { "enable" }, {}, nc },
	                                   { "can_translate_messages", {}, {}, c },
	                                   { "tr", { "message" }, {}, c },
	                                   { "is_queued_for_deletion", {}, {}, c },
	                               });

	List<MethodInfo> methods;
	ClassDB::get_method_list("Object", &methods, true);
	std::vector<std::string> virtuals;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		if (!ClassDB::get_method("Object", E->get().name)) {
			virtuals.push_back(u8(E->get().name));
		}
	}
	EXPECT_EQ(virtuals, (std::vector<std::string>{ "free", "_notification", "_set", "_get", "_get_property_list", "_init", "_to_string" }));

	// "free" is listed without the virtual flag and has no bind.
	const MethodInfo &free_info = methods.front()->get();
	EXPECT_EQ(free_info.flags & METHOD_FLAG_VIRTUAL, 0u);
	EXPECT_EQ(ClassDB::get_method("Object", "free"), nullptr);

	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		const MethodInfo &mi = E->get();
		if (mi.name == "_get") {
			EXPECT_EQ(u8(mi.return_info.name), "Variant");
			EXPECT_EQ(mi.return_info.usage, uint32_t(PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_MEANS_ANY));
			EXPECT_EQ(mi.flags, uint32_t(METHOD_FLAGS_DEFAULT | METHOD_FLAG_VIRTUAL));
		} else if (mi.name == "_set") {
			ASSERT_EQ(mi.arguments.size(), 2);
			EXPECT_EQ(u8(mi.arguments[1].name), "value");
			EXPECT_EQ(mi.return_info.type, Variant::BOOL);
		}
	}

	MethodBind *call_bind = ClassDB::get_method("Object", "call");
	ASSERT_NE(call_bind, nullptr);
	EXPECT_TRUE(call_bind->takes_varargs());
	EXPECT_TRUE(call_bind->get_return_info().usage & PROPERTY_USAGE_NIL_MEANS_ANY);
	EXPECT_EQ(u8(call_bind->get_argument_info(0).name), "method");
	EXPECT_EQ(call_bind->get_argument_info(0).type, Variant::STRING);

	// Only "call" returns any value.
	for (const char *name : { "emit_signal", "call_deferred" }) {
		MethodBind *bind = ClassDB::get_method("Object", name);
		ASSERT_NE(bind, nullptr);
		EXPECT_TRUE(bind->takes_varargs());
		EXPECT_EQ(bind->get_return_info().usage & PROPERTY_USAGE_NIL_MEANS_ANY, 0u) << name;
	}
	EXPECT_EQ(u8(ClassDB::get_method("Object", "emit_signal")->get_argument_info(0).name), "signal");

	MethodBind *connect = ClassDB::get_method("Object", "connect");
	ASSERT_EQ(connect->get_default_argument_count(), 2);
	EXPECT_EQ(connect->get_default_argument(3).get_type(), Variant::ARRAY);
	EXPECT_EQ(connect->get_default_argument(4), Variant(0));

	MethodBind *get_meta = ClassDB::get_method("Object", "get_meta");
	ASSERT_EQ(get_meta->get_default_argument_count(), 1);
	EXPECT_EQ(get_meta->get_default_argument(1).get_type(), Variant::NIL);
	MethodBind *notification = ClassDB::get_method("Object", "notification");
	EXPECT_EQ(notification->get_default_argument(1), Variant(false));
	EXPECT_EQ(ClassDB::get_method("Object", "get_instance_id")->get_argument_type(-1), Variant::INT);
	EXPECT_EQ(ClassDB::get_method("Object", "set_indexed")->get_argument_type(0), Variant::NODE_PATH);

	EXPECT_TRUE(ClassDB::has_signal("Object", "script_changed"));
	bool found = false;
	EXPECT_EQ(ClassDB::get_integer_constant("Object", "NOTIFICATION_POSTINITIALIZE", &found), 0);
	EXPECT_TRUE(found);
	EXPECT_EQ(ClassDB::get_integer_constant("Object", "NOTIFICATION_PREDELETE", &found), 1);
	List<String> constants;
	ClassDB::get_integer_constant_list("Object", &constants, true);
	std::vector<std::string> constant_names;
	for (const List<String>::Element *E = constants.front(); E; E = E->next()) {
		constant_names.push_back(u8(E->get()));
	}
	EXPECT_EQ(constant_names, (std::vector<std::string>{ "NOTIFICATION_POSTINITIALIZE", "NOTIFICATION_PREDELETE", "CONNECT_DEFERRED", "CONNECT_PERSIST", "CONNECT_ONESHOT", "CONNECT_REFERENCE_COUNTED" }));
	EXPECT_EQ(ClassDB::get_integer_constant("Object", "CONNECT_REFERENCE_COUNTED"), 8);
	EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("Object", "CONNECT_ONESHOT")), "ConnectFlags");
	EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("Object", "NOTIFICATION_PREDELETE")), "");

	// Setting Object up again changes nothing.
	Object::initialize_class();
	List<MethodInfo> again;
	ClassDB::get_method_list("Object", &again, true);
	EXPECT_EQ(again.size(), methods.size());
}

} // namespace
