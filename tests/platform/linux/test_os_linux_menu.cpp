#include "core/bind/core_bind.h"
#include "tests/core/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The global menus of the Linux platform layer: data and errors only (no
// menu bar to show them in).

namespace {

class MenuOS : public TestOS {
public:
	std::vector<std::string> order() const {
		std::vector<std::string> out;
		for (const List<String>::Element *e = global_menu_order.front(); e; e = e->next()) {
			out.push_back(e->get().utf8().get_data());
		}
		return out;
	}
	// "label|id|meta" per item; nullptr-free even for a missing menu.
	std::vector<std::string> items(const String &p_menu) const {
		std::vector<std::string> out;
		const Map<String, Vector<GlobalMenuItem>>::Element *menu = global_menus.find(p_menu);
		if (!menu) {
			return out;
		}
		for (int i = 0; i < menu->get().size(); i++) {
			const GlobalMenuItem &item = menu->get()[i];
			out.push_back(std::string(item.label.utf8().get_data()) + "|" + Variant::get_type_name(item.id.get_type()).utf8().get_data() + ":" + String(item.id).utf8().get_data() + "|" + String(item.meta).utf8().get_data());
		}
		return out;
	}
	bool has_menu(const String &p_menu) const { return global_menus.has(p_menu); }
};

typedef std::vector<std::string> Strings;

} // namespace

TEST(OSLinuxGlobalMenu, MenusKeepTheOrderOfTheirFirstItem) {
	MenuOS os;
	os.global_menu_add_item("File", "Open", 1, "o");
	os.global_menu_add_item("Edit", "Copy", 2, "c");
	os.global_menu_add_separator("File");
	os.global_menu_add_item("File", "Quit", 3, Variant());
	EXPECT_EQ(os.order(), (Strings{ "File", "Edit" }));
	EXPECT_EQ(os.items("File"), (Strings{ "Open|int:1|o", "|Nil:Null|Null", "Quit|int:3|Null" }));

	// The dock menu is kept but never joins the bar's order; clearing it
	// empties it and keeps it.
	os.global_menu_add_item("_dock", "Scene", 88, 0);
	EXPECT_EQ(os.order(), (Strings{ "File", "Edit" }));
	os.global_menu_clear("_dock");
	EXPECT_TRUE(os.has_menu("_dock"));
	EXPECT_TRUE(os.items("_dock").empty());

	// A cleared menu leaves the bar; adding to it again puts it last.
	os.global_menu_clear("File");
	EXPECT_FALSE(os.has_menu("File"));
	EXPECT_EQ(os.order(), (Strings{ "Edit" }));
	os.global_menu_add_item("File", "Open", 1, "o");
	EXPECT_EQ(os.order(), (Strings{ "Edit", "File" }));
	os.global_menu_clear("Nothing");
	EXPECT_EQ(os.order(), (Strings{ "Edit", "File" }));
}

TEST(OSLinuxGlobalMenu, RemovingChecksTheIndex) {
	MenuOS os;
	for (int i = 0; i < 5; i++) {
		os.global_menu_add_item("File", itos(i), i, Variant());
	}
	{
		ErrorCapture cap;
		os.global_menu_remove_item("File", 5);
		os.global_menu_remove_item("File", -1);
		os.global_menu_remove_item("Missing", 0);
		EXPECT_EQ(lines(cap), (ErrorLines{
		                          { "Index p_idx = 5 is out of bounds (global_menus[p_menu].size() = 5).", "" },
		                          { "Index p_idx = -1 is out of bounds (global_menus[p_menu].size() = 5).", "" },
		                          { "Index p_idx = 0 is out of bounds (global_menus[p_menu].size() = 0).", "" },
		                      }));
	}
	EXPECT_EQ(os.items("File").size(), 5u);
	EXPECT_FALSE(os.has_menu("Missing"));
	os.global_menu_remove_item("File", 0);
	EXPECT_EQ(os.items("File"), (Strings{ "1|int:1|Null", "2|int:2|Null", "3|int:3|Null", "4|int:4|Null" }));
}

TEST(OSLinuxGlobalMenu, TheScriptInterfaceKeepsTheValueTypes) {
	// The id and meta are any values: an int id stays an int.
	MenuOS os;
	_OS script_os;
	script_os.global_menu_add_item("Tools", "Run", 7, 2.5);
	EXPECT_EQ(os.items("Tools"), (Strings{ "Run|int:7|2.5" }));
}
