// Emitting a signal with one int argument to N connected receivers, beside
// Boost.Signals2 (the same receivers, each slot calling the receiver's method
// directly) and a plain vector of std::function as the floor. Single-threaded,
// and with 4 threads each emitting its own signal at once: the engine's
// emitters share the object table and the class registry, whose read locks
// then see contention.
//
// Looking objects up by id in the object table from 4 threads at once, beside
// an Abseil flat_hash_map under a std::shared_mutex.

#include "core/class_db.h"
#include "core/object.h"

#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>
#include <boost/signals2.hpp>

#include <functional>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

class BenchSigSource : public Object {
	QNCLASS(BenchSigSource, Object);

protected:
	static void _bind_methods() {
		ADD_SIGNAL(MethodInfo("fired", PropertyInfo(Variant::INT, "value")));
	}
};

class BenchSigReceiver : public Object {
	QNCLASS(BenchSigReceiver, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_fired", "value"), &BenchSigReceiver::on_fired);
	}

public:
	int64_t total = 0;
	__attribute__((noinline)) void on_fired(int p_value) { total += p_value; }
};

void setup_once() {
	static std::once_flag once;
	std::call_once(once, []() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		ClassDB::register_class<BenchSigSource>();
		ClassDB::register_class<BenchSigReceiver>();
	});
}

// One emitter with N receivers, made per benchmark run (and per thread).
struct EngineSetup {
	BenchSigSource *source = nullptr;
	std::vector<BenchSigReceiver *> receivers;

	explicit EngineSetup(int p_receivers) {
		setup_once();
		source = memnew(BenchSigSource);
		StringName method("on_fired");
		for (int i = 0; i < p_receivers; i++) {
			BenchSigReceiver *r = memnew(BenchSigReceiver);
			source->connect("fired", r, method);
			receivers.push_back(r);
		}
	}
	~EngineSetup() {
		memdelete(source);
		for (BenchSigReceiver *r : receivers) {
			memdelete(r);
		}
	}
};

void BM_EmitSignal_Quarn(benchmark::State &state) {
	EngineSetup setup(int(state.range(0)));
	StringName signal("fired");
	Variant value = 1;
	const Variant *args[] = { &value };
	for (auto _ : state) {
		Error err = setup.source->emit_signal(signal, args, 1);
		benchmark::DoNotOptimize(err);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EmitSignal_Quarn)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_EmitSignal_Quarn)->Arg(8)->Threads(4)->UseRealTime();

// The same receivers, each slot calling the method directly.
void BM_EmitSignal_BoostSignals2(benchmark::State &state) {
	setup_once();
	std::vector<BenchSigReceiver *> receivers;
	boost::signals2::signal<void(int)> fired;
	for (int i = 0; i < state.range(0); i++) {
		BenchSigReceiver *r = memnew(BenchSigReceiver);
		receivers.push_back(r);
		fired.connect([r](int p_value) { r->on_fired(p_value); });
	}
	int value = 1;
	for (auto _ : state) {
		benchmark::DoNotOptimize(value);
		fired(value);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
	for (BenchSigReceiver *r : receivers) {
		memdelete(r);
	}
}
BENCHMARK(BM_EmitSignal_BoostSignals2)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_EmitSignal_BoostSignals2)->Arg(8)->Threads(4)->UseRealTime();

// No lookup, no dynamic typing, no snapshot: the floor.
void BM_EmitSignal_StdFunctionVector(benchmark::State &state) {
	setup_once();
	std::vector<BenchSigReceiver *> receivers;
	std::vector<std::function<void(int)>> fired;
	for (int i = 0; i < state.range(0); i++) {
		BenchSigReceiver *r = memnew(BenchSigReceiver);
		receivers.push_back(r);
		fired.push_back([r](int p_value) { r->on_fired(p_value); });
	}
	int value = 1;
	for (auto _ : state) {
		benchmark::DoNotOptimize(value);
		for (const std::function<void(int)> &f : fired) {
			f(value);
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
	for (BenchSigReceiver *r : receivers) {
		memdelete(r);
	}
}
BENCHMARK(BM_EmitSignal_StdFunctionVector)->Arg(1)->Arg(8)->Arg(64);

// --- lookups by id ---

constexpr int LOOKUP_OBJECTS = 4096;

struct LookupSetup {
	std::vector<Object *> objects;
	std::vector<ObjectID> ids;
	// The peer table: the same ids to the same objects.
	absl::flat_hash_map<ObjectID, Object *> peer;
	std::shared_mutex peer_lock;

	LookupSetup() {
		setup_once();
		for (int i = 0; i < LOOKUP_OBJECTS; i++) {
			Object *o = memnew(Object);
			objects.push_back(o);
			ids.push_back(o->get_instance_id());
			peer[o->get_instance_id()] = o;
		}
	}
};

LookupSetup &lookup_setup() {
	static LookupSetup s;
	return s;
}

void BM_ObjectDBLookup_Quarn(benchmark::State &state) {
	LookupSetup &s = lookup_setup();
	size_t i = size_t(state.thread_index()) * 977;
	for (auto _ : state) {
		Object *o = ObjectDB::get_instance(s.ids[i % LOOKUP_OBJECTS]);
		benchmark::DoNotOptimize(o);
		i += 7;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectDBLookup_Quarn)->Threads(1)->Threads(4)->UseRealTime();

void BM_ObjectDBLookup_AbslSharedMutex(benchmark::State &state) {
	LookupSetup &s = lookup_setup();
	size_t i = size_t(state.thread_index()) * 977;
	for (auto _ : state) {
		Object *o = nullptr;
		{
			std::shared_lock<std::shared_mutex> read(s.peer_lock);
			auto it = s.peer.find(s.ids[i % LOOKUP_OBJECTS]);
			o = it == s.peer.end() ? nullptr : it->second;
		}
		benchmark::DoNotOptimize(o);
		i += 7;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectDBLookup_AbslSharedMutex)->Threads(1)->Threads(4)->UseRealTime();

} // namespace
