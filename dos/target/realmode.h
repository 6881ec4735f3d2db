// The processor as a real-mode program sees it, on a real 386 under DOS: each operation is the
// instruction it stands for. The program's code, variables and stacks share one segment
// (CS = DS = ES = SS), as the compiler's 16-bit code expects. Far reads and writes go through
// FS, which the compiler never uses, so that DS and ES stay put; the string instructions load ES
// (and DS) for their own length only and put them back.
//
// This folder is a real 386's target: the DOS build puts it on the program's include path, and
// the program's routines include "realmode.h" from here (the virtual PC has platform/target).
#pragma once

#include "pc/regs.h"
#include "pc/types.h"
#include "platform/realmode.h"

// INT n with the whole register file in and out (dos/entry.S). Keeps everything on the stack:
// the timer handler makes its own INT 10h calls while the foreground sits inside INT 16h.
extern "C" __attribute__((regparm(3))) void zurg_int_call(pc::u32 n, pc::Regs* r);

namespace platform {

using pc::FarPtr;
using pc::Regs;
using pc::u16;
using pc::u32;
using pc::u8;

// The video services are not reentrant, and a video BIOS may enable interrupts inside them: while
// the foreground is in a video call (INT 10h, or a DOS call, which may reach the console), a
// scroller frame that the timer handler draws is kept here and drawn as soon as that call is over.
struct VideoExclusion {
  volatile u8 busy = 0;     // the foreground is inside INT 10h or INT 21h
  volatile u8 pending = 0;  // `deferred` holds a frame of the handler's
  Regs deferred;
};
extern "C" VideoExclusion zurg_video;

class RealMode {
 public:
  // The timer handler has its own, which defers its video calls while the foreground is in one.
  explicit RealMode(bool in_timer_handler = false) : in_handler_(in_timer_handler) {}

  __attribute__((regparm(3))) void intr(u8 n, Regs& r);  // dos/main.cpp

  u8 in8(u16 port) {
    u8 v;
    asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
    return v;
  }
  void out8(u16 port, u8 v) { asm volatile("outb %0, %w1" : : "a"(v), "Nd"(port)); }
  void out16(u16 port, u16 v) { asm volatile("outw %0, %w1" : : "a"(v), "Nd"(port)); }

  u8 read8(u16 seg, u16 off) {
    u8 v;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(v) : "r"(seg), "r"(u32{off}));
    return v;
  }
  u16 read16(u16 seg, u16 off) {
    u16 v;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0" : "=r"(v) : "r"(seg), "r"(u32{off}));
    return v;
  }
  void write8(u16 seg, u16 off, u8 v) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)" : : "r"(seg), "r"(u32{off}), "q"(v) : "memory");
  }
  void write16(u16 seg, u16 off, u16 v) {
    asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%1)" : : "r"(seg), "r"(u32{off}), "r"(v) : "memory");
  }
  // REP STOSD with DF clear: `count` doublewords of `value` from es:di on (16-bit DI and CX, so
  // the offset wraps within the segment as the instruction's does).
  void rep_stosd(u16 es, u16 di, u32 value, u32 count) {
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\tcld\n\trep stosl\n\tpopw %%es"
                 : "+D"(di), "+c"(count)
                 : "r"(es), "a"(value)
                 : "memory");
  }
  // REP MOVSD with DF clear: `count` doublewords from ds:si to es:di.
  void rep_movsd(u16 ds, u16 si, u16 es, u16 di, u32 count) {
    asm volatile(
        "pushw %%ds\n\tpushw %%es\n\tmovw %w4, %%es\n\tmovw %w3, %%ds\n\tcld\n\trep movsl\n\tpopw %%es\n\tpopw %%ds"
        : "+S"(si), "+D"(di), "+c"(count)
        : "a"(ds), "d"(es)
        : "memory");
  }

  // REP MOVSB with DF clear: `count` bytes from ds:si to es:di.
  void rep_movsb(u16 ds, u16 si, u16 es, u16 di, u16 count) {
    asm volatile(
        "pushw %%ds\n\tpushw %%es\n\tmovw %w4, %%es\n\tmovw %w3, %%ds\n\tcld\n\trep movsb\n\tpopw %%es\n\tpopw %%ds"
        : "+S"(si), "+D"(di), "+c"(count)
        : "a"(ds), "d"(es)
        : "memory");
  }
  // REPNE SCASB with DF clear: compares up to `count` bytes from es:di on with `value`; the
  // number of bytes before the first equal one, or `count` when none is.
  u16 repne_scasb(u16 es, u16 di, u8 value, u16 count) {
    if (count == 0) return 0;
    u16 left = count;
    u8 found;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tcld\n\trepne scasb\n\tsete %2\n\tpopw %%es"
                 : "+D"(di), "+c"(left), "=q"(found)
                 : "r"(es), "a"(value)
                 : "memory", "cc");
    return found ? static_cast<u16>(count - left - 1) : count;
  }

  void cli() { asm volatile("cli" ::: "memory"); }
  void sti() { asm volatile("sti" ::: "memory"); }
  u16 pushf() const {
    u16 v;
    asm volatile("pushfw\n\tpopw %0" : "=r"(v));
    return v;
  }
  void popf(u16 v) { asm volatile("pushw %0\n\tpopfw" : : "r"(v) : "memory", "cc"); }

  // JMP FAR from the timer handler: a C++ routine cannot leave its own frame that way, so the
  // target is kept here, and the interrupt entry (dos/entry.S) leaves by a far return to it once
  // every register of the interrupted code is back in place.
  void jmp_far(FarPtr target, Regs&) { chain_ = target; }
  FarPtr chain_target() const { return chain_; }

  // Input status 1 (3DAh), bit 3: set during vertical retrace. While in one, until it ends;
  // then until the next one begins.
  void wait_retrace() {
    while (in8(0x3DA) & 8) {
    }
    while (!(in8(0x3DA) & 8)) {
    }
  }

  [[noreturn]] void fault(const char*) {
    for (;;) asm volatile("cli\n\thlt");
  }

 private:
  FarPtr chain_{};
  bool in_handler_;
};

static_assert(RealModeInterface<RealMode>, "a real 386 offers every operation a program uses");

}  // namespace platform
