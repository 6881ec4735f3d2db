// The program's icon: its logo as the machine draws it on the menu screen, on a transparent
// square. Used for the window's own icon and, at build time, for the installed icon files.
#pragma once

#include <array>
#include <vector>

#include "pc/types.h"

namespace window {

// Where the program draws its 136x50 logo on the 640x480 screen.
inline constexpr int kLogoX = 101, kLogoY = 24, kLogoW = 136, kLogoH = 50;

// A size x size icon, 0xAARRGGBB a pixel, from a 640-pixel-wide frame of colour indices; colour
// 0 (the screen's black) is transparent.
std::vector<pc::u32> logo_icon(const pc::u8* indices, const std::array<pc::u32, 16>& palette, int size);

}  // namespace window
