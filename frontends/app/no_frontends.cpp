// Stand-ins for a build without the window and the terminal: each says so and exits with 1.
#include <cstdio>

#include "frontends/app/launcher.h"

namespace launcher {

bool display_available() { return false; }

int run_window(const Settings&) {
  std::fputs("zurg: this build has no window frontend; use --headless\n", stderr);
  return 1;
}

int run_terminal(const Settings&) {
  std::fputs("zurg: this build has no terminal frontend; use --headless\n", stderr);
  return 1;
}

}  // namespace launcher
