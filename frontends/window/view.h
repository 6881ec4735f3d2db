// Where the machine's picture goes in the window (picture::fit: the monitor's 4:3, as large as the
// window allows, at any fraction unless --scale asks for whole multiples; full screen always fills
// the display's height or width), and the window's size when it opens.
#pragma once

#include <algorithm>

#include "frontends/common/scaler.h"

namespace window {

using picture::View;

// The window's first size, in a usable area of the desktop: never larger than that area, less
// room for the title. By default the largest 4:3 size that fits inside the window's frame too;
// --scale N (`scale`): N times the picture where that fits, else the largest whole multiple that
// does (the frame's border may then reach past the display's edge by its width), and where not
// even 1 fits, the largest 4:3 size.
inline View initial_size(int usable_w, int usable_h, int scale) {
  constexpr int kFrameW = 16, kFrameH = 40;
  return picture::fit(std::max(usable_w - (scale > 0 ? 0 : kFrameW), 4), std::max(usable_h - kFrameH, 3), scale);
}

}  // namespace window
