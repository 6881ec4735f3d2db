// Where the machine's picture goes in a window of a given size: always in the monitor's 4:3
// proportion (the text mode's 640x400 stretched to it, as a monitor shows it), at the largest
// whole multiple of 640x480 that fits or at a fixed one, centred on black; a window smaller
// than 640x480 gets the largest 4:3 rectangle that fits.
#pragma once

#include <algorithm>

namespace window {

struct View {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const View&) const = default;
};

inline View fit_view(int win_w, int win_h, int fixed_scale) {
  View v;
  int s = fixed_scale;
  if (s <= 0 || 640 * s > win_w || 480 * s > win_h) s = std::min(win_w / 640, win_h / 480);
  if (s >= 1) {
    v.w = 640 * s;
    v.h = 480 * s;
  } else if (win_w * 3 <= win_h * 4) {
    v.w = std::max(win_w, 4);
    v.h = std::max(v.w * 3 / 4, 3);
  } else {
    v.h = std::max(win_h, 3);
    v.w = std::max(v.h * 4 / 3, 4);
  }
  v.x = (win_w - v.w) / 2;
  v.y = (win_h - v.h) / 2;
  return v;
}

// The largest whole scale whose window fits in a usable area of the desktop, at least 1.
inline int initial_scale(int usable_w, int usable_h) {
  // Leave room for the window's frame and title.
  return std::max(1, std::min(usable_w / 640, (usable_h - 40) / 480));
}

}  // namespace window
