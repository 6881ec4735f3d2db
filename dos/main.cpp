// The program's C++ entries on a real 386 under DOS, called from dos/entry.S: the start-up, with
// the registers DOS gave the program, and the timer interrupt.
#include "shell/prog.h"

extern "C" char __code_end[];  // from the linker script: the code segment's size, in bytes

namespace {

using pc::u16;
using pc::u32;

// The packed image follows the code segment in the load module, on the next paragraph.
u16 image_segment() {
  u16 cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return static_cast<u16>(cs + (reinterpret_cast<u32>(__code_end) >> 4));
}

}  // namespace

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
  platform::RealMode cpu;
  pc::Regs frame;
  frame.cs = image_segment();
  zurg::timer_tick(cpu, frame);
  return cpu.chain_target().packed();
}
