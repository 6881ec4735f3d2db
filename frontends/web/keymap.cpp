#include "frontends/web/keymap.h"

#include <string>

namespace web {

pc::Mod bios_modifier(unsigned held) {
  if (held & mods::kAlt) return pc::Mod::alt;
  if (held & mods::kCtrl) return pc::Mod::ctrl;
  if (held & mods::kShift) return pc::Mod::shift;
  return pc::Mod::none;
}

namespace {

const char* grey_key_name(std::string_view code) {
  struct Pair {
    std::string_view code;
    const char* name;
  };
  static constexpr Pair kGrey[] = {
      {"Escape", "Esc"},   {"Enter", "Enter"},     {"NumpadEnter", "KpEnter"}, {"Tab", "Tab"},
      {"Space", "Space"},  {"Backspace", "Backspace"}, {"ArrowUp", "Up"},     {"ArrowDown", "Down"},
      {"ArrowLeft", "Left"}, {"ArrowRight", "Right"}, {"Home", "Home"},       {"End", "End"},
      {"PageUp", "PgUp"},  {"PageDown", "PgDn"},   {"Insert", "Ins"},         {"Delete", "Del"},
  };
  for (const auto& p : kGrey)
    if (p.code == code) return p.name;
  return nullptr;
}

// The digit or letter after `prefix` ("KeyQ", "Digit7", "Numpad3"), or 0.
char suffix_char(std::string_view code, std::string_view prefix, char lo, char hi) {
  if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) return 0;
  const char c = code.back();
  return c >= lo && c <= hi ? c : 0;
}

}  // namespace

pc::u16 translate_key(std::string_view code, unsigned held) {
  const pc::Mod mod = bios_modifier(held);
  const bool num_lock = (held & mods::kNumLock) != 0;
  if (const char* name = grey_key_name(code)) return pc::find_key(name)->code(mod);
  if (const char c = suffix_char(code, "Key", 'A', 'Z'))
    return pc::find_key(std::string(1, static_cast<char>(c - 'A' + 'a')))->code(mod);
  if (const char c = suffix_char(code, "Digit", '0', '9')) return pc::find_key(std::string(1, c))->code(mod);
  if (const char c = suffix_char(code, "Numpad", '0', '9')) return pc::keypad_code(c - '0', mod, num_lock);
  if (code == "NumpadDecimal") {
    // As the keypad's digits: Num Lock swaps the plain and the shifted meaning.
    const pc::KeyDef* k = pc::find_key("KpDot");
    if (num_lock && mod == pc::Mod::none) return k->shift;
    if (num_lock && mod == pc::Mod::shift) return k->normal;
    return k->code(mod);
  }
  for (int f = 1; f <= 10; ++f) {
    const std::string name = "F" + std::to_string(f);
    if (code == name) return pc::find_key(name)->code(mod);
  }
  return 0;
}

}  // namespace web
