// What a frontend can record of the machine: the displayed frame as a PNG, and the machine's
// state as one JSON object. Files are written as hostio/files.h writes every file: through a
// fresh temporary renamed into place, never through anything planted at the name.
#pragma once

#include <string>
#include <vector>

#include "hostio/files.h"
#include "pc/host.h"

namespace frontend {

struct Rgb {
  int width = 0, height = 0;
  std::vector<pc::u32> pixels;  // 0xRRGGBB
};

// The frame as the monitor shows it: each pixel's colour index through the 16 colours in effect.
Rgb displayed_frame(const pc::Frame& f);

// Both return false (and set `error`, one line naming the file) when the file cannot be written.
bool write_png(const std::string& path, const Rgb& frame, std::string& error,
               hostio::Existing existing = hostio::Existing::replace);
bool write_text_file(const std::string& path, const std::string& text, std::string& error);

// The machine's state, and the screen `screen` shows as text: `screen_text`, one string of 80
// characters a row (the character each cell shows, in Unicode; a space where none matched), and
// `screen_colours`, each cell's foreground colour index (null where no character matched).
std::string state_json(const pc::MachineState& s, const pc::Frame& screen);

}  // namespace frontend
