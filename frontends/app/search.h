// Finding words in the issue, as the reader shows it: the ten articles laid out by the reader's
// own formatter (export.h), each cell's character of the PC character set compared with the
// Unicode that was typed, letters of either case alike (A-Z, the accented Latin letters and the
// Greek capitals the PC has). A match lies within one line of the window, as the text is shown.
// No host API: every host's search prompt uses this one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/app/export.h"
#include "frontends/app/navigator.h"

namespace launcher {

struct Match {
  int article = 0, line = 0;   // line: 0-based, of the article as laid out
  int column = 0, length = 0;  // the cells matched on that line
  bool operator==(const Match&) const = default;
};

class Search {
 public:
  explicit Search(const std::vector<ShownArticle>& articles = shown_articles());

  // The first match of `query` (UTF-8) after `after`, going on through the articles in order and
  // round again from article 0, back to `after` itself at the last. Empty when the query is
  // empty, is not UTF-8 or is nowhere.
  std::optional<Match> next(std::string_view query, const Match& after) const;

  // Where a search from a place begins: a match on the window's top line counts (a column before
  // the first); from the menu, the highlighted article's first line.
  static Match from(const Place& p);

  // The article's title, as its header shows it.
  const std::string& title(int article) const { return titles_.at(static_cast<size_t>(article)); }

  // The place that shows a match with its line at the top (the last page for a line on it).
  Place place_of(const Match& m, const Navigator& nav) const;

 private:
  std::vector<std::vector<std::vector<char32_t>>> lines_;  // folded, a character a cell
  std::vector<std::string> titles_;
};

// Letters of either case as one: the small letter.
char32_t fold_case(char32_t c);
// UTF-8 as code points; empty when it is not UTF-8.
std::optional<std::u32string> decode_utf8(std::string_view s);

}  // namespace launcher
