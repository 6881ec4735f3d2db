// A build without SDL2: the terminal is there, the window is not.
#include <cstdio>

#include "frontends/window/window.h"

namespace window {

bool display_available(std::string& why) {
  why = "no window in this build";
  return false;
}

int run(const kit::Settings&) {
  std::fputs("zurg: this build has no window (SDL2 was not found when it was built); use --terminal or --headless\n",
             stderr);
  return 1;
}

}  // namespace window
