// The window's keys: SDL scancodes (physical key positions, whatever the desktop's layout) and
// modifiers translated into the PC keyboard's keys of pc/keys.h.
#pragma once

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <optional>

#include "pc/keys.h"

namespace window {

// What a key press does in the window.
struct KeyAction {
  enum class Kind { none, machine, fullscreen, screenshot, mute, copy, help } kind = Kind::none;
  pc::KeyToken key{nullptr, pc::Mod::none};  // machine: the key and modifier typed
  bool operator==(const KeyAction&) const = default;
};

// A key press with the modifiers and Num Lock state in `kmod`. Keys the window keeps (F11,
// Alt+Enter, F12, Ctrl+Shift+M, Ctrl+Shift+C, and ? or Shift+F1 for its help, which the reader
// ignores) never reach the machine; keys the PC's keyboard
// does not have give Kind::none.
KeyAction translate_key(SDL_Scancode sc, Uint16 kmod);

}  // namespace window
