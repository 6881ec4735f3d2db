// The PC's character set (code page 437) in Unicode, as UTF-8: what the frontends show or copy
// for a character the machine's screen shows.
#pragma once

#include <string_view>

#include "pc/types.h"

namespace frontend {

// One character in UTF-8; 00h and FFh, blank on the PC, as spaces.
std::string_view cp437_utf8(pc::u8 ch);

}  // namespace frontend
