// The keys of a US 101-key keyboard as the keyboard controller reports them: the make code of
// scan code set 1 when a key goes down, the same with bit 7 set (the break code) when it comes
// up, and E0h before both for the grey keys that the 84-key keyboard did not have. One table
// serves every host: the headless script names keys by these names, the window, the terminal
// and the web page translate their own keys to them. What the BIOS stores in its keyboard buffer
// for each key is the BIOS's business (platform/keyboard_table.h).
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pc/types.h"

namespace pc {

enum class Mod : u8 { none, shift, ctrl, alt };

struct KeyDef {
  std::string_view name;
  u8 scan;        // make code, scan code set 1
  bool extended;  // sent with the E0h prefix
};

// Every named key: Esc Enter KpEnter F1-F12 Up Down Left Right Home End PgUp PgDn Ins Del Tab
// Space Backspace a-z 0-9 Kp0-Kp9 KpDot.
std::span<const KeyDef> key_table();
const KeyDef* find_key(std::string_view name);

// The modifier keys, on the left of the keyboard.
inline constexpr u8 kScanLeftShift = 0x2A, kScanCtrl = 0x1D, kScanAlt = 0x38, kScanNumLock = 0x45;
inline constexpr u8 kBreakBit = 0x80, kExtendedPrefix = 0xE0;

// A key with at most one modifier held, such as "Down", "Shift+F1" or "Kp8".
struct KeyToken {
  const KeyDef* key;
  Mod mod;
  bool operator==(const KeyToken&) const = default;
};
// Empty when the token names no key (F11, F12 and KpDot are the hosts' own and not in scripts).
std::optional<KeyToken> parse_key_token(std::string_view token);

// What the keyboard sends for one press of the token: the modifier's make code, the key's make
// and break codes (each after E0h for a grey key), the modifier's break code.
std::vector<u8> key_strokes(KeyToken t);

}  // namespace pc
