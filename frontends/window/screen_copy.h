// What the window's copy key puts on the clipboard: the text the reader shows, read off the
// screen's cells (the characters the machine matched), as UTF-8 lines without trailing spaces.
#pragma once

#include <string>

#include "pc/frame.h"

namespace window {

// In an article, its 20 visible lines; in the menu, the list of articles, without the screen's
// margin (launcher::reader_screen() says where they are). The viewer is told from the menu by
// frontend::read_view, as the text layer tells them. Empty in the text mode.
std::string visible_text(const pc::Frame& f);

}  // namespace window
