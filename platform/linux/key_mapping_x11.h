#ifndef KEY_MAPPING_X11_H
#define KEY_MAPPING_X11_H

#include <stdint.h>

// Key codes of the X server turned into the engine's: the layout code from
// the key symbol the current layout gives the key, the physical code from
// the key's position (the evdev scancode, the X key code minus 8, on every
// server that uses the evdev rules).
class KeyMappingX11 {
public:
	// The engine key of an X key symbol (KeySym), KEY_UNKNOWN when it has
	// none. Lower-case Latin-1 letters give their upper-case key.
	static uint32_t get_keycode(unsigned long p_keysym);
	// The engine key at the position of an X key code, KEY_UNKNOWN when the
	// position has none.
	static uint32_t get_physical_keycode(unsigned int p_x11_keycode);
	// The X key code at which the position table holds p_keycode, or 0.
	static unsigned int get_x11_keycode(uint32_t p_physical_keycode);
	// Keypad keys report their keypad code whatever the layout.
	static bool is_keypad(uint32_t p_keycode);
};

#endif // KEY_MAPPING_X11_H
