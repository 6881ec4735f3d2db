// The keys a US keyboard reports through the keyboard BIOS's extended read (INT 16h, AH=10h):
// the scan code in the high byte, the character in the low byte. One table serves every
// frontend: the headless script names keys by these names, the window and the terminal
// translate host keys to them.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "pc/types.h"

namespace pc {

enum class Mod : u8 { none, shift, ctrl, alt };

struct KeyDef {
  std::string_view name;
  // Codes for the key alone and with Shift, Ctrl or Alt; 0 where the BIOS stores no key.
  u16 normal, shift, ctrl, alt;
  u16 code(Mod m) const {
    switch (m) {
      case Mod::shift: return shift;
      case Mod::ctrl: return ctrl;
      case Mod::alt: return alt;
      default: return normal;
    }
  }
};

// Every named key: Esc Enter KpEnter F1-F10 Up Down Left Right Home End PgUp PgDn Ins Del Tab
// Space Backspace a-z 0-9 Kp0-Kp9. Keypad digits as with Num Lock off.
std::span<const KeyDef> key_table();
const KeyDef* find_key(std::string_view name);

// A key token such as "Down", "Shift+F1" or "Kp8". Empty when the token names no key.
struct KeyToken {
  const KeyDef* key;
  Mod mod;
  u16 code() const { return key->code(mod); }
};
std::optional<KeyToken> parse_key_token(std::string_view token);

// A keypad digit 0-9 with Num Lock on: the digit itself alone, the cursor function with Shift.
u16 keypad_code(int digit, Mod mod, bool num_lock);

}  // namespace pc
