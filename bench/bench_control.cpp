// A chain of 10^3 nested controls, each anchored to its parent's four edges
// with a small inset, under a root control whose width alternates every
// iteration: one resize reaches every control through `_size_changed` and
// the "item_rect_changed" signal. The first benchmark leaves the redraws it
// queues pending (each control queues one, once), so it measures the
// rectangle work alone; the second flushes them as a frame would. The floor
// is a plain struct tree doing the same anchor and margin arithmetic
// recursively.
//
// Theme lookups through a 10-deep owner chain: ten nested controls, each
// with a theme of its own, and the deepest asking for a colour that only the
// outermost theme holds (under "Control", the first of the four class types
// tried), so every lookup tries each type in every theme. With the names
// kept as interned names (as engine code keeps them) and with the names made
// from text on every call. The peers walk ten nested std::unordered_map
// tables with the same probes, keyed by the same interned names or by the
// names' text.

#include "core/engine.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/project_settings.h"
#include "scene/gui/control.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/scene_string_names.h"
#include "tests/servers/recording_visual_server.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int DEPTH = 1000;

class QuietControlServer : public RecordingVisualServer {
public:
	void canvas_item_set_transform(RID, const Transform2D &) override {}
	void canvas_item_set_clip(RID, bool) override {}
	void canvas_item_set_custom_rect(RID, bool, const Rect2 &) override {}
	void canvas_item_clear(RID) override {}
};

struct ControlWorld {
	SceneTree *tree = nullptr;
	Control *top = nullptr;
	Control *deepest = nullptr;
};

// The singletons a scene tree of controls needs, made once for the process.
void control_singletons() {
	if (!StringName::is_configured()) {
		StringName::setup();
	}
	if (!Engine::get_singleton()) {
		memnew(Engine);
	}
	if (!ProjectSettings::get_singleton()) {
		memnew(ProjectSettings);
	}
	if (!SceneStringNames::singleton) {
		register_scene_types();
	}
	if (!VisualServer::get_singleton()) {
		// Kept for the process: other benchmarks' objects may hold its RIDs.
		memnew(QuietControlServer);
	}
	if (!MessageQueue::get_singleton()) {
		memnew(MessageQueue(1 << 20));
	}
}

ControlWorld &control_world() {
	static ControlWorld w;
	static std::once_flag once;
	std::call_once(once, []() {
		control_singletons();
		w.tree = memnew(SceneTree);
		w.tree->init();
		w.top = memnew(Control);
		w.tree->get_root()->add_child(w.top);
		w.top->set_size(Size2(2000, 2000));
		Control *parent = w.top;
		for (int i = 0; i < DEPTH; i++) {
			Control *c = memnew(Control);
			parent->add_child(c);
			c->set_anchors_and_margins_preset(Control::PRESET_WIDE);
			c->set_begin(Point2(0.5, 0.5));
			c->set_end(Point2(-0.5, -0.5));
			parent = c;
		}
		w.deepest = parent;
		MessageQueue::get_singleton()->flush();
	});
	return w;
}

void BM_Control_ResizeNestedChain(benchmark::State &state) {
	ControlWorld &w = control_world();
	bool wide = false;
	for (auto _ : state) {
		wide = !wide;
		w.top->set_size(Size2(wide ? 2001 : 2000, 2000));
		benchmark::DoNotOptimize(w.deepest->get_size());
	}
	MessageQueue::get_singleton()->flush();
	state.SetItemsProcessed(int64_t(state.iterations()) * DEPTH);
}
BENCHMARK(BM_Control_ResizeNestedChain)->Unit(benchmark::kMicrosecond);

void BM_Control_ResizeNestedChainAndRedraw(benchmark::State &state) {
	ControlWorld &w = control_world();
	bool wide = false;
	for (auto _ : state) {
		wide = !wide;
		w.top->set_size(Size2(wide ? 2001 : 2000, 2000));
		MessageQueue::get_singleton()->flush();
		benchmark::DoNotOptimize(w.deepest->get_size());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * DEPTH);
}
BENCHMARK(BM_Control_ResizeNestedChainAndRedraw)->Unit(benchmark::kMicrosecond);

struct PlainBox {
	float anchor[4] = { 0, 0, 1, 1 };
	float margin[4] = { 0.5, 0.5, -0.5, -0.5 };
	Vector2 pos;
	Vector2 size;
	Vector2 minimum;
	std::vector<PlainBox *> children;

	void resize(const Vector2 &p_parent) {
		Vector2 p(margin[0] + anchor[0] * p_parent.x, margin[1] + anchor[1] * p_parent.y);
		Vector2 s(margin[2] + anchor[2] * p_parent.x - p.x, margin[3] + anchor[3] * p_parent.y - p.y);
		s.x = s.x < minimum.x ? minimum.x : s.x;
		s.y = s.y < minimum.y ? minimum.y : s.y;
		const bool changed = p != pos || s != size;
		pos = p;
		size = s;
		if (!changed) {
			return;
		}
		for (PlainBox *c : children) {
			c->resize(size);
		}
	}
};

void BM_Control_PlainStructChain(benchmark::State &state) {
	std::vector<PlainBox> boxes(DEPTH);
	for (int i = 0; i + 1 < DEPTH; i++) {
		boxes[i].children.push_back(&boxes[i + 1]);
	}
	bool wide = false;
	for (auto _ : state) {
		wide = !wide;
		boxes[0].resize(Vector2(wide ? 2001 : 2000, 2000));
		benchmark::DoNotOptimize(boxes[DEPTH - 1].size);
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * DEPTH);
}
BENCHMARK(BM_Control_PlainStructChain)->Unit(benchmark::kMicrosecond);

// The viewport's hit test over 10^4 controls: a grid of 100 × 100 cells of
// 10 × 10 pixels, 100 row controls of 100 cells each under one root. The
// point lies in the first cell, which the search (last drawn first) reaches
// last: every control is visited. A whole motion event routed through the
// viewport pays that search once. The floor is a plain list of the same
// rectangles walked from the back.

const int SIDE = 100;
const float CELL = 10;

struct GridWorld {
	SceneTree *tree = nullptr;
	Control *first = nullptr;
};

GridWorld &grid_world() {
	static GridWorld w;
	static std::once_flag once;
	std::call_once(once, []() {
		control_singletons();
		w.tree = memnew(SceneTree);
		w.tree->init();
		Viewport *root = w.tree->get_root();
		root->set_size_override(false);
		root->set_size(Size2(SIDE * CELL, SIDE * CELL));
		// Only a viewport shown on the screen takes the window's input.
		root->set_attach_to_screen_rect(Rect2(0, 0, SIDE * CELL, SIDE * CELL));
		Control *top = memnew(Control);
		root->add_child(top);
		top->set_size(Size2(SIDE * CELL, SIDE * CELL));
		for (int y = 0; y < SIDE; y++) {
			Control *row = memnew(Control);
			top->add_child(row);
			row->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
			row->set_position(Point2(0, y * CELL));
			row->set_size(Size2(SIDE * CELL, CELL));
			for (int x = 0; x < SIDE; x++) {
				Control *cell = memnew(Control);
				row->add_child(cell);
				cell->set_position(Point2(x * CELL, 0));
				cell->set_size(Size2(CELL, CELL));
				if (!w.first) {
					w.first = cell;
				}
			}
		}
		MessageQueue::get_singleton()->flush();
	});
	return w;
}

void BM_Gui_FindControl(benchmark::State &state) {
	GridWorld &w = grid_world();
	Viewport *root = w.tree->get_root();
	const Point2 p(CELL / 2, CELL / 2);
	for (auto _ : state) {
		Control *c = root->_gui_find_control(p);
		benchmark::DoNotOptimize(c);
	}
	if (root->_gui_find_control(p) != w.first) {
		state.SkipWithError("wrong control found");
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
}
BENCHMARK(BM_Gui_FindControl)->Unit(benchmark::kMicrosecond);

void BM_Gui_MotionEvent(benchmark::State &state) {
	GridWorld &w = grid_world();
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(Point2(CELL / 2, CELL / 2));
	mm->set_global_position(Point2(CELL / 2, CELL / 2));
	for (auto _ : state) {
		w.tree->input_event(mm);
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
}
BENCHMARK(BM_Gui_MotionEvent)->Unit(benchmark::kMicrosecond);

void BM_Gui_PlainRectList(benchmark::State &state) {
	std::vector<Rect2> rects;
	for (int y = 0; y < SIDE; y++) {
		for (int x = 0; x < SIDE; x++) {
			rects.push_back(Rect2(x * CELL, y * CELL, CELL, CELL));
		}
	}
	const Point2 p(CELL / 2, CELL / 2);
	for (auto _ : state) {
		int found = -1;
		for (int i = int(rects.size()) - 1; i >= 0; i--) {
			if (rects[i].has_point(p)) {
				found = i;
				break;
			}
		}
		benchmark::DoNotOptimize(found);
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
}
BENCHMARK(BM_Gui_PlainRectList)->Unit(benchmark::kMicrosecond);

const int OWNER_DEPTH = 10;
const int THEME_ITEMS = 16;
const char *const CLASS_TYPES[] = { "Control", "CanvasItem", "Node", "Object" };

struct ThemeNameHash {
	size_t operator()(const StringName &p_name) const { return p_name.hash(); }
};

template <class K, class H = std::hash<K>>
using NestedColors = std::unordered_map<K, std::unordered_map<K, Color, H>, H>;

struct ThemeChain {
	Control *deepest = nullptr;
	// Outermost last, as the walk meets them.
	std::vector<NestedColors<StringName, ThemeNameHash>> name_tables;
	std::vector<NestedColors<std::string>> text_tables;
	std::vector<StringName> class_types;
	std::vector<std::string> class_type_texts;
};

ThemeChain &theme_chain() {
	static ThemeChain c;
	static std::once_flag once;
	std::call_once(once, []() {
		ControlWorld &w = control_world();
		Control *parent = w.top;
		std::vector<Ref<Theme>> themes;
		for (int i = 0; i < OWNER_DEPTH; i++) {
			Control *ctl = memnew(Control);
			parent->add_child(ctl);
			Ref<Theme> t;
			t.instance();
			// Every theme holds items for the first type, none of them the
			// one asked for, except the outermost.
			for (int k = 0; k < THEME_ITEMS; k++) {
				t->set_color(StringName("item_" + itos(k)), "Control", Color(k / 16.0, 0, 0));
			}
			ctl->set_theme(t);
			themes.push_back(t);
			parent = ctl;
		}
		themes[0]->set_color("font_color", "Control", Color(0, 1, 0));
		c.deepest = parent;
		for (const char *type : CLASS_TYPES) {
			c.class_types.push_back(StringName(type));
			c.class_type_texts.push_back(type);
		}
		for (int i = OWNER_DEPTH - 1; i >= 0; i--) {
			NestedColors<StringName, ThemeNameHash> by_name;
			NestedColors<std::string> by_text;
			for (int k = 0; k < THEME_ITEMS; k++) {
				const std::string item = "item_" + std::to_string(k);
				by_name[StringName("Control")][StringName(item.c_str())] = Color(k / 16.0, 0, 0);
				by_text["Control"][item] = Color(k / 16.0, 0, 0);
			}
			if (i == 0) {
				by_name[StringName("Control")][StringName("font_color")] = Color(0, 1, 0);
				by_text["Control"]["font_color"] = Color(0, 1, 0);
			}
			c.name_tables.push_back(by_name);
			c.text_tables.push_back(by_text);
		}
		MessageQueue::get_singleton()->flush();
	});
	return c;
}

void BM_Control_ThemeLookupOwnerChain(benchmark::State &state) {
	ThemeChain &c = theme_chain();
	static const StringName font_color = "font_color";
	for (auto _ : state) {
		benchmark::DoNotOptimize(c.deepest->get_color(font_color).g);
	}
	state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Control_ThemeLookupOwnerChain);

void BM_Control_ThemeLookupOwnerChainNameFromText(benchmark::State &state) {
	ThemeChain &c = theme_chain();
	for (auto _ : state) {
		benchmark::DoNotOptimize(c.deepest->get_color("font_color").g);
	}
	state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Control_ThemeLookupOwnerChainNameFromText);

template <class Table, class Key>
float _nested_lookup(const std::vector<Table> &p_tables, const std::vector<Key> &p_types, const Key &p_name) {
	for (const Table &table : p_tables) {
		for (const Key &type : p_types) {
			auto t = table.find(type);
			if (t != table.end()) {
				auto item = t->second.find(p_name);
				if (item != t->second.end()) {
					return item->second.g;
				}
			}
		}
	}
	return 0;
}

void BM_Control_ThemeLookupOwnerChain_StdUnorderedMap(benchmark::State &state) {
	ThemeChain &c = theme_chain();
	const StringName font_color = "font_color";
	for (auto _ : state) {
		benchmark::DoNotOptimize(_nested_lookup(c.name_tables, c.class_types, font_color));
	}
	state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Control_ThemeLookupOwnerChain_StdUnorderedMap);

void BM_Control_ThemeLookupOwnerChain_StdUnorderedMapText(benchmark::State &state) {
	ThemeChain &c = theme_chain();
	for (auto _ : state) {
		benchmark::DoNotOptimize(_nested_lookup(c.text_tables, c.class_type_texts, std::string("font_color")));
	}
	state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Control_ThemeLookupOwnerChain_StdUnorderedMapText);

} // namespace
