// How the reader's routines reach the machine: the processor (a RealMode), the program's data
// segment (the DS register, which is also its code segment) and the service calls the routines
// make, each loading the registers that the service reads.
#pragma once

#include "image_layout.h"
#include "program/data.h"
#include "program/layout.h"
// The target's processor: the build puts platform/target (the virtual PC) or dos/target (a real
// 386) on the include path.
#include "realmode.h"

namespace zurg {

using pc::i16;
using pc::i8;
using pc::Regs;
using pc::u16;
using pc::u32;
using pc::u8;

struct Prog {
  platform::RealMode& cpu;
  u16 ds;  // the image's first paragraph: code, variables and tables

  u8 get8(u32 off) { return cpu.read8(ds, static_cast<u16>(off)); }
  u16 get16(u32 off) { return cpu.read16(ds, static_cast<u16>(off)); }
  void set8(u32 off, u8 v) { cpu.write8(ds, static_cast<u16>(off), v); }
  void set16(u32 off, u16 v) { cpu.write16(ds, static_cast<u16>(off), v); }

  // The 64,000-byte line buffer: the first paragraph after the image.
  u16 line_buffer() const { return static_cast<u16>(ds + image::kImageParagraphs); }

  // INT 10h AX=1300h: `len` characters from ds:off at (row, col) in one colour, cursor kept.
  void write_string(u32 off, u16 len, u8 row, u8 col, u8 colour) {
    Regs r;
    r.set_ax(0x1300);
    r.set_bx(colour);  // BH = page 0
    r.set_cx(len);
    r.set_dh(row);
    r.set_dl(col);
    r.es = ds;
    r.set_bp(static_cast<u16>(off));
    cpu.intr(0x10, r);
  }
  void set_cursor(u8 row, u8 col) {
    Regs r;
    r.set_ah(0x02);
    r.set_bh(0);
    r.set_dh(row);
    r.set_dl(col);
    cpu.intr(0x10, r);
  }
  // INT 16h AH=10h: waits for a key; the scan code.
  u8 read_key() {
    Regs r;
    r.set_ah(0x10);
    cpu.intr(0x16, r);
    return r.ah();
  }
};

// The records' fields, as the packer lays them out from program/data.h: ReaderState, what
// passes between the menu, the viewer and saving; TimerState, the timer handler's variables
// beside its code.
namespace reader_state = image::reader_state;
namespace timer_state = image::timer_state;

// Scan codes the reader acts on.
namespace scan {
inline constexpr u8 kEscape = 0x01, kEnter = 0x1C, kF1 = 0x3B, kHome = 0x47, kUp = 0x48, kPageUp = 0x49, kLeft = 0x4B,
                    kRight = 0x4D, kEnd = 0x4F, kDown = 0x50, kPageDown = 0x51;
}

// The routines, by subsystem.
void start(platform::RealMode& cpu, Regs& r);
bool machine_check(Prog& p);
[[noreturn]] void exit_program(Prog& p);
void setup_screen(Prog& p);
void draw_logo(Prog& p);
void shutdown_screen(Prog& p);

void install_timer(Prog& p);
void remove_timer(Prog& p);
void timer_tick(platform::RealMode& cpu, Regs& r);

void run_menu(Prog& p);
void run_viewer(Prog& p);
void draw_page(Prog& p);
void format_article(Prog& p, u16 para);
void save_article(Prog& p);
void beep(Prog& p);
u8 colour_class(u8 ch);

}  // namespace zurg
