#include "frontends/window/keymap.h"

#include <string>

namespace window {

pc::Mod bios_modifier(Uint16 kmod) {
  if (kmod & KMOD_ALT) return pc::Mod::alt;
  if (kmod & KMOD_CTRL) return pc::Mod::ctrl;
  if (kmod & KMOD_SHIFT) return pc::Mod::shift;
  return pc::Mod::none;
}

namespace {

const char* grey_key_name(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_ESCAPE: return "Esc";
    case SDL_SCANCODE_RETURN: return "Enter";
    case SDL_SCANCODE_KP_ENTER: return "KpEnter";
    case SDL_SCANCODE_TAB: return "Tab";
    case SDL_SCANCODE_SPACE: return "Space";
    case SDL_SCANCODE_BACKSPACE: return "Backspace";
    case SDL_SCANCODE_UP: return "Up";
    case SDL_SCANCODE_DOWN: return "Down";
    case SDL_SCANCODE_LEFT: return "Left";
    case SDL_SCANCODE_RIGHT: return "Right";
    case SDL_SCANCODE_HOME: return "Home";
    case SDL_SCANCODE_END: return "End";
    case SDL_SCANCODE_PAGEUP: return "PgUp";
    case SDL_SCANCODE_PAGEDOWN: return "PgDn";
    case SDL_SCANCODE_INSERT: return "Ins";
    case SDL_SCANCODE_DELETE: return "Del";
    default: return nullptr;
  }
}

int keypad_digit(SDL_Scancode sc) {
  if (sc == SDL_SCANCODE_KP_0) return 0;
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 1 + (sc - SDL_SCANCODE_KP_1);
  return -1;
}

KeyAction machine_key(pc::u16 code) {
  if (code == 0) return {};
  return {KeyAction::Kind::machine, code};
}

}  // namespace

KeyAction translate_key(SDL_Scancode sc, Uint16 kmod) {
  const pc::Mod mod = bios_modifier(kmod);
  const bool num_lock = (kmod & KMOD_NUM) != 0;
  if (sc == SDL_SCANCODE_F11) return {KeyAction::Kind::fullscreen};
  if (sc == SDL_SCANCODE_F12) return {KeyAction::Kind::screenshot};
  if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (kmod & KMOD_ALT))
    return {KeyAction::Kind::fullscreen};

  if (const char* name = grey_key_name(sc)) return machine_key(pc::find_key(name)->code(mod));
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return machine_key(pc::find_key(std::string(1, static_cast<char>('a' + (sc - SDL_SCANCODE_A))))->code(mod));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
    const int digit = sc == SDL_SCANCODE_0 ? 0 : 1 + (sc - SDL_SCANCODE_1);
    return machine_key(pc::find_key(std::string(1, static_cast<char>('0' + digit)))->code(mod));
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10)
    return machine_key(pc::find_key("F" + std::to_string(1 + (sc - SDL_SCANCODE_F1)))->code(mod));
  if (const int d = keypad_digit(sc); d >= 0) return machine_key(pc::keypad_code(d, mod, num_lock));
  if (sc == SDL_SCANCODE_KP_PERIOD) {
    // As the keypad's digits: Num Lock swaps the plain and the shifted meaning.
    const pc::KeyDef* k = pc::find_key("KpDot");
    if (num_lock && mod == pc::Mod::none) return machine_key(k->shift);
    if (num_lock && mod == pc::Mod::shift) return machine_key(k->normal);
    return machine_key(k->code(mod));
  }
  return {};
}

}  // namespace window
