// The pointer mapping on the reader's real screens: what taps, drags, flicks, swipes and the
// wheel ask the navigator for, and the keys the help and hint rows name.
#include <gtest/gtest.h>

#include <functional>

#include "frontends/app/pointer.h"
#include "tests/harness.h"

namespace {

using launcher::Navigator;
using launcher::Place;
using launcher::PointerEvent;
using launcher::PointerMapping;
using K = PointerEvent::Kind;

// Runs the reader to the screen `keys` lead to and calls `check` with it.
void on_screen(const std::string& keys, const std::function<void(const pc::Frame&)>& check) {
  test::Pc pc;
  pc.keys(keys);
  pc.then([&](test::Pc& p) { check(p.sys.machine.console().frame()); });
  pc.run();
}

// A gesture: positions in machine pixels, `ms_apart` between them, pressed at the first and
// released at the last.
struct Gesture {
  std::vector<std::pair<double, double>> at;
  double ms_apart = 50;
};

std::optional<pc::KeyToken> play(const Gesture& g, const pc::Frame& f, Navigator& nav) {
  PointerMapping m;
  std::optional<pc::KeyToken> key;
  for (size_t i = 0; i < g.at.size(); ++i) {
    const K kind = i == 0 ? K::press : i + 1 == g.at.size() ? K::release : K::move;
    key = m.feed({kind, g.at[i].first, g.at[i].second, static_cast<double>(i) * g.ms_apart, 0}, f, nav);
  }
  return key;
}

const Place kNone{};
Place article(int a, int top) { return {Place::Kind::article, a, top}; }

TEST(Pointer, GesturesInAnArticle) {
  // Article 2 with line 40 at the top.
  on_screen("Down Down Enter PgDn PgDn", [](const pc::Frame& f) {
    struct Case {
      const char* what;
      Gesture g;
      Place goal;
    };
    const Case kCases[] = {
        {"a drag up by three and a half cells", {{{300, 300}, {300, 280}, {300, 260}, {300, 244}}}, article(2, 43)},
        {"a drag down by two cells", {{{300, 200}, {300, 220}, {300, 233}}}, article(2, 38)},
        {"a drag down and back up", {{{300, 200}, {300, 250}, {300, 200}}}, article(2, 40)},
        {"a flick up: two lines and a page", {{{300, 300}, {300, 280}, {300, 260}}, 20}, article(2, 62)},
        {"a flick down", {{{300, 200}, {300, 220}, {300, 240}}, 20}, article(2, 18)},
        {"a swipe to the left", {{{500, 300}, {450, 305}, {400, 302}}}, article(3, 0)},
        {"a swipe to the right", {{{100, 300}, {200, 296}}}, article(1, 0)},
        {"too short for a swipe", {{{300, 300}, {340, 302}}}, kNone},
        {"a tap in the text", {{{300, 300}, {303, 302}}}, kNone},
    };
    for (const auto& c : kCases) {
      Navigator nav;
      nav.step(frontend::read_view(f));
      ASSERT_EQ(nav.seen(), article(2, 40));
      EXPECT_FALSE(play(c.g, f, nav)) << c.what;
      EXPECT_EQ(nav.goal().value_or(kNone), c.goal) << c.what;
    }
    for (const auto& [notches, top] : {std::pair{2, 46}, {-3, 31}, {-100, 0}}) {
      Navigator nav;
      nav.step(frontend::read_view(f));
      PointerMapping m;
      m.feed({K::wheel, 0, 0, 0, notches}, f, nav);
      EXPECT_EQ(nav.goal().value_or(kNone), article(2, top)) << notches << " notches";
    }
  });
}

TEST(Pointer, TapsInTheMenu) {
  on_screen("", [](const pc::Frame& f) {
    struct Case {
      double x, y;
      Place goal;
    };
    const Case kCases[] = {
        {60, 12 * 16 + 3, article(4, 0)},   // the fifth entry's title
        {500, 8 * 16 + 15, article(0, 0)},  // the first entry's byline
        {300, 19 * 16 + 8, kNone},          // below the list
        {300, 2 * 16 + 8, kNone},           // the logo's row
    };
    for (const auto& c : kCases) {
      Navigator nav;
      nav.step(frontend::read_view(f));
      EXPECT_FALSE(play({{{c.x, c.y}, {c.x + 2, c.y - 1}}}, f, nav));
      EXPECT_EQ(nav.goal().value_or(kNone), c.goal) << c.x << "," << c.y;
    }
    Navigator nav;
    nav.step(frontend::read_view(f));
    PointerMapping m;
    m.feed({K::wheel, 0, 0, 0, 4}, f, nav);
    EXPECT_EQ(nav.goal().value_or(kNone), (Place{Place::Kind::menu, 4, 0}));
  });
}

TEST(Pointer, TheHelpAndHintRowsNameKeys) {
  struct Case {
    int row, col;
    const char* key;  // nullptr: none
  };
  auto check = [](const Case& c, const pc::Frame& f) {
    const auto k = PointerMapping::hint_key(f, c.row, c.col);
    if (!c.key) EXPECT_FALSE(k) << c.row << "," << c.col;
    else EXPECT_TRUE(k && k->key->name == c.key && k->mod == pc::Mod::none) << c.row << "," << c.col;
  };
  // Row 23: "use the up and down arrows to choose an article to read" from column 8;
  // row 24: "ENTER to read the highlighted article or ESCape to exit".
  on_screen("", [&](const pc::Frame& f) {
    for (const Case& c : {Case{23, 9, "Up"},
                          {23, 16, "Up"},
                          {23, 20, "Up"},
                          {23, 24, "Down"},
                          {23, 60, "Down"},
                          {24, 8, "Enter"},
                          {24, 40, "Enter"},
                          {24, 50, "Esc"},
                          {24, 62, "Esc"},
                          {23, 2, nullptr},
                          {24, 70, nullptr}})
      check(c, f);
  });
  // Row 28: "ESCape to exit" at column 56; row 29: "cursor keys to move around" at 0 and "f1 to
  // save to disk" at 56.
  on_screen("Enter", [&](const pc::Frame& f) {
    for (const Case& c : {Case{28, 56, "Esc"},
                          {28, 68, "Esc"},
                          {29, 3, "PgDn"},
                          {29, 20, "PgDn"},
                          {29, 57, "F1"},
                          {29, 70, "F1"},
                          {29, 40, nullptr},
                          {28, 10, nullptr}})
      check(c, f);
    Navigator nav;
    nav.step(frontend::read_view(f));
    nav.go(article(5, 0));
    PointerMapping m;
    m.feed({K::press, 60 * 8, 29 * 16 + 4, 0, 0}, f, nav);
    const auto k = m.feed({K::release, 60 * 8 + 1, 29 * 16 + 5, 30, 0}, f, nav);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->key->name, "F1");
    EXPECT_FALSE(nav.busy()) << "a key typed by hand stops the navigator";
  });
}

}  // namespace
