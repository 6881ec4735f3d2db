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

}  // namespace picture
