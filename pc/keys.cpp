#include "pc/keys.h"

#include <array>

namespace pc {

namespace {

// Names and set 1 make codes. The grey cursor block shares its codes with the keypad and is told
// apart by the E0h prefix, as is the keypad's Enter from the main one.
// clang-format off
constexpr std::array<KeyDef, 75> kKeys = {{
    {"Esc", 0x01, false},
    {"Enter", 0x1C, false},
    {"KpEnter", 0x1C, true},
    {"F1", 0x3B, false},
    {"F2", 0x3C, false},
    {"F3", 0x3D, false},
    {"F4", 0x3E, false},
    {"F5", 0x3F, false},
    {"F6", 0x40, false},
    {"F7", 0x41, false},
    {"F8", 0x42, false},
    {"F9", 0x43, false},
    {"F10", 0x44, false},
    {"Up", 0x48, true},
    {"Down", 0x50, true},
    {"Left", 0x4B, true},
    {"Right", 0x4D, true},
    {"Home", 0x47, true},
    {"End", 0x4F, true},
    {"PgUp", 0x49, true},
    {"PgDn", 0x51, true},
    {"Ins", 0x52, true},
    {"Del", 0x53, true},
    {"Tab", 0x0F, false},
    {"Space", 0x39, false},
    {"Backspace", 0x0E, false},
    {"a", 0x1E, false},
    {"b", 0x30, false},
    {"c", 0x2E, false},
    {"d", 0x20, false},
    {"e", 0x12, false},
    {"f", 0x21, false},
    {"g", 0x22, false},
    {"h", 0x23, false},
    {"i", 0x17, false},
    {"j", 0x24, false},
    {"k", 0x25, false},
    {"l", 0x26, false},
    {"m", 0x32, false},
    {"n", 0x31, false},
    {"o", 0x18, false},
    {"p", 0x19, false},
    {"q", 0x10, false},
    {"r", 0x13, false},
    {"s", 0x1F, false},
    {"t", 0x14, false},
    {"u", 0x16, false},
    {"v", 0x2F, false},
    {"w", 0x11, false},
    {"x", 0x2D, false},
    {"y", 0x15, false},
    {"z", 0x2C, false},
    {"1", 0x02, false},
    {"2", 0x03, false},
    {"3", 0x04, false},
    {"4", 0x05, false},
    {"5", 0x06, false},
    {"6", 0x07, false},
    {"7", 0x08, false},
    {"8", 0x09, false},
    {"9", 0x0A, false},
    {"0", 0x0B, false},
    {"Kp0", 0x52, false},
    {"Kp1", 0x4F, false},
    {"Kp2", 0x50, false},
    {"Kp3", 0x51, false},
    {"Kp4", 0x4B, false},
    {"Kp5", 0x4C, false},
    {"Kp6", 0x4D, false},
    {"Kp7", 0x47, false},
    {"Kp8", 0x48, false},
    {"Kp9", 0x49, false},
    {"F11", 0x57, false},
    {"F12", 0x58, false},
    {"KpDot", 0x53, false},
}};
// clang-format on

}  // namespace

std::span<const KeyDef> key_table() { return kKeys; }

const KeyDef* find_key(std::string_view name) {
  for (const auto& k : kKeys)
    if (k.name == name) return &k;
  return nullptr;
}

std::optional<KeyToken> parse_key_token(std::string_view token) {
  Mod mod = Mod::none;
  static constexpr std::pair<std::string_view, Mod> kPrefixes[] = {
      {"Shift+", Mod::shift}, {"Ctrl+", Mod::ctrl}, {"Alt+", Mod::alt}};
  for (const auto& [prefix, m] : kPrefixes) {
    if (token.substr(0, prefix.size()) == prefix) {
      mod = m;
      token.remove_prefix(prefix.size());
      break;
    }
  }
  const KeyDef* k = find_key(token);
  if (!k || k->name == "F11" || k->name == "F12" || k->name == "KpDot") return std::nullopt;
  return KeyToken{k, mod};
}

std::vector<u8> key_strokes(KeyToken t) {
  std::vector<u8> out;
  u8 mod_scan = 0;
  switch (t.mod) {
    case Mod::shift: mod_scan = kScanLeftShift; break;
    case Mod::ctrl: mod_scan = kScanCtrl; break;
    case Mod::alt: mod_scan = kScanAlt; break;
    case Mod::none: break;
  }
  if (mod_scan) out.push_back(mod_scan);
  for (const u8 code : {t.key->scan, static_cast<u8>(t.key->scan | kBreakBit)}) {
    if (t.key->extended) out.push_back(kExtendedPrefix);
    out.push_back(code);
  }
  if (mod_scan) out.push_back(static_cast<u8>(mod_scan | kBreakBit));
  return out;
}

}  // namespace pc
