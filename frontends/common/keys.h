// Key translation that every interactive host shares: which modifier the BIOS honours of those
// the host reports held, and the keypad under the host's Num Lock.
#pragma once

#include <string_view>

#include "pc/keys.h"

namespace frontend {

// The one modifier the BIOS honours of those held: Alt before Ctrl before Shift.
pc::Mod bios_modifier(bool shift, bool ctrl, bool alt);

// A keypad key ("Kp0"-"Kp9", "KpDot") pressed while the host's own Num Lock is `num_lock`: the
// key and modifier that mean the same to the machine, whose Num Lock stays off. Num Lock on
// swaps the plain and the shifted meaning; Ctrl and Alt are unchanged.
pc::KeyToken keypad_key(std::string_view name, pc::Mod mod, bool num_lock);

// A key by its name in pc/keys.h with a modifier.
pc::KeyToken named_key(std::string_view name, pc::Mod mod);

}  // namespace frontend
