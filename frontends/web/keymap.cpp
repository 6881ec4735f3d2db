#include "frontends/web/keymap.h"

#include <string>

#include "frontends/common/keys.h"

namespace web {

namespace {

const char* grey_key_name(std::string_view code) {
  struct Pair {
    std::string_view code;
    const char* name;
  };
  static constexpr Pair kGrey[] = {
      {"Escape", "Esc"},     {"Enter", "Enter"},         {"NumpadEnter", "KpEnter"}, {"Tab", "Tab"},
      {"Space", "Space"},    {"Backspace", "Backspace"}, {"ArrowUp", "Up"},          {"ArrowDown", "Down"},
      {"ArrowLeft", "Left"}, {"ArrowRight", "Right"},    {"Home", "Home"},           {"End", "End"},
      {"PageUp", "PgUp"},    {"PageDown", "PgDn"},       {"Insert", "Ins"},          {"Delete", "Del"},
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

std::optional<pc::KeyToken> translate_key(std::string_view code, unsigned held) {
  const pc::Mod mod = frontend::bios_modifier(held & mods::kShift, held & mods::kCtrl, held & mods::kAlt);
  const bool num_lock = (held & mods::kNumLock) != 0;
  if (const char* name = grey_key_name(code)) return frontend::named_key(name, mod);
  if (const char c = suffix_char(code, "Key", 'A', 'Z'))
    return frontend::named_key(std::string(1, static_cast<char>(c - 'A' + 'a')), mod);
  if (const char c = suffix_char(code, "Digit", '0', '9')) return frontend::named_key(std::string(1, c), mod);
  if (const char c = suffix_char(code, "Numpad", '0', '9'))
    return frontend::keypad_key(std::string("Kp") + c, mod, num_lock);
  if (code == "NumpadDecimal") return frontend::keypad_key("KpDot", mod, num_lock);
  for (int f = 1; f <= 10; ++f) {
    const std::string name = "F" + std::to_string(f);
    if (code == name) return frontend::named_key(name, mod);
  }
  return std::nullopt;
}

int encode_key(std::optional<pc::KeyToken> key) {
  if (!key) return 0;
  const auto table = pc::key_table();
  return static_cast<int>(key->key - table.data()) + 1 + (static_cast<int>(key->mod) << 8);
}

std::optional<pc::KeyToken> decode_key(int key) {
  const auto table = pc::key_table();
  const int index = (key & 0xFF) - 1, mod = key >> 8;
  if (index < 0 || index >= static_cast<int>(table.size()) || mod > static_cast<int>(pc::Mod::alt)) return std::nullopt;
  return pc::KeyToken{&table[static_cast<size_t>(index)], static_cast<pc::Mod>(mod)};
}

std::string key_name(int key) {
  const auto token = decode_key(key);
  if (!token) return "";
  static constexpr const char* kPrefix[] = {"", "Shift+", "Ctrl+", "Alt+"};
  return kPrefix[static_cast<int>(token->mod)] + std::string(token->key->name);
}

}  // namespace web
