// The screen as text, read off the characters the machine found in its cells (pc/frame.h): for
// scripts (the state JSON's screen_text), for the page's text layer and for anything that copies
// the reader's text. Nothing here looks into the program's memory: what is read is what the
// screen shows, at the places where the reader draws it (the menu's list on rows 8-17 with its
// help on rows 23-24; an article's header fields on row 6, its window on rows 8-27 and its hints
// on rows 28-29). The logo and the scroller above row 6 are never read as part of either.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "pc/frame.h"

namespace frontend {

// Row `row` of the screen as UTF-8: each cell's character, a space where none matched.
std::string screen_row(const pc::Frame& f, int row);
// Columns [from, to) of a row, the spaces at its end left off.
std::string screen_span(const pc::Frame& f, int row, int from, int to);

// What the reader shows, as text.
struct ReaderView {
  enum class Kind { none, menu, article };
  Kind kind = Kind::none;

  // The menu: the ten entries and the highlighted one (-1 when none is).
  struct Entry {
    std::string title, byline;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;
  int selected = -1;

  // An article: its header fields, the 20 lines of the window, and the note a failed save leaves
  // at row 28 (empty when there is none).
  std::string title, byline;
  std::array<std::string, 20> lines;
  std::string status;

  bool operator==(const ReaderView&) const = default;
};

ReaderView read_view(const pc::Frame& f);

// What a screen reader should hear when the view goes from `before` to `now` (empty: nothing):
// the highlighted entry when the menu's highlight moves; an article's header and its 20 lines
// when it opens or moves by a page; only the lines that came into view when it scrolls by fewer
// than 20; a save's failure note when it appears. Lines are separated by '\n'; blank lines are
// left out.
std::string announcement(const ReaderView& before, const ReaderView& now);

// A UTF-8 string as a JSON string, quotes included.
std::string json_quote(std::string_view utf8);

}  // namespace frontend
