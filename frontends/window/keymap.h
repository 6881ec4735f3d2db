// The window's keys: SDL scancodes (physical key positions, whatever the desktop's layout) and
// modifiers translated into what the keyboard BIOS's extended read returns, through the table in
// pc/keys.h.
#pragma once

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <optional>

#include "pc/keys.h"

namespace window {

// What a key press does in the window.
struct KeyAction {
  enum class Kind { none, machine, fullscreen, screenshot } kind = Kind::none;
  pc::u16 code = 0;  // machine: scan << 8 | character
  bool operator==(const KeyAction&) const = default;
};

// The one modifier the BIOS honours of those held: Alt before Ctrl before Shift.
pc::Mod bios_modifier(Uint16 kmod);

// A key press with the modifiers and Num Lock state in `kmod`. Keys the window keeps (F11,
// Alt+Enter, F12) never reach the machine; keys the BIOS stores nothing for give Kind::none.
KeyAction translate_key(SDL_Scancode sc, Uint16 kmod);

}  // namespace window
