// The page's keys: KeyboardEvent.code values (physical key positions, whatever the layout) and
// the modifiers held, translated into what the keyboard BIOS's extended read returns, through
// the table in pc/keys.h, as the desktop window translates its keys.
#pragma once

#include <string_view>

#include "pc/keys.h"

namespace web {

// Modifier bits as the page script sends them.
namespace mods {
inline constexpr unsigned kShift = 1, kCtrl = 2, kAlt = 4, kNumLock = 8;
}

// The one modifier the BIOS honours of those held: Alt before Ctrl before Shift.
pc::Mod bios_modifier(unsigned held);

// scan << 8 | character for a key press; 0 for keys the machine does not get (F11 and F12 stay
// the browser's, modifiers alone, keys outside the table) and for combinations the BIOS stores
// nothing for.
pc::u16 translate_key(std::string_view code, unsigned held);

}  // namespace web
