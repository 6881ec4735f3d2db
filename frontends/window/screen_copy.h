// What the window's copy key puts on the clipboard: the text the reader shows, read off the
// screen's cells (the characters the machine matched), as UTF-8 lines without trailing spaces.
#pragma once

#include <string>

#include "pc/frame.h"

namespace window {

// In an article, its 20 visible lines (rows 8-27); in the menu, the list of articles (rows
// 8-17, without the screen's margin). The viewer is told from the menu by its hints on row 29.
// Empty in the text mode.
std::string visible_text(const pc::Frame& f);

}  // namespace window
