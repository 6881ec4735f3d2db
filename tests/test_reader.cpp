// The reader from start-up to shutdown on the virtual PC: the machine check, the menu, the
// viewer, saving and the exit screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/harness.h"

namespace {

using test::Pc;

const std::string kFailure = "\r\nSorry, this program requires a 386, a VGA card and a colour monitor\r\n";

// Entry i of a list of dollar-terminated strings in the image.
std::string dollar_string(pc::u32 list, int i) {
  std::string s;
  pc::u32 off = list;
  for (int n = 0; n <= i; ++n) {
    s.clear();
    while (image::kBytes[off] != '$') s.push_back(static_cast<char>(image::kBytes[off++]));
    ++off;
  }
  return s;
}
std::string title(int i) { return dollar_string(image::kTitles, i); }
std::string byline(int i) { return dollar_string(image::kBylines, i); }

std::string field(pc::u32 table, int i) {
  return std::string(reinterpret_cast<const char*>(image::kBytes + table + 16 * i), 16);
}

TEST(MachineCheck, OutcomesByProcessorAndDisplay) {
  struct Case {
    pc::CpuModel cpu;
    std::optional<pc::u8> display;
    bool suitable;
  };
  // clang-format off
  const Case kCases[] = {
      {pc::CpuModel::i8086, 0x08, false}, {pc::CpuModel::i286, 0x08, false}, {pc::CpuModel::i386, 0x01, false},
      {pc::CpuModel::i386, 0x05, false},  {pc::CpuModel::i386, 0x07, false}, {pc::CpuModel::i386, 0x0B, false},
      {pc::CpuModel::i386, 0xFF, false},  {pc::CpuModel::i386, std::nullopt, false},
      {pc::CpuModel::i386, 0x08, true},   {pc::CpuModel::i386, 0x0C, true},  {pc::CpuModel::i486, 0x08, true},
  };
  // clang-format on
  for (const auto& c : kCases) {
    platform::SystemConfig cfg;
    cfg.machine.cpu = c.cpu;
    cfg.bios.display_code = c.display;
    Pc p(cfg);
    bool reached_menu = false;
    p.then([&](Pc&) { reached_menu = true; });
    const bool ended = p.run();
    SCOPED_TRACE(static_cast<int>(c.cpu) * 1000 + (c.display ? *c.display : -1));
    if (c.suitable) {
      EXPECT_FALSE(ended);
      EXPECT_TRUE(reached_menu);
      EXPECT_EQ(p.out, "");
    } else {
      EXPECT_TRUE(ended);
      EXPECT_EQ(p.sys.exit_code(), 0);
      EXPECT_EQ(p.out, kFailure);
      EXPECT_EQ(p.sys.bios.video_mode(), 3);  // nothing changed on the screen
      EXPECT_EQ(p.sys.machine.pit.divisor(), 65536u);
      EXPECT_EQ(p.sys.machine.vector(8), platform::Bios::timer_handler());
    }
  }
}

TEST(Startup, TooLittleMemoryAfterTheImageIsSaidInOneLine) {
  platform::SystemConfig cfg;
  // Room for the program segment prefix and the image, but not for the 4,000 paragraphs after it.
  const pc::u32 paras = platform::Dos::kFirstFreeSeg + 0x10 + image::kImageParagraphs + 2000;
  cfg.machine.conventional_kb = (paras + 63) / 64;
  Pc p(cfg);
  ASSERT_TRUE(p.run());
  EXPECT_EQ(p.sys.exit_code(), 0);
  EXPECT_EQ(p.out, "Sorry, not enough free memory to run this program\r\n");
  EXPECT_EQ(p.sys.bios.video_mode(), 3);
}

TEST(Screen, SetUpDrawsLogoLabelsIssueNumberAndMenu) {
  Pc p;
  p.then([](Pc& p) {
    // Logo: exactly the rectangle x 101-236, y 24-73, in the bitmap's colours.
    for (int y = 16; y < 82; ++y)
      for (int x = 90; x < 248; ++x) {
        const bool inside = x >= 101 && x <= 236 && y >= 24 && y <= 73;
        const pc::u8 want = inside ? image::kBytes[image::kLogoBitmap + (y - 24) * 136 + (x - 101)] : 0;
        if (x >= 240 && y >= 16 && y < 32) continue;  // the issue number's cell
        ASSERT_EQ(p.pixel(x, y), want) << x << "," << y;
      }
    EXPECT_EQ(p.text_at(1, 30, 1), "2");
    EXPECT_EQ(p.colour_at(1, 30), 5);
    EXPECT_EQ(p.text_at(6, 6, 8), "article:");
    EXPECT_EQ(p.text_at(6, 46, 7), "author:");
    EXPECT_EQ(p.colour_at(6, 6), 5);
    for (int i = 0; i < layout::kArticles; ++i) {
      EXPECT_EQ(p.text_at(8 + i, 6, static_cast<int>(title(i).size())), title(i));
      EXPECT_EQ(p.text_at(8 + i, 46, static_cast<int>(byline(i).size())), byline(i));
      EXPECT_EQ(p.colour_at(8 + i, 6), i == 0 ? 3 : 2);
    }
    EXPECT_EQ(p.text_at(23, 8, 55), "use the up and down arrows to choose an article to read");
    EXPECT_EQ(p.text_at(24, 8, 55), "ENTER to read the highlighted article or ESCape to exit");
    EXPECT_EQ(p.colour_at(23, 8), 5);
    EXPECT_EQ(p.text_at(6, 15, 16), std::string(16, ' '));
  });
  p.run();
}

// The hosts' frames name each cell's character as read against the character set loaded: the
// same reading as the tests' own, cell by cell, in the menu and in an article.
TEST(Screen, FramesNameTheCharactersDrawnInTheFontInUse) {
  Pc p;
  auto compare = [](Pc& p) {
    const pc::Frame& f = p.sys.machine.console().frame();
    int named = 0;
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < 80; ++c) {
        const Pc::Cell want = p.cell(r, c);
        const pc::CellText got = f.cell(r, c);
        if (want.ch < 0) continue;  // the logo's pixels: no character
        ASSERT_EQ(got.ch, want.ch) << r << "," << c;
        if (want.ch != ' ') {
          ASSERT_EQ(got.fg, want.fg) << r << "," << c;
          ASSERT_EQ(got.bg, 0) << r << "," << c;
          ++named;
        }
      }
    EXPECT_GT(named, 300);
  };
  p.then(compare).keys("Down Enter").then(compare).then([](Pc& p) {
    // The ROM's character set in place of the program's: every cell is looked at again.
    pc::Machine& m = p.sys.machine;
    const pc::FarPtr program_font = m.vector(0x43);
    m.set_vector(0x43, {0xF000, 0x1000});
    const pc::Frame& f = m.console().frame();
    int differs = 0;
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < 80; ++c) {
        EXPECT_TRUE(f.dirty(r, c));
        differs += f.cell(r, c).ch != p.cell(r, c).ch;  // p.cell reads through INT 43h too
      }
    EXPECT_EQ(differs, 0);
    m.set_vector(0x43, program_font);
  });
  p.run();
}

TEST(Menu, KeysMoveTheHighlightWithClamping) {
  struct Case {
    const char* keys;
    int selected;
  };
  const Case kCases[] = {
      {"Down Down", 2},
      {"Up", 0},
      {"End", 9},
      {"End Down", 9},
      {"End Home", 0},
      {"Down Kp2", 2},
      {"Kp1", 9},
      {"Kp1 Kp7", 0},
      {"Down Kp8", 0},
      {"Down Left Right PgUp PgDn F1", 1},
      {"Down KpEnter", 1},
      {"Down Ctrl+Down", 1},
      {"Down Shift+F1 Alt+F1", 1},
  };
  for (const auto& c : kCases) {
    Pc p;
    p.keys(c.keys);
    int redraw_checks = 0;
    p.then([&](Pc& p) {
      EXPECT_EQ(p.selected(), c.selected) << c.keys;
      for (int i = 0; i < layout::kArticles; ++i)
        EXPECT_EQ(p.colour_at(8 + i, 6), i == c.selected ? 3 : 2) << c.keys << " " << i;
      // Still in the menu: no article window.
      EXPECT_EQ(p.text_at(29, 56, 18), std::string(18, ' ')) << c.keys;
      ++redraw_checks;
    });
    EXPECT_FALSE(p.run());
    EXPECT_EQ(redraw_checks, 1);
  }
}

TEST(Viewer, OpensTheSelectedArticleWithHeaderAndHints) {
  Pc p;
  p.keys("Down Down Enter");
  p.then([](Pc& p) {
    EXPECT_EQ(p.selected(), 2);
    EXPECT_EQ(p.top_line(), 0);
    EXPECT_EQ(p.text_at(6, 15, 16), field(image::kTitleFields, 2));
    EXPECT_EQ(p.text_at(6, 54, 16), field(image::kBylineFields, 2));
    EXPECT_EQ(p.colour_at(6, 15), 13);
    EXPECT_EQ(p.text_at(28, 56, 14), "ESCape to exit");
    EXPECT_EQ(p.text_at(29, 56, 18), "f1 to save to disk");
    EXPECT_EQ(p.text_at(29, 0, 26), "cursor keys to move around");
    EXPECT_EQ(p.colour_at(29, 0), 5);
    const auto want = test::reference_layout(test::stored_article(2));
    for (int r = 0; r < 20; ++r) EXPECT_EQ(p.text_at(8 + r, 0, 80), want.lines[static_cast<size_t>(r)]) << r;
  });
  p.run();
}

TEST(Viewer, ScrollingKeysAndClamping) {
  // Article 1 is the longest.
  const int count = test::reference_layout(test::stored_article(1)).line_count;
  const int last = count - 20;
  struct Case {
    const char* keys;
    int top;
  };
  const Case kCases[] = {
      {"Down", 1},
      {"Down Down Up", 1},
      {"Up", 0},
      {"PgDn", 20},
      {"PgDn PgDn PgUp", 20},
      {"End", last},
      {"End PgDn", last},
      {"End Down", last},
      {"End Up", last - 1},
      {"End Home", 0},
      {"Down Down Down Down Down PgUp", 0},
      {"Kp3", 20},
      {"Kp2 Kp2", 2},
      {"Kp1", last},
      {"Kp3 Kp9", 0},
      {"Kp3 Kp8", 19},
      {"Down F1 Down", 2},
      {"Down Ctrl+PgDn Ctrl+Down", 1},
  };
  for (const auto& c : kCases) {
    test::TempDir dir;
    platform::SystemConfig cfg;
    cfg.dos.directory = dir.path().string();
    Pc p(cfg);
    p.keys("Down Enter");
    p.keys(c.keys);
    p.then([&](Pc& p) {
      EXPECT_EQ(p.top_line(), c.top) << c.keys;
      EXPECT_EQ(p.line_count(), count);
      const auto want = test::reference_layout(test::stored_article(1));
      EXPECT_EQ(p.text_at(8, 0, 80), want.lines[static_cast<size_t>(c.top)]) << c.keys;
      EXPECT_EQ(p.text_at(27, 0, 80), want.lines[static_cast<size_t>(c.top + 19)]) << c.keys;
    });
    p.run();
  }
}

TEST(Viewer, LeftAndRightStepBetweenArticlesAndStopAtTheEnds) {
  struct Case {
    const char* keys;
    int selected;
  };
  const Case kCases[] = {
      {"Enter Left", 0},        {"End Enter Right", 9}, {"Down Down Down Down Enter Left", 3},
      {"Enter Right Right", 2}, {"Enter Kp6", 1},       {"Down Enter PgDn Left", 0},
  };
  for (const auto& c : kCases) {
    Pc p;
    p.keys(c.keys);
    p.then([&](Pc& p) {
      EXPECT_EQ(p.selected(), c.selected) << c.keys;
      EXPECT_EQ(p.top_line(), 0) << c.keys;
      EXPECT_EQ(p.text_at(6, 15, 16), field(image::kTitleFields, c.selected)) << c.keys;
      const auto want = test::reference_layout(test::stored_article(c.selected));
      EXPECT_EQ(p.text_at(8, 0, 80), want.lines[0]) << c.keys;
    });
    p.run();
  }
}

TEST(Viewer, LeftInTheFirstArticleDoesNotDrawAgain) {
  Pc p;
  p.keys("Enter Down");
  p.then([](Pc& p) {
    // Spoil a cell of the window: a redraw would mend it.
    for (int plane = 0; plane < 4; ++plane) p.sys.machine.vga.set_plane(plane, 8 * 16 * 80 + 40, 0xFF);
  });
  p.key("Left");
  p.then([](Pc& p) {
    EXPECT_EQ(p.selected(), 0);
    EXPECT_EQ(p.top_line(), 1);
    EXPECT_EQ(p.pixel(40 * 8, 8 * 16), 15);
  });
  p.run();
}

TEST(Viewer, TextIsColouredByCharacterClass) {
  Pc p;
  p.key("Enter");
  p.then([](Pc& p) {
    const auto want = test::reference_layout(test::stored_article(0));
    int seen[4] = {0, 0, 0, 0};
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 80; ++c) {
        const unsigned char ch = static_cast<unsigned char>(want.lines[static_cast<size_t>(r)][static_cast<size_t>(c)]);
        const auto cell = p.cell(8 + r, c);
        const pc::u8 expect = zurg::colour_class(ch);
        if (ch == ' ') continue;  // a blank glyph shows no colour at all
        EXPECT_EQ(cell.fg, expect) << r << "," << c << " '" << ch << "'";
        seen[expect == 10 ? 0 : expect == 11 ? 1 : expect == 2 ? 2 : 3]++;
      }
    for (int k = 0; k < 4; ++k) EXPECT_GT(seen[k], 0) << k;
  });
  p.run();
  EXPECT_EQ(zurg::colour_class('A'), 10);
  EXPECT_EQ(zurg::colour_class('Z'), 10);
  EXPECT_EQ(zurg::colour_class('7'), 11);
  EXPECT_EQ(zurg::colour_class('q'), 2);
  for (int ch : {0x20, 0x2D, 0x40, 0x5B, 0x60, 0x7B, 0x82})
    EXPECT_EQ(zurg::colour_class(static_cast<pc::u8>(ch)), 3) << ch;
}

TEST(Viewer, EscapeClearsTheWindowAndTheMenuComesBack) {
  Pc p;
  p.keys("Down Down Down Enter PgDn Esc");
  p.then([](Pc& p) {
    for (int y = 128; y < 480; y += 3)
      for (int x = 0; x < 640; x += 7)
        if (!(y >= 8 * 16 && y < 18 * 16) && !(y >= 23 * 16 && y < 25 * 16)) {
          ASSERT_EQ(p.pixel(x, y), 0) << x << "," << y;
        }
    EXPECT_EQ(p.selected(), 3);
    EXPECT_EQ(p.colour_at(11, 6), 3);
    EXPECT_EQ(p.text_at(6, 15, 16), std::string(16, ' '));
    EXPECT_EQ(p.text_at(6, 54, 16), std::string(16, ' '));
    EXPECT_EQ(p.text_at(23, 8, 3), "use");
    EXPECT_EQ(p.text_at(6, 6, 8), "article:");
  });
  EXPECT_FALSE(p.run());
}

TEST(Saving, WritesTheStoredBytesUpToTheTerminatorAndRings) {
  test::TempDir dir;
  platform::SystemConfig cfg;
  cfg.dos.directory = dir.path().string();
  Pc p(cfg);
  p.keys("Down Down Down Enter PgDn F1 F1 Down");
  p.then([](Pc& p) { EXPECT_EQ(p.top_line(), 21); });  // saving kept the position
  p.keys("Esc Down Down Enter F1");
  p.run();
  const auto a3 = test::stored_article(3);
  const auto a5 = test::stored_article(5);
  EXPECT_EQ(test::read_file(dir.file("zurg02_3.txt")), std::string(a3.begin(), a3.end()));
  EXPECT_EQ(test::read_file(dir.file("zurg02_5.txt")), std::string(a5.begin(), a5.end()));
  EXPECT_EQ(a3.back(), 0xFF);
  EXPECT_EQ(p.bells_heard, 3);
  EXPECT_EQ(p.sys.machine.bells, 3u);
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2u);  // no temporary left behind
}

TEST(Saving, AFailedSaveLeavesTheOlderFileAndSaysSo) {
  struct Case {
    const char* what;
    const char* blocker;  // what takes the temporary's place, so that the create fails
    std::optional<std::uint64_t> disk_free;
  };
  for (const Case c : {Case{"a folder at the temporary", "folder", std::nullopt}, Case{"disk full", nullptr, 100},
                       Case{"a FIFO at the temporary", "fifo", std::nullopt}}) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string old = "an older copy\r\n";
    {
      std::FILE* f = std::fopen(dir.file("zurg02_0.txt").c_str(), "wb");
      std::fputs(old.c_str(), f);
      std::fclose(f);
    }
    if (c.blocker && std::string(c.blocker) == "folder") std::filesystem::create_directory(dir.file("zurg02_0.$$$"));
    if (c.blocker && std::string(c.blocker) == "fifo") {
      ASSERT_EQ(::mkfifo(dir.file("zurg02_0.$$$").c_str(), 0600), 0);
    }
    platform::SystemConfig cfg;
    cfg.dos.directory = dir.path().string();
    cfg.dos.disk_free = c.disk_free;
    Pc p(cfg);
    p.keys("Enter F1");
    p.then([](Pc& p) {
      EXPECT_EQ(p.text_at(28, 0, 42), "save failed: the file on disk is as it was");
      EXPECT_EQ(p.top_line(), 0);
    });
    p.key("Down");
    p.then([](Pc& p) {
      EXPECT_EQ(p.text_at(28, 0, 42), std::string(42, ' '));  // the next key cleared it
      EXPECT_EQ(p.top_line(), 1);
      EXPECT_EQ(p.text_at(28, 56, 14), "ESCape to exit");
    });
    p.run();
    EXPECT_EQ(test::read_file(dir.file("zurg02_0.txt")), old);
    EXPECT_EQ(p.bells_heard, 1);
    EXPECT_FALSE(std::filesystem::is_regular_file(dir.file("zurg02_0.$$$")));
  }
}

TEST(Saving, AHardLinkAtTheTemporaryIsNeitherWrittenThroughNorTaken) {
  test::TempDir dir, elsewhere;
  {
    std::FILE* f = std::fopen(elsewhere.file("other.txt").c_str(), "wb");
    std::fputs("someone else's\n", f);
    std::fclose(f);
  }
  std::filesystem::create_hard_link(elsewhere.file("other.txt"), dir.file("zurg02_0.$$$"));
  platform::SystemConfig cfg;
  cfg.dos.directory = dir.path().string();
  Pc p(cfg);
  p.keys("Enter F1");
  p.then([](Pc& p) { EXPECT_EQ(p.text_at(28, 0, 42), std::string(42, ' ')); });  // no failure shown
  p.run();
  EXPECT_EQ(test::read_file(elsewhere.file("other.txt")), "someone else's\n");
  const auto want = test::stored_article(0);
  EXPECT_EQ(test::read_file(dir.file("zurg02_0.txt")), std::string(want.begin(), want.end()));
  EXPECT_EQ(std::filesystem::hard_link_count(dir.file("zurg02_0.$$$")), 2u);
}

// DOS refuses to rename onto an existing file: the save deletes the older copy once the new one
// is complete in the temporary, and renames again.
TEST(Saving, OnADosThatRefusesToRenameOntoAFileTheSecondSaveReplacesTheFirst) {
  test::TempDir dir;
  platform::SystemConfig cfg;
  cfg.dos.directory = dir.path().string();
  cfg.dos.rename_refuses_existing = true;
  Pc p(cfg);
  p.keys("Down Enter F1 F1");
  p.then([](Pc& p) { EXPECT_EQ(p.text_at(28, 0, 42), std::string(42, ' ')); });
  p.keys("Right F1");
  p.run();
  for (int i : {1, 2}) {
    const auto a = test::stored_article(i);
    EXPECT_EQ(test::read_file(dir.file("zurg02_" + std::to_string(i) + ".txt")), std::string(a.begin(), a.end()));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("zurg02_1.$$$")));
  EXPECT_EQ(p.bells_heard, 3);
}

TEST(Saving, WhenTheOlderFileCannotBeDeletedItStaysAndTheTemporaryGoes) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("zurg02_0.txt"));  // neither renamed onto nor deleted
  platform::SystemConfig cfg;
  cfg.dos.directory = dir.path().string();
  cfg.dos.rename_refuses_existing = true;
  Pc p(cfg);
  p.keys("Enter F1");
  p.then([](Pc& p) { EXPECT_EQ(p.text_at(28, 0, 42), "save failed: the file on disk is as it was"); });
  p.run();
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("zurg02_0.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("zurg02_0.$$$")));
}

TEST(Shutdown, EscapeInTheMenuEndsInTheExitScreen) {
  Pc p;
  p.keys("Down Enter Esc Esc");
  ASSERT_TRUE(p.run());
  auto& m = p.sys.machine;
  EXPECT_EQ(p.sys.exit_code(), 0);
  EXPECT_EQ(p.sys.bios.video_mode(), 3);
  EXPECT_EQ(m.vga.crtc.start_address(), 0);
  EXPECT_EQ(p.sys.bios.cursor(), (std::pair<pc::u8, pc::u8>{23, 0}));
  EXPECT_EQ(m.vector(8), platform::Bios::timer_handler());
  EXPECT_EQ(m.pit.divisor(), 65536u);
  EXPECT_EQ(m.pit.ch0.mode, 3);
  for (int i = 0; i < 22 * 160; ++i)
    ASSERT_EQ(m.vga.text[static_cast<size_t>(i)], image::kBytes[image::kExitScreen + i]) << i;
  for (int i = 22 * 160; i < 25 * 160; i += 2) ASSERT_EQ(m.vga.text[static_cast<size_t>(i)], ' ');
  EXPECT_EQ(p.out, "");
}

}  // namespace
