// The navigator on the real program: from several starting screens, each target reached exactly
// (the program's own variables say so) with the fewest keys, typed in steps the BIOS keyboard
// buffer can take.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "frontends/app/navigator.h"
#include "tests/harness.h"

namespace {

using launcher::Navigator;
using launcher::Place;
using launcher::Target;

struct Reached {
  bool arrived = false;
  int keys = 0, steps = 0, largest_step = 0;
  int selected = -1, top = -1;
  bool in_viewer = false;
};

// Types `start` by hand, then lets the navigator take the reader to `t`.
Reached navigate(const std::string& start, Target t) {
  static const Navigator proto;
  Navigator nav = proto;
  test::Pc pc;
  Reached r;
  pc.keys(start);
  pc.then([&](test::Pc&) { nav.go(t); });
  std::function<void(test::Pc&)> drive = [&](test::Pc& p) {
    auto& c = p.sys.machine.console();
    const auto s = nav.step(frontend::read_view(c.frame()));
    if (s.arrived) {
      r.arrived = true;
      r.selected = p.selected();
      r.top = p.top_line();
      r.in_viewer = p.text_at(28, 56, 14) == "ESCape to exit";
      return;
    }
    if (s.keys.empty() || r.steps > 20) return;  // stuck: the run ends with arrived false
    ++r.steps;
    r.keys += static_cast<int>(s.keys.size());
    r.largest_step = std::max(r.largest_step, static_cast<int>(s.keys.size()));
    for (const auto& k : s.keys) c.type(k);
    p.steps.push_front(drive);
  };
  pc.then(drive);
  pc.run();
  return r;
}

int line_count(int article) {
  return static_cast<int>(launcher::shown_articles()[static_cast<size_t>(article)].lines.size());
}

TEST(Navigator, ReachesEachTargetWithTheFewestKeys) {
  // The routes below assume articles long enough that no shorter way exists (End is no short cut
  // for a target near the start).
  ASSERT_GE(line_count(1), 450);
  for (int a : {2, 5, 8}) ASSERT_GE(line_count(a), 100);
  const int last2 = line_count(2) - 20;
  struct Case {
    const char* what;
    const char* start;
    Target target;
    int keys;
  };
  const Case kCases[] = {
      {"the menu's first entry", "", {0, 1}, 1},                          // Enter
      {"down the menu", "", {3, 1}, 4},                                   // Down x3, Enter
      {"up from the menu's end", "", {7, 1}, 4},                          // End, Up, Up, Enter
      {"a line in a far entry", "", {7, 41}, 6},                          // End, Up, Up, Enter, PgDn x2
      {"from a highlight moved", "Down Down Down Down Down", {4, 1}, 2},  // Up, Enter
      {"pages and lines", "Down Down Enter", {2, 45}, 6},                 // PgDn x2, Down x4
      {"past the end", "Down Down Enter", {2, INT_MAX}, 1},               // End
      {"near the end", "Down Down Enter", {2, last2 - 1}, 3},             // End, Up, Up
      {"back to the top", "Down Down Enter End", {2, 1}, 1},              // Home
      {"the next article", "Down Down Enter PgDn", {3, 1}, 1},            // Right
      {"a far article", "Down Down Enter", {9, 1}, 3},                    // Esc, End, Enter
      {"next articles, a page in", "Down Down Enter", {5, 21}, 4},        // Right x3, PgDn
      {"a page up then lines",
       "Enter Right Down Down Down Down Down Down Down Down Down Down Down Down Down Down "
       "Down Down Down",
       {1, 31},
       8},  // PgDn, Up x7
      {"already there", "End Up Enter PgDn PgDn", {8, 41}, 0},
      {"more than a buffer holds", "Enter Right", {1, 211}, 20},  // PgDn x10, Down x10
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Reached r = navigate(c.start, c.target);
    ASSERT_TRUE(r.arrived);
    EXPECT_TRUE(r.in_viewer);
    EXPECT_EQ(r.selected, c.target.article);
    EXPECT_EQ(r.top, std::min(c.target.line - 1, line_count(c.target.article) - 20));
    EXPECT_EQ(r.keys, c.keys);
    EXPECT_LE(r.largest_step, Navigator::kBufferKeys);
    EXPECT_EQ(r.steps, (c.keys + Navigator::kBufferKeys - 1) / Navigator::kBufferKeys);
  }
}

// What the screen shows is read back as the place the program's own variables hold: every page
// of every article (a line off the page grid too), and the menu's highlight, so that no glyph the
// screen cannot tell apart and no line laid out otherwise than the formatter does goes unseen.
TEST(Navigator, ReadsEveryPageOfEveryArticleOffTheScreen) {
  const Navigator nav;
  test::Pc pc;
  int checked = 0;
  auto expect_here = [&](test::Pc& p, Place want) {
    const Place got = nav.where(frontend::read_view(p.sys.machine.console().frame()));
    EXPECT_EQ(got, want) << "article " << want.article << " top " << want.top;
    ++checked;
  };
  for (int a = 0; a < 10; ++a) {
    pc.then([&, a](test::Pc& p) { expect_here(p, {Place::Kind::menu, a, 0}); });
    pc.key("Enter");
    const int pages = (line_count(a) - 20) / 20 + 1;
    for (int k = 0; k <= pages; ++k) {
      pc.then([&, a](test::Pc& p) { expect_here(p, {Place::Kind::article, a, p.top_line()}); });
      pc.key(k == 0 ? "Down" : "PgDn");
    }
    pc.then([&, a](test::Pc& p) { expect_here(p, {Place::Kind::article, a, p.top_line()}); });
    pc.keys("Esc Down");
  }
  pc.run();
  EXPECT_GT(checked, 100);
}

TEST(Navigator, ReadsTheTargetsOfLinks) {
  struct Case {
    const char* text;
    std::optional<Target> want;
  };
  const Case kCases[] = {
      {"3", Target{3, 1}},
      {"7:41", Target{7, 41}},
      {"0:1", Target{0, 1}},
      {"3:99999", Target{3, 99999}},
      {"3:99999999999999", Target{3, INT_MAX}},
      {"x", std::nullopt},
      {"12", std::nullopt},
      {"3:0", std::nullopt},
      {"3:", std::nullopt},
      {"3:-2", std::nullopt},
      {"3:+2", std::nullopt},
      {"", std::nullopt},
      {"3:4x", std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(launcher::parse_target(c.text), c.want) << c.text;
}

}  // namespace
