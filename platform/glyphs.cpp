#include "platform/glyphs.h"

namespace platform {

using pc::u8;

namespace {

// Which character wins when several have the same glyph: printable ASCII, then the space, then
// the upper half, then the control-character pictures, then the blanks 00h and FFh.
int preference(int ch) {
  if (ch > 0x20 && ch < 0x7F) return 0;
  if (ch == 0x20) return 1;
  if (ch >= 0x80 && ch < 0xFF) return 2;
  if (ch >= 0x01 && ch < 0x20) return 3;
  if (ch == 0x7F) return 3;
  return 4;
}

}  // namespace

void GlyphIndex::load(const std::array<u8, 4096>& font) {
  font_ = font;
  map_.clear();
  for (int ch = 0; ch < 256; ++ch) {
    std::array<u8, 16> rows{};
    for (int y = 0; y < 16; ++y) rows[static_cast<size_t>(y)] = font[static_cast<size_t>(ch * 16 + y)];
    auto [it, inserted] = map_.emplace(key(rows), static_cast<u8>(ch));
    if (!inserted && preference(ch) < preference(it->second)) it->second = static_cast<u8>(ch);
  }
}

int GlyphIndex::find(const std::array<u8, 16>& rows) const {
  auto it = map_.find(key(rows));
  return it == map_.end() ? -1 : it->second;
}

pc::CellText match_cell(const u8* px, int stride, const GlyphIndex& glyphs) {
  const pc::CellColours main = pc::main_colours(px, stride);
  const int a = main.first, b = main.second, colours = main.count;
  pc::CellText t;
  if (colours == 1) {
    t.ch = static_cast<pc::i16>(glyphs.find({}));
    t.fg = t.bg = static_cast<u8>(a);
    return t;
  }
  if (colours != 2) return t;
  for (int fg : {b, a}) {
    std::array<u8, 16> rows{};
    for (int y = 0; y < 16; ++y) {
      u8 bits = 0;
      for (int x = 0; x < 8; ++x)
        if ((px[y * stride + x] & 15) == fg) bits = static_cast<u8>(bits | (0x80 >> x));
      rows[static_cast<size_t>(y)] = bits;
    }
    const int ch = glyphs.find(rows);
    if (ch >= 0) {
      t.ch = static_cast<pc::i16>(ch);
      t.fg = static_cast<u8>(fg);
      t.bg = static_cast<u8>(fg == a ? b : a);
      return t;
    }
  }
  return t;
}

}  // namespace platform
