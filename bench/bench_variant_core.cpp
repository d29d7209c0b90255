// The everyday costs of values and objects, each beside the plain C++ way of
// doing the same work:
// - copying and assigning a Variant holding an int or a String, beside a
//   std::variant holding an int64_t or a std::shared_ptr<std::string> (the
//   same reference-counted sharing);
// - String concatenation and vformat, beside std::string and snprintf;
// - Object::call by name through the class registry and set/get by property
//   name, beside a std::unordered_map from name to std::function;
// - deferred calls through the MessageQueue (push, then flush), beside a
//   std::vector of std::function run and cleared;
// - creating and freeing an Object, beside new and delete of a polymorphic
//   C++ object.

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/object.h"
#include "core/ustring.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace {

class BenchCallTarget : public Object {
	QNCLASS(BenchCallTarget, Object);

public:
	int64_t total = 0;
	int64_t value = 0;

	__attribute__((noinline)) int64_t add(int64_t p_a, int64_t p_b) {
		total += p_a + p_b;
		return total;
	}
	__attribute__((noinline)) void set_value(int64_t p_value) { value = p_value; }
	__attribute__((noinline)) int64_t get_value() const { return value; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("add", "a", "b"), &BenchCallTarget::add);
		ClassDB::bind_method(D_METHOD("set_value", "value"), &BenchCallTarget::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &BenchCallTarget::get_value);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}
};

// The same methods on a plain C++ object, for the peers.
struct PlainTarget {
	int64_t total = 0;
	int64_t value = 0;

	__attribute__((noinline)) int64_t add(int64_t p_a, int64_t p_b) {
		total += p_a + p_b;
		return total;
	}
	__attribute__((noinline)) void set_value(int64_t p_value) { value = p_value; }
	__attribute__((noinline)) int64_t get_value() const { return value; }
};

void setup_once() {
	static std::once_flag once;
	std::call_once(once, []() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		ClassDB::register_class<BenchCallTarget>();
	});
}

// --- Variant copy and assignment ---

typedef std::variant<std::monostate, bool, int64_t, double, std::shared_ptr<std::string>> StdValue;

template <class T>
void copy_loop(benchmark::State &state, const T &p_src) {
	for (auto _ : state) {
		T copy(p_src);
		benchmark::DoNotOptimize(copy);
	}
}

void BM_VariantCopyInt_Quarn(benchmark::State &state) {
	copy_loop(state, Variant(int64_t(42)));
}
BENCHMARK(BM_VariantCopyInt_Quarn);

void BM_VariantCopyInt_StdVariant(benchmark::State &state) {
	copy_loop(state, StdValue(int64_t(42)));
}
BENCHMARK(BM_VariantCopyInt_StdVariant);

void BM_VariantCopyString_Quarn(benchmark::State &state) {
	copy_loop(state, Variant(String("a shared text value")));
}
BENCHMARK(BM_VariantCopyString_Quarn);

void BM_VariantCopyString_StdVariant(benchmark::State &state) {
	copy_loop(state, StdValue(std::make_shared<std::string>("a shared text value")));
}
BENCHMARK(BM_VariantCopyString_StdVariant);

template <class T>
void assign_loop(benchmark::State &state, const T &p_int, const T &p_text) {
	const T values[2] = { p_int, p_text };
	T dst;
	int i = 0;
	for (auto _ : state) {
		dst = values[i & 1];
		i++;
		benchmark::DoNotOptimize(dst);
	}
}

// Assignment alternating between an int and a String: every second one
// changes the type.
void BM_VariantAssignMixed_Quarn(benchmark::State &state) {
	assign_loop(state, Variant(int64_t(7)), Variant(String("a shared text value")));
}
BENCHMARK(BM_VariantAssignMixed_Quarn);

void BM_VariantAssignMixed_StdVariant(benchmark::State &state) {
	assign_loop(state, StdValue(int64_t(7)), StdValue(std::make_shared<std::string>("a shared text value")));
}
BENCHMARK(BM_VariantAssignMixed_StdVariant);

// --- String concatenation and formatting ---

void BM_StringConcat_Quarn(benchmark::State &state) {
	const String a = "res://textures/";
	const String b = "icon";
	const String c = ".png";
	for (auto _ : state) {
		String s = a + b + c;
		benchmark::DoNotOptimize(s);
	}
}
BENCHMARK(BM_StringConcat_Quarn);

void BM_StringConcat_StdString(benchmark::State &state) {
	const std::string a = "res://textures/";
	const std::string b = "icon";
	const std::string c = ".png";
	for (auto _ : state) {
		std::string s = a + b + c;
		benchmark::DoNotOptimize(s);
	}
}
BENCHMARK(BM_StringConcat_StdString);

// Appending 1000 short pieces to one text.
void BM_StringAppend_Quarn(benchmark::State &state) {
	const String piece = "node_";
	for (auto _ : state) {
		String s;
		for (int i = 0; i < 1000; i++) {
			s += piece;
		}
		benchmark::DoNotOptimize(s);
	}
	state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_StringAppend_Quarn);

void BM_StringAppend_StdString(benchmark::State &state) {
	const std::string piece = "node_";
	for (auto _ : state) {
		std::string s;
		for (int i = 0; i < 1000; i++) {
			s += piece;
		}
		benchmark::DoNotOptimize(s);
	}
	state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_StringAppend_StdString);

void BM_Vformat_Quarn(benchmark::State &state) {
	const String fmt = "Invalid index %s in '%s' (size %s).";
	const Variant index = int64_t(17);
	const Variant name = String("items");
	const Variant size = int64_t(12);
	for (auto _ : state) {
		String s = vformat(fmt, index, name, size);
		benchmark::DoNotOptimize(s);
	}
}
BENCHMARK(BM_Vformat_Quarn);

void BM_Vformat_Snprintf(benchmark::State &state) {
	const std::string name = "items";
	for (auto _ : state) {
		char buf[128];
		int n = snprintf(buf, sizeof(buf), "Invalid index %lld in '%s' (size %lld).", 17LL, name.c_str(), 12LL);
		std::string s(buf, size_t(n));
		benchmark::DoNotOptimize(s);
	}
}
BENCHMARK(BM_Vformat_Snprintf);

// --- Calls, sets and gets by name ---

struct NamedTable {
	std::unordered_map<std::string, std::function<int64_t(int64_t, int64_t)>> methods;
	std::unordered_map<std::string, std::function<void(int64_t)>> setters;
	std::unordered_map<std::string, std::function<int64_t()>> getters;
};

void BM_ObjectCallByName_Quarn(benchmark::State &state) {
	setup_once();
	BenchCallTarget *t = memnew(BenchCallTarget);
	const StringName method("add");
	const Variant a = int64_t(20), b = int64_t(22);
	for (auto _ : state) {
		Variant r = t->call(method, a, b);
		benchmark::DoNotOptimize(r);
	}
	memdelete(t);
}
BENCHMARK(BM_ObjectCallByName_Quarn);

void BM_ObjectCallByName_StdFunctionMap(benchmark::State &state) {
	PlainTarget target;
	NamedTable table;
	table.methods["add"] = [&target](int64_t p_a, int64_t p_b) { return target.add(p_a, p_b); };
	const std::string method = "add";
	for (auto _ : state) {
		int64_t r = table.methods.find(method)->second(20, 22);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_ObjectCallByName_StdFunctionMap);

void BM_ObjectSetGetByName_Quarn(benchmark::State &state) {
	setup_once();
	BenchCallTarget *t = memnew(BenchCallTarget);
	const StringName prop("value");
	int64_t i = 0;
	for (auto _ : state) {
		t->set(prop, i++);
		Variant r = t->get(prop);
		benchmark::DoNotOptimize(r);
	}
	memdelete(t);
}
BENCHMARK(BM_ObjectSetGetByName_Quarn);

void BM_ObjectSetGetByName_StdFunctionMap(benchmark::State &state) {
	PlainTarget target;
	NamedTable table;
	table.setters["value"] = [&target](int64_t p_v) { target.set_value(p_v); };
	table.getters["value"] = [&target]() { return target.get_value(); };
	const std::string prop = "value";
	int64_t i = 0;
	for (auto _ : state) {
		table.setters.find(prop)->second(i++);
		int64_t r = table.getters.find(prop)->second();
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_ObjectSetGetByName_StdFunctionMap);

// --- Deferred calls: 1000 pushed, then one flush ---

const int DEFERRED_CALLS = 1000;

void BM_DeferredCalls_Quarn(benchmark::State &state) {
	setup_once();
	MessageQueue queue(1024 * 1024);
	BenchCallTarget *t = memnew(BenchCallTarget);
	const ObjectID id = t->get_instance_id();
	const StringName method("add");
	const Variant a = int64_t(1), b = int64_t(2);
	for (auto _ : state) {
		for (int i = 0; i < DEFERRED_CALLS; i++) {
			queue.push_call(id, method, a, b);
		}
		queue.flush();
	}
	benchmark::DoNotOptimize(t->total);
	memdelete(t);
	state.SetItemsProcessed(state.iterations() * DEFERRED_CALLS);
}
BENCHMARK(BM_DeferredCalls_Quarn);

void BM_DeferredCalls_StdFunctionVector(benchmark::State &state) {
	PlainTarget target;
	std::vector<std::function<void()>> queue;
	for (auto _ : state) {
		for (int i = 0; i < DEFERRED_CALLS; i++) {
			int64_t x = 1, y = 2;
			queue.emplace_back([&target, x, y]() { target.add(x, y); });
		}
		for (std::function<void()> &f : queue) {
			f();
		}
		queue.clear();
	}
	benchmark::DoNotOptimize(target.total);
	state.SetItemsProcessed(state.iterations() * DEFERRED_CALLS);
}
BENCHMARK(BM_DeferredCalls_StdFunctionVector);

// --- Object creation and destruction ---

struct PlainObject {
	virtual ~PlainObject() {}
	int64_t fields[8] = {};
};

void BM_ObjectCreateFree_Quarn(benchmark::State &state) {
	setup_once();
	for (auto _ : state) {
		BenchCallTarget *t = memnew(BenchCallTarget);
		benchmark::DoNotOptimize(t);
		memdelete(t);
	}
}
BENCHMARK(BM_ObjectCreateFree_Quarn);

void BM_ObjectCreateFree_NewDelete(benchmark::State &state) {
	for (auto _ : state) {
		PlainObject *p = new PlainObject;
		benchmark::DoNotOptimize(p);
		delete p;
	}
}
BENCHMARK(BM_ObjectCreateFree_NewDelete);

} // namespace
