// The replacement timer handler: its state, the pulse, the frame sequence and the chaining that
// keeps the system clock, against a model of the handler's arithmetic.
#include <gtest/gtest.h>

#include "tests/harness.h"

namespace {

using test::Pc;

constexpr pc::Ticks kTick = program::kFastDivisor;
constexpr int kChainCount = static_cast<int>(program::kChainCount);
constexpr int kPulseTop = static_cast<int>(program::kPulseTop);

struct Model {
  int level = static_cast<int>(program::kPulseStart), delta = -1, frame = 0, frames_drawn = 0, chains = 0,
      chain_count = kChainCount;
  void tick() {
    level = (level + delta) & 0xFF;
    if (level == 0) {
      delta = -delta;
      ++frames_drawn;
      frame = (frame + 1) % image::kFrameCount;
    } else if (level >= kPulseTop) {
      delta = -delta;
    }
    if (--chain_count == 0) {
      chain_count = kChainCount;
      ++chains;
    }
  }
};

std::string frame_text(int f) {
  return std::string(reinterpret_cast<const char*>(image::kBytes + image::kScrollerFrames + 16 * f), 16);
}

TEST(TimerHandler, InstalledStateStartsAsDeclared) {
  Pc p;
  p.then([](Pc& p) {
    auto& m = p.sys.machine;
    EXPECT_EQ(m.pit.divisor(), program::kFastDivisor);
    EXPECT_EQ(m.pit.ch0.mode, 3);
    EXPECT_EQ(m.vector(8), (pc::FarPtr{p.image_seg(), static_cast<pc::u16>(image::kTimerTick)}));
    EXPECT_EQ(p.var16(zurg::timer_state::old_vector), platform::Bios::timer_handler().off);
    EXPECT_EQ(p.var16(zurg::timer_state::old_vector + 2), platform::Bios::timer_handler().seg);
  });
  p.run();
  // The image holds the initial values.
  EXPECT_EQ(image::kBytes[zurg::timer_state::chain_count], program::kChainCount);
  EXPECT_EQ(image::kBytes[zurg::timer_state::level], program::kPulseStart);
  EXPECT_EQ(image::kBytes[zurg::timer_state::delta], 0xFF);
  EXPECT_EQ(image::kBytes[zurg::timer_state::frame_offset], 0);
}

TEST(TimerHandler, TickByTickAgainstTheModel) {
  Pc p;
  p.then([](Pc& p) {
    auto& m = p.sys.machine;
    const pc::Ticks start = m.pit.ch0.loaded_at;
    const pc::u32 bios0 = p.sys.bios.ticks();
    Model model;
    // Ticks so far, since installation.
    const pc::u64 done = (m.now() - start) / kTick;
    for (pc::u64 i = 0; i < done; ++i) model.tick();
    const pc::u32 bios_before = bios0 - static_cast<pc::u32>(model.chains);
    std::vector<int> frame_ticks;
    for (pc::u64 n = done + 1; n <= done + image::kFrameCount * 2 * kPulseTop + 20; ++n) {
      m.wait_until(start + n * kTick);
      model.tick();
      if (model.level == 0) frame_ticks.push_back(static_cast<int>(n));
      ASSERT_EQ(p.var8(zurg::timer_state::level), model.level) << n;
      ASSERT_EQ(static_cast<pc::i8>(p.var8(zurg::timer_state::delta)), model.delta) << n;
      ASSERT_EQ(p.var8(zurg::timer_state::chain_count), model.chain_count) << n;
      ASSERT_EQ(p.var16(zurg::timer_state::frame_offset), 16 * model.frame) << n;
      const auto& dac = m.vga.dac.rgb[63];
      // Never brightness 0: on a frame tick the register keeps brightness 1.
      const int shown = model.level == 0 ? 1 : model.level;
      ASSERT_EQ(dac[0], shown) << n;
      ASSERT_EQ(dac[1], 0);
      ASSERT_EQ(dac[2], shown);
      ASSERT_EQ(p.sys.bios.ticks(), bios_before + static_cast<pc::u32>(model.chains)) << n;
    }
    // Frames on ticks 5, 131, 257, ... (the start, then a fall and a rise of the pulse each); never on
    // a chaining tick.
    ASSERT_GE(frame_ticks.size(), static_cast<size_t>(image::kFrameCount));
    for (size_t i = 0; i < frame_ticks.size(); ++i) {
      EXPECT_EQ(frame_ticks[i], static_cast<int>(program::kPulseStart) + 2 * kPulseTop * static_cast<int>(i));
      EXPECT_NE(frame_ticks[i] % kChainCount, 0);
    }
    // A whole round of frames later the scroller shows the last frame drawn.
    EXPECT_EQ(p.text_at(2, 51, 16), frame_text((model.frame + image::kFrameCount - 1) % image::kFrameCount));
    const std::string shown = frame_text((model.frame + image::kFrameCount - 1) % image::kFrameCount);
    const int lit = static_cast<int>(shown.find_first_not_of(' '));
    EXPECT_EQ(p.colour_at(2, 51 + lit), 15);
  });
  p.run();
}

TEST(TimerHandler, TheSystemClockKeepsTimeWhileTheProgramRuns) {
  Pc p;
  p.then([](Pc& p) {
    const pc::u32 before = p.sys.bios.ticks();
    p.sys.machine.run_for(pc::kPitHz * 60);  // a minute in the menu
    const pc::u32 gained = p.sys.bios.ticks() - before;
    // 218.5 / 12 a second: 1,092 or 1,093 ticks in a minute, the same as 18.2 Hz would give.
    EXPECT_NEAR(gained, 60.0 * pc::kPitHz / 65532.0, 1.0);
  });
  p.run();
}

TEST(TimerHandler, FrameSequenceReadsAsWrittenAndWraps) {
  Pc p;
  std::vector<std::string> seen;
  int first = -1;
  for (int i = 0; i < image::kFrameCount + 2; ++i) {
    p.then([&seen, &first](Pc& p) {
      auto& m = p.sys.machine;
      const pc::u16 before = p.var16(zurg::timer_state::frame_offset);
      if (first < 0) first = before / 16;
      while (p.var16(zurg::timer_state::frame_offset) == before) m.run_for(kTick);
      seen.push_back(p.text_at(2, 51, 16));
    });
  }
  p.run();
  ASSERT_EQ(seen.size(), static_cast<size_t>(image::kFrameCount + 2));
  for (int i = 0; i < image::kFrameCount + 2; ++i)
    EXPECT_EQ(seen[static_cast<size_t>(i)], frame_text((first + i) % image::kFrameCount)) << i;
}

}  // namespace
