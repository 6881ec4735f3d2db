// The page's keys: KeyboardEvent.code values (physical key positions, whatever the layout) and
// the modifiers held, translated into the PC keyboard's keys of pc/keys.h, as the desktop window
// translates its keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pc/keys.h"

namespace web {

// Modifier bits as the page script sends them.
namespace mods {
inline constexpr unsigned kShift = 1, kCtrl = 2, kAlt = 4, kNumLock = 8;
}

// The PC's key and modifier for a key press; none for keys the machine does not get (F11 and F12
// stay the browser's, modifiers alone, keys outside the table).
std::optional<pc::KeyToken> translate_key(std::string_view code, unsigned held);

// A key as the page queues it, a number: 0 for none.
int encode_key(std::optional<pc::KeyToken> key);
std::optional<pc::KeyToken> decode_key(int key);

// An encoded key as a key script names it ("Shift+Kp8"); empty for none.
std::string key_name(int key);

}  // namespace web
