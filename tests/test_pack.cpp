// The build's content checks: each defect stops the build with an error naming the file and line.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/harness.h"
#include "tools/pack/content_source.h"
#include "tools/pack/image.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& text) {
  std::ofstream o(p, std::ios::binary);
  o << text;
}

std::string font_text(int glyphs = 256, int rows = 16, const std::string& row = "........") {
  std::string s = "; a font\n";
  for (int g = 0; g < glyphs; ++g) {
    char head[16];
    std::snprintf(head, sizeof head, "glyph %02X\n", g);
    s += head;
    for (int r = 0; r < rows; ++r) s += row + "\n";
  }
  return s;
}

std::string article_text(const std::string& title = "A title long enough", const std::string& body = "Hello.\n") {
  return "title: " + title +
         "\nbyline: by Somebody\ntitle_field: |Title           |\nbyline_field: |Somebody        |\n---\n" + body;
}

// A small valid content folder.
void make_content(const fs::path& dir) {
  fs::create_directories(dir / "articles");
  for (int i = 0; i < 10; ++i) write(dir / "articles" / (std::to_string(i) + "-x.txt"), article_text());
  write(dir / "font.txt", font_text());
  std::string logo;
  for (int y = 0; y < 50; ++y) logo += std::string(136, y % 2 ? '5' : '.') + "\n";
  write(dir / "logo.txt", logo);
  std::string frames;
  for (int i = 0; i < 26; ++i) frames += "|     ZuRG       |\n";
  write(dir / "scroller.txt", frames);
  // appended piece by piece: g++ 12 takes "|" + std::string(...) here for an overlapping copy (-Wrestrict)
  std::string exit = "attr . 0F\ntext:\n";
  for (int i = 0; i < 22; ++i) exit.append("|").append(80, ' ').append("|\n");
  exit += "attrs:\n";
  for (int i = 0; i < 22; ++i) exit.append("|").append(80, '.').append("|\n");
  write(dir / "exit_screen.txt", exit);
}

TEST(Pack, ASmallValidContentFolderPacks) {
  test::TempDir d;
  make_content(d.path());
  const pack::Content c = pack::read_content(d.path());
  EXPECT_EQ(c.articles.size(), 10u);
  EXPECT_EQ(c.articles[0].bytes, (std::vector<std::uint8_t>{'H', 'e', 'l', 'l', 'o', '.', '\r', '\n'}));
  EXPECT_EQ(c.articles[0].lines, 2);
}

// Box, block and shade characters, written in UTF-8, become their one PC byte and take one column.
TEST(Pack, DrawingCharactersBecomeTheirPcBytes) {
  test::TempDir d;
  make_content(d.path());
  std::string full_row;
  for (int i = 0; i < 78; ++i) full_row += "\u2550";
  write(d.path() / "articles" / "2-x.txt",
        article_text("A title long enough",
                     "a\u2554\u2550\u2557\u2591\u2592\u2593\u2502\u253C\u2588\u2580\n" + full_row + "\n"));
  const pack::Content c = pack::read_content(d.path());
  const std::string want = "a\xC9\xCD\xBB\xB0\xB1\xB2\xB3\xC5\xDB\xDF\r\n" + std::string(78, '\xCD') + "\r\n";
  EXPECT_EQ(std::string(c.articles[2].bytes.begin(), c.articles[2].bytes.end()), want);
  EXPECT_EQ(c.articles[2].lines, 3);
}

TEST(Pack, DefectsAreReportedWithFileAndLine) {
  struct Case {
    const char* file;
    std::string text;
    const char* where;  // "file:line:" expected at the start of the message
    const char* says;
  };
  const std::string long_article = [] {
    std::string s;
    for (int i = 0; i < 900; ++i) s += "x\n";
    return s;
  }();
  const std::string huge_article = [] {
    std::string s;
    for (int i = 0; i < 820; ++i) s += std::string(78, 'y') + "\n";
    return s;
  }();
  const Case kCases[] = {
      {"articles/3-x.txt", article_text("A title long enough", "ok\nbad\ttab\n"), "content/articles/3-x.txt:7:", "09h"},
      {"articles/3-x.txt", article_text("A title long enough", "caf\xe9\n"), "content/articles/3-x.txt:6:", "E9h"},
      {"articles/3-x.txt", article_text("A title long enough", "lone\rcr\n"), "content/articles/3-x.txt:6:", "0Dh"},
      // UTF-8 for a character that is not a box, block or shade; a black square; a cut-off box character.
      {"articles/3-x.txt", article_text("A title long enough", "ok\ncaf\u00e9\n"),
       "content/articles/3-x.txt:7:", "column 4: byte C3h"},
      {"articles/3-x.txt", article_text("A title long enough", "\u2550\u25A0\n"),
       "content/articles/3-x.txt:6:", "column 2: byte E2h"},
      {"articles/3-x.txt", article_text("A title long enough", "\u2550\xe2\x95\n"),
       "content/articles/3-x.txt:6:", "column 2: byte E2h"},
      {"articles/3-x.txt",
       article_text("A title long enough",
                    [] {
                      std::string s;
                      for (int i = 0; i < 79; ++i) s += "\u2588";
                      return s + "\n";
                    }()),
       "content/articles/3-x.txt:6:", "79 characters, at most 78"},
      {"articles/3-x.txt", article_text("A title long enough", long_article), "content/articles/3-x.txt:", "800"},
      {"articles/3-x.txt", article_text("A title long enough", huge_article), "content/articles/3-x.txt:", "65,536"},
      {"articles/3-x.txt", article_text("Costs $5 a copy"), "content/articles/3-x.txt:1:", "$"},
      {"articles/3-x.txt", article_text(std::string(38, 't')),
       "content/articles/3-x.txt:1:", "38 characters, not 17 to 37"},
      {"articles/3-x.txt", article_text(std::string(16, 't')),
       "content/articles/3-x.txt:1:", "16 characters, not 17 to 37"},
      {"articles/3-x.txt", article_text(""), "content/articles/3-x.txt:1:", "0 characters"},
      {"articles/3-x.txt",
       "title: A fine title indeed\nbyline: " + std::string(23, 'b') +
           "\ntitle_field: |Title           |\nbyline_field: |S               |\n---\n",
       "content/articles/3-x.txt:2:", "23 characters, not 9 to 22"},
      {"articles/3-x.txt",
       "title: A fine title indeed\nbyline: by me me\ntitle_field: |Title           |\nbyline_field: |S               "
       "|\n---\n",
       "content/articles/3-x.txt:2:", "8 characters, not 9 to 22"},
      {"articles/3-x.txt",
       article_text("A title long enough", std::string(78, 'o') + "\n" + std::string(79, 'o') + "\n"),
       "content/articles/3-x.txt:7:", "79 characters, at most 78"},
      {"articles/3-x.txt",
       "title: A fine title indeed\nbyline: by Somebody\ntitle_field: |Title          |\nbyline_field: |S              "
       " |\n---\n",
       "content/articles/3-x.txt:3:", "15 characters"},
      {"scroller.txt", "|     ZuRG       |\n|short|\n", "content/scroller.txt:2:", "16"},
      {"scroller.txt", "|     ZuRG       |\n|$ starts badly  |\n", "content/scroller.txt:2:", "$"},
      {"scroller.txt", "|  tab\there      |\n", "content/scroller.txt:1:", "printable"},
      {"font.txt", font_text(255), "content/font.txt:", "255 glyphs"},
      {"font.txt", "", "content/font.txt:1:", "0 glyphs"},
      {"scroller.txt", "", "content/scroller.txt:1:", "no scroller frames"},
      {"font.txt", font_text(256, 15), "content/font.txt:", "15 rows"},
      {"font.txt", font_text(256, 16, "......."), "content/font.txt:3:", "7 pixels"},
      {"logo.txt", std::string(136, '.') + "\n", "content/logo.txt:1:", "1 rows"},
      {"logo.txt", std::string(135, '.') + "\n", "content/logo.txt:1:", "135 pixels"},
      {"logo.txt", std::string(135, '.') + "G\n", "content/logo.txt:1:", "above 15"},
      {"exit_screen.txt", "attr . 0F\ntext:\n|" + std::string(80, ' ') + "|\nattrs:\n",
       "content/exit_screen.txt:", "22 rows of 80"},
      {"exit_screen.txt", "attr . 0F\ntext:\n|" + std::string(79, ' ') + "|\n", "content/exit_screen.txt:3:", "80"},
      // a UTF-8 letter that is not one of the drawing characters, in 80 cells
      {"exit_screen.txt", "attr . 0F\ntext:\n|caf\xC3\xA9" + std::string(76, ' ') + "|\n",
       "content/exit_screen.txt:3:", "neither printable ASCII nor"},
  };
  for (const auto& c : kCases) {
    test::TempDir d;
    make_content(d.path());
    write(d.path() / c.file, c.text);
    try {
      pack::read_content(d.path());
      ADD_FAILURE() << "accepted: " << c.file << " / " << c.says;
    } catch (const pack::ContentError& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.rfind(c.where, 0), 0u) << msg;
      EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
    }
  }
}

// The exit screen's text rows take the PC's drawing characters in UTF-8, one cell each, and store
// their CP437 bytes.
TEST(Pack, ExitScreenRowsHoldDrawingCharactersInUtf8) {
  test::TempDir d;
  make_content(d.path());
  // the first four cells of the first text row
  std::string exit = test::read_file(d.path() / "exit_screen.txt");
  exit.replace(exit.find("text:\n|") + 7, 4, "\xE2\x96\x88\xE2\x96\x80\xE2\x94\x80\xE2\x95\x90");
  write(d.path() / "exit_screen.txt", exit);
  const auto e = pack::read_content(d.path()).exit_screen;
  EXPECT_EQ((std::vector<pc::u8>{e[0], e[2], e[4], e[6], e[8]}), (std::vector<pc::u8>{0xDB, 0xDF, 0xC4, 0xCD, ' '}));
}

TEST(Pack, TheBuildToolStopsWithTheMessage) {
  test::TempDir d, out;
  make_content(d.path());
  EXPECT_EQ(
      std::system(
          ("'" ZURG_PACK "' content '" + d.path().string() + "' '" + out.path().string() + "' 2>/dev/null").c_str()),
      0);
  write(d.path() / "articles" / "5-x.txt", article_text("Bad $ title"));
  const std::string err = out.file("err.txt");
  const int rc = std::system(
      ("'" ZURG_PACK "' content '" + d.path().string() + "' '" + out.path().string() + "' 2>'" + err + "'").c_str());
  EXPECT_NE(rc, 0);
  EXPECT_EQ(test::read_file(err).rfind("content/articles/5-x.txt:1:", 0), 0u) << test::read_file(err);
}

// An issue whose articles each fit but whose image, with the line buffer behind it, does not fit
// in the memory DOS leaves: the build stops at the article that makes it too big.
TEST(Pack, AnIssueTooBigForMemoryStopsTheBuild) {
  test::TempDir d, out;
  make_content(d.path());
  std::string body;
  for (int i = 0; i < 794; ++i) body += std::string(78, 'm') + "\n";
  for (int i = 0; i < 10; ++i)
    write(d.path() / "articles" / (std::to_string(i) + "-x.txt"), article_text("A title long enough", body));
  const pack::Content c = pack::read_content(d.path());  // every article on its own is fine
  EXPECT_EQ(c.articles[0].lines, 795);
  try {
    pack::build(c);
    ADD_FAILURE() << "a too big issue was packed";
  } catch (const pack::ContentError& e) {
    const std::string msg = e.what();
    // Eight articles of 63,520 bytes fit after the tables; the ninth does not.
    EXPECT_EQ(msg.rfind("content/articles/8-x.txt:1:", 0), 0u) << msg;
    EXPECT_NE(msg.find(std::to_string(pack::kMaxImageBytes)), std::string::npos) << msg;
  }
  EXPECT_EQ(pack::kMaxImageBytes, 655360u - 65536u - 256u - 64000u);
  const std::string err = out.file("err.txt");
  EXPECT_NE(
      std::system(("'" ZURG_PACK "' content '" + d.path().string() + "' '" + out.path().string() + "' 2>'" + err + "'")
                      .c_str()),
      0);
  EXPECT_EQ(test::read_file(err).rfind("content/articles/8-x.txt:1:", 0), 0u) << test::read_file(err);
  EXPECT_FALSE(fs::exists(out.file("image.cpp")));

  // With eight of them the issue is accepted, and it loads: DOS gives the program a block that
  // holds the image and the line buffer behind it.
  for (int i = 8; i < 10; ++i) write(d.path() / "articles" / (std::to_string(i) + "-x.txt"), article_text());
  const pack::Image im = pack::build(pack::read_content(d.path()));
  EXPECT_GT(im.bytes.size() + pack::kLineBufferBytes, 500000u);
  struct Quiet : pc::Host {
  } host;
  platform::System sys(host);
  platform::Executable exe;
  exe.image = im.bytes;
  exe.relocations = im.relocations;
  bool room = false;
  exe.code = {{0, [&](platform::RealMode& cpu, pc::Regs& r) {
                 const std::uint32_t block_end = cpu.read16(r.ds, 2);
                 room = r.cs + (im.bytes.size() + 15) / 16 + pack::kLineBufferBytes / 16 <= block_end;
                 pc::Regs t;
                 t.set_ax(0x4C00);
                 cpu.intr(0x21, t);
               }}};
  ASSERT_TRUE(sys.run(exe));
  EXPECT_TRUE(room);
}

// What the build generates is the same on every machine: it names its inputs by folder and file,
// never by where the checkout happens to be.
TEST(Pack, GeneratedSourcesNameNoPathOfTheBuildMachine) {
  test::TempDir d, out;
  make_content(d.path());
  const std::string pack = "'" ZURG_PACK "'";
  ASSERT_EQ(std::system((pack + " content '" + d.path().string() + "' '" + out.path().string() + "'").c_str()), 0);
  ASSERT_EQ(
      std::system(
          (pack + " font '" + (d.path() / "font.txt").string() + "' '" + out.file("font.cpp") + "' kFont").c_str()),
      0);
  const std::string where = d.path().string();
  for (const char* name : {"image.cpp", "image_layout.h", "font.cpp"}) {
    const std::string text = test::read_file(out.file(name));
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_EQ(text.find(where), std::string::npos) << name << " names " << where;
  }
  const std::string font = test::read_file(out.file("font.cpp"));
  EXPECT_NE(font.find("from " + d.path().filename().string() + "/font.txt."), std::string::npos) << font.substr(0, 200);
}

}  // namespace
