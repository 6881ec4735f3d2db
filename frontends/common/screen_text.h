// The screen as text, read off the characters the machine found in its cells (pc/frame.h): for
// scripts (the state JSON's screen_text) and for what reads the reader's text (the launcher's
// reader_view.h). Nothing here looks into the program's memory: what is read is what the screen
// shows.
#pragma once

#include <string>
#include <string_view>

#include "pc/frame.h"

namespace frontend {

// Row `row` of the screen as UTF-8: each cell's character, a space where none matched.
std::string screen_row(const pc::Frame& f, int row);
// Columns [from, to) of a row, the spaces at its end left off.
std::string screen_span(const pc::Frame& f, int row, int from, int to);

// A UTF-8 string as a JSON string, quotes included.
std::string json_quote(std::string_view utf8);

}  // namespace frontend
