#include "frontends/common/scaler.h"

#include <algorithm>

namespace picture {

View fit(int area_w, int area_h, int whole_scale) {
  View v;
  const int whole = std::min(area_w / 640, area_h / 480);
  if (whole_scale > 0 && whole >= 1) {
    const int s = std::min(whole, whole_scale);
    v.w = 640 * s;
    v.h = 480 * s;
  } else if (area_w * 3 <= area_h * 4) {
    // Limited by the width: a width divisible by 4 keeps 4:3 exact.
    v.w = std::max(area_w / 4 * 4, 4);
    v.h = v.w / 4 * 3;
  } else {
    v.h = std::max(area_h / 3 * 3, 3);
    v.w = v.h / 3 * 4;
  }
  v.x = (area_w - v.w) / 2;
  v.y = (area_h - v.h) / 2;
  return v;
}

std::vector<Tap> taps(int src, int dest) {
  std::vector<Tap> out(static_cast<size_t>(dest));
  // Host pixel d covers [d*src, (d+1)*src) in units of 1/dest of a picture pixel.
  for (int d = 0; d < dest; ++d) {
    const long long a = static_cast<long long>(d) * src, b = a + src;
    const int s = static_cast<int>(a / dest);
    const long long edge = static_cast<long long>(s + 1) * dest;
    Tap t{s, 0};
    if (b > edge && s + 1 < src) t.next = static_cast<int>((b - edge) * kWhole / src);
    out[static_cast<size_t>(d)] = t;
  }
  return out;
}

Range dest_range(int src_first, int src_last, int src, int dest) {
  const long long a = static_cast<long long>(src_first) * dest, b = static_cast<long long>(src_last) * dest;
  Range r;
  r.first = static_cast<int>(a / src);
  r.last = static_cast<int>(std::min<long long>((b + src - 1) / src, dest));
  return r;
}

std::vector<int> scanlines(int src, int dest) {
  // The gap: the lower 40% of each picture row, at 55% brightness. Each host row's level is the
  // mean over 16 points of it.
  constexpr double kGapFrom = 0.6, kGapLevel = 0.55;
  constexpr int kPoints = 16;
  std::vector<int> out(static_cast<size_t>(dest));
  for (int d = 0; d < dest; ++d) {
    double level = 0;
    for (int p = 0; p < kPoints; ++p) {
      const double y = (d + (p + 0.5) / kPoints) * src / dest;
      level += (y - static_cast<int>(y)) >= kGapFrom ? kGapLevel : 1.0;
    }
    out[static_cast<size_t>(d)] = static_cast<int>(level / kPoints * kWhole + 0.5);
  }
  return out;
}

void SharpScaler::set(int src_w, int src_h, int dest_w, int dest_h, bool crt) {
  src_w_ = src_w;
  src_h_ = src_h;
  dest_w_ = dest_w;
  dest_h_ = dest_h;
  tx_ = taps(src_w, dest_w);
  ty_ = taps(src_h, dest_h);
  level_ = crt ? scanlines(src_h, dest_h) : std::vector<int>(static_cast<size_t>(dest_h), kWhole);
  upper_.assign(static_cast<size_t>(dest_w), 0);
  lower_.assign(static_cast<size_t>(dest_w), 0);
}

void SharpScaler::line(const std::uint8_t* row, const std::uint32_t (&rgb)[16], int dx0, int dx1,
                       std::vector<std::uint32_t>& into) const {
  for (int dx = dx0; dx < dx1; ++dx) {
    const Tap t = tx_[static_cast<size_t>(dx)];
    const std::uint32_t a = rgb[row[t.src] & 15];
    into[static_cast<size_t>(dx)] = t.next ? mix(a, rgb[row[t.src + 1] & 15], t.next) : a;
  }
}

SharpScaler::Rect SharpScaler::draw(const std::uint8_t* indices, const std::uint32_t (&rgb)[16], int x0, int x1, int y0,
                                    int y1, std::uint32_t* dest, std::size_t stride) {
  const Range xs = dest_range(x0, x1, src_w_, dest_w_), ys = dest_range(y0, y1, src_h_, dest_h_);
  if (xs.last <= xs.first || ys.last <= ys.first) return {};
  Tap prev{-1, 0};
  int prev_level = -1;
  for (int dy = ys.first; dy < ys.last; ++dy) {
    const Tap t = ty_[static_cast<size_t>(dy)];
    const int level = level_[static_cast<size_t>(dy)];
    std::uint32_t* out = dest + static_cast<size_t>(dy) * stride;
    if (t == prev && level == prev_level) {
      // The same picture rows in the same shares as the row above: a copy of it.
      std::copy(out - stride + xs.first, out - stride + xs.last, out + xs.first);
      continue;
    }
    if (t.src != prev.src)
      line(indices + static_cast<size_t>(t.src) * static_cast<size_t>(src_w_), rgb, xs.first, xs.last, upper_);
    if (t.next)
      line(indices + static_cast<size_t>(t.src + 1) * static_cast<size_t>(src_w_), rgb, xs.first, xs.last, lower_);
    prev = t;
    prev_level = level;
    for (int dx = xs.first; dx < xs.last; ++dx) {
      std::uint32_t c = upper_[static_cast<size_t>(dx)];
      if (t.next) c = mix(c, lower_[static_cast<size_t>(dx)], t.next);
      out[dx] = dim(c, level);
    }
  }
  return {xs.first, ys.first, xs.last - xs.first, ys.last - ys.first};
}

}  // namespace picture
