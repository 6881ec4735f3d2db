// What the launcher hands an interactive frontend, and the frontends it can start.
#pragma once

#include "frontends/app/run_reader.h"

namespace launcher {

struct Settings {
  SystemConfig config;
  bool mute = false;
  bool fullscreen = false;
  bool still = false;  // terminal: no scroller and no pulse
  int scale = 0;  // 0: the largest whole multiple that fits
};

bool display_available();
// Each returns the process's exit status: the program's exit code, 0 when the machine was
// switched off, 1 when the frontend cannot start (the reason on standard error).
int run_window(const Settings& s);
int run_terminal(const Settings& s);

}  // namespace launcher
