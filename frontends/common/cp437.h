// The PC's character set (code page 437) in Unicode, as UTF-8: what the frontends show or copy
// for a character the machine's screen shows, and the articles' text exported.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pc/types.h"

namespace frontend {

// A Unicode code point (below 10000h) in UTF-8.
std::string utf8(char32_t c);

// The Unicode character the PC shows for a byte; 00h and FFh, blank on the PC, as spaces.
char32_t cp437_char(pc::u8 ch);

// The byte of the PC character set that shows `c` (the first, for the blank); empty when the set
// has no such character.
std::optional<pc::u8> cp437_byte(char32_t c);

// One character in UTF-8; 00h and FFh, blank on the PC, as spaces.
std::string_view cp437_utf8(pc::u8 ch);

// Bytes of the PC character set as UTF-8, one character each.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace frontend
