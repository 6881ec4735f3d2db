#include "frontends/terminal/cells.h"

#include "frontends/common/cp437.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace term {

using pc::u32;
using pc::u8;

namespace {

// The same 256 in ASCII, one character each.
constexpr char kCp437Ascii[] =
    " oo****ooooodd**><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--24!<>:%#|++++++|+++++"
    "++++-++++++++=+++++++++++++#_[]\""
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";

static_assert(sizeof kCp437Ascii == 257);

struct Utf8Table {
  std::array<std::string, 256> ascii;
  std::array<std::string, 16> quadrant;  // by mask: bit 0 upper left, 1 upper right, 2 lower left, 3 lower right
  std::array<std::string, 16> quadrant_ascii;
  Utf8Table() {
    for (int i = 0; i < 256; ++i) {
      ascii[static_cast<size_t>(i)] = std::string(1, kCp437Ascii[i]);
    }
    static constexpr char32_t kQuad[16] = {U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C',
                                           U'\u259E', U'\u259B', U'\u2597', U'\u259A', U'\u2590', U'\u259C',
                                           U'\u2584', U'\u2599', U'\u259F', U'\u2588'};
    for (int i = 0; i < 16; ++i) quadrant[static_cast<size_t>(i)] = frontend::utf8(kQuad[i]);
    // The quadrants' shapes in ASCII, the foreground being the quadrants set.
    static constexpr char kQuadAscii[17] = " ''\".[/P.\\]L_Jd#";
    for (int i = 0; i < 16; ++i) quadrant_ascii[static_cast<size_t>(i)] = std::string(1, kQuadAscii[i]);
  }
};
const Utf8Table& tables() {
  static const Utf8Table t;
  return t;
}

int distance(u32 a, u32 b) {
  const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return dr * dr * 3 + dg * dg * 4 + db * db * 2;
}

}  // namespace

std::string_view cp437_utf8(u8 ch) { return frontend::cp437_utf8(ch); }
std::string_view cp437_ascii(u8 ch) { return tables().ascii[ch]; }

bool in_console_fonts(u8 ch) {
  // Bit n of word n / 32: character n's image is in the unicode tables (psfgettable) of
  // Lat15-Fixed16, Lat15-Terminus16, Lat2-Terminus16, Uni2-Fixed16 and Uni3-Terminus16.
  static constexpr u32 kInAll[8] = {0xCF300091u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x7FFFFFFFu,
                                    0x161957BFu, 0xFFFBE53Fu, 0x0FFFFFFFu, 0xC5CE004Au};
  return (kInAll[ch >> 5] >> (ch & 31)) & 1u;
}

std::string_view glyph_text(u8 ch, Glyphs glyphs) {
  switch (glyphs) {
    case Glyphs::unicode: return cp437_utf8(ch);
    case Glyphs::ascii: return cp437_ascii(ch);
    case Glyphs::console: return in_console_fonts(ch) ? cp437_utf8(ch) : cp437_ascii(ch);
  }
  return cp437_ascii(ch);
}

namespace {

// The mean of a cell's quadrants' colours, and the split of them in two groups (a quadrant mask
// and its complement) whose means they lie nearest.
struct Blend {
  int mask = 0;
  u32 in = 0, out = 0;  // the mean colours of the quadrants in the mask and of the others
};

u32 mean(const u32* sum, int n) {
  return ((sum[0] / static_cast<u32>(n)) << 16) | ((sum[1] / static_cast<u32>(n)) << 8) |
         (sum[2] / static_cast<u32>(n));
}

Blend blend_quadrants(const u8* px, int stride, const std::array<u32, 16>& palette) {
  u32 quad[4][3] = {};
  for (int q = 0; q < 4; ++q) {
    const int x0 = (q & 1) * 4, y0 = (q >> 1) * 8;
    for (int y = y0; y < y0 + 8; ++y)
      for (int x = x0; x < x0 + 4; ++x) {
        const u32 c = palette[px[y * stride + x] & 15];
        quad[q][0] += (c >> 16) & 0xFF;
        quad[q][1] += (c >> 8) & 0xFF;
        quad[q][2] += c & 0xFF;
      }
  }
  u32 qc[4];
  for (int q = 0; q < 4; ++q) qc[q] = mean(quad[q], 32);
  Blend best;
  long long best_err = -1;
  // Masks 1-7 with their complements cover every split into two non-empty groups; 15, all in
  // one, is the cell's mean.
  for (const int mask : {15, 1, 2, 3, 4, 5, 6, 7}) {
    u32 sum_in[3] = {}, sum_out[3] = {};
    int n_in = 0, n_out = 0;
    for (int q = 0; q < 4; ++q) {
      u32* into = (mask >> q) & 1 ? sum_in : sum_out;
      for (int k = 0; k < 3; ++k) into[k] += quad[q][k];
      ((mask >> q) & 1 ? n_in : n_out) += 32;
    }
    const u32 in = mean(sum_in, n_in), out = n_out ? mean(sum_out, n_out) : in;
    long long err = 0;
    for (int q = 0; q < 4; ++q) err += distance(qc[q], (mask >> q) & 1 ? in : out);
    if (best_err < 0 || err < best_err) {
      best_err = err;
      best = {mask, in, out};
    }
  }
  return best;
}

// The quadrants of `mask` in `fg`, the others in `bg`. One picture, one way of writing it: at
// most two quadrants in the foreground colour, and of two, the upper left among them (in ASCII
// any two: its signs have no inverse).
Cell quadrants(int mask, u32 fg, u32 bg, Glyphs glyphs) {
  const int bits = __builtin_popcount(static_cast<unsigned>(mask));
  if (bits > 2 || (bits == 2 && !(mask & 1) && glyphs == Glyphs::unicode)) {
    mask ^= 15;
    std::swap(fg, bg);
  }
  Cell cell;
  cell.text = (glyphs == Glyphs::ascii ? tables().quadrant_ascii : tables().quadrant)[static_cast<size_t>(mask)];
  cell.fg = fg;
  cell.bg = bg;
  return cell;
}

}  // namespace

Cell classify_cell(const u8* px, int stride, const std::array<u32, 16>& palette, const pc::CellText& text,
                   Glyphs glyphs, bool blend) {
  const pc::CellColours main = pc::main_colours(px, stride);
  const int a = main.first, b = main.second, colours = main.count;
  Cell cell;
  if (colours == 1) {
    cell.fg = cell.bg = palette[static_cast<size_t>(a)];
    return cell;
  }
  if (colours == 2 && text.ch >= 0) {
    cell.text = glyph_text(static_cast<u8>(text.ch), glyphs);
    cell.fg = palette[text.fg & 15];
    cell.bg = palette[text.bg & 15];
    return cell;
  }
  if (glyphs == Glyphs::console) {
    // No half blocks or quadrants in the console's fonts: the cell in its main colour.
    cell.fg = cell.bg = palette[static_cast<size_t>(a)];
    return cell;
  }
  if (blend) {
    const Blend b = blend_quadrants(px, stride, palette);
    if (b.mask == 15 || b.in == b.out) {
      cell.fg = cell.bg = b.in;
      return cell;
    }
    return quadrants(b.mask, b.in, b.out, glyphs);
  }
  // Blocks: each quadrant of 4x8 pixels takes whichever of the two main colours most of its
  // pixels are nearer to.
  const u32 ca = palette[static_cast<size_t>(a)], cb = palette[static_cast<size_t>(b)];
  int mask = 0;
  for (int q = 0; q < 4; ++q) {
    const int x0 = (q & 1) * 4, y0 = (q >> 1) * 8;
    int votes_a = 0;
    for (int y = y0; y < y0 + 8; ++y)
      for (int x = x0; x < x0 + 4; ++x) {
        const u8 i = px[y * stride + x] & 15;
        const u32 c = palette[i];
        if (i == a || (i != b && distance(c, ca) <= distance(c, cb))) ++votes_a;
      }
    if (votes_a * 2 >= 32) mask |= 1 << q;
  }
  if (mask == 0 || mask == 15) {
    cell.fg = cell.bg = mask ? ca : cb;
    return cell;
  }
  return quadrants(mask, ca, cb, glyphs);
}

ColourDepth colour_depth(const char* no_color, const char* colorterm, int terminfo_colours) {
  if (no_color && *no_color) return ColourDepth::none;
  const std::string_view ct = colorterm ? colorterm : "";
  if (ct == "truecolor" || ct == "24bit") return ColourDepth::direct;
  if (terminfo_colours >= 256) return ColourDepth::palette256;
  if (terminfo_colours >= 16) return ColourDepth::ansi16;
  if (terminfo_colours >= 8) return ColourDepth::ansi8;
  return ColourDepth::none;
}

namespace {
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
u32 colour_256(int n) {
  if (n >= 232) {
    const u32 v = static_cast<u32>(8 + 10 * (n - 232));
    return (v << 16) | (v << 8) | v;
  }
  n -= 16;
  return (static_cast<u32>(kCubeLevels[n / 36]) << 16) | (static_cast<u32>(kCubeLevels[(n / 6) % 6]) << 8) |
         static_cast<u32>(kCubeLevels[n % 6]);
}
// The usual defaults of the 16 ANSI colours, to choose between them.
constexpr u32 kAnsi16[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
                             0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
}  // namespace

int nearest_256(u32 rgb) {
  // A screen shows at most 16 colours at a time (and the pulse walks through 64): remember the
  // last answers rather than searching 240 entries for every cell of every frame.
  struct Memo {
    u32 rgb = 0xFFFFFFFFu;
    int index = 0;
  };
  static std::array<Memo, 128> memo;
  Memo& m = memo[(rgb ^ (rgb >> 7) ^ (rgb >> 14) ^ (rgb >> 21)) & 127];
  if (m.rgb == rgb) return m.index;
  int best = 16, best_d = INT_MAX;
  for (int n = 16; n < 256; ++n) {
    const int d = distance(rgb, colour_256(n));
    if (d < best_d) {
      best_d = d;
      best = n;
    }
  }
  m = {rgb, best};
  return best;
}

int nearest_16(u32 rgb) {
  int best = 0, best_d = INT_MAX;
  for (int n = 0; n < 16; ++n) {
    const int d = distance(rgb, kAnsi16[n]);
    if (d < best_d) {
      best_d = d;
      best = n;
    }
  }
  return best;
}

u32 quantise(ColourDepth depth, u32 rgb) {
  switch (depth) {
    case ColourDepth::direct: return rgb & 0xFFFFFF;
    case ColourDepth::palette256: return static_cast<u32>(nearest_256(rgb));
    case ColourDepth::ansi16:
    case ColourDepth::ansi8: return static_cast<u32>(nearest_16(rgb));
    case ColourDepth::none: {
      // Lit: anything clearly brighter than the screen's black (the pulse's darkest is not).
      const u32 m = std::max({(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF});
      return m >= 0x20 ? 1 : 0;
    }
  }
  return 0;
}

Cell quantised(ColourDepth depth, Cell cell) {
  cell.fg = quantise(depth, cell.fg);
  cell.bg = quantise(depth, cell.bg);
  if (depth == ColourDepth::none) {
    if (cell.fg == cell.bg) cell.text = " ";
    if (cell.bg == 1) cell.reverse = true;
  } else {
    cell.reverse = false;
  }
  return cell;
}

void Painter::style(const Cell& cell, std::string& out) {
  if (depth_ == ColourDepth::none) {
    if (known_ && cell.reverse == reverse_) return;
    if (cell.reverse && known_ && !reverse_) {
      out += caps_.reverse;
    } else {
      out += caps_.plain.empty() ? "\x1b[0m" : caps_.plain;
      if (cell.reverse) out += caps_.reverse;
    }
    reverse_ = cell.reverse;
    known_ = true;
    return;
  }
  // A space shows no foreground: keep whichever is set.
  const bool space = cell.text == " ";
  const bool set_fg = !known_ || (cell.fg != fg_ && !space);
  const bool set_bg = !known_ || cell.bg != bg_;
  if (!set_fg && !set_bg) return;
  if (depth_ == ColourDepth::direct) {
    out += "\x1b[";
    if (set_fg)
      out += "38;2;" + std::to_string((cell.fg >> 16) & 0xFF) + ";" + std::to_string((cell.fg >> 8) & 0xFF) + ";" +
             std::to_string(cell.fg & 0xFF);
    if (set_bg) {
      if (set_fg) out += ';';
      out += "48;2;" + std::to_string((cell.bg >> 16) & 0xFF) + ";" + std::to_string((cell.bg >> 8) & 0xFF) + ";" +
             std::to_string(cell.bg & 0xFF);
    }
    out += 'm';
  } else if (depth_ == ColourDepth::ansi8) {
    // Eight colours: the bright half of the foregrounds as bold, the backgrounds the nearest of
    // the eight.
    const bool bold = set_fg ? cell.fg >= 8 : bold_;
    const u32 fg = set_fg ? cell.fg : fg_;
    if ((bold_ && !bold) || !known_) {
      out += caps_.plain.empty() ? "\x1b[0m" : caps_.plain;
      out += caps_.fg[fg & 7];
      out += caps_.bg[cell.bg & 7];
      if (bold) out += caps_.bold;
    } else {
      if (bold && !bold_) out += caps_.bold;
      if (set_fg) out += caps_.fg[fg & 7];
      if (set_bg) out += caps_.bg[cell.bg & 7];
    }
    bold_ = bold;
  } else {
    if (set_fg) out += caps_.fg[cell.fg & 255];
    if (set_bg) out += caps_.bg[cell.bg & 255];
  }
  if (set_fg) fg_ = cell.fg;
  bg_ = cell.bg;
  known_ = true;
}

}  // namespace term
