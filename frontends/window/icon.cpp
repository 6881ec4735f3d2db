#include "frontends/window/icon.h"

#include <cstddef>

#include "frontends/app/run_reader.h"

namespace window {

std::vector<pc::u32> logo_icon(const pc::u8* indices, const std::array<pc::u32, 16>& palette, int size) {
  std::vector<pc::u32> out(static_cast<std::size_t>(size * size), 0);
  const launcher::Rect logo = launcher::reader_logo();
  const int logo_x = logo.x, logo_y = logo.y, logo_w = logo.w, logo_h = logo.h;
  // The logo's width fills the icon; it sits in the middle of the height. Each icon pixel
  // averages the logo pixels it covers (area sampling, in 1/16 steps).
  const int draw_h = size * logo_h / logo_w;
  const int top = (size - draw_h) / 2;
  constexpr int kSub = 4;
  for (int y = 0; y < draw_h; ++y)
    for (int x = 0; x < size; ++x) {
      unsigned r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const int lx = (x * kSub + sx) * logo_w / (size * kSub);
          const int ly = (y * kSub + sy) * logo_h / (draw_h * kSub);
          const pc::u8 i = indices[(logo_y + ly) * 640 + logo_x + lx] & 15;
          if (i == 0) continue;
          const pc::u32 c = palette[i];
          r += (c >> 16) & 0xFF;
          g += (c >> 8) & 0xFF;
          b += c & 0xFF;
          ++a;
        }
      if (!a) continue;
      const pc::u32 alpha = a * 255 / (kSub * kSub);
      out[static_cast<std::size_t>((top + y) * size + x)] = (alpha << 24) | ((r / a) << 16) | ((g / a) << 8) | (b / a);
    }
  return out;
}

}  // namespace window
