// Which character each cell of the graphics screen shows, for the hosts' frames: the cell's
// pixels against the glyphs of the character set loaded at that moment (the one INT 43h points
// at, which the video BIOS owns).
#pragma once

#include <array>
#include <string>
#include <unordered_map>

#include "pc/frame.h"

namespace platform {

// The glyphs of one 8x16 character set, to find the character whose glyph is given rows.
class GlyphIndex {
 public:
  // 256 glyphs of 16 bytes each.
  void load(const std::array<pc::u8, 4096>& font);
  const std::array<pc::u8, 4096>& font() const { return font_; }
  // The character whose glyph is exactly `rows`, preferring printable ones; -1 if none.
  int find(const std::array<pc::u8, 16>& rows) const;

 private:
  static std::string key(const std::array<pc::u8, 16>& rows) {
    return std::string(reinterpret_cast<const char*>(rows.data()), rows.size());
  }
  std::array<pc::u8, 4096> font_{};
  std::unordered_map<std::string, pc::u8> map_;
};

// The character a cell of `stride`-wide colour indices shows: a cell of one colour shows the
// blank; a cell of two shows the character whose glyph one of them draws (the less frequent
// tried first, as text on a background is); any other none.
pc::CellText match_cell(const pc::u8* px, int stride, const GlyphIndex& glyphs);

}  // namespace platform
