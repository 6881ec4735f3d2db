#include "frontends/common/keys.h"

namespace frontend {

pc::Mod bios_modifier(bool shift, bool ctrl, bool alt) {
  if (alt) return pc::Mod::alt;
  if (ctrl) return pc::Mod::ctrl;
  if (shift) return pc::Mod::shift;
  return pc::Mod::none;
}

pc::KeyToken keypad_key(std::string_view name, pc::Mod mod, bool num_lock) {
  if (num_lock) {
    if (mod == pc::Mod::none) mod = pc::Mod::shift;
    else if (mod == pc::Mod::shift) mod = pc::Mod::none;
  }
  return named_key(name, mod);
}

pc::KeyToken named_key(std::string_view name, pc::Mod mod) { return {pc::find_key(name), mod}; }

}  // namespace frontend
