// The virtual PC's own 8x16 character set, drawn in platform/rom_font.txt and compiled into the
// ROM image by the build.
#pragma once

extern const unsigned char kRomFont8x16[4096];
