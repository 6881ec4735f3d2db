#include "frontends/window/icon.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "frontends/app/run_reader.h"

namespace window {

namespace {

// Where the reader draws its logo.
const launcher::Rect& logo() {
  static const launcher::Rect r = launcher::reader_logo();
  return r;
}

// Colour 15 pulses with the timer: the glints drawn in it come and go, so a still picture
// leaves them out: where they cross the letter's outline they count as outline, else as black.
constexpr pc::u8 kPulsing = 15;

pc::u8 raw_pixel(const pc::u8* indices, int x, int y) { return indices[(logo().y + y) * 640 + logo().x + x] & 15; }
pc::u8 logo_pixel(const pc::u8* indices, int x, int y) {
  const pc::u8 c = raw_pixel(indices, x, y);
  return c == kPulsing ? 0 : c;
}

// The logo's first letter, in logo pixels: its face and depth, and the outline round them.
// The letters are painted from the left, each with an outline in one colour that stands in front
// of the letter before, so the face and depth of one letter never touch another's: they are
// the pixels reached from the first letter's top left through any colour but the outline's.
struct Letter {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the box round it, half-open
  std::vector<pc::u8> colour;          // logo().w x logo().h, 0 outside the letter
  pc::u8 at(int x, int y) const { return colour[static_cast<std::size_t>(y * logo().w + x)]; }
};

Letter first_letter(const pc::u8* indices) {
  const int w = logo().w, h = logo().h;
  Letter l;
  l.colour.assign(static_cast<std::size_t>(w * h), 0);
  // The outline's colour is the first one met from the top; the letter's own colours start
  // at the first pixel of any other.
  int outline = -1, seed = -1;
  for (int i = 0; i < w * h && seed < 0; ++i) {
    const pc::u8 c = logo_pixel(indices, i % w, i / w);
    if (c == 0) continue;
    if (outline < 0) outline = c;
    else if (c != outline) seed = i;
  }
  if (seed < 0) return l;
  std::vector<bool> body(static_cast<std::size_t>(w * h), false);
  std::vector<int> todo{seed};
  body[static_cast<std::size_t>(seed)] = true;
  while (!todo.empty()) {
    const int i = todo.back();
    todo.pop_back();
    const int x = i % w, y = i / w;
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const int u = x + dx, v = y + dy;
      if (u < 0 || u >= w || v < 0 || v >= h) continue;
      const int j = v * w + u;
      const pc::u8 c = logo_pixel(indices, u, v);
      if (body[static_cast<std::size_t>(j)] || c == 0 || c == outline) continue;
      body[static_cast<std::size_t>(j)] = true;
      todo.push_back(j);
    }
  }
  l.x0 = w, l.y0 = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool on = body[static_cast<std::size_t>(y * w + x)];
      const pc::u8 c = raw_pixel(indices, x, y);
      if (!on && (c == outline || c == kPulsing))
        for (int dy = -1; dy <= 1 && !on; ++dy)
          for (int dx = -1; dx <= 1 && !on; ++dx) {
            const int u = x + dx, v = y + dy;
            on = u >= 0 && u < w && v >= 0 && v < h && body[static_cast<std::size_t>(v * w + u)];
          }
      if (!on) continue;
      l.colour[static_cast<std::size_t>(y * w + x)] = c == kPulsing ? static_cast<pc::u8>(outline) : c;
      l.x0 = std::min(l.x0, x), l.x1 = std::max(l.x1, x + 1);
      l.y0 = std::min(l.y0, y), l.y1 = std::max(l.y1, y + 1);
    }
  return l;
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
  const Letter letter = first_letter(indices);
  const int lw = letter.x1 - letter.x0, lh = letter.y1 - letter.y0;
  // A dark tile of the outline's colour (the first the letter's box meets from the top).
  pc::u32 edge = 0xFFFFFF;
  for (int i = 0; i < lw * lh && edge == 0xFFFFFF; ++i)
    if (const pc::u8 c = letter.at(letter.x0 + i % lw, letter.y0 + i / lw)) edge = palette[c];
  const pc::u32 tile = mix(0x000000, edge, 1, 6);
  // The letter in its own colours fills the tile inside a margin of an eighth, its proportions
  // kept and centred; the tile's corners are rounded. Each icon pixel averages 4 x 4 samples.
  const double margin = size / 8.0, radius = size / 5.0;
  const double scale = lw && lh ? std::min((size - 2 * margin) / lw, (size - 2 * margin) / lh) : 1.0;
  const double left = (size - lw * scale) / 2, top = (size - lh * scale) / 2;
  constexpr int kSub = 4;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      unsigned inside = 0, r = 0, g = 0, b = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const double px = x + (sx + 0.5) / kSub, py = y + (sy + 0.5) / kSub;
          const double cx = std::clamp(px, radius, size - radius), cy = std::clamp(py, radius, size - radius);
          if ((px - cx) * (px - cx) + (py - cy) * (py - cy) > radius * radius) continue;
          ++inside;
          pc::u32 c = tile;
          const double u = (px - left) / scale, v = (py - top) / scale;
          if (u >= 0 && u < lw && v >= 0 && v < lh) {
            const int lx = letter.x0 + static_cast<int>(u), ly = letter.y0 + static_cast<int>(v);
            if (const pc::u8 k = letter.at(lx, ly)) c = palette[k];
          }
          r += (c >> 16) & 0xFF, g += (c >> 8) & 0xFF, b += c & 0xFF;
        }
      if (!inside) continue;
      const pc::u32 colour = ((r / inside) << 16) | ((g / inside) << 8) | (b / inside);
      const pc::u32 alpha = inside * 255 / (kSub * kSub);
      out[static_cast<std::size_t>(y * size + x)] = (alpha << 24) | colour;
    }
  return out;
}

}  // namespace window
