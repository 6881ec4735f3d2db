// The window frontend's entry, for the launcher's table (frontends/app/frontends.cpp). A build
// without SDL2 has the same entry (no_window.cpp), which says there is no window.
#pragma once

#include "frontends/common/frontend.h"

namespace window {

// A display to open a window on, and SDL2 to open it with.
bool display_available();
int run(const kit::Settings& s);

}  // namespace window
