#include "core/class_db.h"
#include "core/engine.h"
#include "core/message_queue.h"
#include "core/object.h"
#include "core/reference.h"

#include "tests/core/test_script_instance.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every call a sink receives, in order: "<label>(<arg>, <arg>...)".
std::vector<std::string> sig_log;

// Declares two class signals.
class SigSource : public Object {
	QNCLASS(SigSource, Object);

protected:
	static void _bind_methods() {
		ADD_SIGNAL(MethodInfo("fired", PropertyInfo(Variant::INT, "value")));
		ADD_SIGNAL(MethodInfo("pinged"));
	}
};

class SigSink : public Object {
	QNCLASS(SigSink, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "record", &SigSink::_record, MethodInfo("record"));
		ClassDB::bind_method(D_METHOD("take_int", "value"), &SigSink::take_int);
	}

public:
	std::string label;
	int calls = 0;
	bool logged = true; // Off for sinks used from several threads.
	// Runs inside each "record" call, after it is logged.
	std::function<void()> on_record;

	Variant _record(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_OK;
		calls++;
		if (!logged) {
			return Variant();
		}
		std::string entry = label + "(";
		for (int i = 0; i < p_argcount; i++) {
			entry += (i ? ", " : "") + u8(String(*p_args[i]));
		}
		sig_log.push_back(entry + ")");
		if (on_record) {
			on_record();
		}
		return Variant();
	}

	void take_int(int p_value) { sig_log.push_back(label + ".take_int(" + std::to_string(p_value) + ")"); }
};

// A class with a method bound only once a test asks for it.
class SigLateSink : public Object {
	QNCLASS(SigLateSink, Object);

public:
	void late(int p_value) { sig_log.push_back("late(" + std::to_string(p_value) + ")"); }
};

// A class with a call of its own, which every call by name must go through.
class SigOwnCall : public SigSink {
	QNCLASS(SigOwnCall, SigSink);

public:
	using Object::call;
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		sig_log.push_back("own call " + u8(String(p_method)));
		return Object::call(p_method, p_args, p_argcount, r_error);
	}
};

// Never made through memnew, so its class never enters the registry.
class SigUnlisted : public Object {
	QNCLASS(SigUnlisted, Object);
};

// A reference-counted emitter, for freeing it from inside its own emission.
class SigRefSource : public Reference {
	QNCLASS(SigRefSource, Reference);

protected:
	static void _bind_methods() { ADD_SIGNAL(MethodInfo("fired")); }
};

class ObjectSignalsTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ClassDB::register_class<SigSource>();
		ClassDB::register_class<SigSink>();
		ClassDB::register_class<SigRefSource>();
		ClassDB::register_class<SigLateSink>();
		ClassDB::register_class<SigOwnCall>();
	}

	std::vector<Object *> owned;

	template <class T>
	T *make(const std::string &p_label = "") {
		T *object = memnew(T);
		owned.push_back(object);
		return object;
	}
	SigSink *sink(const std::string &p_label) {
		SigSink *s = make<SigSink>();
		s->label = p_label;
		return s;
	}
	// Frees an object that the fixture owns, now.
	void release(Object *p_object) {
		for (size_t i = 0; i < owned.size(); i++) {
			if (owned[i] == p_object) {
				owned.erase(owned.begin() + i);
				break;
			}
		}
		memdelete(p_object);
	}

	void SetUp() override { sig_log.clear(); }
	void TearDown() override {
		for (Object *object : owned) {
			memdelete(object);
		}
	}
};

std::vector<std::string> names_of(const List<MethodInfo> &p_list) {
	std::vector<std::string> out;
	for (const List<MethodInfo>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(u8(E->get().name));
	}
	return out;
}

// --- declaring ---

TEST_F(ObjectSignalsTest, UserSignalsAreCheckedAndListedAfterClassSignals) {
	SigSource *src = make<SigSource>();
	ErrorCapture errors;

	src->add_user_signal(MethodInfo(""));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_signal.name == \"\"\" is true.");
	EXPECT_EQ(errors.last().message, "Signal name cannot be empty.");
	EXPECT_EQ(errors.last().function, "add_user_signal");
	EXPECT_EQ(errors.last().file, "core/object_signals.cpp");

	src->add_user_signal(MethodInfo("fired"));
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last().error, "Condition \"ClassDB::has_signal(get_class_name(), p_signal.name)\" is true.");
	EXPECT_EQ(errors.last().message, "User signal's name conflicts with a built-in signal of 'SigSource'.");

	Array args;
	Dictionary a1;
	a1["name"] = "amount";
	a1["type"] = (int)Variant::REAL;
	args.push_back(a1);
	args.push_back(Dictionary()); // Nameless NIL argument.
	src->_add_user_signal("custom", args);
	EXPECT_EQ(errors.count(), 2u);

	src->add_user_signal(MethodInfo("custom"));
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.last().error, "Condition \"signal_map.has(p_signal.name)\" is true.");
	EXPECT_EQ(errors.last().message, "Trying to add already existing signal 'custom'.");

	EXPECT_TRUE(src->has_signal("fired"));
	EXPECT_TRUE(src->has_signal("custom"));
	EXPECT_FALSE(src->has_signal("nothing"));
	EXPECT_TRUE(src->_has_user_signal("custom"));
	EXPECT_FALSE(src->_has_user_signal("fired"));

	List<MethodInfo> list;
	src->get_signal_list(&list);
	std::vector<std::string> names = names_of(list);
	ASSERT_GE(names.size(), 3u);
	EXPECT_EQ(names.back(), "custom");
	EXPECT_NE(std::find(names.begin(), names.end(), "fired"), names.end());
	EXPECT_NE(std::find(names.begin(), names.end(), "pinged"), names.end());

	const MethodInfo &custom = list.back()->get();
	ASSERT_EQ(custom.arguments.size(), 2);
	EXPECT_EQ(u8(custom.arguments.front()->get().name), "amount");
	EXPECT_EQ(custom.arguments.front()->get().type, Variant::REAL);
	EXPECT_EQ(custom.arguments.front()->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	EXPECT_EQ(u8(custom.arguments.back()->get().name), "");
	EXPECT_EQ(custom.arguments.back()->get().type, Variant::NIL);

	// The script-facing list holds the same declarations as dictionaries.
	Array as_dicts = src->_get_signal_list();
	ASSERT_EQ(as_dicts.size(), list.size());
	EXPECT_EQ(u8(Dictionary(as_dicts[as_dicts.size() - 1])["name"]), "custom");
	EXPECT_EQ(errors.count(), 3u);
}

// --- connecting and disconnecting ---

TEST_F(ObjectSignalsTest, ConnectRefusals) {
	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	ErrorCapture errors;

	EXPECT_EQ(src->connect("fired", nullptr, "record"), ERR_INVALID_PARAMETER);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Parameter \"p_to_object\" is null.");
	EXPECT_EQ(errors.last().function, "connect");

	EXPECT_EQ(src->connect("missing", a, "record"), ERR_INVALID_PARAMETER);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last().error, "Condition \"!signal_is_valid\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(errors.last().message, "In Object of type 'SigSource': Attempt to connect nonexistent signal 'missing' to method 'SigSink.record'.");

	EXPECT_EQ(src->connect("fired", a, "record"), OK);
	EXPECT_EQ(src->connect("fired", a, "record"), ERR_INVALID_PARAMETER);
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.last().error, "Method failed. Returning: ERR_INVALID_PARAMETER");
	EXPECT_EQ(errors.last().message, "Signal 'fired' is already connected to given method 'record' in that object.");

	// A refused connect changes nothing.
	List<Object::Connection> conns;
	src->get_all_signal_connections(&conns);
	EXPECT_EQ(conns.size(), 1);
	EXPECT_EQ(a->_get_incoming_connections().size(), 1);
}

TEST_F(ObjectSignalsTest, ReferenceCountedConnectionsCountDisconnects) {
	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	SigSink *b = sink("b");
	ErrorCapture errors;

	// Two reference-counted connects need two disconnects; the flags and
	// binds of the first stay.
	ASSERT_EQ(src->connect("fired", a, "record", varray(1), Object::CONNECT_REFERENCE_COUNTED), OK);
	ASSERT_EQ(src->connect("fired", a, "record", varray(2), Object::CONNECT_REFERENCE_COUNTED | Object::CONNECT_DEFERRED), OK);
	List<Object::Connection> conns;
	src->get_signal_connection_list("fired", &conns);
	ASSERT_EQ(conns.size(), 1);
	EXPECT_EQ(conns.front()->get().flags, uint32_t(Object::CONNECT_REFERENCE_COUNTED));
	EXPECT_EQ(int(conns.front()->get().binds[0]), 1);

	src->disconnect("fired", a, "record");
	EXPECT_TRUE(src->is_connected("fired", a, "record"));
	src->disconnect("fired", a, "record");
	EXPECT_FALSE(src->is_connected("fired", a, "record"));
	EXPECT_EQ(a->_get_incoming_connections().size(), 0);

	// A plain connect, then a counted one: one disconnect removes it.
	ASSERT_EQ(src->connect("fired", b, "record"), OK);
	ASSERT_EQ(src->connect("fired", b, "record", Vector<Variant>(), Object::CONNECT_REFERENCE_COUNTED), OK);
	src->disconnect("fired", b, "record");
	EXPECT_FALSE(src->is_connected("fired", b, "record"));

	// Forced removal ignores the count.
	ASSERT_EQ(src->connect("fired", b, "record", Vector<Variant>(), Object::CONNECT_REFERENCE_COUNTED), OK);
	ASSERT_EQ(src->connect("fired", b, "record", Vector<Variant>(), Object::CONNECT_REFERENCE_COUNTED), OK);
	src->_disconnect("fired", b, "record", true);
	EXPECT_FALSE(src->is_connected("fired", b, "record"));
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(ObjectSignalsTest, DisconnectingTheLastConnectionOfClassAndUserSignals) {
	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	ErrorCapture errors;

	src->add_user_signal(MethodInfo("custom"));
	ASSERT_EQ(src->connect("custom", a, "record"), OK);
	ASSERT_EQ(src->connect("fired", a, "record"), OK);
	src->disconnect("custom", a, "record");
	src->disconnect("fired", a, "record");

	// The user signal stays declared with an empty table; the class
	// signal's entry is gone, so emitting it is ERR_UNAVAILABLE again.
	EXPECT_TRUE(src->_has_user_signal("custom"));
	EXPECT_EQ(src->emit_signal("custom"), OK);
	EXPECT_EQ(src->emit_signal("fired", 1), ERR_UNAVAILABLE);
	List<Object::Connection> conns;
	src->get_all_signal_connections(&conns);
	EXPECT_EQ(conns.size(), 0);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(ObjectSignalsTest, DisconnectAndIsConnectedErrors) {
	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	SigSink *b = sink("b");
	ErrorCapture errors;
	const std::string src_text = "[SigSource:" + std::to_string(src->get_instance_id()) + "]";
	const std::string a_text = "[SigSink:" + std::to_string(a->get_instance_id()) + "]";

	struct Case {
		const char *signal;
		const char *error;
		std::string message;
	};
	const Case cases[] = {
		{ "fired", "Condition \"signal_is_valid\" is true.", "Attempt to disconnect a nonexistent connection to signal 'fired' in " + src_text + ", with target 'record' in " + a_text + "." },
		{ "missing", "Condition \"!s\" is true.", "Disconnecting nonexistent signal 'missing' in " + src_text + "." },
	};
	for (const Case &c : cases) {
		errors.clear();
		src->disconnect(c.signal, a, "record");
		ASSERT_EQ(errors.count(), 1u) << c.signal;
		EXPECT_EQ(errors.last().error, c.error);
		EXPECT_EQ(errors.last().message, c.message);
		EXPECT_EQ(errors.last().function, "_disconnect");
	}

	ASSERT_EQ(src->connect("fired", b, "record"), OK);
	errors.clear();
	src->disconnect("fired", a, "record");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!s->slot_map.has(target)\" is true.");
	EXPECT_EQ(errors.last().message, "Disconnecting nonexistent signal 'fired', slot: " + std::to_string(a->get_instance_id()) + ":record.");
	EXPECT_TRUE(src->is_connected("fired", b, "record"));

	errors.clear();
	src->disconnect("fired", nullptr, "record");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Parameter \"p_to_object\" is null.");
	EXPECT_EQ(errors.last().function, "_disconnect");

	// is_connected: a class signal without an entry is quietly false; an
	// unknown one is an error.
	errors.clear();
	EXPECT_FALSE(src->is_connected("pinged", a, "record"));
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_FALSE(src->is_connected("missing", a, "record"));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Method failed. Returning: false");
	EXPECT_EQ(errors.last().message, "Nonexistent signal: missing.");
	EXPECT_EQ(errors.last().function, "is_connected");
	EXPECT_FALSE(src->is_connected("fired", nullptr, "record"));
	EXPECT_EQ(errors.last().error, "Parameter \"p_to_object\" is null.");
}

// --- emitting ---

TEST_F(ObjectSignalsTest, EmitResultsWithoutConnections) {
	SigSource *src = make<SigSource>();
	ErrorCapture errors;

	EXPECT_EQ(src->emit_signal("fired", 1), ERR_UNAVAILABLE); // Class signal, nobody connected.
	EXPECT_EQ(src->emit_signal("missing"), ERR_UNAVAILABLE);  // No script: silent too.
	src->add_user_signal(MethodInfo("custom"));
	EXPECT_EQ(src->emit_signal("custom"), OK);
	EXPECT_EQ(errors.count(), 0u);

	src->set_block_signals(true);
	EXPECT_TRUE(src->is_blocking_signals());
	EXPECT_EQ(src->emit_signal("custom"), ERR_CANT_ACQUIRE_RESOURCE);
}

TEST_F(ObjectSignalsTest, TargetsAreCalledInIdOrderWithBinds) {
	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	SigSink *b = sink("b"); // Made later: the larger id.
	ASSERT_LT(a->get_instance_id(), b->get_instance_id());

	ASSERT_EQ(src->connect("fired", b, "record", varray("x", "y")), OK);
	ASSERT_EQ(src->connect("fired", a, "record"), OK);

	EXPECT_EQ(src->emit_signal("fired", 7), OK);
	EXPECT_EQ(src->emit_signal("fired"), OK); // No emitted arguments: only the binds.
	std::vector<std::string> expected = { "a(7)", "b(7, x, y)", "a()", "b(x, y)" };
	EXPECT_EQ(sig_log, expected);

	// The fixed-argument form stops at the first NIL.
	sig_log.clear();
	EXPECT_EQ(src->emit_signal("fired", 1, Variant(), 3), OK);
	expected = { "a(1)", "b(1, x, y)" };
	EXPECT_EQ(sig_log, expected);

	// The lists come in slot order too.
	List<Object::Connection> conns;
	src->get_signal_connection_list("fired", &conns);
	ASSERT_EQ(conns.size(), 2);
	EXPECT_EQ(conns.front()->get().target, a);
	EXPECT_EQ(conns.back()->get().target, b);
	EXPECT_EQ(conns.back()->get().source, src);
	EXPECT_EQ(u8(conns.back()->get().signal), "fired");
}

TEST_F(ObjectSignalsTest, EmissionWorksOnASnapshot) {
	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	SigSink *b = sink("b");
	SigSink *c = sink("c");
	SigSink *late = sink("late");

	ASSERT_EQ(src->connect("fired", a, "record"), OK);
	ASSERT_EQ(src->connect("fired", b, "record"), OK);
	ASSERT_EQ(src->connect("fired", c, "record"), OK);

	// a disconnects b, connects late and frees c, all during the emission.
	a->on_record = [&]() {
		src->disconnect("fired", b, "record");
		ASSERT_EQ(src->connect("fired", late, "record"), OK);
		release(c);
	};

	ErrorCapture errors;
	EXPECT_EQ(src->emit_signal("fired", 1), OK);
	// b still called (disconnected during the emission), late not (connected
	// during it), c skipped (freed).
	std::vector<std::string> expected = { "a(1)", "b(1)" };
	EXPECT_EQ(sig_log, expected);
	EXPECT_EQ(errors.count(), 0u);

	a->on_record = nullptr;
	sig_log.clear();
	EXPECT_EQ(src->emit_signal("fired", 2), OK);
	expected = { "a(2)", "late(2)" };
	EXPECT_EQ(sig_log, expected);
}

TEST_F(ObjectSignalsTest, FailingTargetsAreReportedAndTheRestStillRun) {
	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	SigSink *b = sink("b");

	ASSERT_EQ(src->connect("fired", a, "take_int"), OK);
	ASSERT_EQ(src->connect("fired", a, "no_such_method"), OK);
	ASSERT_EQ(src->connect("fired", b, "record"), OK);

	ErrorCapture errors;
	EXPECT_EQ(src->emit_signal("fired", "text", 2), ERR_METHOD_NOT_FOUND);
	EXPECT_EQ(sig_log, std::vector<std::string>{ "b(text, 2)" });
	ASSERT_EQ(errors.count(), 2u);
	std::vector<std::string> texts = errors.errors();
	std::sort(texts.begin(), texts.end());
	EXPECT_EQ(texts[0], "Error calling method from signal 'fired': 'SigSink::no_such_method': Method not found..");
	EXPECT_EQ(texts[1], "Error calling method from signal 'fired': 'SigSink::take_int': Method expected 1 arguments, but called with 2..");
	EXPECT_EQ(errors.last().function, "emit_signal");

	// A target whose class is not in the registry: a missing method is not
	// reported.
	SigUnlisted unlisted;
	ASSERT_FALSE(ClassDB::class_exists(unlisted.get_class_name()));
	SigSource *other = make<SigSource>();
	ASSERT_EQ(other->connect("fired", &unlisted, "record"), OK);
	errors.clear();
	EXPECT_EQ(other->emit_signal("fired", 1), OK);
	EXPECT_EQ(errors.count(), 0u);
	other->disconnect("fired", &unlisted, "record");
}

TEST_F(ObjectSignalsTest, OneShotConnections) {
	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	SigSink *b = sink("b");
	SigSink *c = sink("c");
	ErrorCapture errors;

	// Removed after the emission even though its call fails.
	ASSERT_EQ(src->connect("fired", a, "no_such_method", Vector<Variant>(), Object::CONNECT_ONESHOT), OK);
	// Reference-counted twice: a one-shot only counts down.
	ASSERT_EQ(src->connect("fired", b, "record", Vector<Variant>(), Object::CONNECT_ONESHOT | Object::CONNECT_REFERENCE_COUNTED), OK);
	ASSERT_EQ(src->connect("fired", b, "record", Vector<Variant>(), Object::CONNECT_ONESHOT | Object::CONNECT_REFERENCE_COUNTED), OK);
	// Disconnects itself from its own call: removing it again says nothing.
	ASSERT_EQ(src->connect("fired", c, "record", Vector<Variant>(), Object::CONNECT_ONESHOT), OK);
	c->on_record = [&]() { src->disconnect("fired", c, "record"); };

	EXPECT_EQ(src->emit_signal("fired", 1), ERR_METHOD_NOT_FOUND);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_FALSE(src->is_connected("fired", a, "no_such_method"));
	EXPECT_TRUE(src->is_connected("fired", b, "record"));
	EXPECT_FALSE(src->is_connected("fired", c, "record"));

	EXPECT_EQ(src->emit_signal("fired", 2), OK);
	EXPECT_FALSE(src->is_connected("fired", b, "record"));
	EXPECT_EQ(sig_log, (std::vector<std::string>{ "b(1)", "c(1)", "b(2)" }));
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(ObjectSignalsTest, PersistentConnectionsInTheEditor) {
	Engine *created = nullptr;
	if (!Engine::get_singleton()) {
		created = memnew(Engine);
	}
	Engine *engine = Engine::get_singleton();
	const bool was_editor = engine->is_editor_hint();

	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	ASSERT_EQ(src->connect("fired", a, "record", Vector<Variant>(), Object::CONNECT_ONESHOT | Object::CONNECT_PERSIST), OK);
	ASSERT_EQ(src->connect("fired", a, "missing", Vector<Variant>(), Object::CONNECT_PERSIST), OK);
	EXPECT_EQ(src->get_persistent_signal_connection_count(), 2);

	ErrorCapture errors;
	engine->set_editor_hint(true);
	// In the editor a persistent one-shot stays, and a persistent failing
	// call of an emitter without a tool script is not reported.
	EXPECT_EQ(src->emit_signal("fired", 1), OK);
	EXPECT_TRUE(src->is_connected("fired", a, "record"));
	EXPECT_EQ(errors.count(), 0u);

	engine->set_editor_hint(false);
	EXPECT_EQ(src->emit_signal("fired", 2), ERR_METHOD_NOT_FOUND);
	EXPECT_FALSE(src->is_connected("fired", a, "record"));
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(sig_log, (std::vector<std::string>{ "a(1)", "a(2)" }));

	engine->set_editor_hint(was_editor);
	if (created) {
		memdelete(created);
	}
}

TEST_F(ObjectSignalsTest, DeferredConnectionsGoThroughTheMessageQueue) {
	MessageQueue *created = MessageQueue::get_singleton() ? nullptr : memnew(MessageQueue(4096));
	MessageQueue &queue = *MessageQueue::get_singleton();
	queue.flush(); // Whatever an earlier test left.

	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	SigSink *b = sink("b");
	ASSERT_EQ(src->connect("fired", a, "record", varray("bound"), Object::CONNECT_DEFERRED | Object::CONNECT_ONESHOT), OK);
	ASSERT_EQ(src->connect("fired", b, "take_int", Vector<Variant>(), Object::CONNECT_DEFERRED), OK);

	EXPECT_EQ(src->emit_signal("fired", 5, 6), OK);
	EXPECT_TRUE(sig_log.empty());
	// The one-shot goes at emission, before its queued call runs.
	EXPECT_FALSE(src->is_connected("fired", a, "record"));

	ErrorCapture errors;
	queue.flush();
	EXPECT_EQ(sig_log, std::vector<std::string>{ "a(5, 6, bound)" });
	// Deferred signal calls are pushed with the show-error flag.
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Error calling deferred method: 'SigSink::take_int': Method expected 1 arguments, but called with 2..");
	if (created) {
		memdelete(created);
	}
}

TEST_F(ObjectSignalsTest, DeferredConnectionWithoutAQueueIsReported) {
	if (MessageQueue::get_singleton()) {
		GTEST_SKIP() << "a message queue outlives the tests of this process";
	}
	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	ASSERT_EQ(src->connect("fired", a, "record", Vector<Variant>(), Object::CONNECT_DEFERRED), OK);

	ErrorCapture errors;
	EXPECT_EQ(src->emit_signal("fired", 1), ERR_UNAVAILABLE);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Can't defer the call of 'record' from signal 'fired': there is no message queue.");
}

TEST_F(ObjectSignalsTest, ScriptFacingEmit) {
	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	ASSERT_EQ(src->connect("fired", a, "record"), OK);
	ErrorCapture errors;
	Variant::CallError ce;

	EXPECT_EQ(src->_emit_signal(nullptr, 0, ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_argcount < 1\" is true. Returned: Variant()");

	Variant not_a_name = 3;
	const Variant *bad[] = { &not_a_name };
	src->_emit_signal(bad, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.argument, 0);
	EXPECT_EQ(ce.expected, Variant::STRING);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last().error, "Condition \"p_args[0]->get_type() != Variant::STRING\" is true. Returned: Variant()");
	EXPECT_EQ(errors.last().function, "_emit_signal");

	Variant name = "fired";
	Variant arg = 4;
	const Variant *only_name[] = { &name };
	const Variant *with_arg[] = { &name, &arg };
	src->_emit_signal(only_name, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	src->_emit_signal(with_arg, 2, ce);
	EXPECT_EQ(sig_log, (std::vector<std::string>{ "a()", "a(4)" }));
	EXPECT_EQ(errors.count(), 2u);
}

// --- connection records ---

TEST_F(ObjectSignalsTest, ConnectionDictionaryForms) {
	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	ASSERT_EQ(src->connect("fired", a, "record", varray(1, "two"), Object::CONNECT_PERSIST), OK);

	List<Object::Connection> conns;
	src->get_all_signal_connections(&conns);
	ASSERT_EQ(conns.size(), 1);
	Dictionary d = Variant(conns.front()->get());
	Array keys = d.keys();
	ASSERT_EQ(keys.size(), 6);
	const char *order[] = { "source", "signal", "target", "method", "flags", "binds" };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(u8(keys[i]), order[i]);
	}
	EXPECT_EQ((Object *)d["source"], src);
	EXPECT_EQ(d["signal"].get_type(), Variant::STRING);
	EXPECT_EQ(int(d["flags"]), Object::CONNECT_PERSIST);
	EXPECT_EQ(Array(d["binds"]).size(), 2);

	// Back again; missing keys keep their defaults.
	Object::Connection back(d);
	EXPECT_EQ(back.source, src);
	EXPECT_EQ(back.target, a);
	EXPECT_EQ(u8(back.method), "record");
	EXPECT_EQ(back.flags, uint32_t(Object::CONNECT_PERSIST));
	EXPECT_EQ(u8(String(back.binds[1])), "two");
	Dictionary partial;
	partial["method"] = "m";
	Object::Connection part(partial);
	EXPECT_EQ(part.source, nullptr);
	EXPECT_EQ(part.flags, 0u);
	EXPECT_EQ(part.binds.size(), 0);
	EXPECT_EQ(u8(part.method), "m");

	Array listed = src->_get_signal_connection_list("fired");
	ASSERT_EQ(listed.size(), 1);
	Array listed_keys = Dictionary(listed[0]).keys();
	const char *listed_order[] = { "signal", "method", "source", "target", "binds", "flags" };
	ASSERT_EQ(listed_keys.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(u8(listed_keys[i]), listed_order[i]);
	}
	EXPECT_EQ(src->_get_signal_connection_list("pinged").size(), 0);

	Array incoming = a->_get_incoming_connections();
	ASSERT_EQ(incoming.size(), 1);
	Dictionary in = incoming[0];
	Array in_keys = in.keys();
	ASSERT_EQ(in_keys.size(), 3);
	EXPECT_EQ(u8(in_keys[0]), "source");
	EXPECT_EQ(u8(in_keys[1]), "signal_name");
	EXPECT_EQ(u8(in_keys[2]), "method_name");
	EXPECT_EQ((Object *)in["source"], src);
	EXPECT_EQ(u8(in["method_name"]), "record");

	// Ordering: by source id first, then target id.
	SigSource *src2 = make<SigSource>();
	Object::Connection c1 = conns.front()->get();
	Object::Connection c2 = c1;
	c2.source = src2;
	EXPECT_TRUE(c1 < c2);
	EXPECT_FALSE(c2 < c1);
	Object::Connection c3 = c1;
	SigSink *b = sink("b");
	c3.target = b;
	EXPECT_TRUE(c1 < c3);
	EXPECT_FALSE(c1 < c1);
}

TEST_F(ObjectSignalsTest, IncomingConnectionsKeepConnectionOrder) {
	SigSource *s1 = make<SigSource>();
	SigSource *s2 = make<SigSource>();
	SigSink *a = sink("a");
	ASSERT_EQ(s2->connect("pinged", a, "record"), OK);
	ASSERT_EQ(s1->connect("fired", a, "take_int"), OK);

	List<Object::Connection> in;
	a->get_signals_connected_to_this(&in);
	ASSERT_EQ(in.size(), 2);
	EXPECT_EQ(in.front()->get().source, s2);
	EXPECT_EQ(in.back()->get().source, s1);
	EXPECT_EQ(u8(in.back()->get().method), "take_int");
}

// --- deletion ---

TEST_F(ObjectSignalsTest, DeletingEitherSideRemovesTheConnection) {
	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	SigSink *b = sink("b");
	ErrorCapture errors;

	ASSERT_EQ(src->connect("fired", a, "record", Vector<Variant>(), Object::CONNECT_REFERENCE_COUNTED), OK);
	ASSERT_EQ(src->connect("fired", a, "record", Vector<Variant>(), Object::CONNECT_REFERENCE_COUNTED), OK);
	ASSERT_EQ(src->connect("pinged", b, "record"), OK);
	release(a); // Counted twice, removed at once.

	List<Object::Connection> conns;
	src->get_signal_connection_list("fired", &conns);
	EXPECT_EQ(conns.size(), 0);
	EXPECT_EQ(src->emit_signal("fired", 1), ERR_UNAVAILABLE);

	release(src);
	EXPECT_EQ(b->_get_incoming_connections().size(), 0);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(ObjectSignalsTest, EmitterFreedByItsOwnTarget) {
	Ref<SigRefSource> src;
	src.instance();
	SigRefSource *raw = src.ptr();
	ObjectID id = raw->get_instance_id();
	SigSink *a = sink("a");
	SigSink *b = sink("b");
	ASSERT_EQ(raw->connect("fired", a, "record"), OK);
	ASSERT_EQ(raw->connect("fired", b, "record", Vector<Variant>(), Object::CONNECT_ONESHOT), OK);
	// a drops the last reference to the emitter during its emission.
	a->on_record = [&]() { src.unref(); };

	ErrorCapture errors;
	raw->emit_signal("fired");
	// The emission stops without touching the freed emitter.
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(sig_log, std::vector<std::string>{ "a()" });
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Object [Object:" + std::to_string(id) + "] was freed or unreferenced while a signal is being emitted from it. Try connecting to the signal using 'CONNECT_DEFERRED' flag, or use queue_free() to free the object (if this object is a Node) to avoid this error and potential crashes.");
	EXPECT_EQ(errors.last().function, "~Object");
	EXPECT_EQ(a->_get_incoming_connections().size(), 0);
	EXPECT_EQ(b->_get_incoming_connections().size(), 0);
}

// Many threads make, connect, emit and free their own objects at once: the
// object table and the registry are shared, the signal tables are not.
TEST_F(ObjectSignalsTest, StressManyThreadsCreateConnectEmitFree) {
	const int threads = 4;
	const int rounds = 8334; // Three objects a round: 10^5 objects in all.
	std::atomic<int> failures{ 0 };
	std::atomic<int> received{ 0 };
	std::atomic<int> rounds_done{ 0 };
	std::atomic<bool> stop_lookups{ false };

	// Looks up ids that are being created and freed all the while.
	std::thread looker([&]() {
		uint64_t probe = 1;
		while (!stop_lookups.load()) {
			Object *object = ObjectDB::get_instance(probe);
			(void)object;
			probe = (probe * 7 + 13) % 1000000;
		}
	});

	auto work = [&]() {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		for (int i = 0; i < rounds && std::chrono::steady_clock::now() < deadline; i++) {
			SigSource *src = memnew(SigSource);
			SigSink *a = memnew(SigSink);
			SigSink *b = memnew(SigSink);
			a->logged = false;
			b->logged = false;
			if (src->connect("fired", a, "record") != OK || src->connect("fired", b, "record", varray(i), Object::CONNECT_ONESHOT) != OK) {
				failures++;
			}
			if (src->emit_signal("fired", i) != OK) {
				failures++;
			}
			received += a->calls + b->calls;
			// b's one-shot is gone; freeing a leaves nothing to call.
			if (src->is_connected("fired", b, "record")) {
				failures++;
			}
			memdelete(a);
			if (src->emit_signal("fired", i) != ERR_UNAVAILABLE) {
				failures++;
			}
			if (i % 2) {
				memdelete(src);
				memdelete(b);
			} else {
				memdelete(b);
				memdelete(src);
			}
			rounds_done++;
		}
	};

	const int objects_before = ObjectDB::get_object_count();
	std::vector<std::thread> workers;
	for (int t = 0; t < threads; t++) {
		workers.emplace_back(work);
	}
	for (std::thread &w : workers) {
		w.join();
	}
	stop_lookups = true;
	looker.join();

	EXPECT_EQ(failures.load(), 0);
	EXPECT_GT(rounds_done.load(), 0);
	EXPECT_EQ(received.load(), rounds_done.load() * 2);
	EXPECT_EQ(ObjectDB::get_object_count(), objects_before);
}

} // namespace

namespace {

// --- the method each connection resolves once ---

TEST_F(ObjectSignalsTest, ScriptsSetAfterAnEmissionAreCalled) {
	SigSource *src = make<SigSource>();
	SigSink *a = sink("a");
	ASSERT_EQ(src->connect("fired", a, "take_int"), OK);
	EXPECT_EQ(src->emit_signal("fired", 1), OK);

	std::vector<std::string> script_log;
	TestScriptInstance *si = memnew(TestScriptInstance);
	si->log = &script_log;
	si->methods["take_int"] = [](const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		sig_log.push_back("script take_int(" + u8(String(*p_args[0])) + ")");
		return Variant();
	};
	a->set_script_instance(si);
	EXPECT_EQ(src->emit_signal("fired", 2), OK);

	// A script without the method leaves it to the class.
	si->methods.clear();
	EXPECT_EQ(src->emit_signal("fired", 3), OK);
	a->set_script_instance(nullptr);
	EXPECT_EQ(src->emit_signal("fired", 4), OK);

	const std::vector<std::string> expected = { "a.take_int(1)", "script take_int(2)", "a.take_int(3)", "a.take_int(4)" };
	EXPECT_EQ(sig_log, expected);
	EXPECT_EQ(script_log, (std::vector<std::string>{ "script call take_int", "script call take_int" }));
}

TEST_F(ObjectSignalsTest, MethodsBoundAfterAnEmissionAreFound) {
	SigSource *src = make<SigSource>();
	SigLateSink *late = make<SigLateSink>();
	ASSERT_EQ(src->connect("fired", late, "late"), OK);
	{
		ErrorCapture errors;
		EXPECT_EQ(src->emit_signal("fired", 1), ERR_METHOD_NOT_FOUND);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Error calling method from signal 'fired': 'SigLateSink::late': Method not found..");
	}
	if (!ClassDB::get_method("SigLateSink", "late")) {
		ClassDB::bind_method(D_METHOD("late", "value"), &SigLateSink::late);
	}
	ErrorCapture errors;
	EXPECT_EQ(src->emit_signal("fired", 2), OK);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(sig_log, std::vector<std::string>{ "late(2)" });
}

TEST_F(ObjectSignalsTest, ClassesWithTheirOwnCallAreCalledThroughIt) {
	SigSource *src = make<SigSource>();
	SigOwnCall *own = make<SigOwnCall>();
	own->label = "own";
	EXPECT_TRUE(own->_has_own_call());
	EXPECT_FALSE(sink("plain")->_has_own_call());
	ASSERT_EQ(src->connect("fired", own, "take_int"), OK);
	EXPECT_EQ(src->emit_signal("fired", 5), OK);
	EXPECT_EQ(src->emit_signal("fired", 6), OK);
	const std::vector<std::string> expected = { "own call take_int", "own.take_int(5)", "own call take_int", "own.take_int(6)" };
	EXPECT_EQ(sig_log, expected);
}

// Targets freed during an emission are skipped even when a new object
// takes the freed one's memory; targets disconnected keep being called
// (the emission works on its snapshot).
TEST_F(ObjectSignalsTest, TargetsFreedDuringAnEmissionAreSkipped) {
	SigSource *src = make<SigSource>();
	std::vector<SigSink *> sinks;
	for (int i = 0; i < 6; i++) {
		sinks.push_back(sink("s" + std::to_string(i)));
		ASSERT_EQ(src->connect("fired", sinks.back(), "record"), OK);
	}
	std::vector<SigSink *> fresh;
	sinks[0]->on_record = [&]() {
		release(sinks[2]);
		release(sinks[4]);
		// Likely at the freed addresses; never connected.
		fresh.push_back(sink("fresh"));
		fresh.push_back(sink("fresh"));
	};
	sinks[1]->on_record = [&]() { src->disconnect("fired", sinks[3], "record"); };
	EXPECT_EQ(src->emit_signal("fired", 1), OK);
	const std::vector<std::string> expected = { "s0(1)", "s1(1)", "s3(1)", "s5(1)" };
	EXPECT_EQ(sig_log, expected);

	sinks[0]->on_record = nullptr;
	sinks[1]->on_record = nullptr;
	sig_log.clear();
	EXPECT_EQ(src->emit_signal("fired", 2), OK);
	EXPECT_EQ(sig_log, (std::vector<std::string>{ "s0(2)", "s1(2)", "s5(2)" }));
}

} // namespace
