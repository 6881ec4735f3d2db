// What the reader shows, as text, read off the screen (frontends/common/screen_text.h) at the
// places where the reader draws it (program/layout.h: the menu's list on rows 8-17 with its help on
// rows 23-24; an article's header fields on row 6, its window on rows 8-27 and its hints on rows
// 28-29): for the web page's text layer and its announcements. The logo and the scroller above
// row 6 are never read as part of either. This is the launcher's piece because it knows where the
// program draws; nothing here looks into the program's memory.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pc/frame.h"

namespace frontend {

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

}  // namespace frontend
