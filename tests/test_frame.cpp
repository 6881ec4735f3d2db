// The frame tracker: the frame a host gets at each retrace, from a bare machine's VGA, with the
// cells marked that changed since the last one.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "pc/frame.h"
#include "pc/host.h"
#include "pc/machine.h"

namespace {

struct FrameTracker : testing::Test {
  pc::Host host;
  pc::Machine m{host};
  pc::FrameTracker t;
  FrameTracker() { m.set_video_layout(pc::VgaLayout::planar640); }
  const pc::Frame& f() const { return t.last(); }
  bool update() { return t.update(m.vga, m.now()).any_changed; }
  std::vector<std::pair<int, int>> dirty() const {
    std::vector<std::pair<int, int>> v;
    for (int r = 0; r < f().rows(); ++r)
      for (int c = 0; c < 80; ++c)
        if (f().dirty(r, c)) v.emplace_back(r, c);
    return v;
  }
  void set_dac(int reg, pc::u8 r, pc::u8 g, pc::u8 b) {
    m.out8(0x3C8, static_cast<pc::u8>(reg));
    m.out8(0x3C9, r);
    m.out8(0x3C9, g);
    m.out8(0x3C9, b);
  }
};

TEST_F(FrameTracker, MarksOnlyTheCellsThatChanged) {
  EXPECT_TRUE(update());
  EXPECT_TRUE(f().mode_changed);
  EXPECT_EQ(dirty().size(), 80u * 30u);
  EXPECT_FALSE(update());  // nothing moved
  EXPECT_TRUE(dirty().empty());

  // One byte of plane 3 in scan line 37 (cell row 2), byte 51: colour 8 in cell (2, 51).
  m.vga.set_plane(3, 37 * 80 + 51, 0x81);
  EXPECT_TRUE(update());
  EXPECT_TRUE(f().pixels_changed);
  EXPECT_EQ(dirty(), (std::vector<std::pair<int, int>>{{2, 51}}));
  EXPECT_EQ(f().indices[37 * 640 + 51 * 8], 8);
  EXPECT_EQ(f().indices[37 * 640 + 51 * 8 + 1], 0);

  // Changing colour 8 (DAC register 38h) marks the cell that shows it, and no other.
  set_dac(0x38, 63, 0, 0);
  EXPECT_TRUE(update());
  EXPECT_FALSE(f().pixels_changed);
  EXPECT_EQ(dirty(), (std::vector<std::pair<int, int>>{{2, 51}}));
  EXPECT_EQ(f().palette[8], 0xFF0000u);
  // A colour nothing shows changes nothing.
  set_dac(0x3F, 10, 20, 30);
  EXPECT_FALSE(update());

  // The display start moving scrolls everything; a mode set starts again.
  m.vga.crtc.regs[0x0D] = 80;
  EXPECT_TRUE(update());
  EXPECT_FALSE(dirty().empty());
  m.set_video_layout(pc::VgaLayout::text80x25);
  EXPECT_TRUE(update());
  EXPECT_TRUE(f().mode_changed);
  EXPECT_EQ(f().rows(), 25);
}

TEST_F(FrameTracker, TextCellsCarryCharacterAndColoursWithBlinking) {
  m.set_video_layout(pc::VgaLayout::text80x25);
  auto put = [&](int cell, pc::u8 ch, pc::u8 attr) {
    m.vga.text[static_cast<size_t>(cell * 2)] = ch;
    m.vga.text[static_cast<size_t>(cell * 2 + 1)] = attr;
  };
  put(0, 'x', 0x1E);
  put(1, 'y', 0x9E);  // blinking
  std::array<pc::u8, 4096> font{};
  font['y' * 16 + 8] = 0xFF;  // a bare machine's character generator holds nothing else
  m.vga.load_character_generator(font.data());
  // Frame 16 of the text mode's 70 a second: the blink's off phase.
  const pc::Ticks off_phase = m.vga.frame_start(16) + 1;
  t.update(m.vga, m.now());
  EXPECT_EQ(f().cell(0, 0), (pc::CellText{'x', 14, 1}));
  EXPECT_EQ(f().cell(0, 1), (pc::CellText{'y', 14, 1}));
  t.update(m.vga, off_phase);
  EXPECT_EQ(f().cell(0, 1), (pc::CellText{'y', 1, 1}));
  EXPECT_TRUE(f().dirty(0, 1));
  EXPECT_FALSE(f().dirty(0, 0));
  m.vga.attr.mode_control = 0x00;  // blinking off: bit 7 is a bright background
  t.update(m.vga, off_phase);
  EXPECT_EQ(f().cell(0, 1), (pc::CellText{'y', 14, 9}));
}

}  // namespace
