// The default input state's event path. One key press and release handed
// straight through InputDefault::parse_input_event (every action of the map
// asked about the event, the action states updated), then the action asked
// for with is_action_pressed, over 10 and 200 actions of one key each. The
// lower bound beside it is a plain std::unordered_map index from key code to
// actions with the pressed states in a vector, which is all the work needs
// when events are indexed by key.
//
// Also 1,000 mouse motions buffered, merged and flushed to a main loop,
// beside an std::deque whose consumer merges runs of motions itself.

#include "core/engine.h"
#include "core/input_map.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "main/input_default.h"
#include "platform/linux/os_linux.h"

#include <benchmark/benchmark.h>

#include <deque>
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
		if (!OS::get_singleton()) {
			memnew(OS_Linux);
		}
		if (!Engine::get_singleton()) {
			memnew(Engine);
		}
	});
}

uint32_t code_of(int p_action) {
	return 0x10000u + uint32_t(p_action);
}

Ref<InputEventKey> key_event(uint32_t p_code, bool p_pressed) {
	Ref<InputEventKey> key;
	key.instance();
	key->set_scancode(p_code);
	key->set_pressed(p_pressed);
	return key;
}

class CountingLoop : public MainLoop {
public:
	int64_t events = 0;
	virtual void input_event(const Ref<InputEvent> &p_event) override { events++; }
};

struct EngineInput {
	InputMap *map = nullptr;
	InputDefault *input = nullptr;
	CountingLoop *loop = nullptr;
	std::vector<StringName> names;

	explicit EngineInput(int p_actions) {
		map = memnew(InputMap);
		for (int i = 0; i < p_actions; i++) {
			names.push_back(StringName("action_" + itos(i)));
			map->add_action(names.back());
			map->action_add_event(names.back(), key_event(code_of(i), false));
		}
		input = memnew(InputDefault);
		loop = memnew(CountingLoop);
		input->set_main_loop(loop);
	}
	~EngineInput() {
		memdelete(input);
		memdelete(loop);
		memdelete(map);
	}
};

void BM_InputDefault_ParseAndQuery(benchmark::State &state) {
	setup_once();
	const int actions = int(state.range(0));
	EngineInput engine(actions);
	engine.input->set_use_accumulated_input(false);
	const Ref<InputEvent> press = key_event(code_of(actions / 2), true);
	const Ref<InputEvent> release = key_event(code_of(actions / 2), false);
	const StringName &name = engine.names[actions / 2];
	for (auto _ : state) {
		engine.input->parse_input_event(press);
		benchmark::DoNotOptimize(engine.input->is_action_pressed(name));
		engine.input->parse_input_event(release);
	}
}
BENCHMARK(BM_InputDefault_ParseAndQuery)->Arg(10)->Arg(200);

void BM_UnorderedMapIndex_ParseAndQuery(benchmark::State &state) {
	const int actions = int(state.range(0));
	std::unordered_map<uint32_t, std::vector<int>> by_code;
	std::unordered_map<std::string, int> by_name;
	std::vector<char> pressed(size_t(actions), 0);
	for (int i = 0; i < actions; i++) {
		by_code[code_of(i)].push_back(i);
		by_name["action_" + std::to_string(i)] = i;
	}
	const uint32_t code = code_of(actions / 2);
	const std::string name = "action_" + std::to_string(actions / 2);
	int64_t handed = 0;
	for (auto _ : state) {
		for (const int down : { 1, 0 }) {
			const auto it = by_code.find(code);
			if (it != by_code.end()) {
				for (int action : it->second) {
					pressed[size_t(action)] = char(down);
				}
			}
			handed++;
			if (down) {
				const auto n = by_name.find(name);
				benchmark::DoNotOptimize(n != by_name.end() && pressed[size_t(n->second)]);
			}
		}
	}
	benchmark::DoNotOptimize(handed);
}
BENCHMARK(BM_UnorderedMapIndex_ParseAndQuery)->Arg(10)->Arg(200);

void BM_InputDefault_Flush1kMotions(benchmark::State &state) {
	setup_once();
	EngineInput engine(int(state.range(0)));
	std::vector<Ref<InputEvent>> round;
	for (auto _ : state) {
		// Merging changes the first motion, so each round takes fresh ones;
		// making them and freeing the last round's is not measured.
		state.PauseTiming();
		round.clear();
		for (int i = 0; i < 1000; i++) {
			Ref<InputEventMouseMotion> mm;
			mm.instance();
			mm->set_relative(Vector2(1, 0));
			mm->set_global_position(Vector2(float(i), 0));
			round.push_back(mm);
		}
		state.ResumeTiming();
		for (const Ref<InputEvent> &m : round) {
			engine.input->parse_input_event(m);
		}
		engine.input->flush_buffered_events();
	}
	benchmark::DoNotOptimize(engine.loop->events);
}
BENCHMARK(BM_InputDefault_Flush1kMotions)->Arg(10)->Arg(200);

void BM_StdDeque_Flush1kMotions(benchmark::State &state) {
	struct Motion {
		float rx, ry, x, y;
	};
	std::vector<Motion> motions;
	for (int i = 0; i < 1000; i++) {
		motions.push_back({ 1, 0, float(i), 0 });
	}
	int64_t handed = 0;
	for (auto _ : state) {
		std::deque<Motion> queue;
		for (const Motion &m : motions) {
			if (!queue.empty()) {
				Motion &last = queue.back();
				last.rx += m.rx;
				last.ry += m.ry;
				last.x = m.x;
				last.y = m.y;
			} else {
				queue.push_back(m);
			}
		}
		while (!queue.empty()) {
			benchmark::DoNotOptimize(queue.front());
			queue.pop_front();
			handed++;
		}
	}
	benchmark::DoNotOptimize(handed);
}
BENCHMARK(BM_StdDeque_Flush1kMotions)->Arg(10)->Arg(200);

} // namespace
