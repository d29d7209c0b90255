// Theme item lookups as controls make them on every draw: get_color and
// has_constant over a theme of 60 types with 24 colours and 16 constants
// each, every (name, type) pair once per iteration, against nested
// std::unordered_map tables holding the same interned keys, and against the
// same tables keyed by the names' text.

#include "core/os/memory.h"
#include "core/string_name.h"
#include "scene/resources/theme.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int TYPE_COUNT = 60;
const int COLOR_COUNT = 24;
const int CONSTANT_COUNT = 16;

struct NameHash {
	size_t operator()(const StringName &p_name) const { return p_name.hash(); }
};

template <class K, class V, class H = std::hash<K>>
using Nested = std::unordered_map<K, std::unordered_map<K, V, H>, H>;

struct ThemeFixture {
	Ref<Theme> theme;
	std::vector<StringName> types;
	std::vector<StringName> colors;
	std::vector<StringName> constants;
	Nested<StringName, Color, NameHash> std_colors;
	Nested<StringName, int, NameHash> std_constants;
	Nested<std::string, Color> text_colors;
	Nested<std::string, int> text_constants;

	ThemeFixture() {
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		theme.instance();
		for (int t = 0; t < TYPE_COUNT; t++) {
			types.push_back(StringName("Control_" + itos(t)));
		}
		for (int i = 0; i < COLOR_COUNT; i++) {
			colors.push_back(StringName("font_color_" + itos(i)));
		}
		for (int i = 0; i < CONSTANT_COUNT; i++) {
			constants.push_back(StringName("separation_" + itos(i)));
		}
		theme->_freeze_change_propagation();
		for (int t = 0; t < TYPE_COUNT; t++) {
			const std::string type_text = types[t].operator String().utf8().get_data();
			for (int i = 0; i < COLOR_COUNT; i++) {
				const Color c(t / 60.0, i / 24.0, 0.5);
				theme->set_color(colors[i], types[t], c);
				std_colors[types[t]][colors[i]] = c;
				text_colors[type_text][colors[i].operator String().utf8().get_data()] = c;
			}
			for (int i = 0; i < CONSTANT_COUNT; i++) {
				theme->set_constant(constants[i], types[t], t + i);
				std_constants[types[t]][constants[i]] = t + i;
				text_constants[type_text][constants[i].operator String().utf8().get_data()] = t + i;
			}
		}
	}
};

ThemeFixture &fixture() {
	static ThemeFixture f;
	return f;
}

void BM_ThemeLookup(benchmark::State &state) {
	ThemeFixture &f = fixture();
	const Theme *theme = f.theme.ptr();
	for (auto _ : state) {
		float sum = 0;
		int count = 0;
		for (const StringName &type : f.types) {
			for (const StringName &name : f.colors) {
				sum += theme->get_color(name, type).g;
			}
			for (const StringName &name : f.constants) {
				count += theme->has_constant(name, type);
			}
		}
		benchmark::DoNotOptimize(sum);
		benchmark::DoNotOptimize(count);
	}
	state.SetItemsProcessed(state.iterations() * TYPE_COUNT * (COLOR_COUNT + CONSTANT_COUNT));
}
BENCHMARK(BM_ThemeLookup);

template <class Colors, class Constants, class Key>
void _lookup_peer(benchmark::State &state, const Colors &p_colors, const Constants &p_constants, const std::vector<Key> &p_types, const std::vector<Key> &p_color_names, const std::vector<Key> &p_constant_names) {
	for (auto _ : state) {
		float sum = 0;
		int count = 0;
		for (const Key &type : p_types) {
			// Both lookups per item, as each of the theme's calls makes them;
			// a miss gives the default.
			for (const Key &name : p_color_names) {
				auto ct = p_colors.find(type);
				if (ct != p_colors.end()) {
					auto c = ct->second.find(name);
					sum += c != ct->second.end() ? c->second.g : 0;
				}
			}
			for (const Key &name : p_constant_names) {
				auto kt = p_constants.find(type);
				count += kt != p_constants.end() && kt->second.count(name);
			}
		}
		benchmark::DoNotOptimize(sum);
		benchmark::DoNotOptimize(count);
	}
	state.SetItemsProcessed(state.iterations() * TYPE_COUNT * (COLOR_COUNT + CONSTANT_COUNT));
}

void BM_ThemeLookup_StdUnorderedMap(benchmark::State &state) {
	ThemeFixture &f = fixture();
	_lookup_peer(state, f.std_colors, f.std_constants, f.types, f.colors, f.constants);
}
BENCHMARK(BM_ThemeLookup_StdUnorderedMap);

void BM_ThemeLookup_StdUnorderedMapText(benchmark::State &state) {
	ThemeFixture &f = fixture();
	std::vector<std::string> types, colors, constants;
	for (const StringName &n : f.types) {
		types.push_back(n.operator String().utf8().get_data());
	}
	for (const StringName &n : f.colors) {
		colors.push_back(n.operator String().utf8().get_data());
	}
	for (const StringName &n : f.constants) {
		constants.push_back(n.operator String().utf8().get_data());
	}
	_lookup_peer(state, f.text_colors, f.text_constants, types, colors, constants);
}
BENCHMARK(BM_ThemeLookup_StdUnorderedMapText);

} // namespace
