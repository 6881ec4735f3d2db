// The terminal's picture of the machine's screen: each 8x16 cell becomes one character cell,
// either the character that the machine found it shows (pc/frame.h), or a block
// character that approximates its pixels with two colours. Colours are sent as the terminal can
// take them: 24-bit, the nearest of the 256-colour palette's fixed colours, or the 16 ANSI ones.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pc/frame.h"
#include "pc/types.h"

namespace term {

// The PC character set (code page 437) in UTF-8; 00h and FFh, blank on the PC, as spaces.
std::string_view cp437_utf8(pc::u8 ch);

// What one terminal cell shows.
struct Cell {
  std::string_view text = " ";  // one character in UTF-8
  pc::u32 fg = 0, bg = 0;       // 0xRRGGBB
  bool operator==(const Cell& o) const { return text == o.text && fg == o.fg && bg == o.bg; }
};

// The cell whose top-left pixel is `px` in an index frame `stride` pixels wide, and whose
// character the machine matched as `text`: that character, else blocks.
Cell classify_cell(const pc::u8* px, int stride, const std::array<pc::u32, 16>& palette, const pc::CellText& text);

enum class ColourDepth { direct, palette256, ansi16 };

// COLORTERM=truecolor or 24bit: direct; a TERM naming 256 colours: palette256; else ansi16.
ColourDepth colour_depth_from_env(const char* colorterm, const char* term_name);

// The nearest of the 240 fixed colours 16-255 of the 256-colour palette (never the 16 the
// terminal's theme sets).
int nearest_256(pc::u32 rgb);
// The nearest of the 16 ANSI colours (0-7 normal, 8-15 bright).
int nearest_16(pc::u32 rgb);

// A colour as the terminal will get it: 0xRRGGBB for direct, else the palette number. Cells are
// compared in this form, so a change too small for the terminal's colours sends nothing.
pc::u32 quantise(ColourDepth depth, pc::u32 rgb);
// The SGR parameters that select a quantised colour as foreground or background, e.g.
// "38;2;255;85;85".
std::string sgr_colour(ColourDepth depth, pc::u32 colour, bool background);

}  // namespace term
