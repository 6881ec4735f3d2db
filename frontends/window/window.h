// The window frontend's entry, for the launcher's table (frontends/app/frontends.cpp). A build
// without SDL2 has the same entry (no_window.cpp), which says there is no window.
#pragma once

#include <string>

#include "frontends/common/frontend.h"

namespace window {

// A display that answers, to open a window on, and SDL2 to open it with; `why`: what is missing.
bool display_available(std::string& why);
int run(const kit::Settings& s);

}  // namespace window
