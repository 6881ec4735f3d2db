// What a frontend can record of the machine: the displayed frame as a PNG, and the machine's
// state as one JSON object. Files are written as hostio/files.h writes every file: through a
// fresh temporary renamed into place, never through anything planted at the name.
#pragma once

#include <optional>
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

// What a host may record of the reader's machine: the hardware's state, and what the services
// keep (filled by the launcher, frontends/app/run_reader.h). Plain data.
struct ReaderState {
  pc::MachineState machine;
  bool exited = false;  // the program ended, with exit_code
  std::optional<pc::u8> exit_code;
  pc::u8 video_mode = 0;  // the BIOS's current video mode
  pc::u8 cursor_row = 0, cursor_col = 0;
  bool timer_vector_original = false;  // INT 08h leads to the BIOS's own handler
  pc::u32 bios_ticks = 0;              // the BIOS's tick count
};

// The machine's state, and the screen `screen` shows as text: `screen_text`, one string of 80
// characters a row (the character each cell shows, in Unicode; a space where none matched), and
// `screen_colours`, each cell's foreground colour index (null where no character matched).
std::string state_json(const ReaderState& s, const pc::Frame& screen);

}  // namespace frontend
