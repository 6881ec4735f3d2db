// The program's icon: the first letter of its logo alone, in the colours the machine draws it
// in on the menu screen, filling a dark rounded square, so that it reads at 16 pixels as well as
// at 256. Used for the window's own icon and, at build time, for the installed icon files.
#pragma once

#include <array>
#include <vector>

#include "pc/types.h"

namespace window {

// A size x size icon, 0xAARRGGBB a pixel, from the logo in a 640-pixel-wide frame of colour
// indices (where the launcher says the reader draws it; colour 0 is the logo's background);
// outside the rounded corners transparent.
std::vector<pc::u32> logo_icon(const pc::u8* indices, const std::array<pc::u32, 16>& palette, int size);

}  // namespace window
