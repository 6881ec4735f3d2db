// The BIOS of the virtual PC: power-on set-up, the video BIOS (INT 10h), the keyboard interrupt
// (INT 09h) and the keyboard BIOS (INT 16h), and the timer-tick handler (INT 08h). Its state lives where a PC BIOS
// keeps it: in the BIOS data area at 0040:0000 and in the interrupt vector table.
#pragma once

#include <optional>

#include "pc/machine.h"
#include "platform/glyphs.h"

namespace platform {

using pc::u16;
using pc::u32;
using pc::u8;

// BIOS data area, segment 0040h.
// clang-format off
namespace bda {
inline constexpr u32 kBase = 0x400;
inline constexpr u16 kKbdFlags = 0x17;      // bits 0/1 right/left Shift, 2 Ctrl, 3 Alt, 5 Num Lock
inline constexpr u16 kKbdFlags2 = 0x18;     // bit 0 left Ctrl, 1 left Alt held
inline constexpr u16 kAltKeypad = 0x19;     // the character code typed so far with Alt held
inline constexpr u16 kKbdHead = 0x1A;
inline constexpr u16 kKbdTail = 0x1C;
inline constexpr u16 kKbdBuffer = 0x1E;     // 16 words: room for 15 keys
inline constexpr u16 kKbdBufferEnd = 0x3E;
inline constexpr u16 kVideoMode = 0x49;
inline constexpr u16 kColumns = 0x4A;
inline constexpr u16 kPageSize = 0x4C;
inline constexpr u16 kPageStart = 0x4E;
inline constexpr u16 kCursorPos = 0x50;     // 8 pages of (column, row)
inline constexpr u16 kCursorShape = 0x60;
inline constexpr u16 kActivePage = 0x62;
inline constexpr u16 kCrtcPort = 0x63;
inline constexpr u16 kTicks = 0x6C;         // doubleword, 18.2 a second
inline constexpr u16 kMidnight = 0x70;
inline constexpr u16 kRowsMinus1 = 0x84;
inline constexpr u16 kCharHeight = 0x85;
inline constexpr u16 kKbdFlags3 = 0x96;     // bit 1 last byte E0h, 2/3 right Ctrl/Alt, 4 101-key
}  // namespace bda
// clang-format on

// Where the BIOS's own code and data sit in the ROM at F000h.
namespace rom {
inline constexpr u16 kSeg = 0xF000;
inline constexpr u16 kVideo = 0x0100;
inline constexpr u16 kKeyboard = 0x0110;
inline constexpr u16 kKeyboardIrq = 0x0118;
inline constexpr u16 kTimer = 0x0120;
inline constexpr u16 kUserTick = 0x0130;
inline constexpr u16 kIret = 0x0140;
inline constexpr u16 kFont8x16 = 0x1000;
}  // namespace rom

struct BiosConfig {
  // The active display code that the display-combination service reports, or none for a video
  // BIOS without that service.
  std::optional<u8> display_code = 0x08;
};

class Bios {
 public:
  Bios(pc::Machine& m, BiosConfig config);

  // Power-on: vector table, BIOS data area, ROM font, timer at 18.2 Hz, mode 3.
  void power_on();

  bool key_available();
  size_t keys_buffered();

  u32 ticks();
  u8 video_mode();
  // Page 0's cursor: row, column.
  std::pair<u8, u8> cursor();

  // The power-on INT 08h handler's address: the state JSON reports whether INT 08h still leads
  // there.
  static constexpr pc::FarPtr timer_handler() { return {rom::kSeg, rom::kTimer}; }

  // INT 10h services, callable directly by benchmarks and tests that want the service alone.
  void int10(pc::Regs& r);

 private:
  u8 bda8(u16 off) { return m_.read8(bda::kBase + off); }
  u16 bda16(u16 off) { return m_.read16(bda::kBase + off); }
  void set_bda8(u16 off, u8 v) { m_.write8(bda::kBase + off, v); }
  void set_bda16(u16 off, u16 v) { m_.write16(bda::kBase + off, v); }

  void set_mode(u8 mode);
  void write_pixel(u8 colour, u16 x, u16 y);
  void set_cursor(u8 page, u8 row, u8 col);
  void teletype(u8 ch, u8 colour);
  void put_char(u8 ch, u8 colour, u8 row, u8 col, bool keep_attr);
  void scroll_up();
  void write_string(pc::Regs& r);
  void int09(pc::Regs& r);
  // A key's word into the 15-key buffer; a key that finds it full is dropped.
  void store_key(u16 code);
  void int16(pc::Regs& r);
  void int08(pc::Regs& r);

  // The hosts' frames: the character of each repainted cell, in the character set in use.
  bool match_frame(const pc::Frame& f, const u8* repainted, bool all, pc::CellText* cells);

  pc::Machine& m_;
  BiosConfig config_;
  GlyphIndex glyphs_;
  bool glyphs_loaded_ = false;
};

}  // namespace platform
