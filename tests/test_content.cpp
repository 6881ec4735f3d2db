// The issue's content as it is stored: the facts a reader and the program rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tools/pack/content_source.h"

namespace {

const pack::Content& content() {
  static const pack::Content c = pack::read_content(ZURG_CONTENT_DIR);
  return c;
}

TEST(Content, TenArticlesOfTheIssuesLengths) {
  const auto& c = content();
  ASSERT_EQ(c.articles.size(), 10u);
  size_t shortest = SIZE_MAX, longest = 0;
  int most_lines = 0;
  for (const auto& a : c.articles) {
    SCOPED_TRACE(a.file);
    shortest = std::min(shortest, a.bytes.size());
    longest = std::max(longest, a.bytes.size());
    most_lines = std::max(most_lines, a.lines);
    EXPECT_LT(a.bytes.size() + 1, 65536u);
    EXPECT_LE(a.lines, 800);
    // Lines of at most 78 characters: a 79th or 80th would give an extra empty line.
    size_t col = 0;
    for (auto b : a.bytes) {
      if (b == '\r') {
        EXPECT_LE(col, 78u);
        col = 0;
      } else if (b != '\n') {
        ++col;
        // Printable ASCII, or the shades, box drawing and blocks (B0h-DFh) the font draws as shapes.
        ASSERT_TRUE((b >= 0x20 && b <= 0x7E) || (b >= 0xB0 && b <= 0xDF)) << int(b);
      }
    }
    EXPECT_GE(a.title.size(), 17u);
    EXPECT_LE(a.title.size(), 37u);
    EXPECT_GE(a.byline.size(), 9u);
    EXPECT_LE(a.byline.size(), 22u);
    EXPECT_EQ(a.title_field.size(), 16u);
    EXPECT_EQ(a.byline_field.size(), 16u);
  }
  EXPECT_GE(shortest, 1800u);
  EXPECT_LE(shortest, 2300u);
  EXPECT_GE(longest, 20000u);
  EXPECT_LE(longest, 22500u);
  EXPECT_GE(most_lines, 540);
  EXPECT_LE(most_lines, 600);
}

// The frames: the name first and back after every run of two to five; the runs that start
// "greetz", "respects" and "hates" once each, the closing "thanks loyal consumers" last; and the
// greetings ("group - handle") to groups and people who appear in the issue.
TEST(Content, ScrollerRunsBetweenTheNameWithGreetingsToTheIssue) {
  const auto& c = content();
  const auto& f = c.frames;
  const std::string name = "     ZuRG       ";
  for (const auto& s : f) {
    EXPECT_EQ(s.size(), 16u);
    EXPECT_NE(s[0], '$');
  }
  ASSERT_GE(f.size(), 30u);
  EXPECT_EQ(f[0], name);
  std::map<std::string, std::vector<std::string>> runs;  // by first frame
  size_t start = 1;
  for (size_t i = 1; i <= f.size(); ++i) {
    if (i < f.size() && f[i] != name) continue;
    const size_t n = i - start;
    EXPECT_GE(n, 2u) << "the run from frame " << start;
    EXPECT_LE(n, 5u) << "the run from frame " << start;
    if (n) {
      EXPECT_EQ(runs.count(f[start]), 0u) << "a second run starts with " << f[start];
      runs[f[start]].assign(f.begin() + static_cast<long>(start) + 1, f.begin() + static_cast<long>(i));
    }
    start = i + 1;
  }
  EXPECT_EQ(std::vector<std::string>(f.end() - 3, f.end()),
            (std::vector<std::string>{"    thanks      ", "     loyal      ", "   consumers    "}));
  for (const char* head : {"    greetz      ", "   respects     ", "    hates       "})
    EXPECT_EQ(runs.count(head), 1u) << head;
  std::string text;
  for (const auto& a : c.articles) text.append(a.bytes.begin(), a.bytes.end());
  auto trim = [](std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  for (const auto& frame : runs["    greetz      "]) {
    const auto dash = frame.find(" - ");
    ASSERT_NE(dash, std::string::npos) << "a greeting is not \"group - handle\": " << frame;
    const auto group = trim(frame.substr(0, dash)), handle = trim(frame.substr(dash + 3));
    EXPECT_NE(text.find(group), std::string::npos) << frame << " greets " << group << ", not in the issue";
    EXPECT_NE(text.find(handle), std::string::npos) << frame << " greets " << handle << ", not in the issue";
  }
}

TEST(Content, FontHasBlanksAndTheRegularShapes) {
  const auto& font = content().font;
  auto glyph = [&](int c) { return std::vector<pc::u8>(font.begin() + c * 16, font.begin() + c * 16 + 16); };
  for (int c : {0x00, 0x20, 0xFF}) EXPECT_EQ(glyph(c), std::vector<pc::u8>(16, 0)) << c;
  EXPECT_EQ(glyph(0xDB), std::vector<pc::u8>(16, 0xFF));
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(font[0xDC * 16 + y], y >= 8 ? 0xFF : 0x00);
    EXPECT_EQ(font[0xDF * 16 + y], y < 8 ? 0xFF : 0x00);
    EXPECT_EQ(font[0xDD * 16 + y], 0xF0);
    EXPECT_EQ(font[0xDE * 16 + y], 0x0F);
  }
  // The single vertical line runs through every row; the horizontal one across the cell.
  for (int y = 0; y < 16; ++y) EXPECT_NE(font[0xB3 * 16 + y], 0);
  bool full_row = false;
  for (int y = 0; y < 16; ++y) full_row |= font[0xC4 * 16 + y] == 0xFF;
  EXPECT_TRUE(full_row);
  // Every printable ASCII character is drawn, and no two look the same.
  std::set<std::vector<pc::u8>> shapes;
  for (int c = 0x21; c <= 0x7E; ++c) {
    EXPECT_NE(glyph(c), std::vector<pc::u8>(16, 0)) << c;
    EXPECT_TRUE(shapes.insert(glyph(c)).second) << "glyph " << c << " repeats another";
  }
}

// The logo is shaded: a ramp of at least three colours besides the black, and colour 15, which
// the timer pulses from dark to bright, only as a glint of a few pixels.
TEST(Content, LogoIsShadedWithAGlintOfThePulsingColour) {
  const auto& logo = content().logo;
  std::map<pc::u8, long> count;
  for (auto c : logo) ++count[c];
  count.erase(0);
  EXPECT_GE(count.size(), 3u);
  long lit = 0;
  for (const auto& [colour, n] : count) lit += n;
  EXPECT_GT(lit, 136 * 50 / 4);  // the name is drawn large
  EXPECT_LE(count[15], lit / 50);
}

// The goodbye: the name in block characters, more than one colour and none blinking, credits
// for every writer of the issue, and numbers that are the issue's own.
TEST(Content, ExitScreenSaysGoodbyeWithTheCrewAndTheBoard) {
  const auto& c = content();
  const auto& e = c.exit_screen;
  std::string text;
  std::set<pc::u8> attrs;
  int blocks = 0;
  for (size_t i = 0; i < e.size(); i += 2) {
    text.push_back(static_cast<char>(e[i]));
    attrs.insert(e[i + 1]);
    blocks += e[i] >= 0xDB && e[i] <= 0xDF;
    EXPECT_EQ(e[i + 1] & 0x80, 0) << "cell " << i / 2 << " blinks";
  }
  EXPECT_GE(blocks, 60);
  EXPECT_GE(attrs.size(), 3u);
  EXPECT_GE(std::count_if(text.begin(), text.end(), [](char ch) { return ch != ' '; }), 80 * 22 / 5);
  std::string articles;
  for (const auto& a : c.articles) {
    articles.append(a.bytes.begin(), a.bytes.end());
    // "by Handle / Group": the handle is credited
    const std::string handle = a.byline.substr(3, a.byline.find(" / ") - 3);
    EXPECT_NE(text.find(handle), std::string::npos) << a.byline << " is not in the credits";
  }
  // Every number of five digits or more (phone numbers) is one the issue gives.
  for (size_t i = 0; i < text.size();) {
    const size_t n = std::min(text.find_first_not_of("0123456789", i), text.size()) - i;
    if (n >= 5) {
      EXPECT_NE(articles.find(text.substr(i, n)), std::string::npos) << text.substr(i, n);
    }
    i += n ? n : 1;
  }
}

TEST(Content, TheImageLaysEveryItemOnAParagraph) {
  for (auto off : {image::kFontTable, image::kLogoBitmap, image::kExitScreen, image::kArticle0, image::kArticle9})
    EXPECT_EQ(off % 16, 0u);
  for (int i = 0; i < layout::kArticles; ++i) {
    const auto bytes = test::stored_article(i);
    EXPECT_EQ(bytes, [&] {
      auto v = content().articles[static_cast<size_t>(i)].bytes;
      v.push_back(0xFF);
      return v;
    }());
  }
  // The relocation list names the article table's words.
  for (int i = 0; i < layout::kArticles; ++i) EXPECT_EQ(image::kRelocations[i], image::kArticleTable + 2 * i);
  EXPECT_EQ(image::kBytes[image::kFailureMessage + 71], '$');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image::kBytes + image::kSaveNameTemplate), 13),
            std::string("zurg02_\0.txt\0", 13));
}

}  // namespace
