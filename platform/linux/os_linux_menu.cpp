#include "platform/linux/os_linux.h"

#include "core/error_macros.h"

// Global menus: the items are kept as data in the order they were added
// (the menus in the order of their first item). There is no menu bar to
// rebuild after a change.

void OS_Linux::global_menu_add_item(const String &p_menu, const String &p_label, const Variant &p_id, const Variant &p_meta) {
	if (p_menu != "_dock" && !global_menus.has(p_menu)) {
		global_menu_order.push_back(p_menu);
	}
	GlobalMenuItem item;
	item.label = p_label;
	item.id = p_id;
	item.meta = p_meta;
	global_menus[p_menu].push_back(item);
}

void OS_Linux::global_menu_add_separator(const String &p_menu) {
	global_menu_add_item(p_menu, String(), Variant(), Variant());
}

void OS_Linux::global_menu_remove_item(const String &p_menu, int p_idx) {
	// A menu that does not exist counts as an empty one.
	Map<String, Vector<GlobalMenuItem>>::Element *menu = global_menus.find(p_menu);
	const int size = menu ? menu->get().size() : 0;
	if (p_idx < 0 || p_idx >= size) {
		// Named as the menu's size, not the local it was read into.
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_idx, size, "p_idx", "global_menus[p_menu].size()");
		return;
	}
	menu->get().remove(p_idx);
}

void OS_Linux::global_menu_clear(const String &p_menu) {
	Map<String, Vector<GlobalMenuItem>>::Element *menu = global_menus.find(p_menu);
	if (!menu) {
		return;
	}
	menu->get().clear();
	if (p_menu != "_dock") {
		global_menus.erase(p_menu);
		global_menu_order.erase(p_menu);
	}
}
