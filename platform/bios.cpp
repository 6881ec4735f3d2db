#include "platform/bios.h"

#include <cstring>

#include "platform/keyboard_table.h"
#include "platform/rom_font.h"

namespace platform {

using pc::FarPtr;
using pc::Regs;
using pc::VgaLayout;

namespace {
constexpr u32 kTextMemory = 0xB8000;  // the text mode's window, B800:0000
}  // namespace

Bios::Bios(pc::Machine& m, BiosConfig config) : m_(m), config_(config) {
  m_.console().set_matcher([this](const pc::Frame& f, const u8* repainted, bool all, pc::CellText* cells) {
    return match_frame(f, repainted, all, cells);
  });
}

bool Bios::match_frame(const pc::Frame& f, const u8* repainted, bool all, pc::CellText* cells) {
  // The character set in use is where INT 43h points.
  std::array<u8, 4096> font;
  const u32 at = m_.vector(0x43).linear();
  if (const u8* p = m_.plain_bytes(at, static_cast<u32>(font.size()))) std::memcpy(font.data(), p, font.size());
  else
    for (u32 i = 0; i < font.size(); ++i) font[i] = m_.read8(at + i);
  const bool new_font = !glyphs_loaded_ || font != glyphs_.font();
  if (new_font) {
    glyphs_.load(font);
    glyphs_loaded_ = true;
    all = true;
  }
  for (int r = 0; r < f.rows(); ++r)
    for (int c = 0; c < pc::Frame::kCols; ++c) {
      const int i = r * pc::Frame::kCols + c;
      if (all || repainted[i]) cells[i] = match_cell(f.cell_pixels(r, c), f.width, glyphs_);
    }
  return new_font;
}

void Bios::power_on() {
  m_.load_rom(pc::linear(rom::kSeg, rom::kFont8x16), kRomFont8x16, sizeof kRomFont8x16);
  // Each BIOS entry point is an IRET byte in the ROM; the code behind it is native.
  for (u16 off : {rom::kVideo, rom::kKeyboard, rom::kKeyboardIrq, rom::kTimer, rom::kUserTick, rom::kIret}) {
    const u8 iret = 0xCF;
    m_.load_rom(pc::linear(rom::kSeg, off), &iret, 1);
  }
  m_.map_code({rom::kSeg, rom::kIret}, [](Regs&) {});
  m_.map_code({rom::kSeg, rom::kUserTick}, [](Regs&) {});
  m_.map_code({rom::kSeg, rom::kVideo}, [this](Regs& r) { int10(r); });
  m_.map_code({rom::kSeg, rom::kKeyboard}, [this](Regs& r) { int16(r); });
  m_.map_code({rom::kSeg, rom::kKeyboardIrq}, [this](Regs& r) { int09(r); });
  m_.map_code({rom::kSeg, rom::kTimer}, [this](Regs& r) { int08(r); });
  for (int n = 0; n < 256; ++n) m_.set_vector(static_cast<u8>(n), {rom::kSeg, rom::kIret});
  m_.set_vector(0x08, {rom::kSeg, rom::kTimer});
  m_.set_vector(0x09, {rom::kSeg, rom::kKeyboardIrq});
  m_.set_vector(0x10, {rom::kSeg, rom::kVideo});
  m_.set_vector(0x16, {rom::kSeg, rom::kKeyboard});
  m_.set_vector(0x1C, {rom::kSeg, rom::kUserTick});
  m_.set_vector(0x43, {rom::kSeg, rom::kFont8x16});

  for (u16 off = 0; off < 0x100; ++off) set_bda8(off, 0);
  set_bda16(bda::kKbdHead, bda::kKbdBuffer);
  set_bda16(bda::kKbdTail, bda::kKbdBuffer);
  set_bda16(0x80, bda::kKbdBuffer);
  set_bda16(0x82, bda::kKbdBufferEnd);
  set_bda16(bda::kCrtcPort, 0x3D4);
  set_bda8(bda::kKbdFlags3, 0x10);
  set_bda16(0x13, static_cast<u16>(m_.conventional_top() / 1024));  // memory size in KiB

  // The timer chip as the BIOS leaves it: channel 0, mode 3, divisor 65,536.
  m_.out8(0x43, 0x36);
  m_.out8(0x40, 0x00);
  m_.out8(0x40, 0x00);
  set_mode(0x03);
}

// ---- Keyboard ---------------------------------------------------------------------------------

namespace {

// The BIOS's words for each make code, found by scan code: plain keys and grey keys apart.
struct KeyWordTables {
  std::array<KeyWords, 0x80> plain{}, grey{};
  constexpr KeyWordTables() {
    for (const auto& row : kKeyTable) (row.extended ? grey : plain)[row.scan] = row.words;
  }
};
constexpr KeyWordTables kWords;

// The keypad's digit keys (without E0h): the digit each stands for, or -1.
constexpr int keypad_digit(u8 scan) {
  switch (scan) {
    case 0x52: return 0;
    case 0x4F: return 1;
    case 0x50: return 2;
    case 0x51: return 3;
    case 0x4B: return 4;
    case 0x4C: return 5;
    case 0x4D: return 6;
    case 0x47: return 7;
    case 0x48: return 8;
    case 0x49: return 9;
    default: return -1;
  }
}

namespace kbd_flag {
inline constexpr u8 kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08, kNumLock = 0x20;
inline constexpr u8 kLeftCtrl = 0x01, kLeftAlt = 0x02;                       // second flags byte
inline constexpr u8 kLastWasE0 = 0x02, kRightCtrl = 0x04, kRightAlt = 0x08;  // third flags byte
}  // namespace kbd_flag

}  // namespace

// IRQ 1: one byte from the keyboard controller. Modifier keys change the shift states; other
// keys store their word for the one modifier the BIOS honours (Alt before Ctrl before Shift).
void Bios::int09(Regs&) {
  using namespace kbd_flag;
  const u8 byte = m_.in8(0x60);
  u8 flags = bda8(bda::kKbdFlags), flags2 = bda8(bda::kKbdFlags2), flags3 = bda8(bda::kKbdFlags3);
  const bool grey = flags3 & kLastWasE0;
  flags3 = static_cast<u8>(flags3 & ~kLastWasE0);
  const bool make = !(byte & pc::kBreakBit);
  const u8 scan = byte & 0x7F;
  auto set = [&](u8& f, u8 bit, bool on) { f = static_cast<u8>(on ? f | bit : f & ~bit); };
  if (byte == pc::kExtendedPrefix) {
    flags3 |= kLastWasE0;
  } else if (scan == pc::kScanLeftShift || scan == 0x36) {
    // E0h before a Shift is the grey keys' own bookkeeping, not a Shift of the user's.
    if (!grey) set(flags, scan == pc::kScanLeftShift ? kLeftShift : kRightShift, make);
  } else if (scan == pc::kScanCtrl) {
    set(grey ? flags3 : flags2, grey ? kRightCtrl : kLeftCtrl, make);
    set(flags, kCtrl, (flags2 & kLeftCtrl) || (flags3 & kRightCtrl));
  } else if (scan == pc::kScanAlt) {
    set(grey ? flags3 : flags2, grey ? kRightAlt : kLeftAlt, make);
    set(flags, kAlt, (flags2 & kLeftAlt) || (flags3 & kRightAlt));
    if (!make) {
      // Alt let go after keypad digits: their number is the character typed.
      const u8 code = bda8(bda::kAltKeypad);
      set_bda8(bda::kAltKeypad, 0);
      if (code != 0) store_key(code);
    }
  } else if (scan == pc::kScanNumLock && !grey) {
    if (make) flags ^= kNumLock;
  } else if (make) {
    const KeyWords& w = (grey ? kWords.grey : kWords.plain)[scan];
    const int digit = grey ? -1 : keypad_digit(scan);
    if ((flags & kAlt) && digit >= 0) {
      set_bda8(bda::kAltKeypad, static_cast<u8>(bda8(bda::kAltKeypad) * 10 + digit));
    } else {
      const bool shift = (flags & (kLeftShift | kRightShift)) != 0;
      u16 code = w.normal;
      if (flags & kAlt) code = w.alt;
      else if (flags & kCtrl) code = w.ctrl;
      else if (shift != (digit >= 0 && (flags & kNumLock))) code = w.shift;
      if (code != 0) store_key(code);
    }
  }
  set_bda8(bda::kKbdFlags, flags);
  set_bda8(bda::kKbdFlags2, flags2);
  set_bda8(bda::kKbdFlags3, flags3);
  m_.out8(0x20, 0x20);  // end of interrupt
}

void Bios::store_key(u16 code) {
  const u16 tail = bda16(bda::kKbdTail);
  u16 next = static_cast<u16>(tail + 2);
  if (next >= bda::kKbdBufferEnd) next = bda::kKbdBuffer;
  if (next == bda16(bda::kKbdHead)) return;  // full
  set_bda16(tail, code);
  set_bda16(bda::kKbdTail, next);
}

bool Bios::key_available() { return bda16(bda::kKbdHead) != bda16(bda::kKbdTail); }

size_t Bios::keys_buffered() {
  const int head = bda16(bda::kKbdHead), tail = bda16(bda::kKbdTail);
  const int span = bda::kKbdBufferEnd - bda::kKbdBuffer;
  return static_cast<size_t>(((tail - head) % span + span) % span / 2);
}

void Bios::int16(Regs& r) {
  const u8 fn = r.ah();
  const bool extended = fn >= 0x10;
  switch (fn & 0x0F) {
    case 0x00: {  // read key, waiting for one
      // The wait enables interrupts, so the timer keeps running while nothing is typed.
      const bool was_enabled = m_.interrupts_enabled();
      m_.sti();
      for (;;) {
        m_.wait_key([this] { return key_available(); });
        const u16 head = bda16(bda::kKbdHead);
        u16 code = bda16(head);
        u16 next = static_cast<u16>(head + 2);
        if (next >= bda::kKbdBufferEnd) next = bda::kKbdBuffer;
        set_bda16(bda::kKbdHead, next);
        if (!extended) {
          // The standard read hides what only an enhanced keyboard has: keys past scan 84h are
          // dropped and the grey keys' E0h becomes 00h.
          const u8 scan = static_cast<u8>(code >> 8), ch = static_cast<u8>(code);
          if (scan == 0xE0) code = static_cast<u16>(0x1C00 | ch);
          else if (scan > 0x84) continue;
          else if (ch == 0xE0) code = static_cast<u16>(code & 0xFF00);
        }
        r.set_ax(code);
        break;
      }
      if (!was_enabled) m_.cli();
      break;
    }
    case 0x01: {  // is a key waiting? ZF clear and AX = the key if so
      if (key_available()) {
        r.set_ax(bda16(bda16(bda::kKbdHead)));
        r.flags = static_cast<u16>(r.flags & ~pc::flag::ZF);
      } else {
        r.flags = static_cast<u16>(r.flags | pc::flag::ZF);
      }
      break;
    }
    case 0x02: r.set_al(bda8(bda::kKbdFlags)); break;
    default: break;
  }
}

// ---- Timer ------------------------------------------------------------------------------------

void Bios::int08(Regs& r) {
  u32 t = m_.read32(bda::kBase + bda::kTicks) + 1;
  if (t >= 0x1800B0) {  // 24 hours of 18.2 Hz ticks
    t = 0;
    set_bda8(bda::kMidnight, 1);
  }
  m_.write32(bda::kBase + bda::kTicks, t);
  Regs user;
  m_.software_interrupt(0x1C, user);
  m_.out8(0x20, 0x20);  // end of interrupt
  (void)r;
}

u32 Bios::ticks() { return m_.read32(bda::kBase + bda::kTicks); }
u8 Bios::video_mode() { return bda8(bda::kVideoMode); }
std::pair<u8, u8> Bios::cursor() { return {bda8(bda::kCursorPos + 1), bda8(bda::kCursorPos)}; }

// ---- Video ------------------------------------------------------------------------------------

void Bios::int10(Regs& r) {
  switch (r.ah()) {
    case 0x00: set_mode(r.al()); break;
    case 0x02: set_cursor(r.bh(), r.dh(), r.dl()); break;
    case 0x03:
      r.set_dh(bda8(bda::kCursorPos + 2 * (r.bh() & 7) + 1));
      r.set_dl(bda8(bda::kCursorPos + 2 * (r.bh() & 7)));
      r.set_cx(bda16(bda::kCursorShape));
      break;
    case 0x0C: write_pixel(r.al(), r.cx(), r.dx()); break;
    case 0x0E: teletype(r.al(), r.bl()); break;
    case 0x0F:
      r.set_al(bda8(bda::kVideoMode));
      r.set_ah(static_cast<u8>(bda16(bda::kColumns)));
      r.set_bh(bda8(bda::kActivePage));
      break;
    case 0x11:
      if (r.al() == 0x21 || r.al() == 0x24) {
        // User graphics characters: INT 43h points at the glyphs, BL selects the row count.
        m_.set_vector(0x43, {r.es, r.bp()});
        u8 rows = 25;
        switch (r.al() == 0x24 ? 0 : r.bl()) {
          case 0: rows = r.dl(); break;
          case 1: rows = 14; break;
          case 2: rows = 25; break;
          default: rows = 43; break;
        }
        if (r.al() == 0x24) rows = static_cast<u8>(m_.vga.display_height() / 16);
        set_bda8(bda::kRowsMinus1, static_cast<u8>(rows - 1));
        set_bda16(bda::kCharHeight, r.al() == 0x24 ? 16 : r.cx());
      }
      break;
    case 0x13: write_string(r); break;
    case 0x1A:
      if (r.al() == 0x00 && config_.display_code) {
        r.set_al(0x1A);
        r.set_bl(*config_.display_code);
        r.set_bh(0x00);
      }
      break;
    default: break;
  }
}

void Bios::set_mode(u8 mode_byte) {
  const u8 mode = mode_byte & 0x7F;
  const bool clear = !(mode_byte & 0x80);
  VgaLayout layout;
  if (mode == 0x03) layout = VgaLayout::text80x25;
  else if (mode == 0x12) layout = VgaLayout::planar640;
  else return;  // this adapter's BIOS offers the two modes the machine's software uses

  m_.set_video_layout(layout);
  m_.vga.load_default_palette();
  if (layout == VgaLayout::text80x25) {
    if (clear)
      for (u32 i = 0; i < pc::Vga::kTextSize; i += 2) m_.write16(kTextMemory + i, 0x0720);  // every page
    m_.vga.load_character_generator(kRomFont8x16);
    set_bda16(bda::kPageSize, 0x1000);
    set_bda8(bda::kRowsMinus1, 24);
    set_bda16(bda::kCursorShape, 0x0D0E);
  } else {
    if (clear) m_.vga.clear_planes();
    set_bda16(bda::kPageSize, 0x9600);
    set_bda8(bda::kRowsMinus1, 29);
    set_bda16(bda::kCursorShape, 0x0000);
  }
  m_.set_vector(0x43, {rom::kSeg, rom::kFont8x16});
  set_bda8(bda::kVideoMode, mode);
  set_bda16(bda::kColumns, 80);
  set_bda16(bda::kPageStart, 0);
  set_bda16(bda::kCharHeight, 16);
  set_bda8(bda::kActivePage, 0);
  for (u16 i = 0; i < 16; ++i) set_bda8(static_cast<u16>(bda::kCursorPos + i), 0);
  // The mode set leaves the CRT controller's start address and cursor location at 0.
}

void Bios::write_pixel(u8 colour, u16 x, u16 y) {
  if (m_.vga.layout != VgaLayout::planar640 || x >= 640 || y >= 480) return;
  m_.vga.write_pixels(y * 80u + x / 8u, static_cast<u8>(0x80u >> (x & 7)), colour);
}

void Bios::set_cursor(u8 page, u8 row, u8 col) {
  page &= 7;
  set_bda8(static_cast<u16>(bda::kCursorPos + 2 * page), col);
  set_bda8(static_cast<u16>(bda::kCursorPos + 2 * page + 1), row);
  if (page == bda8(bda::kActivePage) && m_.vga.layout == VgaLayout::text80x25) {
    // CRT controller registers 0Eh and 0Fh: the cursor location, high and low byte.
    const u16 loc = static_cast<u16>(bda16(bda::kPageStart) / 2 + row * 80 + col);
    const u16 port = bda16(bda::kCrtcPort);
    m_.out16(port, static_cast<u16>((loc & 0xFF00) | 0x0E));
    m_.out16(port, static_cast<u16>((loc << 8) | 0x0F));
  }
}

void Bios::put_char(u8 ch, u8 colour, u8 row, u8 col, bool keep_attr) {
  if (m_.vga.layout == VgaLayout::text80x25) {
    const u32 addr = kTextMemory + (row * 80u + col) * 2u;
    m_.write8(addr, ch);
    if (!keep_attr) m_.write8(addr + 1, colour);
    return;
  }
  // Graphics: the whole cell, the glyph in the colour and the rest colour 0 (or, with bit 7 of the
  // colour set, the glyph XORed into what is there).
  const u32 font = m_.vector(0x43).linear() + ch * 16u;
  const u8* glyph = m_.plain_bytes(font, 16);
  u8 copy[16];
  if (!glyph) {  // glyphs in a video window: read as the processor would
    for (u32 y = 0; y < 16; ++y) copy[y] = m_.read8(font + y);
    glyph = copy;
  }
  m_.vga.draw_glyph_cell(row * 16u * 80u + col, glyph, colour);
}

void Bios::scroll_up() {
  const u32 rows = bda8(bda::kRowsMinus1) + 1u;
  if (m_.vga.layout == VgaLayout::text80x25) {
    // The new bottom line takes the attribute of the cell at the cursor, as the BIOS does.
    const u8 attr = m_.read8(kTextMemory + ((rows - 1) * 80 + bda8(bda::kCursorPos)) * 2 + 1);
    for (u32 i = 0; i < (rows - 1) * 160; ++i) m_.write8(kTextMemory + i, m_.read8(kTextMemory + 160 + i));
    for (u32 i = (rows - 1) * 160; i < rows * 160; i += 2)
      m_.write16(kTextMemory + i, static_cast<u16>(attr << 8 | 0x20));
    return;
  }
  const u32 line_bytes = 80 * 16;
  m_.vga.move_planes(0, line_bytes, (rows - 1) * line_bytes);
  m_.vga.clear_planes((rows - 1) * line_bytes, line_bytes);
}

void Bios::teletype(u8 ch, u8 colour) {
  const u8 last_row = bda8(bda::kRowsMinus1);
  u8 col = bda8(bda::kCursorPos);
  u8 row = bda8(bda::kCursorPos + 1);
  switch (ch) {
    case 0x07: m_.ring_bell(); return;
    case 0x08:
      if (col > 0) --col;
      break;
    case 0x0D: col = 0; break;
    case 0x0A:
      if (row < last_row) ++row;
      else scroll_up();
      break;
    default:
      put_char(ch, colour, row, col, true);
      if (++col >= 80) {
        col = 0;
        if (row < last_row) ++row;
        else scroll_up();
      }
      break;
  }
  set_cursor(0, row, col);
}

void Bios::write_string(Regs& r) {
  const u8 mode = r.al();
  const u8 page = r.bh() & 7;
  const u8 saved_col = bda8(static_cast<u16>(bda::kCursorPos + 2 * page));
  const u8 saved_row = bda8(static_cast<u16>(bda::kCursorPos + 2 * page + 1));
  const u8 last_row = bda8(bda::kRowsMinus1);
  u8 row = r.dh(), col = r.dl();
  u32 src = pc::linear(r.es, r.bp());
  const bool pairs = mode & 2;
  for (u16 i = 0; i < r.cx(); ++i) {
    const u8 ch = m_.read8(src++);
    const u8 attr = pairs ? m_.read8(src++) : r.bl();
    if (ch == 0x07 || ch == 0x08 || ch == 0x0A || ch == 0x0D) {
      set_cursor(page, row, col);
      teletype(ch, attr);
      col = bda8(bda::kCursorPos);
      row = bda8(bda::kCursorPos + 1);
      continue;
    }
    // In text mode an attribute is always written; in graphics the cell is drawn in that colour.
    put_char(ch, attr, row, col, false);
    if (++col >= 80) {
      col = 0;
      if (row < last_row) ++row;
      else scroll_up();
    }
  }
  if (mode & 1) set_cursor(page, row, col);
  else set_cursor(page, saved_row, saved_col);
}

}  // namespace platform
