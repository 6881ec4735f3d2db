#include "frontends/window/keymap.h"

#include <string>

#include "frontends/common/keys.h"

namespace window {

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

KeyAction machine_key(const std::string& name, pc::Mod mod) {
  return {KeyAction::Kind::machine, frontend::named_key(name, mod)};
}

}  // namespace

KeyAction translate_key(SDL_Scancode sc, Uint16 kmod) {
  const pc::Mod mod = frontend::bios_modifier(kmod & KMOD_SHIFT, kmod & KMOD_CTRL, kmod & KMOD_ALT);
  const bool num_lock = (kmod & KMOD_NUM) != 0;
  if (sc == SDL_SCANCODE_F11) return {KeyAction::Kind::fullscreen};
  if (sc == SDL_SCANCODE_F12) return {KeyAction::Kind::screenshot};
  const bool shift_only = (kmod & KMOD_SHIFT) && !(kmod & (KMOD_CTRL | KMOD_ALT));
  if (shift_only && (sc == SDL_SCANCODE_F1 || sc == SDL_SCANCODE_SLASH)) return {KeyAction::Kind::help};
  if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (kmod & KMOD_ALT))
    return {KeyAction::Kind::fullscreen};
  // Ctrl and Shift together: the machine would see Ctrl alone, which the reader does not use.
  if ((kmod & KMOD_CTRL) && (kmod & KMOD_SHIFT) && !(kmod & KMOD_ALT)) {
    if (sc == SDL_SCANCODE_M) return {KeyAction::Kind::mute};
    if (sc == SDL_SCANCODE_C) return {KeyAction::Kind::copy};
  }

  if (const char* name = grey_key_name(sc)) return machine_key(name, mod);
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return machine_key(std::string(1, static_cast<char>('a' + (sc - SDL_SCANCODE_A))), mod);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
    const int digit = sc == SDL_SCANCODE_0 ? 0 : 1 + (sc - SDL_SCANCODE_1);
    return machine_key(std::string(1, static_cast<char>('0' + digit)), mod);
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10)
    return machine_key(std::string(1, 'F').append(std::to_string(1 + (sc - SDL_SCANCODE_F1))), mod);
  if (const int d = keypad_digit(sc); d >= 0)
    return {KeyAction::Kind::machine, frontend::keypad_key(std::string("Kp").append(std::to_string(d)), mod, num_lock)};
  if (sc == SDL_SCANCODE_KP_PERIOD) return {KeyAction::Kind::machine, frontend::keypad_key("KpDot", mod, num_lock)};
  return {};
}

}  // namespace window
