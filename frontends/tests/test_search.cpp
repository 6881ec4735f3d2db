// The search through the issue as shown: case folding of the PC's letters against typed
// Unicode, the order through the articles and round again, and queries that find nothing.
#include <gtest/gtest.h>

#include "frontends/app/search.h"

namespace {

using launcher::Match;
using launcher::Search;

std::string line(std::string bytes) { return bytes + std::string(80 - bytes.size(), ' '); }

// Three small articles; the third in the PC's own accented and Greek letters (82h e acute, 90h E
// acute, E4h capital sigma).
std::vector<launcher::ShownArticle> fixture() {
  return {
      {"A", "a", {line("Hello World"), line(""), line("a hello again")}},
      {"B", "b", {line("nothing here")}},
      {"C", "c", {line("Caf\x82 CAF\x90"), line("\xE4 sum")}},
  };
}

TEST(Search, FindsAsShownThroughTheArticlesAndRoundAgain) {
  const Search s(fixture());
  struct Case {
    const char* query;
    Match after;
    std::optional<Match> want;
  };
  const Case kCases[] = {
      {"hello", {0, 0, -1, 0}, Match{0, 0, 0, 5}},   // the top line itself counts at first
      {"HeLLo", {0, 0, 0, 5}, Match{0, 2, 2, 5}},    // the next, either case
      {"hello", {0, 2, 2, 5}, Match{0, 0, 0, 5}},    // round again past the last article
      {"caf\u00e9", {1, 0, -1, 0}, Match{2, 0, 0, 4}},  // typed Unicode against the PC's bytes
      {"CAF\u00c9", {2, 0, 0, 4}, Match{2, 0, 5, 4}},
      {"\u03c3 s", {0, 0, -1, 0}, Match{2, 1, 0, 3}},   // small sigma finds the capital
      {"world", {0, 0, 6, 5}, Match{0, 0, 6, 5}},    // the only match: found again, round
      {"here", {2, 1, -1, 0}, Match{1, 0, 8, 4}},    // from the last article on to the second
      {"zebra", {0, 0, -1, 0}, std::nullopt},
      {"", {0, 0, -1, 0}, std::nullopt},
      {"\xff", {0, 0, -1, 0}, std::nullopt},         // not UTF-8
      {"hello world and more", {0, 0, -1, 0}, std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(s.next(c.query, c.after), c.want) << c.query;
}

TEST(Search, BeginsWhereTheReaderIs) {
  using launcher::Place;
  EXPECT_EQ(Search::from({Place::Kind::menu, 4, 0}), (Match{4, 0, -1, 0}));
  EXPECT_EQ(Search::from({Place::Kind::article, 2, 37}), (Match{2, 37, -1, 0}));
  // A match on the article's last page brings that page, with the match on its row.
  const Search s;
  const launcher::Navigator nav;
  const int last = nav.last_top(0);
  EXPECT_EQ(s.place_of({0, last + 5, 0, 1}, nav), (Place{Place::Kind::article, 0, last}));
  EXPECT_EQ(s.place_of({0, 3, 0, 1}, nav), (Place{Place::Kind::article, 0, 3}));
}

}  // namespace
