// The terminal's picture of the machine's screen: each 8x16 cell becomes one character cell,
// either the character that the machine found it shows (pc/frame.h), or a block
// character that approximates its pixels with two colours (in plain ASCII where the locale has
// no UTF-8: the nearest letter or sign, and a few signs for the blocks). Colours are sent as the
// terminal can take them: 24-bit, the nearest of the 256-colour palette's fixed colours, the 16
// or 8 ANSI ones, or none at all, lit against dark, with reverse video.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "frontends/terminal/caps.h"
#include "pc/frame.h"
#include "pc/types.h"

namespace term {

// The PC character set (code page 437) in UTF-8; 00h and FFh, blank on the PC, as spaces.
std::string_view cp437_utf8(pc::u8 ch);
// The same character in ASCII: a letter without its accent, a box's lines as - | + and =, other
// signs as the nearest ASCII sign.
std::string_view cp437_ascii(pc::u8 ch);

// unicode: the PC's characters and the block elements in UTF-8. ascii: a locale without UTF-8.
// console: the Linux console, whose fonts (Debian's console-setup ones, Lat15, Lat2, Uni2, Uni3)
// all map the full block and the Latin letters but neither the half blocks nor the quadrants:
// each character there is one those fonts all have, or its ASCII form, and a block cell is one
// colour.
enum class Glyphs { unicode, ascii, console };

// Whether every console font of those above maps the PC character `ch`'s Unicode image.
bool in_console_fonts(pc::u8 ch);
// The PC character `ch` as the terminal is sent it.
std::string_view glyph_text(pc::u8 ch, Glyphs glyphs);

// What one terminal cell shows.
struct Cell {
  std::string_view text = " ";  // one character in UTF-8 (or ASCII)
  pc::u32 fg = 0, bg = 0;       // 0xRRGGBB, or as quantise() gives it
  bool reverse = false;         // with no colours: shown in reverse video
  bool operator==(const Cell& o) const { return text == o.text && fg == o.fg && bg == o.bg && reverse == o.reverse; }
};

// The cell whose top-left pixel is `px` in an index frame `stride` pixels wide, and whose
// character the machine matched as `text`: that character, else blocks. Blocks take the cell's
// two main colours, each quadrant the one most of its pixels are nearer to; with `blend` (a
// terminal of 256 or more colours), the quadrants are split in the two groups that their mean
// colours fall into best, each group shown in the mean of its pixels, so that a cell of fine
// detail (the logo's letters) reads as its mixture rather than as its majority colour.
Cell classify_cell(const pc::u8* px, int stride, const std::array<pc::u32, 16>& palette, const pc::CellText& text,
                   Glyphs glyphs = Glyphs::unicode, bool blend = false);

enum class ColourDepth { direct, palette256, ansi16, ansi8, none };

// NO_COLOR set (and not empty): none; else COLORTERM=truecolor or 24bit: direct; else what the
// terminfo entry's colour count allows.
ColourDepth colour_depth(const char* no_color, const char* colorterm, int terminfo_colours);

// The nearest of the 240 fixed colours 16-255 of the 256-colour palette (never the 16 the
// terminal's theme sets).
int nearest_256(pc::u32 rgb);
// The nearest of the 16 ANSI colours (0-7 normal, 8-15 bright).
int nearest_16(pc::u32 rgb);

// A colour as the terminal will get it: 0xRRGGBB for direct, the palette number for 256, 16 and
// 8 colours (0-15 for 8: the bright ones as bold), 1 lit or 0 dark for none. Cells are compared
// in this form, so a change too small for the terminal's colours sends nothing.
pc::u32 quantise(ColourDepth depth, pc::u32 rgb);

// A cell with its colours quantised, as the terminal draws it: with no colours, a lit background
// is reverse video and a cell of one colour a space.
Cell quantised(ColourDepth depth, Cell cell);

// The escape sequences that change the terminal's attributes, from the terminfo entry (24-bit
// colour as ECMA-48 SGR, which terminfo has no capability for). Remembers what is set.
class Painter {
 public:
  Painter(const Caps& caps, ColourDepth depth) : caps_(caps), depth_(depth) {}
  // Nothing is known to be set (after a clear or a reset).
  void forget() { known_ = false; }
  // Appends to `out` what makes a quantised cell draw as it should.
  void style(const Cell& cell, std::string& out);

 private:
  const Caps& caps_;
  ColourDepth depth_;
  bool known_ = false;
  pc::u32 fg_ = 0, bg_ = 0;
  bool bold_ = false, reverse_ = false;
};

}  // namespace term
