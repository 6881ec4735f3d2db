// The video and keyboard BIOS services, one row of their table at a time.
#include <gtest/gtest.h>

#include <set>

#include "platform/rom_font.h"
#include "platform/system.h"

namespace {

using pc::Regs;
using pc::u16;
using pc::u8;

struct Bench {
  pc::Host host;
  platform::System sys{host};
  pc::Machine& m = sys.machine;
  Regs call(u8 n, Regs r) {
    m.software_interrupt(n, r);
    return r;
  }
  Regs video(u16 ax, u16 bx = 0, u16 cx = 0, u16 dx = 0, u16 es = 0, u16 bp = 0) {
    Regs r;
    r.set_ax(ax);
    r.set_bx(bx);
    r.set_cx(cx);
    r.set_dx(dx);
    r.es = es;
    r.set_bp(bp);
    r.esi = 0x11112222;
    r.edi = 0x33334444;
    r.ebp |= 0x55550000;
    return call(0x10, r);
  }
  u8 pixel(int x, int y) {
    u8 v = 0;
    for (int p = 0; p < 4; ++p)
      v = static_cast<u8>(v | (((m.vga.plane(p, static_cast<pc::u32>(y * 80 + x / 8)) >> (7 - (x & 7))) & 1) << p));
    return v;
  }
  // The cell's pixel rows that are lit, and the colours they show.
  std::pair<std::array<u8, 16>, std::set<u8>> cell(int row, int col) {
    std::array<u8, 16> bits{};
    std::set<u8> colours;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) {
        const u8 c = pixel(col * 8 + x, row * 16 + y);
        colours.insert(c);
        if (c) bits[y] = static_cast<u8>(bits[y] | (0x80 >> x));
      }
    return {bits, colours};
  }
  std::array<u8, 16> glyph(const u8* font, u8 ch) {
    std::array<u8, 16> g{};
    std::copy(font + ch * 16, font + ch * 16 + 16, g.begin());
    return g;
  }
  std::pair<u8, u8> cursor() { return sys.bios.cursor(); }
};

// Every register a service does not return comes back as it went in.
void expect_preserved(const Regs& in, const Regs& out, std::initializer_list<const char*> returned) {
  auto returns = [&](const char* r) {
    for (auto x : returned)
      if (std::string(x) == r) return true;
    return false;
  };
  if (!returns("ax")) {
    EXPECT_EQ(in.eax, out.eax);
  }
  if (!returns("bx")) {
    EXPECT_EQ(in.ebx, out.ebx);
  }
  if (!returns("cx")) {
    EXPECT_EQ(in.ecx, out.ecx);
  }
  if (!returns("dx")) {
    EXPECT_EQ(in.edx, out.edx);
  }
  EXPECT_EQ(in.esi, out.esi);
  EXPECT_EQ(in.edi, out.edi);
  EXPECT_EQ(in.ebp, out.ebp);
  EXPECT_EQ(in.ds, out.ds);
  if (!returns("es")) {
    EXPECT_EQ(in.es, out.es);
  }
}

TEST(VideoBios, EveryServiceLeavesWhatItDoesNotReturn) {
  Bench b;
  b.video(0x0012);
  const u16 text_seg = 0x3000;
  for (int i = 0; i < 16; ++i) b.m.write8(pc::linear(text_seg, static_cast<u16>(i)), static_cast<u8>('A' + i));
  struct Case {
    const char* what;
    u16 ax, bx, cx, dx;
    std::initializer_list<const char*> returned;
  };
  const Case kCases[] = {
      {"write pixel", 0x0C05, 0x0000, 100, 100, {}},
      {"set cursor", 0x0200, 0x0000, 0x1234, 0x0510, {}},
      {"teletype", 0x0E41, 0x000A, 0x1234, 0x5678, {}},
      {"write string", 0x1300, 0x000D, 16, 0x0604, {}},
      {"load font", 0x1121, 0x0000, 16, 30, {}},
      {"display combination", 0x1A00, 0x0000, 0x1111, 0x2222, {"ax", "bx"}},
  };
  for (const auto& c : kCases) {
    Regs in;
    in.set_ax(c.ax);
    in.set_bx(c.bx);
    in.set_cx(c.cx);
    in.set_dx(c.dx);
    in.esi = 0xDEAD0001;
    in.edi = 0xBEEF0002;
    in.ebp = 0xCAFE0000;
    in.ds = 0x4321;
    in.es = text_seg;
    in.eax |= 0xAB000000;
    in.ebx |= 0xCD000000;
    in.ecx |= 0xEF000000;
    in.edx |= 0x12000000;
    const Regs out = b.call(0x10, in);
    SCOPED_TRACE(c.what);
    expect_preserved(in, out, c.returned);
  }
}

TEST(VideoBios, SetModeClearsTheModesMemoryPaletteAndCursor) {
  Bench b;
  // Dirty everything first.
  b.video(0x0012);
  b.m.vga.fill_planes(0x5A);
  b.m.out8(0x3C8, 63);
  for (int i = 0; i < 3; ++i) b.m.out8(0x3C9, 1);
  b.video(0x0200, 0, 0, 0x0A0A);
  b.video(0x0012);
  for (int plane = 0; plane < 4; ++plane)
    for (pc::u32 off = 0; off < pc::Vga::kPlaneSize; ++off)
      ASSERT_EQ(b.m.vga.plane(plane, off), 0) << plane << " " << off;
  EXPECT_EQ(b.m.vga.dac.rgb[63], (std::array<u8, 3>{63, 63, 63}));
  EXPECT_EQ(b.cursor(), (std::pair<u8, u8>{0, 0}));
  EXPECT_EQ(b.sys.bios.video_mode(), 0x12);
  EXPECT_EQ(b.m.vga.display_height(), 480);

  b.video(0x0003);
  for (size_t i = 0; i < b.m.vga.text.size(); i += 2) b.m.vga.text[i] = 'x';
  b.m.out16(0x3D4, 0x070C);
  b.video(0x0003);
  for (size_t i = 0; i < b.m.vga.text.size(); i += 2) {
    ASSERT_EQ(b.m.vga.text[i], ' ') << i;  // every page, not only the first
    ASSERT_EQ(b.m.vga.text[i + 1], 0x07) << i;
  }
  EXPECT_EQ(b.m.vga.crtc.start_address(), 0);
  EXPECT_EQ(b.sys.bios.video_mode(), 3);
}

TEST(VideoBios, WritePixelSetsThatPixelOnly) {
  Bench b;
  b.video(0x0012);
  b.video(0x0C0D, 0, 101, 24);
  b.video(0x0C05, 0, 639, 479);
  EXPECT_EQ(b.pixel(101, 24), 13);
  EXPECT_EQ(b.pixel(100, 24), 0);
  EXPECT_EQ(b.pixel(102, 24), 0);
  EXPECT_EQ(b.pixel(101, 25), 0);
  EXPECT_EQ(b.pixel(639, 479), 5);
  b.video(0x0C00, 0, 101, 24);
  EXPECT_EQ(b.pixel(101, 24), 0);
  b.video(0x0C0F, 0, 640, 10);  // off the screen: nothing
  EXPECT_EQ(b.pixel(0, 11), 0);
}

TEST(VideoBios, UserFontIsUsedForGraphicsTextWithItsRowCount) {
  Bench b;
  b.video(0x0012);
  const u16 seg = 0x3000;
  for (int i = 0; i < 4096; ++i) b.m.write8(pc::linear(seg, static_cast<u16>(i)), 0);
  for (int y = 0; y < 16; ++y) b.m.write8(pc::linear(seg, static_cast<u16>('Q' * 16 + y)), 0x80);
  b.video(0x1121, 0x0000, 16, 30, seg, 0);
  EXPECT_EQ(b.m.vector(0x43), (pc::FarPtr{seg, 0}));
  b.video(0x0200, 0, 0, 0x1D05);  // row 29, column 5
  b.video(0x0E51, 0x0003);
  const auto [bits, colours] = b.cell(29, 5);
  for (u8 row : bits) EXPECT_EQ(row, 0x80);  // a glyph byte of 80h lights the leftmost pixel only
  EXPECT_EQ(colours, (std::set<u8>{0, 3}));
  EXPECT_EQ(b.cursor(), (std::pair<u8, u8>{29, 6}));  // row 29 exists: no scrolling
}

TEST(VideoBios, WriteStringDrawsWholeCellsAndKeepsTheCursor) {
  Bench b;
  b.video(0x0012);
  b.m.vga.fill_planes(0xFF);  // colour 15 everywhere
  const u16 seg = 0x3000;
  const char* s = "Hi there";
  for (int i = 0; s[i]; ++i) b.m.write8(pc::linear(seg, static_cast<u16>(i)), static_cast<u8>(s[i]));
  b.video(0x0200, 0, 0, 0x0102);
  b.video(0x1300, 0x0005, 8, 0x064E, seg, 0);  // row 6 col 78: wraps to the next row
  EXPECT_EQ(b.cursor(), (std::pair<u8, u8>{1, 2}));
  const auto [bits, colours] = b.cell(6, 78);
  EXPECT_EQ(bits, b.glyph(kRomFont8x16, 'H'));
  EXPECT_TRUE(colours.count(5));
  for (u8 c : colours) EXPECT_TRUE(c == 0 || c == 5);
  EXPECT_EQ(b.cell(7, 0).second, (std::set<u8>{0}));  // the space: the whole cell in colour 0
  EXPECT_EQ(b.cell(7, 1).first, b.glyph(kRomFont8x16, 't'));
  EXPECT_EQ(b.cell(7, 5).first, b.glyph(kRomFont8x16, 'e'));
  EXPECT_EQ(b.cell(7, 6).second, (std::set<u8>{15}));  // untouched
}

TEST(VideoBios, TeletypeDrawsTheCellAndMovesOn) {
  Bench b;
  b.video(0x0012);
  b.m.vga.fill_planes(0xFF);
  struct Step {
    u8 ch;
    u8 row_before, col_before;
    u8 row_after, col_after;
    bool draws;
  };
  const Step kSteps[] = {
      {'A', 3, 10, 3, 11, true},    // one cell on
      {'B', 3, 79, 4, 0, true},     // after column 79 to column 0 of the next row
      {0x07, 5, 5, 5, 5, false},    // the bell: nothing drawn, cursor stays
      {0x0D, 6, 40, 6, 0, false},   // CR
      {0x0A, 6, 40, 7, 40, false},  // LF
      {0x08, 8, 40, 8, 39, false},  // backspace moves back without erasing
      {0x08, 8, 0, 8, 0, false},    // not past column 0
  };
  for (const auto& s : kSteps) {
    b.video(0x0200, 0, 0, static_cast<u16>(s.row_before << 8 | s.col_before));
    const auto before = b.cell(s.row_before, s.col_before);
    const auto bells = b.m.bells;
    b.video(static_cast<u16>(0x0E00 | s.ch), 0x000A);
    EXPECT_EQ(b.cursor(), (std::pair<u8, u8>{s.row_after, s.col_after})) << int(s.ch);
    const auto after = b.cell(s.row_before, s.col_before);
    if (s.draws) {
      EXPECT_EQ(after.first, b.glyph(kRomFont8x16, s.ch));
      for (u8 c : after.second) EXPECT_TRUE(c == 0 || c == 10);
    } else {
      EXPECT_EQ(after, before) << int(s.ch);
    }
    EXPECT_EQ(b.m.bells - bells, s.ch == 0x07 ? 1u : 0u);
  }
}

TEST(VideoBios, TeletypePastTheLastRowScrollsUp) {
  Bench b;
  b.video(0x0012);
  b.video(0x0200, 0, 0, 0x1D00);
  b.video(0x0E58, 0x0002);  // 'X' at row 29, col 0
  b.video(0x0200, 0, 0, 0x1D4F);
  b.video(0x0E59, 0x0002);  // 'Y' at row 29, col 79, then the screen scrolls
  EXPECT_EQ(b.cursor(), (std::pair<u8, u8>{29, 0}));
  EXPECT_EQ(b.cell(28, 0).first, b.glyph(kRomFont8x16, 'X'));
  EXPECT_EQ(b.cell(28, 79).first, b.glyph(kRomFont8x16, 'Y'));
  EXPECT_EQ(b.cell(29, 0).second, (std::set<u8>{0}));

  b.video(0x0003);
  b.m.write8(pc::linear(0xB800, 24 * 160), 'Z');
  b.video(0x0200, 0, 0, 0x1800);
  b.video(0x0E0A);
  EXPECT_EQ(b.m.read8(pc::linear(0xB800, 23 * 160)), 'Z');
  EXPECT_EQ(b.m.read8(pc::linear(0xB800, 24 * 160)), ' ');
}

TEST(VideoBios, DisplayCombinationReportsTheConfiguredCodeOrNothing) {
  struct Case {
    std::optional<u8> code;
  };
  for (auto code : {std::optional<u8>{0x08}, std::optional<u8>{0x07}, std::optional<u8>{}}) {
    pc::Host host;
    platform::SystemConfig cfg;
    cfg.bios.display_code = code;
    platform::System sys(host, cfg);
    Regs r;
    r.set_ax(0x1A00);
    r.set_bx(0xFFFF);
    sys.machine.software_interrupt(0x10, r);
    if (code) {
      EXPECT_EQ(r.al(), 0x1A);
      EXPECT_EQ(r.bl(), *code);
    } else {
      EXPECT_EQ(r.ax(), 0x1A00);  // the service is not there: AL does not come back as 1Ah
      EXPECT_EQ(r.bx(), 0xFFFF);
    }
  }
}

struct KeyHost : pc::Host {
  std::vector<std::string> pending;
  void key_wait(pc::Console& c) override {
    c.run_for(1000);
    if (pending.empty()) throw pc::PowerOff{};
    c.type(*pc::parse_key_token(pending.front()));
    pending.erase(pending.begin());
  }
};

// Keys typed on the keyboard reach the buffer when the machine next takes its interrupts.
void type_now(platform::System& sys, const std::string& token) {
  sys.machine.console().type(*pc::parse_key_token(token));
  sys.machine.run_for(1);
}

TEST(KeyboardBios, ExtendedReadWaitsTakesInOrderAndKeepsFifteen) {
  KeyHost host;
  platform::System sys(host);
  for (char c = 'a'; c < 'a' + 16; ++c) type_now(sys, std::string(1, c));
  EXPECT_EQ(sys.bios.keys_buffered(), 15u);  // the sixteenth found the buffer full
  for (char c = 'a'; c < 'a' + 15; ++c) {
    Regs r;
    r.set_ah(0x10);
    sys.machine.software_interrupt(0x16, r);
    EXPECT_EQ(r.al(), c);
  }
  // Empty now: the read waits, with the timer running, until the host types a key.
  host.pending = {"Up"};
  const auto before = sys.machine.now();
  Regs r;
  r.set_ah(0x10);
  sys.machine.software_interrupt(0x16, r);
  EXPECT_EQ(r.ax(), 0x48E0);
  EXPECT_GT(sys.machine.now(), before);
  // The standard read turns the grey keys' E0h into 00h.
  type_now(sys, "Up");
  r.set_ah(0x00);
  sys.machine.software_interrupt(0x16, r);
  EXPECT_EQ(r.ax(), 0x4800);
}

TEST(KeyboardBios, ShiftStatesFollowMakeAndBreakCodes) {
  pc::Host host;
  platform::System sys(host);
  auto flags = [&] {
    Regs r;
    r.set_ah(0x02);
    sys.machine.software_interrupt(0x16, r);
    return r.al();
  };
  auto send = [&](std::initializer_list<pc::u8> bytes) {
    for (pc::u8 b : bytes) sys.machine.key_byte(b);
    sys.machine.run_for(1);
  };
  send({0x2A});
  EXPECT_EQ(flags(), 0x02);  // left Shift
  send({0x1D, 0xE0, 0x38});
  EXPECT_EQ(flags(), 0x02 | 0x04 | 0x08);  // and Ctrl, and the right Alt
  send({0xAA, 0x9D});
  EXPECT_EQ(flags(), 0x08);
  send({0x38, 0xE0, 0xB8});
  EXPECT_EQ(flags(), 0x08);  // the left Alt still down
  send({0xB8});
  EXPECT_EQ(flags(), 0x00);
  // Num Lock toggles on its make code, and the keypad gives digits then.
  send({0x45, 0xC5});
  EXPECT_EQ(flags(), 0x20);
  send({0x48, 0xC8, 0xE0, 0x48, 0xE0, 0xC8});
  Regs r;
  r.set_ah(0x10);
  sys.machine.software_interrupt(0x16, r);
  EXPECT_EQ(r.ax(), 0x4838);  // keypad 8 with Num Lock: the digit
  r.set_ah(0x10);
  sys.machine.software_interrupt(0x16, r);
  EXPECT_EQ(r.ax(), 0x48E0);  // the grey Up is no keypad key
  // Alt with keypad digits enters the character of their number when Alt is let go.
  send({0x38, 0x50, 0xD0, 0x4C, 0xCC, 0xB8});
  r.set_ah(0x10);
  sys.machine.software_interrupt(0x16, r);
  EXPECT_EQ(r.ax(), 0x0019);  // 2, 5: character 25
}

TEST(KeyboardBios, AKeyboardThatIsNotReadDropsWholePressesOnly) {
  pc::Host host;
  platform::System sys(host);
  pc::Machine& m = sys.machine;
  m.cli();                                                                            // nothing takes the bytes in
  for (int i = 0; i < 40; ++i) m.console().type(*pc::parse_key_token("Shift+Down"));  // 6 bytes each
  m.sti();
  m.run_for(1);
  Regs r;
  r.set_ah(0x02);
  m.software_interrupt(0x16, r);
  EXPECT_EQ(r.al() & 0x03, 0);               // no Shift left down
  EXPECT_EQ(sys.bios.keys_buffered(), 10u);  // 65 bytes of room: ten whole presses
  EXPECT_EQ(m.in8(0x64) & 1, 0);
}

TEST(KeyboardBios, AProgramThatHooksTheKeyboardInterruptSeesEveryByte) {
  pc::Host host;
  platform::System sys(host);
  pc::Machine& m = sys.machine;
  // A handler of its own at INT 09h: reads port 60h, counts, acknowledges, and chains nowhere.
  std::vector<pc::u8> seen;
  const pc::FarPtr mine{0x2000, 0x0100};
  m.map_code(mine, [&](Regs&) {
    seen.push_back(m.in8(0x60));
    m.out8(0x20, 0x20);
  });
  const pc::FarPtr bios = m.vector(0x09);
  m.set_vector(0x09, mine);
  m.console().type(*pc::parse_key_token("Shift+Down"));
  m.run_for(1);
  EXPECT_EQ(seen, (std::vector<pc::u8>{0x2A, 0xE0, 0x50, 0xE0, 0xD0, 0xAA}));
  EXPECT_FALSE(sys.bios.key_available());  // the BIOS's handler never ran
  EXPECT_EQ(m.in8(0x64) & 1, 0);           // every byte taken
  m.set_vector(0x09, bios);
  type_now(sys, "Down");
  EXPECT_TRUE(sys.bios.key_available());
}

}  // namespace
