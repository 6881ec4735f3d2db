#include "frontends/window/icon.h"

#include <algorithm>
#include <cstddef>

#include "frontends/app/run_reader.h"

namespace window {

namespace {

struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open, in logo pixels
};

// Where the reader draws its logo.
const launcher::Rect& logo() {
  static const launcher::Rect r = launcher::reader_logo();
  return r;
}

pc::u8 logo_pixel(const pc::u8* indices, int x, int y) { return indices[(logo().y + y) * 640 + logo().x + x] & 15; }
bool lit(const pc::u8* indices, int x, int y) { return logo_pixel(indices, x, y) != 0; }

// The logo's first letter. Its letters lean and touch, so no column is empty between them; but
// at the top they stand apart: the letter ends where the first stroke of its top rows ends (the
// outline's two pixels beyond it included). Its rows are those it uses left of there.
Box first_letter(const pc::u8* indices) {
  const int w = logo().w, h = logo().h;
  Box b;
  int top = 0;
  while (top < h && [&] {
    for (int x = 0; x < w; ++x)
      if (lit(indices, x, top)) return false;
    return true;
  }())
    ++top;
  b.x0 = w;
  for (int y = top; y < std::min(top + 3, h); ++y) {
    int x = 0;
    while (x < w && !lit(indices, x, y)) ++x;
    b.x0 = std::min(b.x0, x);
    while (x < w && lit(indices, x, y)) ++x;
    b.x1 = std::max(b.x1, std::min(x + 2, w));
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < b.x1; ++x)
      if (lit(indices, x, y)) b.x0 = std::min(b.x0, x);
  b.y0 = h;
  for (int y = 0; y < h; ++y)
    for (int x = b.x0; x < b.x1; ++x)
      if (lit(indices, x, y)) {
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y + 1);
      }
  if (b.x1 <= b.x0 || b.y1 <= b.y0) return {0, 0, w, h};
  return b;
}

pc::u32 mix(pc::u32 a, pc::u32 b, unsigned t, unsigned of) {
  pc::u32 out = 0;
  for (int s = 0; s < 24; s += 8) {
    const unsigned ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
    out |= ((ca * (of - t) + cb * t) / of) << s;
  }
  return out;
}

}  // namespace

std::vector<pc::u32> logo_icon(const pc::u8* indices, const std::array<pc::u32, 16>& palette, int size) {
  std::vector<pc::u32> out(static_cast<std::size_t>(size * size), 0);
  const Box letter = first_letter(indices);
  // The letter's colour: the logo's, as the screen shows it.
  pc::u32 ink = 0xFFFFFF;
  for (int y = letter.y0; y < letter.y1 && ink == 0xFFFFFF; ++y)
    for (int x = letter.x0; x < letter.x1; ++x)
      if (lit(indices, x, y)) {
        ink = palette[logo_pixel(indices, x, y)];
        break;
      }
  const pc::u32 tile = mix(0x000000, ink, 1, 6);  // a dark tile of the logo's colour
  // The letter fills the tile, inside a margin of an eighth; the tile's corners are rounded.
  const double margin = size / 8.0, radius = size / 5.0;
  const double lw = size - 2 * margin, lh = size - 2 * margin;
  constexpr int kSub = 4;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      unsigned inside = 0, on = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const double px = x + (sx + 0.5) / kSub, py = y + (sy + 0.5) / kSub;
          const double cx = std::clamp(px, radius, size - radius), cy = std::clamp(py, radius, size - radius);
          if ((px - cx) * (px - cx) + (py - cy) * (py - cy) > radius * radius) continue;
          ++inside;
          const double u = (px - margin) / lw, v = (py - margin) / lh;
          if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
          const int lx = letter.x0 + static_cast<int>(u * (letter.x1 - letter.x0));
          const int ly = letter.y0 + static_cast<int>(v * (letter.y1 - letter.y0));
          if (lit(indices, lx, ly)) ++on;
        }
      if (!inside) continue;
      // The logo's dithered faces would average to a dull middle: half the samples lit
      // counts as ink, so that the letter stays solid at 16 pixels.
      const unsigned strength = std::min(on * 2, inside);
      const pc::u32 colour = strength ? mix(tile, ink, strength, inside) : tile;
      const pc::u32 alpha = inside * 255 / (kSub * kSub);
      out[static_cast<std::size_t>(y * size + x)] = (alpha << 24) | colour;
    }
  return out;
}

}  // namespace window
