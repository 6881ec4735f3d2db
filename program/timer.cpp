// The replacement timer handler: the pulse of colour 15, the scroller frames on row 2, and the
// system clock kept by passing every twelfth tick on to the handler it replaced. Its rates and
// its variables are declared in program/data.h.
#include "program/prog.h"

namespace zurg {

void install_timer(Prog& p) {
  auto& cpu = p.cpu;
  Regs r;
  r.set_ax(0x3508);
  cpu.intr(0x21, r);
  p.set16(timer_state::old_vector, r.bx());
  p.set16(timer_state::old_vector_segment, r.es);
  r = {};
  r.set_ax(0x2508);
  r.ds = p.ds;
  r.set_dx(static_cast<u16>(image::kTimerTick));
  cpu.intr(0x21, r);
  cpu.cli();
  cpu.out8(0x43, 0x36);
  cpu.out8(0x40, program::kFastDivisor & 0xFF);
  cpu.out8(0x40, program::kFastDivisor >> 8);
  cpu.sti();
}

void remove_timer(Prog& p) {
  Regs r;
  r.set_ax(0x2508);
  r.ds = p.get16(timer_state::old_vector_segment);
  r.set_dx(p.get16(timer_state::old_vector));
  p.cpu.intr(0x21, r);
}

void timer_tick(platform::RealMode& cpu, Regs& frame) {
  // Entered with interrupts disabled; the state is reached through CS alone. The caller's
  // registers are the interrupted code's: everything used here is a copy of its own.
  Prog p{cpu, frame.cs};
  u8 level = static_cast<u8>(p.get8(timer_state::level) + p.get8(timer_state::delta));
  p.set8(timer_state::level, level);
  if (level == 0) {
    p.set8(timer_state::delta, static_cast<u8>(-static_cast<i8>(p.get8(timer_state::delta))));
    const u16 frame_offset = p.get16(timer_state::frame_offset);
    p.write_string(image::kScrollerFrames + frame_offset, layout::kFrameWidth, layout::kScrollerRow,
                   layout::kScrollerColumn, 15);
    u16 next = static_cast<u16>(frame_offset + layout::kFrameWidth);
    if (p.get8(image::kScrollerFrames + next) == '$') next = 0;
    p.set16(timer_state::frame_offset, next);
  } else {
    if (level >= program::kPulseTop)
      p.set8(timer_state::delta, static_cast<u8>(-static_cast<i8>(p.get8(timer_state::delta))));
    cpu.out8(0x3C8, 0x3F);
    cpu.out8(0x3C9, level);
    cpu.out8(0x3C9, 0);
    cpu.out8(0x3C9, level);
  }
  u8 chain = static_cast<u8>(p.get8(timer_state::chain_count) - 1);
  if (chain == 0) {
    p.set8(timer_state::chain_count, program::kChainCount);
    const pc::FarPtr old{p.get16(timer_state::old_vector_segment), p.get16(timer_state::old_vector)};
    cpu.jmp_far(old, frame);  // the previous handler acknowledges the interrupt and returns
    return;
  }
  p.set8(timer_state::chain_count, chain);
  cpu.sti();
  cpu.out8(0x20, 0x20);
}

}  // namespace zurg
