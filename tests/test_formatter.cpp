// The line formatter on the machine, against the reference layout, for the edge cases that
// decide line counts and wrapping.
#include <gtest/gtest.h>

#include "tests/harness.h"

namespace {

using pc::u8;

constexpr pc::u16 kArticleSeg = 0x9000;  // free memory above the image and its line buffer

struct Formatted {
  test::Layout got;
};

// Lays `bytes` out with the reader's own format_article, running on a machine whose program
// has been loaded and waits in the menu.
test::Layout format_on_machine(const std::vector<u8>& bytes) {
  test::Pc pc;
  test::Layout got;
  pc.then([&](test::Pc& p) {
    for (size_t i = 0; i < bytes.size(); ++i)
      p.sys.machine.write8(pc::linear(kArticleSeg, 0) + static_cast<pc::u32>(i), bytes[i]);
    zurg::Prog prog{p.sys.cpu, p.image_seg()};
    zurg::format_article(prog, kArticleSeg);
    got.line_count = p.line_count();
    got.save_length = p.save_length();
    for (int n = 0; n < 800; ++n) got.lines.push_back(p.buffer_line(n));
  });
  pc.run();
  return got;
}

std::vector<u8> text(const std::string& s) {
  std::vector<u8> v(s.begin(), s.end());
  v.push_back(0xFF);
  return v;
}

std::string lines_of(int n, int len) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(static_cast<size_t>(len), 'x') + "\r\n";
  return s;
}

struct Case {
  const char* what;
  std::string input;
  int line_count;
  int save_length;
  // Expected buffer lines (the rest must be spaces).
  std::vector<std::string> lines;
};

std::string pad(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

TEST(Formatter, EdgeCases) {
  const std::string l78(78, 'a'), l79(79, 'b'), l80(80, 'c'), l100(100, 'd');
  // clang-format off
  const Case kCases[] = {
      {"78 characters and CR LF: one line", l78 + "\r\n", 20, 81, {pad(l78), pad("")}},
      {"79 characters and CR LF: the CR wraps, an empty line follows", l79 + "\r\n", 20, 82,
       {pad(l79), pad(""), pad("")}},
      {"80 characters and CR LF: the line, then an empty line", l80 + "\r\n", 20, 83, {l80, pad(""), pad("")}},
      {"100 characters: 80 and 20", l100, 20, 101, {std::string(80, 'd'), pad(std::string(20, 'd'))}},
      {"LF alone ends a line", "ab\ncd", 20, 6, {pad("ab"), pad("cd")}},
      {"CR alone leaves a blank cell", "ab\rcd", 20, 6, {pad("ab cd")}},
      {"five lines count six, shown as 20", lines_of(5, 3), 20, 26, {}},
      {"20 lines ended by CR LF count 21", lines_of(20, 3), 21, 101, {}},
      {"19 lines ended by CR LF count 20", lines_of(19, 3), 20, 96, {}},
      {"20 lines, the last without CR LF, count 20", lines_of(19, 3) + "xxx", 20, 99, {}},
      {"an empty article", "", 20, 1, {}},
      {"FFh inside the text ends it", std::string("seen\xFFnot seen\r\n", 15), 20, 5, {pad("seen")}},
      {"bytes are stored unchanged, tabs too", std::string("a\tb\x82", 4), 20, 5, {pad("a\tb\x82")}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<u8> bytes = text(c.input);
    const test::Layout got = format_on_machine(bytes);
    const test::Layout want = test::reference_layout(bytes);
    EXPECT_EQ(got.line_count, c.line_count);
    EXPECT_EQ(got.save_length, c.save_length);
    EXPECT_EQ(want.line_count, c.line_count);
    for (size_t n = 0; n < c.lines.size(); ++n) EXPECT_EQ(got.lines[n], c.lines[n]) << "line " << n;
    for (size_t n = 0; n < 800; ++n) {
      const std::string& expect = n < want.lines.size() ? want.lines[n] : std::string(80, ' ');
      ASSERT_EQ(got.lines[n], expect) << "line " << n;
    }
  }
}

TEST(Formatter, NeverWritesPastTheLineBufferWhateverItIsGiven) {
  // 1,000 short lines: more than the 800 the buffer holds.
  std::vector<u8> bytes;
  for (int i = 0; i < 1000; ++i)
    for (u8 b : {u8('z'), u8('\r'), u8('\n')}) bytes.push_back(b);
  bytes.push_back(0xFF);
  test::Pc pc;
  pc.then([&](test::Pc& p) {
    const pc::u16 after = static_cast<pc::u16>(p.image_seg() + image::kImageParagraphs + 4000);
    for (int i = 0; i < 256; ++i) p.sys.machine.write8(pc::linear(after, static_cast<pc::u16>(i)), 0xA5);
    for (size_t i = 0; i < bytes.size(); ++i)
      p.sys.machine.write8(pc::linear(kArticleSeg, 0) + static_cast<pc::u32>(i), bytes[i]);
    zurg::Prog prog{p.sys.cpu, p.image_seg()};
    zurg::format_article(prog, kArticleSeg);
    EXPECT_EQ(p.line_count(), 1001);
    EXPECT_EQ(p.buffer_line(799), pad("z"));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(p.sys.machine.read8(pc::linear(after, static_cast<pc::u16>(i))), 0xA5);
  });
  pc.run();
}

TEST(Formatter, StoredArticlesMatchTheReference) {
  test::Pc pc;
  for (int i = 0; i < layout::kArticles; ++i) {
    pc.then([i](test::Pc& p) {
      const auto bytes = test::stored_article(i);
      zurg::Prog prog{p.sys.cpu, p.image_seg()};
      const pc::u16 para = p.var16(image::kArticleTable + 2u * static_cast<unsigned>(i));
      zurg::format_article(prog, para);
      const test::Layout want = test::reference_layout(bytes);
      EXPECT_EQ(p.line_count(), want.line_count) << i;
      EXPECT_EQ(p.save_length(), want.save_length) << i;
      EXPECT_EQ(static_cast<size_t>(p.save_length()), bytes.size());
      EXPECT_LE(p.line_count(), 800);
      for (int n = 0; n < want.line_count; ++n)
        ASSERT_EQ(p.buffer_line(n), want.lines[static_cast<size_t>(n)]) << i << ":" << n;
    });
  }
  pc.run();
}

}  // namespace
