// The search through the issue as shown: case folding of the PC's letters against typed
// Unicode, the order through the articles and round again, and queries that find nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "frontends/app/search_prompt.h"
#include "tests/harness.h"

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
      {"hello", {0, 0, -1, 0}, Match{0, 0, 0, 5}},      // the top line itself counts at first
      {"HeLLo", {0, 0, 0, 5}, Match{0, 2, 2, 5}},       // the next, either case
      {"hello", {0, 2, 2, 5}, Match{0, 0, 0, 5}},       // round again past the last article
      {"caf\u00e9", {1, 0, -1, 0}, Match{2, 0, 0, 4}},  // typed Unicode against the PC's bytes
      {"CAF\u00c9", {2, 0, 0, 4}, Match{2, 0, 5, 4}},
      {"\u03c3 s", {0, 0, -1, 0}, Match{2, 1, 0, 3}},  // small sigma finds the capital
      {"world", {0, 0, 6, 5}, Match{0, 0, 6, 5}},      // the only match: found again, round
      {"here", {2, 1, -1, 0}, Match{1, 0, 8, 4}},      // from the last article on to the second
      {"zebra", {0, 0, -1, 0}, std::nullopt},
      {"", {0, 0, -1, 0}, std::nullopt},
      {"\xff", {0, 0, -1, 0}, std::nullopt},  // not UTF-8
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

namespace {

// The prompt on the real program: a word taken from an article's text, typed in capitals, found
// from the menu and brought to the top; the screen shows it in the marked cells.
TEST(SearchPrompt, FindsAWordBringsItsLineUpAndMarksIt) {
  const auto& articles = launcher::shown_articles();
  // The longest word of the first line from line 40 on that has one of four letters or more.
  std::string word;
  int source_line = 40;
  for (; word.size() < 4 && source_line < static_cast<int>(articles[4].lines.size()); ++source_line) {
    std::string w;
    word.clear();
    for (const char ch : articles[4].lines[static_cast<size_t>(source_line)] + " ") {
      if (std::isalpha(static_cast<unsigned char>(ch))) w += ch;
      else {
        if (w.size() > word.size()) word = w;
        w.clear();
      }
    }
  }
  --source_line;
  ASSERT_GE(word.size(), 4u);
  std::string typed;
  for (const char ch : word) typed += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));

  const launcher::Search search;
  launcher::SearchPrompt prompt(search);
  launcher::Navigator nav;
  overlay::Overlay o;
  test::Pc pc;
  pc.keys("Down Down Down Down");  // the menu, entry 4
  std::string shown_at_mark, line_after;
  int selected = -1, top = -1;
  bool arrived = false;
  pc.then([&](test::Pc& p) {
    nav.step(frontend::read_view(p.sys.machine.console().frame()));
    prompt.start(o);
    prompt.type(typed, o);
    prompt.enter(nav, o);
    line_after = prompt.line();
  });
  std::function<void(test::Pc&)> drive = [&](test::Pc& p) {
    auto& c = p.sys.machine.console();
    const auto s = nav.step(frontend::read_view(c.frame()));
    prompt.after_step(s, o);
    if (s.arrived) {
      arrived = true;
      selected = p.selected();
      top = p.top_line();
      ASSERT_EQ(o.marks().size(), 1u);
      const auto m = o.marks()[0];
      shown_at_mark = p.text_at(m.row, m.col, m.length);
      return;
    }
    if (s.keys.empty()) return;
    for (const auto& k : s.keys) c.type(k);
    p.steps.push_front(drive);
  };
  pc.then(drive);
  pc.run();
  ASSERT_TRUE(arrived);
  EXPECT_EQ(selected, 4);
  EXPECT_LE(top, source_line);
  EXPECT_EQ(shown_at_mark.size(), word.size());
  for (size_t i = 0; i < word.size() && i < shown_at_mark.size(); ++i)
    EXPECT_EQ(std::tolower(static_cast<unsigned char>(shown_at_mark[i])),
              std::tolower(static_cast<unsigned char>(word[i])));
  EXPECT_NE(line_after.find(", line " + std::to_string(top + 1)), std::string::npos) << line_after;

  prompt.type("zqxjv", o);
  prompt.enter(nav, o);
  EXPECT_EQ(prompt.line(), "find: " + typed + "zqxjv   (not found)");
  EXPECT_TRUE(o.marks().empty());
  ASSERT_TRUE(o.find(launcher::SearchPrompt::kBox));
  EXPECT_EQ(o.find(launcher::SearchPrompt::kBox)->lines[0], prompt.line());
  prompt.close(o, nav);
  EXPECT_TRUE(o.empty());
}

}  // namespace
