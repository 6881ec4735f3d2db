// The hardware of the virtual PC against a bare machine: processor FLAGS, the timer rate, the
// interrupt controller's gating, the VGA's write state, DAC ports and display timing.
#include <gtest/gtest.h>

#include "pc/machine.h"
#include "platform/system.h"

namespace {

using pc::u16;
using pc::u8;

struct FlagsCase {
  pc::CpuModel cpu;
  u16 after_clear;  // bits 12-15 after writing them clear
  u16 after_set;    // after writing them set
};

TEST(Processor, WhichFlagBitsChangeOnEachProcessor) {
  constexpr FlagsCase kCases[] = {
      {pc::CpuModel::i8086, 0xF000, 0xF000},
      {pc::CpuModel::i286, 0x0000, 0x0000},
      {pc::CpuModel::i386, 0x0000, 0x7000},
      {pc::CpuModel::i486, 0x0000, 0x7000},
  };
  for (const auto& c : kCases) {
    pc::Host host;
    pc::Machine m(host, {c.cpu, 640});
    m.load_flags(0x0000);
    EXPECT_EQ(m.flags() & 0xF000, c.after_clear);
    m.load_flags(0xFFFF);
    EXPECT_EQ(m.flags() & 0xF000, c.after_set);
    EXPECT_EQ(m.flags() & 0x0002, 0x0002);  // bit 1 always reads 1
    EXPECT_EQ(m.flags() & 0x0028, 0);       // bits 3 and 5 always 0
  }
}

// A machine with one IRQ 0 handler of our own at 1234:0000.
struct TimerBench {
  pc::Host host;
  pc::Machine m{host};
  int ticks = 0;
  bool send_eoi = true;
  TimerBench() {
    m.map_code({0x1234, 0}, [this](pc::Regs&) {
      ++ticks;
      if (send_eoi) m.out8(0x20, 0x20);
    });
    m.set_vector(0x08, {0x1234, 0});
    m.pit.reset(0);
  }
  void program(u16 divisor) {
    m.out8(0x43, 0x36);
    m.out8(0x40, static_cast<u8>(divisor));
    m.out8(0x40, static_cast<u8>(divisor >> 8));
  }
};

TEST(Timer, FiresAtInputClockOverDivisor) {
  struct Case {
    u16 divisor;
    int per_second;  // floor(1,193,182 / divisor), 0 meaning 65,536
  };
  for (const Case c : {Case{0x1555, 218}, Case{0, 18}, Case{1000, 1193}, Case{0xFFFF, 18}}) {
    TimerBench b;
    b.program(c.divisor);
    b.m.run_for(pc::kPitHz);
    EXPECT_EQ(b.ticks, c.per_second) << c.divisor;
    EXPECT_EQ(b.m.pit.divisor(), c.divisor == 0 ? 65536u : c.divisor);
    EXPECT_EQ(b.m.pit.ch0.mode, 3);
  }
}

TEST(Timer, NoFurtherIrq0UntilEndOfInterrupt) {
  TimerBench b;
  b.send_eoi = false;
  b.program(1000);
  b.m.run_for(100'000);
  EXPECT_EQ(b.ticks, 1);  // in service ever since
  b.m.out8(0x20, 0x20);
  b.m.boundary();
  EXPECT_EQ(b.ticks, 2);  // the request latched meanwhile is delivered at once
}

TEST(Timer, InterruptFlagHoldsTicksBack) {
  TimerBench b;
  b.program(1000);
  b.m.cli();
  b.m.run_for(10'500);
  EXPECT_EQ(b.ticks, 0);
  b.m.sti();
  b.m.boundary();
  EXPECT_EQ(b.ticks, 1);  // one latched request, the rest were lost while disabled
}

TEST(Timer, SeveralDueTicksRunOneAfterAnother) {
  TimerBench b;
  b.program(100);
  b.m.run_for(1000);
  EXPECT_EQ(b.ticks, 10);
}

TEST(Timer, ChainingThroughASavedVectorReachesTheBiosClock) {
  pc::Host host;
  platform::System sys(host);
  auto& m = sys.machine;
  const pc::FarPtr saved = m.vector(0x08);
  int mine = 0;
  m.map_code({0x2000, 0x10}, [&](pc::Regs& r) {
    if (++mine % 3 == 0) {
      m.jump_far(saved, r);  // the BIOS handler counts the tick and acknowledges it
      return;
    }
    m.out8(0x20, 0x20);
  });
  m.set_vector(0x08, {0x2000, 0x10});
  m.out8(0x43, 0x36);
  m.out8(0x40, 0x00);
  m.out8(0x40, 0x10);  // 4,096
  const auto before = sys.bios.ticks();
  m.run_for(4096 * 30);
  EXPECT_EQ(mine, 30);
  EXPECT_EQ(sys.bios.ticks() - before, 10u);
  m.set_vector(0x08, saved);
  m.run_for(4096 * 3);
  EXPECT_EQ(mine, 30);
  EXPECT_EQ(sys.bios.ticks() - before, 13u);
}

TEST(Timer, JumpToAnAddressWithoutCodeStopsTheMachine) {
  pc::Host host;
  pc::Machine m(host);
  pc::Regs r;
  EXPECT_THROW(m.jump_far({0x5555, 0x1234}, r), pc::MachineFault);
}

TEST(Vga, ZeroDoublewordsThroughTheModeSetWriteStateBlankPixels) {
  pc::Host host;
  platform::System sys(host);
  auto& m = sys.machine;
  pc::Regs r;
  r.set_ax(0x0012);
  m.software_interrupt(0x10, r);
  m.vga.fill_planes(0xA5);
  for (pc::u32 off = 0x2800; off < 0x2800 + 28160; off += 4) m.write32(pc::linear(0xA000, static_cast<u16>(off)), 0);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(m.vga.plane(p, 0x27FF), 0xA5);
    EXPECT_EQ(m.vga.plane(p, 0x2800), 0x00);
    EXPECT_EQ(m.vga.plane(p, 0x2800 + 28159), 0x00);
    EXPECT_EQ(m.vga.plane(p, 0x2800 + 28160), 0xA5);
  }
}

TEST(Vga, WriteModeZeroHonoursMapMaskSetResetAndBitMask) {
  pc::Host host;
  pc::Machine m(host);
  m.vga.layout = pc::VgaLayout::planar640;
  const pc::u32 a = pc::linear(0xA000, 10);
  m.out8(0x3C4, 2);
  m.out8(0x3C5, 0x05);  // planes 0 and 2
  m.write8(a, 0xF0);
  EXPECT_EQ(m.vga.plane(0, 10), 0xF0);
  EXPECT_EQ(m.vga.plane(1, 10), 0x00);
  EXPECT_EQ(m.vga.plane(2, 10), 0xF0);
  m.out8(0x3C5, 0x0F);
  m.out8(0x3CE, 1);
  m.out8(0x3CF, 0x0F);  // set/reset on all planes
  m.out8(0x3CE, 0);
  m.out8(0x3CF, 0x0A);  // colour 1010b
  m.out8(0x3CE, 8);
  m.out8(0x3CF, 0x0F);  // only the right four pixels
  (void)m.read8(a);     // load the latches
  m.write8(a, 0x00);
  EXPECT_EQ(m.vga.plane(0, 10), 0xF0);
  EXPECT_EQ(m.vga.plane(1, 10), 0x0F);
  EXPECT_EQ(m.vga.plane(2, 10), 0xF0);
  EXPECT_EQ(m.vga.plane(3, 10), 0x0F);
}

TEST(Vga, DacIndexStepsOnAfterTheThirdComponent) {
  pc::Host host;
  pc::Machine m(host);
  m.out8(0x3C8, 0x3F);
  for (u8 v : {1, 2, 3, 4, 5, 6}) m.out8(0x3C9, v);
  EXPECT_EQ(m.vga.dac.rgb[0x3F], (std::array<u8, 3>{1, 2, 3}));
  EXPECT_EQ(m.vga.dac.rgb[0x40], (std::array<u8, 3>{4, 5, 6}));
}

TEST(Vga, PowerOnPaletteShowsTheUsualSixteenColours) {
  pc::Host host;
  platform::System sys(host);
  const auto rgb = sys.machine.vga.palette_rgb();
  // clang-format off
  constexpr std::array<pc::u32, 16> kExpected = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  // clang-format on
  EXPECT_EQ(rgb, kExpected);
  sys.machine.out8(0x3C8, 63);
  for (u8 v : {20, 0, 40}) sys.machine.out8(0x3C9, v);
  EXPECT_EQ(sys.machine.vga.palette_rgb()[15], 0x5100A2u);  // round(v * 255 / 63)
}

TEST(Vga, RetraceBitFollowsMachineTimeAndWaitsEndAtItsStart) {
  for (auto layout : {pc::VgaLayout::planar640, pc::VgaLayout::text80x25}) {
    pc::Host host;
    pc::Machine m(host);
    m.set_video_layout(layout);
    const pc::u32 hz = m.vga.timing().refresh_hz;
    int starts = 0;
    bool was = false;
    for (pc::Ticks t = 0; t < pc::kPitHz; t += 5) {
      const bool now = m.vga.in_retrace(t);
      if (now && !was) ++starts;
      was = now;
    }
    EXPECT_EQ(starts, static_cast<int>(hz) - 1);  // the frame after the mode set shows no retrace
    const pc::Ticks t = m.vga.next_retrace_start(12345);
    EXPECT_TRUE(m.vga.in_retrace(t));
    EXPECT_FALSE(m.vga.in_retrace(t - 1));
    m.run_for(12345);
    EXPECT_EQ(m.in8(0x3DA) & 0x08, m.vga.in_retrace(12345) ? 0x08 : 0);
  }
}

// A realtime host whose clock moves on in stretches longer than a timer period, as a host that
// wakes once a display refresh does: every stretch that holds a retrace start reports one, even
// when timer ticks fell due in the same stretch.
TEST(Vga, RealtimeHostSeesARetraceInEveryStretchThatHoldsOne) {
  struct SteppingHost : pc::Host {
    pc::Ticks clock = 0;
    int retraces = 0;
    bool realtime() const override { return true; }
    pc::Ticks clock_now() override { return clock; }
    void sleep_until(pc::Console&, pc::Ticks) override { clock += pc::ms_to_ticks(20); }
    bool wants_frames() const override { return true; }
    void frame(const pc::Frame&) override { ++retraces; }
  };
  for (u16 divisor : {u16{0}, u16{5461}}) {  // 18.2 Hz and 218.5 Hz
    SteppingHost host;
    pc::Machine m(host);
    m.map_code({0x1234, 0}, [&m](pc::Regs&) { m.out8(0x20, 0x20); });
    m.set_vector(0x08, {0x1234, 0});
    m.out8(0x43, 0x36);
    m.out8(0x40, static_cast<u8>(divisor));
    m.out8(0x40, static_cast<u8>(divisor >> 8));
    m.set_video_layout(pc::VgaLayout::planar640);
    m.run_for(pc::kPitHz);
    // 50 stretches of 20 ms; at 60 Hz all but the few that hold no retrace start hold one, and
    // none reports more than one.
    EXPECT_GE(host.retraces, 40) << "divisor " << divisor;
    EXPECT_LE(host.retraces, 50) << "divisor " << divisor;
  }
}

// A realtime host that shows frames is woken for each retrace, not for each timer tick: the ticks
// that fell due meanwhile all run, in order, before the frame.
TEST(Timer, RealtimeWaitsSleepFromFrameToFrameAndCatchUpEveryTick) {
  struct ExactHost : pc::Host {
    pc::Ticks clock = 0;
    int sleeps = 0, retraces = 0;
    bool realtime() const override { return true; }
    pc::Ticks clock_now() override { return clock; }
    void sleep_until(pc::Console&, pc::Ticks deadline) override {
      ++sleeps;
      clock = deadline;
    }
    bool wants_frames() const override { return true; }
    void frame(const pc::Frame&) override { ++retraces; }
  };
  ExactHost host;
  pc::Machine m(host);
  int ticks = 0;
  m.map_code({0x1234, 0}, [&](pc::Regs&) {
    ++ticks;
    m.out8(0x20, 0x20);
  });
  m.set_vector(0x08, {0x1234, 0});
  m.out8(0x43, 0x36);
  m.out8(0x40, 0x55);
  m.out8(0x40, 0x15);
  m.set_video_layout(pc::VgaLayout::planar640);
  m.wait_until(pc::kPitHz, true);  // a key wait of one second in which no key comes
  EXPECT_EQ(ticks, 218);
  EXPECT_EQ(host.retraces, 60);  // the last one falls on the second itself
  EXPECT_LT(host.sleeps, 80);    // about one a frame, where a wake-up a tick would be 218
}

TEST(Vga, TextModeShowsMemoryFromTheCrtcStartAddress) {
  pc::Host host;
  platform::System sys(host);
  auto& m = sys.machine;
  // A mark at cell 2000 and another at cell 0.
  m.write8(pc::linear(0xB800, 2000 * 2), 0xDB);
  m.write8(pc::linear(0xB800, 2000 * 2 + 1), 0x0C);
  m.write8(pc::linear(0xB800, 0), 0xDB);
  m.write8(pc::linear(0xB800, 1), 0x0A);
  std::vector<u8> px(640 * 400);
  m.vga.render_indices(px.data(), m.now());
  EXPECT_EQ(px[640 * 8 + 3], 0x0A);
  m.out16(0x3D4, 0xD00D);
  m.out16(0x3D4, 0x070C);
  EXPECT_EQ(m.vga.crtc.start_address(), 2000);
  m.vga.render_indices(px.data(), m.now());
  EXPECT_EQ(px[640 * 8 + 3], 0x0C);
}

}  // namespace

namespace {

// The string instructions the program uses, against the bytes they leave in memory: the
// one-step copies and scans of ordinary memory must do exactly what the byte-by-byte
// instruction does, offset wrap and overlap included.
TEST(StringInstructions, ScansCopiesAndFillsAsTheInstructionsDo) {
  pc::Host host;
  pc::Machine m(host);
  platform::RealMode cpu(m);
  auto put = [&](u16 seg, u16 off, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) m.write8(pc::linear(seg, static_cast<u16>(off + i)), static_cast<u8>(s[i]));
  };
  auto get = [&](u16 seg, u16 off, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(m.read8(pc::linear(seg, static_cast<u16>(off + i)))));
    return s;
  };

  struct Scan {
    u16 di, count;
    u8 value;
    u16 want;
  };
  put(0x2000, 0, "abc\ndef\r\n");
  put(0x2000, 0xFFFC, "wxyz");  // the segment's last bytes; offset 0 follows them
  for (const Scan c : {Scan{0, 9, '\n', 3}, Scan{4, 5, '\n', 4}, Scan{0, 3, '\n', 3}, Scan{0, 0, 'a', 0},
                       Scan{0, 9, 'q', 9}, Scan{0xFFFC, 8, 'b', 5}, Scan{0xFFFC, 4, 'z', 3}}) {
    SCOPED_TRACE(testing::Message() << "scan from " << c.di << " for " << int{c.value});
    EXPECT_EQ(cpu.repne_scasb(0x2000, c.di, c.value, c.count), c.want);
  }

  put(0x3000, 0, "0123456789");
  cpu.rep_movsb(0x3000, 0, 0x3000, 0x20, 10);
  EXPECT_EQ(get(0x3000, 0x20, 10), "0123456789");
  cpu.rep_movsb(0x3000, 0, 0x3000, 1, 5);  // overlapping forwards: the first byte repeats
  EXPECT_EQ(get(0x3000, 0, 10), "0000006789");
  cpu.rep_movsb(0x3000, 0x20, 0x3000, 0xFFFE, 4);  // across the end of the segment's offsets
  EXPECT_EQ(get(0x3000, 0xFFFE, 2) + get(0x3000, 0, 2), "0123");

  for (const unsigned count : {0u, 1u, 7u, 16u}) {
    SCOPED_TRACE(count);
    put(0x4000, 0, std::string(80, '.'));
    cpu.rep_stosd(0x4000, 0, 0x64636261, count);
    std::string want;
    for (unsigned i = 0; i < count; ++i) want += "abcd";
    EXPECT_EQ(get(0x4000, 0, 80), want + std::string(80 - want.size(), '.'));
  }
}

}  // namespace
