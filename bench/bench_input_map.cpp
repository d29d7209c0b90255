// Which actions an incoming key press is, over 100 and 1,000 actions of one
// key each. The engine's input singleton asks the action map about every
// action for every event (event_is_action: a look-up by name, then the
// action's events); the peer is an std::unordered_map index from key code
// to the actions that hold it, as a map indexed by event would keep.
//
// Also one named action asked about one event (InputEvent::is_action_pressed
// through the map) beside an std::unordered_map from name to the action's
// key codes.

#include "core/input_map.h"
#include "core/os/input_event.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

void setup_once() {
	static std::once_flag once;
	std::call_once(once, []() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
	});
}

// Action i holds the key code 0x10000 + i, a code no real key has, so that
// every action has a key of its own.
uint32_t code_of(int p_action) {
	return 0x10000u + uint32_t(p_action);
}

struct EngineMap {
	InputMap *map = nullptr;
	std::vector<StringName> names;

	explicit EngineMap(int p_actions) {
		map = memnew(InputMap);
		for (int i = 0; i < p_actions; i++) {
			names.push_back(StringName("action_" + itos(i)));
			map->add_action(names.back());
			Ref<InputEventKey> key;
			key.instance();
			key->set_scancode(code_of(i));
			map->action_add_event(names.back(), key);
		}
	}
	~EngineMap() { memdelete(map); }
};

Ref<InputEventKey> press(uint32_t p_code) {
	Ref<InputEventKey> key;
	key.instance();
	key->set_scancode(p_code);
	key->set_pressed(true);
	return key;
}

void BM_InputMap_ActionsOfEvent(benchmark::State &state) {
	setup_once();
	const int actions = int(state.range(0));
	EngineMap engine(actions);
	const Ref<InputEvent> event = press(code_of(actions / 2));
	for (auto _ : state) {
		int matched = 0;
		// What the input singleton does per event.
		for (const Map<StringName, InputMap::Action>::Element *E = engine.map->get_action_map().front(); E; E = E->next()) {
			matched += engine.map->event_is_action(event, E->key());
		}
		benchmark::DoNotOptimize(matched);
	}
}
BENCHMARK(BM_InputMap_ActionsOfEvent)->Arg(100)->Arg(1000);

void BM_UnorderedMapIndex_ActionsOfEvent(benchmark::State &state) {
	const int actions = int(state.range(0));
	std::unordered_map<uint32_t, std::vector<std::string>> index;
	for (int i = 0; i < actions; i++) {
		index[code_of(i)].push_back("action_" + std::to_string(i));
	}
	const uint32_t code = code_of(actions / 2);
	for (auto _ : state) {
		int matched = 0;
		const auto it = index.find(code);
		if (it != index.end()) {
			matched += int(it->second.size());
		}
		benchmark::DoNotOptimize(matched);
	}
}
BENCHMARK(BM_UnorderedMapIndex_ActionsOfEvent)->Arg(100)->Arg(1000);

void BM_InputMap_IsActionPressed(benchmark::State &state) {
	setup_once();
	const int actions = int(state.range(0));
	EngineMap engine(actions);
	const Ref<InputEventKey> event = press(code_of(actions / 2));
	const StringName &name = engine.names[actions / 2];
	for (auto _ : state) {
		benchmark::DoNotOptimize(event->is_action_pressed(name));
	}
}
BENCHMARK(BM_InputMap_IsActionPressed)->Arg(100)->Arg(1000);

void BM_UnorderedMap_IsActionPressed(benchmark::State &state) {
	const int actions = int(state.range(0));
	std::unordered_map<std::string, std::vector<uint32_t>> by_name;
	for (int i = 0; i < actions; i++) {
		by_name["action_" + std::to_string(i)].push_back(code_of(i));
	}
	const std::string name = "action_" + std::to_string(actions / 2);
	const uint32_t code = code_of(actions / 2);
	for (auto _ : state) {
		bool pressed = false;
		const auto it = by_name.find(name);
		if (it != by_name.end()) {
			for (uint32_t c : it->second) {
				if (c == code) {
					pressed = true;
					break;
				}
			}
		}
		benchmark::DoNotOptimize(pressed);
	}
}
BENCHMARK(BM_UnorderedMap_IsActionPressed)->Arg(100)->Arg(1000);

} // namespace
