// Start-up, the machine check, the main loop, the graphics screen set-up and the shutdown.
#include "program/prog.h"

namespace zurg {

bool machine_check(Prog& p) {
  auto& cpu = p.cpu;
  // An 8086 keeps bits 12-15 of FLAGS set; an 80286 in real mode keeps them clear.
  const u16 flags = cpu.pushf();
  cpu.popf(static_cast<u16>(flags & 0x0FFF));
  if ((cpu.pushf() & 0xF000) == 0xF000) return false;
  cpu.popf(static_cast<u16>(flags | 0xF000));
  const u16 high = cpu.pushf() & 0xF000;
  cpu.popf(flags);
  if (high == 0) return false;
  // A VGA reports itself through the display-combination service; an even code is colour.
  Regs r;
  r.set_ax(0x1A00);
  cpu.intr(0x10, r);
  return r.al() == 0x1A && (r.bl() & 1) == 0;
}

void exit_program(Prog& p) {
  auto& cpu = p.cpu;
  // Channel 0 back to the power-on rate: mode 3, divisor 65,536.
  cpu.cli();
  cpu.out8(0x43, 0x36);
  cpu.out8(0x40, 0x00);
  cpu.out8(0x40, 0x00);
  cpu.sti();
  Regs r;
  r.set_ax(0x4C00);
  cpu.intr(0x21, r);
  cpu.fault("the terminate service returned");
}

namespace {
void print_dollar_string(Prog& p, u32 off) {
  Regs r;
  r.set_ah(0x09);
  r.ds = p.ds;
  r.set_dx(static_cast<u16>(off));
  p.cpu.intr(0x21, r);
}
}  // namespace

void start(platform::RealMode& cpu, Regs& entry) {
  // DOS enters with CS at the image and DS, ES at the program segment prefix.
  Prog p{cpu, entry.cs};
  const u16 psp = entry.ds;
  if (!machine_check(p)) {
    print_dollar_string(p, image::kFailureMessage);
    exit_program(p);
  }
  // The line buffer follows the image; it must lie inside the memory block DOS gave us, whose
  // end the program segment prefix holds at offset 2.
  const u32 block_end = cpu.read16(psp, 2);
  if (u32{p.line_buffer()} + layout::kBufferParagraphs > block_end) {
    print_dollar_string(p, image::kNoMemoryMessage);
    exit_program(p);
  }
  setup_screen(p);
  for (;;) {
    run_menu(p);
    run_viewer(p);
  }
}

void draw_logo(Prog& p) {
  Regs r;
  r.set_ah(0x0C);
  r.set_bh(0);
  u32 src = image::kLogoBitmap;
  for (u16 y = 0; y < layout::kLogoHeight; ++y) {
    r.set_dx(static_cast<u16>(layout::kLogoY + y));
    for (u16 x = 0; x < layout::kLogoWidth; ++x) {
      r.set_al(p.get8(src++));
      r.set_cx(static_cast<u16>(layout::kLogoX + x));
      p.cpu.intr(0x10, r);
    }
  }
}

void setup_screen(Prog& p) {
  Regs r;
  r.set_ax(0x0012);
  p.cpu.intr(0x10, r);
  draw_logo(p);
  install_timer(p);
  r = {};
  r.set_ax(0x1121);
  r.es = p.ds;
  r.set_bp(static_cast<u16>(image::kFontTable));
  r.set_cx(16);
  r.set_bl(0);
  r.set_dl(layout::kRows);
  p.cpu.intr(0x10, r);
  p.write_string(image::kLabelArticle, image::kLabelArticleLength, layout::kHeaderRow, layout::kArticleLabelColumn, 5);
  p.write_string(image::kLabelAuthor, image::kLabelAuthorLength, layout::kHeaderRow, layout::kAuthorLabelColumn, 5);
  p.write_string(image::kIssueDigit, 1, layout::kIssueRow, layout::kIssueColumn, 5);
}

void shutdown_screen(Prog& p) {
  auto& cpu = p.cpu;
  remove_timer(p);
  Regs r;
  r.set_ax(0x0003);
  cpu.intr(0x10, r);
  // Show the blank memory from cell 2000 while the exit screen is copied to cell 0.
  cpu.wait_retrace();
  cpu.out16(0x3D4, 0xD00D);
  cpu.out16(0x3D4, 0x070C);
  cpu.wait_retrace();
  cpu.rep_movsd(p.ds, static_cast<u16>(image::kExitScreen), 0xB800, 0, layout::kExitBytes / 4);
  p.set_cursor(layout::kExitCursorRow, 0);
  cpu.out16(0x3D4, 0x000D);
  cpu.out16(0x3D4, 0x000C);
}

}  // namespace zurg
