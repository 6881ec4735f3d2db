// The host's overlay over the machine's picture: where boxes go, what the composed picture shows
// in the cells a box or a mark covers, and that the picture comes back when they go.
#include <gtest/gtest.h>

#include "frontends/common/notices.h"
#include "frontends/common/overlay.h"

namespace {

using overlay::Area;
using overlay::Box;

TEST(Overlay, WhereBoxesGo) {
  EXPECT_EQ(overlay::area({"s", Box::Place::bottom, {"find: x"}}, 30, 80), (Area{29, 0, 1, 80}));
  EXPECT_EQ(overlay::area({"s", Box::Place::top, {"a", "b"}}, 30, 80), (Area{0, 0, 2, 80}));
  EXPECT_EQ(overlay::area({"h", Box::Place::centre, {"help", "F1 saves \u00e9"}}, 30, 80), (Area{14, 34, 2, 12}));
  // UTF-8 counts a cell a character; a long line is cut at the width.
  const auto cells = overlay::cells_of({"h", Box::Place::centre, {"\u00e9t\u00e9"}}, 6);
  EXPECT_EQ(cells[0], U" \u00e9t\u00e9  ");
  EXPECT_EQ(overlay::cells_of({"s", Box::Place::bottom, {"abcdef"}}, 4)[0], U"abcd");
}

// A 640x480 picture of colour 3 with nothing changed, and a font whose "a" is a bar on its top
// row and whose other glyphs are blank.
struct Picture {
  std::vector<pc::u8> px = std::vector<pc::u8>(640 * 480, 3), changed = std::vector<pc::u8>(30 * 80, 0);
  std::vector<pc::CellText> cells = std::vector<pc::CellText>(30 * 80);
  pc::Frame f;
  Picture() {
    f.layout = pc::VgaLayout::planar640;
    f.width = 640;
    f.height = 480;
    f.indices = px.data();
    f.changed = changed.data();
    f.cells = cells.data();
    px[(8 * 16) * 640 + 10 * 8] = 0;  // one background pixel in the cell (8, 10)
  }
};

std::vector<pc::u8> font() {
  std::vector<pc::u8> g(4096, 0);
  g['a' * 16] = 0xFF;
  return g;
}

TEST(Overlay, ComposedOverThePictureAndGoneAgain) {
  Picture p;
  overlay::Composer c(font());
  overlay::Overlay o;
  EXPECT_EQ(&c.compose(p.f, o), &p.f) << "nothing to draw: the machine's own frame";

  o.show({"search", Box::Place::bottom, {"a?"}, 1});
  o.mark({{8, 10, 2}});
  const pc::Frame& shown = c.compose(p.f, o);
  EXPECT_EQ(p.px[29 * 16 * 640], 3) << "the machine's picture is not written";
  auto at = [&](int x, int y) { return shown.indices[y * 640 + x]; };
  EXPECT_EQ(at(0, 29 * 16), overlay::kBoxInk) << "the a's bar";
  EXPECT_EQ(at(0, 29 * 16 + 1), overlay::kBoxPaper);
  EXPECT_EQ(at(8, 29 * 16 + 1), overlay::kBoxInk) << "the cursor's cell, in reverse";
  EXPECT_EQ(at(16, 29 * 16 + 1), overlay::kBoxPaper);
  EXPECT_EQ(at(10 * 8, 8 * 16), overlay::kMarkPaper) << "a marked cell's background";
  EXPECT_EQ(at(10 * 8 + 1, 8 * 16), overlay::kMarkInk) << "and its ink";
  EXPECT_EQ(at(12 * 8, 8 * 16), 3) << "past the mark";
  EXPECT_TRUE(shown.dirty(29, 79) && shown.dirty(8, 11) && !shown.dirty(8, 12) && !shown.dirty(0, 0));
  EXPECT_TRUE(shown.any_changed);

  const pc::Frame& again = c.compose(p.f, o);
  EXPECT_FALSE(again.any_changed) << "nothing changed: nothing to send";
  EXPECT_EQ(again.indices[29 * 16 * 640], overlay::kBoxInk);

  o.hide("search");
  o.clear_marks();
  const pc::Frame& back = c.compose(p.f, o);
  EXPECT_TRUE(back.dirty(29, 0) && back.dirty(8, 10)) << "where the overlay was is sent again";
  EXPECT_EQ(back.indices[29 * 16 * 640], 3);
  EXPECT_EQ(back.indices[8 * 16 * 640 + 10 * 8], 0);
  EXPECT_EQ(&c.compose(p.f, o), &p.f);
}

}  // namespace

namespace {

// What the hosts say of their own: the toast in the corner and its time, the folder as a person
// reads it, the help panel.
TEST(Notices, TheToastInTheCornerForItsTimeAndTheFolderNamed) {
  overlay::Overlay o;
  notice::Toast t(o);
  t.say("saved zurg02_3.txt in ~/Documents", 1000);
  const overlay::Box* b = o.find(notice::kToast);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(overlay::area(*b, 30, 80), (Area{29, 45, 1, 35})) << "the bottom right, a cell each side";
  EXPECT_EQ(overlay::cells_of(*b, 35)[0], U" saved zurg02_3.txt in ~/Documents ");
  EXPECT_FALSE(t.on_time(1000 + notice::kToastFor - 1));
  t.say("bell off", 2000);  // a new one replaces it and starts its time again
  EXPECT_EQ(o.boxes().size(), 1u);
  EXPECT_FALSE(t.on_time(1000 + notice::kToastFor));
  EXPECT_TRUE(t.on_time(2000 + notice::kToastFor));
  EXPECT_EQ(o.find(notice::kToast), nullptr);
  EXPECT_EQ(t.until(), 0u);
  // Too long for a line of the screen: at its spaces, in lines that fit.
  t.say("saved zurg02_3.txt in /home/ada/a/folder/with/a/long/name/that/goes/on/and/on/Documents", 3000);
  EXPECT_EQ(o.find(notice::kToast)->lines,
            (std::vector<std::string>{"saved zurg02_3.txt in",
                                      "/home/ada/a/folder/with/a/long/name/that/goes/on/and/on/Documents"}));

  struct Case {
    const char *folder, *home, *shown;
  };
  const Case cases[] = {
      {"/home/ada/Documents", "/home/ada", "~/Documents"},
      {"/home/ada", "/home/ada/", "~"},
      {"/home/adam/x", "/home/ada", "/home/adam/x"},  // not under the home folder
      {"/tmp", "", "/tmp"},
      {"/srv", "/", "/srv"},
  };
  for (const Case& c : cases) EXPECT_EQ(notice::shown_folder(c.folder, c.home), c.shown) << c.folder;
  EXPECT_EQ(notice::saved_in("zurg02_3.txt", "/home/ada/Documents", "/home/ada"), "saved zurg02_3.txt in ~/Documents");

  constexpr std::string_view keys[] = {"F12  a screenshot"};
  const overlay::Box help = notice::help_box(keys);
  EXPECT_EQ(help.place, Box::Place::centre);
  EXPECT_EQ(help.lines.back(), "F12  a screenshot");
}

}  // namespace
