// The DOS executable writer, and zurg02.exe as the build wrote it: the packed image behind the
// code segment, its segment words relocated, the timer slot's far jump, the memory it asks for.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "image_layout.h"
#include "tools/mkexe/mz.h"

namespace {

std::uint16_t word(const std::vector<std::uint8_t>& b, size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(Mz, PagesHeaderAndRelocationsRoundTrip) {
  struct Case {
    size_t module;
    size_t fixups;
    std::uint16_t pages, last_page_bytes, header_paras;
  };
  // A header of 28 bytes and four a fixup, rounded up to paragraphs; the last page counts its
  // bytes, 0 when it is full.
  for (const Case c : {Case{0, 0, 1, 32, 2}, Case{1, 1, 1, 33, 2}, Case{480, 1, 1, 0, 2}, Case{481, 1, 2, 1, 2},
                       Case{1000, 3, 3, 24, 3}, Case{126000, 11, 247, 128, 5}}) {
    SCOPED_TRACE(c.module);
    mz::Program p;
    p.module.resize(c.module);
    for (size_t i = 0; i < c.module; ++i) p.module[i] = static_cast<std::uint8_t>(i * 7);
    for (size_t i = 0; i < c.fixups; ++i)
      p.fixups.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i * 2)});
    p.cs = 1, p.ip = 2, p.ss = 3, p.sp = 4, p.min_extra = 4000, p.max_extra = 0xFFFF;
    if (c.fixups > 0 && 18 * (c.fixups - 1) + 2 > c.module) {  // fixup i is at 16i + 2i
      EXPECT_THROW(mz::write(p), mz::Error);                   // a segment word outside the module
      continue;
    }
    const auto file = mz::write(p);
    EXPECT_EQ(file[0], 'M');
    EXPECT_EQ(file[1], 'Z');
    EXPECT_EQ(word(file, mz::field::kPages), c.pages);
    EXPECT_EQ(word(file, mz::field::kLastPageBytes), c.last_page_bytes);
    EXPECT_EQ(word(file, mz::field::kHeaderParas), c.header_paras);
    EXPECT_EQ(file.size(), 16u * c.header_paras + c.module);
    const mz::Program back = mz::read(file);
    EXPECT_EQ(back.module, p.module);
    ASSERT_EQ(back.fixups.size(), p.fixups.size());
    for (size_t i = 0; i < p.fixups.size(); ++i) {
      EXPECT_EQ(back.fixups[i].seg, p.fixups[i].seg);
      EXPECT_EQ(back.fixups[i].off, p.fixups[i].off);
    }
    EXPECT_EQ(std::vector<std::uint16_t>({back.cs, back.ip, back.ss, back.sp, back.min_extra, back.max_extra}),
              std::vector<std::uint16_t>({1, 2, 3, 4, 4000, 0xFFFF}));
  }
}

TEST(Zurg02Exe, IsThePackedImageBehindTheCodeWithItsSegmentWordsRelocated) {
  std::ifstream in(ZURG_DOS_EXE, std::ios::binary);
  ASSERT_TRUE(in) << ZURG_DOS_EXE;
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const mz::Program p = mz::read(file);
  ASSERT_GE(p.module.size(), sizeof image::kBytes + 32);
  const size_t code_size = p.module.size() - sizeof image::kBytes;
  ASSERT_EQ(code_size % 16, 0u);
  ASSERT_LE(code_size, 0xFFF0u);  // one segment for code, variables and stacks
  const auto image_para = static_cast<std::uint16_t>(code_size / 16);
  EXPECT_EQ(std::string(p.module.begin(), p.module.begin() + 8), "ZURGCODE");
  EXPECT_EQ(p.ip, word(p.module, 8));
  EXPECT_EQ(p.cs, 0);
  EXPECT_EQ(p.ss, 0);
  EXPECT_EQ(p.sp, word(p.module, 12));
  EXPECT_EQ(p.min_extra, 4000);  // the line buffer, or DOS does not load it
  EXPECT_EQ(p.max_extra, 0xFFFF);

  // The timer slot jumps to the interrupt entry in the code segment (paragraph 0 of the module).
  const size_t slot = code_size + image::kTimerTick;
  EXPECT_EQ(p.module[slot], 0xEA);
  EXPECT_EQ(word(p.module, slot + 1), word(p.module, 10));
  EXPECT_EQ(word(p.module, slot + 3), 0);
  ASSERT_EQ(p.fixups.size(), std::size(image::kRelocations) + 1);
  EXPECT_EQ(p.fixups.back().seg, image_para);
  EXPECT_EQ(p.fixups.back().off, image::kTimerTick + 3);

  // Everything else is the image the virtual PC loads, its paragraph numbers counted from the
  // module's start.
  std::vector<std::uint8_t> want(std::begin(image::kBytes), std::end(image::kBytes));
  for (size_t i = 0; i < std::size(image::kRelocations); ++i) {
    const std::uint16_t off = image::kRelocations[i];
    EXPECT_EQ(p.fixups[i].seg, image_para);
    EXPECT_EQ(p.fixups[i].off, off);
    const auto v = static_cast<std::uint16_t>(word(want, off) + image_para);
    want[off] = static_cast<std::uint8_t>(v);
    want[off + 1u] = static_cast<std::uint8_t>(v >> 8);
  }
  for (size_t i = 0; i < 5; ++i) want[image::kTimerTick + i] = p.module[slot + i];
  EXPECT_TRUE(std::equal(want.begin(), want.end(), p.module.begin() + static_cast<std::ptrdiff_t>(code_size)));
}

}  // namespace
