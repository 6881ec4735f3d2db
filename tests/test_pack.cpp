// The build's content checks: each defect stops the build with an error naming the file and line.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/harness.h"
#include "tools/pack/content_source.h"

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
  return "title: " + title + "\nbyline: by Somebody\ntitle_field: |Title           |\nbyline_field: |Somebody        |\n---\n" + body;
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
  std::string exit = "attr . 0F\ntext:\n";
  for (int i = 0; i < 22; ++i) exit += "|" + std::string(80, ' ') + "|\n";
  exit += "attrs:\n";
  for (int i = 0; i < 22; ++i) exit += "|" + std::string(80, '.') + "|\n";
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
      {"articles/3-x.txt", article_text("A title long enough", long_article), "content/articles/3-x.txt:", "800"},
      {"articles/3-x.txt", article_text("A title long enough", huge_article), "content/articles/3-x.txt:", "65,536"},
      {"articles/3-x.txt", article_text("Costs $5 a copy"), "content/articles/3-x.txt:1:", "$"},
      {"articles/3-x.txt", article_text(std::string(41, 't')), "content/articles/3-x.txt:1:", "column"},
      {"articles/3-x.txt",
       "title: A fine title\nbyline: " + std::string(35, 'b') + "\ntitle_field: |Title           |\nbyline_field: |S               |\n---\n",
       "content/articles/3-x.txt:2:", "column"},
      {"articles/3-x.txt",
       "title: A fine title\nbyline: by me\ntitle_field: |Title          |\nbyline_field: |S               |\n---\n",
       "content/articles/3-x.txt:3:", "15 characters"},
      {"scroller.txt", "|     ZuRG       |\n|short|\n", "content/scroller.txt:2:", "16"},
      {"scroller.txt", "|     ZuRG       |\n|$ starts badly  |\n", "content/scroller.txt:2:", "$"},
      {"scroller.txt", "|  tab\there      |\n", "content/scroller.txt:1:", "printable"},
      {"font.txt", font_text(255), "content/font.txt:", "255 glyphs"},
      {"font.txt", font_text(256, 15), "content/font.txt:", "15 rows"},
      {"font.txt", font_text(256, 16, "......."), "content/font.txt:3:", "7 pixels"},
      {"logo.txt", std::string(136, '.') + "\n", "content/logo.txt:1:", "1 rows"},
      {"logo.txt", std::string(135, '.') + "\n", "content/logo.txt:1:", "135 pixels"},
      {"logo.txt", std::string(135, '.') + "G\n", "content/logo.txt:1:", "above 15"},
      {"exit_screen.txt", "attr . 0F\ntext:\n|" + std::string(80, ' ') + "|\nattrs:\n", "content/exit_screen.txt:", "22 rows of 80"},
      {"exit_screen.txt", "attr . 0F\ntext:\n|" + std::string(79, ' ') + "|\n", "content/exit_screen.txt:3:", "80"},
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

TEST(Pack, TheBuildToolStopsWithTheMessage) {
  test::TempDir d, out;
  make_content(d.path());
  write(d.path() / "articles" / "5-x.txt", article_text("Short"));  // fine: only the test facts want 17+
  EXPECT_EQ(std::system(("'" ZURG_PACK "' content '" + d.path().string() + "' '" + out.path().string() + "' 2>/dev/null").c_str()), 0);
  write(d.path() / "articles" / "5-x.txt", article_text("Bad $ title"));
  const std::string err = out.file("err.txt");
  const int rc = std::system(("'" ZURG_PACK "' content '" + d.path().string() + "' '" + out.path().string() + "' 2>'" + err + "'").c_str());
  EXPECT_NE(rc, 0);
  EXPECT_EQ(test::read_file(err).rfind("content/articles/5-x.txt:1:", 0), 0u) << test::read_file(err);
}

}  // namespace
