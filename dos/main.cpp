// The program's C++ entries on a real 386 under DOS, called from dos/entry.S: the start-up, with
// the registers DOS gave the program, and the timer interrupt.
#include "program/prog.h"

extern "C" char __code_end[];  // from the linker script: the code segment's size, in bytes

namespace {

using pc::Regs;
using pc::u16;
using pc::u32;
using pc::u8;

// The packed image follows the code segment in the load module, on the next paragraph.
u16 image_segment() {
  u16 cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return static_cast<u16>(cs + (reinterpret_cast<u32>(__code_end) >> 4));
}

}  // namespace

extern "C" platform::VideoExclusion zurg_video{};

__attribute__((regparm(3))) void platform::RealMode::intr(u8 n, Regs& r) {
  if (in_handler_) {
    if (n == 0x10 && zurg_video.busy) {
      zurg_video.deferred = r;
      asm volatile("" ::: "memory");  // the frame is whole before it is marked pending
      zurg_video.pending = 1;
      return;
    }
    zurg_int_call(n, &r);
    return;
  }
  if (n != 0x10 && n != 0x21) {
    zurg_int_call(n, &r);
    return;
  }
  // A foreground call that may reach the video services; then the handler's frame that fell due
  // meanwhile, if any, still with the handler shut out, until none is left.
  zurg_video.busy = 1;
  zurg_int_call(n, &r);
  for (;;) {
    const u16 flags = pushf();
    cli();
    if (!zurg_video.pending) {
      zurg_video.busy = 0;
      popf(flags);
      return;
    }
    Regs frame = zurg_video.deferred;
    zurg_video.pending = 0;
    popf(flags);
    zurg_int_call(0x10, &frame);
  }
}

extern "C" __attribute__((regparm(3), noreturn)) void zurg_dos_main(u32 psp) {
  platform::RealMode cpu;
  pc::Regs entry;
  entry.cs = image_segment();
  entry.ds = entry.es = static_cast<u16>(psp);
  zurg::start(cpu, entry);
  cpu.fault("the main loop returned");
}

// The timer tick with its state reached through the image's segment, as the vector leads there;
// the result is the far address the tick chains to (offset in the low word), or 0 for IRET.
extern "C" u32 zurg_timer_c() {
  platform::RealMode cpu(true);
  pc::Regs frame;
  frame.cs = image_segment();
  zurg::timer_tick(cpu, frame);
  return cpu.chain_target().packed();
}
